// The canvas that renders: cairo and pango on an image (saved as PNG), a
// PDF or SVG file, or a recording (the "metafile": drawn once, replayed at
// any scale, saved as SVG). Its own library (cv7ui_cairo), linked only by
// what renders, so that loading the analysis library never loads cairo.
// One pango layout serves all text of a canvas; fonts are taken at 96
// pixels per inch.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/ui/canvas.h"

namespace cv7 {

class TCairoCanvas : public TCanvas {
 public:
  enum class TSurfaceKind : std::uint8_t { Image, Pdf, Svg, Recording };

  // A white image of width x height pixels.
  static std::unique_ptr<TCairoCanvas> ForImage(std::int32_t width, std::int32_t height);
  // A PDF or SVG file of pages width x height (in points, one a pixel).
  // Null when the file cannot be made.
  static std::unique_ptr<TCairoCanvas> ForPdf(const std::filesystem::path& file, std::int32_t width,
                                              std::int32_t height);
  // A PDF whose pages are width x height pixels drawn at points_per_pixel
  // (72 / the printer's pixels per inch gives the paper's size).
  static std::unique_ptr<TCairoCanvas> ForPdf(const std::filesystem::path& file, std::int32_t width,
                                              std::int32_t height, double points_per_pixel);
  static std::unique_ptr<TCairoCanvas> ForSvg(const std::filesystem::path& file, std::int32_t width,
                                              std::int32_t height);
  static std::unique_ptr<TCairoCanvas> ForRecording(std::int32_t width, std::int32_t height);
  ~TCairoCanvas() override;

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
  // A PDF or SVG canvas records each picture once and paints the recording.
  void DrawRepeated(const TRect& at, std::uint64_t key, TRepeatedPicture draw, const void* context) override;

  TSurfaceKind Kind() const;
  std::int32_t Width() const;
  std::int32_t Height() const;
  // Ends a page of a PDF and starts the next.
  void ShowPage();
  // Writes an image canvas as PNG; false on failure (or another kind).
  bool SavePng(const std::filesystem::path& file);
  // Finishes a PDF or SVG file; false when it could not be written.
  bool Finish();
  // Draws what a recording canvas holds onto this canvas at (x, y), scaled.
  void Replay(TCairoCanvas& recording, double x, double y, double scale);
  // A recording saved as an SVG file of its size times scale.
  bool SaveRecordingAsSvg(const std::filesystem::path& file, double scale);

  // The cairo state, opaque here so that cairo's headers stay out.
  struct TImpl;

 private:
  explicit TCairoCanvas(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

// Frees the font caches that pango and cairo keep for the whole process,
// so that a leak check at exit sees fewer false leaks (fontconfig's own
// configuration stays: freeing it races with other users of its cache).
// Call it last, when no canvas exists and none will be made.
void ReleaseCairoCanvasCaches();

}  // namespace cv7
