// The timeline of one result row: counts per calendar period, and the date
// labels and details a drawn timeline shows for a period.
//
// Our record: `kind` is the time basis of the periods (TTimeBasis: 5 months,
// 3 years ...); `start_day` is the Julian day number (the Julian date of the
// first period's first midnight plus 0.5) and 0 for a timeline that was
// never laid out, so nothing is drawn for it; `periods` holds one record per
// period with the first count (c1, e.g. hits) and the second (c2, e.g. words
// or texts); `largest_first` and `largest_second` are the largest counts of
// the whole list, so that every row's bars share one scale.
//
// Labels: the long label of a period is its start date at the basis'
// precision (JulianToStringRemovingConst: "2024-03", "2024 Q1", "2024"); the
// short one is "Mar" for months, "Q1" for quarters, "'24" for years, "20s"
// for decades, the day of the month ("09") for days and weeks, and the long
// label for centuries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

struct TTimeLinePeriod {
  std::int32_t c1 = 0;
  std::int32_t c2 = 0;
  friend bool operator==(const TTimeLinePeriod&, const TTimeLinePeriod&) = default;
};

struct TTimelineDrawData {
  Byte kind = 0;
  std::int32_t start_day = 0;
  std::int32_t largest_first = 0;
  std::int32_t largest_second = 0;
  std::vector<TTimeLinePeriod> periods;
  std::int32_t PeriodCount() const { return static_cast<std::int32_t>(periods.size()); }
  friend bool operator==(const TTimelineDrawData&, const TTimelineDrawData&) = default;
};

// The Julian date of the first midnight of period u (1-based) of a timeline.
double TimelinePeriodStart(std::int32_t u, const TTimelineDrawData& timeline);

// Details of period u: year, month, day of its start, u itself, and 1 when
// the period opens a higher unit (a new year for months, quarters and weeks;
// a new month for days; a new decade for years; a new century for decades),
// else 0.
std::array<std::int32_t, 5> JulianDateDetails(std::int32_t u, const TTimelineDrawData& timeline);

// The label of period u: form 0 the long label, form 1 the short one.
WideString JulianDateStrFromTimelineData(std::int32_t u, const TTimelineDrawData& timeline, std::int32_t form);

}  // namespace cv7
