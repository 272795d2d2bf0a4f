// The named colours the colour pickers share: colour arrays, the one shared
// array of the process (the 140 web colours at first, in alphabetical
// order), its sorts, and the highlight of a colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

struct TColourEntry {
  TColor colour = clBlack;
  WideString name;
  friend bool operator==(const TColourEntry&, const TColourEntry&) = default;
};
using TColourArray = std::vector<TColourEntry>;

// The shared array (interface thread only; never freed by a picker).
TColourArray& MyColourArray();
// The web colours as a colour array, in alphabetical order.
TColourArray WebColourArray();

// Ways of ordering a colour array. Every sort is stable, so entries equal
// by the key keep their order.
enum class TColorArraySortType : std::uint8_t {
  csName,       // by name, ASCII case ignored
  csValue,      // by the BGR value
  csRed,        // by red, then green, then blue
  csHue,        // by hue, then lightness (greys, of no hue, first)
  csLightness,  // by lightness, then hue
};

// Sorts entries [first, last) of the array (clamped to it); reversed
// gives the opposite order.
void SortColourArray(TColourArray& array, TColorArraySortType method, std::size_t first, std::size_t last,
                     bool reversed);

// Hue, lightness and saturation on the 0..240 scale (hue 0..239).
struct THls {
  std::int32_t hue = 0;
  std::int32_t lightness = 0;
  std::int32_t saturation = 0;
};
THls ColourToHls(TColor colour);
TColor HlsToColour(const THls& hls);

// A colour that stands out on the given one: its lightness moved step x 6
// (of 240) away from it, upward for a dark colour (lightness below 120),
// downward otherwise, clamped to 0..240.
TColor HighlightColour(TColor colour, std::int32_t step);

}  // namespace cv7
