// The small value types of the component model: colours, points,
// rectangles, sizes and the window messages controls receive.
//
// Colours are 32-bit BGR values (red in the low byte, then green, then
// blue). A value with the top byte 0xFF names a system colour by its index
// in the low byte; ColorToRGB resolves it from our fixed table, the same on
// every machine, so that drawing does not depend on a desktop theme.
// clNone ($1FFFFFFF) is the default-colour value that matches no real
// colour.
#pragma once

#include <cstdint>

#include "platform/base_types.h"

namespace cv7 {

using TColor = std::int32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours (the top byte 0xFF, the index below it).
inline constexpr TColor kSystemColourFlag = static_cast<TColor>(0xFF000000u);
inline constexpr int kSystemColourCount = 31;
constexpr TColor SystemColour(int index) { return kSystemColourFlag | index; }
inline constexpr TColor clScrollBar = SystemColour(0);
inline constexpr TColor clWindow = SystemColour(5);
inline constexpr TColor clWindowText = SystemColour(8);
inline constexpr TColor clHighlight = SystemColour(13);
inline constexpr TColor clHighlightText = SystemColour(14);
inline constexpr TColor clBtnFace = SystemColour(15);

// The plain BGR value of a colour: system colours from the fixed table (an
// index past it gives black); clNone and other values unchanged.
TColor ColorToRGB(TColor colour);

constexpr std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr TColor RGB(int r, int g, int b) { return ((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF); }

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom are exclusive, as the drawing operations take them.
struct TRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return TRect{l, t, r, b}; }
constexpr TPoint Point(std::int32_t x, std::int32_t y) { return TPoint{x, y}; }

// A window message as a control receives it; Result is the answer a sent
// message gives back.
struct TMessage {
  std::uint32_t Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  std::intptr_t Result = 0;
};

// Messages the component model itself gives meaning to.
inline constexpr std::uint32_t WM_DPICHANGED = 736;

}  // namespace cv7

namespace cv7 {

// A size at a monitor's scale: round(x * scale), halves to even.
std::int32_t ScreenScaled(std::int32_t x, double scale);
// A font size in points at ppi and a scale: round(size * ppi / 96 * scale),
// halves to even.
std::int32_t SpecifiedFontScaled(std::int32_t size, std::int32_t ppi, double scale);

}  // namespace cv7
