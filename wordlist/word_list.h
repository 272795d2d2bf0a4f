// The word list (TCVWordList): one row per word type with its frequency, the
// number of texts it occurs in, its dispersion and an optional tag (prefix)
// and suffix. Rows are TWordlistEntry objects, each holding one
// TWordlist_entry_rec.
//
// The list is kept in alphabetical order; beside it the list keeps a
// frequency order (fFreqNums: element k is the row of the k-th most frequent
// word, frequency descending, then row ascending), through which callers read
// rows in frequency order without re-sorting. The frequency order is rebuilt
// after every sort and after reading; a row added later extends it with its
// own index until the next sort.
//
// Alphabetical sorting (sort kind 0) and sorting by ending (kind 2) compare
// precomputed collation keys of the list's locale: one key per row is made
// before the sort and dropped after it. Keys compare exactly as the locale
// comparison does, so the quicksort and its order of equal rows are those of
// a sort that compares texts directly. For sort kind 0 the list first tries
// to rank the rows instead: when no two rows are equal under the comparer
// (word, then prefix, then suffix) the sorted order is unique, so each row's
// place in it, found once (by checking that the rows are already in order,
// or by one sort of keys held together), stands for its key, and the
// quicksort compares two numbers. Rows that are equal keep the key path,
// where the quicksort decides their order.
//
// What the list needs from the word-list tool that owns it (the statistics
// list, the index handler, the word-list settings, the index cluster
// settings) it asks through IWordlistOwner; a list without an owner (tests,
// stand-alone lists) uses the defaults described there.
//
// Create lists with CreateList<TCVWordList>(holder, list_type, signature, ...)
// so that the overrides used at creation run.
//
// List stream (little-endian), in front of the lemma-capable list's stream:
//   byte   reserved (0)
//   int32  n: length of the frequency order (the row count when written)
//   n x int32  the frequency order
//   then the base blocks and the entries block; each row's record is
//   int32 n_files, int32 f, float32 dispersion (only from list version 22
//   on), then (from version 11 on) word, prefix and suffix each in the
//   unknown-length text form of the list's text mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/general/text_stats_rec.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

class TCorvantisholder;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A word-list row. The first three fields (12 bytes little-endian) start a
// saved row. The three texts are zero-terminated buffers in the list's text
// mode (char16_t[] or char[]); a row always holds all three, an empty text
// when there is none. They are owned by the entry that holds the record: a
// copy of the record (WordlistData) shares the pointers. A text comes from
// the heap or from the rows' shared text blocks (TWordlistEntry::MakeRowTexts);
// the entry's deletefunct frees either kind, so a text is replaced or freed
// through it.
struct TWordlist_entry_rec {
  std::int32_t n_files = 0;
  std::int32_t f = 0;
  Single dispersion = 0;
  void* w = nullptr;
  void* prefix_or_tag = nullptr;
  void* suffix = nullptr;
};

// The saved head of a row: n_files, f and dispersion.
inline constexpr std::int64_t kWordlistRowHeadBytes = 12;
// The saved head of a row of a list of version 21 or lower: n_files and f.
inline constexpr std::int64_t kWordlistOldRowHeadBytes = 8;
// Layout versions of the list stream.
inline constexpr std::int32_t kWordlistFirstVersionWithAffixes = 11;
inline constexpr std::int32_t kWordlistFirstVersionWithDispersion = 22;
inline constexpr std::int32_t kWordlistVersionWritten = 23;

// The row with owned strings (TWord_entry_String_rec) is the shared record
// of the base list (list_foundation/work_cv_base.h): word, prefix, suffix,
// ntexts, freq, dispersion.

// A pair of rows found equal by CheckForEqualStrings: the row with the lower
// frequency first, then the other row, and the two words.
struct TTwoStringsTwoIntegers {
  std::int32_t first_row = 0;
  std::int32_t second_row = 0;
  WideString first_word;
  WideString second_word;
  friend bool operator==(const TTwoStringsTwoIntegers&, const TTwoStringsTwoIntegers&) = default;
};
using TTwoStringsTwoIntegersList = std::vector<TTwoStringsTwoIntegers>;

// A text line with an attached integer (its frequency).
struct TWordAndFrequency {
  WideString text;
  std::int32_t frequency = 0;
  friend bool operator==(const TWordAndFrequency&, const TWordAndFrequency&) = default;
};
using TWordFrequencyLines = std::vector<TWordAndFrequency>;

// The 40-byte cluster settings of a word-list index.
using TWordlistClusterSettings = std::array<std::uint8_t, 40>;
// Byte 26: single-word-gap clusters (words with " " but no "*") are not
// saved with the list; byte 27: phrase frames (" " and "*") are not saved.
inline constexpr std::size_t kClusterSettingsOmitClusters = 26;
inline constexpr std::size_t kClusterSettingsOmitPhraseFrames = 27;

// Sort kinds of Set1Sort.
enum TWordlistSortKind : std::int16_t {
  wsk_word = 0,
  wsk_upper_case_first = 1,
  wsk_reversed_word = 2,
  wsk_word_length = 3,
  wsk_prefix = 4,
  wsk_suffix = 5,
  wsk_texts = 6,
  wsk_dispersion = 7,
  wsk_category = 8,
  wsk_join_count = 9,
  wsk_computed = 10,
  wsk_custom = 11,
  wsk_lemma_entropy = 12,
};

// True columns of the word list's grid (9 and above are computed columns).
inline constexpr std::int32_t kWLColN = 0;
inline constexpr std::int32_t kWLColWord = 1;
inline constexpr std::int32_t kWLColFreq = 2;
inline constexpr std::int32_t kWLColFreqPercent = 3;
inline constexpr std::int32_t kWLColTexts = 4;
inline constexpr std::int32_t kWLColTextsPercent = 5;
inline constexpr std::int32_t kWLColDispersion = 6;
inline constexpr std::int32_t kWLColLemmas = 7;
inline constexpr std::int32_t kWLColSet = 8;
// Shown for dispersion when a list has none.
inline constexpr Extended kNoDispersionValue = -5;
// Grid kinds the list distinguishes: 7 shows rows in frequency order, 6 is
// the plain alphabetical view.
inline constexpr Byte kWordlistGridKind = 6;
inline constexpr Byte kFrequencyGridKind = 7;

// ---------------------------------------------------------------------------
// What the word-list tool gives its lists
// ---------------------------------------------------------------------------

// The word-list holder implements this for its word lists. A list without an
// owner behaves as if it had one that answers: the settings buffer's default
// word-list settings, zeroed cluster settings, no index handler, no
// statistics list (token total and text count 0, nothing recorded).
class IWordlistOwner {
 public:
  virtual ~IWordlistOwner() = default;
  // The word-list settings in force (minimum and maximum word length, case
  // sensitivity...).
  virtual wordlist_settings_rec WordlistSettings() = 0;
  // The cluster settings of the current word-list index settings.
  virtual TWordlistClusterSettings CurrentIndexClusterSettings() = 0;
  // Whether the holder has an index handler.
  virtual bool HasIndexHandler() = 0;
  // The statistics list's token total and its number of texts.
  virtual std::int32_t StatisticsTokenTotal() = 0;
  virtual void SetStatisticsTokenTotal(std::int32_t tokens) = 0;
  virtual std::int32_t StatisticsTextCount() = 0;
  // The statistics list's overall record (null when there is none).
  virtual TOne_text_stats_rec* StatisticsOverall() = 0;
  // The statistics list's overall entries := n, then its overall record is
  // finished (standard deviations and totals computed).
  virtual void FinishImportedStatistics(std::int32_t entries) = 0;
  // What a stop-list pass removed (types, tokens and the word-length table).
  virtual void StopListRemoved(std::int32_t types, std::int32_t tokens,
                               const std::array<std::int32_t, TCVBaseLemmaMatchCapableList::kStopListWordLengths>&
                                   word_lengths) = 0;
};

class TCVWordList;

// ---------------------------------------------------------------------------
// A row
// ---------------------------------------------------------------------------

class TWordlistEntry : public TCVBaseListObject {
 public:
  TWordlistEntry(TCVBaseDataClass* parent, bool use_Unicode);
  // Takes over the record's three texts (null texts become empty ones).
  TWordlistEntry(TCVBaseDataClass* parent, bool use_Unicode, const TWordlist_entry_rec& rec);
  ~TWordlistEntry() override;

  TCVBaseListObject* ResetData() override;
  void ChangeUnicode(bool Value) override;
  void ConvertToUnicode(std::uint16_t cp) override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  Single GetDispersion() override { return data.dispersion; }
  std::int32_t GetFreq() override { return data.f; }
  std::int32_t GetNTexts() override { return data.n_files; }
  WideString MainWordOnly(bool use_Unicode) override;
  WideString MainWordPrefix(bool use_Unicode) override;
  WideString MainWordSuffix(bool use_Unicode) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  WideString GetAWordPlusAffixesAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  WideString GetAPrefixAsString(std::int32_t TrueCol) override;
  WideString GetASuffixAsString(std::int32_t TrueCol) override;
  void SetAPrefixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  void SetASuffixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  // Row stream: see the list's stream form. Reading answers false on a short
  // stream or a bad text length (the record is left zeroed with empty texts).
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  // The head in the list's layout version, then the three texts.
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;
  std::int32_t ThisListsMainWord() override { return 0; }
  std::int32_t WordFrequency() override { return data.f; }
  // Characters of prefix + word + suffix in the list's text mode.
  std::int32_t WordLength(bool use_Unicode) override;

  // The word as stored (never null).
  const void* Word() const { return data.w; }
  // Points rec's three texts at copies of w, prefix and suffix in the
  // rows' shared text blocks (one allocation for the three; each is freed
  // on its own by the entry that takes the record over). The UTF-16 form
  // for a Unicode list, the bytes for a single-byte one.
  static void MakeRowTexts(TWordlist_entry_rec& rec, WideView w, WideView prefix, WideView suffix);
  static void MakeRowTexts(TWordlist_entry_rec& rec, std::string_view w, std::string_view prefix,
                           std::string_view suffix);
  // Replaces one of the three texts by a copy of value in the text mode.
  void SetText(void*& slot, WideView value, bool use_Unicode);

  TWordlist_entry_rec data;

  // For the sort in progress: the row's place in word order when the list
  // ranked its rows, else the index of its collation keys in the list's key
  // store.
  std::int32_t sort_slot = 0;

  // Rows come from a pool of large blocks (platform/fixed_pool.h): a list
  // holds hundreds of thousands. Derived classes of another size use the
  // general allocator.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p, std::size_t bytes) noexcept;

 private:
  TCVWordList* List() const;
  // The entry GetAWordAsString and SetAWordAsString work on for a grid row.
  TWordlistEntry* EntryForRow(std::int32_t RowNum);
  void FreeTexts();
  void EnsureTexts();

  bool unicode_ = true;
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

class TCVWordList : public TOwningList<> {
 public:
  // holder may be null: the list then uses locale 1033 and code page 1252.
  // The list starts in single-byte mode with the holder's code page.
  TCVWordList(TCorvantisholder* holder, Byte list_type, std::int32_t signature,
              TCVBaseListObjectClass entries_class = &NewEntryOf<TWordlistEntry>, IWordlistOwner* owner = nullptr);
  ~TCVWordList() override;

  IWordlistOwner* Owner() const { return fOwner; }
  void SetOwner(IWordlistOwner* owner) { fOwner = owner; }
  TCorvantisholder* Holder() const { return fHolder; }

  // --- reading rows ---------------------------------------------------------
  // A copy of the row's record. By frequency (and when the list allows
  // frequency conversion) the row is first replaced, in the caller's
  // variable too, by fFreqNums[row] when row is inside the frequency order.
  TWordlist_entry_rec WordlistData(bool by_frequency, std::int32_t& row);
  TWordlistEntry* Item(std::int32_t row) const { return static_cast<TWordlistEntry*>(GetEntry(row)); }
  // f, plus the frequencies joined into the row when full lemma processing.
  std::int32_t CorrectFreq(std::int32_t row, bool full_lemma_processing) const;
  // Sum of f over all rows.
  std::int64_t ComputedCurrentTokens() const;
  // Stores ComputedCurrentTokens as the statistics list's token total.
  void RecomputeTokens() override;
  bool DataHasAssociatedIndexData() override;

  // --- frequency order --------------------------------------------------------
  void ComputeFrequencyOrder();
  const std::vector<std::int32_t>& FreqNums() const { return fFreqNums; }
  void AfterAddingAnEntry() override;
  // The frequency order, worked out from the rows' frequencies alone.
  void AfterSorting() final;
  bool AfterSortingIsRepeatable() const override { return true; }
  std::int32_t ConvertedForFrequency(std::int32_t i, Byte window_type) override;

  // --- streams ------------------------------------------------------------------
  bool ReadFromStream(TStream& Stream) override;
  // Whether a row to be written (joined rows included) has a prefix or suffix.
  bool RowsCarryAffixes();
  // Marks the cluster rows (a space in the word, no "*") and the phrase-frame
  // rows (a space and a "*") not for saving when the owner's index cluster
  // settings omit them. SaveToStream does it first; a holder that stores the
  // number of rows written before the list calls it before counting.
  void MarkOmittedRowsNotForSaving();
  // The stored frequency order runs over the rows written only, renumbered
  // as they are written, so that the order read back fits the rows read.
  bool SaveToStream(TStream& Stream) override;

  // --- sorting and finding (word_list_ops.cpp) -----------------------------------
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void BeforeSorting() override;
  void DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) override;
  void EnsureAlphabeticalAscendingSort() override;
  void SetSortSettingsToDefault(bool clearing) override;
  void SortOnCategory(bool ascending) override;
  // Word, then prefix, then suffix against the stored base (the Find_Word
  // comparer and the fallback of sort kind 0).
  std::int32_t CompareWords(TCVBaseListObject* entry);

  // --- grid and columns (word_list_ops.cpp) ------------------------------------------
  Extended NumericalData(int ACol, int aRow) override;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  std::int32_t PredefinedSetColumnNumber() override { return kWLColSet; }
  std::int32_t LemmaWordColumn() override { return kWLColLemmas; }
  std::int32_t Cumulative_distinguisher() override { return BaseGridKind == kFrequencyGridKind ? 2 : 1; }
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  void AddJoinedWordDataToStringlist(std::int32_t aRow, TMyStreamableStringlist& aList) override;
  // The same lines with their frequencies.
  void AddJoinedWordData(std::int32_t aRow, TWordFrequencyLines& aList);

  // --- lemmas, stop lists and joining (word_list_ops.cpp) -------------------------------
  void CheckLemmas(bool adjusting_frequencies_and_zapping) override;
  void AdjustStopListWordLengths(TCVBaseListObject* entry) override;
  std::unique_ptr<TMyStreamableStringlist> LemmaListFromThisList() override;
  void TellLemmasNoLongerJoined(std::int32_t) override {}
  void JoinClusters(bool small_to_large);
  void DeleteAllTaggedWords(bool deleting_marked_words);
  TTwoStringsTwoIntegersList CheckForEqualStrings();
  void MergeEqualWords(const TTwoStringsTwoIntegers& rec);
  void AddASpaceToWordNumber(std::int32_t row);
  // Merges another word list into this one; answers the pre-merge checks.
  bool MergeWith(TCVBaseDataClass* Another) override;

  // --- import (word_list_ops.cpp) ---------------------------------------------------------
  // Rows from text lines with their frequencies; answers the token total.
  std::int32_t ImportDataFromLines(const TWordFrequencyLines& lines, std::int32_t aTotal);
  // A plain string list carries no frequencies: each line counts once.
  std::int32_t ImportDataFromStringList(TMyStreamableStringlist& list, std::int32_t aTotal) override;

  // --- rows --------------------------------------------------------------------------------
  // Frees the row's entry, then removes its slot.
  // Adds a new row (texts copied in the list's mode); answers its index.
  std::int32_t AddRow(WideView word, std::int32_t f, std::int32_t n_files = 0, WideView prefix = {},
                      WideView suffix = {}, Single dispersion = 0);
  void SetLemma_texts_checked(bool value) { lemma_texts_checked = value; }

  // --- state -------------------------------------------------------------------------------
  TWordlistClusterSettings fClusterSettings{};
  bool has_dispersion_data = false;
  bool subtract_stoplist_wordlengths = false;
  std::vector<std::int32_t> fRankOrders;

  // Whether collation keys are ready for the sort in progress.
  bool SortKeysReady() const { return fSortKeysReady; }

 protected:
  // The rows are destroyed as Remove would, and the pooled ones handed back
  // to the row pool and the text blocks a batch at a time.
  void RemoveAllRows() override;

 private:
  wordlist_settings_rec Settings();
  std::int32_t StatisticsTokenTotal();
  std::int32_t StatisticsTextCount();
  // Keys for the kinds the current sort levels use over start..finish.
  void PrepareSortKeys(std::int32_t start, std::int32_t finish);
  void DropSortKeys();
  std::string KeyOf(const void* text);
  // Ranks the rows start..finish in the order of sort kind 0 (see the top of
  // this file); false, with nothing ranked, when two of them are equal.
  bool RankWords(std::int32_t start, std::int32_t finish);
  // A frequency order that cannot be used (wrong length, a value outside the
  // rows, a row twice).
  bool FrequencyOrderIsSound() const;
  // fFreqNums without the rows SaveToStream leaves out (written is how many
  // it writes), each row numbered by its place among the rows written.
  std::vector<std::int32_t> WrittenFrequencyOrder(std::int32_t written) const;
  std::int32_t FrequencyRow(std::int32_t row);

  // Comparers of the sort kinds.
  std::int32_t CompareWordsSorting(TCVBaseListObject* entry);
  std::int32_t CompareAffixes(TWordlistEntry* e);
  std::int32_t CompareUpperCaseFirst(TCVBaseListObject* entry);
  std::int32_t CompareReverseWordEntry(TCVBaseListObject* entry);
  std::int32_t CompareWordLengthEntry(TCVBaseListObject* entry);
  std::int32_t ComparePrefix(TCVBaseListObject* entry);
  std::int32_t CompareSuffix(TCVBaseListObject* entry);
  std::int32_t CompareTexts(TCVBaseListObject* entry);
  std::int32_t CompareDispersionEntry(TCVBaseListObject* entry);
  std::int32_t CompareCategoryEntry(TCVBaseListObject* entry);
  std::int32_t CompareJoinCountEntry(TCVBaseListObject* entry);
  std::int32_t CompareComputed(TCVBaseListObject* entry);
  std::int32_t CompareCustom(TCVBaseListObject* entry);
  std::int32_t CompareLemmaEntropy(TCVBaseListObject* entry);
  std::int32_t PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number);
  Single ComputedSortValue(std::int32_t row);
  Single LemmaEntropyOf(std::int32_t row);
  WideString CustomSortLine(TWordlistEntry* e);

  TCorvantisholder* fHolder = nullptr;
  IWordlistOwner* fOwner = nullptr;
  std::vector<std::int32_t> fFreqNums;
  bool fSortKeysReady = false;
  bool fWordKeysMade = false;
  bool fReverseKeysMade = false;
  bool fWordRanksMade = false;
  std::int32_t fBaseWordRank = 0;
  // The collation keys of the sort in progress, at the rows' sort slots.
  std::vector<std::string> fWordKeys;
  std::vector<std::string> fReverseKeys;
  const std::string* fBaseWordKey = nullptr;
  const std::string* fBaseReverseKey = nullptr;

  friend class TWordlistEntry;
};

}  // namespace cv7
