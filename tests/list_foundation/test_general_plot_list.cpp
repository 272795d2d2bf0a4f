/*
 * Checks a list of plot positions, each with an optional context text, from adding and sorting to
 * segment counts, dispersion and the stream form. Small lists are built by hand and compared with
 * worked values or literal bytes. Sorting is watched through a process-wide yield callback whose
 * calls are counted, which shows whether a real sort took place. The stream tests cover the form
 * with contexts, two older forms without them, and input that is cut short or carries impossible
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "list_foundation/general_plot_list_unit.h"
#include "platform/stream.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds the positions in the order given, with empty contexts and without sorting.
TGeneralPlotDataList ListOf(std::int32_t words, std::int32_t divisions,
                            const std::vector<std::int32_t>& positions) {
  TGeneralPlotDataList list(words, divisions);
  for (std::int32_t p : positions) list.Add(TV2GeneralPlotDataRec{p, {}});
  return list;
}

std::vector<std::int32_t> PositionsOf(const TGeneralPlotDataList& list) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Position(i));
  // The positions can be read one by one or as a whole range, and both must agree. A mismatch is
  // reported, but the caller still gets its result.
  EXPECT_EQ(out, std::vector<std::int32_t>(list.Positions().begin(), list.Positions().end()));
  return out;
}

TEST(GeneralPlotList, CreateKeepsAtLeastTwoDivisions) {
  struct Case {
    std::int32_t asked, kept;
  };
  // The minimum is applied on construction only: plot_divisions can be set to 0 or below
  // afterwards, as the test of refused division counts does.
  for (Case c : {Case{-5, 2}, Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{9, 9}}) {
    TGeneralPlotDataList list(100, c.asked);
    EXPECT_EQ(list.plot_divisions, c.kept) << c.asked;
    EXPECT_EQ(list.range_of_words, 100);
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST(GeneralPlotList, SegmentCounts) {
  struct Case {
    std::int32_t words, divisions;
    std::vector<std::int32_t> positions;
    std::vector<double> counts;
  };
  // A position counts in the first segment whose end lies above it. With ends 25, 50, 75 and 100,
  // 49 falls in the second, 50 and 74 in the third and 75 in the fourth, giving 0, 1, 2, 1. With a
  // range of -100 the ends are -25, -50, -75 and -100: -30 lies below -25 and counts in the first,
  // while -20 and 5 lie below none.
  const Case cases[] = {
      // Ends 25, 50, 75, 100: 0 and 24 in the first, 25 in the second, 99
      // in the last; 100 (the last end) and beyond count nowhere.
      {100, 4, {0, 24, 25, 99}, {2, 1, 0, 1}},
      {100, 4, {100, 150}, {0, 0, 0, 0}},
      {100, 4, {49, 50, 74, 75}, {0, 1, 2, 1}},
      // A negative position lies below the first end.
      {100, 4, {-3}, {1, 0, 0, 0}},
      // Ends 3.33.., 6.66.., 10 kept as singles.
      {10, 3, {3, 4, 6, 7, 9}, {1, 2, 2}},
      // No words: every end is 0, only negative positions count.
      {0, 4, {0, 5, -1}, {1, 0, 0, 0}},
      // A negative range: the ends descend, only the first segment takes.
      {-100, 4, {-30, -20, 5}, {1, 0, 0, 0}},
      {100, 4, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TGeneralPlotDataList list = ListOf(c.words, c.divisions, c.positions);
    EXPECT_EQ(list.SegmentCounts(), c.counts) << c.words << "/" << c.divisions;
  }
}

TEST(GeneralPlotList, DispersionOfSmallCases) {
  struct Case {
    std::int32_t words, divisions;
    std::vector<std::int32_t> positions;
    double expected;
  };
  // Counts 2, 1, 0, 1 have mean 1 and squared deviations adding up to 2. Divided by 3, one less
  // than the divisions, that gives a deviation of sqrt(2/3); divided by the mean and by 2, the
  // root of the four divisions, it is about 0.408, so about 0.592 is expected. Four hits in one
  // segment have deviation 2 and give 1 - 2/2 = 0. Two divisions are a special case: an even 1, 1
  // would give 1 by this reckoning, yet 0 is expected.
  const Case cases[] = {
      {100, 4, {0, 24, 25, 99}, 1.0 - std::sqrt(2.0 / 3.0) / 2.0},  // counts 2,1,0,1
      {100, 4, {10, 30, 60, 80}, 1.0},                                // even spread
      {100, 4, {1, 2, 3, 4}, 0.0},                                    // all in one segment
      {100, 4, {}, 0.0},                                              // no hits
      {100, 2, {10, 90}, 0.0},                                        // two segments give 0
      {0, 4, {0, 1}, 0.0},                                            // no words
  };
  for (const Case& c : cases) {
    const TGeneralPlotDataList list = ListOf(c.words, c.divisions, c.positions);
    const Single d = list.ComputedDispersion();
    // Without hits or words the mean count is 0, and dividing by it would not give a finite
    // number.
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_FLOAT_EQ(d, static_cast<float>(c.expected)) << c.words << "/" << c.divisions;
  }
}

TEST(GeneralPlotList, DispersionRefusesBadDivisionCounts) {
  struct Case {
    std::int32_t divisions;
    const char* message;
  };
  for (Case c : {Case{0, "PlotDataList.ComputedDispersion: 0 divisions"},
                 Case{-1, "PlotDataList.ComputedDispersion: 0 divisions"},
                 Case{TGeneralPlotDataList::kMaxPlotDivisions + 1,
                      "PlotDataList.ComputedDispersion: too many divisions"}}) {
    TGeneralPlotDataList list = ListOf(100, 4, {5});
    // Set after construction, because the constructor would raise 0 and -1 to 2. A count of -1 is
    // expected to give the same text as 0.
    list.plot_divisions = c.divisions;
    try {
      list.ComputedDispersion();
      ADD_FAILURE() << "no exception for " << c.divisions;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(GeneralPlotList, SortByPositionIsStableAndSetsFirstAndLast) {
  TGeneralPlotDataList list(100, 4);
  EXPECT_EQ(list.FirstPlot(), 0);
  EXPECT_EQ(list.LastPlot(), 0);
  list.SortByPosition();  // empty: nothing happens

  // Items with equal positions have different contexts, so the joined contexts reveal whether ties
  // kept their order: b before f at 7 and a before c at 40, which makes dbface.
  const std::vector<TV2GeneralPlotDataRec> recs = {
      {40, u"a"}, {7, u"b"}, {40, u"c"}, {-2, u"d"}, {99, u"e"}, {7, u"f"}};
  for (const auto& r : recs) list.Add(r);
  // Before sorting these are simply the first and last items added, not the smallest and greatest
  // positions.
  EXPECT_EQ(list.FirstPlot(), 40);
  EXPECT_EQ(list.LastPlot(), 7);

  int yields = 0;
  // The callback is given the address of a local counter, so the previous one must be restored
  // before this function returns.
  const AYieldProcessProc previous =
      SetYieldProcessProc({[](void* data) { ++*static_cast<int*>(data); }, &yields});
  list.SortByPosition();
  SetYieldProcessProc(previous);

  EXPECT_GT(yields, 0);
  std::u16string order;
  for (std::int32_t i = 0; i < list.Count(); ++i) order += list.Context(i);
  EXPECT_EQ(PositionsOf(list), (std::vector<std::int32_t>{-2, 7, 7, 40, 40, 99}));
  EXPECT_EQ(order, u"dbface");
  EXPECT_EQ(list.FirstPlot(), -2);
  EXPECT_EQ(list.LastPlot(), 99);
}

// Yields counted while the list sorts by position.
int YieldsOfSort(TGeneralPlotDataList& list) {
  int yields = 0;
  const AYieldProcessProc previous = SetYieldProcessProc({[](void* data) { ++*static_cast<int*>(data); }, &yields});
  list.SortByPosition();
  SetYieldProcessProc(previous);
  return yields;
}

// A list already in position order (as one read back from its file) is
// looked at once, yielding every 4096 items, not sorted again; one item out
// of place anywhere makes it a sort that yields at every comparison.
TEST(GeneralPlotList, AListInPositionOrderIsNotSortedAgain) {
  constexpr std::int32_t kItems = 10000;
  TGeneralPlotDataList in_order(kItems, 4);
  // Three items share each position, with contexts a, b and c. Ties must count as being in order,
  // and any shuffling among them would show in the contexts.
  for (std::int32_t i = 0; i < kItems; ++i) in_order.Add(TV2GeneralPlotDataRec{i / 3, std::u16string(1, u'a' + i % 3)});
  // 10000 / 4096 is 2 in whole numbers, so two yields are expected for the single pass.
  EXPECT_EQ(YieldsOfSort(in_order), kItems / 4096);
  for (std::int32_t i = 0; i < kItems; ++i) {
    ASSERT_EQ(in_order.Position(i), i / 3) << i;
    ASSERT_EQ(in_order.Context(i), std::u16string(1, u'a' + i % 3)) << i;
  }

  for (std::int32_t misplaced : {1, kItems / 2, kItems - 1}) {
    TGeneralPlotDataList list(kItems, 4);
    for (std::int32_t i = 0; i < kItems; ++i) list.Add(TV2GeneralPlotDataRec{i == misplaced ? -1 : i, {}});
    // Sorting by comparison needs at least one comparison fewer than there are items, 9999 here,
    // and each one yields. The single pass over an ordered list yields only twice.
    EXPECT_GE(YieldsOfSort(list), kItems - 1) << misplaced;
    EXPECT_EQ(list.FirstPlot(), -1) << misplaced;
    // If the last item is the misplaced one, its own value 9999 was never added and the greatest
    // position is 9998.
    EXPECT_EQ(list.LastPlot(), misplaced == kItems - 1 ? kItems - 2 : kItems - 1) << misplaced;
  }
}

TEST(GeneralPlotList, ReservedRoomKeepsPositionsAndContextsInPlace) {
  TGeneralPlotDataList list(100, 4);
  list.Add(TV2GeneralPlotDataRec{1, u"a"});
  // The room asked for comes on top of what the list already holds: with one item present, the
  // thousand added below, 2 to 1001, still fit without a move.
  list.Reserve(1000);
  const std::int32_t* first = list.Positions().data();
  const WideString* first_context = &list.Context(0);
  for (std::int32_t p = 2; p <= 1001; ++p) list.Add(TV2GeneralPlotDataRec{p, {}});
  EXPECT_EQ(list.Positions().data(), first) << "no position moved while the reserved room lasted";
  EXPECT_EQ(&list.Context(0), first_context) << "no context moved while the reserved room lasted";
  EXPECT_EQ(list.Count(), 1001);
  EXPECT_EQ(list.GetPlotData(0), (TV2GeneralPlotDataRec{1, u"a"}));
  EXPECT_EQ(list.LastPlot(), 1001);
  list.Reserve(0);
  list.Reserve(-5);
  EXPECT_EQ(list.Count(), 1001) << "nothing to reserve changes nothing";

  // Contexts that first arrive after the room was made get the same room.
  TGeneralPlotDataList late(100, 4);
  late.Reserve(1000);
  late.Add(1);
  late.Add(2, u"b");
  // The address is taken only now because contexts are not stored until the first non-empty one
  // arrives, here at index 1.
  const WideString* b = &late.Context(1);
  for (std::int32_t p = 3; p <= 1000; ++p) late.Add(p, p % 2 ? u"odd" : u"");
  EXPECT_EQ(&late.Context(1), b) << "no context moved while the reserved room lasted";
  EXPECT_EQ(late.Context(0), u"");
  // Index 998 holds position 999, an odd one.
  EXPECT_EQ(late.Context(998), u"odd");
}

TEST(GeneralPlotList, GetPlotDataOutsideTheListIsZeroed) {
  TGeneralPlotDataList list(100, 4);
  list.Add(TV2GeneralPlotDataRec{12, u"ctx"});
  EXPECT_EQ(list.GetPlotData(0), (TV2GeneralPlotDataRec{12, u"ctx"}));
  // Tries the index before the first item, the one just past the last, and one far outside.
  // GetPlotData answers each with an empty record, while the other three accessors throw.
  for (std::int32_t i : {-1, 1, 1000}) {
    EXPECT_EQ(list.GetPlotData(i), TV2GeneralPlotDataRec{}) << i;
    EXPECT_THROW(list.Items(i), EListError) << i;
    EXPECT_THROW(list.Position(i), EListError) << i;
    EXPECT_THROW(list.Context(i), EListError) << i;
  }
  try {
    list.Position(7);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
  EXPECT_EQ(list.PlotDataCopy(), (std::vector<TV2GeneralPlotDataRec>{{12, u"ctx"}}));
  // Clearing drops the items but keeps the range of words.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.range_of_words, 100);
  EXPECT_FALSE(list.HasContexts()) << "a cleared list starts again without contexts";
  list.Add(3);
  EXPECT_EQ(list.Items(0), (TV2GeneralPlotDataRec{3, u""}));
}

// Contexts are kept beside the positions and only from the first non-empty
// one on: each must still travel with its own position whichever items have
// one, through adding, sorting and a save read back.
TEST(GeneralPlotList, MixedContextsStayWithTheirPositions) {
  const std::vector<TV2GeneralPlotDataRec> cases[] = {
      // The first context arrives late, after empty ones.
      {{50, u""}, {10, u""}, {30, u"thirty"}, {10, u"ten"}, {-5, u""}, {30, u""}, {50, u"fifty"}},
      // The first item has one; later ones mostly none.
      {{9, u"nine"}, {3, u""}, {9, u""}, {1, u""}, {3, u"three"}},
      // Only the last item has one.
      {{4, u""}, {2, u""}, {4, u""}, {1, u"one"}},
      // No contexts at all.
      {{4, u""}, {2, u""}, {4, u""}},
  };
  for (const auto& recs : cases) {
    SCOPED_TRACE(recs.size());
    TGeneralPlotDataList list(100, 4);
    // Holds the same positions without any context, as the yardstick for the number of yields and
    // the sorted order.
    TGeneralPlotDataList without(100, 4);
    for (const auto& r : recs) {
      list.Add(r.position, r.context);
      without.Add(r.position);
    }
    EXPECT_EQ(list.PlotDataCopy(), recs);
    const bool any = std::any_of(recs.begin(), recs.end(), [](const auto& r) { return !r.context.empty(); });
    EXPECT_EQ(list.HasContexts(), any);

    std::vector<TV2GeneralPlotDataRec> sorted = recs;
    // The reference order must come from a stable sort, since several cases repeat a position with
    // different contexts.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    EXPECT_EQ(YieldsOfSort(list), YieldsOfSort(without)) << "contexts change neither the comparisons nor the yields";
    EXPECT_EQ(list.PlotDataCopy(), sorted);
    EXPECT_EQ(PositionsOf(without), PositionsOf(list));

    TMemoryStream out;
    ASSERT_TRUE(list.SaveToStream(out));
    TMemoryStream in(out.Bytes());
    TGeneralPlotDataList back(100, 4);
    ASSERT_TRUE(back.ReadFromStream(in));
    EXPECT_EQ(back.PlotDataCopy(), sorted);
    EXPECT_EQ(back.HasContexts(), any) << "empty contexts read back take no room";
    // The list read back is already in order, so sorting it must change nothing and the second
    // save must match the first byte for byte.
    back.SortByPosition();
    TMemoryStream again;
    ASSERT_TRUE(back.SaveToStream(again));
    EXPECT_EQ(again.Bytes(), out.Bytes());
  }
}

// Positions 7 ("ab") and 42 (no context).
const Bytes kGolden = {
    0xFE, 0xFF, 0xFF, 0xFF,  // -2 positions
    0x02, 0x00, 0x00, 0x00,  // version 2
    0x07, 0x00, 0x00, 0x00,  // 7
    0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00,  // "ab"
    0x2A, 0x00, 0x00, 0x00,  // 42
    0x00, 0x00, 0x00, 0x00,  // ""
};

TEST(GeneralPlotList, SaveWritesGoldenBytesAndReadsThemBack) {
  TGeneralPlotDataList list(100, 4);
  list.Add(TV2GeneralPlotDataRec{7, u"ab"});
  list.Add(TV2GeneralPlotDataRec{42, u""});
  TMemoryStream out;
  ASSERT_TRUE(list.SaveToStream(out));
  EXPECT_EQ(out.Bytes(), kGolden);
  EXPECT_EQ(list.version_number, 2);

  TMemoryStream in(kGolden);
  TGeneralPlotDataList back(100, 4);
  ASSERT_TRUE(back.ReadFromStream(in));
  // Nothing may be left over: the reader has to use up exactly the bytes that the writer produced.
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(back.version_number, 2);
  EXPECT_EQ(back.PlotDataCopy(), list.PlotDataCopy());
}

TEST(GeneralPlotList, LaterVersionIsKeptAndEmptyListIsOneZero) {
  TGeneralPlotDataList later(10, 2);
  // A version above 2 is written as it stands, with the same layout as version 2: count -1,
  // version 5, position 3, context length 1, then the letter.
  later.version_number = 5;
  later.Add(TV2GeneralPlotDataRec{3, u"x"});
  TMemoryStream out;
  ASSERT_TRUE(later.SaveToStream(out));
  EXPECT_EQ(out.Bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0x78, 0}));

  TGeneralPlotDataList empty(10, 2);
  TMemoryStream e;
  ASSERT_TRUE(empty.SaveToStream(e));
  EXPECT_EQ(e.Bytes(), (Bytes{0, 0, 0, 0}));
  // Writing leaves the stream at its end, so it must be wound back before it is read.
  e.SetPosition(0);
  TGeneralPlotDataList back(10, 2);
  // Starts from 9 so that the reset shows: a count of zero has no version after it, and reading it
  // sets the version to 0.
  back.version_number = 9;
  ASSERT_TRUE(back.ReadFromStream(e));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.version_number, 0);
}

TEST(GeneralPlotList, ReadsOlderFormsWithoutContext) {
  struct Case {
    Bytes bytes;
    std::int32_t version;
  };
  // The sign of the count tells the forms apart. A positive 2 is followed directly by the
  // positions and leaves version 0, while -2 is followed by a version number; version 1 then holds
  // bare positions.
  const Case cases[] = {
      {{2, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}, 0},                          // n itself
      {{0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}, 1},  // version 1
  };
  for (const Case& c : cases) {
    TMemoryStream in(c.bytes);
    TGeneralPlotDataList list(100, 4);
    ASSERT_TRUE(list.ReadFromStream(in)) << c.version;
    EXPECT_EQ(list.version_number, c.version);
    EXPECT_EQ(list.PlotDataCopy(), (std::vector<TV2GeneralPlotDataRec>{{5, u""}, {9, u""}}));
  }
}

TEST(GeneralPlotList, TruncatedStreamsFailCleanly) {
  // Every cut of the golden stream fails; the positions read whole before
  // the cut stay, nothing half-read is added.
  for (std::size_t cut = 0; cut < kGolden.size(); ++cut) {
    TMemoryStream in(Bytes(kGolden.begin(), kGolden.begin() + static_cast<std::ptrdiff_t>(cut)));
    TGeneralPlotDataList list(100, 4);
    EXPECT_FALSE(list.ReadFromStream(in)) << cut;
    // Below 24 bytes the count of 2 no longer fits the bytes left.
    ASSERT_EQ(list.Count(), cut >= 24 ? 1 : 0) << cut;
    if (list.Count() == 1) {
      EXPECT_EQ(list.GetPlotData(0), (TV2GeneralPlotDataRec{7, u"ab"}));
    }
  }
  // An older-form position of fewer than 4 bytes is not a position.
  TMemoryStream partial(Bytes{1, 0, 0, 0, 7, 0});
  TGeneralPlotDataList list(100, 4);
  EXPECT_FALSE(list.ReadFromStream(partial));
  EXPECT_EQ(list.Count(), 0);
}

TEST(GeneralPlotList, BadCountsFailWithoutAddingAnything) {
  // Minus 2^31 has no positive counterpart in 32 bits, so it cannot simply be negated to get the
  // count. In the fourth case one position is present in full, yet it is not added, because the
  // count is refused first. A context length of 2^30 units would be 2^31 bytes, one more than a
  // signed 32-bit number can hold.
  const Bytes cases[] = {
      {0x00, 0x00, 0x00, 0x80, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0},  // minus 2^31 positions
      {0x01, 0x00, 0x00, 0x80, 2, 0, 0, 0},                          // minus 2^31 - 1
      {0xFF, 0xFF, 0xFF, 0x7F, 7, 0, 0, 0},                          // 2^31 - 1, older form
      {0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // 2 positions, bytes for 1
      {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},  // context -1
      {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x00, 0x40},  // context 2^30
  };
  for (const Bytes& bytes : cases) {
    TMemoryStream in(bytes);
    TGeneralPlotDataList list(100, 4);
    EXPECT_FALSE(list.ReadFromStream(in));
    EXPECT_EQ(list.Count(), 0);
  }
}

// A stream that takes nothing.
class FullStream : public TMemoryStream {
 public:
  // Reports 0 bytes written and does not throw, so SaveToStream can notice the failure only from
  // the returned count.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

TEST(GeneralPlotList, FailedWriteAnswersFalse) {
  TGeneralPlotDataList list = ListOf(100, 4, {1});
  FullStream out;
  EXPECT_FALSE(list.SaveToStream(out));
}

}  // namespace
}  // namespace cv7
