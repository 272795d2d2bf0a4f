// Compared word lists: the key words of one saved word list against another,
// handed to a word-list holder as its key-word list.
//
// The word-list holder (wordlist/) cannot make a key-words holder, which
// lives a layer above it, so the comparison is this free function over the
// holder. A key-words holder computes the key words of the first file
// against the second (with fast minimal processing for the current tool
// while it runs, no batch); on success its key-word list takes the place
// of the word-list holder's own: rows, column headings and statistics list
// through the key-word list's stream, then the key-words settings and the
// Dice figures (words considered for it, both passes, the coefficient).
// Key-word columns 2 and 5 (of the key-word heading set, loaded when the
// computed list has none) are captioned "<first name> frequency" and
// "<second name> frequency" (file names without folder and extension), and
// the holder's notes get the date, a tab and the Dice line. On failure the
// holder's key-word list and notes are left as they were.
#pragma once

#include <cstdint>

#include "platform/base_types.h"

namespace cv7 {

class T_WholeWordlistHolder;

// handle_amount 1 runs the second pass (reference against study) as well.
// False when either file is missing or unreadable, the computation fails,
// or the computed list could not be taken over.
bool ComparedWordlists(T_WholeWordlistHolder& holder, WideView first_wordlist, WideView second_wordlist,
                       Byte handle_amount);

// The Dice line of a note: "Dice: N words considered, totals S and R,
// coefficient C" (S and R the running words of the two lists, C with four
// decimals).
WideString DiceNoteLine(std::int32_t words_considered, std::int32_t study_total, std::int32_t reference_total,
                        float coefficient);

}  // namespace cv7
