/*
 * Checks the rules that decide whether a list entry gets a category colour, and which colour
 * results when several rules apply. A single condition is tested by its kind number, a pair of
 * conditions is then joined by the combination stored in each record, and the colours of the rules
 * that were met are blended in order. Separate tests cover the word search and the cutting of a
 * context around a found word, which supply the text that some kinds look at. The small builders
 * at the top fill only the fields a kind needs and leave the rest at their defaults.
 */
#include "list_foundation/colour_categorising.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace cv7 {
namespace {

TColourCategoryRec Text(Byte kind, WideView entry, WideView cond, Byte option = 0) {
  TColourCategoryRec r;
  r.kind = kind;
  r.entry_text = entry;
  r.condition_text = cond;
  r.search_option = option;
  return r;
}

// For kinds 7 to 9, which measure the entry text and compare its length with first: equal, greater
// and less.
TColourCategoryRec Length(Byte kind, WideView entry, Single first) {
  TColourCategoryRec r = Text(kind, entry, u"");
  r.first = first;
  return r;
}

// Kind 11 on texts takes its lower bound from condition_text and its upper bound from upper_text,
// both inclusive.
TColourCategoryRec Between(WideView entry, WideView low, WideView high) {
  TColourCategoryRec r = Text(11, entry, low);
  r.upper_text = high;
  return r;
}

// Kinds 10 to 13 compare texts by default. Setting compare_numbers makes the same kinds compare
// value with first, and with upper for kind 11.
TColourCategoryRec Number(Byte kind, Single value, Single first, Single upper = 0) {
  TColourCategoryRec r;
  r.kind = kind;
  r.compare_numbers = true;
  r.value = value;
  r.first = first;
  r.upper = upper;
  return r;
}

// With use_second_column the value is compared with second_value instead of first. Value 5, second
// 4 and first 9 satisfy kind 12 because 5 > 4, though 5 > 9 would fail.
TColourCategoryRec SecondColumn(Byte kind, Single value, Single second, Single first) {
  TColourCategoryRec r = Number(kind, value, first);
  r.use_second_column = true;
  r.second_value = second;
  return r;
}

// Kinds 14 to 17 each look at one flag, in the order of the parameters here, and ignore the other
// three.
TColourCategoryRec Flags(Byte kind, bool joins, bool elsewhere, bool marked, bool matched) {
  TColourCategoryRec r;
  r.kind = kind;
  r.has_joins = joins;
  r.joined_elsewhere = elsewhere;
  r.marked = marked;
  r.matched = matched;
  return r;
}

struct HoldsCase {
  const char* what;
  TColourCategoryRec condition;
  bool holds;
};

// Each row pins one rule or its edge. Word searches match whole words unless the option is given,
// an empty search text is never found, text comparisons are exact about case, and "greater" and
// "less" are strict while "between" includes its bounds. Kind 0 and unknown kinds never hold, even
// with all flags set.
TEST(ColourCategorising, EachConditionKind) {
  // Comparisons with NaN are false, so a condition with a NaN in it must fail instead of colouring
  // entries by accident.
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const std::vector<HoldsCase> cases = {
      {"word found", Text(1, u"THE CAT SAT", u"CAT"), true},
      {"only inside a longer word", Text(1, u"CATS", u"CAT"), false},
      {"inside a word with the option", Text(1, u"CATS", u"CAT", kWordSearchWithinWords), true},
      {"empty condition text never found", Text(1, u"CAT", u""), false},
      {"kinds 2-4 search the context", Text(3, u"THE CAT", u"THE"), true},
      {"ends with", Text(5, u"WALKED", u"ED"), true},
      {"does not end with", Text(5, u"WALKED", u"WA"), false},
      {"condition longer than text", Text(5, u"D", u"ED"), false},
      {"ending compares case", Text(5, u"WALKED", u"ed"), false},
      {"starts with", Text(6, u"WALKED", u"WA"), true},
      {"does not start with", Text(6, u"WALKED", u"ED"), false},
      {"length = 3, three letters", Length(7, u"CAT", 3), true},
      {"length = 3, four letters", Length(7, u"CATS", 3), false},
      {"length > 3", Length(8, u"CATS", 3), true},
      {"length > 3, equal", Length(8, u"CAT", 3), false},
      {"length < 3", Length(9, u"AT", 3), true},
      {"length < NaN", Length(9, u"AT", nan), false},
      {"text equal", Text(10, u"CAT", u"CAT"), true},
      {"text equal is exact", Text(10, u"CAT", u"cat"), false},
      {"text between a and z", Between(u"m", u"a", u"z"), true},
      {"text between, at the bounds", Between(u"a", u"a", u"a"), true},
      {"text past the upper bound", Between(u"zz", u"a", u"z"), false},
      {"text greater", Text(12, u"DOG", u"CAT"), true},
      {"text greater, equal", Text(12, u"CAT", u"CAT"), false},
      {"text less", Text(13, u"CAT", u"DOG"), true},
      {"number equal", Number(10, 5, 5), true},
      {"number equal, differs", Number(10, 5, 6), false},
      {"number between", Number(11, 5, 2, 10), true},
      {"number between, above", Number(11, 11, 2, 10), false},
      {"number greater", Number(12, 5, 4), true},
      {"number less", Number(13, 5, 4), false},
      {"NaN equals nothing", Number(10, nan, nan), false},
      {"second column greater", SecondColumn(12, 5, 4, 9), true},
      {"second column less", SecondColumn(13, 5, 4, 9), false},
      {"second column lower bound", SecondColumn(11, 5, 6, 1), false},
      {"has joins", Flags(14, true, false, false, false), true},
      {"joined elsewhere", Flags(15, false, true, false, false), true},
      {"marked", Flags(16, false, false, true, false), true},
      {"matched", Flags(17, false, false, false, true), true},
      {"matched, other flags only", Flags(17, true, true, true, false), false},
      {"kind 0 not in use", Flags(0, true, true, true, true), false},
      {"unknown kind", Flags(18, true, true, true, true), false},
  };
  for (const HoldsCase& c : cases) EXPECT_EQ(ConditionHolds(c.condition), c.holds) << c.what;
}

// A record whose result is chosen: kind 16 (marked); kind 0 when unused.
enum class R { holds, fails, unused };

// Kind 16 reads only marked, so the wanted result can be set directly and the pair tests depend on
// nothing but the joining rules.
TColourCategoryRec Rec(R r, Byte combination, bool negate = false) {
  TColourCategoryRec rec = Flags(r == R::unused ? 0 : 16, false, false, r == R::holds, false);
  rec.combination = combination;
  rec.negate = negate;
  return rec;
}

// op0 and op1 are the combination values of the two records: 0 is AND, 1 is OR, 2 is AND NOT. Each
// record carries its own, and both matter to the outcome.
struct PairCase {
  const char* what;
  R first;
  Byte op0;
  bool negate0;
  R second;
  Byte op1;
  bool negate1;
  bool met;
};

// The first record's operator decides whether the second is looked at. A first that holds with OR
// settles the pair as met, and a first that fails settles it as not met unless its operator is OR.
// Otherwise the second's own operator applies: after a first that holds with AND, a holding second
// with AND NOT gives false and a failing one gives true. After a failing or unused first, the
// second counts only if it holds and carries OR. Negation works on the first record only.
TEST(ColourCategorising, CombiningThePair) {
  const std::vector<PairCase> cases = {
      {"first unused, second holds with AND", R::unused, 0, false, R::holds, 0, false, false},
      {"first unused, second holds with OR", R::unused, 0, false, R::holds, 1, false, true},
      {"both unused", R::unused, 0, false, R::unused, 0, false, false},
      {"first holds, second unused", R::holds, 0, false, R::unused, 0, false, true},
      {"first fails, second unused, OR", R::fails, 1, false, R::unused, 0, false, false},
      {"first holds OR, second fails", R::holds, 1, false, R::fails, 0, false, true},
      {"AND, both hold", R::holds, 0, false, R::holds, 0, false, true},
      {"AND, second fails", R::holds, 0, false, R::fails, 0, false, false},
      {"AND, second holds with AND NOT", R::holds, 0, false, R::holds, 2, false, false},
      {"AND, second fails with AND NOT", R::holds, 0, false, R::fails, 2, false, true},
      {"AND, second holds with OR", R::holds, 0, false, R::holds, 1, false, true},
      {"AND, second fails with OR", R::holds, 0, false, R::fails, 1, false, false},
      {"first fails with AND", R::fails, 0, false, R::holds, 1, false, false},
      {"first fails with AND NOT", R::fails, 2, false, R::holds, 1, false, false},
      {"first fails OR, second holds with OR", R::fails, 1, false, R::holds, 1, false, true},
      {"first fails OR, second holds with AND", R::fails, 1, false, R::holds, 0, false, false},
      {"first fails OR, second fails with AND NOT", R::fails, 1, false, R::fails, 2, false, false},
      {"first negated, second unused", R::fails, 0, true, R::unused, 0, false, true},
      {"first negated fails", R::holds, 0, true, R::holds, 1, false, false},
      {"negating the second has no effect", R::holds, 0, false, R::holds, 0, true, true},
      {"unknown combination acts as AND", R::fails, 7, false, R::holds, 1, false, false},
  };
  for (const PairCase& c : cases) {
    TColourCategoryPair pair;
    // The order is significant: swapping the two records changes which operator is read first and
    // whose negation counts.
    pair.conditions = {Rec(c.first, c.op0, c.negate0), Rec(c.second, c.op1, c.negate1)};
    EXPECT_EQ(ConditionsMet(pair), c.met) << c.what;
  }
}

TEST(ColourCategorising, WordPositions) {
  // Positions count from 1. In "cat concat cat" the whole words start at 1 and 12, and the option
  // adds the one inside "concat" at 8.
  EXPECT_EQ(ConditionWordPositions(u"cat", u"cat concat cat", 0), (std::vector<std::int32_t>{1, 12}));
  EXPECT_EQ(ConditionWordPositions(u"cat", u"cat concat cat", kWordSearchWithinWords),
            (std::vector<std::int32_t>{1, 8, 12}));
  // The search goes on behind each match, so matches never overlap: "aaaa" gives 1 and 3, not 2.
  EXPECT_EQ(ConditionWordPositions(u"aa", u"aaaa", kWordSearchWithinWords), (std::vector<std::int32_t>{1, 3}));
  // An apostrophe and a bracket both end a word, so "cat's" counts as a match at 1.
  EXPECT_EQ(ConditionWordPositions(u"cat", u"cat's (cat)", 0), (std::vector<std::int32_t>{1, 8}));
  EXPECT_TRUE(ConditionWordPositions(u"", u"cat", 0).empty());
  // 0 can stand for "not found" because real positions start at 1.
  EXPECT_EQ(ConditionWordPosition(u"dog", u"cat", 0), 0);
}

// centre is the 1-based position the chosen occurrence should lie closest to, and n is the number
// of words kept on each side that the kind includes.
struct ContextCase {
  const char* what;
  Byte kind;
  const char16_t* s;
  const char16_t* w;
  std::int32_t centre;
  std::int32_t n;
  const char16_t* expected;
};

// Kind 2 keeps both sides, 3 only what comes before the word, 4 the word and what follows. The
// separator next to the outermost word is kept too, hence the blanks in the expected texts. In "ab
// xy ab" the word starts at 1 and 7: centre 4 is three away from both and takes the earlier,
// centre 5 takes the later.
TEST(ColourCategorising, ContextAroundNearest) {
  const char16_t* s = u"the cat sat on the mat";
  const std::vector<ContextCase> cases = {
      {"both sides, one word", 2, s, u"sat", 10, 1, u" cat sat on "},
      {"words before", 3, s, u"sat", 10, 1, u" cat "},
      {"word and words after", 4, s, u"sat", 10, 1, u"sat on "},
      {"no words either side", 2, s, u"sat", 10, 0, u" sat "},
      {"last word keeps its last character", 4, s, u"mat", 1, 1, u"mat"},
      {"left side reaches the start", 3, s, u"cat", 1, 5, u"the "},
      {"right side reaches the end", 2, s, u"on", 1, 9, u"the cat sat on the mat"},
      {"nearest occurrence to the centre", 4, s, u"the", 20, 1, u"the mat"},
      {"nearest occurrence, other end", 4, s, u"the", 2, 1, u"the cat "},
      {"tie: the earlier occurrence", 4, u"ab xy ab", u"ab", 4, 0, u"ab "},
      {"past the tie: the later one", 4, u"ab xy ab", u"ab", 5, 0, u"ab"},
      {"not found", 2, s, u"dog", 1, 1, u""},
      {"not a context kind", 1, s, u"dog", 1, 1, s},
      {"supplementary letters are letters", 4, u"cat \U0001D400\U0001D401 dog", u"cat", 1, 1,
       u"cat \U0001D400\U0001D401 "},
  };
  for (const ContextCase& c : cases)
    EXPECT_EQ(ContextAroundNearest(c.kind, c.s, c.w, 0, c.centre, c.n), WideString(c.expected)) << c.what;
}

TEST(ColourCategorising, ConditionTextForEntry) {
  TColourCategoryRec r = Text(4, u"", u"SAT");
  r.first = 1.9f;  // whole words only
  EXPECT_EQ(ConditionTextForEntry(r, u"THE CAT SAT ON THE MAT"), u"SAT ON ");
  // A NaN word count acts as 0, which leaves the word and the blank after it.
  r.first = std::numeric_limits<Single>::quiet_NaN();
  EXPECT_EQ(ConditionTextForEntry(r, u"THE CAT SAT ON THE MAT"), u"SAT ");
  // Far beyond any integer range, so the count has to be limited before it is converted. The
  // result simply runs to the end of the text.
  r.first = 1e30f;
  EXPECT_EQ(ConditionTextForEntry(r, u"THE CAT SAT ON THE MAT"), u"SAT ON THE MAT");
  // Kinds that need no context get the entry text back unchanged.
  r.kind = 5;
  EXPECT_EQ(ConditionTextForEntry(r, u"THE CAT"), u"THE CAT");
}

TEST(ColourCategorising, ColourMixing) {
  // The third argument is the first colour's share out of 256, applied to each byte and rounded
  // down: 255 * 128 / 256 = 127.5 becomes 0x7F.
  EXPECT_EQ(MixCategoryColours(0x0000FF, 0xFF0000, 128), 0x7F007Fu);
  EXPECT_EQ(MixCategoryColours(0x123456, 0xABCDEF, 256), 0x123456u);
  EXPECT_EQ(MixCategoryColours(0x123456, 0xABCDEF, 0), 0xABCDEFu);
  // Shares above 256 are held at 256, which gives the first colour alone.
  EXPECT_EQ(MixCategoryColours(0x123456, 0xABCDEF, 999), 0x123456u);
  // Only the lower three bytes are colour, so the top byte is dropped and does not leak into the
  // result.
  EXPECT_EQ(MixCategoryColours(0xFF000000, 0x00000000, 128), 0u);

  const TCategoryColour c1 = 0x0000FF, c2 = 0x00FF00, c3 = 0xFF0000;
  EXPECT_EQ(MixedConditionColour({}), kCategoryWhite);
  const std::vector<TConditionsMetRec> one = {{c1}};
  EXPECT_EQ(MixedConditionColour(one), c1);
  const std::vector<TConditionsMetRec> three = {{c1}, {c2}, {c3}};
  // Blending runs from left to right at half and half, so later colours weigh more. c1 with c2
  // gives 0x007F7F, and mixing in c3 halves those bytes to 0x3F and adds 0x7F, hence 0x7F3F3F.
  EXPECT_EQ(MixedConditionColour(three), MixCategoryColours(MixCategoryColours(c1, c2, 128), c3, 128));
  EXPECT_EQ(MixedConditionColour(three), 0x7F3F3Fu);
}

}  // namespace
}  // namespace cv7
