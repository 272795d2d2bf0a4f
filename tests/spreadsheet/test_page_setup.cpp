/*
 * Checks the defaults of a new page setup, how title rows are set and removed, and that assigning
 * one setup to another overwrites its plain fields but adds to its print area.
 */
#include <gtest/gtest.h>

#include "spreadsheet/page_setup.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class PageSetup : public test::XlsSettingsTest {
 protected:
  // Declared before the cells, which are built on it and must be destroyed first.
  TCommonWorkbookCellData data;
  TCells cells{data};
};

TEST_F(PageSetup, NewSetupAndTitles) {
  TPageSetup p(cells);
  EXPECT_EQ(p.Orientation, xlPortrait);
  EXPECT_EQ(p.Scale, 100);
  EXPECT_TRUE(p.Zoom);
  EXPECT_EQ(p.PaperSize, xlPaperDefault);
  EXPECT_EQ(p.StartPageNum, 0xFFFF);
  EXPECT_DOUBLE_EQ(p.LeftMargin, 0.8);
  EXPECT_DOUBLE_EQ(p.TopMargin, 1.0);
  EXPECT_DOUBLE_EQ(p.RightMargin, 0.8);
  EXPECT_DOUBLE_EQ(p.BottomMargin, 1.0);
  EXPECT_DOUBLE_EQ(p.HeaderMargin, 0.5);
  EXPECT_DOUBLE_EQ(p.FooterMargin, 0.5);
  EXPECT_TRUE(p.PrintArea().Empty());
  // -1 means that no title rows are set, and passing -1 for both ends returns to that state.
  EXPECT_EQ(p.PrintRowsOnEachPageFrom(), -1);
  p.PrintTitleRows(0, 1);
  EXPECT_EQ(p.PrintRowsOnEachPageTo(), 1);
  p.PrintTitleRows(-1, -1);
  EXPECT_EQ(p.PrintRowsOnEachPageFrom(), -1);
}

TEST_F(PageSetup, AssignCopiesFieldsAndAppendsTheArea) {
  TPageSetup a(cells), b(cells);
  a.PrintArea().AddRect(0, 9, 0, 3);
  a.PrintTitleColumns(0, 0);
  a.Orientation = xlLandscape;
  a.FooterTextLeft = u"page &P";
  // The target has a rectangle of its own, so a count of 2 shows that the source's area was added
  // and did not replace it.
  b.PrintArea().AddRect(20, 20, 0, 0);
  b.AssignFrom(a);
  EXPECT_EQ(b.PrintArea().RectsCount(), 2);
  EXPECT_EQ(b.Orientation, xlLandscape);
  EXPECT_EQ(b.FooterTextLeft, u"page &P");
  EXPECT_EQ(b.PrintColumnsOnEachPageTo(), 0);
}

}  // namespace
}  // namespace cv7
