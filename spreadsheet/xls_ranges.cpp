/*
 * Applies content, formats, borders and merging to the cells of a range's rectangles. Content
 * setters go through SetContent and format setters through Format, both built on Walk, while the
 * border methods and Clear loop over the rectangles themselves. The merged flag decides how far
 * content reaches, so order matters: a value set before MergeCells goes to every cell, one set
 * after it only to the first. Cells in overlapping rectangles are visited once for each.
 */
#include "spreadsheet/xls_ranges.h"

#include "spreadsheet/xls_errors.h"

namespace cv7 {

std::unique_ptr<TRange> TRange::CreateFromA1Ref(TCells& cells, WideView a1_ref) {
  auto range = std::make_unique<TRange>(cells);
  range->AddRangeRects(*RangeListFromA1(a1_ref));
  return range;
}

void TRange::AssignFrom(const TRange& source) {
  name_ = source.name_;
  merged_ = source.merged_;
  AddRangeRects(source);
}

void TRange::SetName(WideView name) {
  // Checked before the assignment, so a refused name leaves the old one in place. An empty name
  // passes.
  if (name.find(u' ') != WideView::npos) throw EXLSError::CreateFmt(TXLSErrorCode::EXLS_INVALIDNAME, name);
  name_ = WideString(name);
}

void TRange::Walk(const std::function<bool(TCell&)>& visit) {
  for (int i = 0; i < RectsCount(); ++i) {
    const TRangeRect r = Rects(i);
    if (r.RowTo < r.RowFrom || r.ColumnTo < r.ColumnFrom) continue;
    for (int row = r.RowFrom; row <= r.RowTo; ++row) {
      for (int col = r.ColumnFrom; col <= r.ColumnTo; ++col) {
        TCell cell = cells_->GetItem(row, col);
        // Ends the whole walk, including the remaining rectangles, not just this row.
        if (!visit(cell)) return;
      }
    }
  }
}

void TRange::SetContent(const std::function<void(TCell&)>& set) {
  Walk([&](TCell& cell) {
    set(cell);
    // For a merged B2:C3 the walk stops after B2; unmerged, it goes on through C2, B3 and C3.
    return !merged_;
  });
}

void TRange::SetValue(const TCellValue& value) {
  SetContent([&](TCell& c) { c.SetValue(value); });
}
void TRange::SetFormula(std::string_view formula) {
  SetContent([&](TCell& c) { c.SetFormula(formula); });
}
void TRange::SetHyperlink(WideView link) {
  SetContent([&](TCell& c) { c.SetHyperlink(link); });
}
void TRange::SetHyperlinkType(TCellHyperlinkType type) {
  SetContent([&](TCell& c) { c.SetHyperlinkType(type); });
}

void TRange::Format(const std::function<void(TCell&)>& set) {
  Walk([&](TCell& cell) {
    set(cell);
    return true;
  });
}

void TRange::Clear() {
  // Collect first: removing while walking the collection would skip cells.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> doomed;
  for (int i = 0; i < cells_->Count(); ++i) {
    const TCellRecord& c = cells_->RecordAt(i);
    for (int k = 0; k < RectsCount(); ++k) {
      const TRangeRect r = Rects(k);
      // A rectangle whose end lies before its start matches nothing here, as no cell can meet both
      // bounds.
      if (c.Row >= r.RowFrom && c.Row <= r.RowTo && c.Col >= r.ColumnFrom && c.Col <= r.ColumnTo) {
        doomed.emplace_back(c.Row, c.Col);
        // One match is enough; going on would list a cell in overlapping rectangles twice.
        break;
      }
    }
  }
  // Looked up by row and column, because positions in the collection may shift as cells go.
  for (const auto& [row, col] : doomed) cells_->GetItem(row, col).Clear();
}

void TRange::MergeCells() {
  // The flag steers later content writes, while the walk marks every single cell; MarkMerged sets
  // the flag alone.
  merged_ = true;
  Format([](TCell& c) { c.SetMerged(true); });
}

void TRange::UnMergeCells() {
  merged_ = false;
  Format([](TCell& c) { c.SetMerged(false); });
}

namespace {
void SetEdge(TCell& cell, TCellBorderIndex edge, TXLColorIndex color, TXLBorderStyle style) {
  cell.SetBorderStyle(edge, style);
  cell.SetBorderColorIndex(edge, color);
}
}  // namespace

void TRange::BordersOutline(TXLColorIndex color, TXLBorderStyle style) {
  for (int i = 0; i < RectsCount(); ++i) {
    const TRangeRect r = Rects(i);
    if (r.RowTo < r.RowFrom || r.ColumnTo < r.ColumnFrom) continue;
    for (int row = r.RowFrom; row <= r.RowTo; ++row) {
      // In B2:E5, rows 2 and 5 visit all four columns, rows 3 and 4 only B and E.
      const bool edge_row = row == r.RowFrom || row == r.RowTo;
      for (int col = r.ColumnFrom; col <= r.ColumnTo; ++col) {
        // Inside cells get nothing: jump from the first column to the last.
        if (!edge_row && col != r.ColumnFrom && col != r.ColumnTo) col = r.ColumnTo;
        TCell cell = cells_->GetItem(row, col);
        // Four independent tests, not a chain: a corner cell gets two edges and a one-cell
        // rectangle all four.
        if (row == r.RowFrom) SetEdge(cell, xlBorderTop, color, style);
        if (row == r.RowTo) SetEdge(cell, xlBorderBottom, color, style);
        if (col == r.ColumnFrom) SetEdge(cell, xlBorderLeft, color, style);
        if (col == r.ColumnTo) SetEdge(cell, xlBorderRight, color, style);
      }
    }
  }
}

void TRange::BordersEdge(TXLColorIndex color, TXLBorderStyle style, TCellBorderIndex edge) {
  if (edge == xlBorderAll) {
    BordersOutline(color, style);
    return;
  }
  // Each rectangle gets its own edge, so adjoining rectangles in one range also show lines between
  // them.
  for (int i = 0; i < RectsCount(); ++i) {
    const TRangeRect r = Rects(i);
    if (r.RowTo < r.RowFrom || r.ColumnTo < r.ColumnFrom) continue;
    if (edge == xlBorderLeft || edge == xlBorderRight) {
      const int col = edge == xlBorderLeft ? r.ColumnFrom : r.ColumnTo;
      for (int row = r.RowFrom; row <= r.RowTo; ++row) {
        TCell cell = cells_->GetItem(row, col);
        SetEdge(cell, edge, color, style);
      }
    } else {
      const int row = edge == xlBorderTop ? r.RowFrom : r.RowTo;
      for (int col = r.ColumnFrom; col <= r.ColumnTo; ++col) {
        TCell cell = cells_->GetItem(row, col);
        SetEdge(cell, edge, color, style);
      }
    }
  }
}

void TRange::BordersOutlineRGB(TColor color, TXLBorderStyle style) {
  // The palette's nearest entry is drawn, which may differ from the colour asked for; its
  // position, counted from 1, serves as the colour index.
  BordersOutline(static_cast<TXLColorIndex>(cells_->Common().Palette.ColorToXLSColorIndex(color)), style);
}

void TRange::BordersEdgeRGB(TColor color, TXLBorderStyle style, TCellBorderIndex edge) {
  BordersEdge(static_cast<TXLColorIndex>(cells_->Common().Palette.ColorToXLSColorIndex(color)), style, edge);
}

TRange& TRanges::Add() {
  items_.push_back(std::make_unique<TRange>(*cells_));
  return *items_.back();
}

TRange& TRanges::AddFromA1Ref(WideView a1_ref) {
  // The range is built completely before the list grows, so a refused reference leaves the list
  // unchanged.
  items_.push_back(TRange::CreateFromA1Ref(*cells_, a1_ref));
  return *items_.back();
}

TRange& TRanges::GetItem(int index) {
  if (index < 0 || index >= RangesCount()) RaiseListIndexError(index);
  return *items_[static_cast<std::size_t>(index)];
}

}  // namespace cv7
