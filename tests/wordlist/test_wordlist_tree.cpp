// The tokeniser and the word-counting tree, fed with prepared buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "platform/temp_folder.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_tree_support.h"

namespace cv7 {
namespace {

using namespace wltest;
namespace fs = std::filesystem;

class WordlistTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
  }
  void TearDown() override { SetAllDefaults(); }

  // A tree counting text 1, as the holder starts it.
  std::unique_ptr<TWordlistTree> NewTree(std::vector<std::int64_t> divisions = {}) {
    auto tree = std::make_unique<TWordlistTree>(host, std::move(divisions), TOne_text_stats_rec{});
    tree->Clearables.file_number = 1;
    return tree;
  }
  std::vector<WideString> Words() const {
    std::vector<WideString> out;
    for (const Row& r : host.sink.rows) out.push_back(r.w);
    return out;
  }

  FakeHost host;
};

// --- length rules ------------------------------------------------------------------------

struct LengthCase {
  const char16_t* text;
  bool exact;
  const char16_t* word;
  std::int32_t length_slot;  // word_lengths entry that counts it
};

class MaxLengthTest : public WordlistTreeTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(MaxLengthTest, CutsAfterMaximumMinusOneAndLeavesTheBufferAlone) {
  const LengthCase& c = GetParam();
  host.ws.SetMaxWordLength(5);
  SetExactWordLength(c.exact);
  for (bool unicode : {true, false}) {
    host.sink.rows.clear();
    auto tree = NewTree();
    const WideString text = WideString(c.text) + u" next";
    if (unicode) {
      Buffer b(text);
      const WideString before = b.text;
      b.Feed(*tree);
      EXPECT_EQ(b.text, before);
    } else {
      std::string narrow(text.begin(), text.end());
      BufferA b(narrow);
      const std::string before = b.text;
      b.Feed(*tree);
      EXPECT_EQ(b.text, before);
    }
    tree->Traverse();
    ASSERT_EQ(host.sink.rows.size(), 2u) << unicode;
    const WideString expected(c.word);
    if (unicode) {
      EXPECT_EQ(host.sink.rows[0].w, expected);
      EXPECT_EQ(host.sink.rows[1].w, u"next");
    } else {
      EXPECT_EQ(host.sink.rows[0].w_a, std::string(expected.begin(), expected.end()));
      EXPECT_EQ(host.sink.rows[1].w_a, "next");
    }
    EXPECT_EQ(tree->ftemp_stats.word_lengths[c.length_slot], 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, MaxLengthTest,
                         testing::Values(LengthCase{u"abcde", false, u"abcde", 5},
                                         LengthCase{u"abcdef", false, u"abcd+", 6},
                                         LengthCase{u"abcdefghij", false, u"abcd+", 10},
                                         LengthCase{u"abcdef", true, u"abcdef", 6}));

TEST_F(WordlistTreeTest, TooShortWordsLeaveTheCountsButNotTheTokenStatistics) {
  host.ws.SetMinWordLength(3);
  auto tree = NewTree();
  Buffer(u"an owl at dusk").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"dusk", u"owl"}));
  EXPECT_EQ(host.running, 2);
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 2);
  EXPECT_EQ(tree->Clearables.token_counter, 4);  // the type/token chunk still saw them
}

// A number shorter than the minimum leaves the word count once.
TEST_F(WordlistTreeTest, ShortNumberLeavesTheWordCountOnce) {
  host.ws.SetMinWordLength(3);
  host.ts.SetNumbersIncluded(false);
  auto tree = NewTree();
  Buffer(u"12 cats").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), std::vector<WideString>{u"cats"});
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 1);
  EXPECT_EQ(tree->Clearables.numbers_removed_count, 1);
  EXPECT_EQ(host.running, 1);
}

// --- numbers, case, running words --------------------------------------------------------

TEST_F(WordlistTreeTest, NumbersBecomeHashAndAreNotWordsOfTheText) {
  host.ts.SetNumbersIncluded(false);
  auto tree = NewTree();
  Buffer(u"IN 1999 AND 2000 or 3rd").Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 4u);
  EXPECT_EQ(Words(), (std::vector<WideString>{u"#", u"AND", u"IN", u"or"}));
  EXPECT_EQ(host.sink.rows[0].f, 3);  // "3rd" holds a digit
  EXPECT_EQ(host.running, 6);
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 3);
  EXPECT_EQ(tree->Clearables.numbers_removed_count, 3);
  EXPECT_EQ(tree->fOverall_Stats.types, 4);
  // The length table keeps the number's own length.
  EXPECT_EQ(tree->ftemp_stats.word_lengths[4], 2);
  EXPECT_EQ(tree->ftemp_stats.word_lengths[3], 2);
}

TEST_F(WordlistTreeTest, NumbersIncludedStayAsWritten) {
  auto tree = NewTree();
  Buffer(u"in 1999").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"1999", u"in"}));
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 2);
}

// --- word extents --------------------------------------------------------------------------

TEST_F(WordlistTreeTest, EndOfBufferEndsTheLastWord) {
  auto tree = NewTree();
  Buffer(u"hello world").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"hello", u"world"}));
  EXPECT_EQ(host.running, 2);
}

TEST_F(WordlistTreeTest, MiddleCharactersStayInTheWord) {
  struct Case {
    Word kind;
    std::int32_t length;
  };
  // Exactly C1_DEFINED counts in the length; a tag-marked character does
  // not, but neither loses the word's last character.
  for (const Case& c : {Case{C1_DEFINED, 5}, Case{0x0801, 4}}) {
    host = FakeHost();
    auto tree = NewTree();
    Buffer(u"don't go").Kind(3, c.kind).Feed(*tree);
    tree->Traverse();
    EXPECT_EQ(Words(), (std::vector<WideString>{u"don't", u"go"})) << c.kind;
    EXPECT_EQ(tree->ftemp_stats.word_lengths[c.length], 1) << c.kind;
  }
}

TEST_F(WordlistTreeTest, MiddleCharacterNeverBeginsAWord) {
  auto tree = NewTree();
  Buffer(u"'tis").Kind(0, C1_DEFINED).Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), std::vector<WideString>{u"tis"});
}

TEST_F(WordlistTreeTest, BlankedCharacterEndsTheStoredWord) {
  auto tree = NewTree();
  Buffer b(WideString(u"ab") + kBlankChar + u"cd x");
  b.Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"ab", u"x"}));
  EXPECT_EQ(tree->ftemp_stats.word_lengths[4], 1);  // all four letters count
}

// --- tags ------------------------------------------------------------------------------------

TEST_F(WordlistTreeTest, LeadingTagBecomesThePrefix) {
  auto tree = NewTree();
  Buffer(u"<N>dog <N>dog dog").Tag(0, 3).Tag(7, 3).Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 2u);
  EXPECT_EQ(host.sink.rows[0].w, u"dog");
  EXPECT_EQ(host.sink.rows[0].prefix, u"");
  EXPECT_EQ(host.sink.rows[0].f, 1);
  EXPECT_EQ(host.sink.rows[1].w, u"dog");
  EXPECT_EQ(host.sink.rows[1].prefix, u"<N>");
  EXPECT_EQ(host.sink.rows[1].f, 2);
  EXPECT_TRUE(tree->has_affixes);
  EXPECT_EQ(tree->ftemp_stats.word_lengths[3], 3);
}

TEST_F(WordlistTreeTest, TagTreatmentThreeCountsTheTag) {
  host.ts.SetTagTreatment(3);
  auto tree = NewTree();
  Buffer(u"<N>dog <V>run <N>cat").Tag(0, 3).Tag(7, 3, 2).Tag(14, 3).Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 2u);
  EXPECT_EQ(host.sink.rows[0].w, u"<N>");
  EXPECT_EQ(host.sink.rows[0].prefix, u"");
  EXPECT_EQ(host.sink.rows[0].f, 2);
  EXPECT_EQ(host.sink.rows[1].w, u"<V>");
}

TEST_F(WordlistTreeTest, OnlyTaggedTokensAreCountedWhenAsked) {
  host.ws.SetTaggedOnly(true);
  auto tree = NewTree();
  Buffer(u"<N>dog cat").Tag(0, 3).Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 1u);
  EXPECT_EQ(host.sink.rows[0].prefix, u"<N>");
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 2);  // "cat" is still a word of the text
}

TEST_F(WordlistTreeTest, TagWithoutClosingBracketIsKeptWithTheWord) {
  auto tree = NewTree();
  Buffer(u"<Ndog").Tag(0, 2).Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 1u);
  EXPECT_EQ(host.sink.rows[0].prefix, u"<Ndog");
  EXPECT_FALSE(tree->has_affixes);
}

// --- stop list ---------------------------------------------------------------------------------

TEST_F(WordlistTreeTest, ContinuousStopListDropsWordsButNotRunningWords) {
  const TestFolder dir("stop");
  const fs::path list = dir / "stop.txt";
  std::ofstream(list) << "THE\nA\n";
  ASSERT_TRUE(LoadedOne(0, list.u16string(), kStopListKind, {}, {}, 1033, 0, 0));
  SetContinuousStopListProcessing(true);
  host.stop_list = true;
  auto tree = NewTree();
  EXPECT_TRUE(tree->fcontinuous_stoplist_processing);
  Buffer(u"THE CAT SAT ON THE MAT").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"CAT", u"MAT", u"ON", u"SAT"}));
  EXPECT_EQ(host.running, 6);
  EXPECT_EQ(tree->Clearables.wd_contagems[0], 4);
  EXPECT_EQ(tree->Clearables.token_counter, 4);
  UnloadOne(0, kStopListKind);
}

TEST_F(WordlistTreeTest, StopListNeedsTheHolderToUseOne) {
  SetContinuousStopListProcessing(true);
  auto tree = NewTree();
  EXPECT_FALSE(tree->fcontinuous_stoplist_processing);
}

// --- markers -------------------------------------------------------------------------------------

struct MarkerCase {
  const char* name;
  WideString text;
  TTagsFoundArray found;  // markers 14..21 in the buffer
  std::int32_t sentences;
  float sentence_mean;
  std::int32_t paragraphs;
  std::int32_t headings;
};

class MarkerTest : public WordlistTreeTest, public testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, UnitsAreCountedAtTheirMarkers) {
  const MarkerCase& c = GetParam();
  auto tree = NewTree();
  tree->SetArrayOfTagsFound(c.found);
  Buffer(c.text).Feed(*tree);
  EXPECT_EQ(tree->ftemp_stats.sentences, c.sentences) << c.name;
  EXPECT_FLOAT_EQ(tree->ftemp_stats.sentence_mean, c.sentence_mean) << c.name;
  EXPECT_EQ(tree->ftemp_stats.paragraphs, c.paragraphs) << c.name;
  EXPECT_EQ(tree->ftemp_stats.headings, c.headings) << c.name;
  // The overall record follows the same units.
  EXPECT_EQ(tree->fOverall_Stats.sentences, c.sentences) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Units, MarkerTest,
    testing::Values(
        // Ends close sentences; a marker right after a word ends that word.
        MarkerCase{"ends", u"a b c" + Marker(15) + u" d e" + Marker(15) + kMarkerMore, {0, 2, 0, 0, 0, 0, 0, 0},
                   2, 2.5f, 0, 0},
        // With starts only, each start closes the sentence before it; the
        // last one stays open for the holder to close.
        MarkerCase{"starts only", Marker(14) + u"a b c " + Marker(14) + u"d e", {2, 0, 0, 0, 0, 0, 0, 0}, 1,
                   3.0f, 0, 0},
        // Starts are passed over when the buffer marks ends.
        MarkerCase{"starts with ends", Marker(14) + u"a b" + Marker(15) + Marker(14) + u"c" + Marker(15),
                   {2, 2, 0, 0, 0, 0, 0, 0}, 2, 1.5f, 0, 0},
        // Sentences inside a heading are not counted.
        MarkerCase{"heading", Marker(18) + u"Title words" + Marker(15) + Marker(19) + u" body" + Marker(15),
                   {0, 2, 0, 0, 1, 1, 0, 0}, 1, 1.0f, 0, 1},
        MarkerCase{"paragraphs", u"a b" + Marker(17) + u"c" + Marker(17), {0, 0, 0, 2, 0, 0, 0, 0}, 0, 0.0f,
                   2, 0}),
    [](const testing::TestParamInfo<MarkerCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(WordlistTreeTest, SentenceLengthsGiveMeanAndSumOfSquares) {
  auto tree = NewTree();
  tree->SetArrayOfTagsFound({0, 3, 0, 0, 0, 0, 0, 0});
  Buffer(u"a" + Marker(15) + u"a b c" + Marker(15) + u"a b" + Marker(15)).Feed(*tree);
  // Lengths 1, 3, 2: mean 2, squared deviations 0 + 2 + 0 (running form).
  EXPECT_EQ(tree->ftemp_stats.sentences, 3);
  EXPECT_FLOAT_EQ(tree->ftemp_stats.sentence_mean, 2.0f);
  EXPECT_FLOAT_EQ(tree->ftemp_stats.sentence_sd, 2.0f);
}

// --- type/token chunks ---------------------------------------------------------------------------

TEST_F(WordlistTreeTest, TypeTokenChunksCountTypesPerChunk) {
  struct Case {
    const char16_t* text;
    std::int32_t chunks;
    float mean;
    float sum_sq;
  };
  // Basis 3: the third token of a chunk closes it before being counted.
  const Case cases[] = {
      // A A | B C D | E F : chunks of 1 type (A twice) and 3 types.
      {u"A A B C D E F", 2, 2.0f, 2.0f},
      // A B | C A D | ... : A counts once in each chunk.
      {u"A B C A D E F", 2, 2.5f, 0.5f},
  };
  for (const Case& c : cases) {
    host = FakeHost();
    host.ws.SetTypeTokenBasis(3);
    auto tree = NewTree();
    Buffer(c.text).Feed(*tree);
    EXPECT_EQ(tree->ftemp_stats.sttr_chunks, c.chunks) << std::string(c.text, c.text + 13);
    EXPECT_FLOAT_EQ(tree->ftemp_stats.sttr_mean, c.mean);
    EXPECT_FLOAT_EQ(tree->ftemp_stats.sttr_sd, c.sum_sq);
    EXPECT_EQ(tree->fOverall_Stats.sttr_chunks, c.chunks);
  }
}

// --- texts, chunks and divisions -----------------------------------------------------------------

TEST_F(WordlistTreeTest, TextsAndTypesPerText) {
  auto tree = NewTree();
  Buffer(u"cat dog cat").Feed(*tree);
  EXPECT_EQ(tree->Clearables.this_files_entries, 2);
  tree->Clearables = TWLTree_rec{};
  tree->Clearables.file_number = 2;
  Buffer(u"cat cat eel").Feed(*tree);
  EXPECT_EQ(tree->Clearables.this_files_entries, 2);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 3u);
  EXPECT_EQ(host.sink.rows[0].w, u"cat");
  EXPECT_EQ(host.sink.rows[0].f, 4);
  EXPECT_EQ(host.sink.rows[0].n_files, 2);
  EXPECT_EQ(host.sink.rows[1].n_files, 1);
  EXPECT_EQ(tree->fOverall_Stats.types, 3);
}

TEST_F(WordlistTreeTest, FrequencyAndTextFiltersChooseTheRows) {
  host.ws.SetMinFrequency(2);
  host.ws.SetMaxFrequency(3);
  auto tree = NewTree();
  Buffer(u"a b b c c c d d d d").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"b", u"c"}));
  EXPECT_EQ(host.sink.lowest, 2);
  EXPECT_EQ(host.sink.highest, 3);
}

TEST_F(WordlistTreeTest, SplittingAtAChunkBoundaryGivesTheSameCounts) {
  const WideString first = u"the cat sat on ";
  const WideString second = u"the mat with the cat";
  const std::int64_t total = static_cast<std::int64_t>((first.size() + second.size()) * 2);
  auto one = NewTree(ComputedByteDivisions(3, total));
  Buffer(first + second).Feed(*one);
  one->Traverse();
  const std::vector<Row> whole = host.sink.rows;
  const std::int32_t running = host.running;

  host = FakeHost();
  auto two = NewTree(ComputedByteDivisions(3, total));
  Buffer(first).Feed(*two, 0);
  Buffer(second).Feed(*two, static_cast<std::int64_t>(first.size() * 2));
  two->Traverse();
  ASSERT_EQ(host.sink.rows.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(host.sink.rows[i].w, whole[i].w);
    EXPECT_EQ(host.sink.rows[i].f, whole[i].f);
    EXPECT_FLOAT_EQ(host.sink.rows[i].dispersion, whole[i].dispersion);
  }
  EXPECT_EQ(host.running, running);
  for (const char16_t* w : {u"the", u"cat"})
    EXPECT_EQ(std::vector<std::int32_t>(one->DivisionFreqs(*one->Find(w)).begin(), one->DivisionFreqs(*one->Find(w)).end()),
              std::vector<std::int32_t>(two->DivisionFreqs(*two->Find(w)).begin(), two->DivisionFreqs(*two->Find(w)).end()));
}

// A word is one type whichever way its token is read: ended by a space (the
// plain path), by a marker or a blanked-out character (the general path), or
// by the end of the buffer (too close to it for whole 8-unit reads); words
// of up to 4, up to 8 and more units are packed and hashed differently.
TEST_F(WordlistTreeTest, AWordIsOneTypeHoweverItsTokenEnds) {
  const std::string letters = "abcdefghijkl";
  for (const bool unicode : {true, false}) {
    host = FakeHost();
    auto tree = NewTree();
    tree->SetArrayOfTagsFound({0, 1, 0, 0, 0, 0, 0, 0});
    for (std::size_t len = 1; len <= letters.size(); ++len) {
      const std::string w = letters.substr(0, len);
      // '|' becomes a sentence-end marker and '~' a blanked-out character.
      const std::string middle = "x " + w + " " + w + "| " + w + "~yz x ";
      const std::string end = "x " + w;
      for (const std::string& text : {middle, end}) {
        if (unicode) {
          Buffer b(WideString(text.begin(), text.end()));
          for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '|') b.Kind(i, 0x8800 + 15);
            if (text[i] == '~') b.Kind(i, 0x0800);
          }
          b.Feed(*tree);
        } else {
          BufferA b(text);
          for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '|') b.kinds[i] = 0x8800 + 15;
            if (text[i] == '~') b.kinds[i] = 0x0800;
          }
          b.Feed(*tree);
        }
      }
    }
    tree->Traverse();
    ASSERT_EQ(host.sink.rows.size(), letters.size() + 1) << unicode;
    for (std::size_t len = 1; len <= letters.size(); ++len) {
      const std::string w = letters.substr(0, len);
      const WideString wide(w.begin(), w.end());
      const auto row = std::find_if(host.sink.rows.begin(), host.sink.rows.end(),
                                    [&](const Row& r) { return unicode ? r.w == wide : r.w_a == w; });
      ASSERT_NE(row, host.sink.rows.end()) << w << " " << unicode;
      EXPECT_EQ(row->f, 4) << w << " " << unicode;
    }
  }
}

// Words of every length around those a record keeps packed (high bytes
// among them) are one type each, however they reach the tree: inside a
// single-byte buffer, at its very end, handed over whole, and from UTF-16
// buffers once the tree has turned UTF-16.
TEST_F(WordlistTreeTest, EveryWordLengthIsOneTypeOnEveryPath) {
  std::vector<std::string> words;
  for (std::size_t len = 1; len <= 20; ++len) {
    std::string w;
    for (std::size_t i = 0; i < len; ++i) w.push_back(i % 3 == 1 ? '\xE9' : static_cast<char>('a' + (len + i) % 26));
    words.push_back(w);
  }
  // cp1252 bytes widen to the UTF-16 units of the same values.
  auto units = [](const std::string& w) {
    WideString u;
    for (const char c : w) u.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return u;
  };
  auto tree = NewTree();
  auto expect_counts = [&](std::int32_t f, const char* step) {
    EXPECT_EQ(tree->TypesCount(), static_cast<std::int32_t>(words.size())) << step;
    for (const std::string& w : words) {
      const Wordlist_tree_rec* rec = tree->Find(units(w));
      ASSERT_NE(rec, nullptr) << w.size() << " " << step;
      EXPECT_EQ(rec->f, f) << w.size() << " " << step;
    }
  };
  std::string text;
  WideString wide_text;
  for (const std::string& w : words) {
    text += w + " ";
    wide_text += units(w) + u" ";
  }
  BufferA(text).Feed(*tree);
  for (const std::string& w : words) BufferA(w).Feed(*tree);
  for (const std::string& w : words) tree->AddAToken(units(w), {}, 0);
  EXPECT_FALSE(tree->IsUnicode());
  expect_counts(3, "single-byte");
  Buffer(wide_text).Feed(*tree);
  EXPECT_TRUE(tree->IsUnicode());
  expect_counts(4, "turned UTF-16");
  for (const std::string& w : words) Buffer(units(w)).Feed(*tree);
  expect_counts(5, "UTF-16");
}

// What a text's counting leaves behind, for comparing two ways of feeding it.
struct TextCounts {
  std::vector<std::tuple<WideString, std::string, WideString, std::int32_t, float>> rows;
  std::int32_t running = 0;
  std::array<std::int32_t, 5> units{};
  std::int32_t numbers_removed = 0;
  std::int32_t token_counter = 0;
  std::array<std::int32_t, 51> word_lengths{};
  std::int32_t sentences = 0;
  float sentence_mean = 0;
  bool has_affixes = false;
  friend bool operator==(const TextCounts&, const TextCounts&) = default;
};

// A text cut into buffers anywhere counts as the whole text in one buffer:
// a token that runs to the end of a buffer goes on in the next, and its
// length rule, tag, blanked characters, digits and ender count once.
TEST_F(WordlistTreeTest, CuttingATextAnywhereGivesTheCountsOfTheWholeText) {
  // '|' is a sentence-end marker, '~' a blanked-out character, "<N>" a tag;
  // "pneumonoultra" is longer than the maximum of 6 and ends a sentence.
  const std::string text = "the <N>cat sat| on 12th ab~cd dog, pneumonoultra| x end";
  const std::size_t tag_at = text.find('<');
  const std::size_t long_at = text.find("pneu");
  const auto count = [&](bool unicode, const std::vector<std::size_t>& cuts) {
    host = FakeHost();
    host.ws.SetMaxWordLength(6);
    host.ts.SetNumbersIncluded(false);
    auto tree = NewTree({static_cast<std::int64_t>(text.size()), static_cast<std::int64_t>(text.size() * 2)});
    tree->SetArrayOfTagsFound({0, 2, 0, 0, 0, 0, 0, 0});
    Buffer wide(WideString(text.begin(), text.end()));
    BufferA narrow(text);
    std::vector<Word>& kinds = unicode ? wide.kinds : narrow.kinds;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '|') kinds[i] = 0x8800 + kMarkSentenceEnd;
      if (text[i] == '~') kinds[i] = kWLKindBlanked;
      if (i >= tag_at && i < tag_at + 3) kinds[i] = 0x0801;
    }
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
      const bool goes_on = k < cuts.size();
      if (unicode)
        wide.FeedPart(*tree, from, to, goes_on);
      else
        narrow.FeedPart(*tree, from, to, goes_on);
      from = to;
    }
    tree->Traverse();
    TextCounts c;
    for (const Row& r : host.sink.rows) c.rows.emplace_back(r.w, r.w_a, r.prefix, r.f, r.dispersion);
    c.running = host.running;
    c.units = tree->Clearables.wd_contagems;
    c.numbers_removed = tree->Clearables.numbers_removed_count;
    c.token_counter = tree->Clearables.token_counter;
    std::copy_n(tree->ftemp_stats.word_lengths, 51, c.word_lengths.begin());
    c.sentences = tree->ftemp_stats.sentences;
    c.sentence_mean = tree->ftemp_stats.sentence_mean;
    c.has_affixes = tree->has_affixes;
    return c;
  };
  for (const bool unicode : {true, false}) {
    const TextCounts whole = count(unicode, {});
    ASSERT_EQ(whole.running, 10) << unicode;
    ASSERT_EQ(whole.sentences, 2) << unicode;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      EXPECT_EQ(count(unicode, {cut}), whole) << "cut at " << cut << (unicode ? " UTF-16" : " single-byte");
    // The long word over three buffers, the middle one all inside it.
    for (std::size_t a = long_at + 1; a < long_at + 13; ++a)
      for (std::size_t b = a; b < long_at + 13; ++b) EXPECT_EQ(count(unicode, {a, b}), whole) << a << " " << b;
    // A text that goes on but is given no more ends its last token.
    EXPECT_EQ(count(unicode, {text.size() - 1, text.size()}), whole) << unicode;
  }
}

// A word is one type whether a character in it is an allowed middle
// character or a tag-marked one (a tag character that opens no tag).
TEST_F(WordlistTreeTest, AWordWithATagMarkedCharacterButNoTagIsTheSameType) {
  for (const bool unicode : {true, false}) {
    host = FakeHost();
    auto tree = NewTree();
    const std::string text = "don't don't go";
    if (unicode) {
      Buffer b(WideString(text.begin(), text.end()));
      b.Kind(3, C1_DEFINED).Kind(9, 0x0801).Feed(*tree);
    } else {
      BufferA b(text);
      b.kinds[3] = C1_DEFINED;
      b.kinds[9] = 0x0801;
      b.Feed(*tree);
    }
    const WideString dont = u"don't";
    ASSERT_NE(tree->Find(dont), nullptr) << unicode;
    EXPECT_EQ(tree->Find(dont)->f, 2) << unicode;
    EXPECT_EQ(tree->TypesCount(), 2) << unicode;
  }
}

TEST_F(WordlistTreeTest, ByteDivisionsCountOccurrencesByPosition) {
  // "aa bb aa bb" in UTF-16: bytes 0, 6, 12, 18; two divisions of 11 bytes.
  auto tree = NewTree({11, 22});
  Buffer(u"aa bb aa bb").Feed(*tree);
  const auto aa = tree->DivisionFreqs(*tree->Find(u"aa"));
  const auto bb = tree->DivisionFreqs(*tree->Find(u"bb"));
  EXPECT_EQ(std::vector<std::int32_t>(aa.begin(), aa.end()), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(std::vector<std::int32_t>(bb.begin(), bb.end()), (std::vector<std::int32_t>{1, 1}));
  // Bytes of earlier texts move the positions on.
  tree->file_bytes_done = 11;
  Buffer(u"aa").Feed(*tree);
  const auto aa2 = tree->DivisionFreqs(*tree->Find(u"aa"));
  EXPECT_EQ(std::vector<std::int32_t>(aa2.begin(), aa2.end()), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(WordlistTreeTest, OneByteDivisionGivesTheDispersionOfOneElement) {
  for (const std::vector<std::int64_t>& divisions : {std::vector<std::int64_t>{1000}, std::vector<std::int64_t>{}}) {
    host = FakeHost();
    auto tree = NewTree(divisions);
    EXPECT_EQ(tree->Divisions(), 1);
    Buffer(u"dog dog cat").Feed(*tree);
    const auto dog = tree->DivisionFreqs(*tree->Find(u"dog"));
    // With no divisions given no token falls in the single division.
    EXPECT_EQ(dog[0], divisions.empty() ? 0 : 2);
    tree->Traverse();
    EXPECT_EQ(host.sink.rows[1].w, u"dog");
    EXPECT_EQ(host.sink.rows[1].dispersion, DispersionValue(std::vector<std::int32_t>{dog[0]}));
  }
}

// The walk works the dispersion out once for each pattern of division
// counts it meets and keeps a limited number of patterns: rows whose
// counts repeat a pattern met long before, or that share a kept place with
// another pattern, still get exactly the dispersion of their own counts,
// with the counts beside the record and in the store alike.
TEST_F(WordlistTreeTest, EveryRowGetsTheDispersionOfItsOwnCountsHoweverItsPatternRecurs) {
  for (const int divisions : {5, 8, 11}) {
    SCOPED_TRACE(divisions);
    std::vector<std::int64_t> bounds;
    for (int d = 1; d <= divisions; ++d) bounds.push_back(100 * d);
    std::map<WideString, std::vector<std::int32_t>> expected;
    std::vector<std::pair<WideString, std::int64_t>> tokens;  // in the order counted
    // 9,001 patterns (counts 0 to 3 a division), each met by three types
    // far apart; a few types of no division's token at all.
    for (std::uint32_t k = 0; k < 27000; ++k) {
      std::uint32_t pattern = k % 9001 * 2654435761u;
      std::vector<std::int32_t> counts(static_cast<std::size_t>(divisions));
      for (std::int32_t& c : counts) {
        c = static_cast<std::int32_t>(pattern & 3);
        pattern = pattern >> 2 | pattern << 30;
      }
      const std::string name = "w" + std::to_string(k);
      const WideString w(name.begin(), name.end());
      for (std::size_t d = 0; d < counts.size(); ++d)
        for (std::int32_t n = 0; n < counts[d]; ++n) tokens.emplace_back(w, 100 * static_cast<std::int64_t>(d) + 50);
      if (std::all_of(counts.begin(), counts.end(), [](std::int32_t c) { return c == 0; })) {
        tokens.emplace_back(w, 100 * static_cast<std::int64_t>(divisions) + 50);  // past the last division
      }
      expected[w] = counts;
    }
    host = FakeHost();
    auto tree = NewTree(bounds);
    tree->SetUnicode(true);
    for (const auto& [w, at] : tokens) tree->AddAToken(w, {}, at);
    tree->TraverseAndClear();
    ASSERT_EQ(host.sink.rows.size(), expected.size());
    for (const Row& row : host.sink.rows) {
      const auto it = expected.find(row.w);
      ASSERT_NE(it, expected.end());
      // The same bits: nothing rounds the value differently.
      EXPECT_EQ(row.dispersion, DispersionValue(it->second)) << std::string(row.w.begin(), row.w.end());
    }
  }
}

// A walk that ends the tree puts the texts in walk order and gives their
// pages back as it goes: past the first pages given back (tens of
// thousands of types), words and tags still come out as the walk that
// keeps the tree gives them.
TEST_F(WordlistTreeTest, AWalkThatEndsTheTreeGivesTheSameTextsPastThePagesItGivesBack) {
  std::vector<std::vector<Row>> walks;
  for (const bool ending : {false, true}) {
    host = FakeHost();
    auto tree = NewTree();
    tree->SetUnicode(true);
    for (std::uint32_t k = 0; k < 90000; ++k) {
      const std::string name = "w" + std::to_string(k * 2654435761u % 1000003u) + std::string(24 + k % 7, 'x');
      const std::string tag = k % 3 == 0 ? "<t" + std::to_string(k % 11) + ">" : "";
      tree->AddAToken(WideString(name.begin(), name.end()), WideString(tag.begin(), tag.end()), 0);
    }
    if (ending)
      tree->TraverseAndClear();
    else
      tree->Traverse();
    walks.push_back(host.sink.rows);
  }
  ASSERT_EQ(walks[0].size(), 90000u);
  ASSERT_EQ(walks[1].size(), walks[0].size());
  for (std::size_t k = 0; k < walks[0].size(); ++k) {
    ASSERT_EQ(walks[1][k].w, walks[0][k].w) << k;
    ASSERT_EQ(walks[1][k].prefix, walks[0][k].prefix) << k;
    ASSERT_EQ(walks[1][k].suffix, walks[0][k].suffix) << k;
  }
}

// --- seeds, order and text modes -------------------------------------------------------------------

TEST_F(WordlistTreeTest, SeedsCountAsRecordsButNeverAsTypesOrRows) {
  host.ws.SetMinFrequency(0);
  host.ws.SetMinTexts(0);
  auto tree = NewTree();
  tree->Seed_Tree();
  EXPECT_EQ(tree->Counter(), 19);
  EXPECT_EQ(tree->TypesCount(), 0);
  Buffer(u"zebra apple").Feed(*tree);
  EXPECT_EQ(tree->Counter(), 21);
  EXPECT_EQ(tree->fOverall_Stats.types, 2);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"apple", u"zebra"}));
  tree->Clear();
  EXPECT_EQ(tree->Counter(), 0);
}

TEST_F(WordlistTreeTest, WalkIsInBinaryCodeUnitOrderOfWordThenPrefix) {
  auto tree = NewTree();
  Buffer(u"b <x>a a ab B \u00e9 z \u20ac1").Tag(2, 3).Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 8u);
  const std::vector<std::pair<WideString, WideString>> expected = {
      {u"1", u""}, {u"B", u""}, {u"a", u""}, {u"a", u"<x>"}, {u"ab", u""}, {u"b", u""}, {u"z", u""}, {u"\u00e9", u""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host.sink.rows[i].w, expected[i].first) << i;
    EXPECT_EQ(host.sink.rows[i].prefix, expected[i].second) << i;
  }
}

// Words that share their first four units are ordered by the rest; a word
// that is the start of another comes first, at any length.
TEST_F(WordlistTreeTest, WalkOrdersWordsBeyondTheirFirstFourUnits) {
  auto tree = NewTree();
  Buffer(u"abcdz abcd \u00e9tat abcde abca abcdef ab abcd\u00e9 \u00e9t").Feed(*tree);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"ab", u"abca", u"abcd", u"abcde", u"abcdef", u"abcdz",
                                              u"abcd\u00e9", u"\u00e9t", u"\u00e9tat"}));
}

TEST_F(WordlistTreeTest, SingleByteWordsSortAsUnsignedBytesAndConvertToUTF16) {
  auto tree = NewTree();
  tree->Seed_Tree();
  // cp1252: 0xE9 e-acute, 0x8A S-caron (a letter); bytes order 0x8A < 0xE9,
  // UTF-16 order U+00E9 < U+0160.
  BufferA("caf\xE9 \x8A" "ab caf\xE9").Feed(*tree);
  EXPECT_FALSE(tree->IsUnicode());
  const WideString cafe_bytes = {u'c', u'a', u'f', char16_t{0xE9}};
  ASSERT_NE(tree->Find(cafe_bytes), nullptr);
  EXPECT_EQ(tree->Find(cafe_bytes)->f, 2);

  // A later UTF-16 text converts what was counted.
  Buffer(u"caf\u00e9").Feed(*tree);
  EXPECT_TRUE(tree->IsUnicode());
  EXPECT_TRUE(host.text_mode);
  EXPECT_EQ(tree->Find(u"caf\u00e9")->f, 3);
  EXPECT_EQ(tree->Counter(), 19 + 2);
  tree->Traverse();
  EXPECT_EQ(Words(), (std::vector<WideString>{u"caf\u00e9", u"\u0160ab"}));
}

TEST_F(WordlistTreeTest, SingleByteRowsCarryBytes) {
  auto tree = NewTree();
  // Unsigned bytes: "za" (0x7A) before the e-acute word (0xE9).
  BufferA("\xE9t\xE9 za").Feed(*tree);
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), 2u);
  EXPECT_EQ(host.sink.rows[0].w_a, "za");
  EXPECT_EQ(host.sink.rows[1].w_a, "\xE9t\xE9");
  EXPECT_TRUE(host.sink.rows[0].w.empty());
}

TEST_F(WordlistTreeTest, StopLevelTwoEndsTheBuffer) {
  auto tree = NewTree();
  panic_mode = 2;
  Buffer(u"one two three").Feed(*tree);
  panic_mode = 0;
  EXPECT_EQ(tree->TypesCount(), 0);
}

// --- storage: the search ahead, the table dropped for the walk --------------------------

// Word i of a large vocabulary: letters only, lengths 1 to 14, so that short
// and long words, plain tokens and tokens the general path takes (a digit
// or a tag-less apostrophe word between them) follow each other.
std::string VocabularyWord(std::size_t i) {
  std::string w;
  for (std::size_t v = i * 2654435761u % 1000003u, len = 1 + i % 14; w.size() < len; v = v / 26 + 7 * len)
    w.push_back(static_cast<char>('a' + v % 26));
  return w;
}

// Many types over many table growths, counted from buffers that mix plain
// tokens with ones the general path takes and are cut anywhere: every type
// is counted exactly as often as it occurs, whatever the search ahead saw.
TEST_F(WordlistTreeTest, ALargeVocabularyIsCountedExactlyFromAnyBufferCuts) {
  std::map<std::string, std::int32_t> expected;
  std::string text;
  // Enough types for a table past the cache's size, where the search ahead
  // starts: every word once, then repeats in no order.
  constexpr std::size_t kTypes = 80000;
  constexpr std::size_t kTokens = 160000;
  for (std::size_t k = 0; k < kTokens; ++k) {
    const std::size_t i = k < kTypes ? k : (k * k) % kTypes;
    const std::string w = VocabularyWord(i);
    ++expected[w];
    text += w;
    if (k % 97 == 0) {
      text += " 42";  // a number: the general path makes it "#"
      ++expected["#"];
    }
    text += k % 13 == 0 ? ", " : " ";
  }
  host.ts.SetNumbersIncluded(false);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{4093}, std::size_t{65536}}) {
    SCOPED_TRACE(cut);
    host.sink.rows.clear();
    auto tree = NewTree();
    const BufferA b(text);
    if (cut == 0) {
      b.Feed(*tree);
    } else {
      for (std::size_t from = 0; from < text.size(); from += cut)
        b.FeedPart(*tree, from, std::min(text.size(), from + cut), from + cut < text.size());
    }
    EXPECT_GT(tree->TypesCount(), 65536);
    tree->Traverse();
    std::map<std::string, std::int32_t> counted;
    for (const Row& r : host.sink.rows) counted[r.w_a] = r.f;
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(host.running, static_cast<std::int32_t>(kTokens) + expected["#"]);
    host.running = 0;
  }
}

// Division counts are kept beside a record for a few divisions and in a
// store of their own for more. Either way every type's counts are those of
// its tokens' byte positions, survive the turn to UTF-16 and give the same
// rows (frequency and dispersion) whether the walk keeps the tree or ends
// it, through enough types for the walk to reorder the records.
TEST_F(WordlistTreeTest, DivisionCountsFollowTheirTypesForAnyNumberOfDivisions) {
  std::string text;
  std::vector<std::pair<std::string, std::int64_t>> tokens;  // word, byte position
  for (std::size_t k = 0; k < 12000; ++k) {
    const std::string w = VocabularyWord(k % 3 == 0 ? k : k % 997);
    tokens.emplace_back(w, static_cast<std::int64_t>(text.size()));
    text += w + " ";
  }
  const auto total = static_cast<std::int64_t>(text.size());
  for (const int divisions : {2, 8, 9, 13}) {
    SCOPED_TRACE(divisions);
    const std::vector<std::int64_t> bounds = ComputedByteDivisions(divisions, total);
    std::map<std::string, std::vector<std::int32_t>> expected;
    for (const auto& [w, at] : tokens) {
      std::vector<std::int32_t>& counts = expected[w];
      counts.resize(bounds.size());
      const auto d = static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), at) - bounds.begin());
      if (d < bounds.size()) ++counts[d];
    }
    auto check_counts = [&](const TWordlistTree& tree, const char* step) {
      SCOPED_TRACE(step);
      ASSERT_EQ(tree.TypesCount(), static_cast<std::int32_t>(expected.size()));
      for (const auto& [w, counts] : expected) {
        const Wordlist_tree_rec* rec = tree.Find(WideString(w.begin(), w.end()));
        ASSERT_NE(rec, nullptr) << w;
        const auto got = tree.DivisionFreqs(*rec);
        ASSERT_EQ(std::vector<std::int32_t>(got.begin(), got.end()), counts) << w;
      }
    };
    std::vector<std::vector<Row>> walks;
    for (const bool ending : {false, true}) {
      host = FakeHost();
      auto tree = NewTree(bounds);
      BufferA(text).Feed(*tree);
      check_counts(*tree, "single-byte");
      if (ending) {
        tree->TraverseAndClear();
        EXPECT_EQ(tree->Counter(), 0);
      } else {
        tree->Traverse();
      }
      walks.push_back(host.sink.rows);
    }
    ASSERT_EQ(walks[0].size(), expected.size());
    ASSERT_EQ(walks[1].size(), expected.size());
    auto row = expected.begin();
    for (std::size_t i = 0; i < expected.size(); ++i, ++row) {
      EXPECT_EQ(walks[0][i].w_a, row->first);
      EXPECT_EQ(walks[1][i].w_a, row->first);
      EXPECT_EQ(walks[1][i].f, walks[0][i].f) << row->first;
      EXPECT_FLOAT_EQ(walks[0][i].dispersion, DispersionValue(row->second)) << row->first;
      EXPECT_FLOAT_EQ(walks[1][i].dispersion, walks[0][i].dispersion) << row->first;
    }
    auto tree = NewTree(bounds);
    BufferA(text).Feed(*tree);
    tree->ConvertToUnicode(true);
    ASSERT_TRUE(tree->IsUnicode());
    check_counts(*tree, "turned UTF-16");
  }
}

// The records are put in walk order in place, by following the cycles of
// the permutation, several cycles (or several parts of one) at a time: a
// walk that clears the tree gives the rows of the plain walk whatever the
// order the words were first seen in, with division counts beside the
// records or in the division store.
TEST_F(WordlistTreeTest, AnyFirstSeenOrderGivesTheWalkOfThePlainTraversal) {
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < 3000; ++i) distinct.insert(VocabularyWord(i));
  const std::vector<std::string> sorted(distinct.begin(), distinct.end());
  const std::size_t n = sorted.size();
  std::vector<std::size_t> shuffled(n);
  for (std::size_t i = 0; i < n; ++i) shuffled[i] = i * 7919 % n;  // n is not a multiple of 7919
  const struct {
    const char* name;
    std::function<std::size_t(std::size_t)> seen;  // the word seen i-th (an index into sorted)
  } orders[] = {
      {"in order already", [](std::size_t i) { return i; }},
      {"reversed (cycles of two)", [n](std::size_t i) { return n - 1 - i; }},
      {"rotated by one (one cycle)", [n](std::size_t i) { return (i + 1) % n; }},
      {"neighbours swapped", [n](std::size_t i) { return (i ^ 1) < n ? i ^ 1 : i; }},
      {"scattered", [&](std::size_t i) { return shuffled[i]; }},
  };
  ASSERT_EQ(std::set<std::size_t>(shuffled.begin(), shuffled.end()).size(), n);
  for (const int divisions : {3, 11}) {
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(order.name) + ", divisions " + std::to_string(divisions));
      // Each word once in the order given, then again as often as its
      // place in the sorted list says (so that frequencies differ).
      std::string text;
      for (std::size_t i = 0; i < n; ++i) text += sorted[order.seen(i)] + " ";
      for (std::size_t k = 0; k < n; ++k)
        for (std::size_t r = 0; r < k % 3; ++r) text += sorted[k] + " ";
      const std::vector<std::int64_t> bounds = ComputedByteDivisions(divisions, static_cast<std::int64_t>(text.size()));
      std::vector<std::vector<Row>> walks;
      for (const bool clearing : {false, true}) {
        host = FakeHost();
        auto tree = NewTree(bounds);
        BufferA(text).Feed(*tree);
        if (clearing)
          tree->TraverseAndClear();
        else
          tree->Traverse();
        walks.push_back(host.sink.rows);
      }
      ASSERT_EQ(walks[0].size(), n);
      ASSERT_EQ(walks[1].size(), n);
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(walks[1][k].w_a, sorted[k]);
        EXPECT_EQ(walks[1][k].f, static_cast<std::int32_t>(1 + k % 3)) << sorted[k];
        EXPECT_EQ(walks[1][k].f, walks[0][k].f) << sorted[k];
        EXPECT_EQ(walks[1][k].n_files, walks[0][k].n_files) << sorted[k];
        EXPECT_EQ(walks[1][k].dispersion, walks[0][k].dispersion) << sorted[k];
      }
    }
  }
}

// A walk may drop the look-up table; the next look-up makes it again and
// every type is still found once.
TEST_F(WordlistTreeTest, ATableDroppedForTheWalkIsMadeAgainWhenNeeded) {
  auto tree = NewTree();
  tree->Seed_Tree();
  std::string text;
  for (std::size_t i = 0; i < 3000; ++i) text += VocabularyWord(i) + " ";
  BufferA(text).Feed(*tree);
  const std::int32_t types = tree->TypesCount();
  tree->DropLookups();
  tree->Traverse();
  const std::size_t rows = host.sink.rows.size();
  EXPECT_EQ(rows, static_cast<std::size_t>(types));
  const std::string first = VocabularyWord(0);
  const WideString first_units(first.begin(), first.end());
  ASSERT_NE(tree->Find(first_units), nullptr);  // a const look-up makes the table again
  tree->DropLookups();
  BufferA(text).Feed(*tree);  // every word again: no new type
  EXPECT_EQ(tree->TypesCount(), types);
  tree->DropLookups();
  tree->Seed_Tree();  // the seeds are found, not doubled
  EXPECT_EQ(tree->Counter(), types + tree->SeedCount());
  EXPECT_EQ(tree->SeedCount(), 19);
  host.sink.rows.clear();
  tree->Traverse();
  ASSERT_EQ(host.sink.rows.size(), rows);
  for (const Row& r : host.sink.rows) EXPECT_EQ(r.f % 2, 0) << r.w_a;
  tree->Clear();
  EXPECT_EQ(tree->Counter(), 0);
  EXPECT_EQ(tree->Find(first_units), nullptr);
}

// A large vocabulary's walk is in binary code-unit order of word, then
// prefix, like a small one's: among families of words that share their
// first eight units, tagged words, and (in UTF-16) units past 0xFF.
TEST_F(WordlistTreeTest, ALargeVocabularyIsWalkedInBinaryCodeUnitOrder) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode);
    host = FakeHost();
    auto tree = NewTree();
    tree->Seed_Tree();
    WideString text;
    std::vector<std::size_t> tags;  // where a tag "<t>" starts
    std::set<std::pair<WideString, WideString>> expected;
    for (std::size_t i = 0; i < 6000; ++i) {
      std::string w = VocabularyWord(i);
      if (i % 5 == 0) w = "abcdefgh" + w.substr(0, i % 4);
      WideString units(w.begin(), w.end());
      if (i % 7 == 0) units[0] = unicode ? static_cast<char16_t>(0x101 + i % 3) : char16_t{0xE9};
      WideString prefix;
      if (i % 11 == 0) {
        prefix = u"<t>";
        tags.push_back(text.size());
      }
      text += prefix + units + u" ";
      expected.insert({units, prefix});
    }
    if (unicode) {
      Buffer b(text);
      for (const std::size_t at : tags) b.Tag(at, 3);
      b.Feed(*tree);
    } else {
      BufferA b(std::string(text.begin(), text.end()));
      for (const std::size_t at : tags) std::fill_n(b.kinds.begin() + static_cast<std::ptrdiff_t>(at), 3, Word{0x0801});
      b.Feed(*tree);
    }
    tree->Traverse();
    ASSERT_GT(expected.size(), 4096u);
    std::vector<std::pair<WideString, WideString>> walked;
    for (const Row& r : host.sink.rows) {
      if (unicode) {
        walked.emplace_back(r.w, r.prefix);
      } else {
        auto units = [](const std::string& bytes) {
          WideString u;
          for (const char c : bytes) u.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
          return u;
        };
        walked.emplace_back(units(r.w_a), units(r.prefix_a));
      }
    }
    const std::vector<std::pair<WideString, WideString>> in_order(expected.begin(), expected.end());
    EXPECT_TRUE(walked == in_order);
  }
}

}  // namespace
}  // namespace cv7
