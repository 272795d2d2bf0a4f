/*
 * Checks the base list from its slot table up to the text of its entries. ListOf builds a small
 * list, and most tests then run a table of cases, with MessageOf turning a raised exception into
 * text that can be compared. Storage comes first: growth, errors, inserting, removing and random
 * reduction. Next come the flags, categories and joins held in an entry's private part, which is
 * made only when something is set. The last group covers single-byte and UTF-16 text, conversion
 * before a merge, positional comparison and editable columns. Tests that check ListModified or a
 * counter set it to zero first, since building the list may already have changed it.
 */
#include "list_foundation/work_cv_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/headings_u.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "test_entry.h"

namespace cv7 {
namespace {

using test::TTestEntry;
using test::TTestList;

// Words are appended in the order given, unsorted. They are passed as UTF-16 in both modes; with
// unicode false the list stores them as bytes of code_page.
std::unique_ptr<TTestList> ListOf(std::vector<std::u16string> words, bool unicode = true,
                                  std::uint16_t code_page = 1252) {
  auto list = TTestList::Make(unicode, code_page);
  for (const auto& w : words) list->AddWord(w);
  return list;
}

// Catches E alone, so each check also pins the exception type: a different exception escapes and
// fails the test. If nothing is raised, the fixed text differs from every expected message.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no exception>";
}

// --- storage --------------------------------------------------------------------

TEST(BaseListStorage, CapacityGrowsByTheRule) {
  // The growth step depends on the present capacity: 4 more up to 12, then 16 more up to 76, then
  // a quarter more, rounded down. So 12 becomes 28, 76 becomes 76 + 19 = 95 and 95 becomes 95 + 23
  // = 118.
  const struct {
    int entries;
    int capacity;
  } cases[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {9, 12}, {13, 28}, {29, 44}, {61, 76}, {65, 76}, {77, 95}, {96, 118}};
  for (const auto& c : cases) {
    auto list = TTestList::Make();
    for (int i = 0; i < c.entries; ++i) list->AddWord(u"w");
    EXPECT_EQ(list->Capacity(), c.capacity) << c.entries << " entries";
  }
}

// The slot array of a list, reached through the protected member.
struct TSlotsProbe : TTestList {
  // Naming CurrentList through the derived class satisfies the protected access rule, while the
  // member pointer itself belongs to the class that declares it. It can therefore be applied to
  // any TTestList, and no TSlotsProbe is ever made.
  static const TCVBaseListObject* const* Data(TTestList& list) { return (list.*(&TSlotsProbe::CurrentList)).data(); }
};

TEST(BaseListStorage, GrowingStepByStepMovesTheSlotsOnlyNowAndThen) {
  const struct {
    const char* how;
    std::function<void(TTestList&)> step;
    int steps;
  } cases[] = {
      {"one more slot at a time", [](TTestList& l) { l.SetCapacity(l.Capacity() + 1); }, 4000},
      {"entries added (a quarter more each time)", [](TTestList& l) { l.AddWord(u"w"); }, 100000},
  };
  for (const auto& c : cases) {
    auto list = TTestList::Make();
    // Starts from a table of some size, so the first small growth steps do not add to the count of
    // moves.
    list->SetCapacity(1000);
    int moves = 0;
    // A changed address of the slot array means it has moved.
    const TCVBaseListObject* const* before = TSlotsProbe::Data(*list);
    for (int i = 0; i < c.steps; ++i) {
      c.step(*list);
      const TCVBaseListObject* const* now = TSlotsProbe::Data(*list);
      moves += now != before;
      before = now;
    }
    // Going from 1000 to 100000 a quarter at a time takes about 21 growths, so at most 12 moves
    // means many of them must leave the table in place. The same limit holds for 4000 single-slot
    // steps.
    EXPECT_LE(moves, 12) << c.how;
  }
  // Made smaller on purpose, the list still keeps its entries and capacity.
  auto list = ListOf({u"a", u"b", u"c"});
  list->SetCapacity(1000);
  // Shrinking to exactly the number of entries is allowed. The next word finds the table full, and
  // a capacity of 3 grows by 4 to 7.
  list->SetCapacity(3);
  EXPECT_EQ(list->Capacity(), 3);
  EXPECT_EQ(list->GetMainWord(2), u"c");
  list->AddWord(u"d");
  EXPECT_EQ(list->Capacity(), 7);
  EXPECT_EQ(list->GetMainWord(3), u"d");
}

// The slot table moves as it grows through its sizes: a few kilobytes,
// tens to hundreds of kilobytes (committed when made), megabytes (huge
// pages). Every row stays in its slot through each move.
TEST(BaseListStorage, RowsSurviveTheTableMovingThroughEverySize) {
  auto list = TTestList::Make();
  // Each word carries its own row number, so a row that is lost or shifted shows up as the wrong
  // word. All rows are checked after each move.
  const auto check = [&](const char* when) {
    for (std::int32_t i = 0; i < list->Count(); ++i)
      ASSERT_EQ(list->GetMainWord(i), u"w" + IntToStr(i)) << when << ", row " << i;
  };
  for (std::int32_t i = 0; i < 20000; ++i) list->AddWord(u"w" + IntToStr(i));
  check("added one by one");
  // 20001 leaves a single free slot above the 20000 rows, so the word added next fills the table.
  // Each later size then grows a table that already holds rows.
  for (const std::int32_t capacity : {20001, 60000, 200000, 300000, 1000000}) {
    list->SetCapacity(capacity);
    EXPECT_EQ(list->Capacity(), capacity);
    list->AddWord(u"w" + IntToStr(list->Count()));
    check(std::to_string(capacity).c_str());
  }
}

TEST(BaseListStorage, IndexAssertionsShowIndexAndCount) {
  auto empty = TTestList::Make();
  auto two = ListOf({u"a", u"b"});
  // The wording depends on which accessor was called: data index, marcacao index, row index or
  // putting an entry. GetDeleted and GetMainWord give the same text as GetEntry. Index 0 is
  // already out of range in an empty list.
  const struct {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { two->GetEntry(-1); }, "trying to get data index -1 (Count = 2)"},
      {[&] { two->GetEntry(2); }, "trying to get data index 2 (Count = 2)"},
      {[&] { empty->GetEntry(0); }, "trying to get data index 0 (Count = 0)"},
      {[&] { two->PutEntry(5, nullptr); }, "Putting entry 5 (Count = 2)"},
      {[&] { two->GetMarcacao(3); }, "trying to get marcacao index 3 (Count = 2)"},
      {[&] { two->GetWordAsString(-1, 1); }, "trying to get row index -1 (Count = 2)"},
      {[&] { two->GetPrefix(2, 1); }, "trying to get row index 2 (Count = 2)"},
      {[&] { two->GetDeleted(7); }, "trying to get data index 7 (Count = 2)"},
      {[&] { two->GetMainWord(2); }, "trying to get data index 2 (Count = 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf<EAssertionFailed>(c.call), c.text);
}

TEST(BaseListStorage, InsertRemoveAndCapacityRaiseListErrors) {
  auto list = ListOf({u"a", u"b", u"c"});
  // Inserting at Count would append, so with three entries 4 is the first index refused, whereas
  // Remove already refuses 3. A capacity below the number of entries is refused, and so is
  // 134217728.
  const struct {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { list->Insert(-1, nullptr); }, "Inserting entry -1 (Count=3)"},
      {[&] { list->Insert(4, nullptr); }, "Inserting entry 4 (Count=3)"},
      {[&] { list->Remove(3); }, "Removing entry 3 (Count=3)"},
      {[&] { list->Remove(-1); }, "Removing entry -1 (Count=3)"},
      {[&] { list->SetCapacity(2); }, "NewCapacity 2"},
      {[&] { list->SetCapacity(134217728); }, "NewCapacity 134217728"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf<EListError>(c.call), c.text);
  // A refused call must leave the entries as they were.
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  const int capacity = list->Capacity();
  // Asking for the present capacity is allowed and changes nothing.
  list->SetCapacity(capacity);
  EXPECT_EQ(list->Capacity(), capacity);
}

TEST(BaseListStorage, InsertMovesUpAndRemoveMovesDown) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  auto* e = new TTestEntry(list.get(), true);
  e->SetAWordAsString(0, 1, u"x", true);
  EXPECT_EQ(list->Insert(4, e), 4);  // answers the former count
  // The qualified call takes e out of the list but leaves it alive, so the same entry can be
  // inserted again at 1.
  list->TCVBaseDataClass::Remove(4);  // the base does not free the entry
  // Again 4: Insert answers the count before the insertion, not the position used.
  EXPECT_EQ(list->Insert(1, e), 4);
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"a", u"x", u"b", u"c", u"d"}));
  EXPECT_EQ(list->IndexOf(e), 1);
  EXPECT_EQ(list->Find_an_Entry(e), e);
  list->Remove(1);
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(list->Find_an_Entry(e), nullptr);
}

TEST(BaseListStorage, PackKeepsTheOrderOfTheOthers) {
  auto list = ListOf({u"a", u"b", u"c", u"d", u"e"});
  // Both pointers are taken before their slots are set to null; afterwards the list could no
  // longer reach these entries to free them.
  TCVBaseListObject* b = list->GetEntry(1);
  TCVBaseListObject* d = list->GetEntry(3);
  list->PutEntry(1, nullptr);
  list->PutEntry(3, nullptr);
  delete b;
  delete d;
  // Closes the two empty slots and moves the remaining entries down in order.
  list->Pack();
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"a", u"c", u"e"}));
}

TEST(BaseListStorage, ClearEmptiesAndResetsCloudRange) {
  auto list = ListOf({u"a", u"b"});
  list->cloudData.lowest_frequency = 3;
  list->cloudData.highest_frequency = 9;
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  // The reset range has its low end at the largest 32-bit signed value and its high end at 0, so
  // the first positive frequency seen can replace both.
  EXPECT_EQ(list->cloudData.lowest_frequency, 2147483647);
  EXPECT_EQ(list->cloudData.highest_frequency, 0);
  // With no first entry to ask, the answer is -1.
  EXPECT_EQ(list->MainWordColumnOfFirstEntry(), -1);
}

// A list whose entries may be removed only when their frequency is odd.
class TOddRemovableList : public TTestList {
 public:
  // Stands in for lists that protect some of their entries from being removed.
  bool CanRemoveEntry(std::int32_t i) override { return Item(i)->freq % 2 != 0; }
};

// Which entries go is random, so only the count and the order can be checked. The words start in
// alphabetical order, so whatever is left must still be sorted.
TEST(BaseListStorage, RandomReduceKeepsRelativeOrder) {
  const std::vector<std::u16string> words{u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"};
  for (int n : {0, 1, 3, 5, 7, 8, 9}) {
    auto list = ListOf(words);
    list->ListModified = 0;
    list->RandomReduceTo(n);
    // A target of 0, or one not below the present 8, leaves the list whole and unmodified.
    const int expected = (n <= 0 || n >= 8) ? 8 : n;
    ASSERT_EQ(list->Count(), expected) << n;
    EXPECT_EQ(list->ListModified != 0, expected != 8) << n;
    std::vector<std::u16string> left = list->Words();
    EXPECT_TRUE(std::is_sorted(left.begin(), left.end())) << n;
    EXPECT_FALSE(list->ListBusy());
  }
}

TEST(BaseListStorage, RandomReduceStopsWhenNothingMoreCanGo) {
  auto list = CreateList<TOddRemovableList>();
  // Frequencies run from 0 to 5, so b, d and f have odd ones and may go, while a, c and e may not.
  // The target of 1 cannot be reached, and the reduction has to end instead of searching for ever.
  for (int i = 0; i < 6; ++i) list->AddWord(std::u16string(1, char16_t(u'a' + i)), i);
  list->RandomReduceTo(1);  // only 1, 3 and 5 may go: three stay
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"a", u"c", u"e"}));
  EXPECT_FALSE(list->ListBusy());
}

TEST(BaseListStorage, AddAWordEntrySetsTheWordAndCounts) {
  auto list = TTestList::Make();
  // Each AddAWordEntry adds one to this counter, so it starts from 0 here.
  list->lemma_entries_added = 0;
  EXPECT_EQ(list->AddAWordEntry(u"alpha"), 0);
  EXPECT_EQ(list->AddAWordEntry(u"beta"), 1);
  EXPECT_EQ(list->lemma_entries_added, 2);
  EXPECT_EQ(list->GetMainWord(1), u"beta");
  EXPECT_EQ(list->GetWordAsString(0, test::kWordColumn), u"alpha");
  // The column is asked of the first entry, and here it is column 1.
  EXPECT_EQ(list->MainWordColumnOfFirstEntry(), 1);
}

// --- private parts and flags ---------------------------------------------------------

TEST(BaseListPrivate, EntryWithoutPrivatePartReportsNothing) {
  // Reading must not create the private part. Every getter answers a default for an entry without
  // one, even for column 99, and the last check repeats the first to show that none of the calls
  // made it.
  auto list = ListOf({u"a"});
  TCVBaseListObject* e = list->GetEntry(0);
  EXPECT_FALSE(e->PrivateObjExists());
  EXPECT_EQ(list->GetSpecialFeatures(0), 0);
  EXPECT_FALSE(list->GetHasJoined(0));
  EXPECT_EQ(list->GetJoinCount(0), 0);
  EXPECT_EQ(list->GetMarcacao(0), 0);
  EXPECT_EQ(e->GetCategory(3), TStringTrueColumnAndColourRec{});
  EXPECT_EQ(e->GetCategory(99), TStringTrueColumnAndColourRec{});
  EXPECT_EQ(e->PrivateDetails(), TPrivateDetailsRec3{});
  EXPECT_EQ(list->GetExtraFontList(0), nullptr);
  EXPECT_FALSE(e->PrivateObjExists());
}

TEST(BaseListPrivate, SpecialFeatureBits) {
  // Each case changes one thing and expects exactly its own bit. A mark of 1 has a bit of its own,
  // while 2 and 7 share the later-mark bit. An empty private part sets nothing, nor does a
  // category with text but no colour.
  const struct {
    std::function<void(TCVBaseListObject&)> set;
    std::uint16_t flags;
  } cases[] = {
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists(); }, 0},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().joinlist.Add(nullptr); }, sf_has_joins},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.joined_elsewhere = 1; }, sf_joined_elsewhere},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.deleted = 1; }, sf_deleted},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.matched = 1; }, sf_matched},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().ExtraFontList.items.push_back({}); }, sf_extra_fonts},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.marcacao = 2; }, sf_later_mark},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.marcacao = 7; }, sf_later_mark},
      {[](TCVBaseListObject& e) { e.EnsurePrivateObjExists().fdetails.marcacao = 1; }, sf_first_mark},
      {[](TCVBaseListObject& e) { e.SetCategoryColour(255, 4); }, sf_coloured},
      {[](TCVBaseListObject& e) { e.SetCategoryString(u"noun", 4); }, 0},
      {[](TCVBaseListObject& e) { e.SetNotForSaving(true); }, sf_not_for_saving},
  };
  for (const auto& c : cases) {
    auto list = ListOf({u"a"});
    c.set(*list->GetEntry(0));
    EXPECT_EQ(list->GetSpecialFeatures(0), c.flags);
    // Takes the null join of the second case out before the entry is destroyed. Every case has
    // made the private part by now, so the pointer is not null.
    list->GetEntry(0)->PrivateObj()->joinlist.Clear();
  }
}

TEST(BaseListPrivate, FlagSettersMarkTheList) {
  auto list = ListOf({u"a", u"b"});
  list->ListModified = 0;
  EXPECT_TRUE(list->SetDeleted(1, true));
  list->SetMatched(0, true);
  list->SetMarcacao(0, 1);
  list->SetMarcacao(1, 2);
  list->SetMarcacao(1, 2);
  // The bits gather in ListModified: each kind of change adds its own and keeps the others.
  EXPECT_EQ(list->ListModified, lm_deleted | lm_matched | lm_marked);
  EXPECT_TRUE(list->GetDeleted(1));
  EXPECT_TRUE(list->GetMatched(0));
  // Counts marked entries, not calls. Entry 1 is marked twice but counted once, and clearing it
  // twice below takes off just one.
  EXPECT_EQ(list->MarcacoesExistentes, 2);
  list->SetMarcacao(1, 0);
  list->SetMarcacao(1, 0);
  EXPECT_EQ(list->MarcacoesExistentes, 1);
  // Unlike GetMarcacao, which raises an assertion for a bad index, the setter does nothing.
  list->SetMarcacao(5, 1);  // outside the list: ignored
  EXPECT_EQ(list->MarcacoesExistentes, 1);
}

TEST(BaseListPrivate, CategoriesPerTrueColumn) {
  auto list = ListOf({u"a"});
  TCVBaseListObject& e = *list->GetEntry(0);
  // An empty category text is not worth a private part, so none is made.
  e.SetCategoryString(u"", 4);
  EXPECT_FALSE(e.PrivateObjExists());
  e.SetCategoryString(u"noun", 4);
  e.SetCategoryColour(255, 4);
  e.SetCategoryColour(99, 6);
  // Replaces both the text and the colour that column 4 had.
  e.SetCategory({4, 17, u"verb"});
  EXPECT_EQ(e.GetCategory(4), (TStringTrueColumnAndColourRec{4, 17, u"verb"}));
  // The category text is followed directly by the colour number.
  EXPECT_EQ(list->CategoryAndColourString(0, 4), u"verb17");
  e.ClearCategoryColour(5);  // no annotation there
  EXPECT_EQ(e.GetCategory(6).colour, 99);
  // -1 clears the colour in every column, whereas 5 above touched nothing. The two annotations
  // stay and only their colours become 0.
  e.ClearCategoryColour(-1);
  EXPECT_EQ(e.GetCategory(4).colour, 0);
  EXPECT_EQ(e.GetCategory(6).colour, 0);
  EXPECT_EQ(e.PrivateObj()->annotations.Count(), 2);
}

TEST(BaseListPrivate, DetailsRecordGoldenBytes) {
  TPrivateDetailsRec3 d;
  // Nearly every field gets a value that shows its place and byte order in the stored record.
  // Numbers are stored low byte first, so colour 0x00FF8001 becomes 01 80 FF 00 and spareB 0xBEEF
  // becomes EF BE.
  d.version = 4;
  d.joined_elsewhere = 1;
  d.matched = 0;
  d.deleted = 1;
  d.marcacao = 2;
  d.to_v3_category_colour = 0x00FF8001;
  d.join_created_in_load = 1;
  d.not_for_saving = 0;
  d.spareB = 0xBEEF;
  d.spare[11] = 0x5A;
  const TPrivateDetailsRec3::Bytes golden = {4, 0, 0, 0, 1, 0, 1, 2, 0x01, 0x80, 0xFF, 0x00, 1, 0,
                                             0xEF, 0xBE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A};
  EXPECT_EQ(d.ToBytes(), golden);
  EXPECT_EQ(TPrivateDetailsRec3::FromBytes(golden), d);
  // An old layout stored only the first 8 bytes.
  const TPrivateDetailsRec3 head = TPrivateDetailsRec3::FromBytes(std::span(golden).first(8));
  // marcacao is the last of the first eight bytes, so it survives. Fields beyond the stored part
  // read as 0.
  EXPECT_EQ(head.marcacao, 2);
  EXPECT_EQ(head.to_v3_category_colour, 0);
  EXPECT_EQ(head.spareB, 0);
}

TEST(BaseListPrivate, JoinedFrequenciesAsArray) {
  auto list = ListOf({u"head", u"x", u"y", u"z"});
  list->Item(1)->freq = 5;
  list->Item(2)->freq = 9;
  list->Item(3)->freq = 2;
  TJoinlist joins;
  for (int i = 1; i <= 3; ++i) joins.Add(list->GetEntry(i));
  // A head of 0 is left out; otherwise it comes first. A limit of 0 or -1 means no limit. A limit
  // above the number of values pads with zeros, and a smaller one keeps the highest, largest
  // first: 7, 5, 9, 2 cut to two gives 9, 7. When the limit fits exactly, the order stays as it
  // was.
  const struct {
    int head;
    int max_allowed;
    std::vector<std::int32_t> values;
  } cases[] = {
      {0, 0, {5, 9, 2}},        {7, 0, {7, 5, 9, 2}},       {0, 5, {5, 9, 2, 0, 0}},
      {7, 2, {9, 7}},           {0, 3, {5, 9, 2}},          {0, -1, {5, 9, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(joins.AsArrayOfIntegers(c.head, c.max_allowed), c.values) << c.head << "/" << c.max_allowed;
}

TEST(BaseListPrivate, JoinsReadWithTheHeadAreOwnedByIt) {
  auto list = ListOf({u"head"});
  // This entry is never added to the list, so only the head that takes it as a join can free it.
  auto* joined = new TTestEntry(list.get(), true);
  list->GetEntry(0)->AddPrivateJoinInstance(joined);  // freed with the head (checked by the sanitizer build)
  EXPECT_TRUE(list->GetEntry(0)->PrivateDetails().join_created_in_load);
  EXPECT_EQ(list->GetSpecialFeatures(0), sf_has_joins);
}

// --- text mode -----------------------------------------------------------------------------

TEST(BaseListText, StoredTextsFollowTheListsCodePage) {
  auto list = TTestList::Make(false, 1251);
  // In code page 1251 the byte C0 is the Cyrillic capital A, U+0410.
  const char cyrillic_a[] = "\xC0";
  EXPECT_EQ(list->PointerToWideString(cyrillic_a), u"\u0410");
  EXPECT_EQ(list->PointerToWideString(nullptr), u"");
  list->AddWord(u"\u0416\u0443\u043A");  // stored as bytes of 1251
  // The stored word is an untyped pointer; in a single-byte list it points to char, hence the
  // cast.
  EXPECT_STREQ(static_cast<const char*>(list->Item(0)->word), "\xC6\xF3\xEA");
  EXPECT_EQ(list->Word(0), u"\u0416\u0443\u043A");
  EXPECT_TRUE(list->FirstCharIsUpperCase(list->Item(0)->word));
  // E6 is the small form of the letter stored as C6, so the case test has to follow the code page
  // as well.
  EXPECT_FALSE(list->FirstCharIsUpperCase("\xE6"));
}

TEST(BaseListText, ReverseInPlaceBothModes) {
  auto wide = TTestList::Make(true);
  // Writable arrays, because the text is turned round where it stands. The emoji takes two UTF-16
  // units, which must keep their own order; reversing unit by unit would leave a broken pair.
  char16_t w[] = u"ab\U0001F600c";
  wide->ReverseInPlace(w);
  EXPECT_EQ(std::u16string(w), u"c\U0001F600ba");
  auto ansi = TTestList::Make(false);
  char a[] = "abc";
  ansi->ReverseInPlace(a);
  EXPECT_STREQ(a, "cba");
}

TEST(BaseListText, ConvertToUnicodeConvertsOnceOnly) {
  // The text must stay the same through the conversion, which only works if the bytes are read as
  // 1251.
  auto list = ListOf({u"\u0416\u0443\u043A", u"\u0430"}, false, 1251);
  list->ConvertToUnicode();
  EXPECT_TRUE(list->OperatingInUnicode());
  EXPECT_EQ(list->Word(0), u"\u0416\u0443\u043A");
  list->ConvertToUnicode();  // already UTF-16: nothing changes
  EXPECT_EQ(list->Words(), (std::vector<std::u16string>{u"\u0416\u0443\u043A", u"\u0430"}));
}

TEST(BaseListText, PreMergeChecksConvertTheSingleByteList) {
  // Run both ways round, so the single-byte list is once the one merged into and once the one
  // being merged.
  for (bool this_is_unicode : {true, false}) {
    auto a = ListOf({u"b", u"a"}, this_is_unicode);
    auto b = ListOf({u"d", u"c"}, !this_is_unicode);
    EXPECT_TRUE(a->DonePreMergeChecks(b.get()));
    EXPECT_TRUE(a->OperatingInUnicode());
    EXPECT_TRUE(b->OperatingInUnicode());
    // Room for the two entries of each list. The checks only prepare the merge; b still has its
    // words below.
    EXPECT_EQ(a->Capacity(), 4);
    // Both lists share the alphabetical order settings: neither is re-sorted.
    EXPECT_EQ(a->Words(), (std::vector<std::u16string>{u"b", u"a"}));
    EXPECT_EQ(b->Words(), (std::vector<std::u16string>{u"d", u"c"}));
  }
  // Different main orders: both are sorted alphabetically first.
  auto a = ListOf({u"b", u"a"});
  auto b = ListOf({u"d", u"c"});
  // The main order of b is now by frequency and no longer agrees with that of a.
  b->Set1Sort(0, test::kFreqColumn);
  EXPECT_TRUE(a->DonePreMergeChecks(b.get()));
  EXPECT_EQ(a->Words(), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(b->Words(), (std::vector<std::u16string>{u"c", u"d"}));
}

TEST(BaseListText, PositionalComparisonBothModes) {
  // The pattern may have to stand at the start, at the end or, with neither flag, anywhere. With
  // both flags set, a match at the start is enough. is_number ignores the pattern and asks for a
  // digit in the text, so route66 matches zzz and route does not match 6. A text shorter than the
  // pattern never matches.
  const struct {
    const char* text;
    const char* pattern;
    bool at_start, at_end, is_number;
    bool match;
  } cases[] = {
      {"reading", "read", true, false, false, true},   {"reading", "ing", true, false, false, false},
      {"reading", "ing", false, true, false, true},    {"reading", "read", false, true, false, false},
      {"in", "ing", false, true, false, false},        {"reading", "adi", false, false, false, true},
      {"reading", "xyz", false, false, false, false},  {"reading", "read", true, true, false, true},
      {"route66", "zzz", false, false, true, true},    {"route", "6", false, false, true, false},
      {"re", "read", true, false, false, false},
  };
  for (const auto& c : cases) {
    const std::u16string wt = WideFromAscii(c.text);
    const std::u16string wp = WideFromAscii(c.pattern);
    // Like a comparison, these functions answer 0 for a match. The single-byte and wide forms
    // share the table and must agree.
    EXPECT_EQ(ComparePosAnsi(c.text, c.pattern, c.at_start, c.at_end, c.is_number) == 0, c.match)
        << c.text << " " << c.pattern;
    EXPECT_EQ(ComparePosWide(wt.c_str(), wp.c_str(), c.at_start, c.at_end, c.is_number) == 0, c.match)
        << c.text << " " << c.pattern;
  }
  // A null text or pattern answers 1, no match, even when only a digit is asked for.
  EXPECT_EQ(ComparePosWide(nullptr, u"a", false, false, false), 1);
  EXPECT_EQ(ComparePosAnsi("a", nullptr, false, false, true), 1);
}

TEST(BaseListText, LocaleChangeMarksTheList) {
  auto list = TTestList::Make();
  list->ListModified = 0;
  // The list already has this locale, so setting it again must not mark the list as changed.
  list->SetLCID(1033);
  EXPECT_EQ(list->ListModified, 0);
  list->SetLCID(1049);
  EXPECT_EQ(list->ListModified, lm_locale);
  EXPECT_EQ(list->GetLCID(), 1049u);
}

TEST(BaseListText, CanEditOnlyEditableHeadings) {
  auto list = TTestList::Make();
  grid_head_type32 h;
  list->GridHeadings()->AddOne(h);
  // The same heading is changed and added again. The first one stays uneditable, so the list holds
  // its own copy.
  h.SetEditable(1);
  list->GridHeadings()->AddOne(h);
  // CanEdit does more than answer: it records the column as the one being edited, or -1 when it
  // refuses. Column 2 has no heading and is refused without an exception.
  EXPECT_FALSE(list->CanEdit(0));
  EXPECT_EQ(list->ColumnBeingEdited(), -1);
  EXPECT_TRUE(list->CanEdit(1));
  EXPECT_EQ(list->ColumnBeingEdited(), 1);
  EXPECT_FALSE(list->CanEdit(2));
  EXPECT_EQ(list->ColumnBeingEdited(), -1);
}

}  // namespace
}  // namespace cv7
