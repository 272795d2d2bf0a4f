// The record of one grid cell: what a result list tells the result grid
// about a cell before it is drawn, copied, printed, spoken or shown in the
// status bar.
//
// The grid asks the list for one record per cell (TCVBaseDataClass::
// DrawgridDataRec); the base list fills the heading copy, the fixed cells and
// the entry's marks, and each list then puts in the cell's data. The record
// lives only in memory for the duration of one request: it is never written
// to a stream or a file, so it is a plain structure with named fields.
//
// Colours inside the record: the heading copy's background colour is the
// cell's own colour, used when the heading copy's own-colour flag is set
// (a set column's category colour, a percentage colour) or when
// second_colour is set (a column given its own background).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "stats_headings_dialogs/standard_headings.h"

namespace cv7 {

class TExtraFontList;
// Records of the general package that plot and timeline cells carry; the
// cell only passes them from the list to the grid's drawing.
struct TGeneralPlotDataRec;
struct TTimelineDrawData;

// Kind of a cell's data.
enum TDrawGridDataType : Byte {
  ddt_text = 0,
  ddt_integer = 1,  // a whole number
  ddt_decimal = 2,  // a number with decimals
  ddt_plot = 3,
  ddt_date = 4,
  ddt_timeline = 5,
  ddt_concordance_line = 6,
};

// Mark of an entry as a cell shows it.
inline constexpr Byte kCellMarkNone = 0;
inline constexpr Byte kCellMarkFirst = 1;
inline constexpr Byte kCellMarkLater = 2;

struct drawgrid_data_rec {
  // A copy of the column's heading. The list also writes into it: the
  // alignment, the typeface (cleared for row numbers), the decimal places,
  // the background colour and the own-colour flag of this cell.
  grid_head_type32 heading;
  Byte data_type = ddt_text;         // TDrawGridDataType
  std::int32_t true_column = 0;      // the heading's original column

  // --- the entry's marks ----------------------------------------------------
  TExtraFontList* extra_fonts = nullptr;  // the entry's extra fonts (not owned)
  bool deleted = false;
  bool joined_elsewhere = false;     // shown dimmed
  bool has_joins = false;
  bool matched = false;
  Byte mark = kCellMarkNone;

  // --- the cell's data ------------------------------------------------------
  WideString prefix;
  WideString suffix;
  WideString text;                   // the display text
  Single value = 0;                  // numeric cells
  double date_value = 0;             // date cells: a Julian date, 0 for none (shown
                                     // with the heading copy's date basis)

  // --- where the cell is ----------------------------------------------------
  bool is_data_row = false;          // the cell belongs to an entry or an overall row
  bool is_fixed = false;             // heading row or row-number column
  bool is_main_word_column = false;
  bool show_prefix = false;
  bool show_suffix = false;

  // --- what a list may add for the grid ----------------------------------------
  bool second_colour = false;        // use the heading copy's background colour
  bool highlight = false;            // search-word highlighting of the text
  bool negative = false;             // the value counts against (key words)
  bool lemma_data_shown = false;     // numbers of a lemma head include its members
  bool has_column_totals = false;
  // Plot cells: the hit positions, the row's range of words and the largest
  // range of the list.
  std::shared_ptr<const std::vector<TGeneralPlotDataRec>> plot_positions;
  std::int32_t plot_range = 0;
  std::int32_t plot_largest_range = 0;
  // Timeline cells: a copy of the row's timeline.
  std::shared_ptr<const TTimelineDrawData> timeline;

  // Back to the all-zero record.
  void Clear() { *this = drawgrid_data_rec{}; }
};

// The text a cell shows: the display text with the prefix before it and the
// suffix after it when their show flags are set.
WideString CellDisplayText(const drawgrid_data_rec& d);

// Whether a numeric cell of a percentage column is coloured by its value:
// the settings ask for coloured percentages, the heading is a numeric
// percentage column and the cell is a data cell holding a number.
bool ShouldColourPercentageCell(const drawgrid_data_rec& d);
// When ShouldColourPercentageCell: the cell's own colour := the settings'
// colour of the value rounded (half to even) to a whole per cent. Values
// that are not finite leave the cell as it was.
void ColourCellByPercentage(drawgrid_data_rec& d);
// The same for any numeric data cell, whatever its heading: for lists that
// colour every number they show by its value when the settings ask.
void ColourNumericCellByValue(drawgrid_data_rec& d);

}  // namespace cv7
