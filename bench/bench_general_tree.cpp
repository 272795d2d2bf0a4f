// Insertion and lookup costs of the generic tree, in the shapes the engines
// feed it: a word-counting stream with many repeats over few types, and
// keys that arrive sorted (the shape that degenerates an unbalanced tree).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "list_foundation/general_trees.h"

namespace {

using cv7::anything;
using cv7::anything_ptr;
using cv7::TGeneral_Tree;

struct Rec {
  std::uint32_t key;
  std::uint32_t freq;
};

std::int32_t CompareRecs(const void* a, const void* b) {
  const std::uint32_t x = static_cast<const Rec*>(a)->key;
  const std::uint32_t y = static_cast<const Rec*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

class CountTree : public TGeneral_Tree {
 public:
  CountTree() : TGeneral_Tree(&CompareRecs) {}
  void Do_Found_Match(anything_ptr& item) override { ++static_cast<Rec*>(item->this_)->freq; }
};

// Zipf-like token stream: a few frequent types and a long tail.
std::vector<Rec> TokenStream(std::size_t tokens, std::uint32_t types) {
  std::mt19937 rng(11);
  std::vector<double> weights(types);
  for (std::uint32_t i = 0; i < types; ++i) weights[i] = 1.0 / (i + 1);
  std::discrete_distribution<std::uint32_t> pick(weights.begin(), weights.end());
  std::vector<Rec> out(tokens);
  for (Rec& r : out) r = Rec{pick(rng) * 2654435761u, 1};  // scatter the type numbers
  return out;
}

void BM_CountTokens(benchmark::State& state) {
  const auto tokens = TokenStream(static_cast<std::size_t>(state.range(0)), 50000);
  for (auto _ : state) {
    std::vector<Rec> recs = tokens;  // records the tree points at
    CountTree tree;
    for (Rec& r : recs) {
      tree.current.this_ = &r;
      tree.Add_One(tree.current);
    }
    benchmark::DoNotOptimize(tree.Counter());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CountTokens)->Arg(1 << 20);

void BM_SortedKeys(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Rec> recs(n);
  for (std::uint32_t i = 0; i < n; ++i) recs[i] = Rec{i, 1};
  for (auto _ : state) {
    CountTree tree;
    for (Rec& r : recs) {
      tree.current.this_ = &r;
      tree.Add_One(tree.current);
    }
    std::uint64_t sum = 0;
    tree.Traverse([&](anything_ptr& item) { sum += static_cast<Rec*>(item->this_)->key; });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortedKeys)->Arg(1 << 17)->Arg(1 << 20);

void BM_LookupThenInsertAtNearest(benchmark::State& state) {
  const auto tokens = TokenStream(static_cast<std::size_t>(state.range(0)), 50000);
  for (auto _ : state) {
    std::vector<Rec> recs = tokens;
    CountTree tree;
    for (Rec& r : recs) {
      tree.current.this_ = &r;
      if (anything_ptr hit = tree.WhereIs(tree.current)) {
        ++static_cast<Rec*>(hit->this_)->freq;
      } else {
        tree.Add_One_To_Nearest(tree.current);
      }
    }
    benchmark::DoNotOptimize(tree.Counter());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LookupThenInsertAtNearest)->Arg(1 << 20);

}  // namespace
