// The spreadsheet library's keyed tables at workbook sizes: a keyed list of
// up to a million cells added, looked up and all removed in mixed order
// (removal must stay near the cost of adding, not a renumbering pass per
// item), and the font and cell-format tables with 100,000 distinct records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "spreadsheet/unique_tables.h"
#include "spreadsheet/xls_containers.h"

namespace {

using cv7::THashedList;

struct Cell {
  std::string key;
};

using CellList = THashedList<std::unique_ptr<Cell>>;

std::vector<std::string> Keys(std::int64_t n) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) keys.push_back("R" + std::to_string(i / 256) + "C" + std::to_string(i % 256));
  return keys;
}

CellList Filled(const std::vector<std::string>& keys) {
  CellList list(131071, [](const std::unique_ptr<Cell>& c) { return c->key; });
  for (const std::string& k : keys) list.Add(std::make_unique<Cell>(Cell{k}));
  return list;
}

// Lookups cycle through `count` keys drawn at random (a power of two). The
// probes are copied together, so the caller's own keys (spread over the
// whole key vector) add no misses of their own. With 64 probes the lines a
// lookup touches stay in the first-level cache at any table size, so what
// is timed is the table's own work; with 4,096 they spill into the slower
// caches once the table is large, which any table of that size pays.
std::vector<std::string> Probes(const std::vector<std::string>& keys, std::int64_t count) {
  std::mt19937 random(7);
  std::vector<std::string> probes(static_cast<std::size_t>(count));
  for (auto& p : probes) p = keys[random() % keys.size()];
  return probes;
}

void BM_HashedListAdd(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  for (auto _ : state) {
    CellList list = Filled(keys);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HashedListLookup(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  CellList list = Filled(keys);
  const auto probes = Probes(keys, state.range(1));
  const std::size_t mask = probes.size() - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.IndexByKey(probes[i++ & mask]));
  }
  state.SetItemsProcessed(state.iterations());
}

// A reference for the same keys and probes: the standard hash map. Probes
// that spill out of the first-level cache cost every table of a million
// keys the slower caches' latency; ours must stay flat where the lines it
// touches are cached, and at or below this one where they are not.
void BM_StdHashMapLookup(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  std::unordered_map<std::string, std::unique_ptr<Cell>> map(131071);
  for (const std::string& k : keys) map.emplace(k, std::make_unique<Cell>(Cell{k}));
  const auto probes = Probes(keys, state.range(1));
  const std::size_t mask = probes.size() - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(probes[i++ & mask]));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HashedListRemoveAll(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  // The keys to remove, copied in the mixed order: adding reads the caller's
  // keys one after another, and so does removing, so that what differs
  // between the two is the table's own work.
  std::vector<std::string> removals;
  removals.reserve(order.size());
  for (std::size_t k : order) removals.push_back(keys[k]);
  for (auto _ : state) {
    state.PauseTiming();
    CellList list = Filled(keys);
    state.ResumeTiming();
    for (const std::string& key : removals) list.RemoveItemByKey(key);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FontTableDistinct(benchmark::State& state) {
  for (auto _ : state) {
    cv7::TVirtualFontTable table;
    for (int i = 0; i < 100000; ++i) {
      cv7::TFontData& f = table.LoadFontToBuffer(0);
      f.Height = static_cast<std::uint16_t>(i % 400 + 1);
      f.ColorIndex = static_cast<std::uint8_t>(i / 400 % 56 + 1);
      f.Bold = static_cast<std::uint8_t>(i / 22400 % 2);
      f.Italic = static_cast<std::uint8_t>(i / 44800 % 2);
      f.StrikeOut = static_cast<std::uint8_t>(i / 89600 % 2);
      benchmark::DoNotOptimize(table.SaveChangedBuffer());
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_XFTableDistinct(benchmark::State& state) {
  for (auto _ : state) {
    cv7::TVirtualXFTable table;
    for (int i = 0; i < 100000; ++i) {
      cv7::TXFData& x = table.LoadXFToBuffer(0);
      x.FontIndex = static_cast<std::uint16_t>(i % 1000);
      x.FormatIndex = static_cast<std::uint16_t>(i / 1000);
      benchmark::DoNotOptimize(table.SaveChangedBuffer());
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_HashedListAdd)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashedListLookup)->ArgsProduct({{10000, 100000, 1000000}, {64, 4096}});
BENCHMARK(BM_StdHashMapLookup)->ArgsProduct({{10000, 100000, 1000000}, {64, 4096}});
BENCHMARK(BM_HashedListRemoveAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontTableDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XFTableDistinct)->Unit(benchmark::kMillisecond);
