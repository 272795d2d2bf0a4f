// The library's working state between calls of its C interface, the result
// record through which counts, names and rows leave it, and the helpers
// every export uses.
//
// There is exactly one state per process (ApiState()). It holds the chosen
// texts of each tool (made when the first file of a tool is added), the tag
// objects that every text passes through (made from the text settings when
// a computation first needs them, freed with the chosen texts), the caller's
// two progress callbacks and the current text of a one-list-per-text run.
// The yield callback is not kept here: it goes straight into the shared
// yield hook. Result holders of the engines are added to TApiState as their
// engines arrive, each with a maker and a freer that follow the pattern of
// the tag objects (see the marked place in TApiState).
//
// Nothing here is locked; every export runs on the caller's thread. While
// a computation runs, its callbacks may call back into the interface: a
// call that would free or change what the computation uses is refused
// until it returns (TApiComputation); StopProcessing always acts.
//
// The one other thread the state meets is the one that unloads the library
// or ends the process while a computation runs on a thread of the caller's
// (a daemon worker of a script). The unload asks the computation to stop
// and waits for it, a bounded while, before it frees anything; a
// computation that outlasts the wait keeps everything it uses until the
// process is gone (DetachLibrary). The state itself is never destroyed, so
// a call that comes late finds it empty rather than freed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

#include "api/include/cv7_api.h"
#include "platform/base_types.h"
#include "suite/general/mykpsmall.h"
#include "text_input/chosen_files.h"

namespace cv7 {

class TTagsToTranslateList;
class TTextTagHandler;
class TConcordTextTagHandler;
class T_WholeWordlistHolder;
class T_WholeKeywordsHolder;
class T_WholeConcordHolder;
class TCorvantisholder;
class TBaseSearchItems;

// Tool numbers that have chosen texts: 0..21.
inline constexpr int kApiToolSlots = 22;
// The caller's yield callback runs at most once per this many milliseconds
// of work, and as each text starts.
inline constexpr std::int32_t kCallerYieldIntervalMs = 10;
// Longest name kept in a field (one more unit holds the NUL): a chosen
// text's name, and the name of a file the library wrote or read, which is
// never cut (a name the system can open has at most PATH_MAX - 1 bytes, so
// at most that many UTF-16 units).
inline constexpr std::size_t kApiFileNameChars = CV7_API_MAX_FILENAME;
inline constexpr std::size_t kApiSavedNameChars = CV7_API_MAX_SAVED_FILENAME;
using TAPITextNameField = std::array<char16_t, kApiFileNameChars + 1>;
using TAPIFileNameField = std::array<char16_t, kApiSavedNameChars + 1>;

// The long fields of the result record: the names of the files the library
// wrote or read and the staged collocate and concordance rows, some 80 KB of
// which a run writes one or two. They lie in a mapping of their own that the
// system hands out zero and takes back (zero again) on TAPI_rec::Clear, so
// a field nobody writes costs no memory and no page is touched to zero it.
struct TAPIRecLongFields {
  TAPIFileNameField conc_filename;
  TAPIFileNameField wordlist_index_moving_window_filename;
  TAPIFileNameField wordlist_index_filename;
  TAPIFileNameField wordlist_filename;
  TAPIFileNameField wordlist_saveAsTXT_Filename;
  TAPIFileNameField reference_Corpus_filename;
  TAPIFileNameField keywords_filename;
  TAPICollocateEntryRec colloc_entry;
  TAPIConcordEntryRec conc_entry;
};
// Zero bytes are the block's value: nothing needs to run to make one.
static_assert(std::is_trivially_default_constructible_v<TAPIRecLongFields> &&
              std::is_trivially_copyable_v<TAPIRecLongFields>);

// The one result record. Strings handed to the caller point into it; a
// field keeps its address for the life of the library and its contents
// until the next call that fills it.
struct TAPI_rec {
  // Throws std::bad_alloc when the long fields cannot be mapped.
  TAPI_rec();
  ~TAPI_rec();
  TAPI_rec(const TAPI_rec&) = delete;
  TAPI_rec& operator=(const TAPI_rec&) = delete;

  WideString tempwide;                     // staging copy of a row's word
  std::array<char16_t, 101> temp{};        // reserved
  TAPITextNameField temp_filename{};       // GetAFileToProcess

 private:
  TAPIRecLongFields& long_fields_;

 public:
  TAPIFileNameField& conc_filename = long_fields_.conc_filename;  // SaveConcordance
  TAPIFileNameField& wordlist_index_moving_window_filename = long_fields_.wordlist_index_moving_window_filename;
  TAPIFileNameField& wordlist_index_filename = long_fields_.wordlist_index_filename;
  TAPIFileNameField& wordlist_filename = long_fields_.wordlist_filename;                      // SaveWordList
  TAPIFileNameField& wordlist_saveAsTXT_Filename = long_fields_.wordlist_saveAsTXT_Filename;  // reserved
  TAPIFileNameField& reference_Corpus_filename = long_fields_.reference_Corpus_filename;
  TAPIFileNameField& keywords_filename = long_fields_.keywords_filename;  // SaveKeyWordList
  TAPICollocateEntryRec& colloc_entry = long_fields_.colloc_entry;
  TAPIConcordEntryRec& conc_entry = long_fields_.conc_entry;
  // conc_entry.conc_line is zero from this unit on: the next line need only
  // zero what the last one wrote beyond its own end.
  std::size_t conc_entry_units = 0;
  std::int32_t wordlist_count = 0;
  std::int32_t keywordlist_count = 0;
  std::int32_t collocate_count = 0;
  std::int32_t concordance_count = 0;

  // Every field zero (and the string released).
  void Clear();
};

// The caller's progress callbacks: the function and its data pointer.
struct TShowProgressMethod {
  ::TShowProgressNOutOfandMessageProc code = nullptr;
  void* data = nullptr;
};
struct TProgressBarMethod {
  ::TProgressBarPositionProc code = nullptr;
  void* data = nullptr;
};

class TApiState {
 public:
  TApiState();
  ~TApiState();
  TApiState(const TApiState&) = delete;
  TApiState& operator=(const TApiState&) = delete;

  TAPI_rec APIRec;

  // Chosen texts by tool number; null until a tool's first file is added.
  std::array<std::unique_ptr<TCVFileDetails>, kApiToolSlots> chosen_files;

  // Tag objects (MakeTagHandlers / FreeTagHandlers).
  std::unique_ptr<TTagsToTranslateList> translation_tags;
  std::unique_ptr<TConcordTextTagHandler> conc_tag_handler;
  std::unique_ptr<TTextTagHandler> text_tag_handler;

  TShowProgressMethod progress_show;
  TProgressBarMethod progress_bar;

  // The chosen text being counted in a one-list-per-text word list.
  TChosenFileDetailsFullRec current_text_details;

  // Computations running (an export that computes, called from a callback
  // of another, is refused, so this is 0 or 1). Atomic: the unload reads it
  // from whichever thread ends the process.
  std::atomic<int> computations_running{0};
  // Chosen texts of the last word list that gave no words: not readable,
  // empty, or without a word the settings keep.
  std::int32_t texts_without_words = 0;
  // The name GetProgramLogFilename last handed out.
  WideString program_log_name;

  // --- result holders -------------------------------------------------------
  // One per kind (word list, key words, concordance), added with its engine:
  // a std::unique_ptr field here, a New...Holder / Free...Holder pair below,
  // and a call of the freer in DetachLibrary.
  std::unique_ptr<T_WholeWordlistHolder> wordlist_holder;
  std::unique_ptr<T_WholeKeywordsHolder> keywords_holder;
  std::unique_ptr<T_WholeConcordHolder> concord_holder;
  // The search-item sets of concordancing, by kind (0 search words, 1
  // tag-context words, 2 exclusion words, 3 context words): made by
  // MakeSearchItemSet, kept while the library is loaded.
  std::array<std::unique_ptr<TBaseSearchItems>, 4> search_items;
};

// The process's state, made on first use (the library makes it at load).
TApiState& ApiState();

// --- computations ------------------------------------------------------------------

// One computation of an export, for its whole length: made on entry, before
// any work. It takes hold of the stop level (TStopRequests: the level is
// set to 0 and a stop asked for later is never lost) and marks the state as
// computing. Once the library's unload has begun it raises instead (the
// export answers false), so no computation starts on what the unload frees.
class TApiComputation {
 public:
  TApiComputation();
  ~TApiComputation();
  TApiComputation(const TApiComputation&) = delete;
  TApiComputation& operator=(const TApiComputation&) = delete;

  // A stop was asked for since the computation began.
  bool Stopped() const;

 private:
  TStopRequests stops_;
};

// True while a computation runs, when an export called from one of its
// callbacks must refuse to act; the refusal is logged with the export's
// name.
bool RefusedWhileComputing(const char* export_name);

// --- tools and chosen texts ------------------------------------------------------

// True for 0..21.
bool ValidApiTool(int tool);
// The current tool (the shared current-tool byte).
int CurrentApiTool();
// The chosen texts of a tool; null for a tool outside 0..21 or without any.
TCVFileDetails* ChosenFilesOf(int tool);
TCVFileDetails* CurrentChosenFiles();
// The number of chosen texts of the current tool (0 without any).
std::int32_t CurrentChosenFileCount();
// The chosen texts of the current tool, made when missing; null for a tool
// outside 0..21.
TCVFileDetails* MakeCurrentChosenFiles();
// Frees the tag objects and the current tool's chosen texts. True, also when
// there was nothing to free; false for a tool outside 0..21 (the tag objects
// are freed all the same) or when freeing raised.
bool FreeFilesToProcessNow();

// --- search-item sets (api_search_word_exports.cpp) ------------------------------
// Makes the set of kind 0..3 when it does not exist yet, from the text
// settings in force (their six syntax characters and locale). Any other
// kind does nothing. True always.
bool MakeSearchItemSet(Byte kind);
// The set of a kind, or null (kind outside 0..3 or not made).
TBaseSearchItems* SearchItemSet(Byte kind);
// --- tag objects ---------------------------------------------------------------------

// Makes each missing tag object from the text settings in force (their
// locale and code page): the translation-tag list, the concordance tag
// handler, the text tag handler, in that order.
void MakeTagHandlers();
// Frees the translation-tag list, the concordance tag handler and the text
// tag handler, each when it exists.
void FreeTagHandlers();

// --- result holders ---------------------------------------------------------------------
// The freers clear the state's reference before the holder is destroyed, so
// the state never keeps a half-freed holder; they answer true when there was
// no holder or it was freed, false when destroying it raised. The makers
// make the tag objects, free the previous holder of their kind and create a
// new one; false (nothing new made) when any step raised or the previous
// holder could not be freed.

bool FreeWordlistHolder();
// A word-list holder of list type 23 (an index) when index_list, else 0.
bool NewWordlistHolder(bool index_list, bool stop_list_loaded, bool lemma_list_loaded);
bool FreeKeywordsHolder();
// A key-words holder of list type 1, using neither stop nor lemma lists.
bool NewKeywordsHolder();
bool FreeConcordHolder();
// A concordance holder of list type 10 with the concordance tag handler,
// using the stop list and the lemma list when they are in use for the
// current tool; the four search-item sets are made first when missing.
bool NewConcordHolder();
// Refreshes the text tag handler from the settings buffer (with the
// translation-tag list) and gives it the text settings' locale. Nothing
// when the tag objects were not made.
void RefreshTextTagHandler();
// The same for the concordance tag handler; the locale is set only with
// set_locale.
void RefreshConcTagHandler(bool set_locale);

// --- files the caller names ----------------------------------------------------------------
// Every export that writes a file the caller names keeps one rule: a chosen
// text, of any tool, is never written over. The name compared is the one
// finally written (after an extension is replaced or added). Both sides are
// resolved to canonical absolute paths, so symbolic links and ".." cannot
// lead around the rule, and a target that exists is also compared by
// device and inode (a hard link is the same text). A text inside a zip
// archive stands for its archive.
class TChosenTextGuard {
 public:
  // The chosen texts as they are now; export_name heads the logged reason.
  explicit TChosenTextGuard(const char* export_name);
  ~TChosenTextGuard();
  TChosenTextGuard(const TChosenTextGuard&) = delete;
  TChosenTextGuard& operator=(const TChosenTextGuard&) = delete;

  // Whether file_name names one of the chosen texts.
  bool Holds(WideView file_name) const;
  // The same, logging "<export>: <file_name> is one of the chosen texts:
  // not written" when it does.
  bool Refused(WideView file_name) const;

 private:
  struct TFiles;
  const char* export_name_;
  std::unique_ptr<TFiles> files_;
};

// The name a holder's save writes: as_text, file_name with its extension
// replaced by ".txt"; otherwise file_name, with the list type's default
// extension added when it has none.
WideString HolderSaveTarget(const TCorvantisholder& holder, WideView file_name, bool as_text);

// The save step of SaveWordList, SaveKeyWordList and SaveConcordance as
// text: a target that is one of the chosen texts is refused (guard) before
// anything is made; the folder part of file_name is made with its missing
// parents (a name without one is refused); as_text writes the holder's main
// list as text under file_name with its extension replaced by ".txt",
// otherwise the holder saves itself as a list file (client size and pixels
// 0). When the save succeeded, field receives the name of the file actually
// written, as it is on disk (a lone surrogate in the name given was written
// as U+FFFD). False (field unchanged) without a holder or on any failure.
bool SaveHolderNow(TCorvantisholder* holder, WideView file_name, bool as_text, TAPIFileNameField& field,
                   const TChosenTextGuard& guard);
// Whether file_name names a file in a folder (made when missing).
bool SaveFolderReady(WideView file_name);
// file_name with the extension of its last component replaced by ext (or
// ext appended when it has none).
WideString ReplacedExtension(WideView file_name, WideView ext);
// The current tool's chosen texts are saved to its exchange file; when that
// worked, command 561 goes to the controller window.
void NotifySavedTexts();

// --- callbacks -------------------------------------------------------------------------

void StoreProgressShowProc(::TShowProgressNOutOfandMessageProc code, void* data);
void StoreProgressBarProc(::TProgressBarPositionProc code, void* data);
// Call the callbacks when set. The message is cut to 100 units.
void CallProgressShow(std::int32_t n, std::int32_t out_of, WideView msg);
void CallProgressBar(std::int32_t percent, bool flag);

// --- boundary conventions ----------------------------------------------------------------
// Every export runs its body through GuardedExport. Tool numbers from the
// caller are checked (ValidApiTool) before they index anything. A null
// record or result pointer given to an export is ignored (nothing is
// written). A save or compute call whose folder part is empty answers false
// and saves nothing.

inline std::int16_t ApiBool(bool value) { return value ? CV7_API_TRUE : CV7_API_FALSE; }
// A truth value in a 32-bit argument: its low 16 bits.
inline bool ApiArgBool(std::int32_t value) { return (static_cast<std::uint32_t>(value) & 0xFFFFu) != 0; }
// A byte in a 32-bit argument: its low byte.
inline Byte ApiArgByte(std::int32_t value) { return static_cast<Byte>(static_cast<std::uint32_t>(value) & 0xFFu); }
// Text passed in: a null pointer is the empty string.
WideString ApiArgString(const char16_t* text);
// A file or folder name passed in. Every name the interface takes is read
// by one rule: it must be absolute (begin with '/'), since a relative one
// would be resolved against whatever the working folder happens to be. The
// name goes to name (a null pointer as the empty string, which each export
// judges for itself); a relative name is refused: false, name empty, and
// "<export>: <name> is not an absolute name: refused" logged.
bool ApiArgName(const char* export_name, const char16_t* text, WideString& name);
// Zeroes the field and copies the name into it: a chosen text's name cut to
// CV7_API_MAX_FILENAME units (never inside a surrogate pair), a written or
// read file's name whole (it fits: see kApiSavedNameChars).
void StoreFileName(TAPIFileNameField& field, WideView name);
void StoreFileName(TAPITextNameField& field, WideView name);
// Copies text into a fixed UTF-16 array of capacity units (NUL included),
// cut to max_units units (at most capacity - 1; never inside a surrogate
// pair); the rest of the array is zeroed.
void CopyToWideArray(char16_t* destination, std::size_t capacity, std::size_t max_units, WideView text);

// Writes "<export>: <what>" to the program log (when logging). Never raises.
void LogExportFailure(const char* export_name, std::exception_ptr error) noexcept;

// Runs an export's body; any exception is logged and turned into failure.
template <typename R, typename Body>
R GuardedExport(const char* export_name, R failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    LogExportFailure(export_name, std::current_exception());
  }
  return failure;
}
template <typename Body>
void GuardedExport(const char* export_name, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    LogExportFailure(export_name, std::current_exception());
  }
}

// --- library lifetime ---------------------------------------------------------------------

// The library's detach step: for reason 0 (the process lets the library go)
// no computation may start any more and the caller's callbacks are
// dropped, so that nothing calls back into a caller that may be gone; a
// computation still running on another thread is asked to stop and waited
// for (at most kUnloadWaitMs); then the result holders are freed and then
// what FreeFilesToProcess frees. False, with nothing freed, when a
// computation still runs after the wait (or runs below this call, on this
// thread): what it uses must then outlive the library's unload, and is
// left to the process's end. Any other reason does nothing (true). Never
// raises.
inline constexpr int kUnloadWaitMs = 2000;
// The same wait when the process ends while a computation runs on another
// thread: longer, since the process's static objects go as soon as it ends
// and a stopped computation may still be finishing its current text.
inline constexpr int kExitWaitMs = 30000;
bool DetachLibrary(std::int32_t reason) noexcept;

}  // namespace cv7
