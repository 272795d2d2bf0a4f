// The consistency lists and the relationships list as the result grid and
// the word cloud see them, and their orders on every sort key: each list is
// bound to a grid and its cells are read back as the grid formats them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "grid/cv_adv_string_grid.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/detailed_consistency.h"
#include "wordlist/relationships_list.h"

namespace cv7 {
namespace {

// ---------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------

struct DCRow {
  const char16_t* word;
  // One count per text. The vector must be as long as the n given to ConsistencyList, which makes
  // one heading and one column total for each text.
  std::vector<std::int32_t> freqs;
  std::int32_t lemma_count;
  // An empty string leaves the row without a category. The pointer must not be null, since its
  // first character is read to decide that.
  const char16_t* category;
};

// A detailed-consistency list over n texts with the standard headings (one
// numeric column per text), its rows added as the tree adds them and
// summarised as after reading.
std::unique_ptr<TDetailedConsistencyList> ConsistencyList(std::int32_t n, const std::vector<DCRow>& rows) {
  auto list = CreateList<TDetailedConsistencyList>(nullptr, CurrentSignature(tool_wordlist), 1252, 1033);
  list->DetConsistSettings.SetNumberOfTexts(n);
  // The number of texts is not an argument of NewStandardHeaderList, so the global carries it
  // during the call. It is put back right after, so a list made later with another n does not
  // start from this one's value.
  const int saved = global_DetailedConsistency_files;
  global_DetailedConsistency_files = n;
  list->GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_detailed_consistency, 0, false));
  global_DetailedConsistency_files = saved;
  // This comes after the headings are copied in, because the column numbers are worked out from
  // the headings the list now holds.
  list->RecomputeColumnSetnums();
  for (const DCRow& r : rows) {
    TDetailedConsistency_rec rec;
    rec.w = r.word;
    rec.freqs = r.freqs;
    rec.lemma_count = r.lemma_count;
    // The number of texts with a count above zero, not the number of columns: {3, 0} gives 1 and
    // {1, 4} gives 2. The sort on dc_n_files depends on this.
    rec.n_files = static_cast<std::int32_t>(std::count_if(r.freqs.begin(), r.freqs.end(), [](auto f) { return f > 0; }));
    // The category is set through the row number AddRow answers, so the row has to be in the list
    // first.
    const std::int32_t row = list->AddRow(rec);
    if (r.category[0] != 0) list->Entry(row)->SetAWordAsString(row, kDCColCategory, r.category, false);
  }
  // One zero per text. With zero totals the per-text cells show raw counts, which the cell tests
  // read before they call ComputeColumnTotals.
  list->Column_totals.assign(static_cast<std::size_t>(n), 0);
  list->FinalUpdate(n);
  return list;
}

// Reads the words in the list's present order, so a call after a sort shows the result of that
// sort.
std::vector<WideString> Words(const TDetailedConsistencyList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Entry(i)->data.w);
  return out;
}

// Each pair as its two file names joined by a hyphen, such as "a-b", so one string identifies a
// row when orders are compared.
std::vector<WideString> Pairs(const TDetailedConsistencyRelationsList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i)
    out.push_back(list.Entry(i)->dcr_data.file1_name + u"-" + list.Entry(i)->dcr_data.file2_name);
  return out;
}

// Gives both words of each pair, as "a+y", and not the first alone: several rows may share word 1,
// and only the two together tell them apart.
std::vector<WideString> FirstWords(const TMutualInfoList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Entry(i)->word1 + u"+" + list.Entry(i)->word2);
  return out;
}

// Sorts the whole list. The last argument but one is the index of the last row, not a count, hence
// Count() - 1.
void SortAll(TCVBaseDataClass& list) { list.DoASort(-1, 0, list.Count() - 1, false); }

// SetAllDefaults runs on both sides of each test because the settings the tests change, such as
// SetShouldColourPercentages, are global and would carry over into the next test. The grid is a
// member, so each test starts with a fresh one and binds its own list to it.
class ViewsTest : public testing::Test {
 protected:
  void SetUp() override { SetAllDefaults(); }
  void TearDown() override { SetAllDefaults(); }
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

// ---------------------------------------------------------------------------
// Cells through the grid
// ---------------------------------------------------------------------------

TEST_F(ViewsTest, ConsistencyRowsShowTheirCountsTotalAndShareOfEachColumnTotal) {
  // Chosen so that the two columns have different totals, 5 + 5 = 10 and 5 + 15 = 20. Apple's
  // equal counts then turn into unequal shares, which shows that each column is divided by its own
  // total.
  auto list = ConsistencyList(2, {{u"apple", {5, 5}, 0, u""}, {u"pear", {5, 15}, 0, u"fruit"}});
  grid_.MatchGridToListType(lt_detailed_consistency, 0, list.get());
  // Before any column totals: the raw counts.
  EXPECT_EQ(grid_.CellText(1, 1), u"apple");
  // Column 2 is the row's total over the texts (5 + 5), column 3 the number of texts that hold the
  // word.
  EXPECT_EQ(grid_.CellText(2, 1), u"10");
  EXPECT_EQ(grid_.CellText(3, 1), u"2");
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn, 2), u"5");
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, 2), u"15");
  EXPECT_EQ(grid_.CellText(kDCColCategory, 2), u"fruit");

  list->ComputeColumnTotals(2);
  EXPECT_EQ(list->Column_totals, (std::vector<std::int32_t>{10, 20}));
  // Column totals can take rows of their own in the grid, so its row count has to be matched again
  // before any cell is read.
  grid_.MatchRowCountToList(list.get());
  grid_.SetupHeaderOriginalColumns();
  // Grid row 0 is the heading. The rows showing column totals come next, so the first word moves
  // down by as many rows as are shown.
  const std::int32_t first = 1 + list->ColumnTotalRowsToShow;
  EXPECT_EQ(grid_.CellText(1, first), u"apple");
  EXPECT_EQ(grid_.CellText(2, first), u"10");  // the row total stays the raw sum
  // Per cent of each column's total: 5 of 10 and 5 of 20, then 5 of 10 and
  // 15 of 20.
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn, first), u"50");
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, first), u"25");
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, first + 1), u"75");
  // The flag belongs to the cell and not to the row: the per-text cell is a share of a column
  // total, while the row total in column 2 is still a plain sum.
  EXPECT_TRUE(grid_.CellRecord(kDCFirstTextColumn, first).has_column_totals);
  EXPECT_FALSE(grid_.CellRecord(2, first).has_column_totals);
  // Text 0 is apple's most frequent by share (50 against 25).
  EXPECT_EQ(list->Entry(0)->data.most_frequent_column, 0);
  // Pear has 50 per cent in text 0 and 75 in text 1.
  EXPECT_EQ(list->Entry(1)->data.most_frequent_column, 1);

  // A second call gives what the first did: the totals are of the counts,
  // not of the shares the first call made.
  list->ComputeColumnTotals(2);
  EXPECT_EQ(list->Column_totals, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, first), u"25");
  // No divisions: no column totals, the counts again.
  list->ComputeColumnTotals(0);
  EXPECT_EQ(list->Column_totals, (std::vector<std::int32_t>{0, 0}));
  // Without column totals the words start at grid row 1 again, so the row count is matched once
  // more before reading there.
  grid_.MatchRowCountToList(list.get());
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, 1), u"5");
}

TEST_F(ViewsTest, PercentageModeShowsRowSharesWithTwoDecimalsAndColoursThem) {
  // The row's total is 4, so its counts 1 and 3 are shares of 25 and 75 per cent of the row. No
  // column totals are involved in this mode.
  auto list = ConsistencyList(2, {{u"apple", {1, 3}, 0, u""}});
  list->DetConsistSettings.SetShowAsPercentages(true);
  // Called after the mode is switched, since the number of decimals depends on whether counts or
  // percentages are shown.
  list->SetDecimalPlacesForRawOrPercent();
  grid_.MatchGridToListType(lt_detailed_consistency, 0, list.get());
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn, 1), u"25.00");
  EXPECT_EQ(grid_.CellText(kDCFirstTextColumn + 1, 1), u"75.00");
  // The same cell is read before and after the setting is turned on, so the colour is known to
  // come from the setting and not from the percentage mode alone.
  EXPECT_FALSE(grid_.CellRecord(kDCFirstTextColumn + 1, 1).heading.OwnColour());
  SetShouldColourPercentages(true);
  const drawgrid_data_rec d = grid_.CellRecord(kDCFirstTextColumn + 1, 1);
  EXPECT_TRUE(d.heading.OwnColour());
  // The expected colour is asked of GetAPercentageColour for the cell's own value, 75, so a change
  // of palette does not break the test.
  EXPECT_EQ(static_cast<std::uint32_t>(d.heading.BackgroundColour()), GetAPercentageColour(75));
}

TEST_F(ViewsTest, RelationsRowsShowBothNamesTheirTotalsAndTheRelation) {
  // The consistency list needs no rows here. It is made because the relations list is reached
  // through it, and it must live as long as the pairs reference is used.
  auto list = ConsistencyList(3, {});
  TDetailedConsistencyRelationsList& pairs = list->Relations();
  pairs.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_detailed_consistency_relations, 0, false));
  // Two texts make a single pair, entry 0.
  pairs.MakePairs(2);
  TInterFileRelation& r = pairs.Entry(0)->dcr_data;
  // In order: the relation, the types shared, the first and second file's totals and the two
  // names. The grid shows them in another order, with each name followed by its total and the
  // relation last, so every value here is different to reveal a swapped column.
  r = {0.25f, 7, 40, 16, u"a.lst", u"b.lst"};
  grid_.MatchGridToListType(lt_detailed_consistency_relations, 0, &pairs);
  EXPECT_EQ(grid_.CellText(1, 1), u"a.lst");
  EXPECT_EQ(grid_.CellText(2, 1), u"40");
  EXPECT_EQ(grid_.CellText(3, 1), u"b.lst");
  EXPECT_EQ(grid_.CellText(4, 1), u"16");
  EXPECT_EQ(grid_.CellText(5, 1), u"7");
  EXPECT_EQ(grid_.CellText(6, 1), u"0.250");
}

// Builds a pair's record without its words, which AddPair takes separately. The scores are indexed
// by the mi_ constants, so callers fill the array by name and leave the rest at zero.
TMutual_info_recFeb2016 MIRec(std::int32_t freq1, std::int32_t freq2, std::int32_t texts, std::int32_t gap,
                              std::int32_t joint, std::array<float, 7> scores) {
  TMutual_info_recFeb2016 r;
  r.freq1 = freq1;
  r.freq2 = freq2;
  r.n_texts = texts;
  r.distance = gap;
  r.joint = joint;
  for (std::size_t k = 0; k < scores.size(); ++k) r.scores[k] = scores[k];
  return r;
}

// An empty list with its standard headings. The column numbers are recomputed after the headings
// are copied, as for the consistency list, so cells and categories can be addressed by column.
std::unique_ptr<TMutualInfoList> RelationshipsList() {
  auto list = CreateList<TMutualInfoList>(nullptr, u"/corpora/c.tokens", TMutual_info_settings32{}, 1252, 1033, 0);
  list->GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_relationships, 0, false));
  list->RecomputeColumnSetnums();
  return list;
}

TEST_F(ViewsTest, RelationshipsRowsShowTheirTwoWordsAndScores) {
  auto list = RelationshipsList();
  // Zeroed first, so the scores not set below are 0 and not left undefined.
  std::array<float, 7> scores{};
  scores[mi_dice] = 0.3f;
  scores[mi_mi] = 3.5f;
  scores[mi_z] = 12.25f;
  // Frequencies 40 and 12, 3 texts, a gap of 1 and 9 joint occurrences. The grid columns checked
  // below follow the order of the rows in kRanks, counted from 1: word 1 is column 1, the joint
  // count column 7, MI column 8 and Dice column 13.
  list->AddPair(MIRec(40, 12, 3, 1, 9, scores), u"strong", u"tea");
  list->Entry(0)->SetAWordAsString(0, kMIColCategory, u"drink", false);
  grid_.MatchGridToListType(lt_relationships, 0, list.get());
  EXPECT_EQ(grid_.CellText(1, 1), u"strong");
  EXPECT_EQ(grid_.CellText(2, 1), u"40");
  EXPECT_EQ(grid_.CellText(3, 1), u"tea");
  EXPECT_EQ(grid_.CellText(4, 1), u"12");
  EXPECT_EQ(grid_.CellText(7, 1), u"9");
  EXPECT_EQ(grid_.CellText(8, 1), u"3.50");   // MI
  EXPECT_EQ(grid_.CellText(9, 1), u"12.25");  // Z
  EXPECT_EQ(grid_.CellText(13, 1), u"0.30");  // Dice, two decimals
  EXPECT_EQ(grid_.CellText(kMIColCategory, 1), u"drink");
  SetShouldColourPercentages(true);
  // The colour is looked up by whole number: an MI of 3.5 is expected to take the colour of 4, so
  // it is rounded and not cut down to 3.
  EXPECT_EQ(static_cast<std::uint32_t>(grid_.CellRecord(8, 1).heading.BackgroundColour()), GetAPercentageColour(4));
}

// ---------------------------------------------------------------------------
// The word cloud
// ---------------------------------------------------------------------------

TEST_F(ViewsTest, TheWordCloudOfAConsistencyListIsItsWordsWeightedByTheirTotals) {
  auto list = ConsistencyList(2, {{u"apple", {5, 5}, 0, u""}, {u"pear", {1, 2}, 0, u""}});
  // The list keeps the position of the walk itself, so it has to be set to 0 before the first
  // datum is asked for.
  list->cloudData.nextWordCloudNum = 0;
  std::vector<std::pair<WideString, std::int32_t>> cloud;
  // A source_num of 0 ends the walk. Real rows are numbered from 1, so row 0 is not mistaken for
  // the end.
  for (TWordFreqAndSourceNum d = list->GetNextCloudDatum(); d.source_num != 0; d = list->GetNextCloudDatum()) {
    EXPECT_EQ(d.source_num, d.word_index + 1);
    cloud.emplace_back(list->DetailedConsistencyData(d.word_index).w, d.frequency);
  }
  // The weights are the row totals: 5 + 5 = 10 for apple and 1 + 2 = 3 for pear.
  EXPECT_EQ(cloud, (std::vector<std::pair<WideString, std::int32_t>>{{u"apple", 10}, {u"pear", 3}}));
  // Past the last row the datum is all zero, and the counter goes on.
  EXPECT_EQ(list->GetNextCloudDatum(), TWordFreqAndSourceNum{});
  // Four calls in all: two gave rows, one ended the loop and one more was made past the end.
  EXPECT_EQ(list->cloudData.nextWordCloudNum, 4);
}

// ---------------------------------------------------------------------------
// Sorting the consistency list
// ---------------------------------------------------------------------------

const std::vector<DCRow> kFourWords = {
    {u"Beta", {1, 4}, 0, u"x"},
    {u"alpha", {3, 0}, 2, u"z"},
    {u"gamma", {0, 2}, 1, u"y"},
    {u"deltas", {6, 1}, 3, u""},
};

TEST_F(ViewsTest, ConsistencyListSortsOnEachKey) {
  struct Case {
    const char* what;
    std::int16_t key;
    bool ascending;
    std::vector<WideString> order;
  };
  // The totals are Beta 5, alpha 3, gamma 2 and deltas 7. Reversed, the words read ateB, ahpla,
  // ammag and satled, which puts alpha first and deltas last. Deltas has no category and sorts
  // before x, y and z. The word order ignores case, or Beta would not stand between alpha and
  // deltas.
  const std::vector<Case> cases = {
      {"word", dc_alphabetical, true, {u"alpha", u"Beta", u"deltas", u"gamma"}},
      {"reversed word", dc_reverse_alphabetical, true, {u"alpha", u"gamma", u"Beta", u"deltas"}},
      {"total", dc_total, false, {u"deltas", u"Beta", u"alpha", u"gamma"}},
      {"category", dc_category, true, {u"deltas", u"Beta", u"gamma", u"alpha"}},
      {"lemmas", dc_lemmas, true, {u"Beta", u"gamma", u"alpha", u"deltas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, because a sort reorders the rows in place and the next case would
    // otherwise start from the last one's order.
    auto list = ConsistencyList(2, kFourWords);
    list->Set1Sort(0, c.key);
    list->SetSortAscends(0, c.ascending);
    SortAll(*list);
    EXPECT_EQ(Words(*list), c.order);
  }
}

TEST_F(ViewsTest, ConsistencyListSortsOnKeysWithTiesByLowerLevels) {
  struct Case {
    const char* what;
    // Says what the dc_alphabetical key compares: 0 the word, 1 the reversed word, 2 the length, 3
    // the case class.
    Byte alph_type;
    std::array<std::int16_t, 3> keys;
    std::array<bool, 3> ascending;
    std::vector<WideString> order;
  };
  // Each case has ties on its first key, or uses the word key with another meaning. For example,
  // with alph_type 2 descending the lengths are 6, 5, 5, 4, and alpha (total 3) goes before gamma
  // (total 2) on the second key.
  const std::vector<Case> cases = {
      // Lower case (0) before upper case (1), then by word.
      {"case class", 0, {dc_case_sensitive, dc_alphabetical, dc_total}, {true, true, true},
       {u"alpha", u"deltas", u"gamma", u"Beta"}},
      // Lengths 4, 5, 5, 6: the two of five letters by word.
      {"word length", 0, {dc_word_length, dc_alphabetical, dc_total}, {true, true, true},
       {u"Beta", u"alpha", u"gamma", u"deltas"}},
      // Two texts (Beta, deltas) before one, each group by total.
      {"texts", 0, {dc_n_files, dc_total, dc_alphabetical}, {false, false, true},
       {u"deltas", u"Beta", u"alpha", u"gamma"}},
      // The word key bound to the reversed word, the word length and the
      // case class by alph_type.
      {"word key as reversed word", 1, {dc_alphabetical, dc_total, dc_total}, {true, true, true},
       {u"alpha", u"gamma", u"Beta", u"deltas"}},
      {"word key as length", 2, {dc_alphabetical, dc_total, dc_total}, {false, false, true},
       {u"deltas", u"alpha", u"gamma", u"Beta"}},
      {"word key as case class", 3, {dc_alphabetical, dc_lemmas, dc_total}, {false, false, true},
       {u"Beta", u"deltas", u"alpha", u"gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ConsistencyList(2, kFourWords);
    list->SetSortSettingsToDefault(false);  // one level only before the call
    list->SetThreeSorts(c.alph_type, c.keys[0], c.keys[1], c.keys[2]);
    // The directions are set after the keys, one for each level, so they do not depend on what
    // SetThreeSorts leaves there.
    for (Byte level = 0; level < 3; ++level) list->SetSortAscends(level, c.ascending[level]);
    SortAll(*list);
    EXPECT_EQ(Words(*list), c.order);
    // Rebinding by alph_type changes how words are compared but not the key stored: it is still
    // dc_alphabetical when lengths are being compared.
    EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], c.keys[0]);
  }
}

TEST_F(ViewsTest, ThreeLevelsOfTheConsistencyListEachBreakTheTiesAbove) {
  // Every level is needed to settle this order. Deltas and Beta are in two texts, with totals 7
  // and 5. The other three are in one text: alpha and eta tie at 3 and are split by the word, and
  // gamma comes last with 2.
  auto list = ConsistencyList(2, {{u"eta", {3, 0}, 0, u""},
                                  {u"gamma", {0, 2}, 0, u""},
                                  {u"alpha", {0, 3}, 0, u""},
                                  {u"Beta", {1, 4}, 0, u""},
                                  {u"deltas", {6, 1}, 0, u""}});
  list->SetThreeSorts(0, dc_n_files, dc_total, dc_alphabetical);
  list->SetSortAscends(0, false);
  list->SetSortAscends(1, false);
  list->SetSortAscends(2, true);
  SortAll(*list);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"deltas", u"Beta", u"alpha", u"eta", u"gamma"}));
}

TEST_F(ViewsTest, ConsistencyListSortsOnTheCountOfOneTextRawOrAsShareOfTheRow) {
  auto list = ConsistencyList(2, kFourWords);
  // Column 7 is text 1: its counts are 4, 0, 2, 1.
  const std::int16_t key = list->IntegerToDCSort(kDCFirstTextColumn + 1, 0);
  ASSERT_EQ(key, dc_freq);
  EXPECT_EQ(list->current_dc_freqnum[0], 1);
  list->Set1Sort(0, key);
  list->SetSortAscends(0, false);
  SortAll(*list);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"Beta", u"gamma", u"deltas", u"alpha"}));
  // As shares of the row: 80, 0, 100 and about 14 per cent.
  list->DetConsistSettings.SetShowAsPercentages(true);
  // The key and direction are kept from before; only the display mode has changed. Gamma has 2 of
  // 2 in text 1 and so passes Beta, which has 4 of 5.
  SortAll(*list);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"gamma", u"Beta", u"deltas", u"alpha"}));
}

TEST_F(ViewsTest, ACustomOrderTakesOverTheWordLevels) {
  auto list = ConsistencyList(2, kFourWords);
  // One entry to a line. It is set before the sort keys, so that SetThreeSorts can already put the
  // custom order in place of the word keys.
  list->SetCustomSorting(u"g\nd\na");
  list->SetThreeSorts(0, dc_alphabetical, dc_total, dc_alphabetical);
  SortAll(*list);
  // g, d and a come first in that order; B is in no line and comes after.
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"gamma", u"deltas", u"alpha", u"Beta"}));
  // Both word levels now hold dc_customsort, while the total at level 1 keeps its own key.
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], dc_customsort);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[1], dc_total);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[2], dc_customsort);
}

TEST_F(ViewsTest, EnsuringAnAlphabeticalSortOrdersByWordAscending) {
  auto list = ConsistencyList(2, kFourWords);
  // Starts from a descending sort on the total, so that the call below has both a key and a
  // direction to replace.
  list->Set1Sort(0, dc_total);
  list->SetSortAscends(0, false);
  list->DoAlphabeticalAscendingSort();
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"alpha", u"Beta", u"deltas", u"gamma"}));
  EXPECT_TRUE(list->CVSortSettings.sort_is_alph_ascending);
}

TEST_F(ViewsTest, CompleteResortTakesTheLocaleAndNamesLongSortsInProgress) {
  std::vector<DCRow> rows;
  // The words alternate, beginning with b, so the list is out of order at the start and row 0 must
  // change. The length, 2049, is enough for the sort to report its progress.
  for (int i = 0; i < 2049; ++i) rows.push_back({i % 2 == 0 ? u"b" : u"a", {1, 1}, 0, u""});
  auto list = ConsistencyList(2, rows);
  // A new progress object, so that the message read below can only have been left by this resort.
  TProgressClass& progress = RecreateProgressObject();
  list->CompleteResort(0x041D, -1, 0, list->Count() - 1, false);  // Swedish
  EXPECT_EQ(list->GetLCID(), 0x041Du);
  EXPECT_EQ(list->Entry(0)->data.w, u"a");
  EXPECT_EQ(list->Entry(2048)->data.w, u"b");
  // The language name is read back from the text settings after the resort, and so follows the
  // locale that was passed without being spelled out here.
  textsett_rec32 ts;
  GetTextSettings(ts);
  EXPECT_EQ(progress.ShortMessage(), WideString(CVSort) + u" (" + ts.LanguageName() + u")");
  EXPECT_EQ(progress.ThisPercentValue(), 0);
  // Replaced again so that the sort's message does not stay behind for later tests.
  RecreateProgressObject();
}

// ---------------------------------------------------------------------------
// Sorting the relations list
// ---------------------------------------------------------------------------

TEST_F(ViewsTest, RelationsListSortsOnEachKey) {
  struct Case {
    const char* what;
    // The second key breaks ties on the first. Where the first key has no ties, it does not affect
    // the order.
    std::int16_t key, then;
    bool ascending, then_ascending;
    std::vector<WideString> order;
  };
  // First total, for instance, is 100 for a-b and a-c and 200 for b-c; the shared types, 10 and
  // 30, then put a-b before a-c. Second total is 50 for a-c and b-c, and the relation descending,
  // 0.9 before 0.2, puts b-c first.
  const std::vector<Case> cases = {
      {"relation", dcr_relation, dcr_relation, false, false, {u"b-c", u"a-b", u"a-c"}},
      {"shared types", dcr_shared_types, dcr_relation, false, false, {u"a-c", u"b-c", u"a-b"}},
      {"first total", dcr_first_total, dcr_shared_types, true, true, {u"a-b", u"a-c", u"b-c"}},
      {"second total", dcr_second_total, dcr_relation, true, false, {u"b-c", u"a-c", u"a-b"}},
      {"first name", dcr_first_name, dcr_second_name, true, true, {u"a-b", u"a-c", u"b-c"}},
      {"second name", dcr_second_name, dcr_relation, false, false, {u"b-c", u"a-c", u"a-b"}},
      {"category", dcr_category, dcr_relation, true, true, {u"b-c", u"a-c", u"a-b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ConsistencyList(3, {});
    TDetailedConsistencyRelationsList& pairs = list->Relations();
    // Three texts give three pairs. Their data are then overwritten, so the order does not depend
    // on any computed relation.
    pairs.MakePairs(3);
    pairs.Entry(0)->dcr_data = {0.5f, 10, 100, 200, u"a", u"b"};
    pairs.Entry(1)->dcr_data = {0.2f, 30, 100, 50, u"a", u"c"};
    pairs.Entry(2)->dcr_data = {0.9f, 20, 200, 50, u"b", u"c"};
    // The third pair, b-c, is left without a category and therefore sorts first in the category
    // case, before k and m.
    pairs.Entry(0)->SetCategoryString(u"m", kDCRelationsColCategory);
    pairs.Entry(1)->SetCategoryString(u"k", kDCRelationsColCategory);
    pairs.Set1Sort(0, c.key);
    pairs.Set1Sort(1, c.then);
    pairs.SetSortAscends(0, c.ascending);
    pairs.SetSortAscends(1, c.then_ascending);
    SortAll(pairs);
    EXPECT_EQ(Pairs(pairs), c.order);
  }
}

// ---------------------------------------------------------------------------
// Sorting the relationships list
// ---------------------------------------------------------------------------

// Four pairs whose every field orders them differently: field k of row i
// is kRanks[k][i], so the ascending order on field k is known.
constexpr std::array<std::array<int, 4>, 15> kRanks = {{
    {2, 0, 3, 1},  // word 1
    {1, 3, 0, 2},  // frequency 1
    {3, 2, 1, 0},  // word 2
    {0, 2, 3, 1},  // frequency 2
    {2, 1, 0, 3},  // texts
    {1, 0, 2, 3},  // gap
    {3, 0, 1, 2},  // joint
    {0, 3, 2, 1},  // MI
    {2, 3, 1, 0},  // Z
    {1, 2, 3, 0},  // MI3
    {3, 1, 2, 0},  // log-likelihood
    {0, 1, 3, 2},  // T
    {2, 0, 1, 3},  // Dice
    {1, 3, 2, 0},  // log ratio
    {3, 0, 2, 1},  // category
}};

// Turns the ranks into field values by adding, subtracting or scaling. Each of these keeps the
// order, so sorting on a field must give the order of its ranks. Some values are negative and some
// differ by less than 1.
std::unique_ptr<TMutualInfoList> RankedPairs() {
  auto list = RelationshipsList();
  const std::array<const char16_t*, 4> words = {u"apple", u"berry", u"cherry", u"damson"};
  for (int i = 0; i < 4; ++i) {
    // The rank of the present row i on field k. Passing an MI_by_ key as k works because the rows
    // of kRanks stand in the order of those keys.
    auto rank = [&](int k) { return kRanks[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]; };
    std::array<float, 7> scores{};
    scores[mi_mi] = static_cast<float>(rank(MI_by_MI_score)) + 0.5f;
    // Gives -2 to 1, so the sort has to order negative scores correctly as well.
    scores[mi_z] = static_cast<float>(rank(MI_by_Z_score)) - 2.0f;
    scores[mi_mi3] = static_cast<float>(rank(MI_by_MI3_score)) * 3;
    scores[mi_log_likelihood] = static_cast<float>(rank(MI_by_LogL_score)) * 10;
    // Steps of a quarter, with Dice in steps of an eighth: a comparison that cut scores to whole
    // numbers would see ties here.
    scores[mi_t] = static_cast<float>(rank(MI_by_T_score)) / 4;
    scores[mi_dice] = static_cast<float>(rank(MI_by_Dice)) / 8;
    scores[mi_log_ratio] = static_cast<float>(rank(MI_by_LogRatio)) - 1.5f;
    list->AddPair(MIRec(rank(MI_by_freq1) + 1, rank(MI_by_freq2) * 2, rank(MI_by_n_files) + 1, rank(MI_by_gap) - 1,
                        rank(MI_by_joint) + 5, scores),
                  words[static_cast<std::size_t>(rank(MI_by_word1))],
                  words[static_cast<std::size_t>(rank(MI_by_word2))]);
    // A one-letter category from p to s, with the closing zero that makes it a string.
    const char16_t category[] = {static_cast<char16_t>(u'p' + rank(MI_by_category)), 0};
    list->Entry(i)->SetAWordAsString(i, kMIColCategory, category, false);
  }
  return list;
}

TEST_F(ViewsTest, RelationshipsListSortsOnEachKey) {
  // The labels in the order the pairs were added, such as "cherry+damson" for row 0. All four
  // differ, so they can stand for the rows in the expected orders.
  const std::vector<WideString> rows = FirstWords(*RankedPairs());
  for (std::int16_t key = MI_by_word1; key <= MI_by_category; ++key) {
    SCOPED_TRACE(key);
    auto list = RankedPairs();
    list->Set1Sort(0, key);
    list->SetSortAscends(0, true);
    SortAll(*list);
    std::vector<int> by_rank(4);
    // Starts as the row numbers 0 to 3 and is then sorted by rank on the key. For word 1 the ranks
    // are 2, 0, 3, 1, which gives rows 1, 3, 0, 2.
    std::iota(by_rank.begin(), by_rank.end(), 0);
    std::sort(by_rank.begin(), by_rank.end(), [&](int a, int b) {
      return kRanks[static_cast<std::size_t>(key)][static_cast<std::size_t>(a)] <
             kRanks[static_cast<std::size_t>(key)][static_cast<std::size_t>(b)];
    });
    std::vector<WideString> expected;
    for (int i : by_rank) expected.push_back(rows[static_cast<std::size_t>(i)]);
    EXPECT_EQ(FirstWords(*list), expected);
  }
}

TEST_F(ViewsTest, RelationshipsListSortsOnThreeLevels) {
  auto list = RelationshipsList();
  // Only the fields the three keys look at vary; the frequencies, gap and joint count are the same
  // in every pair and cannot affect the order.
  auto add = [&](const char16_t* w1, const char16_t* w2, float mi, std::int32_t texts) {
    std::array<float, 7> scores{};
    scores[mi_mi] = mi;
    list->AddPair(MIRec(1, 1, texts, 0, 1, scores), w1, w2);
  };
  add(u"b", u"v", 1.0f, 1);
  add(u"a", u"w", 2.0f, 1);
  add(u"a", u"x", 2.0f, 4);
  add(u"a", u"y", 5.0f, 2);
  add(u"a", u"z", 2.0f, 3);
  // Word 1 puts the four a pairs before b. Among them MI descending puts y (5.0) first, and the
  // three at 2.0 are settled by their texts: x 4, z 3, w 1.
  list->SetThreeSorts(7, MI_by_word1, MI_by_MI_score, MI_by_n_files);  // alph_type plays no part
  list->SetSortAscends(0, true);
  list->SetSortAscends(1, false);
  list->SetSortAscends(2, false);
  SortAll(*list);
  EXPECT_EQ(FirstWords(*list), (std::vector<WideString>{u"a+y", u"a+x", u"a+z", u"a+w", u"b+v"}));
  // The default order: word 1, then MI, then texts, each ascending but the
  // first as set.
  list->SetSortSettingsToDefault(false);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[1], MI_by_MI_score);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[2], MI_by_n_files);
}

TEST_F(ViewsTest, RelationshipsFindingComparesTheChosenWord) {
  auto list = RelationshipsList();
  std::array<float, 7> scores{};
  list->AddPair(MIRec(1, 1, 1, 0, 1, scores), u"strong", u"tea");
  list->AddPair(MIRec(1, 1, 1, 0, 1, scores), u"weak", u"coffee");
  // The answer is the row's index, or -1 when no row matches. Until a compare function is chosen,
  // only word 1 is looked at, so "tea" is not found.
  EXPECT_EQ(list->Find_WordStr(WideView(u"weak"), false), 1);
  EXPECT_EQ(list->Find_WordStr(WideView(u"tea"), false), -1);
  // From here word 2 is compared. The rows are not in order of word 2, tea standing before coffee,
  // and both are still expected to be found.
  list->SetCompareFunct(MI_by_word2);
  EXPECT_EQ(list->Find_WordStr(WideView(u"tea"), false), 0);
  EXPECT_EQ(list->Find_WordStr(WideView(u"coffee"), false), 1);
  // Goes back to word 1, which shows that the choice can be undone and that "coffee" is then no
  // longer matched.
  list->SetCompareFunct(MI_by_word1);
  EXPECT_EQ(list->Find_WordStr(WideView(u"coffee"), false), -1);
}

TEST_F(ViewsTest, RelationshipsCompleteResortNamesTheLanguageOfLongSorts) {
  auto list = RelationshipsList();
  std::array<float, 7> scores{};
  // Long enough for progress to be reported, as in the consistency list's test, and starting with
  // b so that the sort has to change row 0.
  for (int i = 0; i < 2049; ++i) list->AddPair(MIRec(1, 1, 1, 0, 1, scores), i % 2 ? u"a" : u"b", u"c");
  TProgressClass& progress = RecreateProgressObject();
  list->CompleteResort(0x0407, -1, 0, list->Count() - 1, false);
  EXPECT_EQ(list->GetLCID(), 0x0407u);
  EXPECT_EQ(list->Entry(0)->word1, u"a");
  textsett_rec32 ts;
  GetTextSettings(ts);
  // This list's text is read from the long message, where the consistency list's is read from the
  // short one.
  EXPECT_EQ(progress.LongMessage(), u"sort (" + ts.LanguageName() + u")");
  RecreateProgressObject();
}

}  // namespace
}  // namespace cv7
