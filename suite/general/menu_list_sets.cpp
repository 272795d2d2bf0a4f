/*
 * Holds the sets shared between tools: each getter fills its set from the standard numbers on the
 * first call and then hands out a reference to that same object, so later callers see a change
 * made through it.
 */
#include "suite/general/menu_list_sets.h"

#include <initializer_list>

namespace cv7 {

bool Global_Reserved_For_Next_version = false;

TListTypeBits StandardLemmatisableListTypes() {
  TListTypeBits s;
  for (int t : {0, 1, 5, 6, 7, 8, 9, 13, 23, 24, 33}) s.set(static_cast<std::size_t>(t));
  return s;
}

TMenuTagSet StandardCheckableMenuItems() {
  TMenuTagSet s;
  for (int t : {7, 32, 46, 55, 80, 81, 96, 97, 98, 99, 101, 104, 112, 126, 127, 185, 196, 207, 219, 220, 221, 223})
    s.set(static_cast<std::size_t>(t));
  return s;
}

TListTypeBits& LemmatisableListTypes() {
  static TListTypeBits set = StandardLemmatisableListTypes();
  return set;
}

TMenuTagSet& CheckableMenuItems() {
  static TMenuTagSet set = StandardCheckableMenuItems();
  return set;
}

}  // namespace cv7
