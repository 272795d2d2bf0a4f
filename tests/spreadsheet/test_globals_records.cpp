/*
 * Checks the byte layout of workbook-level records and that the readers undo what the writers
 * build. Small records are compared with fixed hex text or sent through a write and read pair. The
 * shared string tests take a longer path: SSTStringBody packs one string, THashedStringList
 * collects them, SSTRecordBodies cuts the list into an SST body and CONTINUE bodies, and ReadSST
 * joins them again. ReadSST returns a string as one width byte followed by its raw characters, so
 * the expected values carry that leading byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/globals_records.h"
#include "spreadsheet/xls_workbook.h"
#include "spreadsheet/xls_writer.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

class GlobalsRecordsTest : public test::XlsSettingsTest {};

// The views point into the caller's strings, so bodies must outlive them and stay unchanged while
// they are used.
std::vector<std::string_view> Views(const std::vector<std::string>& bodies) {
  return std::vector<std::string_view>(bodies.begin(), bodies.end());
}

std::string Wide(std::size_t count, char16_t c) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) PutWord(bytes, c);
  return bytes;
}

TEST_F(GlobalsRecordsTest, GoldenBodies) {
  EXPECT_EQ(Hex(BoundSheetBody(u"Ab", false)), "00 00 00 00 01 00 02 01 41 00 62 00");
  EXPECT_EQ(Hex(FormatBody(164, u"0.0")), "A4 00 03 00 01 30 00 2E 00 30 00");
  // Entries 0 and 15 differ only in bytes 4 and 5: F5 FF marks a style format, 01 00 a cell
  // format. Entries 16 and 20 are styles with number formats 0x2C = 44 and 0x29 = 41.
  EXPECT_EQ(Hex(DefaultXFBodies()[0]), "00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(Hex(DefaultXFBodies()[15]), "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(Hex(DefaultXFBodies()[16]), "01 00 2C 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(Hex(DefaultXFBodies()[20]), "01 00 29 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20");
  std::string styles;
  for (const std::string& s : StyleBodies()) styles += s;
  // Six styles of four bytes. The first word is an XF index with the top bit set for a built-in
  // style: 10 80 is 0x8010, XF 16. Reordering DefaultXFBodies would leave these indexes pointing
  // at the wrong formats.
  EXPECT_EQ(Hex(styles), "10 80 04 FF 11 80 07 FF 00 80 00 FF 12 80 05 FF 13 80 03 FF 14 80 06 FF");
  auto protection = WorkbookProtectionRecords(0xCE4B);
  ASSERT_EQ(protection.size(), 3u);
  EXPECT_EQ(protection[0].first, biff::kProtect);
  EXPECT_EQ(Hex(protection[2].second), "4B CE");
  // With a zero value the list starts at kWinProtect; with a nonzero one kProtect comes first and
  // the value is the third body.
  EXPECT_EQ(WorkbookProtectionRecords(0)[0].first, biff::kWinProtect);
}

TEST_F(GlobalsRecordsTest, BoundSheetAndFormatReadBack) {
  WideString name;
  // Starts as true so that a reader that leaves it unset fails the check below.
  bool visible = true;
  ASSERT_TRUE(ReadBoundSheet(BoundSheetBody(u"Hidden \u20AC", false), name, visible));
  EXPECT_EQ(name, u"Hidden \u20AC");
  EXPECT_FALSE(visible);
  std::uint16_t ifmt = 0;
  WideString format;
  ASSERT_TRUE(ReadFormat(FormatBody(170, u"#,##0.000"), ifmt, format));
  EXPECT_EQ(ifmt, 170);
  EXPECT_EQ(format, u"#,##0.000");
  // Counts larger than the bytes left are refused, every cut of a body.
  std::string body = BoundSheetBody(u"Name", true);
  for (std::size_t cut = 0; cut < body.size(); ++cut)
    EXPECT_FALSE(ReadBoundSheet(body.substr(0, cut), name, visible)) << cut;
  body = FormatBody(170, u"0.00");
  for (std::size_t cut = 0; cut < body.size(); ++cut) EXPECT_FALSE(ReadFormat(body.substr(0, cut), ifmt, format));
}

TEST_F(GlobalsRecordsTest, XFFontAndFormatIndexesBothWays) {
  TFormatStrings formats;
  int position = formats.AddFormat(u"0.000");
  TXFData xf;
  // BIFF skips font number 4, so place 4 in the font list is written as 5 and has to come back as
  // 4.
  xf.FontIndex = 4;
  xf.FormatIndex = static_cast<std::uint16_t>(position);
  std::string body = XFBodyForWrite(xf, formats);
  EXPECT_EQ(GetWord(body, 0), 5u);
  // AddFormat returns a place in the list, but the record stores that format's ifmt; ReadXF needs
  // the list to get the place back.
  EXPECT_EQ(GetWord(body, 2), formats.Formats(position).ifmt);
  TXFData read;
  ASSERT_TRUE(ReadXF(body, formats, read));
  EXPECT_EQ(read.FontIndex, 4);
  EXPECT_EQ(read.FormatIndex, position);
}

TEST_F(GlobalsRecordsTest, PaletteFillsTheWorkbooksOwnPalette) {
  TXLPalette written;
  written.SetColor(8, 0x00123456);
  TXLPalette read;
  read.Clear();
  TColor before = ColorIndexToColor(8);
  ASSERT_TRUE(ReadPalette(PaletteBody(written), read));
  EXPECT_EQ(read.ColorCount(), written.ColorCount());
  EXPECT_EQ(read.XLSColorIndexToColorRGB(8), 0x00123456u);
  // The library-wide colour table keeps its defaults.
  EXPECT_EQ(ColorIndexToColor(8), before);
  std::string body = PaletteBody(written);
  EXPECT_EQ(Hex(body.substr(0, 6)), "38 00 00 00 00 00");
  EXPECT_FALSE(ReadPalette(body.substr(0, body.size() - 1), read));
}

TEST_F(GlobalsRecordsTest, EqualTextAndRunsShareAnEntry) {
  TWorkbook workbook(1);
  TCells& cells = workbook.Sheets().GetItem(0).Cells();
  // Rows 0 and 1 have equal runs, row 2 has others and row 3 has none, so one text gives three
  // entries.
  for (int r = 0; r < 3; ++r) {
    cells.GetItem(r, 0).SetValue(u"rich");
    cells.GetItem(r, 0).SetRichFormat(r < 2 ? "1-2(style:b;);" : "3-4(style:i;);");
  }
  cells.GetItem(3, 0).SetValue(u"rich");
  TXLSWriter writer(workbook);
  std::vector<std::uint8_t> stream = writer.WorkbookStream(u"");
  TBIFFStream reader(stream);
  std::vector<std::uint32_t> indexes;
  std::uint32_t unique = 0;
  while (reader.ReadBIFFRecord()) {
    if (reader.BIFFRecord().RecNum == biff::kSst) unique = GetDWord(reader.BIFFRecord().Data, 4);
    if (reader.BIFFRecord().RecNum == biff::kLabelSst) indexes.push_back(GetDWord(reader.BIFFRecord().Data, 6));
  }
  EXPECT_EQ(unique, 3u);
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 0, 1, 2}));
}

TEST_F(GlobalsRecordsTest, LongStringsContinueWithTheirWidth) {
  for (bool wide : {true, false}) {
    THashedStringList table(4095);
    std::string chars = wide ? Wide(6000, u'\u0101') : std::string(10000, 'x');
    table.Add(SSTStringBody(chars, wide, ""));
    std::vector<std::string> bodies = SSTRecordBodies(table);
    ASSERT_EQ(bodies.size(), 2u);
    // A record holds 8224 bytes; the table's counts take 8 and the string's header 3, leaving
    // 8213. That fits 8213 narrow characters but only 4106 wide ones, 8212 bytes, because a 16-bit
    // character is not split. The wide body therefore ends one byte short.
    EXPECT_EQ(bodies[0].size(), wide ? 8223u : 8224u);
    EXPECT_EQ(GetByte(bodies[1], 0), wide ? 1u : 0u);
    std::vector<std::string> strings;
    ASSERT_TRUE(ReadSST(Views(bodies), strings));
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0], std::string(1, wide ? '\x01' : '\x00') + chars);
  }
}

TEST_F(GlobalsRecordsTest, EightThenSixteenBitPiecesReadAsOneWideString) {
  // "ab" in the SST record, then "\u0101c" as 16-bit characters in a
  // CONTINUE record, then "d" as 8-bit in another.
  std::vector<std::string> bodies = {Unhex("01 00 00 00 01 00 00 00 05 00 00 61 62"), Unhex("01 01 01 63 00"),
                                     Unhex("00 64")};
  std::vector<std::string> strings;
  ASSERT_TRUE(ReadSST(Views(bodies), strings));
  ASSERT_EQ(strings.size(), 1u);
  // The count of 5 is in characters over all three pieces. One wide piece makes the whole result
  // wide, so 8-bit characters gain a zero byte: 61 becomes 61 00.
  EXPECT_EQ(Hex(strings[0]), "01 61 00 62 00 01 01 63 00 64 00");
}

TEST_F(GlobalsRecordsTest, ARichStringIsNotBegunWithFourBytesLeft) {
  // A first string that leaves exactly 4 bytes of room in the SST record.
  THashedStringList table(4095);
  // 8 + 3 + 8209 = 8220 bytes. The next string's header needs 5 (length, options, run count), so
  // it cannot start here and 4 bytes stay unused.
  table.Add(SSTStringBody(std::string(8224 - 8 - 3 - 4, 'a'), false, ""));
  table.Add(SSTStringBody("bc", false, Unhex("00 00 01 00 01 00 00 00")));
  std::vector<std::string> bodies = SSTRecordBodies(table);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].size(), 8220u);
  // The rich string's 5-byte header is whole at the start of the CONTINUE.
  EXPECT_EQ(Hex(bodies[1].substr(0, 5)), "02 00 08 02 00");
  std::vector<std::string> strings;
  ASSERT_TRUE(ReadSST(Views(bodies), strings));
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[1], std::string("\0bc", 3));
}

// The formatting runs of each string as a reader that takes every run
// whole from one record reads them (xlrd's way): false when a run is cut
// by the end of a record.
bool RunsReadWhole(const std::vector<std::string>& bodies, std::vector<std::string>& runs_of) {
  std::size_t record = 0, pos = 8;
  const std::uint32_t count = GetDWord(bodies[0], 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    // A string that begins in a new record starts at byte 0; a width byte comes first only where
    // characters are resumed.
    if (pos >= bodies[record].size()) ++record, pos = 0;
    const std::string* data = &bodies[record];
    const unsigned chars = GetWord(*data, pos);
    const unsigned options = GetByte(*data, pos + 2);
    unsigned run_count = (options & 8) != 0 ? GetWord(*data, pos + 3) : 0;
    pos += (options & 8) != 0 ? 5 : 3;
    bool wide = (options & 1) != 0;
    for (unsigned got = 0;;) {
      const std::size_t room = (data->size() - pos) / (wide ? 2 : 1);
      const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(room, chars - got));
      got += piece;
      pos += piece * (wide ? 2u : 1u);
      // Must leave before moving to the next record: when the characters end flush with this one,
      // no width byte follows them.
      if (got == chars) break;
      data = &bodies[++record];
      wide = (GetByte(*data, 0) & 1) != 0;
      pos = 1;
    }
    std::string runs;
    for (; run_count > 0; --run_count) {
      // Runs resume at byte 0 with no width byte. Moving on is right only between two runs; 1 to 3
      // bytes left mean that one was cut.
      if (pos == data->size()) data = &bodies[++record], pos = 0;
      if (data->size() - pos < 4) return false;
      runs += data->substr(pos, 4);
      pos += 4;
    }
    runs_of.push_back(runs);
  }
  return true;
}

TEST_F(GlobalsRecordsTest, FormattingRunsAreNeverCutByARecordEnd) {
  // A filler string moves the end of the SST record over every byte of a
  // rich string, its runs included, for 8-bit and 16-bit characters.
  const std::string runs = Unhex("00 00 05 00 02 00 06 00 04 00 07 00 06 00 05 00 08 00 06 00");
  for (bool wide : {false, true}) {
    const std::string chars = wide ? Wide(9, u'\u0101') : std::string(9, 'r');
    const std::string rich = SSTStringBody(chars, wide, runs);
    // Narrow rich text takes 5 + 9 + 20 = 34 bytes. Shift 0 leaves 38 after the filler, so it fits
    // with 4 to spare; shift 38 fills the record and the string starts in the CONTINUE. The shifts
    // between move the boundary one byte at a time.
    for (std::size_t shift = 0; shift <= rich.size() + 4; ++shift) {
      THashedStringList table(4095);
      table.Add(SSTStringBody(std::string(8224 - 8 - 3 - rich.size() - 4 + shift, 'f'), false, ""));
      table.Add(rich);
      table.Add(SSTStringBody("tail", false, runs));
      std::vector<std::string> bodies = SSTRecordBodies(table);
      ASSERT_EQ(bodies.size(), 2u) << shift;
      for (const std::string& b : bodies) EXPECT_LE(b.size(), biff::kMaxContinuedData);
      std::vector<std::string> runs_of;
      ASSERT_TRUE(RunsReadWhole(bodies, runs_of)) << (wide ? "wide " : "") << shift;
      EXPECT_EQ(runs_of, (std::vector<std::string>{"", runs, runs})) << shift;
      std::vector<std::string> strings;
      ASSERT_TRUE(ReadSST(Views(bodies), strings)) << shift;
      ASSERT_EQ(strings.size(), 3u);
      EXPECT_EQ(strings[1], std::string(1, wide ? '\x01' : '\x00') + chars);
      EXPECT_EQ(strings[2], std::string("\0tail", 5));
    }
  }
}

TEST_F(GlobalsRecordsTest, ManyStringsRoundTripAcrossRecords) {
  THashedStringList table(4095);
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    bool wide = i % 3 == 0;
    // The number in the text, or the character 0x400 + i, keeps all strings distinct, so none can
    // share an entry and shorten the list read back.
    std::string chars =
        wide ? Wide(static_cast<std::size_t>(i % 17 + 1), static_cast<char16_t>(0x400 + i))
             : std::string(static_cast<std::size_t>(i % 23 + 1), static_cast<char>('a' + i % 26)) + std::to_string(i);
    std::string runs = i % 5 == 0 ? Unhex("00 00 01 00") : std::string();
    table.Add(SSTStringBody(chars, wide, runs));
    expected.push_back(std::string(1, wide ? '\x01' : '\x00') + chars);
  }
  std::vector<std::string> bodies = SSTRecordBodies(table);
  EXPECT_GT(bodies.size(), 2u);
  for (const std::string& b : bodies) EXPECT_LE(b.size(), biff::kMaxContinuedData);
  std::vector<std::string> strings;
  ASSERT_TRUE(ReadSST(Views(bodies), strings));
  EXPECT_EQ(strings, expected);
}

TEST_F(GlobalsRecordsTest, CutTablesFailCleanly) {
  THashedStringList table(4095);
  for (int i = 0; i < 20; ++i) table.Add(SSTStringBody(Wide(30, static_cast<char16_t>(0x100 + i)), true, ""));
  std::vector<std::string> bodies = SSTRecordBodies(table);
  ASSERT_EQ(bodies.size(), 1u);
  for (std::size_t cut = 0; cut < bodies[0].size(); ++cut) {
    std::vector<std::string> strings;
    // The result is not checked; what matters is that the call returns and gives no more than the
    // 20 strings written.
    ReadSST({std::string_view(bodies[0]).substr(0, cut)}, strings);
    EXPECT_LE(strings.size(), 20u);
  }
  // A huge run count and extended size only skip what is there.
  std::vector<std::string> strings;
  // Options 0C announce runs and extended data, here 0xFFFF runs and a size of 0xFFFFFFFF. The
  // read must fail even though the string's one character is present.
  EXPECT_FALSE(ReadSST({Unhex("01 00 00 00 01 00 00 00 01 00 0C FF FF FF FF FF FF 61")}, strings));
}

}  // namespace
}  // namespace cv7
