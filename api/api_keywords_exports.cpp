// The key-word exports: computing the key words of a saved word list
// against a reference-corpus word list, reading rows, saving, the saved and
// reference names and freeing.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "api/api_progress_adapter.h"
#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "keywords/keywords_holder.h"
#include "platform/collation.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Both names are the same ignoring letter case, or name the same file.
bool SameFile(WideView a, WideView b) {
  // The names are compared in upper case before the disk is asked, so two spellings of one name
  // match even when no such file exists.
  WideString ua(a), ub(b);
  UpperCaseInPlace(ua.data(), ua.size());
  UpperCaseInPlace(ub.data(), ub.size());
  if (ua == ub) return true;
  std::error_code ec;
  // This catches two different names that lead to one file, for example through a symbolic link.
  // An error, such as a missing file, sets ec and counts as different files.
  const bool same = fs::equivalent(PathFromWide(a), PathFromWide(b), ec);
  return !ec && same;
}

// Everything that can refuse the run comes before NewKeywordsHolder, so a refused call leaves the
// earlier key words in place. Once the holder is renewed the earlier list is gone, whether or not
// the run succeeds.
bool ComputeKeyWordsNow(WideView wordlist_file, WideView reference_file) {
  if (RefusedWhileComputing("ComputeKeyWords")) return false;
  // Must follow the refusal test above: this object raises the count of running computations, and
  // the call would otherwise refuse itself.
  const TApiComputation run;
  const int tool = CurrentApiTool();
  if (!ValidApiTool(tool)) return false;
  if (wordlist_file.empty() || reference_file.empty()) return false;
  // A list against itself has no key words: refused before anything changes.
  if (SameFile(wordlist_file, reference_file)) return false;

  if (!NewKeywordsHolder()) return false;
  // Comes after NewKeywordsHolder, which makes the tag handler when there is none; without a
  // handler the refresh returns at once.
  RefreshTextTagHandler();
  // The load's result is ignored, so a stop list that cannot be loaded does not end the
  // computation.
  if (GetLemmaMatchStopWanted(tool, kStopListKind) && !ListInUse(kStopListKind))
    LoadedLemmaMatchStopList(kStopListKind);

  T_WholeKeywordsHolder& holder = *ApiState().keywords_holder;
  const std::vector<WideString> names{WideString(wordlist_file)};
  bool zip_failure = false;
  bool result = false;
  try {
    // Declared inside the try so that its destructor puts the previous progress observer back
    // before the catch block frees the holder.
    TRunProgress progress(names, true);
    result = holder.ComputeKWs(names, reference_file, u"", 0, 0, lt_key_word_list, false, zip_failure);
    // A run the caller stopped is not a finished list.
    if (run.Stopped()) result = false;
    // A run that reports success but has no list counts as failed, which lets the code below use
    // KWs() without a null test.
    result = result && holder.KWs() != nullptr;
    if (result) progress.Finished();
  } catch (...) {
    // The unfinished holder goes before the exception travels on, so GetKeyWordDetails finds no
    // half-built list.
    FreeKeywordsHolder();
    throw;
  }
  if (result) {
    TAPI_rec& rec = ApiState().APIRec;
    rec.keywordlist_count = holder.KWs()->Count();
    StoreFileName(rec.reference_Corpus_filename, reference_file);
  } else {
    FreeKeywordsHolder();
  }
  return result;
}

}  // namespace
}  // namespace cv7

extern "C" CV7_API int16_t ComputeKeyWords(int32_t /*unused1*/, int32_t /*unused2*/, const char16_t* wordlist_file,
                                           const char16_t* reference_corpus_file) {
  return cv7::GuardedExport("ComputeKeyWords", CV7_API_FALSE, [&] {
    cv7::WideString study, reference;
    if (!cv7::ApiArgName("ComputeKeyWords", wordlist_file, study) ||
        !cv7::ApiArgName("ComputeKeyWords", reference_corpus_file, reference))
      return CV7_API_FALSE;
    return cv7::ApiBool(cv7::ComputeKeyWordsNow(study, reference));
  });
}

extern "C" CV7_API void GetKeyWordDetails(TAPIKeywordEntryRec* rec, int32_t row) {
  cv7::GuardedExport("GetKeyWordDetails", [&] {
    if (!rec) return;
    // Zeroed before the tests below, so a bad row or an absent list gives the caller an all-zero
    // record and not old data.
    std::memset(rec, 0, sizeof *rec);
    cv7::T_WholeKeywordsHolder* holder = cv7::ApiState().keywords_holder.get();
    cv7::TKeyWordList* list = holder ? holder->KWs() : nullptr;
    // Rows count from 0: with a Count() of 3, rows 0 to 2 are filled in and row 3 is not.
    if (!list || row < 0 || row >= list->Count()) return;
    cv7::TKeyword_entry_rec data;
    list->KeywordData(row, data);
    rec->frequency = data.freq;
    rec->reference_frequency = data.rc_freq;
    rec->keyness = static_cast<double>(data.keyness);
    cv7::WideString& staged = cv7::ApiState().APIRec.tempwide;
    list->KeywordAsString(row, staged);
    // At most 199 units are copied, or fewer if the array is smaller, with a terminating zero
    // after them. The cut falls on a code point boundary.
    cv7::CopyToWideArray(rec->word, sizeof rec->word / sizeof rec->word[0], 199, staged);
  });
}

extern "C" CV7_API int16_t SaveKeyWordList(const char16_t* file_name, int32_t as_text) {
  return cv7::GuardedExport("SaveKeyWordList", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (cv7::RefusedWhileComputing("SaveKeyWordList") || !cv7::ValidApiTool(cv7::CurrentApiTool()) ||
        !cv7::ApiArgName("SaveKeyWordList", file_name, name))
      return CV7_API_FALSE;
    cv7::TApiState& s = cv7::ApiState();
    const cv7::TChosenTextGuard guard("SaveKeyWordList");
    // A null holder needs no test here, as SaveHolderNow returns false for it. The saved name is
    // stored only after a successful save; as text, "/a/list.x" is stored as "/a/list.txt".
    return cv7::ApiBool(
        cv7::SaveHolderNow(s.keywords_holder.get(), name, cv7::ApiArgBool(as_text), s.APIRec.keywords_filename, guard));
  });
}

extern "C" CV7_API char16_t* GetSavedKeyWordlistFilename(void) {
  // The pointer leads into the shared state, so a later successful save changes the text the
  // caller sees. The caller must not free it.
  return cv7::ApiState().APIRec.keywords_filename.data();
}

extern "C" CV7_API char16_t* GetReferenceCorpusFilename(void) {
  return cv7::ApiState().APIRec.reference_Corpus_filename.data();
}

extern "C" CV7_API int16_t FreeUpKeywords(void) {
  return cv7::GuardedExport("FreeUpKeywords", CV7_API_FALSE, [] {
    // A callback can call in during a run, and freeing then would destroy the holder the engine is
    // using.
    if (cv7::RefusedWhileComputing("FreeUpKeywords")) return CV7_API_FALSE;
    // Freeing when there is no holder also reports success.
    return cv7::ApiBool(cv7::FreeKeywordsHolder());
  });
}
