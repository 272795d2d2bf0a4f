#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "platform/temp_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class SafeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "cv7-safe-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t Mode(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path dir_;
};

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(SafeFileTest, CommitReplacesAndKeepsThePermissions) {
  const fs::path target = dir_ / "list.txt";
  Put(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    TSafeFileWriter w(target);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.TempPath().parent_path(), dir_);
    EXPECT_EQ(Mode(w.TempPath()), 0600u);  // private while being written
    w.Stream().WriteBytes(B("new content"));
    EXPECT_EQ(Get(target), "old");  // untouched until the commit
    EXPECT_TRUE(w.Commit());
    EXPECT_FALSE(w.Commit());  // once only
  }
  EXPECT_EQ(Get(target), "new content");
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"});

  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(ReplaceFileContents(dir_ / "new.txt", B("x")));
  EXPECT_EQ(Mode(dir_ / "new.txt"), 0644u & ~mask);
}

TEST_F(SafeFileTest, AbandonedOrFailedReplacementsKeepTheOldFile) {
  const fs::path target = dir_ / "keep.txt";
  Put(target, "precious");
  {
    TSafeFileWriter w(target);
    w.Stream().WriteBytes(B("half"));
  }  // never committed
  EXPECT_FALSE(ReplaceFileWith(target, [](TStream& s) {
    s.WriteBytes(B("partial"));
    return false;
  }));
  EXPECT_FALSE(ReplaceFileWith(target, [](TStream& s) -> bool {
    s.WriteBytes(B("partial"));
    throw EWriteError("disk full");
  }));
  EXPECT_EQ(Get(target), "precious");
  EXPECT_EQ(Names(), std::vector<std::string>{"keep.txt"});  // no temporary file left

  fs::create_directory(dir_ / "folder");  // renaming a file over a folder fails
  EXPECT_FALSE(ReplaceFileContents(dir_ / "folder", B("x")));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "keep.txt"}));

  TSafeFileWriter nowhere(dir_ / "no" / "such" / "folder.txt");
  EXPECT_FALSE(nowhere.Ok());
  EXPECT_THROW(nowhere.Stream().WriteByte(1), EWriteError);
  EXPECT_FALSE(nowhere.Commit());
}

TEST_F(SafeFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  const fs::path elsewhere = dir_ / "elsewhere.txt";
  Put(elsewhere, "not yours");
  fs::create_symlink(elsewhere, dir_ / "link.txt");
  ASSERT_TRUE(ReplaceFileContents(dir_ / "link.txt", B("mine")));
  EXPECT_EQ(Get(elsewhere), "not yours");
  EXPECT_TRUE(IsRegularFileNoFollow(dir_ / "link.txt"));
  EXPECT_EQ(Get(dir_ / "link.txt"), "mine");
}

TEST_F(SafeFileTest, ReadWholeFileHonoursTheCap) {
  Put(dir_ / "ten", "0123456789");
  Bytes out;
  EXPECT_TRUE(ReadWholeFile(dir_ / "ten", out, 10));
  EXPECT_EQ(out, B("0123456789"));
  EXPECT_FALSE(ReadWholeFile(dir_ / "ten", out, 9));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadWholeFile(dir_, out, 100));
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing", out, 100));
  Put(dir_ / "empty", "");
  EXPECT_TRUE(ReadWholeFile(dir_ / "empty", out, 0));
  EXPECT_TRUE(out.empty());
}

TEST_F(SafeFileTest, IsRegularFileNoFollow) {
  Put(dir_ / "file", "x");
  fs::create_symlink(dir_ / "file", dir_ / "link");
  fs::create_directory(dir_ / "dir");
  const std::pair<const char*, bool> cases[] = {
      {"file", true}, {"link", false}, {"dir", false}, {"missing", false}};
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(IsRegularFileNoFollow(dir_ / name), expected) << name;
}

// ---- private folders -------------------------------------------------------

class EnvOverride {
 public:
  EnvOverride(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvOverride() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PrivateFolderTest : public SafeFileTest {
 protected:
  void TearDown() override {
    SetPrivateTempFolderForTesting({});
    SetPrivateStateFolderForTesting({});
    SafeFileTest::TearDown();
  }
};

TEST_F(PrivateFolderTest, RuntimeFolderIsPreferred) {
  fs::create_directory(dir_ / "run");
  ::chmod((dir_ / "run").c_str(), 0700);
  EnvOverride runtime("XDG_RUNTIME_DIR", (dir_ / "run").string());
  SetPrivateTempFolderForTesting({});
  EXPECT_EQ(PrivateTempFolder(), dir_ / "run" / "cv7");
  EXPECT_EQ(Mode(PrivateTempFolder()), 0700u);
}

TEST_F(PrivateFolderTest, UnsafeExistingFoldersAreTightenedOrAvoided) {
  EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  EnvOverride tmpdir("TMPDIR", dir_.string());
  const fs::path usual = dir_ / ("cv7-" + std::to_string(::geteuid()));

  fs::create_directory(usual);
  ::chmod(usual.c_str(), 0777);  // ours but open to everyone: tightened
  SetPrivateTempFolderForTesting({});
  EXPECT_EQ(PrivateTempFolder(), usual);
  EXPECT_EQ(Mode(usual), 0700u);

  fs::remove(usual);
  fs::create_directory(dir_ / "decoy");
  fs::create_symlink(dir_ / "decoy", usual);  // a planted link is never used
  SetPrivateTempFolderForTesting({});
  const fs::path chosen = PrivateTempFolder();
  EXPECT_NE(chosen, usual);
  EXPECT_EQ(chosen.parent_path(), dir_);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(chosen)));
  EXPECT_EQ(Mode(chosen), 0700u);

  const fs::path a = MakePrivateTempSubfolder("batch/");
  const fs::path b = MakePrivateTempSubfolder("batch/");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), chosen);
  EXPECT_EQ(a.filename().string().rfind("batch_", 0), 0u);
  EXPECT_EQ(Mode(a), 0700u);
}

TEST_F(PrivateFolderTest, StateFolderFollowsXdgStateHome) {
  EnvOverride state("XDG_STATE_HOME", (dir_ / "state").string());
  SetPrivateStateFolderForTesting({});
  EXPECT_EQ(PrivateStateFolder(), dir_ / "state" / "cv7");
  EXPECT_EQ(Mode(PrivateStateFolder()), 0700u);
}

}  // namespace
}  // namespace cv7
