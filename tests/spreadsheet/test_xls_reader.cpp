/*
 * Checks that workbooks saved by the library read back as they were, and that edited, cut or
 * unusual streams are either read or refused in a known way. Most tests save a workbook and read
 * it into an empty one. Those that need a damaged file take the bare record stream from the
 * writer, change its bytes and wrap it with DocumentOf, which puts it back into a compound
 * document. A record is a two-byte number and a two-byte length, low byte first, then its data, so
 * edits to the data start 4 bytes after the offset that LastRecordAt gives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_writer.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

class XlsReaderTest : public test::XlsSettingsTest {
 protected:
  TestFolder folder_{"xls-reader"};
};

// An empty password selects the plain save, so one helper serves both kinds of test.
std::vector<std::uint8_t> Save(TWorkbook& workbook, WideView password = u"") {
  TXLSWriter writer(workbook);
  return password.empty() ? writer.SaveToBytes() : writer.SaveToBytesProtected(password);
}

// The reader looks for the stream by this name. The streams given here are written without a
// password, so their bytes can be edited directly.
std::vector<std::uint8_t> DocumentOf(const std::vector<std::uint8_t>& stream) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", stream);
  return builder.SaveToBytes();
}

// Where the last record of kind `rec` starts in a workbook stream (0: none).
std::size_t LastRecordAt(const std::vector<std::uint8_t>& stream, std::uint16_t rec) {
  TBIFFStream records(stream);
  // Offset 0 can stand for "none" because a workbook stream starts with a BOF record, which no
  // test looks for. Callers assert on the result before they write into the stream.
  std::size_t at = 0;
  while (records.ReadBIFFRecord())
    if (records.BIFFRecord().RecNum == rec) at = records.BIFFRecord().Offset;
  return at;
}

// Puts at least one of each thing the round trip must keep into one workbook: the value types,
// formulas with and without a cached value, a cell with only a format, row and column sizes, a
// merge, window and page settings, sheet protection and a hidden second sheet.
void Fill(TWorkbook& workbook) {
  workbook.Sheets().Add(u"Second \u20AC");
  TSheet& sheet = workbook.Sheets().GetItem(0);
  TCells& cells = sheet.Cells();
  cells.GetItem(0, 0).SetValue(AnsiString("plain"));
  cells.GetItem(0, 1).SetValue(u"\u0101 wide");
  cells.GetItem(1, 0).SetValue(std::int32_t{42});
  cells.GetItem(1, 1).SetValue(-2.25);
  cells.GetItem(2, 0).SetValue(TDateValue{45000.5});
  cells.GetItem(2, 1).SetValue(true);
  cells.GetItem(2, 2).SetValue(TDateValue{0.25});
  cells.GetItem(3, 0).SetFormula("=B2*2");
  // The cached result must be given by hand; it is what the formula yields, -2.25 * 2.
  cells.GetItem(3, 0).SetValue(-4.5);
  cells.GetItem(3, 1).SetFormula("=A1&\"x\"");
  cells.GetItem(3, 1).SetValue(u"plainx");
  cells.GetItem(3, 2).SetFormula("='Second \u20AC'!A1");
  cells.GetItem(4, 4).SetFillPattern(xlPatternSolid);
  // In 16 bits this text takes 18000 bytes, more than the 8224 a BIFF8 record can hold, so it has
  // to be split over several records and joined again on reading.
  cells.GetItem(5, 0).SetValue(WideString(9000, u'\u0102'));
  sheet.Columns().GetItem(3).SetSize(20);
  sheet.Rows().GetItem(6).SetSize(30);
  sheet.Rows().GetItem(7).SetHidden(true);
  TRange& merge = sheet.Ranges().Add();
  // Marked only: formatting 1.7 million cells is not what is tested here.
  merge.AddRect(10, 65535, 0, 25);
  merge.MarkMerged();
  sheet.Freeze(3, 0);
  sheet.WindowOptions.ZoomPercent = 75;
  sheet.PageSetup().Orientation = xlLandscape;
  sheet.PageSetup().HeaderText = u"centre";
  // The protection mode is a value of its own beside the password, and both are compared after
  // reading.
  sheet.ProtectWithMode("sheetpw", 0x4401);
  workbook.Sheets().GetItem(1).Visible = false;
  workbook.Sheets().GetItem(1).Cells().GetItem(0, 0).SetValue(7.0);
}

TEST_F(XlsReaderTest, AWrittenWorkbookReadsBackAsWritten) {
  TWorkbook source(1);
  Fill(source);
  std::vector<std::uint8_t> document = Save(source);
  TWorkbook read(0);
  TXLSReader reader(read);
  reader.ReadFromBytes(document, u"");
  ASSERT_EQ(read.Sheets().Count(), 2);
  EXPECT_EQ(read.Sheets().GetItem(1).Name(), u"Second \u20AC");
  EXPECT_FALSE(read.Sheets().GetItem(1).Visible);
  TSheet& sheet = read.Sheets().GetItem(0);
  TCells& cells = sheet.Cells();
  EXPECT_EQ(cells.GetItem(0, 0).Value(), TCellValue(AnsiString("plain")));
  EXPECT_EQ(cells.GetItem(0, 1).Value(), TCellValue(u"\u0101 wide"));
  // Written as an integer, read as a double: the type of a number is not kept, its value is.
  EXPECT_EQ(cells.GetItem(1, 0).Value(), TCellValue(42.0));
  EXPECT_EQ(cells.GetItem(1, 1).Value(), TCellValue(-2.25));
  EXPECT_EQ(cells.GetItem(2, 0).Value(), TCellValue(TDateValue{45000.5}));
  EXPECT_EQ(cells.GetItem(2, 1).Value(), TCellValue(true));
  EXPECT_EQ(cells.GetItem(2, 2).Value(), TCellValue(TDateValue{0.25}));
  EXPECT_EQ(cells.GetItem(3, 0).Value(), TCellValue(-4.5));
  // Formulas come back without the leading '='.
  EXPECT_EQ(cells.GetItem(3, 0).Formula(), "B2*2");
  // STRING records are written with 16-bit characters.
  EXPECT_EQ(cells.GetItem(3, 1).Value(), TCellValue(u"plainx"));
  EXPECT_EQ(cells.GetItem(3, 1).Formula(), "A1&\"x\"");
  // Only the presence of the formula that refers to the other sheet is checked, not its text.
  EXPECT_FALSE(cells.GetItem(3, 2).Formula().empty());
  EXPECT_TRUE(cells.GetItem(4, 4).Stored());
  EXPECT_EQ(cells.GetItem(4, 4).FillPattern(), xlPatternSolid);
  EXPECT_EQ(cells.GetItem(5, 0).Value(), TCellValue(WideString(9000, u'\u0102')));
  // The file stores widths in units of 1/256 of a character, so the size may come back slightly
  // rounded. Row heights are stored in twentieths of a point, and 30 comes back exactly.
  EXPECT_NEAR(sheet.Columns().GetItem(3).Size(), 20, 0.01);
  EXPECT_EQ(sheet.Rows().GetItem(6).Size(), 30);
  EXPECT_TRUE(sheet.Rows().GetItem(7).Hidden());
  // The merge over A:Z stays one rectangle.
  ASSERT_EQ(sheet.Ranges().RangesCount(), 1);
  EXPECT_TRUE(sheet.Ranges().GetItem(0).Merged());
  EXPECT_EQ(sheet.Ranges().GetItem(0).Rects(0).RowTo, 65535);
  // The merge covers about 1.7 million positions. A reader that stored a cell for each would fail
  // here.
  EXPECT_LT(cells.Count(), 100);
  EXPECT_EQ(sheet.WindowOptions.FreezePoint.Row, 3);
  EXPECT_EQ(sheet.WindowOptions.ZoomPercent, 75);
  EXPECT_EQ(sheet.PageSetup().Orientation, xlLandscape);
  EXPECT_EQ(sheet.PageSetup().HeaderText, u"centre");
  // The sheet's password cannot be read back, only its hash, so the hash of the known password is
  // compared.
  EXPECT_EQ(sheet.ProtectPasswordHash(), SheetPasswordHash("sheetpw"));
  EXPECT_EQ(sheet.ProtectMode(), 0x4401);
  EXPECT_EQ(read.Sheets().GetItem(1).Cells().GetItem(0, 0).Value(), TCellValue(7.0));
}

// Every page-setup and window field a sheet's records carry comes back,
// each set away from its default so that a record read into the wrong field
// shows.
TEST_F(XlsReaderTest, PageSetupAndWindowFieldsReadBackAsWritten) {
  TWorkbook source(1);
  source.Sheets().Add(u"Other");
  TSheet& written = source.Sheets().GetItem(0);
  TPageSetup& setup = written.PageSetup();
  // The four margins all differ, so swapped records would show, and all are exact binary
  // fractions, so they can be compared without a tolerance.
  setup.TopMargin = 1.25;
  setup.BottomMargin = 1.5;
  setup.LeftMargin = 0.25;
  setup.RightMargin = 0.375;
  setup.PrintGrid = true;
  setup.PrintRowColLabels = true;
  setup.CenterHorizontally = true;
  setup.CenterVertically = true;
  setup.Zoom = false;
  // Width and height differ for the same reason: both are fields of one record and could be
  // exchanged unnoticed if they were equal.
  setup.FitPagesWidth = 2;
  setup.FitPagesHeight = 3;
  setup.HeaderTextLeft = u"hl";
  setup.HeaderText = u"hc";
  setup.HeaderTextRight = u"hr";
  setup.FooterTextLeft = u"fl";
  setup.FooterText = u"fc";
  setup.FooterTextRight = u"fr";
  written.WindowOptions.DisplayGrids = false;
  written.WindowOptions.DisplayRowColHeaders = false;
  written.WindowOptions.DisplayZero = false;
  written.WindowOptions.DisplayRightToLeft = true;
  written.WindowOptions.PageBreakPreview = true;
  written.WindowOptions.ZoomPercent = 150;
  // Freezes columns only, where Fill freezes rows only, so the two tests together cover both
  // directions.
  written.Freeze(0, 2);
  written.Cells().GetItem(4, 3).SetValue(1.0);
  // With one sheet selected and the other not, a reader that ignored the mark would get one of
  // them wrong.
  source.Sheets().GetItem(1).Selected = false;

  std::vector<std::uint8_t> document = Save(source);
  TWorkbook read(0);
  TXLSReader reader(read);
  reader.ReadFromBytes(document, u"");
  ASSERT_EQ(read.Sheets().Count(), 2);
  TSheet& sheet = read.Sheets().GetItem(0);
  const TPageSetup& got = sheet.PageSetup();
  EXPECT_EQ(got.TopMargin, 1.25);
  EXPECT_EQ(got.BottomMargin, 1.5);
  EXPECT_EQ(got.LeftMargin, 0.25);
  EXPECT_EQ(got.RightMargin, 0.375);
  EXPECT_TRUE(got.PrintGrid);
  EXPECT_TRUE(got.PrintRowColLabels);
  EXPECT_TRUE(got.CenterHorizontally);
  EXPECT_TRUE(got.CenterVertically);
  EXPECT_FALSE(got.Zoom);
  EXPECT_EQ(got.FitPagesWidth, 2);
  EXPECT_EQ(got.FitPagesHeight, 3);
  EXPECT_EQ(got.HeaderTextLeft, u"hl");
  EXPECT_EQ(got.HeaderText, u"hc");
  EXPECT_EQ(got.HeaderTextRight, u"hr");
  EXPECT_EQ(got.FooterTextLeft, u"fl");
  EXPECT_EQ(got.FooterText, u"fc");
  EXPECT_EQ(got.FooterTextRight, u"fr");
  EXPECT_FALSE(sheet.WindowOptions.DisplayGrids);
  EXPECT_FALSE(sheet.WindowOptions.DisplayRowColHeaders);
  EXPECT_FALSE(sheet.WindowOptions.DisplayZero);
  EXPECT_TRUE(sheet.WindowOptions.DisplayRightToLeft);
  EXPECT_TRUE(sheet.WindowOptions.PageBreakPreview);
  EXPECT_EQ(sheet.WindowOptions.ZoomPercent, 150);
  EXPECT_EQ(sheet.WindowOptions.FreezePoint.Row, 0);
  EXPECT_EQ(sheet.WindowOptions.FreezePoint.Column, 2);
  EXPECT_TRUE(sheet.Selected);
  EXPECT_FALSE(read.Sheets().GetItem(1).Selected);
  // The second sheet keeps the defaults: nothing of the first leaks into it.
  TPageSetup& other = read.Sheets().GetItem(1).PageSetup();
  EXPECT_EQ(other.TopMargin, 1.0);
  EXPECT_FALSE(other.PrintGrid);
  EXPECT_TRUE(other.HeaderText.empty());
  EXPECT_TRUE(read.Sheets().GetItem(1).WindowOptions.DisplayGrids);
}

// Many cells of a few texts read back with their texts kept once each, 8-bit
// and 16-bit ones apart.
TEST_F(XlsReaderTest, CellsOfFewTextsReadBackSharingTheirTexts) {
  TWorkbook workbook(1);
  TCells& cells = workbook.Sheets().GetItem(0).Cells();
  const std::vector<TCellValue> texts = {TCellValue(u"first"), TCellValue(u"second \u0101"),
                                         TCellValue(AnsiString("first")), TCellValue(AnsiString())};
  // Ten cells a row, with the four texts in turn, so each text is held by 750 cells.
  for (int i = 0; i < 3000; ++i) cells.GetItem(i / 10, i % 10).SetValue(texts[static_cast<std::size_t>(i % 4)]);
  const std::vector<std::uint8_t> saved = Save(workbook);
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(saved, u"");
  TCells& back = read.Sheets().GetItem(0).Cells();
  ASSERT_EQ(back.Count(), 3000);
  for (int i = 0; i < 3000; ++i)
    ASSERT_EQ(back.GetItem(i / 10, i % 10).Value(), texts[static_cast<std::size_t>(i % 4)]) << i;
  // The 8-bit and the 16-bit "first" have the same characters but count as two entries, which
  // keeps the type of each cell's value.
  EXPECT_EQ(back.Texts().Count(), 4u);
}

// Each sheet takes its own entries for the shared strings; a cell given
// twice keeps what came last; the entries' holders are exactly the cells
// (removing every cell frees every text), also after a failed read.
TEST_F(XlsReaderTest, SharedStringsLeaveEachTextHeldByItsCellsOnly) {
  TWorkbook source(2);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 40; ++i) {
      TCells& cells = source.Sheets().GetItem(s).Cells();
      cells.GetItem(i, 0).SetValue(AnsiString("t" + std::to_string(i % 3)));
      cells.GetItem(i, 1).SetValue(WideString(u"w") + static_cast<char16_t>(u'0' + i % 3));
    }
  const std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  // After the last sheet's cells, its A1 is given again with B1's string
  // and A2 again as a number.
  TBIFFStream records(stream);
  // Holds the data of the LABELSST records of the current substream only. Each BOF empties it, so
  // after the loop it describes the last sheet, and the position beside it is the end of that
  // sheet's last label.
  std::vector<std::string> labels;
  std::size_t after_labels = 0;
  while (records.ReadBIFFRecord()) {
    if (records.BIFFRecord().RecNum == biff::kBof) labels.clear();
    if (records.BIFFRecord().RecNum != biff::kLabelSst) continue;
    labels.emplace_back(records.BIFFRecord().Data);
    after_labels = records.Position();
  }
  ASSERT_GE(labels.size(), 3u);
  // A LABELSST record starts with row, column and format, two bytes each, and ends with the index
  // of the shared string. Joining the first 6 bytes of A1 with the rest of B1 gives A1 the string
  // "w0". The third label is A2, as the cells go row by row.
  std::string again = labels[0].substr(0, 6) + labels[1].substr(6);
  std::string number = labels[2].substr(0, 6);
  // The length is given because the bytes hold zeros, which would end the literal early. They are
  // the double 5.0, low byte first, as the check further down expects.
  number.append("\0\0\0\0\0\0\x14\x40", 8);
  std::vector<std::uint8_t> extra;
  for (const auto& [num, body] : {std::pair{biff::kLabelSst, again}, std::pair{biff::kNumber, number}}) {
    // The data are 10 and 14 bytes long, so the high byte of the length is 0.
    const unsigned header[] = {num & 0xFFu, static_cast<unsigned>(num) >> 8, static_cast<unsigned>(body.size()), 0};
    for (unsigned v : header) extra.push_back(static_cast<std::uint8_t>(v));
    extra.insert(extra.end(), body.begin(), body.end());
  }
  std::vector<std::uint8_t> edited = stream;
  // The insertion point lies inside the last sheet, so the start of every sheet stays where the
  // workbook's sheet list says it is.
  edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(after_labels), extra.begin(), extra.end());
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(DocumentOf(edited), u"");
  ASSERT_EQ(read.Sheets().Count(), 2);
  for (int s = 0; s < 2; ++s) {
    TCells& cells = read.Sheets().GetItem(s).Cells();
    // Still 40 rows of two cells: the repeated records replace A1 and A2 and add no cell.
    ASSERT_EQ(cells.Count(), 80) << s;
    for (int i = 0; i < 40; ++i) {
      TCellValue first = TCellValue(AnsiString("t" + std::to_string(i % 3)));
      if (s == 1 && i == 0) first = TCellValue(u"w0");
      if (s == 1 && i == 1) first = TCellValue(5.0);
      ASSERT_EQ(cells.GetItem(i, 0).Value(), first) << s << " " << i;
      ASSERT_EQ(cells.GetItem(i, 1).Value(), TCellValue(WideString(u"w") + static_cast<char16_t>(u'0' + i % 3)));
    }
    // Three 8-bit and three 16-bit texts. On the second sheet "t0" and "t1" each lost one holder,
    // but other rows still hold them.
    EXPECT_EQ(cells.Texts().Count(), 6u);
    for (int i = 0; i < 80; ++i) cells.GetItem(i / 2, i % 2).Clear();
    // An entry still held by a replaced or forgotten cell would be left over here.
    EXPECT_EQ(cells.Texts().Count(), 0u) << s;
  }
  // Cut inside the last sheet's cells: the read fails, the cells read keep
  // their texts alone.
  std::vector<std::uint8_t> cut(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(after_labels) - 7 * 14);
  // The cut drops the last seven labels, 14 bytes each with their header, and all that followed.
  // The bytes added here start a record that claims 14 bytes of data and has only one, which makes
  // the read fail after many cells are already in place.
  cut.insert(cut.end(), {0x03, 0x02, 14, 0, 1});
  TWorkbook damaged(0);
  EXPECT_THROW(TXLSReader(damaged).ReadFromBytes(DocumentOf(cut), u""), EXLSError);
  TCells& last = damaged.Sheets().GetItem(1).Cells();
  ASSERT_GT(last.Count(), 0);
  while (last.Count() > 0) last.ItemAt(0).Clear();
  // The texts waiting to be shared must not be held by the failed read itself, or some would
  // remain after the last cell is gone.
  EXPECT_EQ(last.Texts().Count(), 0u);
}

// Goes from workbook to file and back twice and compares the streams that the two results write.
// Anything the reader drops, adds or reorders shows up as a difference in the second round.
TEST_F(XlsReaderTest, ReadingAndSavingAgainKeepsTheStream) {
  TWorkbook source(1);
  Fill(source);
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(Save(source), u"");
  TWorkbook again(0);
  TXLSReader(again).ReadFromBytes(TXLSWriter(read, true).SaveToBytes(), u"");
  // The XF table does not grow by a default format at each read.
  EXPECT_EQ(read.XFTable().Count(), again.XFTable().Count());
  std::vector<std::uint8_t> first = TXLSWriter(read, true).WorkbookStream(u"");
  std::vector<std::uint8_t> second = TXLSWriter(again, true).WorkbookStream(u"");
  TBIFFStream a(first), b(second);
  // Comparing record by record names the first record that differs, which the comparison of the
  // whole streams cannot do. The loop ends with the shorter stream, so the last check is still
  // needed to catch extra records.
  while (a.ReadBIFFRecord() && b.ReadBIFFRecord()) {
    ASSERT_EQ(a.BIFFRecord().RecNum, b.BIFFRecord().RecNum) << a.BIFFRecord().Offset;
    ASSERT_EQ(test::Hex(a.BIFFRecord().Data), test::Hex(b.BIFFRecord().Data)) << a.BIFFRecord().RecNum;
  }
  EXPECT_EQ(first, second);
}

TEST_F(XlsReaderTest, EncryptedFilesOpenWithTheirPasswordOrTheDefault) {
  TWorkbook source(1);
  source.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(u"secret");
  std::vector<std::uint8_t> with_pw = Save(source, u"pw");
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(with_pw, u"pw");
  EXPECT_EQ(read.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(u"secret"));
  // The same workbook object is used again, and the wrong password must throw instead of giving
  // garbled cells.
  EXPECT_THROW(TXLSReader(read).ReadFromBytes(with_pw, u"wrong"), Exception);

  // The protected workbook is saved and opened without giving a password; the reader must get in
  // by itself and still report the protection.
  source.Protect("x");
  const std::filesystem::path path = folder_ / "protected.xls";
  TXLSWriter(source).SaveAs(path);
  TWorkbook opened(0);
  TXLSReader(opened).ReadFromFile(path, u"");
  EXPECT_EQ(opened.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(u"secret"));
  EXPECT_TRUE(opened.IsProtected());
  // 8 is the version for BIFF8. Once the file is gone the answer is 0 and not an exception.
  EXPECT_EQ(TXLSReader::GetFileVersion(path), 8);
  std::filesystem::remove(path);
  EXPECT_EQ(TXLSReader::GetFileVersion(path), 0);
}

// A file from a few megabytes on is read into a buffer of another kind
// (huge pages): small and large files, plain and encrypted, read back whole.
TEST_F(XlsReaderTest, FilesBelowAndAboveTwoMegabytesReadBackWhole) {
  struct Case {
    int rows;
    const char16_t* password;
    bool large;  // the file is over 2 MiB
  };
  // As NUMBER records of 18 bytes, 8000 rows of 16 cells come to 2304000 bytes, just over the
  // limit of 2097152. Ten rows come to less than 3000, far below it. Fewer rows or columns in the
  // large cases could bring them under the limit.
  const Case cases[] = {{10, u"", false}, {10, u"pw", false}, {8000, u"", true}, {8000, u"pw", true}};
  const std::filesystem::path path = folder_ / "large.xls";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows" << (*c.password != 0 ? ", encrypted" : ""));
    TWorkbook source(1);
    TCells& cells = source.Sheets().GetItem(0).Cells();
    for (int r = 0; r < c.rows; ++r)
      for (int col = 0; col < 16; ++col) cells.GetItem(r, col).SetValue(r * 16 + col + 0.5);
    if (*c.password == 0)
      TXLSWriter(source).SaveAs(path);
    else
      TXLSWriter(source).SaveAsProtected(path, c.password);
    // Makes sure that each case lies on the side of the limit it is meant for; otherwise a change
    // in record sizes could leave the large path untested.
    EXPECT_EQ(std::filesystem::file_size(path) > (std::uintmax_t{2} << 20), c.large);
    TWorkbook read(0);
    TXLSReader(read).ReadFromFile(path, c.password);
    TCells& back = read.Sheets().GetItem(0).Cells();
    ASSERT_EQ(back.Count(), c.rows * 16);
    int wrong = 0;
    // Each value was made from its row and column, so it can be worked out again from the record's
    // own position. Errors are counted, not reported one by one, because a large case has 128000
    // cells.
    for (int i = 0; i < back.Count(); ++i) {
      const TCellRecord& record = back.RecordAt(i);
      if (back.ValueOf(record) != TCellValue(record.Row * 16 + record.Col + 0.5)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(XlsReaderTest, ATruncatedLastRecordIsADamagedFile) {
  TWorkbook source(1);
  source.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(1.0);
  std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  // The stream up to its last record (the sheet's EOF), then a WINDOW2
  // that claims 18 bytes and holds 1.
  TBIFFStream records(stream);
  // After the loop this is the start of the last record, so the copy below ends just before it.
  std::size_t last = 0;
  while (records.ReadBIFFRecord()) last = records.BIFFRecord().Offset;
  std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(last));
  for (std::uint8_t b : {0x3E, 0x02, 18, 0, 0xB6}) cut.push_back(b);
  TWorkbook read(0);
  try {
    TXLSReader(read).ReadFromBytes(DocumentOf(cut), u"");
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_DAMAGEDFILE);
    EXPECT_STREQ(e.what(), "Invalid data. The file is damaged.");
  }
  // What came before stays.
  EXPECT_EQ(read.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(1.0));
  // Zeros after the records (as older writers padded) end them normally,
  // whole record headers or not.
  for (std::size_t padding : {1u, 3u, 4u, 6u, 512u}) {
    // The sizes stand for less than a record header (1 and 3), exactly one header of zeros (4), a
    // header and part of another (6) and a long run (512).
    std::vector<std::uint8_t> padded_stream = stream;
    padded_stream.resize(stream.size() + padding, 0);
    TWorkbook padded(0);
    EXPECT_NO_THROW(TXLSReader(padded).ReadFromBytes(DocumentOf(padded_stream), u"")) << padding;
    EXPECT_EQ(padded.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(1.0)) << padding;
  }
}

// Tries every 97th length, starting at 1. A cut may be read or may be refused with the library's
// Exception; both pass. Another type of exception, a crash or an endless loop does not.
TEST_F(XlsReaderTest, EveryCutOfAStreamFailsCleanly) {
  TWorkbook source(1);
  Fill(source);
  std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  for (std::size_t cut = 1; cut < stream.size(); cut += 97) {
    std::vector<std::uint8_t> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    TWorkbook read(0);
    try {
      TXLSReader(read).ReadFromBytes(DocumentOf(part), u"");
    } catch (const Exception&) {
    }
  }
}

// The used area a sheet declares only sizes the cell index: a false one,
// whole-sheet or empty, reads the same cells.
TEST_F(XlsReaderTest, AFalseUsedAreaReadsTheSameCells) {
  TWorkbook source(1);
  // The cells run diagonally through columns 0 to 6, so neither rows nor columns of the true area
  // match the false ones.
  for (int i = 0; i < 500; ++i) source.Sheets().GetItem(0).Cells().GetItem(i, i % 7).SetValue(i * 0.5);
  std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  // Skips the 4 bytes of the record header. The check that follows compares with 4 because a
  // record that was not found would give 0 + 4.
  const std::size_t at = LastRecordAt(stream, biff::kDimensions) + 4;
  ASSERT_GT(at, 4u);
  const std::string areas[] = {test::Unhex("00 00 00 00 00 00 01 00 00 00 00 01 00 00"),
                               test::Unhex("05 00 00 00 05 00 00 00 03 00 03 00 00 00"),
                               test::Unhex("FF FF FF FF 00 00 00 00 FF 00 00 00 00 00")};
  for (const std::string& area : areas) {
    // Each area is 14 bytes, as long as the record's data, so it overwrites them exactly and
    // nothing behind them moves. Each round replaces the area of the round before.
    std::copy(area.begin(), area.end(), stream.begin() + static_cast<std::ptrdiff_t>(at));
    TWorkbook read(0);
    TXLSReader(read).ReadFromBytes(DocumentOf(stream), u"");
    TCells& cells = read.Sheets().GetItem(0).Cells();
    ASSERT_EQ(cells.Count(), 500);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(cells.GetItem(i, i % 7).Value(), TCellValue(i * 0.5)) << i;
  }
}

TEST_F(XlsReaderTest, ColInfoWithAnXFOutsideTheTableKeepsTheColumnFormat) {
  TWorkbook source(1);
  source.Sheets().GetItem(0).Columns().GetItem(2).SetSize(15);
  std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  const std::size_t at = LastRecordAt(stream, biff::kColInfo);
  ASSERT_GT(at, 0u);
  // The data of a COLINFO record start with first column, last column and width, two bytes each,
  // so the format index is at 6 and 7. Both bytes at 0xFF make it 65535.
  stream[at + 4 + 6] = 0xFF;
  stream[at + 4 + 7] = 0xFF;
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(DocumentOf(stream), u"");
  TColumn column = read.Sheets().GetItem(0).Columns().GetItem(2);
  EXPECT_NEAR(column.Size(), 15, 0.01);
  // An index taken over unchecked would point past the table; the width in the same record must
  // still be used.
  EXPECT_LT(column.XFTableIndex(), read.XFTable().Count());
}

// A cell format naming a font the file does not have (font 256 of 6) reads
// with the default font: the cell's font can be read and changed, and the
// workbook saves and reads back as saved.
TEST_F(XlsReaderTest, ACellFormatWithAFontOutsideTheTableTakesTheDefaultFont) {
  TWorkbook source(1);
  TCell bold = source.Sheets().GetItem(0).Cells().GetItem(0, 0);
  bold.SetValue(1.5);
  bold.SetFontBold(true);
  std::vector<std::uint8_t> stream = TXLSWriter(source).WorkbookStream(u"");
  // The test counts on the format made for the bold cell being the last XF record. Its first two
  // data bytes are the font index, low byte first, so 0x00 and 0x01 make 256.
  const std::size_t last_xf = LastRecordAt(stream, biff::kXF);
  ASSERT_GT(last_xf, 0u);
  stream[last_xf + 4] = 0x00;
  stream[last_xf + 5] = 0x01;
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(DocumentOf(stream), u"");
  TCell cell = read.Sheets().GetItem(0).Cells().GetItem(0, 0);
  EXPECT_EQ(cell.XF().FontIndex, 0);
  // The bold font was reachable only through the lost index, so the cell falls back to plain text.
  EXPECT_FALSE(cell.Font().Bold);
  cell.SetHyperlink(u"https://example.org/");
  const std::vector<std::uint8_t> saved = TXLSWriter(read, true).WorkbookStream(u"");
  TWorkbook again(0);
  TXLSReader(again).ReadFromBytes(DocumentOf(saved), u"");
  EXPECT_EQ(again.Sheets().GetItem(0).Cells().GetItem(0, 0).Hyperlink(), u"https://example.org/");
  // Saving what was read from the repaired file gives the same bytes, so the substitute font is a
  // stable state.
  EXPECT_EQ(TXLSWriter(again, true).WorkbookStream(u""), saved);
}

TEST_F(XlsReaderTest, MissingWorkbookStream) {
  TCFileBuilder builder;
  // A sound compound document whose only stream has another name, the one older Excel versions
  // use. The three bytes in it do not matter, since the search by name fails first.
  builder.AddNewStream("Book", {1, 2, 3});
  TWorkbook read(0);
  try {
    TXLSReader(read).ReadFromBytes(builder.SaveToBytes(), u"");
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_STREAMNOTFOUND);
    EXPECT_STREQ(e.what(), "Stream not found: Workbook. File format is not Excel 97 or higher.");
  }
}

}  // namespace
}  // namespace cv7
