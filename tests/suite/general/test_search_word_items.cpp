// Search-word sets: the syntax parsed, the set's operations, its stream form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "suite/general/search_word_items.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// Checks how a search-word set parses typed text into items, keeps their records and hit counters,
// and is saved to and loaded from streams and text files. Typed text, stream bytes and file lines
// all become records, which the tests read back by index through GetSWR and change through PutSWR.
// One rule runs through the parsing, stream and file tests: input is taken whole or refused with
// the set left as it was. The six characters below are passed to the sets by position, so their
// order matters; the last test needs no set and checks the pairing of tag brackets.
constexpr std::array<char16_t, 6> kDefaultSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

struct ParseCase {
  const char16_t* text;
  int items;  // -1: refused
};

// A refusal must not leave the leading valid part behind: "this//that" is refused for its empty
// middle, although "this" alone would parse.
TEST(SearchWordItems, TypedTextsGiveTheirItemsOrAreRefusedWhole) {
  const ParseCase cases[] = {
      {u"light", 1},
      {u"this/that", 2},
      {u" this / that / other ", 3},
      {u"light*", 1},
      {u"*", 1},
      {u"l?ght", 1},
      {u"in the", 1},
      {u"light ^ dark", 1},
      {u"#", 1},
      {u"#s", 1},
      {u"a~/b", 1},  // a literal alternative character
      {u"a~*", 1},
      {u"<NN1>light", 1},
      {u"<w *>", 1},  // a tag alone: any word carrying it
      {u"light {dark, long night}", 1},
      {u"light {a/b}/dark", 2},  // the alternative inside a context part does not split
      {u"a~{b~}", 1},            // literal braces are no context part
      {u"", -1},
      {u"   ", -1},
      {u"this//that", -1},  // an empty alternative
      {u"/that", -1},
      {u"light~", -1},  // nothing after the literal character
      {u"^", -1},       // no word to anchor the phrase
      {u"^ ^", -1},
      {u"li^ght", -1},      // the any-word character stands alone
      {u"<NN1 light", -1},  // open tag
      {u"light {dark", -1},
      {u"light dark}", -1},
      {u"light {}", -1},
      {u"light {a {b}}", -1},
  };
  for (const ParseCase& c : cases) {
    TSearchWordItems set(kDefaultSyntax);
    // The word already in the set tells a refusal from a set that was emptied or partly filled:
    // the count must stay 1, or grow by exactly the items of the case.
    ASSERT_TRUE(set.AddedSearchWords(u"keep"));
    const bool added = set.AddedSearchWords(c.text);
    SCOPED_TRACE(std::string(WideView(c.text).begin(), WideView(c.text).end()));
    if (c.items < 0) {
      EXPECT_FALSE(added);
      EXPECT_EQ(set.Count(), 1);  // the set unchanged
    } else {
      EXPECT_TRUE(added);
      EXPECT_EQ(set.Count(), 1 + c.items);
    }
  }
}

// One call with two alternative characters gives three records, and the limit of 7 is seen on the
// last of them. Flags combine as bits, so the third item carries both the tag and the own-context
// flag.
TEST(SearchWordItems, RecordsCarryTextFlagsLimitAndTheCallersNumber) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"in the/light*/<NN1>x {y}", 7));
  ASSERT_EQ(set.Count(), 3);
  EXPECT_EQ(set.GetSWR(0).text, u"in the");
  EXPECT_EQ(set.GetSpacesInSW(0), 1);
  EXPECT_EQ(set.GetSWR(0).flags, 0);
  EXPECT_EQ(set.GetSWR(1).flags, kSWFlagWildcards);
  EXPECT_EQ(set.GetSWR(2).flags, kSWFlagTags | kSWFlagOwnContext);
  EXPECT_EQ(set.GetSWR(2).hits_wanted, 7);
  EXPECT_EQ(set.GetPattern(2).own_context, std::vector<WideString>{u"y"});

  // GetSWR's result is edited as a local record and takes effect in the set through PutSWR, which
  // parses the text again and can refuse it.
  TSearch_word_format_rec r = set.GetSWR(1);
  r.number = 41;
  ASSERT_TRUE(set.PutSWR(1, r));
  EXPECT_EQ(set.GetSWR(1).number, 41);
  r.text = u"a/b";
  // The text would parse to two items, so the put fails and the record keeps "light*", even though
  // the local r now holds "a/b".
  EXPECT_FALSE(set.PutSWR(1, r));  // one record holds one item
  EXPECT_EQ(set.GetSWR(1).text, u"light*");
  EXPECT_THROW(set.GetSWR(3), EAssertionFailed);
  EXPECT_EQ(set.AllWordsAsText(), u"in the/light*/<NN1>x {y}");
}

// The fourth position is the alternative character. With "|" there, "/" is an ordinary letter of
// the first item, and "%" in the first position acts as the wildcard that "*" is elsewhere.
TEST(SearchWordItems, OwnSyntaxCharactersReplaceTheDefaults) {
  TSearchWordItems set({u'%', u'_', u'^', u'|', u'#', u'\\'});
  ASSERT_TRUE(set.AddedSearchWords(u"a/b|c%"));
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(set.GetSWR(0).text, u"a/b");
  EXPECT_EQ(set.GetSWR(1).flags, kSWFlagWildcards);
}

TEST(SearchWordItems, HitCountersStopAtTheLimit) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"a", 2));
  ASSERT_TRUE(set.AddedSearchWords(u"b"));
  // The return value tells that the limit is reached: with a limit of 2 the first hit gives false
  // and the second true.
  EXPECT_FALSE(set.NoteStoredHit(0));
  EXPECT_TRUE(set.NoteStoredHit(0));
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(set.NoteStoredHit(1));  // no limit
  // The list is shorter than the set. Item 1 has counted 100 hits by now, and having no entry here
  // puts it back to 0.
  set.SetHits({5});
  EXPECT_EQ(set.GetHitsFound(0), 5);
  EXPECT_EQ(set.GetHitsFound(1), 0);
  set.ClearHits();
  EXPECT_EQ(set.GetHitsFound(0), 0);
}

// --- stream form ------------------------------------------------------------------------------

std::vector<std::uint8_t> Saved(const TBaseSearchItems& set) {
  TMemoryStream s;
  set.SaveToStream(s);
  return s.Bytes();
}

// Fixes the layout byte by byte: a 32-byte header, then for the item a 64-byte block followed by
// its text in UTF-16, low byte first. A change of any offset or width breaks reading of streams
// already saved.
TEST(SearchWordItems, StreamFormGoldenBytes) {
  TSearchWordItems set(kDefaultSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"ab", 3));
  TSearch_word_format_rec r = set.GetSWR(0);
  // Four different bytes, so that a swapped byte order would show: they are expected as 4, 3, 2, 1
  // at the end of the block.
  r.number = 0x01020304;
  r.hits_found = 2;
  ASSERT_TRUE(set.PutSWR(0, r));
  set.AllRequired = true;
  std::vector<std::uint8_t> expected = {
      1,    0,    0,    0,                                     // version
      '*',  0,    '?',  0,    '^', 0, '/', 0, '#', 0, '~', 0,  // syntax
      0x09, 0x04, 0,    0,                                     // locale 1033
      0,    1,    0,    0,                                     // kind, all required, exact position, spare
      0xFF, 0xFF, 0xFF, 0xFF,                                  // restriction: none
      1,    0,    0,    0,                                     // items
  };
  std::vector<std::uint8_t> block(64, 0);
  block[0] = 2;                                                // text length
  block[4] = 3;                                                // hits wanted
  block[8] = 2;                                                // hits found
  block[12] = 0;                                               // spaces
  block[16] = 0;                                               // flags
  block[60] = 4, block[61] = 3, block[62] = 2, block[63] = 1;  // the caller's number
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), {'a', 0, 'b', 0});
  EXPECT_EQ(Saved(set), expected);
}

// Four items with wildcards, a tag and context words make the cuts fall in the header, in blocks
// and in texts, also after complete items. Reading therefore has to succeed to the end before it
// may replace anything in the target.
TEST(SearchWordItems, StreamRoundTripsAndEveryCutFailsLeavingTheSetUnchanged) {
  TSearchWordItems set(kDefaultSyntax, 1055);
  ASSERT_TRUE(set.AddedSearchWords(u"in the/l?ght*/<NN1>x {y, z}/#", 9));
  set.ExactPosition = true;
  set.RestrictTo = 2;
  const std::vector<std::uint8_t> bytes = Saved(set);

  TSearchWordItems back(kDefaultSyntax);
  TMemoryStream in(bytes);
  ASSERT_TRUE(back.ReadFromStream(in));
  EXPECT_EQ(Saved(back), bytes);
  EXPECT_EQ(back.Locale(), 1055u);
  EXPECT_TRUE(back.ExactPosition);
  EXPECT_EQ(back.RestrictTo, 2);

  // The full length is left out, since only that one is a valid stream.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TSearchWordItems target(kDefaultSyntax);
    ASSERT_TRUE(target.AddedSearchWords(u"old"));
    TMemoryStream part(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(target.ReadFromStream(part)) << cut;
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.GetSWR(0).text, u"old");
  }
}

TEST(SearchWordItems, DamagedStreamsFail) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"ab"));
  const std::vector<std::uint8_t> good = Saved(set);
  // The set starts empty, so a count of 0 after the failure shows that no item read before the
  // damage was kept.
  auto fails = [](std::vector<std::uint8_t> bytes) {
    TSearchWordItems t(kDefaultSyntax);
    TMemoryStream s(std::move(bytes));
    return !t.ReadFromStream(s) && t.Count() == 0;
  };
  // Changes one byte in a copy, so each case has a single fault. Offsets follow the golden layout:
  // syntax from 4, kind at 20, item count at 28, the item's block at 32 and its text at 96.
  auto with = [&good](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b[at] = value;
    return b;
  };
  EXPECT_TRUE(fails(with(0, 2)));      // another version
  EXPECT_TRUE(fails(with(20, 3)));     // another kind of set
  // Byte 31 is the highest of the count, which becomes 0x7F000001. It has to be checked against
  // the bytes left, not used to reserve room.
  EXPECT_TRUE(fails(with(31, 0x7F)));  // a count far beyond the bytes left
  // The length becomes 64 characters, or 128 bytes, while only the 4 bytes of "ab" follow the
  // block.
  EXPECT_TRUE(fails(with(32, 0x40)));  // a text length beyond the bytes left
  EXPECT_TRUE(fails(with(96, '/')));   // a text that holds an alternative
  EXPECT_TRUE(fails(with(98, '~')));   // a text the syntax refuses
  EXPECT_TRUE(fails(with(4, 0)));      // a zero syntax character
  TMemoryStream s(good);
  // The undamaged stream fails too when the reader is another class of set, because the kind byte
  // must match.
  EXPECT_FALSE(TContextWordItems(kDefaultSyntax).ReadFromStream(s));
}

// --- files ------------------------------------------------------------------------------------

class SearchWordFiles : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto p = dir_ / name;
    // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the end
    // of the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Must stay declared before dir_, which is initialized from it; members are initialized in order
  // of declaration.
  TestFolder folder_{"swfiles"};
  std::filesystem::path dir_ = folder_.Path();
};

TEST_F(SearchWordFiles, OneWordOrPhrasePerLineInEachEncoding) {
  // The length is explicit because the text holds zero bytes: 2 for the byte order mark and 8
  // characters of 2 bytes make 18. The literal is split after the mark, or the "a" would be read
  // as another hex digit of the escape.
  const std::string utf16le(
      "\xFF\xFE"
      "a\0/\0b\0\r\0\n\0c\0 \0d\0",
      18);
  const std::string utf16be(
      "\xFE\xFF"
      "\0a\0/\0b\0\r\0\n\0c\0 \0d",
      18);
  const char* files[][2] = {{"u8.txt", "a/b\r\nc d\n\n"},
                            {"bom8.txt",
                             "\xEF\xBB\xBF"
                             "a/b\nc d"}};
  for (const auto& f : files) {
    TSearchWordItems set(kDefaultSyntax);
    ASSERT_TRUE(set.LoadFromFile(Write(f[0], f[1]), 4)) << f[0];
    // "a/b" gives two items and "c d" one; the empty line at the end of the first file adds none.
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.GetSWR(2).text, u"c d");
    EXPECT_EQ(set.GetSWR(2).hits_wanted, 4);
  }
  for (const std::string* bytes : {&utf16le, &utf16be}) {
    TSearchWordItems set(kDefaultSyntax);
    ASSERT_TRUE(set.LoadFromFile(Write("u16.txt", *bytes), 0));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.GetSWR(0).text, u"a");
    EXPECT_EQ(set.GetSWR(2).text, u"c d");
  }
  // A lone 0xE9 at the end is an unfinished UTF-8 sequence, which leads to the code page. The
  // expected letter assumes a system code page that has é at 0xE9, as 1252 does.
  TSearchWordItems latin(kDefaultSyntax);
  ASSERT_TRUE(latin.LoadFromFile(Write("cp.txt", "caf\xE9"), 0));  // not UTF-8: the system code page
  EXPECT_EQ(latin.GetSWR(0).text, u"caf\u00E9");
}

TEST_F(SearchWordFiles, AFileIsAllOrNothing) {
  TSearchWordItems set(kDefaultSyntax);
  ASSERT_TRUE(set.AddedSearchWords(u"old"));
  // The first line parses and the second does not, so "good" must not be added either.
  EXPECT_FALSE(set.LoadFromFile(Write("bad.txt", "good\nbad~\n"), 0));
  EXPECT_FALSE(set.LoadFromFile(Write("empty.txt", "\n \n"), 0));
  EXPECT_FALSE(set.LoadFromFile(dir_ / "missing.txt", 0));
  EXPECT_FALSE(set.LoadFromFile(dir_, 0));  // a folder
  // One byte over the limit on file size, the smallest file that is too big.
  std::string big(static_cast<std::size_t>(kMaxSearchWordFileBytes) + 1, 'a');
  EXPECT_FALSE(set.LoadFromFile(Write("big.txt", big), 0));
  EXPECT_EQ(set.Count(), 1);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

TEST(SearchWordItems, PairedTagMarkupNeedsAStarterWithItsEnderAfterIt) {
  // Starters fill the first six places and enders the last six, paired by index: "<" at 0 with ">"
  // at 6, "[" at 1 with "]" at 7. Unused places are zero.
  const std::array<char16_t, 12> tags = {u'<', u'[', 0, 0, 0, 0, u'>', u']', 0, 0, 0, 0};
  EXPECT_TRUE(ContainsPairedTagMarkup(u"<b>light", tags));
  EXPECT_TRUE(ContainsPairedTagMarkup(u"x [y]", tags));
  EXPECT_FALSE(ContainsPairedTagMarkup(u"a > b < c", tags));
  // Starter 0 meets the ender of pair 1, which does not close it; in the case above, the right
  // ender comes before its starter.
  EXPECT_FALSE(ContainsPairedTagMarkup(u"<b]", tags));
  EXPECT_FALSE(ContainsPairedTagMarkup(u"light", tags));
  EXPECT_FALSE(ContainsPairedTagMarkup(u"<b>", std::array<char16_t, 12>{}));
}

}  // namespace
}  // namespace cv7
