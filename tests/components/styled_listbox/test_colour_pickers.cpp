/*
 * Checks how a list box and a combo that offer colours draw, sort, select, scale and place a
 * label. By default they read one global array, so a sort made through one picker shows in the
 * others; the fixture resets that array around each test because several tests overwrite, sort or
 * extend it. Rows are drawn on a recording canvas, and the tests read back its operations by kind,
 * in the order they were made. The pixel numbers rest on fixed text metrics of 8 by 16 a
 * character.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/colour_list_boxes_and_combos.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/ui_services.h"
#include "suite/general/tms_utils.h"

namespace cv7 {
namespace {

// Every test starts and ends with the shared array in its first order.
class ColourPickerTest : public ::testing::Test {
 protected:
  void SetUp() override { MyColourArray() = WebColourArray(); }
  void TearDown() override { MyColourArray() = WebColourArray(); }
  TForm form_{nullptr, u"F"};
};

TEST_F(ColourPickerTest, ARowShowsIndexHexAndName) {
  MyColourArray()[4] = TColourEntry{0x000080FF, u"Orange"};
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.SetBounds(0, 0, 400, 200);
  box.SetShowText(ts_index | ts_hex | ts_description);
  TRecordingCanvas canvas;
  // Index 4 with rows 16 high gives the row from 64 to 80. The empty set at the end means neither
  // selected nor focused, so the row takes the plain background.
  box.MyDrawItem(canvas, 4, Rect(0, 64, 400, 80), {});
  // The index is shown counted from one and padded to three digits, so 4 becomes 005, and the
  // colour is padded to eight hex digits.
  EXPECT_EQ(canvas.Texts(), std::vector<WideString>{u"005 000080FF Orange"});
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  ASSERT_EQ(fills.size(), 2u);  // the row, then the swatch
  EXPECT_EQ(fills[0].brush.Color, clWhite);
  EXPECT_EQ(fills[1].rect, Rect(9, 65, 9 + 64, 79));  // after "M", one pixel in, "99999999" wide
  EXPECT_EQ(fills[1].brush.Color, 0x000080FF);
  const auto text = canvas.OpsOf(TCanvasOpKind::TextOut);
  // The text begins 8 pixels after the swatch's right edge, 73 + 8 = 81, and 2 below the top of
  // the row.
  EXPECT_EQ(text[0].point, Point(9 + 64 + 8, 66));
  EXPECT_EQ(text[0].brush.Style, TBrushStyle::bsClear);
  EXPECT_TRUE(canvas.OpsOf(TCanvasOpKind::Ellipse).empty());  // the default colour marks no row
}

TEST_F(ColourPickerTest, TheSelectedRowAndTheDefaultColourAreMarked) {
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.SetBounds(0, 0, 400, 200);
  // The mark depends on the colour, not on an index: row 0 gets it because its entry holds the
  // default colour.
  box.SetDefaultColour(MyColourArray()[0].colour);
  TRecordingCanvas canvas;
  box.MyDrawItem(canvas, 0, Rect(0, 0, 400, 16), {true, false});
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  EXPECT_EQ(fills[1].brush.Color, clBlack);  // the selected background
  const auto dots = canvas.OpsOf(TCanvasOpKind::Ellipse);
  ASSERT_EQ(dots.size(), 1u);
  // The dot is 8 across and centred in the row's height: (16 - 8) / 2 = 4, so it runs from 4 to
  // 12.
  EXPECT_EQ(dots[0].rect, Rect(0, 4, 8, 12));
  EXPECT_EQ(dots[0].brush.Color, HighlightColour(clBlack, 19));
  EXPECT_EQ(canvas.OpsOf(TCanvasOpKind::TextOut)[0].font.Color, clWhite);
}

TEST_F(ColourPickerTest, SortingThroughOneSharingPickerReordersAllButAnOwnArray) {
  TColourSharingListbox& one = form_.Create<TColourSharingListbox>(u"One");
  TColourSharingListbox& two = form_.Create<TColourSharingListbox>(u"Two");
  TColourSharingCombo& combo = form_.Create<TColourSharingCombo>(u"Combo");
  TColourSharingListbox& own = form_.Create<TColourSharingListbox>(u"Own");
  // This has to come before the sort: the picker then holds its own copy in the old order, which
  // is why its row 0 still equals first_before afterwards.
  own.SetUseSharedArray(false);
  EXPECT_FALSE(one.Sorted());
  const TColor first_before = one.GetAColour(0);
  one.SortTheColours(TColorArraySortType::csValue);
  EXPECT_TRUE(two.Sorted());
  EXPECT_EQ(two.GetAColour(0), 0);  // black has the lowest value
  EXPECT_EQ(combo.GetAColour(0), 0);
  EXPECT_EQ(own.GetAColour(0), first_before);
  EXPECT_TRUE(own.Sorted());  // it asks of the shared array
  // Sorting the private array by name leaves the shared one in value order, so black is still
  // first in the other list box.
  own.SortTheColours(TColorArraySortType::csName);
  EXPECT_EQ(two.GetAColour(0), 0);
}

TEST_F(ColourPickerTest, SelectingByColourAndNamesOutsideTheArray) {
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.SetASelected(MyColourArray()[3].colour);
  EXPECT_EQ(box.ItemIndex, 3);
  EXPECT_EQ(box.SelectedColourName(), MyColourArray()[3].name);
  EXPECT_EQ(box.GetASelected(), MyColourArray()[3].colour);
  // A colour that is not in the array clears the selection instead of keeping row 3, and the name
  // then comes back empty.
  box.SetASelected(0x01020304);
  EXPECT_EQ(box.ItemIndex, -1);
  EXPECT_EQ(box.SelectedColourName(), u"");
  // An index outside the array answers 0, which is also the value of black, so the result alone
  // does not tell the two apart.
  EXPECT_EQ(box.GetAColour(-1), 0);
  EXPECT_EQ(box.GetAColour(100000), 0);
  TColourSharingCombo& combo = form_.Create<TColourSharingCombo>(u"Combo");
  combo.SetSelected(0x01020304);
  EXPECT_EQ(combo.ItemIndex, -1);
}

// The row count follows the shared array even for a picker with its own. The own array has 140
// entries, the shared one grows to 141, and so row 140 exists in the box but has no colour behind
// it.
TEST_F(ColourPickerTest, AnOwnArrayShorterThanTheRowCountDrawsNothingPastItsEnd) {
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.SetUseSharedArray(false);
  box.CreateWnd();
  // The entry is added only after the box has taken its own array; added earlier, it would be in
  // that copy too and row 140 would have something to draw.
  MyColourArray().push_back(TColourEntry{clRed, u"Extra"});  // the shared array grows later
  box.Refresh();
  EXPECT_EQ(box.Count(), 141);
  TRecordingCanvas canvas;
  box.MyDrawItem(canvas, 140, Rect(0, 0, 80, 16), {});
  box.MyDrawItem(canvas, -1, Rect(0, 0, 80, 16), {});
  EXPECT_TRUE(canvas.Ops().empty());
}

TEST_F(ColourPickerTest, ComboFramesStandOutOnTheirRow) {
  MyColourArray()[0] = TColourEntry{0x800000, u"Navy"};
  MyColourArray()[1] = TColourEntry{0x0000FF, u"Red"};
  MyColourArray()[2] = TColourEntry{0x0080FFFF, u"Pale yellow"};
  TColourSharingCombo& combo = form_.Create<TColourSharingCombo>(u"Combo");
  struct Case {
    std::int32_t index;
    bool selected;
    TColor frame;
  };
  // Colours are written blue, green, red, so 0x800000 is navy. Only the selected navy row needs a
  // white frame; unselected, navy is framed in its own colour, while red and pale yellow take
  // black in both states.
  const Case cases[] = {{0, true, clWhite},  {0, false, 0x800000}, {1, true, clBlack},
                        {1, false, clBlack}, {2, true, clBlack},   {2, false, clBlack}};
  for (const Case& c : cases) {
    TRecordingCanvas canvas;
    combo.DrawItem(canvas, c.index, Rect(0, 0, 120, 20), c.selected);
    const auto frames = canvas.OpsOf(TCanvasOpKind::FrameRect);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].brush.Color, c.frame) << c.index << " " << c.selected;
    // The frame is a square one pixel inside the 20 high row, whatever the width of the row; the
    // text starts at 24, 5 pixels to its right.
    EXPECT_EQ(frames[0].rect, Rect(1, 1, 19, 19));
    const auto text = canvas.OpsOf(TCanvasOpKind::TextRect);
    EXPECT_EQ(text[0].point, Point(24, 2));
  }
}

TEST_F(ColourPickerTest, ScreenCorrectionOnlyWhenScaleOrResolutionChange) {
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.CorrectForScreenResolucao(1.25f);
  EXPECT_EQ(box.ItemHeight, 20);
  // The height of 5 is a probe: it survives a call with the same scale and resolution, and is
  // replaced once either of them differs.
  box.ItemHeight = 5;
  box.CorrectForScreenResolucao(1.25f);
  EXPECT_EQ(box.ItemHeight, 5);
  auto before = SetScreenInfo(std::make_unique<TFixedScreen>(120));
  box.CorrectForScreenResolucao(1.25f);
  // The height is worked out from a base of 16 and not from the current 5: 16 * 1.25 = 20. The new
  // resolution only triggers the work and does not enter the result.
  EXPECT_EQ(box.ItemHeight, 20);
  box.CorrectForScreenResolucao(1.53125f);  // 24.5 to even
  EXPECT_EQ(box.ItemHeight, 24);
  // The screen information is global, so the earlier one goes back for the tests that follow.
  SetScreenInfo(std::move(before));
}

TEST_F(ColourPickerTest, TheLabelSitsWhereItsPositionSays) {
  TColourSharingCombo& combo = form_.Create<TColourSharingCombo>(u"Combo");
  combo.SetBounds(100, 50, 80, 20);
  combo.SetLabelCaption(u"Colour");  // 48 x 16 on the fixed metrics
  struct Case {
    TLabelPosition position;
    TPoint at;
  };
  // The gap is 4 pixels. To the left that gives x = 100 - 4 - 48 = 48, above y = 50 - 4 - 16 = 30,
  // below y = 50 + 20 + 4 = 74, and centred x = 100 + (80 - 48) / 2 = 116. With lpLeftTopLeft the
  // label's own left edge stands at 100 - 4 = 96, without its width taken off.
  const Case cases[] = {
      {TLabelPosition::lpLeftTop, {48, 50}},     {TLabelPosition::lpLeftCenter, {48, 52}},
      {TLabelPosition::lpLeftBottom, {48, 54}},  {TLabelPosition::lpTopLeft, {100, 30}},
      {TLabelPosition::lpBottomLeft, {100, 74}}, {TLabelPosition::lpLeftTopLeft, {96, 50}},
      {TLabelPosition::lpTopCenter, {116, 30}},  {TLabelPosition::lpBottomCenter, {116, 74}},
  };
  for (const Case& c : cases) {
    combo.SetLabelPosition(c.position);
    EXPECT_EQ(Point(combo.Label()->Left(), combo.Label()->Top()), c.at) << static_cast<int>(c.position);
  }
  combo.SetLabelPosition(TLabelPosition::lpLeftTop);
  // An aligned combo makes room for a label on its left inside the bounds it is given: it moves in
  // by 48 + 4 = 52 and narrows to 300 - 52 = 248, so the right edge stays at 300.
  combo.Align = TAlign::alTop;
  combo.SetBounds(0, 0, 300, 20);
  EXPECT_EQ(combo.Left(), 52);
  EXPECT_EQ(combo.Width(), 248);
  EXPECT_EQ(combo.GetLabelCaption(), u"Colour");
  combo.Enabled = false;
  // Loaded passes the combo's disabled state on to the label; SetLabelAlwaysEnabled then overrides
  // that at once, without another call to Loaded.
  combo.Loaded();
  EXPECT_FALSE(combo.Label()->Enabled);
  combo.SetLabelAlwaysEnabled(true);
  EXPECT_TRUE(combo.Label()->Enabled);
}

TEST_F(ColourPickerTest, TheStyleColoursTheRows) {
  TColourSharingListbox& box = form_.Create<TColourSharingListbox>(u"Colours");
  box.SetComponentStyle(0);
  EXPECT_EQ(box.fBackgroundColour, GetABaseTMSBackgroundColour(0));
  EXPECT_EQ(box.fSelectedBackgound, GetAHighlightTMSBackgroundColour(0));
  // The old item must be gone afterwards: the list is replaced by one blank row for each of the
  // 140 colours.
  TListItems list = {{u"x"}};
  TColourSharingCombo::GetColours(list);
  EXPECT_EQ(list.size(), 140u);
  EXPECT_EQ(list[0].text, u" ");
}

}  // namespace
}  // namespace cv7
