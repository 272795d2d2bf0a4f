// ASCII sort keys against the collator they stand in for: every text of a
// set, ordered by its key, must stand in the collator's order, neighbour by
// neighbour (equal keys exactly where the collator finds the texts equal).
// The sets: every text of up to three characters over an alphabet of each
// kind of ASCII character, and the words and lines of four books of the King
// James Bible.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "concordance/ascii_sort_keys.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr LCID kEnglish = 0x0409;
constexpr LCID kDanish = 0x0406;
constexpr LCID kLithuanian = 0x0427;

// Letters of both cases (y and z, where some locales move y), digits,
// spaces, punctuation, symbols and control characters.
const std::u16string kAlphabet = u"aAbByYzZ019 \t-'.,!?~$+^`_@|\x01\x7f";
const std::u16string kAlphabetWithNul = kAlphabet + std::u16string(1, u'\0');

std::vector<WideString> ShortTexts() {
  std::vector<WideString> texts(1);
  for (char16_t a : kAlphabetWithNul) {
    texts.push_back(WideString(1, a));
    for (char16_t b : kAlphabetWithNul) {
      texts.push_back(WideString{a, b});
      for (char16_t c : kAlphabetWithNul) texts.push_back(WideString{a, b, c});
    }
  }
  return texts;
}

// The books' lines, and their words as split at spaces (punctuation kept)
// and as runs of letters.
std::vector<WideString> BookTexts() {
  std::vector<WideString> texts;
  const fs::path dir = fs::path(CV7_TEST_DATA) / "concordance" / "kjv";
  for (const char* book : {"08_Ruth.txt", "33_Micah.txt", "49_Ephesians.txt", "62_1_John.txt"}) {
    std::ifstream in(dir / book, std::ios::binary);
    EXPECT_TRUE(in) << book;
    std::string line;
    while (std::getline(in, line)) {
      texts.push_back(Utf8ToUtf16(line));
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        texts.push_back(Utf8ToUtf16(word));
        std::string letters;
        for (char c : word + ' ') {
          if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            letters.push_back(c);
          } else if (!letters.empty()) {
            texts.push_back(Utf8ToUtf16(letters));
            letters.clear();
          }
        }
      }
    }
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

// The first neighbours, in key order, that the collator orders otherwise;
// empty when there are none.
std::string FirstDisagreement(const TAsciiSortKeys& table, LCID lcid, std::uint32_t flags,
                              const std::vector<WideString>& texts) {
  const LocaleCollator& collator = CollatorFor(lcid, flags);
  std::vector<std::string> keys(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!table.AppendKey(texts[i], keys[i])) return "no key for " + Utf16ToUtf8(texts[i]);
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const WideString& a = texts[order[i - 1]];
    const WideString& b = texts[order[i]];
    const int expected = keys[order[i - 1]] == keys[order[i]] ? 0 : -1;
    if (collator.Compare(a, b) != expected)
      return "\"" + Utf16ToUtf8(a) + "\" then \"" + Utf16ToUtf8(b) + "\": the collator says " +
             std::to_string(collator.Compare(a, b));
  }
  return std::string();
}

struct TableCase {
  LCID lcid;
  std::uint32_t flags;
  bool tabled;  // whether ASCII texts get keys of their own
};

TEST(AsciiSortKeys, OrderEveryShortTextAndEveryBookWordAsTheCollatorDoes) {
  const std::vector<TableCase> cases = {
      {kEnglish, 0, true},
      {kEnglish, NORM_IGNORECASE, true},
      {kEnglish, SORT_STRINGSORT, true},
      {kEnglish, SORT_STRINGSORT | NORM_IGNORECASE, true},
      {kEnglish, NORM_IGNORESYMBOLS, true},
      {kEnglish, NORM_IGNORENONSPACE, true},
      {kEnglish, NORM_IGNORENONSPACE | NORM_IGNORECASE, true},
      {LOCALE_USER_DEFAULT, 0, true},
      // Digit runs compared as numbers: no table of characters follows them.
      {kEnglish, SORT_DIGITSASNUMBERS, false},
      // "aa" is a letter of its own in Danish; y is an accented i in Lithuanian.
      {kDanish, 0, false},
      {kLithuanian, NORM_IGNORECASE, false},
  };
  const std::vector<WideString> short_texts = ShortTexts();
  const std::vector<WideString> book_texts = BookTexts();
  ASSERT_GT(book_texts.size(), 3000u);
  for (const TableCase& c : cases) {
    SCOPED_TRACE("locale " + std::to_string(c.lcid) + ", flags " + std::to_string(c.flags));
    const TAsciiSortKeys* table = TAsciiSortKeys::For(c.lcid, c.flags);
    ASSERT_EQ(table != nullptr, c.tabled);
    if (table == nullptr) continue;
    EXPECT_EQ(FirstDisagreement(*table, c.lcid, c.flags, short_texts), "");
    EXPECT_EQ(FirstDisagreement(*table, c.lcid, c.flags, book_texts), "");
  }
}

TEST(AsciiSortKeys, ATextBeyondAsciiGetsNoKeyAndLeavesTheKeyAsItWas) {
  const TAsciiSortKeys* table = TAsciiSortKeys::For(kEnglish, 0);
  ASSERT_NE(table, nullptr);
  for (const WideString& text : {WideString(u"caf\u00e9"), WideString(u"\u00e9"), WideString(u"a\u0301"),
                                 WideString(u"na\xefve"), WideString(u"\U0001F600")}) {
    std::string key = "kept";
    EXPECT_FALSE(table->AppendKey(text, key)) << Utf16ToUtf8(text);
    EXPECT_EQ(key, "kept");
  }
  std::string bytes_key = "kept";
  EXPECT_FALSE(table->AppendKey(std::string_view("caf\xe9"), bytes_key));
  EXPECT_EQ(bytes_key, "kept");
  // Bytes below 128 key as the same ASCII characters do.
  std::string from_units;
  std::string from_bytes;
  EXPECT_TRUE(table->AppendKey(WideView(u"Co-op 9"), from_units));
  EXPECT_TRUE(table->AppendKey(std::string_view("Co-op 9"), from_bytes));
  EXPECT_EQ(from_units, from_bytes);
}

TEST(AsciiSortKeys, CodePagesWhoseLowerHalfIsAscii) {
  EXPECT_TRUE(TAsciiSortKeys::CodePageKeepsAscii(1252));
  EXPECT_TRUE(TAsciiSortKeys::CodePageKeepsAscii(1257));
  EXPECT_TRUE(TAsciiSortKeys::CodePageKeepsAscii(28591));
}

}  // namespace
}  // namespace cv7
