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

}  // namespace

TNeighbourTree::TNeighbourTree(bool include_dispersion, std::int32_t min_freq, std::int32_t cluster_size_min,
                               std::int32_t cluster_size_max)
    : include_dispersion_(include_dispersion),
      min_show_freq_(min_freq),
      size_min_(cluster_size_min),
      size_max_(cluster_size_max) {}

void TNeighbourTree::Grow() {
  const std::size_t size = table_.empty() ? kFirstTableSize : table_.size() * 2;
  TArray<TSlot> old(size);
  std::fill(old.begin(), old.end(), TSlot{0, 0, kNoNode, 0, 0, 0, 0, 0});
  old.swap(table_);
  const std::size_t mask = size - 1;
  for (TNode& n : nodes_) {
    const TSlot& s = old[n.slot];
    std::size_t at = s.hash & mask;
    while (table_[at].node != kNoNode) at = (at + 1) & mask;
    table_[at] = s;
    n.slot = static_cast<std::uint32_t>(at);
  }
}

void TNeighbourTree::AddHit(TPlace place, std::int32_t text, std::int32_t byte_position) {
  TNode& n = nodes_[static_cast<std::size_t>(place.node)];
  const auto hit = static_cast<std::int32_t>(hits_.size());
  hits_.push_back(THit{{text, byte_position}, -1});
  if (n.last_hit >= 0)
    hits_[static_cast<std::size_t>(n.last_hit)].next = hit;
  else
    n.first_hit = hit;
  n.last_hit = hit;
}

void TNeighbourTree::Add(std::span<const std::uint32_t> pattern, std::int32_t text, std::int32_t byte_position) {
  if (pattern.empty()) return;
  TPlace place;
  std::uint64_t hash = kFirstHash;
  for (std::uint32_t word : pattern) {
    hash = NextHash(hash, word);
    place = Step(place, word, hash);
  }
  CountAt(place, text, byte_position);
}

std::span<const std::int32_t> TNeighbourTree::Walk() {
  // Patterns of one length come in the order of (their prefix's place among
  // the patterns one shorter, their last word): by induction that is word
  // by word. So the nodes are ranked length by length, shortest first; each
  // length's ranked keys are kept, and a pattern is read back from them
  // (Record) by following the prefix places, not copied out here.
  // The working vectors are the tree's own and keep their room from type
  // to type: a walk a type is thousands of walks a run.
  TWalkRoom& w = walk_room_;
  // The nodes are counted out by length (one pass to count, one to place),
  // each length's written in place rather than appended one at a time.
  std::vector<TArray<std::int32_t>>& by_length = w.by_length;
  std::vector<std::size_t>& per_length = w.per_length;
  per_length.assign(per_length.size(), 0);
  std::size_t lengths = 0;
  for (const TNode& n : nodes_) {
    const std::size_t length = n.length;
    if (per_length.size() < length) per_length.resize(length, 0);
    lengths = std::max(lengths, length);
    ++per_length[length - 1];
  }
  if (by_length.size() < lengths) by_length.resize(lengths);
  for (std::size_t l = 0; l < lengths; ++l) {
    by_length[l].resize(per_length[l]);
    per_length[l] = 0;
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const std::size_t l = nodes_[i].length - 1;
    by_length[l][per_length[l]++] = static_cast<std::int32_t>(i);
  }
  if (w.levels.size() < lengths) w.levels.resize(lengths);
  // Every node's rank is written before a longer pattern reads it.
  TArray<std::uint32_t>& rank = w.rank;
  if (rank.size() < nodes_.size()) rank.resize(nodes_.size());
  TArray<std::int32_t>& kept = w.kept;
  kept.clear();
  walked_.clear();
  const std::int32_t least = std::max(1, min_show_freq_);
  for (std::size_t l = 0; l < lengths; ++l) {
    const auto length = static_cast<std::uint32_t>(l + 1);
    TArray<TKeyed>& level = w.levels[l];
    if (l == 0) {
      level.clear();
      for (std::int32_t n : by_length[l]) {
        const std::uint32_t slot = nodes_[static_cast<std::size_t>(n)].slot;
        level.push_back(TKeyed{table_[slot].word, n, slot});
      }
      std::sort(level.begin(), level.end(), [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });
    } else {
      RankUnderPrefixes(by_length[l], w.levels[l - 1].size(), level);
    }
    for (std::size_t i = 0; i < level.size(); ++i) {
      const TSlot& s = table_[level[i].slot];
      rank[static_cast<std::size_t>(level[i].node)] = static_cast<std::uint32_t>(i);
      most_frequent_cluster_ = std::max(most_frequent_cluster_, s.freq);
      if (s.freq < least) continue;
      kept.push_back(static_cast<std::int32_t>(walked_.size()));
      walked_.push_back(TWalked{level[i].node, s.freq, s.n_files, s.file_number, static_cast<std::uint32_t>(i), length});
    }
  }
  return kept;
}

void TNeighbourTree::RankUnderPrefixes(const TArray<std::int32_t>& nodes, std::size_t prefixes,
                                       TArray<TKeyed>& level) {
  // The prefixes are ranked already: the patterns are counted out by their
  // prefix's place (one pass to count, one to place), and only those under
  // one prefix are put in order by their last word, mostly a handful.
  TWalkRoom& w = walk_room_;
  TArray<std::uint32_t>& starts = w.starts;
  starts.assign(prefixes + 1, 0);
  TArray<TKeyed>& keyed = w.keyed;
  keyed.resize(nodes.size());
  TKeyed* to = keyed.data();
  for (std::int32_t n : nodes) {
    const std::uint32_t slot = nodes_[static_cast<std::size_t>(n)].slot;
    const TSlot& s = table_[slot];
    const std::uint32_t up = w.rank[s.parent];
    ++starts[up + 1];
    *to++ = TKeyed{std::uint64_t{up} << 32 | s.word, n, slot};
  }
  for (std::size_t p = 0; p < prefixes; ++p) starts[p + 1] += starts[p];
  level.resize(keyed.size());
  for (const TKeyed& k : keyed) level[starts[k.key >> 32]++] = k;
  // starts[p] is now the end of prefix p's patterns.
  std::size_t from = 0;
  for (std::size_t p = 0; p < prefixes; ++p) {
    const std::size_t to = starts[p];
    if (to - from > 1) {
      const auto first = level.begin() + static_cast<std::ptrdiff_t>(from);
      const auto last = level.begin() + static_cast<std::ptrdiff_t>(to);
      const auto by_key = [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; };
      if (to - from <= kFewUnderAPrefix) {
        for (auto i = first + 1; i != last; ++i)
          for (auto j = i; j != first && by_key(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
      } else {
        std::sort(first, last, by_key);
      }
    }
    from = to;
  }
}

const TNeighbourRec& TNeighbourTree::Record(std::int32_t i) {
  const TWalked& w = walked_[static_cast<std::size_t>(i)];
  record_.neighbour_n_files = w.n_files;
  record_.file_number = w.file_number;
  record_.freq = w.freq;
  record_.neighbours.resize(w.length);
  // From the last word back: each ranked key holds the word and the place
  // of its prefix among the patterns one shorter.
  std::uint32_t at = w.at;
  for (std::uint32_t j = w.length; j-- > 0;) {
    const std::uint64_t key = walk_room_.levels[j][at].key;
    record_.neighbours[j] = static_cast<std::uint32_t>(key);
    at = static_cast<std::uint32_t>(key >> 32);
  }
  record_.hits_info.clear();
  for (std::int32_t h = nodes_[static_cast<std::size_t>(w.node)].first_hit; h >= 0;
       h = hits_[static_cast<std::size_t>(h)].next)
    record_.hits_info.push_back(hits_[static_cast<std::size_t>(h)].where);
  return record_;
}

void TNeighbourTree::Reset() {
  // Only the slots in use are cleared: a table grown for a frequent type is
  // not swept whole for every rare one after it.
  for (const TNode& n : nodes_) table_[n.slot].node = kNoNode;
  nodes_.clear();
  hits_.clear();
  walked_.clear();
  clusters_ = 0;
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
