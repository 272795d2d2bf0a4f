#include "components/richedit/bare_assemb2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cv7 {
namespace {

using Ints = std::vector<std::int32_t>;

TEST(BareAssemb2, DigitTestsExamineEveryCharacterBeforeTheTerminator) {
  struct Case {
    std::string text;  // may hold an embedded 0: nothing after it counts
    bool expected;
  };
  const Case cases[] = {
      {"ab3", true}, {"abc", false}, {"", false},       {"a1", true},  {"0", true},
      {"9", true},   {"xyz9", true}, {"/:", false},     {std::string("ab\0" "5", 4), false},
      {"\xB2\xB3", false},  // superscript two and three are not digits
  };
  for (const Case& c : cases) {
    std::u16string wide(c.text.begin(), c.text.end());
    for (char16_t& u : wide) u = static_cast<unsigned char>(u);
    EXPECT_EQ(ContainsADigitA(c.text.c_str()), c.expected) << c.text;
    EXPECT_EQ(ContainsADigitW(wide.c_str()), c.expected) << c.text;
  }
  EXPECT_FALSE(ContainsADigitA(nullptr));
  EXPECT_FALSE(ContainsADigitW(nullptr));
  // Units whose low byte is a digit are not digits.
  EXPECT_FALSE(ContainsADigitW(u"\u0131\u0230\u0639"));
  EXPECT_TRUE(ContainsADigitW(u"\u0131\u0230\u06395"));
}

TEST(BareAssemb2, CharacterCountsLookAtExactlyNUnits) {
  const char16_t wide[] = u"a\nb\n\nc\n\r\r";
  const char narrow[] = "\r\rx\r\n\r";
  struct Case {
    std::int32_t n;
    std::int32_t newlines, wide_crs, narrow_crs;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {-3, 0, 0, 0}, {2, 1, 0, 2}, {6, 3, 0, 4}, {7, 4, 0, 4}, {9, 4, 2, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideChrsInPChar(wide, c.n, u'\n'), c.newlines) << c.n;
    EXPECT_EQ(Chr13sInPChar(wide, c.n), c.wide_crs) << c.n;
    EXPECT_EQ(Chr13sInPAnsichar(narrow, std::min(c.n, 6)), c.narrow_crs) << c.n;
  }
  EXPECT_EQ(Chr13sInPAnsichar("\r", 2), 1);  // the terminator is just another byte
}

TEST(BareAssemb2, PositionInIntegerArrayFindsTheFirstWithinCount) {
  const Ints arr{5, 7, 9, 7, -1};
  struct Case {
    std::int32_t value, n, expected;
  };
  const Case cases[] = {
      {7, 4, 1},  {7, 1, -1}, {7, 0, -1},   {7, -5, -1}, {9, 3, 2},
      {9, 2, -1}, {-1, 5, 4}, {-1, 99, 4},  {4, 99, -1},  // counts beyond the array are cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionInIntegerArray(c.value, arr, c.n), c.expected) << c.value << " n=" << c.n;
  }
  EXPECT_EQ(PositionInIntegerArray(0, Ints{}, 3), -1);
}

TEST(BareAssemb2, BackwardPositionSearchesFindTheLastOccurrence) {
  const Ints arr{5, 7, 9, 7};
  EXPECT_EQ(PositionInArrayOfInteger(arr, 7, false), 3);
  EXPECT_EQ(PositionInArrayOfInteger(arr, 5, false), 0);
  EXPECT_EQ(PositionInArrayOfInteger(arr, 8, false), -1);
  EXPECT_EQ(PositionInArrayOfInteger(Ints{}, 8, true), -1);
  // With the check, a value above the last element is rejected at once.
  EXPECT_EQ(PositionInArrayOfInteger(arr, 9, true), -1);
  EXPECT_EQ(PositionInArrayOfInteger(arr, 7, true), 3);

  const Ints ascending{1, 4, 9};
  struct Case {
    std::int32_t value, expected;
    bool too_big;
  };
  const Case cases[] = {
      {10, -1, true}, {4, 1, false}, {5, -1, false}, {1, 0, false}, {9, 2, false},
      {-1, -1, true},  // all bits set lies above everything
  };
  for (const Case& c : cases) {
    bool too_big = !c.too_big;
    EXPECT_EQ(PositionInAscendingArrayOfInteger(ascending, c.value, too_big), c.expected) << c.value;
    EXPECT_EQ(too_big, c.too_big) << c.value;
  }
  for (bool before : {false, true}) {
    bool too_big = before;
    EXPECT_EQ(PositionInAscendingArrayOfInteger(Ints{}, 3, too_big), -1);
    EXPECT_EQ(too_big, before);  // an empty array leaves the flag alone
  }
}

TEST(BareAssemb2, ScanForIntBiggerComparesUnsigned) {
  const Ints arr{1, 4, 9};
  const Ints with_all_bits{3, -1, 7};
  struct Case {
    const Ints* arr;
    std::uint32_t value;
    std::int32_t n, expected;
  };
  const Case cases[] = {
      {&arr, 5, 3, 2},
      {&arr, 20, 3, 0},
      {&arr, 0, 3, 0},  // the very first is bigger: also 0
      {&arr, 4, 3, 2},  // equal is not bigger
      {&arr, 5, 2, 0},  // the bigger one lies beyond the count
      {&arr, 5, 0, 0},
      {&arr, 5, -1, 0},
      {&arr, 5, 1000, 2},           // counts beyond the array are cut
      {&arr, 0xFFFFFFFFu, 3, 0},    // all bits set is never exceeded
      {&with_all_bits, 5, 3, 1},    // -1 read as unsigned exceeds 5
      {&with_all_bits, 0x80000000u, 3, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanForIntBigger(c.value, *c.arr, c.n), c.expected) << c.value << " n=" << c.n;
  }
  const std::vector<std::uint32_t> unsigned_arr{10, 0x90000000u, 20};
  EXPECT_EQ(ScanForIntBigger(0x80000000u, unsigned_arr, 3), 1);
  EXPECT_EQ(ScanForIntBigger(15u, unsigned_arr, 1), 0);
  EXPECT_EQ(ScanForIntBigger(0u, Ints{}, 4), 0);
}

}  // namespace
}  // namespace cv7
