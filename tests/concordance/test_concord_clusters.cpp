/*
 * Checks the rows and the list of word clusters: their bytes in a stream, older and cut-off input,
 * numeric columns, sorting and the text of related clusters. A row belongs to a list and takes the
 * version of the stream form from it, so tests that depend on a form set the list's version before
 * they read. Most cases build a small list with NewList(), and SavedRow() gives the bytes of a
 * single row.
 */
#include "concordance/concord_clusters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "suite/general/stream_forms.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<TConcordanceClusterList> NewList(bool unicode = true) {
  return TConcordanceClusterList::Make(nullptr, 1033, 1252, unicode, 0);
}

// Saves in the list's own text mode, so the same helper serves wide and single-byte lists.
Bytes SavedRow(TConcordanceClusterList& list, std::int32_t row) {
  TMemoryStream s;
  EXPECT_TRUE(list.Entry(row)->SaveToStream(s, list.OperatingInUnicode()));
  return s.Bytes();
}

TEST(ConcordanceClusterEntry, GoldenBytesInBothTextModes) {
  auto wide = NewList(true);
  wide->AddCluster({3, 2, u"of the", u"in the"});
  // The stream order differs from the record's: frequency, text, then cluster length and related
  // text. Each text has a count of characters in front, so "of the" is 6 in either mode, followed
  // by 12 bytes when wide and 6 when narrow.
  EXPECT_EQ(SavedRow(*wide, 0), (Bytes{3, 0, 0, 0, 6, 0, 0, 0, 'o', 0, 'f', 0, ' ', 0, 't', 0, 'h', 0, 'e', 0,
                                       2, 0, 0, 0, 6, 0, 0, 0, 'i', 0, 'n', 0, ' ', 0, 't', 0, 'h', 0, 'e', 0}));
  auto narrow = NewList(false);
  narrow->AddCluster({1, 1, u"caf\u00e9", u""});
  EXPECT_EQ(SavedRow(*narrow, 0), (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 'c', 'a', 'f', 0xE9, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConcordanceClusterEntry, Version10RowsHaveNoLengthOrRelatedClusters) {
  auto list = NewList();
  list->SetVersionNumber(10);
  TMemoryStream s;
  s.WriteInt32(9);
  WriteUnknownLengthWide(s, u"a  b c");
  // A stray byte after the text. It must still be unread at the end, which shows that a version 10
  // row stops at its text and leaves the length 0.
  s.WriteByte(0xEE);
  s.SetPosition(0);
  TConcordanceClusterEntry e(list.get(), true);
  ASSERT_TRUE(e.ReadFromStream(s, true));
  EXPECT_EQ(e.Data(), (TClusterEntryRec{9, 0, u"a  b c", u""}));
  EXPECT_EQ(s.Remaining(), 1);
  list->Add(std::make_unique<TConcordanceClusterEntry>(list.get(), true, e.Data()));
  list->AddCluster({1, 0, u" x y z ", u""});
  // Lengths are worked out from the blanks: "a  b c" has three, giving 3 + 1 = 4, and " x y z "
  // has two left after trimming, giving 3.
  list->SetClusterLengths();
  EXPECT_EQ(list->Entry(0)->cluster_length, 4) << "a double blank counts twice";
  EXPECT_EQ(list->Entry(1)->cluster_length, 3) << "blanks at the ends are trimmed";
}

TEST(ConcordanceClusterEntry, EveryTruncationFails) {
  auto list = NewList();
  list->AddCluster({3, 2, u"of the", u"in the"});
  // Version 11 makes the length and the related text part of the row. Under version 10 a row is
  // complete after its text, and cuts beyond that point would read successfully.
  list->SetVersionNumber(11);
  const Bytes full = SavedRow(*list, 0);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMemoryStream s(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    TConcordanceClusterEntry e(list.get(), true);
    EXPECT_FALSE(e.ReadFromStream(s, true)) << "cut at " << cut;
  }
}

TEST(ConcordanceClusterList, ListStreamIsStableAndCutAnywhereFails) {
  auto list = NewList();
  list->AddCluster({3, 2, u"of the", u"in the"});
  list->AddCluster({5, 3, u"at the end", u""});
  stability::ExpectListStable<TConcordanceClusterList>(*list, [] { return NewList(); });
  EXPECT_GE(list->VersionNumber(), 11);
  const Bytes full = stability::SaveListBytes(*list);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto back = NewList();
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(back->ReadFromStream(part)) << "cut at " << cut;
  }
}

TEST(ConcordanceClusterList, NumericColumnsAndSorts) {
  auto list = NewList();
  list->AddCluster({3, 2, u"of the", u""});
  list->AddCluster({5, 3, u"at the end", u""});
  list->AddCluster({4, 2, u"in a", u""});
  // Column 0 is the row number counted from 1, so row 1 gives 2.
  EXPECT_EQ(list->NumericalData(0, 1), 2);
  EXPECT_EQ(list->NumericalData(2, 1), 5);
  EXPECT_EQ(list->NumericalData(4, 1), 3);
  EXPECT_EQ(list->NumericalData(5, 1), 1) << "the related column is no length";
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(list->Entry(0)->Text(), u"at the end");
  EXPECT_EQ(list->Entry(2)->Text(), u"of the");
  list->Set1Sort(0, 2);
  list->SetSortAscends(0, false);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(list->Entry(0)->frequency, 5);
  EXPECT_EQ(list->Entry(2)->frequency, 3);
}

TEST(ConcordanceClusterList, CustomOrderSortsWhenLevelZeroIsTheClusterColumn) {
  auto list = NewList();
  list->AddCluster({1, 1, u"b", u""});
  list->AddCluster({1, 1, u"a", u""});
  list->AddCluster({1, 1, u"c", u""});
  list->CustomSortStringList.Add(u"c");
  list->CustomSortStringList.Add(u"b");
  list->CustomSortStringList.Add(u"a");
  // The rows go in as b, a, c and come out in the order of the custom list, c, b, a, where plain
  // alphabetical order would give a, b, c.
  list->DoASort(0, 0, 2, false);
  EXPECT_EQ(list->Entry(0)->Text(), u"c");
  EXPECT_EQ(list->Entry(1)->Text(), u"b");
  EXPECT_EQ(list->Entry(2)->Text(), u"a");
}

TEST(ConcordanceClusterEntry, RelatedClustersReadBackUnchangedWhateverTheirUnits) {
  // Kept one byte a unit up to U+00FF, as UTF-16 from U+0100 on.
  const WideString texts[] = {
      u"",
      u"in the (3),the end (2)",
      u"caf\u00e9 (2),na\u00efve (1)",
      u"\u00ff",
      u"\u0100 (1)",
      u"a (1),\u4e2d\u6587 (2)",
      u"\U0001F600 (7)",
      WideString(u"a\0b (1)", 7),
  };
  for (bool unicode : {true, false}) {
    auto list = NewList(unicode);
    for (const WideString& text : texts) {
      SCOPED_TRACE(testing::Message() << "unicode " << unicode << ", row " << list->Count());
      const std::int32_t row = list->AddCluster(2, 1, u"the", text);
      TConcordanceClusterEntry& e = *list->Entry(row);
      EXPECT_EQ(e.RelatedLine(), text);
      EXPECT_EQ(e.Data(), (TClusterEntryRec{2, 1, u"the", text}));
      // Filled with 40 characters, more than any of the texts has, so a remainder left behind
      // would show.
      WideString into(40, u'\u4e2d');
      e.RelatedLineInto(into);
      EXPECT_EQ(into, text) << "a longer text held before is replaced whole";
      // The same text goes in again as a whole record, since AddCluster takes either separate
      // values or a record.
      EXPECT_EQ(list->Entry(list->AddCluster(TClusterEntryRec{2, 1, u"the", text}))->RelatedLine(), text);
    }
    list->Entry(1)->ResetData();
    EXPECT_EQ(list->Entry(1)->RelatedLine(), u"");
  }
}

TEST(ConcordanceClusterList, SortsByTheRelatedClustersText) {
  auto list = NewList();
  // The related texts begin with b, c and a, so sorting on them gives "a b", "b c", "c d". Two of
  // them hold characters above U+00FF and one does not, so the sort has to compare texts kept in
  // different forms.
  list->AddCluster({1, 2, u"b c", u"b (1),\u4e2d (2)"});
  list->AddCluster({1, 2, u"c d", u"c (1)"});
  list->AddCluster({1, 2, u"a b", u"a (2),\u0100 (1)"});
  list->Set1Sort(0, 4);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(list->Entry(0)->Text(), u"a b");
  EXPECT_EQ(list->Entry(1)->Text(), u"b c");
  EXPECT_EQ(list->Entry(2)->Text(), u"c d");
}

}  // namespace
}  // namespace cv7
