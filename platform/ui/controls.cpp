/*
 * Sets up the controls and carries out their behaviour. Constructors hand the component kind to
 * the base, and some publish a property as a getter and setter pair over a field. A list box
 * paints by turning row numbers into rectangles and passing each to a draw event or to DrawItem. A
 * combo box edits its text and moves texts between it and the item list. A header control stores
 * each section's left edge as a running sum of widths, which painting reads as it stands, so
 * UpdateSections must run after a width is changed directly.
 */
#include "platform/ui/controls.h"

#include <algorithm>

namespace cv7 {

std::vector<WideString> ItemTexts(const TListItems& items) {
  std::vector<WideString> out;
  out.reserve(items.size());
  for (const TListItem& item : items) out.push_back(item.text);
  return out;
}

TListItems ItemsFromTexts(const std::vector<WideString>& texts) {
  TListItems out;
  out.reserve(texts.size());
  // Each item gets the text alone, with object 0 and no tick, so a round trip through ItemTexts
  // loses both.
  for (const WideString& t : texts) out.push_back(TListItem{t});
  return out;
}

TForm::TForm(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::Form) {}

TFrame::TFrame(TComponent* owner, WideView name, bool read_and_save_ini_kind)
    : TControl(owner, name, read_and_save_ini_kind ? TComponentKind::ReadAndSaveIniFrame : TComponentKind::Frame) {}

TLabel::TLabel(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::Label) {}

TListBox::TListBox(TComponent* owner, WideView name, TComponentKind kind) : TControl(owner, name, kind) {
  Color = clWindow;
  PublishImages();
  // The getter and setter capture this, so they are valid only while the list box stays at its
  // address.
  Publish(u"ItemIndex", {[this] { return TPropValue(std::int64_t{ItemIndex}); },
                         [this](const TPropValue& v) {
                           // A value of another type is refused and the selection stays as it was.
                           if (!std::holds_alternative<std::int64_t>(v)) return false;
                           ItemIndex = static_cast<std::int32_t>(std::get<std::int64_t>(v));
                           return true;
                         }});
}

std::int32_t TListBox::Count() const {
  // In the virtual style Items may be empty while rows still exist, so loops over rows must use
  // this count and not the size of Items.
  return Style == TListBoxStyle::lbVirtualOwnerDraw ? VirtualCount : static_cast<std::int32_t>(Items.size());
}

void TListBox::Clear() {
  Items.clear();
  // Selection and scroll position are reset with the items, so neither refers to a row that is
  // gone.
  ItemIndex = -1;
  TopIndex = 0;
}

TRect TListBox::ItemRect(std::int32_t index) const {
  // With TopIndex 3 and ItemHeight 16, row 5 spans 32 to 48. A row above TopIndex gets a negative
  // top.
  const std::int32_t top = (index - TopIndex) * ItemHeight;
  return Rect(0, top, ClientWidth(), top + ItemHeight);
}

void TListBox::PaintTo(TCanvas& canvas, TPoint origin) {
  // A negative TopIndex starts the loop at row 0. Rows are tested in client coordinates, before
  // origin is added: in a client height of 40 with 16-high rows, those at 0, 16 and 32 are drawn,
  // the last one partly outside, and the one at 48 ends the loop.
  for (std::int32_t i = std::max(TopIndex, 0); i < Count(); ++i) {
    TRect r = ItemRect(i);
    if (r.top >= ClientHeight()) break;
    r = Rect(r.left + origin.X, r.top + origin.Y, r.right + origin.X, r.bottom + origin.Y);
    const TOwnerDrawState state{i == ItemIndex, Focused && i == ItemIndex};
    // The event replaces DrawItem entirely, background included. In the standard style it is
    // ignored even when set.
    if (OnDrawItem && Style != TListBoxStyle::lbStandard)
      OnDrawItem(*this, canvas, i, r, state);
    else
      DrawItem(canvas, i, r, state);
  }
}

void TListBox::DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) {
  canvas.Brush.Color = state.selected ? clHighlight : Color;
  canvas.Font.Color = state.selected ? clHighlightText : Font.Color;
  canvas.FillRect(rect);
  // A virtual row may have no entry in Items; it is then filled but gets no text.
  if (index >= 0 && index < static_cast<std::int32_t>(Items.size()))
    canvas.TextOut(rect.left + 2, rect.top, Items[static_cast<std::size_t>(index)].text);
}

TComboBox::TComboBox(TComponent* owner, WideView name, TComponentKind kind) : TControl(owner, name, kind) {
  Color = clWindow;
  // A colour combo is the one kind that does not publish the image property.
  if (kind != TComponentKind::ColourCombo) PublishImages();
}

std::int32_t TComboBox::IndexOf(WideView text) const {
  // The first equal text wins when there are duplicates, and the comparison respects case.
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i].text == text) return static_cast<std::int32_t>(i);
  return -1;
}

void TComboBox::TypeCharacter(char16_t c) {
  // Only ASCII letters change case; an accented letter is entered as typed.
  if (CharCase == TCharCase::ecUpperCase && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (CharCase == TCharCase::ecLowerCase && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  const std::size_t size = Text.size();
  // Both ends are clamped to the text, so replace cannot throw for a selection outside it. With
  // "abcd", SelStart 1 and SelLength 2, typing x gives start 1 and length 2, hence "axd" with
  // SelStart 2. Without a selection SelStart is ignored and the character goes to the end.
  const std::size_t start = SelLength > 0 ? std::min<std::size_t>(static_cast<std::size_t>(std::max(SelStart, 0)), size)
                                          : size;
  const std::size_t length =
      SelLength > 0 ? std::min<std::size_t>(static_cast<std::size_t>(SelLength), size - start) : 0;
  Text.replace(start, length, 1, c);
  SelStart = static_cast<std::int32_t>(start + 1);
  SelLength = 0;
  if (OnChange) OnChange(*this);
}

void TComboBox::AutoHistoryUpdate() {
  if (Text.empty()) return;
  const std::int32_t at = IndexOf(Text);
  TListItem item{Text};
  if (at >= 0) {
    // The whole item is copied before the erase, so its object and tick move with it. With items
    // a, b, c and the text b, the list becomes b, a, c.
    item = Items[static_cast<std::size_t>(at)];
    Items.erase(Items.begin() + at);
  }
  Items.insert(Items.begin(), item);
  ItemIndex = 0;
}

void TComboBox::InsertLastText(WideView text) {
  // A text already listed changes nothing, neither the selection nor Text.
  if (text.empty() || IndexOf(text) >= 0) return;
  Items.push_back(TListItem{WideString(text)});
  ItemIndex = static_cast<std::int32_t>(Items.size()) - 1;
  Text = WideString(text);
}

TCheckBox::TCheckBox(TComponent* owner, WideView name, TComponentKind kind) : TControl(owner, name, kind) {
  Publish(u"Checked", {[this] { return TPropValue(Checked); },
                       [this](const TPropValue& v) {
                         if (!std::holds_alternative<bool>(v)) return false;
                         Checked = std::get<bool>(v);
                         return true;
                       }});
}

TCheckGroup::TCheckGroup(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::CheckGroup) {}
TRadioGroup::TRadioGroup(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::RadioGroup) {}
TSpinEdit::TSpinEdit(TComponent* owner, WideView name, TComponentKind kind) : TControl(owner, name, kind) {}
TDateTimePicker::TDateTimePicker(TComponent* owner, WideView name)
    : TControl(owner, name, TComponentKind::DateTimePicker) {}

TEdit::TEdit(TComponent* owner, WideView name, TComponentKind kind) : TControl(owner, name, kind) {
  Color = clWindow;
  Publish(u"Text", {[this] { return TPropValue(Text); },
                    [this](const TPropValue& v) {
                      if (!std::holds_alternative<WideString>(v)) return false;
                      Text = std::get<WideString>(v);
                      return true;
                    }});
}

THeaderControl::THeaderControl(TComponent* owner, WideView name)
    : TControl(owner, name, TComponentKind::HeaderControl) {}

THeaderSection& THeaderControl::AddSection() {
  THeaderSection& s = Sections.emplace_back();
  // The new section's left edge is 0 until this runs. The returned reference is valid until
  // Sections next grows or is cleared, and setting Width through it does not move the sections
  // after it.
  UpdateSections();
  return s;
}

void THeaderControl::SetSectionWidth(std::size_t index, std::int32_t width) {
  if (index >= Sections.size()) return;
  Sections[index].Width = width;
  // A wider section shifts all those to its right, so the edges are recomputed. No event runs
  // here; OnSectionResize belongs to DragSection.
  UpdateSections();
}

void THeaderControl::UpdateSections() {
  std::int32_t left = 0;
  // Widths 50, 80 and 30 give left edges 0, 50 and 130.
  for (THeaderSection& s : Sections) {
    s.Left = left;
    left += s.Width;
  }
  ++SectionUpdates;
}

void THeaderControl::Click(std::size_t index) {
  if (index < Sections.size() && OnSectionClick) OnSectionClick(*this, index);
}

void THeaderControl::DragSection(std::size_t index, std::int32_t width) {
  // Checked here as well as in SetSectionWidth, so that the event does not run for a section that
  // does not exist.
  if (index >= Sections.size()) return;
  SetSectionWidth(index, width);
  if (OnSectionResize) OnSectionResize(*this, index);
}

void THeaderControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  // Compared before the base call, which replaces the old size. A pure move does not raise
  // OnResize.
  const bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized && OnResize) OnResize(*this);
}

void THeaderControl::PaintTo(TCanvas& canvas) {
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    const THeaderSection& s = Sections[i];
    const TRect r = Rect(s.Left, 0, s.Left + s.Width, Height());
    // An owner-drawn section without a handler falls back to the plain fill and text.
    if (s.OwnerDraw && OnDrawSection) {
      OnDrawSection(*this, canvas, i, r, false);
    } else {
      canvas.Brush.Color = Color;
      canvas.FillRect(r);
      canvas.TextOut(r.left + 2, r.top, s.Text);
    }
  }
}

// The second argument is the caption; the component name passed to the base is empty.
TMenuItem::TMenuItem(TComponent* owner, WideView caption)
    : TComponent(owner, u"", TComponentKind::MenuItem), Caption(caption) {}

TMenu::TMenu(TComponent* owner, WideView name) : TComponent(owner, name, TComponentKind::Menu) { PublishImages(); }

TTreeView::TTreeView(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::TreeView) {
  Color = clWindow;
  PublishImages();
}

TGenericControl::TGenericControl(TComponent* owner, WideView name, TComponentKind kind, bool has_images)
    : TControl(owner, name, kind) {
  if (has_images) PublishImages();
}

}  // namespace cv7
