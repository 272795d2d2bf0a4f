#include "list_foundation/drawgrid_data.h"

#include <cmath>

#include "suite/settings/ravelbank.h"

namespace cv7 {

WideString CellDisplayText(const drawgrid_data_rec& d) {
  WideString out;
  if (d.show_prefix) out += d.prefix;
  out += d.text;
  if (d.show_suffix) out += d.suffix;
  return out;
}

bool ShouldColourPercentageCell(const drawgrid_data_rec& d) {
  return d.is_data_row && !d.is_fixed && d.heading.Numeric() && d.heading.Percent() && GetShouldColourPercentages();
}

namespace {

void ColourByRoundedValue(drawgrid_data_rec& d) {
  // The settings take the rounded value as a 64-bit number: a single can
  // hold values far beyond 32 bits, and anything that large is simply above
  // 100 per cent.
  constexpr double kLimit = 1e18;
  double rounded = std::nearbyint(static_cast<double>(d.value));
  if (rounded > kLimit) rounded = kLimit;
  if (rounded < -kLimit) rounded = -kLimit;
  const std::uint32_t colour = GetAPercentageColour(static_cast<std::int64_t>(rounded));
  d.heading.SetBackgroundColour(static_cast<std::int32_t>(colour));
  d.heading.SetOwnColour(true);
}

}  // namespace

void ColourCellByPercentage(drawgrid_data_rec& d) {
  if (!std::isfinite(d.value) || !ShouldColourPercentageCell(d)) return;
  ColourByRoundedValue(d);
}

void ColourNumericCellByValue(drawgrid_data_rec& d) {
  if (!std::isfinite(d.value) || !d.is_data_row || d.is_fixed || !d.heading.Numeric() ||
      !GetShouldColourPercentages())
    return;
  ColourByRoundedValue(d);
}

}  // namespace cv7
