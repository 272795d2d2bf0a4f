// The geometry and selection state of a result grid, with no cell content.
//
// GridModel holds what a grid needs to lay out and paint a bound list: row
// and column counts, fixed rows and columns, column widths, a default row
// height plus only the rows whose height differs from it, height limits,
// the selection rectangle and the separately selected rows, the current
// cell, the top row and left column, the display order of the columns and
// the grid-line switches. It holds nothing per row of the list, so a grid of
// a million rows costs what a grid of ten does, apart from the rows the user
// made higher or lower.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace cv7 {

struct TGridCoord {
  std::int32_t X = 0;  // column
  std::int32_t Y = 0;  // row
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Inclusive cell rectangle.
struct TGridRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class GridModel {
 public:
  std::int32_t RowCount() const { return row_count_; }
  std::int32_t ColCount() const { return col_count_; }
  // Counts below 0 count as 0; rows past the new count forget their heights,
  // and the current cell, top row and selection are kept inside.
  void SetRowCount(std::int32_t n);
  void SetColCount(std::int32_t n);
  std::int32_t FixedRows() const { return fixed_rows_; }
  std::int32_t FixedCols() const { return fixed_cols_; }
  void SetFixedRows(std::int32_t n) { fixed_rows_ = n < 0 ? 0 : n; }
  void SetFixedCols(std::int32_t n) { fixed_cols_ = n < 0 ? 0 : n; }

  // Widths: a column without its own width has the default width.
  std::int32_t DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(std::int32_t w) { default_col_width_ = w < 0 ? 0 : w; }
  std::int32_t ColWidth(std::int32_t col) const;
  void SetColWidth(std::int32_t col, std::int32_t width);

  // Heights: the default height, and a map of the rows that differ. A
  // height is kept within the limits.
  std::int32_t DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(std::int32_t h);
  std::int32_t RowHeight(std::int32_t row) const;
  void SetRowHeight(std::int32_t row, std::int32_t h);
  std::int32_t MinRowHeight() const { return min_row_height_; }
  std::int32_t MaxRowHeight() const { return max_row_height_; }
  void SetRowHeightLimits(std::int32_t min_h, std::int32_t max_h);
  std::int32_t LimitedHeight(std::int32_t h) const;
  // The rows whose height differs from the default, with their heights.
  const std::map<std::int32_t, std::int32_t>& OddRowHeights() const { return odd_heights_; }
  // Every row back to the default height.
  void ClearOddRowHeights() { odd_heights_.clear(); }

  // Grid lines: one pixel wide when on.
  bool VertLines = true;
  bool HorzLines = true;
  std::int32_t GridLineWidth() const { return 1; }

  // Pixel offset of a row's top from row 0's top (the sum of the heights
  // above it, grid lines included); cost grows with the rows that differ.
  std::int64_t RowTopOffset(std::int32_t row) const;
  std::int64_t ColLeftOffset(std::int32_t col) const;

  // Current cell, top row, left column: always inside the grid once counts
  // are set (the first non-fixed cell when the grid has one).
  TGridCoord Current() const { return current_; }
  void SetCurrent(TGridCoord c);
  std::int32_t Row() const { return current_.Y; }
  std::int32_t Col() const { return current_.X; }
  std::int32_t TopRow() const { return top_row_; }
  void SetTopRow(std::int32_t row);
  std::int32_t LeftCol() const { return left_col_; }
  void SetLeftCol(std::int32_t col);

  // Selection: a rectangle, plus rows selected one by one (disjunct
  // selection); the rectangle alone when no row is selected apart.
  TGridRect Selection() const { return selection_; }
  void SetSelection(TGridRect r);
  const std::set<std::int32_t>& SelectedRows() const { return selected_rows_; }
  void SetRowSelected(std::int32_t row, bool on);
  std::int32_t SelectedRowCount() const { return static_cast<std::int32_t>(selected_rows_.size()); }
  void ClearSelection();
  bool IsSelected(std::int32_t col, std::int32_t row) const;

  // Display order: display column i shows original column DisplayToOriginal(i).
  std::int32_t DisplayToOriginal(std::int32_t col) const;
  void ResetColumnOrder() { column_order_.clear(); }
  void MoveColumn(std::int32_t from, std::int32_t to);

  bool CellInside(std::int32_t col, std::int32_t row) const {
    return col >= 0 && row >= 0 && col < col_count_ && row < row_count_;
  }

  // The last row that shows at least partly in a view of the given height
  // whose scrolled part starts at the top row (fixed rows always show).
  std::int32_t LastVisibleRow(std::int32_t view_height) const;
  std::int32_t LastVisibleCol(std::int32_t view_width) const;
  // Rows one page down from the top row in a view of that height.
  std::int32_t VisibleRowCount(std::int32_t view_height) const;

 private:
  void KeepInside();

  std::int32_t row_count_ = 0;
  std::int32_t col_count_ = 0;
  std::int32_t fixed_rows_ = 1;
  std::int32_t fixed_cols_ = 1;
  std::int32_t default_col_width_ = 64;
  std::vector<std::int32_t> col_widths_;  // per column; -1 for the default
  std::int32_t default_row_height_ = 20;
  std::int32_t min_row_height_ = 4;
  std::int32_t max_row_height_ = 2000;
  std::map<std::int32_t, std::int32_t> odd_heights_;
  TGridCoord current_;
  std::int32_t top_row_ = 0;
  std::int32_t left_col_ = 0;
  TGridRect selection_;
  std::set<std::int32_t> selected_rows_;
  std::vector<std::int32_t> column_order_;  // empty: each column shows itself
};

}  // namespace cv7
