/*
 * Checks the table that ranks the words found at set distances from the node, and the stream form
 * of its rows. The fixture tests put lines and limits in place and call Compute(), which fills the
 * list from them; the PatternsList tests add records by hand and need no concordance. A record has
 * eleven slots with the node in slot 5, while the list's columns count from 1, so the count in
 * slot p is read from column p + 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "concordance/collocation_patterns.h"
#include "suite/general/stream_forms.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;
using Bytes = std::vector<std::uint8_t>;

class Patterns : public AnalysisTest {
 protected:
  Patterns() : list(TPatternsList::Make(1033, 1252, true, 0)) {}
  // The context is asked for at the call, so a test adds its lines and alters the settings first.
  bool Compute() {
    const TAnalysisContext c = Context();
    return ComputePatterns(c, *list);
  }
  std::unique_ptr<TPatternsList> list;
};

// Slots are ranked separately, so a row is not a phrase from one line. Just left of the node BIG
// occurs twice and FAT once; one place further out A occurs twice and THE once. Row 1 therefore
// reads THE FAT, which no line contains.
TEST_F(Patterns, RowsByFrequencyPerPositionWithTheNodeInColumn6) {
  lines->AddLine(Line(u"a big cat sat", 2));
  lines->AddLine(Line(u"the big cat ran", 2));
  lines->AddLine(Line(u"a fat cat sat", 2));
  owner.settings.SetMinCollocateLength(0);
  ASSERT_TRUE(Compute());
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Entry(0)->GetAWordAsString(0, 6, true), u"CAT");
  EXPECT_EQ(list->Entry(1)->GetAWordAsString(1, 6, true), u"") << "one node word: row 2 is empty there";
  const TPatternEntryRec first = list->PatternData(0);
  EXPECT_EQ(first.ws[4], u"BIG");
  EXPECT_EQ(first.freqs[4], 2);
  EXPECT_EQ(first.ws[3], u"A");
  EXPECT_EQ(first.ws[6], u"SAT");
  EXPECT_EQ(list->NumericalData(7, 0), 2) << "column 7 is R1";
  EXPECT_EQ(list->NumericalData(6, 0), 3);
  const TPatternEntryRec second = list->PatternData(1);
  EXPECT_EQ(second.ws[3], u"THE");
  EXPECT_EQ(second.ws[4], u"FAT");
  EXPECT_EQ(second.freqs[5], 0);
  EXPECT_EQ(second.ws[5], u"");
}

// A word has to be longer than the limit to be kept: at 2, "it" is dropped and "cat" with 3
// letters stays.
TEST_F(Patterns, MinimumLengthTwoDropsTwoLetterWords) {
  lines->AddLine(Line(u"of it cat sat", 2));
  owner.settings.SetMinCollocateLength(2);
  ASSERT_TRUE(Compute());
  const TPatternEntryRec row = list->PatternData(0);
  EXPECT_EQ(row.ws[4], u"") << "\"it\" has 2 letters";
  EXPECT_EQ(row.ws[5], u"CAT");
  EXPECT_EQ(row.ws[6], u"SAT");
}

TEST_F(Patterns, ThresholdsOfZeroListOnlyWordsMet) {
  owner.settings.SetMinCollocateLength(0);
  owner.settings.SetMinCollocateFrequency(0);
  lines->AddLine(Line(u"x y", 0));
  ASSERT_TRUE(Compute());
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(Patterns, EmptyConcordanceGivesNoRows) {
  // The row put in beforehand shows that a run without lines empties the list as well as returning
  // false.
  list->AddPattern({});
  EXPECT_FALSE(Compute());
  EXPECT_EQ(list->Count(), 0);
}

TEST(PatternsList, GoldenBytesRoundTripAndTruncation) {
  auto list = TPatternsList::Make(1033, 1252, true, 0);
  TPatternEntryRec rec;
  rec.freqs[5] = 3;
  rec.ws[5] = u"ab";
  rec.sw_number = 1;
  list->AddPattern(rec);
  TMemoryStream s;
  ASSERT_TRUE(list->Entry(0)->SaveToStream(s, true));
  // Eleven 32-bit counts make 44 bytes, and slot 5 starts at 5 * 4 = 20. Eleven texts follow, each
  // behind a count of characters, not bytes: "ab" has count 2 and takes 4 bytes. With sw_number at
  // the end the row is 96 bytes.
  Bytes want(44, 0);
  want[20] = 3;
  for (int p = 0; p < 11; ++p) {
    if (p == 5) {
      for (std::uint8_t b : Bytes{2, 0, 0, 0, 'a', 0, 'b', 0}) want.push_back(b);
    } else {
      for (int k = 0; k < 4; ++k) want.push_back(0);
    }
  }
  for (std::uint8_t b : Bytes{1, 0, 0, 0}) want.push_back(b);
  EXPECT_EQ(s.Bytes(), want);
  stability::ExpectListStable<TPatternsList>(*list, [] { return TPatternsList::Make(1033, 1252, true, 0); });
  const Bytes full = stability::SaveListBytes(*list);
  auto back = TPatternsList::Make(1033, 1252, true, 0);
  TMemoryStream in(full);
  ASSERT_TRUE(back->ReadFromStream(in));
  EXPECT_EQ(back->PatternData(0), rec);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto part_list = TPatternsList::Make(1033, 1252, true, 0);
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(part_list->ReadFromStream(part)) << "cut at " << cut;
  }
}

TEST(PatternsList, RightToLeftLocaleReversesWordsNotValues) {
  auto list = TPatternsList::Make(1025, 1256, true, 0);  // Arabic
  TPatternEntryRec rec;
  rec.ws[0] = u"first";
  rec.freqs[0] = 7;
  list->AddPattern(rec);
  // The words are mirrored about column 6, so slot 0 shows in column 11. The counts keep their
  // order, which is why the 7 of slot 0 is still in column 1.
  EXPECT_EQ(list->Entry(0)->GetAWordAsString(0, 11, true), u"first");
  EXPECT_EQ(list->Entry(0)->GetAWordAsString(0, 1, true), u"");
  EXPECT_EQ(list->NumericalData(1, 0), 7);
}

}  // namespace
}  // namespace cv7
