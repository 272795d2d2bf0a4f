// The installed font families, one sorted list per character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/collation.h"
#include "platform/locales.h"
#include "suite/general/font_basics_u.h"
#include "tests/support/program_log_capture.h"

namespace cv7 {
namespace {

TEST(FontLists, TableOfCharacterSets) {
  // The table without fonts must follow the order of this list, because callers use the position
  // from CharsetIndex to index the table. Western European, number 0, comes last at index 14.
  const TCharsetTable table = EmptyCharsetTable();
  const std::vector<std::pair<const char16_t*, int>> expected = {
      {u"Vietnamese symbols", 163},      {u"Korean Johab symbols", 130},   {u"Korean Hangeul symbols", 129},
      {u"Chinese Big 5 symbols", 136},   {u"Chinese GB 2312 symbols", 134}, {u"Japanese Shift-JIS symbols", 128},
      {u"Arabic symbols", 178},          {u"Greek symbols", 161},           {u"Cyrillic symbols", 204},
      {u"Eastern European symbols", 238}, {u"Baltic symbols", 186},         {u"Turkish symbols", 162},
      {u"Hebrew symbols", 177},          {u"Thai symbols", 222},            {u"Western European symbols", 0},
  };
  for (int i = 0; i < kCharsetCount; ++i) {
    EXPECT_EQ(table[i].nome, expected[i].first);
    EXPECT_EQ(table[i].n, expected[i].second);
    EXPECT_EQ(CharsetIndex(expected[i].second), i);
    EXPECT_FALSE(CharsetLanguages(i).empty());
    EXPECT_TRUE(table[i].fonts.empty());
    EXPECT_FALSE(table[i].installed);
  }
  // Numbers that are not in the table fall back to the Western European entry, so the result can
  // always be used as an index.
  for (const int unlisted : {1, 2, 77, 255, -1}) EXPECT_EQ(CharsetIndex(unlisted), kWesternEuropeanCharsetIndex);
  // 15 is one past the last index and gives an empty list of languages.
  EXPECT_TRUE(CharsetLanguages(15).empty());
}

// Faces chosen so that one build meets the rules for merging, skipping, falling back and sorting;
// three tests share them.
std::vector<TInstalledFontFace> SampleFaces() {
  return {
      {u"Zeta Sans", {"fr", "de", "el"}},
      {u"Zeta Sans", {"ru", "uk", "bg", "fr"}},  // another face of the same family
      {u"alpha Serif", {"de", "fr"}},
      {u"@Mincho", {"ja"}},                       // vertical variant
      {u"Mincho", {"ja"}},
      {u"Symbolic", {}},                          // covers no listed set
      {u"Partial Cyrillic", {"ru"}},              // not every Cyrillic language
      {u"Hangeul", {"ko"}},
      {u"ABC", {"fr", "de"}},
      {u"abc", {"fr", "de"}},
  };
}

TEST(FontLists, BuiltFromFaces) {
  const TCharsetTable table = BuildFontLists(SampleFaces());
  using Names = std::vector<WideString>;
  // Families that fit no listed set, such as Symbolic and Partial Cyrillic, land here so that they
  // can still be found, while Mincho stays out because it has its own set. ABC and abc compare
  // equal without case, so the order of their code units decides: 'A' is 0x41 and 'a' is 0x61.
  // Zeta Sans appears once although it has two faces.
  EXPECT_EQ(table[CharsetIndex(0)].fonts,
            (Names{u"ABC", u"abc", u"alpha Serif", u"Partial Cyrillic", u"Symbolic", u"Zeta Sans"}));
  // The two faces of Zeta Sans add up: "el" in the first brings the Greek list, and the languages
  // of the second bring the Cyrillic one.
  EXPECT_EQ(table[CharsetIndex(161)].fonts, Names{u"Zeta Sans"});
  EXPECT_EQ(table[CharsetIndex(204)].fonts, Names{u"Zeta Sans"});
  // The name starting with @ is dropped, which leaves the plain family.
  EXPECT_EQ(table[CharsetIndex(128)].fonts, Names{u"Mincho"});
  // One language can serve two sets: "ko" puts the family in both Korean lists.
  EXPECT_EQ(table[CharsetIndex(129)].fonts, Names{u"Hangeul"});
  EXPECT_EQ(table[CharsetIndex(130)].fonts, Names{u"Hangeul"});
  for (const int empty : {163, 136, 134, 178, 238, 186, 162, 177, 222}) {
    EXPECT_TRUE(table[CharsetIndex(empty)].fonts.empty()) << empty;
    EXPECT_FALSE(table[CharsetIndex(empty)].installed) << empty;
  }
  EXPECT_TRUE(table[CharsetIndex(161)].installed);
}

// Checks the rules a built table keeps: installed tells whether there are fonts, names are neither
// empty nor start with @, and the order is strict. Two equal names in a row would fail, since they
// compare as 0 and neither is less than the other.
void ExpectSortedWithoutDuplicates(const TCharsetTable& table) {
  // The order depends on the system locale and ignores case, so the check needs this collator; a
  // plain comparison of strings would put "Zeta" before "alpha".
  const LocaleCollator& collator = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE);
  for (const charset_info& info : table) {
    EXPECT_EQ(info.installed, !info.fonts.empty()) << info.nome.size();
    for (std::size_t i = 1; i < info.fonts.size(); ++i) {
      const int c = collator.Compare(info.fonts[i - 1], info.fonts[i]);
      EXPECT_TRUE(c < 0 || (c == 0 && info.fonts[i - 1] < info.fonts[i]));
    }
    for (const WideString& name : info.fonts) EXPECT_FALSE(name.empty() || name.front() == u'@');
  }
}

TEST(FontLists, InstalledFontsAreSortedAndUnique) {
  const std::vector<TInstalledFontFace> faces = FontconfigFontFaces();
  ExpectSortedWithoutDuplicates(BuildFontLists(faces));
  ExpectSortedWithoutDuplicates(InstalledFontLists());
  // Every installed family lands in at least one list.
  for (const TInstalledFontFace& face : faces) {
    // These are the names that the lists leave out, so they are not looked for.
    if (face.family.empty() || face.family.front() == u'@') continue;
    const bool listed = std::any_of(InstalledFontLists().begin(), InstalledFontLists().end(), [&](const charset_info& i) {
      // The search needs the same order as the sort, including the tie-break on code units, or it
      // could miss a name that is there.
      return std::binary_search(i.fonts.begin(), i.fonts.end(), face.family, [](const WideString& a, const WideString& b) {
        const int c = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE).Compare(a, b);
        return c != 0 ? c < 0 : a < b;
      });
    });
    EXPECT_TRUE(listed);
  }
}

TEST(FontLists, InjectedSourceReplacesFontconfig) {
  int calls = 0;
  // The source captures calls by reference, so it must not outlive this test.
  SetFontFaceSource([&] {
    ++calls;
    return SampleFaces();
  });
  EXPECT_EQ(FontsOfCharset(161), std::vector<WideString>{u"Zeta Sans"});
  // 2 is not in the table, so the Western European list is returned.
  EXPECT_EQ(FontsOfCharset(2), InstalledFontLists()[kWesternEuropeanCharsetIndex].fonts);
  InitialiseFontLists();
  // Two lookups by set, one of the whole table and an explicit initialisation have shared one run
  // of the source.
  EXPECT_EQ(calls, 1);  // built once
  // Setting a source discards the lists already built, so the next query runs this one; its
  // exception must not reach the caller.
  SetFontFaceSource([]() -> std::vector<TInstalledFontFace> { throw std::runtime_error("no fonts"); });
  EXPECT_FALSE(InstalledFontLists()[kWesternEuropeanCharsetIndex].installed);
  // Takes the injected source out again for the tests that follow. The checks above are EXPECT and
  // not ASSERT, because an early return would skip this.
  SetFontFaceSource({});
}

TEST(FontLists, ASourceThatFailsLeavesEmptyListsAndLogsWhy) {
  TProgramLogCapture log;
  SetFontFaceSource([]() -> std::vector<TInstalledFontFace> { throw std::runtime_error("fontconfig refused"); });
  EXPECT_FALSE(InstalledFontLists()[kWesternEuropeanCharsetIndex].installed);
  // The line ends on both sides make sure that the message stands on a line of its own.
  EXPECT_NE(log.Text().find("\nlisting the installed fonts: fontconfig refused\n"), std::string::npos) << log.Text();
  SetFontFaceSource({});
}

// The lists are built on first use, so the first queries may come from
// several threads at once: they must share one build.
TEST(FontLists, FirstQueriesFromManyThreadsShareOneBuild) {
  // Atomic because several threads could run the source at once if the build were not shared.
  std::atomic<int> calls = 0;
  SetFontFaceSource([&] {
    ++calls;
    return SampleFaces();
  });
  // Each thread writes its own slot, so the vector needs no lock as long as its size stays fixed.
  std::vector<const TCharsetTable*> seen(8, nullptr);
  {
    // jthread joins when destroyed, so the end of this block waits for the 8 threads and seen is
    // complete before it is read.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &InstalledFontLists(); });
  }
  EXPECT_EQ(calls.load(), 1);
  for (const TCharsetTable* table : seen) EXPECT_EQ(table, seen.front());
  // Index 7 is the Greek entry, number 161.
  EXPECT_EQ(seen.front()->at(7).fonts, std::vector<WideString>{u"Zeta Sans"});
  // Removes the source while the counter it refers to still exists.
  SetFontFaceSource({});
}

}  // namespace
}  // namespace cv7
