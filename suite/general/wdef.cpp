/*
 * Defines the suite's shared mutable state and the small calculations used alongside it. The
 * stopwatch works as a chain: an installed clock supplies a start reading, later readings are
 * differenced against it, and the result can be filed per list type. Byte boundaries are computed
 * once and then searched for each position. Both folder conversions go through one prefix
 * replacement, with the arguments swapped for the opposite direction. The busy flag and stopwatch
 * values are atomic and the program folder has a mutex; the other globals are plain variables, so
 * callers must coordinate access.
 */
#include "suite/general/wdef.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "suite/general/mykpsmall.h"
#include "suite/general/setting_ranges.h"

namespace cv7 {

bool Global_TimedOut = false;
THelpEvent Global_HelpProc;
std::int32_t Global_MessageHelpCtx = 0;
std::atomic<bool> Global_ErrorMessageBusy{false};

// The flag is re-read after the yield hook and before the deadline test, so a wait of zero or
// negative seconds still yields once and notices a flag cleared meanwhile.
bool WaitedFor(int seconds) {
  if (!Global_ErrorMessageBusy.load()) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
  for (;;) {
    MyYieldProcess();
    if (!Global_ErrorMessageBusy.load()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}


void Yikes() {}

HWND global_own_HWnd = 0;
std::array<bool, 4> Global_stopLemmaMatchLoaded{};
WideString Global_FailureMessage;
bool Global_run_without_error_messages = false;
bool Global_Busy_Dont_Show_Data = false;
Byte Global_batch_mode = 0;
WideString Global_user_ReadWrite_folder;
std::array<std::int64_t, kListTypeCount> Global_process_times{};

std::array<std::int32_t, kListTypeCount> DefaultProgressShowInShellThresholds() {
  std::array<std::int32_t, kListTypeCount> t{};
  t.fill(kProgressShowInShellThreshold);
  for (const ListType heavy : {lt_detailed_consistency, lt_collocates, lt_concordance, lt_concordance_plot,
                                lt_timeline})
    t[static_cast<std::size_t>(heavy)] = kHeavyListProgressThreshold;
  return t;
}
std::array<std::int32_t, kListTypeCount> progress_show_in_Shell_thresholds = DefaultProgressShowInShellThresholds();

namespace {
std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Never null, because SetTimingClock substitutes the default; callers invoke it unchecked.
std::atomic<TTimingClock> g_timing_clock{&SteadyMilliseconds};
std::atomic<std::int64_t> g_timing_start{0};
// Kept apart from the start reading because 0 is a valid clock value.
std::atomic<bool> g_timing_started{false};

std::mutex& AppFolderMutex() {
  static std::mutex m;
  return m;
}
WideString& AppFolder() {
  static WideString folder;
  return folder;
}

// The size test keeps a lone "/" from shrinking to nothing.
WideView WithoutTrailingSlash(WideView folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.remove_suffix(1);
  return folder;
}

// Replaces a leading `from` (a whole path component) in name by `to`.
WideString ReplaceLeadingFolder(WideView name, WideView from, WideView to) {
  from = WithoutTrailingSlash(from);
  if (from.empty() || name.substr(0, from.size()) != from) return WideString(name);
  // The match must end at a component boundary: "/data/lists" leaves "/data/lists2/a" unchanged.
  if (name.size() > from.size() && name[from.size()] != u'/' && from.back() != u'/')
    return WideString(name);
  WideString out(WithoutTrailingSlash(to));
  // The remainder brings its own slash, which is why `to` was trimmed.
  out += name.substr(from.size());
  return out;
}
}  // namespace

void ClearProcessTimes() { Global_process_times.fill(0); }

void StartTiming() {
  g_timing_start.store(g_timing_clock.load()());
  // Set after the start reading is stored, so a thread that sees true also sees a start.
  g_timing_started.store(true);
}

std::int64_t ElapsedTime() {
  if (!g_timing_started.load()) return 0;
  return g_timing_clock.load()() - g_timing_start.load();
}

// The old start reading stays in place, so call StartTiming again after changing clocks.
TTimingClock SetTimingClock(TTimingClock clock) { return g_timing_clock.exchange(clock ? clock : &SteadyMilliseconds); }

// The stopwatch keeps running, so a second call without StartTiming includes the earlier time.
void TakeProcessTime(int list_type) {
  if (list_type >= 0 && list_type < kListTypeCount)
    Global_process_times[static_cast<std::size_t>(list_type)] = ElapsedTime();
}

std::vector<std::int64_t> ComputedByteDivisions(int divisions, std::int64_t total_bytes) {
  std::vector<std::int64_t> out;
  if (divisions < 1 || total_bytes < 0) return out;
  // More divisions than a list keeps per row are taken as that many: the
  // count comes from the settings and sizes this array.
  const std::int64_t n = std::min(divisions, kMaxDispersionDivisions);
  out.reserve(static_cast<std::size_t>(n));
  const std::int64_t whole = total_bytes / n;
  const std::int64_t rest = total_bytes % n;
  // Splitting off the remainder gives the exact floor without forming total_bytes * i, which could
  // overflow. For 10 bytes in 4 parts, whole and rest are both 2, giving 2, 5, 7, 10.
  for (std::int64_t i = 1; i <= n; ++i) out.push_back(whole * i + rest * i / n);
  return out;
}

int CorrectDivision(std::span<const std::int64_t> boundaries, std::int64_t position) {
  // Called for every token counted: the boundaries ascend, so search them.
  if (position < 0) return -1;
  // upper_bound puts a position equal to a boundary in the next division: with 2, 5, 7, 10,
  // position 5 gives 2. Repeated boundaries, meaning empty divisions, are skipped.
  auto it = std::upper_bound(boundaries.begin(), boundaries.end(), position);
  if (it == boundaries.end()) return -1;
  return static_cast<int>(it - boundaries.begin());
}

// Only text is tested, so an empty item still adds a separator to non-empty text.
void AddToListWithSeparatorIfNeeded(WideString& text, WideView item, WideView separator) {
  if (!text.empty()) text += separator;
  text += item;
}

Single IntToSingle(std::int64_t value) { return static_cast<Single>(value); }

WideString ConvertedUserFolderInFilename(WideView name, WideView user_folder, bool expand) {
  // Without this, expanding with no folder would strip the placeholder.
  if (WithoutTrailingSlash(user_folder).empty()) return WideString(name);
  if (expand) return ReplaceLeadingFolder(name, user_dir_const, user_folder);
  return ReplaceLeadingFolder(name, user_folder, user_dir_const);
}

void SetAppFolder(WideView folder) {
  std::lock_guard<std::mutex> lock(AppFolderMutex());
  AppFolder() = WideString(folder);
}

// Returns a copy made under the lock, so a later SetAppFolder cannot alter it.
WideString GetAppFolder() {
  std::lock_guard<std::mutex> lock(AppFolderMutex());
  return AppFolder();
}

WideString ConvertedAppFolderInFilename(WideView name, bool to_placeholder) {
  WideString folder = GetAppFolder();
  if (to_placeholder) {
    if (WithoutTrailingSlash(folder).empty()) return WideString(name);
    return ReplaceLeadingFolder(name, folder, app_dir_const);
  }
  if (WithoutTrailingSlash(folder).empty()) return WideString(name);
  return ReplaceLeadingFolder(name, app_dir_const, folder);
}

// Horizons 5 and 70 give 45 and 100; a negative one stays on the node, 50.
TColloc_span CollocSpan(std::int32_t left_horizon, std::int32_t right_horizon) {
  const auto clamp = [](std::int32_t h) { return h < 0 ? 0 : h > kMaxHorizon ? kMaxHorizon : h; };
  return {static_cast<Byte>(kNodePosition - clamp(left_horizon)),
          static_cast<Byte>(kNodePosition + clamp(right_horizon))};
}

int SortSpanFromSort(int sort_code) { return sort_code >= 0 && sort_code <= 10 ? kNodePosition - 5 + sort_code : -1; }

}  // namespace cv7
