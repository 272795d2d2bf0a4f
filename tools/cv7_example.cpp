// cv7_example: a small calling program for the corpus-analysis library.
//
// It loads libCV7_General_API_DLL.so at run time (dlopen) and drives it
// only through the functions of cv7_api.h, in the order the library
// expects: read the settings, choose the tool, add texts, compute a word
// list, print its top rows, save it; then, when asked, compute the key words
// of a saved word list against a reference word list and print them, and a
// concordance of search words with its collocates. When a call fails, the
// last lines of the program log (when the settings switch it on) say why.
//
// Run with --help for the options.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cv7_api.h"
#include "utf8_to_utf16.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: cv7_example [options] INPUT...\n"
    "\n"
    "Computes a word list of the INPUT texts (files, or folders whose files\n"
    "match --mask), prints its top rows and saves it in the output folder.\n"
    "With --reference it then computes the key words of the saved list (or\n"
    "of --study LIST) against the reference word list and prints them. With\n"
    "--concordance it makes a concordance of the INPUT texts and prints its lines\n"
    "as a key-word-in-context table and its top collocates.\n"
    "\n"
    "options:\n"
    "  --out DIR          output folder (made when missing; default ./cv7_example_out)\n"
    "  --save NAME        name of the saved word list in DIR (default wordlist.lst)\n"
    "  --as-text          save lists as UTF-16 text (word TAB frequency) instead\n"
    "  --per-text         one word list per text, each saved in DIR (no table)\n"
    "  --mask MASK        files taken from a folder INPUT (default *; ? and * wildcards)\n"
    "  --recurse          take files from subfolders of a folder INPUT too\n"
    "  --top N            rows printed (default 20; 0 prints none)\n"
    "  --alphabetical     print rows in alphabetical order (default: by frequency)\n"
    "  --reference LIST   reference-corpus word list for key words\n"
    "  --study LIST       saved word list to find the key words of (default: the\n"
    "                     list just saved); with --study no INPUT is needed\n"
    "  --no-wordlist      skip the word list (with --concordance)\n"
    "  --concordance WORDS  a concordance of the INPUT texts for the search words\n"
    "                     (the syntax of docs/SEARCH-WORDS.md: \"light/dark\", \"go*\", ...)\n"
    "  --context WORDS    context words a line must hold (with --concordance)\n"
    "  --exclude WORDS    lines with these words are left out (with --concordance)\n"
    "  --lines N          concordance lines printed (default 20; 0 prints none), cut to\n"
    "                     the terminal's width (COLUMNS, else 100 when not a terminal)\n"
    "  --collocates N     top collocates printed (default 10; 0 prints none)\n"
    "  --save-conc NAME   save the concordance in DIR (.cnc, or text with --as-text)\n"
    "  --hits REPORT      write the hits of each search word per text to REPORT in DIR\n"
    "  --library PATH     the analysis library (default: the one built with this program)\n"
    "  -h, --help         this text\n"
    "\n"
    "When a step fails, the last lines of the program log are printed. The log\n"
    "is on when the general settings file says so: in [GENERAL], logging=1 (and\n"
    "log file=PATH; by default cv7_log.txt beside the settings file).\n"
    "\n"
    "An output that would be written over one of the INPUT texts (such as\n"
    "--save a.lst --as-text in the folder of a.txt) is refused before anything runs.\n"
    "\n"
    "exit status: 0 done, 1 a step failed, 2 bad usage (an output over a text included)\n";

struct Options {
  std::vector<std::string> inputs;
  std::string out = "cv7_example_out";
  std::string save = "wordlist.lst";
  std::string mask = "*";
  std::string reference;
  std::string study;
  std::string library;
  std::string concordance;
  std::string context;
  std::string exclude;
  std::string save_conc;
  std::string hits;
  long lines = 20;
  long collocates = 10;
  bool as_text = false;
  bool per_text = false;
  bool wordlist = true;
  bool recurse = false;
  bool by_frequency = true;
  long top = 20;
};

// --- text ------------------------------------------------------------------------

std::u16string ToUtf16(const std::string& s) { return cv7tools::Utf8ToUtf16(s); }

// One code point appended to out as UTF-8.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-8 of a NUL-terminated UTF-16 text; also the number of characters.
std::string ToUtf8(const char16_t* w, std::size_t* chars = nullptr) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; w && w[i]; ++i, ++n) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
  }
  if (chars) *chars = n;
  return out;
}

// The text left-aligned in a column of width characters.
std::string Pad(const std::string& text, std::size_t chars, std::size_t width) {
  return text + std::string(width > chars ? width - chars : 0, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// --- the library ---------------------------------------------------------------------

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
  decltype(&::ComputeKeyWords) compute_keywords;
  decltype(&::GetKeyWordlistCount) keyword_count;
  decltype(&::GetKeyWordDetails) keyword_row;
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
  decltype(&::GetCollocateDetails) collocate_row;
  decltype(&::SaveConcordance) save_concordance;
  decltype(&::GetSavedConcordanceFilename) saved_concordance_name;
  decltype(&::FreeUpConc) free_concordance;

  bool Load(Library& lib) {
    read_settings = CV7_LOAD(lib, ReadSettingsAndSetupWindowMessaging);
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
    compute_keywords = CV7_LOAD(lib, ComputeKeyWords);
    keyword_count = CV7_LOAD(lib, GetKeyWordlistCount);
    keyword_row = CV7_LOAD(lib, GetKeyWordDetails);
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
    collocate_row = CV7_LOAD(lib, GetCollocateDetails);
    save_concordance = CV7_LOAD(lib, SaveConcordance);
    saved_concordance_name = CV7_LOAD(lib, GetSavedConcordanceFilename);
    free_concordance = CV7_LOAD(lib, FreeUpConc);
    return !lib.Missing();
  }
};

// --- the steps -----------------------------------------------------------------------------

// The library next to this program (../lib), else the one it was built with.
std::string DefaultLibrary() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path().parent_path() / "lib" / "libCV7_General_API_DLL.so";
    if (fs::exists(beside, ec)) return beside.string();
  }
  return CV7_EXAMPLE_LIBRARY;
}

// After a failed call: the last lines of the program log, or how to switch
// it on.
void PrintWhyFromTheLog(const Api& api) {
  const std::string log = ToUtf8(api.log_name());
  if (log.empty()) {
    std::fprintf(stderr, "  (the program log would say why: logging=1 in [GENERAL] of the settings file)\n");
    return;
  }
  std::ifstream in(log, std::ios::binary);
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (last.size() > 8) last.pop_front();
  }
  std::fprintf(stderr, "  last lines of the program log %s:\n", log.c_str());
  for (const std::string& line : last) std::fprintf(stderr, "    %s\n", line.c_str());
}

bool AddInputs(const Api& api, const Options& o) {
  for (const std::string& input : o.inputs) {
    std::error_code ec;
    const fs::path path = fs::absolute(fs::path(input), ec);
    if (ec || !fs::exists(path, ec)) {
      std::fprintf(stderr, "error: no such file or folder: %s\n", input.c_str());
      return false;
    }
    const int32_t before = api.file_count();
    if (fs::is_directory(path, ec)) {
      const std::u16string argument = ToUtf16((path / o.mask).string());
      api.add_all(argument.c_str(), o.recurse ? 1 : 0);
    } else if (api.add_file(ToUtf16(path.string()).c_str()) != CV7_API_TRUE) {
      std::fprintf(stderr, "warning: %s was not added (chosen already, or not a regular file)\n", input.c_str());
    }
    if (api.file_count() == before && fs::is_directory(path, ec))
      std::fprintf(stderr, "warning: no file of %s matches %s\n", input.c_str(), o.mask.c_str());
  }
  if (api.file_count() == 0) {
    std::fprintf(stderr, "error: no texts to process\n");
    return false;
  }
  std::printf("texts chosen: %d\n", api.file_count());
  return true;
}

void PrintWordList(const Api& api, const Options& o) {
  const int32_t count = api.wordlist_count();
  const long rows = o.top < count ? o.top : count;
  if (rows <= 0) return;
  struct Row {
    std::string word;
    std::size_t chars;
    std::string freq, texts;
  };
  std::vector<Row> table;
  std::size_t width = 4;
  for (int32_t i = 0; i < rows; ++i) {
    TAPIWordlistEntryRec rec;
    api.wordlist_row(&rec, i, o.by_frequency ? 1 : 0);
    Row r;
    r.word = ToUtf8(rec.word, &r.chars);
    r.freq = std::to_string(rec.frequency);
    r.texts = std::to_string(rec.number_of_texts);
    if (r.chars > width) width = r.chars;
    table.push_back(r);
  }
  std::printf("\n%s   %s   %s   %s\n", RightAligned("N", 4).c_str(), Pad("Word", 4, width).c_str(),
              RightAligned("Freq.", 7).c_str(), RightAligned("Texts", 5).c_str());
  for (std::size_t i = 0; i < table.size(); ++i)
    std::printf("%s   %s   %s   %s\n", RightAligned(std::to_string(i + 1), 4).c_str(),
                Pad(table[i].word, table[i].chars, width).c_str(), RightAligned(table[i].freq, 7).c_str(),
                RightAligned(table[i].texts, 5).c_str());
  std::printf("(%ld of %d rows, %s)\n\n", rows, count, o.by_frequency ? "by frequency" : "alphabetical");
}

// Texts that could not be read, were empty or held no words are easy to
// miss in a merged list: say how many there were.
void PrintTextsWithoutWords(const Api& api) {
  const int32_t none = api.texts_without_words();
  std::printf("texts that gave no words: %d of %d%s\n", none, api.file_count(),
              none > 0 ? " (unreadable, empty or without words; the program log names the unreadable)" : "");
}

// Computes, prints and saves the word list; fills saved with the saved
// list's name (merged mode).
bool WordListStep(const Api& api, const Options& o, std::string& saved) {
  const std::u16string out = ToUtf16(o.out);
  if (o.per_text) {
    if (api.compute_wordlist(1, o.as_text ? 1 : 0, out.c_str()) != CV7_API_TRUE) {
      std::fprintf(stderr, "error: the per-text word lists could not be computed or saved in %s\n", o.out.c_str());
      PrintWhyFromTheLog(api);
      return false;
    }
    PrintTextsWithoutWords(api);
    std::printf("word lists saved, one per text: %d (last: %s)\n", api.wordlist_count(),
                ToUtf8(api.saved_wordlist_name()).c_str());
    saved = ToUtf8(api.saved_wordlist_name());
    return true;
  }
  if (api.compute_wordlist(0, 0, nullptr) != CV7_API_TRUE) {
    std::fprintf(stderr, "error: the word list could not be computed\n");
    PrintWhyFromTheLog(api);
    return false;
  }
  PrintTextsWithoutWords(api);
  PrintWordList(api, o);
  const std::u16string name = ToUtf16((fs::path(o.out) / o.save).string());
  if (api.save_wordlist(name.c_str(), o.as_text ? 1 : 0) != CV7_API_TRUE) {
    std::fprintf(stderr, "error: the word list could not be saved as %s\n", (fs::path(o.out) / o.save).c_str());
    PrintWhyFromTheLog(api);
    return false;
  }
  saved = ToUtf8(api.saved_wordlist_name());
  std::printf("word list saved: %s\n", saved.c_str());
  return true;
}

bool KeyWordStep(const Api& api, const Options& o, const std::string& study) {
  std::error_code ec;
  const std::string ref = fs::absolute(fs::path(o.reference), ec).string();
  if (!fs::is_regular_file(ref, ec)) {
    std::fprintf(stderr, "error: no reference word list %s\n", o.reference.c_str());
    return false;
  }
  if (api.compute_keywords(0, 0, ToUtf16(study).c_str(), ToUtf16(ref).c_str()) != CV7_API_TRUE) {
    std::fprintf(stderr, "error: no key words could be computed for %s against %s\n", study.c_str(), ref.c_str());
    PrintWhyFromTheLog(api);
    return false;
  }
  const int32_t count = api.keyword_count();
  std::printf("\nkey words of %s\n        against %s: %d\n", study.c_str(), ref.c_str(), count);
  const long rows = o.top < count ? o.top : count;
  struct Row {
    std::string word;
    std::size_t chars;
    TAPIKeywordEntryRec rec;
  };
  std::vector<Row> table;
  std::size_t width = 8;
  for (int32_t i = 0; i < rows; ++i) {
    Row r;
    api.keyword_row(&r.rec, i);
    r.word = ToUtf8(r.rec.word, &r.chars);
    if (r.chars > width) width = r.chars;
    table.push_back(r);
  }
  if (!table.empty()) {
    std::printf("\n%s   %s   %s   %s   %s\n", RightAligned("N", 4).c_str(), Pad("Key word", 8, width).c_str(),
                RightAligned("Freq.", 6).c_str(), RightAligned("Ref.", 6).c_str(), RightAligned("Keyness", 10).c_str());
    for (std::size_t i = 0; i < table.size(); ++i) {
      char keyness[32];
      std::snprintf(keyness, sizeof keyness, "%.2f", table[i].rec.keyness);
      std::printf("%s   %s   %s   %s   %s\n", RightAligned(std::to_string(i + 1), 4).c_str(),
                  Pad(table[i].word, table[i].chars, width).c_str(),
                  RightAligned(std::to_string(table[i].rec.frequency), 6).c_str(),
                  RightAligned(std::to_string(table[i].rec.reference_frequency), 6).c_str(),
                  RightAligned(keyness, 10).c_str());
    }
  }
  return true;
}

// --- the concordance ------------------------------------------------------------------------

// Code points of a UTF-16 stretch into out (lone surrogates become
// U+FFFD); line breaks and tabs become spaces, so a line stays on one row.
// The buffer is the caller's, so that a table of many rows reuses it.
void CodePointsInto(const char16_t* w, std::size_t n, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == '\t' || cp == '\r' || cp == '\n') cp = ' ';
    out += cp;
  }
}

// How many code points CodePointsInto gives for the stretch.
std::size_t CodePointCount(const char16_t* w, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i, ++count)
    if (w[i] >= 0xD800 && w[i] < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) ++i;
  return count;
}

// The code points [from, to) of text appended to out as UTF-8.
void AppendUtf8(const std::u32string& text, std::size_t from, std::size_t to, std::string& out) {
  for (std::size_t i = from; i < to; ++i) {
    const char32_t cp = text[i];
    AppendUtf8(cp, out);
  }
}

// The width the table is cut to: COLUMNS, else the terminal's, else 100.
std::size_t TableWidth() {
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n >= 40 && n <= 1000) return static_cast<std::size_t>(n);
  }
  winsize ws{};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) return ws.ws_col;
  return 100;
}

// The names of the texts the lines name. A line names its text by its
// number among the texts that gave lines, in the order they were chosen; so
// when every chosen text gave lines, number k is chosen text k. Otherwise
// the texts are shown by that number.
std::vector<std::string> LineTextNames(const Api& api, const std::set<int32_t>& numbers) {
  std::vector<std::string> names;
  const int32_t chosen = api.file_count();
  const bool all = static_cast<int32_t>(numbers.size()) == chosen;
  for (int32_t k = 1; k <= (all ? chosen : 0); ++k)
    names.push_back(fs::path(ToUtf8(api.file_name(k - 1))).filename().string());
  return names;
}

std::string TextName(const std::vector<std::string>& names, int32_t number) {
  if (number >= 1 && number <= static_cast<int32_t>(names.size())) return names[static_cast<std::size_t>(number - 1)];
  return "text " + std::to_string(number);
}

// The code points of a line's stretch [from, to), line breaks and tabs as
// spaces, keeping only the first (at_end: the last) keep of them: decoded
// into out, the kept ones are [*first, out.size()). A code point takes at
// most two units, so decoding 2 x keep units at that end gives the same kept
// code points as decoding the whole stretch: a pair cut at the window's far
// edge falls outside the kept ones.
void Stretch(const char16_t* line, std::size_t from, std::size_t to, std::size_t keep, bool at_end,
             std::u32string& out, std::size_t* first) {
  const std::size_t units = std::min(to - from, 2 * keep);
  CodePointsInto(line + (at_end ? to - units : from), units, out);
  *first = 0;
  if (out.size() > keep) {
    if (at_end)
      *first = out.size() - keep;
    else
      out.resize(keep);
  }
}

// The units of line before its first zero, bound at most. A line is
// thousands of units: eight are looked at at a time where SSE2 is there.
std::size_t UnitsBeforeZero(const char16_t* line, std::size_t bound) {
  std::size_t n = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; n + 8 <= bound; n += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + n));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
    if (zeros != 0) return n + static_cast<std::size_t>(std::countr_zero(zeros) >> 1);
  }
#endif
  while (n < bound && line[n] != u'\0') ++n;
  return n;
}

// Where a record's node lies in its line: [mid, end) of length units.
struct NodeSpan {
  std::size_t length, mid, end;
};

// The line's length is looked for only as far as right_units past the
// node (length is at most that far then): lines are thousands of units
// wide, and a row shows a few dozen of them.
NodeSpan NodeOf(const TAPIConcordEntryRec& rec, std::size_t right_units) {
  const std::size_t node_end = static_cast<std::size_t>(std::max(0, rec.midpoint)) +
                               static_cast<std::size_t>(std::max(0, rec.hit_characters));
  const std::size_t bound = std::min(node_end + right_units, sizeof rec.conc_line / sizeof rec.conc_line[0] - 1);
  const std::size_t length = UnitsBeforeZero(rec.conc_line, bound);
  const std::size_t mid = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, rec.midpoint)), length);
  const std::size_t end = std::min<std::size_t>(mid + static_cast<std::size_t>(std::max(0, rec.hit_characters)), length);
  return {length, mid, end};
}

// The first lines as a key-word-in-context table: text, left context, the
// node, right context, cut to the width. Every line is read once for the
// texts the lines name and the column widths; the rows shown are read again
// to print them, so only a number per row is kept however many are shown.
void PrintConcordance(const Api& api, const Options& o) {
  const int32_t count = api.concordance_count();
  const long rows = o.lines < count ? o.lines : count;
  if (rows <= 0) return;
  std::vector<int32_t> row_texts;
  std::set<int32_t> numbers;
  std::size_t node_width = 4;
  TAPIConcordEntryRec rec;
  for (int32_t i = 0; i < count; ++i) {
    api.concordance_line(&rec, i);
    numbers.insert(rec.filename_num_original);
    if (i >= rows) continue;
    row_texts.push_back(rec.filename_num_original);
    const NodeSpan at = NodeOf(rec, 0);
    node_width = std::max(node_width, CodePointCount(rec.conc_line + at.mid, at.end - at.mid));
  }
  const std::vector<std::string> names = LineTextNames(api, numbers);
  std::size_t name_width = 4;
  for (const int32_t text : row_texts)
    name_width = std::max(name_width, std::min<std::size_t>(TextName(names, text).size(), 20));
  const std::size_t width = TableWidth();
  const std::size_t fixed = 5 + 2 + name_width + 2 + 2 + node_width + 2;
  const std::size_t side = width > fixed + 20 ? (width - fixed) / 2 : 10;
  std::printf("\n%s  %s  %s  %s  %s\n", RightAligned("N", 5).c_str(), Pad("Text", 4, name_width).c_str(),
              RightAligned("Left", side).c_str(), Pad("Node", 4, node_width).c_str(), "Right");
  // Each row is put together in buffers kept across the rows and written
  // at once: a table of every line of a frequent word has 100,000s of rows.
  std::u32string left, node, right;
  std::string row;
  for (int32_t i = 0; i < rows; ++i) {
    api.concordance_line(&rec, i);
    const NodeSpan at = NodeOf(rec, 2 * side);
    std::size_t left_from = 0, right_from = 0;
    Stretch(rec.conc_line, 0, at.mid, side, true, left, &left_from);
    CodePointsInto(rec.conc_line + at.mid, at.end - at.mid, node);
    Stretch(rec.conc_line, at.end, at.length, side, false, right, &right_from);
    const std::string& name = TextName(names, row_texts[static_cast<std::size_t>(i)]);
    const std::size_t name_chars = std::min(name.size(), name_width);
    row = RightAligned(std::to_string(i + 1), 5);
    row += "  ";
    row.append(name, 0, name_chars);
    row.append(name_width - name_chars + 2 + side - (left.size() - left_from), ' ');
    AppendUtf8(left, left_from, left.size(), row);
    row += "  ";
    AppendUtf8(node, 0, node.size(), row);
    row.append(node_width > node.size() ? node_width - node.size() : 0, ' ');
    row += "  ";
    AppendUtf8(right, right_from, right.size(), row);
    row += '\n';
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  std::printf("(%ld of %d lines)\n", rows, count);
}

// The top collocates: total, left, right and the positions L5..R5 (as many
// as the horizons give).
void PrintCollocates(const Api& api, const Options& o) {
  const int32_t count = api.collocate_count();
  const long rows = o.collocates < count ? o.collocates : count;
  if (rows <= 0) return;
  struct Row {
    std::string word;
    std::size_t chars;
    TAPICollocateEntryRec rec;
  };
  std::vector<Row> table;
  std::size_t width = 9;
  int32_t positions = 0;
  for (int32_t i = 0; i < rows; ++i) {
    Row r;
    api.collocate_row(&r.rec, i);
    r.word = ToUtf8(r.rec.w, &r.chars);
    width = std::max(width, r.chars);
    positions = std::max(positions, r.rec.freqs_used);
    table.push_back(r);
  }
  const int32_t half = (positions - 1) / 2;
  std::string heading = RightAligned("N", 4) + "   " + Pad("Collocate", 9, width) + "  " + RightAligned("Total", 6) +
                        RightAligned("Left", 6) + RightAligned("Right", 6) + " ";
  for (int32_t p = 0; p < positions; ++p)
    heading += RightAligned(p < half ? "L" + std::to_string(half - p) : p == half ? "C" : "R" + std::to_string(p - half), 5);
  std::printf("\n%s\n", heading.c_str());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TAPICollocateEntryRec& c = table[i].rec;
    std::string line = RightAligned(std::to_string(i + 1), 4) + "   " + Pad(table[i].word, table[i].chars, width) +
                       "  " + RightAligned(std::to_string(c.total), 6) + RightAligned(std::to_string(c.total_left), 6) +
                       RightAligned(std::to_string(c.total_right), 6) + " ";
    for (int32_t p = 0; p < positions; ++p)
      line += RightAligned(p < c.freqs_used ? std::to_string(c.freqs[p]) : "", 5);
    std::printf("%s\n", line.c_str());
  }
  std::printf("(%ld of %d collocates)\n", rows, count);
}

// Typed words into the set of a kind (made first); false (reported) when
// they cannot be parsed.
bool AddWords(const Api& api, const std::string& words, int32_t kind, const char* option) {
  api.setup_words(kind);
  if (words.empty()) return true;
  if (api.add_word(ToUtf16(words).c_str(), kind) != CV7_API_TRUE) {
    std::fprintf(stderr, "error: %s \"%s\" cannot be read as search words (see docs/SEARCH-WORDS.md)\n", option,
                 words.c_str());
    return false;
  }
  return true;
}

// The texts for the concordance tool, its search words, the concordance,
// its lines and collocates, then the save and the hits report when asked.
bool ConcordanceStep(const Api& api, const Options& o) {
  std::printf("\n");
  api.set_tool(1);  // the concordance tool has texts of its own
  if (!AddInputs(api, o)) return false;
  if (!AddWords(api, o.concordance, 0, "--concordance") || !AddWords(api, o.exclude, 2, "--exclude") ||
      !AddWords(api, o.context, 3, "--context"))
    return false;
  if (api.compute_concordance(0, 0) != CV7_API_TRUE) {
    std::fprintf(stderr, "error: no concordance of \"%s\" could be computed (no line found, or a text could not be read)\n",
                 o.concordance.c_str());
    PrintWhyFromTheLog(api);
    return false;
  }
  std::printf("concordance of \"%s\": %d lines, %d collocates\n", o.concordance.c_str(), api.concordance_count(),
              api.collocate_count());
  PrintConcordance(api, o);
  PrintCollocates(api, o);
  if (!o.save_conc.empty()) {
    const fs::path name = fs::path(o.out) / o.save_conc;
    if (api.save_concordance(ToUtf16(name.string()).c_str(), o.as_text ? 1 : 0) != CV7_API_TRUE) {
      std::fflush(stdout);
      std::fprintf(stderr, "error: the concordance could not be saved as %s\n", name.c_str());
      PrintWhyFromTheLog(api);
      return false;
    }
    std::printf("concordance saved: %s\n", ToUtf8(api.saved_concordance_name()).c_str());
  }
  // Counting the hits makes a concordance of its own: the one above is
  // freed by it.
  if (!o.hits.empty()) {
    const fs::path report = fs::path(o.out) / o.hits;
    const int32_t hits = api.compute_hits(ToUtf16(report.string()).c_str(), 0, 3, 0);
    std::printf("\nhits of each search word per text: %d%s%s\n", hits, hits > 0 ? ", report: " : " (no report)",
                hits > 0 ? report.c_str() : "");
  }
  return true;
}

// --- outputs that would replace a text ----------------------------------------------------

// Whether name matches the mask as the library matches a folder's files:
// "*" any run of characters, "?" one character, letter case counts; a mask
// ending in ".*" also takes a name without that extension, an empty one
// takes every name.
bool MatchesMask(const std::string& name, const std::string& mask) {
  auto match = [](const char* n, const char* m, auto& self) -> bool {
    for (; *m; ++m) {
      if (*m == '*') {
        for (const char* rest = n;; ++rest) {
          if (self(rest, m + 1, self)) return true;
          if (!*rest) return false;
        }
      }
      if (!*n || (*m != '?' && *m != *n)) return false;
      ++n;
      // "?" takes a character: its UTF-8 sequence whole.
      if (*m == '?')
        while ((static_cast<unsigned char>(*n) & 0xC0) == 0x80) ++n;
    }
    return !*n;
  };
  if (mask.empty() || match(name.c_str(), mask.c_str(), match)) return true;
  return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
         match(name.c_str(), mask.substr(0, mask.size() - 2).c_str(), match);
}

// A path absolute and normalised as written, and the same with symbolic
// links and ".." resolved as far as it exists.
std::vector<fs::path> FormsOf(const fs::path& path) {
  std::error_code ec;
  const fs::path lexical = fs::absolute(path, ec).lexically_normal();
  fs::path canonical = fs::weakly_canonical(lexical, ec);
  if (ec) canonical = lexical;
  return {lexical, canonical};
}

bool IsInside(const fs::path& file, const fs::path& folder, bool recurse) {
  const fs::path parent = file.parent_path();
  if (!recurse) return parent == folder;
  const fs::path relative = parent.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Whether file is one of the texts the INPUTs choose: an INPUT file itself,
// or a file of a folder INPUT that its mask takes.
bool IsAnInputText(const Options& o, const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;  // the library chooses only existing files
  const std::vector<fs::path> forms = FormsOf(file);
  for (const std::string& input : o.inputs) {
    if (fs::is_directory(input, ec)) {
      for (const fs::path& folder : FormsOf(input))
        for (const fs::path& form : forms)
          if (IsInside(form, folder, o.recurse) && MatchesMask(form.filename().string(), o.mask)) return true;
    } else if (fs::equivalent(input, file, ec) && !ec) {
      return true;
    }
  }
  return false;
}

// name with the extension of its last part replaced by ext (a dot that
// opens the name is no extension), as the library does for a text save.
std::string WithExtension(const std::string& name, const std::string& ext) {
  const std::size_t dot = name.find_last_of('.');
  return (dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name) + ext;
}

// The file a save writes: text gets ".txt"; a list file gets the list's
// extension when its name has none.
fs::path SavedAs(const Options& o, const std::string& name, const char* list_ext) {
  if (o.as_text) return fs::path(o.out) / WithExtension(name, ".txt");
  if (fs::path(name).has_extension()) return fs::path(o.out) / name;
  return fs::path(o.out) / (name + list_ext);
}

// False (reported) when an output the options ask for would be written over
// one of the INPUT texts; the library would refuse it too, after the work.
bool OutputsSpareTheTexts(const Options& o) {
  struct Output {
    const char* option;
    fs::path file;
  };
  std::vector<Output> outputs;
  if (o.wordlist && !o.per_text && !o.inputs.empty()) outputs.push_back({"--save", SavedAs(o, o.save, ".lst")});
  if (!o.save_conc.empty()) outputs.push_back({"--save-conc", SavedAs(o, o.save_conc, ".cnc")});
  if (!o.hits.empty()) outputs.push_back({"--hits", fs::path(o.out) / o.hits});
  for (const Output& out : outputs) {
    if (IsAnInputText(o, out.file)) {
      std::fprintf(stderr, "error: %s would write %s, which is one of the INPUT texts\n", out.option, out.file.c_str());
      return false;
    }
  }
  return true;
}

// --- arguments -----------------------------------------------------------------------------

// A count of rows from an option's value; false (reported) when it is not one.
bool Count(const char* v, const char* name, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(v, &end, 10);
  if (errno || !end || *end || out < 0) {
    std::fprintf(stderr, "error: %s needs a number of rows, not %s\n", name, v);
    return false;
  }
  return true;
}

// 0 parsed, 1 help shown, 2 bad usage (reported).
int Parse(int argc, char** argv, Options& o) {
  auto value = [&](int& i, const char* name) -> const char* {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "error: %s needs a value\n", name);
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = nullptr;
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (a == "--as-text") {
      o.as_text = true;
    } else if (a == "--per-text") {
      o.per_text = true;
    } else if (a == "--no-wordlist") {
      o.wordlist = false;
    } else if (a == "--recurse") {
      o.recurse = true;
    } else if (a == "--alphabetical") {
      o.by_frequency = false;
    } else if (a == "--out" || a == "--save" || a == "--mask" || a == "--reference" || a == "--study" ||
               a == "--library" || a == "--top" || a == "--concordance" || a == "--context" || a == "--exclude" ||
               a == "--lines" || a == "--collocates" || a == "--save-conc" || a == "--hits") {
      if (!(v = value(i, a.c_str()))) return 2;
      if (a == "--out") o.out = v;
      if (a == "--save") o.save = v;
      if (a == "--mask") o.mask = v;
      if (a == "--reference") o.reference = v;
      if (a == "--study") o.study = v;
      if (a == "--library") o.library = v;
      if (a == "--concordance") o.concordance = v;
      if (a == "--context") o.context = v;
      if (a == "--exclude") o.exclude = v;
      if (a == "--save-conc") o.save_conc = v;
      if (a == "--hits") o.hits = v;
      if ((a == "--lines" && !Count(v, "--lines", o.lines)) || (a == "--collocates" && !Count(v, "--collocates", o.collocates)))
        return 2;
      if (a == "--top") {
        char* end = nullptr;
        errno = 0;
        o.top = std::strtol(v, &end, 10);
        if (errno || !end || *end || o.top < 0) {
          std::fprintf(stderr, "error: --top needs a number of rows, not %s\n", v);
          return 2;
        }
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "error: unknown option %s (see --help)\n", a.c_str());
      return 2;
    } else {
      o.inputs.push_back(a);
    }
  }
  if (o.inputs.empty() && o.study.empty()) {
    std::fprintf(stderr, "error: no INPUT texts (see --help)\n");
    return 2;
  }
  if (!o.study.empty() && o.reference.empty()) {
    std::fprintf(stderr, "error: --study needs --reference\n");
    return 2;
  }
  if (o.per_text && !o.reference.empty() && o.study.empty()) {
    std::fprintf(stderr, "error: with --per-text name the study list with --study\n");
    return 2;
  }
  if (o.concordance.empty() && (!o.context.empty() || !o.exclude.empty() || !o.save_conc.empty() || !o.hits.empty())) {
    std::fprintf(stderr, "error: --context, --exclude, --save-conc and --hits need --concordance\n");
    return 2;
  }
  if (!o.wordlist && (o.concordance.empty() || (!o.reference.empty() && o.study.empty()))) {
    std::fprintf(stderr, "error: --no-wordlist goes with --concordance (and, with --reference, --study)\n");
    return 2;
  }
  if (!o.concordance.empty() && o.inputs.empty()) {
    std::fprintf(stderr, "error: --concordance needs INPUT texts\n");
    return 2;
  }
  if (o.save_conc.find('/') != std::string::npos || o.hits.find('/') != std::string::npos) {
    std::fprintf(stderr, "error: --save-conc and --hits take a file name without folder\n");
    return 2;
  }
  if (o.save.empty() || o.save.find('/') != std::string::npos) {
    std::fprintf(stderr, "error: --save takes a file name without folder\n");
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int parsed = Parse(argc, argv, o)) return parsed == 1 ? 0 : 2;

  std::error_code ec;
  o.out = fs::absolute(fs::path(o.out), ec).lexically_normal().string();
  if (!OutputsSpareTheTexts(o)) return 2;
  fs::create_directories(o.out, ec);
  if (ec || !fs::is_directory(o.out, ec)) {
    std::fprintf(stderr, "error: cannot make the output folder %s\n", o.out.c_str());
    return 1;
  }

  Library lib;
  if (!lib.Open(o.library.empty() ? DefaultLibrary() : o.library)) return 1;
  Api api{};
  if (!api.Load(lib)) return 1;

  // No controller window and no yield callback: a plain console program.
  api.read_settings(0, nullptr, nullptr);
  api.set_tool(0);  // the word-list tool

  bool ok = true;
  std::string study = o.study;
  if (!o.inputs.empty() && o.wordlist) {
    std::string saved;
    ok = AddInputs(api, o) && WordListStep(api, o, saved);
    if (ok && study.empty()) study = saved;
  }
  if (ok && !o.reference.empty()) {
    study = fs::absolute(fs::path(study), ec).string();
    ok = KeyWordStep(api, o, study);
  }

  if (ok && !o.concordance.empty()) ok = ConcordanceStep(api, o);

  api.free_concordance();
  api.free_keywords();
  api.free_wordlist();
  api.free_files();
  api.set_tool(0);
  api.free_files();
  return ok ? 0 : 1;
}
