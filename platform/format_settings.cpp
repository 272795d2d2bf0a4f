/*
 * Builds number and date conventions for a Windows locale id from ICU and holds the process-wide
 * default settings. A lookup turns the id into an ICU locale name, reads symbols and names through
 * a number and a date formatter, then fetches four date and time patterns and rewrites them in
 * FormatDateTime's notation. The helpers answer an empty string on failure, and the caller then
 * leaves the English default in that field. Separators are taken from the raw patterns first,
 * because the rewriting compares characters against them. The lookup does not touch the
 * process-wide defaults.
 */
#include "platform/format_settings.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <mutex>

namespace cv7 {
namespace {

// A function-local static is built on first use, so static initialisers elsewhere may already call
// the setter.
std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}

TFormatSettings& DefaultSettingsObject() {
  static TFormatSettings settings;
  return settings;
}

WideString NumberSymbol(const UNumberFormat* nf, UNumberFormatSymbol symbol) {
  UChar buf[32];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = unum_getSymbol(nf, symbol, buf, 32, &status);
  // The length is passed on explicitly, so a symbol filling all 32 units needs no terminator; a
  // longer one is dropped, not cut.
  if (U_FAILURE(status) || n <= 0 || n > 32) return {};
  return WideString(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
}

WideString DateSymbol(const UDateFormat* df, UDateFormatSymbolType type, int32_t index) {
  UChar buf[64];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = udat_getSymbols(df, type, index, buf, 64, &status);
  if (U_FAILURE(status) || n <= 0 || n > 64) return {};
  return WideString(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
}

WideString DatePattern(const char* locale, UDateFormatStyle time_style, UDateFormatStyle date_style) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes the time style before the date style, and UDAT_NONE leaves that half out of the
  // pattern.
  UDateFormat* df = udat_open(time_style, date_style, locale, nullptr, 0, nullptr, 0, &status);
  if (U_FAILURE(status)) return {};
  UChar buf[128];
  // false asks for the standard pattern letters instead of localized ones; TranslatePattern
  // recognises only those.
  int32_t n = udat_toPattern(df, false, buf, 128, &status);
  // Closed before the status check so that a failed udat_toPattern does not leak the formatter.
  udat_close(df);
  if (U_FAILURE(status) || n <= 0 || n > 128) return {};
  return WideString(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
}

// The first separator character of a pattern (not a letter, space or quote).
char16_t SeparatorOf(WideView pattern, char16_t fallback) {
  bool quoted = false;
  for (char16_t c : pattern) {
    if (c == u'\'') quoted = !quoted;
    // Commas and non-ASCII characters are passed over as well: "dd.MM.yy" gives '.', "h:mm a"
    // gives ':'. Quoted text is skipped whole, so punctuation inside it is not picked.
    if (quoted || c == u'\'' || c == u' ' || c == u',' || (c >= u'a' && c <= u'z') ||
        (c >= u'A' && c <= u'Z') || c > 0x7F)
      continue;
    return c;
  }
  return fallback;
}

// Translates a CLDR date/time pattern into FormatDateTime's notation. In the
// short formats the separator characters become '/' and ':' (so they follow
// the settings' separators); two-digit years are widened to four, as the
// desktop conventions show them. Narrow and no-break spaces become spaces.
WideString TranslatePattern(WideView icu, char16_t date_sep, char16_t time_sep, bool short_form) {
  // Worked through: short "dd.MM.yy" with date separator '.' becomes "dd/mm/yyyy", and "h:mm a"
  // becomes "h:nn AMPM".
  WideString out;
  for (std::size_t i = 0; i < icu.size();) {
    char16_t c = icu[i];
    // A field's width is the length of its run of equal letters, so each run is handled as one
    // unit.
    std::size_t run = 1;
    while (i + run < icu.size() && icu[i + run] == c) ++run;
    if (c == u'\'') {
      if (run >= 2) {  // '' is a quote character
        out += u"\"'\"";
        i += 2;
        continue;
      }
      std::size_t end = icu.find(u'\'', i + 1);
      // An unclosed quote takes the rest of the pattern as literal text; i then passes the end and
      // the loop stops.
      if (end == WideView::npos) end = icu.size();
      out += u'"';
      out.append(icu.substr(i + 1, end - i - 1));
      out += u'"';
      i = end + 1;
      continue;
    }
    switch (c) {
      case u'y': out += run == 2 && !short_form ? u"yy" : u"yyyy"; break;
      case u'M':
      // Months take the letter m here, which is why ICU's minutes (m) have to become n below.
      case u'L': out += run == 1 ? u"m" : run == 2 ? u"mm" : run == 3 ? u"mmm" : u"mmmm"; break;
      case u'd': out += run == 1 ? u"d" : u"dd"; break;
      case u'E':
      case u'c': out += run >= 4 ? u"dddd" : u"ddd"; break;
      // All four ICU hour letters give h; the only trace of a 12-hour clock in the result is the
      // AMPM written for 'a'.
      case u'h':
      case u'H':
      case u'k':
      case u'K': out += run == 1 ? u"h" : u"hh"; break;
      case u'm': out += run == 1 ? u"n" : u"nn"; break;
      case u's': out += run == 1 ? u"s" : u"ss"; break;
      case u'a': out += u"AMPM"; break;
      default:
        // Leaves the switch without output, and i still moves past the run, so the field vanishes.
        // Below, a '/' or ':' that is not a separator is quoted, or FormatDateTime would replace
        // it with the settings' separator.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) break;  // fields we do not show
        if (c == 0x202F || c == 0x00A0) out.append(run, u' ');
        else if (short_form && c == date_sep) out.append(run, u'/');
        else if (short_form && c == time_sep) out.append(run, u':');
        else if (c == u'/' || c == u':') out.append(u"\"").append(run, c).append(u"\"");
        else out.append(run, c);
        break;
    }
    i += run;
  }
  // Drop spaces left by fields we do not show.
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

}  // namespace

const TFormatSettings& DefaultFormatSettings() { return DefaultSettingsObject(); }

void SetDefaultFormatSettings(const TFormatSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  // Assigns into the one existing object, so texts reached through an earlier reference are
  // replaced.
  DefaultSettingsObject() = settings;
}

TFormatSettings FormatSettingsForLCID(LCID lcid) {
  // Starts from the English defaults; each step below overwrites a field only when ICU gave a
  // usable value.
  TFormatSettings fs;
  char locale[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = uloc_getLocaleForLCID(lcid, locale, sizeof locale, &status);
  if (U_FAILURE(status) || n <= 0) return fs;

  UNumberFormat* nf = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
  if (U_SUCCESS(status)) {
    WideString dec = NumberSymbol(nf, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    WideString group = NumberSymbol(nf, UNUM_GROUPING_SEPARATOR_SYMBOL);
    WideString currency = NumberSymbol(nf, UNUM_CURRENCY_SYMBOL);
    // The field holds a single UTF-16 unit, so a longer symbol leaves the default in place.
    if (dec.size() == 1) fs.DecimalSeparator = dec[0];
    if (group.size() == 1) fs.ThousandSeparator = group[0];
    if (!currency.empty()) fs.CurrencyString = currency;
    // Derived, not read from ICU: with a decimal comma, "1,5" in a comma-separated list would read
    // as two items, so ';' is used.
    fs.ListSeparator = fs.DecimalSeparator == u',' ? u';' : u',';
  }
  unum_close(nf);

  // ICU calls return at once when status already holds an error, so a failed unum_open would
  // otherwise block the date part too.
  status = U_ZERO_ERROR;
  UDateFormat* df = udat_open(UDAT_NONE, UDAT_SHORT, locale, nullptr, 0, nullptr, 0, &status);
  if (U_SUCCESS(status)) {
    for (int i = 0; i < 12; ++i) {
      WideString s = DateSymbol(df, UDAT_SHORT_MONTHS, i);
      WideString l = DateSymbol(df, UDAT_MONTHS, i);
      if (!s.empty()) fs.ShortMonthNames[static_cast<std::size_t>(i)] = s;
      if (!l.empty()) fs.LongMonthNames[static_cast<std::size_t>(i)] = l;
    }
    for (int i = 0; i < 7; ++i) {  // ICU numbers the week days from 1 = Sunday
      WideString s = DateSymbol(df, UDAT_SHORT_WEEKDAYS, i + 1);
      WideString l = DateSymbol(df, UDAT_WEEKDAYS, i + 1);
      if (!s.empty()) fs.ShortDayNames[static_cast<std::size_t>(i)] = s;
      if (!l.empty()) fs.LongDayNames[static_cast<std::size_t>(i)] = l;
    }
    WideString am = DateSymbol(df, UDAT_AM_PMS, 0);
    WideString pm = DateSymbol(df, UDAT_AM_PMS, 1);
    if (!am.empty()) fs.TimeAMString = am;
    if (!pm.empty()) fs.TimePMString = pm;
  }
  udat_close(df);

  WideString short_date = DatePattern(locale, UDAT_NONE, UDAT_SHORT);
  WideString long_date = DatePattern(locale, UDAT_NONE, UDAT_FULL);
  WideString short_time = DatePattern(locale, UDAT_SHORT, UDAT_NONE);
  WideString long_time = DatePattern(locale, UDAT_MEDIUM, UDAT_NONE);
  // An empty pattern has no separator and yields the fallback, the current default.
  fs.DateSeparator = SeparatorOf(short_date, fs.DateSeparator);
  fs.TimeSeparator = SeparatorOf(short_time, fs.TimeSeparator);
  const char16_t ds = fs.DateSeparator, ts = fs.TimeSeparator;
  if (!short_date.empty()) fs.ShortDateFormat = TranslatePattern(short_date, ds, ts, true);
  // The long date is the one pattern translated with short_form off: its punctuation stays
  // literal, and "yy" would stay two digits.
  if (!long_date.empty()) fs.LongDateFormat = TranslatePattern(long_date, ds, ts, false);
  if (!short_time.empty()) fs.ShortTimeFormat = TranslatePattern(short_time, ds, ts, true);
  if (!long_time.empty()) fs.LongTimeFormat = TranslatePattern(long_time, ds, ts, true);
  return fs;
}

}  // namespace cv7
