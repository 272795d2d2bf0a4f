/*
 * Checks the helpers for formulas, thresholds and widths, and the editor that holds the headings
 * while a layout is changed. Assign hands the editor its headings and an optional listener. Most
 * edits then apply to the indexes in selected, and the listener runs when something has changed,
 * which the tests count. Restore returns to the headings as assigned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "grid/column_layout.h"
#include "list_foundation/parser.h"
#include "platform/scoped_value.h"
#include "platform/unicode.h"
#include "suite/general/wdef.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// A run of products or quotients after a plus or minus gets one pair of brackets, however long:
// 2+3*4*5 becomes 2+(3*4*5). A product that opens the formula stays bare, as in 2*3+4.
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
    // Starts as the opposite of the expected value, so the function has to write the flag in both
    // cases.
    bool added = !c.added;
    EXPECT_EQ(InsertedBrackets(c.formula, &added), c.expected);
    EXPECT_EQ(added, c.added);
  }
}

TEST(InsertedBracketsTest, BracketBalance) {
  EXPECT_TRUE(BracketsBalance(u"[a]+(b*(c))"));
  EXPECT_FALSE(BracketsBalance(u"(a"));
  // One bracket of each sort isn't enough: the closing one comes before the opening one.
  EXPECT_FALSE(BracketsBalance(u")a("));
}

TEST(ColumnLayout, ThresholdBoxItems) {
  const auto items = ThresholdBoxItems(u'.');
  // The lowest value, zero, and then 0.1 down to thirteen decimals: 2 + 13 = 15.
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items.front(), u"-999999.0");
  EXPECT_EQ(items[1], u"0.0");
  EXPECT_EQ(items[2], u"0.1");
  EXPECT_EQ(items.back(), u"0.0000000000001");
  EXPECT_EQ(ThresholdBoxItems(u',')[3], u"0,01");
}

TEST(ColumnLayout, WidthsStayWithinSixteenBits) {
  EXPECT_EQ(WidthFromBoxValue(1.0, 0, 96), 96);
  // Unit 1 is centimetres: 2.54 / 2.54 * 96 = 96, the same as one inch in unit 0.
  EXPECT_EQ(WidthFromBoxValue(2.54, 1, 96), 96);
  EXPECT_EQ(WidthFromBoxValue(1000.0, 0, 96), 32767);  // 96000 would wrap to a negative width
  EXPECT_EQ(WidthFromBoxValue(-3.0, 0, 96), 0);
}

// Four headings, c0 to c3: the first, which can't be moved, and three more. The last has alignment
// 6, which SetAlignment must leave alone.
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
  // True moves towards the front, false towards the end.
  EXPECT_FALSE(editor.MoveSelected(true));  // nothing moves into place 0
  editor.selected = {0};
  EXPECT_FALSE(editor.MoveSelected(false));
  editor.selected = {1};
  EXPECT_TRUE(editor.MoveSelected(false));
  EXPECT_EQ(editor.Headings()[2].caption, u"c1");
  // The selection follows the heading to its new place, so a repeated move carries on with the
  // same one.
  EXPECT_EQ(editor.selected, std::set<std::int32_t>{2});
  // The two refused moves were not reported, while the Restore below counts as a change.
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
  // Text that isn't a number is refused.
  EXPECT_FALSE(editor.SetThresholdText(u"abc"));
  EXPECT_TRUE(editor.SetThresholdText(u"0.5"));
  EXPECT_FLOAT_EQ(editor.Headings()[1].Threshold(), 0.5f);
  editor.selected = {2};
  editor.SetVisible(false);
  editor.SetWidthFromBox(1.0, 0, 96);  // hidden headings keep their width
  // Three() sets no width, so 0 shows that the 96 pixels were not applied.
  EXPECT_EQ(editor.Headings()[2].Width(), 0);
}

TEST(ColumnLayout, FormulaItemsUseTheParsersWords) {
  // The blanks around an item keep it apart from what stands next to it in the formula. An index
  // without a function gives an empty text.
  EXPECT_EQ(StandardFunctionItem(0), u" pi ");
  EXPECT_EQ(StandardFunctionItem(2), u" sqrt( ");
  EXPECT_EQ(StandardFunctionItem(8), u"");
  EXPECT_EQ(DataColumnItem(u"Freq", false), u" rel(\"Freq\") ");
  EXPECT_EQ(DataColumnItem(u"Freq", true), u" relC(\"Freq\") ");
  EXPECT_EQ(AbsoluteRowItem(u"Freq", 3), u" abs(\"Freq\";3) ");
}

TEST(ColumnLayout, EditsOfTheSelectedHeadings) {
  TColumnLayoutEditor editor;
  TGrid_header_array h = Three();
  h[1].SetCaseAllowed(true);
  h[1].SetOutputCase(3);
  h[2].SetOutputCase(3);
  // The listener may be null; the edits work without one.
  editor.Assign(h, nullptr);
  editor.selected = {1, 2};
  editor.SetTypeface(kTypefaceBold, true);
  editor.SetTypeface(kTypefaceItalic, true);
  // Typefaces combine, so taking bold away leaves the italic that was added in between.
  editor.SetTypeface(kTypefaceBold, false);
  editor.SetDecimals(3);
  editor.SetCase(0);  // only where the case may change
  EXPECT_EQ(editor.Headings()[1].Typeface(), kTypefaceItalic);
  EXPECT_EQ(editor.Headings()[2].DecimalPlaces(), 3);
  EXPECT_EQ(editor.Headings()[1].OutputCase(), 0);
  EXPECT_EQ(editor.Headings()[2].OutputCase(), 3);

  editor.selected = {2};
  editor.SetVisible(false);
  editor.selected = {1, 2};
  // The second colour is the default one to compare with: red on a white default is a colour of
  // its own, while white in the later call takes that mark away again.
  editor.SetColour(clRed, clWhite);  // hidden headings keep theirs
  EXPECT_EQ(editor.Headings()[1].BackgroundColour(), clRed);
  EXPECT_TRUE(editor.Headings()[1].OwnColour());
  EXPECT_FALSE(editor.Headings()[2].OwnColour());
  editor.SetColour(clWhite, clWhite);
  EXPECT_FALSE(editor.Headings()[1].OwnColour());
  // Hidden headings stay in the list, shown in brackets, so they can still be selected.
  EXPECT_EQ(editor.HeadingListTexts(), (std::vector<WideString>{u"c0", u"c1", u"( c2 )", u"c3"}));

  // Works on the index given and not on the selection, so heading 2, also selected, keeps its
  // caption.
  editor.ChangeCaption(1, u"Frequency");
  EXPECT_EQ(editor.Headings()[1].caption, u"Frequency");
  EXPECT_TRUE(editor.Headings()[1].CaptionChanged());
  EXPECT_FALSE(editor.Headings()[2].CaptionChanged());
}

TEST(ColumnLayout, ComputedAndSetColumns) {
  TGrid_header_array h = Three();
  for (auto& heading : h) heading.SetNumeric(true);
  h[2].SetComputedColumn(true);  // a formula column
  h[2].SetOriginalColumn(7);
  h[3].SetComputedColumn(true);  // a set column
  h[3].SetExtraColumnType(1);
  // Heading 0 isn't numeric and so is missing from the calculator's list.
  h[0].SetNumeric(false);
  TColumnLayoutEditor editor;
  int changes = 0;
  editor.Assign(h, [&](const TGrid_header_array&) { ++changes; });
  // Pairs of heading index and text. The formula column goes by its original number, #7, the
  // others by their captions.
  const std::vector<std::pair<std::int32_t, WideString>> data{{1, u"c1"}, {2, u"#7"}, {3, u"c3"}};
  EXPECT_EQ(editor.CalculatorListTexts(), data);
  EXPECT_EQ(editor.SetColumns(), std::vector<std::int32_t>{3});

  EXPECT_FALSE(editor.DeleteComputed(3).has_value());  // set columns go through the set-column page
  EXPECT_FALSE(editor.DeleteComputed(1).has_value());
  Global_Update_Parser = false;
  // Index 3 no longer exists once one of the four headings is gone, so the deletion has to clear
  // the selection.
  editor.selected = {3};
  EXPECT_EQ(editor.DeleteComputed(2), WideString(u"c2"));
  EXPECT_TRUE(Global_Update_Parser);
  Global_Update_Parser = false;
  ASSERT_EQ(editor.Headings().size(), 3u);
  EXPECT_EQ(editor.Headings()[2].caption, u"c3");  // the last one took its place
  EXPECT_TRUE(editor.selected.empty());
  // The two refused deletions reported nothing.
  EXPECT_EQ(changes, 1);
}

TEST(ColumnLayout, RestoreForgetsTheCustomisedLayoutOnlyWhenConfirmed) {
  TestFolder scratch("column_layout");
  const TScopedValue<WideString> user_folder(Global_user_ReadWrite_folder, Utf8ToUtf16(scratch.Path().string()));
  const auto file = TGridHeaderList::CustomisedFileName(1);
  ASSERT_FALSE(file.empty());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // editor looks for it.
  std::ofstream(file) << "layout";
  TColumnLayoutEditor editor;
  editor.Assign(Three(), nullptr);
  editor.selected = {1};
  editor.SetVisible(false);
  // The answer decides about the file alone: after No it stays, yet the hidden heading is visible
  // again.
  editor.RestoreAndForget(1, [](const std::filesystem::path&) { return false; });
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(editor.Headings()[1].Visible());
  std::filesystem::path asked;
  editor.RestoreAndForget(1, [&](const std::filesystem::path& f) {
    asked = f;
    return true;
  });
  EXPECT_EQ(asked, file);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Cleared so that a further call of the question would show; with the file gone it must stay
  // empty.
  asked.clear();
  editor.RestoreAndForget(1, [&](const std::filesystem::path& f) {  // no file: nothing to ask
    asked = f;
    return true;
  });
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace cv7
