// The per-text statistics list: one row per text with its size, tokens,
// types, type/token ratios, sentence, paragraph, heading and section counts
// with their mean lengths and standard deviations, removed numbers and stop
// words, and the number of words of each length from 1 to 50 letters; an
// overall record sums them up.
//
// Every word list carries one. The word-list engine fills the records while
// counting and saves the list inside word-list files and as the index's
// ".stats" file; the key-words engine and the concordance read it.
//
// Each entry keeps its text's name without folder plus the index of its
// folder in the list's folder list, so a corpus of many texts in few
// folders stores each folder once.
//
// List stream (after the lemma-capable list's own blocks, whose entries are
// written as below), little-endian:
//   360 bytes   overall record (offset 336 = 6789); layout version 21 and
//               lower: the older 328-byte record
//   int32 n     folder count, then n folders as AStrings (the program
//               folder stored as its placeholder); before version 11 as
//               ShortStrings
//   AString     the overall label (ShortString before version 11)
// Entry: 360 raw bytes (offset 336 = 6789; the old 328 bytes up to version
// 21), then the short file name as an AString (ShortString before 11).
//
// ".stats" file: the 57-byte check record for the current tool and list
// type 19, then the list stream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "platform/base_types.h"
#include "platform/stream.h"
#include "suite/general/text_stats_rec.h"

namespace cv7 {

class TCVStatsList;

// The columns of the statistics list (and its sort keys), in order.
enum stats_sort_system : Byte {
  stats_filename = 0,
  stats_textsize = 1,
  stats_tokens = 2,
  stats_tokens_used = 3,
  stats_sum_of_running_words_used_in_list = 4,
  stats_types = 5,
  stats_type_token_ratio = 6,
  stats_standardised_ttr = 7,
  stats_standardised_ttr_sd = 8,
  stats_standardised_ttr_basis = 9,
  stats_word_length_mean = 10,
  stats_word_length_sd = 11,
  stats_sentences = 12,
  stats_sentence_mean = 13,
  stats_sentence_sd = 14,
  stats_paragraphs = 15,
  stats_paragraph_mean = 16,
  stats_paragraph_sd = 17,
  stats_headings = 18,
  stats_heading_mean = 19,
  stats_heading_sd = 20,
  stats_sections = 21,
  stats_section_mean = 22,
  stats_section_sd = 23,
  stats_numbers_removed = 24,
  stats_stoplist_tokens_removed = 25,
  stats_stoplist_types_removed = 26,
  stats_01_letter = 27,
  stats_02_letter = 28,
  stats_03_letter = 29,
  stats_04_letter = 30,
  stats_05_letter = 31,
  stats_06_letter = 32,
  stats_07_letter = 33,
  stats_08_letter = 34,
  stats_09_letter = 35,
  stats_10_letter = 36,
  stats_11_letter = 37,
  stats_12_letter = 38,
  stats_13_letter = 39,
  stats_14_letter = 40,
  stats_15_letter = 41,
  stats_16_letter = 42,
  stats_17_letter = 43,
  stats_18_letter = 44,
  stats_19_letter = 45,
  stats_20_letter = 46,
  stats_21_letter = 47,
  stats_22_letter = 48,
  stats_23_letter = 49,
  stats_24_letter = 50,
  stats_25_letter = 51,
  stats_26_letter = 52,
  stats_27_letter = 53,
  stats_28_letter = 54,
  stats_29_letter = 55,
  stats_30_letter = 56,
  stats_31_letter = 57,
  stats_32_letter = 58,
  stats_33_letter = 59,
  stats_34_letter = 60,
  stats_35_letter = 61,
  stats_36_letter = 62,
  stats_37_letter = 63,
  stats_38_letter = 64,
  stats_39_letter = 65,
  stats_40_letter = 66,
  stats_41_letter = 67,
  stats_42_letter = 68,
  stats_43_letter = 69,
  stats_44_letter = 70,
  stats_45_letter = 71,
  stats_46_letter = 72,
  stats_47_letter = 73,
  stats_48_letter = 74,
  stats_49_letter = 75,
  stats_50_letter = 76,
};
inline constexpr std::int32_t kStatsColumnCount = 77;
inline constexpr std::int32_t kStatsLastNonLetterColumn = stats_stoplist_types_removed;
// Labels of the text export: entry c + 1 labels column c.
inline constexpr std::size_t kStatsExportLabels = kStatsColumnCount + 1;

// Columns shown with two decimals (the others are whole numbers; column 0 is
// the file name).
bool StatsColumnHasDecimals(std::int32_t column);

// The value of one column for a record: a number (data_type 0) or a text
// (data_type 1, only the file name).
struct TStatsDataRec {
  Byte data_type = 0;
  Single n = 0;
  WideString s;
};
struct TStatsFilenameRec {
  WideString fullname;
};

// A centrality score: mean and standard deviation.
using TCentralityPair = std::pair<Single, Single>;

// Texts the statistics list shows that the resource texts do not carry yet.
inline constexpr std::u16string_view kStatsOverallLabel = u"Overall";
inline constexpr std::u16string_view kStatsMergeMessage = u"statistics";
inline constexpr std::u16string_view kStatsExportRule = u"***************";

// The check record that starts the ".stats" file: writes it (mode 0) for the
// current tool and list type, or reads 57 bytes and tests them (mode 1): the
// signature must be the current tool's and the stored list-type name that
// of list_type. False on a short stream, a mismatch or a failed write; never
// raises.
bool DiskSignatureISOKForToolAndList(TStream& Stream, Byte list_type, int mode);

// The folder list of a statistics list: full folder paths without trailing
// separator, unsorted, in the order first needed; looked up by exact path.
class TStatsFolderList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // Empty outside the list.
  WideString Strings(std::int32_t index) const;
  void SetStrings(std::int32_t index, WideView path);  // ignored outside the list
  // First index of exactly this path, or -1.
  std::int32_t IndexOf(WideView path) const;
  std::int32_t Add(WideView path);
  void Clear();
  const std::vector<WideString>& Items() const { return items_; }

 private:
  void Reindex();
  std::vector<WideString> items_;
  std::unordered_map<WideString, std::int32_t> first_index_;
};

class TStatsEntry : public TCVBaseListObject {
 public:
  // An empty entry of a list (the list's entries class makes these).
  TStatsEntry(TCVBaseDataClass* parent, bool use_Unicode);
  // An entry of list owned holding d (d's file name is a full name); when
  // clear_folderlist the list's folder list is emptied first. The entry is
  // not added to the list.
  TStatsEntry(const TOne_text_stats_rec& d, TCVStatsList* owned, bool clear_folderlist);

  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  // The full file name.
  WideString MainWordOnly(bool use_Unicode) override;
  // Offset 336 := 6789, the 360 raw bytes, the file name as an AString.
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;
  // By the owning list's layout version (see the file comment). A basis of
  // 0 is taken from the word-list settings. Never raises.
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;

  TOne_text_stats_rec& BaseData() { return fdata; }
  const TOne_text_stats_rec& BaseData() const { return fdata; }
  double TextualDate() const { return fdata.julian_date; }
  // The folder of the entry (empty when it has none) and its full name.
  WideString FolderName() const;
  WideString FullFileName() const;
  // A copy of the record whose file name is the full name.
  TOne_text_stats_rec DataFormatted() const;
  // Stores d, splitting its full name into folder (found or added in the
  // list's folder list) and name; a date of 0 becomes today.
  void SetDataFormatted(const TOne_text_stats_rec& d);

  TOne_text_stats_rec fdata;

 private:
  TCVStatsList* StatsParent() const;
};

class TCVStatsList : public TOwningList<> {
 public:
  static constexpr Byte kStatsGridKind = 8;
  static constexpr Byte kFileListGridKind = 9;
  // From this layout version on records are 360 bytes.
  static constexpr std::int32_t kFullRecordVersion = 22;
  // From this layout version on names are AStrings.
  static constexpr std::int32_t kAStringVersion = 11;

  TCVStatsList(TCVBaseHolder* APatrao, TCVBaseListObjectClass TheEntriesClass, std::int32_t signature);
  ~TCVStatsList() override;
  // A complete list (see CreateList).
  static std::unique_ptr<TCVStatsList> Create(TCVBaseHolder* APatrao = nullptr,
                                              TCVBaseListObjectClass TheEntriesClass = &NewEntryOf<TStatsEntry>,
                                              std::int32_t signature = 0);

  // --- overrides -------------------------------------------------------------
  void ComputeColumnTotals(std::int32_t divisions) override;
  std::int32_t DoAFilenameSearchAndReplace(WideView search, WideView replace, bool within_path_only) override;
  bool IsEmptyDataColumn(std::int32_t ACol) override;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void EnsureAlphabeticalAscendingSort() override;
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  using TCVBaseDataClass::Find_Word;
  // The entry whose full file name is exactly w (in the list's text mode).
  std::int32_t Find_Word(const void* w) override;
  Extended NumericalData(int ACol, int aRow) override;
  std::int32_t OverallCount() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  std::int32_t FilesStillExisting() override;
  using TCVBaseLemmaMatchCapableList::MergeWith;

  // --- statistics --------------------------------------------------------------
  // Overall tokens used := the sum over the entries.
  void ComputeTotalWordStats();
  // Overall types := n (the number of word-list entries).
  void SetOverallEntries(std::int32_t n);
  void SetStopListInfo(std::int32_t types, std::int32_t tokens, std::span<const std::int32_t, 51> lengths);
  // Adds the texts of Another that this list lacks (by exact full name) and
  // merges the overall records. Answers true.
  bool MergeWith(TCVStatsList* Another, std::int32_t EntriesCount, std::int32_t tokenlimit,
                 std::int32_t another_tokenlimit);
  static void MeanAndSDWordLength(const TOneTextStatsRaw& rec, double& m, double& sd);
  static TStatsDataRec DataFromSort(std::int32_t aSort, const TOne_text_stats_rec& rec);
  // Row 0 the overall record, rows 1..Count the entries; zero outside.
  TStatsDataRec StatsData(std::int32_t ACol, std::int32_t ARow);

  // --- sorting -------------------------------------------------------------------
  // Sorts (at level 0) by column "to" from now on; call DoASort to sort.
  void SetSort(std::int32_t to);
  void SetSortToFNameSort() { SetSort(stats_filename); }

  // --- texts and folders -------------------------------------------------------------
  TStatsEntry* Entry(std::int32_t i) const { return static_cast<TStatsEntry*>(GetEntry(i)); }
  // Empty beyond the last entry.
  WideString GetStatsFilename(std::int32_t i) const;
  TCentralityPair GetCentralityScore(std::int32_t i) const;
  void SetCentralityScore(std::int32_t i, TCentralityPair pair);
  void ClearCentralityScores();
  void ClearFolders() { folderlist.Clear(); }

  // --- files ----------------------------------------------------------------------------
  // The ".stats" file. Saving replaces the file only once all is written.
  bool SaveToFile(WideView filename);
  bool ReadFromFile(WideView filename);
  // The lines of the text export (see SaveToTextFile).
  std::vector<WideString> TextExportLines(std::span<const WideString> headings);
  // Writes the text export as UTF-16 (little-endian, with byte-order mark,
  // CR LF line ends); headings[c + 1] labels column c, an empty label leaves
  // the column out. False when there was no line to write or the write
  // failed.
  bool SaveToTextFile(WideView filename, std::span<const WideString> headings);

  // --- state ------------------------------------------------------------------------------
  std::int32_t sort_system = stats_filename;
  TStatsFolderList folderlist;
  bool MerelyShowingFiles = false;
  TOne_text_stats_rec Overall_stats;

 private:
  // The record of a grid data row (after the heading row): the overall
  // record first when it is shown. Null outside.
  const TOne_text_stats_rec* GridRowRecord(std::int32_t row, TOne_text_stats_rec& scratch);
  std::int32_t CompareStatsColumn(TCVBaseListObject* item);
  std::int32_t PositionTestFileName(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number);
  bool ReadOverallAndFolders(TStream& Stream);
};

}  // namespace cv7
