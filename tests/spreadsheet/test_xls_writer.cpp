/*
 * Writes workbooks to BIFF8 and checks the result at three levels: single records and their bytes,
 * the compound document around the stream, and the reading of the file by Python packages. The
 * byte tests take WorkbookStream, split it with Records and pick records by number; the file tests
 * go through SaveToBytes, SaveAs or the protected variants. A stream holds the globals up to the
 * first EOF and then one such run of records for each sheet, and many checks rely on that order.
 * The Python tests are skipped when a package is not installed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/globals_records.h"
#include "spreadsheet/sheet_records.h"
#include "spreadsheet/xls_writer.h"
#include "tests/spreadsheet/python_peer.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using test::Hex;

// One record with its own copy of the body, so a list of these outlives the stream it was read
// from; tests pass WorkbookStream's temporary straight to Records. The offset is that of the
// record's header, which is what BOUNDSHEET refers to.
struct Rec {
  std::uint16_t num;
  std::string data;
  std::size_t offset;
};

std::vector<Rec> Records(const std::vector<std::uint8_t>& stream) {
  TBIFFStream reader(stream);
  std::vector<Rec> out;
  while (reader.ReadBIFFRecord())
    out.push_back({reader.BIFFRecord().RecNum, std::string(reader.BIFFRecord().Data), reader.BIFFRecord().Offset});
  // The loop ends in the same way at the end of the stream and at a broken record; this check
  // tells the two apart. It is an EXPECT because an ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_FALSE(reader.Damaged());
  return out;
}

// Lists the record numbers of the half-open span from..to, so a caller that wants the closing EOF
// passes its index plus one.
std::vector<std::uint16_t> Numbers(const std::vector<Rec>& records, std::size_t from, std::size_t to) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(records[i].num);
  return out;
}

std::size_t CountOf(const std::vector<Rec>& records, std::uint16_t num) {
  std::size_t n = 0;
  for (const Rec& r : records) n += r.num == num;
  return n;
}

// Returns a pointer into the given vector, or null when the number does not occur. The vector must
// outlive the pointer, so callers keep the records in a local variable.
const Rec* First(const std::vector<Rec>& records, std::uint16_t num) {
  for (const Rec& r : records)
    if (r.num == num) return &r;
  return nullptr;
}

class XlsWriterTest : public test::XlsSettingsTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so each test has a folder object of its
  // own.
  TestFolder folder_{"xls-writer"};
};

TEST_F(XlsWriterTest, NewWorkbookWithOneEmptySheet) {
  TWorkbook workbook(1);
  TXLSWriter writer(workbook);
  std::vector<std::uint8_t> stream = writer.WorkbookStream(u"");
  std::vector<Rec> records = Records(stream);
  // The stream ends with its last record.
  EXPECT_EQ(records.back().offset + 4 + records.back().data.size(), stream.size());
  // The first EOF closes the globals; the record after it is the BOF of the first sheet.
  std::size_t globals_end = 0;
  while (records[globals_end].num != biff::kEof) ++globals_end;
  std::vector<std::uint16_t> globals = Numbers(records, 0, globals_end + 1);
  std::vector<std::uint16_t> expected = {biff::kBof,        biff::kInterfaceHdr, biff::kMms,     biff::kInterfaceEnd,
                                         biff::kExcel9File, biff::kDsf,          biff::kTabId,   biff::kWinProtect,
                                         biff::kProtect,    biff::kWindow1,      biff::kHideObj, biff::kDateMode};
  // The numbers of fonts and formats come from the workbook's own tables, so a change of defaults
  // there does not break this list. The fixed kDefaultXFCount formats are written in addition to
  // those of the table.
  for (int i = 0; i < workbook.FontTable().Count(); ++i) expected.push_back(biff::kFont);
  for (int i = 0; i < kDefaultXFCount + workbook.XFTable().Count(); ++i) expected.push_back(biff::kXF);
  for (int i = 0; i < 6; ++i) expected.push_back(biff::kStyle);
  for (std::uint16_t n : {biff::kPalette, biff::kBoundSheet, biff::kCountry, biff::kSupBook, biff::kExternSheet,
                          biff::kRecalcId, biff::kSst, biff::kExtSst, biff::kEof})
    expected.push_back(n);
  EXPECT_EQ(globals, expected);
  EXPECT_EQ(Hex(records[0].data), "00 06 05 00 46 18 CD 07 C1 40 00 00 06 01 00 00");
  EXPECT_EQ(Hex(First(records, biff::kWindow1)->data), "68 01 0F 00 4C 2C 8B 1A 38 00 00 00 00 00 01 00 58 02");
  // Without texts the shared string table is still written, with both of its counts at zero.
  EXPECT_EQ(Hex(First(records, biff::kSst)->data), "00 00 00 00 00 00 00 00");

  std::vector<std::uint16_t> sheet = Numbers(records, globals_end + 1, records.size());
  // An empty sheet has no DIMENSIONS and no cell records, yet it keeps INDEX and the page
  // settings. The order is part of the check.
  const std::vector<std::uint16_t> expected_sheet = {biff::kBof,
                                                     biff::kIndex,
                                                     biff::kHorizontalPageBreaks,
                                                     biff::kVerticalPageBreaks,
                                                     biff::kSetup,
                                                     biff::kWsBool,
                                                     biff::kPrintHeaders,
                                                     biff::kPrintGridlines,
                                                     biff::kGuts,
                                                     biff::kTopMargin,
                                                     biff::kBottomMargin,
                                                     biff::kLeftMargin,
                                                     biff::kRightMargin,
                                                     biff::kHCenter,
                                                     biff::kVCenter,
                                                     biff::kDefaultRowHeight,
                                                     biff::kWindow2,
                                                     biff::kEof};
  EXPECT_EQ(sheet, expected_sheet);
  // The sheet's BOUNDSHEET points at its BOF.
  EXPECT_EQ(GetDWord(First(records, biff::kBoundSheet)->data, 0), records[globals_end + 1].offset);
  // The first four bytes are the offset checked above. In the rest, 06 is the length of "Sheet1"
  // and 01 marks 16-bit units, used even though these letters would fit one byte each.
  EXPECT_EQ(Hex(First(records, biff::kBoundSheet)->data.substr(4)), "00 00 06 01 53 00 68 00 65 00 65 00 74 00 31 00");
}

TEST_F(XlsWriterTest, TwoSavesAreIdenticalAndTheDocumentHoldsTheStream) {
  TWorkbook workbook(2);
  workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(u"text");
  workbook.Sheets().GetItem(1).Cells().GetItem(3, 2).SetValue(2.5);
  std::vector<std::uint8_t> first, second, stream;
  {
    // Each save has a writer of its own, so equal bytes mean that the output depends on the
    // workbook alone and that saving does not alter it. The first writer is also used twice, which
    // shows that a save leaves it fit to build the stream again.
    TXLSWriter writer(workbook);
    first = writer.SaveToBytes();
    stream = writer.WorkbookStream(u"");
  }
  {
    TXLSWriter writer(workbook);
    second = writer.SaveToBytes();
  }
  EXPECT_EQ(first, second);
  auto document = TCFile::OpenBytes(first);
  const TCFileItem* item = document->Root().FindItem("Workbook");
  ASSERT_NE(item, nullptr);
  // The stream inside the compound document must equal the bare one byte for byte, with no padding
  // added to its size.
  EXPECT_EQ(document->ReadStream(*item, 1u << 20), stream);
}

TEST_F(XlsWriterTest, NoSheetsRaises) {
  TWorkbook workbook(0);
  TXLSWriter writer(workbook);
  try {
    // A workbook may be built without sheets, but writing it raises EXLS_NOSHEETS; FAIL catches
    // the case where nothing is thrown.
    writer.WorkbookStream(u"");
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_NOSHEETS);
  }
}

TEST_F(XlsWriterTest, CellRecordsAndTheirFormatIndexes) {
  TWorkbook workbook(1);
  TCells& cells = workbook.Sheets().GetItem(0).Cells();
  cells.GetItem(0, 0).SetValue(1.5);
  cells.GetItem(0, 1).SetValue(true);
  cells.GetItem(0, 2).SetValue(AnsiString("abc"));
  cells.GetItem(0, 3).SetValue(TDateValue{2});
  cells.GetItem(1, 0).SetFormula("=A1+1");
  // Setting a value after the formula keeps the formula and stores the value as its result, as the
  // two FORMULA records below confirm.
  cells.GetItem(1, 0).SetValue(u"abc");
  cells.GetItem(1, 1).SetFormula("=1");
  cells.GetItem(1, 1).SetValue(u"");
  TXLSWriter writer(workbook);
  std::vector<Rec> records = Records(writer.WorkbookStream(u""));
  // The record does not hold the cell's table index itself: the 21 default formats come first in
  // the file, so table index 0 is written as 21.
  const int xf = 21 + cells.GetItem(0, 0).XFTableIndex();
  ASSERT_NE(First(records, biff::kNumber), nullptr);
  EXPECT_EQ(GetWord(First(records, biff::kNumber)->data, 4), static_cast<unsigned>(xf));
  // After six bytes of row, column and format come the value, 1 for true, and a zero that marks it
  // as a boolean and not an error code.
  EXPECT_EQ(Hex(First(records, biff::kBoolErr)->data.substr(6)), "01 00");
  // Just the plain text cell uses the shared strings; the text result of a formula goes into its
  // STRING record.
  EXPECT_EQ(CountOf(records, biff::kLabelSst), 1u);
  // The cells 1.5 and the date; dates are stored as ordinary numbers and differ by their format.
  EXPECT_EQ(CountOf(records, biff::kNumber), 2u);
  // 1 January 1900 (value 2) is serial 1.
  std::vector<std::string> numbers;
  for (const Rec& r : records)
    if (r.num == biff::kNumber) numbers.push_back(Hex(r.data.substr(6)));
  // The date cell comes last in the row, and these eight bytes are the double 1.0, low byte first.
  EXPECT_EQ(numbers.back(), "00 00 00 00 00 00 F0 3F");
  // The formula with a text result is followed by STRING; the empty text
  // gives none.
  EXPECT_EQ(CountOf(records, biff::kFormula), 2u);
  EXPECT_EQ(CountOf(records, biff::kString), 1u);
  // Length 3 in two bytes, the flag 01 for 16-bit units, then the three letters.
  EXPECT_EQ(Hex(First(records, biff::kString)->data), "03 00 01 61 00 62 00 63 00");
  // The eight bytes at offset 6 normally hold a double. FF FF at their end says that the result is
  // not a number, and the 00 at their start that it is a text found in the next STRING record.
  EXPECT_EQ(Hex(First(records, biff::kFormula)->data.substr(6, 8)), "00 00 00 00 00 00 FF FF");
  // DIMENSIONS: rows 0..1, columns 0..3.
  EXPECT_EQ(Hex(First(records, biff::kDimensions)->data), "00 00 00 00 02 00 00 00 00 00 04 00 00 00");
}

// A text's shared string is found once and used for all its cells on every
// sheet; the 8-bit form of the same letters and the same text with runs are
// entries of their own, and a cell set to another text no longer counts.
TEST_F(XlsWriterTest, CellsOfOneTextShareItsStringAcrossSheets) {
  TWorkbook workbook(2);
  TCells& first = workbook.Sheets().GetItem(0).Cells();
  TCells& second = workbook.Sheets().GetItem(1).Cells();
  first.GetItem(0, 0).SetValue(u"same");
  first.GetItem(1, 0).SetValue(AnsiString("same"));
  first.GetItem(2, 0).SetValue(u"same");
  // The runs make the text a separate entry although its letters equal those of the first cell.
  first.GetItem(2, 0).SetRichFormat("1-2(style:b;);");
  first.GetItem(3, 0).SetValue(u"same");
  first.GetItem(4, 0).SetValue(u"gone");
  // Replaces "gone" before the write, so that text must not appear among the strings.
  first.GetItem(4, 0).SetValue(u"same");
  second.GetItem(0, 0).SetValue(u"other");
  second.GetItem(1, 0).SetValue(u"same");
  TXLSWriter writer(workbook);
  std::vector<Rec> records = Records(writer.WorkbookStream(u""));
  std::vector<std::uint32_t> indexes;
  // The index follows the row, column and format, two bytes each.
  for (const Rec& r : records)
    if (r.num == biff::kLabelSst) indexes.push_back(static_cast<std::uint32_t>(GetDWord(r.data, 6)));
  // In order: "same" is 0, its 8-bit form 1, the one with runs 2, then two cells reuse 0. On the
  // second sheet "other" becomes 3 and "same" is 0 again, which shows that the table spans sheets.
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 2, 0, 0, 3, 0}));
  std::vector<std::string> strings;
  ASSERT_TRUE(ReadSST({First(records, biff::kSst)->data}, strings));
  ASSERT_EQ(strings.size(), 4u);
  // The lengths are given because the literals contain zero bytes: one flag byte plus four units
  // of two bytes make 9.
  EXPECT_EQ(strings[0], std::string("\x01s\0a\0m\0e\0", 9));
  EXPECT_EQ(strings[1], std::string("\0same", 5));
  EXPECT_EQ(strings[2], strings[0]);  // the runs are skipped in reading
  EXPECT_EQ(strings[3], std::string("\x01o\0t\0h\0e\0r\0", 11));
}

TEST_F(XlsWriterTest, DateSerials) {
  // Value, serial: days before 1 March 1900 are one less; times of day
  // (below 1) stay as they are both ways.
  const double cases[][2] = {{2, 1}, {60, 59}, {61, 61}, {40000.25, 40000.25}, {0.5, 0.5}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToSerial(c[0]), c[1]) << c[0];
    EXPECT_EQ(SerialToDateTime(c[1]), c[0]) << c[1];
  }
  // Serial 60 is 29 February 1900, a day that the serial numbering has and the calendar lacks. It
  // falls on the value of 1 March, 61, so this serial does not survive a round trip: 61 is written
  // back as 61.
  EXPECT_EQ(SerialToDateTime(60), 61);
  EXPECT_EQ(SerialToDateTime(1), 2);
}

TEST_F(XlsWriterTest, MergedRectanglesGoInRecordsOf1024) {
  TWorkbook workbook(1);
  TSheet& sheet = workbook.Sheets().GetItem(0);
  TRange& range = sheet.Ranges().Add();
  // The rectangles use every second row, so no two of them touch and each must be written by
  // itself.
  for (int i = 0; i < 1030; ++i)
    range.AddRect(static_cast<std::uint16_t>(2 * i), static_cast<std::uint16_t>(2 * i), 0, 25);
  range.MergeCells();
  TXLSWriter writer(workbook);
  std::vector<Rec> records = Records(writer.WorkbookStream(u""));
  std::vector<unsigned> counts;
  for (const Rec& r : records)
    if (r.num == biff::kMergedCells) counts.push_back(GetWord(r.data, 0));
  // 1030 rectangles fill one record of 1024 and leave 6 for a second.
  EXPECT_EQ(counts, (std::vector<unsigned>{1024, 6}));
  std::vector<TRangeRect> read;
  for (const Rec& r : records)
    if (r.num == biff::kMergedCells) {
      // Each call appends to the list, so it collects the rectangles of both records.
      ASSERT_TRUE(ReadMergedCells(r.data, read));
    }
  ASSERT_EQ(read.size(), 1030u);
  // The last rectangle has i = 1029 and therefore row 2 * 1029 = 2058.
  EXPECT_EQ(read[1029].RowFrom, 2058);
  EXPECT_EQ(read[1029].ColumnTo, 25);
}

TEST_F(XlsWriterTest, FreezeAndZoom) {
  TWorkbook workbook(1);
  TSheet& sheet = workbook.Sheets().GetItem(0);
  sheet.Freeze(3, 0);
  sheet.WindowOptions.ZoomPercent = 75;
  TXLSWriter writer(workbook);
  std::vector<Rec> records = Records(writer.WorkbookStream(u""));
  // No columns and three rows are frozen; the lower pane then starts at row 3 and column 0. The
  // last word names the active pane.
  EXPECT_EQ(Hex(First(records, biff::kPane)->data), "00 00 03 00 03 00 00 00 02 00");
  // Both bits of the mask have to be set once panes are frozen, so the result is compared with the
  // whole mask and not just with zero.
  EXPECT_EQ(GetWord(First(records, biff::kWindow2)->data, 0) & 0x0108u, 0x0108u);
  // The zoom is a fraction, here 0x4B over 0x64, which is 75 over 100.
  EXPECT_EQ(Hex(First(records, biff::kScl)->data), "4B 00 64 00");
  unsigned zoom = 0;
  // Other programs may store the reduced fraction; 3 over 4 must also read as 75.
  ASSERT_TRUE(ReadScl(std::string("\x03\x00\x04\x00", 4), zoom));
  EXPECT_EQ(zoom, 75u);
  std::uint16_t row = 0;
  // Starts at a value other than the expected 0, so the check fails if ReadPane leaves the column
  // unset.
  std::uint8_t column = 9;
  ASSERT_TRUE(ReadPane(First(records, biff::kPane)->data, row, column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 0);
}

TEST_F(XlsWriterTest, StreamsEndWithTheirLastRecordWhateverTheirLength) {
  // Texts of 1 to 8 characters give every stream length modulo 4 and 512.
  for (int length = 1; length <= 8; ++length) {
    TWorkbook workbook(1);
    workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(WideString(static_cast<std::size_t>(length), u'q'));
    // An empty password gives a plain stream, and any other one an enciphered stream.
    for (const char16_t* password : {u"", u"pw"}) {
      TXLSWriter writer(workbook);
      std::vector<std::uint8_t> stream = writer.WorkbookStream(password);
      // No key is set even for the enciphered stream. Walking it needs just the record numbers and
      // lengths, which stay in the clear.
      TBIFFStream reader(stream);
      std::size_t end = 0;
      while (reader.ReadBIFFRecord()) end = reader.BIFFRecord().Offset + 4 + reader.BIFFRecord().Data.size();
      EXPECT_FALSE(reader.Damaged());
      // Bytes after the last record would make the stream longer than this end.
      EXPECT_EQ(end, stream.size()) << length << (*password ? " encrypted" : " plain");
    }
  }
}

// Which sheets' WINDOW2 say "selected" (0x0200) and "shown" (0x0400).
std::vector<unsigned> Window2Flags(const std::vector<Rec>& records, unsigned mask) {
  // One entry per WINDOW2, in the order of the sheets, reduced to the bits of the mask.
  std::vector<unsigned> flags;
  for (const Rec& r : records)
    if (r.num == biff::kWindow2) flags.push_back(GetWord(r.data, 0) & mask);
  return flags;
}

TEST_F(XlsWriterTest, OnlyTheActiveSheetIsShown) {
  struct Case {
    std::vector<int> selected;
    unsigned active;
    std::vector<unsigned> shown;
    std::vector<unsigned> selected_bits;
  };
  // With nothing selected the first sheet is made active and selected. With sheets 0 and 2
  // selected both carry the selected bit, but the lower one alone is active and shown.
  const Case cases[] = {
      {{}, 0, {0x0400, 0, 0}, {0x0200, 0, 0}},
      {{1}, 1, {0, 0x0400, 0}, {0, 0x0200, 0}},
      {{0, 2}, 0, {0x0400, 0, 0}, {0x0200, 0, 0x0200}},
      {{2}, 2, {0, 0, 0x0400}, {0, 0, 0x0200}},
  };
  for (const Case& c : cases) {
    TWorkbook workbook(3);
    // A new workbook has its first sheet selected, which would spoil the cases that leave it out.
    for (int i = 0; i < 3; ++i) workbook.Sheets().GetItem(i).Selected = false;
    for (int i : c.selected) workbook.Sheets().GetItem(i).Selected = true;
    TXLSWriter writer(workbook);
    std::vector<Rec> records = Records(writer.WorkbookStream(u""));
    EXPECT_EQ(GetWord(First(records, biff::kWindow1)->data, 10), c.active);
    EXPECT_EQ(Window2Flags(records, 0x0400), c.shown);
    EXPECT_EQ(Window2Flags(records, 0x0200), c.selected_bits);
    // The fixed part of the flags.
    for (unsigned base : Window2Flags(records, 0x00A0)) EXPECT_EQ(base, 0x00A0u);
  }
}

TEST_F(XlsWriterTest, Window1FirstVisibleTab) {
  // An active sheet far to the right becomes the first visible tab, so that its tab is in view;
  // for sheet 5 the tabs still start at 0. The word at offset 14 counts the selected sheets and is
  // written as at least 1.
  EXPECT_EQ(GetWord(Window1Body(12, 1), 12), 12u);
  EXPECT_EQ(GetWord(Window1Body(5, 1), 12), 0u);
  EXPECT_EQ(GetWord(Window1Body(0, 0), 14), 1u);
}

TEST_F(XlsWriterTest, ProtectedWorkbookIsEncipheredBySaveAsOnly) {
  TWorkbook workbook(1);
  workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(u"secret");
  workbook.Protect("pw");
  const std::filesystem::path path = folder_ / "protected.xls";
  {
    TXLSWriter writer(workbook);
    // No password is passed: the protection of the workbook itself makes SaveAs encipher the file.
    writer.SaveAs(path);
  }
  auto document = TCFile::OpenFile(path);
  std::vector<std::uint8_t> stream = document->ReadStream(*document->Root().FindItem("Workbook"), 1u << 20);
  TBIFFStream reader(stream);
  // BOF and FILEPASS are read before a key exists, since both are stored in the clear.
  ASSERT_TRUE(reader.ReadBIFFRecord());
  ASSERT_TRUE(reader.ReadBIFFRecord());
  ASSERT_EQ(reader.BIFFRecord().RecNum, biff::kFilePass);
  // No password given: the default one opens it.
  TMD5Digest digest = OpenBIFF8FilePass(reader.BIFFRecord().Data, u"");
  // The key has to be set between FILEPASS and the next read, because the bodies that follow are
  // enciphered.
  reader.SetBIFF8Encryption(digest);
  bool found_text = false;
  std::vector<std::string_view> pieces;
  while (reader.ReadBIFFRecord()) {
    if (reader.BIFFRecord().RecNum == biff::kSst) {
      std::vector<std::string> strings;
      std::string data(reader.BIFFRecord().Data);
      ASSERT_TRUE(ReadSST({data}, strings));
      ASSERT_EQ(strings.size(), 1u);
      EXPECT_EQ(strings[0], std::string("\x01s\0e\0c\0r\0e\0t\0", 13));
      found_text = true;
    }
  }
  // The checks on the text sit inside the loop and would be skipped without an SST; this makes its
  // absence a failure.
  EXPECT_TRUE(found_text);
  EXPECT_FALSE(reader.Damaged());
  // The enciphered stream ends with its last record too.
  EXPECT_EQ(reader.Position(), stream.size());

  TXLSWriter writer(workbook);
  // The same workbook through WorkbookStream with an empty password stays plain, yet PROTECT still
  // records the protection.
  std::vector<Rec> plain = Records(writer.WorkbookStream(u""));
  EXPECT_EQ(CountOf(plain, biff::kFilePass), 0u);
  EXPECT_EQ(Hex(First(plain, biff::kProtect)->data), "01 00");
}

TEST_F(XlsWriterTest, AFailedSaveLeavesTheOldFile) {
  const std::filesystem::path path = folder_ / "keep.xls";
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the save starts.
  std::ofstream(path) << "old";
  TWorkbook workbook(1);
  TXLSWriter writer(workbook);
  // The password has 16 characters, a length that raises. The target must not have been opened for
  // writing by then, or "old" would be gone.
  EXPECT_THROW(writer.SaveAsProtected(path, u"sixteen chars!!!"), Exception);
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
}

// ---- Peers -----------------------------------------------------------------

using PythonResult = test::PythonRun;
PythonResult RunPython(const std::string& script, const std::vector<std::string>& args) {
  return test::RunPython3(script, args);
}
bool PythonHas(const std::string& module) { return test::Python3Has(module); }

// Prints a line for each sheet, each cell that is not empty and each merged area. The tests search
// for these lines as text, so a change to the print calls must be matched there. formatting_info
// is needed for the formats and the merged areas.
const char* kXlrdDump = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sheet in book.sheets():
    print('sheet', sheet.name, sheet.visibility, sheet.nrows, sheet.ncols)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == 0:
                continue
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            print(r, c, cell.ctype, repr(cell.value), fmt)
    for m in sheet.merged_cells:
        print('merged', m)
)";

TEST_F(XlsWriterTest, XlrdOpensANewWorkbook) {
  if (!PythonHas("xlrd")) GTEST_SKIP() << "no xlrd for /usr/bin/python3";
  TWorkbook workbook(1);
  TXLSWriter writer(workbook);
  std::filesystem::path path = test::WritePeerFile(folder_, writer.SaveToBytes(), "empty.xls");
  PythonResult r = RunPython(kXlrdDump, {path.string()});
  // The status is in the form that wait returns, so it has to be taken apart with these macros
  // before the exit code can be compared.
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  EXPECT_EQ(r.out, "sheet Sheet1 0 0 0\n");
}

TEST_F(XlsWriterTest, XlrdReadsCellsAsWritten) {
  if (!PythonHas("xlrd")) GTEST_SKIP() << "no xlrd for /usr/bin/python3";
  TWorkbook workbook(2);
  TSheet& sheet = workbook.Sheets().GetItem(0);
  TCells& cells = sheet.Cells();
  cells.GetItem(0, 0).SetValue(AnsiString("plain"));
  cells.GetItem(0, 1).SetValue(u"\u20AC wide");
  cells.GetItem(1, 0).SetValue(std::int32_t{42});
  cells.GetItem(1, 1).SetValue(2.25);
  cells.GetItem(2, 0).SetValue(TDateValue{45000});
  cells.GetItem(2, 1).SetValue(false);
  cells.GetItem(3, 0).SetFormula("=B2*2");
  // xlrd does not calculate formulas; it reports this stored result, 2.25 * 2.
  cells.GetItem(3, 0).SetValue(4.5);
  // Long 16-bit strings carry the table over several CONTINUE records.
  for (int i = 0; i < 40; ++i) cells.GetItem(4 + i, 0).SetValue(WideString(500, static_cast<char16_t>(u'\u0100' + i)));
  TRange& merge = sheet.Ranges().Add();
  // Both ends are inclusive here, while xlrd gives the end as one past the last, hence (50, 52, 0,
  // 3) below.
  merge.AddRect(50, 51, 0, 2);
  merge.MergeCells();
  workbook.Sheets().GetItem(1).Visible = false;
  TXLSWriter writer(workbook);
  std::filesystem::path path = test::WritePeerFile(folder_, writer.SaveToBytes(), "cells.xls");
  PythonResult r = RunPython(kXlrdDump, {path.string()});
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
  EXPECT_NE(r.out.find("0 0 1 'plain' General\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 1 1 '\xE2\x82\xAC wide' General\n"), std::string::npos) << r.out;
  // xlrd returns numbers as floats, so the integer 42 comes back as 42.0.
  EXPECT_NE(r.out.find("1 0 2 42.0 General\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 1 2 2.25 General\n"), std::string::npos) << r.out;
  // xlrd names the built-in date format 14 in its own way.
  EXPECT_NE(r.out.find("2 0 3 45000.0 m/d/yy\n"), std::string::npos) << r.out;
  // Type 4 is a boolean, whose false prints as 0.
  EXPECT_NE(r.out.find("2 1 4 0 General\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 0 2 4.5 General\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("merged (50, 52, 0, 3)\n"), std::string::npos) << r.out;
  // The hidden sheet reports visibility 1, and having no cells it has 0 rows and 0 columns.
  EXPECT_NE(r.out.find("sheet Sheet2 1 0 0\n"), std::string::npos) << r.out;
  // Every long string came back whole.
  for (int i = 0; i < 40; ++i) {
    // Each row has its own letter, from U+0100 upwards, so a string that was cut, or joined
    // wrongly where a record ends, cannot match.
    std::string line = std::to_string(4 + i) + " 0 1 '" +
                       Utf16ToUtf8(WideString(500, static_cast<char16_t>(u'\u0100' + i))) + "' General\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << i;
  }
}

TEST_F(XlsWriterTest, MsoffcryptoOpensAProtectedWorkbookWithTheDefaultPassword) {
  if (!PythonHas("msoffcrypto") || !PythonHas("xlrd")) GTEST_SKIP() << "no msoffcrypto-tool or xlrd";
  TWorkbook workbook(1);
  workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(u"hidden text");
  workbook.Sheets().GetItem(0).Cells().GetItem(1, 0).SetValue(7.0);
  TXLSWriter writer(workbook);
  // The file is enciphered with "pw", the password that the script below passes to load_key.
  std::filesystem::path path = test::WritePeerFile(folder_, writer.SaveToBytesProtected(u"pw"), "pw.xls");
  std::filesystem::path plain = path.string() + ".plain.xls";
  PythonResult r = RunPython(R"(
import sys, msoffcrypto
with open(sys.argv[1], 'rb') as f, open(sys.argv[2], 'wb') as out:
    office = msoffcrypto.OfficeFile(f)
    office.load_key(password='pw')
    office.decrypt(out)
)",
                             {path.string(), plain.string()});
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  // xlrd cannot read an enciphered workbook, so it is given the deciphered copy. Finding both
  // cells there shows that the cell records and the shared strings were deciphered correctly.
  PythonResult dump = RunPython(kXlrdDump, {plain.string()});
  EXPECT_NE(dump.out.find("0 0 1 'hidden text' General\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("1 0 2 7.0 General\n"), std::string::npos) << dump.out;
}

}  // namespace
}  // namespace cv7
