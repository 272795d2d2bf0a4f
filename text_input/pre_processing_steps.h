// The pieces of the pre-processing pipeline that stand on their own: the
// text-selection records and their matching, the select-group table, the
// marking of allowed middle characters, the search for the end of a text
// header and the case steps' helpers. The steps themselves run as
// operations of TBufferProcessor (file_buf_handler.h), in the order its
// DoAllPreProcessing gives.
//
// Select strings. Each of the 28 select strings of the settings buffer is a
// text in the user's wildcard form, read as
//     text1 [pattern] [* text3]
// text1 is everything before the first wildcard ("#", "?", "^" or "*");
// a run of "#", "?" and "^" right after it is the pattern (each becomes its
// wildcard code, see my_tag_swap_lists.h) and sets the pattern flag; a "*"
// after that introduces text3, taken literally. Each text is cut to 80
// characters. A text is "found" when text1 occurs in it (exact case), the
// characters right after that occurrence fit the pattern (when there is
// one) and text3 (when given) occurs at or after the occurrence.
//   "<DATE>#"          text1 "<DATE>", followed by a number
//   "Author:*Smith"    "Author:" with "Smith" somewhere after it
//
// Pattern codes test the character kinds: 27 a digit (the rest of the run of
// digits is passed over), 28 a letter, digit or punctuation character, 30 a
// letter, any other code any one character; a character of 32 or more in a
// pattern matches itself.
//
// Allowed middle characters (HandleMiddleChars): the kind of such a
// character becomes exactly C1_DEFINED (it continues a word and counts in
// its length, but never begins one) when it stands
//   - between a letter and a letter or digit (either order),
//   - right after a letter and before no letter or digit, when the text
//     settings allow extra symbols at the end of a word,
// and becomes C1_DEFINED | C1_ALPHA (so that it may begin a word) when it
// stands right before a letter and after no letter or digit, when extra
// symbols are allowed at the start of a word. With middle characters
// allowed in numbers (HandleMiddleCharsInNumbers), ".", "," and the allowed
// middle characters between two digits become C1_DEFINED. Kinds that carry
// bit 0x0800 (tags, markers) are never changed.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

inline constexpr int kTextSelectStrings = 28;
inline constexpr int kTextSelectMaxChars = 80;

// One select string in UTF-16 form.
struct TTextSelectRec {
  WideString text1;
  WideString pattern;  // wildcard codes
  WideString text3;
  std::int32_t number = 0;  // carried, not read by the steps
  bool flag = false;        // carried, not read by the steps
  bool has_pattern = false;
};

// The same in the text's single-byte code page. ok is false when text1 or
// text3 holds a character the code page cannot hold: such a string cannot
// occur in single-byte text.
struct TTextSelectRecA {
  std::string text1;
  std::string pattern;
  std::string text3;
  bool flag = false;
  bool has_pattern = false;
  bool ok = false;
};

// Reads a select string of the settings buffer (form above). An empty text1
// gives an empty record.
TTextSelectRec TextSelectRecFromString(WideView text);
TTextSelectRecA TextSelectRecToSingleByte(const TTextSelectRec& rec, std::uint16_t code_page);

// --- select groups ------------------------------------------------------------
// 1 for strings 1-3, 2 for 4-6, 3 for 7-9, 4 for 10-12, 5 for 13-15, else 0.
int SelectStringGroup(int n);
bool SameSelectGroup(int a, int b);
// Row n (1..28) of the process-wide table: the strings of n's group of three
// among 1..12 (empty rows for 13..28 and outside).
std::bitset<32> SelectGroupRow(int n);

// --- matching ----------------------------------------------------------------
// True when the pattern fits the characters from pos on (kinds and text of
// n characters; text is UTF-16 when utf16, else single-byte).
bool PatternFitsAt(const void* text, const Word* kinds, std::int32_t n, std::int32_t pos,
                   WideView pattern, bool utf16);
// Whether a select string is found in the text (see above).
bool SelectStringFound(const char16_t* text, const Word* kinds, std::int32_t n, const TTextSelectRec& rec);
bool SelectStringFoundA(const char* text, const Word* kinds, std::int32_t n, const TTextSelectRecA& rec);

// The decision of the text selection from which strings are set and found
// (index 0 is string 1): true when the text is accepted.
//   - a found string among 13..28 rejects the text;
//   - with none of 1..12 set the text is accepted;
//   - otherwise every group of three (1-3, 4-6, 7-9, 10-12) holding a set
//     string must hold a found one.
bool SelectionAccepts(const std::array<bool, kTextSelectStrings>& set,
                      const std::array<bool, kTextSelectStrings>& found);

// --- header ends ------------------------------------------------------------------
// Splits the header-end setting at ';' (a ';' at the very end belongs to the
// last text); empty texts are dropped.
std::vector<WideString> SplitHeaderEndTexts(WideView setting);
// The first position where needle occurs in text, each character matching
// either the needle's character or that of its upper-cased form (of the same
// length); -1 when there is none.
std::int32_t FindEitherCase(const char16_t* text, std::int32_t n, WideView needle, WideView needle_upper);
std::int32_t FindEitherCaseA(const char* text, std::int32_t n, std::string_view needle,
                             std::string_view needle_upper);

// --- allowed middle characters ---------------------------------------------------
// allowables holds the allowed characters in the buffer's own form: UTF-16
// units when utf16, otherwise bytes (one char16_t per byte value).
void HandleMiddleCharsInNumbers(bool utf16, bool allowed_in_numbers, const void* buffer, Word* kinds,
                                std::int32_t n, WideView allowables);
void HandleMiddleChars(const void* buffer, Word* kinds, WideView allowables, std::int32_t n, bool utf16,
                       bool extra_at_end, bool extra_at_start);

// --- punctuation between letters or digits ------------------------------------------
// Blanks (turns into a space in the buffer; the kinds are left as they are)
// every character of kind punctuation, not a tag or marker, that stands
// between two letters or digits: "don't" is counted as "don t". Eight kinds
// at a time where SSE2 is there; the result is always that of the scalar
// form.
void BlankMidWordPunctuation(void* buffer, const Word* kinds, std::int32_t n, bool utf16);
// The same one kind at a time, from position from on: the reference of the
// vector form and its tail.
void BlankMidWordPunctuationScalar(void* buffer, const Word* kinds, std::int32_t n, bool utf16, std::int32_t from = 1);

}  // namespace cv7
