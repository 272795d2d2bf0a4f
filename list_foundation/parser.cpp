/*
 * Turns typed formulas over a list's columns into a value for a given row. Translate_A_String
 * rewrites a formula into operators, numbers, round brackets and one-character function codes, and
 * stores this form beside the original at the same index. GetComputedValue later has TreeBuilder
 * make a node tree from it for one row and evaluates the tree through ValueOf. A syntax error sets
 * faulty, after which the handler answers 1. The two formula lists must stay equally long, since
 * an index stands for one formula in both.
 */
#include "list_foundation/parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "list_foundation/headings_u.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

// The position of a name fixes its code, kFirstFunctionCode plus the index, and kFunctionOps
// follows the same order after "pi". A longer name must come before one that it begins with: were
// "sqr" replaced first, "sqrt(4)" would keep a stray t. The same holds for relC and rel.
const std::array<std::u16string_view, 10> maths_functions = {
    u"pi", u"relC", u"sqrt", u"exp", u"sin", u"cos", u"log", u"sqr", u"rel", u"abs"};

bool Global_Update_Parser = false;

namespace {

constexpr char16_t kPiCode = kFirstFunctionCode;

// The operator of a function code 20..28.
constexpr std::array<UnOpType, 9> kFunctionOps = {uRelC, uSqrt, uExp, uSin, uCos,
                                                  uLog,  uSqr,  uRel, uAbs};

// Pi has the first code but is a value, so the lower bound is exclusive.
bool IsFunctionCode(char16_t c) { return c > kPiCode && c <= kLastFunctionCode; }
bool IsOperator(char16_t c) { return c == u'*' || c == u'+' || c == u'-' || c == u'/'; }
// The ";" counts as a number character because "3;12" is read as one token: column 3, row 12.
bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u';'; }

binOpType OperatorOf(char16_t c) {
  switch (c) {
    case u'+': return bAdd;
    case u'-': return bSub;
    case u'*': return bMul;
    case u'/': return bDiv;
    default: return bErr;
  }
}

// Unlike ReportError this leaves faulty unset, so a bad result in one row does not silence the
// formulas for other rows.
[[noreturn]] void MathsError() { throw EParseError("maths error", 0); }

long double Checked(long double v) {
  // Floating point gives no error of its own for infinity, as from 1/0, or for NaN, as from the
  // square root of -1; this check turns both into an exception.
  if (!std::isfinite(v)) MathsError();
  return v;
}

void ReplaceAll(WideString& text, WideView what, WideView with) {
  // An empty search text would be found without end. Stepping past each replacement below keeps
  // the inserted text from being searched again.
  if (what.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != WideString::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

// Index of the ")" matching the "(" at open, or npos.
std::size_t MatchingBracket(WideView s, std::size_t open) {
  // The character at open must be a "(", which raises the depth to 1. In "(1+(2))" from index 0,
  // the first ")" only brings the depth back to 1, and the answer is 6.
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == u'(') ++depth;
    if (s[i] == u')' && --depth == 0) return i;
  }
  return WideView::npos;
}

// End (exclusive) of the operand that starts at k: further negations,
// function codes, then a group, a number (with its "C"), pi, or one other
// character.
std::size_t OperandEnd(WideView t, std::size_t k) {
  while (k < t.size() && t[k] == u'-') ++k;
  while (k < t.size() && IsFunctionCode(t[k])) ++k;
  if (k >= t.size()) return t.size();
  const char16_t c = t[k];
  if (c == u'(') {
    const std::size_t close = MatchingBracket(t, k);
    // An unclosed group takes the rest of the text; TreeBuilder is left to report the missing
    // bracket.
    return close == WideView::npos ? t.size() : close + 1;
  }
  if (c == kPiCode) return k + 1;
  if (IsNumberChar(c)) {
    bool has_row = false;
    while (k < t.size() && IsNumberChar(t[k])) has_row |= t[k++] == u';';
    if (has_row && k < t.size() && t[k] == u'C') ++k;
    return k;
  }
  return IsOperator(c) || c == u')' ? k : k + 1;
}

// A minus that negates: at the start or after "(" it becomes "0-"; after
// an operator the negated operand is bracketed, "(0-x)", so that it binds
// before the operator on its left (2*-3 is 2*(0-3)).
WideString TranslateNegations(WideView t, char16_t before) {
  WideString out;
  char16_t prev = before;
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    // No brackets are needed here, since no operator stands to the left: "-2*3" becomes "0-2*3",
    // which the left-to-right tree reads as (0-2)*3, giving -6.
    if (c == u'-' && (prev == 0 || prev == u'(')) {
      out += u"0-";
      prev = u'-';
      ++i;
    } else if (c == u'-' && IsOperator(prev)) {
      const std::size_t end = OperandEnd(t, i + 1);
      out += u"(0-";
      // The recursion is told that a minus stands before the operand, so a further one is
      // bracketed too: "2*--3" becomes "2*(0-(0-3))".
      out += TranslateNegations(t.substr(i + 1, end - i - 1), u'-');
      out += u')';
      // The bracket just written closes an operand, so a minus after it is a subtraction: "2*-3-1"
      // becomes "2*(0-3)-1".
      prev = u')';
      i = end;
    } else {
      out += c;
      prev = c;
      ++i;
    }
  }
  return out;
}

// Counts in the system code page, because that is the form in which SaveToStream writes the
// formulas.
std::size_t CodePageLength(WideView text) { return WideToCodePage(SystemCodePage(), text).size(); }

// Accepts digits and "." alone, with no sign or exponent, and from_chars does not depend on the
// locale. The whole token must be used up: "1.2.3" stops after 1.2 and is refused.
bool ParseValue(WideView token, long double& value) {
  if (token.empty() || token.size() > 64) return false;
  std::string ascii;
  for (char16_t c : token) {
    if (!((c >= u'0' && c <= u'9') || c == u'.')) return false;
    ascii += static_cast<char>(c);
  }
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  return ec == std::errc() && ptr == last;
}

bool ParseRow(WideView token, std::int32_t& row) {
  // The largest 32-bit row, 2147483647, has ten digits. A ten-digit number above it makes
  // from_chars report a range error, and the token is refused.
  if (token.empty() || token.size() > 10) return false;
  std::string ascii;
  for (char16_t c : token) {
    if (c < u'0' || c > u'9') return false;
    ascii += static_cast<char>(c);
  }
  auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), row);
  return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

std::int32_t RoundedColumn(long double v) {
  const long double r = std::nearbyint(v);
  // The limits are tested before the cast, which is undefined for values outside them. Written as
  // negations, the tests also catch NaN, which goes to the minimum. In the default rounding mode
  // halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (!(r >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (!(r <= std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

WideView ErrorText(int n) {
  switch (n) {
    case 1: return CVMissingBracket;
    case 2: return CVInvalidCharacter;
    case 3: return CVInvalidNumber;
    case 4: return CVOperatorExpected;
    case 5: return CVNumberExpected;
    case 6: return CVBadExpression;
    case 7: return CVQuotesForColumnNamesOnly;
    default: return {};
  }
}

// Builds the tree of one (sub)expression, left to right.
class TreeBuilder {
 public:
  TreeBuilder(TParseFormulaHandler& boss, TValue_Ref tvref, int current_row)
      : boss_(boss), tvref_(tvref), current_row_(current_row) {}

  // Works without operator precedence: 2+3*4 is built as (2+3)*4, which is 20. An operand waits in
  // left for its operator, and a finished node sits in result until the next operator or function
  // moves it to left. ReportError always throws, so the code after each check can count on the
  // condition. An empty text gives null.
  std::unique_ptr<TNode> Build(WideView s) {
    std::unique_ptr<TNode> left, right, result;
    binOpType pending_op = bErr;
    UnOpType pending_fn = uErr;
    std::size_t i = 0;
    // Applies a pending function to a new operand, once.
    auto apply_fn = [&](std::unique_ptr<TNode> operand) {
      if (pending_fn == uErr) return operand;
      std::unique_ptr<TNode> node = std::make_unique<TUnOpNode>(pending_fn, std::move(operand));
      pending_fn = uErr;
      return node;
    };
    // A new operand: the right one when a left one waits, else the left one.
    auto take_operand = [&](std::unique_ptr<TNode> operand) {
      if (left) {
        // Two operands with no operator between them, as in "2(3)", end here with error 4.
        if (right || pending_op == bErr) boss_.ReportError(4, {});
        right = apply_fn(std::move(operand));
        result = std::make_unique<TBinOpNode>(pending_op, std::move(left), std::move(right));
        pending_op = bErr;
      } else if (pending_fn != uErr) {
        result = apply_fn(std::move(operand));
      } else {
        left = std::move(operand);
      }
    };
    while (i < s.size()) {
      const char16_t c = s[i];
      if (IsFunctionCode(c) || IsOperator(c)) {
        if (result) left = std::move(result);
        if (IsFunctionCode(c)) {
          pending_fn = kFunctionOps[c - kPiCode - 1];
        } else {
          pending_op = OperatorOf(c);
        }
        // A function may open an expression but an operator may not: "*3" gives error 5. A leading
        // minus already has a 0 before it from TranslateNegations.
        if (!left && pending_fn == uErr) boss_.ReportError(5, {});
        if (right) boss_.ReportError(6, {});
        ++i;
      } else if (c == u'(') {
        const std::size_t close = MatchingBracket(s, i);
        if (close == WideView::npos) boss_.ReportError(1, {});
        if (left && (right || pending_op == bErr)) boss_.ReportError(4, {});
        std::unique_ptr<TNode> group = Build(s.substr(i + 1, close - i - 1));
        i = close + 1;
        // Empty brackets build to null and count as the value 0.
        if (!group) group = MakeValue(0, current_row_);
        take_operand(std::move(group));
      } else if (c == kPiCode) {
        ++i;
        take_operand(MakeValue(std::numbers::pi_v<long double>, current_row_));
      } else if (IsNumberChar(c)) {
        const std::size_t start = i;
        while (i < s.size() && IsNumberChar(s[i])) ++i;
        const WideView token = s.substr(start, i - start);
        const std::size_t semi = token.find(u';');
        long double value = 0;
        // The row stays the one the tree is built for unless the token names another: "3" and
        // "3;C" both mean the current row, "3;12" means row 12. "3;5C" is refused below.
        std::int32_t row = current_row_;
        if (semi != WideView::npos) {
          if (!ParseValue(token.substr(0, semi), value)) boss_.ReportError(3, {});
          if (i < s.size() && s[i] == u'C') {
            ++i;
            if (semi + 1 != token.size()) boss_.ReportError(3, {});
          } else if (!ParseRow(token.substr(semi + 1), row)) {
            boss_.ReportError(3, {});
          }
        } else if (!ParseValue(token, value)) {
          boss_.ReportError(3, {});
        }
        take_operand(MakeValue(value, row));
      } else {
        boss_.ReportError(2, {});
      }
    }
    // A lone operand that met neither operator nor function is still waiting in left.
    if (!result) result = std::move(left);
    return result;
  }

 private:
  std::unique_ptr<TNode> MakeValue(long double value, std::int32_t row) const {
    if (tvref_ == TValue_Ref::TGeneralValue) return std::make_unique<TGeneralValue>(value, row);
    return std::make_unique<TValuNode>(value, row);
  }

  TParseFormulaHandler& boss_;
  TValue_Ref tvref_;
  int current_row_;
};

}  // namespace

// --- cumulative sums -----------------------------------------------------------

long double TCumulativeCache::SumTo(IFormulaDataSource& list, int col, int row) {
  if (row < 0) return 0;
  const int count = list.RowCount();
  // In each column sums[i] is the total of rows 0 to i. A change in the row count drops the sums
  // and starts again.
  Column& column = prefix_[{list.CumulativeDistinguisher(), col}];
  if (column.row_count != count) {
    column.sums.clear();
    column.row_count = count;
  }
  const int last = std::min(row, count - 1);
  if (last < 0) return 0;
  // Reads only the rows not summed so far. With the values 5, 3, 2 a request for row 1 stores 5
  // and 8; one for row 2 then reads a single cell and adds 10.
  while (column.sums.size() <= static_cast<std::size_t>(last)) {
    long double sum = column.sums.empty() ? 0.0L : column.sums.back();
    sum += list.NumericalData(col, static_cast<int>(column.sums.size()));
    column.sums.push_back(sum);
  }
  return column.sums[static_cast<std::size_t>(last)];
}

// --- nodes -----------------------------------------------------------------------

long double TNode::GetValueElsewhere(TParseContext&, bool) { return 1; }
long double TNode::ValueOf(TParseContext&) { return 1; }

// The number is kept twice: as it is for arithmetic, and rounded to a column number for reading
// the list.
TValuNode::TValuNode(long double v, std::int32_t r) : col(RoundedColumn(v)), row(r), value(v) {}

long double TValuNode::ValueOf(TParseContext&) { return value; }

long double TGeneralValue::GetValueElsewhere(TParseContext& context, bool cumulative) {
  if (!context.list) return 1;
  if (!cumulative) return context.list->NumericalData(col, row);
  if (!context.cache) return 1;
  return context.cache->SumTo(*context.list, col, row);
}

TUnOpNode::TUnOpNode(UnOpType op, std::unique_ptr<TNode> branch)
    : Unop(op), Branch(std::move(branch)) {}

long double TUnOpNode::ValueOf(TParseContext& context) {
  if (!Branch) return 1;
  switch (Unop) {
    case uNeg: return Checked(0 - Branch->ValueOf(context));
    case uExp: return Checked(std::exp(Branch->ValueOf(context)));
    case uSqrt: return Checked(std::sqrt(Branch->ValueOf(context)));
    case uSqr: {
      const long double v = Branch->ValueOf(context);
      return Checked(v * v);
    }
    case uSin: return Checked(std::sin(Branch->ValueOf(context)));
    case uCos: return Checked(std::cos(Branch->ValueOf(context)));
    case uLog: return Checked(std::log(Branch->ValueOf(context)));
    // Both operators read a cell, and uAbs takes no absolute value: with general values "abs(3)"
    // is the content of column 3 in the node's row. uRelC gives the running total of that column
    // down to the row.
    case uRel:
    case uAbs: return Checked(Branch->GetValueElsewhere(context, false));
    case uRelC: return Checked(Branch->GetValueElsewhere(context, true));
    default: return 1;
  }
}

TBinOpNode::TBinOpNode(binOpType op, std::unique_ptr<TNode> left, std::unique_ptr<TNode> right)
    : Binop(op), Left(std::move(left)), Right(std::move(right)) {}

long double TBinOpNode::ValueOf(TParseContext& context) {
  if (!Left || !Right) return 1;
  switch (Binop) {
    case bAdd: return Checked(Left->ValueOf(context) + Right->ValueOf(context));
    case bSub: return Checked(Left->ValueOf(context) - Right->ValueOf(context));
    case bMul: return Checked(Left->ValueOf(context) * Right->ValueOf(context));
    case bDiv: return Checked(Left->ValueOf(context) / Right->ValueOf(context));
    default: return 1;
  }
}

// --- sub-parses --------------------------------------------------------------

TSubParse::TSubParse(TParseFormulaHandler* boss, WideString the_string, TValue_Ref tvref)
    : Boss(boss), TheString(std::move(the_string)), TVRef(tvref) {}

std::unique_ptr<TNode> TSubParse::BuildTree(int current_row) const {
  TreeBuilder builder(*Boss, TVRef, current_row);
  return builder.Build(TheString);
}

// --- the handler ----------------------------------------------------------------

void TParseFormulaHandler::ReportError(int n, WideView problem) {
  // Set before the throw so that it outlasts the exception; GetComputedValue tests it and answers
  // 1.
  faulty = true;
  WideString message = Format(CVXWontWork, {formula_in_hand_});
  message += u'\r';
  if (!problem.empty()) {
    message += u" - ";
    message += problem;
    message += u" - ";
  }
  message += ErrorText(n);
  throw EParseError(Utf16ToUtf8(message), n);
}

// Replaces each quoted caption by its original column number: rel("Freq") becomes rel(3) if that
// number is 3. A name that matches no caption is replaced by nothing. Each pass takes out one pair
// of quotes, so the loop ends.
void TParseFormulaHandler::TranslateColumnReferences(const TGridHeaderList& headings,
                                                     WideString& text) {
  std::size_t open;
  while ((open = text.find(u'"')) != WideString::npos) {
    const std::size_t close = text.find(u'"', open + 1);
    if (close == WideString::npos) ReportError(7, WideView(text).substr(open));
    WideString name = text.substr(open + 1, close - open - 1);
    WideString replacement;
    // A "#" marks a column given by number: "#12" becomes 12 without a look at the headings.
    if (name.find(u'#') != WideString::npos) {
      std::erase(name, u'#');
      replacement = name;
    } else {
      for (int i = 0; i < headings.Count(); ++i) {
        if (headings.GetCaption(i) == name) {
          replacement = IntToStr(headings.OriginalColumnNumber(i));
          break;
        }
      }
    }
    text.replace(open, close - open + 1, replacement);
  }
}

bool TParseFormulaHandler::Translate_A_String(const TGridHeaderList& headings, WideView typed) {
  NewStringAdded = false;
  formula_in_hand_ = WideString(typed);
  WideString text(typed);
  TranslateColumnReferences(headings, text);
  // Blanks may go only now, because the captions matched above can contain them.
  std::erase(text, u' ');
  const WideString original = text;
  ReplaceAll(text, u"\u00D7", u"*");
  ReplaceAll(text, u"\u00F7", u"/");
  ReplaceAll(text, u"\u00B7", u".");
  ReplaceAll(text, u"[", u"(");
  ReplaceAll(text, u"]", u")");
  for (std::size_t k = 0; k < maths_functions.size(); ++k)
    ReplaceAll(text, maths_functions[k], WideString(1, static_cast<char16_t>(kFirstFunctionCode + k)));
  // Has to come last, as OperandEnd recognises only round brackets and one-character function
  // codes.
  const WideString translated = TranslateNegations(text, 0);
  // Stored forms hold at most kMaxFormulaLength characters: refuse, never cut.
  if (CodePageLength(original) > kMaxFormulaLength || CodePageLength(translated) > kMaxFormulaLength)
    return false;
  Original_Strings.push_back(original);
  Translated_Strings.push_back(translated);
  SubParseList.clear();
  NewStringAdded = Original_Strings.size() == Translated_Strings.size();
  return NewStringAdded;
}

long double TParseFormulaHandler::GetComputedValue(int which, IFormulaDataSource& list,
                                                   TValue_Ref tvr, int r, int /*c*/) {
  current_string_num = which;
  TVRef = tvr;
  if (which < 0 || which >= FormulaCount()) return 1;
  // Earlier slots are filled as well, so that slot i belongs to formula i. The reference below is
  // taken after the loop, because growing the list may move its elements.
  while (SubParseList.size() <= static_cast<std::size_t>(which))
    SubParseList.emplace_back(this, Translated_Strings[SubParseList.size()], tvr);
  TSubParse& sub = SubParseList[static_cast<std::size_t>(which)];
  sub.TVRef = tvr;
  if (faulty) return 1;
  formula_in_hand_ = static_cast<std::size_t>(which) < Original_Strings.size()
                         ? Original_Strings[static_cast<std::size_t>(which)]
                         : Translated_Strings[static_cast<std::size_t>(which)];
  std::unique_ptr<TNode> root;
  try {
    // The tree is built anew on each call because its nodes carry the row number.
    root = sub.BuildTree(r);
  } catch (const EParseError&) {
    return 1;  // faulty is set: every formula of this list answers 1 from now on
  }
  if (!root) return 1;
  TParseContext context{&list, r, &cache_};
  // This stands outside the try, so a maths error goes on to the caller.
  return root->ValueOf(context);
}

long double TParseFormulaHandler::GetParsedValue(int n, IFormulaDataSource& list, int row,
                                                 int true_col) {
  if (n < 0 || n >= FormulaCount()) return 1;
  return GetComputedValue(n, list, TValue_Ref::TGeneralValue, row, true_col);
}

bool TParseFormulaHandler::SaveToStream(TStream& stream) const {
  const std::size_t n = Translated_Strings.size();
  if (n == 0 || n != Original_Strings.size()) {
    stream.WriteInt32(0);
    return false;
  }
  stream.WriteInt32(static_cast<std::int32_t>(n));
  // The translated forms all go before the originals, and ReadFromStream depends on that order.
  for (const auto& s : Translated_Strings) WriteShortString(stream, WideToCodePage(SystemCodePage(), s));
  for (const auto& s : Original_Strings) WriteShortString(stream, WideToCodePage(SystemCodePage(), s));
  return true;
}

bool TParseFormulaHandler::ReadFromStream(TStream& stream) {
  ClearFormulas();
  const std::int32_t n = stream.ReadInt32();
  // Each formula takes two short strings of at least their length byte.
  stream.CheckCount(n, 2, "formula length");
  // Filled apart from the members, so that an exception part-way leaves the handler with no
  // formulas and not with half a set.
  std::vector<WideString> translated, original;
  for (std::int32_t i = 0; i < n; ++i)
    translated.push_back(CodePageToWide(SystemCodePage(), ReadShortString(stream)));
  for (std::int32_t i = 0; i < n; ++i)
    original.push_back(CodePageToWide(SystemCodePage(), ReadShortString(stream)));
  Translated_Strings = std::move(translated);
  Original_Strings = std::move(original);
  NewStringAdded = false;
  return true;
}

void TParseFormulaHandler::MatchTo(const TGridHeaderList& headings) {
  for (int h = 0; h < headings.Count(); ++h) {
    const grid_head_type32* heading = headings.HeadingAt(h);
    if (!heading->ComputedColumn()) continue;
    // Runs backwards so that an erasure does not shift the elements still to be looked at. The
    // same index goes from both lists to keep them paired.
    for (std::size_t i = Original_Strings.size(); i-- > 0;) {
      if (Original_Strings[i] != heading->caption) continue;
      Original_Strings.erase(Original_Strings.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < Translated_Strings.size())
        Translated_Strings.erase(Translated_Strings.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // The formula indexes may have shifted, so the sub-parses are dropped and made again on demand.
  SubParseList.clear();
  Global_Update_Parser = false;
}

void TParseFormulaHandler::ClearFormulas() {
  Original_Strings.clear();
  Translated_Strings.clear();
  SubParseList.clear();
  NewStringAdded = false;
}

}  // namespace cv7
