// The user word filter: its safety checks, loading a real library, and what
// the walk does with its answers.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/scoped_value.h"
#include "platform/temp_folder.h"
#include "platform/trusted_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_tree_support.h"
#include "wordlist/user_word_filter.h"

// Exercises the word filter at two levels. The walk tests bind a plain function to a tree, feed it
// text, traverse, then compare what the function recorded in file-level globals with the rows the
// fake host's sink received. The library tests build small files in a temporary folder, compile a
// C plugin where one is needed, and vary file and folder permissions to see which paths load.
// Settings are process-wide, so the fixtures reset them, and a tree takes up the configured
// library while it is being constructed, so settings must come first.
extern char** environ;

namespace cv7 {
namespace {

using namespace wltest;
namespace fs = std::filesystem;

// --- a filter bound as a function ---------------------------------------------------------

std::vector<WideString> g_seen;
// These two hold the arguments of the latest call only, while g_seen keeps a copy of each word
// passed.
std::uint32_t g_lcid = 0;
std::int16_t g_mode = 99;

// Shows the three answers a filter may give: null drops the word, the same pointer keeps it, and
// another string renames it. Extern "C" linkage matches a function exported from a C library.
extern "C" const char16_t* RecordingFilter(const char16_t* word, std::uint32_t lcid, std::int16_t is_utf16) {
  // Static because the returned pointer must stay valid after the function returns. The next
  // rename overwrites it, so a caller has to copy the text before calling again.
  static std::u16string answer;
  g_seen.emplace_back(word);
  g_lcid = lcid;
  g_mode = is_utf16;
  const std::u16string w(word);
  if (w == u"drop") return nullptr;
  if (w == u"colour") answer = u"color";
  else if (w == u"grey") answer = u"gray";
  else if (w == u"caf\u00e9") answer = u"cafe";
  else return word;
  return answer.c_str();
}

class UserFilterWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    g_seen.clear();
    // 99 is neither of the values the tests expect, -1 and 0, so a filter that was never called
    // cannot pass the mode checks.
    g_mode = 99;
  }
  FakeHost host;
};

TEST_F(UserFilterWalkTest, FilterSeesWordsInWalkOrderAndRenamesOrDrops) {
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  tree.Clearables.file_number = 1;
  tree.BindUserFilter(&RecordingFilter);
  EXPECT_TRUE(tree.canUserFilter);
  Buffer(u"colour keep color grey drop colour").Feed(tree);
  tree.Traverse();
  // Six words go in but five calls come out, in sorted order: "colour" occurs twice and is passed
  // once, so the filter runs per distinct word during the walk, not per occurrence during feeding.
  EXPECT_EQ(g_seen, (std::vector<WideString>{u"color", u"colour", u"drop", u"grey", u"keep"}));
  EXPECT_EQ(g_lcid, host.ts.LocaleId());
  // A UTF-16 tree passes -1 as its true value, not 1; a single-byte tree passes 0.
  EXPECT_EQ(g_mode, -1);
  ASSERT_EQ(host.sink.rows.size(), 3u);
  // "colour" joined the row of "color"; "grey" made a row of its own.
  EXPECT_EQ(host.sink.rows[0].w, u"color");
  // One "color" plus two "colour" gives 3: a rename that meets an existing row adds its whole
  // count to it.
  EXPECT_EQ(host.sink.rows[0].f, 3);
  EXPECT_EQ(host.sink.rows[1].w, u"gray");
  EXPECT_EQ(host.sink.rows[2].w, u"keep");
}

TEST_F(UserFilterWalkTest, SingleByteWordsArePassedAsUTF16) {
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  tree.Clearables.file_number = 1;
  tree.BindUserFilter(&RecordingFilter);
  // Byte E9 must reach the filter as U+00E9. The answer "cafe" then comes back as a single-byte
  // word, which is why the rows are read through w_a.
  BufferA("caf\xE9 tea").Feed(tree);
  tree.Traverse();
  EXPECT_EQ(g_seen, (std::vector<WideString>{u"caf\u00e9", u"tea"}));
  EXPECT_EQ(g_mode, 0);
  ASSERT_EQ(host.sink.rows.size(), 2u);
  EXPECT_EQ(host.sink.rows[0].w_a, "cafe");
  EXPECT_EQ(host.sink.rows[1].w_a, "tea");
}

TEST_F(UserFilterWalkTest, UnboundFilterLeavesWordsAlone) {
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  tree.Clearables.file_number = 1;
  tree.BindUserFilter(&RecordingFilter);
  // Binding null undoes the earlier binding. "drop" is fed because the filter would have removed
  // it, so its surviving row proves no call was made.
  tree.BindUserFilter(nullptr);
  EXPECT_FALSE(tree.canUserFilter);
  Buffer(u"drop").Feed(tree);
  tree.Traverse();
  EXPECT_TRUE(g_seen.empty());
  ASSERT_EQ(host.sink.rows.size(), 1u);
}

// --- the library file ---------------------------------------------------------------------

class UserLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
  }
  // Some tests switch the filter on and name a library in the global settings; resetting here
  // keeps that from reaching later tests.
  void TearDown() override {
    SetAllDefaults();
  }
  fs::path WriteFile(const std::string& name, const std::string& text, fs::perms perms) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // permissions change. Setting them explicitly afterwards makes the mode independent of the
    // umask.
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
    return p;
  }
  // Compiles C source into a shared library with the system compiler;
  // empty when no compiler can be run.
  fs::path CompilePlugin(const std::string& name, const std::string& source) {
    const fs::path src = WriteFile(name + ".c", source, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path out = dir_ / (name + ".so");
    std::vector<std::string> args = {"cc", "-shared", "-fPIC", "-o", out.string(), src.string()};
    std::vector<char*> argv;
    // The pointers refer into the strings of args, so args must be complete before this loop and
    // stay unchanged until the spawn. The list ends in null, as the spawn call requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns an error number directly, so anything but 0 is a failure. A compiler
    // that starts but exits with an error is caught by the wait below, and both give an empty
    // path.
    if (posix_spawnp(&pid, "cc", nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    // Replaces the mode the compiler left, since a umask that allows group writing would otherwise
    // get the library refused.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    return out;
  }
  // On a mount with the noexec flag a library cannot be mapped for execution, so tests that load
  // one skip. A failed query counts as not allowed.
  bool FolderAllowsExecution() const {
    struct statvfs v {};
    return ::statvfs(dir_.c_str(), &v) == 0 && (v.f_flag & ST_NOEXEC) == 0;
  }

  // Must stay declared before dir_, whose initializer calls it; members are initialized in
  // declaration order.
  TestFolder folder_{"filter"};
  fs::path dir_ = folder_.Path();
};

// Uses uint16_t because C has no built-in char16_t. It drops "x", renames "bird" and returns other
// words as they came. The comparisons stop at the first mismatch, so a short word is never read
// past its terminating zero.
constexpr const char* kPluginSource = R"(
#include <stdint.h>
static const uint16_t kUpper[] = {'B', 'I', 'R', 'D', 0};
const uint16_t* WordlistChangeWord(const uint16_t* word, uint32_t lcid, int16_t is_utf16) {
  (void)lcid; (void)is_utf16;
  if (word[0] == 'x' && word[1] == 0) return 0;
  if (word[0] == 'b' && word[1] == 'i' && word[2] == 'r' && word[3] == 'd' && word[4] == 0) return kUpper;
  return word;
}
)";

TEST_F(UserLibraryTest, UnsafeFilesAreRefused) {
  const auto rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path ok = WriteFile("ok.so", "x", rw);
  const fs::path group_writable = WriteFile("gw.so", "x", rw | fs::perms::group_write);
  const fs::path other_writable = WriteFile("ow.so", "x", rw | fs::perms::others_write);
  const fs::path link = dir_ / "link.so";
  fs::create_symlink(ok, link);
  const fs::path open_dir = dir_ / "open";
  fs::create_directory(open_dir);
  std::ofstream(open_dir / "lib.so") << "x";
  fs::permissions(open_dir / "lib.so", rw);
  // Done after the file inside has its own strict mode, so the folder's openness is the sole
  // reason for refusing it.
  fs::permissions(open_dir, fs::perms::owner_all | fs::perms::others_all);
  const fs::path sticky_dir = dir_ / "sticky";
  fs::create_directory(sticky_dir);
  std::ofstream(sticky_dir / "lib.so") << "x";
  fs::permissions(sticky_dir / "lib.so", rw);
  fs::permissions(sticky_dir, fs::perms::owner_all | fs::perms::others_all | fs::perms::sticky_bit);
  // A closed folder of our own below a folder anyone may rename it out of.
  const fs::path under_open = open_dir / "closed";
  fs::create_directory(under_open);
  std::ofstream(under_open / "lib.so") << "x";
  fs::permissions(under_open / "lib.so", rw);
  fs::permissions(under_open, fs::perms::owner_all);

  struct Case {
    fs::path path;
    bool safe;
  };
  const Case cases[] = {
      {ok, true},
      {fs::path("relative/lib.so"), false},
      {dir_ / "missing.so", false},
      {dir_, false},  // a folder
      {group_writable, false},
      {other_writable, false},
      {link, true},  // judged by the file it leads to
      {open_dir / "lib.so", false},
      {sticky_dir / "lib.so", true},
      {under_open / "lib.so", false},
      {fs::path(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckTrustedFile(c.path).Trusted(), c.safe) << c.path;

  TUserWordFilter filter;
  for (const Case& c : cases) {
    if (!c.safe) {
      EXPECT_FALSE(filter.Load(c.path)) << c.path;
    }
  }
  // Safe but not a library.
  EXPECT_FALSE(filter.Load(ok));
  // After the whole run of failed loads on one object, nothing may be left bound.
  EXPECT_FALSE(filter.Bound());
}

TEST_F(UserLibraryTest, TreeBindsTheNamedLibrary) {
  const fs::path plugin = CompilePlugin("filter", kPluginSource);
  if (plugin.empty()) GTEST_SKIP() << "no C compiler to build the test library";
  if (!FolderAllowsExecution()) GTEST_SKIP() << "the temporary folder does not allow libraries";

  TUserWordFilter filter;
  ASSERT_TRUE(filter.Load(plugin));
  // An empty optional means the word is dropped; a kept word such as "cat" comes back as its own
  // text, not as an empty optional.
  EXPECT_EQ(filter.Call(u"x", 1033, true), std::nullopt);
  EXPECT_EQ(filter.Call(u"bird", 1033, true), std::optional<WideString>(u"BIRD"));
  EXPECT_EQ(filter.Call(u"cat", 1033, true), std::optional<WideString>(u"cat"));
  filter.Close();
  EXPECT_FALSE(filter.Bound());

  // Both settings must be in place before the tree is constructed, as the constructor does the
  // binding.
  SetUseUserFilter(0, true);
  SetUserDLLFileName(plugin.u16string());
  FakeHost host;
  {
    TWordlistTree tree(host, {}, TOne_text_stats_rec{});
    tree.Clearables.file_number = 1;
    EXPECT_TRUE(tree.canUserFilter);
    Buffer(u"bird x cat bird").Feed(tree);
    tree.Traverse();
  }
  // Four words give two rows: "x" is dropped, and the two "bird" become BIRD with a count of 2.
  ASSERT_EQ(host.sink.rows.size(), 2u);
  EXPECT_EQ(host.sink.rows[0].w, u"BIRD");
  EXPECT_EQ(host.sink.rows[0].f, 2);
  EXPECT_EQ(host.sink.rows[1].w, u"cat");

  // Made group-writable, the same library is refused and the list is built
  // without it.
  fs::permissions(plugin, fs::perms::group_write, fs::perm_options::add);
  FakeHost host2;
  TWordlistTree tree2(host2, {}, TOne_text_stats_rec{});
  EXPECT_FALSE(tree2.canUserFilter);
}

TEST_F(UserLibraryTest, FolderChainDecidesAndARefusalIsLoggedWithItsReason) {
  const fs::path plugin = CompilePlugin("filter", kPluginSource);
  if (plugin.empty()) GTEST_SKIP() << "no C compiler to build the test library";
  if (!FolderAllowsExecution()) GTEST_SKIP() << "the temporary folder does not allow libraries";
  const fs::path open_dir = dir_ / "open";
  const fs::path closed = open_dir / "closed";
  fs::create_directories(closed);
  fs::copy_file(plugin, closed / "lib.so");
  fs::permissions(open_dir, fs::perms::owner_all | fs::perms::others_all);

  // Logging is switched on for this scope only; the old value returns even if an assertion ends
  // the test early.
  const TScopedValue<bool> keeping(keeping_log, true);
  const fs::path log = dir_ / "program.log";
  const fs::path old_log = CurrentLogFilename();
  SetLogFilename(log);
  TUserWordFilter filter;
  EXPECT_FALSE(filter.Load(closed / "lib.so"));
  SetLogFilename(old_log);
  // The message must name the outer folder, not "closed", which directly holds the file: the check
  // goes on above the immediate parent and reports the folder that failed.
  EXPECT_NE(ReadTestFileText(log).find("User word filter not used: the folder " + open_dir.string() +
                                       " is writable by group or others and not sticky"),
            std::string::npos)
      << ReadTestFileText(log);
  EXPECT_FALSE(filter.Bound());

  // Sticky, the same folder no longer lets others swap what lies below it.
  fs::permissions(open_dir, fs::perms::sticky_bit, fs::perm_options::add);
  ASSERT_TRUE(filter.Load(closed / "lib.so"));
  EXPECT_EQ(filter.Call(u"bird", 1033, true), std::optional<WideString>(u"BIRD"));

  // A link is judged, and opened, as the file it leads to.
  const fs::path link = dir_ / "link.so";
  fs::create_symlink(closed / "lib.so", link);
  EXPECT_TRUE(filter.Load(link));
  // Taking the sticky bit away again makes the link fail, so its target's folders are checked anew
  // on each load. The failed load also releases the library bound just before, leaving the filter
  // unbound.
  fs::permissions(open_dir, fs::perms::sticky_bit, fs::perm_options::remove);
  EXPECT_FALSE(filter.Load(link));
  EXPECT_FALSE(filter.Bound());
}

TEST_F(UserLibraryTest, LibraryWithoutTheExportIsRefused) {
  // A valid library that loads but has no WordlistChangeWord, so the refusal comes from the symbol
  // lookup and not from the file check.
  const fs::path plugin = CompilePlugin("other", "int SomethingElse(void) { return 1; }\n");
  if (plugin.empty()) GTEST_SKIP() << "no C compiler to build the test library";
  if (!FolderAllowsExecution()) GTEST_SKIP() << "the temporary folder does not allow libraries";
  TUserWordFilter filter;
  EXPECT_FALSE(filter.Load(plugin));
  EXPECT_FALSE(filter.Bound());
}

TEST_F(UserLibraryTest, MissingLibraryLeavesTheFilterOff) {
  SetUseUserFilter(0, true);
  SetUserDLLFileName((dir_ / "none.so").u16string());
  FakeHost host;
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  // A configured library that does not exist is not fatal: the tree is still constructed, just
  // without a filter.
  EXPECT_FALSE(tree.canUserFilter);
}

}  // namespace
}  // namespace cv7
