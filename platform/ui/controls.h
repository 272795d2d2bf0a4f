// The standard controls of the component model: forms and frames, labels,
// list boxes, combo boxes, check boxes and radio buttons, groups, spin
// edits, date pickers, edits and memos, header controls, menus and image
// lists. State and behaviour only; drawing goes through a TCanvas given to
// PaintTo.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/component.h"

namespace cv7 {

// An image list: S x S pictures, in order.
class TImageList {
 public:
  WideString Name;
  std::int32_t Width = 16;
  std::int32_t Height = 16;
  std::vector<TBitmap> Images;
  std::int32_t Count() const { return static_cast<std::int32_t>(Images.size()); }
};

// An item of a list: its text, the object attached to it (0 for none) and
// its tick (check list boxes).
struct TListItem {
  WideString text;
  std::intptr_t object = 0;
  bool checked = false;
  friend bool operator==(const TListItem&, const TListItem&) = default;
};

using TListItems = std::vector<TListItem>;
std::vector<WideString> ItemTexts(const TListItems& items);
TListItems ItemsFromTexts(const std::vector<WideString>& texts);

class TForm : public TControl {
 public:
  TForm(TComponent* owner, WideView name);
  std::int32_t PixelsPerInch = 96;
  bool Scaled = false;
  WideString Caption;
  std::int32_t Repaints = 0;
  void Repaint() { ++Repaints; }
};

// A frame; as a ReadAndSaveIniFrame kind, its Switch tells the settings walk
// whether to go past controls of kinds it does not store.
class TFrame : public TControl {
 public:
  TFrame(TComponent* owner, WideView name, bool read_and_save_ini_kind = false);
  bool Switch = false;
};

class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, WideView name);
  WideString Caption;
  TControl* FocusControl = nullptr;
  bool Transparent = false;
};

enum class TListBoxStyle : std::uint8_t { lbStandard, lbOwnerDrawFixed, lbVirtualOwnerDraw };

struct TOwnerDrawState {
  bool selected = false;
  bool focused = false;
};

class TListBox : public TControl {
 public:
  TListBox(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::ListBox);
  TListItems Items;
  std::int32_t ItemIndex = -1;
  std::int32_t ItemHeight = 16;
  std::int32_t TopIndex = 0;
  // The sunken border on every side, outside the client area.
  std::int32_t BorderWidth = 2;
  TRect ClientRect() const override {
    return Rect(0, 0, std::max(Width() - 2 * BorderWidth, 0), std::max(Height() - 2 * BorderWidth, 0));
  }
  bool Sorted = false;
  bool Focused = false;
  TListBoxStyle Style = TListBoxStyle::lbStandard;
  // The row count: the items, or VirtualCount in the virtual style.
  std::int32_t Count() const;
  std::int32_t VirtualCount = 0;
  std::function<void(TListBox&, TCanvas&, std::int32_t, const TRect&, TOwnerDrawState)> OnDrawItem;
  std::function<void(TListBox&, std::int32_t, std::int32_t&)> OnMeasureItem;

  void Clear();
  // The rectangle of a row in client coordinates.
  TRect ItemRect(std::int32_t index) const;
  // Draws the rows that show, from TopIndex down, the client area's top
  // left at origin.
  virtual void PaintTo(TCanvas& canvas, TPoint origin = {});
  // One row; the base fills it and writes the item's text.
  virtual void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state);
};

class TComboBox : public TControl {
 public:
  TComboBox(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::ComboBox);
  TListItems Items;
  std::int32_t ItemIndex = -1;
  WideString Text;
  bool Sorted = false;
  bool AutoHistory = false;  // history combos: the text joins the items
  std::int32_t ItemHeight = 16;
  // What typing turns letters into; the text already there is kept.
  enum class TCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
  TCharCase CharCase = TCharCase::ecNormal;
  // The selected part of the text (units from SelStart; 0 long for none).
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
  // Runs after the text changed by typing.
  std::function<void(TComboBox&)> OnChange;
  // A typed character: it replaces the selected text, or joins the end
  // when nothing is selected, in the box's character case; then OnChange.
  void TypeCharacter(char16_t c);
  // The text joins the items at the top (moved there when present).
  virtual void AutoHistoryUpdate();
  // A filter combo's text added to its items as the last one chosen.
  virtual void InsertLastText(WideView text);
  // A filter combo's list rebuilt from its masks; nothing here.
  virtual void BuildList() {}
  std::int32_t IndexOf(WideView text) const;
};

// Check boxes and radio buttons.
class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::CheckBox);
  bool Checked = false;
  WideString Caption;
};

class TCheckGroup : public TControl {
 public:
  TCheckGroup(TComponent* owner, WideView name);
  std::vector<WideString> Items;
  std::vector<bool> Checked;  // one per item
};

class TRadioGroup : public TControl {
 public:
  TRadioGroup(TComponent* owner, WideView name);
  std::vector<WideString> Items;
  std::int32_t ItemIndex = -1;
};

class TSpinEdit : public TControl {
 public:
  TSpinEdit(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::SpinEdit);
  std::int32_t Value = 0;
  double FloatValue = 0;
  bool IsFloat = false;  // spin type floating point (AdvSpinEdit kind)
};

class TDateTimePicker : public TControl {
 public:
  TDateTimePicker(TComponent* owner, WideView name);
  double DateTime = 0;  // days from 1899-12-30
};

// Edits of both families: one text, or lines (memos), or a list of files
// (file-name edits choosing several files).
class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::Edit);
  WideString Text;
  char16_t PasswordChar = 0;
  std::vector<WideString> Lines;  // memos
  TListItems Files;               // file-name edits with MultiSelect
  bool MultiSelect = false;
};

struct THeaderSection {
  WideString Text;
  std::int32_t Width = 50;
  std::int32_t Left = 0;  // kept by the header control
  bool Centred = false;
  bool OwnerDraw = false;
};

class THeaderControl : public TControl {
 public:
  THeaderControl(TComponent* owner, WideView name);
  std::vector<THeaderSection> Sections;
  THeaderSection& AddSection();
  void ClearSections() { Sections.clear(); }
  void SetSectionWidth(std::size_t index, std::int32_t width);
  // Recomputes the left edges from the widths.
  void UpdateSections();
  std::int32_t SectionUpdates = 0;

  std::function<void(THeaderControl&, TCanvas&, std::size_t, const TRect&, bool)> OnDrawSection;
  std::function<void(THeaderControl&)> OnResize;
  std::function<void(THeaderControl&, std::size_t)> OnSectionResize;
  std::function<void(THeaderControl&, std::size_t)> OnSectionClick;
  // The user actions and their events.
  void Click(std::size_t index);
  void DragSection(std::size_t index, std::int32_t width);
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
  void PaintTo(TCanvas& canvas);
};

class TMenuItem : public TComponent {
 public:
  TMenuItem(TComponent* owner, WideView caption);
  WideString Caption;
  WideString ShortCut;
  bool Checked = false;
  bool Visible = true;
  std::int32_t ImageIndex = -1;
  std::function<void(TMenuItem&)> OnClick;
  // Sub-items are the components it owns.
  TMenuItem& Add(WideView caption) { return Create<TMenuItem>(caption); }
  std::size_t Count() const { return ComponentCount(); }
  TMenuItem* Items(std::size_t i) const { return static_cast<TMenuItem*>(Components(i)); }
  bool IsLine() const { return Caption == u"-"; }
  void Click() {
    if (OnClick) OnClick(*this);
  }
};

class TMenu : public TComponent {
 public:
  TMenu(TComponent* owner, WideView name);
  // Top-level items are owned.
  TMenuItem& Add(WideView caption) { return Create<TMenuItem>(caption); }
  std::size_t Count() const { return ComponentCount(); }
  TMenuItem* Items(std::size_t i) const { return static_cast<TMenuItem*>(Components(i)); }
};

// A tree view with columns: its nodes in node order (each with its level,
// 0 for a top-level node); their texts come from the owner (OnGetText).
class TTreeView : public TControl {
 public:
  TTreeView(TComponent* owner, WideView name);
  std::vector<WideString> ColumnHeaders;
  std::vector<std::int32_t> NodeLevels;
  // The tree's colours as styles set them.
  TColor BorderColour = clGray;
  TColor LinePenColour = clGray;
  TColor HeaderGradientFrom = clBtnFace;
  TColor HeaderGradientTo = clBtnFace;
  TColor HeaderBrushColour = clBtnFace;
  TColor HeaderFontColour = clWindowText;
  TColor NodeFontColour = clWindowText;
  TColor SelectedFontColour = clHighlightText;
  TColor SelectedFillColour = clHighlight;
  TColor NodeLinePenColour = clGray;
};

// Any other control of a kind the form base resizes (grids, bars, pagers,
// buttons), with the properties it adjusts.
class TGenericControl : public TControl {
 public:
  TGenericControl(TComponent* owner, WideView name, TComponentKind kind, bool has_images = false);
  std::int32_t ItemHeight = 16;                 // combos, grids (default row height)
  std::int32_t ImageIndex = -1;                 // buttons
  std::vector<std::int32_t> PanelImageIndexes;  // status-bar panels, pager pages
  float FontScale = 1.0f;                       // what a kit's correction was given
  std::int32_t ImageHeightGiven = 0;
};

}  // namespace cv7
