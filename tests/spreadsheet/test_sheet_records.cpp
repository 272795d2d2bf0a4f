/*
 * Pins the exact bytes of worksheet records and checks that settings survive being written and
 * read back. A writer returns a record body as a byte string, Hex turns it into text for
 * comparison, and Unhex builds hand-made bodies for the reading side. Numbers are little-endian,
 * so 300 shows as 2C 01. Several readers are also given a body that is too short and must return
 * false.
 */
#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/byte_fields.h"
#include "spreadsheet/sheet_records.h"
#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

class SheetRecordsTest : public test::XlsSettingsTest {};

TEST_F(SheetRecordsTest, GoldenBodies) {
  EXPECT_EQ(Hex(IndexBody()), "00 00 00 00 00 00 00 00 FF FF 00 00 00 00 00 00");
  TCellCoords breaks;
  breaks.Add(5, 3);
  // The break at row 5, column 3 gives its row to one record and its column to the other, followed
  // by the span it crosses: 0 to 255 for columns, 0 to 65535 for rows.
  EXPECT_EQ(Hex(HorizontalPageBreaksBody(breaks)), "01 00 05 00 00 00 FF 00");
  EXPECT_EQ(Hex(VerticalPageBreaksBody(breaks)), "01 00 03 00 00 00 FF FF");
  TWorkbook workbook(1);
  TPageSetup& setup = workbook.Sheets().GetItem(0).PageSetup();
  EXPECT_EQ(Hex(SetupBody(setup)),
            "00 00 64 00 FF FF 01 00 01 00 02 00 00 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 00 00");
  EXPECT_EQ(Hex(WsBoolBody(setup)), "C0 04");
  // The argument 2 is stored as 3, one more, while 0 stays 0.
  EXPECT_EQ(Hex(GutsBody(2, 0)), "3A 00 00 00 03 00 00 00");
  // The empty centre part leaves out its &C mark, so the text is &La&Rb: 6 units, 16 bits wide as
  // the 01 flag says.
  EXPECT_EQ(Hex(HeaderFooterBody(HeaderFooterText(u"a", u"", u"b"))), "06 00 01 26 00 4C 00 61 00 26 00 52 00 62 00");
  EXPECT_EQ(Hex(ColInfoBody({3, 3, 2560, 22, 0x0201})), "03 00 03 00 00 0A 16 00 01 02 00");
  EXPECT_EQ(Hex(RowBody({7, 300, 0x01C0, 21})), "07 00 00 00 00 00 2C 01 00 00 00 00 C0 01 15 00");
  // Last row 4 and last column 5 are stored one past the end, as 5 and 6.
  EXPECT_EQ(Hex(DimensionsBody({1, 4, 2, 5, 0})), "01 00 00 00 05 00 00 00 02 00 06 00 00 00");
  EXPECT_EQ(Hex(Window2Body({})), "B6 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  TWindow2Options shown;
  shown.Shown = true;
  shown.Selected = true;
  EXPECT_EQ(Hex(Window2Body(shown)), "B6 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(PaneBody(0, 2)), "02 00 00 00 00 00 02 00 01 00");
  EXPECT_EQ(Hex(PaneBody(4, 2)), "02 00 04 00 04 00 02 00 00 00");
  auto protection = SheetProtectionRecords(0x1234, 0x4400);
  ASSERT_EQ(protection.size(), 5u);
  EXPECT_EQ(Hex(protection[4].second), "67 08 00 00 00 00 00 00 00 00 00 00 02 00 01 FF FF FF FF 00 44 00 00");
  std::uint16_t mode = 0;
  // The mode sits in bytes 19 and 20 of the fifth body.
  ASSERT_TRUE(ReadFeatHeadr(protection[4].second, mode));
  EXPECT_EQ(mode, 0x4400);
}

TEST_F(SheetRecordsTest, RowFlags) {
  TRowColRecord row;
  EXPECT_EQ(RowFlags(row), 0x0180);
  row.SizeChanged = true;
  row.Hidden = true;
  row.OutlineLevel = 3;
  // The default 0x0180 stays, the two flags add 0x60 together and the level fills the low bits:
  // 0x0180 + 0x60 + 3 = 0x01E3.
  EXPECT_EQ(RowFlags(row), 0x01E3);
}

TEST_F(SheetRecordsTest, PageSetupAndHeaderReadBack) {
  TWorkbook workbook(2);
  TPageSetup& setup = workbook.Sheets().GetItem(0).PageSetup();
  setup.Orientation = xlLandscape;
  setup.PrintPagesOrder = xlOverDown;
  setup.Draft = true;
  setup.StartPageNum = 3;
  setup.HeaderMargin = 0.75;
  setup.Zoom = false;
  setup.FitPagesWidth = 2;
  // The target is another sheet whose settings were not touched, so the values below come from the
  // bytes.
  TPageSetup& read = workbook.Sheets().GetItem(1).PageSetup();
  ASSERT_TRUE(ReadSetup(SetupBody(setup), read));
  ASSERT_TRUE(ReadWsBool(WsBoolBody(setup), read));
  EXPECT_EQ(read.Orientation, xlLandscape);
  EXPECT_EQ(read.PrintPagesOrder, xlOverDown);
  EXPECT_TRUE(read.Draft);
  EXPECT_EQ(read.StartPageNum, 3);
  EXPECT_EQ(read.HeaderMargin, 0.75);
  EXPECT_FALSE(read.Zoom);
  EXPECT_EQ(read.FitPagesWidth, 2);
  // The second margin is a double in bytes 24 to 31, so 31 bytes cut off its last byte.
  EXPECT_FALSE(ReadSetup(SetupBody(setup).substr(0, 31), read));

  WideString left = u"keep", centre = u"keep", right = u"keep";
  // A part whose mark is absent keeps the caller's text, which is why left stays as it was.
  ASSERT_TRUE(ReadHeaderFooter(HeaderFooterBody(u"&Cmiddle&Rend"), left, centre, right));
  EXPECT_EQ(left, u"keep");
  EXPECT_EQ(centre, u"middle");
  EXPECT_EQ(right, u"end");
  // The count claims 9 wide units but only one follows.
  EXPECT_FALSE(ReadHeaderFooter(Unhex("09 00 01 26 00"), left, centre, right));
}

TEST_F(SheetRecordsTest, CellBodiesAndResults) {
  const TCellHeader at{2, 3, 21};
  EXPECT_EQ(Hex(NumberBody(at, 1.0)), "02 00 03 00 15 00 00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(Hex(LabelSstBody(at, 7)), "02 00 03 00 15 00 07 00 00 00");
  EXPECT_EQ(Hex(BoolErrBody(at, true)), "02 00 03 00 15 00 01 00");
  EXPECT_EQ(Hex(FormulaResult(TCellValue())), "03 00 00 00 00 00 FF FF");
  EXPECT_EQ(Hex(FormulaResult(TCellValue(u"x"))), "00 00 00 00 00 00 FF FF");
  EXPECT_EQ(Hex(FormulaResult(TCellValue(u""))), "03 00 00 00 00 00 FF FF");
  EXPECT_EQ(Hex(FormulaResult(TCellValue(true))), "01 00 01 00 00 00 FF FF");
  // A date is stored as its plain serial number, here the double 61.0.
  EXPECT_EQ(Hex(FormulaResult(TCellValue(TDateValue{61}))), "00 00 00 00 00 80 4E 40");
  EXPECT_EQ(Hex(FormulaBody(at, FormulaResult(TCellValue(2.0)), Unhex("1E 01 00"))),
            "02 00 03 00 15 00 00 00 00 00 00 00 00 40 02 00 00 00 00 00 03 00 1E 01 00");
  TCellHeader read;
  EXPECT_FALSE(ReadCellHeader("12345", read));
  ASSERT_TRUE(ReadCellHeader(NumberBody(at, 0), read));
  EXPECT_EQ(read.XF, 21);
}

TEST_F(SheetRecordsTest, DecodeRK) {
  // Integer, integer / 100, double's high word, double's high word / 100.
  EXPECT_EQ(DecodeRK(0x00000192), 100.0);
  EXPECT_EQ(DecodeRK(0x00000193), 1.0);
  EXPECT_EQ(DecodeRK(0x3FF00000), 1.0);
  EXPECT_EQ(DecodeRK(0x405EC001), 1.23);
  // The integer form is signed: dropping the two flag bits must leave -1, not a large positive
  // number.
  EXPECT_EQ(DecodeRK(0xFFFFFFFE), -1.0);
}

TEST_F(SheetRecordsTest, MergedRectanglesAreClippedToTheSheet) {
  std::vector<TRangeRect> rects;
  // Columns 250..300 are cut at 255; a reversed rectangle is dropped; a
  // trailing half rectangle is not read.
  ASSERT_TRUE(ReadMergedCells(Unhex("03 00 00 00 05 00 FA 00 2C 01 09 00 02 00 00 00 00 00 01 00 02 00"), rects));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].ColumnFrom, 250);
  EXPECT_EQ(rects[0].ColumnTo, 255);
  EXPECT_EQ(rects[0].RowTo, 5);
  TColInfo info;
  ASSERT_TRUE(ReadColInfo(Unhex("FA 00 2C 01 00 09 0F 00 00 00"), info));
  EXPECT_EQ(info.Last, 255);
  EXPECT_FALSE(ReadColInfo(Unhex("FA 00 2C 01 00 09 0F 00 00"), info));
}

}  // namespace
}  // namespace cv7
