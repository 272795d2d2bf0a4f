/*
 * Turns a cell value and its number format into display text, and keeps the workbook's list of
 * formats with their ifmt numbers. A value goes to its format text, by ifmt or as given, then to a
 * class read from that text, and then to the date or the number path. Each path rewrites the
 * spreadsheet syntax step by step into a pattern for the platform's date or float formatter, with
 * computed parts put in as quoted literals. Currency, date and separator details come from
 * DefaultFormatSettings at the time of the call, so the same ifmt can give other text under other
 * settings.
 */
#include "spreadsheet/number_formats.h"

#include <array>
#include <cmath>

#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/format_settings.h"
#include "spreadsheet/xls_float_format.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

struct TBuiltIn {
  std::uint16_t ifmt;
  const char16_t* format;
};

// In table order (positions 0..35).
constexpr std::array<TBuiltIn, 36> kBuiltIns = {{
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {5, u"($#,##0_);($#,##0)"},
    {6, u"($#,##0_);[Red]($#,##0)"},
    {7, u"($#,##0.00_);($#,##0.00)"},
    {8, u"($#,##0.00_);[Red]($#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"mm/dd/yy"},
    {15, u"dd-mmm-yy"},
    {16, u"dd-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"mm/dd/yy h:mm"},
    {42, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {44, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {4, u"#,##0.00"},
    {37, u"(#,##0_);(#,##0)"},
    {38, u"(#,##0_);[Red](#,##0)"},
    {39, u"(#,##0.00_);(#,##0.00)"},
    {40, u"(#,##0.00_);[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
}};

// 0001-01-01 and the day after 9999-12-31 as day numbers.
constexpr double kFirstDate = -693593;
// Exclusive bound, so times during the last day still count as dates.
constexpr double kLastDate = 2958466;

bool Contains(WideView text, WideView part) { return text.find(part) != WideView::npos; }

// A leading "[$...]" (locale or currency tag) removed.
WideString WithoutLocaleTag(WideView format) {
  // Just one tag at the very start is cut; without a closing bracket the text stays as it is.
  if (format.substr(0, 2) == u"[$") {
    const std::size_t close = format.find(u']');
    if (close != WideView::npos) return WideString(format.substr(close + 1));
  }
  return WideString(format);
}

WideString Quoted(WideView text) {
  WideString out(u"\"");
  out.append(text);
  out += u'"';
  return out;
}

WideString NumberPart(int decimals) {
  WideString s = u"#,##0";
  if (decimals > 0) s += u"." + WideString(static_cast<std::size_t>(decimals), u'0');
  return s;
}

// These are the styles for which NegativeCurrency puts the amount in parentheses; keep the two in
// step.
bool NegativeInParentheses(int neg_format) {
  return neg_format == 0 || neg_format == 4 || neg_format == 14 || neg_format == 15;
}

WideString NegativeCurrency(int neg_format, const WideString& c, const WideString& n) {
  switch (neg_format) {
    case 0:
      return u"(" + c + n + u")";
    case 1:
      return u"-" + c + n;
    case 2:
      return c + u"-" + n;
    case 3:
      return c + n + u"-";
    case 4:
      return u"(" + n + c + u")";
    case 5:
      return u"-" + n + c;
    case 6:
      return n + u"-" + c;
    case 7:
      return n + c + u"-";
    case 8:
      return u"-" + n + u" " + c;
    case 9:
      return u"-" + c + u" " + n;
    case 10:
      return n + u" " + c + u"-";
    case 11:
      return c + u" " + n + u"-";
    case 12:
      return c + u" -" + n;
    case 13:
      return n + u"- " + c;
    case 14:
      return u"(" + c + u" " + n + u")";
    default:
      return u"(" + n + u" " + c + u")";
  }
}

// Builds "positive;negative" from the currency settings. The table's own text for these numbers,
// including its [Red], is not used.
WideString LocaleCurrencyFormat(int ifmt) {
  const TFormatSettings& fs = DefaultFormatSettings();
  const bool whole = ifmt == 5 || ifmt == 6 || ifmt == 41 || ifmt == 42;
  const WideString n = NumberPart(whole ? 0 : fs.CurrencyDecimals);
  const WideString c = Quoted(fs.CurrencyString);
  WideString positive;
  switch (fs.CurrencyFormat) {
    case 0:
      positive = c + n + u"_";
      break;
    case 1:
      positive = n + c + u"_";
      break;
    case 2:
      positive = c + u" " + n + u"_";
      break;
    default:
      positive = n + u" " + c + u"_";
      break;
  }
  WideString negative = NegativeCurrency(fs.NegCurrFormat, c, n);
  if (NegativeInParentheses(fs.NegCurrFormat)) {
    negative = u"(" + negative + u")";
    // The "_" that ends the positive part joins the added ")" to make the padding mark "_)": with
    // "$" and no decimals the result is _("$"#,##0_).
    if (ifmt >= 41 && ifmt <= 44) positive = u"_(" + positive + u")";
  }
  return positive + u";" + negative;
}

WideString LocaleNumberFormat(int ifmt) {
  const TFormatSettings& fs = DefaultFormatSettings();
  const WideString n = NumberPart(ifmt == 37 || ifmt == 38 ? 0 : fs.CurrencyDecimals);
  // Only the choice of parentheses is taken from the currency style. In the other case the
  // negative section has no sign of its own, and FormatNumberValue leaves the value negative.
  if (NegativeInParentheses(fs.NegCurrFormat)) return u"(" + n + u"_);(" + n + u")";
  return n + u"_;" + n;
}

WideString QuotedNumber(long long n) { return Quoted(IntToStr(n)); }

// "[h]", "[mm]" and "[ss]": elapsed time in whole units, as quoted text.
WideString ReplaceElapsed(WideString format, double value) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  // For 1.5 the time part is 12 hours, so hours is 24 + 12 = 36 and minutes is 2160. The digits go
  // in quoted so that FormatDateTime copies them as text.
  DecodeTime(value, hour, minute, second, msec);
  const long long hours = static_cast<long long>(std::trunc(value)) * 24 + hour;
  const long long minutes = hours * 60 + minute;
  const long long seconds = minutes * 60 + second;
  format = WideReplaceAll(format, u"[h]", QuotedNumber(hours));
  format = WideReplaceAll(format, u"[mm]", QuotedNumber(minutes));
  return WideReplaceAll(format, u"[ss]", QuotedNumber(seconds));
}

// Step 4 of number formatting: padding and fill marks removed.
WideString WithoutPadding(WideString f) {
  // A currency string with "_" before each character, such as "_k_r" for "kr", reserves the width
  // of the currency and becomes one space. It has to be matched before the single "_" is replaced
  // below.
  WideString padded_currency;
  for (char16_t c : DefaultFormatSettings().CurrencyString) {
    padded_currency += u'_';
    padded_currency += c;
  }
  if (!padded_currency.empty()) f = WideReplaceAll(f, padded_currency, u" ");
  // Two-character marks go before the bare "_", or "_)" would leave its ")" behind. For the same
  // reason "-*" goes before "*" further down.
  for (const char16_t* gone : {u"_-", u"_(", u"_)"}) f = WideReplaceAll(f, gone, u"");
  f = WideReplaceAll(f, u"_", u"   ");
  for (const char16_t* gone : {u"\\", u"-*", u"*"}) f = WideReplaceAll(f, gone, u"");
  f = WideReplaceAll(f, u"( (", u"(");
  // Removing "_)" can leave half a pair: the positive section "(#,##0_)" is now "(#,##0" and must
  // lose its "(". The negative section "(#,##0)" has both and keeps them.
  const bool open = Contains(f, u"(");
  const bool close = Contains(f, u")");
  if (open && !close) f = WideReplaceAll(f, u"(", u"");
  if (close && !open) f = WideReplaceAll(f, u")", u"");
  return f;
}

// Drops colours and conditions at the start, one after another: "[Red](#,##0)" becomes "(#,##0)".
WideString WithoutLeadingBrackets(WideString f) {
  while (!f.empty() && f[0] == u'[') {
    const std::size_t close = f.find(u']');
    // A lone "[" goes on its own, so the loop always shortens the text.
    f.erase(0, close == WideString::npos ? 1 : close + 1);
  }
  return f;
}

WideString WithFraction(WideString f, double value) {
  const std::size_t at = f.find(u"?/");
  if (at == WideString::npos) return f;
  std::size_t end = f.find(u' ', at + 2);
  if (end == WideString::npos) end = f.size();
  const WideString pattern = f.substr(at + 2, end - at - 2);
  f = f.substr(0, at) + Quoted(FractionText(pattern, value)) + f.substr(end);
  return WideReplaceAll(f, u"?", u"");
}

}  // namespace

TFormatStrings::TFormatStrings() {
  for (const TBuiltIn& b : kBuiltIns) {
    formats_.push_back({b.ifmt, b.format});
    if (b.ifmt > max_ifmt_) max_ifmt_ = b.ifmt;
  }
}

// Appends without looking for the same text and returns the list index, not the ifmt. Custom
// numbers start at 164: after the built-ins, whose highest is 49, the first added format gets 164
// and the next 165.
int TFormatStrings::AddFormat(const WideString& format) {
  std::uint16_t ifmt = static_cast<std::uint16_t>(max_ifmt_ + 1);
  if (ifmt < 164) ifmt = 164;
  max_ifmt_ = ifmt;
  formats_.push_back({ifmt, format});
  return FormatsCount() - 1;
}

// The built-ins are searched too, so "0.00" gives index 2 and adds nothing. The match is exact,
// including case.
int TFormatStrings::AddOrFindFormat(const WideString& format) {
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i].FormatString == format) return static_cast<int>(i);
  return AddFormat(format);
}

// Keeps one entry per ifmt: a known number, built-in or not, gets the new text at its old index,
// so indexes handed out earlier still hold.
int TFormatStrings::AddFormatAndIfmt(const WideString& format, std::uint16_t ifmt) {
  const int at = IndexOfIfmt(ifmt);
  if (at >= 0) {
    formats_[static_cast<std::size_t>(at)].FormatString = format;
    return at;
  }
  formats_.push_back({ifmt, format});
  // Keeps AddFormat clear of numbers added here: after ifmt 200 it continues with 201.
  if (ifmt > max_ifmt_) max_ifmt_ = ifmt;
  return FormatsCount() - 1;
}

int TFormatStrings::IndexOfIfmt(std::uint16_t ifmt) const {
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i].ifmt == ifmt) return static_cast<int>(i);
  return -1;
}

TNumberFormat TFormatStrings::Formats(int index) const {
  if (index < 0 || index >= FormatsCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return formats_[static_cast<std::size_t>(index)];
}

int BuiltInFormatPosition(int ifmt) {
  for (std::size_t i = 0; i < kBuiltIns.size(); ++i)
    if (kBuiltIns[i].ifmt == ifmt) return static_cast<int>(i);
  return -1;
}

// Goes by number alone and gives empty text for numbers outside the table. It can differ from
// FormatStringClass: ifmt 1 is "double" here, while its text "0" is "integer" there.
WideString BuiltInFormatClass(int ifmt) {
  if (ifmt == 0) return u"general";
  if ((ifmt >= 1 && ifmt <= 13) || (ifmt >= 37 && ifmt <= 44) || ifmt == 48) return u"double";
  if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47)) return u"date";
  if (ifmt == 49) return u"text";
  return {};
}

WideString FormatStringClass(WideView format) {
  const WideString f = WithoutLocaleTag(format);
  const WideString lower = WideLowerCase(f);
  if (f.empty() || lower == u"general") return u"general";
  if (f == u"@") return u"text";
  // A format without "#" or "0" counts as a date. "mm:ss.0" needs its own test because its "0"
  // stands for a fraction of a second.
  if (lower == u"mm:ss.0" || (!Contains(f, u"#") && !Contains(f, u"0"))) return u"date";
  if (Contains(f, u",") || Contains(f, u".")) return u"double";
  return u"integer";
}

// An unknown ifmt gives empty text, which FormatCellValue then treats as the general format.
WideString BuiltInFormatString(int ifmt) {
  const TFormatSettings& fs = DefaultFormatSettings();
  if (ifmt == 14) return fs.ShortDateFormat;
  if (ifmt == 22) return fs.ShortDateFormat + u" " + fs.ShortTimeFormat;
  if ((ifmt >= 5 && ifmt <= 8) || (ifmt >= 41 && ifmt <= 44)) return LocaleCurrencyFormat(ifmt);
  if (ifmt >= 37 && ifmt <= 40) return LocaleNumberFormat(ifmt);
  const bool plain =
      (ifmt >= 0 && ifmt <= 4) || (ifmt >= 9 && ifmt <= 13) || (ifmt >= 15 && ifmt <= 21) || (ifmt >= 45 && ifmt <= 49);
  if (!plain) return {};
  const int at = BuiltInFormatPosition(ifmt);
  if (at < 0) return {};
  WideString f = kBuiltIns[static_cast<std::size_t>(at)].format;
  // The table writes these dates with "-", which gives way to the separator of the settings.
  if (ifmt >= 15 && ifmt <= 17) f = WideReplaceAll(f, u"-", WideString(1, fs.DateSeparator));
  return f;
}

WideString FormatCellValue(const TXLSCellValue& value, int ifmt, WideView format_string) {
  using Kind = TXLSCellValue::Kind;
  switch (value.kind) {
    case Kind::Empty:
      return {};
    case Kind::WideText:
      return value.wide;
    case Kind::AnsiText:
      return AnsiToWide(value.ansi);
    case Kind::Boolean:
      return value.boolean ? u"TRUE" : u"FALSE";
    default:
      break;
  }
  // A given format text wins over the ifmt.
  WideString format = format_string.empty() ? BuiltInFormatString(ifmt) : WideString(format_string);
  format = WithoutLocaleTag(format);
  WideString cls = FormatStringClass(format);
  // An empty format makes FormatNumberValue show the plain number.
  if (cls == u"general" || cls == u"text") format.clear();
  // A date value stays a date even under a general or numeric format. A plain number under a date
  // format also takes the date path.
  if (value.kind == Kind::DateTime && cls != u"date") {
    format = DefaultFormatSettings().ShortDateFormat;
    cls = u"date";
  }
  if (cls == u"date") return FormatDateValue(format, value.number);
  return FormatNumberValue(format, value.number);
}

WideString FormatDateValue(WideView format, double value) {
  // Outside the years 1..9999 a number is no date: it shows as a number.
  if (!std::isfinite(value) || value < kFirstDate || value >= kLastDate) return FloatToStr(value);
  // Only the first section serves for dates. Order matters in the replacements: "_-" precedes "_"
  // and "-*" precedes "*". Minutes after a colon become "nn", since "mm" can mean the month to
  // FormatDateTime.
  WideString f(format.substr(0, format.find(u';')));
  static constexpr std::array<std::pair<const char16_t*, const char16_t*>, 7> kReplacements = {
      {{u"_-", u" "}, {u"_", u" "}, {u"\\", u""}, {u"-*", u""}, {u"*", u""}, {u":mm", u":nn"}, {u".0", u".z"}}};
  for (const auto& [from, to] : kReplacements) f = WideReplaceAll(f, from, to);
  // Five m's stand for the first letter of the month name, put in as a quoted literal.
  if (Contains(f, u"mmmmm")) {
    const WideString& month = DefaultFormatSettings().LongMonthNames[static_cast<std::size_t>(MonthOf(value) - 1)];
    f = WideReplaceAll(f, u"mmmmm", Quoted(month.substr(0, 1)));
  }
  return FormatDateTime(ReplaceElapsed(f, value), value);
}

WideString FormatNumberValue(WideView format, double value) {
  if (format.empty()) return FloatToStr(value);
  WideString f(format);
  // With "0%", 0.25 becomes 25 and the sign a quoted literal.
  if (f.back() == u'%') {
    f = WideReplaceAll(f, u"%", u"\"%\"");
    value *= 100;
  }
  const std::size_t first = f.find(u';');
  if (value >= 0) {
    f = f.substr(0, first);
  } else {
    // A negative value takes the second section, or the only one there is; zero takes the first.
    // Parentheses already show the sign, so the value turns positive: -5 with "(#,##0_);(#,##0)"
    // is formatted as 5 with "(#,##0)".
    if (first != WideString::npos) f = f.substr(first + 1);
    f = f.substr(0, f.find(u';'));
    if (Contains(f, u"(") && Contains(f, u")")) value = -value;
  }
  f = WithFraction(WithoutLeadingBrackets(WithoutPadding(f)), value);
  return FormatFloatWithExponent(f, value);
}

// Gives the fractional part as "numerator/denominator", or empty text when it is zero or rounds to
// zero. A number as pattern fixes the denominator without reducing: 0.5 with "8" gives "4/8".
WideString FractionText(WideView pattern, double value) {
  const double f = value - std::trunc(value);
  if (f == 0) return {};
  int denominator = 0;
  if (!Contains(pattern, u"?")) {
    std::int32_t d = 0;
    if (!TryStrToInt(pattern, d) || d <= 0) return {};
    denominator = d;
  } else {
    const int largest = pattern == u"??" ? 99 : pattern == u"???" ? 999 : 9;
    double best = 2 * std::fabs(f);
    denominator = 2;
    // Going down with "<=" lets the smaller denominator win a tie, which keeps the fraction in
    // lowest terms: for 0.5 and "?" the denominators 8, 6, 4 and 2 all fit exactly, and 2 remains.
    for (int d = largest; d >= 1; --d) {
      const double error = std::fabs(f - std::nearbyint(d * f) / d);
      if (error <= best) {
        denominator = d;
        best = error;
      }
    }
  }
  const double numerator = std::nearbyint(denominator * f);
  if (numerator == 0) return {};
  return IntToStr(static_cast<std::int64_t>(numerator)) + u"/" + IntToStr(denominator);
}

}  // namespace cv7
