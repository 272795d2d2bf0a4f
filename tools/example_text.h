// UTF-16 text handed out by the C interface, as the example caller prints
// and writes it: UTF-8. Header only, beside utf8_to_utf16.h (the other
// direction).
#pragma once

#include <cstddef>
#include <string>

namespace cv7tools {

// One code point appended to out as UTF-8.
inline void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-8 of a NUL-terminated UTF-16 text (a null pointer gives ""); also the
// number of characters. A lone surrogate becomes U+FFFD.
inline std::string ToUtf8(const char16_t* w, std::size_t* chars = nullptr) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; w && w[i]; ++i, ++n) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
  }
  if (chars) *chars = n;
  return out;
}

}  // namespace cv7tools
