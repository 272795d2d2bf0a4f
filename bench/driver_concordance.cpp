// A whole concordance over one text through the concordance holder: every
// line cut, cleaned, located word by word and kept in the list, then
// written as text, one line a row. The yardstick beside
// `grep -oiw WORD FILE | wc -l` and CQP (bench/run_concordance_vs_peers.sh).
//
//   driver_concordance FILE SEARCH_WORDS [--width N] [--out PATH] [--fast 1]
//
// --width sets the line width in characters (default 80: CQP's 40 a side);
// --out writes the lines to PATH ("-" standard output; default /dev/null);
// --fast 1 turns on the setting "fast minimal processing": the lines alone,
// without the analyses the holder otherwise computes over them.
// Prints "lines<TAB>N<TAB>seconds<TAB>S<TAB>bytes_per_line<TAB>B" on
// standard error, seconds from the start of the search to the last line
// written, bytes per line the list's memory (entry, record, parts, and
// characters whether the line's own or in the list's line store) divided
// by its lines. Exit status 0 on success, 1 when the
// text could not be read or the search words not parsed, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "concordance/concord_holder.h"
#include "platform/code_pages.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"

namespace fs = std::filesystem;

namespace {

// What one line holds in memory: its entry (the 224-byte record and the
// parts' bookkeeping inside it), the characters and the position records
// the parts own, and the list's pointer to it. The characters the list's
// line store keeps for the lines are added once for the list.
std::size_t LineBytes(const cv7::TConcordanceEntry& e) {
  const cv7::TConcordEntryRec& d = e.fData;
  return sizeof(cv7::TConcordanceEntry) + sizeof(void*) + d.conc_line.OwnBytes() + d.tag_context.OwnBytes() +
         (d.other_context_words.items.capacity() + d.other_left_collocs.items.capacity() +
          d.other_right_collocs.items.capacity()) *
             sizeof(cv7::TSortInfoRec) +
         d.tag_positions_in_line.items.capacity() * sizeof(cv7::TTagPositionRec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: driver_concordance FILE SEARCH_WORDS [--width N] [--out PATH] [--fast 1]\n";
    return 2;
  }
  int width = 80;
  std::string out_path = "/dev/null";
  bool fast = false;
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
  const fs::path file = fs::absolute(argv[1]);
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_concordance);
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, fast);
  cv7::TConcSettingsRec32 settings;
  cv7::GetConcSaveRec(settings);
  settings.SetCharactersPerLine(static_cast<std::uint16_t>(width));
  cv7::SetConcSaveRec(settings);
  cv7::TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
  if (!set.AddedSearchWords(cv7::Utf8ToUtf16(argv[2]))) {
    std::cerr << "driver_concordance: search words not understood\n";
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_concordance);
  if (!chosen.ToolAddAFile(file.u16string())) return 1;
  cv7::T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  std::int32_t converted = 0;
  if (!holder.MakeConcordance(chosen, set, nullptr, nullptr, converted)) return 1;
  cv7::TConcordanceList& list = holder.ConcordanceList();

  std::FILE* out = out_path == "-" ? stdout : std::fopen(out_path.c_str(), "wb");
  if (out == nullptr) return 1;
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  std::size_t bytes = list.LineStoreBytes();
  std::string utf8;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TConcordanceEntry& e = *list.Entry(i);
    const cv7::TConcordText& t = e.fData.conc_line;
    if (t.Unicode()) {
      utf8 = cv7::Utf16ToUtf8(t.Wide());
      std::fwrite(utf8.data(), 1, utf8.size(), out);
    } else {
      std::fwrite(t.Narrow().data(), 1, t.Narrow().size(), out);
    }
    std::fputc('\n', out);
    bytes += LineBytes(e);
  }
  std::fflush(out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out != stdout) std::fclose(out);
  std::fprintf(stderr, "lines\t%d\tseconds\t%.3f\tbytes_per_line\t%.0f\n", list.Count(), seconds,
               list.Count() > 0 ? static_cast<double>(bytes) / list.Count() : 0.0);
  return 0;
}
