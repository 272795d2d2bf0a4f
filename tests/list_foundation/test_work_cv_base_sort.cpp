/*
 * Checks how the base list sorts, compares and finds its entries, and how its sort settings are
 * turned into bytes. Most tests build a small list, set one or more sort levels, run the sort and
 * compare the resulting words. Since the quicksort is not stable, a plain reference version
 * supplies the expected places of equal entries. The search tests then rely on the state a sort
 * leaves behind: an order known to be valid allows a halving search, otherwise the list is
 * scanned. Counters in the test list show which way was taken.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/sort_settings.h"
#include "list_foundation/work_cv_base.h"
#include "test_entry.h"

namespace cv7 {
namespace {

using test::kFreqColumn;
using test::kLengthColumn;
using test::kWordColumn;
using test::TTestList;
using Words = std::vector<std::u16string>;

struct WordFreq {
  std::u16string word;
  int freq;
};

// Entries keep the order of items, which matters because the starting order decides where equal
// entries end up.
std::unique_ptr<TTestList> ListOf(const std::vector<WordFreq>& items, bool unicode,
                                  std::uint16_t code_page) {
  auto list = TTestList::Make(unicode, code_page);
  for (const auto& i : items) list->AddWord(i.word, i.freq);
  return list;
}

std::unique_ptr<TTestList> ListOf(const std::vector<WordFreq>& items) { return ListOf(items, true, 1252); }

std::unique_ptr<TTestList> WordList(const Words& words) {
  auto list = TTestList::Make();
  for (const auto& w : words) list->AddWord(w);
  return list;
}

// --- multi-level sorting -------------------------------------------------------------

TEST(BaseListSort, ThreeLevelsWithTies) {
  const struct {
    const char* name;
    std::vector<WordFreq> items;
    std::vector<std::pair<std::int16_t, bool>> levels;
    Words expected;
  } cases[] = {
      {"frequency down, length up, word up",
       {{u"pear", 3}, {u"fig", 3}, {u"kiwi", 3}, {u"apple", 5}, {u"plum", 3}, {u"date", 5}, {u"lime", 1}, {u"zz", 5}},
       {{kFreqColumn, false}, {kLengthColumn, true}, {kWordColumn, true}},
       {u"zz", u"date", u"apple", u"fig", u"kiwi", u"pear", u"plum", u"lime"}},
      // Entries of different frequencies but equal length are never reordered
      // by the third level.
      {"third level stays inside the groups of both levels above",
       {{u"ab", 5}, {u"cd", 4}, {u"ef", 4}, {u"ghi", 1}},
       {{kFreqColumn, false}, {kLengthColumn, true}, {kWordColumn, false}},
       {u"ab", u"ef", u"cd", u"ghi"}},
      {"word down only", {{u"b", 0}, {u"c", 0}, {u"a", 0}}, {{kWordColumn, false}}, {u"c", u"b", u"a"}},
  };
  // In the first case the fives go by length: zz, date, apple. Among the threes fig is shortest,
  // and kiwi, pear and plum, all of length 4, are settled by word. lime with 1 comes last.
  for (const auto& c : cases) {
    auto list = ListOf(c.items);
    // Reset after filling the list, so that lm_sorted is the only bit a sort can leave.
    list->ListModified = 0;
    list->SortOn(c.levels);
    EXPECT_EQ(list->Words(), c.expected) << c.name;
    EXPECT_EQ(list->ListModified, lm_sorted) << c.name;
  }
}

TEST(BaseListSort, LevelsThatDoNotRunKeepTheQuicksortOrder) {
  // Two entries equal at level 0: the quicksort swaps them; a second level
  // puts them back in word order only when it runs.
  const struct {
    const char* name;
    std::vector<std::pair<std::int16_t, bool>> levels;
    int levels_available;
    Words expected;
  } cases[] = {
      {"level 0 only", {{kFreqColumn, true}}, -1, {u"b", u"a"}},
      {"two levels", {{kFreqColumn, true}, {kWordColumn, true}}, -1, {u"a", u"b"}},
      {"second level not available", {{kFreqColumn, true}, {kWordColumn, true}}, 0, {u"b", u"a"}},
      {"same column as the level above", {{kFreqColumn, true}, {kFreqColumn, false}}, -1, {u"b", u"a"}},
  };
  for (const auto& c : cases) {
    auto list = ListOf({{u"a", 1}, {u"b", 1}});
    // The levels are set one by one instead of through SortOn, which leaves room to limit the
    // levels before the sort runs.
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      list->Set1Sort(static_cast<Byte>(i), c.levels[i].first);
      list->SetSortAscends(static_cast<Byte>(i), c.levels[i].second);
    }
    // Comes after the loop so that Set1Sort cannot change the limit again. 0 allows level 0 alone,
    // and -1 in a case means no limit is set here.
    if (c.levels_available >= 0) list->SetSortLevelsAvailable(static_cast<Byte>(c.levels_available));
    list->DoASort(-1, 0, list->Count() - 1, false);
    EXPECT_EQ(list->Words(), c.expected) << c.name;
  }
}

// The classic quicksort with the middle entry as pivot, recursing on the
// left part and looping on the right: the order of equal entries is its own.
void ReferenceQuickSort(std::vector<std::pair<int, int>>& v, int L, int R) {
  // Declared outside the loop because the closing condition reads it. The range must hold at least
  // one entry, as the middle one is read without a check.
  int I = 0;
  do {
    I = L;
    int J = R;
    // A copy, since the swaps below may move the middle entry while the scans still compare with
    // it.
    const int pivot = v[static_cast<std::size_t>((L + R) >> 1)].first;
    do {
      while (v[static_cast<std::size_t>(I)].first < pivot) ++I;
      while (v[static_cast<std::size_t>(J)].first > pivot) --J;
      // Equal entries are swapped too, and both scans stop at the pivot's value. Two equal entries
      // {0, 1} therefore end as {1, 0}, and three are reversed around the middle one.
      if (I <= J) {
        std::swap(v[static_cast<std::size_t>(I)], v[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) ReferenceQuickSort(v, L, J);
    L = I;
  } while (I < R);
}

TEST(BaseListSort, EqualEntriesEndWhereTheClassicQuicksortPutsThem) {
  // From the smallest range with anything to swap up to one deep enough for many rounds of
  // splitting.
  for (int n : {2, 3, 17, 300, 1000}) {
    std::vector<std::pair<int, int>> reference;
    auto list = TTestList::Make();
    unsigned seed = 12345u + static_cast<unsigned>(n);
    for (int i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps round by definition, so the sequence is the same on every
      // platform.
      seed = seed * 1103515245u + 12345u;
      // Five possible values, so a list of 1000 is full of ties, and the ties are what this test
      // is about.
      const int freq = static_cast<int>((seed >> 16) % 5);
      reference.emplace_back(freq, i);
      list->AddWord(u"w", freq);
      // Gives each entry a one-character word made from its starting index. The word at a position
      // then tells which entry came to stand there, even among equal frequencies.
      list->Item(i)->SetAWordAsString(i, kWordColumn, std::u16string(1, char16_t(0x4E00 + i)), true);
    }
    ReferenceQuickSort(reference, 0, n - 1);
    list->SortOn({{kFreqColumn, true}});
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(list->Word(i), std::u16string(1, char16_t(0x4E00 + reference[static_cast<std::size_t>(i)].second)))
          << n << " entries, position " << i;
  }
}

// Ranges that come in order, or nearly: the list ends as the classic
// quicksort leaves it (distinct entries in order stay; a tie or one entry
// out of place is sorted as before).
TEST(BaseListSort, RangesAlreadyInOrderEndAsTheQuicksortLeavesThem) {
  // Being constexpr, it can be read inside the lambdas below without a capture, which they need to
  // have none of to stay this short.
  constexpr int n = 600;
  // The tie gives entry 301 the value 3000, the same as entry 300. In the swapped cases entry 598
  // gets 5990 and entry 599 gets 5980, or the first two get 10 and 0.
  const struct {
    const char* name;
    std::function<int(int)> freq;  // of entry i
    bool ascending;
  } cases[] = {
      {"strictly ascending", [](int i) { return 10 * i; }, true},
      {"strictly descending, sorted down", [](int i) { return 10 * (n - i); }, false},
      {"strictly ascending, sorted down", [](int i) { return 10 * i; }, false},
      {"ascending with one tie", [](int i) { return i == 301 ? 3000 : 10 * i; }, true},
      {"ascending but the last two swapped",
       [](int i) { return i == n - 1 ? 10 * (n - 2) : (i == n - 2 ? 10 * (n - 1) : 10 * i); }, true},
      {"ascending but the first two swapped", [](int i) { return i == 0 ? 10 : (i == 1 ? 0 : 10 * i); }, true},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> reference;
    auto list = TTestList::Make();
    for (int i = 0; i < n; ++i) {
      // Sorting down is sorting the negated frequencies up.
      reference.emplace_back(c.ascending ? c.freq(i) : -c.freq(i), i);
      // The list gets the true frequency; only the reference works with the negated one.
      list->AddWord(u"w", c.freq(i));
      list->Item(i)->SetAWordAsString(i, kWordColumn, std::u16string(1, char16_t(0x4E00 + i)), true);
    }
    ReferenceQuickSort(reference, 0, n - 1);
    list->ListModified = 0;
    list->SortOn({{kFreqColumn, c.ascending}});
    // Holds for ranges that were in order from the start as well: a sort that moved nothing still
    // reports itself.
    EXPECT_EQ(list->ListModified, lm_sorted) << c.name;
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(list->Word(i), std::u16string(1, char16_t(0x4E00 + reference[static_cast<std::size_t>(i)].second)))
          << c.name << ", position " << i;
  }
}

// A list that counts its AfterSorting runs and says whether a repeat of
// one would change anything.
template <bool Repeatable>
class TCountingList : public TTestList {
 public:
  using TTestList::TTestList;
  // Only counts, in place of what the test list would do here.
  void AfterSorting() override { ++after_sorting; }
  bool AfterSortingIsRepeatable() const override { return Repeatable; }
  int after_sorting = 0;
};

// The alphabetical sort ends with AfterSorting twice over, except where the
// list says a repeat leaves everything as it is; the order is the same.
TEST(BaseListSort, AlphabeticalSortRepeatsAfterSortingOnlyWhereItMayMatter) {
  const Words words = {u"pear", u"fig", u"apple", u"fig", u"date"};
  // Made through CreateList because the tests need the derived types.
  auto repeatable = CreateList<TCountingList<true>>();
  auto other = CreateList<TCountingList<false>>();
  for (const auto& w : words) {
    repeatable->AddWord(w);
    other->AddWord(w);
  }
  repeatable->DoAlphabeticalAscendingSort();
  other->DoAlphabeticalAscendingSort();
  // The same sort with the same words, and the answer of AfterSortingIsRepeatable alone makes the
  // difference between one run and two.
  EXPECT_EQ(repeatable->after_sorting, 1);
  EXPECT_EQ(other->after_sorting, 2);
  EXPECT_EQ(repeatable->Words(), (Words{u"apple", u"date", u"fig", u"fig", u"pear"}));
  EXPECT_EQ(other->Words(), repeatable->Words());
}

TEST(BaseListSort, ThirdLevelRunOverTheWholeListIsNotSorted) {
  auto list = ListOf({{u"c", 1}, {u"b", 1}, {u"a", 1}});
  // All three entries agree in frequency and length, so the third level's group would be the whole
  // list. If it ran, the words would end as a, b, c.
  list->SortOn({{kFreqColumn, true}, {kLengthColumn, true}, {kWordColumn, true}});
  // Level 0 and level 1 each reverse the three equal entries.
  EXPECT_EQ(list->Words(), (Words{u"c", u"b", u"a"}));
}

TEST(BaseListSort, NothingToSortLeavesTheListUntouched) {
  auto one = ListOf({{u"a", 1}});
  one->ListModified = 0;
  one->SortOn({{kWordColumn, true}});
  EXPECT_EQ(one->ListModified, 0);
  auto three = ListOf({{u"c", 1}, {u"b", 1}, {u"a", 1}});
  three->ListModified = 0;
  // A range of one entry, then one that lies wholly outside the three entries. Neither may move
  // anything or set a modified bit.
  three->SortOn({{kWordColumn, true}}, 2, 2);
  three->SortOn({{kWordColumn, true}}, 5, 9);
  EXPECT_EQ(three->ListModified, 0);
  EXPECT_EQ(three->Words(), (Words{u"c", u"b", u"a"}));
}

TEST(BaseListSort, PartialSortLeavesTheRestUntouched) {
  // Entry 4 has the frequency of the last group inside the range; the second
  // level must not reach it.
  auto list = ListOf({{u"z", 1}, {u"d", 2}, {u"c", 1}, {u"b", 2}, {u"a", 2}, {u"y", 0}});
  // The range takes in d, c and b. c with 1 comes first, then b and d are settled by word. a has
  // the same frequency 2 but stands at 4, outside the range, and must stay.
  list->SortOn({{kFreqColumn, true}, {kWordColumn, true}}, 1, 3);
  EXPECT_EQ(list->Words(), (Words{u"z", u"c", u"b", u"d", u"a", u"y"}));
  list->EnsureAlphabeticalAscendingSort();
  list->DoASort(-1, 1, 3, false);
  // Sorting a part says nothing about the whole, so the flag must drop. A halving search trusting
  // it could miss a, which still stands at 4.
  EXPECT_FALSE(list->CVSortSettings.sort_is_alph_ascending);
  EXPECT_EQ(list->Find_WordStr(u"a", true), 4);  // found by scanning
}

TEST(BaseListSort, DefaultPrivateComparerEndsTheSort) {
  auto list = ListOf({{u"b", 1}, {u"c", 1}, {u"a", 1}});
  list->Set1Sort(0, kFreqColumn);
  list->Set1Sort(1, kWordColumn);
  // Level 0 now uses a private comparer instead of the frequency column.
  list->CVSortSettings.SortIsPrivate[0] = true;
  list->CVSortSettings.privatesorts[0] = &TCVBaseDataClass::DefaultPrivateComparison;
  list->DoASort(-1, 0, 2, false);
  // The order is the starting one: level 1 would have given a, b, c, so it did not run.
  EXPECT_EQ(list->Words(), (Words{u"b", u"c", u"a"}));
  // The busy mark must be gone even when the sort ends this early, or later sorts would be
  // refused.
  EXPECT_FALSE(list->ListBusy());
}

TEST(BaseListSort, LevelMessagesOnlyForLongRanges) {
  auto list = TTestList::Make();
  for (int i = 0; i < 5002; ++i) list->AddWord(u"w", i % 7);
  // Indexes 0 to 5000 make 5001 entries, which is still quiet. One entry more, in the next sort,
  // brings a message for each level, numbered from 1.
  list->SortOn({{kFreqColumn, true}, {kLengthColumn, true}}, 0, 5000);
  EXPECT_TRUE(list->messages.empty());
  list->SortOn({{kFreqColumn, false}, {kLengthColumn, true}}, 0, 5001);
  EXPECT_EQ(list->messages, (Words{u"Sort : 1", u"Sort : 2"}));
  // The frequencies run from 0 to 6 and are sorted downwards, so the ends of the list show that
  // the long range was sorted to its last entry.
  EXPECT_EQ(list->Item(0)->freq, 6);
  EXPECT_EQ(list->Item(5001)->freq, 0);
}

TEST(BaseListSort, BusyListIsNotReordered) {
  auto list = ListOf({{u"b", 1}, {u"a", 1}});
  // While the mark is set, a sort request does nothing, so b stays in front of a.
  list->SetListBusy(true);
  list->SortOn({{kWordColumn, true}});
  EXPECT_EQ(list->Words(), (Words{u"b", u"a"}));
  list->SetListBusy(false);
}

TEST(BaseListSort, TopIdenticallySorted) {
  auto list = ListOf({{u"a", 5}, {u"b", 5}, {u"c", 5}, {u"d", 3}});
  list->SortOn({{kFreqColumn, false}});
  // a, b and c share the frequency 5, so the run starting at 0 ends at index 2. Starting at 2, the
  // next entry already differs, which gives -1.
  EXPECT_EQ(list->TopIdenticallySorted(0), 2);
  EXPECT_EQ(list->TopIdenticallySorted(2), -1);
}

TEST(BaseListSort, SettingsOperations) {
  auto list = TTestList::Make();
  list->Set1Sort(1, -3);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[1], -3);
  // Levels count from 0, so setting level 1 makes 1 the highest available.
  EXPECT_EQ(list->SortLevelsAvailable(), 1);
  list->Set1Sort(0, kFreqColumn);
  EXPECT_FALSE(list->CVSortSettings.main_sort_is_alphabetical);
  // Level 1 still holds column -3, and there is no comparer for it.
  EXPECT_EQ(list->CVSortSettings.mainsorts[1], nullptr);
  list->SortAlphabeticallyAscending();
  EXPECT_TRUE(list->CVSortSettings.knows_whether_alph_ascending);
  EXPECT_TRUE(list->CVSortSettings.main_sort_is_alphabetical);
  list->SetSortAscends(0, false);
  // Turns a descending sort round, but the second call finds it ascending and leaves it alone.
  // ToggleMainSortAscends, by contrast, flips it each time.
  list->ToggleMainSortAscendsUntilAscending();
  EXPECT_TRUE(list->GetSortAscends(0));
  list->ToggleMainSortAscendsUntilAscending();
  EXPECT_TRUE(list->GetSortAscends(0));
  list->ToggleMainSortAscends();
  EXPECT_FALSE(list->GetSortAscends(0));
  list->SortOnCategory(true);
  EXPECT_TRUE(list->GetSortAscends(0));
  list->SetSortSettingsToDefault(true);
  EXPECT_EQ(list->CVSortSettings, TSortSettings{});
}

// --- comparers ------------------------------------------------------------------------

TEST(BaseListComparers, FloatComparisonIsATotalOrder) {
  // NaN counts as equal to itself and as less than the numbers. Plain comparisons with NaN are all
  // false, which would give a sort no consistent order to work with.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, base;
    int expected;
  } cases[] = {{1, 2, -1}, {2, 1, 1}, {2, 2, 0}, {-0.0f, 0.0f, 0}, {nan, nan, 0}, {nan, -1e30f, -1}, {-1e30f, nan, 1}};
  auto list = TTestList::Make();
  for (const auto& c : cases) {
    // The base is kept in the list and the argument is compared with it, so it has to be set
    // before each call.
    list->base_compare_float = c.base;
    EXPECT_EQ(list->FloatComparison(c.x), c.expected) << c.x << " vs " << c.base;
  }
  list->base_compare_int = 7;
  EXPECT_EQ(list->IntegerComparison(8), 1);
  EXPECT_EQ(list->IntegerComparison(7), 0);
  EXPECT_EQ(list->IntegerComparison(-9), -1);
  EXPECT_EQ(TCVBaseDataClass::IntegerComparisonSwapped(5), -1);
  // The smallest int, written this way because 2147483648 does not fit an int. It has no positive
  // counterpart, so the sign cannot be turned round by negating the value.
  EXPECT_EQ(TCVBaseDataClass::IntegerComparisonSwapped(-2147483647 - 1), 1);
}

TEST(BaseListComparers, ReverseWord) {
  auto list = TTestList::Make();
  // The reversed base stays stored for the three comparisons that follow.
  list->ComputeReverseWord(u"reading");  // the base reads "gnidaer"
  EXPECT_EQ(list->CompareReverseWord(u"reading"), 0);
  EXPECT_EQ(list->CompareReverseWord(u"heading"), -1);  // "gnidaeh" before "gnidaer"
  EXPECT_EQ(list->CompareReverseWord(u"sing"), 1);      // "gnis" after "gnidaer"
}

// --- finding ---------------------------------------------------------------------------

std::unique_ptr<TTestList> SortedHundred() {
  auto list = TTestList::Make();
  // Added from w99 down to w00, so that the sort has real work to do.
  for (int i = 99; i >= 0; --i) {
    std::u16string w = u"w";
    // Two digits, with a leading zero where needed, make word order the same as number order: w07
    // ends at index 7.
    w += char16_t(u'0' + i / 10);
    w += char16_t(u'0' + i % 10);
    list->AddWord(w);
  }
  list->DoAlphabeticalAscendingSort();
  return list;
}

TEST(BaseListFind, HalvingSearchFindsFirstLastAndMiddle) {
  auto list = SortedHundred();
  ASSERT_TRUE(list->CVSortSettings.sort_is_alph_ascending);
  ASSERT_TRUE(list->OrderValid());
  const struct {
    const char16_t* word;
    int index;
  } cases[] = {{u"w00", 0}, {u"w99", 99}, {u"w50", 50}, {u"w37", 37}, {u"w0", -1}, {u"w995", -1}, {u"a", -1}};
  for (const auto& c : cases) {
    // Reset for each word, so that the limit below applies to a single search.
    list->find_compares = 0;
    EXPECT_EQ(list->Find_Word(c.word), c.index) << std::string(c.word, c.word + 3);
    // Halving 100 entries takes about 7 steps, as 128 is the next power of two. The limit of 9
    // leaves a little room, while a scan would go past it for w99.
    EXPECT_LE(list->find_compares, 9);
    EXPECT_EQ(list->linguistic_match_found, c.index >= 0);
  }
  EXPECT_EQ(list->Find_Word(u"w505"), -1);
  // w505 belongs between w50 at 50 and w51 at 51, so either neighbour is accepted as the nearest.
  EXPECT_GE(list->NearestWordNumber(), 50);
  EXPECT_LE(list->NearestWordNumber(), 51);
  EXPECT_EQ(list->Find_Word(u"w10", u"", u"", 0), -1);
}

TEST(BaseListFind, ScanWhenTheOrderIsUnknown) {
  auto list = WordList(Words{u"pear", u"apple", u"fig"});
  // Without this flag the search may not assume an order and has to look at the entries one after
  // another.
  list->CVSortSettings.sort_is_alph_ascending = false;
  list->find_compares = 0;
  EXPECT_EQ(list->Find_WordStr(u"fig", true), 2);
  // fig stands third, so a scan finds it with exactly three comparisons.
  EXPECT_EQ(list->find_compares, 3);
  EXPECT_EQ(list->Find_WordStr(u"kiwi", true), -1);
  EXPECT_EQ(list->Find_WordStr(u"", true), -1);
}

TEST(BaseListFind, AnAppendedEntryIsStillFound) {
  auto list = SortedHundred();
  list->AddWord(u"a00");  // belongs first, but stands last
  EXPECT_TRUE(list->CVSortSettings.sort_is_alph_ascending);  // the stored flag is unchanged
  // Adding an entry leaves the stored flag alone, so the flag by itself is not enough to choose
  // the halving search; OrderValid has to agree.
  EXPECT_FALSE(list->OrderValid());
  // A halving search for a00 would go towards the front and miss it, since it stands last at 100.
  EXPECT_EQ(list->Find_WordStr(u"a00", true), 100);
  EXPECT_EQ(list->Find_WordStr(u"w42", true), 42);
  list->DoAlphabeticalAscendingSort();
  EXPECT_TRUE(list->OrderValid());
  EXPECT_EQ(list->Find_WordStr(u"a00", true), 0);
}

TEST(BaseListFind, CaseInsensitiveSearchUsesTheSortOrder) {
  auto list = WordList(Words{u"banana", u"Apple", u"cherry", u"apricot"});
  list->DoAlphabeticalAscendingSort();
  EXPECT_EQ(list->Words(), (Words{u"Apple", u"apricot", u"banana", u"cherry"}));
  // The same word is found at 0 when case is ignored and not found when it counts, because the
  // entry is spelt with a capital.
  EXPECT_EQ(list->Find_WordStr(u"apple", false), 0);
  EXPECT_EQ(list->Find_WordStr(u"apple", true), -1);
  EXPECT_EQ(list->Find_WordStr(u"CHERRY", false), 3);
}

TEST(BaseListFind, SingleByteSearchWordsUseTheListsCodePage) {
  // The list is made with unicode off and code page 1251, so byte strings handed to the search
  // must be read in that page.
  auto list = ListOf({{u"\u0436\u0443\u043A", 1}, {u"\u0430\u0440\u0431\u0443\u0437", 1}}, false, 1251);
  list->DoAlphabeticalAscendingSort();
  EXPECT_EQ(list->Find_WordStr(u"\u0436\u0443\u043A", true), 1);
  // The bytes are the second word in code page 1251, and sorting has moved that entry to 0.
  EXPECT_EQ(list->Find_WordStr(std::string_view("\xE0\xF0\xE1\xF3\xE7"), true), 0);
  EXPECT_EQ(list->Find_PosWordStr(u"\u0416\u0423", false, true, false, false, 0), 1);
}

TEST(BaseListFind, PositionalSearch) {
  auto list = WordList(Words{u"reading", u"bread", u"red", u"route66"});
  // With at_start and at_end both set, re still finds reading, so the match need not fill the
  // whole word; from row 1 it skips bread and finds red. ead at the end passes over reading and
  // finds bread. With is_number set, the pattern zz plays no part and route66 is found. An empty
  // pattern finds nothing, and neither does a start row past the end.
  const struct {
    const char16_t* pattern;
    bool case_sensitive, at_start, at_end, is_number;
    int from_row;
    int found;
  } cases[] = {
      {u"READ", false, true, false, false, 0, 0},  {u"READ", true, true, false, false, 0, -1},
      {u"ead", true, false, true, false, 0, 1},    {u"rea", true, false, false, false, 1, 1},
      {u"re", true, true, true, false, 0, 0},      {u"re", true, true, true, false, 1, 2},
      {u"zz", true, false, false, true, 0, 3},     {u"e", true, false, false, false, 9, -1},
      {u"", true, false, false, false, 0, -1},     {u"x", true, false, false, false, -4, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list->Find_PosWordStr(c.pattern, c.case_sensitive, c.at_start, c.at_end, c.is_number, c.from_row),
              c.found)
        << c.from_row;
}

// --- stream form of the settings ------------------------------------------------------

TEST(SortSettings, GoldenBytesWithoutComparers) {
  TSortSettings s;
  // A negative number and one with four different bytes show the sign, the width and the byte
  // order: -2 becomes FE FF FF FF and 0x01020304 becomes 4, 3, 2, 1.
  s.true_column_sort_nums = {1, -2, 0x01020304};
  s.Version_Num = 3;
  s.sparebytes = 0x77;
  s.knows_whether_alph_ascending = true;
  s.main_sort_is_alphabetical = true;
  s.sort_is_alph_ascending = false;
  // Comparers are set on purpose, to show that they leave no trace in the bytes.
  s.mainsorts[0] = SortCompare(&TTestList::CompareWord);
  s.privatesorts[2] = &TCVBaseDataClass::DefaultPrivateComparison;
  s.FurtherDetails[1] = {1, 0, 1, 0, -1};
  s.ascending_orders = {true, false, true};
  s.SortLevelsAvailable = 2;
  s.SortIsPrivate = {false, false, true};
  // Starts with all bytes zero, so the places not filled in below, those of the comparers among
  // them, are expected to be zero.
  TSortSettings::Bytes golden{};
  const std::uint8_t head[] = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 3, 0, 0, 0, 0x77, 1, 1, 0};
  std::copy(std::begin(head), std::end(head), golden.begin());
  const std::uint8_t further[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(further), std::end(further), golden.begin() + 48);
  // The three ascending orders stand at 96 to 98, the number of levels at 99 and the private flags
  // at 100 to 102. The bytes left out here belong to values that are false.
  golden[96] = 1;
  golden[98] = 1;
  golden[99] = 2;
  golden[102] = 1;
  EXPECT_EQ(s.ToBytes(), golden);
  TSortSettings back = TSortSettings::FromBytes(golden);
  EXPECT_EQ(back.mainsorts[0], nullptr);
  EXPECT_EQ(back.privatesorts[2], nullptr);
  // Function pointers cannot come back from the bytes, so they are put back by hand. The
  // comparison of the whole records then tests all the rest.
  back.mainsorts = s.mainsorts;
  back.privatesorts = s.privatesorts;
  EXPECT_EQ(back, s);
}

}  // namespace
}  // namespace cv7
