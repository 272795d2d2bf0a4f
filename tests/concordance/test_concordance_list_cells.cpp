// The concordance result lists bound to the result grid: each list's rows
// read back as the grid's cells, and a plot row drawn as its hits.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "concordance/collocation_patterns.h"
#include "concordance/concord_plot.h"
#include "concordance/concord_timeline.h"
#include "grid/cv_adv_string_grid.h"
#include "list_foundation/headings_u.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;

// Copies the standard headings into the list's own. The fixtures do this in their constructors,
// ahead of any Bind.
void Headed(TCVBaseDataClass& list, int list_type, Byte basis = 0) {
  list.GridHeadings()->CopyFrom(*NewStandardHeaderList(list_type, basis, false));
}

class ListCells : public AnalysisTest {
 protected:
  // A holder freed by an earlier test leaves the grids showing nothing
  // until a new one is made; these lists have no holder.
  ListCells() { Global_Busy_Dont_Show_Data = false; }
  // The grid gets a plain pointer. The derived fixtures own the lists, and their members are
  // destroyed before this class's grid.
  void Bind(TCVBaseDataClass& list, Byte list_type) { grid.MatchGridToListType(list_type, 0, &list); }
  // The grid column showing a list column.
  std::int32_t GridColumnOf(std::int32_t true_column) {
    for (std::int32_t c = 0; c < grid.Model().ColCount(); ++c)
      if (grid.CellRecord(c, 0).true_column == true_column) return c;
    // ADD_FAILURE does not end the test: the caller goes on with -1 as its column, so later
    // failures may only follow from this one.
    ADD_FAILURE() << "no grid column shows column " << true_column;
    return -1;
  }
  // Text numbers count from 1, search words from 0. The node is word 1 of the text counted from 0,
  // whatever sw says; the plot takes its position from word_num, not from the text shown.
  void Hit(std::int32_t text_no, std::int32_t sw, std::int32_t word_num, WideView text = u"a cat b") {
    TConcordEntryRec d = Line(text, 1, text_no, sw);
    d.word_num = word_num;
    lines->AddLine(d);
  }

  TCVAdvStringGrid grid{nullptr, u"Grid"};
};

// --- the dispersion plot -------------------------------------------------------

class PlotCells : public ListCells {
 protected:
  PlotCells() : plot(TConcPlotList::Make(1033, 1252, true, 0)) { Headed(*plot, TConcPlotList::kListType); }
  // Hits must be added before this call, since the plot is computed from the lines present then. A
  // failed ASSERT_TRUE leaves only this helper: the list is then not bound, but the test body runs
  // on.
  void Compute() {
    owner.search_words = {u"cat", u"dog"};
    TAnalysisContext c = Context();
    c.texts = {{u"/t/short.txt", 1000, 0}, {u"/t/long.txt", 4000, 0}};
    ASSERT_TRUE(ComputePlot(c, *plot));
    Bind(*plot, TConcPlotList::kListType);
  }
  std::unique_ptr<TConcPlotList> plot;
};

// Three pairs of text and search word have hits and get a row; dog in the short text has none and
// gets no row. Count leaves out the overall row.
TEST_F(PlotCells, EveryRowIsAPlotCellOfItsOwnPositions) {
  Hit(1, 0, 100);
  Hit(1, 0, 500);
  Hit(2, 0, 900);
  Hit(2, 1, 3000);
  Compute();
  ASSERT_EQ(plot->OverallCount(), 1);
  ASSERT_EQ(plot->Count(), 3);
  ASSERT_EQ(grid.Model().RowCount(), 1 + 1 + 3);
  const std::int32_t col = GridColumnOf(TConcPlotList::kPlotColumn);
  const std::int32_t names = GridColumnOf(TConcPlotList::kNamesColumn);
  const std::int32_t hits = GridColumnOf(3);
  for (std::int32_t row = 1; row < grid.Model().RowCount(); ++row) {
    SCOPED_TRACE(row);
    const drawgrid_data_rec d = grid.CellRecord(col, row);
    // Grid row 0 is the heading, so the overall entry, data row 0, is grid row 1.
    const TVersion21PlotEntryRec& rec = *plot->CPlotDatum(row - 1);
    ASSERT_EQ(d.data_type, ddt_plot);
    ASSERT_TRUE(d.plot_positions);
    EXPECT_EQ(*d.plot_positions, plot->GetPlotPositions(row - 1)->PlotDataCopy());
    // The largest range is the longest text's 4,000 words on every row, while a row's own range is
    // its text's length.
    EXPECT_EQ(d.plot_largest_range, 4000);
    EXPECT_EQ(d.plot_range, rec.IsOverallEntry ? 4000 : rec.words_in_file);
    EXPECT_EQ(d.heading.hint, plot->FilenameWithSW(rec));
    EXPECT_FALSE(grid.CellText(col, row).empty()) << "an empty text would draw nothing";
    EXPECT_EQ(grid.CellText(names, row), plot->FilenameWithSW(rec));
    EXPECT_EQ(grid.CellRecord(hits, row).value, static_cast<Single>(rec.hits));
  }
  // The overall row first: the short text's hits on the long text's scale.
  const drawgrid_data_rec overall = grid.CellRecord(col, 1);
  // The short text is stretched by 4000 / 1000 = 4, so its 100 and 500 become 400 and 2000; the
  // long text's 900 and 3000 stay. The merged positions ascend rather than running text by text.
  std::vector<std::int32_t> at;
  for (const TGeneralPlotDataRec& p : *overall.plot_positions) at.push_back(p.position);
  EXPECT_EQ(at, (std::vector<std::int32_t>{400, 900, 2000, 3000}));
  EXPECT_EQ(grid.CellText(names, 2), u"short cat");
}

TEST_F(PlotCells, APlotRowDrawsALineAtEachHit) {
  Hit(1, 0, 100);
  Hit(1, 0, 500);
  Hit(1, 0, 900);
  Hit(2, 1, 3000);
  Compute();
  const std::int32_t col = GridColumnOf(TConcPlotList::kPlotColumn);
  // A known colour lets the loop below pick out the hit lines from whatever else is drawn in the
  // cell.
  grid.picture_style.hit_colour = clBlue;
  TRecordingCanvas canvas;
  // Row 2 is the short text's: 1,000 words over 400 pixels.
  grid.DrawCell(canvas, col, 2, Rect(0, 0, 400, 20), false);
  // At 0.4 pixels a word, 100, 500 and 900 fall at 40, 200 and 360. The long text's hit must not
  // appear in this row. Being a set, this counts repeated strokes at one x once.
  std::set<std::int32_t> hit_x;
  const auto& ops = canvas.Ops();
  for (std::size_t i = 0; i + 1 < ops.size(); ++i)
    if (ops[i].kind == TCanvasOpKind::MoveTo && ops[i + 1].kind == TCanvasOpKind::LineTo &&
        ops[i + 1].pen.Color == clBlue)
      hit_x.insert(ops[i + 1].point.X);
  EXPECT_EQ(hit_x, (std::set<std::int32_t>{40, 200, 360}));
}

// --- the timeline --------------------------------------------------------------

double Day(std::int32_t y, std::int32_t m, std::int32_t d) { return YearMonthDayToJulianAddingConst({y, m, d}); }

class TimelineCells : public ListCells {
 protected:
  TimelineCells() : timeline(TTimelineList::Make(1033, 1252, true, 0)) {
    Headed(*timeline, TTimelineList::kListType);
  }
  // May be called again on the same list; it binds anew each time so that the grid shows the new
  // result.
  void Compute(Byte basis, std::vector<TAnalysisText> texts) {
    TAnalysisContext c = Context();
    c.texts = std::move(texts);
    c.time_basis = basis;
    ASSERT_TRUE(ComputeTimeline(c, *timeline));
    Bind(*timeline, TTimelineList::kListType);
  }
  std::unique_ptr<TTimelineList> timeline;
};

// The periods run from the earliest text's year to the latest's, so 2002 is kept although it has
// no hits and no words.
TEST_F(TimelineCells, EveryRowIsATimelineCellWithItsPeriodsAndDates) {
  owner.search_words = {u"cat", u"dog"};
  Hit(1, 0, 5);
  Hit(1, 0, 9);
  Hit(2, 1, 5);
  Compute(tb_year, {{u"a", 1000, Day(2001, 6, 1)}, {u"b", 3000, Day(2003, 2, 1)}});
  ASSERT_EQ(grid.Model().RowCount(), 1 + 1 + 2);
  const std::int32_t col = GridColumnOf(TTimelineList::kTimelineColumn);
  const std::int32_t caption = GridColumnOf(TTimelineList::kCaptionColumn);
  for (std::int32_t row = 1; row < grid.Model().RowCount(); ++row) {
    SCOPED_TRACE(row);
    const TTimeLineDataRec rec = timeline->TimeLineData(row - 1);
    const drawgrid_data_rec d = grid.CellRecord(col, row);
    ASSERT_EQ(d.data_type, ddt_timeline);
    ASSERT_TRUE(d.timeline);
    ASSERT_EQ(d.timeline->PeriodCount(), 3);
    for (std::size_t p = 0; p < 3; ++p) {
      EXPECT_EQ(d.timeline->periods[p].c1, static_cast<std::int32_t>(rec.period_counts[p].hits));
      EXPECT_EQ(d.timeline->periods[p].c2, static_cast<std::int32_t>(rec.period_counts[p].words));
    }
    // Overall has 2 hits in 2001 and 1 in 2003, with 1,000 and 3,000 words, so the largest are 2
    // and 3,000. Dog's row has 1 hit at most and still keeps that scale.
    EXPECT_EQ(d.timeline->largest_first, 2) << "every row on the overall row's scale";
    EXPECT_EQ(d.timeline->largest_second, 3000);
    EXPECT_EQ(timeline->TimeLineDataDateHeaders(row - 1), (std::vector<WideString>{u"2001", u"2002", u"2003"}));
    std::vector<WideString> labels;
    // Period numbers count from 1 here, while the periods vector is indexed from 0.
    for (std::int32_t u = 1; u <= 3; ++u) labels.push_back(JulianDateStrFromTimelineData(u, *d.timeline, 0));
    EXPECT_EQ(labels, timeline->TimeLineDataDateHeaders(row - 1)) << "the cell draws the date headers";
    EXPECT_EQ(d.heading.hint, rec.row_caption);
    EXPECT_EQ(grid.CellText(caption, row), rec.row_caption);
    EXPECT_FALSE(grid.CellText(col, row).empty());
  }
  EXPECT_EQ(grid.CellText(caption, 1), u"Overall");
  EXPECT_EQ(grid.CellText(GridColumnOf(3), 2), u"2") << "cat's hits";
  // Data row 1 is cat. The words are those of all the period's texts, with or without the search
  // word, hence 3,000 beside 0 hits for 2003.
  EXPECT_EQ(timeline->TimeLineDataStringForLemmaShower(TTimelineList::kTimelineColumn, 1),
            u"cat\t2001: 2 hits, 1,000 words\t2002: 0 hits, 0 words\t2003: 0 hits, 3,000 words");
  EXPECT_EQ(timeline->TimeLineDataStringForLemmaShower(2, 1), u"");
}

// Both dates of the first run lie in 2020, so the heading can name one year; the second run spans
// two and gives the unit only. Its expected text starts from the plain caption, so the first run's
// additions must be gone.
TEST_F(TimelineCells, TheTimelineHeadingNamesTheUnitAndTheYearOfAShortSpan) {
  owner.search_words = {u"cat"};
  Hit(1, 0, 5);
  Hit(2, 0, 5);
  const std::int32_t heading = NewStandardHeaderList(TTimelineList::kListType, 0, false)->CurrentColumnNumber(6);
  const WideString caption = NewStandardHeaderList(TTimelineList::kListType, 0, false)->GetCaption(heading);
  Compute(tb_month, {{u"a", 100, Day(2020, 3, 10)}, {u"b", 100, Day(2020, 7, 2)}});
  EXPECT_EQ(grid.CellText(GridColumnOf(6), 0), caption + u" (2020) (months)");
  Compute(tb_year, {{u"a", 100, Day(2019, 3, 10)}, {u"b", 100, Day(2020, 7, 2)}});
  EXPECT_EQ(grid.CellText(GridColumnOf(6), 0), caption + u" (years)");
}

// --- the patterns --------------------------------------------------------------

class PatternCells : public ListCells {
 protected:
  PatternCells() : patterns(TPatternsList::Make(1033, 1252, true, 0)) { Headed(*patterns, TPatternsList::kListType); }
  // The node is word 2 of each line, counted from 0. Case is kept, so words come out as typed, and
  // a minimum length of 0 lets the one-letter word count.
  void Compute() {
    owner.settings.SetMinCollocateLength(0);
    owner.settings.SetKeepCase(true);
    lines->AddLine(Line(u"the black cat sat", 2));
    lines->AddLine(Line(u"a black cat ran", 2));
    lines->AddLine(Line(u"the white cat sat", 2));
    ASSERT_TRUE(ComputePatterns(Context(), *patterns));
    Bind(*patterns, TPatternsList::kListType);
  }
  std::unique_ptr<TPatternsList> patterns;
};

// Each position is ranked by frequency on its own, so a row is not a line of text. L1, for
// example, has black twice and white once, while the node has cat three times. No position has
// more than two different words, hence two rows.
TEST_F(PatternCells, RowsShowTheirWordsByPosition) {
  Compute();
  ASSERT_EQ(patterns->Count(), 2);
  ASSERT_EQ(grid.Model().RowCount(), 3);
  // Columns 4, 5, 6, 7 are L2, L1, the node and R1.
  EXPECT_EQ(grid.CellText(GridColumnOf(4), 1), u"the");
  EXPECT_EQ(grid.CellText(GridColumnOf(5), 1), u"black");
  EXPECT_EQ(grid.CellText(GridColumnOf(6), 1), u"cat");
  EXPECT_EQ(grid.CellText(GridColumnOf(7), 1), u"sat");
  EXPECT_EQ(grid.CellText(GridColumnOf(4), 2), u"a");
  EXPECT_EQ(grid.CellText(GridColumnOf(6), 2), u"") << "the node has one word only";
  for (std::int32_t c = 1; c <= kPatternPositions; ++c)
    for (std::int32_t row = 1; row <= 2; ++row)
      EXPECT_EQ(grid.CellText(GridColumnOf(c), row), patterns->Entry(row - 1)->GetAWordAsString(row - 1, c, true));
  // The flag changes what the same cells return, adding a count or explaining an empty cell, so it
  // is set after the plain words have been compared.
  patterns->GetDataForStatusbar = true;
  EXPECT_EQ(grid.CellText(GridColumnOf(5), 1), u"black (2)");
  EXPECT_EQ(grid.CellText(GridColumnOf(6), 2), WideString(_CVBelowMinimumCollocateFrequency));
}

TEST_F(PatternCells, AWordCloudGivesAPositionsWordsWithTheirCounts) {
  Compute();
  EXPECT_TRUE(patterns->CloudDataNeedsSorting());
  EXPECT_TRUE(patterns->cloudData.is_patterns_data);
  // Set both before the first GetNextCloudDatum: the column picks the position, and the counter
  // starts the walk at the first row.
  patterns->cloudData.word_column = 5;  // L1
  patterns->cloudData.nextWordCloudNum = 0;
  std::vector<std::pair<WideString, std::int32_t>> cloud;
  for (;;) {
    const TWordFreqAndSourceNum d = patterns->GetNextCloudDatum();
    // A default datum marks the end of the walk; the loop has no other way out.
    if (d == TWordFreqAndSourceNum{}) break;
    EXPECT_EQ(d.source_num, d.word_index + 1);
    cloud.emplace_back(patterns->Entry(d.word_index)->GetAWordAsString(d.word_index, 5, true), d.frequency);
  }
  EXPECT_EQ(cloud, (std::vector<std::pair<WideString, std::int32_t>>{{u"black", 2}, {u"white", 1}}));
  EXPECT_EQ(patterns->GetOneCloudDatum(1).frequency, 1);
  EXPECT_EQ(patterns->GetOneCloudDatum(2), TWordFreqAndSourceNum{}) << "outside the rows";
}

}  // namespace
}  // namespace cv7
