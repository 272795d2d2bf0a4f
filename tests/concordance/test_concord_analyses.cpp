/*
 * Runs the analyses of a concordance together through ComputeAnalyses and checks its report of
 * which ones succeeded. The fixture owns a result list for each analysis, Lists() hands them over
 * as plain pointers and WithTexts() supplies a text. The tests compare the returned flags with the
 * rows that arrive in the lists.
 */
#include <gtest/gtest.h>

#include "concordance/concord_analyses.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;

class Analyses : public AnalysisTest {
 protected:
  Analyses()
      : collocates(TCollocateList::Make(&owner, 1033, 1252, true, 0)),
        clusters(TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0)),
        patterns(TPatternsList::Make(1033, 1252, true, 0)),
        plot(TConcPlotList::Make(1033, 1252, true, 0)),
        timeline(TTimelineList::Make(1033, 1252, true, 0)) {
    owner.settings.SetClusterHorizonLeft(5);
    owner.settings.SetClusterHorizonRight(5);
    // With 2 as both shortest and longest length and a frequency of 1 being enough, "the cat sat"
    // yields "the cat" and "cat sat".
    owner.settings.SetMinClusterLength(2);
    owner.settings.SetMaxClusterLength(2);
    owner.settings.SetMinClusterFrequency(1);
    owner.search_words = {u"cat"};
  }
  // The fixture keeps ownership, so the result must not outlive it. The pointers are given by
  // position and have to follow the order of the struct's fields.
  TConcordanceAnalysisLists Lists() {
    return {collocates.get(), clusters.get(), patterns.get(), plot.get(), timeline.get()};
  }
  TAnalysisContext WithTexts() {
    TAnalysisContext c = Context();
    c.texts = {{u"/t/a.txt", 100, 2451545.0}};
    return c;
  }
  std::unique_ptr<TCollocateList> collocates;
  std::unique_ptr<TConcordanceClusterList> clusters;
  std::unique_ptr<TPatternsList> patterns;
  std::unique_ptr<TConcPlotList> plot;
  std::unique_ptr<TTimelineList> timeline;
};

TEST_F(Analyses, EveryAnalysisRunsInTurn) {
  lines->AddLine(Line(u"the cat sat", 1, 1, 0));
  const TConcordanceAnalysesDone done = ComputeAnalyses(WithTexts(), Lists(), false);
  EXPECT_FALSE(done.skipped);
  EXPECT_TRUE(done.collocates_computed);
  EXPECT_TRUE(done.clusters_computed);
  // Not the number of rows: the list holds 2 clusters here, each met once.
  EXPECT_EQ(done.max_clusters_found, 1);
  EXPECT_TRUE(done.patterns_computed);
  EXPECT_TRUE(done.plot_computed);
  EXPECT_TRUE(done.timeline_computed);
  // The three rows are the, cat and sat, so the node word counts too. No position has two
  // different words, so the patterns need only one row.
  EXPECT_EQ(collocates->Count(), 3);
  EXPECT_EQ(clusters->Count(), 2);
  EXPECT_EQ(patterns->Count(), 1);
  EXPECT_EQ(plot->Count(), 1);
  EXPECT_EQ(timeline->Count(), 1);
}

TEST_F(Analyses, FastMinimalProcessingRunsNothing) {
  lines->AddLine(Line(u"the cat sat", 1, 1, 0));
  const TConcordanceAnalysesDone done = ComputeAnalyses(WithTexts(), Lists(), true);
  EXPECT_TRUE(done.skipped);
  EXPECT_EQ(collocates->Count(), 0);
  EXPECT_EQ(clusters->Count(), 0);
}

TEST_F(Analyses, APlotWithoutSearchWordsFailsAloneAndNothingRaises) {
  owner.search_words.clear();
  lines->AddLine(Line(u"the cat sat", 1, 1, 0));
  // Declared outside the macro so that the flags can still be examined after the call.
  TConcordanceAnalysesDone done;
  EXPECT_NO_THROW(done = ComputeAnalyses(WithTexts(), Lists(), false));
  EXPECT_FALSE(done.plot_computed);
  EXPECT_TRUE(done.collocates_computed);
  EXPECT_FALSE(done.timeline_computed) << "no search word, no rows";
}

}  // namespace
}  // namespace cv7
