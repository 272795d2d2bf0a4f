/*
 * Turns formula token bytes back into text in two passes. TokenReader cuts the bytes into a flat
 * list of tokens, taking sheet and name texts from the link table on the way, and BuildText then
 * replays that list on a stack of texts. TPtgParser::Parse joins the passes and picks the bytes to
 * decode, so a shared formula has to be in the store before a cell that uses it is parsed. Bytes
 * that fail raise inside, and Parse turns that into -1.
 */
#include "spreadsheet/formula_decoder.h"

#include <bit>
#include <stdexcept>

#include "platform/format.h"
#include "platform/log_sink.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/formula_functions.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// Any reason the bytes cannot be decoded; its text goes to the log.
struct Undecodable : std::runtime_error {
  explicit Undecodable(const char* why) : std::runtime_error(why) {}
};

// The kind settles how many texts BuildText pops: none for Operand, one for Unary and Paren, two
// for Binary, and args of them for Function and Udf.
enum class PtgKind : std::uint8_t { Operand, Binary, Unary, Paren, Function, Udf };

struct PtgToken {
  PtgKind kind = PtgKind::Operand;
  WideString text;
  int args = 0;
};

struct BaseCell {
  std::uint16_t row;
  std::uint8_t column;
};

// A set bit makes a part relative: 0x40 for the column, 0x80 for the row. Row 4 with flags 0x40
// thus gives the column letters followed by $5, since stored rows count from 0.
WideString CellText(unsigned row, unsigned column, unsigned flags) {
  WideString t;
  if (!(flags & 0x40)) t += u'$';
  t += ColumnToLetters(static_cast<int>(column));
  if (!(flags & 0x80)) t += u'$';
  t += IntToStr(static_cast<std::int64_t>(row) + 1);
  return t;
}

// ptgRefN / ptgAreaN: relative parts are offsets from the base cell.
WideString RelativeCellText(unsigned row, unsigned column, unsigned flags, const BaseCell& base) {
  // The masks make the sum wrap, which is how an offset points up or left: row offset 0xFFFF from
  // base row 5 gives 4, and column offset 0xFE from base column 3 gives 1. An absolute part is
  // left as stored.
  if (flags & 0x80) row = (base.row + row) & 0xFFFF;
  if (flags & 0x40) column = (base.column + column) & 0xFF;
  return CellText(row, column, flags);
}

// A compressed BIFF8 string: each byte is the low byte of a UTF-16 unit
// whose high byte is zero.
WideString WidenedBytes(std::string_view bytes) {
  WideString out;
  for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

WideString QuotedString(WideView text) { return u"\"" + WideReplaceAll(text, u"\"", u"\"\"") + u"\""; }

class TokenReader {
 public:
  TokenReader(std::string_view data, const TXLSLinkTable& links, BaseCell base)
      : data_(data), links_(links), base_(base) {}

  std::vector<PtgToken> Run() {
    std::vector<PtgToken> tokens;
    while (pos_ < data_.size()) {
      PtgToken t;
      // Next has to consume the token's operand bytes even when it answers false, or the next code
      // byte would be read from the middle of this token.
      if (Next(GetByte(data_, pos_++), t)) tokens.push_back(std::move(t));
    }
    return tokens;
  }

 private:
  std::string_view Take(std::size_t n) {
    if (data_.size() - pos_ < n) throw Undecodable("the bytes end inside a token");
    const std::string_view bytes = data_.substr(pos_, n);
    pos_ += n;
    return bytes;
  }

  WideString LinkText(TXLSLinkType type, unsigned extern_sheet, unsigned name_index) const {
    TXLSLinkParameters link;
    link.LinkType = type;
    link.ExternSheetIndex = static_cast<std::uint16_t>(extern_sheet);
    link.NameIndex = static_cast<std::uint16_t>(name_index);
    links_.CompileLinkText(link);
    return link.LinkText;
  }

  WideString StringConstant() {
    const std::string_view head = Take(2);
    const std::size_t count = GetByte(head, 0);
    const bool wide = (GetByte(head, 1) & 1) != 0;
    const std::string_view chars = Take(count * (wide ? 2 : 1));
    return QuotedString(wide ? BytesToWide(chars) : WidenedBytes(chars));
  }

  // False for a token that takes no part in the text.
  bool Next(unsigned ptg, PtgToken& t) {
    // Indexed by code minus 0x03: 0x08 is slot 5, the "&". The null slot is 0x07, which the test
    // below keeps out, so it ends in Classed and is refused.
    static constexpr const char16_t* kBinary[] = {u"+", u"-",  u"*", u"/",  nullptr, u"&",
                                                  u"<", u"<=", u"=", u">=", u">",    u"<>"};
    if (ptg >= 0x03 && ptg <= 0x0E && ptg != 0x07) {
      t = {PtgKind::Binary, kBinary[ptg - 0x03]};
      return true;
    }
    switch (ptg) {
      case 0x11:
        t = {PtgKind::Binary, u":"};
        return true;
      case 0x12:
        t = {PtgKind::Unary, u"+"};
        return true;
      case 0x13:
        t = {PtgKind::Unary, u"-"};
        return true;
      case 0x15:
        t = {PtgKind::Paren, {}};
        return true;
      // A missing argument is an empty text that still takes a place on the stack, so Call writes
      // its separator and the argument count stays right.
      case 0x16:
        t = {PtgKind::Operand, {}};
        return true;
      case 0x17:
        t = {PtgKind::Operand, StringConstant()};
        return true;
      case 0x19:
        return Attribute(t);
      case 0x1D:
        t = {PtgKind::Operand, GetByte(Take(1), 0) == 1 ? u"TRUE" : u"FALSE"};
        return true;
      case 0x1E:
        t = {PtgKind::Operand, IntToStr(GetWord(Take(2), 0))};
        return true;
      case 0x1F: {
        const std::string_view b = Take(8);
        // The low half comes first. The high half is widened before the shift, as shifting a
        // 32-bit value by 32 is undefined.
        const std::uint64_t bits = GetDWord(b, 0) | (static_cast<std::uint64_t>(GetDWord(b, 4)) << 32);
        t = {PtgKind::Operand, FloatToStr(std::bit_cast<double>(bits))};
        return true;
      }
      case 0x29:
        Take(2);
        return false;
      default:
        break;
    }
    return Classed(ptg, t);
  }

  bool Attribute(PtgToken& t) {
    const unsigned options = GetByte(Take(3), 0);
    // Space, if, goto and volatile marks change nothing in the text: the function token that an if
    // or goto belongs to still comes later and writes the call.
    if (options & (0x40 | 0x02 | 0x08 | 0x01)) return false;
    if (!(options & 0x10)) throw Undecodable("an attribute token of a kind not written back");
    t = {PtgKind::Function, u"SUM", 1};
    return true;
  }

  // Tokens that come in reference, value and array classes.
  bool Classed(unsigned ptg, PtgToken& t) {
    if (ptg < 0x21 || ptg > 0x7F) throw Undecodable("a token code that is no formula token");
    // The class is in the bits above the low five, so 0x24, 0x44 and 0x64 are all ptgRef and share
    // a case.
    switch (ptg & 0x1F) {
      case 0x01: {  // ptgFunc
        const TXLSFunctionRec* f = FindFunctionByCode(static_cast<std::uint16_t>(GetWord(Take(2), 0)));
        // This token carries no argument count, so it must come from the table; a row with -1
        // cannot supply one.
        if (!f || f->ArgsCount < 0) throw Undecodable("a function code of no function with fixed arguments");
        t = {PtgKind::Function, f->Name, f->ArgsCount};
        return true;
      }
      case 0x02: {  // ptgFuncVar
        const std::string_view b = Take(3);
        const TXLSFunctionRec* f = FindFunctionByCode(static_cast<std::uint16_t>(GetWord(b, 1)));
        if (!f) throw Undecodable("a function code of no function");
        // The count byte stands before the code. For the user function code it includes the name,
        // so a call with two real arguments has a count of 3.
        t = {f->Code == kUdfFunctionCode ? PtgKind::Udf : PtgKind::Function, f->Name, static_cast<int>(GetByte(b, 0))};
        return true;
      }
      case 0x03: {  // ptgName
        const unsigned index = GetWord(Take(4), 0);
        t = {PtgKind::Operand, LinkText(tlName, 0, index - 1)};
        return true;
      }
      case 0x04:
      case 0x0C: {  // ptgRef, ptgRefN
        const std::string_view b = Take(4);
        t = {PtgKind::Operand, Cell(ptg, GetWord(b, 0), GetByte(b, 2), GetByte(b, 3))};
        return true;
      }
      case 0x05:
      case 0x0D: {  // ptgArea, ptgAreaN
        const std::string_view b = Take(8);
        // Both rows come first, then a column and flags pair for each corner, so the corners are
        // bytes 0, 4, 5 and 2, 6, 7.
        t = {PtgKind::Operand, Cell(ptg, GetWord(b, 0), GetByte(b, 4), GetByte(b, 5)) + u":" +
                                   Cell(ptg, GetWord(b, 2), GetByte(b, 6), GetByte(b, 7))};
        return true;
      }
      case 0x19: {  // ptgNameX
        const std::string_view b = Take(6);
        t = {PtgKind::Operand, LinkText(tlExternalName, GetWord(b, 0), GetWord(b, 2) - 1)};
        return true;
      }
      case 0x1A: {  // ptgRef3d
        const std::string_view b = Take(6);
        // CellText and not Cell: a 3-D reference is not moved by the base cell, even inside a
        // shared formula.
        t = {PtgKind::Operand,
             LinkText(tlSheet, GetWord(b, 0), 0) + u"!" + CellText(GetWord(b, 2), GetByte(b, 4), GetByte(b, 5))};
        return true;
      }
      case 0x1B: {  // ptgArea3d
        const std::string_view b = Take(10);
        t = {PtgKind::Operand, LinkText(tlSheet, GetWord(b, 0), 0) + u"!" +
                                   CellText(GetWord(b, 2), GetByte(b, 6), GetByte(b, 7)) + u":" +
                                   CellText(GetWord(b, 4), GetByte(b, 8), GetByte(b, 9))};
        return true;
      }
      default:
        throw Undecodable("a token of a kind not written back");
    }
  }

  WideString Cell(unsigned ptg, unsigned row, unsigned column, unsigned flags) const {
    const bool relative_form = (ptg & 0x1F) == 0x0C || (ptg & 0x1F) == 0x0D;
    return relative_form ? RelativeCellText(row, column, flags, base_) : CellText(row, column, flags);
  }

  std::string_view data_;
  const TXLSLinkTable& links_;
  BaseCell base_;
  std::size_t pos_ = 0;
};

WideString PopText(std::vector<WideString>& stack) {
  if (stack.empty()) throw Undecodable("an operator without its operand");
  WideString t = std::move(stack.back());
  stack.pop_back();
  return t;
}

// The arguments in their order; the last popped is the first.
std::vector<WideString> PopArguments(std::vector<WideString>& stack, int count) {
  if (count < 0 || static_cast<std::size_t>(count) > stack.size())
    throw Undecodable("a function with more arguments than operands");
  // With A, B, C on the stack and a count of 2 this gives B, C and leaves A.
  std::vector<WideString> args(stack.end() - count, stack.end());
  stack.resize(stack.size() - static_cast<std::size_t>(count));
  return args;
}

// first is 0 for a plain function and 1 for a user function, whose name stands at args[0]. With
// nothing from first on, the result is an empty pair of parentheses, as in NOW().
WideString Call(const WideString& name, const std::vector<WideString>& args, std::size_t first) {
  WideString t = name + u"(";
  for (std::size_t i = first; i < args.size(); ++i) {
    if (i > first) t += XLSSettings().ArgSeparator;
    t += args[i];
  }
  return t + u")";
}

// No parentheses are added by precedence; they come only from Paren tokens and calls. The tokens
// A1, 2, +, Paren, 3, * go through A1+2 and (A1+2) to (A1+2)*3.
WideString BuildText(const std::vector<PtgToken>& tokens) {
  std::vector<WideString> stack;
  for (const PtgToken& t : tokens) {
    switch (t.kind) {
      case PtgKind::Operand:
        stack.push_back(t.text);
        break;
      case PtgKind::Paren:
        stack.push_back(u"(" + PopText(stack) + u")");
        break;
      case PtgKind::Unary:
        stack.push_back(t.text + PopText(stack));
        break;
      case PtgKind::Binary: {
        const WideString right = PopText(stack);
        const WideString left = PopText(stack);
        stack.push_back(left + t.text + right);
        break;
      }
      case PtgKind::Function:
        stack.push_back(Call(t.text, PopArguments(stack, t.args), 0));
        break;
      case PtgKind::Udf: {
        const std::vector<WideString> args = PopArguments(stack, t.args);
        if (args.empty()) throw Undecodable("a user function called without its name");
        stack.push_back(Call(args[0], args, 1));
        break;
      }
    }
  }
  if (stack.size() > 1) throw Undecodable("operands left without an operator");
  // No operands at all is not a failure: empty token bytes give an empty text, and Parse answers
  // 0.
  return stack.empty() ? WideString() : stack.front();
}

}  // namespace

bool TXLSSharedFormulas::AddSharedFormula(std::uint16_t sheet_index, std::string_view body) {
  if (body.size() < 10) return false;
  TXLSSharedFormula f;
  f.SheetIndex = sheet_index;
  f.rwFirst = static_cast<std::uint16_t>(GetWord(body, 0));
  f.rwLast = static_cast<std::uint16_t>(GetWord(body, 2));
  f.colFirst = static_cast<std::uint8_t>(GetByte(body, 4));
  f.colLast = static_cast<std::uint8_t>(GetByte(body, 5));
  // The fixed part is 10 bytes, of which the last four are not used. The rest is copied, so the
  // record's buffer need not live on.
  f.BinaryData = std::string(body.substr(10));
  formulas_.push_back(std::move(f));
  return true;
}

std::string TXLSSharedFormulas::GetSharedFormulaData(std::uint16_t sheet_index, int row, int column) const {
  for (const TXLSSharedFormula& f : formulas_)
    if (f.SheetIndex == sheet_index && row >= f.rwFirst && row <= f.rwLast && column >= f.colFirst &&
        column <= f.colLast)
      return f.BinaryData;
  return {};
}

int TPtgParser::Parse(std::uint16_t sheet_index, std::uint16_t row, std::string_view data, std::uint16_t flags,
                      std::uint8_t column) {
  expression_.clear();
  // Declared out here because data may become a view of it and has to stay valid until the reader
  // is done.
  std::string shared;
  if (flags & 8) {
    shared = shared_.GetSharedFormulaData(sheet_index, row, column);
    if (!shared.empty()) data = shared;
  }
  try {
    expression_ = BuildText(TokenReader(data, links_, {row, column}).Run());
    return 0;
  } catch (...) {
    // Undecodable bytes, or an index the link table lacks (EXLSError). The
    // caller decides whether the cell is refused or left blank; the reason
    // goes to the log either way.
    PlatformLogCaughtFailure("decoding a cell's formula");
    expression_.clear();
    return -1;
  }
}

}  // namespace cv7
