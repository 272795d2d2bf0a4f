/*
 * Computes spread and entropy figures for counts, merges summary records, shuffles 0..n-1, numbers
 * unordered pairs, sorts numeric vectors and tests or sets bits. Both DispersionValue overloads
 * share one template, and the float and Extended sorts share one comparison through their comparer
 * classes. The pair routines rest on one row-by-row layout, so the forward formulas, the inverse
 * and RowStart must change together. Apart from the shuffler, which keeps its generator and
 * current permutation, the routines hold no state between calls; the bit tables are constant.
 */
#include "stats_headings_dialogs/dispersion_stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "suite/general/mykpsmall.h"

namespace cv7 {

namespace {

// Two passes in double: first the mean, then the squared deviations. {4,4,4} has s = 0 and gives
// 1; {3,0,0} has mean 1, squares 4+1+1 = 6 and s = sqrt(3), so 1 - sqrt(3)/sqrt(3) = 0.
template <typename T>
double Juilland(const std::vector<T>& values) {
  const std::size_t n = values.size();
  if (n <= 2) return 0.0;
  double sum = 0;
  for (T v : values) sum += static_cast<double>(v);
  const double mean = sum / static_cast<double>(n);
  // The mean is a divisor below.
  if (mean == 0.0) return 0.0;
  double squares = 0;
  for (T v : values) {
    const double d = static_cast<double>(v) - mean;
    squares += d * d;
  }
  const double s = std::sqrt(squares / static_cast<double>(n - 1));
  return 1.0 - (s / mean) / std::sqrt(static_cast<double>(n));
}

// Pairs in the rows before row y of the triangular table of n items.
std::int64_t RowStart(std::int64_t y, std::int64_t n) { return y * (n - 1) - y * (y - 1) / 2; }

// Orders by value with NaN after every number; -1, 0 or 1.
template <typename T>
int CompareValues(T left, T right, bool descending) {
  // Two NaNs compare equal and one NaN ranks above a number, which keeps this a consistent order
  // for std::sort; a bare < on NaN would not be.
  int r;
  const bool ln = std::isnan(left), rn = std::isnan(right);
  if (ln || rn) {
    r = ln == rn ? 0 : (ln ? 1 : -1);
  } else {
    r = left < right ? -1 : (right < left ? 1 : 0);
  }
  // Negating the whole result also moves NaN, so a descending sort puts NaN first.
  return descending ? -r : r;
}

}  // namespace

double DispersionValue(const std::vector<double>& values) { return Juilland(values); }

float DispersionValue(const std::vector<std::int32_t>& values) {
  return static_cast<float>(Juilland(values));
}

// Sums p * log2(p) over the shares and divides by the largest entropy possible for that many
// elements. {2,2,0,0} has shares of 1/2 and 1/2, so h = 1, d = log2(4) = 2 and the result is 0.5.
float RelativeEntropy(const std::vector<std::int32_t>& values) {
  if (values.empty()) return 0.0f;
  std::int64_t total = 0;
  for (std::int32_t v : values) {
    if (v < 0) return 0.0f;
    total += v;
  }
  if (total == 0) return 0.0f;
  double h = 0;
  for (std::int32_t v : values) {
    // log2(0) is minus infinity and would turn the sum into NaN. A zero element adds no entropy
    // but still counts in values.size() below.
    if (v == 0) continue;
    const double p = static_cast<double>(v) / static_cast<double>(total);
    h += p * std::log2(p);
  }
  h = std::fabs(h);
  const double d = std::log2(static_cast<double>(static_cast<float>(values.size())));
  // A single element gives d = 0, which must not become a divisor.
  if (h == 0.0 || d == 0.0) return 0.0f;
  return static_cast<float>(h / d);
}

// Rebuilds the deviation without the raw data. {2,4} (mean 3, sd squared 2) with {6} (mean 6, sd
// 0) gives mean 12/3 = 4, squares (2 + 2*1) + (0 + 1*4) = 8, and sd = sqrt(8/2) = 2, as for
// {2,4,6}.
void MergedTextStats(const text_stats_rec& first, const text_stats_rec& second,
                     text_stats_rec& result) {
  // The inputs are read after this reset, so result must be a different record from both.
  result = text_stats_rec{};
  // Added in 64 bits, then clamped, so two large counts saturate instead of wrapping.
  const std::int64_t sum = static_cast<std::int64_t>(first.count) + second.count;
  result.count = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));

  const double n1 = first.count > 0 ? first.count : 0;
  const double n2 = second.count > 0 ? second.count : 0;
  const double n = n1 + n2;
  if (n <= 0) return;
  const float weighted = static_cast<float>(n1 * first.mean + n2 * second.mean);
  const double mean = weighted / n;
  result.mean = static_cast<float>(mean);
  // One value has no sample deviation; sd stays 0 and the division by n - 1 is avoided.
  if (n <= 1) return;

  double squares = 0;
  // For an empty sample the factor n1 - 1 would be -1 and would subtract its sd from the sum.
  if (n1 > 0) {
    const double d = first.mean - mean;
    squares += (n1 - 1) * first.sd * first.sd + n1 * d * d;
  }
  if (n2 > 0) {
    const double d = second.mean - mean;
    squares += (n2 - 1) * second.sd * second.sd + n2 * d * d;
  }
  const double v = squares / (n - 1);
  if (v > 0) result.sd = static_cast<float>(std::sqrt(v));
}

TShuffledNumbers::TShuffledNumbers(std::int32_t n)
    : TShuffledNumbers(
          n, static_cast<std::uint64_t>(
                 std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

TShuffledNumbers::TShuffledNumbers(std::int32_t n, std::uint64_t seed)
    : upper_limit(n), generator_(seed) {
  ComputeShuffledNonRepeatedNumbers();
}

// Starts again from the identity order, then only swaps, so each number stays present exactly once
// whatever is drawn.
void TShuffledNumbers::ComputeShuffledNonRepeatedNumbers() {
  const std::int32_t n = std::max(upper_limit, 0);
  temp_int.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) temp_int[static_cast<std::size_t>(i)] = i;
  // Partners come from 0..n-2 (just 0 when n is 1 or 2).
  std::uniform_int_distribution<std::int32_t> draw(0, std::max(n - 2, 0));
  for (std::int32_t i = 0; i < n; ++i) {
    MyYieldProcess();
    // The redraw below can end because with n >= 3 the range holds at least two values, one of
    // them different from i.
    std::int32_t j = draw(generator_);
    while (j == i && n >= 3) j = draw(generator_);
    std::swap(temp_int[static_cast<std::size_t>(i)], temp_int[static_cast<std::size_t>(j)]);
  }
}

std::int32_t TShuffledNumbers::GetANumber(std::int32_t index) const {
  // Checked against the drawn vector, not upper_limit, which is public and may have changed since
  // the last draw.
  if (index < 0 || static_cast<std::size_t>(index) >= temp_int.size()) return -1;
  return temp_int[static_cast<std::size_t>(index)];
}

std::int64_t SingleArrayLengthForXInterRelationships(std::int32_t n) {
  // Widened before multiplying: for n = 65536 the product would not fit in 32 bits.
  const std::int64_t m = n;
  return m * (m + 1) / 2;
}

// Takes the smaller item as the row, and subtracts the cells of a full a-by-n grid that lie on or
// below the diagonal. For n = 4 and the pair (1,2): 1*4 + 2 - 3 = 3, the first position of row 1.
std::int64_t SingleArrayPosForXYValue(std::int32_t x, std::int32_t y, std::int32_t n) {
  if (x == y || x < 0 || y < 0 || x >= n || y >= n) return -1;
  const std::int64_t a = std::min(x, y), b = std::max(x, y);
  return a * n + b - SingleArrayLengthForXInterRelationships(static_cast<std::int32_t>(a + 1));
}

// For n = 4 and the pair (2,3): 2*4 + 3 - 4 - 3 = 4, one more than the zero-based position 3 of
// the same pair.
std::int64_t SingleArrayPosForXYValue1Based(std::int32_t x, std::int32_t y, std::int32_t n) {
  if (x == y || x <= 0 || y <= 0 || x > n || y > n) return -1;
  const std::int64_t a = std::min(x, y), b = std::max(x, y);
  return a * n + b - n - SingleArrayLengthForXInterRelationships(static_cast<std::int32_t>(a));
}

// Inverse of SingleArrayPosForXYValue. For n = 4 and pos 4: b = 7, disc = 49 - 32 = 17, the
// estimate (7 - 4.12)/2 truncates to row 1, which starts at 3, so y = 1 and x = 1 + 1 + (4 - 3) =
// 3.
void XYFromSingleArrayPosPos(std::int64_t pos, std::int32_t n, std::int32_t& x, std::int32_t& y) {
  const std::int64_t m = n;
  if (m < 2 || pos < 0 || pos >= m * (m - 1) / 2) {
    x = -1;
    y = -1;
    return;
  }
  // Row r holds the pairs (r+1 .. n-1, r); find the row whose start is the
  // last at or before pos, from an estimate corrected in whole numbers.
  const long double b = 2.0L * static_cast<long double>(m) - 1.0L;
  const long double disc = b * b - 8.0L * static_cast<long double>(pos);
  std::int64_t row = static_cast<std::int64_t>((b - std::sqrt(std::max(disc, 0.0L))) / 2.0L);
  // The last row with a pair is m - 2; the correction loops rely on starting inside this range.
  row = std::clamp<std::int64_t>(row, 0, m - 2);
  while (row > 0 && RowStart(row, m) > pos) --row;
  while (row < m - 2 && RowStart(row + 1, m) <= pos) ++row;
  y = static_cast<std::int32_t>(row);
  x = static_cast<std::int32_t>(row + 1 + (pos - RowStart(row, m)));
}

int TIntSingleComparer::Compare(float left, float right) const {
  return CompareValues(left, right, descending);
}

int TIntExtendedComparer::Compare(Extended left, Extended right) const {
  return CompareValues(left, right, descending);
}

void SortAnArrayOfIntegers(std::vector<std::int32_t>& values, bool descending) {
  if (values.size() < 2) return;
  if (descending) {
    // Swapping the operands keeps the order strict; negating a < b would make equal values precede
    // each other, which std::sort does not allow.
    std::sort(values.begin(), values.end(), [](std::int32_t a, std::int32_t b) { return b < a; });
  } else {
    std::sort(values.begin(), values.end());
  }
}

void SortAnArrayOfSingles(std::vector<float>& values, bool descending) {
  if (values.size() < 2) return;
  const TIntSingleComparer comparer(descending);
  // Testing for < 0 makes equal values, and pairs of NaN, unordered, as std::sort requires.
  std::sort(values.begin(), values.end(),
            [&comparer](float a, float b) { return comparer.Compare(a, b) < 0; });
}

void SortAnArrayOfExtendeds(std::vector<Extended>& values, bool descending) {
  if (values.size() < 2) return;
  const TIntExtendedComparer comparer(descending);
  std::sort(values.begin(), values.end(),
            [&comparer](Extended a, Extended b) { return comparer.Compare(a, b) < 0; });
}

namespace {
template <typename T, std::size_t N>
constexpr std::array<T, N> PowersOfTwo() {
  std::array<T, N> table{};
  // A 16-bit 1 is promoted to int before the shift, hence the cast back. N must not exceed the
  // number of bits in T.
  for (std::size_t i = 0; i < N; ++i) table[i] = static_cast<T>(T{1} << i);
  return table;
}
}  // namespace

// Built from a constexpr function, so the tables are filled before any dynamic initialisation
// runs.
const std::array<std::uint32_t, 32> bit_array32 = PowersOfTwo<std::uint32_t, 32>();
const std::array<std::uint16_t, 16> bit_array16 = PowersOfTwo<std::uint16_t, 16>();

bool IsBitSet32(std::int32_t bit, std::uint32_t value) {
  // The range check must come before the table lookup, which does no checking itself.
  if (bit < 0 || bit >= 32) return false;
  const std::uint32_t mask = bit_array32[static_cast<std::size_t>(bit)];
  return (value & mask) == mask;
}

bool IsBitSet16(std::int32_t bit, std::uint16_t value) {
  if (bit < 0 || bit >= 16) return false;
  const std::uint16_t mask = bit_array16[static_cast<std::size_t>(bit)];
  return (value & mask) == mask;
}

void SetBit32(std::int32_t bit, std::uint32_t& value) {
  if (bit < 0 || bit >= 32) return;
  value |= bit_array32[static_cast<std::size_t>(bit)];
}

void SetBit16(std::int32_t bit, std::uint16_t& value) {
  if (bit < 0 || bit >= 16) return;
  value = static_cast<std::uint16_t>(value | bit_array16[static_cast<std::size_t>(bit)]);
}

}  // namespace cv7
