/*
 * Pins how number formats are numbered, classified and applied: the format string table, the class
 * given to a format string, the built-in strings per ifmt, and the text produced for fractions,
 * exponents and whole cell values. The expected texts depend on shared default format settings, so
 * the fixture puts default-constructed ones in place before each test and restores the earlier
 * ones afterwards. A test may replace the settings itself, as the locale test does, without
 * affecting the next.
 */
#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "spreadsheet/number_formats.h"
#include "spreadsheet/xls_float_format.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

// Every expectation below assumes the English (United States) defaults.
class NumberFormats : public test::XlsSettingsTest {
 protected:
  // The current settings are saved before they are replaced; in the other order TearDown would
  // restore the test's own settings.
  void SetUp() override {
    test::XlsSettingsTest::SetUp();
    saved_ = DefaultFormatSettings();
    SetDefaultFormatSettings(TFormatSettings{});
  }
  void TearDown() override {
    SetDefaultFormatSettings(saved_);
    test::XlsSettingsTest::TearDown();
  }
  TFormatSettings saved_;
};

TEST_F(NumberFormats, TableNumbersNewFormatsFrom164) {
  TFormatStrings t;
  // The ifmt numbers have gaps: 36 entries reach up to ifmt 49, so a table index can't stand in
  // for an ifmt.
  EXPECT_EQ(t.FormatsCount(), 36);
  EXPECT_EQ(t.MaxIfmt(), 49);
  EXPECT_EQ(t.Formats(26).ifmt, 4);  // table order, not ifmt order
  // AddFormat returns a table index. With 36 entries present, a is 36 and b is 37, while their
  // ifmt numbers start at 164.
  const int a = t.AddFormat(u"0.000");
  const int b = t.AddFormat(u"0.0000");
  EXPECT_EQ(t.Formats(a).ifmt, 164);
  EXPECT_EQ(t.Formats(b).ifmt, 165);
  EXPECT_EQ(t.AddOrFindFormat(u"0.000"), a);
  // An explicit ifmt moves the numbering on: after 200 the next added format gets 201, not 166.
  EXPECT_EQ(t.AddFormatAndIfmt(u"x", 200), 38);
  EXPECT_EQ(t.Formats(t.AddFormat(u"y")).ifmt, 201);
  // An ifmt already in the table keeps its entry: the string is replaced in place and the old
  // index comes back.
  EXPECT_EQ(t.AddFormatAndIfmt(u"z", 164), a);
  EXPECT_EQ(t.Formats(a).FormatString, u"z");
  EXPECT_EQ(t.IndexOfIfmt(999), -1);
}

TEST_F(NumberFormats, Classes) {
  struct Case {
    const char16_t* format;
    const char16_t* cls;
  };
  for (const Case& c :
       {Case{u"[$-409]dd/mm/yyyy", u"date"}, Case{u"0.0", u"double"}, Case{u"0", u"integer"}, Case{u"@", u"text"},
        Case{u"General", u"general"}, Case{u"", u"general"}, Case{u"MM:SS.0", u"date"}, Case{u"#,##0", u"double"}}) {
    // The message takes one character of the format; for the empty format that is its terminator,
    // so the range stays inside the literal.
    EXPECT_EQ(FormatStringClass(c.format), c.cls) << test::Hex(std::string(c.format, c.format + 1));
  }
  EXPECT_EQ(BuiltInFormatClass(0), u"general");
  EXPECT_EQ(BuiltInFormatClass(48), u"double");
  EXPECT_EQ(BuiltInFormatClass(46), u"date");
  EXPECT_EQ(BuiltInFormatClass(49), u"text");
  EXPECT_EQ(BuiltInFormatClass(23), u"");
}

TEST_F(NumberFormats, BuiltInStringsFollowTheLocale) {
  EXPECT_EQ(BuiltInFormatString(15), u"dd/mmm/yy");
  EXPECT_EQ(BuiltInFormatString(14), u"M/d/yyyy");
  EXPECT_EQ(BuiltInFormatString(22), u"M/d/yyyy h:mm AMPM");
  EXPECT_EQ(BuiltInFormatString(5), u"\"$\"#,##0_;((\"$\"#,##0))");
  EXPECT_EQ(BuiltInFormatString(42), u"_(\"$\"#,##0_);((\"$\"#,##0))");
  EXPECT_EQ(BuiltInFormatString(37), u"(#,##0_);(#,##0)");
  EXPECT_EQ(BuiltInFormatString(23), u"");
  TFormatSettings fs;
  // These two settings show up in format 7: the minus goes before the currency sign, and two
  // decimals are written.
  fs.NegCurrFormat = 1;
  fs.CurrencyDecimals = 2;
  SetDefaultFormatSettings(fs);
  EXPECT_EQ(BuiltInFormatString(7), u"\"$\"#,##0.00_;-\"$\"#,##0.00");
  EXPECT_EQ(BuiltInFormatString(39), u"#,##0.00_;#,##0.00");
}

TEST_F(NumberFormats, Fractions) {
  // Only the fractional part is rendered, and question marks limit the digits of the denominator.
  // A number fixes the denominator: 0.1 in quarters is 0.4, which rounds to no fraction at all,
  // and 0.5 stays 2/4 without being reduced.
  EXPECT_EQ(FractionText(u"?", 1.5), u"1/2");
  EXPECT_EQ(FractionText(u"?", 2.0), u"");
  EXPECT_EQ(FractionText(u"4", 0.1), u"");
  EXPECT_EQ(FractionText(u"4", 0.5), u"2/4");
  EXPECT_EQ(FractionText(u"??", 0.333), u"1/3");
  EXPECT_EQ(FractionText(u"???", 3.14159), u"16/113");
}

TEST_F(NumberFormats, CellValues) {
  struct Case {
    TXLSCellValue value;
    int ifmt;
    const char16_t* format;
    const char16_t* text;
  };
  // An empty format string leaves the choice to the ifmt; otherwise the string decides. 1.5 days
  // under [h]:mm is 36 hours, and 9.999 rounds up to 10.00, so its exponent is raised to give
  // 1.00E+01. Booleans, texts and date values ignore a numeric format, and numbers outside the
  // date range fall back to plain number text.
  const Case cases[] = {
      {TXLSCellValue::Num(1.5), 0, u"[h]:mm", u"36:00"},
      {TXLSCellValue::Num(12345), 0, u"0.00E+00", u"1.23E+04"},
      {TXLSCellValue::Num(12345), 11, u"", u"1.23E+04"},
      {TXLSCellValue::Num(0.00012), 11, u"", u"1.20E-04"},
      {TXLSCellValue::Num(9.999), 0, u"0.00E+00", u"1.00E+01"},
      {TXLSCellValue::Num(5), 0, u"[Red0", u"Red5"},
      {TXLSCellValue::Num(5), 0, u"[Red]0", u"5"},
      {TXLSCellValue::Num(0.25), 9, u"", u"25%"},
      {TXLSCellValue::Num(-3), 0, u"0;(0)", u"(3)"},
      {TXLSCellValue::Num(1234.5), 4, u"", u"1,234.50"},
      {TXLSCellValue::Num(2.5), 0, u"General", u"2.5"},
      {TXLSCellValue::Bool(true), 11, u"", u"TRUE"},
      {TXLSCellValue::Bool(false), 0, u"0.00", u"FALSE"},
      {TXLSCellValue::Text(u"abc"), 2, u"", u"abc"},
      {TXLSCellValue::Ansi("caf\xE9"), 2, u"", u"caf\u00E9"},
      {TXLSCellValue{}, 2, u"", u""},
      {TXLSCellValue::Date(EncodeDate(2024, 3, 5)), 0, u"0.00", u"3/5/2024"},
      {TXLSCellValue::Num(EncodeDate(2024, 3, 5)), 0, u"dd-mmm-yy", u"05-Mar-24"},
      {TXLSCellValue::Num(EncodeDate(2024, 3, 5)), 0, u"mmmmm yyyy", u"M 2024"},
      {TXLSCellValue::Num(1e300), 0, u"[h]:mm", u"1E300"},
      {TXLSCellValue::Date(-1e9), 0, u"", u"-1000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatCellValue(c.value, c.ifmt, c.format), c.text)
        << c.ifmt << " " << test::Hex(std::string(c.format, c.format + 2));
}

TEST_F(NumberFormats, ExponentPlaceholders) {
  EXPECT_EQ(FormatFloatWithExponent(u"0.00E+00", 0), u"0.00E+00");
  EXPECT_EQ(FormatFloatWithExponent(u"0.0E-0", 12345), u"1.2E4");
  EXPECT_EQ(FormatFloatWithExponent(u"0.0E-0", 0.012), u"1.2E-2");
  EXPECT_EQ(FormatFloatWithExponent(u"0.00E+00", -12345), u"-1.23E+04");
  // Three integer places stay filled: 12346 is 123.46 times ten squared, giving 123.5E+2. The
  // exponent is not forced to a multiple of three.
  EXPECT_EQ(FormatFloatWithExponent(u"##0.0E+0", 12346), u"123.5E+2");
  EXPECT_EQ(FormatFloatWithExponent(u"0.00", 1.005), u"1.00");  // FormatFloat's own
}

}  // namespace
}  // namespace cv7
