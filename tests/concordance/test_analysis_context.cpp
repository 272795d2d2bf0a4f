#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concordance/analysis_context.h"
#include "platform/collation.h"
#include "platform/unicode.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

bool IsAsciiText(WideView text) {
  for (const char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// The locale's full upper case, or the one-unit mapping when that changes
// the length of the word or of any of its characters (capitalised alone):
// what the analyses compare words by.
WideString IcuCapitalised(WideView word, LCID lcid) {
  WideString upper = UpperCaseLocale(lcid, word);
  bool same_lengths = upper.size() == word.size();
  for (std::size_t i = 0; i < word.size() && same_lengths; ++i) {
    const bool pair = i + 1 < word.size() && IsHighSurrogate(word[i]) && IsLowSurrogate(word[i + 1]);
    const std::size_t n = pair ? 2 : 1;
    same_lengths = UpperCaseLocale(lcid, word.substr(i, n)).size() == n;
    i += n - 1;
  }
  if (same_lengths) return upper;
  upper = WideString(word);
  UpperCaseInPlace(upper.data(), upper.size());
  return upper;
}

TEST(CapitalisedWord, AgreesWithTheLocalesFullMappingForAsciiAndOtherText) {
  const std::vector<LCID> locales = {1033, 2057, 1031, 1036, 1055, 1068, 2092, 1032, 1063, 1043, 1067, 0, 0x7F};
  const std::vector<WideString> words = {u"",           u"light",        u"Lift-off 42! [i] {z} @`~",
                                         u"i",          u"I\u0131i",     u"stra\u00DFe",
                                         u"\u01C6dz",   u"\u03AC\u03C2", u"ij",
                                         u"\t\r\n azAZ"};
  for (const LCID lcid : locales)
    for (const WideString& word : words)
      EXPECT_EQ(CapitalisedWord(word, lcid), IcuCapitalised(word, lcid)) << "locale " << lcid;
}

TEST(CapitalisedWord, TurkicLocalesDotTheCapitalIOfAsciiText) {
  EXPECT_EQ(CapitalisedWord(u"light", 1033), u"LIGHT");
  EXPECT_EQ(CapitalisedWord(u"light", 1055), u"L\u0130GHT");  // Turkish
  EXPECT_EQ(CapitalisedWord(u"light", 1068), u"L\u0130GHT");  // Azeri (Latin)
  // A Turkish line after an English one, and back: the locale is not kept
  // from the call before.
  EXPECT_EQ(CapitalisedWord(u"i", 1033), u"I");
}

TEST(CapitalisedWord, ACapitalOfAnotherLengthNeverShiftsTheCharactersAfterIt) {
  // Sharp s grows to SS and Lithuanian drops the dot above after i: the
  // line keeps its length, but "OX" between them would move one place on.
  const WideString text = u"\u00DF ox i\u0307";
  ASSERT_EQ(UpperCaseLocale(1063, text).size(), text.size());
  WideString one_unit = text;
  UpperCaseInPlace(one_unit.data(), one_unit.size());
  const WideString upper = CapitalisedWord(text, 1063);
  EXPECT_EQ(upper, one_unit);
  EXPECT_EQ(upper.substr(2, 2), u"OX");
  EXPECT_EQ(CapitalisedWord(u"\u00E9t\u00E9", 1063), u"\u00C9T\u00C9") << "other text keeps the locale's mapping";
}

using analysis_test::AnalysisTest;
using analysis_test::Line;

class LineWords : public AnalysisTest {};

// Every position's word as the analyses had it: the whole line capitalised
// first, then the word cut from it (and looked up in the lemma list).
TEST_F(LineWords, EachPositionsWordIsCutFromTheWholeLineCapitalised) {
  owner.heads = {{u"DOGS", u"DOG"}, {u"\u00C9T\u00C9S", u"\u00C9T\u00C9"}};
  const std::vector<std::pair<WideString, std::int32_t>> texts = {
      {u"the quick dogs ran, past lazy dogs! and off into the night", 3},
      {u"dogs lead", 0},
      {u"big dogs", 1},
      {u"des \u00E9t\u00E9s chauds et des dogs", 1},
      {u"stra\u00DFe and dogs in it", 2},
  };
  for (const LCID lcid : {LCID{1033}, LCID{1055}, LCID{1036}}) {
    for (const auto& [text, node] : texts) {
      const TConcordEntryRec line = Line(text, node);
      TAnalysisContext context = Context();
      context.lcid = lcid;
      const WideString whole = CapitalisedWord(text, lcid);
      for (const bool keep_case : {false, true}) {
        const TLineWords words(context, line, keep_case);
        for (std::int32_t p = 0; p <= 101; ++p) {
          bool expected_lemma = false, lemma = false;
          const WideString expected = lines->WordAtPosition(line, keep_case ? text : whole, p, expected_lemma);
          EXPECT_EQ(words.At(p, lemma), expected) << "position " << p << " locale " << lcid << " keep " << keep_case;
          EXPECT_EQ(lemma, expected_lemma) << "position " << p;
        }
      }
    }
  }
  // The oracle itself sees the lemma: an upper-case look-up of "dogs".
  bool lemma = false;
  EXPECT_EQ(TLineWords(Context(), Line(u"big dogs ran", 0), false).At(51, lemma), u"DOG");
  EXPECT_TRUE(lemma);
}

// Lines kept as bytes of a single-byte code page, as UTF-8 bytes, or as
// UTF-16, with letters outside ASCII before, at and after the node: each
// position's word is the one cut from the whole line converted and
// capitalised, however few words are asked for and in what order.
TEST_F(LineWords, NarrowAndWideLinesGiveTheWordsOfTheWholeLine) {
  const std::vector<std::pair<WideString, std::int32_t>> texts = {
      {u"na\u00EFve caf\u00E9 dogs ran far", 2},
      {u"\u00E9t\u00E9 \u00E0 dogs", 2},
      {u"stra\u00DFe dogs \u00C0 la carte", 1},
      {u"plain dogs ran", 1},
  };
  struct Mode {
    bool unicode;
    std::uint16_t code_page;
  };
  for (const Mode mode : {Mode{true, 1252}, Mode{false, 1252}, Mode{false, 28591}, Mode{false, 65001}}) {
    const auto list = TConcordanceList::Make(&owner, mode.unicode, mode.code_page, 1033, 0);
    for (const LCID lcid : {LCID{1033}, LCID{1055}}) {
      for (const auto& [text, node] : texts) {
        TConcordEntryRec line = Line(text, node);
        line.conc_line = TConcordText::FromWide(text, mode.unicode, mode.code_page);
        if (mode.code_page == 65001 && !mode.unicode) {
          // UTF-8 units are not the line's positions: only an ASCII line
          // keeps them.
          if (!IsAsciiText(text)) continue;
        }
        TAnalysisContext context;
        context.lines = list.get();
        context.lcid = lcid;
        const WideString whole = CapitalisedWord(text, lcid);
        for (const bool keep_case : {false, true}) {
          // Forwards, backwards, and one position asked twice.
          for (const bool backwards : {false, true}) {
            const TLineWords words(context, line, keep_case);
            for (std::int32_t i = 0; i <= 102; ++i) {
              const std::int32_t p = i == 102 ? 50 : backwards ? 101 - i : i;
              bool expected_lemma = false, lemma = false;
              const WideString expected = list->WordAtPosition(line, keep_case ? text : whole, p, expected_lemma);
              EXPECT_EQ(words.At(p, lemma), expected)
                  << "position " << p << " code page " << mode.code_page << " unicode " << mode.unicode << " locale "
                  << lcid << " keep " << keep_case;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace cv7
