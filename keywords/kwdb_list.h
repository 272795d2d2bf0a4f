// The key-words database (TKWDBList): for every word that was key in at
// least the minimum number of texts, in how many texts it was key, its total
// key-word frequency, which texts those were and its frequency in each.
//
// The database is built from one key-word list per text: BeganTheDatabase,
// AddToDatabase once per text, FinishedTheDatabase. Words are gathered in an
// ordered map on their UTF-16 code units (the order the rows come out in);
// nothing else is in the map, so any word may be a key word. Finishing turns
// the words kept into rows and computes the associates (kwdb_analyses.cpp,
// which also holds related clusters, follow-up words, text centrality and
// the text export).
//
// Database stream (inside a key-word file of the database kind):
//   1 byte 0 (ignored on reading)
//   68 bytes database settings, the first int32 = total texts
//   lemma-capable list stream (version >= 12) with the rows
//   the statistics list's own stream (one entry per text, in text order)
//   the words (string-list stream)
// Row: int32 base_word_entry_number, n_files, overall_freq; n_files x int32
// text numbers; list version 11 and later: related clusters (string-list
// stream); version 12 and later with n_files > 0: n_files x int32
// frequencies; then the row's associates as an associate list stream
// (kwdb_associates.h).
//
// Safety rules of this unit:
// 1. Every count read (texts of a row, related clusters, associates and
//    their texts) is checked against the bytes left before anything is
//    allocated.
// 2. A database read is only accepted when every text number lies within
//    its statistics list and every word number within its words; otherwise
//    the read fails, so nothing indexes outside them.
// 3. The related-cluster count of the settings is recounted from the rows
//    read, never added to what the settings held.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "keywords/kwdb_associates.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/stats_unit.h"
#include "suite/general/string_lists.h"
#include "suite/general/text_stats_rec.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

struct TKWDB_entry_rec {
  std::int32_t base_word_entry_number = 0;  // index of the word in BaseWords
  std::int32_t n_files = 0;                 // texts in which the word was key
  std::int32_t overall_freq = 0;            // sum of its key-word frequencies
  TMySaveStringList related_clusters;       // longer database words that contain it
  std::vector<TKWDBAssociate_rec> associates;
  std::vector<std::int32_t> KWDB_file_numbers_1Based;  // n_files of them, in the order added
  std::vector<std::int32_t> KW_freqs_0Based;           // parallel to the text numbers
};

class TKWDBEntry : public TCVBaseListObject {
 public:
  TKWDBEntry(TCVBaseDataClass* parent, bool use_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  WideString MainWordOnly(bool use_Unicode) override;
  std::int32_t WordLength(bool use_Unicode) override;
  // Row stream (file comment). Never raise: any failure answers false.
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TKWDB_entry_rec data;

 private:
  TKWDBList* Database() const;
};

// Sort keys of the database list.
enum TKWDBSortKey : std::int16_t {
  kwdb_word = 0,
  kwdb_texts = 1,
  kwdb_overall_freq = 3,
  kwdb_associates = 4,
  kwdb_related_or_associates = 5,
  kwdb_category = 6,
  kwdb_reverse_word = 7,
};

// Column numbers.
inline constexpr std::int32_t kKWDBColWord = 1;
inline constexpr std::int32_t kKWDBColTexts = 2;
inline constexpr std::int32_t kKWDBColTextsPc = 3;
inline constexpr std::int32_t kKWDBColFreq = 4;
inline constexpr std::int32_t kKWDBColAssociates = 5;
inline constexpr std::int32_t kKWDBColRelated = 6;
inline constexpr std::int32_t kKWDBColSet = 7;

// The lowest list version written.
inline constexpr std::int32_t kKWDBListVersion = 12;

// Pairs of an integer and a float (word or text numbers with strengths).
using TIntegerAndSingleList = std::vector<std::pair<std::int32_t, Single>>;

// Mean and sample standard deviation of a text's key-word importances.
struct TTextFileCentralityRec {
  Single mean = 0;
  Single sd = 0;
  std::int32_t file_number_0based = 0;
  std::vector<std::int32_t> KW_Numbers;
  std::vector<Single> KWDB_importance;
};

// A text of the centrality list: its full name and score.
struct TTextCentralityLine {
  WideString file_name;
  Single mean = 0;
  Single sd = 0;
};

class TKWDBList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 2;
  static constexpr Byte kGridKind = 12;

  // A database on the statistics list stats (not owned; it gets one entry
  // per text of the database), in UTF-16 mode, with the database settings
  // of the settings buffer.
  TKWDBList(TCVBaseHolder* holder, TCVStatsList* stats);
  ~TKWDBList() override;
  static std::unique_ptr<TKWDBList> Make(TCVBaseHolder* holder, TCVStatsList* stats);

  // --- overrides ---------------------------------------------------------------
  // The base cell, then the row's data: the word in column 1; in column 6
  // the related clusters when the database has them, else the associates
  // among the row's first 8 worth showing, each in lower case and put in
  // front of those before with a middle dot between; the category text in
  // column 7 and the set columns; numbers, coloured as percentages where
  // the settings ask.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // The text of column 6 of a row (see DrawgridDataRec).
  WideString RelatedOrAssociatesText(std::int32_t row) const;
  void EnsureAlphabeticalAscendingSort() override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kKWDBColSet; }
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on the number of texts, descending.
  void SetSortSettingsToDefault(bool clearing) override;

  // --- building -------------------------------------------------------------------
  // Empties the word map, zeroes the total texts and re-reads the settings.
  bool BeganTheDatabase();
  // Adds one text's key words (rows neither negative nor joined into
  // another); first_text is the formatted statistics record of the text.
  // When the text added nothing its name goes to fComputeKWDBFiles and it
  // is not counted. True.
  bool AddToDatabase(const TKeyWordList& list, const TOne_text_stats_rec& first_text, WideView file_name);
  // The words in at least the minimum number of texts become rows, in word
  // order; then the associates are computed. True when there are rows and
  // total_texts >= 1.
  bool FinishedTheDatabase(std::int32_t total_texts);

  // --- rows -----------------------------------------------------------------------
  TKWDBEntry* Entry(std::int32_t i) const { return static_cast<TKWDBEntry*>(GetEntry(i)); }
  std::int32_t AddRow(TKWDB_entry_rec rec);
  // The record of a row (the row must exist).
  const TKWDB_entry_rec& KWDBData(std::int32_t row) const { return Entry(row)->data; }
  // The word of a word number; empty outside BaseWords.
  WideString WordOfNumber(std::int32_t word_number) const;
  WideString WordOfRow(std::int32_t row) const;
  // The text numbers of the first row with that word number; empty when none.
  void FileNumbersOfABaseWordNumber(std::int32_t word_number, std::vector<std::int32_t>& out) const;
  // The first row with that word number, -1 when none.
  std::int32_t IndexOfWordNumber(std::int32_t word_number) const;
  // The number of texts of the statistics list (at least 0).
  std::int32_t TextsInStatistics() const;

  // --- merging ----------------------------------------------------------------------
  // Moves the rows of another database into this one. renumber[k - 1] is the
  // number in this database of the other's text k; without it the other's
  // texts follow this database's texts. Rows of a word both hold get the
  // other's texts appended (text numbers kept ascending with their
  // frequencies) and the summed counts. Associates and related clusters
  // are to be recomputed afterwards.
  using TCVBaseLemmaMatchCapableList::MergeWith;
  bool MergeWith(TKWDBList* Another, const std::vector<std::int32_t>* renumber = nullptr);

  // --- analyses (kwdb_analyses.cpp) ----------------------------------------------------------
  // Every pair of rows that share a text become associates both ways.
  void ComputeAssociates(std::int32_t total_texts);
  // Each row's related clusters: the words of later rows that hold its word
  // as whole words.
  void ComputeRelatedClusters();
  // Fills aList with the associates of row n worth showing; answers their
  // number, -1 when n is not a row.
  std::int32_t FillAListOfAssociatesOf_KKWDnumber(TKWDBAssociateList& aList, std::int32_t n);
  std::int32_t FillAListOfAssociatesOf_KKWDnumber(std::int32_t n);
  // Word numbers with strengths around the shown associate list: its
  // associates of at least the minimum strength, then the associates of
  // those words that the shown list also holds at half that strength or
  // more (only for words whose own associates match the shown ones by the
  // minimum clump percent), each once; the whole in descending word-number
  // order. Empty when no row is shown.
  void GenerateAssocFollowupWords(TIntegerAndSingleList& out);
  // The follow-up words into words, then each of their texts not yet in
  // texts, as (text number, the word's strength).
  void ComputeFilenumbersOfAssocClump(TIntegerAndSingleList& words, TIntegerAndSingleList& texts);
  // One element per text of the statistics list; each text's mean and
  // sample standard deviation (0 for a single value) of the overall
  // frequencies of the rows key in it (rows in more than the minimum
  // associate texts) are stored as its centrality score.
  void GenerateTextCentralityScores(std::vector<TTextFileCentralityRec>& out);
  // The texts whose stored centrality mean is above 10, ascending on mean.
  std::vector<TTextCentralityLine> TextCentralityScoresAsStringlist() const;
  // The database as UTF-16 text (little-endian, with byte-order mark, CR LF
  // line ends); the file is replaced safely. False when it could not be
  // written (the old file is kept).
  bool ExportAsText(WideView file_name);

  // --- settings and state -------------------------------------------------------------------
  void UpdateSettingsFromTextbuf();
  TKWDBSettingsRec fSettings;
  TCVStatsList* fStatsFileList = nullptr;
  std::unique_ptr<TKWDBClumpsList> fClumpsList;
  std::unique_ptr<TKWDBAssociateList> fShowingAssociatesList;
  // Key-word files that did not meet the settings.
  TMyStreamableStringlist fComputeKWDBFiles;
  std::int32_t database_total_text_files = 0;
  TLanguageStringlist BaseWords;

 private:
  struct TTreeNode {
    std::int32_t n_text_files = 0;
    std::int32_t overall_freq = 0;
    std::vector<std::int32_t> KW_freqs_0Based;
    std::vector<std::int32_t> zipfile_nums_1Based;
  };

  std::int32_t CompareWord(TCVBaseListObject* item);
  std::int32_t CompareTexts(TCVBaseListObject* item);
  std::int32_t CompareFreq(TCVBaseListObject* item);
  std::int32_t CompareAssociates(TCVBaseListObject* item);
  std::int32_t CompareRelated(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  std::int32_t CompareReversed(TCVBaseListObject* item);
  // Rows read whose numbers all lie within the statistics list and words.
  bool NumbersWithinBounds() const;
  void SortOnKey(std::int16_t key, bool ascending);
  std::int32_t CountRelatedClusters() const;

  std::map<WideString, TTreeNode> tree_;
  bool tree_in_use_ = false;

  friend class TKWDBEntry;
};

}  // namespace cv7
