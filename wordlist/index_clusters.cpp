// The index handler's clusters and relationships: both select word types,
// walk each selected type's token chain in the tokens held in memory, and
// look at the tokens around every occurrence (clusters from it, pairs within
// the span).
#include "wordlist/index_clusters.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/collation.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/worker_effects.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "wordlist/index_handler.h"

namespace cv7 {

namespace {

constexpr std::int64_t kLoadBlock = 1 << 16;
// Token records a read when they are taken down to cells: 64 KiB, read
// straight from the file into one block kept for the whole load.
constexpr std::int64_t kCellsBlock = 1 << 12;
// How far ahead of the occurrence being counted its successors' tokens are
// fetched, and (nearer, once their tokens have come) their words read and
// their places in the tree fetched; the words read wait in a ring.
constexpr std::size_t kTokensAhead = 16, kTreeAhead = 8, kStartsAhead = 16;
static_assert(kTreeAhead < kStartsAhead);

// A start's words up to the largest cluster size and the tree's hash of
// each of their prefixes.
struct TStartWords {
  std::int32_t longest = 0;
  std::array<std::uint32_t, kMaxTokensAtOnce> words;
  std::array<std::uint64_t, kMaxTokensAtOnce> hashes;
};
constexpr char kClusterProblem[] = "AddNGram cluster problem";

// Workers enough to keep ahead of the calling thread when it hands every
// cluster on as a row: handing a row on takes about as long as counting it,
// so two workers keep up with it and a third covers a block of frequent
// types; more would mostly wait, each with trees grown to the largest type
// it met (megabytes of fresh memory a worker, each page dear on a virtual
// machine, and freed at the end with every thread's page tables flushed).
constexpr std::size_t kWorkersForRows = 3;

// The threads the clusters of the selected types are counted on: as many as
// the worker setting asks, at most one a type (and kWorkersForRows when the
// rows are handed on), and 1 (the calling thread alone) when a type's places
// are not all in memory, as its chain is then followed through the index's
// one reader.
std::int32_t ClusterWorkers(const TClusterTokens& tokens, const std::vector<std::uint32_t>& selected,
                            bool rows_wanted) {
  if (selected.size() < 2) return 1;
  std::size_t most = std::min<std::size_t>(static_cast<std::size_t>(WorkerThreadsToUse()), selected.size());
  if (rows_wanted) most = std::min(most, kWorkersForRows);
  const auto workers = static_cast<std::int32_t>(most);
  if (workers < 2) return 1;
  for (std::uint32_t k : selected)
    if (!tokens.Linked(k)) return 1;
  return workers;
}

// The trees a type's clusters are counted into: one for each text, or one
// for all.
std::vector<TNeighbourTree> ClusterTrees(const TWordlistIndexSettingsRec32& settings, std::int32_t n_trees) {
  std::vector<TNeighbourTree> trees;
  trees.reserve(static_cast<std::size_t>(n_trees));
  for (std::int32_t i = 0; i < n_trees; ++i)
    trees.emplace_back(settings.IncludeDispersion(), std::max(1, settings.MinFrequency()), settings.MinClusterSize(),
                       settings.MaxClusterSize());
  return trees;
}

// Follows type k's chain through the tokens held in memory; visit(at)
// answers false to stop early. False when the chain leaves its bounds:
// it must move forward, stay among the tokens, carry k and end within the
// type's frequency.
template <typename Visit>
bool WalkChainInMemory(const TTokensInMemory& tokens, const TIndexTypeRec& r, std::uint32_t k, Visit&& visit) {
  std::int64_t at = r.first_token_place;
  for (std::int32_t seen = 0; at >= 0; ++seen) {
    if (seen >= r.freq || at >= tokens.Count()) return false;
    const TTokensFileRec& t = tokens.At(at);
    if (TypeRecWithoutTextMarker(t.word_type_number) != k) return false;
    if (!visit(at)) return true;
    if (t.next_known_token >= 0 && t.next_known_token <= at) return false;
    at = t.next_known_token;
  }
  return true;
}

// The same walk through the file, one record at a time: only for a type
// whose chain does not match the places gathered.
template <typename Visit>
bool WalkChainInFile(TTokenFileReader& reader, const TIndexTypeRec& r, std::uint32_t k, Visit&& visit) {
  std::int64_t at = r.first_token_place;
  for (std::int32_t seen = 0; at >= 0; ++seen) {
    TTokensFileRec t;
    if (seen >= r.freq || !reader.ReadTokenRec(at, t)) return false;
    if (TypeRecWithoutTextMarker(t.word_type_number) != k) return false;
    if (!visit(at)) return true;
    if (t.next_known_token >= 0 && t.next_known_token <= at) return false;
    at = t.next_known_token;
  }
  return true;
}

bool StopListLoaded() { return LemmatiserListDetails(current_tool_var, kStopListKind).loaded; }

// The stop-list test of a pair: 1 its first word, 2 its second, 3 either.
bool PairStopListed(Byte test, WideView first, WideView second) {
  const bool first_tested = test == 1 || test == 3;
  const bool second_tested = test == 2 || test == 3;
  return (first_tested && FoundInTheList(current_tool_var, first, kStopListKind)) ||
         (second_tested && FoundInTheList(current_tool_var, second, kStopListKind));
}

bool ClusterSizesUsable(const TWordlistIndexSettingsRec32& s) {
  return s.MinClusterSize() >= 1 && s.MinClusterSize() <= s.MaxClusterSize() &&
         s.MaxClusterSize() <= kMaxTokensAtOnce;
}

}  // namespace

bool IsClusterBarrier(std::uint32_t marks, Byte level) {
  if (HasNoTextMarker(marks)) return false;
  if (HasTextEndMarker(marks)) return true;
  switch (level) {
    case 1:
      return true;
    case 2:
      return HasSentenceMarker(marks) || HasParagraphMarker(marks);
    case 3:
    case 4:
    case 5:
      return HasParagraphMarker(marks);
    default:
      return false;
  }
}

bool StopsRelationships(std::uint32_t marks, Byte level) {
  if (HasTextEndMarker(marks)) return true;
  switch (level) {
    case 1:
      return HasPunctuationMarker(marks);
    case 2:
      return HasSentenceMarker(marks);
    case 3:
    case 4:
    case 5:
      return HasParagraphMarker(marks);
    default:
      return false;
  }
}

bool TTokensInMemory::Load(TTokenFileReader& reader) {
  recs_ = TLargeBuffer<TTokensFileRec>(static_cast<std::size_t>(reader.Count()));
  for (std::int64_t from = 0; from < reader.Count(); from += kLoadBlock) {
    MyYieldProcess();
    const auto n = static_cast<std::size_t>(std::min(kLoadBlock, reader.Count() - from));
    if (!reader.ReadBlock(from, std::span<TTokensFileRec>(recs_.data() + from, n))) {
      recs_ = TLargeBuffer<TTokensFileRec>();
      return false;
    }
  }
  return true;
}

bool TClusterTokens::Load(TTokenFileReader& reader, const std::vector<TIndexTypeRec>& types, Byte level,
                          bool keep_byte_places) {
  const std::size_t n_types = types.size();
  const std::int64_t count = reader.Count();
  cells_.clear();
  cells_.resize(static_cast<std::size_t>(count));
  run_starts_.clear();
  run_texts_.clear();
  byte_places_.clear();
  byte_places_.resize(keep_byte_places ? static_cast<std::size_t>(count) : 0);
  starts_.assign(n_types + 1, 0);
  linked_.assign(n_types, 1);
  // The link each type's last token so far points to: the next place must be it.
  std::vector<std::int64_t> expected(n_types);
  for (std::size_t k = 0; k < n_types; ++k) expected[k] = types[k].first_token_place;
  std::vector<TTokensFileRec> block(static_cast<std::size_t>(std::min(kCellsBlock, count)));
  for (std::int64_t from = 0; from < count; from += kCellsBlock) {
    if ((from & (kLoadBlock - 1)) == 0) MyYieldProcess();
    const auto n = static_cast<std::size_t>(std::min(kCellsBlock, count - from));
    if (!reader.ReadBlock(from, std::span<TTokensFileRec>(block.data(), n))) {
      cells_.clear();
      return false;
    }
    for (std::size_t j = 0; j < n; ++j) {
      const TTokensFileRec& r = block[j];
      const std::int64_t i = from + static_cast<std::int64_t>(j);
      const std::uint32_t k = TypeRecWithoutTextMarker(r.word_type_number);
      cells_[static_cast<std::size_t>(i)] = k | (IsClusterBarrier(r.word_type_number, level) ? kBarrier : 0);
      if (run_texts_.empty() || run_texts_.back() != r.file_number) {
        run_starts_.push_back(i);
        run_texts_.push_back(r.file_number);
      }
      if (keep_byte_places) byte_places_[static_cast<std::size_t>(i)] = r.file_byte_position;
      if (k >= n_types) continue;
      ++starts_[k + 1];
      if (expected[k] != i) linked_[k] = 0;
      expected[k] = r.next_known_token;
    }
  }
  GatherPlaces(types, expected);
  return true;
}

void TClusterTokens::GatherPlaces(const std::vector<TIndexTypeRec>& types, const std::vector<std::int64_t>& chain_ends) {
  const std::size_t n_types = types.size();
  places_.clear();
  // Places are 32-bit: an index holds fewer tokens than that.
  if (Count() > static_cast<std::int64_t>(UINT32_MAX)) {
    linked_.assign(n_types, 0);
    return;
  }
  for (std::size_t k = 0; k < n_types; ++k) {
    if (chain_ends[k] != -1 || starts_[k + 1] > std::max(0, types[k].freq)) linked_[k] = 0;
    starts_[k + 1] += starts_[k];
  }
  places_.resize(static_cast<std::size_t>(starts_[n_types]));
  std::vector<std::int64_t> fill(starts_.begin(), starts_.end() - 1);
  for (std::int64_t i = 0; i < Count(); ++i) {
    const std::uint32_t k = cells_[static_cast<std::size_t>(i)] & kIndexTypeMask;
    if (k < n_types) places_[static_cast<std::size_t>(fill[k]++)] = static_cast<std::uint32_t>(i);
  }
}

std::size_t TClusterTokens::RunOf(std::int64_t i) const {
  const auto after = std::upper_bound(run_starts_.begin(), run_starts_.end(), i);
  return static_cast<std::size_t>(after - run_starts_.begin()) - 1;
}

std::span<const std::uint32_t> TClusterTokens::PlacesOf(std::uint32_t k) const {
  if (!Linked(k)) return {};
  return {places_.data() + starts_[k], static_cast<std::size_t>(starts_[k + 1] - starts_[k])};
}

// ---------------------------------------------------------------------------
// Selecting types
// ---------------------------------------------------------------------------

void TIndexHandler::AddToItemsToProcess(WideView w) {
  ItemsToProcess.push_back(UpperCaseLocale(text_settings_.LocaleId(), w));
}

std::vector<std::uint32_t> TIndexHandler::SelectedTypes(float max_percent, bool leave_out_stop_listed) {
  const bool omit_numbers = IndexSettings.Association().OmitNumbers();
  const bool process_all = IndexSettings.ProcessAll();
  const bool by_word = omit_numbers || !process_all || leave_out_stop_listed;
  const std::int32_t min_freq = std::max(1, IndexSettings.MinFrequency());
  const LCID lcid = text_settings_.LocaleId();
  std::unordered_set<WideString> items;
  if (!process_all)
    for (const WideString& w : ItemsToProcess) items.insert(UpperCaseLocale(lcid, w));
  const double total = std::max<double>(1.0, TotalTokensInIndex);
  std::vector<std::uint32_t> selected;
  for (std::int32_t k = 0; k < TypeCount(); ++k) {
    const TIndexTypeRec& r = types_.recs[static_cast<std::size_t>(k)];
    if (by_word) {
      const WideString w = WordFromWordType(static_cast<std::uint32_t>(k));
      if (omit_numbers && w.find(u'#') != WideString::npos) {
        HashNumber = k;
        continue;
      }
      if (leave_out_stop_listed && FoundInTheList(current_tool_var, w, kStopListKind)) continue;
      if (!process_all && !items.contains(UpperCaseLocale(lcid, w))) continue;
    }
    const auto p = static_cast<float>(r.freq * 100.0 / total);
    if (r.freq >= min_freq && p <= max_percent) selected.push_back(static_cast<std::uint32_t>(k));
  }
  // The walk goes in word order. The keys lie end to end in one buffer,
  // not in a string each.
  std::string keys;
  std::vector<std::size_t> key_starts(selected.size() + 1, 0);
  const LocaleCollator& collator = CollatorFor(lcid);
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const WideString& w = types_.words[selected[i]];
    if (unicode_)
      collator.AppendKey(w, keys);
    else
      keys += KeyOf(w);
    key_starts[i + 1] = keys.size();
  }
  const auto key = [&keys, &key_starts](std::size_t i) {
    return std::string_view(keys).substr(key_starts[i], key_starts[i + 1] - key_starts[i]);
  };
  std::vector<std::size_t> order(selected.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<std::uint32_t> out(selected.size());
  for (std::size_t i = 0; i < order.size(); ++i) out[i] = selected[order[i]];
  return out;
}

// ---------------------------------------------------------------------------
// Clusters
// ---------------------------------------------------------------------------

bool TIndexHandler::ComputeClusters() {
  HashNumber = -1;
  ClustersComputed = false;
  fMost_frequent_cluster = 0;
  if (!fOk || fIndexMode < ifom_read_only || !ClusterSizesUsable(IndexSettings)) return false;
  UsingStopList = StopListLoaded();
  if (unicode_)
    cluster_words_.Build(types_.words.size(), [this](std::uint32_t k) -> const WideString& { return types_.words[k]; });
  else
    cluster_words_.Build(types_.words.size(), [this](std::uint32_t k) { return WordFromWordType(k); });
  const bool ok = GuardedCall("TIndexHandler::ComputeClusters", false, [&] {
    TClusterTokens tokens;
    std::vector<std::uint32_t> selected;
    if (!LoadAndSelect(tokens, selected)) {
      HashNumber = -1;
      return false;
    }
    const std::int32_t n_trees =
        IndexSettings.ClustersPerText() ? (fStats != nullptr ? fStats->Count() : 0) : 1;
    if (n_trees < 1) throw std::runtime_error(kClusterProblem);
    if (const std::int32_t workers = ClusterWorkers(tokens, selected, static_cast<bool>(fOnClusterAddToWordlist));
        workers > 1) {
      // The calling thread takes a fresh 2 MiB block for rows and their
      // words every few milliseconds while the workers count: a run 5 s
      // after the one before spent half its time in the first writes to
      // them.
      const TBlocksCommittedAhead rows_memory(kRowBlocksAhead);
      ClustersOnWorkers(tokens, selected, n_trees, workers);
      return true;
    }
    // One set of trees serves every type: each keeps the room it grew.
    std::vector<TNeighbourTree> trees = ClusterTrees(IndexSettings, n_trees);
    for (std::size_t i = 0; i < selected.size() && panic_mode < 2; ++i)
      if (!ClustersOfType(tokens, trees, selected[i], static_cast<std::int32_t>(i) + 1,
                          static_cast<std::int32_t>(selected.size())))
        return false;
    return true;
  });
  if (ok && fOnClustersDoneFindPhrases) fOnClustersDoneFindPhrases(*this);
  cluster_words_.Clear();
  ClustersComputed = ok;
  return ok;
}

bool TIndexHandler::LoadAndSelect(TClusterTokens& tokens, std::vector<std::uint32_t>& selected) {
  const auto load = [&] {
    return tokens.Load(reader_, types_.recs, IndexSettings.ClusterBoundaryLevel(), IndexSettings.IncludeDispersion());
  };
  const auto select = [&] { selected = SelectedTypes(IndexSettings.ClusterMaxPercent(), UsingStopList); };
  if (WorkerThreadsToUse() < 2) {
    if (!load()) return false;
    select();
    return true;
  }
  // The walk's order (a collation key for every selected word) is worked
  // out on a second thread while this one reads the tokens (and runs the
  // yield hook): the two share nothing but the types, which neither
  // changes. The second thread is joined whatever happens here, and its
  // failure raised on this one.
  std::exception_ptr select_failed;
  struct TJoin {
    std::thread thread;
    ~TJoin() { thread.join(); }
  };
  bool loaded = false;
  {
    const TJoin selecting{std::thread([&] {
      try {
        select();
      } catch (...) {
        select_failed = std::current_exception();
      }
    })};
    loaded = load();
  }
  if (select_failed) std::rethrow_exception(select_failed);
  return loaded;
}

namespace {

// Counts the clusters around the occurrences of one word type into the trees
// (one for each text, or one for all).
class TTypeClusterCounter {
 public:
  TTypeClusterCounter(const TClusterTokens& tokens, std::vector<TNeighbourTree>& trees,
                      const TWordlistIndexSettingsRec32& settings)
      : tokens_(tokens),
        trees_(trees),
        cells_(tokens.Cells()),
        count_(tokens.Count()),
        n_trees_(static_cast<std::int32_t>(trees.size())),
        size_min_(settings.MinClusterSize()),
        size_max_(settings.MaxClusterSize()),
        per_text_(settings.ClustersPerText()),
        process_all_(settings.ProcessAll()),
        limit_(settings.TimeLimitSeconds()) {}

  // With every cluster counted from each occurrence (no start counted twice
  // to spare), and one tree: the places are known ahead, so the tokens of
  // later ones are fetched while earlier ones are counted; nearer ones,
  // whose tokens have come, have their words read and the places of their
  // prefixes in the tree fetched in turn, and are counted from what was
  // read then.
  bool CanCountAhead() const { return process_all_ && n_trees_ == 1; }
  void CountAhead(std::span<const std::uint32_t> at) {
    TNeighbourTree& tree = trees_.front();
    for (std::size_t i = 0; i < std::min(kTreeAhead, at.size()); ++i) ReadAhead(tree, at, i);
    // Every start is an occurrence of k: its first word is k.
    TNeighbourTree::TPlace first;
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (i + kTokensAhead < at.size()) tokens_.Prefetch(at[i + kTokensAhead]);
      if (i + kTreeAhead < at.size()) ReadAhead(tree, at, i + kTreeAhead);
      if (!GoOn()) break;
      ClustersFrom(at[i], 1, starts_[i % kStartsAhead], &first);
    }
  }

  // The occurrences at the places gathered, one at a time.
  void CountAtPlaces(std::span<const std::uint32_t> at) {
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (i + kTokensAhead < at.size()) tokens_.Prefetch(at[i + kTokensAhead]);
      if (!CountOccurrence(at[i])) break;
    }
  }

  // The clusters that reach the occurrence at `at`; false to stop.
  bool CountOccurrence(std::int64_t at) {
    if (!GoOn()) return false;
    TStartWords& words = starts_[0];
    if (process_all_) {
      ReadStart(at, words);
      ClustersFrom(at, 1, words, nullptr);
      return true;
    }
    // Each start once, for the first occurrence at or after it.
    for (std::int64_t s = std::max<std::int64_t>({at - size_max_ + 1, next_start_, 0}); s <= at; ++s) {
      ReadStart(s, words);
      ClustersFrom(s, static_cast<std::int32_t>(at - s + 1), words, nullptr);
    }
    next_start_ = at + 1;
    return true;
  }

 private:
  bool GoOn() const {
    if (panic_mode >= 2) return false;
    return !(limit_ > 0 && std::chrono::steady_clock::now() - started_ > std::chrono::seconds(limit_));
  }

  void ReadAhead(TNeighbourTree& tree, std::span<const std::uint32_t> at, std::size_t i) {
    TStartWords& w = starts_[i % kStartsAhead];
    ReadStart(at[i], w);
    tree.PrefetchHashes(std::span<const std::uint64_t>(w.hashes.data(), static_cast<std::size_t>(w.longest)));
  }

  // The words from start s up to the largest size, ending on a barrier or
  // at the last token (a cluster may end on a barrier but not run past
  // one), with the tree's hash of each of their prefixes.
  void ReadStart(std::int64_t s, TStartWords& w) const {
    const auto room = static_cast<std::int32_t>(std::min<std::int64_t>(size_max_, count_ - s));
    std::uint64_t hash = TNeighbourTree::kFirstHash;
    w.longest = room;
    for (std::int32_t i = 0; i < room; ++i) {
      const std::uint32_t c = cells_[s + i];
      const std::uint32_t word = c & kIndexTypeMask;
      hash = TNeighbourTree::NextHash(hash, word);
      w.words[static_cast<std::size_t>(i)] = word;
      w.hashes[static_cast<std::size_t>(i)] = hash;
      if (c & TClusterTokens::kBarrier) {
        w.longest = i + 1;
        break;
      }
    }
  }

  // The clusters from start s (its words w) of at least `needed` tokens (a
  // cluster must reach the occurrence it was found from), all within the
  // text of s. first, when given, keeps the node of the first word, the
  // same for every start of the caller's: a walk that counts no one-word
  // cluster begins below it.
  void ClustersFrom(std::int64_t s, std::int32_t needed, const TStartWords& w, TNeighbourTree::TPlace* first) {
    MyYieldProcess();
    const std::int32_t shortest = std::max(size_min_, needed);
    if (w.longest < shortest) return;
    if (s < run_from_ || s >= run_to_) EnterRunOf(s);
    const std::int32_t tree_index = per_text_ ? run_text_ - 1 : 0;
    if (tree_index < 0 || tree_index >= n_trees_) {
      for (std::int32_t n = shortest; n <= w.longest; ++n)
        if (WithinText(s, n)) throw std::runtime_error(kClusterProblem);
      return;
    }
    CountInTree(trees_[static_cast<std::size_t>(tree_index)], s, shortest, w, first);
  }

  // Starts come in text order, so the next one mostly lies in the run of
  // texts of the one before and is placed by two comparisons.
  void EnterRunOf(std::int64_t s) {
    const std::size_t run = tokens_.RunOf(s, run_hint_);
    run_hint_ = run;
    run_from_ = run == 0 ? 0 : tokens_.RunEnd(run - 1);
    run_to_ = tokens_.RunEnd(run);
    run_text_ = tokens_.RunText(run);
  }

  // Whether the n tokens from s lie in the text of s.
  bool WithinText(std::int64_t s, std::int32_t n) const {
    const std::int64_t last = s + n - 1;
    return last < run_to_ || tokens_.RunText(tokens_.RunOf(last)) == run_text_;
  }

  // The sizes are nested, so one walk down the tree counts them all.
  void CountInTree(TNeighbourTree& tree, std::int64_t s, std::int32_t shortest, const TStartWords& w,
                   TNeighbourTree::TPlace* first) {
    const std::int32_t byte_place = tokens_.BytePlace(s);
    TNeighbourTree::TPlace place;
    std::int32_t n = 1;
    if (first != nullptr && shortest > 1) {
      // Only the node is kept: the slot moves when the table grows, and
      // nothing is counted at it here.
      if (first->node == TNeighbourTree::kNoNode) first->node = tree.Step(place, w.words[0], w.hashes[0]).node;
      place.node = first->node;
      n = 2;
    }
    for (; n <= w.longest; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      place = tree.Step(place, w.words[i], w.hashes[i]);
      if (n >= shortest && WithinText(s, n)) tree.CountAt(place, run_text_, byte_place);
    }
  }

  const TClusterTokens& tokens_;
  std::vector<TNeighbourTree>& trees_;
  const std::uint32_t* cells_;
  std::int64_t count_;
  std::int32_t n_trees_;
  std::int32_t size_min_;
  std::int32_t size_max_;
  bool per_text_;
  bool process_all_;
  std::uint32_t limit_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  // The run of texts of the start before, [run_from_, run_to_), and its text.
  std::size_t run_hint_ = 0;
  std::int64_t run_from_ = 0, run_to_ = 0;
  std::int32_t run_text_ = 0;
  std::int64_t next_start_ = 0;
  std::array<TStartWords, kStartsAhead> starts_;
};

// Hands the type's clusters of at least min_freq occurrences to the word
// list, tree by tree.
void ReportTypeClusters(TIndexHandler& handler, const TIndexTypeRec& t, std::vector<TNeighbourTree>& trees,
                        std::int32_t min_freq, std::int32_t selected, std::int32_t walk_position, float share) {
  const auto n_trees = static_cast<std::int32_t>(trees.size());
  for (std::int32_t i = 0; i < n_trees; ++i) {
    TNeighbourTree& tree = trees[static_cast<std::size_t>(i)];
    if (tree.Count() == 0) continue;
    const std::span<const std::int32_t> kept = tree.Walk();
    handler.fMost_frequent_cluster = std::max(handler.fMost_frequent_cluster, tree.MostFrequentCluster());
    if (!handler.fOnClusterAddToWordlist) continue;
    for (std::int32_t c : kept) {
      const TNeighbourRec& r = tree.Record(c);
      if (r.freq >= min_freq)
        handler.fOnClusterAddToWordlist(handler, t, n_trees, i, selected, walk_position, r, share);
    }
  }
}

}  // namespace

bool TIndexHandler::ClustersOfType(const TClusterTokens& tokens, std::vector<TNeighbourTree>& trees, std::uint32_t k,
                                   std::int32_t walk_position, std::int32_t selected) {
  const TIndexTypeRec& t = types_.recs[k];
  const auto p = static_cast<float>(t.freq * 100.0 / std::max<double>(1.0, TotalTokensInIndex));
  const std::int32_t min_freq = std::max(1, IndexSettings.MinFrequency());
  for (TNeighbourTree& tree : trees) tree.Reset();
  TTypeClusterCounter counter(tokens, trees, IndexSettings);
  if (tokens.Linked(k) && counter.CanCountAhead()) {
    counter.CountAhead(tokens.PlacesOf(k));
  } else if (tokens.Linked(k)) {
    counter.CountAtPlaces(tokens.PlacesOf(k));
  } else if (!WalkChainInFile(reader_, t, k, [&counter](std::int64_t at) { return counter.CountOccurrence(at); })) {
    return false;
  }
  ReportTypeClusters(*this, t, trees, min_freq, selected, walk_position, p);
  return true;
}

namespace {

// The clusters of one block of types as a worker found them, kept until the
// block's turn. Every row lies in the block's shared arrays, and a block
// taken by the calling thread goes back to the workers emptied with its
// room kept: blocks are of a like size, so a run fills a few blocks' worth
// of fresh memory rather than the room of every type's rows, which on a
// machine where a first touch of a page is dear costs more than counting.
struct TBlockClusters {
  // A row's words run from the end of the row before's (the block's start
  // for its first), its hits likewise.
  struct TRow {
    std::int32_t freq;
    std::int32_t n_files;
    std::int32_t file_number;
    std::uint32_t words_to;
  };
  // Kept beside the rows only where a run has several trees or keeps hits.
  struct TRowMore {
    std::int32_t tree;
    std::uint32_t hits_to;
  };
  struct TType {
    std::uint32_t rows_to = 0;
    std::int32_t most_frequent = 0;
    // What the counting would have done on the calling thread (a log line),
    // in order.
    std::vector<std::function<void()>> effects;
    std::exception_ptr failure;
  };
  // The arrays double while a worker fills them, and a fresh buffer is
  // committed in one call before it is filled or copied into, not faulted
  // in 4 KiB at a time (hundreds of faults a run, each dear on a virtual
  // machine).
  template <typename T>
  using TFilled = std::vector<T, TLargeArrayAllocator<T, false, true>>;
  std::vector<TType> types;
  TFilled<TRow> rows;
  TFilled<TRowMore> more;
  TFilled<std::uint32_t> words;
  TFilled<T2_longint_rec> hits;

  void Clear() {
    types.clear();
    rows.clear();
    more.clear();
    words.clear();
    hits.clear();
  }
};

class TEffectsInto final : public IDeferredEffects {
 public:
  explicit TEffectsInto(std::vector<std::function<void()>>& into) : into_(into) {}
  void Defer(std::function<void()> effect) override { into_.push_back(std::move(effect)); }

 private:
  std::vector<std::function<void()>>& into_;
};

// Room for `more` elements past the end of v, doubling: a block's arrays
// grow to their size in a few steps, not an element at a time.
template <typename T, typename A>
void RoomFor(std::vector<T, A>& v, std::size_t more) {
  if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// The trees' clusters as ReportTypeClusters walks them, appended to the
// block as the rows of its last type.
void CollectTypeClusters(std::vector<TNeighbourTree>& trees, std::int32_t min_freq, bool rows_wanted, bool keep_more,
                         TBlockClusters& out) {
  TBlockClusters::TType& type = out.types.back();
  for (std::size_t i = 0; i < trees.size(); ++i) {
    TNeighbourTree& tree = trees[i];
    if (tree.Count() == 0) continue;
    const std::span<const std::int32_t> kept = tree.Walk();
    type.most_frequent = std::max(type.most_frequent, tree.MostFrequentCluster());
    if (!rows_wanted) continue;
    RoomFor(out.rows, kept.size());
    if (keep_more) RoomFor(out.more, kept.size());
    RoomFor(out.words, kept.size() * static_cast<std::size_t>(tree.SizeMax()));
    for (std::int32_t c : kept) {
      const TNeighbourRec& r = tree.Record(c);
      if (r.freq < min_freq) continue;
      out.words.insert(out.words.end(), r.neighbours.begin(), r.neighbours.end());
      out.rows.push_back(TBlockClusters::TRow{r.freq, r.neighbour_n_files, r.file_number,
                                              static_cast<std::uint32_t>(out.words.size())});
      if (keep_more) {
        out.hits.insert(out.hits.end(), r.hits_info.begin(), r.hits_info.end());
        out.more.push_back(
            TBlockClusters::TRowMore{static_cast<std::int32_t>(i), static_cast<std::uint32_t>(out.hits.size())});
      }
    }
  }
  type.rows_to = static_cast<std::uint32_t>(out.rows.size());
}

}  // namespace

// The workers take the types in blocks, in order, each into trees of its
// own, and run at most a few blocks ahead of the calling thread, which takes
// each type's clusters at its turn: the rows, the largest frequency, a log
// line and a failure come as the one-thread walk gives them. Most types are
// rare and count in microseconds, so the threads meet once a block (types
// of some thousands of places together), not once a type. The calling
// thread runs the yield hook while it waits and ends the walk on a stop
// (panic_mode 2), as the one-thread walk does between types; every worker
// is joined before this returns, whatever happened.
void TIndexHandler::ClustersOnWorkers(const TClusterTokens& tokens, const std::vector<std::uint32_t>& selected,
                                      std::int32_t n_trees, std::int32_t workers) {
  const std::size_t n = selected.size();
  // The first blocks are small and the next ones twice the size of the one
  // before, up to the full size: the calling thread, which waits for the
  // first, starts handing rows on sooner.
  constexpr std::size_t kFirstBlockPlaces = 1 << 10, kBlockPlaces = 1 << 14, kBlockTypes = 512;
  std::vector<std::size_t> block_from{0};
  // A block of a frequent type holds many full blocks' places and is
  // counted by one worker: it is started as many blocks early, so that it
  // is ready at its turn. The workers take the blocks in the order of their
  // start (block number less that lead), which a block may reach once the
  // calling thread has taken all but `ahead` blocks before it.
  std::vector<std::size_t> start;
  std::size_t places = 0, block_places = kFirstBlockPlaces;
  for (std::size_t i = 0; i < n; ++i) {
    places += tokens.PlacesOf(selected[i]).size();
    if (places >= block_places || i + 1 - block_from.back() >= kBlockTypes || i + 1 == n) {
      const std::size_t b = block_from.size() - 1;
      start.push_back(b - std::min(b, places / kBlockPlaces));
      block_from.push_back(i + 1);
      places = 0;
      block_places = std::min(2 * block_places, kBlockPlaces);
    }
  }
  const std::size_t n_blocks = block_from.size() - 1;
  std::vector<std::size_t> order(n_blocks);
  for (std::size_t b = 0; b < n_blocks; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&start](std::size_t a, std::size_t b) { return start[a] < start[b]; });
  const std::size_t ahead = 2 * static_cast<std::size_t>(workers);
  const std::int32_t min_freq = std::max(1, IndexSettings.MinFrequency());
  const bool rows_wanted = static_cast<bool>(fOnClusterAddToWordlist);
  const TWordlistIndexSettingsRec32 settings = IndexSettings;
  const bool keep_more = n_trees > 1 || settings.IncludeDispersion();
  using TBlock = TBlockClusters;

  std::mutex mutex;
  std::condition_variable done_one, room;
  std::map<std::size_t, TBlock> done;
  // Blocks the calling thread has taken, emptied with their room kept: a
  // block's rows fill megabytes, which would otherwise be taken fresh (and
  // faulted in page by page) again and again.
  std::vector<TBlock> spare;
  std::size_t next = 0;   // the place in `order` of the next block a worker takes
  std::size_t taken = 0;  // the blocks the calling thread has taken
  bool stop = false;

  const auto work = [&] {
    std::vector<TNeighbourTree> trees;
    for (;;) {
      std::size_t b = 0;
      TBlock block;
      {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return stop || next >= n_blocks || start[order[next]] < taken + ahead; });
        if (stop || next >= n_blocks) return;
        b = order[next++];
        if (!spare.empty()) {
          block = std::move(spare.back());
          spare.pop_back();
        }
      }
      block.types.reserve(block_from[b + 1] - block_from[b]);
      for (std::size_t i = block_from[b]; i < block_from[b + 1]; ++i) {
        if (panic_mode >= 2) break;
        TBlockClusters::TType& result = block.types.emplace_back();
        try {
          TEffectsInto effects(result.effects);
          const TScopedDeferredEffects deferred(&effects);
          // Made with the first type, so that a failure to make them is
          // that type's failure, met at its turn.
          if (trees.empty()) trees = ClusterTrees(settings, n_trees);
          for (TNeighbourTree& tree : trees) tree.Reset();
          TTypeClusterCounter counter(tokens, trees, settings);
          if (counter.CanCountAhead())
            counter.CountAhead(tokens.PlacesOf(selected[i]));
          else
            counter.CountAtPlaces(tokens.PlacesOf(selected[i]));
          CollectTypeClusters(trees, min_freq, rows_wanted, keep_more, block);
        } catch (...) {
          result.failure = std::current_exception();
          // The rows are handed on no further than this type's turn.
          result.rows_to = static_cast<std::uint32_t>(block.rows.size());
        }
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace(b, std::move(block));
      }
      done_one.notify_one();
    }
  };

  // Whatever happens below, the workers are told to stop and joined before
  // what they share goes.
  struct TStopAndJoin {
    std::mutex& mutex;
    bool& stop;
    std::condition_variable& room;
    std::vector<std::thread> threads;
    ~TStopAndJoin() {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      room.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } started{mutex, stop, room, {}};
  for (std::int32_t w = 0; w < workers; ++w) started.threads.emplace_back(work);

  const double total = std::max<double>(1.0, TotalTokensInIndex);
  TNeighbourRec record;
  for (std::size_t b = 0; b < n_blocks && panic_mode < 2; ++b) {
    TBlock block;
    bool arrived = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        if (const auto it = done.find(b); it != done.end()) {
          block = std::move(it->second);
          done.erase(it);
          arrived = true;
          break;
        }
        if (panic_mode >= 2) break;
        done_one.wait_for(lock, std::chrono::milliseconds(10));
        lock.unlock();
        MyYieldProcess();
        lock.lock();
      }
    }
    if (!arrived) break;
    // A block a worker left on a stop holds fewer types than it was given.
    std::size_t row = 0;
    std::uint32_t words_from = 0, hits_from = 0;
    for (std::size_t j = 0; j < block.types.size() && panic_mode < 2; ++j) {
      const TBlockClusters::TType& result = block.types[j];
      for (const std::function<void()>& effect : result.effects) effect();
      if (result.failure) std::rethrow_exception(result.failure);
      fMost_frequent_cluster = std::max(fMost_frequent_cluster, result.most_frequent);
      if (!rows_wanted) continue;
      const std::size_t i = block_from[b] + j;
      const TIndexTypeRec& t = types_.recs[selected[i]];
      const auto share = static_cast<float>(t.freq * 100.0 / total);
      for (; row < result.rows_to; ++row) {
        const TBlockClusters::TRow& r = block.rows[row];
        record.freq = r.freq;
        record.neighbour_n_files = r.n_files;
        record.file_number = r.file_number;
        record.neighbours.assign(block.words.begin() + words_from, block.words.begin() + r.words_to);
        words_from = r.words_to;
        std::int32_t tree = 0;
        if (keep_more) {
          const TBlockClusters::TRowMore& m = block.more[row];
          tree = m.tree;
          record.hits_info.assign(block.hits.begin() + hits_from, block.hits.begin() + m.hits_to);
          hits_from = m.hits_to;
        }
        fOnClusterAddToWordlist(*this, t, n_trees, tree, static_cast<std::int32_t>(n), static_cast<std::int32_t>(i) + 1,
                                record, share);
      }
    }
    block.Clear();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      taken = b + 1;
      spare.push_back(std::move(block));
    }
    room.notify_all();
  }
}

// ---------------------------------------------------------------------------
// Relationships
// ---------------------------------------------------------------------------

bool TIndexHandler::ComputeMIAssociation(TOnClusterIdentified on_pair) {
  RelationshipsComputed = false;
  stoplist_MI_words_found = 0;
  HashNumber = -1;
  // A handler made without a holder keeps its own list.
  if (!fMutualInfoList)
    fMutualInfoList = CreateList<TMutualInfoList>(nullptr, fFilename, IndexSettings.Association(),
                                                  text_settings_.CodePage(), text_settings_.LocaleId(),
                                                  CurrentSignature(current_tool_var));
  fMutualInfoList->ClearButNotGridHeadings();
  const TMutual_info_settings32 assoc = IndexSettings.Association();
  if (!fOk || fIndexMode < ifom_read_only || assoc.Span() > kMaxTokensAtOnce - 1) return false;
  fMutualInfoList->SetCodepageAndUnicode(unicode_, text_settings_.CodePage());
  UsingStopList = StopListLoaded();
  if (!on_pair)
    on_pair = [](TIndexHandler& index, std::uint32_t base, const TPairRec& pair, std::int32_t base_freq) {
      index.MIClusterAddToMIList(base, pair, base_freq);
    };
  const bool ok = GuardedCall("TIndexHandler::ComputeMIAssociation", false, [&] {
    TTokensInMemory tokens;
    if (!tokens.Load(reader_)) return false;
    TPairTally tally;
    for (std::uint32_t k : SelectedTypes(assoc.MaxPercent(), false)) {
      if (panic_mode >= 2) break;
      if (!PairsOfType(tokens, k, on_pair, tally)) return false;
    }
    return true;
  });
  if (!ok) {
    fMutualInfoList->ClearButNotGridHeadings();
    return false;
  }
  if (fMutualInfoList->Count() > 0) {
    fMutualInfoList->SetSortSettingsToDefault(false);
    fMutualInfoList->DoASort(-1, 0, fMutualInfoList->Count() - 1, false);
    RelationshipsComputed = true;
    fMutualInfoList->ListModified |= 1u << 8;
  }
  return true;
}

bool TIndexHandler::PairsOfType(const TTokensInMemory& tokens, std::uint32_t k, const TOnClusterIdentified& on_pair,
                                TPairTally& tally) {
  const TIndexTypeRec& t = types_.recs[k];
  const TMutual_info_settings32 assoc = IndexSettings.Association();
  const std::int32_t w = assoc.Span() + 1;
  const Byte level = assoc.StopLevel();
  const bool omit_self = assoc.OmitSelfPairs();
  const bool omit_numbers = assoc.OmitNumbers();
  const bool look_left = assoc.LookLeftAndRight();
  tally.Start(types_.recs.size(), w);
  const auto add = [&](std::uint32_t o, std::int32_t text, std::int32_t d) {
    if (d >= w) return;
    if (omit_self && o == k) return;
    if (omit_numbers && static_cast<std::int64_t>(o) == HashNumber) return;
    tally.Add(o, text, d);
  };
  const bool chain_ok = WalkChainInMemory(tokens, t, k, [&](std::int64_t at) {
    if (panic_mode >= 2) return false;
    MyYieldProcess();
    if (look_left) {
      // A token's own marks tell of the boundary on its right.
      const std::int64_t count = std::min<std::int64_t>(at, w);
      for (std::int64_t j = count - 1; j >= 0; --j) {
        const auto distance = static_cast<std::int32_t>(count - j);
        if (distance >= w) break;
        const TTokensFileRec& r = tokens.At(at - count + j);
        if (!HasNoTextMarker(r.word_type_number) && StopsRelationships(r.word_type_number, level)) break;
        add(TypeRecWithoutTextMarker(r.word_type_number), r.file_number, distance);
      }
    }
    for (std::int32_t i = 1; i < w && at + i < tokens.Count(); ++i) {
      const std::uint32_t before = tokens.At(at + i - 1).word_type_number;
      if (!HasNoTextMarker(before) && StopsRelationships(before, level)) break;
      const TTokensFileRec& r = tokens.At(at + i);
      add(TypeRecWithoutTextMarker(r.word_type_number), r.file_number, i);
    }
    return true;
  });
  if (!chain_ok) return false;
  const std::int32_t min_show = std::max(1, IndexSettings.MinFrequency());
  for (std::uint32_t o : tally.SortedOthers())
    if (tally.Joint(o) >= min_show) on_pair(*this, k, tally.Record(o), t.freq);
  return true;
}

void TPairTally::Start(std::size_t n_types, std::int32_t width) {
  // Only the slots of the last base word's others are cleared: the table is
  // not swept whole for every base word.
  for (const TMet& m : met_)
    if (m.word < slot_of_.size()) slot_of_[m.word] = -1;
  if (slot_of_.size() != n_types) slot_of_.assign(n_types, -1);
  beyond_.clear();
  met_.clear();
  counts_.clear();
  sorted_.clear();
  width_ = std::max(1, width);
}

std::int32_t TPairTally::SlotOf(std::uint32_t o) const {
  if (o < slot_of_.size()) return slot_of_[o];
  const auto it = beyond_.find(o);
  return it == beyond_.end() ? -1 : it->second;
}

void TPairTally::Add(std::uint32_t o, std::int32_t text, std::int32_t d) {
  std::int32_t slot = SlotOf(o);
  if (slot < 0) {
    slot = static_cast<std::int32_t>(met_.size());
    if (o < slot_of_.size())
      slot_of_[o] = slot;
    else
      beyond_.emplace(o, slot);
    met_.push_back(TMet{o, text, 1});
    counts_.resize(counts_.size() + static_cast<std::size_t>(width_), 0);
  } else if (TMet& m = met_[static_cast<std::size_t>(slot)]; m.file_number != text) {
    ++m.n_files;
    m.file_number = text;
  }
  ++counts_[static_cast<std::size_t>(slot) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(d)];
}

const std::vector<std::uint32_t>& TPairTally::SortedOthers() {
  sorted_.clear();
  sorted_.reserve(met_.size());
  for (const TMet& m : met_) sorted_.push_back(m.word);
  std::sort(sorted_.begin(), sorted_.end());
  return sorted_;
}

std::int32_t TPairTally::Joint(std::uint32_t o) const {
  const std::int32_t slot = SlotOf(o);
  if (slot < 0) return 0;
  const std::int32_t* from = counts_.data() + static_cast<std::ptrdiff_t>(slot) * width_;
  std::int32_t joint = 0;
  for (std::int32_t d = 0; d < width_; ++d) joint += from[d];
  return joint;
}

const TPairRec& TPairTally::Record(std::uint32_t o) {
  const std::int32_t slot = SlotOf(o);
  if (slot < 0) throw std::logic_error("TPairTally::Record: a word never met");
  const TMet& m = met_[static_cast<std::size_t>(slot)];
  const auto from = counts_.begin() + static_cast<std::ptrdiff_t>(slot) * width_;
  record_.word_type_number = m.word;
  record_.file_number = m.file_number;
  record_.n_files = m.n_files;
  record_.joint_freqs.assign(from, from + width_);
  record_.gaps.assign(from, from + width_);
  record_.joint_freq_over_span = 0;
  for (std::int32_t f : record_.joint_freqs) record_.joint_freq_over_span += f;
  return record_;
}

void TIndexHandler::MIClusterAddToMIList(std::uint32_t base, const TPairRec& pair, std::int32_t base_freq) {
  MyYieldProcess();
  const std::uint32_t other = pair.word_type_number;
  if (other >= types_.recs.size() || base >= types_.recs.size() || !fMutualInfoList) return;
  const TMutual_info_settings32 assoc = IndexSettings.Association();
  TMutual_info_recFeb2016 r;
  std::int32_t best = 0;
  for (std::size_t d = 1; d < pair.gaps.size(); ++d)
    if (pair.gaps[d] > best) {
      best = pair.gaps[d];
      r.distance = static_cast<std::int32_t>(d);
    }
  r.freq1 = base_freq;
  r.freq2 = types_.recs[other].freq;
  r.n_texts = pair.n_files;
  if (r.n_texts < assoc.MinTexts()) return;
  r.joint = pair.joint_freq_over_span;
  r.type1 = base;
  r.type2 = other;
  // The words are made only for a pair that may be kept: most pairs fall
  // below the thresholds. The stop-list test, which needs them, comes first.
  WideString w1, w2;
  if (UsingStopList) {
    w1 = WordFromWordType(base);
    w2 = WordFromWordType(other);
    if (PairStopListed(assoc.StopListTest(), w1, w2)) {
      ++stoplist_MI_words_found;
      return;
    }
  }
  if (!PassesThresholds(r)) return;
  if (!UsingStopList) {
    w1 = WordFromWordType(base);
    w2 = WordFromWordType(other);
  }
  if (keeping_log)
    AddToLogFile(u"WORD " + Utf8ToUtf16(std::to_string(base)) + u": \r\n" + w1 + u" " + w2 + u" freq = " +
                 Utf8ToUtf16(std::to_string(r.freq1)) + u" freq = " + Utf8ToUtf16(std::to_string(r.freq2)) +
                 u" joint = " + Utf8ToUtf16(std::to_string(r.joint)) + u" total tokens = " +
                 Utf8ToUtf16(std::to_string(TotalTokensInIndex)));
  fMutualInfoList->AddPair(r, w1, w2);
  if (assoc.PairsBothWays()) {
    std::swap(r.freq1, r.freq2);
    std::swap(r.type1, r.type2);
    fMutualInfoList->AddPair(r, w2, w1);
  }
}

bool TIndexHandler::PassesThresholds(TMutual_info_recFeb2016& r) const {
  const TMutual_info_settings32 assoc = IndexSettings.Association();
  const auto span = static_cast<std::int16_t>(assoc.Span());
  const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(TotalTokensInIndex, 2147483647u));
  bool all = true, any = false;
  for (int s = 0; s < 7; ++s) {
    r.scores[static_cast<std::size_t>(s)] =
        RelationshipComputation(static_cast<TMutualInfoStats>(s), r.joint, r.freq1, r.freq2, n, {span, span});
    const bool reaches = r.scores[static_cast<std::size_t>(s)] >= assoc.Threshold(s);
    all = all && reaches;
    any = any || reaches;
  }
  return assoc.ThresholdMode() == 0 ? all : any;
}

TIndexHandler::TStringAndBooleanRec TIndexHandler::TypeRecArrayToString(const TTypeRecArray& nr) const {
  TStringAndBooleanRec out;
  out.found = TypeRecArrayToText(nr, out.text);
  return out;
}

std::size_t TClusterWords::Text(std::span<const std::uint32_t> nr, std::vector<char16_t>& room) const {
  const std::size_t n = Count();
  std::size_t length = nr.empty() ? 0 : nr.size() - 1;
  for (std::uint32_t k : nr) {
    if (k == kWildcardType)
      ++length;
    else if (k < n)
      length += starts_[k + 1] - starts_[k];
    else
      return kNotInTable;
  }
  // Each word is moved a whole step at a time and may overrun its end by
  // up to a step less one: the room takes that.
  if (room.size() < length + kStep) room.resize(std::max(length + kStep, 2 * room.size()));
  char16_t* to = room.data();
  const char16_t* const chars = chars_.data();
  const std::size_t* const starts = starts_.data();
  for (std::size_t i = 0; i < nr.size(); ++i) {
    if (i > 0) *to++ = u' ';
    const std::uint32_t k = nr[i];
    if (k == kWildcardType) {
      *to++ = u'*';
      continue;
    }
    const char16_t* from = chars + starts[k];
    const std::size_t size = starts[k + 1] - starts[k];
    for (std::size_t done = 0; done < size; done += kStep)
      std::memcpy(to + done, from + done, kStep * sizeof(char16_t));
    to += size;
  }
  return length;
}

// Asked once a cluster row: the table's text is written in line here, not
// through a further call.
[[gnu::flatten]] WideView TIndexHandler::ClusterText(const TTypeRecArray& nr) {
  if (cluster_words_.Count() == types_.words.size()) {
    const std::size_t length = cluster_words_.Text(nr, cluster_room_);
    if (length != TClusterWords::kNotInTable) return WideView(cluster_room_.data(), length);
  }
  TypeRecArrayToText(nr, cluster_text_);
  return cluster_text_;
}

bool TIndexHandler::TypeRecArrayToText(const TTypeRecArray& nr, WideString& out) const {
  if (cluster_words_.Count() == types_.words.size()) {
    const std::size_t length = cluster_words_.Text(nr, cluster_room_);
    if (length != TClusterWords::kNotInTable) {
      out.assign(cluster_room_.data(), length);
      return true;
    }
  }
  const std::vector<WideString>* words = unicode_ ? &types_.words : nullptr;
  if (words != nullptr) {
    // Millions of cluster rows ask for their text: it is sized once and the
    // words copied in where they lie.
    std::size_t length = nr.empty() ? 0 : nr.size() - 1;
    for (std::uint32_t k : nr) {
      if (k == kWildcardType) {
        ++length;
      } else if (k < words->size()) {
        length += (*words)[k].size();
      } else {
        words = nullptr;  // a number without a word: the text is cut there, below
        break;
      }
    }
    if (words != nullptr) {
      out.resize(length);
      char16_t* to = out.data();
      for (std::size_t i = 0; i < nr.size(); ++i) {
        if (i > 0) *to++ = u' ';
        if (nr[i] == kWildcardType) {
          *to++ = u'*';
        } else {
          const WideString& w = (*words)[nr[i]];
          to = std::copy(w.begin(), w.end(), to);
        }
      }
      return true;
    }
  }
  out.clear();
  for (std::size_t i = 0; i < nr.size(); ++i) {
    if (i > 0) out += u' ';
    if (nr[i] == kWildcardType) {
      out += u'*';
    } else if (nr[i] < types_.words.size()) {
      out += WordFromWordType(nr[i]);
    } else {
      if (!out.empty() && out.back() == u' ') out.pop_back();
      return false;
    }
  }
  return true;
}

}  // namespace cv7
