#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/char_types.h"
#include "platform/icu_char_rules.h"

namespace cv7 {
namespace {

constexpr std::uint16_t U = C1_UPPER, L = C1_LOWER, D = C1_DIGIT, S = C1_SPACE, P = C1_PUNCT, C = C1_CNTRL,
                        B = C1_BLANK, X = C1_XDIGIT, A = C1_ALPHA, DEF = C1_DEFINED;

struct CharCase {
  char16_t c;
  std::uint16_t bits;
};

// The golden table: exact bits per character.
const CharCase kGolden[] = {
    {u'A', U | X | A | DEF},      // 0x0381
    {u'F', U | X | A | DEF},
    {u'G', U | A | DEF},          // 0x0301
    {u'a', L | X | A | DEF},      // 0x0382
    {u'z', L | A | DEF},          // 0x0302
    {u'\u00C9', U | A | DEF},     // É
    {u'\u00E9', L | A | DEF},     // é
    {u'\u00DF', L | A | DEF},     // ß
    {u'\u01C5', U | A | DEF},     // Dž (title case)
    {u'\u0391', U | A | DEF},     // Greek Alpha
    {u'\u03C9', L | A | DEF},     // Greek omega
    {u'\u0416', U | A | DEF},     // Cyrillic Zhe
    {u'\u0436', L | A | DEF},     // Cyrillic zhe
    {u'\u0627', A | DEF},         // Arabic alef (Lo)
    {u'\u05D0', A | DEF},         // Hebrew alef
    {u'\u4E00', A | DEF},         // CJK ideograph
    {u'\u3042', A | DEF},         // Hiragana a
    {u'\u02BC', A | DEF},         // modifier letter apostrophe (Lm)
    {u'\u2160', A | DEF},         // Roman numeral one (Nl)
    {u'0', D | X | DEF},          // 0x0284
    {u'9', D | X | DEF},
    {u'\u0660', D | DEF},         // Arabic-Indic zero
    {u'\u0966', D | DEF},         // Devanagari zero
    {u'\uFF10', D | DEF},         // fullwidth zero: a digit, not a hex digit
    {u'\u00BD', P | DEF},         // ½ (No)
    {u'\u00B2', P | DEF},         // superscript two (No)
    {u'.', P | DEF},              // 0x0210
    {u',', P | DEF},
    {u'-', P | DEF},
    {u'\'', P | DEF},
    {u'_', P | DEF},
    {u'$', P | DEF},
    {u'+', P | DEF},
    {u'\u00A9', P | DEF},         // ©
    {u'\u20AC', P | DEF},         // €
    {u'\u2019', P | DEF},         // right single quotation mark
    {u'\uFFFD', P | DEF},
    {u' ', S | B | DEF},          // 0x0248
    {u'\u00A0', S | B | DEF},     // no-break space
    {u'\u3000', S | B | DEF},     // ideographic space
    {u'\t', S | C | B | DEF},     // 0x0268
    {u'\n', S | C | DEF},         // 0x0228
    {u'\r', S | C | DEF},
    {u'\v', S | C | DEF},
    {u'\f', S | C | DEF},
    {u'\u0085', S | C | DEF},     // next line
    {u'\u2028', S | DEF},         // line separator (Zl)
    {u'\u0000', C | DEF},
    {u'\u0001', C | DEF},         // 0x0220
    {u'\u007F', C | DEF},
    {u'\u00AD', C | DEF},         // soft hyphen (Cf)
    {u'\u200D', C | DEF},         // zero-width joiner (Cf)
    {u'\uFEFF', C | DEF},         // byte-order mark (Cf)
    {u'\u0301', A | DEF},         // combining acute (Mn)
    {u'\u093F', A | DEF},         // Devanagari vowel sign i (Mc)
    {u'\uE000', DEF},             // private use
    {u'\u0378', 0},               // unassigned
    {u'\uFFFF', 0},               // noncharacter
    {char16_t(0xD800), 0},        // lone surrogates
    {char16_t(0xDFFF), 0},
};

TEST(CharType1, GoldenTable) {
  for (const CharCase& c : kGolden) EXPECT_EQ(CharType1(c.c), c.bits) << std::hex << "U+" << int(c.c);
}

// The table is made when the library is built; it must be what ICU in this
// process answers for every unit, surrogates and noncharacters included.
TEST(CharType1, BuiltTableIsIcusAnswerForEveryBmpUnit) {
  const std::uint16_t* table = CharType1Table();
  int differing = 0;
  for (UChar32 c = 0; c < 0x10000; ++c) {
    if (table[c] == CharType1FromIcu(c)) continue;
    if (++differing <= 10)
      ADD_FAILURE() << "U+" << std::hex << c << ": table " << table[c] << ", ICU " << CharType1FromIcu(c);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(CharType1OfCodePoint(0x1D400), CharType1FromIcu(0x1D400));  // mathematical bold A, asked of ICU
}

TEST(CharType1, TextClassifiesSurrogatePairsAsTheirCharacter) {
  // CJK extension B ideograph, an emoji, then a lone high and a lone low surrogate.
  const std::u16string text = std::u16string(u"a\U00020000\U0001F600") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
  std::vector<std::uint16_t> out(text.size(), 0xFFFF);
  CharTypes1(text.data(), text.size(), out.data());
  const std::vector<std::uint16_t> expected = {L | X | A | DEF, A | DEF, A | DEF, P | DEF, P | DEF, 0, L | X | A | DEF, 0};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(CharType1OfCodePoint(0x20000), A | DEF);
  EXPECT_EQ(CharType1OfCodePoint(0x110000), 0);
}

TEST(CharType1, SingleByteTextUsesItsCodePage) {
  const struct {
    std::uint16_t code_page;
    std::string bytes;
    std::vector<std::uint16_t> expected;
  } cases[] = {
      {1252, "\x80\xC9\xE9 1", {P | DEF, U | A | DEF, L | A | DEF, S | B | DEF, D | X | DEF}},
      {1251, "\xC0\xFF", {U | A | DEF, L | A | DEF}},
      {850, "\x82\xFF", {L | A | DEF, S | B | DEF}},  // 0xFF is the no-break space in 850
      {1253, "\xD2", {P | DEF}},                      // undefined byte reads as U+FFFD
      // Every byte of a multi-byte character gets the character's class.
      {932, "\x93\xFA" "a", {A | DEF, A | DEF, L | X | A | DEF}},
      {932, "a\x93", {L | X | A | DEF, P | DEF}},  // lead byte without its trail
      {65001, "\xC3\xA9" "1\xE2\x82\xAC", {L | A | DEF, L | A | DEF, D | X | DEF, P | DEF, P | DEF, P | DEF}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> out(c.bytes.size(), 0xFFFF);
    CharTypes1Ansi(c.code_page, c.bytes.data(), c.bytes.size(), out.data());
    EXPECT_EQ(out, c.expected) << c.code_page;
  }
}

}  // namespace
}  // namespace cv7
