// Compared word lists: a word-list holder takes over the key words of one
// saved word list against another, with captions and the Dice note, and
// keeps its own key-word list when the comparison fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keywords/compared_wordlists.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/headings_u.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/saved_word_lists.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The defaulted comparison covers all three fields, so comparing two vectors of these checks
// words, both frequencies and row order at once.
struct KW {
  WideString w;
  std::int32_t freq, rc;
  friend bool operator==(const KW&, const KW&) = default;
};

// Copies the rows into plain values, which stay valid for comparison after the holder's list has
// been replaced.
std::vector<KW> KeyWordsOf(const TKeyWordList& list) {
  std::vector<KW> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TKeyword_entry_rec r;
    list.KeywordData(i, r);
    out.push_back({r.w, r.freq, r.rc_freq});
  }
  return out;
}

class ComparedWordlistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
    // Failures are reported without dialogs, as the failing comparisons below would otherwise ask
    // for an answer.
    Global_run_without_error_messages = true;
    dir_ = MakePrivateTempSubfolder("compared_");
    // The sentence has 12 words, so 200 repeats give the 2400 reference tokens checked later.
    reference_ = MakeList("reference", Repeat("the dog and the cat sat on a mat with a hat ", 200));
    // 30 x 5 words plus 5 x 2 words give 160 study tokens. "whale" and "sea" are missing from the
    // reference text, which makes them clear key words.
    study_ = MakeList("study", Repeat("the whale and the sea ", 30) + Repeat("the cat ", 5));
    CV_keywords_settings_type32 s = DefaultKeywordsSettings();
    // The p value is left to decide alone: the other minimums are set so low, and the row limit so
    // high, that they remove nothing from lists this small.
    s.SetMaxPValue(0.05f);
    s.SetMinFreq(1);
    s.SetMinLogRatio(-1000.0f);
    s.SetMinBIC(-1000.0f);
    s.SetMinPcTexts(0.0f);
    s.SetMaxWanted(1000);
    SetKeywordsSettings(s);
    SetCurrentTool(tool_wordlist);
  }
  void TearDown() override {
    panic_mode = 0;
    Global_run_without_error_messages = false;
    // The error_code form keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    SetAllDefaults();
  }
  // The word-list file of a text, as the word-list tool saves it.
  fs::path MakeList(const std::string& name, const std::string& text) {
    const fs::path lst = dir_ / (name + ".lst");
    kwtest::SaveWordListOfText(dir_ / (name + ".txt"), text, lst);
    return lst;
  }
  // The key words a key-words holder of its own computes for the same files.
  std::vector<KW> Expected(Byte handle_amount) {
    // A separate holder computes from the same two files, so the expected rows come from the
    // ordinary key-words route and not from the function under test.
    auto kw = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    bool zip_failure = false;
    EXPECT_TRUE(
        kw->ComputeKWs({WideFromPath(study_)}, WideFromPath(reference_), u"", 0, handle_amount, 1, false, zip_failure));
    return KeyWordsOf(*kw->KWs());
  }

  fs::path dir_, reference_, study_;
};

TEST_F(ComparedWordlistsTest, TheHolderTakesOverTheKeyWordsWithCaptionsAndTheDiceNote) {
  // Both pass modes are tried, and each is compared with rows computed in the same mode.
  for (Byte handle_amount : {Byte{0}, Byte{1}}) {
    SCOPED_TRACE(static_cast<int>(handle_amount));
    const std::vector<KW> expected = Expected(handle_amount);
    ASSERT_FALSE(expected.empty());
    T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
    // A new holder may already have notes, so the added one is found at the old count and not at
    // place 0.
    const std::int32_t notes_before = holder.MainNotes().Count();
    // The flag is set to a known value first; the comparison must leave it as it was.
    SetFastMinimalProcessing(tool_wordlist, false);
    ASSERT_TRUE(ComparedWordlists(holder, WideFromPath(study_), WideFromPath(reference_), handle_amount));
    EXPECT_FALSE(GetFastMinimalProcessing(tool_wordlist));

    const TKeyWordList& list = holder.KeywordsList();
    EXPECT_EQ(KeyWordsOf(list), expected);
    EXPECT_EQ(list.GridHeadings()->GetCaption(kKWColFreq), u"study frequency");
    EXPECT_EQ(list.GridHeadings()->GetCaption(kKWColRCFreq), u"reference frequency");
    EXPECT_EQ(list.Settings.RefCorpusName(), WideFromPath(reference_));
    // The coefficient must lie above 0 and not exceed 1, with at least one word considered.
    EXPECT_GT(list.wds_considered_for_Dice, 0);
    EXPECT_GT(list.DiceCoefficient, 0.0f);
    EXPECT_LE(list.DiceCoefficient, 1.0f);

    ASSERT_EQ(holder.MainNotes().Count(), notes_before + 1);
    const WideString note = holder.MainNotes()[notes_before];
    const WideString line = DiceNoteLine(list.wds_considered_for_Dice, list.Settings.StudyTokens(),
                                         list.Settings.RcTokens(), list.DiceCoefficient);
    // Sizes are unsigned, so the subtraction in the next check would wrap round if the note were
    // no longer than the line.
    ASSERT_GT(note.size(), line.size());
    // The note has to end with a tab and the Dice line; what stands before the tab is not checked.
    EXPECT_EQ(note.substr(note.size() - line.size() - 1), u"\t" + line);
    EXPECT_EQ(list.Settings.StudyTokens(), 160);
    EXPECT_EQ(list.Settings.RcTokens(), 2400);
  }
}

TEST_F(ComparedWordlistsTest, AFailedComparisonKeepsTheHoldersKeyWordsAndNotes) {
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  // A successful comparison comes first, so that the failures below have rows, captions and notes
  // they could damage.
  ASSERT_TRUE(ComparedWordlists(holder, WideFromPath(study_), WideFromPath(reference_), 0));
  const std::vector<KW> kept = KeyWordsOf(holder.KeywordsList());
  const std::int32_t notes = holder.MainNotes().Count();
  const fs::path not_a_list = dir_ / "plain.lst";
  std::ofstream(not_a_list, std::ios::binary) << "not a word list";
  // The second list fails in two ways: the file does not exist, or it exists but its bytes are not
  // a word list.
  for (const fs::path& second : {dir_ / "missing.lst", not_a_list}) {
    SCOPED_TRACE(second.string());
    EXPECT_FALSE(ComparedWordlists(holder, WideFromPath(study_), WideFromPath(second), 0));
    EXPECT_EQ(KeyWordsOf(holder.KeywordsList()), kept);
    EXPECT_EQ(holder.KeywordsList().GridHeadings()->GetCaption(kKWColFreq), u"study frequency");
    EXPECT_EQ(holder.MainNotes().Count(), notes);
  }
  // The same must hold when the first list, not the second, is missing.
  EXPECT_FALSE(ComparedWordlists(holder, WideFromPath(dir_ / "missing.lst"), WideFromPath(reference_), 0));
  EXPECT_EQ(KeyWordsOf(holder.KeywordsList()), kept);
}

TEST(DiceNoteLine, NamesTheCountsAndTheCoefficient) {
  // The coefficient is printed with four decimals, so 0.5 becomes 0.5000.
  EXPECT_EQ(DiceNoteLine(10, 100, 200, 0.5f), u"Dice: 10 words considered, totals 100 and 200, coefficient 0.5000");
}

}  // namespace
}  // namespace cv7
