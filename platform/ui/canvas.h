// The drawing surface every component draws on, and the bitmaps copied to
// and from it.
//
// A canvas carries the current pen, brush and font (public, as drawing code
// sets them before each operation) and draws with them: fills and frames
// take the brush, lines and outlines the pen, text the font (its background
// filled with the brush unless the brush is clear). Coordinates are pixels;
// rectangles exclude their right and bottom edges. RecordingCanvas
// (recording_canvas.h) records the operations for tests; the cairo canvas
// (cairo/cairo_canvas.h, its own library) renders them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

enum class TPenStyle : std::uint8_t { psSolid, psDashDotDot, psClear };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear, bsCross };

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  std::int32_t Width = 1;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

struct TFont {
  WideString Name = u"DejaVu Sans";
  std::int32_t Size = 9;  // points
  TColor Color = clWindowText;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  friend bool operator==(const TFont&, const TFont&) = default;
};

// Pixels, top row first, each 0x00RRGGBB as cairo's image surfaces hold
// them (not the BGR of TColor: PixelColour converts).
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(std::int32_t width, std::int32_t height, TColor fill = clWhite);
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Resizes to width x height (negative sizes count as 0); new pixels white.
  void SetSize(std::int32_t width, std::int32_t height);
  // clNone outside the bitmap.
  TColor PixelColour(std::int32_t x, std::int32_t y) const;
  void SetPixelColour(std::int32_t x, std::int32_t y, TColor colour);  // ignored outside
  std::span<const std::uint32_t> Pixels() const { return pixels_; }
  std::span<std::uint32_t> Pixels() { return pixels_; }
  friend bool operator==(const TBitmap&, const TBitmap&) = default;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  virtual void FillRect(const TRect& rect) = 0;
  // A one-pixel frame in the brush colour.
  virtual void FrameRect(const TRect& rect) = 0;
  // Outline with the pen, inside with the brush.
  virtual void Rectangle(const TRect& rect) = 0;
  virtual void Ellipse(const TRect& rect) = 0;
  virtual void Polygon(std::span<const TPoint> points) = 0;
  virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
  // A line from the pen position up to (not including) (x, y).
  virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
  // Text with its top-left corner at (x, y).
  virtual void TextOut(std::int32_t x, std::int32_t y, WideView text) = 0;
  // Text at (x, y), nothing of it drawn outside rect.
  virtual void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, WideView text) = 0;
  virtual TSize TextExtent(WideView text) = 0;
  std::int32_t TextWidth(WideView text) { return TextExtent(text).cx; }
  std::int32_t TextHeight(WideView text) { return TextExtent(text).cy; }
  // Later operations draw only inside rect; nothing lifts the clipping.
  virtual void SetClipRect(std::optional<TRect> rect) = 0;
  // The bitmap's top-left part of dest's size, copied pixel for pixel.
  virtual void DrawBitmap(const TRect& dest, const TBitmap& bitmap) = 0;
  // The pixels of a region (white where the canvas holds no pixels).
  virtual TBitmap CopyToBitmap(const TRect& source) = 0;

  // A picture that depends on nothing but its size and its key, drawn at
  // many places (a fixed cell's shading on every row): draw paints it into
  // the rect it is given on the canvas it is given, setting every pen and
  // brush property it uses. A canvas that writes a document keeps one copy
  // of each picture and points at it, and leaves pen, brush and font as
  // the first drawing left them; this one draws in place.
  using TRepeatedPicture = void (*)(TCanvas& canvas, const TRect& rect, const void* context);
  virtual void DrawRepeated(const TRect& at, std::uint64_t /*key*/, TRepeatedPicture draw, const void* context) {
    draw(*this, at, context);
  }
};

}  // namespace cv7
