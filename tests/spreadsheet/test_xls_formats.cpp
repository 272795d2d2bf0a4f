/*
 * Pins the colour table, the nearest-colour search, the unit conversions and some enum ordinals to
 * fixed numbers. The colour and unit tests run on the settings fixture because they depend on the
 * shared XLSSettings(), which one of them changes; the enum test needs no settings.
 */
#include <gtest/gtest.h>

#include "spreadsheet/xls_formats.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using XlsFormats = test::XlsSettingsTest;

// Red sits in the low byte and blue in the third, so Rgb(255, 255, 0) is 0x00FFFF.
constexpr TColor Rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

TEST_F(XlsFormats, ColourTableStartsAsTheDefaultPalette) {
  EXPECT_EQ(ColorIndexToColor(1), Rgb(0, 0, 0));
  EXPECT_EQ(ColorIndexToColor(3), Rgb(255, 0, 0));
  EXPECT_EQ(ColorIndexToColor(6), Rgb(255, 255, 0));
  EXPECT_EQ(ColorIndexToColor(56), Rgb(0x33, 0x33, 0x33));
  EXPECT_EQ(ColorIndexToColor(57), 0u);
  EXPECT_EQ(ColorIndexToColor(58), 0u);
  // File indexes run 7 ahead of the table, so 1 is stored as 8. Going back, 64 and 65 become 57
  // and 58, and the out-of-range 7 and 66 fall back to 1.
  EXPECT_EQ(ColorIndexToBiff(1), 8);
  EXPECT_EQ(BiffToColorIndex(64), 57);
  EXPECT_EQ(BiffToColorIndex(65), 58);
  EXPECT_EQ(BiffToColorIndex(7), 1);
  EXPECT_EQ(BiffToColorIndex(66), 1);
  TXLPalette palette;
  EXPECT_EQ(palette.ColorCount(), 56);
  // Not a palette entry: it lies about 8.7 from pure red, the square root of 75.
  EXPECT_EQ(palette.ColorToXLSColorIndex(Rgb(250, 5, 5)), 3);
  EXPECT_EQ(palette.XLSColorIndexToColorRGB(3), Rgb(255, 0, 0));
  palette.Clear();
  EXPECT_EQ(palette.ColorToXLSColorIndex(Rgb(1, 2, 3)), 1);
}

TEST_F(XlsFormats, NearestColourTakesTheLowerIndexOnATie) {
  // Halfway between black (1) and a grey put at 2: distance 2 to both.
  XLSSettings().Colors[2] = Rgb(4, 0, 0);
  EXPECT_EQ(NearestColorIndex(Rgb(2, 0, 0)), 1);
  EXPECT_EQ(NearestColorIndex(Rgb(3, 0, 0)), 2);
  EXPECT_EQ(ColorDistance(Rgb(0, 0, 0), Rgb(3, 4, 0)), 5);
  EXPECT_EQ(ColorDistance(Rgb(0, 0, 0), Rgb(1, 1, 0)), 1);  // 1.414 rounds to 1
  // A system colour is compared by its RGB value: the window colour is white.
  ResetXLSSettings();
  // The reset above is needed because index 2 still held Rgb(4, 0, 0).
  EXPECT_EQ(NearestColorIndex(0x80000005u), 2);
}

TEST_F(XlsFormats, UnitConversionsAt96PixelsPerInch) {
  EXPECT_DOUBLE_EQ(PixelsToChars(12), 1.0);
  EXPECT_NEAR(PixelsToChars(11), 0.9174, 1e-12);
  EXPECT_DOUBLE_EQ(CharsToPixels(1), 12.0);
  EXPECT_EQ(CharsToColumnUnits(1), 439);
  EXPECT_NEAR(ColumnUnitsToChars(439), 1.0, 0.001);
  EXPECT_DOUBLE_EQ(PixelsToPoints(20), 15.0);
  EXPECT_DOUBLE_EQ(PointsToPixels(15), 20.0);
  EXPECT_EQ(XLSSettings().Screen.CommentWidth, 128);
  EXPECT_EQ(XLSSettings().Screen.CommentHeight, 75);
  const TXLSScreenMetrics other = ScreenMetricsForPixelsPerInch(120);
  EXPECT_EQ(other.MaxDigitWidth, 9);
  // The width scales with the resolution, 128 * 120 / 96 = 160, but the height does not: 75 would
  // give 93.75, not 100.
  EXPECT_EQ(other.CommentWidth, 160);
  EXPECT_EQ(other.CommentHeight, 100);
}

TEST(XlsFormatsEnums, BorderWidthsAndOrdinals) {
  EXPECT_EQ(BorderStyleWidth(bsThick), 2);
  EXPECT_EQ(BorderStyleWidth(bsMediumDashDotDot), 2);
  EXPECT_EQ(BorderStyleWidth(bsMedium), 1);
  EXPECT_EQ(BorderStyleWidth(bsSlantedDashDot), 1);
  // Fixed as numbers, so that inserting an enumerator ahead of one of these is noticed.
  EXPECT_EQ(bsSlantedDashDot, 13);
  EXPECT_EQ(xlPatternGray8, 18);
  EXPECT_EQ(xlPaperFanfoldLegalGerman, 41);
}

}  // namespace
}  // namespace cv7
