// Dispersion plots drawn by the result grid through its cairo back end:
// the concordance plot (where each search word's hits fall in each text)
// and the key-word plot (where each key word falls in its text), each as a
// PNG picture of the whole grid (when it fits one: cairo draws at most
// 32,000 pixels a side), as a PDF printed from it (A4 landscape
// pages) and as a table of the rows with their hit positions and where
// their plot cell lies in the picture.
#include <algorithm>
#include <cstdio>

#include "concordance/concord_holder.h"
#include "grid/cv_adv_string_grid.h"
#include "keywords/keywords_holder.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "tool_common.h"

namespace cv7tool {
namespace {

// Pixels of a plot cell's width: wide enough that hits a few hundred words
// apart in a short text stand apart.
constexpr std::int32_t kPlotWidth = 600;
// cairo's largest image side.
constexpr std::int64_t kMostPixels = 32000;

// The grid's display column showing the list's true column, -1 when none.
std::int32_t ColumnShowing(cv7::TCVAdvStringGrid& grid, std::int32_t true_column) {
  if (grid.Model().RowCount() < 2) return -1;
  for (std::int32_t c = 0; c < grid.Model().ColCount(); ++c)
    if (grid.Model().ColWidth(c) > 0 && grid.CellRecord(c, 1).true_column == true_column) return c;
  return -1;
}

bool WritePng(cv7::TCVAdvStringGrid& grid, const fs::path& file) {
  const cv7::GridModel& m = grid.Model();
  const std::int64_t width = m.ColLeftOffset(m.ColCount());
  const std::int64_t height = m.RowTopOffset(m.RowCount());
  if (width > kMostPixels || height > kMostPixels) {
    std::fprintf(stderr, "note: the plot is too large for one picture (%lld x %lld pixels): no %s; the PDF holds it\n",
                 static_cast<long long>(width), static_cast<long long>(height), file.c_str());
    return true;
  }
  auto canvas = cv7::TCairoCanvas::ForImage(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (!canvas) return Failed("no picture could be made");
  grid.Paint(*canvas, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (!canvas->SavePng(file)) return Failed("the picture " + file.string() + " could not be written");
  std::printf("picture written: %s\n", file.c_str());
  return true;
}

// Printed to folder/<title>.pdf through the PDF print target.
bool WritePdf(cv7::TCVAdvStringGrid& grid, const fs::path& folder, const std::string& title) {
  cv7::TCVPrinterInfo& p = grid.PrintInfo();
  p.printable_width = 1123;
  p.printable_height = 794;
  p.landscape = true;
  p.margins = cv7::Rect(40, 40, 40, 40);
  p.footer_wanted = true;
  p.footer = u"Page <page number>";
  const cv7::TPrintTargetFactory before = cv7::InstallPdfPrintTarget(folder);
  grid.ComputePages();
  const bool printed =
      grid.PrintTotalPages() > 0 && grid.PrintPages(0, grid.PrintTotalPages() - 1, cv7::Utf8ToUtf16(title));
  cv7::SetPrintTargetFactory(before);
  const fs::path file = folder / (title + ".pdf");
  if (!printed) return Failed("the plot could not be printed to " + file.string());
  std::printf("document written: %s\n", file.c_str());
  return true;
}

// One row a grid row of the plot: its name, the range of words its cell
// spans, its hits and their word numbers, and the cell's rectangle in the
// picture (left, top, width, height in pixels).
bool WritePlotTable(cv7::TCVAdvStringGrid& grid, std::int32_t plot_column, std::int32_t name_column,
                    const fs::path& file) {
  const cv7::GridModel& m = grid.Model();
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  table.Row({"row", "name", "range", "largest range", "hits", "positions", "left", "top", "width", "height"});
  for (std::int32_t r = m.FixedRows(); r < m.RowCount(); ++r) {
    const cv7::drawgrid_data_rec d = grid.CellRecord(plot_column, r);
    std::string positions;
    std::size_t hits = 0;
    if (d.data_type == cv7::ddt_plot && d.plot_positions) {
      hits = d.plot_positions->size();
      for (const cv7::TGeneralPlotDataRec& hit : *d.plot_positions)
        positions += (positions.empty() ? "" : " ") + std::to_string(static_cast<std::uint32_t>(hit.position));
    }
    table.Cell(r);
    table.Cell(name_column >= 0 ? Utf8(grid.CellText(name_column, r)) : std::string());
    table.Cell(d.plot_range);
    table.Cell(d.plot_largest_range);
    table.Cell(static_cast<std::int64_t>(hits));
    table.Cell(positions);
    table.Cell(m.ColLeftOffset(plot_column));
    table.Cell(m.RowTopOffset(r));
    table.Cell(m.ColWidth(plot_column));
    table.Cell(m.RowHeight(r));
    table.EndRow();
  }
  return Finished(table, file);
}

// The plot list bound to a grid, drawn and printed as <stem>.png,
// <stem>.pdf and tabled as <stem>.tsv in out.
bool WritePlot(cv7::TCVBaseDataClass& list, cv7::Byte list_type, const fs::path& out, const std::string& stem) {
  cv7::TCVAdvStringGrid grid(nullptr, u"Plot");
  grid.MatchGridToListType(list_type, 0, &list);
  const std::int32_t plot_column = ColumnShowing(grid, 6);
  if (plot_column < 0) return Failed("the plot has no rows to draw");
  grid.Model().SetColWidth(plot_column, kPlotWidth);
  return WritePlotTable(grid, plot_column, ColumnShowing(grid, 1), out / (stem + ".tsv")) &&
         WritePng(grid, out / (stem + ".png")) && WritePdf(grid, out, stem);
}

}  // namespace

int RunPlot(const Args& args) {
  if (args.positional.size() < 3) return 2;
  const fs::path out = fs::absolute(args.positional[1]);
  if (!MadeFolder(out)) return 1;
  auto holder = MakeConcordance(args.positional[0], {args.positional.begin() + 2, args.positional.end()});
  if (!holder) return 1;
  if (!holder->work_done.Plot_computed && !holder->ComputePlot(false)) return Fail("no plot could be computed");
  // The plot's columns as a concordance shows them.
  holder->SetStandardGridHeadings();
  return WritePlot(holder->PlotList(), cv7::lt_concordance_plot, out, "plot") ? 0 : 1;
}

int RunKeyWordPlot(const Args& args) {
  if (args.positional.size() != 3) return 2;
  const fs::path reference = fs::absolute(args.positional[0]);
  const fs::path out = fs::absolute(args.positional[1]);
  if (!MadeFolder(out)) return 1;
  const fs::path list = TextWordList(args.positional[2], out);
  if (list.empty()) return 1;
  auto holder = ComputeKeyWords(list, reference);
  if (!holder) return 1;
  if (holder->KWPlots() == nullptr || holder->KWPlots()->Count() == 0)
    return Fail("the key words have no plot (is the text still where its word list says?)");
  return WritePlot(*holder->KWPlots(), cv7::lt_keywords_plot, out, "keyword_plot") ? 0 : 1;
}

}  // namespace cv7tool
