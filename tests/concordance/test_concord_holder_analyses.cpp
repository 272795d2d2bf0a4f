// The analyses a concordance holder runs after its search, on real texts:
// the lists are filled from the lines and the texts just searched, and
// fast minimal processing leaves them empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "concordance/concord_holder.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

class HolderAnalyses : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(settings);
    settings.SetCollocateHorizonLeft(5);
    settings.SetCollocateHorizonRight(5);
    settings.SetMinCollocateFrequency(1);
    settings.SetMinCollocateTexts(1);
    settings.SetMinCollocateLength(1);
    settings.SetClusterHorizonLeft(5);
    settings.SetClusterHorizonRight(5);
    settings.SetMinClusterLength(2);
    settings.SetMaxClusterLength(2);
    settings.SetMinClusterFrequency(1);
    // Three texts: two give lines (2 and 1), one gives none. The node's
    // hits lie further apart than the horizons.
    texts = {Write("a.txt", "the light shone on the hill and then the sun rose over the light of day"),
             Write("b.txt", "in the light we saw"), Write("c.txt", "dark night without end")};
  }
  void TearDown() override {
    SetFastMinimalProcessing(tool_concordance, false);
    UnloadOne(tool_concordance, kStopListKind);
    wlhtest::HolderTest::TearDown();
  }
  std::unique_ptr<T_WholeConcordHolder> Run(bool using_stoplist = false) {
    SetConcSaveRec(settings);
    auto holder =
        std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, using_stoplist, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : texts) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems words(kSyntax, 1033);
    EXPECT_TRUE(words.AddedSearchWords(u"light"));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, words, nullptr, nullptr, converted));
    return holder;
  }
  // Lines per text number, as the lines name their texts.
  static std::map<std::int32_t, std::int32_t> LinesPerText(const T_WholeConcordHolder& h) {
    std::map<std::int32_t, std::int32_t> out;
    for (std::int32_t i = 0; i < h.ConcordanceList().Count(); ++i)
      ++out[h.ConcordanceList().Entry(i)->fData.filename_num_original];
    return out;
  }
  static std::int32_t CollocateRow(const T_WholeConcordHolder& h, WideView word) {
    TCollocateList& list = h.CollocateList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
      if (list.CollocateData(i).word == word) return i;
    return -1;
  }
  static std::int32_t CollocateTotal(const T_WholeConcordHolder& h, WideView word) {
    const std::int32_t row = CollocateRow(h, word);
    return row < 0 ? -1 : h.CollocateList().CollocateData(row).total;
  }

  TConcSettingsRec32 settings;
  std::vector<fs::path> texts;
};

// Every analysis runs after the search: the plot gives each text as many
// hits as the text gave lines, the node is a collocate once per line, and
// clusters, patterns and the timeline have rows.
TEST_F(HolderAnalyses, EveryAnalysisRunsOverTheLinesJustFound) {
  auto holder = Run();
  ASSERT_EQ(holder->ConcordanceList().Count(), 3);
  EXPECT_TRUE(holder->work_done.Collocates_computed);
  EXPECT_TRUE(holder->work_done.Clusters_computed);
  EXPECT_TRUE(holder->work_done.Patterns_computed);
  EXPECT_TRUE(holder->work_done.Plot_computed);
  EXPECT_TRUE(holder->work_done.Timeline_computed);

  const std::map<std::int32_t, std::int32_t> per_text = LinesPerText(*holder);
  EXPECT_EQ(per_text, (std::map<std::int32_t, std::int32_t>{{1, 2}, {2, 1}})) << "texts are numbered from 1";
  TConcPlotList& plot = holder->PlotList();
  ASSERT_EQ(plot.Count(), 2);
  for (std::int32_t i = 0; i < plot.Count(); ++i) {
    const TVersion21PlotEntryRec& d = plot.Entry(i)->data;
    EXPECT_EQ(d.hits, per_text.at(d.plot_file_number)) << "text " << d.plot_file_number;
    EXPECT_GT(d.words_in_file, 0);
  }

  const std::int32_t node = CollocateRow(*holder, u"LIGHT");
  ASSERT_GE(node, 0);
  const TCollocateEntryRec32 light = holder->CollocateList().CollocateData(node);
  EXPECT_EQ(light.total, holder->ConcordanceList().Count());
  EXPECT_EQ(light.freqs[5], holder->ConcordanceList().Count()) << "once per line, at the node";
  EXPECT_EQ(CollocateTotal(*holder, u"THE"), 5) << "a.txt: 2 + 2, b.txt: 1";
  EXPECT_GT(holder->ClusterList().Count(), 0);
  EXPECT_GT(holder->max_clusters_found, 0);
  EXPECT_GT(holder->PatternsList().Count(), 0);
  EXPECT_GE(holder->TimelineList().Count(), 1);
}

// What the analyses are handed: the texts with lines by their number, the
// text without lines for the timeline's overall words, the typed words.
TEST_F(HolderAnalyses, TheContextHoldsTheTextsWithAndWithoutLines) {
  auto holder = Run();
  const TAnalysisContext c = holder->AnalysisContext();
  EXPECT_EQ(c.lines, &holder->ConcordanceList());
  EXPECT_EQ(c.search_words, std::vector<WideString>{u"light"});
  ASSERT_EQ(c.texts.size(), 2u);
  EXPECT_EQ(c.texts[0].name, wlhtest::W(texts[0]));
  EXPECT_EQ(c.texts[0].words, 16);
  EXPECT_EQ(c.texts[1].name, wlhtest::W(texts[1]));
  EXPECT_EQ(c.texts[1].words, 5);
  EXPECT_NE(c.texts[0].date, 0.0) << "the text's date comes with it";
  ASSERT_EQ(c.texts_without_hits.size(), 1u);
  EXPECT_EQ(c.texts_without_hits[0].name, wlhtest::W(texts[2]));
  EXPECT_EQ(c.texts_without_hits[0].words, 4);
  EXPECT_FALSE(c.in_stop_list) << "the holder uses no stop list";
  EXPECT_FALSE(c.StopRequested());
  panic_mode = 2;
  EXPECT_TRUE(c.StopRequested());
  panic_mode = 0;
}

TEST_F(HolderAnalyses, FastMinimalProcessingRunsNone) {
  SetFastMinimalProcessing(tool_concordance, true);
  auto holder = Run();
  EXPECT_EQ(holder->ConcordanceList().Count(), 3) << "the concordance itself is made";
  EXPECT_FALSE(holder->work_done.Collocates_computed);
  EXPECT_FALSE(holder->work_done.Clusters_computed);
  EXPECT_FALSE(holder->work_done.Patterns_computed);
  EXPECT_FALSE(holder->work_done.Plot_computed);
  EXPECT_FALSE(holder->work_done.Timeline_computed);
  EXPECT_EQ(holder->CollocateList().Count(), 0);
  EXPECT_EQ(holder->ClusterList().Count(), 0);
  EXPECT_EQ(holder->PatternsList().Count(), 0);
  EXPECT_EQ(holder->PlotList().Count(), 0);
  EXPECT_EQ(holder->TimelineList().Count(), 0);
}

// Running the analyses again refills each list instead of adding to it; a
// holder told to skip the plot runs the rest.
TEST_F(HolderAnalyses, AnalysesRunAgainRefillTheirListsAndThePlotCanBeSkipped) {
  auto holder = Run();
  const std::int32_t collocates = holder->CollocateList().Count();
  const std::int32_t clusters = holder->ClusterList().Count();
  holder->skip_plot = true;
  holder->ComputeAnalyses();
  EXPECT_EQ(holder->CollocateList().Count(), collocates);
  EXPECT_EQ(holder->ClusterList().Count(), clusters);
  EXPECT_EQ(CollocateTotal(*holder, u"LIGHT"), 3);
  EXPECT_TRUE(holder->work_done.Collocates_computed);
  EXPECT_TRUE(holder->work_done.Timeline_computed);
  EXPECT_FALSE(holder->work_done.Plot_computed);
}

// A holder that uses a stop list hands the current tool's list over: its
// words are no collocates when the settings want the stop list.
TEST_F(HolderAnalyses, TheToolsStopListReachesTheCollocates) {
  const fs::path stop = Write("stop.txt", "the\n");
  ASSERT_TRUE(LoadedOne(tool_concordance, wlhtest::W(stop), kStopListKind, nullptr, nullptr, 1033, 0, 0));
  settings.SetStopListWanted(true);
  auto with = Run(true);
  EXPECT_EQ(CollocateTotal(*with, u"THE"), -1);
  EXPECT_EQ(CollocateTotal(*with, u"LIGHT"), 3);
  auto without = Run(false);
  EXPECT_EQ(CollocateTotal(*without, u"THE"), 5) << "a holder without a stop list ignores the tool's";
}

}  // namespace
}  // namespace cv7
