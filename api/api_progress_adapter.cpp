/*
 * Passes progress from list loads and computations to the progress object and the caller's
 * callbacks, and keeps track of which list files are in memory. A list load reports its line
 * counts to TListLoadProgress, which yields, can cancel and passes on a percentage. A computation
 * uses TRunProgress, which matches the progress object's messages to the names of the run's texts.
 * LoadedLemmaMatchStopList sets a loaded flag and a record of tool and file name for each kind;
 * ListInUse and LoadWantedLists compare both with the current settings.
 */
#include "api/api_progress_adapter.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "api/api_state.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// What each kind's list in memory was loaded from.
struct TLoadedList {
  // No valid tool is -1, so an empty record never matches in LoadedAsWanted.
  int tool = -1;
  WideString file_name;
};
std::array<TLoadedList, kLemmatiserListKinds> loaded_lists;

}  // namespace

TSetNLinesProc TListLoadProgress::SetNLinesProc() {
  return [this](std::int32_t n_lines, const char16_t* /*mess*/) { SetNLines(n_lines); };
}

TShowDLLProgressProc TListLoadProgress::ShowDLLProgressProc() {
  return [this](std::int32_t lines_read) { ShowDLLProgress(lines_read); };
}

void TListLoadProgress::SetNLines(std::int32_t n_lines) { lines_ = std::max<std::int32_t>(0, n_lines); }

void TListLoadProgress::ShowDLLProgress(std::int32_t lines_read) {
  // Yields before the stop level is read, so a stop asked for in the caller's callback takes
  // effect in this same report.
  MyYieldProcess();
  if (panic_mode.load() > 0 && !cancelled_) {
    cancelled_ = true;
    CancelOne(tool_, 0);
  }
  // Stays 0 while the number of lines is unknown. The product is taken in 64 bits, since
  // 30,000,000 lines times 100 would overflow 32. For 200 lines, 50 read gives 25, and 250 read is
  // held at 100.
  std::int32_t percent = 0;
  if (lines_ > 0 && lines_read > 0)
    percent = static_cast<std::int32_t>(std::min<std::int64_t>(100, std::int64_t{lines_read} * 100 / lines_));
  if (percent != percent_) {
    percent_ = percent;
    if (TProgressClass* progress = ProgressObject()) progress->ThisPercent(percent);
  }
}

void TListLoadProgress::Reset() {
  percent_ = 0;
  if (TProgressClass* progress = ProgressObject()) progress->ThisPercent(0);
}

// --- a computation's progress ----------------------------------------------------

TRunProgress::TRunProgress(std::vector<WideString> names, bool watch_messages)
    : names_(std::move(names)), watching_(watch_messages) {
  // The observer holds this object's address, hence the deleted copying. While it is installed the
  // previous observer is not called. Nested watchers must end in reverse order for the right one
  // to come back.
  if (watching_)
    previous_ = SetProgressObserver([this](Byte kind, const TProgressClass& progress) { OnUpdate(kind, progress); });
}

TRunProgress::~TRunProgress() {
  if (watching_) SetProgressObserver(std::move(previous_));
}

void TRunProgress::TextStarts(std::int32_t index) {
  const auto n = static_cast<std::int32_t>(names_.size());
  // Also keeps the division below from running with n at 0, since no index passes when there are
  // no names.
  if (index < 0 || index >= n) return;
  const WideString& name = names_[static_cast<std::size_t>(index)];
  const std::size_t slash = name.rfind(u'/');
  CallProgressShow(index + 1, n, slash == WideString::npos ? WideView(name) : WideView(name).substr(slash + 1));
  // For index 1 of 4 texts the show callback gets (2, 4) and the bar gets 25.
  CallProgressBar(static_cast<std::int32_t>(std::int64_t{index} * 100 / n), true);
}

void TRunProgress::Finished() { CallProgressBar(100, true); }

void TRunProgress::OnUpdate(Byte kind, const TProgressClass& progress) {
  if (kind != puLongMessage) return;
  // The message keeps at most its first 200 characters of a long name.
  const WideString message = progress.LongMessage();
  if (message.empty()) return;
  // A message that fills its buffer may be a cut name, so a matching start is enough. A shorter
  // one must match in full, or "/t/a" would also start "/t/ab".
  const bool maybe_cut = message.size() + 1 >= progress_params::kMessageMaxChars;
  // The search begins after the last text started, so a repeated message does not start that text
  // again, and texts that were never announced are passed over.
  for (std::size_t i = next_; i < names_.size(); ++i) {
    const WideView name = names_[i];
    if (name == WideView(message) || (maybe_cut && name.substr(0, message.size()) == WideView(message))) {
      next_ = i + 1;
      TextStarts(static_cast<std::int32_t>(i));
      return;
    }
  }
}

bool LoadedLemmaMatchStopList(Byte kind) {
  try {
    if (kind >= kLemmatiserListKinds) return false;
    const int tool = CurrentApiTool();
    if (!ValidApiTool(tool)) return false;
    const Byte tool_byte = static_cast<Byte>(tool);
    const WideString file_name = GetLemmaMatchStopFilename(tool, kind);
    TListLoadProgress progress(tool_byte);
    bool result = false;
    if (!file_name.empty()) {
      textsett_rec32 settings;
      GetTextSettings(settings);
      result = LoadedOne(tool_byte, file_name, kind, progress.SetNLinesProc(), progress.ShowDLLProgressProc(),
                         settings.LocaleId(), 0, 0);
    }
    // The flag and the record change together; a failed load empties the record, so the kind no
    // longer counts as loaded.
    Global_stopLemmaMatchLoaded[kind] = result;
    loaded_lists[kind] = result ? TLoadedList{tool, file_name} : TLoadedList{};
    progress.Reset();
    const WideView message = result ? _CVListIsLoaded : _CVListIsntLoaded;
    if (TProgressClass* p = ProgressObject()) p->ProgressLongMessage(message);
    if (keeping_log) AddToLogFile(WideString(message) + u" " + file_name);
    return result;
  } catch (...) {
    LogExportFailure("LoadedLemmaMatchStopList", std::current_exception());
    // The record may still hold an earlier load here, but the cleared flag alone makes
    // LoadedAsWanted false.
    if (kind < kLemmatiserListKinds) Global_stopLemmaMatchLoaded[kind] = false;
    return false;
  }
}

namespace {

bool LoadedAsWanted(int tool, Byte kind) {
  const TLoadedList& l = loaded_lists[kind];
  return Global_stopLemmaMatchLoaded[kind] && l.tool == tool && l.file_name == GetLemmaMatchStopFilename(tool, kind);
}

}  // namespace

void LoadWantedLists() {
  const int tool = CurrentApiTool();
  if (!ValidApiTool(tool)) return;
  // A kind that fails does not hold up the others, and it is tried again at the next call.
  for (Byte kind = 0; kind < kLemmatiserListKinds; ++kind)
    if (GetLemmaMatchStopWanted(tool, kind) && !LoadedAsWanted(tool, kind)) LoadedLemmaMatchStopList(kind);
}

bool ListInUse(Byte kind) {
  const int tool = CurrentApiTool();
  if (!ValidApiTool(tool) || kind >= kLemmatiserListKinds) return false;
  return GetLemmaMatchStopWanted(tool, kind) && LoadedAsWanted(tool, kind);
}

}  // namespace cv7
