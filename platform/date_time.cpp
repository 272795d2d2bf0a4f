/*
 * Converts between day-count doubles and calendar fields, steps and compares dates, and renders
 * them as text. ToStamp splits a value into a whole day and a millisecond time of day, the
 * calendar work runs on those integers through DaysFromCivil and CivilFromDays, and FromStamp
 * joins the parts again. Spans go through LinearMs, because below zero the double does not run
 * evenly with time. Formatting decodes the value into Fields, and FormatInto then walks the
 * pattern, calling itself for formats named in the settings.
 */
#include "platform/date_time.h"

#include <chrono>
#include <cmath>
#include <string>

namespace cv7 {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day number of 1970-01-01; adding it turns a Unix day into a TDateTime day, subtracting it goes
// back.
constexpr std::int64_t kUnixDelta = 25569;
// Days of 0001-01-01 and of 9999-12-31 relative to 1899-12-30.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, which makes the leap day the last day of a year; January and
  // February belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too, so that yoe stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day within the March-based year, from 0: January 1 gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 itself: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; otherwise the last day of a leap year would
  // count as the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year: day 306 of March-based 1969 is
  // 1970-01-01.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A date-time split into its day number and its time of day in whole
// milliseconds (rounded to the nearest, ties to even, carrying into the day).
struct Stamp {
  // May be negative; ms is 0..86399999 after that day's midnight, whatever the sign of the day.
  std::int64_t day;
  std::int64_t ms;
};

Stamp ToStamp(TDateTime dt) {
  // NaN, infinity and huge values must be refused before the cast, which is undefined for them.
  // The extra day at each end leaves room for the time of day.
  if (!std::isfinite(dt) || dt < static_cast<double>(kMinDay - 1) || dt > static_cast<double>(kMaxDay + 1))
    throw EConvertError("Invalid date/time value");
  // Rounding the whole value before splitting it lets the carry reach the day: 0.999999999 gives
  // 86399999.9 ms, rounds to 86400000 and becomes day 1, 00:00.
  const std::int64_t total = static_cast<std::int64_t>(std::nearbyint(dt * static_cast<double>(kMsPerDay)));
  // Integer division truncates toward zero, so -1.25 gives day -1 and remainder -21600000;
  // dropping the sign leaves 06:00.
  const std::int64_t rem = total % kMsPerDay;
  return Stamp{total / kMsPerDay, rem < 0 ? -rem : rem};
}

// Reverses the split in ToStamp: below day 0 the time is subtracted, so day -1 with 21600000 ms
// becomes -1.25.
TDateTime FromStamp(std::int64_t day, std::int64_t ms) {
  const double t = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// Milliseconds on the true time line (negative days count forward through
// their time of day).
std::int64_t LinearMs(TDateTime dt) {
  Stamp s = ToStamp(dt);
  // -1.25 becomes -86400000 + 21600000 = -64800000, that is 18 hours before day 0, although the
  // double lies 1.25 below it.
  return s.day * kMsPerDay + s.ms;
}

TDateTime FromLinearMs(std::int64_t ms) {
  std::int64_t day = ms / kMsPerDay;
  std::int64_t rem = ms % kMsPerDay;
  if (rem < 0) {
    // Turns truncation into rounding down, as a time of day cannot be negative: -64800000 becomes
    // day -1 with 21600000 ms.
    rem += kMsPerDay;
    --day;
  }
  return FromStamp(day, rem);
}

std::int64_t SpanMs(TDateTime a, TDateTime b) {
  std::int64_t d = LinearMs(a) - LinearMs(b);
  return d < 0 ? -d : d;
}

TDateTime FromTm(const std::tm& tm, long nanoseconds) {
  // A leap second arrives as 60, which EncodeTime would reject, so it is held at 59. Nanoseconds
  // are cut, not rounded, to milliseconds, which keeps them at 999 or less.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(nanoseconds / 1000000));
}

// ---------------------------------------------------------------- FormatDateTime

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only text is lowered, so word must be given in lower case. A word running past the end does not
// match.
bool StartsWithNoCase(WideView text, std::size_t at, WideView word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(text[at + i]) != word[i]) return false;
  return true;
}

// Whether an am/pm marker follows position `from` (outside quoted text).
bool AmPmFollows(WideView pattern, std::size_t from) {
  for (std::size_t i = from; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'"' || c == u'\'') {
      std::size_t end = pattern.find(c, i + 1);
      // An unclosed quote makes the rest of the pattern literal, so no marker can follow.
      if (end == WideView::npos) return false;
      i = end;
      continue;
    }
    if (StartsWithNoCase(pattern, i, u"am/pm") || StartsWithNoCase(pattern, i, u"a/p") ||
        StartsWithNoCase(pattern, i, u"ampm"))
      return true;
  }
  return false;
}

// Pads with leading zeros but never cuts: 5 with two digits gives "05", 2024 with two stays
// "2024".
void AppendNumber(WideString& out, int value, int min_digits) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < min_digits) s.insert(0, static_cast<std::size_t>(min_digits) - s.size(), '0');
  out.append(s.begin(), s.end());
}

struct Fields {
  // dow is 1 (Sunday) to 7, so the name tables are indexed with dow - 1, as they are with month -
  // 1.
  int year, month, day, hour, min, sec, msec, dow;
  bool has_time;
};

void FormatInto(WideString& out, WideView pattern, const Fields& f, const TFormatSettings& fs, int depth) {
  if (depth > 2) return;  // settings whose formats name each other
  // Set by an hour and cleared by the other field letters, but not by separators, quoted text or
  // plain characters. That is how mm means minutes in "hh:mm" and the month in "dd/mm".
  bool after_hour = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern[i];
    const char16_t lc = Lower(c);
    std::size_t run = 1;
    while (i + run < pattern.size() && Lower(pattern[i + run]) == lc) ++run;
    switch (lc) {
      case u'"':
      case u'\'': {
        std::size_t end = pattern.find(c, i + 1);
        if (end == WideView::npos) end = pattern.size();
        out.append(pattern.substr(i + 1, end - i - 1));
        // After an unclosed quote this lands past the end of the pattern and ends the loop.
        i = end + 1;
        continue;
      }
      case u'c':
        FormatInto(out, fs.ShortDateFormat, f, fs, depth + 1);
        // At midnight the date stands alone, without a trailing space or time.
        if (f.has_time) {
          out += u' ';
          FormatInto(out, fs.LongTimeFormat, f, fs, depth + 1);
        }
        after_hour = false;
        i += 1;
        continue;
      case u'd': {
        // Longer runs are taken in pieces: seven d's give the long date format and then a plain
        // day number.
        std::size_t n = run > 6 ? 6 : run;
        switch (n) {
          case 1: AppendNumber(out, f.day, 1); break;
          case 2: AppendNumber(out, f.day, 2); break;
          case 3: out += fs.ShortDayNames[static_cast<std::size_t>(f.dow - 1)]; break;
          case 4: out += fs.LongDayNames[static_cast<std::size_t>(f.dow - 1)]; break;
          case 5: FormatInto(out, fs.ShortDateFormat, f, fs, depth + 1); break;
          default: FormatInto(out, fs.LongDateFormat, f, fs, depth + 1); break;
        }
        after_hour = false;
        i += n;
        continue;
      }
      case u'm': {
        std::size_t n = run > 4 ? 4 : run;
        if (after_hour && n <= 2) {
          AppendNumber(out, f.min, static_cast<int>(n));
        } else {
          switch (n) {
            case 1: AppendNumber(out, f.month, 1); break;
            case 2: AppendNumber(out, f.month, 2); break;
            case 3: out += fs.ShortMonthNames[static_cast<std::size_t>(f.month - 1)]; break;
            default: out += fs.LongMonthNames[static_cast<std::size_t>(f.month - 1)]; break;
          }
        }
        after_hour = false;
        i += n;
        continue;
      }
      case u'y':
        if (run <= 2) AppendNumber(out, f.year % 100, 2);
        else AppendNumber(out, f.year, 4);
        after_hour = false;
        i += run;
        continue;
      case u'h': {
        std::size_t n = run > 2 ? 2 : run;
        int h = f.hour;
        // The marker may stand anywhere later in this same pattern, so the hour has to look ahead.
        // With one, 0 becomes 12 and 15 becomes 3.
        if (AmPmFollows(pattern, i + n)) {
          h %= 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, static_cast<int>(n));
        after_hour = true;
        i += n;
        continue;
      }
      case u'n':
      case u's': {
        std::size_t n = run > 2 ? 2 : run;
        AppendNumber(out, lc == u'n' ? f.min : f.sec, static_cast<int>(n));
        after_hour = false;
        i += n;
        continue;
      }
      case u'z': {
        std::size_t n = run >= 3 ? 3 : 1;
        AppendNumber(out, f.msec, n == 3 ? 3 : 1);
        after_hour = false;
        i += n;
        continue;
      }
      case u't': {
        std::size_t n = run > 2 ? 2 : run;
        FormatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, f, fs, depth + 1);
        after_hour = false;
        i += n;
        continue;
      }
      case u'a': {
        const bool pm = f.hour >= 12;
        if (StartsWithNoCase(pattern, i, u"am/pm")) {
          // The marker keeps the case the pattern wrote it in.
          WideView word = pattern.substr(pm ? i + 3 : i, 2);
          out.append(word);
          i += 5;
        } else if (StartsWithNoCase(pattern, i, u"a/p")) {
          out += pattern[pm ? i + 2 : i];
          i += 3;
        } else if (StartsWithNoCase(pattern, i, u"ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          out += c;
          i += 1;
        }
        after_hour = false;
        continue;
      }
      case u'/':
        out += fs.DateSeparator;
        i += 1;
        continue;
      case u':':
        out += fs.TimeSeparator;
        i += 1;
        continue;
      default:
        out += c;
        i += 1;
        continue;
    }
  }
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// On failure result is left untouched. The month is checked before DaysInMonth is asked about the
// day.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) + kUnixDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // At most 86399999, so the fraction stays below 1 and cannot reach the next day; 06:00 is
  // 21600000 / 86400000 = 0.25.
  const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
  result = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Uses only the whole part of date and the size of the fraction of time, so either argument may
// carry a part that is ignored.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double t = std::fabs(time - std::trunc(time));
  return day >= 0 ? day + t : day - t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  CivilFromDays(ToStamp(dt).day - kUnixDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  std::int64_t ms = ToStamp(dt).ms;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

// Both halves round the same value in ToStamp, so a time that rounds up to midnight also moves the
// date.
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt) {
  // 1899-12-30 was a Saturday (7).
  std::int64_t r = (ToStamp(dt).day + 6) % 7;
  // The remainder is negative for days before -6: day -7 gives -1, then 6, and so 7, a Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

int YearOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}
int MonthOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return m;
}
int DayOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return d;
}

TDateTime Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return FileTimeToDateTime(ts);
}

TDateTime Date() { return std::trunc(Now()); }

// Reads the clock once for both terms. Separate calls of Date and Time may fall on either side of
// midnight; take Now when both are needed.
TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}

std::int64_t DateTimeToUnix(TDateTime dt) {
  const std::int64_t ms = LinearMs(dt) - kUnixDelta * kMsPerDay;
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(ms) / 1000.0));
}

TDateTime UnixToDateTime(std::int64_t seconds) {
  return FromLinearMs(seconds * 1000 + kUnixDelta * kMsPerDay);
}

TDateTime FileTimeToDateTime(std::filesystem::file_time_type file_time) {
  const auto sys = std::chrono::file_clock::to_sys(file_time);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
  std::timespec ts{};
  ts.tv_sec = static_cast<std::time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // Before 1970 the remainder is negative: -0.5 s splits into 0 s and -500000000 ns, and becomes
  // -1 s and 500000000 ns.
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000;
    --ts.tv_sec;
  }
  return FileTimeToDateTime(ts);
}

TDateTime FileTimeToDateTime(const std::timespec& file_time) {
  std::tm tm{};
  const std::time_t secs = file_time.tv_sec;
  // Converts to the local time zone. Years outside 1..9999 pass here but raise EConvertError when
  // FromTm encodes them.
  if (!localtime_r(&secs, &tm)) throw EConvertError("Invalid date/time value");
  return FromTm(tm, file_time.tv_nsec);
}

double DateTimeToJulianDate(TDateTime dt) {
  double linear = dt;
  if (dt < 0) {
    const double day = std::trunc(dt);
    // Makes the fraction count forward: -1.25 becomes -1 + 0.25 = -0.75, so the Julian date is
    // 2415017.75.
    linear = day + std::fabs(dt - day);
  }
  return linear + kJulianDateDelta;
}

TDateTime JulianDateToDateTime(double julian) {
  const double linear = julian - kJulianDateDelta;
  // Floor, not trunc, keeps the time of day positive: -0.75 gives day -1 and 0.25, composed to
  // -1.25.
  const double day = std::floor(linear);
  return ComposeDateTime(day, linear - day);
}

// Multiplying first keeps the average year exact in integers: 365 days give 1460 / 1461 = 0, 366
// days give 1464 / 1461 = 1.
std::int64_t YearsBetween(TDateTime now, TDateTime then) {
  // 365.25 days = 1461 / 4 days.
  return SpanMs(now, then) * 4 / (1461 * kMsPerDay);
}
std::int64_t MonthsBetween(TDateTime now, TDateTime then) {
  // 30.4375 days = 487 / 16 days.
  return SpanMs(now, then) * 16 / (487 * kMsPerDay);
}
std::int64_t WeeksBetween(TDateTime now, TDateTime then) { return SpanMs(now, then) / (7 * kMsPerDay); }
std::int64_t DaysBetween(TDateTime now, TDateTime then) { return SpanMs(now, then) / kMsPerDay; }
std::int64_t HoursBetween(TDateTime now, TDateTime then) { return SpanMs(now, then) / 3600000; }

TDateTime IncMonth(TDateTime dt, int months) {
  Stamp s = ToStamp(dt);
  int y, m, d;
  CivilFromDays(s.day - kUnixDelta, y, m, d);
  // Months counted from year 0, so a step crosses years by plain addition: 2024-01 minus 1 is
  // 24287, which splits into year 2023, month 12.
  std::int64_t index = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
  const int ny = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
  const int nm = static_cast<int>(index - static_cast<std::int64_t>(ny) * 12) + 1;
  const int dim = DaysInMonth(ny, nm);
  // Raises EConvertError when the step leaves years 1..9999.
  const TDateTime date = EncodeDate(ny, nm, d > dim ? dim : d);
  return FromStamp(static_cast<std::int64_t>(date), s.ms);
}

TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }
TDateTime IncWeek(TDateTime dt, int weeks) { return IncDay(dt, weeks * 7); }
// Steps the day number and not the double, which matters across day 0: -1.25 plus 2 days is 1.25,
// where plain addition would give 0.75.
TDateTime IncDay(TDateTime dt, int days) {
  Stamp s = ToStamp(dt);
  return FromStamp(s.day + days, s.ms);
}

TDateTime StartOfTheMonth(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return EncodeDate(y, m, 1);
}

TDateTime StartOfTheYear(TDateTime dt) { return EncodeDate(YearOf(dt), 1, 1); }

WideString FormatDateTime(WideView pattern, TDateTime dt, const TFormatSettings& settings) {
  Fields f{};
  DecodeDateTime(dt, f.year, f.month, f.day, f.hour, f.min, f.sec, f.msec);
  f.dow = DayOfWeek(dt);
  // Tests the rounded time, so a fraction under half a millisecond counts as midnight.
  f.has_time = ToStamp(dt).ms != 0;
  WideString out;
  FormatInto(out, pattern, f, settings, 0);
  return out;
}

WideString DateToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime(u"ddddd", dt, settings);
}
WideString TimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime(u"tt", dt, settings);
}
WideString DateTimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime(u"c", dt, settings);
}

}  // namespace cv7
