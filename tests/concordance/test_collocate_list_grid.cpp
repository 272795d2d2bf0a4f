// The collocate list's lemma joins, word-cloud data and grid cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "concordance/collocate_list.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Derives the totals from the counts, with index 1 as the node: index 0 is left and everything
// from index 2 on is right. For {0, 3, 0, 5} that gives total 8, left 0, right 5 and most frequent
// 5.
TCollocateEntryRec32 Row(WideView word, std::vector<std::int32_t> freqs, std::int32_t texts) {
  TCollocateEntryRec32 d;
  d.word = WideString(word);
  d.freqs = std::move(freqs);
  for (std::size_t i = 0; i < d.freqs.size(); ++i) {
    d.total += d.freqs[i];
    if (i < 1) d.total_left += d.freqs[i];
    if (i > 1) d.total_right += d.freqs[i];
    d.most_frequent = std::max(d.most_frequent, d.freqs[i]);
  }
  d.n_texts = texts;
  return d;
}

class CollocateListGrid : public ::testing::Test {
 protected:
  CollocateListGrid() : list(TCollocateList::Make(&owner, 1033, 1252, true, 0)) {}
  // The loaded lemma list is held per tool, outside the fixture. Left in place, it would reach the
  // test that expects no lemma list.
  void TearDown() override { UnloadOne(tool_concordance, kLemmaListKind); }

  void LoadLemmas(const std::string& text) {
    const fs::path p = folder_.Path() / "lemmas.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadedOne reads it.
    std::ofstream(p, std::ios::binary) << text;
    SetCurrentTool(tool_concordance);
    ASSERT_TRUE(LoadedOne(tool_concordance, Utf8ToUtf16(p.string()), kLemmaListKind, {}, {}, 1033, 0, 0));
  }
  // Compares with case, so "Goes" and "goes" differ here, and gives -1 when no row matches. Tests
  // pass the result straight to Entry, so the word must be in the list.
  std::int32_t RowOf(WideView word) const {
    for (std::int32_t i = 0; i < list->Count(); ++i)
      if (list->Entry(i)->Data().word == word) return i;
    return -1;
  }

  TestFolder folder_{"colgrid"};
  analysis_test::Owner owner;
  std::unique_ptr<TCollocateList> list;
};

TEST_F(CollocateListGrid, LemmaFormsJoinTheirHeadAndSumTheirFigures) {
  list->AddCollocate(Row(u"go", {1, 0, 2}, 1));
  list->AddCollocate(Row(u"Goes", {0, 3, 0, 5}, 4));
  list->AddCollocate(Row(u"went", {2, 0, 0}, 2));
  list->AddCollocate(Row(u"sun", {4, 4, 4}, 1));
  LoadLemmas("GO -> GOES, WENT\n");
  owner.settings.SetLemmaFiguresInForce(true);
  list->CheckLemmas(false);
  EXPECT_TRUE(owner.settings.LemmaFiguresInForce());
  const TCollocateEntryRec32& go = list->Entry(RowOf(u"go"))->Data();
  // Position by position: 1+0+2, 0+3+0, 2+0+0, and then 5, which comes from Goes alone.
  EXPECT_EQ(go.lemma_freqs, (std::vector<std::int32_t>{3, 3, 2, 5})) << "the longer counts lengthen the sum";
  EXPECT_EQ(go.lemma_total, 3 + 8 + 2);
  EXPECT_EQ(go.lemma_total_left, 1 + 0 + 2);
  EXPECT_EQ(go.lemma_total_right, 2 + 5);
  // The largest of 1, 4 and 2, not their sum of 7, since one text can hold several forms of the
  // lemma.
  EXPECT_EQ(go.lemma_n_texts, 4);
  EXPECT_EQ(go.lemma_most_frequent, 5);
  EXPECT_EQ(list->Entry(RowOf(u"sun"))->Data().lemma_total, 0);
  // Key 12 orders a head by its lemma total, the others by their own.
  list->Set1Sort(0, 12);
  // In descending order go leads with its lemma total of 13 against 12 for sun. By its own total
  // of 3 it would come after sun, so the first two rows show which figure was used.
  list->CVSortSettings.ascending_orders[0] = false;
  list->CVSortSettings.main_sort_is_alphabetical = false;
  list->CompleteResort(1033, 12, 0, list->Count() - 1, false);
  EXPECT_EQ(list->Entry(0)->Data().word, u"go");
  EXPECT_EQ(list->Entry(1)->Data().word, u"sun");
  const auto lines = list->LemmaListFromThisList();
  ASSERT_GE(lines->Count(), 1);
  // The forms appear as the rows spell them, not in the capitals of the loaded file.
  EXPECT_EQ(lines->Strings(lines->Count() - 1), u"go -> Goes,went");
}

TEST_F(CollocateListGrid, NoLemmaListLeavesNoLemmaFigures) {
  list->AddCollocate(Row(u"go", {1, 0, 2}, 1));
  owner.settings.SetLemmaFiguresInForce(true);
  list->CheckLemmas(false);
  // Asking for lemma figures is not enough: CheckLemmas switches the setting off again when there
  // is no list to join by.
  EXPECT_FALSE(owner.settings.LemmaFiguresInForce());
  EXPECT_TRUE(list->Entry(0)->Data().lemma_freqs.empty());
}

TEST_F(CollocateListGrid, CloudDataByTheFrequencyColumn) {
  TCollocateEntryRec32 a = Row(u"a", {1, 2, 3}, 1);
  a.association_values = {0.125f, 2.5f, 0, 0, 0, 0, 0};
  list->AddCollocate(a);
  list->AddCollocate(Row(u"b", {0, 7, 0}, 1));
  EXPECT_FALSE(list->CloudDataNeedsSorting()) << "the total column is the list's own order";
  struct Case {
    std::int32_t column;
    std::int32_t first;
  };
  // Row a has total 6, left 1 and right 3. Its association values 0.125 and 2.5 come out as 12 and
  // 100, which fits scaling by 100 to a whole number with 100 as the ceiling.
  for (const Case c : {Case{12, 6}, Case{13, 1}, Case{14, 3}, Case{3, 12}, Case{4, 100}, Case{0, 1}}) {
    SCOPED_TRACE(c.column);
    list->cloudData.frequency_column = c.column;
    // The cursor must go back to 0 for each column, because the previous pass leaves it at its end
    // mark.
    list->cloudData.nextWordCloudNum = 0;
    const TWordFreqAndSourceNum first = list->GetNextCloudDatum();
    EXPECT_EQ(first.frequency, c.first);
    EXPECT_EQ(first.source_num, 1);
    EXPECT_EQ(list->GetNextCloudDatum().source_num, 2);
    EXPECT_EQ(list->GetNextCloudDatum(), TWordFreqAndSourceNum{}) << "past the last row";
    // Reading past the two rows sets this end mark, and the call after it must still give an empty
    // datum rather than start over.
    EXPECT_EQ(list->cloudData.nextWordCloudNum, -98);
    EXPECT_EQ(list->GetNextCloudDatum(), TWordFreqAndSourceNum{});
  }
  list->cloudData.frequency_column = 3;
  EXPECT_TRUE(list->CloudDataNeedsSorting());
}

TEST_F(CollocateListGrid, GridCells) {
  // The headings are filled first because the cell helper below asks them where each column
  // stands.
  list->GridHeadings()->CopyFrom(*NewStandardHeaderList(TCollocateList::kListType, 0, false));
  owner.search_words = {u"Cat", u"Dog"};
  TCollocateEntryRec32 merged = Row(u"sat", {1, 0, 2}, 2);
  merged.sw_number = kCollocateSwMerged;
  list->AddCollocate(merged);
  TCollocateEntryRec32 own = Row(u"mat", {0, 0, 4}, 1);
  own.sw_string = u"Cat";
  list->AddCollocate(own);
  // Takes the fixed column number and turns it into the place where the grid shows that column.
  // Grid row 1 is list row 0.
  auto cell = [&](std::int32_t true_column, std::int32_t grid_row) {
    drawgrid_data_rec d;
    std::int32_t row = grid_row;
    const std::int32_t col = list->GridHeadings()->CurrentColumnNumber(true_column);
    EXPECT_GE(col, 0);
    list->DrawgridDataRec(col, row, TCollocateList::kGridKind, d);
    return d;
  };
  EXPECT_EQ(CellDisplayText(cell(1, 1)), u"sat");
  // A merged row lists all the owner's search words, while a row with its own search word shows
  // just that one. Both come out in lower case.
  EXPECT_EQ(cell(2, 1).text, u"(cat/dog)");
  EXPECT_EQ(cell(2, 2).text, u"cat");
  EXPECT_EQ(cell(12, 1).value, 3.0f);
  EXPECT_EQ(cell(11, 2).value, 1.0f);
}

}  // namespace
}  // namespace cv7
