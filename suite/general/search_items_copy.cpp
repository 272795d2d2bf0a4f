/*
 * Copies a search-item set by writing it to a memory stream, rewinding that and reading it into
 * the target.
 */
#include "suite/general/search_items_copy.h"

#include "platform/stream.h"

namespace cv7 {

void CopySearchItems(const TBaseSearchItems& from, TBaseSearchItems& to) {
  TMemoryStream s;
  from.SaveToStream(s);
  s.SetPosition(0);
  to.Clear();
  to.ReadFromStream(s);
  to.AllRequired = from.AllRequired;
  to.ExactPosition = from.ExactPosition;
  to.RestrictTo = from.RestrictTo;
}

}  // namespace cv7
