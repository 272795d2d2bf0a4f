// The text pipeline alone: reading a large plain-English text in chunks,
// detecting and decoding its encoding and computing the character kinds,
// with no tag handler, no cache and no tool behind it.
//
// The text: the file named by CV7_BENCH_TEXT when it exists. When that
// variable names a file that does not exist yet, about 50 MB of deterministic
// English-like single-byte text is written there and kept (the comparison
// script runs `wc -w` on it afterwards). Without the variable the same text
// goes to a private temporary folder, removed when the program ends.
//
// Reported: bytes per second (SetBytesProcessed) and "MB/s" in units of
// 10^6 bytes, to compare directly with other tools.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/temp_folder.h"
#include "suite/settings/ravelbank.h"
#include "text_input/file_buf_handler.h"

namespace {

using namespace cv7;
namespace fs = std::filesystem;

constexpr std::size_t kGeneratedBytes = 50'000'000;

class CountingProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  std::int64_t characters = 0;
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    characters += ValidBufferCharacters();
    benchmark::DoNotOptimize(WChar_Kinds_Start());
    return true;
  }
};

// English-like text: common words drawn with falling frequencies, sentences
// of 5-24 words starting with a capital and ending in a full stop, a comma
// now and then, lines of about 70 characters ending in CR LF, and a blank
// line between paragraphs. The same seed always gives the same bytes.
std::string EnglishLikeText(std::size_t bytes) {
  static const char* const kWords[] = {
      "the",      "of",      "and",     "to",        "in",       "a",         "is",       "that",
      "for",      "it",      "as",      "was",       "with",     "be",        "by",       "on",
      "not",      "he",      "this",    "are",       "or",       "his",       "from",     "at",
      "which",    "but",     "have",    "an",        "had",      "they",      "you",      "were",
      "their",    "one",     "all",     "we",        "can",      "her",       "has",      "there",
      "been",     "if",      "more",    "when",      "will",     "would",     "who",      "so",
      "language", "corpus",  "words",   "between",   "analysis", "text",      "frequency", "meaning",
      "people",   "time",    "year",    "way",       "day",      "thing",     "world",    "life",
      "example",  "number",  "sentence", "research", "evidence", "different", "important", "however",
  };
  constexpr std::uint32_t kCount = sizeof(kWords) / sizeof(kWords[0]);
  std::string text;
  text.reserve(bytes + 128);
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::size_t line_start = 0;
  int sentence_left = 0, sentences_in_paragraph = 0;
  bool capital = true;
  while (text.size() < bytes) {
    if (sentence_left == 0) sentence_left = 5 + static_cast<int>(next() % 20);
    // The product of two uniform draws favours the low indexes, where the
    // common words are.
    const std::uint64_t r = next();
    const double u = static_cast<double>(r & 0xFFFF) / 65536.0 * static_cast<double>((r >> 16) & 0xFFFF) / 65536.0;
    std::string word = kWords[static_cast<std::uint32_t>(u * kCount) % kCount];
    if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    capital = false;
    text += word;
    if (--sentence_left == 0) {
      text += '.';
      capital = true;
      if (++sentences_in_paragraph == 6) {
        sentences_in_paragraph = 0;
        text += "\r\n\r\n";
        line_start = text.size();
        continue;
      }
    } else if (next() % 13 == 0) {
      text += ',';
    }
    if (text.size() - line_start > 70) {
      text += "\r\n";
      line_start = text.size();
    } else {
      text += ' ';
    }
  }
  return text;
}

struct BenchText {
  fs::path path;
  fs::path remove_folder;  // made here, removed at exit
  ~BenchText() {
    std::error_code ec;
    if (!remove_folder.empty()) fs::remove_all(remove_folder, ec);
  }
};

const fs::path& TextFile() {
  static BenchText text;
  if (!text.path.empty()) return text.path;
  const char* given = std::getenv("CV7_BENCH_TEXT");
  if (given && *given) {
    text.path = given;
    std::error_code ec;
    if (fs::exists(text.path, ec)) return text.path;
  } else {
    text.remove_folder = MakePrivateTempSubfolder("bench_pipeline_");
    text.path = text.remove_folder / "english.txt";
  }
  std::ofstream(text.path, std::ios::binary) << EnglishLikeText(kGeneratedBytes);
  return text.path;
}

void BM_TextPipeline(benchmark::State& state) {
  SetAllDefaults();
  const fs::path& path = TextFile();
  std::error_code ec;
  const auto size = static_cast<std::int64_t>(fs::file_size(path, ec));
  if (ec || size == 0) {
    state.SkipWithError("no text to read");
    return;
  }
  TChosenFileDetailsFullRec d;
  d.folder_path = path.parent_path().u16string();
  d.short_filename = path.filename().u16string();
  d.size_bytes = size;
  std::int64_t characters = 0;
  for (auto _ : state) {
    CountingProcessor p(nullptr, nullptr, nullptr, nullptr, d, 0, false, false, true);
    if (!p.SetupTheBuffer()) {
      state.SkipWithError("set-up failed");
      break;
    }
    p.Removing_Punctuation = false;
    if (!p.ReadAndProcess(0)) {
      state.SkipWithError("read failed");
      break;
    }
    characters = p.characters;
    benchmark::DoNotOptimize(characters);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(size) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["characters"] = static_cast<double>(characters);
  state.SetLabel(path.filename().string());
}
BENCHMARK(BM_TextPipeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
