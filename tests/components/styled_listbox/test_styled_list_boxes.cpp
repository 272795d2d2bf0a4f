/*
 * Checks the column list box, the plain styled list box and the tree view through the geometry and
 * text they produce. Items are drawn straight onto a recording canvas with fixed character widths,
 * so every expected position can be worked out by hand. Column cases go through TColumnBox, which
 * ties a box to a header control: widths, clicks and drags are made or read on the header, and
 * their effect is checked on both. The tree case compares exported text instead of drawing.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/my_styled_tms_components.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/tms_utils.h"

namespace cv7 {
namespace {

// A column list box of client width 300 (box width 304) under a header.
struct TColumnBox {
  // The form must stay the first member: header and box are references to controls created by it,
  // and members are initialised in the order they are declared.
  TForm form{nullptr, u"F"};
  THeaderControl& header = form.Create<THeaderControl>(u"Header");
  TStyledColumnListbox& box = form.Create<TStyledColumnListbox>(u"Box");
  explicit TColumnBox(std::int32_t columns) {
    box.SetBounds(0, 20, 304, 200);
    // The header is attached before columns are asked for, since Widths() reads its sections. A
    // box with no header keeps Columns() at 0 even after DefineHeaders, as a later test shows.
    box.SetHeaderControl(&header);
    box.SetColumns(columns);
  }
  std::vector<std::int32_t> Widths() const {
    std::vector<std::int32_t> w;
    for (const THeaderSection& s : header.Sections) w.push_back(s.Width);
    return w;
  }
};

TEST(ColumnListbox, ColumnsSizeThemselvesByThirds) {
  // The first column takes a third of the 300 client pixels, the two middle ones 200 / 3 = 66
  // each, and the last runs to the full box width, 304 - 232 = 72. With two columns or one, the
  // widths add up to the client width of 300 instead.
  EXPECT_EQ(TColumnBox(4).Widths(), (std::vector<std::int32_t>{100, 66, 66, 304 - 232}));
  EXPECT_EQ(TColumnBox(2).Widths(), (std::vector<std::int32_t>{200, 100}));
  EXPECT_EQ(TColumnBox(1).Widths(), (std::vector<std::int32_t>{300}));
  TColumnBox three(3);
  EXPECT_EQ(three.header.Sections[1].Text, u"1");
  EXPECT_TRUE(three.header.Sections[2].OwnerDraw);
}

TEST(ColumnListbox, PercentagesRoundHalvesToEvenAndTheLastTakesTheRest) {
  TColumnBox b(5);
  b.box.SetBounds(0, 20, 305, 200);  // client width 301
  b.box.DefineHeaders({{u"Word", 50}, {u"Freq.", 30}, {u"%", 20}}, false);
  // 50% of 301 is 150.5, which goes to the even 150, and 30% is 90.3, which gives 90. The last
  // column gets 301 - 240 = 61, where its own 20% would have given 60.
  EXPECT_EQ(b.Widths(), (std::vector<std::int32_t>{150, 90, 61}));
  EXPECT_EQ(b.box.HeaderHeadings(), (std::vector<WideString>{u"Word", u"Freq.", u"%"}));
  EXPECT_EQ(b.header.Sections[0].Text, u"Word");
  EXPECT_FALSE(b.box.AutosizingColumns());
  TForm lone(nullptr, u"F");
  TStyledColumnListbox& no_header = lone.Create<TStyledColumnListbox>(u"Box");
  no_header.DefineHeaders({{u"a", 100}}, true);
  EXPECT_EQ(no_header.Columns(), 0);
}

TEST(ColumnListbox, PiecesGoToTheirColumnsNumbersRightAligned) {
  TColumnBox b(3);  // columns 0: 0..100, 1: 100..200, 2: 200..304 less the scroll bar
  b.box.Items = {{u"12\tcat\t3.5"}, {u"7\televeneleven"}};
  TRecordingCanvas canvas;  // 8 px a character
  b.box.DrawItem(canvas, 0, Rect(0, 0, 300, 16), {});
  const auto texts = canvas.Ops();
  // Pieces may be drawn plainly or clipped to a rectangle, so both kinds of text operation are
  // collected, in drawing order.
  std::vector<std::pair<WideString, TPoint>> drawn;
  for (const TCanvasOp& op : texts)
    if (op.kind == TCanvasOpKind::TextOut || op.kind == TCanvasOpKind::TextRect) drawn.emplace_back(op.text, op.point);
  ASSERT_EQ(drawn.size(), 3u);
  // The number ends 16 + 8 pixels short of the column's right edge, and its own two characters
  // take another 16, so it starts at 60. Text such as "cat" starts 8 pixels inside the left edge.
  EXPECT_EQ(drawn[0], (std::pair<WideString, TPoint>{u"12", {100 - 16 - 16 - 8, 0}}));
  EXPECT_EQ(drawn[1], (std::pair<WideString, TPoint>{u"cat", {108, 0}}));
  // The third column is 104 wide, of which 87 remain beside the scroll bar. The three characters
  // of "3.5" take 24, so the start is 239.
  EXPECT_EQ(drawn[2], (std::pair<WideString, TPoint>{u"3.5", {200 + 87 - 16 - 24 - 8, 0}}));
  canvas.Clear();
  b.box.DrawItem(canvas, 1, Rect(0, 16, 300, 32), {});
  EXPECT_EQ(canvas.Texts()[1], u"elevene...");  // 84 px wide: ten characters
}

TEST(ColumnListbox, SortClicksPassFalseThenTrueAndARefusalChangesNothing) {
  TColumnBox b(3);
  std::vector<std::pair<std::int32_t, bool>> asked;
  bool accept = false;
  b.box.OnSortTheColumn = [&](TStyledColumnListbox&, std::int32_t column, bool ascending) {
    asked.emplace_back(column, ascending);
    return accept;
  };
  // The handler refuses this click, so no sort column is recorded and the next click on column 1
  // asks with false again. Only an accepted sort makes the following click ask with true.
  b.header.Click(1);
  EXPECT_EQ(b.box.CurrentSortColumn(), -1);
  accept = true;
  b.header.Click(1);
  b.header.Click(1);
  // There is no section 7, so the handler must not be asked: the list below has three entries for
  // four clicks.
  b.header.Click(7);
  EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, bool>>{{1, false}, {1, false}, {1, true}}));
  EXPECT_EQ(b.box.CurrentSortColumn(), 1);
  accept = false;
  b.header.Click(2);
  EXPECT_EQ(b.box.CurrentSortColumn(), 1);  // the arrow stays
}

TEST(ColumnListbox, TheSortedSectionShowsARedTriangle) {
  TColumnBox b(3);
  // The handler has to accept, because a refused sort leaves no sorted column and so no triangle
  // to find.
  b.box.OnSortTheColumn = [](TStyledColumnListbox&, std::int32_t, bool) { return true; };
  b.header.SetBounds(0, 0, 304, 20);
  b.header.Click(0);
  TRecordingCanvas canvas;
  b.header.PaintTo(canvas);
  const auto triangles = canvas.OpsOf(TCanvasOpKind::Polygon);
  ASSERT_EQ(triangles.size(), 1u);
  // a is 8 x 16: h = 9, at (100 - 16, 20 - 14); after one ascending=false sort the entry is true: points up.
  EXPECT_EQ(triangles[0].points, (std::vector<TPoint>{{80, 15}, {88, 15}, {84, 6}}));
  EXPECT_EQ(triangles[0].pen.Color, clRed);
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  EXPECT_EQ(fills[0].brush.Color, GetADarkScrollTMSBackgroundColour(GlobalTMSStyle));
  EXPECT_EQ(canvas.Texts()[0], u"0");
}

TEST(ColumnListbox, AfterADragShrinkingKeepsTheUsersWidthsAndStretchesTheLast) {
  TColumnBox b(3);
  b.header.SetBounds(0, 0, 304, 20);
  b.header.DragSection(0, 50);
  EXPECT_FALSE(b.box.AutosizingColumns());
  EXPECT_EQ(b.Widths(), (std::vector<std::int32_t>{50, 100, 304 - 150}));
  // Automatic sizing would make the first column a third of the new 250 client pixels, 83. After
  // the drag it stays at 50, and the last column absorbs the change: 254 - 150 = 104.
  b.box.SetBounds(0, 20, 254, 200);
  b.header.SetBounds(0, 0, 254, 20);
  EXPECT_EQ(b.Widths(), (std::vector<std::int32_t>{50, 100, 254 - 150}));
}

TEST(ColumnListbox, StringSetsAreSharedAndABadIndexIsIgnored) {
  TColumnBox b(1);
  TArrayOfStringLists sets = {{u"a\t1", u"b\t2"}, {u"c\t3"}};
  b.box.SetStringData(&sets, 2, 0);
  EXPECT_EQ(b.box.Columns(), 2);
  EXPECT_EQ(b.box.Items.size(), 2u);
  b.box.SetCurrentStringSet(1);
  EXPECT_EQ(ItemTexts(b.box.Items), std::vector<WideString>{u"c\t3"});
  // Two sets make 2 the first index out of range. The call leaves set 1 current, whereas a bad
  // index given to SetStringData below empties the list.
  b.box.SetCurrentStringSet(2);
  EXPECT_EQ(b.box.CurrentStringSet(), 1);
  b.box.SetStringData(&sets, 2, 5);
  EXPECT_TRUE(b.box.Items.empty());
}

TEST(StyledListbox, NumbersRightAlignedPathsShortenedAndTheSpaceBelowPainted) {
  TForm form(nullptr, u"F");
  TStyledListbox& box = form.Create<TStyledListbox>(u"Box");
  box.SetBounds(0, 0, 204, 100);
  box.Items = {{u"42"}, {u"/home/ann/texts/novels/a.txt"}};
  TRecordingCanvas canvas;
  box.StandardDrawItem(canvas, 0, Rect(0, 0, 200, 16), {});
  box.StandardDrawItem(canvas, 1, Rect(0, 16, 136, 32), {true, false});
  // Index 2 is past the last item, so this call must add no text, which is why two text operations
  // are expected for three calls.
  box.StandardDrawItem(canvas, 2, Rect(0, 32, 200, 48), {});
  const auto text = canvas.OpsOf(TCanvasOpKind::TextOut);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].point, Point(200 - 16 - 8, 0));
  // The full path needs 28 x 8 = 224 pixels. The shortened one has 17 characters and fills the 136
  // pixel row exactly.
  EXPECT_EQ(text[1].text, u"/.../novels/a.txt");
  EXPECT_EQ(text[1].font.Color, box.fSelectionTextColour);
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  ASSERT_EQ(fills.size(), 3u);
  // The space below the items is painted from the bottom of the last row, 32, to the box height,
  // 100. Its right edge is that row's 136, not the 200 passed for index 2.
  EXPECT_EQ(fills[2].rect, Rect(0, 32, 136, 100));
  EXPECT_EQ(fills[2].brush.Color, box.Color);
  box.SetComponentStyle(5);
  EXPECT_EQ(box.Color, GetABaseTMSBackgroundColour(5));
  std::int32_t height = 0;
  TStyledListboxOwnerDrawnFixed::MyMeasureItem(canvas, height);
  EXPECT_EQ(height, 19);  // 16 x 1.2
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

TEST(TreeView, RowsAsTextNumberTheTopLevelNodes) {
  TForm form(nullptr, u"F");
  TMyAdvTreeView& tree = form.Create<TMyAdvTreeView>(u"Tree");
  tree.ColumnHeaders = {u"Word", u"Freq."};
  tree.NodeLevels = {0, 1, 1, 0};
  WideString text;
  TMyAdvTreeView::AllStringsOfTreeview(tree, text, [](TTreeView&, std::size_t node, std::size_t column, WideString& t) {
    t = u"n" + IntToStr(static_cast<std::int64_t>(node)) + u"c" + IntToStr(static_cast<std::int64_t>(column));
  });
  // Only nodes of level 0 are numbered, and the count skips the children between them, so node 3
  // is numbered 2. Deeper nodes get a space in that place, which keeps the columns aligned.
  EXPECT_EQ(text, u"Word\tFreq.\r\n1\tn0c0\tn0c1\r\n \tn1c0\tn1c1\r\n \tn2c0\tn2c1\r\n2\tn3c0\tn3c1\r\n");
  TScopedValue<int> style(GlobalTMSStyle, 10);
  // Style 0 stands for the global style, so the colours expected are those of style 10.
  tree.SetComponentStyle(0);
  EXPECT_EQ(tree.Color, GetABaseTMSBackgroundColour(10));
  EXPECT_EQ(tree.SelectedFillColour, GetAHighlightTMSBackgroundColour(10));
}

}  // namespace
}  // namespace cv7
