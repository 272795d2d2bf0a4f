// Texts as list boxes and combos show them: whether a text is a number
// (drawn right-aligned), a line cut with an ellipsis to a width, a path
// shortened by leaving out middle folders, and the file mask of a filter
// item.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/ui/canvas.h"

namespace cv7 {

// True when text, trimmed, is a number as result lists show numbers: an
// optional sign, digits with optional thousands separators (',' or the
// locale's) and at most one decimal separator ('.' or the locale's), at
// least one digit, then optionally an exponent (E and digits) or a '%'.
bool IsANumber(WideView text);

// Writes text at (x, y) in one line; when it is wider than width, as much
// of it as fits followed by "..." (nothing drawn beyond x + width).
void EllipsisOutputALine(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, WideView text);

// The path as it fits max_width: unchanged when it fits; otherwise the
// folders after the first part are left out one by one from the left and
// replaced by "..." ("/a/.../d/file.txt"), then the first part too
// (".../file.txt"); when even the file name alone does not fit, the file
// name. '/' and '\' both separate folders.
WideString MinimizeName(WideView path, TCanvas& canvas, std::int32_t max_width);

// The file mask of a filter combo's item: the text inside its last
// parentheses ("Texts (*.txt)" gives "*.txt"), else the text after its last
// '|', else the item itself, trimmed.
WideString GetAFileMask(WideView item);

}  // namespace cv7
