// The word list's list operations: merging, importing, joining clusters,
// equal words and tagged words.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/word_list.h"

namespace cv7 {
namespace {

// An owner with settable word-list settings and a statistics record.
class TFakeOwner : public IWordlistOwner {
 public:
  // Settings begin as the defaults, so a test changes just the fields it depends on.
  TFakeOwner() : settings(DefaultWordlistSettings()) {}
  wordlist_settings_rec WordlistSettings() override { return settings; }
  TWordlistClusterSettings CurrentIndexClusterSettings() override { return clusters; }
  bool HasIndexHandler() override { return false; }
  std::int32_t StatisticsTokenTotal() override { return tokens; }
  void SetStatisticsTokenTotal(std::int32_t t) override { tokens = t; }
  std::int32_t StatisticsTextCount() override { return texts; }
  TOne_text_stats_rec* StatisticsOverall() override { return &overall; }
  void FinishImportedStatistics(std::int32_t entries) override { finished_entries = entries; }
  void StopListRemoved(std::int32_t, std::int32_t,
                       const std::array<std::int32_t, TCVBaseLemmaMatchCapableList::kStopListWordLengths>&) override {}

  wordlist_settings_rec settings;
  TWordlistClusterSettings clusters{};
  std::int32_t tokens = 0;
  std::int32_t texts = 0;
  // Starts at -1, which is no possible entry count, so a finishing call with 0 entries can be told
  // from no call at all.
  std::int32_t finished_entries = -1;
  TOne_text_stats_rec overall;
};

// The owner is passed as a plain pointer and stays the caller's. Tests that use one declare it
// before the list, so it is destroyed after the list.
std::unique_ptr<TCVWordList> NewList(IWordlistOwner* owner = nullptr) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{0}, 0, &NewEntryOf<TWordlistEntry>, owner);
  list->SetCodepageAndUnicode(true, 1252);
  return list;
}

// Word -> frequency, texts and joined words with their frequencies.
struct Summary {
  std::int32_t f = 0;
  std::int32_t n_files = 0;
  std::map<WideString, std::int32_t> joined;
  // Member-wise equality lets a test compare a whole map of summaries in one EXPECT_EQ.
  friend bool operator==(const Summary&, const Summary&) = default;
};

// Keyed by main word, so row order is lost and of two rows with the same main word the later one
// replaces the earlier. Tests that care about order or repeats check Words() as well.
std::map<WideString, Summary> Summarise(TCVWordList& list) {
  std::map<WideString, Summary> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TWordlistEntry* e = list.Item(i);
    Summary s{e->data.f, e->data.n_files, {}};
    for (const TWord_entry_String_rec& j : list.JoinedWordData(i)) s.joined[j.word] = j.freq;
    out[e->MainWordOnly(true)] = s;
  }
  return out;
}

// Keeps list order and repeated words, which Summarise() cannot show.
std::vector<WideString> Words(TCVWordList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Item(i)->MainWordOnly(true));
  return out;
}

// ---------------------------------------------------------------------------
// MergeWith
// ---------------------------------------------------------------------------

TEST(WordListMerge, FoundNotFoundAndJoinedEntries) {
  auto list = NewList();
  list->AddRow(u"Apple", 2, 1);
  list->AddRow(u"cat", 1, 1);
  list->AddRow(u"ran", 5, 2);
  list->DoAlphabeticalAscendingSort();
  // Sorting moves rows, so the row number is looked up only after it.
  const std::int32_t cat = list->Find_WordStr(WideView(u"cat"), true);
  list->Item(cat)->AttachJoined(new TWordlistEntry(list.get(), true, [] {
    TWordlist_entry_rec r;
    r.f = 2;
    r.n_files = 1;
    // Four letters and the closing zero take five units.
    r.w = new char16_t[5]{u'c', u'a', u't', u's', 0};
    return r;
  }()), true);

  auto other = NewList();
  other->AddRow(u"apple", 3, 2);  // found: case is ignored by default
  other->AddRow(u"cat", 4, 1);    // found, with a joined entry equal to one of this list's
  other->AddRow(u"run", 2, 1);    // not found, with a joined entry found here
  other->AddRow(u"dog", 6, 3);    // not found, with a joined entry new here
  other->DoAlphabeticalAscendingSort();
  // Builds a joined entry by hand and hangs it on the row for `head`. The entry is marked as
  // joined elsewhere, the state a joined member is expected to be in, and the head's row is
  // searched for on each call rather than remembered.
  auto add_owned_join = [&](WideView head, WideView word, std::int32_t f) {
    auto* e = new TWordlistEntry(other.get(), true);
    e->SetText(e->data.w, word, true);
    e->data.f = f;
    e->data.n_files = 1;
    e->EnsurePrivateObjExists().fdetails.joined_elsewhere = 1;
    other->Item(other->Find_WordStr(head, true))->AttachJoined(e, true);
  };
  add_owned_join(u"cat", u"cats", 3);
  add_owned_join(u"cat", u"kitten", 1);
  add_owned_join(u"run", u"ran", 1);
  add_owned_join(u"dog", u"dogs", 2);

  EXPECT_TRUE(list->MergeWith(other.get()));
  // Of the four rows, "apple" and "cat" were found and remain; "run" and "dog" have moved to the
  // receiving list.
  EXPECT_EQ(other->Count(), 2);  // the found rows stay behind

  const std::map<WideString, Summary> got = Summarise(*list);
  // Frequencies and text counts add up: Apple is 2 + 3 in 1 + 2 texts, cat is 1 + 4, and its
  // joined "cats" is 2 + 3. Joined words of a row that was not found also count as rows of their
  // own: "ran" grows from 5 to 6 and from 2 texts to 3, while "dogs" gets a new row with 2 in 1
  // text.
  const std::map<WideString, Summary> expected{
      {u"Apple", {5, 3, {}}},
      {u"cat", {5, 2, {{u"cats", 5}, {u"kitten", 1}}}},
      {u"dog", {6, 3, {{u"dogs", 2}}}},
      {u"dogs", {2, 1, {}}},
      {u"ran", {6, 3, {}}},
      {u"run", {2, 1, {{u"ran", 1}}}},
  };
  EXPECT_EQ(got, expected);
  // The test does not sort after merging, so the merge itself must leave the rows in alphabetical
  // order.
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"Apple", u"cat", u"dog", u"dogs", u"ran", u"run"}));
  // The frequency index must cover the added rows too, "dogs" included.
  EXPECT_EQ(list->FreqNums().size(), 6u);

  // Freeing the other list leaves this one whole.
  other.reset();
  // Reads every word and joined word again: a moved row that still pointed into the freed list
  // would show up here.
  EXPECT_EQ(Summarise(*list), expected);
}

TEST(WordListMerge, CaseSensitiveSettingsKeepCaseVariantsApart) {
  TFakeOwner owner;
  // Only the receiving list has an owner, so it is its setting that decides whether case counts.
  owner.settings.SetCaseSensitive(true);
  auto list = NewList(&owner);
  list->AddRow(u"Apple", 2);
  auto other = NewList();
  other->AddRow(u"apple", 3);
  list->MergeWith(other.get());
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"apple", u"Apple"}));
}

TEST(WordListMerge, ManyListsIntoOne) {
  auto list = NewList();
  std::set<WideString> distinct;
  for (int k = 0; k < 20; ++k) {
    auto other = NewList();
    for (int w = 0; w < 50; ++w) {
      // The step between numbers cycles through 1, 2 and 3, so the lists overlap in part: w0 to
      // w49, then even numbers up to w98, then multiples of three up to w147. That gives 100
      // distinct words.
      const WideString word = u"w" + IntToStr(w * (k % 3 + 1));
      other->AddRow(word, 1);
      distinct.insert(word);
    }
    list->MergeWith(other.get());
  }
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < list->Count(); ++i) total += list->Item(i)->data.f;
  // 20 lists of 50 words, each with frequency 1: no occurrence may be lost or counted twice,
  // whether its word was found or added.
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(list->Count(), static_cast<std::int32_t>(distinct.size()));
}

// ---------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------

TEST(WordListImport, LinesAreCutSkippedAndCounted) {
  TFakeOwner owner;
  owner.settings.SetMinWordLength(2);
  owner.settings.SetMaxWordLength(5);
  auto list = NewList(&owner);
  list->AddRow(u"old", 9);
  const TWordFrequencyLines lines{{u"abcdefgh", 3}, {u"x", 7}, {u"hello", 2}, {u"hi", 1}};
  // A total of 0 asks for the sum of the lines kept: 3 + 2 + 1 = 6. The 7 of "x", shorter than the
  // minimum of 2, is left out.
  EXPECT_EQ(list->ImportDataFromLines(lines, 0), 6);
  // The cut word is four letters plus "+", so the mark fits within the maximum of 5. The earlier
  // row "old" is gone: an import replaces the contents.
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"abcd+", u"hello", u"hi"}));
  EXPECT_EQ(list->Item(0)->data.f, 3);
  EXPECT_EQ(list->Item(0)->data.n_files, 0);
  EXPECT_EQ(owner.finished_entries, 3);
  EXPECT_EQ(owner.overall.tokens_used, 3);
  // Lengths are weighted by frequency: "abcd+" gives 3 and "hello" gives 2.
  EXPECT_EQ(owner.overall.word_lengths[5], 5);
  EXPECT_EQ(owner.overall.word_lengths[2], 1);
  // 12 is the sum of the three stored lengths, 5 + 5 + 2, each taken once; 6 is the token total.
  EXPECT_FLOAT_EQ(owner.overall.tokens_used_mean, 12.0f / 6.0f);
  EXPECT_EQ(list->FreqNums(), (std::vector<std::int32_t>{0, 1, 2}));

  // A given total wins over the sum.
  EXPECT_EQ(list->ImportDataFromLines(lines, 100), 100);
}

TEST(WordListImport, PlainStringListCountsEachLineOnce) {
  auto list = NewList();
  TMyStreamableStringlist lines;
  lines.Add(u"b");
  lines.Add(u"a");
  EXPECT_EQ(list->ImportDataFromStringList(lines, 0), 2);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"a", u"b"}));
}

// ---------------------------------------------------------------------------
// Joining clusters
// ---------------------------------------------------------------------------

TEST(WordListJoinClusters, SmallToLargeBothWays) {
  for (bool small_to_large : {false, true}) {
    SCOPED_TRACE(small_to_large);
    auto list = NewList();
    list->AddRow(u"the cat", 5);
    list->AddRow(u"the cat sat", 2);
    list->AddRow(u"the cats", 1);
    list->DoAlphabeticalAscendingSort();
    const std::int32_t two = list->Find_WordStr(WideView(u"the cat"), true);
    const std::int32_t three = list->Find_WordStr(WideView(u"the cat sat"), true);
    const std::int32_t plural = list->Find_WordStr(WideView(u"the cats"), true);
    list->JoinClusters(small_to_large);
    // The flag picks the head: when true the longer cluster takes in the shorter, otherwise the
    // shorter takes in the longer.
    const std::int32_t head = small_to_large ? three : two;
    const std::int32_t member = small_to_large ? two : three;
    ASSERT_EQ(list->GetJoinCount(head), 1);
    EXPECT_EQ(list->JoinedWordData(head)[0].word, list->Item(member)->MainWordOnly(true));
    EXPECT_TRUE(list->GetJoinedElsewhere(member));
    // Sharing a start without a following blank is no containment.
    EXPECT_EQ(list->GetJoinCount(plural), 0);
    EXPECT_FALSE(list->GetJoinedElsewhere(plural));
  }
}

// A shorter cluster is contained in a longer one only where it begins a word
// of it: the tail of a word ("at home" in "that home run") is no containment.
TEST(WordListJoinClusters, ContainedTextStartsAWord) {
  struct Case {
    const char16_t* shorter;
    const char16_t* longer;
    bool joined;
  };
  // In "she said he said" the first match of "he said" lies at offset 1, inside "she", and the
  // next at offset 9 begins a word, so the search must go on past a rejected match.
  const Case cases[] = {
      {u"at home", u"that home run", false},
      {u"home run", u"at home run", true},               // at the end
      {u"at home", u"at home run", true},                // at the start
      {u"at home", u"that home at home", true},          // a later occurrence begins a word
      {u"he said", u"she said he said", true},
      {u"he said", u"she said", false},
  };
  for (const Case& c : cases) {
    for (bool small_to_large : {false, true}) {
      SCOPED_TRACE(testing::Message() << Utf16ToUtf8(c.shorter) << " / " << Utf16ToUtf8(c.longer) << " "
                                      << small_to_large);
      auto list = NewList();
      list->AddRow(c.shorter, 5);
      list->AddRow(c.longer, 2);
      list->DoAlphabeticalAscendingSort();
      const std::int32_t shorter = list->Find_WordStr(WideView(c.shorter), true);
      const std::int32_t longer = list->Find_WordStr(WideView(c.longer), true);
      list->JoinClusters(small_to_large);
      const std::int32_t head = small_to_large ? longer : shorter;
      EXPECT_EQ(list->GetJoinCount(head), c.joined ? 1 : 0);
      // The member's side gets no join of its own, whichever way the joining runs.
      EXPECT_EQ(list->GetJoinCount(small_to_large ? shorter : longer), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Equal words, tagged words, lemma lines
// ---------------------------------------------------------------------------

TEST(WordListEqualWords, FoundPairsMergeIntoTheMoreFrequentRow) {
  auto list = NewList();
  list->AddRow(u"the", 5);
  list->AddRow(u"the", 3);
  list->AddRow(u"the", 8, 0, u"", u"s");  // a suffix: not the same word
  list->AddRow(u"a", 1);
  list->AddRow(u"a", 1);
  const TTwoStringsTwoIntegersList pairs = list->CheckForEqualStrings();
  // Each pair names the row to be merged first and the row that takes it second: row 1 (3) goes
  // into row 0 (5). With equal frequencies, as for "a", the pair stays in row order.
  const TTwoStringsTwoIntegersList expected{{1, 0, u"the", u"the"}, {3, 4, u"a", u"a"}};
  EXPECT_EQ(pairs, expected);

  // Cleared so that the bit checked below can come only from the merge.
  list->ListModified = 0;
  list->MergeEqualWords(pairs[0]);
  // The merged row is only marked as deleted and keeps its place, so row numbers in the remaining
  // pairs stay valid.
  EXPECT_TRUE(list->GetDeleted(1));
  EXPECT_FALSE(list->GetDeleted(0));
  EXPECT_EQ(list->Item(0)->data.f, 8);
  EXPECT_EQ(list->ListModified & 0x10, 0x10);
}

TEST(WordListTags, DeleteAllTaggedWordsEitherWay) {
  for (bool deleting : {true, false}) {
    SCOPED_TRACE(deleting);
    auto list = NewList();
    list->AddRow(u"run", 1, 0, u"<V>");
    list->AddRow(u"walk", 1);
    // Has no tag in its tag field; the word itself is a tag, and it must be treated as tagged all
    // the same.
    list->AddRow(u"<b>", 1);
    list->DeleteAllTaggedWords(deleting);
    EXPECT_EQ(list->GetDeleted(0), deleting);
    // With false the choice is turned round: the untagged row is marked and the tagged ones stay.
    EXPECT_EQ(list->GetDeleted(1), !deleting);
    EXPECT_EQ(list->GetDeleted(2), deleting);
  }
}

TEST(WordListLemmas, LemmaLinesAndZeroWidthSpace) {
  auto list = NewList();
  list->AddRow(u"go", 3);
  list->AddRow(u"goes", 1);
  list->AddRow(u"went", 2);
  list->DoAlphabeticalAscendingSort();
  ASSERT_TRUE(list->Join(0, 1, false));
  ASSERT_TRUE(list->Join(0, 2, false));
  const auto lemmas = list->LemmaListFromThisList();
  // Only the head gives a line; "goes" and "went" have no joined words themselves.
  ASSERT_EQ(lemmas->Count(), 1);
  EXPECT_EQ(lemmas->Strings(0), u"go -> goes,went");
  TMyStreamableStringlist lines;
  list->AddJoinedWordDataToStringlist(0, lines);
  EXPECT_EQ(lines.Items(), (std::vector<WideString>{u"goes", u"went"}));

  // Joined rows keep their places, so row 2 is still "went".
  list->AddASpaceToWordNumber(2);
  EXPECT_EQ(list->Item(2)->MainWordOnly(true), u"went\u200B");
}

TEST(WordListSave, IndexClusterSettingsKeepClustersOrFramesOut) {
  TFakeOwner owner;
  // Leaves out phrase frames, such as the one with "*" below, but not ordinary clusters.
  owner.clusters[kClusterSettingsOmitPhraseFrames] = 1;
  auto list = NewList(&owner);
  list->AddRow(u"the cat", 2);
  list->AddRow(u"the * cat", 1);
  list->AddRow(u"cat", 4);
  list->DoAlphabeticalAscendingSort();
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  // Saving leaves the stream at its end, so it is wound back before reading.
  s.Seek(0, SeekOrigin::Begin);
  // This list has no owner and so no cluster settings: the frame must have been left out on
  // saving, not on reading.
  auto back = NewList();
  ASSERT_TRUE(back->ReadFromStream(s));
  EXPECT_EQ(Words(*back), (std::vector<WideString>{u"cat", u"the cat"}));
  // The index is numbered for the two rows kept, with no gap or reference to the omitted one:
  // "cat" (4) comes before "the cat" (2).
  EXPECT_EQ(back->FreqNums(), (std::vector<std::int32_t>{0, 1}));
}

}  // namespace
}  // namespace cv7
