/*
 * Turns each drawing call into an entry of an operation list. Record adds the entry with a
 * snapshot of the pen, brush and font, and the caller then fills in its geometry or text. Font
 * names and texts are stored apart from the entries, which refer to them by index or view, so both
 * stores must outlast the entries, even across Clear.
 */
#include "platform/ui/recording_canvas.h"

#include <algorithm>

namespace cv7 {

// The returned reference is valid until the next Record, which may move the list.
TCanvasOp& TRecordingCanvas::Record(TCanvasOpKind kind) {
  TCanvasOp& op = ops_.emplace_back();
  op.kind = kind;
  op.pen = Pen;
  op.brush = Brush;
  // A canvas draws with few fonts: the last one is checked first.
  if (font_names_.empty() || font_names_[last_font_] != Font.Name) {
    const auto known = std::find(font_names_.begin(), font_names_.end(), Font.Name);
    // The index is taken before push_back, which can invalidate the iterator. For an unknown name
    // it equals the current size, the very place the name is about to take: a third name gets 2.
    last_font_ = static_cast<std::uint32_t>(known - font_names_.begin());
    if (known == font_names_.end()) font_names_.push_back(Font.Name);
  }
  op.font = TRecordedFont{last_font_, Font.Size, Font.Color, Font.Bold, Font.Italic, Font.Underline};
  return op;
}

void TRecordingCanvas::FillRect(const TRect& rect) { Record(TCanvasOpKind::FillRect).rect = rect; }
void TRecordingCanvas::FrameRect(const TRect& rect) { Record(TCanvasOpKind::FrameRect).rect = rect; }
void TRecordingCanvas::Rectangle(const TRect& rect) { Record(TCanvasOpKind::Rectangle).rect = rect; }
void TRecordingCanvas::Ellipse(const TRect& rect) { Record(TCanvasOpKind::Ellipse).rect = rect; }

void TRecordingCanvas::Polygon(std::span<const TPoint> points) {
  Record(TCanvasOpKind::Polygon).points.assign(points.begin(), points.end());
}

void TRecordingCanvas::MoveTo(std::int32_t x, std::int32_t y) { Record(TCanvasOpKind::MoveTo).point = {x, y}; }
void TRecordingCanvas::LineTo(std::int32_t x, std::int32_t y) { Record(TCanvasOpKind::LineTo).point = {x, y}; }

void TRecordingCanvas::TextOut(std::int32_t x, std::int32_t y, WideView text) {
  TCanvasOp& op = Record(TCanvasOpKind::TextOut);
  op.point = {x, y};
  op.text = KeepText(text);
}

void TRecordingCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, WideView text) {
  TCanvasOp& op = Record(TCanvasOpKind::TextRect);
  op.rect = rect;
  op.point = {x, y};
  op.text = KeepText(text);
}

WideView TRecordingCanvas::KeepText(WideView text) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (text.empty()) return {};
  // A text is never split. With 65,530 of 65,536 units used, a text of 10 starts a new block and
  // the last 6 stay unused; a text longer than kBlock gets a block of its own size. Older blocks
  // are kept because recorded views point into them.
  if (text_blocks_.empty() || block_size_ - block_used_ < text.size()) {
    block_size_ = std::max(kBlock, text.size());
    text_blocks_.push_back(std::make_unique<char16_t[]>(block_size_));
    block_used_ = 0;
  }
  char16_t* at = text_blocks_.back().get() + block_used_;
  std::copy(text.begin(), text.end(), at);
  block_used_ += text.size();
  return WideView(at, text.size());
}

TSize TRecordingCanvas::TextExtent(WideView text) {
  // Measuring records nothing. By default five code units give 40 by 16.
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
  // The result has the size of source but none of the recorded drawing.
  return TBitmap(source.Width(), source.Height());
}

std::vector<TCanvasOp> TRecordingCanvas::OpsOf(TCanvasOpKind kind) const {
  std::vector<TCanvasOp> out;
  for (const TCanvasOp& op : ops_)
    if (op.kind == kind) out.push_back(op);
  // The copies still view text held by the canvas, so they must not be read after it is destroyed;
  // Texts returns strings of their own.
  return out;
}

std::vector<WideString> TRecordingCanvas::Texts() const {
  std::vector<WideString> out;
  for (const TCanvasOp& op : ops_)
    if (op.kind == TCanvasOpKind::TextOut || op.kind == TCanvasOpKind::TextRect) out.emplace_back(op.text);
  return out;
}

}  // namespace cv7
