/*
 * Runs the row, column and cell-rectangle operations on a sheet and checks where the cells, row
 * settings and merged rectangles end up. Each test stores numbers with Put, calls one or more
 * operations, and looks at the result through At and the cell count. Rows and columns count from
 * zero, ranges include both ends, and the grid stops at row 65535 and column 255.
 */
#include <gtest/gtest.h>

#include "spreadsheet/block_operations.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class BlockOperations : public test::XlsSettingsTest {
 protected:
  // The two references below are taken from wb, so it must stay declared before them.
  TWorkbook wb{1};
  TSheet& sheet = wb.Sheets().GetItem(0);
  TCells& cells = sheet.Cells();

  void Put(int row, int col, int value) { cells.GetItem(row, col).SetValue(value); }
  // The value at a cell, or -1 when no cell is stored there.
  int At(int row, int col) {
    // No test here stores -1, so that result can only mean a missing cell.
    const auto c = cells.Find(row, col);
    return c ? static_cast<int>(c->Value().AsDouble()) : -1;
  }
};

TEST_F(BlockOperations, DeleteRowsPullsTheRestUp) {
  for (int row : {1, 2, 4, 5, 65535}) Put(row, 3, row);
  sheet.Rows().GetItem(5).SetSize(30);
  sheet.Rows().GetItem(5).IncOutlineLevel();
  // Three rows go, 2 to 4, so row 5 lands on 2 and row 65535 on 65532. The size and outline level
  // set on row 5 travel with its cells.
  DeleteRows(sheet, 2, 4);
  EXPECT_EQ(At(1, 3), 1);
  EXPECT_EQ(At(2, 3), 5);
  EXPECT_EQ(At(65532, 3), 65535);
  for (int row = 65533; row <= 65535; ++row) EXPECT_EQ(At(row, 3), -1);
  EXPECT_EQ(cells.Count(), 3);
  ASSERT_TRUE(sheet.Rows().Exists(2));
  EXPECT_DOUBLE_EQ(sheet.Rows().GetItem(2).Size(), 30);
  EXPECT_EQ(sheet.Rows().GetItem(2).OutlineLevel(), 1);
  EXPECT_FALSE(sheet.Rows().Exists(5));
}

TEST_F(BlockOperations, InsertRowsDropsWhatFallsOffTheGrid) {
  Put(65533, 0, 1);
  Put(65534, 0, 2);
  Put(65535, 0, 3);
  // The three new rows go in after row 65533, which stays; rows 65534 and 65535 would become 65537
  // and 65538 and are lost.
  InsertRows(sheet, 65533, 3);
  EXPECT_EQ(At(65533, 0), 1);
  EXPECT_EQ(cells.Count(), 1);
  Put(0, 0, 7);
  InsertRows(sheet, -1, 2);  // before the first row
  EXPECT_EQ(At(2, 0), 7);
}

TEST_F(BlockOperations, MovingRowsOverlappingEitherWay) {
  // The block 5 to 10 goes down by one, then up by two. Source and target overlap both times, and
  // a fixed copying direction would overwrite rows not yet read in one of the two cases.
  for (int dest : {6, 3}) {
    cells.Clear();
    for (int row = 5; row <= 10; ++row) Put(row, 1, row);
    MoveRows(sheet, 5, 10, dest);
    for (int row = 5; row <= 10; ++row) EXPECT_EQ(At(row - 5 + dest, 1), row) << "to " << dest;
    EXPECT_EQ(cells.Count(), 6);
    for (int row = 0; row <= 12; ++row) {
      if (row < dest || row > dest + 5) {
        EXPECT_EQ(At(row, 1), -1) << row;
      }
    }
  }
}

TEST_F(BlockOperations, CopyingRowsOverlappingReadsTheOriginals) {
  for (int row = 0; row <= 3; ++row) Put(row, 0, row + 1);
  CopyRows(sheet, 0, 3, 2);
  // Rows 2 and 3 are both source and target. Reading them after they were overwritten would put 1
  // and 2 into rows 4 and 5 in place of 3 and 4.
  const int expected[] = {1, 2, 1, 2, 3, 4};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(At(row, 0), expected[row]);
}

TEST_F(BlockOperations, MovingCellsReplacesAndLosesWhatLeavesTheGrid) {
  Put(0, 0, 1);
  Put(0, 1, 2);
  Put(5, 5, 9);
  // The arguments are first and last row, first and last column, then the target's top row and
  // left column. The 2 lands on the 9 and replaces it.
  MoveCellsRange(sheet, 0, 0, 0, 1, 5, 4);
  EXPECT_EQ(At(5, 4), 1);
  EXPECT_EQ(At(5, 5), 2);
  EXPECT_EQ(At(0, 0), -1);
  Put(1, 250, 3);
  Put(1, 253, 4);
  // Column 250 goes to 253, while 253 would go to 256, past the last column, and is lost.
  MoveCellsRange(sheet, 1, 1, 250, 253, 1, 253);
  EXPECT_EQ(At(1, 253), 3);
  EXPECT_EQ(cells.Count(), 3);
}

TEST_F(BlockOperations, CopiedMergedRectangleIsRepeated) {
  TRange& merged = sheet.Ranges().AddFromA1Ref(u"B2:C3");
  merged.MergeCells();
  merged.SetValue(5);
  // B2:C3 is rows 1 to 2, so ten rows down it is rows 11 to 12. The copy joins the same range as
  // its second rectangle.
  CopyCellsRange(sheet, 0, 4, 0, 4, 10, 0);
  EXPECT_EQ(At(11, 1), 5);
  ASSERT_EQ(merged.RectsCount(), 2);
  EXPECT_EQ(merged.Rects(1).RowFrom, 11);
  EXPECT_EQ(merged.Rects(1).ColumnTo, 2);
  EXPECT_TRUE(cells.GetItem(12, 2).Merged());
  TRangeRect rect{};
  EXPECT_TRUE(sheet.FindMergedRectContainingCellCoord(12, 2, rect));
}

TEST_F(BlockOperations, ClearingRowsAndColumnsKeepsOtherCells) {
  Put(0, 0, 1);
  Put(3, 0, 2);
  Put(3, 200, 3);
  sheet.Rows().GetItem(3).SetSize(40);
  ClearRows(sheet, 3, 3);
  EXPECT_EQ(cells.Count(), 1);
  EXPECT_TRUE(sheet.Rows().Exists(3));
  EXPECT_EQ(sheet.Rows().GetItem(3).SizePx(), 17);
  Put(9, 9, 4);
  // Five columns go, so column 9 becomes 4, and the cell at 0, 0 goes with them.
  DeleteColumns(sheet, 0, 4);
  EXPECT_EQ(At(9, 4), 4);
  EXPECT_EQ(cells.Count(), 1);
}

TEST_F(BlockOperations, AutoFitWidths) {
  sheet.Columns().GetItem(1).SetSizePx(50);
  cells.GetItem(0, 1).SetValue(u"a long long long text that wraps");
  cells.GetItem(0, 1).SetWrap(true);
  cells.GetItem(0, 2).SetValue(u"a long long long text without wrapping");
  cells.GetItem(1, 3).SetValue(u"ab");
  // The last argument caps the width in pixels, which column 2 reaches; the short text in column 3
  // shrinks its column instead.
  AutoFitColumns(sheet, 0, 255, 100);
  EXPECT_EQ(sheet.Columns().GetItem(0).SizePx(), 64);  // empty: kept
  EXPECT_EQ(sheet.Columns().GetItem(1).SizePx(), 50);  // wrapped and wider: kept
  EXPECT_EQ(sheet.Columns().GetItem(2).SizePx(), 100);
  EXPECT_LT(sheet.Columns().GetItem(3).SizePx(), 64);
  EXPECT_GE(sheet.Columns().GetItem(3).SizePx(), 12);
}

}  // namespace
}  // namespace cv7
