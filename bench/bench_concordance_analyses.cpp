// The analyses that run after a concordance, each over the same synthetic
// concordance: lines of eleven words around a node "the", words drawn from
// a vocabulary of 5,000 with falling frequencies (so a few words are
// frequent, as in real text), texts of 2,000 lines each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "concordance/cluster_computation.h"
#include "concordance/collocate_counting.h"
#include "concordance/collocation_patterns.h"
#include "concordance/concord_plot.h"
#include "concordance/concord_timeline.h"
#include "platform/format.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

// Supplies the settings and the line and text counts that the lists ask their owner for. The
// horizons of 5 match the five words that each line has on either side of the node. The counts
// stay 0 until Corpus has added its lines.
class Owner : public IConcordanceListOwner, public ICollocateListOwner {
 public:
  Owner() {
    SetConcSortToDefault(settings);
    settings.SetCollocateHorizonLeft(5);
    settings.SetCollocateHorizonRight(5);
    settings.SetClusterHorizonLeft(5);
    settings.SetClusterHorizonRight(5);
    settings.SetMinClusterLength(2);
    settings.SetMaxClusterLength(3);
    settings.SetMinClusterFrequency(2);
    settings.SetMinCollocateFrequency(2);
    settings.SetMinCollocateTexts(1);
  }
  const TConcSettingsRec32& ConcSettings() const override { return settings; }
  TConcordFilenamelist* FilenameList() override { return nullptr; }
  std::int32_t ConcordanceLineCount() const override { return lines; }
  std::int32_t TextsWithSearchWord() const override { return texts; }
  TConcSettingsRec32 settings;
  std::int32_t lines = 0;
  std::int32_t texts = 0;
};

// The list is given the owner's address and the context points at the list, so a Corpus must stay
// where it was built. Declaring owner before lines matters too: members are destroyed in reverse,
// so the list goes before its owner.
struct Corpus {
  Owner owner;
  std::unique_ptr<TConcordanceList> lines;
  TAnalysisContext context;

  explicit Corpus(std::int32_t n) : lines(TConcordanceList::Make(&owner, true, 1252, 1033, 0)) {
    // The fixed seed makes repeated runs measure the same text.
    std::mt19937 random(7);
    std::vector<WideString> vocabulary;
    for (int i = 0; i < 5000; ++i) vocabulary.push_back(u"w" + IntToStr(i));
    std::vector<double> weights;
    // Weights fall as 1, 1/2, 1/3 and so on, so w0 is drawn twice as often as w1 and makes up
    // about 11% of the drawn words.
    for (int i = 0; i < 5000; ++i) weights.push_back(1.0 / (i + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    for (std::int32_t i = 0; i < n; ++i) {
      WideString text;
      std::vector<std::pair<std::int16_t, std::int16_t>> spans;
      for (int w = 0; w < 11; ++w) {
        const WideString word = w == 5 ? WideString(u"the") : vocabulary[static_cast<std::size_t>(pick(random))];
        if (!text.empty()) text += u' ';
        // Recorded before the word is appended, when the text's length is still the word's start.
        // A line has at most 63 characters (ten words of 5, the node's 3 and ten spaces), well
        // within 16 bits.
        spans.emplace_back(static_cast<std::int16_t>(text.size()), static_cast<std::int16_t>(word.size()));
        text += word;
      }
      TConcordEntryRec d;
      d.conc_line = TConcordText::FromWide(text, true, 1252);
      d.midpoint = spans[5].first;
      // Starts are stored relative to the node. In "w0 w1 w2 w3 w4 the w5" the node starts at 15,
      // so w0 gets -15, the node 0 and w5 4.
      for (int p = 0; p < 11; ++p)
        d.fixed_sort_positions[static_cast<std::size_t>(p)] = {
            static_cast<std::int16_t>(spans[static_cast<std::size_t>(p)].first - d.midpoint),
            spans[static_cast<std::size_t>(p)].second, 0, 0};
      d.hit_characters = 3;
      d.filename_num_original = 1 + i / 2000;
      // Hits lie 20 words apart and start again in each text; the last is at 39981, below the
      // 40000 given for each text further down.
      d.word_num = 1 + (i % 2000) * 20;
      lines->AddLine(std::move(d));
    }
    owner.lines = n;
    // Rounds up, so a part-filled last text counts: 200,000 lines give 100 texts and 200,001 give
    // 101.
    owner.texts = 1 + (n - 1) / 2000;
    context.lines = lines.get();
    context.settings = owner.settings;
    context.search_words = {u"the"};
    // Index t here goes with text number t + 1 in the lines, so text0.txt holds the lines numbered
    // 1.
    for (std::int32_t t = 0; t < owner.texts; ++t)
      context.texts.push_back({u"text" + IntToStr(t) + u".txt", 40000, 2451545.0 + 400.0 * t});
  }
};

// Keeps one corpus between benchmarks, so the costly build happens once per size and outside the
// timed loops. Asking for another size destroys the old corpus and leaves references to it
// dangling. The analyses share it, so one that altered the lines would change what the next one
// measures.
Corpus& Shared(std::int32_t n) {
  static std::unique_ptr<Corpus> corpus;
  if (!corpus || corpus->owner.lines != n) corpus = std::make_unique<Corpus>(n);
  return *corpus;
}

// The list is made before timing starts and is passed to each iteration again, so "rows" is its
// count after the last one.
void BM_Collocates(benchmark::State& state) {
  Corpus& c = Shared(static_cast<std::int32_t>(state.range(0)));
  auto list = TCollocateList::Make(&c.owner, 1033, 1252, true, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ComputeCollocates(c.context, *list));
  state.counters["rows"] = list->Count();
}
void BM_Clusters(benchmark::State& state) {
  Corpus& c = Shared(static_cast<std::int32_t>(state.range(0)));
  auto list = TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0);
  // Kept outside the loop like the list, so its construction is not timed.
  TClusterComputation r;
  for (auto _ : state) benchmark::DoNotOptimize(ComputeClusters(c.context, *list, r));
  state.counters["rows"] = list->Count();
}
void BM_Patterns(benchmark::State& state) {
  Corpus& c = Shared(static_cast<std::int32_t>(state.range(0)));
  auto list = TPatternsList::Make(1033, 1252, true, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ComputePatterns(c.context, *list));
}
void BM_Plot(benchmark::State& state) {
  Corpus& c = Shared(static_cast<std::int32_t>(state.range(0)));
  auto list = TConcPlotList::Make(1033, 1252, true, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ComputePlot(c.context, *list));
}
void BM_Timeline(benchmark::State& state) {
  Corpus& c = Shared(static_cast<std::int32_t>(state.range(0)));
  auto list = TTimelineList::Make(1033, 1252, true, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ComputeTimeline(c.context, *list));
}

// The five use the same size, so a full run builds the corpus once; a differing argument would
// force a rebuild between benchmarks.
BENCHMARK(BM_Collocates)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clusters)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patterns)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plot)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Timeline)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cv7
