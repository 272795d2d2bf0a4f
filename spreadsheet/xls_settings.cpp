/*
 * Supplies the library's starting settings and keeps the single shared instance of them.
 * StartingSettings joins the platform's list separator, the metrics for 96 pixels per inch and the
 * default palette into a fresh value. XLSSettings returns a reference to a static object built on
 * its first call, and ResetXLSSettings assigns a new starting value into that same object, so
 * references taken earlier stay valid and see the reset.
 */
#include "spreadsheet/xls_settings.h"

#include "platform/format_settings.h"

namespace cv7 {

namespace {

// MS-XLS palette indices 8..63 as 0xRRGGBB.
constexpr std::array<std::uint32_t, 56> kDefaultPaletteRgb = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

TXLSLibrarySettings StartingSettings() {
  TXLSLibrarySettings s;
  s.ArgSeparator = DefaultFormatSettings().ListSeparator;
  s.Screen = ScreenMetricsForPixelsPerInch(96);
  // Entry i holds palette index i + 7: entry 1 takes index 8 and entry 56 takes index 63.
  for (int i = 1; i <= 56; ++i) s.Colors[static_cast<std::size_t>(i)] = DefaultPaletteColor(i + 7);
  s.Colors[57] = 0;
  s.Colors[58] = 0;
  return s;
}

}  // namespace

TColor DefaultPaletteColor(int biff_index) {
  if (biff_index < 8 || biff_index > 63) return 0;
  const std::uint32_t rgb = kDefaultPaletteRgb[static_cast<std::size_t>(biff_index - 8)];
  // The table has red in the high byte and TColor has it in the low byte, so red and blue trade
  // places while green stays: 0xFF6600 becomes 0x0066FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

TXLSScreenMetrics ScreenMetricsForPixelsPerInch(int pixels_per_inch) {
  TXLSScreenMetrics m;
  m.PixelsPerInch = pixels_per_inch;
  // The struct's member initialisers already are the 96 row, so only other resolutions overwrite
  // them.
  if (pixels_per_inch != 96) {
    m.DefaultColumnWidthPixels = 80;
    m.DefaultRowHeightPixels = 22;
    m.MaxDigitWidth = 9;
    m.CellPadding = 7;
    m.SmallWidthFactor = 0.0626;
    m.PointsPerPixel = 0.6;
  }
  // Worked out after the row is chosen: 128 by 75 at 96, 160 by 100 otherwise.
  m.CommentWidth = 2 * m.DefaultColumnWidthPixels;
  m.CommentHeight = 5 * (m.DefaultRowHeightPixels - 2);
  return m;
}

TXLSLibrarySettings& XLSSettings() {
  static TXLSLibrarySettings settings = StartingSettings();
  return settings;
}

void ResetXLSSettings() { XLSSettings() = StartingSettings(); }

}  // namespace cv7
