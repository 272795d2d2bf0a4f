// A merged word list computed by the word-list holder over a real corpus:
// choosing nothing but reading, tokenising, counting, the walk, the sort
// and the statistics.
//
// CV7_BENCH_CORPUS names a text file or a folder (every file in it, not
// recursive). Without it the benchmark is skipped. Reports MB/s of text and
// the process's peak resident set size (kB) after the runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace {

namespace fs = std::filesystem;

double PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

void BM_MergedWordlist(benchmark::State& state) {
  const char* corpus = std::getenv("CV7_BENCH_CORPUS");
  if (corpus == nullptr || !fs::exists(corpus)) {
    state.SkipWithError("set CV7_BENCH_CORPUS to a text file or a folder of texts");
    return;
  }
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_wordlist);
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_wordlist);
  const fs::path root(corpus);
  if (fs::is_directory(root))
    chosen.AddedFolderContents(cv7::Utf8ToUtf16(root.string()), u"*.*", false, false);
  else
    chosen.ToolAddAFile(cv7::Utf8ToUtf16(root.string()));
  std::int64_t bytes = 0;
  for (std::int32_t i = 0; i < chosen.FileCount(); ++i) bytes += chosen.Files().Items(i).data.size_bytes;

  std::int32_t rows = 0;
  std::int32_t tokens = 0;
  for (auto _ : state) {
    auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_word_list, nullptr, nullptr, false, false);
    std::int32_t converted = 0;
    if (!holder->MakeWordlist(chosen, 0, converted)) state.SkipWithError("the word list failed");
    rows = holder->WordList().Count();
    tokens = holder->WordlistCounts[cv7::kWLCountRunningWords];
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["texts"] = chosen.FileCount();
  state.counters["types"] = rows;
  state.counters["tokens"] = tokens;
  state.counters["peak_rss_kB"] = PeakRssKb();
}
BENCHMARK(BM_MergedWordlist)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
