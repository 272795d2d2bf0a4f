// What the index handler's cluster and relationship computations share
// with their callers: the pair record of one other word of a base word,
// the callbacks, the boundary rules of the token marks, and the tokens of
// an index held in memory for the walks.
//
// Boundary levels (clusters' boundary level, relationships' stop level):
// 0 none, 1 punctuation, 2 sentence, 3 to 5 paragraph (the marks do not
// tell paragraph, heading and section ends apart), 6 text end only. A text
// end always stops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "wordlist/index_files.h"
#include "wordlist/phrase_frames.h"

namespace cv7 {

class TIndexHandler;

// One other word met near a base word.
struct TPairRec {
  std::uint32_t word_type_number = 0;
  std::int32_t file_number = 0;  // text of its latest meeting
  std::int32_t n_files = 1;
  std::int32_t joint_freq_over_span = 0;
  std::vector<std::int32_t> joint_freqs;  // meetings by distance (span + 1 entries)
  std::vector<std::int32_t> gaps;         // the same, counted alongside
};

// The other words met near one base word, counted in flat arrays kept from
// base word to base word: a slot per other word in the order first met, its
// meetings by distance side by side, found through a table indexed by type
// number. No allocation a pair once the arrays have grown.
class TPairTally {
 public:
  // Ready for a base word whose others lie within width distances (0 ..
  // width - 1), among n_types types.
  void Start(std::size_t n_types, std::int32_t width);
  // One meeting of other word o at distance d (below the width) in text.
  void Add(std::uint32_t o, std::int32_t text, std::int32_t d);
  // The others met, in type-number order.
  const std::vector<std::uint32_t>& SortedOthers();
  // Meetings of other o (met) over every distance.
  std::int32_t Joint(std::uint32_t o) const;
  // Other o (met) as a pair record, its meetings summed; the record is the
  // tally's own and is refilled by the next call.
  const TPairRec& Record(std::uint32_t o);

 private:
  struct TMet {
    std::uint32_t word;
    std::int32_t file_number;
    std::int32_t n_files;
  };
  std::int32_t SlotOf(std::uint32_t o) const;

  std::int32_t width_ = 1;
  std::vector<std::int32_t> slot_of_;  // per type number: its slot, -1 when not met
  std::unordered_map<std::uint32_t, std::int32_t> beyond_;  // numbers past the types (a damaged index)
  std::vector<TMet> met_;
  std::vector<std::int32_t> counts_;  // width_ a slot
  std::vector<std::uint32_t> sorted_;
  TPairRec record_;
};

// A cluster found for base type t: the number of neighbour trees, this
// tree's index, the selected types and the walk position, the cluster and
// t's share of all tokens in per cent.
using TOnClusterAddToWordlist =
    std::function<void(TIndexHandler& index, const TIndexTypeRec& t, std::int32_t n_trees, std::int32_t tree_index,
                       std::int32_t node_count, std::int32_t walk_position, const TNeighbourRec& cluster, float p)>;
using TOnClustersDone = std::function<void(TIndexHandler& index)>;
// A pair with enough meetings: base type number, pair, base frequency.
using TOnClusterIdentified =
    std::function<void(TIndexHandler& index, std::uint32_t base, const TPairRec& pair, std::int32_t base_freq)>;

// A token ends a cluster (boundary level 0..6).
bool IsClusterBarrier(std::uint32_t marks, Byte level);
// Relationships stop at a token with these marks (stop level 0..6).
bool StopsRelationships(std::uint32_t marks, Byte level);

// Every type's word in UTF-16 laid end to end in one buffer, for the
// texts of a run's cluster rows: a row's words are read from one small
// table (the type's start and the next), not from a string object a type,
// and copied in a few wide moves, not a call to memmove a word.
class TClusterWords {
 public:
  // The words of types 0 .. n - 1, word(k) giving type k's.
  template <typename WordOf>
  void Build(std::size_t n, WordOf&& word) {
    Clear();
    ReserveReadied(starts_, n + 1);
    starts_.push_back(0);
    // Words held elsewhere are measured first, so that the buffer is made
    // once at its size rather than copied as it doubles.
    if constexpr (std::is_lvalue_reference_v<decltype(word(std::uint32_t{0}))>) {
      std::size_t total = kStep;
      for (std::size_t k = 0; k < n; ++k) total += word(static_cast<std::uint32_t>(k)).size();
      ReserveReadied(chars_, total);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const auto& w = word(static_cast<std::uint32_t>(k));
      chars_.insert(chars_.end(), w.begin(), w.end());
      starts_.push_back(chars_.size());
    }
    // A copy moves a whole step from a word's start, so the last word may
    // be read a step past its end.
    chars_.resize(chars_.size() + kStep, u'\0');
  }
  void Clear() {
    chars_.clear();
    chars_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
  }
  // Types the table holds (0 when it was not built).
  std::size_t Count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // The words of pattern nr joined by spaces, the wildcard as "*", written
  // from the start of room (grown when too small, never shrunk, so a run's
  // rows reuse it); answers the text's length. kNotInTable, with room
  // untouched, when a number is past the table.
  std::size_t Text(std::span<const std::uint32_t> nr, std::vector<char16_t>& room) const;
  static constexpr std::size_t kNotInTable = static_cast<std::size_t>(-1);

 private:
  static constexpr std::size_t kStep = 8;  // characters a move
  std::vector<char16_t> chars_;
  std::vector<std::size_t> starts_;
};

// The token records of an index read once in large blocks.
class TTokensInMemory {
 public:
  // False when a block cannot be read.
  bool Load(TTokenFileReader& reader);
  std::int64_t Count() const { return static_cast<std::int64_t>(recs_.size()); }
  // Record i; filler with every mark set past either end.
  const TTokensFileRec& At(std::int64_t i) const {
    return i >= 0 && i < Count() ? recs_[static_cast<std::size_t>(i)] : filler_;
  }

 private:
  // Read in full before it is looked at (not filled first), on huge pages
  // where the system gives them.
  TLargeBuffer<TTokensFileRec> recs_;
  TTokensFileRec filler_{0xFFFFFFFF, -1, -1, -1};
};

// The tokens as clusters read them, brought in once in large blocks and
// kept small: per token its type number with a flag for a boundary at the
// run's level (4 bytes, where a token record takes 16), the texts as runs
// of tokens, the byte places only when dispersion is wanted, and the places
// of every type's tokens in text order type by type. A type whose chain in
// the token records does not link exactly these places (the first place,
// each link, the end of the chain, no more places than its frequency) is
// marked, so that its chain is followed in the file instead, with the
// chain's own checks.
class TClusterTokens {
 public:
  static constexpr std::uint32_t kBarrier = 0x10000000;

  // False when a block cannot be read.
  bool Load(TTokenFileReader& reader, const std::vector<TIndexTypeRec>& types, Byte level, bool keep_byte_places);
  std::int64_t Count() const { return static_cast<std::int64_t>(cells_.size()); }
  // Type number (masked) of token i, kBarrier added when it ends a cluster.
  const std::uint32_t* Cells() const { return cells_.data(); }
  // The run of texts token i lies in (i within the tokens).
  std::size_t RunOf(std::int64_t i) const;
  // The same, run `hint` tried first (tokens met in text order mostly lie
  // in the run of the one before).
  std::size_t RunOf(std::int64_t i, std::size_t hint) const {
    if (hint < run_starts_.size() && run_starts_[hint] <= i && i < RunEnd(hint)) return hint;
    return RunOf(i);
  }
  std::int32_t RunText(std::size_t run) const { return run_texts_[run]; }
  // The first token past the run.
  std::int64_t RunEnd(std::size_t run) const {
    return run + 1 < run_starts_.size() ? run_starts_[run + 1] : Count();
  }
  // The byte place of token i (0 unless asked for at Load).
  std::int32_t BytePlace(std::int64_t i) const { return byte_places_.empty() ? 0 : byte_places_[i]; }
  // Asks for token i's cell to be brought near. The place is bounded by
  // arithmetic, not tested: g++ 12 drops a prefetch under such a test.
  void Prefetch(std::int64_t i) const {
    __builtin_prefetch(cells_.data() + std::min<std::uint64_t>(static_cast<std::uint64_t>(i), cells_.size()));
  }
  // Empty for a type whose chain must be followed.
  std::span<const std::uint32_t> PlacesOf(std::uint32_t k) const;
  bool Linked(std::uint32_t k) const { return k < linked_.size() && linked_[k] != 0; }

 private:
  void GatherPlaces(const std::vector<TIndexTypeRec>& types, const std::vector<std::int64_t>& chain_ends);

  // Written in full before they are read, on huge pages where the system
  // gives them: the cells are read at random, one type's places after another.
  template <typename T>
  using TArray = std::vector<T, TLargeArrayAllocator<T, true>>;
  TArray<std::uint32_t> cells_;
  std::vector<std::int64_t> run_starts_;  // first token of each run of one text
  std::vector<std::int32_t> run_texts_;
  TArray<std::int32_t> byte_places_;
  TArray<std::uint32_t> places_;
  std::vector<std::int64_t> starts_;  // type k's places: starts_[k] .. starts_[k + 1]
  std::vector<std::uint8_t> linked_;
};

}  // namespace cv7
