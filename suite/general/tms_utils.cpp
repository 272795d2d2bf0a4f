/*
 * Holds a fixed table of colours for the visual styles and answers look-ups in it by style number.
 * The single-colour functions go through TMSStyleColours, so they share its fallback for unknown
 * numbers. GlobalTMSStyle is only stored here: the look-ups take the style as an argument and do
 * not consult it. The contrast function stands apart from the table and works on any colour.
 */
#include "suite/general/tms_utils.h"

#include <array>

namespace cv7 {

// A constant initialiser, so the value is in place before any start-up code of other modules can
// read it.
int GlobalTMSStyle = kDefaultTMSStyle;

namespace {

// Splits the number into its three parts and leaves the layout of TColor to RGB: 0x15428B gives
// red 0x15, green 0x42 and blue 0x8B.
constexpr TColor H(std::uint32_t rgb) {  // 0xRRGGBB as written in style sheets
  return RGB(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// background, text, highlight background, highlighted text, dark gradient,
// light gradient, dark scroll background
constexpr std::array<TTMSStyleColours, kTMSStyleCount> kStyles = {{
    {H(0xDFEBF7), H(0x15428B), H(0x3D6CB4), H(0xFFFFFF), H(0x7BA4E0), H(0xE3EFFF), H(0x15428B)},  // 0 blue
    {H(0xEEEEF4), H(0x3B3B3B), H(0x8B8BA8), H(0xFFFFFF), H(0xAFAFC8), H(0xF7F7FA), H(0x5C5C74)},  // 1 silver
    {H(0xEEF3DC), H(0x3A4A12), H(0x8BA446), H(0xFFFFFF), H(0xB5C78A), H(0xF6F9EC), H(0x4F6220)},  // 2 olive
    {H(0xF0F0F0), H(0x000000), H(0x0A246A), H(0xFFFFFF), H(0x808080), H(0xFFFFFF), H(0x404040)},  // 3 classic
    {H(0xECE9D8), H(0x000000), H(0x316AC5), H(0xFFFFFF), H(0x9DB9EB), H(0xF5F4EA), H(0x0A246A)},  // 4 luna
    {H(0x535353), H(0xF0F0F0), H(0xFFC65A), H(0x000000), H(0x2B2B2B), H(0x7A7A7A), H(0x1E1E1E)},  // 5 obsidian
    {H(0xECE9D8), H(0x000000), H(0x316AC5), H(0xFFFFFF), H(0xA9B8D0), H(0xFFFFFF), H(0x24448C)},  // 6 windows xp
    {H(0xF2F2F2), H(0x202020), H(0xFFD54F), H(0x000000), H(0xB4B4B4), H(0xFAFAFA), H(0x5A5A5A)},  // 7 silver and yellow
    {H(0xF4F8FC), H(0x1E395B), H(0x7EB4EA), H(0x000000), H(0x96B6D8), H(0xFFFFFF), H(0x32506E)},  // 8 vista
    {H(0xF0F4F9), H(0x1E395B), H(0xCCE4F7), H(0x000000), H(0xA0BEDC), H(0xFFFFFF), H(0x3C5A78)},  // 9 windows 7
    {H(0x000000), H(0x00FF00), H(0x00A000), H(0x000000), H(0x003000), H(0x006000), H(0x001800)},  // 10 terminal
    {H(0xE3EAF3), H(0x1E395B), H(0xFCE08A), H(0x000000), H(0xA5BCDB), H(0xF1F5FA), H(0x2F4E79)},  // 11 office 2010 blue
    {H(0x444444), H(0xF0F0F0), H(0xFCE08A), H(0x000000), H(0x262626), H(0x6E6E6E),
     H(0x151515)},  // 12 office 2010 black
}};

}  // namespace

// The row number in kStyles is the style number, and a row's values follow the member order of
// TTMSStyleColours. A new style needs a row and a higher kTMSStyleCount together; a count without
// its row would give an all-zero entry. The reference is to constant data and stays valid for the
// whole run.
const TTMSStyleColours& TMSStyleColours(int style) {
  return kStyles[static_cast<std::size_t>(style >= 0 && style < kTMSStyleCount ? style : kDefaultTMSStyle)];
}

// Each of these makes its own look-up; code that needs several colours of one style can keep the
// reference from TMSStyleColours instead.
TColor GetABaseTMSBackgroundColour(int style) { return TMSStyleColours(style).base_background; }
TColor GetABaseTMSTextColour(int style) { return TMSStyleColours(style).base_text; }
TColor GetAHighlightTMSBackgroundColour(int style) { return TMSStyleColours(style).highlight_background; }
TColor GetAHighlightedTMSTextColour(int style) { return TMSStyleColours(style).highlighted_text; }
TColor GetADarkGradientTMSColour(int style) { return TMSStyleColours(style).dark_gradient; }
TColor GetALightGradientTMSColour(int style) { return TMSStyleColours(style).light_gradient; }
TColor GetADarkScrollTMSBackgroundColour(int style) { return TMSStyleColours(style).dark_scroll_background; }

TColor GetContrastingBackgroundColour(TColor colour) {
  // A system colour is a code rather than red, green and blue values, so it is resolved before its
  // parts are taken.
  const TColor c = ColorToRGB(colour);
  // For red 61, green 108, blue 180 this gives 18.2 + 63.4 + 20.5 = 102.2, so white; a luma of
  // exactly 128 takes black.
  const double luma = 0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c);
  return luma < 128 ? clWhite : clBlack;
}

}  // namespace cv7
