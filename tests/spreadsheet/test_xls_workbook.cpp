/*
 * Exercises the workbook model in memory: its sheet list with names and indexes, the cells, ranges
 * and images of a sheet, protection, grouping and clearing. Each test builds its own TWorkbook and
 * reaches a sheet through Sheets(), then changes it and reads the state back. References to sheets
 * are held across moves, copies and deletions, so the tests depend on a TSheet staying at its
 * address while its index changes.
 */
#include <gtest/gtest.h>

#include "platform/format.h"
#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using Workbook = test::XlsSettingsTest;

// Runs the call and turns the outcome into a value, EXLS_NOERROR when nothing is thrown, so that
// success and failure can be compared alike. An exception of another type passes through and fails
// the test.
TXLSErrorCode CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EXLSError& e) {
    return e.ErrorCode();
  }
  return TXLSErrorCode::EXLS_NOERROR;
}

TEST_F(Workbook, NewWorkbookNamesAndSelects) {
  TWorkbook wb(3);
  ASSERT_EQ(wb.Sheets().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    // Names count from 1 and indexes from 0, so index 0 is "Sheet1".
    EXPECT_EQ(wb.Sheets().GetItem(i).Name(), u"Sheet" + IntToStr(i + 1));
    EXPECT_EQ(wb.Sheets().GetItem(i).Index(), i);
    EXPECT_EQ(wb.Sheets().GetItem(i).Selected, i == 0);
  }
  TWorkbook none(0);
  EXPECT_EQ(none.Sheets().Count(), 0);
  try {
    wb.Sheets().GetItem(3);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index (3) out of bounds !");
  }
}

TEST_F(Workbook, SheetNames) {
  TWorkbook wb(1);
  TSheets& sheets = wb.Sheets();
  EXPECT_EQ(CodeOf([&] { sheets.Add(WideString(255, u'n')); }), TXLSErrorCode::EXLS_NOERROR);
  // The length limit of 255 is inclusive; 256 and 0 give the length error, while blanks alone have
  // a valid length and fail as a bad name.
  EXPECT_EQ(CodeOf([&] { sheets.Add(WideString(256, u'm')); }), TXLSErrorCode::EXLS_BADSHEETNAMELENGTH);
  EXPECT_EQ(CodeOf([&] { sheets.Add(u""); }), TXLSErrorCode::EXLS_BADSHEETNAMELENGTH);
  EXPECT_EQ(CodeOf([&] { sheets.Add(u"   "); }), TXLSErrorCode::EXLS_BADSHEETNAME);
  EXPECT_EQ(CodeOf([&] { sheets.Add(u"Sheet1"); }), TXLSErrorCode::EXLS_BADSHEETNAME);
  // Names are compared with regard to case, so this one does not clash with "Sheet1".
  EXPECT_EQ(CodeOf([&] { sheets.Add(u"SHEET1"); }), TXLSErrorCode::EXLS_NOERROR);
  // The first sheet plus the two accepted additions; a refused name leaves no sheet behind.
  EXPECT_EQ(sheets.Count(), 3);
  // Renaming a sheet to its own name changes nothing; to another's raises.
  TSheet& first = sheets.GetItem(0);
  EXPECT_EQ(CodeOf([&] { first.SetName(u"Sheet1"); }), TXLSErrorCode::EXLS_NOERROR);
  EXPECT_EQ(CodeOf([&] { first.SetName(u"SHEET1"); }), TXLSErrorCode::EXLS_BADSHEETNAME);
  EXPECT_EQ(first.Name(), u"Sheet1");
  EXPECT_EQ(wb.SheetByName(u"SHEET1")->Index(), 2);
  EXPECT_EQ(wb.SheetByName(u"sheet1"), nullptr);
}

TEST_F(Workbook, MoveCopyDeleteRenumber) {
  TWorkbook wb(3);
  TSheets& sheets = wb.Sheets();
  TSheet& first = sheets.GetItem(0);
  // The order becomes Sheet2, Sheet3, Sheet1, and the reference still denotes Sheet1.
  sheets.Move(0, 2);
  EXPECT_EQ(first.Index(), 2);
  EXPECT_EQ(sheets.GetItem(0).Name(), u"Sheet2");
  EXPECT_EQ(sheets.GetItem(1).Index(), 1);
  first.Cells().GetItem(1, 1).SetValue(5);
  first.Ranges().AddFromA1Ref(u"A1:B2").MergeCells();
  first.Images().AddStretch("pic.png", 1, 2, 3, 4);
  first.Freeze(2, 1);
  // The copy of index 2 goes in at index 0 and pushes its source from 2 to 3.
  TSheet& copy = sheets.Copy(2, 0, u"Copy");
  EXPECT_EQ(copy.Index(), 0);
  EXPECT_EQ(first.Index(), 3);
  EXPECT_EQ(copy.Cells().Find(1, 1)->Value(), TCellValue(5));
  EXPECT_EQ(copy.Ranges().RangesCount(), 1);
  EXPECT_TRUE(copy.Ranges().GetItem(0).Merged());
  EXPECT_EQ(copy.Images().GetItem(0).BottomRow(), 4);
  EXPECT_EQ(copy.WindowOptions.FreezePoint.Row, 2);
  // A source index out of range raises before anything is added, as the unchanged count shows.
  EXPECT_THROW(sheets.Copy(9, 0, u"Other"), EListError);
  EXPECT_EQ(sheets.Count(), 4);
  // Leaves Copy, Sheet3, Sheet1; adding at index 1 then moves Sheet1 from 2 to 3.
  sheets.DeleteByName(u"Sheet2");
  EXPECT_EQ(sheets.Count(), 3);
  EXPECT_EQ(first.Index(), 2);
  sheets.AddTo(1, u"Middle");
  EXPECT_EQ(sheets.GetItem(1).Name(), u"Middle");
  EXPECT_EQ(first.Index(), 3);
}

TEST_F(Workbook, UsedRectCountsStoredCellsOnly) {
  TWorkbook wb(1);
  TSheet& sheet = wb.Sheets().GetItem(0);
  TRangeRect rect{};
  // A marker value: when no cell is stored, GetUsedRect returns false and must leave the caller's
  // rectangle alone.
  rect.RowFrom = 77;
  EXPECT_FALSE(sheet.GetUsedRect(rect));
  EXPECT_EQ(rect.RowFrom, 77);
  sheet.Cells().GetItem(4, 2).SetValue(1);  // C5
  sheet.Cells().GetItem(8, 0).SetValue(1);  // A9
  // Sizing a row stores a row but no cell, so row 100 must not stretch the rectangle.
  sheet.Rows().GetItem(100).SetSize(30);
  sheet.Cells().GetItem(20, 20);  // read only: not stored
  ASSERT_TRUE(sheet.GetUsedRect(rect));
  // C5 and A9 span rows 4 to 8 and columns 0 to 2, though neither cell lies in the corner A5.
  EXPECT_EQ(rect.RowFrom, 4);
  EXPECT_EQ(rect.RowTo, 8);
  EXPECT_EQ(rect.ColumnFrom, 0);
  EXPECT_EQ(rect.ColumnTo, 2);
}

TEST_F(Workbook, ProtectionChecksThePasswordFirst) {
  TWorkbook wb(1);
  TSheet& sheet = wb.Sheets().GetItem(0);
  sheet.ProtectWithMode("secret", 0x0001);
  EXPECT_TRUE(sheet.IsProtected());
  EXPECT_FALSE(sheet.UnProtect("wrong"));
  EXPECT_TRUE(sheet.IsProtected());
  const std::uint16_t hash = sheet.ProtectPasswordHash();
  // A password of 16 characters raises, and the hash and mode of the earlier protection stay as
  // they were.
  EXPECT_THROW(sheet.Protect(std::string(16, 'p')), Exception);
  EXPECT_EQ(sheet.ProtectPasswordHash(), hash);
  EXPECT_EQ(sheet.ProtectMode(), 0x0001);
  EXPECT_TRUE(sheet.UnProtect("secret"));
  EXPECT_FALSE(sheet.IsProtected());
  EXPECT_EQ(sheet.ProtectMode(), 0x4400);
  wb.Protect("");
  // An empty password also protects and has a hash of its own, so removing the protection takes
  // the same empty password.
  EXPECT_EQ(wb.ProtectPasswordHash(), 0xCE4B);
  EXPECT_THROW(wb.Protect(std::string(16, 'p')), Exception);
  EXPECT_EQ(wb.ProtectPasswordHash(), 0xCE4B);
  EXPECT_TRUE(wb.UnProtect(""));
}

TEST_F(Workbook, GroupingAndMergedRects) {
  TWorkbook wb(1);
  TSheet& sheet = wb.Sheets().GetItem(0);
  sheet.GroupRows(2, 4);
  // Grouping adds one level to each row in the inclusive span, so row 3, now in two groups,
  // reaches level 2.
  sheet.GroupRows(3, 3);
  EXPECT_EQ(sheet.Rows().GetItem(3).OutlineLevel(), 2);
  EXPECT_EQ(sheet.Rows().GetItem(2).OutlineLevel(), 1);
  sheet.GroupRows(5, 4);  // nothing
  EXPECT_EQ(sheet.Rows().Count(), 3);
  sheet.UnGroupColumns(0, 3);  // level 0 stays 0, nothing stored
  EXPECT_EQ(sheet.Columns().Count(), 0);
  sheet.Ranges().AddFromA1Ref(u"C3:D4");
  TRangeRect rect{};
  // C2:D4 style ranges count as merged rectangles after MergeCells; a range that was just added is
  // not found.
  EXPECT_FALSE(sheet.FindMergedRectContainingCellCoord(2, 2, rect));
  sheet.Ranges().AddFromA1Ref(u"C3:E5").MergeCells();
  ASSERT_TRUE(sheet.FindMergedRectContainingCellCoord(3, 3, rect));
  // C3:E5 is rows 2 to 4 and columns 2 to 4, counted from 0.
  EXPECT_EQ(rect.RowTo, 4);
  EXPECT_EQ(rect.ColumnTo, 4);
}

TEST_F(Workbook, ClearKeepsPaletteAndState) {
  TWorkbook wb(2);
  wb.Sheets().GetItem(0).Cells().GetItem(0, 0).SetFontBold(true);
  wb.Palette().SetColor(8, 0x123456);
  wb.SetProcessingState(psDataFromFile);
  wb.Protect("pw");
  // Clear drops the sheets, the protection and the extra fonts, leaving one font, but keeps the
  // palette and the processing state.
  wb.Clear();
  EXPECT_EQ(wb.Sheets().Count(), 0);
  EXPECT_EQ(wb.FontTable().Count(), 1);
  EXPECT_FALSE(wb.IsProtected());
  EXPECT_EQ(wb.CommonData().ProcessingState, psDataFromFile);
  EXPECT_EQ(wb.Palette().XLSColorIndexToColorRGB(8), 0x123456u);
  // The name is free again, and formatting must still work on the reduced font table.
  TSheet& again = wb.Sheets().Add(u"Sheet1");
  again.Cells().GetItem(0, 0).SetFontItalic(true);
  EXPECT_TRUE(again.Cells().Find(0, 0)->FontItalic());
}

}  // namespace
}  // namespace cv7
