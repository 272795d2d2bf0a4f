/*
 * Cuts file names and paths at their separators and at the last dot of the last part, returning
 * views into the caller's text, except ChangePathExtension, which builds a new string.
 */
#include "platform/file_names.h"

#include <algorithm>

namespace cv7 {

namespace {

// The '.' of the extension of a path's last part, or npos.
std::size_t PathExtensionDot(WideView path) {
  const std::size_t slash = path.rfind(u'/');
  const std::size_t dot = path.rfind(u'.');
  // A dot left of the last slash belongs to a folder: "a.b/c" answers npos.
  return dot != WideView::npos && (slash == WideView::npos || dot > slash) ? dot : WideView::npos;
}

}  // namespace

WideView NamePart(WideView name) {
  const std::size_t cut = name.find_last_of(u"/\\|");
  return cut == WideView::npos ? name : name.substr(cut + 1);
}

WideView WithoutExtension(WideView name) {
  const WideView part = NamePart(name);
  const std::size_t dot = part.rfind(u'.');
  // For "dir/a.b.txt" the part has 7 of 11 units and its last dot is at 3, so 11 - 7 + 3 = 7 units
  // stay: "dir/a.b".
  return dot == WideView::npos ? name : name.substr(0, name.size() - part.size() + dot);
}

WideView PathFolder(WideView path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == WideView::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

WideView PathFileName(WideView path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == WideView::npos ? path : path.substr(slash + 1);
}

WideString ChangePathExtension(WideView path, WideView ext) {
  // npos is the largest size, so min keeps the whole path when there is no extension.
  WideString out(path.substr(0, std::min(path.size(), PathExtensionDot(path))));
  out += ext;
  return out;
}

bool PathHasExtension(WideView path) {
  const std::size_t dot = PathExtensionDot(path);
  return dot != WideView::npos && dot + 1 < path.size();
}

}  // namespace cv7
