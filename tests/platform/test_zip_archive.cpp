#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/zip_archive.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class ZipTest : public testing::Test {
 protected:
  static void Put(const fs::path& p, const Bytes& b) { WriteTestFile(p, b); }
  static Bytes Get(const fs::path& p) { return ReadTestFileBytes(p); }
  static Bytes Read(const fs::path& zip, WideView name, std::int64_t cap = 1 << 20) {
    Bytes out;
    const std::int64_t index = FindZipEntry(zip, name);
    EXPECT_GE(index, 0);
    EXPECT_TRUE(ReadZipEntry(zip, index, out, cap));
    return out;
  }
  TestFolder folder_{"zip"};
  fs::path dir_ = folder_.Path();
};

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Bytes kEmptyArchive = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(ZipTest, EntriesAreAddedReplacedAndReadBack) {
  const fs::path zip = dir_ / "lists.zip";
  const Bytes big(300000, 'a');
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"first.txt", B("one")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"Ωmega/über.lst", big));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"first.txt", B("replaced")));
  EXPECT_TRUE(IsZipFile(zip));
  EXPECT_EQ(ZipEntryCount(zip), 2);
  EXPECT_EQ(ZipEntryNames(zip), (std::vector<WideString>{u"first.txt", u"Ωmega/über.lst"}));
  EXPECT_EQ(Read(zip, u"first.txt"), B("replaced"));
  EXPECT_EQ(Read(zip, u"Ωmega/über.lst"), big);
  const std::vector<TZipEntryInfo> entries = ZipEntries(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].size, big.size());
  EXPECT_LT(entries[1].compressed_size, big.size());  // deflated
  EXPECT_FALSE(entries[1].is_directory);

  Bytes out{1};
  EXPECT_TRUE(ReadZipEntry(zip, 1, out, 300000));
  EXPECT_FALSE(ReadZipEntry(zip, 1, out, 299999));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadZipEntry(zip, 2, out, 1 << 20));
  EXPECT_FALSE(ReadZipEntry(zip, -1, out, 1 << 20));
  EXPECT_EQ(FindZipEntry(zip, u"FIRST.TXT"), -1);  // names are exact

  for (const char16_t* bad : {u"", u"folder/"}) EXPECT_FALSE(AddZipEntryFromMemory(zip, bad, B("x")));
  EXPECT_EQ(ZipEntryCount(zip), 2);
}

TEST_F(ZipTest, OnlyZipFilesAreRecognised) {
  Put(dir_ / "empty.zip", kEmptyArchive);
  Put(dir_ / "text.txt", B("PK is not enough"));
  Put(dir_ / "short", B("PK"));
  ASSERT_TRUE(AddZipEntryFromMemory(dir_ / "real.zip", u"a", B("a")));
  struct Case {
    const char* name;
    bool is_zip;
    std::int64_t count;
  };
  const Case cases[] = {{"empty.zip", true, 0}, {"real.zip", true, 1}, {"text.txt", false, -1},
                        {"short", false, -1},   {"missing", false, -1}, {".", false, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsZipFile(dir_ / c.name), c.is_zip) << c.name;
    EXPECT_EQ(ZipEntryCount(dir_ / c.name), c.count) << c.name;
  }
  EXPECT_TRUE(ZipEntryNames(dir_ / "text.txt").empty());
  // A file that is not an archive is never overwritten by adding to it.
  EXPECT_FALSE(AddZipEntryFromMemory(dir_ / "text.txt", u"a", B("a")));
  EXPECT_EQ(Get(dir_ / "text.txt"), B("PK is not enough"));
}

TEST_F(ZipTest, StoredSizeIsNotTrusted) {
  const fs::path zip = dir_ / "bomb.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"zeros", Bytes(100000, 0)));
  // Make the archive claim 10 bytes for an entry that inflates to 100000.
  Bytes b = Get(zip);
  auto patch = [&](std::size_t at) {
    b[at] = 10;
    b[at + 1] = b[at + 2] = b[at + 3] = 0;
  };
  ASSERT_EQ(b[0], 'P');
  patch(22);  // local header: uncompressed size
  const Bytes central = {'P', 'K', 1, 2};
  const auto cd = std::search(b.begin(), b.end(), central.begin(), central.end());
  ASSERT_NE(cd, b.end());
  patch(static_cast<std::size_t>(cd - b.begin()) + 24);
  Put(zip, b);
  ASSERT_EQ(ZipEntries(zip).at(0).size, 10u);
  Bytes out;
  EXPECT_FALSE(ReadZipEntry(zip, 0, out, 1000));
  EXPECT_TRUE(out.empty());
}

TEST_F(ZipTest, ZipFolderTakesRegularFilesOnly) {
  const fs::path src = dir_ / "src";
  fs::create_directories(src / "sub" / "deeper");
  fs::create_directories(dir_ / "outside");
  Put(src / "b.txt", B("bee"));
  Put(src / "sub" / "a.txt", B("ay"));
  Put(src / "sub" / "deeper" / "c.lst", Bytes(70000, 'c'));
  Put(dir_ / "outside" / "secret", B("no"));
  fs::create_symlink(dir_ / "outside" / "secret", src / "link.txt");
  fs::create_directory_symlink(dir_ / "outside", src / "linked_dir");
  Put(src / "results.zip", B("old archive"));  // the archive itself is skipped

  const fs::path zip = src / "results.zip";
  ASSERT_TRUE(ZipFolder(src, zip));
  EXPECT_EQ(ZipEntryNames(zip),
            (std::vector<WideString>{u"b.txt", u"sub/a.txt", u"sub/deeper/c.lst"}));
  EXPECT_EQ(Read(zip, u"sub/a.txt"), B("ay"));
  EXPECT_EQ(Read(zip, u"sub/deeper/c.lst"), Bytes(70000, 'c'));

  fs::create_directory(dir_ / "none");
  ASSERT_TRUE(ZipFolder(dir_ / "none", dir_ / "none.zip"));
  EXPECT_EQ(Get(dir_ / "none.zip"), kEmptyArchive);
  EXPECT_FALSE(ZipFolder(dir_ / "missing", dir_ / "x.zip"));
  EXPECT_FALSE(fs::exists(dir_ / "x.zip"));
}

TEST(ZipNames, SafeNamesForMappingToFiles) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"a.txt", true},        {u"dir/sub/a.txt", true}, {u"a..b/c", true},
      {u"", false},            {u"/etc/passwd", false},  {u"../up.txt", false},
      {u"a/../../b", false},   {u"a/..", false},         {u"dir\\a.txt", false},
      {u"C:/x", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeZipEntryName(name), safe);
}

}  // namespace
}  // namespace cv7
