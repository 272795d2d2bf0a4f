/*
 * Draws list rows in the colours of a style, with numbers set to the right, and lays out tabbed
 * rows under the sections of a header control. SetComponentStyle fetches the colours into fields
 * that the drawing methods read later. For the column box, SetHeaderControl ties the header's
 * events to the box, SetColumns or DefineHeaders makes the sections and SetStringData fills the
 * rows; DrawItem then asks GetColumnSize where a piece belongs. Column widths live in the header's
 * sections, so resizing and drawing share one source.
 */
#include "components/styled_listbox/my_styled_tms_components.h"

#include <cmath>

#include "components/styled_listbox/graphics_utilities.h"
#include "platform/format.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/ui_services.h"
#include "suite/general/display_text.h"
#include "suite/general/tms_utils.h"

namespace cv7 {

namespace {

// The loop runs one step past the end so that the last piece is stored too: "a", tab, tab, "b"
// gives "a", "" and "b", and an empty text gives one empty piece. The pieces are views into text,
// which must stay alive and unchanged while they are used.
std::vector<WideView> SplitAtTabs(WideView text) {
  std::vector<WideView> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == u'\t') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStyledListbox
// ---------------------------------------------------------------------------

TStyledListbox::TStyledListbox(TComponent* owner, WideView name) : TListBox(owner, name) { SetComponentStyle(0); }

// Color is kept equal to fNormalBack, because rows are filled with the one and PaintBelowLastItem
// fills the rest of the box with the other; if they differed, a short list would show two
// backgrounds.
void TStyledListbox::SetComponentStyle(int style) {
  fTextColour = GetABaseTMSTextColour(style);
  fNormalBack = GetABaseTMSBackgroundColour(style);
  Color = fNormalBack;
  fSelectionColour = GetAHighlightTMSBackgroundColour(style);
  fSelectionTextColour = GetAHighlightedTMSTextColour(style);
  Invalidate();
}

void TStyledListbox::StandardDrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) {
  if (index < 0 || index >= static_cast<std::int32_t>(Items.size())) return;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = state.selected ? fSelectionColour : fNormalBack;
  canvas.Font.Color = state.selected ? fSelectionTextColour : fTextColour;
  canvas.FillRect(rect);
  const WideString text = MinimizeName(Items[static_cast<std::size_t>(index)].text, canvas, rect.Width());
  DrawLeftOrRightIfNumbered(canvas, text, rect, rect.right);
  PaintBelowLastItem(canvas, index, rect);
}

void TStyledListbox::DrawLeftOrRightIfNumbered(TCanvas& canvas, WideView s, const TRect& rect,
                                               std::int32_t right_edge) {
  // With right_edge 200, a number 30 wide and an "M" 10 wide, the text starts at 200 - 30 - 10 =
  // 160.
  if (IsANumber(s))
    canvas.TextOut(right_edge - canvas.TextWidth(s) - canvas.TextWidth(u"M"), rect.top, s);
  else
    canvas.TextOut(rect.left, rect.top, s);
}

void TStyledListbox::PaintBelowLastItem(TCanvas& canvas, std::int32_t index, const TRect& rect) {
  if (index != static_cast<std::int32_t>(Items.size()) - 1 || rect.bottom >= Height()) return;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = Color;
  canvas.Pen.Color = Color;
  canvas.FillRect(Rect(rect.left, rect.bottom, rect.right, Height()));
}

// ---------------------------------------------------------------------------
// TStyledListboxOwnerDrawnFixed
// ---------------------------------------------------------------------------

TStyledListboxOwnerDrawnFixed::TStyledListboxOwnerDrawnFixed(TComponent* owner, WideView name)
    : TStyledListbox(owner, name) {
  Style = TListBoxStyle::lbOwnerDrawFixed;
}

void TStyledListboxOwnerDrawnFixed::MyMeasureItem(TCanvas& canvas, std::int32_t& height) {
  height = static_cast<std::int32_t>(std::nearbyint(canvas.TextHeight(u"Yg") * 1.2));
}

void TStyledListboxOwnerDrawnFixed::DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect,
                                             TOwnerDrawState state) {
  // A handler replaces the standard drawing as a whole: it has to fill the row, draw the text and
  // paint what is below the last row itself.
  if (OnDrawItem)
    OnDrawItem(*this, canvas, index, rect, state);
  else
    StandardDrawItem(canvas, index, rect, state);
}

// ---------------------------------------------------------------------------
// TStyledColumnListbox
// ---------------------------------------------------------------------------

TStyledColumnListbox::TStyledColumnListbox(TComponent* owner, WideView name)
    : TStyledListboxOwnerDrawnFixed(owner, name) {}

// The handlers set in HookHeader hold this box's address, so they are taken off the header before
// the box is gone. The header must still exist here, or have been detached earlier with
// SetHeaderControl(nullptr).
TStyledColumnListbox::~TStyledColumnListbox() { SetHeaderControl(nullptr); }

TCanvas& TStyledColumnListbox::Measuring() {
  if (measuring_) return *measuring_;
  if (!own_measuring_) own_measuring_ = std::make_unique<TRecordingCanvas>();
  return *own_measuring_;
}

void TStyledColumnListbox::HookHeader() {
  if (!FHeaderControl) return;
  FHeaderControl->OnDrawSection = [this](THeaderControl&, TCanvas& canvas, std::size_t i, const TRect& r, bool) {
    HeaderDrawSection(canvas, i, r);
  };
  FHeaderControl->OnResize = [this](THeaderControl&) { HeaderResize(); };
  FHeaderControl->OnSectionResize = [this](THeaderControl&, std::size_t i) { HeaderSectionResize(i); };
  FHeaderControl->OnSectionClick = [this](THeaderControl&, std::size_t i) { HeaderSectionClick(i); };
}

void TStyledColumnListbox::SetHeaderControl(THeaderControl* control) {
  // A header left behind keeps no events pointing at this box.
  if (FHeaderControl && FHeaderControl != control) {
    FHeaderControl->OnDrawSection = nullptr;
    FHeaderControl->OnResize = nullptr;
    FHeaderControl->OnSectionResize = nullptr;
    FHeaderControl->OnSectionClick = nullptr;
  }
  // Attaching makes no sections. If the number of columns was set while no header was there,
  // CreateHeadersForColumns has to be called after this.
  FHeaderControl = control;
  HookHeader();
}

void TStyledColumnListbox::SetColumns(std::int32_t value) {
  fColumns = std::max(value, 0);
  if (FHeaderControl) CreateHeadersForColumns();
}

void TStyledColumnListbox::CreateHeadersForColumns() {
  if (!FHeaderControl) return;
  FHeaderControl->ClearSections();
  HookHeader();
  const auto n = static_cast<std::size_t>(fColumns);
  fHeaderHeadings.resize(n);
  // Sort flags of columns that remain keep their value and added columns start with false.
  fColumnSort.resize(n, false);
  for (std::int32_t i = 0; i < fColumns; ++i) {
    THeaderSection& s = FHeaderControl->AddSection();
    s.Text = Format(u"%d", {i});
    s.Centred = true;
    s.OwnerDraw = true;
  }
  SizeTheColumnsAuto();
}

void TStyledColumnListbox::DefineHeaders(const std::vector<TStringAndInt>& hinf, bool autosize) {
  if (!FHeaderControl) return;
  if (static_cast<std::int32_t>(hinf.size()) != fColumns) SetColumns(static_cast<std::int32_t>(hinf.size()));
  const std::size_t n = std::min(static_cast<std::size_t>(fColumns), hinf.size());
  fHeaderHeadings.resize(n);
  std::vector<std::int32_t> percent(n);
  for (std::size_t i = 0; i < n; ++i) {
    fHeaderHeadings[i] = hinf[i].s;
    if (i < FHeaderControl->Sections.size()) FHeaderControl->Sections[i].Text = hinf[i].s;
    percent[i] = hinf[i].i;
  }
  Autosizing_Columns = autosize;
  if (autosize) {
    SizeTheColumnsAuto();
  } else {
    const std::int32_t c = ClientWidth();
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < n && i < FHeaderControl->Sections.size(); ++i) {
      // The last column takes what the others leave, so the widths add up in spite of rounding:
      // with c = 301 and 33, 33 and 34 percent they are 99, 99 and 301 - 198 = 103.
      const std::int32_t w = i + 1 == n ? c - sum : static_cast<std::int32_t>(std::nearbyint(c * percent[i] / 100.0));
      FHeaderControl->Sections[i].Width = w;
      sum += w;
    }
    FHeaderControl->UpdateSections();
  }
  Refresh();
}

void TStyledColumnListbox::SetStringData(TArrayOfStringLists* sdata, std::int32_t columns_wanted,
                                         std::int32_t current) {
  // The box is emptied before the arguments are checked, so a null sdata or a bad index leaves it
  // empty. SetCurrentStringSet checks first and keeps the shown rows.
  Clear();
  if (!sdata || current < 0 || current >= static_cast<std::int32_t>(sdata->size())) return;
  // A call with the same count must not go through SetColumns, as that would replace the headings
  // with numbers and the widths with automatic ones.
  if (fColumns != columns_wanted) SetColumns(columns_wanted);
  fCurrentStringSet = current;
  // The pointer is kept for SetCurrentStringSet, so the caller's lists must live as long as this
  // box can still switch sets.
  fCurrentStrings = sdata;
  Items = ItemsFromTexts((*sdata)[static_cast<std::size_t>(current)]);
  Refresh();
}

void TStyledColumnListbox::SetCurrentStringSet(std::int32_t index) {
  if (!fCurrentStrings || index < 0 || index >= static_cast<std::int32_t>(fCurrentStrings->size())) return;
  Clear();
  fCurrentStringSet = index;
  Items = ItemsFromTexts((*fCurrentStrings)[static_cast<std::size_t>(index)]);
  Refresh();
}

// The last column gives up the width of a scroll bar: Left 200 and Width 100 with a bar 16 wide
// give {200, 84}. An index without a section gets the client width less the bar, which lets a box
// without a header draw its text as one column.
std::pair<std::int32_t, std::int32_t> TStyledColumnListbox::GetColumnSize(std::int32_t index) const {
  const std::int32_t scroll = Screen().ScrollBarWidth();
  if (FHeaderControl && index >= 0 && static_cast<std::size_t>(index) < FHeaderControl->Sections.size()) {
    const THeaderSection& s = FHeaderControl->Sections[static_cast<std::size_t>(index)];
    const bool last = static_cast<std::size_t>(index) + 1 == FHeaderControl->Sections.size();
    return {s.Left, s.Width - (last ? scroll : 0)};
  }
  return {0, ClientWidth() - scroll};
}

void TStyledColumnListbox::CorrectForScreenResolucao(float /*aFontScale*/) {
  ParentFont = true;
  ItemHeight = Measuring().TextHeight(u"gh") * 5 / 4;
  SizeTheColumnsAuto();
}

void TStyledColumnListbox::SizeTheColumnsAuto() {
  if (!FHeaderControl || FHeaderControl->Sections.empty()) return;
  auto& sections = FHeaderControl->Sections;
  const std::int32_t c = ClientWidth();
  const auto n = static_cast<std::int32_t>(sections.size());
  if (n == 1) {
    sections[0].Width = c;
  } else if (n == 2) {
    sections[0].Width = c / 3 * 2;
    sections[1].Width = c / 3;
  } else {
    // From three columns on, the first gets a third and the middle ones share the rest evenly.
    // With c = 400 and n = 4 that is 133 and twice 267 / 3 = 89; the last then runs to the outer
    // Width() and takes up the rounding.
    sections[0].Width = c / 3;
    const std::int32_t w = (c - c / 3) / (n - 1);
    for (std::int32_t i = 1; i <= n - 2; ++i) sections[static_cast<std::size_t>(i)].Width = w;
    sections.back().Width = Width() - (c / 3 + (n - 2) * w);
  }
  FHeaderControl->UpdateSections();
}

void TStyledColumnListbox::SizeLastColumnToEdge() {
  if (!FHeaderControl || FHeaderControl->Sections.size() <= 1) return;
  FHeaderControl->Sections.back().Width = Width() - FHeaderControl->Sections.back().Left;
  FHeaderControl->UpdateSections();
}

void TStyledColumnListbox::HeaderDrawSection(TCanvas& canvas, std::size_t index, const TRect& rect) {
  if (!FHeaderControl || index >= FHeaderControl->Sections.size()) return;
  const THeaderSection& section = FHeaderControl->Sections[index];
  const TColor back = GetADarkScrollTMSBackgroundColour(GlobalTMSStyle);
  canvas.Pen.Color = clWhite;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = back;
  canvas.Font.Color = GetContrastingBackgroundColour(back);
  canvas.FillRect(rect);
  canvas.TextOut(rect.left + (section.Width - canvas.TextWidth(section.Text)) / 2, rect.top, section.Text);
  canvas.MoveTo(rect.right - 1, rect.top + 1);
  canvas.LineTo(rect.right - 1, rect.bottom - 1);
  if (static_cast<std::int32_t>(index) == fCurrentSortColumn && index < fColumnSort.size()) {
    const TSize a = canvas.TextExtent(u"a");
    const std::int32_t h = a.cy / 2 + 1;
    canvas.Brush.Color = clRed;
    // The flag is negated because HeaderSectionClick turns it round after a sort: it holds the
    // direction of the next click, while the mark shows the last one. With an "a" of 6 x 12, h is
    // 7 and the point lies 12 left of the right edge and 10 above the bottom, as 10.5 rounds to
    // the even number.
    DrawATriangle(canvas, clRed,
                  Point(rect.right - 2 * a.cx, rect.bottom - static_cast<std::int32_t>(std::nearbyint(h * 1.5))),
                  !fColumnSort[index], a.cx, h);
  }
}

void TStyledColumnListbox::HeaderResize() {
  if (!FHeaderControl || FHeaderControl->Sections.empty()) return;
  if (Autosizing_Columns)
    SizeTheColumnsAuto();
  else
    SizeLastColumnToEdge();
  Refresh();
}

void TStyledColumnListbox::HeaderSectionClick(std::size_t index) {
  if (!OnSortTheColumn || index >= fColumnSort.size()) return;
  // The handler gets the direction to sort in, false at the first click on a column. If it returns
  // false, neither the marked column nor the flag changes, so the next click offers the same
  // direction.
  if (!OnSortTheColumn(*this, static_cast<std::int32_t>(index), fColumnSort[index])) return;
  fCurrentSortColumn = static_cast<std::int32_t>(index);
  fColumnSort[index] = !fColumnSort[index];
  if (FHeaderControl) FHeaderControl->UpdateSections();
  Refresh();
}

void TStyledColumnListbox::HeaderSectionResize(std::size_t index) {
  // A width set by hand ends automatic sizing until DefineHeaders turns it on again; otherwise the
  // next HeaderResize would undo it.
  Autosizing_Columns = false;
  if (FHeaderControl && index + 1 < FHeaderControl->Sections.size()) {
    FHeaderControl->Sections.back().Width = Width() - FHeaderControl->Sections.back().Left;
    FHeaderControl->UpdateSections();
  }
  Refresh();
}

void TStyledColumnListbox::DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) {
  if (index < 0 || index >= static_cast<std::int32_t>(Items.size())) return;
  WideString text = Items[static_cast<std::size_t>(index)].text;
  if (OnConvertItemText) text = OnConvertItemText(*this, index, text);
  if (OnDrawItem) {
    OnDrawItem(*this, canvas, index, rect, state);
    return;
  }
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = state.selected ? fSelectionColour : fNormalBack;
  canvas.Font.Color = state.selected ? fSelectionTextColour : fTextColour;
  canvas.FillRect(rect);
  const std::int32_t space = canvas.TextWidth(u" ");
  const std::vector<WideView> pieces = SplitAtTabs(text);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    // With left 100, width 80, a space of 4 and an "M" of 10, a number 20 wide starts at 100 + 80
    // - 8 - 20 - 10 = 142; other text starts at 104 and is given 72 pixels.
    const auto [left, width] = GetColumnSize(static_cast<std::int32_t>(k));
    if (IsANumber(pieces[k]))
      DrawLeftOrRightIfNumbered(canvas, pieces[k], rect, left + width - 2 * space);
    else
      EllipsisOutputALine(canvas, left + space, rect.top, width - 2 * space, pieces[k]);
  }
  PaintBelowLastItem(canvas, index, rect);
}

// ---------------------------------------------------------------------------
// TMyAdvTreeView
// ---------------------------------------------------------------------------

void TMyAdvTreeView::AllStringsOfTreeview(TTreeView& tree, WideString& result, const TGetText& on_get_text) {
  result.clear();
  for (std::size_t c = 0; c < tree.ColumnHeaders.size(); ++c) {
    if (c) result += u'\t';
    result += tree.ColumnHeaders[c];
  }
  result += u"\r\n";
  std::int32_t number = 0;
  for (std::size_t node = 0; node < tree.NodeLevels.size(); ++node) {
    result += tree.NodeLevels[node] == 0 ? IntToStr(++number) : WideString(u" ");
    for (std::size_t c = 0; c < tree.ColumnHeaders.size(); ++c) {
      // The text starts empty for each cell: a getter that sets nothing, or no getter at all,
      // leaves the cell empty but its tab in place. Levels 0, 1, 0 number the rows "1", " " and
      // "2".
      WideString text;
      if (on_get_text) on_get_text(tree, node, c, text);
      result += u'\t';
      result += text;
    }
    result += u"\r\n";
  }
}

void TMyAdvTreeView::SetComponentStyle(int /*style*/) {
  const int style = GlobalTMSStyle;
  BorderColour = GetADarkGradientTMSColour(style);
  LinePenColour = BorderColour;
  Color = GetABaseTMSBackgroundColour(style);
  HeaderGradientFrom = GetADarkGradientTMSColour(style);
  HeaderGradientTo = GetALightGradientTMSColour(style);
  HeaderBrushColour = GetABaseTMSBackgroundColour(style);
  HeaderFontColour = GetABaseTMSTextColour(style);
  NodeFontColour = GetABaseTMSTextColour(style);
  SelectedFontColour = GetAHighlightedTMSTextColour(style);
  SelectedFillColour = GetAHighlightTMSBackgroundColour(style);
  NodeLinePenColour = BorderColour;
  Invalidate();
}

}  // namespace cv7
