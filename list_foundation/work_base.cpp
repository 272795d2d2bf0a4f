/*
 * Runs the lemma, stop word and match passes over a word list, along with searching, duplicate
 * removal and merging. The passes sort the list alphabetically, then look words up and act on
 * entries by index. Those indexes hold only while the order stands, so entries are flagged or
 * appended during a pass, and zapping or sorting again waits until its end. The pass counters and
 * TempLemmaAddList are members reset at the start of a pass, so two passes on one list must not
 * overlap.
 */
#include "list_foundation/work_base.h"

#include <algorithm>
#include <filesystem>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/search_engines.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

void SharedPercent(std::int32_t percent) {
  if (TProgressClass* progress = ProgressObject()) progress->ThisPercent(percent);
}

// Widens to 64 bits before multiplying, since 30,000,000 * 100 no longer fits in 32 bits. The
// division truncates, so 3 of 8 gives 37, and a total of zero or less gives 0.
std::int32_t PercentOf(std::int32_t current, std::int32_t total) {
  return total > 0 ? static_cast<std::int32_t>(std::int64_t{current} * 100 / total) : 0;
}

// A word with tags: a leading run of "<...>" tags is its prefix, a trailing
// run its suffix, the rest the word.
struct TAffixedWord {
  WideView prefix;
  WideView word;
  WideView suffix;
};

// Takes tags from the front first, then from the back, never crossing the front part.
// "<w><b>cat</b>" gives prefix "<w><b>", word "cat" and suffix "</b>". Text made only of tags ends
// up wholly in the prefix with an empty word. The three views point into text and are valid only
// as long as it is.
TAffixedWord SplitAffixedWord(WideView text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == u'<') {
    const std::size_t close = text.find(u'>', start);
    // An opening bracket without a closing one is ordinary text and stays in the word.
    if (close == WideView::npos) break;
    start = close + 1;
  }
  std::size_t end = text.size();
  while (end > start && text[end - 1] == u'>') {
    const std::size_t open = text.rfind(u'<', end - 1);
    // In "<b>cat>" the last bracket would pair with the one at 0, inside the prefix; stopping here
    // keeps "cat>" as the word.
    if (open == WideView::npos || open < start) break;
    end = open;
  }
  return {text.substr(0, start), text.substr(start, end - start), text.substr(end)};
}

// Gives an entry (and every entry joined into it) a new list.
void Reparent(TCVBaseListObject* entry, TCVBaseDataClass* list) {
  entry->SetParentAs(list);
  // Joined entries may have joins of their own, so the recursion goes down the whole tree; an
  // entry left out would still name the old list as its parent.
  if (const TJoinlist* joins = entry->OwnJoinlist())
    for (TCVBaseListObject* joined : joins->items)
      if (joined) Reparent(joined, list);
}

}  // namespace

Byte TagToMatchAction(std::int32_t tag) {
  switch (tag) {
    case kTagDeleteAllMatched:
      return kMatchActionDelete;
    case kTagDeleteAllUnmatched:
      return kMatchActionKeepOnly;
    case kTagClearAllMatches:
      return kMatchActionClear;
    default:
      return kMatchActionMark;
  }
}

// ---------------------------------------------------------------------------
// Head texts with their index lists
// ---------------------------------------------------------------------------

std::int32_t TStringlistWithIntegerList::IndexOf(WideView text) const {
  const auto it = index_.find(WideString(text));
  return it == index_.end() ? -1 : it->second;
}

std::int32_t TStringlistWithIntegerList::Add(WideView text) {
  // The count before the append is the new item's index. Add does not look for an equal text
  // already present, which is why LemmaPairFound asks IndexOf first.
  const auto i = Count();
  items_.emplace_back(WideString(text), std::make_unique<TCVLongintList>());
  index_.emplace(WideString(text), i);
  return i;
}

void TStringlistWithIntegerList::Clear() {
  // Both containers must be emptied together, or IndexOf would answer positions that items_ no
  // longer has.
  items_.clear();
  index_.clear();
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TCVBaseLemmaMatchCapableList::TCVBaseLemmaMatchCapableList(TCVBaseHolder* holder,
                                                           TCVBaseListObjectClass entries_class,
                                                           std::int32_t signature, bool in_unicode,
                                                           std::uint16_t codepg, LCID lcid, Byte list_type,
                                                           Byte grid_kind)
    : TCVBaseDataClass(holder, entries_class, grid_kind, list_type, in_unicode, codepg, lcid, signature) {
  fList_type = list_type;
}

TCVBaseLemmaMatchCapableList::~TCVBaseLemmaMatchCapableList() {
  TempLemmaAddList.Clear();
  ClearButNotGridHeadings();
}

// ---------------------------------------------------------------------------
// Base behaviour of the new virtual operations
// ---------------------------------------------------------------------------

std::int32_t TCVBaseLemmaMatchCapableList::FilesStillExisting() { return 0; }

std::unique_ptr<TMyStreamableStringlist> TCVBaseLemmaMatchCapableList::LemmaListFromThisList() {
  return std::make_unique<TMyStreamableStringlist>();
}

std::int32_t TCVBaseLemmaMatchCapableList::ModifySourceTexts(TModifySourceTexts, char16_t, bool, bool) {
  return -1;
}

bool TCVBaseLemmaMatchCapableList::ReportPercent(std::int32_t percent) {
  SharedPercent(percent);
  return false;
}

void TCVBaseLemmaMatchCapableList::ReportShortMessage(WideView text) {
  if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(text);
}

void TCVBaseLemmaMatchCapableList::DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish,
                                           bool with_undo) {
  SharedPercent(0);
  TCVBaseDataClass::DoASort(ATrueCol, start, finish, with_undo);
}

bool TCVBaseLemmaMatchCapableList::SaveToStream(TStream& Stream) {
  // The base part comes before the entries block, and ReadFromStream must keep that order. If the
  // base part fails, the entries block is not attempted.
  return TCVBaseDataClass::SaveToStream(Stream) && SaveEntriesBlock(Stream);
}

bool TCVBaseLemmaMatchCapableList::ReadFromStream(TStream& Stream) {
  return TCVBaseDataClass::ReadFromStream(Stream) && ReadEntriesBlock(Stream);
}

std::int32_t TCVBaseLemmaMatchCapableList::FindListWord(WideView word, bool with_affixes) {
  if (!with_affixes) return Find_WordStr(word, false);
  const TAffixedWord parts = SplitAffixedWord(word);
  return Find_WordStr(parts.word, parts.prefix, parts.suffix, false);
}

// ---------------------------------------------------------------------------
// Lemmas
// ---------------------------------------------------------------------------

void TCVBaseLemmaMatchCapableList::LemmaPairFound(WideView variant, WideView head, bool with_affixes,
                                                  std::int32_t current, std::int32_t total) {
  SharedPercent(PercentOf(current, total));
  const std::int32_t v = FindListWord(variant, with_affixes);
  // A variant that is not in the list has nothing to join, so the pair is dropped before its head
  // is looked up.
  if (v < 0) return;
  const std::int32_t h = FindListWord(head, with_affixes);
  if (h >= 0) {
    Join(h, v, false);
    return;
  }
  // The head is not in the list, so the variant's index waits under the head's text. If "went" at
  // 40 and "goes" at 12 both name a missing "go", one item "go" collects 40 and 12, and
  // CheckLemmas later adds a single entry for both.
  std::int32_t k = TempLemmaAddList.IndexOf(head);
  if (k < 0) k = TempLemmaAddList.Add(head);
  TempLemmaAddList.Objects(k).AddOne(v);
}

void TCVBaseLemmaMatchCapableList::CheckLemmas(bool) {
  SharedPercent(0);
  TempLemmaAddList.Clear();
  // Must come before the traversal: LemmaPairFound stores entry indexes in TempLemmaAddList, and a
  // sort between storing and joining would make them point at other entries.
  DoAlphabeticalAscendingSort();
  lemma_entries_added = 0;
  TraverseLemmasDoing(current_tool_var,
                      [this](WideView variant, WideView head, bool with_affixes, std::int32_t current,
                             std::int32_t total) { LemmaPairFound(variant, head, with_affixes, current, total); });
  // New entries go to the end, so the indexes kept for them stay valid.
  for (std::int32_t k = 0; k < TempLemmaAddList.Count(); ++k) {
    // AddAWordEntry counts the new entry in lemma_entries_added.
    const std::int32_t head = AddAWordEntry(TempLemmaAddList.Strings(k));
    const TCVLongintList& variants = TempLemmaAddList.Objects(k);
    for (std::int32_t j = 0; j < variants.Count(); ++j) Join(head, variants.GetAValue(j), false);
  }
  TempLemmaAddList.Clear();
  // Only added heads disturb the alphabetical order, as they were appended at the end. If every
  // head was already present, the second sort is skipped.
  if (lemma_entries_added > 0) {
    SharedPercent(0);
    DoAlphabeticalAscendingSort();
  }
}

// ---------------------------------------------------------------------------
// Stops
// ---------------------------------------------------------------------------

void TCVBaseLemmaMatchCapableList::RemoveAStopListWord(WideView word, bool, bool with_affixes,
                                                       std::int32_t current, std::int32_t total) {
  SharedPercent(PercentOf(current, total));
  const std::int32_t i = FindListWord(word, with_affixes);
  if (i < 0) return;
  // The type count, word lengths and token total are taken from the entry before it is flagged,
  // while it is still an ordinary member of the list.
  TCVBaseListObject* entry = GetEntry(i);
  ++stoplist_types;
  AdjustStopListWordLengths(entry);
  stoplist_tokens += entry->WordFrequency();
  SetDeleted(i, true);
}

void TCVBaseLemmaMatchCapableList::CheckStops() {
  SharedPercent(0);
  DoAlphabeticalAscendingSort();
  stoplist_types = 0;
  stoplist_tokens = 0;
  stoplist_wordlengths.fill(0);
  TraverseStopsDoing(current_tool_var, [this](WideView word, bool with_affixes, std::int32_t current,
                                              std::int32_t total) {
    RemoveAStopListWord(word, true, with_affixes, current, total);
  });
  // Removal waits until the traversal is over. Zapping inside the callback would shift the entries
  // while later stop words are still being looked up.
  Zap(true);
}

// ---------------------------------------------------------------------------
// Matches
// ---------------------------------------------------------------------------

void TCVBaseLemmaMatchCapableList::ApplyMatch(std::int32_t index) {
  // Counts calls, whatever the action then does to the entry. CheckMatches resets the counter
  // first and returns its final value.
  ++fmatch_words_found;
  switch (fmatch_action) {
    case kMatchActionMark:
      SetMatched(index, true);
      break;
    case kMatchActionDelete:
      SetDeleted(index, true);
      break;
    case kMatchActionKeepOnly:
      // Lifts the deletion flag that CheckMatches put on the entries beforehand, so a hit here
      // means the entry is kept.
      SetDeleted(index, false);
      break;
    default:
      break;
  }
}

void TCVBaseLemmaMatchCapableList::MatchWordFound(WideView word, bool with_affixes, std::int32_t current,
                                                  std::int32_t total) {
  SharedPercent(PercentOf(current, total));
  if (word.empty()) return;
  const bool is_number = word.front() == u'#';
  const bool leading_star = word.front() == u'*';
  const bool trailing_star = word.back() == u'*';
  // A plain word takes the direct lookup and affects at most one entry. A leading # or a star at
  // either end needs the scan below, which can hit many; with_affixes matters only for the direct
  // lookup.
  if (!is_number && !leading_star && !trailing_star) {
    const std::int32_t i = FindListWord(word, with_affixes);
    if (i >= 0) ApplyMatch(i);
    return;
  }
  WideView pattern = word;
  // Each star removed frees that end of the pattern: "*ing" searches for "ing" with the start open
  // and the end fixed, "un*" the reverse. The # is left in the pattern and reported through
  // is_number.
  if (leading_star) pattern.remove_prefix(1);
  // A lone "*" is both leading and trailing, and is already gone after the first removal; the
  // empty test stops a second removal from an empty view.
  if (trailing_star && !pattern.empty() && pattern.back() == u'*') pattern.remove_suffix(1);
  std::int32_t row = 0;
  while (row < Count()) {
    const std::int32_t hit = Find_PosWordStr(pattern, false, !leading_star, !trailing_star, is_number, row);
    if (hit < 0) break;
    ApplyMatch(hit);
    // Resuming one row past the hit guarantees progress, so the loop ends even when every row
    // matches.
    row = hit + 1;
  }
}

std::unique_ptr<TCVLongintList> TCVBaseLemmaMatchCapableList::ItemsMatchingTheMatchWords(std::int32_t column) {
  textsett_rec32 text_settings;
  GetTextSettings(text_settings);
  TSearchWordItems match_words(text_settings.SearchSyntaxArray(), GetLCID());
  // Blank input never reaches AddedSearchWords and is not logged; match_words stays empty, and
  // ItemsWhichMatch then answers an empty list.
  const WideString typed = GetMatchFiftyWidechar(current_tool_var);
  // Match words the search syntax refuses match nothing (the refusal is logged).
  if (!TrimView(typed).empty() && !match_words.AddedSearchWords(typed))
    AddToLogFile(u"Match words not understood: " + typed);
  return ItemsWhichMatch(&match_words, GetLCID(), column, true);
}

std::int32_t TCVBaseLemmaMatchCapableList::CheckMatches(std::int32_t ATag) {
  SharedPercent(0);
  DoAlphabeticalAscendingSort();
  fmatch_words_found = 0;
  fmatch_action = TagToMatchAction(ATag);
  // Keeping only the matches works by inversion: every entry is flagged deleted first, with undo,
  // and the hits from MatchWordFound then clear their own flags.
  if (fmatch_action == kMatchActionKeepOnly)
    for (std::int32_t i = 0; i < Count(); ++i) SetDeletedWithUndo(i, true);
  // Clearing needs no match words, so it leaves before the basis is read and reports 0.
  if (fmatch_action == kMatchActionClear) {
    UnmatchAll();
    return 0;
  }
  const std::int32_t column = MainWordColumnOfFirstEntry();
  fmatch_basis = GetMatchBasis(current_tool_var);
  // Basis 0 walks the stored match words and acts on each hit through ApplyMatch. Basis 1 collects
  // the entries matching the typed words first and then acts on them as one range. With another
  // basis no words are looked up.
  if (fmatch_basis == 0) {
    TraverseMatchesDoing(current_tool_var, [this](WideView word, bool with_affixes, std::int32_t current,
                                                  std::int32_t total) {
      MatchWordFound(word, with_affixes, current, total);
    });
  } else if (fmatch_basis == 1) {
    std::unique_ptr<TCVLongintList> found = ItemsMatchingTheMatchWords(column);
    fmatch_words_found += found->Count();
    if (found->Count() > 0) {
      switch (fmatch_action) {
        case kMatchActionMark:
          MatchARange(found.get(), true, true);
          break;
        case kMatchActionDelete:
          DeleteARange(*found, true, true);
          break;
        case kMatchActionKeepOnly:
          DeleteARange(*found, true, false);
          break;
        default:
          break;
      }
    }
  }
  return fmatch_words_found;
}

// ---------------------------------------------------------------------------
// Search words
// ---------------------------------------------------------------------------

bool TCVBaseLemmaMatchCapableList::SearchWordsFind(const TSearchWordItems* sw, LCID lcid, WideView text) {
  // Without search words nothing matches. Each call builds its own engine, so for testing a whole
  // list ItemsWhichMatch is the cheaper way.
  if (sw == nullptr || sw->Count() == 0) return false;
  TWLSearchAndDo engine(lcid);
  engine.SetSearchItems(sw);
  return engine.AnyFoundIgnoringTags(text);
}

std::unique_ptr<TCVLongintList> TCVBaseLemmaMatchCapableList::ItemsWhichMatch(const TSearchWordItems* sw,
                                                                              LCID lcid, std::int32_t Column,
                                                                              bool) {
  auto result = std::make_unique<TCVLongintList>();
  if (sw == nullptr || sw->Count() == 0) return result;
  // One engine for the whole list: it keeps its index of the search words
  // and its scratch from entry to entry.
  TWLSearchAndDo engine(lcid);
  engine.SetSearchItems(sw);
  const std::int32_t n = Count();
  WideString buffer;
  for (std::int32_t i = 0; i < n; ++i) {
    MyYieldProcess();
    // Entries flagged deleted never enter the result, so callers that flag entries beforehand
    // affect what is found. The indexes come out ascending, each at most once.
    if (GetDeleted(i)) continue;
    if (i % 1024 == 0) SharedPercent(PercentOf(i, n));
    buffer = GetWordAsString(i, Column);
    buffer += u' ';
    if (engine.AnyFoundIgnoringTags(buffer)) result->AddOne(i);
  }
  return result;
}

std::unique_ptr<TCVLongintList> TCVBaseLemmaMatchCapableList::ItemsWhichMatchBreakdown(
    const TSearchWordItems* sw, LCID lcid, std::int32_t MainColumn, std::int32_t BreakdownColumn,
    WideView BreakdownMustMatch) {
  auto result = std::make_unique<TCVLongintList>();
  if (sw == nullptr || sw->Count() == 0) return result;
  TWLSearchAndDo engine(lcid);
  engine.SetSearchItems(sw);
  const std::int32_t n = Count();
  WideString buffer;
  for (std::int32_t i = 0; i < n; ++i) {
    MyYieldProcess();
    // The breakdown column must equal the wanted text exactly, and this comparison spares the
    // search engine the other rows. Deleted entries are not filtered out here, unlike in
    // ItemsWhichMatch.
    if (GetWordAsString(i, BreakdownColumn) != BreakdownMustMatch) continue;
    if (i % 1024 == 0) SharedPercent(PercentOf(i, n));
    buffer = GetWordAsString(i, MainColumn);
    buffer += u' ';
    if (engine.AnyFoundIgnoringTags(buffer)) result->AddOne(i);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Duplicates, merging, shares, custom sorting
// ---------------------------------------------------------------------------

std::int32_t TCVBaseLemmaMatchCapableList::RemoveDuplicates(const TPercentProgressProc& AProgress) {
  SetListBusy(false);
  // Sorting brings equal words together, so each base entry need only be compared with the run
  // directly after it.
  SortAlphabeticallyAscending();
  SetListBusy(true);
  std::int32_t n = 0;
  std::int32_t i = 0;
  while (i < Count() - 1) {
    MyYieldProcess();
    // An entry already deleted cannot serve as the base, or its live copies would all be removed.
    // In panic mode the remaining rows are passed over without comparison, so the busy flag is
    // still reset at the end.
    if (GetDeleted(i) || panic_mode.load() != 0) {
      ++i;
      continue;
    }
    const std::int32_t step = Count() / 100;
    // Below 100 entries step is 0; testing it first prevents a modulo by zero, and no progress is
    // reported.
    if (step > 0 && AProgress && i % step == 0) AProgress(PercentOf(i, Count()), 1);
    TCVBaseListObject* base = GetEntry(i);
    std::int32_t j = i + 1;
    while (j < Count() && GetEntry(j)->Duplicates(base, OperatingInUnicode())) {
      SetDeletedWithUndo(j, true);
      ++n;
      ++j;
    }
    // With A, A, A, B the inner loop stops at j = 3 with two deletions. The walk resumes at 2,
    // passes that deleted entry and ends at 3, the last row.
    i = (j > i + 1) ? j - 1 : i + 1;
  }
  SetListBusy(false);
  return n;
}

bool TCVBaseLemmaMatchCapableList::MergeWith(TCVBaseDataClass* Another) {
  // Merging a list with itself is refused because the loop would append to the very list it is
  // walking.
  if (!Another || Another == this) return false;
  const bool result = DonePreMergeChecks(Another);
  for (std::int32_t i = 0; i < Another->Count(); ++i) {
    MyYieldProcess();
    TCVBaseListObject* entry = Another->GetEntry(i);
    if (!entry) continue;
    Reparent(entry, this);
    Add(entry);
    // The entry now belongs to this list, so the other one must let go of it. Its slot is emptied
    // rather than removed, which keeps the index i valid; Pack closes the gaps after the loop.
    Another->PutEntry(i, nullptr);
  }
  Another->Pack();
  // Its undo actions would reach entries that now belong to this list.
  Another->ReplaceUndoList();
  return result;
}

Single TCVBaseLemmaMatchCapableList::AsPercentOrPPMOfTotal(Single n, std::int32_t total) {
  // A zero total would mean dividing by zero, so the raw number comes back. Otherwise 5 of 2000
  // gives 0.25 in mode 0 (percent), 2.5 in mode 1 (per thousand) and 2500 in mode 2 (per million).
  if (total == 0) return n;
  switch (GetDisplayWordsPerMillion()) {
    case 0:
      return n * 100 / static_cast<Single>(total);
    case 1:
      return n * 1000 / static_cast<Single>(total);
    case 2:
      return n * 1000000 / static_cast<Single>(total);
    default:
      return n;
  }
}

void TCVBaseLemmaMatchCapableList::SetCustomSorting(WideView basis) {
  // An empty basis leaves the earlier custom order in force; it does not clear it.
  if (basis.empty()) return;
  CustomSortStringList.SetText(basis);
}

// ---------------------------------------------------------------------------
// Unit routines
// ---------------------------------------------------------------------------

bool ContainsAStopListWord(WideView text) {
  std::size_t start = 0;
  // After the last word start becomes size + 1, which ends the loop: "of the" is read at 0 and 3,
  // then start is 7. Doubled spaces and empty text yield empty words, which are not looked up.
  while (start <= text.size()) {
    std::size_t end = text.find(u' ', start);
    if (end == WideView::npos) end = text.size();
    const WideView word = text.substr(start, end - start);
    if (!word.empty() && FoundInTheList(current_tool_var, word, kStopListKind)) return true;
    start = end + 1;
  }
  return false;
}

std::int32_t ZipArchiveFileCount(WideView file_name) {
  std::error_code ec;
  const std::filesystem::path path = PathFromWide(file_name);
  // The error_code form reports a file system error as "not a regular file" instead of throwing,
  // so a missing path or a folder counts as 0 files.
  if (file_name.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
  MyYieldProcess();
  std::int32_t files = 0;
  // Directory entries are left out: an archive holding "docs/" and two files inside it answers 2.
  for (const TZipEntryInfo& entry : ZipEntries(path))
    if (!entry.is_directory) ++files;
  return files;
}

}  // namespace cv7
