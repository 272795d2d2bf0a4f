/*
 * Checks the file mask matcher and the folder walker that uses it, on a real folder tree built
 * afresh for each test. The tree mixes plain files with links, loops, a pipe, a broken link and a
 * name that is not valid UTF-8, so the expected lists show what the walker leaves out as well as
 * what it finds. A test sets start folder, mask and recursion, runs the walk through Found, and
 * then looks at the folders visited and the folders skipped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/filestuff/file_and_dir_iterator.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(FileMask, Matching) {
  struct Case {
    const char16_t* mask;
    const char16_t* name;
    bool expected;
  };
  // "*.*" and an empty mask accept every name, even one without a dot, and "abc.*" also accepts
  // plain "abc". Otherwise the whole name must match, with exact case. "?" takes one character,
  // not one UTF-16 unit: U+1F600 needs two units and still fits a single "?".
  const Case cases[] = {
      {u"*.*", u"noext", true},        {u"*.*", u".hidden", true},
      {u"*", u"a.b.c", true},          {u"", u"anything", true},
      {u"*.txt", u"a.txt", true},      {u"*.txt", u"a.TXT", false},
      {u"*.txt", u"a.txt.bak", false}, {u"*.txt", u".txt", true},
      {u"a*b*c", u"aXbYbZc", true},    {u"a*b*c", u"aXbYc.d", false},
      {u"?.txt", u"\u00e9.txt", true}, {u"?.txt", u"\U0001F600.txt", true},
      {u"?.txt", u"ab.txt", false},    {u"??", u"a", false},
      {u"abc.*", u"abc", true},        {u"abc.*", u"abcd", false},
      {u"x*.*", u"xy", true},          {u"**a", u"a", true},
  };
  for (const auto& c : cases) {
    // Converted to paths because an ordinary output stream cannot print char16_t text.
    EXPECT_EQ(MatchesFileMask(c.mask, c.name), c.expected)
        << "mask " << fs::path(std::u16string(c.mask)) << " name "
        << fs::path(std::u16string(c.name));
  }
}

class FileAndDirIterator : public ::testing::Test {
 protected:
  // "loop" and "up" point back up the tree, so a walker that followed folder links would never
  // finish. "link.txt" leads to a real file and counts as one; "broken.txt", "fifo.txt" and the
  // name with byte FF match "*.txt" but are expected in no result.
  void SetUp() override {
    for (const char* name : {"b.txt", "a.txt", "C.TXT", "notes.md", "noext", ".hidden.txt",
                             "\xC3\xA9.txt", "bad\xFF.txt", "sub1/x.txt", "sub1/deep/y.txt"}) {
      Touch(root_ / name);
    }
    fs::create_directories(root_ / "sub2");
    fs::create_directory_symlink(root_, root_ / "loop");
    fs::create_directory_symlink(root_ / "sub1", root_ / "sub1" / "deep" / "up");
    fs::create_symlink(root_ / "sub1" / "x.txt", root_ / "link.txt");
    fs::create_symlink(root_ / "missing", root_ / "broken.txt");
    ASSERT_EQ(mkfifo((root_ / "fifo.txt").c_str(), 0600), 0);
  }
  // Gives the owner access again so that the locked folder can be entered and removed. Most tests
  // have no such folder, hence the error code in place of an exception.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
  }
  static void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  // Full names relative to the root, in the order found.
  Names Found(TFileAndDirIterator& it) {
    it.IterateFindingFiles();
    Names names;
    it.ForEachFile([&](const fs::path& full) {
      // Works on the path text alone and resolves no links, so a start folder reached through
      // "loop" still gives short names.
      names.push_back(full.lexically_relative(it.StartFolder()).string());
    });
    // The count must agree with the number of files actually handed to the callback.
    EXPECT_EQ(names.size(), it.FileCount());
    return names;
  }
  TFileAndDirIterator Iterator(const char16_t* mask, bool recurse) {
    TFileAndDirIterator it;
    it.SetStartFolder(root_);
    it.SetFileMask(mask);
    it.SetRecurseSubfolders(recurse);
    return it;
  }
  TestFolder folder_{"iterator"};
  // Must stay below folder_: members are initialised in the order they are declared, and this one
  // reads the other.
  fs::path root_ = folder_.Path();
};

TEST_F(FileAndDirIterator, OneFolderWithMasks) {
  struct Case {
    const char16_t* mask;
    Names expected;
  };
  const Names every = {".hidden.txt", "C.TXT", "a.txt",    "b.txt",
                       "link.txt",    "noext", "notes.md", "\xC3\xA9.txt"};
  const Case cases[] = {
      {u"*.txt", {".hidden.txt", "a.txt", "b.txt", "link.txt", "\xC3\xA9.txt"}},
      {u"*.*", every},
      {u"*", every},
      {u"", every},
      {u"?.txt", {"a.txt", "b.txt", "\xC3\xA9.txt"}},
      {u"*.TXT", {"C.TXT"}},
      {u"noext.*", {"noext"}},
      {u"*.doc", {}},
  };
  for (const auto& c : cases) {
    TFileAndDirIterator it = Iterator(c.mask, false);
    EXPECT_EQ(Found(it), c.expected) << fs::path(std::u16string(c.mask));
    // Leaving out a pipe or a broken link is not reported; this list is for folders.
    EXPECT_TRUE(it.SkippedFolders().empty());
  }
}

TEST_F(FileAndDirIterator, RecursionIsDepthFirstAndNeverFollowsFolderLinks) {
  TFileAndDirIterator it = Iterator(u"*.txt", true);
  // A folder's own matching files come before those of its subfolders.
  EXPECT_EQ(Found(it), (Names{".hidden.txt", "a.txt", "b.txt", "link.txt", "\xC3\xA9.txt",
                              "sub1/x.txt", "sub1/deep/y.txt"}));
  // "sub2" is missing because it holds no match. ASSERT protects the indexing that follows.
  ASSERT_EQ(it.Folders().size(), 3u);
  EXPECT_EQ(it.Folders()[0].folder, root_);
  EXPECT_EQ(it.Folders()[1].folder, root_ / "sub1");
  EXPECT_EQ(it.Folders()[2].folder, root_ / "sub1" / "deep");
  // Files are kept as bare names and have to be joined with the folder to be opened.
  EXPECT_EQ(it.Folders()[2].files, (std::vector<fs::path>{"y.txt"}));
}

TEST_F(FileAndDirIterator, EmptyFoldersListedOnlyOnRequest) {
  for (bool include : {false, true}) {
    TFileAndDirIterator it = Iterator(u"*.md", true);
    it.SetIncludeEmptyFolders(include);
    EXPECT_EQ(Found(it), Names{"notes.md"});
    std::vector<fs::path> folders;
    for (const auto& f : it.Folders()) folders.push_back(f.folder);
    std::vector<fs::path> expected = {root_};
    // The option adds folders without a match, "sub2" among them, but not the folder links, and
    // the files found stay the same.
    if (include) expected = {root_, root_ / "sub1", root_ / "sub1" / "deep", root_ / "sub2"};
    EXPECT_EQ(folders, expected) << include;
  }
}

TEST_F(FileAndDirIterator, StartFolderMayBeALinkAndMayBeMissing) {
  TFileAndDirIterator it = Iterator(u"*.txt", true);
  // A link in the start path is followed, although links met during the walk are not.
  it.SetStartFolder(root_ / "loop" / "sub1");
  EXPECT_EQ(Found(it), (Names{"x.txt", "deep/y.txt"}));

  it.SetStartFolder(root_ / "no such folder");
  // The same object is used again: the earlier files must be gone, so each run starts from empty
  // results.
  EXPECT_EQ(Found(it), Names{});
  EXPECT_EQ(it.SkippedFolders(), std::vector<fs::path>{root_ / "no such folder"});

  it.SetStartFolder(root_ / "a.txt");
  EXPECT_EQ(Found(it), Names{});
  // Still one entry, not two, because the skipped list is also reset. A start path that names a
  // file counts as a skipped folder.
  EXPECT_EQ(it.SkippedFolders().size(), 1u);
}

TEST_F(FileAndDirIterator, UnreadableFolderIsSkipped) {
  // Root can read a folder whatever its permissions, so nothing would be skipped.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Touch(root_ / "locked" / "z.txt");
  fs::permissions(root_ / "locked", fs::perms::none);
  TFileAndDirIterator it = Iterator(u"?.txt", true);
  // The walk goes on past the locked folder to "sub1"; "z.txt" would match the mask but cannot be
  // seen.
  EXPECT_EQ(Found(it), (Names{"a.txt", "b.txt", "\xC3\xA9.txt", "sub1/x.txt", "sub1/deep/y.txt"}));
  EXPECT_EQ(it.SkippedFolders(), std::vector<fs::path>{root_ / "locked"});
}

}  // namespace
}  // namespace cv7
