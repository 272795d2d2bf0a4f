#include "list_foundation/general_plot_list_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TGeneralPlotDataList ListOf(std::int32_t words, std::int32_t divisions,
                            const std::vector<std::int32_t>& positions) {
  TGeneralPlotDataList list(words, divisions);
  for (std::int32_t p : positions) list.Add(TV2GeneralPlotDataRec{p, {}});
  return list;
}

std::vector<std::int32_t> PositionsOf(const TGeneralPlotDataList& list) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Items(i).data.position);
  return out;
}

TEST(GeneralPlotList, CreateKeepsAtLeastTwoDivisions) {
  struct Case {
    std::int32_t asked, kept;
  };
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

  const std::vector<TV2GeneralPlotDataRec> recs = {
      {40, u"a"}, {7, u"b"}, {40, u"c"}, {-2, u"d"}, {99, u"e"}, {7, u"f"}};
  for (const auto& r : recs) list.Add(r);
  EXPECT_EQ(list.FirstPlot(), 40);
  EXPECT_EQ(list.LastPlot(), 7);

  int yields = 0;
  const AYieldProcessProc previous =
      SetYieldProcessProc({[](void* data) { ++*static_cast<int*>(data); }, &yields});
  list.SortByPosition();
  SetYieldProcessProc(previous);

  EXPECT_GT(yields, 0);
  std::u16string order;
  for (std::int32_t i = 0; i < list.Count(); ++i) order += list.Items(i).data.context;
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
  for (std::int32_t i = 0; i < kItems; ++i) in_order.Add(TV2GeneralPlotDataRec{i / 3, std::u16string(1, u'a' + i % 3)});
  EXPECT_EQ(YieldsOfSort(in_order), kItems / 4096);
  for (std::int32_t i = 0; i < kItems; ++i) {
    ASSERT_EQ(in_order.Items(i).data.position, i / 3) << i;
    ASSERT_EQ(in_order.Items(i).data.context, std::u16string(1, u'a' + i % 3)) << i;
  }

  for (std::int32_t misplaced : {1, kItems / 2, kItems - 1}) {
    TGeneralPlotDataList list(kItems, 4);
    for (std::int32_t i = 0; i < kItems; ++i) list.Add(TV2GeneralPlotDataRec{i == misplaced ? -1 : i, {}});
    EXPECT_GE(YieldsOfSort(list), kItems - 1) << misplaced;
    EXPECT_EQ(list.FirstPlot(), -1) << misplaced;
    EXPECT_EQ(list.LastPlot(), misplaced == kItems - 1 ? kItems - 2 : kItems - 1) << misplaced;
  }
}

TEST(GeneralPlotList, ReservedRoomKeepsTheHoldersInPlace) {
  TGeneralPlotDataList list(100, 4);
  list.Add(TV2GeneralPlotDataRec{1, u"a"});
  list.Reserve(1000);
  const TGeneralPlotDataHolder* first = &list.Items(0);
  for (std::int32_t p = 2; p <= 1001; ++p) list.Add(TV2GeneralPlotDataRec{p, {}});
  EXPECT_EQ(&list.Items(0), first) << "no holder moved while the reserved room lasted";
  EXPECT_EQ(list.Count(), 1001);
  EXPECT_EQ(list.GetPlotData(0), (TV2GeneralPlotDataRec{1, u"a"}));
  EXPECT_EQ(list.LastPlot(), 1001);
  list.Reserve(0);
  list.Reserve(-5);
  EXPECT_EQ(list.Count(), 1001) << "nothing to reserve changes nothing";
}

TEST(GeneralPlotList, GetPlotDataOutsideTheListIsZeroed) {
  TGeneralPlotDataList list(100, 4);
  list.Add(TV2GeneralPlotDataRec{12, u"ctx"});
  EXPECT_EQ(list.GetPlotData(0), (TV2GeneralPlotDataRec{12, u"ctx"}));
  for (std::int32_t i : {-1, 1, 1000}) {
    EXPECT_EQ(list.GetPlotData(i), TV2GeneralPlotDataRec{}) << i;
    EXPECT_THROW(list.Items(i), EListError) << i;
  }
  EXPECT_EQ(list.PlotDataCopy(), (std::vector<TV2GeneralPlotDataRec>{{12, u"ctx"}}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.range_of_words, 100);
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
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(back.version_number, 2);
  EXPECT_EQ(back.PlotDataCopy(), list.PlotDataCopy());
}

TEST(GeneralPlotList, LaterVersionIsKeptAndEmptyListIsOneZero) {
  TGeneralPlotDataList later(10, 2);
  later.version_number = 5;
  later.Add(TV2GeneralPlotDataRec{3, u"x"});
  TMemoryStream out;
  ASSERT_TRUE(later.SaveToStream(out));
  EXPECT_EQ(out.Bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0x78, 0}));

  TGeneralPlotDataList empty(10, 2);
  TMemoryStream e;
  ASSERT_TRUE(empty.SaveToStream(e));
  EXPECT_EQ(e.Bytes(), (Bytes{0, 0, 0, 0}));
  e.SetPosition(0);
  TGeneralPlotDataList back(10, 2);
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
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

TEST(GeneralPlotList, FailedWriteAnswersFalse) {
  TGeneralPlotDataList list = ListOf(100, 4, {1});
  FullStream out;
  EXPECT_FALSE(list.SaveToStream(out));
}

}  // namespace
}  // namespace cv7
