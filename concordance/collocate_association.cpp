/*
 * Builds a frequency look-up over a word list, then uses it to fill the association values of a
 * collocate list's rows. The look-up is a closure that answers from a cache and goes to the list
 * only for a new word. The row walk calls it once per run of rows sharing a found search word and
 * once for each collocate, then hands the counts to RelationshipComputation.
 */
#include "concordance/collocate_association.h"

#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/stats_unit.h"
#include "suite/general/mykpsmall.h"
#include "wordlist/word_list.h"

namespace cv7 {

// The returned closure holds the list by reference, so the list must outlive it and every copy of
// it.
TAssociationReference ReferenceFromWordList(TCVWordList& list, const TCVStatsList& stats, bool full_lemma,
                                            bool recompute_tokens) {
  TAssociationReference r;
  if (recompute_tokens) {
    list.RecomputeTokens();
    r.corpus_size = stats.Overall_stats.running_words_used;
  } else {
    r.corpus_size = stats.Overall_stats.tokens;
  }
  list.SetSortSettingsToDefault(false);
  list.SortAlphabeticallyAscending();
  // The same collocates come back table after table: each word is searched
  // for once, its answer kept (found, frequency), apart for each case mode.
  using TAnswers = std::unordered_map<WideString, std::pair<bool, std::int32_t>>;
  // Shared ownership lets the answers outlive this call, and copies of the closure fill the same
  // two maps.
  auto answers = std::make_shared<std::array<TAnswers, 2>>();
  r.frequency_of = [&list, full_lemma, answers](WideView word, bool case_sensitive, std::int32_t& frequency) {
    TAnswers& known = (*answers)[case_sensitive ? 1 : 0];
    WideString key(word);
    auto it = known.find(key);
    if (it == known.end()) {
      const std::int32_t row = list.Find_WordStr(word, case_sensitive);
      // A miss is kept too, as (false, 0), so an absent word is not searched for again.
      it = known.emplace(std::move(key), std::pair{row >= 0, row >= 0 ? list.CorrectFreq(row, full_lemma) : 0}).first;
    }
    frequency = it->second.second;
    return it->second.first;
  };
  return r;
}

TAssociationResult ComputeCollocateAssociationValues(const TAssociationReference& reference, TCollocateList& list,
                                                     const TGetUserSpecifiedFrequencyEvent& frequency_event,
                                                     bool case_sensitive, std::int32_t column,
                                                     Tdouble_smallint_type horizons, std::int32_t search_words,
                                                     TProgressClass* progress) {
  TAssociationResult result;
  if (!reference.frequency_of) return result;
  WideString last_sw;
  bool looked_up = false;
  bool found = false;
  std::int32_t node = 0;
  const std::int32_t rows = list.Count();
  for (std::int32_t i = 0; i < rows; ++i) {
    MyYieldProcess();
    // The product is taken in 64 bits because i * 100 can overflow 32 bits in a very long list;
    // row 50 of 200 gives 25.
    if (progress) progress->ThisPercent(static_cast<std::int32_t>(std::int64_t{i} * 100 / rows));
    TCollocateEntryRec32& d = list.Entry(i)->Data();
    // Rounds to the nearest whole count, so 0.4 becomes 0 and the row is skipped.
    const std::int32_t joint = static_cast<std::int32_t>(std::lround(list.RawColumnValue(column, i)));
    if (joint <= 0) continue;
    // looked_up forces the first look-up even when the first search word is empty and so equals
    // the initial last_sw.
    if (!looked_up || d.sw_string != last_sw) {
      last_sw = d.sw_string;
      looked_up = true;
      found = reference.frequency_of(d.sw_string, case_sensitive, node);
      if (!found && d.sw_string.find(u' ') != WideString::npos && frequency_event) {
        node = frequency_event(d.sw_string);
        found = node > 0;
      }
    }
    if (!found) {
      if (search_words < 2) {
        result.error = kAssociationNodeMissing;
        break;
      }
      // The next row looks its search word up again.
      looked_up = false;
      continue;
    }
    ++result.found;
    std::int32_t colloc = 0;
    if (reference.frequency_of(d.word, case_sensitive, colloc)) {
      // k doubles as the statistic's enum value, so the array's order must follow
      // TMutualInfoStats.
      for (std::size_t k = 0; k < d.association_values.size(); ++k) {
        d.association_values[k] = RelationshipComputation(static_cast<TMutualInfoStats>(k), joint, node, colloc,
                                                          reference.corpus_size, horizons);
      }
    } else {
      d.association_values.fill(0);
    }
    // Stays true if a later row stops the walk, so success and an error can both be set.
    result.success = true;
  }
  return result;
}

}  // namespace cv7
