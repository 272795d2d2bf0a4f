// Multi-word units of a word-list index and the phrase frames drawn from
// them. A cluster is a sequence of word-type numbers (TTypeRecArray);
// TNeighbourTree counts the clusters met around one word type (how often,
// in how many texts, and with dispersion where each occurrence lies);
// TPhraseFramesList gathers finished clusters, each with the word-list row
// it became; PhraseFrames then replaces each inner position of every
// cluster in turn by the wildcard (TGappedComb) and counts those frames
// across clusters, so that a frame two or more clusters share is reported
// with all their rows and their summed frequency.
//
// Order: patterns compare by CompareTypeArrays (a shorter pattern first,
// equal lengths element by element as unsigned numbers); every walk below
// goes in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/large_arrays.h"
#include "stats_headings_dialogs/association_stats.h"

namespace cv7 {

class TCVBaseListObject;
class TCVStatsList;

// The wildcard of a phrase frame.
inline constexpr std::uint32_t kWildcardType = 0x0FFFFFFF;

// -1, 0 or 1 as described above.
int CompareTypeArrays(const TTypeRecArray& a, const TTypeRecArray& b);
struct TTypeArrayLess {
  bool operator()(const TTypeRecArray& a, const TTypeRecArray& b) const { return CompareTypeArrays(a, b) < 0; }
};
struct TTypeArrayHash {
  std::size_t operator()(const TTypeRecArray& a) const;
};

struct T2_longint_rec {
  std::int32_t file_number = 0;
  std::int32_t byte_position = 0;
};

// One cluster.
struct TNeighbourRec {
  std::int32_t neighbour_n_files = 1;
  std::int32_t file_number = 0;  // text of its latest occurrence (from 1)
  std::int32_t freq = 1;
  std::vector<T2_longint_rec> hits_info;  // with dispersion only
  TTypeRecArray neighbours;
};

// The clusters around one word type, kept as a trie of prefixes: a pattern
// of n words is a node whose parent is its first n - 1 words. The nodes are
// found through one open-addressing table keyed on (parent node, word) and
// placed by a hash of the whole pattern, which a caller can work out from
// the words alone, ahead of the walk (PrefetchHashes), while earlier
// patterns are still being counted. The table's slots hold the counts, so
// counting a cluster reads one slot per word and allocates nothing once the
// table has grown; Reset empties the tree for the next type and keeps that
// room. A prefix walked past but never counted is not a cluster. The table
// and the tree's other arrays go on huge pages once they are large: a
// frequent type's tree fills megabytes, each 4 KiB of which would
// otherwise cost a page fault when the arrays grow.
class TNeighbourTree {
 public:
  static constexpr std::int32_t kNoNode = -1;
  static constexpr std::uint64_t kFirstHash = 0x9E3779B97F4A7C15ull;
  // The hash of a pattern one word longer than the one hashed to h.
  static std::uint64_t NextHash(std::uint64_t h, std::uint32_t word) {
    h = (h ^ word) * 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
  }

  TNeighbourTree(bool include_dispersion, std::int32_t min_freq, std::int32_t cluster_size_min,
                 std::int32_t cluster_size_max);
  // One occurrence of pattern starting in text (from 1) at byte_position.
  void Add(std::span<const std::uint32_t> pattern, std::int32_t text, std::int32_t byte_position);
  // A pattern in the tree: its node and the table slot holding its counts.
  // The slot is good until the next Step.
  struct TPlace {
    std::int32_t node = kNoNode;  // kNoNode: the empty pattern
    std::uint32_t slot = 0;
  };
  // The pattern of parent followed by word, made when new; hash is NextHash
  // of the parent's hash and word.
  TPlace Step(TPlace parent, std::uint32_t word, std::uint64_t hash);
  // One occurrence of the pattern at place (as Step last gave it).
  void CountAt(TPlace place, std::int32_t text, std::int32_t byte_position);
  // Asks for the table places of the patterns hashed to hashes (a
  // pattern's prefixes, as NextHash gave them) to be brought near.
  void PrefetchHashes(std::span<const std::uint64_t> hashes) const {
    if (table_.empty()) return;
    const std::size_t mask = table_.size() - 1;
    for (std::uint64_t hash : hashes) __builtin_prefetch(table_.data() + (PlaceOf(hash) & mask));
  }
  // The numbers of the clusters of at least the minimum frequency in
  // pattern order; MostFrequentCluster then holds the largest frequency of
  // all. The numbers (and the span) are good until the next Walk, Step or
  // Reset.
  std::span<const std::int32_t> Walk();
  // Cluster i (a number Walk gave) as a record. The record is the tree's own
  // and is refilled by the next call.
  const TNeighbourRec& Record(std::int32_t i);
  // Forgets every cluster and the largest frequency.
  void Reset();
  std::int32_t MostFrequentCluster() const { return most_frequent_cluster_; }
  // Clusters counted (prefixes only walked past are not).
  std::int32_t Count() const { return clusters_; }
  std::int32_t SizeMin() const { return size_min_; }
  std::int32_t SizeMax() const { return size_max_; }

 private:
  static constexpr std::uint32_t kRootParent = 0xFFFFFFFF;
  // The arrays' memory: large arrays (huge pages from 2 MiB on), each
  // fresh buffer below that committed in one call before it is filled, as
  // an array doubling would otherwise fault it in 4 KiB at a time. The
  // arrays grow only while the largest types come (the tree keeps its room
  // from type to type), so a run makes a few dozen of them. Elements are
  // written before they are read: growing leaves them as they come.
  template <typename T>
  using TArray = std::vector<T, TLargeArrayAllocator<T, true, true>>;
  // 32 bytes, so that a slot never straddles two cache lines.
  struct TSlot {
    std::uint32_t parent;  // kRootParent for a first word
    std::uint32_t word;
    std::int32_t node;  // kNoNode: empty
    std::int32_t freq;  // 0 until counted
    std::int32_t n_files;
    std::int32_t file_number;
    std::uint32_t hash;
    std::uint32_t spare;
  };
  struct TNode {
    std::uint32_t slot;
    std::uint32_t length;
    std::int32_t first_hit;  // in hits_, -1 when none
    std::int32_t last_hit;
  };
  struct THit {
    T2_longint_rec where;
    std::int32_t next;
  };
  static std::uint32_t PlaceOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }
  const TSlot& SlotOf(std::int32_t node) const { return table_[nodes_[static_cast<std::size_t>(node)].slot]; }
  // A cluster as Walk found it: its pattern is the at-th of its length in
  // pattern order.
  struct TWalked {
    std::int32_t node;
    std::int32_t freq;
    std::int32_t n_files;
    std::int32_t file_number;
    std::uint32_t at;
    std::uint32_t length;
  };
  void Grow();
  // A new node for the pattern of parent and word in free slot at.
  TPlace Insert(std::size_t at, TPlace parent, std::uint32_t up, std::uint32_t word, std::uint64_t hash);
  // Where an occurrence of the pattern at place lies (with dispersion).
  void AddHit(TPlace place, std::int32_t text, std::int32_t byte_position);
  struct TKeyed {
    std::uint64_t key;
    std::int32_t node;
    std::uint32_t slot;
  };
  // Walk's working vectors.
  struct TWalkRoom {
    std::vector<TArray<std::int32_t>> by_length;  // nodes by pattern length
    std::vector<std::size_t> per_length;          // how many nodes a length
    // Per length, the patterns' keys (prefix place << 32 | last word) in
    // pattern order, as the last Walk left them.
    std::vector<TArray<TKeyed>> levels;
    TArray<std::uint32_t> rank;    // per node: its place among its length's patterns
    TArray<std::uint32_t> starts;  // RankUnderPrefixes: per prefix, where its patterns go
    TArray<TKeyed> keyed;
    TArray<std::int32_t> kept;  // what Walk answers
  };
  static constexpr std::size_t kFewUnderAPrefix = 16;
  // The keys of nodes (all of one length above one) in pattern order into
  // level, their prefixes ranked already among `prefixes` patterns.
  void RankUnderPrefixes(const TArray<std::int32_t>& nodes, std::size_t prefixes, TArray<TKeyed>& level);

  TArray<TSlot> table_;  // a power of two long
  TArray<TNode> nodes_;
  TArray<THit> hits_;
  TArray<TWalked> walked_;
  TNeighbourRec record_;
  TWalkRoom walk_room_;
  bool include_dispersion_;
  std::int32_t min_show_freq_;
  std::int32_t size_min_, size_max_;
  std::int32_t clusters_ = 0;
  std::int32_t most_frequent_cluster_ = 0;
};

// Counting a start reads one slot a word: the two steps are inline.
inline TNeighbourTree::TPlace TNeighbourTree::Step(TPlace parent, std::uint32_t word, std::uint64_t hash) {
  // Half full at most, so that a probe ends soon.
  if ((nodes_.size() + 1) * 2 > table_.size()) Grow();
  const auto up = parent.node == kNoNode ? kRootParent : static_cast<std::uint32_t>(parent.node);
  const std::size_t mask = table_.size() - 1;
  std::size_t at = PlaceOf(hash) & mask;
  for (;; at = (at + 1) & mask) {
    const TSlot& s = table_[at];
    if (s.node == kNoNode) break;
    if (s.parent == up && s.word == word) return TPlace{s.node, static_cast<std::uint32_t>(at)};
  }
  return Insert(at, parent, up, word, hash);
}

inline TNeighbourTree::TPlace TNeighbourTree::Insert(std::size_t at, TPlace parent, std::uint32_t up,
                                                     std::uint32_t word, std::uint64_t hash) {
  const auto node = static_cast<std::int32_t>(nodes_.size());
  const std::uint32_t length = parent.node == kNoNode ? 1 : nodes_[static_cast<std::size_t>(parent.node)].length + 1;
  table_[at] = TSlot{up, word, node, 0, 0, 0, PlaceOf(hash), 0};
  nodes_.push_back(TNode{static_cast<std::uint32_t>(at), length, -1, -1});
  return TPlace{node, static_cast<std::uint32_t>(at)};
}

inline void TNeighbourTree::CountAt(TPlace place, std::int32_t text, std::int32_t byte_position) {
  // The node's own record is read only for dispersion: counting stays in
  // the slot the walk down the tree has just read.
  TSlot& s = table_[place.slot];
  if (s.freq == 0) {
    s.freq = 1;
    s.n_files = 1;
    s.file_number = text;
    ++clusters_;
  } else {
    ++s.freq;
    if (s.file_number != text) {
      ++s.n_files;
      s.file_number = text;
    }
  }
  if (include_dispersion_) AddHit(place, text, byte_position);
}

// The dispersion of a cluster's occurrences over the corpus of stats (its
// texts in text-number order), cut into the settings' dispersion
// divisions; 0 without occurrences.
float ClusterDispersion(TCVStatsList& stats, const TNeighbourRec& e);

// Every variant of a pattern with one inner position replaced by the
// wildcard: lengths n down to 3, for each the gap positions 1 .. L-1 and
// the starts 0 .. n-L in that order. None for n <= 2.
class TGappedComb {
 public:
  void Generate(const TTypeRecArray& pattern);
  std::vector<TTypeRecArray> combis;
};

struct TPhraseFrame_Rec {
  std::vector<TCVBaseListObject*> linked_WL_entries;  // not owned
  std::int32_t frequency = 0;
  TTypeRecArray neighbour_pattern;
};

using TAddPhraseFrameToWordlist = std::function<void(const TPhraseFrame_Rec& frame)>;

// The frames counted over the gathered clusters.
class TPhraseFrameTree {
 public:
  TPhraseFrameTree(std::int32_t min_freq, TAddPhraseFrameToWordlist on_add);
  void AddGappedFrames(const TPhraseFrame_Rec& frame);
  // Hands each frame of more than one cluster and at least the minimum
  // frequency to the callback, in pattern order; answers how many.
  std::int32_t Walk() const;
  const std::map<TTypeRecArray, TPhraseFrame_Rec, TTypeArrayLess>& Frames() const { return frames_; }

 private:
  std::map<TTypeRecArray, TPhraseFrame_Rec, TTypeArrayLess> frames_;
  TGappedComb comb_;
  std::int32_t min_freq_;
  TAddPhraseFrameToWordlist on_add_;
};

class TPhraseFramesList {
 public:
  TPhraseFramesList() { Clear(); }
  void Clear();
  // A cluster e that became the word-list row entry.
  void AddANeighbourRec(TCVBaseListObject* entry, const TNeighbourRec& e);
  std::unique_ptr<TPhraseFrameTree> PhraseFrames(TAddPhraseFrameToWordlist on_add) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(frames_.size()); }
  const TPhraseFrame_Rec& Item(std::int32_t i) const { return frames_[static_cast<std::size_t>(i)]; }

  std::int32_t longest_inserted = 0, shortest_inserted = 2147483647;
  std::uint32_t lowest_inserted = 2147483647, highest_inserted = 0;
  std::int32_t min_freq = 0;

 private:
  std::vector<TPhraseFrame_Rec> frames_;
};

}  // namespace cv7
