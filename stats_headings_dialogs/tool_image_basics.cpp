#include "stats_headings_dialogs/tool_image_basics.h"

namespace cv7 {

constinit const std::array<std::int32_t, kImageDimensionCount> ImageDimensionSizes = {
    16, 20, 24, 32, 40, 48, 64, 96, 128};

constinit TImageDimensions GlobalImageDimension = dim20;
constinit std::int32_t GlobalImageHeight = 20;
constinit float GlobalMonitorFontScale = 1.0f;

std::int32_t ImageDimensionToInteger(TImageDimensions dimension) {
  const auto i = static_cast<std::size_t>(dimension);
  return i < ImageDimensionSizes.size() ? ImageDimensionSizes[i] : ImageDimensionSizes[0];
}

TImageDimensions IntegerToImageDimension(std::int32_t pixels) {
  for (std::size_t i = 0; i < ImageDimensionSizes.size(); ++i) {
    if (ImageDimensionSizes[i] == pixels) return static_cast<TImageDimensions>(i);
  }
  return dim16;
}

}  // namespace cv7
