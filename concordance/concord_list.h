// The concordance list: the result list of concordance lines
// (TConcordanceEntry, concord_entry.h) that a concordance holder owns. On top
// of the lemma-capable list it sorts lines by the words at given positions
// around the node and by some twenty other keys, gives callers the record of
// a row, answers numeric columns, removes stop-list words, merges another
// concordance and streams itself.
//
// The list knows its holder only through IConcordanceListOwner (below): the
// concordance settings, the file-name list, and what the lines need of the
// search words, the reference word list and the lemma list. The search-word
// sets themselves live in the general package; nothing here includes them.
//
// Sorting. Each of three levels holds a sort code (the settings' sort keys):
// 0..10 the word at position 45..55 (SpanOfSortCode), 11..30 the other keys
// of a line, above 30 the base list's column sort. Before a sort the key of
// every line is computed once per level: the collation key of the word at the
// position (ICU, the list's locale and the level's case flags) or of the mean
// word rank's digits, an integer, a float or a text; lines are then ordered
// by a stable sort, so lines with equal keys keep their order. A text made
// only of ASCII characters is keyed without the collator where the
// collator's ASCII order allows (ascii_sort_keys.h), in the same order.
//
// List stream: the lemma-capable list (entries by concord_entry.h; version
// 24 at least), then 192 spare bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "concordance/concord_entry.h"
#include "concordance/concord_line_store.h"
#include "concordance/concord_tagging.h"
#include "concordance/source_text_edits.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

class TConcordFilenamelist;
class TConcordanceList;

// The sort code of a concordance sort level.
using concordance_sort_type = Byte;
inline constexpr concordance_sort_type kSortFirstPosition = 0;   // L5
inline constexpr concordance_sort_type kSortNode = 5;            // the search word
inline constexpr concordance_sort_type kSortLastPosition = 10;   // R5
inline constexpr concordance_sort_type kSortContextWord = 11;
inline constexpr concordance_sort_type kSortSet = 12;
inline constexpr concordance_sort_type kSortFileName = 13;
inline constexpr concordance_sort_type kSortDate = 14;
inline constexpr concordance_sort_type kSortTagContext = 15;
inline constexpr concordance_sort_type kSortTagDistance = 16;
inline constexpr concordance_sort_type kSortPercent = 17;
inline constexpr concordance_sort_type kSortWordNum = 18;
inline constexpr concordance_sort_type kSortSentence = 19;
inline constexpr concordance_sort_type kSortSection = 25;
inline constexpr concordance_sort_type kSortPosInSection = 26;
inline constexpr concordance_sort_type kSortMeanWordRank = 27;
inline constexpr concordance_sort_type kSortHighlights = 28;
inline constexpr concordance_sort_type kSortWholeLine = 29;
inline constexpr concordance_sort_type kSortBytePosition = 30;

// The position a position sort (codes 0..10) sorts on: 45 + code (45..55);
// larger codes give 55.
TConcordance_span_type SpanOfSortCode(concordance_sort_type code);

// What the list needs of its holder.
class IConcordanceListOwner {
 public:
  virtual ~IConcordanceListOwner() = default;
  virtual const TConcSettingsRec32& ConcSettings() const = 0;
  // The holder's list of texts with hits; null when it has none.
  virtual TConcordFilenamelist* FilenameList() = 0;
  // Whether the concordance file's search words kept their tag information;
  // when they did not, a line read back takes its tag flag from here. False
  // for a search-word number outside the set.
  virtual bool SearchWordsSavedWithTagInfo() const { return true; }
  virtual bool SearchWordContainsTag(std::int32_t sw_number, bool& contains) const {
    (void)sw_number;
    contains = false;
    return false;
  }
  // The reference-corpus word list for the mean word rank: whether one is
  // loaded, its number of entries, and a word's rank (false when absent).
  virtual bool LoadedAReferenceCorpusWordlist() const { return false; }
  virtual std::int32_t ReferenceWordCount() const { return 0; }
  virtual bool ReferenceWordRank(WideView word, std::int32_t& rank) const {
    (void)word;
    rank = 0;
    return false;
  }
  // The lemma list of the current tool: whether one is used, and the head
  // of a word (false when the word is in no lemma).
  virtual bool UsesLemmaList() const { return false; }
  // Whether a text is among the current chosen texts: only those may be
  // modified (ModifySourceTexts). None without a holder that says so.
  virtual bool IsChosenText(WideView full_name) const {
    (void)full_name;
    return false;
  }
  virtual bool LemmaHeadOf(WideView word, WideString& head) const {
    (void)word;
    head.clear();
    return false;
  }
};

// A chosen collocate to highlight.
struct TConcordanceHighlightRec {
  bool active = false;
  bool all = false;
  bool only_left = false;
  bool only_right = false;
  std::int32_t sw_number = 0;
  std::int32_t instances = 0;
  WideString colloc_w;
  TConcordance_span_type span_pos = 0;
};

class TConcordanceList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 10;
  static constexpr Byte kGridKind = 10;
  static constexpr std::int32_t kLowestVersionWritten = 24;
  static constexpr std::size_t kSpareColoursBytes = 192;
  // Lines at least this wide are never read again from their text.
  static constexpr std::int32_t kWideEnoughLine = 5000;

  TConcordanceList(IConcordanceListOwner* owner, TCVBaseHolder* holder, bool in_unicode, std::uint16_t code_page,
                   LCID lcid, std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TConcordanceList() override;
  static std::unique_ptr<TConcordanceList> Make(IConcordanceListOwner* owner, bool in_unicode,
                                                std::uint16_t code_page, LCID lcid, std::int32_t signature);
  void AfterConstruction() override;

  // --- lines -------------------------------------------------------------------
  // Appends a line (the entry takes the record); answers its index. Its
  // characters go to the list's line store (concord_line_store.h);
  // position: where the line's cut begins in its text (-1 unknown).
  std::int32_t AddLine(TConcordEntryRec d, std::int64_t position = -1);
  // Bytes the line store holds (the lines' characters).
  std::size_t LineStoreBytes() const { return line_store_.Bytes(); }
  // The store itself, for a worker to lend its own to the list of each
  // text it searches.
  TConcordLineStore& LineStore() { return line_store_; }
  TConcordanceEntry* Entry(std::int32_t i) const { return static_cast<TConcordanceEntry*>(GetEntry(i)); }
  // The record of a row (a copy, parts included). Lines are not read again
  // from their texts here: that needs the search over buffers.
  TConcordEntryRec ConcordData(std::int32_t ARow);
  // The text of a line's node.
  WideString NodeText(const TConcordEntryRec& line) const;
  // A copy of the word at a position of a line (see the file comment of
  // WordAtPosition in the source), or empty; found_in_lemma_list reports a
  // lemma look-up that succeeded.
  WideString WordAtPosition(const TConcordEntryRec& line, std::int32_t position, bool& found_in_lemma_list) const;
  // The same from the line's text already as UTF-16 (text: the line's
  // characters, possibly capitalised, of the same length).
  WideString WordAtPosition(const TConcordEntryRec& line, WideView text, std::int32_t position,
                            bool& found_in_lemma_list) const;

  // --- overrides ---------------------------------------------------------------
  using TCVBaseDataClass::Add;
  std::int32_t Add(TCVBaseListObject* entry) override;
  bool CanRemoveEntry(std::int32_t) override { return true; }
  std::int32_t Cumulative_distinguisher() override { return -1; }
  bool DisplayAsTextOnly() override { return false; }
  WideString ALineAsTextOnly(WideView aline) override;
  std::int32_t SaveAsCharacters() override;
  std::int32_t PredefinedSetColumnNumber() override { return 2; }
  Extended NumericalData(int ACol, int aRow) override;
  void EnsureAlphabeticalAscendingSort() override;
  void SortAlphabeticallyAscending() override;
  void SetSortSettingsToDefault(bool clearing) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) override;
  using TCVBaseDataClass::Find_Word;
  std::int32_t Find_Word(const void* w) override;
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  // Every line whose node equals word ignoring case is flagged deleted and
  // counted in the stop-list tokens.
  void RemoveAStopListWord(WideView word, bool is_unicode, bool with_affixes, std::int32_t current,
                           std::int32_t total) override;
  bool MergeWith(TCVBaseDataClass* Another) override;
  // Marks each hit of a set (set column text) or joins each multi-word hit
  // with joiner in the source texts (source_text_edits.h for what is
  // checked first); dated changes are recorded. Lines after an insertion in
  // the same text move by the bytes inserted. Answers the lines changed.
  // editor: the run's backups and record (null: one with the default record).
  std::int32_t ModifySourceTexts(TModifySourceTexts how, char16_t joiner, WideView initials, bool dated,
                                 TSourceTextEditor* editor);
  // The same with modification_initials when initials is true.
  std::int32_t ModifySourceTexts(TModifySourceTexts how, char16_t SW_char, bool initials, bool dated) override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  // --- sorting ---------------------------------------------------------------------
  void Set2Sorts(concordance_sort_type one, concordance_sort_type two);
  void Set3Sorts(concordance_sort_type one, concordance_sort_type two, concordance_sort_type three);
  void CompleteResort(std::int32_t TrueCol, bool with_undo);
  void TryToSetCaseSensitivity(Byte index);
  // Level i ascends when its code is below 12 or is 28 or 29.
  void SetSortDirections();
  concordance_sort_type SortCode(Byte level) const { return level < kSortLevels ? sort_codes_[level] : 0; }

  // --- display (concord_display.cpp) -------------------------------------------------
  // A line as shown: its text and where the node stands in it (index from 0)
  // with its length. The coloured spans go to SortAndTagPosList.
  struct TDisplayLine {
    WideString text;
    std::int32_t node_at = 0;
    std::int32_t node_length = 0;
  };
  // display_options: the settings' display byte (bit 0 hides tag-file tags,
  // bit 3 only the node's sentence, bit 4 only the stretch between the
  // only-on and only-off tags); hide_options: bit 0 unwanted tags, bits 1..4
  // sentence, paragraph, heading and section markers.
  TDisplayLine DisplayLine(std::int32_t row, Byte display_options, Byte hide_options, bool blank_search_word);
  // Centres a display text on its node in the settings' line width: sets
  // centre_pos and left_padding and answers the text shown.
  WideString CentredDisplayText(const TDisplayLine& line);
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // Characters that end a sentence for the sentence-only display; empty: the
  // standard "!", "." and "?".
  WideString custom_sentence_ends;

  // --- highlights and limits ----------------------------------------------------------
  void ClearHighlightRec();
  void ClearHighlightCollocFreqs();
  std::int32_t HighlightedCollocateCount(std::int32_t row);
  // Lines >= round(fsearch_words_to_seek x maximum), the product in 64 bits.
  bool HitLimitReached(std::int32_t maximum_per_search_word) const;
  void ChangeTagColours(const std::vector<TextTagRec>& tags);
  // Gives the file-name list, line by line, filename_num_original - 1 as an
  // original number, unless it already knows its numbers.
  void RebuildFilenameFilenumbersFromConcLines(TConcordFilenamelist& names);
  bool AnyUnknownAverageWordFrequency() const { return false; }

  IConcordanceListOwner* Owner() const { return owner_; }
  // The holder's settings, or the defaults when there is no holder.
  const TConcSettingsRec32& Settings() const;
  TConcordFilenamelist* FilenameList() const { return owner_ ? owner_->FilenameList() : nullptr; }

  // --- fields -----------------------------------------------------------------------
  WideString tag_string_only_on;
  WideString tag_string_only_off;
  std::array<std::uint32_t, kSortLevels> fSpecialCmpFlags{};
  std::int32_t fsearch_words_to_seek = 1;
  std::int32_t fFattest_hit = 0;
  TConcordance_span_type fcurrentsort_span = kNodeSpan;
  std::array<bool, 2> fAtFileEdge{};
  std::array<std::uint8_t, kSpareColoursBytes> fSpare_colours{};
  bool ShowNumColsasPercent = false;
  bool fHasTagFileData = false;
  TConcordanceHighlightRec HighlightRec;
  TSortAndTagMergedList SortAndTagPosList;
  TSortInfoRecList display_context_sorts;
  bool Dud_CNC_Filenames_found = false;
  bool concordance_textOnly = false;
  bool releia_arquivo = false;
  std::int32_t centre_pos = 0;
  std::int32_t left_padding = 0;
  bool sw_limit_reached = false;
  std::vector<std::int32_t> sws_found_counter = std::vector<std::int32_t>(1, 0);
  // The user's initials for tags written into source texts.
  WideString modification_initials;

 private:
  // One line's key at one level, computed before a sort.
  enum class TKeyKind { bytes, number, real, date };
  struct TSortKey {
    std::string bytes;  // a collation key: ordered as its texts compare
    std::int64_t number = 0;
    double real = 0;
    // bytes is a key of ascii_sort_keys.h, comparable only with another.
    bool ascii = false;
  };
  static TKeyKind KeyKindOf(concordance_sort_type code);
  static std::int32_t CompareKeys(TKeyKind kind, const TSortKey& a, const TSortKey& b);
  // The key of row's line at a sort level; with ascii_keys, a text key of
  // ASCII characters alone is made without the collator (TSortKey::ascii).
  TSortKey KeyOf(std::int32_t row, TConcordanceEntry& e, Byte level, bool ascii_keys = false);
  void CollationKeyOf(const TConcordText& text, std::int32_t from, std::int32_t length, LCID lcid, std::uint32_t flags,
                      bool ascii_keys, TSortKey& key) const;
  void CollationKeyOf(WideView text, LCID lcid, std::uint32_t flags, bool ascii_keys, TSortKey& key) const;
  void StableSortRange(std::int32_t start, std::int32_t finish);
  std::int32_t CompareByKey(TCVBaseListObject* entry);
  std::int32_t CompareLineText(TCVBaseListObject* entry);
  std::int32_t PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number);
  // Number of a line's text in the file-name list (0-based), checked: -1
  // when the list has no such text.
  std::int32_t TextRowOf(const TConcordEntryRecBase& line) const;
  // One line's change; the bytes inserted go to inserted.
  bool ModifyOneSourceText(std::int32_t row, TModifySourceTexts how, char16_t joiner, WideView initials,
                           const WideString& stamp, std::int32_t changes, TSourceTextEditor& editor,
                           std::int64_t& inserted);

  IConcordanceListOwner* owner_ = nullptr;
  TConcordLineStore line_store_;
  std::array<concordance_sort_type, kSortLevels> sort_codes_{};
  TSortKey base_key_;
};

// The line's mean word rank in the reference word list: the words of the line
// (split at spaces, trimmed, stripped of non-letters at both ends; empty
// words and words beginning with an upper-case letter skipped), each ranked
// by the reference list (its entries + 1000 when absent); the mean rounded
// half to even. 1 without a reference list.
std::int32_t MeanWordRankOfLine(const TConcordanceEntry& entry);

}  // namespace cv7
