// The UTF-8 to UTF-16 helper callers of the C interface share (the example
// caller and these tests): exact for well-formed text, one U+FFFD per
// maximal ill-formed subpart, never a lone surrogate.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "utf8_to_utf16.h"

namespace {

std::string Hex(const std::u16string& text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

TEST(Utf8ToUtf16, WellFormedAndIllFormedInput) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const std::u16string R(1, u'\uFFFD');
  const Case cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
      {"\xC3\x96lb\xC3\xA4ume \xE2\x82\xAC", u"\u00D6lb\u00E4ume \u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      // Above U+10FFFF: F4 with 90..BF after it, and F5..FF, are ill-formed.
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"\xF5\x80\x80\x80", R + R + R + R},
      {"\xF7\xBF\xBF\xBF", R + R + R + R},
      {"\xFF", R},
      // Overlong forms and encoded surrogates.
      {"\xC0\x80", R + R},
      {"\xC1\xBF", R + R},
      {"\xE0\x80\x80", R + R + R},
      {"\xF0\x80\x80\x80", R + R + R + R},
      {"\xED\xA0\x80", R + R + R},
      {"\xED\xBF\xBF", R + R + R},
      // Stray and missing continuation bytes: the maximal subpart is one
      // U+FFFD and the byte after it is read afresh.
      {"\x80", R},
      {"a\xBF" "b", u"a" + R + u"b"},
      {"\xE2\x82", R},
      {"\xE2\x82" "A", R + u"A"},
      {"\xF0\x9F\x98", R},
      {"\xF0\x9F\x98" "\xF0\x9F\x98\x80", R + u"\U0001F600"},
      {"a\xC3", u"a" + R},
      {"\xC3\xC3\xA4", R + u"\u00E4"},
  };
  for (const Case& c : cases) {
    std::u16string bytes;
    for (char b : c.bytes) bytes.push_back(static_cast<unsigned char>(b));
    EXPECT_EQ(Hex(cv7tools::Utf8ToUtf16(c.bytes)), Hex(c.text)) << "bytes " << Hex(bytes);
  }
}

TEST(Utf8ToUtf16, NoInputGivesALoneSurrogate) {
  // Every one- and two-byte input, and every lead byte before two
  // continuation-range bytes.
  auto check = [](const std::string& bytes) {
    const std::u16string text = cv7tools::Utf8ToUtf16(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00) {
        ASSERT_LT(i + 1, text.size());
        ASSERT_TRUE(text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000);
        ++i;
      } else {
        ASSERT_FALSE(c >= 0xDC00 && c < 0xE000);
      }
    }
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
    for (int b = 0x80; b < 0xC0; b += 7) check(std::string{static_cast<char>(a), static_cast<char>(b), '\x80', '\xBF'});
  }
}

}  // namespace
