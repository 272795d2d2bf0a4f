// The formula token decoder: BIFF8 parsed-expression tokens (ptgs, MS-XLS)
// of a FORMULA record or a data validation back to formula text such as
// SUM(A1:B2,'Sheet2'!C3) (no leading "="), and the store of the shared
// formulas (SHRFMLA) of the workbook being read.
//
// It reads what the formula compiler writes, unary plus and minus
// included, and the integer, attribute (space, if, goto, volatile, sum) and
// fixed-argument function tokens other producers write. Tokens the
// compiler could not write back (power, percent, union, intersection,
// error constants, arrays, ptgExp, ptgTbl) make Parse answer -1, so a
// formula read from a file never blocks a later save.
//
// Safety rules of this unit:
//   1. Every token's bytes are checked against the bytes left before they
//      are read; a cut token makes Parse answer -1.
//   2. An operator or function that finds too few texts on the stack, a
//      decode that leaves more than one text, an unknown function code and
//      a sheet, document or name index the link table lacks all make Parse
//      answer -1 with an empty Expression. Parse never raises.
//   3. A SHRFMLA body shorter than its fixed part is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/link_table.h"

namespace cv7 {

struct TXLSSharedFormula {
  std::uint16_t SheetIndex = 0;
  std::uint16_t rwFirst = 0, rwLast = 0;
  std::uint8_t colFirst = 0, colLast = 0;
  std::string BinaryData;
};

class TXLSSharedFormulas {
 public:
  // The body of a SHRFMLA record; false for one shorter than 10 bytes.
  bool AddSharedFormula(std::uint16_t sheet_index, std::string_view body);
  // The tokens of the first shared formula of that sheet holding the cell,
  // or empty.
  std::string GetSharedFormulaData(std::uint16_t sheet_index, int row, int column) const;
  int Count() const { return static_cast<int>(formulas_.size()); }
  void Clear() { formulas_.clear(); }

 private:
  std::vector<TXLSSharedFormula> formulas_;
};

class TPtgParser {
 public:
  explicit TPtgParser(const TXLSLinkTable& link_table) : links_(link_table) {}

  // 0 with the text in Expression(), or -1. With bit 3 of flags (the
  // FORMULA record's shared flag) the shared formula holding the cell is
  // decoded instead of data, when there is one.
  int Parse(std::uint16_t sheet_index, std::uint16_t row, std::string_view data, std::uint16_t flags,
            std::uint8_t column);
  const WideString& Expression() const { return expression_; }
  TXLSSharedFormulas& SharedFormulas() { return shared_; }

 private:
  const TXLSLinkTable& links_;
  TXLSSharedFormulas shared_;
  WideString expression_;
};

}  // namespace cv7
