/*
 * Counts the words around each concordance line's node into a collocate list, then checks the
 * rows, their filters and the figures shown for them. Most tests add lines to the shared
 * concordance, adjust the owner's settings, run the count and look rows up by word. Computing
 * again replaces the rows of the run before, so one test can compare two settings. The last few
 * tests skip counting and add rows by hand to check percentages and position columns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "concordance/collocate_counting.h"
#include "concordance/collocate_list.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;

class Collocates : public AnalysisTest {
 protected:
  Collocates() : list(TCollocateList::Make(&owner, 1033, 1252, true, 0)) {}

  // Builds a fresh context on every call. Tests that must change the context itself, such as its
  // number handling or stop list, call ComputeCollocates directly.
  bool Compute() {
    const TAnalysisContext c = Context();
    return ComputeCollocates(c, *list);
  }
  // Row of a word and search-word number, or -1.
  std::int32_t RowOf(WideView word, std::int32_t sw = kCollocateSwMerged - 100) const {
    // The default for sw lies 100 below the merged marker and stands for any search word, so the
    // first row with that word wins. Words are compared exactly, and counted words are stored in
    // capitals, so look them up that way.
    for (std::int32_t i = 0; i < list->Count(); ++i) {
      const TCollocateEntryRec32& d = list->Entry(i)->Data();
      if (d.word == word && (sw == kCollocateSwMerged - 100 || d.sw_number == sw)) return i;
    }
    return -1;
  }
  std::vector<WideString> Words() const {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < list->Count(); ++i) out.push_back(list->Entry(i)->Data().word);
    return out;
  }

  std::unique_ptr<TCollocateList> list;
};

TEST_F(Collocates, CountsEachPositionAndTotalsSortedByTotal) {
  lines->AddLine(Line(u"a cat sat on the mat", 1, 1));
  lines->AddLine(Line(u"the cat sat down", 1, 2));
  lines->AddLine(Line(u"a cat ran", 1, 2));
  ASSERT_TRUE(Compute());
  const TCollocateEntryRec32 cat = list->CollocateData(RowOf(u"CAT"));
  EXPECT_EQ(cat.total, 3);
  // Five positions on each side plus the node make 11, with the node at index 5.
  EXPECT_EQ(cat.freqs.size(), 11u);
  EXPECT_EQ(cat.freqs[5], 3) << "the node counts at position 50";
  // Three lines hold the word, but two of them come from the same text.
  EXPECT_EQ(cat.n_texts, 2);
  const TCollocateEntryRec32 sat = list->CollocateData(RowOf(u"SAT"));
  EXPECT_EQ(sat.total_right, 2);
  EXPECT_EQ(sat.total_left, 0);
  EXPECT_EQ(sat.freqs[6], 2);
  const TCollocateEntryRec32 the = list->CollocateData(RowOf(u"THE"));
  // In the second line "the" stands one word before the node, at index 5 - 1 = 4. In the first it
  // stands three after, at 5 + 3 = 8. With one hit at each place, the highest single position is
  // 1.
  EXPECT_EQ(the.freqs[4], 1);
  EXPECT_EQ(the.freqs[8], 1);
  EXPECT_EQ(the.most_frequent, 1);
  EXPECT_EQ(Words().front(), u"CAT");
  for (std::int32_t i = 1; i < list->Count(); ++i)
    EXPECT_GE(list->Entry(i - 1)->Data().total, list->Entry(i)->Data().total);
}

// A barrier sits on a word and ends the side once it reaches the stop level. The node itself still
// counts, as do the words to its left.
TEST_F(Collocates, NodeBarrierAtTheStopLevelStopsTheRightSideAtTheNode) {
  owner.settings.SetCollocateStopLevel(2);
  // "cat" ends a sentence (barrier 2): the right side ends at the node.
  lines->AddLine(Line(u"x y the cat sat on", 3, 1, 0, {{3, 2}}));
  ASSERT_TRUE(Compute());
  EXPECT_GE(RowOf(u"X"), 0) << "left words up to the horizon still count";
  EXPECT_GE(RowOf(u"CAT"), 0);
  EXPECT_EQ(RowOf(u"SAT"), -1);
  owner.settings.SetCollocateStopLevel(0);
  ASSERT_TRUE(Compute());
  EXPECT_GE(RowOf(u"SAT"), 0) << "with stop level 0 only missing words end a side";
}

TEST_F(Collocates, NumbersCountAsHashUnlessIncluded) {
  lines->AddLine(Line(u"the 42nd cat of 1999", 2));
  TAnalysisContext c = Context();
  c.numbers_included = false;
  ASSERT_TRUE(ComputeCollocates(c, *list));
  ASSERT_GE(RowOf(u"#"), 0);
  // Both 42nd and 1999 fall under the hash, which makes 2. With numbers included the word gets a
  // row of its own and the hash row goes.
  EXPECT_EQ(list->Entry(RowOf(u"#"))->Data().total, 2);
  EXPECT_EQ(RowOf(u"42ND"), -1);
  c.numbers_included = true;
  ASSERT_TRUE(ComputeCollocates(c, *list));
  EXPECT_GE(RowOf(u"42ND"), 0);
  EXPECT_EQ(RowOf(u"#"), -1);
}

TEST_F(Collocates, TwoSearchWordsGiveTwoRowsUnlessMerged) {
  owner.search_words = {u"cat", u"dog"};
  lines->AddLine(Line(u"the cat", 1, 1, 0));
  lines->AddLine(Line(u"the dog", 1, 1, 1));
  ASSERT_TRUE(Compute());
  // The same word gets one row for each search word it occurs with, so the lookup has to name the
  // number as well.
  EXPECT_GE(RowOf(u"THE", 0), 0);
  EXPECT_GE(RowOf(u"THE", 1), 0);
  EXPECT_EQ(list->Entry(RowOf(u"THE", 1))->Data().sw_string, u"dog");
  EXPECT_EQ(list->StoredListInfo.data.NodeSearchWordsCount(), 2);

  owner.settings.SetMergeSearchWords(true);
  ASSERT_TRUE(Compute());
  std::int32_t rows_of_the = 0;
  // Adds 1 for each matching row, since a bare RowOf would hide a second one.
  for (std::int32_t i = 0; i < list->Count(); ++i) rows_of_the += list->Entry(i)->Data().word == u"THE";
  EXPECT_EQ(rows_of_the, 1);
  const TCollocateEntryRec32 the = list->CollocateData(RowOf(u"THE"));
  EXPECT_EQ(the.sw_number, kCollocateSwMerged);
  // One hit near cat and one near dog are added together in the single merged row.
  EXPECT_EQ(the.total, 2);
  EXPECT_EQ(list->SearchWordCell(RowOf(u"THE")), u"(cat/dog)");
}

TEST_F(Collocates, MinimumLengthFrequencyAndTexts) {
  struct Case {
    std::uint8_t length;
    std::uint16_t frequency;
    std::uint8_t texts;
    std::vector<WideString> words;
  };
  lines->AddLine(Line(u"at big cat", 2, 1));
  lines->AddLine(Line(u"at cat", 1, 2));
  // AT and CAT each occur twice, in two texts, and BIG once. Length 3 drops AT, while a minimum of
  // 2 for either frequency or texts drops BIG.
  for (const Case& k : std::vector<Case>{{3, 1, 1, {u"CAT", u"BIG"}},
                                         {0, 1, 1, {u"AT", u"CAT", u"BIG"}},
                                         {0, 2, 1, {u"AT", u"CAT"}},
                                         {0, 1, 2, {u"AT", u"CAT"}}}) {
    owner.settings.SetMinCollocateLength(k.length);
    owner.settings.SetMinCollocateFrequency(k.frequency);
    owner.settings.SetMinCollocateTexts(k.texts);
    Compute();
    std::vector<WideString> got = Words();
    // AT and CAT tie on their totals, so both sides are sorted to keep the check free of row
    // order.
    std::sort(got.begin(), got.end());
    std::vector<WideString> want = k.words;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << int(k.length) << " " << k.frequency << " " << int(k.texts);
  }
}

// With every minimum at zero, a word with a count of 0 would meet the thresholds too, so the check
// is that just the two words of the line are listed.
TEST_F(Collocates, ThresholdsOfZeroListNoWordThatWasNotCounted) {
  owner.settings.SetMinCollocateLength(0);
  owner.settings.SetMinCollocateFrequency(0);
  owner.settings.SetMinCollocateTexts(0);
  lines->AddLine(Line(u"a b", 1));
  ASSERT_TRUE(Compute());
  EXPECT_EQ(list->Count(), 2);
  for (std::int32_t i = 0; i < list->Count(); ++i) EXPECT_GT(list->Entry(i)->Data().total, 0);
}

TEST_F(Collocates, LemmatisedNodeIsExemptAndShowsNoSearchWord) {
  owner.heads = {{u"CATS", u"CAT"}, {u"DOGS", u"DOG"}};  // looked up as capitalised
  owner.settings.SetMinCollocateFrequency(2);
  owner.search_words = {u"cats"};
  lines->AddLine(Line(u"two cats and dogs", 1));
  ASSERT_TRUE(Compute());
  const std::int32_t node = RowOf(u"CATS");
  // CATS occurs once, below the minimum of 2, and is kept because it is the lemmatised node.
  ASSERT_GE(node, 0) << "the lemmatised node passes the minimum frequency";
  EXPECT_EQ(list->Entry(node)->Data().sw_number, kCollocateSwLemmaNode);
  EXPECT_TRUE(list->Entry(node)->Data().lemmatised);
  // The special number stands for no entry among the search words, so the cell must stay empty.
  EXPECT_EQ(list->SearchWordCell(node), u"");
  EXPECT_EQ(RowOf(u"DOG"), -1) << "a collocate still needs the minimum frequency";
}

TEST_F(Collocates, StopListWordsAreLeftOut) {
  owner.settings.SetStopListWanted(true);
  lines->AddLine(Line(u"the cat sat", 1));
  TAnalysisContext c = Context();
  // The test for stop words receives the word in capitals, so it has to compare against capitals.
  c.in_stop_list = [](WideView w) { return w == u"THE"; };
  ASSERT_TRUE(ComputeCollocates(c, *list));
  EXPECT_EQ(RowOf(u"THE"), -1);
  EXPECT_GE(RowOf(u"SAT"), 0);
}

TEST_F(Collocates, EmptyConcordanceLeavesTheListAsItWas) {
  // A row from before, which must survive: with no lines the computation reports false and does
  // not clear the list.
  list->AddCollocate(TCollocateEntryRec32{});
  EXPECT_FALSE(Compute());
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(Collocates, PercentageColumnsUseTheLineCount) {
  owner.settings.SetShowPercentages(true);
  owner.line_count = 200;
  TCollocateEntryRec32 d;
  d.total = 50;
  d.total_left = 20;
  d.n_texts = 3;
  d.freqs = {0, 40};
  list->AddCollocate(d);
  // 50 of 200 lines. The left total gives 20 of 200, and column 16, the second position, gives 40
  // of 200.
  EXPECT_FLOAT_EQ(list->NumericalData(12, 0), 25);
  EXPECT_FLOAT_EQ(list->NumericalData(13, 0), 10);
  EXPECT_FLOAT_EQ(list->NumericalData(16, 0), 20);
  EXPECT_TRUE(list->CollocateSettings.setting_of_showing_percentage);
  // The texts column is measured against the number of texts, not lines: 3 of 6 is 50 percent.
  owner.texts = 6;
  EXPECT_FLOAT_EQ(list->NumericalData(11, 0), 50);
  owner.settings.SetShowPercentages(false);
  EXPECT_FLOAT_EQ(list->NumericalData(12, 0), 50);
  // Column 0 gives the row number counted from 1, so row 0 shows 1.
  EXPECT_FLOAT_EQ(list->NumericalData(0, 0), 1);
}

TEST_F(Collocates, PercentagesOfLargeCountsDoNotWrap) {
  owner.settings.SetShowPercentages(true);
  owner.line_count = 50'000'000;
  TCollocateEntryRec32 d;
  // 3,000,000,000 does not fit a signed 32-bit number, so the product has to be formed in a wider
  // type to give 60.
  d.total = 30'000'000;  // x 100 passes 2^31
  list->AddCollocate(d);
  EXPECT_FLOAT_EQ(list->NumericalData(12, 0), 60);
}

TEST_F(Collocates, PositionColumnsAndSpans) {
  owner.settings.SetCollocateHorizonLeft(2);
  owner.settings.SetCollocateHorizonRight(3);
  // Has to follow the two horizon settings, as the column checks below depend on the span worked
  // out from them.
  list->ComputeLeftAndRightSpan();
  TCollocateEntryRec32 d;
  d.freqs = {1, 2, 3, 4, 5, 6};
  list->AddCollocate(d);
  // Position columns start at 15 and the node is position 50. With 2 words to the left and 3 to
  // the right they run from 48 to 53, which takes columns 15 to 20; 14 and 21 fall outside and
  // give no position.
  EXPECT_EQ(list->ColToSpan(15, 0, true), 48);
  EXPECT_EQ(list->ColToSpan(20, 0, true), 53);
  EXPECT_EQ(list->ColToSpan(21, 0, true), TCollocateList::kNoPosition);
  EXPECT_EQ(list->ColToSpan(15, 0, false), TCollocateList::kNoPosition);
  EXPECT_EQ(list->ColToSpan(14, 0, true), TCollocateList::kNoPosition);
}

}  // namespace
}  // namespace cv7
