// Ranges: sets of rectangles on one sheet through which a caller gives many
// cells a value, a formula, a hyperlink or a format at once, draws borders,
// merges cells and names an area. A sheet keeps the ranges it made in
// TRanges for as long as it lives.
//
// Writes walk the rectangles in order, each row by row and, within a row,
// column by column; a rectangle whose end lies before its start is passed
// over. Values, formulas and hyperlinks go to every cell, or only to the
// top-left cell of the first rectangle of a merged range; formats go to
// every cell. Clearing visits only the stored cells, whatever the extent.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/sheet_items.h"

namespace cv7 {

class TRange : public TRangeRects {
 public:
  explicit TRange(TCells& cells) : cells_(&cells) {}
  // Raises EXLS_BADROWCOL when the text is not a list of A1 references.
  static std::unique_ptr<TRange> CreateFromA1Ref(TCells& cells, WideView a1_ref);
  // Source's name and merged flag; its rectangles are appended.
  void AssignFrom(const TRange& source);

  TCells& Cells() const { return *cells_; }
  bool Empty() const { return RectsCount() == 0; }
  bool Merged() const { return merged_; }
  const WideString& Name() const { return name_; }
  // Raises EXLS_INVALIDNAME for a name holding a blank.
  void SetName(WideView name);

  void SetValue(const TCellValue& value);
  void SetFormula(std::string_view formula);
  void SetHyperlink(WideView link);
  void SetHyperlinkType(TCellHyperlinkType type);

  // Each formatting property of a cell, set on every cell of the range:
  // range.Format([](TCell& c) { c.SetFontBold(true); }).
  void Format(const std::function<void(TCell&)>& set);
  void SetFillPatternBGColorIndex(TXLColorIndex v) {
    Format([v](TCell& c) { c.SetFillPatternBGColorIndex(v); });
  }
  void SetFillPatternFGColorIndex(TXLColorIndex v) {
    Format([v](TCell& c) { c.SetFillPatternFGColorIndex(v); });
  }
  void SetFillPatternBGColorRGB(TColor v) {
    Format([v](TCell& c) { c.SetFillPatternBGColorRGB(v); });
  }
  void SetFillPatternFGColorRGB(TColor v) {
    Format([v](TCell& c) { c.SetFillPatternFGColorRGB(v); });
  }
  void SetFillPattern(TXLPattern v) {
    Format([v](TCell& c) { c.SetFillPattern(v); });
  }
  void SetHAlign(TCellHAlignment v) {
    Format([v](TCell& c) { c.SetHAlign(v); });
  }
  void SetVAlign(TCellVAlignment v) {
    Format([v](TCell& c) { c.SetVAlign(v); });
  }
  void SetWrap(bool v) {
    Format([v](TCell& c) { c.SetWrap(v); });
  }
  void SetLocked(bool v) {
    Format([v](TCell& c) { c.SetLocked(v); });
  }
  void SetRotation(std::uint8_t v) {
    Format([v](TCell& c) { c.SetRotation(v); });
  }
  void SetIndent(std::uint8_t v) {
    Format([v](TCell& c) { c.SetIndent(v); });
  }
  void SetFormatStringIndex(int v) {
    Format([v](TCell& c) { c.SetFormatStringIndex(v); });
  }
  void SetFontBold(bool v) {
    Format([v](TCell& c) { c.SetFontBold(v); });
  }
  void SetFontItalic(bool v) {
    Format([v](TCell& c) { c.SetFontItalic(v); });
  }
  void SetFontUnderline(bool v) {
    Format([v](TCell& c) { c.SetFontUnderline(v); });
  }
  void SetFontStrikeOut(bool v) {
    Format([v](TCell& c) { c.SetFontStrikeOut(v); });
  }
  void SetFontUnderlineStyle(TXLFontUnderlineStyle v) {
    Format([v](TCell& c) { c.SetFontUnderlineStyle(v); });
  }
  void SetFontSSStyle(TXLFontSSStyle v) {
    Format([v](TCell& c) { c.SetFontSSStyle(v); });
  }
  void SetFontName(WideView v) {
    Format([v](TCell& c) { c.SetFontName(v); });
  }
  void SetFontColorIndex(TXLColorIndex v) {
    Format([v](TCell& c) { c.SetFontColorIndex(v); });
  }
  void SetFontColorRGB(TColor v) {
    Format([v](TCell& c) { c.SetFontColorRGB(v); });
  }
  void SetFontHeight(std::uint16_t v) {
    Format([v](TCell& c) { c.SetFontHeight(v); });
  }

  // Removes the stored cells of every rectangle.
  void Clear();
  void MergeCells();
  // Merged without touching the cells: for a file's merged areas, whose
  // cell formats already carry the merge (a merge over whole columns stays
  // one rectangle).
  void MarkMerged() { merged_ = true; }
  void UnMergeCells();
  // The outer edges of every rectangle: style first, then colour.
  void BordersOutline(TXLColorIndex color, TXLBorderStyle style);
  void BordersEdge(TXLColorIndex color, TXLBorderStyle style, TCellBorderIndex edge);
  void BordersOutlineRGB(TColor color, TXLBorderStyle style);
  void BordersEdgeRGB(TColor color, TXLBorderStyle style, TCellBorderIndex edge);

 private:
  // Calls visit for each cell in walking order until it answers false.
  void Walk(const std::function<bool(TCell&)>& visit);
  // The value-like writes: the first cell only when merged.
  void SetContent(const std::function<void(TCell&)>& set);

  TCells* cells_;
  WideString name_;
  bool merged_ = false;
};

class TRanges {
 public:
  explicit TRanges(TCells& cells) : cells_(&cells) {}
  TRange& Add();
  // Adds nothing when the text is refused (EXLS_BADROWCOL).
  TRange& AddFromA1Ref(WideView a1_ref);
  // EListError outside 0..RangesCount - 1.
  TRange& GetItem(int index);
  int RangesCount() const { return static_cast<int>(items_.size()); }

 private:
  TCells* cells_;
  std::vector<std::unique_ptr<TRange>> items_;
};

}  // namespace cv7
