/*
 * Decides whether a list entry meets a colour category and which colour the met categories give
 * it. Context conditions first have their text cut by ConditionTextForEntry, which goes through
 * ContextAroundNearest; the caller stores the text in the record, ConditionsMet then tests the
 * pair through ConditionHolds, and the colours of met categories go to MixedConditionColour. Word
 * searching and context cutting share one vector of letter-or-digit flags, made once per text.
 * Positions are 1-based outside the search loop, with 0 meaning not found.
 */
#include "list_foundation/colour_categorising.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/char_types.h"

namespace cv7 {

namespace {

// Letter-or-digit flags of every code unit of text; both units of a
// surrogate pair get the class of the character they encode.
std::vector<bool> LetterOrDigitFlags(WideView text) {
  std::vector<std::uint16_t> classes(text.size());
  if (!text.empty()) CharTypes1(text.data(), text.size(), classes.data());
  std::vector<bool> flags(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) flags[i] = (classes[i] & (C1_ALPHA | C1_DIGIT)) != 0;
  return flags;
}

// The flags in alnum must come from this same text, since they are indexed by its code units. With
// text "an banana" and word "an", the whole-word search gives 1, while searching within words
// gives 1, 5 and 7.
std::vector<std::int32_t> WordPositions(WideView word, WideView text, Byte option,
                                        const std::vector<bool>& alnum) {
  std::vector<std::int32_t> found;
  if (word.empty() || word.size() > text.size()) return found;
  const bool within_words = (option & kWordSearchWithinWords) != 0;
  std::size_t from = 0;
  while (from + word.size() <= text.size()) {
    const std::size_t at = text.find(word, from);
    if (at == WideView::npos) break;
    const std::size_t after = at + word.size();
    // The start and end of the text count as word boundaries, and testing them first keeps the
    // index into alnum in range.
    const bool whole = (at == 0 || !alnum[at - 1]) && (after >= text.size() || !alnum[after]);
    if (within_words || whole) {
      found.push_back(static_cast<std::int32_t>(at + 1));
      from = after;
    } else {
      // A rejected hit moves the search on by one unit only, because a whole-word hit may overlap
      // it. For "a a" in "ba a a" the hit at 2 is rejected and the one at 4 accepted; skipping the
      // full length would miss it.
      from = at + 1;
    }
  }
  return found;
}

// The characters first..last (1-based, inclusive) of s; an index of 0 counts
// as 1.
WideString Cut(WideView s, std::int64_t first, std::int64_t last) {
  // Both ends are clamped before the cast to size_t, so a start of 0 or an end past the text
  // cannot wrap round. A reversed range gives an empty string.
  if (first < 1) first = 1;
  if (last > static_cast<std::int64_t>(s.size())) last = static_cast<std::int64_t>(s.size());
  if (last < first) return WideString();
  return WideString(s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

// Where the context starts, left of the word at p: after n words (and the
// separators between them) the position of the separator before the last of
// them, or 0 when the text starts first.
std::int64_t ContextStartLeft(const std::vector<bool>& alnum, std::int64_t p, std::int64_t n) {
  // For "one two three four" with p = 9 and n = 1, the first pass steps from "three" to the space
  // at 8, and the second passes "two" and returns 4, the space before it.
  auto is_alnum = [&](std::int64_t i) { return alnum[static_cast<std::size_t>(i - 1)]; };
  std::int64_t i = p;
  std::int64_t count = 0;
  for (;;) {
    while (i > 0 && is_alnum(i)) --i;
    // The first pass counts the found word itself, or the part of a longer word left of it, which
    // is why the test is count > n and not count >= n.
    ++count;
    if (count > n) return i;
    while (i > 0 && !is_alnum(i)) --i;
    if (i == 0) return 0;
  }
}

// Where the context ends (one past its last character), right of the word at
// p: after the word, n further words and the separators following them, or
// one past the end of the text.
std::int64_t ContextEndRight(const std::vector<bool>& alnum, std::int64_t p, std::int64_t n) {
  // In the same text with p = 9 and n = 1, the first pass ends at 15, the start of "four", and the
  // second at 19, one past the end. Separators are skipped before the count is tested, so they
  // belong to the context.
  const auto len = static_cast<std::int64_t>(alnum.size());
  auto is_alnum = [&](std::int64_t i) { return alnum[static_cast<std::size_t>(i - 1)]; };
  std::int64_t i = p;
  std::int64_t count = 0;
  for (;;) {
    while (i <= len && is_alnum(i)) ++i;
    ++count;
    while (i <= len && !is_alnum(i)) ++i;
    if (count > n || i > len) return i;
  }
}

Byte NormalisedCombination(Byte combination) {
  return (combination == kCombineOr || combination == kCombineAndNot) ? combination : kCombineAnd;
}

}  // namespace

std::vector<std::int32_t> ConditionWordPositions(WideView word, WideView text, Byte option) {
  // Tested here as well as in WordPositions, so that a hopeless search does not classify the whole
  // text first.
  if (word.empty() || word.size() > text.size()) return {};
  return WordPositions(word, text, option, LetterOrDigitFlags(text));
}

std::int32_t ConditionWordPosition(WideView word, WideView text, Byte option) {
  const std::vector<std::int32_t> found = ConditionWordPositions(word, text, option);
  return found.empty() ? 0 : found.front();
}

bool ConditionHolds(const TColourCategoryRec& c) {
  const WideView text = c.entry_text;
  const WideView cond = c.condition_text;
  const double length = static_cast<double>(text.size());
  // With use_second_column this also replaces the lower bound of a numeric between, while upper
  // stays the upper bound. Text comparisons and length tests do not use it.
  const Single other = c.use_second_column ? c.second_value : c.first;
  switch (c.kind) {
    case 1:
    case 2:
    case 3:
    case 4:
      // The four kinds share one test because the context of kinds 2 to 4 must already be in
      // entry_text; nothing is cut here.
      return ConditionWordPosition(cond, text, c.search_option) > 0;
    case 5:
      // An empty condition text holds for every entry in this kind and the next, whereas the word
      // search above never finds an empty word.
      return text.ends_with(cond);
    case 6:
      return text.starts_with(cond);
    case 7:
      return length == static_cast<double>(c.first);
    case 8:
      return length > static_cast<double>(c.first);
    case 9:
      return length < static_cast<double>(c.first);
    case 10:
      return c.compare_numbers ? c.value == other : cond == text;
    case 11:
      // Both bounds are included, and bounds given in reverse order never hold.
      return c.compare_numbers ? (other <= c.value && c.value <= c.upper)
                               : (cond <= text && text <= WideView(c.upper_text));
    case 12:
      return c.compare_numbers ? c.value > other : text > cond;
    case 13:
      return c.compare_numbers ? c.value < other : text < cond;
    case 14:
      return c.has_joins;
    case 15:
      return c.joined_elsewhere;
    case 16:
      return c.marked;
    case 17:
      return c.matched;
    default:
      return false;
  }
}

bool ConditionsMet(const TColourCategoryRec& first, const TColourCategoryRec& second) {
  bool b0 = false;
  if (first.kind != 0) {
    b0 = ConditionHolds(first);
    if (first.negate) b0 = !b0;
    const Byte op0 = NormalisedCombination(first.combination);
    if (b0) {
      // The second record is not evaluated when the first settles the matter.
      if (op0 == kCombineOr || second.kind == 0) return true;
    } else if (op0 != kCombineOr) {
      return false;
    }
  }
  // Reached without a second record only when the first is unused, or failed with OR, so there is
  // nothing left that could hold.
  if (second.kind == 0) return false;
  const bool b1 = ConditionHolds(second);
  const Byte op1 = NormalisedCombination(second.combination);
  if (b1) {
    if (op1 == kCombineAndNot) return false;
    if (op1 == kCombineOr) return true;
    // A first record that is not in use leaves b0 false, so a second record standing alone must
    // carry OR to make the category hold.
    return b0;
  }
  return op1 == kCombineAndNot ? b0 : false;
}

bool ConditionsMet(const TColourCategoryPair& pair) { return ConditionsMet(pair.conditions[0], pair.conditions[1]); }

WideString ContextAroundNearest(Byte kind, WideView s, WideView w, Byte option, std::int32_t centre,
                                std::int32_t n) {
  if (kind < 2 || kind > 4) return WideString(s);
  if (w.empty() || w.size() > s.size()) return WideString();
  const std::vector<bool> alnum = LetterOrDigitFlags(s);
  const std::vector<std::int32_t> found = WordPositions(w, s, option, alnum);
  if (found.empty()) return WideString();

  std::int64_t p = found.front();
  std::int64_t best = std::llabs(static_cast<std::int64_t>(centre) - p);
  for (const std::int32_t candidate : found) {
    // Widened to 64 bits so that the subtraction cannot overflow for an extreme centre. The strict
    // comparison below keeps the earlier occurrence on a tie.
    const std::int64_t distance = std::llabs(static_cast<std::int64_t>(centre) - candidate);
    if (distance < best) {
      best = distance;
      p = candidate;
    }
  }

  switch (kind) {
    case 2:
      return Cut(s, ContextStartLeft(alnum, p, n), ContextEndRight(alnum, p, n) - 1);
    case 3:
      // The cut stops just before the word; for a word at position 1 the range is empty and so is
      // the result.
      return Cut(s, ContextStartLeft(alnum, p, n), p - 1);
    default:
      return Cut(s, p, ContextEndRight(alnum, p, n) - 1);
  }
}

WideString ConditionTextForEntry(const TColourCategoryRec& condition, WideView entry_text, std::int32_t centre) {
  if (condition.kind < 2 || condition.kind > 4) return WideString(entry_text);
  constexpr Single kMostWords = 10000;
  std::int32_t n = 0;
  // The limit is applied before the cast because converting a float too large for int32 is
  // undefined. Fractions are dropped, so 2.9 words become 2.
  if (condition.first > 0) n = static_cast<std::int32_t>(std::min(condition.first, kMostWords));  // NaN stays 0
  if (centre < 1) centre = static_cast<std::int32_t>((entry_text.size() + 1) / 2);
  return ContextAroundNearest(condition.kind, entry_text, condition.condition_text, condition.search_option,
                              centre, n);
}

TCategoryColour MixCategoryColours(TCategoryColour a, TCategoryColour b, int weight) {
  weight = std::clamp(weight, 0, 256);
  TCategoryColour result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 0xFF;
    const std::uint32_t cb = (b >> shift) & 0xFF;
    // The two weights add up to 256, so a channel stays within 255 and cannot spill into its
    // neighbour. At weight 128, 255 and 0 give 32640 >> 8 = 127.
    const std::uint32_t mixed =
        (ca * static_cast<std::uint32_t>(weight) + cb * static_cast<std::uint32_t>(256 - weight)) >> 8;
    result |= mixed << shift;
  }
  return result;
}

TCategoryColour MixedConditionColour(std::span<const TConditionsMetRec> met) {
  // The order of the categories matters, since each further colour takes half of the result: of
  // three colours the first two end with about a quarter each and the last with a half.
  TCategoryColour colour = kCategoryWhite;
  for (std::size_t i = 0; i < met.size(); ++i)
    colour = i == 0 ? met[i].colour : MixCategoryColours(colour, met[i].colour, kCategoryMixWeight);
  return colour;
}

}  // namespace cv7
