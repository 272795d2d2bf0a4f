/*
 * Drives the lemmatiser's word lists through real files: each test writes bytes to a test folder,
 * loads them for a tool and a kind of list, then looks words up, walks the items or reads the
 * load's details. Loaded lists are kept outside the fixture, one for each pair of tool and kind,
 * so the fixture drops them all before and after every test. A load replaces the list of its kind,
 * and a failed or cancelled one leaves none. Later tests call back into the lemmatiser from its
 * own callbacks, to cancel, reload or throw.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/unicode.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr Byte kTool = 0;
constexpr LCID kEnglish = 1033;

// Gives each test an empty set of lists and a folder for its files. Load is the short way in,
// without callbacks; tests that need callbacks, or a path that cannot be loaded, call LoadedOne
// themselves.
class Lemmatiser : public ::testing::Test {
 protected:
  void SetUp() override { DropAllLemmatiserLists(); }
  void TearDown() override { DropAllLemmatiserLists(); }

  WideString Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // Binary mode keeps the bytes exact. The temporary stream closes at the end of the statement,
    // so the file is complete before it is loaded, and a second write under the same name replaces
    // the first.
    std::ofstream(p, std::ios::binary) << bytes;
    return Utf8ToUtf16(p.string());
  }

  bool Load(const std::string& name, const std::string& bytes, Byte kind, std::int32_t flags = 0,
            LCID lcid = kEnglish, Byte tool = kTool) {
    // The last argument, 0, leaves the code page for single-byte files to the system default.
    return LoadedOne(tool, Write(name, bytes), kind, nullptr, nullptr, lcid, flags, 0);
  }

  // Returns the items in walk order, and on the way checks that they are numbered from 1 without
  // gaps and that the walk returns the number of calls. Any kind other than the stop list walks
  // the match list, so it does not serve lemma lists or relation words.
  static std::vector<WideString> Words(Byte kind, Byte tool = kTool) {
    std::vector<WideString> out;
    std::int32_t expected = 0;
    auto fn = [&](WideView w, bool, std::int32_t current, std::int32_t) {
      EXPECT_EQ(current, ++expected);
      out.emplace_back(w);
    };
    const std::int32_t n =
        kind == kStopListKind ? TraverseStopsDoing(tool, fn) : TraverseMatchesDoing(tool, fn);
    EXPECT_EQ(n, std::int32_t(out.size()));
    return out;
  }

  // Must stay declared before dir_, which is initialised from it.
  TestFolder folder_{"lemmatiser"};
  fs::path dir_ = folder_.Path();
};

// --- the documented file examples, byte for byte ------------------------------------

TEST_F(Lemmatiser, GoldenFiles) {
  struct Case {
    std::string bytes;
    Byte kind;
    std::vector<WideString> items;  // words, or "variant>head" for lemma pairs
  };
  // The first file mixes line endings, has a comment line and padding, and repeats "the" in
  // another case, which leaves three items. The UTF-16 bytes need the s suffix: as a plain literal
  // they would end at the first zero, right after the signature.
  const Case cases[] = {
      {"\x74\x68\x65\x0D\x0A\x3B\x20\x78\x0D\x0A\x20\x20\x6F\x66\x20\x20\x0A\x41\x4E\x44\x0A\x54\x68\x65\x0A",
       kStopListKind,
       {u"THE", u"OF", u"AND"}},
      {"\xFE\xFF\x00\x63\x00\x61\x00\x66\x00\xE9\x00\x0A\x00\x6F\x00\x66"s,
       kStopListKind,
       {u"CAF\u00C9", u"OF"}},
      {"\xEF\xBB\xBF\x63\x61\x66\xC3\xA9\x0D\x0A\x6F\x66\x0D\x0A", kStopListKind, {u"CAF\u00C9", u"OF"}},
      {"\x63\x61\x66\xE9\x0A\x6F\x66\x0A", kStopListKind, {u"CAF\u00C9", u"OF"}},
      {"\x47\x4F\x20\x2D\x3E\x20\x47\x4F\x45\x53\x2C\x20\x57\x45\x4E\x54\x0A",
       kLemmaListKind,
       {u"GOES>GO", u"WENT>GO"}},
      {"\x2A\x69\x6E\x67\x0A\x75\x6E\x2A\x0A\x2A\x61\x6E\x2A\x0A\x23\x0A",
       kMatchListKind,
       {u"*ING", u"UN*", u"*AN*", u"#"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load("golden.txt", c.bytes, c.kind));
    std::vector<WideString> items;
    if (c.kind == kLemmaListKind) {
      // A lemma walk hands over variant and head together, so the pair is joined into one text to
      // fit the table.
      TraverseLemmasDoing(kTool, [&](WideView v, WideView h, bool, std::int32_t, std::int32_t) {
        items.push_back(WideString(v) + u">" + WideString(h));
      });
    } else {
      items = Words(c.kind);
    }
    EXPECT_EQ(items, c.items) << c.bytes;
  }
}

// --- stop lists -----------------------------------------------------------------

TEST_F(Lemmatiser, StopListIsReadInFileOrderAndLooksWordsUpWithoutCase) {
  ASSERT_TRUE(Load("stop.txt", "the\r\n; articles above\r\n\r\n  of  \nAND\nThe\nstraße\n", kStopListKind));
  EXPECT_EQ(Words(kStopListKind), (std::vector<WideString>{u"THE", u"OF", u"AND", u"STRASSE"}));
  const TLemmatiserListDetails d = LemmatiserListDetails(kTool, kStopListKind);
  EXPECT_TRUE(d.loaded);
  // The count takes in the comment, the blank line and the duplicate, while the newline at the end
  // of the file adds no eighth line.
  EXPECT_EQ(d.lines, 7);
  EXPECT_EQ(d.items, 4);
  EXPECT_EQ(d.duplicates, 1);  // "The" repeats "the"

  struct Case {
    WideView word;
    bool found;
  };
  // The word looked up is capitalised in the same way as the list, so "Straße" becomes STRASSE and
  // matches. An empty word and the words of a comment line are not found.
  const Case cases[] = {{u"the", true},   {u"THE", true},    {u"tHe", true},
                        {u"Of", true},    {u"Straße", true}, {u"STRASSE", true},
                        {u"then", false}, {u"", false},      {u"articles", false}};
  for (const Case& c : cases)
    EXPECT_EQ(FoundInTheList(kTool, c.word, kStopListKind), c.found) << int(c.word.size());
  // The raw form: UTF-16, or bytes in the list's code page (0: system code page 1252).
  EXPECT_TRUE(FoundInTheList(kTool, u"and", true, kStopListKind));
  // The literal is split because the hex escape would otherwise take the "e" as a further digit.
  // 0xDF is ß in code page 1252.
  EXPECT_TRUE(FoundInTheList(kTool,
                             "stra\xDF"
                             "e",
                             false, kStopListKind));
  EXPECT_FALSE(FoundInTheList(kTool, nullptr, true, kStopListKind));
  // Other kinds and other tools are separate.
  EXPECT_FALSE(FoundInTheList(kTool, u"the", kMatchListKind));
  // The same word under another tool number: only kTool has a list.
  EXPECT_FALSE(FoundInTheList(1, u"the", kStopListKind));
}

TEST_F(Lemmatiser, KeepCaseAndTurkishCapitals) {
  ASSERT_TRUE(Load("keep.txt", "The\nthe\n", kStopListKind, kListKeepCase));
  // With case kept the two spellings are separate items, where the default would drop the second
  // as a duplicate; lookup is then exact as well.
  EXPECT_EQ(Words(kStopListKind), (std::vector<WideString>{u"The", u"the"}));
  EXPECT_TRUE(FoundInTheList(kTool, u"The", kStopListKind));
  EXPECT_FALSE(FoundInTheList(kTool, u"THE", kStopListKind));

  ASSERT_TRUE(Load("tr.txt", "bir\n", kStopListKind, 0, 1055));  // Turkish: i -> İ
  EXPECT_EQ(Words(kStopListKind), (std::vector<WideString>{u"B\u0130R"}));
  EXPECT_TRUE(FoundInTheList(kTool, u"BİR", kStopListKind));
  EXPECT_FALSE(FoundInTheList(kTool, u"BIR", kStopListKind));
}

TEST_F(Lemmatiser, EncodingsOfStopListFiles) {
  // The first three are known by their signatures. Without one, bytes that form valid UTF-8 are
  // read as such; in the last file 0xE9 is followed by a newline, which UTF-8 does not allow, so
  // the code page is used.
  const std::pair<std::string, TListTextEncoding> files[] = {
      {"\xFE\xFF\0c\0a\0f\0\xE9\0\n\0o\0f"s, TListTextEncoding::Utf16BE},
      {"\xFF\xFE"
       "c\0a\0f\0\xE9\0\r\0\n\0o\0f\0"s,
       TListTextEncoding::Utf16LE},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nof\r\n",
       TListTextEncoding::Utf8WithSignature},
      {"cafe\xCC\x81\nof", TListTextEncoding::Utf8},  // decomposed: composed in the list
      {"caf\xE9\nof\n", TListTextEncoding::CodePage},
  };
  for (const auto& [bytes, encoding] : files) {
    ASSERT_TRUE(Load("enc.txt", bytes, kStopListKind));
    EXPECT_EQ(LemmatiserListDetails(kTool, kStopListKind).encoding, encoding);
    EXPECT_EQ(Words(kStopListKind), (std::vector<WideString>{u"CAF\u00C9", u"OF"})) << int(encoding);
    // The word looked up is composed too: e with a combining accent finds the single É in the
    // list.
    EXPECT_TRUE(FoundInTheList(kTool, u"cafe\u0301", kStopListKind));
  }
}

// --- lemma lists ----------------------------------------------------------------

TEST_F(Lemmatiser, LemmaPairsInFileOrderWithMalformedLinesPassedOver) {
  const std::string file =
      "// verbs\n"
      "GO -> GOES, WENT, GONE\n"
      "be is was\n"           // line 3: no arrow
      "BE -> IS, WAS, be\n"   // the head itself is no pair
      " -> orphan\n"          // line 5: no head
      "take -> took, went\n"  // "went" already belongs to GO
      "run ->\n";             // line 7: no form
  // Three lines are malformed (3, 5 and 7) and two forms count as duplicates: "be" under its own
  // head, and "went", which stays with GO because the first pair wins. That leaves three forms for
  // GO, two for BE and one for TAKE.
  ASSERT_TRUE(Load("lemma.txt", file, kLemmaListKind));

  std::vector<std::pair<WideString, WideString>> pairs;
  std::int32_t seen_total = 0;
  const std::int32_t n = TraverseLemmasDoing(
      kTool, [&](WideView v, WideView h, bool affixes, std::int32_t cur, std::int32_t total) {
        EXPECT_FALSE(affixes);
        EXPECT_EQ(cur, std::int32_t(pairs.size()) + 1);
        seen_total = total;
        pairs.emplace_back(v, h);
      });
  const std::vector<std::pair<WideString, WideString>> expected = {{u"GOES", u"GO"}, {u"WENT", u"GO"},
                                                                   {u"GONE", u"GO"}, {u"IS", u"BE"},
                                                                   {u"WAS", u"BE"},  {u"TOOK", u"TAKE"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(seen_total, 6);

  const TLemmatiserListDetails d = LemmatiserListDetails(kTool, kLemmaListKind);
  EXPECT_EQ(d.malformed_lines, 3);
  // Line numbers count from 1 and include the comment line at the top.
  EXPECT_EQ(d.first_malformed_line, 3);
  EXPECT_EQ(d.duplicates, 2);
  EXPECT_EQ(d.items, 6);

  // A head is found as well as its variants, though the walk never gives it as a variant. "run" is
  // not found, since a line without forms adds nothing.
  for (WideView w : {u"go", u"Went", u"IS", u"take", u"took"})
    EXPECT_TRUE(FoundInTheList(kTool, w, kLemmaListKind));
  for (WideView w : {u"run", u"orphan", u"be is was"}) EXPECT_FALSE(FoundInTheList(kTool, w, kLemmaListKind));
}

// What the list that applies lemmas does with the pairs: a variant found in
// its data is joined into the head, and a head that is absent from the data
// is made once for all of its variants found there.
TEST_F(Lemmatiser, PairWhoseHeadIsAbsentFromTheData) {
  ASSERT_TRUE(Load("lemma.txt", "go -> goes, went\nbe -> is\n", kLemmaListKind));
  struct Data {
    std::vector<WideString> words{u"WENT", u"GOES", u"IS", u"BE"};
    std::vector<std::pair<WideString, WideString>> joins;  // (variant, head)
    std::vector<WideString> new_heads;
  } data;
  // This overload takes a plain function and a pointer that it hands back on every call. The
  // lambda therefore captures nothing and reaches the data through p.
  auto proc = [](void* p, const char16_t* variant, const char16_t* head, bool is_unicode, bool, std::int32_t,
                 std::int32_t) {
    auto& d = *static_cast<Data*>(p);
    EXPECT_TRUE(is_unicode);
    auto has = [&](const std::vector<WideString>& v, WideView w) {
      return std::find(v.begin(), v.end(), w) != v.end();
    };
    if (!has(d.words, variant)) return;
    // GOES comes first and makes GO; WENT then finds it among the new heads and makes no second
    // one. BE is in the data already, so IS makes none.
    if (!has(d.words, head) && !has(d.new_heads, head)) d.new_heads.emplace_back(head);
    d.joins.emplace_back(variant, head);
  };
  EXPECT_EQ(TraverseLemmasDoing(kTool, proc, &data), 3);
  EXPECT_EQ(data.new_heads, (std::vector<WideString>{u"GO"}));
  EXPECT_EQ(data.joins, (std::vector<std::pair<WideString, WideString>>{
                            {u"GOES", u"GO"}, {u"WENT", u"GO"}, {u"IS", u"BE"}}));
}

// --- match lists ----------------------------------------------------------------

TEST_F(Lemmatiser, MatchListPatterns) {
  ASSERT_TRUE(Load("match.txt", "*ing\nun*\n*an*\n#\ncat\n<NN>dog\n", kMatchListKind));
  // The patterns are capitalised like words but otherwise kept as written, signs and tag included.
  EXPECT_EQ(Words(kMatchListKind),
            (std::vector<WideString>{u"*ING", u"UN*", u"*AN*", u"#", u"CAT", u"<NN>DOG"}));
  std::vector<bool> affixes;
  TraverseMatchesDoing(kTool, [&](WideView, bool a, std::int32_t, std::int32_t) { affixes.push_back(a); });
  // The flag is true only for the item with a tag; stars and # do not set it.
  EXPECT_EQ(affixes, (std::vector<bool>{false, false, false, false, false, true}));

  struct Case {
    WideView word;
    bool found;
  };
  // A star may stand for nothing, so ING matches *ING. The place of the star matters: "ringo" does
  // not end in ING and "bun" does not begin with UN. A # matches a number such as 1999 as well as
  // itself. An item without a star must match the whole word, and <NN>DOG is found only with its
  // tag.
  const Case cases[] = {
      {u"running", true}, {u"Undo", true},  {u"banana", true}, {u"1999", true}, {u"#", true},
      {u"cat", true},     {u"CATS", false}, {u"ringo", false}, {u"bun", false}, {u"dog", false},
      {u"<nn>dog", true}, {u"ING", true},   {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoundInTheList(kTool, c.word, kMatchListKind), c.found) << int(c.word.size());
}

// --- loading --------------------------------------------------------------------

TEST_F(Lemmatiser, ProgressReportsLinesAndNameThenEveryLine) {
  const WideString file = Write("progress_list.txt", "a\nb\n;c\nd");
  std::int32_t n_lines = -1;
  WideString mess;
  std::vector<std::int32_t> read;
  ASSERT_TRUE(LoadedOne(
      kTool, file, kStopListKind,
      [&](std::int32_t n, const char16_t* m) {
        n_lines = n;
        mess = m;
        // The line count and name must arrive before any line is reported.
        EXPECT_TRUE(read.empty());
      },
      [&](std::int32_t n) { read.push_back(n); }, kEnglish, 0, 0));
  // The last line counts although no newline ends it, and the comment line is reported like the
  // others.
  EXPECT_EQ(n_lines, 4);
  // Only the file's name is given, without its folder.
  EXPECT_EQ(mess, u"progress_list.txt");
  EXPECT_EQ(read, (std::vector<std::int32_t>{1, 2, 3, 4}));

  // The name handed out is cut to 100 units.
  const WideString long_file = Write(std::string(150, 'x'), "a\n");
  ASSERT_TRUE(LoadedOne(
      kTool, long_file, kStopListKind, [&](std::int32_t, const char16_t* m) { mess = m; }, nullptr, kEnglish,
      0, 0));
  EXPECT_EQ(mess, WideString(100, u'x'));
}

TEST_F(Lemmatiser, CancelDuringLoadLeavesTheListUnloaded) {
  // An older list is loaded first, to show that a cancelled load does not bring it back.
  ASSERT_TRUE(Load("old.txt", "old\n", kStopListKind));
  const WideString file = Write("stop.txt", "a\nb\nc\nd\ne\n");
  std::vector<std::int32_t> read;
  // The progress callback cancels with another kind, as the caller may not know the kind.
  const bool loaded = LoadedOne(
      kTool, file, kStopListKind, nullptr,
      [&](std::int32_t n) {
        read.push_back(n);
        if (n == 2) {
          // The kind passed is not the one being loaded; the cancel still counts, because it goes
          // by the tool.
          EXPECT_TRUE(CancelOne(kTool, kLemmaListKind));
        }
      },
      kEnglish, 0, 0);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(read, (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(LemmatiserListDetails(kTool, kStopListKind).loaded);
  EXPECT_FALSE(FoundInTheList(kTool, u"old", kStopListKind));
  EXPECT_FALSE(FoundInTheList(kTool, u"a", kStopListKind));
  EXPECT_EQ(TraverseStopsDoing(kTool, [](WideView, bool, std::int32_t, std::int32_t) {}), 0);

  // Outside a load, cancelling does nothing, and a loaded list stays.
  ASSERT_TRUE(LoadedOne(kTool, file, kStopListKind, nullptr, nullptr, kEnglish, 0, 0));
  // The return value tells whether there was a load to stop.
  EXPECT_FALSE(CancelOne(kTool, kStopListKind));
  EXPECT_TRUE(FoundInTheList(kTool, u"e", kStopListKind));

  // Cancelling another tool's load does not stop this one.
  ASSERT_TRUE(LoadedOne(
      kTool, file, kMatchListKind, nullptr,
      [&](std::int32_t) { EXPECT_FALSE(CancelOne(kTool + 1, kMatchListKind)); }, kEnglish, 0, 0));
}

TEST_F(Lemmatiser, LoadsThatFail) {
  const WideString good = Write("good.txt", "word\n");
  EXPECT_FALSE(LoadedOne(kTool, u"", kStopListKind, nullptr, nullptr, kEnglish, 0, 0));
  // The file is good, so it is the kind alone that makes this load fail.
  EXPECT_FALSE(LoadedOne(kTool, good, 4, nullptr, nullptr, kEnglish, 0, 0));
  EXPECT_FALSE(LoadedOne(kTool, Utf8ToUtf16((dir_ / "missing.txt").string()), kStopListKind, nullptr, nullptr,
                         kEnglish, 0, 0));
  EXPECT_FALSE(LoadedOne(kTool, Utf8ToUtf16(dir_.string()), kStopListKind, nullptr, nullptr, kEnglish, 0, 0));

  // Over the cap (a sparse file: nothing is written or read).
  const fs::path big = dir_ / "big.txt";
  std::ofstream(big).put('x');
  // One byte over the cap, which makes this the smallest size that must be refused.
  fs::resize_file(big, kMaxLemmatiserFileBytes + 1);
  EXPECT_FALSE(LoadedOne(kTool, Utf8ToUtf16(big.string()), kStopListKind, nullptr, nullptr, kEnglish, 0, 0));

  // A failed reload drops the list that was there.
  ASSERT_TRUE(LoadedOne(kTool, good, kStopListKind, nullptr, nullptr, kEnglish, 0, 0));
  EXPECT_FALSE(LoadedOne(kTool, u"/nonexistent/x.txt", kStopListKind, nullptr, nullptr, kEnglish, 0, 0));
  EXPECT_FALSE(FoundInTheList(kTool, u"word", kStopListKind));

  // A load started from a progress callback is refused; the outer one goes on.
  bool inner = true;
  EXPECT_TRUE(LoadedOne(
      kTool, good, kStopListKind, nullptr,
      [&](std::int32_t) { inner = LoadedOne(kTool, good, kMatchListKind, nullptr, nullptr, kEnglish, 0, 0); },
      kEnglish, 0, 0));
  EXPECT_FALSE(inner);

  // An exception from a callback fails the load without escaping.
  EXPECT_FALSE(LoadedOne(
      kTool, good, kStopListKind, nullptr, [](std::int32_t) { throw std::runtime_error("x"); }, kEnglish, 0,
      0));
  // A load that ends by an exception leaves no list, even though the load before it had put "word"
  // there.
  EXPECT_FALSE(FoundInTheList(kTool, u"word", kStopListKind));

  // An empty file is a loaded, empty list.
  EXPECT_TRUE(Load("empty.txt", "", kStopListKind));
  // The loaded flag is what tells an empty list from a missing one, as neither finds or walks any
  // word.
  EXPECT_TRUE(LemmatiserListDetails(kTool, kStopListKind).loaded);
  EXPECT_EQ(Words(kStopListKind), std::vector<WideString>{});
}

// The callback replaces the list while its first word is being handed out. The walk must go on
// over the old items to the end, so these have to stay alive until it returns; only the next walk
// sees FOUR.
TEST_F(Lemmatiser, WalkSurvivesItsListBeingReloaded) {
  ASSERT_TRUE(Load("a.txt", "one\ntwo\nthree\n", kStopListKind));
  const WideString other = Write("b.txt", "four\n");
  std::vector<WideString> words;
  TraverseStopsDoing(kTool, [&](WideView w, bool, std::int32_t, std::int32_t) {
    words.emplace_back(w);
    if (words.size() == 1) {
      EXPECT_TRUE(LoadedOne(kTool, other, kStopListKind, nullptr, nullptr, kEnglish, 0, 0));
    }
  });
  EXPECT_EQ(words, (std::vector<WideString>{u"ONE", u"TWO", u"THREE"}));
  EXPECT_EQ(Words(kStopListKind), std::vector<WideString>{u"FOUR"});
  // Unloading takes effect for lookups at once, without a new load.
  UnloadOne(kTool, kStopListKind);
  EXPECT_FALSE(FoundInTheList(kTool, u"four", kStopListKind));
}

// Relation words load, fold case and look up like a stop list, but are kept under their own kind:
// "Because" is not found among the stops.
TEST_F(Lemmatiser, RelationWordsAreAWordList) {
  ASSERT_TRUE(Load("rel.txt", "because\nalthough\n", kRelationWordsKind));
  EXPECT_TRUE(FoundInTheList(kTool, u"Because", kRelationWordsKind));
  EXPECT_FALSE(FoundInTheList(kTool, u"Because", kStopListKind));
  EXPECT_EQ(LemmatiserListDetails(kTool, kRelationWordsKind).items, 2);
}

}  // namespace
}  // namespace cv7
