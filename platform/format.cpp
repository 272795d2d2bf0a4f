/*
 * Turns numbers and argument lists into UTF-16 text and reads numbers back from text, with
 * separators and currency layout taken from a TFormatSettings. Finite floats go through two
 * helpers that let the C library print truncated decimal digits and then round them half away from
 * zero. FloatText lays those digits out in fixed, grouped, currency, general or exponent form, and
 * FormatFloat lays them out by a pattern. Formatter walks a format string once with a cursor into
 * the arguments, and its float specifiers end in FloatText. The Try parsers answer false and leave
 * the output untouched on bad text; wrappers around them substitute a default or throw
 * EConvertError.
 */
#include "platform/format.h"

#include <unicode/ustring.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

namespace cv7 {

// A plain memberwise copy would leave w_ pointing at the character inside other, which dangles
// once other is gone. When the view refers to other's own c_, it is pointed at this object's c_
// instead; a view of outside text is copied as it is, so that text must outlive both arguments.
FormatArg& FormatArg::operator=(const FormatArg& other) {
  kind_ = other.kind_;
  is64_ = other.is64_;
  i_ = other.i_;
  u_ = other.u_;
  f_ = other.f_;
  c_ = other.c_;
  a_ = other.a_;
  // A single character is held inside the argument itself.
  w_ = (other.w_.data() == &other.c_) ? WideView(&c_, 1) : other.w_;
  return *this;
}

namespace {

// ---------------------------------------------------------------- text helpers

WideString Utf8ToWideText(std::string_view text) {
  if (text.empty()) return {};
  WideString out(text.size(), u'\0');  // UTF-16 never needs more units than UTF-8 bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Malformed UTF-8 becomes U+FFFD rather than an error. A result that fills the buffer exactly
  // gives ICU's not-terminated warning, which U_FAILURE does not count as a failure.
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                       text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string WideToUtf8Text(WideView text) {
  if (text.empty()) return {};
  // Three bytes per unit is enough: a single unit needs at most 3 bytes, and a surrogate pair
  // needs 4 for its two units. An unpaired surrogate is replaced by U+FFFD, which also takes 3.
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                     nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Widens char by char without decoding, so it suits ASCII text such as digits and signs; other
// text goes through Utf8ToWideText.
WideString Ascii(std::string_view s) { return WideString(s.begin(), s.end()); }

void AppendAscii(WideString& out, std::string_view s) { out.append(s.begin(), s.end()); }

// ---------------------------------------------------------------- digit generation
//
// The C library prints the exact binary value; with the rounding mode set to
// toward-zero the printed digits are a truncation, so one extra digit tells
// exactly whether the rest is at least one half. Rounding is then done here,
// half away from zero.

class TruncatingRounding {
 public:
  // Saves the caller's rounding mode and restores it in the destructor. Keep the scope of such an
  // object down to the printing calls, because floating-point arithmetic done inside it would be
  // truncated as well.
  TruncatingRounding() : saved_(std::fegetround()) { std::fesetround(FE_TOWARDZERO); }
  ~TruncatingRounding() { std::fesetround(saved_); }

 private:
  int saved_;
};

// Adds one unit in the last place of a string of decimal digits; answers true
// when the carry ran off the front (the digits are then all '0').
bool IncrementDigits(std::string& digits) {
  // Works from the last digit to the front: a 9 turns to 0 and carries on, and the first other
  // digit takes the carry and ends it. "199" becomes "200" and answers false; "99" becomes "00"
  // and answers true, and the caller then puts the 1 in front.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  return true;
}

bool AllZero(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// |value| rounded to `decimals` places: integer digits (no leading zeros,
// "0" for none) and exactly `decimals` fraction digits.
struct FixedDigits {
  std::string int_part;
  std::string frac_part;
};

// The value must be finite, since "inf" has no point to cut at; callers filter such values first.
// One decimal more than wanted is printed and decides the rounding: 0.125 to 2 decimals prints
// "0.125", the last 5 rounds "012" up to "013", and the result is 0.13.
FixedDigits RoundFixed(long double value, int decimals) {
  value = std::fabs(value);
  std::vector<char> buf(64);
  int n;
  {
    TruncatingRounding mode;
    n = std::snprintf(buf.data(), buf.size(), "%.*Lf", decimals + 1, value);
    // snprintf answers the length without the terminator, so a result equal to the buffer size was
    // cut too. Large values need the second print, which has to run under the same truncating
    // mode.
    if (n >= static_cast<int>(buf.size())) {
      buf.resize(static_cast<std::size_t>(n) + 1);
      std::snprintf(buf.data(), buf.size(), "%.*Lf", decimals + 1, value);
    }
  }
  std::string text(buf.data(), static_cast<std::size_t>(n));
  std::size_t dot = text.find('.');
  std::string digits = text.substr(0, dot) + text.substr(dot + 1);
  std::size_t int_len = dot;
  char rounding = digits.back();
  digits.pop_back();
  // A carry off the front adds an integer digit, so the split point moves with it: 9.5 to 0
  // decimals leaves "9", which becomes "0" with a carry, then "10" with int_len 2.
  if (rounding >= '5' && IncrementDigits(digits)) {
    digits.insert(digits.begin(), '1');
    ++int_len;
  }
  FixedDigits r;
  r.int_part = digits.substr(0, int_len);
  r.frac_part = digits.substr(int_len);
  std::size_t nz = r.int_part.find_first_not_of('0');
  r.int_part = nz == std::string::npos ? "0" : r.int_part.substr(nz);
  return r;
}

// |value| rounded to `sig` significant digits: the digits and the decimal
// exponent of the first one (value = d.ddd * 10^exponent). Zero answers
// all-zero digits and exponent 0.
struct SigDigits {
  std::string digits;
  int exponent = 0;
};

// Needs a finite value and sig of at least 1, so that the printed mantissa has a point to remove;
// FloatText keeps sig within 1 to 18, which also fits the fixed buffer. One extra digit is printed
// for the rounding, as in RoundFixed.
SigDigits RoundSignificant(long double value, int sig) {
  value = std::fabs(value);
  SigDigits r;
  // Zero has no first significant digit to take an exponent from, so it is answered directly.
  if (value == 0) {
    r.digits.assign(static_cast<std::size_t>(sig), '0');
    return r;
  }
  char buf[128];
  {
    TruncatingRounding mode;
    std::snprintf(buf, sizeof buf, "%.*Le", sig, value);
  }
  std::string text(buf);
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  mantissa.erase(1, 1);  // the '.'
  r.exponent = std::atoi(text.c_str() + e + 1);
  char rounding = mantissa.back();
  mantissa.pop_back();
  // After a carry the digit count must stay at sig, so the last zero is dropped and the exponent
  // raised. 99.5 to 2 digits prints "9.95e+01"; "99" carries to "100", is cut to "10", and the
  // exponent becomes 2, which reads as 100.
  if (rounding >= '5' && IncrementDigits(mantissa)) {
    mantissa.insert(mantissa.begin(), '1');
    mantissa.pop_back();
    ++r.exponent;
  }
  r.digits = mantissa;
  return r;
}

void AppendGrouped(WideString& out, std::string_view int_digits, char16_t separator) {
  std::size_t n = int_digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A separator goes before a digit when the digits left, this one included, are a multiple of
    // three. "1234567" gets one at i = 1 (6 left) and at i = 4 (3 left): 1,234,567. The test on i
    // keeps "123" from starting with a separator.
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += static_cast<char16_t>(int_digits[i]);
  }
}

WideString NonFinite(long double value) {
  // NaN has to be tested first: it compares false with 0 and would otherwise be shown as INF.
  if (std::isnan(value)) return u"NAN";
  return value < 0 ? u"-INF" : u"INF";
}

WideString ExponentText(int exponent, int min_digits, bool always_sign) {
  WideString out;
  if (exponent < 0) out += u'-';
  else if (always_sign) out += u'+';
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  // The sign is not counted in min_digits: exponent -7 with 3 digits gives "-007". With min_digits
  // 0 nothing is padded.
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  AppendAscii(out, digits);
  return out;
}

// Fixed, number and currency bodies without sign: answers the text and
// whether anything but zeros was shown.
WideString FixedBody(long double value, int decimals, bool grouped, const TFormatSettings& fs, bool& nonzero) {
  FixedDigits d = RoundFixed(value, decimals);
  // Judged on the rounded digits, so that the caller can leave out the minus of a value such as
  // -0.001 shown with 2 decimals.
  nonzero = !AllZero(d.int_part) || !AllZero(d.frac_part);
  WideString out;
  if (grouped) AppendGrouped(out, d.int_part, fs.ThousandSeparator);
  else AppendAscii(out, d.int_part);
  if (decimals > 0) {
    out += fs.DecimalSeparator;
    AppendAscii(out, d.frac_part);
  }
  return out;
}

// Places the currency string around an unsigned body by the layout numbers in the settings; the
// body must carry no sign, as the layout adds the minus or the parentheses. With "$" and "5.00",
// NegCurrFormat 1 gives "-$5.00" and 15 gives "(5.00 $)". Numbers not listed, 0 among them, take
// the default layout.
WideString CurrencyText(WideView body, bool negative, const TFormatSettings& fs) {
  const WideString& c = fs.CurrencyString;
  WideString b(body);
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return b + c;
      case 2: return c + u" " + b;
      case 3: return b + u" " + c;
      default: return c + b;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return u"-" + c + b;
    case 2: return c + u"-" + b;
    case 3: return c + b + u"-";
    case 4: return u"(" + b + c + u")";
    case 5: return u"-" + b + c;
    case 6: return b + u"-" + c;
    case 7: return b + c + u"-";
    case 8: return u"-" + b + u" " + c;
    case 9: return u"-" + c + u" " + b;
    case 10: return b + u" " + c + u"-";
    case 11: return c + u" " + b + u"-";
    case 12: return c + u" -" + b;
    case 13: return b + u"- " + c;
    case 14: return u"(" + c + u" " + b + u")";
    case 15: return u"(" + b + u" " + c + u")";
    default: return u"(" + c + b + u")";
  }
}

// Shows up to precision significant digits without trailing zeros, in plain notation while the
// decimal point lies near the digits and in E notation otherwise. The minus is added after the
// zero test, so zero is a bare "0".
WideString GeneralText(long double value, int precision, int exp_digits, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  SigDigits s = RoundSignificant(value, precision);
  std::string digits = s.digits;
  std::size_t last = digits.find_last_not_of('0');
  if (last == std::string::npos) return u"0";
  digits.resize(last + 1);
  WideString out;
  if (value < 0) out += u'-';
  int point = s.exponent + 1;  // digits before the decimal point
  // point is the number of digits before the decimal point. 0.00012 has exponent -4 and point -3
  // and stays plain; 0.000012 has point -4 and becomes 1.2E-5. At precision 15, 1E15 has point 16
  // and is also too long for plain notation.
  if (point > precision || point < -3) {
    out += static_cast<char16_t>(digits[0]);
    if (digits.size() > 1) {
      out += fs.DecimalSeparator;
      AppendAscii(out, std::string_view(digits).substr(1));
    }
    out += u'E';
    out += ExponentText(s.exponent, exp_digits, false);
  } else if (point <= 0) {
    out += u'0';
    out += fs.DecimalSeparator;
    // When point is 0 or less, its negative is the number of zeros between the separator and the
    // first digit: point -3 with digits "12" gives 0.00012.
    out.append(static_cast<std::size_t>(-point), u'0');
    AppendAscii(out, digits);
  } else {
    std::size_t p = static_cast<std::size_t>(point);
    // The trimmed zeros before the decimal point have to come back: 1500 has digits "15" and point
    // 4, so two zeros are appended.
    if (digits.size() <= p) {
      AppendAscii(out, digits);
      out.append(p - digits.size(), u'0');
    } else {
      AppendAscii(out, std::string_view(digits).substr(0, p));
      out += fs.DecimalSeparator;
      AppendAscii(out, std::string_view(digits).substr(p));
    }
  }
  return out;
}

// Unlike GeneralText it keeps trailing zeros and signs the exponent in both directions: 1500 with
// precision 3 and 3 exponent digits gives 1.50E+003.
WideString ExponentFormText(long double value, int precision, int exp_digits, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  SigDigits s = RoundSignificant(value, precision);
  WideString out;
  bool zero = AllZero(s.digits);
  if (value < 0 && !zero) out += u'-';
  out += static_cast<char16_t>(s.digits[0]);
  if (s.digits.size() > 1) {
    out += fs.DecimalSeparator;
    AppendAscii(out, std::string_view(s.digits).substr(1));
  }
  out += u'E';
  out += ExponentText(s.exponent, exp_digits, true);
  return out;
}

// The meaning of digits depends on the format: the least number of exponent digits for ffGeneral
// and ffExponent (at most 4), the number of decimals for the other three (at most 18). precision
// counts significant digits and has no effect on fixed, number and currency output. Out-of-range
// values are clamped, not refused.
WideString FloatText(long double value, TFloatFormat format, int precision, int digits,
                     const TFormatSettings& fs) {
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (digits < 0) digits = 0;
  switch (format) {
    case TFloatFormat::ffGeneral:
      return GeneralText(value, precision, digits > 4 ? 4 : digits, fs);
    case TFloatFormat::ffExponent:
      return ExponentFormText(value, precision, digits > 4 ? 4 : digits, fs);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      if (!std::isfinite(value)) return NonFinite(value);
      if (digits > 18) digits = 18;
      bool nonzero = false;
      // ffNumber and ffCurrency get thousand separators, ffFixed does not.
      WideString body = FixedBody(value, digits, format != TFloatFormat::ffFixed, fs, nonzero);
      bool negative = value < 0 && nonzero;
      if (format == TFloatFormat::ffCurrency) return CurrencyText(body, negative, fs);
      return negative ? u"-" + body : body;
    }
  }
  return {};
}

// ---------------------------------------------------------------- integers

std::string UnsignedDigits(std::uint64_t v, unsigned base) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  // The loop runs at least once, so 0 gives "0" and not an empty string. Bases up to 16 have
  // digits in the table.
  do {
    s.insert(s.begin(), kDigits[v % base]);
    v /= base;
  } while (v != 0);
  return s;
}

void PadDigits(std::string& s, int min_digits) {
  // A min_digits of 0 or less, such as the -1 of an absent precision, leaves the text alone; the
  // cast to an unsigned size must therefore come after that test.
  if (min_digits > 0 && s.size() < static_cast<std::size_t>(min_digits))
    s.insert(0, static_cast<std::size_t>(min_digits) - s.size(), '0');
}

// The bits of an integer argument as an unsigned value of its own width
// (32 bits for arguments up to 32 bits).
std::uint64_t TwosComplement(const FormatArg& a) {
  if (a.kind() == FormatArg::Kind::Unsigned) return a.AsUnsigned();
  // The signed value is widened to 64 bits first, so the upper half has to be masked off for a
  // narrower argument: a 32-bit -1 gives FFFFFFFF, not sixteen Fs.
  std::uint64_t bits = static_cast<std::uint64_t>(a.AsSigned());
  return a.is64() ? bits : (bits & 0xFFFFFFFFull);
}

// ---------------------------------------------------------------- Format

[[noreturn]] void InvalidFormat(WideView fmt) {
  throw EConvertError("Format '" + WideToUtf8Text(fmt) + "' invalid or incompatible with argument");
}
// Thrown when the argument cursor is past the end of the list; InvalidFormat covers a malformed
// specifier or an argument of the wrong kind.
[[noreturn]] void MissingArgument(WideView fmt) {
  throw EConvertError("No argument for format '" + WideToUtf8Text(fmt) + "'");
}

// Largest width or precision accepted, 1,048,576. The bound also keeps the later casts of
// precision to int in range.
constexpr long long kMaxPadding = 1 << 20;

// Expands one format string. It keeps a reference to the settings and views of the format and the
// arguments, so these must outlive it; the Format functions meet this by building it and calling
// Run in one expression. Run copies plain text and hands each specifier to Specifier, which reads
// the index, width and precision and leaves the value to Convert. next_ is the cursor they share:
// star numbers and values are drawn from it in the order they are read.
class Formatter {
 public:
  Formatter(const TFormatSettings& fs, WideView fmt, std::span<const FormatArg> args)
      : fs_(fs), fmt_(fmt), args_(args.data()), count_(args.size()) {}

  WideString Run() {
    WideString out;
    std::size_t i = 0;
    while (i < fmt_.size()) {
      char16_t c = fmt_[i++];
      if (c != u'%') {
        out += c;
        continue;
      }
      if (i < fmt_.size() && fmt_[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      // Specifier moves i past what it read. A lone '%' at the end reaches it with nothing left
      // and is refused there.
      out += Specifier(i);
    }
    return out;
  }

 private:
  const FormatArg& Next() {
    if (next_ >= count_) MissingArgument(fmt_);
    // The cursor moves on from wherever an index last put it: in "%1:s %s" the second specifier
    // takes argument 2, counted from 0.
    return args_[next_++];
  }

  // A number, or '*' taking an integer argument; -1 when neither is there.
  long long NumberOrStar(std::size_t& i) {
    if (i < fmt_.size() && fmt_[i] == u'*') {
      ++i;
      const FormatArg& a = Next();
      // A signed argument may be negative; the caller decides what that means for an index, a
      // width or a precision.
      if (a.kind() == FormatArg::Kind::Signed) return a.AsSigned();
      if (a.kind() == FormatArg::Kind::Unsigned && a.AsUnsigned() <= 0x7FFFFFFFu)
        return static_cast<long long>(a.AsUnsigned());
      InvalidFormat(fmt_);
    }
    if (i >= fmt_.size() || fmt_[i] < u'0' || fmt_[i] > u'9') return -1;
    long long v = 0;
    while (i < fmt_.size() && fmt_[i] >= u'0' && fmt_[i] <= u'9') {
      v = v * 10 + (fmt_[i++] - u'0');
      // Checked after each digit, so v stays far below the range of long long however long the
      // digit run is.
      if (v > 0x7FFFFFFF) InvalidFormat(fmt_);
    }
    return v;
  }

  // Reads [index:][-][width][.precision]type, with i just after the '%'. "%2:8.3f" takes argument
  // 2, pads to 8 places and shows 3 decimals.
  WideString Specifier(std::size_t& i) {
    bool left = false;
    long long width = -1;
    long long precision = -1;
    // [index:]
    std::size_t save = i;
    bool star = i < fmt_.size() && fmt_[i] == u'*';
    if (!star) {
      long long n = NumberOrStar(i);
      // Digits are an index only when a ':' follows. Otherwise i goes back and they are read again
      // as the width, which does no harm because literal digits draw no argument.
      if (n >= 0 && i < fmt_.size() && fmt_[i] == u':') {
        next_ = static_cast<std::size_t>(n);
        ++i;
      } else {
        i = save;
      }
    } else if (i + 1 < fmt_.size() && fmt_[i + 1] == u':') {
      long long n = NumberOrStar(i);
      if (n < 0) InvalidFormat(fmt_);
      next_ = static_cast<std::size_t>(n);
      ++i;
    }
    if (i < fmt_.size() && fmt_[i] == u'-') {
      left = true;
      ++i;
    }
    // A leading 0 is just part of the number: "%08d" pads with spaces to width 8. Zeros come from
    // a precision, as in "%.8d".
    width = NumberOrStar(i);
    if (width < -1) {  // a negative '*' width pads on the right
      left = true;
      width = -width;
    }
    if (i < fmt_.size() && fmt_[i] == u'.') {
      ++i;
      precision = NumberOrStar(i);
      // A '.' with no number after it counts as precision 0, and so does a negative star. Without
      // a '.' precision stays -1, which lets Convert use its defaults.
      if (precision < 0) precision = 0;
    }
    // Widths and digit counts beyond any sensible text are refused rather
    // than allocated.
    if (width > kMaxPadding || precision > kMaxPadding) InvalidFormat(fmt_);
    if (i >= fmt_.size()) InvalidFormat(fmt_);
    char16_t type = fmt_[i++];
    if (type >= u'A' && type <= u'Z') type = static_cast<char16_t>(type - u'A' + u'a');
    WideString body = Convert(type, precision);
    // Width is a minimum: a longer body is left whole.
    if (width > 0 && body.size() < static_cast<std::size_t>(width)) {
      std::size_t pad = static_cast<std::size_t>(width) - body.size();
      if (left) body.append(pad, u' ');
      else body.insert(0, pad, u' ');
    }
    return body;
  }

  WideString Convert(char16_t type, long long precision) {
    // The argument is drawn before the type letter is looked at, so a missing argument is reported
    // ahead of an unknown type.
    const FormatArg& a = Next();
    using K = FormatArg::Kind;
    const bool integer = a.kind() == K::Signed || a.kind() == K::Unsigned;
    switch (type) {
      case u'd': {
        if (!integer) InvalidFormat(fmt_);
        bool negative = a.kind() == K::Signed && a.AsSigned() < 0;
        // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude
        // 9223372036854775808 does not fit a signed one.
        std::uint64_t magnitude = a.kind() == K::Unsigned ? a.AsUnsigned()
                                  : negative ? 0 - static_cast<std::uint64_t>(a.AsSigned())
                                             : static_cast<std::uint64_t>(a.AsSigned());
        std::string s = UnsignedDigits(magnitude, 10);
        PadDigits(s, static_cast<int>(precision));
        // The sign is added after the padding: -5 with "%.3d" gives "-005".
        return (negative ? u"-" : u"") + Ascii(s);
      }
      case u'u':
      case u'x': {
        if (!integer) InvalidFormat(fmt_);
        std::string s = UnsignedDigits(TwosComplement(a), type == u'u' ? 10 : 16);
        PadDigits(s, static_cast<int>(precision));
        return Ascii(s);
      }
      case u'p': {
        if (a.kind() != K::Pointer) InvalidFormat(fmt_);
        std::string s = UnsignedDigits(a.AsUnsigned(), 16);
        // Two hex digits per byte of a pointer; a given precision has no effect here.
        PadDigits(s, static_cast<int>(sizeof(void*) * 2));
        return Ascii(s);
      }
      case u's': {
        WideString s;
        if (a.kind() == K::Wide) s = WideString(a.AsWide());
        else if (a.kind() == K::Utf8) s = Utf8ToWideText(a.AsUtf8());
        else InvalidFormat(fmt_);
        // For text the precision is a maximum length, counted in UTF-16 units: "%.3s" of "abcdef"
        // gives "abc".
        if (precision >= 0 && s.size() > static_cast<std::size_t>(precision))
          s.resize(static_cast<std::size_t>(precision));
        return s;
      }
      case u'f':
      case u'n':
      case u'm':
      case u'e':
      case u'g': {
        if (a.kind() != K::Float) InvalidFormat(fmt_);
        long double v = a.AsFloat();
        // Caps the precision at 18 but lets -1 through, so that each type below can tell an absent
        // precision and put in its default: 2 decimals, the currency's own, or 15 significant
        // digits.
        int prec = static_cast<int>(precision > 18 ? 18 : precision);
        switch (type) {
          case u'f': return FloatText(v, TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec, fs_);
          case u'n': return FloatText(v, TFloatFormat::ffNumber, 18, prec < 0 ? 2 : prec, fs_);
          case u'm':
            return FloatText(v, TFloatFormat::ffCurrency, 18, prec < 0 ? fs_.CurrencyDecimals : prec, fs_);
          case u'e': return FloatText(v, TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3, fs_);
          default: return FloatText(v, TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 0, fs_);
        }
      }
      default:
        InvalidFormat(fmt_);
    }
  }

  const TFormatSettings& fs_;
  WideView fmt_;
  const FormatArg* args_;
  std::size_t count_;
  std::size_t next_ = 0;
};

// ---------------------------------------------------------------- FormatFloat

struct PatternSection {
  // Literal text before the first and after the last placeholder.
  WideString prefix, suffix;
  int int_zeros = 0;     // '0' placeholders before the decimal point
  bool grouped = false;  // ',' in the integer part
  bool has_point = false;
  int dec_min = 0;  // decimals always shown (up to the last '0')
  int dec_max = 0;  // decimals shown when significant (up to the last '0' or '#')
};

// Reads one section of a FormatFloat pattern in a single pass. Text collects in literal; the first
// placeholder turns it into the prefix, and what has gathered after the last one becomes the
// suffix. "#,##0.00" gives int_zeros 1, grouped, and dec_min and dec_max both 2.
PatternSection ParseSection(WideView text) {
  PatternSection s;
  bool seen_placeholder = false;
  bool after_point = false;
  int dec_pos = 0;
  WideString literal;  // literal text since the last placeholder
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      // Quoted text is literal, so a 0 or '.' in it is no placeholder. An unclosed quote runs to
      // the end of the section. Setting i to the closing quote lets the loop step over it.
      std::size_t end = text.find(c, i + 1);
      if (end == WideView::npos) end = text.size();
      literal.append(text.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (!seen_placeholder) s.prefix = literal;
      literal.clear();
      seen_placeholder = true;
      if (after_point) {
        ++dec_pos;
        s.dec_max = dec_pos;
        // dec_min takes the position and not a count of zeros, so "0.#0" always shows two decimals
        // while "0.0#" shows one or two.
        if (c == u'0') s.dec_min = dec_pos;
      } else if (c == u'0') {
        ++s.int_zeros;
      }
      continue;
    }
    // The first point counts as a placeholder and ends the prefix, so ".00" works without integer
    // placeholders. A second point falls through to the literal text.
    if (c == u'.' && !after_point) {
      after_point = true;
      s.has_point = true;
      if (!seen_placeholder) {
        s.prefix = literal;
        literal.clear();
        seen_placeholder = true;
      }
      continue;
    }
    if (c == u',' && !after_point) {
      s.grouped = true;
      continue;
    }
    literal += c;
  }
  // Without placeholders the whole section is prefix, so a zero section "none" shows just that
  // word.
  if (seen_placeholder) s.suffix = literal;
  else s.prefix = literal;
  // A '0' after a '#' still forces every decimal before it.
  if (s.dec_min > s.dec_max) s.dec_max = s.dec_min;
  return s;
}

// Expects a magnitude without sign; sign asks for a minus in front of the prefix. Rounding is to
// dec_max places and trailing zeros are then dropped down to dec_min: 1.5 under "0.0##" goes from
// "500" to "5" and shows 1.5. If no decimals remain, the separator is left out too, so 2 under
// "0.##" is "2".
WideString ApplySection(const PatternSection& s, long double magnitude, bool sign, const TFormatSettings& fs) {
  FixedDigits d = RoundFixed(magnitude, s.dec_max);
  std::string frac = d.frac_part;
  while (static_cast<int>(frac.size()) > s.dec_min && !frac.empty() && frac.back() == '0') frac.pop_back();
  // An integer part of zero counts as no digits, and int_zeros then decides what is shown: 0.5
  // gives ".5" under "#.0" and "0.5" under "0.0".
  std::string int_digits = d.int_part == "0" ? std::string() : d.int_part;
  if (static_cast<int>(int_digits.size()) < s.int_zeros)
    int_digits.insert(0, static_cast<std::size_t>(s.int_zeros) - int_digits.size(), '0');
  WideString out;
  // A value that rounds to zero gets no minus: -0.001 under "0.00" shows 0.00.
  if (sign && !(AllZero(d.int_part) && AllZero(d.frac_part))) out += u'-';
  out += s.prefix;
  if (s.grouped) AppendGrouped(out, int_digits, fs.ThousandSeparator);
  else AppendAscii(out, int_digits);
  if (!frac.empty()) {
    out += fs.DecimalSeparator;
    AppendAscii(out, frac);
  }
  out += s.suffix;
  return out;
}

// Counts the space and the control characters below it as blank; a no-break space is not.
bool IsBlank(char16_t c) { return c <= u' '; }

const locale_t& CLocale() {
  // Created once on first use and kept for the life of the process. It lets strtod_l expect '.'
  // whatever locale the program has set.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

WideString Format(WideView fmt, std::initializer_list<FormatArg> args) {
  return Format(DefaultFormatSettings(), fmt, args);
}

WideString Format(const TFormatSettings& settings, WideView fmt, std::initializer_list<FormatArg> args) {
  return Formatter(settings, fmt, std::span<const FormatArg>(args.begin(), args.size())).Run();
}

WideString FormatList(const TFormatSettings& settings, WideView fmt, std::span<const FormatArg> args) {
  return Formatter(settings, fmt, args).Run();
}

WideString IntToStr(std::int64_t value) { return Ascii(std::to_string(value)); }

WideString IntToHex(std::int32_t value, int digits) {
  // Going through the unsigned type of the same width keeps the sign from spreading to 64 bits: -1
  // gives FFFFFFFF here and sixteen Fs in the 64-bit overload.
  return IntToHex(static_cast<std::uint32_t>(value), digits);
}
WideString IntToHex(std::int64_t value, int digits) {
  return IntToHex(static_cast<std::uint64_t>(value), digits);
}
WideString IntToHex(std::uint32_t value, int digits) {
  return IntToHex(static_cast<std::uint64_t>(value), digits);
}
WideString IntToHex(std::uint64_t value, int digits) {
  std::string s = UnsignedDigits(value, 16);
  PadDigits(s, digits > 32 ? 32 : digits);
  return Ascii(s);
}

WideString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  return FloatText(value, format, precision, digits, settings);
}

WideString FloatToStr(long double value, const TFormatSettings& settings) {
  // Fifteen significant digits hide the binary tail of a double: 0.1 + 0.2 shows as 0.3.
  return FloatText(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

WideString FormatFloat(WideView pattern, long double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  // The sections are for positive, negative and zero values, in that order. The split answers at
  // least one section, so sections[0] exists even for an empty pattern.
  std::vector<WideString> sections = SplitPatternSections(pattern);
  PatternSection first = ParseSection(sections[0]);
  bool negative = value < 0;
  // The zero section serves values that show as zero in the first section.
  FixedDigits shown = RoundFixed(value, first.dec_max);
  bool zero = AllZero(shown.int_part) && AllZero(shown.frac_part);
  // Tested before the sign, so a small negative value that shows as zero also comes here: -0.001
  // under "0.00;;nil" gives "nil". An empty or absent section falls back to the tests below.
  if (zero && sections.size() > 2 && !sections[2].empty())
    return ApplySection(ParseSection(sections[2]), 0, false, settings);
  // A negative section gets the magnitude and no automatic minus, since its own text marks the
  // sign: -5 under "0;(0)" gives "(5)".
  if (negative && sections.size() > 1 && !sections[1].empty())
    return ApplySection(ParseSection(sections[1]), -value, false, settings);
  return ApplySection(first, std::fabs(value), negative, settings);
}

// Accepts leading spaces, one sign and a '$' or 0x prefix for hex, then digits up to the end;
// trailing spaces make it fail. value is written only on success.
bool TryStrToInt64(WideView text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  unsigned base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  std::uint64_t v = 0;
  // A negative decimal may go one further than a positive one, down to the lowest 64-bit value.
  // Hex may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" gives -1.
  const std::uint64_t limit = base == 16 ? UINT64_MAX : (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    // Tests for overflow before multiplying. With the positive limit 9223372036854775807 and v =
    // 922337203685477580, the digit 7 still passes, while 8 makes the quotient 922337203685477579
    // and is refused.
    if (v > (limit - digit) / base) return false;
    v = v * base + digit;
  }
  value = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

bool TryStrToInt(WideView text, std::int32_t& value) {
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v)) return false;
  // Hex texts may spell the 32-bit two's complement ("$FFFFFFFF" = -1).
  bool hex = text.find(u'$') != WideView::npos || text.find(u'x') != WideView::npos ||
             text.find(u'X') != WideView::npos;
  // The text has already parsed, so a '$' or x in it can only be the prefix. Decimal texts skip
  // this step: 4294967295 fails the range test below although "$FFFFFFFF" is taken.
  if (hex && v >= 0 && v <= 0xFFFFFFFFll) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t StrToIntDef(WideView text, std::int32_t default_value) {
  std::int32_t v;
  // v is read only after success, which is when TryStrToInt has set it.
  return TryStrToInt(text, v) ? v : default_value;
}

std::int64_t StrToInt64Def(WideView text, std::int64_t default_value) {
  std::int64_t v;
  return TryStrToInt64(text, v) ? v : default_value;
}

std::int32_t StrToInt(WideView text) {
  std::int32_t v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + WideToUtf8Text(text) + "' is not a valid integer value");
  return v;
}

// Checks the text itself and copies it into plain C syntax, so strtod_l is not given forms such as
// "inf", "nan" or hex floats. Blanks around the number are allowed; thousand separators are not.
// With ',' as DecimalSeparator, "1,5" is passed on as "1.5".
bool TryStrToFloat(WideView text, double& value, const TFormatSettings& settings) {
  WideString t = Trim(text);
  std::string ascii;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ascii += static_cast<char>(t[i++]);
  int digits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++digits;
  if (i < t.size() && t[i] == settings.DecimalSeparator) {
    ascii += '.';
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++digits;
  }
  // Digits on either side of the separator count together, so ".5" and "5." are accepted but a
  // lone separator or sign is not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ascii += static_cast<char>(t[i++]);
    int exp_digits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = strtod_l(ascii.c_str(), nullptr, CLocale());
  if (std::isinf(v)) return false;  // overflow; underflow keeps the tiny or zero value
  value = v;
  return true;
}

double StrToFloatDef(WideView text, double default_value, const TFormatSettings& settings) {
  double v;
  return TryStrToFloat(text, v, settings) ? v : default_value;
}

// Answers a view into text, which must stay alive while the view is used; Trim makes a copy for
// other cases. For blank text the first loop takes b to the end and the result is empty.
WideView TrimView(WideView text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

WideString Trim(WideView text) { return WideString(TrimView(text)); }

WideString TrimLeft(WideView text) {
  std::size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return WideString(text.substr(b));
}

WideString TrimRight(WideView text) {
  std::size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return WideString(text.substr(0, e));
}

// Changes just a to z, independent of locale; accented and other letters stay as they are, and the
// length does not change.
WideString UpperCaseAscii(WideView text) {
  WideString s(text);
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

WideString LowerCaseAscii(WideView text) {
  WideString s(text);
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// Splits at each ';' outside quotes and answers at least one section, an empty one for an empty
// pattern. The quotes stay in the sections because ParseSection needs them to tell literal text
// from placeholders.
std::vector<WideString> SplitPatternSections(WideView pattern) {
  std::vector<WideString> sections(1);
  char16_t quote = 0;
  for (char16_t c : pattern) {
    if (quote) {
      // Only the same kind of quote closes a quoted run, so an apostrophe can stand inside double
      // quotes.
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

}  // namespace cv7
