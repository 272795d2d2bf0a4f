/*
 * Estimates text size from fixed character proportions, and hands out either that estimate or the
 * measurer a host installed.
 */
#include "spreadsheet/text_measurer.h"

#include <cmath>

namespace cv7 {

namespace {

double CharacterWidth(char16_t c) {
  static constexpr char16_t kNarrow[] = u" .,:;'!|ijlIft";
  static constexpr char16_t kWide[] = u"mwMW@%";
  for (char16_t n : kNarrow)
    if (n == c) return 0.278;
  // Tested before the capitals, or M and W would get 0.667.
  for (char16_t w : kWide)
    if (w == c) return 0.833;
  if (c >= 0x2E80) return 1.0;
  if (c >= u'A' && c <= u'Z') return 0.667;
  return 0.556;
}

class DefaultTextMeasurer : public TextMeasurer {
 public:
  TTextExtent Measure(WideView text, const TTextFont& font, int pixels_per_inch) const override {
    return DefaultMeasure(text, font, pixels_per_inch);
  }
};

const DefaultTextMeasurer kDefault;
// Not owned, so it must outlive its use.
const TextMeasurer* installed = nullptr;

}  // namespace

// "AB" at 10 points and 96 pixels per inch: size 13, width 1.334 x 13 rounded to 17, height 15.
TTextExtent DefaultMeasure(WideView text, const TTextFont& font, int pixels_per_inch) {
  const double size = std::nearbyint(font.Points * pixels_per_inch / 72.0);
  double sum = 0;
  for (char16_t c : text) sum += CharacterWidth(c);
  if (font.Bold) sum *= 1.1;
  return {static_cast<int>(std::nearbyint(sum * size)), static_cast<int>(std::nearbyint(size * 1.15))};
}

const TextMeasurer& CurrentTextMeasurer() { return installed ? *installed : kDefault; }

void SetTextMeasurer(const TextMeasurer* measurer) { installed = measurer; }

}  // namespace cv7
