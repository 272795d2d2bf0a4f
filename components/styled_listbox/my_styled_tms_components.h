// The styled list boxes: a list box in the suite's style colours that draws
// numbers right-aligned, its owner-drawn fixed-height variant, and the
// column list box that splits each item at tabs into the columns of a
// header control whose sections sort when clicked. Also two plain
// containers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controls.h"

namespace cv7 {

class TStyledListbox : public TListBox {
 public:
  TStyledListbox(TComponent* owner, WideView name);
  // The style's base text and background, highlight background and
  // highlighted text colours; the background is the box's colour too.
  virtual void SetComponentStyle(int style);
  void StandardDrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state);
  // S at the top of rect: right-aligned against right_edge (less an "M")
  // when it is a number, else from rect's left.
  void DrawLeftOrRightIfNumbered(TCanvas& canvas, WideView s, const TRect& rect, std::int32_t right_edge);
  void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) override {
    StandardDrawItem(canvas, index, rect, state);
  }

  TColor fSelectionColour = clHighlight;
  TColor fSelectionTextColour = clHighlightText;
  TColor fNormalBack = clWindow;
  TColor fTextColour = clWindowText;

 protected:
  // Paints what lies below the last item, so no stale drawing shows there.
  void PaintBelowLastItem(TCanvas& canvas, std::int32_t index, const TRect& rect);
};

class TStyledListboxOwnerDrawnFixed : public TStyledListbox {
 public:
  TStyledListboxOwnerDrawnFixed(TComponent* owner, WideView name);
  // Height = round(text height of "Yg" x 1.2).
  static void MyMeasureItem(TCanvas& canvas, std::int32_t& height);
  void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) override;
};

// A heading and its width in percent of the client width.
struct TStringAndInt {
  WideString s;
  std::int32_t i = 0;
};

using TArrayOfStringLists = std::vector<std::vector<WideString>>;

class TStyledColumnListbox : public TStyledListboxOwnerDrawnFixed {
 public:
  TStyledColumnListbox(TComponent* owner, WideView name);
  ~TStyledColumnListbox() override;

  using TOnConvertItemText = std::function<WideString(TStyledColumnListbox&, std::int32_t, const WideString&)>;
  using TSortStringsOnColumn = std::function<bool(TStyledColumnListbox&, std::int32_t, bool)>;
  TOnConvertItemText OnConvertItemText;
  TSortStringsOnColumn OnSortTheColumn;

  THeaderControl* HeaderControl() const { return FHeaderControl; }
  void SetHeaderControl(THeaderControl* control);
  std::int32_t Columns() const { return fColumns; }
  void SetColumns(std::int32_t value);
  void CreateHeadersForColumns();
  void DefineHeaders(const std::vector<TStringAndInt>& hinf, bool autosize);
  // Shows set `current` of sdata (shared with the caller, not copied).
  void SetStringData(TArrayOfStringLists* sdata, std::int32_t columns_wanted, std::int32_t current);
  void SetCurrentStringSet(std::int32_t index);
  // The left edge and width of column index.
  std::pair<std::int32_t, std::int32_t> GetColumnSize(std::int32_t index) const;
  void CorrectForScreenResolucao(float aFontScale);
  void SizeTheColumnsAuto();
  void SizeLastColumnToEdge();
  void Refresh() { Invalidate(); }

  void HeaderDrawSection(TCanvas& canvas, std::size_t index, const TRect& rect);
  void HeaderResize();
  void HeaderSectionClick(std::size_t index);
  void HeaderSectionResize(std::size_t index);

  void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) override;

  const std::vector<WideString>& HeaderHeadings() const { return fHeaderHeadings; }
  const std::vector<bool>& ColumnSort() const { return fColumnSort; }
  std::int32_t CurrentSortColumn() const { return fCurrentSortColumn; }
  std::int32_t CurrentStringSet() const { return fCurrentStringSet; }
  bool AutosizingColumns() const { return Autosizing_Columns; }
  // The canvas text is measured on outside drawing (fixed metrics unless set).
  void SetMeasuringCanvas(TCanvas* canvas) { measuring_ = canvas; }

 private:
  void HookHeader();
  TCanvas& Measuring();

  THeaderControl* FHeaderControl = nullptr;
  TArrayOfStringLists* fCurrentStrings = nullptr;
  std::vector<WideString> fHeaderHeadings;
  std::vector<bool> fColumnSort;
  bool Autosizing_Columns = true;
  std::int32_t fColumns = 0;
  std::int32_t fCurrentSortColumn = -1;
  std::int32_t fCurrentStringSet = -1;
  TCanvas* measuring_ = nullptr;
  std::unique_ptr<TCanvas> own_measuring_;
};

// A tree view that restyles from the suite's style and hands out its rows
// as text.
class TMyAdvTreeView : public TTreeView {
 public:
  TMyAdvTreeView(TComponent* owner, WideView name) : TTreeView(owner, name) {}
  // (tree, node, column, text): the text of a node in a column.
  using TGetText = std::function<void(TTreeView&, std::size_t, std::size_t, WideString&)>;
  // The column headers joined by tabs, then one line per node: its running
  // number among top-level nodes (a blank for other nodes), then a tab and
  // its text for each column; every line ended by CR LF.
  static void AllStringsOfTreeview(TTreeView& tree, WideString& result, const TGetText& on_get_text);
  // Restyles from GlobalTMSStyle (the argument is not consulted).
  void SetComponentStyle(int style);
};

// A control that holds child controls and draws nothing of its own.
class TTransparentContainingGroup : public TControl {
 public:
  TTransparentContainingGroup(TComponent* owner, WideView name) : TControl(owner, name) {}
};

// A control that holds child controls in its parent's colour.
class TContainBox : public TControl {
 public:
  TContainBox(TComponent* owner, WideView name) : TControl(owner, name) {}
  TColor EffectiveColour() const { return Parent() ? Parent()->Color : Color; }
};

}  // namespace cv7
