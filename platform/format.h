// Type-safe Delphi-style formatting and the small number/text conversions
// the libraries use for their messages.
//
// Format(fmt, {args...}) understands specifiers of the form
//   %[index:][-][width][.precision]type
// with type one of
//   d  signed decimal; precision = minimum digits, zero-padded ("%.3d" 7 -> "007")
//   u  unsigned decimal (a negative argument shows its two's complement in
//      32 bits, or 64 bits for a 64-bit argument)
//   x  hexadecimal, upper-case digits; precision = minimum digits
//   s  text; precision truncates
//   f  fixed, precision decimals (default 2)
//   n  like f with thousands separators
//   e  scientific, precision significant digits (default 15): "1.23456789000000E+003"
//   g  general: the shortest of fixed / scientific with precision significant
//      digits (default 15), trailing zeros removed, as FloatToStr: "1E20"
//   m  money, precision decimals (default CurrencyDecimals) with the
//      settings' currency string and formats
//   p  pointer, 16 upper-case hex digits
//   %% a literal '%'
// Width pads with spaces on the left; '-' pads on the right. '*' in the index,
// width or precision takes the value from the next (integer) argument.
// "%1:s" selects argument 1 (counting from 0); following specifiers continue
// from the argument after it.
//
// Floating-point values are rounded half away from zero on their exact
// binary value: 2.675 (stored just below) gives "2.67" with "%.2f", 0.125
// (exact) gives "0.13". Values rounding to zero lose their minus sign.
// NaN and infinities print as "NAN", "INF", "-INF".
//
// A bad specifier, an argument of the wrong kind or a missing argument raises
// EConvertError ("Format '<fmt>' invalid or incompatible with argument" or
// "No argument for format '<fmt>'").
//
// User text is only ever an argument, never the format: formats are program
// constants or resource texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base_types.h"
#include "platform/format_settings.h"

namespace cv7 {

// One argument of Format: an integer (with its width), a floating value, a
// text (UTF-16 or UTF-8) or a pointer. Texts are held as views: arguments
// live only for the duration of the Format call.
class FormatArg {
 public:
  enum class Kind : std::uint8_t { Signed, Unsigned, Float, Wide, Utf8, Pointer };

  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
             !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t>)
  FormatArg(T value) : is64_(sizeof(T) > 4) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      i_ = static_cast<std::int64_t>(value);
    } else {
      kind_ = Kind::Unsigned;
      u_ = static_cast<std::uint64_t>(value);
    }
  }
  FormatArg(float value) : kind_(Kind::Float), f_(value) {}
  FormatArg(double value) : kind_(Kind::Float), f_(value) {}
  FormatArg(long double value) : kind_(Kind::Float), f_(value) {}
  FormatArg(const WideString& s) : kind_(Kind::Wide), w_(s) {}
  FormatArg(WideView s) : kind_(Kind::Wide), w_(s) {}
  FormatArg(const char16_t* s) : kind_(Kind::Wide), w_(s ? WideView(s) : WideView()) {}
  FormatArg(char16_t c) : kind_(Kind::Wide), c_(c), w_(&c_, 1) {}
  FormatArg(const std::string& s) : kind_(Kind::Utf8), a_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Utf8), a_(s) {}
  FormatArg(const char* s) : kind_(Kind::Utf8), a_(s ? std::string_view(s) : std::string_view()) {}
  FormatArg(const void* p) : kind_(Kind::Pointer), u_(reinterpret_cast<std::uintptr_t>(p)) {}
  FormatArg(bool) = delete;  // say which text a truth value should show
  FormatArg(const FormatArg& other) : FormatArg() { *this = other; }
  FormatArg& operator=(const FormatArg& other);

  Kind kind() const { return kind_; }
  bool is64() const { return is64_; }
  std::int64_t AsSigned() const { return i_; }
  std::uint64_t AsUnsigned() const { return u_; }
  long double AsFloat() const { return f_; }
  WideView AsWide() const { return w_; }
  std::string_view AsUtf8() const { return a_; }

 private:
  FormatArg() = default;
  Kind kind_ = Kind::Signed;
  bool is64_ = false;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  long double f_ = 0;
  char16_t c_ = 0;
  WideView w_;
  std::string_view a_;
};

WideString Format(WideView fmt, std::initializer_list<FormatArg> args);
WideString Format(const TFormatSettings& settings, WideView fmt, std::initializer_list<FormatArg> args);
// The same with the arguments gathered beforehand.
WideString FormatList(const TFormatSettings& settings, WideView fmt, std::span<const FormatArg> args);

// Integer and hexadecimal text.
WideString IntToStr(std::int64_t value);
// Upper-case hex with at least `digits` digits; a negative 32-bit value
// shows its 32-bit two's complement, a negative 64-bit one its 64-bit form.
WideString IntToHex(std::int32_t value, int digits);
WideString IntToHex(std::int64_t value, int digits);
WideString IntToHex(std::uint32_t value, int digits);
WideString IntToHex(std::uint64_t value, int digits);

// Float text conversions.
enum class TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// ffGeneral: shortest form with `precision` significant digits (scientific
// when the integer part has more digits than the precision or the first
// significant digit lies beyond the fourth decimal, i.e. below 0.0001: 0.0001
// stays "0.0001", 0.00005 is "5E-5"; the exponent has at least `digits`
// digits and a sign only when negative);
// ffExponent: d.ddd (precision significant digits) "E" sign and at least
// `digits` exponent digits; ffFixed / ffNumber / ffCurrency: `digits`
// decimals (ffNumber with thousands separators). Precision is clamped to
// 1..18 and decimals to 0..18.
WideString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings = DefaultFormatSettings());
// 15 significant digits, shortest form: 0.1 -> "0.1", 1e20 -> "1E20",
// 1.5e-7 -> "1.5E-7".
WideString FloatToStr(long double value, const TFormatSettings& settings = DefaultFormatSettings());

// Pattern formatting: '0' a digit always shown, '#' a digit shown when
// significant, '.' the decimal separator (first one), ',' anywhere in the
// integer part turns on thousands separators, "..." / '...' literal text,
// other characters literal. Up to three sections separated by ';' serve
// positive, negative (shown without its sign) and zero values.
// Examples: "0", "0.00", "0.###", "#,##0", "###0,.00", "0.0#".
WideString FormatFloat(WideView pattern, long double value,
                       const TFormatSettings& settings = DefaultFormatSettings());
// The sections of a number pattern: split at each ';' outside "..." and
// '...' quotes (the quotes stay in their section).
std::vector<WideString> SplitPatternSections(WideView pattern);

// Integer parsing: optional leading blanks, optional sign, decimal digits or
// '$' / "0x" followed by hex digits; nothing after the number. Out of range
// fails.
bool TryStrToInt(WideView text, std::int32_t& value);
bool TryStrToInt64(WideView text, std::int64_t& value);
std::int32_t StrToIntDef(WideView text, std::int32_t default_value);
std::int64_t StrToInt64Def(WideView text, std::int64_t default_value);
// Raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(WideView text);

// Float parsing with the settings' decimal separator: surrounding blanks
// allowed, optional sign, digits with at most one separator, optional
// exponent (E or e, optional sign, digits). No thousands separators.
bool TryStrToFloat(WideView text, double& value,
                   const TFormatSettings& settings = DefaultFormatSettings());
double StrToFloatDef(WideView text, double default_value,
                     const TFormatSettings& settings = DefaultFormatSettings());

// Removes characters up to and including ' ' (control characters and
// blanks) from both ends / one end.
WideString Trim(WideView text);
WideString TrimLeft(WideView text);
WideString TrimRight(WideView text);
// The same trimming as Trim, as a view into text (nothing copied).
WideView TrimView(WideView text);
// Changes only 'a'..'z' / 'A'..'Z'.
WideString UpperCaseAscii(WideView text);
WideString LowerCaseAscii(WideView text);

}  // namespace cv7
