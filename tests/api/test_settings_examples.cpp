// The example settings files of docs/settings-examples, each read through the
// C interface from a private settings folder (named by the pointer file
// settings_folder.txt among the documents, as a program of its own would
// name it), must change the result their comments say they change; the
// same run with an empty settings file (every key at its default) is the
// comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "api/include/cv7_api.h"
#include "components/styled_listbox/drive_utils.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// CV7_TEST_DATA lies two levels below the source tree's top, so two steps up reach the docs and
// tools folders.
const fs::path kTop = fs::path(CV7_TEST_DATA).parent_path().parent_path();
const fs::path kExamples = kTop / "docs" / "settings-examples";
const fs::path kSample = kTop / "tools" / "sample_corpus";

std::u16string W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An environment variable set for the length of a test.
class TEnvVar {
 public:
  TEnvVar(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not outlive
    // the change. An unset variable leaves old_ empty, which the destructor tells apart from one
    // set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, so copying is ruled out.
  TEnvVar(const TEnvVar&) = delete;
  TEnvVar& operator=(const TEnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the fixture passes string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

using Rows = std::map<std::u16string, std::int32_t>;

// Each test reads an example through ReadSettings, runs a tool on text_ and compares the rows with
// those of an empty settings file. The library keeps its state for the whole process, so TearDown
// has to undo whatever a run leaves behind.
class SettingsExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(root_ / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    SetDriveSourcesForTesting({root_ / "mountinfo", root_ / "sys"});
    // The documents folder is the home folder (no Documents folder, no
    // user-dirs file); its corvan7 pointer names the program's own folder.
    WriteText(root_ / "home" / "corvan7" / "settings_folder.txt", "[Settings]\nfolder=" + settings_.string() + "\n");
    fs::create_directories(settings_);
    // Remembered before any settings are read, so that TearDown can put it back for later tests in
    // this process.
    user_folder_ = GetUserReadWriteFolder();
    text_ = root_ / "text.txt";
    // The counts in the tests come from this text: "the" 5 times (2 with a capital), "lord" 3
    // times with the one in "lord's", "of" twice, and two numbers. The first café has one
    // precomposed letter, the second an e followed by the combining accent U+0301.
    WriteText(text_,
              "The lord's well-known caf\xC3\xA9 and cafe\xCC\x81 in 1984 and 3 cats. "
              "The lord of the land, the lord of the sea. A man, a plan.\n");
  }
  // This runs while the scratch folder still exists, so logging is off and its file name cleared
  // before the folder goes. The environment variables come back later, when the members are
  // destroyed.
  void TearDown() override {
    ResetLibrary();
    keeping_log = false;
    SetLogging(false);
    SetLogFilename(fs::path());
    SetAllDefaults();
    SetUserReadWriteFolder(user_folder_);
    ResetDriveSources();
  }
  static void ResetLibrary() {
    ::FreeUpConc();
    ::FreeUpWordlist();
    ::FreeUpKeywords();
    // The list of files belongs to the current tool, so each of the three is made current in turn
    // before its files are freed.
    for (int tool = 0; tool < 3; ++tool) {
      ::SetCurrentTool(tool);
      ::FreeFilesToProcess();
    }
    ::SetCurrentTool(0);
  }

  // The settings file of the private folder: a copy of the example (empty
  // name: an empty file, every key at its default), read as a program does.
  void ReadSettings(const std::string& example) {
    const fs::path ini = settings_ / "cv7controller.ini";
    // Both branches replace what an earlier call left in the file, since a test reads several
    // settings one after another.
    if (example.empty())
      WriteText(ini, "");
    else
      fs::copy_file(kExamples / example, ini, fs::copy_options::overwrite_existing);
    ::ReadSettingsAndSetupWindowMessaging(0, nullptr, nullptr);
  }

  // Earlier files are dropped first, or a second run in the same test would count the text twice.
  // A failed ASSERT leaves only this function, and the caller goes on.
  static void Choose(std::int32_t tool, const fs::path& text) {
    ::SetCurrentTool(tool);
    ::FreeFilesToProcess();
    ASSERT_EQ(::AddAFileToProcess(W(text).c_str()), CV7_API_TRUE) << text;
  }
  // The settings are read before the computation, which works under them. The computed list stays
  // in the library afterwards, and the key-word test saves it from there. A failed computation
  // gives no rows, so a later at() throws and fails the test.
  Rows WordList(const std::string& example, const fs::path& text) {
    ReadSettings(example);
    Choose(0, text);
    Rows rows;
    if (::ComputeWordList(0, 0, u"") != CV7_API_TRUE) return rows;
    for (std::int32_t i = 0; i < ::GetWordlistCount(); ++i) {
      TAPIWordlistEntryRec rec{};
      ::GetWordListDetails(&rec, i, 0);
      rows[rec.word] = rec.frequency;
    }
    return rows;
  }
  struct Concordance {
    std::int32_t lines = 0;
    Rows collocates;
  };
  // Runs like WordList but with tool 1 and a single search word; words from an earlier call are
  // cleared first. A failed computation gives 0 lines and no collocates.
  Concordance Concord(const std::string& example, const char16_t* search_word) {
    ReadSettings(example);
    Choose(1, text_);
    ::SetupSearchWords(0);
    ::ClearSearchWords(0);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(::AddASearchWord(search_word, 0), CV7_API_TRUE);
    Concordance c;
    if (::ComputeConcordance(0, 0) != CV7_API_TRUE) return c;
    c.lines = ::GetConcordanceCount();
    for (std::int32_t i = 0; i < ::GetCollocateCount(); ++i) {
      TAPICollocateEntryRec rec{};
      ::GetCollocateDetails(&rec, i);
      c.collocates[rec.w] = rec.total;
    }
    return c;
  }

  // The order of these members matters: each path is built from the one before it, and the two
  // variables are set from root_ before SetUp runs.
  TestFolder scratch_{"settings_examples"};
  fs::path root_ = scratch_.Path();
  fs::path settings_ = root_ / "my program settings";
  fs::path text_;
  WideString user_folder_;
  TEnvVar home_{"HOME", (root_ / "home").string()};
  // Points at a folder that is never created, so the user's own user-dirs file cannot redirect the
  // documents folder.
  TEnvVar config_{"XDG_CONFIG_HOME", (root_ / "config").string()};
};

TEST_F(SettingsExamples, PrecompositionMakesBothSpellingsOfAWordOne) {
  const Rows plain = WordList("", text_);
  EXPECT_EQ(plain.at(u"CAF\u00C9"), 1);
  EXPECT_EQ(plain.at(u"CAFE\u0301"), 1);
  // With precomposition the e and its accent become one letter, so the two rows of 1 merge into
  // one row of 2.
  const Rows folded = WordList("texts-and-encodings.ini", text_);
  EXPECT_EQ(folded.at(u"CAF\u00C9"), 2);
  EXPECT_EQ(folded.count(u"CAFE\u0301"), 0u);
}

TEST_F(SettingsExamples, HyphensJoinAndApostrophesSplitWhateverTheFileSays) {
  for (const char* example : {"", "word-characters-and-case.ini", "texts-and-encodings.ini"}) {
    SCOPED_TRACE(example);
    const Rows rows = WordList(example, text_);
    // One example keeps capitals apart, so either spelling may appear. count() gives 0 or 1 for a
    // row, and the sum of 1 means exactly one of them is there.
    EXPECT_EQ(rows.count(u"WELL-KNOWN") + rows.count(u"well-known"), 1u);
    EXPECT_EQ(rows.count(u"WELL") + rows.count(u"well"), 0u);
    EXPECT_EQ(rows.count(u"LORD'S") + rows.count(u"lord's"), 0u);
    // The apostrophe splits "lord's" into "lord" and "s", which leaves a row for the single
    // letter.
    EXPECT_EQ(rows.count(u"S") + rows.count(u"s"), 1u);
  }
}

TEST_F(SettingsExamples, CaseSensitiveWordListsKeepCapitalsApart) {
  const Rows plain = WordList("", text_);
  EXPECT_EQ(plain.at(u"THE"), 5);
  const Rows kept = WordList("word-characters-and-case.ini", text_);
  // The 5 of the plain list divide into 2 with a capital and 3 without.
  EXPECT_EQ(kept.at(u"The"), 2);
  EXPECT_EQ(kept.at(u"the"), 3);
  EXPECT_EQ(kept.count(u"THE"), 0u);
}

TEST_F(SettingsExamples, NumbersLeftOutCountAsOneWord) {
  const Rows plain = WordList("", text_);
  EXPECT_EQ(plain.at(u"1984"), 1);
  EXPECT_EQ(plain.count(u"#"), 0u);
  const Rows without = WordList("numbers.ini", text_);
  EXPECT_EQ(without.count(u"1984"), 0u);
  // 1984 and 3 share the one row, hence 2.
  EXPECT_EQ(without.at(u"#"), 2);
}

TEST_F(SettingsExamples, AStopListNamedInTheFileLeavesItsWordsOut) {
  // The list must be in the private folder before the settings that name it are read.
  fs::copy_file(kExamples / "example_stop_list.txt", settings_ / "example_stop_list.txt");
  const Rows plain = WordList("", text_);
  EXPECT_EQ(plain.at(u"THE"), 5);
  EXPECT_EQ(plain.at(u"OF"), 2);
  const Rows stopped = WordList("stop-lists.ini", text_);
  EXPECT_EQ(stopped.count(u"THE"), 0u);
  EXPECT_EQ(stopped.count(u"OF"), 0u);
  EXPECT_EQ(stopped.at(u"LORD"), 3);
}

TEST_F(SettingsExamples, ConcordanceLinesAreCutToTheLimit) {
  EXPECT_EQ(Concord("", u"lord").lines, 3);
  EXPECT_EQ(Concord("concordance-limits.ini", u"lord").lines, 2);
}

TEST_F(SettingsExamples, TheMinimumLengthAndFrequencyHideShortAndRareCollocates) {
  const Concordance plain = Concord("", u"lord");
  EXPECT_EQ(plain.lines, 3);
  EXPECT_TRUE(plain.collocates.empty()) << "no collocate is 4 letters long and occurs 10 times";
  const Concordance all = Concord("collocate-minimums.ini", u"lord");
  // These totals fit five words on each side of the hit. The three lines hold 1, 3 and 3 "the",
  // which makes 7 although the text has only 5: neighbouring lines count the same word again.
  EXPECT_EQ(all.collocates.at(u"THE"), 7);
  EXPECT_EQ(all.collocates.at(u"OF"), 3);
  EXPECT_EQ(all.collocates.at(u"A"), 1);
}

TEST_F(SettingsExamples, NarrowHorizonsKeepOnlyTheNeighbours) {
  const Concordance wide = Concord("collocate-minimums.ini", u"lord");
  const Concordance narrow = Concord("collocate-horizons.ini", u"lord");
  // One word on each side: "the" before all three hits, "of" after two and "s" after one. LORD 3
  // is the search word itself.
  EXPECT_EQ(narrow.collocates, (Rows{{u"THE", 3}, {u"LORD", 3}, {u"OF", 2}, {u"S", 1}}));
  EXPECT_GT(wide.collocates.size(), narrow.collocates.size());
  EXPECT_EQ(wide.collocates.count(u"SEA"), 1u);
}

TEST_F(SettingsExamples, LooserKeyWordThresholdsFindKeyWordsOfASmallText) {
  const fs::path reference = kSample / "reference" / "sample_reference.lst";
  auto key_words = [&](const std::string& example) {
    // Called for its effects: it reads the example's settings, which then also govern the key
    // words, and leaves the computed list for SaveWordList.
    WordList(example, kSample / "harbour.txt");
    const fs::path saved = root_ / "harbour.lst";
    EXPECT_EQ(::SaveWordList(W(saved).c_str(), 0), CV7_API_TRUE);
    EXPECT_EQ(::ComputeKeyWords(0, 0, W(saved).c_str(), W(reference).c_str()), CV7_API_TRUE);
    Rows rows;
    for (std::int32_t i = 0; i < ::GetKeyWordlistCount(); ++i) {
      TAPIKeywordEntryRec rec{};
      ::GetKeyWordDetails(&rec, i);
      rows[rec.word] = rec.frequency;
    }
    return rows;
  };
  // The default thresholds let nothing through, yet ComputeKeyWords still reports success: an
  // empty result is no failure.
  EXPECT_TRUE(key_words("").empty());
  const Rows loose = key_words("key-words.ini");
  EXPECT_EQ(loose.at(u"WAS"), 6);
  EXPECT_EQ(loose.at(u"SEA"), 4);
}

TEST_F(SettingsExamples, TheLogGoesWhereTheFileSays) {
  ReadSettings("");
  EXPECT_EQ(std::u16string(::GetProgramLogFilename()), u"");
  WordList("logging.ini", text_);
  const fs::path log = settings_ / "my_log.txt";
  EXPECT_EQ(std::u16string(::GetProgramLogFilename()), W(log));
  EXPECT_TRUE(fs::is_regular_file(log));
  EXPECT_GT(fs::file_size(log), 0u);
}

}  // namespace
}  // namespace cv7
