/*
 * Checks a single concordance line as it is saved and read back, and the questions asked of it
 * afterwards, such as duplicates, word positions and marks. An entry's bytes are a fixed record of
 * 224, the line, the tag context, four counts and then the items counted. Line() makes a sound
 * record and Saved() turns it into bytes, which tests cut short, alter or read under another
 * version. The version is taken from the list that the entry belongs to, so it has to be set
 * before reading.
 */
#include "concordance/concord_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "concordance/concord_bytes.h"
#include "concordance/concord_list.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the last of the four bytes with at(), which throws if the value would run past the end,
// then steps back to the first.
std::int32_t I32At(const Bytes& b, std::size_t at) { return concord_bytes::Get<std::int32_t>(&b.at(at + 3) - 3); }

// Overwrites 4 bytes in place (through a stream: g++ 12 misjudges direct
// writes into a vector whose size it cannot see).
void SetI32(Bytes& b, std::size_t at, std::int32_t v) {
  TMemoryStream s(std::move(b));
  s.SetPosition(static_cast<std::int64_t>(at));
  s.WriteInt32(v);
  b = s.TakeBytes();
}

class ConcordEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made without an owner, and set to the lowest version written so that Saved() has a fixed
    // form to work from.
    list = TConcordanceList::Make(nullptr, true, 1252, 1033, 0);
    list->SetVersionNumber(TConcordanceList::kLowestVersionWritten);
  }

  TConcordEntryRec Line(WideView text, std::int16_t midpoint) const {
    TConcordEntryRec d;
    d.conc_line = TConcordText::FromWide(text, list->OperatingInUnicode(), list->Codepage);
    // Left empty, but in the same text mode as the line.
    d.tag_context = TConcordText(list->OperatingInUnicode());
    d.midpoint = midpoint;
    d.byte_position = 1234;
    d.hit_characters = 3;
    d.word_num = 77;
    d.filename_num_original = 1;
    d.has_percent = true;
    d.percent_of_file = 12.5f;
    d.Node() = {0, 3, 0, 0};
    return d;
  }

  // Takes the record by value, so what saving fills in does not appear in the caller's copy.
  Bytes Saved(TConcordEntryRec d) {
    TConcordanceEntry e(list.get(), std::move(d), true);
    TMemoryStream s;
    EXPECT_TRUE(e.SaveToStream(s, true));
    return s.Bytes();
  }

  std::unique_ptr<TConcordanceList> list;
};

TEST_F(ConcordEntry, RecordBytesSitAtTheirOffsets) {
  TConcordEntryRecBase r;
  r.sentinel = 500;
  r.byte_position = 0x01020304;
  r.midpoint = 0x0506;
  // These records take 6 bytes each and start at 34, just after midpoint, so number 10 begins at
  // 34 + 60 = 94. Values are stored low byte first, which makes -2 the bytes FE FF.
  r.fixed_sort_positions[10] = {-2, 7, 3, 0};
  r.sw_finishes = 0x0708;
  r.sw_contains_a_tag = true;
  r.conc_line_chars = 100;
  r.percent_of_file = 1.0f;
  r.byte_size_of_file = 0x1122334455667788LL;
  r.textfile_date = 2.0;
  // The extras are the last 64 bytes of the record, from 160 to 223. This one lies 56 bytes into
  // them, and extras[63] is the final byte.
  r.SetExtra(kExtrasSectionSize, 9);
  r.extras[63] = 0xAB;
  const auto b = r.ToBytes();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0xF4, 1, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(b[32], 6);
  EXPECT_EQ(b[33], 5);
  EXPECT_EQ(Bytes(b.begin() + 94, b.begin() + 100), (Bytes{0xFE, 0xFF, 7, 0, 3, 0}));
  EXPECT_EQ(b[106], 8);
  EXPECT_EQ(b[110], 1);
  EXPECT_EQ(b[116], 100);
  EXPECT_EQ(Bytes(b.begin() + 124, b.begin() + 128), (Bytes{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(b[128], 0x88);
  EXPECT_EQ(b[135], 0x11);
  EXPECT_EQ(b[159], 0x40);
  EXPECT_EQ(b[160 + 56], 9);
  EXPECT_EQ(b[223], 0xAB);
  EXPECT_EQ(TConcordEntryRecBase::FromBytes(b.data()), r);
  // For bytes in this layout the conversion of old records and the direct read have to agree.
  EXPECT_EQ(ConvertOldConcordRecord(b.data()), r);
}

TEST_F(ConcordEntry, WithoutTagPositionsTheCountIsZeroAndNoHeaderFollows) {
  const Bytes b = Saved(Line(u"abc", 0));
  EXPECT_EQ(I32At(b, 0), 500);
  EXPECT_EQ(b[30], 2);
  // 224 bytes, the line (4 + 6), the empty tag context (4), then the counts.
  const std::size_t counts = 224 + 10 + 4;
  // The four counts take 16 bytes and nothing comes after them, which makes 254 in all.
  ASSERT_EQ(b.size(), counts + 16);
  EXPECT_EQ(I32At(b, counts), 0);
  EXPECT_EQ(I32At(b, counts + 4), 0) << "tag positions: the count alone";
  EXPECT_EQ(I32At(b, counts + 8), 0);
  EXPECT_EQ(I32At(b, counts + 12), 0);
}

TEST_F(ConcordEntry, ThreeTagPositionsWriteMinusThreeAndTheList) {
  TConcordEntryRec d = Line(u"abc", 0);
  for (std::int16_t i = 0; i < 3; ++i) d.tag_positions_in_line.Add({1, i, {}, 1, {}});
  const Bytes b = Saved(d);
  const std::size_t counts = 224 + 10 + 4;
  // The minus sign tells the reader that a 64-byte header stands before the tag positions. The
  // three items themselves take 16 bytes each, hence 64 + 48.
  EXPECT_EQ(I32At(b, counts + 4), -3);
  EXPECT_EQ(b.size(), counts + 16 + 64 + 48);
  TMemoryStream s(b);
  TConcordanceEntry back(list.get(), true);
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.fData.tag_positions_in_line.Count(), 3);
  // Reading an entry with tag positions also marks the list it belongs to.
  EXPECT_TRUE(list->fHasTagFileData);
}

TEST_F(ConcordEntry, RoundTripKeepsEveryPart) {
  TConcordEntryRec d = Line(u"the cat sat", 4);
  d.tag_context = TConcordText::FromWide(u"<p>", true, 0);
  d.other_context_words.Add({-4, 3, 0, 0});
  d.other_left_collocs.Add({-9, 2, 1, 0});
  d.other_right_collocs.Add({8, 3, 2, 0});
  d.other_right_collocs.Add({12, 3, 0, 0});
  d.tag_positions_in_line.Add({3, 0, {1, 2}, 4, {}});
  d.SetExtra(kExtrasSentence, 5);
  d.spare[3] = 0x33;
  const Bytes b = Saved(d);
  TMemoryStream s(b);
  TConcordanceEntry back(list.get(), true);
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(s.Remaining(), 0);
  // Saving fills in these three values, so they are set here by hand before the comparison; the
  // rest must come back as it went in.
  d.sentinel = 500;
  d.ExtraConcordEntryDatNum = 2;
  d.tag_positions_in_line.extrainfo.version = 1;
  EXPECT_EQ(back.fData, d);
}

TEST_F(ConcordEntry, SentinelSignsAndValues) {
  const Bytes good = Saved(Line(u"abc", 0));
  struct Case {
    std::int32_t sentinel;
    bool reads;
  };
  // Either sign of 500 is accepted, and nothing else among these values, not even 499 right beside
  // it.
  for (const Case c : {Case{500, true}, Case{-500, true}, Case{0, false}, Case{499, false}, Case{-1, false}}) {
    Bytes b = good;
    SetI32(b, 0, c.sentinel);
    TMemoryStream s(b);
    TConcordanceEntry e(list.get(), true);
    EXPECT_EQ(e.ReadFromStream(s, true), c.reads) << c.sentinel;
  }
}

TEST_F(ConcordEntry, EveryTruncationFailsCleanly) {
  TConcordEntryRec d = Line(u"the cat", 4);
  d.other_context_words.Add({-4, 3, 0, 0});
  d.tag_positions_in_line.Add({3, 0, {1, 2}, 4, {}});
  d.other_right_collocs.Add({8, 3, 2, 0});
  const Bytes full = Saved(d);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMemoryStream s(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    TConcordanceEntry e(list.get(), true);
    EXPECT_FALSE(e.ReadFromStream(s, true)) << "cut at " << cut;
    // Most cuts fall after the sentinel, and later ones after the line, so values have been read
    // before the failure. A failed read must still leave the entry empty rather than half filled.
    EXPECT_EQ(e.fData.conc_line.Length(), 0) << "cut at " << cut;
    EXPECT_EQ(e.fData.sentinel, 0) << "cut at " << cut;
  }
}

TEST_F(ConcordEntry, CountsAreCheckedAgainstTheBytesLeft) {
  const Bytes good = Saved(Line(u"abc", 0));
  const std::size_t counts = 224 + 10 + 4;
  for (std::size_t which = 0; which < 4; ++which) {
    // The good entry ends after its counts, so even 1000 items cannot be there. A count has to be
    // refused against the bytes that remain before room is made for it, as 2147483647 would
    // otherwise ask for a huge list.
    for (std::int32_t n : {2147483647, -2147483647 - 1, 1000}) {
      if (which == 1 && n == -2147483647 - 1) continue;  // covered below
      Bytes b = good;
      SetI32(b, counts + 4 * which, n);
      TMemoryStream s(b);
      TConcordanceEntry e(list.get(), true);
      EXPECT_FALSE(e.ReadFromStream(s, true)) << "count " << which << " = " << n;
    }
  }
  Bytes b = good;
  // The lowest 32-bit number has no positive counterpart, so turning this count round by negating
  // it would overflow. It is written as a subtraction because 2147483648 does not fit an int.
  SetI32(b, counts + 4, -2147483647 - 1);
  TMemoryStream s(b);
  TConcordanceEntry e(list.get(), true);
  EXPECT_FALSE(e.ReadFromStream(s, true));
  Bytes negative = good;
  // Only the count of tag positions may be negative; in the first count the sign has no meaning
  // and the read fails.
  SetI32(negative, counts, -1);
  TMemoryStream s2(negative);
  EXPECT_FALSE(e.ReadFromStream(s2, true)) << "a negative count of positions";
}

TEST_F(ConcordEntry, OlderListsTakePercentAndWidthFromOlderPlaces) {
  TConcordEntryRec d = Line(u"abcd", 0);
  d.spare_percent_of_file = 40;
  d.conc_line_chars = 999;
  const Bytes b = Saved(d);
  // The same bytes are read twice and only the list's version changes. At 22 the percentage comes
  // from spare_percent_of_file, 40 and not the 12.5 set by Line(), while the stored width of 999
  // is still believed.
  list->SetVersionNumber(22);
  {
    TMemoryStream s(b);
    TConcordanceEntry e(list.get(), true);
    ASSERT_TRUE(e.ReadFromStream(s, true));
    EXPECT_EQ(e.fData.percent_of_file, 40.0f);
    EXPECT_EQ(e.fData.conc_line_chars, 999);
  }
  list->SetVersionNumber(21);
  TMemoryStream s(b);
  TConcordanceEntry e(list.get(), true);
  ASSERT_TRUE(e.ReadFromStream(s, true));
  // At 21 the stored 999 is ignored and the width is counted from "abcd".
  EXPECT_EQ(e.fData.conc_line_chars, 4) << "the characters read";
}

TEST_F(ConcordEntry, SingleByteLinesStayBytes) {
  auto narrow = TConcordanceList::Make(nullptr, false, 1252, 1033, 0);
  narrow->SetVersionNumber(24);
  TConcordEntryRec d;
  d.conc_line = TConcordText::FromWide(u"caf\u00e9", false, 1252);
  d.tag_context = TConcordText(false);
  TConcordanceEntry e(narrow.get(), std::move(d), false);
  TMemoryStream s;
  ASSERT_TRUE(e.SaveToStream(s, false));
  // The line follows the 224-byte record: a count of 4 and then one byte a character, with the
  // accented letter as E9 in code page 1252.
  EXPECT_EQ(Bytes(s.Bytes().begin() + 224, s.Bytes().begin() + 232), (Bytes{4, 0, 0, 0, 'c', 'a', 'f', 0xE9}));
  // Writing leaves the position at the end, so the stream is wound back before reading.
  s.SetPosition(0);
  TConcordanceEntry back(narrow.get(), false);
  ASSERT_TRUE(back.ReadFromStream(s, false));
  EXPECT_FALSE(back.fData.conc_line.Unicode());
  EXPECT_EQ(back.GetAWordAsString(0, 1, true), u"caf\u00e9");
}

TEST_F(ConcordEntry, Duplicates) {
  WideString a(1000, u'x');
  WideString b = a;
  b[10] = u'y';  // far from the midpoint
  TConcordanceEntry ea(list.get(), Line(a, 500), true);
  TConcordanceEntry eb(list.get(), Line(b, 500), true);
  // Long lines are compared only around the midpoint: index 10 is 490 characters away and does not
  // count, whereas the change at 600 below is 100 away and does.
  EXPECT_TRUE(ea.Duplicates(&eb, true));
  b[600] = u'y';
  TConcordanceEntry ec(list.get(), Line(b, 500), true);
  EXPECT_FALSE(ea.Duplicates(&ec, true));
  TConcordanceEntry short1(list.get(), Line(WideString(100, u'a'), 50), true);
  WideString other(100, u'a');
  other[0] = u'b';
  TConcordanceEntry short2(list.get(), Line(other, 50), true);
  EXPECT_FALSE(short1.Duplicates(&short2, true)) << "short lines are compared whole";
  TConcordanceEntry moved(list.get(), Line(WideString(100, u'a'), 49), true);
  // The texts are the same, but midpoints of 50 and 49 are enough to make the lines different.
  EXPECT_FALSE(short1.Duplicates(&moved, true));
}

TEST_F(ConcordEntry, PositionsOfALine) {
  TConcordEntryRec d = Line(u"x", 0);
  d.other_left_collocs.Add({-30, 4, 0, 0});
  for (std::int16_t i = 0; i < 3; ++i) d.other_right_collocs.Add({static_cast<std::int16_t>(30 + i), 2, 0, 0});
  // Positions 45 to 55 are the fixed ones, with the node at 50. Numbers below go to the further
  // left words and numbers above to the further right ones, so 44 and 56 are the first of each.
  EXPECT_EQ(SortInfoAtPosition(d, 44).start_position, -30);
  EXPECT_EQ(SortInfoAtPosition(d, 56).start_position, 30);
  // The three words on the right fill 56 to 58. A position without a word gives an empty record,
  // as do numbers far out of range.
  EXPECT_EQ(SortInfoAtPosition(d, 60), TSortInfoRec{});
  EXPECT_EQ(SortInfoAtPosition(d, -5), TSortInfoRec{});
  EXPECT_EQ(SortInfoAtPosition(d, 500), TSortInfoRec{});
  for (auto& r : d.fixed_sort_positions) r = {1, 2, 0, 0};
  d.fixed_sort_positions[48 - 45].coll_length = 0;
  // The walk goes outwards from the node towards 45. Position 48 has no length, so the last word
  // reached is 49, even with a barrier level of 0.
  EXPECT_EQ(ContextExtent(false, 45, 0, d), 49);
  d.fixed_sort_positions[52 - 45].barrier = 2;
  // The barrier at 52 belongs to the gap behind that word, so 52 itself is still inside the
  // extent.
  EXPECT_EQ(ContextExtent(true, 55, 2, d), 52) << "the gap after R2 holds a sentence end";
  EXPECT_EQ(ContextExtent(true, 55, 0, d), 55) << "level 0 stops nowhere";
}

TEST_F(ConcordEntry, MarksAreClearedApartAndNeverSaved) {
  TConcordanceEntry e(list.get(), Line(u"the cat sat", 4), true);
  // Bytes of the same record without marks, to compare with those saved once both marks are set.
  const Bytes unmarked = Saved(e.fData);
  EXPECT_EQ(e.Highlight().Highlight_number, -1) << "not counted";
  EXPECT_TRUE(e.Highlight().Highlight_span_pos_set.none());
  EXPECT_FALSE(e.FoundBothEndsOfSentence());
  THighlightNumAndPos h;
  h.Highlight_number = 2;
  h.Highlight_span_pos_set.set(48).set(53);
  e.SetHighlight(h);
  e.SetFoundBothEndsOfSentence(true);
  TMemoryStream s;
  ASSERT_TRUE(e.SaveToStream(s, true));
  EXPECT_EQ(s.Bytes(), unmarked);
  e.ClearHighlight();
  EXPECT_EQ(e.Highlight().Highlight_number, -1);
  EXPECT_TRUE(e.Highlight().Highlight_span_pos_set.none());
  EXPECT_TRUE(e.FoundBothEndsOfSentence()) << "clearing the highlight keeps the sentence mark";
  e.SetHighlight(h);
  e.SetFoundBothEndsOfSentence(false);
  EXPECT_EQ(e.Highlight().Highlight_number, 2) << "and the other way round";
  EXPECT_TRUE(e.Highlight().Highlight_span_pos_set.test(53));
  // Switched on again so that ResetData() has both marks to clear; the highlight is still set from
  // before.
  e.SetFoundBothEndsOfSentence(true);
  e.ResetData();
  EXPECT_EQ(e.Highlight().Highlight_number, -1);
  EXPECT_FALSE(e.FoundBothEndsOfSentence());
}

TEST_F(ConcordEntry, CharactersAroundTheMidpointStayInsideTheLine) {
  TConcordanceEntry e(list.get(), Line(u"0123456789", 5), true);
  // Character number 3 is index 2, where the digit 2 stands, and four characters from there give
  // 2345.
  EXPECT_EQ(e.ConcordanceCharactersAroundMidpoint(4), u"2345") << "from character number 5 - 2, counting from 1";
  EXPECT_EQ(e.ConcordanceCharactersAroundMidpoint(20), u"0123456789");
  e.fData.midpoint = 30000;  // from a damaged file
  EXPECT_EQ(e.ConcordanceCharactersAroundMidpoint(4), u"");
  e.fData.midpoint = -300;
  // A start before the line is moved to its first character, so four characters still come back; a
  // midpoint beyond the end gives none.
  EXPECT_EQ(e.ConcordanceCharactersAroundMidpoint(4), u"0123");
}

}  // namespace
}  // namespace cv7
