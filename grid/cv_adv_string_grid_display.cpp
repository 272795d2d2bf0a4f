// The result grid's language and fonts, row and column geometry from the
// fonts and headings, style colours, search display, selection helpers
// and the user's column resizing.
#include <algorithm>
#include <cmath>

#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "list_foundation/work_cv_base.h"
#include "platform/locales.h"
#include "platform/scoped_value.h"
#include "platform/ui/ui_services.h"
#include "stats_headings_dialogs/tool_image_basics.h"
#include "suite/general/tms_utils.h"
#include "suite/general/useful_classes.h"

namespace cv7 {
namespace {

// Index into WordHandlingColourDetails of the entry that AllColoursMatchStyle compares with.
constexpr std::size_t kSlotNormal = 0;

// Lines of a cell's text: split at line feeds, a carriage return before
// one belonging to it.
std::vector<WideView> LinesOf(WideView text) {
  // The lines are views into the caller's text, which must outlive them. The loop runs one step
  // past the end to add the last line, so an empty text gives one empty line and a text ending in
  // a line feed gives an empty last line.
  std::vector<WideView> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n') continue;
    WideView line = text.substr(start, i - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    start = i + 1;
  }
  return lines;
}

}  // namespace

// ===========================================================================
// Language and fonts
// ===========================================================================

TCVAdvStringGrid::TGridFontFormat TCVAdvStringGrid::FontFormatOf(const fixed_lang_details_rec32& language) {
  TGridFontFormat f;
  f.name = language.FontName();
  // This is the size as the language states it; RecalculateFonts does the scaling for the screen.
  f.size = language.FontSize();
  return f;
}

void TCVAdvStringGrid::SetLanguage(const fixed_lang_details_rec32& language) {
  // language_set_ is needed as well as the comparison: a first language whose bytes happen to
  // equal the initial ones must still be applied.
  if (language_set_ && language.bytes == language_.bytes) return;
  language_ = language;
  language_set_ = true;
  displayer_.right_to_left = IsRightToLeftLCID(language.LocaleId());
  // The cell displayer follows the language's direction in every case, the grid's own layout only
  // if it is allowed to.
  if (fGridCanBeRTL) RightToLeft = displayer_.right_to_left;
  GridFormatSettings = FormatSettingsForLCID(language.LocaleId());
  SetTheFont(FontFormatOf(language));
}

void TCVAdvStringGrid::SetTheFont(const TGridFontFormat& format) {
  if (!(format == font_format_)) font_format_ = format;
  // Font.Size is already scaled and format.size is not, so this test can pass with nothing
  // changed. RecalculateFonts compares the scaled size itself and stops if it is the same.
  if (Font.Name != format.name || Font.Size != format.size) RecalculateFonts(true);
}

void TCVAdvStringGrid::RecalculateFonts(bool and_resize_all) {
  const auto* form = dynamic_cast<const TForm*>(Owner());
  // An owner that is not a form gives no resolution, so 96 is assumed.
  const std::int32_t ppi = form ? form->PixelsPerInch : 96;
  const std::int32_t size = SpecifiedFontScaled(font_format_.size, ppi, GlobalMonitorFontScale);
  if (Font.Name == font_format_.name && Font.Size == size) return;
  Font.Name = font_format_.name;
  Font.Size = size;
  ActiveCellFont.Name = font_format_.name;
  ActiveCellFont.Size = size;
  FixedFont.Name = font_format_.name;
  // Fixed cells use three quarters of the size but at least 8: 16 gives 12, while 9 gives 6.75,
  // rounded to 7 and raised to 8.
  FixedFont.Size = std::max(8, static_cast<std::int32_t>(std::nearbyint(size * 3.0 / 4.0)));
  if (and_resize_all) ResizeTudo();
}

std::int32_t TCVAdvStringGrid::MeasuredLineHeight(const TFont& font) const {
  // A row is as high as "gh" (ascender and descender) and an eighth more.
  std::int32_t text = 0;
  if (TCanvas* canvas = MeasuringCanvas()) {
    // The canvas's font is put back after measuring so that other users of the canvas are not
    // affected.
    const TFont kept = canvas->Font;
    canvas->Font = font;
    text = canvas->TextHeight(u"gh");
    canvas->Font = kept;
  } else {
    // No canvas to measure on: the usual line of a font, 1.2 of its size
    // at 96 pixels per inch.
    text = static_cast<std::int32_t>(std::nearbyint(font.Size * 96.0 / 72.0 * 1.2));
  }
  // Whole-number division: a text height of 16 gives 18, and 15 gives 16.
  return text + text / 8;
}

// ===========================================================================
// Geometry
// ===========================================================================

void TCVAdvStringGrid::SetColumn1Width(bool checking_columns_visibility) {
  // Transposed, the grid's columns are entries, not headings.
  if (!checking_columns_visibility || grid_headers_.empty() || kind_ == kKindTransposed) return;
  const double scale = Screen().PixelsPerInch() / 96.0;
  // Only columns that have both a place in the grid and a heading are set: with ten columns and
  // eight headings the last is 7.
  const std::int32_t last =
      std::min<std::int32_t>(model_.ColCount(), static_cast<std::int32_t>(grid_headers_.size())) - 1;
  for (std::int32_t col = 1; col <= last; ++col) {
    const grid_head_type32& h = grid_headers_[static_cast<std::size_t>(col)];
    // Hidden columns are kept in the grid with width 0, which AutoSizeRows takes as a sign to skip
    // them.
    std::int32_t width = h.Visible() ? ScreenScaled(h.Width(), scale) : 0;
    // Applied after the visibility test, so column 1 has at least the minimum width whatever its
    // heading says.
    if (col == 1) width = std::max(width, _MinimumColumn1Width);
    model_.SetColWidth(col, width);
  }
  Invalidate();
}

// Makes each row as high as its tallest cell in a column that shows. A cell's height is the sum of
// its lines, and padding is added once per row: two lines of 16 with padding 4 give 36.
void TCVAdvStringGrid::AutoSizeRows(bool do_fixed_rows, std::int32_t padding) {
  TScopedValue<bool> resizing(auto_resizing_, true);
  TCanvas* canvas = MeasuringCanvas();
  const auto line_height = [&](const TFont& font, WideView line) {
    if (!canvas) return MeasuredLineHeight(font);
    const TFont kept = canvas->Font;
    canvas->Font = font;
    // A blank line between others is measured as "Yj", so it still takes up a line's height.
    const std::int32_t h = canvas->TextHeight(line.empty() ? WideView(u"Yj") : line);
    canvas->Font = kept;
    return h;
  };
  for (std::int32_t row = do_fixed_rows ? 0 : model_.FixedRows(); row < model_.RowCount(); ++row) {
    std::int32_t highest = 0;
    for (std::int32_t col = 0; col < model_.ColCount(); ++col) {
      if (model_.ColWidth(col) <= 0) continue;
      WideString text = CellText(col, row);
      // An empty cell keeps a text's height, so empty rows do not collapse.
      if (text.empty()) text = u"Yj";
      const TFont& font = (col < model_.FixedCols() || row < model_.FixedRows()) ? FixedFont : Font;
      std::int32_t height = 0;
      for (WideView line : LinesOf(text)) height += line_height(font, line);
      highest = std::max(highest, height);
    }
    model_.SetRowHeight(row, highest + padding);
  }
  Invalidate();
}

// ===========================================================================
// Selection helpers
// ===========================================================================

void TCVAdvStringGrid::SelectACell(std::int32_t col, std::int32_t row) {
  if (!model_.CellInside(col, row)) return;
  SelectCell(col, row);
}

void TCVAdvStringGrid::ShowTotalEntriesandSetRowAndColTo1() {
  if (!Visible || model_.FixedRows() < 1) return;
  SelectACell(model_.FixedCols(), model_.FixedRows());
  Invalidate();
}

// The caller owns the list returned. With no data behind the grid it is empty, not null. Marked
// rows take priority: if there are any, the selection on screen is ignored.
std::unique_ptr<TCVLongintList> TCVAdvStringGrid::GetSelectedRowsAsList() const {
  if (!list_) return std::make_unique<TCVLongintList>();
  if (list_->MarcacoesExistentes > 0) return list_->ComputedListOfMarkedRows();
  const std::vector<std::int32_t> rows(model_.SelectedRows().begin(), model_.SelectedRows().end());
  const TGridRect sel = model_.Selection();
  return list_->CopyOfTheSelectedRows(rows, sel.Top, sel.Bottom, kind_);
}

bool TCVAdvStringGrid::GridDataHasIndex() const { return list_ && list_->DataHasAssociatedIndexData(); }

// Sets the width on screen first, then in the grid's heading and last in the list's headings.
// Without a list, or for a column with no heading, only the screen changes.
void TCVAdvStringGrid::ColumnResizedByUser(std::int32_t col, std::int32_t width) {
  if (!model_.CellInside(col, 0) || width < 0) return;
  model_.SetColWidth(col, width);
  // A preview on show follows the new widths at once.
  if (preview_form_ && preview_form_->Visible) PrintPreview();
  if (!list_ || col >= static_cast<std::int32_t>(grid_headers_.size())) return;
  // Headings store 16-bit widths, so a width of 40000 is kept as 32767 and does not overflow in
  // the cast.
  const std::int16_t stored = static_cast<std::int16_t>(std::min(width, 32767));
  grid_headers_[static_cast<std::size_t>(col)].SetWidth(stored);
  TGridHeaderList* headings = list_->GridHeadings();
  if (!headings || col >= headings->Count()) return;
  // The list is written to only if its width differs from the new one.
  if (headings->GetHeading(col).Width() != stored) headings->SetColumnWidth(col, stored);
}

// ===========================================================================
// Style and search display
// ===========================================================================

void TCVAdvStringGrid::SetDrawForGridSearchDisplay(const std::vector<WideString>& search_words) {
  const int style = GlobalTMSStyle;
  displayer_.search_colours.font_colour = GetAHighlightedTMSTextColour(style);
  displayer_.search_colours.background = GetAHighlightTMSBackgroundColour(style);
  // New words join those already shown; earlier ones stay until ClearSearchDisplay removes them.
  // Empty words are left out.
  for (const WideString& word : search_words)
    if (!word.empty()) displayer_.AddSearchWord(word);
  Invalidate();
}

void TCVAdvStringGrid::ClearSearchDisplay(WideView search_word) {
  if (displayer_.RemoveSearchWord(search_word)) Invalidate();
}

void TCVAdvStringGrid::SetStyleAndAppColor(int style, TColor app_colour) {
  // Calling again with the style in force does nothing, so neither the event nor the redraw is
  // repeated.
  if (style == style_in_force_) return;
  style_in_force_ = style;
  // The handler already sees the new style number but still the old colours, and whatever it puts
  // into the colour fields set below is overwritten.
  if (fOnStyleChanged) fOnStyleChanged(*this);
  fixed_colour_from = GetALightGradientTMSColour(style);
  fixed_colour_to = GetADarkGradientTMSColour(style);
  // The application's colour replaces only the grid's own background; the cells' background still
  // comes from the style.
  Color = app_colour != clNone ? app_colour : GetABaseTMSBackgroundColour(style);
  displayer_.colours.font_colour = GetABaseTMSTextColour(style);
  displayer_.colours.background = GetABaseTMSBackgroundColour(style);
  displayer_.colours.selected_background = GetAHighlightTMSBackgroundColour(style);
  displayer_.search_colours.font_colour = GetAHighlightedTMSTextColour(style);
  displayer_.search_colours.background = GetAHighlightTMSBackgroundColour(style);
  Invalidate();
}

// True only if the background is that of the normal slot, the slot's text would be visible on it,
// and the style is the one last set.
bool TCVAdvStringGrid::AllColoursMatchStyle(int style, TColor background) const {
  const TMyCanvasColourRecAndTypeface& normal = WordHandlingColourDetails[kSlotNormal];
  return background == normal.background && normal.font_colour != background && style == style_in_force_;
}

void TCVAdvStringGrid::SetWordHandlingColourRec(std::size_t slot, const TMyCanvasColourRecAndTypeface& rec) {
  // A slot beyond the end of the table is ignored; the table does not grow.
  if (slot >= WordHandlingColourDetails.size()) return;
  WordHandlingColourDetails[slot] = rec;
  Invalidate();
}

void TCVAdvStringGrid::TheGridDefaultColours(TMyCanvasColourRecAndTypeface& rec) { rec = StandardNormalColours(); }

// Only stores the scale; the fonts are not recalculated here.
void TCVAdvStringGrid::CorrectForScreenResolucao(std::int32_t, Single new_scale) { monitor_font_scale_ = new_scale; }

}  // namespace cv7
