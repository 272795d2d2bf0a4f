#include "concordance/collocate_counting.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <unordered_map>

#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// The counting key: the word alone when search words are merged, else the
// word with the search word's number and text.
struct TCollocKey {
  WideString word;
  std::int32_t sw_number = 0;
  WideString search_w;
  friend bool operator==(const TCollocKey&, const TCollocKey&) = default;
};

struct TCollocKeyHash {
  std::size_t operator()(const TCollocKey& k) const {
    const std::size_t h = std::hash<WideString>{}(k.word);
    return h ^ (std::hash<WideString>{}(k.search_w) * 31 + static_cast<std::size_t>(k.sw_number));
  }
};

// What the first occurrence of a key brings, and the counts after it.
struct TCollocCount {
  std::int32_t sw_number = 0;
  WideString search_w;
  std::vector<std::int32_t> freqs;
  std::vector<std::int32_t> textnumbers;  // sorted
  bool ignore_freq = false;
  bool lemmatised = false;
};

// The tree order: word (ordinal, case as stored), then search-word number,
// then search-word text.
bool KeyBefore(const TCollocKey& a, const TCollocKey& b) {
  if (const int c = a.word.compare(b.word); c != 0) return c < 0;
  if (a.sw_number != b.sw_number) return a.sw_number < b.sw_number;
  return a.search_w.compare(b.search_w) < 0;
}

bool HoldsDigit(WideView word) {
  return std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

class TCollocateCounter {
 public:
  TCollocateCounter(const TAnalysisContext& context, const TColloc_span& span)
      : context_(context),
        span_(span),
        merged_(context.settings.MergeSearchWords() ||
                (context.lines->Owner() && context.lines->Owner()->UsesLemmaList())),
        stop_level_(context.settings.CollocateStopLevel()) {}

  void CountLine(const TConcordEntryRec& line);
  // Every counted word that passes the tests, in key order, into the list;
  // answers the number of different search words that gave rows.
  std::int32_t ListInto(TCollocateList& list) const;

 private:
  bool Stops(const TConcordEntryRec& line, std::int32_t position) const {
    const TSortInfoRec r = SortInfoAtPosition(line, position);
    return r.coll_length <= 0 || (stop_level_ > 0 && r.barrier >= stop_level_);
  }
  bool Passes(const TCollocCount& c, WideView word, std::int32_t total) const;

  const TAnalysisContext& context_;
  TColloc_span span_;
  bool merged_;
  Byte stop_level_;
  std::unordered_map<TCollocKey, TCollocCount, TCollocKeyHash> counts_;
};

void TCollocateCounter::CountLine(const TConcordEntryRec& line) {
  if (line.conc_line.Empty()) return;
  std::int32_t left = kNodeSpan;
  while (left > span_.left && !Stops(line, left - 1)) --left;
  std::int32_t right = kNodeSpan;
  while (right < span_.right && !Stops(line, right)) ++right;
  const WideString search_w = context_.SearchWordOf(line);
  const TLineWords words(context_, line, context_.settings.KeepCase());
  for (std::int32_t p = left; p <= right; ++p) {
    bool lemmatised = false;
    WideString word = words.At(p, lemmatised);
    if (word.empty()) continue;
    if (!context_.numbers_included && HoldsDigit(word)) word = u"#";
    const bool ignore_freq = lemmatised && p == kNodeSpan;
    const std::int32_t sw = ignore_freq ? kCollocateSwLemmaNode : merged_ ? kCollocateSwMerged : line.sw_number;
    TCollocKey key{std::move(word), merged_ ? 0 : sw, merged_ ? WideString() : search_w};
    auto [it, added] = counts_.try_emplace(std::move(key));
    TCollocCount& c = it->second;
    if (added) {
      c.sw_number = sw;
      c.search_w = search_w;
      c.freqs.assign(static_cast<std::size_t>(span_.right - span_.left + 1), 0);
      c.lemmatised = lemmatised;
      c.ignore_freq = ignore_freq;
    }
    ++c.freqs[static_cast<std::size_t>(p - span_.left)];
    const std::int32_t text = line.filename_num_original;
    const auto at = std::lower_bound(c.textnumbers.begin(), c.textnumbers.end(), text);
    if (at == c.textnumbers.end() || *at != text) c.textnumbers.insert(at, text);
  }
}

bool TCollocateCounter::Passes(const TCollocCount& c, WideView word, std::int32_t total) const {
  if (context_.settings.StopListWanted() && context_.in_stop_list && context_.in_stop_list(word)) return false;
  if (c.ignore_freq) return true;
  const auto& s = context_.settings;
  return static_cast<std::int32_t>(c.textnumbers.size()) >= s.MinCollocateTexts() &&
         total >= s.MinCollocateFrequency() && static_cast<std::int32_t>(word.size()) >= s.MinCollocateLength();
}

std::int32_t TCollocateCounter::ListInto(TCollocateList& list) const {
  std::vector<const std::pair<const TCollocKey, TCollocCount>*> order;
  order.reserve(counts_.size());
  for (const auto& kv : counts_) order.push_back(&kv);
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return KeyBefore(a->first, b->first); });
  std::set<WideString> sws_found;
  for (const auto* kv : order) {
    const TCollocCount& c = kv->second;
    TCollocateEntryRec32 d;
    for (std::size_t i = 0; i < c.freqs.size(); ++i) {
      const std::int32_t p = span_.left + static_cast<std::int32_t>(i);
      if (p < kNodeSpan) d.total_left += c.freqs[i];
      if (p > kNodeSpan) d.total_right += c.freqs[i];
      d.total += c.freqs[i];
      d.most_frequent = std::max(d.most_frequent, c.freqs[i]);
    }
    if (!Passes(c, kv->first.word, d.total)) continue;
    d.lemmatised = c.lemmatised;
    d.word = kv->first.word;
    d.sw_string = c.search_w;
    d.sw_number = c.sw_number;
    d.n_texts = static_cast<std::int32_t>(c.textnumbers.size());
    d.freqs = c.freqs;
    list.AddCollocate(std::move(d));
    sws_found.insert(c.search_w);
  }
  return static_cast<std::int32_t>(sws_found.size());
}

}  // namespace

bool ComputeCollocates(const TAnalysisContext& context, TCollocateList& list) {
  if (context.LineCount() == 0) return false;
  list.ClearButNotGridHeadings();
  list.CollocateSettings.current_has_set_column = true;
  list.ComputeLeftAndRightSpan();
  const TColloc_span span{list.CollocateSettings.setting_of_spans[0], list.CollocateSettings.setting_of_spans[1]};
  TCollocateCounter counter(context, span);
  const TConcordanceList& lines = *context.lines;
  try {
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
      if (context.StopRequested()) break;
      const TConcordanceEntry* e = lines.Entry(i);
      if (e->IsDeleted()) continue;
      counter.CountLine(e->fData);
    }
  } catch (const std::exception&) {
    // The rows counted so far are still listed.
    LogCaughtFailure("ComputeCollocates");
  }
  list.StoredListInfo.data.SetNodeSearchWordsCount(counter.ListInto(list));
  list.Set1Sort(0, 12);
  list.CVSortSettings.ascending_orders[0] = false;
  list.CVSortSettings.main_sort_is_alphabetical = false;
  list.CompleteResort(context.lcid, -1, 0, list.Count() - 1, false);
  return list.Count() > 0;
}

}  // namespace cv7
