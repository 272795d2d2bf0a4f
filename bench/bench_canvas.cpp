// 100,000 cells (a fill and a short text each) drawn through the cairo
// canvas to an image and to a PDF, beside the same drawing by direct cairo
// and pango calls, and through the recording canvas. The cairo canvas
// should stay within 1.3 times the direct calls, and the recording canvas
// be at least 10 times faster than the cairo canvas.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/recording_canvas.h"

namespace {

using namespace cv7;

// Gives 20 columns by 50 rows, or 1,000 cells a page, so the 100,000 cells make 100 pages.
constexpr int kCells = 100000;
constexpr int kWidth = 1200, kHeight = 800, kCellW = 60, kCellH = 16;
constexpr int kColumns = kWidth / kCellW, kRows = kHeight / kCellH, kPerPage = kColumns * kRows;

// Both PDF benchmarks write to this one path, so each run replaces the file of the run before.
const std::filesystem::path kPdf = std::filesystem::temp_directory_path() / "cv7_bench_canvas.pdf";

// The cell texts, made once so that the drawing alone is timed.
const std::u16string& CellText(int i) {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    for (int k = 0; k < 1000; ++k) {
      const std::string s = "cell " + std::to_string(k);
      // The texts are plain ASCII, so widening them char by char gives valid UTF-16.
      t.emplace_back(s.begin(), s.end());
    }
    return t;
  }();
  return texts[static_cast<std::size_t>(i % 1000)];
}

// The same texts in UTF-8, which pango expects, so that the direct drawing has no conversion
// inside its timed loop.
const std::string& CellTextUtf8(int i) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (int k = 0; k < 1000; ++k) t.push_back("cell " + std::to_string(k));
    return t;
  }();
  return texts[static_cast<std::size_t>(i % 1000)];
}

// With pages null, the 100 pages' worth of cells are drawn over one another on a single surface.
// For a PDF, pages must be the same object as canvas, or the page breaks would go elsewhere.
void DrawCells(TCanvas& canvas, TCairoCanvas* pages) {
  canvas.Font.Color = clBlack;
  for (int i = 0; i < kCells; ++i) {
    const int at = i % kPerPage;
    // The page is ended before its successor's first cell: at i = 1000, but not at i = 0, which
    // would leave a blank first page.
    if (pages && at == 0 && i > 0) pages->ShowPage();
    // For i = 1234, at is 234, which is column 14 and row 11, so x = 840 and y = 176.
    const int x = (at % kColumns) * kCellW, y = (at / kColumns) * kCellH;
    // Set again for each cell because the text step below leaves the brush clear.
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = (i & 1) ? RGB(230, 240, 250) : clWhite;
    canvas.FillRect(Rect(x, y, x + kCellW, y + kCellH));
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(x + 2, y, CellText(i));
  }
}

// Must draw the same cells, colours and page breaks as DrawCells, or the two timings no longer
// compare. One layout serves all cells; only its text changes.
void DrawCellsDirect(cairo_t* cr, bool pdf) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // At 96 dots per inch the 9 point font is 9 * 96 / 72 = 12 units high.
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  pango_layout_set_font_description(layout, font);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (int i = 0; i < kCells; ++i) {
    const int at = i % kPerPage;
    if (pdf && at == 0 && i > 0) cairo_show_page(cr);
    const int x = (at % kColumns) * kCellW, y = (at / kColumns) * kCellH;
    // Cairo takes components from 0 to 1, so the 230, 240, 250 of DrawCells are divided by 255.
    if (i & 1)
      cairo_set_source_rgb(cr, 230 / 255.0, 240 / 255.0, 250 / 255.0);
    else
      cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x, y, kCellW, kCellH);
    cairo_fill(cr);
    const std::string& text = CellTextUtf8(i);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    // Fill and text share the context's one source colour, so black has to be set after the fill
    // of each cell.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x + 2, y);
    pango_cairo_show_layout(cr, layout);
  }
  // The layout holds its own copy of the description, so this can be freed first.
  pango_font_description_free(font);
  g_object_unref(layout);
}

void BM_CairoCanvasImage(benchmark::State& state) {
  for (auto _ : state) {
    auto canvas = TCairoCanvas::ForImage(kWidth, kHeight);
    DrawCells(*canvas, nullptr);
    // Reading one pixel back hands the optimiser a result that depends on the canvas.
    benchmark::DoNotOptimize(canvas->CopyToBitmap(Rect(0, 0, 1, 1)));
  }
}

void BM_DirectImage(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawCellsDirect(cr, false);
    cairo_surface_flush(surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

void BM_CairoCanvasPdf(benchmark::State& state) {
  for (auto _ : state) {
    auto canvas = TCairoCanvas::ForPdf(kPdf, kWidth, kHeight);
    DrawCells(*canvas, canvas.get());
    // Completing the document is part of the timed work, as cairo_surface_finish is in the direct
    // version.
    canvas->Finish();
  }
}

void BM_DirectPdf(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(kPdf.c_str(), kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawCellsDirect(cr, true);
    cairo_surface_finish(surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

void BM_RecordingCanvas(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh canvas in each iteration keeps recorded operations from piling up across iterations.
    TRecordingCanvas canvas;
    DrawCells(canvas, nullptr);
    benchmark::DoNotOptimize(canvas.Ops().size());
  }
}

// Each benchmark repeats for at least two seconds, which steadies the average of these long
// iterations.
BENCHMARK(BM_CairoCanvasImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CairoCanvasPdf)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RecordingCanvas)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
