// TXLSFile: the one object through which a caller uses the spreadsheet
// library: it owns a workbook, holds the options with which files are read
// and the progress event, sets the library-wide code page and list
// separator, and opens and saves BIFF8 files and streams with or without a
// password. Reading and writing are done by a reader or writer made for the
// one call.
//
// Nothing is caught here: the reader's and writer's failures reach the
// caller unchanged. DataFromFile is true only after an open that read
// something and returned normally.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/base_types.h"
#include "platform/stream.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {

class TXLSFile {
 public:
  // One selected sheet, "Sheet1"; the system's code page and the locale's
  // list separator become the library-wide settings.
  TXLSFile();
  TXLSFile(const TXLSFile&) = delete;
  TXLSFile& operator=(const TXLSFile&) = delete;

  TWorkbook& Workbook() { return workbook_; }
  bool DataFromFile() const { return data_from_file_; }
  TReaderOptions& ReaderOptions() { return options_; }
  std::function<void(double)> OnProgress;

  std::uint16_t CodePage() const { return code_page_; }
  void SetCodePage(std::uint16_t code_page);
  char16_t ListSeparator() const { return list_separator_; }
  void SetListSeparator(char16_t separator);

  // An empty password writes plain, unless the workbook is protected (then
  // the default password of MS-XLS).
  void SaveAs(const std::filesystem::path& path) { SaveAsProtected(path, u""); }
  void SaveAsProtected(const std::filesystem::path& path, WideView password);
  // Written at the stream's position; an empty password never enciphers.
  void SaveToStream(TStream& stream) { SaveToStreamProtected(stream, u""); }
  void SaveToStreamProtected(TStream& stream, WideView password);

  void OpenFile(const std::filesystem::path& path) { OpenProtectedFile(path, u""); }
  void OpenProtectedFile(const std::filesystem::path& path, WideView password);
  // The stream from its start to its end; no stream changes nothing, not
  // even DataFromFile.
  void OpenStream(TStream* stream) { OpenProtectedStream(stream, u""); }
  void OpenProtectedStream(TStream* stream, WideView password);

  // No sheet, new tables, DataFromFile false.
  void Clear();

 private:
  TWorkbook workbook_;
  bool data_from_file_ = false;
  TReaderOptions options_;
  std::uint16_t code_page_ = 0;
  char16_t list_separator_ = u',';
};

}  // namespace cv7
