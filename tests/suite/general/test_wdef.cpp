/*
 * Checks small helpers by fixed tables: division bounds, folder placeholders in file names, list
 * timing, file and zip names, and Julian date arithmetic. Most are pure functions, but the
 * application folder, the timing clock and the process times are shared state, so the tests that
 * change them set them back or clear them at the end. The timing test puts in a clock it moves by
 * hand, which makes the elapsed times exact. The file test works on real entries in a test folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/stream.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/setting_ranges.h"
#include "suite/general/wdef.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

TEST(Wdef, ByteDivisions) {
  // Each value is the end of a division, total * i / count rounded down: 10 in 4 parts gives 2.5,
  // 5, 7.5 and 10, so 2, 5, 7, 10.
  EXPECT_EQ(ComputedByteDivisions(4, 10), (std::vector<std::int64_t>{2, 5, 7, 10}));
  EXPECT_EQ(ComputedByteDivisions(3, 0), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_TRUE(ComputedByteDivisions(0, 10).empty());
  // No overflow near the 64-bit limit.
  auto big = ComputedByteDivisions(8, INT64_MAX);
  // The last end must be the total itself, and a product that wrapped around would break the
  // rising order.
  EXPECT_EQ(big.back(), INT64_MAX);
  EXPECT_GT(big[6], big[5]);

  // The number of divisions comes from the settings: more than a list keeps
  // per row are taken as that many, and the largest int ends.
  for (int divisions : {kMaxDispersionDivisions, kMaxDispersionDivisions + 1, INT32_MAX}) {
    const std::vector<std::int64_t> held = ComputedByteDivisions(divisions, 1000);
    ASSERT_EQ(held.size(), std::size_t{kMaxDispersionDivisions}) << divisions;
    // A first end of 10 shows that the total is shared among the divisions kept, not those asked
    // for: 1000 / INT32_MAX would give 0.
    EXPECT_EQ(held.front(), 10) << divisions;
    EXPECT_EQ(held.back(), 1000) << divisions;
  }
  EXPECT_TRUE(ComputedByteDivisions(INT32_MIN, 10).empty());

  const std::vector<std::int64_t> b{2, 5, 7, 10};
  struct Case {
    std::int64_t position;
    int division;
  };
  // Ends are exclusive: position 2 already lies in division 1, whose range is 2 to 4. Position 10
  // equals the total and so lies past the last division, which gives -1, as a negative position
  // does.
  for (auto c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{9, 3}, Case{10, -1},
                 Case{-1, -1}, Case{INT64_MAX, -1}})
    EXPECT_EQ(CorrectDivision(b, c.position), c.division) << c.position;
  EXPECT_EQ(CorrectDivision({}, 0), -1);
}

TEST(Wdef, SeparatorsAndNumbers) {
  WideString list;
  AddToListWithSeparatorIfNeeded(list, u"a", u", ");
  AddToListWithSeparatorIfNeeded(list, u"b", u", ");
  EXPECT_EQ(list, u"a, b");
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it rounds to 2^24.
  EXPECT_EQ(IntToSingle(16777217), 16777216.0f);
  Yikes();  // does nothing
}

TEST(Wdef, FolderPlaceholders) {
  struct Case {
    const char16_t* name;
    const char16_t* folder;
    bool expand;
    const char16_t* expected;
  };
  // A folder matches with or without its closing slash, and no slash is doubled or left over. The
  // match must end at a folder boundary, so /home/u/cvx is not taken for /home/u/cv. An empty
  // folder leaves the name alone in both directions.
  const Case cases[] = {
      {u"%userfolder%/text", u"/home/u/cv", true, u"/home/u/cv/text"},
      {u"%userfolder%", u"/home/u/cv/", true, u"/home/u/cv"},
      {u"/other/text", u"/home/u/cv", true, u"/other/text"},
      {u"%userfolder%/x", u"", true, u"%userfolder%/x"},
      {u"/home/u/cv/text/a.txt", u"/home/u/cv/", false, u"%userfolder%/text/a.txt"},
      {u"/home/u/cv", u"/home/u/cv", false, u"%userfolder%"},
      {u"/home/u/cvx/a.txt", u"/home/u/cv", false, u"/home/u/cvx/a.txt"},
      {u"/home/u/cv/a", u"", false, u"/home/u/cv/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertedUserFolderInFilename(c.name, c.folder, c.expand), c.expected);

  SetAppFolder(u"/opt/cv7");
  // The flag has the opposite sense to the one for the user folder: true puts the placeholder in,
  // false expands it.
  EXPECT_EQ(ConvertedAppFolderInFilename(u"/opt/cv7/lists/a.lst", true), u"%appfolder%/lists/a.lst");
  EXPECT_EQ(ConvertedAppFolderInFilename(u"%appfolder%/lists/a.lst", false), u"/opt/cv7/lists/a.lst");
  SetAppFolder(u"");
}

// FakeClock is a plain function with nothing captured, so the time it returns has to live outside
// the test.
std::int64_t fake_now_ms = 0;
std::int64_t FakeClock() { return fake_now_ms; }

TEST(Wdef, Timing) {
  // The clock is shared by the whole process; the one found here is put back on the last line.
  const TTimingClock previous = SetTimingClock(&FakeClock);
  ClearProcessTimes();
  fake_now_ms = 1000;
  StartTiming();
  EXPECT_EQ(ElapsedTime(), 0);
  fake_now_ms = 1250;
  EXPECT_EQ(ElapsedTime(), 250);
  // Records 1250 - 1000 = 250 under this list type.
  TakeProcessTime(lt_concordance);
  fake_now_ms = 4000;
  TakeProcessTime(99);  // ignored
  TakeProcessTime(-1);  // ignored
  // Had either out-of-range type reached a slot, the 3000 ms elapsed by then would show up here.
  for (int type = 0; type < kListTypeCount; ++type)
    EXPECT_EQ(Global_process_times[static_cast<std::size_t>(type)], type == lt_concordance ? 250 : 0) << type;
  StartTiming();  // starts afresh
  fake_now_ms = 4007;
  // Counted from the second start: 4007 - 4000.
  EXPECT_EQ(ElapsedTime(), 7);
  ClearProcessTimes();
  EXPECT_EQ(Global_process_times[lt_concordance], 0);

  SetTimingClock(nullptr);  // the steady clock again
  StartTiming();
  EXPECT_GE(ElapsedTime(), 0);
  SetTimingClock(previous);
}

TEST(FileRoutines, ExistenceAndZipNames) {
  const TestFolder dir("files");
  std::filesystem::create_directories(dir / "a|b");
  TMemoryStream s;
  // One byte is enough, as no check here needs the content to be a real archive.
  s.WriteByte(1);
  ASSERT_TRUE(s.SaveToFile(dir / "a|b" / "set.zip"));
  auto wide = [](const std::filesystem::path& p) {
    std::string u = p.string();
    return WideString(u.begin(), u.end());  // ASCII test paths
  };
  WideString folder = wide(dir / "a|b");
  WideString file = wide(dir / "a|b" / "set.zip");
  EXPECT_TRUE(DriveAndFileExist(file));
  EXPECT_FALSE(DriveAndFileExist(folder));
  EXPECT_TRUE(DriveAndFolderExist(folder));
  EXPECT_FALSE(DriveAndFolderExist(file));
  EXPECT_FALSE(DriveAndFileExist(u""));
  EXPECT_FALSE(DriveAndFolderExist(wide(dir / "missing")));

  // The joined name holds three separators: one in the folder, one between archive and entry, one
  // in the entry. Neither the first nor the last is the right place to split.
  WideString full = ZipFileFullFileName(file, u"texts/a|1.txt");
  EXPECT_EQ(full, file + u"|texts/a|1.txt");
  WideString archive, entry;
  // The archive's own folder holds the separator: the split that names an
  // existing file wins.
  ASSERT_TRUE(SplitZipFileFullFileName(full, archive, entry));
  EXPECT_EQ(archive, file);
  EXPECT_EQ(entry, u"texts/a|1.txt");
  // With no existing archive to go by, a split is still made at the separator; only a name without
  // one is refused.
  ASSERT_TRUE(SplitZipFileFullFileName(u"/no/such.zip|e.txt", archive, entry));
  EXPECT_EQ(archive, u"/no/such.zip");
  EXPECT_EQ(entry, u"e.txt");
  EXPECT_FALSE(SplitZipFileFullFileName(u"/plain.txt", archive, entry));
}

TEST(JulianDates, Conversions) {
  struct Case {
    TYearMonthDay ymd;
    double julian;
  };
  // Julian days begin at noon, so midnight always ends in .5. Years are counted astronomically,
  // with a year 0 and negative years before it.
  const Case cases[] = {
      {{2000, 1, 1}, 2451544.5},
      {{1899, 12, 30}, 2415018.5},
      {{1970, 1, 1}, 2440587.5},
      {{2024, 2, 29}, 2460369.5},
      {{0, 1, 1}, 1721059.5},
      {{-4000, 1, 1}, 260089.5},
      {{4000, 12, 31}, 3182394.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YearMonthDayToJulianAddingConst(c.ymd), c.julian) << c.ymd.year;
    TYearMonthDay back = JulianDateToYearMonthDayRemovingConst(c.julian + 0.75);  // 18:00
    EXPECT_EQ(back.year, c.ymd.year);
    EXPECT_EQ(back.month, c.ymd.month);
    EXPECT_EQ(back.day, c.ymd.day);
  }
  // A date-time counts days from 1899-12-30, whose Julian date is 2415018.5 in the table above:
  // 36526.5 + 2415018.5 = 2451545.0.
  EXPECT_EQ(DateTimeToJulianAddingConst(36526.5), 2451545.0);  // 2000-01-01 12:00
  EXPECT_EQ(JulianToDateTimeRemovingConst(2451545.0), 36526.5);
  EXPECT_EQ(CompareJulianDates(1, 2), -1);
  EXPECT_EQ(CompareJulianDates(2, 2), 0);
  EXPECT_EQ(CompareJulianDates(3, 2), 1);
}

TEST(JulianDates, TextsAndPeriods) {
  // Saturday 9 March 2024 at 06:00. The quarter day must not affect any text or period bound
  // below.
  const double d = YearMonthDayToJulianAddingConst({2024, 3, 9}) + 0.25;
  struct Case {
    Byte basis;
    const char16_t* text;
    TYearMonthDay start;
    TYearMonthDay end;
  };
  // Weeks run from Monday to Sunday, here 4 to 10 March, and are shown by the day itself. The end
  // of a period is the midnight that begins its last day, not its last instant.
  const Case cases[] = {
      {tb_default, u"2024-03-09", {2024, 3, 9}, {2024, 3, 9}},
      {tb_day, u"2024-03-09", {2024, 3, 9}, {2024, 3, 9}},
      {tb_week, u"2024-03-09", {2024, 3, 4}, {2024, 3, 10}},
      {tb_month, u"2024-03", {2024, 3, 1}, {2024, 3, 31}},
      {tb_quarter, u"2024 Q1", {2024, 1, 1}, {2024, 3, 31}},
      {tb_year, u"2024", {2024, 1, 1}, {2024, 12, 31}},
      {tb_decade, u"2020s", {2020, 1, 1}, {2029, 12, 31}},
      {tb_century, u"2000s", {2000, 1, 1}, {2099, 12, 31}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JulianToStringRemovingConst(d, c.basis), c.text) << int(c.basis);
    EXPECT_EQ(StartOfPeriod(d, c.basis), YearMonthDayToJulianAddingConst(c.start)) << int(c.basis);
    EXPECT_EQ(EndOfPeriod(d, c.basis), YearMonthDayToJulianAddingConst(c.end)) << int(c.basis);
  }
  // Julian 0 gives no text, so it does not appear as a date.
  EXPECT_EQ(JulianToStringRemovingConst(0, tb_day), u"");
  EXPECT_EQ(JulianToStringRemovingConst(YearMonthDayToJulianAddingConst({-44, 3, 15}), tb_day),
            u"-0044-03-15");

  // A date read from a damaged file (the first found by fuzzing a chosen-text
  // exchange file) once overflowed the conversion to a day number.
  for (const double far : {3.44201e+175, 1e300, 1e18, std::numeric_limits<double>::infinity()}) {
    EXPECT_GT(JulianDateToYearMonthDayRemovingConst(far).year, 9999) << far;
    EXPECT_LT(JulianDateToYearMonthDayRemovingConst(-far).year, -4700) << far;
    if (std::isfinite(far)) {
      // The text must open with a nonzero digit, so a sign or padding in front fails.
      EXPECT_EQ(JulianToStringRemovingConst(far, tb_year).find_first_of(u"123456789"), 0u) << far;
      EXPECT_EQ(JulianToStringRemovingConst(-far, tb_year).substr(0, 1), u"-") << far;
    }
    EXPECT_GE(StartOfPeriod(far, tb_month), StartOfPeriod(-far, tb_month)) << far;
  }

  const double jan = YearMonthDayToJulianAddingConst({2023, 11, 30});
  const double mar = YearMonthDayToJulianAddingConst({2024, 3, 1});
  // PeriodsBetween counts both ends: November, December, January, February and March make 5, and a
  // reversed range gives 0. PeriodNumberFor is the signed distance, 4 for the same dates.
  EXPECT_EQ(PeriodsBetween(jan, mar, tb_month), 5);
  EXPECT_EQ(PeriodsBetween(jan, mar, tb_year), 2);
  EXPECT_EQ(PeriodsBetween(mar, jan, tb_month), 0);
  EXPECT_EQ(PeriodNumberFor(jan, mar, tb_month), 4);
  EXPECT_EQ(PeriodNumberFor(mar, jan, tb_month), -4);
  EXPECT_EQ(PeriodNumberFor(jan, mar, tb_day), 92);
  // Both moments fall on one calendar day, so the distance is 0 and not a rounded 0.9.
  EXPECT_EQ(PeriodNumberFor(jan, jan + 0.9, tb_day), 0);
}

}  // namespace
}  // namespace cv7
