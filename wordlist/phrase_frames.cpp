#include "wordlist/phrase_frames.h"

#include <algorithm>

#include "list_foundation/stats_unit.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

int CompareTypeArrays(const TTypeRecArray& a, const TTypeRecArray& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

std::size_t TTypeArrayHash::operator()(const TTypeRecArray& a) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ a.size();
  for (std::uint32_t v : a) {
    h ^= v;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

// ---------------------------------------------------------------------------
// TNeighbourTree
// ---------------------------------------------------------------------------

TNeighbourTree::TNeighbourTree(bool include_dispersion, std::int32_t min_freq, std::int32_t cluster_size_min,
                               std::int32_t cluster_size_max)
    : include_dispersion_(include_dispersion),
      min_show_freq_(min_freq),
      size_min_(cluster_size_min),
      size_max_(cluster_size_max) {}

void TNeighbourTree::Add(std::span<const std::uint32_t> pattern, std::int32_t text, std::int32_t byte_position) {
  key_.assign(pattern.begin(), pattern.end());
  auto [it, fresh] = clusters_.try_emplace(key_);
  TNeighbourRec& r = it->second;
  if (fresh) {
    r.file_number = text;
    r.neighbours = key_;
  } else {
    ++r.freq;
    if (r.file_number != text) {
      ++r.neighbour_n_files;
      r.file_number = text;
    }
  }
  if (include_dispersion_) r.hits_info.push_back({text, byte_position});
}

std::vector<const TNeighbourRec*> TNeighbourTree::Walk() {
  std::vector<const TNeighbourRec*> kept;
  for (const auto& [pattern, r] : clusters_) {
    most_frequent_cluster_ = std::max(most_frequent_cluster_, r.freq);
    if (r.freq >= min_show_freq_) kept.push_back(&r);
  }
  std::sort(kept.begin(), kept.end(), [](const TNeighbourRec* a, const TNeighbourRec* b) {
    return CompareTypeArrays(a->neighbours, b->neighbours) < 0;
  });
  return kept;
}

float ClusterDispersion(TCVStatsList& stats, const TNeighbourRec& e) {
  if (e.hits_info.empty()) return 0;
  const std::int32_t d = GetWordListDispersionDivisions();
  const std::vector<std::int64_t> bounds =
      ComputedByteDivisions(d, static_cast<std::int64_t>(stats.Overall_stats.text_size));
  std::vector<std::int32_t> counts(bounds.size(), 0);
  std::int64_t offset = 0;
  std::int32_t previous = 1;
  bool first = true;
  for (const T2_longint_rec& hit : e.hits_info) {
    if (first || hit.file_number != previous) {
      // The texts before the hit's text, from where the last hit's text began.
      for (std::int32_t t = previous; t < hit.file_number; ++t)
        if (t >= 1 && t <= stats.Count()) offset += stats.Entry(t - 1)->BaseData().text_size;
      previous = hit.file_number;
      first = false;
    }
    const int division = CorrectDivision(bounds, offset + hit.byte_position);
    if (division < 0) {
      Yikes();
      continue;
    }
    ++counts[static_cast<std::size_t>(division)];
  }
  float value = DispersionValue(counts);
  if (!(value >= 0)) {
    Yikes();
    value = DispersionValue(counts);
  }
  return value;
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void TGappedComb::Generate(const TTypeRecArray& pattern) {
  combis.clear();
  const auto n = static_cast<std::int32_t>(pattern.size());
  if (n <= 2) return;
  for (std::int32_t len = n; len >= 3; --len)
    for (std::int32_t gap = 1; gap < n && gap < len; ++gap)
      for (std::int32_t start = 0; start <= n - len; ++start) {
        TTypeRecArray v(static_cast<std::size_t>(len));
        for (std::int32_t j = 0; j < len; ++j)
          v[static_cast<std::size_t>(j)] = j == gap ? kWildcardType : pattern[static_cast<std::size_t>(start + j)];
        combis.push_back(std::move(v));
      }
}

TPhraseFrameTree::TPhraseFrameTree(std::int32_t min_freq, TAddPhraseFrameToWordlist on_add)
    : min_freq_(min_freq), on_add_(std::move(on_add)) {}

void TPhraseFrameTree::AddGappedFrames(const TPhraseFrame_Rec& frame) {
  TCVBaseListObject* entry = frame.linked_WL_entries.empty() ? nullptr : frame.linked_WL_entries.front();
  comb_.Generate(frame.neighbour_pattern);
  for (TTypeRecArray& variant : comb_.combis) {
    MyYieldProcess();
    auto [it, fresh] = frames_.try_emplace(variant);
    TPhraseFrame_Rec& f = it->second;
    if (fresh) f.neighbour_pattern = std::move(variant);
    f.linked_WL_entries.push_back(entry);
    f.frequency += frame.frequency;
  }
}

std::int32_t TPhraseFrameTree::Walk() const {
  std::int32_t n = 0;
  for (const auto& [pattern, f] : frames_) {
    if (f.linked_WL_entries.size() <= 1 || f.frequency < min_freq_) continue;
    ++n;
    if (on_add_) on_add_(f);
  }
  return n;
}

void TPhraseFramesList::Clear() {
  lowest_inserted = 2147483647;
  highest_inserted = 0;
  longest_inserted = 0;
  shortest_inserted = 2147483647;
  frames_.clear();
}

void TPhraseFramesList::AddANeighbourRec(TCVBaseListObject* entry, const TNeighbourRec& e) {
  TPhraseFrame_Rec f;
  f.linked_WL_entries.push_back(entry);
  f.frequency = e.freq;
  f.neighbour_pattern = e.neighbours;
  const auto len = static_cast<std::int32_t>(e.neighbours.size());
  shortest_inserted = std::min(shortest_inserted, len);
  longest_inserted = std::max(longest_inserted, len);
  if (!e.neighbours.empty()) {
    lowest_inserted = std::min(lowest_inserted, e.neighbours.front());
    highest_inserted = std::max(highest_inserted, e.neighbours.front());
  }
  frames_.push_back(std::move(f));
}

std::unique_ptr<TPhraseFrameTree> TPhraseFramesList::PhraseFrames(TAddPhraseFrameToWordlist on_add) const {
  auto tree = std::make_unique<TPhraseFrameTree>(min_freq, std::move(on_add));
  for (const TPhraseFrame_Rec& f : frames_) tree->AddGappedFrames(f);
  return tree;
}

}  // namespace cv7
