// How the spreadsheet library measures a text drawn in a font: an interface
// a host may replace (with real font metrics) and a default that needs no
// screen or font files.
//
// The default metric: the font's pixel size is s = round(points x pixels per
// inch / 72); each character adds a fraction of s to the width: 0.278 for
// the narrow ones (space . , : ; ' ! | i j l I f t), 0.833 for m w M W @ %,
// 1.0 for characters from U+2E80 on (CJK and the like), 0.556 for digits
// and every other lower-case or unlisted character, 0.667 for other
// upper-case letters; bold widens by a tenth. Width = round(sum), height =
// round(s x 1.15). The figures are the usual Arial proportions, so the
// auto-fit of rows and columns comes out close to what a screen shows.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

struct TTextExtent {
  int Width = 0;
  int Height = 0;
};

struct TTextFont {
  WideString Name;
  double Points = 10;
  bool Bold = false;
  bool Italic = false;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual TTextExtent Measure(WideView text, const TTextFont& font, int pixels_per_inch) const = 0;
};

// The measurer in use: the default unless a host installed its own (not
// owned; nullptr goes back to the default).
const TextMeasurer& CurrentTextMeasurer();
void SetTextMeasurer(const TextMeasurer* measurer);
TTextExtent DefaultMeasure(WideView text, const TTextFont& font, int pixels_per_inch);

}  // namespace cv7
