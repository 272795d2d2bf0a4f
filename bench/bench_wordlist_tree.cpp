// Tokenising and counting: one large English-like buffer (about 32 MiB of
// text, a Zipf-like vocabulary of 20,000 word types) with its character
// kinds made once, counted into a fresh word-counting tree per iteration.
// Reports bytes of text per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_tree.h"

namespace {

using namespace cv7;

// Counts the rows it is handed and stores nothing, so the timing carries no cost of building a
// real list.
class BenchSink : public IWordlistRowSink {
 public:
  std::int64_t rows = 0;
  void AddRow(const TWordlistTreeRow&) override { ++rows; }
  bool AddToExistingRow(const TWordlistTreeRow&, std::int32_t) override { return false; }
  void UpdateCloudExtremes(std::int32_t) override {}
};

// Supplies the tree with default settings, a running-word counter and the sink. The accessors
// return references to its own members, so it has to outlive the tree; the benchmarks declare it
// first for that reason, and a new one each iteration starts the counts at zero.
class BenchHost : public IWordlistTreeHost {
 public:
  BenchHost() : ws(DefaultWordlistSettings()), ts(DefaultTextSettings()) {}
  std::int32_t running = 0;
  wordlist_settings_rec ws;
  textsett_rec32 ts;
  BenchSink sink;
  std::int32_t& RunningWords() override { return running; }
  const wordlist_settings_rec& WordlistSettings() const override { return ws; }
  const textsett_rec32& TextSettings() const override { return ts; }
  std::int32_t StatsTypeTokenBasis() const override { return 1000; }
  IWordlistRowSink& RowSink() override { return sink; }
};

// The text as bytes; words drawn with Zipf-like weights from made-up words
// of 1 to 12 letters, with commas, full stops and line breaks.
const std::string& EnglishLikeText() {
  static std::string text;
  if (!text.empty()) return text;
  std::uint32_t seed = 2024;
  auto next = [&seed] {
    // The arithmetic wraps at 32 bits. The low eight bits are dropped because they repeat with
    // short periods in such a generator.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<std::string> vocabulary;
  static const char kLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
  for (int i = 0; i < 20000; ++i) {
    std::string w;
    const int len = 1 + static_cast<int>(next() % 12);
    // A first letter comes from all 26, later ones from the first 12. Repeated words are kept, so
    // there are fewer distinct types than entries.
    for (int k = 0; k < len; ++k) w.push_back(kLetters[next() % (k == 0 ? 26 : 12)]);
    vocabulary.push_back(w);
  }
  // Cumulative Zipf weights.
  std::vector<double> cumulative;
  double sum = 0;
  for (int i = 0; i < 20000; ++i) cumulative.push_back(sum += 1.0 / (i + 1));
  int on_line = 0;
  while (text.size() < (32u << 20)) {
    const double r = (next() % 1000000) / 1000000.0 * sum;
    // Finds the first running total not below r. The totals start 1, 1.5, 1.83 and end near 10.48,
    // so a draw of 0.1 gives r = 1.048 and picks index 1. As r stays below the last total, the
    // index is in range.
    const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), r);
    text += vocabulary[static_cast<std::size_t>(it - cumulative.begin()) % vocabulary.size()];
    const std::uint32_t p = next() % 100;
    // Punctuation brings its own space and the next line adds another separator, so two may stand
    // together.
    text += p < 4 ? ", " : p < 8 ? ". " : "";
    text += (++on_line % 14 == 0) ? "\r\n" : " ";
  }
  return text;
}

// Character kinds are made before the loop; building, seeding, filling, walking and destroying the
// tree are all timed.
void BM_CountSingleByte(benchmark::State& state) {
  const std::string& text = EnglishLikeText();
  std::vector<Word> kinds(text.size() + 2, 0);
  CharTypes1Ansi(1252, text.data(), text.size(), kinds.data());
  for (auto _ : state) {
    BenchHost host;
    TWordlistTree tree(host, {static_cast<std::int64_t>(text.size())}, TOne_text_stats_rec{});
    tree.Clearables.file_number = 1;
    tree.Seed_Tree();
    tree.Processed_Buffer(text.data(), kinds.data(), static_cast<std::int32_t>(text.size()), 0, false);
    tree.Traverse();
    benchmark::DoNotOptimize(host.sink.rows);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CountSingleByte)->Unit(benchmark::kMillisecond);

void BM_CountUTF16(benchmark::State& state) {
  const std::string& narrow = EnglishLikeText();
  // Widening char by char is correct here because the text is pure ASCII.
  const std::u16string text(narrow.begin(), narrow.end());
  std::vector<Word> kinds(text.size() + 2, 0);
  CharTypes1(text.data(), text.size(), kinds.data());
  for (auto _ : state) {
    BenchHost host;
    TWordlistTree tree(host, {static_cast<std::int64_t>(text.size() * 2)}, TOne_text_stats_rec{});
    tree.Clearables.file_number = 1;
    // The final argument is true for two-byte text and must agree with the buffer passed. The
    // length counts characters, while the size given to the constructor counts bytes.
    tree.Processed_Buffer(text.data(), kinds.data(), static_cast<std::int32_t>(text.size()), 0, true);
    tree.Traverse();
    benchmark::DoNotOptimize(host.sink.rows);
  }
  // Bytes of text as a single-byte file would hold it.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CountUTF16)->Unit(benchmark::kMillisecond);

}  // namespace
