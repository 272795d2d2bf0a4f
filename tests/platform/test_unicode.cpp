/*
 * Checks the conversions between UTF-8 and UTF-16 and the helpers for wide text, mostly by running
 * tables of inputs against exact results. Well-formed text must survive the trip both ways, while
 * broken input must turn into U+FFFD and be reported as invalid. The later tests cover composing
 * to NFC, finding combining marks, measuring, cutting and swapping bytes. The tests share no
 * changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/unicode.h"

namespace cv7 {
namespace {

// For a case that is not valid, utf16 holds the text after replacement, so it cannot be turned
// back into bytes.
struct Utf8Case {
  const char* name;
  std::string bytes;
  WideString utf16;
  bool valid;
};

// Ill-formed input: each maximal ill-formed subpart becomes one U+FFFD.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", true},
    {"ascii with nul", std::string("a\0b", 3), WideString(u"a\0b", 3), true},
    {"two-byte", "\xC3\xA9", u"\u00E9", true},
    {"three-byte euro", "\xE2\x82\xAC", u"\u20AC", true},
    {"four-byte pair", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"truncated three-byte", "\xE2\x82", u"\uFFFD", false},
    {"truncated then ascii", "\xE2\x82" "a", u"\uFFFDa", false},
    {"lone trail bytes", "\x80\xBF", u"\uFFFD\uFFFD", false},
    {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"never a lead byte", "\xFF" "x\xF5", u"\uFFFDx\uFFFD", false},
    {"four-byte cut by ascii", "\xF0\x9F\x98" "z", u"\uFFFDz", false},
};

TEST(Utf8, DecodesAndReplacesMaximalSubparts) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.utf16) << c.name;
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
    // Only valid input is converted back: a replaced sequence would return as the bytes of U+FFFD,
    // not as what was read.
    if (c.valid) {
      EXPECT_EQ(Utf16ToUtf8(c.utf16), c.bytes) << c.name;
    }
  }
}

TEST(Utf8, RoundTripsEveryCodePointSample) {
  WideString text;
  // Each code point below U+3000 is tried, then one in 61. The steps miss U+10FFFF itself, which
  // the table above covers.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 61)) {
    // Surrogates are not characters on their own. One left in the text would come back as U+FFFD
    // and break the comparison.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      text.push_back(static_cast<char16_t>(cp));
    } else {
      // For U+1F600 the offset is 0xF600: its top bits 0x3D give 0xD83D, and its low ten bits
      // 0x200 give 0xDE00.
      text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = Utf16ToUtf8(text);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToUtf16(utf8), text);
}

// A low surrogate followed by a high one is no pair, so that case gives two replacements, each the
// bytes EF BF BD.
TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  const struct {
    WideString text;
    std::string utf8;
    bool valid;
  } cases[] = {
      {WideString(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b", false},
      {WideString(1, char16_t(0xDC00)), "\xEF\xBF\xBD", false},
      {WideString(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {WideString(u"x\xD83D"), "x\xEF\xBF\xBD", false},
      {u"\U0001F600", "\xF0\x9F\x98\x80", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8);
    EXPECT_EQ(IsValidUtf16(c.text), c.valid);
  }
}

// 0xE9 is not read as Latin-1: a byte above 0x7F becomes U+FFFD.
TEST(Ascii, WidensSevenBitTextOnly) {
  EXPECT_EQ(WideFromAscii("Word list"), u"Word list");
  EXPECT_EQ(WideFromAscii("a\xE9"), u"a\uFFFD");
}

TEST(Nfc, ComposesToPrecomposedCharacters) {
  const struct {
    WideString in, out;
  } cases[] = {
      {u"cafe\u0301", u"caf\u00E9"},
      {u"A\u030A", u"\u00C5"},
      {u"\u212B", u"\u00C5"},            // the angstrom sign is a singleton
      {u"\u1100\u1161", u"\uAC00"},       // Hangul jamo compose to a syllable
      {u"q\u0307\u0323", u"q\u0323\u0307"},  // marks reordered, nothing to compose
      {u"already \u00E9", u"already \u00E9"},
      {u"", u""},
      {WideString(u"a\xD800\u0301"), WideString(u"a\xD800\u0301")},  // lone surrogate kept
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeNFC(c.in), c.out);
}

TEST(Nfc, FindsCombiningMarks) {
  EXPECT_TRUE(HasCombiningMarks(u"e\u0301"));
  EXPECT_TRUE(HasCombiningMarks(u"\u0915\u093F"));  // Devanagari vowel sign (Mc)
  // This mark takes two UTF-16 units, so testing single units would miss it.
  EXPECT_TRUE(HasCombiningMarks(u"\U0001D167"));     // supplementary combining mark
  EXPECT_FALSE(HasCombiningMarks(u"caf\u00E9 \u20AC"));
  EXPECT_FALSE(HasCombiningMarks(u""));
}

TEST(WideText, LengthAndCutting) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u""), 0u);
  // Counting stops at the first nul, so "def" is left out.
  EXPECT_EQ(WideLength(u"abc\0def"), 3u);

  const WideString text = u"ab\U0001F600c";  // a b HIGH LOW c
  const struct {
    std::size_t max, expected;
  } cuts[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {99, 5}};
  // A cut at 3 would fall between HIGH and LOW, so it moves back to 2. A limit of 99 leaves all
  // five units.
  for (const auto& c : cuts) EXPECT_EQ(CutAtCodePointBoundary(text, c.max).size(), c.expected) << c.max;
  // A lone low surrogate at the cut is not half of a pair: cut as asked.
  EXPECT_EQ(CutAtCodePointBoundary(WideString(u"a\xDC00" "b"), 2).size(), 2u);
}

TEST(WideText, SwapsByteOrder) {
  WideString text = u"A\u20AC";
  // This overload works in place: 0x0041 becomes 0x4100 and 0x20AC becomes 0xAC20. Swapping again
  // restores the text.
  SwapUtf16Bytes(text.data(), text.size());
  EXPECT_EQ(text, WideString(u"\x4100\xAC20"));
  EXPECT_EQ(SwapUtf16Bytes(text), u"A\u20AC");
}

}  // namespace
}  // namespace cv7
