/*
 * Stores bitmap pixels row by row and converts between their 0x00RRGGBB form and TColor, which
 * keeps red in the low byte. SetSize sets the width that the index y * width + x relies on, so the
 * constructor sizes first and then fills.
 */
#include "platform/ui/canvas.h"

namespace cv7 {

namespace {

constexpr std::uint32_t ToPixel(TColor c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

}  // namespace

TBitmap::TBitmap(std::int32_t width, std::int32_t height, TColor fill) {
  SetSize(width, height);
  for (std::uint32_t& p : pixels_) p = ToPixel(ColorToRGB(fill));
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Rows are copied pixel by pixel because the row length may change: widening from 2 to 3 moves
  // pixel (0, 1) from index 2 to 3. The old width_ and height_ must stay until the copy ends.
  std::vector<std::uint32_t> grown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFF);
  for (std::int32_t y = 0; y < std::min(height, height_); ++y)
    for (std::int32_t x = 0; x < std::min(width, width_); ++x)
      grown[static_cast<std::size_t>(y) * width + x] = pixels_[static_cast<std::size_t>(y) * width_ + x];
  pixels_ = std::move(grown);
  width_ = width;
  height_ = height;
}

TColor TBitmap::PixelColour(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
  return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

void TBitmap::SetPixelColour(std::int32_t x, std::int32_t y, TColor colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = ToPixel(ColorToRGB(colour));
}

}  // namespace cv7
