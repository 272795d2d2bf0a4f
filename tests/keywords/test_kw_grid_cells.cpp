// The key-word lists as the result grid shows them: plots, links, link
// clusters, the key-words database and its associates bound to a grid and
// read back cell by cell; what a merge does to key-word numbers; the links'
// clean-up when their computation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/cv_adv_string_grid.h"
#include "keywords/keywords_holder.h"
#include "keywords/kw_links.h"
#include "keywords/kw_plots.h"
#include "keywords/kwdb_list.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

// Type 1 serves the tests of plots, links and clusters; the database fixture passes 2 and works on
// the holder's KWDBList.
std::unique_ptr<T_WholeKeywordsHolder> NewHolder(Byte list_type = 1) {
  return T_WholeKeywordsHolder::Create({}, {}, {}, list_type, TKeywordsHolderFlags{});
}

// Makes a plot row for a text of 1000 words in 8 divisions. The hits are counted from the
// positions, so the two cannot disagree: {10, 500, 900} gives 3 hits.
TKWPlot_entry_rec Plot(WideView word, std::int32_t number, std::vector<std::int32_t> positions, Single keyness,
                       Single dispersion) {
  TKWPlot_entry_rec r;
  r.w = WideString(word);
  r.wd_entry_number = number;
  r.hits = static_cast<std::int32_t>(positions.size());
  r.plot_keyness = keyness;
  r.dispersion = dispersion;
  r.words_in_file = 1000;
  r.divisions = 8;
  // The plot list gets the same 1000 and 8 as the record and must be in place before the positions
  // are added, since assigning it later would replace them.
  r.plot_positions = TGeneralPlotDataList(1000, 8);
  for (std::int32_t p : positions) r.plot_positions.Add(TGeneralPlotDataRec{p, {}});
  return r;
}

// Only the word and frequency vary; keyness and the number of texts are the same for each row, so
// differences between database rows come from the words, their frequencies and the texts they are
// in.
TKeyword_entry_rec KeyWord(WideView w, std::int32_t freq) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = freq;
  r.keyness = 50.0f;
  r.n_texts = 1;
  return r;
}

// A grid bound to a list as a tool binds it (the list given its standard
// headings first).
struct BoundGrid {
  // The grid is handed the address of the list, so the holder that owns the list has to outlive
  // the reading of cells.
  BoundGrid(TCVBaseDataClass& list, Byte list_type) {
    list.GridHeadings()->LoadStandardSet(list_type);
    grid.MatchGridToListType(list_type, 0, &list);
  }
  // Column first, then row, both as the grid counts them: row 0 holds the headings.
  WideString Cell(std::int32_t col, std::int32_t row) { return grid.CellText(col, row); }
  // Initialised before the constructor body runs, although it is declared below it, so the body
  // can already bind it.
  TCVAdvStringGrid grid{nullptr, u"Grid"};
};

class KeyWordGridCells : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentTool(tool_keywords); }
  // Runs even when a test stops at a failed ASSERT, so the percentage colouring that one test
  // turns on is off again for the next.
  void TearDown() override {
    SetShouldColourPercentages(false);
    SetAllDefaults();
  }
};

TEST_F(KeyWordGridCells, PlotRowsShowTheirWordFiguresAndPlot) {
  auto h = NewHolder();
  TKWPlotList& plots = *h->KWPlots();
  plots.words_in_file = 1000;
  plots.AddPlot(Plot(u"whale", 1, {10, 500, 900}, 120.5f, 0.75f));
  plots.AddPlot(Plot(u"sea", 2, {14}, 30.25f, 0.125f));
  // The overall entry is filled by hand, as AddPlot is not relied on to total the rows: 3 hits and
  // 1 hit make 4.
  plots.OverallPlotEntry->data.w = u"Overall";
  plots.OverallPlotEntry->data.hits = 4;
  BoundGrid g(plots, TKWPlotList::kListType);
  // Row 1 is the overall row, then one row per key word.
  ASSERT_EQ(g.grid.Model().RowCount(), 4);
  EXPECT_EQ(g.Cell(1, 0), u"Key word");
  EXPECT_EQ(g.Cell(1, 1), u"Overall");
  EXPECT_EQ(g.Cell(5, 1), u"4");
  struct Row {
    std::int32_t grid_row;
    const char16_t *word, *dispersion, *keyness, *hits;
  };
  // Dispersion is shown with three decimals and keyness with two. The inputs, such as 0.125 and
  // 30.25, are exact in binary, so the expected texts do not hang on rounding.
  for (const Row& r : {Row{2, u"whale", u"0.750", u"120.50", u"3"}, Row{3, u"sea", u"0.125", u"30.25", u"1"}}) {
    SCOPED_TRACE(r.grid_row);
    EXPECT_EQ(g.Cell(1, r.grid_row), r.word);
    EXPECT_EQ(g.Cell(2, r.grid_row), r.dispersion);
    EXPECT_EQ(g.Cell(3, r.grid_row), r.keyness);
    EXPECT_EQ(g.Cell(5, r.grid_row), r.hits);
  }
  // The plot: labelled with the word, every position, ranged over the text.
  WideString seen;
  // Turns what the grid passes for a plot cell into text that can be compared: word, number of
  // positions, range and largest range. Missing positions count as 0.
  g.grid.fOnGetPlotDataAsString = [&seen](TCVAdvStringGrid&, const drawgrid_data_rec& d, bool) {
    seen = d.text + u":" + IntToStr(static_cast<std::int64_t>(d.plot_positions ? d.plot_positions->size() : 0)) +
           u"/" + IntToStr(d.plot_range) + u"/" + IntToStr(d.plot_largest_range);
    return seen;
  };
  EXPECT_EQ(g.Cell(6, 2), u"whale:3/1000/1000");
  drawgrid_data_rec d;
  g.grid.GetADrawgridDataRec(6, 3, d);
  EXPECT_EQ(d.data_type, ddt_plot);
  // Has to stop the test on failure, because the next line reads through plot_positions.
  ASSERT_TRUE(d.plot_positions);
  EXPECT_EQ(d.plot_positions->front().position, 14);

  // Finding a word by the word comparison of sort key 0, sorted or not.
  EXPECT_EQ(plots.Find_WordStr(WideString(u"sea"), false), 1);
  // Before the sort the rows stand as added and sea has index 1. Afterwards sea comes first and
  // whale has index 1. A word that is not there gives -1 and not a place to insert it.
  plots.EnsureAlphabeticalAscendingSort();
  EXPECT_EQ(plots.Find_WordStr(WideString(u"whale"), false), 1);
  EXPECT_EQ(plots.Find_WordStr(WideString(u"cod"), false), -1);
}

TEST_F(KeyWordGridCells, LinkAndClusterRowsShowTheirWordsAndFigures) {
  auto h = NewHolder();
  h->KWPlots()->AddPlot(Plot(u"whale", 1, {10}, 1, 0));
  h->KWPlots()->AddPlot(Plot(u"sea", 2, {14}, 1, 0));
  h->KWPlots()->AddPlot(Plot(u"ship", 3, {20}, 1, 0));
  // The first number of each inner pair is the key-word number of a plot row, so {2, 5} and {3, 1}
  // lead to sea and ship. The plots have to be there for these numbers to be shown as words.
  h->KWLinks()->AddLink({40, u"whale", {{2, 5}, {3, 1}}});
  h->KWLinks()->AddLink({7, u"sea", {{1, 5}}});
  // Unlike the plot grid, this one has no overall row: grid row 1 is the first link row. Column 2
  // shows how many words are linked, here 2.
  BoundGrid links(*h->KWLinks(), TKWLinkList::kListType);
  EXPECT_EQ(links.Cell(1, 1), u"whale");
  EXPECT_EQ(links.Cell(2, 1), u"2");
  EXPECT_EQ(links.Cell(3, 1), u"40");
  EXPECT_EQ(links.Cell(4, 1), u"sea,ship");
  EXPECT_EQ(links.Cell(1, 2), u"sea");
  EXPECT_EQ(links.Cell(4, 2), u"whale");

  h->ClusterList()->AddCluster({u"whale [...] sea", 3});
  h->ClusterList()->AddCluster({u"sea ship", 2});
  BoundGrid clusters(*h->ClusterList(), TKWClusterList::kListType);
  EXPECT_EQ(clusters.Cell(1, 1), u"whale [...] sea");
  EXPECT_EQ(clusters.Cell(2, 1), u"3");
  EXPECT_EQ(clusters.Cell(1, 2), u"sea ship");
  EXPECT_EQ(clusters.Cell(2, 2), u"2");
}

class KeyWordsDatabaseGridCells : public KeyWordGridCells {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so it has to be called for the current tool to be set.
    KeyWordGridCells::SetUp();
    TKWDBSettingsRec s;
    // The present settings are read, changed and put back whole, so the fields not named here keep
    // their values. The limits are low enough for words that share a single text to count as
    // associates.
    GetKeywordsDatabaseSettings(s);
    s.SetMinTexts(1);
    s.SetMinAssociateTexts(1);
    s.SetMinKeyWordsPerFile(1);
    s.SetAssociationStatistic(1);
    s.SetMinAssociateStrength(-1000.0f);
    SetKeywordsDatabaseSettings(s);
    h_ = NewHolder(2);
    TKWDBList& db = *h_->KWDBList();
    // The database must be begun before texts are added and finished after the last one. A failed
    // ASSERT in SetUp also keeps the test body from running.
    ASSERT_TRUE(db.BeganTheDatabase());
    // WHALE in both texts, SEA and SHIP in one each: WHALE associates with
    // both, each of them with WHALE.
    const std::vector<std::vector<WideString>> texts = {{u"WHALE", u"SEA"}, {u"WHALE", u"SHIP"}};
    for (std::size_t k = 0; k < texts.size(); ++k) {
      auto list = TKeyWordList::Make(nullptr, 0);
      list->SetCodepageAndUnicode(true, 1252);
      // The frequency is k + 2, so WHALE has 2 in the first text and 3 in the second, which makes
      // the 5 the database row shows.
      for (const WideString& w : texts[k]) list->AddKeyword(KeyWord(w, static_cast<std::int32_t>(k + 2)));
      TOne_text_stats_rec text;
      text.file_name = u"/corpus/t" + IntToStr(static_cast<std::int64_t>(k + 1)) + u".txt";
      text.tokens_used = 1000;
      text.sttr_basis = 1000;
      db.AddToDatabase(*list, text, text.file_name);
    }
    ASSERT_TRUE(db.FinishedTheDatabase(db.database_total_text_files));
  }
  // Gives the grid row, one more than the list index, as there is no overall row; callers subtract
  // 1 to reach the data. A missing word gives -1, which the tests rule out before using the
  // number.
  std::int32_t GridRowOf(WideView word) const {
    const TKWDBList& db = *h_->KWDBList();
    for (std::int32_t i = 0; i < db.Count(); ++i)
      if (db.WordOfRow(i) == word) return i + 1;
    return -1;
  }
  std::unique_ptr<T_WholeKeywordsHolder> h_;
};

TEST_F(KeyWordsDatabaseGridCells, DatabaseRowsShowWordFiguresAndAssociates) {
  TKWDBList& db = *h_->KWDBList();
  BoundGrid g(db, TKWDBList::kListType);
  const std::int32_t whale = GridRowOf(u"WHALE"), sea = GridRowOf(u"SEA");
  ASSERT_GT(whale, 0);
  ASSERT_GT(sea, 0);
  EXPECT_EQ(g.Cell(1, whale), u"WHALE");
  EXPECT_EQ(g.Cell(2, whale), u"2");
  // WHALE is in 2 of 2 texts, hence 100.00 in column 3; SEA is in 1 of 2, hence 50.00.
  EXPECT_EQ(g.Cell(3, whale), u"100.00");
  EXPECT_EQ(g.Cell(4, whale), u"5");
  EXPECT_EQ(g.Cell(5, whale), u"2");
  EXPECT_EQ(g.Cell(3, sea), u"50.00");
  // Associates in lower case, each put in front of the ones before it.
  const TKWDB_entry_rec& rec = db.KWDBData(whale - 1);
  ASSERT_EQ(rec.associates.size(), 2u);
  // The stored order of the two associates is not assumed: both words are looked up by their
  // numbers, and only the reversal in the shown text is checked.
  const WideString first = LowerCaseLocale(db.GetLCID(), db.WordOfNumber(rec.associates[0].parent_base_word_entry_number));
  const WideString second =
      LowerCaseLocale(db.GetLCID(), db.WordOfNumber(rec.associates[1].parent_base_word_entry_number));
  EXPECT_EQ(db.RelatedOrAssociatesText(whale - 1), second + u"\u00B7" + first);
  EXPECT_EQ(db.RelatedOrAssociatesText(sea - 1), u"whale");

  // With related clusters, they are what column 6 shows.
  TKWDB_entry_rec& sea_rec = db.Entry(sea - 1)->data;
  sea_rec.related_clusters.Add(u"SEA SHANTY");
  sea_rec.related_clusters.Add(u"SEA BED");
  // The clusters replace the associates only once this setting is on. They too are shown in lower
  // case with the last one added in front.
  db.fSettings.SetRelatedClustersPresent(true);
  EXPECT_EQ(db.RelatedOrAssociatesText(sea - 1), u"sea bed\u00B7sea shanty");

  // Percentages coloured where the settings ask.
  drawgrid_data_rec d;
  g.grid.GetADrawgridDataRec(3, sea, d);
  EXPECT_FALSE(d.heading.OwnColour());
  // The same cell is fetched again without binding the grid anew, so the setting has to be looked
  // up at each fetch. The colour expected below is the one for SEA's 50 per cent.
  SetShouldColourPercentages(true);
  g.grid.GetADrawgridDataRec(3, sea, d);
  EXPECT_TRUE(d.heading.OwnColour());
  EXPECT_EQ(static_cast<std::uint32_t>(d.heading.BackgroundColour()), GetAPercentageColour(50));
}

TEST_F(KeyWordsDatabaseGridCells, AssociateRowsShowTheWordAndFigures) {
  TKWDBList& db = *h_->KWDBList();
  const std::int32_t whale = GridRowOf(u"WHALE");
  // Takes the list index, not the grid row, and returns the number of associates. It must run
  // before fShowingAssociatesList is used, as it fills that list.
  ASSERT_EQ(db.FillAListOfAssociatesOf_KKWDnumber(whale - 1), 2);
  TKWDBAssociateList& shown = *db.fShowingAssociatesList;
  BoundGrid g(shown, TKWDBAssociateList::kListType);
  std::vector<WideString> words;
  for (std::int32_t row = 1; row <= shown.Count(); ++row) {
    SCOPED_TRACE(row);
    words.push_back(g.Cell(1, row));
    EXPECT_EQ(g.Cell(3, row), u"1");       // one shared text
    EXPECT_EQ(g.Cell(4, row), u"50.00");   // of WHALE's two
    EXPECT_FALSE(g.Cell(2, row).empty());  // the strength
  }
  // Sorted because the test makes no claim about the order of the associate rows.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<WideString>{u"SEA", u"SHIP"}));
}

// ---------------------------------------------------------------------------
// Key-word numbers after a merge
// ---------------------------------------------------------------------------

TEST_F(KeyWordGridCells, AMergedPlotListNumbersItsRowsAndTheLinksFollow) {
  // Both holders number their plots from 1, so after the merge whale and ship would share number
  // 1, and sea and cod number 2. The rows must be renumbered and the links moved to the new
  // numbers together.
  auto a = NewHolder();
  a->KWPlots()->AddPlot(Plot(u"whale", 1, {10}, 1, 0));
  a->KWPlots()->AddPlot(Plot(u"sea", 2, {14}, 1, 0));
  a->KWLinks()->AddLink({1, u"whale", {{2, 5}}});
  auto b = NewHolder();
  b->KWPlots()->AddPlot(Plot(u"ship", 1, {3}, 1, 0));
  b->KWPlots()->AddPlot(Plot(u"cod", 2, {7}, 1, 0));
  b->KWLinks()->AddLink({1, u"ship", {{2, 3}}});
  b->KWLinks()->AddLink({1, u"cod", {{1, 3}, {9, 1}}});  // 9 names no plot row
  ASSERT_TRUE(a->MergeWith(b.get(), u"/b.kws"));

  // The merge may put the rows in another order: they are numbered in the
  // order they have, and each link row names the same words as before.
  TKWPlotList& plots = *a->KWPlots();
  ASSERT_EQ(plots.Count(), 4);
  // Records where each word ended up, so that the check on cod's link can use ship's new number
  // whatever order the merge chose.
  std::map<WideString, std::int32_t> number_of;
  for (std::int32_t i = 0; i < plots.Count(); ++i) {
    EXPECT_EQ(plots.Entry(i)->data.wd_entry_number, i + 1);
    number_of[plots.Entry(i)->data.w] = i + 1;
  }
  TKWLinkList& links = *a->KWLinks();
  ASSERT_EQ(links.Count(), 3);
  std::map<WideString, WideString> linked;
  std::map<WideString, std::vector<TKWLinkEntryLinkedInfoRec>> info;
  for (std::int32_t i = 0; i < links.Count(); ++i) {
    linked[links.Entry(i)->data.w] = links.LinkedWordsText(i);
    info[links.Entry(i)->data.w] = links.Entry(i)->data.linked_words_info;
  }
  EXPECT_EQ(linked, (std::map<WideString, WideString>{{u"whale", u"sea"}, {u"ship", u"cod"}, {u"cod", u"ship"}}));
  // The number 9 matched no plot row, so it becomes 0 while its count of 1 stays. Such an entry
  // adds no word to the linked text, which is why cod shows only ship.
  EXPECT_EQ(info[u"cod"], (std::vector<TKWLinkEntryLinkedInfoRec>{{number_of[u"ship"], 3}, {0, 1}}));
}

// ---------------------------------------------------------------------------
// A link computation that fails
// ---------------------------------------------------------------------------

// Plot rows whose positions cannot be had past the first row.
class FailingPlotSource : public IKWLinkPlotSource {
 public:
  std::int32_t RowCount() const override { return 3; }
  WideString Word(std::int32_t row) const override { return row == 0 ? u"whale" : u"sea"; }
  std::int32_t Hits(std::int32_t) const override { return 1; }
  // Row 0 succeeds and the later rows throw, so the failure comes while the positions are being
  // collected and not at the first request.
  std::vector<std::int32_t> Positions(std::int32_t row) const override {
    if (row > 0) throw std::runtime_error("positions lost");
    return {10};
  }
  std::int32_t KeyWordNumber(std::int32_t row) const override { return row + 1; }
  void SetKeyWordNumber(std::int32_t, std::int32_t) override {}
  void SetLinkTokens(std::int32_t, std::int32_t) override {}
  bool Busy() const override { return false; }
  bool ReliableNumbers() const override { return true; }
};

TEST_F(KeyWordGridCells, AFailedLinkComputationLeavesNoListBusy) {
  auto h = NewHolder();
  FailingPlotSource source;
  TKWLinkSettings settings;
  // Well above the single hit of each row, so no row is too frequent to take part.
  settings.max_compute_link_freq = 100;
  EXPECT_THROW(ComputeKWLinks(source, true, settings, *h->KWLinks(), *h->ClusterList()), std::runtime_error);
  EXPECT_FALSE(h->KWLinks()->ListBusy());
  EXPECT_FALSE(h->ClusterList()->ListBusy());
}

// Stands in for a host that stops the work: installed as the yield procedure, it throws when the
// computation yields.
void ThrowFromTheYield(void*) { throw std::runtime_error("stopped by the host"); }

TEST_F(KeyWordGridCells, AFailedLinkComputationOfTheHolderStillCountsAsLinksMade) {
  auto h = NewHolder();
  h->KWPlots()->AddPlot(Plot(u"whale", 1, {10}, 1, 0));
  h->KWPlots()->AddPlot(Plot(u"sea", 2, {12}, 1, 0));
  h->KWs()->Settings.SetPlotsComputed(true);
  h->KWs()->Settings.SetLinksComputed(false);
  CV_keywords_settings_type32 s = DefaultKeywordsSettings();
  // The limits are set so low that one meeting of two words is enough for a link and a cluster.
  s.SetMinClusterFreq(1);
  s.SetMinLinkTypeFreq(1);
  s.SetMaxComputeLinkFreq(100);
  s.SetMinLinkStrength(1);
  SetKeywordsSettings(s);
  // The words stand at positions 10 and 12, a distance of 2, which lies within the span of 1 to 5.
  h->fmin_link_span = 1;
  h->fmax_link_span = 5;
  const AYieldProcessProc before = SetYieldProcessProc({&ThrowFromTheYield, nullptr, 0});
  EXPECT_THROW(h->ComputeAllLinks(), std::runtime_error);
  // EXPECT_THROW does not leave the test when it fails, so this line is reached either way. The
  // old procedure must be back before ComputeAllLinks is called again, or that call would throw
  // too.
  SetYieldProcessProc(before);
  // The flag was set to false above, so it is the failed computation that turned it on.
  EXPECT_TRUE(h->KWs()->Settings.LinksComputed());
  EXPECT_FALSE(h->KWLinks()->ListBusy());
  EXPECT_FALSE(h->ClusterList()->ListBusy());
  // The next computation is not refused.
  EXPECT_TRUE(h->ComputeAllLinks());
  // One pair of words within the span gives one cluster, with nothing left over from the failed
  // attempt.
  EXPECT_EQ(h->ClusterList()->Count(), 1);
}

}  // namespace
}  // namespace cv7
