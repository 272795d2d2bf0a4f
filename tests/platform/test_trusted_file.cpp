// The check a file must pass before code is loaded from it: the file and
// every folder above it, links judged by the file they lead to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/trusted_file.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Owner read and write only. With no group or other write bit, a file given this mode is never
// itself the cause of a refusal, so a refused case must be down to a folder.
constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kClosed = fs::perms::owner_all;
constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
// Group write without write for others, so a case using it proves that the group bit alone is
// enough to refuse.
constexpr fs::perms kGroupOpen = fs::perms::owner_all | fs::perms::group_all;
// In a sticky folder only an entry's owner, the folder's owner or root may rename or delete the
// entry. That is why a folder open to all, as /tmp is, can still stand above a trusted file.
constexpr fs::perms kSticky = kOpen | fs::perms::sticky_bit;

class TrustedFileTest : public testing::Test {
 protected:
  // Makes the folders of relative (each with the given mode, outermost
  // first) and a file at its end with file_perms.
  fs::path MakeChain(const fs::path& relative, std::initializer_list<fs::perms> folder_perms,
                     fs::perms file_perms = kFile) {
    fs::path at = dir_.Path();
    // One iterator runs through the whole loop, so modes go to folders by position. When the list
    // is shorter than the path, the folders left over get kClosed: "a/b/lib.so" with {kOpen} would
    // make a open and b closed.
    auto perms = folder_perms.begin();
    for (const fs::path& part : relative.parent_path()) {
      at /= part;
      fs::create_directory(at);
      // The mode is set in a separate step because the one create_directory gives is cut down by
      // the umask, which would quietly close the folders meant to be open.
      fs::permissions(at, perms != folder_perms.end() ? *perms++ : kClosed);
    }
    at /= relative.filename();
    WriteTestFile(at, "x");
    fs::permissions(at, file_perms);
    return at;
  }

  // Everything is built below this folder, so the trusted cases also need each folder above it to
  // pass the check, and its own path to be free of links, since real_path is compared with names
  // built from it.
  TestFolder dir_{"trusted"};
};

// Each case has its own top folder (a, c, e and so on), so the mode set for one chain cannot
// change the outcome of another. All the chains exist before the first check runs, because
// MakeChain is called while the array is filled.
TEST_F(TrustedFileTest, TheFileAndEveryFolderAboveItAreJudged) {
  struct Case {
    const char* what;
    fs::path file;
    bool trusted;
    std::string fault;  // the path the refusal must name
  };
  const fs::path root = dir_.Path();
  const Case cases[] = {
      {"a closed chain", MakeChain("a/b/lib.so", {kClosed, kClosed}), true, ""},
      {"an open folder two levels up", MakeChain("c/d/lib.so", {kOpen, kClosed}), false, (root / "c").string()},
      {"a group-writable folder up", MakeChain("e/f/lib.so", {kGroupOpen, kClosed}), false, (root / "e").string()},
      {"the file's own folder open", MakeChain("g/lib.so", {kOpen}), false, (root / "g").string()},
      {"a sticky open folder up, as /tmp", MakeChain("h/i/lib.so", {kSticky, kClosed}), true, ""},
      {"the file's own folder sticky", MakeChain("j/lib.so", {kSticky}), true, ""},
      {"a group-writable file", MakeChain("k/lib.so", {kClosed}, kFile | fs::perms::group_write), false,
       (root / "k/lib.so").string()},
      {"a world-writable file", MakeChain("l/lib.so", {kClosed}, kFile | fs::perms::others_write), false,
       (root / "l/lib.so").string()},
      {"a world-writable file in a sticky folder", MakeChain("m/lib.so", {kSticky}, kFile | fs::perms::others_write),
       false, (root / "m/lib.so").string()},
  };
  for (const Case& c : cases) {
    const TTrustedFileCheck check = CheckTrustedFile(c.file);
    EXPECT_EQ(check.Trusted(), c.trusted) << c.what << ": " << check.refusal;
    if (c.trusted) {
      EXPECT_EQ(check.real_path, c.file) << c.what;
    } else {
      // A refusal leaves no path behind, so a caller that forgets to ask Trusted() has nothing to
      // open.
      EXPECT_TRUE(check.real_path.empty()) << c.what;
      // The space after the path makes the match end there. Without it, a refusal that wrongly
      // named c/d would still pass for c, because the shorter path is a prefix of the longer one.
      EXPECT_NE(check.refusal.find(c.fault + " "), std::string::npos) << c.what << ": " << check.refusal;
    }
  }
}

TEST_F(TrustedFileTest, ALinkIsJudgedByTheFileItLeadsTo) {
  const fs::path safe = MakeChain("safe/lib.so", {kClosed});
  // The folder holding the file is closed and only the one above it is open, so the refusal shows
  // that the walk goes on upwards from the link's target.
  const fs::path unsafe = MakeChain("open/closed/lib.so", {kOpen, kClosed});
  const fs::path open_links = dir_ / "links";
  fs::create_directory(open_links);
  // Anyone may replace a link in this folder, as it is open and not sticky. The check still
  // accepts a link from here because it judges the target and hands back the target's own path.
  fs::permissions(open_links, kOpen);

  // A link in a closed folder to a file below an open one: refused, the
  // open folder named.
  fs::create_symlink(unsafe, dir_ / "to_unsafe.so");
  const TTrustedFileCheck to_unsafe = CheckTrustedFile(dir_ / "to_unsafe.so");
  EXPECT_FALSE(to_unsafe.Trusted());
  EXPECT_NE(to_unsafe.refusal.find((dir_ / "open").string() + " "), std::string::npos) << to_unsafe.refusal;
  // The refusal has to name the link as well as the open folder, or a reader could not tell how
  // the name asked for led there.
  EXPECT_NE(to_unsafe.refusal.find((dir_ / "to_unsafe.so").string()), std::string::npos) << to_unsafe.refusal;

  // A link (even one in an open folder, through a linked folder) to a safe
  // file: trusted, and the path to open is the file itself.
  fs::create_symlink(safe, open_links / "to_safe.so");
  // Here the link is a folder in the middle of the name, not its last part, so resolving only the
  // last part would give the wrong real_path.
  fs::create_directory_symlink(dir_ / "safe", dir_ / "safe_folder_link");
  for (const fs::path& name : {open_links / "to_safe.so", dir_ / "safe_folder_link" / "lib.so"}) {
    const TTrustedFileCheck check = CheckTrustedFile(name);
    EXPECT_TRUE(check.Trusted()) << name << ": " << check.refusal;
    EXPECT_EQ(check.real_path, safe) << name;
  }

  // A link to a folder, and a dangling link.
  fs::create_directory_symlink(dir_ / "safe", dir_ / "folder.so");
  // The target gone.so is never created, so this link cannot be resolved to a file.
  fs::create_symlink(dir_ / "gone.so", dir_ / "dangling.so");
  EXPECT_FALSE(CheckTrustedFile(dir_ / "folder.so").Trusted());
  EXPECT_FALSE(CheckTrustedFile(dir_ / "dangling.so").Trusted());
}

TEST_F(TrustedFileTest, NamesThatCannotBeJudgedAreRefused) {
  const fs::path safe = MakeChain("safe/lib.so", {kClosed});
  // These fail in different ways: no name, a relative name, nothing there, and two names that
  // exist but are not regular files. /dev/null is a character device.
  const fs::path names[] = {
      fs::path(),
      fs::path("safe/lib.so"),  // relative, even where it would resolve
      dir_ / "missing.so",
      dir_ / "safe",  // a folder
      fs::path("/dev/null"),
  };
  for (const fs::path& name : names) {
    const TTrustedFileCheck check = CheckTrustedFile(name);
    EXPECT_FALSE(check.Trusted()) << name;
    EXPECT_FALSE(check.refusal.empty()) << name;
    EXPECT_TRUE(check.real_path.empty()) << name;
  }
  // The counterpart to the relative name above: the same file passes when named in full, so the
  // refusals do not come from the file or its folders.
  EXPECT_TRUE(CheckTrustedFile(safe).Trusted());
}

TEST_F(TrustedFileTest, AFolderIsJudgedWithEveryFolderAboveIt) {
  const fs::path root = dir_.Path();
  // Parents come before their children in the list because create_directory makes one level at a
  // time and fails when the parent is missing.
  for (const char* name : {"closed", "closed/in", "open", "open/in", "sticky", "sticky/in", "group"})
    fs::create_directory(root / name);
  // The inner folders are closed so that a refusal of open/in can only come from open, and
  // sticky/in can pass below its sticky parent.
  for (const char* name : {"closed", "closed/in", "open/in", "sticky/in"}) fs::permissions(root / name, kClosed);
  fs::permissions(root / "open", kOpen);
  fs::permissions(root / "sticky", kSticky);
  fs::permissions(root / "group", kGroupOpen);
  // The link sits in a closed folder but leads below an open one, so judging the folders of the
  // link's own path would wrongly accept it.
  fs::create_directory_symlink(root / "open" / "in", root / "closed" / "link");
  WriteTestFile(root / "file", "x");
  struct Case {
    const char* what;
    fs::path folder;
    std::string fault;  // empty when trusted, else the path the refusal names
  };
  const Case cases[] = {
      {"a closed chain", root / "closed" / "in", ""},
      {"below a sticky open folder", root / "sticky" / "in", ""},
      {"below an open folder", root / "open" / "in", (root / "open").string()},
      {"an open folder itself", root / "open", (root / "open").string()},
      {"a group-writable folder itself", root / "group", (root / "group").string()},
      {"a link to a folder below an open one", root / "closed" / "link", (root / "open").string()},
      {"a file", root / "file", (root / "file").string()},
      {"a relative name", "closed/in", "closed/in"},
      {"a missing folder", root / "missing", (root / "missing").string()},
  };
  for (const Case& c : cases) {
    const TTrustedFileCheck check = CheckTrustedFolder(c.folder);
    // The expected verdict is read from fault: an empty one means trusted, so a new case that
    // should be refused must name a path.
    EXPECT_EQ(check.Trusted(), c.fault.empty()) << c.what << ": " << check.refusal;
    if (c.fault.empty()) {
      EXPECT_EQ(check.real_path, c.folder) << c.what;
    } else {
      EXPECT_TRUE(check.real_path.empty()) << c.what;
      EXPECT_NE(check.refusal.find(c.fault + " "), std::string::npos) << c.what << ": " << check.refusal;
    }
  }
}

// The refusals word for word, for a file and a folder given the same kind
// of bad name, and the root folder, which has no folder above it.
TEST_F(TrustedFileTest, RefusalsOfFilesAndFoldersSayTheSameThings) {
  const fs::path root = dir_.Path();
  const fs::path file = MakeChain("closed/lib.so", {kClosed});
  fs::create_directory(root / "open");
  fs::permissions(root / "open", kOpen);
  fs::create_directory(root / "open" / "in");
  // Closed by hand, so the refusals for names below it point at open and not at this folder.
  fs::permissions(root / "open" / "in", kClosed);
  WriteTestFile(root / "open" / "in" / "lib.so", "x");
  fs::permissions(root / "open" / "in" / "lib.so", kFile);
  fs::create_symlink(root / "open" / "in" / "lib.so", root / "closed" / "link.so");
  fs::create_directory_symlink(root / "open" / "in", root / "closed" / "link");
  // Shared by four cases, a file and a folder each named directly and through a link. The link
  // cases add "(reached from ...)" with the name that was asked for.
  const std::string open_folder =
      "the folder " + (root / "open").string() + " is writable by group or others and not sticky";
  // The ending is the system's own text for a missing file, so this comparison expects English
  // messages.
  const std::string missing = (root / "missing").string() + " cannot be examined: No such file or directory";

  struct Case {
    fs::path name;
    bool folder;
    std::string refusal;
  };
  // An empty refusal marks a trusted name. The last case, "/", has no parent, so the walk upwards
  // has to end there.
  const Case cases[] = {
      {fs::path(), false, "no file name"},
      {fs::path(), true, "no folder name"},
      {"closed/lib.so", false, "closed/lib.so is not an absolute path"},
      {"closed", true, "closed is not an absolute path"},
      {root / "missing", false, missing},
      {root / "missing", true, missing},
      {root / "closed", false, (root / "closed").string() + " is not a regular file"},
      {file, true, file.string() + " is not a folder"},
      {root / "open" / "in" / "lib.so", false, open_folder},
      {root / "open" / "in", true, open_folder},
      {root / "closed" / "link.so", false,
       open_folder + " (reached from " + (root / "closed" / "link.so").string() + ")"},
      {root / "closed" / "link", true, open_folder + " (reached from " + (root / "closed" / "link").string() + ")"},
      {file, false, ""},
      {root / "closed", true, ""},
      {"/", true, ""},
  };
  for (const Case& c : cases) {
    const TTrustedFileCheck check = c.folder ? CheckTrustedFolder(c.name) : CheckTrustedFile(c.name);
    EXPECT_EQ(check.refusal, c.refusal) << c.name << (c.folder ? " as a folder" : " as a file");
    // A trusted name comes back unchanged because none of the trusted cases goes through a link.
    EXPECT_EQ(check.real_path, c.refusal.empty() ? c.name : fs::path()) << c.name;
  }
}

}  // namespace
}  // namespace cv7
