// The content of a sheet: its cells (keyed by row and column), and the rows
// and columns that have a size, a format, an outline level or a hidden flag
// of their own. Each collection holds only what differs from the defaults,
// in the order it was first changed (the order the writer uses).
//
// GetItem answers a handle (TCell, TRow, TColumn): the collection and the
// key. For a position without an item the handle reads as a new item (a new
// cell takes the formats of its row and column) and its first change that
// makes it differ from the defaults stores it. Handles never dangle: any
// number may be held at once, and one whose item was removed reads as new.
//
// Formatting properties (item_formats.h) set on a row or column pass on to
// the stored cells of that row or column, visited in the order they were
// stored; Merged and Locked change the row or column alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/cell_texts.h"
#include "spreadsheet/cell_value.h"
#include "spreadsheet/item_formats.h"
#include "spreadsheet/workbook_cell_data.h"
#include "spreadsheet/xls_containers.h"

namespace cv7 {

enum TCellHyperlinkType : std::uint8_t { hltAuto, hltURL, hltFile, hltUNC, hltCurrentWorkbook };

// The optional properties of a cell, apart so that a plain cell stays small.
struct TCellExtras {
  std::string Formula;
  WideString Hyperlink;
  TCellHyperlinkType HyperlinkType = hltAuto;
  std::string RichFormat;
};

// A hyperlink over a range of cells, as a file may give one: kept as the
// rectangle, never as a link per cell. A cell of the range without a link
// of its own reads as having it.
struct TCellHyperlinkRange {
  TRangeRect Area;
  WideString Link;
  TCellHyperlinkType Type = hltURL;
};

// A cell's value as the store keeps it: the kind (the alternative of
// TCellValue::Storage) and, in Bits, the number in place or, for a text,
// the number of its entry in the sheet's texts (TCells::Texts). TCells
// answers it as a TCellValue (ValueOf).
struct TStoredCellValue {
  std::uint8_t Kind = 0;
  std::uint64_t Bits = 0;
  bool IsText() const { return Kind == kAnsiKind || Kind == kWideKind; }
  std::uint32_t TextId() const { return static_cast<std::uint32_t>(Bits); }

  static constexpr std::uint8_t kAnsiKind = 14, kWideKind = 15;
};

struct TCellRecord {
  std::uint16_t Row = 0;
  std::uint16_t Col = 0;
  int XF = 0;
  TStoredCellValue Value;
  std::unique_ptr<TCellExtras> Extras;
};

struct TRowColRecord {
  std::uint16_t Index = 0;
  int XF = 0;
  std::uint8_t OutlineLevel = 0;
  double Size = 0;  // points for a row, characters for a column
  int SizePx = 0;
  bool Hidden = false;
  bool Changed = false;
  bool SizeChanged = false;
};

class TCells;
class TCustomRowCols;

class TCell : public TFormattingProperties<TCell> {
 public:
  TCell(TCells& owner, std::uint16_t row, std::uint16_t col) : owner_(&owner), row_(row), col_(col) {}

  std::uint16_t Row() const { return row_; }
  std::uint16_t Col() const { return col_; }
  bool Stored() const { return Record() != nullptr; }

  TCellValue Value() const;
  // Raises EXLS_BADCELLVALUE for a string over 65535 characters. A date
  // into a "General" cell gives it the format "mm/dd/yy"; any value but
  // null stores the cell.
  void SetValue(const TCellValue& value);
  void SetValue(TCellValue&& value);
  // As SetValue with the text of an entry held through TCells::HoldText,
  // without looking the text up.
  void SetHeldText(std::uint32_t id);
  // SetValue (or SetHeldText), then SetXFTableIndex(xf), with one look-up
  // of the cell for both (a cell read from a file).
  void SetValueAndXF(const TCellValue& value, int xf);
  void SetHeldTextAndXF(std::uint32_t id, int xf);
  std::string Formula() const;
  // An empty text removes the formula; stores the cell when it changed.
  void SetFormula(std::string_view formula);
  WideString Hyperlink() const;
  // Blue and underlined; an empty cell takes the link text as its value.
  void SetHyperlink(WideView link);
  TCellHyperlinkType HyperlinkType() const;
  // Kept only on a stored cell.
  void SetHyperlinkType(TCellHyperlinkType type);
  std::string RichFormat() const;
  void SetRichFormat(std::string_view rich_format);
  // The value in the cell's number format.
  WideString ValueAsString() const;

  // Removes a stored cell; the handle then reads as a new cell.
  void Clear();
  // Source's value, properties and format; stores the cell when source is
  // stored.
  void AssignFrom(const TCell& source);
  // The cell stored with this value, these properties and this format.
  void AssignFromData(const TCellValue& value, const TCellExtras* extras, int xf);

  // For the formatting properties.
  TCommonWorkbookCellData& Common() const;
  int XFTableIndex() const;
  void SetXFTableIndex(int xf);
  void ApplyXF(const TXFChange& change);
  void ApplyOwnXF(const TXFChange& change) { ApplyXF(change); }
  void ApplyFont(const TFontChange& change);

 private:
  TCellRecord* Record() const;
  TCellRecord& StoredRecord();
  TCellExtras& Extras();
  void TakeXF(int xf, bool store);
  // The stored record the value goes to (nullptr when a null value leaves
  // a cell unstored), after a date's format is set.
  TCellRecord* RecordForValue(const TCellValue& value);
  TCellRecord& HeldTextRecord(std::uint32_t id);

  TCells* owner_;
  std::uint16_t row_;
  std::uint16_t col_;
};

class TCells {
 public:
  explicit TCells(TCommonWorkbookCellData& common);
  TCells(const TCells&) = delete;
  TCells& operator=(const TCells&) = delete;
  ~TCells();
  // The rows and columns whose formats new cells take over.
  void SetRowsColumns(TCustomRowCols* rows, TCustomRowCols* columns);

  // Raises EXLS_BADROWCOL for a column above 255.
  TCell GetItem(int row, int column);
  std::optional<TCell> Find(int row, int column);
  TCell ItemAt(int index);
  const TCellRecord& RecordAt(int index);
  int Count() const;
  void Clear();
  TCommonWorkbookCellData& Common() const { return *common_; }
  // The value of a stored record of this collection.
  TCellValue ValueOf(const TCellRecord& record) const;
  // The texts the records' text values refer to.
  const TCellTexts& Texts() const;
  // For a caller that stores one text into many cells (a file's shared
  // strings): the text's entry in Texts(), held for the caller until
  // ReleaseText, for TCell::SetHeldText. Raises EXLS_BADCELLVALUE for a
  // value that is no text or a text over 65535 characters.
  std::uint32_t HoldText(const TCellValue& text);
  void ReleaseText(std::uint32_t id);
  // Room for count more cells made at once, instead of by doubling, before
  // many are stored.
  void ReserveCells(std::size_t count);
  std::vector<TCellHyperlinkRange>& HyperlinkRanges() { return hyperlink_ranges_; }
  // The last hyperlink range holding the cell, or nullptr.
  const TCellHyperlinkRange* HyperlinkRangeOf(std::uint16_t row, std::uint16_t col) const;

  static std::string Key(std::uint16_t row, std::uint16_t col);
  // The stored cell at a list position takes another row and column; it
  // keeps its place in the list. Block moves use it.
  void ChangeCellPosition(int index, std::uint16_t row, std::uint16_t col);
  void RemoveCell(std::uint16_t row, std::uint16_t col) { Remove(row, col); }
  // Calls visit with each stored cell of a row (or column), in the order
  // the cells were stored.
  void ForEachInRow(std::uint16_t row, const std::function<void(TCell&)>& visit);
  void ForEachInColumn(std::uint16_t col, const std::function<void(TCell&)>& visit);

 private:
  friend class TCell;
  TCellRecord* Record(std::uint16_t row, std::uint16_t col);
  TCellRecord& Store(std::uint16_t row, std::uint16_t col, int xf);
  void Remove(std::uint16_t row, std::uint16_t col);
  // The format a new cell at (row, col) takes from its row and column.
  int InheritedXF(std::uint16_t row, std::uint16_t col);

  // The stored cells in the order they were stored, indexed by position,
  // by row and column, and per row and per column (sheet_items.cpp).
  class TStore;

  TCommonWorkbookCellData* common_;
  TCustomRowCols* rows_ = nullptr;
  TCustomRowCols* columns_ = nullptr;
  std::unique_ptr<TStore> items_;
  std::vector<TCellHyperlinkRange> hyperlink_ranges_;
};

// A row or a column.
class TRowCol : public TFormattingProperties<TRowCol> {
 public:
  TRowCol(TCustomRowCols& owner, std::uint16_t index) : owner_(&owner), index_(index) {}

  std::uint16_t Index() const { return index_; }
  bool Stored() const { return Record() != nullptr; }
  std::uint8_t OutlineLevel() const { return Data().OutlineLevel; }
  bool Changed() const { return Data().Changed; }
  bool SizeChanged() const { return Data().SizeChanged; }
  bool Hidden() const { return Data().Hidden; }
  // True hides and stores; false unhides a hidden item (and stores it) and
  // changes nothing on one never hidden.
  void SetHidden(bool hidden);
  void IncOutlineLevel();
  void DecOutlineLevel();

  // Row: height in points and pixels; column: width in characters and
  // pixels.
  double Size() const { return Data().Size; }
  int SizePx() const { return Data().SizePx; }
  void SetSize(double size);
  void SetSizePx(int size_px);
  double VisibleSize() const { return Hidden() ? 0 : Size(); }
  int VisibleSizePx() const { return Hidden() ? 0 : SizePx(); }
  // The size stops being custom (a row's auto-fit; nothing is measured).
  void AutoFit();
  // Back to the default size, visibility and format; the outline level and
  // the two flags stay.
  void Reset();
  void AssignFrom(const TRowCol& source);
  // The same from a record (of a row when the item is a row, else of a
  // column).
  void AssignFromRecord(const TRowColRecord& source);
  // AssignFromRecord, then SetSize(size) or, without a size, AutoFit(),
  // with one look-up of the item for all three (a row read from a file).
  void AssignFromRecordSized(const TRowColRecord& source, std::optional<double> size);

  TCommonWorkbookCellData& Common() const;
  int XFTableIndex() const { return Data().XF; }
  void ApplyXF(const TXFChange& change);
  void ApplyOwnXF(const TXFChange& change);
  void ApplyFont(const TFontChange& change);

 private:
  const TRowColRecord* Record() const;
  TRowColRecord& StoredRecord();
  TRowColRecord Data() const;
  // SetSize and AssignFromRecord on the stored record itself.
  void Resize(TRowColRecord& r, double size) const;
  TRowColRecord& AssignInPlace(const TRowColRecord& source);
  void ForEachCell(const std::function<void(TCell&)>& visit) const;

  TCustomRowCols* owner_;
  std::uint16_t index_;
};
using TRow = TRowCol;
using TColumn = TRowCol;

class TCustomRowCols {
 public:
  // is_rows: rows (sizes in points) or columns (sizes in characters).
  TCustomRowCols(TCommonWorkbookCellData& common, TCells& cells, bool is_rows);

  // The index is taken as 16 bits; no range check.
  TRowCol GetItem(int index) { return TRowCol(*this, static_cast<std::uint16_t>(index)); }
  bool Exists(int index) const;
  std::optional<TRowCol> Find(int index);
  TRowCol ItemAt(int index);
  const TRowColRecord& RecordAt(int index);
  int Count() const { return items_.Count(); }
  void Clear() { items_.Clear(); }
  bool IsRows() const { return is_rows_; }
  TCommonWorkbookCellData& Common() const { return *common_; }
  // The record of a new item at index.
  TRowColRecord NewRecord(std::uint16_t index) const;
  const TRowColRecord* Record(std::uint16_t index) const;

  static std::string Key(std::uint16_t index);
  // The stored item at a list position takes another index; it keeps its
  // place in the list. Block moves use it.
  void ChangeIndex(int list_index, std::uint16_t index);
  void Remove(std::uint16_t index) { items_.RemoveItemByKey(Key(index)); }

 private:
  friend class TRowCol;
  TRowColRecord& Store(std::uint16_t index);

  TCommonWorkbookCellData* common_;
  TCells* cells_;
  bool is_rows_;
  THashedList<TRowColRecord> items_;
};

}  // namespace cv7
