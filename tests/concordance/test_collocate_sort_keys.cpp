// Sorting the collocate list on each of its keys, alone and in three-level
// sorts, and the list's own word search and set-column bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "concordance/collocate_list.h"
#include "list_foundation/headings_u.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

// The total is not given here: the fixture sets it to left + right.
struct TRowSpec {
  const char16_t* word;
  const char16_t* sw;
  const char16_t* category;
  std::int32_t texts, left, right;
  std::vector<std::int32_t> freqs;
  Single association;  // association value k is association + k
};

// Four rows whose values differ on every key, in no key's order.
const std::vector<TRowSpec> kRows = {
    {u"dog", u"cat", u"b", 3, 4, 6, {1, 7, 2}, 0.5f},
    {u"Apple", u"bat", u"d", 1, 20, 10, {9, 0, 3}, 0.25f},
    {u"zebra", u"ant", u"a", 4, 1, 1, {0, 2, 8}, 0.75f},
    {u"ox", u"dog", u"c", 2, 2, 30, {5, 5, 1}, 0.125f},
};

class CollocateSortKeys : public ::testing::Test {
 protected:
  CollocateSortKeys() : list(TCollocateList::Make(&owner, 1033, 1252, true, 0)) {
    // Headings come first, then the set numbers, and then the rows, whose categories are stored
    // under the set column.
    list->GridHeadings()->CopyFrom(*NewStandardHeaderList(TCollocateList::kListType, 0, false));
    list->RecomputeColumnSetnums();
    for (const TRowSpec& r : kRows) {
      TCollocateEntryRec32 d;
      d.word = r.word;
      d.sw_string = r.sw;
      d.n_texts = r.texts;
      d.total_left = r.left;
      d.total_right = r.right;
      // Independent of the freqs, which need not add up to it: Apple has 30 here but 12 in its
      // freqs.
      d.total = r.left + r.right;
      d.freqs = r.freqs;
      for (std::size_t k = 0; k < d.association_values.size(); ++k)
        d.association_values[k] = r.association + static_cast<Single>(k);
      // The row number returned here is needed to attach the category, which is stored through the
      // list and not in the record.
      const std::int32_t row = list->AddCollocate(d);
      list->SetACategoryString(row, TCollocateList::kSetColumn, r.category);
    }
  }
  // Sorts on the keys, level by level, each ascending or not.
  std::vector<WideString> SortedOn(const std::vector<std::pair<std::int16_t, bool>>& levels) {
    // Levels not named in the call keep whatever they held before, so a test that relies on ties
    // must name each level that is to decide.
    for (std::size_t l = 0; l < levels.size(); ++l) {
      list->Set1Sort(static_cast<Byte>(l), levels[l].first);
      list->CVSortSettings.ascending_orders[l] = levels[l].second;
    }
    // Sorts the whole list in place, so each call starts from the order the last one left.
    list->CompleteResort(1033, 12, 0, list->Count() - 1, false);
    return Words();
  }
  std::vector<WideString> Words() const {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < list->Count(); ++i) out.push_back(list->Entry(i)->Data().word);
    return out;
  }

  analysis_test::Owner owner;
  std::unique_ptr<TCollocateList> list;
};

TEST_F(CollocateSortKeys, EachKeySortsOnItsValue) {
  // Key 15 sorts on the position chosen here, so it compares freqs[1]: 7 for dog, 0 for Apple, 2
  // for zebra and 5 for ox.
  list->CollocateSettings.Current_CollocFreqnum = 1;
  struct Case {
    std::int16_t key;
    std::vector<WideString> ascending;
  };
  // Keys 3, 6 and 9 share one order because each association value is the row's base plus its
  // index, which shifts all rows alike.
  const std::vector<Case> cases = {
      {0, {u"Apple", u"dog", u"ox", u"zebra"}},
      {2, {u"zebra", u"Apple", u"dog", u"ox"}},       // ant, bat, cat, dog
      {3, {u"ox", u"Apple", u"dog", u"zebra"}},        // the association values
      {6, {u"ox", u"Apple", u"dog", u"zebra"}},
      {9, {u"ox", u"Apple", u"dog", u"zebra"}},
      {11, {u"Apple", u"ox", u"dog", u"zebra"}},       // texts
      {12, {u"zebra", u"dog", u"Apple", u"ox"}},       // totals 2, 10, 30, 32
      {13, {u"zebra", u"ox", u"dog", u"Apple"}},       // left
      {14, {u"zebra", u"dog", u"Apple", u"ox"}},       // right
      {15, {u"Apple", u"zebra", u"ox", u"dog"}},       // position 1: 0, 2, 5, 7
      {17, {u"zebra", u"Apple", u"dog", u"ox"}},       // arbez, elppA, god, xo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(SortedOn({{c.key, true}}), c.ascending);
    // The exact reverse can be expected because no two rows tie on any of these keys. A new row
    // that ties would break this.
    std::vector<WideString> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(SortedOn({{c.key, false}}), descending);
  }
}

TEST_F(CollocateSortKeys, ThreeLevelSortsBreakTiesInTurn) {
  // Capitals (key 1) and length (key 18) tie: the next levels decide.
  EXPECT_EQ(SortedOn({{1, true}, {18, true}, {0, true}}),
            (std::vector<WideString>{u"ox", u"dog", u"zebra", u"Apple"}));
  // Apple has five letters like zebra but stays last, since the capitals level comes before
  // length. Among the others length runs downwards: 5, 3, 2.
  EXPECT_EQ(SortedOn({{1, true}, {18, false}, {17, true}}),
            (std::vector<WideString>{u"zebra", u"dog", u"ox", u"Apple"}));
  // The words alone would put Apple before zebra at the third level, so zebra in front shows that
  // the second level decided.
  EXPECT_EQ(SortedOn({{18, true}, {10, false}, {0, true}}),
            (std::vector<WideString>{u"ox", u"dog", u"zebra", u"Apple"}))
      << "zebra (a) and Apple (d), both five letters, by category";
  // The two five-letter words are split by their reversed spelling: "arbez" comes before "elppA".
  EXPECT_EQ(SortedOn({{18, false}, {17, true}, {0, true}}),
            (std::vector<WideString>{u"zebra", u"Apple", u"dog", u"ox"}));
}

TEST_F(CollocateSortKeys, SortOnCategoryOrdersByTheSetColumnThenByWord) {
  list->SortOnCategory(true);
  EXPECT_EQ(Words(), (std::vector<WideString>{u"zebra", u"dog", u"ox", u"Apple"}));  // a, b, c, d
  // The flag turns the order of the categories round: d, c, b, a.
  list->SortOnCategory(false);
  EXPECT_EQ(Words(), (std::vector<WideString>{u"Apple", u"ox", u"dog", u"zebra"}));
  // Rows of one category stay in word order.
  for (std::int32_t i = 0; i < list->Count(); ++i) list->SetACategoryString(i, TCollocateList::kSetColumn, u"x");
  // Row 2 is dog at this point, because the descending sort above left Apple, ox, dog, zebra. Dog
  // should therefore lead, with the other three in word order behind it.
  list->SetACategoryString(2, TCollocateList::kSetColumn, u"a");
  list->SortOnCategory(true);
  EXPECT_EQ(Words(), (std::vector<WideString>{u"dog", u"Apple", u"ox", u"zebra"}));
}

// The rows are still in the order they were added: dog 0, Apple 1, zebra 2, ox 3. The first true
// flag used here ties the match to the start of the word, the other to its end, and with neither
// set the text may stand anywhere.
TEST_F(CollocateSortKeys, FindPosWordSearchesTheCollocatesWords) {
  EXPECT_EQ(list->Find_PosWordStr(u"ZEB", false, true, false, false, 0), 2);
  EXPECT_EQ(list->Find_PosWordStr(u"pple", false, false, true, false, 0), 1);
  EXPECT_EQ(list->Find_PosWordStr(u"o", false, true, false, false, 0), 3);
  // Dog at row 0 has an o inside it, so it is found before ox. The line above, tied to the start
  // of the word, passes dog over and gives row 3.
  EXPECT_EQ(list->Find_PosWordStr(u"o", false, false, false, false, 0), 0);
  EXPECT_EQ(list->Find_PosWordStr(u"cat", false, false, false, false, 0), -1) << "search words are not searched";
}

TEST_F(CollocateSortKeys, TheSetColumnIsKnownFromTheHeadings) {
  list->CheckSetColumnHeading();
  EXPECT_TRUE(list->CollocateSettings.current_has_set_column);
  TGridHeaderList& headings = *list->GridHeadings();
  // Delete wants the place where the column now stands, not its fixed number, hence the lookup.
  // The check has to be called again afterwards to bring the flag into line with the headings.
  headings.Delete(headings.CurrentColumnNumber(TCollocateList::kSetColumn));
  list->CheckSetColumnHeading();
  EXPECT_FALSE(list->CollocateSettings.current_has_set_column);
}

}  // namespace
}  // namespace cv7
