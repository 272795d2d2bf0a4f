// Colour categories of result-list entries: the condition test of a
// category's pair of conditions, the context cut around a word for the
// context conditions, and the colour of an entry that meets several
// categories.
//
// A category is a pair of two condition records. The list's condition check
// fills the entry fields of both records (entry text or value, flags) and then
// asks ConditionsMet; everything here is a pure function of its arguments.
//
// Condition kinds (TColourCategoryRec::kind):
//   0        the record is not in use
//   1        the condition text is found in the entry text (word search)
//   2, 3, 4  as 1, on the context cut around the word (ContextAroundNearest):
//            2 both sides, 3 the words before it, 4 the word and those after
//   5, 6     the entry text ends / starts with the condition text
//   7, 8, 9  the length of the entry text is =, >, < first
//   10..13   =, between, >, < (numbers or texts, see compare_numbers)
//   14..17   the entry has joined entries / is joined elsewhere / is marked /
//            is matched
// Any other kind never holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// A colour: 0x00BBGGRR.
using TCategoryColour = std::uint32_t;
constexpr TCategoryColour kCategoryWhite = 0xFFFFFF;

// The weight with which each further met category is mixed into the colour.
constexpr int kCategoryMixWeight = 128;

// Combination of the two records of a pair (TColourCategoryRec::combination).
// Values other than these three act as kCombineAnd.
constexpr Byte kCombineAnd = 0;
constexpr Byte kCombineOr = 1;
constexpr Byte kCombineAndNot = 2;

// Word-search option (TColourCategoryRec::search_option), bit 0: the word may
// be part of a longer word. Without it only whole words are found: the
// characters on either side of an occurrence are not letters or digits.
// Other bits are ignored.
constexpr Byte kWordSearchWithinWords = 0x01;

struct TColourCategoryRec {
  // Set by whoever defines the category.
  TCategoryColour colour = 0;        // the category's colour (first record of a pair)
  std::int32_t true_column = 0;      // the column whose cells the condition reads
  std::int32_t second_column = 0;    // the second column (use_second_column)
  Byte kind = 0;                     // 0..17, see above
  Byte search_option = 0;            // handed to the word search of kinds 1..4
  bool case_sensitive = false;       // false: the list upper-cases the entry text
  bool negate = false;               // inverts the first record's result (ignored on the second)
  bool compare_numbers = false;      // kinds 10..13 compare numbers, else texts
  bool use_second_column = false;    // kinds 10..13 compare with second_value instead of first
  Byte combination = kCombineAnd;    // how this record combines with the other one
  Single first = 0;                  // a length or a value; lower bound of a numeric between
  Single upper = 0;                  // upper bound of a numeric between
  WideString condition_text;         // condition text; lower bound of a text between
  WideString upper_text;             // upper bound of a text between

  // Filled from the entry by the list before the test.
  Single value = 0;                  // the entry's value in true_column
  Single second_value = 0;           // the entry's value in second_column
  WideString entry_text;             // the entry's text, or the context cut from it
  bool has_joins = false;
  bool joined_elsewhere = false;
  bool marked = false;
  bool matched = false;
};

// One category: its two condition records, and how many entries met it at
// the last check (with that count as a percentage of the entries).
struct TColourCategoryPair {
  std::array<TColourCategoryRec, 2> conditions{};
  std::int32_t count = 0;
  Single percentage = 0;

  TCategoryColour Colour() const { return conditions[0].colour; }
};

// A category that an entry met, handed to MixedConditionColour.
struct TConditionsMetRec {
  TCategoryColour colour = 0;
};

// 1-based positions of every occurrence of word in text, in text order;
// occurrences do not overlap. An empty word is never found.
std::vector<std::int32_t> ConditionWordPositions(WideView word, WideView text, Byte option);
// The first of them, 0 when there is none.
std::int32_t ConditionWordPosition(WideView word, WideView text, Byte option);

// The result of one record on its own (negate not applied).
bool ConditionHolds(const TColourCategoryRec& condition);

// Whether an entry meets a category: the records in order, each only when in
// use; the first record's result inverted when its negate flag is set; then:
//   first holds:   combination OR, or the second record unused -> holds;
//                  otherwise the second record decides;
//   first fails:   combination OR -> the second record decides; else fails;
//   second holds:  AND NOT -> fails; OR -> holds; AND -> the first's result;
//   second fails:  AND NOT -> the first's result; otherwise fails.
// A first record not in use counts as failed.
bool ConditionsMet(const TColourCategoryPair& pair);
bool ConditionsMet(const TColourCategoryRec& first, const TColourCategoryRec& second);

// The context of a context condition (kinds 2, 3, 4) around the occurrence of
// w in s nearest to the 1-based position centre (the earlier one on a tie):
// kind 2 the word with n words each side (and the separator before the first
// of them), kind 3 the n words before it, kind 4 the word and the n words
// after it. Empty when w does not occur in s. Any other kind gives s whole.
WideString ContextAroundNearest(Byte kind, WideView s, WideView w, Byte option, std::int32_t centre,
                                std::int32_t n);

// The text a record is tested on: for kinds 2..4 the context of the entry
// text around the condition text, with first as the number of words (cut to
// 0..10000) and centre as given (below 1: the middle of the text); for other
// kinds the entry text unchanged.
WideString ConditionTextForEntry(const TColourCategoryRec& condition, WideView entry_text,
                                 std::int32_t centre = 0);

// Mixes two colours channel by channel: weight/256 of a and the rest of b
// (weight cut to 0..256); 128 gives the average, rounded down. The high
// byte of the result is 0.
TCategoryColour MixCategoryColours(TCategoryColour a, TCategoryColour b, int weight);

// The colour of an entry that meets the given categories: white when none;
// the first category's colour, with each further colour mixed in at weight
// 128.
TCategoryColour MixedConditionColour(std::span<const TConditionsMetRec> met);

}  // namespace cv7
