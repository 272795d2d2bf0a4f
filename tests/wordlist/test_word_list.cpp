// The word list: rows, frequency order, the list stream and sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "platform/format.h"
#include "platform/stream.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "tests/list_foundation/test_entry.h"
#include "wordlist/word_list.h"

namespace cv7 {
namespace {

// Word, prefix, suffix, frequency, texts, dispersion.
using Row = std::tuple<WideString, WideString, WideString, std::int32_t, std::int32_t, Single>;

std::unique_ptr<TCVWordList> NewList(bool unicode = true) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
  list->SetCodepageAndUnicode(unicode, 1252);
  return list;
}

std::vector<Row> Rows(TCVWordList& list) {
  std::vector<Row> out;
  const bool u = list.OperatingInUnicode();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TWordlistEntry* e = list.Item(i);
    out.emplace_back(e->MainWordOnly(u), e->MainWordPrefix(u), e->MainWordSuffix(u), e->data.f, e->data.n_files,
                     e->data.dispersion);
  }
  return out;
}

std::vector<WideString> Words(TCVWordList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Item(i)->MainWordOnly(list.OperatingInUnicode()));
  return out;
}

std::vector<std::uint8_t> Saved(TCVWordList& list) {
  TMemoryStream s;
  EXPECT_TRUE(list.SaveToStream(s));
  return s.Bytes();
}

bool ReadInto(TCVWordList& list, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.Seek(0, SeekOrigin::Begin);
  return list.ReadFromStream(s);
}

void PutInt32(std::vector<std::uint8_t>& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// ---------------------------------------------------------------------------
// Frequency order
// ---------------------------------------------------------------------------

TEST(WordListFrequencyOrder, HigherFrequencyFirstAndEqualFrequenciesKeepRowOrder) {
  auto list = NewList();
  list->AddRow(u"cat", 5);
  list->AddRow(u"apple", 5);
  list->AddRow(u"bee", 7);
  list->DoAlphabeticalAscendingSort();
  ASSERT_EQ(Words(*list), (std::vector<WideString>{u"apple", u"bee", u"cat"}));
  EXPECT_EQ(list->FreqNums(), (std::vector<std::int32_t>{1, 0, 2}));

  std::int32_t row = 0;
  const TWordlist_entry_rec rec = list->WordlistData(true, row);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(WideString(static_cast<const char16_t*>(rec.w)), u"bee");
  EXPECT_EQ(rec.f, 7);

  // Without the by-frequency flag, or with conversion off, the row stays.
  row = 0;
  EXPECT_EQ(list->WordlistData(false, row).f, 5);
  EXPECT_EQ(row, 0);
  list->allow_freq_conversion = false;
  row = 0;
  list->WordlistData(true, row);
  EXPECT_EQ(row, 0);
}

TEST(WordListFrequencyOrder, JoinedFrequenciesCountAndNewRowsExtendTheOrder) {
  auto list = NewList();
  list->AddRow(u"go", 3);
  list->AddRow(u"went", 4);
  list->AddRow(u"zoo", 5);
  list->DoAlphabeticalAscendingSort();
  ASSERT_TRUE(list->Join(0, 1, false));  // go (3) + went (4) = 7 > zoo 5
  list->ComputeFrequencyOrder();
  EXPECT_EQ(list->FreqNums(), (std::vector<std::int32_t>{0, 2, 1}));
  EXPECT_EQ(list->CorrectFreq(0, true), 7);
  EXPECT_EQ(list->CorrectFreq(0, false), 3);

  list->AddRow(u"added", 100);
  EXPECT_EQ(list->FreqNums().size(), 4u);
  EXPECT_EQ(list->FreqNums().back(), 3);
  EXPECT_EQ(list->ConvertedForFrequency(3, kFrequencyGridKind), 3);
  EXPECT_EQ(list->ConvertedForFrequency(0, kWordlistGridKind), 0);
}

// The order moves to a larger buffer as rows come: small steps, a buffer
// of tens of kilobytes, and one of megabytes (a list made ready for a
// million rows). Each move keeps every row's place in the order, and a
// sort after it orders the rows as in a small list.
TEST(WordListFrequencyOrder, GrowingThroughLargeBuffersKeepsTheOrder) {
  auto list = NewList();
  const auto add = [&](std::int32_t upto) {
    for (std::int32_t i = list->Count(); i < upto; ++i) list->AddRow(u"w" + IntToStr(i), 1 + i % 97);
  };
  const auto identity = [&] {
    std::vector<std::int32_t> want(static_cast<std::size_t>(list->Count()));
    for (std::size_t k = 0; k < want.size(); ++k) want[k] = static_cast<std::int32_t>(k);
    return want;
  };
  add(30000);
  EXPECT_EQ(list->FreqNums(), identity());
  list->SetCapacity(1100000);
  add(30001);
  EXPECT_EQ(list->FreqNums(), identity());
  EXPECT_EQ(list->Item(29999)->MainWordOnly(true), u"w29999");
  list->ComputeFrequencyOrder();
  const std::vector<std::int32_t>& order = list->FreqNums();
  ASSERT_EQ(order.size(), 30001u);
  // Frequency 97 first (rows 96, 193, ...), equal frequencies in row order.
  EXPECT_EQ(order[0], 96);
  EXPECT_EQ(order[1], 193);
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::int32_t a = list->Item(order[k - 1])->data.f;
    const std::int32_t b = list->Item(order[k])->data.f;
    ASSERT_TRUE(a > b || (a == b && order[k - 1] < order[k])) << k;
  }
}

TEST(WordListFrequencyOrder, RemovedRowsNeverSendReadersOutsideTheList) {
  auto list = NewList();
  list->AddRow(u"a", 1);
  list->AddRow(u"b", 9);
  list->AddRow(u"c", 5);
  list->DoAlphabeticalAscendingSort();  // order: b, c, a = rows 1, 2, 0
  ASSERT_EQ(list->FreqNums(), (std::vector<std::int32_t>{1, 2, 0}));
  list->Remove(0);  // rows now b, c: the stored order names row 2
  std::int32_t row = 1;
  const TWordlist_entry_rec rec = list->WordlistData(true, row);
  EXPECT_EQ(rec.f, 5);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(list->FreqNums(), (std::vector<std::int32_t>{0, 1}));
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

std::unique_ptr<TCVWordList> RichList() {
  auto list = NewList();
  list->AddRow(u"run", 10, 3, u"", u"", 0.75f);
  list->AddRow(u"ran", 4, 2, u"", u"", 0.5f);
  list->AddRow(u"house", 7, 1, u"<N>", u"s", 0.25f);
  list->AddRow(u"ένα", 2, 1);
  list->DoAlphabeticalAscendingSort();
  const std::int32_t run = list->Find_WordStr(WideView(u"run"), true);
  const std::int32_t ran = list->Find_WordStr(WideView(u"ran"), true);
  EXPECT_TRUE(list->Join(run, ran, false));
  list->StoredListInfo.data.has_affixes = 1;
  return list;
}

TEST(WordListStream, RoundTripKeepsRowsOrderDispersionAffixesAndJoins) {
  auto list = RichList();
  const std::vector<std::uint8_t> bytes = Saved(*list);

  auto back = NewList(false);
  ASSERT_TRUE(ReadInto(*back, bytes));
  EXPECT_TRUE(back->OperatingInUnicode());
  EXPECT_EQ(Rows(*back), Rows(*list));
  EXPECT_EQ(back->FreqNums(), list->FreqNums());
  EXPECT_TRUE(back->has_dispersion_data);
  EXPECT_EQ(back->StoredListInfo.data.has_affixes, 1);
  EXPECT_EQ(back->VersionNumber(), kWordlistVersionWritten);

  const std::int32_t run = back->Find_WordStr(WideView(u"run"), true);
  ASSERT_GE(run, 0);
  ASSERT_EQ(back->GetJoinCount(run), 1);
  EXPECT_EQ(back->GetTotalJoinedFrequency(run), 4);
  const std::vector<TWord_entry_String_rec> joined = back->JoinedWordData(run);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].word, u"ran");
  EXPECT_EQ(joined[0].freq, 4);

  // What was read saves and reads again to the same rows.
  auto again = NewList();
  ASSERT_TRUE(ReadInto(*again, Saved(*back)));
  EXPECT_EQ(Rows(*again), Rows(*list));
  EXPECT_EQ(again->FreqNums(), list->FreqNums());
}

TEST(WordListStream, StoredFrequencyOrderOfTheWrongLengthResorts) {
  auto list = NewList();
  list->AddRow(u"ccc", 1);
  list->AddRow(u"a", 3);
  list->AddRow(u"bb", 2);
  // Rows kept by word length, so that a re-sort shows.
  list->Set1Sort(0, wsk_word_length);
  list->SetSortAscends(0, false);
  list->DoASort(-1, 0, list->Count() - 1, false);
  ASSERT_EQ(Words(*list), (std::vector<WideString>{u"ccc", u"bb", u"a"}));
  const std::vector<std::uint8_t> bytes = Saved(*list);

  // As stored: the order of the rows and the frequency order are kept.
  auto same = NewList();
  ASSERT_TRUE(ReadInto(*same, bytes));
  EXPECT_EQ(Words(*same), (std::vector<WideString>{u"ccc", u"bb", u"a"}));
  EXPECT_EQ(same->FreqNums(), (std::vector<std::int32_t>{2, 1, 0}));

  // A frequency order of one value instead of three.
  std::vector<std::uint8_t> shorter{0};
  PutInt32(shorter, 1);
  PutInt32(shorter, 0);
  shorter.insert(shorter.end(), bytes.begin() + 1 + 4 + 3 * 4, bytes.end());
  auto resorted = NewList();
  ASSERT_TRUE(ReadInto(*resorted, shorter));
  EXPECT_EQ(Words(*resorted), (std::vector<WideString>{u"a", u"bb", u"ccc"}));
  EXPECT_EQ(resorted->FreqNums(), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(WordListStream, StoredFrequencyOrderNamingMissingRowsIsRebuilt) {
  auto list = NewList();
  list->AddRow(u"a", 1);
  list->AddRow(u"b", 2);
  list->DoAlphabeticalAscendingSort();
  std::vector<std::uint8_t> bytes = Saved(*list);
  // Frequency order {1, 0} becomes {7, 7}.
  bytes[5] = 7;
  bytes[9] = 7;
  auto back = NewList();
  ASSERT_TRUE(ReadInto(*back, bytes));
  EXPECT_EQ(back->FreqNums(), (std::vector<std::int32_t>{1, 0}));
}

TEST(WordListStream, Version21ListHasNoDispersion) {
  auto list = NewList();
  list->AddRow(u"alpha", 3, 2, u"", u"", 0.5f);
  list->AddRow(u"beta", 1, 1, u"", u"", 0.25f);
  list->DoAlphabeticalAscendingSort();
  // A list of layout 21: word-list head, then the base stream whose rows
  // carry no dispersion.
  TMemoryStream s;
  s.WriteByte(0);
  s.WriteInt32(2);
  s.WriteInt32(0);
  s.WriteInt32(1);
  list->SetVersionNumber(21);
  ASSERT_TRUE(list->TCVBaseLemmaMatchCapableList::SaveToStream(s));
  s.Seek(0, SeekOrigin::Begin);

  auto back = NewList();
  ASSERT_TRUE(back->ReadFromStream(s));
  EXPECT_EQ(back->VersionNumber(), 21);
  EXPECT_FALSE(back->has_dispersion_data);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(Words(*back), (std::vector<WideString>{u"alpha", u"beta"}));
  EXPECT_EQ(back->Item(0)->data.f, 3);
  EXPECT_EQ(back->Item(0)->data.n_files, 2);
  EXPECT_EQ(back->Item(0)->data.dispersion, 0.0f);
  EXPECT_EQ(back->Item(1)->data.dispersion, 0.0f);
  EXPECT_EQ(back->NumericalData(kWLColDispersion, 0), kNoDispersionValue);
}

TEST(WordListStream, ShortOrDamagedStreamsFail) {
  auto list = RichList();
  const std::vector<std::uint8_t> bytes = Saved(*list);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{9}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    auto back = NewList();
    EXPECT_FALSE(ReadInto(*back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)));
  }
  // A frequency-order count no stream can hold.
  std::vector<std::uint8_t> huge{0};
  PutInt32(huge, 0x7FFFFFF0);
  auto back = NewList();
  EXPECT_FALSE(ReadInto(*back, huge));
}

TEST(WordListStream, RowRecordGoldenBytes) {
  auto list = NewList();
  list->SetVersionNumber(kWordlistVersionWritten);
  list->AddRow(u"ab", 2, 1, u"<", u"s", 0.5f);
  TMemoryStream s;
  ASSERT_TRUE(list->Item(0)->SaveToStream(s, true));
  const std::vector<std::uint8_t> expected{
      1, 0, 0, 0,              // n_files
      2, 0, 0, 0,              // f
      0x00, 0x00, 0x00, 0x3F,  // dispersion 0.5f
      2, 0, 0, 0, 'a', 0, 'b', 0,  // word
      1, 0, 0, 0, '<', 0,          // prefix
      1, 0, 0, 0, 's', 0,          // suffix
  };
  EXPECT_EQ(s.Bytes(), expected);

  // Single-byte mode: bytes of the code page.
  auto narrow = NewList(false);
  narrow->SetVersionNumber(kWordlistVersionWritten);
  narrow->AddRow(u"\u00e9", 1);
  TMemoryStream n;
  ASSERT_TRUE(narrow->Item(0)->SaveToStream(n, false));
  const std::vector<std::uint8_t> narrow_expected{
      0, 0, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0,  // n_files, f, dispersion
      1, 0, 0, 0,  0xE9,                     // word
      0, 0, 0, 0,  0, 0, 0, 0};              // empty prefix and suffix
  EXPECT_EQ(n.Bytes(), narrow_expected);
}

// The whole stream of a two-row list: word-list head, formula block, heading
// block, stored-list information, end marker, sort settings, text mode and
// the two row groups.
TEST(WordListStream, TinyListGoldenBytes) {
  auto list = NewList();
  list->AddRow(u"b", 1, 1, u"", u"", 0.5f);
  list->AddRow(u"a", 2, 1);
  list->DoAlphabeticalAscendingSort();

  std::vector<std::uint8_t> expected{0};  // reserved
  PutInt32(expected, 2);                  // frequency order: a (2), b (1)
  PutInt32(expected, 0);
  PutInt32(expected, 1);
  PutInt32(expected, 0);  // no formulas
  // Headings: none, list type 25, version 6 (stored negated), count again.
  PutInt32(expected, 0);
  expected.push_back(25);
  PutInt32(expected, -6);
  PutInt32(expected, 0);
  // Stored-list information: version 23, not-for-saving 0, can save
  // deleted, no affixes, overspill data, spare, 2 entries, 0 zaps, three
  // empty short strings, 212 overspill bytes.
  PutInt32(expected, kWordlistVersionWritten);
  PutInt32(expected, 0);
  expected.insert(expected.end(), {1, 0, 1, 0});
  PutInt32(expected, 2);
  PutInt32(expected, 0);
  expected.insert(expected.end(), {0, 0, 0});
  expected.insert(expected.end(), 212, 0);
  PutInt32(expected, 6789);  // end marker
  // Sort settings (104 bytes): level kinds 0, version 1, known, alphabetical,
  // alphabetical ascending, no comparers, level 0 ascending.
  std::vector<std::uint8_t> sort(104, 0);
  sort[12] = 1;
  sort[17] = sort[18] = sort[19] = 1;
  sort[96] = 1;
  expected.insert(expected.end(), sort.begin(), sort.end());
  expected.insert(expected.end(), {1, 0});  // UTF-16, spare
  // Row "a": texts 1, f 2, dispersion 0, word, empty prefix and suffix, no
  // private part, no joins.
  PutInt32(expected, 1);
  PutInt32(expected, 2);
  PutInt32(expected, 0);
  PutInt32(expected, 1);
  expected.insert(expected.end(), {'a', 0});
  PutInt32(expected, 0);
  PutInt32(expected, 0);
  expected.insert(expected.end(), {0, 0});
  // Row "b": dispersion 0.5f.
  PutInt32(expected, 1);
  PutInt32(expected, 1);
  expected.insert(expected.end(), {0, 0, 0, 0x3F});
  PutInt32(expected, 1);
  expected.insert(expected.end(), {'b', 0});
  PutInt32(expected, 0);
  PutInt32(expected, 0);
  expected.insert(expected.end(), {0, 0});

  const std::vector<std::uint8_t> bytes = Saved(*list);
  EXPECT_EQ(bytes, expected);
  auto back = NewList();
  ASSERT_TRUE(ReadInto(*back, expected));
  EXPECT_EQ(Rows(*back), Rows(*list));
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

TEST(WordListSort, AlphabeticalByLocaleThenPrefixThenSuffix) {
  auto list = NewList();
  for (WideView w : {u"zebra", u"Apple", u"éclair", u"apple", u"eclair", u"Zebra"}) list->AddRow(w, 1);
  list->AddRow(u"apple", 2, 0, u"<N>");
  list->AddRow(u"apple", 3, 0, u"", u"s");
  list->DoAlphabeticalAscendingSort();
  const std::vector<Row> rows = Rows(*list);
  std::vector<std::tuple<WideString, WideString, WideString>> got;
  for (const Row& r : rows) got.emplace_back(std::get<0>(r), std::get<1>(r), std::get<2>(r));
  const std::vector<std::tuple<WideString, WideString, WideString>> expected{
      {u"apple", u"", u""},  {u"apple", u"", u"s"}, {u"apple", u"<N>", u""}, {u"Apple", u"", u""},
      {u"eclair", u"", u""}, {u"éclair", u"", u""}, {u"zebra", u"", u""},    {u"Zebra", u"", u""}};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(list->CVSortSettings.sort_is_alph_ascending);
  // Binary search finds every row of the sorted list.
  EXPECT_EQ(list->Find_WordStr(WideView(u"eclair"), true), 4);
  EXPECT_EQ(list->Find_WordStr(WideView(u"apple"), WideView(u"<N>"), WideView(), true), 2);
  EXPECT_EQ(list->Find_WordStr(WideView(u"ZEBRA"), false) >= 6, true);
  EXPECT_EQ(list->Find_WordStr(WideView(u"yak"), true), -1);
}

// The sort by collation keys puts rows, ties included, exactly where a sort
// comparing the texts directly (the base list's quicksort) puts them.
TEST(WordListSort, KeyedSortMatchesDirectComparisonTiesIncluded) {
  const std::vector<std::pair<WideView, std::int32_t>> words{
      {u"b", 1},  {u"a", 2},     {u"B", 3},   {u"a", 4},     {u"co-op", 5}, {u"coop", 6}, {u"ä", 7},
      {u"a", 8},  {u"b", 9},     {u"Ä", 10},  {u"coop", 11}, {u"10", 12},   {u"9", 13},   {u"b", 14},
      {u"é", 15}, {u"e\u0301", 16}, {u"a", 17}, {u"z", 18},    {u"B", 19}};
  auto list = NewList();
  auto reference = test::TTestList::Make();
  for (const auto& [w, f] : words) {
    list->AddRow(w, f);
    reference->AddWord(w, f);
  }
  list->DoAlphabeticalAscendingSort();
  reference->SortOn({{test::kWordColumn, true}});
  std::vector<std::int32_t> got;
  std::vector<std::int32_t> want;
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    got.push_back(list->Item(i)->data.f);
    want.push_back(reference->Item(i)->freq);
  }
  EXPECT_EQ(got, want);
}

// A list of many rows is ranked before its sort: checked to be in order
// already, or ordered by one sort of its keys, unless two rows are equal
// (then the quicksort orders them by keys). Every way must put the rows,
// ties included, where the direct comparison puts them, in both text modes.
TEST(WordListSort, RankedSortMatchesDirectComparison) {
  // count words of 1..6 units of the alphabet (few units, so that many
  // words share their starts), from a fixed generator.
  auto make_words = [](WideView alphabet, std::size_t count, std::uint32_t seed) {
    std::vector<WideString> out;
    for (std::size_t i = 0; i < count; ++i) {
      seed = seed * 1664525u + 1013904223u;
      WideString w;
      for (std::uint32_t n = 1 + (seed >> 16) % 6; n > 0; --n) {
        seed = seed * 1664525u + 1013904223u;
        w.push_back(alphabet[(seed >> 16) % alphabet.size()]);
      }
      out.push_back(w);
    }
    return out;
  };
  auto unique_sorted = [](std::vector<WideString> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
  };
  std::vector<WideString> in_order_with_pair = unique_sorted(make_words(u"ABCDE", 2000, 7));
  in_order_with_pair.insert(in_order_with_pair.begin() + 500, in_order_with_pair[500]);
  std::vector<WideString> shuffled_unique = unique_sorted(make_words(u"aAbB-'1\u00e9", 2000, 3));
  std::shuffle(shuffled_unique.begin(), shuffled_unique.end(), std::mt19937(11));
  // Enough rows for the keys to be made on several threads, in blocks that
  // do not divide the rows evenly.
  std::vector<WideString> many_unique = unique_sorted(make_words(u"aAbB-'1\u00e9cd", 40000, 13));
  std::shuffle(many_unique.begin(), many_unique.end(), std::mt19937(17));
  many_unique.resize(std::min<std::size_t>(many_unique.size(), 20011));
  std::vector<WideString> many_with_pair = many_unique;
  many_with_pair.push_back(many_with_pair[12345]);
  // Threads the keys may be made on (1: the caller's alone).
  struct Case {
    const char* name;
    std::vector<WideString> words;
    std::int32_t threads;
  };
  const std::vector<Case> cases{
      {"code-unit order, all different", unique_sorted(make_words(u"ABCDEFGH", 3000, 1)), 1},
      {"code-unit order but for two equal rows", in_order_with_pair, 1},
      {"locale order differs from code units", shuffled_unique, 1},
      {"case and accents, repeated words", make_words(u"abAB\u00e4\u00c4", 2000, 5), 1},
      {"many rows, one thread", many_unique, 1},
      {"many rows, keys on three threads", many_unique, 3},
      {"many rows but for two equal rows, keys on four threads", many_with_pair, 4},
  };
  const std::int32_t setting = WorkerThreadsSetting();
  const char* const env = std::getenv("CV7_WORKERS");
  const std::string env_value = env != nullptr ? env : "";
  unsetenv("CV7_WORKERS");
  struct TRestore {
    std::int32_t setting;
    const std::string& env;
    bool had_env;
    ~TRestore() {
      SetWorkerThreadsSetting(setting);
      if (had_env) setenv("CV7_WORKERS", env.c_str(), 1);
    }
  } restore{setting, env_value, env != nullptr};
  for (const auto& [name, words, threads] : cases) {
    SetWorkerThreadsSetting(threads);
    for (const bool unicode : {true, false}) {
      SCOPED_TRACE(std::string(name) + (unicode ? " (UTF-16)" : " (single-byte)"));
      auto list = NewList(unicode);
      auto reference = test::TTestList::Make(unicode);
      for (std::size_t i = 0; i < words.size(); ++i) {
        list->AddRow(words[i], static_cast<std::int32_t>(i + 1));
        reference->AddWord(words[i], static_cast<std::int32_t>(i + 1));
      }
      list->DoAlphabeticalAscendingSort();
      reference->SortOn({{test::kWordColumn, true}});
      std::vector<std::int32_t> got;
      std::vector<std::int32_t> want;
      for (std::int32_t i = 0; i < list->Count(); ++i) {
        got.push_back(list->Item(i)->data.f);
        want.push_back(reference->Item(i)->freq);
      }
      EXPECT_EQ(got, want);
    }
  }
}

// The frequency order is the same whether the frequencies span few values
// (counted) or many (the low ones counted, the few far above them
// compared): frequency descending, then row.
TEST(WordListFrequencyOrder, NarrowAndWideFrequencyRangesGiveTheSameRule) {
  const std::vector<std::vector<std::int32_t>> cases{
      {3, 1, 3, 2, 1, 3, 0, 2},
      {1, 2000000000, 5, 2000000000, 7, 1, 1999999999, 5},
      // Below zero, and rows far above the others tied among themselves.
      {-5, 3000, -5, 0, 3000, 1100, 2},
      // Four rows from 0 count up to 1040: the highest counted, and the
      // lowest compared.
      {1040, 1041, 0, 1040},
      {INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MIN},
  };
  for (const std::vector<std::int32_t>& freqs : cases) {
    auto list = NewList();
    for (std::size_t i = 0; i < freqs.size(); ++i)
      list->AddRow(WideString(1, static_cast<char16_t>(u'a' + i)), freqs[i]);
    list->ComputeFrequencyOrder();
    std::vector<std::int32_t> want(freqs.size());
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::int32_t>(i);
    std::stable_sort(want.begin(), want.end(), [&](std::int32_t a, std::int32_t b) {
      return freqs[static_cast<std::size_t>(a)] > freqs[static_cast<std::size_t>(b)];
    });
    EXPECT_EQ(list->FreqNums(), want);
  }
}

TEST(WordListSort, KindsWithTies) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int16_t, bool>> levels;
    std::vector<WideString> expected;
  };
  const std::vector<WideString> input{u"sing", u"talked", u"a", u"ring", u"walked", u"bb", u"aa"};
  const std::vector<Case> cases{
      {"ending", {{wsk_reversed_word, true}}, {u"a", u"aa", u"bb", u"talked", u"walked", u"ring", u"sing"}},
      {"length then word", {{wsk_word_length, true}, {wsk_word, true}},
       {u"a", u"aa", u"bb", u"ring", u"sing", u"talked", u"walked"}},
      {"length descending then word", {{wsk_word_length, false}, {wsk_word, true}},
       {u"talked", u"walked", u"ring", u"sing", u"aa", u"bb", u"a"}},
      {"word descending", {{wsk_word, false}}, {u"walked", u"talked", u"sing", u"ring", u"bb", u"aa", u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = NewList();
    for (const WideString& w : input) list->AddRow(w, 1);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      list->Set1Sort(static_cast<Byte>(i), c.levels[i].first);
      list->SetSortAscends(static_cast<Byte>(i), c.levels[i].second);
    }
    list->DoASort(-1, 0, list->Count() - 1, false);
    EXPECT_EQ(Words(*list), c.expected);
    // Every sort leaves a fresh frequency order (all equal: row order).
    EXPECT_EQ(list->FreqNums(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(WordListSort, NumericKindsAndCustomOrder) {
  auto list = NewList();
  list->AddRow(u"x", 1, 3, u"", u"", 0.5f);
  list->AddRow(u"y", 1, 1, u"", u"", 0.9f);
  list->AddRow(u"z", 1, 2, u"", u"", 0.1f);
  list->Set1Sort(0, wsk_texts);
  list->SetSortAscends(0, true);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"y", u"z", u"x"}));
  list->Set1Sort(0, wsk_dispersion);
  list->SetSortAscends(0, false);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"y", u"x", u"z"}));

  // With a custom sort list, the word level sorts by the custom comparer.
  list->SetCustomSorting(u"any\n");
  list->CustomCompareFunct = [](WideView a, WideView b) { return CrudeStringComparison(b, a); };
  list->SetSortSettingsToDefault(true);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], wsk_custom);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"z", u"y", u"x"}));
}

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------

TEST(WordListColumns, NumericalDataByColumn) {
  auto list = NewList();
  list->AddRow(u"go", 3, 2, u"", u"", 0.5f);
  list->AddRow(u"went", 4, 1);
  list->AddRow(u"the * of", 6, 1);
  list->AddRow(u"the end of", 2, 1);
  list->DoAlphabeticalAscendingSort();
  const std::int32_t go = list->Find_WordStr(WideView(u"go"), true);
  const std::int32_t frame = list->Find_WordStr(WideView(u"the * of"), true);
  ASSERT_TRUE(list->Join(go, list->Find_WordStr(WideView(u"went"), true), false));
  ASSERT_TRUE(list->Join(frame, list->Find_WordStr(WideView(u"the end of"), true), false));
  EXPECT_EQ(list->NumericalData(kWLColN, go), go + 1);
  EXPECT_EQ(list->NumericalData(kWLColFreq, go), 3);
  EXPECT_EQ(list->NumericalData(kWLColFreqPercent, go), 3);  // no statistics: the frequency
  EXPECT_EQ(list->NumericalData(kWLColTexts, go), 2);
  EXPECT_EQ(list->NumericalData(kWLColDispersion, go), 0.5f);
  EXPECT_EQ(list->NumericalData(kWLColLemmas, go), 7);  // 4 joined + 3 own
  // A phrase frame shows only what is joined into it.
  EXPECT_EQ(list->NumericalData(kWLColLemmas, frame), 2);
  // Frequency view: row 0 is the most frequent (the * of, 6).
  list->BaseGridKind = kFrequencyGridKind;
  EXPECT_EQ(list->NumericalData(kWLColFreq, 0), 6);
  EXPECT_EQ(list->Item(0)->GetAWordAsString(0, kWLColWord, true), u"the * of");
  EXPECT_EQ(list->Cumulative_distinguisher(), 2);
}

TEST(WordListColumns, GridCellsAndCloudData) {
  auto list = NewList();
  list->GridHeadings()->CopyFrom(*NewStandardHeaderList(0, 0, false));
  list->AddRow(u"go", 3, 2, u"<V>", u"");
  list->AddRow(u"goes", 1, 1);
  list->AddRow(u"went", 4, 1);
  list->DoAlphabeticalAscendingSort();
  ASSERT_TRUE(list->Join(0, 1, false));
  ASSERT_TRUE(list->Join(0, 2, false));
  list->ComputeFrequencyOrder();  // go (3 + 5), went (4), goes (1)

  auto cell = [&](std::int32_t true_column, std::int32_t grid_row, Byte kind) {
    drawgrid_data_rec d;
    std::int32_t row = grid_row;
    const std::int32_t col = list->GridHeadings()->CurrentColumnNumber(true_column);
    EXPECT_GE(col, 0);
    list->DrawgridDataRec(col, row, kind, d);
    return d;
  };
  const drawgrid_data_rec lemmas = cell(kWLColLemmas, 1, kWordlistGridKind);
  EXPECT_EQ(lemmas.text, u"[1] <V>go\n[2] goes\n[3] went");
  const drawgrid_data_rec freq = cell(kWLColFreq, 1, kWordlistGridKind);
  EXPECT_EQ(freq.value, 8.0f);  // a lemma head shows its lemma frequency
  EXPECT_TRUE(freq.lemma_data_shown);
  const drawgrid_data_rec word = cell(kWLColWord, 1, kWordlistGridKind);
  EXPECT_EQ(word.text, u"go");
  EXPECT_EQ(word.prefix, u"<V>");
  // Frequency view: grid row 1 is the most frequent row (go, 3 + 5 joined).
  EXPECT_EQ(cell(kWLColWord, 3, kFrequencyGridKind).text, u"goes");

  list->BaseGridKind = kFrequencyGridKind;
  std::vector<std::pair<std::int32_t, std::int32_t>> cloud;
  for (int k = 0; k < 4; ++k) {
    const TWordFreqAndSourceNum datum = list->GetNextCloudDatum();
    cloud.emplace_back(datum.frequency, datum.source_num);
  }
  EXPECT_EQ(cloud, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 1}, {4, 2}, {1, 3}, {0, 0}}));
  EXPECT_EQ(list->cloudData.nextWordCloudNum, 4);
}

// ---------------------------------------------------------------------------
// Other list type: no dispersion
// ---------------------------------------------------------------------------

TEST(WordListColumns, IndexListHasNoDispersion) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{23}, 0);
  list->SetCodepageAndUnicode(true, 1252);
  list->AddRow(u"a", 1, 1, u"", u"", 0.5f);
  EXPECT_FALSE(list->has_dispersion_data);
  EXPECT_EQ(list->NumericalData(kWLColDispersion, 0), kNoDispersionValue);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// Clearing a list frees its rows together: rows whose texts lie in the row
// text blocks, rows with texts of their own (added by AddRow, or a text set
// later), in lists of either text mode and more rows than one batch. Each
// row is destroyed (weak references answer null) and the list, refilled,
// holds exactly its new rows.
TEST(WordListClear, RowsOfEveryKindAreFreedAndTheListRefills) {
  for (const bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    auto list = NewList(unicode);
    const auto fill = [&](std::int32_t rows, const std::string& tag) {
      for (std::int32_t i = 0; i < rows; ++i) {
        const std::string w = tag + std::to_string(i);
        if (i % 7 == 3) {
          list->AddRow(WideString(w.begin(), w.end()), i + 1, 1, u"pre", u"");
          continue;
        }
        TWordlist_entry_rec rec;
        rec.f = i + 1;
        if (unicode) {
          const WideString wide(w.begin(), w.end());
          TWordlistEntry::MakeRowTexts(rec, WideView(wide), u"pre", u"");
        } else {
          TWordlistEntry::MakeRowTexts(rec, std::string_view(w), "pre", "");
        }
        list->Add(std::make_unique<TWordlistEntry>(list.get(), unicode, rec));
        if (i % 11 == 5) {
          TWordlistEntry* e = list->Item(list->Count() - 1);
          e->SetText(e->data.suffix, u"set", unicode);
        }
      }
    };
    fill(9000, "a");
    ASSERT_EQ(list->Count(), 9000);
    std::vector<TEntryRef> refs;
    for (const std::int32_t i : {0, 4095, 4096, 8999}) refs.emplace_back(list->Item(i));
    list->ClearButNotGridHeadings();
    EXPECT_EQ(list->Count(), 0);
    for (const TEntryRef& r : refs) EXPECT_EQ(r.get(), nullptr);
    fill(20, "b");
    const std::vector<Row> rows = Rows(*list);
    ASSERT_EQ(rows.size(), 20u);
    for (std::int32_t i = 0; i < 20; ++i) {
      const std::string w = "b" + std::to_string(i);
      const WideString suffix = i % 11 == 5 ? u"set" : u"";
      EXPECT_EQ(rows[static_cast<std::size_t>(i)],
                Row(WideString(w.begin(), w.end()), u"pre", suffix, i + 1, i % 7 == 3 ? 1 : 0, Single{0}))
          << i;
    }
  }
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// Rows made with empty prefixes or suffixes (most rows) read them back
// empty, whatever else the row holds; each text is then replaced, converted
// and freed on its own without touching the others.
TEST(WordListRowTexts, EmptyAffixesStayEmptyAndEachTextChangesOnItsOwn) {
  struct Case {
    std::string w, prefix, suffix;
  };
  const std::vector<Case> cases = {{"word", "", ""}, {"", "", ""}, {"w", "", "s"}, {"w", "p", ""}, {"", "p", ""}};
  const auto wide = [](const std::string& s) { return WideString(s.begin(), s.end()); };
  for (const bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    auto list = NewList(unicode);
    for (const Case& c : cases) {
      TWordlist_entry_rec rec;
      rec.f = 1;
      if (unicode)
        TWordlistEntry::MakeRowTexts(rec, WideView(wide(c.w)), WideView(wide(c.prefix)), WideView(wide(c.suffix)));
      else
        TWordlistEntry::MakeRowTexts(rec, std::string_view(c.w), c.prefix, c.suffix);
      list->Add(std::make_unique<TWordlistEntry>(list.get(), unicode, rec));
      list->AfterAddingAnEntry();
    }
    std::vector<Row> want;
    for (const Case& c : cases) want.emplace_back(wide(c.w), wide(c.prefix), wide(c.suffix), 1, 0, Single{0});
    EXPECT_EQ(Rows(*list), want);
    // A prefix set on the first row, a suffix on the second: the word and
    // the other affix keep their texts.
    list->Item(0)->SetText(list->Item(0)->data.prefix_or_tag, u"pre", unicode);
    list->Item(1)->SetText(list->Item(1)->data.suffix, u"suf", unicode);
    std::get<1>(want[0]) = u"pre";
    std::get<2>(want[1]) = u"suf";
    EXPECT_EQ(Rows(*list), want);
    if (!unicode) {
      list->ConvertToUnicode();
      EXPECT_EQ(Rows(*list), want);
    }
    list->ClearButNotGridHeadings();
    EXPECT_EQ(list->Count(), 0);
  }
}

}  // namespace
}  // namespace cv7
