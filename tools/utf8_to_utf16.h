// UTF-8 bytes to the UTF-16 text the C interface takes, for programs that
// call it (the example caller and the tests that drive the library as a
// caller does). Header only, so that a caller needs nothing else.
//
// Well-formed UTF-8 converts exactly, code points above U+FFFF becoming a
// surrogate pair. Every ill-formed part becomes U+FFFD, one for each
// maximal subpart as the Unicode Standard recommends (the practice of ICU
// and the WHATWG decoder): a stray continuation byte, a sequence cut short,
// an overlong form, an encoded surrogate, a value above U+10FFFF and the
// bytes C0, C1 and F5..FF. So no input gives a lone surrogate or a code
// point outside Unicode.
#pragma once

#include <string>
#include <string_view>

namespace cv7tools {

inline std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    int more = 0;
    char32_t cp = 0;
    // The range the first continuation byte must fall in: narrower after
    // E0 (no overlong form), ED (no surrogate), F0 (no overlong form) and F4
    // (nothing above U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(u'\uFFFD');
      continue;
    }
    bool whole = true;
    for (int k = 0; k < more; ++k) {
      const unsigned char next = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
      if (i >= bytes.size() || next < low || next > high) {
        // The bytes so far are one maximal subpart; the byte that broke it
        // starts afresh.
        whole = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++i;
    }
    if (!whole) {
      out.push_back(u'\uFFFD');
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace cv7tools
