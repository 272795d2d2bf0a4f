// The two small texts the pre-parsed cache target counts, shared with the
// seed program so that the seeds are caches of exactly these texts.
#pragma once

#include <string>
#include <string_view>

namespace cv7::fuzz {

inline std::string Utf16LEWithMark(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Index 0 single-byte, 1 UTF-16.
inline std::string CacheTextName(int i) { return i == 0 ? "single.txt" : "utf16.txt"; }
inline std::string CacheTextBytes(int i) {
  return i == 0 ? std::string("The cat sat on the mat.\r\nA caf\xE9 <b>tag</b> 12,5 don't stop-words.\r\n")
                : Utf16LEWithMark(u"The cat\r\n\u65E5\u672C caf\u00E9 <i>sat</i>\r\n");
}

}  // namespace cv7::fuzz
