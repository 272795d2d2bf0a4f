// The word-list index exports: building an index over the chosen texts,
// the moving window over a saved index, and the two saved names.
#include <vector>

#include "api/api_progress_adapter.h"
#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "list_foundation/batch_procs.h"
#include "suite/general/index_backup.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/name_and_text_forms.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

// Joins the notes with CR LF between entries and none after the last: three notes give two
// separators, and an empty list gives an empty text.
WideString NotesAsOneText(const TMyStreamableStringlist& notes) {
  WideString text;
  for (std::int32_t i = 0; i < notes.Count(); ++i) {
    if (i > 0) text += u"\r\n";
    text += notes.Strings(i);
  }
  return text;
}

// Whether a file the index would write (its four files or their backups)
// is one of the chosen texts (logged).
bool IndexWouldReplaceAChosenText(WideView index_name) {
  const TChosenTextGuard guard("ComputeWordListIndex");
  const WideString base = IndexBaseName(index_name);
  for (const char16_t* ext : kIndexExtensions) {
    const WideString file = base + ext;
    // Each extension is tested twice, as the file itself and as its backup name; the first refusal
    // ends the loop.
    if (guard.Refused(file) || guard.Refused(file + kIndexBackupExtension)) return true;
  }
  return false;
}

// The same for the moving window's report and plot data, named as the
// holder names them after the index it opened.
bool MovingWindowWouldReplaceAChosenText(const T_WholeWordlistHolder& holder) {
  const TChosenTextGuard guard("ComputeAndSaveIndexMovingWindow");
  const TIndexHandler* index = holder.IndexHandler();
  // SavedFilename comes first; the handler's base name is used only when that is empty and a
  // handler exists. Both arms are made views so that the conditional has one type.
  const WideString base = IndexBaseName(holder.SavedFilename.empty() && index ? WideView(index->BaseName())
                                                                              : WideView(holder.SavedFilename));
  for (const char16_t* ext : {u".txt", u".plotdata"})
    if (guard.Refused(FilenameWithInsertion(base + ext, u"_moving_window"))) return true;
  return false;
}

// Runs in a fixed order: start the handler, collect the words with MakeWordlist, then hand the
// file count and notes to ProcessAfterWordHandling. Each failure returns false with the handler
// still in the holder; the caller frees it.
bool BuildTheIndex(T_WholeWordlistHolder& holder, TCVFileDetails& files, WideView index_name,
                   const TApiComputation& run) {
  holder.StartAnIndexHandler(index_name, ifom_new);
  TIndexHandler& index = *holder.IndexHandler();
  // Whatever the name holds now is kept (backed up) until the new index is
  // complete, then replaced.
  index.SetReplaceExisting(true);
  // Tested before any text is read, so a handler that did not start properly costs no pass over
  // the texts.
  if (!index.fOk || !index.LoadedTheFiles() || index.fCancel_pressed) return false;
  holder.UpdateSettingsFromTextbuf(233);

  // Full names in the order of the chosen files, so position i here is text i there.
  std::vector<WideString> names;
  for (std::int32_t i = 0; i < files.GetFileCount(); ++i) names.push_back(files.FullFilename(i));
  TRunProgress progress(std::move(names), true);
  std::int32_t converted = 0;
  // A stopped run counts as a failure even when MakeWordlist answers true, so the index is not
  // completed from part of the texts.
  if (!holder.MakeWordlist(files, 0, converted, lt_wordlist_index) || run.Stopped()) return false;
  // Must precede the next call, which passes the holder's main notes on as one text.
  holder.StartStandardNotes(u"0", u"", u"");
  if (!index.ProcessAfterWordHandling(static_cast<float>(files.GetFileCount()), NotesAsOneText(holder.MainNotes())))
    return false;
  progress.Finished();
  return true;
}

// The tool, the name, the chosen texts and the files to be written are all checked before
// NewWordlistHolder, so a call refused on those grounds leaves the present holder alone.
bool ComputeWordListIndexNow(WideView index_name) {
  if (RefusedWhileComputing("ComputeWordListIndex")) return false;
  const TApiComputation run;
  if (!ValidApiTool(CurrentApiTool()) || index_name.empty()) return false;
  TCVFileDetails* files = CurrentChosenFiles();
  if (!files || files->GetFileCount() == 0) return false;
  if (IndexWouldReplaceAChosenText(index_name)) return false;
  // Comes before NewWordlistHolder because the ListInUse answers passed there depend on which
  // lists are loaded.
  LoadWantedLists();
  if (!NewWordlistHolder(true, ListInUse(kStopListKind), ListInUse(kLemmaListKind))) return false;
  RefreshTextTagHandler();
  BatchProcs.mode = 0;
  SetWordListIndexFilename(index_name);
  T_WholeWordlistHolder& holder = *ApiState().wordlist_holder;
  if (!BuildTheIndex(holder, *files, index_name, run)) {
    // The holder stays (its handler freed, which removes any half-written
    // new files) until the next computation or FreeUpWordlist.
    holder.FreeIndexHandler();
    return false;
  }
  // Stored only after a complete build: a failed call leaves the name of the last successful one
  // in the record.
  StoreFileName(ApiState().APIRec.wordlist_index_filename, index_name);
  // Ends the life of the object behind the local reference holder; nothing may use it after this.
  FreeWordlistHolder();
  return true;
}

bool ComputeMovingWindowNow(WideView index_name) {
  TAPIFileNameField& field = ApiState().APIRec.wordlist_index_moving_window_filename;
  // Emptied before even the refusal test, so every false answer leaves an empty name, unlike
  // ComputeWordListIndexNow, which keeps the old one.
  field.fill(0);
  if (RefusedWhileComputing("ComputeAndSaveIndexMovingWindow")) return false;
  const TApiComputation run;
  if (index_name.empty()) return false;
  if (!NewWordlistHolder(true, ListInUse(kStopListKind), ListInUse(kLemmaListKind))) return false;
  T_WholeWordlistHolder& holder = *ApiState().wordlist_holder;
  // The index has to be opened first, as the names tested against the chosen texts come from the
  // opened holder.
  if (!holder.OpenAnIndexAndLoadWords(index_name) || MovingWindowWouldReplaceAChosenText(holder)) return false;
  TMovingWindowSettingsRec settings;
  GetMovingWindowSettings(settings);
  bool written = false;
  const TMovingWindowFNamesRec names = holder.MakeAndSaveMovingWindow(settings.WindowSize(), settings.Runs(), &written);
  // The returned names count only when written was set; a run stopped by then also answers false
  // and stores no name.
  if (!written || run.Stopped()) return false;
  StoreFileName(field, names.TXTFName);
  return true;
}

}  // namespace
}  // namespace cv7

extern "C" CV7_API int16_t ComputeWordListIndex(const char16_t* index_file) {
  return cv7::GuardedExport("ComputeWordListIndex", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (!cv7::ApiArgName("ComputeWordListIndex", index_file, name)) return CV7_API_FALSE;
    return cv7::ApiBool(cv7::ComputeWordListIndexNow(name));
  });
}

extern "C" CV7_API int16_t ComputeAndSaveIndexMovingWindow(const char16_t* index_file) {
  return cv7::GuardedExport("ComputeAndSaveIndexMovingWindow", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (!cv7::ApiArgName("ComputeAndSaveIndexMovingWindow", index_file, name)) return CV7_API_FALSE;
    return cv7::ApiBool(cv7::ComputeMovingWindowNow(name));
  });
}

// Hands out the record's own buffer, not a copy: the next successful ComputeWordListIndex
// overwrites it.
extern "C" CV7_API char16_t* GetSavedWordlistIndexFilename(void) {
  return cv7::ApiState().APIRec.wordlist_index_filename.data();
}

// Also the record's own buffer; the next ComputeAndSaveIndexMovingWindow that gets past its name
// check clears it at once, so a caller needing the name longer must copy it.
extern "C" CV7_API char16_t* GetSavedWordlistIndexMovingWindowFilename(void) {
  return cv7::ApiState().APIRec.wordlist_index_moving_window_filename.data();
}
