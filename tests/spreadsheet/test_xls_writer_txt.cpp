/*
 * Checks the CSV and tab-separated text that a sheet writes, byte for byte. Rectangles are
 * rendered into a memory stream first; the file test then covers the used area, the empty sheet
 * and a path that cannot be opened.
 */
#include <gtest/gtest.h>

#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

class WriterTxt : public test::XlsSettingsTest {
 protected:
  TWorkbook wb{1};
  TSheet& sheet = wb.Sheets().GetItem(0);

  std::string Text(TTXTFileType type, const TRangeRect& rect) {
    TEasyStream out;
    sheet.SaveRectToStreamAsTXT(out, type, rect);
    return out.AsString();
  }
};

TRangeRect Rect(int row_from, int row_to, int col_from, int col_to) {
  TRangeRect r{};
  r.RowFrom = static_cast<std::uint16_t>(row_from);
  r.RowTo = static_cast<std::uint16_t>(row_to);
  r.ColumnFrom = static_cast<std::uint8_t>(col_from);
  r.ColumnTo = static_cast<std::uint8_t>(col_to);
  return r;
}

TEST_F(WriterTxt, GoldenBytes) {
  // CSV quotes even empty fields, while the tab format leaves them bare and writes just the
  // separators.
  EXPECT_EQ(Text(txtCSV, Rect(0, 0, 0, 2)), "\"\",\"\",\"\"\r\n");
  EXPECT_EQ(Text(txtTab, Rect(0, 0, 0, 2)), "\t\t\r\n");
  sheet.Cells().GetItem(0, 0).SetValue(u"say \"hi\", ok");
  sheet.Cells().GetItem(0, 1).SetValue(2.5);
  sheet.Cells().GetItem(1, 1).SetValue(true);
  sheet.Cells().GetItem(1, 0).SetValue(u"caf\u00E9");
  // Inner quotes are doubled in CSV only, and the accented letter comes out as the single byte E9,
  // not as UTF-8.
  EXPECT_EQ(Text(txtCSV, Rect(0, 1, 0, 1)), "\"say \"\"hi\"\", ok\",\"2.5\"\r\n\"caf\xE9\",\"TRUE\"\r\n");
  EXPECT_EQ(Text(txtTab, Rect(0, 1, 0, 1)), "say \"hi\", ok\t2.5\r\ncaf\xE9\tTRUE\r\n");
  // An empty column range still ends each row with a line break; an empty row range writes
  // nothing.
  EXPECT_EQ(Text(txtCSV, Rect(0, 1, 3, 2)), "\r\n\r\n");
  EXPECT_EQ(Text(txtCSV, Rect(2, 1, 0, 0)), "");
}

TEST_F(WriterTxt, FilesOfTheUsedArea) {
  TestFolder folder("txt");
  const std::string name = (folder / "empty.csv").string();
  sheet.SaveAsTXT(name, txtCSV);
  EXPECT_FALSE(std::filesystem::exists(name));
  sheet.Cells().GetItem(2, 1).SetValue(1);
  sheet.Cells().GetItem(3, 2).SetValue(2);
  const std::string used = (folder / "used.txt").string();
  sheet.SaveAsTXT(used, txtTab);
  // The used area is B3:C4, so column A and the first two rows are left out.
  EXPECT_EQ(ReadTestFileText(used), "1\t\r\n\t2\r\n");
  EXPECT_THROW(sheet.SaveAsTXT((folder / "no" / "such.txt").string(), txtTab), EWriteError);
}

}  // namespace
}  // namespace cv7
