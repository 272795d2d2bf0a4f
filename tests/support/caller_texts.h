// What the tests that call the library as a program does share: names and
// texts turned to the UTF-16 the C interface takes and back, and files
// written where their folders may not exist yet.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/utf8_to_utf16.h"

namespace cv7test {

// The UTF-16 of UTF-8 text or of a path's name.
inline std::u16string Utf16(const std::string& utf8) { return cv7tools::Utf8ToUtf16(utf8); }
inline std::u16string Utf16(const std::filesystem::path& path) { return Utf16(path.string()); }

// ASCII of UTF-16 text, '?' for every other character; empty for null.
inline std::string AsciiOf(const char16_t* w) {
  std::string out;
  for (; w && *w; ++w) out += *w < 0x80 ? static_cast<char>(*w) : '?';
  return out;
}

// UTF-8 of UTF-16 text without surrogates; "<null>" for null.
inline std::string Utf8Of(const char16_t* w) {
  if (!w) return "<null>";
  std::string out;
  for (std::size_t i = 0; w[i]; ++i) {
    const char32_t c = w[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Makes path a file holding content, making its folders first.
inline void WriteFileMakingFolders(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace cv7test
