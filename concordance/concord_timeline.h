// The timeline of a concordance: its hits spread over time by the dates of
// their texts. The span from the earliest to the latest text date is cut
// into periods of a unit (TTimeBasis); per search word the hits and the
// running words of the texts are counted per period. An overall row adds up
// every search word and also counts the words of the chosen texts without
// hits. TTimelineList is list type 20; the overall row (OverallTimeLineEntry)
// is shown first when there are two rows or more.
//
// A text of date 0 takes no part in the span; a text outside the periods
// adds to no period and no search-word row, only to the overall words. With
// no dated text at all there are no periods and no rows.
//
// Columns: 0 N; 1 search word; 2 words; 3 hits; 4 hits per 1,000 words
// (-1 without words); 5 dispersion; 6 the timeline; 7 onwards computed
// columns (column 7 is formula 0).
//
// Entry stream: int32 n (periods held), the record's first 109 bytes
// (time_basis byte, start_date and end_date doubles, words, hits, periods,
// max_period_hits, max_period_words int32, per_thousand and dispersion
// floats, is_overall byte, 63 zero bytes, 4 bytes where the record keeps
// its period array, zero), the caption as an AString, then n periods of 8
// bytes (uint32 hits, uint32 words). List stream: the lemma-capable list,
// then the overall row's entry.
//
// Grid: column 6 is a timeline cell holding the row's periods (hits first,
// words second) on the scale of the overall row's largest period, so every
// row's bars compare; its heading names the unit, with the year when the
// whole span is shorter than a year.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/analysis_context.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/general/timeline_data.h"

namespace cv7 {

struct TTimelinePeriod {
  std::uint32_t hits = 0;
  std::uint32_t words = 0;
  friend bool operator==(const TTimelinePeriod&, const TTimelinePeriod&) = default;
};

struct TTimeLineDataRec {
  static constexpr std::size_t kFixedBytes = 109;
  Byte time_basis = 0;
  double start_date = 0;
  double end_date = 0;
  std::int32_t words = 0;
  std::int32_t hits = 0;
  std::int32_t periods = 0;
  std::int32_t max_period_hits = 0;
  std::int32_t max_period_words = 0;
  Single per_thousand = 0;
  Single dispersion = 0;
  bool is_overall = false;
  std::array<std::uint8_t, 63> spare{};
  std::vector<TTimelinePeriod> period_counts;
  WideString row_caption;
  friend bool operator==(const TTimeLineDataRec&, const TTimeLineDataRec&) = default;
};

class TTimeLineEntry : public TCVBaseListObject {
 public:
  TTimeLineEntry(TCVBaseDataClass* list, bool use_Unicode);
  TTimeLineEntry(TCVBaseDataClass* list, bool use_Unicode, TTimeLineDataRec rec);

  void Clear() { data = TTimeLineDataRec{}; }
  TCVBaseListObject* ResetData() override;
  void ComputeDispersion();
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t, std::int32_t, bool) override { return data.row_caption; }
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TTimeLineDataRec data;
};

class TTimelineList : public TOwningRecordList<TTimeLineEntry> {
 public:
  static constexpr Byte kListType = 20;
  static constexpr Byte kGridKind = 10;
  static constexpr std::int32_t kStandardColumns = 7;
  static constexpr std::int32_t kCaptionColumn = 1;
  static constexpr std::int32_t kTimelineColumn = 6;

  TTimelineList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TTimelineList() override;
  static std::unique_ptr<TTimelineList> Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                             std::int32_t signature);
  void AfterConstruction() override;

  std::int32_t AddTimeline(TTimeLineDataRec rec);
  // The record of a grid row: one row shows the only entry as overall; with
  // two or more, row 0 is the overall row and row r entry r - 1.
  TTimeLineDataRec TimeLineData(std::int32_t row) const;
  void ComputeDispersion();
  void SetTimeBasis(Byte basis);
  std::int32_t OverallCount() override { return Count() >= 2 ? 1 : 0; }
  // Marks of grid row r belong to entry r less the overall row.
  std::int32_t ConvertedForFrequency(std::int32_t i, Byte window_type) override;

  // What a timeline cell draws for a record: its periods, with the overall
  // row's largest period counts as the common scale.
  TTimelineDrawData DrawDataOf(const TTimeLineDataRec& d) const;
  // The label of each period of a grid row, the first period first.
  std::vector<WideString> TimeLineDataDateHeaders(std::int32_t row) override;
  // Column 6: the row's caption, then per period a tab and its date, hits
  // and words; empty for other columns.
  WideString TimeLineDataStringForLemmaShower(std::int32_t column, std::int32_t row) const;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void TopRowDataRec(std::int32_t ACol, drawgrid_data_rec& d) override;

  Extended NumericalData(int ACol, int aRow) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void EnsureAlphabeticalAscendingSort() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  std::unique_ptr<TTimeLineEntry> OverallTimeLineEntry;

 private:
  std::int32_t CompareCaption(TCVBaseListObject* entry);
  std::int32_t CompareValue(TCVBaseListObject* entry);
  static Single KeyValue(const TTimeLineDataRec& d, std::int16_t key);
  std::vector<std::int16_t> level_keys_ = std::vector<std::int16_t>(kSortLevels, 0);
  std::int16_t base_key_ = 0;
};

// Fills the timeline list. False when timelines are not wanted; else true
// when it has rows afterwards, or when the concordance has no lines.
bool ComputeTimeline(const TAnalysisContext& context, TTimelineList& list);

}  // namespace cv7
