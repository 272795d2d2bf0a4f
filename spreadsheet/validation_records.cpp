/*
 * Turns cell validations and hyperlinks into record bodies and back. The build functions append
 * little-endian fields to a byte vector through the Put helpers; the read functions take the same
 * fields in the same order from a TFieldReader, whose failure callback throws. Validation formulas
 * pass through the formula compiler on the way out and the token decoder on the way in, both
 * relative to the first rectangle's top-left cell. Hyperlinks share one object layout, which
 * HyperlinkBody writes after a cell range and ReadHyperlink parses by its flags. Field order is
 * the contract between each pair, so a change on one side needs its match on the other.
 */
#include "spreadsheet/validation_records.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/format.h"
#include "platform/log_sink.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/formula_decoder.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {
namespace {

using TClassId = std::array<std::uint8_t, 16>;
// Written at the head of the link object; ReadHyperlink seeks past these bytes without comparing
// them.
constexpr TClassId kStdLink = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr TClassId kUrlMoniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr TClassId kFileMoniker = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr std::uint32_t kLinkHasMoniker = 0x01, kLinkIsAbsolute = 0x02, kLinkSiteGaveDisplayName = 0x04;
constexpr std::uint32_t kLinkHasLocation = 0x08, kLinkHasDisplayName = 0x10, kLinkHasFrameName = 0x80;
constexpr std::uint32_t kLinkMonikerSavedAsString = 0x100;

void Put8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
// Low byte first: 0x0102 goes out as 02 01. The wider writers build on this, so their fields are
// little-endian on any host.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutUtf16(std::vector<std::uint8_t>& out, WideView text) {
  for (char16_t c : text) Put16(out, c);
}
void PutId(std::vector<std::uint8_t>& out, const TClassId& id) { out.insert(out.end(), id.begin(), id.end()); }
// The four-iterator comparison also fails on a length mismatch. The cast matters where char is
// signed: without it a byte such as 0xE0 would compare as a negative number and not match.
bool SameId(std::string_view bytes, const TClassId& id) {
  return std::equal(id.begin(), id.end(), bytes.begin(), bytes.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

[[noreturn]] void RaiseInvalidHLink() { throw EXLSError(TXLSErrorCode::EXLS_INVALIDHLINK); }
// DV bodies: caught below and turned into false, the reason logged.
struct TDamagedDV : std::runtime_error {
  TDamagedDV() : std::runtime_error("the record ends inside a field") {}
};
// Handed to TFieldReader as its failure callback. Having a private exception type lets ReadDVBody
// turn just a short body into false, while other exceptions pass through to the caller.
[[noreturn]] void RaiseDamagedDV() { throw TDamagedDV(); }

// Link texts are stored with a closing zero that their length includes; this drops it along with
// whatever follows it.
WideString CutAtZero(WideString s) {
  const std::size_t zero = s.find(u'\0');
  if (zero != WideString::npos) s.resize(zero);
  return s;
}

// ---- validations

unsigned DataTypeBits(TCellValidationType type) {
  switch (type) {
    case cvtIsInteger:
      return 1;
    case cvtIsNumber:
      return 2;
    case cvtInList:
    case cvtInExplicitList:
      return 3;
    case cvtIsDate:
      return 4;
    case cvtIsTime:
      return 5;
    case cvtTextLength:
      return 6;
    case cvtCustomFormula:
      return 7;
    default:
      return 0;
  }
}

// Bit 9 is inverted: it is set when the in-cell dropdown is off. The operation goes out as its
// enumeration value less one, with cvoNone sharing 0. For example, an explicit list that allows
// blanks and shows its dropdown, with error style 0, no messages and no operation, gives 3 + 0x80
// + 0x100 = 0x183.
std::uint32_t ValidationFlags(const TCellValidation& v) {
  std::uint32_t flags = DataTypeBits(v.ValidationType);
  flags |= static_cast<std::uint32_t>(v.ErrorStyle & 3) << 4;
  if (v.ValidationType == cvtInExplicitList) flags |= 1u << 7;
  if (v.AllowBlank) flags |= 1u << 8;
  if (!v.InCellDropdown) flags |= 1u << 9;
  if (v.ShowInputMessage) flags |= 1u << 18;
  if (v.ShowErrorMessage) flags |= 1u << 19;
  const unsigned op = v.ValidationOperation == cvoNone ? 0 : static_cast<unsigned>(v.ValidationOperation) - 1;
  flags |= static_cast<std::uint32_t>(op & 7) << 20;
  return flags;
}

// The length is a 16-bit count of characters, hence the cut at 65,535 units. An empty text goes
// out as the bytes 01 00 00 00: count 1, an 8-bit flag, one zero character. ReadValidationString
// maps that form back to empty.
void PutValidationString(std::vector<std::uint8_t>& out, WideView text) {
  text = text.substr(0, 0xFFFF);
  if (text.empty()) {
    // One 8-bit zero character: the form an empty text takes here.
    Put32(out, 0x00000001);
    return;
  }
  Put16(out, static_cast<unsigned>(text.size()));
  Put8(out, 1);
  PutUtf16(out, text);
}

// Writes the token length, two zero bytes and the tokens. A blank expression is not compiled and
// leaves a zero length. The base cell is the one relative references are counted from, so the
// decoder has to be given the same cell.
void PutValidationFormula(std::vector<std::uint8_t>& out, const AnsiString& expression, bool explicit_list,
                          TXLSFormulaParser& compiler, std::uint16_t base_row, std::uint8_t base_column) {
  WideString text(TrimView(AnsiToWide(expression)));
  std::string tokens;
  if (!text.empty()) {
    // An explicit list is compiled as one text constant.
    if (explicit_list && text.front() != u'"') text.insert(text.begin(), u'"');
    // The list a,b becomes "a,b". The size test covers a text that is a lone quote: that quote is
    // the opening one, so a closing one is still added.
    if (explicit_list && (text.size() < 2 || text.back() != u'"')) text.push_back(u'"');
    tokens = compiler.ParseForSharedFormula(text, base_row, base_column);
  }
  Put16(out, static_cast<unsigned>(tokens.size()));
  Put16(out, 0);
  out.insert(out.end(), tokens.begin(), tokens.end());
}

// The flag byte is read before the zero-count test, because it is present even for an empty text
// and the reader has to move past it to stay aligned with the next field.
WideString ReadValidationString(TFieldReader& r) {
  const std::size_t count = r.U16();
  const bool wide = (r.U8() & 1) != 0;
  if (count == 0) return {};
  if (wide) return r.Utf16(count);
  const std::string_view bytes = r.Bytes(count);
  if (bytes == std::string_view("\0", 1)) return {};
  return AnsiToWide(bytes);
}

TCellValidationType DataTypeOf(std::uint32_t flags) {
  switch (flags & 0x0F) {
    case 1:
      return cvtIsInteger;
    case 2:
      return cvtIsNumber;
    case 3:
      return (flags & (1u << 7)) != 0 ? cvtInExplicitList : cvtInList;
    case 4:
      return cvtIsDate;
    case 5:
      return cvtIsTime;
    case 6:
      return cvtTextLength;
    case 7:
      return cvtCustomFormula;
    default:
      return cvtNone;
  }
}

// Returns an empty text for empty tokens, and also for undecodable ones unless raise is set. The
// error is thrown after the try block, so the catch there cannot swallow it. For an explicit list
// the quotes that PutValidationFormula added are removed again, at most one at each end.
AnsiString DecodeValidationFormula(std::string_view tokens, TPtgParser& decoder, bool raise, std::uint16_t sheet,
                                   std::uint16_t base_row, std::uint8_t base_column, bool explicit_list) {
  if (tokens.empty()) return {};
  WideString text;
  bool ok = false;
  try {
    ok = decoder.Parse(sheet, base_row, tokens, 0, base_column) == 0;
    if (ok) text = decoder.Expression();
  } catch (const Exception&) {
    ok = false;
  }
  if (!ok) {
    if (raise) throw EXLSError(TXLSErrorCode::EXLS_UNKNOWNFORMULA);
    return {};
  }
  if (explicit_list && !text.empty() && text.front() == u'"') text.erase(0, 1);
  if (explicit_list && !text.empty() && text.back() == u'"') text.pop_back();
  return WideToAnsi(text);
}

}  // namespace

// Just the count varies; the body is a fixed 18 bytes, one 16-bit field and four 32-bit ones.
std::vector<std::uint8_t> BuildDVALBody(std::uint32_t validation_count) {
  std::vector<std::uint8_t> out;
  Put16(out, 4);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0xFFFFFFFF);
  Put32(out, validation_count);
  return out;
}

std::vector<std::uint8_t> BuildDVBody(const TCellValidation& validation, TXLSFormulaParser& compiler) {
  std::vector<std::uint8_t> out;
  Put32(out, ValidationFlags(validation));
  PutValidationString(out, validation.InputTitle);
  PutValidationString(out, validation.ErrorTitle);
  PutValidationString(out, validation.InputMessage);
  PutValidationString(out, validation.ErrorMessage);
  const TRangeRects& rects = validation.Rects;
  // The first rectangle's top-left cell anchors both formulas. Reordering the rectangles would
  // therefore shift what relative references mean. Without rectangles a default TRangeRect stands
  // in.
  const TRangeRect base = rects.RectsCount() > 0 ? rects.Rects(0) : TRangeRect{};
  const bool explicit_list = validation.ValidationType == cvtInExplicitList;
  PutValidationFormula(out, validation.Expression1, explicit_list, compiler, base.RowFrom, base.ColumnFrom);
  PutValidationFormula(out, validation.Expression2, explicit_list, compiler, base.RowFrom, base.ColumnFrom);
  // The count field has 16 bits, so rectangles past 65,535 are dropped and the count still agrees
  // with what follows.
  const int count = std::min(rects.RectsCount(), 0xFFFF);
  Put16(out, static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    const TRangeRect r = rects.Rects(i);
    Put16(out, r.RowFrom);
    Put16(out, r.RowTo);
    Put16(out, r.ColumnFrom);
    Put16(out, r.ColumnTo);
  }
  return out;
}

// Fills a separate validation and hands it to the collection as the last step, so a damaged body
// or a raised formula error leaves the collection as it was.
bool ReadDVBody(std::span<const std::uint8_t> body, TCellValidations& validations, TPtgParser& decoder,
                bool raise_on_unknown_formula, std::uint16_t sheet_index) {
  auto v = std::make_unique<TCellValidation>();
  std::string formula1, formula2;
  try {
    TFieldReader r(body, [] { RaiseDamagedDV(); });
    const std::uint32_t flags = r.U32();
    v->ValidationType = DataTypeOf(flags);
    // Two bits can hold 3, which is not taken as an error style; the field then keeps its default.
    if (((flags >> 4) & 3) != 3) v->ErrorStyle = static_cast<TCellValidationErrorStyle>((flags >> 4) & 3);
    v->ValidationOperation = static_cast<TCellValidationOperation>(cvoBetween + ((flags >> 20) & 7));
    v->AllowBlank = (flags & (1u << 8)) != 0;
    v->InCellDropdown = (flags & (1u << 9)) == 0;
    v->ShowInputMessage = (flags & (1u << 18)) != 0;
    v->ShowErrorMessage = (flags & (1u << 19)) != 0;
    v->InputTitle = ReadValidationString(r);
    v->ErrorTitle = ReadValidationString(r);
    v->InputMessage = ReadValidationString(r);
    v->ErrorMessage = ReadValidationString(r);
    // The tokens are only copied here. Decoding needs the base cell, and the rectangles that
    // supply it come after both formulas in the body.
    for (std::string* formula : {&formula1, &formula2}) {
      const std::size_t length = r.U16();
      r.Skip(2);
      *formula = std::string(r.Bytes(length));
    }
    const std::size_t count = r.U16();
    // A rectangle takes 8 bytes, so the count is tested against the bytes left before the loop:
    // with 20 bytes left, 2 rectangles pass and 3 are refused.
    if (count > r.Left() / 8) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned row_from = r.U16(), row_to = r.U16(), column_from = r.U16(), column_to = r.U16();
      // Clipped to the sheet's 256 columns; a rectangle wholly past them
      // covers nothing.
      if (column_from > 255) continue;
      // Columns 250 to 300 are kept as 250 to 255. The limit has to be applied before the cast,
      // which would otherwise wrap 300 to 44.
      v->Rects.AddRect(static_cast<std::uint16_t>(row_from), static_cast<std::uint16_t>(row_to),
                       static_cast<std::uint8_t>(column_from), static_cast<std::uint8_t>(std::min(column_to, 255u)));
    }
  } catch (const TDamagedDV&) {
    PlatformLogCaughtFailure("reading a data-validation record");
    return false;
  }
  const TRangeRect base = v->Rects.RectsCount() > 0 ? v->Rects.Rects(0) : TRangeRect{};
  const bool explicit_list = v->ValidationType == cvtInExplicitList;
  v->Expression1 = DecodeValidationFormula(formula1, decoder, raise_on_unknown_formula, sheet_index, base.RowFrom,
                                           base.ColumnFrom, explicit_list);
  v->Expression2 = DecodeValidationFormula(formula2, decoder, raise_on_unknown_formula, sheet_index, base.RowFrom,
                                           base.ColumnFrom, explicit_list);
  validations.AddItem(std::move(v));
  return true;
}

// ---- hyperlinks

TCellHyperlinkType ResolveHyperlinkType(WideView text) {
  const WideString lower = WideLowerCase(text);
  if (lower.find(u'!') != WideString::npos) return hltCurrentWorkbook;
  if (lower.starts_with(u"\\\\")) return hltUNC;
  if (lower.starts_with(u"http") || lower.find(u'@') != WideString::npos) return hltURL;
  if (lower.find(u':') != WideString::npos || lower.find(u'\\') != WideString::npos) return hltFile;
  return hltURL;
}

// Writes the class id, a 32-bit 2, the flags and then a part that depends on the type. A type
// without a case of its own is written as a URL.
std::vector<std::uint8_t> HyperlinkBody(WideView text, TCellHyperlinkType type) {
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  if (type == hltAuto) type = ResolveHyperlinkType(text);
  // Lengths below are 32-bit byte counts; a text that long is no link.
  text = text.substr(0, 0x3FFFFFF0);
  // With the cut above, this is at most 0x7FFFFFE0, so adding 6 or 2 below cannot overflow 32
  // bits.
  const auto bytes = static_cast<std::uint32_t>(2 * text.size());
  PutId(out, kStdLink);
  Put32(out, 2);
  switch (type) {
    case hltFile:
      Put32(out, kLinkHasMoniker | (text.find(u':') != WideView::npos ? kLinkIsAbsolute : 0));
      PutId(out, kFileMoniker);
      Put16(out, 0);
      // The 8-bit path is written as a single zero, which reads back as an empty short path and
      // makes ReadFileMonikerPath choose the UTF-16 one. The 24 bytes after it are those the
      // reader skips.
      Put32(out, 1);
      Put8(out, 0);
      Put32(out, 0xDEADFFFF);
      out.insert(out.end(), 20, 0);
      // The outer size covers the inner length (4 bytes), the 16-bit field (2) and the path. For
      // "C:\a", 4 units, the inner length is 8 and the outer 14.
      Put32(out, bytes + 6);
      Put32(out, bytes);
      Put16(out, 3);
      PutUtf16(out, text);
      break;
    case hltUNC:
    case hltCurrentWorkbook:
      Put32(out, type == hltUNC ? kLinkMonikerSavedAsString | kLinkHasMoniker | kLinkIsAbsolute : kLinkHasLocation);
      // Here the length counts characters including the closing zero, whereas the URL case counts
      // bytes: an 8-unit text gives 9 here and 18 there. ReadHyperlink halves only the URL length.
      Put32(out, static_cast<std::uint32_t>(text.size() + 1));
      PutUtf16(out, text);
      Put16(out, 0);
      break;
    default:
      Put32(out, kLinkHasMoniker | kLinkIsAbsolute);
      PutId(out, kUrlMoniker);
      Put32(out, bytes + 2);
      PutUtf16(out, text);
      Put16(out, 0);
      break;
  }
  return out;
}

// The one cell is written as a range whose first and last row and column coincide. An empty object
// stays empty, without the range in front, so callers can test for it.
std::vector<std::uint8_t> BuildHLinkBody(std::uint16_t row, std::uint8_t column, WideView text,
                                         TCellHyperlinkType type) {
  std::vector<std::uint8_t> body = HyperlinkBody(text, type);
  if (body.empty()) return body;
  std::vector<std::uint8_t> out;
  Put16(out, row);
  Put16(out, row);
  Put16(out, column);
  Put16(out, column);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

namespace {

// Reads the 8-bit path, then the UTF-16 path if its size is not zero. The longer of the two is
// returned, the UTF-16 one on a tie.
WideString ReadFileMonikerPath(TFieldReader& r) {
  r.Skip(2);
  const std::uint32_t ansi_length = r.U32();
  const std::string_view ansi = r.Bytes(ansi_length);
  const WideString short_path = AnsiToWide(ansi.substr(0, ansi.find('\0')));
  r.Skip(24);
  const std::uint32_t size = r.U32();
  if (size == 0) return short_path;
  const std::uint32_t byte_length = r.U32();
  r.Skip(2);
  WideString long_path = r.Utf16(byte_length / 2);
  return long_path.size() < short_path.size() ? short_path : long_path;
}

}  // namespace

// The 32-byte minimum is the range (8), class id (16), a 32-bit field (4) and the flags (4).
// Optional parts follow in a fixed order, so those the model does not keep must still be read to
// reach the next one.
THyperlinkRecord ReadHyperlink(std::span<const std::uint8_t> body) {
  if (body.size() < 32) RaiseInvalidHLink();
  TFieldReader r(body, [] { RaiseInvalidHLink(); });
  THyperlinkRecord link;
  const unsigned row_first = r.U16(), row_last = r.U16(), column_first = r.U16(), column_last = r.U16();
  if (row_first > row_last || column_first > column_last || column_first > 255) RaiseInvalidHLink();
  link.Area = {static_cast<std::uint16_t>(row_first), static_cast<std::uint16_t>(row_last),
               static_cast<std::uint8_t>(column_first), static_cast<std::uint8_t>(std::min(column_last, 255u)), 0};
  r.Seek(28);
  const std::uint32_t flags = r.U32();
  // The display name is present only when both bits are set. Its text is discarded; the read just
  // moves the reader past it, as with the frame name below.
  if ((flags & (kLinkHasDisplayName | kLinkSiteGaveDisplayName)) == (kLinkHasDisplayName | kLinkSiteGaveDisplayName))
    r.Utf16(r.U32());
  if ((flags & kLinkHasFrameName) != 0) r.Utf16(r.U32());
  // Tested before the plain moniker bit because UNC links carry both bits, as HyperlinkBody writes
  // them. In the other order the text's length would be read as part of a class id.
  if ((flags & kLinkMonikerSavedAsString) != 0) {
    link.Type = hltUNC;
    link.Text = CutAtZero(r.Utf16(r.U32()));
  } else if ((flags & kLinkHasMoniker) != 0) {
    const std::string_view moniker = r.Bytes(16);
    if (SameId(moniker, kFileMoniker)) {
      link.Type = hltFile;
      link.Text = ReadFileMonikerPath(r);
    } else {
      if (!SameId(moniker, kUrlMoniker)) RaiseInvalidHLink();
      link.Type = hltURL;
      link.Text = CutAtZero(r.Utf16(r.U32() / 2));
    }
  } else {
    link.Type = hltCurrentWorkbook;
    // Without this bit the text stays empty, and StoreHyperlink then ignores the link.
    if ((flags & kLinkHasLocation) != 0) link.Text = CutAtZero(r.Utf16(r.U32()));
  }
  return link;
}

void StoreHyperlink(TCells& cells, const THyperlinkRecord& link) {
  if (link.Text.empty()) return;
  const TRangeRect& a = link.Area;
  if (a.RowFrom == a.RowTo && a.ColumnFrom == a.ColumnTo) {
    TCell cell = cells.GetItem(a.RowFrom, a.ColumnFrom);
    cell.SetHyperlink(link.Text);
    cell.SetHyperlinkType(link.Type);
    return;
  }
  cells.HyperlinkRanges().push_back({a, link.Text, link.Type});
}

std::vector<std::vector<std::uint8_t>> BuildSheetHLinkBodies(TCells& cells) {
  std::vector<std::vector<std::uint8_t>> bodies;
  for (int i = 0; i < cells.Count(); ++i) {
    const TCellRecord& c = cells.RecordAt(i);
    // Cells past column 255 are skipped, since the column is narrowed to one byte and would
    // otherwise point at a different cell.
    if (!c.Extras || c.Extras->Hyperlink.empty() || c.Col > 255) continue;
    std::vector<std::uint8_t> body =
        BuildHLinkBody(c.Row, static_cast<std::uint8_t>(c.Col), c.Extras->Hyperlink, c.Extras->HyperlinkType);
    if (!body.empty()) bodies.push_back(std::move(body));
  }
  for (const TCellHyperlinkRange& range : cells.HyperlinkRanges()) {
    std::vector<std::uint8_t> body = HyperlinkBody(range.Link, range.Type);
    if (body.empty()) continue;
    std::vector<std::uint8_t> out;
    Put16(out, range.Area.RowFrom);
    Put16(out, range.Area.RowTo);
    Put16(out, range.Area.ColumnFrom);
    Put16(out, range.Area.ColumnTo);
    out.insert(out.end(), body.begin(), body.end());
    bodies.push_back(std::move(out));
  }
  return bodies;
}

// The fixed part is 12 bytes: the record number, two skipped bytes and four range fields. The rest
// must be whole UTF-16 units, so the size check alone keeps the later reads within the body. On
// false, area and tip are left untouched.
bool ReadHyperlinkTooltip(std::span<const std::uint8_t> body, TRangeRect& area, WideString& tip) {
  if (body.size() < 12 || (body.size() - 12) % 2 != 0) return false;
  TFieldReader r(body, [] { RaiseInvalidHLink(); });
  if (r.U16() != kRecordHlinkTooltip) return false;
  r.Skip(2);
  const unsigned row_first = r.U16(), row_last = r.U16(), column_first = r.U16(), column_last = r.U16();
  if (row_first > row_last || column_first > column_last || column_first > 255) return false;
  area = {static_cast<std::uint16_t>(row_first), static_cast<std::uint16_t>(row_last),
          static_cast<std::uint8_t>(column_first), static_cast<std::uint8_t>(std::min(column_last, 255u)), 0};
  tip = CutAtZero(r.Utf16(r.Left() / 2));
  return true;
}

}  // namespace cv7
