/*
 * Checks the HTML that a sheet writes for a rectangle of cells. Tests fill cells of one sheet,
 * render a rectangle into a memory stream through the fixture, and compare the whole text or count
 * fragments in it; the last one goes through files instead. The base fixture resets the library
 * settings around each test, so no setting leaks from one to the next.
 */
#include <gtest/gtest.h>

#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

class WriterHtml : public test::XlsSettingsTest {
 protected:
  TWorkbook wb{1};
  // Refers into wb, so wb has to stay declared above it: members are initialised in declaration
  // order.
  TSheet& sheet = wb.Sheets().GetItem(0);

  // Bounds are zero-based and inclusive: (0, 1, 0, 2) gives two rows of three cells. The casts
  // keep 16 bits of a row and 8 of a column, so column 256 would become 0.
  std::string Html(int row_from, int row_to, int col_from, int col_to) {
    TRangeRect r{};
    r.RowFrom = static_cast<std::uint16_t>(row_from);
    r.RowTo = static_cast<std::uint16_t>(row_to);
    r.ColumnFrom = static_cast<std::uint8_t>(col_from);
    r.ColumnTo = static_cast<std::uint8_t>(col_to);
    TEasyStream out;
    sheet.SaveRectToStreamAsHTML(out, r);
    return out.AsString();
  }
  static int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The empty line appears when neither font colour nor horizontal alignment is set; css2 below has
// both and no gap.
const char* const kDefaultCss = "font-family: Arial;\r\nfont-size: 10pt;\r\n\r\nvertical-align:bottom;\r\n";

TEST_F(WriterHtml, DefaultBlockGoldenBytes) {
  std::string expected = "<html>\r\n<style>\r\n.xl0\r\n {" + std::string(kDefaultCss) + "}\r\n</style>\r\n";
  expected += "<table cellpadding=0 cellspacing=0 border=0 width=195 style=\"border-collapse:collapse;\">\r\n";
  for (int row = 0; row < 2; ++row) {
    expected += "<tr>\r\n";
    for (int col = 0; col < 3; ++col) expected += "<td class=\"xl0\" width=65 height=18>&nbsp;</td>\r\n";
    expected += "</tr>\r\n";
  }
  expected += "</table>\r\n</html>";
  EXPECT_EQ(Html(0, 1, 0, 2), expected);
  // Rendering six untouched positions must not create cells in the sheet.
  EXPECT_EQ(sheet.Cells().Count(), 0);
}

TEST_F(WriterHtml, ClassesPerAppearance) {
  sheet.Cells().GetItem(0, 0).SetFontBold(true);
  sheet.Cells().GetItem(0, 1).SetFontBold(true);
  TCell c = sheet.Cells().GetItem(1, 0);
  c.SetFontColorIndex(3);
  c.SetHAlign(xlHAlignRight);
  c.SetFillPatternBGColorIndex(6);
  c.SetBorderStyle(xlBorderTop, bsThick);
  c.SetBorderColorIndex(xlBorderTop, 2);
  c.SetBorderStyle(xlBorderRight, bsDotted);
  const std::string html = Html(0, 1, 0, 1);
  // Each rule opens with this text, so the count is the number of classes: bold, the formatted A2
  // and the untouched B2.
  EXPECT_EQ(Occurrences(html, "\r\n {"), 3);
  EXPECT_NE(html.find(".xl0\r\n {font-family: Arial;\r\nfont-size: 10pt;\r\nfont-weight: bold;\r\n\r\n"),
            std::string::npos);
  const TXLPalette& p = wb.Palette();
  // Red is taken from the lowest byte, so 0x0000FF prints as #FF0000. The buffer fits the hash,
  // six digits and the terminator exactly.
  auto hex = [&p](int i) {
    char t[8];
    const TColor c = p.XLSColorIndexToColorRGB(i);
    std::snprintf(t, sizeof t, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return std::string(t);
  };
  // bsThick is written as solid with width 2. The right border gets no colour line, as no colour
  // was set for it.
  const std::string css2 = "font-family: Arial;\r\nfont-size: 10pt;\r\ncolor: " + hex(3) +
                           ";\r\ntext-align: right;\r\nvertical-align:bottom;\r\nbackground-color: " + hex(6) +
                           ";\r\nborder-top-style: solid;\r\nborder-top-color: " + hex(2) +
                           ";\r\nborder-top-width: 2;\r\nborder-right-style: dotted;\r\nborder-right-width: 1;\r\n";
  EXPECT_NE(html.find(".xl1\r\n {" + css2 + "}"), std::string::npos) << html;
  EXPECT_EQ(Occurrences(html, "class=\"xl0\""), 2);
}

TEST_F(WriterHtml, MergedAreaSpans) {
  sheet.Ranges().AddFromA1Ref(u"B2:C3").MergeCells();
  const std::string html = Html(0, 2, 0, 2);
  // The anchor cell carries the summed size: 2 * 65 = 130 wide and 2 * 18 = 36 high.
  EXPECT_NE(html.find(" colspan=2 rowspan=2  width=130 height=36>"), std::string::npos) << html;
  EXPECT_EQ(Occurrences(html, "<td "), 6);  // 9 positions, three covered by B2
  // A cell marked merged outside every merged range is an ordinary cell.
  // (Compared with an all-zero rectangle, B1 would be dropped.)
  sheet.Cells().GetItem(0, 1).SetMerged(true);
  const std::string b1 = Html(0, 0, 1, 1);
  EXPECT_EQ(Occurrences(b1, "<td "), 1);
  EXPECT_EQ(b1.find("colspan"), std::string::npos);
}

TEST_F(WriterHtml, TextAndLinksAreEscaped) {
  sheet.Cells().GetItem(0, 0).SetValue(u"  a<b> & \"c\"  ");
  sheet.Cells().GetItem(0, 1).SetHyperlink(u"http://x.org/?a=1&b=\"2\"");
  TCell bad = sheet.Cells().GetItem(0, 2);
  bad.SetValue(u"click");
  bad.SetHyperlink(u" Java\tScript:alert(1)");
  sheet.Cells().GetItem(0, 3).SetFontName(u"Evil;} body{x:y");
  const std::string html = Html(0, 0, 0, 3);
  EXPECT_NE(html.find(">a_b_ &amp; &quot;c&quot;</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<a href=\"http://x.org/?a=1&amp;b=&quot;2&quot;\">"), std::string::npos) << html;
  // The scheme is recognised despite the leading blank, the tab and the mixed case; the link goes,
  // the cell text stays.
  EXPECT_EQ(html.find("Script"), std::string::npos);
  EXPECT_NE(html.find(">click</td>"), std::string::npos);
  // Semicolon, colon and braces are dropped from the font name, since they would end the
  // declaration or the rule.
  EXPECT_NE(html.find("font-family: Evil bodyxy;"), std::string::npos);
}

TEST_F(WriterHtml, FilesOfTheUsedArea) {
  TestFolder folder("html");
  sheet.SaveAsHTML((folder / "empty.html").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.html"));
  sheet.Cells().GetItem(1, 1).SetValue(u"x");
  sheet.SaveAsHTML((folder / "used.html").string());
  const std::string html = ReadTestFileText(folder / "used.html");
  // The used area starts at the first filled cell, not at A1, so B2 alone gives one table cell.
  EXPECT_EQ(Occurrences(html, "<td "), 1);
  EXPECT_NE(html.find(">x</td>"), std::string::npos);
}

}  // namespace
}  // namespace cv7
