/*
 * Turns a raw chunk of text, held as a character buffer plus a parallel array of kinds, into the
 * form the later steps read. DoAllPreProcessing is the driver: on chunk 0 it checks the select
 * strings and cuts the header, then on each chunk it runs the tag steps, the marking of middle
 * characters and the punctuation filter. The functions here overwrite characters or kinds in place
 * and keep the length, so index i means the same character in both arrays throughout. The order
 * matters because each step reads the kinds its predecessors left. CutLowerCaseWords and
 * Capitalise are separate operations on the same buffer.
 */
#include "text_input/pre_processing_steps.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "list_foundation/corvan_minimal.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/file_buf_handler.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

// --- select strings ----------------------------------------------------------------------

TTextSelectRec TextSelectRecFromString(WideView text) {
  TTextSelectRec rec;
  const WideString converted = ConvertUserWildcards(text);
  // The index i found in the converted form is also used to slice the original text, so this
  // relies on ConvertUserWildcards keeping one output character per input character. For "<DATE>#"
  // i stops at 6 and text1 is "<DATE>".
  std::size_t i = 0;
  while (i < converted.size() && !IsWildcardCode(converted[i])) ++i;
  rec.text1 = WideString(text.substr(0, i));
  // A string that starts with a wildcard, such as "*Smith", ends here as an empty record, which
  // the loading and matching code treats as not set.
  if (rec.text1.empty()) return TTextSelectRec{};
  // The star is itself a wildcard code but ends the pattern instead of joining it. If the
  // character after the pattern is no star, the remainder is ignored: "ab#cd" gives text1 "ab",
  // one digit code and no text3.
  while (i < converted.size() && IsWildcardCode(converted[i]) && converted[i] != kWildStar)
    rec.pattern.push_back(converted[i++]);
  rec.has_pattern = !rec.pattern.empty();
  if (i < converted.size() && converted[i] == kWildStar) rec.text3 = WideString(text.substr(i + 1));
  // The limit is applied after the split, so each of the three parts may have up to 80 characters,
  // whatever the length of the whole setting.
  auto cut = [](WideString& s) {
    s = WideString(CutAtCodePointBoundary(s, kTextSelectMaxChars));
  };
  cut(rec.text1);
  cut(rec.pattern);
  cut(rec.text3);
  return rec;
}

// A character lost from text1 or text3 clears ok, and SelectStringFoundA then answers false
// without searching. A lossy conversion would otherwise search for a substitute character the user
// never typed.
TTextSelectRecA TextSelectRecToSingleByte(const TTextSelectRec& rec, std::uint16_t code_page) {
  TTextSelectRecA a;
  bool lossy1 = false, lossy3 = false;
  a.text1 = WideToCodePage(code_page, rec.text1, &lossy1);
  a.text3 = WideToCodePage(code_page, rec.text3, &lossy3);
  // Wildcard codes such as 27, 28 and 30 lie below 0x80 and pass through unchanged, so
  // PatternFitsAt meets the same values after SelectStringFoundA widens them again.
  for (char16_t c : rec.pattern) a.pattern.push_back(static_cast<char>(c < 0x80 ? c : '?'));
  a.flag = rec.flag;
  a.has_pattern = rec.has_pattern;
  a.ok = !rec.text1.empty() && !lossy1 && !lossy3;
  return a;
}

// --- select groups ---------------------------------------------------------------------------

namespace {

// Rows and bits are both numbered from 1 like the strings, so row 0 and bit 0 stay empty. Integer
// division forms the groups: 4, 5 and 6 all give 1 for (i - 1) / 3, hence row 5 has bits 4, 5 and
// 6 set.
std::array<std::bitset<32>, kTextSelectStrings + 1> BuildSelectGroupTable() {
  std::array<std::bitset<32>, kTextSelectStrings + 1> rows{};
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j)
      if ((i - 1) / 3 == (j - 1) / 3) rows[i].set(j);
  return rows;
}

// Filled once at program start and constant from then on, so reading it needs no lock.
const std::array<std::bitset<32>, kTextSelectStrings + 1> g_select_groups = BuildSelectGroupTable();

}  // namespace

// This goes up to 15, further than the rows of the table, which stop at 12. For n = 7 the result
// is 6 / 3 + 1 = 3.
int SelectStringGroup(int n) {
  if (n < 1 || n > 15) return 0;
  return (n - 1) / 3 + 1;
}

// Numbers outside 1..15 all have group 0 and therefore compare as equal here: 16 and 28 give true,
// although SelectGroupRow returns an empty row for each.
bool SameSelectGroup(int a, int b) { return SelectStringGroup(a) == SelectStringGroup(b); }

std::bitset<32> SelectGroupRow(int n) {
  if (n < 1 || n > kTextSelectStrings) return {};
  return g_select_groups[n];
}

// --- matching -----------------------------------------------------------------------------------

bool PatternFitsAt(const void* text, const Word* kinds, std::int32_t n, std::int32_t pos, WideView pattern,
                   bool utf16) {
  // Every code uses up at least one character, so a pattern that runs past the end of the text
  // fails, while an empty pattern fits anywhere. The caller must pass a pos that is not negative.
  for (char16_t code : pattern) {
    if (pos >= n) return false;
    const Word k = kinds[pos];
    switch (code) {
      // One code takes the whole run of digits and never gives any back. On "2024x" it moves pos
      // from the 2 to the x, so a following code is tested against x.
      case kWildDigits:
        if (!(k & C1_DIGIT)) return false;
        ++pos;
        while (pos < n && (kinds[pos] & C1_DIGIT)) ++pos;
        break;
      case kWildAnyChar:
        if (!(k & (C1_ALPHA | C1_DIGIT | C1_PUNCT))) return false;
        ++pos;
        break;
      case kWildLetter:
        if (!(k & C1_ALPHA)) return false;
        ++pos;
        break;
      default:
        // Single bytes are read as unsigned, so byte 0xE9 compares as 0xE9 and not as a
        // sign-extended value. Codes below 32 without a case of their own accept any character.
        if (code >= 32) {
          const char16_t c = utf16 ? static_cast<const char16_t*>(text)[pos]
                                   : static_cast<char16_t>(static_cast<const std::uint8_t*>(text)[pos]);
          if (c != code) return false;
        }
        ++pos;
        break;
    }
  }
  return true;
}

namespace {

template <typename Ch>
std::int32_t FindFrom(const Ch* text, std::int32_t n, std::basic_string_view<Ch> needle, std::int32_t from) {
  // The empty needle needs its own answer, because string_view::find would report it as found at
  // from. A from at or past the end is harmless, as find then returns npos for any other needle.
  if (needle.empty() || from < 0) return -1;
  const std::basic_string_view<Ch> hay(text, static_cast<std::size_t>(n));
  const auto p = hay.find(needle, static_cast<std::size_t>(from));
  return p == std::basic_string_view<Ch>::npos ? -1 : static_cast<std::int32_t>(p);
}

template <typename Ch>
bool FoundImpl(const Ch* text, const Word* kinds, std::int32_t n, std::basic_string_view<Ch> text1,
               std::basic_string_view<Ch> text3, bool has_pattern, WideView pattern, bool utf16) {
  std::int32_t p = FindFrom(text, n, text1, 0);
  // Each occurrence of text1 gets its chance, since a later one may fit where the first does not.
  // With "a#" on "aa1", the occurrence at 0 is followed by a letter and fails, and the one at 1 is
  // followed by the digit and fits. Advancing by one instead of by the length also finds
  // overlapping occurrences.
  while (p >= 0) {
    const auto after = p + static_cast<std::int32_t>(text1.size());
    bool fits = !has_pattern || PatternFitsAt(text, kinds, n, after, pattern, utf16);
    // The search for text3 starts at the beginning of the occurrence, not behind it, so the two
    // may overlap: "ab*b" is found in the text "ab".
    if (fits && !text3.empty()) fits = FindFrom(text, n, text3, p) >= 0;
    if (fits) return true;
    p = FindFrom(text, n, text1, p + 1);
  }
  return false;
}

}  // namespace

bool SelectStringFound(const char16_t* text, const Word* kinds, std::int32_t n, const TTextSelectRec& rec) {
  if (rec.text1.empty()) return false;
  return FoundImpl<char16_t>(text, kinds, n, rec.text1, rec.text3, rec.has_pattern, rec.pattern, true);
}

bool SelectStringFoundA(const char* text, const Word* kinds, std::int32_t n, const TTextSelectRecA& rec) {
  // ok is false for an empty text1 as well as for a lossy conversion, so this one test covers
  // unset strings too.
  if (!rec.ok) return false;
  WideString pattern;
  // Widening through unsigned char keeps bytes of 0x80 and above from being sign-extended, which
  // would make them unequal to the characters PatternFitsAt reads.
  for (char c : rec.pattern) pattern.push_back(static_cast<unsigned char>(c));
  return FoundImpl<char>(text, kinds, n, rec.text1, rec.text3, rec.has_pattern, pattern, false);
}

bool SelectionAccepts(const std::array<bool, kTextSelectStrings>& set,
                      const std::array<bool, kTextSelectStrings>& found) {
  // Index 12 is string 13, the first exclusion string. Exclusions come first because one found
  // exclusion outweighs every match among 1..12.
  for (int i = 12; i < kTextSelectStrings; ++i)
    if (set[i] && found[i]) return false;
  bool any_set = false;
  for (int group = 0; group < 4; ++group) {
    // Strings within a group are alternatives, while the groups must all be satisfied. With
    // strings 1, 2 and 4 set and only 2 found, the first group passes, the second has a set string
    // but no found one, and the text is refused. A group with nothing set asks for nothing.
    bool group_set = false, group_found = false;
    for (int j = 0; j < 3; ++j) {
      const int i = group * 3 + j;
      group_set = group_set || set[i];
      group_found = group_found || (set[i] && found[i]);
    }
    if (group_set && !group_found) return false;
    any_set = any_set || group_set;
  }
  (void)any_set;
  return true;
}

// --- header ends -------------------------------------------------------------------------------

std::vector<WideString> SplitHeaderEndTexts(WideView setting) {
  std::vector<WideString> out;
  WideString current;
  for (std::size_t i = 0; i < setting.size(); ++i) {
    const char16_t c = setting[i];
    // Only a semicolon with something after it separates, which lets a text end in one: "a;b;"
    // gives "a" and "b;".
    if (c == u';' && i + 1 < setting.size()) {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

namespace {

// Each position is compared with both forms on its own, so mixed spellings match, but an
// upper-case needle character accepts only upper case. The needle "Text" with "TEXT" matches
// "TeXT" and not "text".
template <typename Ch>
std::int32_t FindEither(const Ch* text, std::int32_t n, std::basic_string_view<Ch> a,
                        std::basic_string_view<Ch> b) {
  const auto m = static_cast<std::int32_t>(a.size());
  // Forms of different length cannot be compared position by position and count as not found.
  // Refusing an empty needle also keeps a[0] and b[0] below valid.
  if (m == 0 || b.size() != a.size() || m > n) return -1;
  for (std::int32_t p = 0; p + m <= n; ++p) {
    if (text[p] != a[0] && text[p] != b[0]) continue;
    std::int32_t j = 1;
    while (j < m && (text[p + j] == a[j] || text[p + j] == b[j])) ++j;
    if (j == m) return p;
  }
  return -1;
}

}  // namespace

std::int32_t FindEitherCase(const char16_t* text, std::int32_t n, WideView needle, WideView needle_upper) {
  return FindEither<char16_t>(text, n, needle, needle_upper);
}

std::int32_t FindEitherCaseA(const char* text, std::int32_t n, std::string_view needle,
                             std::string_view needle_upper) {
  return FindEither<char>(text, n, needle, needle_upper);
}

// --- allowed middle characters -------------------------------------------------------------------

namespace {

inline char16_t CharAt(const void* buffer, std::int32_t i, bool utf16) {
  return utf16 ? static_cast<const char16_t*>(buffer)[i]
               : static_cast<char16_t>(static_cast<const std::uint8_t*>(buffer)[i]);
}

inline bool Untouchable(Word k) { return (k & kKindTagBase) != 0; }
// The tag bit is tested before the letter bit, so a tag or marker that happens to carry letter or
// digit bits never counts as a word neighbour.
inline bool IsLetter(Word k) { return !Untouchable(k) && (k & C1_ALPHA) != 0; }
inline bool IsDigit(Word k) { return !Untouchable(k) && (k & C1_DIGIT) != 0; }

}  // namespace

void HandleMiddleCharsInNumbers(bool utf16, bool allowed_in_numbers, const void* buffer, Word* kinds,
                                std::int32_t n, WideView allowables) {
  if (!allowed_in_numbers) return;
  // Both neighbours must exist, so the first and last characters are left out and fewer than three
  // characters change nothing. In "1.2.3" both points are marked; in "1..2" neither is, as each
  // has a point beside it.
  for (std::int32_t i = 1; i + 1 < n; ++i) {
    if (Untouchable(kinds[i]) || !IsDigit(kinds[i - 1]) || !IsDigit(kinds[i + 1])) continue;
    const char16_t c = CharAt(buffer, i, utf16);
    // Point and comma count even when the user has allowed no characters at all.
    if (c == u'.' || c == u',' || allowables.find(c) != WideView::npos) kinds[i] = C1_DEFINED;
  }
}

// Run this after HandleMiddleCharsInNumbers: a kind already equal to C1_DEFINED is left alone
// here, yet counts as part of a word for the character after it.
void HandleMiddleChars(const void* buffer, Word* kinds, WideView allowables, std::int32_t n, bool utf16,
                       bool extra_at_end, bool extra_at_start) {
  if (allowables.empty()) return;
  // Single-byte text: the byte decides first whether a character can be a
  // middle character at all (one small table read instead of its kind and
  // a search of the allowed characters).
  std::array<bool, 256> allowed_byte{};
  if (!utf16)
    for (char16_t c : allowables)
      if (c < 256) allowed_byte[c] = true;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Characters must be handled from left to right, because the result for i - 1 is an input for i.
  // Take "a--b" with "-" allowed and extra symbols at the end: the first hyphen follows a letter
  // and becomes C1_DEFINED, then the second sees that kind before it and a letter after it, and
  // becomes C1_DEFINED too.
  auto handle = [&](std::int32_t i) {
    const Word k = kinds[i];
    // Letters, digits and spaces are never middle characters: most of a
    // text leaves here.
    if ((k & (C1_ALPHA | C1_DIGIT | C1_SPACE)) != 0 || Untouchable(k) || k == C1_DEFINED) return;
    const char16_t c = CharAt(buffer, i, utf16);
    if (allowables.find(c) == WideView::npos) return;
    // Outside the text a neighbour has kind 0, which is neither letter nor digit, so the edges
    // behave like a word boundary.
    const Word prev = i > 0 ? kinds[i - 1] : 0;
    const Word next = i + 1 < n ? kinds[i + 1] : 0;
    const bool prev_word = IsLetter(prev) || IsDigit(prev) || prev == C1_DEFINED;
    const bool next_word = IsLetter(next) || IsDigit(next);
    // At least one side must be a letter: "A-4" is joined here, while "3-4" is left to the step
    // for numbers.
    if ((IsLetter(prev) && next_word) || (prev_word && IsLetter(next))) {
      kinds[i] = C1_DEFINED;
    } else if (extra_at_end && IsLetter(prev) && !next_word) {
      // Only the symbol directly after the letter qualifies. In "C++" the first plus is marked and
      // the second keeps its kind, as its predecessor is now C1_DEFINED and not a letter.
      kinds[i] = C1_DEFINED;
    } else if (extra_at_start && IsLetter(next) && !prev_word) {
      kinds[i] = C1_DEFINED | C1_ALPHA;
    }
  };
  if (utf16) {
    for (std::int32_t i = 0; i < n; ++i) handle(i);
    return;
  }
  // Single-byte text with few allowed byte values (the usual case): visit
  // just their occurrences, in text order, found with memchr.
  std::array<std::uint8_t, 4> few{};
  std::size_t few_count = 0;
  // The count may reach five, one more than the array holds. Five means too many values for the
  // cursors, and the loop stops there since the exact number no longer matters.
  for (int b = 0; b < 256 && few_count <= few.size(); ++b)
    if (allowed_byte[static_cast<std::size_t>(b)]) {
      if (few_count < few.size()) few[few_count] = static_cast<std::uint8_t>(b);
      ++few_count;
    }
  if (few_count > few.size() || n <= 0) {
    // With many allowed values, one table read per byte replaces the searches. An empty text also
    // comes this way and does nothing.
    for (std::int32_t i = 0; i < n; ++i)
      if (allowed_byte[bytes[i]]) handle(i);
    return;
  }
  const auto len = static_cast<std::size_t>(n);
  auto find_from = [&](std::size_t j, std::size_t from) -> std::size_t {
    // len serves as the mark for no further occurrence. The test keeps memchr from being started
    // at or beyond the end after a hit on the last byte.
    if (from >= len) return len;
    const void* hit = std::memchr(bytes + from, few[j], len - from);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes) : len;
  };
  std::array<std::size_t, 4> next_at{};
  for (std::size_t j = 0; j < few_count; ++j) next_at[j] = find_from(j, 0);
  // This merges up to four ascending lists of positions: the smallest pending one is handled, then
  // the cursor that stood on it moves on. Searching out one byte value completely before the next
  // would break the left-to-right order that handle needs. With no allowed bytes, i stays at len
  // and the loop ends at once.
  for (;;) {
    std::size_t i = len;
    for (std::size_t j = 0; j < few_count; ++j) i = std::min(i, next_at[j]);
    if (i >= len) break;
    handle(static_cast<std::int32_t>(i));
    for (std::size_t j = 0; j < few_count; ++j)
      if (next_at[j] == i) next_at[j] = find_from(j, i + 1);
  }
}

// --- punctuation between letters or digits ----------------------------------------------------

namespace {

constexpr Word kWordish = C1_ALPHA | C1_DIGIT;

inline void BlankAt(void* buffer, std::int32_t at, bool utf16) {
  if (utf16)
    static_cast<char16_t*>(buffer)[at] = u' ';
  else
    static_cast<char*>(buffer)[at] = ' ';
}

#if defined(__SSE2__)
// Eight kinds at a time, visiting only the positions found; answers where
// the scalar form must go on.
std::int32_t BlankMidWordPunctuationSse2(void* buffer, const Word* kinds, std::int32_t n, bool utf16) {
  std::int32_t i = 1;
  const __m128i punct_or_tag = _mm_set1_epi16(static_cast<short>(C1_PUNCT | kKindTagBase));
  const __m128i punct = _mm_set1_epi16(static_cast<short>(C1_PUNCT));
  const __m128i wordish = _mm_set1_epi16(static_cast<short>(kWordish));
  const __m128i zero = _mm_setzero_si128();
  auto load = [&](std::int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds + at)); };
  // The load at i + 1 reaches kind i + 8, so i + 8 must be at most n - 1. With n = 10 one block
  // covers positions 1 to 8 and 9 is returned; with n = 9 no block runs and the scalar loop does
  // all the work.
  for (; i + 9 <= n; i += 8) {  // kinds i - 1 .. i + 8 are read
    // Masking with both bits but comparing with the punctuation bit alone demands punctuation and
    // no tag in a single test.
    const __m128i is_punct = _mm_cmpeq_epi16(_mm_and_si128(load(i), punct_or_tag), punct);
    const __m128i no_word_before = _mm_cmpeq_epi16(_mm_and_si128(load(i - 1), wordish), zero);
    const __m128i no_word_after = _mm_cmpeq_epi16(_mm_and_si128(load(i + 1), wordish), zero);
    // Two mask bits per kind.
    auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(no_word_before, no_word_after), is_punct)));
    // Each hit fills two neighbouring mask bits, so the lowest set bit is cleared twice per round.
    // A hit at offset 3 sets bits 6 and 7: the trailing zero count is 6, and half of it is 3.
    for (; hits != 0; hits &= hits - 1, hits &= hits - 1) BlankAt(buffer, i + (std::countr_zero(hits) >> 1), utf16);
  }
  return i;
}
#endif

}  // namespace

void BlankMidWordPunctuationScalar(void* buffer, const Word* kinds, std::int32_t n, bool utf16, std::int32_t from) {
  // Positions below 1 are raised to 1 because kinds[i - 1] is read. The kinds are not written, so
  // blanking one character cannot alter the decision for another: in "a'b'c" both marks go.
  for (std::int32_t i = std::max(from, 1); i + 1 < n; ++i) {
    const Word k = kinds[i];
    if ((k & (C1_PUNCT | kKindTagBase)) == C1_PUNCT && (kinds[i - 1] & kWordish) && (kinds[i + 1] & kWordish))
      BlankAt(buffer, i, utf16);
  }
}

void BlankMidWordPunctuation(void* buffer, const Word* kinds, std::int32_t n, bool utf16) {
  std::int32_t from = 1;
#if defined(__SSE2__)
  // The vector form returns the first position it did not look at, and the scalar loop below
  // finishes from there. Without SSE2 the scalar loop starts at 1 and covers everything.
  from = BlankMidWordPunctuationSse2(buffer, kinds, n, utf16);
#endif
  BlankMidWordPunctuationScalar(buffer, kinds, n, utf16, from);
}

// --- the steps of the processor --------------------------------------------------------------------

void TBufferProcessor::LoadTextSelectString(int i, const TTextSelectRec& rec) {
  // Numbers are 1-based and slots 0-based. An empty string leaves its slot as it was. The
  // single-byte copy is made with the code page of this moment, so fCodePage must be set before
  // loading.
  if (i < 1 || i > kTextSelectStrings || rec.text1.empty()) return;
  fCheckingBetween = true;
  ftext_select_atall_W[i - 1] = rec;
  ftext_select_atall_A[i - 1] = TextSelectRecToSingleByte(rec, fCodePage);
}

bool TBufferProcessor::TextMeetsSelection() {
  // The text counts as rejected until SelectionAccepts says otherwise, so the early return for an
  // exclusion string needs no further work. The verdict lies in FileHandledInfo; the return value
  // is true on both paths.
  FileHandledInfo.SetRejectedBySelection(true);
  const std::int32_t n = BufferDetails.ValidBufferCharacters;
  const Word* kinds = fwchar_kinds.data();
  std::array<bool, kTextSelectStrings> set{}, found{};
  for (int i = 0; i < kTextSelectStrings; ++i) {
    set[i] = !ftext_select_atall_W[i].text1.empty();
    if (!set[i]) continue;
    found[i] = fUse_Unicode
                   ? SelectStringFound(static_cast<const char16_t*>(StartOfText), kinds, n, ftext_select_atall_W[i])
                   : SelectStringFoundA(static_cast<const char*>(StartOfText), kinds, n, ftext_select_atall_A[i]);
    // A found exclusion string decides at once.
    if (i >= 12 && found[i]) return true;
  }
  if (SelectionAccepts(set, found)) FileHandledInfo.SetRejectedBySelection(false);
  return true;
}

bool TBufferProcessor::CutTextHeader() {
  const std::int32_t n = BufferDetails.ValidBufferCharacters;
  Word* kinds = fwchar_kinds.data();
  // The order of the setting decides, not the position in the text: the first listed end that
  // occurs anywhere is used, even if a later one stands nearer the start.
  for (const WideString& text : SplitHeaderEndTexts(End_Of_Header)) {
    WideString upper = text;
    UpperCaseInPlace(upper.data(), upper.size());
    std::int32_t pos;
    if (fUse_Unicode) {
      pos = FindEitherCase(static_cast<const char16_t*>(StartOfText), n, text, upper);
    } else {
      bool lossy_a = false, lossy_b = false;
      const std::string a = WideToCodePage(fCodePage, text, &lossy_a);
      const std::string b = WideToCodePage(fCodePage, upper, &lossy_b);
      // A header end the code page cannot hold is taken as not found, and the next text is tried.
      pos = (lossy_a || lossy_b) ? -1 : FindEitherCaseA(static_cast<const char*>(StartOfText), n, a, b);
    }
    if (pos < 0) continue;
    const std::int32_t end = pos + static_cast<std::int32_t>(text.size());
    fHeaderLengthInChars = end;
    // The header is blanked instead of removed so that later positions do not shift. The end text
    // goes with it: "</HEAD>" found at 100 gives end = 107, and characters 0 to 106 become spaces
    // of kind 0, which is neither letter nor digit.
    for (std::int32_t i = 0; i < end; ++i) {
      if (fUse_Unicode)
        static_cast<char16_t*>(StartOfText)[i] = u' ';
      else
        static_cast<char*>(StartOfText)[i] = ' ';
      kinds[i] = 0;
    }
    return true;
  }
  return false;
}

void TBufferProcessor::HandleAllowables() {
  MyYieldProcess();
  const std::int32_t n = BufferDetails.ValidBufferCharacters;
  WideString allowed;
  if (fUse_Unicode) {
    allowed = wide_allowables;
  } else {
    // Each byte becomes one char16_t of the same value, the form in which HandleMiddleChars
    // compares single-byte text.
    for (char c : fNarrowAllowables) allowed.push_back(static_cast<unsigned char>(c));
  }
  const textsett_rec32& ts = TextSett();
  HandleMiddleCharsInNumbers(fUse_Unicode, ts.MiddleCharsInNumbers(), StartOfText, fwchar_kinds.data(), n,
                             allowed);
  HandleMiddleChars(StartOfText, fwchar_kinds.data(), allowed, n, fUse_Unicode, ts.ExtraSymbolsAtEnd(),
                    ts.ExtraSymbolsAtStart());
}

bool TBufferProcessor::DoAllPreProcessing(std::int32_t chunk) {
  // Reset for each chunk, so a length other than 0 means the header was cut in this very chunk.
  fHeaderLengthInChars = 0;
  SetBugRec(u"pre-processing", u"DoAllPreProcessing");
  MyYieldProcess();
  bool result = true;
  try {
    void* buffer = StartOfText;
    Word* kinds = fwchar_kinds.data();
    const std::int32_t n = BufferDetails.ValidBufferCharacters;
    if (chunk == 0 && fCheckingBetween) {
      SetBugRec(u"ensuring text file meets your criteria", u"DoAllPreProcessing");
      TextMeetsSelection();
    }
    // Rejection is not a failure, so the result is still true. The flag is tested on every chunk,
    // not just on the first, and while it is set the remaining steps are skipped.
    if (FileHandledInfo.RejectedBySelection()) return result;
    TTextTagHandler* th = fTagHandler;
    if (th != nullptr && fHandlingOnlyPartsOfTexts) {
      SetBugRec(u"checking within text", u"PreProcessing");
      th->HandleOnlyPartsOfText(buffer, kinds, n);
    }
    if (Cutting_Header && chunk == 0) {
      SetBugRec(u"cutting header", u"PreProcessing");
      if (CutTextHeader()) RunOrDefer(IncTimesEndOfTextHeaderCut);
    }
    // Tags come before the middle characters, because the marking leaves alone any kind that
    // carries the tag bit and must find those bits in place.
    if (th != nullptr) RunTagSteps(*th, buffer, kinds, n);
    HandleAllowables();
    // This has to follow HandleAllowables. An allowed apostrophe in "don't" is C1_DEFINED by now
    // and no longer punctuation, so the filter passes over it; in the opposite order it would be
    // blanked.
    if (Removing_Punctuation) {
      SetBugRec(u"filtering punctuation", u"PreProcessing");
      FilterPunctuation(buffer, kinds, n);
    }
    result = AfterPreProcessing();
    // When AfterPreProcessing answers false, the tag flags are not taken over and no preparsed
    // chunk is written.
    if (result) {
      if (th != nullptr) {
        BufferDetails.HasMediaTags = th->HasMediaTags;
        BufferDetails.HasSectionTags = th->HasSectionTags;
      }
      if (May_Save_CVbufferfile && !has_CVBufferFile) {
        bufferFilename = fFullFilename + WideString(kPreparsedExtension);
        SavePreparsedChunk(bufferFilename, chunk, fChunksToDo);
      }
    }
  } catch (const std::exception& e) {
    // The failure report carries the activity; a failed allocation stays
    // inside it, as running out of memory is no fault of the text.
    std::throw_with_nested(Exception(Utf16ToUtf8(BugRecMessage()) + ": " + e.what()));
  }
  return result;
}

void TBufferProcessor::RunTagSteps(TTextTagHandler& th, void* buffer, Word* kinds, std::int32_t n) {
  if (fMarking_Text_Elements) {
    SetBugRec(u"text segments", u"PreProcessing");
    th.CheckBufferForTextMarkerTags(buffer, kinds, n, ftag_clearing_max);
  }
  // Characters before the buffer's start in the chunk (a byte-order mark).
  const std::int32_t first_valid = fChunkStart == 0 ? (fUse_Unicode ? FileSignatureBytes / 2 : FileSignatureBytes) : 0;
  if (Removing_unwanted_TagFile_Tags) {
    SetBugRec(u"removing unwanted tagfile tags", u"PreProcessing");
    th.CheckBufferForTagFileMarkup(ttho_exclude, false, buffer, kinds, ftag_clearing_max, first_valid, n);
  }
  // A handler that looks for its kept tags in marked form finds them only
  // once the ignore tags are marked; otherwise the kept tags go first, so
  // that removing the ignore tags leaves them alone.
  const bool keeping = Retaining_Section_Starts || Retaining_TagFileTags;
  // Two cases put the kept tags last: section starts retained with a nonzero current_tool_var,
  // even if ignore tags are being removed, and ignore tags that are only marked for a handler that
  // reads marked text. The two calls below test opposite values of this flag, so the keep step
  // runs at most once.
  const bool keep_after_ignore_tags =
      (current_tool_var != 0 && Retaining_Section_Starts) ||
      (Marking_IgnoreTags && !Removing_IgnoreTags && th.FindsKeptTagsInMarkedText());
  if (keeping && !keep_after_ignore_tags) {
    SetBugRec(u"tags to retain file", u"PreProcessing");
    th.CheckBufferForTagFileMarkup(ttho_keep, Retaining_Section_Starts, buffer, kinds, ftag_clearing_max, first_valid,
                                   n);
  }
  if (Translating_Tags) {
    SetBugRec(u"translation tags", u"PreProcessing");
    th.CheckBufferForTranslationTags(buffer, kinds, n);
  }
  if (Removing_IgnoreTags || Marking_IgnoreTags) {
    SetBugRec(Removing_IgnoreTags ? u"removing default tags" : u"marking unwanted tags", u"PreProcessing");
    // There are at most six pairs, and a starter of 0 ends the list early. When both removing and
    // marking are switched on, removing wins.
    for (int pair = 0; pair < 6; ++pair) {
      const char16_t starter = th.UnwantedStarter(pair);
      if (starter == 0) break;
      const char16_t ender = th.UnwantedEnder(pair);
      if (Removing_IgnoreTags)
        th.BlankUnwantedTags(starter, ender, buffer, kinds, n, fUse_Unicode, ftag_clearing_max);
      else
        th.MarkUnwantedTags(starter, ender, buffer, kinds, n, fUse_Unicode, ftag_clearing_max);
    }
  }
  if (keeping && keep_after_ignore_tags) {
    SetBugRec(u"tags to retain with sections file", u"PreProcessing");
    th.CheckBufferForTagFileMarkup(ttho_keep, Retaining_Section_Starts, buffer, kinds, ftag_clearing_max, first_valid,
                                   n);
  }
}

void TBufferProcessor::FilterPunctuation(void* buffer, Word* kinds, std::int32_t n) {
  if (fTagHandler != nullptr)
    fTagHandler->BlankOutMidWordPunctuation(buffer, kinds, C1_PUNCT, C1_ALPHA | C1_DIGIT, n, fUse_Unicode);
  else
    BlankMidWordPunctuation(buffer, kinds, n, fUse_Unicode);
}

// Only the kinds change; the letters stay in the buffer. A run is cut when it starts the text or
// follows a blank, space, control or punctuation kind, so in "the Cat" the first word goes, while
// "at" is kept because a capital stands before it. The "rd" of "3rd" stays for the same reason,
// its predecessor being a digit.
void TBufferProcessor::CutLowerCaseWords() {
  Word* k = fwchar_kinds.data();
  const std::int32_t n = BufferDetails.ValidBufferCharacters;
  constexpr Word kLowerLetter = C1_ALPHA | C1_LOWER;
  constexpr Word kBefore = C1_BLANK | C1_SPACE | C1_CNTRL | C1_PUNCT;
  std::int32_t p = 0;
  while (p < n) {
    if ((k[p] & kLowerLetter) == kLowerLetter && (p == 0 || (k[p - 1] & kBefore) != 0)) {
      while (p < n && (k[p] & kLowerLetter) == kLowerLetter) k[p++] = C1_SPACE;
      continue;
    }
    ++p;
  }
}

void TBufferProcessor::Capitalise() {
  const auto n = static_cast<std::size_t>(BufferDetails.ValidBufferCharacters);
  if (StartOfText == nullptr || n == 0) return;
  if (fUse_Unicode) {
    UpperCaseInPlace(static_cast<char16_t*>(StartOfText), n);
  } else {
    char* s = static_cast<char*>(StartOfText);
    const LCID lcid = TextSett().LocaleId();
    // The table depends on both code page and locale, so a change of either rebuilds it. Ready is
    // set even when the table proves unusable, which avoids repeating the attempt on every call.
    if (!fUpperBytesReady || fUpperBytesCodePage != fCodePage || fUpperBytesLocale != lcid) {
      fUpperBytesCodePage = fCodePage;
      fUpperBytesLocale = lcid;
      // In a single-byte code page every byte is mapped on its own, so the
      // mapping of the 256 byte values is the mapping of any text.
      fUpperBytesReady = true;
      fUpperBytesUsable = IsSingleByteCodePage(fCodePage);
      if (fUpperBytesUsable) {
        std::string all(256, '\0');
        for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
        const std::string upper = UpperCaseLocaleAnsi(lcid, fCodePage, all);
        // Byte b can be looked up at index b only if the mapping returned exactly 256 bytes.
        fUpperBytesUsable = upper.size() == all.size();
        if (fUpperBytesUsable) std::memcpy(fUpperBytes.data(), upper.data(), fUpperBytes.size());
      }
      fUpperBytesAsciiPlain = fUpperBytesUsable;
      // The vector path below subtracts 32 from a to z and touches nothing else, so it may be used
      // only if the table does precisely that for all 128 ASCII values.
      for (int b = 0; b < 128 && fUpperBytesAsciiPlain; ++b)
        fUpperBytesAsciiPlain = fUpperBytes[static_cast<std::size_t>(b)] == (b >= 'a' && b <= 'z' ? b - 32 : b);
    }
    if (fUpperBytesUsable) {
      auto* u = reinterpret_cast<std::uint8_t*>(s);
      std::size_t i = 0;
#if defined(__SSE2__)
      // Blocks of 16 ASCII bytes at a time where the mapping of ASCII is the
      // plain one (it is not in a Turkish locale, for one).
      if (fUpperBytesAsciiPlain) {
        const __m128i before_a = _mm_set1_epi8('a' - 1);
        const __m128i after_z = _mm_set1_epi8('z' + 1);
        const __m128i case_bit = _mm_set1_epi8(0x20);
        for (; i + 16 <= n; i += 16) {
          const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
          // The mask collects the top bit of each byte, so any value of 128 or more sends the
          // whole block through the table.
          if (_mm_movemask_epi8(block) != 0) {
            for (std::size_t j = i; j < i + 16; ++j) u[j] = fUpperBytes[u[j]];
            continue;
          }
          // Bytes below 128 compare alike signed and unsigned.
          const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(block, before_a), _mm_cmpgt_epi8(after_z, block));
          // Only bytes strictly between the two bounds lose 0x20: "k" is 0x6B and becomes 0x4B,
          // "K".
          _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm_sub_epi8(block, _mm_and_si128(lower, case_bit)));
        }
      }
#endif
      // Handles the last bytes that fill no block of 16, or the whole text when the vector path is
      // not taken.
      for (; i < n; ++i) u[i] = fUpperBytes[u[i]];
    } else {
      const std::string upper = UpperCaseLocaleAnsi(TextSett().LocaleId(), fCodePage, std::string_view(s, n));
      // A result of another length is discarded and the text stays as it was, since copying it
      // would break the match between characters and kinds.
      if (upper.size() == n) std::memcpy(s, upper.data(), n);
    }
  }
}

}  // namespace cv7
