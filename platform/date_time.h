// Dates and times as days since 1899-12-30 with the time of day as the
// fraction. For negative values the integer part is the day and the absolute
// value of the fraction is the time: -1.25 is 1899-12-29 06:00. Decoding
// rounds to whole milliseconds first, so 23:59:59.9999 decodes as the next
// day's 00:00:00.000.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "platform/base_types.h"
#include "platform/format_settings.h"

namespace cv7 {

using TDateTime = double;

constexpr double kHoursPerDay = 24;
constexpr double kMinsPerDay = 24 * 60;
constexpr double kSecsPerDay = 24 * 60 * 60;
constexpr double kMSecsPerDay = 24.0 * 60 * 60 * 1000;
constexpr double kUnixDateDelta = 25569;          // 1970-01-01
constexpr double kJulianDateDelta = 2415018.5;    // Julian day at 1899-12-30 00:00
constexpr double kApproxDaysPerYear = 365.25;
constexpr double kApproxDaysPerMonth = 30.4375;

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Years 1..9999. EncodeDate raises EConvertError "Invalid argument to date
// encode"; EncodeTime raises "Invalid argument to time encode" (hour 0..23,
// min and sec 0..59, msec 0..999).
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// Date plus time of day with the sign convention above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Seconds since 1970-01-01 00:00 of the same clock (no time-zone shift);
// DateTimeToUnix rounds to whole seconds.
std::int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(std::int64_t seconds);

// A file's time stamp as local date and time, to the millisecond.
TDateTime FileTimeToDateTime(std::filesystem::file_time_type file_time);
TDateTime FileTimeToDateTime(const std::timespec& file_time);

// Julian day numbers: DateTimeToJulianDate(dt) = dt + 2415018.5 on the true
// time line (2000-01-01 12:00 is 2451545.0).
double DateTimeToJulianDate(TDateTime dt);
TDateTime JulianDateToDateTime(double julian);

// Periods between two moments, whichever comes first; whole periods only
// (truncated). Years and months use the average lengths 365.25 and 30.4375
// days, so YearsBetween of 2023-01-01 and 2024-01-01 (365 days) is 0.
// The span is measured in whole milliseconds on the true time line, so
// negative dates count correctly and 0.999999999 days never stands for a day.
std::int64_t YearsBetween(TDateTime now, TDateTime then);
std::int64_t MonthsBetween(TDateTime now, TDateTime then);
std::int64_t WeeksBetween(TDateTime now, TDateTime then);
std::int64_t DaysBetween(TDateTime now, TDateTime then);
std::int64_t HoursBetween(TDateTime now, TDateTime then);

// Calendar steps keeping the time of day. IncMonth clamps the day to the end
// of the target month (2024-01-31 + 1 month = 2024-02-29); IncYear is
// IncMonth by 12 months.
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime IncWeek(TDateTime dt, int weeks = 1);
TDateTime IncDay(TDateTime dt, int days = 1);
// Midnight of the first day of the month / year.
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime StartOfTheYear(TDateTime dt);

// Pattern letters (case-insensitive):
//   d dd ddd dddd   day, two digits, short name, long name
//   ddddd dddddd    the short / long date format
//   m mm mmm mmmm   month, two digits, short name, long name; m / mm right
//                   after an hour means minutes
//   yy yyyy         year in two / four digits
//   h hh            hour (12-hour clock when an am/pm specifier follows)
//   n nn            minutes;  s ss  seconds;  z zzz  milliseconds
//   t tt            the short / long time format
//   c               short date, then the long time format unless midnight
//   am/pm a/p ampm  morning / afternoon marker (AMPM: the settings' texts)
//   /  :            the settings' date and time separators
//   "..." '...'     literal text; other characters are copied
WideString FormatDateTime(WideView pattern, TDateTime dt,
                          const TFormatSettings& settings = DefaultFormatSettings());
WideString DateToStr(TDateTime dt, const TFormatSettings& settings = DefaultFormatSettings());
WideString TimeToStr(TDateTime dt, const TFormatSettings& settings = DefaultFormatSettings());
WideString DateTimeToStr(TDateTime dt, const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace cv7
