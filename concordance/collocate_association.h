// The seven association values of collocates (Dice, MI, MI3, Z,
// log-likelihood, T, log ratio) against a reference corpus: the node's and
// the collocate's frequencies come from a reference word list, the corpus
// size from its statistics, and the joint frequency from a column of the
// collocate list, always as a raw count (percentages never feed a value).
//
// Rows are walked in order; a row whose joint count is 0 or less is
// skipped. Its search word is looked up in the reference list (a phrase the
// list lacks may take its frequency from the caller's event; 0 counts as
// not found). A search word not found: with one search word the walk stops
// with error 4700 (values already written stay); with more its rows are
// skipped. A collocate the reference list lacks gets seven zero values, so
// no value of an earlier reference survives; it still counts as success.
#pragma once

#include <cstdint>
#include <functional>

#include "concordance/collocate_list.h"
#include "stats_headings_dialogs/association_stats.h"

namespace cv7 {

class TCVWordList;
class TCVStatsList;
class TProgressClass;

inline constexpr std::int32_t kAssociationNodeMissing = 4700;

struct TAssociationResult {
  std::int32_t error = 0;
  bool success = false;
  // Rows whose search word had a frequency (what a log reports as found).
  std::int32_t found = 0;
  friend bool operator==(const TAssociationResult&, const TAssociationResult&) = default;
};

// What a reference corpus answers: a word's frequency (false when the word
// is absent) and the corpus size.
struct TAssociationReference {
  std::function<bool(WideView word, bool case_sensitive, std::int32_t& frequency)> frequency_of;
  std::int32_t corpus_size = 0;
};

// A reference over a word list and its statistics: the list is sorted
// alphabetically so that finding is a binary search, and each word's answer
// is kept after its first search (the list must not change while the
// reference is used); the corpus size is the overall tokens, or with
// recompute_tokens the list's own running words.
TAssociationReference ReferenceFromWordList(TCVWordList& list, const TCVStatsList& stats, bool full_lemma,
                                            bool recompute_tokens);

// The event that gives a multi-word search word's frequency.
using TGetUserSpecifiedFrequencyEvent = std::function<std::int32_t(WideView phrase)>;

// Yields once a row; with a progress object, also shows the row's share of
// the list as the stage percentage (callers that walk many lists, one per
// word, keep their own progress and pass none).
TAssociationResult ComputeCollocateAssociationValues(const TAssociationReference& reference, TCollocateList& list,
                                                     const TGetUserSpecifiedFrequencyEvent& frequency_event,
                                                     bool case_sensitive, std::int32_t column,
                                                     Tdouble_smallint_type horizons, std::int32_t search_words,
                                                     TProgressClass* progress = nullptr);

}  // namespace cv7
