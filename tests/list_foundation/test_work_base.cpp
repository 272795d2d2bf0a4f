// The lemma, match and stop-capable list: the current tool's lists applied
// through the lemmatiser, duplicates, merging, shares of a total and the
// list stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "list_foundation/work_base.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/search_word_items.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "test_entry.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using test::kWordColumn;
using test::TTestEntry;

// An entry that duplicates another with the same word.
class TDupEntry : public TTestEntry {
 public:
  using TTestEntry::TTestEntry;
  // Compares the words as text, so entries with different frequencies still count as duplicates.
  bool Duplicates(TCVBaseListObject* Another, bool use_Unicode) override {
    return MainWordOnly(use_Unicode) == Another->MainWordOnly(use_Unicode);
  }
};

// A small word list (word and frequency) on the lemma-capable list.
class TLmcList : public TCVBaseLemmaMatchCapableList {
 public:
  // The sort starts with no comparison of its own. Only the find comparison and the positional
  // test are set here, as member pointers, because the word sits in TTestEntry and the base list
  // knows only TCVBaseListObject.
  explicit TLmcList(bool unicode = true)
      : TCVBaseLemmaMatchCapableList(nullptr, &NewEntryOf<TDupEntry>, 0, unicode, 1252, 1033, 0, 0) {
    CompareWordsFunct = SortCompare(&TLmcList::CompareWordForFind);
    FindWordPosFunct = FindWordPos(&TLmcList::PositionTest);
  }
  // Emptied here while the object is still a TLmcList. Once this destructor has ended, virtual
  // calls no longer reach the overrides below.
  ~TLmcList() override { ClearButNotGridHeadings(); }

  static std::unique_ptr<TLmcList> Make(std::initializer_list<std::pair<const char16_t*, int>> words = {},
                                        bool unicode = true) {
    auto list = CreateList<TLmcList>(unicode);
    // Words are appended in the order given and nothing sorts them, which the merge test relies
    // on.
    for (const auto& [w, f] : words) list->AddWord(w, f);
    return list;
  }

  // The pointer is fetched before the base closes the slot and freed afterwards, since the base
  // Remove does not free entries. A bad index gives a null pointer here, so GetEntry is not asked
  // for it and the base Remove deals with the index itself.
  void Remove(std::int32_t index) override {
    TCVBaseListObject* e = (index >= 0 && index < Count()) ? GetEntry(index) : nullptr;
    TCVBaseDataClass::Remove(index);
    delete e;
  }
  // Only describes the order (first level on the word column, alphabetical, ascending). It moves
  // no entries.
  void EnsureAlphabeticalAscendingSort() override {
    Set1Sort(0, kWordColumn);
    SetMainSortAlphabetical(true);
    SetSortAscends(0, true);
  }
  // The base records the column first, then the matching comparison is stored. Levels from
  // kSortLevels up must not touch mainsorts, and a column other than the word column gets a null
  // comparison, because this list can compare words only.
  void Set1Sort(Byte index, std::int16_t Value) override {
    TCVBaseDataClass::Set1Sort(index, Value);
    if (index >= kSortLevels) return;
    CVSortSettings.mainsorts[index] = Value == kWordColumn ? SortCompare(&TLmcList::CompareWord) : nullptr;
  }
  // Remembers the word of the entry that CompareWord will measure others against, but only when
  // this sort stage is on the word column. Must run before CompareWord.
  void SetBase(TCVBaseListObject* entry, Byte stage) override {
    if (CVSortSettings.true_column_sort_nums[stage] == kWordColumn) base_word = static_cast<TTestEntry*>(entry)->word;
  }
  // The item comes first and the base word second, so the sign tells where the item stands
  // relative to the base. Locale, code page and flags are the list's own.
  std::int32_t CompareWord(TCVBaseListObject* item) {
    return comparefunct(GetLCID(), Codepage, static_cast<TTestEntry*>(item)->word, base_word, CompareFlags());
  }
  // The search key is base_compare_pointer, not base_word, so a lookup and a sort each have their
  // own reference word.
  std::int32_t CompareWordForFind(TCVBaseListObject* item) {
    return CompareWithFindBase(static_cast<TTestEntry*>(item)->word, base_compare_pointer);
  }
  std::int32_t PositionTest(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number) {
    return PosWordComparison(static_cast<TTestEntry*>(item)->word, at_start, at_end, is_number);
  }

  // The index answered by AddAWordEntry is used at once to reach the new entry and set its
  // frequency.
  std::int32_t AddWord(WideView w, std::int32_t freq) {
    const std::int32_t i = AddAWordEntry(w);
    static_cast<TTestEntry*>(GetEntry(i))->freq = freq;
    return i;
  }
  WideString Word(std::int32_t i) const { return GetEntry(i)->MainWordOnly(OperatingInUnicode()); }
  std::vector<WideString> Words() const {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < Count(); ++i) out.push_back(Word(i));
    return out;
  }
  // A plain scan that needs no sorted list. The comparison is exact, so case counts: GO and go are
  // different here even where the lemma and match code treats them as equal. Answers the first
  // hit, or -1.
  std::int32_t IndexOfWord(WideView w) const {
    for (std::int32_t i = 0; i < Count(); ++i)
      if (Word(i) == w) return i;
    return -1;
  }
  // The flag is a pointer to one of the base getters, such as GetMatched. The answer is a set of
  // words, so expected values need no order, and equal words fall together.
  std::set<WideString> WordsWhere(bool (TCVBaseDataClass::*flag)(std::int32_t) const) const {
    std::set<WideString> out;
    for (std::int32_t i = 0; i < Count(); ++i)
      if ((this->*flag)(i)) out.insert(Word(i));
    return out;
  }

  // Borrowed from the entry last given to SetBase and not copied, so that entry must outlive the
  // comparisons. Null until then.
  const void* base_word = nullptr;
};

constexpr Byte kTool = 0;

// Lists written to a private folder and loaded for tool 0; every list and
// setting the tests change is put back.
class WorkBase : public ::testing::Test {
 protected:
  // The tool number and panic_mode are global, so a value left by another test would change what
  // the list calls do.
  void SetUp() override {
    SetCurrentTool(kTool);
    panic_mode = 0;
  }
  // Loaded lists and settings are shared by the whole process. The match words are not reset here;
  // the test that sets them empties them itself.
  void TearDown() override {
    DropAllLemmatiserLists();
    SetMatchBasis(kTool, 0);
    SetDisplayWordsPerMillion(0);
    panic_mode = 0;
  }
  // The file is named after its kind, so loading the same kind again overwrites the earlier text.
  // A failed assertion here ends only this helper, and the calling test goes on.
  void Load(Byte kind, const std::string& text) {
    const fs::path p = dir_ / ("list" + std::to_string(kind) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadedOne opens it.
    std::ofstream(p, std::ios::binary) << text;
    ASSERT_TRUE(LoadedOne(kTool, Utf8ToUtf16(p.string()), kind, nullptr, nullptr, 1033, 0, 0));
  }
  // Nine words, deliberately unsorted. The tests depend on the numbers: going 3 and goes 1 make 4
  // under GO, the 10 and banana 1 make 11 stop tokens, and r2d2 is the one word with digits.
  static std::unique_ptr<TLmcList> Sample() {
    return TLmcList::Make({{u"going", 3}, {u"goes", 1}, {u"sing", 4}, {u"singing", 2}, {u"cat", 5},
                           {u"banana", 1}, {u"unhappy", 2}, {u"r2d2", 1}, {u"the", 10}});
  }

  // Must stay declared before dir_, because members are initialised in order of declaration and
  // dir_ reads its path.
  TestFolder folder_{"work_base"};
  fs::path dir_ = folder_.Path();
};

// SING in the lemma list finds the existing sing, so case is ignored and no entry is made for it.
// GO has no entry, so one is added: 9 + 1 = 10.
TEST_F(WorkBase, LemmasJoinVariantsIntoPresentAndNewHeads) {
  Load(kLemmaListKind, "GO -> going, goes\nSING -> singing\nDOG -> dogs, dogged\n");
  auto list = Sample();
  list->CheckLemmas(false);

  // A head with an absent variant adds nothing; the absent head GO is added
  // once with both variants joined into it, and the list is sorted again.
  EXPECT_EQ(list->lemma_entries_added, 1);
  EXPECT_EQ(list->Count(), 10);
  EXPECT_EQ(list->IndexOfWord(u"DOG"), -1);
  // Order is judged by Compare2Strings, as plain code-unit order would want GO before banana,
  // capitals having lower codes.
  const auto words = list->Words();
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end(), [](const WideString& a, const WideString& b) {
    return Compare2Strings(a, b) < 0;
  }));
  const std::int32_t go = list->IndexOfWord(u"GO");
  ASSERT_GE(go, 0);
  EXPECT_EQ(list->GetJoinCount(go), 2);
  // going 3 + goes 1 = 4.
  EXPECT_EQ(list->GetTotalJoinedFrequency(go), 4);
  EXPECT_EQ(list->GetJoinCount(list->IndexOfWord(u"sing")), 1);
  EXPECT_EQ(list->WordsWhere(&TCVBaseDataClass::GetJoinedElsewhere),
            (std::set<WideString>{u"going", u"goes", u"singing"}));
  // The working list of heads to add must be empty once they have gone into the list.
  EXPECT_EQ(list->TempLemmaAddList.Count(), 0);
}

// Of the three stop words, the and Banana are found, the second despite its capital, while nowhere
// adds nothing. That gives 2 types, 10 + 1 = 11 tokens and 9 - 2 = 7 entries left. A single undo
// brings both words back.
TEST_F(WorkBase, StopsAreCountedZappedAndUndoable) {
  Load(kStopListKind, "the\nBanana\nnowhere\n");
  auto list = Sample();
  list->CheckStops();
  EXPECT_EQ(list->stoplist_types, 2);
  EXPECT_EQ(list->stoplist_tokens, 11);
  EXPECT_EQ(list->Count(), 7);
  EXPECT_EQ(list->IndexOfWord(u"the"), -1);
  EXPECT_EQ(list->IndexOfWord(u"banana"), -1);

  ASSERT_TRUE(list->Undo());
  EXPECT_EQ(list->Count(), 9);
  EXPECT_GE(list->IndexOfWord(u"the"), 0);

  // Asks the loaded stop list directly, without a word list. One stop word among several is
  // enough, and an empty text holds none.
  EXPECT_TRUE(ContainsAStopListWord(u"the cat"));
  EXPECT_FALSE(ContainsAStopListWord(u"cat sat"));
  EXPECT_FALSE(ContainsAStopListWord(u""));
}

// The star sets where the text must occur: *ing at the end, un* at the start, *an* anywhere. A
// bare # takes words containing a digit, and CAT needs the whole word but ignores case. Patterns
// on separate lines add their matches together.
TEST_F(WorkBase, MatchPatternsMarkTheirEntries) {
  struct Case {
    const char* pattern;
    std::set<WideString> matched;
  };
  const Case cases[] = {
      {"*ing", {u"going", u"sing", u"singing"}},
      {"un*", {u"unhappy"}},
      {"*an*", {u"banana"}},
      {"#", {u"r2d2"}},
      {"CAT", {u"cat"}},
      {"absent", {}},
      {"*ing\nun*", {u"going", u"sing", u"singing", u"unhappy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Load(kMatchListKind, c.pattern);
    // A new list for each case, so marks from the previous pattern cannot be counted again.
    auto list = Sample();
    EXPECT_EQ(list->CheckMatches(kTagMarkAnyMatches), static_cast<std::int32_t>(c.matched.size()));
    EXPECT_EQ(list->fmatch_action, kMatchActionMark);
    EXPECT_EQ(list->WordsWhere(&TCVBaseDataClass::GetMatched), c.matched);
    // Marking must leave the deleted flags alone.
    EXPECT_TRUE(list->WordsWhere(&TCVBaseDataClass::GetDeleted).empty());
  }
}

TEST_F(WorkBase, MatchActionsDeleteKeepAndClear) {
  Load(kMatchListKind, "*ing\n");
  const std::set<WideString> ing{u"going", u"sing", u"singing"};
  // The six sample words that do not end in ing, worked out from the sample so the two sets stay
  // complementary.
  std::set<WideString> others;
  for (const auto& w : Sample()->Words())
    if (!ing.count(w)) others.insert(w);

  auto deleting = Sample();
  EXPECT_EQ(deleting->CheckMatches(kTagDeleteAllMatched), 3);
  EXPECT_EQ(deleting->WordsWhere(&TCVBaseDataClass::GetDeleted), ing);

  // Keep only the matches: every other entry flagged deleted, and undoing
  // every step restores the flags.
  auto keeping = Sample();
  // The answer is still the number of matches, 3, although the six other entries are the ones
  // flagged.
  EXPECT_EQ(keeping->CheckMatches(kTagDeleteAllUnmatched), 3);
  EXPECT_EQ(keeping->WordsWhere(&TCVBaseDataClass::GetDeleted), others);
  while (keeping->CanUnDo()) ASSERT_TRUE(keeping->Undo());
  EXPECT_TRUE(keeping->WordsWhere(&TCVBaseDataClass::GetDeleted).empty());

  auto clearing = Sample();
  clearing->CheckMatches(kTagMarkAnyMatches);
  // Clearing finds no matches to report, so it answers 0 while removing the earlier marks.
  EXPECT_EQ(clearing->CheckMatches(kTagClearAllMatches), 0);
  EXPECT_TRUE(clearing->WordsWhere(&TCVBaseDataClass::GetMatched).empty());
}

TEST_F(WorkBase, MatchWordsAsSearchWordsMarkWhatTheSyntaxFinds) {
  // With basis 1 the patterns come from the match words set for the tool, read by the search-word
  // syntax, and not from a loaded list file.
  SetMatchBasis(kTool, 1);
  struct Case {
    const char16_t* match_words;
    std::set<WideString> matched;
  };
  const Case cases[] = {
      {u"*ing", {u"going", u"sing", u"singing"}},
      {u"sing*/CAT", {u"sing", u"singing", u"cat"}},
      {u"r#d#", {u"r2d2"}},
      {u"?oes", {u"goes"}},
      {u"the", {u"the"}},
      {u"", {}},
      {u"sing~", {}},  // refused by the syntax: nothing matches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.match_words));
    SetMatchFiftyWidechar(kTool, c.match_words);
    auto list = Sample();
    EXPECT_EQ(list->CheckMatches(kTagMarkAnyMatches), static_cast<std::int32_t>(c.matched.size()));
    EXPECT_EQ(list->fmatch_basis, 1);
    EXPECT_EQ(list->WordsWhere(&TCVBaseDataClass::GetMatched), c.matched);
  }
  SetMatchFiftyWidechar(kTool, u"");
}

// The pattern s* fits sing and singing. With sing flagged deleted, only singing is left, and the
// values answered are positions in the list.
TEST_F(WorkBase, ItemsWhichMatchPassOverDeletedEntries) {
  auto list = Sample();
  TSearchWordItems sw({u'*', u'?', u'^', u'/', u'#', u'~'}, 1033);
  ASSERT_TRUE(sw.AddedSearchWords(u"s*"));
  const std::int32_t sing = list->IndexOfWord(u"sing");
  list->SetDeleted(sing, true);
  const auto found = list->ItemsWhichMatch(&sw, 1033, kWordColumn, true);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->GetAValue(0), list->IndexOfWord(u"singing"));
  // Null search words give an empty result, not a null pointer.
  EXPECT_EQ(list->ItemsWhichMatch(nullptr, 1033, kWordColumn, true)->Count(), 0);
  // The last argument narrows the result to entries whose word is exactly sing, so singing is left
  // out although it fits s*.
  const auto breakdown = list->ItemsWhichMatchBreakdown(&sw, 1033, kWordColumn, kWordColumn, u"sing");
  EXPECT_EQ(breakdown->Values(), std::vector<std::int32_t>{sing});  // deleted entries included
}

TEST(WorkBaseTags, TagToMatchAction) {
  EXPECT_EQ(TagToMatchAction(kTagMarkAnyMatches), kMatchActionMark);
  EXPECT_EQ(TagToMatchAction(kTagDeleteAllMatched), kMatchActionDelete);
  EXPECT_EQ(TagToMatchAction(kTagDeleteAllUnmatched), kMatchActionKeepOnly);
  EXPECT_EQ(TagToMatchAction(kTagClearAllMatches), kMatchActionClear);
  // A plain 1 gives the mark action too.
  EXPECT_EQ(TagToMatchAction(1), kMatchActionMark);
}

// The first entry of a run stays and the later ones are flagged, not taken out: c, c, c at
// positions 2 to 4 flags 3 and 4. The answer is the number flagged.
TEST_F(WorkBase, RemoveDuplicatesFlagsNeighbouringRunsWithUndo) {
  struct Case {
    std::vector<const char16_t*> words;
    std::vector<std::int32_t> flagged;
  };
  const Case cases[] = {
      {{u"a", u"b", u"c", u"c", u"c", u"d"}, {3, 4}},
      {{u"x", u"x", u"y", u"y"}, {1, 3}},
      {{u"x", u"y", u"x"}, {}},  // only neighbours count
      {{u"a"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    auto list = TLmcList::Make();
    for (const char16_t* w : c.words) list->AddWord(w, 1);
    std::vector<std::int32_t> reported;
    EXPECT_EQ(list->RemoveDuplicates([&](std::int32_t p, std::int32_t) { reported.push_back(p); }),
              static_cast<std::int32_t>(c.flagged.size()));
    std::vector<std::int32_t> flagged;
    for (std::int32_t i = 0; i < list->Count(); ++i)
      if (list->GetDeleted(i)) flagged.push_back(i);
    EXPECT_EQ(flagged, c.flagged);
    // The busy state must be released even for an empty list.
    EXPECT_FALSE(list->ListBusy());
    while (list->CanUnDo()) ASSERT_TRUE(list->Undo());
    EXPECT_TRUE(list->WordsWhere(&TCVBaseDataClass::GetDeleted).empty());
  }

  auto stopped = TLmcList::Make({{u"c", 1}, {u"c", 1}});
  // With panic_mode at 2 the pass stops before flagging anything, so two equal words still give 0.
  // The null callback is accepted.
  panic_mode = 2;
  EXPECT_EQ(stopped->RemoveDuplicates(nullptr), 0);
}

TEST_F(WorkBase, MergeMovesEveryEntryAndItsJoins) {
  auto a = TLmcList::Make({{u"pear", 1}, {u"apple", 2}});
  auto b = TLmcList::Make({{u"kiwi", 3}, {u"fig", 4}});
  // kiwi takes fig as a join and is then deleted with undo, so b brings a join and an undo history
  // into the merge.
  ASSERT_TRUE(b->Join(0, 1, false));
  b->SetDeletedWithUndo(0, true);

  // Both lists are in the same order, so this one is not re-sorted; the
  // merged entries follow in their own order.
  EXPECT_TRUE(a->MergeWith(b.get()));
  EXPECT_EQ(a->Words(), (std::vector<WideString>{u"pear", u"apple", u"kiwi", u"fig"}));
  EXPECT_EQ(b->Count(), 0);
  // The undo steps of b refer to entries that now belong to a, so they must be gone.
  EXPECT_FALSE(b->CanUnDo());
  for (std::int32_t i = 0; i < a->Count(); ++i) EXPECT_EQ(a->GetEntry(i)->Parent, a.get());
  // a held two entries, so kiwi lands at 2 with its join intact. The joined entry must name a as
  // its parent as well.
  EXPECT_EQ(a->GetJoinCount(2), 1);
  EXPECT_EQ(a->GetEntry(2)->OwnJoinlist()->items[0]->Parent, a.get());
  EXPECT_FALSE(a->MergeWith(nullptr));
}

TEST_F(WorkBase, AsPercentOrPPMOfTotal) {
  struct Case {
    std::uint8_t setting;
    Single expected;
  };
  // 5 of 200 is 2.5 per hundred, 25 per thousand and 25000 per million. Another setting, such as
  // 7, gives the raw 5.
  const Case cases[] = {{0, 2.5f}, {1, 25.0f}, {2, 25000.0f}, {7, 5.0f}};
  auto list = TLmcList::Make();
  for (const Case& c : cases) {
    SetDisplayWordsPerMillion(c.setting);
    EXPECT_FLOAT_EQ(list->AsPercentOrPPMOfTotal(5, 200), c.expected) << int{c.setting};
    // A total of 0 cannot be divided by, so the raw value comes back whatever the setting.
    EXPECT_EQ(list->AsPercentOrPPMOfTotal(5, 0), 5.0f);
  }
}

TEST_F(WorkBase, StreamRoundTripOfEntriesAfterTheBaseBlocks) {
  auto list = TLmcList::Make({{u"pear", 1}, {u"apple", 2}, {u"fig", 3}});
  // The order becomes apple, fig, pear, so indexes 0 and 1 below are apple and fig, and 2 is pear.
  list->DoAlphabeticalAscendingSort();
  ASSERT_TRUE(list->Join(0, 1, false));  // apple <- fig
  list->SetMatched(2, true);

  TMemoryStream whole;
  ASSERT_TRUE(list->SaveToStream(whole));
  TMemoryStream base;
  // The qualified call skips the override and writes the base blocks alone, so the whole stream
  // can be checked as those bytes followed by the entries block.
  ASSERT_TRUE(list->TCVBaseDataClass::SaveToStream(base));
  TMemoryStream entries;
  ASSERT_TRUE(list->SaveEntriesBlock(entries));
  std::vector<std::uint8_t> expected = base.Bytes();
  expected.insert(expected.end(), entries.Bytes().begin(), entries.Bytes().end());
  EXPECT_EQ(whole.Bytes(), expected);
  // After the sort settings: the text-mode byte (UTF-16) and a spare zero.
  const std::size_t mode = base.Bytes().size() + TSortSettings::Bytes{}.size();
  ASSERT_GT(whole.Bytes().size(), mode + 1);
  EXPECT_EQ(whole.Bytes()[mode], 1);
  EXPECT_EQ(whole.Bytes()[mode + 1], 0);

  auto back = TLmcList::Make();
  TMemoryStream in(whole.Bytes());
  ASSERT_TRUE(back->ReadFromStream(in));
  EXPECT_EQ(back->Words(), list->Words());
  EXPECT_EQ(back->GetJoinCount(0), 1);
  EXPECT_TRUE(back->GetMatched(2));
  // The order read back must count as valid, so the list need not be sorted again.
  EXPECT_TRUE(back->OrderValid());
  // Writing what was read and reading it again changes nothing more.
  TMemoryStream again;
  ASSERT_TRUE(back->SaveToStream(again));
  auto third = TLmcList::Make();
  TMemoryStream third_in(again.Bytes());
  ASSERT_TRUE(third->ReadFromStream(third_in));
  TMemoryStream third_out;
  ASSERT_TRUE(third->SaveToStream(third_out));
  EXPECT_EQ(third_out.Bytes(), again.Bytes());

  // Three bytes short. A false answer and EReadError both count as refusing the stream.
  TMemoryStream cut(std::vector<std::uint8_t>(whole.Bytes().begin(), whole.Bytes().end() - 3));
  auto broken = TLmcList::Make();
  bool ok = true;
  try {
    ok = broken->ReadFromStream(cut);
  } catch (const EReadError&) {
    ok = false;
  }
  EXPECT_FALSE(ok);
}

// An empty name, a missing file and a file that is not an archive all answer 0 and raise nothing.
TEST_F(WorkBase, ZipArchiveFileCountOfMissingOrPlainFiles) {
  EXPECT_EQ(ZipArchiveFileCount(u""), 0);
  EXPECT_EQ(ZipArchiveFileCount(Utf8ToUtf16((dir_ / "none.zip").string())), 0);
  const fs::path plain = dir_ / "plain.zip";
  std::ofstream(plain, std::ios::binary) << "not a zip";
  EXPECT_EQ(ZipArchiveFileCount(Utf8ToUtf16(plain.string())), 0);
}

}  // namespace
}  // namespace cv7
