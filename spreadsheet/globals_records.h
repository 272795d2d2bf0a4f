// The records of a BIFF8 workbook globals substream (MS-XLS) that carry
// workbook data, for both directions: BOF, WINDOW1, BOUNDSHEET, FORMAT, XF
// with the default block and STYLE, PALETTE, workbook protection, and the
// shared string table (SST with its CONTINUE records). Writers answer a
// record body; readers take a body (untrusted) and answer false, changing
// nothing, when it is too short for what its counts say.
//
// A record's pieces (a record and the CONTINUE records after it) are read
// through TContinuedReader, which never reads past the last piece.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/number_formats.h"
#include "spreadsheet/unique_tables.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_formats.h"

namespace cv7 {

inline constexpr std::uint16_t kBofGlobals = 0x0005;
inline constexpr std::uint16_t kBofWorksheet = 0x0010;
// Version 0x0600, the substream type, build 6214, year 1997, file history
// flags 0x000040C1, lowest version 0x00000106.
std::string BofBody(std::uint16_t substream_type);
// At 360, 15, size 11340 x 6795, flags 0x38; the first visible tab is the
// active sheet when its index is above 9.
std::string Window1Body(int active_sheet, int selected_count);

// Offset 0 (filled in when the sheet's substream begins), options 1 when
// hidden, the name as 8-bit count, the byte 1 and UTF-16LE.
std::string BoundSheetBody(WideView name, bool visible);
bool ReadBoundSheet(std::string_view body, WideString& name, bool& visible);

// The number and the string, always with 16-bit characters.
std::string FormatBody(std::uint16_t ifmt, WideView format);
bool ReadFormat(std::string_view body, std::uint16_t& ifmt, WideString& format);

// The 21 style and cell formats written before a new workbook's own.
inline constexpr int kDefaultXFCount = 21;
const std::array<std::string, kDefaultXFCount>& DefaultXFBodies();
// The table entry written: a font index of 4 or more raised by 1 (BIFF8
// has no font 4), the format position replaced by its number.
std::string XFBodyForWrite(const TXFData& entry, const TFormatStrings& formats);
// The reverse: a font index above 3 lowered by 1, the format number made a
// position (0 when the list has none of that number).
bool ReadXF(std::string_view body, const TFormatStrings& formats, TXFData& xf);
// The six STYLE bodies in the order they are written.
const std::array<std::string, 6>& StyleBodies();

// The count and each colour as red, green, blue, 0.
std::string PaletteBody(const TXLPalette& palette);
// The workbook's own palette takes the colours (the library-wide colour
// table keeps its defaults).
bool ReadPalette(std::string_view body, TXLPalette& palette);

// The record numbers and bodies of the workbook protection block.
std::vector<std::pair<std::uint16_t, std::string>> WorkbookProtectionRecords(std::uint16_t password_hash);

// A BIFF8 string body of the shared string table: the character count,
// the option byte (1 for 16-bit characters, plus 8 with runs), the run
// count when rich, the characters, the runs. chars are UTF-16LE bytes when
// wide, else one byte a character.
std::string SSTStringBody(std::string_view chars, bool wide, std::string_view runs);

// The bodies of SST and its CONTINUE records: each at most 8224 bytes; a
// string cut inside its characters continues after an option byte; a
// string is begun in the next CONTINUE when its header (5 bytes for a rich
// one) would not fit whole; its formatting runs (4 bytes each) are never
// cut, the runs that do not fit go on at the start of the next CONTINUE
// without an option byte.
std::vector<std::string> SSTRecordBodies(const THashedStringList& strings);

// Reads across a record and its CONTINUE records.
class TContinuedReader {
 public:
  explicit TContinuedReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}
  std::size_t LeftInPiece() const { return piece_ < pieces_.size() ? pieces_[piece_].size() - at_ : 0; }
  // To the start of the next piece; false when there is none.
  bool NextPiece();
  // Fields wholly inside the current piece.
  bool ReadByte(std::uint8_t& b);
  bool ReadWord(std::uint16_t& w);
  bool ReadDWord(std::uint32_t& d);
  // Bytes that may run on into later pieces (no option bytes between).
  bool Skip(std::uint64_t count);
  // count characters, first_wide for the first piece; each later piece
  // starts with an option byte. The result is the flagged body: the byte 1
  // and UTF-16LE bytes when any piece was 16-bit, else the byte 0 and 8-bit
  // characters.
  bool ReadChars(std::uint16_t count, bool first_wide, std::string& flagged);

 private:
  std::vector<std::string_view> pieces_;
  std::size_t piece_ = 0;
  std::size_t at_ = 0;
};

// The strings of SST and its CONTINUE records as flagged bodies; rich runs
// and extended data are skipped. False when the table ends cut (the strings
// read until then are kept).
bool ReadSST(std::vector<std::string_view> pieces, std::vector<std::string>& strings);
// One string of a STRING record (count, option byte, characters) and its
// CONTINUE records, as a flagged body.
bool ReadContinuedString(std::vector<std::string_view> pieces, std::string& flagged);

}  // namespace cv7
