/*
 * Finds hits in plot rows, by nearness to a word number or by stepping from the last one found,
 * and moves plot settings to and from a stream. NearestContextWord and NextGeneralPlotList share
 * LastGoodContextHitnumAndWordNumRec: the first stores the hit it finds there, the second steps on
 * from it and updates it. Position lists come from GetPlotPositions, which a derived list
 * supplies.
 */
#include "concordance/plotting_list.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "suite/general/logging_utilities.h"

namespace cv7 {

TCVPlottingList::TCVPlottingList(TCVBaseHolder* holder, TCVBaseListObjectClass entries_class, std::int32_t signature,
                                 bool in_unicode, std::uint16_t code_page, LCID lcid, Byte list_type, Byte grid_kind)
    : TCVBaseLemmaMatchCapableList(holder, entries_class, signature, in_unicode, code_page, lcid, list_type,
                                   grid_kind) {}

void TCVPlottingList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

void TCVPlottingList::FillDrawgridPlotData(drawgrid_data_rec& d, const TGeneralPlotDataList& positions) {
  d.data_type = ddt_plot;
  d.plot_positions = std::make_shared<const std::vector<TGeneralPlotDataRec>>(positions.PlotDataCopy());
}

// Overall rows come first in the grid: with 2 of them, row 5 becomes 3, and rows 0 to 2 all give
// 0.
std::int32_t TCVPlottingList::ConvertedForFrequency(std::int32_t i, Byte) { return std::max(0, i - OverallCount()); }

bool TCVPlottingList::NearestContextWord(const TGeneralPlotDataList& positions, std::int32_t words_in_text,
                                         TContextHitnumAndWordnum_rec& result, std::int32_t grid_row, std::int32_t,
                                         std::int32_t word_number) {
  result = TContextHitnumAndWordnum_rec{};
  // Whole-number division: 5000 words allow a distance of 50, while a text under 100 words allows
  // only an exact match.
  const std::int64_t tolerance = words_in_text / 100;
  std::int32_t best = -1;
  std::int64_t best_distance = 0;
  const std::span<const std::int32_t> at_each = positions.Positions();
  for (std::int32_t i = 0; i < positions.Count(); ++i) {
    const std::int64_t at = at_each[static_cast<std::size_t>(i)];
    // Stopping here relies on the positions being in ascending order.
    if (at > word_number + tolerance) break;
    const std::int64_t distance = std::llabs(at - word_number);
    if (distance > tolerance) continue;
    // The strict comparison keeps the earlier hit on a tie: for word 100, a hit at 98 wins over
    // one at 102.
    if (best < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  if (best < 0) return false;
  result = {positions.Context(best), grid_row, best, positions.Position(best)};
  // Stored only on success, so a search that finds nothing leaves the starting point of
  // NextGeneralPlotList as it was.
  LastGoodContextHitnumAndWordNumRec = result;
  return true;
}

const TGeneralPlotDataList* TCVPlottingList::NextGeneralPlotList(std::int32_t step, std::int32_t& grid_row) {
  TContextHitnumAndWordnum_rec& kept = LastGoodContextHitnumAndWordNumRec;
  // The kept row number counts from 1 here, and 0 means that no row is kept yet; grid_row counts
  // from 0.
  if (kept.grid_row_number == 0) kept.grid_row_number = 1;
  grid_row = kept.grid_row_number - 1;
  kept.hitnum += step;
  const std::int32_t rows = Count() + OverallCount();
  while (grid_row >= 0 && grid_row < rows) {
    const TGeneralPlotDataList* list = GetPlotPositions(grid_row);
    if (!list) return nullptr;
    // The mark -99 means the row was entered from the one after it, so the walk starts at its last
    // hit. Stepping back from hit 0 of row 4 sets the mark, and if row 3 has 6 hits, hit 5 is
    // taken. An empty row turns the mark into -1, which sets it again and moves on.
    if (kept.hitnum == -99) kept.hitnum = list->Count() - 1;
    if (kept.hitnum >= list->Count()) {
      kept.hitnum = 0;
      ++grid_row;
    } else if (kept.hitnum < 0) {
      kept.hitnum = -99;
      --grid_row;
    } else {
      kept.grid_row_number = grid_row + 1;
      return list;
    }
  }
  return nullptr;
}

std::int32_t TCVPlottingList::WordNumFromPlotPixelPosition(const TGeneralPlotDataList& positions, bool is_overall,
                                                           std::int32_t width, std::int32_t pixel,
                                                           std::int32_t words_in_text) const {
  if (width == 0) return 0;
  // Words per pixel: 10000 words over a width of 500 give 20, so pixel 25 is word 500.
  const Single scale =
      static_cast<Single>(is_overall ? positions.range_of_words : words_in_text) / static_cast<Single>(std::abs(width));
  return static_cast<std::int32_t>(std::lround(static_cast<double>(pixel) * scale));
}

bool TCVPlottingList::ReadPlotSettingsFromStream(TStream& Stream) {
  TPlotSettingsRec read;
  // Read into a local record first, so a failed read leaves the owner's settings untouched.
  if (!Stream.TryReadBuffer(read.data(), TPlotSettingsRec::kSize, "plot settings")) return false;
  if (plot_settings) *plot_settings = read;
  return true;
}

bool TCVPlottingList::SavePlotSettingsToStream(TStream& Stream) {
  const TPlotSettingsRec none;
  // Without settings a default record is written, so the stream has the same length either way.
  const TPlotSettingsRec& s = plot_settings ? *plot_settings : none;
  return GuardedCall("TCVPlottingList.SavePlotSettingsToStream", false, [&] {
    Stream.WriteBuffer(s.data(), TPlotSettingsRec::kSize);
    return true;
  });
}

}  // namespace cv7
