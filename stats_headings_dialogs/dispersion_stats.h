// Dispersion of a word over the parts of a text, the normalised relative
// entropy of a frequency distribution, merging two count/mean/deviation
// records, a random permutation of 0..n-1, positions of unordered pairs in a
// flat triangular table, in-place sorts of numeric arrays and bit tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// Count, mean and sample standard deviation (divisor count - 1) of some
// measure, e.g. sentence lengths. 12 bytes.
struct text_stats_rec {
  std::int32_t count = 0;
  float mean = 0;
  float sd = 0;
};
static_assert(sizeof(text_stats_rec) == 12);
static_assert(offsetof(text_stats_rec, mean) == 4 && offsetof(text_stats_rec, sd) == 8);

// Juilland's D over the parts: 1 - (s / mean) / sqrt(n), s the sample
// standard deviation. 1 for an even spread, 0 when everything falls in one
// part; 0 for 2 or fewer parts or a mean of 0.
double DispersionValue(const std::vector<double>& values);
float DispersionValue(const std::vector<std::int32_t>& values);

// Entropy of the distribution over log2(number of elements), in 0..1; 0 for
// no elements, a total of 0, a single element, or any negative element.
float RelativeEntropy(const std::vector<std::int32_t>& values);

// The statistics of the two samples taken together: counts added, the mean
// weighted by the counts, and the sample standard deviation of the merged
// data (both samples' squared deviations about their own means plus their
// means' squared distances from the merged mean, over merged count - 1).
// A count of 0 or less is an empty sample.
void MergedTextStats(const text_stats_rec& first, const text_stats_rec& second,
                     text_stats_rec& result);

// A random permutation of 0..n-1.
class TShuffledNumbers {
 public:
  // Seeds the generator from the clock and draws a permutation of 0..n-1
  // (none when n is 0 or less).
  explicit TShuffledNumbers(std::int32_t n);
  // The same with a given seed, for reproducible orders.
  TShuffledNumbers(std::int32_t n, std::uint64_t seed);

  // Draws a new permutation for the same n without reseeding. Element i is
  // swapped with a partner drawn from 0..n-2 (redrawn while it equals i when
  // n >= 3); with n = 2 the result is always (1, 0).
  void ComputeShuffledNonRepeatedNumbers();

  // The permutation's element at index; -1 for an index outside 0..n-1.
  std::int32_t GetANumber(std::int32_t index) const;

  std::int32_t upper_limit = 0;
  std::vector<std::int32_t> temp_int;

 private:
  std::mt19937_64 generator_;
};

// Unordered pairs (a, b), a < b, of n items are numbered row by row:
// (0,1), (0,2), ..., (0,n-1), (1,2), ..., (n-2,n-1). Every routine works in
// exact 64-bit integers.

// n(n+1)/2.
std::int64_t SingleArrayLengthForXInterRelationships(std::int32_t n);
// Zero-based position of the pair of items x and y (either order); -1 when
// x = y or either is outside 0..n-1.
std::int64_t SingleArrayPosForXYValue(std::int32_t x, std::int32_t y, std::int32_t n);
// The same for items numbered from 1, giving positions from 1; -1 when x = y
// or either is outside 1..n.
std::int64_t SingleArrayPosForXYValue1Based(std::int32_t x, std::int32_t y, std::int32_t n);
// The zero-based pair (x, y), x > y, at a zero-based position; (-1, -1) for a
// position outside 0 .. n(n-1)/2 - 1.
void XYFromSingleArrayPosPos(std::int64_t pos, std::int32_t n, std::int32_t& x, std::int32_t& y);

// Orders single values by value, ascending or (descending set) descending.
// NaN sorts after every number in ascending order.
class TIntSingleComparer {
 public:
  explicit TIntSingleComparer(bool descending_order = false) : descending(descending_order) {}
  int Compare(float left, float right) const;
  bool descending = false;
};

// The same for extended values.
class TIntExtendedComparer {
 public:
  explicit TIntExtendedComparer(bool descending_order = false) : descending(descending_order) {}
  int Compare(Extended left, Extended right) const;
  bool descending = false;
};

// In-place sorts by value, ascending or descending.
void SortAnArrayOfIntegers(std::vector<std::int32_t>& values, bool descending);
void SortAnArrayOfSingles(std::vector<float>& values, bool descending);
void SortAnArrayOfExtendeds(std::vector<Extended>& values, bool descending);

// Entry i is 2^i.
extern const std::array<std::uint32_t, 32> bit_array32;
extern const std::array<std::uint16_t, 16> bit_array16;

// Bit tests and sets; a bit number outside the table tests false and sets
// nothing.
bool IsBitSet32(std::int32_t bit, std::uint32_t value);
bool IsBitSet16(std::int32_t bit, std::uint16_t value);
void SetBit32(std::int32_t bit, std::uint32_t& value);
void SetBit16(std::int32_t bit, std::uint16_t& value);

}  // namespace cv7
