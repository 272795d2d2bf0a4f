/*
 * Checks how concordance hits become plot rows, how a plot position is matched to a nearby hit,
 * and how plot rows are written to and read from a stream. The fixture tests fill in search words,
 * texts and lines first, then run the computation once and read the rows from the list it filled.
 * The two plain tests at the end build their positions or rows by hand and need no analysis
 * context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "concordance/concord_plot.h"
#include "suite/general/stream_forms.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;
using Bytes = std::vector<std::uint8_t>;

class Plot : public AnalysisTest {
 protected:
  Plot() : list(TConcPlotList::Make(1033, 1252, true, 0)) {}
  // text_no counts from 1, so text 1 is texts[0], while sw counts from 0 into owner.search_words.
  // word_num is the hit's place in its text and must suit the word count given there.
  TConcordEntryRec Hit(std::int32_t text_no, std::int32_t sw, std::int32_t word_num) {
    TConcordEntryRec d = Line(u"a cat b", 1, text_no, sw);
    d.word_num = word_num;
    return d;
  }
  // The context is built at the time of the call, so search words, texts and lines must be set
  // before it. The result stays in list for the checks.
  bool Compute() {
    TAnalysisContext c = Context();
    c.texts = texts;
    return ComputePlot(c, *list);
  }
  // Each entry starts with the file name and its number of words, the length against which hits
  // are placed.
  std::vector<TAnalysisText> texts;
  std::unique_ptr<TConcPlotList> list;
};

// The overall entry is filled in even though it is not counted as a row. The 20 is 2 hits in 100
// words, per thousand: 2 * 1000 / 100.
TEST_F(Plot, OneTextAndOneWordGiveOneRowAndNoOverallRow) {
  owner.search_words = {u"cat"};
  texts = {{u"/corpus/one.txt", 100, 0}};
  lines->AddLine(Hit(1, 0, 10));
  lines->AddLine(Hit(1, 0, 50));
  ASSERT_TRUE(Compute());
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->OverallCount(), 0);
  const TVersion21PlotEntryRec* d = list->CPlotDatum(0);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsOverallEntry);
  EXPECT_EQ(d->plot_filename, u"one");
  EXPECT_EQ(d->hits, 2);
  EXPECT_EQ(d->plot_file_number, 1);
  EXPECT_EQ(list->NumericalData(4, 0), 20);
  EXPECT_EQ(list->FilenameWithSW(*d), u"one cat");
  EXPECT_EQ(list->OverallPlotEntry->data.plot_filename, u"cat (Overall)");
  EXPECT_EQ(list->OverallPlotEntry->data.hits, 2);
}

// Positions in the overall row are stretched to the longest text, 4000 words: word 500 of 1000
// becomes 500 * 4000 / 1000 = 2000, while word 100 of the long text stays 100. They come out in
// ascending order although the short text's hit was added first. The word total is still the plain
// sum, 1000 + 4000. CPlotDatum puts the overall row at index 0, so the texts' rows start at 1.
TEST_F(Plot, TextOfNoWordsIsNotPlottedAndShortTextsAreScaledOverall) {
  owner.search_words = {u"cat"};
  texts = {{u"short.txt", 1000, 0}, {u"long.txt", 4000, 0}, {u"empty.txt", 0, 0}};
  lines->AddLine(Hit(1, 0, 500));
  lines->AddLine(Hit(2, 0, 100));
  lines->AddLine(Hit(3, 0, 1));
  ASSERT_TRUE(Compute());
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->OverallCount(), 1);
  const TVersion21PlotEntryRec& overall = list->OverallPlotEntry->data;
  EXPECT_EQ(overall.hits, 2) << "the text of 0 words is not even in the overall row";
  ASSERT_EQ(overall.general_PlotEntryList.Count(), 2);
  EXPECT_EQ(overall.general_PlotEntryList.Position(0), 100);
  EXPECT_EQ(overall.general_PlotEntryList.Position(1), 2000);
  EXPECT_EQ(overall.words_in_file, 5000);
  EXPECT_EQ(overall.general_PlotEntryList.range_of_words, 4000);
  EXPECT_EQ(list->CPlotDatum(0), &overall);
  EXPECT_EQ(list->CPlotDatum(1)->plot_filename, u"short");
}

// The lines are added out of order on purpose. "b dog" has no hit and so gets no row.
TEST_F(Plot, RowsRunTextByTextOrWordByWord) {
  owner.search_words = {u"cat", u"dog"};
  texts = {{u"a.txt", 100, 0}, {u"b.txt", 100, 0}};
  lines->AddLine(Hit(1, 1, 5));
  lines->AddLine(Hit(2, 0, 5));
  lines->AddLine(Hit(1, 0, 5));
  ASSERT_TRUE(Compute());
  std::vector<WideString> names;
  for (std::int32_t i = 0; i < list->Count(); ++i) names.push_back(list->FilenameWithSW(list->Entry(i)->data));
  EXPECT_EQ(names, (std::vector<WideString>{u"a cat", u"a dog", u"b cat"}));
}

// The hit's sw of 0 has no search word to point to here, so the computation must refuse and leave
// the list empty.
TEST_F(Plot, NoSearchWordsAnswersFalseWithoutRaising) {
  texts = {{u"a.txt", 100, 0}};
  lines->AddLine(Hit(1, 0, 5));
  EXPECT_FALSE(Compute());
  EXPECT_EQ(list->Count(), 0);
}

// A hundredth of 250 words is 2.5. Looking from word 10, a hit at 12 is 2 away and is found, but
// one at 13 is 3 away and is not. A failed lookup must also reset r, which still holds the earlier
// match.
TEST(PlottingList, NearestContextWordHasATolerenceOfAHundredth) {
  auto list = TConcPlotList::Make(1033, 1252, true, 0);
  TGeneralPlotDataList positions(250, 8);
  positions.Add(TV2GeneralPlotDataRec{12, u"twelve"});
  positions.Add(TV2GeneralPlotDataRec{13, u"thirteen"});
  TContextHitnumAndWordnum_rec r;
  ASSERT_TRUE(list->NearestContextWord(positions, 250, r, 4, 100, 10));
  EXPECT_EQ(r.wrdnum, 12);
  EXPECT_EQ(r.ctx, u"twelve");
  EXPECT_EQ(r.hitnum, 0);
  EXPECT_EQ(r.grid_row_number, 4);
  EXPECT_EQ(list->LastGoodContextHitnumAndWordNumRec, r);
  TGeneralPlotDataList only13(250, 8);
  only13.Add(TV2GeneralPlotDataRec{13, u""});
  EXPECT_FALSE(list->NearestContextWord(only13, 250, r, 4, 100, 10));
  EXPECT_EQ(r, TContextHitnumAndWordnum_rec{});
  EXPECT_EQ(list->WordNumFromPlotPixelPosition(positions, false, -100, 50, 250), 125);
}

// The expected bytes fix the stored layout: numbers are 32-bit with the low byte first, and each
// name is its length in characters followed by UTF-16 text. Changing the order or width of a field
// breaks this test. Every cut shorter than the full list must be refused, each tried on a fresh
// list so that nothing carries over from the cut before.
TEST(ConcPlotList, GoldenBytesAndRoundTrip) {
  auto list = TConcPlotList::Make(1033, 1252, true, 0);
  TVersion21PlotEntryRec d;
  d.divisions = 8;
  d.hits = 1;
  d.words_in_file = 100;
  d.plot_file_number = 1;
  d.plot_filename = u"a";
  d.plot_sw_string = u"b";
  d.general_PlotEntryList = TGeneralPlotDataList(100, 8);
  d.general_PlotEntryList.Add(TV2GeneralPlotDataRec{7, u""});
  list->AddPlot(std::move(d));
  TMemoryStream s;
  ASSERT_TRUE(list->Entry(0)->SaveToStream(s, true));
  Bytes want(52, 0);
  want[4] = 8;
  want[8] = 1;
  want[12] = 100;
  want[16] = 1;
  for (std::uint8_t b : Bytes{1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'b', 0}) want.push_back(b);
  for (std::uint8_t b : Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}) want.push_back(b);
  EXPECT_EQ(s.Bytes(), want);
  stability::ExpectListStable<TConcPlotList>(*list, [] { return TConcPlotList::Make(1033, 1252, true, 0); });
  const Bytes full = stability::SaveListBytes(*list);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto part_list = TConcPlotList::Make(1033, 1252, true, 0);
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(part_list->ReadFromStream(part)) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace cv7
