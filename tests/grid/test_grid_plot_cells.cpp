/*
 * Checks the drawing of plot cells and timeline cells without looking at pixels: a recording
 * canvas takes the drawing calls, and the tests read them back. Small helpers build the hits, the
 * months and a style, and VerticalLines turns the recorded moves into lines in drawing order, so a
 * test can pick a line by its index. In a plot cell the frame comes first, then any division
 * lines, then the hits.
 */
#include <gtest/gtest.h>

#include "grid/grid_plot_cells.h"
#include "list_foundation/general_plot_list_unit.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/timeline_data.h"

namespace cv7 {
namespace {

struct TLine {
  std::int32_t x, top, bottom;
  TColor colour;
  friend bool operator==(const TLine&, const TLine&) = default;
};

// The vertical lines drawn, as MoveTo / LineTo pairs.
std::vector<TLine> VerticalLines(const TRecordingCanvas& canvas) {
  std::vector<TLine> out;
  const auto& ops = canvas.Ops();
  // Stopping at i + 1 < size keeps the look-ahead inside the vector and also copes with an empty
  // one. The colour comes from the LineTo, the operation that draws.
  for (std::size_t i = 0; i + 1 < ops.size(); ++i)
    if (ops[i].kind == TCanvasOpKind::MoveTo && ops[i + 1].kind == TCanvasOpKind::LineTo &&
        ops[i].point.X == ops[i + 1].point.X)
      out.push_back({ops[i].point.X, ops[i].point.Y, ops[i + 1].point.Y, ops[i + 1].pen.Color});
  return out;
}

std::vector<TGeneralPlotDataRec> Hits(std::initializer_list<std::int32_t> positions) {
  std::vector<TGeneralPlotDataRec> v;
  for (std::int32_t p : positions) v.push_back({p, {}});
  return v;
}

TPictureCellStyle Style() {
  TPictureCellStyle s;
  s.hit_colour = clBlue;
  s.cluster_colour = clRed;
  s.division_colour = clSilver;
  s.frame_colour = clGray;
  s.divisions = 4;
  return s;
}

TEST(PlotCell, HitsAtOnePixelClusterAndOthersStandAlone) {
  TRecordingCanvas canvas;
  const TRect cell = Rect(0, 0, 100, 20);
  TPictureCellStyle style = Style();
  style.vertical_lines = false;
  // 100 pixels show a range of 1000, a tenth of a pixel each: positions 100, 101 and 104 come to
  // 10.0, 10.1 and 10.4 and share pixel 10, while 200 falls on 20.
  DrawPlotCell(canvas, cell, Hits({100, 101, 104, 200}), 1000, 1000, style);
  const std::vector<TLine> expected = {
      {0, 0, 20, clGray},     // left frame
      {100, 0, 20, clGray},   // right frame at the cell's edge
      {10, 0, 20, clBlue},    // the first hit
      {10, 0, 20, clRed},     // the next two as one cluster, not widened (1 div 2 = 0)
      {20, 0, 20, clBlue},
  };
  EXPECT_EQ(VerticalLines(canvas), expected);
}

// One further hit at the pixel is not enough for a cluster, so it is drawn in the plain colour
// over the first.
TEST(PlotCell, TwoHitsAtOnePixelAreBothPlainLines) {
  TRecordingCanvas canvas;
  TPictureCellStyle style = Style();
  style.vertical_lines = false;
  DrawPlotCell(canvas, Rect(0, 0, 100, 20), Hits({100, 101, 200}), 1000, 1000, style);
  const auto lines = VerticalLines(canvas);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], (TLine{10, 0, 20, clBlue}));
  EXPECT_EQ(lines[3], (TLine{10, 0, 20, clBlue}));
}

TEST(PlotCell, AClusterWidensTheHitBandOfAMultiLineRow) {
  TRecordingCanvas canvas;
  TPictureCellStyle style = Style();
  style.vertical_lines = false;
  style.lines_per_row = 3;
  // lh = 20, band 20..40; five hits after the first at one pixel: e = 5 -> 2 each way.
  DrawPlotCell(canvas, Rect(0, 0, 100, 60), Hits({100, 101, 101, 102, 102, 103, 103}), 1000, 1000, style);
  // The widening fits the hit count less two, halved and rounded down: seven hits give 5 / 2 = 2,
  // so the band 20 to 40 grows to 18 to 42.
  const auto lines = VerticalLines(canvas);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], (TLine{10, 20, 40, clBlue}));
  EXPECT_EQ(lines[3], (TLine{10, 18, 42, clRed}));
}

TEST(PlotCell, AUniformPlotShortensItsFrameAndDivisions) {
  TRecordingCanvas canvas;
  TPictureCellStyle style = Style();
  style.uniform_plot = true;
  // The minus sign on 500 does not change the size of the frame. The hit at 500 is scaled by 50 /
  // 1000, which puts it at 25 and not at the frame's end.
  DrawPlotCell(canvas, Rect(0, 0, 100, 20), Hits({500}), -500, 1000, style);
  const auto lines = VerticalLines(canvas);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], (TLine{50, 0, 20, clGray}));  // f = 100 * 500 / 1000
  EXPECT_EQ(lines[2].x, 12);                          // divisions over the shortened frame (12.5 to even)
  EXPECT_EQ(lines[3].x, 25);
  EXPECT_EQ(lines[4].x, 38);
  EXPECT_EQ(lines[5], (TLine{25, 0, 20, clBlue}));   // the scale is f / W
}

// Either lack is enough to leave out the frame as well.
TEST(PlotCell, NothingWithoutHitsOrRange) {
  TRecordingCanvas canvas;
  DrawPlotCell(canvas, Rect(0, 0, 100, 20), {}, 1000, 1000, Style());
  DrawPlotCell(canvas, Rect(0, 0, 100, 20), Hits({1}), 0, 1000, Style());
  EXPECT_TRUE(canvas.Ops().empty());
}

// The last period holds both maxima: three months hold (1, 2), (2, 4) and (3, 6), with 3 and 6 as
// the largest. Starting in November puts New Year before the third one.
TTimelineDrawData Months(std::int32_t n) {
  TTimelineDrawData t;
  t.kind = tb_month;
  t.start_day = static_cast<std::int32_t>(YearMonthDayToJulianAddingConst({2023, 11, 1}) + 0.5);
  for (std::int32_t i = 0; i < n; ++i) t.periods.push_back({i + 1, 2 * (i + 1)});
  t.largest_first = n;
  t.largest_second = 2 * n;
  return t;
}

TEST(TimelineCell, CirclesAreSixWideForUpToTwoPeriodsElseFour) {
  // Two counts on each side of the change: 1 and 2, then 3 and 5. Each period gives two circles
  // and one rectangle.
  for (std::int32_t periods : {1, 2, 3, 5}) {
    TRecordingCanvas canvas;
    DrawTimelineCell(canvas, Rect(0, 0, 300, 40), Months(periods), Style());
    const auto dots = canvas.OpsOf(TCanvasOpKind::Ellipse);
    ASSERT_EQ(dots.size(), static_cast<std::size_t>(2 * periods)) << periods;
    for (const auto& d : dots) EXPECT_EQ(d.rect.Width(), periods > 2 ? 4 : 6) << periods;
    EXPECT_EQ(canvas.OpsOf(TCanvasOpKind::Rectangle).size(), static_cast<std::size_t>(periods));
  }
}

TEST(TimelineCell, LabelsAndTheNewYearLine) {
  TRecordingCanvas canvas;
  TPictureCellStyle style = Style();
  style.higher_unit_colour = clMaroon;
  // Each of the three months gets 200 pixels, so January begins at 400, where the line in the
  // higher unit's colour is expected.
  DrawTimelineCell(canvas, Rect(0, 0, 600, 40), Months(3), style);
  // Wide periods keep the long label.
  EXPECT_EQ(canvas.Texts(), (std::vector<WideString>{u"2023-11", u"2023-12", u"2024-01"}));
  bool new_year = false;
  for (const auto& l : VerticalLines(canvas)) new_year |= l.colour == clMaroon && l.x == 400;
  EXPECT_TRUE(new_year);
  // Narrow periods shorten labels, never below one character.
  canvas.Clear();
  DrawTimelineCell(canvas, Rect(0, 0, 12, 40), Months(3), style);
  for (const auto& text : canvas.Texts()) EXPECT_GE(text.size(), 1u);
}

TEST(TimelineCell, NothingForAnEmptyOrUnplacedTimeline) {
  TRecordingCanvas canvas;
  // This one has periods but a start day of 0; the default one after it has no periods.
  TTimelineDrawData t = Months(2);
  t.start_day = 0;
  DrawTimelineCell(canvas, Rect(0, 0, 100, 40), t, Style());
  DrawTimelineCell(canvas, Rect(0, 0, 100, 40), TTimelineDrawData{}, Style());
  EXPECT_TRUE(canvas.Ops().empty());
}

}  // namespace
}  // namespace cv7
