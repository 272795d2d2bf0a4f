// The spreadsheet library's process-wide settings, held in one context
// object: the conversion code page of every ANSI <-> UTF-16 conversion, the
// argument separator of formula texts, the screen metrics behind the unit
// conversions, and the 58-entry colour table shared by every workbook.
//
// Starting values: code page 0 (the system code page), the list separator
// of DefaultFormatSettings() (',' for English, United States), the metrics
// of a 96 pixels-per-inch screen (no screen device exists here), and the
// BIFF8 default palette (entries 1..56) followed by black twice for the two
// system colours (57 window text, 58 window background). The file facade
// changes the code page and separator; the reader overwrites the colours.
// ResetXLSSettings() puts every value back (tests call it).
#pragma once

#include <array>
#include <cstdint>

namespace cv7 {

// Values chosen from the screen's pixels per inch; 96 and any other
// resolution have a row each in the table below.
struct TXLSScreenMetrics {
  int PixelsPerInch = 96;
  int DefaultColumnWidthPixels = 64;
  int DefaultRowHeightPixels = 17;
  int MaxDigitWidth = 7;
  int CellPadding = 5;
  double SmallWidthFactor = 0.0834;
  double PointsPerPixel = 0.75;
  // The default box of a cell comment.
  int CommentWidth = 128;
  int CommentHeight = 75;
};
TXLSScreenMetrics ScreenMetricsForPixelsPerInch(int pixels_per_inch);

// A colour is a platform colour value: red in the low byte, then green, then
// blue.
using TColor = std::uint32_t;
constexpr int kXLSColorCount = 58;

struct TXLSLibrarySettings {
  std::uint16_t ConversionCodePage = 0;
  char16_t ArgSeparator = u',';
  TXLSScreenMetrics Screen;
  // Index 1..58 (entry 0 unused).
  std::array<TColor, kXLSColorCount + 1> Colors{};
};

TXLSLibrarySettings& XLSSettings();
void ResetXLSSettings();

// The BIFF8 default palette colour of palette index 8..63 (black outside).
TColor DefaultPaletteColor(int biff_index);

}  // namespace cv7
