/*
 * Works out shapes, colours and rectangles for a canvas, turns bitmaps into SVG text, and answers
 * questions about fonts and icon files. A gradient takes two steps: the public call settles the
 * rectangle, colours and band count, then a callback paints the bands, directly or through the
 * canvas's DrawRepeated. The metafile functions form a chain from bitmap to SVG text to file, with
 * the PNG encoder taken from image_list_files. The fontconfig functions are bound lazily, so the
 * font query checks that they were found before it calls one.
 */
#include "components/styled_listbox/graphics_utilities.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/styled_listbox/image_list_files.h"
#include "platform/format.h"
#include "platform/lazy_library.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// fontconfig (with freetype and the rest it brings) is opened when a font's
// characters are first asked for, not at every start.
constinit TLazyLibrary g_fontconfig(CV7_FONTCONFIG_SONAME);
// A fontconfig function used below needs a line here and a place in the LazyFunctionsFound check
// of CharNums16BitViewableInFont; left out of that check, it could be called without having been
// found.
CV7_LAZY_FUNCTION(g_fontconfig, FcCharSetFirstPage);
CV7_LAZY_FUNCTION(g_fontconfig, FcCharSetNextPage);
CV7_LAZY_FUNCTION(g_fontconfig, FcConfigDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcConfigSubstitute);
CV7_LAZY_FUNCTION(g_fontconfig, FcDefaultSubstitute);
CV7_LAZY_FUNCTION(g_fontconfig, FcFontMatch);
CV7_LAZY_FUNCTION(g_fontconfig, FcInitLoadConfigAndFonts);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternAddString);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternCreate);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternGetCharSet);

std::int32_t RoundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Little-endian, as icon files store their numbers. There is no bounds check: the caller makes
// sure that at + 1 lies inside the buffer.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 places as a
// plain int would reach the sign bit.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Icon files are small; anything larger is not read at all.
constexpr std::int64_t kMaxIconFileBytes = std::int64_t{16} << 20;

}  // namespace

void DrawATriangle(TCanvas& canvas, TColor colour, TPoint p, bool down, std::int32_t w, std::int32_t h) {
  canvas.Pen.Color = colour;
  // An odd width loses its last unit: w = 7 gives half = 3 and the same corners as w = 6.
  const std::int32_t half = w / 2;
  if (down) {
    const TPoint corners[] = {{p.X - half, p.Y}, {p.X + half, p.Y}, {p.X, p.Y + h}};
    canvas.Polygon(corners);
  } else {
    const TPoint corners[] = {{p.X - half, p.Y + h}, {p.X + half, p.Y + h}, {p.X, p.Y}};
    canvas.Polygon(corners);
  }
}

namespace {

// The settings the painting callback needs besides canvas and rectangle. MyDrawGradient keeps them
// on its stack and passes their address, so they are valid only until it returns.
struct TGradientBands {
  TColor from;
  TColor to;
  std::int32_t n;  // bands less one, at least 1
  bool across;
};

// Paints n + 1 bands, the first wholly in the from-colour and the last wholly in the to-colour.
// The untyped context must point to a TGradientBands, and its n must not be 0 because it is a
// divisor.
void DrawGradientBands(TCanvas& canvas, const TRect& rect, const void* context) {
  const auto& bands = *static_cast<const TGradientBands*>(context);
  const TColor from = bands.from, to = bands.to;
  const std::int32_t n = bands.n;
  // One less than the extent, so that the last band still starts inside the rectangle: a height of
  // 101 with n = 10 gives length 100, step 10 and bands starting at 0, 10 and so on to 100.
  const std::int32_t length = (bands.across ? rect.Width() : rect.Height()) - 1;
  const double step = static_cast<double>(length) / n;
  // Blends one colour channel and works for falling values too: from 0 to 255 with n = 2, the
  // middle band gets 127.5, rounded to 128.
  const auto part = [n](int a, int b, int i) { return RoundEven(a + static_cast<double>(i) * (b - a) / n); };
  for (std::int32_t i = 0; i <= n; ++i) {
    const TColor c = RGB(part(GetRValue(from), GetRValue(to), i), part(GetGValue(from), GetGValue(to), i),
                         part(GetBValue(from), GetBValue(to), i));
    canvas.Pen.Color = c;
    canvas.Brush.Color = c;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    const auto offset = static_cast<std::int32_t>(std::trunc(i * step));
    // One more than the whole part of the step, so truncated offsets leave no gap: a step of 2.5
    // gives offsets 0, 2, 5 and thickness 3. The next band paints over any overlap, and the last
    // one is clipped to the rectangle.
    const auto thickness = static_cast<std::int32_t>(std::trunc(step + 1));
    if (bands.across)
      canvas.FillRect(
          Rect(rect.left + offset, rect.top, std::min(rect.left + offset + thickness, rect.right), rect.bottom));
    else
      canvas.FillRect(
          Rect(rect.left, rect.top + offset, rect.right, std::min(rect.top + offset + thickness, rect.bottom)));
  }
}

}  // namespace

// Top and bottom are put in order and both colours made plain RGB before anything is derived from
// them, because the blending works on separate red, green and blue parts.
void MyDrawGradient(TCanvas& canvas, TColor from, TColor to, std::int32_t n, TRect rect, bool across) {
  if (rect.top == rect.bottom) return;
  if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
  from = ColorToRGB(from);
  to = ColorToRGB(to);
  if (from == clNone || to == clNone) {
    const TColor plain = from == clNone ? to : from;
    canvas.Pen.Color = plain;
    canvas.Brush.Color = plain;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(rect);
    return;
  }
  const std::int32_t length = (across ? rect.Width() : rect.Height()) - 1;
  // There are never more steps than pixels to show them, and at least one: a height of 20 with n =
  // 64 gives length 19 and so 20 bands, while a height of 1 gives length 0, raised to 1.
  const TGradientBands bands{from, to, std::max(std::min(n, length), 1), across};
  // The key holds the from-colour in bits 40 to 63, the to-colour in 16 to 39, the count in 1 to
  // 15 and the direction in bit 0. A count above 15 bits would spill into the to-colour and make
  // different gradients share a key, so it is painted directly.
  if (bands.n > 0x7FFF) {
    DrawGradientBands(canvas, rect, &bands);
    return;
  }
  // The bands depend on the colours, the count, the direction and the
  // rect's size only: a document keeps one copy for every row.
  const std::uint64_t key = (static_cast<std::uint64_t>(from & 0xFFFFFF) << 40) | (static_cast<std::uint64_t>(to & 0xFFFFFF) << 16) |
                            (static_cast<std::uint64_t>(bands.n) << 1) | (across ? 1 : 0);
  canvas.DrawRepeated(rect, key, &DrawGradientBands, &bands);
}

// An inch is 72 points or 254 tenths of a millimetre: 12 points give 42.33, so -42.
std::int32_t MapFontHeight(std::int32_t points) {
  return -static_cast<std::int32_t>(std::trunc(static_cast<double>(points) * 254 / 72));
}

// The sign is kept, and as both directions truncate, a round trip can lose a point: 12 points
// become -42, which comes back as -11.
std::int32_t MapFontSize(std::int32_t height) {
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(height) * 72 / 254));
}

// Each half-size is rounded once and used on both sides, which keeps p exactly in the middle: a =
// 20 gives 21, so the sides lie at p.X - 21 and p.X + 21.
TRect RectCentredOnPoint(TPoint p, float a, float b) {
  const std::int32_t ra = RoundEven(static_cast<double>(a) * 1.05);
  const std::int32_t rb = RoundEven(static_cast<double>(b) * 1.05);
  return Rect(p.X - ra, p.Y - rb, p.X + ra, p.Y + rb);
}

// A negative n grows the rectangle. An n above half the width or height makes the sides cross: 0
// to 10 with n = 6 becomes 6 to 4.
TRect ShrinkRect(TRect r, std::int32_t n) { return Rect(r.left + n, r.top + n, r.right - n, r.bottom - n); }

namespace {

// Packs three bytes into 24 bits and cuts them into four 6-bit digits; missing bytes of the last
// group count as 0 and their digits become "=". The single byte 0x4D gives "TQ==".
std::string Base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::unique_ptr<TMetafile> ConvertBitmapToWindowsMetafile(const TBitmap& bitmap) {
  auto metafile = std::make_unique<TMetafile>();
  metafile->Width = bitmap.Width();
  metafile->Height = bitmap.Height();
  metafile->Picture = bitmap;
  return metafile;
}

// The outer size comes from Width and Height while the embedded PNG keeps the picture's own pixel
// count, so changing the former scales the image without touching its pixels.
std::string MetafileSvg(const TMetafile& metafile) {
  TRgbaImage image{metafile.Picture.Width(), metafile.Picture.Height(), {}};
  // Sets the alpha byte to 255, without which the encoder would write the pixels as transparent:
  // 0x00FF0000 becomes 0xFFFF0000.
  for (std::uint32_t p : metafile.Picture.Pixels()) image.pixels.push_back(0xFF000000u | p);
  const std::string w = std::to_string(metafile.Width), h = std::to_string(metafile.Height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  if (!image.pixels.empty())
    svg += "<image x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" href=\"data:image/png;base64," +
           Base64(EncodePng(image)) + "\"/>\n";
  return svg + "</svg>\n";
}

bool ConvertBitmapToWindowsMetafileAndSave(const TBitmap& bitmap, const std::filesystem::path& file) {
  // The span below only points into this string, so it has to be a named local that lives until
  // the write is done.
  const std::string svg = MetafileSvg(*ConvertBitmapToWindowsMetafile(bitmap));
  return ReplaceFileContents(file, std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

void CopyARegionOfCanvasToABitmap(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TBitmap& bitmap,
                                  TCanvas& canvas) {
  // A negative width or height counts as 0, so the region asked for is empty and never turned
  // inside out.
  bitmap = canvas.CopyToBitmap(Rect(x, y, x + std::max(w, 0), y + std::max(h, 0)));
}

void CopyABitmapToARegionOfCanvas(const TRect& rect, const TBitmap& bitmap, TCanvas& canvas) {
  canvas.DrawBitmap(rect, bitmap);
}

// The sine goes to X and the cosine to Y, so point 0 lies on the +Y side of the centre. With c = 4
// and r = 100, point 0 is at (0, +100) from the centre and point 1, at 90 degrees on the wider
// ring, at (+120, 0).
TPoint CrownPos(std::int32_t i, std::int32_t c, std::int32_t r, TPoint centre) {
  if (c <= 0) return centre;
  const float degrees = static_cast<float>(i) * (360.0f / static_cast<float>(c));
  const double angle = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  // Comparing with 0 also catches negative odd numbers, as -1 % 2 is -1 in C++.
  const double radius = (i % 2 != 0) ? r * 6.0 / 5.0 : r;
  return Point(centre.X + RoundEven(std::sin(angle) * radius), centre.Y + RoundEven(std::cos(angle) * radius));
}

std::vector<std::uint32_t> CharNums16BitViewableInFont(const TCanvas& canvas) {
  std::vector<std::uint32_t> out;
  // Without fontconfig no character is known to be viewable.
  if (!LazyFunctionsFound(FcCharSetFirstPage, FcCharSetNextPage, FcConfigDestroy, FcConfigSubstitute,
                          FcDefaultSubstitute, FcFontMatch, FcInitLoadConfigAndFonts, FcPatternAddString,
                          FcPatternCreate, FcPatternDestroy, FcPatternGetCharSet))
    return out;
  // A configuration of our own, freed below: the library's default one
  // would stay for the life of the process.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* pattern = FcPatternCreate();
  const std::string family = Utf16ToUtf8(canvas.Font.Name);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Both substitutions have to come before FcFontMatch, which expects a pattern already completed
  // by the configuration's rules and the defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcCharSet* charset = nullptr;
  // The character set belongs to the match and is not freed by itself, so the match must outlive
  // the loop.
  if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(charset, map, &next); base != FC_CHARSET_DONE && base <= 0xFFFF;
         base = FcCharSetNextPage(charset, map, &next)) {
      for (unsigned word = 0; word < FC_CHARSET_MAP_SIZE; ++word)
        for (unsigned bit = 0; bit < 32; ++bit)
          if (map[word] & (1u << bit)) {
            // A page is a bit map of 256 characters in 32-bit words: base 0x0400, word 1, bit 16
            // is 0x0400 + 32 + 16 = 0x0430.
            const FcChar32 code = base + word * 32 + bit;
            if (code <= 0xFFFF) out.push_back(code);
          }
    }
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::sort(out.begin(), out.end());
  return out;
}

// Reads only the directory and decodes no picture: the type at offset 2 must be 1, the entry count
// is at 4, and 16-byte entries follow from offset 6. Two matching entries of one size put that
// size in the answer twice.
std::vector<std::int32_t> IconsizesInAnIconfile(const std::filesystem::path& file, std::uint16_t bit_count,
                                                std::span<const std::int32_t> sizes) {
  std::vector<std::int32_t> found;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, kMaxIconFileBytes) || bytes.size() < 6 || U16(bytes, 2) != 1) return found;
  const std::size_t count = U16(bytes, 4);
  for (std::size_t e = 0; e < count; ++e) {
    const std::size_t at = 6 + e * 16;
    // A stated count larger than the file has room for ends at the last whole entry.
    if (at + 16 > bytes.size()) break;
    // Held in 64 bits so that adding offset and size, each up to 32 bits, cannot wrap round and
    // pass the check below.
    const std::uint64_t image_size = U32(bytes, at + 8);
    const std::uint64_t image_offset = U32(bytes, at + 12);
    if (image_offset + image_size > bytes.size()) continue;
    if (U16(bytes, at + 6) != bit_count) continue;
    const std::uint8_t width = bytes[at];
    for (std::int32_t s : sizes)
      if (s == width || (s == 256 && width == 0)) {
        found.push_back(s);
        break;
      }
  }
  return found;
}

bool DimensionIsInArrayOfValidIconSizes(std::int32_t size, std::span<const std::int32_t> sizes) {
  return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// Pictures are added in item order, so position k of the answer names the item shown in frame k:
// if items 0 and 2 of three load, the answer is {0, 2} and frame 1 shows item 2.
std::vector<std::int32_t> SaveImageListFromListOfIconFiles(std::span<const T2StringAndIntArray> items, std::int32_t s,
                                                           const std::filesystem::path& file) {
  std::vector<std::int32_t> taken;
  TImageList list;
  list.Name = u"ImageList" + IntToStr(s);
  list.Width = list.Height = s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(items[i].icon_fname, ec) ||
        !DimensionIsInArrayOfValidIconSizes(s, items[i].valid_icon_sizes))
      continue;
    TBitmap picture;
    if (!LoadIconFromFile(items[i].icon_fname, s, picture)) continue;
    list.Images.push_back(std::move(picture));
    taken.push_back(static_cast<std::int32_t>(i));
  }
  // A failed write also answers with an empty list, so positions are returned only for a file that
  // was written.
  if (!taken.empty() && !SaveImageListFile(list, file)) taken.clear();
  return taken;
}

}  // namespace cv7
