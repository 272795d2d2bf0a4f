/*
 * Checks word association and key word statistics against formulas computed here independently in
 * double precision. A shared table of consistent pair counts drives the pair scores, first through
 * the selector function and then one by one against their formulas. Further tests cover zero and
 * inconsistent counts, the key word record with its failure values, the chi-square p value in its
 * separate ranges, and the small helpers. Most scores come back as single precision, so
 * comparisons use relative tolerances rather than equality.
 */
#include "stats_headings_dialogs/association_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cv7 {
namespace {

// Smallest positive single, 2^-149. It takes the place of a zero rate in the expected log ratios,
// where a real zero would give an infinite logarithm.
constexpr double kSingleFloor = std::numeric_limits<float>::denorm_min();

// The tolerance scales with the expected value, so 200 at 1e-6 allows 0.0002. The added 1e-12
// keeps a little room when the expected value is 0.
void ExpectRelNear(double expected, double actual, double rel, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * rel + 1e-12) << what;
}

// Textbook G^2 = 2 * sum O * ln(O / E), E = row * column / total; cells
// with O = 0 contribute nothing.
double TextbookG2(double o11, double o12, double o21, double o22) {
  const double o[2][2] = {{o11, o12}, {o21, o22}};
  const double r[2] = {o11 + o12, o21 + o22};
  const double c[2] = {o11 + o21, o12 + o22};
  const double t = r[0] + r[1];
  // Terms above and below expectation have opposite signs and largely cancel, so the sum is kept
  // in long double until the end.
  long double g = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (o[i][j] > 0) g += o[i][j] * std::log(static_cast<long double>(o[i][j]) * t / (r[i] * c[j]));
  return static_cast<double>(2 * g);
}

// Two-corpus keyness: only the two observed frequencies carry terms.
double TextbookKeyness(double a, double b, double c, double d) {
  // Each corpus is expected to hold its share of all hits. For 10 and 5 hits in 1000 and 2000
  // tokens, e1 = 15 * 1000 / 3000 = 5 and e2 = 10, which gives 2 * (10 ln 2 - 5 ln 2) = 6.93.
  const double e1 = (a + b) * c / (c + d), e2 = (a + b) * d / (c + d);
  double g = 0;
  if (a > 0) g += a * std::log(a / e1);
  if (b > 0) g += b * std::log(b / e2);
  return 2 * g;
}

// f1 and f2 are the two single frequencies, joint the count of both together and N the total. The
// 2x2 table follows from them: joint, f1 - joint, f2 - joint and N - f1 - f2 + joint.
struct PairCounts {
  std::int32_t f1, f2, joint, N;
};

// Consistent counts: joint <= f1, f2 and f1 + f2 - joint <= N.
const PairCounts kPairs[] = {
    {10, 20, 5, 1000},          {100, 250, 40, 50000},  {1, 1, 1, 100},
    {3000, 5000, 900, 1000000}, {50, 60, 1, 10000},      {7, 9, 7, 16},
    {250000, 40000, 12000, 90000000},
};

TEST(AssociationStats, RelationshipComputationDispatchesEveryScore) {
  const Tdouble_smallint_type spans[] = {{5, 5}, {0, 1}, {3, 0}};
  for (const PairCounts& p : kPairs) {
    for (const Tdouble_smallint_type& span : spans) {
      const std::int32_t w = span.left + span.right;
      // The position in this array is the selector value, so the order must follow
      // TMutualInfoStats. The last entry, the log ratio, rounds each rate to single before
      // dividing, as the selector function is expected to do. Argument order differs between
      // functions: Dice and the selector take joint first.
      const float direct[] = {
          Dice_Coefficient(p.joint, p.f1, p.f2),
          SpecificMutualInformation(p.f1, p.f2, p.joint, p.N),
          MI3(p.f1, p.f2, p.joint, p.N),
          Z_Score(p.f1, p.f2, p.joint, p.N, w),
          Log_Likelihood_SameCorpus_Window(p.f1, p.f2, p.joint, p.N, w),
          T_Score(p.f1, p.f2, p.joint, p.N),
          static_cast<float>(std::log2(static_cast<double>(static_cast<float>(double(p.f1) / p.N)) /
                                       static_cast<float>(double(p.f2) / p.N))),
      };
      for (int s = 0; s <= 6; ++s) {
        const float r = RelationshipComputation(static_cast<TMutualInfoStats>(s), p.joint, p.f1, p.f2, p.N,
                                    span);
        EXPECT_FLOAT_EQ(direct[s], r) << "selector " << s << " f1 " << p.f1 << " span " << w;
      }
      // Selector values without a score give 0 rather than an error.
      for (int s : {7, 8, 255}) {
        EXPECT_EQ(0.0f, RelationshipComputation(static_cast<TMutualInfoStats>(s), p.joint, p.f1,
                                                p.f2, p.N, span));
      }
    }
  }
}

TEST(AssociationStats, ScoresAgreeWithTheirFormulas) {
  for (const PairCounts& p : kPairs) {
    const double f1 = p.f1, f2 = p.f2, j = p.joint, n = p.N;
    // Observed joint count over the expected one, in bits: for 10, 20, 5, 1000 that is log2(5 *
    // 1000 / 200) = log2(25) = 4.64. Three functions reach this value by different routes and must
    // agree.
    const double mi = std::log2(j * n / (f1 * f2));
    ExpectRelNear(mi, SpecificMutualInformation(p.f1, p.f2, p.joint, p.N), 1e-5, "MI");
    ExpectRelNear(mi, MI_FromExpected(p.f1, p.f2, p.joint, p.N), 1e-5, "MI_FromExpected");
    ExpectRelNear(mi, MI_FromContingencyTable(p.f1, p.f2, p.joint, p.N), 1e-5, "MI_FromCT");
    ExpectRelNear(std::log2(j * j * j * n / (f1 * f2)), MI3(p.f1, p.f2, p.joint, p.N), 1e-5,
                  "MI3");
    ExpectRelNear((j - f1 * f2 / n) / std::sqrt(j), T_Score(p.f1, p.f2, p.joint, p.N), 1e-5, "T");
    // prob is the chance of meeting the second word at a position the first does not occupy, and e
    // is the expected count over a span of 4. For 10, 20, 1000: prob = 20 / 990 = 0.0202 and e =
    // 0.81.
    const double prob = f2 / (n - f1), e = f1 * prob * 4;
    // The counts 7, 9, 7, 16 give prob = 9 / 9 = 1, where the divisor sqrt(e * (1 - prob)) is 0,
    // so that pair is skipped here.
    if (prob < 1)
      ExpectRelNear((j - e) / std::sqrt(e * (1 - prob)), Z_Score(p.f1, p.f2, p.joint, p.N, 4),
                    1e-5, "Z");
    ExpectRelNear(2 * j / (f1 + f2), Dice_Coefficient(p.joint, p.f1, p.f2), 1e-6, "Dice");
  }
  // f1 * f2 beyond 32 bits: the expected frequency is exactly 100.
  ExpectRelNear((150.0 - 100.0) / std::sqrt(150.0), T_Score(100000, 100000, 150, 100000000), 1e-6,
                "T wide");
}

TEST(AssociationStats, LogLikelihoodsMatchTextbookG2) {
  for (const PairCounts& p : kPairs) {
    const double k11 = p.joint, k12 = double(p.f1) - p.joint, k21 = double(p.f2) - p.joint,
                 k22 = double(p.N) - p.f1 - p.f2 + p.joint;
    const double g2 = TextbookG2(k11, k12, k21, k22);
    ExpectRelNear(g2, Log_Likelihood_FromEntropies(p.f1, p.f2, p.joint, p.N), 1e-6, "entropies");
    ExpectRelNear(g2, Log_Likelihood_SameCorpus_Dunning(p.f1, p.f2, p.joint, p.N), 1e-6, "Dunning");
    ExpectRelNear(g2, LogLikelihoodRatio({{{k11, k12}, {k21, k22}}}), 1e-6, "matrix");
    // With a window of 1 the slots equal f1, so the windowed form must fall back to the plain
    // table.
    ExpectRelNear(g2, Log_Likelihood_SameCorpus_Window(p.f1, p.f2, p.joint, p.N, 1), 1e-6,
                  "window 1");
    // Over a window of 6 positions the node's slots are f1 * 6.
    const double slots = 6.0 * p.f1;
    // Only the cell without the second word grows with the window: for f1 = 10 and joint = 5 it is
    // 60 - 5 = 55, while k22 stays as it was. The table is passed transposed, which does not
    // change G^2.
    ExpectRelNear(TextbookG2(k11, k21, slots - k11, k22),
                  Log_Likelihood_SameCorpus_Window(p.f1, p.f2, p.joint, p.N, 6), 1e-6, "window 6");
  }
  EXPECT_EQ(0.0, LogLikelihoodRatio({{{0, 0}, {0, 0}}}));
}

TEST(AssociationStats, EntropyLogLikelihoodNeverNegative) {
  // Independent tables have G^2 = 0 exactly; rounding leaves a remainder of
  // either sign, which only the clamped form removes.
  int negative_remainders = 0;
  for (int a = 1; a <= 12; ++a)
    for (int b = 1; b <= 12; ++b)
      for (int c = 1; c <= 12; ++c)
        for (int d = 1; d <= 12; ++d) {
          // These counts make the joint frequency equal its expectation. With a, b, c, d = 1, 2,
          // 3, 4: joint = 3, f1 = 7, f2 = 9, n = 21, and 7 * 9 / 21 = 3.
          const std::int32_t joint = a * c, f1 = a * c + a * d, f2 = a * c + b * c,
                             n = (a + b) * (c + d);
          const float clamped = Log_Likelihood_FromEntropies(f1, f2, joint, n);
          const float raw = Log_Likelihood_SameCorpus_Dunning(f1, f2, joint, n);
          ASSERT_GE(clamped, 0.0f);
          EXPECT_LT(std::fabs(raw), 1e-9f);
          if (raw < 0) {
            ++negative_remainders;
            ASSERT_EQ(0.0f, clamped);
          }
        }
  // Without at least one negative remainder the clamping would never have been exercised and the
  // loop would prove nothing about it.
  EXPECT_GT(negative_remainders, 0);
}

TEST(AssociationStats, LancasterKeynessMatchesTwoTermFormula) {
  struct Row {
    std::int32_t a, b, c, d;
  };
  const Row rows[] = {{10, 5, 1000, 2000},
                      {500, 100, 100000, 1000000},
                      {1, 50, 20000, 20000},
                      {123456, 98765, 2000000000, 2100000000}};  // c + d beyond 32 bits
  for (const Row& r : rows) {
    ExpectRelNear(TextbookKeyness(r.a, r.b, r.c, r.d), Log_Likelihood_Lancaster(r.a, r.b, r.c, r.d),
                  1e-6, "Lancaster");
  }
}

TEST(AssociationStats, ZeroCellsStayFinite) {
  // Each call holds a zero count, an empty table cell, a zero divisor or counts that contradict
  // each other. Z_Score(10, 20, 5, 10, 4) has N - f1 = 0, and the Dunning call has a total smaller
  // than f1.
  const float values[] = {
      Log_Likelihood_Lancaster(0, 40, 1000, 5000), Log_Likelihood_Lancaster(40, 0, 1000, 5000),
      Log_Likelihood_Lancaster(0, 0, 1000, 5000),  Log_Likelihood_Lancaster(40, 10, 0, 5000),
      MI3(10, 20, 0, 1000),                        MI3(10, 10, 10, 10),
      MI_FromContingencyTable(10, 20, 0, 1000),    MI_FromContingencyTable(10, 10, 10, 10),
      T_Score(10, 20, 0, 1000),                    T_Score(10, 20, 5, 0),
      SpecificMutualInformation(10, 20, 5, 0),     SpecificMutualInformation(0, 20, 5, 100),
      MI_FromExpected(10, 20, 0, 1000),            Z_Score(10, 20, 5, 1000, 0),
      Z_Score(10, 20, 5, 10, 4),                   Log_Likelihood_SameCorpus_Window(0, 0, 0, 0, 0),
      Log_Likelihood_FromEntropies(0, 0, 0, 0),    Log_Likelihood_SameCorpus_Dunning(5, 3, 4, 2),
      PercentDiff(std::array<std::int32_t, 2>{3, 0}, std::array<std::int32_t, 2>{10, 10}),
  };
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_TRUE(std::isfinite(values[i])) << i;
  // Undefined scores are 0; a floored joint cell gives MI3 a large negative value.
  EXPECT_EQ(0.0f, T_Score(10, 20, 0, 1000));
  // A window of 0 makes the expected frequency 0, so there is no deviation to scale.
  EXPECT_EQ(0.0f, Z_Score(10, 20, 5, 1000, 0));
  EXPECT_EQ(0.0f, SpecificMutualInformation(10, 20, 5, 0));
  // The cube makes the floor count three times in the logarithm. A floor of 2^-149 would reach
  // only about -445, so the bound demands a far smaller one, in the range of doubles.
  EXPECT_LT(MI3(10, 20, 0, 1000), -3000.0f);
  EXPECT_EQ(0.0f, Log_Likelihood_Lancaster(0, 0, 1000, 5000));
}

TEST(AssociationStats, LogRatioSelectorFloorsZeroRates) {
  // With frequencies 20 and 0 of 1000 the result is 149 + log2(0.02) = 143.36, and swapping them
  // flips the sign. The joint count and the span play no part in the expected values.
  const Tdouble_smallint_type span{5, 5};
  // f2 = 0: the second rate is the smallest single, 2^-149.
  EXPECT_NEAR(149.0 + std::log2(20.0 / 1000.0),
              RelationshipComputation(TMutualInfoStats::LogRatio, 1, 20, 0, 1000, span), 1e-4);
  EXPECT_NEAR(-149.0 - std::log2(20.0 / 1000.0),
              RelationshipComputation(TMutualInfoStats::LogRatio, 1, 0, 20, 1000, span), 1e-4);
  EXPECT_NEAR(1.0, RelationshipComputation(TMutualInfoStats::LogRatio, 1, 40, 20, 1000, span),
              1e-6);
}

TEST(AssociationStats, DiceAndOverlapOfArrays) {
  struct Row {
    TTypeRecArray a, b;
    float dice, overlap;
  };
  // Dice counts matches regardless of position, each element used once: row two shares 1, 2, 3 and
  // 4, so 2 * 4 / (5 + 5) = 0.8. Overlap takes the longest common run instead, 3 of 5 = 0.6.
  const Row rows[] = {
      {{1, 2, 2, 3}, {2, 2, 2, 5}, 0.5f, 0.5f},              // two 2s match; runs of 2
      {{1, 2, 3, 4, 9}, {7, 2, 3, 4, 1}, 0.8f, 0.6f},        // longest common run 2,3,4
      {{5, 6}, {5, 6}, 1.0f, 1.0f},
      {{1, 1, 1}, {2, 3}, 0.0f, 0.0f},
      {{}, {1, 2}, 0.0f, 0.0f},
      {{1, 2}, {}, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(r.dice, Dice_Coefficient(r.a, r.b));
    EXPECT_FLOAT_EQ(r.overlap, Overlap_Coefficient(r.a, r.b));
  }
  EXPECT_EQ(0.0f, Dice_Coefficient(5, 0, 0));
  EXPECT_FLOAT_EQ(0.6f, Dice_Coefficient(3, 4, 6));
  // The two sizes add up to 4000000000, which does not fit 32 signed bits.
  EXPECT_FLOAT_EQ(1.0f, Dice_Coefficient(2000000000, 2000000000, 2000000000));
  // Overlap divides by the smaller size: 3 / min(4, 9) = 0.75. A smaller size of 0 gives 0.
  EXPECT_FLOAT_EQ(0.75f, Overlap_Coefficient(3, 4, 9));
  EXPECT_EQ(0.0f, Overlap_Coefficient(3, 0, 9));
}

TEST(AssociationStats, KeyWordStatistics) {
  struct Row {
    std::int32_t a, b, A, B;
  };
  const Row rows[] = {
      {120, 30, 10000, 90000},        // positive key word
      {5, 400, 10000, 90000},         // negative key word
      {0, 50, 1000, 2000},            // absent from the study corpus
      {20, 0, 1000, 2000},            // absent from the reference corpus
      {0, 0, 1000, 2000},
      {70000, 900000, 2000000000, 2000000000},  // totals add beyond 32 bits
  };
  for (const Row& r : rows) {
    TKeyword_entry_rec rec;
    // The record starts with leftovers so that the checks below prove the call clears the list,
    // the texts and the text count.
    rec.extra_list.Add(u"stale");
    rec.w = u"old";
    rec.n_texts = 9;
    KWStatsCalculated(std::array{r.a, r.b}, std::array{r.A, r.B}, rec);
    const double ll = TextbookKeyness(r.a, r.b, r.A, r.B);
    const double tokens = double(r.A) + r.B;
    // A key word is negative when the first corpus has fewer hits than its share. For 5 and 400
    // hits in 10000 and 90000 tokens the share is 10000 * 405 / 100000 = 40.5, so 5 is negative.
    const bool negative = r.a < r.A * (double(r.a) + r.b) / tokens;
    EXPECT_EQ(r.a, rec.freq);
    EXPECT_EQ(r.b, rec.rc_freq);
    ExpectRelNear(negative ? -ll : ll, rec.keyness, 1e-6, "keyness");
    // The sign goes into keyness alone; bic starts from the unsigned log likelihood and subtracts
    // the logarithm of all tokens.
    ExpectRelNear(ll - std::log(tokens), rec.bic, 1e-6, "bic");
    // Rates are rounded to single before the division, and a zero rate becomes the floor. When
    // both are zero the floors cancel and the log ratio is 0.
    const double rate_a = r.a ? double(float(double(r.a) / r.A)) : kSingleFloor;
    const double rate_b = r.b ? double(float(double(r.b) / r.B)) : kSingleFloor;
    ExpectRelNear(std::log2(rate_a / rate_b), rec.log_ratio, 1e-6, "log ratio");
    EXPECT_EQ(negative ? 1 : 0, rec.negative);
    EXPECT_EQ(0, rec.extra_list.Count());
    EXPECT_TRUE(rec.w.empty() && rec.prefix.empty() && rec.suffix.empty());
    EXPECT_EQ(0, rec.n_texts);
  }
}

TEST(AssociationStats, KeyWordStatisticsFailureValues) {
  struct Row {
    std::int32_t a, b, A, B, freq, rc_freq;
  };
  // When no statistic can be computed, keyness and log ratio are 1, bic is 0 and the negative mark
  // is off, but the frequencies are still stored. The count -5 is stored as 5.
  const Row rows[] = {
      {5, 3, 0, 0, 5, 3},       // no tokens at all
      {5, 3, 100, -100, 5, 3},  // totals add to 0
      {-5, 3, 100, 100, 5, 3},  // rates of opposite signs
  };
  for (const Row& r : rows) {
    TKeyword_entry_rec rec;
    KWStatsCalculated(std::array{r.a, r.b}, std::array{r.A, r.B}, rec);
    EXPECT_EQ(r.freq, rec.freq);
    EXPECT_EQ(r.rc_freq, rec.rc_freq);
    EXPECT_EQ(1.0f, rec.keyness);
    EXPECT_EQ(1.0f, rec.log_ratio);
    EXPECT_EQ(0.0f, rec.bic);
    EXPECT_EQ(0, rec.negative);
  }
}

TEST(AssociationStats, ChiSquarePValueOneDegreeOfFreedom) {
  // Between 1 and 35 the series gives the upper tail, erfc(sqrt(x/2)); its
  // absolute error (about 3e-9, from the eight-place ln sqrt(pi)) only shows
  // far out in the tail.
  for (float x : {1.0f, 3.84f, 6.63f, 10.83f, -3.84f}) {
    const double expected = std::erfc(std::sqrt(std::fabs(double(x)) / 2));
    ExpectRelNear(expected, ChiSquare_PValue_1DF(x), 1e-4, "p value");
  }
  EXPECT_NEAR(0.05, ChiSquare_PValue_1DF(3.84f), 1e-4);
  EXPECT_NEAR(0.01, ChiSquare_PValue_1DF(6.63f), 1e-4);
  EXPECT_NEAR(0.001, ChiSquare_PValue_1DF(10.83f), 1e-5);
  EXPECT_EQ(ChiSquare_PValue_1DF(3.84f), ChiSquare_PValue_1DF(-3.84f));
  // The tolerance is absolute here: at 35 the p value is itself only about 3e-9, as small as the
  // error of the series.
  for (float x : {20.0f, 35.0f})
    EXPECT_NEAR(std::erfc(std::sqrt(double(x) / 2)), ChiSquare_PValue_1DF(x), 1e-8);
  // Below 1 every value gives 0.99; beyond 35 the closed form applies.
  EXPECT_EQ(0.99, ChiSquare_PValue_1DF(0.5f));
  EXPECT_EQ(0.99, ChiSquare_PValue_1DF(0.0f));
  EXPECT_EQ(0.99, ChiSquare_PValue_1DF(-0.5f));
  // The closed form is 0.8e-9 / (x - 34)^3: at 36 that is 0.8e-9 / 8 = 1e-10, and at 100 the base
  // is 66.
  ExpectRelNear(1e-10, ChiSquare_PValue_1DF(36.0f), 1e-9, "closed form");
  ExpectRelNear(0.8 / (66e9) / 66 / 66, ChiSquare_PValue_1DF(100.0f), 1e-9, "closed form");
}

// Large chi-square values never meet a floor: the closed form keeps falling
// (there is no 1 - sum cancellation beyond 35), stays positive for every
// finite value and reaches 0 only at infinity.
TEST(AssociationStats, ChiSquarePValueHasNoFloorInTheFarTail) {
  double previous = ChiSquare_PValue_1DF(36.0f);
  for (float x : {100.0f, 271.0f, 1000.0f, 1e4f, 1e6f, 1e12f, 3e38f}) {
    SCOPED_TRACE(x);
    const double p = ChiSquare_PValue_1DF(x);
    EXPECT_GT(p, 0.0);
    EXPECT_LT(p, previous);
    previous = p;
  }
  // At 300 the value is 0.8e-9 / 266^3 = 4.3e-17, below the 1.1e-16 step that a result formed as 1
  // - sum could resolve.
  EXPECT_LT(ChiSquare_PValue_1DF(300.0f), 6e-17);
  ExpectRelNear(0.8e-9 / (999966.0 * 999966.0 * 999966.0), ChiSquare_PValue_1DF(1e6f), 1e-9, "closed form");
  EXPECT_EQ(0.0, ChiSquare_PValue_1DF(std::numeric_limits<float>::infinity()));
  // NaN yields 1, not the 0.99 given for small values.
  EXPECT_EQ(1.0, ChiSquare_PValue_1DF(std::numeric_limits<float>::quiet_NaN()));
}

TEST(AssociationStats, LogGammaAndSmallHelpers) {
  // Kept to eight places on purpose of the exact checks: they compare to the last few bits, and
  // the full value of ln sqrt(pi) differs by about 3e-9.
  constexpr double kLnSqrtPi = 0.57236494;
  EXPECT_EQ(0.0, Log_Gamma(1));
  EXPECT_EQ(0.0, Log_Gamma(2));
  EXPECT_DOUBLE_EQ(kLnSqrtPi, Log_Gamma(0.5));
  // Follows from gamma(1.5) = 0.5 * gamma(0.5).
  EXPECT_DOUBLE_EQ(std::log(0.5) + kLnSqrtPi, Log_Gamma(1.5));
  for (double x : {5.0, 10.0, 10.5, 171.0, 1e7})
    ExpectRelNear(std::lgamma(x), Log_Gamma(x), 1e-9, "Log_Gamma");

  // The limit of x * ln x at 0 is 0, whereas computing 0 * log(0) directly would give NaN.
  EXPECT_EQ(0.0, XLnX(0));
  EXPECT_DOUBLE_EQ(std::exp(1.0), XLnX(std::exp(1.0)));
  EXPECT_DOUBLE_EQ(8 * std::log(8.0), XLnX(8));

  using P = std::array<std::int32_t, 2>;
  // The difference of the two rates as a percentage of the second: (0.3 - 0.1) / 0.1 * 100 = 200.
  // Below, 0.05 against 0.1 gives -50.
  EXPECT_FLOAT_EQ(200.0f, PercentDiff(P{30, 10}, P{100, 100}));
  EXPECT_FLOAT_EQ(-50.0f, PercentDiff(P{5, 20}, P{100, 200}));
  P pair{3, -7};
  SwapAround(pair);
  EXPECT_EQ((P{-7, 3}), pair);
  // The flag alone decides the sign here; the value passed in is positive in both calls.
  EXPECT_EQ(-2.5, FloatCorrectedIfBelowZero(true, 2.5));
  EXPECT_EQ(2.5, FloatCorrectedIfBelowZero(false, 2.5));
}

}  // namespace
}  // namespace cv7
