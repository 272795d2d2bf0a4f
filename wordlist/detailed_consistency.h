// Detailed consistency: the word lists of several texts compared. The main
// list (list type 4) has one row per word with its frequency in each text,
// its total, the number of texts it occurs in and the text where it is most
// frequent; its relations list (list type 3) has one row per pair of texts
// with the number of word types they share. TDetailedConsistencyTree
// gathers the rows text by text.
//
// Main list stream: int32 number of texts n; the lemma-capable list stream
// (version at least 11) in which each row writes 16 bytes (int32 most
// frequent text, lemma count, texts, total), n int32 frequencies and its
// word in the unknown-length form of the list's text mode; the 56 settings
// bytes; the relations list stream (version at least 10) whose rows write
// 16 bytes (float relation, int32 shared types, first total, second total)
// and the two text names as AStrings. Reading takes the number of
// frequencies a row holds from the list's own n, checked against the bytes
// left, never from a value left by another list.
//
// Columns of the main list: 0 row number, 1 word, 2 total, 3 texts,
// 4 lemmas, 5 category, then one per text from kDCFirstTextColumn.
// Columns of the relations list: 0 row number, 1 first name, 2 its total,
// 3 second name, 4 its total, 5 shared types, 6 relation, 7 category.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

inline constexpr std::int32_t kDCFirstTextColumn = 6;
inline constexpr std::int32_t kDCColCategory = 5;
inline constexpr std::int32_t kDCRelationsColCategory = 7;
inline constexpr std::int32_t kDetailedConsistencyVersion = 11;
inline constexpr std::int32_t kDCRelationsVersion = 10;

enum detailed_consistency_sort_system : std::int16_t {
  dc_alphabetical = 0,
  dc_case_sensitive,
  dc_reverse_alphabetical,
  dc_word_length,
  dc_n_files,
  dc_total,
  dc_freq,
  dc_category,
  dc_lemmas,
  dc_customsort,
};

// Sort keys of the relations list.
enum detailed_consistency_relations_sort_system : std::int16_t {
  dcr_relation = 0,
  dcr_shared_types,
  dcr_first_total,
  dcr_second_total,
  dcr_first_name,
  dcr_second_name,
  dcr_category,
};

struct TDetailedConsistency_rec {
  std::int32_t most_frequent_column = 0;
  std::int32_t lemma_count = 0;
  std::int32_t n_files = 0;
  std::int32_t total = 0;
  std::vector<std::int32_t> freqs;
  WideString w;
};

class TDetailedConsistencyEntry : public TCVBaseListObject {
 public:
  TDetailedConsistencyEntry(TCVBaseDataClass* AParent, bool using_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) override;
  std::int32_t GetFreq() override { return data.total; }
  std::int32_t GetNTexts() override { return data.n_files; }
  WideString MainWordOnly(bool /*use_Unicode*/) override { return data.w; }
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t ColNum, bool use_unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t ColNum, WideView Value, bool use_unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_unicode) override;
  bool SaveToStream(TStream& Stream, bool use_unicode) override;

  TDetailedConsistency_rec data;
};

struct TInterFileRelation {
  float relation = 0;
  std::int32_t word_type_matches = 0;
  std::int32_t file1_Total = 0;
  std::int32_t file2_total = 0;
  WideString file1_name;
  WideString file2_name;
};

class TDetailedConsistencyRelationsEntry : public TCVBaseListObject {
 public:
  TDetailedConsistencyRelationsEntry(TCVBaseDataClass* AParent, bool using_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t ColNum, bool use_unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_unicode) override;
  bool SaveToStream(TStream& Stream, bool use_unicode) override;

  TInterFileRelation dcr_data;
};

class TDetailedConsistencyRelationsList : public TOwningList<> {
 public:
  TDetailedConsistencyRelationsList(TCVBaseHolder* APatrao, std::int32_t signature, std::uint16_t code_page,
                                    LCID lcid, std::int32_t square_n);
  ~TDetailedConsistencyRelationsList() override;
  void AfterConstruction() override;
  TDetailedConsistencyRelationsEntry* Entry(std::int32_t i) const {
    return static_cast<TDetailedConsistencyRelationsEntry*>(GetEntry(i));
  }
  // Empties the list and makes one zeroed row per pair of n texts.
  void MakePairs(std::int32_t n);
  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kDCRelationsColCategory; }
  // Numbers from NumericalData (coloured by value when the settings ask for
  // coloured percentages); the names in columns 1 and 3 and the
  // category text in column 7 and in set columns.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on the relation, descending.
  void SetSortSettingsToDefault(bool clearing) override;
  bool SaveToStream(TStream& Stream) override;

  std::int32_t square_n = 0;

 private:
  std::int32_t CompareRelation(TCVBaseListObject* item);
  std::int32_t CompareMatches(TCVBaseListObject* item);
  std::int32_t CompareName1(TCVBaseListObject* item);
  std::int32_t CompareName2(TCVBaseListObject* item);
  std::int32_t CompareTotal1(TCVBaseListObject* item);
  std::int32_t CompareTotal2(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
};

class TDetailedConsistencyList : public TOwningList<> {
 public:
  // A list in single-byte mode with the code page; make it with
  // CreateList<TDetailedConsistencyList>(...).
  TDetailedConsistencyList(TCVBaseHolder* APatrao, std::int32_t signature, std::uint16_t code_page, LCID lcid);
  ~TDetailedConsistencyList() override;
  void AfterConstruction() override;
  TDetailedConsistencyEntry* Entry(std::int32_t i) const {
    return static_cast<TDetailedConsistencyEntry*>(GetEntry(i));
  }
  std::int32_t AddRow(const TDetailedConsistency_rec& rec);
  TDetailedConsistency_rec DetailedConsistencyData(std::int32_t row) const { return Entry(row)->data; }
  std::int32_t NTexts() const { return DetConsistSettings.NumberOfTexts(); }

  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kDCColCategory; }
  // Numbers from NumericalData with the column-totals flag (coloured by
  // value when the settings ask for coloured percentages);
  // the word in column 1, the category text in column 5 and in set columns.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // The column statistics, then each text's column total (the rounded
  // total of its column, so that text columns show shares of it), the
  // decimal places and the row summaries. Column totals are taken from
  // the raw frequencies every time, so a second call gives what the first
  // did; with no divisions there are no column totals.
  void ComputeColumnTotals(std::int32_t divisions) override;
  // Visible text columns get 2 decimals in percentage mode, else none.
  void SetDecimalPlacesForRawOrPercent();
  // Most frequent text (by share of the column totals where they are
  // positive) and the total of every row.
  void FinalUpdate(std::int32_t n_texts);
  // The sort key of a column; a text column also sets the level's text.
  std::int16_t IntegerToDCSort(std::int32_t column, Byte level);
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void EnsureAlphabeticalAscendingSort() override;
  // Levels 0, 1 and 2 sort on keys main, second and third. A word key (0)
  // takes its comparison from alph_type: 1 the reversed word, 2 the word
  // length, 3 the case class, anything else the locale's word order.
  void SetThreeSorts(Byte alph_type, std::int16_t main, std::int16_t second, std::int16_t third);
  // With a custom sort order, the word levels sort by it.
  void BeforeSorting() override;
  // Sorts in the given locale, with a progress message for long lists.
  void CompleteResort(LCID newLCID, std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo);
  // The next row of the word cloud: its index, total and index + 1; zero
  // past the last row.
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  TDetailedConsistencyRelationsList& Relations() const { return *fDetailedConsistencyRelationsList; }

  bool has_col_totals = false;
  bool most_frequent = false;
  std::array<std::int32_t, kSortLevels> current_dc_freqnum{};
  TDetailedConsistencySettingsRec DetConsistSettings;
  std::vector<std::int32_t> Column_totals;
  TMyStreamableStringlist dudfiles;
  // The word cloud's extremes.
  std::int32_t lowest_freq = 2147483647;
  std::int32_t highest_freq = 0;

 private:
  std::int32_t CompareWord(TCVBaseListObject* item);
  std::int32_t CompareNFiles(TCVBaseListObject* item);
  std::int32_t CompareTotal(TCVBaseListObject* item);
  std::int32_t CompareFreq(TCVBaseListObject* item);
  std::int32_t CompareLemmas(TCVBaseListObject* item);
  std::int32_t CompareCaseClass(TCVBaseListObject* item);
  std::int32_t CompareReversed(TCVBaseListObject* item);
  std::int32_t CompareLength(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  std::int32_t CompareCustom(TCVBaseListObject* item);
  // The comparer of a key; a word key's as alph_type chooses.
  TCVBaseListSortCompare ComparerOfKey(std::int16_t key, Byte alph_type) const;
  // The key whose base value a level's comparer reads: a word level bound
  // by SetThreeSorts to another word comparison reads that comparison's.
  std::int16_t BaseKeyOfLevel(Byte level) const;
  std::int32_t LemmasOf(std::int32_t row, const TDetailedConsistencyEntry& e) const;
  std::unique_ptr<TDetailedConsistencyRelationsList> fDetailedConsistencyRelationsList;
  Byte sort_stage_ = 0;
  // Per level, the alph_type SetThreeSorts bound a word key with (0 when
  // the level compares words in the locale's order).
  std::array<Byte, kSortLevels> level_alph_type_{};
  WideString base_reversed_;
};

// Builds the rows: each text's words are added under its index; Finish
// walks the words in ordinal order into the list and counts the types
// each pair of texts shares in the relations list.
class TDetailedConsistencyTree {
 public:
  // n_files: the texts counted, numbered 0 to n_files - 1; each row gets a
  // frequency for every one of them.
  TDetailedConsistencyTree(TDetailedConsistencyList& list, std::int32_t n_files);
  // A word of text temp_n with its frequency (added to any earlier
  // frequency of the same word in that text), texts and lemma count. A
  // word's frequencies grow only as far as the texts it is met in, so the
  // memory follows what was read, not how many texts were announced.
  void Add(WideView w, std::int32_t temp_n, std::int32_t freq, std::int32_t n_files, std::int32_t lemma_count);
  // Fewer texts than announced were read: the rows get n frequencies (the
  // words of texts numbered n or more are dropped).
  void LimitTexts(std::int32_t n);
  void Finish();

 private:
  struct TDetailedCRec {
    std::int32_t n_files = 0;
    std::int32_t lemma_count = 0;
    std::vector<std::int32_t> freqs;
    std::int32_t counted_in = -1;  // the last text that counted in n_files
  };
  TDetailedConsistencyList& list_;
  std::int32_t n_;
  std::map<WideString, TDetailedCRec> words_;
};

}  // namespace cv7
