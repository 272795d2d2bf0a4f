/*
 * Keeps a grid's counts, sizes, selection and scroll position consistent with one another as they
 * change. The setters for counts, scroll position and the selection rectangle store the new value
 * first and then call KeepInside, which pulls the current cell, top row, left column and rectangle
 * back within the counts. Row heights are stored as exceptions to a default, and the offset and
 * visibility methods add up these heights, the column widths and the grid lines. Pixel sums are 64
 * bits wide because a long list can exceed a 32-bit offset.
 */
#include "grid/grid_model.h"

#include <algorithm>

namespace cv7 {

void GridModel::SetRowCount(std::int32_t n) {
  row_count_ = std::max(0, n);
  // The keys are ordered, so cutting from the lower bound drops just the rows that no longer
  // exist: a new count of 5 removes keys 5 and up. Raising the count later does not bring them
  // back.
  odd_heights_.erase(odd_heights_.lower_bound(row_count_), odd_heights_.end());
  selected_rows_.erase(selected_rows_.lower_bound(row_count_), selected_rows_.end());
  KeepInside();
}

void GridModel::SetColCount(std::int32_t n) {
  col_count_ = std::max(0, n);
  if (static_cast<std::int32_t>(col_widths_.size()) > col_count_) col_widths_.resize(col_count_);
  // A stored order is a permutation of the old column numbers, so it cannot outlive a change of
  // count.
  if (!column_order_.empty()) column_order_.clear();
  KeepInside();
}

std::int32_t GridModel::ColWidth(std::int32_t col) const {
  if (col < 0 || col >= static_cast<std::int32_t>(col_widths_.size()) || col_widths_[col] < 0)
    return default_col_width_;
  return col_widths_[col];
}

void GridModel::SetColWidth(std::int32_t col, std::int32_t width) {
  if (col < 0 || col >= col_count_) return;
  // Columns passed over by this growth get -1, which ColWidth reads as having no width of their
  // own, so they keep following the default. A width of 0 is a real width.
  if (static_cast<std::int32_t>(col_widths_.size()) <= col) col_widths_.resize(col + 1, -1);
  col_widths_[col] = std::max(0, width);
}

std::int32_t GridModel::LimitedHeight(std::int32_t h) const {
  // std::clamp requires a lower bound no greater than the upper one, hence the inner max.
  return std::clamp(h, min_row_height_, std::max(min_row_height_, max_row_height_));
}

void GridModel::SetRowHeightLimits(std::int32_t min_h, std::int32_t max_h) {
  min_row_height_ = std::max(0, min_h);
  max_row_height_ = std::max(min_row_height_, max_h);
  // Must follow the two assignments above, because LimitedHeight reads the new limits.
  default_row_height_ = LimitedHeight(default_row_height_);
}

void GridModel::SetDefaultRowHeight(std::int32_t h) {
  const std::int32_t limited = LimitedHeight(h);
  // Rows that differed keep their heights; a row now equal to the default
  // stops being kept apart.
  default_row_height_ = limited;
  std::erase_if(odd_heights_, [limited](const auto& kv) { return kv.second == limited; });
}

std::int32_t GridModel::RowHeight(std::int32_t row) const {
  auto it = odd_heights_.find(row);
  return it == odd_heights_.end() ? default_row_height_ : it->second;
}

void GridModel::SetRowHeight(std::int32_t row, std::int32_t h) {
  if (row < 0 || row >= row_count_) return;
  const std::int32_t limited = LimitedHeight(h);
  // Compares the limited height, not the requested one: with minimum and default both 4, a request
  // for 1 becomes 4 and erases the entry.
  if (limited == default_row_height_)
    odd_heights_.erase(row);
  else
    odd_heights_[row] = limited;
}

std::int64_t GridModel::RowTopOffset(std::int32_t row) const {
  const std::int64_t line = GridLineWidth();
  std::int64_t y = static_cast<std::int64_t>(row) * (default_row_height_ + line);
  for (auto it = odd_heights_.begin(); it != odd_heights_.end() && it->first < row; ++it)
    y += it->second - default_row_height_;
  return y;
}

std::int64_t GridModel::ColLeftOffset(std::int32_t col) const {
  std::int64_t x = 0;
  for (std::int32_t c = 0; c < col; ++c) x += ColWidth(c) + GridLineWidth();
  return x;
}

void GridModel::KeepInside() {
  // First scrollable row, or the last row when the fixed rows fill the grid: 10 rows with 1 fixed
  // give 1, a single row gives 0, and so does an empty grid.
  auto first_row = [this] { return std::min(fixed_rows_, std::max(0, row_count_ - 1)); };
  auto first_col = [this] { return std::min(fixed_cols_, std::max(0, col_count_ - 1)); };
  current_.Y = std::clamp(current_.Y, first_row(), std::max(first_row(), row_count_ - 1));
  current_.X = std::clamp(current_.X, first_col(), std::max(first_col(), col_count_ - 1));
  top_row_ = std::clamp(top_row_, first_row(), std::max(first_row(), row_count_ - 1));
  left_col_ = std::clamp(left_col_, first_col(), std::max(first_col(), col_count_ - 1));
  selection_.Right = std::min(selection_.Right, std::max(0, col_count_ - 1));
  selection_.Bottom = std::min(selection_.Bottom, std::max(0, row_count_ - 1));
  // Relies on Right being cut already: columns 5 to 8 in a grid of 4 become 3 to 3, not an
  // inverted rectangle.
  selection_.Left = std::min(selection_.Left, selection_.Right);
  selection_.Top = std::min(selection_.Top, selection_.Bottom);
}

void GridModel::SetCurrent(TGridCoord c) {
  if (!CellInside(c.X, c.Y)) return;
  current_ = c;
}

void GridModel::SetTopRow(std::int32_t row) {
  top_row_ = row;
  KeepInside();
}

void GridModel::SetLeftCol(std::int32_t col) {
  left_col_ = col;
  KeepInside();
}

void GridModel::SetSelection(TGridRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  selection_ = r;
  KeepInside();
}

void GridModel::SetRowSelected(std::int32_t row, bool on) {
  if (row < 0 || row >= row_count_) return;
  if (on)
    selected_rows_.insert(row);
  else
    selected_rows_.erase(row);
}

void GridModel::ClearSelection() {
  selected_rows_.clear();
  // The rectangle shrinks to the current cell instead of vanishing.
  selection_ = TGridRect{current_.X, current_.Y, current_.X, current_.Y};
}

bool GridModel::IsSelected(std::int32_t col, std::int32_t row) const {
  if (selected_rows_.count(row) != 0) return true;
  return col >= selection_.Left && col <= selection_.Right && row >= selection_.Top && row <= selection_.Bottom;
}

std::int32_t GridModel::DisplayToOriginal(std::int32_t col) const {
  if (col < 0 || col >= static_cast<std::int32_t>(column_order_.size())) return col;
  return column_order_[col];
}

void GridModel::MoveColumn(std::int32_t from, std::int32_t to) {
  if (!CellInside(from, 0) || !CellInside(to, 0)) return;
  if (column_order_.empty()) {
    column_order_.resize(col_count_);
    for (std::int32_t i = 0; i < col_count_; ++i) column_order_[i] = i;
  }
  const std::int32_t moved = column_order_[from];
  column_order_.erase(column_order_.begin() + from);
  // The index applies to the list after the erase, so the column ends at display position to:
  // moving 0 to 2 in 0,1,2,3 gives 1,2,0,3.
  column_order_.insert(column_order_.begin() + to, moved);
}

std::int32_t GridModel::LastVisibleRow(std::int32_t view_height) const {
  std::int64_t y = 0;
  for (std::int32_t r = 0; r < fixed_rows_ && r < row_count_; ++r) y += RowHeight(r) + GridLineWidth();
  std::int32_t last = std::min(fixed_rows_, row_count_) - 1;
  for (std::int32_t r = top_row_; r < row_count_ && y < view_height; ++r) {
    y += RowHeight(r) + GridLineWidth();
    last = r;
  }
  return last;
}

std::int32_t GridModel::LastVisibleCol(std::int32_t view_width) const {
  std::int64_t x = 0;
  for (std::int32_t c = 0; c < fixed_cols_ && c < col_count_; ++c) x += ColWidth(c) + GridLineWidth();
  std::int32_t last = std::min(fixed_cols_, col_count_) - 1;
  for (std::int32_t c = left_col_; c < col_count_ && x < view_width; ++c) {
    x += ColWidth(c) + GridLineWidth();
    last = c;
  }
  return last;
}

std::int32_t GridModel::VisibleRowCount(std::int32_t view_height) const {
  // Steps so that the last visible row, perhaps cut off, becomes the next top row: top 5 and last
  // 14 give 9. At least 1, so paging still advances past a very tall row.
  return std::max(1, LastVisibleRow(view_height) - top_row_);
}

}  // namespace cv7
