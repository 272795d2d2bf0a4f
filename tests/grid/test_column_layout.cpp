#include <gtest/gtest.h>

#include "grid/column_layout.h"

namespace cv7 {
namespace {

TEST(InsertedBracketsTest, ProductsAfterASumGetBrackets) {
  const struct {
    const char16_t* formula;
    const char16_t* expected;
    bool added;
  } cases[] = {
      {u"2+3*4", u"2+(3*4)", true},
      {u"(2+3)*4", u"(2+3)*4", false},
      {u"2*3+4", u"2*3+4", false},
      {u"2+3*4*5", u"2+(3*4*5)", true},
      {u"1+2*3-4/5", u"1+(2*3)-(4/5)", true},
      {u"1.5-0.25\u00D72", u"1.5-(0.25\u00D72)", true},
      // Calls, quoted names and column numbers are whole operands.
      {u"1+sqrt(2)*3", u"1+(sqrt(2)*3)", true},
      {u"1+3*sqrt(2+1)", u"1+(3*sqrt(2+1))", true},
      {u"1+\"Freq\"*2", u"1+(\"Freq\"*2)", true},
      {u"1+#3*#4", u"1+(#3*#4)", true},
      {u"2-col(\"a+b\";3)*2", u"2-(col(\"a+b\";3)*2)", true},
      {u"\"a+b\"*2", u"\"a+b\"*2", false},
      // Unbalanced: left as it is.
      {u"2+3*(4", u"2+3*(4", false},
  };
  for (const auto& c : cases) {
    bool added = !c.added;
    EXPECT_EQ(InsertedBrackets(c.formula, &added), c.expected);
    EXPECT_EQ(added, c.added);
  }
}

TEST(InsertedBracketsTest, BracketBalance) {
  EXPECT_TRUE(BracketsBalance(u"[a]+(b*(c))"));
  EXPECT_FALSE(BracketsBalance(u"(a"));
  EXPECT_FALSE(BracketsBalance(u")a("));
}

TEST(ColumnLayout, ThresholdBoxItems) {
  const auto items = ThresholdBoxItems(u'.');
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items.front(), u"-999999.0");
  EXPECT_EQ(items[1], u"0.0");
  EXPECT_EQ(items[2], u"0.1");
  EXPECT_EQ(items.back(), u"0.0000000000001");
  EXPECT_EQ(ThresholdBoxItems(u',')[3], u"0,01");
}

TEST(ColumnLayout, WidthsStayWithinSixteenBits) {
  EXPECT_EQ(WidthFromBoxValue(1.0, 0, 96), 96);
  EXPECT_EQ(WidthFromBoxValue(2.54, 1, 96), 96);
  EXPECT_EQ(WidthFromBoxValue(1000.0, 0, 96), 32767);  // 96000 would wrap to a negative width
  EXPECT_EQ(WidthFromBoxValue(-3.0, 0, 96), 0);
}

TGrid_header_array Three() {
  TGrid_header_array h(4);
  for (int i = 0; i < 4; ++i) {
    h[i].caption = u"c" + WideString(1, static_cast<char16_t>(u'0' + i));
    h[i].SetAlignment(1);
    h[i].SetVisible(true);
  }
  h[3].SetAlignment(6);
  return h;
}

TEST(ColumnLayout, MovesNeverTouchTheFirstHeading) {
  TColumnLayoutEditor editor;
  int changes = 0;
  editor.Assign(Three(), [&](const TGrid_header_array&) { ++changes; });
  editor.selected = {1};
  EXPECT_FALSE(editor.MoveSelected(true));  // nothing moves into place 0
  editor.selected = {0};
  EXPECT_FALSE(editor.MoveSelected(false));
  editor.selected = {1};
  EXPECT_TRUE(editor.MoveSelected(false));
  EXPECT_EQ(editor.Headings()[2].caption, u"c1");
  EXPECT_EQ(editor.selected, std::set<std::int32_t>{2});
  EXPECT_EQ(changes, 1);
  editor.Restore();
  EXPECT_EQ(editor.Headings()[1].caption, u"c1");
  EXPECT_EQ(changes, 2);
}

TEST(ColumnLayout, AlignmentSparesListFixedAlignmentsAndReportsOnce) {
  TColumnLayoutEditor editor;
  int changes = 0;
  editor.Assign(Three(), [&](const TGrid_header_array&) { ++changes; });
  editor.selected = {1, 3};
  editor.SetAlignment(2);
  EXPECT_EQ(editor.Headings()[1].Alignment(), 2);
  EXPECT_EQ(editor.Headings()[3].Alignment(), 6);
  EXPECT_EQ(changes, 1);
  editor.SetAlignment(2);  // no change, no report
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(editor.SetThresholdText(u"abc"));
  EXPECT_TRUE(editor.SetThresholdText(u"0.5"));
  EXPECT_FLOAT_EQ(editor.Headings()[1].Threshold(), 0.5f);
  editor.selected = {2};
  editor.SetVisible(false);
  editor.SetWidthFromBox(1.0, 0, 96);  // hidden headings keep their width
  EXPECT_EQ(editor.Headings()[2].Width(), 0);
}

}  // namespace
}  // namespace cv7
