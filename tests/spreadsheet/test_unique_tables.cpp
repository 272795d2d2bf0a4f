/*
 * Tests the tables that hold fonts and cell formats once each, and the conversion of their entries
 * to and from record bodies. An entry is edited in the table's buffer: load or clear it, change
 * fields, then save, which returns the index of an equal entry or of a new one. Equality goes
 * through a key built from the entry. Reading a workbook uses the saving call that keeps
 * duplicates, because records refer to fonts and formats by position.
 */
#include <gtest/gtest.h>

#include "spreadsheet/unique_tables.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;
using UniqueTables = test::XlsSettingsTest;

TEST_F(UniqueTables, FontTableKeepsEachFontOnce) {
  TVirtualFontTable t;
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(FontDataName(t.Entry(0)), u"Arial");
  t.LoadFontToBuffer(0).Bold = 1;
  // No equal font exists yet, so the edited copy is appended at 1 and entry 0 stays unbolded, as
  // the next load and save show by returning 0.
  EXPECT_EQ(t.SaveChangedBuffer(), 1);
  t.LoadFontToBuffer(0);
  EXPECT_EQ(t.SaveChangedBuffer(), 0);
  t.LoadFontToBuffer(0).Bold = 1;
  EXPECT_EQ(t.SaveChangedBuffer(), 1);
  EXPECT_EQ(t.Count(), 2);
  // The reader's path: duplicates keep the file's record order.
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  t.ClearBuffer();
  // The same buffer is saved twice and gets two indexes, so position in the table follows the
  // order of saving.
  EXPECT_EQ(t.SaveChangedBufferWithDuplicates(), 0);
  EXPECT_EQ(t.SaveChangedBufferWithDuplicates(), 1);
  // Two entries give valid indexes 0 and 1; 2 is the first one past the end.
  EXPECT_THROW(t.LoadFontToBuffer(2), EListError);
}

TEST_F(UniqueTables, FieldsNotPaddingDecideEquality) {
  TFontData a, b;
  SetFontDataName(a, u"Arial");
  SetFontDataName(b, u"Arial Black");
  SetFontDataName(b, u"Arial");  // the tail of the longer name is cleared
  EXPECT_EQ(FontDataKey(a), FontDataKey(b));
  b.Height = 11;
  EXPECT_NE(FontDataKey(a), FontDataKey(b));
  TXFData x, y;
  EXPECT_EQ(XFDataKey(x), XFDataKey(y));
  y.BottomBorderStyle = bsThin;
  EXPECT_NE(XFDataKey(x), XFDataKey(y));
}

TEST_F(UniqueTables, FontBodyGoldenBytesAndRoundTrip) {
  TFontData f;
  f.Bold = 1;
  f.Italic = 1;
  f.UnderlineStyle = xlFontUnderlineDoubleAcc;
  f.Height = 12;
  SetFontDataName(f, u"Arial");
  const std::string body = FontDataToBiff(f);
  // Height is in twentieths of a point: 12 * 20 = 240, or F0 00. Bold travels as the weight 700
  // (BC 02), italic as option bit 02, and 22 is the double accounting underline.
  EXPECT_EQ(Hex(body), "F0 00 02 00 40 00 BC 02 00 00 22 00 01 00 05 01 41 00 72 00 69 00 61 00 6C 00");
  TFontData back;
  ASSERT_TRUE(BiffToFontData(body, back));
  EXPECT_EQ(back.UnderlineStyle, xlFontUnderlineDoubleAcc);
  // Only the style was set on f; the reader sets this flag from it.
  EXPECT_EQ(back.Underline, 1);
  EXPECT_EQ(FontDataToBiff(back), body);
  // Underline set with no style writes a single underline.
  TFontData u;
  u.Underline = 1;
  // Byte 10 of the body holds the underline style.
  EXPECT_EQ(Hex(FontDataToBiff(u).substr(10, 1)), "01");
}

TEST_F(UniqueTables, FontBodyWithEightBitNameAndOddValues) {
  // fHighByte 0: "Arial" in 8-bit characters; sss 7 and uls 0x05 are in no
  // table: no script, no underline style (underlined).
  const std::string body = Unhex("C8 00 00 00 08 00 90 01 07 00 05 00 01 00 05 00") + "Arial";
  TFontData f;
  ASSERT_TRUE(BiffToFontData(body, f));
  EXPECT_EQ(FontDataName(f), u"Arial");
  // C8 00 is 200 twentieths of a point, which gives 10.
  EXPECT_EQ(f.Height, 10);
  // Stored colours are 7 above the index, so 8 reads as 1.
  EXPECT_EQ(f.ColorIndex, 1);
  EXPECT_EQ(f.SSStyle, xlFontSSNone);
  EXPECT_EQ(f.UnderlineStyle, xlFontUnderlineNone);
  EXPECT_EQ(f.Underline, 1);
  // A 255-character name is cut to the field.
  const std::string long_body = Unhex("C8 00 00 00 08 00 90 01 00 00 00 00 01 00 FF 00") + std::string(255, 'x');
  ASSERT_TRUE(BiffToFontData(long_body, f));
  EXPECT_EQ(FontDataName(f).size(), kFontNameUnits);
}

TEST_F(UniqueTables, ShortFontAndXFBodiesFailCleanly) {
  TFontData font;
  const std::string body = FontDataToBiff(TFontData{});
  // A body cut at any length, including an empty one, must be refused; the streamed n shows which
  // length failed.
  for (std::size_t n = 0; n < body.size(); ++n) EXPECT_FALSE(BiffToFontData(body.substr(0, n), font)) << n;
  EXPECT_EQ(FontDataName(font), u"Arial");
  TXFData xf;
  const std::string xbody = XFDataToBiff(TXFData{});
  for (std::size_t n = 0; n < xbody.size(); ++n) EXPECT_FALSE(BiffToXFData(xbody.substr(0, n), xf)) << n;
  EXPECT_TRUE(BiffToXFData(xbody, xf));
}

TEST_F(UniqueTables, XFBodyGoldenBytesAndRoundTrip) {
  TXFData x;
  x.FillPattern = xlPatternSolid;
  x.BgColor = 6;  // yellow
  const std::string body = XFDataToBiff(x);
  ASSERT_EQ(body.size(), 20u);
  // For a solid fill BgColor goes into the low seven bits of the last word: 6 + 7 = 13, or 0D. The
  // other colour is stored as 64, so FgColor reads back as 64 - 7 = 57.
  EXPECT_EQ(Hex(body), "00 00 00 00 01 00 20 00 00 04 00 00 00 00 00 00 00 04 0D 20");
  TXFData back;
  ASSERT_TRUE(BiffToXFData(body, back));
  EXPECT_EQ(back.BgColor, 6);
  EXPECT_EQ(back.FgColor, 57);
  EXPECT_EQ(back.FillPattern, xlPatternSolid);
  EXPECT_EQ(XFDataToBiff(back), body);

  TXFData y;
  y.FontIndex = 3;
  y.FormatIndex = 164;
  y.HAlign = xlHAlignCenter;
  y.Wrap = 1;
  y.VAlign = xlVAlignTop;
  y.Rotation = 90;
  y.Indent = 2;
  y.Merge = 1;
  y.LeftBorderStyle = bsThin;
  y.LeftBorderColor = 3;
  y.BottomBorderStyle = bsDouble;
  y.BottomBorderColor = 5;
  y.StyleXF = 1;
  const std::string ybody = XFDataToBiff(y);
  // Byte 6 joins centre (2) and wrap (8) into 0A; byte 8 joins indent 2 and the merge bit 0x20
  // into 22. The left colour is 3 + 7 = 10, and the bottom colour, 5 + 7 = 12, is shifted by seven
  // bits to 0x600.
  EXPECT_EQ(Hex(ybody), "03 00 A4 00 F5 FF 0A 5A 22 04 01 60 0A 00 00 06 00 00 C0 20");
  ASSERT_TRUE(BiffToXFData(ybody, back));
  EXPECT_EQ(back.Merge, 0);  // the merge bit is not read
  back.Merge = 1;
  EXPECT_EQ(XFDataKey(back).substr(0, 4), XFDataKey(y).substr(0, 4));
  EXPECT_EQ(back.Rotation, 90);
  EXPECT_EQ(back.LeftBorderColor, 3);
  EXPECT_EQ(back.BottomBorderColor, 5);
  EXPECT_EQ(back.RightBorderColor, 1);  // colour 0 of an unused side reads as index 1
}

TEST_F(UniqueTables, XFDefaultIndexAfterReading) {
  TVirtualXFTable t;
  EXPECT_EQ(t.DefaultIndex(), 0);
  EXPECT_TRUE(IsPlainXF(t.Entry(0)));
  t.Clear();
  t.ClearBuffer().Locked = 0;
  t.SaveChangedBufferWithDuplicates();
  t.UpdateDefaultIndex();
  // The only entry read is unlocked and so not plain; the default becomes a second entry after it,
  // and index 0 keeps its meaning.
  EXPECT_EQ(t.DefaultIndex(), 1);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_FALSE(IsPlainXF(t.Entry(0)));
}

TEST_F(UniqueTables, MeasuringText) {
  TVirtualFontTable t;
  EXPECT_EQ(t.MeasureText(u"", 0).Width, 0);
  const TTextExtent e = t.MeasureText(u"Hi", 0);
  // Arial 10 at 96 ppi: 13 pixels; H 0.667 + i 0.278.
  EXPECT_EQ(e.Width, 12);
  EXPECT_EQ(e.Height, 15);
  struct Fixed : TextMeasurer {
    TTextExtent Measure(WideView text, const TTextFont&, int) const override {
      return {static_cast<int>(text.size()), 1};
    }
  } fixed;
  SetTextMeasurer(&fixed);
  EXPECT_EQ(t.MeasureText(u"abc", 0).Width, 3);
  // The measurer is held outside the table by pointer, so it must be reset before the local object
  // goes out of scope.
  SetTextMeasurer(nullptr);
}

}  // namespace
}  // namespace cv7
