/*
 * Exercises a concordance list through small hand-made lines, without a search or real texts. A
 * fake owner supplies settings, text names and a reference word list. A helper turns a phrase into
 * an entry with its word positions filled in, and tests add such entries, run one operation and
 * look at the entries or the displayed text. The lists are made with the address of the fixture's
 * owner, so a test can change a setting or the ranks after creating its list and see the effect.
 * Stream tests read into a second, newly made list with the same owner and mode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A holder as the list sees it: settings, texts, and a reference word list.
class Owner : public IConcordanceListOwner {
 public:
  Owner() {
    SetConcSortToDefault(settings);
    names = TConcordFilenamelist::Make(nullptr, 1033, 0);
  }
  const TConcSettingsRec32& ConcSettings() const override { return settings; }
  TConcordFilenamelist* FilenameList() override { return names.get(); }
  // Having any ranks counts as having a reference list, so filling or clearing the map is how a
  // test loads or unloads it.
  bool LoadedAReferenceCorpusWordlist() const override { return !ranks.empty(); }
  std::int32_t ReferenceWordCount() const override { return static_cast<std::int32_t>(ranks.size()); }
  // The lookup is exact, case included, and leaves rank untouched when the word is absent, so the
  // caller must test the result first.
  bool ReferenceWordRank(WideView word, std::int32_t& rank) const override {
    const auto it = ranks.find(WideString(word));
    if (it == ranks.end()) return false;
    rank = it->second;
    return true;
  }
  // Texts are numbered from 0 here, because Count is read before the Add, while the lines refer to
  // them from 1: the first text added is the one for lines with text_no 1.
  void AddText(WideView name, std::int32_t words) {
    TConcordFilenameEntryRecPlus r;
    r.full_filename = WideString(name);
    r.words_in_source_file = words;
    r.zero_based_filename_num = names->Count();
    names->Add(TConcordFilenameEntry::CreateCopy(names.get(), r));
  }

  TConcSettingsRec32 settings;
  std::unique_ptr<TConcordFilenamelist> names;
  std::map<WideString, std::int32_t> ranks;
};

class ConcordList : public ::testing::Test {
 protected:
  // The list is given the address of the fixture's owner, which lives until after the test body
  // and so outlasts the lists made there. The mode passed here should match that of the lines
  // added.
  std::unique_ptr<TConcordanceList> NewList(bool unicode = true) {
    return TConcordanceList::Make(&owner, unicode, 1252, 1033, 0);
  }

  // The line as an old file holds it: without a percentage.
  static TConcordEntryRec WithoutPercent(TConcordEntryRec line) {
    line.has_percent = false;
    return line;
  }

  // A list of these lines, saved and read back into a new list.
  std::unique_ptr<TConcordanceList> SavedAndReadBack(std::initializer_list<TConcordEntryRec> lines) {
    auto list = NewList();
    for (const TConcordEntryRec& line : lines) list->AddLine(line);
    TMemoryStream s;
    EXPECT_TRUE(list->SaveToStream(s));
    // Writing leaves the position at the end of the stream; without going back to 0 the read would
    // find nothing.
    s.SetPosition(0);
    auto back = NewList();
    // EXPECT is used because gtest's ASSERT cannot return from a function with a result. A failed
    // read therefore still hands back a list, and callers check its Count before using entries.
    EXPECT_TRUE(back->ReadFromStream(s));
    return back;
  }

  // A line whose words are split at single spaces; node is word number
  // node_word (from 0). Positions L5..R5 get the words around it.
  TConcordEntryRec Line(WideView text, std::int32_t node_word, std::int32_t word_num = 1, std::int32_t text_no = 1,
                        bool unicode = true) {
    TConcordEntryRec d;
    d.conc_line = TConcordText::FromWide(text, unicode, 1252);
    d.tag_context = TConcordText(unicode);
    std::vector<std::pair<std::int32_t, std::int32_t>> words;  // start, length
    std::size_t at = 0;
    while (at < text.size()) {
      // After the last space find returns npos, which min cuts to the text's length; at then
      // passes the end and the loop stops. "x y" gives (0,1) and (2,1). Two spaces in a row would
      // give a word of length 0.
      const std::size_t space = std::min(text.find(u' ', at), text.size());
      words.emplace_back(static_cast<std::int32_t>(at), static_cast<std::int32_t>(space - at));
      at = space + 1;
    }
    // node_word is not checked, so it must be the index of a word that exists in the text.
    const std::int32_t mid = words[static_cast<std::size_t>(node_word)].first;
    d.midpoint = static_cast<std::int16_t>(mid);
    // Position 50 is the node, 45 is L5 and 55 is R5, stored in slots 0 to 10. Starts are relative
    // to the node: in "big cat" with node 1, position 49 is word 0, so slot 4 gets start 0 - 4 =
    // -4 and length 3. Positions beyond either end of the text are skipped and keep their initial
    // values.
    for (std::int32_t p = 45; p <= 55; ++p) {
      const std::int32_t w = node_word + (p - 50);
      if (w < 0 || w >= static_cast<std::int32_t>(words.size())) continue;
      d.fixed_sort_positions[static_cast<std::size_t>(p - 45)] = {
          static_cast<std::int16_t>(words[static_cast<std::size_t>(w)].first - mid),
          static_cast<std::int16_t>(words[static_cast<std::size_t>(w)].second), 0, 0};
    }
    d.hit_characters = words[static_cast<std::size_t>(node_word)].second;
    d.word_num = word_num;
    d.filename_num_original = text_no;
    d.has_percent = true;
    // A line with 0 here has no sentence statistics: NumericColumns sets it so and gets -1 for
    // such a column.
    d.ExtraConcordEntryDatNum = 2;
    d.byte_size_of_file = 1000;  // a size of 0 is looked up when read back
    return d;
  }

  std::vector<WideString> Lines(TConcordanceList& list) {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Entry(i)->GetAWordAsString(i, 1, true));
    return out;
  }

  // Shared by all lists of one test; gtest builds a new fixture for each test, so changed settings
  // and ranks do not carry over.
  Owner owner;
};

// The match is on the whole node: "then" and "other" contain the word but stay. Removed lines are
// marked as deleted and keep their row, which is why rows 3 and 4 can still be asked for
// afterwards.
TEST_F(ConcordList, RemoveAStopListWordRemovesEveryCaseOfTheNode) {
  auto list = NewList();
  for (WideView t : {u"a the b", u"a The b", u"a THE b", u"a then b", u"a other b"}) list->AddLine(Line(t, 1));
  list->RemoveAStopListWord(u"THE", true, false, 1, 2);
  EXPECT_TRUE(list->GetDeleted(0));
  EXPECT_TRUE(list->GetDeleted(1));
  EXPECT_TRUE(list->GetDeleted(2));
  EXPECT_FALSE(list->GetDeleted(3));
  EXPECT_FALSE(list->GetDeleted(4));
  EXPECT_EQ(list->stoplist_tokens, 3);
}

// Three searches with a maximum of 5 allow 15 lines: 14 are below the limit and the 15th reaches
// it. With 65536 for both, a product wrapped to 0 would make these 15 lines look like too many.
TEST_F(ConcordList, HitLimitIsTheSearchesTimesTheMaximum) {
  auto list = NewList();
  list->fsearch_words_to_seek = 3;
  for (int i = 0; i < 14; ++i) list->AddLine(Line(u"x y", 0));
  EXPECT_FALSE(list->HitLimitReached(5));
  list->AddLine(Line(u"x y", 0));
  EXPECT_TRUE(list->HitLimitReached(5));
  list->fsearch_words_to_seek = 65536;
  EXPECT_FALSE(list->HitLimitReached(65536)) << "a product of 2^32 must not wrap to 0";
}

TEST_F(ConcordList, PositionSortsNodeThenL1IgnoringCaseAndKeepingTies) {
  auto list = NewList();
  list->AddLine(Line(u"b cat", 1, 1));
  list->AddLine(Line(u"a Cat", 1, 2));
  list->AddLine(Line(u"a bat", 1, 3));
  list->AddLine(Line(u"A cat", 1, 4));  // equal to "a Cat" ignoring case
  // Sort keys 0 to 10 are the slots of fixed_sort_positions, so 5 is the node and 4 is L1.
  list->Set2Sorts(5, 4);
  list->SetSortAscends(0, true);
  list->SetSortAscends(1, true);
  list->DoASort(-1, 0, list->Count() - 1, false);
  EXPECT_EQ(Lines(*list), (std::vector<WideString>{u"a bat", u"a Cat", u"A cat", u"b cat"}));
  EXPECT_EQ(list->Entry(1)->fData.word_num, 2) << "equal keys keep their order";
  owner.settings.SetSortCaseSensitive1(true);
  owner.settings.SetSortCaseSensitive2(true);
  list->Set2Sorts(5, 4);
  list->DoASort(-1, 0, list->Count() - 1, false);
  // With case respected, lower case comes before its capital: both "cat" nodes precede "Cat"
  // although "a Cat" has the earlier L1. Among the two, L1 decides, A before b.
  EXPECT_EQ(Lines(*list), (std::vector<WideString>{u"a bat", u"A cat", u"b cat", u"a Cat"}));
}

TEST_F(ConcordList, SortsOnTheOtherKeys) {
  auto list = NewList();
  list->AddLine(Line(u"x three", 0, 30));
  list->AddLine(Line(u"x one", 0, 10));
  list->AddLine(Line(u"x two", 0, 20));
  list->Set1Sort(0, kSortWordNum);
  list->SetSortAscends(0, false);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(list->Entry(0)->fData.word_num, 30);
  list->Set1Sort(0, kSortWholeLine);
  list->SetSortAscends(0, true);
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(Lines(*list), (std::vector<WideString>{u"x one", u"x three", u"x two"}));
  list->Set1Sort(0, 6);  // R1
  list->DoASort(-1, 0, 2, false);
  EXPECT_EQ(Lines(*list).front(), u"x one");
  // Directions follow the kind of key: a word position sorts upwards, the word number downwards.
  // The second check is the telling one, since the direction was still ascending from the
  // whole-line sort.
  list->SetSortDirections();
  EXPECT_TRUE(list->GetSortAscends(0));
  list->Set1Sort(0, kSortWordNum);
  list->SetSortDirections();
  EXPECT_FALSE(list->GetSortAscends(0));
}

// The mean is taken over the ranked words of a line. An absent word gets the size of the reference
// list plus 1000, and a capitalised word is left out even if its lower-case form has a rank. The
// halves are chosen to tell rounding to even from rounding up, which would give 451, 251 and 503.
TEST_F(ConcordList, MeanWordRankSortsByTheReferenceList) {
  owner.ranks = {{u"the", 1}, {u"cat", 500}, {u"sat", 300}, {u"dog", 900}};
  auto list = NewList();
  list->AddLine(Line(u"the dog", 0));   // (1 + 900) / 2 = 450.5 -> 450 (half to even)
  list->AddLine(Line(u"the cat", 0));   // 250.5 -> 250
  list->AddLine(Line(u"the zebra.", 0));  // zebra absent: 4 + 1000 -> (1 + 1004) / 2 = 502.5 -> 502
  list->AddLine(Line(u"The Cat sat", 0)); // capitals skipped: 300
  EXPECT_EQ(MeanWordRankOfLine(*list->Entry(0)), 450);
  EXPECT_EQ(MeanWordRankOfLine(*list->Entry(1)), 250);
  EXPECT_EQ(MeanWordRankOfLine(*list->Entry(2)), 502);
  EXPECT_EQ(MeanWordRankOfLine(*list->Entry(3)), 300);
  list->Set1Sort(0, kSortMeanWordRank);
  list->SetSortAscends(0, true);
  list->DoASort(-1, 0, 3, false);
  EXPECT_EQ(Lines(*list), (std::vector<WideString>{u"the cat", u"The Cat sat", u"the dog", u"the zebra."}));
  // With no ranks the owner reports no reference list, and the mean falls back to 1.
  owner.ranks.clear();
  EXPECT_EQ(MeanWordRankOfLine(*list->Entry(0)), 1);
}

TEST_F(ConcordList, NumericColumns) {
  auto list = NewList();
  TConcordEntryRec d = Line(u"x y", 0, 42);
  d.SetExtra(kExtrasSentence, 7);
  d.SetExtra(kExtrasPosInSentence, 3);
  d.SetExtra(kExtrasSentenceSize, 12);
  d.percent_of_file = 33.0f;
  list->AddLine(d);
  TConcordEntryRec old = Line(u"x y", 0);
  old.ExtraConcordEntryDatNum = 0;
  list->AddLine(old);
  EXPECT_EQ(list->NumericalData(0, 0), 1);
  EXPECT_EQ(list->NumericalData(4, 0), 42);
  EXPECT_EQ(list->NumericalData(5, 0), 7);
  EXPECT_EQ(list->NumericalData(6, 0), 3);
  owner.settings.SetShowPercentages(true);
  // The same column now shows the place in the sentence as a share of its size: 3 of 12 is 25.
  EXPECT_EQ(list->NumericalData(6, 0), 25);
  EXPECT_TRUE(list->ShowNumColsasPercent);
  EXPECT_EQ(list->NumericalData(15, 0), 33);
  EXPECT_EQ(list->NumericalData(5, 1), -1) << "no statistics in the line";
  EXPECT_EQ(list->NumericalData(3, 0), 1);
  EXPECT_EQ(list->NumericalData(4, 9), 0) << "row outside the list";
}

TEST_F(ConcordList, StreamRoundTripSpareBlockAndCutAnywhere) {
  owner.AddText(u"/nowhere/a.txt", 100);
  auto list = NewList();
  // Collocates and tag positions are filled in so that the variable-length parts of a line are
  // written and cut through as well.
  TConcordEntryRec d = Line(u"the cat sat", 1, 50);
  d.other_right_collocs.Add({8, 3, 0, 0});
  d.tag_positions_in_line.Add({1, 2, {3, 4}, 5, {}});
  list->AddLine(d);
  list->AddLine(Line(u"a dog ran", 1, 20));
  // A recognisable value in the spare block, which is written last: the saved bytes must end with
  // it.
  list->fSpare_colours[191] = 0x5C;
  stability::ExpectListStable<TConcordanceList>(*list, [this] { return NewList(); });
  const Bytes full = stability::SaveListBytes(*list);
  EXPECT_EQ(full.back(), 0x5C);
  EXPECT_GE(list->VersionNumber(), 24);
  // Stops one short of the full size, so each part lacks at least one byte. Even losing just the
  // end of the spare block has to fail the read.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto back = NewList();
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(back->ReadFromStream(part)) << "cut at " << cut;
  }
}

// Word 50 of 100 gives 50 percent. A text with a word count of 0 cannot be divided by, and its
// line gets 0.01 instead.
TEST_F(ConcordList, OldLinesGetTheirPercentageFromTheWordCount) {
  owner.AddText(u"/t/a.txt", 100);
  owner.AddText(u"/t/b.txt", 0);
  const auto back = SavedAndReadBack({WithoutPercent(Line(u"x y", 0, 50, 1)), WithoutPercent(Line(u"x y", 0, 50, 2))});
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Entry(0)->fData.percent_of_file, 50.0f);
  EXPECT_EQ(back->Entry(1)->fData.percent_of_file, 0.01f);
  EXPECT_TRUE(back->Entry(1)->fData.has_percent);
}

// A damaged file: its first line has a percentage, a later one none. The
// later one gets it from its word count, the first keeps its own, and the
// list then saves as it reads (it did not when the first line was left out
// of the next save, as a line not for saving is).
TEST_F(ConcordList, ALaterLineWithoutAPercentageGetsOneAndTheListSavesAsItReads) {
  owner.AddText(u"/t/a.txt", 100);
  TConcordEntryRec first = Line(u"x y", 0, 50, 1);
  // Differs from the 50 that word 50 of 100 would give, so a percentage worked out again by
  // mistake would show.
  first.percent_of_file = 12.5f;
  const auto back = SavedAndReadBack({first, WithoutPercent(Line(u"x z", 0, 30, 1))});
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Entry(0)->fData.percent_of_file, 12.5f);
  EXPECT_EQ(back->Entry(1)->fData.percent_of_file, 30.0f);
  EXPECT_TRUE(back->Entry(1)->fData.has_percent);
  back->Entry(0)->SetNotForSaving(true);
  stability::ExpectListStable<TConcordanceList>(*back, [this] { return NewList(); });
}

TEST_F(ConcordList, LinesNamingNoKnownTextAreKeptAndFlagged) {
  owner.AddText(u"/t/a.txt", 100);
  auto list = NewList();
  list->AddLine(Line(u"x y", 0, 1, 1));
  list->AddLine(Line(u"x z", 0, 1, 99));
  // A size of 0 makes reading look the file up on disk, where this path is not expected to exist.
  list->Entry(0)->fData.byte_size_of_file = 0;
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  s.SetPosition(0);
  auto back = NewList();
  ASSERT_TRUE(back->ReadFromStream(s));
  EXPECT_EQ(back->Count(), 2);
  EXPECT_TRUE(back->Dud_CNC_Filenames_found);
  EXPECT_EQ(back->Entry(0)->fData.byte_size_of_file, kMissingFileSize) << "its text is not on disk";
  EXPECT_EQ(back->Entry(1)->GetAWordAsString(1, 13, true), u"");
  EXPECT_EQ(back->Entry(0)->GetAWordAsString(0, 13, true), u"a.txt");
  // The setting is consulted when the cell is asked for, so the entry already read gives the full
  // path without being loaded again.
  owner.settings.SetShowFilenamesWithFolders(true);
  EXPECT_EQ(back->Entry(0)->GetAWordAsString(0, 13, true), u"/t/a.txt");
}

TEST_F(ConcordList, MergingMarksTheOtherListsNumbers) {
  auto a = NewList();
  auto b = NewList();
  a->AddLine(Line(u"x y", 0));
  TConcordEntryRec d = Line(u"p q", 0, 1, 3);
  d.sw_number = 2;
  b->AddLine(d);
  ASSERT_TRUE(a->MergeWith(b.get()));
  ASSERT_EQ(a->Count(), 2);
  // 536870912 is 2^29. Text number 3 becomes 2^29 + 2 and search word number 2 becomes 2^29 + 1,
  // which keeps them apart from the small numbers of the receiving list.
  EXPECT_EQ(a->Entry(1)->fData.filename_num_original, 536870914);
  EXPECT_EQ(a->Entry(1)->fData.sw_number, 536870913);
  EXPECT_NE(a->ListModified & 0x10, 0);
}

TEST_F(ConcordList, HighlightedCollocatesWithinTheHorizons) {
  owner.settings.SetCollocateHorizonLeft(5);
  owner.settings.SetCollocateHorizonRight(5);
  auto list = NewList();
  // The node is "dog", so "cat" stands at L2, R1 and R3, which are positions 48, 51 and 53.
  TConcordEntryRec d = Line(u"cat the dog cat sat cat", 2);
  d.fixed_sort_positions[1 + 5 - 1].barrier = 0;
  list->AddLine(d);
  list->HighlightRec.colloc_w = u"CAT";
  // A value outside positions 45 to 55 counts over the whole span; 53, used further down,
  // restricts the count to R3.
  list->HighlightRec.span_pos = 101;
  owner.settings.SetCollocateStopLevel(0);
  EXPECT_EQ(list->HighlightedCollocateCount(0), 3) << "level 0 stops at no gap; case ignored";
  list->ClearHighlightCollocFreqs();
  list->HighlightRec.only_left = true;
  EXPECT_EQ(list->HighlightedCollocateCount(0), 1);
  list->ClearHighlightCollocFreqs();
  list->HighlightRec.only_left = false;
  // The barrier is in slot 6, which is R1. At stop level 2 the count includes L2 and R1 but does
  // not get past the gap to R3; at level 0 the same barrier is ignored.
  list->Entry(0)->fData.fixed_sort_positions[51 - 45].barrier = 2;  // a sentence ends after R1
  owner.settings.SetCollocateStopLevel(2);
  EXPECT_EQ(list->HighlightedCollocateCount(0), 2);
  list->ClearHighlightCollocFreqs();
  list->HighlightRec.span_pos = 53;
  owner.settings.SetCollocateStopLevel(0);
  EXPECT_EQ(list->HighlightedCollocateCount(0), 1);
  EXPECT_TRUE(list->Entry(0)->Highlight().Highlight_span_pos_set.test(53));
}

// The words are split at spaces, so the node's stored length of 4 takes in the comma, and the word
// is trimmed when it is read. Position 52 has no word and gives an empty string.
TEST_F(ConcordList, WordAtPosition) {
  auto list = NewList();
  TConcordEntryRec d = Line(u"big cat, <b>sat", 1);
  bool lemma = false;
  EXPECT_EQ(list->WordAtPosition(d, 50, lemma), u"cat") << "the comma is dropped";
  EXPECT_EQ(list->WordAtPosition(d, 49, lemma), u"big");
  EXPECT_EQ(list->WordAtPosition(d, 52, lemma), u"");
  // The start is an offset from the midpoint, here far past the end of a 15-character line. The
  // result must be empty, not a read outside the text.
  d.fixed_sort_positions[6] = {30000, 5, 0, 0};  // from a damaged file
  EXPECT_EQ(list->WordAtPosition(d, 51, lemma), u"");
  EXPECT_FALSE(lemma);
}

// Lines and lists both use code page 1252, where é is a single byte, and the list read back is
// made in the same mode.
TEST_F(ConcordList, SingleByteListSortsAndStreams) {
  auto list = NewList(false);
  list->AddLine(Line(u"x \u00e9t\u00e9", 1, 1, 1, false));
  list->AddLine(Line(u"x abc", 1, 2, 1, false));
  list->Set1Sort(0, kSortNode);
  list->SetSortAscends(0, true);
  list->DoASort(-1, 0, 1, false);
  EXPECT_EQ(Lines(*list), (std::vector<WideString>{u"x abc", u"x \u00e9t\u00e9"}));
  stability::ExpectListStable<TConcordanceList>(*list, [this] { return NewList(false); });
}

}  // namespace
}  // namespace cv7
