/*
 * Finds the nearest table or palette entry for a colour and converts sizes between pixels, points,
 * characters and column units. Both searches first reduce colours to plain RGB, so a system colour
 * compares by the value it stands for. The colour table and screen metrics are read from
 * XLSSettings() at each call, while a palette holds its own copy of the colours, which later
 * changes to the table do not reach.
 */
#include "spreadsheet/xls_formats.h"

#include <cmath>

namespace cv7 {

namespace {

int Channel(TColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

constexpr TColor kSystemColorFlag = 0x80000000u;
constexpr TColor kColorWindow = 5;

}  // namespace

TColor ColorToRGB(TColor color) {
  // The whole high byte must be 0x80: 0x80000005 gives 0xFFFFFF and 0x80000008 gives 0, but
  // 0x02123456 gives 0x123456.
  if ((color & 0xFF000000u) == kSystemColorFlag) return (color & 0xFF) == kColorWindow ? 0xFFFFFF : 0;
  return color & 0xFFFFFF;
}

int ColorDistance(TColor a, TColor b) {
  const double dr = Channel(a, 0) - Channel(b, 0);
  const double dg = Channel(a, 8) - Channel(b, 8);
  const double db = Channel(a, 16) - Channel(b, 16);
  return static_cast<int>(std::nearbyint(std::sqrt(dr * dr + dg * dg + db * db)));
}

TXLColorIndex NearestColorIndex(TColor color) {
  const TColor rgb = ColorToRGB(color);
  // Above any possible distance (black to white is 442), so the first entry is always taken; the
  // strict comparison below keeps the earlier one on a tie.
  int best = 16777215;
  TXLColorIndex index = 1;
  for (int i = 1; i <= kXLSColorCount; ++i) {
    const int d = ColorDistance(rgb, ColorToRGB(XLSSettings().Colors[static_cast<std::size_t>(i)]));
    if (d < best) {
      best = d;
      index = static_cast<TXLColorIndex>(i);
    }
  }
  return index;
}

TColor ColorIndexToColor(int index) {
  if (index < 1 || index > kXLSColorCount) return 0;
  return XLSSettings().Colors[static_cast<std::size_t>(index)];
}

int BorderStyleWidth(TXLBorderStyle style) {
  switch (style) {
    case bsThick:
    case bsDouble:
    case bsMediumDashed:
    case bsMediumDashDot:
    case bsMediumDashDotDot:
      return 2;
    default:
      return 1;
  }
}

void TXLPalette::SetDefault() {
  colors_.clear();
  for (int i = 1; i <= 56; ++i) colors_.push_back(ColorIndexToColor(i));
}

int TXLPalette::ColorToXLSColorIndex(TColor color) const {
  const TColor rgb = ColorToRGB(color);
  int best = 16777215;
  int position = 0;
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    const int d = ColorDistance(rgb, ColorToRGB(colors_[i]));
    if (d < best) {
      best = d;
      position = static_cast<int>(i);
    }
  }
  return position + 1;
}

TColor TXLPalette::XLSColorIndexToColorRGB(int index) const {
  if (index < 1 || index > ColorCount()) return 0;
  return colors_[static_cast<std::size_t>(index - 1)];
}

void TXLPalette::SetColor(int index, TColor color) {
  if (index >= 1 && index <= ColorCount()) colors_[static_cast<std::size_t>(index - 1)] = color;
}

double PixelsToChars(double pixels) {
  const TXLSScreenMetrics& m = XLSSettings().Screen;
  // Undoes CharsToPixels only where both take the matching branch: this one splits at 11 pixels,
  // the other at one character.
  return pixels > 11 ? (pixels - m.CellPadding) / m.MaxDigitWidth : pixels * m.SmallWidthFactor;
}

double CharsToPixels(double chars) {
  const TXLSScreenMetrics& m = XLSSettings().Screen;
  return chars >= 1 ? chars * m.MaxDigitWidth + m.CellPadding : chars / m.SmallWidthFactor;
}

int CharsToColumnUnits(double chars) {
  // The padding counts too: with a digit width of 7 and a padding of 5, 10 characters make 75
  // pixels, and 75 / 7 * 256 rounds to 2743.
  return static_cast<int>(std::nearbyint(CharsToPixels(chars) / XLSSettings().Screen.MaxDigitWidth * 256));
}

double ColumnUnitsToChars(int units) {
  return PixelsToChars(static_cast<double>(units) / 256 * XLSSettings().Screen.MaxDigitWidth);
}

double PixelsToPoints(double pixels) { return pixels * XLSSettings().Screen.PointsPerPixel; }

double PointsToPixels(double points) { return points / XLSSettings().Screen.PointsPerPixel; }

}  // namespace cv7
