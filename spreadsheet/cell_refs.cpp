/*
 * Converts between A1 texts and zero-based rows and columns, and adjusts lists of rectangles when
 * blocks of cells move. The readers build on one another: a range list is cut into areas, an area
 * into cells, a cell into column letters and a row number, and each hands over its result only
 * once its whole text is accepted. Shifting works in int, so that an edge may run below zero or
 * past the grid before it is clamped or its rectangle dropped, and only then is it narrowed to the
 * stored width.
 */
#include "spreadsheet/cell_refs.h"

#include <algorithm>

#include "platform/format.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_settings.h"

namespace cv7 {

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
// Knows capitals only, so callers pass the character through UpperAscii first.
bool IsLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Decimal digits only, 1..65536.
bool ParseRowNumber(WideView text, int& row) {
  // Five digits keep value at 99999 or less, so the sum cannot overflow.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value < 1 || value > 65536) return false;
  row = value - 1;
  return true;
}

// One axis of ShiftRectRows / ShiftRectColumns; false deletes the rectangle.
bool ShiftAxis(int& from, int& to, int first, int last, int dest, int maximum) {
  // The block first..last lands on dest..end. An edge inside the block travels with it and an edge
  // outside stays, so the rectangle can stretch or shrink: 5..9 with block 8..10 moved to 20
  // becomes 5..21.
  const int g = dest - first;
  const int end = dest + (last - first);
  const bool from_in = from >= first && from <= last;
  const bool to_in = to >= first && to <= last;
  if (from_in) {
    from += g;
    if (from < 0) from = 0;
    if (from > maximum) return false;
  }
  if (to_in) {
    to += g;
    if (to < 0) return false;
    if (to > maximum) to = maximum;
  }
  // With neither edge in the block, the rectangle gives way to what lands on it: 10..20 becomes
  // 10..14 when block 30..32 lands on 15, and 13..20 when block 0..4 lands on 8.
  if (!from_in && !to_in) {
    if (dest >= from && dest <= to) {
      if (dest - 1 < 0) return false;
      to = dest - 1;
    }
    if (end >= from && end <= to) {
      if (end + 1 > maximum) return false;
      from = end + 1;
    }
    // What now lies wholly between dest and first is deleted: moving block 10..20 up to 4 removes
    // a rectangle 5..6.
    const int low = std::min(dest, first);
    const int high = std::max(dest, first);
    if (from >= low && from <= high && to >= low && to <= high) return false;
  }
  // An edge that passed the other leaves nothing: 10..20 with block 5..12 moved to 30 becomes
  // 35..20 and is dropped.
  return to >= from;
}

// Clamps a shifted rectangle; false when it leaves the grid.
bool ShiftedCorners(const TRangeRect& r, int dr, int dc, TRangeRect& out) {
  int rf = r.RowFrom + dr, rt = r.RowTo + dr, cf = r.ColumnFrom + dc, ct = r.ColumnTo + dc;
  // Only the part outside the grid is cut off: rows 3..5 moved by -4 become -1..1 and then 0..1.
  if (rf < 0) rf = 0;
  if (rf >= 65536 || rt < 0) return false;
  if (rt > 65535) rt = 65535;
  if (cf < 0) cf = 0;
  if (cf >= 256 || ct < 0) return false;
  if (ct > 255) ct = 255;
  // Copying r first carries its RelativeFlags over.
  out = r;
  out.RowFrom = static_cast<std::uint16_t>(rf);
  out.RowTo = static_cast<std::uint16_t>(rt);
  out.ColumnFrom = static_cast<std::uint8_t>(cf);
  out.ColumnTo = static_cast<std::uint8_t>(ct);
  return true;
}

}  // namespace

WideString ColumnToLetters(int column) {
  WideString out;
  int n = column + 1;
  while (n > 0) {
    const int r = n % 26;
    n /= 26;
    if (r != 0) {
      out.insert(out.begin(), static_cast<char16_t>(64 + r));
    } else {
      // The letters stand for 1..26 with no zero, so a remainder of 0 is a Z that takes one from
      // the next place: column 51 gives n = 52, hence Z, and n drops from 2 to 1, which makes AZ.
      out.insert(out.begin(), u'Z');
      --n;
    }
  }
  return out;
}

bool LettersToColumn(WideView letters, int& column) {
  // Three letters reach at most 18278, for ZZZ, so sum cannot overflow. The limit of column IV is
  // left to the caller, as in ParseA1Cell.
  if (letters.empty() || letters.size() > 3) return false;
  int sum = 0;
  for (char16_t c : letters) {
    c = UpperAscii(c);
    if (!IsLetter(c)) return false;
    sum = sum * 26 + (c - 64);
  }
  column = sum - 1;
  return true;
}

bool TextToInteger(WideView text, std::int32_t& value) {
  std::size_t i = 0;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) i = 1;
  // Catches a sign without digits as well as an empty text.
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < u'0' || text[k] > u'9') return false;
  return TryStrToInt(text, value);
}

// For "$B$7" the flags are 3, the column 1 and the row 6. The row number must take up all the text
// after the letters and the optional "$".
bool ParseA1Cell(WideView text, TCellCoord& cell) {
  std::uint8_t flags = 0;
  std::size_t i = 0;
  if (i < text.size() && text[i] == u'$') {
    flags |= 1;
    ++i;
  }
  const std::size_t letters_start = i;
  while (i < text.size() && IsLetter(UpperAscii(text[i]))) ++i;
  int column = 0;
  if (!LettersToColumn(text.substr(letters_start, i - letters_start), column) || column > 255) return false;
  if (i < text.size() && text[i] == u'$') {
    flags |= 2;
    ++i;
  }
  int row = 0;
  if (!ParseRowNumber(text.substr(i), row)) return false;
  cell.Row = static_cast<std::uint16_t>(row);
  cell.Column = static_cast<std::uint8_t>(column);
  cell.RelativeFlags = flags;
  return true;
}

// A single cell fills both corners, marks included. Two corners are kept in the order written,
// without sorting.
bool ParseA1Area(WideView text, TRangeRect& rect) {
  TCellCoord first, second;
  const std::size_t colon = text.find(u':');
  if (colon == WideView::npos) {
    if (!ParseA1Cell(text, first)) return false;
    second = first;
  } else if (!ParseA1Cell(text.substr(0, colon), first) || !ParseA1Cell(text.substr(colon + 1), second)) {
    return false;
  }
  rect.RowFrom = first.Row;
  rect.ColumnFrom = first.Column;
  rect.RowTo = second.Row;
  rect.ColumnTo = second.Column;
  // Each corner takes two bits: "$A1:B$2" has flags 1 and 2, giving 1 + 2 * 4 = 9.
  rect.RelativeFlags = static_cast<std::uint8_t>(first.RelativeFlags + second.RelativeFlags * 4);
  return true;
}

bool ParseA1RangeList(WideView text, TRangeRects& rects) {
  const char16_t separator = XLSSettings().ArgSeparator;
  // Pieces gather here first so that a bad one leaves rects as it was. An empty piece is bad too,
  // so a leading, doubled or trailing separator fails the whole list.
  TRangeRects parsed;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    TRangeRect rect;
    if (!ParseA1Area(text.substr(start, end == WideView::npos ? WideView::npos : end - start), rect)) return false;
    parsed.AddRectRec(rect);
    if (end == WideView::npos) break;
    start = end + 1;
  }
  rects.AddRangeRects(parsed);
  return true;
}

std::unique_ptr<TRangeRects> RangeListFromA1(WideView text) {
  auto rects = std::make_unique<TRangeRects>();
  if (!ParseA1RangeList(text, *rects)) throw EXLSError(TXLSErrorCode::EXLS_BADROWCOL);
  return rects;
}

void TCellCoords::Remove(int index) {
  if (index < 0 || index >= ItemsCount()) RaiseListIndexError(index);
  items_.erase(items_.begin() + index);
}

void TCellCoords::AddCellCoords(const TCellCoords& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

const TCellCoord& TCellCoords::Items(int index) const {
  if (index < 0 || index >= ItemsCount()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

void TRangeRects::AddRect(std::uint16_t row_from, std::uint16_t row_to, std::uint8_t column_from,
                          std::uint8_t column_to) {
  rects_.push_back({row_from, row_to, column_from, column_to, 0});
}

void TRangeRects::AddRangeRects(const TRangeRects& other) {
  rects_.insert(rects_.end(), other.rects_.begin(), other.rects_.end());
}

void TRangeRects::SetRect(int index, std::uint16_t row_from, std::uint16_t row_to, std::uint8_t column_from,
                          std::uint8_t column_to) {
  if (index < 0 || index >= RectsCount()) RaiseListIndexError(index);
  TRangeRect& r = rects_[static_cast<std::size_t>(index)];
  r.RowFrom = row_from;
  r.RowTo = row_to;
  r.ColumnFrom = column_from;
  r.ColumnTo = column_to;
}

void TRangeRects::DeleteRect(int index) {
  if (index < 0 || index >= RectsCount()) return;
  rects_.erase(rects_.begin() + index);
}

TRangeRect TRangeRects::Rects(int index) const {
  if (index < 0 || index >= RectsCount()) RaiseListIndexError(index);
  return rects_[static_cast<std::size_t>(index)];
}

// The scan goes on after a match so that a later rectangle wins; rect is left untouched when none
// matches.
bool TRangeRects::FindRectContainingCellCoord(int row, int column, TRangeRect& rect) const {
  bool found = false;
  for (const TRangeRect& r : rects_) {
    if (row >= r.RowFrom && row <= r.RowTo && column >= r.ColumnFrom && column <= r.ColumnTo) {
      rect = r;
      found = true;
    }
  }
  return found;
}

void TRangeRects::InternalShift(int top_row, int bottom_row, int left_column, int right_column, int dest_top_row,
                                int dest_left_column, bool move_cells) {
  const int dr = dest_top_row - top_row;
  const int dc = dest_left_column - left_column;
  // Going down, an erase shifts only entries already handled, and copies appended at the end are
  // not visited and copied again.
  for (int i = RectsCount() - 1; i >= 0; --i) {
    const TRangeRect r = rects_[static_cast<std::size_t>(i)];
    const bool inside =
        r.RowFrom >= top_row && r.RowTo <= bottom_row && r.ColumnFrom >= left_column && r.ColumnTo <= right_column;
    if (!inside) continue;
    TRangeRect shifted;
    const bool fits = ShiftedCorners(r, dr, dc, shifted);
    // A moved rectangle with no part left on the grid is erased; in the same case a copy is just
    // not made.
    if (move_cells) {
      if (fits)
        rects_[static_cast<std::size_t>(i)] = shifted;
      else
        rects_.erase(rects_.begin() + i);
    } else if (fits) {
      rects_.push_back(shifted);
    }
  }
}

void ShiftRectRows(TRangeRects& rects, int first, int last, int dest) {
  for (int i = rects.RectsCount() - 1; i >= 0; --i) {
    TRangeRect& r = rects.rects_[static_cast<std::size_t>(i)];
    int from = r.RowFrom, to = r.RowTo;
    if (!ShiftAxis(from, to, first, last, dest, 65535)) {
      // After the erase r no longer refers to this rectangle, so the loop goes on without touching
      // it.
      rects.rects_.erase(rects.rects_.begin() + i);
      continue;
    }
    r.RowFrom = static_cast<std::uint16_t>(from);
    r.RowTo = static_cast<std::uint16_t>(to);
  }
}

// ShiftAxis returns true only with both edges in 0..255 here, so the narrowing at the end loses
// nothing.
void ShiftRectColumns(TRangeRects& rects, int first, int last, int dest) {
  for (int i = rects.RectsCount() - 1; i >= 0; --i) {
    TRangeRect& r = rects.rects_[static_cast<std::size_t>(i)];
    int from = r.ColumnFrom, to = r.ColumnTo;
    if (!ShiftAxis(from, to, first, last, dest, 255)) {
      rects.rects_.erase(rects.rects_.begin() + i);
      continue;
    }
    r.ColumnFrom = static_cast<std::uint8_t>(from);
    r.ColumnTo = static_cast<std::uint8_t>(to);
  }
}

}  // namespace cv7
