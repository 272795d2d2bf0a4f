#include "platform/ui/recording_canvas.h"

namespace cv7 {

TCanvasOp& TRecordingCanvas::Record(TCanvasOpKind kind) {
  TCanvasOp& op = ops_.emplace_back();
  op.kind = kind;
  op.pen = Pen;
  op.brush = Brush;
  op.font = Font;
  return op;
}

void TRecordingCanvas::FillRect(const TRect& rect) { Record(TCanvasOpKind::FillRect).rect = rect; }
void TRecordingCanvas::FrameRect(const TRect& rect) { Record(TCanvasOpKind::FrameRect).rect = rect; }
void TRecordingCanvas::Rectangle(const TRect& rect) { Record(TCanvasOpKind::Rectangle).rect = rect; }
void TRecordingCanvas::Ellipse(const TRect& rect) { Record(TCanvasOpKind::Ellipse).rect = rect; }

void TRecordingCanvas::Polygon(std::span<const TPoint> points) {
  Record(TCanvasOpKind::Polygon).points.assign(points.begin(), points.end());
}

void TRecordingCanvas::MoveTo(std::int32_t x, std::int32_t y) { Record(TCanvasOpKind::MoveTo).points = {{x, y}}; }
void TRecordingCanvas::LineTo(std::int32_t x, std::int32_t y) { Record(TCanvasOpKind::LineTo).points = {{x, y}}; }

void TRecordingCanvas::TextOut(std::int32_t x, std::int32_t y, WideView text) {
  TCanvasOp& op = Record(TCanvasOpKind::TextOut);
  op.points = {{x, y}};
  op.text = WideString(text);
}

void TRecordingCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, WideView text) {
  TCanvasOp& op = Record(TCanvasOpKind::TextRect);
  op.rect = rect;
  op.points = {{x, y}};
  op.text = WideString(text);
}

TSize TRecordingCanvas::TextExtent(WideView text) {
  return TSize{static_cast<std::int32_t>(text.size()) * char_width_, line_height_};
}

void TRecordingCanvas::SetClipRect(std::optional<TRect> rect) {
  if (rect)
    Record(TCanvasOpKind::SetClipRect).rect = *rect;
  else
    Record(TCanvasOpKind::ClearClipRect);
}

void TRecordingCanvas::DrawBitmap(const TRect& dest, const TBitmap& /*bitmap*/) {
  Record(TCanvasOpKind::DrawBitmap).rect = dest;
}

TBitmap TRecordingCanvas::CopyToBitmap(const TRect& source) {
  Record(TCanvasOpKind::CopyToBitmap).rect = source;
  return TBitmap(source.Width(), source.Height());
}

std::vector<TCanvasOp> TRecordingCanvas::OpsOf(TCanvasOpKind kind) const {
  std::vector<TCanvasOp> out;
  for (const TCanvasOp& op : ops_)
    if (op.kind == kind) out.push_back(op);
  return out;
}

std::vector<WideString> TRecordingCanvas::Texts() const {
  std::vector<WideString> out;
  for (const TCanvasOp& op : ops_)
    if (op.kind == TCanvasOpKind::TextOut || op.kind == TCanvasOpKind::TextRect) out.push_back(op.text);
  return out;
}

}  // namespace cv7
