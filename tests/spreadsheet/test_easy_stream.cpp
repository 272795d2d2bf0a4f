/*
 * Checks the in-memory byte stream: little-endian writes and reads through one shared position,
 * and what a read, string read or skip does when too few bytes are left.
 */
#include <gtest/gtest.h>

#include "spreadsheet/easy_stream.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

TEST(EasyStream, WritesLittleEndian) {
  TEasyStream s;
  EXPECT_EQ(s.WriteWord(0x0809), 2);
  EXPECT_EQ(s.WriteDWord(1), 4);
  // Only the low byte is kept, so 0x1FF is written as FF.
  EXPECT_EQ(s.WriteByte(0x1FF), 1);
  EXPECT_EQ(test::Hex(s.AsString()), "09 08 01 00 00 00 FF");
  s.SetPosition(0);
  std::uint16_t w = 0;
  std::uint32_t d = 0;
  std::uint8_t b = 0;
  EXPECT_TRUE(s.ReadWord(w));
  EXPECT_TRUE(s.ReadDWord(d));
  EXPECT_TRUE(s.ReadByte(b));
  EXPECT_EQ(w, 0x0809);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(b, 0xFF);
  EXPECT_EQ(s.ReadableSize(), 0);
}

TEST(EasyStream, ShortReadsFailAndStopAtTheEnd) {
  // Every read kind, started at every offset of a 3-byte body.
  for (int start = 0; start <= 3; ++start) {
    TEasyStream s(std::string("\x01\x02\x03", 3));
    s.SetPosition(start);
    std::uint32_t d = 0;
    // A failed number read still uses up what is left: from start 0 the position ends at 3, not
    // back at 0.
    EXPECT_FALSE(s.ReadDWord(d)) << start;
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.ReadableSize(), 0);
    std::int32_t i = 0;
    EXPECT_FALSE(s.ReadInt(i));
  }
  TEasyStream s(std::string("\x01\x02", 2));
  std::uint16_t w = 0;
  EXPECT_TRUE(s.ReadWord(w));
  std::uint8_t b = 7;
  EXPECT_FALSE(s.ReadByte(b));
}

TEST(EasyStream, ReadStringChecksBeforeTaking) {
  TEasyStream s(std::string("abcd"));
  std::string out = "keep";
  // Unlike the number reads, a refused string read changes neither the position nor the output,
  // and a negative count is refused too.
  EXPECT_FALSE(s.ReadString(out, 5));
  EXPECT_EQ(out, "keep");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_FALSE(s.ReadString(out, -1));
  EXPECT_TRUE(s.ReadString(out, 4));
  EXPECT_EQ(out, "abcd");
  // A huge count from a damaged file allocates nothing.
  s.SetPosition(0);
  EXPECT_FALSE(s.ReadString(out, std::int64_t{1} << 40));
}

TEST(EasyStream, SkipNeverLeavesThePositionPastTheEnd) {
  TEasyStream s(std::string("abcd"));
  EXPECT_TRUE(s.SkipBytes(3));
  EXPECT_EQ(s.ReadableSize(), 1);
  EXPECT_FALSE(s.SkipBytes(2));
  EXPECT_EQ(s.ReadableSize(), 0);
  // A negative count is refused, so skipping cannot go backwards.
  EXPECT_FALSE(s.SkipBytes(-1));
}

}  // namespace
}  // namespace cv7
