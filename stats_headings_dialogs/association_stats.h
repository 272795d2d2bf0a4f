// Association and keyness statistics: the scores of a node word with another
// word (collocates, word pairs), the keyness of a word in a study corpus
// against a reference corpus, and the probability of a chi-square value of
// one degree of freedom. Every routine is a free function over counts and
// keeps no state.
//
// Conventions shared by every routine here:
// - Counts are signed 32-bit; sums and products of counts are formed in 64
//   bits or in double precision, so large corpora never overflow.
// - Where a routine floors a value, a value of 0 or less becomes the smallest
//   positive denormal of its precision (4.9e-324 for double, 1.4e-45 for
//   single). A term x*ln(x/E) whose x was floored contributes exactly 0.
// - A score that the arithmetic cannot give (division by zero, logarithm of
//   zero or of a negative value, a value beyond single range) is 0. Nothing
//   here raises.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/string_lists.h"

namespace cv7 {

// Which association score `RelationshipComputation` gives. One byte; the
// library's exported interface mirrors these ordinals.
enum class TMutualInfoStats : std::uint8_t {
  Dice = 0,
  MI = 1,
  MI3 = 2,
  ZScore = 3,
  LogLikelihood = 4,  // log-likelihood over the collocation window
  TScore = 5,
  LogRatio = 6,
};

// A span of positions: how many to the left and to the right of the node.
// The scores use the sum of the two halves.
struct Tdouble_smallint_type {
  std::int16_t left = 0;
  std::int16_t right = 0;
};
static_assert(sizeof(Tdouble_smallint_type) == 4);

// 2x2 tables of doubles; element [r][c].
using TVector2Doubles = std::array<double, 2>;
using TMatrix2Vector2Doubles = std::array<TVector2Doubles, 2>;
static_assert(sizeof(TVector2Doubles) == 16);
static_assert(sizeof(TMatrix2Vector2Doubles) == 32);

struct T2by2XTabs_rec {
  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
};
static_assert(sizeof(T2by2XTabs_rec) == 32);

// The word-type numbers of a stretch of text (moving windows, consistency).
using TTypeRecArray = std::vector<std::uint32_t>;


// One key-word row. The fixed part (freq .. reserved_29) is the row's 44-byte
// stored form: freq @0, rc_freq @4, keyness @8, n_texts @12, bic @16,
// reserved @20, log_ratio @24, negative @28, reserved @29..43. The attached
// string list is held by value, so the row owns it and clearing or replacing
// the row frees it.
struct TKeyword_entry_rec {
  std::int32_t freq = 0;      // study frequency, never negative
  std::int32_t rc_freq = 0;   // reference frequency, never negative
  float keyness = 0;          // log-likelihood, negative for a negative key word
  std::int32_t n_texts = 0;   // texts of the study list holding the word
  float bic = 0;              // unsigned log-likelihood - ln(study + reference tokens)
  std::uint8_t reserved_20[4] = {};
  float log_ratio = 0;        // log2 of the ratio of the two relative frequencies
  std::uint8_t negative = 0;  // 1 when the study frequency is below its expectation
  std::uint8_t reserved_29[15] = {};
  TMyStreamableStringlist extra_list;
  WideString w;
  WideString prefix;
  WideString suffix;
};

// The selected association score of a pair; 0 for a selector above 6.
//   Dice          Dice_Coefficient(joint, f1, f2)
//   MI            SpecificMutualInformation(f1, f2, joint, N)
//   MI3           MI3(f1, f2, joint, N)
//   ZScore        Z_Score(f1, f2, joint, N, span)
//   LogLikelihood Log_Likelihood_SameCorpus_Window(f1, f2, joint, N, span)
//   TScore        T_Score(f1, f2, joint, N)
//   LogRatio      log2((f1/N) / (f2/N)) with rates floored in single precision
float RelationshipComputation(TMutualInfoStats selector, std::int32_t joint, std::int32_t f1,
                              std::int32_t f2, std::int32_t N, Tdouble_smallint_type span);

// 2*joint / (f1 + f2); 0 when f1 + f2 is 0.
float Dice_Coefficient(std::int32_t joint, std::int32_t f1, std::int32_t f2);
// Dice of the number of elements the two arrays have in common (each element
// matched at most once); 0 when either array is empty.
float Dice_Coefficient(const TTypeRecArray& a, const TTypeRecArray& b);

// shared / min(len_a, len_b); 0 when the minimum is 0.
float Overlap_Coefficient(std::int32_t shared, std::int32_t len_a, std::int32_t len_b);
// Longest run the two arrays hold in common, over the shorter length.
float Overlap_Coefficient(const TTypeRecArray& a, const TTypeRecArray& b);

// log2((joint/N) / ((f1/N) * (f2/N))).
float SpecificMutualInformation(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                std::int32_t N);
// log2(k11^3 * S / ((k11 + k12) * (k11 + k21))) over the floored contingency
// cells. A zero joint frequency gives the (large negative) value of the
// floored cell.
float MI3(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N);
// (k11 - f1*f2/N) / sqrt(k11); 0 for a zero joint frequency.
float T_Score(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N);
// (joint - E) / sqrt(E * (1 - p)), p = f2 / (N - f1), E = f1 * p * span.
float Z_Score(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N,
              std::int32_t span);
// G^2 of the window table [joint, f2 - joint] / [f1*span - joint, N - f1 - f2 + joint].
float Log_Likelihood_SameCorpus_Window(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                       std::int32_t N, std::int32_t span);
// G^2 of a 2x2 table; 0 when the table sums to 0 or less.
double LogLikelihoodRatio(const TMatrix2Vector2Doubles& k);
// G^2 of [joint, f1 - joint] / [f2 - joint, N - f1 - f2 + joint] through
// entropies; never negative (a rounding remainder below 0 gives 0).
float Log_Likelihood_FromEntropies(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                   std::int32_t N);
// The same without the clamp at 0, so it may give a tiny negative value.
float Log_Likelihood_SameCorpus_Dunning(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                                        std::int32_t N);
// Two-corpus keyness: 2*(a*ln(a/E1) + b*ln(b/E2)), E1 = (a+b)*c/(c+d),
// E2 = (a+b)*d/(c+d); a, b frequencies in corpus 1 and 2, c, d their tokens.
float Log_Likelihood_Lancaster(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// log2(joint / (f1*f2/N)).
float MI_FromExpected(std::int32_t f1, std::int32_t f2, std::int32_t joint, std::int32_t N);
// log2(k11*S / ((k11 + k12) * (k11 + k21))) over the floored cells.
float MI_FromContingencyTable(std::int32_t f1, std::int32_t f2, std::int32_t joint,
                              std::int32_t N);

// Fills a key-word row from the frequencies (study, reference) and the token
// totals (study, reference). The row is cleared first (its string list and
// strings emptied). When the statistics cannot be formed (totals adding to 0
// or less, frequencies of opposite signs) keyness and log_ratio are both 1.
void KWStatsCalculated(std::span<const std::int32_t, 2> freqs,
                       std::span<const std::int32_t, 2> totals, TKeyword_entry_rec& rec);

// Upper-tail probability of the chi-square value |x| with one degree of
// freedom: 0.99 below 1; from 1 to 35 the incomplete-gamma series, which
// follows erfc(sqrt(|x|/2)) to about 3e-9 absolute (the eight-place
// ln sqrt(pi) of Log_Gamma); above 35 the closed form 0.8e-9 / (|x| - 34)^3,
// which keeps falling without a floor (about 8e-28 at 1e6) but is not the
// true tail (it overstates it, more and more so as |x| grows). An infinite
// value gives 0, NaN gives 1.
double ChiSquare_PValue_1DF(float x);

// ln Gamma(x), exact for positive whole and half-whole arguments.
double Log_Gamma(double x);

// x*ln(x); 0 for x of 0 or less.
double XLnX(double x);

// (rate 1 - rate 2) / rate 2 * 100, rate i = values[i] / bases[i] as a single
// (the smallest positive single when the base is 0 or less).
float PercentDiff(std::span<const std::int32_t, 2> values,
                  std::span<const std::int32_t, 2> bases);

// Swaps the two integers in place.
void SwapAround(std::array<std::int32_t, 2>& pair);

// -x when the flag is set, else x.
double FloatCorrectedIfBelowZero(bool flag, double x);

}  // namespace cv7
