// Detailed consistency: the rows built text by text, the row summaries, the
// numbers the grid shows, the sort keys of columns, the list stream (round
// trip, the row layout, damaged counts) and the holder's computation over
// saved word lists and zip archives of them, saved and read as list type 4.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "list_foundation/headings_u.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/stream_forms.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "wordlist/detailed_consistency.h"

namespace cv7::wlhtest {
namespace {

std::unique_ptr<TDetailedConsistencyList> NewList(std::int32_t n) {
  auto list = CreateList<TDetailedConsistencyList>(nullptr, CurrentSignature(tool_wordlist), 1252, 1033);
  list->DetConsistSettings.SetNumberOfTexts(n);
  list->Relations().MakePairs(n);
  return list;
}

TDetailedConsistency_rec Rec(WideView w, std::vector<std::int32_t> freqs) {
  TDetailedConsistency_rec r;
  r.w = WideString(w);
  r.freqs = std::move(freqs);
  r.n_files = 1;
  return r;
}

TEST(DetailedConsistency, AWordOverThreeTexts) {
  auto list = NewList(3);
  {
    TDetailedConsistencyTree tree(*list, 3);
    tree.Add(u"cat", 1, 3, 1, 0);
    tree.Add(u"cat", 2, 3, 1, 0);
    tree.Finish();
  }
  ASSERT_EQ(list->Count(), 1);
  const TDetailedConsistency_rec r = list->DetailedConsistencyData(0);
  EXPECT_EQ(r.freqs, (std::vector<std::int32_t>{0, 3, 3}));
  EXPECT_EQ(r.most_frequent_column, 1);  // the first of the equal ones
  EXPECT_EQ(r.n_files, 2);
  EXPECT_EQ(r.total, 0);  // until FinalUpdate
  EXPECT_EQ(list->lowest_freq, 0);
  EXPECT_EQ(list->highest_freq, 3);
  list->FinalUpdate(3);
  EXPECT_EQ(list->DetailedConsistencyData(0).total, 6);
  ASSERT_EQ(list->Relations().Count(), 3);
  EXPECT_EQ(list->Relations().Entry(static_cast<std::int32_t>(SingleArrayPosForXYValue(1, 2, 3)))
                ->dcr_data.word_type_matches,
            1);
  EXPECT_EQ(list->Relations().Entry(0)->dcr_data.word_type_matches, 0);
}

TEST(DetailedConsistency, TheSameWordTwiceInOneListAddsAndCountsThatListOnce) {
  auto list = NewList(2);
  TDetailedConsistencyTree tree(*list, 2);
  tree.Add(u"cat", 0, 2, 1, 0);
  tree.Add(u"cat", 0, 3, 1, 0);  // the same word under another tag
  tree.Add(u"cat", 1, 1, 1, 0);
  tree.Finish();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->DetailedConsistencyData(0).freqs, (std::vector<std::int32_t>{5, 1}));
  EXPECT_EQ(list->DetailedConsistencyData(0).n_files, 2);
}

// Counts from damaged lists can be near the ends of the 32-bit range: sums
// stay at the end they pass instead of wrapping round (or overflowing).
TEST(DetailedConsistency, SumsOfHugeCountsStayAtTheEndsOfTheRange) {
  auto list = NewList(3);
  {
    TDetailedConsistencyTree tree(*list, 3);
    tree.Add(u"big", 0, INT32_MAX - 1, INT32_MAX, INT32_MAX);
    tree.Add(u"big", 0, 5, 1, 7);
    tree.Add(u"big", 1, INT32_MAX, INT32_MAX, 0);
    tree.Finish();
  }
  ASSERT_EQ(list->Count(), 1);
  const TDetailedConsistency_rec r = list->DetailedConsistencyData(0);
  EXPECT_EQ(r.freqs, (std::vector<std::int32_t>{INT32_MAX, INT32_MAX, 0}));
  EXPECT_EQ(r.n_files, INT32_MAX);
  EXPECT_EQ(r.lemma_count, INT32_MAX);
  list->FinalUpdate(3);
  EXPECT_EQ(list->DetailedConsistencyData(0).total, INT32_MAX);

  list->AddRow(Rec(u"low", {-5, INT32_MIN, -1}));
  list->FinalUpdate(3);
  EXPECT_EQ(list->DetailedConsistencyData(1).total, INT32_MIN);
}

TEST(DetailedConsistency, RowsBelowTheMinimaAreLeftOutButStillCountForPairs) {
  auto list = NewList(2);
  list->DetConsistSettings.SetMinTexts(2);
  TDetailedConsistencyTree tree(*list, 2);
  tree.Add(u"a", 0, 4, 1, 0);
  tree.Add(u"b", 0, 1, 1, 0);
  tree.Add(u"b", 1, 1, 1, 0);
  tree.Finish();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->DetailedConsistencyData(0).w, u"b");
  EXPECT_EQ(list->Relations().Entry(0)->dcr_data.word_type_matches, 1);
}

TEST(DetailedConsistency, ColumnTotalsDecideTheMostFrequentText) {
  auto list = NewList(2);
  list->AddRow(Rec(u"x", {5, 5}));
  list->Column_totals = {10, 20};
  list->FinalUpdate(2);
  EXPECT_EQ(list->DetailedConsistencyData(0).most_frequent_column, 0);  // 50% against 25%
  EXPECT_EQ(list->DetailedConsistencyData(0).total, 10);
  // Text columns show the share of the column total.
  EXPECT_DOUBLE_EQ(static_cast<double>(list->NumericalData(kDCFirstTextColumn + 1, 0)), 25.0);
  EXPECT_TRUE(list->has_col_totals);
  EXPECT_FALSE(list->most_frequent);
  list->NumericalData(kDCFirstTextColumn, 0);
  EXPECT_TRUE(list->most_frequent);
}

TEST(DetailedConsistency, NumbersOfTheGrid) {
  auto list = NewList(2);
  list->AddRow(Rec(u"zero", {0, 0}));
  list->AddRow(Rec(u"two", {1, 3}));
  list->FinalUpdate(2);
  for (int col : {-1, 0, 2, 3, 4, kDCFirstTextColumn, kDCFirstTextColumn + 1})
    EXPECT_EQ(list->NumericalData(col, 0), 1) << col;
  EXPECT_EQ(list->NumericalData(0, 1), 2);
  EXPECT_EQ(list->NumericalData(2, 1), 4);
  EXPECT_EQ(list->NumericalData(3, 1), 1);
  EXPECT_EQ(list->NumericalData(kDCFirstTextColumn + 1, 1), 3);
  list->DetConsistSettings.SetShowAsPercentages(true);
  EXPECT_EQ(list->NumericalData(kDCFirstTextColumn + 1, 1), 75);
}

TEST(DetailedConsistency, SortKeysOfColumns) {
  auto list = NewList(3);
  const std::pair<int, std::int16_t> table[] = {{0, dc_alphabetical}, {1, dc_alphabetical}, {2, dc_total},
                                                {3, dc_n_files},      {4, dc_lemmas},       {5, dc_category},
                                                {7, dc_freq}};
  for (auto [col, key] : table) EXPECT_EQ(list->IntegerToDCSort(col, 0), key) << col;
  EXPECT_EQ(list->current_dc_freqnum[0], 1);
  EXPECT_EQ(list->IntegerToDCSort(9, 1), dc_freq);  // past the texts: no text index
  EXPECT_EQ(list->current_dc_freqnum[1], 0);
}

TEST(DetailedConsistency, SortsByTheFrequencyInTheLevelsText) {
  auto list = NewList(2);
  list->AddRow(Rec(u"a", {1, 9}));
  list->AddRow(Rec(u"b", {5, 2}));
  list->AddRow(Rec(u"c", {3, 4}));
  list->FinalUpdate(2);
  list->IntegerToDCSort(kDCFirstTextColumn + 1, 0);
  list->Set1Sort(0, dc_freq);
  list->SetSortAscends(0, true);
  list->DoASort(-1, 0, list->Count() - 1, false);
  EXPECT_EQ(list->Entry(0)->data.w, u"b");
  EXPECT_EQ(list->Entry(2)->data.w, u"a");
}

std::vector<std::uint8_t> Saved(TDetailedConsistencyList& list) {
  TMemoryStream ms;
  EXPECT_TRUE(list.SaveToStream(ms));
  return ms.Bytes();
}

TEST(DetailedConsistency, StreamRoundTripAndRowLayout) {
  auto list = NewList(2);
  list->DetConsistSettings.SetMinTotal(3);
  list->AddRow(Rec(u"cat", {2, 7}));
  list->AddRow(Rec(u"\u00e9t\u00e9", {0, 1}));
  list->FinalUpdate(2);
  TInterFileRelation& pair = list->Relations().Entry(0)->dcr_data;
  pair = {0.5f, 1, 2, 2, u"one", u"two"};
  const auto bytes = Saved(*list);
  std::int32_t n = 0;
  std::memcpy(&n, bytes.data(), 4);
  EXPECT_EQ(n, 2);
  // The first row: most frequent text 1, no lemmas, 1 text, total 9, then
  // the frequencies 2 and 7, then the word.
  TMemoryStream row;
  for (std::int32_t v : {1, 0, 1, 9, 2, 7}) row.WriteInt32(v);
  WriteUnknownLengthAnsi(row, "cat");
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), row.Bytes().begin(), row.Bytes().end()), bytes.end());

  // Another list's count left behind must not decide how many frequencies a row holds.
  global_DetailedConsistency_files = 99;
  auto back = NewList(0);
  TMemoryStream in(bytes);
  ASSERT_TRUE(back->ReadFromStream(in));
  EXPECT_EQ(back->NTexts(), 2);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->DetailedConsistencyData(0).freqs, (std::vector<std::int32_t>{2, 7}));
  EXPECT_EQ(back->DetailedConsistencyData(1).w, u"\u00e9t\u00e9");
  EXPECT_EQ(back->DetailedConsistencyData(0).total, 9);
  EXPECT_EQ(back->DetConsistSettings.MinTotal(), 3);
  ASSERT_EQ(back->Relations().Count(), 1);
  EXPECT_EQ(back->Relations().Entry(0)->dcr_data.file2_name, u"two");
  EXPECT_FLOAT_EQ(back->Relations().Entry(0)->dcr_data.relation, 0.5f);
  EXPECT_EQ(Saved(*back), bytes);
}

TEST(DetailedConsistency, EveryCutAndAHugeTextCountFailCleanly) {
  auto list = NewList(2);
  list->AddRow(Rec(u"cat", {2, 7}));
  const auto bytes = Saved(*list);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    auto back = NewList(0);
    TMemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(back->ReadFromStream(in)) << cut;
  }
  auto huge = bytes;
  const std::int32_t n = 0x7FFFFFF0;
  std::memcpy(huge.data(), &n, 4);
  auto back = NewList(0);
  TMemoryStream in(huge);
  EXPECT_FALSE(back->ReadFromStream(in));
}

// A list without rows: its pairs bear out its count of texts. A count that
// only the bytes after the list could bear out must not read, or the file
// read would save one that does not read back.
TEST(DetailedConsistency, AListWithoutRowsReadsOnlyWhenItsOwnBytesBearOutItsTexts) {
  struct Case {
    std::int32_t texts, texts_paired;
    bool reads;
  };
  for (const Case c : {Case{40, 40, true}, Case{1, 1, true}, Case{2000, 0, false}, Case{2000, 5, false}}) {
    auto list = NewList(c.texts_paired);
    list->DetConsistSettings.SetNumberOfTexts(c.texts);
    const auto bytes = Saved(*list);
    for (const std::size_t after : {std::size_t{0}, std::size_t{4000}}) {
      auto padded = bytes;
      padded.resize(bytes.size() + after, 0);
      auto back = NewList(0);
      TMemoryStream in(padded);
      ASSERT_EQ(back->ReadFromStream(in), c.reads) << c.texts << " texts, " << after << " bytes after";
      if (c.reads) {
        EXPECT_EQ(back->NTexts(), c.texts);
        EXPECT_EQ(Saved(*back), bytes);
      }
    }
  }
}

// --- through the holder -------------------------------------------------------------------------

class ConsistencyHolderTest : public HolderTest {
 protected:
  // A saved word list of one text; answers its file name.
  fs::path SavedList(const std::string& name, const std::string& text) {
    auto holder = ComputeFiles({Write(name + ".txt", text)});
    const fs::path out = dir_ / (name + ".lst");
    EXPECT_TRUE(holder->SaveToFile(W(out), 0, 0, 96));
    return out;
  }
};

TEST_F(ConsistencyHolderTest, AZipOfThreeListsAndOneFileMakeFourListsAndSixPairs) {
  const fs::path a = SavedList("a", "the cat sat");
  const fs::path b = SavedList("b", "the dog sat");
  const fs::path c = SavedList("c", "a cat and a dog");
  const fs::path d = SavedList("d", "the end");
  const fs::path zip = dir_ / "lists.zip";
  for (const fs::path& p : {a, b, c}) ASSERT_TRUE(AddZipEntryFromMemory(zip, W(p.filename()), FileBytes(p)));
  auto holder = NewHolder();
  ASSERT_TRUE(holder->MakeDetailedConsistencyList({W(zip), W(d), W(dir_ / "missing.lst")}));
  TDetailedConsistencyList& list = holder->DetailedConsistency();
  EXPECT_EQ(list.NTexts(), 4);
  EXPECT_EQ(list.Relations().Count(), 6);
  EXPECT_EQ(holder->HolderListType(), lt_detailed_consistency);
  const std::int32_t the = list.Find_WordStr(WideView(u"THE"), false);
  ASSERT_GE(the, 0);
  EXPECT_EQ(list.DetailedConsistencyData(the).freqs, (std::vector<std::int32_t>{1, 1, 0, 1}));
  EXPECT_EQ(list.DetailedConsistencyData(the).total, 3);
  // a and b share "the" and "sat".
  const TInterFileRelation& ab = list.Relations().Entry(0)->dcr_data;
  EXPECT_EQ(ab.word_type_matches, 2);
  EXPECT_EQ(ab.file1_Total, 3);
  EXPECT_FLOAT_EQ(ab.relation, Dice_Coefficient(2, 3, 3));

  // Saved as list type 4 and read back.
  TMemoryStream ms;
  ASSERT_TRUE(holder->StartSaveToFile(ms, u"c.lst", 600, 800, 96));
  ASSERT_TRUE(holder->SaveToStream(ms));
  ms.SetPosition(0);
  auto back = NewHolder(lt_detailed_consistency);
  ASSERT_TRUE(back->StartReadFromStream(ms) && back->ReadWholeFromStream(ms));
  EXPECT_EQ(back->HolderListType(), lt_detailed_consistency);
  EXPECT_EQ(back->DetailedConsistency().Count(), list.Count());
  EXPECT_EQ(back->DetailedConsistency().NTexts(), 4);
  EXPECT_EQ(back->DetailedConsistency().Relations().Count(), 6);
}

// Entries that are not word lists cost nothing: the pairs and the rows are
// sized by the three lists that read, not by the 20,003 entries (whose pair
// table alone would take some 200 million rows).
TEST_F(ConsistencyHolderTest, AnArchiveOfManyEmptyEntriesIsSizedByTheListsThatRead) {
  const fs::path folder = dir_ / "many";
  fs::create_directories(folder);
  for (const auto& [name, text] : {std::pair{"a", "the cat sat"}, {"b", "the dog sat"}, {"c", "a cat"}})
    fs::copy_file(SavedList(name, text), folder / (std::string(name) + ".lst"));
  for (int i = 0; i < 20000; ++i) std::ofstream(folder / ("z" + std::to_string(i)));
  const fs::path zip = dir_ / "many.zip";
  ASSERT_TRUE(ZipFolder(folder, zip));
  auto holder = NewHolder();
  // A computation before leaves pairs behind that a failed one must not keep.
  ASSERT_TRUE(holder->MakeDetailedConsistencyList({W(folder / "a.lst"), W(folder / "b.lst")}));
  ASSERT_EQ(holder->DetailedConsistency().Relations().Count(), 1);
  EXPECT_FALSE(holder->MakeDetailedConsistencyList({W(folder / "z0")}));
  EXPECT_EQ(holder->DetailedConsistency().Relations().Count(), 0);

  ASSERT_TRUE(holder->MakeDetailedConsistencyList({W(zip)}));
  TDetailedConsistencyList& list = holder->DetailedConsistency();
  EXPECT_EQ(list.NTexts(), 3);
  EXPECT_EQ(list.Relations().Count(), 3);
  const std::int32_t cat = list.Find_WordStr(WideView(u"CAT"), false);
  ASSERT_GE(cat, 0);
  EXPECT_EQ(list.DetailedConsistencyData(cat).freqs, (std::vector<std::int32_t>{1, 0, 1}));
}

TEST_F(ConsistencyHolderTest, AListOfAnotherLanguageGoesToTheDudFiles) {
  const fs::path a = SavedList("a", "the cat");
  textsett_rec32 ts;
  GetTextSettings(ts);
  ts.SetLocaleId(0x040C);  // French
  SetTextSettings(ts);
  const fs::path b = SavedList("b", "le chat");
  auto holder = NewHolder();
  ASSERT_TRUE(holder->MakeDetailedConsistencyList({W(a), W(b)}));
  EXPECT_EQ(holder->DetailedConsistency().NTexts(), 1);
  EXPECT_EQ(holder->DetailedConsistency().dudfiles.Count(), 1);
  EXPECT_FALSE(NewHolder()->MakeDetailedConsistencyList({W(dir_ / "none.lst")}));
}

}  // namespace
}  // namespace cv7::wlhtest
