// How cells, rows and columns change their formatting: every formatting
// property names one field of the item's cell-format record (or of that
// record's font); a change loads the record, stops when the field already
// holds the value, writes it and saves the record back, getting the index
// of an equal or new record of the workbook's tables. The item then takes
// the new index and is stored when the index differs from the default
// format (or, for number formats, borders and fonts, whenever it changed).
//
// TFormattingProperties gives the whole property list once to each kind of
// item; an item supplies its tables, its format index and how it applies a
// change (a row or column also passes the change on to its cells).
#pragma once

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/base_types.h"
#include "spreadsheet/workbook_cell_data.h"
#include "spreadsheet/xls_containers.h"

namespace cv7 {

struct TXFChange {
  std::function<bool(const TXFData&)> Same;
  std::function<void(TXFData&)> Write;
  bool AlwaysStore = false;
};
struct TFontChange {
  std::function<bool(const TFontData&)> Same;
  std::function<void(TFontData&)> Write;
};

// The index of the record after the change, or nothing when xf already
// holds the value.
std::optional<int> ChangedXF(TCommonWorkbookCellData& data, int xf, const TXFChange& change);
// The same for a change of the record's font (the record takes the index
// of the changed font).
std::optional<int> ChangedFontXF(TCommonWorkbookCellData& data, int xf, const TFontChange& change);
// The palette colour of a colour index; 57 and 58, which the palette does
// not hold, are the system colours of window text (black) and window
// (white).
TColor ColorIndexRGB(const TXLPalette& palette, int index);

template <typename F, typename V>
TXFChange XFField(F TXFData::*field, V value, bool always_store = false) {
  return {[field, value](const TXFData& x) { return x.*field == static_cast<F>(value); },
          [field, value](TXFData& x) { x.*field = static_cast<F>(value); }, always_store};
}
template <typename F, typename V>
TFontChange FontField(F TFontData::*field, V value) {
  return {[field, value](const TFontData& f) { return f.*field == static_cast<F>(value); },
          [field, value](TFontData& f) { f.*field = static_cast<F>(value); }};
}

// Item provides: TCommonWorkbookCellData& Common() const; int
// XFTableIndex() const; void ApplyXF(const TXFChange&); void
// ApplyOwnXF(const TXFChange&) (the item alone: Merged and Locked); void
// ApplyFont(const TFontChange&).
template <typename Item>
class TFormattingProperties {
 public:
  const TXFData& XF() const { return Self().Common().XFTable.Entry(Self().XFTableIndex()); }
  const TFontData& Font() const { return Self().Common().FontTable.Entry(XF().FontIndex); }

  TXLColorIndex FillPatternBGColorIndex() const { return XF().BgColor; }
  TXLColorIndex FillPatternFGColorIndex() const { return XF().FgColor; }
  TColor FillPatternBGColorRGB() const { return ColorIndexRGB(Self().Common().Palette, XF().BgColor); }
  TColor FillPatternFGColorRGB() const { return ColorIndexRGB(Self().Common().Palette, XF().FgColor); }
  TXLPattern FillPattern() const { return XF().FillPattern; }
  TCellHAlignment HAlign() const { return XF().HAlign; }
  TCellVAlignment VAlign() const { return XF().VAlign; }
  bool Merged() const { return XF().Merge != 0; }
  bool Wrap() const { return XF().Wrap != 0; }
  bool Locked() const { return XF().Locked != 0; }
  std::uint8_t Rotation() const { return XF().Rotation; }
  std::uint8_t Indent() const { return XF().Indent; }
  int FormatStringIndex() const { return XF().FormatIndex; }
  int FontTableIndex() const { return XF().FontIndex; }
  bool FontBold() const { return Font().Bold != 0; }
  bool FontItalic() const { return Font().Italic != 0; }
  bool FontUnderline() const { return Font().Underline != 0; }
  bool FontStrikeOut() const { return Font().StrikeOut != 0; }
  TXLFontUnderlineStyle FontUnderlineStyle() const { return Font().UnderlineStyle; }
  TXLFontSSStyle FontSSStyle() const { return Font().SSStyle; }
  WideString FontName() const { return FontDataName(Font()); }
  TXLColorIndex FontColorIndex() const { return Font().ColorIndex; }
  TColor FontColorRGB() const { return ColorIndexRGB(Self().Common().Palette, Font().ColorIndex); }
  std::uint16_t FontHeight() const { return Font().Height; }
  TXLColorIndex GetBorderColorIndex(TCellBorderIndex edge) const {
    const TXFData& x = XF();
    switch (edge) {
      case xlBorderLeft: return x.LeftBorderColor;
      case xlBorderRight: return x.RightBorderColor;
      case xlBorderTop: return x.TopBorderColor;
      case xlBorderBottom: return x.BottomBorderColor;
      default: return 58;
    }
  }
  TColor GetBorderColorRGB(TCellBorderIndex edge) const {
    return ColorIndexRGB(Self().Common().Palette, GetBorderColorIndex(edge));
  }
  TXLBorderStyle GetBorderStyle(TCellBorderIndex edge) const {
    const TXFData& x = XF();
    switch (edge) {
      case xlBorderLeft: return x.LeftBorderStyle;
      case xlBorderRight: return x.RightBorderStyle;
      case xlBorderTop: return x.TopBorderStyle;
      case xlBorderBottom: return x.BottomBorderStyle;
      default: return bsNone;
    }
  }

  void SetFillPatternBGColorIndex(TXLColorIndex v) { Self().ApplyXF(XFField(&TXFData::BgColor, v)); }
  void SetFillPatternFGColorIndex(TXLColorIndex v) { Self().ApplyXF(XFField(&TXFData::FgColor, v)); }
  void SetFillPatternBGColorRGB(TColor c) {
    SetFillPatternBGColorIndex(static_cast<TXLColorIndex>(Self().Common().Palette.ColorToXLSColorIndex(c)));
  }
  void SetFillPatternFGColorRGB(TColor c) {
    SetFillPatternFGColorIndex(static_cast<TXLColorIndex>(Self().Common().Palette.ColorToXLSColorIndex(c)));
  }
  void SetFillPattern(TXLPattern v) { Self().ApplyXF(XFField(&TXFData::FillPattern, v)); }
  void SetHAlign(TCellHAlignment v) { Self().ApplyXF(XFField(&TXFData::HAlign, v)); }
  void SetVAlign(TCellVAlignment v) { Self().ApplyXF(XFField(&TXFData::VAlign, v)); }
  void SetMerged(bool v) { Self().ApplyOwnXF(XFField(&TXFData::Merge, v ? 1 : 0)); }
  void SetWrap(bool v) { Self().ApplyXF(XFField(&TXFData::Wrap, v ? 1 : 0)); }
  void SetLocked(bool v) { Self().ApplyOwnXF(XFField(&TXFData::Locked, v ? 1 : 0)); }
  void SetRotation(std::uint8_t v) { Self().ApplyXF(XFField(&TXFData::Rotation, v)); }
  // Values above 15 are written as 15.
  void SetIndent(std::uint8_t v) {
    Self().ApplyXF({[v](const TXFData& x) { return x.Indent == v; },
                    [v](TXFData& x) { x.Indent = std::min<std::uint8_t>(v, 15); }});
  }
  // Raises the list's index error for a position outside the format strings.
  void SetFormatStringIndex(int v) {
    if (v < 0 || v >= Self().Common().FormatStringsTable.FormatsCount()) RaiseListIndexError(v);
    Self().ApplyXF(XFField(&TXFData::FormatIndex, v, true));
  }
  void SetBorderColorIndex(TCellBorderIndex edge, TXLColorIndex v) {
    Self().ApplyXF(BorderChange(edge, [](TXFData& x, TCellBorderIndex e) -> auto& { return ColorOf(x, e); }, v));
  }
  void SetBorderColorRGB(TCellBorderIndex edge, TColor c) {
    SetBorderColorIndex(edge, static_cast<TXLColorIndex>(Self().Common().Palette.ColorToXLSColorIndex(c)));
  }
  void SetBorderStyle(TCellBorderIndex edge, TXLBorderStyle v) {
    Self().ApplyXF(BorderChange(edge, [](TXFData& x, TCellBorderIndex e) -> auto& { return StyleOf(x, e); }, v));
  }
  void SetFontBold(bool v) { Self().ApplyFont(FontField(&TFontData::Bold, v ? 1 : 0)); }
  void SetFontItalic(bool v) { Self().ApplyFont(FontField(&TFontData::Italic, v ? 1 : 0)); }
  void SetFontUnderline(bool v) { Self().ApplyFont(FontField(&TFontData::Underline, v ? 1 : 0)); }
  void SetFontStrikeOut(bool v) { Self().ApplyFont(FontField(&TFontData::StrikeOut, v ? 1 : 0)); }
  void SetFontUnderlineStyle(TXLFontUnderlineStyle v) { Self().ApplyFont(FontField(&TFontData::UnderlineStyle, v)); }
  void SetFontSSStyle(TXLFontSSStyle v) { Self().ApplyFont(FontField(&TFontData::SSStyle, v)); }
  void SetFontName(WideView name) {
    const WideString n(name.substr(0, std::min<std::size_t>(name.size(), kFontNameUnits)));
    Self().ApplyFont({[n](const TFontData& f) { return FontDataName(f) == n; },
                      [n](TFontData& f) { SetFontDataName(f, n); }});
  }
  void SetFontColorIndex(TXLColorIndex v) { Self().ApplyFont(FontField(&TFontData::ColorIndex, v)); }
  void SetFontColorRGB(TColor c) {
    SetFontColorIndex(static_cast<TXLColorIndex>(Self().Common().Palette.ColorToXLSColorIndex(c)));
  }
  void SetFontHeight(std::uint16_t v) { Self().ApplyFont(FontField(&TFontData::Height, v)); }

 private:
  const Item& Self() const { return static_cast<const Item&>(*this); }
  Item& Self() { return static_cast<Item&>(*this); }

  static TXLColorIndex& ColorOf(TXFData& x, TCellBorderIndex e) {
    switch (e) {
      case xlBorderLeft: return x.LeftBorderColor;
      case xlBorderRight: return x.RightBorderColor;
      case xlBorderTop: return x.TopBorderColor;
      default: return x.BottomBorderColor;
    }
  }
  static TXLBorderStyle& StyleOf(TXFData& x, TCellBorderIndex e) {
    switch (e) {
      case xlBorderLeft: return x.LeftBorderStyle;
      case xlBorderRight: return x.RightBorderStyle;
      case xlBorderTop: return x.TopBorderStyle;
      default: return x.BottomBorderStyle;
    }
  }
  // One edge, or all four for xlBorderAll.
  template <typename FieldOf, typename V>
  static TXFChange BorderChange(TCellBorderIndex edge, FieldOf field_of, V value) {
    auto edges = [edge](const auto& visit) {
      if (edge != xlBorderAll) return visit(edge);
      bool all = true;
      for (TCellBorderIndex e : {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom}) all = visit(e) && all;
      return all;
    };
    return {[=](const TXFData& x) {
              TXFData copy = x;
              return edges([&](TCellBorderIndex e) { return field_of(copy, e) == value; });
            },
            [=](TXFData& x) {
              edges([&](TCellBorderIndex e) {
                field_of(x, e) = value;
                return true;
              });
            },
            true};
  }
};

}  // namespace cv7
