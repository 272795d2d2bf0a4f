// Key-word plots: where each key word of one study text occurs in that text.
// TKWPlotList (list type 11, a plotting list) has one row per key word with
// its positions (word numbers in the text), hits, dispersion, keyness and
// link tokens, and an overall row (OverallPlotEntry) gathering the
// positions of every key word. The holder fills it by running a concordance
// of its key words over the source text (T_WholeKeywordsHolder::ComputePlots,
// kw_plots_compute.cpp); its rows feed the key-word links (kw_links.h)
// through TKWPlotLinkSource.
//
// Grid rows: row 0 is the overall row, row k (k >= 1) entry k - 1.
// Columns: 0 N; 1 key word; 2 dispersion; 3 keyness; 4 link tokens; 5 hits;
// 6 the plot; 7 onwards computed columns (column 7 is formula 0).
//
// Entry stream (list version v, little-endian): v >= 15: 60 fixed bytes
// (keyness float, dispersion float, divisions, link_tokens, words_in_file,
// hits, IsOverallEntry byte, 3 spare bytes, wd_entry_number, 28 spare
// bytes); v < 15: 20 bytes (keyness, dispersion, link_tokens,
// words_in_file, hits) and 8 divisions. Then the word in the unknown-length
// form of the list's text mode, then the positions
// (list_foundation/general_plot_list_unit.h).
// List stream: the lemma-capable list (version 22 at least written), the
// overall row's entry (v >= 16), the holder's 60-byte plot settings
// (v >= 17). Key-word numbers of a list below version 22 are not trusted
// and are renumbered 1..n when read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/plotting_list.h"
#include "keywords/kw_links.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/owning_list.h"

namespace cv7 {

struct TKWPlot_entry_rec {
  static constexpr std::size_t kStoredBytes = 60;
  static constexpr std::size_t kOldStoredBytes = 20;

  Single plot_keyness = 0;                // 0
  Single dispersion = 0;                  // 4
  std::int32_t divisions = 0;             // 8
  std::int32_t link_tokens = 0;           // 12
  std::int32_t words_in_file = 0;         // 16
  std::int32_t hits = 0;                  // 20
  bool IsOverallEntry = false;            // 24
  std::array<std::uint8_t, 3> spareB{};   // 25 (spareB2..spareB4)
  std::int32_t wd_entry_number = 0;       // 28 key-word number, 1-based
  std::array<std::uint8_t, 28> spare{};   // 32
  WideString w;
  TGeneralPlotDataList plot_positions{0, 2};
};

class TKWPlotEntry : public TCVBaseListObject {
 public:
  TKWPlotEntry(TCVBaseDataClass* parent, bool use_Unicode);
  TKWPlotEntry(TCVBaseDataClass* parent, bool use_Unicode, TKWPlot_entry_rec rec);

  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString MainWordOnly(bool) override { return data.w; }
  // Column 1 the word; others empty.
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  std::int32_t WordLength(bool) override { return static_cast<std::int32_t>(data.w.size()); }
  // Entry stream (file comment). True only when the fixed part, the word
  // and the positions were read whole; never raises.
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TKWPlot_entry_rec data;
};

class TKWPlotList : public TOwningRecordList<TKWPlotEntry, TCVPlottingList> {
 public:
  static constexpr Byte kListType = 11;
  static constexpr Byte kGridKind = 16;
  static constexpr std::int32_t kStandardColumns = 7;
  static constexpr std::int32_t kLowestVersionWritten = 22;

  TKWPlotList(TCVBaseHolder* holder, std::int32_t signature, std::uint16_t code_page, LCID lcid);
  ~TKWPlotList() override;
  // A plot list in UTF-16 mode with the holder's code page, locale and
  // plot settings.
  static std::unique_ptr<TKWPlotList> Make(TCVBaseHolder* holder);

  std::int32_t AddPlot(TKWPlot_entry_rec rec);
  // The record of a grid row (row 0 the overall row); null outside.
  const TKWPlot_entry_rec* PlotDatum(std::int32_t row) const;
  std::int32_t OverallCount() override { return 1; }
  // Null when row is negative or above the number of entries.
  const TGeneralPlotDataList* GetPlotPositions(std::int32_t row) const override;
  // The word of entry i (not grid row); empty outside the entries.
  WideString PlotWordAsString(std::int32_t i) const;
  // Empties the rows (headings kept) and the overall row's positions.
  void EmptyRows();
  // Empties the rows and puts the overall row back as a new list has it.
  void Reset();

  Extended NumericalData(int ACol, int ARow) override;
  // The base cell, then the row's data (grid row 0 the overall row): the
  // word in column 1; the plot in column 6, labelled with the word (in the
  // cell's text) and ranged over the list's words_in_file; numbers, coloured
  // as percentages where the settings ask; set columns their category text.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // The row of the word, compared as sort key 0 compares words.
  using TCVPlottingList::Find_Word;
  std::int32_t Find_Word(const void* w) override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on keyness.
  void SetSortSettingsToDefault(bool clearing) override;
  void EnsureAlphabeticalAscendingSort() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  std::unique_ptr<TKWPlotEntry> OverallPlotEntry;
  bool reliable_Kwlink_numbers = false;
  bool sw_limit_reached = false;
  std::int32_t words_in_file = 0;

 private:
  std::int32_t CompareWord(TCVBaseListObject* item);
  std::int32_t CompareDispersionKey(TCVBaseListObject* item);
  std::int32_t CompareKeyness(TCVBaseListObject* item);
  std::int32_t CompareLinkTokens(TCVBaseListObject* item);
  std::int32_t CompareHits(TCVBaseListObject* item);
  std::int32_t CompareFirstPosition(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  std::int32_t CompareFoundWord(TCVBaseListObject* item);
};

// The plot rows as the link computation sees them.
class TKWPlotLinkSource : public IKWLinkPlotSource {
 public:
  explicit TKWPlotLinkSource(TKWPlotList& plots) : plots_(plots) {}
  std::int32_t RowCount() const override { return plots_.Count(); }
  WideString Word(std::int32_t row) const override { return plots_.Entry(row)->data.w; }
  std::int32_t Hits(std::int32_t row) const override { return plots_.Entry(row)->data.hits; }
  std::vector<std::int32_t> Positions(std::int32_t row) const override;
  std::int32_t KeyWordNumber(std::int32_t row) const override { return plots_.Entry(row)->data.wd_entry_number; }
  void SetKeyWordNumber(std::int32_t row, std::int32_t number) override {
    plots_.Entry(row)->data.wd_entry_number = number;
  }
  void SetLinkTokens(std::int32_t row, std::int32_t tokens) override { plots_.Entry(row)->data.link_tokens = tokens; }
  bool Busy() const override { return plots_.ListBusy(); }
  bool ReliableNumbers() const override { return plots_.reliable_Kwlink_numbers; }

 private:
  TKWPlotList& plots_;
};

}  // namespace cv7
