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
using TClusterCounts = std::unordered_map<WideString, TClusterCount>;

void CountLine(const TAnalysisContext& context, const TClusterLimits& l, const TConcordEntryRec& line,
               TClusterCounts& counts) {
  const std::size_t n = static_cast<std::size_t>(l.right - l.left + 1);
  std::vector<WideString> words(n);
  std::vector<Byte> barriers(n, 0);
  const TLineWords line_words(context, line, context.settings.KeepCase());
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    bool lemmatised = false;
    words[static_cast<std::size_t>(p - l.left)] = line_words.At(p, lemmatised);
    barriers[static_cast<std::size_t>(p - l.left)] = SortInfoAtPosition(line, p).barrier;
  }
  auto barrier_breaks = [&](Byte b) { return b != 0 && (l.stop_level == 0 || b >= l.stop_level); };
  for (std::int32_t p = l.left; p <= l.right; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - l.left);
    if (words[at].empty()) continue;
    for (std::int32_t s = l.shortest; s <= l.longest && p + s <= l.right; ++s) {
      bool whole = true;
      for (std::size_t k = at; k < at + static_cast<std::size_t>(s) && whole; ++k) {
        whole = !words[k].empty() && (k + 1 == at + static_cast<std::size_t>(s) || !barrier_breaks(barriers[k]));
      }
      if (!whole) break;
      auto [it, added] = counts.try_emplace(Joined(words, at, static_cast<std::size_t>(s)), TClusterCount{0, s});
      ++it->second.frequency;
    }
  }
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
  TClusterCounts counts;
  if (context.lines) {
    try {
      for (std::int32_t i = 0; i < context.lines->Count(); ++i) {
        if (context.StopRequested()) break;
        const TConcordanceEntry* e = context.lines->Entry(i);
        if (e->IsDeleted() || e->fData.conc_line.Empty()) continue;
        CountLine(context, limits, e->fData, counts);
      }
    } catch (const std::exception&) {
      // The clusters counted so far are still listed.
      LogCaughtFailure("ComputeClusters");
    }
  }
  const std::int32_t minimum = std::max<std::int32_t>(1, context.settings.MinClusterFrequency());
  std::vector<std::pair<WideString, TClusterCount>> kept;
  for (const auto& [text, c] : counts) {
    result.max_found = std::max(result.max_found, c.frequency);
    if (c.frequency >= minimum) kept.emplace_back(text, c);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.second.frequency > b.second.frequency; });
  std::vector<WideString> related(kept.size());
  if (limits.shortest != limits.longest && !context.StopRequested()) {
    std::vector<std::vector<WideString>> words(kept.size());
    std::vector<std::int32_t> frequencies(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      WideView text = kept[i].first;
      for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = std::min(text.find(u' ', at), text.size());
        words[i].emplace_back(text.substr(at, space - at));
        at = space + 1;
      }
      frequencies[i] = kept[i].second.frequency;
    }
    related = RelatedClusters(words, frequencies);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TClusterCount& c = kept[i].second;
    list.AddCluster({c.frequency, limits.search_word_spaces + c.length, kept[i].first, related[i]});
  }
  list.ListModified |= lm_matched;
  result.computed = true;
  return list.Count() > 0;
}

}  // namespace cv7
