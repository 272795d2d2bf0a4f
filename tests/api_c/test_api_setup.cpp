// The set-up and chosen-text functions of the C interface, driven through
// dlopen/dlsym only.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "api_loader.h"
#include "utf8_to_utf16.h"
#include "../support/test_folder.h"

// POSIX leaves it to the program to declare this variable. It is handed to the C compiler started
// below, so that the child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Decodes UTF-8 properly instead of widening bytes, because some tests here use names outside
// ASCII.
std::u16string U16(const std::string& utf8) { return cv7tools::Utf8ToUtf16(utf8); }
std::u16string U16(const fs::path& path) { return U16(path.string()); }

// Makes the missing parent folders first, since opening a stream does not create them. The file is
// closed when the statement ends, so the library can read it right away.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Every file and folder below root, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> names;
  std::error_code ec;
  // The error_code forms are used so that a root that does not exist gives an empty set instead of
  // an exception. Folders are listed as well as files.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    names.insert(fs::relative(it->path(), root).string());
  return names;
}

class ApiSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function pointers are fetched before ResetAllTools, which calls through two of them.
    set_tool_ = CV7_API_FN(SetCurrentTool);
    add_ = CV7_API_FN(AddAFileToProcess);
    add_all_ = CV7_API_FN(AddAllFiles);
    count_ = CV7_API_FN(GetFilesToProcessCount);
    get_ = CV7_API_FN(GetAFileToProcess);
    free_ = CV7_API_FN(FreeFilesToProcess);
    ResetAllTools();
  }
  void TearDown() override {
    // Tests install a callback that points to a counter on their own stack, so it is removed
    // before any later call could use the dead address.
    CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
    ResetAllTools();
  }
  void ResetAllTools() {
    // Each of the tools 0 to 21 has its own list of texts and freeing touches only the current
    // one, so all are visited. Tool 0 is chosen last because the tests start from it.
    for (int tool = 0; tool < 22; ++tool) {
      set_tool_(tool);
      free_();
    }
    set_tool_(0);
  }
  // The chosen names of the current tool, in order.
  std::vector<std::u16string> Chosen() const {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < count_(); ++i) {
      // Every call returns the same field, so the name is copied before the next call overwrites
      // it. A null is replaced by a marker, as building a string from a null pointer is undefined.
      const char16_t* name = get_(i);
      names.emplace_back(name ? name : u"<null>");
    }
    return names;
  }

  // Only the type is taken from the header's declaration. The operand of decltype is not
  // evaluated, so this creates no link-time need for the library.
  decltype(&::SetCurrentTool) set_tool_ = nullptr;
  decltype(&::AddAFileToProcess) add_ = nullptr;
  decltype(&::AddAllFiles) add_all_ = nullptr;
  decltype(&::GetFilesToProcessCount) count_ = nullptr;
  decltype(&::GetAFileToProcess) get_ = nullptr;
  decltype(&::FreeFilesToProcess) free_ = nullptr;
  cv7::TestFolder folder_{"setup", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
};

void CountYield(void* data) { ++*static_cast<int*>(data); }

// --- the header and the exported names -----------------------------------------------------

TEST(ApiCInterface, EveryDeclaredFunctionIsExported) {
  // The names are looked up as text and the list is kept by hand, so a function is checked here
  // only once its name is added.
  const char* const declared[] = {
      "ReadSettingsAndSetupWindowMessaging", "SetProcessMessages", "SetProgressShowProc",
      "SetProgressBarPositionProc", "StopProcessing", "SetCurrentTool", "AddAFileToProcess", "AddAllFiles",
      "GetFilesToProcessCount", "GetAFileToProcess", "FreeFilesToProcess", "GetWordlistCount",
      "GetKeyWordlistCount", "GetConcordanceCount", "GetCollocateCount", "SetConcordanceCount",
      "GetProgramLogFilename"};
  for (const char* name : declared) EXPECT_TRUE(cv7test::ApiLibrary::Get().Exports(name)) << name;
}

// The header is plain C: it compiles as C11 with every warning an error.
// (Its record sizes and offsets are checked by its own static assertions,
// here in C++ and there in C.)
TEST(ApiCInterface, HeaderCompilesAsC11) {
  std::string compiler;
  // The first compiler found is used; with none the test is skipped rather than failed.
  for (const char* candidate : {"/usr/bin/cc", "/usr/bin/gcc", "/usr/bin/clang"})
    if (::access(candidate, X_OK) == 0) {
      compiler = candidate;
      break;
    }
  if (compiler.empty()) GTEST_SKIP() << "no C compiler";
  const fs::path header = CV7_API_HEADER;
  ASSERT_TRUE(fs::exists(header)) << header;
  // The first argument is the program's own name, as argv requires. "-x c" makes the compiler
  // treat the .h file as C source, and "-fsyntax-only" keeps it from writing any output.
  std::vector<std::string> args = {compiler, "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Werror",
                                   "-fsyntax-only", "-x", "c", header.string()};
  // The pointers lead into the strings of args, so args must not change until the child is
  // started. The closing null marks the end of the array.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 means that the child was started.
  ASSERT_EQ(::posix_spawn(&pid, compiler.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit code has a meaning only if the child ended normally, hence the test of WIFEXITED
  // first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(ApiCInterface, RecordLayouts) {
  // The records a caller lays out, as a ctypes or C caller would see them.
  EXPECT_EQ(sizeof(TAPIWordlistEntryRec), 412u);
  EXPECT_EQ(sizeof(TAPIKeywordEntryRec), 424u);
  EXPECT_EQ(sizeof(TAPICollocateEntryRec), 460u);
  EXPECT_EQ(sizeof(TAPIConcordEntryRec), 20248u);
  // With index 11 the sum is 40 + 132 + 8 = 180. Checking a late element catches a change in the
  // element size as well as in the start of the array.
  EXPECT_EQ(offsetof(TAPIConcordEntryRec, sort_positions[11].barrier), 40u + 11 * 12 + 8);
  EXPECT_EQ(offsetof(TAPIConcordEntryRec, extras.out_of[4]), 184u + 56);
  EXPECT_EQ(offsetof(TAPICollocateEntryRec, association_values[MI_Log_Ratio]), 24u);
  EXPECT_EQ(offsetof(TAPICollocateEntryRec, freqs[50]), 248u);
}

// --- counts -------------------------------------------------------------------------------------------

TEST(ApiCInterface, ConcordanceCountIsSetAndReadAlone) {
  auto set = CV7_API_FN(SetConcordanceCount);
  // The other counts are what earlier calls left (zero in a fresh library).
  const int32_t words = CV7_API_FN(GetWordlistCount)();
  const int32_t key_words = CV7_API_FN(GetKeyWordlistCount)();
  const int32_t collocates = CV7_API_FN(GetCollocateCount)();
  set(7);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 7);
  EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), words);
  EXPECT_EQ(CV7_API_FN(GetKeyWordlistCount)(), key_words);
  EXPECT_EQ(CV7_API_FN(GetCollocateCount)(), collocates);
  set(-3);
  // A negative number is stored as it is, with no clamping. The 0 set afterwards keeps the value
  // from reaching later tests.
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), -3);
  set(0);
}

// --- adding single files --------------------------------------------------------------------------------

TEST_F(ApiSetupTest, NamesThatAreNoFileGiveFalseAndChooseNothing) {
  fs::create_directories(dir_ / "folder");
  // Opening a pipe for reading normally waits for a writer, so a library that opened it before
  // checking its kind would hang here instead of answering false.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const std::u16string cases[] = {U16(dir_ / "missing.txt"), u"", U16(dir_ / "folder"), U16(dir_ / "pipe"),
                                  U16(dir_ / "missing.zip|entry.txt")};
  for (const auto& name : cases) EXPECT_EQ(add_(name.c_str()), CV7_API_FALSE) << fs::path(name).string();
  EXPECT_EQ(add_(nullptr), CV7_API_FALSE);
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(get_(0), nullptr);
}

TEST_F(ApiSetupTest, TheSameFileTwiceIsChosenOnce) {
  WriteFile(dir_ / "a.txt", "alpha");
  const std::u16string name = U16(dir_ / "a.txt");
  EXPECT_EQ(add_(name.c_str()), CV7_API_TRUE);
  EXPECT_EQ(add_(name.c_str()), CV7_API_FALSE);
  // Other spellings of the same path are the same file.
  EXPECT_EQ(add_(U16(dir_ / "." / "a.txt").c_str()), CV7_API_FALSE);
  EXPECT_EQ(add_(U16(dir_ / "sub" / ".." / "a.txt").c_str()), CV7_API_FALSE);
  // Until now "sub" did not exist, so the system could not resolve the path through it. With the
  // folder made, the same spelling leads to the real file and must still be refused as a
  // duplicate.
  fs::create_directories(dir_ / "sub");
  EXPECT_EQ(add_(U16(dir_ / "sub" / ".." / "a.txt").c_str()), CV7_API_FALSE);
  // The list keeps the spelling of the first successful call.
  EXPECT_EQ(Chosen(), std::vector<std::u16string>{name});
}

TEST_F(ApiSetupTest, LetterCaseNamesAnotherFileOnlyWhenItExists) {
  WriteFile(dir_ / "a.txt", "alpha");
  ASSERT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);
  EXPECT_EQ(add_(U16(dir_ / "A.TXT").c_str()), CV7_API_FALSE);  // no such file
  WriteFile(dir_ / "A.TXT", "alpha");                             // same size, another file
  // Here letter case does count, unlike the check of study against reference list. Both files hold
  // the same five bytes, so equal content does not make them one file either.
  EXPECT_EQ(add_(U16(dir_ / "A.TXT").c_str()), CV7_API_TRUE);
  EXPECT_EQ(Chosen(), (std::vector<std::u16string>{U16(dir_ / "a.txt"), U16(dir_ / "A.TXT")}));
}

TEST_F(ApiSetupTest, EmptyAndNonAsciiFilesAreChosenByTheirExactNames) {
  WriteFile(dir_ / "empty.txt", "");
  // In UTF-8 "Ö" takes two bytes and "€" three, but each is a single UTF-16 unit, so the name only
  // comes back right if it is converted and not copied byte by byte.
  WriteFile(dir_ / "Ölbäume €.txt", "x");
  EXPECT_EQ(add_(U16(dir_ / "empty.txt").c_str()), CV7_API_TRUE);
  EXPECT_EQ(add_(U16(dir_ / "Ölbäume €.txt").c_str()), CV7_API_TRUE);
  EXPECT_EQ(Chosen(), (std::vector<std::u16string>{U16(dir_ / "empty.txt"), U16(dir_ / "Ölbäume €.txt")}));
}

// --- tools ---------------------------------------------------------------------------------------------------

TEST_F(ApiSetupTest, EachToolHasItsOwnTexts) {
  WriteFile(dir_ / "a.txt", "alpha");
  WriteFile(dir_ / "b.txt", "beta");
  ASSERT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(add_(U16(dir_ / "b.txt").c_str()), CV7_API_TRUE);

  // Choosing another tool hides the two texts of tool 0 without freeing them; they are counted
  // again further down.
  set_tool_(2);  // no texts yet
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(get_(0), nullptr);
  EXPECT_EQ(free_(), CV7_API_TRUE);  // nothing to free
  ASSERT_EQ(add_(U16(dir_ / "b.txt").c_str()), CV7_API_TRUE);
  EXPECT_EQ(Chosen(), std::vector<std::u16string>{U16(dir_ / "b.txt")});

  set_tool_(256);  // the low byte: tool 0
  EXPECT_EQ(count_(), 2);
  // The low byte of 0x1FF02 is 0x02, and the higher bits are dropped. Tool 2 holds one text and
  // tool 0 two, so the count tells which tool was reached.
  set_tool_(0x1FF02);  // tool 2
  EXPECT_EQ(count_(), 1);
}

TEST_F(ApiSetupTest, ToolsOutsideTheTableCreateNothing) {
  WriteFile(dir_ / "a.txt", "alpha");
  ASSERT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);  // tool 0
  // None of these reaches a valid tool by its low byte: -1 gives 255, and 1000 is 0x3E8, which
  // gives 0xE8 or 232.
  for (int32_t tool : {22, 23, 255, -1, 1000}) {
    SCOPED_TRACE(tool);
    set_tool_(tool);
    EXPECT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_FALSE);
    // This function returns nothing, so the count below is the only sign that it added no text.
    add_all_(U16(dir_ / "*.txt").c_str(), 1);
    EXPECT_EQ(count_(), 0);
    EXPECT_EQ(get_(0), nullptr);
    // False means that there is no such tool. Freeing a valid tool that has no texts answers true.
    EXPECT_EQ(free_(), CV7_API_FALSE);
  }
  set_tool_(0);
  EXPECT_EQ(count_(), 1);  // untouched
}

// --- freeing -------------------------------------------------------------------------------------------------

TEST_F(ApiSetupTest, FreeFilesToProcessTwice) {
  WriteFile(dir_ / "a.txt", "alpha");
  ASSERT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);
  // Kept for its address only, to be compared after the list has been freed and filled again.
  const char16_t* before = get_(0);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(free_(), CV7_API_TRUE);
  EXPECT_EQ(free_(), CV7_API_TRUE);
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(get_(0), nullptr);
  // The tool starts afresh, and its names come through the same field.
  EXPECT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);
  // The field belongs to the library and not to the freed list, so its address stays the same
  // across a free.
  EXPECT_EQ(get_(0), before);
}

// --- reading names ---------------------------------------------------------------------------------------------

TEST_F(ApiSetupTest, NamesComeThroughOneFieldAndOnlyForChosenIndexes) {
  WriteFile(dir_ / "a.txt", "alpha");
  WriteFile(dir_ / "b.txt", "beta");
  ASSERT_EQ(add_(U16(dir_ / "a.txt").c_str()), CV7_API_TRUE);
  ASSERT_EQ(add_(U16(dir_ / "b.txt").c_str()), CV7_API_TRUE);
  const char16_t* first = get_(0);
  ASSERT_NE(first, nullptr);
  // The content is checked before the next read, because reading index 1 replaces it.
  EXPECT_EQ(std::u16string(first), U16(dir_ / "a.txt"));
  const char16_t* second = get_(1);
  EXPECT_EQ(second, first);  // the same field, now holding the second name
  EXPECT_EQ(std::u16string(first), U16(dir_ / "b.txt"));
  // Two texts are chosen, so 2 is the first index past the end. The extreme values guard against
  // arithmetic on the index that could overflow.
  for (int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) EXPECT_EQ(get_(bad), nullptr) << bad;
  EXPECT_EQ(std::u16string(first), U16(dir_ / "b.txt"));  // a refused index leaves the field alone
}

TEST_F(ApiSetupTest, LongNamesAreCutTo260Units) {
  // The path grows by 41 characters a step until it has at least 300. Short folder names are used
  // because Linux file systems commonly limit one name to 255 bytes.
  fs::path deep = dir_;
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  WriteFile(deep / "t.txt", "x");
  const std::u16string full = U16(deep / "t.txt");
  ASSERT_GT(full.size(), 260u);
  ASSERT_EQ(add_(full.c_str()), CV7_API_TRUE);
  const char16_t* name = get_(0);
  ASSERT_NE(name, nullptr);
  // Adding works with the full name and only the name read back is cut, so a caller cannot rely on
  // opening a long path by what this returns.
  EXPECT_EQ(std::u16string(name), full.substr(0, 260));
}

// --- adding a folder --------------------------------------------------------------------------------------------

TEST_F(ApiSetupTest, AddAllFilesTakesTheMatchingFilesInOrder) {
  for (const char* name : {"b.txt", "a.txt", "c.dat", "B.TXT", "sub/d.txt", "sub/deeper/e.txt", "sub/f.dat"})
    WriteFile(dir_ / name, name);
  int yields = 0;
  CV7_API_FN(SetProcessMessages)(&CountYield, &yields);

  // Without recursion the two files in "sub" stay out. B.TXT stays out as well, because the
  // pattern's letter case counts. The names come back sorted, although b.txt was written first.
  add_all_(U16(dir_ / "*.txt").c_str(), 0);
  EXPECT_EQ(Chosen(), (std::vector<std::u16string>{U16(dir_ / "a.txt"), U16(dir_ / "b.txt")}));
  EXPECT_GE(yields, 2);

  add_all_(U16(dir_ / "*.txt").c_str(), 0xFFFF0000);  // low 16 bits zero: no recursion
  EXPECT_EQ(count_(), 2);

  // All of the low 16 bits of -1 are set, so subfolders are searched too. The two files from the
  // first call keep their places and only the two from "sub" are appended.
  add_all_(U16(dir_ / "*.txt").c_str(), -1);  // chosen ones are not added again
  EXPECT_EQ(Chosen(), (std::vector<std::u16string>{U16(dir_ / "a.txt"), U16(dir_ / "b.txt"),
                                                   U16(dir_ / "sub/d.txt"), U16(dir_ / "sub/deeper/e.txt")}));

  EXPECT_EQ(free_(), CV7_API_TRUE);
  // The "?" stands for exactly one character, which fits both c.dat and sub/f.dat. The pattern
  // applies to the file name at each depth and not to the path below the folder.
  add_all_(U16(dir_ / "?.dat").c_str(), 1);
  EXPECT_EQ(Chosen(), (std::vector<std::u16string>{U16(dir_ / "c.dat"), U16(dir_ / "sub/f.dat")}));
}

TEST_F(ApiSetupTest, AddAllFilesWithoutMatchesOrFolderAddsNothing) {
  WriteFile(dir_ / "a.txt", "alpha");
  const std::u16string cases[] = {U16(dir_ / "*.doc"), U16(dir_ / "missing" / "*.txt"), u""};
  for (const auto& argument : cases) add_all_(argument.c_str(), 1);
  // A null pattern is accepted and adds nothing, like the cases above.
  add_all_(nullptr, 1);
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(get_(0), nullptr);
}

// --- settings ------------------------------------------------------------------------------------------------------

TEST_F(ApiSetupTest, ReadingSettingsInstallsTheYieldCallbackAndWritesNothing) {
  const fs::path home = cv7test::ApiLibrary::Sandbox() / "home";
  // The tree is recorded before the call, so the test compares against whatever earlier tests left
  // there instead of expecting an empty folder.
  const auto before = Tree(home);
  int yields = 0;
  CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0x1234, &CountYield, &yields);  // no settings file
  EXPECT_EQ(Tree(home), before);

  // With a settings file, reading leaves the file as it was; the only
  // things made are the default folders the settings name.
  const std::string settings = "[Settings]\r\nx=1\r\n";
  const fs::path ini = home / "corvan7" / "cv7controller.ini";
  WriteFile(ini, settings);
  // Recorded after the settings file is written, so that the file itself does not count as
  // something the library made.
  const auto with_file = Tree(home);
  CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0x1234, &CountYield, &yields);
  for (const auto& name : Tree(home)) {
    // Only entries that are new since the recording are examined, and each must be a folder.
    if (!with_file.count(name)) {
      EXPECT_TRUE(fs::is_directory(home / name)) << name;
    }
  }
  std::ifstream in(ini, std::ios::binary);
  // Read in binary, so a change of the CR LF line ends would be noticed too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings);
  // Removed so that later tests do not start with a settings file in place.
  fs::remove_all(home / "corvan7");

  WriteFile(dir_ / "a.txt", "alpha");
  WriteFile(dir_ / "b.txt", "beta");
  add_all_(U16(dir_ / "*.txt").c_str(), 0);
  EXPECT_EQ(count_(), 2);
  // The callback was installed through the settings call alone, so these calls show that it took
  // effect. Two files are added and at least two yields are expected.
  EXPECT_GE(yields, 2);
}

// --- the program log ---------------------------------------------------------------------------------------------

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ApiSetupTest, TheSettingsFileSwitchesTheProgramLogOn) {
  const fs::path ini = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  const fs::path log = dir_ / "logs" / "cv7.log";
  // The folder of the log is made beforehand, so the test does not depend on the library creating
  // it.
  fs::create_directories(log.parent_path());
  // Rewrites the whole settings file and has the library read it again, which is how the log is
  // switched on and off within one process.
  auto read_settings = [&](const std::string& text) {
    WriteFile(ini, text);
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  };

  read_settings("[GENERAL]\r\nlogging=1\r\nlog file=" + log.string() + "\r\n");
  EXPECT_EQ(std::u16string(CV7_API_FN(GetProgramLogFilename)()), U16(log));
  ASSERT_TRUE(fs::exists(log));
  // The log must name the very file that was read; its whole text is printed if the check fails.
  EXPECT_NE(FileText(log).find("settings read from " + ini.string()), std::string::npos) << FileText(log);
  // A failure answered as false leaves its reason in the log.
  WriteFile(dir_ / "gone.txt", "alpha");
  // The text is chosen while it exists and deleted afterwards, so the failure arises in the
  // computation and not already in the adding.
  ASSERT_EQ(add_(U16(dir_ / "gone.txt").c_str()), CV7_API_TRUE);
  fs::remove(dir_ / "gone.txt");
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_FALSE);
  EXPECT_NE(FileText(log).find("ComputeWordList"), std::string::npos) << FileText(log);

  // Off again: nothing more is written, and no log is named.
  read_settings("[GENERAL]\r\nlogging=0\r\nlog file=" + log.string() + "\r\n");
  // The settings still name a log file, but with logging off the library reports none.
  EXPECT_EQ(std::u16string(CV7_API_FN(GetProgramLogFilename)()), u"");
  const std::string before = FileText(log);
  // Repeats the failure that was logged above, so an unchanged file shows that logging has really
  // ended.
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_FALSE);
  EXPECT_EQ(FileText(log), before);
  // Takes the settings away again, so that a later reading does not find them.
  fs::remove(ini);
}

TEST_F(ApiSetupTest, TheProgramLogIsNeverWrittenThroughASymbolicLink) {
  const fs::path ini = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  const fs::path victim = dir_ / "victim.txt";
  WriteFile(victim, "keep me");
  const fs::path log = dir_ / "link.log";
  // The configured log name is a link to an existing file, so opening it in the usual way would
  // write into that file.
  fs::create_symlink(victim, log);
  WriteFile(ini, "[GENERAL]\r\nlogging=1\r\nlog file=" + log.string() + "\r\n");
  CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  // Neither cut short nor added to: the file behind the link keeps its exact content.
  EXPECT_EQ(FileText(victim), "keep me");
  // An empty settings file is read in place of the one that names the link, and only then is the
  // file deleted, so the last settings the library read do not ask for this log.
  WriteFile(ini, "");
  CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  fs::remove(ini);
}

}  // namespace
