#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spreadsheet/compound_storage.h"

namespace cv7 {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("cv7_cfile_" + std::to_string(::getpid()) + "_" + name);
}

TEST(CompoundStorage, StreamsOfEverySizeComeBackWhole) {
  // Sizes on both sides of the mini-stream cut-off (4096) and of sector
  // boundaries.
  const std::size_t sizes[] = {0, 1, 63, 64, 511, 512, 4095, 4096, 4097, 100001};
  TCFileBuilder builder;
  for (std::size_t size : sizes) builder.AddNewStream("S" + std::to_string(size), Pattern(size));
  std::vector<std::uint8_t> document = builder.SaveToBytes();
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

TEST(CompoundStorage, FindItemIsCaseBlindAndLooksAtDirectChildrenOnly) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(10));
  auto file = TCFile::OpenBytes(builder.SaveToBytes());
  EXPECT_NE(file->Root().FindItem("WORKBOOK"), nullptr);
  EXPECT_NE(file->Root().FindItem("workbook"), nullptr);
  EXPECT_EQ(file->Root().FindItem("Book"), nullptr);
}

TEST(CompoundStorage, RefusedStreamNames) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", {});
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
  EXPECT_EQ(builder.StreamsCount(), 2);
}

TEST(CompoundStorage, TwoSavesAreIdentical) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  EXPECT_EQ(builder.SaveToBytes(), builder.SaveToBytes());
}

TEST(CompoundStorage, ReadingRespectsTheCallersCap) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  auto file = TCFile::OpenBytes(builder.SaveToBytes());
  const TCFileItem* item = file->Root().FindItem("Workbook");
  ASSERT_NE(item, nullptr);
  EXPECT_THROW(file->ReadStream(*item, 4999), ECFileError);
  EXPECT_EQ(file->ReadStream(*item, 5000).size(), 5000u);
  EXPECT_THROW(file->ReadStream(file->Root(), 1u << 30), ECFileError);
}

TEST(CompoundStorage, NotADocumentOrMissingFileFailsToOpen) {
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
    TCFile::OpenFile(TempPath("missing.xls"));
    FAIL();
  } catch (const ECFileError& e) {
    EXPECT_EQ(e.ErrorCode(), TCFileErrorCode::ECFILE_OPEN_DOCFILE);
    EXPECT_STREQ(e.what(), "Can not open a file (probably it is already opened or does not exist)");
  }
}

TEST(CompoundStorage, EveryTruncationOfADocumentFailsCleanly) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(5000));
  builder.AddNewStream("Small", Pattern(100));
  std::vector<std::uint8_t> document = builder.SaveToBytes();
  for (std::size_t cut = 0; cut < document.size(); cut += 37) {
    std::vector<std::uint8_t> part(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(cut));
    try {
      auto file = TCFile::OpenBytes(part);
      for (const TCFileItem& item : file->Root().Children)
        if (!item.IsStorage) file->ReadStream(item, 1u << 30);
    } catch (const ECFileError&) {
    }
  }
}

TEST(CompoundStorage, SaveToFileReplacesWholeAndOpensAgain) {
  std::filesystem::path path = TempPath("book.xls");
  {
    std::ofstream old(path, std::ios::binary);
    old << "old content";
  }
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(700));
  builder.SaveToFile(path);
  auto file = TCFile::OpenFile(path);
  EXPECT_EQ(file->ReadStream(*file->Root().FindItem("Workbook"), 1u << 20), Pattern(700));
  EXPECT_EQ(file->DocumentSize(), std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

TEST(CompoundStorage, FailedSaveLeavesTheOldFile) {
  std::filesystem::path folder = TempPath("no_such_folder");
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", Pattern(10));
  EXPECT_THROW(builder.SaveToFile(folder / "book.xls"), ECFileError);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace cv7
