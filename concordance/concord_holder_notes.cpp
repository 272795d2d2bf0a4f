// The concordance holder's notes, merging and display options
// (declarations at the end of concord_holder.h).
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "concordance/concord_holder.h"
#include "list_foundation/headings_u.h"
#include "platform/format.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// The collocate boundary levels by name, as the notes give them.
WideString BoundaryLevelName(Byte level) {
  static constexpr std::u16string_view kNames[] = {u"no boundary",          u"stop at punctuation",
                                                   u"stop at sentence end", u"stop at paragraph end",
                                                   u"stop at heading end",  u"stop at section end"};
  // Level 2 gives "stop at sentence end"; a level of 6 or more lies outside the table and is named
  // as level 0.
  return WideString(level < std::size(kNames) ? kNames[level] : kNames[0]);
}

// Menu items and the option bits they toggle.
constexpr std::int32_t kMenuHideTagFileTags = 100;    // display bit 0
constexpr std::int32_t kMenuSentenceOnly = 101;       // display bit 3
constexpr std::int32_t kMenuTaggedStretchOnly = 112;  // display bit 4
constexpr std::int32_t kMenuFirstHideOption = 117;    // hide bits 0..4: 117..121
constexpr std::int32_t kMenuLastHideOption = 121;
constexpr std::int32_t kMenuColourTags = 77;
constexpr std::int32_t kMenuDisplayOption87 = 87;
constexpr std::int32_t kMenuBlankSearchWord = 181;

bool Bit(Byte value, int bit) { return ((value >> bit) & 1) != 0; }

// The upper-cased name that two file names equal under (file names compare
// ignoring case).
WideString NameKey(WideView name) {
  // Each UTF-16 unit is mapped by itself, so the key is as long as the name and surrogate pairs
  // pass through unchanged. "Text.txt" and "TEXT.TXT" both give "TEXT.TXT".
  WideString key(name);
  for (char16_t& c : key) c = static_cast<char16_t>(u_toupper(c));
  return key;
}

}  // namespace

// ---------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------

void T_WholeConcordHolder::AddNotesOnSWResults() {
  TConcordanceList& lines = *fConcordanceList;
  // Has to come first: the loop below reads each word's hits back from fSWs through GetHitsFound.
  fSWs->SetHits(lines.sws_found_counter);
  if (Using_Stoplist && fSettings.CheckStopListAfter())
    AddOneDuringMainComputationNote(Format(_CVNmanyStopListItemsFound, {lines.stoplist_tokens}));
  const std::int32_t total = lines.Count();
  AddOneDuringMainComputationNote(Format(_CVNmanyConcordanceLinesFound, {total}));
  // A zero total would be divided by below, and with a single search word a breakdown by word
  // would add nothing to the total already noted.
  if (total == 0 || fSWs->Count() < 2) return;
  for (std::int32_t i = 0; i < fSWs->Count(); ++i) {
    const std::int32_t hits = fSWs->GetHitsFound(i);
    // Multiplied in 64 bits because hits * 100 passes the 32-bit limit above 21,474,836 hits. The
    // division drops the fraction: 2 of 3 lines is 66 percent, and three words with one line each
    // add up to 99.
    const auto percent = static_cast<std::int32_t>(std::int64_t{hits} * 100 / total);
    AddOneDuringMainComputationNote(
        Format(_CVNmanyConcordanceLinesFoundForXPercent, {hits, WideView(fSWs->GetSWR(i).text), percent}));
  }
}

// The total comes from the list of texts without lines, the names from NotFoundFilesForNotesList.
// These are separate lists, so the number of names noted need not equal the total.
void T_WholeConcordHolder::AddTextsWithoutLinesNotes() {
  const std::int32_t without = fTextFilesWithoutSearchWord.Count();
  if (without == 0) return;
  fNotes.Add(u"\t" + Format(_CVTotalXEquals, {Format(_CVXNotFound, {WideView(CVSearchWord)}), without}));
  for (const WideString& name : NotFoundFilesForNotesList) fNotes.Add(u"\t\t" + Format(_CVNotFoundIn, {name}));
  fNotes.Add(u"\t\t" + WideString(_CVSaveTextFileDataCanList));
}

// Notes the collocate limits and the size of each analysis list as it stands at the time of the
// call. AddSettingsNotes leaves this part out under minimal processing.
void T_WholeConcordHolder::AddAnalysesNotes() {
  const TConcSettingsRec32& s = fSettings;
  fNotes.Add(u"\t" + Format(_CVCurrentSettingsForX, {WideView(_CVCollocates)}));
  fNotes.Add(u"\t\t" + BoundaryLevelName(s.CollocateStopLevel()));
  fNotes.Add(u"\t\t" + Format(_CVMinimumLengthLetters, {static_cast<std::int32_t>(s.MinCollocateLength())}));
  fNotes.Add(u"\t\t" +
             Format(_CVMinimumXIs, {WideView(_CVFrequency), static_cast<std::int32_t>(s.MinCollocateFrequency())}));
  fNotes.Add(u"\t\t" + Format(_CVMinimumXIs, {WideView(_CVTexts), static_cast<std::int32_t>(s.MinCollocateTexts())}));
  fNotes.Add(u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVCollocates), fCollocateList->Count()}));
  if (Using_Stoplist) fNotes.Add(u"\t\t" + Format(_CVNmanyStopListItemsFound, {fCollocateList->stoplist_types}));
  fNotes.Add(u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVPatterns), fPatternsList->Count()}));
  fNotes.Add(u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVClusters), fClusterList->Count()}));
  fNotes.Add(u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVPlots), fConcPlotList->Count()}));
  fNotes.Add(u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVTimelines), fTimeLineList->Count()}));
}

// Appends this holder's notes after those of the base class; the order of the calls is the order
// in which the notes are read.
void T_WholeConcordHolder::AddSettingsNotes() {
  TCorvantisholder::AddSettingsNotes();
  const TConcSettingsRec32& s = fSettings;
  fNotes.Add(WideString(CVSearchWord) + u": " + fSWs->AllWordsAsText());
  AddTextsWithoutLinesNotes();
  fNotes.Add(u"\t" + Format(_CVNmanyCharactersSavedPerEntry, {static_cast<std::int32_t>(s.CharactersPerLine())}));
  fNotes.Add(u"\t" + WideString(_CVContextPlain) + u":" + s.ContextWords());
  fNotes.Add(u"\t" + WideString(_CVExcluding) + u":" + s.ExclusionWords());
  // Puts the left or right label in front of each number, so the collocate and the context
  // horizons are noted in the same form.
  auto horizons = [](std::int32_t left, std::int32_t right) {
    return std::pair<WideString, WideString>{WideString(_CVL) + IntToStr(left), WideString(_CVR) + IntToStr(right)};
  };
  const auto collocates = horizons(s.CollocateHorizonLeft(), s.CollocateHorizonRight());
  fNotes.Add(u"\t" + Format(_CVCollocateHorizonsXToY, {collocates.first, collocates.second}));
  const auto context = horizons(s.ContextHorizonLeft(), s.ContextHorizonRight());
  fNotes.Add(u"\t" + Format(_CVContextWordHorizonsXToY, {context.first, context.second}));
  fNotes.Add(u"\t" + Format(_CVXWordClusters, {static_cast<std::int32_t>(s.ClusterHorizonLeft()),
                                               static_cast<std::int32_t>(s.ClusterHorizonRight())}));
  fNotes.Add(u"\t" + WideString(fConcordanceList->OperatingInUnicode() ? _CVUnicode : _CVSingleByteFormat));
  // Under minimal processing one line stands in for the whole analyses part, and the early return
  // keeps that part out.
  if (GetFastMinimalProcessing(current_tool_var)) {
    fNotes.Add(u"\t" + WideString(_CVMinimalProcessing));
    return;
  }
  AddAnalysesNotes();
}

// Logs the procedure's name and its outcome under the settings label; no setting's own value is
// written.
void T_WholeConcordHolder::WriteSettingsToLog(bool AResult, WideView aProcedure) {
  AddToLogFile(WideString(CVSettings) +
               Format(u": %s success: %s", {aProcedure, WideView(AResult ? u"True" : u"False")}));
}

// ---------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------

void T_WholeConcordHolder::NumberTextsByRow() {
  // Lines name their text by its number; from here on a text's number is
  // its row, so a line found by name can take row + 1.
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  // Two steps follow: each line's number is translated to a row through the original file numbers,
  // and then those numbers are set equal to the rows.
  TConcordanceList& lines = *fConcordanceList;
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    TConcordEntryRec& d = lines.Entry(i)->fData;
    const std::int32_t number = TextIndexOfNumber(d.filename_num_original);
    // A number outside the list cannot be translated, so such a line keeps what it has.
    if (number < 0 || number >= names.Count()) continue;
    // If row 0 carries original number 2, a line whose index is 2 finds row 0 here and is
    // renumbered 1, that is, row + 1.
    const std::int32_t row = names.IndexOfOriginalFilenumber(number);
    if (row >= 0 && row < names.Count()) d.filename_num_original = row + 1;
  }
  // Must follow the loop above, which still needs the old numbers to find the rows.
  for (std::int32_t row = 0; row < names.Count(); ++row) names.SetOriginalFilenumber(row);
  names.OriginalFilenumbersKnown = true;
  names.EnsureOrderTableAllocated();
}

// Joins another concordance to this one. Text and search-word numbers mean different things in the
// two, so each line's text name and search word are noted first, the lists are joined, and the
// added lines are then numbered anew by looking those names up. A null pointer, another kind of
// holder or this holder itself gives false before anything changes.
bool T_WholeConcordHolder::MergeWith(TCorvantisholder* Another, WideView AnothersFilename) {
  auto* other = dynamic_cast<T_WholeConcordHolder*>(Another);
  if (other == nullptr || other == this) return false;
  TConcordanceList& lines = *fConcordanceList;
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  // Taken before the lists are joined: the renumbering loop below starts at this row and treats
  // the rows from here on as the added ones.
  const std::int32_t first_added = lines.Count();
  NumberTextsByRow();

  // What each line of the other concordance was: its text and search word.
  TConcEntryMergeRecList merged;
  TConcordanceList& theirs = other->ConcordanceList();
  for (std::int32_t i = 0; i < theirs.Count(); ++i) {
    TConcordEntryRec& d = theirs.Entry(i)->fData;
    // Written into the other concordance's own lines before the join, so that the added lines
    // carry it and can be traced to their record. It starts at 1 because the lookup below takes 0
    // or less as no number.
    d.merge_num = i + 1;
    const std::int32_t text = TextIndexOfNumber(d.filename_num_original);
    merged.Add({d.merge_num, other->TextFilesWithSearchWord().GetFullFilenameOf(text, true),
                other->SearchWordText(d.sw_number)});
  }
  // If joining the lines fails, the names are not joined at all. A false from here comes after
  // this holder's texts have been renumbered and the other's lines have received their merge
  // numbers.
  if (!lines.MergeWith(&theirs) || !names.MergeWith(&other->TextFilesWithSearchWord())) return false;
  // Numbers the rows once more, because the joined list may have rows that NumberTextsByRow did
  // not see.
  for (std::int32_t row = 0; row < names.Count(); ++row) names.SetOriginalFilenumber(row);
  names.EnsureOrderTableAllocated();

  for (std::int32_t i = 0; i < other->SearchWords().Count(); ++i) {
    const WideString& text = other->SearchWords().GetSWR(i).text;
    // The missing words must be in fSWs before the next loop, which would otherwise get -1 for
    // each of them.
    if (IndexOfSearchWord(text) < 0) fSWs->AddedSearchWords(text);
  }
  for (std::int32_t i = first_added; i < lines.Count(); ++i) {
    TConcordEntryRec& d = lines.Entry(i)->fData;
    const std::int32_t at = d.merge_num > 0 ? merged.IndexOfN(d.merge_num) : -1;
    if (at < 0) continue;
    const TConcEntryMergeRec& m = merged.items[static_cast<std::size_t>(at)];
    // A text name that is not found leaves the line's number as it was.
    if (const std::int32_t row = names.IndexOfAFilename(m.full_filename, false); row >= 0)
      d.filename_num_original = row + 1;
    // Replaces the other concordance's word number by the position here: if "dog" was word 0 there
    // and is word 2 here, the line gets 2. A word that is not found gives -1, which the count
    // below passes over.
    d.sw_number = IndexOfSearchWord(m.search_word);
  }
  // Counted afresh from the joined lines, not added up from two sets of counters whose positions
  // stand for different words.
  lines.sws_found_counter.assign(static_cast<std::size_t>(fSWs->Count()), 0);
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    const std::int32_t sw = lines.Entry(i)->fData.sw_number;
    if (sw >= 0 && sw < fSWs->Count()) ++lines.sws_found_counter[static_cast<std::size_t>(sw)];
  }

  const TConcSettingsRec32& theirs_settings = other->fSettings;
  // The sum is formed in unsigned arithmetic, which wraps, where signed overflow would be
  // undefined behaviour. Two totals of 2,000,000,000 make 4,000,000,000, which is stored as
  // -294,967,296.
  fSettings.SetRunningWordsSearched(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(fSettings.RunningWordsSearched()) +
                                static_cast<std::uint32_t>(theirs_settings.RunningWordsSearched())));
  fSettings.SetMergeRunningTotal(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(fSettings.MergeRunningTotal()) +
                                static_cast<std::uint32_t>(theirs_settings.MergeRunningTotal())));
  fSettings.SetNumberOfLines(lines.Count());
  // Needs the final text numbers, so it runs after the added lines have been renumbered.
  CheckBothTextFileListsUptoDate();
  return TCorvantisholder::MergeWith(Another, AnothersFilename);
}

// Compares exactly, so "Cat" and "cat" are two different words; gives the first match, or -1 if
// there is none. Copying and merging both rely on it to keep duplicates out of fSWs.
std::int32_t T_WholeConcordHolder::IndexOfSearchWord(WideView text) const {
  for (std::int32_t i = 0; i < fSWs->Count(); ++i)
    if (fSWs->GetSWR(i).text == text) return i;
  return -1;
}

// Recounts each text's hits from the lines themselves and adds texts left without lines to the
// list of texts not containing the search word. Rows are marked, not removed, so row numbers stay
// valid.
void T_WholeConcordHolder::CheckBothTextFileListsUptoDate() {
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  TConcordanceList& lines = *fConcordanceList;
  // A text is known by its name: the first row of a name stands for it.
  std::unordered_map<WideString, std::int32_t> first_row_of;
  std::vector<std::int32_t> canonical(static_cast<std::size_t>(names.Count()));
  for (std::int32_t row = 0; row < names.Count(); ++row) {
    TConcordFilenameEntry* e = names.Entry(row);
    // Every row starts as unused with 0 hits; only rows that are found to have lines are set again
    // below.
    e->SetStillInConcordance(false);
    e->SetHits(0);
    // try_emplace keeps the row stored first. With "a.txt" in row 0 and "A.TXT" in row 1, both get
    // canonical row 0.
    canonical[static_cast<std::size_t>(row)] =
        first_row_of.try_emplace(NameKey(e->fData.full_filename), row).first->second;
  }
  std::vector<std::int32_t> hits(static_cast<std::size_t>(names.Count()), 0);
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    const std::int32_t number = TextIndexOfNumber(lines.Entry(i)->fData.filename_num_original);
    const std::int32_t row = number >= 0 && number < names.Count() ? names.IndexOfOriginalFilenumber(number) : -1;
    // Lines of a repeated name are credited to its first row: 3 lines on row 0 and 2 on row 1 of
    // the same name give row 0 five hits and row 1 none.
    if (row >= 0 && row < names.Count()) ++hits[static_cast<std::size_t>(canonical[static_cast<std::size_t>(row)])];
  }
  // Starts with the names already listed as unused, so calling this method again does not list the
  // same text twice.
  std::unordered_map<WideString, bool> unused_names;
  for (std::int32_t i = 0; i < fTextFilesWithoutSearchWord.Count(); ++i)
    unused_names.emplace(NameKey(fTextFilesWithoutSearchWord.GetUnusedFile(i).filename), true);
  // No row is removed here, so the downward order decides only the order of the additions and, for
  // a repeated name without lines, that its last row supplies the details.
  for (std::int32_t row = names.Count() - 1; row >= 0; --row) {
    TConcordFilenameEntry* e = names.Entry(row);
    const std::int32_t n = hits[static_cast<std::size_t>(row)];
    if (n > 0) {
      e->SetStillInConcordance(true);
      e->SetHits(n);
      continue;
    }
    // A second row of a text with lines is no text without lines.
    const std::int32_t first = canonical[static_cast<std::size_t>(row)];
    if (hits[static_cast<std::size_t>(first)] > 0) continue;
    // The emplace both tests and records: it fails when the name is already listed, whether from
    // before or from a later row.
    if (!unused_names.emplace(NameKey(e->fData.full_filename), true).second) continue;
    TUnusedFileRec rec;
    rec.filename = e->fData.full_filename;
    // The word count goes along because TextFileReportLines shows it for the texts without hits.
    rec.old.wordcount = e->fData.words_in_source_file;
    rec.old.Juliandate = e->fData.TextualDateAndTime;
    fTextFilesWithoutSearchWord.Add(rec);
  }
}

// ---------------------------------------------------------------------------
// Display options
// ---------------------------------------------------------------------------

bool T_WholeConcordHolder::ToggleHidetags(std::int32_t ATag) {
  // Flips one option bit and returns its new state. An unknown menu item also returns false, so
  // the result alone does not tell it from an option just switched off.
  bool state = false;
  if (ATag == kMenuHideTagFileTags) {
    fSettings.SetDisplayOptions(static_cast<Byte>(fSettings.DisplayOptions() ^ 1));
    state = Bit(fSettings.DisplayOptions(), 0);
  } else if (ATag >= kMenuFirstHideOption && ATag <= kMenuLastHideOption) {
    // Item 119 gives bit 2, so the exclusive-or below is with 4: hide options of 5 become 1, and a
    // second call makes them 5 again.
    const int bit = ATag - kMenuFirstHideOption;
    fSettings.SetHideOptions(static_cast<Byte>(fSettings.HideOptions() ^ (1 << bit)));
    state = Bit(fSettings.HideOptions(), bit);
  } else {
    return false;
  }
  // The menu mark and the saved record are brought into line with the settings only after the bit
  // has been flipped.
  SetMenuItemChecked(ATag, state);
  SetConcSaveRecHideOptions(fSettings.HideOptions());
  SetConcSaveRecDisplayOptions(fSettings.DisplayOptions());
  return state;
}

// Flips the given display bit and returns its new state: with poss 3, options of 1 become 9 and
// the result is true. It saves the options but leaves the menu mark to the caller.
bool T_WholeConcordHolder::ToggleSentenceOnly(Byte poss) {
  // The options are one byte, so there is no bit above 7 to flip.
  if (poss > 7) return false;
  fSettings.SetDisplayOptions(static_cast<Byte>(fSettings.DisplayOptions() ^ (1 << poss)));
  SetConcSaveRecDisplayOptions(fSettings.DisplayOptions());
  return Bit(fSettings.DisplayOptions(), poss);
}

// Sets the menu marks from the settings now in force, after the base class has set its own.
void T_WholeConcordHolder::CheckMenuItemsAfterLoadFromFile() {
  TCorvantisholder::CheckMenuItemsAfterLoadFromFile();
  const Byte display = fSettings.DisplayOptions();
  SetMenuItemChecked(kMenuHideTagFileTags, Bit(display, 0));
  SetMenuItemChecked(kMenuFirstHideOption, Bit(fSettings.HideOptions(), 0));
  SetMenuItemChecked(kMenuTaggedStretchOnly, Bit(display, 4));
  SetMenuItemChecked(kMenuSentenceOnly, Bit(display, 3));
  SetMenuItemChecked(kMenuDisplayOption87, fSettings.DisplayOption87() != 0);
  SetMenuItemChecked(kMenuBlankSearchWord, fSettings.BlankSearchWord());
  // This mark is only ever switched on here: it stays if already set, and saved tags set it as
  // well.
  SetMenuItemChecked(kMenuColourTags, GetMenuItemChecked(kMenuColourTags) || !fArrayOfSavedTags.empty());
}

// Collects the types of the lists that have unsaved or other recorded changes, that is, a
// ListModified other than 0. What the set held before is discarded.
void T_WholeConcordHolder::ModifiedListTypes(list_type_set& out) {
  out.reset();
  for (TCVBaseDataClass* list :
       std::initializer_list<TCVBaseDataClass*>{fConcordanceList.get(), fClusterList.get(), fConcPlotList.get(),
                                                fPatternsList.get(), fCollocateList.get(), fTimeLineList.get()}) {
    // A type number at or beyond the size of the set has no place in it and is left out.
    if (list->ListModified != 0 && list->ListType() < out.size()) out.set(list->ListType());
  }
}

void T_WholeConcordHolder::UpdateSettingsFromTextbuf(std::int32_t ATag) {
  TCorvantisholder::UpdateSettingsFromTextbuf(ATag);
  if (ATag == 233) {
    // The saved record is fetched into fSettings before the span is computed again and before the
    // plot option is read from it.
    GetConcSaveRec(fSettings);
    fCollocateList->ComputeLeftAndRightSpan();
  }
  // Runs for every tag, so plot_options follows the settings even when the record was not fetched.
  plot_options.plot_option = fSettings.PlotOption();
}

}  // namespace cv7

namespace cv7 {

// --- reference word list, stop list ----------------------------------------------------------

bool T_WholeConcordHolder::LoadedAReferenceCorpusWordlist(WideView filename) {
  // The former list and its file name go first, so a failed load leaves no reference list instead
  // of the old one.
  reference_wordlist_.reset();
  reference_wordlist_file_.clear();
  auto words = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
  const bool read = GuardedCall("LoadedAReferenceCorpusWordlist", false,
                                [&] { return words->ReadWholeFromFile(filename, tool_wordlist); });
  TCVWordList* list = read ? words->GetWordList(lt_word_list) : nullptr;
  if (list == nullptr) return false;
  // Recorded once the list has been read, whatever the ranking below gives.
  reference_wordlist_file_ = WideString(filename);
  list->SetSortSettingsToDefault(false);
  list->SortAlphabeticallyAscending();
  const bool ranked = words->ComputedRankOrdersOfWords();
  reference_wordlist_ = std::move(words);
  // False can also mean that the list was read but not ranked. It is kept even so, and
  // ReferenceWordCount then counts its words.
  return ranked;
}

// Gives 0 both when no reference list is loaded and when the loaded one is empty.
std::int32_t T_WholeConcordHolder::ReferenceWordCount() const {
  const TCVWordList* list = reference_wordlist_ ? reference_wordlist_->GetWordList(lt_word_list) : nullptr;
  return list ? list->Count() : 0;
}

// Looks up a word's rank in the reference list. The rank is set to 0 first, so that is what a
// caller finds after a false result.
bool T_WholeConcordHolder::ReferenceWordRank(WideView word, std::int32_t& rank) const {
  rank = 0;
  TCVWordList* list = reference_wordlist_ ? reference_wordlist_->GetWordList(lt_word_list) : nullptr;
  if (list == nullptr) return false;
  const std::int32_t row = list->Find_WordStr(word, false);
  // The row is checked against the rank table, not the word list, so a word found in a list
  // without ranks gives false and no read past the end.
  if (row < 0 || static_cast<std::size_t>(row) >= list->fRankOrders.size()) return false;
  rank = list->fRankOrders[static_cast<std::size_t>(row)];
  return true;
}

// Loads the stop list if the settings ask for one and the right file is not already in. The result
// says whether a list is loaded, not whether it is wanted: one loaded earlier still gives true
// when the settings no longer ask for it.
bool T_WholeConcordHolder::EnsureStopListLoaded() {
  const Byte tool = current_tool_var;
  const bool wanted = GetLemmaMatchStopWanted(tool, kStopListKind);
  fSettings.SetStopListWanted(wanted);
  const TLemmatiserListDetails details = LemmatiserListDetails(tool, kStopListKind);
  const WideString file = GetLemmaMatchStopFilename(tool, kStopListKind);
  // A list loaded from another file than the settings now name is not the
  // stop list wanted; a failed load of the new one leaves none loaded.
  if (wanted && (!details.loaded || details.file_name != file))
    Global_stopLemmaMatchLoaded[kStopListKind] =
        LoadedOne(tool, file, kStopListKind, nullptr, nullptr, ftextsettings.LocaleId(), 0, ftextsettings.CodePage());
  // Asked again because details was taken before the possible load and may be out of date.
  return LemmatiserListDetails(tool, kStopListKind).loaded;
}

}  // namespace cv7

namespace cv7 {

namespace {

constexpr int kLineColumn = 1;

}  // namespace

// Gives each list its standard headings, with the base class's part last. The collocate list needs
// extra steps because its headings depend on a span kept outside the list.
void T_WholeConcordHolder::SetStandardGridHeadings() {
  ReplaceWithStandardHeadings(fClusterList.get(), TConcordanceClusterList::kListType);
  ReplaceWithStandardHeadings(fPatternsList.get(), TPatternsList::kListType);
  ReplaceWithStandardHeadings(fConcPlotList.get(), TConcPlotList::kListType);
  // Must run before the spans are read below, so that the headings are built from up-to-date
  // values.
  fCollocateList->ComputeLeftAndRightSpan();
  const auto& spans = fCollocateList->CollocateSettings.setting_of_spans;
  // The position columns follow the list's horizons; the span is shared, so
  // the one in force before is put back.
  const Byte leftmost = CollocateHeadingsLeftmost(), rightmost = CollocateHeadingsRightmost();
  SetCollocateHeadingsSpan(static_cast<Byte>(spans[0]), static_cast<Byte>(spans[1]));
  ReplaceWithStandardHeadings(fCollocateList.get(), TCollocateList::kListType);
  SetCollocateHeadingsSpan(leftmost, rightmost);
  ReplaceWithStandardHeadings(fTimeLineList.get(), TTimelineList::kListType);
  // The width is adjusted only when the replacement returns false and the list does have headings;
  // the null checks guard the dereference below.
  if (!ReplaceWithStandardHeadings(fConcordanceList.get(), HolderListType()) && fConcordanceList && fConcordanceList->GridHeadings()) {
    // The line column as wide as the settings' print measure at screen
    // resolution; a customised layout keeps its own width.
    SetColumnToPrintMeasure(*fConcordanceList, kLineColumn, tool_concordance);
  }
  ReplaceWithStandardHeadings(fTextFilesWithSearchWord.get(), TConcordFilenamelist::kListType);
  TCorvantisholder::SetStandardGridHeadings();
}

}  // namespace cv7
