/*
 * Connects a workbook with the reader and writer made for each call, and passes the progress
 * callback and options on to them. Opening clears the data-from-file flag, reads, and sets the
 * flag again only if nothing was thrown; saving hands the flag to the writer. The code page and
 * list separator are also copied into library-wide settings, so the object that set them last
 * decides for all.
 */
#include "spreadsheet/xls_file.h"

#include <vector>

#include "platform/code_pages.h"
#include "platform/format_settings.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_writer.h"

namespace cv7 {

TXLSFile::TXLSFile() : workbook_(1) {
  SetCodePage(SystemCodePage());
  SetListSeparator(DefaultFormatSettings().ListSeparator);
}

void TXLSFile::SetCodePage(std::uint16_t code_page) {
  code_page_ = code_page;
  XLSSettings().ConversionCodePage = code_page;
}

void TXLSFile::SetListSeparator(char16_t separator) {
  list_separator_ = separator;
  XLSSettings().ArgSeparator = separator;
}

void TXLSFile::SaveAsProtected(const std::filesystem::path& path, WideView password) {
  TXLSWriter writer(workbook_, data_from_file_);
  writer.OnProgress = OnProgress;
  if (password.empty())
    writer.SaveAs(path);
  else
    writer.SaveAsProtected(path, password);
}

void TXLSFile::SaveToStreamProtected(TStream& stream, WideView password) {
  TXLSWriter writer(workbook_, data_from_file_);
  writer.OnProgress = OnProgress;
  // The whole output is built in memory first, so a failure in the writer leaves the stream
  // untouched.
  std::vector<std::uint8_t> bytes = writer.SaveToBytesProtected(password);
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TXLSFile::OpenProtectedFile(const std::filesystem::path& path, WideView password) {
  // Cleared before reading, so an exception from the reader leaves it false.
  data_from_file_ = false;
  TXLSReader reader(workbook_, options_);
  reader.OnProgress = OnProgress;
  reader.ReadFromFile(path, password);
  data_from_file_ = true;
}

void TXLSFile::OpenProtectedStream(TStream* stream, WideView password) {
  if (stream == nullptr) return;
  // Size() counts from the start, so the position must go back to 0 for the read to cover the
  // whole stream.
  stream->SetPosition(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  data_from_file_ = false;
  TXLSReader reader(workbook_, options_);
  reader.OnProgress = OnProgress;
  reader.ReadFromBytes(bytes, password);
  data_from_file_ = true;
}

void TXLSFile::Clear() {
  workbook_.Clear();
  data_from_file_ = false;
}

}  // namespace cv7
