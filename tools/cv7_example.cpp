// cv7_example: a small calling program for the corpus-analysis library.
//
// It loads libCV7_General_API_DLL.so at run time (dlopen) and drives it
// only through the functions of cv7_api.h, in the order the library
// expects: read the settings, choose the tool, add texts, compute a word
// list, print its top rows, save it; then, when asked, compute the key words
// of a saved word list against a reference word list and print them, and a
// concordance of search words with its collocates. With --tsv the results
// are also written whole as tab-separated tables for other programs. When a
// call fails, the lines the program log got during the step say why (the
// example switches the log on, privately, when the settings leave it off).
//
// Run with --help for the options.
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cv7_api.h"
#include "example_api.h"
#include "example_settings_file.h"
#include "example_text.h"
#include "example_tsv.h"
#include "tsv_table.h"
#include "utf8_to_utf16.h"

namespace {

namespace fs = std::filesystem;
using cv7tools::Api;
using cv7tools::AppendUtf8;
using cv7tools::CellCodePointsInto;
using cv7tools::Library;
using cv7tools::ToUtf8;

const char kUsage[] =
    "usage: cv7_example [options] INPUT...\n"
    "\n"
    "Computes a word list of the INPUT texts (files, or folders whose files\n"
    "match --mask), prints its top rows and saves it in the output folder.\n"
    "With --reference it then computes the key words of the saved list (or\n"
    "of --study LIST) against the reference word list and prints them. With\n"
    "--concordance it makes a concordance of the INPUT texts and prints its lines\n"
    "as a key-word-in-context table and its top collocates. With --tsv the\n"
    "word list, key words, concordance lines and collocates are also written\n"
    "whole as tables for other programs.\n"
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
    "  --save-keys NAME   save the key words in DIR (.kws, or text with --as-text)\n"
    "  --study LIST       saved word list to find the key words of (default: the\n"
    "                     list just saved); with --study no INPUT is needed\n"
    "  --no-wordlist      skip the word list (with --concordance or --index)\n"
    "  --concordance WORDS  a concordance of the INPUT texts for the search words\n"
    "                     (the syntax of docs/SEARCH-WORDS.md: \"light/dark\", \"go*\", ...)\n"
    "  --context WORDS    context words a line must hold (with --concordance)\n"
    "  --exclude WORDS    lines with these words are left out (with --concordance)\n"
    "  --lines N          concordance lines printed (default 20; 0 prints none), cut to\n"
    "                     the terminal's width (COLUMNS, else 100 when not a terminal)\n"
    "  --collocates N     top collocates printed (default 10; 0 prints none)\n"
    "  --save-conc NAME   save the concordance in DIR (.cnc, or text with --as-text)\n"
    "  --hits REPORT      write the hits of each search word per text to REPORT in DIR\n"
    "  --tsv TDIR         also write the results whole as UTF-8 tab-separated tables\n"
    "                     with a header row in TDIR (made when missing): wordlist.tsv\n"
    "                     (word, frequency, texts, percent of all the frequencies),\n"
    "                     keywords.tsv (word, frequency, reference frequency, keyness),\n"
    "                     concordance.tsv (file, byte position, word number, left,\n"
    "                     node, right; 80 characters each side) and collocates.tsv\n"
    "                     (word, total, left, right, L5 .. C .. R5); a cell holding\n"
    "                     a double quote is quoted as in CSV\n"
    "  --index IDIR       also build a word-list index of the INPUT texts in IDIR\n"
    "                     (made when missing): index.tokens, .types, .stats, .markup\n"
    "  --settings FILE    run with these general settings (a copy of FILE in a\n"
    "                     private settings folder) instead of the user's\n"
    "  --keep-binary      add texts that look binary too (by default they are left\n"
    "                     out, and named once on standard error)\n"
    "  --library PATH     the analysis library (default: the one built with this program)\n"
    "  -h, --help         this text, with the settings that hide rows\n"
    "\n"
    "Settings: the library's general settings file (cv7controller.ini in the\n"
    "settings folder, see the README), or --settings FILE. When a step fails,\n"
    "the lines the program log got during the step are printed: when the\n"
    "settings leave the log off, the example runs the library with a private\n"
    "copy of the settings that switches it on, into a temporary log.\n"
    "\n"
    "While a step runs for more than a second, a line on standard error (when\n"
    "it is a terminal) shows the text being read.\n"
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
  std::string save_keys;
  std::string tsv;
  std::string index;
  std::string settings;
  bool keep_binary = false;
  bool help = false;
  // The left collocate horizon of the settings (-1: not known).
  long collocate_left_horizon = -1;
  long lines = 20;
  long collocates = 10;
  bool as_text = false;
  bool per_text = false;
  bool wordlist = true;
  bool recurse = false;
  bool by_frequency = true;
  long top = 20;
};

// Characters of context either side of a line's hit in concordance.tsv.
constexpr std::size_t kTableContext = 80;

// --- text ------------------------------------------------------------------------

std::u16string ToUtf16(const std::string& s) { return cv7tools::Utf8ToUtf16(s); }

// The text left-aligned in a column of width characters.
std::string Pad(const std::string& text, std::size_t chars, std::size_t width) {
  return text + std::string(width > chars ? width - chars : 0, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// --- the library ---------------------------------------------------------------------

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

// --- reasons ---------------------------------------------------------------------------------

// Where the program log ended when a step began: when the step fails, the
// lines the library wrote since are its reasons.
class LogMark {
 public:
  explicit LogMark(const Api& api) : log_(ToUtf8(api.log_name())) {
    std::error_code ec;
    if (!log_.empty()) {
      const auto size = fs::file_size(log_, ec);
      if (!ec) from_ = size;
    }
  }

  // After a failed call: the step's lines of the log (the last ones when
  // there are many; a line repeated at once shown once), or how to switch
  // the log on. After a failed save of written, also why its folder takes
  // no file, when it does not.
  void PrintWhy(const std::string& written = {}) const {
    std::fflush(stdout);
    PrintLogLines();
    if (written.empty()) return;
    const std::string folder = fs::path(written).parent_path().string();
    const std::string why = WhyNoFileCanBeMadeIn(folder);
    if (!why.empty()) std::fprintf(stderr, "  no file can be made in %s: %s\n", folder.c_str(), why.c_str());
  }

 private:
  static constexpr std::size_t kMostLines = 12;

  // The system's reason why no new file can be made in the folder (tried
  // with a file of a name of its own, removed at once); empty when one can.
  static std::string WhyNoFileCanBeMadeIn(const std::string& folder) {
    std::string probe = folder + "/.cv7_example-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
  }

  void PrintLogLines() const {
    if (log_.empty()) {
      std::fprintf(stderr, "  (the program log would say why: logging=1 in [GENERAL] of the settings file)\n");
      return;
    }
    std::ifstream in(log_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from_));
    std::deque<std::string> lines;
    std::size_t dropped = 0;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos || (!lines.empty() && lines.back() == line)) continue;
      lines.push_back(line);
      if (lines.size() > kMostLines) {
        lines.pop_front();
        ++dropped;
      }
    }
    if (lines.empty()) {
      std::fprintf(stderr, "  (the program log %s says nothing more)\n", log_.c_str());
      return;
    }
    std::fprintf(stderr, "  the library's log says%s:\n", dropped > 0 ? " (its last lines)" : "");
    for (const std::string& line : lines) std::fprintf(stderr, "    %s\n", line.c_str());
  }

  std::string log_;
  std::uintmax_t from_ = 0;
};

// --- progress --------------------------------------------------------------------------------

// One line on standard error, redrawn in place, naming the text being read,
// once a step has run for a second; only when standard error is a terminal.
// The library calls OnText as each text starts and OnYield every few
// milliseconds of work, which redraws the line when a text took over a
// second to start showing.
class ProgressLine {
 public:
  ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  bool Terminal() const { return terminal_; }

  void Begin(const char* step) {
    std::fflush(stdout);
    step_ = step;
    message_.clear();
    start_ = std::chrono::steady_clock::now();
    active_ = terminal_;
  }
  void End() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
    active_ = false;
  }

  static void OnText(void* data, int32_t n, int32_t out_of, const char16_t* msg) {
    auto* self = static_cast<ProgressLine*>(data);
    if (!self->active_) return;
    self->message_ = self->step_ + ": text " + std::to_string(n) + " of " + std::to_string(out_of) + ", " + ToUtf8(msg);
    self->drawn_ = false;
    self->Draw();
  }
  static void OnYield(void* data) {
    auto* self = static_cast<ProgressLine*>(data);
    if (self->active_ && !self->drawn_) self->Draw();
  }

 private:
  void Draw() {
    if (message_.empty() || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    winsize ws{};
    std::size_t width = 80;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) width = ws.ws_col;
    // Cut by characters (UTF-8 sequences kept whole), one short of the
    // width so that the terminal does not wrap.
    std::string line;
    std::size_t chars = 0;
    for (char c : message_) {
      const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (starts && ++chars >= width) break;
      line += c;
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
    drawn_ = true;
  }

  bool terminal_;
  bool active_ = false, shown_ = false, drawn_ = false;
  std::string step_, message_;
  std::chrono::steady_clock::time_point start_;
};

// The progress line of the run (the library's callbacks reach it).
ProgressLine& Progress() {
  static ProgressLine line;
  return line;
}

// A step's progress line for the length of a scope.
class ProgressScope {
 public:
  explicit ProgressScope(const char* step) { Progress().Begin(step); }
  ~ProgressScope() { Progress().End(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};

// --- the texts -------------------------------------------------------------------------------

// Whether a file's first bytes look like no text the library reads: a NUL
// byte (UTF-16 has its byte-order mark), or more than one byte in 16 a
// control character that no text holds. A file that cannot be read is left
// to the library, which says why it cannot read it.
bool LooksBinary(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char buffer[8192];
  in.read(buffer, sizeof buffer);
  const auto n = static_cast<std::size_t>(in.gcount());
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return false;
  std::size_t controls = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == 0) return true;
    if ((b[i] < 0x20 && b[i] != '\t' && b[i] != '\n' && b[i] != '\r' && b[i] != '\f' && b[i] != '\v') || b[i] == 0x7F)
      ++controls;
  }
  return controls * 16 > n;
}

// Whether the library takes the file as a zip archive of texts (its name
// ends in ".zip", any case): the texts inside it are the library's to read.
bool IsArchive(const std::string& file) {
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".zip";
}

// The file a chosen text's name comes from: a text in a zip archive is
// named "archive.zip|entry".
std::string FileOfText(const std::string& name) {
  for (std::size_t bar = name.find('|'); bar != std::string::npos; bar = name.find('|', bar + 1))
    if (IsArchive(name.substr(0, bar))) return name.substr(0, bar);
  return name;
}

// The texts left out as binary, named once in a run (the word list and the
// concordance add the same INPUTs).
std::set<std::string>& BinaryTextsSaid() {
  static std::set<std::string> said;
  return said;
}

void SayBinaryTexts(const std::vector<std::string>& left_out) {
  std::vector<std::string> fresh;
  for (const std::string& file : left_out)
    if (BinaryTextsSaid().insert(file).second) fresh.push_back(file);
  if (fresh.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "note: %zu file%s that look%s binary %s not added (--keep-binary adds them):", fresh.size(),
               fresh.size() == 1 ? "" : "s", fresh.size() == 1 ? "s" : "", fresh.size() == 1 ? "was" : "were");
  for (std::size_t i = 0; i < fresh.size() && i < 5; ++i) std::fprintf(stderr, " %s", fresh[i].c_str());
  if (fresh.size() > 5) std::fprintf(stderr, " and %zu more", fresh.size() - 5);
  std::fprintf(stderr, "\n");
}

// The INPUTs as the current tool's chosen texts, in the library's order. A
// folder is walked by the library (AddAllFiles); when a file it chose looks
// binary, the chosen texts are made again without it, file by file (each
// file is added by the same routine either way, so the texts and their
// order are what the walk gave; a zip archive is then added whole, every
// entry whatever the mask, as the interface adds no single entry).
bool AddInputs(const Api& api, const Options& o) {
  std::vector<std::string> added, left_out;
  auto keep = [&](const std::string& file) {
    if (o.keep_binary || IsArchive(file) || !LooksBinary(file)) return true;
    left_out.push_back(file);
    return false;
  };
  for (const std::string& input : o.inputs) {
    std::error_code ec;
    const fs::path path = fs::absolute(fs::path(input), ec).lexically_normal();
    if (ec || !fs::exists(path, ec)) {
      std::fprintf(stderr, "error: no such file or folder: %s\n", input.c_str());
      return false;
    }
    if (!fs::is_directory(path, ec)) {
      if (!keep(path.string())) continue;
      if (api.add_file(ToUtf16(path.string()).c_str()) == CV7_API_TRUE)
        added.push_back(path.string());
      else
        std::fprintf(stderr, "warning: %s was not added (chosen already, or not a regular file)\n", input.c_str());
      continue;
    }
    const int32_t before = api.file_count();
    api.add_all(ToUtf16((path / o.mask).string()).c_str(), o.recurse ? 1 : 0);
    if (api.file_count() == before)
      std::fprintf(stderr, "warning: no file of %s matches %s\n", input.c_str(), o.mask.c_str());
    std::vector<std::string> walked;
    for (int32_t i = before; i < api.file_count(); ++i) {
      const std::string file = FileOfText(ToUtf8(api.file_name(i)));
      if (walked.empty() || walked.back() != file) walked.push_back(file);
    }
    std::vector<std::string> kept;
    for (const std::string& file : walked)
      if (keep(file)) kept.push_back(file);
    added.insert(added.end(), kept.begin(), kept.end());
    if (kept.size() == walked.size()) continue;
    api.free_files();
    for (const std::string& file : added) api.add_file(ToUtf16(file).c_str());
  }
  SayBinaryTexts(left_out);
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
// A table of --tsv written: its name printed, or why not (false).
bool WroteTable(bool written, const std::string& file, const std::string& why) {
  if (written) {
    std::printf("table written: %s\n", file.c_str());
    return true;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "error: the table %s could not be written: %s\n", file.c_str(), why.c_str());
  return false;
}

std::string TablePath(const Options& o, const char* name) { return (fs::path(o.tsv) / name).string(); }

bool WordListStep(const Api& api, const Options& o, std::string& saved) {
  const std::u16string out = ToUtf16(o.out);
  const LogMark mark(api);
  if (o.per_text) {
    bool computed = false;
    {
      const ProgressScope progress("word lists");
      computed = api.compute_wordlist(1, o.as_text ? 1 : 0, out.c_str()) == CV7_API_TRUE;
    }
    if (!computed) {
      std::fprintf(stderr, "error: the per-text word lists could not be computed or saved in %s\n", o.out.c_str());
      mark.PrintWhy((fs::path(o.out) / "x").string());
      return false;
    }
    PrintTextsWithoutWords(api);
    std::printf("word lists saved, one per text: %d (last: %s)\n", api.wordlist_count(),
                ToUtf8(api.saved_wordlist_name()).c_str());
    saved = ToUtf8(api.saved_wordlist_name());
    return true;
  }
  bool computed = false;
  {
    const ProgressScope progress("word list");
    computed = api.compute_wordlist(0, 0, nullptr) == CV7_API_TRUE;
  }
  if (!computed) {
    std::fprintf(stderr, "error: the word list could not be computed\n");
    mark.PrintWhy();
    return false;
  }
  PrintTextsWithoutWords(api);
  PrintWordList(api, o);
  const LogMark save_mark(api);
  const std::u16string name = ToUtf16((fs::path(o.out) / o.save).string());
  if (api.save_wordlist(name.c_str(), o.as_text ? 1 : 0) != CV7_API_TRUE) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: the word list could not be saved as %s\n", (fs::path(o.out) / o.save).c_str());
    save_mark.PrintWhy((fs::path(o.out) / o.save).string());
    return false;
  }
  saved = ToUtf8(api.saved_wordlist_name());
  std::printf("word list saved: %s\n", saved.c_str());
  if (o.tsv.empty()) return true;
  std::string why;
  const std::string table = TablePath(o, "wordlist.tsv");
  return WroteTable(cv7tools::WriteWordListTable(api, table, o.by_frequency, why), table, why);
}

// A word-list index of the chosen texts (of the word-list tool) in --index.
bool IndexStep(const Api& api, const Options& o) {
  const std::string file = (fs::path(o.index) / "index.tokens").string();
  const LogMark mark(api);
  bool built = false;
  {
    const ProgressScope progress("index");
    built = api.compute_index(ToUtf16(file).c_str()) == CV7_API_TRUE;
  }
  if (!built) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: no index could be built as %s\n", file.c_str());
    mark.PrintWhy(file);
    return false;
  }
  std::printf("index built: %s (and .types, .stats, .markup)\n", ToUtf8(api.saved_index_name()).c_str());
  return true;
}

bool KeyWordStep(const Api& api, const Options& o, const std::string& study) {
  std::error_code ec;
  const std::string ref = fs::absolute(fs::path(o.reference), ec).lexically_normal().string();
  if (!fs::is_regular_file(ref, ec)) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: the reference word list %s %s\n", ref.c_str(),
                 fs::exists(ref, ec) ? "is not a file" : "does not exist");
    return false;
  }
  const LogMark mark(api);
  bool computed = false;
  {
    const ProgressScope progress("key words");
    computed = api.compute_keywords(0, 0, ToUtf16(study).c_str(), ToUtf16(ref).c_str()) == CV7_API_TRUE;
  }
  if (!computed) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: no key words could be computed for %s against %s\n", study.c_str(), ref.c_str());
    mark.PrintWhy();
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
  if (!o.save_keys.empty()) {
    const fs::path name = fs::path(o.out) / o.save_keys;
    const LogMark save_mark(api);
    if (api.save_keywords(ToUtf16(name.string()).c_str(), o.as_text ? 1 : 0) != CV7_API_TRUE) {
      std::fflush(stdout);
      std::fprintf(stderr, "error: the key words could not be saved as %s\n", name.c_str());
      save_mark.PrintWhy(name.string());
      return false;
    }
    std::printf("key words saved: %s\n", ToUtf8(api.saved_keywords_name()).c_str());
  }
  if (o.tsv.empty()) return true;
  std::string why;
  const std::string table_file = TablePath(o, "keywords.tsv");
  return WroteTable(cv7tools::WriteKeyWordTable(api, table_file, why), table_file, why);
}

// --- the concordance ------------------------------------------------------------------------

// How many code points CellCodePointsInto gives for the stretch.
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

// The name a row shows for its line's text, from the full name the
// library gives: without its folder (a text in a zip archive:
// "archive.zip|entry" without the entry's folders).
std::string LineTextName(const char16_t* full) { return fs::path(ToUtf8(full)).filename().string(); }

// The code points of a line's stretch [from, to), line breaks and tabs as
// spaces, keeping only the first (at_end: the last) keep of them: decoded
// into out, the kept ones are [*first, out.size()). A code point takes at
// most two units, so decoding 2 x keep units at that end gives the same kept
// code points as decoding the whole stretch: a pair cut at the window's far
// edge falls outside the kept ones.
void Stretch(const char16_t* line, std::size_t from, std::size_t to, std::size_t keep, bool at_end,
             std::u32string& out, std::size_t* first) {
  const std::size_t units = std::min(to - from, 2 * keep);
  CellCodePointsInto(line + (at_end ? to - units : from), units, out);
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

// The columns a row shows of its line, as UTF-8: the last code points of
// the left context, the node, the first code points of the right context
// (as many of each context as the widest column could show).
struct RowPieces {
  std::string left, node, right;
};

// The pieces of a line with at most side code points a side.
void PiecesOf(const TAPIConcordEntryRec& rec, std::size_t side, std::u32string& scratch, RowPieces& out) {
  const NodeSpan at = NodeOf(rec, 2 * side);
  std::size_t from = 0;
  out.left.clear();
  out.node.clear();
  out.right.clear();
  Stretch(rec.conc_line, 0, at.mid, side, true, scratch, &from);
  AppendUtf8(scratch, from, scratch.size(), out.left);
  CellCodePointsInto(rec.conc_line + at.mid, at.end - at.mid, scratch);
  AppendUtf8(scratch, 0, scratch.size(), out.node);
  Stretch(rec.conc_line, at.end, at.length, side, false, scratch, &from);
  AppendUtf8(scratch, from, scratch.size(), out.right);
}

// Code points of well-formed UTF-8.
std::size_t Utf8CodePoints(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first (at_end: the last) keep code points of well-formed UTF-8.
std::string_view Utf8Kept(std::string_view text, std::size_t keep, bool at_end) {
  std::size_t cut = Utf8CodePoints(text);
  if (cut <= keep) return text;
  cut = at_end ? cut - keep : keep;
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == cut) break;
  return at_end ? text.substr(i) : text.substr(0, i);
}

// Pieces of the lines kept from the first reading for the second, one
// after the other in chunks of memory; a row's three pieces are measured by
// the lengths beside. At most most_bytes are kept (a frequent word has
// 100,000s of lines, and a wide terminal shows hundreds of characters of
// each): the rows after are read again instead.
class KeptPieces {
 public:
  static constexpr std::size_t kMostBytes = std::size_t{256} << 20;

  KeptPieces(std::size_t rows, std::size_t most_bytes)
      : most_bytes_(most_bytes), chunk_bytes_(std::clamp<std::size_t>(most_bytes / 8, 1, kChunkBytes)) {
    lengths_.reserve(rows);
  }
  // False (and nothing kept from then on) past the bound.
  bool Add(const RowPieces& p) {
    const std::size_t n = p.left.size() + p.node.size() + p.right.size();
    if (full_ || n > chunk_bytes_ || p.left.size() > UINT16_MAX || p.node.size() > UINT16_MAX ||
        p.right.size() > UINT16_MAX || (used_ + n > chunk_bytes_ && !NewChunk())) {
      full_ = true;
      return false;
    }
    char* at = chunks_.back().get() + used_;
    at = std::copy(p.left.begin(), p.left.end(), at);
    at = std::copy(p.node.begin(), p.node.end(), at);
    std::copy(p.right.begin(), p.right.end(), at);
    used_ += n;
    lengths_.push_back({static_cast<std::uint16_t>(p.left.size()), static_cast<std::uint16_t>(p.node.size()),
                        static_cast<std::uint16_t>(p.right.size())});
    return true;
  }
  std::size_t Rows() const { return lengths_.size(); }
  // The pieces of the rows in order, from the first.
  void Next(std::string_view& left, std::string_view& node, std::string_view& right) {
    const Lengths& l = lengths_[next_++];
    const std::size_t n = std::size_t{l.left} + l.node + l.right;
    if (read_chunk_ == 0 || read_at_ + n > chunk_bytes_) {
      ++read_chunk_;
      read_at_ = 0;
    }
    const std::string_view all(chunks_[read_chunk_ - 1].get() + read_at_, n);
    left = all.substr(0, l.left);
    node = all.substr(l.left, l.node);
    right = all.substr(std::size_t{l.left} + l.node);
    read_at_ += n;
  }

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{32} << 20;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  struct Lengths {
    std::uint16_t left, node, right;
  };
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  // A chunk of whole huge pages is asked onto them: fresh memory costs a
  // page fault for every 4 KiB written otherwise, and the pieces of a
  // million lines are 100 MB.
  bool NewChunk() {
    if ((chunks_.size() + 1) * chunk_bytes_ > most_bytes_) return false;
    const bool huge = chunk_bytes_ % kHugePage == 0;
    char* chunk = static_cast<char*>(huge ? std::aligned_alloc(kHugePage, chunk_bytes_) : std::malloc(chunk_bytes_));
    if (!chunk) return false;
#ifdef MADV_HUGEPAGE
    if (huge) (void)::madvise(chunk, chunk_bytes_, MADV_HUGEPAGE);
#endif
    chunks_.emplace_back(chunk);
    used_ = 0;
    return true;
  }

  std::size_t most_bytes_, chunk_bytes_;
  std::vector<std::unique_ptr<char, Free>> chunks_;
  std::size_t used_ = SIZE_MAX / 2;  // no chunk yet
  std::vector<Lengths> lengths_;
  bool full_ = false;
  std::size_t next_ = 0, read_chunk_ = 0, read_at_ = 0;
};

// The bytes the table may keep of its lines: CV7_EXAMPLE_TABLE_BYTES when
// set (the tests make it small, to see the rows read again print the same),
// else KeptPieces::kMostBytes.
std::size_t TableBytes() {
  if (const char* bytes = std::getenv("CV7_EXAMPLE_TABLE_BYTES")) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(bytes, &end, 10);
    if (end != bytes && *end == '\0') return static_cast<std::size_t>(n);
  }
  return KeptPieces::kMostBytes;
}

// The first lines as a key-word-in-context table: text, left context, the
// node, right context, cut to the width. Every line is read once for the
// texts the lines name and the column widths, which must be known before
// the first row is printed; what the row shows of its line is kept from
// that reading (as much as the widest columns could show), so that the
// lines need not be read again (only past a bound of memory are they).
void PrintConcordance(const Api& api, const Options& o) {
  const int32_t count = api.concordance_count();
  const long rows = o.lines < count ? o.lines : count;
  if (rows <= 0) return;
  const std::size_t width = TableWidth();
  // The widest context a side can get: with the text and node columns at
  // their narrowest.
  const std::size_t narrowest = 5 + 2 + 4 + 2 + 2 + 4 + 2;
  const std::size_t most_side = width > narrowest + 20 ? (width - narrowest) / 2 : 10;
  // Each text's name is made once, and a row keeps its number.
  std::vector<std::string> names;
  std::unordered_map<std::u16string, std::uint32_t> name_numbers;
  std::vector<std::uint32_t> name_of_row;
  name_of_row.reserve(static_cast<std::size_t>(rows));
  std::u16string last_full;
  std::uint32_t last_name = 0;
  std::size_t node_width = 4;
  std::size_t name_width = 4;
  TAPIConcordEntryRec rec;
  RowPieces pieces;
  std::u32string scratch;
  KeptPieces kept(static_cast<std::size_t>(rows), TableBytes());
  for (int32_t i = 0; i < rows; ++i) {
    api.concordance_line(&rec, i);
    const char16_t* full = api.line_text_name(i);
    const std::u16string_view full_view = full ? std::u16string_view(full) : std::u16string_view();
    if (names.empty() || full_view != last_full) {
      last_full = full_view;
      const auto [known, added] = name_numbers.try_emplace(last_full, static_cast<std::uint32_t>(names.size()));
      if (added) {
        names.push_back(LineTextName(full));
        name_width = std::max(name_width, std::min<std::size_t>(names.back().size(), 20));
      }
      last_name = known->second;
    }
    name_of_row.push_back(last_name);
    std::size_t node_chars = 0;
    if (kept.Rows() == static_cast<std::size_t>(i)) {
      PiecesOf(rec, most_side, scratch, pieces);
      node_chars = Utf8CodePoints(pieces.node);
      kept.Add(pieces);
    } else {
      const NodeSpan at = NodeOf(rec, 0);
      node_chars = CodePointCount(rec.conc_line + at.mid, at.end - at.mid);
    }
    node_width = std::max(node_width, node_chars);
  }
  const std::size_t fixed = 5 + 2 + name_width + 2 + 2 + node_width + 2;
  const std::size_t side = width > fixed + 20 ? (width - fixed) / 2 : 10;
  std::printf("\n%s  %s  %s  %s  %s\n", RightAligned("N", 5).c_str(), Pad("Text", 4, name_width).c_str(),
              RightAligned("Left", side).c_str(), Pad("Node", 4, node_width).c_str(), "Right");
  // Each row is put together in a buffer kept across the rows and written
  // at once: a table of every line of a frequent word has 100,000s of rows.
  std::string row;
  for (int32_t i = 0; i < rows; ++i) {
    std::string_view left, node, right;
    if (static_cast<std::size_t>(i) < kept.Rows()) {
      kept.Next(left, node, right);
    } else {
      api.concordance_line(&rec, i);
      PiecesOf(rec, side, scratch, pieces);
      left = pieces.left;
      node = pieces.node;
      right = pieces.right;
    }
    left = Utf8Kept(left, side, true);
    right = Utf8Kept(right, side, false);
    const std::string& name = names[name_of_row[static_cast<std::size_t>(i)]];
    const std::size_t name_chars = std::min(name.size(), name_width);
    const std::size_t node_chars = Utf8CodePoints(node);
    row = RightAligned(std::to_string(i + 1), 5);
    row += "  ";
    row.append(name, 0, name_chars);
    row.append(name_width - name_chars + 2 + side - Utf8CodePoints(left), ' ');
    row += left;
    row += "  ";
    row += node;
    row.append(node_width > node_chars ? node_width - node_chars : 0, ' ');
    row += "  ";
    row += right;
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
  const LogMark mark(api);
  bool computed = false;
  {
    const ProgressScope progress("concordance");
    computed = api.compute_concordance(0, 0) == CV7_API_TRUE;
  }
  if (!computed) {
    std::fprintf(stderr, "error: no concordance of \"%s\" could be computed (no line found, or a text could not be read)\n",
                 o.concordance.c_str());
    mark.PrintWhy();
    return false;
  }
  std::printf("concordance of \"%s\": %d lines, %d collocates\n", o.concordance.c_str(), api.concordance_count(),
              api.collocate_count());
  PrintConcordance(api, o);
  PrintCollocates(api, o);
  if (!o.tsv.empty()) {
    std::string why;
    const std::string lines = TablePath(o, "concordance.tsv"), collocates = TablePath(o, "collocates.tsv");
    if (!WroteTable(cv7tools::WriteConcordanceTable(api, lines, kTableContext, why), lines, why) ||
        !WroteTable(cv7tools::WriteCollocateTable(api, collocates, o.collocate_left_horizon, why), collocates, why))
      return false;
  }
  if (!o.save_conc.empty()) {
    const fs::path name = fs::path(o.out) / o.save_conc;
    const LogMark save_mark(api);
    if (api.save_concordance(ToUtf16(name.string()).c_str(), o.as_text ? 1 : 0) != CV7_API_TRUE) {
      std::fflush(stdout);
      std::fprintf(stderr, "error: the concordance could not be saved as %s\n", name.c_str());
      save_mark.PrintWhy(name.string());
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
  if (!o.save_keys.empty()) outputs.push_back({"--save-keys", SavedAs(o, o.save_keys, ".kws")});
  if (!o.tsv.empty())
    for (const char* table : {"wordlist.tsv", "keywords.tsv", "concordance.tsv", "collocates.tsv"})
      outputs.push_back({"--tsv", fs::path(o.tsv) / table});
  if (!o.index.empty())
    for (const char* part : {"index.tokens", "index.types", "index.stats", "index.markup"})
      outputs.push_back({"--index", fs::path(o.index) / part});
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
      o.help = true;
    } else if (a == "--keep-binary") {
      o.keep_binary = true;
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
               a == "--lines" || a == "--collocates" || a == "--save-conc" || a == "--hits" || a == "--save-keys" ||
               a == "--tsv" || a == "--index" || a == "--settings") {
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
      if (a == "--save-keys") o.save_keys = v;
      if (a == "--tsv") o.tsv = v;
      if (a == "--index") o.index = v;
      if (a == "--settings") o.settings = v;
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
  if (o.help) return 1;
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
  if (!o.wordlist && ((o.concordance.empty() && o.index.empty()) || (!o.reference.empty() && o.study.empty()))) {
    std::fprintf(stderr, "error: --no-wordlist goes with --concordance or --index (and, with --reference, --study)\n");
    return 2;
  }
  if (!o.save_keys.empty() && o.reference.empty()) {
    std::fprintf(stderr, "error: --save-keys needs --reference\n");
    return 2;
  }
  if (!o.index.empty() && o.inputs.empty()) {
    std::fprintf(stderr, "error: --index needs INPUT texts\n");
    return 2;
  }
  if (!o.concordance.empty() && o.inputs.empty()) {
    std::fprintf(stderr, "error: --concordance needs INPUT texts\n");
    return 2;
  }
  if (o.save_conc.find('/') != std::string::npos || o.hits.find('/') != std::string::npos ||
      o.save_keys.find('/') != std::string::npos) {
    std::fprintf(stderr, "error: --save-conc, --save-keys and --hits take a file name without folder\n");
    return 2;
  }
  if (o.save.empty() || o.save.find('/') != std::string::npos) {
    std::fprintf(stderr, "error: --save takes a file name without folder\n");
    return 2;
  }
  return 0;
}

// --- settings --------------------------------------------------------------------------------

// A value of the settings for --help: the file's, else the library's default.
std::string Shown(const cv7tools::SettingsText& settings, const char* section, const char* key, const char* fallback) {
  std::string value;
  if (!settings.Value(section, key, value) || value.empty()) return std::string(fallback) + " (default)";
  return value;
}

// The settings that leave rows out of the results, with the values in force.
void PrintRowSettings(const cv7tools::SettingsText& settings, const std::string& file, bool exists) {
  struct Row {
    const char* section;
    const char* key;
    const char* fallback;
    const char* effect;
  };
  static const Row kRows[] = {
      {"CONCORDANCE", "min. collocate length", "4", "collocates of fewer characters are not listed"},
      {"CONCORDANCE", "min. collocate frequency", "10", "collocates found fewer times are not listed"},
      {"KEYWORDS", "min. keywords frequency", "3", "key words less frequent in the study list are left out"},
      {"KEYWORDS", "max. p value", "1E-7", "key words less significant are left out"},
      {"KEYWORDS", "min. BIC score", "2.5", "key words with a lower BIC score are left out"},
      {"KEYWORDS", "min. log ratio", "1.5", "key words with a lower log ratio are left out"},
      {"KEYWORDS", "min. keywords percent of texts", "5",
       "key words in a smaller percentage of the texts are left out"},
      {"KEYWORDS", "max. keywords", "500", "at most this many key words are kept"},
  };
  std::printf("\nSettings that hide rows, as in force in %s%s:\n", file.empty() ? "(no settings file)" : file.c_str(),
              exists || file.empty() ? "" : " (missing: the defaults)");
  for (const Row& r : kRows)
    std::printf("  [%s] %s = %s\n      %s\n", r.section, r.key, Shown(settings, r.section, r.key, r.fallback).c_str(),
                r.effect);
}

// The left collocate horizon the settings give ("left,right"), or -1.
long LeftHorizon(const cv7tools::SettingsText& settings) {
  std::string value;
  if (!settings.Value("CONCORDANCE", "collocate horizons", value)) return -1;
  char* end = nullptr;
  const long left = std::strtol(value.c_str(), &end, 10);
  return end != value.c_str() && left >= 0 ? left : -1;
}

// Whether the settings switch the program log on (and name one).
bool LogIsOn(const cv7tools::SettingsText& settings) {
  std::string name;
  return settings.Flag("GENERAL", "logging", false) && (!settings.Value("GENERAL", "log file", name) || !name.empty());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = Parse(argc, argv, o);
  if (parsed == 2) return 2;

  std::error_code ec;
  // The settings the run reads: --settings FILE, else the library's own.
  const std::string settings_file =
      o.settings.empty() ? cv7tools::LibrarySettingsFile() : fs::absolute(fs::path(o.settings), ec).string();
  const bool settings_exist = !settings_file.empty() && fs::exists(settings_file, ec);
  if (!o.settings.empty() && !fs::is_regular_file(settings_file, ec)) {
    std::fprintf(stderr, "error: --settings: the file %s %s\n", settings_file.c_str(),
                 settings_exist ? "is not a regular file" : "does not exist");
    return 2;
  }
  cv7tools::SettingsText settings;
  std::string why;
  if (!settings.Load(settings_file, why)) {
    std::fprintf(stderr, "error: the settings file cannot be read: %s\n", why.c_str());
    return o.settings.empty() ? 1 : 2;
  }
  if (parsed == 1) {
    std::fputs(kUsage, stdout);
    PrintRowSettings(settings, settings_file, settings_exist);
    return 0;
  }
  o.collocate_left_horizon = LeftHorizon(settings);

  o.out = fs::absolute(fs::path(o.out), ec).lexically_normal().string();
  for (std::string* folder : {&o.tsv, &o.index})
    if (!folder->empty()) *folder = fs::absolute(fs::path(*folder), ec).lexically_normal().string();
  if (!OutputsSpareTheTexts(o)) return 2;
  for (const std::string& folder : {o.out, o.tsv, o.index}) {
    if (folder.empty()) continue;
    fs::create_directories(folder, ec);
    std::error_code is_ec;
    if (ec || !fs::is_directory(folder, is_ec)) {
      std::fprintf(stderr, "error: cannot make the output folder %s: %s\n", folder.c_str(),
                   ec ? ec.message().c_str() : "a file of that name is in the way");
      return 1;
    }
  }

  // A private settings folder when the run needs one: for --settings, and
  // so that a failing step can show the library's reasons when the user's
  // settings leave the log off. The user's own files are not touched.
  cv7tools::PrivateSettings private_settings;
  const bool log_here = !LogIsOn(settings);
  if ((!o.settings.empty() || log_here) &&
      !private_settings.Make(settings,
                             settings_file.empty() ? std::string() : fs::path(settings_file).parent_path().string(),
                             log_here, why)) {
    std::fprintf(stderr, "%s: %s\n", o.settings.empty() ? "warning: the library's reasons will not be shown" : "error",
                 why.c_str());
    if (!o.settings.empty()) return 1;
  }

  bool ok = true;
  {
    Library lib;
    if (!lib.Open(o.library.empty() ? DefaultLibrary() : o.library)) return 1;
    Api api{};
    if (!api.Load(lib)) return 1;

    // No controller window; on a terminal, the progress line's callbacks.
    ProgressLine& progress = Progress();
    api.read_settings(0, progress.Terminal() ? &ProgressLine::OnYield : nullptr, &progress);
    if (progress.Terminal()) api.set_progress_show(&ProgressLine::OnText, &progress);
    api.set_tool(0);  // the word-list tool

    std::string study = o.study;
    if (!o.inputs.empty() && (o.wordlist || !o.index.empty())) ok = AddInputs(api, o);
    if (ok && !o.inputs.empty() && o.wordlist) {
      std::string saved;
      ok = WordListStep(api, o, saved);
      if (ok && study.empty()) study = saved;
    }
    if (ok && !o.index.empty()) ok = IndexStep(api, o);
    if (ok && !o.reference.empty()) {
      study = fs::absolute(fs::path(study), ec).lexically_normal().string();
      ok = KeyWordStep(api, o, study);
    }

    if (ok && !o.concordance.empty()) ok = ConcordanceStep(api, o);

    api.free_concordance();
    api.free_keywords();
    api.free_wordlist();
    api.free_files();
    api.set_tool(0);
    api.free_files();
  }
  return ok ? 0 : 1;
}
