#include "api/api_state.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "api/api_progress_adapter.h"
#include "concordance/concord_holder.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/corvan_minimal.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/search_word_items.h"
#include "suite/settings/ravelbank.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

// --- the result record -----------------------------------------------------------------

namespace {

constexpr std::size_t kLongFieldsBytes = sizeof(TAPIRecLongFields);

TAPIRecLongFields& MapLongFields() {
  void* p = ::mmap(nullptr, kLongFieldsBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // A fresh anonymous mapping reads as zero: that is the fields' value.
  return *static_cast<TAPIRecLongFields*>(p);
}

}  // namespace

TAPI_rec::TAPI_rec() : long_fields_(MapLongFields()) {}

TAPI_rec::~TAPI_rec() { ::munmap(&long_fields_, kLongFieldsBytes); }

void TAPI_rec::Clear() {
  tempwide.clear();
  tempwide.shrink_to_fit();
  temp.fill(0);
  temp_filename.fill(0);
  // The pages go back to the system and read as zero when next touched;
  // pages never written are not touched at all.
  if (::madvise(&long_fields_, kLongFieldsBytes, MADV_DONTNEED) != 0)
    std::memset(static_cast<void*>(&long_fields_), 0, kLongFieldsBytes);
  conc_entry_units = 0;
  wordlist_count = 0;
  keywordlist_count = 0;
  collocate_count = 0;
  concordance_count = 0;
}

// --- the state --------------------------------------------------------------------------

TApiState::TApiState() = default;
TApiState::~TApiState() = default;

TApiState& ApiState() {
  // Never destroyed: a computation that outlasts the unload's wait still
  // uses it while the process's static objects go.
  static TApiState& state = *new TApiState;
  return state;
}

// --- computations -----------------------------------------------------------------------------

namespace {

// Set once the unload has begun; read by every computation as it starts.
std::atomic<bool> g_unloading{false};
// Computations running on this thread (a callback may end the process).
thread_local int t_computations = 0;

// How many times StopComputationsAtExit has been handed to atexit: once per
// computation started, up to a bound that keeps the handler list small.
std::atomic<int> g_exit_stops_registered{0};
constexpr int kMostExitStops = 256;

void StopComputationsAtExit() noexcept;

}  // namespace

TApiComputation::TApiComputation() {
  // Counted before the flag is read, and the unload sets the flag before it
  // reads the count: either the unload waits for this computation or this
  // computation sees the unload.
  ++ApiState().computations_running;
  if (g_unloading.load()) {
    --ApiState().computations_running;
    throw std::runtime_error("the library is being unloaded");
  }
  ++t_computations;
  // A process may end (exit on another thread) while this runs. The exit
  // handlers run in the reverse order of their registration, so a handler
  // registered now stops and waits for this computation before any static
  // object made before it starts is destroyed under it - including the
  // static objects of other units and libraries that the library's own
  // unload would only reach after they are gone.
  if (g_exit_stops_registered.fetch_add(1) < kMostExitStops) std::atexit(&StopComputationsAtExit);
}

TApiComputation::~TApiComputation() {
  --t_computations;
  --ApiState().computations_running;
}

bool TApiComputation::Stopped() const { return stops_.Asked() || panic_mode.load() > 0; }

bool RefusedWhileComputing(const char* export_name) {
  if (ApiState().computations_running == 0) return false;
  AddToLogFile(std::string(export_name) + ": refused while a computation runs", true);
  return true;
}

// --- tools and chosen texts ---------------------------------------------------------------

bool ValidApiTool(int tool) { return tool >= 0 && tool < kApiToolSlots; }

int CurrentApiTool() { return current_tool_var; }

TCVFileDetails* ChosenFilesOf(int tool) {
  if (!ValidApiTool(tool)) return nullptr;
  return ApiState().chosen_files[static_cast<std::size_t>(tool)].get();
}

TCVFileDetails* CurrentChosenFiles() { return ChosenFilesOf(CurrentApiTool()); }

std::int32_t CurrentChosenFileCount() {
  const TCVFileDetails* files = CurrentChosenFiles();
  return files ? files->GetFileCount() : 0;
}

TCVFileDetails* MakeCurrentChosenFiles() {
  const int tool = CurrentApiTool();
  if (!ValidApiTool(tool)) return nullptr;
  auto& slot = ApiState().chosen_files[static_cast<std::size_t>(tool)];
  if (!slot) slot = std::make_unique<TCVFileDetails>(true, static_cast<Byte>(tool));
  return slot.get();
}

bool FreeFilesToProcessNow() {
  try {
    FreeTagHandlers();
    const int tool = CurrentApiTool();
    if (!ValidApiTool(tool)) return false;
    // The entry is cleared before the set is destroyed, so a failure while
    // destroying it never leaves a half-freed set behind.
    std::unique_ptr<TCVFileDetails> doomed = std::move(ApiState().chosen_files[static_cast<std::size_t>(tool)]);
    doomed.reset();
    return true;
  } catch (...) {
    LogExportFailure("FreeFilesToProcess", std::current_exception());
    return false;
  }
}

// --- tag objects ----------------------------------------------------------------------------

void MakeTagHandlers() {
  TApiState& s = ApiState();
  textsett_rec32 settings;
  GetTextSettings(settings);
  const LCID locale = settings.LocaleId();
  const Word code_page = settings.CodePage();
  if (!s.translation_tags) s.translation_tags = std::make_unique<TTagsToTranslateList>(locale, code_page);
  if (!s.conc_tag_handler) s.conc_tag_handler = std::make_unique<TConcordTextTagHandler>(locale, code_page);
  if (!s.text_tag_handler) s.text_tag_handler = std::make_unique<TTextTagHandler>(locale, code_page);
}

void FreeTagHandlers() {
  TApiState& s = ApiState();
  // Each reference is cleared before its object goes.
  if (s.translation_tags) std::unique_ptr<TTagsToTranslateList>(std::move(s.translation_tags)).reset();
  if (s.conc_tag_handler) std::unique_ptr<TConcordTextTagHandler>(std::move(s.conc_tag_handler)).reset();
  if (s.text_tag_handler) std::unique_ptr<TTextTagHandler>(std::move(s.text_tag_handler)).reset();
}

// --- result holders ----------------------------------------------------------------------------

namespace {

// Clears the reference, then destroys the holder.
template <typename Holder>
bool FreeHolder(std::unique_ptr<Holder>& slot, const char* what) {
  try {
    std::unique_ptr<Holder> doomed = std::move(slot);
    doomed.reset();
    return true;
  } catch (...) {
    LogExportFailure(what, std::current_exception());
    return false;
  }
}

}  // namespace

bool FreeWordlistHolder() { return FreeHolder(ApiState().wordlist_holder, "FreeWordlistHolder"); }

bool FreeKeywordsHolder() { return FreeHolder(ApiState().keywords_holder, "FreeKeywordsHolder"); }

bool FreeConcordHolder() { return FreeHolder(ApiState().concord_holder, "FreeConcordHolder"); }

bool NewWordlistHolder(bool index_list, bool stop_list_loaded, bool lemma_list_loaded) {
  try {
    MakeTagHandlers();
    if (!FreeWordlistHolder()) return false;
    TApiState& s = ApiState();
    s.wordlist_holder = std::make_unique<T_WholeWordlistHolder>(
        index_list ? lt_wordlist_index : lt_word_list, s.translation_tags.get(), s.text_tag_handler.get(),
        lemma_list_loaded, stop_list_loaded);
    return true;
  } catch (...) {
    LogExportFailure("NewWordlistHolder", std::current_exception());
    return false;
  }
}

bool NewKeywordsHolder() {
  try {
    MakeTagHandlers();
    if (!FreeKeywordsHolder()) return false;
    TApiState& s = ApiState();
    s.keywords_holder = T_WholeKeywordsHolder::Create({}, {}, {}, lt_key_word_list, TKeywordsHolderFlags{},
                                                      s.text_tag_handler.get(), s.translation_tags.get());
    return s.keywords_holder != nullptr;
  } catch (...) {
    LogExportFailure("NewKeywordsHolder", std::current_exception());
    return false;
  }
}

bool NewConcordHolder() {
  try {
    MakeTagHandlers();
    for (Byte kind = search_item_search_words; kind <= search_item_context_words; ++kind) MakeSearchItemSet(kind);
    if (!FreeConcordHolder()) return false;
    TApiState& s = ApiState();
    s.concord_holder = std::make_unique<T_WholeConcordHolder>(
        nullptr, nullptr, nullptr, T_WholeConcordHolder::kListType, ListInUse(kStopListKind),
        ListInUse(kLemmaListKind), s.conc_tag_handler.get(), s.translation_tags.get());
    return true;
  } catch (...) {
    LogExportFailure("NewConcordHolder", std::current_exception());
    return false;
  }
}

void RefreshConcTagHandler(bool set_locale) {
  TApiState& s = ApiState();
  if (!s.conc_tag_handler) return;
  s.conc_tag_handler->ReloadTagsIfModified(s.translation_tags.get());
  if (!set_locale) return;
  textsett_rec32 settings;
  GetTextSettings(settings);
  s.conc_tag_handler->fLCID = settings.LocaleId();
}

void RefreshTextTagHandler() {
  TApiState& s = ApiState();
  if (!s.text_tag_handler) return;
  s.text_tag_handler->ReloadTagsIfModified(s.translation_tags.get());
  textsett_rec32 settings;
  GetTextSettings(settings);
  s.text_tag_handler->fLCID = settings.LocaleId();
}

WideString ReplacedExtension(WideView file_name, WideView ext) {
  const std::size_t slash = file_name.find_last_of(u'/');
  const std::size_t start = slash == WideView::npos ? 0 : slash + 1;
  const std::size_t dot = file_name.find_last_of(u'.');
  WideString out(file_name);
  // A dot that opens the name (".hidden") is no extension.
  if (dot != WideView::npos && dot > start) out.resize(dot);
  return out + WideString(ext);
}

bool SaveFolderReady(WideView file_name) {
  namespace fs = std::filesystem;
  const fs::path target(Utf16ToUtf8(file_name));
  const fs::path folder = target.parent_path();
  if (folder.empty() || !target.has_filename()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && fs::is_directory(folder, ec)) return true;
  if (keeping_log)
    AddToLogFile(target.string() + ": not saved: its folder " + folder.string() + " cannot be made" +
                 (ec ? ": " + ec.message() : std::string()));
  return false;
}

// --- files the caller names -------------------------------------------------------------------

namespace {

// The canonical absolute form of a path: symbolic links and ".." resolved
// as far as the path exists, the rest normalised.
std::filesystem::path CanonicalName(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  return canonical;
}

using TFileId = std::pair<dev_t, ino_t>;

// The file a path leads to (symbolic links followed), when it exists.
std::optional<TFileId> FileIdOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return TFileId{st.st_dev, st.st_ino};
}

}  // namespace

struct TChosenTextGuard::TFiles {
  std::set<std::string> names;
  std::set<TFileId> ids;
};

TChosenTextGuard::TChosenTextGuard(const char* export_name)
    : export_name_(export_name), files_(std::make_unique<TFiles>()) {
  // Texts share a few folders: each folder is resolved once. A text that is
  // itself a link is caught by its file identity.
  std::map<std::string, std::filesystem::path> folders;
  for (const std::unique_ptr<TCVFileDetails>& files : ApiState().chosen_files) {
    if (!files) continue;
    for (std::int32_t i = 0; i < files->GetFileCount(); ++i) {
      WideString name = files->FullFilename(i);
      // What a zipped text's name leads to on disk is its archive.
      WideString archive, entry;
      if (files->Files().Items(i).data.zip_entry_number > 0 && SplitZipFileFullFileName(name, archive, entry))
        name = archive;
      const std::filesystem::path path = PathFromWide(name);
      const auto [folder, fresh] = folders.try_emplace(path.parent_path().string());
      if (fresh) folder->second = CanonicalName(path.parent_path());
      files_->names.insert((folder->second / path.filename()).string());
      if (const std::optional<TFileId> id = FileIdOf(path)) files_->ids.insert(*id);
    }
  }
}

TChosenTextGuard::~TChosenTextGuard() = default;

bool TChosenTextGuard::Holds(WideView file_name) const {
  if (files_->names.empty() || file_name.empty()) return false;
  const std::filesystem::path path = PathFromWide(file_name);
  if (files_->names.count(CanonicalName(path).string())) return true;
  const std::optional<TFileId> id = FileIdOf(path);
  return id && files_->ids.count(*id);
}

bool TChosenTextGuard::Refused(WideView file_name) const {
  if (!Holds(file_name)) return false;
  AddToLogFile(std::string(export_name_ ? export_name_ : "?") + ": " + Utf16ToUtf8(file_name) +
                   " is one of the chosen texts: not written",
               true);
  return true;
}

WideString HolderSaveTarget(const TCorvantisholder& holder, WideView file_name, bool as_text) {
  if (as_text) return ReplacedExtension(file_name, u".txt");
  WideString name(file_name);
  if (!PathFromWide(name).has_extension()) name += DefaultExtFromListType(holder.HolderListType());
  return name;
}

bool SaveHolderNow(TCorvantisholder* holder, WideView file_name, bool as_text, TAPIFileNameField& field,
                   const TChosenTextGuard& guard) {
  if (!holder || file_name.empty() || guard.Refused(HolderSaveTarget(*holder, file_name, as_text)) ||
      !SaveFolderReady(file_name))
    return false;
  bool saved = false;
  WideString written;
  if (as_text) {
    written = ReplacedExtension(file_name, u".txt");
    saved = holder->SaveWholeListAsText(written);
  } else {
    saved = holder->SaveToFile(file_name, 0, 0, 0);
    written = holder->SavedFilename;
  }
  // The name as the file system has it: a lone surrogate was written as
  // U+FFFD.
  if (saved) StoreFileName(field, WideFromPath(PathFromWide(written)));
  return saved;
}

void NotifySavedTexts() {
  TCVFileDetails* files = CurrentChosenFiles();
  if (files && files->SavedToTempFile()) NotifyShell(561);
}

// --- callbacks ------------------------------------------------------------------------------

namespace {

// The callbacks are dropped by the unload, which may run on another thread
// than the computation that calls them: each is stored and taken whole.
std::mutex& CallbackMutex() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

void StoreProgressShowProc(::TShowProgressNOutOfandMessageProc code, void* data) {
  const std::lock_guard lock(CallbackMutex());
  ApiState().progress_show = TShowProgressMethod{code, data};
}

void StoreProgressBarProc(::TProgressBarPositionProc code, void* data) {
  const std::lock_guard lock(CallbackMutex());
  ApiState().progress_bar = TProgressBarMethod{code, data};
}

void CallProgressShow(std::int32_t n, std::int32_t out_of, WideView msg) {
  TShowProgressMethod m;
  {
    const std::lock_guard lock(CallbackMutex());
    m = ApiState().progress_show;
  }
  if (!m.code) return;
  std::array<char16_t, 101> text{};
  CopyToWideArray(text.data(), text.size(), text.size() - 1, msg);
  m.code(m.data, n, out_of, text.data());
}

void CallProgressBar(std::int32_t percent, bool flag) {
  TProgressBarMethod m;
  {
    const std::lock_guard lock(CallbackMutex());
    m = ApiState().progress_bar;
  }
  if (m.code) m.code(m.data, percent, flag ? 1 : 0);
}

// --- boundary conventions ---------------------------------------------------------------------

WideString ApiArgString(const char16_t* text) {
  if (!text) return {};
  return WideString(text, WideLength(text));
}

bool ApiArgName(const char* export_name, const char16_t* text, WideString& name) {
  name = ApiArgString(text);
  if (name.empty() || name.front() == u'/') return true;
  AddToLogFile(
      std::string(export_name ? export_name : "?") + ": " + Utf16ToUtf8(name) + " is not an absolute name: refused",
      true);
  name.clear();
  return false;
}

void CopyToWideArray(char16_t* destination, std::size_t capacity, std::size_t max_units, WideView text) {
  if (!destination || capacity == 0) return;
  std::fill(destination, destination + capacity, u'\0');
  const WideView cut = CutAtCodePointBoundary(text, std::min(max_units, capacity - 1));
  std::copy(cut.begin(), cut.end(), destination);
}

void StoreFileName(TAPIFileNameField& field, WideView name) {
  CopyToWideArray(field.data(), field.size(), kApiSavedNameChars, name);
}

void StoreFileName(TAPITextNameField& field, WideView name) {
  CopyToWideArray(field.data(), field.size(), kApiFileNameChars, name);
}

void LogExportFailure(const char* export_name, std::exception_ptr error) noexcept {
  try {
    std::string what = "unknown exception";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      // Not a standard exception: it has no text, "unknown exception" says so.
    }
    AddToLogFile(std::string(export_name ? export_name : "?") + ": " + what, true);
  } catch (...) {
    // Logging never disturbs the caller.
  }
}

// --- library lifetime -----------------------------------------------------------------------------

namespace {

// No computation starts from here on, and no callback is called: the
// caller may be gone already (a Python caller's callbacks certainly are);
// freeing a list yields.
void BeginUnloading() noexcept {
  g_unloading.store(true);
  SetYieldProcessProc({});
  StoreProgressShowProc(nullptr, nullptr);
  StoreProgressBarProc(nullptr, nullptr);
}

// Whether every computation has ended within kUnloadWaitMs, asking them to
// stop all the while (a step of a computation may set the stop level back
// to 0). One running below this call, on this thread, never ends first.
bool ComputationsEnded(int wait_ms = kUnloadWaitMs) noexcept {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int running = ApiState().computations_running.load();
    if (running == 0) return true;
    if (running <= t_computations || std::chrono::steady_clock::now() >= deadline) return false;
    StopProcessing();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The process is ending: a computation still running on another thread is
// asked to stop and waited for (bounded) while the static objects it uses
// still stand. No callback is called from here on: the caller may be gone.
void StopComputationsAtExit() noexcept {
  if (ApiState().computations_running.load() <= t_computations) return;
  BeginUnloading();
  ComputationsEnded(kExitWaitMs);
}

}  // namespace

bool DetachLibrary(std::int32_t reason) noexcept {
  if (reason != 0) return true;
  BeginUnloading();
  if (!ComputationsEnded()) {
    try {
      AddToLogFile("unload: a computation still runs; what it uses is left to the process's end", true);
    } catch (...) {
      // Logging never disturbs the unload.
    }
    return false;
  }
  // Result holders are freed here first, as their engines are added.
  FreeKeywordsHolder();
  FreeWordlistHolder();
  FreeConcordHolder();
  FreeFilesToProcessNow();
  return true;
}

}  // namespace cv7
