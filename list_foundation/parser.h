// Formulas of computed columns.
//
// A user adds a computed column to a result list by typing a formula over the
// list's columns. The list's TParseFormulaHandler keeps the formulas as typed
// and in their translated (parse) form, and evaluates one formula for one row
// on request: the tree is built from the translated text, evaluated and
// freed again, so formulas cost no memory between evaluations.
//
// Formula language. Numbers, the operators + - * / (also the signs for
// multiply and divide) and brackets ( ) or [ ]; a column is named by its
// caption in double quotes. Operators have no precedence: a formula is worked
// out strictly from left to right (2+3*4 gives 20), grouping only by
// brackets. A leading minus negates the operand that follows it. Functions
// (the words of maths_functions) apply to the operand that follows them:
//   pi          3.14159...
//   relC(c)     sum of column c from row 0 down to the current row
//   sqrt exp sin cos log sqr   square root, e to the x, sine, cosine (radians),
//               natural logarithm, square
//   rel(c)      column c in the current row
//   abs(c;r)    column c in row r (an absolute row)
// A number "c;r" is column c at row r; "c;C" is column c at the current row.
//
// Translated form: column names are replaced by column numbers, spaces
// removed, the signs replaced by their ASCII operators, each function name by
// one character (codes 19 to 28 in maths_functions order), and a negating
// minus turned into a subtraction from 0: "(0-x)" after an operator, "0-x"
// at the start or after "(". Formulas and their translations are at most
// kMaxFormulaLength characters; longer ones are refused.
//
// Formula stream (inside a list stream): int32 n, then n translated formulas,
// then n typed formulas, each a ShortString in the system code page. n is 0
// when there are no formulas.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

class TGridHeaderList;

// The cells of a list as formulas read them. The list implements it; a
// formula never sees the list itself.
class IFormulaDataSource {
 public:
  virtual ~IFormulaDataSource() = default;
  // The numeric value of a cell (true column, row).
  virtual long double NumericalData(int col, int row) = 0;
  // Number of rows.
  virtual int RowCount() = 0;
  // Lists whose cells change meaning with their mode answer a different
  // number per mode; cumulative sums are kept apart per number.
  virtual std::int32_t CumulativeDistinguisher() { return 1; }
};

enum UnOpType : std::uint8_t { uErr, uNeg, uExp, uSqrt, uSqr, uSin, uCos, uLog, uRel, uRelC, uAbs };
enum binOpType : std::uint8_t { bErr, bAdd, bSub, bMul, bDiv, bUnary };

// Class of the value nodes a tree is built with: plain values, or values
// that can stand for a cell (column, row) of the list.
enum class TValue_Ref : std::uint8_t { TValuNode, TGeneralValue };

// Parse errors: 1 missing bracket, 2 invalid character, 3 invalid number,
// 4 operator expected, 5 number expected, 6 bad expression, 7 quotes used
// for anything but a column name. 0 is a maths error while evaluating.
class EParseError : public Exception {
 public:
  EParseError(const std::string& message, int error_number)
      : Exception(message), error_number_(error_number) {}
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

// The function names, in code order (code 19 + index). A name is replaced
// before every later one, so a name may contain a later name ("relC" holds
// "rel") but never an earlier one.
extern const std::array<std::u16string_view, 10> maths_functions;
inline constexpr char16_t kFirstFunctionCode = 19;  // pi
inline constexpr char16_t kLastFunctionCode = 28;   // abs

// Set when the user deleted a computed column; MatchTo clears it.
extern bool Global_Update_Parser;

inline constexpr std::size_t kMaxFormulaLength = 255;

// Sums of columns down to a row, kept per column in row order. The owning
// list calls Invalidate on every change of its rows or values (sort, edit,
// delete, zap, join, reading).
class TCumulativeCache {
 public:
  // The sum of column col over rows 0..row (clipped to the list); 0 for a
  // negative row. Equal, bit for bit, to adding the values in row order.
  long double SumTo(IFormulaDataSource& list, int col, int row);
  void Invalidate() { prefix_.clear(); }

 private:
  struct Column {
    int row_count = 0;
    std::vector<long double> sums;  // sums[i] = value(0) + ... + value(i)
  };
  std::map<std::pair<std::int32_t, int>, Column> prefix_;  // (distinguisher, col)
};

// What a tree reads while it is evaluated.
struct TParseContext {
  IFormulaDataSource* list = nullptr;
  int row = 0;
  TCumulativeCache* cache = nullptr;
};

// Expression nodes.
class TNode {
 public:
  virtual ~TNode() = default;
  // The value of the cell this node stands for; 1 for nodes that stand for
  // no cell.
  virtual long double GetValueElsewhere(TParseContext& context, bool cumulative);
  virtual long double ValueOf(TParseContext& context);
};

class TValuNode : public TNode {
 public:
  TValuNode(long double v, std::int32_t r);
  long double ValueOf(TParseContext& context) override;
  std::int32_t col;  // the value rounded to the nearest integer, halves to even
  std::int32_t row;
  long double value;
};

// A value that can stand for the cell (col, row) of the list.
class TGeneralValue : public TValuNode {
 public:
  using TValuNode::TValuNode;
  long double GetValueElsewhere(TParseContext& context, bool cumulative) override;
};

class TUnOpNode : public TNode {
 public:
  TUnOpNode(UnOpType op, std::unique_ptr<TNode> branch);
  // Raises EParseError ("maths error") when the result is not finite.
  long double ValueOf(TParseContext& context) override;
  UnOpType Unop;
  std::unique_ptr<TNode> Branch;
};

class TBinOpNode : public TNode {
 public:
  TBinOpNode(binOpType op, std::unique_ptr<TNode> left, std::unique_ptr<TNode> right);
  // Raises EParseError ("maths error") when the result is not finite.
  long double ValueOf(TParseContext& context) override;
  binOpType Binop;
  std::unique_ptr<TNode> Left;
  std::unique_ptr<TNode> Right;
};

class TParseFormulaHandler;

// One translated formula and, while it is evaluated, its tree.
class TSubParse {
 public:
  TSubParse(TParseFormulaHandler* boss, WideString the_string, TValue_Ref tvref);
  // Builds the tree (parse errors go to the handler's ReportError).
  std::unique_ptr<TNode> BuildTree(int current_row) const;

  TParseFormulaHandler* Boss;
  WideString TheString;
  TValue_Ref TVRef;
};

class TParseFormulaHandler {
 public:
  TParseFormulaHandler() = default;

  // Translates and stores a typed formula; answers whether a formula was
  // added. A formula (typed or translated) longer than kMaxFormulaLength is
  // refused (false, nothing stored). A quote without its closing quote
  // raises parse error 7.
  bool Translate_A_String(const TGridHeaderList& headings, WideView typed);
  // Replaces each quoted column name by the original column number of the
  // first heading with that caption; a name holding "#" keeps its text
  // without the "#"; a name that matches no caption is dropped.
  void TranslateColumnReferences(const TGridHeaderList& headings, WideString& text);

  // Evaluates formula `which` for row r. 1 when the handler is faulty, the
  // formula does not exist or its text has a parse error (the handler is
  // faulty from then on). A maths error (division by zero, square root or
  // logarithm out of range, overflow) raises EParseError.
  long double GetComputedValue(int which, IFormulaDataSource& list, TValue_Ref tvr, int r, int c);
  // The value of a computed column for a list: 1 when n is no formula.
  long double GetParsedValue(int n, IFormulaDataSource& list, int row, int true_col);

  // Formula stream. SaveToStream answers whether formulas were written.
  // ReadFromStream raises EReadError on a short stream or a negative or
  // oversized count; it answers true otherwise.
  bool SaveToStream(TStream& stream) const;
  bool ReadFromStream(TStream& stream);

  // Removes every formula whose typed text equals the caption of an extra
  // (user-defined) column of headings; clears Global_Update_Parser.
  void MatchTo(const TGridHeaderList& headings);

  // Raises the parse error n (1..7) for the formula in hand; marks the
  // handler faulty first.
  [[noreturn]] void ReportError(int n, WideView problem);

  // Forget every cumulative sum (the list's rows or values changed).
  void InvalidateCumulativeCache() { cache_.Invalidate(); }

  int FormulaCount() const { return static_cast<int>(Translated_Strings.size()); }
  // Clears the formulas (the faulty mark stays).
  void ClearFormulas();

  bool faulty = false;
  int current_string_num = 0;
  bool NewStringAdded = false;
  TValue_Ref TVRef = TValue_Ref::TValuNode;
  std::vector<WideString> Original_Strings;
  std::vector<WideString> Translated_Strings;

 private:
  std::vector<TSubParse> SubParseList;
  TCumulativeCache cache_;
  WideString formula_in_hand_;  // the typed formula named in error messages
};

}  // namespace cv7
