/*
 * Checks how reference texts, link parameters and link-table records turn into one another.
 * ParseLinkText reads a text into TXLSLinkParameters and adds items, documents and names the table
 * lacks; CompileLinkText goes from indexes back to text. The record tests feed raw bodies in and
 * compare them with what the table writes. Indexes are places in the table, so the order in which
 * a test adds things decides the numbers it expects.
 */
#include <gtest/gtest.h>

#include "spreadsheet/link_table.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

class LinkTable : public test::XlsSettingsTest {
 protected:
  // The base set-up runs first; the local document then has sheets 0 to 2, so Sheet2 in a text
  // means sheet index 1.
  void SetUp() override {
    test::XlsSettingsTest::SetUp();
    for (const char16_t* s : {u"Sheet1", u"Sheet2", u"Sheet3"}) table.LocalDocument().AddSheetName(s);
  }
  // Parsing can add to the table, so calls within a test build on earlier ones. A wrong outcome is
  // reported without ending the test.
  TXLSLinkParameters Parse(const char16_t* text, bool expect = true) {
    TXLSLinkParameters link;
    link.LinkText = text;
    EXPECT_EQ(table.ParseLinkText(link), expect) << Hex(std::string(text, text + 1));
    return link;
  }
  TXLSLinkTable table;
};

TEST_F(LinkTable, SheetReferencesReuseTheirItem) {
  TXLSLinkParameters link = Parse(u"Sheet2!$B$3");
  EXPECT_EQ(link.LinkType, tl3dRef);
  EXPECT_EQ(link.RowFrom, 2);
  EXPECT_EQ(link.ColumnFrom, 1);
  EXPECT_EQ(link.RowFromIsAbsolute, 1);
  EXPECT_EQ(link.ColumnFromIsAbsolute, 1);
  ASSERT_EQ(table.ItemsCount(), 1);
  EXPECT_EQ(table.Items(0).Document, 0);
  EXPECT_EQ(table.Items(0).FirstSheet, 1);
  Parse(u"Sheet2!$B$3");
  EXPECT_EQ(table.ItemsCount(), 1);
  link = Parse(u"'Sheet1:Sheet3'!A1:B2");
  EXPECT_EQ(link.LinkType, tl3dRect);
  // The span of sheets is not the same item as Sheet2 alone, so it gets the next index.
  EXPECT_EQ(link.ExternSheetIndex, 1);
  EXPECT_EQ(Parse(u"Sheet1:Sheet3!C4").LinkType, tl3dRefMsheet);
  EXPECT_EQ(Parse(u"a1").LinkType, tlLocalRef);
  EXPECT_EQ(Parse(u"A1:B$2").LinkType, tlLocalRect);
}

TEST_F(LinkTable, UnknownIdentifiersBecomeAddInNames) {
  TXLSLinkParameters link = Parse(u"MYFUNC");
  EXPECT_EQ(link.LinkType, tlExternalName);
  EXPECT_EQ(link.NameIndex, 1);
  ASSERT_EQ(table.DocumentsCount(), 2);
  EXPECT_TRUE(table.Documents(1).IsAddin);
  // 0xFFFE stands in place of a sheet number, since an add-in name belongs to no sheet.
  EXPECT_EQ(table.Items(link.ExternSheetIndex).FirstSheet, 0xFFFE);
  EXPECT_EQ(Parse(u"OTHER").NameIndex, 2);
  EXPECT_EQ(Parse(u"MYFUNC").NameIndex, 1);
  EXPECT_EQ(table.DocumentsCount(), 2);
  // Outside the grid a text is a name, never a wrapped cell.
  EXPECT_EQ(Parse(u"B0").LinkType, tlExternalName);
  Parse(u"#REF!", false);
  Parse(u"Sheet1!", false);
}

TEST_F(LinkTable, LocalAndExternalReferences) {
  // Must be defined before parsing: an unknown identifier would become an add-in name, as MYFUNC
  // does above.
  table.LocalDocument().AddName(u"Data", nullptr, 0, binNoName);
  TXLSLinkParameters link = Parse(u"Data");
  EXPECT_EQ(link.LinkType, tlName);
  EXPECT_EQ(link.NameIndex, 1);
  link = Parse(u"'C:\\dir\\[Book.xls]Data'!B2");
  EXPECT_EQ(link.LinkType, tlExternal3dRef);
  const TXLSLinkDocument& book = table.Documents(1);
  EXPECT_EQ(book.DocumentName, u"C:\\dir\\Book.xls");
  EXPECT_EQ(book.SheetNames(0), u"Data");
  EXPECT_EQ(Parse(u"[Book.xls]Data!B2:C3").LinkType, tlExternal3dRect);
  link = Parse(u"Book2.xls!Rate");
  EXPECT_EQ(link.LinkType, tlExternalName);
  TXLSLinkParameters text;
  text.LinkType = tlExternalName;
  text.ExternSheetIndex = link.ExternSheetIndex;
  // Parsing numbers names from 1 while CompileLinkText counts them from 0, so a parsed index has
  // to be lowered by one.
  text.NameIndex = static_cast<std::uint16_t>(link.NameIndex - 1);
  ASSERT_TRUE(table.CompileLinkText(text));
  EXPECT_EQ(text.LinkText, u"'Book2.xls'!Rate");
}

TEST_F(LinkTable, CompilingTextsAndBadIndexes) {
  table.AddLocalSheetIndexes();
  TXLSLinkParameters link;
  link.LinkType = tlSheet;
  link.ExternSheetIndex = 0;
  ASSERT_TRUE(table.CompileLinkText(link));
  EXPECT_EQ(link.LinkText, u"'Sheet1'");
  link.ExternSheetIndex = static_cast<std::uint16_t>(table.FindOrAddExternSheet(0, 0, 2, true));
  table.CompileLinkText(link);
  EXPECT_EQ(link.LinkText, u"'Sheet1:Sheet3'");
  TXLSLinkParameters ext = Parse(u"[Book.xls]Data!A1");
  ext.LinkType = tlSheet;
  table.CompileLinkText(ext);
  EXPECT_EQ(ext.LinkText, u"'[Book.xls]Data'");
  table.LocalDocument().AddName(u"my name", nullptr, 0, binNoName);
  link = TXLSLinkParameters{};
  link.LinkType = tlName;
  table.CompileLinkText(link);
  EXPECT_EQ(link.LinkText, u"'my name'");
  // Each case has an index past the end of its list. The try block is there because the error code
  // is checked as well as the throw.
  for (auto [type, extern_sheet, name] : {std::tuple{tlSheet, 99, 0}, std::tuple{tlName, 0, 5},
                                          std::tuple{tlExternalName, 0, 9}, std::tuple{tlExternalName, 99, 0}}) {
    TXLSLinkParameters bad;
    bad.LinkType = type;
    bad.ExternSheetIndex = static_cast<std::uint16_t>(extern_sheet);
    bad.NameIndex = static_cast<std::uint16_t>(name);
    try {
      table.CompileLinkText(bad);
      ADD_FAILURE() << type;
    } catch (const EXLSError& e) {
      EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_INVALIDLINKTABLE);
    }
  }
}

TEST_F(LinkTable, DocumentPaths) {
  const std::string encoded = EncodeDocumentPath(u"C:\\Data\\Book.xls");
  EXPECT_EQ(Hex(encoded), Hex(WideToBytes(WideString{1, 1} + u"CData\x03"
                                                             u"Book.xls")));
  EXPECT_EQ(DecodeDocumentPath(BytesToWide(encoded), true), u"C:\\Data\\Book.xls");
  const std::string unc = EncodeDocumentPath(u"\\\\server\\share\\b.xls");
  EXPECT_EQ(DecodeDocumentPath(BytesToWide(unc), true), u"\\\\server\\share\\b.xls");
  EXPECT_EQ(DecodeDocumentPath(u"Book.xls", true), u"Book.xls");
  EXPECT_EQ(DecodeDocumentPath(u"a\x03"
                               u"b",
                               false),
            u"a|b");
}

TEST_F(LinkTable, SupbookOrderAndRoundTrip) {
  TXLSLinkTable t;
  std::string external = Unhex("01 00");
  external += Unhex("09 00 01") + WideToBytes(WideString{1} + u"Book.xls");
  external += Unhex("04 00 00") + "Data";
  t.AddSupbook(external);
  // A new table already holds its local document at place 0. This record moves that document
  // behind Book.xls instead of adding another, hence three documents and local index 1.
  t.AddSupbook(Unhex("03 00 01 04"));
  t.AddSupbook(Unhex("01 00 01 3A"));
  ASSERT_EQ(t.DocumentsCount(), 3);
  EXPECT_EQ(t.LocalDocumentIndex(), 1);
  EXPECT_EQ(t.Documents(0).DocumentName, u"Book.xls");
  EXPECT_EQ(t.Documents(0).SheetNames(0), u"Data");
  EXPECT_TRUE(t.Documents(2).IsAddin);
  EXPECT_EQ(t.GetSupbookData(0), external);  // read bodies go back unchanged
  // The 3 in the body read is not kept: this local document was given no sheet names, and a count
  // of 0 is written.
  EXPECT_EQ(Hex(t.GetSupbookData(1)), "00 00 01 04");
  EXPECT_EQ(Hex(t.GetSupbookData(2)), "01 00 01 3A");
  // A document made in memory is written in full.
  const int made = t.FindOrAddDocument(u"X.xls");
  t.Documents(made).AddSheetName(u"S");
  EXPECT_EQ(Hex(t.GetSupbookData(made)),
            "01 00 06 00 01 " + Hex(WideToBytes(WideString{1} + u"X.xls")) + " 01 00 01 53 00");
}

TEST_F(LinkTable, RecordReadersRefuseShortBodies) {
  const std::string supbook = Unhex("01 00 03 00 00") + "a.x" + Unhex("01 00 01 53 00");
  const std::string externsheet = Unhex("02 00 00 00 01 00 01 00 00 00 02 00 02 00");
  TXLSLinkTable t;
  for (std::size_t n = 0; n < supbook.size(); ++n) {
    if (n == 5 + 3) continue;  // ends right after the path: a document with no sheets
    EXPECT_THROW(t.AddSupbook(supbook.substr(0, n)), EXLSError) << n;
  }
  // The refused bodies left no half-made document behind; the one counted is the table's own.
  EXPECT_EQ(t.DocumentsCount(), 1);
  t.AddSupbook(supbook);
  EXPECT_EQ(t.Documents(1).DocumentName, u"a.x");
  for (std::size_t n = 2; n < externsheet.size(); ++n)
    EXPECT_THROW(t.AddExternsheet(externsheet.substr(0, n)), EXLSError);
  t.AddExternsheet("\x05");  // too short to hold a count: ignored
  EXPECT_EQ(t.ItemsCount(), 0);
  t.AddExternsheet(externsheet);
  EXPECT_EQ(t.ItemsCount(), 2);
  EXPECT_EQ(Hex(t.GetExternsheetData()), Hex(externsheet));
  const std::string externname = Unhex("00 00 00 00 00 00 03 00") + "Foo" + Unhex("02 00 1C 17");
  // The name ends at byte 11: 6 fixed bytes, a length, a width byte and 3 characters. Later cuts
  // would only shorten the formula and are not tried.
  for (std::size_t n = 0; n < 11; ++n) EXPECT_THROW(t.AddExternname(externname.substr(0, n)), EXLSError) << n;
  t.AddExternname(externname);
  EXPECT_EQ(t.Documents(1).Names(0).Name, u"Foo");
  EXPECT_EQ(t.GetExternalNameData(1, 0), externname);
  TXLSLinkTable lone;
  // An external name belongs to a supbook read before it, and this table has only its local
  // document.
  EXPECT_THROW(lone.AddExternname(externname), EXLSError);
}

TEST_F(LinkTable, NameRecordsRoundTrip) {
  // Areas are written through extern-sheet indexes, so the local sheets need their items before
  // GetNameData runs.
  table.AddLocalSheetIndexes();
  TRangeRects area;
  area.AddRect(0, 0, 0, 255);
  area.AddRect(0, 65535, 0, 1);
  table.LocalDocument().AddName(u"", &area, 0, binPrintTitles);
  const std::string body = table.GetNameData(0);
  // Sheet 0 is stored from 1, as the 01 00 at offset 8. 1A 00 is the formula length, 26 bytes: the
  // 29 here and the 25 compared next. The 07 is the built-in name's code, written in place of a
  // text.
  EXPECT_EQ(Hex(body.substr(0, 17)), "20 00 00 01 1A 00 01 00 01 00 00 00 00 00 00 07 29");
  // Two areas of 11 bytes, starting at 3B, and the closing 10 make 23 bytes, which is the 17 00 in
  // front.
  EXPECT_EQ(Hex(body.substr(17)), "17 00 3B 00 00 00 00 00 00 00 00 FF 00 3B 00 00 00 00 FF FF 00 00 01 00 10");
  TXLSLinkTable reread;
  for (const char16_t* s : {u"Sheet1", u"Sheet2", u"Sheet3"}) reread.LocalDocument().AddSheetName(s);
  reread.AddLocalSheetIndexes();
  reread.AddName(body);
  const TXLSLinkName& n = reread.LocalDocument().Names(0);
  EXPECT_EQ(n.BuiltInName, binPrintTitles);
  EXPECT_EQ(n.Name, u"Print_Titles");
  EXPECT_EQ(n.SheetIndex, 0);
  ASSERT_EQ(n.Area().RectsCount(), 2);
  EXPECT_EQ(n.Area().Rects(1).RowTo, 65535);
  // An ordinary name on sheet 2, then damaged copies of its body.
  TRangeRects one;
  one.AddRect(4, 9, 2, 3);
  table.LocalDocument().AddName(u"Rates", &one, 2, binNoName);
  const std::string plain = table.GetNameData(1);
  for (std::size_t n2 = 0; n2 < plain.size(); ++n2) {
    TXLSLinkName cut;
    cut.SetRawData(plain.substr(0, n2));
    EXPECT_FALSE(reread.ParseNameData(cut)) << n2;
  }
  TXLSLinkName whole;
  whole.SetRawData(plain);
  ASSERT_TRUE(reread.ParseNameData(whole));
  EXPECT_EQ(whole.Name, u"Rates");
  EXPECT_EQ(whole.SheetIndex, 2);
  // An extern-sheet index the table lacks.
  TXLSLinkTable empty;
  TXLSLinkName orphan;
  orphan.SetRawData(plain);
  // A body cut short gives false, but a whole body with an unknown extern-sheet index throws, so a
  // caller has to handle both.
  EXPECT_THROW(empty.ParseNameData(orphan), EXLSError);
}

}  // namespace
}  // namespace cv7
