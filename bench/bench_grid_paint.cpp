// Painting the result grid: a word list of 1,000 or 1,000,000 generated
// rows (their texts of one width whatever the length), bound and painted
// as a 1920x1080 view at the top, the middle and the end, and 1,000 page
// moves down and up within the first 15 pages (back to the top at the
// end); on the recording canvas and on the cairo canvas, beside a bare
// pango/cairo loop drawing the same visible cells.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "bench/grid_bench_list.h"
#include "grid/cv_adv_string_grid.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

constexpr int kW = 1920, kH = 1080;

struct TBound {
  explicit TBound(std::int32_t rows) : list(bench::TGeneratedList::Make(rows, true)) {
    grid.MatchGridToListType(lt_word_list, 0, list.get());
  }
  std::unique_ptr<bench::TGeneratedList> list;
  TCVAdvStringGrid grid{nullptr, u"Grid"};
};

std::int32_t TopFor(const TCVAdvStringGrid& g, int where) {
  const std::int32_t rows = g.Model().RowCount();
  return where == 0 ? 1 : where == 1 ? rows / 2 : std::max(1, rows - g.Model().VisibleRowCount(kH));
}

void BM_Bind(benchmark::State& state) {
  auto list = bench::TGeneratedList::Make(static_cast<std::int32_t>(state.range(0)), true);
  for (auto _ : state) {
    TCVAdvStringGrid grid(nullptr, u"Grid");
    grid.MatchGridToListType(lt_word_list, 0, list.get());
    benchmark::DoNotOptimize(grid.Model().RowCount());
  }
}
BENCHMARK(BM_Bind)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// range(0) rows, range(1) 0 top / 1 middle / 2 end, range(2) 0 recording / 1 cairo.
void BM_Paint(benchmark::State& state) {
  TBound b(static_cast<std::int32_t>(state.range(0)));
  b.grid.Model().SetTopRow(TopFor(b.grid, static_cast<int>(state.range(1))));
  std::unique_ptr<TCanvas> canvas;
  if (state.range(2) == 0)
    canvas = std::make_unique<TRecordingCanvas>();
  else
    canvas = TCairoCanvas::ForImage(kW, kH);
  for (auto _ : state) {
    if (auto* rec = dynamic_cast<TRecordingCanvas*>(canvas.get())) rec->Clear();
    b.grid.Paint(*canvas, kW, kH);
  }
}
BENCHMARK(BM_Paint)->ArgsProduct({{1000, 1000000}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// 1,000 page moves on both lists alike: down 14 pages and back up to the
// top, again and again (1,000 rows give 16 pages of a 1920x1080 view, so
// the short list scrolls all the way as the long one does).
void BM_PageScrolls(benchmark::State& state) {
  TBound b(static_cast<std::int32_t>(state.range(0)));
  auto canvas = TCairoCanvas::ForImage(kW, kH);
  constexpr int kMoves = 1000, kLeg = 14;
  std::int32_t lowest_top = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      const bool down = (i / kLeg) % 2 == 0;
      std::uint16_t key = down ? vk_Next : vk_Prior;
      b.grid.KeyDown(key, 0);
      const std::int32_t page = b.grid.Model().VisibleRowCount(kH);
      b.grid.Model().SetTopRow(std::max(1, b.grid.Model().TopRow() + (down ? page : -page)));
      b.grid.Paint(*canvas, kW, kH);
      lowest_top = std::max(lowest_top, b.grid.Model().TopRow());
    }
    b.grid.Model().SetTopRow(1);
    b.grid.Paint(*canvas, kW, kH);
  }
  state.counters["lowest_top_row"] = static_cast<double>(lowest_top);
}
BENCHMARK(BM_PageScrolls)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same visible cells (backgrounds and texts of five columns) drawn with
// cairo and pango directly.
void BM_BareCairoLoop(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  pango_layout_set_font_description(layout, font);
  const int widths[] = {60, 200, 100, 100, 100};
  const int row_h = 16;
  for (auto _ : state) {
    for (int y = 0, r = 0; y < kH; y += row_h + 1, ++r) {
      int x = 0;
      for (int c = 0; c < 5; ++c) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, x, y, widths[c], row_h);
        cairo_fill(cr);
        const std::string text = c == 1 ? "word" + std::to_string(r) : std::to_string(1000000 - r);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x + 2, y);
        pango_cairo_show_layout(cr, layout);
        x += widths[c] + 1;
      }
    }
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_BareCairoLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cv7
