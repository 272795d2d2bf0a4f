/*
 * Drives TXLSFile through saves and opens, in memory and on disk, and checks what each leaves
 * behind: sheets, cell values, the DataFromFile flag and the shared settings. Round trips go
 * through a second TXLSFile, so the compared values have really passed through the file format.
 * Two helpers unwrap the compound document and scan its Workbook stream, which shows whether a
 * save was enciphered. The last test injects write faults and expects the file already at the path
 * to survive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "spreadsheet/biff_stream.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/xls_file.h"
#include "spreadsheet/xls_settings.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"
#include "tests/support/write_faults.h"

namespace cv7 {
namespace {

class XlsFileTest : public test::XlsSettingsTest {
 protected:
  TestFolder folder_{"xls-facade"};
  // Built from folder_, so it has to stay declared after it: members are initialised in
  // declaration order.
  std::filesystem::path path_ = folder_ / "facade.xls";
};

// The found item is dereferenced at once, so the saved bytes must hold a stream named "Workbook".
std::vector<std::uint8_t> StreamOf(TMemoryStream& stream) {
  auto document = TCFile::OpenBytes(stream.Bytes());
  return document->ReadStream(*document->Root().FindItem("Workbook"), 1u << 24);
}

// Works on enciphered streams too, because BIFF8 leaves record headers in the clear and only the
// record number is compared.
bool HasFilePass(const std::vector<std::uint8_t>& stream) {
  TBIFFStream records(stream);
  while (records.ReadBIFFRecord())
    if (records.BIFFRecord().RecNum == biff::kFilePass) return true;
  return false;
}

TEST_F(XlsFileTest, ANewFacadeHoldsOneSelectedSheetAndClearLeavesNone) {
  TXLSFile file;
  ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
  EXPECT_EQ(file.Workbook().Sheets().GetItem(0).Name(), u"Sheet1");
  EXPECT_TRUE(file.Workbook().Sheets().GetItem(0).Selected);
  EXPECT_FALSE(file.DataFromFile());
  file.Clear();
  EXPECT_EQ(file.Workbook().Sheets().Count(), 0);
}

TEST_F(XlsFileTest, SettingsAreLibraryWideAndANewFacadeResetsThem) {
  TXLSFile first;
  first.SetListSeparator(u';');
  first.SetCodePage(1251);
  EXPECT_EQ(XLSSettings().ArgSeparator, u';');
  EXPECT_EQ(XLSSettings().ConversionCodePage, 1251);
  // The setters of the first facade wrote to the shared settings; constructing another one
  // afterwards is what resets them, for both facades.
  TXLSFile second;
  EXPECT_EQ(XLSSettings().ArgSeparator, second.ListSeparator());
  EXPECT_EQ(XLSSettings().ConversionCodePage, second.CodePage());
  // Without this the test would also pass if the second facade merely reported the 1251 left by
  // the first.
  EXPECT_NE(XLSSettings().ConversionCodePage, 1251);
}

TEST_F(XlsFileTest, ProtectedWorkbookEncipheredOnTheFileRoadOnly) {
  TXLSFile file;
  file.Workbook().Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(u"x");
  file.Workbook().Protect("guard");
  file.SaveAs(path_);
  TXLSFile opened;
  // No password is passed, although the file on disk is enciphered, as the FILEPASS check below
  // confirms.
  opened.OpenFile(path_);
  EXPECT_TRUE(opened.DataFromFile());
  EXPECT_EQ(opened.Workbook().Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(u"x"));
  auto document = TCFile::OpenFile(path_);
  EXPECT_TRUE(HasFilePass(document->ReadStream(*document->Root().FindItem("Workbook"), 1u << 24)));
  // The same protected workbook written to a stream stays plain; only the save to a path enciphers
  // it.
  TMemoryStream stream;
  file.SaveToStream(stream);
  EXPECT_FALSE(HasFilePass(StreamOf(stream)));
}

TEST_F(XlsFileTest, EmptyPasswordWritesWhatSaveAsWrites) {
  TXLSFile file;
  file.Workbook().Sheets().GetItem(0).Cells().GetItem(1, 1).SetValue(3.0);
  TMemoryStream a, b;
  file.SaveToStream(a);
  file.SaveToStreamProtected(b, u"");
  // Whole documents are compared byte for byte, so nothing that varies between two saves, such as
  // a random salt, may enter either of them.
  EXPECT_EQ(a.Bytes(), b.Bytes());
}

TEST_F(XlsFileTest, OpenStreamWithoutAStreamChangesNothing) {
  TXLSFile file;
  TMemoryStream stream;
  file.SaveToStream(stream);
  file.OpenStream(&stream);
  EXPECT_TRUE(file.DataFromFile());
  TXLSFile fresh;
  // A null stream is accepted without an exception, and the initial sheet and the flag stay as
  // they were.
  fresh.OpenStream(nullptr);
  EXPECT_FALSE(fresh.DataFromFile());
  EXPECT_EQ(fresh.Workbook().Sheets().Count(), 1);
  // A new workbook still gets its 21 default XF records (STYLE points at
  // them), so it saves and reads back.
  TMemoryStream saved;
  fresh.SaveToStream(saved);
  TXLSFile again;
  again.OpenStream(&saved);
  EXPECT_GE(again.Workbook().XFTable().Count(), 21);
}

TEST_F(XlsFileTest, AFailedOpenLeavesDataFromFileFalse) {
  TXLSFile file;
  TMemoryStream good;
  file.SaveToStream(good);
  file.OpenStream(&good);
  // The flag has to be true first, so that the false seen later is a change made by the failed
  // open.
  ASSERT_TRUE(file.DataFromFile());
  TMemoryStream junk(std::vector<std::uint8_t>(1024, 7));
  EXPECT_THROW(file.OpenStream(&junk), ECFileError);
  EXPECT_FALSE(file.DataFromFile());
}

TEST_F(XlsFileTest, AWorkbookReadFromAFileSavesItsOwnTables) {
  TXLSFile file;
  file.Workbook().Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(1.0);
  TMemoryStream first;
  file.SaveToStream(first);
  TXLSFile read;
  read.OpenStream(&first);
  TMemoryStream second;
  read.SaveToStream(second);
  TXLSFile again;
  again.OpenStream(&second);
  // Compared with the workbook that was read, not the one first built: a table that grew on each
  // save would show up here.
  EXPECT_EQ(again.Workbook().XFTable().Count(), read.Workbook().XFTable().Count());
  EXPECT_EQ(StreamOf(first).size(), StreamOf(second).size());
}

// However the compound-document write or a rename fails, the old workbook
// stays and the save raises.
TEST_F(XlsFileTest, AFailedSaveAtAnyByteKeepsTheOldFile) {
  TXLSFile file;
  TCells& cells = file.Workbook().Sheets().GetItem(0).Cells();
  for (int r = 0; r < 20; ++r) cells.GetItem(r, 0).SetValue(u"row text");
  WriteTestFile(path_, "the user's old workbook");
  // The callback reports whether the save succeeded; an exception not derived from std::exception
  // would pass through it.
  ExpectEveryWriteFaultKeepsTheOldFile(path_, [&] {
    try {
      file.SaveAs(path_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}

}  // namespace
}  // namespace cv7
