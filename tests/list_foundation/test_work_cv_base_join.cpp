// Joining, marking, matching, deleting, zapping, undo and categories of the
// base list. The sanitizer build runs these too: every sequence that frees
// entries must leave no dangling entry and free nothing twice.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "list_foundation/colour_categorising.h"
#include "list_foundation/undo_list.h"
#include "list_foundation/work_cv_base.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "test_entry.h"

namespace cv7 {
namespace {

using test::kFreqColumn;
using test::kWordColumn;
using test::TTestEntry;
using test::TTestList;

// Frequencies follow the order of the words: the first gets 1, the second 2, and so on. The tests
// count on this, so a sort on frequency downwards reverses a list made here.
std::unique_ptr<TTestList> ListOf(std::vector<std::u16string> words) {
  auto list = TTestList::Make();
  std::int32_t f = 1;
  for (const auto& w : words) list->AddWord(w, f++);
  return list;
}

// Repeats and order go in as given. JoinARange below needs both: its first index is the head, and
// a repeated index is the case under test.
TCVLongintList Indexes(std::initializer_list<std::int32_t> values) {
  TCVLongintList l;
  for (auto v : values) l.AddOne(v);
  return l;
}

// Looks a word up by its present position, since sorts, zaps and undo move entries about. The
// first match wins. The helpers below pass the result on unchecked, so the word must be in the
// list.
std::int32_t At(const TTestList& list, std::u16string_view word) {
  for (std::int32_t i = 0; i < list.Count(); ++i)
    if (list.Word(i) == word) return i;
  return -1;
}

// The words joined into the entry holding `word`.
std::vector<WideString> JoinsOf(const TTestList& list, std::u16string_view word) {
  // An entry that never had a join list and one whose list is empty both give an empty result. The
  // names come out in join order, which several tests compare exactly.
  std::vector<WideString> out;
  const TJoinlist* j = list.GetEntry(At(list, word))->OwnJoinlist();
  if (j)
    for (auto* e : j->items) out.push_back(static_cast<TTestEntry*>(e)->MainWordOnly(true));
  return out;
}

bool Joined(const TTestList& list, std::u16string_view word) { return list.GetJoinedElsewhere(At(list, word)); }

using Words = std::vector<WideString>;

// --- joining ---------------------------------------------------------------------

TEST(BaseListJoin, RefusedJoinsChangeNothing) {
  // Each case gets a fresh list a, b, c, d at 0 to 3. Join takes the destination first and the
  // source second.
  const struct {
    const char* what;
    std::function<void(TTestList&)> prepare;
    std::int32_t dest, src;
  } cases[] = {
      {"into itself", [](TTestList&) {}, 0, 0},
      {"destination outside", [](TTestList&) {}, 4, 1},
      {"source outside", [](TTestList&) {}, 0, -1},
      {"source joined elsewhere", [](TTestList& l) { ASSERT_TRUE(l.Join(2, 1, false)); }, 0, 1},
      {"destination joined elsewhere", [](TTestList& l) { ASSERT_TRUE(l.Join(2, 0, false)); }, 0, 3},
      {"destination among the source's joins",
       [](TTestList& l) {
         // a is joined into b, then a's flag is cleared by hand. The refusal of b into a therefore
         // cannot come from the flag and has to come from finding a among b's joins.
         ASSERT_TRUE(l.Join(1, 0, false));
         l.GetEntry(0)->PrivateObj()->fdetails.joined_elsewhere = 0;
       },
       0, 1},
  };
  for (const auto& c : cases) {
    auto list = ListOf({u"a", u"b", u"c", u"d"});
    c.prepare(*list);
    // Taken after prepare, so flags set by the preparing joins count as the state to be kept.
    std::vector<std::uint16_t> before;
    for (int i = 0; i < 4; ++i) before.push_back(list->GetSpecialFeatures(i));
    list->ListModified = 0;
    // Set to true so that the reset expected below can be seen.
    list->lemma_texts_checked = true;
    for (bool with_undo : {false, true}) EXPECT_FALSE(list->Join(c.dest, c.src, with_undo)) << c.what;
    // A refused join still sets lm_joined and clears lemma_texts_checked. What must stay as it was
    // are the entries' flags and the undo side.
    EXPECT_EQ(list->ListModified, lm_joined) << c.what;
    EXPECT_FALSE(list->lemma_texts_checked) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetSpecialFeatures(i), before[i]) << c.what;
    EXPECT_FALSE(list->CanUnDo()) << c.what;
  }
}

TEST(BaseListJoin, JoiningAHeadCarriesItsJoins) {
  auto list = ListOf({u"a", u"b", u"c"});
  ASSERT_TRUE(list->Join(1, 2, false));  // c into b
  ASSERT_TRUE(list->Join(0, 1, false));  // b (with c) into a
  // The former head comes first, then what it held. b gives up its own list, so c has one head and
  // not two.
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"b", u"c"}));
  EXPECT_TRUE(JoinsOf(*list, u"b").empty());
  EXPECT_TRUE(Joined(*list, u"b"));
  EXPECT_TRUE(Joined(*list, u"c"));
  EXPECT_FALSE(Joined(*list, u"a"));
  // b has 2 and c has 3. The head's own frequency, 1, is not part of the total.
  EXPECT_EQ(list->GetTotalJoinedFrequency(0), 2 + 3);
  const auto data = list->JoinedWordData(0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].word, u"c");
  EXPECT_EQ(data[1].freq, 3);
  EXPECT_TRUE(list->JoinedWordData(2).empty());
}

TEST(BaseListJoin, JoinARangeStopsAtTheFirstRefusalAndKeepsWhatWasJoinedUndoable) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  // One index names a head but nothing to join into it, so the call fails.
  EXPECT_FALSE(list->JoinARange(Indexes({0}), true));
  // Index 0 is the head a. b at 1 goes in, the repeated 0 would join a into itself, and d at 3 is
  // not reached. The result is false, yet an undo action exists for b.
  EXPECT_FALSE(list->JoinARange(Indexes({0, 1, 0, 3}), true));  // the second 0 is refused
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"b"}));
  EXPECT_FALSE(Joined(*list, u"d"));
  ASSERT_TRUE(list->CanUnDo());
  EXPECT_TRUE(list->Undo());
  EXPECT_TRUE(JoinsOf(*list, u"a").empty());
  EXPECT_FALSE(Joined(*list, u"b"));
}

TEST(BaseListJoin, UndoRemovesOnlyThatActionsEntriesAndFindsThemAfterASort) {
  auto list = ListOf({u"a", u"b", u"c", u"d", u"e"});
  // Joined without undo first, so that a already holds e when the recorded join comes. Undo must
  // leave e in place.
  ASSERT_TRUE(list->Join(0, 4, false));  // e into a, not undoable
  ASSERT_TRUE(list->Join(2, 3, false));  // d into c
  ASSERT_TRUE(list->Join(0, 2, true));   // c (with d) into a, undoable
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"e", u"c", u"d"}));
  // Reverse the order: the action's entries are no longer where they were.
  list->SortOn({{kFreqColumn, false}});
  // Frequencies 5 down to 1. a now stands at 4 and c at 2, so an undo that went by the stored
  // index 0 would look at e.
  ASSERT_EQ(list->Words(), (Words{u"e", u"d", u"c", u"b", u"a"}));
  // SortOn by itself records no action, so the join is still the latest one.
  EXPECT_EQ(list->LastUndoAction(), u"Undo Join");
  EXPECT_TRUE(list->Undo());
  // The action brought in c together with d, and both leave a. d goes back under c and keeps its
  // flag, while c becomes a head again.
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"e"}));
  EXPECT_EQ(JoinsOf(*list, u"c"), (Words{u"d"}));
  EXPECT_FALSE(Joined(*list, u"c"));
  EXPECT_TRUE(Joined(*list, u"d"));
  EXPECT_EQ(list->LastRedoAction(), u"Redo Join");
  EXPECT_TRUE(list->Redo());
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"e", u"c", u"d"}));
  EXPECT_TRUE(JoinsOf(*list, u"c").empty());
}

TEST(BaseListJoin, UnJoinClearsTheFlagsOfListEntriesAndFreesOwnedCopies) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  ASSERT_TRUE(list->Join(0, 1, false));
  // A copy of c read with the head: the list's own c carries the flag.
  auto* copy = new TTestEntry(list.get(), true);
  // The capital differs from the list's c, so the lookup made when unjoining has to ignore case.
  copy->SetAWordAsString(0, kWordColumn, u"C", true);
  // The head takes over the copy; the test does not delete it.
  list->GetEntry(0)->AddPrivateJoinInstance(copy);
  // The list's own c is not in the join list, only its copy is, so its flag is set by hand here.
  list->GetEntry(2)->EnsurePrivateObjExists().fdetails.joined_elsewhere = 1;
  // d heads no join, so there is nothing to undo and the call fails.
  EXPECT_FALSE(list->UnJoin(3));
  list->ListModified = 0;
  EXPECT_TRUE(list->UnJoin(0));
  EXPECT_EQ(list->ListModified, lm_joined);
  EXPECT_FALSE(list->GetHasJoined(0));
  EXPECT_FALSE(list->GetEntry(0)->PrivateDetails().join_created_in_load);
  EXPECT_FALSE(Joined(*list, u"b"));
  EXPECT_FALSE(Joined(*list, u"c"));  // found by word, case ignored
}

TEST(BaseListJoin, UnJoinAllAndFreedEntriesLeaveTheirHead) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  ASSERT_TRUE(list->Join(0, 1, false));
  ASSERT_TRUE(list->Join(2, 3, false));
  // Head c now holds two kinds of entry: d, which also stands in the list, and a private copy that
  // does not. UnJoinAll has to deal with both.
  list->GetEntry(2)->AddPrivateJoinInstance(new TTestEntry(list.get(), true));
  // Freeing a joined entry takes it out of its head's join list.
  list->Remove(1);
  // b was the only entry joined into a, so taking it out leaves a with no joins.
  EXPECT_FALSE(list->GetHasJoined(0));
  list->UnJoinAll();
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_FALSE(list->GetHasJoined(i));
    EXPECT_FALSE(list->GetJoinedElsewhere(i));
  }
}

TEST(BaseListJoin, RelativeEntropyOfJoinsAndValues) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});  // frequencies 1..4
  // An entry without joins has an entropy of 0.
  EXPECT_EQ(list->LemmasRelativeEntropy(0, 0), 0);
  ASSERT_TRUE(list->Join(3, 1, false));
  ASSERT_TRUE(list->Join(3, 2, false));
  // The head's frequency 4 comes first, then the joined 2 and 3. A second argument of 0 adds no
  // further values.
  EXPECT_FLOAT_EQ(static_cast<float>(list->LemmasRelativeEntropy(3, 0)), RelativeEntropy({4, 2, 3}));
  // Five values are asked for and three exist, so two zeros fill the rest.
  EXPECT_FLOAT_EQ(static_cast<float>(list->LemmasRelativeEntropy(3, 5)), RelativeEntropy({4, 2, 3, 0, 0}));
  // A limit above the four entries takes them all. The limit of 2 below takes the two highest, 4
  // and 3.
  EXPECT_FLOAT_EQ(static_cast<float>(list->ComputeRelativeEntropyOfValues(10)), RelativeEntropy({1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(static_cast<float>(list->ComputeRelativeEntropyOfValues(2)), RelativeEntropy({4, 3}));
}

TEST(BaseListJoin, LemmaInfoForAGatherer) {
  auto list = ListOf({u"go", u"went"});
  ASSERT_TRUE(list->Join(0, 1, false));
  TLemmaInfoList info;
  // The callback supplies the joined entries, while the head's own pair, go with 1, is put in
  // before them by the method under test.
  list->PopulateAStringlistWithLemmaInfo(info, 0, true, [&](std::int32_t row, TLemmaInfoList& l) {
    for (const auto& d : list->JoinedWordData(row)) l.push_back({d.word, d.freq});
  });
  EXPECT_EQ(info, (TLemmaInfoList{{u"go", 1}, {u"went", 2}}));
  info.clear();
  // With the flag false nothing is gathered, not even the head, and a null callback is accepted.
  list->PopulateAStringlistWithLemmaInfo(info, 0, false, nullptr);
  EXPECT_TRUE(info.empty());
}

// --- marking, matching, deleting -------------------------------------------------

// An entry that answers its frequency as the value of every column.
struct FreqEntry : TTestEntry {
  using TTestEntry::TTestEntry;
  Single GetAValueAsSingle(std::int32_t, std::int32_t) override { return static_cast<Single>(freq); }
};

TEST(BaseListMarks, ConditionMarksFirstOneThenLaterOnes) {
  auto list = TTestList::Make();
  // ListOf gives no choice of entry type, so the entries are made and added by hand. a to d get
  // the frequencies 1 to 4.
  for (int i = 0; i < 4; ++i) {
    auto* e = new FreqEntry(list.get(), true);
    e->SetAWordAsString(i, kWordColumn, std::u16string(1, static_cast<char16_t>(u'a' + i)), true);
    e->freq = i + 1;
    list->Add(e);
  }
  std::vector<TColourCategoryPair> pairs(1);
  auto& r = pairs[0].conditions[0];
  r.kind = 12;  // value > first
  r.compare_numbers = true;
  r.true_column = kFreqColumn;
  // The comparison is strict: 2, 3 and 4 pass and 1 does not. That gives 3 hits out of 4, or 75
  // per cent.
  r.first = 1;
  EXPECT_EQ(list->CheckAllForCondition(pairs, kConditionMarkTag), 3);
  EXPECT_EQ(pairs[0].count, 3);
  EXPECT_FLOAT_EQ(pairs[0].percentage, 75);
  EXPECT_EQ(list->GetMarcacao(0), 0);
  // The first hit gets mark 1 and the later ones get mark 2.
  EXPECT_EQ(list->GetMarcacao(1), 1);
  EXPECT_EQ(list->GetMarcacao(2), 2);
  EXPECT_EQ(list->MarcacoesExistentes, 3);
  // Running it again marks nothing twice.
  list->CheckAllForCondition(pairs, kConditionMarkTag);
  EXPECT_EQ(list->MarcacoesExistentes, 3);
  // Rows come by mark first and by position within a mark: row 1 has mark 1, rows 2 and 3 have
  // mark 2.
  EXPECT_EQ(list->ComputedListOfMarkedRows()->Values(), (std::vector<std::int32_t>{1, 2, 3}));
  // Row 3 now has mark 1 and rows 1 and 2 have mark 2, so the expected order is 3, 1, 2. Three
  // rows stay marked.
  list->SetMarcacao(3, 1);
  list->SetMarcacao(1, 2);
  EXPECT_EQ(list->ComputedListOfMarkedRows()->Values(), (std::vector<std::int32_t>{3, 1, 2}));
  list->UnmarkAll();
  EXPECT_EQ(list->MarcacoesExistentes, 0);
  EXPECT_TRUE(list->ComputedListOfMarkedRows()->Values().empty());
  // Marks one row again, so that ClearMarcacao has something to clear.
  list->SetMarcacao(0, 1);
  list->ClearMarcacao();
  EXPECT_EQ(list->MarcacoesExistentes, 0);
  EXPECT_EQ(list->GetMarcacao(0), 0);
}

TEST(BaseListMarks, MatchingAndDeletingUndoRestoreEachEntrysFlag) {
  auto list = ListOf({u"a", u"b", u"c"});
  // b is already matched and c already deleted before any action is recorded. An undo that simply
  // cleared the flags of its range would lose these two.
  list->SetMatched(1, true);
  list->SetDeleted(2, true);
  const TCVLongintList none;
  const TCVLongintList first_two = Indexes({0, 1});
  EXPECT_FALSE(list->MatchARange(nullptr, true, true));
  EXPECT_FALSE(list->MatchARange(&none, true, true));
  EXPECT_FALSE(list->DeleteARange(none, true, true));
  ASSERT_TRUE(list->MatchARange(&first_two, true, true));
  // The last argument is the new value: the flag is taken off a and c. Only c had it, so the undo
  // must give it back to c alone.
  ASSERT_TRUE(list->DeleteARange(Indexes({0, 2}), true, false));
  list->SetDeletedWithUndo(1, true);
  EXPECT_EQ(list->LastUndoAction(), u"Undo Delete");
  // Two characters for each entry, m for matched and d for deleted. "m-md--" reads: a matched, b
  // matched and deleted, c neither.
  auto flags = [&] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += std::string(list->GetMatched(i) ? "m" : "-") + (list->GetDeleted(i) ? "d" : "-");
    return s;
  };
  EXPECT_EQ(flags(), "m-md--");
  EXPECT_TRUE(list->Undo());
  EXPECT_EQ(flags(), "m-m---");
  EXPECT_TRUE(list->Undo());
  EXPECT_EQ(flags(), "m-m--d");
  EXPECT_EQ(list->LastUndoAction(), u"Undo Match");
  EXPECT_TRUE(list->Undo());
  // Undoing the match unmatches a but leaves b matched, as it was before the action.
  EXPECT_EQ(flags(), "--m--d");
  // The flags set at the start were not recorded, so three undos use up everything.
  EXPECT_FALSE(list->Undo());
  EXPECT_EQ(list->LastUndoAction(), u"");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list->Redo());
  EXPECT_EQ(flags(), "m-md--");
  EXPECT_FALSE(list->Redo());
  list->UnmatchAll();
  EXPECT_EQ(flags(), "---d--");
}

// --- zapping --------------------------------------------------------------------------

TEST(BaseListZap, ZapWithUndoAppendsTheEntriesBackAndRedoRemovesThemAgain) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  // Starts above zero so that the changes show: the zap takes out b and d, giving 7, and its undo
  // returns the count to 5.
  list->StoredListInfo.data.lifetimezaps = 5;
  list->SetDeleted(1, true);
  ASSERT_TRUE(list->Join(2, 3, false));
  // The marked entry is one that gets zapped, so the count of marks must fall to 0 and come back
  // to 1 with the undo.
  list->SetMarcacao(1, 1);
  // A list with nothing deleted and nothing joined has nothing to zap.
  EXPECT_FALSE(ListOf({u"x"})->Zap(true));
  list->ListModified = 0;
  ASSERT_TRUE(list->Zap(true));
  EXPECT_EQ(list->Words(), (Words{u"a", u"c"}));
  EXPECT_EQ(list->StoredListInfo.data.lifetimezaps, 7);
  EXPECT_EQ(list->MarcacoesExistentes, 0);
  // Only this bit is checked, so the zap may set others as well.
  EXPECT_EQ(list->ListModified & lm_marked, lm_marked);
  EXPECT_EQ(JoinsOf(*list, u"c"), (Words{u"d"}));  // kept alive by the action
  EXPECT_EQ(list->LastUndoAction(), u"Undo Zap");
  EXPECT_TRUE(list->Undo());
  // Entries come back at the end and not in their old places: b now stands at 2 and d at 3, each
  // with its flag.
  EXPECT_EQ(list->Words(), (Words{u"a", u"c", u"b", u"d"}));
  EXPECT_TRUE(list->GetDeleted(2));
  EXPECT_TRUE(list->GetJoinedElsewhere(3));
  EXPECT_EQ(list->StoredListInfo.data.lifetimezaps, 5);
  EXPECT_EQ(list->MarcacoesExistentes, 1);
  EXPECT_TRUE(list->Redo());
  EXPECT_EQ(list->Words(), (Words{u"a", u"c"}));
  EXPECT_EQ(list->StoredListInfo.data.lifetimezaps, 7);
  EXPECT_FALSE(list->Zap(true));  // nothing left to zap
}

TEST(BaseListZap, ZapWithoutUndoKeepsJoinedEntriesForTheirHeadAndFreesTheRest) {
  auto list = ListOf({u"a", u"b", u"c", u"d", u"e"});
  ASSERT_TRUE(list->Join(0, 1, false));  // b into a: a stays
  ASSERT_TRUE(list->Join(2, 3, false));  // d into c, and c is deleted
  list->SetDeleted(2, true);
  list->SetDeleted(4, true);
  ASSERT_TRUE(list->Zap(false));
  // b goes because it is joined, c because it is deleted, d because it is joined into c, and e
  // because it is deleted.
  EXPECT_EQ(list->Words(), (Words{u"a"}));
  EXPECT_FALSE(list->CanUnDo());
  EXPECT_EQ(JoinsOf(*list, u"a"), (Words{u"b"}));
  EXPECT_EQ(list->GetTotalJoinedFrequency(0), 2);
  // Set now that b lives on with its head and has no place in the list. UnJoin then has to free b
  // and cannot just clear its flag.
  EXPECT_TRUE(list->GetEntry(0)->PrivateDetails().join_created_in_load);
  // Unjoining frees the kept entry (the sanitizer checks it).
  EXPECT_TRUE(list->UnJoin(0));
  EXPECT_FALSE(list->GetHasJoined(0));
}

// b moves from 1 out of the list, back in at 3, then to 2 after the sort. Undoing by the stored
// index 1 would clear c's flag and leave b deleted.
TEST(BaseListZap, ActionsFollowTheirEntriesAcrossSortsAndZaps) {
  auto list = ListOf({u"a", u"b", u"c", u"d"});
  list->SetDeletedWithUndo(1, true);  // b
  ASSERT_TRUE(list->Zap(true));       // b out
  EXPECT_TRUE(list->Undo());          // b back at the end
  list->SortOn({{kFreqColumn, false}});
  ASSERT_EQ(list->Words(), (Words{u"d", u"c", u"b", u"a"}));
  EXPECT_TRUE(list->Undo());  // the deletion of b, wherever b is now
  EXPECT_FALSE(list->GetDeleted(At(*list, u"b")));
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetDeleted(i));
}

TEST(BaseListZap, RedoAfterTheEntriesWereFreedElsewhereIsHarmless) {
  auto list = ListOf({u"a", u"b", u"c"});
  list->SetDeletedWithUndo(1, true);
  ASSERT_TRUE(list->Zap(true));
  ASSERT_TRUE(list->Undo());       // b back; the zap waits on the redo side
  ASSERT_TRUE(list->Zap(false));   // b (still flagged) freed for good
  EXPECT_EQ(list->Words(), (Words{u"a", u"c"}));
  // The call reports false, but the action still moves to the undo side: two undos succeed after
  // it, one for the zap and one for the deletion.
  EXPECT_FALSE(list->Redo());      // the zap finds nothing to take
  EXPECT_EQ(list->Words(), (Words{u"a", u"c"}));
  EXPECT_TRUE(list->Undo());       // the zap again: nothing to give back
  EXPECT_TRUE(list->Undo());       // the deletion: its entry is gone
  EXPECT_EQ(list->Words(), (Words{u"a", u"c"}));
}

// Random join, delete, zap, undo and redo steps; the sanitizer build checks
// that no step reaches a freed entry and nothing is freed twice.
TEST(BaseListZap, RandomEditingSequencesStayConsistent) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // A fixed seed for each round, printed on failure, so that a failing sequence can be run again
    // by itself.
    std::mt19937 random(seed);
    auto list = ListOf({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"});
    // The lower bound of 1 keeps the modulo from dividing by zero on an empty list.
    auto pick = [&] { return static_cast<std::int32_t>(random() % std::max<std::uint32_t>(1, list->Count())); };
    for (int step = 0; step < 60 && list->Count() > 0; ++step) {
      switch (random() % 8) {
        // Results are ignored throughout: refused joins and undos with nothing to undo are part of
        // the mix.
        case 0: list->Join(pick(), pick(), random() % 2 == 0); break;
        case 1: list->SetDeletedWithUndo(pick(), true); break;
        case 2: list->Zap(random() % 2 == 0); break;
        case 3: list->Undo(); break;
        case 4: list->Redo(); break;
        case 5: list->UnJoin(pick()); break;
        case 6: list->SortOn({{kFreqColumn, random() % 2 == 0}}); break;
        default: {
          const TCVLongintList one = Indexes({pick()});
          list->MatchARange(&one, true, true);
          break;
        }
      }
      // Every joined entry is alive and knows its head.
      for (std::int32_t i = 0; i < list->Count(); ++i) {
        // The walk goes through the heads, so it also reaches joined entries that a zap has taken
        // out of the list.
        const TJoinlist* j = list->GetEntry(i)->OwnJoinlist();
        if (!j) continue;
        for (auto* e : j->items) {
          ASSERT_NE(e, nullptr);
          EXPECT_EQ(e->JoinedInto(), list->GetEntry(i)) << "seed " << seed;
          // Reading the word touches the entry's memory, which lets the sanitizer report an entry
          // that was freed too early.
          EXPECT_FALSE(static_cast<TTestEntry*>(e)->MainWordOnly(true).empty());
        }
      }
    }
  }
}

// --- undo details -------------------------------------------------------------------------

TEST(BaseListUndo, SortUndoUsesTheEarlierSettingsAndKeepsTheCurrentOnes) {
  auto list = ListOf({u"c", u"a", u"b"});
  list->SortOn({{kWordColumn, true}});
  // Copied before the second sort overwrites the list's settings; the undo sorts with this copy.
  const TSortSettings alphabetical = list->CVSortSettings;
  TWorkBaseSortInfoRec rec;
  rec.oldsettings = alphabetical;
  list->SortOn({{kFreqColumn, false}});
  rec.newsettings = list->CVSortSettings;
  rec.start = 0;
  // The range includes its last index.
  rec.finish = list->Count() - 1;
  list->RecordSortForUndo(rec);
  ASSERT_EQ(list->Words(), (Words{u"b", u"a", u"c"}));
  EXPECT_EQ(list->LastUndoAction(), u"Undo Sort");
  EXPECT_TRUE(list->Undo());
  EXPECT_EQ(list->Words(), (Words{u"a", u"b", u"c"}));
  // The undo puts the words back in alphabetical order, while the list's settings go on naming the
  // frequency column.
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], kFreqColumn);
  EXPECT_TRUE(list->Redo());
  EXPECT_EQ(list->Words(), (Words{u"b", u"a", u"c"}));
}

TEST(BaseListUndo, NothingToUndoOrRedo) {
  auto list = ListOf({u"a"});
  EXPECT_FALSE(list->CanUnDo());
  EXPECT_FALSE(list->CanReDo());
  EXPECT_FALSE(list->Undo());
  EXPECT_FALSE(list->Redo());
  EXPECT_EQ(list->LastUndoAction(), u"");
  EXPECT_EQ(list->LastRedoAction(), u"");
  // The name by itself carries no "Undo" or "Redo" in front, and the holder can be made with a
  // null first argument.
  TUndoActionHolder editing(nullptr, a_editing);
  EXPECT_EQ(editing.GetName(), u"Edit");
}

// --- categories and conditions ------------------------------------------------------------

TEST(BaseListCategories, SettingAndClearing) {
  auto list = ListOf({u"a", u"b"});
  list->ListModified = 0;
  // The three values are the column number, the colour and the text.
  list->SetACategoryAndColour(0, {4, 255, u"noun"});
  EXPECT_EQ(list->ListModified, lm_matched);
  list->SetACategoryString(1, 4, u"verb");
  // The bits add up: lm_matched comes from the call before and lm_marked from setting the text
  // alone.
  EXPECT_EQ(list->ListModified, lm_matched | lm_marked);
  EXPECT_EQ(list->GetACategoryString(0, 4), u"noun");
  EXPECT_EQ(list->GetACategoryColour(0, 4), 255);
  list->ClearACategory(0, 4);
  // Clearing keeps the column number and resets the colour and the text.
  EXPECT_EQ(list->GetACategory(0, 4), (TStringTrueColumnAndColourRec{4, 0, u""}));
  list->ClearCategories(4);
  EXPECT_EQ(list->GetACategoryString(1, 4), u"");
  list->SetACategoryAndColour(1, {5, 9, u""});
  EXPECT_EQ(list->ClearColourCategoryColours(), 0);
  EXPECT_EQ(list->GetACategoryColour(1, 5), 0);
  EXPECT_EQ(list->CheckedTrueColumnNumber(7), 7);
  // 0 stands for the predefined set column, while other numbers such as 7 pass through unchanged.
  EXPECT_EQ(list->CheckedTrueColumnNumber(0), list->PredefinedSetColumnNumber());
  // Two entries end at index 1, so 2 is the first index outside the list.
  EXPECT_THROW(list->GetACategory(2, 4), EAssertionFailed);
}

TEST(BaseListCategories, ConditionsColourAndDelete) {
  auto list = ListOf({u"apple", u"banana", u"cherry"});
  const std::int32_t set_column = list->PredefinedSetColumnNumber();
  // An earlier colour on an entry that meets no condition. The colouring run must remove it.
  list->SetACategoryAndColour(2, {set_column, 0x123456, u""});
  std::vector<TColourCategoryPair> pairs(2);
  pairs[0].conditions[0].kind = 1;  // contains
  pairs[0].conditions[0].true_column = kWordColumn;
  pairs[0].conditions[0].condition_text = u"AN";  // the entry text is upper-cased
  pairs[0].conditions[0].colour = 0x0000FF;
  pairs[1].conditions[0].kind = 6;  // starts with
  pairs[1].conditions[0].true_column = kWordColumn;
  pairs[1].conditions[0].condition_text = u"B";
  pairs[1].conditions[0].colour = 0xFF0000;
  // AN stands inside BANANA and not at its start, so the search has to look within words.
  pairs[0].conditions[0].search_option = kWordSearchWithinWords;
  list->ListModified = 0;
  // The result counts entries, not hits: banana meets both pairs and still counts once. AN also
  // occurs twice in it, yet its pair's count is 1.
  EXPECT_EQ(list->CheckAllForCondition(pairs, kConditionColourTag), 1);
  EXPECT_EQ(pairs[0].count, 1);
  EXPECT_EQ(pairs[1].count, 1);
  EXPECT_FLOAT_EQ(pairs[1].percentage, 100.0f / 3);
  EXPECT_EQ(list->GetACategoryColour(0, set_column), 0);
  // banana meets both pairs, so neither colour replaces the other and the two are mixed.
  EXPECT_EQ(static_cast<TCategoryColour>(list->GetACategoryColour(1, set_column)),
            MixCategoryColours(0xFF0000, 0x0000FF, kCategoryMixWeight));
  EXPECT_EQ(list->GetACategoryColour(2, set_column), 0);  // cleared first
  EXPECT_EQ(list->ListModified, lm_coloured);
  EXPECT_EQ(list->CheckAllForCondition(pairs, kConditionDeleteTag), 1);
  EXPECT_TRUE(list->GetDeleted(1));
  EXPECT_FALSE(list->GetDeleted(0));

  auto empty = TTestList::Make();
  // With no entries the percentage must come out as 0, replacing the third left by the earlier
  // run, and not as a division by zero.
  EXPECT_EQ(empty->CheckAllForCondition(pairs, kConditionColourTag), 0);
  EXPECT_EQ(pairs[0].percentage, 0);
  EXPECT_TRUE(empty->allow_freq_conversion);
}

}  // namespace
}  // namespace cv7
