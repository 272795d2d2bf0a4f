/*
 * Checks how ranges given as A1 references act on the cells of a sheet: values, merging, borders,
 * clearing, formats and names. The fixture binds a cell collection to its data and a range
 * collection to those cells, so what a test does through a range it reads back through the cells.
 * Many checks count stored cells, to show that an operation creates or removes no more than it
 * must. GetItem alone stores nothing, which keeps those counts honest.
 */
#include <gtest/gtest.h>

#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_ranges.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class XlsRanges : public test::XlsSettingsTest {
 protected:
  // The order of the three members matters: each is constructed from the one before it.
  TCommonWorkbookCellData data;
  TCells cells{data};
  TRanges ranges{cells};
};

TEST_F(XlsRanges, MergedValueGoesToTheFirstCellOnly) {
  TRange& merged = ranges.AddFromA1Ref(u"A1:B2");
  merged.MergeCells();
  merged.SetValue(5);
  EXPECT_EQ(cells.Find(0, 0)->Value(), TCellValue(5));
  // B2 holds no value of its own, yet still reports that it belongs to a merge.
  EXPECT_TRUE(cells.GetItem(1, 1).Value().IsEmpty());
  EXPECT_TRUE(cells.GetItem(1, 1).Merged());
  TRange& plain = ranges.AddFromA1Ref(u"D1:E2");
  plain.SetValue(5);
  for (int row = 0; row < 2; ++row)
    for (int col = 3; col < 5; ++col) EXPECT_EQ(cells.Find(row, col)->Value(), TCellValue(5));
  merged.UnMergeCells();
  EXPECT_FALSE(merged.Merged());
  EXPECT_FALSE(cells.GetItem(1, 1).Merged());
}

TEST_F(XlsRanges, OutlineAndOneEdge) {
  ranges.AddFromA1Ref(u"A1:C3").BordersOutline(8, bsThin);
  TCell a1 = cells.GetItem(0, 0), b2 = cells.GetItem(1, 1), c3 = cells.GetItem(2, 2);
  EXPECT_EQ(a1.GetBorderStyle(xlBorderTop), bsThin);
  EXPECT_EQ(a1.GetBorderStyle(xlBorderLeft), bsThin);
  EXPECT_EQ(a1.GetBorderStyle(xlBorderRight), bsNone);
  EXPECT_EQ(a1.GetBorderColorIndex(xlBorderTop), 8);
  EXPECT_FALSE(b2.Stored());
  EXPECT_EQ(c3.GetBorderStyle(xlBorderBottom), bsThin);
  EXPECT_EQ(c3.GetBorderStyle(xlBorderRight), bsThin);
  EXPECT_EQ(c3.GetBorderStyle(xlBorderTop), bsNone);
  // Nine cells less the middle one, which has no outer edge and is not stored.
  EXPECT_EQ(cells.Count(), 8);

  TRange& bottom = ranges.AddFromA1Ref(u"E1:G3");
  bottom.BordersEdge(8, bsThick, xlBorderBottom);
  // Only E3, F3 and G3 join the eight cells from before.
  EXPECT_EQ(cells.Count(), 11);
  for (int col = 4; col <= 6; ++col) EXPECT_EQ(cells.Find(2, col)->GetBorderStyle(xlBorderBottom), bsThick);
  // A one-cell rectangle gets all four edges.
  ranges.AddFromA1Ref(u"J10").BordersOutline(8, bsDouble);
  for (TCellBorderIndex e : {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom})
    EXPECT_EQ(cells.Find(9, 9)->GetBorderStyle(e), bsDouble);
}

TEST_F(XlsRanges, NamesAndBadReferences) {
  TRange& r = ranges.Add();
  EXPECT_TRUE(r.Empty());
  try {
    r.SetName(u"two words");
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_INVALIDNAME);
    EXPECT_NE(std::string(e.what()).find("two words"), std::string::npos);
  }
  // A refused name leaves the range's old, empty name in place.
  EXPECT_EQ(r.Name(), u"");
  r.SetName(u"twowords");
  EXPECT_EQ(r.Name(), u"twowords");
  EXPECT_THROW(ranges.AddFromA1Ref(u"not a reference"), EXLSError);
  // Only the range from Add is there: the bad reference left none behind.
  EXPECT_EQ(ranges.RangesCount(), 1);
  EXPECT_THROW(ranges.GetItem(1), EListError);
}

TEST_F(XlsRanges, ClearVisitsStoredCellsOnly) {
  for (int row = 0; row < 5; ++row) cells.GetItem(row, 0).SetValue(row);
  cells.GetItem(0, 200).SetValue(1);
  // The whole sheet: 16.7 million positions, five cells to remove.
  TRange& r = ranges.AddFromA1Ref(u"A2:IV65536");
  r.Clear();
  // Of six cells the four in A2:A5 go; the two in the first row lie above the range.
  EXPECT_EQ(cells.Count(), 2);
  EXPECT_TRUE(cells.Find(0, 0).has_value());
  EXPECT_TRUE(cells.Find(0, 200).has_value());
}

TEST_F(XlsRanges, FormatsReachEveryCellAndAssignCopies) {
  TRange& r = ranges.AddFromA1Ref(u"A1:B1,D4");
  r.SetFontBold(true);
  r.SetFillPattern(xlPatternSolid);
  // The two areas of the reference cover A1, B1 and D4.
  EXPECT_EQ(cells.Count(), 3);
  EXPECT_TRUE(cells.Find(3, 3)->FontBold());
  EXPECT_EQ(cells.Find(0, 1)->FillPattern(), xlPatternSolid);
  r.SetName(u"Area");
  TRange& copy = ranges.Add();
  copy.AssignFrom(r);
  EXPECT_EQ(copy.Name(), u"Area");
  EXPECT_EQ(copy.RectsCount(), 2);
}

}  // namespace
}  // namespace cv7
