/*
 * Pins the byte layout that the text writers put on a stream and checks that the matching readers
 * take it back. Written runs one writer on a fresh memory stream and returns the bytes, which the
 * table compares with literal ones. The round trip shares a single stream, so its reads must come
 * in the order of the writes. The bad-input cases give every reader a stream of its own, so that
 * no read starts where an earlier one stopped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/stream.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const std::function<void(TStream&)>& write) {
  TMemoryStream s;
  write(s);
  return s.Bytes();
}

TEST(StreamForms, GoldenBytes) {
  struct Case {
    const char* name;
    std::function<void(TStream&)> write;
    Bytes expected;
  };
  const Case cases[] = {
      {"AString", [](TStream& s) { WriteAString(s, u"Ab\u00e9"); },
       {3, 0, 0, 0, 'A', 0, 'b', 0, 0xE9, 0}},
      {"empty AString", [](TStream& s) { WriteAString(s, u""); }, {0, 0, 0, 0}},
      {"ShortString", [](TStream& s) { WriteShortString(s, "xy\xE9"); }, {3, 'x', 'y', 0xE9}},
      {"empty ShortString", [](TStream& s) { WriteShortString(s, ""); }, {0}},
      {"wide word", [](TStream& s) { WriteUnknownLengthPointer(s, u"ok", true); },
       {2, 0, 0, 0, 'o', 0, 'k', 0}},
      {"single-byte word", [](TStream& s) { WriteUnknownLengthPointer(s, "ok", false); },
       {2, 0, 0, 0, 'o', 'k'}},
      {"null word", [](TStream& s) { WriteUnknownLengthPointer(s, nullptr, true); }, {0, 0, 0, 0}},
      {"word view stops at zero",
       [](TStream& s) { WriteUnknownLengthWide(s, WideView(u"a\0b", 3)); }, {1, 0, 0, 0, 'a', 0}},
      {"surrogate pair", [](TStream& s) { WriteAString(s, u"\U0001F600"); },
       {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(StreamForms, ShortStringCutsAt255) {
  std::string long_text(300, 'q');
  Bytes b = Written([&](TStream& s) { WriteShortString(s, long_text); });
  // One length byte and 255 of the 300 characters. The assertion also guards the b[0] below.
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b[0], 255);
}

TEST(StreamForms, RoundTrips) {
  TMemoryStream s;
  WriteAString(s, u"caf\u00e9 \U0001F600");
  WriteShortString(s, "plain");
  WriteUnknownLengthPointer(s, u"wide", true);
  WriteUnknownLengthPointer(s, "ansi", false);
  WriteUnknownLengthPointer(s, nullptr, false);
  WriteUnknownLengthWide(s, u"view");
  s.SetPosition(0);

  EXPECT_EQ(ReadAString(s), u"caf\u00e9 \U0001F600");
  EXPECT_EQ(ReadShortString(s), "plain");
  // Starts at a value no read gives, so a count left unset would show.
  std::int32_t chars = -1;
  auto* w = static_cast<char16_t*>(ReadUnknownLengthPointer(s, true, &chars));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WideString(w), u"wide");
  EXPECT_EQ(chars, 4);
  // The caller owns the returned buffer and frees it with the function for its width; the flag
  // passed to the reader must agree with the cast.
  DeletePWideChar(w);
  auto* a = static_cast<char*>(ReadUnknownLengthPointer(s, false, &chars));
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "ansi");
  DeletePAnsichar(a);
  EXPECT_EQ(ReadUnknownLengthPointer(s, false, &chars), nullptr);  // an empty word is none
  EXPECT_EQ(chars, 0);
  EXPECT_EQ(ReadUnknownLengthWide(s), u"view");
  // Nothing left over means the readers together consumed exactly what was written.
  EXPECT_EQ(s.Remaining(), 0);
}

// Every reader refuses a negative count, a count larger than the bytes left
// and a stream that ends inside the prefix, before it allocates.
TEST(StreamForms, BadInputIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // As a signed count the first is -1 and the second 2147483647 with two bytes behind it; the
  // third needs 4 bytes for its 2 units and has 3.
  const Case counted[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
      {"one unit short", {2, 0, 0, 0, 'a', 0, 'b'}},
      {"prefix cut", {2, 0}},
      {"empty stream", {}},
  };
  for (const auto& c : counted) {
    TMemoryStream a(c.bytes);
    EXPECT_THROW(ReadAString(a), EReadError) << c.name;
    TMemoryStream b(c.bytes);
    // The overload that returns false must leave the caller's text as it was.
    WideString text = u"kept";
    EXPECT_FALSE(ReadAString(b, text)) << c.name;
    EXPECT_EQ(text, u"kept") << c.name;
    TMemoryStream w(c.bytes);
    EXPECT_THROW(ReadUnknownLengthPointer(w, true), EReadError) << c.name;
    TMemoryStream ws(c.bytes);
    EXPECT_THROW(ReadUnknownLengthWide(ws), EReadError) << c.name;
  }
  // Single-byte words: 3 bytes announced, 2 present.
  TMemoryStream a(Bytes{3, 0, 0, 0, 'a', 'b'});
  EXPECT_THROW(ReadUnknownLengthPointer(a, false), EReadError);
  TMemoryStream sa(Bytes{3, 0, 0, 0, 'a', 'b'});
  EXPECT_THROW(ReadUnknownLengthAnsi(sa), EReadError);
  // Short strings: 4 announced, 1 present; nothing at all.
  TMemoryStream s1(Bytes{4, 'a'});
  AnsiString out;
  EXPECT_FALSE(ReadShortString(s1, out));
  TMemoryStream s2;
  EXPECT_THROW(ReadShortString(s2), EReadError);
}

}  // namespace
}  // namespace cv7
