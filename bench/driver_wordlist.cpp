// A merged word list of one text or of every file in a folder (not
// recursive), computed by the library the way the word-list tool does it:
// the chosen-files list, then the word-list holder's MakeWordlist. Used by
// bench/run_wordlist_vs_peers.sh as the library's entry in the peer table.
//
//   driver_wordlist FILE_OR_FOLDER [--list OUT.tsv] [--zips] [--divisions N]
//
// Prints one line: "texts<TAB>N<TAB>rows<TAB>N<TAB>tokens<TAB>N<TAB>bytes<TAB>N",
// and "peak_rss_kb<TAB>N" (the process's peak resident set size) on
// standard error, also when the list could not be made.
// --list also writes the list, "word<TAB>freq<TAB>texts" per row in the
// list's order (UTF-8), so that two builds can be compared byte for byte.
// --zips chooses the texts inside the folder's zip archives too, as the
// chosen-files list does when it is told to look into them. --divisions
// sets the dispersion divisions (the settings' default otherwise).
// Exit status 0 on success, 1 when the list could not be made, 2 on bad
// usage.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const char* list_out = nullptr;
  bool zips = false;
  int divisions = 0;
  bool usage_ok = argc >= 2;
  for (int i = 2; i < argc && usage_ok; ++i) {
    if (std::strcmp(argv[i], "--zips") == 0)
      zips = true;
    else if (std::strcmp(argv[i], "--divisions") == 0 && i + 1 < argc)
      usage_ok = (divisions = std::atoi(argv[++i])) > 0;
    else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc && list_out == nullptr)
      list_out = argv[++i];
    else
      usage_ok = false;
  }
  if (!usage_ok) {
    std::cerr << "usage: driver_wordlist FILE_OR_FOLDER [--list OUT.tsv] [--zips] [--divisions N]\n";
    return 2;
  }
  const fs::path root(argv[1]);
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    std::cerr << "driver_wordlist: no such file or folder: " << root.string() << "\n";
    return 2;
  }
  cv7::Global_run_without_error_messages = true;
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_wordlist);
  if (divisions > 0) cv7::SetWordListDispersionDivisions(divisions);
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_wordlist);
  if (fs::is_directory(root, ec))
    chosen.AddedFolderContents(cv7::Utf8ToUtf16(root.string()), u"*.*", zips, false);
  else
    chosen.ToolAddAFile(cv7::Utf8ToUtf16(root.string()));
  if (chosen.FileCount() == 0) {
    std::cerr << "driver_wordlist: no texts chosen\n";
    return 1;
  }
  std::int64_t bytes = 0;
  for (std::int32_t i = 0; i < chosen.FileCount(); ++i) bytes += chosen.Files().Items(i).data.size_bytes;

  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  const bool made = holder->MakeWordlist(chosen, 0, converted);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (!made) {
    std::cerr << "driver_wordlist: the word list failed\n";
    std::fprintf(stderr, "peak_rss_kb\t%ld\n", usage.ru_maxrss);
    return 1;
  }
  cv7::TCVWordList& list = holder->WordList();
  if (list_out != nullptr) {
    std::ofstream out(list_out, std::ios::binary);
    for (std::int32_t r = 0; r < list.Count(); ++r) {
      const auto* item = list.Item(r);
      out << cv7::Utf16ToUtf8(list.GetMainWord(r)) << '\t' << item->data.f << '\t' << item->data.n_files << '\n';
    }
    if (!out) {
      std::cerr << "driver_wordlist: could not write " << list_out << "\n";
      return 1;
    }
  }
  std::printf("texts\t%d\trows\t%d\ttokens\t%d\tbytes\t%lld\n", chosen.FileCount(), list.Count(),
              holder->WordlistCounts[cv7::kWLCountRunningWords], static_cast<long long>(bytes));
  std::fprintf(stderr, "peak_rss_kb\t%ld\n", usage.ru_maxrss);
  return 0;
}
