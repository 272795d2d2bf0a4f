// TCVPlottingList: the base of every plot list (the concordance plot and the
// key-word plot). It answers where a plot row's hits are (GetPlotPositions,
// which each plot list overrides), finds the hit nearest a word number or
// the next hit across rows, turns a pixel into a word number, and streams
// the owner's 60-byte plot settings.
//
// Nearest hit: the tolerance is the text's words div 100; of the hits
// within the tolerance on either side of the word number the nearest wins,
// the first on ties. The walk stops at the first hit beyond the tolerance.
#pragma once

#include <cstdint>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/work_base.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

struct TContextHitnumAndWordnum_rec {
  WideString ctx;
  std::int32_t grid_row_number = 0;
  std::int32_t hitnum = 0;
  std::int32_t wrdnum = 0;
  friend bool operator==(const TContextHitnumAndWordnum_rec&, const TContextHitnumAndWordnum_rec&) = default;
};

class TCVPlottingList : public TCVBaseLemmaMatchCapableList {
 public:
  TCVPlottingList(TCVBaseHolder* holder, TCVBaseListObjectClass entries_class, std::int32_t signature, bool in_unicode,
                  std::uint16_t code_page, LCID lcid, Byte list_type, Byte grid_kind);
  void AfterConstruction() override;

  // The position list of a grid row; none in the base.
  virtual const TGeneralPlotDataList* GetPlotPositions(std::int32_t row) const {
    (void)row;
    return nullptr;
  }
  bool CloudDataNeedsSorting() override { return true; }
  // Makes the cell a plot cell holding a copy of every position, in order
  // (the cell outlives no list change: the grid asks again after one).
  static void FillDrawgridPlotData(drawgrid_data_rec& d, const TGeneralPlotDataList& positions);
  // Row less OverallCount, at least 0.
  std::int32_t ConvertedForFrequency(std::int32_t i, Byte window_type) override;

  // The hit nearest word_number (see the file comment); false and a zeroed
  // result when there is none.
  bool NearestContextWord(const TGeneralPlotDataList& positions, std::int32_t words_in_text,
                          TContextHitnumAndWordnum_rec& result, std::int32_t grid_row, std::int32_t plot_width,
                          std::int32_t word_number);
  // The position list holding the next (step +1) or previous (-1) hit after
  // the last one found; grid_row receives its row. Null at either end.
  const TGeneralPlotDataList* NextGeneralPlotList(std::int32_t step, std::int32_t& grid_row);
  // pixel x (range of words, for the overall row, else words in text) /
  // |width|, rounded.
  std::int32_t WordNumFromPlotPixelPosition(const TGeneralPlotDataList& positions, bool is_overall, std::int32_t width,
                                            std::int32_t pixel, std::int32_t words_in_text) const;

  // The owner's plot settings, raw; true when all 60 bytes moved. Without
  // settings to fill, a read still takes the 60 bytes.
  bool ReadPlotSettingsFromStream(TStream& Stream);
  bool SavePlotSettingsToStream(TStream& Stream);

  TContextHitnumAndWordnum_rec LastGoodContextHitnumAndWordNumRec;
  TPlotSettingsRec* plot_settings = nullptr;
};

}  // namespace cv7
