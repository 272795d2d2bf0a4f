// Number formats of a workbook: the table of formats by index (ifmt; below
// 164 built in, from 164 defined by the workbook), the built-in formats
// adapted to the locale, the value class of a format ("general", "double",
// "date", "integer", "text"; the reader decides from it that a number is a
// date), and the text of a cell value under its format.
//
// Locale values come from DefaultFormatSettings(). Formatting hands the
// adapted format to FormatDateTime (date class) or to the number pattern
// formatter (FormatFloatWithExponent) for every other class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

struct TNumberFormat {
  std::uint16_t ifmt = 0;
  WideString FormatString;
};

class TFormatStrings {
 public:
  // The 36 built-in entries.
  TFormatStrings();
  // ifmt = the highest so far + 1, at least 164; answers the new position.
  int AddFormat(const WideString& format);
  int AddOrFindFormat(const WideString& format);
  // Replaces the string of an existing ifmt, or appends; answers the
  // position.
  int AddFormatAndIfmt(const WideString& format, std::uint16_t ifmt);
  int IndexOfIfmt(std::uint16_t ifmt) const;
  int FormatsCount() const { return static_cast<int>(formats_.size()); }
  TNumberFormat Formats(int index) const;
  std::uint16_t MaxIfmt() const { return max_ifmt_; }

 private:
  std::uint16_t max_ifmt_ = 0;
  std::vector<TNumberFormat> formats_;
};

// A cell value as the formatter sees it.
struct TXLSCellValue {
  enum class Kind : std::uint8_t { Empty, Number, DateTime, Boolean, WideText, AnsiText };
  Kind kind = Kind::Empty;
  double number = 0;
  bool boolean = false;
  WideString wide;
  AnsiString ansi;

  static TXLSCellValue Num(double v) { return {Kind::Number, v, false, {}, {}}; }
  static TXLSCellValue Date(double v) { return {Kind::DateTime, v, false, {}, {}}; }
  static TXLSCellValue Bool(bool v) { return {Kind::Boolean, 0, v, {}, {}}; }
  static TXLSCellValue Text(WideString v) { return {Kind::WideText, 0, false, std::move(v), {}}; }
  static TXLSCellValue Ansi(AnsiString v) { return {Kind::AnsiText, 0, false, {}, std::move(v)}; }
};

int BuiltInFormatPosition(int ifmt);
constexpr bool IsCustomFormatIndex(int ifmt) { return ifmt >= 164; }
// The class of a built-in ifmt; empty for indices the table has no class for.
WideString BuiltInFormatClass(int ifmt);
WideString FormatStringClass(WideView format);
WideString BuiltInFormatString(int ifmt);
WideString FormatCellValue(const TXLSCellValue& value, int ifmt, WideView format_string);
WideString FormatDateValue(WideView format, double value);
// A "[" without a "]" at the start is dropped on its own.
WideString FormatNumberValue(WideView format, double value);
WideString FractionText(WideView pattern, double value);

}  // namespace cv7
