// A copy of a search-item set, for a holder that searches its own copy
// while the caller's set stays as it is. The sets cannot be assigned (their
// items own compiled patterns), so the copy goes through the set's stream
// form, which carries every item as the caller made it, duplicates
// included; the three options outside that form are copied after it.
#pragma once

#include "suite/general/search_word_items.h"

namespace cv7 {

// to becomes a copy of from: its items in order (a line's sw_number and the
// set's RestrictTo index them), AllRequired, ExactPosition and RestrictTo.
void CopySearchItems(const TBaseSearchItems& from, TBaseSearchItems& to);

}  // namespace cv7
