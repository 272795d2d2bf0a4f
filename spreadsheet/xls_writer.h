// TXLSWriter: a workbook saved as a BIFF8 file (MS-XLS): the stream
// "Workbook" built record by record in memory (globals, then one substream
// per sheet), ending with its last record, enciphered when a password is
// in force (RC4), and handed once to the compound document layer.
//
// The link table is prepared when the writer is made (every sheet, range
// name, print area and print title, and what each cell formula refers to)
// and cleared when it goes. Nothing time- or random-dependent enters an
// unencrypted stream, so two saves of one workbook are byte-identical.
//
// Failures raise: EXLSError EXLS_NOSHEETS for a workbook without sheets,
// the formula compiler's EXLSError for a formula that does not compile
// (also at creation), Exception for a password over 15 characters,
// ECFileError when the document cannot be made or the file replaced; a
// failed save leaves an existing file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_crypto.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {

class TMSOData;
struct TCellHeader;

class TXLSWriter {
 public:
  // data_from_file: the workbook was read from a file, whose XF table
  // already begins with the style formats (no default block is written).
  explicit TXLSWriter(TWorkbook& workbook, bool data_from_file = false);
  ~TXLSWriter();
  TXLSWriter(const TXLSWriter&) = delete;
  TXLSWriter& operator=(const TXLSWriter&) = delete;

  // A protected workbook is enciphered with the default password of
  // MS-XLS, so that it opens without one.
  void SaveAs(const std::filesystem::path& path);
  void SaveAsProtected(const std::filesystem::path& path, WideView password);
  // The document's bytes; never applies the default password.
  std::vector<std::uint8_t> SaveToBytes();
  std::vector<std::uint8_t> SaveToBytesProtected(WideView password);
  // The Workbook stream alone, up to its last record, enciphered with a
  // password.
  std::vector<std::uint8_t> WorkbookStream(WideView password);

  // Progress from 0 to 1, clamped.
  std::function<void(double)> OnProgress;

 private:
  void PrepareLinkTable();
  void AddSheetNames(TSheet& sheet);
  void WriteWorkbook(std::string_view file_pass);
  void BuildSST();
  void WriteGlobals(std::string_view file_pass);
  void WriteLinkTable();
  void WriteSST();
  void WriteSheet(TSheet& sheet);
  void WritePageSetup(TSheet& sheet);
  void WriteColumnsAndRows(TSheet& sheet);
  void WriteCell(TSheet& sheet, int sheet_index, int cell_index);
  // A cell record of the header, then payload_size bytes of payload
  // (little-endian).
  void CellRecord(std::uint16_t rec_num, const TCellHeader& at, std::uint64_t payload, std::size_t payload_size);
  void WriteWindow(TSheet& sheet);
  void WriteMergedCells(TSheet& sheet);
  void RegisterValidationNames();
  void WriteDrawingGroup();
  void WriteSheetDrawing(TSheet& sheet);
  void WriteHyperlinks(TSheet& sheet);
  void WriteValidations(TSheet& sheet);
  // The body in the first record and, past kMaxContinuedData bytes, in
  // CONTINUE records.
  void RecordWithContinues(std::uint16_t rec_num, std::string_view body);
  void Record(std::uint16_t rec_num, std::string_view body);
  void DoProgress(double rate);

  TWorkbook& workbook_;
  bool data_from_file_;
  int default_xf_count_ = 0;
  // WINDOW1's active sheet: the only one whose WINDOW2 says it is shown.
  int active_sheet_ = 0;
  std::vector<std::uint8_t> out_;
  // Per sheet, per cell in cell order: the index in the string table, or
  // -1.
  std::vector<std::vector<std::int32_t>> sst_index_;
  std::unique_ptr<THashedStringList> sst_;
  std::vector<std::size_t> sheet_offsets_;
  // The pictures and comments of the save in progress.
  std::unique_ptr<TMSOData> mso_;
  double progress_ = 0;
  double progress_for_one_cell_ = 0;
};

// The sheets in the order of their names sorted as 8-bit strings (each
// sorted name maps back to the first sheet with that name).
std::vector<int> SortedSheetOrder(TWorkbook& workbook);

}  // namespace cv7
