// Shared sets the tool programs and the result grid agree on: which list
// types can hold joined (lemmatised) entries, which menu tags are check
// items, and the next-version switch that offers features still in trial.
//
// Our members (a program may change them, and tests do):
//   LemmatisableListTypes: word list (0), key-word list (1), collocates (5),
//     the four word lists made from other results (6, 7, 8, 9), concordance
//     clusters (13), the word-list index (23), key-word clusters (24) and
//     character n-grams (33): the lists whose rows are words or word groups
//     that can be joined under a head word.
//   CheckableMenuItems: the menu tags whose items carry a check mark: 7, 32,
//     46, 55, 80, 81, 96-99, 101, 104, 112, 126, 127, 185, 196, 207, 219-221,
//     223 (switches and the sort kinds, whose captions say what they turn on).
#pragma once

#include <bitset>
#include <cstddef>

namespace cv7 {

// Menu tags run 0..231; list types 0..255 (a list type is one byte).
inline constexpr std::size_t kMenuTagCount = 232;
using TMenuTagSet = std::bitset<kMenuTagCount>;
using TListTypeBits = std::bitset<256>;

TListTypeBits& LemmatisableListTypes();
TMenuTagSet& CheckableMenuItems();
// Off at start; tools built for trials turn it on.
extern bool Global_Reserved_For_Next_version;

// The sets as shipped (what the two getters hold until changed).
TListTypeBits StandardLemmatisableListTypes();
TMenuTagSet StandardCheckableMenuItems();

}  // namespace cv7
