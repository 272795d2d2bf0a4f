/*
 * Both forms build a new string from slices of the views they are given, leaving the input as it
 * is.
 */
#include "suite/general/name_and_text_forms.h"

#include <algorithm>

namespace cv7 {

WideString FilenameWithInsertion(WideView name, WideView insertion) {
  const std::size_t slash = name.find_last_of(u'/');
  const std::size_t component = slash == WideView::npos ? 0 : slash + 1;
  const std::size_t dot = name.find_last_of(u'.');
  WideString out;
  // In "/a.b/x" the dot is at 2 and the component starts at 5, so the dot belongs to a folder.
  if (dot == WideView::npos || dot <= component) {
    out.assign(name);
    out.append(insertion);
    return out;
  }
  out.assign(name.substr(0, dot));
  out.append(insertion);
  out.append(name.substr(dot));
  return out;
}

WideString StringInNCharacterChunks(WideView text, std::ptrdiff_t n, WideView lead, char16_t break_char) {
  const std::size_t limit = static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 1));
  WideString out;
  std::size_t at = 0;
  while (text.size() - at > limit) {
    const WideView window = text.substr(at, limit);
    const std::size_t brk = window.find_last_of(break_char);
    // With n = 4 and a space as break, "ab cdef" has the window "ab c": brk is 2, take is 3, and
    // "cdef" is left for the last piece. take is at least 1, so the loop ends.
    const std::size_t take = brk == WideView::npos ? limit : brk + 1;
    out.append(text.substr(at, take));
    out.append(u"\r\n");
    out.append(lead);
    at += take;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace cv7
