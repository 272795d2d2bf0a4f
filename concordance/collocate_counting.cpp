#include "concordance/collocate_counting.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "concordance/line_word_ids.h"
#include "platform/log_sink.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// What the first occurrence of a key brings, and the counts after it. The
// key is the word's number with that of its search word (0 when merged).
// Lines are walked in memory order: the first occurrence is the one of the
// lowest list position (then position in the line), whenever it is met.
struct TCollocCount {
  std::uint64_t first = 0;  // list position << 8 | position in the line
  std::uint32_t word = 0;
  std::int32_t sw_number = 0;
  std::uint32_t search_w = 0;  // in the search words' numbering
  bool ignore_freq = false;
  bool lemmatised = false;
  std::vector<std::int32_t> freqs;
  std::vector<std::int32_t> textnumbers;  // sorted
};

bool HoldsDigit(WideView word) {
  return std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::uint64_t KeyOf(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

class TCollocateCounter {
 public:
  TCollocateCounter(const TAnalysisContext& context, const TColloc_span& span)
      : context_(context),
        span_(span),
        merged_(context.settings.MergeSearchWords() ||
                (context.lines->Owner() && context.lines->Owner()->UsesLemmaList())),
        stop_level_(context.settings.CollocateStopLevel()),
        hash_(words_.Of(u"#")) {}

  // index: the line's list position.
  void CountLine(const TConcordEntryRec& line, std::int32_t index);
  // Every counted word that passes the tests, in key order, into the list;
  // answers the number of different search words that gave rows.
  std::int32_t ListInto(TCollocateList& list) const;

 private:
  bool Stops(const TConcordEntryRec& line, std::int32_t position) const {
    const TSortInfoRec r = SortInfoAtPosition(line, position);
    return r.coll_length <= 0 || (stop_level_ > 0 && r.barrier >= stop_level_);
  }
  bool Passes(const TCollocCount& c, WideView word, std::int32_t total) const;
  // The number of a word as counted: with numbers left out, a word holding
  // a digit counts as "#".
  std::uint32_t CountedAs(WideView word);
  // The number of the line's search-word text (typed, or its hit's).
  std::uint32_t SearchWordOf(const TConcordEntryRec& line);
  // The key's part for the search word: 0 when merged, else the number of
  // the pair (search-word number, its text), from 1.
  std::uint32_t SearchKeyOf(std::int32_t sw, std::uint32_t search_w);
  // The tree order: word (ordinal, case as stored), then search-word
  // number, then search-word text.
  bool Before(const TCollocCount& a, const TCollocCount& b) const;

  const TAnalysisContext& context_;
  TColloc_span span_;
  bool merged_;
  Byte stop_level_;
  TWordIds words_;
  std::uint32_t hash_;
  std::vector<std::uint32_t> counted_as_;  // by word number, 0 not yet known
  TWordIds search_words_;
  std::vector<std::uint32_t> typed_search_word_;  // by search-word number, 0 not yet known
  std::unordered_map<std::uint64_t, std::uint32_t> search_keys_;
  std::unordered_map<std::uint64_t, std::uint32_t> index_of_;
  std::vector<TCollocCount> counts_;
};

std::uint32_t TCollocateCounter::CountedAs(WideView word) {
  const std::uint32_t id = words_.Of(word);
  if (counted_as_.size() <= id) counted_as_.resize(std::max<std::size_t>(id + 1, counted_as_.size() * 2), 0);
  std::uint32_t& as = counted_as_[id];
  if (as == 0) as = !context_.numbers_included && HoldsDigit(word) ? hash_ : id;
  return as;
}

std::uint32_t TCollocateCounter::SearchWordOf(const TConcordEntryRec& line) {
  const std::int32_t n = line.sw_number;
  const bool typed = n >= 0 && n < static_cast<std::int32_t>(context_.search_words.size()) &&
                     !context_.search_words[static_cast<std::size_t>(n)].empty();
  if (!typed) return search_words_.Of(context_.SearchWordOf(line));
  if (typed_search_word_.size() != context_.search_words.size())
    typed_search_word_.assign(context_.search_words.size(), 0);
  std::uint32_t& id = typed_search_word_[static_cast<std::size_t>(n)];
  if (id == 0) id = search_words_.Of(context_.search_words[static_cast<std::size_t>(n)]);
  return id;
}

std::uint32_t TCollocateCounter::SearchKeyOf(std::int32_t sw, std::uint32_t search_w) {
  if (merged_) return 0;
  const auto [it, added] = search_keys_.try_emplace(KeyOf(static_cast<std::uint32_t>(sw), search_w),
                                                    static_cast<std::uint32_t>(search_keys_.size() + 1));
  return it->second;
}

void TCollocateCounter::CountLine(const TConcordEntryRec& line, std::int32_t index) {
  if (line.conc_line.Empty()) return;
  std::int32_t left = kNodeSpan;
  while (left > span_.left && !Stops(line, left - 1)) --left;
  std::int32_t right = kNodeSpan;
  while (right < span_.right && !Stops(line, right)) ++right;
  const std::uint32_t search_w = SearchWordOf(line);
  const TLineWords words(context_, line, context_.settings.KeepCase());
  // The key's search-word part of a word at the node that is not a lemma
  // form, and of every other position.
  const std::int32_t line_sw = merged_ ? kCollocateSwMerged : line.sw_number;
  const std::uint32_t line_key = SearchKeyOf(line_sw, search_w);
  for (std::int32_t p = left; p <= right; ++p) {
    bool lemmatised = false;
    const WideString word = words.At(p, lemmatised);
    if (word.empty()) continue;
    const std::uint32_t id = CountedAs(word);
    const bool ignore_freq = lemmatised && p == kNodeSpan;
    const std::int32_t sw = ignore_freq ? kCollocateSwLemmaNode : line_sw;
    const std::uint32_t sw_key = ignore_freq ? SearchKeyOf(sw, search_w) : line_key;
    const auto [it, added] = index_of_.try_emplace(KeyOf(id, sw_key), static_cast<std::uint32_t>(counts_.size()));
    if (added) {
      TCollocCount& c = counts_.emplace_back();
      c.word = id;
      c.freqs.assign(static_cast<std::size_t>(std::int64_t{span_.right} - span_.left + 1), 0);
    }
    TCollocCount& c = counts_[it->second];
    const std::uint64_t here = (static_cast<std::uint64_t>(index) << 8) | static_cast<std::uint8_t>(p);
    if (added || here < c.first) {
      c.first = here;
      c.sw_number = sw;
      c.search_w = search_w;
      c.lemmatised = lemmatised;
      c.ignore_freq = ignore_freq;
    }
    ++c.freqs[static_cast<std::size_t>(p - span_.left)];
    const std::int32_t text = line.filename_num_original;
    if (!c.textnumbers.empty() && c.textnumbers.back() == text) continue;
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

bool TCollocateCounter::Before(const TCollocCount& a, const TCollocCount& b) const {
  if (a.word != b.word) {
    if (const int c = words_.Text(a.word).compare(words_.Text(b.word)); c != 0) return c < 0;
  }
  // Merged keys differ in their word alone.
  if (merged_) return false;
  if (a.sw_number != b.sw_number) return a.sw_number < b.sw_number;
  return a.search_w != b.search_w && search_words_.Text(a.search_w).compare(search_words_.Text(b.search_w)) < 0;
}

std::int32_t TCollocateCounter::ListInto(TCollocateList& list) const {
  std::vector<const TCollocCount*> order;
  order.reserve(counts_.size());
  for (const TCollocCount& c : counts_) order.push_back(&c);
  std::sort(order.begin(), order.end(), [this](const auto* a, const auto* b) { return Before(*a, *b); });
  std::vector<bool> sws_found(search_words_.Count() + 1, false);
  std::int32_t found = 0;
  for (const TCollocCount* c : order) {
    TCollocateEntryRec32 d;
    for (std::size_t i = 0; i < c->freqs.size(); ++i) {
      const std::int32_t p = span_.left + static_cast<std::int32_t>(i);
      if (p < kNodeSpan) d.total_left += c->freqs[i];
      if (p > kNodeSpan) d.total_right += c->freqs[i];
      d.total += c->freqs[i];
      d.most_frequent = std::max(d.most_frequent, c->freqs[i]);
    }
    const WideView word = words_.Text(c->word);
    if (!Passes(*c, word, d.total)) continue;
    d.lemmatised = c->lemmatised;
    d.word = WideString(word);
    d.sw_string = WideString(search_words_.Text(c->search_w));
    d.sw_number = c->sw_number;
    d.n_texts = static_cast<std::int32_t>(c->textnumbers.size());
    d.freqs = c->freqs;
    list.AddCollocate(std::move(d));
    if (!sws_found[c->search_w]) {
      sws_found[c->search_w] = true;
      ++found;
    }
  }
  return found;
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
    for (const std::int32_t i : LinesInMemoryOrder(lines)) {
      if (context.StopRequested()) break;
      const TConcordanceEntry* e = lines.Entry(i);
      if (e->IsDeleted()) continue;
      counter.CountLine(e->fData, i);
    }
  } catch (const std::exception&) {
    LogCaughtFailure("ComputeCollocates");
    // Out of memory leaves the collocates not computed; after any other
    // failure the rows counted so far are still listed.
    if (IsOutOfMemory(std::current_exception())) throw;
  }
  list.StoredListInfo.data.SetNodeSearchWordsCount(counter.ListInto(list));
  list.Set1Sort(0, 12);
  list.CVSortSettings.ascending_orders[0] = false;
  list.CVSortSettings.main_sort_is_alphabetical = false;
  list.CompleteResort(context.lcid, -1, 0, list.Count() - 1, false);
  return list.Count() > 0;
}

}  // namespace cv7
