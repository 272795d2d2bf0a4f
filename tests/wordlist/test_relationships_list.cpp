// The relationships list: its stream read back whole, the older starts it
// still reads, the start it refuses, its numbers and its default order.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "wordlist/relationships_list.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests that read a stream back pass an empty source, so a file name found afterwards can only
// have come from the stream.
std::unique_ptr<TMutualInfoList> NewList(WideView source = u"/corpora/c.tokens") {
  return CreateList<TMutualInfoList>(nullptr, source, TMutual_info_settings32{}, 1252, 1033,
                                     CurrentSignature(tool_wordlist));
}

// The frequencies, joint count and distance are the same in every record, so rows differ only in
// texts, the two scores and the type numbers.
TMutual_info_recFeb2016 Rec(std::int32_t texts, float mi, float dice, std::uint32_t t1, std::uint32_t t2) {
  TMutual_info_recFeb2016 r;
  r.n_texts = texts;
  r.freq1 = 10;
  r.freq2 = 20;
  r.joint = 3;
  r.distance = 1;
  r.scores[mi_mi] = mi;
  r.scores[mi_dice] = dice;
  r.type1 = t1;
  r.type2 = t2;
  return r;
}

// A failed save is reported but does not stop the test; the bytes written up to then are still
// returned.
Bytes Saved(TMutualInfoList& list) {
  TMemoryStream s;
  EXPECT_TRUE(list.SaveToStream(s));
  return s.Bytes();
}

TEST(RelationshipsList, RoundTripKeepsRecordsWordsTypeNumbersAndTheFileName) {
  auto list = NewList();
  list->AddPair(Rec(2, 4.5f, 0.25f, 7, 9), u"cat", u"dog");
  // This type number needs 28 bits and the words hold non-ASCII letters, so a narrower field or a
  // lossy text conversion would show.
  list->AddPair(Rec(1, 3.0f, 0.5f, 0x0FFFFFFE, 0), u"\u00e9t\u00e9", u"x");
  const Bytes bytes = Saved(*list);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xDC);
  EXPECT_EQ(bytes[3], 0xAB);
  auto back = NewList(u"");
  TMemoryStream in(bytes);
  ASSERT_TRUE(back->ReadFromStream(in));
  EXPECT_EQ(back->fSourceIndexFilename, u"/corpora/c.tokens");
  ASSERT_EQ(back->Count(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back->Entry(i)->word1, list->Entry(i)->word1);
    EXPECT_EQ(back->Entry(i)->word2, list->Entry(i)->word2);
    EXPECT_EQ(back->MIData(i).Stored(), list->MIData(i).Stored());
    EXPECT_EQ(back->MIData(i).type1, list->MIData(i).type1);
    EXPECT_EQ(back->MIData(i).type2, list->MIData(i).type2);
  }
  // Saving again must give identical bytes, which also covers what the loop above does not compare
  // by name.
  EXPECT_EQ(Saved(*back), bytes);
  // Cuts start at 4 to leave the marker whole; every shorter stream from there on must make the
  // read return false, not throw.
  for (std::size_t cut = 4; cut < bytes.size(); ++cut) {
    TMemoryStream part(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto l = NewList(u"");
    EXPECT_FALSE(l->ReadFromStream(part)) << cut;
  }
}

TEST(RelationshipsList, TheOlderStartsAreReadAndAnyOtherIsRefused) {
  auto list = NewList();
  list->AddPair(Rec(1, 1, 1, 0, 1), u"a", u"b");
  const Bytes bytes = Saved(*list);
  // The rest after the marker and the name.
  TMemoryStream head;
  // This head is built only for its length, so its name must equal the default of NewList or the
  // rest would start at the wrong byte.
  head.WriteValue<std::uint32_t>(kMutualInfoListMarker);
  WriteAString(head, u"/corpora/c.tokens");
  const Bytes rest(bytes.begin() + static_cast<std::ptrdiff_t>(head.Size()), bytes.end());

  TMemoryStream astring;  // an AString name alone: bytes 2 and 3 are 0
  WriteAString(astring, u"old.tokens");
  // After the length byte come "C:\", so byte 3 is a backslash here, where the AString has 0 and
  // the marker 0xAB.
  TMemoryStream path;  // a short-string path: "C:\..."
  WriteShortString(path, "C:\\corpora\\old.tokens");
  const struct {
    const char* what;
    Bytes start;
    const char16_t* name;
  } cases[] = {
      {"AString", astring.Bytes(), u"old.tokens"},
      {"short-string path", path.Bytes(), u"C:\\corpora\\old.tokens"},
  };
  for (const auto& c : cases) {
    Bytes b = c.start;
    b.insert(b.end(), rest.begin(), rest.end());
    TMemoryStream in(b);
    auto l = NewList(u"");
    ASSERT_TRUE(l->ReadFromStream(in)) << c.what;
    EXPECT_EQ(l->fSourceIndexFilename, c.name) << c.what;
    EXPECT_EQ(l->Count(), 1) << c.what;
  }
  Bytes other = bytes;
  // 0xDC becomes 0xDD while byte 3 stays 0xAB, so the start matches neither the marker nor an
  // older form.
  other[0] ^= 1;
  TMemoryStream in(other);
  auto l = NewList(u"");
  try {
    l->ReadFromStream(in);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "MutualInfoList.readfromstream");
  }
}

TEST(RelationshipsList, NumbersAndDefaultOrder) {
  auto list = NewList();
  list->AddPair(Rec(1, 2.0f, 0.1f, 0, 1), u"b", u"x");
  list->AddPair(Rec(3, 5.0f, 0.2f, 2, 3), u"a", u"y");
  list->AddPair(Rec(2, 9.0f, 0.3f, 2, 4), u"a", u"z");
  // Arguments are column, then row, still in the order added: column 13 is the dice score, column
  // 0 the row number from 1, column 7 the joint count.
  EXPECT_FLOAT_EQ(static_cast<float>(list->NumericalData(13, 1)), 0.2f);
  EXPECT_EQ(list->NumericalData(0, 2), 3);
  EXPECT_EQ(list->NumericalData(7, 0), 3);
  list->SetSortSettingsToDefault(false);
  list->DoASort(-1, 0, list->Count() - 1, false);
  // Word 1 ascending, then the MI score (its level's own direction), then texts.
  EXPECT_EQ(list->Entry(2)->word1, u"b");
  EXPECT_EQ(list->Entry(0)->word1, u"a");
  // Which of "y" (MI 5) and "z" (MI 9) comes first is left open; only that both rows are present
  // is checked.
  EXPECT_NE(list->Entry(0)->word2, list->Entry(1)->word2);
}

}  // namespace
}  // namespace cv7
