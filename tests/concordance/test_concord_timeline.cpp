/*
 * Checks how hits and word counts are gathered into yearly periods, and how a row of the result is
 * stored. A test fills the search words, the dated texts and the hit lines, then Compute hands
 * them to ComputeTimeline, which fills the shared list. Rates are hits per thousand words, and the
 * overall figure also counts the words of texts without hits. The last test works on a list of its
 * own and pins the bytes of one row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "concordance/concord_timeline.h"
#include "suite/general/julian_date_routines.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using analysis_test::AnalysisTest;
using analysis_test::Line;
using Bytes = std::vector<std::uint8_t>;

// The first of June lies well inside the year, so the date cannot slip into a neighbouring period.
double Year(std::int32_t y) { return YearMonthDayToJulianAddingConst({y, 6, 1}); }

class Timeline : public AnalysisTest {
 protected:
  Timeline() : list(TTimelineList::Make(1033, 1252, true, 0)) {}
  // Builds a new context on each call, so a test can change the texts and compute again into the
  // same list.
  bool Compute() {
    TAnalysisContext c = Context();
    c.texts = texts;
    c.texts_without_hits = unused;
    c.time_basis = tb_year;
    return ComputeTimeline(c, *list);
  }
  // Text numbers count from 1 and search words from 0: Hit(1, 0) is a hit of the first word in
  // texts[0].
  void Hit(std::int32_t text_no, std::int32_t sw) { lines->AddLine(Line(u"a cat b", 1, text_no, sw)); }
  std::vector<TAnalysisText> texts;
  std::vector<TAnalysisText> unused;
  std::unique_ptr<TTimelineList> list;
};

// The span 2001 to 2003 gives three periods, and 2002 keeps its place with zeros. The rate is 3 *
// 1000 / 4000 = 0.75. With two search words an overall row comes first, so cat is row 1 and dog
// row 2.
TEST_F(Timeline, HitsAndWordsPerYearWithAnOverallRow) {
  owner.search_words = {u"cat", u"dog"};
  texts = {{u"a", 1000, Year(2001)}, {u"b", 3000, Year(2003)}};
  Hit(1, 0);
  Hit(1, 0);
  Hit(2, 0);
  ASSERT_TRUE(Compute());
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->OverallCount(), 1);
  const TTimeLineDataRec cat = list->TimeLineData(1);
  EXPECT_EQ(cat.row_caption, u"cat");
  EXPECT_EQ(cat.periods, 3);
  ASSERT_EQ(cat.period_counts.size(), 3u);
  EXPECT_EQ(cat.period_counts[0], (TTimelinePeriod{2, 1000}));
  EXPECT_EQ(cat.period_counts[1], (TTimelinePeriod{0, 0}));
  EXPECT_EQ(cat.period_counts[2], (TTimelinePeriod{1, 3000}));
  EXPECT_EQ(cat.hits, 3);
  EXPECT_EQ(cat.words, 4000);
  EXPECT_EQ(cat.max_period_hits, 2);
  EXPECT_EQ(cat.max_period_words, 3000);
  EXPECT_FLOAT_EQ(cat.per_thousand, 0.75f);
  const TTimeLineDataRec dog = list->TimeLineData(2);
  EXPECT_EQ(dog.hits, 0) << "a search word without hits keeps its row";
  EXPECT_EQ(dog.words, 4000);
  EXPECT_EQ(dog.per_thousand, 0);
  const TTimeLineDataRec overall = list->TimeLineData(0);
  EXPECT_TRUE(overall.is_overall);
  EXPECT_EQ(overall.row_caption, u"Overall");
  EXPECT_EQ(overall.hits, 3);
  // The column comes before the row: column 3 holds hits and column 2 words.
  EXPECT_EQ(list->NumericalData(3, 0), 3);
  EXPECT_EQ(list->NumericalData(2, 1), 4000);
}

TEST_F(Timeline, OneSearchWordIsShownAsOverallAndUnusedTextsLowerTheRate) {
  owner.search_words = {u"cat"};
  texts = {{u"a", 1000, Year(2001)}};
  Hit(1, 0);
  ASSERT_TRUE(Compute());
  EXPECT_EQ(list->OverallCount(), 0);
  EXPECT_TRUE(list->TimeLineData(0).is_overall);
  EXPECT_EQ(list->TimeLineData(0).row_caption, u"cat");
  EXPECT_FLOAT_EQ(list->OverallTimeLineEntry->data.per_thousand, 1.0f);
  // The overall rate falls from 1 per 1000 to 1 per 1000 + 1000 + 500 words, which is 0.4. The
  // text of 1500 does not widen the span, so the 2001 period gains only the other text: 2000
  // words. The word's own row keeps 1.0.
  unused = {{u"z", 1000, Year(2001)}, {u"y", 500, Year(1500)}};
  ASSERT_TRUE(Compute());
  EXPECT_FLOAT_EQ(list->OverallTimeLineEntry->data.per_thousand, 0.4f)
      << "texts without hits count in the overall words, dated in the span or not";
  EXPECT_EQ(list->OverallTimeLineEntry->data.period_counts[0].words, 2000u);
  EXPECT_FLOAT_EQ(list->TimeLineData(0).per_thousand, 1.0f);
}

TEST_F(Timeline, NoDatedTextGivesNoPeriodsAndNoRows) {
  owner.search_words = {u"cat"};
  // A date of 0 counts as undated; with no other text there is no span to divide, and the hit
  // gives no row.
  texts = {{u"a", 1000, 0}};
  Hit(1, 0);
  EXPECT_FALSE(Compute());
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->OverallTimeLineEntry->data.periods, 0);
}

TEST_F(Timeline, NotWantedOrEmpty) {
  TAnalysisContext c = Context();
  c.timeline_wanted = false;
  EXPECT_FALSE(ComputeTimeline(c, *list));
  c.timeline_wanted = true;
  // An empty concordance still succeeds; only the unwanted timeline above returns false.
  EXPECT_TRUE(ComputeTimeline(c, *list)) << "an empty concordance";
}

TEST(TimelineList, GoldenBytesRoundTripAndTruncation) {
  auto list = TTimelineList::Make(1033, 1252, true, 0);
  TTimeLineDataRec d;
  d.time_basis = 3;
  d.hits = 2;
  d.periods = 1;
  d.period_counts = {{2, 9}};
  d.row_caption = WideString(1, u'x');
  list->AddTimeline(d);
  TMemoryStream s;
  ASSERT_TRUE(list->Entry(0)->SaveToStream(s, true));
  Bytes want{1, 0, 0, 0};
  // The fixed part is packed: the hits start at offset 21 and the periods four bytes later. After
  // it come a four-byte 1, the caption x in 16 bits, and the period's 2 hits and 9 words in four
  // bytes each.
  Bytes fixed(109, 0);
  fixed[0] = 3;
  fixed[21] = 2;
  fixed[25] = 1;
  want.insert(want.end(), fixed.begin(), fixed.end());
  for (std::uint8_t b : Bytes{1, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 9, 0, 0, 0}) want.push_back(b);
  EXPECT_EQ(s.Bytes(), want);
  stability::ExpectListStable<TTimelineList>(*list, [] { return TTimelineList::Make(1033, 1252, true, 0); });
  const Bytes full = stability::SaveListBytes(*list);
  auto back = TTimelineList::Make(1033, 1252, true, 0);
  TMemoryStream in(full);
  ASSERT_TRUE(back->ReadFromStream(in));
  EXPECT_EQ(back->Entry(0)->data, d);
  // Each shorter prefix must be refused, even one that ends between two fields.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto part_list = TTimelineList::Make(1033, 1252, true, 0);
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(part_list->ReadFromStream(part)) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace cv7
