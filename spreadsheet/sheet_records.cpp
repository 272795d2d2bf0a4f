/*
 * Turns sheet settings, rows, cells and merged ranges into BIFF8 record bodies and back. A writer
 * appends fixed-width fields to a string in record order, so a field's offset is the sum of the
 * widths before it, and its reader fetches fields at those same offsets. Readers check the length
 * before the first fetch. Cell writers share PutCellHeader, 16-bit records share WordBody and
 * ReadWordBody, and header, footer and string records share StringBody. No state is kept between
 * calls; record types are added elsewhere, except in SheetProtectionRecords, which returns them
 * with the bodies.
 */
#include "spreadsheet/sheet_records.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// The low half goes first, then the high half, the order GetDouble expects: 1.0 is
// 0x3FF0000000000000, so it is written as 0 and then 0x3FF00000.
void PutDouble(std::string& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutDWord(out, static_cast<std::uint32_t>(bits));
  PutDWord(out, static_cast<std::uint32_t>(bits >> 32));
}

// Reads eight bytes from at without a length check; callers make sure that at + 8 lies within
// body.
double GetDouble(std::string_view body, std::size_t at) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  std::uint64_t bits = GetDWord(body, at) | (static_cast<std::uint64_t>(GetDWord(body, at + 4)) << 32);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutCellHeader(std::string& out, const TCellHeader& at) {
  PutWord(out, at.Row);
  PutWord(out, at.Col);
  PutWord(out, at.XF);
}

// The text after marker up to the next of the other two markers.
bool Section(WideView text, WideView marker, WideString& out) {
  std::size_t start = text.find(marker);
  if (start == WideView::npos) return false;
  // Skips the two characters of the marker itself.
  start += 2;
  std::size_t end = text.size();
  for (WideView other : {WideView(u"&L"), WideView(u"&C"), WideView(u"&R")}) {
    if (other == marker) continue;
    std::size_t at = text.find(other, start);
    // The nearest other marker ends the section, so the sections may come in any order. In
    // "&LA&RB" the left text starts at 2, "&R" is found at 3, and out becomes "A".
    if (at != WideView::npos) end = std::min(end, at);
  }
  out = WideString(text.substr(start, end - start));
  return true;
}

}  // namespace

// Model day 2 (1 January 1900) becomes serial 1 and day 60 becomes 59, while day 61 (1 March 1900)
// stays 61. Serial 60 is thus not produced from a whole day.
double DateTimeToSerial(double value) {
  if (value < 1 || value >= 61) return value;
  return value - 1;
}

// Serials 1 to 60 move up by one: 1 gives 2 and 59 gives 60. Serial 60, the day that never was,
// gives 61, the same as serial 61.
double SerialToDateTime(double serial) {
  if (serial < 1 || serial > 60) return serial;
  return serial + 1;
}

std::string IndexBody() {
  std::string body;
  PutDWord(body, 0);
  PutDWord(body, 0);
  PutDWord(body, 0x0000FFFF);
  PutDWord(body, 0);
  return body;
}

// Two bytes of count, then six per break: the row and the column span it covers, 0 to 255, which
// is the full sheet width.
std::string HorizontalPageBreaksBody(const TCellCoords& breaks) {
  std::string body;
  PutWord(body, static_cast<unsigned>(breaks.ItemsCount()));
  for (int i = 0; i < breaks.ItemsCount(); ++i) {
    PutWord(body, breaks.Items(i).Row);
    PutWord(body, 0);
    PutWord(body, 255);
  }
  return body;
}

// The mirror image of the horizontal form: a column, then the row span 0 to 0xFFFF, the full sheet
// height.
std::string VerticalPageBreaksBody(const TCellCoords& breaks) {
  std::string body;
  PutWord(body, static_cast<unsigned>(breaks.ItemsCount()));
  for (int i = 0; i < breaks.ItemsCount(); ++i) {
    PutWord(body, breaks.Items(i).Column);
    PutWord(body, 0);
    PutWord(body, 0xFFFF);
  }
  return body;
}

// Produces 34 bytes. The eight words up to offset 16 place the two margins at 16 and 24, where
// ReadSetup looks for them, so the zero words in between can't be dropped.
std::string SetupBody(const TPageSetup& setup) {
  std::string body;
  PutWord(body, setup.PaperSize);
  PutWord(body, setup.Scale);
  PutWord(body, setup.StartPageNum);
  // Fit counts matter when Zoom is off. With Zoom on both are written as 1, so the counts held in
  // setup don't survive a save.
  PutWord(body, setup.Zoom ? 1 : setup.FitPagesWidth);
  PutWord(body, setup.Zoom ? 1 : setup.FitPagesHeight);
  unsigned flags = 0;
  if (setup.PrintPagesOrder == xlOverDown) flags |= 0x01;
  if (setup.Orientation == xlPortrait) flags |= 0x02;
  if (setup.BlackAndWhite) flags |= 0x08;
  if (setup.Draft) flags |= 0x10;
  // A StartPageNum of 0xFFFF means that no first page number was chosen; bit 0x80 says that the
  // word written above counts.
  if (setup.StartPageNum != 0xFFFF) flags |= 0x80;
  PutWord(body, flags);
  PutWord(body, 0);
  PutWord(body, 0);
  PutDouble(body, setup.HeaderMargin);
  PutDouble(body, setup.FooterMargin);
  PutWord(body, 0);
  return body;
}

// Needs 32 bytes, the end of the footer margin; the last word that SetupBody writes isn't read.
// Zoom isn't part of this record but comes from ReadWsBool. The two readers set different fields,
// so they may run in either order.
bool ReadSetup(std::string_view body, TPageSetup& setup) {
  if (body.size() < 32) return false;
  setup.PaperSize = static_cast<TXLPaperSize>(GetByte(body, 0));
  setup.Scale = static_cast<std::uint16_t>(GetWord(body, 2));
  setup.StartPageNum = static_cast<std::uint16_t>(GetWord(body, 4));
  setup.FitPagesWidth = static_cast<std::uint16_t>(GetWord(body, 6));
  setup.FitPagesHeight = static_cast<std::uint16_t>(GetWord(body, 8));
  unsigned flags = GetWord(body, 10);
  setup.PrintPagesOrder = (flags & 0x01) != 0 ? xlOverDown : xlDownOver;
  setup.Orientation = (flags & 0x02) != 0 ? xlPortrait : xlLandscape;
  setup.BlackAndWhite = (flags & 0x08) != 0;
  setup.Draft = (flags & 0x10) != 0;
  // Must follow the read of the number: with the bit clear, whatever the word held is replaced by
  // the mark for no chosen number.
  if ((flags & 0x80) == 0) setup.StartPageNum = 0xFFFF;
  setup.HeaderMargin = GetDouble(body, 16);
  setup.FooterMargin = GetDouble(body, 24);
  return true;
}

// The three option bits have the opposite sense of the fields: a set bit means false. With all
// three fields true the value is 0x0400, with all false 0x05C0.
std::string WsBoolBody(const TPageSetup& setup) {
  unsigned value = 0x0400;
  if (!setup.Zoom) value |= 0x0100;
  if (!setup.RowGroupAtTop) value |= 0x0040;
  if (!setup.ColumnGroupAtLeft) value |= 0x0080;
  return WordBody(value);
}

// Reads into a local first, so a short body leaves setup as it was.
bool ReadWsBool(std::string_view body, TPageSetup& setup) {
  std::uint16_t value = 0;
  if (!ReadWordBody(body, value)) return false;
  setup.RowGroupAtTop = (value & 0x0040) == 0;
  setup.ColumnGroupAtLeft = (value & 0x0080) == 0;
  setup.Zoom = (value & 0x0100) == 0;
  return true;
}

std::string WordBody(unsigned value) {
  std::string body;
  PutWord(body, value);
  return body;
}

// Bytes after the first two are ignored, which lets ReadWindow2 use this to fetch the leading word
// of a longer body.
bool ReadWordBody(std::string_view body, std::uint16_t& value) {
  if (body.size() < 2) return false;
  value = static_cast<std::uint16_t>(GetWord(body, 0));
  return true;
}

std::string DoubleBody(double value) {
  std::string body;
  PutDouble(body, value);
  return body;
}

bool ReadDoubleBody(std::string_view body, double& value) {
  if (body.size() < 8) return false;
  value = GetDouble(body, 0);
  return true;
}

// Outline space is 29 per level, and the level counts are one above the highest level, or 0
// without an outline. Row level 2 and column level 0 give 58, 0, 3, 0.
std::string GutsBody(int row_level, int column_level) {
  std::string body;
  PutWord(body, static_cast<unsigned>(row_level * 29));
  PutWord(body, static_cast<unsigned>(column_level * 29));
  PutWord(body, row_level == 0 ? 0 : static_cast<unsigned>(row_level + 1));
  PutWord(body, column_level == 0 ? 0 : static_cast<unsigned>(column_level + 1));
  return body;
}

WideString HeaderFooterText(WideView left, WideView centre, WideView right) {
  WideString text;
  if (!left.empty()) text += u"&L" + WideString(left);
  if (!centre.empty()) text += u"&C" + WideString(centre);
  if (!right.empty()) text += u"&R" + WideString(right);
  return text;
}

std::string HeaderFooterBody(WideView text) { return StringBody(text); }

bool ReadHeaderFooter(std::string_view body, WideString& left, WideString& centre, WideString& right) {
  // An empty record is valid and means no header or footer, so the three strings keep their
  // values.
  if (body.empty()) return true;
  if (body.size() < 3) return false;
  std::size_t count = GetWord(body, 0);
  bool wide = (GetByte(body, 2) & 1) != 0;
  // The subtraction can't wrap, as at least three bytes are present. The count is in characters,
  // so it is doubled for two-byte text before the comparison.
  if (body.size() - 3 < count * (wide ? 2 : 1)) return false;
  WideString text;
  if (wide) {
    for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(GetWord(body, 3 + 2 * i)));
  } else {
    // One-byte text is converted from ANSI, so the markers can be searched for in the same wide
    // form either way.
    text = AnsiToWide(std::string(body.substr(3, count)));
  }
  Section(text, u"&L", left);
  Section(text, u"&C", centre);
  Section(text, u"&R", right);
  return true;
}

// Returns pairs of record type and body in the order they are to be written. The first three
// switch protection on with the value 1, and the fourth carries the password hash.
std::vector<std::pair<std::uint16_t, std::string>> SheetProtectionRecords(std::uint16_t hash, std::uint16_t mode) {
  std::string feat;
  // The feature body starts by repeating its own record type. The fields before mode take 2 + 2 +
  // 8 + 2 + 1 + 4 = 19 bytes, which is the offset ReadFeatHeadr uses.
  PutWord(feat, 0x0867);
  PutWord(feat, 0);
  feat.append(8, '\0');
  PutWord(feat, 2);
  PutByte(feat, 1);
  PutDWord(feat, 0xFFFFFFFF);
  PutWord(feat, mode);
  PutWord(feat, 0);
  return {
      {0x0012, WordBody(1)}, {0x00DD, WordBody(1)}, {0x0063, WordBody(1)}, {0x0013, WordBody(hash)}, {0x0867, feat}};
}

bool ReadFeatHeadr(std::string_view body, std::uint16_t& mode) {
  // The mode occupies bytes 19 and 20, so at least 21 bytes are needed.
  if (body.size() <= 20) return false;
  mode = static_cast<std::uint16_t>(GetWord(body, 19));
  return true;
}

std::string ColInfoBody(const TColInfo& info) {
  std::string body;
  PutWord(body, info.First);
  PutWord(body, info.Last);
  PutWord(body, info.Width);
  PutWord(body, info.XF);
  PutWord(body, info.Options);
  PutByte(body, 0);
  return body;
}

bool ReadColInfo(std::string_view body, TColInfo& info) {
  // The five words read here end at byte 10, so the closing byte that ColInfoBody adds may be
  // absent.
  if (body.size() < 10) return false;
  info.First = static_cast<std::uint16_t>(GetWord(body, 0));
  info.Last = static_cast<std::uint16_t>(std::min(255u, GetWord(body, 2)));
  info.Width = static_cast<std::uint16_t>(GetWord(body, 4));
  info.XF = static_cast<std::uint16_t>(GetWord(body, 6));
  info.Options = static_cast<std::uint16_t>(GetWord(body, 8));
  return true;
}

// The record stores ends one past the last used row and column: rows 0 to 9 and columns 0 to 3
// give 0, 10, 0, 4. A last row of 65535 gives 65536, which needs the 32-bit field.
std::string DimensionsBody(const TRangeRect& used) {
  std::string body;
  PutDWord(body, used.RowFrom);
  PutDWord(body, used.RowTo + 1u);
  PutWord(body, used.ColumnFrom);
  PutWord(body, used.ColumnTo + 1u);
  PutWord(body, 0);
  return body;
}

std::string DefaultRowHeightBody() {
  std::string body;
  PutWord(body, 0);
  PutWord(body, 255);
  return body;
}

std::uint16_t RowFlags(const TRowColRecord& row) {
  unsigned flags = row.SizeChanged ? 0x01C0 : 0x0180;
  if (row.Hidden) flags |= 0x20;
  // The mask keeps the level within its three bits, so a larger one can't disturb the other flags.
  // A hidden row of set size at level 2 gives 0x01C0 | 0x20 | 2 = 0x01E2.
  flags |= row.OutlineLevel & 7;
  return static_cast<std::uint16_t>(flags);
}

// The zero words keep the height at offset 6, the flags at 12 and the XF at 14, as ReadRow
// expects.
std::string RowBody(const TRowInfo& info) {
  std::string body;
  PutWord(body, info.Row);
  PutWord(body, 0);
  PutWord(body, 0);
  PutWord(body, info.HeightTwips);
  PutWord(body, 0);
  PutWord(body, 0);
  PutWord(body, info.Flags);
  PutWord(body, info.XF);
  return body;
}

bool ReadRow(std::string_view body, TRowInfo& info) {
  if (body.size() < 16) return false;
  info.Row = static_cast<std::uint16_t>(GetWord(body, 0));
  info.HeightTwips = static_cast<std::uint16_t>(GetWord(body, 6));
  info.Flags = static_cast<std::uint16_t>(GetWord(body, 12));
  info.XF = static_cast<std::uint16_t>(GetWord(body, 14));
  return true;
}

bool ReadCellHeader(std::string_view body, TCellHeader& header) {
  if (body.size() < 6) return false;
  header.Row = static_cast<std::uint16_t>(GetWord(body, 0));
  header.Col = static_cast<std::uint16_t>(GetWord(body, 2));
  header.XF = static_cast<std::uint16_t>(GetWord(body, 4));
  return true;
}

std::string BlankBody(const TCellHeader& at) {
  std::string body;
  PutCellHeader(body, at);
  return body;
}

// The value is written as it comes. Unlike FormulaResult this does no date conversion, so a date
// has to be passed through DateTimeToSerial beforehand.
std::string NumberBody(const TCellHeader& at, double value) {
  std::string body;
  PutCellHeader(body, at);
  PutDouble(body, value);
  return body;
}

std::string LabelSstBody(const TCellHeader& at, std::uint32_t sst_index) {
  std::string body;
  PutCellHeader(body, at);
  PutDWord(body, sst_index);
  return body;
}

std::string BoolErrBody(const TCellHeader& at, bool value) {
  std::string body;
  PutCellHeader(body, at);
  PutByte(body, value ? 1 : 0);
  PutByte(body, 0);
  return body;
}

// Numbers and dates fill the eight bytes as a double. Other kinds are marked by 0xFF in the last
// two bytes, which as a double would be a NaN, with the kind in byte 0 and a boolean's value in
// byte 2. True becomes 01 00 01 00 00 00 FF FF. A value that matches no branch leaves eight zero
// bytes, the number 0.
std::string FormulaResult(const TCellValue& value) {
  std::string result(8, '\0');
  auto special = [&result](unsigned type, unsigned byte2) {
    result[0] = static_cast<char>(type);
    result[2] = static_cast<char>(byte2);
    result[6] = result[7] = '\xFF';
  };
  if (value.IsEmpty() || value.IsNull()) {
    special(3, 0);
  } else if (value.IsNumber()) {
    result = DoubleBody(value.AsDouble());
  } else if (value.IsDate()) {
    result = DoubleBody(DateTimeToSerial(value.AsDouble()));
  } else if (value.IsString()) {
    // An empty string gets kind 3, as an empty cell does, so no STRING record is needed after it;
    // kind 0 announces one.
    special(value.TextLength() > 0 ? 0 : 3, 0);
  } else if (value.IsBoolean()) {
    special(1, std::get<bool>(value.Data()) ? 1 : 0);
  }
  return result;
}

// The result must be exactly the eight bytes of FormulaResult: its length isn't checked, and
// another size would shift the fields behind it. The token length goes into 16 bits, so the tokens
// must stay below 65,536 bytes.
std::string FormulaBody(const TCellHeader& at, std::string_view result, std::string_view tokens) {
  std::string body;
  PutCellHeader(body, at);
  body.append(result);
  PutWord(body, 2);
  PutDWord(body, 0);
  PutWord(body, static_cast<unsigned>(tokens.size()));
  body.append(tokens);
  return body;
}

std::string StringBody(WideView text) {
  std::string body;
  PutWord(body, static_cast<unsigned>(text.size()));
  // The set low bit says that characters take two bytes; ReadHeaderFooter tests the same bit.
  PutByte(body, 1);
  for (char16_t c : text) PutWord(body, c);
  return body;
}

double DecodeRK(std::uint32_t rk) {
  double value = 0;
  if ((rk & 2) != 0) {
    // The signed cast makes the shift carry the sign along. Without it, 0xFFFFFFFE would give
    // 1073741823 instead of -1.
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // The upper 30 bits are the top of a double whose other bits are zero; the mask removes the
    // two flag bits.
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  // Bit 0 means that the value was stored times 100. The integer 1234 with both flags is 4939 and
  // decodes to 12.34.
  return (rk & 1) != 0 ? value / 100 : value;
}

// An 18-byte body whose first word holds the options; 0x00A0 is set whatever they are. Default
// options give 0x00B6.
std::string Window2Body(const TWindow2Options& options) {
  unsigned flags = 0x00A0;
  if (options.Shown) flags |= 0x0400;
  if (options.DisplayGrids) flags |= 0x0002;
  if (options.DisplayRowColHeaders) flags |= 0x0004;
  if (options.DisplayZero) flags |= 0x0010;
  if (options.DisplayRightToLeft) flags |= 0x0040;
  if (options.Selected) flags |= 0x0200;
  if (options.PageBreakPreview) flags |= 0x0800;
  // Freezing sets two bits at once, 0x0008 and 0x0100.
  if (options.Frozen) flags |= 0x0108;
  std::string body;
  PutWord(body, flags);
  PutWord(body, 0);
  PutWord(body, 0);
  PutDWord(body, 0);
  PutWord(body, 0);
  PutWord(body, 0);
  PutDWord(body, 0);
  return body;
}

// Uses the first word alone. Frozen isn't set here and keeps the caller's value; the frozen
// position comes from ReadPane.
bool ReadWindow2(std::string_view body, TWindow2Options& options) {
  std::uint16_t flags = 0;
  if (!ReadWordBody(body, flags)) return false;
  options.DisplayGrids = (flags & 0x0002) != 0;
  options.DisplayRowColHeaders = (flags & 0x0004) != 0;
  options.DisplayZero = (flags & 0x0010) != 0;
  options.DisplayRightToLeft = (flags & 0x0040) != 0;
  options.PageBreakPreview = (flags & 0x0800) != 0;
  options.Selected = (flags & 0x0200) != 0;
  options.Shown = (flags & 0x0400) != 0;
  return true;
}

std::string SclBody(unsigned zoom_percent) {
  std::string body;
  PutWord(body, zoom_percent);
  PutWord(body, 100);
  return body;
}

bool ReadScl(std::string_view body, unsigned& zoom_percent) {
  // The size test must come first, since the denominator lies in bytes 2 and 3.
  if (body.size() < 4 || GetWord(body, 2) == 0) return false;
  // Multiplying before dividing keeps the percentage, and the remainder is cut off: 3/4 gives 75
  // and 2/3 gives 66.
  zoom_percent = GetWord(body, 0) * 100 / GetWord(body, 2);
  return true;
}

// The frozen counts appear twice: as the split position, column first, and as the first row and
// column of the scrolling pane, row first.
std::string PaneBody(std::uint16_t freeze_row, std::uint8_t freeze_column) {
  std::string body;
  PutWord(body, freeze_column);
  PutWord(body, freeze_row);
  PutWord(body, freeze_row);
  PutWord(body, freeze_column);
  // Picks the active pane: 2 is below a row split, 1 is right of a column split, 0 is the lower
  // right of both. Freezing one row and no column gives 2.
  PutWord(body, freeze_column == 0 ? 2 : (freeze_row == 0 ? 1 : 0));
  return body;
}

bool ReadPane(std::string_view body, std::uint16_t& freeze_row, std::uint8_t& freeze_column) {
  if (body.size() < 4) return false;
  freeze_column = static_cast<std::uint8_t>(GetByte(body, 0));
  freeze_row = static_cast<std::uint16_t>(GetWord(body, 2));
  return true;
}

// 2500 rectangles give three bodies of 1024, 1024 and 452; an empty list gives none, so no empty
// record arises.
std::vector<std::string> MergedCellsBodies(const std::vector<TRangeRect>& rects) {
  std::vector<std::string> bodies;
  for (std::size_t start = 0; start < rects.size(); start += kMergedCellsPerRecord) {
    std::size_t end = std::min(rects.size(), start + kMergedCellsPerRecord);
    std::string body;
    PutWord(body, static_cast<unsigned>(end - start));
    for (std::size_t i = start; i < end; ++i) {
      PutWord(body, rects[i].RowFrom);
      PutWord(body, rects[i].RowTo);
      PutWord(body, rects[i].ColumnFrom);
      PutWord(body, rects[i].ColumnTo);
    }
    bodies.push_back(std::move(body));
  }
  return bodies;
}

bool ReadMergedCells(std::string_view body, std::vector<TRangeRect>& rects) {
  if (body.size() < 2) return false;
  // Runs on the bytes present, not on the stored count. A step is taken after eight bytes were
  // found, so at never passes the end and the subtraction can't wrap. A partial rectangle at the
  // end is ignored.
  for (std::size_t at = 2; body.size() - at > 7; at += 8) {
    unsigned row_from = GetWord(body, at), row_to = GetWord(body, at + 2);
    // The last column is clipped before the comparison, so columns 250 to 300 become 250 to 255,
    // while 260 to 300 turn into a reversed range and are dropped. It also makes the later casts
    // to 8 bits lossless.
    unsigned col_from = GetWord(body, at + 4), col_to = std::min(255u, GetWord(body, at + 6));
    if (row_from > row_to || col_from > col_to) continue;
    TRangeRect rect;
    rect.RowFrom = static_cast<std::uint16_t>(row_from);
    rect.RowTo = static_cast<std::uint16_t>(row_to);
    rect.ColumnFrom = static_cast<std::uint8_t>(col_from);
    rect.ColumnTo = static_cast<std::uint8_t>(col_to);
    // Appends without clearing, so the ranges of several records gather in one list.
    rects.push_back(rect);
  }
  return true;
}

}  // namespace cv7
