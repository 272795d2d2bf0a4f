// The file and folder names the C interface takes and hands back: relative
// names are refused by every export alike, and a saved file's name is
// reported whole, however long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/include/cv7_api.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::u16string W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ApiNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    fs::create_directory(dir_ / "work");
    WriteTestFile(dir_ / "work" / "a.txt", "the whale and the sea and the whale");
    WriteTestFile(dir_ / "work" / "words.txt", "whale\n");
    // The log as the settings switch it on (the holders follow the
    // settings buffer), made by its first line.
    SetLogging(true);
    SetLogFilename(WideView(W(dir_ / "cv7.log")));
    SetLogFilename(dir_ / "cv7.log");
    keeping_log = true;
    AddToLogFile(u"names test");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_ / "work");
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    keeping_log = false;
    SetLogFilename(fs::path());
    for (int tool : {0, 1, 2, 3}) {
      SetCurrentTool(tool);
      FreeFilesToProcess();
    }
    FreeUpWordlist();
    FreeUpConc();
    FreeUpKeywords();
    SetAllDefaults();
  }

  TestFolder folder_{"api_names"};
  fs::path dir_ = folder_.Path();
  fs::path old_cwd_;
};

TEST_F(ApiNamesTest, EveryExportRefusesARelativeName) {
  // The working folder holds files of the names given, so that a name
  // resolved against it would be found or written there.
  const fs::path work = dir_ / "work";
  SetCurrentTool(0);
  ASSERT_EQ(AddAFileToProcess(W(work / "a.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(ComputeWordList(0, 0, nullptr), CV7_API_TRUE);
  const fs::path list = dir_ / "list.lst";
  ASSERT_EQ(SaveWordList(W(list).c_str(), 0), CV7_API_TRUE);
  fs::copy_file(list, work / "study.lst");
  const std::vector<std::string> before = TreeOf(work);

  struct Case {
    const char* export_name;
    const char* name;               // the relative name it is given
    std::function<bool()> refused;  // true when the call answered as a refusal
  };
  const Case cases[] = {
      {"SaveWordList", "out/x.lst", [] { return SaveWordList(u"out/x.lst", 0) == CV7_API_FALSE; }},
      {"ComputeWordList", "out", [] { return ComputeWordList(1, 0, u"out") == CV7_API_FALSE; }},
      {"ComputeWordListIndex", "index.tokens", [] { return ComputeWordListIndex(u"index.tokens") == CV7_API_FALSE; }},
      {"ComputeAndSaveIndexMovingWindow", "index.tokens",
       [] { return ComputeAndSaveIndexMovingWindow(u"index.tokens") == CV7_API_FALSE; }},
      {"ComputeKeyWords", "study.lst",
       [&] { return ComputeKeyWords(0, 0, u"study.lst", W(list).c_str()) == CV7_API_FALSE; }},
      {"SaveKeyWordList", "k.kws", [] { return SaveKeyWordList(u"k.kws", 0) == CV7_API_FALSE; }},
      {"LoadSearchWordsFromFile", "words.txt",
       [] {
         SetupSearchWords(0);
         return LoadSearchWordsFromFile(u"words.txt", 0) == CV7_API_FALSE;
       }},
      {"ComputeConcordanceHits", "hits.txt",
       [] {
         SetupSearchWords(0);
         AddASearchWord(u"whale", 0);
         return ComputeConcordanceHits(u"hits.txt", 0, 5, 0) == 0;
       }},
      {"SaveConcordance", "c.cnc", [] { return SaveConcordance(u"c.cnc", 0) == CV7_API_FALSE; }},
      {"ComputeAndSaveCollocatesForWholeWordList", "colloc",
       [&] {
         int32_t results[2] = {-1, -1};
         ComputeAndSaveCollocatesForWholeWordList(results, u"colloc", W(list).c_str());
         return results[0] == 0 && results[1] == 0;
       }},
      {"AddAllFiles", "*.txt",
       [] {
         SetCurrentTool(3);
         AddAllFiles(u"*.txt", 0);
         return GetFilesToProcessCount() == 0;
       }},
      {"AddAFileToProcess", "a.txt",
       [] {
         SetCurrentTool(3);
         return AddAFileToProcess(u"a.txt") == CV7_API_FALSE && GetFilesToProcessCount() == 0;
       }},
  };
  for (const Case& c : cases) {
    SetCurrentTool(0);
    EXPECT_TRUE(c.refused()) << c.export_name;
    const std::string reason = std::string(c.export_name) + ": " + c.name + " is not an absolute name: refused\n";
    EXPECT_NE(FileText(dir_ / "cv7.log").find(reason), std::string::npos) << reason;
  }
  // Nothing was read from or made in the working folder.
  EXPECT_EQ(TreeOf(work), before);
}

TEST_F(ApiNamesTest, ASavedNameIsReportedWholeHoweverLong) {
  // Names past the chosen-text limit of 260 units, with a file name of the
  // longest length a file system takes.
  fs::path deep = dir_;
  while (deep.string().size() < 600) deep /= std::string(60, 'd');
  const std::string longest(251, 'n');
  SetCurrentTool(0);
  ASSERT_EQ(AddAFileToProcess(W(dir_ / "work" / "a.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(ComputeWordList(0, 0, nullptr), CV7_API_TRUE);
  for (const fs::path& name : {deep / "list.lst", deep / (longest + ".lst"), dir_ / (longest + ".lst")}) {
    ASSERT_EQ(SaveWordList(W(name).c_str(), 0), CV7_API_TRUE) << name;
    const std::u16string reported = GetSavedWordlistFilename();
    EXPECT_EQ(reported, W(name));
    EXPECT_TRUE(fs::is_regular_file(Utf16ToUtf8(reported))) << name;
  }
  EXPECT_GT(W(deep / "list.lst").size(), std::size_t{CV7_API_MAX_FILENAME});
}

}  // namespace
}  // namespace cv7
