/*
 * Checks the formula compiler, which turns formula text into BIFF token bytes, and the decoder,
 * which turns such bytes back into text. The fixture gives both the same link table, so a sheet or
 * name the compiler enters there can be looked up by the decoder. Many tests go round the loop
 * from text to bytes and back to text. Others feed the decoder raw tokens, cut or unsupported ones
 * included, and expect a refusal with empty text.
 */
#include <gtest/gtest.h>

#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/formula_decoder.h"
#include "spreadsheet/formula_functions.h"
#include "spreadsheet/xls_errors.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/platform_log_lines.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

class Formulas : public test::XlsSettingsTest {
 protected:
  void SetUp() override {
    test::XlsSettingsTest::SetUp();
    for (const char16_t* s : {u"Sheet1", u"Sheet2", u"Sheet3"}) links.LocalDocument().AddSheetName(s);
  }
  std::string Compile(const char16_t* text) { return compiler.Parse(text); }
  // The text of the bytes, or "<-1>".
  std::u16string Decode(const std::string& bytes, std::uint16_t row = 0, std::uint8_t column = 0) {
    return decoder.Parse(0, row, bytes, 0, column) == 0 ? decoder.Expression() : u"<-1>";
  }
  // Has to be declared before the compiler and the decoder, which are built from it. Members are
  // constructed in declaration order and destroyed in reverse, so the table outlives both.
  TXLSLinkTable links;
  TXLSFormulaParser compiler{links};
  TPtgParser decoder{links};
};

struct Golden {
  const char16_t* formula;
  const char* bytes;
  const char16_t* text;  // decoded back
};

TEST_F(Formulas, GoldenBytesAndRoundTrips) {
  // The cases share one link table, so their order is part of the expected bytes. Sheet2 takes
  // entry 0, Sheet1:Sheet3 entry 1 and MYNAME entry 2, seen in 5A 00 00, 3B 01 00 and 39 02 00. In
  // MYNAME(1) the name itself counts as an argument, which makes the count 2 for function 255 (FF
  // 00).
  const Golden cases[] = {
      {u"=A1+1", "44 00 00 00 C0 1F 00 00 00 00 00 00 F0 3F 03", u"A1+1"},
      {u"=SUM(A1,B2)", "44 00 00 00 C0 44 01 00 01 C0 42 02 04 00", u"SUM(A1,B2)"},
      {u"=(A1+B1)*2", "44 00 00 00 C0 44 00 00 01 C0 03 15 1F 00 00 00 00 00 00 00 40 05", u"(A1+B1)*2"},
      {u"=NOW()", "42 00 4A 00", u"NOW()"},
      {u"=$A$1", "44 00 00 00 00", u"$A$1"},
      {u"=A1*-1", "44 00 00 00 C0 1F 00 00 00 00 00 00 F0 3F 13 05", u"A1*-1"},
      {u"=1+2&\"x\"", "1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 03 17 01 01 78 00 08", u"1+2&\"x\""},
      {u"=-A1", "44 00 00 00 C0 13", u"-A1"},
      {u"=+A1", "44 00 00 00 C0 12", u"+A1"},
      {u"=IF(A1>0,1,)", "44 00 00 00 C0 1F 00 00 00 00 00 00 00 00 0D 1F 00 00 00 00 00 00 F0 3F 16 42 03 01 00",
       u"IF(A1>0,1,)"},
      {u"=A1:A1", "24 00 00 00 C0", u"A1"},
      {u"=A1:$B$2", "25 00 00 01 00 00 C0 01 00", u"A1:$B$2"},
      {u"=TRUE", "1D 01", u"TRUE"},
      {u"=\"a\"\"b\"", "17 03 01 61 00 22 00 62 00", u"\"a\"\"b\""},
      {u"=SUM(1,-A1)", "1F 00 00 00 00 00 00 F0 3F 44 00 00 00 C0 13 42 02 04 00", u"SUM(1,-A1)"},
      {u"=1-2-3", "1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 04 1F 00 00 00 00 00 00 08 40 04", u"1-2-3"},
      {u"=Sheet2!$B$3", "5A 00 00 02 00 01 00", u"'Sheet2'!$B$3"},
      {u"=SUM(Sheet1:Sheet3!A1:B2)", "3B 01 00 00 00 01 00 00 C0 01 C0 42 01 04 00", u"SUM('Sheet1:Sheet3'!A1:B2)"},
      {u"=MYNAME(1)", "39 02 00 01 00 00 00 1F 00 00 00 00 00 00 F0 3F 42 02 FF 00", u"MYNAME(1)"},
      {u"=MYNAME", "39 02 00 01 00 00 00", u"MYNAME"},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(Hex(std::string(c.bytes)));
    const std::string bytes = Compile(c.formula);
    EXPECT_EQ(Hex(bytes), Hex(Unhex(c.bytes)));
    const std::u16string text = Decode(bytes);
    EXPECT_EQ(text, c.text);
    // The decoded text compiles to the same bytes (the one-cell area reads
    // back as a plain cell).
    if (std::u16string_view(c.formula) != u"=A1:A1") {
      EXPECT_EQ(Hex(Compile(text.c_str())), Hex(bytes));
    }
  }
  EXPECT_EQ(Compile(u""), "");
  EXPECT_EQ(Compile(u"  =  "), "");
}

// The operator bytes of a compiled formula made of numbers and operators,
// in output order.
std::string OperatorOrder(const std::string& bytes) {
  std::string ops;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0x1F) {
      // A number is the token byte and an 8-byte double; the loop's own step covers the token
      // byte. Without the jump, bytes of the double would pass for operators: 3.0 ends in 08 40,
      // and 08 is the & operator.
      i += 8;
      continue;
    }
    ops += bytes[i];
  }
  return Hex(ops);
}

TEST_F(Formulas, PrecedenceIsExplicit) {
  // Tightest first: range, unary sign, * and / (one level), + and -, &,
  // comparisons; all left-associative.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"=1/2*3", "06 05"}, {u"=1*2/3", "05 06"}, {u"=1&2+3", "03 08"}, {u"=1+2&3", "03 08"},
      {u"=1=2&3", "08 0B"}, {u"=-1*2", "13 05"},  {u"=1<2<3", "09 09"}, {u"=1--1", "13 04"},
      {u"=1*-", ""},        {u"=2-1+1", "04 03"}, {u"=1+2*3", "05 03"}, {u"=(1+2)*3", "03 15 05"}};
  for (const auto& [formula, ops] : cases) {
    if (*ops == '\0') {
      EXPECT_THROW(Compile(formula), EXLSError);  // a sign with no operand
      continue;
    }
    EXPECT_EQ(OperatorOrder(Compile(formula)), ops) << ops;
  }
}

TEST_F(Formulas, SharedModeOffsetsRelativeParts) {
  // Relative parts are stored as the distance from the base cell, here row 5, column 2. A1 is row
  // 0, column 0, so the row is -5 (FB FF) and the column -2 (FE). Absolute parts keep their plain
  // value, and the flag byte tells them apart: C0 for both relative, 40 for the column only.
  EXPECT_EQ(Hex(compiler.ParseForSharedFormula(u"=A1", 5, 2)), "4C FB FF FE C0");
  EXPECT_EQ(Hex(compiler.ParseForSharedFormula(u"=$A$1", 5, 2)), "44 00 00 00 00");
  EXPECT_EQ(Hex(compiler.ParseForSharedFormula(u"=A$1:B2", 5, 2)), "2D 00 00 FC FF FE 40 FF C0");
  EXPECT_EQ(Decode(Unhex("4C FF FF FF C0"), 5, 2), u"B5");
  EXPECT_EQ(Decode(compiler.ParseForSharedFormula(u"=A$1:B2", 5, 2), 5, 2), u"A$1:B2");
}

TEST_F(Formulas, MalformedTextsAreRefusedWithTheText) {
  for (const char16_t* bad : {u"=#REF!", u"=SUM(A1;", u"=A1+", u"=(A1))", u"=(A1", u"=)", u"=A1,", u"=SUM(A1,", u"=*1",
                              u"=SUM", u"=\"open", u"='Sheet1!A1", u"=A1(2)", u"=Sheet1!", u"=1+*2", u"=,1", u"=()"}) {
    try {
      Compile(bad);
      ADD_FAILURE() << Hex(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    } catch (const EXLSError& e) {
      EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_BADFORMULA);
      std::string expected = "Invalid formula. ";
      // The message repeats the whole text, equals sign included. Narrowing each character is
      // enough because the listed texts are plain ASCII.
      for (const char16_t* p = bad; *p; ++p) expected += static_cast<char>(*p);
      EXPECT_EQ(e.what(), expected);
    }
  }
  // A long string constant and deep nesting fail the same way.
  EXPECT_THROW(Compile((u"=\"" + std::u16string(256, u'x') + u"\"").c_str()), EXLSError);
  // The length of a string constant is held in one byte, so 255 characters is the longest that
  // fits.
  EXPECT_NO_THROW(Compile((u"=\"" + std::u16string(255, u'x') + u"\"").c_str()));
  EXPECT_THROW(Compile((u"=" + std::u16string(5000, u'(') + u"1" + std::u16string(5000, u')')).c_str()), EXLSError);
}

TEST_F(Formulas, PowerAndPercentAreRefusedNotMadeNames) {
  // Without these operators the whole text reached the link table and
  // became an add-in name ("2^3"), which no spreadsheet program evaluates.
  for (const char16_t* bad : {u"=2^3", u"=50%", u"=A1^2", u"=SUM(A1)%", u"=A1 ^ 2", u"=(1+2)^-1", u"=%",
                              u"=\"a\"&B2^2", u"=MYFN(2^3)", u"=Sheet2!A1%"}) {
    try {
      Compile(bad);
      ADD_FAILURE() << Hex(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    } catch (const EXLSError& e) {
      EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_BADFORMULA);
    }
  }
  // Inside a string constant or a quoted sheet name they are text.
  EXPECT_EQ(Hex(Compile(u"=\"2^3%\"")), "17 04 01 32 00 5E 00 33 00 25 00");
  links.LocalDocument().AddSheetName(u"a^b%");
  links.AddLocalSheetIndexes();
  EXPECT_EQ(Decode(Compile(u"='a^b%'!A1")), u"'a^b%'!A1");
}

TEST_F(Formulas, TrueAndFalseCalledWithoutArguments) {
  // TRUE() compiles to the constant followed by the parenthesis token 15, not to a function call.
  // That is why NOT(FALSE()) decodes with doubled parentheses.
  EXPECT_EQ(Hex(Compile(u"=TRUE()")), "1D 01 15");
  EXPECT_EQ(Hex(Compile(u"=false( )")), "1D 00 15");
  EXPECT_EQ(Hex(Compile(u"=IF(TRUE(),1,2)")),
            "1D 01 15 1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 42 03 01 00");
  EXPECT_EQ(Decode(Compile(u"=NOT(FALSE())")), u"NOT((FALSE))");
  // With an argument they are no call of anything.
  EXPECT_THROW(Compile(u"=TRUE(1)"), EXLSError);
  EXPECT_THROW(Compile(u"=TRUE("), EXLSError);
}

TEST_F(Formulas, RangeOperatorMarksReferenceClass) {
  // "(A1):B2": the ':' operator and both operands are reference class; a
  // run followed by another token gets a ptgMemFunc with its length.
  EXPECT_EQ(Hex(Compile(u"=(A1):B2")), "24 00 00 00 C0 15 24 01 00 01 C0 11");
  // The length after 29 is 0x0C: two references of 5 bytes, the parenthesis token and the range
  // operator make 12. The formula above ends with its range, so it has no such prefix.
  EXPECT_EQ(Hex(Compile(u"=SUM((A1):B2)")), "29 0C 00 24 00 00 00 C0 15 24 01 00 01 C0 11 42 01 04 00");
  EXPECT_EQ(Decode(Compile(u"=SUM((A1):B2)")), u"SUM((A1):B2)");
}

TEST_F(Formulas, DecoderReadsOtherProducersTokens) {
  // Token 41 carries no argument count, unlike 42, so the decoder has to take the 2 for ROUNDUP
  // (D4 00) from the function table. The 19 tokens below either act as a SUM of one operand (19
  // 10) or leave no trace in the text.
  EXPECT_EQ(Decode(Unhex("44 00 00 00 C0 1E 02 00 41 D4 00")), u"ROUNDUP(A1,2)");
  EXPECT_EQ(Decode(Unhex("1E 2A 00")), u"42");
  EXPECT_EQ(Decode(Unhex("25 00 00 01 00 00 C0 01 C0 19 10 00 00")), u"SUM(A1:B2)");
  EXPECT_EQ(Decode(Unhex("19 40 00 01 44 00 00 00 C0 19 02 04 00 19 08 00 00")), u"A1");
  EXPECT_EQ(Decode(Unhex("17 02 00 61 62")), u"\"ab\"");
  EXPECT_EQ(Decode(Unhex("1D 00")), u"FALSE");
  // The separator setting applies to both directions: the compiler accepts the semicolon and the
  // decoder writes it.
  XLSSettings().ArgSeparator = u';';
  EXPECT_EQ(Decode(Compile(u"=SUM(A1;B2)")), u"SUM(A1;B2)");
}

TEST_F(Formulas, DecoderRefusesWhatItCannotWriteBack) {
  // The formulas with 07 and 14 are well formed but use the power and percent operators. The
  // compiler refuses those, so their text could not be compiled again. Others lack operands, such
  // as 42 02 04 00, which asks for two arguments with one at hand.
  for (const char* bytes :
       {"44 00 00 00 C0 44 01 00 01 C0", "01 00 00 00 00", "1E 02 00 1E 03 00 07", "1F 00 00 00 00 00 00 F0 3F 14",
        "1C 07", "03", "44 00 00 00 C0 42 02 04 00", "41 FF 00", "42 01 99 01", "19 04 00 00", "23 01 00 00 00",
        "23 00 00 00 00", "5A 07 00 00 00 00 C0", "39 00 00 01 00 00 00", "42 00 FF 00"}) {
    EXPECT_EQ(Decode(Unhex(bytes)), u"<-1>") << bytes;
    // The expression is emptied on failure, so a caller cannot pick up the text of an earlier
    // formula.
    EXPECT_EQ(decoder.Expression(), u"");
  }
}

TEST_F(Formulas, AnUndecodableFormulaHasItsReasonLogged) {
  struct Case {
    const char* bytes;
    const char* reason;  // null: the link table's own
  };
  const Case cases[] = {
      {"5A 07 00 00 00 00 C0", nullptr},  // a sheet the link table lacks
      {"44 00 00", "the bytes end inside a token"},
      {"03", "an operator without its operand"},
      {"1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 F0 3F", "operands left without an operator"},
  };
  const std::string step = "decoding a cell's formula: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Has to exist before the decode so that it catches the line, and a new one per case keeps the
    // count at one.
    TPlatformLogLines log;
    EXPECT_EQ(Decode(Unhex(c.bytes)), u"<-1>");
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    if (c.reason != nullptr) {
      EXPECT_EQ(line, step + c.reason);
    } else {
      EXPECT_EQ(line.substr(0, step.size()), step);
      EXPECT_GT(line.size(), step.size());
      EXPECT_EQ(line.find("unknown exception"), std::string::npos) << line;
    }
  }
}

TEST_F(Formulas, EveryTruncationFailsCleanly) {
  const std::string full = Compile(u"=IF(Sheet2!A1>\"x\",SUM(A1:B2,3.5),MYFN(TRUE))");
  ASSERT_EQ(Decode(full), u"IF('Sheet2'!A1>\"x\",SUM(A1:B2,3.5),MYFN(TRUE))");
  // Only the cuts after the first operand and after the comparison leave
  // one whole expression; every other cut, inside a token or between
  // tokens, fails.
  std::vector<std::size_t> decoded;
  for (std::size_t n = 1; n < full.size(); ++n)
    if (Decode(full.substr(0, n)) != u"<-1>") decoded.push_back(n);
  // Sheet2!A1 takes 7 bytes. The string takes 5 more, which leaves two operands at 12, and the
  // comparison at byte 13 joins them into one again.
  EXPECT_EQ(decoded, (std::vector<std::size_t>{7, 13}));
}

TEST_F(Formulas, SharedFormulaStore) {
  TXLSSharedFormulas& store = decoder.SharedFormulas();
  EXPECT_FALSE(store.AddSharedFormula(0, Unhex("00 00 05 00 00 02 00 00 00")));
  // The body covers rows 2 to 5 and columns 1 to 2. Its one token means one row up in the same
  // column, so the cell in row 3, column 1 refers to row 2, column 1, which is B3. The cell's own
  // bytes spell the number 1, which shows when they are used instead.
  const std::string body = Unhex("02 00 05 00 01 02 00 00 00 00") + Unhex("4C FF FF 00 C0");
  ASSERT_TRUE(store.AddSharedFormula(0, body));
  ASSERT_EQ(decoder.Parse(0, 3, Unhex("1E 01 00"), 8, 1), 0);
  EXPECT_EQ(decoder.Expression(), u"B3");
  // A cell outside every shared formula decodes its own bytes.
  ASSERT_EQ(decoder.Parse(0, 9, Unhex("1E 01 00"), 8, 1), 0);
  EXPECT_EQ(decoder.Expression(), u"1");
  ASSERT_EQ(decoder.Parse(1, 3, Unhex("1E 01 00"), 8, 1), 0);
  EXPECT_EQ(decoder.Expression(), u"1");
}

TEST(FormulaFunctions, TableRows) {
  EXPECT_EQ(XLSFunctions().size(), 78u);
  for (const char16_t* name : {u"ROUNDUP", u"ROUNDDOWN", u"FLOOR", u"CEILING"})
    EXPECT_EQ(FindFunctionByName(name)->ArgsCount, 2);
  // Lookup by name ignores case, while an unknown name gives null, so a caller has to check before
  // using the result.
  EXPECT_EQ(FindFunctionByName(u"sum")->Code, 4);
  EXPECT_EQ(FindFunctionByCode(255)->Name, std::u16string_view(u"<UDF>"));
  EXPECT_EQ(FindFunctionByName(u"NOSUCH"), nullptr);
}

}  // namespace
}  // namespace cv7
