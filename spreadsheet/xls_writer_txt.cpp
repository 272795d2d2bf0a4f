/*
 * Turns a rectangle of cells into CSV or tab-separated lines. Save passes SaveToStream to
 * ReplaceFileWith as a callback, so file and stream output share one formatting loop; each row is
 * built in memory and written with one call.
 */
#include "spreadsheet/xls_writer_txt.h"

#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "spreadsheet/xls_strings.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {
namespace {

// The field a"b becomes "a""b"; commas and line breaks need no escape inside the outer quotes.
std::string CsvField(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

void TXLSWriterTXT::SaveToStream(TStream& stream, TTXTFileType type, const TRangeRect& rect) {
  if (rect.RowTo < rect.RowFrom) return;
  for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
    std::string line;
    for (int col = rect.ColumnFrom; col <= rect.ColumnTo; ++col) {
      const std::string text = WideToAnsi(sheet_->Cells().GetItem(row, col).ValueAsString());
      line += type == txtCSV ? CsvField(text) : text;
      // Separators stand only between columns, so the last field is followed directly by the line
      // end.
      if (col < rect.ColumnTo) line += type == txtCSV ? "," : "\t";
    }
    line += "\r\n";
    stream.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
  }
}

void TXLSWriterTXT::Save(const AnsiString& file_name, TTXTFileType type, const TRangeRect& rect) {
  const std::filesystem::path path = PathFromWide(AnsiToWide(file_name));
  const bool saved = ReplaceFileWith(path, [&](TStream& stream) {
    SaveToStream(stream, type, rect);
    return true;
  });
  if (!saved) throw EWriteError("Cannot write " + path.string());
}

}  // namespace cv7
