#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "wordlist/word_number_table.h"

namespace cv7 {
namespace {

// Words that stress the table: the empty word, words one unit apart, the
// same units at other lengths, long words, units beyond a single byte (for
// UTF-16 words) and zero units.
template <typename Unit>
std::basic_string<Unit> WordOf(std::mt19937& rng) {
  static const Unit kUnits[] = {Unit('a'), Unit('b'), static_cast<Unit>(0xE9), static_cast<Unit>(0x4E00),
                                Unit(0),   Unit('z')};
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> unit(0, 5);
  std::basic_string<Unit> w(static_cast<std::size_t>(length(rng) % (rng() % 4 == 0 ? 41 : 6)), Unit('a'));
  for (Unit& c : w) c = kUnits[unit(rng)];
  return w;
}

// Against an ordinary map: every word added answers the number it was
// first added with, through the table's growth, and nothing else is found;
// emptied, the table answers nothing and takes new numbers.
template <typename Unit>
void ExpectTheAnswersOfAMap() {
  using Word = std::basic_string<Unit>;
  std::mt19937 rng(7);
  TUnitsNumberTable<Unit> table;
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(table.Find(Word(1, Unit('a'))), table.kNone);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::map<Word, std::uint32_t> oracle;
    for (std::uint32_t n = 0; n < 20000; ++n) {
      const Word w = WordOf<Unit>(rng);
      oracle.emplace(w, n + 100000 * round);
      table.Add(w, n + 100000 * round);
    }
    EXPECT_EQ(table.Size(), oracle.size());
    for (const auto& [w, n] : oracle) ASSERT_EQ(table.Find(w), n) << w.size();
    for (int k = 0; k < 2000; ++k) {
      const Word w = WordOf<Unit>(rng) + Unit('q');
      if (!oracle.contains(w)) {
        ASSERT_EQ(table.Find(w), table.kNone);
      }
    }
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(oracle.begin()->first), table.kNone);
  }
}

TEST(WordNumberTable, AnswersWhatAMapAnswers) {
  {
    SCOPED_TRACE("UTF-16 words");
    ExpectTheAnswersOfAMap<char16_t>();
  }
  {
    SCOPED_TRACE("collation keys");
    ExpectTheAnswersOfAMap<char>();
  }
}

}  // namespace
}  // namespace cv7
