// The workbook's link table: the documents formulas refer to (this
// workbook, other workbooks, the add-in document) with their sheet names
// and defined names, and the extern-sheet items (document, first sheet,
// last sheet) that 3-D references and external names point through. BIFF8
// keeps it as the SUPBOOK, EXTERNSHEET, EXTERNNAME and NAME records
// (MS-XLS); the reader fills the table from them, the formula compiler
// turns reference texts into link parameters through it, the decoder asks
// it for the text of a sheet or name index, and the writer takes the record
// bodies from it.
//
// Safety rules of this unit:
//   1. Every reader of a record body checks each count against the bytes
//      left before reading or allocating, and raises EXLSError
//      EXLS_INVALIDLINKTABLE for a short or malformed body; the table keeps
//      what was added before and gains nothing from the failed record.
//   2. Extern-sheet, document, sheet and name indexes are range-checked
//      wherever they are used (CompileLinkText, ParseNameData).
//   3. ParseLinkText never raises; it adds documents, sheets, names and
//      items only for a reading that succeeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"

namespace cv7 {

enum TXLSLinkType : std::uint8_t {
  tlUnknown,
  tlLocalRef,
  tlLocalRect,
  tl3dRef,
  tl3dRefMsheet,
  tl3dRect,
  tlSheet,
  tlName,
  tlExternalName,
  tlExternal3dRef,
  tlExternal3dRect
};

struct TXLSLinkParameters {
  WideString LinkText;
  TXLSLinkType LinkType = tlUnknown;
  std::uint16_t ExternSheetIndex = 0;
  std::uint16_t RowFrom = 0, RowTo = 0;
  std::uint8_t ColumnFrom = 0, ColumnTo = 0;
  std::uint8_t RowFromIsAbsolute = 0, RowToIsAbsolute = 0, ColumnFromIsAbsolute = 0, ColumnToIsAbsolute = 0;
  std::uint16_t NameIndex = 0;
};

enum TXLSBuiltInName : std::uint8_t {
  binNoName,
  binConsolidateArea,
  binAutoOpen,
  binAutoClose,
  binExtract,
  binDatabase,
  binCriteria,
  binPrintArea,
  binPrintTitles,
  binRecorder,
  binDataForm,
  binAutoActivate,
  binAutoDeactivate,
  binSheetTitle,
  binFilterDatabase
};
WideString BuiltInNameText(TXLSBuiltInName name);
// The ordinal less 1; 255 for binNoName.
std::uint8_t BuiltInNameCode(TXLSBuiltInName name);

class TXLSLinkName {
 public:
  WideString Name;
  // For names of this workbook, the sheet its area lies on; -1 unknown.
  std::int16_t SheetIndex = -1;
  TXLSBuiltInName BuiltInName = binNoName;
  TRangeRects& Area() { return area_; }
  const TRangeRects& Area() const { return area_; }
  const std::string& RawData() const { return raw_data_; }
  void SetRawData(std::string raw) { raw_data_ = std::move(raw); }

 private:
  TRangeRects area_;
  std::string raw_data_;
};

class TXLSLinkDocument {
 public:
  WideString DocumentName;
  bool IsAddin = false;

  bool IsLocal() const { return is_local_; }
  bool IsExternal() const { return !is_local_ && !IsAddin; }
  const std::string& RawData() const { return raw_data_; }
  // Appends unless an identical name (same code units) is there.
  void AddSheetName(const WideString& name);
  int GetSheetIndex(WideView name) const;
  int SheetsCount() const { return static_cast<int>(sheet_names_.size()); }
  const WideString& SheetNames(int index) const;
  TXLSLinkName& AddName(const WideString& name, const TRangeRects* area, std::int16_t sheet_index,
                        TXLSBuiltInName built_in);
  TXLSLinkName& AddNameObject(std::unique_ptr<TXLSLinkName> name);
  int GetNameIndex(WideView name) const;
  int NamesCount() const { return static_cast<int>(names_.size()); }
  TXLSLinkName& Names(int index);
  const TXLSLinkName& Names(int index) const;
  void ClearData();

 private:
  friend class TXLSLinkTable;
  bool is_local_ = false;
  std::string raw_data_;
  std::vector<WideString> sheet_names_;
  std::vector<std::unique_ptr<TXLSLinkName>> names_;
};

struct TXLSLinkTableItem {
  std::uint16_t Document = 0;
  std::uint16_t FirstSheet = 0;
  std::uint16_t LastSheet = 0;
};

class TXLSLinkTable {
 public:
  TXLSLinkTable() { Clear(); }

  void Clear();
  void ClearLocalDocumentData();
  TXLSLinkDocument& LocalDocument() { return *local_; }
  int LocalDocumentIndex() const;
  int DocumentsCount() const { return static_cast<int>(documents_.size()); }
  TXLSLinkDocument& Documents(int index);
  const TXLSLinkDocument& Documents(int index) const;
  int ItemsCount() const { return static_cast<int>(items_.size()); }
  const TXLSLinkTableItem& Items(int index) const;

  int FindOrAddExternSheet(int document, int first_sheet, int last_sheet, bool create);
  int FindOrAddDocument(const WideString& name);
  void AddLocalSheetIndexes();

  // Record bodies as read.
  void AddSupbook(std::string_view body);
  void AddExternsheet(std::string_view body);
  void AddExternname(std::string_view body);
  void AddName(std::string_view body);
  bool ParseNameData(TXLSLinkName& name);

  // Record bodies to write.
  std::string GetSupbookData(int document_index) const;
  std::string GetExternsheetData() const;
  std::string GetExternalNameData(int document_index, int name_index) const;
  std::string GetNameData(int name_index);

  bool ParseLinkText(TXLSLinkParameters& link);
  // Raises EXLSError EXLS_INVALIDLINKTABLE for an index the table lacks.
  bool CompileLinkText(TXLSLinkParameters& link) const;

 private:
  bool ParseSheetReference(WideView sheet_part, WideView cell_part, TXLSLinkParameters& link);
  bool ParseExternalReference(WideView book_and_sheet, WideView cell_part, TXLSLinkParameters& link);
  bool ParseNameReference(WideView text, TXLSLinkParameters& link);

  std::vector<std::unique_ptr<TXLSLinkDocument>> documents_;
  std::vector<TXLSLinkTableItem> items_;
  TXLSLinkDocument* local_ = nullptr;
};

// The MS-XLS virtual-path encoding of a document path (UTF-16 bytes) and
// its decoding (from UTF-16 units, or 8-bit characters when !wide).
std::string EncodeDocumentPath(WideView path);
WideString DecodeDocumentPath(WideView encoded, bool wide);

}  // namespace cv7
