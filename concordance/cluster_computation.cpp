#include "concordance/cluster_computation.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/format.h"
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

// Words of the lines by number (0: no word), each text kept once.
class TWordNumbers {
 public:
  std::uint32_t Of(WideString&& word) {
    if (word.empty()) return 0;
    const auto [it, added] = numbers_.try_emplace(std::move(word), static_cast<std::uint32_t>(texts_.size() + 1));
    if (added) {
      texts_.push_back(&it->first);
      if (it->first.find(u' ') != WideString::npos) any_with_space_ = true;
    }
    return it->second;
  }
  const WideString& Text(std::uint32_t number) const { return *texts_[number - 1]; }
  // A word holding a space (a phrase at the node) can make two different
  // runs read alike.
  bool AnyWithSpace() const { return any_with_space_; }

 private:
  std::unordered_map<WideString, std::uint32_t> numbers_;
  std::vector<const WideString*> texts_;
  bool any_with_space_ = false;
};

// Runs of word numbers with their counts, in the order first met: an open
// table over the runs, whose numbers are kept once, one after another.
class TRunCounts {
 public:
  struct TRun {
    std::uint32_t at = 0;      // first number in numbers_
    std::uint32_t length = 0;  // in words
    std::uint64_t hash = 0;
    std::int32_t frequency = 0;
  };
  static std::uint64_t Extended(std::uint64_t hash, std::uint32_t number) {
    hash = (hash ^ number) * 0x9E3779B97F4A7C15ULL;
    return hash ^ (hash >> 31);
  }
  void Count(const std::uint32_t* numbers, std::uint32_t length, std::uint64_t hash) {
    if ((runs_.size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      std::uint32_t& held = slots_[slot];
      if (held == 0) {
        runs_.push_back({static_cast<std::uint32_t>(numbers_.size()), length, hash, 1});
        numbers_.insert(numbers_.end(), numbers, numbers + length);
        held = static_cast<std::uint32_t>(runs_.size());
        return;
      }
      TRun& run = runs_[held - 1];
      if (run.hash == hash && run.length == length &&
          std::equal(numbers, numbers + length, numbers_.begin() + run.at)) {
        ++run.frequency;
        return;
      }
    }
  }
  // The index of a run counted, or -1.
  std::int64_t Find(const std::uint32_t* numbers, std::uint32_t length, std::uint64_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t held = slots_[slot];
      if (held == 0) return -1;
      const TRun& run = runs_[held - 1];
      if (run.hash == hash && run.length == length && std::equal(numbers, numbers + length, numbers_.begin() + run.at))
        return held - 1;
    }
  }
  const std::vector<TRun>& Runs() const { return runs_; }
  const std::uint32_t* NumbersOf(const TRun& run) const { return numbers_.data() + run.at; }

 private:
  void Grow() {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      std::size_t slot = runs_[i].hash & mask;
      while (slots[slot] != 0) slot = (slot + 1) & mask;
      slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
    slots_ = std::move(slots);
  }
  std::vector<std::uint32_t> numbers_;
  std::vector<TRun> runs_;
  std::vector<std::uint32_t> slots_;
};

// Counts every run of one line that lies inside the horizons and crosses no
// breaking barrier before its last word. A run of s words is the run of s - 1
// words and one more, so each start extends one run word by word.
void CountLine(const TAnalysisContext& context, const TClusterLimits& l, const TConcordEntryRec& line,
               TWordNumbers& words, std::vector<std::uint32_t>& numbers, std::vector<Byte>& barriers,
               TRunCounts& counts) {
  const std::size_t n = static_cast<std::size_t>(l.right - l.left + 1);
  numbers.assign(n, 0);
  barriers.assign(n, 0);
  const TLineWords line_words(context, line, context.settings.KeepCase());
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    bool lemmatised = false;
    numbers[static_cast<std::size_t>(p - l.left)] = words.Of(line_words.At(p, lemmatised));
    barriers[static_cast<std::size_t>(p - l.left)] = SortInfoAtPosition(line, p).barrier;
  }
  auto barrier_breaks = [&](Byte b) { return b != 0 && (l.stop_level == 0 || b >= l.stop_level); };
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - l.left);
    if (numbers[at] == 0) continue;
    std::uint64_t hash = 0;
    const std::int32_t longest = std::min(l.longest, l.right - p);
    for (std::int32_t s = 1; s <= longest; ++s) {
      const std::size_t last = at + static_cast<std::size_t>(s) - 1;
      if (numbers[last] == 0 || (s > 1 && barrier_breaks(barriers[last - 1]))) break;
      hash = TRunCounts::Extended(hash, numbers[last]);
      if (s >= l.shortest) counts.Count(numbers.data() + at, static_cast<std::uint32_t>(s), hash);
    }
  }
}

// A cluster kept for the list: its text, count and length, and the run it
// was counted as (-1 when its text joins several runs).
struct TKeptCluster {
  WideString text;
  TClusterCount count;
  std::int64_t run = -1;
};

// The clusters counted at least minimum times; max_found receives the
// highest count of all. A text's length is that of the first run met with
// that text.
std::vector<TKeptCluster> KeptClusters(const TWordNumbers& words, const TRunCounts& counts, std::int32_t minimum,
                                       std::int32_t& max_found) {
  auto text_of = [&](const TRunCounts::TRun& run) {
    const std::uint32_t* numbers = counts.NumbersOf(run);
    WideString text = words.Text(numbers[0]);
    for (std::uint32_t k = 1; k < run.length; ++k) {
      text += u' ';
      text += words.Text(numbers[k]);
    }
    return text;
  };
  const std::vector<TRunCounts::TRun>& runs = counts.Runs();
  std::vector<TKeptCluster> all;
  if (!words.AnyWithSpace()) {
    // Each text comes from one run only: only those kept need their text.
    for (std::size_t i = 0; i < runs.size(); ++i) {
      max_found = std::max(max_found, runs[i].frequency);
      if (runs[i].frequency >= minimum)
        all.push_back({text_of(runs[i]),
                       {runs[i].frequency, static_cast<std::int32_t>(runs[i].length)},
                       static_cast<std::int64_t>(i)});
    }
    return all;
  }
  std::unordered_map<WideString, std::size_t> row_of;
  for (const TRunCounts::TRun& run : runs) {
    WideString text = text_of(run);
    const auto [it, added] = row_of.try_emplace(text, all.size());
    if (added)
      all.push_back({std::move(text), {run.frequency, static_cast<std::int32_t>(run.length)}, -1});
    else
      all[it->second].count.frequency += run.frequency;
  }
  std::vector<TKeptCluster> kept;
  for (TKeptCluster& c : all) {
    max_found = std::max(max_found, c.count.frequency);
    if (c.count.frequency >= minimum) kept.push_back(std::move(c));
  }
  return kept;
}

// Most frequent first; equal counts in text order (texts are unique).
void SortKept(std::vector<TKeptCluster>& kept) {
  std::sort(kept.begin(), kept.end(), [](const TKeptCluster& a, const TKeptCluster& b) {
    if (a.count.frequency != b.count.frequency) return a.count.frequency > b.count.frequency;
    return a.text < b.text;
  });
}

// Each cluster's related texts out of the rows related to it (unsorted,
// repeats allowed). The texts run to a hundred megabytes for a large
// concordance: each is made at its final size, its labels made once.
std::vector<WideString> RelatedTexts(const std::vector<TKeptCluster>& kept,
                                     std::vector<std::vector<std::uint32_t>>& related) {
  const std::size_t n = kept.size();
  std::vector<WideString> labels(n);
  std::vector<WideString> texts(n);
  for (std::size_t x = 0; x < n; ++x) {
    std::vector<std::uint32_t>& with = related[x];
    if (with.empty()) continue;
    std::sort(with.begin(), with.end());
    with.erase(std::unique(with.begin(), with.end()), with.end());
    std::size_t size = with.size() - 1;
    for (const std::uint32_t y : with) {
      WideString& label = labels[y];
      if (label.empty()) {
        const WideString frequency = IntToStr(kept[y].count.frequency);
        label.reserve(kept[y].text.size() + frequency.size() + 3);
        label.append(kept[y].text).append(u" (").append(frequency).append(u")");
      }
      size += label.size();
    }
    WideString& text = texts[x];
    text.reserve(size);
    for (const std::uint32_t y : with) {
      if (!text.empty()) text += u',';
      text += labels[y];
    }
    std::vector<std::uint32_t>().swap(with);
  }
  return texts;
}

// The related-cluster texts of the kept clusters (in row order), as
// RelatedClusters gives them, looked up by word numbers: every kept
// cluster is one run whose words are its text's space-separated words.
std::vector<WideString> RelatedByNumbers(const std::vector<TKeptCluster>& kept, const TRunCounts& counts) {
  const std::size_t n = kept.size();
  TRunCounts rows;  // run i of rows is row i
  for (const TKeptCluster& c : kept) {
    const TRunCounts::TRun& run = counts.Runs()[static_cast<std::size_t>(c.run)];
    rows.Count(counts.NumbersOf(run), run.length, run.hash);
  }
  std::vector<std::vector<std::uint32_t>> related(n);
  for (std::size_t j = 0; j < n; ++j) {
    const TRunCounts::TRun& run = counts.Runs()[static_cast<std::size_t>(kept[j].run)];
    const std::uint32_t* numbers = counts.NumbersOf(run);
    for (std::uint32_t from = 0; from < run.length; ++from) {
      std::uint64_t hash = 0;
      for (std::uint32_t count = 1; from + count <= run.length; ++count) {
        hash = TRunCounts::Extended(hash, numbers[from + count - 1]);
        if (count == run.length) continue;
        const std::int64_t i = rows.Find(numbers + from, count, hash);
        if (i < 0 || static_cast<std::size_t>(i) == j) continue;
        related[j].push_back(static_cast<std::uint32_t>(i));
        related[static_cast<std::size_t>(i)].push_back(static_cast<std::uint32_t>(j));
      }
    }
  }
  return RelatedTexts(kept, related);
}

// The related-cluster texts from the texts themselves, split at spaces.
std::vector<WideString> RelatedByTexts(const std::vector<TKeptCluster>& kept) {
  std::vector<std::vector<WideString>> words(kept.size());
  std::vector<std::int32_t> frequencies(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    WideView text = kept[i].text;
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

bool ComputeClusters(const TAnalysisContext& context, TConcordanceClusterList& list, TClusterComputation& result) {
  result = TClusterComputation{};
  list.ClearButNotGridHeadings();
  const TClusterLimits limits = LimitsOf(context.settings);
  TWordNumbers words;
  TRunCounts counts;
  if (context.lines) {
    try {
      std::vector<std::uint32_t> numbers;
      std::vector<Byte> barriers;
      for (std::int32_t i = 0; i < context.lines->Count(); ++i) {
        if (context.StopRequested()) break;
        const TConcordanceEntry* e = context.lines->Entry(i);
        if (e->IsDeleted() || e->fData.conc_line.Empty()) continue;
        CountLine(context, limits, e->fData, words, numbers, barriers, counts);
      }
    } catch (const std::exception&) {
      // The clusters counted so far are still listed.
      LogCaughtFailure("ComputeClusters");
    }
  }
  const std::int32_t minimum = std::max<std::int32_t>(1, context.settings.MinClusterFrequency());
  std::vector<TKeptCluster> kept = KeptClusters(words, counts, minimum, result.max_found);
  SortKept(kept);
  std::vector<WideString> related(kept.size());
  if (limits.shortest != limits.longest && !context.StopRequested())
    related = words.AnyWithSpace() ? RelatedByTexts(kept) : RelatedByNumbers(kept, counts);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TClusterCount& c = kept[i].count;
    list.AddCluster(TClusterEntryRec{c.frequency, limits.search_word_spaces + c.length, std::move(kept[i].text),
                                     std::move(related[i])});
  }
  list.ListModified |= lm_matched;
  result.computed = true;
  return list.Count() > 0;
}

}  // namespace cv7
