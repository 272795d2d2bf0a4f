#include "stats_headings_dialogs/association_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "suite/general/mykpsmall.h"

namespace cv7 {

namespace {

constexpr double kDoubleFloor = std::numeric_limits<double>::denorm_min();
constexpr float kSingleFloor = std::numeric_limits<float>::denorm_min();

// A double result leaving as a single: 0 when the arithmetic had no value
// (NaN, infinity) or the value is beyond single range.
float SingleOrZero(double v) {
  const float f = static_cast<float>(v);
  return std::isfinite(f) ? f : 0.0f;
}

double FlooredDouble(double v) { return v > 0 ? v : kDoubleFloor; }

// The 2x2 contingency cells of a pair, each floored.
struct Cells {
  double k11, k12, k21, k22, S;
};

Cells ContingencyCells(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N) {
  Cells c{};
  c.k11 = FlooredDouble(joint);
  c.k12 = FlooredDouble(static_cast<double>(static_cast<std::int64_t>(f1) - joint));
  c.k21 = FlooredDouble(static_cast<double>(static_cast<std::int64_t>(f2) - joint));
  c.k22 = FlooredDouble(static_cast<double>(N) - c.k11 - c.k12 - c.k21);
  c.S = c.k11 + c.k12 + c.k21 + c.k22;
  return c;
}

// The rate of a value over its base in single precision; the smallest
// positive single when the base is 0 or less or the rate comes out 0.
float FlooredRate(std::int32_t value, std::int32_t base) {
  float rate = 0.0f;
  if (base > 0) rate = static_cast<float>(static_cast<double>(value) / base);
  return rate == 0.0f ? kSingleFloor : rate;
}

// log2 of the ratio of the two rates. False when the ratio has no logarithm
// (rates of opposite signs). The ratio is formed in double precision, so a
// floored rate never overflows it: 1 / floor is about 2^149.
bool LogRatioStep(std::int32_t x, std::int32_t y, std::int32_t X, std::int32_t Y, float& out) {
  const double q = static_cast<double>(FlooredRate(x, X)) / FlooredRate(y, Y);
  if (!(q > 0) || !std::isfinite(q)) return false;
  out = static_cast<float>(std::log2(q));
  return true;
}

// x*ln(x/E) for the two-corpus log-likelihood. A floored x contributes 0, as
// does a quotient that underflows; a floored E cannot overflow the quotient
// because the logarithm is then taken term by term.
double KeynessTerm(double x, bool x_floored, double E) {
  if (x_floored) return 0.0;
  const double q = x / E;
  if (q == 0.0) return 0.0;
  if (std::isfinite(q) && q >= std::numeric_limits<double>::min()) return x * std::log(q);
  return x * (std::log(x) - std::log(E));
}

// Sum of p*ln(p) over the elements, p = element / sum; non-positive p skipped.
double EntropySum(std::span<const double> v) {
  double total = 0;
  for (double x : v) total += x;
  if (!(total > 0)) return 0.0;
  double g = 0;
  for (double x : v) {
    const double p = x / total;
    if (p > 0) g += p * std::log(p);
  }
  return g;
}

// XLnX(sum of parts) - sum of XLnX(part).
double H(std::initializer_list<std::int64_t> parts) {
  std::int64_t sum = 0;
  double minus = 0;
  for (std::int64_t p : parts) {
    sum += p;
    minus += XLnX(static_cast<double>(p));
  }
  return XLnX(static_cast<double>(sum)) - minus;
}

// The three entropies of the pair's table; false when a cell is negative.
bool EntropyG2(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N,
               double& row, double& column, double& matrix) {
  const std::int64_t k11 = joint;
  const std::int64_t k12 = static_cast<std::int64_t>(f1) - joint;
  const std::int64_t k21 = static_cast<std::int64_t>(f2) - joint;
  const std::int64_t k22 = static_cast<std::int64_t>(N) - f1 - f2 + joint;
  if (k11 < 0 || k12 < 0 || k21 < 0 || k22 < 0) return false;
  row = H({k11 + k12, k21 + k22});
  column = H({k11 + k21, k12 + k22});
  matrix = H({k11, k12, k21, k22});
  return true;
}

}  // namespace

float RelationshipComputation(TMutualInfoStats selector, std::int32_t joint, std::int32_t f1,
                              std::int32_t f2, std::int32_t N, Tdouble_smallint_type span) {
  const std::int32_t width = static_cast<std::int32_t>(span.left) + span.right;
  switch (selector) {
    case TMutualInfoStats::Dice:
      return Dice_Coefficient(joint, f1, f2);
    case TMutualInfoStats::MI:
      return SpecificMutualInformation(f1, f2, joint, N);
    case TMutualInfoStats::MI3:
      return MI3(f1, f2, joint, N);
    case TMutualInfoStats::ZScore:
      return Z_Score(f1, f2, joint, N, width);
    case TMutualInfoStats::LogLikelihood:
      return Log_Likelihood_SameCorpus_Window(f1, f2, joint, N, width);
    case TMutualInfoStats::TScore:
      return T_Score(f1, f2, joint, N);
    case TMutualInfoStats::LogRatio: {
      float r = 0.0f;
      return LogRatioStep(f1, f2, N, N, r) ? r : 0.0f;
    }
  }
  return 0.0f;
}

float Dice_Coefficient(std::int32_t joint, std::int32_t f1, std::int32_t f2) {
  const std::int64_t denom = static_cast<std::int64_t>(f1) + f2;
  if (denom == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(2 * static_cast<std::int64_t>(joint)) /
                            static_cast<double>(denom));
}

float Dice_Coefficient(const TTypeRecArray& a, const TTypeRecArray& b) {
  if (a.empty() || b.empty()) return 0.0f;
  // Matching each element of a with the first unused equal element of b
  // pairs off, for every value, as many as the smaller of its two counts;
  // counting over sorted copies gives that in one pass.
  TTypeRecArray sa(a), sb(b);
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  std::int64_t matches = 0;
  std::size_t i = 0, j = 0;
  while (i < sa.size() && j < sb.size()) {
    if (sa[i] < sb[j]) {
      ++i;
    } else if (sb[j] < sa[i]) {
      ++j;
    } else {
      ++matches;
      ++i;
      ++j;
    }
  }
  const double denom = static_cast<double>(a.size()) + static_cast<double>(b.size());
  return static_cast<float>(2.0 * static_cast<double>(matches) / denom);
}

float Overlap_Coefficient(std::int32_t shared, std::int32_t len_a, std::int32_t len_b) {
  const std::int32_t m = std::min(len_a, len_b);
  if (m == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(shared) / m);
}

float Overlap_Coefficient(const TTypeRecArray& a, const TTypeRecArray& b) {
  if (a.empty() || b.empty()) return 0.0f;
  std::vector<bool> used_a(a.size(), false), used_b(b.size(), false);
  std::size_t best = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (used_a[i]) continue;
    std::size_t j = 0;
    while (j < b.size() && (used_b[j] || b[j] != a[i])) ++j;
    if (j == b.size()) continue;
    std::size_t run = 1;
    while (i + run < a.size() && j + run < b.size() && a[i + run] == b[j + run]) ++run;
    for (std::size_t k = 0; k < run; ++k) {
      used_a[i + k] = true;
      used_b[j + k] = true;
    }
    best = std::max(best, run);
  }
  const auto clamp32 = [](std::size_t v) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(v, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
  };
  return Overlap_Coefficient(clamp32(best), clamp32(a.size()), clamp32(b.size()));
}

float SpecificMutualInformation(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                std::int32_t N) {
  if (N <= 0) return 0.0f;
  const double n = N;
  const double p1 = f1 / n, p2 = f2 / n, pj = joint / n;
  return SingleOrZero(std::log2(pj / (p1 * p2)));
}

float MI3(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N) {
  const Cells c = ContingencyCells(f1, f2, joint, N);
  const double q = c.k11 * c.k11 * c.k11 * c.S / ((c.k11 + c.k12) * (c.k11 + c.k21));
  if (std::isfinite(q) && q >= std::numeric_limits<double>::min()) {
    return SingleOrZero(std::log2(q));
  }
  // A floored joint cell: k11^3 underflows double, so the logarithm is taken
  // factor by factor (every factor is positive after the floors).
  return SingleOrZero(3.0 * std::log2(c.k11) + std::log2(c.S) - std::log2(c.k11 + c.k12) -
                      std::log2(c.k11 + c.k21));
}

float T_Score(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N) {
  if (N <= 0 || joint <= 0) return 0.0f;
  const Cells c = ContingencyCells(f1, f2, joint, N);
  const double expected = static_cast<double>(f1) * static_cast<double>(f2) / N;
  const float k11 = static_cast<float>(c.k11);
  const float numerator = static_cast<float>(k11 - expected);
  return SingleOrZero(numerator / std::sqrt(static_cast<double>(k11)));
}

float Z_Score(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N,
              std::int32_t span) {
  const std::int64_t rest = static_cast<std::int64_t>(N) - f1;
  if (rest == 0) return 0.0f;
  double p = static_cast<double>(f2) / static_cast<double>(rest);
  if (p == 0.0) p = kDoubleFloor;
  const double E = f1 * p * span;
  const double v = (1.0 - p) * E;
  if (!(v > 0)) return 0.0f;
  const float numerator = static_cast<float>(joint - E);
  return SingleOrZero(numerator / std::sqrt(v));
}

float Log_Likelihood_SameCorpus_Window(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                       std::int32_t N, std::int32_t span) {
  const std::int64_t j = joint;
  TMatrix2Vector2Doubles k{};
  k[0][0] = static_cast<double>(j);
  k[0][1] = static_cast<double>(static_cast<std::int64_t>(f2) - j);
  k[1][0] = static_cast<double>(static_cast<std::int64_t>(f1) * span - j);
  k[1][1] = static_cast<double>(static_cast<std::int64_t>(N) - f1 - f2 + j);
  return SingleOrZero(LogLikelihoodRatio(k));
}

double LogLikelihoodRatio(const TMatrix2Vector2Doubles& k) {
  const double cells[4] = {k[0][0], k[0][1], k[1][0], k[1][1]};
  const double rows[2] = {k[0][0] + k[0][1], k[1][0] + k[1][1]};
  const double cols[2] = {k[0][0] + k[1][0], k[0][1] + k[1][1]};
  const double T = cells[0] + cells[1] + cells[2] + cells[3];
  if (!(T > 0) || !std::isfinite(T)) return 0.0;
  const double g = 2.0 * T * (EntropySum(cells) - EntropySum(rows) - EntropySum(cols));
  return std::isfinite(g) ? g : 0.0;
}

float Log_Likelihood_FromEntropies(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                   std::int32_t N) {
  double row = 0, column = 0, matrix = 0;
  if (!EntropyG2(f1, f2, joint, N, row, column, matrix)) return 0.0f;
  if (row + column < matrix) return 0.0f;
  return SingleOrZero(2.0 * (row + column - matrix));
}

float Log_Likelihood_SameCorpus_Dunning(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                        std::int32_t N) {
  double row = 0, column = 0, matrix = 0;
  if (!EntropyG2(f1, f2, joint, N, row, column, matrix)) return 0.0f;
  return SingleOrZero(2.0 * (row + column - matrix));
}

float Log_Likelihood_Lancaster(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  const bool a_floored = a <= 0, b_floored = b <= 0;
  const double fa = FlooredDouble(a), fb = FlooredDouble(b);
  const double fc = FlooredDouble(c), fd = FlooredDouble(d);
  double E1 = (fa + fb) * fc / (fc + fd);
  double E2 = (fa + fb) * fd / (fc + fd);
  if (E1 == 0.0) E1 = kDoubleFloor;
  if (E2 == 0.0) E2 = kDoubleFloor;
  return SingleOrZero(2.0 * (KeynessTerm(fa, a_floored, E1) + KeynessTerm(fb, b_floored, E2)));
}

float MI_FromExpected(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N) {
  if (N == 0) return 0.0f;
  const double expected = static_cast<double>(f1) * static_cast<double>(f2) / N;
  const float q = static_cast<float>(joint / expected);
  return SingleOrZero(std::log2(static_cast<double>(q)));
}

float MI_FromContingencyTable(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                              std::int32_t N) {
  const Cells c = ContingencyCells(f1, f2, joint, N);
  const float k11S = static_cast<float>(c.k11 * c.S);
  const float q = static_cast<float>(k11S / ((c.k11 + c.k12) * (c.k11 + c.k21)));
  return SingleOrZero(std::log2(static_cast<double>(q)));
}

void KWStatsCalculated(std::span<const std::int32_t, 2> freqs,
                       std::span<const std::int32_t, 2> totals, TKeyword_entry_rec& rec) {
  rec = TKeyword_entry_rec{};
  const std::int32_t a = freqs[0], b = freqs[1];
  const std::int32_t A = totals[0], B = totals[1];
  // |INT32_MIN| wraps to itself, as 32-bit absolute values do.
  const auto abs32 = [](std::int32_t v) {
    return v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
  };
  rec.freq = abs32(a);
  rec.rc_freq = abs32(b);

  const auto fail = [&rec] {
    rec.keyness = 1.0f;
    rec.log_ratio = 1.0f;
  };
  if (!LogRatioStep(a, b, A, B, rec.log_ratio)) return fail();
  const std::int64_t tokens = static_cast<std::int64_t>(A) + B;
  if (tokens <= 0) return fail();

  const double expected = static_cast<double>(A) *
                          static_cast<double>(static_cast<std::int64_t>(a) + b) /
                          static_cast<double>(tokens);
  rec.keyness = Log_Likelihood_Lancaster(rec.freq, rec.rc_freq, A, B);
  rec.bic = static_cast<float>(static_cast<double>(rec.keyness) -
                               1.0 * std::log(static_cast<double>(tokens)));
  if (rec.freq < expected) {
    rec.keyness = -rec.keyness;
    rec.negative = 1;
  }
}

double ChiSquare_PValue_1DF(float x) {
  // The upper tail of chi-square with one degree of freedom: a closed form in
  // the far tail, a flat 0.99 below 1, and otherwise the series of the
  // regularised lower incomplete gamma function with shape 0.5, summed until
  // a term no longer changes the sum.
  double v = std::fabs(static_cast<double>(x));
  if (std::isnan(v)) return 1.0;  // no evidence at all
  if (v > 35.0) {
    const double d = v - 34.0;
    return 0.8 / (d * 1.0e9) / d / d;
  }
  if (v < 1.0) return 0.99;
  const double a = v / 2.0;
  const double s = 0.5;
  const double t = std::exp(s * std::log(a) - Log_Gamma(s + 1.0) - a);
  if (t == 0.0) return 0.0;
  double term = 1.0;
  double sum = 1.0;
  double k = s;
  do {
    MyYieldProcess();
    k += 1.0;
    term = term * a / k;
    sum += term;
  } while (term / sum > 0.0);
  return 1.0 - sum * t;
}

double Log_Gamma(double x) {
  // Sum of ln(x-1) + ln(x-2) + ... down to the first factor at or below 0;
  // a half-whole argument ends below 0 and picks up ln sqrt(pi). Beyond a
  // few million factors the library function gives the same value without
  // the long loop (and without the endless one x - 1 == x would make).
  constexpr double kLnSqrtPi = 0.57236494;
  if (x > 4.0e6) return std::lgamma(x);
  x = x - 1;
  double sum = 0;
  while (x > 0) {
    MyYieldProcess();
    sum += std::log(x);
    x = x - 1;
  }
  if (x < 0) sum += kLnSqrtPi;
  return sum;
}

double XLnX(double x) {
  if (!(x > 0)) return 0.0;
  return x * std::log(x);
}

float PercentDiff(std::span<const std::int32_t, 2> values,
                  std::span<const std::int32_t, 2> bases) {
  const auto rate = [](std::int32_t value, std::int32_t base) {
    return base > 0 ? static_cast<float>(static_cast<double>(value) / base) : kSingleFloor;
  };
  const float r1 = rate(values[0], bases[0]);
  const float r2 = rate(values[1], bases[1]);
  if (r2 == 0.0f) return 0.0f;
  return SingleOrZero((static_cast<double>(r1) - r2) / r2 * 100.0);
}

void SwapAround(std::array<std::int32_t, 2>& pair) { std::swap(pair[0], pair[1]); }

double FloatCorrectedIfBelowZero(bool flag, double x) { return flag ? 0 - x : x; }

}  // namespace cv7
