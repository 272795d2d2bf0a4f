// Two hundred generated workbooks read by the peers: msoffcrypto-tool
// (deciphering the half written with a password) and xlrd must find every
// value that was written. The books are made so that formatting runs of
// shared strings meet the end of the SST record at every offset, and hold
// formulas of every operator and of every function of the table, each
// with its known result as the cached value.
//
// With CV7_XLS_PEER_DIR set, the books and their manifest are written
// there and kept (bench/xls_peers.sh hands them to gnumeric and
// LibreOffice); otherwise they live in a temporary folder for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/formula_functions.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_strings.h"
#include "spreadsheet/xls_writer.h"
#include "tests/spreadsheet/python_peer.h"
#include "tests/spreadsheet/xls_test_support.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// The peers' report must hold the text "200 books", so this count and that text change together.
// It is also four times the 50 filler lengths of MakeBoundary, so each length is met twice with an
// 8-bit rich text and twice with a 16-bit one.
constexpr int kBooks = 200;

// A formula with the result every spreadsheet program computes for it.
struct KnownFormula {
  // Starts with '=', as the name search in EveryFunctionOfTheTableIsCalled expects.
  const char* text;
  char kind;  // 'n' number, 't' text, 'b' truth value
  // For kind 'b' this is 1 or 0; for kind 't' it is 0 and not used.
  double number;
  // Null unless kind is 't'; MakeFormulas builds a string from it only in that case.
  const char16_t* text_result;
  // True for NOW and TODAY, whose results here are arbitrary cached serials that a recalculating
  // peer would replace.
  bool is_volatile;
};

// The data the formulas read: a table on the sheet "Data", with a header
// row and a criteria range at E1:E2; and the numbers 1 to 4 at M1:M4 of
// the sheet holding the formulas.
const std::vector<KnownFormula>& Formulas() {
  // An entry's place in the list is also its row on the sheet. The results that read Data follow
  // from MakeData: A2:A5 hold 1 to 4 and B2:B5 hold 10 to 40, so SUMPRODUCT gives 10 + 40 + 90 +
  // 160 = 300, SUMX2MY2 gives (1 - 9) + (4 - 16) = -20, and DSUM with n > 2 gives 30 + 40 = 70.
  // Changing a value there changes the results here.
  static const std::vector<KnownFormula> formulas = {
      // The operators.
      {"=(1+2)*3", 'n', 9, nullptr, false},
      {"=10-4", 'n', 6, nullptr, false},
      {"=7/2", 'n', 3.5, nullptr, false},
      {"=1<2", 'b', 1, nullptr, false},
      {"=2<=2", 'b', 1, nullptr, false},
      {"=3=4", 'b', 0, nullptr, false},
      {"=5>=6", 'b', 0, nullptr, false},
      {"=5>4", 'b', 1, nullptr, false},
      {"=1<>1", 'b', 0, nullptr, false},
      {"=\"ab\"&\"cd\"", 't', 0, u"abcd", false},
      {"=SUM((M1):M4)", 'n', 10, nullptr, false},
      {"=-3+1", 'n', -2, nullptr, false},
      {"=+5", 'n', 5, nullptr, false},
      {"=TRUE()", 'b', 1, nullptr, false},
      {"=FALSE()", 'b', 0, nullptr, false},
      // The functions of the table.
      {"=IF(1>0,2,3)", 'n', 2, nullptr, false},
      {"=ISERROR(1/0)", 'b', 1, nullptr, false},
      {"=AND(TRUE,FALSE)", 'b', 0, nullptr, false},
      {"=OR(TRUE,FALSE)", 'b', 1, nullptr, false},
      {"=NOT(FALSE)", 'b', 1, nullptr, false},
      {"=COUNT(Data!$A$2:$A$5)", 'n', 4, nullptr, false},
      {"=SUM(1,2,3)", 'n', 6, nullptr, false},
      {"=AVERAGE(2,4)", 'n', 3, nullptr, false},
      {"=MIN(3,1,2)", 'n', 1, nullptr, false},
      {"=MAX(3,1,2)", 'n', 3, nullptr, false},
      {"=ROW(Data!$A$3)", 'n', 3, nullptr, false},
      {"=COLUMN(Data!$B$1)", 'n', 2, nullptr, false},
      {"=NPV(1,2)", 'n', 1, nullptr, false},
      {"=STDEV(2,4)", 'n', std::sqrt(2.0), nullptr, false},
      {"=PRODUCT(2,3,4)", 'n', 24, nullptr, false},
      {"=SUMPRODUCT(Data!$A$2:$A$5,Data!$B$2:$B$5)", 'n', 300, nullptr, false},
      {"=FREQUENCY(Data!$A$2:$A$5,2)", 'n', 2, nullptr, false},
      {"=SUMSQ(1,2)", 'n', 5, nullptr, false},
      {"=SUMX2MY2(Data!$A$2:$A$3,Data!$A$4:$A$5)", 'n', -20, nullptr, false},
      {"=SUMX2PY2(Data!$A$2:$A$3,Data!$A$4:$A$5)", 'n', 30, nullptr, false},
      {"=SUMXMY2(Data!$A$2:$A$3,Data!$A$4:$A$5)", 'n', 8, nullptr, false},
      {"=SUMIF(Data!$A$2:$A$5,\">2\")", 'n', 7, nullptr, false},
      {"=SIN(0)", 'n', 0, nullptr, false},
      {"=COS(0)", 'n', 1, nullptr, false},
      {"=TAN(0)", 'n', 0, nullptr, false},
      {"=ATAN(1)", 'n', std::atan(1.0), nullptr, false},
      {"=SQRT(16)", 'n', 4, nullptr, false},
      {"=EXP(0)", 'n', 1, nullptr, false},
      {"=LN(1)", 'n', 0, nullptr, false},
      {"=LOG10(1000)", 'n', 3, nullptr, false},
      {"=ABS(-5)", 'n', 5, nullptr, false},
      {"=INT(2.7)", 'n', 2, nullptr, false},
      {"=SIGN(-3)", 'n', -1, nullptr, false},
      {"=ROUND(2.5,0)", 'n', 3, nullptr, false},
      {"=LOOKUP(3,Data!$A$2:$A$5,Data!$B$2:$B$5)", 'n', 30, nullptr, false},
      {"=INDEX(Data!$B$2:$B$5,2)", 'n', 20, nullptr, false},
      {"=REPT(\"ab\",3)", 't', 0, u"ababab", false},
      {"=MID(\"abcdef\",2,3)", 't', 0, u"bcd", false},
      {"=LEN(\"hello\")", 'n', 5, nullptr, false},
      {"=VALUE(\"12\")", 'n', 12, nullptr, false},
      {"=MOD(7,3)", 'n', 1, nullptr, false},
      {"=DSUM(Data!$A$1:$C$5,\"m\",Data!$E$1:$E$2)", 'n', 70, nullptr, false},
      {"=VAR(2,4)", 'n', 2, nullptr, false},
      {"=DATE(2020,1,2)", 'n', 43832, nullptr, false},
      {"=TIME(12,0,0)", 'n', 0.5, nullptr, false},
      {"=DAY(43832)", 'n', 2, nullptr, false},
      {"=MONTH(43832)", 'n', 1, nullptr, false},
      {"=YEAR(43832)", 'n', 2020, nullptr, false},
      {"=WEEKDAY(43832)", 'n', 5, nullptr, false},
      {"=HOUR(0.75)", 'n', 18, nullptr, false},
      {"=MINUTE(TIME(1,30,0))", 'n', 30, nullptr, false},
      {"=SECOND(TIME(1,2,3))", 'n', 3, nullptr, false},
      {"=NOW()", 'n', 45000.5, nullptr, true},
      {"=HLOOKUP(\"m\",Data!$A$1:$C$5,3,FALSE)", 'n', 20, nullptr, false},
      {"=VLOOKUP(3,Data!$A$2:$C$5,2,FALSE)", 'n', 30, nullptr, false},
      {"=LOWER(\"AbC\")", 't', 0, u"abc", false},
      {"=UPPER(\"abc\")", 't', 0, u"ABC", false},
      {"=PROPER(\"hello world\")", 't', 0, u"Hello World", false},
      {"=LEFT(\"abcdef\",2)", 't', 0, u"ab", false},
      {"=RIGHT(\"abcdef\",2)", 't', 0, u"ef", false},
      {"=TRIM(\"  a  b \")", 't', 0, u"a b", false},
      {"=REPLACE(\"abcdef\",2,3,\"X\")", 't', 0, u"aXef", false},
      {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", 't', 0, u"a-b+c", false},
      {"=ISERR(1/0)", 'b', 1, nullptr, false},
      {"=ISTEXT(\"a\")", 'b', 1, nullptr, false},
      {"=ISNUMBER(1)", 'b', 1, nullptr, false},
      {"=ISBLANK(Data!$Z$100)", 'b', 1, nullptr, false},
      {"=COUNTA(1,\"a\")", 'n', 2, nullptr, false},
      {"=TRUNC(2.7)", 'n', 2, nullptr, false},
      {"=ROUNDUP(2.1,0)", 'n', 3, nullptr, false},
      {"=ROUNDDOWN(2.9,0)", 'n', 2, nullptr, false},
      {"=TODAY()", 'n', 45000, nullptr, true},
      {"=FLOOR(7,2)", 'n', 6, nullptr, false},
      {"=CEILING(7,2)", 'n', 8, nullptr, false},
      {"=CONCATENATE(\"a\",\"b\",\"c\")", 't', 0, u"abc", false},
      {"=SUBTOTAL(9,Data!$A$2:$A$5)", 'n', 10, nullptr, false},
      {"=COUNTBLANK(Data!$Z$1:$Z$3)", 'n', 3, nullptr, false},
  };
  return formulas;
}

// ---- The manifest (JSON) ----------------------------------------------------

std::string JsonText(WideView text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // An escape is six characters and the closing zero, 7 of the 8 bytes, because a 16-bit unit
      // never needs more than four hex digits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

// Seventeen significant digits are enough for a reader to get back the very same double, so the
// peers need no tolerance for the printing. Infinity and NaN would not come out as JSON; the books
// hold neither.
std::string JsonNumber(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// One expected cell: kind t (text), n (number), d (date serial), b (truth
// value); a formula cell carries its text and whether peers may compute
// another value (NOW, TODAY).
struct Expected {
  // The formula and the volatile mark are filled in afterwards, for formula cells only; an empty
  // formula means a plain value.
  Expected(int r, int c, char k, double n = 0, WideString t = {})
      : row(r), column(c), kind(k), number(n), text(std::move(t)) {}
  int row, column;
  char kind;
  double number;
  WideString text;
  std::string formula;
  bool is_volatile = false;
  // Gives an array of row, column, kind, value, formula or null, and the volatile mark. The first
  // formula of the table becomes [0,10,"n",9,"=(1+2)*3",false]. Truth values go out as the numbers
  // 1 and 0.
  std::string Json() const {
    std::string out = "[" + std::to_string(row) + "," + std::to_string(column) + ",\"" + kind + "\",";
    out += kind == 't' ? JsonText(text) : JsonNumber(number);
    out += "," + (formula.empty() ? std::string("null") : JsonText(AnsiToWide(formula)));
    return out + (is_volatile ? ",true]" : ",false]");
  }
};

// ---- The books ----------------------------------------------------------------

class BookMaker {
 public:
  // Each book has its own seed (1 for book 0, 7920 for book 1), so a failing book can be made
  // again without the ones before it. Its content depends on the order of the draws: one more Pick
  // anywhere changes all that follows in that book.
  explicit BookMaker(int index) : index_(index), rng_(static_cast<std::uint32_t>(7919 * index + 1)) {}

  // The length must be at least 1, since the first and last characters are looked at without a
  // check.
  WideString Text(std::size_t length, bool wide) {
    // '^' and '%' among them: as cell texts they are only characters.
    static const std::u16string narrow = u"abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789.,;:!?'\"^%&()-+*/=<>\u00e9\u00fc\u00df";
    static const std::u16string wide_set = u"\u03b1\u03b2\u03b3\u0416\u0449\u4e2d\u6587\u20ac\u2013\u0101\u00e9 ";
    WideString t;
    for (std::size_t i = 0; i < length; ++i) {
      // About one character in three of a wide text comes from the wide set, so a short one may
      // still hold only 8-bit characters. Narrow texts skip that draw.
      const std::u16string& set = wide && Pick(3) == 0 ? wide_set : narrow;
      t += set[Pick(static_cast<int>(set.size()))];
    }
    // No blank ends: a peer's text export may trim them.
    if (t.front() == u' ') t.front() = u'x';
    // A text of one blank has already become "x" above, so this line then leaves it alone.
    if (t.back() == u' ') t.back() = u'y';
    return t;
  }

  // Runs over the text: "From-To(properties);" with 1 to 3 descriptors.
  std::string RichFormat(std::size_t length) {
    static const char* properties[] = {"style:b;", "style:i;", "style:u;", "color:0000FF;", "size:14;",
                                       "style:b;color:00A000;"};
    std::string format;
    std::size_t at = 1;
    const int descriptors = 1 + Pick(3);
    // Positions count from 1 and both ends belong to the run. Moving past the end of each run
    // keeps the runs in ascending order and apart: with length 10, a start at 3 and a draw of 5
    // give "3-8", and the next run starts at 9 or later.
    for (int d = 0; d < descriptors && at <= length; ++d) {
      const std::size_t from = at + static_cast<std::size_t>(Pick(3));
      // For a text of one character a first start of 2 or 3 ends the loop at once, and the format
      // is then an empty string.
      if (from > length) break;
      const std::size_t to = std::min(length, from + static_cast<std::size_t>(Pick(6)));
      format += std::to_string(from) + "-" + std::to_string(to) + "(" + properties[Pick(6)] + ");";
      at = to + 1;
    }
    return format;
  }

  // Gives 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Fills the workbook and, sheet by sheet in the same order, the list of what it must hold. There
  // are 2 to 4 ordinary sheets and then Data, so the boundary texts on the first sheet and the
  // formulas on the last ordinary one never share a sheet. The writers of cells also keep to
  // separate places: random cells use rows from 1 and columns 0 to 7, formulas use columns 10 and
  // 12.
  void Make(TWorkbook& workbook, std::vector<std::vector<Expected>>& expected, int& active) {
    const int sheets = 2 + index_ % 3;
    static const char16_t* names[] = {u"Sheet", u"Donn\u00e9es", u"\u0394\u03b5\u03b4", u"Calc x", u"Notes"};
    // The sheet the workbook came with goes, so that sheet s of the workbook is entry s of the
    // expected lists.
    workbook.Sheets().Clear();
    for (int s = 0; s < sheets; ++s)
      workbook.Sheets().Add(WideString(names[(s + index_) % 5]) + u" " + AnsiToWide(std::to_string(s)));
    // The formulas refer to this sheet by name. The others all end in a blank and their number, so
    // none can clash with it or with each other.
    workbook.Sheets().Add(u"Data");
    expected.assign(static_cast<std::size_t>(sheets + 1), {});
    MakeBoundary(workbook.Sheets().GetItem(0), expected[0]);
    for (int s = 0; s < sheets; ++s) MakeRandomCells(workbook.Sheets().GetItem(s), expected[static_cast<std::size_t>(s)]);
    MakeFormulas(workbook.Sheets().GetItem(sheets - 1), expected[static_cast<std::size_t>(sheets - 1)]);
    MakeData(workbook.Sheets().GetItem(sheets), expected[static_cast<std::size_t>(sheets)]);
    // Any sheet may be the active one, Data included. The loop below sets the mark on that sheet
    // and takes it off all others, so exactly one is selected.
    active = Pick(sheets + 1);
    for (int s = 0; s <= sheets; ++s) workbook.Sheets().GetItem(s).Selected = s == active;
  }

 private:
  // A long 8-bit text, then a rich text of 10 characters (four runs): the
  // length of the first moves the end of the SST record over every byte
  // of the second from book to book, 8-bit and 16-bit in turn.
  void MakeBoundary(TSheet& sheet, std::vector<Expected>& expected) {
    // Books 0 to 49 and 100 to 149 have the 8-bit rich text, the other hundred the 16-bit one.
    const bool wide = (index_ / 50) % 2 == 1;
    // The filler grows from 8168 characters to 8217, so the rich text starts one byte later in
    // each book. A BIFF8 record holds at most 8224 bytes of data. At index 0 the filler leaves 45
    // of them, enough for the whole rich text: 5 bytes of head, 10 or 20 of characters and 16 for
    // four runs make 31 or 41. As the filler grows, the end of the record moves back through the
    // runs, the characters and the head.
    const std::size_t filler = 8224 - 8 - 3 - 45 + static_cast<std::size_t>(index_ % 50);
    WideString first(filler, u'f');
    first[0] = static_cast<char16_t>(u'A' + index_ % 26);
    sheet.Cells().GetItem(0, 0).SetValue(first);
    expected.push_back({0, 0, 't', 0, first});
    WideString rich = wide ? WideString(u"\u03b1\u03b2\u03b3\u0416\u0449\u4e2d\u6587\u20ac\u2013\u0101")
                           : WideString(u"rich text!");
    // Varies the first character over three neighbours without changing the length, on which the
    // boundary sum depends.
    rich[0] = static_cast<char16_t>(rich[0] + index_ % 3);
    TCell cell = sheet.Cells().GetItem(0, 1);
    cell.SetValue(rich);
    // Two formatted stretches inside ten characters make four runs, starting at characters 2, 5, 7
    // and 10: each stretch begins one run, and the return to plain text begins another.
    cell.SetRichFormat("2-4(style:b;);7-9(style:i;);");
    expected.push_back({0, 1, 't', 0, rich});
  }

  void MakeRandomCells(TSheet& sheet, std::vector<Expected>& expected) {
    const int rows = 8 + Pick(16);
    // Row 0 is left out because the first sheet keeps its two boundary texts there.
    for (int r = 1; r <= rows; ++r) {
      for (int c = 0; c < 8; ++c) {
        // Out of 20 draws 8 give a text, 4 a fraction, 2 an integer, 3 a date and 2 a truth value.
        // The last, 19, sets nothing and expects nothing, which leaves gaps in the rows.
        const int kind = Pick(20);
        TCell cell = sheet.Cells().GetItem(r, c);
        if (kind < 8) {
          // One text in four may be up to 200 characters long, the others up to 30. The 1 added
          // keeps the length valid for Text.
          const std::size_t length = 1 + static_cast<std::size_t>(Pick(Pick(4) == 0 ? 200 : 30));
          WideString text = Text(length, Pick(3) == 0);
          cell.SetValue(text);
          // Half of the texts get runs. Expected has no place for them, so they are not compared
          // themselves; they matter because text after them can only be found if they are read at
          // their right length.
          if (Pick(2) == 0) cell.SetRichFormat(RichFormat(length));
          expected.push_back({r, c, 't', 0, text});
        } else if (kind < 12) {
          const double v = std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
          cell.SetValue(v);
          expected.push_back({r, c, 'n', v});
        } else if (kind < 14) {
          // Covers -1000000 to 1000000. Integers are expected as kind 'n' like fractions, since a
          // number read back need not keep its integer type.
          const auto v = static_cast<std::int32_t>(Pick(2000001)) - 1000000;
          cell.SetValue(v);
          expected.push_back({r, c, 'n', static_cast<double>(v)});
        } else if (kind < 17) {
          // Whole days and days with a time of day, after 1 March 1900.
          double days = 61 + Pick(60000);
          // A whole number of minutes, 720 / 1440 = 0.5 for noon; a draw of 0 leaves a whole day.
          // The 1900 date system counts a 29 February 1900 that never was as day 60, so programs
          // agree on serials only from 61 on, the lowest one drawn here.
          if (Pick(2) == 0) days += Pick(1440) / 1440.0;
          cell.SetValue(TDateValue{days});
          expected.push_back({r, c, 'd', days});
        } else if (kind < 19) {
          const bool v = Pick(2) == 0;
          cell.SetValue(v);
          expected.push_back({r, c, 'b', v ? 1.0 : 0.0});
        }
      }
    }
  }

  // Writes 1 to 4 into M1:M4 for the SUM with a range operator, then one formula a row down column
  // K. Each cell gets its formula and then its known result as the value, so a reader that does
  // not calculate still finds the right answer.
  void MakeFormulas(TSheet& sheet, std::vector<Expected>& expected) {
    for (int i = 0; i < 4; ++i) {
      sheet.Cells().GetItem(i, 12).SetValue(static_cast<double>(i + 1));
      expected.push_back({i, 12, 'n', static_cast<double>(i + 1)});
    }
    int row = 0;
    for (const KnownFormula& f : Formulas()) {
      TCell cell = sheet.Cells().GetItem(row, 10);
      cell.SetFormula(f.text);
      Expected e{row, 10, f.kind, f.number};
      // The kind decides the type of the cached value: a text, a truth value or a number. A truth
      // value stored as a number would fail SameValue, which asks for the type as well.
      if (f.kind == 't') {
        cell.SetValue(WideString(f.text_result));
        e.text = f.text_result;
      } else if (f.kind == 'b') {
        cell.SetValue(f.number != 0);
      } else {
        cell.SetValue(f.number);
      }
      e.formula = f.text;
      e.is_volatile = f.is_volatile;
      expected.push_back(e);
      ++row;
    }
  }

  // Lays out the table A1:C5 with the headers n, m and t, and the criteria n and >2 in E1:E2. No
  // random cells are put on this sheet, so column Z stays empty for ISBLANK and COUNTBLANK.
  static void MakeData(TSheet& sheet, std::vector<Expected>& expected) {
    const char16_t* header[] = {u"n", u"m", u"t"};
    for (int c = 0; c < 3; ++c) {
      sheet.Cells().GetItem(0, c).SetValue(WideString(header[c]));
      expected.push_back({0, c, 't', 0, header[c]});
    }
    sheet.Cells().GetItem(0, 4).SetValue(WideString(u"n"));
    expected.push_back({0, 4, 't', 0, u"n"});
    sheet.Cells().GetItem(1, 4).SetValue(WideString(u">2"));
    expected.push_back({1, 4, 't', 0, u">2"});
    // Rows count from 0 here, so r = 1 is row 2 in A1 terms and holds 1, 10 and "a"; r = 4 is row
    // 5 and holds 4, 40 and "d".
    for (int r = 1; r <= 4; ++r) {
      sheet.Cells().GetItem(r, 0).SetValue(static_cast<double>(r));
      sheet.Cells().GetItem(r, 1).SetValue(10.0 * r);
      const WideString t(1, static_cast<char16_t>(u'a' + r - 1));
      sheet.Cells().GetItem(r, 2).SetValue(t);
      expected.push_back({r, 0, 'n', static_cast<double>(r)});
      expected.push_back({r, 1, 'n', 10.0 * r});
      expected.push_back({r, 2, 't', 0, t});
    }
  }

  int index_;
  std::mt19937 rng_;
};

// Books with an even index have no password. The others get 1 to 15 characters between '!' and
// '~', all printable ASCII: index 1 gives length 2 and the offsets 31 and 48, which is "@Q".
WideString Password(int index) {
  if (index % 2 == 0) return {};
  WideString password;
  const int length = 1 + index % 15;
  for (int i = 0; i < length; ++i) password += static_cast<char16_t>(u'!' + (index * 31 + i * 17) % 94);
  return password;
}

// The value as the manifest gives it, for the read-back through the
// library's own reader.
bool SameValue(const TCellValue& value, const Expected& e) {
  // Texts are compared as 16-bit strings, so it does not matter whether the reader kept them in 8
  // bits.
  switch (e.kind) {
    case 't':
      return value.IsString() && value.AsWide() == e.text;
    case 'b':
      return value.IsBoolean() && std::get<bool>(value.Data()) == (e.number != 0);
    default:
      // Serves numbers and dates alike. The comparison is exact, because the file stores a double
      // whole.
      return !value.IsString() && !value.IsBoolean() && value.AsDouble() == e.number;
  }
}

class XlsPeerBooks : public test::XlsSettingsTest {};

TEST_F(XlsPeerBooks, EveryFunctionOfTheTableIsCalled) {
  std::set<std::u16string> called;
  for (const KnownFormula& f : Formulas()) {
    const std::string text = f.text;
    const std::size_t paren = text.find('(');
    // The name lies between '=' and the first parenthesis: "=IF(1>0,2,3)" gives "IF". A
    // parenthesis at position 1, as in "=(1+2)*3", has no name before it. Functions nested inside
    // another call are not counted, so each needs an entry of its own.
    if (paren != std::string::npos && paren > 1) called.insert(AnsiToWide(text.substr(1, paren - 1)));
  }
  // A function added to the table without a formula in Formulas() fails here. The entry for
  // user-defined functions stands for no fixed name and is passed over.
  for (const TXLSFunctionRec& f : XLSFunctions())
    if (f.Code != kUdfFunctionCode) {
      EXPECT_TRUE(called.count(std::u16string(f.Name)) > 0) << Utf16ToUtf8(f.Name);
    }
}

TEST_F(XlsPeerBooks, PowerAndPercentFormulasAreRefusedAndNothingIsSaved) {
  // The generator is used directly, without a distribution, so the fixed seed picks the same
  // formulas with every standard library.
  std::mt19937 rng(5);
  for (int i = 0; i < 50; ++i) {
    const KnownFormula& f = Formulas()[rng() % Formulas().size()];
    std::string text = f.text;
    // After a number or a closing parenthesis, or at the end.
    std::size_t at = text.size();
    // Each digit or closing parenthesis is taken with a chance of one in three and the last one
    // taken wins; if none is, the insertion stays at the end. "=10-4" can so become "=1^20-4" or
    // "=10-4^2".
    for (std::size_t p = 1; p < text.size(); ++p)
      if ((std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == ')') && rng() % 3 == 0) at = p + 1;
    text.insert(at, i % 2 == 0 ? "^2" : "%");
    TWorkbook workbook(1);
    workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetFormula(text);
    try {
      // The refusal must come from the constructor. No writer then exists, so there is nothing
      // that could save a file.
      TXLSWriter writer(workbook);
      ADD_FAILURE() << text;
    } catch (const EXLSError& e) {
      EXPECT_EQ(e.ErrorCode(), TXLSErrorCode::EXLS_BADFORMULA) << text;
    }
  }
}

TEST_F(XlsPeerBooks, TwoHundredBooksReadBackInTheLibraryAndThePeers) {
  // CV7_XLS_PEER_DIR keeps the books in a folder of one's choosing.
  const char* keep = std::getenv("CV7_XLS_PEER_DIR");
  TestFolder temporary("xls-peer-books");
  // A variable that is set but empty counts as not set, so the books go to the temporary folder.
  const std::filesystem::path folder =
      keep != nullptr && *keep != '\0' ? std::filesystem::path(keep) : temporary.Path();
  std::filesystem::create_directories(folder);
  std::string manifest = "{\"books\": [\n";
  int wrong = 0;
  for (int b = 0; b < kBooks; ++b) {
    TWorkbook workbook(1);
    std::vector<std::vector<Expected>> expected;
    int active = 0;
    BookMaker(b).Make(workbook, expected, active);
    char name[32];
    std::snprintf(name, sizeof name, "book%03d.xls", b);
    const WideString password = Password(b);
    {
      // Books without a password go through the same call with an empty one. The block ends the
      // writer's life before the file is read.
      TXLSWriter writer(workbook);
      writer.SaveAsProtected(folder / name, password);
    }
    // The library's own reader finds every value.
    TWorkbook read(0);
    TXLSReader(read).ReadFromFile(folder / name, password);
    EXPECT_EQ(read.Sheets().Count(), workbook.Sheets().Count()) << name;
    // Stops at the shorter of the two lists, since a missing sheet has already been reported by
    // the count above and cannot be asked for.
    for (std::size_t s = 0; s < expected.size() && static_cast<int>(s) < read.Sheets().Count(); ++s) {
      TCells& cells = read.Sheets().GetItem(static_cast<int>(s)).Cells();
      // The counter moves only on a mismatch. The first nine are reported with their place, the
      // rest only counted, so one broken record does not flood the output.
      for (const Expected& e : expected[s])
        if (!SameValue(cells.GetItem(e.row, e.column).Value(), e) && ++wrong < 10)
          ADD_FAILURE() << name << " sheet " << s << " cell " << e.row << "," << e.column;
    }
    manifest += b == 0 ? "" : ",\n";
    manifest += "{\"file\": " + JsonText(AnsiToWide(name)) +
                ", \"password\": " + (password.empty() ? std::string("null") : JsonText(password)) +
                ", \"active\": " + std::to_string(active) + ", \"sheets\": [";
    // The values come from the expected lists and not from the read-back, so the peers are judged
    // against what was put in.
    for (std::size_t s = 0; s < expected.size(); ++s) {
      manifest += (s == 0 ? "" : ", ") + std::string("{\"name\": ") +
                  JsonText(workbook.Sheets().GetItem(static_cast<int>(s)).Name()) + ", \"cells\": [";
      for (std::size_t i = 0; i < expected[s].size(); ++i) manifest += (i == 0 ? "" : ",") + expected[s][i].Json();
      manifest += "]}";
    }
    manifest += "]}";
  }
  manifest += "\n]}\n";
  // The unnamed stream closes at the end of this statement, so the manifest is complete on disk
  // before Python opens it.
  std::ofstream(folder / "manifest.json", std::ios::binary) << manifest;
  // Stands before the skip below, so the library's own reading is judged even on a machine without
  // the peers.
  EXPECT_EQ(wrong, 0);

  if (!test::Python3Has("xlrd") || !test::Python3Has("msoffcrypto")) {
    GTEST_SKIP() << "no xlrd or msoffcrypto-tool for /usr/bin/python3";
  }
  // The script gets only the path of the manifest, in which the books are named without their
  // folder.
  const test::PythonRun run =
      test::RunPython3File(CV7_TEST_DATA "/../spreadsheet/xls_peer_check.py", {(folder / "manifest.json").string()});
  EXPECT_TRUE(run.Succeeded()) << run.out;
  // Success alone would also be reported by a script that looked at no book; the count shows that
  // it went through all of them.
  EXPECT_NE(run.out.find("200 books"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace cv7
