/*
 * Pins down the exact text that number and text formatting produces, and what the matching parsers
 * accept or refuse. Most tests walk a table whose rows name an input and the expected result, so a
 * new rule is usually one more row. Rows marked continental run with the settings built by
 * Continental(), the others with DefaultFormatSettings(), which shows that separators come from
 * the settings object and not from the code. Errors are checked both as thrown EConvertError and,
 * for the parsers, as false results or returned defaults.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace cv7 {
namespace {

// Both sides of a comparison go through this, so gtest prints plain characters on failure. Each
// UTF-16 unit is cut down to one char: U+00EF becomes the byte 0xEF, which is not UTF-8.
std::string U8(WideView s) { return std::string(s.begin(), s.end()); }  // ASCII only, for messages

TFormatSettings Continental() {
  TFormatSettings fs;
  fs.ThousandSeparator = u'.';
  fs.DecimalSeparator = u',';
  fs.CurrencyString = u"EUR";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  return fs;
}

// Shared by the tables of good and of failing formats; in the failing one the expected text stays
// empty and is not looked at. The continental flag comes last with a default, so ordinary rows can
// leave it out.
struct FormatCase {
  WideView fmt;
  std::vector<FormatArg> args;
  WideView expected;
  bool continental = false;
};

// Rounding works on the stored binary value: 2.675 lies just below the tie and gives "2.67", while
// 0.125 is exact and goes away from zero to "0.13". A value that rounds to zero loses its minus,
// so -0.001 gives "0.00". Rounding may also carry into the exponent: -9.99 with two digits becomes
// "-1.0E+001". An index moves the argument position: in "%s %0:s %s" the second specifier goes
// back to argument 0 and the third continues with 1, giving "a a b".
TEST(Format, TableOfSpecifiers) {
  // The address is made up and not dereferenced; its fixed value gives %p the same text on each
  // run.
  const void* ptr = reinterpret_cast<const void*>(std::uintptr_t{0x1234ABCD});
  const std::vector<FormatCase> cases = {
      // literals
      {u"plain text", {}, u"plain text"},
      {u"100%%", {}, u"100%"},
      {u"%%%d%%", {5}, u"%5%"},
      // d: all widths and signedness; precision = minimum digits
      {u"%d", {42}, u"42"},
      {u"%d", {-42}, u"-42"},
      {u"%d", {static_cast<std::int8_t>(-5)}, u"-5"},
      {u"%d", {static_cast<std::uint16_t>(65535)}, u"65535"},
      {u"%d", {std::numeric_limits<std::int64_t>::min()}, u"-9223372036854775808"},
      {u"%d", {std::numeric_limits<std::uint64_t>::max()}, u"18446744073709551615"},
      {u"%.3d", {7}, u"007"},
      {u"%.3d", {-7}, u"-007"},
      {u"%.2d", {123}, u"123"},
      {u"%5d|%-5d|", {42, 42}, u"   42|42   |"},
      {u"%6.3d", {7}, u"   007"},
      {u"%D", {3}, u"3"},
      // u: negative arguments show their two's complement of their own width
      {u"%u", {42u}, u"42"},
      {u"%u", {-1}, u"4294967295"},
      {u"%u", {std::int64_t{-1}}, u"18446744073709551615"},
      // x: upper-case hex
      {u"%x", {255}, u"FF"},
      {u"%.8x", {255}, u"000000FF"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%x", {std::int64_t{-2}}, u"FFFFFFFFFFFFFFFE"},
      {u"%4x", {10}, u"   A"},
      // s: UTF-16 and UTF-8 texts, precision truncates
      {u"%s", {u"abc"}, u"abc"},
      {u"%s", {"na\xC3\xAFve"}, u"na\u00EFve"},
      {u"%s", {WideView(u"view")}, u"view"},
      {u"%s", {u'x'}, u"x"},
      {u"%.2s", {u"abcdef"}, u"ab"},
      {u"%5s|%-5s|", {u"ab", u"ab"}, u"   ab|ab   |"},
      {u"[%s]", {u""}, u"[]"},
      // f: default 2 decimals; half away from zero on the exact binary value
      {u"%f", {3.14159}, u"3.14"},
      {u"%.0f", {2.5}, u"3"},
      {u"%.0f", {-2.5}, u"-3"},
      {u"%.2f", {2.675}, u"2.67"},
      {u"%.2f", {0.125}, u"0.13"},
      {u"%.2f", {1.005}, u"1.00"},
      {u"%.1f", {0.25f}, u"0.3"},
      {u"%.2f", {-0.001}, u"0.00"},
      {u"%.3f", {9.9996L}, u"10.000"},
      {u"%8.2f", {3.14159}, u"    3.14"},
      {u"%f", {1e20}, u"100000000000000000000.00"},
      {u"%.2f", {std::nan("")}, u"NAN"},
      {u"%f", {-std::numeric_limits<double>::infinity()}, u"-INF"},
      // n: thousands separators
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%0.n", {1234567.8}, u"1,234,568"},
      {u"%3.2n", {1234.5}, u"1,234.50"},
      {u"%.1n", {-1234.56}, u"-1,234.6"},
      {u"%n", {999.999}, u"1,000.00"},
      {u"%n", {123.0}, u"123.00"},
      // e: precision = significant digits (default 15), exponent sign and 3 digits
      {u"%e", {1234.56789}, u"1.23456789000000E+003"},
      {u"%.3e", {0.000123456}, u"1.23E-004"},
      {u"%.2e", {-9.99}, u"-1.0E+001"},
      {u"%.1e", {5.0}, u"5E+000"},
      {u"%e", {0.0}, u"0.00000000000000E+000"},
      // g: shortest form
      {u"%g", {1234.5}, u"1234.5"},
      {u"%g", {0.1}, u"0.1"},
      {u"%g", {1e20}, u"1E20"},
      {u"%g", {1.5e-7}, u"1.5E-7"},
      {u"%.3g", {1234.5}, u"1.23E3"},
      {u"%g", {0.0001}, u"0.0001"},
      {u"%g", {0.00001}, u"1E-5"},
      // m: money
      {u"%m", {1234.5}, u"$1,234.50"},
      {u"%m", {-5.0}, u"($5.00)"},
      {u"%.0m", {2.5}, u"$3"},
      // p
      {u"%p", {ptr}, u"000000001234ABCD"},
      // index specifiers: following specifiers continue after the chosen one
      {u"%1:s %0:s", {u"a", u"b"}, u"b a"},
      {u"%1:s %s", {u"a", u"b", u"c"}, u"b c"},
      {u"%0:s%0:s", {u"a"}, u"aa"},
      {u"%s %0:s %s", {u"a", u"b"}, u"a a b"},
      {u"%1:5d|", {1, 2}, u"    2|"},
      // '*' takes width and precision from the arguments
      {u"%*d", {5, 42}, u"   42"},
      {u"%.*f", {1, 2.25}, u"2.3"},
      {u"%-*d|", {4, 7}, u"7   |"},
      {u"%*d|", {-4, 7}, u"7   |"},
      {u"%*.*s|", {4, 2, u"abcdef"}, u"  ab|"},
      // other separators from a settings object
      {u"%n", {1234567.891}, u"1.234.567,89", true},
      {u"%f", {3.5}, u"3,50", true},
      {u"%g", {0.5}, u"0,5", true},
      {u"%e", {1.5}, u"1,50000000000000E+000", true},
      {u"%m", {-1234.5}, u"-1.234,50 EUR", true},
      {u"%d", {1234567}, u"1234567", true},
  };
  // Built once before the loop, since fs below is a reference that may be bound to it.
  const TFormatSettings continental = Continental();
  for (const FormatCase& c : cases) {
    const TFormatSettings& fs = c.continental ? continental : DefaultFormatSettings();
    EXPECT_EQ(U8(FormatList(fs, c.fmt, c.args)), U8(c.expected)) << "format " << U8(c.fmt);
  }
}

// Argument types are not converted: %f refuses the integer 5 just as %d refuses 1.5, and %s
// refuses numbers. The other rows cover a missing argument, an index past the end ("%2:d" asks for
// the third of one), an unknown letter, a format that stops before its letter, and a '*' whose
// argument is no integer or is far too large a width.
TEST(Format, MismatchesRaiseConvertError) {
  const std::vector<FormatCase> cases = {
      {u"%d", {u"text"}, u""},  {u"%d", {1.5}, u""},       {u"%x", {1.5}, u""},
      {u"%s", {5}, u""},        {u"%s", {2.5}, u""},       {u"%f", {5}, u""},
      {u"%e", {u"1"}, u""},     {u"%p", {5}, u""},         {u"%d", {}, u""},
      {u"%s %s", {u"a"}, u""},  {u"%2:d", {1}, u""},       {u"%q", {1}, u""},
      {u"abc%", {1}, u""},      {u"%5", {1}, u""},         {u"%*d", {u"5", 1}, u""},
      {u"%*d", {1.0, 1}, u""},  {u"%*d", {100000000, 1}, u""},
  };
  for (const FormatCase& c : cases)
    EXPECT_THROW(FormatList(DefaultFormatSettings(), c.fmt, c.args), EConvertError) << U8(c.fmt);
}

// FAIL() is reached if Format returns normally, and it leaves the test, so the second half runs
// only after the first has thrown.
TEST(Format, ErrorMessagesNameTheFormat) {
  try {
    Format(u"Value %d", {u"x"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format 'Value %d' invalid or incompatible with argument");
  }
  // The first %s uses up the single argument and the second finds none, which has its own message,
  // distinct from that for a wrong type.
  try {
    Format(u"%s and %s", {u"x"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "No argument for format '%s and %s'");
  }
}

TEST(Format, UserTextIsNeverInterpreted) {
  // A '%' inside an argument is copied, not parsed.
  EXPECT_EQ(Format(u"File %s", {u"100%d %s"}), u"File 100%d %s");
  // A std::string and a WideString are accepted next to literals. Both are named locals, so their
  // text outlives the call however an argument refers to it.
  const std::string owned = "temp";
  const WideString wide = u"w";
  EXPECT_EQ(Format(u"%s-%s", {owned, wide}), u"temp-w");
}

// Fifteen significant digits hide the binary error of a double: 0.1 + 0.2 is stored slightly above
// 0.3 and still prints "0.3". Rounding comes before the choice of notation, so
// 0.000099999999999999999 becomes 0.0001 and stays in plain form, while 0.00005 turns into "5E-5".
// At the upper end 1e14 has 15 digits and is written out; 1e15 would need 16 and takes an
// exponent.
TEST(FloatToStr, ShortestWithFifteenDigits) {
  const struct {
    long double value;
    WideView expected;
  } cases[] = {
      {0.1, u"0.1"},
      {1e20, u"1E20"},
      {1.5e-7, u"1.5E-7"},
      {100, u"100"},
      {0, u"0"},
      {-2.5, u"-2.5"},
      {1e15, u"1E15"},
      {1e14, u"100000000000000"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {0.00005, u"5E-5"},
      {0.000099999999999999999, u"0.0001"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0, u"0.666666666666667"},
      {123456789012345678.0, u"1.23456789012346E17"},
      {0.1 + 0.2, u"0.3"},
      {std::numeric_limits<double>::infinity(), u"INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(FloatToStr(c.value)), U8(c.expected));
  EXPECT_EQ(FloatToStr(2.5, Continental()), u"2,5");
  // The last two numbers are significant digits and then decimals; for ffExponent the last one is
  // the least number of exponent digits, hence "E-01" here where %e writes three.
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffNumber, 15, 1), u"1,234.5");
  EXPECT_EQ(FloatToStrF(0.5, TFloatFormat::ffExponent, 3, 2), u"5.00E-01");
}

// In a pattern '0' forces a digit and '#' shows one only where needed: "0.0#" turns 3 into "3.0"
// and 1.256 into "1.26". A comma switches on grouping wherever it stands in the whole part, as in
// "###0,.00". The pattern's ',' and '.' are replaced by the separators of the settings. '%' is
// copied without scaling. Sections after ';' serve negative and zero values; the negative one adds
// no minus of its own, and 0.001 takes the zero section because it rounds to 0.00 in the first.
TEST(FormatFloat, Patterns) {
  const struct {
    WideView pattern;
    double value;
    WideView expected;
    bool continental;
  } cases[] = {
      {u"0", 2.5, u"3", false},
      {u"0", -2.5, u"-3", false},
      {u"0.00", 3.14159, u"3.14", false},
      {u"0.00", 0.125, u"0.13", false},
      {u"0.###", 1.5, u"1.5", false},
      {u"0.###", 2, u"2", false},
      {u"0.###", 1.23456, u"1.235", false},
      {u"#,##0", 1234567.4, u"1,234,567", false},
      {u"#,##0", 0, u"0", false},
      {u"#,##0", 999.5, u"1,000", false},
      {u"###0,.00", 1234.5, u"1,234.50", false},
      {u"0.0#", 1.2, u"1.2", false},
      {u"0.0#", 1.256, u"1.26", false},
      {u"0.0#", 3, u"3.0", false},
      {u"000", 7, u"007", false},
      {u"0.00", -0.001, u"0.00", false},
      {u"0.00%", 12.5, u"12.50%", false},
      {u"\"Total: \"#,##0", 1500, u"Total: 1,500", false},
      {u"0.00;(0.00)", -1.5, u"(1.50)", false},
      {u"0.00;(0.00);\"zero\"", 0.001, u"zero", false},
      {u"#,##0.00", 1234567.891, u"1.234.567,89", true},
  };
  const TFormatSettings continental = Continental();
  for (const auto& c : cases)
    EXPECT_EQ(U8(FormatFloat(c.pattern, c.value, c.continental ? continental : DefaultFormatSettings())),
              U8(c.expected))
        << U8(c.pattern);
}

// The second argument is a least number of digits and does not cut. Negative values show the full
// width of their type: -1 as an int gives 8 digits even when 2 are asked for, as an int64 16. Zero
// keeps one digit even with 0 asked.
TEST(IntText, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(-123), u"-123");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 1), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0u, 0), u"0");
}

// Blanks are skipped before the number but refused after it. Hexadecimal input may fill all 32
// bits, so "$FFFFFFFF" is -1, whereas decimal input must fit the signed range and "2147483648"
// fails.
TEST(StrToInt, Parsing) {
  const struct {
    WideView text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {u"42", true, 42},           {u"-42", true, -42},        {u"+7", true, 7},
      {u"  12", true, 12},         {u"12 ", false, 0},         {u"", false, 0},
      {u"-", false, 0},            {u"1x", false, 0},          {u"$FF", true, 255},
      {u"0x1f", true, 31},         {u"$FFFFFFFF", true, -1},   {u"2147483647", true, 2147483647},
      {u"2147483648", false, 0},   {u"-2147483648", true, INT32_MIN},
      {u"1.5", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << U8(c.text);
    // The output is compared only on success; what a failed parse leaves in v is not part of the
    // test.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    }
    // No row parses to -99, so the default cannot be mistaken for a parsed value.
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << U8(c.text);
  }
  std::int64_t big = 0;
  // The lowest value has a magnitude one above the highest, so the same digits are valid with the
  // minus and overflow without it.
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", big));
  EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", big));
  EXPECT_THROW(StrToInt(u"abc"), EConvertError);
}

// Blanks are allowed on both sides here, unlike in StrToInt. The decimal separator must be that of
// the settings, so "3.25" fails under Continental(), and thousands separators are refused
// altogether. An overflow such as "1e999" is a failure and not an infinity, and an 'e' needs
// digits after it.
TEST(StrToFloat, UsesTheSettingsDecimalSeparator) {
  const struct {
    WideView text;
    bool continental;
    bool ok;
    double value;
  } cases[] = {
      {u"3.25", false, true, 3.25},  {u" -3.25 ", false, true, -3.25}, {u"3,25", true, true, 3.25},
      {u"3.25", true, false, 0},     {u"3,25", false, false, 0},       {u"1e3", false, true, 1000},
      {u"1.5E-2", false, true, 0.015}, {u".5", false, true, 0.5},      {u"5.", false, true, 5},
      {u"1e", false, false, 0},      {u"", false, false, 0},           {u"1,000.5", false, false, 0},
      {u"1e999", false, false, 0},   {u"abc", false, false, 0},
  };
  const TFormatSettings continental = Continental();
  for (const auto& c : cases) {
    const TFormatSettings& fs = c.continental ? continental : DefaultFormatSettings();
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v, fs), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << U8(c.text);
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -1, fs), c.ok ? c.value : -1) << U8(c.text);
  }
}

// Tabs and line ends are trimmed along with spaces, while blanks inside stay. The case functions
// change ASCII letters alone: U+00E9 and U+00C9 come through as they were.
TEST(TextHelpers, TrimAndAsciiCase) {
  EXPECT_EQ(Trim(u" \t ab c\r\n"), u"ab c");
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a "), u"  a");
  EXPECT_EQ(UpperCaseAscii(u"abz\u00E9AZ1"), u"ABZ\u00E9AZ1");
  EXPECT_EQ(LowerCaseAscii(u"ABZ\u00C9az1"), u"abz\u00C9az1");
}

// 0x0407 is German and 0x0409 US English. The name arrays start at index 0 with January and
// Sunday, so December is index 11. The German pattern holds '/' although DateSeparator is '.', so
// the two fields have to be read together. 0xFFFF stands for an id without a locale, which must
// still yield usable settings with the date pattern "M/d/yyyy" instead of an error.
TEST(FormatSettings, LocaleSettingsFromIcu) {
  const TFormatSettings german = FormatSettingsForLCID(0x0407);
  EXPECT_EQ(german.DecimalSeparator, u',');
  EXPECT_EQ(german.ThousandSeparator, u'.');
  EXPECT_EQ(german.DateSeparator, u'.');
  EXPECT_EQ(german.ShortDateFormat, u"dd/mm/yyyy");
  EXPECT_EQ(german.LongMonthNames[0], u"Januar");
  EXPECT_EQ(german.LongDayNames[0], u"Sonntag");
  const TFormatSettings english = FormatSettingsForLCID(0x0409);
  EXPECT_EQ(english.DecimalSeparator, u'.');
  EXPECT_EQ(english.LongMonthNames[11], u"December");
  EXPECT_EQ(FormatSettingsForLCID(0xFFFF).ShortDateFormat, u"M/d/yyyy");
}

}  // namespace
}  // namespace cv7
