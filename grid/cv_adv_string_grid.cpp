/*
 * Binds a data list to a drawn grid and turns its lines into formatted, coloured cells for screen,
 * preview and printer. MatchGridToListType comes first: it stores the list, loads grid_headers_
 * and sizes columns and rows. Paint then walks the visible cells and calls DrawCell, which fetches
 * a record from the list or from the column totals, paints the background, formats the value into
 * text and draws it; CellRecord takes the same path without drawing. In the transposed kind the
 * list's lines run along the grid's columns, so the fetching code swaps the two indexes.
 */
#include "grid/cv_adv_string_grid.h"

#include <algorithm>
#include <cmath>

#include "components/styled_listbox/graphics_utilities.h"
#include "grid/column_dialog.h"
#include "grid/print_preview.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/work_cv_base.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "stats_headings_dialogs/standard_headings.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/timeline_data.h"
#include "suite/general/wdef.h"

namespace cv7 {
namespace {

constexpr std::size_t kColourSlots = 21;
// Indexes into WordHandlingColourDetails; a new one must stay below kColourSlots, which sizes that
// array.
constexpr std::size_t kSlotNormal = 0, kSlotAffix = 1, kSlotDeleted = 7, kSlotSpecial = 8, kSlotSortMark = 18;

WideString CaseConverted(WideView text, std::uint16_t setting) {
  switch (setting) {
    case 0: {
      WideString s(text);
      for (char16_t& c : s) c = UpperCaseChar(c);
      return s;
    }
    case 1: {
      WideString s(text);
      // A capital follows a blank and nothing else: "new-york times" becomes "New-york Times".
      bool start = true;
      for (char16_t& c : s) {
        c = start ? UpperCaseChar(c) : LowerCaseChar(c);
        start = c == u' ';
      }
      return s;
    }
    case 2: {
      WideString s(text);
      for (char16_t& c : s) c = LowerCaseChar(c);
      return s;
    }
    default: return WideString(text);
  }
}

WideString WithDecimals(Single value, std::int32_t decimals) {
  // The clamp also keeps a negative count from becoming a huge string length below. Two places
  // give the pattern "###0,.00", whose comma asks for thousands separators.
  const std::int32_t places = std::clamp(decimals, 0, 18);
  WideString pattern = u"###0,";
  if (places > 0) pattern += u"." + WideString(static_cast<std::size_t>(places), u'0');
  return FormatFloat(pattern, value, DefaultFormatSettings());
}

// The English ordinal of n ("1st", "2nd", "11th").
WideString Ordinal(std::int32_t n) {
  // The last two digits are tested first, so 111 to 113 keep "th" while 121 gets "st".
  const std::int32_t tens = n % 100;
  const char16_t* suffix = u"th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = u"st";
    if (n % 10 == 2) suffix = u"nd";
    if (n % 10 == 3) suffix = u"rd";
  }
  return IntToStr(n) + suffix;
}

}  // namespace

TCVAdvStringGrid::TCVAdvStringGrid(TComponent* owner, WideView name)
    : TControl(owner, name, TComponentKind::DrawGrid), WordHandlingColourDetails(kColourSlots) {
  preview_handler_ = std::make_unique<TPreviewHandler>(this);
  FixedFont = Font;
  // Three quarters of the cell font, but at least 8: size 12 gives 9, size 8 would give 6 and is
  // raised to 8.
  FixedFont.Size = std::max(8, static_cast<std::int32_t>(std::nearbyint(Font.Size * 3.0 / 4.0)));
  WordHandlingColourDetails[kSlotAffix].font_colour = clGray;
  WordHandlingColourDetails[kSlotDeleted].font_colour = clSilver;
  WordHandlingColourDetails[kSlotDeleted].typeface = 2;
  WordHandlingColourDetails[kSlotSpecial].font_colour = clMaroon;
  WordHandlingColourDetails[kSlotSortMark].font_colour = clNavy;
  model_.SetFixedRows(1);
  model_.SetFixedCols(1);
  model_.SetRowCount(2);
  model_.SetColCount(2);
}

TCVAdvStringGrid::~TCVAdvStringGrid() {
  // The column dialog is not owned here and may outlive the grid, so it has to drop its reference
  // before the grid is gone.
  if (TFormColumns* dialog = ColumnDialog()) {
    if (fOnNotifyDadReFormColour) fOnNotifyDadReFormColour(*this, dialog, false);
    dialog->Forget(*this);
  }
  // The preview form goes before the handler it sends its commands to.
  if (preview_form_ && fOnNotifyDadReFormColour) fOnNotifyDadReFormColour(*this, preview_form_.get(), false);
  preview_form_.reset();
}

// ===========================================================================
// Binding
// ===========================================================================

void TCVAdvStringGrid::MatchGridToListType(Byte list_type, Byte kind_of_display, TCVBaseDataClass* list) {
  // The list is looked up when the callback runs, not captured, so the answer follows a later
  // change of list.
  fOnGetSaveAsCharacters = [](TCVAdvStringGrid& grid) {
    return grid.CurrentCVList() ? grid.CurrentCVList()->SaveAsCharacters() : 0;
  };
  list_type_ = list_type;
  kind_ = kind_of_display;
  list_ = list;
  const std::int32_t standard = list_type < kListTypeCount ? OfficialStandardNOfHeaders[list_type] : 0;
  const std::int32_t heading_count = list && list->GridHeadings() ? list->GridHeadings()->Count() : 0;
  // The larger count wins. With 12 standard columns and 9 headings the grid gets 12 columns, of
  // which the last 3 are set to width 0 below.
  std::int32_t n = std::max(standard, heading_count);
  if (list) list->Alignments.assign(static_cast<std::size_t>(n), 0);
  // Transposed, the headings run down the side, so their number sets the rows; the columns follow
  // from the list's length in MatchRowCountToList.
  if (kind_ == kKindTransposed)
    model_.SetRowCount(n);
  else
    model_.SetColCount(n);
  model_.ResetColumnOrder();
  if (list_type == lt_filenames && n > 10) {
    n = standard;
    grid_headers_ = GetStandardHeaderArray(list_type);
    model_.SetColCount(n);
  } else {
    SetupHeaderOriginalColumns();
  }
  const std::int32_t shown = std::min<std::int32_t>(n, static_cast<std::int32_t>(grid_headers_.size()));
  // Columns of the standard count that the list has no heading for show
  // nothing, as they print nothing.
  if (kind_ != kKindTransposed)
    for (std::int32_t i = shown; i < n; ++i) model_.SetColWidth(i, 0);
  for (std::int32_t i = 0; i < shown; ++i) {
    const grid_head_type32& h = grid_headers_[static_cast<std::size_t>(i)];
    if (kind_ == kKindTransposed) {
      if (i == 0) model_.SetColWidth(0, std::max(288, model_.ColWidth(0)));
    } else {
      // Column 0 is at least 48 wide even when its heading is hidden; another hidden heading gets
      // width 0, so its column keeps its index.
      model_.SetColWidth(i, i == 0 ? std::max<std::int32_t>(48, h.Width()) : h.Visible() ? h.Width() : 0);
    }
    // Column 0 and numeric columns are reported to the list as alignment 2, whatever their heading
    // says. The size test matters because grid_headers_ and Alignments are filled from different
    // sources.
    if (list && static_cast<std::size_t>(i) < list->Alignments.size())
      list->Alignments[static_cast<std::size_t>(i)] = (i == 0 || h.Numeric()) ? 2 : h.Alignment();
  }
  MatchRowCountToList(list);
}

// Reads list_ and list_type_, so both must be set before the call. The list's own headings win;
// the standard ones step in when it has none.
void TCVAdvStringGrid::SetupHeaderOriginalColumns() {
  grid_headers_.clear();
  if (list_ && list_->GridHeadings() && list_->GridHeadings()->Count() > 0)
    list_->GridHeadings()->GetHeaderArray(grid_headers_, _MinimumColumn1Width);
  else
    grid_headers_ = GetStandardHeaderArray(list_type_);
  SetColumn1Width(true);
}

void TCVAdvStringGrid::MatchRowCountToList(TCVBaseDataClass* list) {
  if (!list) return;
  // The 1 is the heading line: 100 lines, 5 total rows and an overall count of 0 make 106. An
  // empty list without totals or overall lines leaves the heading line alone.
  const std::int32_t n = list->OverallCount() + list->Count() + list->ColumnTotalRowsToShow + 1;
  if (kind_ == kKindTransposed)
    model_.SetColCount(n);
  else
    model_.SetRowCount(n);
  if (list->Count() >= 1) model_.SetFixedRows(1);
  ResizeTudo();
}

// Maps a grid row to the list's numbering: 0 is the heading, negative numbers are total rows, and
// data lines count from 1. With two total rows, grid rows 0, 1, 2, 3 become 0, -1, -2, 1.
std::int32_t TCVAdvStringGrid::ListRowOfGridRow(std::int32_t grid_row) const {
  const std::int32_t t = list_ ? list_->ColumnTotalRowsToShow : 0;
  if (grid_row <= 0) return 0;
  if (grid_row <= t) return -grid_row;
  return grid_row - t;
}

std::int32_t TCVAdvStringGrid::RowToCVBaseListRow() const {
  const std::int32_t t = list_ ? list_->ColumnTotalRowsToShow : 0;
  // Unlike ListRowOfGridRow this counts data lines from 0: with two total rows and one fixed row,
  // grid row 3 gives 0. On a heading or total row the result is negative.
  return model_.Row() - t - model_.FixedRows();
}

// ===========================================================================
// Cell records and their text
// ===========================================================================

void TCVAdvStringGrid::GetADrawgridDataRec(std::int32_t col, std::int32_t row, drawgrid_data_rec& rec) {
  // Clearing comes before the tests, so a missing or busy list yields an empty record and not the
  // caller's old contents.
  rec.Clear();
  if (!list_ || Global_Busy_Dont_Show_Data || list_->ListBusy()) return;
  // Transposed callers pass the list line first and the heading second; the swap puts them back in
  // the order the list expects.
  if (kind_ == kKindTransposed) std::swap(col, row);
  std::int32_t list_row = row;
  list_->DrawgridDataRec(col, list_row, kind_, rec);
  // The owner's hook runs last and so sees, and may alter, the record as the list filled it.
  if (fOnDataTweak) fOnDataTweak(*this, rec.true_column, col, list_row, kind_, rec);
}

void TCVAdvStringGrid::GetColumnTotalDataForGrid(std::int32_t col, std::int32_t row, drawgrid_data_rec& rec) const {
  rec.Clear();
  const std::int32_t t = list_ ? list_->ColumnTotalRowsToShow : 0;
  // Total rows arrive as negative numbers, -1 being the first; a - 1 is then the index into the
  // heading's statistics.
  const std::int32_t a = std::abs(row);
  if (a < 1 || a > t) return;
  const std::size_t s = static_cast<std::size_t>(a - 1);
  if (s >= grid_head_type32::kColumnStatsCount) return;
  if (col != 0) {
    if (col < 0 || col >= static_cast<std::int32_t>(grid_headers_.size())) return;
    rec.heading = grid_headers_[static_cast<std::size_t>(col)];
    rec.true_column = rec.heading.OriginalColumn();
    // The heading is already copied, so a total cell under a text column keeps its heading's
    // colours while showing no value.
    if (!rec.heading.Numeric()) return;
    const Single stat = rec.heading.ColumnStat(s);
    // Statistics from the sixth on are turned into text with two decimals here; the first five
    // stay numbers and are formatted later by DecimalFormatIt.
    if (s >= 5) {
      rec.data_type = ddt_text;
      rec.text = WithDecimals(stat, 2);
    } else {
      rec.value = stat;
      rec.data_type = ddt_decimal;
      // The column's own threshold would blank small or negative statistics in DecimalFormatIt;
      // this very low one lets them through. The change is made to the record's copy of the
      // heading.
      rec.heading.SetThreshold(-99999.0f);
      rec.heading.SetDecimalPlaces(std::max(1, rec.heading.DecimalPlaces()));
    }
    return;
  }
  rec.heading.SetAlignment(1);
  rec.text = WideString(TBaseDescriptivesStrings[s]);
  // Segment rows start at the sixth total, hence the 5: with 9 total rows, the row with a = 6 is
  // labelled "1st 4th".
  if (rec.text == CVSegmentN) rec.text = Ordinal(a - 5) + u" " + Ordinal(t - 5);
}

void TCVAdvStringGrid::DecimalFormatIt(drawgrid_data_rec& rec, std::int32_t col, std::int32_t, std::int32_t row) {
  (void)col;
  // DrawContent draws nothing for alignment 4 and uses the concordance layout for 6, so a caption
  // in row 0 is switched to 0 to be drawn as ordinary text.
  if (row == 0 && (rec.heading.Alignment() == 4 || rec.heading.Alignment() == 6)) rec.heading.SetAlignment(0);
  switch (rec.data_type) {
    case ddt_text:
      // The heading's case setting applies below the fixed rows; captions keep the case they were
      // written in.
      if (row >= model_.FixedRows() && rec.heading.CaseAllowed())
        rec.text = CaseConverted(rec.text, rec.heading.OutputCase());
      break;
    case ddt_integer:
    case ddt_decimal:
      // A value equal to the threshold is shown and a smaller one is blank: with threshold 0.1,
      // 0.1 appears and 0.05 gives an empty text.
      rec.text = rec.value >= rec.heading.Threshold() ? WithDecimals(rec.value, rec.heading.DecimalPlaces()) : u"";
      break;
    case ddt_plot:
      // The text matters even where a picture is drawn: DrawContent stops at an empty text before
      // it reaches the plot.
      rec.text = fOnGetPlotDataAsString ? fOnGetPlotDataAsString(*this, rec, DataIsForStatusbar)
                                        : u"(" + WideString(CVPLotData) + u")";
      break;
    case ddt_date:
      rec.data_type = ddt_text;
      rec.text = rec.date_value != 0 ? JulianToStringRemovingConst(rec.date_value, rec.heading.DateBasis()) : u"??";
      break;
    case ddt_timeline:
      rec.text = fonGetTimeLineDataAsString ? fonGetTimeLineDataAsString(*this, rec, DataIsForStatusbar)
                                            : u"(" + WideString(CVTimeLineData) + u")";
      break;
    default:
      break;
  }
}

drawgrid_data_rec TCVAdvStringGrid::CellRecord(std::int32_t col, std::int32_t row) {
  drawgrid_data_rec rec;
  if (!list_ || !model_.CellInside(col, row)) return rec;
  // The list line comes from the grid column when transposed, otherwise from the row; its sign
  // then chooses between column totals and list data. DrawCell makes the same choice, so the two
  // must change together.
  const std::int32_t list_row = ListRowOfGridRow(kind_ == kKindTransposed ? col : row);
  if (list_row < 0)
    GetColumnTotalDataForGrid(kind_ == kKindTransposed ? row : col, list_row, rec);
  else
    GetADrawgridDataRec(kind_ == kKindTransposed ? list_row : col, kind_ == kKindTransposed ? row : list_row, rec);
  DecimalFormatIt(rec, col, 1, row);
  return rec;
}

WideString TCVAdvStringGrid::CellText(std::int32_t col, std::int32_t row) { return CellDisplayText(CellRecord(col, row)); }

WideString TCVAdvStringGrid::HintString(std::int32_t col, std::int32_t row) const {
  // The row test comes first, so the corner cell gives the hint of heading 0 and not the one for
  // expanding a line.
  if (row == 0 && col >= 0 && col < static_cast<std::int32_t>(grid_headers_.size()))
    return grid_headers_[static_cast<std::size_t>(col)].hint;
  if (col == 0 && row > 0) return WideString(CVExpandThisLine);
  return {};
}

void TCVAdvStringGrid::MoveHorizontalConcDisplacement(std::int32_t delta) {
  // Added in 64 bits so that a large delta cannot overflow before the clamp: 40 plus 20 ends at
  // 50.
  const std::int64_t sum = static_cast<std::int64_t>(displayer_.HorizontalDisplacement()) + delta;
  displayer_.SetHorizontalDisplacement(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -50, 50)));
}

// ===========================================================================
// Drawing
// ===========================================================================

void TCVAdvStringGrid::DrawBackground(TCanvas& canvas, const drawgrid_data_rec& rec, std::int32_t col,
                                      std::int32_t row, const TRect& rect, TCellState state) {
  const bool printing = output_mode_ == co_printer || output_mode_ == co_preview;
  // ChooseCellColours reads this flag later, so the background has to be painted before the
  // content of the same cell.
  displayer_.monochrome = printing && print_info_.monochrome;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  // A printed page starts white and no two cells overlap: white needs no
  // painting there (a fill a cell made the file half as large again).
  const auto fill = [&] {
    if (output_mode_ != co_printer || ColorToRGB(canvas.Brush.Color) != clWhite) canvas.FillRect(rect);
  };
  // The order of the branches sets the precedence: monochrome output drops selection and heading
  // shading, and a selected cell on screen hides both the shading and its own colour.
  if (displayer_.monochrome) {
    canvas.Brush.Color = clWhite;
    fill();
  } else if (state.selected && output_mode_ == co_screen) {
    canvas.Brush.Color = WordHandlingColourDetails[kSlotNormal].selected_background;
    canvas.FillRect(rect);
  } else if (state.fixed) {
    // The shading's bands cover the whole cell: nothing needs filling first.
    MyDrawGradient(canvas, fixed_colour_from, fixed_colour_to, 128, rect, false);
  } else {
    displayer_.colours = WordHandlingColourDetails[kSlotNormal];
    canvas.Brush.Color = (rec.heading.OwnColour() || rec.second_colour) ? rec.heading.BackgroundColour()
                                                                         : displayer_.colours.background;
    fill();
  }
  // The strips go over the finished background, on screen only, in the first column of data rows.
  if (col == 0 && row >= model_.FixedRows() && output_mode_ == co_screen && rec.is_data_row)
    DrawRowStateStrips(canvas, rec, rect);
}

// Tells, without painting, whether DrawBackground would put any paint on an unselected cell. It
// repeats that method's colour choice, so a change to one needs the same change in the other.
// Screen and preview give true in every case; on the printer white gives false.
bool TCVAdvStringGrid::BackgroundFills(const drawgrid_data_rec& rec, bool fixed) const {
  const bool printing = output_mode_ == co_printer || output_mode_ == co_preview;
  TColor colour = clWhite;
  if (printing && print_info_.monochrome)
    colour = clWhite;
  else if (fixed)
    return true;
  else
    colour = (rec.heading.OwnColour() || rec.second_colour) ? rec.heading.BackgroundColour()
                                                            : WordHandlingColourDetails[kSlotNormal].background;
  return output_mode_ != co_printer || ColorToRGB(colour) != clWhite;
}

void TCVAdvStringGrid::DrawRowStateStrips(TCanvas& canvas, const drawgrid_data_rec& rec, const TRect& rect) {
  // The strips have fixed places measured in widths of "i", so one state never shifts another.
  // With a width of 3 they cover pixels 0 to 3 for matched, 3 to 6 for joins and 6 to 12 for the
  // mark.
  const std::int32_t w = canvas.TextWidth(u"i");
  const std::int32_t top = rect.top + 1, bottom = rect.bottom - 1;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  if (rec.matched) {
    canvas.Brush.Color = row_state_colours[0];
    canvas.FillRect(Rect(rect.left, top, rect.left + w, bottom));
  }
  if (rec.has_joins) {
    canvas.Brush.Color = row_state_colours[1];
    canvas.FillRect(Rect(rect.left + w, top, rect.left + 2 * w, bottom));
  }
  if (rec.mark == kCellMarkFirst || rec.mark == kCellMarkLater) {
    canvas.Brush.Color = row_state_colours[rec.mark == kCellMarkFirst ? 2 : 3];
    canvas.FillRect(Rect(rect.left + 2 * w, top, rect.left + 4 * w, bottom));
  }
}

void TCVAdvStringGrid::ChooseCellColours(TCanvas& canvas, const drawgrid_data_rec& rec, std::int32_t col,
                                         std::int32_t row) {
  TMyCanvasColourRecAndTypeface c = WordHandlingColourDetails[kSlotNormal];
  // The first test that holds wins, so a deleted line keeps its look even when the special colour
  // is wanted.
  if (rec.deleted || rec.joined_elsewhere)
    c = WordHandlingColourDetails[kSlotDeleted];
  else if (list_type_ == lt_filenames && col == 1 && row >= model_.FixedRows() && rec.heading.FileColumnFlag() == 0 &&
           rec.is_data_row && rec.value == 0)
    c = WordHandlingColourDetails[kSlotAffix];
  else if (_SpecialColourOrFontWanted)
    c = WordHandlingColourDetails[kSlotSpecial];
  // Comes after the choice of slot: monochrome output loses the colour but keeps the slot's
  // typeface, so deleted lines can still be told apart.
  if (displayer_.monochrome) c.font_colour = clBlack;
  displayer_.colours = c;
  canvas.Font.Color = c.font_colour;
  ApplyTypeface(canvas.Font, c.typeface);
}

void TCVAdvStringGrid::DrawContent(TCanvas& canvas, drawgrid_data_rec& rec, std::int32_t col, std::int32_t row,
                                   const TRect& rect, bool selected) {
  (void)selected;
  const WideString text = CellDisplayText(rec);
  // An empty text ends plots and timelines too, not just text cells.
  if (text.empty()) return;
  if (rec.data_type == ddt_plot) {
    picture_style.uniform_plot = Uniform_plot;
    picture_style.lines_per_row = lines_per_row_;
    picture_style.vertical_lines = model_.VertLines;
    if (rec.plot_positions)
      DrawPlotCell(canvas, rect, *rec.plot_positions, rec.plot_range, rec.plot_largest_range, picture_style);
    return;
  }
  if (rec.data_type == ddt_timeline) {
    picture_style.lines_per_row = lines_per_row_;
    picture_style.fixed_font_size = FixedFont.Size;
    if (rec.timeline) DrawTimelineCell(canvas, rect, *rec.timeline, picture_style);
    return;
  }
  ChooseCellColours(canvas, rec, col, row);
  const Byte alignment = rec.heading.Alignment();
  if (alignment == 4) return;
  if (alignment == 6) {
    // Re-reading is tried only for rows taller than two text lines, when both source callbacks are
    // set and the present text does not fill the cell's need: ConcTextCut reports it as cut.
    if (rect.Height() > 2 * single_line_height_ && fOnSourceFileNeededAndAvailable && fOnSourceFileReRead &&
        displayer_.ConcTextCut(canvas, rect, text))
      ReReadConcordanceLine(canvas, rec, col, row, rect);
    // The text is built anew because ReReadConcordanceLine may have replaced the record; the local
    // text would be the old, shorter one.
    displayer_.DrawConcText(canvas, rect, CellDisplayText(rec));
    return;
  }
  const TFontMetrics& metrics = MetricsOf(canvas);
  const std::int32_t margin = metrics.blank_width;
  // Centres one line in the cell; where the cell is lower than the line, the text starts at the
  // top and not above it.
  const std::int32_t y = rect.top + std::max(0, (rect.Height() - metrics.line_height) / 2);
  // Left-aligned text starts at the margin whatever its width: not measured
  // on screen. Pages measure it, so that a text that fits is not clipped.
  const bool measure = alignment != 1 || output_mode_ != co_screen;
  const std::int32_t width = measure ? canvas.TextWidth(text) : 0;
  std::int32_t x = displayer_.GetPlaceXForLineWidth(alignment, rect, width, margin);
  const TColor main_colour = canvas.Font.Color;
  // A clear brush keeps the text from painting a box over the shading or the cell's colour.
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (rec.show_prefix && !rec.prefix.empty()) {
    canvas.Font.Color = WordHandlingColourDetails[kSlotAffix].font_colour;
    canvas.TextRect(rect, x, y, rec.prefix);
    x += canvas.TextWidth(rec.prefix);
  }
  canvas.Font.Color = main_colour;
  const bool chunked = col != 0 && (rec.highlight || (row == 0 && rec.text.find(u' ') != WideString::npos) ||
                                    (alignment != 1 && !rec.show_prefix && !rec.show_suffix &&
                                     list_type_ != lt_filenames));
  const bool plain_text = !rec.show_prefix && !rec.show_suffix;
  // The measured width covers the whole display text, affixes included, so it can stand for
  // rec.text only when no prefix or suffix is shown; -1 means unknown.
  const std::int32_t known = measure && plain_text ? width : -1;
  // Text known to lie wholly within the cell can be put out without clipping. An unknown width
  // takes the clipped path.
  const bool inside = known >= 0 && x >= rect.left && x + known <= rect.right && y + metrics.line_height <= rect.bottom;
  if (chunked)
    displayer_.DrawChunked(canvas, rect, x, y, rec.text, inside ? known : -1);
  else if (inside)
    canvas.TextOut(x, y, rec.text);
  else
    canvas.TextRect(rect, x, y, rec.text);
  if (rec.show_suffix && !rec.suffix.empty()) {
    x += canvas.TextWidth(rec.text);
    canvas.Font.Color = WordHandlingColourDetails[kSlotAffix].font_colour;
    canvas.TextRect(rect, x, y, rec.suffix);
  }
}

void TCVAdvStringGrid::ReReadConcordanceLine(TCanvas& canvas, drawgrid_data_rec& rec, std::int32_t col,
                                             std::int32_t row, const TRect& rect) {
  // The source callbacks count data lines from 0: without total rows, grid row 4 and one fixed row
  // give 3.
  const std::int32_t data_row = ListRowOfGridRow(row) - model_.FixedRows();
  std::size_t drawn = CellDisplayText(rec).size();
  for (int ask = 0; ask < kMostLineReReads; ++ask) {
    if (!fOnSourceFileNeededAndAvailable(*this, col, data_row)) break;
    drawgrid_data_rec wider = fOnSourceFileReRead(*this, col, data_row);
    DecimalFormatIt(wider, col, 1, row);
    const WideString text = CellDisplayText(wider);
    // A reading that brings no longer text ends the loop, and the record keeps its last longer
    // version. Together with kMostLineReReads this bounds the loop when the source has no more
    // context to give.
    if (text.size() <= drawn) break;
    rec = std::move(wider);
    drawn = text.size();
    if (!displayer_.ConcTextCut(canvas, rect, text)) break;
  }
  if (fOnDataTweak) fOnDataTweak(*this, rec.true_column, col, data_row, kind_, rec);
}

// Keeps the metrics of the last two canvas and font pairs, since a painted row moves between
// FixedFont in column 0 and the cell font. Outside Paint keep_metrics_ is normally off and each
// call measures afresh. The returned reference points at metrics_, which the next call may
// overwrite.
const TCVAdvStringGrid::TFontMetrics& TCVAdvStringGrid::MetricsOf(TCanvas& canvas) {
  const auto fits = [&](const TFontMetrics& m) { return m.canvas == &canvas && m.font == canvas.Font; };
  if (keep_metrics_ && !fits(metrics_) && fits(other_metrics_)) std::swap(metrics_, other_metrics_);
  if (!keep_metrics_ || !fits(metrics_)) {
    other_metrics_ = metrics_;
    metrics_.canvas = &canvas;
    metrics_.font = canvas.Font;
    metrics_.line_height = canvas.TextHeight(u"Yj");
    metrics_.blank_width = canvas.TextWidth(u" ");
  }
  return metrics_;
}

void TCVAdvStringGrid::DrawSortMark(TCanvas& canvas, const drawgrid_data_rec& rec, const TRect& rect) {
  if (kind_ == kKindNoSortMarks || !list_) return;
  // The list is asked by true column, as the grid position need not match it.
  const Byte mark = list_->GetColumnSortDirection(rec.true_column);
  if (mark != 1 && mark != 2) return;
  const TSize a = canvas.TextExtent(u"a");
  // The mark is sized from the letter "a": an extent of 7 by 14 gives a triangle 7 wide and 8 high
  // in the cell's bottom right corner.
  const std::int32_t w = a.cx, h = a.cy / 2 + 1;
  DrawATriangle(canvas, WordHandlingColourDetails[kSlotSortMark].font_colour, Point(rect.right - w, rect.bottom - h),
                mark == 1, w, h);
}

void TCVAdvStringGrid::DrawCell(TCanvas& canvas, std::int32_t col, std::int32_t row, const TRect& rect,
                                bool selected) {
  if (!list_ || !model_.CellInside(col, row)) return;
  // The font is changed below for column 0 and again by ChooseCellColours; without the restore the
  // next cell would inherit it.
  const TFont saved_font = canvas.Font;
  const std::int32_t list_row = ListRowOfGridRow(kind_ == kKindTransposed ? col : row);
  drawgrid_data_rec rec;
  if (list_row < 0)
    GetColumnTotalDataForGrid(kind_ == kKindTransposed ? row : col, list_row, rec);
  else
    GetADrawgridDataRec(kind_ == kKindTransposed ? list_row : col, kind_ == kKindTransposed ? row : list_row, rec);
  const bool fixed = row < model_.FixedRows() || col < model_.FixedCols();
  DrawBackground(canvas, rec, col, row, rect, TCellState{selected, fixed});
  DecimalFormatIt(rec, col, 1, row);
  // Must come before DrawContent, which measures and places the text with the canvas font.
  if (col == 0) canvas.Font = FixedFont;
  DrawContent(canvas, rec, col, row, rect, selected);
  // Drawn after the caption so that the mark stays on top of it.
  if (row == 0 && col != 0 && output_mode_ == co_screen) DrawSortMark(canvas, rec, rect);
  canvas.Font = saved_font;
}

void TCVAdvStringGrid::Paint(TCanvas& canvas, std::int32_t view_width, std::int32_t view_height) {
  // Cached metrics hold for one Paint: a null canvas matches no real one, so the first cell
  // measures again even if a canvas reuses an old address.
  metrics_.canvas = other_metrics_.canvas = nullptr;
  TScopedValue<bool> keep(keep_metrics_, true);
  const std::int32_t last_row = model_.LastVisibleRow(view_height);
  const std::int32_t last_col = model_.LastVisibleCol(view_width);
  const std::int32_t line = model_.GridLineWidth();
  auto rows_then = [&](auto&& each) {
    for (std::int32_t r = 0; r < model_.FixedRows() && r <= last_row; ++r) each(r);
    // Starting at the larger of TopRow and FixedRows avoids drawing a fixed row twice. With one
    // fixed row and TopRow 5, the rows drawn are 0, 5, 6 and so on.
    for (std::int32_t r = std::max(model_.TopRow(), model_.FixedRows()); r <= last_row; ++r) each(r);
  };
  std::int32_t y = 0;
  rows_then([&](std::int32_t r) {
    const std::int32_t h = model_.RowHeight(r);
    std::int32_t x = 0;
    auto draw_col = [&](std::int32_t c) {
      const std::int32_t w = model_.ColWidth(c);
      // A column of width 0 is not drawn but still moves x on by the grid line. Heading rows are
      // never passed as selected.
      if (w > 0) DrawCell(canvas, c, r, Rect(x, y, x + w, y + h), model_.IsSelected(c, r) && r >= model_.FixedRows());
      x += w + line;
    };
    for (std::int32_t c = 0; c < model_.FixedCols() && c <= last_col; ++c) draw_col(c);
    for (std::int32_t c = std::max(model_.LeftCol(), model_.FixedCols()); c <= last_col; ++c) draw_col(c);
    y += h + line;
  });
}

// ===========================================================================
// Row geometry and positions
// ===========================================================================

void TCVAdvStringGrid::ResizeTudo() {
  const auto h = [this](const TFont& f) { return MeasuredLineHeight(f); };
  // DrawContent compares a cell's height with this single line to decide whether a concordance
  // line is worth re-reading.
  single_line_height_ = model_.LimitedHeight(h(Font));
  model_.SetDefaultRowHeight(model_.LimitedHeight(h(Font) * lines_per_row_));
  // Fixed rows have room for two lines of FixedFont, or three when transposed, whatever
  // lines_per_row_ says.
  const std::int32_t fixed = model_.LimitedHeight(h(FixedFont) * (kind_ == kKindTransposed ? 3 : 2));
  for (std::int32_t r = 0; r < model_.FixedRows(); ++r) model_.SetRowHeight(r, fixed);
  Invalidate();
}

void TCVAdvStringGrid::Set_PreferredLinesPerRow(std::int32_t n) {
  // A count below 1 is ignored, and an unchanged one avoids a needless recalculation and repaint.
  if (n == lines_per_row_ || n < 1) return;
  lines_per_row_ = n;
  ResizeTudo();
}

void TCVAdvStringGrid::SaveCurrentPositions() {
  saved_current_ = model_.Current();
  saved_top_left_ = TGridCoord{model_.LeftCol(), model_.TopRow()};
  saved_widths_.clear();
  for (std::int32_t c = 0; c < model_.ColCount(); ++c) saved_widths_.push_back(model_.ColWidth(c));
  saved_heights_ = model_.OddRowHeights();
  positions_saved_ = true;
}

void TCVAdvStringGrid::RestoreCurrentPositions() {
  // The flag is not cleared, so one save can be restored repeatedly.
  if (!positions_saved_) return;
  // If the grid has shrunk past the saved current cell or top left cell, nothing at all is
  // restored, widths and heights included.
  if (!model_.CellInside(saved_current_.X, saved_current_.Y) ||
      !model_.CellInside(saved_top_left_.X, saved_top_left_.Y))
    return;
  model_.SetCurrent(saved_current_);
  model_.SetTopRow(saved_top_left_.Y);
  model_.SetLeftCol(saved_top_left_.X);
  // Widths return only when the grid still has at least as many columns as were saved; fixed
  // columns keep their present width. With 8 saved, 10 present and one fixed, columns 1 to 7 are
  // set.
  if (model_.ColCount() >= static_cast<std::int32_t>(saved_widths_.size()))
    for (std::int32_t c = model_.FixedCols(); c < static_cast<std::int32_t>(saved_widths_.size()); ++c)
      model_.SetColWidth(c, saved_widths_[static_cast<std::size_t>(c)]);
  for (const auto& [row, height] : saved_heights_)
    if (row >= model_.FixedRows()) model_.SetRowHeight(row, height);
}

void TCVAdvStringGrid::SetOutputMode(Byte mode) {
  output_mode_ = mode;
  // The list keeps its own copy of the mode, which has to agree with the grid's; a list bound
  // later is not told by this call.
  if (list_) list_->OutputMode = mode;
}

}  // namespace cv7
