// A concordance over every text of a folder through the concordance holder,
// its texts searched by CV7_WORKERS worker threads (the "worker threads"
// setting otherwise). The yardstick beside `grep -r -oiw WORD FOLDER`
// (bench/run_parallel_concordance.sh).
//
//   driver_concordance_texts FOLDER SEARCH_WORDS [--width N] [--out PATH] [--fast 0|1]
//
// --width sets the line width in characters (default 80); --out writes
// each line's text number, byte position and text to PATH ("-" standard
// output; default /dev/null), in the list's order; --fast 1 (the default)
// turns on "fast minimal processing": the lines alone, without the
// analyses computed over them on the caller's thread afterwards.
// Prints "texts<TAB>T<TAB>lines<TAB>N<TAB>seconds<TAB>S" on standard error.
// Exit status 0 on success, 1 when no text was chosen or the run failed, 2
// on bad usage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "concordance/concord_holder.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: driver_concordance_texts FOLDER SEARCH_WORDS [--width N] [--out PATH] [--fast 0|1]\n";
    return 2;
  }
  int width = 80;
  std::string out_path = "/dev/null";
  bool fast = true;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--width") == 0)
      width = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0)
      out_path = argv[i + 1];
    else if (std::strcmp(argv[i], "--fast") == 0)
      fast = std::atoi(argv[i + 1]) != 0;
    else
      return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_concordance);
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, fast);
  // CV7_WORKERS chooses; without it every core.
  cv7::SetWorkerThreadsSetting(0);
  cv7::TConcSettingsRec32 settings;
  cv7::GetConcSaveRec(settings);
  settings.SetCharactersPerLine(static_cast<std::uint16_t>(width));
  cv7::SetConcSaveRec(settings);
  cv7::TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
  if (!set.AddedSearchWords(cv7::Utf8ToUtf16(argv[2]))) {
    std::cerr << "driver_concordance_texts: search words not understood\n";
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_concordance);
  chosen.AddedFolderContents(cv7::Utf8ToUtf16(folder.string()), u"*.*", false, false);
  if (chosen.FileCount() == 0) {
    std::cerr << "driver_concordance_texts: no texts chosen\n";
    return 1;
  }
  cv7::T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  std::int32_t converted = 0;
  if (!holder.MakeConcordance(chosen, set, nullptr, nullptr, converted)) return 1;
  const cv7::TConcordanceList& list = holder.ConcordanceList();

  std::FILE* out = out_path == "-" ? stdout : std::fopen(out_path.c_str(), "wb");
  if (out == nullptr) return 1;
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  std::string utf8;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TConcordEntryRec& d = list.Entry(i)->fData;
    std::fprintf(out, "%d\t%u\t%d\t", d.filename_num_original, d.byte_position, d.word_num);
    const cv7::TConcordText& t = d.conc_line;
    if (t.Unicode()) {
      utf8 = cv7::Utf16ToUtf8(t.Wide());
      std::fwrite(utf8.data(), 1, utf8.size(), out);
    } else {
      std::fwrite(t.Narrow().data(), 1, t.Narrow().size(), out);
    }
    std::fputc('\n', out);
  }
  std::fflush(out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out != stdout) std::fclose(out);
  std::fprintf(stderr, "texts\t%d\tlines\t%d\tseconds\t%.3f\n", chosen.FileCount(), list.Count(), seconds);
  return 0;
}
