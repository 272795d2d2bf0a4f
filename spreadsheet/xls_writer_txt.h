// Writes one rectangle of a sheet as delimited text, one line per row ended
// by CR LF: comma-separated values with every field in double quotes (a
// quote inside a field doubled), or tab-separated values as they are. Each
// field is the cell's value in its number format; the text is 8-bit in the
// system code page. The separator is always the comma or the tab, whatever
// the library-wide list separator.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/stream.h"
#include "spreadsheet/cell_refs.h"

namespace cv7 {

class TSheet;

enum TTXTFileType : std::uint8_t { txtCSV, txtTab };

class TXLSWriterTXT {
 public:
  explicit TXLSWriterTXT(TSheet& sheet) : sheet_(&sheet) {}
  // Replaces the file through a temporary file; a failure raises
  // EWriteError and leaves an existing file as it was.
  void Save(const AnsiString& file_name, TTXTFileType type, const TRangeRect& rect);
  // Nothing is written when RowTo < RowFrom.
  void SaveToStream(TStream& stream, TTXTFileType type, const TRangeRect& rect);

 private:
  TSheet* sheet_;
};

}  // namespace cv7
