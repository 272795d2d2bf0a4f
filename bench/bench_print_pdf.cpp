// Printing the result grid: paging 1,000,000 generated rows (and paging
// again with nothing changed), 1,000 pages to PDF through the PDF print
// target, beside a bare pango/cairo loop writing the same cells as a PDF.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/grid_bench_list.h"
#include "grid/cv_adv_string_grid.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

// An A4 page at 96 pixels per inch with 40-pixel margins: 60 rows a page.
void SetPrinter(TCVAdvStringGrid& g) {
  g.PrintInfo().printable_width = 794;
  g.PrintInfo().printable_height = 1123;
  g.PrintInfo().margins = Rect(40, 40, 40, 40);
  g.PrintInfo().footer_wanted = true;
  g.PrintInfo().footer = u"Page <page number>";
}

void BM_Paging(benchmark::State& state) {
  auto list = bench::TGeneratedList::Make(1000000);
  for (auto _ : state) {
    state.PauseTiming();
    TCVAdvStringGrid grid(nullptr, u"Grid");
    grid.MatchGridToListType(lt_word_list, 0, list.get());
    SetPrinter(grid);
    state.ResumeTiming();
    grid.ComputePages();
    benchmark::DoNotOptimize(grid.PrintTotalPages());
  }
}
BENCHMARK(BM_Paging)->Unit(benchmark::kMillisecond);

void BM_PagingUnchanged(benchmark::State& state) {
  auto list = bench::TGeneratedList::Make(1000000);
  TCVAdvStringGrid grid(nullptr, u"Grid");
  grid.MatchGridToListType(lt_word_list, 0, list.get());
  SetPrinter(grid);
  grid.ComputePages();
  for (auto _ : state) grid.ComputePages();
  state.counters["runs"] = grid.PagingRuns();
}
BENCHMARK(BM_PagingUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ThousandPagesToPdf(benchmark::State& state) {
  // A folder of its own, so that two runs side by side never share a file.
  const auto folder = std::filesystem::temp_directory_path() / ("cv7_bench_print_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const TPrintTargetFactory before = InstallPdfPrintTarget(folder);
  auto list = bench::TGeneratedList::Make(1000000);
  TCVAdvStringGrid grid(nullptr, u"Grid");
  grid.MatchGridToListType(lt_word_list, 0, list.get());
  SetPrinter(grid);
  for (auto _ : state) benchmark::DoNotOptimize(grid.PrintPages(0, 999, u"bench"));
  SetPrintTargetFactory(before);
  // CV7_BENCH_KEEP_PDF names a file to keep the document in (to look at
  // it, or compare it with another build's).
  if (const char* keep = std::getenv("CV7_BENCH_KEEP_PDF"))
    std::filesystem::copy_file(folder / "bench.pdf", keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ThousandPagesToPdf)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BareCairoPdf(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / ("cv7_bench_bare_" + std::to_string(getpid()) + ".pdf");
  const int widths[] = {60, 200, 100, 100, 100};
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 794, 1123);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
    pango_layout_set_font_description(layout, font);
    int r = 0;
    for (int page = 0; page < 1000; ++page) {
      for (int y = 40; y + 17 < 1123 - 80; y += 17, ++r) {
        int x = 40;
        for (int c = 0; c < 5; ++c) {
          const std::string text = c == 1 ? "word" + std::to_string(r) : std::to_string(1000000 - r);
          pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
          cairo_set_source_rgb(cr, 0, 0, 0);
          cairo_move_to(cr, x + 2, y);
          pango_cairo_show_layout(cr, layout);
          x += widths[c] + 1;
        }
      }
      const std::string footer = "Page " + std::to_string(page + 1) + " / 1000";
      pango_layout_set_text(layout, footer.data(), static_cast<int>(footer.size()));
      cairo_move_to(cr, 700, 1123 - 60);
      pango_cairo_show_layout(cr, layout);
      cairo_show_page(cr);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_BareCairoPdf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace cv7
