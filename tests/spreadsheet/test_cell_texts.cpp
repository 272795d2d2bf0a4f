#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/cell_texts.h"

namespace cv7 {
namespace {

TEST(CellTexts, EqualTextsShareAnEntryAndKindsNeverMatch) {
  TCellTexts texts;
  const std::uint32_t a = texts.Acquire(WideView(u"abc"));
  const std::uint32_t b = texts.Acquire(WideView(u"abc"));
  // "ab" as 8-bit bytes equals the first unit of u"a\x6261"'s bytes: the
  // kinds keep them apart all the same.
  const std::uint32_t c = texts.Acquire(std::string_view("abc"));
  const std::uint32_t d = texts.Acquire(WideView(u"\x6261"));
  const std::uint32_t e = texts.Acquire(std::string_view("ab"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(d, e);
  EXPECT_EQ(texts.Count(), 4u);
  EXPECT_TRUE(texts.IsWide(a));
  EXPECT_FALSE(texts.IsWide(c));
  EXPECT_EQ(texts.Wide(a), u"abc");
  EXPECT_EQ(texts.Ansi(c), "abc");
  EXPECT_EQ(texts.Length(d), 1u);
  EXPECT_EQ(texts.Length(e), 2u);
}

TEST(CellTexts, TheLastHolderFreesTheEntryAndItsNumberIsReused) {
  TCellTexts texts;
  const std::uint32_t a = texts.Acquire(WideView(u"kept twice"));
  texts.AddHolder(a);
  const std::uint32_t gone = texts.Acquire(std::string_view("gone"));
  texts.Release(a);
  EXPECT_EQ(texts.Wide(a), u"kept twice");
  texts.Release(a);
  texts.Release(gone);
  EXPECT_EQ(texts.Count(), 0u);
  // A freed text is not found again: an equal text makes a new entry in a
  // freed number.
  const std::uint32_t again = texts.Acquire(WideView(u"kept twice"));
  EXPECT_TRUE(again == a || again == gone);
  EXPECT_EQ(texts.Wide(again), u"kept twice");
  EXPECT_EQ(texts.IdLimit(), 2u);
}

// Empty texts, texts too long for a block and enough texts to pass to the
// blocks, each read back as given, then all released.
TEST(CellTexts, TextsOfEverySizeReadBackAndRelease) {
  TCellTexts texts;
  std::vector<WideString> wide;
  std::vector<std::string> ansi;
  wide.push_back(u"");
  ansi.push_back("");
  wide.push_back(WideString(70000, u'\x0102'));
  ansi.push_back(std::string(9000, 'z'));
  for (int i = 0; i < 40000; ++i) {
    wide.push_back(u"wide text number " + WideString(1, static_cast<char16_t>(u'a' + i % 26)) +
                   WideString(static_cast<std::size_t>(i % 7), u'x') + std::u16string(1, static_cast<char16_t>(i)));
    ansi.push_back("ansi text " + std::to_string(i));
  }
  std::vector<std::uint32_t> wide_ids, ansi_ids;
  for (const WideString& w : wide) wide_ids.push_back(texts.Acquire(WideView(w)));
  for (const std::string& a : ansi) ansi_ids.push_back(texts.Acquire(std::string_view(a)));
  for (std::size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(texts.Wide(wide_ids[i]), wide[i]) << i;
  for (std::size_t i = 0; i < ansi.size(); ++i) ASSERT_EQ(texts.Ansi(ansi_ids[i]), ansi[i]) << i;
  for (std::size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(texts.Acquire(WideView(wide[i])), wide_ids[i]) << i;
  for (std::uint32_t id : wide_ids) texts.Release(id);
  for (std::uint32_t id : wide_ids) texts.Release(id);
  for (std::uint32_t id : ansi_ids) texts.Release(id);
  EXPECT_EQ(texts.Count(), 0u);
  EXPECT_EQ(texts.Ansi(texts.Acquire(std::string_view("ansi text 7"))), "ansi text 7");
}

}  // namespace
}  // namespace cv7
