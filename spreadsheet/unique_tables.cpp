/*
 * Converts font and cell-format data to and from BIFF8 FONT and XF bodies, and builds byte-string
 * keys from them. The virtual tables hand out indexes: adding an item that is already there
 * returns its present index instead of a new one. Both body readers reset their target first, so a
 * failed read leaves defaults, not the earlier content. The font table also measures text, passing
 * its entry to the current text measurer.
 */
#include "spreadsheet/unique_tables.h"

#include <algorithm>
#include <cmath>

#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_settings.h"

namespace cv7 {

namespace {

// Indexed by TXLFontUnderlineStyle, so the order must follow that enum. FontDataToBiff looks a
// code up by style, and BiffToFontData searches for the code to get the style back.
constexpr std::array<std::uint8_t, 5> kUnderlineCodes = {0x00, 0x01, 0x02, 0x21, 0x22};

// Checks the upper end alone, which is enough for an unsigned value when the enum runs from 0 to
// last without gaps.
template <typename Enum>
Enum InRange(unsigned value, Enum last, Enum fallback) {
  return value <= static_cast<unsigned>(last) ? static_cast<Enum>(value) : fallback;
}

// A side without a border is written with colour 0, so the colour held for it isn't saved. The
// mask keeps a colour within its seven bits, so it can't run into its neighbour.
unsigned BorderColorBits(TXLBorderStyle style, TXLColorIndex color) {
  return style == bsNone ? 0 : static_cast<unsigned>(ColorIndexToBiff(color)) & 0x7F;
}

}  // namespace

int TVirtualDataTable::AddItem(const std::string& item) {
  const int at = items_.IndexByKey(item);
  return at >= 0 ? at : items_.Add(item);
}

int TVirtualDataTable::AddItemWithDuplicates(const std::string& item) { return items_.Add(item); }

// The old item is neither altered nor removed, since other holders may still use its index; a
// changed item gets an index of its own through AddItem.
int TVirtualDataTable::ChangeItem(const std::string& old_item, const std::string& item) {
  return old_item == item ? FindItem(old_item) : AddItem(item);
}

// The whole name array goes into the key, including the units after the terminating zero, so fonts
// compare equal only if those match too.
std::string FontDataKey(const TFontData& f) {
  std::string k;
  for (unsigned v : {unsigned{f.Bold}, unsigned{f.Italic}, unsigned{f.Underline}, unsigned{f.StrikeOut},
                     unsigned{f.UnderlineStyle}, unsigned{f.SSStyle}, unsigned{f.ColorIndex}})
    PutByte(k, v);
  PutWord(k, f.Height);
  for (char16_t c : f.Name) PutWord(k, c);
  return k;
}

// Fields have fixed widths and a fixed order, so no separators are needed. A field added to
// TXFData has to be added here as well, or formats that differ in it alone would share a key.
std::string XFDataKey(const TXFData& x) {
  std::string k;
  PutWord(k, x.FontIndex);
  PutWord(k, x.FormatIndex);
  for (unsigned v :
       {unsigned{x.HAlign}, unsigned{x.VAlign}, unsigned{x.Rotation}, unsigned{x.Wrap}, unsigned{x.FillPattern},
        unsigned{x.FgColor}, unsigned{x.BgColor}, unsigned{x.Merge}, unsigned{x.Indent}, unsigned{x.LeftBorderColor},
        unsigned{x.RightBorderColor}, unsigned{x.TopBorderColor}, unsigned{x.BottomBorderColor},
        unsigned{x.LeftBorderStyle}, unsigned{x.RightBorderStyle}, unsigned{x.TopBorderStyle},
        unsigned{x.BottomBorderStyle}, unsigned{x.StyleXF}, unsigned{x.Locked}})
    PutByte(k, v);
  return k;
}

void ResetFontData(TFontData& font) { font = TFontData{}; }

WideString FontDataName(const TFontData& font) {
  // A name that fills the array has no terminating zero; the search then stops at the array's end.
  const auto end = std::find(font.Name.begin(), font.Name.end(), u'\0');
  return WideString(font.Name.begin(), end);
}

void SetFontDataName(TFontData& font, WideView name) {
  // Without clearing first, the tail of a longer earlier name would remain and change the result
  // of FontDataKey. Names longer than kFontNameUnits are cut.
  font.Name.fill(u'\0');
  std::copy_n(name.begin(), std::min(name.size(), kFontNameUnits), font.Name.begin());
}

std::string FontDataToBiff(const TFontData& f) {
  std::string b;
  // Points become twips, twentieths of a point: 10 points are stored as 200.
  PutWord(b, static_cast<unsigned>(f.Height) * 20);
  PutWord(b, (f.Italic ? 2u : 0u) | (f.StrikeOut ? 8u : 0u));
  PutWord(b, static_cast<unsigned>(ColorIndexToBiff(f.ColorIndex)));
  PutWord(b, f.Bold ? 700 : 400);
  PutWord(b, f.SSStyle);
  TXLFontUnderlineStyle style = f.UnderlineStyle;
  // An underlined font without a style is written as a single underline, so that the flag isn't
  // lost.
  if (f.Underline && style == xlFontUnderlineNone) style = xlFontUnderlineSingle;
  PutByte(b, kUnderlineCodes[std::min<std::size_t>(style, kUnderlineCodes.size() - 1)]);
  PutByte(b, 0);  // family
  PutByte(b, 1);  // character set
  PutByte(b, 0);
  const WideString name = FontDataName(f);
  PutByte(b, static_cast<unsigned>(name.size()));
  PutByte(b, 1);
  for (char16_t c : name) PutWord(b, c);
  return b;
}

bool BiffToFontData(std::string_view body, TFontData& f) {
  ResetFontData(f);
  if (body.size() < 16) return false;
  const std::size_t count = GetByte(body, 14);
  const bool wide = (GetByte(body, 15) & 1) != 0;
  if (body.size() - 16 < count * (wide ? 2 : 1)) return false;
  // Heights are whole points here, so fractions are rounded: 230 twips are 11.5 points and become
  // 12.
  f.Height = static_cast<std::uint16_t>(std::nearbyint(GetWord(body, 0) / 20.0));
  f.Italic = (GetWord(body, 2) & 2) ? 1 : 0;
  f.StrikeOut = (GetWord(body, 2) & 8) ? 1 : 0;
  f.ColorIndex = BiffToColorIndex(static_cast<int>(GetWord(body, 4)));
  f.Bold = GetWord(body, 6) == 700 ? 1 : 0;
  f.SSStyle = InRange(GetByte(body, 8), xlFontSSSub, xlFontSSNone);
  const unsigned uls = GetByte(body, 10);
  // An unknown code leaves the style at none while Underline still becomes 1, and FontDataToBiff
  // then writes such a font with a single underline.
  f.UnderlineStyle = xlFontUnderlineNone;
  for (std::size_t i = 0; i < kUnderlineCodes.size(); ++i)
    if (kUnderlineCodes[i] == uls) f.UnderlineStyle = static_cast<TXLFontUnderlineStyle>(i);
  f.Underline = uls != 0 ? 1 : 0;
  WideString name;
  for (std::size_t i = 0; i < count; ++i)
    name += static_cast<char16_t>(wide ? GetWord(body, 16 + 2 * i) : GetByte(body, 16 + i));
  SetFontDataName(f, name);
  return true;
}

// Packs the format into 20 bytes, the size BiffToXFData asks for. Small fields are masked before
// they are shifted, so an oversized value is cut instead of spilling into the next field.
std::string XFDataToBiff(const TXFData& x) {
  std::string b;
  PutWord(b, x.FontIndex);
  PutWord(b, x.FormatIndex);
  // A style format sets bit 2 and the parent index 0xFFF, while a cell format has parent 0. A
  // locked style format gives 0xFFF5.
  PutWord(b, (x.Locked ? 1u : 0u) | (x.StyleXF ? 4u | (0xFFFu << 4) : 0u));
  PutWord(b, (x.HAlign & 7u) | (x.Wrap ? 8u : 0u) | ((x.VAlign & 7u) << 4) | (unsigned{x.Rotation} << 8));
  PutWord(b, (x.Indent & 15u) | (x.Merge ? 0x20u : 0u) | 0x400u);
  PutWord(b, (x.LeftBorderStyle & 15u) | ((x.RightBorderStyle & 15u) << 4) | ((x.TopBorderStyle & 15u) << 8) |
                 ((x.BottomBorderStyle & 15u) << 12));
  PutWord(b, BorderColorBits(x.LeftBorderStyle, x.LeftBorderColor) |
                 (BorderColorBits(x.RightBorderStyle, x.RightBorderColor) << 7));
  // Top colour in bits 0 to 6, bottom colour in 7 to 13, fill pattern in 26 to 31.
  PutDWord(b, BorderColorBits(x.TopBorderStyle, x.TopBorderColor) |
                  (BorderColorBits(x.BottomBorderStyle, x.BottomBorderColor) << 7) |
                  (static_cast<std::uint32_t>(x.FillPattern & 0x3Fu) << 26));
  // In a BIFF8 solid fill the visible colour is the foreground one, while the model keeps it in
  // BgColor. The two are therefore swapped for solid fills, and BiffToXFData swaps them back.
  const bool solid = x.FillPattern == xlPatternSolid;
  const unsigned fore = static_cast<unsigned>(ColorIndexToBiff(solid ? x.BgColor : x.FgColor)) & 0x7F;
  const unsigned back = static_cast<unsigned>(ColorIndexToBiff(solid ? x.FgColor : x.BgColor)) & 0x7F;
  PutWord(b, fore | (back << 7));
  return b;
}

bool BiffToXFData(std::string_view body, TXFData& x) {
  x = TXFData{};
  if (body.size() < 20) return false;
  x.FontIndex = static_cast<std::uint16_t>(GetWord(body, 0));
  x.FormatIndex = static_cast<std::uint16_t>(GetWord(body, 2));
  const unsigned protection = GetWord(body, 4);
  x.Locked = protection & 1;
  x.StyleXF = (protection >> 2) & 1;
  const unsigned align = GetWord(body, 6);
  x.HAlign = InRange(align & 7, xlHAlignCenterAcrossSelection, xlHAlignGeneral);
  x.Wrap = (align >> 3) & 1;
  x.VAlign = InRange((align >> 4) & 7, xlVAlignJustify, xlVAlignBottom);
  x.Rotation = static_cast<std::uint8_t>(align >> 8);
  x.Indent = GetWord(body, 8) & 15;
  const unsigned styles = GetWord(body, 10);
  // Four bits can hold values past the last style; those are read as no border.
  x.LeftBorderStyle = InRange(styles & 15, bsSlantedDashDot, bsNone);
  x.RightBorderStyle = InRange((styles >> 4) & 15, bsSlantedDashDot, bsNone);
  x.TopBorderStyle = InRange((styles >> 8) & 15, bsSlantedDashDot, bsNone);
  x.BottomBorderStyle = InRange((styles >> 12) & 15, bsSlantedDashDot, bsNone);
  const unsigned side_colors = GetWord(body, 12);
  x.LeftBorderColor = BiffToColorIndex(static_cast<int>(side_colors & 0x7F));
  x.RightBorderColor = BiffToColorIndex(static_cast<int>((side_colors >> 7) & 0x7F));
  const std::uint32_t top_bottom = GetDWord(body, 14);
  x.TopBorderColor = BiffToColorIndex(static_cast<int>(top_bottom & 0x7F));
  x.BottomBorderColor = BiffToColorIndex(static_cast<int>((top_bottom >> 7) & 0x7F));
  x.FillPattern = InRange(top_bottom >> 26, xlPatternGray8, xlPatternNone);
  const unsigned fill = GetWord(body, 18);
  const TXLColorIndex fore = BiffToColorIndex(static_cast<int>(fill & 0x7F));
  const TXLColorIndex back = BiffToColorIndex(static_cast<int>((fill >> 7) & 0x7F));
  // Depends on FillPattern, which must have been decoded by now.
  const bool solid = x.FillPattern == xlPatternSolid;
  x.FgColor = solid ? back : fore;
  x.BgColor = solid ? fore : back;
  return true;
}

// Font, alignment, rotation, colours and StyleXF aren't looked at, so a format that differs from
// the default just in those still counts as plain. An unlocked one doesn't.
bool IsPlainXF(const TXFData& x) {
  return x.FormatIndex == 0 && x.Wrap == 0 && x.FillPattern == xlPatternNone && x.Merge == 0 && x.Indent == 0 &&
         x.Locked == 1 && x.LeftBorderStyle == bsNone && x.RightBorderStyle == bsNone && x.TopBorderStyle == bsNone &&
         x.BottomBorderStyle == bsNone;
}

TTextExtent TVirtualFontTable::MeasureText(WideView text, int font_index) const {
  // Empty text has zero height as well as zero width, so a caller that needs a line height must
  // measure some character.
  if (text.empty()) return {};
  const TFontData& f = Entry(font_index);
  const TTextFont font{FontDataName(f), static_cast<double>(f.Height), f.Bold != 0, f.Italic != 0};
  return CurrentTextMeasurer().Measure(text, font, XLSSettings().Screen.PixelsPerInch);
}

// Looks for an entry equal to a default TXFData and creates one if there is none. Clearing has to
// come before SaveChangedBuffer, or earlier edits in the buffer would be saved as the default
// format.
void TVirtualXFTable::UpdateDefaultIndex() {
  const int at = Find(TXFData{});
  if (at >= 0) {
    default_index_ = at;
    return;
  }
  ClearBuffer();
  default_index_ = SaveChangedBuffer();
}

}  // namespace cv7
