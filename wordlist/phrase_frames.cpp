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

namespace {

constexpr std::size_t kFirstTableSize = 64;

std::uint32_t HashOf(std::span<const std::uint32_t> pattern) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ pattern.size();
  for (std::uint32_t v : pattern) {
    h ^= v;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

int ComparePatterns(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace

TNeighbourTree::TNeighbourTree(bool include_dispersion, std::int32_t min_freq, std::int32_t cluster_size_min,
                               std::int32_t cluster_size_max)
    : include_dispersion_(include_dispersion),
      min_show_freq_(min_freq),
      size_min_(cluster_size_min),
      size_max_(cluster_size_max) {}

void TNeighbourTree::Grow() {
  const std::size_t size = table_.empty() ? kFirstTableSize : table_.size() * 2;
  table_.assign(size, -1);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < recs_.size(); ++i) {
    std::size_t at = recs_[i].hash & mask;
    while (table_[at] >= 0) at = (at + 1) & mask;
    table_[at] = static_cast<std::int32_t>(i);
  }
}

void TNeighbourTree::Add(std::span<const std::uint32_t> pattern, std::int32_t text, std::int32_t byte_position) {
  // Half full at most, so that a probe ends soon.
  if ((recs_.size() + 1) * 2 > table_.size()) Grow();
  const std::uint32_t hash = HashOf(pattern);
  const std::size_t mask = table_.size() - 1;
  std::size_t at = hash & mask;
  std::int32_t found = -1;
  for (; table_[at] >= 0; at = (at + 1) & mask) {
    const TSlot& s = recs_[static_cast<std::size_t>(table_[at])];
    if (s.hash == hash && s.length == pattern.size() &&
        std::equal(pattern.begin(), pattern.end(), arena_.begin() + s.at)) {
      found = table_[at];
      break;
    }
  }
  if (found < 0) {
    found = static_cast<std::int32_t>(recs_.size());
    table_[at] = found;
    recs_.push_back(TSlot{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(pattern.size()), hash,
                          1, 1, text, -1, -1});
    arena_.insert(arena_.end(), pattern.begin(), pattern.end());
  } else {
    TSlot& r = recs_[static_cast<std::size_t>(found)];
    ++r.freq;
    if (r.file_number != text) {
      ++r.n_files;
      r.file_number = text;
    }
  }
  if (include_dispersion_) {
    TSlot& r = recs_[static_cast<std::size_t>(found)];
    const auto hit = static_cast<std::int32_t>(hits_.size());
    hits_.push_back(THit{{text, byte_position}, -1});
    if (r.last_hit >= 0)
      hits_[static_cast<std::size_t>(r.last_hit)].next = hit;
    else
      r.first_hit = hit;
    r.last_hit = hit;
  }
}

std::vector<std::int32_t> TNeighbourTree::Walk() {
  std::vector<std::int32_t> kept;
  for (std::size_t i = 0; i < recs_.size(); ++i) {
    most_frequent_cluster_ = std::max(most_frequent_cluster_, recs_[i].freq);
    if (recs_[i].freq >= min_show_freq_) kept.push_back(static_cast<std::int32_t>(i));
  }
  std::sort(kept.begin(), kept.end(), [this](std::int32_t a, std::int32_t b) {
    return ComparePatterns(PatternOf(recs_[static_cast<std::size_t>(a)]),
                           PatternOf(recs_[static_cast<std::size_t>(b)])) < 0;
  });
  return kept;
}

const TNeighbourRec& TNeighbourTree::Record(std::int32_t i) {
  const TSlot& s = recs_[static_cast<std::size_t>(i)];
  record_.neighbour_n_files = s.n_files;
  record_.file_number = s.file_number;
  record_.freq = s.freq;
  const std::span<const std::uint32_t> pattern = PatternOf(s);
  record_.neighbours.assign(pattern.begin(), pattern.end());
  record_.hits_info.clear();
  for (std::int32_t h = s.first_hit; h >= 0; h = hits_[static_cast<std::size_t>(h)].next)
    record_.hits_info.push_back(hits_[static_cast<std::size_t>(h)].where);
  return record_;
}

void TNeighbourTree::Reset() {
  // Only the slots in use are cleared: a table grown for a frequent type is
  // not swept whole for every rare one after it.
  const std::size_t mask = table_.size() - 1;
  for (const TSlot& s : recs_) {
    std::size_t at = s.hash & mask;
    while (table_[at] >= 0) {
      table_[at] = -1;
      at = (at + 1) & mask;
    }
  }
  recs_.clear();
  arena_.clear();
  hits_.clear();
  most_frequent_cluster_ = 0;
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
