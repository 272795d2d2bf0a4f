/*
 * Implements the workbook, its sheet collection and the single sheet. The collection owns the
 * sheets through unique pointers, so a sheet keeps its address when the list is reordered, and
 * references to it last until it is deleted or the list is cleared. A sheet reaches back through
 * its workbook to check its name and look up its index. New sheets are built and named before they
 * enter the list, and changes of order end in Renumber. The HTML and text exports pass a rectangle
 * to a writer made for that one call.
 */
#include "spreadsheet/xls_workbook.h"

#include <algorithm>

#include "platform/format.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_crypto.h"
#include "spreadsheet/xls_writer_html.h"

namespace cv7 {
namespace {

// Overwritten before it is let go, so no copy of a password lingers.
void WipePassword(AnsiString& password) {
  std::fill(password.begin(), password.end(), '\0');
  password.clear();
}

}  // namespace

// ---- sheet

TSheet::TSheet(TWorkbook& workbook)
    : workbook_(&workbook),
      cells_(workbook.CommonData()),
      columns_(workbook.CommonData(), cells_, false),
      rows_(workbook.CommonData(), cells_, true),
      ranges_(cells_),
      page_setup_(cells_) {
  // The row and column lists take cells_ in their constructors, so the link in the other direction
  // can only be made once all three exist.
  cells_.SetRowsColumns(&rows_, &columns_);
  // Gives -1 while the sheet is not yet in the list, as in Add and Copy; the collection sets the
  // real index after inserting it.
  UpdateIndex();
}

void TSheet::UpdateIndex() { index_ = workbook_->Sheets().IndexOf(*this); }

void TSheet::SetName(WideView name) {
  // Without this return CheckName would find the sheet itself under that name and refuse it as a
  // duplicate.
  if (name == name_) return;
  const TXLSErrorCode code = workbook_->Sheets().CheckName(name);
  if (code != TXLSErrorCode::EXLS_NOERROR) throw EXLSError(code);
  name_ = WideString(name);
}

void TSheet::ProtectWithMode(const AnsiString& password, std::uint16_t mode) {
  const std::uint16_t hash = SheetPasswordHash(password);  // refuses an over-long password first
  WipePassword(protect_password_);
  protect_password_ = password;
  protect_hash_ = hash;
  protect_mode_ = mode;
}

bool TSheet::UnProtect(const AnsiString& password) {
  // Hashes are compared, not the stored password, so this also works when only a hash was set
  // through SetProtectPasswordHash.
  if (SheetPasswordHash(password) != protect_hash_) return false;
  UnProtectWithoutPassword();
  return true;
}

void TSheet::UnProtectWithoutPassword() {
  WipePassword(protect_password_);
  protect_hash_ = 0;
  // The same mode that Protect passes, so the sheet is back at its initial state.
  protect_mode_ = 0x4400;
}

// Adds to what this sheet already holds, since nothing is cleared first: cells at other
// coordinates stay and the source's ranges are appended. Name, visibility, selection and
// protection are left alone.
void TSheet::AssignFrom(TSheet& source) {
  if (&source == this) return;
  for (int i = 0; i < source.cells_.Count(); ++i) {
    const TCell from = source.cells_.ItemAt(i);
    cells_.GetItem(from.Row(), from.Col()).AssignFrom(from);
  }
  for (TCustomRowCols* list : {&rows_, &columns_}) {
    // Picks the source list that matches the target, so one loop serves both rows and columns.
    TCustomRowCols& from_list = list == &rows_ ? source.rows_ : source.columns_;
    for (int i = 0; i < from_list.Count(); ++i) {
      const TRowCol from = from_list.ItemAt(i);
      list->GetItem(from.Index()).AssignFrom(from);
    }
  }
  for (int i = 0; i < source.ranges_.RangesCount(); ++i) ranges_.Add().AssignFrom(source.ranges_.GetItem(i));
  page_setup_.AssignFrom(source.page_setup_);
  page_breaks_.AddCellCoords(source.page_breaks_);
  for (int i = 0; i < source.images_.Count(); ++i) {
    const TXLSImage& image = source.images_.GetItem(i);
    // The picture is added anew from its file name and its four anchors; no other property of the
    // source image is passed on.
    images_.AddStretch(image.FileName(), image.LeftColumn(), image.TopRow(), image.RightColumn(),
                       image.BottomRow());
  }
  WindowOptions = source.WindowOptions;
}

void TSheet::GroupRows(std::uint16_t row_from, std::uint16_t row_to) {
  // The counter is an int because row_to may be 65535, where a 16-bit counter would wrap to 0 and
  // never pass the end. A row_from above row_to does nothing.
  for (int row = row_from; row <= row_to; ++row) rows_.GetItem(row).IncOutlineLevel();
}

void TSheet::GroupColumns(std::uint8_t column_from, std::uint8_t column_to) {
  // An int for the same reason as in GroupRows: an 8-bit counter could not get past column 255.
  for (int col = column_from; col <= column_to; ++col) columns_.GetItem(col).IncOutlineLevel();
}

void TSheet::UnGroupRows(std::uint16_t row_from, std::uint16_t row_to) {
  for (int row = row_from; row <= row_to; ++row) rows_.GetItem(row).DecOutlineLevel();
}

void TSheet::UnGroupColumns(std::uint8_t column_from, std::uint8_t column_to) {
  for (int col = column_from; col <= column_to; ++col) columns_.GetItem(col).DecOutlineLevel();
}

bool TSheet::FindMergedRectContainingCellCoord(std::uint16_t row, std::uint8_t column, TRangeRect& rect) {
  for (int i = 0; i < ranges_.RangesCount(); ++i) {
    const TRange& range = ranges_.GetItem(i);
    // Ranges that are not merged are skipped even if they cover the cell, and the first match in
    // list order ends the search.
    if (range.Merged() && range.FindRectContainingCellCoord(row, column, rect)) return true;
  }
  return false;
}

bool TSheet::FindMergedRectContainingCell(const TCell& cell, TRangeRect& rect) {
  return FindMergedRectContainingCellCoord(cell.Row(), static_cast<std::uint8_t>(cell.Col()), rect);
}

bool TSheet::GetUsedRect(TRangeRect& rect) {
  if (cells_.Count() == 0) return false;
  // The limits start reversed so that the first cell replaces them. Cells at row 2, column 5 and
  // row 7, column 3 give rows 2 to 7 and columns 3 to 5.
  int row_from = 65535, row_to = 0, col_from = 255, col_to = 0;
  for (int i = 0; i < cells_.Count(); ++i) {
    const TCellRecord& c = cells_.RecordAt(i);
    row_from = std::min<int>(row_from, c.Row);
    row_to = std::max<int>(row_to, c.Row);
    col_from = std::min<int>(col_from, c.Col);
    col_to = std::max<int>(col_to, c.Col);
  }
  rect.RowFrom = static_cast<std::uint16_t>(row_from);
  rect.RowTo = static_cast<std::uint16_t>(row_to);
  rect.ColumnFrom = static_cast<std::uint8_t>(col_from);
  rect.ColumnTo = static_cast<std::uint8_t>(col_to);
  return true;
}

void TSheet::Freeze(std::uint16_t row, std::uint8_t column) {
  // Row 0 with column 0 means no frozen panes; UnFreeze stores exactly that.
  WindowOptions.FreezePoint.Row = row;
  WindowOptions.FreezePoint.Column = column;
}

void TSheet::SaveAsHTML(const AnsiString& file_name) {
  TRangeRect used{};
  if (GetUsedRect(used)) SaveRectAsHTML(file_name, used);
}

void TSheet::SaveToStreamAsHTML(TStream& stream) {
  TRangeRect used{};
  if (GetUsedRect(used)) SaveRectToStreamAsHTML(stream, used);
}

void TSheet::SaveRectAsHTML(const AnsiString& file_name, const TRangeRect& rect) {
  TXLSWriterHTML(*this).Save(file_name, rect);
}

void TSheet::SaveRectToStreamAsHTML(TStream& stream, const TRangeRect& rect) {
  TXLSWriterHTML(*this).SaveToStream(stream, rect);
}

void TSheet::SaveAsTXT(const AnsiString& file_name, TTXTFileType type) {
  TRangeRect used{};
  if (GetUsedRect(used)) SaveRectAsTXT(file_name, type, used);
}

void TSheet::SaveToStreamAsTXT(TStream& stream, TTXTFileType type) {
  TRangeRect used{};
  if (GetUsedRect(used)) SaveRectToStreamAsTXT(stream, type, used);
}

void TSheet::SaveRectAsTXT(const AnsiString& file_name, TTXTFileType type, const TRangeRect& rect) {
  TXLSWriterTXT(*this).Save(file_name, type, rect);
}

void TSheet::SaveRectToStreamAsTXT(TStream& stream, TTXTFileType type, const TRangeRect& rect) {
  TXLSWriterTXT(*this).SaveToStream(stream, type, rect);
}

// ---- sheet collection

TSheet& TSheets::GetItem(int index) {
  if (index < 0 || index >= Count()) throw EListError("List index (" + std::to_string(index) + ") out of bounds !");
  return *sheets_[static_cast<std::size_t>(index)];
}

TXLSErrorCode TSheets::CheckName(WideView name) {
  // Accepts 1 to 255 UTF-16 units. Length is tested first, so an empty name reports the length
  // code, while a name that trims to nothing or is already taken reports the other one.
  if (name.empty() || name.size() >= 256) return TXLSErrorCode::EXLS_BADSHEETNAMELENGTH;
  if (TrimView(name).empty() || FindByName(name) != nullptr) return TXLSErrorCode::EXLS_BADSHEETNAME;
  return TXLSErrorCode::EXLS_NOERROR;
}

TSheet* TSheets::FindByName(WideView name) {
  for (const auto& sheet : sheets_)
    if (sheet->Name() == name) return sheet.get();
  return nullptr;
}

int TSheets::IndexOf(const TSheet& sheet) const {
  // Compares addresses, not names, so a sheet that is not in this list gives -1.
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == &sheet) return static_cast<int>(i);
  return -1;
}

void TSheets::Renumber() {
  for (auto& sheet : sheets_) sheet->UpdateIndex();
}

TSheet& TSheets::Add(WideView name) {
  // Checked before a sheet is built. SetName checks again, and the name still passes because the
  // new sheet is not in the list yet.
  const TXLSErrorCode code = CheckName(name);
  if (code != TXLSErrorCode::EXLS_NOERROR) throw EXLSError(code);
  auto sheet = std::make_unique<TSheet>(*workbook_);
  sheet->SetName(name);
  sheets_.push_back(std::move(sheet));
  // Appending moves no other sheet, so setting this one index replaces a full Renumber.
  sheets_.back()->index_ = Count() - 1;
  return *sheets_.back();
}

TSheet& TSheets::AddTo(int dest_index, WideView name) {
  // Tested before Add, so a bad position leaves no extra sheet behind. Count itself is allowed and
  // means the end: with three sheets, position 3 becomes valid for Move once Add has made four.
  if (dest_index < 0 || dest_index > Count()) RaiseListIndexError(dest_index);
  TSheet& sheet = Add(name);
  Move(Count() - 1, dest_index);
  return sheet;
}

void TSheets::Move(int source_index, int dest_index) {
  if (source_index < 0 || source_index >= Count()) RaiseListIndexError(source_index);
  if (dest_index < 0 || dest_index >= Count()) RaiseListIndexError(dest_index);
  // The pointer is taken out first so that erase removes an empty slot and does not destroy the
  // sheet.
  std::unique_ptr<TSheet> sheet = std::move(sheets_[static_cast<std::size_t>(source_index)]);
  sheets_.erase(sheets_.begin() + source_index);
  // dest_index is the final position, counted after the removal: moving 0 to 2 in A B C D leaves B
  // C D, then gives B C A D.
  sheets_.insert(sheets_.begin() + dest_index, std::move(sheet));
  Renumber();
}

TSheet& TSheets::Copy(int source_index, int dest_index, WideView new_name) {
  const TXLSErrorCode code = CheckName(new_name);
  if (code != TXLSErrorCode::EXLS_NOERROR) throw EXLSError(code);
  TSheet& source = GetItem(source_index);
  // Count is allowed here and puts the copy at the end.
  if (dest_index < 0 || dest_index > Count()) RaiseListIndexError(dest_index);
  auto sheet = std::make_unique<TSheet>(*workbook_);
  sheet->SetName(new_name);
  // Filled before it is inserted, so an exception while copying leaves the list of sheets as it
  // was.
  sheet->AssignFrom(source);
  TSheet& copy = *sheet;
  sheets_.insert(sheets_.begin() + dest_index, std::move(sheet));
  Renumber();
  return copy;
}

void TSheets::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  // Destroys the sheet, so references and pointers to it end here; the sheets behind it move down
  // by one.
  sheets_.erase(sheets_.begin() + index);
  Renumber();
}

void TSheets::DeleteByName(WideView name) {
  // An unknown name is ignored, unlike a bad index in Delete.
  if (TSheet* sheet = FindByName(name)) Delete(IndexOf(*sheet));
}

// ---- workbook

TWorkbook::TWorkbook(int sheet_count) : sheets_(*this) {
  // Names count from 1 and indexes from 0: Sheet1 is at index 0.
  for (int i = 1; i <= sheet_count; ++i) sheets_.Add(u"Sheet" + IntToStr(i));
  // A count of 0 is valid and gives a workbook without sheets, where GetItem(0) would raise.
  if (sheet_count > 0) sheets_.GetItem(0).Selected = true;
}

void TWorkbook::Clear() {
  // The sheets go first because their cells, rows and columns were built on the shared data
  // replaced below.
  sheets_.Clear();
  // The tables are assigned in place, so references handed out by FormatStrings, FontTable and
  // XFTable still refer to the live tables.
  data_.FormatStringsTable = TFormatStrings();
  data_.FontTable = TVirtualFontTable();
  data_.XFTable = TVirtualXFTable();
  link_table_.Clear();
  UnProtectWithoutPassword();
}

void TWorkbook::Protect(const AnsiString& password) {
  const std::uint16_t hash = SheetPasswordHash(password);  // refuses an over-long password first
  WipePassword(protect_password_);
  protect_password_ = password;
  protect_hash_ = hash;
}

bool TWorkbook::UnProtect(const AnsiString& password) {
  // Compares hashes as the sheet does; a wrong password leaves the protection in place.
  if (SheetPasswordHash(password) != protect_hash_) return false;
  UnProtectWithoutPassword();
  return true;
}

void TWorkbook::UnProtectWithoutPassword() {
  WipePassword(protect_password_);
  protect_hash_ = 0;
}

}  // namespace cv7
