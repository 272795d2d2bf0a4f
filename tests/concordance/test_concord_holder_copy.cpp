// The concordance holder's copy operations: a search-word set taken over
// (each typed text once), the tag file's tags saved with the concordance,
// the texts with lines as a chosen-text set, and the text mode of another
// holder's lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "concordance/concord_holder.h"
#include "suite/general/colours.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Checks what passes between a holder and other objects: search words and tags come in, text names
// go out to a chosen-text set, and the text mode is taken from a second holder. The copies of
// words, tags and texts replace what the target held before, which the tests show by filling the
// target first or by copying twice. Only the test on texts runs a search; the others call the copy
// directly on a new holder.
constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

class HolderCopy : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    // With this switch on, a concordance makes its lines but none of the analyses, which these
    // tests do not read.
    SetFastMinimalProcessing(tool_concordance, true);
  }
  void TearDown() override {
    SetFastMinimalProcessing(tool_concordance, false);
    wlhtest::HolderTest::TearDown();
  }
  // The holder goes on reading the handler it is given, so the handler must outlive it; a test
  // declares the handler first and it is then destroyed last.
  static std::unique_ptr<T_WholeConcordHolder> NewHolder(TTextTagHandler* tags = nullptr) {
    return std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, tags, nullptr);
  }
};

TEST_F(HolderCopy, SearchWordsAreTakenOverOnceEach) {
  TSearchWordItems set(kSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"light/sun", 4));
  ASSERT_TRUE(set.AddedSearchWords(u"light"));
  set.AllRequired = true;
  auto h = NewHolder();
  ASSERT_TRUE(h->SearchWords().AddedSearchWords(u"old"));
  h->CopySearchWordItemsToFSWSEtc(set);
  ASSERT_EQ(h->SearchWords().Count(), 2) << "the old words go, \"light\" comes once";
  EXPECT_EQ(h->SearchWords().GetSWR(0).text, u"light");
  // The first "light" asked for 4 hits and the second gave no number; the first one's value stays.
  EXPECT_EQ(h->SearchWords().GetSWR(0).hits_wanted, 4);
  EXPECT_EQ(h->SearchWords().GetSWR(1).text, u"sun");
  EXPECT_TRUE(h->SearchWords().AllRequired);
  // Counted from the source set with its repeat (light, sun, light), so it is 3 while the holder
  // keeps 2 words.
  EXPECT_EQ(h->ConcordanceList().fsearch_words_to_seek, 3);
  EXPECT_GE(h->ConcordanceList().sws_found_counter.size(), 3u);

  set.RestrictTo = 1;
  h->CopySearchWordItemsToFSWSEtc(set);
  EXPECT_EQ(h->ConcordanceList().fsearch_words_to_seek, 1) << "one word searched at a time";
  EXPECT_EQ(h->SearchWords().RestrictTo, 1);
}

TEST_F(HolderCopy, TagFileTagsAreSavedWithTheConcordance) {
  TTextTagHandler tags(1033, 1252);
  const TTagStyleColours style = GetTagStyleColours();
  TextTagRec plain, coloured, only_on;
  plain.FromSwapFile.tag = u"<p>";
  plain.FromSwapFile.foreground_colour = style.tag_text;
  plain.FromSwapFile.background_colour = style.tag_background;
  only_on = plain;
  only_on.FromSwapFile.tag = u"<q>";
  only_on.FromSwapFile.tag_type = on_tag;
  only_on.FromSwapFile.added.SetTagForTagStringOnlyDisplay(true);
  // Both tags carry the style's colours, as only_on was copied from plain, so neither sets
  // DataHasColourTags.
  tags.ArrayOfTagfileTags = {plain, only_on};
  auto h = NewHolder(&tags);
  h->CopyTagFileTagsToArrayOfSavedTags();
  ASSERT_EQ(h->fArrayOfSavedTags.size(), 2u);
  EXPECT_EQ(h->fArrayOfSavedTags[0].stored, plain.FromSwapFile);
  EXPECT_FALSE(h->fArrayOfSavedTags[0].sem_colorir);
  EXPECT_FALSE(h->DataHasColourTags) << "the style's own colours";
  EXPECT_EQ(h->ConcordanceList().tag_string_only_on, u"<q>");

  coloured = plain;
  coloured.FromSwapFile.background_colour = 0x00FFFF;
  tags.ArrayOfTagfileTags.push_back(coloured);
  h->CopyTagFileTagsToArrayOfSavedTags();
  // Three and not five: the two tags saved by the first call are replaced, not added to.
  EXPECT_EQ(h->fArrayOfSavedTags.size(), 3u);
  EXPECT_TRUE(h->DataHasColourTags);

  auto without = NewHolder();
  without->fArrayOfSavedTags.resize(2);
  without->CopyTagFileTagsToArrayOfSavedTags();
  EXPECT_TRUE(without->fArrayOfSavedTags.empty()) << "no tag handler, no tags";
}

TEST_F(HolderCopy, TextsWithLinesBecomeChosenTexts) {
  const fs::path a = Write("a.txt", "light"), b = Write("b.txt", "more light"), c = Write("c.txt", "dark");
  auto h = NewHolder();
  {
    // The choice and the search words go out of scope before the copy, so the names must come from
    // what the holder itself keeps.
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : {a, b, c}) ASSERT_TRUE(chosen.ToolAddAFile(wlhtest::W(p)));
    TSearchWordItems set(kSyntax, 1033);
    ASSERT_TRUE(set.AddedSearchWords(u"light"));
    std::int32_t converted = 0;
    ASSERT_TRUE(h->MakeConcordance(chosen, set, nullptr, nullptr, converted));
  }
  TSharedChosenFilesClass set(false, tool_concordance);
  // c.txt is in the set beforehand; a count of 2 afterwards means it gave way to a.txt and b.txt,
  // since adding them would give 3.
  ASSERT_TRUE(set.ToolAddAFile(wlhtest::W(c)));
  EXPECT_TRUE(h->CopyFilenamesToChosenTexts(set));
  ASSERT_EQ(set.FileCount(), 2) << "c.txt gave no line";

  fs::remove(b);
  EXPECT_TRUE(h->CopyFilenamesToChosenTexts(set)) << "a text gone is passed over";
  EXPECT_EQ(set.FileCount(), 1);
  fs::remove(a);
  EXPECT_FALSE(h->CopyFilenamesToChosenTexts(set)) << "none left";
  EXPECT_EQ(set.FileCount(), 0);
}

TEST_F(HolderCopy, ListsTakeTheOtherHoldersTextMode) {
  auto h = NewHolder(), other = NewHolder();
  other->ConcordanceList().SetCodepageAndUnicode(false, 1250);
  other->CollocateList().SetCodepageAndUnicode(false, 1250);
  other->PatternsList().SetCodepageAndUnicode(false, 1250);
  other->PlotList().SetCodepageAndUnicode(false, 1250);
  other->ClusterList().SetCodepageAndUnicode(false, 1250);
  h->PairListsWith(other.get());
  // The element type is written out because the list addresses differ in type and share only their
  // base class.
  for (TCVBaseDataClass* list : std::initializer_list<TCVBaseDataClass*>{
           &h->ConcordanceList(), &h->CollocateList(), &h->PatternsList(), &h->PlotList(), &h->ClusterList()}) {
    EXPECT_FALSE(list->OperatingInUnicode());
    EXPECT_EQ(list->Codepage, 1250);
  }
}

}  // namespace
}  // namespace cv7
