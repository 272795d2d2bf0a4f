// The workbook model: the workbook with the tables all its sheets share
// (number formats, fonts, cell formats, the link table and the palette) and
// its protection; the ordered collection of sheets, which refuses bad and
// duplicate names; and the sheet with everything that lies on one worksheet
// (cells, rows, columns, ranges, page setup and breaks, pictures,
// validations, comments), its name, visibility, window options and
// protection.
//
// Sheet indexes are renumbered after every insertion, move and deletion, so
// Index() is always the sheet's position. A protection password is checked
// before anything is stored: a refused one changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_comments.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/cell_validations.h"
#include "spreadsheet/link_table.h"
#include "spreadsheet/page_setup.h"
#include "spreadsheet/sheet_items.h"
#include "spreadsheet/workbook_cell_data.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_images.h"
#include "spreadsheet/xls_ranges.h"
#include "spreadsheet/xls_writer_txt.h"

namespace cv7 {

struct TSheetWindowOptions {
  bool DisplayGrids = true;
  bool DisplayRightToLeft = false;
  bool DisplayRowColHeaders = true;
  bool DisplayZero = true;
  TCellCoord FreezePoint{};
  std::uint8_t ZoomPercent = 100;
  bool PageBreakPreview = false;
};

class TWorkbook;

class TSheet {
 public:
  explicit TSheet(TWorkbook& workbook);
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;

  TWorkbook& Workbook() const { return *workbook_; }
  TCells& Cells() { return cells_; }
  TCustomRowCols& Rows() { return rows_; }
  TCustomRowCols& Columns() { return columns_; }
  TRanges& Ranges() { return ranges_; }
  TPageSetup& PageSetup() { return page_setup_; }
  TCellCoords& PageBreaks() { return page_breaks_; }
  TXLSImages& Images() { return images_; }
  TCellValidations& CellValidations() { return validations_; }
  TCellComments& CellComments() { return comments_; }

  int Index() const { return index_; }
  void UpdateIndex();
  const WideString& Name() const { return name_; }
  // Raises EXLS_BADSHEETNAMELENGTH or EXLS_BADSHEETNAME for a name the
  // workbook refuses; the sheet's own current name changes nothing.
  void SetName(WideView name);
  bool Visible = true;
  bool Selected = false;
  TSheetWindowOptions WindowOptions;

  bool IsProtected() const { return protect_hash_ != 0; }
  std::uint16_t ProtectPasswordHash() const { return protect_hash_; }
  void SetProtectPasswordHash(std::uint16_t hash) { protect_hash_ = hash; }
  std::uint16_t ProtectMode() const { return protect_mode_; }
  void SetProtectMode(std::uint16_t mode) { protect_mode_ = mode; }
  // A password over 15 characters raises Exception "Sheet protection
  // password must have 0-15 characters." and changes nothing.
  void Protect(const AnsiString& password) { ProtectWithMode(password, 0x4400); }
  void ProtectWithMode(const AnsiString& password, std::uint16_t mode);
  bool UnProtect(const AnsiString& password);
  void UnProtectWithoutPassword();

  // Cells, rows, columns, ranges, page setup, page breaks, pictures (by
  // file name and anchors) and window options of source.
  void AssignFrom(TSheet& source);
  void GroupRows(std::uint16_t row_from, std::uint16_t row_to);
  void GroupColumns(std::uint8_t column_from, std::uint8_t column_to);
  void UnGroupRows(std::uint16_t row_from, std::uint16_t row_to);
  void UnGroupColumns(std::uint8_t column_from, std::uint8_t column_to);
  // The first rectangle of a merged range holding the cell.
  bool FindMergedRectContainingCellCoord(std::uint16_t row, std::uint8_t column, TRangeRect& rect);
  bool FindMergedRectContainingCell(const TCell& cell, TRangeRect& rect);
  // The rows and columns of the stored cells; false, rect untouched, when
  // there is none.
  bool GetUsedRect(TRangeRect& rect);
  void Freeze(std::uint16_t row, std::uint8_t column);
  void UnFreeze() { Freeze(0, 0); }

  // Text exports of the used area (nothing written, no file made, when the
  // sheet has no stored cell) or of a given rectangle; files are replaced
  // through a temporary file (EWriteError on failure).
  void SaveAsHTML(const AnsiString& file_name);
  void SaveToStreamAsHTML(TStream& stream);
  void SaveRectAsHTML(const AnsiString& file_name, const TRangeRect& rect);
  void SaveRectToStreamAsHTML(TStream& stream, const TRangeRect& rect);
  void SaveAsTXT(const AnsiString& file_name, TTXTFileType type);
  void SaveToStreamAsTXT(TStream& stream, TTXTFileType type);
  void SaveRectAsTXT(const AnsiString& file_name, TTXTFileType type, const TRangeRect& rect);
  void SaveRectToStreamAsTXT(TStream& stream, TTXTFileType type, const TRangeRect& rect);

 private:
  friend class TSheets;
  TWorkbook* workbook_;
  TCells cells_;
  TCustomRowCols columns_;
  TCustomRowCols rows_;
  TRanges ranges_;
  int index_ = -1;
  WideString name_;
  TPageSetup page_setup_;
  TCellCoords page_breaks_;
  TXLSImages images_;
  AnsiString protect_password_;
  std::uint16_t protect_hash_ = 0;
  std::uint16_t protect_mode_ = 0x4400;
  TCellValidations validations_;
  TCellComments comments_;
};

class TSheets {
 public:
  explicit TSheets(TWorkbook& workbook) : workbook_(&workbook) {}

  int Count() const { return static_cast<int>(sheets_.size()); }
  // EListError "List index (<index>) out of bounds !" outside the list.
  TSheet& GetItem(int index);
  TSheet& Add(WideView name);
  TSheet& AddTo(int dest_index, WideView name);
  void Move(int source_index, int dest_index);
  TSheet& Copy(int source_index, int dest_index, WideView new_name);
  void Delete(int index);
  void DeleteByName(WideView name);
  void Clear() { sheets_.clear(); }
  // Exact, case-sensitive comparison.
  TSheet* FindByName(WideView name);
  TXLSErrorCode CheckName(WideView name);
  int IndexOf(const TSheet& sheet) const;

 private:
  void Renumber();
  TWorkbook* workbook_;
  std::vector<std::unique_ptr<TSheet>> sheets_;
};

class TWorkbook {
 public:
  explicit TWorkbook(int sheet_count);
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  TSheets& Sheets() { return sheets_; }
  TFormatStrings& FormatStrings() { return data_.FormatStringsTable; }
  TVirtualFontTable& FontTable() { return data_.FontTable; }
  TVirtualXFTable& XFTable() { return data_.XFTable; }
  TXLSLinkTable& LinkTable() { return link_table_; }
  TXLPalette& Palette() { return data_.Palette; }
  TCommonWorkbookCellData& CommonData() { return data_; }

  TSheet* SheetByName(WideView name) { return sheets_.FindByName(name); }
  void SetProcessingState(TXLSProcessingState state) { data_.ProcessingState = state; }
  // No sheet, new empty tables, no protection; palette and processing state
  // stay.
  void Clear();

  bool IsProtected() const { return protect_hash_ != 0; }
  std::uint16_t ProtectPasswordHash() const { return protect_hash_; }
  void SetProtectPasswordHash(std::uint16_t hash) { protect_hash_ = hash; }
  void Protect(const AnsiString& password);
  bool UnProtect(const AnsiString& password);
  void UnProtectWithoutPassword();

 private:
  TCommonWorkbookCellData data_;
  TXLSLinkTable link_table_;
  AnsiString protect_password_;
  std::uint16_t protect_hash_ = 0;
  TSheets sheets_;
};

}  // namespace cv7
