// The list stream: golden bytes of the fixed parts, round trips of a list
// with everything the stream carries, old layouts, and damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "list_foundation/work_cv_base.h"
#include "platform/stream.h"
#include "suite/general/wdef.h"
#include "test_entry.h"

namespace cv7 {
namespace {

using test::kFreqColumn;
using test::kWordColumn;
using test::TTestEntry;
using test::TTestList;
using Bytes = std::vector<std::uint8_t>;

// Builds list streams in memory, compares their fixed parts with hand-written bytes, and reads
// them back whole, patched or cut short. Typically a list is filled, WholeList turns it into
// bytes, some bytes are edited at a computed offset, and ReadInto loads the result into a second
// list whose state is then checked. Offsets into a stream often start from
// StoredListInfo.SavedPosition, which saving sets, so it has to be read after WholeList has run.
// The progress test also changes a global threshold and the global observer, and a scoped object
// resets both when the test ends.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Gives the four bytes low byte first. The cast to unsigned makes the shifts well defined for
// negative values: -6 becomes FA FF FF FF.
Bytes Int32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
// A string in the stream is a count of UTF-16 units, not of bytes, followed by the units low byte
// first: "n" gives 01 00 00 00 6E 00.
Bytes AStr(std::u16string_view s) {
  Bytes out = Int32(static_cast<std::int32_t>(s.size()));
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// The qualified call runs the base class's own SaveToStream even if TTestList overrides it, so the
// result stops before the sort settings and the entries.
Bytes BaseBlocks(TTestList& list) {
  TMemoryStream s;
  EXPECT_TRUE(list.TCVBaseDataClass::SaveToStream(s));
  return s.Bytes();
}
// Saving also changes the list: it records SavedPosition, which several tests use afterwards to
// find the stored information inside these bytes.
Bytes WholeList(TTestList& list) {
  TMemoryStream s;
  EXPECT_TRUE(list.SaveToStream(s));
  return s.Bytes();
}

// Reads a whole list stream; a read error counts as a failed read.
bool ReadInto(TTestList& list, const Bytes& bytes) {
  TMemoryStream s(bytes);
  try {
    return list.ReadFromStream(s);
  } catch (const EReadError&) {
    return false;
  }
}

grid_head_type32 Heading(std::u16string_view caption, std::int16_t original) {
  grid_head_type32 h;
  h.caption = WideString(caption);
  h.hint = WideString(caption) + u" hint";
  h.SetOriginalColumn(original);
  h.SetVisible(true);
  return h;
}

// A list with a bit of everything: flags, marks, categories, fonts, joins,
// formulas, headings and an entry not for saving.
std::unique_ptr<TTestList> RichList(bool unicode) {
  auto list = TTestList::Make(unicode);
  for (auto w : {u"caf\u00e9", u"b", u"c", u"d", u"e", u"skip"}) list->AddWord(w, 10);
  // Frequencies become 10 to 15 in insertion order, so each entry can be told apart by its number
  // after sorting: "c" has 12 and "d" has 13.
  for (int i = 0; i < list->Count(); ++i) list->Item(i)->freq = 10 + i;
  list->SetDeleted(1, true);
  list->SetMatched(2, true);
  list->SetMarcacao(3, 1);
  list->SetACategoryAndColour(0, {4, 255, u"noun"});
  list->GetEntry(4)->EnsurePrivateObjExists().ExtraFontList.items.push_back({u"Arial", 12, 0xFF, 1, 0});
  list->GetEntry(5)->SetNotForSaving(true);
  EXPECT_TRUE(list->Join(0, 2, false));  // c into café
  list->ParseFormulaHandler()->Translated_Strings = {u"2*3"};
  list->ParseFormulaHandler()->Original_Strings = {u"\"Freq\"*3"};
  TGridHeaderList& h = *list->GridHeadings();
  h.AddOne(Heading(u"N", 0));
  h.AddOne(Heading(u"Word", 1));
  h.AddOne(Heading(u"Freq", 2));
  list->StoredListInfo.data.info_derives_from_filename = "source.txt";
  list->StoredListInfo.data.lifetimezaps = 3;
  list->StoredListInfo.data.SetNodeSearchWordsCount(7);
  // Sorting has to come last, because the calls above address entries by insertion index.
  // Afterwards the order is b, c, café, d, e, and index 0 is no longer café.
  list->DoAlphabeticalAscendingSort();
  return list;
}

// --- golden bytes ---------------------------------------------------------------

TEST(ListStream, EmptyListBaseBlocksGoldenBytes) {
  auto list = TTestList::Make();
  // The end marker is 6789 = 0x1A85, stored low byte first as 85 1A 00 00. The stored information
  // head is 20 bytes long: version at offset 0, left-out entries at 4, four flag bytes at 8,
  // entries at 12 and a last integer at 16. Other tests patch the stream at these offsets.
  const Bytes golden = Concat({
      Int32(0),                                                  // no formulas
      Int32(0), {25}, Int32(-6), Int32(0),                       // headings: none, type 25, version 6
      Int32(21), Int32(0), {1, 0, 1, 0}, Int32(0), Int32(0),     // stored information head
      {0, 0, 0},                                                 // three empty file names
      Zeros(212),                                                // overspill
      {0x85, 0x1A, 0, 0},                                        // end marker 6789
  });
  EXPECT_EQ(BaseBlocks(*list), golden);
  // The stored information starts after 4 bytes of formula count and 13 bytes of headings (4 + 1 +
  // 4 + 4).
  EXPECT_EQ(list->StoredListInfo.SavedPosition, 17);
}

TEST(ListStream, EntryPartPlacesComparersAsZerosAndEndsWithTheGroups) {
  auto list = TTestList::Make();
  list->AddWord(u"x", 5);
  list->SortOn({{kWordColumn, true}});
  // The comparer must be set before saving; otherwise the zeros checked below could simply come
  // from an empty slot.
  ASSERT_NE(list->CVSortSettings.mainsorts[0], nullptr);
  const Bytes bytes = WholeList(*list);
  // Start of the sort settings in a list with no formulas, headings or file names: 17 bytes before
  // the stored information, its 20-byte head, three length bytes for the names, 212 bytes of
  // overspill and the 4-byte marker, which makes 256. The settings take 104 bytes and two more
  // bytes follow before the first entry.
  const std::size_t block5 = 17 + 20 + 3 + 212 + 4;
  ASSERT_EQ(bytes.size(), block5 + 104 + 2 + (4 + 2 + 4) + 2);
  EXPECT_EQ(Bytes(bytes.begin() + block5 + 24, bytes.begin() + block5 + 48), Zeros(24));
  EXPECT_EQ(Bytes(bytes.begin() + block5 + 72, bytes.begin() + block5 + 96), Zeros(24));
  EXPECT_EQ(bytes[block5 + 17], 1);  // knows whether alphabetical ascending
  // The entry "x" takes ten bytes: unit count 1, one UTF-16 unit and the frequency 5. The two
  // zeros after it are its private flag and its joined flag, so neither a private block nor joined
  // entries follow.
  const Bytes tail = Concat({{1, 0}, Int32(1), {'x', 0}, Int32(5), {0, 0}});
  EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
}

TEST(ListStream, PrivateBlockGoldenBytes) {
  auto list = TTestList::Make();
  list->AddWord(u"w");
  TCVBaseListObject& e = *list->GetEntry(0);
  TPrivateObj& p = e.EnsurePrivateObjExists();
  p.fdetails.deleted = 1;
  p.fdetails.marcacao = 1;
  p.annotations.items.push_back({4, 255, u"n"});
  p.ExtraFontList.items.push_back({u"F", 12, 0xFF, 1, 0});
  TStoredListInfo info;
  // The deleted byte before the marker is part of the block only when the stored information says
  // so; the reader has to be given the same setting or it would take that byte for half of the
  // marker.
  info.can_save_deleted = 1;
  TMemoryStream s;
  ASSERT_TRUE(e.SavePrivateToStream(list.get(), s, info));
  // The details record is 28 bytes: its version, four single-byte flags (joined elsewhere,
  // matched, deleted, marcacao) and 20 more bytes, zero here. The deleted state therefore appears
  // twice, once before the marker and once among the flags.
  const Bytes golden = Concat({
      Int32(1), AStr(u"F"), Int32(12), Int32(0xFF), {1, 0},              // fonts
      {1},                                                                // deleted
      {0xFE, 0},                                                          // marker 254
      Int32(4),                                                           // version
      Int32(4), {0, 0, 1, 1}, Int32(0), {0, 0, 0, 0}, Zeros(12),          // details
      Int32(1), Int32(4), Int32(255), AStr(u"n"),                         // annotations
  });
  EXPECT_EQ(s.Bytes(), golden);
}

// --- round trips -----------------------------------------------------------------

TEST(ListStream, RoundTripKeepsEverythingTheStreamCarries) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "single-byte");
    auto list = RichList(unicode);
    const Bytes bytes = WholeList(*list);
    EXPECT_EQ(list->ListModified, 0);
    // The reader starts in the opposite text mode and already holds a marked entry, so the checks
    // below show that the mode comes from the stream and that old entries are replaced.
    auto back = TTestList::Make(!unicode);
    back->AddWord(u"old");
    back->SetMarcacao(0, 1);
    ASSERT_TRUE(ReadInto(*back, bytes));
    EXPECT_EQ(back->OperatingInUnicode(), unicode);
    EXPECT_EQ(back->Words(), (std::vector<WideString>{u"b", u"c", u"caf\u00e9", u"d", u"e"}));
    const auto at = [&](std::u16string_view w) {
      for (int i = 0; i < back->Count(); ++i)
        if (back->Word(i) == w) return i;
      return -1;
    };
    EXPECT_EQ(back->Item(at(u"d"))->freq, 13);
    EXPECT_TRUE(back->GetDeleted(at(u"b")));
    EXPECT_TRUE(back->GetMatched(at(u"c")));
    EXPECT_TRUE(back->GetJoinedElsewhere(at(u"c")));
    EXPECT_EQ(back->GetMarcacao(at(u"d")), 1);
    // Only "d" is marked in the stream. A result of 2 would mean that the mark on the replaced
    // "old" entry was still being counted.
    EXPECT_EQ(back->MarcacoesExistentes, 1);
    EXPECT_EQ(back->GetACategory(at(u"caf\u00e9"), 4), (TStringTrueColumnAndColourRec{4, 255, u"noun"}));
    ASSERT_NE(back->GetExtraFontList(at(u"e")), nullptr);
    EXPECT_EQ(back->GetExtraFontList(at(u"e"))->items[0], (TExtraFontRec{u"Arial", 12, 0xFF, 1, 0}));
    // The joined entry came back as a copy that belongs to its head.
    const TCVBaseListObject* head = back->GetEntry(at(u"caf\u00e9"));
    ASSERT_EQ(head->JoinCount(), 1);
    EXPECT_TRUE(head->OwnJoinlist()->IsOwned(0));
    EXPECT_TRUE(head->PrivateDetails().join_created_in_load);
    EXPECT_EQ(static_cast<TTestEntry*>((*head->OwnJoinlist())[0])->MainWordOnly(unicode), u"c");
    // The total is the frequency of the joined "c", 10 + 2 = 12, as set in RichList; it must
    // survive in the copy that the head now owns.
    EXPECT_EQ(back->GetTotalJoinedFrequency(at(u"caf\u00e9")), 12);
    // Formulas, headings, stored information.
    EXPECT_EQ(back->ParseFormulaHandler()->Original_Strings, (std::vector<WideString>{u"\"Freq\"*3"}));
    EXPECT_EQ(back->ParseFormulaHandler()->Translated_Strings, (std::vector<WideString>{u"2*3"}));
    ASSERT_EQ(back->GridHeadings()->Count(), 3);
    EXPECT_EQ(back->GridHeadings()->GetCaption(2), u"Freq");
    EXPECT_EQ(back->GridHeadings()->GetHint(1), u"Word hint");
    const TStoredListInfo& d = back->StoredListInfo.data;
    // RichList holds six entries, but "skip" is marked as not for saving, so five are stored and
    // the list read back reports none left out.
    EXPECT_EQ(d.entries, 5);
    EXPECT_EQ(d.not_for_saving_entries, 0);
    EXPECT_EQ(d.version_number, 21);
    EXPECT_EQ(d.lifetimezaps, 3);
    EXPECT_EQ(d.info_derives_from_filename, "source.txt");
    EXPECT_EQ(d.NodeSearchWordsCount(), 7);
    // Comparers are bound again and the order is known to hold: the search
    // halves.
    EXPECT_NE(back->CVSortSettings.mainsorts[0], nullptr);
    EXPECT_TRUE(back->OrderValid());
    EXPECT_TRUE(back->CVSortSettings.sort_is_alph_ascending);
    back->find_compares = 0;
    EXPECT_EQ(back->Find_WordStr(u"d", false), at(u"d"));
    // Halving five entries takes at most three steps. "d" stands at index 3, so a scan from the
    // front would look at four entries and exceed the limit.
    EXPECT_LE(back->find_compares, 3);
    EXPECT_EQ(back->ListModified, 0);
    EXPECT_FALSE(back->CanUnDo());
    // Writing what was read and reading it again changes nothing more.
    const Bytes again = WholeList(*back);
    auto third = TTestList::Make();
    ASSERT_TRUE(ReadInto(*third, again));
    EXPECT_EQ(WholeList(*third), again);
  }
}

TEST(ListStream, AnOrderFlaggedSortedThatDoesNotHoldIsNotTrusted) {
  auto list = TTestList::Make();
  for (auto w : {u"a", u"b", u"c"}) list->AddWord(w);
  list->DoAlphabeticalAscendingSort();
  list->SetWordAsString(0, kWordColumn, u"z");  // z, b, c: still flagged sorted
  ASSERT_TRUE(list->CVSortSettings.sort_is_alph_ascending);
  auto back = TTestList::Make();
  ASSERT_TRUE(ReadInto(*back, WholeList(*list)));
  // The flag in the stream still claims ascending order, but z, b, c does not hold to it. The
  // reader has to check the order itself, because a halving search over these entries could miss
  // "z" at index 0; the lookups below must still find both words.
  EXPECT_FALSE(back->OrderValid());
  EXPECT_EQ(back->Find_WordStr(u"z", false), 0);
  EXPECT_EQ(back->Find_WordStr(u"c", false), 2);
}

TEST(ListStream, AnUnknownOrderIsSortedOnReadingAndTheListIsUnmodified) {
  auto list = TTestList::Make();
  for (auto w : {u"c", u"a", u"b"}) list->AddWord(w);
  Bytes bytes = WholeList(*list);
  // SavedPosition stands for the 17 bytes before the stored information; the rest of the sum is
  // its head, three empty names, the overspill and the marker. Byte 17 of the sort settings tells
  // whether the order is known.
  const std::size_t block5 = static_cast<std::size_t>(list->StoredListInfo.SavedPosition) + 20 + 3 + 212 + 4;
  bytes[block5 + 17] = 0;  // the order is not known
  auto back = TTestList::Make();
  ASSERT_TRUE(ReadInto(*back, bytes));
  EXPECT_EQ(back->Words(), (std::vector<WideString>{u"a", u"b", u"c"}));
  // The sort done while reading must not count as an edit, or merely opening such a list would
  // leave it marked as changed.
  EXPECT_EQ(back->ListModified, 0);
}

TEST(ListStream, EntriesNotForSavingAreLeftOutAndNotCounted) {
  auto list = TTestList::Make();
  for (auto w : {u"a", u"b"}) list->AddWord(w);
  for (int i = 0; i < 2; ++i) list->GetEntry(i)->SetNotForSaving(true);
  const Bytes bytes = WholeList(*list);
  const auto at = static_cast<std::size_t>(list->StoredListInfo.SavedPosition);
  // The entry count is at offset 12 of the stored information and has to equal the number of
  // entries that really follow, here 0. The size check below confirms that nothing comes after the
  // 104 + 2 bytes.
  EXPECT_EQ(Bytes(bytes.begin() + at + 12, bytes.begin() + at + 16), Int32(0));  // entries
  EXPECT_EQ(bytes.size(), at + 20 + 3 + 212 + 4 + 104 + 2);
  auto back = TTestList::Make();
  ASSERT_TRUE(ReadInto(*back, bytes));
  EXPECT_EQ(back->Count(), 0);
}

// --- old and damaged streams ----------------------------------------------------------

TEST(ListStream, EndMarkerIsRequiredFromVersion10On) {
  auto list = RichList(true);
  const Bytes bytes = WholeList(*list);
  const auto info = static_cast<std::size_t>(list->StoredListInfo.SavedPosition);
  // The first name takes a length byte and 10 characters, the other two names one length byte
  // each. The sum is the head (20), the names (13) and the overspill (212), so the marker lies 245
  // bytes after the start of the stored information.
  const std::size_t marker = info + 20 + 1 + 10 + 2 + 212;  // "source.txt" is the first name
  ASSERT_EQ(Bytes(bytes.begin() + marker, bytes.begin() + marker + 4), Int32(6789));
  const struct {
    std::int32_t version;
    bool keep_marker;
    std::int32_t marker_value;
    bool reads;
  } cases[] = {
      {9, false, 0, true},      // no marker before version 10
      {10, true, 6789, true},
      {10, true, 6788, false},  // a wrong marker
      {10, false, 0, false},    // a missing marker
  };
  for (const auto& c : cases) {
    Bytes b = bytes;
    const Bytes v = Int32(c.version);
    // The version is the first field of the stored information, so it can be overwritten in place
    // without moving the marker. Each case edits a fresh copy, since removing the marker shifts
    // everything after it.
    std::copy(v.begin(), v.end(), b.begin() + info);
    if (c.keep_marker) {
      const Bytes m = Int32(c.marker_value);
      std::copy(m.begin(), m.end(), b.begin() + marker);
    } else {
      b.erase(b.begin() + marker, b.begin() + marker + 4);
    }
    auto back = TTestList::Make();
    EXPECT_EQ(ReadInto(*back, b), c.reads) << c.version << " " << c.marker_value;
    if (c.reads) {
      EXPECT_EQ(back->Count(), 5);
      EXPECT_EQ(back->VersionNumber(), c.version);  // kept until saved again
    }
  }
}

TEST(ListStream, EveryTruncationFailsCleanly) {
  auto list = RichList(true);
  const Bytes bytes = WholeList(*list);
  // Each proper prefix is tried, including the empty one, so a cut falls inside every field once.
  // The full stream is read at the end to show that it is the missing bytes that cause the
  // failures.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto back = TTestList::Make();
    EXPECT_FALSE(ReadInto(*back, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
  }
  auto back = TTestList::Make();
  EXPECT_TRUE(ReadInto(*back, bytes));
}

TEST(ListStream, ImpossibleCountsFailWithoutAllocating) {
  auto list = TTestList::Make();
  list->AddWord(u"a");
  const Bytes good = WholeList(*list);
  const auto info = static_cast<std::size_t>(list->StoredListInfo.SavedPosition);
  // Offset of the first entry. Its word "a" and frequency take 4 + 2 + 4 = 10 bytes, so the
  // private flag is at group + 10 and, with no private block, the joined flag is at group + 11.
  const std::size_t group = info + 20 + 3 + 212 + 4 + 104 + 2;
  const struct {
    const char* what;
    std::size_t at;
    Bytes replacement;
    bool append;
  } cases[] = {
      {"negative entries", info + 12, Int32(-1), false},
      {"more entries than bytes", info + 12, Int32(1 << 30), false},
      {"more left out than entries", info + 4, Int32(2), false},
      {"private flag neither 0 nor 1", group + 4 + 2 + 4, {7}, false},
      {"negative joined count", group + 4 + 2 + 4 + 1, Concat({{1}, Int32(-5)}), true},
      {"huge joined count", group + 4 + 2 + 4 + 1, Concat({{1}, Int32(0x7FFFFFFF)}), true},
      {"negative font count", group + 4 + 2 + 4, Concat({{1}, Int32(-1)}), true},
  };
  for (const auto& c : cases) {
    // Cases that overwrite keep the stream's length. Cases that append cut the stream at a flag,
    // set the flag to 1 and supply the count it announces; the 16 zeros after it leave some bytes
    // to read, so the stream does not end right at the count.
    Bytes b = good;
    if (c.append) {
      b.resize(c.at);
      b.insert(b.end(), c.replacement.begin(), c.replacement.end());
      b.resize(b.size() + 16, 0);
    } else {
      std::copy(c.replacement.begin(), c.replacement.end(), b.begin() + static_cast<std::ptrdiff_t>(c.at));
    }
    auto back = TTestList::Make();
    EXPECT_FALSE(ReadInto(*back, b)) << c.what;
    // A failed read must leave no entries behind, not even those read before the damage was met.
    EXPECT_EQ(back->Count(), 0) << c.what;
  }
}

// Private blocks of the older layouts.
TEST(ListStream, OlderPrivateLayoutsRead) {
  // The compared fields of expect are, in order, version, joined elsewhere, matched, deleted and
  // marcacao. Where a deleted byte precedes the marker, it wins over the flag in the details: in
  // "version 4" that byte is 1 and the third detail flag is 0, and the entry must come back
  // deleted.
  const struct {
    const char* what;
    bool deleted_byte;
    Bytes block;
    TPrivateDetailsRec3 expect;  // only the fields compared below
    WideString category;
    int marks_added;
  } cases[] = {
      {"version 4", true, Concat({Int32(0), {1, 0xFE, 0}, Int32(4), Int32(4), {0, 1, 0, 2}, Zeros(20), Int32(0)}),
       {4, 0, 1, 1, 2}, u"", 1},
      {"version 3: 28 bytes, category as a string", true,
       Concat({Int32(0), {0, 0xFE, 0}, Int32(3), Int32(3), {1, 0, 0, 0}, Zeros(20), AStr(u"adj")}),
       {3, 1, 0, 0, 0}, u"adj", 0},
      {"version 2: 8 bytes", true, Concat({Int32(0), {1, 0xFE, 0}, Int32(2), Int32(2), {1, 1, 0, 2}, AStr(u"x")}),
       {2, 1, 1, 1, 2}, u"x", 1},
      {"version 1: joined byte, category, matched byte", false,
       Concat({Int32(0), {0xFE, 0}, Int32(1), {1}, AStr(u"n"), {1}}), {1, 1, 1, 0, 0}, u"n", 0},
      {"oldest: the marker is the category", true, Concat({Int32(0), {1, 'Q', 0}, {1}}), {0, 0, 1, 1, 0}, u"Q", 0},
      {"unknown marker: version 0", false, Concat({Int32(0), {0x2C, 1}, AStr(u"k"), {0}}), {0, 0, 0, 0, 0}, u"k", 0},
  };
  for (const auto& c : cases) {
    auto list = TTestList::Make();
    list->AddWord(u"w");
    TStoredListInfo info;
    info.can_save_deleted = c.deleted_byte ? 1 : 0;
    TMemoryStream s(c.block);
    TCVBaseListObject& e = *list->GetEntry(0);
    ASSERT_TRUE(e.ReadPrivateFromStream(list.get(), s, info)) << c.what;
    // Nothing may be left over: a layout read too short would pass its field checks and then
    // misplace everything that follows in a real list.
    EXPECT_EQ(s.Remaining(), 0) << c.what;
    const TPrivateDetailsRec3 d = e.PrivateDetails();
    EXPECT_EQ(d.version, c.expect.version) << c.what;
    EXPECT_EQ(d.joined_elsewhere, c.expect.joined_elsewhere) << c.what;
    EXPECT_EQ(d.matched, c.expect.matched) << c.what;
    EXPECT_EQ(d.deleted, c.expect.deleted) << c.what;
    EXPECT_EQ(d.marcacao, c.expect.marcacao) << c.what;
    EXPECT_EQ(e.GetCategory(list->PredefinedSetColumnNumber()).text, c.category) << c.what;
    // The counter goes up by one for a marked entry, whatever the value of its mark: a marcacao of
    // 2 still adds 1.
    EXPECT_EQ(list->MarcacoesExistentes, c.marks_added) << c.what;
  }
}

TEST(ListStream, StoredInformationHolder) {
  TStoredListInfoHolder h;
  h.data.entries = 4;
  h.data.version_number = 22;
  h.data.matchlist_filename = "m.txt";
  TMemoryStream s;
  // Three leading bytes make the start differ from zero, so a position counted from the beginning
  // of the stream by mistake would show.
  s.WriteZeros(3);
  ASSERT_TRUE(h.SaveToStream(s));
  EXPECT_EQ(h.SavedPosition, 3);
  EXPECT_EQ(h.data.can_save_deleted, 1);
  EXPECT_EQ(h.data.has_overspill_data, 1);
  const std::int64_t end = s.Position();
  h.data.entries = 2;
  // Rewrites the count in place and returns to where the stream stood, so that more can be written
  // after it. The count is at 3 + 12 = 15.
  ASSERT_TRUE(h.ResaveEntries(s));
  EXPECT_EQ(s.Position(), end);
  EXPECT_EQ(Bytes(s.Bytes().begin() + 15, s.Bytes().begin() + 19), Int32(2));
  s.SetPosition(3);
  TStoredListInfoHolder back;
  ASSERT_TRUE(back.ReadFromStream(s));
  EXPECT_EQ(back.data.entries, 2);
  EXPECT_EQ(back.data.version_number, 22);
  EXPECT_EQ(back.data.matchlist_filename, "m.txt");
  EXPECT_EQ(s.Position(), end);
  // Without the tail flag the 212 bytes are not read.
  TMemoryStream plain(Concat({Int32(9), Int32(0), {0, 0, 0, 0}, Int32(1), Int32(0), {0, 0, 0}}));
  ASSERT_TRUE(back.ReadFromStream(plain));
  EXPECT_EQ(back.data.entries, 1);
  EXPECT_EQ(plain.Remaining(), 0);
}

// Reading a list of at least its type's threshold of entries starts a fresh
// progress display centred on the main window, where progress is showing
// (at the controller or at the tool, which it stays) and the list can ask
// where the window is. Shorter lists, hidden progress and lists without
// the question leave the display alone.
TEST(ListStream, ALongReadRecentresTheShowingProgressOnTheMainWindow) {
  // The threshold and the observer are global. The destructor also runs when an ASSERT leaves the
  // test early, and it then removes an observer that still refers to the destroyed kinds vector;
  // this is done before the progress object is recreated, which might notify it.
  struct ScopedThreshold {
    std::int32_t old = progress_show_in_Shell_thresholds[lt_word_list];
    ~ScopedThreshold() {
      progress_show_in_Shell_thresholds[lt_word_list] = old;
      SetProgressObserver({});
      RecreateProgressObject();
    }
  } restore;
  progress_show_in_Shell_thresholds[lt_word_list] = 3;
  struct Case {
    const char* what;
    std::int32_t entries;
    bool handler;
    bool hidden;
    TShellOrTool where;
    bool recentred;
  };
  const Case cases[] = {
      {"at the threshold, at the controller", 3, true, false, sotShell, true},
      {"above it, at the tool", 5, true, false, sotTool, true},
      {"below it", 2, true, false, sotShell, false},
      {"no way to ask for the centre", 5, false, false, sotShell, false},
      {"progress hidden", 5, true, true, sotShell, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = TTestList::Make();
    for (std::int32_t i = 0; i < c.entries; ++i) list->AddWord(u"w" + IntToStr(i), i + 1);
    const Bytes bytes = WholeList(*list);

    TProgressClass& progress = RecreateProgressObject();
    progress.ShowWhere(c.where);
    progress.ProgressLongMessage(u"reading");
    progress.SetHidden(c.hidden);
    std::vector<Byte> kinds;
    // Installed only after the display has been set up, and removed right after the read, so kinds
    // holds just the updates that the read itself caused.
    SetProgressObserver([&](Byte kind, const TProgressClass&) { kinds.push_back(kind); });
    auto reader = TTestList::Make();
    if (c.handler) reader->OnGetCentreOfMainForm = [] { return TCentrePoint{640, 360}; };
    ASSERT_TRUE(ReadInto(*reader, bytes));
    SetProgressObserver({});

    EXPECT_EQ(reader->Count(), c.entries);
    const bool cleared = std::find(kinds.begin(), kinds.end(), puClearAll) != kinds.end();
    EXPECT_EQ(cleared, c.recentred);
    EXPECT_EQ(progress.AtShellOrTool(), c.where);
    if (c.recentred) {
      EXPECT_EQ(progress.Params().I32(progress_params::kCentreX), 640);
      EXPECT_EQ(progress.Params().I32(progress_params::kCentreY), 360);
      // The message set before the read has gone, which shows that the display was started afresh
      // and not merely moved.
      EXPECT_EQ(progress.LongMessage(), u"");
      EXPECT_EQ(progress.Using_statusbar_progress_THIS(), c.where == sotTool);
    } else {
      EXPECT_EQ(progress.LongMessage(), u"reading");
      EXPECT_EQ(progress.Hidden(), c.hidden);
    }
  }
}

}  // namespace
}  // namespace cv7
