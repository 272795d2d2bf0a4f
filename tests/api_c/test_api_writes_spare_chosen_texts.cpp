// Saves and reports of the C interface never write over a chosen text: each
// export that writes a file the caller names is given a name that is, or
// becomes (an extension replaced or added), one of the chosen texts - also
// through a folder link, "..", or a hard link - and must answer false, log
// why, and leave every text byte for byte as it was. The example caller
// refuses such an output before it calls the library.
//
// The search-word sets and the saved names these tests leave live as long
// as the library: this file comes last in the program, after the tests that
// want a library that never had them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "api_loader.h"
#include "tests/support/api_library_test.h"

namespace {

namespace fs = std::filesystem;
using cv7::ReadTestFileText;
using cv7test::AsciiOf;
using cv7test::Utf16;
using cv7test::WriteFileMakingFolders;

// A name given to a save, and whether it is saved as text.
struct Target {
  std::string name;  // relative to the texts' folder
  bool as_text;
};

class ApiSaveTargetTest : public cv7test::ApiLibraryTest {
 protected:
  ApiSaveTargetTest() : ApiLibraryTest("targets") {}
  void SetUp() override {
    Reset();
    ReadSettings("[GENERAL]\r\nlogging=1\r\nlog file=" + log_.string() + "\r\n");
    // The texts; "notes.*" are texts whose names look like lists.
    for (const char* name : {"a.txt", "notes.lst", "notes.cnc", "notes.kws"})
      texts_[dir_ / name] = std::string("the cat sat on the mat in ") + name + "\n";
    for (const auto& [path, content] : texts_) WriteFileMakingFolders(path, content);
    // The same texts through a link to their folder, through "..", and
    // under a second name of a.txt.
    fs::create_directory(dir_ / "sub");
    fs::create_directory_symlink(dir_, dir_ / "alias");
    fs::create_hard_link(dir_ / "a.txt", dir_ / "h.txt");
  }
  void TearDown() override {
    Reset();
    ReadSettings("[GENERAL]\r\nlogging=0\r\n");
  }
  void Reset() { cv7test::ResetLibraryToStart(); }
  // Every text chosen for the tool.
  void ChooseTexts(int tool) {
    CV7_API_FN(SetCurrentTool)(tool);
    for (const auto& [path, content] : texts_)
      ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(path).c_str()), CV7_API_TRUE) << path;
  }
  void ExpectTextsUnchanged(const std::string& what) const {
    for (const auto& [path, content] : texts_) EXPECT_EQ(ReadTestFileText(path), content) << what << ": " << path;
  }
  // The names that are, or become, a chosen text for a save whose list
  // files take the extension list_ext ("notes" + list_ext is a text).
  static std::vector<Target> TargetsOverATextFor(const std::string& list_ext) {
    return {
        {"a.txt", false},  // the text's own name
        {"a.lst", true},   // ".txt" replaces the extension
        {"a", true},       // ".txt" added
        {"notes", false},  // the list's extension added
        {"notes" + list_ext, false},
        {"sub/../a.lst", true},  // ".." back into the texts' folder
        {"alias/a.cnc", true},   // a link to the texts' folder
        {"h.lst", true},         // a hard link to a.txt
    };
  }
  // Each target refused by save (false), the texts unchanged, the saved
  // name (when given) unchanged and the reason in the log.
  void ExpectEachRefused(const std::string& what, const std::string& list_ext,
                         const std::function<int16_t(const fs::path&, bool)>& save, const char16_t* saved_name) {
    const std::string before = AsciiOf(saved_name);
    for (const Target& t : TargetsOverATextFor(list_ext)) {
      const std::string label = what + " " + t.name + (t.as_text ? " as text" : "");
      EXPECT_EQ(save(dir_ / t.name, t.as_text), CV7_API_FALSE) << label;
      ExpectTextsUnchanged(label);
      if (saved_name) {
        EXPECT_EQ(AsciiOf(saved_name), before) << label;
      }
    }
    EXPECT_NE(ReadTestFileText(log_).find(what + ": "), std::string::npos) << ReadTestFileText(log_);
    EXPECT_NE(ReadTestFileText(log_).find(" is one of the chosen texts"), std::string::npos) << ReadTestFileText(log_);
    // A name beside the texts that is none of them is saved.
    EXPECT_EQ(save(dir_ / "out" / "kept", true), CV7_API_TRUE) << what;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "kept.txt")) << what;
    ExpectTextsUnchanged(what);
  }

  fs::path log_ = cv7test::ApiLibrary::Sandbox() / "save_targets_log.txt";
  std::map<fs::path, std::string> texts_;
};

TEST_F(ApiSaveTargetTest, SaveWordListNeverWritesOverAChosenText) {
  ChooseTexts(0);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  ExpectEachRefused(
      "SaveWordList", ".lst",
      [](const fs::path& name, bool as_text) { return CV7_API_FN(SaveWordList)(Utf16(name).c_str(), as_text ? 1 : 0); },
      CV7_API_FN(GetSavedWordlistFilename)());
}

TEST_F(ApiSaveTargetTest, SaveConcordanceNeverWritesOverAChosenText) {
  ChooseTexts(1);
  // A text chosen for another tool is spared too.
  const fs::path other = dir_ / "other.txt";
  texts_[other] = "a cat of another tool\n";
  WriteFileMakingFolders(other, texts_[other]);
  CV7_API_FN(SetCurrentTool)(0);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(other).c_str()), CV7_API_TRUE);
  CV7_API_FN(SetupSearchWords)(0);
  ASSERT_EQ(CV7_API_FN(AddASearchWord)(u"cat", 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_GT(CV7_API_FN(GetConcordanceCount)(), 0);
  EXPECT_EQ(CV7_API_FN(SaveConcordance)(Utf16(dir_ / "other.cnc").c_str(), 1), CV7_API_FALSE);
  ExpectEachRefused(
      "SaveConcordance", ".cnc",
      [](const fs::path& name, bool as_text) {
        return CV7_API_FN(SaveConcordance)(Utf16(name).c_str(), as_text ? 1 : 0);
      },
      CV7_API_FN(GetSavedConcordanceFilename)());
}

TEST_F(ApiSaveTargetTest, SaveKeyWordListNeverWritesOverAChosenText) {
  // Two saved word lists (not chosen texts) to compute key words from.
  const fs::path study = dir_ / "lists" / "study.lst";
  const fs::path reference = dir_ / "lists" / "reference.lst";
  WriteFileMakingFolders(dir_ / "lists" / "ref.txt", "the dog the dog the dog sat\n");
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(dir_ / "lists" / "ref.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(reference).c_str(), 0), CV7_API_TRUE);
  CV7_API_FN(FreeFilesToProcess)();
  ChooseTexts(0);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(study).c_str(), 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(ComputeKeyWords)(0, 0, Utf16(study).c_str(), Utf16(reference).c_str()), CV7_API_TRUE);
  ExpectEachRefused(
      "SaveKeyWordList", ".kws",
      [](const fs::path& name, bool as_text) {
        return CV7_API_FN(SaveKeyWordList)(Utf16(name).c_str(), as_text ? 1 : 0);
      },
      CV7_API_FN(GetSavedKeyWordlistFilename)());
}

TEST_F(ApiSaveTargetTest, TheHitsReportNeverWritesOverAChosenText) {
  ChooseTexts(1);
  CV7_API_FN(SetupSearchWords)(0);
  ASSERT_EQ(CV7_API_FN(AddASearchWord)(u"cat", 0), CV7_API_TRUE);
  for (const char* name : {"a.txt", "alias/notes.lst", "sub/../notes.kws", "h.txt"}) {
    for (int32_t per_word : {0, 1}) {
      // The hits are counted and answered; only the report is not written.
      EXPECT_EQ(CV7_API_FN(ComputeConcordanceHits)(Utf16(dir_ / name).c_str(), 10, 1, per_word), 4) << name;
      ExpectTextsUnchanged(name);
    }
  }
  EXPECT_NE(ReadTestFileText(log_).find("ComputeConcordanceHits: "), std::string::npos) << ReadTestFileText(log_);
  const fs::path report = dir_ / "out" / "hits.txt";
  fs::create_directories(report.parent_path());
  EXPECT_EQ(CV7_API_FN(ComputeConcordanceHits)(Utf16(report).c_str(), 10, 1, 0), 4);
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(ApiSaveTargetTest, OneListPerTextSparesTheTextsOfOtherTools) {
  // The list of in/x.txt saved as text in out/ would be out/x.txt, a text
  // chosen for the concordance tool.
  const fs::path theirs = dir_ / "out" / "x.txt";
  texts_[theirs] = "the concordance tool's text\n";
  WriteFileMakingFolders(theirs, texts_[theirs]);
  WriteFileMakingFolders(dir_ / "in" / "x.txt", "p q r\n");
  CV7_API_FN(SetCurrentTool)(1);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(theirs).c_str()), CV7_API_TRUE);
  CV7_API_FN(SetCurrentTool)(0);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(dir_ / "in" / "x.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(1, 1, Utf16(dir_ / "out").c_str()), CV7_API_TRUE);
  ExpectTextsUnchanged("per-text lists");
  EXPECT_EQ(fs::path(AsciiOf(CV7_API_FN(GetSavedWordlistFilename)())), dir_ / "out" / "x(1).txt");
}

TEST_F(ApiSaveTargetTest, AnIndexNeverWritesOverAChosenText) {
  // Texts named like backups of the index's files (the index files' own
  // names cannot be chosen as texts).
  for (const char* name : {"corpus.tokens.bak", "corpus.types.bak"}) {
    texts_[dir_ / name] = std::string("a text called ") + name + "\n";
    WriteFileMakingFolders(dir_ / name, texts_[dir_ / name]);
  }
  ChooseTexts(0);
  for (const char* index : {"corpus.tokens", "alias/corpus.tokens", "corpus"}) {
    EXPECT_EQ(CV7_API_FN(ComputeWordListIndex)(Utf16(dir_ / index).c_str()), CV7_API_FALSE) << index;
    ExpectTextsUnchanged(index);
    EXPECT_FALSE(fs::exists(dir_ / "corpus.tokens")) << index;
  }
  EXPECT_NE(ReadTestFileText(log_).find("ComputeWordListIndex: "), std::string::npos) << ReadTestFileText(log_);
  EXPECT_EQ(AsciiOf(CV7_API_FN(GetSavedWordlistIndexFilename)()).find(dir_.string()), std::string::npos);
}

TEST_F(ApiSaveTargetTest, TheMovingWindowNeverWritesOverAChosenText) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += (i % 3 == 0 ? "alpha " : i % 3 == 1 ? "beta " : "gamma ");
  WriteFileMakingFolders(dir_ / "long.txt", text);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(dir_ / "long.txt").c_str()), CV7_API_TRUE);
  const fs::path index = dir_ / "long.tokens";
  ASSERT_EQ(CV7_API_FN(ComputeWordListIndex)(Utf16(index).c_str()), CV7_API_TRUE);
  // The report's name is a text chosen for another tool.
  const fs::path report = dir_ / "long_moving_window.txt";
  texts_[report] = "not a report\n";
  WriteFileMakingFolders(report, texts_[report]);
  CV7_API_FN(SetCurrentTool)(2);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(report).c_str()), CV7_API_TRUE);
  // Back to the word-list tool, whose moving-window settings give a report.
  CV7_API_FN(SetCurrentTool)(0);
  EXPECT_EQ(CV7_API_FN(ComputeAndSaveIndexMovingWindow)(Utf16(index).c_str()), CV7_API_FALSE);
  ExpectTextsUnchanged("moving window");
  EXPECT_EQ(AsciiOf(CV7_API_FN(GetSavedWordlistIndexMovingWindowFilename)()), "");
  EXPECT_FALSE(fs::exists(dir_ / "long_moving_window.plotdata"));
}

// No folder is made for an index: one that does not exist is a failure.
TEST_F(ApiSaveTargetTest, AnIndexInAFolderThatDoesNotExistIsRefused) {
  ChooseTexts(0);
  const fs::path missing = dir_ / "no" / "such";
  EXPECT_EQ(CV7_API_FN(ComputeWordListIndex)(Utf16(missing / "corpus.tokens").c_str()), CV7_API_FALSE);
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  ExpectTextsUnchanged("missing folder");
}

}  // namespace

// --- the example caller ---------------------------------------------------------------------------

#ifdef CV7_EXAMPLE_PROGRAM
namespace {

struct ExampleRun {
  int status;
  std::string errors;
};

// The example caller with args; its exit status and what it wrote to
// stderr.
ExampleRun RunExample(const std::string& args, const fs::path& scratch) {
  const fs::path errors = scratch / "stderr.txt";
  const std::string command = std::string(CV7_EXAMPLE_PROGRAM) + " --library " + CV7_API_LIBRARY + " " + args +
                              " >/dev/null 2>" + errors.string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTestFileText(errors)};
}

TEST(ApiExampleCaller, RefusesAnOutputThatWouldReplaceAnInputText) {
  cv7::TestFolder folder("example_targets", cv7test::ApiLibrary::Sandbox());
  const fs::path corpus = folder.Path() / "corpus";
  std::map<fs::path, std::string> texts;
  for (const char* name : {"01_Genesis.txt", "02_Exodus.txt", "notes.lst"}) {
    texts[corpus / name] = std::string("in the beginning from ") + name + "\n";
    WriteFileMakingFolders(corpus / name, texts[corpus / name]);
  }
  fs::create_directory_symlink(corpus, folder.Path() / "alias");
  const std::string in = corpus.string();
  const std::string out = " --out " + in + " ";
  const std::string concordance = " --no-wordlist --concordance from ";
  struct Case {
    std::string args, option;
  };
  const Case cases[] = {
      {out + "--save 01_Genesis.lst --as-text " + in, "--save"},
      {out + "--save 01_Genesis.txt " + in, "--save"},
      {out + "--save notes " + in, "--save"},
      {out + "--save 02_Exodus.lst --as-text --mask '*.txt' " + in + "/02_Exodus.txt", "--save"},
      {" --out " + (folder.Path() / "alias").string() + " --save 01_Genesis.x --as-text " + in, "--save"},
      {" --out " + in + "/../corpus --save 01_Genesis.x --as-text --mask '0?_*.*' " + in, "--save"},
      {out + concordance + "--save-conc 01_Genesis.cnc --as-text " + in, "--save-conc"},
      {out + concordance + "--hits 02_Exodus.txt " + in, "--hits"},
  };
  for (const Case& c : cases) {
    const ExampleRun run = RunExample(c.args, folder.Path());
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.errors;
    EXPECT_NE(run.errors.find("error: " + c.option + " would write "), std::string::npos) << c.args << "\n"
                                                                                          << run.errors;
    for (const auto& [path, content] : texts) EXPECT_EQ(ReadTestFileText(path), content) << c.args << ": " << path;
  }
  // A mask that does not take the file leaves its name free: it is no text.
  const ExampleRun unrefused = RunExample(out + "--save notes --top 0 --mask '*.txt' " + in, folder.Path());
  EXPECT_EQ(unrefused.status, 0) << unrefused.errors;
  EXPECT_EQ(unrefused.errors.find("would write"), std::string::npos) << unrefused.errors;
  EXPECT_NE(ReadTestFileText(corpus / "notes.lst"), texts[corpus / "notes.lst"]);
}

}  // namespace
#endif
