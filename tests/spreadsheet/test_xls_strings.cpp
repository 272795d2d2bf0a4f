/*
 * Pins the byte forms that spreadsheet text takes on its way between ANSI, UTF-16 and BIFF8, then
 * the tagged-property strings and the error messages and cell limits. The string tests share the
 * settings of their fixture: a test that writes ConversionCodePage changes what the later
 * conversions in its body mean, so the page is set before the call it should affect.
 */
#include <gtest/gtest.h>

#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using XlsStrings = test::XlsSettingsTest;

TEST_F(XlsStrings, BiffStringIsEightBitOnlyWhenEveryUnitFitsOneByte) {
  EXPECT_EQ(Hex(AnsiToBiffString("\xE9"
                                 "a")),
            "00 E9 61");
  // In 1252 the byte 0x80 is U+20AC, which needs two bytes, so the flag turns to 01 and the unit
  // follows low byte first.
  EXPECT_EQ(Hex(AnsiToBiffString("\x80")), "01 AC 20");
  EXPECT_EQ(Hex(AnsiToBiffString("")), "00");
}

TEST_F(XlsStrings, BiffStringUnderAnotherCodePageWritesCharactersNotAnsiBytes) {
  // 0xC0 is U+0410 (Cyrillic A) in 1251: it cannot be one BIFF8 byte.
  XLSSettings().ConversionCodePage = 1251;
  EXPECT_EQ(Hex(AnsiToBiffString("\xC0")), "01 10 04");
  EXPECT_EQ(Hex(AnsiToBiffString("ab")), "00 61 62");
  // In the DOS code page 437 the byte 0x82 is U+00E9: the 8-bit BIFF8 form
  // holds the character's low byte, not the code-page byte.
  XLSSettings().ConversionCodePage = 437;
  EXPECT_EQ(Hex(AnsiToBiffString("\x82")), "00 E9");
}

TEST_F(XlsStrings, WideTextOfAnyLengthConvertsWhole) {
  // Short texts whose bytes exceed 2048: 1000 characters of 3 bytes each
  // in UTF-8, 1500 of 2 bytes each in code page 932.
  XLSSettings().ConversionCodePage = 65001;
  const WideString short_text(1000, u'\u3042');
  EXPECT_EQ(WideBufferToAnsi(short_text.data(), short_text.size()).size(), 3000u);
  XLSSettings().ConversionCodePage = 932;
  const WideString text(1500, u'\u3042');
  const AnsiString ansi = WideBufferToAnsi(text.data(), text.size());
  EXPECT_EQ(ansi.size(), 3000u);
  // A size check alone would pass on garbled bytes; the way back proves that each pair still
  // decodes to the same character.
  EXPECT_EQ(AnsiToWide(ansi), text);
  EXPECT_EQ(WideBufferToAnsi(text.data(), 0), "");
}

TEST_F(XlsStrings, ByteFormsRoundTrip) {
  EXPECT_EQ(Hex(WidenBytes("ab")), "61 00 62 00");
  EXPECT_TRUE(HighBytesAllZero(WidenBytes("xyz")));
  EXPECT_FALSE(HighBytesAllZero(WideToBytes(u"\u20AC")));
  EXPECT_EQ(FlaggedBytesToWide(std::string("\1\xAC\x20z", 4)), u"\u20AC");  // odd byte dropped
  // A leading flag of 0 yields empty text here, not the widened "ab".
  EXPECT_EQ(FlaggedBytesToWide(std::string("\0ab", 3)), u"");
  EXPECT_EQ(FlaggedBytesToWide(""), u"");
  EXPECT_EQ(UnicodeBytesToAnsi(AnsiToUnicodeBytes("caf\xE9")), "caf\xE9");
  // The conversion ends at the embedded zero, even though the string holds five bytes.
  EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), u"ab");
}

TEST_F(XlsStrings, AnsiToWideBufferStopsOneShortOfTheSize) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  AnsiToWideBuffer("abcdef", buffer, 4);
  EXPECT_EQ(WideString(buffer), u"abc");
}

TEST_F(XlsStrings, ReplaceAllAndCaseMapping) {
  // Matches are taken from the left without overlap: the first two letters become "b" and the
  // third stays.
  EXPECT_EQ(WideReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(WideReplaceAll(u"", u"a", u"b"), u"");
  EXPECT_EQ(WideLowerCase(u"GeNeRal"), u"general");
  EXPECT_EQ(AnsiUpperCaseChars("a1$b\xE9"), "A1$B\xC9");
}

TEST_F(XlsStrings, TaggedPropertiesKeepTheirPlaceAndEmptyRemoves) {
  std::string p = SetTaggedValue("", "F", "=A1");
  p = SetTaggedValue(p, "H", "x");
  EXPECT_EQ(GetTaggedValue(p, "F"), "=A1");
  p = SetTaggedValue(p, "F", "=B2");
  EXPECT_EQ(p.find("F"), 4u);  // still first
  EXPECT_EQ(GetTaggedValue(p, "F"), "=B2");
  p = SetTaggedValue(p, "F", "");
  EXPECT_EQ(GetTaggedValue(p, "F"), "");
  EXPECT_EQ(GetTaggedValue(p, "H"), "x");
  p = SetTaggedValue(p, "F", "=C3");
  EXPECT_GT(p.find("=C3"), p.find("x"));  // appended at the end
  std::string broken(kTagMarker);
  broken += "F";
  broken += kTagMarker;
  // The value has no closing marker. Reading it gives empty, and setting it gives an empty string
  // instead of a patched one.
  broken += "open";
  EXPECT_EQ(GetTaggedValue(broken, "F"), "");
  EXPECT_EQ(SetTaggedValue(broken, "F", "v"), "");
}

TEST(XlsErrors, MessagesAndRanges) {
  EXPECT_STREQ(EXLSError(TXLSErrorCode::EXLS_BADROWCOL).what(), "Invalid row or column number.");
  const EXLSError f = EXLSError::CreateFmt(TXLSErrorCode::EXLS_BADFORMULAFUNCTION, u"FOO");
  EXPECT_STREQ(f.what(), "Invalid function in formula: FOO.");
  // CreateWithText puts the text after the finished message, while CreateFmt places it inside.
  const EXLSError t = EXLSError::CreateWithText(TXLSErrorCode::EXLS_BADFORMULA, u"=(A1");
  EXPECT_STREQ(t.what(), "Invalid formula. =(A1");
  EXPECT_EQ(t.ErrorCode(), TXLSErrorCode::EXLS_BADFORMULA);
  EXPECT_EQ(static_cast<int>(TXLSErrorCode::EXLS_INVALIDHLINK), 16);
  // Rows and columns count from 0, so 65535 and 255 are the last valid ones.
  EXPECT_TRUE(IsValidRow(65535));
  EXPECT_FALSE(IsValidRow(65536));
  EXPECT_FALSE(IsValidRow(-1));
  EXPECT_TRUE(IsValidColumn(255));
  EXPECT_FALSE(IsValidColumn(256));
}

}  // namespace
}  // namespace cv7
