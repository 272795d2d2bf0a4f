/*
 * Checks how a typed formula turns into a number: a handler translates the text against a list of
 * headings, keeps a typed and a parse form side by side, and evaluates the parse form at a row of
 * a data source. An in-memory table plays the data source and counts its reads, so caching can be
 * seen as well as results. The tests go on to parse errors, maths errors, the length limit,
 * cumulative sums, the stored byte layout and the removal of formulas. Several depend on call
 * order, because a handler that has become faulty stays so and its cumulative sums outlast a call.
 */
#include "list_foundation/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "list_foundation/headings_u.h"
#include "platform/stream.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

// A list of numeric columns, column-major.
class TableSource : public IFormulaDataSource {
 public:
  explicit TableSource(std::vector<std::vector<long double>> columns) : columns_(std::move(columns)) {}
  long double NumericalData(int col, int row) override {
    // Counted before the bounds check, so a read outside the table counts too, though it answers
    // 0.
    ++reads;
    if (col < 0 || col >= static_cast<int>(columns_.size())) return 0;
    const auto& c = columns_[static_cast<std::size_t>(col)];
    return row >= 0 && row < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(row)] : 0;
  }
  // The first column alone sets the row count, so a test that lengthens another column must
  // lengthen this one as well.
  int RowCount() override { return columns_.empty() ? 0 : static_cast<int>(columns_[0].size()); }
  std::vector<std::vector<long double>> columns_;
  int reads = 0;
};

// Headings "N", "Word", "Freq." whose original columns are 0, 2 and 1, so
// that a translated column number is visibly the original one.
TGridHeaderList SmallHeadings() {
  TGridHeaderList h(0);
  const char16_t* captions[] = {u"N", u"Word", u"Freq."};
  const std::int16_t originals[] = {0, 2, 1};
  for (int i = 0; i < 3; ++i) {
    grid_head_type32 g;
    g.caption = captions[i];
    // "Freq." stands third in the list but gets 1, so a formula naming it reads columns_[1] of the
    // source, not columns_[2].
    g.SetOriginalColumn(originals[i]);
    g.SetNumeric(true);
    h.AddOne(g);
  }
  return h;
}

class ParserTest : public ::testing::Test {
 protected:
  // Translates one formula and evaluates it at a row.
  long double Eval(const WideString& formula, int row = 0) {
    // A new handler for each formula, so that one which turns out faulty cannot make the next case
    // answer 1.
    TParseFormulaHandler handler;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one.
    EXPECT_TRUE(handler.Translate_A_String(headings_, formula));
    return handler.GetParsedValue(0, source_, row, 0);
  }
  TGridHeaderList headings_ = SmallHeadings();
  // Column 1 ("Freq.") holds 10, 20, 30; column 2 holds 5, 6, 7.
  TableSource source_{{{0, 1, 2}, {10, 20, 30}, {5, 6, 7}}};
};

// Operators have no precedence: 1+2*3 is (1+2)*3 = 9 and 2+3*4 is (2+3)*4 = 20. Only brackets
// change the order, as in 1+(2*3) = 7.
TEST_F(ParserTest, ValuesWorkedOutLeftToRight) {
  struct Case {
    const char16_t* formula;
    int row;
    long double expected;
  } cases[] = {
      {u"1+2*3", 0, 9},
      {u"1+(2*3)", 0, 7},
      {u"2+3*4", 0, 20},
      {u"-3+5", 0, 2},
      {u"2*-3", 0, -6},        // the negated operand is bracketed, not 2*0-3
      {u"2--3", 0, 5},
      {u"2*--3", 0, 6},
      {u"2*-(1+2)", 0, -6},
      {u"(-3*2)", 0, -6},
      {u"sqrt(4)+(9)", 0, 11},  // the function applies to its own operand only
      {u"sqrt4+(9)", 0, 11},
      {u"2+sqrt(16)", 0, 6},
      {u"sqr(3)", 0, 9},
      {u"exp(0)+log(1)", 0, 1},
      {u"sin(0)+cos(0)", 0, 1},
      {u"[1+2]\u00D73", 0, 9},
      {u"7\u00F72", 0, 3.5L},
      {u"1\u00B75+1", 0, 2.5L},
      {u" 1 + 1 ", 0, 2},
      {u"rel(\"Freq.\")", 1, 20},
      {u"rel(\"Word\")*2", 2, 14},
      {u"abs(\"Freq.\";0)", 2, 10},
      {u"abs(\"Freq.\";C)", 2, 30},
      {u"relC(\"Freq.\")", 2, 60},
      {u"rel(\"#1\")", 0, 10},
      {u"2+\"Missing\"", 0, 2},  // an unknown column name is dropped
      {u"1;2+1", 0, 2},          // a cell number outside rel/abs is just its number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.formula));
    EXPECT_EQ(Eval(c.formula, c.row), c.expected);
  }
  EXPECT_EQ(Eval(u"pi"), std::numbers::pi_v<long double>);
}

TEST_F(ParserTest, TranslationKeepsTypedAndParseForms) {
  TParseFormulaHandler handler;
  // The spaces go and the known name becomes its original column number, 1. The unknown name
  // leaves nothing behind, so both forms end in a bare "+".
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"rel(\"Freq.\") * -2 + \"Missing\""));
  ASSERT_EQ(handler.FormulaCount(), 1);
  EXPECT_EQ(handler.Original_Strings[0], u"rel(1)*-2+");
  // In the parse form the function name shrinks to one character, and the negated 2 becomes (0-2)
  // so that left-to-right working cannot split it.
  EXPECT_EQ(handler.Translated_Strings[0], u"\x1B(1)*(0-2)+");
  EXPECT_TRUE(handler.NewStringAdded);
}

TEST_F(ParserTest, ParseErrorsCarryTheirNumbers) {
  struct Case {
    const char16_t* translated;
    int number;
    const char* message;
  } cases[] = {
      {u"(1+2", 1, "(1+2 won't work\rmissing bracket"},
      {u"1+a", 2, "1+a won't work\rinvalid character"},
      {u"3..4", 3, "3..4 won't work\rinvalid number"},
      {u"1;x", 3, "1;x won't work\rinvalid number"},
      {u";5", 3, ";5 won't work\rinvalid number"},
      {u"(3)(4)", 4, "(3)(4) won't work\roperator expected"},
      {u"2 3", 2, "2 3 won't work\rinvalid character"},
      {u"*3", 5, "*3 won't work\rnumber expected"},
  };
  for (const auto& c : cases) {
    TParseFormulaHandler handler;
    // Filling both lists by hand bypasses translation, so the parser meets exactly this text. The
    // two lists run in parallel and must grow together.
    handler.Original_Strings.push_back(c.translated);
    handler.Translated_Strings.push_back(c.translated);
    TableSource none{{}};
    // The handler answers 1 and stays faulty ...
    EXPECT_EQ(handler.GetParsedValue(0, none, 0, 0), 1);
    EXPECT_TRUE(handler.faulty);
    // ... because building the tree raised the numbered error.
    TParseFormulaHandler fresh;
    fresh.Original_Strings.push_back(c.translated);
    fresh.Translated_Strings.push_back(c.translated);
    (void)fresh.GetParsedValue(0, none, 0, 0);
    // GetParsedValue turns a parse error into the answer 1, so the number and message can be seen
    // only by building the tree directly.
    TSubParse sub(&fresh, c.translated, TValue_Ref::TGeneralValue);
    try {
      (void)sub.BuildTree(0);
      ADD_FAILURE() << c.message;
    } catch (const EParseError& e) {
      EXPECT_EQ(e.ErrorNumber(), c.number) << c.message;
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ParserTest, UnclosedQuoteRaisesErrorSevenWithTheRest) {
  TParseFormulaHandler handler;
  try {
    // Unlike the errors above, this one leaves Translate_A_String itself as an exception. The
    // handler becomes faulty, yet no formula is stored.
    handler.Translate_A_String(headings_, u"1+\"Freq.");
    FAIL();
  } catch (const EParseError& e) {
    EXPECT_EQ(e.ErrorNumber(), 7);
    EXPECT_STREQ(e.what(), "1+\"Freq. won't work\r - \"Freq. - quotes are for column names only");
  }
  EXPECT_TRUE(handler.faulty);
  EXPECT_EQ(handler.FormulaCount(), 0);
}

TEST_F(ParserTest, OneFaultyFormulaMakesEveryFormulaAnswerOne) {
  TParseFormulaHandler handler;
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"1+1"));
  // Translation accepts the unknown letter; the error appears only when the formula is evaluated.
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"1+x"));
  // The order matters: formula 0 gives its true value 2 here, then formula 1 fails, and after that
  // formula 0 answers 1 as well.
  EXPECT_EQ(handler.GetParsedValue(0, source_, 0, 0), 2);
  EXPECT_EQ(handler.GetParsedValue(1, source_, 0, 0), 1);
  EXPECT_EQ(handler.GetParsedValue(0, source_, 0, 0), 1);
  EXPECT_EQ(handler.GetParsedValue(5, source_, 0, 0), 1);  // no such formula
}

TEST_F(ParserTest, MathsErrorsRaiseWithoutMakingTheHandlerFaulty) {
  // Each of these parses well and fails only in the arithmetic; exp(100000) is beyond the range of
  // long double. Such an error reaches the caller with number 0, where a parse error would have
  // given the answer 1.
  for (const char16_t* f : {u"1/0", u"sqrt(0-1)", u"log(0)", u"exp(100000)"}) {
    TParseFormulaHandler handler;
    ASSERT_TRUE(handler.Translate_A_String(headings_, f));
    try {
      handler.GetParsedValue(0, source_, 0, 0);
      ADD_FAILURE();
    } catch (const EParseError& e) {
      EXPECT_EQ(e.ErrorNumber(), 0);
      EXPECT_STREQ(e.what(), "maths error");
    }
    EXPECT_FALSE(handler.faulty);
  }
}

TEST_F(ParserTest, FormulasBeyondTheLimitAreRefusedNotCut) {
  WideString longest = u"1";
  while (longest.size() < kMaxFormulaLength) longest += u"+1";  // 255 characters
  WideString too_long = longest + u"+1";
  // Short when typed, too long once each negation is bracketed.
  WideString grows = u"1";
  // Typed, this is 1 + 80*3 = 241 characters, within the limit. Each "*-1" becomes "*(0-1)", so
  // the parse form would need 1 + 80*6 = 481.
  for (int i = 0; i < 80; ++i) grows += u"*-1";

  TParseFormulaHandler handler;
  EXPECT_TRUE(handler.Translate_A_String(headings_, longest));
  EXPECT_FALSE(handler.Translate_A_String(headings_, too_long));
  EXPECT_FALSE(handler.Translate_A_String(headings_, grows));
  // The accepted formula came first, so a false flag here shows that a refusal clears it.
  EXPECT_FALSE(handler.NewStringAdded);
  ASSERT_EQ(handler.FormulaCount(), 1);
  // The longest formula is a 1 followed by 127 times "+1", which makes 128.
  EXPECT_EQ(handler.GetParsedValue(0, source_, 0, 0), 128);
}

// Cumulative sums: the sum of the column from row 0 down to the row, equal
// bit for bit to adding the values in row order.
TEST(ParserCumulative, SumDownToTheRowMatchesADirectSum) {
  std::vector<long double> values(250);
  // Most of these values have no exact binary form, so adding them in another order could change
  // the last bits and fail the exact comparison below.
  for (int i = 0; i < 250; ++i) values[i] = 0.1L * i + 1.0L / (i + 3);
  // The same values fill column 0 because that column gives the row count of 250.
  TableSource source{{values, values}};
  TGridHeaderList headings = SmallHeadings();
  TParseFormulaHandler handler;
  ASSERT_TRUE(handler.Translate_A_String(headings, u"relC(\"Freq.\")"));
  // Row 400 lies past the end and must give the sum of all 250 rows, hence the min in the direct
  // sum.
  for (int row : {0, 1, 99, 224, 225, 249, 400}) {
    long double direct = 0;
    for (int i = 0; i <= std::min(row, 249); ++i) direct += values[i];
    EXPECT_EQ(handler.GetParsedValue(0, source, row, 0), direct) << row;
  }
  // Rows are read once, in order, however often the column is summed.
  const int reads = source.reads;
  // Seven sums have been asked for by now, yet each of the 250 rows was read a single time.
  EXPECT_EQ(reads, 250);
  handler.GetParsedValue(0, source, 249, 0);
  EXPECT_EQ(source.reads, reads);
}

TEST(ParserCumulative, ColumnOfOnesAndInvalidation) {
  TableSource source{{std::vector<long double>(50, 1), std::vector<long double>(50, 1)}};
  TGridHeaderList headings = SmallHeadings();
  TParseFormulaHandler handler;
  ASSERT_TRUE(handler.Translate_A_String(headings, u"relC(\"Freq.\")"));
  for (int r : {0, 9, 49}) EXPECT_EQ(handler.GetParsedValue(0, source, r, 0), r + 1);
  // A row before the first sums nothing.
  EXPECT_EQ(handler.GetParsedValue(0, source, -1, 0), 0);

  source.columns_[1][0] = 100;  // an edit the list has not yet announced
  // Still 50, the sum of fifty ones: the stored sums are used and the edit goes unseen until they
  // are invalidated. Then it is 100 + 49 = 149.
  EXPECT_EQ(handler.GetParsedValue(0, source, 49, 0), 50);
  handler.InvalidateCumulativeCache();
  EXPECT_EQ(handler.GetParsedValue(0, source, 49, 0), 149);

  source.columns_[1].push_back(1);  // a change of row count resets itself
  // Column 0 must grow too, since RowCount looks there. With 51 rows the sum is 149 + 1 = 150,
  // without a call to invalidate.
  source.columns_[0].push_back(1);
  EXPECT_EQ(handler.GetParsedValue(0, source, 50, 0), 150);
}

// Formula block: int32 count, translated then typed formulas as short strings.
TEST_F(ParserTest, StreamGoldenBytesAndRoundTrip) {
  TParseFormulaHandler handler;
  TMemoryStream empty;
  // With no formulas the answer is false, but the zero count is still written.
  EXPECT_FALSE(handler.SaveToStream(empty));
  EXPECT_EQ(empty.Bytes(), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  ASSERT_TRUE(handler.Translate_A_String(headings_, u"sqrt(4)"));
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"2*-3"));
  TMemoryStream stream;
  EXPECT_TRUE(handler.SaveToStream(stream));
  // The count is four bytes, low byte first, and each string starts with its length in one byte.
  // The function name is a single byte in the parse form, so "sqrt(4)" takes 4 characters there
  // and 7 as typed.
  const std::vector<std::uint8_t> golden = {
      2, 0, 0, 0,
      4, 0x15, '(', '4', ')',
      7, '2', '*', '(', '0', '-', '3', ')',
      7, 's', 'q', 'r', 't', '(', '4', ')',
      4, '2', '*', '-', '3'};
  EXPECT_EQ(stream.Bytes(), golden);

  TParseFormulaHandler read;
  // Writing left the position at the end, so it must go back before the read.
  stream.SetPosition(0);
  EXPECT_TRUE(read.ReadFromStream(stream));
  EXPECT_EQ(read.Original_Strings, handler.Original_Strings);
  EXPECT_EQ(read.Translated_Strings, handler.Translated_Strings);
  EXPECT_FALSE(read.NewStringAdded);
  EXPECT_EQ(read.GetParsedValue(0, source_, 0, 0), 2);
  EXPECT_EQ(read.GetParsedValue(1, source_, 0, 0), -6);
}

TEST_F(ParserTest, StoredFormulasKeepTheirMeaning) {
  // A formula stored with a "0" before a negating minus reads as it was.
  TMemoryStream stream(std::vector<std::uint8_t>{1, 0, 0, 0, 5, '2', '*', '0', '-', '3',
                                                 4, '2', '*', '-', '3'});
  TParseFormulaHandler handler;
  ASSERT_TRUE(handler.ReadFromStream(stream));
  // The stored parse form 2*0-3 is evaluated as it stands: 2*0 is 0, less 3 is -3. Translating the
  // typed 2*-3 afresh would give -6, so reading must not do that.
  EXPECT_EQ(handler.GetParsedValue(0, source_, 0, 0), -3);
}

TEST(ParserStream, BadCountsFailTheRead) {
  // In turn: a count of -1, a count of 1073741824 with a single string behind it, and a string
  // that claims 3 characters but has one. Each read must throw and leave no formulas in the
  // handler.
  for (std::vector<std::uint8_t> bytes : {std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF},
                                          std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x40, 1, '1'},
                                          std::vector<std::uint8_t>{1, 0, 0, 0, 3, '1'}}) {
    TMemoryStream stream(bytes);
    TParseFormulaHandler handler;
    EXPECT_THROW(handler.ReadFromStream(stream), EReadError);
    EXPECT_EQ(handler.FormulaCount(), 0);
  }
}

TEST_F(ParserTest, MatchToRemovesFormulasOfExtraColumns) {
  TParseFormulaHandler handler;
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"1+1"));
  ASSERT_TRUE(handler.Translate_A_String(headings_, u"2+2"));
  TGridHeaderList extra = SmallHeadings();
  grid_head_type32 computed;
  // The caption equals the typed formula, and together with the computed flag this marks "1+1" for
  // removal.
  computed.caption = u"1+1";
  computed.SetComputedColumn(true);
  extra.AddOne(computed);
  grid_head_type32 plain;
  plain.caption = u"2+2";  // not an extra column: its formula stays
  extra.AddOne(plain);
  // Set beforehand so that the check after the call proves MatchTo clears this global.
  Global_Update_Parser = true;
  handler.MatchTo(extra);
  EXPECT_FALSE(Global_Update_Parser);
  ASSERT_EQ(handler.FormulaCount(), 1);
  EXPECT_EQ(handler.Original_Strings[0], u"2+2");
  // The value 4 shows that the parse form moved down to index 0 together with its typed form.
  EXPECT_EQ(handler.GetParsedValue(0, source_, 0, 0), 4);
}

}  // namespace
}  // namespace cv7
