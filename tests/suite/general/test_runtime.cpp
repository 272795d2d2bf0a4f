#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/log_sink.h"
#include "platform/stream.h"
#include "suite/general/file_routines.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_mem_ini_file.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(YieldAndStop, HookRunsWithItsData) {
  int calls = 0;
  AYieldProcessProc old = SetYieldProcessProc({[](void* d) { ++*static_cast<int*>(d); }, &calls});
  MyYieldProcess();
  MyYieldProcess();
  EXPECT_EQ(calls, 2);
  SetYieldProcessProc({});
  MyYieldProcess();  // no hook: nothing happens
  EXPECT_EQ(calls, 2);
  SetYieldProcessProc(old);
}

TEST(YieldAndStop, StopFromAnotherThreadAndEscapeCap) {
  panic_mode = 0;
  std::thread([] { StopProcessing(); }).join();
  EXPECT_EQ(panic_mode.load(), 2);
  RaisePanicMode();
  RaisePanicMode();
  EXPECT_EQ(panic_mode.load(), 3);
  panic_mode = 0;
}

// A clock the tests move by hand.
std::int64_t fake_now_ms = 0;
std::int64_t FakeClock() { return fake_now_ms; }

TEST(YieldAndStop, AHookWithAnIntervalRunsOncePerIntervalAndAtEveryNow) {
  const TYieldClock previous_clock = SetYieldClock(&FakeClock);
  fake_now_ms = 5000;
  int calls = 0;
  const AYieldProcessProc old = SetYieldProcessProc({[](void* d) { ++*static_cast<int*>(d); }, &calls, 10});
  struct Step {
    std::int64_t now;
    bool now_form;
    int calls_after;
  };
  const Step steps[] = {
      {5000, false, 1},  // a new hook is due at once
      {5000, false, 1},  {5009, false, 1},  // within the interval: nothing
      {5010, false, 2},  // the interval has passed
      {5012, true, 3},   // the always form runs whatever the interval ...
      {5013, false, 3},  {5021, false, 3},  // ... and starts it afresh
      {5022, false, 4},  {9000, false, 5},  {9000, true, 6}, {9000, true, 7},
  };
  for (const Step& s : steps) {
    fake_now_ms = s.now;
    if (s.now_form)
      MyYieldProcessNow();
    else
      MyYieldProcess();
    EXPECT_EQ(calls, s.calls_after) << s.now << (s.now_form ? " now" : "");
  }
  // Installing the hook again makes it due at once.
  SetYieldProcessProc({[](void* d) { ++*static_cast<int*>(d); }, &calls, 10});
  MyYieldProcess();
  EXPECT_EQ(calls, 8);
  EXPECT_EQ(GetYieldProcessProc().interval_ms, 10);

  SetYieldProcessProc({});
  MyYieldProcessNow();  // no hook: nothing happens
  EXPECT_EQ(calls, 8);
  SetYieldProcessProc(old);
  SetYieldClock(previous_clock);
}

TEST(YieldAndStop, AHookWithoutAnIntervalRunsEveryTimeWithoutReadingTheClock) {
  const TYieldClock previous_clock = SetYieldClock([]() -> std::int64_t {
    ADD_FAILURE() << "the clock is read only for a hook with an interval";
    return 0;
  });
  int calls = 0;
  const AYieldProcessProc old = SetYieldProcessProc({[](void* d) { ++*static_cast<int*>(d); }, &calls});
  for (int i = 0; i < 5; ++i) MyYieldProcess();
  MyYieldProcessNow();
  EXPECT_EQ(calls, 6);
  SetYieldProcessProc(old);
  SetYieldClock(previous_clock);
}

TEST(YieldAndStop, TheDefaultClockIsMonotonicMilliseconds) {
  const TYieldClock previous_clock = SetYieldClock(nullptr);
  const TYieldClock default_clock = SetYieldClock(previous_clock);
  const std::int64_t first = default_clock();
  EXPECT_GT(first, 0);
  EXPECT_GE(default_clock(), first);
}

TEST(YieldAndStop, AStopAskedForDuringAComputationIsNeverLost) {
  panic_mode = 3;
  const TStopRequests run;  // made on entry: the level starts at 0
  EXPECT_EQ(panic_mode.load(), 0);
  EXPECT_FALSE(run.Asked());
  std::thread([] { StopProcessing(); }).join();
  panic_mode = 0;  // a step of the computation resets the level ...
  EXPECT_TRUE(run.Asked());  // ... the request is still seen
  RaisePanicMode();  // Escape in a grid is a level, not a request
  const TStopRequests next;
  EXPECT_FALSE(next.Asked());
  EXPECT_EQ(panic_mode.load(), 0);
}

TEST(Logging, LinesAndContinuations) {
  const TestFolder dir("log");
  auto log = dir.Path() / "program.log";
  std::filesystem::path old_name = CurrentLogFilename();
  bool old_keeping = keeping_log;
  SetLogFilename(log);

  keeping_log = false;
  AddToLogFile(u"not written");
  EXPECT_FALSE(std::filesystem::exists(log));

  keeping_log = true;
  AddToLogFile(u"***", false);
  AddToLogFile(u"Failed to save");
  AddToLogFile(u"caf\u00e9");
  PlatformLog(u"from the platform");  // the package's sink forwards it
  EXPECT_EQ(FileText(log), std::string(kLogFileFirstLine) + "***Failed to save\ncaf\xC3\xA9\nfrom the platform\n");

  keeping_log = old_keeping;
  SetLogFilename(old_name);
}

TEST(Logging, NeverThroughALinkAndNeverIntoAFifo) {
  TestFolder dir("log_link");
  const std::filesystem::path old_name = CurrentLogFilename();
  const bool old_keeping = keeping_log;
  keeping_log = true;

  // A link planted where the log goes: the file it points to is left alone.
  const auto victim = dir.Path() / "victim.txt";
  std::ofstream(victim) << "keep me";
  const auto link = dir.Path() / "link.log";
  std::filesystem::create_symlink(victim, link);
  SetLogFilename(link);
  AddToLogFile(u"planted");
  EXPECT_EQ(FileText(victim), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  // A fifo in its place would block the writer: nothing is written.
  const auto fifo = dir.Path() / "fifo.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SetLogFilename(fifo);
  AddToLogFile(u"into a fifo");  // returns

  // A new log is private to its user.
  const auto fresh = dir.Path() / "fresh.log";
  SetLogFilename(fresh);
  AddToLogFile(u"first line");
  EXPECT_EQ(FileText(fresh), std::string(kLogFileFirstLine) + "first line\n");
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  keeping_log = old_keeping;
  SetLogFilename(old_name);
}

TEST(Logging, AppendsOnlyToALogItMade) {
  TestFolder dir("log_own");
  const std::filesystem::path old_name = CurrentLogFilename();
  const bool old_keeping = keeping_log;
  keeping_log = true;

  // A file the library did not make - a shell's start-up file, a text, an
  // empty file - is never written to, whatever the settings name.
  for (const char* text : {"export PATH=/bin\n", "", "CV7 program log\n"}) {
    const auto other = dir.Path() / "other";
    WriteTestFile(other, text);
    SetLogFilename(other);
    AddToLogFile(u"$(touch X).txt could not be read");
    EXPECT_EQ(FileText(other), text);
  }

  // A log it made is appended to, across settings reads and restarts.
  const auto log = dir.Path() / "cv7.log";
  SetLogFilename(log);
  AddToLogFile(u"one");
  SetLogFilename(std::filesystem::path());
  SetLogFilename(log);
  AddToLogFile(u"two");
  EXPECT_EQ(FileText(log), std::string(kLogFileFirstLine) + "one\ntwo\n");

  keeping_log = old_keeping;
  SetLogFilename(old_name);
}

TEST(Logging, ControlCharactersInAnEntryAreEscaped) {
  TestFolder dir("log_escape");
  const std::filesystem::path old_name = CurrentLogFilename();
  const bool old_keeping = keeping_log;
  keeping_log = true;
  const auto log = dir.Path() / "cv7.log";
  SetLogFilename(log);
  // A text's name that would forge a line, colour a terminal or turn the
  // line round: each control written as an escape, the rest kept.
  AddToLogFile(u"cannot read /t/a\nforged line\r\x1B[31mred\x7F\u0085\u2028\u202Eevil\u2069 caf\u00E9\tend");
  AddToLogFile(std::string_view("bytes \x01 too"));
  EXPECT_EQ(FileText(log), std::string(kLogFileFirstLine) +
                               "cannot read /t/a\\x0Aforged line\\x0D\\x1B[31mred\\x7F\\u0085\\u2028\\u202Eevil"
                               "\\u2069 caf\xC3\xA9\tend\n"
                               "bytes \\x01 too\n");
  EXPECT_EQ(EscapedForLog("plain \xE2\x82\xAC text"), "plain \xE2\x82\xAC text");

  keeping_log = old_keeping;
  SetLogFilename(old_name);
}

TEST(Texts, OwnedCopies) {
  char16_t* w = MyNewPChar(u"word");
  EXPECT_EQ(WideString(w), u"word");
  DeletePWideChar(w);
  EXPECT_EQ(w, nullptr);
  DeletePWideChar(w);  // freeing nothing is harmless
  char16_t* empty = MyNewPChar(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(empty[0], 0);
  DeletePWideChar(empty);

  struct Case {
    const char16_t* text;
    std::int32_t n;
    const char16_t* expected;
  };
  for (auto c : {Case{u"abcdef", 3, u"abc"}, Case{u"ab", 10, u"ab"}, Case{u"abc", 0, u""},
                 Case{u"abc", -5, u""}, Case{nullptr, 4, u""}}) {
    char16_t* p = CheckedNewLenPchar(c.text, c.n);
    EXPECT_EQ(WideString(p), c.expected) << c.n;
    DeletePWideChar(p);
  }
  char* a = CheckedNewLenPAnsichar("abcdef", 2);
  EXPECT_STREQ(a, "ab");
  DeletePAnsichar(a);
  a = MyNewPAnsichar(std::string_view("x\0y", 3));
  EXPECT_STREQ(a, "x");
  DeletePAnsichar(a);
}

TEST(Comparers, LocaleOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  const Case cases[] = {
      {u"apple", u"banana", -1}, {u"banana", u"apple", 1}, {u"same", u"same", 0},
      {u"\u00e9t\u00e9", u"ete", 1}, {u"\u00e9t\u00e9", u"f", -1}, {nullptr, u"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComparePWidechar(1033, c.a, c.b), c.expected);
    EXPECT_EQ(Compare2Strings(c.a ? c.a : u"", c.b), c.expected);
  }
  // Single-byte text in the system code page (1252): 0xE9 is e-acute.
  EXPECT_EQ(ComparePAnsichar(1033, "\xE9t\xE9", "f"), -1);
  EXPECT_EQ(ComparePAnsichar(1033, "b", "a"), 1);
  EXPECT_EQ(ComparePAnsichar(1033, nullptr, ""), 0);

  TLanguageStringlist words(1033);
  for (auto w : {u"zebra", u"\u00e9cole", u"apple", u"ecole"}) words.Add(w);
  words.Sort();
  EXPECT_EQ(words.Items(), (std::vector<WideString>{u"apple", u"ecole", u"\u00e9cole", u"zebra"}));
  EXPECT_EQ(words.IndexOfLocale(u"zebra"), 3);
  EXPECT_EQ(words.IndexOfLocale(u"zebras"), -1);
}

TEST(MemIniFile, BackupAndUpdate) {
  const TestFolder dir("ini");
  auto name = dir.Path() / "cv7controller.ini";
  {
    TMyMemIniFile ini(name);
    EXPECT_FALSE(ini.SaveABackup());  // nothing on disk yet
    ini.WriteString(u"GENERAL", u"name", u"first");
    ini.WriteInteger(u"GENERAL", u"count", 3);
    ini.WriteBool(u"GENERAL", u"on", true);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TMyMemIniFile ini(name);
  EXPECT_EQ(ini.ReadString(u"general", u"NAME", u""), u"first");
  EXPECT_EQ(ini.ReadInteger(u"GENERAL", u"count", 0), 3);
  EXPECT_TRUE(ini.ReadBool(u"GENERAL", u"on", false));
  const std::string before = FileText(name);
  ini.WriteString(u"GENERAL", u"name", u"second");
  ASSERT_TRUE(ini.SaveABackup());  // copies the file on disk, not the changes
  EXPECT_EQ(ini.BackupFileName(), dir.Path() / "cv7controller.bak");
  EXPECT_EQ(FileText(ini.BackupFileName()), before);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_NE(FileText(name), before);
  EXPECT_EQ(FileText(ini.BackupFileName()), before);
}

TEST(FileRoutines, ZipArchivesByContent) {
  const TestFolder dir("zip");
  auto zip = dir.Path() / "texts.txt";  // the name does not matter
  TMemoryStream s(std::vector<std::uint8_t>{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(s.SaveToFile(zip));
  auto other = dir.Path() / "plain.zip";
  TMemoryStream t(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
  ASSERT_TRUE(t.SaveToFile(other));
  auto wide = [](const std::filesystem::path& p) {
    std::string u = p.string();
    return WideString(u.begin(), u.end());
  };
  EXPECT_TRUE(IsAZipFile(wide(zip)));
  EXPECT_FALSE(IsAZipFile(wide(other)));
  EXPECT_FALSE(IsAZipFile(wide(dir.Path() / "missing.zip")));
  EXPECT_FALSE(IsAZipFile(u""));
}

}  // namespace
}  // namespace cv7
