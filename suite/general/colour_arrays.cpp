/*
 * Sorts colour arrays and converts colours to and from the 0..240 HLS scale. SortColourArray
 * compares entries through Less, which works out the HLS keys anew for each comparison by hue or
 * lightness. HighlightColour goes through both conversions: to HLS, lightness shifted, and back.
 * The shared array is the one lasting state here, and changes made through its reference are seen
 * by later callers.
 */
#include "suite/general/colour_arrays.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "suite/general/colours.h"

namespace cv7 {

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool NameLess(const WideString& a, const WideString& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return UpperAscii(x) < UpperAscii(y); });
}

// Greys come out of ColourToHls with hue 0, the same as pure red; -1 sorts them ahead of it.
std::int32_t HueKey(const THls& h) { return h.saturation == 0 ? -1 : h.hue; }

bool Less(const TColourEntry& a, const TColourEntry& b, TColorArraySortType method) {
  const TColor ca = ColorToRGB(a.colour);
  const TColor cb = ColorToRGB(b.colour);
  switch (method) {
    case TColorArraySortType::csName:
      return NameLess(a.name, b.name);
    case TColorArraySortType::csValue:
      return static_cast<std::uint32_t>(ca) < static_cast<std::uint32_t>(cb);
    case TColorArraySortType::csRed:
      return std::tuple(GetRValue(ca), GetGValue(ca), GetBValue(ca)) <
             std::tuple(GetRValue(cb), GetGValue(cb), GetBValue(cb));
    case TColorArraySortType::csHue: {
      const THls ha = ColourToHls(ca), hb = ColourToHls(cb);
      return std::pair(HueKey(ha), ha.lightness) < std::pair(HueKey(hb), hb.lightness);
    }
    case TColorArraySortType::csLightness: {
      const THls ha = ColourToHls(ca), hb = ColourToHls(cb);
      return std::pair(ha.lightness, HueKey(ha)) < std::pair(hb.lightness, HueKey(hb));
    }
  }
  return false;
}

}  // namespace

TColourArray WebColourArray() {
  TColourArray out;
  for (const TWebColour& c : WebColours()) out.push_back(TColourEntry{c.colour, WideString(c.name)});
  return out;
}

TColourArray& MyColourArray() {
  static TColourArray shared = WebColourArray();
  return shared;
}

void SortColourArray(TColourArray& array, TColorArraySortType method, std::size_t first, std::size_t last,
                     bool reversed) {
  last = std::min(last, array.size());
  if (first >= last) return;
  // Reversing swaps the arguments instead of negating the result: negated, two equal entries would
  // each come before the other, which std::stable_sort does not allow.
  std::stable_sort(
      array.begin() + static_cast<std::ptrdiff_t>(first), array.begin() + static_cast<std::ptrdiff_t>(last),
      [&](const TColourEntry& a, const TColourEntry& b) { return reversed ? Less(b, a, method) : Less(a, b, method); });
}

THls ColourToHls(TColor colour) {
  const TColor c = ColorToRGB(colour);
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THls hls;
  hls.lightness = ((mx + mn) * 240 + 255) / 510;
  // A grey has no hue, and diff would be 0 in the divisions below.
  if (mx == mn) return hls;
  const int sum = mx + mn, diff = mx - mn;
  hls.saturation = sum <= 255 ? (diff * 240 + sum / 2) / sum : (diff * 240 + (510 - sum) / 2) / (510 - sum);
  double h;
  if (r == mx)
    h = static_cast<double>(g - b) / diff;
  else if (g == mx)
    h = 2.0 + static_cast<double>(b - r) / diff;
  else
    h = 4.0 + static_cast<double>(r - g) / diff;
  h *= 40.0;
  // Red with more blue than green comes out negative and wraps: (255, 0, 128) gives about -20, so
  // hue 220.
  if (h < 0) h += 240.0;
  hls.hue = static_cast<std::int32_t>(std::nearbyint(h)) % 240;
  return hls;
}

TColor HlsToColour(const THls& hls) {
  const double l = std::clamp(hls.lightness, 0, 240) / 240.0;
  const double s = std::clamp(hls.saturation, 0, 240) / 240.0;
  if (s == 0) {
    const int v = static_cast<int>(std::nearbyint(l * 255));
    return RGB(v, v, v);
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  // One channel from its place t on the hue circle (0..1): it rises from p to q over the first
  // sixth, stays at q up to one half, falls back to p by two thirds and stays there.
  const auto channel = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    double v = p;
    if (t < 1.0 / 6)
      v = p + (q - p) * 6 * t;
    else if (t < 0.5)
      v = q;
    else if (t < 2.0 / 3)
      v = p + (q - p) * (2.0 / 3 - t) * 6;
    return static_cast<int>(std::nearbyint(v * 255));
  };
  const double h = (hls.hue % 240) / 240.0;
  // At hue 0 red sits at 1/3 and gets q, while green at 0 and blue at 2/3 get p.
  return RGB(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3));
}

TColor HighlightColour(TColor colour, std::int32_t step) {
  THls hls = ColourToHls(colour);
  // Black with step 5 goes to lightness 30 and comes back as RGB(32, 32, 32).
  hls.lightness = std::clamp(hls.lightness < 120 ? hls.lightness + step * 6 : hls.lightness - step * 6, 0, 240);
  return HlsToColour(hls);
}

}  // namespace cv7
