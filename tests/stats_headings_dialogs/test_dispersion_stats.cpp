/*
 * Checks the dispersion, entropy, merging, shuffling, pair-index, sorting and bit helpers against
 * tables of expected values worked out independently in the tests. Most cases are rows run through
 * a loop, so a new case usually means a new row. Where two functions mirror each other, such as
 * pair to position and back, the result of one is fed to the other. The tests share no data, but
 * the yield hook is set globally and has to be put back by the test that changes it.
 */
#include "stats_headings_dialogs/dispersion_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

// The expected value is 1 - (sd / mean) / sqrt(n), with the sample deviation (n - 1). For {1, 2,
// 3} the mean is 2 and the deviation 1, giving 1 - 0.5 / 1.732 = 0.711. {20, 0, 0, 0} has mean 5
// and deviation 10, so 1 - 2 / 2 = 0. For {3, 9} the formula alone would give 0.5, so the 0 there
// is a separate rule.
TEST(DispersionStats, DispersionValue) {
  struct Row {
    std::vector<std::int32_t> parts;
    double expected;
  };
  const Row rows[] = {
      {{5, 5, 5, 5}, 1.0},
      {{20, 0, 0, 0}, 0.0},
      {{3, 9}, 0.0},  // two parts or fewer
      {{7}, 0.0},
      {{}, 0.0},
      {{0, 0, 0}, 0.0},  // mean 0
      {{1, 2, 3}, 1.0 - (1.0 / 2.0) / std::sqrt(3.0)},
      {{2, 4, 4, 4, 5, 5, 7, 9}, 1.0 - (std::sqrt(32.0 / 7.0) / 5.0) / std::sqrt(8.0)},
  };
  for (const Row& r : rows) {
    const std::vector<double> as_doubles(r.parts.begin(), r.parts.end());
    EXPECT_NEAR(r.expected, DispersionValue(as_doubles), 1e-12);
    // The integer overload is compared at float precision only; the double overload above is held
    // to 1e-12.
    EXPECT_FLOAT_EQ(static_cast<float>(r.expected), DispersionValue(r.parts));
  }
}

// Entropy in bits is divided by log2 of the number of categories, and empty categories count. {1,
// 0, 0, 1} has 1 bit over log2(4) = 2, hence 0.5. One category would divide by log2(1) = 0, so the
// result is set to 0.
TEST(DispersionStats, RelativeEntropy) {
  struct Row {
    std::vector<std::int32_t> freqs;
    double expected;
  };
  const double h1234 = -(0.1 * std::log2(0.1) + 0.2 * std::log2(0.2) + 0.3 * std::log2(0.3) +
                         0.4 * std::log2(0.4));
  const Row rows[] = {
      {{7}, 0.0},        {{3, 3}, 1.0},           {{0, 0, 0}, 0.0},  {{1, 0, 0, 1}, 0.5},
      {{}, 0.0},         {{1, 2, 3, 4}, h1234 / 2}, {{9, 0, 0}, 0.0},
      {{2000000000, 2000000000}, 1.0},  // total beyond 32 bits
      {{3, -1, 4}, 0.0},                // not a distribution
  };
  for (const Row& r : rows) EXPECT_NEAR(r.expected, RelativeEntropy(r.freqs), 1e-6);
}

// Count, mean and sample standard deviation of some values.
text_stats_rec StatsOf(const std::vector<double>& v) {
  text_stats_rec r;
  r.count = static_cast<std::int32_t>(v.size());
  // Returning early avoids 0 / 0 and leaves mean and deviation at the record's own defaults.
  if (v.empty()) return r;
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double squares = 0;
  for (double x : v) squares += (x - mean) * (x - mean);
  r.mean = static_cast<float>(mean);
  // A single value has no sample deviation, since n - 1 would be a zero divisor; 0 is used
  // instead.
  r.sd = v.size() > 1 ? static_cast<float>(std::sqrt(squares / (v.size() - 1))) : 0.0f;
  return r;
}

TEST(DispersionStats, MergedTextStatsEqualsStatisticsOfTheUnion) {
  struct Row {
    std::vector<double> first, second;
  };
  const Row rows[] = {
      {{1, 2, 3, 4}, {10, 20}},
      {{12, 15, 9}, {30, 31, 29, 35, 40}},
      {{}, {3, 7, 8}},  // empty first sample: mean and deviation of the second
      {{5, 6}, {}},
      {{4}, {10}},
  };
  for (const Row& r : rows) {
    std::vector<double> all(r.first);
    all.insert(all.end(), r.second.begin(), r.second.end());
    const text_stats_rec expected = StatsOf(all);
    // The 99s make a field that the merge forgets to write show up as a mismatch.
    text_stats_rec merged{99, 99, 99};
    MergedTextStats(StatsOf(r.first), StatsOf(r.second), merged);
    EXPECT_EQ(expected.count, merged.count);
    EXPECT_NEAR(expected.mean, merged.mean, 1e-5);
    EXPECT_NEAR(expected.sd, merged.sd, 1e-5);
  }
  // Two samples of two with means 10 and 20 and deviations 3 and 4.
  text_stats_rec merged;
  // The squares within the samples are 1 * 9 + 1 * 16 = 25, and those between the means are 2 * 25
  // + 2 * 25 = 100. Together that is 125 over 4 - 1 = 3 degrees of freedom.
  MergedTextStats({2, 10, 3}, {2, 20, 4}, merged);
  EXPECT_EQ(4, merged.count);
  EXPECT_FLOAT_EQ(15.0f, merged.mean);
  EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(125.0 / 3.0)), merged.sd);

  // The record still holds the previous result, so the zeros must be written and not merely left
  // in place.
  MergedTextStats({0, 0, 0}, {0, 0, 0}, merged);
  EXPECT_EQ(0, merged.count);
  EXPECT_EQ(0.0f, merged.mean);
  EXPECT_EQ(0.0f, merged.sd);
}

TEST(DispersionStats, ShuffledNumbersArePermutations) {
  for (std::int32_t n : {0, 1, 2, 3, 4, 10, 1000}) {
    TShuffledNumbers shuffled(n, 12345);
    EXPECT_EQ(n, shuffled.upper_limit);
    // Round 0 reads the order made by the constructor, round 1 the one made by the explicit
    // reshuffle. Sorting must give back 0..n-1, which rules out both repeats and gaps.
    for (int round = 0; round < 2; ++round) {
      std::vector<std::int32_t> got;
      for (std::int32_t i = 0; i < n; ++i) got.push_back(shuffled.GetANumber(i));
      std::vector<std::int32_t> sorted(got);
      std::sort(sorted.begin(), sorted.end());
      std::vector<std::int32_t> iota(static_cast<std::size_t>(n));
      std::iota(iota.begin(), iota.end(), 0);
      EXPECT_EQ(iota, sorted) << "n " << n;
      shuffled.ComputeShuffledNonRepeatedNumbers();
    }
    EXPECT_EQ(-1, shuffled.GetANumber(n));
    EXPECT_EQ(-1, shuffled.GetANumber(-1));
  }
  // Two elements are expected swapped although no seed is given, so for n = 2 the order may not
  // depend on chance.
  EXPECT_EQ((std::vector<std::int32_t>{1, 0}), TShuffledNumbers(2).temp_int);
  EXPECT_EQ((std::vector<std::int32_t>{0}), TShuffledNumbers(1).temp_int);
  EXPECT_TRUE(TShuffledNumbers(-4).temp_int.empty());
  EXPECT_EQ(TShuffledNumbers(50, 7).temp_int, TShuffledNumbers(50, 7).temp_int);
}

TEST(DispersionStats, ShufflingYieldsOncePerElement) {
  int calls = 0;
  // The hook keeps a pointer to the local counter, so the previous hook must be restored before
  // this test returns. The checks use EXPECT so that a failure still reaches that last line.
  const AYieldProcessProc previous =
      SetYieldProcessProc({[](void* data) { ++*static_cast<int*>(data); }, &calls});
  TShuffledNumbers shuffled(10, 1);
  EXPECT_EQ(10, calls);
  shuffled.ComputeShuffledNonRepeatedNumbers();
  EXPECT_EQ(20, calls);
  SetYieldProcessProc(previous);
}

TEST(DispersionStats, PairTableRoundTrip) {
  for (std::int32_t n = 1; n <= 60; ++n) {
    // The length is n larger than the number of distinct pairs, n * (n - 1) / 2. For n = 3 it is
    // 6, while pairs occupy only positions 0 to 2.
    EXPECT_EQ(std::int64_t{n} * (n + 1) / 2, SingleArrayLengthForXInterRelationships(n));
    // Pairs are numbered row by row: for n = 3, (0,1), (0,2), (1,2) are 0, 1, 2. The order of the
    // two arguments does not matter, but the inverse returns the larger item in x.
    std::int64_t expected_pos = 0;
    for (std::int32_t a = 0; a < n; ++a) {
      for (std::int32_t b = a + 1; b < n; ++b, ++expected_pos) {
        ASSERT_EQ(expected_pos, SingleArrayPosForXYValue(a, b, n));
        ASSERT_EQ(expected_pos, SingleArrayPosForXYValue(b, a, n));
        ASSERT_EQ(expected_pos + 1, SingleArrayPosForXYValue1Based(a + 1, b + 1, n));
        std::int32_t x = 0, y = 0;
        XYFromSingleArrayPosPos(expected_pos, n, x, y);
        ASSERT_EQ(b, x);
        ASSERT_EQ(a, y);
      }
    }
    std::int32_t x = 0, y = 0;
    XYFromSingleArrayPosPos(expected_pos, n, x, y);  // one past the last pair
    EXPECT_EQ(-1, x);
    EXPECT_EQ(-1, y);
  }
}

TEST(DispersionStats, PairTableEdges) {
  struct Row {
    std::int32_t x, y, n;
    std::int64_t zero_based, one_based;
  };
  // The same x and y are read both ways. With n = 3, (1,2) is the last pair, position 2, when
  // counted from 0, but the first pair, position 1, when counted from 1. Equal or out-of-range
  // items give -1.
  const Row rows[] = {
      {1, 0, 3, 0, -1},  {0, 2, 3, 1, -1},  {2, 1, 3, 2, 1},   {1, 1, 3, -1, -1},
      {-1, 2, 3, -1, -1}, {1, 2, 3, 2, 1},  {3, 1, 3, -1, 2},  {2, 3, 3, -1, 3},
      {0, 3, 3, -1, -1},  // item 3 does not exist among 0..2
      {4, 1, 3, -1, -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.zero_based, SingleArrayPosForXYValue(r.x, r.y, r.n)) << r.x << "," << r.y;
    EXPECT_EQ(r.one_based, SingleArrayPosForXYValue1Based(r.x, r.y, r.n)) << r.x << "," << r.y;
  }
  std::int32_t x = 0, y = 0;
  XYFromSingleArrayPosPos(2, 3, x, y);
  EXPECT_EQ(2, x);
  EXPECT_EQ(1, y);
  XYFromSingleArrayPosPos(-1, 3, x, y);
  EXPECT_EQ(-1, x);

  // Far beyond where 32-bit or single-precision arithmetic would round.
  for (std::int32_t n : {5800, 65537, 100000}) {
    // 5800 items make 16,817,100 pairs, past 2^24, where float starts to skip integers. 65537
    // items make 2,147,516,416, just past the signed 32-bit limit.
    const std::int64_t pairs = std::int64_t{n} * (n - 1) / 2;
    EXPECT_EQ(pairs + n, SingleArrayLengthForXInterRelationships(n));
    EXPECT_EQ(pairs - 1, SingleArrayPosForXYValue(n - 1, n - 2, n));
    EXPECT_EQ(pairs, SingleArrayPosForXYValue1Based(n, n - 1, n));
    // Row 0 holds n - 1 pairs, so n - 2 is its last position and n - 1 opens row 1, where a
    // rounding slip would pick the wrong row.
    for (std::int64_t pos : {std::int64_t{0}, std::int64_t{n} - 2, std::int64_t{n} - 1,
                             pairs / 2, pairs - 2, pairs - 1}) {
      XYFromSingleArrayPosPos(pos, n, x, y);
      ASSERT_EQ(pos, SingleArrayPosForXYValue(x, y, n)) << n << " " << pos;
      ASSERT_GT(x, y);
    }
  }
}

TEST(DispersionStats, Sorts) {
  std::vector<std::int32_t> ints{1, 3, 2};
  SortAnArrayOfIntegers(ints, true);
  EXPECT_EQ((std::vector<std::int32_t>{3, 2, 1}), ints);
  ints = {5, -2, 9, 0};
  SortAnArrayOfIntegers(ints, false);
  EXPECT_EQ((std::vector<std::int32_t>{-2, 0, 5, 9}), ints);

  std::vector<float> singles{0.4f, 0.2f, 0.3f};
  SortAnArrayOfSingles(singles, false);
  EXPECT_EQ((std::vector<float>{0.2f, 0.3f, 0.4f}), singles);
  SortAnArrayOfSingles(singles, true);
  EXPECT_EQ((std::vector<float>{0.4f, 0.3f, 0.2f}), singles);
  // NaN compares false with everything, so a plain less-than gives no valid ordering; the sort
  // must place NaN explicitly, here last.
  singles = {1.0f, std::nanf(""), -1.0f};
  SortAnArrayOfSingles(singles, false);
  EXPECT_EQ(-1.0f, singles[0]);
  EXPECT_EQ(1.0f, singles[1]);
  EXPECT_TRUE(std::isnan(singles[2]));

  std::vector<Extended> ext{1.5L, -3.0L, 1e100L};
  SortAnArrayOfExtendeds(ext, true);
  EXPECT_EQ((std::vector<Extended>{1e100L, 1.5L, -3.0L}), ext);

  // The flag means descending and reverses the sign of the comparison.
  EXPECT_EQ(-1, TIntSingleComparer(false).Compare(0.2f, 0.4f));
  EXPECT_EQ(1, TIntSingleComparer(true).Compare(0.2f, 0.4f));
  EXPECT_EQ(0, TIntExtendedComparer(false).Compare(2.0L, 2.0L));
}

TEST(DispersionStats, Bits) {
  for (int i = 0; i < 32; ++i) EXPECT_EQ(std::uint32_t{1} << i, bit_array32[i]);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(1u << i, bit_array16[i]);

  struct Row {
    std::int32_t bit;
    std::uint32_t value;
    bool set32, set16;
  };
  // Bit numbers outside the width read as not set even when the value is all ones. Bit 16 also
  // disappears when the value is narrowed to 16 bits.
  const Row rows[] = {
      {0, 0x1u, true, true},          {1, 0x1u, false, false},     {15, 0x8000u, true, true},
      {31, 0x80000000u, true, false}, {16, 0x10000u, true, false}, {32, 0xFFFFFFFFu, false, false},
      {-1, 0xFFFFFFFFu, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.set32, IsBitSet32(r.bit, r.value)) << r.bit;
    EXPECT_EQ(r.set16, IsBitSet16(r.bit, static_cast<std::uint16_t>(r.value))) << r.bit;
  }
  std::uint32_t v32 = 0x10;
  SetBit32(31, v32);
  SetBit32(4, v32);
  // Bit 40 must be ignored: shifting a 32-bit value that far is undefined. Bit 4 was set already,
  // so only bit 31 changes 0x10.
  SetBit32(40, v32);
  EXPECT_EQ(0x80000010u, v32);
  std::uint16_t v16 = 0;
  SetBit16(15, v16);
  SetBit16(0, v16);
  SetBit16(16, v16);
  EXPECT_EQ(0x8001u, v16);
}

}  // namespace
}  // namespace cv7
