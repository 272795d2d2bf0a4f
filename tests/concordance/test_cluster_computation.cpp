/*
 * Checks which runs of words around the node are listed as clusters, how often each is counted and
 * which others are shown as related. Lines made from plain text go into the concordance, Compute()
 * takes a fresh context and fills the cluster list and the result record, and the tests read the
 * rows back as text, frequency, length and related line. Settings are changed between the
 * fixture's constructor and Compute(). The last test calls RelatedClusters directly on word lists,
 * without a concordance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "concordance/cluster_computation.h"
#include "platform/unicode.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;

// Starts with runs of two or three words, five positions either side, a minimum frequency of 1 and
// stop level 0. Tests override only what they are about.
class Clusters : public AnalysisTest {
 protected:
  Clusters() : list(TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0)) {
    owner.settings.SetClusterHorizonLeft(5);
    owner.settings.SetClusterHorizonRight(5);
    owner.settings.SetMinClusterLength(2);
    owner.settings.SetMaxClusterLength(3);
    owner.settings.SetMinClusterFrequency(1);
    owner.settings.SetCollocateStopLevel(0);
  }
  // The context is built anew for every call, so a test may change settings or lines and compute
  // again into the same list.
  bool Compute() {
    const TAnalysisContext c = Context();
    return ComputeClusters(c, *list, result);
  }
  std::vector<WideString> Texts() const {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < list->Count(); ++i) out.push_back(list->Entry(i)->Text());
    return out;
  }
  bool Has(WideView text) const {
    const auto t = Texts();
    return std::find(t.begin(), t.end(), WideString(text)) != t.end();
  }

  std::unique_ptr<TConcordanceClusterList> list;
  TClusterComputation result;
};

TEST_F(Clusters, HorizonsFiveAndFiveStartAt45To53AndNeverTake55) {
  // Words w0..w15, node w7 at 50: position p holds w(p - 43).
  lines->AddLine(Line(u"w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15", 7));
  ASSERT_TRUE(Compute());
  EXPECT_TRUE(Has(u"W2 W3")) << "starts at 45";
  EXPECT_TRUE(Has(u"W10 W11")) << "starts at 53";
  EXPECT_FALSE(Has(u"W1 W2")) << "44 is outside the horizon";
  EXPECT_FALSE(Has(u"W11 W12")) << "would take 55";
  EXPECT_FALSE(Has(u"W10 W11 W12")) << "would take 55";
  EXPECT_TRUE(Has(u"W9 W10 W11"));
  // Positions 45 to 54 hold ten different words, W2 to W11. They give nine runs of two and eight
  // of three, each a row of its own.
  EXPECT_EQ(list->Count(), 9 + 8);
}

TEST_F(Clusters, ASentenceEndAfterTheSecondWordDropsTheLongerRun) {
  // "b" (word 1) ends a sentence.
  for (const Byte level : {Byte{0}, Byte{1}, Byte{2}}) {
    owner.settings.SetCollocateStopLevel(level);
    // Without this, the line from the round before would be counted too.
    lines->Clear();
    lines->AddLine(Line(u"a b c d", 1, 1, 0, {{1, 2}}));
    Compute();
    // The barrier stands after B, so it breaks only runs that go on past B: A B ends there and C D
    // starts after it.
    EXPECT_TRUE(Has(u"A B")) << int(level);
    EXPECT_FALSE(Has(u"A B C")) << int(level);
    EXPECT_FALSE(Has(u"B C")) << int(level);
    EXPECT_TRUE(Has(u"C D")) << int(level);
  }
  // The barrier is 2, so levels up to 2 let it break a run and level 3 does not.
  owner.settings.SetCollocateStopLevel(3);
  lines->Clear();
  lines->AddLine(Line(u"a b c d", 1, 1, 0, {{1, 2}}));
  Compute();
  EXPECT_TRUE(Has(u"A B C")) << "a barrier below the stop level does not break a run";
}

TEST_F(Clusters, MinimumFrequencyHidesButStillCountsTheHighest) {
  owner.settings.SetMinClusterFrequency(2);
  owner.settings.SetMaxClusterLength(2);
  lines->AddLine(Line(u"x y", 0));
  EXPECT_FALSE(Compute());
  EXPECT_EQ(list->Count(), 0);
  // X Y was met once, below the minimum of 2. The highest count is kept although no row is listed,
  // and computed tells this outcome from a computation that was not run.
  EXPECT_EQ(result.max_found, 1);
  EXPECT_TRUE(result.computed);
}

TEST_F(Clusters, MinimumFrequencyZeroListsOnlyRunsMet) {
  owner.settings.SetMinClusterFrequency(0);
  owner.settings.SetMaxClusterLength(2);
  lines->AddLine(Line(u"x y", 0));
  ASSERT_TRUE(Compute());
  // A minimum of 0 must not bring in rows with a count of 0: the one run in the line is the only
  // row.
  EXPECT_EQ(Texts(), std::vector<WideString>{u"X Y"});
}

TEST_F(Clusters, MostFrequentFirstWithLengthsAndRelated) {
  lines->AddLine(Line(u"in the end of", 1, 1));
  lines->AddLine(Line(u"in the end", 1, 1));
  lines->AddLine(Line(u"in the year", 1, 2));
  lines->AddLine(Line(u"within the year", 1, 2));
  owner.settings.SetSearchWords(u"the");
  ASSERT_TRUE(Compute());
  ASSERT_GE(list->Count(), 3);
  EXPECT_EQ(list->ClusterData(0).line, u"IN THE");
  // Three of the four lines hold this run. WITHIN THE is a different pair of words and adds
  // nothing to it.
  EXPECT_EQ(list->ClusterData(0).frequency, 3);
  EXPECT_EQ(list->ClusterData(0).cluster_length, 2);
  const TClusterEntryRec three = list->ClusterData(1);
  EXPECT_EQ(three.frequency, 2);
  EXPECT_EQ(three.line, u"IN THE END");
  // Related clusters are parts of this one or contain it. THE END OF overlaps it, but neither
  // holds the other, so it is not listed.
  EXPECT_EQ(three.related_line, u"IN THE (3),THE END (2)");
  std::int32_t within = -1;
  // Several rows have a frequency of 1, so the row is found by its text and the test does not
  // depend on how ties are ordered.
  for (std::int32_t i = 0; i < list->Count(); ++i)
    if (list->Entry(i)->Text() == u"WITHIN THE YEAR") within = i;
  ASSERT_GE(within, 0);
  EXPECT_EQ(list->Entry(within)->RelatedLine(), u"THE YEAR (2),WITHIN THE (1)")
      << "\"in the\" is no word-aligned part of \"within the year\"";
  // The relation works in both directions: the shorter cluster also lists the longer one that
  // contains it.
  EXPECT_NE(list->ClusterData(0).related_line.find(u"IN THE END (2)"), WideString::npos);
}

TEST_F(Clusters, KeepCaseAndEqualLengthsSkipRelated) {
  owner.settings.SetKeepCase(true);
  // The minimum length is also 2, so all runs are equally long and neither of these two can
  // contain the other.
  owner.settings.SetMaxClusterLength(2);
  lines->AddLine(Line(u"In the end", 1));
  ASSERT_TRUE(Compute());
  EXPECT_EQ(Texts(), (std::vector<WideString>{u"In the", u"the end"}));
  EXPECT_EQ(list->ClusterData(0).related_line, u"");
}

// A phrase at the node ("a dog") is one word with a space: a run of two
// words can then read like a run of three. Such runs are one cluster, whose
// length is that of the run met first; related clusters split the texts at
// their spaces.
TEST_F(Clusters, RunsThatReadAlikeAreOneCluster) {
  // Line 1: the node covers "a dog" and R1 is "ran"; line 2: the node is
  // "a", then "dog", "ran".
  TConcordEntryRec phrase = Line(u"x a dog ran", 1);
  // Five characters from the node's start cover "a dog". R1 then becomes "ran", 6 characters after
  // the node's start and 3 long, and position 52 is blanked because "ran" has moved down from
  // there.
  phrase.Node().coll_length = 5;
  phrase.fixed_sort_positions[static_cast<std::size_t>(51 - 45)] = TSortInfoRec{6, 3, 0, 0};
  phrase.fixed_sort_positions[static_cast<std::size_t>(52 - 45)] = TSortInfoRec{};
  // The order of the two lines matters: the phrase line comes first, so X A DOG is first met as a
  // run of two words and keeps length 2. The second line meets the same text as a run of three.
  lines->AddLine(phrase);
  lines->AddLine(Line(u"x a dog ran", 1));
  ASSERT_TRUE(Compute());
  auto row_of = [&](WideView text) {
    for (std::int32_t i = 0; i < list->Count(); ++i)
      if (list->Entry(i)->Text() == text) return i;
    return -1;
  };
  for (WideView text : {WideView(u"X A DOG"), WideView(u"A DOG RAN")}) {
    const std::int32_t row = row_of(text);
    ASSERT_GE(row, 0) << Utf16ToUtf8(text);
    EXPECT_EQ(list->ClusterData(row).frequency, 2) << Utf16ToUtf8(text);
    EXPECT_EQ(list->ClusterData(row).cluster_length, 2) << "the two-word run came first";
  }
  EXPECT_EQ(list->ClusterData(row_of(u"X A DOG RAN")).frequency, 1);
  // A DOG is a run only in the second line, since in the first it is a single word. Its relations
  // still include X A DOG RAN, which only the first line yields.
  EXPECT_EQ(list->ClusterData(row_of(u"A DOG")).related_line, u"A DOG RAN (2),X A DOG (2),X A DOG RAN (1)");
}

// The related clusters found by word numbers, row by row, against the ones
// found from the listed texts alone; with a minimum frequency above 1 some
// parts of a cluster are no row of their own.
TEST_F(Clusters, RelatedClustersByNumbersMatchTheOnesFromTheTexts) {
  const WideView vocabulary[] = {u"a", u"b", u"c", u"d", u"e"};
  // A fixed seed and unsigned 32-bit arithmetic, which wraps in a defined way, give the same sixty
  // lines on every run and platform.
  std::uint32_t seed = 12345;
  for (std::int32_t line = 0; line < 60; ++line) {
    WideString text;
    for (std::int32_t w = 0; w < 9; ++w) {
      seed = seed * 1103515245u + 12345u;
      // The higher bits choose the word, because the low bits of such a generator repeat after
      // short cycles. Only five words are used, so that runs recur often.
      if (w > 0) text += u' ';
      text += vocabulary[(seed >> 16) % 5];
    }
    lines->AddLine(Line(text, 4));
  }
  owner.settings.SetMaxClusterLength(4);
  for (const std::int32_t minimum : {1, 3}) {
    owner.settings.SetMinClusterFrequency(minimum);
    ASSERT_TRUE(Compute());
    std::vector<std::vector<WideString>> words;
    std::vector<std::int32_t> frequencies;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
      const TClusterEntryRec row = list->ClusterData(i);
      words.emplace_back();
      // The last word sets at to one past the size, which ends the loop.
      for (std::size_t at = 0; at <= row.line.size();) {
        const std::size_t space = std::min(row.line.find(u' ', at), row.line.size());
        words.back().push_back(row.line.substr(at, space - at));
        at = space + 1;
      }
      frequencies.push_back(row.frequency);
    }
    // Words and frequencies are parallel to the rows, so expected[i] belongs to row i of the list.
    const std::vector<WideString> expected = RelatedClusters(words, frequencies);
    std::size_t with_related = 0;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
      EXPECT_EQ(list->Entry(i)->RelatedLine(), expected[static_cast<std::size_t>(i)])
          << "minimum " << minimum << ", row " << i;
      if (!expected[static_cast<std::size_t>(i)].empty()) ++with_related;
    }
    // If most rows had no related clusters, the comparison above would mostly match blank against
    // blank and prove little.
    EXPECT_GT(with_related, static_cast<std::size_t>(list->Count()) / 2) << "minimum " << minimum;
  }
}

TEST(RelatedClusters, WordAlignedInRowOrder) {
  const std::vector<std::vector<WideString>> words = {
      {u"a", u"b"}, {u"a", u"b", u"a", u"b"}, {u"b", u"a"}, {u"ab", u"b"}};
  const auto related = RelatedClusters(words, {5, 4, 3, 2});
  EXPECT_EQ(related[0], u"a b a b (4)");
  // "a b" occurs at the first and the third word of this row, "b a" at the second.
  EXPECT_EQ(related[1], u"a b (5),b a (3)") << "a part met twice is listed once";
  EXPECT_EQ(related[2], u"a b a b (4)");
  // "ab" is one word here and does not match the separate words "a" and "b", so this row is
  // related to none.
  EXPECT_EQ(related[3], u"");
}

}  // namespace
}  // namespace cv7
