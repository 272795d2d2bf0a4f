/*
 * Checks the translation between A1 texts and zero-based rows and columns, and the lists of
 * rectangles and cells that hold the results. The parsers report a bad text by returning false,
 * while RangeListFromA1 throws EXLSError. The later tests shift rectangles as rows, columns or
 * blocks move, with cuts and deletions where a rectangle no longer fits.
 */
#include <gtest/gtest.h>

#include "spreadsheet/cell_refs.h"
#include "spreadsheet/xls_errors.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using CellRefs = test::XlsSettingsTest;

TEST_F(CellRefs, ColumnLettersBothWays) {
  // Letters count without a zero digit: Z is 25, AA is 26, and ZZ is 26 * 26 + 26 - 1 = 701. The
  // cases run past IV, so this conversion is not bound to the grid; the cell parser is what
  // refuses IW1.
  const std::pair<int, const char16_t*> cases[] = {{0, u"A"},   {25, u"Z"},   {26, u"AA"},  {51, u"AZ"},
                                                   {52, u"BA"}, {255, u"IV"}, {701, u"ZZ"}, {702, u"AAA"}};
  for (const auto& [column, letters] : cases) {
    EXPECT_EQ(ColumnToLetters(column), letters);
    int back = -1;
    EXPECT_TRUE(LettersToColumn(letters, back));
    EXPECT_EQ(back, column);
  }
  int c = 0;
  EXPECT_FALSE(LettersToColumn(u"", c));
  EXPECT_FALSE(LettersToColumn(u"A1", c));
  EXPECT_FALSE(LettersToColumn(u"ABCD", c));
}

TEST_F(CellRefs, A1CellsAndAreas) {
  TCellCoord cell;
  ASSERT_TRUE(ParseA1Cell(u"$b$3", cell));
  EXPECT_EQ(cell.Row, 2);
  EXPECT_EQ(cell.Column, 1);
  // Both parts carry a dollar sign, and each sets one bit: 1 + 2.
  EXPECT_EQ(cell.RelativeFlags, 3);
  ASSERT_TRUE(ParseA1Cell(u"IV65536", cell));
  EXPECT_EQ(cell.Row, 65535);
  EXPECT_EQ(cell.Column, 255);
  TRangeRect rect;
  ASSERT_TRUE(ParseA1Area(u"A1:$C$5", rect));
  EXPECT_EQ(rect.RowFrom, 0);
  EXPECT_EQ(rect.RowTo, 4);
  EXPECT_EQ(rect.ColumnFrom, 0);
  EXPECT_EQ(rect.ColumnTo, 2);
  // An area has four bits, 1 and 2 for the first corner, 4 and 8 for the second. Only $C$5 has
  // dollar signs, hence 4 + 8 = 12.
  EXPECT_EQ(rect.RelativeFlags, 12);
  ASSERT_TRUE(ParseA1Area(u"$A$1", rect));
  // A lone cell gives both corners, so all four bits are set.
  EXPECT_EQ(rect.RelativeFlags, 15);
}

TEST_F(CellRefs, TextsOutsideTheGridAreRefused) {
  // Each of these once wrapped or was read in hex instead of failing.
  for (const char16_t* text : {u"B0", u"IW1", u"A65537", u"A$$10", u"3", u"B", u"", u"A-1", u"A+1", u"A1B", u"$",
                               u"A 1", u"AAAA1", u"A$10$", u"A0x10", u"A$A"}) {
    TCellCoord cell;
    // The message shows just the first character; for the empty text that is its terminator, which
    // may be read.
    EXPECT_FALSE(ParseA1Cell(text, cell)) << test::Hex(std::string(text, text + 1));
  }
  TRangeRect rect;
  EXPECT_FALSE(ParseA1Area(u"A1:", rect));
  EXPECT_FALSE(ParseA1Area(u"A1:B2:C3", rect));
}

TEST_F(CellRefs, RangeLists) {
  auto rects = RangeListFromA1(u"A1:B2,D4");
  ASSERT_EQ(rects->RectsCount(), 2);
  EXPECT_EQ(rects->Rects(1).RowFrom, 3);
  try {
    RangeListFromA1(u"");
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_BADROWCOL);
    EXPECT_STREQ(e.what(), "Invalid row or column number.");
  }
  TRangeRects kept;
  kept.AddRect(1, 1, 1, 1);
  // A1 is good but ZZZ9 is not, and the list must stay as it was: nothing is added unless the
  // whole text parses.
  EXPECT_FALSE(ParseA1RangeList(u"A1,ZZZ9", kept));
  EXPECT_EQ(kept.RectsCount(), 1);
  XLSSettings().ArgSeparator = u';';
  EXPECT_TRUE(ParseA1RangeList(u"A1;B2", kept));
  // A successful parse adds to the list without clearing it: 1 + 2 rectangles.
  EXPECT_EQ(kept.RectsCount(), 3);
}

TEST_F(CellRefs, RectLists) {
  TRangeRects r;
  r.AddRect(0, 10, 0, 10);
  r.AddRect(5, 6, 5, 6);
  TRangeRect found;
  ASSERT_TRUE(r.FindRectContainingCellCoord(5, 5, found));
  EXPECT_EQ(found.RowFrom, 5);  // the later one
  EXPECT_FALSE(r.FindRectContainingCellCoord(11, 0, found));
  // An index past the end is ignored here, whereas TCellCoords throws EListError for one.
  r.DeleteRect(9);
  EXPECT_EQ(r.RectsCount(), 2);
  TCellCoords coords;
  coords.Add(1, 2);
  TCellCoords more;
  more.AddCellCoords(coords);
  more.AddCellCoords(coords);
  EXPECT_EQ(more.ItemsCount(), 2);
  more.Remove(0);
  EXPECT_THROW(more.Remove(3), EListError);
}

TEST_F(CellRefs, MovingRowsAdjustsRects) {
  TRangeRects r;
  r.AddRect(10, 15, 0, 0);  // becomes 20..15: deleted
  r.AddRect(0, 30, 0, 0);   // cut above the destination
  r.AddRect(25, 30, 0, 0);  // untouched
  r.AddRect(11, 12, 0, 0);  // moves whole
  // Rows 10 to 12 move to 20 to 22. The rectangle 10 to 15 has its first row moved and its last
  // one left, so it turns inside out and goes, and the others close up to indexes 0 to 2.
  ShiftRectRows(r, 10, 12, 20);
  ASSERT_EQ(r.RectsCount(), 3);
  EXPECT_EQ(r.Rects(0).RowFrom, 0);
  EXPECT_EQ(r.Rects(0).RowTo, 19);
  EXPECT_EQ(r.Rects(1).RowFrom, 25);
  EXPECT_EQ(r.Rects(2).RowFrom, 21);
  EXPECT_EQ(r.Rects(2).RowTo, 22);
  TRangeRects c;
  c.AddRect(0, 0, 250, 255);
  // Columns 250 to 255 would become 253 to 258, so the end is held at 255.
  ShiftRectColumns(c, 250, 255, 253);  // pushed past IV: the last column is cut
  ASSERT_EQ(c.RectsCount(), 1);
  EXPECT_EQ(c.Rects(0).ColumnFrom, 253);
  EXPECT_EQ(c.Rects(0).ColumnTo, 255);
}

TEST_F(CellRefs, CopyingABlockCopiesItsRects) {
  TRangeRects r;
  r.AddRect(1, 2, 1, 2);    // B2:C3
  r.AddRect(0, 20, 0, 20);  // not inside the block
  // The block of rows and columns 1 to 3 goes to row 9, column 5. With false the source rectangle
  // stays and a copy is appended; with true, as below, it moves itself.
  r.InternalShift(1, 3, 1, 3, 9, 5, false);
  ASSERT_EQ(r.RectsCount(), 3);
  const TRangeRect copy = r.Rects(2);
  EXPECT_EQ(copy.RowFrom, 9);
  EXPECT_EQ(copy.RowTo, 10);
  EXPECT_EQ(copy.ColumnFrom, 5);
  EXPECT_EQ(copy.ColumnTo, 6);
  // Rows 9 to 10 would become 65535 to 65536, so one row is left.
  r.InternalShift(9, 10, 5, 6, 65535, 5, true);  // first row fits, last is cut
  EXPECT_EQ(r.Rects(2).RowFrom, 65535);
  EXPECT_EQ(r.Rects(2).RowTo, 65535);
  r.InternalShift(1, 3, 1, 3, 1, 300, true);  // off the grid: deleted
  EXPECT_EQ(r.RectsCount(), 2);
}

}  // namespace
}  // namespace cv7
