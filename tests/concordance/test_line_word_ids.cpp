// The analyses walk the lines in the order their entries lie in memory, not
// in list order: what they list must still follow the list order wherever
// it matters, and be the same however the lines lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "concordance/cluster_computation.h"
#include "concordance/collocate_counting.h"
#include "concordance/collocation_patterns.h"
#include "concordance/concord_plot.h"
#include "concordance/concord_timeline.h"
#include "concordance/line_word_ids.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;
using Bytes = std::vector<std::uint8_t>;

TEST(WordIds, NumbersEachWordOnceFromOneAndTheEmptyWordIsZero) {
  TWordIds ids;
  EXPECT_EQ(ids.Of(u""), 0u);
  EXPECT_EQ(ids.Of(u"THE"), 1u);
  EXPECT_EQ(ids.Of(u"LORD"), 2u);
  EXPECT_EQ(ids.Of(u"THE"), 1u);
  EXPECT_EQ(ids.Of(u"the"), 3u) << "case is the caller's";
  EXPECT_EQ(ids.Text(2), u"LORD");
  EXPECT_EQ(ids.Text(0), u"");
  EXPECT_FALSE(ids.AnyWithSpace());
  EXPECT_EQ(ids.Of(u"A DOG"), 4u);
  EXPECT_TRUE(ids.AnyWithSpace());
  // Far past the first table: every word keeps its number and text.
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < 5000; ++i) numbers.push_back(ids.Of(u"w" + Utf8ToUtf16(std::to_string(i))));
  for (int i = 0; i < 5000; ++i) {
    const WideString word = u"w" + Utf8ToUtf16(std::to_string(i));
    EXPECT_EQ(ids.Of(word), numbers[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ids.Text(numbers[static_cast<std::size_t>(i)]), word);
  }
  EXPECT_EQ(ids.Count(), 5004u);
}

class LineOrder : public AnalysisTest {
 protected:
  // The list's order reversed; each entry stays where it lies in memory.
  void ReverseListOrder() {
    for (std::int32_t i = 0, j = lines->Count() - 1; i < j; ++i, --j) {
      TCVBaseListObject* first = lines->GetEntry(i);
      lines->PutEntry(i, lines->GetEntry(j));
      lines->PutEntry(j, first);
    }
  }
  // Lines of varied words from two texts and two search words.
  void AddVariedLines() {
    owner.search_words = {u"cat", u"dog"};
    const char16_t* texts[] = {
        u"the cat sat on the mat and the dog ran", u"a dog and a cat in the hat", u"on the mat the cat sat",
        u"the dog ran to the cat on the mat",      u"in 1611 the cat sat",        u"the hat on the dog"};
    std::int32_t n = 0;
    for (const char16_t* text : texts) {
      const WideString t(text);
      const bool cat = t.find(u"cat") != WideString::npos;
      // The node: the first "cat" or "dog", by word.
      std::int32_t word = 0;
      for (std::size_t at = 0; at < t.size() && t.compare(at, 3, cat ? u"cat" : u"dog") != 0; ++at)
        word += t[at] == u' ';
      lines->AddLine(Line(t, word, 1 + n % 2, cat ? 0 : 1));
      ++n;
    }
  }
  Bytes Collocates() {
    auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
    EXPECT_TRUE(ComputeCollocates(Context(), *list));
    return Saved(*list);
  }
  Bytes Clusters() {
    auto list = TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0);
    TClusterComputation result;
    EXPECT_TRUE(ComputeClusters(Context(), *list, result));
    return Saved(*list);
  }
  Bytes Patterns() {
    auto list = TPatternsList::Make(1033, 1252, true, 0);
    EXPECT_TRUE(ComputePatterns(Context(), *list));
    return Saved(*list);
  }
  Bytes Plot() {
    auto list = TConcPlotList::Make(1033, 1252, true, 0);
    TAnalysisContext c = Context();
    // Positions without their contexts: equal positions are alike.
    c.plot_settings.SetIncludeContexts(false);
    c.texts = {{u"one.txt", 100, 2451545}, {u"two.txt", 50, 2451910}};
    EXPECT_TRUE(ComputePlot(c, *list));
    return Saved(*list);
  }
  Bytes Timeline() {
    auto list = TTimelineList::Make(1033, 1252, true, 0);
    TAnalysisContext c = Context();
    c.texts = {{u"one.txt", 100, 2451545}, {u"two.txt", 50, 2451910}};
    EXPECT_TRUE(ComputeTimeline(c, *list));
    return Saved(*list);
  }
  static Bytes Saved(TCVBaseDataClass& list) {
    TMemoryStream s;
    EXPECT_TRUE(list.SaveToStream(s));
    return s.Bytes();
  }
};

TEST_F(LineOrder, EveryAnalysisListsTheSameWhicheverWayTheLinesLie) {
  owner.settings.SetClusterHorizonLeft(5);
  owner.settings.SetClusterHorizonRight(5);
  owner.settings.SetMinClusterLength(2);
  owner.settings.SetMaxClusterLength(4);
  owner.settings.SetMinClusterFrequency(1);
  owner.settings.SetMinCollocateFrequency(1);
  owner.settings.SetMinCollocateTexts(1);
  owner.settings.SetMinCollocateLength(0);
  AddVariedLines();
  const Bytes collocates = Collocates(), clusters = Clusters(), patterns = Patterns(), plot = Plot(),
              timeline = Timeline();
  ReverseListOrder();
  EXPECT_EQ(Collocates(), collocates);
  EXPECT_EQ(Clusters(), clusters);
  EXPECT_EQ(Patterns(), patterns);
  EXPECT_EQ(Plot(), plot);
  EXPECT_EQ(Timeline(), timeline);
}

// With search words merged a word's row takes its search word, and its
// lemma flag, from the first line in list order that holds the word.
TEST_F(LineOrder, AMergedRowTakesItsSearchWordAndLemmaFlagFromTheFirstLineInListOrder) {
  owner.search_words = {u"cat", u"dog"};
  owner.heads = {{u"MATS", u"MAT"}};
  lines->AddLine(Line(u"the cat on the mats", 1, 1, 0));
  lines->AddLine(Line(u"the dog on the mat", 1, 1, 1));
  auto row_of = [](const TCollocateList& list, WideView word) {
    for (std::int32_t i = 0; i < list.Count(); ++i)
      if (list.Entry(i)->Data().word == word) return list.Entry(i)->Data();
    ADD_FAILURE() << Utf16ToUtf8(word) << " not listed";
    return TCollocateEntryRec32{};
  };
  for (const bool reversed : {false, true}) {
    if (reversed) ReverseListOrder();
    auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
    ASSERT_TRUE(ComputeCollocates(Context(), *list));
    const TCollocateEntryRec32 the = row_of(*list, u"THE");
    EXPECT_EQ(the.total, 4);
    EXPECT_EQ(the.sw_string, reversed ? u"dog" : u"cat");
    const TCollocateEntryRec32 mat = row_of(*list, u"MAT");
    EXPECT_EQ(mat.total, 2);
    EXPECT_EQ(mat.lemmatised, !reversed) << "\"mats\" is a lemma form, \"mat\" is not";
  }
}

// A phrase at the node can make runs of different lengths read alike: the
// cluster's length is that of the run met first in list order.
TEST_F(LineOrder, AClusterOfRunsThatReadAlikeTakesTheLengthOfTheFirstInListOrder) {
  owner.settings.SetClusterHorizonLeft(5);
  owner.settings.SetClusterHorizonRight(5);
  owner.settings.SetMinClusterLength(2);
  owner.settings.SetMaxClusterLength(3);
  owner.settings.SetMinClusterFrequency(1);
  owner.settings.SetCollocateStopLevel(0);
  TConcordEntryRec phrase = Line(u"x a dog ran", 1);
  phrase.Node().coll_length = 5;
  phrase.fixed_sort_positions[static_cast<std::size_t>(51 - 45)] = TSortInfoRec{6, 3, 0, 0};
  phrase.fixed_sort_positions[static_cast<std::size_t>(52 - 45)] = TSortInfoRec{};
  lines->AddLine(phrase);
  lines->AddLine(Line(u"x a dog ran", 1));
  for (const bool reversed : {false, true}) {
    if (reversed) ReverseListOrder();
    auto list = TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0);
    TClusterComputation result;
    ASSERT_TRUE(ComputeClusters(Context(), *list, result));
    bool found = false;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
      if (list->Entry(i)->Text() != u"X A DOG") continue;
      found = true;
      EXPECT_EQ(list->ClusterData(i).frequency, 2);
      EXPECT_EQ(list->ClusterData(i).cluster_length, reversed ? 3 : 2);
    }
    EXPECT_TRUE(found);
  }
}

// A stop asked for part-way ends the walk; the lines counted so far are
// still listed.
TEST_F(LineOrder, AStopPartWayListsTheLinesCountedSoFar) {
  owner.settings.SetClusterHorizonLeft(5);
  owner.settings.SetClusterHorizonRight(5);
  owner.settings.SetMinClusterLength(2);
  owner.settings.SetMaxClusterLength(2);
  owner.settings.SetMinClusterFrequency(1);
  for (int i = 0; i < 3; ++i) lines->AddLine(Line(u"the cat sat", 1));
  std::int32_t asked = 0;
  auto context = [&] {
    TAnalysisContext c = Context();
    asked = 0;
    c.stop_requested = [&asked] { return ++asked > 2; };
    return c;
  };
  auto collocates = TCollocateList::Make(&owner, 1033, 1252, true, 0);
  ASSERT_TRUE(ComputeCollocates(context(), *collocates));
  EXPECT_EQ(asked, 3) << "once a line";
  for (std::int32_t i = 0; i < collocates->Count(); ++i) EXPECT_EQ(collocates->Entry(i)->Data().total, 2);
  auto clusters = TConcordanceClusterList::Make(nullptr, 1033, 1252, true, 0);
  TClusterComputation result;
  ASSERT_TRUE(ComputeClusters(context(), *clusters, result));
  EXPECT_EQ(result.max_found, 2);
  auto patterns = TPatternsList::Make(1033, 1252, true, 0);
  ASSERT_TRUE(ComputePatterns(context(), *patterns));
  EXPECT_EQ(patterns->PatternData(0).freqs[5], 2);
}

}  // namespace
}  // namespace cv7
