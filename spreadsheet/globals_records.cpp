/*
 * Builds the bodies of workbook-level BIFF8 records and reads many of them back, among them sheet
 * names, number formats, cell formats, the palette and the shared strings. Readers check lengths
 * against the bytes present and answer false when they fall short. Number formats have to be read
 * before cell formats, since ReadXF looks up their positions. Shared strings may run over several
 * records, so SSTRecordBodies cuts them into pieces and TContinuedReader walks such pieces when
 * reading.
 */
#include "spreadsheet/globals_records.h"

#include <algorithm>

#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

void PutUtf16(std::string& out, WideView text) {
  for (char16_t c : text) PutWord(out, c);
}

WideString ReadUtf16(std::string_view body, std::size_t at, std::size_t count) {
  WideString text(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(GetWord(body, at + 2 * i));
  return text;
}

// 8-bit characters of a BIFF string in the conversion code page.
WideString ReadNarrow(std::string_view body, std::size_t at, std::size_t count) {
  return AnsiToWide(std::string(body.substr(at, count)));
}

}  // namespace

std::string BofBody(std::uint16_t substream_type) {
  std::string body;
  PutWord(body, 0x0600);
  PutWord(body, substream_type);
  PutWord(body, 6214);
  PutWord(body, 1997);
  PutDWord(body, 0x000040C1);
  PutDWord(body, 0x00000106);
  return body;
}

std::string Window1Body(int active_sheet, int selected_count) {
  std::string body;
  PutWord(body, 360);
  PutWord(body, 15);
  PutWord(body, 11340);
  PutWord(body, 6795);
  PutWord(body, 0x0038);
  PutWord(body, static_cast<unsigned>(active_sheet));
  // This word is the first visible tab: active sheet 12 is written here too, so its tab is in
  // view, while for 0 to 9 the tabs start at the first one.
  PutWord(body, active_sheet > 9 ? static_cast<unsigned>(active_sheet) : 0);
  PutWord(body, static_cast<unsigned>(std::max(1, selected_count)));
  PutWord(body, 600);
  return body;
}

std::string BoundSheetBody(WideView name, bool visible) {
  std::string body;
  PutDWord(body, 0);
  PutWord(body, visible ? 0 : 1);
  // The length has one byte, so name must not pass 255 UTF-16 units.
  PutByte(body, static_cast<unsigned>(name.size()));
  PutByte(body, 1);
  PutUtf16(body, name);
  return body;
}

bool ReadBoundSheet(std::string_view body, WideString& name, bool& visible) {
  if (body.size() < 8) return false;
  std::size_t count = GetByte(body, 6);
  bool wide = (GetByte(body, 7) & 1) != 0;
  // The count is in characters: 5 wide ones need 10 bytes after the 8 fixed ones. name and visible
  // keep their old values when this fails.
  if (body.size() - 8 < count * (wide ? 2 : 1)) return false;
  name = wide ? ReadUtf16(body, 8, count) : ReadNarrow(body, 8, count);
  visible = (GetWord(body, 4) & 1) == 0;
  return true;
}

std::string FormatBody(std::uint16_t ifmt, WideView format) {
  std::string body;
  PutWord(body, ifmt);
  PutWord(body, static_cast<unsigned>(format.size()));
  PutByte(body, 1);
  PutUtf16(body, format);
  return body;
}

bool ReadFormat(std::string_view body, std::uint16_t& ifmt, WideString& format) {
  if (body.size() < 5) return false;
  std::size_t count = GetWord(body, 2);
  bool wide = (GetByte(body, 4) & 1) != 0;
  if (body.size() - 5 < count * (wide ? 2 : 1)) return false;
  ifmt = static_cast<std::uint16_t>(GetWord(body, 0));
  format = wide ? ReadUtf16(body, 5, count) : ReadNarrow(body, 5, count);
  return true;
}

// Built once, at the first call. The order matters, as a record's place is its XF index:
// StyleBodies names entries 0 and 16 to 20. Each body comes to 20 bytes.
const std::array<std::string, kDefaultXFCount>& DefaultXFBodies() {
  static const std::array<std::string, kDefaultXFCount> bodies = [] {
    auto make = [](unsigned font, unsigned format, unsigned protection, unsigned byte9) {
      std::string b;
      PutWord(b, font);
      PutWord(b, format);
      PutWord(b, protection);
      PutByte(b, 0x20);
      PutByte(b, 0);
      PutByte(b, 0);
      PutByte(b, byte9);
      b.append(8, '\0');
      PutByte(b, 0xC0);
      PutByte(b, 0x20);
      return b;
    };
    std::array<std::string, kDefaultXFCount> a;
    // 0xFFF5 has the style bit 0x0004 set and 0x0001 has not, so entry 15 is the only cell format
    // here.
    for (int i = 0; i < 15; ++i) a[static_cast<std::size_t>(i)] = make(0, 0, 0xFFF5, 0);
    a[15] = make(0, 0, 0x0001, 0);
    const unsigned formats[] = {0x2C, 0x2A, 0x09, 0x2B, 0x29};
    for (int i = 0; i < 5; ++i) a[static_cast<std::size_t>(16 + i)] = make(1, formats[i], 0xFFF5, 0xF8);
    return a;
  }();
  return bodies;
}

std::string XFBodyForWrite(const TXFData& entry, const TFormatStrings& formats) {
  TXFData copy = entry;
  // File font numbers skip 4, so model font 3 stays 3 and 4 is written as 5; ReadXF undoes this.
  if (copy.FontIndex >= 4) ++copy.FontIndex;
  // In the model this is a position in the format list, in the file the ifmt of that entry. A
  // position outside the list is written as it is.
  if (copy.FormatIndex < formats.FormatsCount()) copy.FormatIndex = formats.Formats(copy.FormatIndex).ifmt;
  return XFDataToBiff(copy);
}

bool ReadXF(std::string_view body, const TFormatStrings& formats, TXFData& xf) {
  TXFData read;
  if (!BiffToXFData(body, read)) return false;
  if (read.FontIndex > 3) --read.FontIndex;
  // A side without a border is written with colour bits 0; it takes the
  // model's default colour back, so that a default format read from a file
  // equals the model's default format (no XF is added at each read).
  const TXFData defaults;
  if (read.LeftBorderStyle == bsNone) read.LeftBorderColor = defaults.LeftBorderColor;
  if (read.RightBorderStyle == bsNone) read.RightBorderColor = defaults.RightBorderColor;
  if (read.TopBorderStyle == bsNone) read.TopBorderColor = defaults.TopBorderColor;
  if (read.BottomBorderStyle == bsNone) read.BottomBorderColor = defaults.BottomBorderColor;
  int position = formats.IndexOfIfmt(read.FormatIndex);
  read.FormatIndex = static_cast<std::uint16_t>(position < 0 ? 0 : position);
  xf = read;
  return true;
}

const std::array<std::string, 6>& StyleBodies() {
  static const std::array<std::string, 6> bodies = [] {
    const unsigned table[6][2] = {{16, 4}, {17, 7}, {0, 0}, {18, 5}, {19, 3}, {20, 6}};
    std::array<std::string, 6> a;
    for (int i = 0; i < 6; ++i) {
      // The low bits are an index into DefaultXFBodies, and 0x8000 marks a built-in style: the
      // first row gives 0x8010.
      PutWord(a[static_cast<std::size_t>(i)], table[i][0] | 0x8000);
      PutByte(a[static_cast<std::size_t>(i)], table[i][1]);
      PutByte(a[static_cast<std::size_t>(i)], 0xFF);
    }
    return a;
  }();
  return bodies;
}

std::string PaletteBody(const TXLPalette& palette) {
  std::string body;
  PutWord(body, static_cast<unsigned>(palette.ColorCount()));
  // Palette colours count from 1. The lowest byte goes first, so 0x332211 is written as 11 22 33
  // 00.
  for (int i = 1; i <= palette.ColorCount(); ++i) {
    TColor c = palette.XLSColorIndexToColorRGB(i);
    PutByte(body, c & 0xFF);
    PutByte(body, (c >> 8) & 0xFF);
    PutByte(body, (c >> 16) & 0xFF);
    PutByte(body, 0);
  }
  return body;
}

bool ReadPalette(std::string_view body, TXLPalette& palette) {
  if (body.size() < 2) return false;
  std::size_t count = GetWord(body, 0);
  // Tested before Clear, so a refused body leaves the palette as it was.
  if ((body.size() - 2) / 4 < count) return false;
  palette.Clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 2 + 4 * i;
    palette.AddColor(GetByte(body, at) | (GetByte(body, at + 1) << 8) | (GetByte(body, at + 2) << 16));
  }
  return true;
}

// A hash of 0 means no protection, and both records then say 0. The two cases use different record
// orders, so the list is to be written as it stands.
std::vector<std::pair<std::uint16_t, std::string>> WorkbookProtectionRecords(std::uint16_t password_hash) {
  auto word = [](unsigned v) {
    std::string b;
    PutWord(b, v);
    return b;
  };
  if (password_hash != 0)
    return {{biff::kProtect, word(1)}, {biff::kWinProtect, word(0)}, {biff::kPassword, word(password_hash)}};
  return {{biff::kWinProtect, word(0)}, {biff::kProtect, word(0)}};
}

// SSTRecordBodies relies on this layout: count, options, run count if there are runs, characters,
// runs. Three wide characters with one run give count 3, options 9, run count 1 and 5 + 6 + 4 = 15
// bytes.
std::string SSTStringBody(std::string_view chars, bool wide, std::string_view runs) {
  std::string body;
  PutWord(body, static_cast<unsigned>(wide ? chars.size() / 2 : chars.size()));
  PutByte(body, (wide ? 1 : 0) | (runs.empty() ? 0 : 8));
  if (!runs.empty()) PutWord(body, static_cast<unsigned>(runs.size() / 4));
  body.append(chars);
  body.append(runs);
  return body;
}

// The first body is the table's own record, which starts with the two counts even for an empty
// list; further ones are for CONTINUE records.
std::vector<std::string> SSTRecordBodies(const THashedStringList& strings) {
  const std::size_t limit = biff::kMaxContinuedData;
  std::vector<std::string> records(1);
  PutDWord(records[0], static_cast<std::uint32_t>(strings.Count()));
  PutDWord(records[0], static_cast<std::uint32_t>(strings.Count()));
  for (int i = 0; i < strings.Count(); ++i) {
    const std::string& body = strings.Strings(i);
    const unsigned options = GetByte(body, 2);
    const bool wide = (options & 1) != 0;
    const std::size_t header = (options & 8) != 0 ? 5 : 3;
    const std::size_t chars_end = header + GetWord(body, 0) * (wide ? 2u : 1u);
    std::size_t done = 0;
    while (done < body.size()) {
      std::size_t room = limit - records.back().size();
      // A new string needs its whole header in this record.
      if (room < (done == 0 ? std::max<std::size_t>(4, header) : 4)) {
        records.emplace_back();
        room = limit;
        // Characters that go on in a new record need their option byte again; formatting runs and
        // new strings do not, and ReadChars and Skip expect just that.
        if (done > 0 && done < chars_end) {
          PutByte(records.back(), wide ? 1 : 0);
          --room;
        }
      }
      std::size_t take = std::min(body.size() - done, room);
      // 16-bit characters start at an odd offset; a piece ending among
      // them ends at an odd offset too.
      if (wide && done + take < chars_end && done + take > header && (done + take) % 2 == 0) --take;
      // Peers read a formatting run whole from one record: a piece ending
      // among the runs ends between two of them, and the rest begins the
      // next CONTINUE (room there is at least 4 bytes).
      if (done + take < body.size() && done + take > chars_end) take -= (done + take - chars_end) % 4;
      records.back().append(body, done, take);
      done += take;
    }
  }
  return records;
}

bool TContinuedReader::NextPiece() {
  if (piece_ + 1 >= pieces_.size()) {
    piece_ = pieces_.size();
    at_ = 0;
    return false;
  }
  ++piece_;
  at_ = 0;
  return true;
}

// A value is read only when it lies whole in the current piece. On false the position has not
// moved, so the caller can step to the next piece.
bool TContinuedReader::ReadByte(std::uint8_t& b) {
  if (LeftInPiece() < 1) return false;
  b = static_cast<std::uint8_t>(GetByte(pieces_[piece_], at_));
  at_ += 1;
  return true;
}

bool TContinuedReader::ReadWord(std::uint16_t& w) {
  if (LeftInPiece() < 2) return false;
  w = static_cast<std::uint16_t>(GetWord(pieces_[piece_], at_));
  at_ += 2;
  return true;
}

bool TContinuedReader::ReadDWord(std::uint32_t& d) {
  if (LeftInPiece() < 4) return false;
  d = GetDWord(pieces_[piece_], at_);
  at_ += 4;
  return true;
}

// Crosses pieces without taking an option byte, as only continued characters have one there.
bool TContinuedReader::Skip(std::uint64_t count) {
  while (count > 0) {
    std::size_t left = LeftInPiece();
    if (left == 0) {
      if (!NextPiece()) return false;
      continue;
    }
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
    at_ += piece;
    count -= piece;
  }
  return true;
}

// Gathers count characters from as many pieces as it takes; each piece after the first opens with
// an option byte that may change the width. The result is one flag byte and the characters, all
// wide if any piece was: ab stored narrow and c stored wide give flag 1 and 6 bytes.
bool TContinuedReader::ReadChars(std::uint16_t count, bool first_wide, std::string& flagged) {
  std::string gathered;
  bool any_wide = false;
  bool wide = first_wide;
  std::size_t left = count;
  bool first = true;
  while (left > 0) {
    if (!first) {
      std::uint8_t option = 0;
      if (!NextPiece() || !ReadByte(option)) return false;
      wide = (option & 1) != 0;
    }
    first = false;
    std::string_view piece = pieces_[piece_].substr(at_);
    std::size_t n = std::min(left, wide ? piece.size() / 2 : piece.size());
    std::string_view bytes = piece.substr(0, wide ? 2 * n : n);
    at_ += bytes.size();
    left -= n;
    if (wide && !any_wide) {
      gathered = WidenBytes(gathered);
      any_wide = true;
    }
    if (any_wide && !wide)
      gathered += WidenBytes(bytes);
    else
      gathered.append(bytes);
  }
  flagged.assign(1, any_wide ? '\x01' : '\x00');
  flagged += gathered;
  return true;
}

namespace {

// One string of the table: header, characters, then the runs and the
// extended data skipped.
bool ReadOneSSTString(TContinuedReader& reader, std::string& flagged) {
  std::uint16_t count = 0;
  std::uint8_t options = 0;
  if (reader.LeftInPiece() < 2 && !reader.NextPiece()) return false;
  if (!reader.ReadWord(count)) return false;
  if (reader.LeftInPiece() < 1 && !reader.NextPiece()) return false;
  if (!reader.ReadByte(options)) return false;
  std::uint16_t runs = 0;
  std::uint32_t extended = 0;
  if ((options & 8) != 0 && !reader.ReadWord(runs)) return false;
  if ((options & 4) != 0 && !reader.ReadDWord(extended)) return false;
  if (!reader.ReadChars(count, (options & 1) != 0, flagged)) return false;
  // 4ull keeps the sum in 64 bits: 4 * 65535 + 4294967295 does not fit in 32.
  return reader.Skip(4ull * runs + extended);
}

}  // namespace

bool ReadSST(std::vector<std::string_view> pieces, std::vector<std::string>& strings) {
  TContinuedReader reader(std::move(pieces));
  std::uint32_t total = 0, unique = 0;
  if (!reader.ReadDWord(total) || !reader.ReadDWord(unique)) return false;
  for (;;) {
    // The counts in the header are not relied on: the table ends where the pieces do. Strings read
    // before a failure stay in strings.
    if (reader.LeftInPiece() == 0 && !reader.NextPiece()) return true;
    std::string flagged;
    if (!ReadOneSSTString(reader, flagged)) return false;
    strings.push_back(std::move(flagged));
  }
}

bool ReadContinuedString(std::vector<std::string_view> pieces, std::string& flagged) {
  TContinuedReader reader(std::move(pieces));
  std::uint16_t count = 0;
  std::uint8_t options = 0;
  if (!reader.ReadWord(count) || !reader.ReadByte(options)) return false;
  // Stops after the characters; whatever follows them is not looked at.
  return reader.ReadChars(count, (options & 1) != 0, flagged);
}

}  // namespace cv7
