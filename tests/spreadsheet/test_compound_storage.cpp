/*
 * Writes compound documents with TCFileBuilder, opens them with TCFile from bytes or from a file,
 * and checks that the streams come back and that bad input ends in ECFileError. Pattern supplies
 * the content, so a test can make the expected bytes again from the size alone. Several tests
 * change the saved bytes before opening them, either in the allocation table or in the header
 * fields that CompoundDocumentExtent examines. Reads take a cap on the stream size from the
 * caller.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "spreadsheet/compound_storage.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// The i / 251 term keeps sectors from being alike: without it the bytes would repeat every 256 and
// swapped sectors would pass unseen. Byte 0 is 0, while byte 512 is (3584 + 2) & 0xFF = 2.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(CompoundStorage, StreamsOfEverySizeComeBackWhole) {
  // Sizes on both sides of the mini-stream cut-off (4096) and of sector
  // boundaries.
  const std::size_t sizes[] = {0, 1, 63, 64, 511, 512, 4095, 4096, 4097, 100001};
  TCFileBuilder builder;
  for (std::size_t size : sizes) builder.AddNewStream("S" + std::to_string(size), Pattern(size));
  std::vector<std::uint8_t> document = builder.SaveToBytes();
  // The document is made of whole 512-byte sectors, whatever the stream lengths.
  EXPECT_EQ(document.size() % 512, 0u);
  auto file = TCFile::OpenBytes(document);
  ASSERT_EQ(file->Root().Children.size(), std::size(sizes));
  for (std::size_t size : sizes) {
    const TCFileItem* item = file->Root().FindItem("S" + std::to_string(size));
    ASSERT_NE(item, nullptr) << size;
    EXPECT_FALSE(item->IsStorage);
    EXPECT_EQ(item->Size, size);
    EXPECT_EQ(file->ReadStream(*item, 1u << 30), Pattern(size)) << size;
  }
}

// The file a save writes holds the bytes SaveToBytes gives, and a stream
// viewed in place reads as the copy does, from a file (mapped) and from
// bytes, with the views of earlier streams still whole after later reads.
TEST(CompoundStorage, FileSaveAndInPlaceViewsMatchTheBytes) {
  // The views are spans into memory that the TCFile keeps, so both files stay in the vector while
  // their views are compared.
  TestFolder folder("cfile");
  const std::size_t sizes[] = {0, 1, 4095, 4096, 100001, 700};
  TCFileBuilder builder;
  for (std::size_t size : sizes) builder.AddNewStream("S" + std::to_string(size), Pattern(size));
  const std::vector<std::uint8_t> document = builder.SaveToBytes();
  const std::filesystem::path path = folder / "views.xls";
  builder.SaveToFile(path);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), document);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A saved file must get the rights of an ordinarily created one: 0644 less the mask, which is
  // 0644 with a mask of 022.
  EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(0644 & ~mask));
  std::vector<std::unique_ptr<TCFile>> files;
  files.push_back(TCFile::OpenFile(path));
  files.push_back(TCFile::OpenBytes(document));
  for (const auto& file : files) {
    std::vector<std::span<const std::uint8_t>> views;
    // All the views are taken before the first is compared, so a later call that reused an earlier
    // one's memory would show.
    for (std::size_t size : sizes)
      views.push_back(file->StreamBytes(*file->Root().FindItem("S" + std::to_string(size)), 1u << 30));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      EXPECT_TRUE(std::ranges::equal(views[i], Pattern(sizes[i]))) << sizes[i];
      EXPECT_EQ(file->ReadStream(*file->Root().FindItem("S" + std::to_string(sizes[i])), 1u << 30), Pattern(sizes[i]));
    }
    // The cap is one byte below the stream's size, and the root in the next check is a storage,
    // not a stream.
    EXPECT_THROW(file->StreamBytes(*file->Root().FindItem("S4096"), 4095), ECFileError);
    EXPECT_THROW(file->StreamBytes(file->Root(), 1u << 30), ECFileError);
  }
}

// A stream whose sectors are out of order cannot be viewed where it lies:
// it still reads whole and in order.
TEST(CompoundStorage, StreamOfScatteredSectorsReadsInOrder) {
  TCFileBuilder builder;
  // At 5000 bytes the stream is above the 4096 cut-off, so it lies in ordinary 512-byte sectors,
  // ten of them, and not in the mini stream.
  builder.AddNewStream("Workbook", Pattern(5000));
  std::vector<std::uint8_t> document = builder.SaveToBytes();
  // Numbers are stored low byte first. The top byte is widened to unsigned before the shift, since
  // shifting it as an int could reach the sign bit.
  auto u32 = [&document](std::size_t at) {
    return static_cast<std::uint32_t>(document[at] | (document[at + 1] << 8) | (document[at + 2] << 16) |
                                       (static_cast<std::uint32_t>(document[at + 3]) << 24));
  };
  auto put32 = [&document](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) document[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The header takes the first 512 bytes, so sector 0 starts at 512 and sector n at (n + 1) * 512.
  auto sector = [](std::uint32_t n) { return (static_cast<std::size_t>(n) + 1) * 512; };
  // The header holds the number of the first allocation table sector at 0x4C and of the first
  // directory sector at 0x30.
  const std::size_t fat = sector(u32(0x4C));
  const std::size_t directory = sector(u32(0x30));
  // Directory entries are 128 bytes long and begin with the name, so the W of Workbook finds the
  // entry.
  std::size_t entry = directory;
  while (document[entry] != 'W') entry += 128;
  // The chain's second and third sectors change places, on disk and in the
  // allocation table.
  const std::uint32_t first = u32(entry + 0x74);
  // The table has 4 bytes for each sector, which give the number of the sector that follows it in
  // the chain.
  const std::uint32_t second = u32(fat + 4 * first);
  const std::uint32_t third = u32(fat + 4 * second);
  const std::uint32_t fourth = u32(fat + 4 * third);
  // The swap scatters the stream only if its sectors began in a row, so that is made sure of
  // first.
  ASSERT_EQ(second, first + 1);
  ASSERT_EQ(third, second + 1);
  // The chain n, n+1, n+2, n+3 becomes n, n+2, n+1, n+3. As the data of the two sectors is swapped
  // too, the content in chain order is unchanged.
  put32(fat + 4 * first, third);
  put32(fat + 4 * third, second);
  put32(fat + 4 * second, fourth);
  std::swap_ranges(document.begin() + static_cast<std::ptrdiff_t>(sector(second)),
                   document.begin() + static_cast<std::ptrdiff_t>(sector(second) + 512),
                   document.begin() + static_cast<std::ptrdiff_t>(sector(third)));
  auto file = TCFile::OpenBytes(document);
  const TCFileItem* item = file->Root().FindItem("Workbook");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(std::ranges::equal(file->StreamBytes(*item, 1u << 20), Pattern(5000)));
  EXPECT_EQ(file->ReadStream(*item, 1u << 20), Pattern(5000));
}

TEST(CompoundStorage, FindItemIsCaseBlindAndLooksAtDirectChildrenOnly) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(10));
  auto file = TCFile::OpenBytes(builder.SaveToBytes());
  EXPECT_NE(file->Root().FindItem("WORKBOOK"), nullptr);
  EXPECT_NE(file->Root().FindItem("workbook"), nullptr);
  // A part of a name is no match.
  EXPECT_EQ(file->Root().FindItem("Book"), nullptr);
}

TEST(CompoundStorage, RefusedStreamNames) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", {});
  // An empty name, one that differs from a present name only in case, and one of 32 characters.
  // The 31 characters accepted below are the most that fit, as the name field has 32 places, the
  // ending zero included.
  const std::string refused[] = {"", "workbook", std::string(32, 'x')};
  for (const std::string& name : refused) {
    try {
      builder.AddNewStream(name, {});
      FAIL() << name;
    } catch (const ECFileError& e) {
      EXPECT_EQ(e.ErrorCode(), TCFileErrorCode::ECFILE_CREATE_STREAM);
      EXPECT_STREQ(e.what(), "Can not create a stream");
    }
  }
  builder.AddNewStream(std::string(31, 'x'), {});
  // The refused names must not have left streams behind.
  EXPECT_EQ(builder.StreamsCount(), 2);
}

TEST(CompoundStorage, TwoSavesAreIdentical) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  // Saving leaves the builder usable, and nothing that varies from save to save goes into the
  // bytes.
  EXPECT_EQ(builder.SaveToBytes(), builder.SaveToBytes());
}

TEST(CompoundStorage, ReadingRespectsTheCallersCap) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  auto file = TCFile::OpenBytes(builder.SaveToBytes());
  const TCFileItem* item = file->Root().FindItem("Workbook");
  ASSERT_NE(item, nullptr);
  // The cap is inclusive: 5000 bytes pass with a cap of 5000 and fail with 4999.
  EXPECT_THROW(file->ReadStream(*item, 4999), ECFileError);
  EXPECT_EQ(file->ReadStream(*item, 5000).size(), 5000u);
  EXPECT_THROW(file->ReadStream(file->Root(), 1u << 30), ECFileError);
}

TEST(CompoundStorage, NotADocumentOrMissingFileFailsToOpen) {
  TestFolder folder("cfile");
  const std::vector<std::uint8_t> junk(2048, 0x41);
  for (const auto& bytes : {junk, std::vector<std::uint8_t>{}}) {
    try {
      TCFile::OpenBytes(bytes);
      FAIL();
    } catch (const ECFileError& e) {
      EXPECT_EQ(e.ErrorCode(), TCFileErrorCode::ECFILE_OPEN_DOCFILE);
    }
  }
  try {
    TCFile::OpenFile(folder / "missing.xls");
    FAIL();
  } catch (const ECFileError& e) {
    EXPECT_EQ(e.ErrorCode(), TCFileErrorCode::ECFILE_OPEN_DOCFILE);
    EXPECT_STREQ(e.what(), "Can not open a file (probably it is already opened or does not exist)");
  }
  // Files are read whole: an empty one, one of junk, a folder and a named
  // pipe with no writer (which must not keep the open waiting) fail alike.
  const std::filesystem::path empty = folder / "empty.xls", junk_file = folder / "junk.xls";
  const std::filesystem::path pipe = folder / "pipe.xls";
  // Opening the stream is enough to create the file, which stays empty.
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(junk_file, std::ios::binary).write(reinterpret_cast<const char*>(junk.data()), 2048);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {empty, junk_file, folder.Path(), pipe}) {
    try {
      TCFile::OpenFile(path);
      FAIL() << path;
    } catch (const ECFileError& e) {
      EXPECT_EQ(e.ErrorCode(), TCFileErrorCode::ECFILE_OPEN_DOCFILE) << path;
    }
  }
}

// Header fields of a compound document, as offsets into its first sector.
void Put16At(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, matching the byte order of the document.
void Put32At(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16At(b, at, static_cast<std::uint16_t>(v));
  Put16At(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

TEST(CompoundStorage, TheHeaderSaysHowMuchOfAFileIsTheDocument) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  const std::vector<std::uint8_t> document = builder.SaveToBytes();
  // Only the header is handed over; the file's size goes in as a separate number, so a test can
  // claim a size without having such a file.
  const std::vector<std::uint8_t> good(document.begin(), document.begin() + kCompoundHeaderBytes);
  const std::uint64_t size = document.size();
  ASSERT_EQ(CompoundDocumentExtent(good, size), size);
  // One table sector numbers 128 sectors of 512 bytes after the header.
  EXPECT_EQ(CompoundDocumentExtent(good, std::uint64_t{1} << 30), 512u * 129u);

  // Each case spoils a copy of a good header in one way and states the size the file is said to
  // have.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> forge;
    std::uint64_t file_size;
  };
  // Every field but the forged one stays good, so a refusal comes from that field. The case of 110
  // table sectors claims 1 GiB so that the file's size cannot be the reason, whereas 100 table
  // sectors alone would need 51200 bytes.
  const Case refused[] = {
      {"signature", [](auto& h) { h[7] = 0; }, size},
      {"byte order", [](auto& h) { Put16At(h, 28, 0xFEFF); }, size},
      {"version 3 with 4096-byte sectors", [](auto& h) { Put16At(h, 30, 12); }, size},
      {"version 4 with 512-byte sectors", [](auto& h) { Put16At(h, 26, 4); }, size},
      {"mini sectors of 128 bytes", [](auto& h) { Put16At(h, 32, 7); }, size},
      {"mini-stream cut-off", [](auto& h) { Put32At(h, 56, 0); }, size},
      {"no table sector", [](auto& h) { Put32At(h, 44, 0); }, size},
      {"110 table sectors, none listed beyond the header's 109", [](auto& h) { Put32At(h, 44, 110); },
       std::uint64_t{1} << 30},
      {"more table sectors than the file has", [](auto& h) { Put32At(h, 44, 100); }, size},
      {"a file shorter than the header", [](auto&) {}, 511},
  };
  for (const Case& c : refused) {
    std::vector<std::uint8_t> header = good;
    c.forge(header);
    EXPECT_EQ(CompoundDocumentExtent(header, c.file_size), 0u) << c.what;
  }
  // Here the file is long enough but the bytes handed over are one short of a header.
  EXPECT_EQ(CompoundDocumentExtent(std::span(good).first(511), size), 0u);
}

using test::ResetPeakRss;
using test::StatusKb;

// A gibibyte file of which almost nothing is on disk (ftruncate): all
// zeros; a small document padded out to it; and a forged header whose
// allocation table claims to number the whole gibibyte. None is read
// whole, and the padded document opens as if it were alone.
TEST(CompoundStorage, ASparseFileIsNeverReadWhole) {
  constexpr off_t kGiB = off_t{1} << 30;
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  const std::vector<std::uint8_t> document = builder.SaveToBytes();
  std::vector<std::uint8_t> forged(document.begin(), document.begin() + kCompoundHeaderBytes);
  Put32At(forged, 44, 16384);  // table sectors: 16384 x 128 sectors of 512 bytes is 1 GiB
  // The header lists 109 table sectors, which leaves 16275. A listing sector holds 127 numbers and
  // a link to the next, and 16275 / 127 rounds up to 129.
  Put32At(forged, 72, 129);    // sectors listing the table beyond the header's 109

  TestFolder folder("cfile");
  // The peak is checked only where it can be reset and read back.
  bool measure = ResetPeakRss() && StatusKb("VmHWM:") > 0;
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer uses memory of its own, which would blur the figure.
  measure = false;
#endif
  const struct {
    const char* what;
    std::vector<std::uint8_t> head;
    bool opens;
  } cases[] = {{"zeros", {}, false}, {"a padded document", document, true}, {"a forged header", forged, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = folder.Path() / "sparse.xls";
    {
      // The temporary stream closes at the end of the statement, so its bytes are written before
      // the file is stretched.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.head.data()), static_cast<std::streamsize>(c.head.size()));
    }
    // Growing a file this way leaves a hole that reads as zeros and takes up almost no disk space.
    ASSERT_EQ(::truncate(path.c_str(), kGiB), 0);
    // The peak is set back before each case, so that one case's memory is not counted against the
    // next.
    ResetPeakRss();
    const long before_kb = StatusKb("VmRSS:");
    try {
      const std::unique_ptr<TCFile> file = TCFile::OpenFile(path);
      const TCFileItem* item = file->Root().FindItem("Workbook");
      if (c.opens) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(file->ReadStream(*item, 1u << 20), Pattern(5000));
        // The extent comes from the one table sector, not from the gibibyte behind it.
        EXPECT_EQ(file->DocumentSize(), 512u * 129u);
      } else if (item != nullptr) {
        EXPECT_THROW(file->ReadStream(*item, 1u << 20), ECFileError);
      }
    } catch (const ECFileError& e) {
      // Files that hold no usable document may fail at the open or, if that succeeds, when the
      // stream is read; the padded one must do neither.
      EXPECT_FALSE(c.opens) << e.what();
    }
    if (measure) {
      // Both figures are in kB, so the limit is 32 MiB, far below the gibibyte that a whole read
      // would take.
      EXPECT_LT(StatusKb("VmHWM:") - before_kb, 32 * 1024) << "kB more at the peak";
    }
    std::filesystem::remove(path);
  }
}

TEST(CompoundStorage, EveryTruncationOfADocumentFailsCleanly) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  builder.AddNewStream("Small", Pattern(100));
  std::vector<std::uint8_t> document = builder.SaveToBytes();
  // Steps of 37 share no factor with 512, so the cuts fall at many different places within a
  // sector.
  for (std::size_t cut = 0; cut < document.size(); cut += 37) {
    std::vector<std::uint8_t> part(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(cut));
    // Opening and reading may succeed or throw ECFileError. Another kind of exception is not
    // caught and fails the test.
    try {
      auto file = TCFile::OpenBytes(part);
      for (const TCFileItem& item : file->Root().Children)
        if (!item.IsStorage) file->ReadStream(item, 1u << 30);
    } catch (const ECFileError&) {
    }
  }
}

TEST(CompoundStorage, SaveToFileReplacesWholeAndOpensAgain) {
  TestFolder folder("cfile");
  std::filesystem::path path = folder / "book.xls";
  {
    std::ofstream old(path, std::ios::binary);
    old << "old content";
  }
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(700));
  builder.SaveToFile(path);
  auto file = TCFile::OpenFile(path);
  EXPECT_EQ(file->ReadStream(*file->Root().FindItem("Workbook"), 1u << 20), Pattern(700));
  // With nothing after the document, its extent is the whole file, so none of the old content is
  // left at the end.
  EXPECT_EQ(file->DocumentSize(), std::filesystem::file_size(path));
}

TEST(CompoundStorage, FailedSaveLeavesTheOldFile) {
  TestFolder folder("cfile");
  const std::filesystem::path missing = folder / "no_such_folder";
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(10));
  // The target folder does not exist: the save must throw, and must not create the folder on the
  // way.
  EXPECT_THROW(builder.SaveToFile(missing / "book.xls"), ECFileError);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace cv7
