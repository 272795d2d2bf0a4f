/*
 * Adds validations to a TCellValidations list and checks the stored values. Each test passes the
 * fixture's shared texts and area; the list types have methods of their own, and the general
 * method refuses them.
 */
#include <gtest/gtest.h>

#include "spreadsheet/cell_validations.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class CellValidations : public test::XlsSettingsTest {
 protected:
  TCellValidations list;
  TValidationTexts texts;
  // First and last row, then first and last column.
  TValidationArea area{1, 5, 2, 2};
};

TEST_F(CellValidations, ExplicitListTakesTheLibrarySeparator) {
  TCellValidation& v = list.AddExplicitListValidation("a;b;c", ";", false, texts, area);
  // The separator passed in is replaced by the one in the settings, a comma here and a semicolon
  // below.
  EXPECT_EQ(v.Expression1, "a,b,c");
  EXPECT_EQ(v.ValidationType, cvtInExplicitList);
  EXPECT_FALSE(v.InCellDropdown);
  XLSSettings().ArgSeparator = u';';
  EXPECT_EQ(list.AddExplicitListValidation("x|y", "|", true, texts, area).Expression1, "x;y");
}

TEST_F(CellValidations, ListTypesNeedTheirOwnMethods) {
  try {
    list.AddValidation(cvtInList, cvoNone, "", "", texts, area);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Use AddListValidation method for list validations.");
  }
  EXPECT_THROW(list.AddValidation(cvtInExplicitList, cvoNone, "", "", texts, area), Exception);
  // Neither refused call may leave a half-made entry behind.
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CellValidations, NewValidationValues) {
  texts.ErrorStyle = cveWarning;
  texts.ErrorMessage = u"1 to 10";
  TCellValidation& v = list.AddValidation(cvtIsInteger, cvoBetween, "1", "10", texts, area);
  EXPECT_TRUE(v.InCellDropdown);
  EXPECT_EQ(v.ErrorStyle, cveWarning);
  EXPECT_EQ(v.ErrorMessage, u"1 to 10");
  ASSERT_EQ(v.Rects.RectsCount(), 1);
  EXPECT_EQ(v.Rects.Rects(0).RowTo, 5);
  EXPECT_EQ(v.Rects.Rects(0).ColumnFrom, 2);
  TCellValidation& l = list.AddListValidation("$A$1:$A$4", true, texts, area);
  EXPECT_EQ(l.ValidationOperation, cvoNone);
  EXPECT_EQ(l.Expression2, "");
  // The returned reference is the stored entry itself, so a change made through it changes the
  // list.
  EXPECT_EQ(&list.GetItem(1), &l);
  EXPECT_THROW(list.GetItem(2), EListError);
}

}  // namespace
}  // namespace cv7
