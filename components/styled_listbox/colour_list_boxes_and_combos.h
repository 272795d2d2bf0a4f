// The colour pickers: a list box of named colours (swatch, running number,
// hexadecimal value, name) and a colour combo with a caption label on any
// side. Both show the shared colour array (MyColourArray) unless switched
// to an own copy, so that sorting through one sharing picker reorders all.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/controls.h"
#include "suite/general/colour_arrays.h"

namespace cv7 {

enum TShowHexOrDescription : std::uint8_t { ts_index = 1, ts_hex = 2, ts_description = 4 };
using TShowText = std::uint8_t;  // a set of TShowHexOrDescription bits

class TColourSharingListbox : public TListBox {
 public:
  TColourSharingListbox(TComponent* owner, WideView name);

  TColor GetAColour(std::int32_t index) const;  // 0 outside the array in use
  TColor GetASelected() const { return GetAColour(ItemIndex); }
  // Selects the first entry of that colour; -1 when there is none.
  void SetASelected(TColor colour);
  WideString SelectedColourName() const;
  void SetUseSharedArray(bool value);
  bool UsesSharedArray() const { return fUsesSharedArray; }
  void SortTheColours(TColorArraySortType method);
  void SetComponentStyle(int style);
  // True when the shared array's first entry is not the first web colour.
  bool Sorted() const;
  TColor DefaultColour() const { return fDefaultColour; }
  void SetDefaultColour(TColor colour) { fDefaultColour = colour; }
  TShowText ShowText() const { return fShowText; }
  void SetShowText(TShowText value);
  void CorrectForScreenResolucao(float aFontScale);
  // The window's creation: rows drawn by MyDrawItem, as many as the shared
  // array holds.
  void CreateWnd();
  void Refresh();
  void MyDrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state);
  void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state) override {
    MyDrawItem(canvas, index, rect, state);
  }
  const TColourArray& ArrayInUse() const { return fUsesSharedArray ? MyColourArray() : fOwnArray; }

  TColor fTextColour = clBlack;
  TColor fBackgroundColour = clWhite;
  TColor fSelectedText = clWhite;
  TColor fSelectedBackgound = clBlack;

 private:
  TColourArray& ArrayInUse() { return fUsesSharedArray ? MyColourArray() : fOwnArray; }

  TColor fDefaultColour = clNone;
  TColourArray fOwnArray;
  bool fUsesSharedArray = true;
  TShowText fShowText = ts_description;
  std::int32_t current_PPI = 0;
  float currentFontScale = 0;
};

enum class TLabelPosition : std::uint8_t {
  lpLeftTop,
  lpLeftCenter,
  lpLeftBottom,
  lpTopLeft,
  lpBottomLeft,
  lpLeftTopLeft,
  lpLeftCenterLeft,
  lpLeftBottomLeft,
  lpTopCenter,
  lpBottomCenter,
};

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TColourSharingCombo : public TComboBox {
 public:
  TColourSharingCombo(TComponent* owner, WideView name);

  TColor GetAColour(std::int32_t index) const;
  TColor GetSelected() const { return GetAColour(ItemIndex); }
  void SetSelected(TColor colour);
  WideString SelectedColourName() const;
  void SetUseSharedArray(bool value);
  void SortTheColours(TColorArraySortType method);
  const TColourArray& ArrayInUse() const { return fUsesSharedArray ? MyColourArray() : fOwnArray; }

  void CreateWnd();
  // Clears list and adds one " " per entry of the shared array.
  static void GetColours(TListItems& list);
  void DrawItem(TCanvas& canvas, std::int32_t index, const TRect& rect, bool selected);

  TLabel* Label() const { return FLabel; }
  void SetLabelCaption(WideView text);
  WideString GetLabelCaption() const;
  void SetLabelFont(const TFont& font);
  void SetLabelMargin(std::int32_t margin);
  void SetLabelPosition(TLabelPosition position);
  void SetLabelTransparent(bool value);
  void SetLabelAlwaysEnabled(bool value);
  void Loaded();
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
  void UpdateLabel();
  TAlign Align = TAlign::alNone;
  // The canvas captions are measured on (a fixed-metrics one unless set).
  void SetMeasuringCanvas(TCanvas* canvas) { measuring_ = canvas; }

 private:
  TColourArray& ArrayInUse() { return fUsesSharedArray ? MyColourArray() : fOwnArray; }
  TCanvas& Measuring();

  TLabel* FLabel = nullptr;
  TFont FLabelFont;
  TLabelPosition FLabelPosition = TLabelPosition::lpLeftTop;
  std::int32_t FLabelMargin = 4;
  bool FlabelAlwaysEnabled = false;
  bool FParentFnt = true;
  bool FLabelTransparent = false;
  TColourArray fOwnArray;
  bool fUsesSharedArray = true;
  TCanvas* measuring_ = nullptr;
  std::unique_ptr<TCanvas> own_measuring_;
};

}  // namespace cv7
