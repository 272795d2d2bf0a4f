// The analysis library as the example caller loads it: dlopen of its file,
// then each function of cv7_api.h it calls looked up by its C name and typed
// by its declaration there. Header only.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "cv7_api.h"

namespace cv7tools {

class Library {
 public:
  // Lazy binding: the library and the system libraries it brings (some
  // thousands of functions, most never called in a run) resolve a function
  // on its first call instead of all at load, which was most of the load's
  // work. Nothing is left unresolved: the libraries are linked with every
  // symbol they use defined, and each export used is looked up below.
  bool Open(const std::string& path) {
    handle_ = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      std::fprintf(stderr, "error: cannot load the library %s: %s\n", path.c_str(), why ? why : "?");
      return false;
    }
    return true;
  }
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (handle_) ::dlclose(handle_);
  }
  // The function of that name, typed by its declaration in cv7_api.h; null
  // (with a message) when the library lacks it.
  template <typename F>
  F* Fn(const char* name) {
    void* symbol = ::dlsym(handle_, name);
    if (!symbol) {
      std::fprintf(stderr, "error: the library does not export %s\n", name);
      missing_ = true;
    }
    return reinterpret_cast<F*>(symbol);
  }
  bool Missing() const { return missing_; }

 private:
  void* handle_ = nullptr;
  bool missing_ = false;
};

#define CV7_LOAD(lib, name) lib.Fn<decltype(::name)>(#name)

struct Api {
  decltype(&::ReadSettingsAndSetupWindowMessaging) read_settings;
  decltype(&::SetProgressShowProc) set_progress_show;
  decltype(&::SetCurrentTool) set_tool;
  decltype(&::AddAFileToProcess) add_file;
  decltype(&::AddAllFiles) add_all;
  decltype(&::GetFilesToProcessCount) file_count;
  decltype(&::FreeFilesToProcess) free_files;
  decltype(&::ComputeWordList) compute_wordlist;
  decltype(&::GetWordlistCount) wordlist_count;
  decltype(&::GetWordListDetails) wordlist_row;
  decltype(&::SaveWordList) save_wordlist;
  decltype(&::GetSavedWordlistFilename) saved_wordlist_name;
  decltype(&::FreeUpWordlist) free_wordlist;
  decltype(&::ComputeWordListIndex) compute_index;
  decltype(&::GetSavedWordlistIndexFilename) saved_index_name;
  decltype(&::ComputeKeyWords) compute_keywords;
  decltype(&::GetKeyWordlistCount) keyword_count;
  decltype(&::GetKeyWordDetails) keyword_row;
  decltype(&::SaveKeyWordList) save_keywords;
  decltype(&::GetSavedKeyWordlistFilename) saved_keywords_name;
  decltype(&::FreeUpKeywords) free_keywords;
  decltype(&::GetTextsWithoutWordsCount) texts_without_words;
  decltype(&::GetProgramLogFilename) log_name;
  decltype(&::GetAFileToProcess) file_name;
  decltype(&::SetupSearchWords) setup_words;
  decltype(&::AddASearchWord) add_word;
  decltype(&::ComputeConcordance) compute_concordance;
  decltype(&::ComputeConcordanceHits) compute_hits;
  decltype(&::GetConcordanceCount) concordance_count;
  decltype(&::GetCollocateCount) collocate_count;
  decltype(&::ConcordanceLine) concordance_line;
  decltype(&::GetConcordanceLineFilename) line_text_name;
  decltype(&::GetCollocateDetails) collocate_row;
  decltype(&::SaveConcordance) save_concordance;
  decltype(&::GetSavedConcordanceFilename) saved_concordance_name;
  decltype(&::FreeUpConc) free_concordance;

  bool Load(Library& lib) {
    read_settings = CV7_LOAD(lib, ReadSettingsAndSetupWindowMessaging);
    set_progress_show = CV7_LOAD(lib, SetProgressShowProc);
    set_tool = CV7_LOAD(lib, SetCurrentTool);
    add_file = CV7_LOAD(lib, AddAFileToProcess);
    add_all = CV7_LOAD(lib, AddAllFiles);
    file_count = CV7_LOAD(lib, GetFilesToProcessCount);
    free_files = CV7_LOAD(lib, FreeFilesToProcess);
    compute_wordlist = CV7_LOAD(lib, ComputeWordList);
    wordlist_count = CV7_LOAD(lib, GetWordlistCount);
    wordlist_row = CV7_LOAD(lib, GetWordListDetails);
    save_wordlist = CV7_LOAD(lib, SaveWordList);
    saved_wordlist_name = CV7_LOAD(lib, GetSavedWordlistFilename);
    free_wordlist = CV7_LOAD(lib, FreeUpWordlist);
    compute_index = CV7_LOAD(lib, ComputeWordListIndex);
    saved_index_name = CV7_LOAD(lib, GetSavedWordlistIndexFilename);
    compute_keywords = CV7_LOAD(lib, ComputeKeyWords);
    keyword_count = CV7_LOAD(lib, GetKeyWordlistCount);
    keyword_row = CV7_LOAD(lib, GetKeyWordDetails);
    save_keywords = CV7_LOAD(lib, SaveKeyWordList);
    saved_keywords_name = CV7_LOAD(lib, GetSavedKeyWordlistFilename);
    free_keywords = CV7_LOAD(lib, FreeUpKeywords);
    texts_without_words = CV7_LOAD(lib, GetTextsWithoutWordsCount);
    log_name = CV7_LOAD(lib, GetProgramLogFilename);
    file_name = CV7_LOAD(lib, GetAFileToProcess);
    setup_words = CV7_LOAD(lib, SetupSearchWords);
    add_word = CV7_LOAD(lib, AddASearchWord);
    compute_concordance = CV7_LOAD(lib, ComputeConcordance);
    compute_hits = CV7_LOAD(lib, ComputeConcordanceHits);
    concordance_count = CV7_LOAD(lib, GetConcordanceCount);
    collocate_count = CV7_LOAD(lib, GetCollocateCount);
    concordance_line = CV7_LOAD(lib, ConcordanceLine);
    line_text_name = CV7_LOAD(lib, GetConcordanceLineFilename);
    collocate_row = CV7_LOAD(lib, GetCollocateDetails);
    save_concordance = CV7_LOAD(lib, SaveConcordance);
    saved_concordance_name = CV7_LOAD(lib, GetSavedConcordanceFilename);
    free_concordance = CV7_LOAD(lib, FreeUpConc);
    return !lib.Missing();
  }
};

}  // namespace cv7tools
