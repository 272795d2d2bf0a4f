// The word-list exports: computing a merged list or one list per text,
// reading rows, saving, the saved name and freeing.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "api/api_progress_adapter.h"
#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/text_reader_host.h"
#include "wordlist/per_text_names.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// The longest extension taken from the settings for per-text lists.
constexpr std::size_t kMaxToolExtension = 5;

WideString FullName(const TChosenFileDetailsFullRec& d) {
  WideString full = d.folder_path;
  if (!full.empty() && full.back() != u'/') full += u'/';
  return full + d.short_filename;
}

// The extension per-text lists get: the word-list tool's from the settings,
// at most 5 characters, else the list type's default.
WideString PerTextExtension() {
  WideString ext = GetToolExtension(tool_wordlist);
  if (ext.size() > kMaxToolExtension) ext.resize(kMaxToolExtension);
  if (ext.empty() || ext.front() != u'.') ext = DefaultExtFromListType(lt_word_list);
  return ext;
}

// Every chosen text "not counted" (-1): the run sets the count of each text
// it reads, so a text left at -1 afterwards was not read.
void ForgetWordCounts(TCVFileDetails& files) {
  for (std::int32_t i = 0; i < files.GetFileCount(); ++i) files.SetFileWords(i, -1);
}

// An empty file is read (it has no words); any other text the engine could
// not count could not be read.
bool IsEmptyRegularFile(WideView name) {
  std::error_code ec;
  const fs::path path = PathFromWide(name);
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}

// What a run made of its texts, from the word counts it left in the chosen
// set (ForgetWordCounts before the run). Texts that could not be read are
// logged.
struct TTextsAccount {
  std::int32_t unreadable = 0;
  std::int32_t without_words = 0;
};
TTextsAccount AccountForTexts(const TCVFileDetails& files) {
  TTextsAccount account;
  for (std::int32_t i = 0; i < files.GetFileCount(); ++i) {
    const std::int32_t words = files.Files().Items(i).data.words;
    if (words > 0) continue;
    ++account.without_words;
    const WideString name = files.FullFilename(i);
    if (words < 0 && !IsEmptyRegularFile(name)) {
      ++account.unreadable;
      AddToLogFile(u"ComputeWordList: cannot read " + name, true);
    }
  }
  return account;
}

// One list per text, each saved in folder. True when every text's list was
// saved and no stop was asked for.
bool PerTextWordLists(T_WholeWordlistHolder& holder, TCVFileDetails& files, bool as_text, WideView folder,
                      const TApiComputation& run) {
  std::error_code ec;
  const fs::path out_folder(Utf16ToUtf8(folder));
  fs::create_directories(out_folder, ec);
  if (ec || !fs::is_directory(out_folder, ec)) return false;

  const std::int32_t n = files.GetFileCount();
  const std::vector<std::int64_t> divisions = files.ComputedByteDivisions(GetWordListDispersionDivisions());
  const WideString ext = PerTextExtension();
  const bool precomposed = PrecomposedCharactersWanted(holder.TextSettings());

  // The chosen texts themselves are never replaced by a list.
  const TChosenTextGuard guard("ComputeWordList");
  std::vector<WideString> names;
  for (std::int32_t i = 0; i < n; ++i) names.push_back(files.FullFilename(i));
  TRunProgress progress(std::move(names), false);

  BatchProcs.mode = 0;
  holder.PerTextNames.Clear();
  WideString base = WideString(folder);
  if (base.back() != u'/') base += u'/';
  bool result = true;
  // The texts are read ahead on worker threads; each is counted and saved
  // here, in order, and the first save that fails ends the run.
  struct TReadingEnd {
    T_WholeWordlistHolder& holder;
    ~TReadingEnd() { holder.EndParallelReading(); }
  } reading_end{holder};
  holder.StartParallelReading(files, precomposed);
  for (std::int32_t i = 0; i < n && result; ++i) {
    progress.TextStarts(i);
    MyYieldProcessNow();
    if (run.Stopped()) return false;
    // The list, the statistics and the counts start afresh for each text.
    holder.WordList().ClearButNotGridHeadings();
    holder.Stats().ClearButNotGridHeadings();
    const WideString label = holder.Stats().Overall_stats.file_name;
    holder.Stats().Overall_stats = TOne_text_stats_rec{};
    holder.Stats().Overall_stats.file_name = label;
    holder.WordlistCounts = {};

    const TChosenFileDetailsFullRec details = files.GetFullFileDetails(i);
    ApiState().current_text_details = details;
    {
      std::unique_ptr<TWordlistTree> tree = holder.NewTree(divisions);
      Byte wanted = 0;
      Byte kind = 0;
      std::int32_t converted = 0;
      std::int32_t words = 0;
      const bool counted =
          holder.MadeOneFileWordlist(i, n, wanted, kind, converted, words, files.GetFileJulianDate(i), precomposed,
                                     files.starting_a_folder, nullptr, *tree, lt_word_list, details, 0);
      if (counted) {
        files.SetFileWords(i, words);
        files.SetFileWanted(i, wanted);
        holder.FinishTheList(*tree, lt_word_list, as_text);
      }
    }
    if (run.Stopped()) return false;

    // The list's name: the text's, made unique within the run and never
    // one of the chosen texts (a text list of "a.txt" saved beside it would
    // otherwise replace it).
    const WideString source = FullName(details);
    WideString name;
    for (;;) {
      bool renamed = false;
      name = base + holder.PerTextNames.Claim(source, ext, &renamed);
      const WideString written = as_text ? ReplacedExtension(name, u".txt") : name;
      if (!guard.Holds(written)) {
        if (renamed && keeping_log) AddToLogFile(PerTextRenamedLogLine(source, name));
        break;
      }
    }
    result = SaveHolderNow(&holder, name, as_text, ApiState().APIRec.wordlist_filename, guard);
  }
  if (result) progress.Finished();
  return result;
}

// One merged list of every chosen text.
bool MergedWordList(T_WholeWordlistHolder& holder, TCVFileDetails& files) {
  std::vector<WideString> names;
  for (std::int32_t i = 0; i < files.GetFileCount(); ++i) names.push_back(files.FullFilename(i));
  TRunProgress progress(std::move(names), true);
  std::int32_t converted = 0;
  BatchProcs.mode = 0;
  const bool result = holder.MakeWordlist(files, 0, converted, lt_word_list);
  if (result) progress.Finished();
  return result;
}

bool ComputeWordListNow(bool per_text, bool as_text, WideView folder) {
  if (RefusedWhileComputing("ComputeWordList")) return false;
  const TApiComputation run;
  if (!ValidApiTool(CurrentApiTool())) return false;
  TCVFileDetails* files = CurrentChosenFiles();
  if (!files || files->GetFileCount() == 0) return false;
  if (per_text && folder.empty()) return false;

  LoadWantedLists();
  if (!NewWordlistHolder(false, ListInUse(kStopListKind), ListInUse(kLemmaListKind))) return false;
  RefreshTextTagHandler();
  T_WholeWordlistHolder& holder = *ApiState().wordlist_holder;

  bool result = false;
  try {
    ForgetWordCounts(*files);
    result = per_text ? PerTextWordLists(holder, *files, as_text, folder, run) : MergedWordList(holder, *files);
    const TTextsAccount account = AccountForTexts(*files);
    ApiState().texts_without_words = account.without_words;
    if (result && account.unreadable == files->GetFileCount()) {
      AddToLogFile("ComputeWordList: none of the chosen texts could be read", true);
      result = false;
    }
    // A run the caller stopped is not a finished list.
    if (run.Stopped()) result = false;
  } catch (...) {
    FreeWordlistHolder();
    throw;
  }
  if (result) {
    TAPI_rec& rec = ApiState().APIRec;
    rec.wordlist_count = per_text ? files->GetFileCount() : holder.WordList().Count();
    NotifySavedTexts();
  } else {
    FreeWordlistHolder();
  }
  return result;
}

}  // namespace
}  // namespace cv7

extern "C" CV7_API int16_t ComputeWordList(int32_t one_list_per_text, int32_t as_text, const char16_t* folder) {
  return cv7::GuardedExport("ComputeWordList", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (!cv7::ApiArgName("ComputeWordList", folder, name)) return CV7_API_FALSE;
    return cv7::ApiBool(cv7::ComputeWordListNow(cv7::ApiArgBool(one_list_per_text), cv7::ApiArgBool(as_text), name));
  });
}

extern "C" CV7_API void GetWordListDetails(TAPIWordlistEntryRec* rec, int32_t row, int32_t by_frequency) {
  cv7::GuardedExport("GetWordListDetails", [&] {
    if (!rec) return;
    std::memset(rec, 0, sizeof *rec);
    cv7::T_WholeWordlistHolder* holder = cv7::ApiState().wordlist_holder.get();
    if (!holder) return;
    cv7::TCVWordList* list = holder->GetWordList(cv7::lt_word_list);
    if (!list || row < 0 || row >= list->Count()) return;
    std::int32_t r = row;
    const cv7::TWordlist_entry_rec data = list->WordlistData(cv7::ApiArgByte(by_frequency) != 0, r);
    if (r < 0 || r >= list->Count()) return;
    rec->number_of_texts = data.n_files;
    rec->frequency = data.f;
    cv7::WideString& staged = cv7::ApiState().APIRec.tempwide;
    staged = list->GetWordAsString(r, 1);
    cv7::CopyToWideArray(rec->word, sizeof rec->word / sizeof rec->word[0], 199, staged);
  });
}

extern "C" CV7_API int16_t SaveWordList(const char16_t* file_name, int32_t as_text) {
  return cv7::GuardedExport("SaveWordList", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (cv7::RefusedWhileComputing("SaveWordList") || !cv7::ValidApiTool(cv7::CurrentApiTool()) ||
        !cv7::ApiArgName("SaveWordList", file_name, name))
      return CV7_API_FALSE;
    cv7::TApiState& s = cv7::ApiState();
    const cv7::TChosenTextGuard guard("SaveWordList");
    return cv7::ApiBool(
        cv7::SaveHolderNow(s.wordlist_holder.get(), name, cv7::ApiArgBool(as_text), s.APIRec.wordlist_filename, guard));
  });
}

extern "C" CV7_API char16_t* GetSavedWordlistFilename(void) {
  return cv7::ApiState().APIRec.wordlist_filename.data();
}

extern "C" CV7_API int16_t FreeUpWordlist(void) {
  return cv7::GuardedExport("FreeUpWordlist", CV7_API_FALSE, [] {
    if (cv7::RefusedWhileComputing("FreeUpWordlist")) return CV7_API_FALSE;
    return cv7::ApiBool(cv7::FreeWordlistHolder());
  });
}

extern "C" CV7_API int32_t GetTextsWithoutWordsCount(void) { return cv7::ApiState().texts_without_words; }
