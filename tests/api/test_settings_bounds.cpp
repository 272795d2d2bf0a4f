// Settings at their extremes: whatever number the general settings file
// holds, a word list, a concordance with its hits report and key words
// finish in bounded memory, and a key-word threshold beyond the integers
// keeps its meaning.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "api/include/cv7_api.h"
#include "api/ini_file_u.h"
#include "components/styled_listbox/drive_utils.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"
#include "tests/api/settings_numbers.h"
#include "tests/support/address_limit.h"
#include "tests/support/test_folder.h"

// Address and thread sanitizers alike reserve shadow memory far beyond any
// address-space cap (CV7_TEST_SANITIZER), and hold more besides.

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// The most a run may hold at its peak. Under a sanitizer its shadow memory
// (and the address sanitizer's quarantine) come on top of what the library
// holds.
#ifdef CV7_TEST_SANITIZER
constexpr long kPeakKiB = 2048L * 1024;
#else
constexpr long kPeakKiB = 500L * 1024;
#endif

std::u16string W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

std::string Repeat(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using cv7test::WithEveryNumberAt;

// How a child process ended, and the most memory it held.
struct TChildEnd {
  bool exited = false;
  int code = -1;
  int signal = 0;
  long peak_kib = 0;
};

// Runs body in a child process: its answer is the child's exit code. A
// guard ends a child that runs for minutes (an endless loop), and outside
// the sanitizers an address-space cap spares the machine a runaway
// allocation; the peak itself is judged by the caller.
TChildEnd InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(120);
#ifndef CV7_TEST_SANITIZER
    const rlim_t cap = rlim_t{4} << 30;
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    int code = 100;
    try {
      code = body();
    } catch (...) {
      code = 101;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  TChildEnd end;
  int status = 0;
  rusage use{};
  if (pid < 0 || ::wait4(pid, &status, 0, &use) != pid) return end;
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.peak_kib = use.ru_maxrss;
  return end;
}

class SettingsBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "mountinfo") << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    SetDriveSourcesForTesting({dir_ / "mountinfo", dir_ / "sys"});
    SetAllDefaults();
    fs::create_directory(dir_ / "texts");
    WriteTestFile(dir_ / "texts" / "a.txt",
                  Repeat("whale", 60) + Repeat("the sea and the ship", 20) + Repeat("squid", 30) + "Call me Ishmael.");
    WriteTestFile(dir_ / "texts" / "b.txt", Repeat("whale", 50) + Repeat("the dog and the cat", 30));
    WriteTestFile(dir_ / "texts" / "c.txt", Repeat("the dog and the cat sat on the mat", 200) + Repeat("sea", 10));
  }
  void TearDown() override {
    keeping_log = false;
    SetLogFilename(fs::path());
    ResetDriveSources();
    SetAllDefaults();
  }

  // A word list of the texts, saved as name; false when it could not be.
  bool SavedWordList(std::initializer_list<const char*> texts, const fs::path& name) {
    SetCurrentTool(0);
    FreeFilesToProcess();
    for (const char* t : texts)
      if (AddAFileToProcess(W(dir_ / "texts" / t).c_str()) != CV7_API_TRUE) return false;
    const bool ok = ComputeWordList(0, 0, nullptr) == CV7_API_TRUE && SaveWordList(W(name).c_str(), 0) == CV7_API_TRUE;
    FreeUpWordlist();
    FreeFilesToProcess();
    return ok;
  }

  // The settings file as the defaults write it, every number then set to
  // extreme; read into the settings buffer.
  bool ReadExtremeSettings(const std::string& extreme) {
    const fs::path ini = dir_ / "cv7controller.ini";
    WideString name = W(ini);
    if (!ReadWriteGeneralIni(name, kIniWrite)) return false;
    WriteTestFile(ini, WithEveryNumberAt(FileText(ini), extreme));
    name = W(ini);
    return ReadWriteGeneralIni(name, kIniRead);
  }

  // A word list, a concordance with its hits report and key words under
  // the extreme settings. Each step's failure gets its own exit code.
  int ExtremeRun(const std::string& extreme) {
    const fs::path study = dir_ / "study.lst";
    const fs::path reference = dir_ / "reference.lst";
    if (!SavedWordList({"a.txt"}, study) || !SavedWordList({"a.txt", "b.txt", "c.txt"}, reference)) return 2;
    if (!ReadExtremeSettings(extreme)) return 3;

    SetCurrentTool(0);
    for (const char* text : {"a.txt", "b.txt", "c.txt"}) AddAFileToProcess(W(dir_ / "texts" / text).c_str());
    if (ComputeWordList(0, 0, nullptr) != CV7_API_TRUE) return 4;
    FreeUpWordlist();
    FreeFilesToProcess();

    SetCurrentTool(1);
    for (const char* text : {"a.txt", "b.txt", "c.txt"}) AddAFileToProcess(W(dir_ / "texts" / text).c_str());
    SetupSearchWords(0);
    ClearSearchWords(0);
    if (AddASearchWord(u"whale", 0) != CV7_API_TRUE) return 5;
    if (ComputeConcordance(0, 0) != CV7_API_TRUE) return 6;
    FreeUpConc();
    const fs::path report = dir_ / "hits.txt";
    if (ComputeConcordanceHits(W(report).c_str(), 0, 10, 0) <= 0) return 7;
    if (!fs::is_regular_file(report)) return 8;
    FreeFilesToProcess();

    // With every threshold at an end there may be no key word: the run
    // must end, whatever it answers.
    SetCurrentTool(2);
    ComputeKeyWords(0, 0, W(study).c_str(), W(reference).c_str());
    FreeUpKeywords();
    return 0;
  }

  TestFolder folder_{"settings_bounds"};
  fs::path dir_ = folder_.Path();
};

TEST_F(SettingsBoundsTest, EveryNumericKeyAtAnExtremeLeavesTheWorkBounded) {
  for (const char* extreme : {"2147483647", "-2147483648", "1e308"}) {
    const TChildEnd end = InChild([&] { return ExtremeRun(extreme); });
    EXPECT_TRUE(end.exited) << extreme << ": ended by signal " << end.signal;
    EXPECT_EQ(end.code, 0) << extreme << ": the step that failed (see ExtremeRun)";
    EXPECT_LE(end.peak_kib, kPeakKiB) << extreme;
  }
}

TEST_F(SettingsBoundsTest, APercentOfTextsBeyondTheIntegersMeansAllTheTexts) {
  // "squid" is key in the study list but comes from one of its two texts;
  // "whale" from both (key words are upper case). A percentage above 100 asks for more texts than
  // there are: it counts as 100, as the settings reader holds it.
  const fs::path study = dir_ / "study.lst";
  const fs::path reference = dir_ / "reference.lst";
  ASSERT_TRUE(SavedWordList({"a.txt", "b.txt"}, study));
  ASSERT_TRUE(SavedWordList({"c.txt"}, reference));
  auto key_words_at = [&](float percent) {
    CV_keywords_settings_type32 k;
    GetKeywordsSettings(k);
    k.SetMinPcTexts(percent);
    SetKeywordsSettings(k);
    SetCurrentTool(2);
    std::set<std::u16string> words;
    if (ComputeKeyWords(0, 0, W(study).c_str(), W(reference).c_str()) == CV7_API_TRUE) {
      for (int32_t row = 0; row < GetKeyWordlistCount(); ++row) {
        TAPIKeywordEntryRec rec;
        GetKeyWordDetails(&rec, row);
        words.insert(rec.word);
      }
    }
    FreeUpKeywords();
    return words;
  };
  const std::set<std::u16string> some = key_words_at(50.0f);
  EXPECT_TRUE(some.count(u"SQUID")) << "half the texts";
  const std::set<std::u16string> all = key_words_at(100.0f);
  EXPECT_FALSE(all.count(u"SQUID"));
  EXPECT_TRUE(all.count(u"WHALE"));
  for (float beyond : {1e12f, 3e38f, std::numeric_limits<float>::infinity()})
    EXPECT_EQ(key_words_at(beyond), all) << beyond;
}

}  // namespace
}  // namespace cv7
