// Collocate counting: fills a collocate list (collocate_list.h) from the
// lines of a concordance. For every line the words from the left to the
// right collocate limit around the node are counted per position; every
// counted word that passes the minimum length, frequency and number of
// texts becomes a row, most frequent first.
//
// The limits of a line: from the node outwards up to the collocate horizon,
// a side stops at a missing word or, when a stop level is set, at a word
// whose barrier (the strongest boundary after it) is at or above that level
// (looking left the barrier of the word to the left, looking right the
// barrier of the current word, so a node ending a sentence stops the right
// side at the node).
//
// Counting is one hash look-up per word and position; the counted words are
// sorted once by word (ordinal), then search-word number, then search-word
// text: the order the rows have before the final sort by total. Words meet
// with two search words make two rows unless search words are merged (or a
// lemma list is in use): then one row with sw_number -2. A lemmatised node
// is counted with -99 and is exempt from the minimum tests.
#pragma once

#include "concordance/analysis_context.h"
#include "concordance/collocate_list.h"

namespace cv7 {

// True when the list has rows afterwards. Without concordance lines the
// list is left as it was and the answer is false; a failure during the line
// walk still lists what was counted.
bool ComputeCollocates(const TAnalysisContext& context, TCollocateList& list);

}  // namespace cv7
