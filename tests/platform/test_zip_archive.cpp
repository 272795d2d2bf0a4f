#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/zip_archive.h"
#include "tests/platform/test_zip_archive_bomb.h"
#include "tests/support/peak_memory.h"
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

// Readers share the archive they opened last; what they read must be the
// file as it is now, whoever changed it and however.
TEST_F(ZipTest, AnArchiveKeptOpenIsSharedAndSeenAfreshOnceChanged) {
  const fs::path zip = dir_ / "kept.zip";
  Bytes text(200000);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 19);
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"long.txt", text));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"b.txt", B("bee")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"c.txt", B("sea")));

  // One entry read in pieces while the others are found and read whole.
  TZipEntryReader reader(zip, FindZipEntry(zip, u"long.txt"));
  Bytes got(1000);
  ASSERT_EQ(reader.Read(got.data(), 1000), 1000);
  EXPECT_EQ(Read(zip, u"b.txt"), B("bee"));
  TZipEntryInfo info;
  ASSERT_TRUE(ZipEntryAt(zip, FindZipEntry(zip, u"c.txt"), info));
  EXPECT_EQ(info.name, u"c.txt");
  EXPECT_EQ(info.size, 3u);
  EXPECT_FALSE(ZipEntryAt(zip, 3, info));
  // Another archive read meanwhile takes the place of the kept one.
  const fs::path other = dir_ / "other.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(other, u"o.txt", B("oh")));
  EXPECT_EQ(Read(other, u"o.txt"), B("oh"));
  Bytes rest(text.size());
  ASSERT_EQ(reader.Read(rest.data(), static_cast<std::int64_t>(rest.size())), static_cast<std::int64_t>(text.size()) - 1000);
  got.insert(got.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(text.size()) - 1000);
  EXPECT_EQ(got, text);

  // Rewritten through a new file, then in place, then gone.
  EXPECT_EQ(Read(zip, u"c.txt"), B("sea"));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"c.txt", B("ocean")));
  EXPECT_EQ(Read(zip, u"c.txt"), B("ocean"));
  Put(zip, Get(other));
  EXPECT_EQ(ZipEntryNames(zip), std::vector<WideString>{u"o.txt"});
  EXPECT_EQ(FindZipEntry(zip, u"c.txt"), -1);
  fs::remove(zip);
  EXPECT_EQ(ZipEntryCount(zip), -1);
  EXPECT_TRUE(ZipEntries(zip).empty());
  ForgetOpenZipArchives();
  EXPECT_EQ(Read(other, u"o.txt"), B("oh"));
}

// A child process opens the archive its parent keeps for itself: the two
// must not share one descriptor's file position.
TEST_F(ZipTest, AChildProcessReadsTheKeptArchiveOnItsOwn) {
  const fs::path zip = dir_ / "forked.zip";
  const Bytes text(100000, 'k');
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.txt", text));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"b.txt", B("bee")));
  EXPECT_EQ(Read(zip, u"b.txt"), B("bee"));
  TZipEntryReader reader(zip, FindZipEntry(zip, u"a.txt"));
  Bytes got(text.size());
  ASSERT_EQ(reader.Read(got.data(), 500), 500);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Bytes a, b;
    const bool ok = ReadZipEntry(zip, FindZipEntry(zip, u"a.txt"), a) && a == text &&
                    ReadZipEntry(zip, FindZipEntry(zip, u"b.txt"), b) && b == B("bee");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(reader.Read(got.data() + 500, static_cast<std::int64_t>(text.size())), static_cast<std::int64_t>(text.size()) - 500);
  EXPECT_EQ(got, text);
  EXPECT_EQ(Read(zip, u"b.txt"), B("bee"));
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

// --- reading in pieces, under the cap ---------------------------------------------------------

// The cap of the process for the length of a test.
class ScopedInflateCap {
 public:
  explicit ScopedInflateCap(std::int64_t cap) : old_(ZipEntryInflateCap()) { SetZipEntryInflateCap(cap); }
  ~ScopedInflateCap() { SetZipEntryInflateCap(old_); }

 private:
  std::int64_t old_;
};

using test::ResetPeakRss;
using test::StatusKb;

TEST_F(ZipTest, HandMadeRunArchivesReadBackExactly) {
  // Runs around the 258-byte matches the hand-made archives are built of.
  const std::pair<std::uint8_t, std::uint64_t> cases[] = {{'a', 1},   {0, 257},       {' ', 258},
                                                          {'x', 259}, {0xFF, 100000}, {0x80, 516}};
  for (const auto& [b, n] : cases) {
    SCOPED_TRACE(testing::Message() << int{b} << " x " << n);
    const fs::path zip = dir_ / "run.zip";
    Put(zip, test::ZipOfOneByteRun("run.txt", b, n));
    ASSERT_EQ(ZipEntryCount(zip), 1);
    EXPECT_EQ(Read(zip, u"run.txt", 1 << 20), Bytes(n, b));
  }
  // A CRC the bytes do not have fails the read at its end.
  const fs::path bad = dir_ / "bad.zip";
  Put(bad, test::ZipOfOneByteRun("run.txt", 'q', 5000, {.wrong_crc = true}));
  Bytes out;
  EXPECT_FALSE(ReadZipEntry(bad, 0, out, 1 << 20));
}

TEST_F(ZipTest, EntryReaderReadsInPiecesAndKnowsItsEnd) {
  const fs::path zip = dir_ / "pieces.zip";
  Bytes text(300001);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 23);
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"t.txt", text));

  TZipEntryReader reader(zip, 0, 1 << 20);
  ASSERT_TRUE(reader.Ok());
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.Skip(1001));
  Bytes got(text.begin(), text.begin() + 1001), piece(7777);
  for (;;) {
    const std::int64_t n = reader.Read(piece.data(), static_cast<std::int64_t>(piece.size()));
    ASSERT_GE(n, 0);
    got.insert(got.end(), piece.begin(), piece.begin() + n);
    if (n < static_cast<std::int64_t>(piece.size())) break;
    EXPECT_EQ(reader.AtEnd(), got.size() == text.size());  // looking ahead loses nothing
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(reader.Position(), static_cast<std::int64_t>(text.size()));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Read(piece.data(), 10), 0);
  EXPECT_TRUE(reader.Ok());

  for (const std::int64_t index : {-1, 1}) EXPECT_FALSE(TZipEntryReader(zip, index).Ok()) << index;
  EXPECT_FALSE(TZipEntryReader(dir_ / "missing.zip", 0).Ok());
}

TEST_F(ZipTest, InflatedSizeIsCappedWhateverTheArchiveStates) {
  constexpr std::uint64_t kBytes = 200000;
  struct Case {
    const char* name;
    std::uint64_t stated;  // 0: the truth
    std::int64_t cap;
    bool readable;
  };
  const Case cases[] = {
      {"true size, cap above", 0, 200001, true},
      {"true size, cap equal", 0, 200000, true},
      {"true size, cap below: refused before inflating", 0, 199999, false},
      {"stated small, cap below the truth: refused past the cap", 1000, 150000, false},
      {"stated small, cap above the truth: the true bytes", 1000, 300000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = dir_ / "capped.zip";
    Put(zip, test::ZipOfOneByteRun("e", 'e', kBytes, {.size = c.stated}));
    Bytes out;
    EXPECT_EQ(ReadZipEntry(zip, 0, out, c.cap), c.readable);
    EXPECT_EQ(out.size(), c.readable ? kBytes : 0u);
    // Read in pieces, never more than the cap is handed out.
    TZipEntryReader reader(zip, 0, c.cap);
    std::int64_t total = 0;
    Bytes piece(4096);
    std::int64_t n = 0;
    while ((n = reader.Read(piece.data(), static_cast<std::int64_t>(piece.size()))) > 0) total += n;
    EXPECT_LE(total, c.cap);
    EXPECT_EQ(n == 0 && reader.Ok(), c.readable);
  }
  // The process-wide cap is what readers use unless told otherwise.
  const fs::path zip = dir_ / "capped.zip";
  Put(zip, test::ZipOfOneByteRun("e", 'e', kBytes));
  Bytes out;
  {
    ScopedInflateCap cap(kBytes - 1);
    EXPECT_FALSE(ReadZipEntry(zip, 0, out));
    SetZipEntryInflateCap(-5);
    EXPECT_EQ(ZipEntryInflateCap(), 0);
  }
  EXPECT_EQ(ZipEntryInflateCap(), kDefaultZipEntryInflateCap);
  EXPECT_TRUE(ReadZipEntry(zip, 0, out));
}

TEST_F(ZipTest, NothingIsReservedFromTheStatedSize) {
  // 900 MiB stated, 1000 bytes held: memory follows what inflates.
  const fs::path zip = dir_ / "liar.zip";
  Put(zip, test::ZipOfOneByteRun("liar", 'l', 1000, {.size = 900u << 20}));
  Bytes out;
  ReadZipEntry(zip, 0, out, std::int64_t{1} << 30);
  EXPECT_LT(out.capacity(), std::size_t{1} << 20);
}

TEST_F(ZipTest, ZipBombOfOneGibibyteIsReadInPiecesInBoundedMemory) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const fs::path zip = dir_ / "bomb.zip";
  Put(zip, test::ZipOfOneByteRun("bomb.txt", 'z', kGiB));
  EXPECT_LT(fs::file_size(zip), 1200u * 1024);  // about 1 MB
  ASSERT_EQ(ZipEntries(zip).at(0).size, kGiB);

  // Read whole into memory it is refused once past the cap.
  {
    ScopedInflateCap cap(16 << 20);
    Bytes out;
    EXPECT_FALSE(ReadZipEntry(zip, 0, out));
    EXPECT_LT(out.capacity(), std::size_t{1} << 20);
  }
  // Read in 2 MiB pieces it takes 2 MiB, whatever it inflates to. The
  // resident peak says so where the system resets it and no sanitizer keeps
  // freed memory.
  bool measure = ResetPeakRss() && StatusKb("VmHWM:") > 0;
#if defined(__SANITIZE_ADDRESS__)
  measure = false;
#endif
  const long before_kb = StatusKb("VmRSS:");
  Bytes piece(2 << 20);
  TZipEntryReader reader(zip, 0);  // the default cap: 1 GiB
  ASSERT_TRUE(reader.Ok());
  std::uint64_t total = 0;
  bool all_z = true;
  for (std::int64_t n; (n = reader.Read(piece.data(), static_cast<std::int64_t>(piece.size()))) > 0;) {
    total += static_cast<std::uint64_t>(n);
    all_z = all_z && piece[0] == 'z' && piece[static_cast<std::size_t>(n) - 1] == 'z';
  }
  EXPECT_TRUE(reader.Ok());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(total, kGiB);
  EXPECT_TRUE(all_z);
  if (measure) {
    EXPECT_LT(StatusKb("VmHWM:") - before_kb, 64 * 1024) << "kB more at the peak";
  }
}

// A list reader takes an entry as a stream: the same bytes as the entry
// read whole, sizes it may check counts against, seeks ahead and within
// what it just read; a seek further back, or an entry holding more than
// it states, fails as damage does.
TEST_F(ZipTest, AnEntryReadAsAStreamGivesItsBytesForwardOnly) {
  const fs::path zip = dir_ / "stream.zip";
  Bytes big(300000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + i / 977);
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"big.bin", big));
  {
    TZipEntryStream in(zip, 0);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(in.Size(), 300000);
    Bytes head(57);
    ASSERT_TRUE(in.TryReadBuffer(head.data(), 57));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), big.begin()));
    EXPECT_EQ(in.Position(), 57);
    EXPECT_EQ(in.Remaining(), 300000 - 57);
    in.SetPosition(10);  // back within what was just read
    EXPECT_EQ(in.ReadByte(), big[10]);
    in.Seek(200000, SeekOrigin::Begin);  // ahead, past a buffer or two
    EXPECT_EQ(in.ReadByte(), big[200000]);
    EXPECT_THROW(in.SetPosition(100), EReadError);
    Bytes rest(100000);
    EXPECT_EQ(in.Read(rest.data(), 100000), 300000 - 200001);
    EXPECT_TRUE(std::equal(big.begin() + 200001, big.end(), rest.begin()));
    EXPECT_EQ(in.Read(rest.data(), 1), 0);
    EXPECT_TRUE(in.Ok());
    EXPECT_THROW(in.WriteByte(1), EWriteError);
  }
  // A cap below the entry's size refuses it from the start.
  EXPECT_FALSE(TZipEntryStream(zip, 0, 1000).Ok());

  // An entry stating 1,000 bytes but holding 100,000 stops at the 1,000th.
  const fs::path liar = dir_ / "liar.zip";
  Put(liar, test::ZipOfOneByteRun("liar.bin", 'x', 100000, test::TStatedEntry{1000, false}));
  TZipEntryStream in(liar, 0);
  EXPECT_EQ(in.Size(), 1000);
  Bytes out(100000);
  EXPECT_LE(in.Read(out.data(), 100000), 1000);
  EXPECT_FALSE(in.Ok());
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
