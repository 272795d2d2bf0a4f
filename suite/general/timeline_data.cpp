/*
 * Works out where a period of a timeline begins and derives its date details and labels from that.
 * TimelinePeriodStart counts from the timeline's first period, by whole months for months and
 * longer units and by days for the rest; the other two functions call it and split the result into
 * year, month and day. Only kind and start_day are read, so u is not checked against the stored
 * periods.
 */
#include "suite/general/timeline_data.h"

#include <cmath>

#include "platform/format.h"
#include "suite/general/julian_date_routines.h"

namespace cv7 {
namespace {

double AddMonths(const TYearMonthDay& start, std::int64_t months) {
  // Months are counted from year 0 with January as 0: November 2024 plus 3 is 24288 + 10 + 3 =
  // 24301, so year 2025, remainder 1, February.
  const std::int64_t total = static_cast<std::int64_t>(start.year) * 12 + (start.month - 1) + months;
  std::int64_t year = total / 12;
  std::int64_t month0 = total % 12;
  // Division truncates toward zero, so a negative total leaves a negative remainder: -1 becomes
  // month 11 (December) of year -1.
  if (month0 < 0) {
    month0 += 12;
    --year;
  }
  return YearMonthDayToJulianAddingConst(
      TYearMonthDay{static_cast<std::int32_t>(year), static_cast<std::int32_t>(month0 + 1), 1});
}

std::int64_t MonthsPerPeriod(Byte basis) {
  switch (basis) {
    case tb_century: return 1200;
    case tb_decade: return 120;
    case tb_year: return 12;
    case tb_quarter: return 3;
    case tb_month: return 1;
    default: return 0;
  }
}

}  // namespace

double TimelinePeriodStart(std::int32_t u, const TTimelineDrawData& timeline) {
  // Taking off 0.5 turns the day number back into the Julian date of its midnight: 2460311 gives
  // 2460310.5.
  const double first = StartOfPeriod(static_cast<double>(timeline.start_day) - 0.5, timeline.kind);
  const std::int64_t steps = static_cast<std::int64_t>(u) - 1;
  // Zero means the basis has no whole number of months, and the fixed day step below applies.
  const std::int64_t months = MonthsPerPeriod(timeline.kind);
  if (months > 0) return AddMonths(JulianDateToYearMonthDayRemovingConst(first), steps * months);
  const double days = timeline.kind == tb_week ? 7.0 : 1.0;
  return first + static_cast<double>(steps) * days;
}

std::array<std::int32_t, 5> JulianDateDetails(std::int32_t u, const TTimelineDrawData& timeline) {
  const TYearMonthDay d = JulianDateToYearMonthDayRemovingConst(TimelinePeriodStart(u, timeline));
  std::int32_t opens = 0;
  switch (timeline.kind) {
    case tb_month:
    case tb_quarter:
      opens = d.month == 1 ? 1 : 0;
      break;
    case tb_week:
      // Weekly starts lie seven days apart, so exactly one falls on 1 to 7 January and each year
      // is opened once.
      opens = d.month == 1 && d.day <= 7 ? 1 : 0;
      break;
    case tb_day:
    case tb_default:
      opens = d.day == 1 ? 1 : 0;
      break;
    case tb_year:
      opens = d.year % 10 == 0 ? 1 : 0;
      break;
    case tb_decade:
      opens = d.year % 100 == 0 ? 1 : 0;
      break;
    default:
      break;
  }
  return {d.year, d.month, d.day, u, opens};
}

WideString JulianDateStrFromTimelineData(std::int32_t u, const TTimelineDrawData& timeline, std::int32_t form) {
  const double start = TimelinePeriodStart(u, timeline);
  if (form == 0) return JulianToStringRemovingConst(start, timeline.kind);
  static constexpr const char16_t* kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  const TYearMonthDay d = JulianDateToYearMonthDayRemovingConst(start);
  // The second remainder keeps the result in 0..99 for negative years too: -5 gives 95, 2024 gives
  // 24.
  const std::int32_t yy = ((d.year % 100) + 100) % 100;
  switch (timeline.kind) {
    case tb_month: return kMonths[(d.month - 1) % 12];
    case tb_quarter: return Format(u"Q%d", {(d.month - 1) / 3 + 1});
    case tb_year: return Format(u"'%.2d", {yy});
    case tb_decade: return Format(u"%.2ds", {yy});
    case tb_century: return JulianToStringRemovingConst(start, timeline.kind);
    default: return Format(u"%.2d", {d.day});
  }
}

}  // namespace cv7
