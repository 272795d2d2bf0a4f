/*
 * Formats numbers by patterns that may hold an exponent such as "0.00E+00".
 * FormatFloatWithExponent picks the pattern section for the sign of the value, and
 * ScientificSection scales the value to a mantissa, lets FormatFloat write it and appends the
 * exponent itself. Patterns without an exponent go to FormatFloat whole.
 */
#include "spreadsheet/xls_float_format.h"

#include <cmath>
#include <vector>

#include "platform/format.h"

namespace cv7 {

namespace {

// Position of "E+"/"E-" outside quotes, or npos.
std::size_t ExponentAt(WideView section) {
  char16_t quote = 0;
  // Stops one short of the end so that section[i + 1] exists; a final "E" is thus no exponent.
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    const char16_t c = section[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if ((c == u'E' || c == u'e') && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
      return i;
    }
  }
  return WideView::npos;
}

// Digit placeholders before and after the decimal point of a mantissa.
void CountPlaceholders(WideView mantissa, int& integer, int& decimals) {
  integer = 0;
  decimals = 0;
  bool after_point = false;
  char16_t quote = 0;
  for (char16_t c : mantissa) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'.') {
      after_point = true;
    } else if (c == u'0' || c == u'#') {
      ++(after_point ? decimals : integer);
    }
  }
  // A mantissa such as ".00" counts as one integer digit, which keeps k - 1 in ScientificSection
  // from going negative.
  if (integer < 1) integer = 1;
}

WideString ScientificSection(WideView section, std::size_t e_at, long double value, const TFormatSettings& fs) {
  const WideView mantissa_pattern = section.substr(0, e_at);
  const bool always_sign = section[e_at + 1] == u'+';
  WideView rest = section.substr(e_at + 2);
  std::size_t min_digits = 0;
  while (min_digits < rest.size() && (rest[min_digits] == u'0' || rest[min_digits] == u'#')) ++min_digits;
  const WideView suffix = rest.substr(min_digits);
  int k = 0;
  int decimals = 0;
  CountPlaceholders(mantissa_pattern, k, decimals);
  const long double magnitude = std::fabs(value);
  int exponent = 0;
  // Zero has no logarithm and keeps exponent 0.
  if (magnitude != 0) {
    // Leaves k digits before the point: 12345 gives exponent 4 and mantissa 1.2345 under
    // "0.00E+00", but exponent 2 and mantissa 123.45 under "##0.0E+0".
    exponent = static_cast<int>(std::floor(std::log10(magnitude))) - (k - 1);
    // Rounding may carry into one more integer digit (9.995 -> 10.00).
    const long double scale = std::pow(10.0L, decimals);
    // With "0.00E+00", 9996 first gets exponent 3, but 9.996 rounds to 10.00, so the exponent
    // becomes 4 and the result reads "1.00E+04".
    if (std::round(magnitude / std::pow(10.0L, exponent) * scale) / scale >= std::pow(10.0L, k)) ++exponent;
  }
  const WideString mantissa = FormatFloat(mantissa_pattern, value / std::pow(10.0L, exponent), fs);
  WideString out = mantissa;
  out += u'E';
  if (exponent < 0)
    out += u'-';
  else if (always_sign)
    out += u'+';
  WideString digits = IntToStr(exponent < 0 ? -exponent : exponent);
  if (digits.size() < min_digits) digits.insert(0, min_digits - digits.size(), u'0');
  out += digits;
  out.append(suffix.begin(), suffix.end());
  return out;
}

}  // namespace

WideString FormatFloatWithExponent(WideView pattern, long double value, const TFormatSettings& settings) {
  // The exponent of an infinity or NaN could not be converted to an int.
  if (!std::isfinite(value)) return FormatFloat(pattern, value, settings);
  std::vector<WideString> sections = SplitPatternSections(pattern);
  bool any_exponent = false;
  for (const WideString& s : sections) any_exponent = any_exponent || ExponentAt(s) != WideView::npos;
  if (!any_exponent) return FormatFloat(pattern, value, settings);
  std::size_t chosen = 0;
  long double shown = value;
  // An empty or absent section falls back to the first one.
  if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
    chosen = 2;
  } else if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
    chosen = 1;
    // The negative section supplies its own sign, so it gets the magnitude. In the first section a
    // negative value keeps its minus.
    shown = -value;
  }
  const WideString& section = sections[chosen];
  const std::size_t e_at = ExponentAt(section);
  // Another section may have held the exponent; this one is formatted plainly.
  if (e_at == WideView::npos) return FormatFloat(section, shown, settings);
  return ScientificSection(section, e_at, shown, settings);
}

}  // namespace cv7
