// TXLSReader: a BIFF8 file (MS-XLS) read into a workbook: the stream
// "Workbook" of a compound document taken into memory whole (its size
// checked against the document's), its records read one after the other,
// deciphered after FILEPASS with the password given or the default one,
// and turned into sheets, cells, rows, columns, formats, names, page setup,
// protection and merged areas. Formula tokens become texts and defined
// names ranges and print settings once the stream has been read.
//
// Safety rules of this unit:
//   1. Every record body is untrusted: readers check counts against the
//      bytes left; SST, XF, font and format indexes are range-checked, and a
//      record naming a cell outside the grid or a sheet that does not exist
//      is passed over.
//   2. A record cut by the end of the stream raises EXLSError
//      EXLS_DAMAGEDFILE; what was read before it stays in the workbook.
//   3. Merged areas stay rectangles; they are never spread over cells.
//   4. Paths met in the file are kept, never opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {

struct TReaderOptions {
  bool ReadEmptyCells = true;
  bool ReadRowFormats = true;
  bool ReadColumnFormats = true;
  bool ReadFormulas = true;
  bool RaiseErrorOnReadUnknownFormula = false;
  bool ReadDrawings = true;
};

class TBIFFStream;
struct TCellHeader;
class TCFile;
class TMSOData;
class TPtgParser;

class TXLSReader {
 public:
  TXLSReader(TWorkbook& workbook, TReaderOptions options = {});
  ~TXLSReader();
  TXLSReader(const TXLSReader&) = delete;
  TXLSReader& operator=(const TXLSReader&) = delete;

  // The workbook is emptied first. ECFileError when the document cannot be
  // opened; EXLSError EXLS_STREAMNOTFOUND without a "Workbook" stream;
  // Exception for a FILEPASS that neither password opens.
  void ReadFromFile(const std::filesystem::path& path, WideView password);
  void ReadFromBytes(std::span<const std::uint8_t> document, WideView password);

  // 8 for a compound document holding "Workbook", else 0; never raises.
  static int GetFileVersion(const std::filesystem::path& path);
  // From the first five records of the Workbook stream: 0 without FILEPASS
  // or when the default password of MS-XLS opens the file, 10 for RC4
  // encryption under another password, -1 for any other encryption. Raises
  // as ReadFromFile does when the document or its stream is missing.
  static int GetFileProtectionMethod(const std::filesystem::path& path);

  std::function<void(double)> OnProgress;

 private:
  void ReadDocument(const TCFile& document);
  void ReadWorkbookStream(std::span<const std::uint8_t> stream);
  bool Fetch();
  // The data of the current record and of the CONTINUE records after it.
  std::vector<std::string> DataWithContinues();
  void Dispatch();
  bool DispatchGlobals(std::uint16_t rec_num, std::string_view data);
  bool DispatchSheet(std::uint16_t rec_num, std::string_view data);
  bool DispatchCells(std::uint16_t rec_num, std::string_view data);
  void ReadFont(std::string_view data);
  void ReadXFRecord(std::string_view data);
  void ReadColInfoRecord(std::string_view data);
  void ReadRowRecord(std::string_view data);
  void ReadFormulaRecord(std::string_view data);
  void ReadStringRecord();
  void ReadBlank(std::uint16_t row, std::uint16_t col, std::uint16_t xf);
  void SetCell(std::uint16_t row, std::uint16_t col, std::uint16_t xf, const TCellValue& value);
  // A LABELSST cell: the shared string's entry in the sheet's texts is held
  // from its first cell of the sheet until the sheet ends.
  void SetSharedString(const TCellHeader& at, std::uint32_t index);
  void ReleaseHeldTexts();
  void ReserveCells(TSheet& sheet, std::string_view dimensions);
  void ApplyCellFormat(TCell& cell, std::uint16_t xf);
  // The cell format's number format is a date format (cached per index
  // until the next XF or FORMAT record).
  bool IsDateXF(std::uint16_t xf);
  TSheet* CurrentSheet();
  void AfterRead();
  // Drawings, hyperlinks and validations of the current sheet.
  bool DispatchObjects(std::uint16_t rec_num, std::string_view data);
  void ReadDrawingGroup();
  void ReadObj(std::string_view data, int sheet_index);
  void ReadTextObject(std::string_view data, int sheet_index);
  void ReadHyperlinkRecord(TSheet& sheet);
  void ReadDVRecord(TSheet& sheet);
  void NamesToRanges();
  void FormulasToTexts();

  TWorkbook& workbook_;
  TReaderOptions options_;
  WideString password_;
  TBIFFStream* stream_ = nullptr;
  bool pending_ = false;
  int bof_eof_counter_ = 0;
  bool globals_read_ = false;
  int current_sheet_ = 0;
  bool font_records_exist_ = false;
  bool xf_records_exist_ = false;
  int string_row_ = -1, string_col_ = -1, string_xf_ = -1;
  static constexpr std::int8_t kDateUnknown = -1;
  std::vector<std::int8_t> date_xfs_;  // per XF index: 1 date, 0 not, or kDateUnknown
  std::vector<TCellValue> sst_;  // made once for all the cells that show them
  static constexpr std::uint32_t kNotHeld = 0xFFFFFFFFu;
  TCells* held_cells_ = nullptr;
  std::vector<std::uint32_t> held_ids_;       // per entry of sst_, or kNotHeld
  std::vector<std::uint32_t> held_indexes_;  // the entries held in held_cells_
  std::vector<std::string> formulas_;
  std::unique_ptr<TPtgParser> ptg_parser_;
  // The drawing data gathered while reading (with ReadDrawings).
  std::unique_ptr<TMSOData> mso_;
};

}  // namespace cv7
