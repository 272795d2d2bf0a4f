/*
 * Turns pen, brush and font drawing calls in whole pixels into cairo and pango operations on an
 * image, a PDF or SVG file, or a recording that can be replayed at another scale. The factories
 * build a surface and hand it to MakeImpl, answering null when it cannot be made. All drawing on a
 * canvas goes through one cairo context, whose current path may hold document lines not yet
 * stroked, so code that draws, clips, ends a page or reads pixels calls FlushLines first. For a
 * file, Finish comes last and tells whether writing succeeded.
 */
#include "platform/ui/cairo/cairo_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/unicode.h"

namespace cv7 {

// Owns one reference each to the surface, the context and the layout, all dropped in the
// destructor.
struct TCairoCanvas::TImpl {
  TSurfaceKind kind = TSurfaceKind::Image;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  TFont layout_font;
  bool font_set = false;
  // The layout's text: measuring a text and then drawing it (what a right-
  // aligned cell does) shapes it once.
  std::string layout_text;
  // A document's lines of one pen are stroked as one path, when anything
  // else is drawn: a grid page has two lines a cell, and a stroke each made
  // the file (and the time spent writing it) several times larger.
  bool lines_pending = false;
  // Meaningful only while lines_pending is true: the pen already set on the context for the
  // waiting path.
  TPen lines_pen;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The position is kept in whole pixels; LineTo adds the half pixel when it builds the path.
  double pen_x = 0;
  double pen_y = 0;
  // Pictures drawn once and painted at every use, by key and size.
  struct TRepeated {
    std::unique_ptr<TCairoCanvas> recording;
    cairo_pattern_t* pattern = nullptr;
    // The tools as the drawing function left them. Painting the stored picture sets them on the
    // canvas again, so the caller sees the same state as after a real call.
    TPen pen;
    TBrush brush;
    TFont font;
  };
  // The size is part of the key because a picture is recorded for one width and height and is
  // painted unscaled.
  std::map<std::tuple<std::uint64_t, std::int32_t, std::int32_t>, TRepeated> repeated;

  // Each pattern holds a reference to its recording's surface, so patterns go before the
  // recordings, and the context goes before the surface it draws on.
  ~TImpl() {
    for (auto& [key, picture] : repeated) cairo_pattern_destroy(picture.pattern);
    repeated.clear();
    if (layout) g_object_unref(layout);
    if (cr) cairo_destroy(cr);
    if (surface) {
      // Finishing breaks the snapshot a replay leaves between a recording
      // and the surface it was drawn onto, which would keep both alive.
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
  }
};

namespace {

// Cairo takes channels from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
void SetColour(cairo_t* cr, TColor colour) {
  const TColor c = ColorToRGB(colour);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Answers false for a clear pen and leaves the context untouched; the caller must then not stroke.
// A width of 0 or less is drawn as 1.
bool SetPen(cairo_t* cr, const TPen& pen) {
  if (pen.Style == TPenStyle::psClear) return false;
  SetColour(cr, pen.Color);
  cairo_set_line_width(cr, std::max(pen.Width, 1));
  if (pen.Style == TPenStyle::psDashDotDot) {
    // Lengths drawn and skipped in turn: 6 on, 2 off, 2 on, 2 off, 2 on, 2 off, a pattern that
    // repeats every 16 units.
    static const double kDashDotDot[] = {6, 2, 2, 2, 2, 2};
    cairo_set_dash(cr, kDashDotDot, 6, 0);
  } else {
    // The dash stays on the context between calls, so a solid pen has to clear the one set before
    // it.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  return true;
}

// Fills the current path with the brush, keeping the path.
void FillWithBrush(cairo_t* cr, const TBrush& brush) {
  if (brush.Style == TBrushStyle::bsClear) return;
  SetColour(cr, brush.Color);
  if (brush.Style == TBrushStyle::bsSolid) {
    cairo_fill_preserve(cr);
    return;
  }
  // Cross-hatch: lines every 8 pixels inside the path.
  double x1, y1, x2, y2;
  cairo_save(cr);
  cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  cairo_clip_preserve(cr);
  // Saving and restoring the context does not cover the path, so the shape is copied here and put
  // back at the end for the caller's outline stroke.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 1);
  // Lines start at a multiple of 8 rather than at the shape's edge, so hatches of neighbouring
  // shapes meet. With x1 = 10 and x2 = 30 they lie at 8.5, 16.5 and 24.5; the clip cuts off the
  // first.
  for (double x = std::floor(x1 / 8) * 8 + 0.5; x < x2; x += 8) {
    cairo_move_to(cr, x, y1);
    cairo_line_to(cr, x, y2);
  }
  for (double y = std::floor(y1 / 8) * 8 + 0.5; y < y2; y += 8) {
    cairo_move_to(cr, x1, y);
    cairo_line_to(cr, x2, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
}

// Makes the layout at first use and rebuilds its font description only when the font differs from
// the last one. The text already on the layout stays, which is why LayoutWithText can compare it
// separately.
PangoLayout* Layout(TCairoCanvas::TImpl& impl, const TFont& font) {
  if (!impl.layout) {
    impl.layout = pango_cairo_create_layout(impl.cr);
    // Font sizes are in points: at 96 dots per inch a size of 12 comes out 16 pixels high.
    pango_cairo_context_set_resolution(pango_layout_get_context(impl.layout), 96);
  }
  if (!impl.font_set || !(impl.layout_font == font)) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Utf16ToUtf8(font.Name).c_str());
    pango_font_description_set_size(d, std::max(font.Size, 1) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(impl.layout, d);
    pango_font_description_free(d);
    // The list is set even when it is empty, otherwise the underline of the previous font would
    // remain.
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(impl.layout, attrs);
    pango_attr_list_unref(attrs);
    impl.layout_font = font;
    impl.font_set = true;
  }
  return impl.layout;
}

// Strokes the waiting path with the colour, width and dash LineTo put on the context. It must run
// before any of these or the path is changed.
void FlushLines(TCairoCanvas::TImpl& impl) {
  if (!impl.lines_pending) return;
  impl.lines_pending = false;
  cairo_stroke(impl.cr);
}

PangoLayout* LayoutWithText(TCairoCanvas::TImpl& impl, const TFont& font, WideView text) {
  PangoLayout* layout = Layout(impl, font);
  std::string utf8 = Utf16ToUtf8(text);
  if (utf8 != impl.layout_text) {
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    impl.layout_text = std::move(utf8);
  }
  return layout;
}

// Takes over the surface, also on failure: cairo reports errors through a surface with an error
// status, which is destroyed here.
std::unique_ptr<TCairoCanvas::TImpl> MakeImpl(TCairoCanvas::TSurfaceKind kind, cairo_surface_t* surface,
                                              std::int32_t width, std::int32_t height) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
  }
  auto impl = std::make_unique<TCairoCanvas::TImpl>();
  impl->kind = kind;
  impl->surface = surface;
  impl->cr = cairo_create(surface);
  impl->width = width;
  impl->height = height;
  // Without smoothing, lines centred on half pixels fill whole pixels in an image.
  cairo_set_antialias(impl->cr, CAIRO_ANTIALIAS_NONE);
  // A new RGB24 image is all zero, that is black, so it is painted white. The other kinds start
  // without a background.
  if (kind == TCairoCanvas::TSurfaceKind::Image) {
    cairo_set_source_rgb(impl->cr, 1, 1, 1);
    cairo_paint(impl->cr);
  }
  return impl;
}

}  // namespace

TCairoCanvas::TCairoCanvas(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TCairoCanvas::~TCairoCanvas() = default;

std::unique_ptr<TCairoCanvas> TCairoCanvas::ForImage(std::int32_t width, std::int32_t height) {
  // Sizes below 1 are raised to 1, so an empty area still gives a usable image.
  width = std::max(width, 1);
  height = std::max(height, 1);
  auto impl =
      MakeImpl(TSurfaceKind::Image, cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), width, height);
  return impl ? std::unique_ptr<TCairoCanvas>(new TCairoCanvas(std::move(impl))) : nullptr;
}

std::unique_ptr<TCairoCanvas> TCairoCanvas::ForPdf(const std::filesystem::path& file, std::int32_t width,
                                                   std::int32_t height) {
  auto impl = MakeImpl(TSurfaceKind::Pdf, cairo_pdf_surface_create(file.c_str(), width, height), width, height);
  return impl ? std::unique_ptr<TCairoCanvas>(new TCairoCanvas(std::move(impl))) : nullptr;
}

std::unique_ptr<TCairoCanvas> TCairoCanvas::ForPdf(const std::filesystem::path& file, std::int32_t width,
                                                   std::int32_t height, double points_per_pixel) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(points_per_pixel > 0)) return nullptr;
  auto impl = MakeImpl(TSurfaceKind::Pdf,
                       cairo_pdf_surface_create(file.c_str(), width * points_per_pixel, height * points_per_pixel),
                       width, height);
  if (!impl) return nullptr;
  // Callers go on drawing in pixels and Width and Height stay in pixels; only the page is in
  // points. At 0.75 a canvas 800 wide gives a page of 600 points.
  cairo_scale(impl->cr, points_per_pixel, points_per_pixel);
  return std::unique_ptr<TCairoCanvas>(new TCairoCanvas(std::move(impl)));
}

std::unique_ptr<TCairoCanvas> TCairoCanvas::ForSvg(const std::filesystem::path& file, std::int32_t width,
                                                   std::int32_t height) {
  auto impl = MakeImpl(TSurfaceKind::Svg, cairo_svg_surface_create(file.c_str(), width, height), width, height);
  return impl ? std::unique_ptr<TCairoCanvas>(new TCairoCanvas(std::move(impl))) : nullptr;
}

std::unique_ptr<TCairoCanvas> TCairoCanvas::ForRecording(std::int32_t width, std::int32_t height) {
  cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
  auto impl = MakeImpl(TSurfaceKind::Recording, cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents),
                       width, height);
  return impl ? std::unique_ptr<TCairoCanvas>(new TCairoCanvas(std::move(impl))) : nullptr;
}

TCairoCanvas::TSurfaceKind TCairoCanvas::Kind() const { return impl_->kind; }
std::int32_t TCairoCanvas::Width() const { return impl_->width; }
std::int32_t TCairoCanvas::Height() const { return impl_->height; }

void TCairoCanvas::FillRect(const TRect& r) {
  FlushLines(*impl_);
  if (r.IsEmpty()) return;
  cairo_t* cr = impl_->cr;
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  FillWithBrush(cr, Brush);
  // FillWithBrush keeps the path, which would otherwise become part of the next shape.
  cairo_new_path(cr);
}

void TCairoCanvas::FrameRect(const TRect& r) {
  FlushLines(*impl_);
  if (r.IsEmpty()) return;
  cairo_t* cr = impl_->cr;
  SetColour(cr, Brush.Color);
  cairo_set_line_width(cr, 1);
  cairo_set_dash(cr, nullptr, 0, 0);
  // The line is centred half a pixel inside the edges: for left 10 and right 20 it runs from 10.5
  // to 19.5 and covers pixels 10 and 19, so the frame stays within r.
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  cairo_stroke(cr);
}

void TCairoCanvas::Rectangle(const TRect& r) {
  FlushLines(*impl_);
  if (r.IsEmpty()) return;
  cairo_t* cr = impl_->cr;
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  FillWithBrush(cr, Brush);
  if (SetPen(cr, Pen)) cairo_stroke(cr);
  cairo_new_path(cr);
}

void TCairoCanvas::Ellipse(const TRect& r) {
  FlushLines(*impl_);
  if (r.IsEmpty()) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, r.left + r.Width() / 2.0, r.top + r.Height() / 2.0);
  cairo_scale(cr, r.Width() / 2.0, r.Height() / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The path survives the restore, while the scaling does not. Stroking under the scaling would
  // make the pen thicker along the longer axis. The empty check above keeps the scale from being
  // zero, which cairo treats as an error.
  cairo_restore(cr);
  FillWithBrush(cr, Brush);
  if (SetPen(cr, Pen)) cairo_stroke(cr);
  cairo_new_path(cr);
}

void TCairoCanvas::Polygon(std::span<const TPoint> points) {
  FlushLines(*impl_);
  if (points.empty()) return;
  cairo_t* cr = impl_->cr;
  cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
  cairo_close_path(cr);
  FillWithBrush(cr, Brush);
  if (SetPen(cr, Pen)) cairo_stroke(cr);
  cairo_new_path(cr);
}

void TCairoCanvas::MoveTo(std::int32_t x, std::int32_t y) {
  impl_->pen_x = x;
  impl_->pen_y = y;
}

void TCairoCanvas::LineTo(std::int32_t x, std::int32_t y) {
  cairo_t* cr = impl_->cr;
  // A changed pen ends the batch: the waiting lines must be stroked before SetPen replaces their
  // colour, width and dash.
  if (impl_->lines_pending && !(impl_->lines_pen == Pen)) FlushLines(*impl_);
  // While lines are waiting, the context already holds this pen, so it is not set again.
  if (impl_->lines_pending || SetPen(cr, Pen)) {
    cairo_move_to(cr, impl_->pen_x + 0.5, impl_->pen_y + 0.5);
    cairo_line_to(cr, x + 0.5, y + 0.5);
    // Only documents collect lines. Images and recordings stroke at once, so their surfaces never
    // lack waiting lines when they are read or replayed.
    if (impl_->kind == TSurfaceKind::Pdf || impl_->kind == TSurfaceKind::Svg) {
      impl_->lines_pending = true;
      impl_->lines_pen = Pen;
    } else {
      cairo_stroke(cr);
    }
  }
  impl_->pen_x = x;
  impl_->pen_y = y;
}

void TCairoCanvas::TextOut(std::int32_t x, std::int32_t y, WideView text) {
  FlushLines(*impl_);
  if (text.empty()) return;
  cairo_t* cr = impl_->cr;
  PangoLayout* layout = LayoutWithText(*impl_, Font, text);
  // Any brush other than a clear one paints a plain box the size of the measured text behind it,
  // even a hatched one.
  if (Brush.Style != TBrushStyle::bsClear) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    SetColour(cr, Brush.Color);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  }
  SetColour(cr, Font.Color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
}

void TCairoCanvas::TextRect(const TRect& r, std::int32_t x, std::int32_t y, WideView text) {
  FlushLines(*impl_);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_clip(cr);
  // TextOut clears its own path but not the clip, so the clip set here holds for the text and ends
  // with the restore.
  TextOut(x, y, text);
  cairo_restore(cr);
}

// Touches only the layout and not the path, so measuring between two lines does not break up a
// batch.
TSize TCairoCanvas::TextExtent(WideView text) {
  PangoLayout* layout = LayoutWithText(*impl_, Font, text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  return TSize{w, h};
}

void TCairoCanvas::SetClipRect(std::optional<TRect> rect) {
  FlushLines(*impl_);
  cairo_t* cr = impl_->cr;
  // Cairo can only narrow a clip, so the old one is dropped first. Without a rectangle the whole
  // surface is open again.
  cairo_reset_clip(cr);
  if (rect) {
    cairo_rectangle(cr, rect->left, rect->top, rect->Width(), rect->Height());
    cairo_clip(cr);
  }
}

void TCairoCanvas::DrawBitmap(const TRect& dest, const TBitmap& bitmap) {
  FlushLines(*impl_);
  // The bitmap is not scaled: the part common to both sizes is copied from its top left corner,
  // and the rest of dest is left as it was.
  const std::int32_t w = std::min(dest.Width(), bitmap.Width());
  const std::int32_t h = std::min(dest.Height(), bitmap.Height());
  if (w <= 0 || h <= 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Copied row by row because cairo's rows may be longer than the pixels in them. Each pixel takes
  // 4 bytes on both sides.
  for (std::int32_t y = 0; y < h; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                bitmap.Pixels().data() + static_cast<std::size_t>(y) * bitmap.Width(), static_cast<std::size_t>(w) * 4);
  cairo_surface_mark_dirty(image);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_set_source_surface(cr, image, dest.left, dest.top);
  cairo_rectangle(cr, dest.left, dest.top, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

TBitmap TCairoCanvas::CopyToBitmap(const TRect& source) {
  FlushLines(*impl_);
  TBitmap out(source.Width(), source.Height());
  // Only an image has pixels to read; for other kinds the bitmap is returned as it was
  // constructed.
  if (impl_->kind != TSurfaceKind::Image) return out;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  for (std::int32_t y = 0; y < out.Height(); ++y)
    for (std::int32_t x = 0; x < out.Width(); ++x) {
      const std::int32_t sx = source.left + x;
      const std::int32_t sy = source.top + y;
      // Pixels of source that lie outside the canvas are skipped and keep the bitmap's initial
      // value.
      if (sx < 0 || sy < 0 || sx >= impl_->width || sy >= impl_->height) continue;
      std::uint32_t p;
      std::memcpy(&p, data + static_cast<std::ptrdiff_t>(sy) * stride + static_cast<std::ptrdiff_t>(sx) * 4, 4);
      // The top byte of an RGB24 pixel is unused and its content undefined, so it is masked off.
      out.Pixels()[static_cast<std::size_t>(y) * out.Width() + x] = p & 0xFFFFFF;
    }
  return out;
}

void TCairoCanvas::DrawRepeated(const TRect& at, std::uint64_t key, TRepeatedPicture draw, const void* context) {
  FlushLines(*impl_);
  const std::int32_t w = at.Width(), h = at.Height();
  const bool document = impl_->kind == TSurfaceKind::Pdf || impl_->kind == TSurfaceKind::Svg;
  // Only documents gain from storing the picture. A recording draws directly, so a repeated
  // picture inside another one is simply recorded with it.
  if (!document || w <= 0 || h <= 0) {
    draw(*this, at, context);
    return;
  }
  // Only the key and size are compared. A later call gets the picture made with the first call's
  // pen, brush, font and context, so anything that changes its look must change the key.
  auto [it, made] = impl_->repeated.try_emplace({key, w, h});
  TImpl::TRepeated& picture = it->second;
  if (made) {
    picture.recording = ForRecording(w, h);
    if (!picture.recording) {
      impl_->repeated.erase(it);
      draw(*this, at, context);
      return;
    }
    TCairoCanvas& r = *picture.recording;
    r.Pen = Pen;
    r.Brush = Brush;
    r.Font = Font;
    // Drawn at the origin rather than at its place on the page, so that the translation below can
    // put it anywhere.
    draw(r, Rect(0, 0, w, h), context);
    picture.pen = r.Pen;
    picture.brush = r.Brush;
    picture.font = r.Font;
    cairo_surface_flush(r.impl_->surface);
    picture.pattern = cairo_pattern_create_for_surface(r.impl_->surface);
  }
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, at.left, at.top);
  cairo_set_source(cr, picture.pattern);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  Pen = picture.pen;
  Brush = picture.brush;
  Font = picture.font;
}

void TCairoCanvas::ShowPage() {
  // Waiting lines must be stroked before the page is emitted, or they would land on the next one.
  FlushLines(*impl_);
  cairo_show_page(impl_->cr);
}

bool TCairoCanvas::SavePng(const std::filesystem::path& file) {
  FlushLines(*impl_);
  if (impl_->kind != TSurfaceKind::Image) return false;
  cairo_surface_flush(impl_->surface);
  return cairo_surface_write_to_png(impl_->surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool TCairoCanvas::Finish() {
  FlushLines(*impl_);
  cairo_surface_flush(impl_->surface);
  cairo_surface_finish(impl_->surface);
  // Finishing writes the rest of a document, so errors such as a full disk may show only in the
  // status read afterwards. Nothing can be drawn on the canvas after this.
  return cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
}

void TCairoCanvas::Replay(TCairoCanvas& recording, double x, double y, double scale) {
  FlushLines(*impl_);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The translation comes before the scaling, so x and y are in this canvas's units and are not
  // multiplied by scale.
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, recording.impl_->surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool TCairoCanvas::SaveRecordingAsSvg(const std::filesystem::path& file, double scale) {
  // The file's size is scaled along with the drawing and rounded: 201 wide at 1.5 gives 301.5,
  // which becomes 302.
  auto svg = ForSvg(file, static_cast<std::int32_t>(std::lround(impl_->width * scale)),
                    static_cast<std::int32_t>(std::lround(impl_->height * scale)));
  if (!svg) return false;
  svg->Replay(*this, 0, 0, scale);
  return svg->Finish();
}

void ReleaseCairoCanvasCaches() {
  // Cairo's reset asserts that no font is alive, so the font map (which
  // holds the fonts) must be gone first. Pango reads the font configuration
  // on a thread of its own, which keeps a reference to the map for a moment
  // after it is done; on a busy machine that moment can outlast a short
  // program. So the map is taken from pango and waited for (at most about
  // two seconds) until it is ours alone; when something else still holds
  // it, the caches stay (the leak checker may then name them) rather than
  // the reset aborting the process.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  // Taking our own reference first keeps the map alive when pango drops its default, and is the
  // one left when the count reaches 1. Layouts also hold the map through their context, so
  // canvases should be gone before this call.
  g_object_ref(map);
  pango_cairo_font_map_set_default(nullptr);
  auto* object = G_OBJECT(map);
  bool alone = g_atomic_int_get(&object->ref_count) == 1;
  for (int waited_ms = 0; !alone && waited_ms < 2000; ++waited_ms) {
    g_usleep(1000);
    alone = g_atomic_int_get(&object->ref_count) == 1;
  }
  // This drops the last reference when the map is ours alone, freeing its fonts before the reset
  // checks for them.
  g_object_unref(map);
  if (alone) cairo_debug_reset_static_data();
}

}  // namespace cv7
