#include "api/api_progress_adapter.h"

#include <algorithm>
#include <array>
#include <exception>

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
  MyYieldProcess();
  if (panic_mode.load() > 0 && !cancelled_) {
    cancelled_ = true;
    CancelOne(tool_, 0);
  }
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
    Global_stopLemmaMatchLoaded[kind] = result;
    loaded_lists[kind] = result ? TLoadedList{tool, file_name} : TLoadedList{};
    progress.Reset();
    const WideView message = result ? _CVListIsLoaded : _CVListIsntLoaded;
    if (TProgressClass* p = ProgressObject()) p->ProgressLongMessage(message);
    if (keeping_log) AddToLogFile(WideString(message) + u" " + file_name);
    return result;
  } catch (...) {
    LogExportFailure("LoadedLemmaMatchStopList", std::current_exception());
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
  for (Byte kind = 0; kind < kLemmatiserListKinds; ++kind)
    if (GetLemmaMatchStopWanted(tool, kind) && !LoadedAsWanted(tool, kind)) LoadedLemmaMatchStopList(kind);
}

bool ListInUse(Byte kind) {
  const int tool = CurrentApiTool();
  if (!ValidApiTool(tool) || kind >= kLemmatiserListKinds) return false;
  return GetLemmaMatchStopWanted(tool, kind) && LoadedAsWanted(tool, kind);
}

}  // namespace cv7
