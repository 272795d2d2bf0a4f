/*
 * Checks the text and colour helpers for display: telling numbers from words, shortening lines and
 * paths to a pixel width, extracting file masks, sorting and converting colours, and picking style
 * colours. Drawing goes to a canvas that records its operations and counts 8 pixels a character,
 * so the expected widths can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "platform/ui/recording_canvas.h"
#include "suite/general/colour_arrays.h"
#include "suite/general/colours.h"
#include "suite/general/display_text.h"
#include "suite/general/tms_utils.h"

namespace cv7 {
namespace {

TEST(IsANumber, TellsNumbersFromOtherText) {
  struct Case {
    const char16_t* text;
    bool number;
  };
  // Blanks around the number, grouping commas and one percent sign are allowed, but an exponent
  // needs digits on both sides and a comma cannot come first.
  const Case cases[] = {
      {u"12", true},     {u" 3.5 ", true}, {u"-0.25", true}, {u"1,234", true}, {u"12%", true},
      {u"1.5E-7", true}, {u"cat", false},  {u"", false},     {u"-", false},    {u"1.2.3", false},
      {u"12a", false},   {u"E5", false},   {u"1E", false},   {u",5", false},   {u"50%%", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsANumber(c.text), c.number) << std::u16string_view(c.text).size();
}

TEST(EllipsisOutputALine, CutsWithAnEllipsisToTheWidth) {
  TRecordingCanvas canvas;  // 8 px a character
  EllipsisOutputALine(canvas, 5, 2, 40, u"cat");
  // 40 pixels hold five characters, so two letters and three dots remain. With width 0 nothing is
  // drawn at all, which is why two texts are recorded and not three.
  EllipsisOutputALine(canvas, 5, 2, 40, u"elephants");
  EllipsisOutputALine(canvas, 5, 2, 0, u"x");
  EXPECT_EQ(canvas.Texts(), (std::vector<WideString>{u"cat", u"el..."}));
  EXPECT_EQ(canvas.Ops()[1].rect, Rect(5, 2, 45, 18));
}

// Folders go from the left, one at a time, until the rest fits: 23 characters lose "home/ann", 17
// also lose "texts". The bare file name is the last resort and is returned even where it is too
// wide, as with room for 3 characters.
TEST(MinimizeName, LeavesOutMiddleFoldersFirst) {
  TRecordingCanvas canvas;
  const WideView path = u"/home/ann/texts/novels/a.txt";  // 28 characters
  EXPECT_EQ(MinimizeName(path, canvas, 28 * 8), path);
  EXPECT_EQ(MinimizeName(path, canvas, 23 * 8), u"/.../texts/novels/a.txt");
  EXPECT_EQ(MinimizeName(path, canvas, 17 * 8), u"/.../novels/a.txt");
  EXPECT_EQ(MinimizeName(path, canvas, 16 * 8), u"/.../a.txt");
  EXPECT_EQ(MinimizeName(path, canvas, 9 * 8), u".../a.txt");
  EXPECT_EQ(MinimizeName(path, canvas, 3 * 8), u"a.txt");
}

TEST(GetAFileMask, TakesTheMaskFromParenthesesOrAfterABar) {
  EXPECT_EQ(GetAFileMask(u"Texts (*.txt)"), u"*.txt");
  EXPECT_EQ(GetAFileMask(u"Lists|*.lst"), u"*.lst");
  EXPECT_EQ(GetAFileMask(u" *.cnc "), u"*.cnc");
}

TEST(ColourArrays, TheSharedArrayStartsAsTheWebColoursAndSortsStably) {
  const TColourArray web = WebColourArray();
  ASSERT_EQ(web.size(), 140u);
  EXPECT_EQ(web.front().name, u"AliceBlue");
  EXPECT_EQ(*ColourFromName(u"aliceblue"), web.front().colour);
  EXPECT_EQ(*ColourFromName(u"Medium Gray"), RGB(160, 160, 164));
  TColourArray a = {{clRed, u"b"}, {clBlue, u"A"}, {clRed, u"c"}};
  // The upper bound 99 is far past the end and is cut to the array. Red (255) sorts before blue
  // (0xFF0000) because blue sits in the high byte.
  SortColourArray(a, TColorArraySortType::csValue, 0, 99, false);
  EXPECT_EQ(a[0].name, u"b");  // equal values keep their order
  EXPECT_EQ(a[2].name, u"A");
  // The last argument reverses the order, so "c" comes first.
  SortColourArray(a, TColorArraySortType::csName, 0, 3, true);
  EXPECT_EQ(a[0].name, u"c");
  SortColourArray(a, TColorArraySortType::csHue, 5, 2, false);  // nothing to do
}

TEST(ColourArrays, HueAndLightnessRoundTripAndHighlightsMoveAwayFromTheColour) {
  for (TColor c : {clRed, clBlue, RGB(0, 128, 128), RGB(200, 100, 50), clWhite, clBlack}) {
    const TColor back = HlsToColour(ColourToHls(c));
    // Hue, lightness and saturation are rounded to whole numbers, so the way back may be off by a
    // few steps.
    EXPECT_NEAR(GetRValue(back), GetRValue(c), 3);
    EXPECT_NEAR(GetGValue(back), GetGValue(c), 3);
    EXPECT_NEAR(GetBValue(back), GetBValue(c), 3);
  }
  // The shift is 114 in both directions: up from 0 for black, down from 240 to 126 for white.
  EXPECT_EQ(ColourToHls(HighlightColour(clBlack, 19)).lightness, 114);
  EXPECT_EQ(ColourToHls(HighlightColour(clWhite, 19)).lightness, 126);
}

TEST(TmsStyles, EveryStyleReadsAndOutOfRangeTakesTheDefault) {
  for (int s = 0; s < kTMSStyleCount; ++s) EXPECT_NE(GetABaseTMSBackgroundColour(s), GetABaseTMSTextColour(s)) << s;
  // An index outside the styles is answered with the default style's colour and does not reach the
  // table.
  EXPECT_EQ(GetABaseTMSBackgroundColour(-1), GetABaseTMSBackgroundColour(kDefaultTMSStyle));
  EXPECT_EQ(GetContrastingBackgroundColour(clNavy), clWhite);
  EXPECT_EQ(GetContrastingBackgroundColour(clYellow), clBlack);
}

}  // namespace
}  // namespace cv7
