/*
 * Checks the hooks that log, show and save an exception nobody handled. The fixture gives each
 * test its own state folder and log file, installs the hooks and undoes this afterwards. Some
 * tests call the single hooks with a hand-made record and compare the exact log text; others send
 * an exception through ReportException, or let one escape a thread, and then read the log and the
 * report file. The log path and the logging switch are shared by the whole process, so TearDown
 * has to reset them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "api/exception_handling_unit.h"
#include "platform/dialog_service.h"
#include "platform/temp_folder.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Uses lstat, so a symbolic link would show its own mode and not its target's. The failure value
// 0xFFFF lies above the mask 07777 (0xFFF), so it can't match a real mode.
unsigned Mode(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFu;
}

class CrashHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrivateStateFolderForTesting(dir_ / "state");
    InstallExceptionHandling();
    log_ = dir_ / "log.txt";
    SetLogFilename(log_);
    keeping_log = true;
  }
  void TearDown() override {
    keeping_log = false;
    SetLogFilename(fs::path());
    FinaliseExceptionHandling();
    SetPrivateStateFolderForTesting(fs::path());
  }
  // The log's entries, after the line that marks the file as the log.
  std::string Log() const {
    std::string text = ReadText(log_);
    // rfind with position 0 can match only at the start, so it is a prefix test. A log that
    // doesn't exist reads as empty text and passes through unchanged.
    if (text.rfind(kLogFileFirstLine, 0) == 0) text.erase(0, kLogFileFirstLine.size());
    return text;
  }

  // Must stay declared before dir_, which is initialised from it; members are built in declaration
  // order.
  TestFolder folder_{"crash"};
  fs::path dir_ = folder_.Path();
  fs::path log_;
};

TEST_F(CrashHooksTest, ReportFolderIsPrivateAndNamesTheModule) {
  const fs::path folder = CrashReportFolder();
  EXPECT_EQ(folder, dir_ / "state" / "crash-reports");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(CurrentCrashReporter().output_path, folder);

  TExceptionRecord r;
  r.module_file_name = "/usr/lib/libCV7_General_API_DLL.so";
  r.output_path = folder;
  // The report takes the module's file name without its folder, with .so replaced by .elf.
  EXPECT_EQ(ReportFileFor(r), folder / "libCV7_General_API_DLL.elf");
}

TEST_F(CrashHooksTest, ActionLogLines) {
  TExceptionRecord r;
  r.modules = {"/usr/bin/host", "/lib/libc.so.6"};
  r.module_file_name = "/opt/lib/libCV7_General_API_DLL.so";
  r.output_path = "/reports";
  struct Case {
    int action;
    std::string noticed;  // OnErrorAction
    std::string failed;   // OnErrorActionFailed
  };
  const Case cases[] = {
      {0, "Module 1: /usr/bin/host\nModule 2: /lib/libc.so.6\nShowing error\n", "***Failed to show\n"},
      {1, "finished showing\n", "***Failed to complete showing\n"},
      {2, "Saving error in /reports/libCV7_General_API_DLL.elf\n", "***Failed to save\n"},
      {3, "Saved\n", "***Failed to complete save\n"},
      {4, "Sending email\n", "***Failed to send\n"},
      {5, "Sent email\n", "***Failed to complete send\n"},
      {6, "", "***"},
      {7, "", "***"},
      {8, "Quitting\n", "***Failed to quit\n"},
      {9, "", "***"},
  };
  // The log is removed before each group of calls, so each comparison sees only the lines of that
  // group.
  for (const Case& c : cases) {
    fs::remove(log_);
    bool execute = false;
    OnErrorAction(r, c.action, execute);
    EXPECT_TRUE(execute);
    EXPECT_EQ(Log(), c.noticed) << c.action;
    fs::remove(log_);
    for (bool retry : {false, true}) {
      bool kept = retry;
      OnErrorActionFailed(r, c.action, kept);
      EXPECT_EQ(kept, retry);  // never changed
    }
    // One line for each of the two retry values: action 8 gives "***Failed to quit\n" twice, and
    // action 6, whose text has no line end, gives "******".
    EXPECT_EQ(Log(), c.failed + c.failed) << c.action;
  }

  // Nothing is written while logging is off.
  fs::remove(log_);
  keeping_log = false;
  bool flag = false;
  OnErrorAction(r, 8, flag);
  OnErrorActionFailed(r, 8, flag);
  TExceptionRecord noticed;
  OnErrorNoticed(noticed, flag);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(CrashHooksTest, NoticedSetsTheReportFolder) {
  TExceptionRecord r;
  // A different folder to begin with, so that the check below proves it was replaced.
  r.output_path = "/elsewhere";
  bool handle = false;
  OnErrorNoticed(r, handle);
  EXPECT_TRUE(handle);
  EXPECT_EQ(r.output_path, CrashReportFolder());
  EXPECT_EQ(Log(), "Corvantis Error noticed\nOutputpath = " + CrashReportFolder().string() + "\n");
}

TEST_F(CrashHooksTest, ReportedExceptionIsLoggedAndSavedPrivately) {
  ScriptedDialogService dialogs;
  bool saved = false;
  try {
    throw std::runtime_error("disk on fire");
  } catch (...) {
    saved = ReportException(std::current_exception());
  }
  ASSERT_TRUE(saved);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].text, u"std::runtime_error: disk on fire");

  // Made without an exception, only to learn the module list and from it the report's file name.
  const TExceptionRecord r = ExceptionRecordFor(nullptr);
  ASSERT_FALSE(r.modules.empty());
  const fs::path report = ReportFileFor(r);
  EXPECT_EQ(report.parent_path(), CrashReportFolder());
  EXPECT_EQ(Mode(report), 0600u);
  const std::string text = ReadText(report);
  EXPECT_NE(text.find("Exception: std::runtime_error\nMessage: disk on fire\n"), std::string::npos);

  // The log follows actions 0 to 3 in order after the noticed lines, with modules numbered from 1.
  std::string expected = "Corvantis Error noticed\nOutputpath = " + CrashReportFolder().string() + "\n";
  for (std::size_t i = 0; i < r.modules.size(); ++i)
    expected += "Module " + std::to_string(i + 1) + ": " + r.modules[i] + "\n";
  expected += "Showing error\nfinished showing\nSaving error in " + report.string() + "\nSaved\n";
  EXPECT_EQ(Log(), expected);

  // A second report is appended, the first kept.
  ReportException(std::make_exception_ptr(std::logic_error("again")));
  const std::string both = ReadText(report);
  // Found at position 0, so the file still begins with the whole first report.
  EXPECT_EQ(both.rfind(text, 0), 0u);
  EXPECT_NE(both.find("Message: again\n"), std::string::npos);
}

TEST_F(CrashHooksTest, FailedSaveIsLoggedAndReported) {
  ScriptedDialogService dialogs;
  fs::remove_all(CrashReportFolder());
  std::ofstream(CrashReportFolder()) << "in the way";  // a file where the folder should be
  EXPECT_FALSE(ReportException(std::make_exception_ptr(std::runtime_error("x"))));
  const std::string log = Log();
  EXPECT_NE(log.find("Saving error in "), std::string::npos);
  EXPECT_NE(log.find("\n***Failed to save\n"), std::string::npos);
  // The search is case-sensitive: neither "Saving" nor "Failed to save" matches it.
  EXPECT_EQ(log.find("Saved"), std::string::npos);
}

TEST_F(CrashHooksTest, UnloadWritesClosingLine) {
  // Called while logging is still on, unlike in TearDown, so the closing line reaches the log.
  FinaliseExceptionHandling();
  EXPECT_EQ(Log(), "quitting exception_handling_unit\n" + std::string(50, '*') + "\n");
  InstallExceptionHandling();  // for TearDown
}

TEST_F(CrashHooksTest, UnhandledExceptionIsReportedBeforeTheProcessEnds) {
  // The statement runs in a child process, which ends when the exception leaves the thread.
  // Nothing the child changes in memory comes back, so the checks below rely on the files it
  // wrote. The empty pattern accepts whatever it prints.
  EXPECT_DEATH(
      std::thread([] { throw std::runtime_error("escaped"); }).join(),
      "");
  const std::string log = Log();
  EXPECT_NE(log.find("Corvantis Error noticed\n"), std::string::npos);
  EXPECT_NE(log.find("\nSaved\nQuitting\n"), std::string::npos);
  const std::string report = ReadText(ReportFileFor(ExceptionRecordFor(nullptr)));
  EXPECT_NE(report.find("Message: escaped\n"), std::string::npos);
}

}  // namespace
}  // namespace cv7
