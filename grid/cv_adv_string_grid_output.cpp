// The result grid's output beyond the screen: clipboard copies, paging and
// printed pages.
#include <algorithm>
#include <cmath>

#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "grid/voice.h"
#include "list_foundation/work_cv_base.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/ui/ui_services.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/resource_strings.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

std::int32_t Scaled(std::int32_t length, double scale) {
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(length) * scale));
}

constexpr WideView kPageNumberTag = u"<page number>";

}  // namespace

// Expects a page number counted from 1. The first tag found is replaced, so "Sheet <page number>"
// with page 2 of 5 becomes "Sheet 2 / 5". A text without the tag, or a page below 1, comes back
// unchanged.
WideString PageNumberedText(WideView text, std::int32_t page, std::int32_t count) {
  WideString out(text);
  const std::size_t at = out.find(kPageNumberTag);
  if (at == WideString::npos || page < 1) return out;
  out.replace(at, kPageNumberTag.size(), IntToStr(page) + u" / " + IntToStr(count));
  return out;
}

// ===========================================================================
// Clipboard
// ===========================================================================

std::vector<WideString> TCVAdvStringGrid::ClipboardLines() {
  // Without a list the result is empty. With headings and the fixed column on and columns 2 to 3,
  // rows 4 to 5 selected, this gives three lines: the headings from row 0, then rows 4 and 5, each
  // made of column 0, a tab, column 2, a tab and column 3.
  std::vector<WideString> lines;
  if (!list_) return lines;
  const TGridRect sel = model_.Selection();
  const bool heading = clipboard_settings.heading_line;
  const bool fixed_col = clipboard_settings.fixed_column;
  auto line_of = [&](std::int32_t row, bool headings) {
    WideString line;
    if (fixed_col) line = headings ? CellText(0, 0) : CellText(0, row);
    // One tab before each cell, so an empty cell keeps its place.
    for (std::int32_t col = sel.Left; col <= sel.Right; ++col) {
      line += u'\t';
      line += headings ? CellText(col, 0) : CellText(col, row);
    }
    return line;
  };
  if (heading) lines.push_back(line_of(0, true));
  for (std::int32_t row = sel.Top; row <= sel.Bottom; ++row) lines.push_back(line_of(row, false));
  return lines;
}

void TCVAdvStringGrid::SaveToClipboard() {
  if (!list_) return;
  // The handler runs before the settings are read below, so changes it makes to clipboard_settings
  // count for this copy.
  if (FonSaveToClipboard) FonSaveToClipboard(*this, clipboard_settings);
  // The list's flag is up while the cell texts are collected and the picture is drawn, and goes
  // back to its former value on each way out of the method.
  TScopedValue<bool> copying(list_->DoingClipboardOperation, true);
  const std::vector<WideString> lines = ClipboardLines();
  // Leaving here, before Clear, keeps what the clipboard already holds when neither form is
  // wanted.
  if (!clipboard_settings.put_text && !clipboard_settings.put_picture) return;
  Clipboard().Clear();
  if (clipboard_settings.put_text) {
    WideString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The line break goes between lines and not after the last one, so a single-row copy pastes
      // without an extra empty line.
      if (i > 0) text += u"\r\n";
      text += lines[i];
    }
    Clipboard().SetText(text);
  }
  // An empty factory means no picture can be made; the text put above then stands alone. The same
  // holds when the factory returns null.
  if (clipboard_settings.put_picture && GridPictureMaker()) {
    const TGridRect sel = model_.Selection();
    const bool heading = clipboard_settings.heading_line, fixed_col = clipboard_settings.fixed_column;
    // The picture takes the same cells as the text: column 0 and row 0 come first when asked for,
    // then the selection. Sizes and drawing both walk these two lists, so they must stay in step.
    std::vector<std::int32_t> cols, rows;
    if (fixed_col) cols.push_back(0);
    for (std::int32_t c = sel.Left; c <= sel.Right; ++c) cols.push_back(c);
    if (heading) rows.push_back(0);
    for (std::int32_t r = sel.Top; r <= sel.Bottom; ++r) rows.push_back(r);
    std::int32_t width = 0, height = 0;
    // Each column counts with one grid line. Widths 50 and 80 with a line of 1 make a picture 132
    // wide, and the second cell starts at x = 51.
    for (std::int32_t c : cols) width += model_.ColWidth(c) + model_.GridLineWidth();
    for (std::int32_t r : rows) height += model_.RowHeight(r) + model_.GridLineWidth();
    std::unique_ptr<IGridPicture> picture = GridPictureMaker()(width, height);
    if (picture) {
      TScopedValue<Byte> mode(output_mode_, co_clipboard);
      std::int32_t y = 0;
      for (std::int32_t r : rows) {
        std::int32_t x = 0;
        for (std::int32_t c : cols) {
          // The cell's rectangle leaves out the grid line, while the step to the next cell
          // includes it, so the line's room stays free between cells.
          DrawCell(picture->Canvas(), c, r, Rect(x, y, x + model_.ColWidth(c), y + model_.RowHeight(r)), false);
          x += model_.ColWidth(c) + model_.GridLineWidth();
        }
        y += model_.RowHeight(r) + model_.GridLineWidth();
      }
      Clipboard().SetPicture(picture->Svg());
    }
  }
  Invalidate();
}

bool TCVAdvStringGrid::SpeakALine(std::int32_t col, std::int32_t row, Voice& voice) {
  // The cv7:: prefix is needed: inside the class the member of the same name hides the free
  // function.
  return cv7::SpeakALine(CellText(col, row), voice);
}

// Returns a reference, so the same call serves to install a factory and to use it. It stays empty
// until one is assigned. Being a local static, it is built on first use and does not depend on the
// start-up order of other files.
GridPictureFactory& GridPictureMaker() {
  static GridPictureFactory factory;
  return factory;
}

// ===========================================================================
// Paging
// ===========================================================================

TCVPrinterInfo PrinterInfoOfRecord(const TCVPrinter_rec& record) {
  // Orientation is applied to a copy, so the caller's record keeps its state.
  TCVPrinter_rec rec = record;
  OrientPrinterRecord(rec);
  TCVPrinterInfo info;
  const TPrintRect page = rec.PageRectPixels();
  const TPrintRect inside = rec.PrintableRectPixels();
  // Despite the names, these hold the size of the whole page rectangle, margins included. Code
  // that needs the inner area has to subtract info.margins, as ComputePages does.
  info.printable_width = page.right - page.left;
  info.printable_height = page.bottom - page.top;
  // margins is a Rect used as four distances, not as corners. A page from 0 to 2480 with a
  // printable part from 100 to 2400 gets left 100 and right 80. An empty printable rectangle
  // leaves the default margins.
  if (inside.right > inside.left && inside.bottom > inside.top)
    info.margins = Rect(inside.left - page.left, inside.top - page.top, page.right - inside.right,
                        page.bottom - inside.bottom);
  info.ppi = rec.PrinterPixelsPerInch() > 0 ? rec.PrinterPixelsPerInch() : 96;
  const float ratio = rec.PrinterToScreenRatio();
  // The ratio is used as a divisor in PageFrame, so zero, negative, infinite and NaN values are
  // replaced by 1.0 here.
  info.screen_to_printer = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
  info.header_wanted = rec.HeaderWanted();
  info.footer_wanted = rec.FooterWanted();
  info.header = rec.HeaderText();
  info.footer = rec.FooterText();
  info.monochrome = rec.Monochrome();
  info.landscape = rec.Orientation() == po_landscape;
  info.units = rec.Units();
  return info;
}

TCVAdvStringGrid::TPageFrame TCVAdvStringGrid::PageFrame(Byte output_mode) const {
  TPageFrame frame{print_info_.printable_width, print_info_.printable_height, print_info_.margins};
  // The preview draws cells at screen size, so its page is the paper at
  // screen size too.
  if (output_mode != co_preview || print_info_.screen_to_printer == 1.0) return frame;
  // Example: with a ratio of 6.25, a page 5000 printer pixels wide becomes 800 wide in the
  // preview. Each margin is rounded on its own.
  const auto down = [&](std::int32_t v) { return Scaled(v, 1.0 / print_info_.screen_to_printer); };
  return TPageFrame{down(frame.width), down(frame.height),
                    Rect(down(frame.margins.left), down(frame.margins.top), down(frame.margins.right),
                         down(frame.margins.bottom))};
}

std::int32_t TCVAdvStringGrid::OutputRowHeight(std::int32_t row) const {
  // Row and grid line are scaled together and rounded once, as LayOutPage does for the printer.
  // Rounding them apart could let the page breaks drift from the heights drawn. Height 20 with a
  // line of 1 at ratio 6.25 gives 131.
  return Scaled(model_.RowHeight(row) + model_.GridLineWidth(), print_info_.screen_to_printer);
}

// Fills page_starts_ with the first row of each page plus a closing entry equal to the row count,
// so page p covers the rows from page_starts_[p] up to, but not including, page_starts_[p + 1].
// Sets print_total_pages_ and puts current_page_ on the page that holds the grid's current row.
void TCVAdvStringGrid::ComputePages() {
  if (fPrintInfo.Filled() != 0) print_info_ = PrinterInfoOfRecord(fPrintInfo);
  const std::int32_t printable =
      print_info_.printable_height - print_info_.margins.top - print_info_.margins.bottom;
  // The layout is kept from call to call under this key. Anything new that moves page breaks has
  // to become part of it, or old breaks stay in use.
  TPagingKey key{model_.OddRowHeights(), model_.DefaultRowHeight(), printable, print_info_.header_wanted,
                 print_info_.footer_wanted, print_info_.screen_to_printer, model_.RowCount(),
                 model_.RowHeight(0)};
  const std::int32_t current_row = model_.Row();
  if (key == paging_key_) {
    // Only the current page can have moved.
    for (std::int32_t p = 0; p < print_total_pages_; ++p)
      if (current_row >= page_starts_[static_cast<std::size_t>(p)] &&
          current_row < page_starts_[static_cast<std::size_t>(p) + 1])
        current_page_ = p;
    return;
  }
  ++paging_runs_;
  page_starts_.clear();
  print_total_pages_ = 0;
  const std::int32_t h0 = OutputRowHeight(0);
  // Room set aside on each page, measured in heading rows: one for the footer and two for the
  // header. It is counted from the wanted flags, even where the header or footer text is empty and
  // nothing gets drawn.
  const std::int64_t allowance = (print_info_.footer_wanted ? h0 : 0) + (print_info_.header_wanted ? 2 * h0 : 0);
  std::int64_t running = 0;
  auto start_page = [&](std::int32_t row) {
    page_starts_.push_back(row);
    ++print_total_pages_;
    running = allowance;
  };
  start_page(0);
  const std::int32_t rows = model_.RowCount();
  // Rows of the default height page in whole runs; rows that differ one by
  // one. The page breaks are those of the row-by-row rule.
  const std::int32_t default_h = Scaled(model_.DefaultRowHeight() + model_.GridLineWidth(), print_info_.screen_to_printer);
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t h = model_.OddRowHeights().count(i) ? OutputRowHeight(i) : default_h;
    running += h;
    // The second condition keeps a row taller than the page from opening a new page when it
    // already stands first on one. Without it an empty page would precede that row. With 100
    // printable, no allowance and rows of 30, row 3 would reach 120, so it opens page two.
    if (running > printable && i > page_starts_.back()) {
      start_page(i);
      // start_page has reset the sum to the allowance, so the row that opened the page must be
      // counted again.
      running += h;
    }
    if (i == current_row) current_page_ = print_total_pages_ - 1;
  }
  if (running > 0) {
    // The closing entry is pushed like a page and counted like one; the decrement below takes it
    // out again. Seven rows with breaks at 3 and 6 give the entries 0, 3, 6, 7 and a total of 3
    // pages.
    page_starts_.push_back(rows);
    ++print_total_pages_;
  }
  --print_total_pages_;
  // A current row outside the grid leaves the old page number, which may now be too high. The
  // inner max keeps the upper bound at 0 when there are no pages, because std::clamp requires low
  // not above high.
  current_page_ = std::clamp(current_page_, 0, std::max(0, print_total_pages_ - 1));
  paging_key_ = std::move(key);
}

// ===========================================================================
// Rendering a page
// ===========================================================================

void TCVAdvStringGrid::DrawHeaderOrFooter(TCanvas& canvas, WideView text, std::int32_t page, bool header,
                                          std::int32_t& y) {
  const WideString line = PageNumberedText(text, page + 1, print_total_pages_);
  const TFont saved = canvas.Font;
  if (header) {
    canvas.Font = Font;
    canvas.Font.Color = clBlack;
    canvas.Font.Bold = true;
  } else {
    canvas.Font = FixedFont;
    canvas.Font.Bold = false;
  }
  canvas.Brush.Style = TBrushStyle::bsClear;
  // Measured after the font is chosen, since the footer's right and bottom alignment rests on this
  // extent.
  const TSize extent = canvas.TextExtent(line);
  const TPageFrame frame = PageFrame(output_mode_);
  if (header) {
    canvas.TextOut(frame.margins.left, y, line);
  } else {
    const std::int32_t right = frame.width - frame.margins.right;
    const std::int32_t bottom = frame.height - frame.margins.bottom;
    canvas.TextOut(right - extent.cx, bottom - extent.cy, line);
  }
  y += 2 * extent.cy;
  canvas.Font = saved;
}

void TCVAdvStringGrid::RenderPage(TCanvas& canvas, std::int32_t page, Byte output_mode, bool selection_only) {
  // A page needs its own entry and the one after it in page_starts_, so ComputePages must have run
  // first. A page out of range draws nothing.
  if (!list_ || page < 0 || page + 1 >= static_cast<std::int32_t>(page_starts_.size())) return;
  TScopedValue<Byte> mode(output_mode_, output_mode);
  metrics_.canvas = other_metrics_.canvas = nullptr;
  TScopedValue<bool> keep(keep_metrics_, true);
  SetupHeaderOriginalColumns();
  std::int32_t y = PageFrame(output_mode).margins.top;
  // The header comes before the layout because it moves y, which is where the first row of cells
  // begins.
  if (print_info_.header_wanted && !print_info_.header.empty())
    DrawHeaderOrFooter(canvas, print_info_.header, page, true, y);
  LayOutPage(page, output_mode, selection_only, y);
  DrawPageCells(canvas);
  if (print_info_.footer_wanted && !print_info_.footer.empty())
    DrawHeaderOrFooter(canvas, print_info_.footer, page, false, y);
}

// Turns the rows of one page into page_cells_, row by row and left to right, without drawing.
// CoveredRight and CoveredBelow rely on that order. On return y stands below the last row placed.
void TCVAdvStringGrid::LayOutPage(std::int32_t page, Byte output_mode, bool selection_only, std::int32_t& y) {
  page_cells_.clear();
  page_cuts_.clear();
  const double scale = output_mode == co_printer ? print_info_.screen_to_printer : 1.0;
  const TGridRect sel = model_.Selection();
  const TPageFrame frame = PageFrame(output_mode);
  const std::int32_t right_margin = frame.width - frame.margins.right;
  const std::int32_t line = model_.GridLineWidth();
  // last_print_col_ is -1 until a column fails to fit. From then on the column before it is the
  // limit for later rows and pages, until the caller sets it back to -1.
  std::int32_t last_col = last_print_col_ >= 0 ? last_print_col_ : model_.ColCount() - 1;
  for (std::int32_t row = page_starts_[static_cast<std::size_t>(page)];
       row < page_starts_[static_cast<std::size_t>(page) + 1]; ++row) {
    MyYieldProcess();
    // Row 0 stays in as the heading when it lies on this page. Skipped rows do not move y, so the
    // selected rows close up.
    if (selection_only && row != 0 && (row < sel.Top || row > sel.Bottom)) continue;
    const std::int32_t h = Scaled(model_.RowHeight(row) + line, scale);
    std::int32_t x = frame.margins.left;
    const std::int32_t from = selection_only ? sel.Left : 1;
    const std::int32_t to = selection_only ? std::min(sel.Right, last_col) : last_col;
    // Returns true to go on with the next column, also after a hidden one, which takes no width,
    // and false once the row has no more room.
    auto place = [&](std::int32_t col) {
      if (col >= static_cast<std::int32_t>(grid_headers_.size()) ||
          !grid_headers_[static_cast<std::size_t>(col)].Visible())
        return true;
      const std::int32_t w = Scaled(model_.ColWidth(col) + line, scale);
      // A cell that just reaches the margin counts as too wide: with the margin at 700, x = 620
      // and w = 80, the column is left out.
      if (x + w >= right_margin) {
        last_col = last_print_col_ = std::max(0, col - 1);
        if (output_mode == co_preview) {
          const std::int32_t cut_x = col == 1 ? x + w - 1 : right_margin;
          // The cut remembers how many cells came before it, so that DrawPageCells can draw it at
          // the same point of the sequence. Later rows stop at the new last_col, so they do not
          // reach this column again.
          page_cuts_.push_back(TPageCut{page_cells_.size(), cut_x, y, y + h});
        }
        return false;
      }
      // Set once a cell outside column 0 and the fixed rows is placed. PrintPreview reads it to
      // tell a page with data from an empty one.
      if (col != 0 && row >= model_.FixedRows()) fprint_preview_row_col_done = true;
      page_cells_.push_back(TPageCell{col, row, Rect(x, y, x + w, y + h), {}});
      x += w;
      return true;
    };
    // Column 0 leads each row, even when only a selection is printed. If it does not fit, the row
    // gets no cells at all.
    if (place(0))
      for (std::int32_t col = std::max(1, from); col <= to; ++col)
        if (!place(col)) break;
    y += h;
  }
}

// No two cells of a page overlap, and no text reaches its cell's grid
// lines, so the page is drawn in passes: every background (and picture) in
// the order of the cells, then the grid lines, then the texts. A grid line
// pokes half a pixel into the cell right of it (a row's line) or below it
// (a column's line); where that cell paints its background, the line keeps
// its place before it, as when each cell drew its own lines, so that the
// background covers the end. The other lines wait for the end of the pass,
// joined where they meet end to end (the same stroke). The paper shows what
// cell-by-cell drawing showed; a PDF holds a few strokes and one text
// object a page instead of a stroke and a text object a cell.
void TCVAdvStringGrid::DrawPageCells(TCanvas& canvas) {
  const auto font_of = [&](const TPageCell& c) -> const TFont& { return c.row == 0 || c.col == 0 ? FixedFont : Font; };
  // All records are fetched before anything is drawn: the background and text passes both use
  // them, and the covered tests look ahead at the covers flag of later cells.
  for (TPageCell& c : page_cells_) {
    const std::int32_t list_row = ListRowOfGridRow(kind_ == kKindTransposed ? c.col : c.row);
    // A negative list row stands for totals. In the transposed kind the grid's columns run along
    // the list, so row and column change places in each of these calls.
    if (list_row < 0)
      GetColumnTotalDataForGrid(kind_ == kKindTransposed ? c.row : c.col, list_row, c.rec);
    else
      GetADrawgridDataRec(kind_ == kKindTransposed ? list_row : c.col, kind_ == kKindTransposed ? c.row : list_row,
                          c.rec);
    c.fixed = c.row < model_.FixedRows() || c.col < model_.FixedCols();
    c.picture = c.rec.data_type == ddt_plot || c.rec.data_type == ddt_timeline;
    c.covers = c.picture || BackgroundFills(c.rec, c.fixed);
  }
  deferred_lines_.clear();
  std::size_t next_cut = 0;
  // Cuts are stored in rising order of before_cell, so one index moving forward is enough. The
  // call after the loop, with the number of cells, draws those recorded behind the last cell.
  const auto draw_cuts_before = [&](std::size_t cell) {
    for (; next_cut < page_cuts_.size() && page_cuts_[next_cut].before_cell <= cell; ++next_cut) {
      canvas.Pen.Color = RGB(128, 0, 128);
      canvas.MoveTo(page_cuts_[next_cut].x, page_cuts_[next_cut].top);
      canvas.LineTo(page_cuts_[next_cut].x, page_cuts_[next_cut].bottom);
    }
  };
  const auto line = [&](TPoint from, TPoint to, bool now) {
    if (!now) {
      deferred_lines_.push_back(TPageLine{from, to});
      return;
    }
    // Set for each line, because the cuts and the cell drawing in between use the same pen.
    canvas.Pen.Color = clSilver;
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
  };
  for (std::size_t i = 0; i < page_cells_.size(); ++i) {
    draw_cuts_before(i);
    TPageCell& c = page_cells_[i];
    canvas.Font = font_of(c);
    DrawBackground(canvas, c.rec, c.col, c.row, c.rect, TCellState{false, c.fixed});
    DecimalFormatIt(c.rec, c.col, 1, c.row);
    if (c.picture) DrawContent(canvas, c.rec, c.col, c.row, c.rect, false);
    if (model_.VertLines)
      line(Point(c.rect.right - 1, c.rect.top), Point(c.rect.right - 1, c.rect.bottom), CoveredBelow(i));
    if (model_.HorzLines)
      line(Point(c.rect.left, c.rect.bottom - 1), Point(c.rect.right, c.rect.bottom - 1), CoveredRight(i));
  }
  draw_cuts_before(page_cells_.size());
  DrawDeferredLines(canvas);
  // Texts column by column: two texts on one baseline would be joined into
  // one run, which places the second by the first's glyph advances (within
  // a few hundredths of a point, not exactly where the cell puts it).
  text_order_.clear();
  for (std::size_t i = 0; i < page_cells_.size(); ++i)
    if (!page_cells_[i].picture) text_order_.push_back(i);
  // The stable sort keeps the cells of one column in row order.
  std::stable_sort(text_order_.begin(), text_order_.end(),
                   [&](std::size_t a, std::size_t b) { return page_cells_[a].col < page_cells_[b].col; });
  for (const std::size_t i : text_order_) {
    TPageCell& c = page_cells_[i];
    canvas.Font = font_of(c);
    DrawContent(canvas, c.rec, c.col, c.row, c.rect, false);
  }
}

// Cells of a row are stored left to right, so the right neighbour can only be the next entry. The
// last cell of a row, or of the page, has none and gives false.
bool TCVAdvStringGrid::CoveredRight(std::size_t i) const {
  const TPageCell& c = page_cells_[i];
  return i + 1 < page_cells_.size() && page_cells_[i + 1].row == c.row &&
         page_cells_[i + 1].rect.left == c.rect.right && page_cells_[i + 1].covers;
}

bool TCVAdvStringGrid::CoveredBelow(std::size_t i) const {
  const TPageCell& c = page_cells_[i];
  // Skips the rest of this row, then walks the next one until a cell with the same left and right
  // edges turns up. Once a cell starts further right, no match can follow.
  for (std::size_t j = i + 1; j < page_cells_.size(); ++j) {
    const TPageCell& d = page_cells_[j];
    if (d.row == c.row) continue;
    if (d.rect.top != c.rect.bottom) return false;
    if (d.rect.left == c.rect.left && d.rect.right == c.rect.right) return d.covers;
    if (d.rect.left > c.rect.left) return false;
  }
  return false;
}

void TCVAdvStringGrid::DrawDeferredLines(TCanvas& canvas) {
  // Lines of one column or one row that meet end to end become one.
  auto& lines = deferred_lines_;
  const auto vertical = [](const TPageLine& l) { return l.from.X == l.to.X; };
  // Vertical lines go first, by x and then y, then horizontal ones by y and then x. This puts
  // lines that can be joined next to each other, so one pass over the neighbours is enough.
  std::stable_sort(lines.begin(), lines.end(), [&](const TPageLine& a, const TPageLine& b) {
    if (vertical(a) != vertical(b)) return vertical(a);
    if (vertical(a)) return a.from.X != b.from.X ? a.from.X < b.from.X : a.from.Y < b.from.Y;
    return a.from.Y != b.from.Y ? a.from.Y < b.from.Y : a.from.X < b.from.X;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0) {
      TPageLine& last = lines[kept - 1];
      const TPageLine& l = lines[i];
      if (vertical(last) == vertical(l) && last.to == l.from &&
          (vertical(l) ? last.from.X == l.from.X : last.from.Y == l.from.Y)) {
        // Example: lines at x = 99 from 0 to 21 and from 21 to 42 become one from 0 to 42. A
        // stretch already drawn in the cell pass leaves a gap, and the joining stops there.
        last.to = l.to;
        continue;
      }
    }
    // Compacts in place: kept never exceeds i, so no line is overwritten before it has been read.
    lines[kept++] = lines[i];
  }
  lines.resize(kept);
  canvas.Pen.Color = clSilver;
  for (const TPageLine& l : lines) {
    canvas.MoveTo(l.from.X, l.from.Y);
    canvas.LineTo(l.to.X, l.to.Y);
  }
}

bool TCVAdvStringGrid::PrintPages(std::int32_t first, std::int32_t last, WideView title, bool selection_only) {
  return GuardedCall("TCVAdvStringGrid::PrintPages", false, [&] {
    if (!list_) return false;
    // Must come before the range is cut to size and the document is begun, since both use its
    // results.
    ComputePages();
    std::unique_ptr<IPrintTarget> target = NewPrintTarget();
    if (!target) return false;
    if (!target->BeginDoc(title, print_info_.printable_width, print_info_.printable_height, print_info_.ppi))
      return false;
    // The column limit is found afresh for the job and then shared by its pages, so they all end
    // at the same column. It is reset afterwards so that it does not reach the next output.
    last_print_col_ = -1;
    TScopedValue<Byte> mode(output_mode_, co_printer);
    first = std::max(0, first);
    // Pages count from 0 here. A range that ends up empty prints no page but still closes the
    // document.
    last = std::min(last, print_total_pages_ - 1);
    for (std::int32_t p = first; p <= last; ++p) {
      TCanvas* canvas = target->NewPage();
      if (!canvas) return false;
      canvas->Font = Font;
      RenderPage(*canvas, p, co_printer, selection_only);
    }
    last_print_col_ = -1;
    Invalidate();
    return target->EndDoc();
  });
}

// ===========================================================================
// The preview and the print dialog
// ===========================================================================

void TCVAdvStringGrid::PrintPreview() {
  if (!list_) return;
  // Each preview replaces fPrintInfo with the handler's answer when there is one. A changed record
  // must therefore go out through fOnSetPrinterInfo before this method runs.
  if (fOnGetPrinterInfo) fPrintInfo = fOnGetPrinterInfo(*this);
  // The form is made once and used again. It is given the address of fPrintInfo, so new settings
  // are assigned into that member rather than to another object.
  if (!preview_form_) {
    auto changed = [this](TPrintPreview&, TCVPrinter_rec& rec) {
      if (fOnSetPrinterInfo) fOnSetPrinterInfo(*this, rec);
    };
    preview_form_ = std::make_unique<TPrintPreview>(nullptr, preview_handler_.get(), std::move(changed), &fPrintInfo);
    preview_form_->DocumentTitle = Name();
    if (fOnNotifyDadReFormColour) fOnNotifyDadReFormColour(*this, preview_form_.get(), true);
  }
  TPrintPreview& form = *preview_form_;
  form.ClearPage();
  {
    TScopedValue<bool> busy(preview_handler_->PrintPreviewBusy, true);
    TScopedValue<Byte> mode(output_mode_, co_preview);
    fprint_preview_row_col_done = false;
    // The page's picture takes the paper's shape in the orientation chosen.
    if (fPrintInfo.Filled() != 0) OrientPrinterRecord(fPrintInfo);
    ComputePages();
    const TPageFrame frame = PageFrame(co_preview);
    if (TCanvas* canvas = form.NewPageCanvas(frame.width, frame.height)) {
      form.PrepareBlankPage(*canvas);
      // The limit is worked out anew at screen scale, and cleared again below so that it does not
      // carry over.
      last_print_col_ = -1;
      RenderPage(*canvas, current_page_, co_preview);
      last_print_col_ = -1;
      form.SaveToAStream();
    } else {
      AddToLogFile(std::string_view("print preview: no picture maker, the page stays empty"));
    }
  }
  form.Show();
  form.Caption = fprint_preview_row_col_done ? form.PrinterAndOrientation() : WideString(CVEmptyPrintPreview);
  Invalidate();
}

void TCVAdvStringGrid::PreviewHandlerCommand(std::int32_t command) {
  const auto settings_changed = [&] {
    if (fOnSetPrinterInfo) fOnSetPrinterInfo(*this, fPrintInfo);
  };
  switch (command) {
    case kPreviewNextPage:
      if (current_page_ + 1 < print_total_pages_) ++current_page_;
      break;
    case kPreviewPreviousPage:
      if (current_page_ > 0) --current_page_;
      break;
    case kPreviewSettingsChanged:
      // Passing the record on comes first, because PrintPreview asks fOnGetPrinterInfo for it
      // again.
      settings_changed();
      PrintPreview();
      return;
    case kPreviewPrint:
      PrintWithDialog();
      return;
    case kPreviewSettingsApplied:
    case kPreviewHelp:
      settings_changed();
      break;
    default:
      break;
  }
  // ComputePages derives the page from the grid's current row, so that row has to move along;
  // otherwise the preview would fall back to the old page. With starts 0, 40, 80, page 1 selects
  // row 40. Page 0 selects row 1, since row 0 holds the headings.
  if (current_page_ >= 0 && static_cast<std::size_t>(current_page_) + 1 < page_starts_.size()) {
    const std::int32_t first = std::max(1, page_starts_[static_cast<std::size_t>(current_page_)]);
    model_.SetTopRow(first);
    model_.SetCurrent(TGridCoord{model_.Col(), first});
  }
  PrintPreview();
}

void TCVAdvStringGrid::PrintWithDialog() {
  if (!list_) return;
  const std::int32_t printer_before = PrinterIndex();
  // Unlike PrintPreview, this asks the handler only while the record is empty, so settings already
  // chosen stay.
  if (fPrintInfo.Filled() == 0 && fOnGetPrinterInfo) fPrintInfo = fOnGetPrinterInfo(*this);
  ComputePages();
  const std::int32_t pages = print_total_pages_;
  DialogRequest request;
  request.caption = Format(pages <= 10 ? CVAllPagesEqualsNPagesToPrint : CVBewareAllPagesEqualsNPagesToPrint,
                           {static_cast<double>(pages)});
  request.text = Name();
  request.kind = TMsgDlgType::mtCustom;
  request.buttons = TMsgDlgButtons{mbOK, mbCancel};
  request.default_button = mbOK;
  request.owner = Handle();
  TPrintDialogSetup offered;
  offered.range = TPrintRange::prPageNums;
  // The dialog counts pages from 1 and opens on the current page, so confirming it unchanged
  // prints that single page.
  offered.from_page = offered.to_page = current_page_ + 1;
  offered.min_page = 1;
  offered.max_page = pages;
  offered.page_nums_offered = offered.selection_offered = true;
  offered.printer_index = printer_before;
  request.print_setup = offered;
  const DialogAnswer answer = CurrentDialogService().Show(request);
  // An answer without a print setup counts as the setup offered, which also means the same
  // printer.
  const TPrintDialogSetup chosen = answer.print_setup.value_or(offered);
  // Tested before the button, so a changed printer leads to the preview whichever way the dialog
  // was closed.
  if (chosen.printer_index != printer_before) {
    // Pages and margins belong to the printer: the user sees them anew
    // before anything goes to another printer.
    SetPrinterIndex(chosen.printer_index);
    PrintPreview();
    return;
  }
  if (answer.result != mrOk) return;
  // These stay in force for a selection, which prints the selected rows of the current page.
  std::int32_t first = current_page_, last = current_page_;
  bool selection_only = false;
  switch (chosen.range) {
    case TPrintRange::prAllPages:
      first = 0;
      last = pages - 1;
      // More than ten pages need a second confirmation; the caption above changes at the same
      // limit.
      if (pages > 10 && !AreYouSureYouWantTo(Handle(), Format(CVPrintNPages, {static_cast<double>(pages)}), 0))
        return;
      break;
    case TPrintRange::prSelection:
      selection_only = true;
      break;
    case TPrintRange::prPageNums:
      // Back to counting from 0: pages 2 to 3 become 1 to 2. PrintPages cuts off numbers outside
      // the document.
      first = chosen.from_page - 1;
      last = chosen.to_page - 1;
      break;
  }
  PrintPages(first, last, Name(), selection_only);
}

}  // namespace cv7
