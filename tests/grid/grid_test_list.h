// A result list for the grid tests: columns N, Word, Freq (numeric), Share
// (numeric, 2 decimals), Plot, Date, Timeline; each entry a word with a
// frequency, and optional plot hits, dates and timelines per row.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "../list_foundation/test_entry.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/headings_u.h"
#include "suite/general/timeline_data.h"

namespace cv7::test {

// Supplies the grid tests with a small list held in memory. Make builds the headings in the order
// of these column numbers. The grid then asks for one cell at a time: the base class fills the
// record first, and the list adds what the cell's true column needs, numbers from the entries and
// dates, plots and timelines from maps keyed by row. Tests fill those maps beforehand.
enum : std::int16_t { gN = 0, gWord = 1, gFreq = 2, gShare = 3, gPlot = 4, gDate = 5, gTimeline = 6 };

inline grid_head_type32 GridHeading(std::int16_t original, WideView caption, bool numeric = false,
                                    std::int32_t decimals = 0, std::int16_t width = 80) {
  grid_head_type32 h;
  h.caption = WideString(caption);
  h.hint = WideString(caption) + u" hint";
  h.SetOriginalColumn(original);
  h.SetVisible(true);
  h.SetWidth(width);
  h.SetNumeric(numeric);
  h.SetDecimalPlaces(decimals);
  h.SetAlignment(1);
  return h;
}

class TGridTestList : public TTestList {
 public:
  static std::unique_ptr<TGridTestList> Make() {
    auto list = CreateList<TGridTestList>();
    TGridHeaderList& g = *list->GridHeadings();
    g.AddOne(GridHeading(gN, u"N", true, 0, 40));
    g.AddOne(GridHeading(gWord, u"Word"));
    g.AddOne(GridHeading(gFreq, u"Freq", true));
    g.AddOne(GridHeading(gShare, u"Share", true, 2));
    g.AddOne(GridHeading(gPlot, u"Plot", false, 0, 100));
    g.AddOne(GridHeading(gDate, u"Date"));
    g.AddOne(GridHeading(gTimeline, u"Timeline", false, 0, 120));
    return list;
  }

  Extended NumericalData(int ACol, int aRow) override {
    if (ACol == gFreq) return Item(aRow)->freq;
    // A quarter of the frequency makes the two decimals visible: frequency 3 gives 0.75.
    if (ACol == gShare) return Item(aRow)->freq / 4.0;
    return 0;
  }

  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override {
    TTestList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
    // Counted before the early return below, so requests for fixed cells and cells outside the
    // data count too.
    ++cell_requests;
    if (d.is_fixed || !d.is_data_row) return;
    // The heading decides, not ACurrentCol, so a column keeps its content when the layout moves it
    // to another place.
    if (d.heading.Numeric()) {
      d.value = static_cast<Single>(NumericalData(d.true_column, aRow));
      SetDDT_Type(d);
    } else if (d.true_column == gWord) {
      FormatDrawGridDataRecPrefixEtcForTagTreatment(d, aRow, 0);
    } else if (d.true_column == gDate) {
      d.data_type = ddt_date;
      auto it = dates.find(aRow);
      // A row without a date is still a date cell, with value 0, while a row without a plot or
      // timeline keeps the data type the base class gave it.
      d.date_value = it == dates.end() ? 0 : it->second;
    } else if (d.true_column == gPlot) {
      auto it = plots.find(aRow);
      if (it == plots.end()) return;
      d.data_type = ddt_plot;
      d.plot_positions = it->second;
      d.plot_range = plot_range;
      d.plot_largest_range = plot_largest;
    } else if (d.true_column == gTimeline) {
      auto it = timelines.find(aRow);
      if (it == timelines.end()) return;
      d.data_type = ddt_timeline;
      d.timeline = it->second;
    }
  }

  // Replaces the hits the row had. An empty vector still makes an entry, so that cell becomes a
  // plot without hits.
  void SetHits(std::int32_t row, std::vector<std::int32_t> positions) {
    auto v = std::make_shared<std::vector<TGeneralPlotDataRec>>();
    for (std::int32_t p : positions) v->push_back(TGeneralPlotDataRec{p, {}});
    plots[row] = v;
  }

  std::map<std::int32_t, double> dates;
  std::map<std::int32_t, std::shared_ptr<const std::vector<TGeneralPlotDataRec>>> plots;
  std::map<std::int32_t, std::shared_ptr<const TTimelineDrawData>> timelines;
  std::int32_t plot_range = 1000;
  std::int32_t plot_largest = 1000;
  std::int64_t cell_requests = 0;
};

}  // namespace cv7::test
