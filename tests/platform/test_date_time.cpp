/*
 * Checks date and time values held in a double, where the whole part counts days from 1899-12-30
 * and the fraction is the time of day. The tests cover building and splitting values, conversion
 * to and from other time scales, spans, calendar steps and pattern formatting. Below zero the
 * fraction still counts forward from the start of its day, so -1.25 is 06:00 on 1899-12-29, and
 * plain arithmetic on such values goes wrong. Invalid parts raise EConvertError, or make the Try
 * form return false.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>
#include <string>

namespace cv7 {
namespace {

// Narrows each unit to one char, so it suits only ASCII text, which the patterns and results below
// are; it makes failures print as readable strings.
std::string U8(WideView s) { return std::string(s.begin(), s.end()); }

TEST(DateTime, EncodeAtFixedDates) {
  // The weekday counts from Sunday as 1, so day 0, a Saturday, gives 7.
  const struct {
    int y, m, d;
    double serial;
    int dow;
  } cases[] = {
      {1899, 12, 30, 0, 7}, {1900, 1, 1, 2, 2},          {2000, 1, 1, 36526, 7},
      {2024, 2, 29, 45351, 5}, {1, 1, 1, -693593, 2},    {9999, 12, 31, 2958465, 6},
      {1899, 12, 29, -1, 6}, {1970, 1, 1, 25569, 5},
  };
  for (const auto& c : cases) {
    // Exact comparison is sound here because a double holds whole day numbers of this size without
    // rounding.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    // Packs the three parts into one number, 20240229 for 2024-02-29, so that one check covers
    // them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    EXPECT_EQ(DayOfWeek(c.serial), c.dow) << c.serial;
  }
}

TEST(DateTime, InvalidDatesAndTimes) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; years are valid from 1 to
  // 9999.
  const struct {
    int y, m, d;
  } bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}};
  for (const auto& b : bad) {
    // A marker value: a failed call must leave its output as it was.
    TDateTime dt = -5;
    EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, dt));
    EXPECT_EQ(dt, -5);
    EXPECT_THROW(EncodeDate(b.y, b.m, b.d), EConvertError);
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DateTime, TimeOfDayAndNegativeValues) {
  int h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{13, 45, 30, 250}));
  // Negative values: the day is the integer part, the time the fraction's
  // absolute value.
  const TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  // The time is taken away from a negative day: -1 - 6/24 = -1.25. Adding it would give -0.75,
  // which reads as 18:00 on 1899-12-30.
  EXPECT_EQ(before, -1.25);
  int y, m, d;
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
  // Rounding to the millisecond carries into the next day.
  DecodeDateTime(36526.9999999999, y, m, d, h, n, s, ms);
  // The value lies about 9 microseconds before midnight, closer to the next day than to the last
  // millisecond of this one.
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{2000, 1, 2, 0, 0, 0, 0}));
  EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EConvertError);
}

TEST(DateTime, JulianAndUnix) {
  // Serial day 0 is Julian date 2415018.5, the half being there because Julian days begin at noon:
  // 36526.5 + 2415018.5 = 2451545.0.
  EXPECT_EQ(DateTimeToJulianDate(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0)), 2451545.0);
  EXPECT_EQ(JulianDateToDateTime(2451545.0), 36526.5);
  // The Julian scale runs evenly, so -1.25 must first become its true position, -1 + 0.25 = -0.75,
  // before the offset is added.
  EXPECT_EQ(DateTimeToJulianDate(-1.25), -0.75 + 2415018.5);
  EXPECT_EQ(JulianDateToDateTime(-0.75 + 2415018.5), -1.25);
  EXPECT_EQ(DateTimeToUnix(25569), 0);
  // (45351.5 - 25569) * 86400 = 1709208000, where 25569 is the serial of 1970-01-01.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 2, 29, 12, 0, 0, 0)), 1709208000);
  EXPECT_EQ(UnixToDateTime(1709208000), EncodeDateTime(2024, 2, 29, 12, 0, 0, 0));
  EXPECT_EQ(UnixToDateTime(-86400), 25568);
}

TEST(DateTime, FileTimesAreLocal) {
  // The same instant through both routes, compared with the C library's
  // local time of that instant.
  std::timespec ts{};
  ts.tv_sec = 1709208000;
  ts.tv_nsec = 123456789;
  std::tm tm{};
  // Taking the expected value from the C library instead of a literal lets the test hold in
  // whatever time zone it runs.
  localtime_r(&ts.tv_sec, &tm);
  const TDateTime expected =
      EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 123);
  EXPECT_EQ(FileTimeToDateTime(ts), expected);
  const auto sys = std::chrono::sys_seconds(std::chrono::seconds(ts.tv_sec)) + std::chrono::nanoseconds(ts.tv_nsec);
  EXPECT_EQ(FileTimeToDateTime(std::chrono::file_clock::from_sys(sys)), expected);
}

TEST(DateTime, Periods) {
  const TDateTime jan1 = EncodeDate(2023, 1, 1);
  // The month counts fit an average month of 365.25 / 12 = 30.4375 days, cut to whole numbers: 365
  // days are 11.99 months and give 11, 366 days are 12.02 and give 12.
  const struct {
    TDateTime a, b;
    std::int64_t years, months, weeks, days, hours;
  } cases[] = {
      // 365 days are less than the average year of 365.25 days
      {EncodeDate(2024, 1, 1), jan1, 0, 11, 52, 365, 8760},
      {jan1, EncodeDate(2024, 1, 2), 1, 12, 52, 366, 8784},
      {jan1, EncodeDate(2023, 1, 31), 0, 0, 4, 30, 720},
      {jan1, EncodeDate(2023, 2, 1), 0, 1, 4, 31, 744},
      {jan1, jan1 + 0.5, 0, 0, 0, 0, 12},
      // negative values measured on the true time line: 06:00 on 1899-12-29
      // to 1899-12-30 00:00 is 18 hours
      {-1.25, 0, 0, 0, 0, 0, 18},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YearsBetween(c.a, c.b), c.years);
    EXPECT_EQ(MonthsBetween(c.a, c.b), c.months);
    EXPECT_EQ(WeeksBetween(c.a, c.b), c.weeks);
    EXPECT_EQ(DaysBetween(c.a, c.b), c.days);
    EXPECT_EQ(HoursBetween(c.a, c.b), c.hours);
    // Swapping the arguments must not change the count or its sign. In the last row a plain
    // difference of 1.25 days would give 30 hours instead of 18.
    EXPECT_EQ(DaysBetween(c.b, c.a), c.days);
  }
}

TEST(DateTime, CalendarSteps) {
  const TDateTime noon = 0.5;
  // A step into a shorter month stops at its last day: 31 March 2024 less 13 months is 28 February
  // 2023, with the time kept. Going back a day from 0.25 must give -1.25, since plain subtraction
  // would yield -0.75, another time of day.
  const struct {
    TDateTime got, expected;
  } cases[] = {
      {IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29)},
      {IncMonth(EncodeDate(2023, 1, 31)), EncodeDate(2023, 2, 28)},
      {IncMonth(EncodeDate(2024, 1, 15), -1), EncodeDate(2023, 12, 15)},
      {IncMonth(EncodeDate(2024, 3, 31) + noon, -13), EncodeDate(2023, 2, 28) + noon},
      {IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28)},
      {IncWeek(EncodeDate(2024, 12, 30)), EncodeDate(2025, 1, 6)},
      {IncDay(EncodeDate(2024, 2, 28) + noon, 2), EncodeDate(2024, 3, 1) + noon},
      {IncDay(0.25, -1), -1.25},
      {StartOfTheMonth(EncodeDate(2024, 2, 29) + noon), EncodeDate(2024, 2, 1)},
      {StartOfTheYear(EncodeDate(2024, 7, 4) + noon), EncodeDate(2024, 1, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  const TDateTime dt = EncodeDate(2024, 7, 4);
  EXPECT_EQ(YearOf(dt) * 10000 + MonthOf(dt) * 100 + DayOf(dt), 20240704);
  // The result would fall in year 10000, past the valid range.
  EXPECT_THROW(IncYear(EncodeDate(9999, 6, 1)), EConvertError);
}

TEST(DateTime, FormatDateTimePatterns) {
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  const TDateTime morning = EncodeDateTime(2024, 3, 5, 0, 30, 0, 0);
  TFormatSettings dots;
  // The / and : in a pattern stand for these settings, so "dd/mm/yyyy hh:nn" comes out as
  // 05.03.2024 14-07.
  dots.DateSeparator = u'.';
  dots.TimeSeparator = u'-';
  // The meaning of mm depends on its place: the month (03) by itself, the minute (07) after an
  // hour. An am/pm mark switches h to the twelve-hour clock, so 00:30 shows as 12:30. The pattern
  // "c" leaves out the time when it is midnight.
  const struct {
    WideView pattern;
    TDateTime value;
    WideView expected;
    bool dotted;
  } cases[] = {
      {u"d/m/yy", dt, u"5/3/24", false},
      {u"dd/mm/yyyy", dt, u"05/03/2024", false},
      {u"ddd dddd", dt, u"Tue Tuesday", false},
      {u"mmm mmmm", dt, u"Mar March", false},
      {u"hh:nn:ss.zzz", dt, u"14:07:09.045", false},
      {u"h:mm", dt, u"14:07", false},
      {u"h:mm am/pm", dt, u"2:07 pm", false},
      {u"h:mm AM/PM", morning, u"12:30 AM", false},
      {u"h a/p", dt, u"2 p", false},
      {u"h:nn ampm", morning, u"12:30 AM", false},
      {u"yyyy-mm-dd\"T\"hh:nn", dt, u"2024-03-05T14:07", false},
      {u"'mm' mm", dt, u"mm 03", false},
      {u"dd/mm/yyyy hh:nn", dt, u"05.03.2024 14-07", true},
      {u"ddddd", dt, u"3/5/2024", false},
      {u"dddddd", dt, u"Tuesday, March 5, 2024", false},
      {u"t", dt, u"2:07 PM", false},
      {u"tt", dt, u"2:07:09 PM", false},
      {u"c", dt, u"3/5/2024 2:07:09 PM", false},
      {u"c", EncodeDate(2024, 3, 5), u"3/5/2024", false},
      {u"D/M/YYYY", dt, u"5/3/2024", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(FormatDateTime(c.pattern, c.value, c.dotted ? dots : DefaultFormatSettings())), U8(c.expected))
        << U8(c.pattern);
  EXPECT_EQ(DateToStr(dt), u"3/5/2024");
  EXPECT_EQ(TimeToStr(dt), u"2:07:09 PM");
  EXPECT_EQ(DateTimeToStr(dt), u"3/5/2024 2:07:09 PM");
}

}  // namespace
}  // namespace cv7
