/*
 * Converts between Julian dates, calendar dates and numbered periods such as weeks or quarters.
 * CivilDay first turns a Julian date into a whole day number, and FromDayNumber and DayNumber
 * carry that to and from year, month and day. The period functions go through PeriodIndex, which
 * numbers periods consecutively, and PeriodStartDay, which gives the first day of a numbered
 * period, so that adding one to an index reaches the next period whatever its length.
 */
#include "suite/general/julian_date_routines.h"

#include <cmath>
#include <cstdio>

namespace cv7 {

namespace {

// Rounds towards minus infinity, where C++ division truncates: FloorDiv(-1, 100) is -1, not 0, so
// years before 0 land in the right century. The divisor must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Julian day number (the day that starts at noon of the Julian date) of a
// proleptic Gregorian date.
std::int64_t DayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
  // The year is counted from March, so that a leap day falls at its end. For 2000-01-03, a is 1, y
  // is 6799 and m is 10, and the sum below gives 2451547.
  std::int64_t a = FloorDiv(14 - month, 12);
  std::int64_t y = year + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  return day + FloorDiv(153 * m + 2, 5) + 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) +
         FloorDiv(y, 400) - 32045;
}

TYearMonthDay FromDayNumber(std::int64_t jdn) {
  std::int64_t a = jdn + 32044;
  // Peels off 400-year cycles of 146097 days to get the century b, then 4-year cycles of 1461 days
  // to get the year d within it; e is the day within a year that starts in March.
  std::int64_t b = FloorDiv(4 * a + 3, 146097);
  std::int64_t c = a - FloorDiv(146097 * b, 4);
  std::int64_t d = FloorDiv(4 * c + 3, 1461);
  std::int64_t e = c - FloorDiv(1461 * d, 4);
  std::int64_t m = FloorDiv(5 * e + 2, 153);
  TYearMonthDay r;
  r.day = static_cast<std::int32_t>(e - FloorDiv(153 * m + 2, 5) + 1);
  // m values 10 and 11 are January and February of the next calendar year, so FloorDiv(m, 10)
  // takes 12 off the month and adds 1 to the year.
  r.month = static_cast<std::int32_t>(m + 3 - 12 * FloorDiv(m, 10));
  r.year = static_cast<std::int32_t>(100 * b + d - 4800 + FloorDiv(m, 10));
  return r;
}

// Dates come from files too: a day beyond 2^35 days (some 94 million years)
// either way, or not a number, is held at that distance, so the calendar
// arithmetic below cannot overflow and the conversion stays defined.
constexpr double kFarthestDay = 34359738368.0;

// The calendar day of a Julian date: days start at midnight (.5).
std::int64_t CivilDay(double julian) {
  // Adding 0.5 moves the midnight boundary to a whole number: 2451544.5 and noon at 2451545.0 both
  // give day 2451545.
  const double day = std::floor(julian + 0.5);
  if (day > kFarthestDay) return static_cast<std::int64_t>(kFarthestDay);
  // The negated test also catches NaN, for which a plain comparison would be false.
  if (!(day >= -kFarthestDay)) return -static_cast<std::int64_t>(kFarthestDay);
  return static_cast<std::int64_t>(day);
}
double MidnightOf(std::int64_t jdn) { return static_cast<double>(jdn) - 0.5; }

// 2000-01-03 was a Monday.
constexpr std::int64_t kMondayDayNumber = 2451547;

std::int64_t PeriodIndex(double julian, Byte basis) {
  std::int64_t jdn = CivilDay(julian);
  TYearMonthDay d = FromDayNumber(jdn);
  switch (basis) {
    case tb_century: return FloorDiv(d.year, 100);
    case tb_decade: return FloorDiv(d.year, 10);
    case tb_year: return d.year;
    // Quarters run on across years: 2023 Q4 is 8095 and 2024 Q1 is 8096.
    case tb_quarter: return std::int64_t{d.year} * 4 + (d.month - 1) / 3;
    case tb_month: return std::int64_t{d.year} * 12 + (d.month - 1);
    case tb_week: return FloorDiv(jdn - kMondayDayNumber, 7);
    default: return jdn;
  }
}

std::int64_t PeriodStartDay(std::int64_t index, Byte basis) {
  switch (basis) {
    case tb_century: return DayNumber(index * 100, 1, 1);
    case tb_decade: return DayNumber(index * 10, 1, 1);
    case tb_year: return DayNumber(index, 1, 1);
    // The subtraction leaves 0 to 3 even for a negative index; 8097 gives year 2024 and month 4.
    case tb_quarter: return DayNumber(FloorDiv(index, 4), (index - FloorDiv(index, 4) * 4) * 3 + 1, 1);
    case tb_month: return DayNumber(FloorDiv(index, 12), index - FloorDiv(index, 12) * 12 + 1, 1);
    case tb_week: return kMondayDayNumber + index * 7;
    default: return index;
  }
}

WideString Ascii(const char* s) {
  WideString out;
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

}  // namespace

double DateTimeToJulianAddingConst(TDateTime dt) { return DateTimeToJulianDate(dt); }

TDateTime JulianToDateTimeRemovingConst(double julian) { return JulianDateToDateTime(julian); }

double YearMonthDayToJulianAddingConst(const TYearMonthDay& ymd) {
  return MidnightOf(DayNumber(ymd.year, ymd.month, ymd.day));
}

TYearMonthDay JulianDateToYearMonthDayRemovingConst(double julian) {
  return FromDayNumber(CivilDay(julian));
}

int CompareJulianDates(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

WideString JulianToStringRemovingConst(double julian, Byte basis) {
  if (julian == 0 || !std::isfinite(julian)) return WideString();
  TYearMonthDay d = JulianDateToYearMonthDayRemovingConst(julian);
  // Four-digit years with their sign in front: -0044, 0800, 2024.
  char year[16];
  // The sign is printed apart because "%04d" would count it among the four places and give "-044"
  // for -44.
  std::snprintf(year, sizeof year, "%s%04d", d.year < 0 ? "-" : "", d.year < 0 ? -d.year : d.year);
  char buf[48];
  switch (basis) {
    case tb_century:
      std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(FloorDiv(d.year, 100) * 100));
      break;
    case tb_decade:
      std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(FloorDiv(d.year, 10) * 10));
      break;
    case tb_year: std::snprintf(buf, sizeof buf, "%s", year); break;
    case tb_quarter: std::snprintf(buf, sizeof buf, "%s Q%d", year, (d.month - 1) / 3 + 1); break;
    case tb_month: std::snprintf(buf, sizeof buf, "%s-%02d", year, d.month); break;
    default: std::snprintf(buf, sizeof buf, "%s-%02d-%02d", year, d.month, d.day); break;
  }
  return Ascii(buf);
}

double StartOfPeriod(double julian, Byte basis) {
  return MidnightOf(PeriodStartDay(PeriodIndex(julian, basis), basis));
}

// Steps back one day from the start of the next period, so February 2024 ends on the 29th without
// a table of month lengths.
double EndOfPeriod(double julian, Byte basis) {
  return MidnightOf(PeriodStartDay(PeriodIndex(julian, basis) + 1, basis) - 1);
}

std::int64_t PeriodsBetween(double start, double end, Byte basis) {
  std::int64_t n = PeriodIndex(end, basis) - PeriodIndex(start, basis) + 1;
  return n < 0 ? 0 : n;
}

std::int64_t PeriodNumberFor(double start, double date, Byte basis) {
  return PeriodIndex(date, basis) - PeriodIndex(start, basis);
}

}  // namespace cv7
