// A canvas that records every drawing operation, with the pen, brush and
// font it was drawn with, so that tests compare drawing as operation lists.
// Text is measured by fixed metrics (8 pixels a code unit, 16 high, both
// settable), so layouts do not depend on installed fonts.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/canvas.h"

namespace cv7 {

enum class TCanvasOpKind : std::uint8_t {
  FillRect,
  FrameRect,
  Rectangle,
  Ellipse,
  Polygon,
  MoveTo,
  LineTo,
  TextOut,
  TextRect,
  SetClipRect,
  ClearClipRect,
  DrawBitmap,
  CopyToBitmap,
};

// The font of an operation: its name kept once by the canvas (FontName).
struct TRecordedFont {
  std::uint32_t name = 0;
  std::int32_t Size = 0;
  TColor Color = clBlack;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

struct TCanvasOp {
  TCanvasOpKind kind = TCanvasOpKind::FillRect;
  TRect rect;                  // fills, frames, ellipses, text clip, bitmaps
  TPoint point;                // MoveTo, LineTo, TextOut, TextRect
  std::vector<TPoint> points;  // polygons
  WideView text;               // kept by the canvas until it is destroyed
  TPen pen;
  TBrush brush;
  TRecordedFont font;
};

class TRecordingCanvas : public TCanvas {
 public:
  void FillRect(const TRect& rect) override;
  void FrameRect(const TRect& rect) override;
  void Rectangle(const TRect& rect) override;
  void Ellipse(const TRect& rect) override;
  void Polygon(std::span<const TPoint> points) override;
  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y) override;
  void TextOut(std::int32_t x, std::int32_t y, WideView text) override;
  void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, WideView text) override;
  TSize TextExtent(WideView text) override;
  void SetClipRect(std::optional<TRect> rect) override;
  void DrawBitmap(const TRect& dest, const TBitmap& bitmap) override;
  TBitmap CopyToBitmap(const TRect& source) override;

  void SetMetrics(std::int32_t char_width, std::int32_t line_height) {
    char_width_ = char_width;
    line_height_ = line_height;
  }

  const std::vector<TCanvasOp>& Ops() const { return ops_; }
  // Forgets the operations (the texts they drew stay until the canvas goes).
  void Clear() { ops_.clear(); }
  // The operations of one kind, in order.
  std::vector<TCanvasOp> OpsOf(TCanvasOpKind kind) const;
  // The texts drawn (TextOut and TextRect), in order.
  std::vector<WideString> Texts() const;
  // The font name an operation was drawn with.
  const WideString& FontName(const TCanvasOp& op) const { return font_names_[op.font.name]; }

 private:
  TCanvasOp& Record(TCanvasOpKind kind);

  std::vector<TCanvasOp> ops_;
  // Font names in order of first use; an operation keeps its name's place,
  // so that recording does not copy the name each time.
  std::vector<WideString> font_names_;
  std::uint32_t last_font_ = 0;
  // The texts drawn, copied into blocks that never move, so that recording
  // a text allocates only when a block fills.
  WideView KeepText(WideView text);
  std::vector<std::unique_ptr<char16_t[]>> text_blocks_;
  std::size_t block_used_ = 0;
  std::size_t block_size_ = 0;
  std::int32_t char_width_ = 8;
  std::int32_t line_height_ = 16;
};

}  // namespace cv7
