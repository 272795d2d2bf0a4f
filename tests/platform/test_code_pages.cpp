/*
 * Checks conversion between byte strings in a given code page and UTF-16 text in both directions,
 * along with the single-byte lookup tables and the process-wide system code page. Most tests drive
 * CodePageToWide and WideToCodePage from literal tables, while one compares the encoder with a
 * reverse map that it builds from SingleByteTable. The pseudo code pages CP_ACP and CP_OEMCP
 * resolve through the setting that SetSystemCodePage changes, so the tests share a fixture that
 * puts the default back.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/code_pages.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

// Restores the process-wide system code page after each test.
class CodePages : public ::testing::Test {
 protected:
  // Runs even when a fatal assertion ends a test early, so a changed setting can't leak into the
  // next test.
  void TearDown() override { SetSystemCodePage(kDefaultSystemCodePage); }
};

TEST_F(CodePages, GoldenBytes) {
  // The UTF-16 rows give an explicit length because their bytes include zeros, which would end a
  // plain literal.
  const struct {
    std::uint16_t code_page;
    std::string bytes;
    WideString text;
  } cases[] = {
      {1252, "\x80 caf\xE9 \x81", u"\u20AC caf\u00E9 \u0081"},
      {1251, "\xC0\xFF \xA8", u"\u0410\u044F \u0401"},
      {850, "\x82\x9C\xD5", u"\u00E9\u00A3\u0131"},
      {858, "\xD5", u"\u20AC"},
      {437, "\x1A\x1C\x7F\xE1", u"\x001A\x001C\x007F\u00DF"},  // ASCII controls stay themselves
      {1250, "\x8A\xB9", u"\u0160\u0105"},
      {1253, "\xE1", u"\u03B1"},
      {1254, "\xDD\xFD", u"\u0130\u0131"},
      {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
      {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
      {CP_UTF8, "\xE2\x82\xAC", u"\u20AC"},
      {CP_UTF16LE, std::string("A\0\xAC\x20", 4), u"A\u20AC"},
      {CP_UTF16BE, std::string("\0A\x20\xAC", 4), u"A\u20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToWide(c.code_page, c.bytes), c.text) << c.code_page;
    // Starts as true so that the check below proves the encoder clears the flag, not merely that
    // it leaves it alone.
    bool lossy = true;
    EXPECT_EQ(WideToCodePage(c.code_page, c.text, &lossy), c.bytes) << c.code_page;
    EXPECT_FALSE(lossy) << c.code_page;
  }
}

TEST_F(CodePages, EveryDefinedByteRoundTrips) {
  for (std::uint16_t code_page : {1252, 1251, 850}) {
    std::string all;
    // The counter is an int so that it can pass 0xFF and end the loop; the string gets 224 bytes,
    // 0x20 to 0xFF.
    for (int b = 0x20; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
    const WideString text = CodePageToWide(code_page, all);
    ASSERT_EQ(text.size(), all.size());
    for (char16_t c : text) EXPECT_NE(c, kReplacementChar) << code_page;
    bool lossy = true;
    EXPECT_EQ(WideToCodePage(code_page, text, &lossy), all) << code_page;
    EXPECT_FALSE(lossy);
  }
}

// Every UTF-16 unit of every single-byte code page against the rule of a
// flat 65,536-entry table: the lowest byte 1..255 that reads as the unit,
// '?' (lossy) when none does, U+0000 to byte 0.
TEST_F(CodePages, EveryUnitOfEverySingleByteCodePageGivesTheLowestByteThatReadsAsIt) {
  int pages = 0;
  for (int number = 0; number <= 0xFFFF; ++number) {
    const auto code_page = static_cast<std::uint16_t>(number);
    // Numbers without a converter name are dropped, since conversion treats an unknown number as
    // the system code page.
    if (IcuConverterName(code_page) == nullptr || !IsSingleByteCodePage(code_page)) continue;
    const char16_t* to_wide = SingleByteTable(code_page);
    ASSERT_NE(to_wide, nullptr) << code_page;
    ++pages;
    std::vector<int> lowest(0x10000, -1);
    // Walks down from 255 so that a lower byte overwrites a higher one that reads as the same
    // unit. Undefined bytes read as U+FFFD and are left out, so U+FFFD itself is expected to
    // become '?'.
    for (int b = 255; b >= 1; --b)
      if (to_wide[b] != kReplacementChar && to_wide[b] != 0) lowest[to_wide[b]] = b;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
      const char16_t c = static_cast<char16_t>(unit);
      const std::string expected = c == 0             ? std::string(1, '\0')
                                   : lowest[unit] < 0 ? std::string("?")
                                                      : std::string(1, static_cast<char>(lowest[unit]));
      // True only for U+0000, where the call must clear it; it starts false for the other units,
      // so an unmappable one must set it.
      bool lossy = c == 0;
      ASSERT_EQ(WideToCodePage(code_page, WideView(&c, 1), &lossy), expected)
          << "code page " << code_page << " unit " << unit;
      ASSERT_EQ(lossy, c != 0 && lowest[unit] < 0) << "code page " << code_page << " unit " << unit;
    }
  }
  // Keeps the test from passing without having checked anything, should the filter above reject
  // too much.
  EXPECT_GE(pages, 40);
}

TEST_F(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  // The 1253 row matters because that page has undefined bytes that decode to U+FFFD; encoding
  // must not turn U+FFFD back into one of them.
  const struct {
    std::uint16_t code_page;
    WideString text;
    std::string bytes;
  } cases[] = {
      {1252, u"a\u0100b", "a?b"},
      {1252, u"x\U0001F600y", "x?y"},  // one mark for the whole pair
      {1251, u"\u00E9", "?"},
      {850, u"\u20AC", "?"},
      {932, u"\U0001F600", "?"},
      {1253, u"\uFFFD", "?"},
  };
  for (const auto& c : cases) {
    bool lossy = false;
    EXPECT_EQ(WideToCodePage(c.code_page, c.text, &lossy), c.bytes) << c.code_page;
    EXPECT_TRUE(lossy) << c.code_page;
  }
  // UTF-8 gets no question mark: the lone surrogate is written as the three bytes of U+FFFD, and
  // that still counts as lossy.
  bool lossy = false;
  EXPECT_EQ(WideToCodePage(CP_UTF8, WideString(u"a\xD800"), &lossy), "a\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
}

TEST_F(CodePages, IllFormedInputReadsAsReplacement) {
  EXPECT_EQ(CodePageToWide(1253, "\xD2"), u"\uFFFD");  // a byte 1253 leaves undefined
  EXPECT_EQ(CodePageToWide(932, "a\x93"), u"a\uFFFD");  // lead byte without trail
  // The third byte is half a unit and reads as one U+FFFD instead of being dropped.
  EXPECT_EQ(CodePageToWide(CP_UTF16LE, std::string("A\0B", 3)), u"A\uFFFD");
  EXPECT_EQ(CodePageToWide(CP_UTF8, "\xC3"), u"\uFFFD");
}

TEST_F(CodePages, SystemCodePageIsOneSetting) {
  EXPECT_EQ(SystemCodePage(), 1252);
  EXPECT_EQ(OemCodePage(), 437);
  EXPECT_EQ(CodePageToWide(CP_ACP, "\x80"), u"\u20AC");
  // One call moves both pseudo pages: the OEM page follows to 866, where 0x80 reads as the letter
  // that 0xC0 gives in 1251.
  EXPECT_TRUE(SetSystemCodePage(1251));
  EXPECT_EQ(SystemCodePage(), 1251);
  EXPECT_EQ(OemCodePage(), 866);
  EXPECT_EQ(CodePageToWide(CP_ACP, "\xC0"), u"\u0410");
  EXPECT_EQ(CodePageToWide(CP_OEMCP, "\x80"), u"\u0410");
  EXPECT_EQ(CodePageToWide(4321, "\xC0"), u"\u0410");  // unknown: the system code page
  // Compares addresses, so the pseudo page must share the table of the page it stands for.
  EXPECT_EQ(SingleByteTable(CP_ACP), SingleByteTable(1251));
  // An unknown number and a pseudo page are both refused, and the setting stays at 1251.
  EXPECT_FALSE(SetSystemCodePage(4321));
  EXPECT_FALSE(SetSystemCodePage(CP_ACP));
  EXPECT_EQ(SystemCodePage(), 1251);
}

TEST_F(CodePages, KindsAndConverterNames) {
  const struct {
    std::uint16_t code_page;
    bool single_byte;
    const char* icu;
  } cases[] = {
      {1252, true, "windows-1252"}, {850, true, "ibm-850"},  {874, true, "windows-874"},
      {932, false, "windows-932"},  {CP_UTF8, false, "UTF-8"}, {CP_UTF16LE, false, "UTF-16LE"},
      {20866, true, "KOI8-R"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSingleByteCodePage(c.code_page), c.single_byte) << c.code_page;
    EXPECT_STREQ(IcuConverterName(c.code_page), c.icu);
    EXPECT_EQ(SingleByteTable(c.code_page) != nullptr, c.single_byte) << c.code_page;
  }
  EXPECT_EQ(IcuConverterName(4321), nullptr);
  EXPECT_FALSE(IsCodePageSupported(4321));
  EXPECT_TRUE(IsCodePageSupported(CP_ACP));
}

TEST_F(CodePages, SingleByteTableIsMadeOnceForAllThreads) {
  std::vector<const char16_t*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector is never resized, so no lock is needed;
  // the joins below come before the elements are read.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = SingleByteTable(1250); });
  for (std::thread& t : threads) t.join();
  for (const char16_t* table : seen) EXPECT_EQ(table, seen[0]);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0][0x8A], u'\u0160');
  EXPECT_EQ(seen[0][0x41], u'A');
}

}  // namespace
}  // namespace cv7
