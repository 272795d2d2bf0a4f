// The key-word result list: the key words of one study word list compared
// with a reference-corpus word list, one row per key word with its frequency
// in both lists, the keyness statistics and the number of texts it occurs
// in.
//
// TKeyWordList is a lemma-capable result list of list type 1 and grid kind
// 11. Its rows are TKeyWordEntry objects, each holding one TKeyword_entry_rec
// (the statistics record shared with the keyness routines) plus the row's
// word, prefix and suffix, stored as zero-terminated texts in the list's text
// mode (UTF-16 or single-byte in the list's code page) and made and freed by
// the list's string routines. The list owns its rows.
//
// The list carries the per-text statistics list of its study texts. That
// list is another engine's; the key-word list reaches it only through the
// small IKeyWordStatsList interface below, so the statistics list (or an
// adapter around it) is plugged in by whoever builds the engines together:
// a process-wide maker gives every new key-word list its own statistics
// list, and a holder may put another one in place with SetKWStats.
//
// Entry stream (one row), little-endian:
//   0  int32  freq                16 float  bic
//   4  int32  rc_freq             20 4 bytes reserved (0)
//   8  float  keyness             24 float  log_ratio
//   12 int32  n_texts             28 byte   negative, 29..43 reserved (0)
// then the row's extra string list (TMyStreamableStringlist form), then
// prefix, suffix and word, each in the unknown-length form of the list's
// text mode. Older layouts are read by the list's stored version: up to 10
// only freq, rc_freq and keyness, then the word; 11 to 22 the 44 bytes plus
// 4 unused bytes, then prefix, suffix and word (below 22 `negative` is
// taken from the sign of keyness).
//
// List stream: one reserved byte (0), the lemma-capable list stream with the
// rows (version raised to at least 23), then the statistics list's stream.
//
// Columns (heading numbers 200 + column): 0 N, 1 key word, 2 freq, 3 freq as
// a share of the study tokens, 4 texts, 5 reference freq, 6 its share of the
// reference tokens, 7 BIC, 8 log-likelihood keyness, 9 log ratio, 10 p value,
// 11 lemmas, 12 set (category); 13 and up are computed columns.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "stats_headings_dialogs/association_stats.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

class TKeyWordList;

// What the key-word list needs of the per-text statistics list of its study
// texts. The statistics list (or an adapter around it) implements it.
class IKeyWordStatsList {
 public:
  virtual ~IKeyWordStatsList() = default;
  // Number of texts (statistics entries).
  virtual std::int32_t Count() const = 0;
  // Removes every text.
  virtual void Clear() = 0;
  // The statistics list's own stream form. Neither raises.
  virtual bool SaveToStream(TStream& Stream) = 0;
  virtual bool ReadFromStream(TStream& Stream) = 0;
};

// Makes the statistics list of a new key-word list: owner, current tool's
// signature.
using TKeyWordStatsMaker = std::unique_ptr<IKeyWordStatsList> (*)(TCVBaseHolder* owner, std::int32_t signature);
// Installs the maker every key-word list created from now on uses; answers
// the one it replaces. Without a maker a new list has no statistics list.
TKeyWordStatsMaker SetKeyWordStatsMaker(TKeyWordStatsMaker maker);
TKeyWordStatsMaker GetKeyWordStatsMaker();

// Sort keys of Set1Sort.
enum TKeyWordSortKey : std::int16_t {
  kws_word = 0,            // word (locale), then prefix, then suffix; alphabetical
  kws_upper_case = 1,      // whether the word begins with an upper-case letter
  kws_reverse_word = 2,    // the reversed word
  kws_length = 3,          // length of prefix + word + suffix
  kws_freq = 4,
  kws_rc_freq = 5,
  kws_keyness = 6,         // signed keyness
  kws_abs_keyness = 7,     // absolute keyness
  kws_bic = 8,             // BIC, negated for a negative key word
  kws_log_ratio = 9,
  kws_prefix = 10,
  kws_suffix = 11,
  kws_n_texts = 12,
  kws_category = 13,
  kws_join_count = 14,
  kws_custom = 15,         // word through the custom sort order
  kws_lemma_entropy = 16,  // relative entropy of the joined lemma forms
};

// Column numbers.
inline constexpr std::int32_t kKWColN = 0;
inline constexpr std::int32_t kKWColWord = 1;
inline constexpr std::int32_t kKWColFreq = 2;
inline constexpr std::int32_t kKWColPc = 3;
inline constexpr std::int32_t kKWColTexts = 4;
inline constexpr std::int32_t kKWColRCFreq = 5;
inline constexpr std::int32_t kKWColRCPc = 6;
inline constexpr std::int32_t kKWColBIC = 7;
inline constexpr std::int32_t kKWColLogL = 8;
inline constexpr std::int32_t kKWColLogR = 9;
inline constexpr std::int32_t kKWColP = 10;
inline constexpr std::int32_t kKWColLemmas = 11;
inline constexpr std::int32_t kKWColSet = 12;
// Number of standard columns; computed columns follow.
inline constexpr std::int32_t kKWStandardColumns = 13;

// Byte size of the fixed part of a row in the entry stream.
inline constexpr std::size_t kKeywordRecordBytes = 44;
// The lowest list version written.
inline constexpr std::int32_t kKeyWordListVersion = 23;

// The word normalised through a custom sort order: each line of the order is
// one place, holding one or more spellings separated by blanks (several
// characters make a digraph); at each position of the word the longest
// spelling found is replaced by the code unit 1 + the line's index, any other
// character stays as it is. Lines that hold nothing are skipped.
WideString CustomSortNormalised(const std::vector<WideString>& order, WideView word);

// ---------------------------------------------------------------------------
// One row
// ---------------------------------------------------------------------------

class TKeyWordEntry : public TCVBaseListObject {
 public:
  TKeyWordEntry(TCVBaseDataClass* AParent, bool using_Unicode);
  // A row made from a statistics record: the numbers and the extra list are
  // taken over, rec.w, rec.prefix and rec.suffix become the row's texts in
  // the list's text mode.
  TKeyWordEntry(TCVBaseDataClass* AParent, bool using_Unicode, TKeyword_entry_rec rec);
  ~TKeyWordEntry() override;

  // --- virtual operations ----------------------------------------------------
  TCVBaseListObject* ResetData() override;
  void ChangeUnicode(bool Value) override;
  void ConvertToUnicode(std::uint16_t cp) override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) override;
  std::int32_t GetFreq() override { return data.freq; }
  std::int32_t GetNTexts() override { return data.n_texts; }
  WideString MainWordOnly(bool use_Unicode) override;
  WideString MainWordPrefix(bool use_Unicode) override;
  WideString MainWordSuffix(bool use_Unicode) override;
  // Column 1 the word; 2, 4 and 5 freq, n_texts and rc_freq in decimal; 12
  // the category; other columns as the base entry formats them.
  WideString GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_unicode) override;
  // Column 1 replaces the word; column 2 sets freq when Value is an integer;
  // column 12 sets the category; other columns are ignored.
  void SetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, WideView Value, bool use_unicode) override;
  // Column 1 only; other columns give an empty text and are not set.
  WideString GetAPrefixAsString(std::int32_t AColNum) override;
  void SetAPrefixAsString(std::int32_t ARowNum, std::int32_t AColNum, WideView Value, bool use_unicode) override;
  WideString GetASuffixAsString(std::int32_t AColNum) override;
  void SetASuffixAsString(std::int32_t ARowNum, std::int32_t AColNum, WideView Value, bool use_unicode) override;
  // Entry stream (file comment). Neither raises: any failure answers false.
  bool ReadFromStream(TStream& Stream, bool use_unicode) override;
  bool SaveToStream(TStream& Stream, bool use_unicode) override;
  std::int32_t WordFrequency() override { return data.freq; }
  // Length of prefix + word + suffix in characters of the text mode.
  std::int32_t WordLength(bool use_unicode) override;

  // --- texts in the list's mode ---------------------------------------------------
  const void* Word() const { return w; }
  const void* Prefix() const { return prefix; }
  const void* Suffix() const { return suffix; }
  // The row has a non-empty prefix or suffix.
  bool CarriesAffixes() const;

  // The statistics record. Its w, prefix and suffix stay empty while the row
  // is in a list: the row's texts are w, prefix and suffix below.
  TKeyword_entry_rec data;

 private:
  void FreeTexts();
  // A new stored text in this row's mode.
  void* NewText(WideView text) const;
  void ReplaceText(void*& slot, WideView text);

  void* w = nullptr;
  void* prefix = nullptr;
  void* suffix = nullptr;
  bool fUnicode = true;
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

class TKeyWordList : public TOwningList<> {
 public:
  // A list of grid kind 11 and list type 1 (ListType is not used), in
  // single-byte mode, with the locale and code page of the owner's text
  // settings (the settings buffer's when the owner has none); its numeric
  // data event is bound to its own NumericalData; its statistics list comes
  // from the installed maker with the current tool's signature. Make it with
  // CreateList<TKeyWordList>(...) (or Make) so that the default sort is in
  // force.
  TKeyWordList(TCVBaseHolder* APatrao, TCVBaseListObjectClass TheEntriesClass, std::int32_t signature,
               Byte ListType = 1);
  ~TKeyWordList() override;

  static std::unique_ptr<TKeyWordList> Make(TCVBaseHolder* APatrao, std::int32_t signature);

  void AfterConstruction() override;

  // --- virtual operations ------------------------------------------------------
  // After the base hook: with a custom sort order loaded, every sort level on
  // key 0 goes over to key 15.
  void BeforeSorting() override;
  // One text line per word joined to the row: prefix + word + suffix. The
  // frequencies go with AddJoinedWordData.
  void AddJoinedWordDataToStringlist(std::int32_t ARow, TMyStreamableStringlist& aList) override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void EnsureAlphabeticalAscendingSort() override;
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  using TCVBaseDataClass::Find_Word;
  std::int32_t Find_Word(const void* w) override;
  std::int32_t Find_Word(const void* w, const void* prefix, const void* suffix) override;
  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kKWColSet; }
  void Set1Sort(Byte index, std::int16_t Value) override;
  std::int32_t LemmaWordColumn() override { return kKWColLemmas; }
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void SortOnCategory(bool ascending) override;
  // Level 0 on signed keyness, descending: positive key words first, most key
  // first, negative key words last.
  void SetSortSettingsToDefault(bool clearing) override;
  std::unique_ptr<TMyStreamableStringlist> LemmaListFromThisList() override;

  // --- rows ------------------------------------------------------------------------
  // Appends a row made from rec (see TKeyWordEntry); answers its index.
  std::int32_t AddKeyword(TKeyword_entry_rec rec);
  TKeyWordEntry* Entry(std::int32_t index) const { return static_cast<TKeyWordEntry*>(GetEntry(index)); }
  // A copy of row ARow's record with its texts (the row must exist).
  void KeywordData(std::int32_t ARow, TKeyword_entry_rec& rec) const;
  // The word of row ARow, or empty when there is no such row.
  void KeywordAsString(std::int32_t ARow, WideString& s) const;
  // The numeric value of the column and the row's negative byte.
  Single NumericalDataAndNegative(std::int32_t ACol, std::int32_t ARow, bool& negative);
  // The words joined to the row with their frequencies.
  void AddJoinedWordData(std::int32_t ARow, TLemmaInfoList& aList);
  // A new list with the word of every row, in row order.
  std::unique_ptr<TMyStreamableStringlist> KWSAsStringList() const;

  // The largest number of rows kept: max_wanted of Settings, at least 1.
  std::int32_t MaxWanted() const;
  // The row count has reached MaxWanted().
  bool LimitReached() const { return Count() >= MaxWanted(); }
  // Keeps the MaxWanted() most key rows and leaves the list in signed keyness
  // order, highest first. When there are more rows, the list is sorted
  // descending on signed keyness (by_signed_keyness) or on absolute keyness,
  // and the rows from MaxWanted() on are freed. Answers the rows freed.
  std::int32_t TrimToMaxWanted(bool by_signed_keyness);
  // Nothing to do: the word list's file holds the key words. True.
  bool SavedToFileByWordList(WideView fname);

  // Text export: one line per row, the word, a tab and the frequency in the
  // user's number format, as UTF-16 little-endian with a byte-order mark and
  // CR LF line ends. The file is replaced safely; false on any failure (the
  // old file is kept then).
  bool SaveKeyWordsAsText(WideView FName);

  // --- statistics list ------------------------------------------------------------------
  IKeyWordStatsList* KWStats() const { return fKWStats.get(); }
  // Puts another statistics list in place (the old one is freed).
  void SetKWStats(std::unique_ptr<IKeyWordStatsList> stats) { fKWStats = std::move(stats); }
  // Lets go of the statistics list (the caller owns it).
  std::unique_ptr<IKeyWordStatsList> TakeKWStats() { return std::move(fKWStats); }

  // --- fields -------------------------------------------------------------------------
  TKeyword_entry_rec ftemp_KW_Rec;  // the row last asked for numeric data
  bool n_texts_identified = false;
  std::int32_t n_actually_obtained = 0;
  std::int32_t wds_considered_for_Dice = 0;
  std::int32_t wds_considered_second_pass = 0;
  Single DiceCoefficient = 0;
  CV_keywords_settings_type32 Settings;

 private:
  // Comparers of the sort keys (entry against the base of SetBase).
  std::int32_t CompareWords(TCVBaseListObject* item);
  std::int32_t CompareUpperCase(TCVBaseListObject* item);
  std::int32_t CompareReversed(TCVBaseListObject* item);
  std::int32_t CompareLength(TCVBaseListObject* item);
  std::int32_t CompareFreq(TCVBaseListObject* item);
  std::int32_t CompareRCFreq(TCVBaseListObject* item);
  std::int32_t CompareKeyness(TCVBaseListObject* item);
  std::int32_t CompareAbsKeyness(TCVBaseListObject* item);
  std::int32_t CompareBIC(TCVBaseListObject* item);
  std::int32_t CompareLogRatio(TCVBaseListObject* item);
  std::int32_t ComparePrefix(TCVBaseListObject* item);
  std::int32_t CompareSuffix(TCVBaseListObject* item);
  std::int32_t CompareNTexts(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  std::int32_t CompareJoins(TCVBaseListObject* item);
  std::int32_t CompareCustom(TCVBaseListObject* item);
  std::int32_t CompareLemmaEntropy(TCVBaseListObject* item);
  std::int32_t PositionTest(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number);

  static TCVBaseListSortCompare ComparerOfKey(std::int16_t key);
  // The set column a category sort compares.
  std::int32_t CategorySortColumn() const;
  std::int32_t RelativeEntropyBasis() const;
  // The lines of the custom sort order (refreshed when they change).
  const std::vector<WideString>& CustomOrder();
  // The texts shown in the lemma column of row ARow.
  WideString LemmaColumnText(std::int32_t ARow);
  Byte TagTreatment() const;

  std::unique_ptr<IKeyWordStatsList> fKWStats;
  std::vector<WideString> custom_order_;
  // The spellings of the custom order, longest first, with their places.
  std::vector<std::pair<WideString, char16_t>> custom_tokens_;
};

}  // namespace cv7
