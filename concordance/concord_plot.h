// The dispersion plot of a concordance: where the hits fall inside each
// text. TConcPlotList (list type 12, a plotting list) has one row per text
// and search word with the hit positions (word numbers), the hits, the
// text's words, hits per 1,000 words and a dispersion value; an overall row
// (OverallPlotEntry) puts the hits of every text on the scale of the
// largest text and is shown first when there are several texts or search
// words.
//
// Rows: text t (a line's file number - 1) and search word s give row
// t x search words + s when rows run text by text, else s x texts + t. A
// text of 0 words is plotted nowhere, not even in the overall row.
//
// Columns: 0 N; 1 text and search word; 2 words; 3 hits; 4 hits per 1,000
// words (-1 without words); 5 dispersion; 6 the plot; 7 onwards computed
// columns (column 7 is formula 0).
//
// Entry stream (list version v): v >= 21: 52 bytes (dispersion float,
// divisions, hits, words_in_file, plot_file_number, plot_search_word_number,
// 24 spare bytes, IsOverallEntry, 3 spare bytes), plot_filename and
// plot_sw_string as AStrings, the position list. v 15..20: the 52 bytes,
// plot_filename, the position list. v <= 14: dispersion, hits and words
// (a negative word count: its absolute value, and the text and search-word
// numbers follow; else both -1), divisions 8, the name (ShortString up to
// v 11, else AString; the overall caption marks the overall row), the
// position list. Positions read are sorted.
// List stream: the lemma-capable list (version 22 at least), the overall
// row's entry, the 60-byte plot settings.
//
// Grouped rows (plot options chosen): texts and search words are gathered
// into the groups the options name, one row per text group and search-word
// group; a line whose text or search word is in no group is plotted only in
// the overall row. A grouped row plots every text on the scale of its
// largest text and is named by the names of its texts and search words,
// each name once, separated by " ,"; once a caption has reached 20
// characters it gives way to the group's numbers ("texts 1-3,7").
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/analysis_context.h"
#include "concordance/plotting_list.h"
#include "list_foundation/owning_list.h"

namespace cv7 {

// The holder's plot options. Group members are numbers counted from 0: a
// line's text number - 1 and its search-word number; a member may stand in
// several groups, the first group naming it takes it. Captions show them
// counted from 1.
struct TConcPlotOptions {
  std::vector<std::vector<std::int32_t>> text_groups;
  std::vector<std::vector<std::int32_t>> search_word_groups;
  // Rows run text by text (and captions read text first), else search word
  // by search word.
  bool text_by_text = true;
  // Settings byte 1782, kept here for the plot display.
  std::uint8_t plot_option = 0;
};

struct TVersion21PlotEntryRec {
  static constexpr std::size_t kFixedBytes = 52;
  Single dispersion_value = 0;
  std::int32_t divisions = 0;
  std::int32_t hits = 0;
  std::int32_t words_in_file = 0;
  std::int32_t plot_file_number = 0;
  std::int32_t plot_search_word_number = 0;
  std::array<std::uint8_t, 24> spare{};
  bool IsOverallEntry = false;
  std::array<std::uint8_t, 3> spareB{};
  WideString plot_filename;
  WideString plot_sw_string;
  TGeneralPlotDataList general_PlotEntryList{0, 8};
};

class TConcordancePlotEntry : public TCVBaseListObject {
 public:
  TConcordancePlotEntry(TCVBaseDataClass* list, bool use_Unicode);
  TConcordancePlotEntry(TCVBaseDataClass* list, bool is_overall, bool use_Unicode, TVersion21PlotEntryRec rec);

  // Empties the positions, zeroes the fixed bytes and both names.
  void Clear();
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TVersion21PlotEntryRec data;

 private:
  void ReadOldest(TStream& Stream, std::int32_t version);
};

class TConcPlotList : public TOwningRecordList<TConcordancePlotEntry, TCVPlottingList> {
 public:
  static constexpr Byte kListType = 12;
  static constexpr Byte kGridKind = 2;
  static constexpr std::int32_t kStandardColumns = 7;
  static constexpr std::int32_t kNamesColumn = 1;
  static constexpr std::int32_t kPlotColumn = 6;
  static constexpr std::int32_t kLowestVersionWritten = 22;

  TConcPlotList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TConcPlotList() override;
  static std::unique_ptr<TConcPlotList> Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                             std::int32_t signature);

  std::int32_t AddPlot(TVersion21PlotEntryRec rec);
  // The record of a grid row: the overall row first when it is wanted.
  const TVersion21PlotEntryRec* CPlotDatum(std::int32_t row) const;
  std::int32_t OverallCount() override { return overall_row_wanted ? 1 : 0; }
  const TGeneralPlotDataList* GetPlotPositions(std::int32_t row) const override;
  // Text name and search word joined by " ", text first when rows run text
  // by text. A list made before rows kept their search word's text names
  // it, when there are several, from the owner's search words.
  WideString FilenameWithSW(const TVersion21PlotEntryRec& d) const;
  // The full name of the row's text from the owner's list of texts; empty
  // for the overall and grouped rows or without an owner.
  WideString FullFilenameFromPlot(const TVersion21PlotEntryRec& d) const;
  // Row cells: column 1 the row's names, 6 a plot cell (its names as the
  // hint) whose range is the row's words (the largest text's for the
  // overall row) against the largest text, numbers as NumericalData, set
  // columns the category of the row's entry.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // Recomputes the overall row from the rows.
  void RebuildOverallEntry();

  Extended NumericalData(int ACol, int aRow) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void EnsureAlphabeticalAscendingSort() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  std::unique_ptr<TConcordancePlotEntry> OverallPlotEntry;
  bool overall_row_wanted = false;
  bool rows_text_by_text = true;
  std::int32_t words_in_all_relevant_files = 0;
  std::int32_t words_in_largest_file = 0;
  // words_in_largest_file, or for a list read from a file the most words
  // of any row.
  std::int32_t LargestTextWords() const;

 private:
  Extended KeyValue(const TVersion21PlotEntryRec& d, std::int16_t key) const;
  std::int32_t CompareName(TCVBaseListObject* entry);
  std::int32_t CompareValue(TCVBaseListObject* entry);
  std::vector<std::int16_t> level_keys_ = std::vector<std::int16_t>(kSortLevels, 0);
  std::int16_t base_key_ = 0;
};

// Fills the plot list from the concordance lines (the texts and search
// words of the context). False when it has no rows afterwards, also when
// there are lines but no search words.
bool ComputePlot(const TAnalysisContext& context, TConcPlotList& list);
// The same with the plot options chosen: one row per text group and search-
// word group (see the file comment); rows run as the options say.
bool ComputePlot(const TAnalysisContext& context, TConcPlotList& list, const TConcPlotOptions& options);

// Numbers as a reader writes them: ascending, runs of consecutive numbers
// as "first-last", the rest separated by ","; each number once.
WideString HumanAbbreviatedNumberListString(std::vector<std::int32_t> numbers);

// A text's name without folder and extension.
WideString AbbreviatedTextName(WideView full_name);

}  // namespace cv7
