#include "platform/ui/ui_types.h"

#include <array>
#include <cmath>

namespace cv7 {

namespace {

// Our own fixed system colours (a light classic scheme), by index.
constexpr std::array<TColor, kSystemColourCount> kSystemColours = {
    RGB(200, 200, 200),  // 0 scroll bar
    RGB(0, 128, 128),    // 1 background (desktop)
    RGB(0, 84, 227),     // 2 active caption
    RGB(122, 150, 223),  // 3 inactive caption
    RGB(240, 240, 240),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(100, 100, 100),  // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(171, 171, 171),  // 12 application workspace
    RGB(51, 153, 255),   // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(160, 160, 160),  // 16 button shadow
    RGB(109, 109, 109),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(67, 78, 84),     // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(105, 105, 105),  // 21 3-D dark shadow
    RGB(227, 227, 227),  // 22 3-D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(181, 181, 181),  // 25 (unused slot)
    RGB(0, 102, 204),    // 26 hot light
    RGB(185, 209, 234),  // 27 gradient active caption
    RGB(215, 228, 242),  // 28 gradient inactive caption
    RGB(51, 153, 255),   // 29 menu highlight
    RGB(240, 240, 240),  // 30 menu bar
};

}  // namespace

TColor ColorToRGB(TColor colour) {
  if ((colour & kSystemColourFlag) != kSystemColourFlag) return colour;
  const int index = colour & 0xFF;
  return index < kSystemColourCount ? kSystemColours[static_cast<std::size_t>(index)] : clBlack;
}

}  // namespace cv7

namespace cv7 {

std::int32_t ScreenScaled(std::int32_t x, double scale) { return static_cast<std::int32_t>(std::nearbyint(x * scale)); }

std::int32_t SpecifiedFontScaled(std::int32_t size, std::int32_t ppi, double scale) {
  return static_cast<std::int32_t>(std::nearbyint(size * static_cast<double>(ppi) / 96.0 * scale));
}

}  // namespace cv7
