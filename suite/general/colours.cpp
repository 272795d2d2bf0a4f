/*
 * Holds the fixed table of web colours, a few further names, and the tag colours of the interface
 * style. ColourFromName first picks out the suite's own names, then brings the name to one form
 * (upper case, no spaces, GRAY for GREY) and searches the two tables in turn. The tables are
 * constant and need no lock; the tag colours can change while the program runs and are copied in
 * and out under a mutex.
 */
#include "suite/general/colours.h"

#include <mutex>
#include <string_view>

#include "platform/format.h"

namespace cv7 {

namespace {

// Held while the whole of g_style is copied, so a reader cannot get the text colour of one style
// with the background of another.
std::mutex g_style_mutex;
// Until the first SetTagStyleColours this holds the default member values of TTagStyleColours.
TTagStyleColours g_style;

// Red goes into the lowest byte, so the table can be written in the usual red, green, blue order:
// Rgb(255, 140, 0) is 0x00008CFF. Each part must be 0..255; a larger one would run into the bits
// of its neighbour.
constexpr std::int32_t Rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

// The 140 web colours, in alphabetical order.
constexpr TWebColour kWebColours[] = {
    {u"AliceBlue", Rgb(240, 248, 255)}, {u"AntiqueWhite", Rgb(250, 235, 215)},
    {u"Aqua", Rgb(0, 255, 255)}, {u"Aquamarine", Rgb(127, 255, 212)},
    {u"Azure", Rgb(240, 255, 255)}, {u"Beige", Rgb(245, 245, 220)},
    {u"Bisque", Rgb(255, 228, 196)}, {u"Black", Rgb(0, 0, 0)},
    {u"BlanchedAlmond", Rgb(255, 235, 205)}, {u"Blue", Rgb(0, 0, 255)},
    {u"BlueViolet", Rgb(138, 43, 226)}, {u"Brown", Rgb(165, 42, 42)},
    {u"BurlyWood", Rgb(222, 184, 135)}, {u"CadetBlue", Rgb(95, 158, 160)},
    {u"Chartreuse", Rgb(127, 255, 0)}, {u"Chocolate", Rgb(210, 105, 30)},
    {u"Coral", Rgb(255, 127, 80)}, {u"CornflowerBlue", Rgb(100, 149, 237)},
    {u"Cornsilk", Rgb(255, 248, 220)}, {u"Crimson", Rgb(220, 20, 60)},
    {u"Cyan", Rgb(0, 255, 255)}, {u"DarkBlue", Rgb(0, 0, 139)},
    {u"DarkCyan", Rgb(0, 139, 139)}, {u"DarkGoldenRod", Rgb(184, 134, 11)},
    {u"DarkGray", Rgb(169, 169, 169)}, {u"DarkGreen", Rgb(0, 100, 0)},
    {u"DarkKhaki", Rgb(189, 183, 107)}, {u"DarkMagenta", Rgb(139, 0, 139)},
    {u"DarkOliveGreen", Rgb(85, 107, 47)}, {u"DarkOrange", Rgb(255, 140, 0)},
    {u"DarkOrchid", Rgb(153, 50, 204)}, {u"DarkRed", Rgb(139, 0, 0)},
    {u"DarkSalmon", Rgb(233, 150, 122)}, {u"DarkSeaGreen", Rgb(143, 188, 143)},
    {u"DarkSlateBlue", Rgb(72, 61, 139)}, {u"DarkSlateGray", Rgb(47, 79, 79)},
    {u"DarkTurquoise", Rgb(0, 206, 209)}, {u"DarkViolet", Rgb(148, 0, 211)},
    {u"DeepPink", Rgb(255, 20, 147)}, {u"DeepSkyBlue", Rgb(0, 191, 255)},
    {u"DimGray", Rgb(105, 105, 105)}, {u"DodgerBlue", Rgb(30, 144, 255)},
    {u"FireBrick", Rgb(178, 34, 34)}, {u"FloralWhite", Rgb(255, 250, 240)},
    {u"ForestGreen", Rgb(34, 139, 34)}, {u"Fuchsia", Rgb(255, 0, 255)},
    {u"Gainsboro", Rgb(220, 220, 220)}, {u"GhostWhite", Rgb(248, 248, 255)},
    {u"Gold", Rgb(255, 215, 0)}, {u"GoldenRod", Rgb(218, 165, 32)},
    {u"Gray", Rgb(128, 128, 128)}, {u"Green", Rgb(0, 128, 0)},
    {u"GreenYellow", Rgb(173, 255, 47)}, {u"HoneyDew", Rgb(240, 255, 240)},
    {u"HotPink", Rgb(255, 105, 180)}, {u"IndianRed", Rgb(205, 92, 92)},
    {u"Indigo", Rgb(75, 0, 130)}, {u"Ivory", Rgb(255, 255, 240)},
    {u"Khaki", Rgb(240, 230, 140)}, {u"Lavender", Rgb(230, 230, 250)},
    {u"LavenderBlush", Rgb(255, 240, 245)}, {u"LawnGreen", Rgb(124, 252, 0)},
    {u"LemonChiffon", Rgb(255, 250, 205)}, {u"LightBlue", Rgb(173, 216, 230)},
    {u"LightCoral", Rgb(240, 128, 128)}, {u"LightCyan", Rgb(224, 255, 255)},
    {u"LightGoldenRodYellow", Rgb(250, 250, 210)}, {u"LightGray", Rgb(211, 211, 211)},
    {u"LightGreen", Rgb(144, 238, 144)}, {u"LightPink", Rgb(255, 182, 193)},
    {u"LightSalmon", Rgb(255, 160, 122)}, {u"LightSeaGreen", Rgb(32, 178, 170)},
    {u"LightSkyBlue", Rgb(135, 206, 250)}, {u"LightSlateGray", Rgb(119, 136, 153)},
    {u"LightSteelBlue", Rgb(176, 196, 222)}, {u"LightYellow", Rgb(255, 255, 224)},
    {u"Lime", Rgb(0, 255, 0)}, {u"LimeGreen", Rgb(50, 205, 50)},
    {u"Linen", Rgb(250, 240, 230)}, {u"Magenta", Rgb(255, 0, 255)},
    {u"Maroon", Rgb(128, 0, 0)}, {u"MediumAquamarine", Rgb(102, 205, 170)},
    {u"MediumBlue", Rgb(0, 0, 205)}, {u"MediumOrchid", Rgb(186, 85, 211)},
    {u"MediumPurple", Rgb(147, 112, 219)}, {u"MediumSeaGreen", Rgb(60, 179, 113)},
    {u"MediumSlateBlue", Rgb(123, 104, 238)}, {u"MediumSpringGreen", Rgb(0, 250, 154)},
    {u"MediumTurquoise", Rgb(72, 209, 204)}, {u"MediumVioletRed", Rgb(199, 21, 133)},
    {u"MidnightBlue", Rgb(25, 25, 112)}, {u"MintCream", Rgb(245, 255, 250)},
    {u"MistyRose", Rgb(255, 228, 225)}, {u"Moccasin", Rgb(255, 228, 181)},
    {u"NavajoWhite", Rgb(255, 222, 173)}, {u"Navy", Rgb(0, 0, 128)},
    {u"OldLace", Rgb(253, 245, 230)}, {u"Olive", Rgb(128, 128, 0)},
    {u"OliveDrab", Rgb(107, 142, 35)}, {u"Orange", Rgb(255, 165, 0)},
    {u"OrangeRed", Rgb(255, 69, 0)}, {u"Orchid", Rgb(218, 112, 214)},
    {u"PaleGoldenRod", Rgb(238, 232, 170)}, {u"PaleGreen", Rgb(152, 251, 152)},
    {u"PaleTurquoise", Rgb(175, 238, 238)}, {u"PaleVioletRed", Rgb(219, 112, 147)},
    {u"PapayaWhip", Rgb(255, 239, 213)}, {u"PeachPuff", Rgb(255, 218, 185)},
    {u"Peru", Rgb(205, 133, 63)}, {u"Pink", Rgb(255, 192, 203)},
    {u"Plum", Rgb(221, 160, 221)}, {u"PowderBlue", Rgb(176, 224, 230)},
    {u"Purple", Rgb(128, 0, 128)}, {u"Red", Rgb(255, 0, 0)},
    {u"RosyBrown", Rgb(188, 143, 143)}, {u"RoyalBlue", Rgb(65, 105, 225)},
    {u"SaddleBrown", Rgb(139, 69, 19)}, {u"Salmon", Rgb(250, 128, 114)},
    {u"SandyBrown", Rgb(244, 164, 96)}, {u"SeaGreen", Rgb(46, 139, 87)},
    {u"SeaShell", Rgb(255, 245, 238)}, {u"Sienna", Rgb(160, 82, 45)},
    {u"Silver", Rgb(192, 192, 192)}, {u"SkyBlue", Rgb(135, 206, 235)},
    {u"SlateBlue", Rgb(106, 90, 205)}, {u"SlateGray", Rgb(112, 128, 144)},
    {u"Snow", Rgb(255, 250, 250)}, {u"SpringGreen", Rgb(0, 255, 127)},
    {u"SteelBlue", Rgb(70, 130, 180)}, {u"Tan", Rgb(210, 180, 140)},
    {u"Teal", Rgb(0, 128, 128)}, {u"Thistle", Rgb(216, 191, 216)},
    {u"Tomato", Rgb(255, 99, 71)}, {u"Turquoise", Rgb(64, 224, 208)},
    {u"Violet", Rgb(238, 130, 238)}, {u"Wheat", Rgb(245, 222, 179)},
    {u"White", Rgb(255, 255, 255)}, {u"WhiteSmoke", Rgb(245, 245, 245)},
    {u"Yellow", Rgb(255, 255, 0)}, {u"YellowGreen", Rgb(154, 205, 50)},
};

// Names ColourFromName knows beyond the web colours (upper case, no spaces).
constexpr TWebColour kFurtherColours[] = {
    {u"MEDIUMGRAY", Rgb(160, 160, 164)},  // the classic medium grey
    {u"REBECCAPURPLE", Rgb(102, 51, 153)},
};

// Whether name, upper-cased (ASCII), is key.
bool SameUpper(std::u16string_view name, WideView key) {
  // Equal lengths also keep key[i] below in range.
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only name is folded, so key must be in upper case already; a lower-case ASCII letter in it
    // matches nothing.
    const char16_t c = (name[i] >= u'a' && name[i] <= u'z') ? static_cast<char16_t>(name[i] - 32) : name[i];
    if (c != key[i]) return false;
  }
  return true;
}

WideString WithoutSpaces(WideView text) {
  WideString out;
  // Just the plain space is dropped; a tab or a no-break space inside a name stays and makes the
  // name unknown.
  for (char16_t c : text)
    if (c != u' ') out += c;
  return out;
}

// Replaces each occurrence from left to right. The text to look for must not be empty: it would be
// found at every position and the loop would not end.
WideString Replaced(WideString text, WideView what, WideView with) {
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != WideString::npos) {
    text.replace(pos, what.size(), with);
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    pos += with.size();
  }
  return text;
}

}  // namespace

// The table is static and its names point at literals, so the span and the names in it stay valid
// for the whole run.
std::span<const TWebColour> WebColours() { return kWebColours; }

TTagStyleColours GetTagStyleColours() {
  // The return value is copied before the lock is released.
  std::lock_guard lock(g_style_mutex);
  return g_style;
}

void SetTagStyleColours(const TTagStyleColours& colours) {
  std::lock_guard lock(g_style_mutex);
  g_style = colours;
}

std::optional<std::int32_t> ColourFromName(WideView name) {
  // Kept with its inner spaces for the suite's own names: "Light Purple" is known, "LightPurple"
  // is not.
  WideString upper = UpperCaseAscii(Trim(name));
  // Red 192, green 220, blue 192: with red and blue equal, the value reads the same in either byte
  // order.
  if (upper == u"DOLLAR GREEN") return 0xC0DCC0;
  WideString key;
  // These have to be tested before GREY becomes GRAY, or "Grey-Green" would turn into GRAY-GREEN,
  // which neither table has. Each key set here is the upper-case form of a web colour name.
  if (upper == u"CREAM")
    key = u"IVORY";
  else if (upper == u"GREY-GREEN")
    key = u"DARKSEAGREEN";
  else if (upper == u"LIGHT PURPLE")
    key = u"ORCHID";
  else
    key = Replaced(WithoutSpaces(upper), u"GREY", u"GRAY");
  // "Dark Grey" has become DARKGRAY by now and matches DarkGray, 0x00A9A9A9. Names can share a
  // value, as Aqua and Cyan do, so a colour does not lead back to one name.
  for (const TWebColour& c : kWebColours)
    if (SameUpper(c.name, key)) return c.colour;
  // No folding here, unlike for the web colours: an entry in mixed case would never match.
  for (const TWebColour& c : kFurtherColours)
    if (c.name == key) return c.colour;
  return std::nullopt;
}

}  // namespace cv7
