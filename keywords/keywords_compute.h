// The key-word computation: the key words of a study word list against a
// reference-corpus word list.
//
// T_WholeKeywordsHolder::ComputeKWs (keywords_holder.h) reads the reference
// word-list file once, then each study word-list file (or each entry of a
// zip archive of them) and runs the comparison below into the holder's
// key-word list. ComputeKWsForLists runs the same comparison on word lists
// already in memory. The key-words settings are read once, when a
// computation starts, so every study list of a run is compared with the
// same thresholds; the shared batch-mode and busy flags hold their values
// for the length of a ComputeKWs call and fall back afterwards.
//
// The comparison of one study list:
// - both word lists are put in alphabetical ascending word order; when their
//   text modes differ the single-byte one is converted to UTF-16;
// - the first pass walks the study list: a row joined under another head
//   word is skipped (and lemmas_met set) unless full lemma processing is on;
//   a word in fewer texts than Trunc(texts * min_pc_texts / 100) is ignored
//   for consistency; a word whose frequency (with its joined forms under
//   full lemma processing) is below min_freq is skipped (min_freq is 2 at
//   most for a study list of fewer than 600 running words); the word is
//   looked up (word, prefix and suffix) in the reference list; the keyness
//   statistics (KWStatsCalculated) are formed from the two frequencies and
//   the two token totals; the word is kept when p (ChiSquare_PValue_1DF of
//   the keyness) is at most max_p_value and it is a negative key word or
//   its log ratio and BIC reach min_log_ratio and min_BIC;
// - with handle_amount 1 a second pass walks the reference list against the
//   study list (study frequency first, as always), adding what the first
//   pass did not add;
// - negative key words are dropped with exclude_negatives;
// - percent_found, the Dice coefficient of the overlap, then the lemma and
//   stop lists, trimming to max_wanted (by signed keyness under the
//   word-list and key-words tools, by absolute keyness under the others)
//   and the final order by signed keyness, highest first.
//
// Look-ups in the other list go through a hash of the other list's
// collation keys of word, prefix and suffix: a word is found exactly when
// the list's own comparison would call it equal. p values are remembered
// by the bit pattern of the keyness, so each distinct keyness costs one
// series evaluation.
#pragma once

#include <cstdint>
#include <memory>

#include "keywords/keywords_holder.h"
#include "list_foundation/stats_unit.h"
#include "suite/settings/settings_records.h"
#include "wordlist/word_list.h"

namespace cv7 {

// A word list not sorted on its word column is sorted alphabetically
// ascending (so is a list saved before list version 11 with affixes whose
// first sort level ascends).
void EnsureWordlistInWordOrder(TCVWordList& list);

// The running words of a word list's side: the statistics' overall running
// words, or (when the statistics have none) the sum of the list's
// frequencies.
std::int32_t KWTokensOf(TCVWordList& list, const TCVStatsList* stats);

// A study word list in memory with what the comparison takes from it.
struct TKWStudyInput {
  TCVWordList* list = nullptr;
  // The study statistics list; the key-word list takes it over. Null: a
  // study list of one text without statistics.
  std::unique_ptr<TCVStatsList> stats;
  std::int32_t tokens = 0;
  // The language part of the study list's text settings.
  fixed_lang_details_rec32 language;
  // The name the key words are said to come from when the statistics list
  // names no text.
  WideString own_filename;
};

// A reference word list in memory.
struct TKWReferenceInput {
  TCVWordList* list = nullptr;
  std::int32_t tokens = 0;
  std::uint32_t lcid = 0;
  WideString filename;
};

// Computes the key words of one study list against the reference list into
// the holder's key-word list, with the key-words settings of the settings
// buffer (as ComputeKWs does for one text, without batch mode). True when
// the text succeeded; stop is set when a mismatch asks the computation to
// stop.
bool ComputeKWsForLists(T_WholeKeywordsHolder& holder, TKWStudyInput& study, TKWReferenceInput& reference,
                        Byte Ahandle_amount, bool can_warn_about_consistency, bool& stop);

}  // namespace cv7
