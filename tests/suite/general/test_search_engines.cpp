// The search engine over text: word boundaries, the syntax, phrases, limits.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/char_types.h"
#include "suite/general/search_engines.h"
#include "suite/general/wdef.h"

namespace cv7 {
namespace {

constexpr std::array<char16_t, 6> kDefaultSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

// The texts of the hits of item index in text.
std::vector<WideString> HitTexts(TBaseSearchItems& set, WideView text, std::int32_t index,
                                 bool skip_punctuation = false) {
  TAdditionalSearchAndDoEngine engine(true, set.Locale());
  engine.SetSearchItems(&set);
  std::vector<WideString> out;
  engine.PrepareFirst(
      text.data(), static_cast<std::int32_t>(text.size()),
      [&out, text](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
        out.emplace_back(text.substr(static_cast<std::size_t>(h.char_index), static_cast<std::size_t>(h.length)));
        return true;
      },
      skip_punctuation);
  engine.SearchAndDo(index);
  return out;
}

std::int32_t HitCount(WideView search_word, WideView text, bool skip_punctuation = false, LCID lcid = 1033) {
  TSearchWordItems set(kDefaultSyntax, lcid);
  EXPECT_TRUE(set.AddedSearchWords(search_word));
  return static_cast<std::int32_t>(HitTexts(set, text, 0, skip_punctuation).size());
}

struct EngineCase {
  const char16_t* search_word;
  const char16_t* text;
  int hits;
  bool skip_punctuation;
};

TEST(SearchEngine, SyntaxOverShortTexts) {
  const EngineCase cases[] = {
      {u"light", u"Light, light's lights", 2, false},   // whole words, case ignored; the apostrophe ends a word
      {u"light*", u"Light, light's lights", 3, false},  // * may match nothing
      {u"*ight", u"light night fight lit", 3, false},
      {u"l*t", u"lt lit light lights", 3, false},
      {u"l?ght", u"light lxght lght", 2, false},
      {u"l?t", u"light lit", 1, false},
      {u"in the", u"in the end, in  the\r\nend, in, the end", 2, false},  // white space and line breaks only
      {u"in the", u"in the end, in  the\r\nend, in, the end", 3, true},   // punctuation too when skipped
      {u"in ^ end", u"in the end; in an end; in end", 2, false},
      {u"#", u"in 1611 and 12 and x3 and 4x", 2, false},
      {u"#x", u"in 1611 and 12 and x3 and 4x", 1, false},
      {u"x#", u"x3 x33 xx", 2, false},
      {u"a~*", u"a* a ab", 0, false},  // "*" is not a word character: no token holds it
      {u"s", u"light's", 1, false},
      {u"caf\u00C9", u"CAF\u00C9 caf\u00E9", 2, false},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(std::string(WideView(c.search_word).begin(), WideView(c.search_word).end()));
    EXPECT_EQ(HitCount(c.search_word, c.text, c.skip_punctuation), c.hits);
  }
}

TEST(SearchEngine, TheLocalesCaseMappingDecides) {
  EXPECT_EQ(HitCount(u"istanbul", u"ISTANBUL \u0130stanbul", false, 1033), 2);  // English: I is i
  EXPECT_EQ(HitCount(u"istanbul", u"ISTANBUL \u0130stanbul", false, 1055), 1);  // Turkish: only dotted I is i
  EXPECT_EQ(HitCount(u"\u0131stanbul", u"ISTANBUL", false, 1055), 1);
}

TEST(SearchEngine, ANewLocaleFoldsTheWordsAgain) {
  TSearchWordItems set(kDefaultSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"Istanbul"));
  const WideString text = u"istanbul \u0131stanbul";
  EXPECT_EQ(HitTexts(set, text, 0), (std::vector<WideString>{u"istanbul"}));
  set.SetLocale(1055);  // Turkish: capital I is dotless
  EXPECT_EQ(HitTexts(set, text, 0), (std::vector<WideString>{u"\u0131stanbul"}));
}

TEST(SearchEngine, AlternativesKeepTheirOwnHits) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"this/that"));
  const WideString text = u"this and that and this";
  EXPECT_EQ(HitTexts(set, text, 0), (std::vector<WideString>{u"this", u"this"}));
  EXPECT_EQ(HitTexts(set, text, 1), (std::vector<WideString>{u"that"}));
}

TEST(SearchEngine, APhraseHitCoversItsWords) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"in the"));
  EXPECT_EQ(HitTexts(set, u"all in  the end", 0), (std::vector<WideString>{u"in  the"}));
}

TEST(SearchEngine, MiddleCharactersContinueAWord) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"light's"));
  TAdditionalSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  engine.HandleAllowables(u"'");
  int hits = 0;
  const WideString text = u"light's 'light' light";
  engine.PrepareFirst(text.data(), -1, [&hits](TSearchAndDoEngine&, const TSearchFound_Rec&) { return ++hits, true; });
  engine.SearchAndDo(0);
  EXPECT_EQ(hits, 1);
}

// Kinds of the reading pipeline: tags, blanked characters and markers.
TEST(SearchEngine, TagsBlankedCharactersAndMarkersOfThePipeline) {
  const WideString text = u"<N>light x light.y";
  std::vector<Word> kinds(text.size());
  CharTypes1(text.data(), text.size(), kinds.data());
  for (int i = 0; i < 3; ++i) kinds[i] = 0x0801;  // a kept tag before the first word
  kinds[16] = 0x880F;                             // "." is a sentence-end marker
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"<n>light/light/<v>light/<n>*"));
  TSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  std::vector<std::int32_t> at;
  TSearchChunk chunk;
  chunk.text = text.data();
  chunk.kinds = kinds.data();
  chunk.length = static_cast<std::int32_t>(text.size());
  engine.PrepareForConcordancing(chunk, [&at](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
    at.push_back(h.char_index);
    return true;
  });
  EXPECT_EQ(engine.HitsInChunk(0), 1);  // tag and word
  EXPECT_EQ(engine.HitsInChunk(1), 2);  // a word without a tag in the pattern takes any tag
  EXPECT_EQ(engine.HitsInChunk(2), 0);
  EXPECT_EQ(engine.HitsInChunk(3), 1);
  engine.SearchAndDo(1);
  EXPECT_EQ(at, (std::vector<std::int32_t>{0, 11}));  // a hit begins with its tag
  EXPECT_EQ(engine.WordsInChunk(), 4);
}

TEST(SearchEngine, UnitNumbersAndRunningWordsComeFromTheMarkers) {
  const WideString text = u"S a b. S c a";
  std::vector<Word> kinds(text.size());
  CharTypes1(text.data(), text.size(), kinds.data());
  kinds[0] = 0x880E;  // sentence starts
  kinds[7] = 0x880E;
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"a"));
  TSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  std::vector<TSearchStatsRec> stats;
  TSearchChunk chunk{text.data(), kinds.data(), static_cast<std::int32_t>(text.size())};
  engine.StartNewText();
  for (int pass = 0; pass < 2; ++pass) {  // the same chunk twice: words run on
    engine.PrepareForConcordancing(chunk, [&stats](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
      stats.push_back(h.stats);
      return true;
    });
    engine.SearchAndDo(0);
  }
  ASSERT_EQ(stats.size(), 4u);
  const std::int32_t running[] = {1, 4, 5, 8};
  const std::int32_t sentence[] = {1, 2, 3, 4};
  const std::int32_t in_sentence[] = {1, 2, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stats[i].Field(TSearchStatsRec::kRunningWord), running[i]) << i;
    EXPECT_EQ(stats[i].Field(TSearchStatsRec::kUnitNumber), sentence[i]) << i;
    EXPECT_EQ(stats[i].Field(TSearchStatsRec::kPositionInUnit), in_sentence[i]) << i;
  }
}

// Units close at their end markers, at the next start marker, or when the
// text ends; sentences and paragraphs open at the first word outside one,
// headings only at their start markers.
TEST(SearchEngine, UnitsCloseWithTheirSizes) {
  const WideString text = u"a b. c H d e";
  std::vector<Word> kinds(text.size());
  CharTypes1(text.data(), text.size(), kinds.data());
  kinds[3] = 0x880F;  // sentence end after "b"
  kinds[7] = 0x8812;  // heading start before "d"
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"e"));
  TSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  TSearchChunk chunk{text.data(), kinds.data(), static_cast<std::int32_t>(text.size())};
  engine.StartNewText();
  TSearchStatsRec stats;
  engine.PrepareForConcordancing(chunk, [&stats](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
    stats = h.stats;
    return true;
  });
  engine.SearchAndDo(0);
  auto ends_of = [](const std::vector<TUnitEnd>& ends) {
    std::vector<std::tuple<int, int, int>> out;
    for (const TUnitEnd& e : ends) out.emplace_back(e.unit, e.number, e.size);
    return out;
  };
  EXPECT_EQ(ends_of(engine.UnitEnds()), (std::vector<std::tuple<int, int, int>>{{0, 1, 2}}));
  EXPECT_EQ(stats.Field(TSearchStatsRec::kUnitNumber), 2);          // sentence
  EXPECT_EQ(stats.Field(TSearchStatsRec::kPositionInUnit), 3);      // c d e
  EXPECT_EQ(stats.Field(TSearchStatsRec::kUnitNumber + 4), 1);      // paragraph
  EXPECT_EQ(stats.Field(TSearchStatsRec::kUnitNumber + 8), 1);      // heading
  EXPECT_EQ(stats.Field(TSearchStatsRec::kPositionInUnit + 8), 2);  // d e
  EXPECT_EQ(stats.Field(TSearchStatsRec::kUnitNumber + 12), 0);     // no section marked
  engine.CloseOpenUnits();
  EXPECT_EQ(ends_of(engine.UnitEnds()), (std::vector<std::tuple<int, int, int>>{{0, 2, 3}, {1, 1, 5}, {2, 1, 2}}));
}

TEST(SearchEngine, SingleByteAndUtf8Buffers) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"caf\u00E9"));
  const std::string cp1252 = "Caf\xC9 cafe caf\xE9";
  const std::string utf8 = "Caf\xC3\x89 cafe caf\xC3\xA9";
  struct Buffer {
    const std::string* bytes;
    std::uint16_t code_page;
  };
  for (const Buffer& b : {Buffer{&cp1252, 1252}, Buffer{&utf8, 65001}}) {
    std::vector<Word> kinds(b.bytes->size());
    CharTypes1Ansi(b.code_page, b.bytes->data(), b.bytes->size(), kinds.data());
    TSearchAndDoEngine engine(false, 1033);
    engine.SetSearchItems(&set);
    TSearchChunk chunk;
    chunk.text = b.bytes->data();
    chunk.kinds = kinds.data();
    chunk.length = static_cast<std::int32_t>(b.bytes->size());
    chunk.is_unicode = false;
    chunk.code_page = b.code_page;
    engine.PrepareForConcordancing(chunk, nullptr);
    EXPECT_EQ(engine.HitsInChunk(0), 2) << b.code_page;
  }
}

TEST(SearchEngine, OnlyStoredHitsCountTowardsAWordsLimit) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"a", 2));
  const WideString text = u"a a a a a";
  TAdditionalSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  int offered = 0;
  engine.PrepareFirst(text.data(), -1, [&offered](TSearchAndDoEngine&, const TSearchFound_Rec&) {
    return ++offered % 2 == 0;  // every other hit is stored
  });
  EXPECT_EQ(engine.SearchAndDo(0), 2);
  EXPECT_EQ(offered, 4);
  EXPECT_EQ(set.GetHitsFound(0), 2);
}

TEST(SearchEngine, FoundEnoughStopsTheWord) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"a"));
  const WideString text = u"a a a";
  TAdditionalSearchAndDoEngine engine(true, 1033);
  engine.SetSearchItems(&set);
  engine.PrepareFirst(text.data(), -1, [](TSearchAndDoEngine& e, const TSearchFound_Rec&) {
    e.FoundEnough();
    return true;
  });
  EXPECT_EQ(engine.SearchAndDo(0), 1);
  EXPECT_EQ(engine.SearchAndDo(0), 1);  // each search starts afresh
}

TEST(SearchEngine, WordListEntriesAreFoundIgnoringTags) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"<NN1>light*/dark"));
  TWLSearchAndDo engine(1033);
  engine.SetSearchItems(&set);
  engine.SetSearchWord(0);
  EXPECT_TRUE(engine.QuickSearchFoundIgnoringTags(u"LIGHTS "));
  EXPECT_FALSE(engine.QuickSearchFoundIgnoringTags(u"dark "));
  EXPECT_TRUE(engine.AnyFoundIgnoringTags(u"dark "));
  EXPECT_FALSE(engine.AnyFoundIgnoringTags(u"darkness "));
}

TEST(SearchEngine, HitLimitIsAnExactProduct) {
  EXPECT_FALSE(SearchHitLimitReached(14, 3, 5));
  EXPECT_TRUE(SearchHitLimitReached(15, 3, 5));
  // 16777217 lines of one search: a single-precision product would round
  // the limit to 16777216 and stop one line early.
  EXPECT_FALSE(SearchHitLimitReached(16777216, 1, 16777217));
  EXPECT_FALSE(SearchHitLimitReached(std::int64_t{1} << 40, 2147483647, 2147483647));  // no wrap
}

TEST(ConcordancePositions, SpansStayInsideTheSlots) {
  struct SpanCase {
    std::int32_t left, right;
    int first, last;
  };
  const SpanCase cases[] = {{5, 5, 45, 55}, {0, 0, 50, 50}, {50, 50, 0, 100}, {60, 300, 0, 100}, {-4, 3, 50, 53}};
  for (const SpanCase& c : cases) {
    const TColloc_span s = CollocSpan(c.left, c.right);
    EXPECT_EQ(s.left, c.first) << c.left;
    EXPECT_EQ(s.right, c.last) << c.right;
    EXPECT_LT(s.right, kPositionSlots);
  }
  EXPECT_EQ(SortSpanFromSort(0), 45);   // L5
  EXPECT_EQ(SortSpanFromSort(5), 50);   // the centre
  EXPECT_EQ(SortSpanFromSort(10), 55);  // R5
  EXPECT_EQ(SortSpanFromSort(11), -1);
  EXPECT_EQ(SortSpanFromSort(-1), -1);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

TEST(SearchEngine, AShortSingleByteTextIsReadInTheEnginesCodePage) {
  TContextWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'}, 1049);
  ASSERT_TRUE(set.AddedSearchWords(u"\u0434\u043E\u043C"));  // "дом"
  TAdditionalSearchAndDoEngine engine(false, 1049, 1251);
  engine.SetSearchItems(&set);
  const std::string text = "\xC4\xCE\xCC \xE4\xEE\xEC";  // "ДОМ дом" in code page 1251
  int hits = 0;
  engine.PrepareFirst(text.data(), -1, [&hits](TSearchAndDoEngine&, const TSearchFound_Rec&) { return ++hits, true; });
  engine.SearchAndDo(0);
  EXPECT_EQ(hits, 2);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// Plain text is counted a block at a time when every item is a plain word;
// an item with a wildcard makes the engine look at every token. Both must
// give the same hits, running words, unit numbers and unit ends, over text
// with markers, tag, blanked and middle characters at random places and a
// scan that stops before the chunk's end.
TEST(SearchEngine, CountingPlainBlocksGivesWhatTokenByTokenGives) {
  // The last word runs through whole blocks of 64 characters.
  static const char16_t kLongWord[] =
      u"lightsomeandlightfastlightheartedlightlessnesslightweightlightyearslightningly"
      u"lighthouselightshiplightproofedlightenedlightfastnesses";
  static const char16_t* const kWords[] = {u"light", u"lights",   u"flight", u"Light", u"1611",   u"of",
                                           u"a",     u"darkness", u"LIGHT",  u"x",     kLongWord};
  std::uint32_t seed = 11;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    WideString text;
    while (text.size() < 3000) {
      text += kWords[next(next(8) == 0 ? 11 : 10)];
      text += next(7) == 0 ? u". " : u" ";
    }
    std::vector<Word> kinds(text.size() + 2, 0);
    CharTypes1(text.data(), text.size(), kinds.data());
    const std::uint32_t odd_every = 5 + static_cast<std::uint32_t>(round) * 40;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (next(odd_every) != 0) continue;
      static const Word kOdd[] = {0x880E, 0x880F, 0x8810, 0x0800, 0x0801, C1_DEFINED};
      kinds[i] = kOdd[next(6)];
    }
    struct Result {
      std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>> hits;
      std::int32_t words = 0, stopped = 0;
      std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> ends;
      bool operator==(const Result&) const = default;
    };
    const std::string bytes(text.begin(), text.end());  // the same text in code page 1252
    auto run = [&](WideView words, std::int32_t plain_items, bool unicode) {
      TSearchWordItems set(kDefaultSyntax);
      EXPECT_TRUE(set.AddedSearchWords(words));
      TSearchAndDoEngine engine(unicode, 1033, 1252);
      engine.SetSearchItems(&set);
      engine.StartNewText();
      TSearchChunk chunk{unicode ? static_cast<const void*>(text.data()) : bytes.data(), kinds.data(),
                         static_cast<std::int32_t>(text.size()), unicode, 1252};
      chunk.scan_from = static_cast<std::int32_t>(next(200));
      chunk.scan_limit = static_cast<std::int32_t>(text.size()) - static_cast<std::int32_t>(next(300));
      Result r;
      engine.PrepareForConcordancing(chunk, [&r](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
        r.hits.emplace_back(h.char_index, h.length, h.stats.Field(TSearchStatsRec::kRunningWord),
                            h.stats.Field(TSearchStatsRec::kUnitNumber),
                            h.stats.Field(TSearchStatsRec::kPositionInUnit));
        return true;
      });
      for (std::int32_t i = 0; i < plain_items; ++i) engine.SearchAndDo(i);
      r.words = engine.WordsInChunk();
      r.stopped = engine.ScanStoppedAt();
      for (const TUnitEnd& e : engine.UnitEnds()) r.ends.emplace_back(e.unit, e.number, e.size);
      engine.CloseOpenUnits();
      for (const TUnitEnd& e : engine.UnitEnds()) r.ends.emplace_back(e.unit, e.number, e.size);
      return r;
    };
    // One length, and words of several lengths (a hit of each stops the
    // counting).
    static const struct {
      const char16_t* plain;
      const char16_t* general;
      std::int32_t plain_items;
    } kSets[] = {{u"light", u"light/zz?zz", 1}, {u"a/of/light/darkness", u"a/of/light/darkness/zz?zz", 4}};
    // UTF-16 units and single bytes (whose first letters of the items are
    // compared a block at a time when they are few).
    for (const auto& words : kSets) {
      for (const bool unicode : {true, false}) {
        SCOPED_TRACE(words.plain_items);
        SCOPED_TRACE(unicode);
        const std::uint32_t seed_before = seed;
        const Result plain = run(words.plain, words.plain_items, unicode);
        seed = seed_before;  // the same stretch for both
        const Result general = run(words.general, words.plain_items, unicode);
        EXPECT_FALSE(plain.hits.empty());
        EXPECT_EQ(plain, general);
      }
    }
  }
}

}  // namespace
}  // namespace cv7
