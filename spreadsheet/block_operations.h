// Operations on whole blocks of a sheet's grid: clearing, deleting and
// inserting rows and columns, copying and moving rows, columns and
// rectangles of cells, and fitting column widths to their content. They
// keep cells, rows, columns and the sheet's merged ranges consistent; they
// leave comments, validations, pictures, page breaks and print areas alone.
//
// Every operation costs the stored items only, whatever the extent of the
// block. A copy reads every source as it was before the copy, so source and
// destination may overlap in either direction; a move gives each stored
// cell, row or column its new position in place (it keeps its place in the
// collection's order, and a row or column keeps its outline level).
#pragma once

#include <cstdint>

#include "spreadsheet/xls_workbook.h"

namespace cv7 {

// Cells.
void ClearCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column);
// Merged ranges wholly inside the block move (or are repeated) with it.
void MoveCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column,
                    int dest_top_row, int dest_left_column);
void CopyCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column,
                    int dest_top_row, int dest_left_column);

// Rows.
void ClearRows(TSheet& sheet, int top_row, int bottom_row);
void DeleteRows(TSheet& sheet, int top_row, int bottom_row);
// Rows pushed past 65535 are dropped.
void InsertRows(TSheet& sheet, int row_after, int count);
void CopyRows(TSheet& sheet, int top_row, int bottom_row, int dest_top_row);
void MoveRows(TSheet& sheet, int top_row, int bottom_row, int dest_top_row);

// Columns.
void ClearColumns(TSheet& sheet, int left_column, int right_column);
void DeleteColumns(TSheet& sheet, int left_column, int right_column);
void InsertColumns(TSheet& sheet, int column_after, int count);
void CopyColumns(TSheet& sheet, int left_column, int right_column, int dest_left_column);
void MoveColumns(TSheet& sheet, int left_column, int right_column, int dest_left_column);

// Each column of left..right with a stored cell in top..bottom takes the
// width of its widest text (capped at max_width_px); wrapped cells wider
// than the column and merged cells do not count; other columns keep their
// width.
void AutoFitColumns(TSheet& sheet, int left_column, int right_column, int top_row, int bottom_row,
                    int max_width_px);
inline void AutoFitColumns(TSheet& sheet, int left_column, int right_column, int max_width_px = 10000) {
  AutoFitColumns(sheet, left_column, right_column, 0, 65535, max_width_px);
}
inline void AutoFitColumns(TSheet& sheet) { AutoFitColumns(sheet, 0, 255, 0, 65535, 10000); }

}  // namespace cv7
