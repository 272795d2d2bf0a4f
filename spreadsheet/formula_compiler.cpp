/*
 * Compiles the text of a cell formula into BIFF8 token bytes in reverse Polish order. Compile
 * drives the stages: the text is cut into tokens, a recursive-descent parser reorders them,
 * references are looked up in the link table, each output entry is encoded by itself, and the
 * pieces are joined. The parser's output points into the token vector, so the encoder sees what
 * the link lookup wrote there, and that vector must not be resized before encoding ends. A
 * structural fault at any stage gives up the whole formula.
 */
#include "spreadsheet/formula_compiler.h"

#include <bit>
#include <vector>

#include "platform/format.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/formula_functions.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// Any structural fault of the text; turned into EXLS_BADFORMULA by Compile.
struct Malformed {};

// Reference is the fallback: whatever Flush cannot classify otherwise, be it a cell, an area, a
// name or an unknown word.
enum class TokKind : std::uint8_t { Operator, ArgSeparator, Number, String, Bool, Function, Reference };

// Operand kinds of the token encoder.
enum OperandKind : std::uint8_t {
  kNumber = 1,
  kCellRef = 2,
  kArea = 3,
  kString = 4,
  kRef3d = 5,
  kArea3d = 6,
  kBool = 7,
  kName = 8,
  kExternName = 9,
  kExternRef3d = 10,
  kExternArea3d = 11,
  kMissArg = 12,
  kRef3dSheets = 13
};

// number also carries a truth value, as 1 or 0. link and operand have a meaning only for a
// Reference, and only once ResolveReferences has run; udf_name is set before that, by the parser.
struct Token {
  Token(TokKind k, WideString t) : kind(k), text(std::move(t)) {}
  TokKind kind;
  WideString text;
  double number = 0;
  const TXLSFunctionRec* function = nullptr;
  TXLSLinkParameters link;
  OperandKind operand = kNumber;
  bool udf_name = false;
};

// One entry of the reverse Polish output. op_byte serves operators and parentheses, code and argc
// serve functions. ref_required is set late, by Range, because only a following ':' shows that
// entries already emitted belong to a range.
struct OutToken {
  enum class Kind : std::uint8_t { Operand, MissArg, Operator, Paren, Function };
  OutToken(Kind k, const Token* t = nullptr, std::uint8_t op = 0, std::uint16_t function_code = 0, int count = 0)
      : kind(k), token(t), op_byte(op), code(function_code), argc(count) {}
  Kind kind;
  const Token* token = nullptr;
  std::uint8_t op_byte = 0;
  std::uint16_t code = 0;
  int argc = 0;
  bool ref_required = false;
};

struct OperatorRec {
  const char16_t* text;
  std::uint8_t binary;
};

constexpr OperatorRec kOperators[] = {{u"+", 0x03}, {u"-", 0x04},  {u"*", 0x05}, {u"/", 0x06},
                                      {u"<", 0x09}, {u"<=", 0x0A}, {u"=", 0x0B}, {u">=", 0x0C},
                                      {u">", 0x0D}, {u"<>", 0x0E}, {u"&", 0x08}, {u":", 0x11}};

std::uint8_t BinaryByte(WideView op) {
  for (const OperatorRec& o : kOperators)
    if (op == o.text) return o.binary;
  // An operator added to one of the LeftAssociative lists also needs an entry in kOperators, or
  // formulas using it end here.
  throw Malformed{};
}

// ---- Tokens ---------------------------------------------------------------

class Tokenizer {
 public:
  explicit Tokenizer(char16_t arg_separator) : arg_separator_(arg_separator) {}

  std::vector<Token> Run(WideView text) {
    bool in_string = false;
    bool in_name = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (in_string) {
        pending_ += c;
        if (c != u'"') continue;
        // A doubled quote is a literal quote and does not close the string. Both characters are
        // kept and the second is stepped over; Flush folds the pair later.
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          pending_ += text[++i];
          continue;
        }
        in_string = false;
        Flush();
      } else if (in_name) {
        pending_ += c;
        // The closing apostrophe does not end the token, so 'My-Sheet'!A1 stays in one piece. A
        // doubled apostrophe closes the name and opens it again at once, which keeps the text
        // whole as well.
        if (c == u'\'') in_name = false;
      } else if (c == u'^' || c == u'%') {
        // Power and percent are no operators here; the text would
        // otherwise reach the link table whole and become the name of an
        // add-in function ("2^3"), which no peer can evaluate.
        throw Malformed{};
      } else if (c == u'"' || c == u'\'') {
        (c == u'"' ? in_string : in_name) = true;
        pending_ += c;
      } else if (IsSeparator(c)) {
        Flush();
        WideString op(1, c);
        // Looks one character ahead so that "<=" is not cut into "<" and "=".
        if (i + 1 < text.size()) {
          const WideString two{c, text[i + 1]};
          if (two == u"<=" || two == u">=" || two == u"<>") {
            op = two;
            ++i;
          }
        }
        tokens_.push_back(Token{c == arg_separator_ ? TokKind::ArgSeparator : TokKind::Operator, op});
      } else if (c == u':' && TrimView(pending_).empty()) {
        // A colon is an operator only when no text is pending, as in (A1):(B2). In A1:B2 it stays
        // inside the pending text, and the link table gets the area as one reference.
        Flush();
        tokens_.push_back(Token{TokKind::Operator, u":"});
      } else {
        pending_ += c;
      }
    }
    if (in_string || in_name) throw Malformed{};
    Flush();
    return std::move(tokens_);
  }

 private:
  bool IsSeparator(char16_t c) const {
    return c == arg_separator_ || WideView(u"()+-*/<=>&").find(c) != WideView::npos;
  }

  // Classifies the gathered text; the first test that fits wins. Blank text adds no token, so
  // separators may stand side by side, as in "))". A table entry with kUdfFunctionCode is not
  // taken as a function here: Primary recognises such calls by the "(" after a reference.
  void Flush() {
    WideString t = Trim(pending_);
    pending_.clear();
    if (t.empty()) return;
    Token token{TokKind::Reference, t};
    double number = 0;
    const WideString upper = UpperCaseAscii(t);
    if (TryStrToFloat(t, number)) {
      token.kind = TokKind::Number;
      token.number = number;
    } else if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"') {
      token.kind = TokKind::String;
      // Drops the outer quotes and folds the doubled ones: "a""b" becomes a"b.
      token.text = WideReplaceAll(WideView(t).substr(1, t.size() - 2), u"\"\"", u"\"");
    } else if (upper == u"TRUE" || upper == u"FALSE") {
      token.kind = TokKind::Bool;
      token.number = upper == u"TRUE" ? 1 : 0;
    } else if (const TXLSFunctionRec* f = FindFunctionByName(t); f && f->Code != kUdfFunctionCode) {
      token.kind = TokKind::Function;
      token.function = f;
    }
    tokens_.push_back(std::move(token));
  }

  char16_t arg_separator_;
  WideString pending_;
  std::vector<Token> tokens_;
};

// ---- Reverse Polish order -------------------------------------------------

class RpnBuilder {
 public:
  explicit RpnBuilder(std::vector<Token>& tokens) : tokens_(tokens) {}

  std::vector<OutToken> Run() {
    if (tokens_.empty()) return {};
    Comparison();
    // Comparison stops at the first token it cannot use, so leftovers mean a malformed text, such
    // as the ")" in "1)".
    if (pos_ != tokens_.size()) throw Malformed{};
    return std::move(out_);
  }

 private:
  // Parentheses, arguments and chained signs all recurse through Unary, so the one counter there
  // bounds the stack use: the 201st call open at once throws.
  static constexpr int kMaxDepth = 200;

  bool PeekOperator(std::initializer_list<const char16_t*> ops) const {
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokKind::Operator) return false;
    for (const char16_t* op : ops)
      if (tokens_[pos_].text == op) return true;
    return false;
  }
  bool PeekKind(TokKind kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }
  void Expect(const char16_t* op) {
    if (!PeekOperator({op})) throw Malformed{};
    ++pos_;
  }
  void EmitOperator(std::uint8_t byte) { out_.push_back({OutToken::Kind::Operator, nullptr, byte}); }

  template <typename Next>
  void LeftAssociative(std::initializer_list<const char16_t*> ops, Next next) {
    // Each operator is emitted right after its right operand, before the next operator is looked
    // at: 1-2-3 comes out as 1 2 - 3 -, that is (1-2)-3.
    next();
    while (PeekOperator(ops)) {
      const std::uint8_t byte = BinaryByte(tokens_[pos_++].text);
      next();
      EmitOperator(byte);
    }
  }

  // From here down to Primary each method is one precedence level, loosest first, and takes its
  // operands from the next tighter one. So 1+2*3 gives 1 2 3 * +.
  void Comparison() {
    LeftAssociative({u"=", u"<>", u"<", u"<=", u">", u">="}, [this] { Concatenation(); });
  }
  void Concatenation() {
    LeftAssociative({u"&"}, [this] { Additive(); });
  }
  void Additive() {
    LeftAssociative({u"+", u"-"}, [this] { Multiplicative(); });
  }
  void Multiplicative() {
    LeftAssociative({u"*", u"/"}, [this] { Unary(); });
  }
  // A sign binds tighter than "*" and looser than ":". The call to itself accepts chains: --5
  // gives 5, 0x13, 0x13.
  void Unary() {
    if (++depth_ > kMaxDepth) throw Malformed{};
    if (PeekOperator({u"+", u"-"})) {
      const bool minus = tokens_[pos_++].text == u"-";
      Unary();
      EmitOperator(minus ? 0x13 : 0x12);
    } else {
      Range();
    }
    --depth_;
  }
  void Range() {
    const std::size_t start = out_.size();
    Primary();
    if (!PeekOperator({u":"})) return;
    while (PeekOperator({u":"})) {
      ++pos_;
      Primary();
      EmitOperator(0x11);
    }
    // Marks everything emitted since start, including parentheses, function arguments and the
    // range operators, since the encoder picks other opcodes for these entries and
    // JoinWithReferenceRuns measures them as a block. (A1):(B2) marks five entries: two operands,
    // two parentheses and the 0x11.
    for (std::size_t i = start; i < out_.size(); ++i) out_[i].ref_required = true;
  }
  void Primary() {
    if (pos_ >= tokens_.size()) throw Malformed{};
    Token& t = tokens_[pos_++];
    switch (t.kind) {
      case TokKind::Operator:
        if (t.text != u"(") throw Malformed{};
        Comparison();
        Expect(u")");
        out_.push_back({OutToken::Kind::Paren, nullptr, 0x15});
        return;
      case TokKind::Function: {
        Expect(u"(");
        // Arguments emits the argument entries itself, so the function entry has to be pushed
        // after it returns.
        const int argc = Arguments();
        out_.push_back({OutToken::Kind::Function, &t, 0, t.function->Code, argc});
        return;
      }
      case TokKind::Reference:
        out_.push_back({OutToken::Kind::Operand, &t});
        if (PeekOperator({u"("})) {
          // An add-in or user-defined function: its name is the first argument.
          t.udf_name = true;
          ++pos_;
          // The name was pushed as an operand before the arguments, hence the extra one: a call
          // with two arguments is stored with a count of 3.
          const int argc = Arguments() + 1;
          out_.push_back({OutToken::Kind::Function, nullptr, 0, kUdfFunctionCode, argc});
        }
        return;
      case TokKind::ArgSeparator:
        throw Malformed{};
      case TokKind::Bool:
        out_.push_back({OutToken::Kind::Operand, &t});
        // TRUE() and FALSE() are the truth value in parentheses: no
        // function of the table carries them.
        if (PeekOperator({u"("}) && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == TokKind::Operator &&
            tokens_[pos_ + 1].text == u")") {
          // Encodes TRUE() as 1D 01 15.
          pos_ += 2;
          out_.push_back({OutToken::Kind::Paren, nullptr, 0x15});
        }
        return;
      default:
        out_.push_back({OutToken::Kind::Operand, &t});
        return;
    }
  }
  // After "(": the arguments up to the matching ")"; answers their count.
  int Arguments() {
    if (PeekOperator({u")"})) {
      ++pos_;
      return 0;
    }
    int count = 0;
    for (;;) {
      // An argument position left blank still needs an entry, or the count would not match the
      // operands. With "," as separator, F(,) emits two MissArg entries and answers 2, while F()
      // has answered 0 above.
      if (PeekKind(TokKind::ArgSeparator) || PeekOperator({u")"}))
        out_.push_back({OutToken::Kind::MissArg});
      else
        Comparison();
      ++count;
      if (PeekKind(TokKind::ArgSeparator)) {
        ++pos_;
        continue;
      }
      Expect(u")");
      return count;
    }
  }

  std::vector<Token>& tokens_;
  std::vector<OutToken> out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// ---- References -----------------------------------------------------------

OperandKind KindOfLink(TXLSLinkType type) {
  switch (type) {
    case tlLocalRef:
      return kCellRef;
    case tlLocalRect:
      return kArea;
    case tl3dRef:
      return kRef3d;
    case tl3dRefMsheet:
      // Kept apart from kRef3d because EncodeOperand must choose 0x3A for it even outside a range.
      return kRef3dSheets;
    case tl3dRect:
      return kArea3d;
    case tlName:
      return kName;
    case tlExternalName:
      return kExternName;
    case tlExternal3dRef:
      return kExternRef3d;
    case tlExternal3dRect:
      return kExternArea3d;
    default:
      throw Malformed{};
  }
}

// Fills link and operand in place, where the parser's output already points. It must run after
// RpnBuilder, which sets udf_name, and before encoding, which reads both fields.
void ResolveReferences(std::vector<Token>& tokens, TXLSLinkTable& links) {
  for (Token& t : tokens) {
    if (t.kind != TokKind::Reference) continue;
    t.link.LinkText = t.text;
    if (!links.ParseLinkText(t.link)) throw Malformed{};
    t.operand = KindOfLink(t.link.LinkType);
    // A name called like a function must resolve to an external name. A1(2) gets through the
    // parser and is stopped here.
    if (t.udf_name && t.operand != kExternName) throw Malformed{};
  }
}

// ---- Encoding -------------------------------------------------------------

struct EncodeContext {
  // The base cell is read only when shared is true; Parse passes zeros for it.
  bool shared;
  std::uint16_t base_row;
  std::uint8_t base_column;
};

// A set bit means relative: $A1 has a relative row and an absolute column and gives 0x80, A1 gives
// 0xC0, $A$1 gives 0.
unsigned CornerFlags(bool row_absolute, bool column_absolute) {
  return (row_absolute ? 0u : 0x80u) | (column_absolute ? 0u : 0x40u);
}

// With adjust, relative parts are stored as distances from the base cell, wrapped to 16 bits for
// rows and 8 for columns: row 7 with base row 10 becomes 0xFFFD, column 2 with base column 5
// becomes 0xFD. Absolute parts keep their value.
void PutCorner(std::string& out, const EncodeContext& c, bool adjust, unsigned row, bool row_abs, unsigned column,
               bool column_abs) {
  if (adjust && !row_abs) row = (row - c.base_row) & 0xFFFF;
  if (adjust && !column_abs) column = (column - c.base_column) & 0xFF;
  PutWord(out, row);
  PutByte(out, column);
  PutByte(out, CornerFlags(row_abs, column_abs));
}

void EncodeArea(std::string& out, const TXLSLinkParameters& l, const EncodeContext& c) {
  const bool any_relative =
      !l.RowFromIsAbsolute || !l.ColumnFromIsAbsolute || !l.RowToIsAbsolute || !l.ColumnToIsAbsolute;
  const bool adjust = c.shared && any_relative;
  // An area of one cell is written as a single reference, which takes 5 bytes instead of 9.
  if (l.RowFrom == l.RowTo && l.ColumnFrom == l.ColumnTo) {
    PutByte(out, adjust ? 0x2C : 0x24);
    PutCorner(out, c, adjust, l.RowFrom, l.RowFromIsAbsolute, l.ColumnFrom, l.ColumnFromIsAbsolute);
    return;
  }
  PutByte(out, adjust ? 0x2D : 0x25);
  unsigned rf = l.RowFrom, rt = l.RowTo, cf = l.ColumnFrom, ct = l.ColumnTo;
  // Each part is shifted on its own: with base row 4, a relative first row 4 becomes 0, while an
  // absolute last row 9 stays 9.
  if (adjust) {
    if (!l.RowFromIsAbsolute) rf = (rf - c.base_row) & 0xFFFF;
    if (!l.RowToIsAbsolute) rt = (rt - c.base_row) & 0xFFFF;
    if (!l.ColumnFromIsAbsolute) cf = (cf - c.base_column) & 0xFF;
    if (!l.ColumnToIsAbsolute) ct = (ct - c.base_column) & 0xFF;
  }
  // Both rows come first, then each column with its flags, so two PutCorner calls would give the
  // wrong layout.
  PutWord(out, rf);
  PutWord(out, rt);
  PutByte(out, cf);
  PutByte(out, CornerFlags(l.RowFromIsAbsolute, l.ColumnFromIsAbsolute));
  PutByte(out, ct);
  PutByte(out, CornerFlags(l.RowToIsAbsolute, l.ColumnToIsAbsolute));
}

void EncodeString(std::string& out, const WideString& text) {
  // The length byte counts UTF-16 units, so 255 is the most it can hold; the ANSI form is held to
  // 255 bytes too.
  if (text.size() > 255 || WideToAnsi(text).size() >= 256) throw EXLSError(TXLSErrorCode::EXLS_FMLASTRINGTOOLONG);
  PutByte(out, 0x17);
  PutByte(out, static_cast<unsigned>(text.size()));
  PutByte(out, 1);
  out += WideToBytes(text);
}

// Literals are told apart by kind and return from the first switch; only references reach the
// second one, which goes by operand.
void EncodeOperand(std::string& out, const Token& t, const EncodeContext& c, bool ref_required) {
  const TXLSLinkParameters& l = t.link;
  switch (t.kind) {
    case TokKind::Number: {
      PutByte(out, 0x1F);
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(t.number);
      PutDWord(out, static_cast<std::uint32_t>(bits));
      PutDWord(out, static_cast<std::uint32_t>(bits >> 32));
      return;
    }
    case TokKind::String:
      return EncodeString(out, t.text);
    case TokKind::Bool:
      PutByte(out, 0x1D);
      PutByte(out, t.number != 0 ? 1 : 0);
      return;
    default:
      break;
  }
  switch (t.operand) {
    case kCellRef: {
      const bool adjust = c.shared && (!l.RowFromIsAbsolute || !l.ColumnFromIsAbsolute);
      // Two choices meet here: a shared formula with a relative part takes the 0x2C or 0x4C form,
      // and an operand of a range takes the lower opcode of its pair.
      PutByte(out, adjust ? (ref_required ? 0x2C : 0x4C) : (ref_required ? 0x24 : 0x44));
      PutCorner(out, c, adjust, l.RowFrom, l.RowFromIsAbsolute, l.ColumnFrom, l.ColumnFromIsAbsolute);
      return;
    }
    case kArea:
      return EncodeArea(out, l, c);
    case kRef3d:
    case kExternRef3d:
    case kRef3dSheets:
      PutByte(out, (ref_required || t.operand == kRef3dSheets) ? 0x3A : 0x5A);
      PutWord(out, l.ExternSheetIndex);
      // Passes false for adjust even in a shared formula, so references to other sheets keep their
      // plain coordinates.
      PutCorner(out, c, false, l.RowFrom, l.RowFromIsAbsolute, l.ColumnFrom, l.ColumnFromIsAbsolute);
      return;
    case kArea3d:
    case kExternArea3d:
      PutByte(out, 0x3B);
      PutWord(out, l.ExternSheetIndex);
      PutWord(out, l.RowFrom);
      PutWord(out, l.RowTo);
      PutByte(out, l.ColumnFrom);
      PutByte(out, CornerFlags(l.RowFromIsAbsolute, l.ColumnFromIsAbsolute));
      PutByte(out, l.ColumnTo);
      PutByte(out, CornerFlags(l.RowToIsAbsolute, l.ColumnToIsAbsolute));
      return;
    case kName:
      PutByte(out, 0x23);
      PutWord(out, l.NameIndex);
      PutWord(out, 0);
      return;
    case kExternName:
      PutByte(out, 0x39);
      PutWord(out, l.ExternSheetIndex);
      PutWord(out, l.NameIndex);
      PutWord(out, 0);
      return;
    default:
      throw Malformed{};
  }
}

std::string EncodeToken(const OutToken& o, const EncodeContext& c) {
  std::string out;
  switch (o.kind) {
    case OutToken::Kind::Operand:
      EncodeOperand(out, *o.token, c, o.ref_required);
      break;
    case OutToken::Kind::MissArg:
      PutByte(out, 0x16);
      break;
    case OutToken::Kind::Operator:
    case OutToken::Kind::Paren:
      PutByte(out, o.op_byte);
      break;
    case OutToken::Kind::Function:
      PutByte(out, o.ref_required ? 0x22 : 0x42);
      PutByte(out, static_cast<unsigned>(o.argc));
      PutWord(out, o.code);
      break;
  }
  return out;
}

// Each run of reference-class tokens followed by another token gets a
// ptgMemFunc and the run's byte length in front.
std::string JoinWithReferenceRuns(const std::vector<OutToken>& out, const std::vector<std::string>& raw) {
  // out and raw run in parallel: raw[k] must hold the bytes of out[k].
  std::string bytes;
  std::size_t i = 0;
  while (i < out.size()) {
    if (!out[i].ref_required) {
      bytes += raw[i++];
      continue;
    }
    std::string run;
    std::size_t j = i;
    while (j < out.size() && out[j].ref_required) run += raw[j++];
    // For SUM((A1):(B2)) the run is 5+1+5+1+1 = 13 bytes, so 29 0D 00 goes in front of it and the
    // function's bytes follow. A run that ends the formula gets no prefix.
    if (j < out.size()) {
      if (run.size() > 0xFFFF) throw Malformed{};
      PutByte(bytes, 0x29);
      PutWord(bytes, static_cast<unsigned>(run.size()));
    }
    bytes += run;
    i = j;
  }
  return bytes;
}

}  // namespace

std::string TXLSFormulaParser::Parse(WideView formula) { return Compile(formula, false, 0, 0); }

std::string TXLSFormulaParser::ParseForSharedFormula(WideView formula, std::uint16_t base_row,
                                                     std::uint8_t base_column) {
  return Compile(formula, true, base_row, base_column);
}

std::string TXLSFormulaParser::Compile(WideView formula, bool shared, std::uint16_t base_row,
                                       std::uint8_t base_column) {
  try {
    WideView text = TrimView(formula);
    // Takes off one leading "=" only; a second one fails in Primary. An empty text, or "=" alone,
    // yields no tokens and so an empty result, not an error.
    if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
    std::vector<Token> tokens = Tokenizer(XLSSettings().ArgSeparator).Run(text);
    // From here on out holds pointers into tokens, so nothing may be added to or removed from that
    // vector.
    const std::vector<OutToken> out = RpnBuilder(tokens).Run();
    ResolveReferences(tokens, links_);
    const EncodeContext context{shared, base_row, base_column};
    std::vector<std::string> raw;
    raw.reserve(out.size());
    for (const OutToken& o : out) raw.push_back(EncodeToken(o, context));
    return JoinWithReferenceRuns(out, raw);
  } catch (...) {
    throw EXLSError::CreateWithText(TXLSErrorCode::EXLS_BADFORMULA, formula);
  }
}

}  // namespace cv7
