// Character classes in the CT_CTYPE1 form: one 16-bit set of C1_* bits per
// character, derived from the Unicode character database through ICU.
//
// The rules, by general category and property:
//   Lu, Lt              C1_UPPER | C1_ALPHA
//   Ll                  C1_LOWER | C1_ALPHA
//   Lm, Lo              C1_ALPHA
//   Mn, Mc, Me          C1_ALPHA   (combining marks are part of the letters
//                                   they sit on, so a word written with
//                                   combining accents, or with Indic or Thai
//                                   vowel signs, stays one word)
//   Nl                  C1_ALPHA   (letter numbers such as Roman numerals)
//   Nd                  C1_DIGIT   (ASCII and every other decimal digit)
//   No                  C1_PUNCT   (fractions, superscripts, circled numbers)
//   P*, S*              C1_PUNCT   (punctuation and symbols, "$", "+", "©")
//   Cc, Cf              C1_CNTRL   (control and invisible format characters)
//   Zs and TAB          C1_BLANK
//   White_Space         C1_SPACE   (TAB, LF, VT, FF, CR, NEL, U+0020, NBSP,
//                                   the other Zs, U+2028, U+2029)
//   0-9, A-F, a-f       C1_XDIGIT  (ASCII only)
//   any assigned code point (private use included) C1_DEFINED
// Unassigned code points and noncharacters give 0.
//
// Surrogates: a lone UTF-16 surrogate is not a character and gives 0. When
// a whole text is classified (CharTypes1), both units of a well-formed pair
// get the class of the supplementary character they encode.
//
// The class of every BMP unit is worked out from ICU when the library is
// built (platform/icu_char_rules.h) into a table of 65536 entries in its
// read-only data, so CharType1 is a single table read and no process pays
// for the table at start; only supplementary code points are asked of ICU.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cv7 {

constexpr std::uint16_t C1_UPPER = 0x0001;
constexpr std::uint16_t C1_LOWER = 0x0002;
constexpr std::uint16_t C1_DIGIT = 0x0004;
constexpr std::uint16_t C1_SPACE = 0x0008;
constexpr std::uint16_t C1_PUNCT = 0x0010;
constexpr std::uint16_t C1_CNTRL = 0x0020;
constexpr std::uint16_t C1_BLANK = 0x0040;
constexpr std::uint16_t C1_XDIGIT = 0x0080;
constexpr std::uint16_t C1_ALPHA = 0x0100;
constexpr std::uint16_t C1_DEFINED = 0x0200;

// The 65536-entry table of BMP classes.
const std::uint16_t* CharType1Table();

inline std::uint16_t CharType1(char16_t c) { return CharType1Table()[c]; }
// The class of any code point (supplementary ones included); 0 for values
// that are not code points.
std::uint16_t CharType1OfCodePoint(char32_t cp);

// One class per code unit of the text.
void CharTypes1(const char16_t* text, std::size_t n, std::uint16_t* out);
// One class per byte of text in a code page (0 and 1 mean the system and
// OEM code pages). In a multi-byte code page every byte of a character gets
// the character's class. Undefined bytes and ill-formed sequences read as
// U+FFFD, like the conversion does (C1_PUNCT | C1_DEFINED).
void CharTypes1Ansi(std::uint16_t code_page, const char* bytes, std::size_t n, std::uint16_t* out);

}  // namespace cv7
