#include <gtest/gtest.h>

#include "spreadsheet/cell_comments.h"
#include "spreadsheet/xls_errors.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class CellComments : public test::XlsSettingsTest {
 protected:
  TCellComments comments;
};

TEST_F(CellComments, AuthorLeadsTheTextInBold) {
  TCellComment c = comments.GetItem(1, 2);
  c.Assign(u"Note", u"Ann", "", true);
  EXPECT_EQ(c.Text(), u"Ann:\nNote");
  EXPECT_EQ(c.Author(), u"Ann");
  EXPECT_EQ(c.RichFormat(), "1-5(style:b;font:Tahoma;size:8);6-9(font:Tahoma;size:8);");
  EXPECT_EQ(comments.Count(), 1);
  // Without the author in the text, the runs cover the text alone.
  TCellComment d = comments.GetItem(3, 4);
  d.Assign(u"Note", u"Ann", "", false);
  EXPECT_EQ(d.Text(), u"Note");
  EXPECT_EQ(d.RichFormat(), "1-4(font:Tahoma;size:8);");
}

TEST_F(CellComments, EmptyAssignStoresNothingButAnySizeDoes) {
  TCellComment c = comments.GetItem(0, 0);
  c.Assign(u"", u"", "", true);
  EXPECT_FALSE(c.Stored());
  EXPECT_EQ(comments.Count(), 0);
  EXPECT_EQ(c.WidthPx(), 128);
  EXPECT_EQ(c.HeightPx(), 75);
  c.SetWidthPx(c.WidthPx());
  EXPECT_TRUE(c.Stored());
  EXPECT_EQ(comments.Count(), 1);
}

TEST_F(CellComments, PendingHandlesStayValid) {
  // Two missing comments handed out before either is set: both are kept,
  // and one can be copied into the other.
  TCellComment a = comments.GetItem(5, 1);
  TCellComment b = comments.GetItem(6, 1);
  a.SetText(u"first");
  b.SetAuthor(u"Bo");
  EXPECT_EQ(comments.Count(), 2);
  EXPECT_EQ(comments.Find(5, 1)->Text(), u"first");
  EXPECT_EQ(comments.Find(6, 1)->Author(), u"Bo");
  TCellComment p = comments.GetItem(7, 1);
  TCellComment q = comments.GetItem(8, 1);
  comments.Copy(p, q);  // a pending source gives the defaults; the sizes store dest
  EXPECT_TRUE(q.Stored());
  EXPECT_FALSE(p.Stored());
  a.SetWidthPx(300);
  comments.Copy(a, p);
  EXPECT_EQ(p.Text(), u"first");
  EXPECT_EQ(p.WidthPx(), 300);
  EXPECT_EQ(comments.Count(), 4);
}

TEST_F(CellComments, ClearAndOrder) {
  for (int row = 0; row < 3; ++row) comments.GetItem(row, 0).SetText(u"t");
  comments.GetItem(1, 0).Clear();
  comments.GetItem(9, 9).Clear();  // not stored: nothing happens
  ASSERT_EQ(comments.Count(), 2);
  EXPECT_EQ(comments.ItemAt(0).Row(), 0);
  EXPECT_EQ(comments.ItemAt(1).Row(), 2);
  EXPECT_FALSE(comments.Find(1, 0).has_value());
  EXPECT_THROW(comments.ItemAt(2), EListError);
  // Clearing a stored comment's text keeps it stored.
  TCellComment c = comments.ItemAt(0);
  c.SetText(u"");
  EXPECT_TRUE(c.Stored());
}

TEST_F(CellComments, ColumnAbove255IsRefused) {
  try {
    comments.GetItem(0, 256);
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_BADROWCOL);
  }
  EXPECT_NO_THROW(comments.GetItem(65535, 255));
}

}  // namespace
}  // namespace cv7
