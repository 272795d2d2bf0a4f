/*
 * Keeps only the ASCII letters of a text, in order: "Word 2-a" becomes "Worda", and "123" becomes
 * empty.
 */
#include "stats_headings_dialogs/my_xml.h"

namespace cv7 {

WideString LegalXMLElementTypeNamefromString(WideView text) {
  WideString name;
  name.reserve(text.size());
  for (char16_t c : text) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) name.push_back(c);
  }
  return name;
}

}  // namespace cv7
