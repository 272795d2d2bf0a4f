/*
 * Measures and shortens texts for display, and recognises numbers and file masks in them. The two
 * shortening functions measure candidates on the canvas they are given, so its current font
 * decides the result. EllipsisOutputALine cuts the end of a line and draws it; MinimizeName keeps
 * the end of a path and returns the text without drawing.
 */
#include "suite/general/display_text.h"

#include <vector>

#include "platform/format.h"
#include "platform/format_settings.h"

namespace cv7 {

namespace {

constexpr WideView kEllipsis = u"...";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool IsANumber(WideView text) {
  const WideView t = TrimView(text);
  const TFormatSettings& fs = DefaultFormatSettings();
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  bool digits = false, decimal = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (IsDigit(c)) {
      digits = true;
    } else if ((c == u'.' || c == fs.DecimalSeparator) && !decimal) {
      // Tested before the thousands separator, so where the locale's decimal separator is ',' the
      // text "1,5" has a decimal part.
      decimal = true;
    } else if ((c == u',' || c == fs.ThousandSeparator) && !decimal && digits) {
      continue;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == t.size()) return true;
  if (t[i] == u'%') return i + 1 == t.size();
  if (t[i] != u'E' && t[i] != u'e') return false;
  ++i;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  const std::size_t exponent_start = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  // At least one exponent digit is needed: 1E-5 is a number, 1E is not.
  return i == t.size() && i > exponent_start;
}

void EllipsisOutputALine(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, WideView text) {
  if (width <= 0) return;
  const TRect clip = Rect(x, y, x + width, y + canvas.TextHeight(u"Yg"));
  if (canvas.TextWidth(text) <= width) {
    canvas.TextRect(clip, x, y, text);
    return;
  }
  // The longest beginning that fits with the ellipsis, found by halving.
  std::size_t lo = 0, hi = text.size();
  // lo is a length known to fit, or 0. Rounding mid up keeps the loop moving: with lo 3 and hi 4,
  // rounding down would try 3 again and again.
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (canvas.TextWidth(WideString(text.substr(0, mid)) + WideString(kEllipsis)) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  canvas.TextRect(clip, x, y, WideString(text.substr(0, lo)) + WideString(kEllipsis));
}

WideString MinimizeName(WideView path, TCanvas& canvas, std::int32_t max_width) {
  if (canvas.TextWidth(path) <= max_width) return WideString(path);
  std::vector<WideString> parts;  // pieces between separators, with their separator after
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == u'/' || path[i] == u'\\') {
      parts.emplace_back(path.substr(start, i + 1 - start));
      start = i + 1;
    }
  const WideString file(path.substr(start));
  if (parts.empty()) return file;
  const char16_t sep = parts.front().back();
  const WideString ellipsis = WideString(kEllipsis) + sep;
  // "/a/b/f.txt" has the parts "/", "a/", "b/"; drop 2 gives "/.../b/f.txt", drop 3 "/.../f.txt".
  // With one part there is no middle folder and the loop does not run.
  for (std::size_t drop = 2; drop <= parts.size(); ++drop) {
    WideString candidate = parts.front() + ellipsis;
    for (std::size_t k = drop; k < parts.size(); ++k) candidate += parts[k];
    candidate += file;
    if (canvas.TextWidth(candidate) <= max_width) return candidate;
  }
  WideString shortest = ellipsis + file;
  if (canvas.TextWidth(shortest) <= max_width) return shortest;
  return file;
}

WideString GetAFileMask(WideView item) {
  const std::size_t close = item.rfind(u')');
  // The last '(' before the last ')'; with no such pair the '|' is looked for.
  const std::size_t open = close == WideView::npos ? WideView::npos : item.rfind(u'(', close);
  if (open != WideView::npos) return Trim(item.substr(open + 1, close - open - 1));
  const std::size_t bar = item.rfind(u'|');
  if (bar != WideView::npos) return Trim(item.substr(bar + 1));
  return Trim(item);
}

}  // namespace cv7
