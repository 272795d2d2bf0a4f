// The list every analysis list descends from (word lists, concordances,
// collocates, clusters, plots, key words...): the base list plus what
// depends on the suite's word lists.
//
// It applies the current tool's stop list, lemma lists and match list, which
// the lemmatiser library holds and walks for us; finds the entries that a set
// of search words matches; removes neighbouring duplicates; merges another
// list into this one; expresses a value as a share of a total; and writes
// and reads its entries after the base blocks of the list stream.
//
// Every check starts with an alphabetical sort, so that the exact look-ups
// of the walks use binary search. The stop check zaps with undo, the match
// check records undo actions for what it deletes, the lemma check joins
// without undo.
//
// Look-ups ignore case: the lemmatiser hands its words out capitalised
// (unless a list keeps case), so the exact look-ups and the positional
// searches of match patterns both compare without case.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "list_foundation/work_cv_base.h"

namespace cv7 {

class TSearchWordItems;

// How a concordance changes its source texts (the base list supports none).
using TModifySourceTexts = Byte;

// Progress of duplicate removal: a percentage and the kind of bar (1).
using TPercentProgressProc = std::function<void(std::int32_t percent, std::int32_t kind)>;

// Match actions.
inline constexpr Byte kMatchActionMark = 0;         // flag the matches
inline constexpr Byte kMatchActionDelete = 1;       // flag the matches deleted
inline constexpr Byte kMatchActionKeepOnly = 2;     // flag every other entry deleted
inline constexpr Byte kMatchActionClear = 3;        // clear every matched flag

// Menu tags of the match commands.
inline constexpr std::int32_t kTagMarkAnyMatches = 7;
inline constexpr std::int32_t kTagDeleteAllMatched = 156;
inline constexpr std::int32_t kTagDeleteAllUnmatched = 157;
inline constexpr std::int32_t kTagClearAllMatches = 209;

// The match action of a menu tag: "mark any matches" 0, "delete all
// matched" 1, "delete all UNmatched" 2, "clear all matches" 3; any other
// tag marks (0).
Byte TagToMatchAction(std::int32_t tag);

// Head texts, each with the list of entry indexes still to be joined into
// it. Texts are compared exactly; the index lists are owned.
class TStringlistWithIntegerList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // -1 when the text is not there.
  std::int32_t IndexOf(WideView text) const;
  // Appends text with a new empty index list; answers its index.
  std::int32_t Add(WideView text);
  const WideString& Strings(std::int32_t i) const { return items_.at(static_cast<std::size_t>(i)).first; }
  TCVLongintList& Objects(std::int32_t i) const { return *items_.at(static_cast<std::size_t>(i)).second; }
  void Clear();

 private:
  std::vector<std::pair<WideString, std::unique_ptr<TCVLongintList>>> items_;
  std::unordered_map<WideString, std::int32_t> index_;
};

class TCVBaseLemmaMatchCapableList : public TCVBaseDataClass {
 public:
  static constexpr std::size_t kStopListWordLengths = 51;

  TCVBaseLemmaMatchCapableList(TCVBaseHolder* holder, TCVBaseListObjectClass entries_class, std::int32_t signature,
                               bool in_unicode, std::uint16_t codepg, LCID lcid, Byte list_type, Byte grid_kind);
  // Descendants that own their entries free them in their own destructor:
  // the entries left here are only taken out of the list.
  ~TCVBaseLemmaMatchCapableList() override;

  // --- new virtual operations --------------------------------------------
  // One stop word of the stop-list walk: when the list holds it, it is
  // counted and flagged deleted.
  virtual void RemoveAStopListWord(WideView word, bool is_unicode, bool with_affixes, std::int32_t current,
                                   std::int32_t total);
  // Applies the current tool's lemma lists: each variant the list holds is
  // joined into its head; heads the list lacks are added as new entries.
  virtual void CheckLemmas(bool adjusting_frequencies_and_zapping);
  virtual std::int32_t FilesStillExisting();
  // A lemma list built from the entries (empty here).
  virtual std::unique_ptr<TMyStreamableStringlist> LemmaListFromThisList();
  // Indexes of the entries (never those flagged deleted) whose text in
  // Column one of the search words finds.
  virtual std::unique_ptr<TCVLongintList> ItemsWhichMatch(const TSearchWordItems* sw, LCID lcid,
                                                          std::int32_t Column, bool including_deleted);
  // The same over every entry whose text in BreakdownColumn equals
  // BreakdownMustMatch, searching its text in MainColumn.
  virtual std::unique_ptr<TCVLongintList> ItemsWhichMatchBreakdown(const TSearchWordItems* sw, LCID lcid,
                                                                   std::int32_t MainColumn,
                                                                   std::int32_t BreakdownColumn,
                                                                   WideView BreakdownMustMatch);
  // -1: not supported.
  virtual std::int32_t ModifySourceTexts(TModifySourceTexts how, char16_t SW_char, bool initials, bool dated);
  // Moves every entry of Another to the end of this list (Another ends
  // empty, its undo history dropped); answers the pre-merge checks' result.
  virtual bool MergeWith(TCVBaseDataClass* Another);

  // --- overrides ------------------------------------------------------------
  bool ReportPercent(std::int32_t percent) override;
  void ReportShortMessage(WideView text) override;
  void DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  // --- operations -------------------------------------------------------------
  // Applies the current tool's stop list; the entries found are zapped with
  // undo.
  void CheckStops();
  // Applies the current tool's match list (or match words) with the action
  // of the menu tag; answers the number of entries found.
  std::int32_t CheckMatches(std::int32_t ATag);
  // Flags deleted (with undo) every entry that duplicates the entry just
  // before it in the list's order; answers how many.
  std::int32_t RemoveDuplicates(const TPercentProgressProc& AProgress);
  // n as a share of total: per cent, per thousand or per million as the
  // display setting says; n itself for a total of 0 or another setting.
  Single AsPercentOrPPMOfTotal(Single n, std::int32_t total);
  // Replaces the custom sort strings by the lines of basis; an empty basis
  // is ignored.
  void SetCustomSorting(WideView basis);

  // --- state ------------------------------------------------------------------
  Byte fmatch_basis = 0;
  Byte fmatch_action = 0;
  std::int32_t fmatch_words_found = 0;
  TStringlistWithIntegerList TempLemmaAddList;
  void* typed_search = nullptr;
  std::int32_t raw_out_of = 0;
  double base_compare_textDate = 0;
  std::int32_t grid_number = 0;
  std::int32_t parse_compute_sort_column = 0;
  std::int32_t current_entry_loading = 0;
  std::int32_t current_entry_saving = 0;
  std::int32_t stoplist_types = 0;
  std::int32_t stoplist_tokens = 0;
  std::array<std::int32_t, kStopListWordLengths> stoplist_wordlengths{};

 protected:
  // Index of a word from a stop, lemma or match list (case ignored); a word
  // with affixes is split into its tag prefix, word and tag suffix first.
  std::int32_t FindListWord(WideView word, bool with_affixes);
  // Indexes of the entries the current tool's match words find, taken as
  // search words (docs/SEARCH-WORDS.md) with the text settings' syntax
  // characters and the list's locale. Match words the syntax refuses find
  // nothing.
  virtual std::unique_ptr<TCVLongintList> ItemsMatchingTheMatchWords(std::int32_t column);
  // Whether one of the search words finds the text (tags ignored).
  virtual bool SearchWordsFind(const TSearchWordItems* sw, LCID lcid, WideView text);

 private:
  void LemmaPairFound(WideView variant, WideView head, bool with_affixes, std::int32_t current,
                      std::int32_t total);
  void MatchWordFound(WideView word, bool with_affixes, std::int32_t current, std::int32_t total);
  void ApplyMatch(std::int32_t index);
};

// True as soon as one word of text (split at single spaces) is in the
// current tool's stop list.
bool ContainsAStopListWord(WideView text);

// The number of files in a zip archive; 0 when it does not exist or is no
// zip archive.
std::int32_t ZipArchiveFileCount(WideView file_name);

}  // namespace cv7
