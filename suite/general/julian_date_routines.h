// Text dates as Julian dates, and the calendar periods of timelines.
//
// A stored date is the astronomical Julian date of the moment: the platform
// date-time plus 2415018.5 (the "constant"), so 2000-01-01 12:00 is
// 2451545.0 and midnight falls on .5. The value 0 means "no date". The
// calendar is the proleptic Gregorian one with a year 0 (astronomical year
// numbering: 1 BC is year 0), valid for years -4700 to 9999. A date beyond
// some 94 million years either way (or not a number) counts as that far.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/date_time.h"

namespace cv7 {

struct TYearMonthDay {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
};

// The unit of a timeline's periods; also the precision a date is shown with.
enum TTimeBasis : Byte {
  tb_default = 0,  // shown as a full date; periods of one day
  tb_century = 1,
  tb_decade = 2,
  tb_year = 3,
  tb_quarter = 4,
  tb_month = 5,
  tb_week = 6,     // weeks start on Monday
  tb_day = 7,
};

double DateTimeToJulianAddingConst(TDateTime dt);
TDateTime JulianToDateTimeRemovingConst(double julian);

// Midnight at the start of the given day. Months and days out of range are
// not normalised: the caller passes a valid date.
double YearMonthDayToJulianAddingConst(const TYearMonthDay& ymd);
// The calendar day a Julian date falls on.
TYearMonthDay JulianDateToYearMonthDayRemovingConst(double julian);

// -1, 0 or 1 as a is earlier, the same or later than b.
int CompareJulianDates(double a, double b);

// The date as text at the precision of the basis:
//   default, day, week: "2024-03-09"   month: "2024-03"   quarter: "2024 Q1"
//   year: "2024"   decade: "2020s"   century: "2000s"
// 0 gives the empty text. Negative years keep their sign ("-0044-03-15").
WideString JulianToStringRemovingConst(double julian, Byte basis);

// Midnight at the start of the period holding julian, and midnight at the
// start of the period's last day.
double StartOfPeriod(double julian, Byte basis);
double EndOfPeriod(double julian, Byte basis);
// Periods from the one holding start to the one holding end, both counted;
// 0 when end lies in an earlier period.
std::int64_t PeriodsBetween(double start, double end, Byte basis);
// The index of the period holding date, counted from the period holding
// start (0); negative before it.
std::int64_t PeriodNumberFor(double start, double date, Byte basis);

}  // namespace cv7
