/*
 * Pins down the byte layout of saved collocate rows and checks that rows and whole lists read back
 * as they were written. Rows are saved to a memory stream and compared with bytes built by hand,
 * or bytes are built or altered by hand and then read. Reading has to refuse cut or impossible
 * data, and it must still accept the older row layouts, whose fields depend on a setting of the
 * owner. A change to the order or width of a saved field will show up here first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "concordance/collocate_list.h"
#include "suite/general/stream_forms.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using analysis_test::Owner;

// Nearly every field gets a small value that is easy to spot in the bytes. Changing one means
// changing the expected bytes in GoldenBytes and the offset in ACountBeyondTheBytesLeftFails.
TCollocateEntryRec32 Sample() {
  TCollocateEntryRec32 d;
  d.most_frequent = 2;
  d.total = 3;
  d.total_left = 1;
  d.total_right = 0;
  d.n_texts = 1;
  d.sw_number = 0;
  d.freqs = {1, 2};
  d.word = u"ab";
  d.sw_string = u"c";
  d.lemma_total = 7;
  d.lemmatised = true;
  d.association_values[1] = 1.5f;
  return d;
}

// The character width follows the list's own Unicode setting, as passed to Make.
Bytes SavedRow(TCollocateList& list, std::int32_t row) {
  TMemoryStream s;
  EXPECT_TRUE(list.Entry(row)->SaveToStream(s, list.OperatingInUnicode()));
  return s.Bytes();
}

// Writes four bytes, lowest first, over what is already there. The buffer does not grow, so at + 4
// must not exceed its size.
void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CollocateEntry, GoldenBytes) {
  Owner owner;
  auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
  list->AddCollocate(Sample());
  // The fixed part is 248 bytes, and the strings and counts of varying length follow it. Fields
  // not set below are expected to be zero.
  Bytes want(28 + 20 + 200, 0);
  PutI32(want, 4, 2);
  PutI32(want, 8, 3);
  PutI32(want, 12, 1);
  PutI32(want, 20, 1);
  PutI32(want, 28, 7);           // lemma_total
  want[48] = 1;                  // lemmatised
  PutI32(want, 60, 0x3FC00000);  // MI = 1.5 (record offset 84)
  // Each string or array is a four-byte count followed by its items: "ab" as two 16-bit
  // characters, two empty strings, "c", then the freqs 1 and 2, and last an empty array.
  for (std::uint8_t x : Bytes{2, 0,   0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                              0, 'c', 0, 2, 0,   0, 0,   1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0})
    want.push_back(x);
  EXPECT_EQ(SavedRow(*list, 0), want);
}

TEST(CollocateEntry, AnsiWordsAreSingleBytes) {
  Owner owner;
  auto list = TCollocateList::Make(&owner, 1033, 1252, false, 0);
  TCollocateEntryRec32 d;
  d.word = u"caf\u00e9";
  list->AddCollocate(d);
  const Bytes b = SavedRow(*list, 0);
  // The slice below would run past the end of a shorter buffer, so the test has to stop here in
  // that case.
  ASSERT_GE(b.size(), 256u);
  // The count is 4 characters, and in code page 1252 the accented e is the single byte E9.
  EXPECT_EQ(Bytes(b.begin() + 248, b.begin() + 256), (Bytes{4, 0, 0, 0, 'c', 'a', 'f', 0xE9}));
}

TEST(CollocateList, StreamIsStableKeepsEveryFieldAndCutAnywhereFails) {
  Owner owner;
  auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
  list->AddCollocate(Sample());
  TCollocateEntryRec32 second = Sample();
  second.word = u"zz";
  second.prefix = u"<";
  second.suffix = u">";
  second.lemma_freqs = {4, 5, 6};
  second.association_values = {1, 2, 3, 4, 5, 6, 7};
  list->AddCollocate(second);
  stability::ExpectListStable<TCollocateList>(*list, [&] { return TCollocateList::Make(&owner, 1033, 1252, true, 0); });
  EXPECT_GE(list->VersionNumber(), TCollocateList::kLowestVersionWritten);
  const Bytes full = stability::SaveListBytes(*list);
  auto back = TCollocateList::Make(&owner, 1033, 1252, true, 0);
  TMemoryStream in(full);
  ASSERT_TRUE(back->ReadFromStream(in));
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->CollocateData(0), list->CollocateData(0));
  EXPECT_EQ(back->CollocateData(1), list->CollocateData(1));
  EXPECT_TRUE(back->CollocateSettings.saved_relationships_computed);
  // Every proper prefix is tried, from no bytes up to one byte short, so a cut inside a count, a
  // string or a number must fail like any other.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto part_list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(part_list->ReadFromStream(part)) << "cut at " << cut;
  }
}

// Version 10 rows grow with the variant: 0 has neither a search-word number nor a text count, 1
// adds the number, and 2 adds both. The variant is not in the row itself but comes from the
// owner's settings, so it must be set before reading.
TEST(CollocateEntry, OldRowsByVariantOfTheCollocateRecord) {
  struct Case {
    std::uint8_t variant;
    std::int32_t sw_number;
    std::int32_t n_texts;
  };
  for (const Case& k : std::vector<Case>{{0, 0, 0}, {1, 1, 0}, {2, 1, 4}}) {
    Owner owner;
    owner.search_words = {u"cat", u"dog"};
    owner.settings.SetSearchWordsSaved(k.variant);
    auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
    list->SetVersionNumber(10);
    TMemoryStream s;
    s.WriteValue<Single>(0.5f);
    for (std::int32_t v : {2, 3, 1, 2}) s.WriteInt32(v);
    WriteUnknownLengthWide(s, u"the");
    s.WriteInt32(2);
    s.WriteInt32(1);
    s.WriteInt32(2);
    if (k.variant > 0) s.WriteInt32(1);
    if (k.variant > 1) s.WriteInt32(4);
    // A guard byte after the row. Exactly one byte must remain afterwards, which shows that the
    // reader took neither too much nor too little for the variant.
    s.WriteByte(0xEE);
    s.SetPosition(0);
    TCollocateEntry e(list.get(), true);
    ASSERT_TRUE(e.ReadFromStream(s, true)) << int(k.variant);
    EXPECT_EQ(s.Remaining(), 1);
    EXPECT_EQ(e.Data().word, u"the");
    EXPECT_EQ(e.Data().total, 3);
    EXPECT_EQ(e.Data().freqs, (std::vector<std::int32_t>{1, 2}));
    // The old layout has no lemma counts of its own, so the reader fills them from the plain ones.
    EXPECT_EQ(e.Data().lemma_freqs, e.Data().freqs);
    EXPECT_EQ(e.Data().sw_number, k.sw_number);
    EXPECT_EQ(e.Data().n_texts, k.n_texts);
    // The old row holds no search word text. It is looked up by number: 0 gives "cat" for variant
    // 0, and 1 gives "dog" for the others.
    EXPECT_EQ(e.Data().sw_string, owner.search_words[static_cast<std::size_t>(k.sw_number)]);
    EXPECT_TRUE(list->CollocateSettings.saved_relations_computed_before21_04_16);
  }
}

TEST(CollocateEntry, ACountBeyondTheBytesLeftFails) {
  Owner owner;
  auto list = TCollocateList::Make(&owner, 1033, 1252, true, 0);
  list->AddCollocate(Sample());
  Bytes b = SavedRow(*list, 0);
  // The freqs count sits after the words and the search word.
  PutI32(b, 248 + 8 + 4 + 4 + 6, 0x7FFFFFFF);
  TMemoryStream s(b);
  TCollocateEntry e(list.get(), true);
  EXPECT_FALSE(e.ReadFromStream(s, true));
  // The word stands before the bad count in the stream, yet a failed read must leave none of it in
  // the entry.
  EXPECT_EQ(e.Data().word, u"");
}

}  // namespace
}  // namespace cv7
