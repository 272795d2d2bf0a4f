/*
 * Pins down the lists behind sorting and tagging concordance lines: their byte layouts, their
 * index checks and what a failed read leaves behind. The stream tests save a list to memory,
 * compare the bytes with literals, rewind and read back. The sign of the count tells the two
 * layouts of tag positions and unused files apart: negative for the newer one, positive for an
 * older one without its header or version. The truncation tests cut a stream at each length short
 * of the full one and expect the read to fail with the list's count unchanged.
 */
#include "concordance/concord_tagging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Needs n no greater than full.size(), since the end iterator is not checked; the loops below stop
// one byte short of the full length.
Bytes Cut(const Bytes& full, std::size_t n) { return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)); }

TTagPositionRec Tag(std::int16_t len, std::int16_t pos, std::int16_t number) {
  TTagPositionRec r;
  r.used_length = len;
  r.tag_position = pos;
  r.tag_colours = {0x112233, 0x445566};
  r.tag_number = number;
  return r;
}

TEST(SortInfoRecList, GoldenBytesAndRoundTrip) {
  TSortInfoRecList list;
  list.Add({-12, 5, kStopAtSentence, 0});
  list.Add({3, 0x0102, kStopAtNone, 0});
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  // Six bytes an item, three 16-bit values with the low byte first: -12 is F4 FF and 0x0102 is 02
  // 01. The fourth value is not in the bytes; it is 0 in both items, so the lists still compare
  // equal after the round trip.
  EXPECT_EQ(s.Bytes(), (Bytes{0xF4, 0xFF, 0x05, 0x00, 0x02, 0x00, 0x03, 0x00, 0x02, 0x01, 0x00, 0x00}));
  s.SetPosition(0);
  TSortInfoRecList back;
  ASSERT_TRUE(back.ReadFromStream(2, 24, s));
  EXPECT_EQ(back, list);
}

TEST(SortInfoRecList, CountsThatTheBytesCannotHoldFail) {
  // Six bytes hold exactly one item, so a count of 2 already asks for six too many; the largest
  // count would also overflow a 32-bit size computed as count times six.
  const Bytes six(6, 1);
  for (std::int32_t n : {-1, 2, 1000000, 2147483647}) {
    TMemoryStream s(six);
    TSortInfoRecList list;
    list.Add({1, 1, 0, 0});
    EXPECT_FALSE(list.ReadFromStream(n, 24, s)) << n;
    EXPECT_EQ(list.Count(), 1) << "a failed read leaves the list as it was";
  }
  TMemoryStream s(six);
  TSortInfoRecList list;
  EXPECT_TRUE(list.ReadFromStream(0, 24, s));
  EXPECT_EQ(list.Count(), 0);
}

TEST(SortInfoRecList, OutOfRangeGivesZero) {
  TSortInfoRecList list;
  list.Add({1, 2, 3, 0});
  EXPECT_EQ(GetSortInfo(list, 0), (TSortInfoRec{1, 2, 3, 0}));
  EXPECT_EQ(GetSortInfo(list, -1), TSortInfoRec{});
  EXPECT_EQ(GetSortInfo(list, 1), TSortInfoRec{});
}

TEST(TagPositionsList, EmptyListWritesTheHeaderOnlyAndReadsBackWithNegativeZero) {
  TTagPositionsList list;
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  ASSERT_EQ(s.Size(), 64);
  EXPECT_EQ(s.Bytes()[0], 1) << "version at least 1";
  s.SetPosition(0);
  TTagPositionsList back;
  // An integer has no negative zero, so -0 is plain 0 and cannot select the layout with a header.
  // The 64 header bytes therefore stay unread.
  ASSERT_TRUE(back.ReadFromStream(-0, s));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(s.Remaining(), 64) << "a count of 0 reads no header";
}

TEST(TagPositionsList, GoldenBytesOfOneItemAndRoundTrip) {
  TTagPositionsList list;
  list.extrainfo.centre_sw_position = 40;
  list.extrainfo.carried.Set(54, 0x7E);  // byte 63, carried
  list.Add(Tag(3, 40, 2));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  ASSERT_EQ(s.Size(), 64 + 16);
  const Bytes item(s.Bytes().begin() + 64, s.Bytes().end());
  // Sixteen bytes: length 3 and position 40 in two bytes each, two colours in four bytes each, tag
  // number 2 in two bytes, then two zero bytes.
  EXPECT_EQ(item, (Bytes{3, 0, 40, 0, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0, 2, 0, 0, 0}));
  EXPECT_EQ(s.Bytes()[4], 40);
  EXPECT_EQ(s.Bytes()[63], 0x7E);
  s.SetPosition(0);
  TTagPositionsList back;
  // A count of -1 means one item preceded by the 64-byte header; the centre position and the
  // carried byte come back from that header.
  ASSERT_TRUE(back.ReadFromStream(-1, s));
  EXPECT_EQ(back, list);
}

// A positive count reads 16-byte items with no header, so 32 bytes are two items and the positions
// sit at offsets 2 and 16 + 2 = 18. The centre must be set before the read, because the stream
// does not supply it: the second item's 9 matches it and raises the flag.
TEST(TagPositionsList, OlderStreamMarksATagAtTheCentre) {
  TMemoryStream s;
  Bytes b(32, 0);
  b[2] = 7;   // first item at 7
  b[18] = 9;  // second item at 9
  s.WriteBytes(b);
  s.SetPosition(0);
  TTagPositionsList list;
  list.extrainfo.centre_sw_position = 9;
  ASSERT_TRUE(list.ReadFromStream(2, s));
  EXPECT_TRUE(list.extrainfo.search_word_started_with_Tag);
  EXPECT_EQ(list.Count(), 2);
}

TEST(TagPositionsList, EveryTruncationFailsAndKeepsTheList) {
  TTagPositionsList list;
  list.Add(Tag(1, 2, 3));
  list.Add(Tag(4, 5, 6));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  const Bytes full = s.Bytes();
  // The full stream is 64 + 2 * 16 = 96 bytes. Cuts at 64 and 80 fall on whole items and must fail
  // too, as the count promises two.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMemoryStream part(Cut(full, cut));
    TTagPositionsList back;
    back.Add(Tag(9, 9, 9));
    EXPECT_FALSE(back.ReadFromStream(-2, part)) << "cut at " << cut;
    EXPECT_EQ(back.Count(), 1);
  }
  TMemoryStream huge(full);
  TTagPositionsList back;
  EXPECT_FALSE(back.ReadFromStream(-2147483647 - 1, huge)) << "the smallest int32 has no positive twin";
}

// Tag numbers count from 1 against the colour array, so tag 1 takes tags[0]. Reads outside the
// list give a record numbered -1, and shortening index 7 changes nothing.
TEST(TagPositionsList, AccessorsAndColours) {
  TTagPositionsList list;
  list.Add(Tag(3, 1, 1));
  list.Add(Tag(3, 9, 5));
  EXPECT_EQ(list.GetTagPosition(2).tag_number, -1);
  EXPECT_EQ(list.GetTagPosition(-1).tag_number, -1);
  list.SetToZeroLength(0);
  list.SetToZeroLength(7);
  EXPECT_EQ(list.GetTagPosition(0).used_length, 0);
  std::vector<TextTagRec> tags(1);
  tags[0].FromSwapFile.foreground_colour = 0xAA;
  tags[0].FromSwapFile.background_colour = 0xBB;
  list.ChangeColoursTo(tags);
  EXPECT_EQ(list.GetTagPosition(0).tag_colours, (std::array<std::int32_t, 2>{0xAA, 0xBB}));
  EXPECT_EQ(list.GetTagPosition(1).tag_colours, (std::array<std::int32_t, 2>{0x112233, 0x445566}))
      << "tag 5 is outside the tag array: colours kept";
}

TEST(SortAndTagMergedList, CentreSpanSortAndRangeChecks) {
  TSortAndTagMergedList list;
  TSortAndTagMergedRec tag_at_centre;
  tag_at_centre.span_lugar = 50;
  tag_at_centre.isATag = true;
  tag_at_centre.string_position = 30;
  TSortAndTagMergedRec word = tag_at_centre;
  word.isATag = false;
  word.string_position = 10;
  TSortAndTagMergedRec other;
  other.span_lugar = 51;
  other.string_position = 10;
  list.Add(tag_at_centre);
  list.Add(word);
  list.Add(other);
  // Span 50 is the centre. The item at index 0 has that span too but is a tag, so the search
  // passes over it to index 1.
  EXPECT_EQ(list.IndexOfNonTagCentreSpan(), 1);
  list.SortEm();
  EXPECT_EQ(list.GetMergedItem(0).span_lugar, 50) << "equal positions keep their order";
  EXPECT_EQ(list.GetMergedItem(1).span_lugar, 51);
  EXPECT_EQ(list.GetMergedItem(2).string_position, 30);
  EXPECT_EQ(list.GetMergedItem(3), TSortAndTagMergedRec{});
  // Indexes 3 and -1 lie outside the three items, so these writes must have no effect; the write
  // to index 0 below does.
  list.SetMergedWordsLength(3, 5);
  list.SetMergedStringPosition(-1, 5);
  list.SetMergedWordsLength(0, 8);
  EXPECT_EQ(list.GetMergedItem(0).words_length, 8);
  EXPECT_EQ(SortLevelFontCategory(0), 4);
  EXPECT_EQ(SortLevelFontCategory(1), 5);
  EXPECT_EQ(SortLevelFontCategory(2), 6);
  EXPECT_EQ(SortLevelFontCategory(3), 4);
}

TEST(UnusedFileList, EmptyListIsTheMarkAndTheVersionOnly) {
  TUnusedFileList list;
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s, true));
  // With no items there is no negative count to write, so 0x7FFFFFFF stands in its place, followed
  // by version 1. Reading it empties a list that held an item and leaves the version at 0.
  EXPECT_EQ(s.Bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}));
  s.SetPosition(0);
  TUnusedFileList back;
  back.Add({});
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.fversion_num, 0);
}

TEST(UnusedFileList, GoldenBytesRoundTripAndTruncations) {
  TUnusedFileList list;
  TUnusedFileRec r;
  r.old.Juliandate = 2.0;
  r.old.wordcount = 300;
  r.filename = u"a\u00e9";
  list.Add(r);
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s, true));
  const Bytes full = s.Bytes();
  // Eight bytes of count (-1) and version, a 56-byte fixed record, then the name as 16-bit
  // characters with a closing zero: 3 * 2 = 6. In the record, 2.0 is a little-endian double ending
  // in 0x40, and 300 is 2C 01.
  ASSERT_EQ(full.size(), 8u + 56u + 6u);
  EXPECT_EQ(Bytes(full.begin(), full.begin() + 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(full.begin() + 8, full.begin() + 20), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x40, 0x2C, 1, 0, 0}));
  EXPECT_EQ(Bytes(full.end() - 6, full.end()), (Bytes{0x61, 0, 0xE9, 0, 0, 0}));
  s.SetPosition(0);
  TUnusedFileList back;
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.items, list.items);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMemoryStream part(Cut(full, cut));
    TUnusedFileList again;
    EXPECT_FALSE(again.ReadFromStream(part, true)) << "cut at " << cut;
    EXPECT_EQ(again.Count(), 0);
  }
}

TEST(UnusedFileList, OldestStreamHasNoVersionAndNoNames) {
  TMemoryStream s;
  // A positive count goes straight to the 56-byte records, with no version and no names after
  // them.
  s.WriteInt32(2);
  s.WriteZeros(2 * 56);
  s.SetPosition(0);
  TUnusedFileList list;
  ASSERT_TRUE(list.ReadFromStream(s, true));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.fversion_num, 0);
  TMemoryStream huge;
  // Announces 100000 items in the newer layout with none behind it; the read must fail and keep
  // the two items already loaded.
  huge.WriteInt32(-100000);
  huge.WriteInt32(1);
  huge.SetPosition(0);
  EXPECT_FALSE(list.ReadFromStream(huge, true));
  EXPECT_EQ(list.Count(), 2);
}

// Names are matched without regard to case, and a missing index gives an empty record. Clear sets
// the version to 1, unlike the reads above, which leave 0.
TEST(UnusedFileList, FindSortAndClear) {
  TUnusedFileList list;
  list.Add({{}, u"b.txt"});
  list.Add({{}, u"A.txt"});
  EXPECT_EQ(list.IndexOfAFilename(u"a.TXT"), 1);
  EXPECT_EQ(list.IndexOfAFilename(u"c.txt"), -1);
  list.SortAlphabetically();
  EXPECT_EQ(list.GetUnusedFile(0).filename, u"A.txt");
  EXPECT_EQ(list.GetUnusedFile(5).filename, u"");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.fversion_num, 1);
}

// The search goes by the number stored in the item, not its place: 7 is found at index 1. Fixed
// index 0 gives 45 and its mirror 55, equally far from 50.
TEST(ConcEntryMergeRecList, IndexOfN) {
  TConcEntryMergeRecList list;
  list.Add({4, u"x", u"y"});
  list.Add({7, u"x", u"z"});
  EXPECT_EQ(list.IndexOfN(7), 1);
  EXPECT_EQ(list.IndexOfN(5), -1);
  EXPECT_EQ(PositionOfFixedIndex(0), 45);
  EXPECT_EQ(MirroredFixedPosition(0), 55);
}

}  // namespace
}  // namespace cv7
