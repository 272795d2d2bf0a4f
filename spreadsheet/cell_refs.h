// Cell addresses: A1 texts with their "$" marks, lists of cell coordinates,
// and the lists of rectangles on which ranges, merged areas, validations,
// names and print areas rest, with the adjustments that keep rectangles
// right when blocks of rows or columns move.
//
// Texts are UTF-16 and read case-blind. An A1 cell is accepted only when its
// column is A..IV and its row a decimal number 1..65536 (an optional "$"
// before each); anything else fails, so that a formula compiler can read
// such a text as a name instead.
//
// RelativeFlags as the A1 readers set them: bit 0 the (first) column had a
// "$", bit 1 the (first) row, bit 2 the second column, bit 3 the second row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

struct TCellCoord {
  std::uint16_t Row = 0;
  std::uint8_t Column = 0;
  std::uint8_t RelativeFlags = 0;
};

struct TRangeRect {
  std::uint16_t RowFrom = 0;
  std::uint16_t RowTo = 0;
  std::uint8_t ColumnFrom = 0;
  std::uint8_t ColumnTo = 0;
  std::uint8_t RelativeFlags = 0;
};

// 0 is A, 25 Z, 26 AA, 255 IV.
WideString ColumnToLetters(int column);
// False for an empty text, a character outside A..Z or more than three
// letters.
bool LettersToColumn(WideView letters, int& column);
// The whole text reads as a 32-bit integer (sign allowed).
bool TextToInteger(WideView text, std::int32_t& value);
bool ParseA1Cell(WideView text, TCellCoord& cell);
bool ParseA1Area(WideView text, TRangeRect& rect);

class TCellCoords {
 public:
  void Add(std::uint16_t row, std::uint8_t column) { items_.push_back({row, column, 0}); }
  void Remove(int index);
  void AddCellCoords(const TCellCoords& other);
  int ItemsCount() const { return static_cast<int>(items_.size()); }
  const TCellCoord& Items(int index) const;

 private:
  std::vector<TCellCoord> items_;
};

class TRangeRects {
 public:
  void AddRect(std::uint16_t row_from, std::uint16_t row_to, std::uint8_t column_from, std::uint8_t column_to);
  void AddRectRec(const TRangeRect& rect) { rects_.push_back(rect); }
  void AddRangeRects(const TRangeRects& other);
  // Flags kept.
  void SetRect(int index, std::uint16_t row_from, std::uint16_t row_to, std::uint8_t column_from,
               std::uint8_t column_to);
  // An index out of range is ignored.
  void DeleteRect(int index);
  void Clear() { rects_.clear(); }
  int RectsCount() const { return static_cast<int>(rects_.size()); }
  TRangeRect Rects(int index) const;
  // The last rectangle holding the cell.
  bool FindRectContainingCellCoord(int row, int column, TRangeRect& rect) const;
  // Moves (move_cells) or copies the rectangles wholly inside the block to
  // the block whose top-left cell is (dest_top_row, dest_left_column).
  void InternalShift(int top_row, int bottom_row, int left_column, int right_column, int dest_top_row,
                     int dest_left_column, bool move_cells);

 private:
  friend void ShiftRectRows(TRangeRects&, int, int, int);
  friend void ShiftRectColumns(TRangeRects&, int, int, int);
  std::vector<TRangeRect> rects_;
};

// The pieces between argument separators (XLSSettings()), each an A1 cell
// or area; false, with rects untouched, when any piece fails.
bool ParseA1RangeList(WideView text, TRangeRects& rects);
// The same; raises EXLSError EXLS_BADROWCOL on failure.
std::unique_ptr<TRangeRects> RangeListFromA1(WideView text);

// Rows (columns) first..last move so that first lands on dest.
void ShiftRectRows(TRangeRects& rects, int first, int last, int dest);
void ShiftRectColumns(TRangeRects& rects, int first, int last, int dest);

}  // namespace cv7
