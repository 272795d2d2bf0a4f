// Reading a saved word list or ".lst" file and saving it again must give the
// very same bytes: a file may not grow or change on a load/save cycle. Each
// case saves, reads the bytes into a fresh object, saves that, and compares;
// the bytes read a second time must again save the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "keywords/keywords_holder.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/stats_unit.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "wordlist/word_list.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using namespace wlhtest;
using stability::Bytes;

using stability::ExpectStable;
using stability::ExpectListStable;

// --- the word list ------------------------------------------------------------------

std::unique_ptr<TCVWordList> NewList(bool unicode = true) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{lt_word_list}, 0);
  list->SetCodepageAndUnicode(unicode, 1252);
  return list;
}

std::int32_t RowOf(TCVWordList& list, WideView word) {
  for (std::int32_t i = 0; i < list.Count(); ++i)
    if (list.Item(i)->MainWordOnly(list.OperatingInUnicode()) == word) return i;
  return -1;
}

TEST(WordListStreamStability, WordListSavesTheSameBytesAfterReading) {
  struct Case {
    const char* name;
    bool unicode;
    std::function<void(TCVWordList&)> fill;
  };
  const std::vector<Case> cases = {
      {"empty", true, [](TCVWordList&) {}},
      {"rows sorted by frequency, no headings", true,
       [](TCVWordList& l) {
         l.AddRow(u"the", 12, 2, {}, {}, 0.75f);
         l.AddRow(u"cat", 3, 1);
         l.AddRow(u"sat", 3, 1);
         l.Set1Sort(0, 2);
         l.DoASort(-1, 0, l.Count() - 1, false);
       }},
      {"standard headings, affixes, a join and a category", true,
       [](TCVWordList& l) {
         l.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_word_list, 0, false));
         l.AddRow(u"run", 10, 3, {}, {}, 0.5f);
         l.AddRow(u"ran", 4, 2);
         l.AddRow(u"house", 7, 1, u"<N>", u"s", 0.25f);
         l.DoAlphabeticalAscendingSort();
         EXPECT_TRUE(l.Join(RowOf(l, u"run"), RowOf(l, u"ran"), false));
         l.SetACategoryString(RowOf(l, u"house"), kWLColSet, u"noun");
       }},
      {"single-byte rows", false, [](TCVWordList& l) { l.AddRow(u"caf\u00e9", 2, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = NewList(c.unicode);
    c.fill(*list);
    const bool unicode = c.unicode;
    // The stream decides the text mode of the list it is read into.
    ExpectListStable<TCVWordList>(*list, [unicode] { return NewList(!unicode); });
  }
}

// --- the ".lst" file -------------------------------------------------------------------

// The file as SaveToFile writes it (check record first).
Bytes SaveHolder(T_WholeWordlistHolder& holder) {
  TMemoryStream ms;
  EXPECT_TRUE(holder.StartSaveToFile(ms, u"x.lst", 600, 800, 96));
  EXPECT_TRUE(holder.SaveToStream(ms));
  return ms.Bytes();
}

Bytes ReadHolderAndSaveAgain(const Bytes& bytes) {
  auto back = NewHolder();
  TMemoryStream in(bytes);
  EXPECT_TRUE(back->StartReadFromStream(in) && back->ReadWholeFromStream(in));
  EXPECT_EQ(in.Remaining(), 0);
  return SaveHolder(*back);
}

// A type/token basis of 0 in an overall statistics record stands for "not
// known" and is filled in from the settings when read; counted statistics
// always have one.
void GiveStatisticsABasis(T_WholeWordlistHolder& holder) {
  holder.Stats().Overall_stats.sttr_basis = 1000;
  KeyWordStatsList(holder.KeywordsList())->Overall_stats.sttr_basis = 1000;
}

TEST_F(HolderTest, NewWordListFileSavesTheSameBytesAfterReading) {
  auto holder = NewHolder();
  GiveStatisticsABasis(*holder);
  ExpectStable(SaveHolder(*holder), &ReadHolderAndSaveAgain);
}

TEST_F(HolderTest, ComputedWordListFileSavesTheSameBytesAfterReading) {
  auto holder = ComputeFiles({Write("a.txt", "the cat sat on the mat; the end\r\n"),
                              Write("b.txt", "a dog and a <b>cat</b>\r\nthe dog\r\n")});
  TCVWordList& wl = holder->WordList();
  wl.AddRow(u"BOLD", 2, 1, u"<b>", u"</b>", 0.25f);
  wl.DoAlphabeticalAscendingSort();
  ASSERT_TRUE(wl.Join(RowOf(wl, u"CAT"), RowOf(wl, u"MAT"), false));
  holder->MainNotes().Add(u"a note");
  TKeyword_entry_rec kw;
  kw.freq = 7;
  kw.rc_freq = 2;
  kw.keyness = 12.5f;
  kw.w = u"KEY";
  kw.prefix = u"<k>";
  holder->KeywordsList().AddKeyword(kw);
  GiveStatisticsABasis(*holder);
  ExpectStable(SaveHolder(*holder), &ReadHolderAndSaveAgain);
}

// A row marked not for saving is left out of the file, of the row count in
// its header and of the stored frequency order: the list comes back in the
// order it was saved in (by frequency here), with its frequency order.
TEST_F(HolderTest, ARowNotForSavingIsNeitherSavedNorCounted) {
  auto holder = ComputeFiles({Write("a.txt", "the cat sat on the mat; the cat and a dog ran\r\n")});
  GiveStatisticsABasis(*holder);
  TCVWordList& wl = holder->WordList();
  wl.Set1Sort(0, 2);
  wl.DoASort(-1, 0, wl.Count() - 1, false);
  const std::int32_t cat = RowOf(wl, u"CAT");
  ASSERT_GE(cat, 0);
  wl.GetEntry(cat)->SetNotForSaving(true);
  std::vector<Row> rows = RowsOf(wl);
  rows.erase(rows.begin() + cat);
  const auto by_frequency = [](TCVWordList& list, std::int32_t left_out) {
    std::vector<WideString> words;
    for (std::int32_t row : list.FreqNums())
      if (row != left_out) words.push_back(list.GetMainWord(row));
    return words;
  };

  const Bytes file = SaveHolder(*holder);
  std::int32_t counted = 0;
  std::memcpy(&counted, file.data() + 113, 4);
  EXPECT_EQ(counted, wl.Count() - 1);
  std::int32_t announced = -1;
  auto back = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false,
                                                      TOnFileInformation{},
                                                      [&announced](std::int32_t n) { announced = n; });
  TMemoryStream in(file);
  ASSERT_TRUE(back->StartReadFromStream(in) && back->ReadWholeFromStream(in));
  EXPECT_EQ(announced, wl.Count() - 1);
  EXPECT_EQ(RowsOf(back->WordList()), rows);
  EXPECT_EQ(by_frequency(back->WordList(), -1), by_frequency(wl, cat));
  ExpectStable(file, &ReadHolderAndSaveAgain);
}

}  // namespace
}  // namespace cv7
