/*
 * Converts names through the native form of a path, a byte string on Linux.
 */
#include "platform/wide_path.h"

#include "platform/unicode.h"

namespace cv7 {

std::filesystem::path PathFromWide(WideView name) { return std::filesystem::path(Utf16ToUtf8(name)); }

WideString WideFromPath(const std::filesystem::path& path) { return Utf8ToUtf16(path.native()); }

}  // namespace cv7
