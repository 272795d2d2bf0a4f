/*
 * Draws and manages two colour pickers, a virtual list box and a combo, that hold no colours in
 * their rows: a row is an index into the array chosen by ArrayInUse, and painting and selection
 * look the entry up there. The row count is taken from the shared array even when a picker uses
 * its own copy, so lookups check the index against the array in use. The combo also places a
 * sibling label beside itself. Its label setters store a value and hand over to UpdateLabel, which
 * recomputes the label's font, size and place from the combo's current bounds.
 */
#include "components/styled_listbox/colour_list_boxes_and_combos.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/ui_services.h"
#include "suite/general/colours.h"
#include "suite/general/tms_utils.h"

namespace cv7 {

namespace {

constexpr std::int32_t kDefaultMarkLumaStep = 19;

// An index of -1, meaning no selection, also ends in the 0 branch. As 0 is the value of black too,
// a caller that must tell the two apart has to check the index.
TColor ColourAt(const TColourArray& array, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < array.size() ? array[static_cast<std::size_t>(index)].colour
                                                                      : 0;
}

WideString NameAt(const TColourArray& array, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < array.size() ? array[static_cast<std::size_t>(index)].name
                                                                      : WideString();
}

// With duplicate colours the lowest index wins. The -1 goes straight into ItemIndex, so asking for
// an unlisted colour clears the selection.
std::int32_t IndexOfColour(const TColourArray& array, TColor colour) {
  for (std::size_t i = 0; i < array.size(); ++i)
    if (array[i].colour == colour) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TColourSharingListbox
// ---------------------------------------------------------------------------

TColourSharingListbox::TColourSharingListbox(TComponent* owner, WideView name) : TListBox(owner, name) {
  SetBounds(0, 0, 80, 70);
}

TColor TColourSharingListbox::GetAColour(std::int32_t index) const { return ColourAt(ArrayInUse(), index); }

// The selection is kept as a row number, not as a colour, so its colour depends on the order of
// the array in use.
void TColourSharingListbox::SetASelected(TColor colour) { ItemIndex = IndexOfColour(ArrayInUse(), colour); }

WideString TColourSharingListbox::SelectedColourName() const { return NameAt(ArrayInUse(), ItemIndex); }

void TColourSharingListbox::SetUseSharedArray(bool value) {
  // Leaving early on an unchanged value matters: a second call with false would otherwise
  // overwrite the own array, and its sort order, with a fresh copy of the shared one.
  if (value == fUsesSharedArray) return;
  if (!value) fOwnArray = MyColourArray();
  fUsesSharedArray = value;
}

void TColourSharingListbox::SortTheColours(TColorArraySortType method) {
  // This is a reference, so the sort happens in place. While sharing is on, it reorders the array
  // that the other sharing pickers read.
  TColourArray& array = ArrayInUse();
  SortColourArray(array, method, 0, array.size(), false);
  Refresh();
}

void TColourSharingListbox::SetComponentStyle(int style) {
  fTextColour = GetABaseTMSTextColour(style);
  fBackgroundColour = GetABaseTMSBackgroundColour(style);
  fSelectedText = GetAHighlightedTMSTextColour(style);
  fSelectedBackgound = GetAHighlightTMSBackgroundColour(style);
  Invalidate();
}

bool TColourSharingListbox::Sorted() const {
  const TColourArray& shared = MyColourArray();
  // front() needs an entry, so an empty shared array is answered with false first.
  return !shared.empty() && shared.front().colour != WebColours().front().colour;
}

void TColourSharingListbox::SetShowText(TShowText value) {
  if (value == fShowText) return;
  fShowText = value;
  Refresh();
}

void TColourSharingListbox::CorrectForScreenResolucao(float aFontScale) {
  const std::int32_t ppi = Screen().PixelsPerInch();
  // Both values start at 0, so the first call with a real scale gets through. Later calls set the
  // row height again when either the scale or the screen's resolution has changed.
  if (aFontScale == currentFontScale && ppi == current_PPI) return;
  currentFontScale = aFontScale;
  current_PPI = ppi;
  ItemHeight = ScreenScaled(16, aFontScale);
}

void TColourSharingListbox::CreateWnd() {
  Style = TListBoxStyle::lbVirtualOwnerDraw;
  ParentFont = true;
  VirtualCount = static_cast<std::int32_t>(MyColourArray().size());
}

void TColourSharingListbox::Refresh() {
  // VirtualCount belongs to the virtual style that CreateWnd sets. Before that, a refresh merely
  // repaints.
  if (Style == TListBoxStyle::lbVirtualOwnerDraw) VirtualCount = static_cast<std::int32_t>(MyColourArray().size());
  Invalidate();
}

void TColourSharingListbox::MyDrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) {
  const TColourArray& array = ArrayInUse();
  // The row count follows the shared array; an own array may be shorter,
  // and its missing rows draw nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= array.size()) return;
  const TColourEntry& entry = array[static_cast<std::size_t>(index)];
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = fBackgroundColour;
  canvas.Font.Color = fTextColour;
  canvas.FillRect(rect);
  // A focused row is painted like a selected one. The second fill covers the first, and the font
  // colour set here is the one the text at the end uses.
  if (state.selected || state.focused) {
    canvas.Brush.Color = fSelectedBackgound;
    canvas.Font.Color = fSelectedText;
    canvas.FillRect(rect);
  }
  const std::int32_t m = canvas.TextWidth(u"M");
  TRect r = rect;
  // The left strip, one "M" wide, is kept free in every drawn row, marked or not, so that the
  // swatches line up.
  r.left += m;
  if (entry.colour == fDefaultColour) {
    // The mark is derived from the selection background, so it follows the colours set by
    // SetComponentStyle.
    const TColor mark = HighlightColour(fSelectedBackgound, kDefaultMarkLumaStep);
    canvas.Brush.Color = mark;
    canvas.Pen.Color = mark;
    // Centres a circle of diameter m in the row: with a height of 16 and m = 10 it starts 3 pixels
    // below the top.
    const std::int32_t top = rect.top + (rect.Height() - m) / 2;
    canvas.Ellipse(Rect(rect.left, top, rect.left + m, top + m));
  }
  r = Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  // The swatch is as wide as eight digits but never more than a quarter of the list: a client
  // width of 80 caps it at 20 pixels.
  r.right = r.left + std::min(canvas.TextWidth(u"99999999"), ClientWidth() / 4);
  canvas.Brush.Color = entry.colour;
  canvas.FillRect(r);
  WideString text;
  // The bits combine in a fixed order, parted by blanks. With ts_index and ts_description set, row
  // 0 named "Red" reads "001 Red", as the shown number counts from 1.
  if (fShowText & ts_index) text = Format(u"%.3d", {index + 1});
  if (fShowText & ts_hex) {
    if (!text.empty()) text += u' ';
    text += Format(u"%.8x", {static_cast<std::uint32_t>(entry.colour)});
  }
  if (fShowText & ts_description) {
    if (!text.empty()) text += u' ';
    text += entry.name;
  }
  // The brush still holds the swatch colour. Clearing its style keeps the text from being drawn on
  // a box of that colour.
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (!text.empty()) canvas.TextOut(r.right + m, rect.top + 2, text);
}

// ---------------------------------------------------------------------------
// TColourSharingCombo
// ---------------------------------------------------------------------------

TColourSharingCombo::TColourSharingCombo(TComponent* owner, WideView name)
    : TComboBox(owner, name, TComponentKind::ColourCombo) {}

TColor TColourSharingCombo::GetAColour(std::int32_t index) const { return ColourAt(ArrayInUse(), index); }

void TColourSharingCombo::SetSelected(TColor colour) { ItemIndex = IndexOfColour(ArrayInUse(), colour); }

WideString TColourSharingCombo::SelectedColourName() const { return NameAt(ArrayInUse(), ItemIndex); }

void TColourSharingCombo::SetUseSharedArray(bool value) {
  if (value == fUsesSharedArray) return;
  if (!value) fOwnArray = MyColourArray();
  fUsesSharedArray = value;
}

void TColourSharingCombo::SortTheColours(TColorArraySortType method) {
  TColourArray& array = ArrayInUse();
  SortColourArray(array, method, 0, array.size(), false);
  Invalidate();
}

void TColourSharingCombo::CreateWnd() {
  ParentFont = true;
  GetColours(Items);
}

void TColourSharingCombo::GetColours(TListItems& list) {
  list.clear();
  // The items only supply the number of rows. Their text is a blank, and DrawItem takes colour and
  // name from the array.
  list.resize(MyColourArray().size(), TListItem{u" "});
}

void TColourSharingCombo::DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, bool selected) {
  const TColourArray& array = ArrayInUse();
  if (index < 0 || static_cast<std::size_t>(index) >= array.size()) return;
  const TColourEntry& entry = array[static_cast<std::size_t>(index)];
  // The brush the platform gives an item in its state.
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = selected ? clHighlight : Color;
  canvas.FillRect(rect);
  const TColor remembered = canvas.Brush.Color;
  // Both sides come to the row height less 2, so the swatch is square: 14 by 14 in a row of 16.
  const TRect swatch = Rect(rect.left + 1, rect.top + 1, rect.left + rect.Height() - 1, rect.bottom - 1);
  canvas.Brush.Color = entry.colour;
  canvas.FillRect(swatch);
  const TColor plain = ColorToRGB(entry.colour);
  // One channel above 192 is enough to count as light, so pure red (255, 0, 0) gets a black frame,
  // while a channel of exactly 192 does not count.
  const bool light = GetRValue(plain) > 192 || GetGValue(plain) > 192 || GetBValue(plain) > 192;
  // A dark swatch in an unselected row is framed in its own colour, so no frame shows. In a
  // selected row, white sets it off from the highlight.
  canvas.Brush.Color = light ? clBlack : (selected ? clWhite : entry.colour);
  canvas.FrameRect(swatch);
  // Puts the row's background brush back, so that the text is not drawn with the frame's colour.
  canvas.Brush.Color = remembered;
  const std::int32_t y = rect.top + (rect.Height() - canvas.TextHeight(entry.name)) / 2;
  canvas.TextRect(rect, swatch.right + 5, y, entry.name);
}

// A canvas given by SetMeasuringCanvas comes first and is not owned, so it must outlive its use
// here. Otherwise one canvas is made on first need and kept.
TCanvas& TColourSharingCombo::Measuring() {
  if (measuring_) return *measuring_;
  if (!own_measuring_) own_measuring_ = std::make_unique<TRecordingCanvas>();
  return *own_measuring_;
}

void TColourSharingCombo::SetLabelCaption(WideView text) {
  // The label is created with the first caption. Settings made earlier are stored in the fields
  // and take effect through the UpdateLabel call below.
  if (!FLabel) {
    FLabel = &Create<TLabel>(u"");
    // The label is a sibling of the combo, not its child, so UpdateLabel can place it in the same
    // coordinates as the combo's own Left and Top.
    FLabel->SetParent(Parent());
    FLabel->FocusControl = this;
    FLabel->Font = Font;
  }
  FLabel->Caption = WideString(text);
  UpdateLabel();
}

WideString TColourSharingCombo::GetLabelCaption() const { return FLabel ? FLabel->Caption : WideString(); }

void TColourSharingCombo::SetLabelFont(const TFont& font) {
  FLabelFont = font;
  if (FLabel) UpdateLabel();  // the font's change event
}

void TColourSharingCombo::SetLabelMargin(std::int32_t margin) {
  FLabelMargin = margin;
  if (FLabel) UpdateLabel();
}

void TColourSharingCombo::SetLabelPosition(TLabelPosition position) {
  FLabelPosition = position;
  if (FLabel) UpdateLabel();
}

void TColourSharingCombo::SetLabelTransparent(bool value) {
  FLabelTransparent = value;
  if (FLabel) UpdateLabel();
}

void TColourSharingCombo::SetLabelAlwaysEnabled(bool value) {
  FlabelAlwaysEnabled = value;
  // Switching this on enables the label at once. Switching it off leaves the label as it is; the
  // disabling is done in Loaded.
  if (FLabel && value) FLabel->Enabled = true;
  Invalidate();
}

void TColourSharingCombo::Loaded() {
  // Sends the current bounds through the override below, so that an aligned combo makes room for
  // its label.
  SetBounds(Left(), Top(), Width(), Height());
  if (FLabel && !Enabled && !FlabelAlwaysEnabled) FLabel->Enabled = false;
  UpdateLabel();
  if (ParentFont && FLabel) FLabel->Font = Font;
  // UpdateLabel chooses between the combo's font and FLabelFont by this copy, so it has to run
  // again after the assignment.
  FParentFnt = ParentFont;
  UpdateLabel();
}

void TColourSharingCombo::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  if (FLabel) {
    using P = TLabelPosition;
    const P p = FLabelPosition;
    // The bounds passed in cover label and combo together, and the label's share is cut off here.
    // With left 0, width 200, a label 40 wide and margin 4, the combo gets left 44 and width 156.
    if ((p == P::lpLeftTop || p == P::lpLeftCenter || p == P::lpLeftBottom) &&
        (Align == TAlign::alTop || Align == TAlign::alBottom || Align == TAlign::alClient)) {
      left += FLabel->Width() + FLabelMargin;
      width -= FLabel->Width() + FLabelMargin;
    }
    if ((p == P::lpTopLeft || p == P::lpTopCenter) &&
        (Align == TAlign::alTop || Align == TAlign::alLeft || Align == TAlign::alRight || Align == TAlign::alClient))
      top += FLabel->Height();
  }
  // The base class must move the combo first, because UpdateLabel reads the new position back
  // through Left, Top, Width and Height.
  TComboBox::SetBounds(left, top, width, height);
  UpdateLabel();
}

void TColourSharingCombo::UpdateLabel() {
  if (!FLabel) return;
  FLabel->Transparent = FLabelTransparent;
  FLabel->Font = FParentFnt ? Font : FLabelFont;
  TCanvas& canvas = Measuring();
  // The caption is measured in the label's final font, so the font has to be chosen before this.
  canvas.Font = FLabel->Font;
  const TSize extent = canvas.TextExtent(FLabel->Caption);
  const std::int32_t t = extent.cx;
  const std::int32_t lw = extent.cx, lh = extent.cy;  // the label sizes itself to its caption
  const std::int32_t cl = Left(), ct = Top(), cw = Width(), ch = Height(), m = FLabelMargin;
  // The default puts the label's right edge one margin left of the combo: combo at 100, caption 40
  // wide and margin 4 give x = 56. lpLeftTop uses it unchanged.
  std::int32_t x = cl - t - m, y = ct;
  using P = TLabelPosition;
  switch (FLabelPosition) {
    case P::lpLeftTop:
      break;
    case P::lpLeftCenter:
      y = ct + (ch - lh) / 2;
      break;
    case P::lpLeftBottom:
      y = ct + ch - lh;
      break;
    case P::lpTopLeft:
      x = cl;
      y = ct - lh - m;
      break;
    case P::lpBottomLeft:
      x = cl;
      y = ct + ch + m;
      break;
    case P::lpLeftTopLeft:
      // In the three positions ending in Left, the margin runs to the label's left edge, whatever
      // the caption's width. Captions of different lengths thus start in one column: combo at 100
      // and margin 60 give x = 40.
      x = cl - m;
      break;
    case P::lpLeftCenterLeft:
      x = cl - m;
      y = ct + (ch - lh) / 2;
      break;
    case P::lpLeftBottomLeft:
      x = cl - m;
      y = ct + ch - lh;
      break;
    case P::lpTopCenter:
      x = cl + (cw - lw) / 2;
      y = ct - lh - m;
      break;
    case P::lpBottomCenter:
      x = cl + (cw - lw) / 2;
      y = ct + ch + m;
      break;
  }
  FLabel->TControl::SetBounds(x, y, lw, lh);
}

}  // namespace cv7
