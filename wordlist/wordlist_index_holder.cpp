// The word-list holder's side of a word-list index: making the index
// handler, handing it the tokens of a build, opening an index into the index
// word list, the moving window and the lemma checks against an index.
#include <algorithm>
#include <cstdlib>

#include "list_foundation/headings_u.h"
#include "suite/general/index_backup.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/name_and_text_forms.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace {
// Ties a word-list holder to one index handler, which is replaced whenever an index is started.
// During a build, tokens from the tokeniser go through the holder to that handler. When an index
// is opened read-only, its types become rows of fIndexWords, and the moving window and the copying
// of lemmas then work from those rows. The lemma check goes the other way, looking up rows of
// fWLWords in the index. A handler must exist before the index rows are loaded.
constexpr WideView kMovingWindowInsertion = u"_moving_window";
}  // namespace

bool T_WholeWordlistHolder::StartAnIndexHandler(WideView filename, Byte mode) {
  // The old handler is destroyed before the new one is constructed; assignment alone would have
  // both alive for a moment.
  fIndexHandler.reset();
  fIndexHandler = std::make_unique<TIndexHandler>(fStats.get(), filename, mode, ftextsettings);
  // Comes after construction because the list takes its association setting from the new handler.
  fIndexHandler->fMutualInfoList =
      CreateList<TMutualInfoList>(this, filename, fIndexHandler->IndexSettings.Association(), TextCodePage(),
                                  ftextsettings.LocaleId(), CurrentSignature(current_tool_var));
  return true;
}

// False means either no handler or a token the handler refused. The tokeniser takes it as a failed
// index and hands over no more tokens from that tree.
bool T_WholeWordlistHolder::IndexHandleAWord(std::int32_t& valid_type_token_ratio_types, const TIndexTokenArgs& token) {
  return fIndexHandler != nullptr && fIndexHandler->HandleAWord(valid_type_token_ratio_types, token);
}

void T_WholeWordlistHolder::IndexConvertToUnicode() {
  if (fIndexHandler) fIndexHandler->ConvertToUnicode(TextCodePage());
}

bool T_WholeWordlistHolder::OpenAnIndexAndLoadWords(WideView filename) {
  StartAnIndexHandler(filename, ifom_read_only);
  TIndexHandler& index = *fIndexHandler;
  // On failure the rows, notes and saved name stay as they were, but the new handler remains in
  // place.
  if (!index.fOk || !index.LoadedTheFiles()) return false;
  LoadedIndexData();
  SetHolderListType(lt_wordlist_index);
  SavedFilename = WideString(filename);
  fNotes.Clear();
  fNotes.AddStrings(index.Types().notes);
  if (TGridHeaderList* headings = fIndexWords->GridHeadings()) *headings = index.Types().headings;
  fIndexWords->SetSortSettingsToDefault(false);
  fIndexWords->DoAlphabeticalAscendingSort();
  return true;
}

// Needs fIndexHandler to be set, as it is used here without a test.
bool T_WholeWordlistHolder::LoadedIndexData() {
  TIndexHandler& index = *fIndexHandler;
  TCVWordList& list = *fIndexWords;
  list.ClearButNotGridHeadings();
  list.SetCodepageAndUnicode(true, TextCodePage());
  for (std::int32_t k = 0; k < index.TypeCount(); ++k) {
    // Types not shown get no row, so a row number cannot stand in for a type number.
    if (!index.ShowsType(k)) continue;
    const TIndexTypeRec& r = index.Types().recs[static_cast<std::size_t>(k)];
    list.AddRow(index.WordFromWordType(static_cast<std::uint32_t>(k)), r.freq, r.n_texts);
    UpdateCloudExtremes(r.freq);
  }
  if (Using_Stoplist) list.CheckStops();
  if (Using_Lemmalist) list.CheckLemmas(false);
  return true;
}

TMovingWindowFNamesRec T_WholeWordlistHolder::MakeAndSaveMovingWindow(std::int32_t window_size,
                                                                      std::int32_t planned_runs, bool* written) {
  TMovingWindowFNamesRec names;
  if (written) *written = false;
  if (!fIndexHandler) return names;
  // The words left out: the most frequent rows of the index word list (the
  // word list of this holder is empty when an index is opened for this).
  TMovingWindowSettingsRec settings;
  GetMovingWindowSettings(settings);
  TCVWordList& list = *fIndexWords;
  list.ComputeFrequencyOrder();
  const std::vector<std::int32_t>& order = list.FreqNums();
  // Keeps the setting within the list: 50 asked for with 30 rows gives 30, and a negative setting
  // gives 0.
  const auto k = static_cast<std::size_t>(std::clamp(settings.ExcludeMostFrequent(), 0, list.Count()));
  std::vector<WideString> excluded;
  for (std::size_t i = 0; i < k && i < order.size(); ++i) excluded.push_back(list.GetMainWord(order[i]));

  std::unique_ptr<TMovingWindow> window = fIndexHandler->ComputeMovingWindow(window_size, planned_runs, excluded);
  if (!window) return names;
  // One window or none counts as success with nothing to save: written is true but the names come
  // back empty. A failure leaves written false.
  if (window->NumberOfWindows() <= 1) {
    if (written) *written = true;
    return names;
  }
  const WideString base = IndexBaseName(SavedFilename.empty() ? fIndexHandler->BaseName() : SavedFilename);
  TMovingWindowFNamesRec wanted;
  wanted.TXTFName = FilenameWithInsertion(base + u".txt", kMovingWindowInsertion);
  wanted.PlotFName = FilenameWithInsertion(base + u".plotdata", kMovingWindowInsertion);
  if (!window->SaveToFiles(wanted)) {
    AddToLogFile(u"MakeAndSaveMovingWindow: cannot write " + wanted.TXTFName, true);
    return names;
  }
  if (written) *written = true;
  return wanted;
}

bool T_WholeWordlistHolder::CheckLemmasForConsistency(WideView index_filename) {
  // The filename matters only when there is no handler yet; an existing one is used as it is.
  if (!fIndexHandler) {
    StartAnIndexHandler(index_filename, ifom_read_only);
    if (!fIndexHandler->LoadedTheFiles()) return false;
  }
  TIndexHandler& index = *fIndexHandler;
  TCVWordList& list = *fWLWords;
  list.SetLemma_texts_checked(true);
  for (std::int32_t row = 0; row < list.Count(); ++row) {
    TWordlistEntry* e = list.Item(row);
    if (e == nullptr || !e->HasJoined()) continue;
    // Head word and variants share one list of places, so the file count below comes from all of
    // them together, not from separate counts added up.
    TConcordJumpToList places;
    if (!index.AddListOfAllContextsTo(list.GetMainWord(row), places)) return false;
    const TJoinlist* joined = e->OwnJoinlist();
    for (std::int32_t j = 0; joined != nullptr && j < joined->Count(); ++j)
      if (!index.AddListOfAllContextsTo((*joined)[j]->MainWordOnly(true), places)) return false;
    e->data.n_files = static_cast<std::int32_t>(places.Filenumbers().size());
  }
  return true;
}

std::int32_t T_WholeWordlistHolder::CopyLemmasToIndex() {
  if (!fIndexHandler) return 0;
  TIndexHandler& index = *fIndexHandler;
  TCVWordList& list = *fIndexWords;
  std::int32_t known = 0;
  for (std::int32_t row = 0; row < list.Count(); ++row) {
    TWordlistEntry* e = list.Item(row);
    if (e == nullptr || !e->HasJoined()) continue;
    // The head goes in with its own frequency plus the joined total: 10 and 7 give 17.
    const std::int32_t head =
        index.AddHeadWordToExtras(list.GetMainWord(row), e->data.f + list.GetTotalJoinedFrequency(row));
    if (head >= 0) ++known;
    const TJoinlist* joined = e->OwnJoinlist();
    for (std::int32_t j = 0; joined != nullptr && j < joined->Count(); ++j) {
      TCVBaseListObject* v = (*joined)[j];
      // Variant frequencies are handed over as negative whatever sign they have here: 4 and -4
      // both become -4.
      if (index.AddVariantToExtras(v->MainWordOnly(true), head, -std::abs(v->GetFreq())) >= 0) ++known;
    }
  }
  return known;
}

}  // namespace cv7
