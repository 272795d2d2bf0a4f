/*
 * Tests data-validation and hyperlink records in both directions: exact bytes, values read back,
 * and damaged bodies. A validation is written through the formula compiler and read through the
 * decoder, which share one link table so that sheet references resolve the same way. Failure shows
 * in two ways: ReadDVBody returns false and adds nothing, while ReadHyperlink throws an EXLSError
 * with a code. Most damaged bodies start as a valid one that is cut short or has single bytes
 * changed, so the offsets used depend on the record layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spreadsheet/byte_fields.h"
#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/formula_decoder.h"
#include "spreadsheet/validation_records.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"
#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/platform_log_lines.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

// Hex and Unhex work on strings while the record functions use byte vectors. Both helpers copy by
// iterator, so zero bytes inside a body survive.
std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Turns a thrown EXLSError into its code so that a test can compare it. A call that returns
// normally gives EXLS_NOERROR, and other exception types pass through and fail the test.
TXLSErrorCode CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EXLSError& e) {
    return e.ErrorCode();
  }
  return TXLSErrorCode::EXLS_NOERROR;
}

class ValidationRecords : public test::XlsSettingsTest {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the base has to be called explicitly.
    test::XlsSettingsTest::SetUp();
    // The names must be in the table before a formula such as Sheet2!$A$1 is compiled.
    for (const char16_t* s : {u"Sheet1", u"Sheet2"}) links.LocalDocument().AddSheetName(s);
  }
  // Written and read back into validations.
  TCellValidation& RoundTrip(const TCellValidation& v) {
    const std::vector<std::uint8_t> body = BuildDVBody(v, compiler);
    EXPECT_TRUE(ReadDVBody(body, read, decoder, false, 0));
    return read.GetItem(read.Count() - 1);
  }
  // Must stay declared before compiler and decoder: members are initialised in declaration order,
  // and both are built from it.
  TXLSLinkTable links;
  TXLSFormulaParser compiler{links};
  TPtgParser decoder{links};
  TCellValidations read;
};

TEST_F(ValidationRecords, EmptyTextsAndBetweenGoldenBytes) {
  TCellValidation v;
  v.ValidationType = cvtIsInteger;
  v.ValidationOperation = cvoNone;
  v.Expression1 = "1";
  v.Expression2 = "10";
  v.Rects.AddRect(2, 4, 1, 1);
  // An empty text is written as one 8-bit zero character: count 01 00, option 00, character 00.
  // Each formula has its length, two further bytes and then the token; 1F is followed by an 8-byte
  // double. The rectangle lists its rows before its columns.
  EXPECT_EQ(Hex(AsString(BuildDVBody(v, compiler))),
            // integer, stop, blanks allowed, both messages shown, between
            "01 01 0C 00 "
            // four empty texts
            "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "
            // ptgNum 1 and ptgNum 10
            "09 00 00 00 1F 00 00 00 00 00 00 F0 3F 09 00 00 00 1F 00 00 00 00 00 00 24 40 "
            "01 00 02 00 04 00 01 00 01 00");
  const TCellValidation& back = RoundTrip(v);
  // Writing cvoNone here stores the bits of between, so the original value does not come back.
  EXPECT_EQ(back.ValidationOperation, cvoBetween);
  EXPECT_EQ(back.InputTitle, u"");
  EXPECT_EQ(back.ErrorMessage, u"");
  EXPECT_EQ(back.Expression1, "1");
  EXPECT_EQ(back.Expression2, "10");
  ASSERT_EQ(back.Rects.RectsCount(), 1);
  EXPECT_EQ(back.Rects.Rects(0).RowTo, 4);
}

TEST_F(ValidationRecords, EveryFieldRoundTrips) {
  TCellValidation v;
  v.ValidationType = cvtTextLength;
  v.ValidationOperation = cvoLTE;
  v.ErrorStyle = cveInfo;
  v.ShowInputMessage = false;
  v.ShowErrorMessage = true;
  v.AllowBlank = false;
  v.InCellDropdown = false;
  v.InputTitle = u"In";
  // The character U+4E2D does not fit in 8 bits, so this text needs the 16-bit form.
  v.InputMessage = u"Type \u00e9\u4e2d";
  v.ErrorTitle = u"Err";
  v.ErrorMessage = u"Too long";
  v.Expression1 = "  Sheet2!$A$1  ";
  v.Rects.AddRect(0, 9, 0, 3);
  v.Rects.AddRect(20, 20, 7, 8);
  const TCellValidation& back = RoundTrip(v);
  EXPECT_EQ(back.ValidationType, cvtTextLength);
  EXPECT_EQ(back.ValidationOperation, cvoLTE);
  EXPECT_EQ(back.ErrorStyle, cveInfo);
  EXPECT_FALSE(back.ShowInputMessage);
  EXPECT_TRUE(back.ShowErrorMessage);
  EXPECT_FALSE(back.AllowBlank);
  EXPECT_FALSE(back.InCellDropdown);
  EXPECT_EQ(back.InputTitle, u"In");
  EXPECT_EQ(back.InputMessage, u"Type \u00e9\u4e2d");
  EXPECT_EQ(back.ErrorTitle, u"Err");
  EXPECT_EQ(back.ErrorMessage, u"Too long");
  // The formula is stored as tokens and its text is built anew, which drops the outer spaces and
  // puts quotes round the sheet name.
  EXPECT_EQ(back.Expression1, "'Sheet2'!$A$1");
  EXPECT_EQ(back.Expression2, "");
  ASSERT_EQ(back.Rects.RectsCount(), 2);
  EXPECT_EQ(back.Rects.Rects(1).ColumnTo, 8);
}

TEST_F(ValidationRecords, ExplicitListIsOneTextConstant) {
  TCellValidation v;
  v.ValidationType = cvtInExplicitList;
  v.Expression1 = "a,b,c";
  v.Rects.AddRect(0, 0, 0, 0);
  const std::string body = AsString(BuildDVBody(v, compiler));
  // Bit 7 set, and the formula is one ptgStr "a,b,c".
  EXPECT_EQ(Hex(body.substr(0, 4)), "83 01 0C 00");
  EXPECT_NE(body.find(Unhex("17 05 01 61 00 2C 00 62 00 2C 00 63 00")), std::string::npos) << Hex(body);
  EXPECT_EQ(RoundTrip(v).Expression1, "a,b,c");
  // The list type 3 together with bit 7 (0x80) makes the 83 above, and the reader turns that pair
  // back into an explicit list.
  EXPECT_EQ(RoundTrip(v).ValidationType, cvtInExplicitList);
}

TEST_F(ValidationRecords, EightBitTextsAndClippedRectangles) {
  // Hand-made DV: 8-bit input title "Hi", an 8-bit zero character, two
  // empty texts with their option byte, no formulas, a rectangle past the
  // last column (dropped) and one reaching beyond it (clipped).
  const std::string body = Unhex(
      "00 00 00 00 02 00 00 48 69 01 00 00 00 00 00 00 00 00 00 "
      "00 00 00 00 00 00 00 00 "
      "02 00 00 00 05 00 00 01 00 01 03 00 07 00 F0 00 00 04");
  ASSERT_TRUE(ReadDVBody(Bytes(body), read, decoder, false, 0));
  const TCellValidation& v = read.GetItem(0);
  EXPECT_EQ(v.InputTitle, u"Hi");
  EXPECT_EQ(v.ErrorTitle, u"");
  // The first rectangle has columns 256 to 256 and goes; the second has 240 to 1024 and ends at
  // 255.
  ASSERT_EQ(v.Rects.RectsCount(), 1);
  EXPECT_EQ(v.Rects.Rects(0).ColumnFrom, 240);
  EXPECT_EQ(v.Rects.Rects(0).ColumnTo, 255);
}

TEST_F(ValidationRecords, DamagedDVAddsNothing) {
  TCellValidation v;
  v.ValidationType = cvtIsNumber;
  v.ValidationOperation = cvoGT;
  v.InputMessage = u"message";
  v.Expression1 = "5";
  v.Rects.AddRect(0, 0, 0, 0);
  const std::vector<std::uint8_t> body = BuildDVBody(v, compiler);
  // Every shorter body, and counts that claim more than is there.
  for (std::size_t cut = 0; cut < body.size(); ++cut)
    EXPECT_FALSE(ReadDVBody(std::span(body.data(), cut), read, decoder, false, 0)) << cut;
  std::vector<std::uint8_t> huge_rects = body;
  // The body ends with a 2-byte rectangle count and one 8-byte rectangle, so the count starts 10
  // bytes from the end. It now claims 65535 rectangles.
  huge_rects[huge_rects.size() - 10] = 0xFF;
  huge_rects[huge_rects.size() - 9] = 0xFF;
  EXPECT_FALSE(ReadDVBody(huge_rects, read, decoder, false, 0));
  // The failed reads above share this list, so a validation added before its body was fully read
  // would show here.
  EXPECT_EQ(read.Count(), 0);
}

TEST_F(ValidationRecords, ACutDVBodyHasItsReasonLogged) {
  TCellValidation v;
  v.ValidationType = cvtIsNumber;
  v.InputMessage = u"message";
  v.Expression1 = "5";
  v.Rects.AddRect(0, 0, 0, 0);
  const std::vector<std::uint8_t> body = BuildDVBody(v, compiler);
  // Cuts inside the options, inside the first text's length, inside its units.
  for (std::size_t cut : {1u, 5u, 9u}) {
    SCOPED_TRACE(cut);
    // Created anew for each cut, so that it holds only the lines of that read.
    TPlatformLogLines log;
    EXPECT_FALSE(ReadDVBody(std::span(body.data(), cut), read, decoder, false, 0));
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"reading a data-validation record: the record ends inside a field"});
  }
}

TEST_F(ValidationRecords, UnknownFormulaIsEmptyOrRaises) {
  const std::string body = Unhex(
      "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "
      "01 00 00 00 FF 00 00 00 00 01 00 00 00 00 00 00 00 00 00");
  // The first formula is the single byte FF, which the decoder does not know. With the fourth
  // argument false the validation is kept with an empty expression; with true the same body
  // raises.
  ASSERT_TRUE(ReadDVBody(Bytes(body), read, decoder, false, 0));
  EXPECT_EQ(read.GetItem(0).Expression1, "");
  EXPECT_EQ(CodeOf([&] { ReadDVBody(Bytes(body), read, decoder, true, 0); }), TXLSErrorCode::EXLS_UNKNOWNFORMULA);
}

TEST_F(ValidationRecords, DvalGoldenBytes) {
  // The number of validations is the last four bytes.
  EXPECT_EQ(Hex(AsString(BuildDVALBody(3))), "04 00 00 00 00 00 00 00 00 00 FF FF FF FF 03 00 00 00");
}

// ---- hyperlinks

using HyperlinkRecords = test::XlsSettingsTest;

TEST_F(HyperlinkRecords, AutoTypeByText) {
  // The flags are bits: 0x01 for a moniker, 0x02 for an absolute target, 0x08 for a place in the
  // workbook and 0x100 for a UNC path. A relative file therefore has 0x01 alone, and the UNC path
  // has 0x103.
  struct Case {
    const char16_t* text;
    TCellHyperlinkType type;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {u"Sheet2!A1", hltCurrentWorkbook, 0x08},
      {u"\\\\server\\share", hltUNC, 0x103},
      {u"mailto:me@example.org", hltURL, 0x03},
      {u"HTTP://x", hltURL, 0x03},
      {u"c:\\a.txt", hltFile, 0x03},
      {u"a\\b.txt", hltFile, 0x01},
      {u"word", hltURL, 0x03},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveHyperlinkType(c.text), c.type) << Hex(WideToAnsi(c.text));
    const std::string body = AsString(HyperlinkBody(c.text, hltAuto));
    ASSERT_GE(body.size(), 24u);
    EXPECT_EQ(GetDWord(body, 20), c.flags);  // after the class id and the version
  }
}

TEST_F(HyperlinkRecords, UrlGoldenBytes) {
  // The cell comes first as a range, row 1 to 1 and column 2 to 2. The address length counts bytes
  // and includes the closing zero unit: (1 + 1) * 2 = 4.
  EXPECT_EQ(Hex(AsString(BuildHLinkBody(1, 2, u"h", hltURL))),
            "01 00 01 00 02 00 02 00 D0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B 02 00 00 00 03 00 00 00 "
            "E0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B 04 00 00 00 68 00 00 00");
  EXPECT_TRUE(HyperlinkBody(u"", hltURL).empty());
}

TEST_F(HyperlinkRecords, EveryTypeRoundTrips) {
  const std::pair<const char16_t*, TCellHyperlinkType> cases[] = {
      {u"http://example.org/a?b=c", hltURL}, {u"c:\\dir\\file \u00e9.txt", hltFile}, {u"rel\\file.txt", hltFile},
      {u"\\\\srv\\share\\x.xls", hltUNC},    {u"'Sheet 2'!B7", hltCurrentWorkbook},
  };
  for (const auto& [text, type] : cases) {
    // Only the bytes are passed in, so the type has to be recovered from the flags and the
    // monikers.
    const THyperlinkRecord link = ReadHyperlink(BuildHLinkBody(7, 3, text, type));
    EXPECT_EQ(link.Text, text);
    EXPECT_EQ(link.Type, type);
    EXPECT_EQ(link.Area.RowFrom, 7);
    EXPECT_EQ(link.Area.ColumnTo, 3);
  }
}

TEST_F(HyperlinkRecords, FileLinkKeepsTheLongerPath) {
  // A file moniker whose 8-bit path "c:\long" outlives its 16-bit path "c:".
  const std::string body = Unhex(
      "00 00 00 00 00 00 00 00 D0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B 02 00 00 00 03 00 00 00 "
      "03 03 00 00 00 00 00 00 C0 00 00 00 00 00 00 46 00 00 08 00 00 00 63 3A 5C 6C 6F 6E 67 00 "
      "FF FF AD DE 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
      "0A 00 00 00 04 00 00 00 03 00 63 00 3A 00");
  const THyperlinkRecord link = ReadHyperlink(Bytes(body));
  EXPECT_EQ(link.Type, hltFile);
  EXPECT_EQ(link.Text, u"c:\\long");
}

TEST_F(HyperlinkRecords, DamagedBodiesRaiseInvalidHLink) {
  const std::vector<std::uint8_t> good = BuildHLinkBody(0, 0, u"http://a", hltURL);
  // 31 bytes, and every other cut of a valid link.
  EXPECT_EQ(CodeOf([&] { ReadHyperlink(std::span(good.data(), 31)); }), TXLSErrorCode::EXLS_INVALIDHLINK);
  // The bound leaves out cuts that lose only bytes of the closing zero unit.
  for (std::size_t cut = 32; cut + 2 < good.size(); ++cut)
    EXPECT_EQ(CodeOf([&] { ReadHyperlink(std::span(good.data(), cut)); }), TXLSErrorCode::EXLS_INVALIDHLINK) << cut;
  std::vector<std::uint8_t> bad_moniker = good;
  // Byte 32 is the first byte of the moniker's class id.
  bad_moniker[32] ^= 0xFF;
  EXPECT_EQ(CodeOf([&] { ReadHyperlink(bad_moniker); }), TXLSErrorCode::EXLS_INVALIDHLINK);
  std::vector<std::uint8_t> huge_length = good;
  // The address length follows that 16-byte id at 48; this sets its top byte and claims about two
  // billion bytes.
  huge_length[48 + 3] = 0x7F;
  EXPECT_EQ(CodeOf([&] { ReadHyperlink(huge_length); }), TXLSErrorCode::EXLS_INVALIDHLINK);
  // A display name longer than the record.
  std::vector<std::uint8_t> display = BuildHLinkBody(0, 0, u"x!A1", hltCurrentWorkbook);
  // 0x10 says that a display name is present. It comes before the location, so the length at byte
  // 32 is now taken as the name's length.
  display[28] |= 0x14;
  display[32 + 3] = 0x40;
  EXPECT_EQ(CodeOf([&] { ReadHyperlink(display); }), TXLSErrorCode::EXLS_INVALIDHLINK);
}

TEST_F(HyperlinkRecords, RangesStayWholeAndClipped) {
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetItem(0).Cells();
  // Rows 2-3, columns 1-2: four cells read the link; none is stored.
  std::vector<std::uint8_t> body = BuildHLinkBody(2, 1, u"http://x", hltURL);
  // Bytes 2 and 6 are the low bytes of the last row and the last column.
  body[2] = 3;
  body[6] = 2;
  StoreHyperlink(cells, ReadHyperlink(body));
  EXPECT_EQ(cells.Count(), 0);
  for (int row : {2, 3})
    for (int col : {1, 2}) {
      EXPECT_EQ(cells.GetItem(row, col).Hyperlink(), u"http://x");
      EXPECT_EQ(cells.GetItem(row, col).HyperlinkType(), hltURL);
    }
  EXPECT_EQ(cells.GetItem(4, 1).Hyperlink(), u"");
  // The whole sheet, its columns given as 0-0xFFFF: one range, clipped.
  std::vector<std::uint8_t> all = BuildHLinkBody(0, 0, u"http://all", hltURL);
  all[2] = all[3] = 0xFF;
  all[6] = all[7] = 0xFF;
  const THyperlinkRecord whole = ReadHyperlink(all);
  EXPECT_EQ(whole.Area.RowTo, 65535);
  EXPECT_EQ(whole.Area.ColumnTo, 255);
  StoreHyperlink(cells, whole);
  // Still zero after the lookups above: reading a cell through GetItem does not store it.
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_EQ(cells.GetItem(65535, 255).Hyperlink(), u"http://all");
  // A one-cell link goes to the cell; the sheet's bodies give the cell,
  // then the ranges as they were read.
  StoreHyperlink(cells, ReadHyperlink(BuildHLinkBody(9, 9, u"c:\\f.txt", hltFile)));
  EXPECT_EQ(cells.Count(), 1);
  const auto bodies = BuildSheetHLinkBodies(cells);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], BuildHLinkBody(9, 9, u"c:\\f.txt", hltFile));
  EXPECT_EQ(bodies[1], body);
  // This body is read again rather than compared with all, because its last column was clipped
  // from 65535 to 255.
  EXPECT_EQ(ReadHyperlink(bodies[2]).Area.ColumnTo, 255);
  cells.Clear();
  // The whole-sheet range covered this cell, so Clear must drop the ranges as well as the stored
  // cells.
  EXPECT_EQ(cells.GetItem(3, 3).Hyperlink(), u"");
}

TEST_F(HyperlinkRecords, TooltipReadOrRefused) {
  const std::string body = Unhex("00 08 00 00 01 00 01 00 02 00 02 00 74 00 69 00 70 00 00 00");
  TRangeRect area;
  WideString tip;
  ASSERT_TRUE(ReadHyperlinkTooltip(Bytes(body), area, tip));
  EXPECT_EQ(tip, u"tip");
  EXPECT_EQ(area.ColumnFrom, 2);
  // The text starts at byte 12. A length of 11 cuts the range, and 13 stops halfway through the
  // first 16-bit unit.
  EXPECT_FALSE(ReadHyperlinkTooltip(Bytes(body.substr(0, 11)), area, tip));
  EXPECT_FALSE(ReadHyperlinkTooltip(Bytes(body.substr(0, 13)), area, tip));
}

}  // namespace
}  // namespace cv7
