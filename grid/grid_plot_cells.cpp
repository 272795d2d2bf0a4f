/*
 * Paints two kinds of picture cell straight onto a canvas: hit positions as vertical lines, and
 * two counts per date period as bars and graphs. Both public functions return early when there is
 * nothing to show, save the canvas tools, derive a line height from the cell and then draw through
 * small helpers that set their own pen. Later strokes cover earlier ones, so the drawing order
 * decides what stays visible. The saved tools are put back at the end, since the canvas belongs to
 * the caller.
 */
#include "grid/grid_plot_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "list_foundation/general_plot_list_unit.h"
#include "platform/scoped_value.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/timeline_data.h"

namespace cv7 {
namespace {

// Follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
std::int32_t Rounded(double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }

void VLine(TCanvas& canvas, std::int32_t x, std::int32_t top, std::int32_t bottom, TColor colour) {
  canvas.Pen.Color = colour;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.MoveTo(x, top);
  canvas.LineTo(x, bottom);
}

std::int32_t LineHeight(const TRect& cell, const TPictureCellStyle& style) {
  return Rounded(static_cast<double>(cell.Height()) / std::max(1, style.lines_per_row));
}

}  // namespace

void DrawPlotCell(TCanvas& canvas, const TRect& cell, const std::vector<TGeneralPlotDataRec>& hits,
                  std::int32_t range, std::int32_t largest, const TPictureCellStyle& style) {
  // Widened before taking the absolute value, because the lowest 32-bit integer has no positive
  // counterpart in 32 bits.
  const std::int64_t R = std::llabs(static_cast<std::int64_t>(range));
  if (hits.empty() || R == 0) return;
  const TPen saved_pen = canvas.Pen;
  const std::int32_t width = cell.Width();
  const std::int32_t lh = LineHeight(cell, style);
  std::int32_t band_top = cell.top;
  std::int32_t band_bottom = cell.bottom;
  // Centres a band one text line high: a 40 pixel cell with 2 lines has lh 20, so the band starts
  // 10 below the top and ends 10 above the bottom. The space left over gives cluster lines room to
  // stick out.
  if (style.lines_per_row > 1) {
    band_top = cell.top + (cell.Height() - lh) / 2;
    band_bottom = cell.bottom - (cell.Height() - lh) / 2;
  }

  double f = width;
  double scale = f / static_cast<double>(R);
  std::int32_t right_frame = cell.right;
  if (style.uniform_plot && largest != 0 && R < largest) {
    // The right frame line moves in with the row's share of the largest range: width 200, range 50
    // and largest 100 put it 100 pixels from the left.
    f = Rounded(static_cast<double>(width) * static_cast<double>(R) / largest);
    right_frame = cell.left + static_cast<std::int32_t>(f);
    scale = f / largest;
  }
  VLine(canvas, cell.left, cell.top, cell.bottom, style.frame_colour);
  VLine(canvas, right_frame, cell.top, cell.bottom, style.frame_colour);
  if (style.vertical_lines && style.divisions > 0)
    for (std::int32_t i = 1; i < style.divisions; ++i)
      VLine(canvas, cell.left + Rounded(i * f / style.divisions), cell.top, cell.bottom, style.division_colour);

  std::int32_t previous_x = -1;
  const std::size_t n = hits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double p = static_cast<std::uint32_t>(hits[i].position);
    const std::int32_t x = cell.left + Rounded(p * scale);
    std::size_t m = 0;
    // Looks ahead once a hit lands on the column just drawn, counting the further hits there, so
    // equal columns must be adjacent in the vector. With four hits on one column, the first draws
    // a plain line, the second finds m = 2 and overdraws it in the cluster colour, and the last
    // two are skipped.
    if (x == previous_x)
      while (i + 1 + m < n &&
             cell.left + Rounded(static_cast<std::uint32_t>(hits[i + 1 + m].position) * scale) == x)
        ++m;
    if (m == 0) {
      VLine(canvas, x, band_top, band_bottom, style.hit_colour);
    } else {
      // Growth is capped by the free space above the band. With one line per row that space is 0,
      // so a cluster differs by colour alone.
      const std::int32_t e = static_cast<std::int32_t>(std::min<std::size_t>(m, band_top - cell.top));
      VLine(canvas, x, band_top - e / 2, band_bottom + e / 2, style.cluster_colour);
      i += m;
    }
    previous_x = x;
  }
  canvas.Pen = saved_pen;
}

namespace {

struct TGraphPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

void Dot(TCanvas& canvas, TGraphPoint p, std::int32_t diameter, TColor colour) {
  canvas.Pen.Color = colour;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Color = colour;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  const std::int32_t r = diameter / 2;
  // The box is built from its left edge plus the diameter, so an odd diameter is not lost to
  // halving: 5 spans p.x - 2 to p.x + 3.
  canvas.Ellipse(Rect(p.x - r, p.y - r, p.x - r + diameter, p.y - r + diameter));
}

void Segment(TCanvas& canvas, TGraphPoint from, TGraphPoint to, TColor colour) {
  canvas.Pen.Color = colour;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.MoveTo(from.x, from.y);
  canvas.LineTo(to.x, to.y);
}

void ReferenceLines(TCanvas& canvas, const TRect& cell, std::int32_t lh, const TPictureCellStyle& style) {
  // Baseline, one line height up and two line heights up, matching the full height of the bars and
  // of the graphs in DrawTimelineCell.
  const std::int32_t ys[3] = {cell.bottom - 1, cell.bottom - 1 - lh, cell.bottom - 1 - 2 * lh};
  for (int i = 0; i < 3; ++i) {
    canvas.Pen.Color = i == 0 ? clBlack : style.reference_colour;
    canvas.Pen.Style = i == 0 ? TPenStyle::psSolid : TPenStyle::psDashDotDot;
    canvas.MoveTo(cell.left, ys[i]);
    canvas.LineTo(cell.right, ys[i]);
  }
  canvas.Pen.Style = TPenStyle::psSolid;
}

// The long label, shortened to fit a period pw pixels wide.
WideString FittedLabel(TCanvas& canvas, std::int32_t u, const TTimelineDrawData& t, std::int32_t pw) {
  WideString label = JulianDateStrFromTimelineData(u, t, 0);
  if (canvas.TextWidth(label) < pw - 2) return label;
  const std::int32_t room = pw - 2;
  // Months have one step more than other units: the short form while it has room, and just its
  // first letter below the width of three capitals.
  if (t.kind == tb_month) {
    const WideString s = JulianDateStrFromTimelineData(u, t, 1);
    if (room < canvas.TextWidth(u"MMM"))
      label = s.substr(0, 1);
    else if (room < canvas.TextWidth(u"MMMMM"))
      label = s;
  } else if (room < canvas.TextWidth(u"MMMMM")) {
    label = JulianDateStrFromTimelineData(u, t, 1);
  }
  while (label.size() > 1 && canvas.TextWidth(label) >= pw + 3) label.erase(0, 1);
  return label;
}

}  // namespace

void DrawTimelineCell(TCanvas& canvas, const TRect& cell, const TTimelineDrawData& t, const TPictureCellStyle& style) {
  const std::int32_t P = t.PeriodCount();
  if (P == 0 || t.start_day == 0) return;
  const TPen saved_pen = canvas.Pen;
  const TBrush saved_brush = canvas.Brush;
  // Set before any label is measured, because FittedLabel and TextExtent depend on the font size.
  TScopedValue<std::int32_t> font_size(canvas.Font.Size, style.fixed_font_size);
  const std::int32_t lh = LineHeight(cell, style);
  const double tw = static_cast<double>(cell.Width()) / std::max(1, P);
  VLine(canvas, cell.left, cell.top, cell.bottom, style.frame_colour);
  VLine(canvas, cell.right, cell.top, cell.bottom, style.frame_colour);
  ReferenceLines(canvas, cell, lh, style);

  const std::int32_t diameter = P > 2 ? 4 : 6;
  const double most_second = std::max(1, t.largest_second);
  const double most_first = std::max(1, t.largest_first);
  TGraphPoint prev1, prev2;
  for (std::int32_t u = 1; u <= P; ++u) {
    if (style.yield) style.yield();
    const TTimeLinePeriod& period = t.periods[static_cast<std::size_t>(u - 1)];
    const std::int32_t e = Rounded(u * tw);
    // Starts one pixel after the previous period's closing line. For width 100 and 4 periods,
    // period 2 has s = 26, e = 50 and pw = 24.
    const std::int32_t s = Rounded((u - 1) * tw + 1);
    const std::int32_t pw = std::abs(Rounded(u * tw - ((u - 1) * tw + 1)));
    if (t.kind == tb_month && JulianDateDetails(u, t)[4] == 1)
      VLine(canvas, cell.left + s - 1, cell.top, cell.bottom, style.higher_unit_colour);

    const WideString label = FittedLabel(canvas, u, t, pw);
    const TSize extent = canvas.TextExtent(label);
    // Even periods sit lower so that neighbouring labels overlap less: with lh 20 and text 12
    // high, the shift is min(8, 6) = 6.
    const std::int32_t label_y = u % 2 == 1 ? cell.top : cell.top + std::min(lh - extent.cy, extent.cy / 2);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(cell.left + e - extent.cx, label_y, label);

    VLine(canvas, cell.left + e, cell.top, cell.bottom, u == P ? style.frame_colour : style.division_colour);

    const float q2 = static_cast<float>(period.c2 / most_second);
    // A count of zero still leaves a bar one pixel high.
    const std::int32_t h = std::max(1, Rounded(lh * static_cast<double>(q2)));
    canvas.Pen.Color = style.bar_pen;
    canvas.Brush.Color = style.bar_fill;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(Rect(cell.left + s, cell.bottom - h, cell.left + e, cell.bottom));

    const std::int32_t x = cell.left + e - pw / 2;
    // Graphs use twice the bar's scale: with lh 10 and half the largest count, the bar is 5 high
    // and the point 10 up.
    const TGraphPoint p1{x, cell.bottom - Rounded(2.0 * lh * static_cast<double>(q2))};
    const TGraphPoint p2{x, cell.bottom - Rounded(2.0 * lh * period.c1 / most_first)};
    if (u > 1) {
      Dot(canvas, prev1, diameter, clSilver);
      Segment(canvas, prev1, p1, clSilver);
      Dot(canvas, prev2, diameter, clRed);
      Segment(canvas, prev2, p2, clGreen);
    }
    prev1 = p1;
    prev2 = p2;
  }
  // The loop draws the dots of the period before the current one, so the last period's dots, or a
  // lone period's, are still due here.
  Dot(canvas, prev1, diameter, clSilver);
  Dot(canvas, prev2, diameter, clRed);
  canvas.Pen = saved_pen;
  canvas.Brush = saved_brush;
}

}  // namespace cv7
