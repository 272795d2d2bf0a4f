/*
 * Checks locale-aware comparison, sort keys, case mapping and the lookups that start from a
 * numeric locale id. CompareStringLocale is held against fixed orders, CollationKey against
 * CompareStringLocale over pairs of words, and the simple case tables against ICU's own answers. A
 * collator is chosen by locale and flags and is shared between callers and threads. The locale
 * lookups turn an id into a name, an ICU locale, a code page, a writing direction and a
 * combining-mark answer, with set results for ids they don't know.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/collation.h"
#include "platform/icu_char_rules.h"
#include "platform/locales.h"

namespace cv7 {
namespace {

using Words = std::vector<WideString>;

// The English and Swedish orders below list these same 27 words, so a word added here needs a
// place in both. The list mixes case, accents, digits, spaces and punctuation so that neighbours
// are told apart by different rules.
const Words kWords = {u"zoo",   u"Z\u00FCrich", u"apple",  u"Apple",       u"APPLE",       u"\u00E4pple",
                      u"\u00E5ngstr\u00F6m",    u"co-op",  u"coop",        u"coin",        u"can't",
                      u"cant",  u"Cant",        u"r\u00E9sum\u00E9",       u"resume",      u"Resume",
                      u"1st",   u"10",          u"9",      u"hello world", u"hello-world", u"helloworld",
                      u"\u00F6l", u"a",         u"eclair", u"\u00C9clair", u"zebra"};

// Takes the words by value and sorts the copy, so the shared list stays untouched. The sort is
// stable: words that compare equal keep their input order, which lets a result be matched against
// one exact list.
Words Sorted(LCID lcid, Words words, std::uint32_t flags = 0) {
  std::stable_sort(words.begin(), words.end(),
                   [&](const WideString& a, const WideString& b) { return CompareStringLocale(lcid, a, b, flags) < 0; });
  return words;
}

TEST(Collation, EnglishOrder) {
  // An accent outweighs case, so apple, Apple and APPLE all come before the word with a-umlaut,
  // and both plain spellings of resume come before the accented one. Punctuation only breaks ties:
  // can't sits right before cant, and co-op right before coop, yet both follow coin. Digits
  // compare one by one, which puts 10 before 9.
  const Words expected = {u"10",     u"1st",         u"9",           u"a",          u"\u00E5ngstr\u00F6m",
                          u"apple",  u"Apple",       u"APPLE",       u"\u00E4pple", u"can't",
                          u"cant",   u"Cant",        u"coin",        u"co-op",      u"coop",
                          u"eclair", u"\u00C9clair", u"hello world", u"hello-world", u"helloworld",
                          u"\u00F6l", u"resume",     u"Resume",      u"r\u00E9sum\u00E9", u"zebra",
                          u"zoo",    u"Z\u00FCrich"};
  EXPECT_EQ(Sorted(1033, kWords), expected);
  EXPECT_EQ(Sorted(0x7F, kWords), expected);  // unknown language: the root order
}

TEST(Collation, SwedishLettersFollowZ) {
  // The words that start with a-ring, a-umlaut and o-umlaut leave their English places under a and
  // o and close the list, in that order. Accents on other letters keep their small weight, so the
  // accented resume still follows Resume.
  const Words expected = {u"10",          u"1st",        u"9",           u"a",          u"apple",
                          u"Apple",       u"APPLE",      u"can't",       u"cant",       u"Cant",
                          u"coin",        u"co-op",      u"coop",        u"eclair",     u"\u00C9clair",
                          u"hello world", u"hello-world", u"helloworld", u"resume",     u"Resume",
                          u"r\u00E9sum\u00E9",           u"zebra",       u"zoo",        u"Z\u00FCrich",
                          u"\u00E5ngstr\u00F6m",         u"\u00E4pple",  u"\u00F6l"};
  EXPECT_EQ(Sorted(1053, kWords), expected);
}

TEST(Collation, SortVariants) {
  // German phone-book order reads a-umlaut as "ae".
  const Words german = {u"\u00E4pple", u"apple", u"az"};
  // 0x10407 is 1031 (0x0407) with a sort variant in the bits above the low sixteen. Under plain
  // 1031 the umlaut is a mere accent, so its word follows apple; read as "ae" it comes before "ap"
  // and leads the list.
  EXPECT_EQ(Sorted(1031, german), (Words{u"apple", u"\u00E4pple", u"az"}));
  EXPECT_EQ(Sorted(0x10407, german), (Words{u"\u00E4pple", u"apple", u"az"}));
  // Traditional Spanish sorts "ch" and "ll" as letters of their own.
  const Words spanish = {u"llama", u"luz", u"chico", u"cuna", u"\u00F1u", u"nube", u"oso"};
  // 3082 and 1034 both name Spanish in Spain and differ in sort order. With 1034, "ch" comes after
  // the other words in c, so cuna precedes chico, and "ll" after the other words in l, so luz
  // precedes llama. The n with tilde follows n in both.
  EXPECT_EQ(Sorted(3082, spanish), (Words{u"chico", u"cuna", u"llama", u"luz", u"nube", u"\u00F1u", u"oso"}));
  EXPECT_EQ(Sorted(1034, spanish), (Words{u"cuna", u"chico", u"luz", u"llama", u"nube", u"\u00F1u", u"oso"}));
}

TEST(Collation, FlagsAndEquality) {
  // By default co-op is weighed as coop, so it follows coin, because o comes after i.
  // SORT_STRINGSORT makes the hyphen count in its own place, before the letters, and the result
  // flips to -1. Ignoring case still leaves the hyphen as a tie-break against coop, while
  // NORM_IGNORESYMBOLS removes it and gives 0. SORT_DIGITSASNUMBERS turns 10 against 9 from -1
  // into 1.
  const struct {
    LCID lcid;
    WideString a, b;
    std::uint32_t flags;
    int expected;
  } cases[] = {
      {1033, u"apple", u"Apple", 0, -1},
      {1033, u"Apple", u"apple", 0, 1},
      {1033, u"apple", u"apple", 0, 0},
      {1033, u"e\u0301", u"\u00E9", 0, 0},  // canonically equivalent: equal, no tie-break
      {1033, u"co-op", u"coop", 0, -1},     // punctuation decides only at the end
      {1033, u"co-op", u"coin", 0, 1},
      {1033, u"co-op", u"coin", SORT_STRINGSORT, -1},
      {1033, u"co-op", u"CO-OP", NORM_IGNORECASE, 0},
      {1033, u"co-op", u"coop", NORM_IGNORECASE, -1},
      {1033, u"Stra\u00DFe", u"STRA\u1E9EE", NORM_IGNORECASE, 0},
      {1033, u"co-op", u"coop", NORM_IGNORESYMBOLS, 0},
      {1033, u"$5", u"5", NORM_IGNORESYMBOLS, 0},
      {1033, u"a+b \u00A9", u"ab", NORM_IGNORESYMBOLS, 0},
      {1033, u"r\u00E9sum\u00E9", u"resume", NORM_IGNORENONSPACE, 0},
      {1033, u"Resume", u"resume", NORM_IGNORENONSPACE, 1},
      {1033, u"R\u00E9sum\u00E9", u"resume", NORM_IGNORENONSPACE | NORM_IGNORECASE, 0},
      {1033, u"10", u"9", 0, -1},
      {1033, u"10", u"9", SORT_DIGITSASNUMBERS, 1},
      {1033, u"\u0131", u"I", NORM_IGNORECASE, 1},  // dotless i is its own letter
      {1055, u"\u0131", u"I", NORM_IGNORECASE, 0},  // but the lower case of I in Turkish
      {1055, u"i", u"\u0130", NORM_IGNORECASE, 0},
      {1055, u"i", u"I", NORM_IGNORECASE, 1},
      {1053, u"\u00E4", u"z", 0, 1},
      {1033, u"\u00E4", u"z", 0, -1},
      {0x041D, u"", u"a", 0, -1},
  };
  for (const auto& c : cases) {
    // Subtracting the array from the element's address gives the row number, which works only
    // because c is a reference into the array.
    EXPECT_EQ(CompareStringLocale(c.lcid, c.a, c.b, c.flags), c.expected)
        << c.lcid << " flags " << c.flags << " case " << (&c - cases);
  }
}

TEST(Collation, KeysOrderExactlyAsComparisons) {
  for (LCID lcid : {1033u, 1053u, 1055u}) {
    for (std::uint32_t flags : {0u, NORM_IGNORECASE, NORM_IGNORENONSPACE, NORM_IGNORESYMBOLS, SORT_STRINGSORT,
                                NORM_IGNORECASE | NORM_IGNORENONSPACE}) {
      Words words = kWords;
      // Adds a decomposed accent and the empty string, two inputs that the word list lacks.
      words.push_back(u"e\u0301clair");
      words.push_back(u"");
      std::vector<std::string> keys;
      for (const WideString& w : words) keys.push_back(CollationKey(lcid, w, flags));
      // Takes each pair in both orders and each word with itself, so the comparison must also
      // change sign when its arguments are swapped, and must give 0 exactly where the keys are
      // equal.
      for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t j = 0; j < words.size(); ++j) {
          // Keys are ordered as plain byte strings. std::string compares its chars as unsigned, so
          // bytes from 0x80 up sort above the lower ones, as they would with memcmp.
          const int by_key = keys[i] < keys[j] ? -1 : (keys[j] < keys[i] ? 1 : 0);
          ASSERT_EQ(by_key, CompareStringLocale(lcid, words[i], words[j], flags))
              << lcid << " flags " << flags << " " << i << " " << j;
        }
      }
    }
  }
}

TEST(Collation, SingleByteTextInItsCodePage) {
  // The bytes have to be decoded before they are compared: 0xE4 is a-umlaut in 1252, which follows
  // z in Swedish but sorts with a in English.
  EXPECT_EQ(CompareStringLocale(1053, 1252, "\xE4pple", "zoo"), 1);
  EXPECT_EQ(CompareStringLocale(1033, 1252, "\xE4pple", "zoo"), -1);
  // In 1251 these two bytes are the small and the capital form of one letter, so they are equal
  // once case is ignored.
  EXPECT_EQ(CompareStringLocale(1049, 1251, "\xE0", "\xC0", NORM_IGNORECASE), 0);
  EXPECT_EQ(CollationKey(1033, 1252, "caf\xE9"), CollationKey(1033, u"caf\u00E9"));
}

TEST(Collation, SharedCollatorsAcrossThreads) {
  // Keeps the address, because the checks below are about identity: settings that mean the same
  // must give the same collator object, not an equal copy.
  const LocaleCollator* first = &CollatorFor(1053, NORM_IGNORECASE);
  EXPECT_EQ(&CollatorFor(1053, NORM_IGNORECASE | 0x40000000), first);  // unknown bits ignored
  EXPECT_EQ(&CollatorFor(LOCALE_USER_DEFAULT), &CollatorFor(1033));
  // The preset 99 can't be taken for the expected 400, so a thread that never stored its sum would
  // show.
  std::vector<int> results(6, 99);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] {
      int sum = 0;
      // In Swedish the first word follows zebra, so each comparison gives 1 and adds 2, and 200
      // rounds make 400. A single wrong answer from the shared collator would change the sum.
      for (int k = 0; k < 200; ++k) sum += CompareStringLocale(1053, u"\u00F6l", u"zebra") + 1;
      results[i] = sum;
    });
  for (std::thread& t : threads) t.join();
  for (int r : results) EXPECT_EQ(r, 400);
}

TEST(CaseMapping, LocaleAndSimpleForms) {
  EXPECT_EQ(UpperCaseLocale(1055, u"istanbul \u0131"), u"\u0130STANBUL I");
  EXPECT_EQ(UpperCaseLocale(1033, u"istanbul \u0131"), u"ISTANBUL I");
  EXPECT_EQ(LowerCaseLocale(1055, u"I\u0130"), u"\u0131i");
  // Whole-string mapping may lengthen the text: six units become seven here, because sharp s turns
  // into SS.
  EXPECT_EQ(UpperCaseLocale(1031, u"stra\u00DFe"), u"STRASSE");
  EXPECT_EQ(LowerCaseLocale(0x7F, u"\u00C9T\u00C9"), u"\u00E9t\u00E9");

  // The per-unit functions can return only one unit, so sharp s, whose capital is two letters,
  // maps to itself. U+01C5 is a title-case form whose upper and lower case both differ from it,
  // and a lone surrogate comes back unchanged.
  const struct {
    char16_t c, upper, lower;
  } units[] = {
      {u'a', u'A', u'a'},           {u'\u00E9', u'\u00C9', u'\u00E9'}, {u'\u00DF', u'\u00DF', u'\u00DF'},
      {u'\u0436', u'\u0416', u'\u0436'}, {u'\u01C5', u'\u01C4', u'\u01C6'}, {u'1', u'1', u'1'},
      {char16_t(0xD801), char16_t(0xD801), char16_t(0xD801)},
  };
  for (const auto& u : units) {
    EXPECT_EQ(UpperCaseChar(u.c), u.upper) << int(u.c);
    EXPECT_EQ(LowerCaseChar(u.c), u.lower) << int(u.c);
  }
  WideString text = u"Caf\u00E9";
  // Writes into the string's own buffer, so this form relies on the one-to-one mapping that keeps
  // the length.
  UpperCaseInPlace(text.data(), text.size());
  EXPECT_EQ(text, u"CAF\u00C9");
}

// The simple cases are tables made when the library is built; they must be
// what ICU in this process answers for every unit.
TEST(CaseMapping, BuiltTablesAreIcusAnswerForEveryBmpUnit) {
  int differing = 0;
  // UChar32 is wide enough to reach 0x10000 and end the loop; a char16_t would wrap round to 0.
  for (UChar32 c = 0; c < 0x10000; ++c) {
    const auto unit = static_cast<char16_t>(c);
    if (UpperCaseChar(unit) == UpperCaseFromIcu(c) && LowerCaseChar(unit) == LowerCaseFromIcu(c)) continue;
    // Prints only the first ten differences but goes on counting, so a wholesale mismatch doesn't
    // flood the log and the final check still reports the total.
    if (++differing <= 10)
      ADD_FAILURE() << "U+" << std::hex << c << ": upper " << int(UpperCaseChar(unit)) << " / ICU "
                    << int(UpperCaseFromIcu(c)) << ", lower " << int(LowerCaseChar(unit)) << " / ICU "
                    << int(LowerCaseFromIcu(c));
  }
  EXPECT_EQ(differing, 0);
}

TEST(CaseMapping, SingleByteKeepsLength) {
  EXPECT_EQ(UpperCaseLocaleAnsi(1055, 1254, "i\xFD"), "\xDDI");
  // Sharp s stays as it is, since SS would add a byte. The literals are split because a following
  // e or E is a hex digit and would be read as part of the escape; the b in the Shift-JIS case is
  // split off for the same reason.
  EXPECT_EQ(UpperCaseLocaleAnsi(1033, 1252, "stra\xDF" "e \xE9"), "STRA\xDF" "E \xC9");
  EXPECT_EQ(LowerCaseLocaleAnsi(1049, 1251, "\xC0\xC1Z"), "\xE0\xE1z");
  // A Shift-JIS trail byte that looks like 'a' is not touched.
  EXPECT_EQ(UpperCaseLocaleAnsi(1041, 932, "a\x82\x61" "b"), "A\x82\x61" "B");
}

// --- locale identifiers ----------------------------------------------------------------

TEST(Locales, NamesOfCommonLocaleIds) {
  // An id holds the language in its low ten bits and the sublanguage in the next six. 0x7C09 is
  // thus language 9, English, with sublanguage 0x1F, which is unknown, so only "en" is left. 1034
  // and 3082 share one name, which matters for the way back from name to id.
  const struct {
    LCID id;
    const char* name;
  } cases[] = {
      {1033, "en-US"}, {2057, "en-GB"}, {1031, "de-DE"}, {1036, "fr-FR"}, {1034, "es-ES"}, {3082, "es-ES"},
      {1040, "it-IT"}, {1043, "nl-NL"}, {1046, "pt-BR"}, {2070, "pt-PT"}, {1049, "ru-RU"}, {1053, "sv-SE"},
      {1030, "da-DK"}, {1044, "nb-NO"}, {1035, "fi-FI"}, {1045, "pl-PL"}, {1029, "cs-CZ"}, {1038, "hu-HU"},
      {1055, "tr-TR"}, {1032, "el-GR"}, {1037, "he-IL"}, {1025, "ar-SA"}, {1041, "ja-JP"}, {1042, "ko-KR"},
      {2052, "zh-CN"}, {1028, "zh-TW"}, {1054, "th-TH"}, {1081, "hi-IN"}, {1048, "ro-RO"}, {1050, "hr-HR"},
      {1058, "uk-UA"}, {1026, "bg-BG"}, {1051, "sk-SK"}, {1060, "sl-SI"}, {1061, "et-EE"}, {1062, "lv-LV"},
      {1063, "lt-LT"}, {1057, "id-ID"}, {1066, "vi-VN"}, {1086, "ms-MY"}, {1027, "ca-ES"}, {1069, "eu-ES"},
      {1110, "gl-ES"}, {1106, "cy-GB"}, {2108, "ga-IE"}, {1039, "is-IS"}, {1052, "sq-AL"},
      // Fallbacks: sort variant dropped, unknown sublanguage, defaults, unknown language.
      {0x10407, "de-DE"}, {0x7C09, "en"}, {LOCALE_USER_DEFAULT, "en-US"}, {LOCALE_NEUTRAL, "en-US"},
      {LOCALE_INVARIANT, ""}, {0x03FF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleNameFromLCID(c.id), c.name) << c.id;
}

TEST(Locales, NameLookupRoundTrips) {
  for (LCID id : KnownLCIDs()) {
    const LCID back = LCIDFromLocaleName(LocaleNameFromLCID(id));
    // Variants that share a name come back as their main locale id.
    const LCID main = (id & 0xFFFF) == 0x040A ? 0x0C0A : (id & 0xFFFF);
    // 0x040A (1034) has the name es-ES like 0x0C0A (3082), and the name leads back to the latter.
    // Other ids must return with only their bits above the low sixteen lost.
    EXPECT_EQ(back, main) << std::hex << id;
    EXPECT_FALSE(LanguageNameFromLCID(id).empty()) << std::hex << id;
  }
  // Name lookup accepts other letter case, an underscore in place of the hyphen and a bare
  // language; a name it can't place gives 0.
  EXPECT_EQ(LCIDFromLocaleName("SV_se"), 1053u);
  EXPECT_EQ(LCIDFromLocaleName("sv"), 1053u);
  EXPECT_EQ(LCIDFromLocaleName("es-ES"), 3082u);
  EXPECT_EQ(LCIDFromLocaleName("xx-YY"), 0u);
  EXPECT_EQ(LCIDFromLocaleName(""), 0u);
}

TEST(Locales, DisplayNamesCodePagesAndDirection) {
  EXPECT_EQ(LanguageNameFromLCID(1053), u"Swedish");
  // The sublanguage is unknown, but the low ten bits are 7, so the language is still found.
  EXPECT_EQ(LanguageNameFromLCID(0x7C07), u"German");
  EXPECT_EQ(LocaleDisplayNameFromLCID(1033), u"English (United States)");
  EXPECT_EQ(LanguageNameFromLCID(0x03FF), u"");
  // The ICU name keeps what the plain name loses: 1034 and 3082 are both es-ES, and the collation
  // keyword carries the traditional order.
  EXPECT_EQ(IcuLocaleFromLCID(1034), "es_ES@collation=traditional");
  EXPECT_EQ(IcuLocaleFromLCID(0x03FF), "");

  // 0x081A and 0x0C1A have the same language bits, 0x1A, yet need 1250 and 1251, so the language
  // alone can't decide the code page. 0 stands for no ANSI code page, as for Hindi, and is also
  // the answer for an unknown id.
  const struct {
    LCID id;
    std::uint16_t code_page;
    bool rtl;
  } cases[] = {
      {1033, 1252, false}, {1049, 1251, false}, {1029, 1250, false}, {1032, 1253, false}, {1055, 1254, false},
      {1037, 1255, true},  {1025, 1256, true},  {1065, 1256, true},  {1061, 1257, false}, {1066, 1258, false},
      {1054, 874, false},  {1041, 932, false},  {2052, 936, false},  {1042, 949, false},  {1028, 950, false},
      {0x081A, 1250, false}, {0x0C1A, 1251, false}, {1081, 0, false}, {0x03FF, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCodePageFromLCID(c.id), c.code_page) << c.id;
    EXPECT_EQ(IsRightToLeftLCID(c.id), c.rtl) << c.id;
  }
}

// Languages commonly written with combining marks, by script, against
// languages whose letters come precomposed (accents included) and the
// locales that stand for others.
TEST(Locales, LanguagesWrittenWithCombiningMarks) {
  // Some ids aren't plain language and country pairs: 0x006A has no sublanguage, and 0x1041E is
  // 0x041E with a sort variant on top. Both must still be recognised by their language.
  const struct {
    LCID id;
    bool combining;
    const char* what;
  } cases[] = {
      {0x042A, true, "Vietnamese"},        {0x006A, true, "Yoruba, bare language"},
      {0x0401, true, "Arabic"},            {0x0C01, true, "Arabic (Egypt)"},
      {0x040D, true, "Hebrew"},            {0x043D, true, "Yiddish"},
      {0x0429, true, "Persian"},           {0x0420, true, "Urdu"},
      {0x0465, true, "Divehi"},            {0x045A, true, "Syriac"},
      {0x0439, true, "Hindi"},             {0x0445, true, "Bengali"},
      {0x0446, true, "Punjabi"},           {0x0846, true, "Punjabi (Pakistan)"},
      {0x0449, true, "Tamil"},             {0x045B, true, "Sinhala"},
      {0x041E, true, "Thai"},              {0x0454, true, "Lao"},
      {0x0453, true, "Khmer"},             {0x0455, true, "Burmese"},
      {0x0451, true, "Tibetan"},           {0x0412, true, "Korean"},
      {0x1041E, true, "Thai, sort variant"},
      {0x0409, false, "English"},          {0x040C, false, "French"},
      {0x0405, false, "Czech"},            {0x0419, false, "Russian"},
      {0x0408, false, "Greek"},            {0x0411, false, "Japanese"},
      {0x0804, false, "Chinese"},          {0x0437, false, "Georgian"},
      {0x042B, false, "Armenian"},         {0x045E, false, "Amharic"},
      {0x0418, false, "Romanian"},         {0x041F, false, "Turkish"},
      {LOCALE_NEUTRAL, false, "the default, English"},
      {LOCALE_USER_DEFAULT, false, "the user default, English"},
      {LOCALE_INVARIANT, false, "invariant"},
      {0x03FF, false, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageHasCombiningCharacters(c.id), c.combining) << c.what;
}

}  // namespace
}  // namespace cv7
