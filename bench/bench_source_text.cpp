// The source-text viewer's steps on a large tagged text: loading (UTF-16),
// 10^6 byte-offset-to-position mappings, greying every tag, colouring 100
// key words. The text is the file named by CV7_SOURCE_TEXT (UTF-16 with a
// byte-order mark; bench/run_source_text_vs_peers.sh makes it from the KJV
// corpus) and the key words the lines of CV7_SOURCE_WORDS; without them a
// synthetic tagged text of about 8 MB and 100 made-up words are used.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "components/richedit/my_file_stringlists.h"
#include "components/richedit/richedit_source_text_u.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

// Builds the fallback text once and keeps it under a fixed name. A file already there is returned
// unread, so a change to the generator takes effect only after that file is deleted.
std::filesystem::path SyntheticText() {
  const auto path = std::filesystem::temp_directory_path() / "cv7_bench_source_text.txt";
  if (std::filesystem::exists(path)) return path;
  std::u16string text;
  // The fixed seed makes each build of the text identical. Its words run from word0 to word499,
  // the range KeyWords relies on.
  std::mt19937 rng(7);
  for (int verse = 0; verse < 80000; ++verse) {
    text += Utf8ToUtf16("<v" + std::to_string(verse) + "> ");
    for (int w = 0; w < 8; ++w) text += Utf8ToUtf16("word" + std::to_string(rng() % 500) + " ");
    text += u"\r\n";
  }
  std::ofstream out(path, std::ios::binary);
  // These two bytes mark little-endian UTF-16. The code units follow as they lie in memory, so the
  // mark holds on a little-endian machine.
  out.write("\xFF\xFE", 2);
  out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
  return path;
}

std::filesystem::path TextFile() {
  const char* named = std::getenv("CV7_SOURCE_TEXT");
  return named != nullptr ? std::filesystem::path(named) : SyntheticText();
}

TSimpleSearchlist KeyWords() {
  TSimpleSearchlist kws;
  if (const char* named = std::getenv("CV7_SOURCE_WORDS")) {
    std::ifstream in(named);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) kws.Add(Utf8ToUtf16(line));
    }
  } else {
    // Multiples of five, word0 to word495, all lie in the synthetic vocabulary, so the search
    // looks for one in five of its words.
    for (int k = 0; k < 100; ++k) kws.Add(Utf8ToUtf16("word" + std::to_string(k * 5)));
  }
  return kws;
}

void BM_Load(benchmark::State& state) {
  const auto file = TextFile();
  for (auto _ : state) {
    TCVSourceTextFileStringList list(0x0409);
    benchmark::DoNotOptimize(list.LoadFromFile(file));
    state.counters["lines"] = list.Count();
  }
}

// Each iteration does 10^6 lookups, so a reading of 50 ms means 50 ns a mapping. Loading and
// drawing the offsets stay outside the timed loop.
void BM_PositionMappings(benchmark::State& state) {
  TCVSourceTextFileStringList list(0x0409);
  list.LoadFromFile(TextFile());
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(TextFile()));
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> offsets(1000000);
  // Offsets run from 0 to size - 1 and may be odd or fall in the byte-order mark. The file must
  // not be empty, as size is the divisor.
  for (auto& o : offsets) o = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(size));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t o : offsets) sum += list.RichedCharacterPosition(o);
    benchmark::DoNotOptimize(sum);
  }
}

// Every iteration greys a freshly loaded viewer, never one already greyed. Loading is paused out,
// but the viewer's destruction at the end of the loop body is timed.
void BM_GreyEveryTag(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TSourceTextRichEdit viewer(nullptr, u"v");
    viewer.LoadedASourceText(TextFile(), 0x0409, nullptr, false);
    state.ResumeTiming();
    viewer.GreyOutAnyMarkup(nullptr, nullptr);
    state.counters["runs"] = static_cast<double>(viewer.RunCount());
  }
}

void BM_Colour100KeyWords(benchmark::State& state) {
  // The key words are read once, before the loop, so only HighlightKWs and the viewer's
  // destruction are measured.
  const TSimpleSearchlist kws = KeyWords();
  for (auto _ : state) {
    state.PauseTiming();
    TSourceTextRichEdit viewer(nullptr, u"v");
    viewer.LoadedASourceText(TextFile(), 0x0409, nullptr, false);
    state.ResumeTiming();
    viewer.HighlightKWs(kws, nullptr);
    state.counters["positions"] = viewer.HighlightsFoundCount();
  }
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PositionMappings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GreyEveryTag)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Colour100KeyWords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace cv7
