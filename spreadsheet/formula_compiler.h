// The formula compiler: formula text (=SUM(A1:B2,Sheet2!C3)) to BIFF8
// parsed-expression tokens (ptgs, MS-XLS) in reverse Polish order.
// References, sheets and names are resolved through the workbook's link
// table, which gains the documents, sheets, names and extern-sheet items a
// formula needs.
//
// The text is cut into tokens as the library always did (separators are
// the operators and the argument separator of XLSSettings(); a reference
// such as A1:B2 or Sheet1!A1:B2 is one token; "" inside a string constant
// is one quote), then parsed by recursive descent with these levels, each
// left-associative, tightest first:
//   ":"  >  unary "+" "-"  >  "*" "/"  >  "+" "-"  >  "&"  >  = <> < <= > >=
// A "+" or "-" is unary wherever an operand is expected (first, after an
// operator, "(" or an argument separator). An empty argument inside a call
// is the missing-argument token. TRUE() and FALSE() are the truth value
// followed by a parenthesis token. References are resolved only once the
// whole text has parsed, in text order.
//
// Built in are only the 78 worksheet functions of the function table
// (formula_functions.h); any other name called like a function (=MYFN(1),
// also a worksheet function missing from the table such as =PI()) is an
// add-in call: the name is an external name of the add-in document and the
// call is the "<UDF>" function with the name as first argument, which a
// spreadsheet program evaluates only when it knows such an add-in.
// There are no power, percent, union or intersection operators: a text
// holding "^" or "%" outside a string or quoted name is refused.
//
// Failures: any malformed text (unbalanced parentheses, an operator without
// an operand, an argument separator outside a call or ending the text, an
// unterminated string or quoted name, nesting deeper than 200), a reference
// the link table cannot read, a string constant of 256 bytes or more, "^"
// or "%" outside quotes, or a call of something that is not a function
// (nor an add-in name) raises EXLSError
// EXLS_BADFORMULA with the message "Invalid formula. " and the formula text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base_types.h"
#include "spreadsheet/link_table.h"

namespace cv7 {

class TXLSFormulaParser {
 public:
  explicit TXLSFormulaParser(TXLSLinkTable& link_table) : links_(link_table) {}

  // Empty bytes for an empty text or "=" alone.
  std::string Parse(WideView formula);
  // Relative references become offsets from the base cell (ptgRefN,
  // ptgAreaN); 3-D references are never adjusted.
  std::string ParseForSharedFormula(WideView formula, std::uint16_t base_row, std::uint8_t base_column);

 private:
  std::string Compile(WideView formula, bool shared, std::uint16_t base_row, std::uint8_t base_column);
  TXLSLinkTable& links_;
};

}  // namespace cv7
