// The two picture cells of the result grid: plot cells (where a word's hits
// fall in a text, as vertical lines in a frame) and timeline cells (two
// counts per date period, as bars and line graphs under date labels).
//
// Both draw inside the cell rectangle on whatever canvas the grid paints
// (screen, clipboard picture, printer page, preview); the grid calls them
// only for a cell whose display text is not empty. Every vertical line runs
// from the cell's top to one pixel below its bottom (rectangles exclude
// their bottom edge, so that is the rectangle's bottom) unless said
// otherwise; "round" halves to even.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace cv7 {

struct TGeneralPlotDataRec;
struct TTimelineDrawData;

// What the grid lends the two drawings: the plot colours and division
// count (from the ruler, plot and word-cloud features), the timeline slots
// of the word-handling colours, and the grid's own switches.
struct TPictureCellStyle {
  TColor hit_colour = clBlack;
  TColor cluster_colour = clRed;
  TColor division_colour = clSilver;
  TColor frame_colour = clGray;
  std::int32_t divisions = 8;
  TColor bar_pen = clNavy;            // slot 14
  TColor bar_fill = RGB(160, 190, 230);  // slot 15
  TColor higher_unit_colour = clGray;  // slot 16
  TColor reference_colour = clSilver;  // slot 17
  std::int32_t fixed_font_size = 7;
  std::int32_t lines_per_row = 1;
  bool uniform_plot = false;
  bool vertical_lines = true;
  // The yield called once per timeline period (none: nothing is called).
  void (*yield)() = nullptr;
};

// range: the row's range of words (its absolute value is used); largest:
// the largest range of the list.
void DrawPlotCell(TCanvas& canvas, const TRect& cell, const std::vector<TGeneralPlotDataRec>& hits,
                  std::int32_t range, std::int32_t largest, const TPictureCellStyle& style);

void DrawTimelineCell(TCanvas& canvas, const TRect& cell, const TTimelineDrawData& timeline,
                      const TPictureCellStyle& style);

}  // namespace cv7
