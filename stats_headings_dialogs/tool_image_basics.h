// Icon sizes: the nine sizes of the master image lists and the current one.
#pragma once

#include <array>
#include <cstdint>

namespace cv7 {

enum TImageDimensions : std::uint8_t { dim16, dim20, dim24, dim32, dim40, dim48, dim64, dim96, dim128 };

inline constexpr int kImageDimensionCount = 9;

// Pixel size of every image dimension, in enumerator order.
extern const std::array<std::int32_t, kImageDimensionCount> ImageDimensionSizes;

// The current icon size (dim20 at load), the current image height in pixels
// (20 at load) and the monitor's font scale (1.0 at load).
extern TImageDimensions GlobalImageDimension;
extern std::int32_t GlobalImageHeight;
extern float GlobalMonitorFontScale;

// The size in pixels of a dimension; 16 for a value outside the enumeration.
std::int32_t ImageDimensionToInteger(TImageDimensions dimension);
// The dimension of exactly that many pixels; dim16 for any other number.
TImageDimensions IntegerToImageDimension(std::int32_t pixels);

}  // namespace cv7
