// Writes one rectangle of a sheet as a small HTML document: a style sheet
// with one class per distinct cell appearance (font, colours, alignment,
// borders), then a table with one row per sheet row and one cell per sheet
// cell, merged areas spanning several table cells. The document is 8-bit
// text in the system code page.
//
// Safety rules of this unit:
//   1. Cell text and attribute values are escaped: "&" and the double quote
//      become entities; "<" and ">" in cell text become "_".
//   2. A hyperlink is an escaped, quoted attribute; a link whose scheme is
//      javascript:, vbscript: or data: (blanks and control characters
//      inside it ignored) is written as plain text, without a link.
//   3. A font name keeps only letters, digits, blanks, "-" and "_".
#pragma once

#include "platform/base_types.h"
#include "platform/stream.h"
#include "spreadsheet/cell_refs.h"

namespace cv7 {

class TSheet;

class TXLSWriterHTML {
 public:
  explicit TXLSWriterHTML(TSheet& sheet) : sheet_(&sheet) {}
  // Replaces the file through a temporary file; a failure raises
  // EWriteError and leaves an existing file as it was.
  void Save(const AnsiString& file_name, const TRangeRect& rect);
  void SaveToStream(TStream& stream, const TRangeRect& rect);

 private:
  TSheet* sheet_;
};

}  // namespace cv7
