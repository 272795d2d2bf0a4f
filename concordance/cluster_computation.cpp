#include "concordance/cluster_computation.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <unordered_map>

#include "concordance/line_word_ids.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/log_sink.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

WideString Joined(const std::vector<WideString>& words, std::size_t from, std::size_t count) {
  WideString text;
  for (std::size_t k = from; k < from + count; ++k) {
    if (k > from) text += u' ';
    text += words[k];
  }
  return text;
}

// The cluster settings the walk reads.
struct TClusterLimits {
  std::int32_t left = kNodePosition;
  std::int32_t right = kNodePosition;
  std::int32_t shortest = 2;
  std::int32_t longest = 2;
  std::int32_t search_word_spaces = 0;
  Byte stop_level = 0;
};

TClusterLimits LimitsOf(const TConcSettingsRec32& s) {
  TClusterLimits l;
  const std::int32_t left = std::clamp<std::int32_t>(s.ClusterHorizonLeft() & 0xFF, 0, kMaxHorizon);
  const std::int32_t right = std::clamp<std::int32_t>(s.ClusterHorizonRight() & 0xFF, 0, kMaxHorizon);
  l.left = kNodePosition - left;
  l.right = kNodePosition + right;
  l.shortest = std::max<std::int32_t>(1, s.MinClusterLength());
  l.longest = std::max<std::int32_t>(l.shortest, s.MaxClusterLength());
  const WideString sw = s.SearchWords();
  l.search_word_spaces = static_cast<std::int32_t>(std::count(sw.begin(), sw.end(), u' '));
  l.stop_level = s.CollocateStopLevel();
  return l;
}

// A cluster's count and its length in positions.
struct TClusterCount {
  std::int32_t frequency = 0;
  std::int32_t length = 0;
};

// The runs counted, as a tree: a run of s words is the run of its first
// s - 1 words (its parent) and one word more, found by one integer look-up
// from its parent. Runs shorter than the shortest cluster are only parents,
// never counted. Counted runs are kept in the order first counted.
class TRunTree {
 public:
  struct TRun {
    std::uint32_t parent = 0;  // 0: none (a run of one word)
    std::uint32_t word = 0;
    std::int32_t frequency = 0;  // known after EndCounting
  };
  TRunTree() : runs_(1) {}
  // The run of parent's words and word, made when new (runs from 1), and
  // counted once more when count is set.
  std::uint32_t Step(std::uint32_t parent, std::uint32_t word, bool count) {
    if (runs_.size() * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(parent, word) & mask;; slot = (slot + 1) & mask) {
      TSlot& held = slots_[slot];
      if (held.run == 0) {
        held = {parent, word, static_cast<std::uint32_t>(runs_.size()), 0};
        runs_.push_back({parent, word, 0});
      } else if (held.parent != parent || held.word != word) {
        continue;
      }
      if (count && held.frequency++ == 0) counted_.push_back(held.run);
      return held.run;
    }
  }
  // Asks for the memory Step(parent, word) will read.
  void Prefetch(std::uint32_t parent, std::uint32_t word) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(parent, word) & (slots_.size() - 1)]);
  }
  // The run of parent's words and word, or 0 when never met.
  std::uint32_t Find(std::uint32_t parent, std::uint32_t word) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(parent, word) & mask;; slot = (slot + 1) & mask) {
      const TSlot& held = slots_[slot];
      if (held.run == 0 || (held.parent == parent && held.word == word)) return held.run;
    }
  }
  // Ends the counting: the counts go to the runs.
  void EndCounting() {
    for (const TSlot& slot : slots_)
      if (slot.run != 0) runs_[slot.run].frequency = slot.frequency;
  }
  std::size_t Size() const { return runs_.size(); }
  const TRun& Run(std::uint32_t run) const { return runs_[run]; }
  // The counted runs in the order first counted.
  const std::vector<std::uint32_t>& Counted() const { return counted_; }
  // The run's words, first to last.
  void WordsOf(std::uint32_t run, std::vector<std::uint32_t>& words) const {
    words.clear();
    for (; run != 0; run = runs_[run].parent) words.push_back(runs_[run].word);
    std::reverse(words.begin(), words.end());
  }

 private:
  // The count lives in the slot the look-up reads anyway.
  struct TSlot {
    std::uint32_t parent = 0;
    std::uint32_t word = 0;
    std::uint32_t run = 0;  // 0: empty
    std::int32_t frequency = 0;
  };
  static std::size_t SlotOf(std::uint32_t parent, std::uint32_t word) {
    std::uint64_t key = ((std::uint64_t{parent} << 32) | word) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(key ^ (key >> 29));
  }
  void Grow() {
    std::vector<TSlot> slots(std::max<std::size_t>(1024, slots_.size() * 2));
    const std::size_t mask = slots.size() - 1;
    for (const TSlot& held : slots_) {
      if (held.run == 0) continue;
      std::size_t slot = SlotOf(held.parent, held.word) & mask;
      while (slots[slot].run != 0) slot = (slot + 1) & mask;
      slots[slot] = held;
    }
    slots_ = std::move(slots);
  }
  std::vector<TRun> runs_;  // runs_[0] unused
  std::vector<TSlot> slots_;
  std::vector<std::uint32_t> counted_;
};

// A line's words by number (0: none) and barriers, from the left to the
// right cluster horizon, and the runs it extends.
struct TLineRuns {
  std::vector<std::uint32_t> numbers;
  std::vector<Byte> barriers;
  std::vector<std::uint32_t> runs;  // by start: the run so far
  std::vector<std::uint32_t> open;  // starts whose run goes on
};

void ReadLine(const TAnalysisContext& context, const TClusterLimits& l, const TConcordEntryRec& line, TWordIds& words,
              TLineRuns& r) {
  const std::size_t n = static_cast<std::size_t>(l.right - l.left + 1);
  r.numbers.assign(n, 0);
  r.barriers.assign(n, 0);
  const TLineWords line_words(context, line, context.settings.KeepCase());
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    bool lemmatised = false;
    r.numbers[static_cast<std::size_t>(p - l.left)] = words.Of(line_words.At(p, lemmatised));
    r.barriers[static_cast<std::size_t>(p - l.left)] = SortInfoAtPosition(line, p).barrier;
  }
}

bool BarrierBreaks(const TClusterLimits& l, Byte b) { return b != 0 && (l.stop_level == 0 || b >= l.stop_level); }

// Counts every run of one line that lies inside the horizons and crosses no
// breaking barrier before its last word. Each start extends one run word by
// word, start after start: the order runs are first met in.
void CountLine(const TAnalysisContext& context, const TClusterLimits& l, const TConcordEntryRec& line, TWordIds& words,
               TLineRuns& r, TRunTree& counts) {
  ReadLine(context, l, line, words, r);
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - l.left);
    if (r.numbers[at] == 0) continue;
    std::uint32_t run = 0;
    const std::int32_t longest = std::min(l.longest, l.right - p);
    for (std::int32_t s = 1; s <= longest; ++s) {
      const std::size_t last = at + static_cast<std::size_t>(s) - 1;
      if (r.numbers[last] == 0 || (s > 1 && BarrierBreaks(l, r.barriers[last - 1]))) break;
      run = counts.Step(run, r.numbers[last], s >= l.shortest);
    }
  }
}

// The same counts, the runs of every start extended together one word at a
// time: each round's look-ups are independent and fetched at once.
void CountLineByLength(const TAnalysisContext& context, const TClusterLimits& l, const TConcordEntryRec& line,
                       TWordIds& words, TLineRuns& r, TRunTree& counts) {
  ReadLine(context, l, line, words, r);
  const std::size_t n = r.numbers.size();
  r.runs.assign(n, 0);
  r.open.clear();
  for (std::size_t at = 0; at < n; ++at)
    if (r.numbers[at] != 0) r.open.push_back(static_cast<std::uint32_t>(at));
  for (std::int32_t s = 1; s <= l.longest && !r.open.empty(); ++s) {
    std::size_t kept = 0;
    for (const std::uint32_t at : r.open) {
      const std::int32_t p = l.left + static_cast<std::int32_t>(at);
      const std::size_t last = at + static_cast<std::size_t>(s) - 1;
      if (s > l.right - p || r.numbers[last] == 0 || (s > 1 && BarrierBreaks(l, r.barriers[last - 1]))) continue;
      counts.Prefetch(r.runs[at], r.numbers[last]);
      r.open[kept++] = at;
    }
    r.open.resize(kept);
    for (const std::uint32_t at : r.open)
      r.runs[at] = counts.Step(r.runs[at], r.numbers[at + static_cast<std::size_t>(s) - 1], s >= l.shortest);
  }
}

// A cluster kept for the list: its count and length, the run it was
// counted as (-1 when its text joins several runs) and where its text lies
// among the kept clusters' texts.
struct TKeptCluster {
  std::uint64_t text_at = 0;
  std::uint32_t text_length = 0;
  TClusterCount count;
  std::int64_t run = -1;
};

// The clusters kept for the list, their texts back to back. Like the rows
// related to each, they live in memory of their own, given back whole:
// hundreds of thousands of small texts made before the list's rows and
// freed after them left as many holes in the general heap, which the
// process kept.
class TKeptClusters {
 public:
  void Add(WideView text, TClusterCount count, std::int64_t run) {
    rows_.push_back({texts_.size(), static_cast<std::uint32_t>(text.size()), count, run});
    texts_.append(text.begin(), text.end());
  }
  // Keeps the rows counted at least minimum times.
  void KeepFrom(const TKeptClusters& all, std::int32_t minimum) {
    for (const TKeptCluster& c : all.rows_)
      if (c.count.frequency >= minimum) Add(all.Text(c), c.count, c.run);
  }
  std::size_t Size() const { return rows_.size(); }
  TKeptCluster& operator[](std::size_t i) { return rows_[i]; }
  const TKeptCluster& operator[](std::size_t i) const { return rows_[i]; }
  WideView Text(const TKeptCluster& c) const {
    return WideView(texts_.data() + c.text_at, static_cast<std::size_t>(c.text_length));
  }
  WideView Text(std::size_t i) const { return Text(rows_[i]); }
  // Most frequent first; equal counts in text order (texts are unique).
  void Sort() {
    std::sort(rows_.begin(), rows_.end(), [this](const TKeptCluster& a, const TKeptCluster& b) {
      if (a.count.frequency != b.count.frequency) return a.count.frequency > b.count.frequency;
      return Text(a) < Text(b);
    });
  }

 private:
  TGrowingArray<TKeptCluster> rows_;
  TGrowingArray<char16_t> texts_;
};

// The clusters counted at least minimum times; max_found receives the
// highest count of all. A text's length is that of the first run met with
// that text.
void KeptClusters(const TWordIds& words, const TRunTree& counts, std::int32_t minimum, std::int32_t& max_found,
                  TKeptClusters& kept) {
  // The run's words' numbers and its text, made again for each run.
  std::vector<std::uint32_t> numbers;
  WideString text;
  auto make_text = [&](std::uint32_t run) {
    counts.WordsOf(run, numbers);
    text.assign(words.Text(numbers[0]));
    for (std::size_t k = 1; k < numbers.size(); ++k) {
      text += u' ';
      text += words.Text(numbers[k]);
    }
  };
  if (!words.AnyWithSpace()) {
    // Each text comes from one run only: only those kept need their text.
    for (const std::uint32_t run : counts.Counted()) {
      const std::int32_t frequency = counts.Run(run).frequency;
      max_found = std::max(max_found, frequency);
      if (frequency < minimum) continue;
      make_text(run);
      kept.Add(text, {frequency, static_cast<std::int32_t>(numbers.size())}, run);
    }
    return;
  }
  TKeptClusters all;
  std::unordered_map<WideString, std::size_t> row_of;
  for (const std::uint32_t run : counts.Counted()) {
    make_text(run);
    const std::int32_t frequency = counts.Run(run).frequency;
    const auto [it, added] = row_of.try_emplace(text, all.Size());
    if (added)
      all.Add(text, {frequency, static_cast<std::int32_t>(numbers.size())}, -1);
    else
      all[it->second].count.frequency += frequency;
  }
  for (std::size_t i = 0; i < all.Size(); ++i) max_found = std::max(max_found, all[i].count.frequency);
  kept.KeepFrom(all, minimum);
}

// The rows related to each kept row: row x's lie in with from at[x] to
// at[x + 1] (unsorted, repeats allowed).
struct TRelatedRows {
  TGrowingArray<std::uint32_t> at;
  TGrowingArray<std::uint32_t> with;
};

// The rows related to each kept cluster, as RelatedClusters finds them,
// looked up by word numbers: every kept cluster is one run whose words are
// its text's space-separated words.
TRelatedRows RelatedByNumbers(const TKeptClusters& kept, const TRunTree& counts) {
  const std::size_t n = kept.Size();
  // Every part of a kept run was met as a run of its own (from its own
  // start in the same line), so each part is a run of the tree, and the
  // row of a run is one look-up.
  std::vector<std::int32_t> row_of(counts.Size(), -1);
  for (std::size_t j = 0; j < n; ++j) row_of[static_cast<std::size_t>(kept[j].run)] = static_cast<std::int32_t>(j);
  // The pairs as found, then placed both ways row by row.
  TGrowingArray<std::uint32_t> pairs;
  TRelatedRows related;
  related.at.resize(n + 1);
  std::vector<std::uint32_t> words;
  for (std::size_t j = 0; j < n; ++j) {
    counts.WordsOf(static_cast<std::uint32_t>(kept[j].run), words);
    const std::size_t length = words.size();
    for (std::size_t from = 0; from < length; ++from) {
      std::uint32_t run = 0;
      for (std::size_t count = 1; from + count <= length; ++count) {
        run = counts.Find(run, words[from + count - 1]);
        if (run == 0) break;
        if (count == length) continue;
        const std::int32_t i = row_of[run];
        if (i < 0 || static_cast<std::size_t>(i) == j) continue;
        const std::uint32_t pair[2] = {static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(i)};
        pairs.append(pair, pair + 2);
        ++related.at[j + 1];
        ++related.at[static_cast<std::size_t>(i) + 1];
      }
    }
  }
  std::vector<std::int32_t>().swap(row_of);
  for (std::size_t x = 0; x < n; ++x) related.at[x + 1] += related.at[x];
  related.with.resize(pairs.size());
  std::vector<std::uint32_t> next(related.at.begin(), related.at.end() - 1);
  for (std::size_t k = 0; k < pairs.size(); k += 2) {
    related.with[next[pairs[k]]++] = pairs[k + 1];
    related.with[next[pairs[k + 1]]++] = pairs[k];
  }
  return related;
}

// The related-cluster text of row x, as RelatedClusters makes it, into text
// (whose room is used again).
void RelatedText(const TKeptClusters& kept, TRelatedRows& related, std::size_t x, WideString& text) {
  text.clear();
  std::uint32_t* const first = related.with.data() + related.at[x];
  std::uint32_t* last = related.with.data() + related.at[x + 1];
  std::sort(first, last);
  last = std::unique(first, last);
  for (const std::uint32_t* y = first; y != last; ++y) {
    if (!text.empty()) text += u',';
    text.append(kept.Text(*y)).append(u" (").append(IntToStr(kept[*y].count.frequency)).append(u")");
  }
}

// The related-cluster texts from the texts themselves, split at spaces.
std::vector<WideString> RelatedByTexts(const TKeptClusters& kept) {
  std::vector<std::vector<WideString>> words(kept.Size());
  std::vector<std::int32_t> frequencies(kept.Size());
  for (std::size_t i = 0; i < kept.Size(); ++i) {
    const WideView text = kept.Text(i);
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t space = std::min(text.find(u' ', at), text.size());
      words[i].emplace_back(text.substr(at, space - at));
      at = space + 1;
    }
    frequencies[i] = kept[i].count.frequency;
  }
  return RelatedClusters(words, frequencies);
}

}  // namespace

std::vector<WideString> RelatedClusters(const std::vector<std::vector<WideString>>& words,
                                        const std::vector<std::int32_t>& frequencies) {
  const std::size_t n = words.size();
  std::unordered_map<WideString, std::size_t> index_of;
  for (std::size_t i = 0; i < n; ++i) index_of.emplace(Joined(words[i], 0, words[i].size()), i);
  // related[x]: the clusters paired with x, kept in row order.
  std::vector<std::set<std::size_t>> related(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t len = words[j].size();
    for (std::size_t from = 0; from < len; ++from) {
      for (std::size_t count = 1; from + count <= len; ++count) {
        if (count == len) continue;
        const auto it = index_of.find(Joined(words[j], from, count));
        if (it == index_of.end() || it->second == j) continue;
        related[j].insert(it->second);
        related[it->second].insert(j);
      }
    }
  }
  std::vector<WideString> texts(n);
  for (std::size_t x = 0; x < n; ++x) {
    for (const std::size_t y : related[x]) {
      if (!texts[x].empty()) texts[x] += u',';
      texts[x] += Joined(words[y], 0, words[y].size()) + u" (" + IntToStr(frequencies[y]) + u")";
    }
  }
  return texts;
}

namespace {

// Counts the runs of the lines, in memory order when order is given (runs
// first met in another order), else in list order.
void CountLines(const TAnalysisContext& context, const TClusterLimits& limits, const std::vector<std::int32_t>* order,
                TWordIds& words, TRunTree& counts) {
  try {
    TLineRuns runs;
    const std::int32_t n = order ? static_cast<std::int32_t>(order->size()) : context.lines->Count();
    for (std::int32_t k = 0; k < n; ++k) {
      if (context.StopRequested()) break;
      const TConcordanceEntry* e = context.lines->Entry(order ? (*order)[static_cast<std::size_t>(k)] : k);
      if (e->IsDeleted() || e->fData.conc_line.Empty()) continue;
      if (order)
        CountLineByLength(context, limits, e->fData, words, runs, counts);
      else
        CountLine(context, limits, e->fData, words, runs, counts);
    }
  } catch (const std::exception&) {
    LogCaughtFailure("ComputeClusters");
    // Out of memory leaves the clusters not computed; after any other
    // failure the clusters counted so far are still listed.
    if (IsOutOfMemory(std::current_exception())) throw;
  }
}

}  // namespace

bool ComputeClusters(const TAnalysisContext& context, TConcordanceClusterList& list, TClusterComputation& result) {
  result = TClusterComputation{};
  list.ClearButNotGridHeadings();
  const TClusterLimits limits = LimitsOf(context.settings);
  TWordIds words;
  TRunTree counts;
  if (context.lines) {
    const std::vector<std::int32_t> order = LinesInMemoryOrder(*context.lines);
    CountLines(context, limits, &order, words, counts);
    // Runs of different words that read alike (a phrase at the node) make
    // one row whose length is that of the run met first in list order.
    if (words.AnyWithSpace() && !context.StopRequested()) {
      words = TWordIds();
      counts = TRunTree();
      CountLines(context, limits, nullptr, words, counts);
    }
  }
  counts.EndCounting();
  const std::int32_t minimum = std::max<std::int32_t>(1, context.settings.MinClusterFrequency());
  TKeptClusters kept;
  KeptClusters(words, counts, minimum, result.max_found, kept);
  kept.Sort();
  const bool with_related = limits.shortest != limits.longest && !context.StopRequested();
  if (with_related && words.AnyWithSpace()) {
    counts = TRunTree();
    std::vector<WideString> related = RelatedByTexts(kept);
    for (std::size_t i = 0; i < kept.Size(); ++i) {
      const TClusterCount& c = kept[i].count;
      list.AddCluster(c.frequency, limits.search_word_spaces + c.length, kept.Text(i), related[i]);
      WideString().swap(related[i]);
    }
  } else {
    TRelatedRows related;
    if (with_related) related = RelatedByNumbers(kept, counts);
    counts = TRunTree();
    // Each related text is made as its row is listed, in room used again:
    // the texts are kept only as the list keeps them.
    WideString text;
    for (std::size_t i = 0; i < kept.Size(); ++i) {
      if (with_related) RelatedText(kept, related, i, text);
      const TClusterCount& c = kept[i].count;
      list.AddCluster(c.frequency, limits.search_word_spaces + c.length, kept.Text(i), text);
    }
  }
  list.ListModified |= lm_matched;
  result.computed = true;
  return list.Count() > 0;
}

}  // namespace cv7
