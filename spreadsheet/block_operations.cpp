/*
 * Clears, copies and moves blocks of one sheet, keeping stored cells, row and column records and
 * merged ranges in step. Row and column operations differ by a flag and meet in ClearItems and
 * CopyOrMoveItems; the latter treats the records, then hands a full-width or full-height block to
 * CopyOrMoveCells, which the rectangle operations call directly. A delete is a clear followed by a
 * move of what lies beyond, and an insert is a move alone. Moves first remove what would be
 * overwritten or leave the grid, then renumber the rest; copies gather their sources before
 * writing. Column fitting measures all cells before setting widths.
 */
#include "spreadsheet/block_operations.h"

#include <algorithm>
#include <vector>

#include "spreadsheet/rich_text_runs.h"

namespace cv7 {
namespace {

// All four bounds are inclusive and zero-based: a single cell has top equal to bottom and left
// equal to right, and a block is empty only when a pair is inverted.
struct TBlock {
  int top, bottom, left, right;
  bool Holds(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
  bool Empty() const { return bottom < top || right < left; }
};

// Takes int sums, so a position past the 65536 by 256 grid is noticed before it is narrowed to 16
// bits.
bool InGrid(int row, int col) { return row >= 0 && row <= 65535 && col >= 0 && col <= 255; }

// Merged ranges' rectangles wholly inside the block move (or are repeated)
// to the destination; each such range is merged again.
void MergedFollow(TSheet& sheet, const TBlock& b, int dest_top, int dest_left, bool move) {
  for (int i = 0; i < sheet.Ranges().RangesCount(); ++i) {
    TRange& range = sheet.Ranges().GetItem(i);
    // Unmerged ranges keep their rectangles here, whereas a row or column move shifts them too.
    if (!range.Merged()) continue;
    range.InternalShift(b.top, b.bottom, b.left, b.right, dest_top, dest_left, move);
    range.MergeCells();
  }
}

void MoveCells(TCells& cells, const TBlock& b, int dest_top, int dest_left) {
  const int dr = dest_top - b.top, dc = dest_left - b.left;
  const TBlock dest{dest_top, b.bottom + dr, dest_left, b.right + dc};
  // Removals first, while every key is still unique.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> doomed;
  // Keys are collected first because removing a cell during a walk by index would disturb the
  // walk. Moving rows 2..4 to row 3 gives a destination of 3..5: a cell in row 5 is removed, while
  // those in rows 3 and 4 belong to the source and stay, as they are about to move on themselves.
  for (int i = 0; i < cells.Count(); ++i) {
    const TCellRecord& c = cells.RecordAt(i);
    const bool in_source = b.Holds(c.Row, c.Col);
    if ((!in_source && dest.Holds(c.Row, c.Col)) || (in_source && !InGrid(c.Row + dr, c.Col + dc)))
      doomed.emplace_back(c.Row, c.Col);
  }
  for (const auto& [row, col] : doomed) cells.RemoveCell(row, col);
  // Each index is visited once and a cell keeps its index when its position changes, so a cell
  // landing inside the source block is not moved twice. The removals above left only targets
  // within the grid, so the casts lose nothing.
  for (int i = 0; i < cells.Count(); ++i) {
    const TCellRecord& c = cells.RecordAt(i);
    if (b.Holds(c.Row, c.Col))
      cells.ChangeCellPosition(i, static_cast<std::uint16_t>(c.Row + dr), static_cast<std::uint16_t>(c.Col + dc));
  }
}

// Only stored source cells are written, so a destination position whose source has no stored cell
// keeps what it had. Extras are cloned into the snapshot, which therefore stays intact when an
// overlapping source cell is overwritten.
void CopyCells(TCells& cells, const TBlock& b, int dest_top, int dest_left) {
  const int dr = dest_top - b.top, dc = dest_left - b.left;
  struct TSource {
    int row, col;
    TCellValue value;
    std::unique_ptr<TCellExtras> extras;
    int xf;
  };
  std::vector<TSource> sources;
  for (int i = 0; i < cells.Count(); ++i) {
    const TCellRecord& c = cells.RecordAt(i);
    if (!b.Holds(c.Row, c.Col) || !InGrid(c.Row + dr, c.Col + dc)) continue;
    sources.push_back(
        {c.Row, c.Col, cells.ValueOf(c), c.Extras ? std::make_unique<TCellExtras>(*c.Extras) : nullptr, c.XF});
  }
  for (const TSource& s : sources) cells.GetItem(s.row + dr, s.col + dc).AssignFromData(s.value, s.extras.get(), s.xf);
}

void CopyOrMoveCells(TSheet& sheet, const TBlock& b, int dest_top, int dest_left, bool move, bool merged_follow) {
  // A block moved or copied onto itself must stop here, before the merged ranges are touched.
  if (b.Empty() || (dest_top == b.top && dest_left == b.left)) return;
  if (move)
    MoveCells(sheet.Cells(), b, dest_top, dest_left);
  else
    CopyCells(sheet.Cells(), b, dest_top, dest_left);
  if (merged_follow) MergedFollow(sheet, b, dest_top, dest_left, move);
}

void ClearItems(TSheet& sheet, bool rows, int from, int to) {
  if (to < from) return;
  TCustomRowCols& list = rows ? sheet.Rows() : sheet.Columns();
  for (int i = 0; i < list.Count(); ++i) {
    const TRowColRecord& r = list.RecordAt(i);
    if (r.Index >= from && r.Index <= to) list.ItemAt(i).Reset();
  }
  if (rows)
    ClearCellsRange(sheet, from, to, 0, 255);
  else
    ClearCellsRange(sheet, 0, 65535, from, to);
}

void CopyOrMoveItems(TSheet& sheet, bool rows, int from, int to, int dest, bool move) {
  if (to < from || from == dest) return;
  TCustomRowCols& list = rows ? sheet.Rows() : sheet.Columns();
  const int limit = rows ? 65535 : 255;
  const int shift = dest - from;
  if (move) {
    std::vector<std::uint16_t> doomed;
    // The same removal rule as for cells, in one dimension. Deleting rows 3..5 moves 6..65535 to
    // row 3, a destination of 3..65532: records 3..5 lie outside the source and go, and record 6
    // becomes 3.
    for (int i = 0; i < list.Count(); ++i) {
      const int index = list.RecordAt(i).Index;
      const bool in_source = index >= from && index <= to;
      if ((!in_source && index >= dest && index <= dest + (to - from)) || (in_source && index + shift > limit))
        doomed.push_back(static_cast<std::uint16_t>(index));
    }
    for (std::uint16_t index : doomed) list.Remove(index);
    for (int i = 0; i < list.Count(); ++i) {
      const int index = list.RecordAt(i).Index;
      if (index >= from && index <= to) list.ChangeIndex(i, static_cast<std::uint16_t>(index + shift));
    }
  } else {
    // Records are held by value: copying rows 1..3 to row 2 directly would overwrite row 2 before
    // it had been copied to row 3.
    std::vector<TRowColRecord> sources;
    for (int i = 0; i < list.Count(); ++i) {
      const TRowColRecord& r = list.RecordAt(i);
      if (r.Index >= from && r.Index <= to && r.Index + shift <= limit) sources.push_back(r);
    }
    for (const TRowColRecord& s : sources) list.GetItem(s.Index + shift).AssignFromRecord(s);
  }
  const TBlock block = rows ? TBlock{from, to, 0, 255} : TBlock{0, 65535, from, to};
  // Merged ranges follow the block here only for a copy; a move adjusts every range below, and
  // doing both would shift them twice.
  CopyOrMoveCells(sheet, block, rows ? dest : 0, rows ? 0 : dest, move, !move);
  if (!move) return;
  for (int i = 0; i < sheet.Ranges().RangesCount(); ++i) {
    TRange& range = sheet.Ranges().GetItem(i);
    // The state is remembered because the range is unmerged while its rectangles change, then
    // merged again in the new place.
    const bool merged = range.Merged();
    if (merged) range.UnMergeCells();
    if (rows)
      ShiftRectRows(range, from, to, dest);
    else
      ShiftRectColumns(range, from, to, dest);
    if (merged) range.MergeCells();
  }
}

}  // namespace

void ClearCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column) {
  const TBlock b{top_row, bottom_row, left_column, right_column};
  TCells& cells = sheet.Cells();
  std::vector<std::pair<std::uint16_t, std::uint16_t>> doomed;
  for (int i = cells.Count() - 1; i >= 0; --i) {
    const TCellRecord& c = cells.RecordAt(i);
    if (b.Holds(c.Row, c.Col)) doomed.emplace_back(c.Row, c.Col);
  }
  for (const auto& [row, col] : doomed) cells.RemoveCell(row, col);
}

void MoveCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column,
                    int dest_top_row, int dest_left_column) {
  CopyOrMoveCells(sheet, {top_row, bottom_row, left_column, right_column}, dest_top_row, dest_left_column, true,
                  true);
}

void CopyCellsRange(TSheet& sheet, int top_row, int bottom_row, int left_column, int right_column,
                    int dest_top_row, int dest_left_column) {
  CopyOrMoveCells(sheet, {top_row, bottom_row, left_column, right_column}, dest_top_row, dest_left_column, false,
                  true);
}

void ClearRows(TSheet& sheet, int top_row, int bottom_row) { ClearItems(sheet, true, top_row, bottom_row); }

void DeleteRows(TSheet& sheet, int top_row, int bottom_row) {
  if (bottom_row < top_row) return;
  ClearRows(sheet, top_row, bottom_row);
  // When the deleted block reaches the last row nothing lies below it, and clearing is the whole
  // job.
  if (bottom_row < 65535) MoveRows(sheet, bottom_row + 1, 65535, top_row);
}

void InsertRows(TSheet& sheet, int row_after, int count) {
  if (count <= 0 || row_after >= 65535) return;
  // With row_after 4 and count 2, rows 5..65535 move to row 7, and the former rows 65534 and 65535
  // drop out. A row_after of -1 inserts before the first row.
  MoveRows(sheet, row_after + 1, 65535, row_after + count + 1);
}

void CopyRows(TSheet& sheet, int top_row, int bottom_row, int dest_top_row) {
  CopyOrMoveItems(sheet, true, top_row, bottom_row, dest_top_row, false);
}

void MoveRows(TSheet& sheet, int top_row, int bottom_row, int dest_top_row) {
  CopyOrMoveItems(sheet, true, top_row, bottom_row, dest_top_row, true);
}

void ClearColumns(TSheet& sheet, int left_column, int right_column) {
  ClearItems(sheet, false, left_column, right_column);
}

void DeleteColumns(TSheet& sheet, int left_column, int right_column) {
  if (right_column < left_column) return;
  ClearColumns(sheet, left_column, right_column);
  if (right_column < 255) MoveColumns(sheet, right_column + 1, 255, left_column);
}

void InsertColumns(TSheet& sheet, int column_after, int count) {
  if (count <= 0 || column_after >= 255) return;
  // The move's limit for columns is 255, so inserting 2 columns drops the former columns 254 and
  // 255.
  MoveColumns(sheet, column_after + 1, 255, column_after + count + 1);
}

void CopyColumns(TSheet& sheet, int left_column, int right_column, int dest_left_column) {
  CopyOrMoveItems(sheet, false, left_column, right_column, dest_left_column, false);
}

void MoveColumns(TSheet& sheet, int left_column, int right_column, int dest_left_column) {
  CopyOrMoveItems(sheet, false, left_column, right_column, dest_left_column, true);
}

void AutoFitColumns(TSheet& sheet, int left_column, int right_column, int top_row, int bottom_row,
                    int max_width_px) {
  // Zero means that no cell has asked for a width, and such columns are left alone at the end.
  std::vector<int> fitted(256, 0);
  TCells& cells = sheet.Cells();
  TCommonWorkbookCellData& data = cells.Common();
  for (int i = 0; i < cells.Count(); ++i) {
    const TCellRecord& r = cells.RecordAt(i);
    if (r.Col < left_column || r.Col > right_column || r.Row < top_row || r.Row > bottom_row) continue;
    const TCell cell = cells.ItemAt(i);
    // Widths are set only after this loop, so every cell is compared with its column's width from
    // before the fit.
    const int current = sheet.Columns().GetItem(r.Col).SizePx();
    int measure = MeasureRichText(cell.ValueAsString(), cell.Rotation(), cell.RichFormat(), data.FontTable,
                                  cell.FontTableIndex());
    // A wrapped text that fits still counts: at 90 pixels in a column of 120 it can narrow the
    // column to 90, while at 150 it is ignored.
    if ((cell.Wrap() && measure > current) || cell.Merged()) measure = 0;
    // The cap applies to each text: with a maximum of 100, texts of 80 and 130 pixels give a width
    // of 100.
    if (measure > 0) fitted[r.Col] = std::max(fitted[r.Col], std::min(measure, max_width_px));
  }
  for (int col = 0; col < 256; ++col)
    if (fitted[col] > 0) sheet.Columns().GetItem(col).SetSizePx(fitted[col]);
}

}  // namespace cv7
