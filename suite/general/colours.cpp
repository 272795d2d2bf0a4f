#include "suite/general/colours.h"

#include <mutex>
#include <string_view>

#include "platform/format.h"

namespace cv7 {

namespace {

std::mutex g_style_mutex;
TTagStyleColours g_style;

constexpr std::int32_t Rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

struct NamedColour {
  std::u16string_view name;  // upper case, no spaces
  std::int32_t colour;
};

// The web colour names, plus MEDIUMGRAY (the classic medium grey).
constexpr NamedColour kWebColours[] = {
    {u"ALICEBLUE", Rgb(240, 248, 255)}, {u"ANTIQUEWHITE", Rgb(250, 235, 215)},
    {u"AQUA", Rgb(0, 255, 255)}, {u"AQUAMARINE", Rgb(127, 255, 212)},
    {u"AZURE", Rgb(240, 255, 255)}, {u"BEIGE", Rgb(245, 245, 220)},
    {u"BISQUE", Rgb(255, 228, 196)}, {u"BLACK", Rgb(0, 0, 0)},
    {u"BLANCHEDALMOND", Rgb(255, 235, 205)}, {u"BLUE", Rgb(0, 0, 255)},
    {u"BLUEVIOLET", Rgb(138, 43, 226)}, {u"BROWN", Rgb(165, 42, 42)},
    {u"BURLYWOOD", Rgb(222, 184, 135)}, {u"CADETBLUE", Rgb(95, 158, 160)},
    {u"CHARTREUSE", Rgb(127, 255, 0)}, {u"CHOCOLATE", Rgb(210, 105, 30)},
    {u"CORAL", Rgb(255, 127, 80)}, {u"CORNFLOWERBLUE", Rgb(100, 149, 237)},
    {u"CORNSILK", Rgb(255, 248, 220)}, {u"CRIMSON", Rgb(220, 20, 60)},
    {u"CYAN", Rgb(0, 255, 255)}, {u"DARKBLUE", Rgb(0, 0, 139)},
    {u"DARKCYAN", Rgb(0, 139, 139)}, {u"DARKGOLDENROD", Rgb(184, 134, 11)},
    {u"DARKGRAY", Rgb(169, 169, 169)}, {u"DARKGREEN", Rgb(0, 100, 0)},
    {u"DARKKHAKI", Rgb(189, 183, 107)}, {u"DARKMAGENTA", Rgb(139, 0, 139)},
    {u"DARKOLIVEGREEN", Rgb(85, 107, 47)}, {u"DARKORANGE", Rgb(255, 140, 0)},
    {u"DARKORCHID", Rgb(153, 50, 204)}, {u"DARKRED", Rgb(139, 0, 0)},
    {u"DARKSALMON", Rgb(233, 150, 122)}, {u"DARKSEAGREEN", Rgb(143, 188, 143)},
    {u"DARKSLATEBLUE", Rgb(72, 61, 139)}, {u"DARKSLATEGRAY", Rgb(47, 79, 79)},
    {u"DARKTURQUOISE", Rgb(0, 206, 209)}, {u"DARKVIOLET", Rgb(148, 0, 211)},
    {u"DEEPPINK", Rgb(255, 20, 147)}, {u"DEEPSKYBLUE", Rgb(0, 191, 255)},
    {u"DIMGRAY", Rgb(105, 105, 105)}, {u"DODGERBLUE", Rgb(30, 144, 255)},
    {u"FIREBRICK", Rgb(178, 34, 34)}, {u"FLORALWHITE", Rgb(255, 250, 240)},
    {u"FORESTGREEN", Rgb(34, 139, 34)}, {u"FUCHSIA", Rgb(255, 0, 255)},
    {u"GAINSBORO", Rgb(220, 220, 220)}, {u"GHOSTWHITE", Rgb(248, 248, 255)},
    {u"GOLD", Rgb(255, 215, 0)}, {u"GOLDENROD", Rgb(218, 165, 32)},
    {u"GRAY", Rgb(128, 128, 128)}, {u"GREEN", Rgb(0, 128, 0)},
    {u"GREENYELLOW", Rgb(173, 255, 47)}, {u"HONEYDEW", Rgb(240, 255, 240)},
    {u"HOTPINK", Rgb(255, 105, 180)}, {u"INDIANRED", Rgb(205, 92, 92)},
    {u"INDIGO", Rgb(75, 0, 130)}, {u"IVORY", Rgb(255, 255, 240)},
    {u"KHAKI", Rgb(240, 230, 140)}, {u"LAVENDER", Rgb(230, 230, 250)},
    {u"LAVENDERBLUSH", Rgb(255, 240, 245)}, {u"LAWNGREEN", Rgb(124, 252, 0)},
    {u"LEMONCHIFFON", Rgb(255, 250, 205)}, {u"LIGHTBLUE", Rgb(173, 216, 230)},
    {u"LIGHTCORAL", Rgb(240, 128, 128)}, {u"LIGHTCYAN", Rgb(224, 255, 255)},
    {u"LIGHTGOLDENRODYELLOW", Rgb(250, 250, 210)}, {u"LIGHTGRAY", Rgb(211, 211, 211)},
    {u"LIGHTGREEN", Rgb(144, 238, 144)}, {u"LIGHTPINK", Rgb(255, 182, 193)},
    {u"LIGHTSALMON", Rgb(255, 160, 122)}, {u"LIGHTSEAGREEN", Rgb(32, 178, 170)},
    {u"LIGHTSKYBLUE", Rgb(135, 206, 250)}, {u"LIGHTSLATEGRAY", Rgb(119, 136, 153)},
    {u"LIGHTSTEELBLUE", Rgb(176, 196, 222)}, {u"LIGHTYELLOW", Rgb(255, 255, 224)},
    {u"LIME", Rgb(0, 255, 0)}, {u"LIMEGREEN", Rgb(50, 205, 50)},
    {u"LINEN", Rgb(250, 240, 230)}, {u"MAGENTA", Rgb(255, 0, 255)},
    {u"MAROON", Rgb(128, 0, 0)}, {u"MEDIUMAQUAMARINE", Rgb(102, 205, 170)},
    {u"MEDIUMBLUE", Rgb(0, 0, 205)}, {u"MEDIUMGRAY", Rgb(160, 160, 164)},
    {u"MEDIUMORCHID", Rgb(186, 85, 211)}, {u"MEDIUMPURPLE", Rgb(147, 112, 219)},
    {u"MEDIUMSEAGREEN", Rgb(60, 179, 113)}, {u"MEDIUMSLATEBLUE", Rgb(123, 104, 238)},
    {u"MEDIUMSPRINGGREEN", Rgb(0, 250, 154)}, {u"MEDIUMTURQUOISE", Rgb(72, 209, 204)},
    {u"MEDIUMVIOLETRED", Rgb(199, 21, 133)}, {u"MIDNIGHTBLUE", Rgb(25, 25, 112)},
    {u"MINTCREAM", Rgb(245, 255, 250)}, {u"MISTYROSE", Rgb(255, 228, 225)},
    {u"MOCCASIN", Rgb(255, 228, 181)}, {u"NAVAJOWHITE", Rgb(255, 222, 173)},
    {u"NAVY", Rgb(0, 0, 128)}, {u"OLDLACE", Rgb(253, 245, 230)},
    {u"OLIVE", Rgb(128, 128, 0)}, {u"OLIVEDRAB", Rgb(107, 142, 35)},
    {u"ORANGE", Rgb(255, 165, 0)}, {u"ORANGERED", Rgb(255, 69, 0)},
    {u"ORCHID", Rgb(218, 112, 214)}, {u"PALEGOLDENROD", Rgb(238, 232, 170)},
    {u"PALEGREEN", Rgb(152, 251, 152)}, {u"PALETURQUOISE", Rgb(175, 238, 238)},
    {u"PALEVIOLETRED", Rgb(219, 112, 147)}, {u"PAPAYAWHIP", Rgb(255, 239, 213)},
    {u"PEACHPUFF", Rgb(255, 218, 185)}, {u"PERU", Rgb(205, 133, 63)},
    {u"PINK", Rgb(255, 192, 203)}, {u"PLUM", Rgb(221, 160, 221)},
    {u"POWDERBLUE", Rgb(176, 224, 230)}, {u"PURPLE", Rgb(128, 0, 128)},
    {u"REBECCAPURPLE", Rgb(102, 51, 153)}, {u"RED", Rgb(255, 0, 0)},
    {u"ROSYBROWN", Rgb(188, 143, 143)}, {u"ROYALBLUE", Rgb(65, 105, 225)},
    {u"SADDLEBROWN", Rgb(139, 69, 19)}, {u"SALMON", Rgb(250, 128, 114)},
    {u"SANDYBROWN", Rgb(244, 164, 96)}, {u"SEAGREEN", Rgb(46, 139, 87)},
    {u"SEASHELL", Rgb(255, 245, 238)}, {u"SIENNA", Rgb(160, 82, 45)},
    {u"SILVER", Rgb(192, 192, 192)}, {u"SKYBLUE", Rgb(135, 206, 235)},
    {u"SLATEBLUE", Rgb(106, 90, 205)}, {u"SLATEGRAY", Rgb(112, 128, 144)},
    {u"SNOW", Rgb(255, 250, 250)}, {u"SPRINGGREEN", Rgb(0, 255, 127)},
    {u"STEELBLUE", Rgb(70, 130, 180)}, {u"TAN", Rgb(210, 180, 140)},
    {u"TEAL", Rgb(0, 128, 128)}, {u"THISTLE", Rgb(216, 191, 216)},
    {u"TOMATO", Rgb(255, 99, 71)}, {u"TURQUOISE", Rgb(64, 224, 208)},
    {u"VIOLET", Rgb(238, 130, 238)}, {u"WHEAT", Rgb(245, 222, 179)},
    {u"WHITE", Rgb(255, 255, 255)}, {u"WHITESMOKE", Rgb(245, 245, 245)},
    {u"YELLOW", Rgb(255, 255, 0)}, {u"YELLOWGREEN", Rgb(154, 205, 50)},
};

WideString WithoutSpaces(WideView text) {
  WideString out;
  for (char16_t c : text)
    if (c != u' ') out += c;
  return out;
}

WideString Replaced(WideString text, WideView what, WideView with) {
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != WideString::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
  return text;
}

}  // namespace

TTagStyleColours GetTagStyleColours() {
  std::lock_guard lock(g_style_mutex);
  return g_style;
}

void SetTagStyleColours(const TTagStyleColours& colours) {
  std::lock_guard lock(g_style_mutex);
  g_style = colours;
}

std::optional<std::int32_t> ColourFromName(WideView name) {
  WideString upper = UpperCaseAscii(Trim(name));
  if (upper == u"DOLLAR GREEN") return 0xC0DCC0;
  WideString key;
  if (upper == u"CREAM")
    key = u"IVORY";
  else if (upper == u"GREY-GREEN")
    key = u"DARKSEAGREEN";
  else if (upper == u"LIGHT PURPLE")
    key = u"ORCHID";
  else
    key = Replaced(WithoutSpaces(upper), u"GREY", u"GRAY");
  for (const NamedColour& c : kWebColours)
    if (c.name == key) return c.colour;
  return std::nullopt;
}

}  // namespace cv7
