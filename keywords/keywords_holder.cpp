// The key-words holder: its lists, notes, settings refresh, merging and the
// statistics-list adapter of the key-word lists. The key-word file is in
// keywords_file.cpp, the computation in keywords_compute.cpp.
#include "keywords/keywords_holder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "list_foundation/general_plot_list_unit.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "spreadsheet/xls_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "suite/settings/setting_names.h"

namespace cv7 {

// ===========================================================================
// Statistics adapter
// ===========================================================================

TKeyWordStatsAdapter::TKeyWordStatsAdapter(std::unique_ptr<TCVStatsList> list) : list_(std::move(list)) {}

// An adapter whose list was released answers 0 instead of reaching through a null pointer.
std::int32_t TKeyWordStatsAdapter::Count() const { return list_ ? list_->Count() : 0; }

// Empties the list but keeps the object and its grid headings, so pointers to it held elsewhere,
// such as the database's, stay valid. The overall record is zeroed as well, or its totals would
// outlive the texts they came from.
void TKeyWordStatsAdapter::Clear() {
  if (!list_) return;
  list_->ClearButNotGridHeadings();
  list_->ClearFolders();
  list_->Overall_stats = TOne_text_stats_rec{};
}

bool TKeyWordStatsAdapter::SaveToStream(TStream& Stream) {
  if (!list_) return false;
  return GuardedCall("TKeyWordStatsAdapter::SaveToStream", false, [&] { return list_->SaveToStream(Stream); });
}

bool TKeyWordStatsAdapter::ReadFromStream(TStream& Stream) {
  // A released adapter can still be read into: it first gets a new list, which has no owning
  // holder, unlike one made by MakeKeyWordStatsList with an owner.
  if (!list_) list_ = TCVStatsList::Create(nullptr, &NewEntryOf<TStatsEntry>, CurrentSignature(current_tool_var));
  return GuardedCall("TKeyWordStatsAdapter::ReadFromStream", false, [&] { return list_->ReadFromStream(Stream); });
}

std::unique_ptr<IKeyWordStatsList> MakeKeyWordStatsList(TCVBaseHolder* owner, std::int32_t signature) {
  return std::make_unique<TKeyWordStatsAdapter>(TCVStatsList::Create(owner, &NewEntryOf<TStatsEntry>, signature));
}

void EnsureKeyWordStatsMaker() {
  if (GetKeyWordStatsMaker() == nullptr) SetKeyWordStatsMaker(&MakeKeyWordStatsList);
}

namespace {
// Every key-word list made after the library is loaded gets a real
// statistics list, also those made inside other tools' holders.
const bool kStatsMakerInstalled = [] {
  EnsureKeyWordStatsMaker();
  return true;
}();
}  // namespace

TCVStatsList* KeyWordStatsList(const TKeyWordList& list) {
  // The cast gives null for a key-word list without statistics and for one whose statistics come
  // from another maker, so callers have to test the result.
  auto* adapter = dynamic_cast<TKeyWordStatsAdapter*>(list.KWStats());
  return adapter ? adapter->List() : nullptr;
}

// ===========================================================================
// The holder
// ===========================================================================

namespace {
// Returns the settings by value so that they can be passed to the base class in the constructor's
// initialiser list, before any member of the holder exists.
textsett_rec32 CurrentTextSettings() {
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}
}  // namespace

T_WholeKeywordsHolder::T_WholeKeywordsHolder(TGetCentreOfMainFormEvent AOnCentreOfMainForm,
                                             TOnMainListEntriesKnown AOnMainEntriesKnown,
                                             TOnFileInformation AOnDudFile, Byte AListType,
                                             TKeywordsHolderFlags flags, TTextTagHandler* aTextTagHandler,
                                             TTagsToTranslateList* TagsToTranslateList)
    : TCorvantisholder(std::move(AOnCentreOfMainForm), std::move(AOnMainEntriesKnown), std::move(AOnDudFile),
                       CurrentTextSettings(), flags.using_stoplist, flags.using_lemmalist, aTextTagHandler,
                       TagsToTranslateList) {
  // Has to come before the key-word list is made below, as that list gets its statistics list from
  // the installed maker.
  EnsureKeyWordStatsMaker();
  // The stop level is not reset here: a stop asked for as a computation
  // begins must still end it (the computation's caller resets the level).
  SetHolderListType(AListType);
  // The order follows the dependencies: the plot source refers to the plots, and the link list is
  // given the plot source.
  fPlots = TKWPlotList::Make(this);
  fPlotSource = std::make_unique<TKWPlotLinkSource>(*fPlots);
  fKWLinks = TKWLinkList::Make(this, fPlotSource.get());
  fClusterList = TKWClusterList::Make(this);
  fKWList = TKeyWordList::Make(this, CurrentSignature(current_tool_var));
  GetKeywordsSettings(fKWList->Settings);
  // The language comes from the text settings and replaces the one just loaded with the key-words
  // settings.
  fKWList->Settings.SetLanguage(TextSettings_Language());
  fmin_link_span = fKWList->Settings.MinLinkDistance();
  fmax_link_span = fKWList->Settings.MaxLinkDistance();
  if (TCVStatsList* stats = KeyWordStatsList(*fKWList)) stats->MerelyShowingFiles = true;
  // The database works on the key-word list's own statistics list and does not own it, so it can
  // only be made after fKWList.
  fKWDBList = TKWDBList::Make(this, KeyWordStatsList(*fKWList));
  ApplyCustomSortIfAny();
  RebuildCVBaseLists();
}

T_WholeKeywordsHolder::~T_WholeKeywordsHolder() {
  // The list of result lists holds plain pointers to the lists below and is emptied before they
  // are freed.
  fCVBaseLists.Clear();
  // The database refers to the key-word list's statistics list: it goes first.
  fKWDBList.reset();
  // From here on users go before what they use: the links before their plot source, and the source
  // before the plots it refers to.
  fClusterList.reset();
  fKWLinks.reset();
  fPlotSource.reset();
  fPlots.reset();
  fKWList.reset();
}

std::unique_ptr<T_WholeKeywordsHolder> T_WholeKeywordsHolder::Create(TGetCentreOfMainFormEvent AOnCentreOfMainForm,
                                                                     TOnMainListEntriesKnown AOnMainEntriesKnown,
                                                                     TOnFileInformation AOnDudFile, Byte AListType,
                                                                     TKeywordsHolderFlags flags,
                                                                     TTextTagHandler* aTextTagHandler,
                                                                     TTagsToTranslateList* TagsToTranslateList) {
  return std::make_unique<T_WholeKeywordsHolder>(std::move(AOnCentreOfMainForm), std::move(AOnMainEntriesKnown),
                                                 std::move(AOnDudFile), AListType, flags, aTextTagHandler,
                                                 TagsToTranslateList);
}

void T_WholeKeywordsHolder::ApplyCustomSortIfAny() {
  // A value of 0 means that no custom sort is set, and the lists keep their own order.
  if (ftextsettings.CustomSortString() == 0) return;
  const WideString custom = GetCurrentCustomSortString();
  if (fKWList) fKWList->SetCustomSorting(custom);
  if (fClusterList) fClusterList->SetCustomSorting(custom);
  if (fKWDBList) fKWDBList->SetCustomSorting(custom);
}

std::unique_ptr<TKeyWordList> T_WholeKeywordsHolder::SetKWsToNil() {
  // The entry has to be taken out while fKWList still holds the pointer; after the move below it
  // is null.
  if (fKWList) fCVBaseLists.Remove(fKWList.get());
  // The statistics list leaves with the key-word list.
  if (fKWDBList) fKWDBList->fStatsFileList = nullptr;
  return std::move(fKWList);
}

std::unique_ptr<TKeyWordList> T_WholeKeywordsHolder::SetKWsToThis(std::unique_ptr<TKeyWordList> aKWList) {
  std::unique_ptr<TKeyWordList> previous = std::move(fKWList);
  fKWList = std::move(aKWList);
  // The database must point at the new list's statistics, since the old ones leave with the
  // previous list, which the caller may free at once. Without a new list the pointer becomes null.
  if (fKWDBList) fKWDBList->fStatsFileList = fKWList ? KeyWordStatsList(*fKWList) : nullptr;
  RebuildCVBaseLists();
  return previous;
}

CV_keywords_settings_type32 T_WholeKeywordsHolder::KWSettings() const {
  if (fKWList) return fKWList->Settings;
  CV_keywords_settings_type32 s;
  GetKeywordsSettings(s);
  return s;
}

TOne_text_stats_rec T_WholeKeywordsHolder::Overall_stats() const {
  TOne_text_stats_rec rec{};
  if (fKWList)
    if (TCVStatsList* stats = KeyWordStatsList(*fKWList)) rec = stats->Overall_stats;
  return rec;
}

void T_WholeKeywordsHolder::ModifiedListTypes(list_type_set& out) {
  out.reset();
  auto add = [&out](const TCVBaseDataClass* list) {
    // A list is reported only when it exists and has been modified; the size test keeps a list
    // type beyond the end of the set from being used as a position in it.
    if (list && list->ListModified != 0 && list->ListType() < out.size()) out.set(list->ListType());
  };
  add(fKWList.get());
  add(fClusterList.get());
  add(fKWDBList.get());
  add(fKWLinks.get());
  if (fKWList) add(KeyWordStatsList(*fKWList));
}

void T_WholeKeywordsHolder::RebuildCVBaseLists() {
  TCorvantisholder::RebuildCVBaseLists();
  // Whatever the base class collected is dropped, so the result holds just the lists added below,
  // in this order.
  fCVBaseLists.Clear();
  const auto& centre = fOnGetCentreOfMainForm;
  if (fKWList) fCVBaseLists.Add(fKWList.get(), centre);
  if (fPlots) fCVBaseLists.Add(fPlots.get(), centre);
  if (fKWLinks) fCVBaseLists.Add(fKWLinks.get(), centre);
  if (fClusterList) fCVBaseLists.Add(fClusterList.get(), centre);
  if (fKWDBList) {
    fCVBaseLists.Add(fKWDBList.get(), centre);
    // The associates list is present only at times, so it joins the result lists only if it exists
    // when they are rebuilt.
    if (fKWDBList->fShowingAssociatesList) fCVBaseLists.Add(fKWDBList->fShowingAssociatesList.get(), centre);
  }
  if (fKWList)
    if (TCVStatsList* stats = KeyWordStatsList(*fKWList)) fCVBaseLists.Add(stats, centre);
}

namespace {
// The number (1-based) in the merged statistics list of each text of the
// other list, found by its full name; a name not found (or found before an
// earlier one of the same name) takes the next number after the merged
// list's own texts.
std::vector<std::int32_t> MergedTextNumbers(const TCVStatsList& merged, const std::vector<WideString>& their_names) {
  std::unordered_map<WideString, std::int32_t> number_of;
  // Walking from the end lets the first text of a repeated name win: for A, B, A the name A ends
  // as number 1, not 3.
  for (std::int32_t k = merged.Count() - 1; k >= 0; --k) number_of[merged.Entry(k)->FullFileName()] = k + 1;
  std::vector<std::int32_t> numbers;
  std::int32_t next = merged.Count();
  for (const WideString& name : their_names) {
    auto found = number_of.find(name);
    // With A, B, C in the merged list, their names B and D give 2 and 4. A second D would give 5,
    // because new numbers are not remembered by name.
    numbers.push_back(found != number_of.end() ? found->second : ++next);
  }
  return numbers;
}
}  // namespace

namespace {

using TKeyWordNumbers = std::unordered_map<std::int32_t, std::int32_t>;

// Where each plot row came from (the other holder or not) and its key-word
// number before a merge, by the row itself: the merge may reorder the rows.
struct TPlotRowOrigin {
  bool theirs = false;
  std::int32_t number = 0;
};

// Has to run for both holders before the plots are merged. Afterwards the numbers of the two lists
// overlap, and a row no longer shows which holder it came from.
void NoteOrigins(const TKWPlotList& plots, bool theirs,
                 std::unordered_map<const TCVBaseListObject*, TPlotRowOrigin>& origins) {
  for (std::int32_t i = 0; i < plots.Count(); ++i)
    origins[plots.Entry(i)] = TPlotRowOrigin{theirs, plots.Entry(i)->data.wd_entry_number};
}

// A number with no plot row behind it becomes 0, which names no key word.
void RenumberLinkedWords(TKWLinkEntry& row, const TKeyWordNumbers& numbers) {
  for (TKWLinkEntryLinkedInfoRec& linked : row.data.linked_words_info) {
    const auto it = numbers.find(linked.link_wordtype_nums_1based);
    linked.link_wordtype_nums_1based = it == numbers.end() ? 0 : it->second;
  }
}

// The merged plot rows numbered 1..n in their order, and every link row's
// numbers changed with them (each by the numbers of the list it came from).
void RenumberMergedKeyWords(TKWPlotList& plots, TKWLinkList& links,
                            const std::unordered_map<const TCVBaseListObject*, TPlotRowOrigin>& origins,
                            const std::unordered_set<const TCVBaseListObject*>& their_links) {
  // Two maps are needed because both lists number from 1. If the merged order is own 1, their 1,
  // own 2, their 2, then own maps 1 to 1 and 2 to 3, while theirs maps 1 to 2 and 2 to 4.
  TKeyWordNumbers own, theirs;
  for (std::int32_t i = 0; i < plots.Count(); ++i) {
    TKWPlotEntry* row = plots.Entry(i);
    const auto origin = origins.find(row);
    // Rows without a noted origin or with a number below 1 give no mapping. If one list repeats a
    // number, emplace keeps the first row that had it.
    if (origin != origins.end() && origin->second.number > 0)
      (origin->second.theirs ? theirs : own).emplace(origin->second.number, i + 1);
    row->data.wd_entry_number = i + 1;
  }
  // Only after every plot row has been numbered are the two maps complete, so the links need a
  // loop of their own.
  for (std::int32_t i = 0; i < links.Count(); ++i) {
    TKWLinkEntry* row = links.Entry(i);
    RenumberLinkedWords(*row, their_links.contains(row) ? theirs : own);
  }
}

}  // namespace

// Merges list by list: key words, statistics, links, clusters, plots, then the database, and last
// the base class's own data. The first step that fails ends the merge with false, and the steps
// before it are not undone.
bool T_WholeKeywordsHolder::MergeWith(TCorvantisholder* Another, WideView AnothersFilename) {
  // A null pointer or a holder of another tool fails the cast and is refused before anything has
  // changed.
  auto* other = dynamic_cast<T_WholeKeywordsHolder*>(Another);
  if (!other || !fKWList || !other->fKWList) return false;
  try {
    if (!fKWList->MergeWith(other->fKWList.get())) return false;
    // The other's rows were appended: the list is put back in its order.
    if (fKWList->Count() > 1) fKWList->DoASort(-1, 0, fKWList->Count() - 1, false);
    TCVStatsList* mine = KeyWordStatsList(*fKWList);
    TCVStatsList* theirs = KeyWordStatsList(*other->fKWList);
    // Where the other holder's texts land in the merged statistics list:
    // the database's text numbers follow them.
    std::vector<std::int32_t> renumber;
    if (mine && theirs) {
      std::vector<WideString> their_names;
      // The names are collected before the merge, because afterwards the other list need not hold
      // its entries any more.
      for (std::int32_t k = 0; k < theirs->Count(); ++k) their_names.push_back(theirs->Entry(k)->FullFileName());
      const std::int32_t entries = mine->OverallCount() + theirs->OverallCount();
      if (!mine->MergeWith(theirs, entries, mine->Overall_stats.tokens_used, theirs->Overall_stats.tokens_used))
        return false;
      renumber = MergedTextNumbers(*mine, their_names);
    }
    // Each list's key-word numbers start at 1: after the merge they would
    // repeat, and link rows would name the wrong key words.
    std::unordered_map<const TCVBaseListObject*, TPlotRowOrigin> origins;
    NoteOrigins(*fPlots, false, origins);
    NoteOrigins(*other->fPlots, true, origins);
    std::unordered_set<const TCVBaseListObject*> their_links;
    // The link rows are remembered by address for the same reason as the plot rows: once merged,
    // they do not tell which holder's numbers they carry.
    for (std::int32_t i = 0; i < other->fKWLinks->Count(); ++i) their_links.insert(other->fKWLinks->Entry(i));
    if (!fKWLinks->MergeWith(other->fKWLinks.get())) return false;
    if (!fClusterList->MergeWith(other->fClusterList.get())) return false;
    if (!fPlots->MergeWith(other->fPlots.get())) return false;
    // Needs the plots in their final merged order and all the link rows in one list, so it can
    // only follow both merges.
    RenumberMergedKeyWords(*fPlots, *fKWLinks, origins, their_links);
    if (fKWDBList && other->fKWDBList) {
      // The text numbers are passed on only if both holders had a statistics list; otherwise the
      // vector is empty and the database gets null.
      if (!fKWDBList->MergeWith(other->fKWDBList.get(), mine && theirs ? &renumber : nullptr)) return false;
      // Clusters and associates depend on the whole database, so they are computed again from the
      // merged rows, with the text count as it is after the merge.
      fKWDBList->ComputeRelatedClusters();
      fKWDBList->ComputeAssociates(fKWDBList->TextsInStatistics());
    }
    return TCorvantisholder::MergeWith(Another, AnothersFilename);
  } catch (...) {
    LogCaughtFailure("T_WholeKeywordsHolder::MergeWith");
    return false;
  }
}

bool T_WholeKeywordsHolder::ComputeAllLinks() {
  if (!fKWList) return true;
  CV_keywords_settings_type32 fresh;
  GetKeywordsSettings(fresh);
  // A reference, so the values copied from the settings buffer stay in the key-word list's
  // settings and are saved with it.
  CV_keywords_settings_type32& s = fKWList->Settings;
  s.SetMinClusterFreq(fresh.MinClusterFreq());
  s.SetMinLinkTypeFreq(fresh.MinLinkTypeFreq());
  s.SetMaxComputeLinkFreq(fresh.MaxComputeLinkFreq());
  s.SetMinLinkStrength(fresh.MinLinkStrength());
  s.SetMinLinkDistance(fresh.MinLinkDistance());
  s.SetMaxLinkDistance(fresh.MaxLinkDistance());
  TKWLinkSettings link;
  link.min_cluster_freq = s.MinClusterFreq();
  link.min_link_type_freq = s.MinLinkTypeFreq();
  link.max_compute_link_freq = s.MaxComputeLinkFreq();
  link.min_link_strength = s.MinLinkStrength();
  // The spans come from the holder's fields and not from the distances just copied into the
  // settings. ReadFileFrame and UpdateSettingsFromTextbuf are among the places that set them.
  link.min_span = fmin_link_span;
  link.max_span = fmax_link_span;
  bool result = true;
  try {
    result = ComputeKWLinks(*fPlotSource, s.PlotsComputed(), link, *fKWLinks, *fClusterList);
  } catch (...) {
    // What was counted stays and is shown as links made.
    s.SetLinksComputed(true);
    // The exception goes on to the caller; the flag is set first so that the settings match the
    // partly filled lists.
    throw;
  }
  s.SetLinksComputed(true);
  return result;
}

// After the base class has changed the file names, the source text name in the settings may lead
// nowhere. It is then replaced by the first text of the statistics list, but only if that file
// exists; otherwise the old name stays.
void T_WholeKeywordsHolder::UpdateSearchReplaceFilenames(WideView original, WideView replacement) {
  TCorvantisholder::UpdateSearchReplaceFilenames(original, replacement);
  if (!fKWList) return;
  std::error_code ec;
  const WideString source = fKWList->Settings.SourceTextName();
  // A source text that can still be found is kept, whatever names were replaced. The error code
  // makes a failed look-up count as not found instead of throwing.
  if (!source.empty() && std::filesystem::exists(PathFromWide(source), ec)) return;
  TCVStatsList* stats = KeyWordStatsList(*fKWList);
  if (!stats || stats->Count() == 0) return;
  const WideString first = stats->Entry(0)->FullFileName();
  // At most the first 260 characters of the name go into the settings.
  if (!first.empty() && std::filesystem::exists(PathFromWide(first), ec))
    fKWList->Settings.SetSourceTextName(WideView(first).substr(0, 260));
}

void T_WholeKeywordsHolder::UpdateSettingsFromTextbuf(std::int32_t ATag) {
  TCorvantisholder::UpdateSettingsFromTextbuf(ATag);
  if (fKWDBList) fKWDBList->UpdateSettingsFromTextbuf();
  // The database takes its settings for every tag; the key-words settings are copied only for this
  // one and only when there is a list.
  if (ATag != 233 || !fKWList) return;
  CV_keywords_settings_type32 fresh;
  GetKeywordsSettings(fresh);
  CV_keywords_settings_type32& s = fKWList->Settings;
  s.SetMinClusterFreq(fresh.MinClusterFreq());
  s.SetMinLinkTypeFreq(fresh.MinLinkTypeFreq());
  s.SetMaxComputeLinkFreq(fresh.MaxComputeLinkFreq());
  s.SetMinLinkStrength(fresh.MinLinkStrength());
  s.SetMinLinkDistance(fresh.MinLinkDistance());
  s.SetMaxLinkDistance(fresh.MaxLinkDistance());
  // Without these two lines ComputeAllLinks would go on using the old spans, although the settings
  // show the new distances.
  fmin_link_span = s.MinLinkDistance();
  fmax_link_span = s.MaxLinkDistance();
  // As in the constructor, the language is the text settings' and not the one stored in the
  // key-words settings.
  s.SetLanguage(CurrentTextSettings().Language());
  s.SetMaxPValue(fresh.MaxPValue());
  // A negative minimum such as -1 becomes 0, the same lower limit that is applied to settings read
  // from a file.
  s.SetMinFreq(std::max<std::int16_t>(fresh.MinFreq(), 0));
  s.SetMaxWanted(fresh.MaxWanted());
  s.SetExcludeNegatives(fresh.ExcludeNegatives());
  s.SetMinBIC(fresh.MinBIC());
  s.SetMinLogRatio(fresh.MinLogRatio());
  Yikes();
}

void T_WholeKeywordsHolder::WriteSettingsToLog(bool /*AResult*/, WideView /*aProcedure*/) {
  // KWSettings falls back on the settings buffer, so there is something to log even when the
  // holder has no key-word list.
  const CV_keywords_settings_type32 s = KWSettings();
  AddToLogFile(WideString(CVSettings) + u":");
  AddToLogFile(WideString(CVLanguage) + u": " + s.Language().LanguageName());
  AddToLogFile(WideString(CVReferenceCorpus) + u": " + s.RefCorpusName());
  AddToLogFile(WideString(CVSourceText) + u": " + s.SourceTextName());
}

void T_WholeKeywordsHolder::AddSettingsNotes() {
  // The key-word list's language is put into the text settings before the base class writes its
  // notes from them.
  if (fKWList) ftextsettings.SetLanguage(fKWList->Settings.Language());
  TCorvantisholder::AddSettingsNotes();
  const CV_keywords_settings_type32 s = KWSettings();
  // Appending to the tabs (rather than operator+) keeps g++ 12 from a false
  // -Wrestrict warning on the inlined copy.
  auto indented = [this](WideView tabs, WideView text) {
    WideString line(tabs);
    line += text;
    fNotes.Add(line);
  };
  auto one = [&indented](WideView text) { indented(u"\t", text); };
  auto two = [&indented](WideView text) { indented(u"\t\t", text); };

  // A database gets its own notes after the base class's; nothing below this point applies to it.
  if (HolderListType() == 2) {
    AddDatabaseNotes();
    return;
  }
  one(Format(CVCurrentSettingsForX, {CVKeywords}));
  two(Format(CVSourceFilename, {s.SourceTextName()}));
  two(WideString(CVStudyWordlist) + u"=" + s.StudyFilenames());
  two(WideString(CVReferenceCorpus) + u"=" + s.RefCorpusName());
  two(Format(CVProcedureEquals, {MutualInfoChoices(4)}));
  two(Format(CVProcedureEquals, {CVBIC_Score}));
  two(Format(CVProcedureEquals, {MutualInfoChoices(6)}));
  two(Format(CVMinimumFloatIs, {CVLogRatio, static_cast<double>(s.MinLogRatio())}));
  two(Format(CVMinimumFloatIs, {CVBIC_Score, static_cast<double>(s.MinBIC())}));
  two(Format(CVPValueIs, {Format(u"%g", {static_cast<double>(s.MaxPValue())})}));
  two(Format(CVMinimumXIs, {CVFrequency, static_cast<std::int32_t>(s.MinFreq())}));
  two(Format(CVMaxWantedIs, {s.MaxWanted()}));
  two(Format(CVNegativeKWsExcludedIs, {WideView(s.ExcludeNegatives() ? u"True" : u"False")}));
  if (s.SeveralTexts()) {
    if (temp_words_ignored_by_consistency > 0) {
      // With 25 words ignored out of 200 examined this gives 12.5. The 100.0 makes it a
      // floating-point division, and max keeps the divisor from being 0.
      const double pc = temp_words_ignored_by_consistency * 100.0 / std::max(1, temp_words_examined);
      one(Format(CVPercentKWsIgnoredforConsistency, {pc, static_cast<double>(s.MinPcTexts())}));
    } else {
      WideString line = Format(CVPercentWordsFoundInRefCorpus, {s.PercentFound()});
      // The mark is added strictly below 50 per cent; a value of exactly 50 goes without it.
      if (s.PercentFound() < 50) line += u"***!";
      one(line);
    }
  }
  const bool unicode = fKWList && fKWList->OperatingInUnicode();
  one(unicode ? CVUnicode : CVSingleByteFormat);
  const std::int32_t rows = fKWList ? fKWList->Count() : 0;
  const std::int32_t obtained = fKWList ? fKWList->n_actually_obtained : 0;
  // Rows can leave the list after a computation. With 500 obtained and 480 left both numbers are
  // noted; when they are equal, as they are without a list (0 and 0), one is enough.
  if (rows != obtained)
    one(Format(CVKeyWordsEntriesReduced, {obtained, rows}));
  else
    one(Format(CVFunctionNFound, {CVKeywords, obtained}));
  // Minimal processing ends the notes here, so neither the stop-list count nor those of links,
  // clusters and plots follow.
  if (GetFastMinimalProcessing(current_tool_var)) {
    one(CVMinimalProcessing);
    return;
  }
  if (Using_Stoplist && fKWList) one(Format(CVNmanyStopListItemsFound, {fKWList->stoplist_types}));
  // Plots are made only for the key words of a single text, and links are computed from plots, so
  // these counts are left out for several texts.
  if (!s.SeveralTexts()) {
    one(Format(CVFunctionNFound, {CVKeywordLinks, fKWLinks->Count()}));
    one(Format(CVFunctionNFound, {CVClusters, fClusterList->Count()}));
    one(Format(CVFunctionNFound, {CVPlots, fPlots->Count()}));
  }
}

void T_WholeKeywordsHolder::AddDatabaseNotes() {
  auto one = [this](WideView text) { fNotes.Add(WideString(u"\t") + WideString(text)); };
  auto two = [this](WideView text) { fNotes.Add(WideString(u"\t\t") + WideString(text)); };
  if (!fKWDBList) return;
  const TKWDBList& db = *fKWDBList;
  one(Format(CVDatabaseNTotalFiles, {db.database_total_text_files}));
  one(Format(CVNegativeKWsExcludedIs, {WideView(u"True")}));
  // Every name of the list did not meet the settings.
  const std::int32_t flagged = db.fComputeKWDBFiles.Count();
  // With four names all four are listed and the loop ends by itself; with five or more, four are
  // listed and then the "etc." line.
  if (flagged > 0) {
    one(Format(CVTotalXEquals, {CVFilesNotMeetingSettings, flagged}));
    for (std::int32_t i = 0; i < flagged; ++i) {
      // The fifth name (index 4, below the count) gives way to "etc.".
      if (i == 4) {
        two(CVEtc);
        break;
      }
      two(db.fComputeKWDBFiles.Strings(i));
    }
    two(CVSaveTextFileDataCanList);
  }
  const TKWDBSettingsRec& s = db.fSettings;
  one(Format(CVMinimumTextsForDatabase, {s.MinTexts()}));
  one(Format(CVAssociateProcedure, {MutualInfoChoices(s.AssociationStatistic())}));
  one(Format(CVMinimumAssociateStrength, {static_cast<double>(s.MinAssociateStrength())}));
  one(Format(CVMinimumAssociateTextsForDatabase, {s.MinAssociateTexts()}));
  one(Format(CVMinimumKWSPerTextForDatabase, {s.MinKeyWordsPerFile()}));
}

// ===========================================================================
// Which tool a file belongs to
// ===========================================================================

namespace {
bool CheckRecordIsTools(const std::uint8_t* bytes, std::size_t n, Byte tool) {
  // A shorter block cannot hold a check record, and copying from it would read past its end.
  if (n < TCheckSignature::kSize) return false;
  TCheckSignature check;
  std::copy_n(bytes, TCheckSignature::kSize, check.data());
  // Both parts of the record have to agree: the signature must be the tool's, and the list-type
  // name must lead to a list type of the same tool.
  if (ToolOfSignature(check.Signature()) != tool) return false;
  const int list_type = ListTypeFromSignature32(check.ListTypeName());
  // A negative result means that the name was not recognised; it is refused before it is used to
  // look up a tool.
  return list_type >= 0 && ToolTypeFromListType(list_type) == tool;
}
}  // namespace

bool IsADataFileForTool(WideView file_name, Byte tool) {
  try {
    const std::filesystem::path path = PathFromWide(file_name);
    std::error_code ec;
    // The error code lets a missing or unreachable path answer false without an exception and
    // without a line in the log. Folders are refused here too.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    if (IsZipFile(path)) {
      const auto entries = ZipEntries(path);
      if (entries.empty()) return false;
      // Only the check record is looked at, and only it is inflated.
      TZipEntryReader entry(path, entries.front().index);
      std::uint8_t head[TCheckSignature::kSize];
      const std::int64_t n = entry.Read(head, TCheckSignature::kSize);
      // The test for a positive count comes before the cast, since a negative one would turn into
      // a huge size. A count that is positive but too short is refused in CheckRecordIsTools.
      return n > 0 && CheckRecordIsTools(head, static_cast<std::size_t>(n), tool);
    }
    TFileStream file(path, TFileStream::Mode::OpenRead);
    std::uint8_t head[TCheckSignature::kSize];
    // A file shorter than a check record is simply no list file, so the answer is false and not an
    // error.
    if (!file.TryReadBuffer(head, TCheckSignature::kSize, "check record")) return false;
    return CheckRecordIsTools(head, sizeof head, tool);
  } catch (...) {
    LogCaughtFailure("IsADataFileForTool");
    return false;
  }
}

void T_WholeKeywordsHolder::AttachExcelFile(std::unique_ptr<TXLSFile> file, WideView results_filename) {
  ExcelFile = std::move(file);
  // The member is tested and not the parameter, which is empty after the move. Detaching with a
  // null workbook clears the file name as well.
  ResultsToExcelFilename = ExcelFile ? WideString(results_filename) : WideString();
}

}  // namespace cv7
