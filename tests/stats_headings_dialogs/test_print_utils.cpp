/*
 * Checks the printing, tool-picture, help-map and XML-name helpers by comparing their answers with
 * fixed tables of expected values. The printer record tests work on a byte block: setters write
 * fields into it, and the tests read it back both through accessors and as raw hex, so a moved
 * field shows up even when its setter and getter still agree. Page geometry has to be set before
 * margins are turned into rectangles, because the far edges are measured from the page size. The
 * picture tests go from tool number to tag and from tag and size to a picture index, with -1 for
 * no picture. The help-map tests write small files into a test folder and look names up by number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "stats_headings_dialogs/help_file_includes.h"
#include "stats_headings_dialogs/my_xml.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "stats_headings_dialogs/tool_image_basics.h"
#include "stats_headings_dialogs/tool_image_lists.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// Gives two lowercase digits a byte, high half first, in memory order, so a little-endian field
// reads reversed: 1.0f comes out as "0000803f". There is no bounds check here; offset + n must
// stay within the record's bytes.
std::string Hex(const TCVPrinter_rec& rec, std::size_t offset, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = offset; i < offset + n; ++i) {
    s.push_back(digits[rec.bytes[i] >> 4]);
    s.push_back(digits[rec.bytes[i] & 15]);
  }
  return s;
}

// --- Units and pixel widths -------------------------------------------------------

TEST(PixelWidth, ConvertsAndRoundsHalfToEven) {
  struct Case {
    std::uint8_t units;
    std::int32_t ppi;
    float measure;
    std::int32_t expected;
  };
  // Inches multiply by the resolution, centimetres divide by 2.54 first (1 cm at 254 ppi is 100),
  // and pixels ignore it. Ties go to even after the multiplication too: 1 x 2.5 gives 2, and 3 x
  // 0.5 = 1.5 also gives 2. Results beyond 32 bits stop at the type's limits and NaN becomes 0.
  const Case cases[] = {
      {pmu_inches, 300, 0.5f, 150},
      {pmu_centimetres, 254, 1.0f, 100},
      {pmu_pixels, 300, 17.5f, 18},
      {7, 300, 2.0f, 300},          // an unknown unit answers the resolution
      {pmu_pixels, 300, 16.5f, 16},  // ties go to the even neighbour
      {pmu_pixels, 300, -2.5f, -2},
      {pmu_inches, 1, 2.5f, 2},
      {pmu_inches, 3, 0.5f, 2},
      {pmu_inches, 96, 1.5f, 144},
      {pmu_centimetres, 96, 2.54f, 96},
      {pmu_pixels, 96, 3.0e10f, std::numeric_limits<std::int32_t>::max()},
      {pmu_pixels, 96, -3.0e10f, std::numeric_limits<std::int32_t>::min()},
      {pmu_pixels, 96, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    // The unit is widened to int for the message because a stream would print a std::uint8_t as a
    // character.
    EXPECT_EQ(PixelWidth(c.units, c.ppi, c.measure), c.expected)
        << "units " << int{c.units} << " ppi " << c.ppi << " measure " << c.measure;
  }
}

// Codes outside the known units and orientations give an empty name, a default margin of 1 and an
// unconverted margin value, so they never raise an error.
TEST(PrintUnits, NamesDefaultsAndMarginValues) {
  EXPECT_EQ(UnitsToStr(pmu_inches), u"Inches");
  EXPECT_EQ(UnitsToStr(pmu_centimetres), u"Centimetres");
  EXPECT_EQ(UnitsToStr(pmu_pixels), u"Pixels");
  EXPECT_EQ(UnitsToStr(3), u"");
  EXPECT_EQ(OrientationToStr(po_portrait), u"Portrait");
  EXPECT_EQ(OrientationToStr(po_landscape), u"Landscape");
  EXPECT_EQ(OrientationToStr(2), u"");

  // The centimetre default is the same length as the inch default, while for pixels and unknown
  // units the default is the bare number 1.
  EXPECT_FLOAT_EQ(DefaultMarginForUnits(pmu_centimetres), 2.54f);
  EXPECT_FLOAT_EQ(DefaultMarginForUnits(pmu_inches), 1.0f);
  EXPECT_FLOAT_EQ(DefaultMarginForUnits(pmu_pixels), 1.0f);
  EXPECT_FLOAT_EQ(DefaultMarginForUnits(9), 1.0f);

  // The input margin is in inches: 1.5 x 2.54 = 3.81 cm and 1.5 x 96 = 144 pixels.
  EXPECT_FLOAT_EQ(PrintMarginValue(pmu_centimetres, 96.0f, 1.5f), 3.81f);
  EXPECT_FLOAT_EQ(PrintMarginValue(pmu_pixels, 96.0f, 1.5f), 144.0f);
  EXPECT_FLOAT_EQ(PrintMarginValue(pmu_inches, 96.0f, 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(PrintMarginValue(5, 96.0f, 1.5f), 1.5f);

  // The answer depends on the locale of the machine running the test, so either real unit is
  // accepted, but not pixels.
  const std::uint8_t locale_units = LocaleDefaultPrintUnits();
  EXPECT_TRUE(locale_units == pmu_inches || locale_units == pmu_centimetres);
}

// --- The printer record -------------------------------------------------------------

TEST(PrinterRecord, HeaderAndFooterKeepAtMostEightyCharacters) {
  TCVPrinter_rec rec;
  // 104 characters go in; the cut at 80 drops the last twenty x's as well as the tail.
  SetHeader(WideString(100, u'x') + u"tail", rec);
  EXPECT_EQ(rec.HeaderText(), WideString(80, u'x'));
  // Characters take two bytes each, so the 80th starts at 79 x 2 = 158. The zero after it shows
  // that a full field still ends in a terminator.
  EXPECT_EQ(Hex(rec, TCVPrinter_rec::kHeaderTextOffset + 158, 4), "78000000");  // 80th char, then 0

  SetHeader(u"Ab", rec);  // a shorter text clears the rest of the field
  // Bytes 4 to 7 held x's from the long header; they must be zero now, not just the one terminator
  // after "Ab".
  EXPECT_EQ(Hex(rec, TCVPrinter_rec::kHeaderTextOffset, 8), "4100620000000000");
  EXPECT_EQ(rec.HeaderText(), u"Ab");

  SetFooter(u"page <page number>", rec);
  EXPECT_EQ(rec.FooterText(), u"page <page number>");
  // Emptying the footer must leave the header alone, which the last check confirms.
  SetFooter(u"", rec);
  EXPECT_EQ(rec.FooterText(), u"");
  EXPECT_EQ(rec.HeaderText(), u"Ab");
}

TEST(PrinterRecord, FlagsMarginsAndDefaultsGoldenBytes) {
  TCVPrinter_rec rec;
  // Byte 917 is the monochrome flag in the block dumped below. Setting it first makes its reset to
  // 00 by the defaults visible.
  rec.bytes[917] = 1;
  rec.bytes[100] = 0x5A;  // a byte no routine names
  SetHeaderWanted(true, rec);
  SetFooterWanted(false, rec);
  SetOrientation(po_landscape, rec);
  // Byte 572 holds the header flag and byte 573 the footer flag.
  EXPECT_EQ(Hex(rec, 572, 2), "0100");
  EXPECT_EQ(rec.Orientation(), po_landscape);

  // Arguments come as left, top, right, bottom but are stored as left, right, top, bottom. The
  // four different values expose a mix-up: top 1.5 (0000c03f) has to land third, after right 2.0
  // (00000040).
  SetMargins(1.0f, 1.5f, 2.0f, 0.5f, pmu_inches, rec);
  // left, right, top, bottom, then units, monochrome, orientation
  EXPECT_EQ(Hex(rec, 900, 19), "0000803f" "00000040" "0000c03f" "0000003f" "00" "01" "01");

  // All four margins become 2.54 (5c8f2240), the unit becomes 1, and monochrome and orientation go
  // back to 0. The header flag and the unnamed byte lie outside this reset and must keep their
  // values.
  SetPrinterUnitsToDefault(rec, pmu_centimetres);
  EXPECT_EQ(Hex(rec, 900, 19), "5c8f2240" "5c8f2240" "5c8f2240" "5c8f2240" "01" "00" "00");
  EXPECT_EQ(rec.bytes[100], 0x5A);
  EXPECT_EQ(rec.bytes[572], 1);
}

TEST(PrinterRecord, SizesToMarginsFollowTheRecordsOwnUnit) {
  // In the expected rectangles right and bottom are edge positions, not margin widths. For A4 with
  // one-inch margins the right edge is 4961 - 600 = 4361 pixels, or 210 - 25 = 185 mm. With pixels
  // or an unknown unit the plain number serves for both rectangles, so a margin of 100 gives 100
  // pixels and also 100 mm.
  struct Case {
    const char* what;
    std::uint8_t record_units;
    float left, top, right, bottom;
    TPrintRect printable_pixels;
    TPrintRect margin_mm;
  };
  // A4 at 600 printer pixels per inch: 4961 x 7016 pixels.
  const Case cases[] = {
      {"inches", pmu_inches, 1.0f, 1.0f, 1.0f, 1.0f, {600, 600, 4361, 6416}, {25, 25, 185, 272}},
      {"centimetres", pmu_centimetres, 2.54f, 2.54f, 2.54f, 2.54f, {600, 600, 4361, 6416}, {25, 25, 185, 272}},
      {"pixels", pmu_pixels, 100.0f, 50.0f, 100.0f, 50.0f, {100, 50, 4861, 6966}, {100, 50, 110, 247}},
      {"unknown unit", 9, 10.0f, 10.0f, 10.0f, 10.0f, {10, 10, 4951, 7006}, {10, 10, 200, 287}},
      // 0.5 in at 600 ppi = 300 px; 0.5 in = 12.7 mm -> 13; 0.75 in = 19.05 mm -> 19
      {"halves", pmu_inches, 0.5f, 0.75f, 0.5f, 0.75f, {300, 450, 4661, 6566}, {13, 19, 197, 278}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCVPrinter_rec rec;
    // Geometry comes first, since the margin routine subtracts from this page size. 210 mm / 25.4
    // x 600 = 4960.6, which rounds to 4961.
    SetPrinterPageGeometry(rec, 210, 297, 600, 96);
    EXPECT_EQ(rec.PageRectPixels(), (TPrintRect{0, 0, 4961, 7016}));
    // Written straight into the record so that code 9, which is no known unit, can be tried as
    // well.
    rec.SetByte(TCVPrinter_rec::kUnitsOffset, c.record_units);
    // The units argument takes no part: only the record's own unit counts.
    SetPrinterSizesToMargins(c.left, c.top, c.right, c.bottom, pmu_pixels, rec);
    EXPECT_EQ(rec.PrintableRectPixels(), c.printable_pixels);
    EXPECT_EQ(rec.MarginRectMM(), c.margin_mm);
    EXPECT_EQ(rec.PrintableWidth(), c.printable_pixels.right - c.printable_pixels.left);
    EXPECT_EQ(rec.PrintableHeight(), c.printable_pixels.bottom - c.printable_pixels.top);
  }
}

TEST(PrinterRecord, MarginRoundingTiesGoToEven) {
  TCVPrinter_rec rec;
  // 100 mm / 25.4 x 101 = 397.6, hence 398. The odd resolution is what makes half-inch margins
  // fall exactly on a tie.
  SetPrinterPageGeometry(rec, 100, 100, 101, 96);  // 398 x 398 pixels
  rec.SetByte(TCVPrinter_rec::kUnitsOffset, pmu_inches);
  SetPrinterSizesToMargins(0.5f, 1.5f, 0.5f, 1.5f, pmu_inches, rec);  // 50.5 and 151.5 pixels
  // 50.5 goes down to 50 and 151.5 up to 152; rounding halves upwards would give 51 for the first.
  EXPECT_EQ(rec.PrintableRectPixels(), (TPrintRect{50, 152, 398 - 50, 398 - 152}));
}

TEST(PrinterRecord, PrinterToScreenRatio) {
  TCVPrinter_rec rec;
  SetPrinterPageGeometry(rec, 210, 297, 600, 96);
  // The ratio is printer resolution over screen resolution, 600 / 96 = 6.25, stored as a float at
  // byte 568. Computing it also sets the filled mark.
  ComputePtoS_and_StoPRatios(rec);
  EXPECT_FLOAT_EQ(rec.PrinterToScreenRatio(), 6.25f);
  EXPECT_EQ(Hex(rec, 568, 4), "0000c840");
  EXPECT_EQ(rec.Filled(), 1);

  // Dividing by this zero would give no usable ratio, so 1 takes its place and replaces the 6.25
  // computed before.
  rec.SetScreenPixelsPerInch(0);  // no screen resolution: a neutral ratio
  ComputePtoS_and_StoPRatios(rec);
  EXPECT_FLOAT_EQ(rec.PrinterToScreenRatio(), 1.0f);
}

// The top left corner stays put while the sides change places: 100 wide by 50 high becomes 50 by
// 100, so right is 10 + 50 and bottom is 20 + 100. A second call restores the rectangle.
TEST(PrinterRecord, InvertTheRectSwapsWidthAndHeight) {
  TPrintRect r{10, 20, 110, 70};
  InvertTheRect(r);
  EXPECT_EQ(r, (TPrintRect{10, 20, 60, 120}));
  InvertTheRect(r);
  EXPECT_EQ(r, (TPrintRect{10, 20, 110, 70}));
}

TEST(FormattedWithDateStr, ReplacesOnlyTheFirstMarker) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // The marker is matched with exact case, and a text without it comes back unchanged. The day is
  // padded to two digits and the month is a three-letter English name, whatever the order of the
  // numeric arguments.
  const Case cases[] = {
      {u"Printed <date> / <date>", u"Printed 05 Mar 2024 / <date>"},
      {u"<date>", u"05 Mar 2024"},
      {u"<DATE> stays", u"<DATE> stays"},
      {u"no marker", u"no marker"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormattedWithDateStr(c.text, 2024, 3, 5), WideString(c.expected));
  EXPECT_EQ(FormattedWithDateStr(u"<date>", 1999, 12, 31), u"31 Dec 1999");

  // Without a date argument the text changes from day to day, so just the shape "dd Mmm yyyy" is
  // checked. The size assertion stops the test before the indexing below could run past a shorter
  // string.
  const WideString today = FormattedWithDateStr(u"<date>");
  ASSERT_EQ(today.size(), 11u);
  EXPECT_EQ(today[2], u' ');
  EXPECT_EQ(today[6], u' ');
}

// --- Images ---------------------------------------------------------------------------

TEST(ImageDimensions, SizesAndGlobals) {
  const std::int32_t sizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128};
  for (int d = 0; d < kImageDimensionCount; ++d) {
    const auto dim = static_cast<TImageDimensions>(d);
    EXPECT_EQ(ImageDimensionToInteger(dim), sizes[d]);
    EXPECT_EQ(IntegerToImageDimension(sizes[d]), dim);
  }
  // A size that is not in the list is not rounded to a neighbour: 30 gives dim16, although 32 is
  // nearer.
  for (std::int32_t other : {30, 0, -16, 17, 256}) EXPECT_EQ(IntegerToImageDimension(other), dim16) << other;
  EXPECT_EQ(ImageDimensionToInteger(dim96), 96);
  EXPECT_EQ(ImageDimensionToInteger(static_cast<TImageDimensions>(40)), 16);
  // These are starting values of shared globals, so the checks hold as long as no earlier test in
  // the same process changes them.
  EXPECT_EQ(GlobalImageDimension, dim20);
  EXPECT_EQ(GlobalImageHeight, 20);
  EXPECT_FLOAT_EQ(GlobalMonitorFontScale, 1.0f);
}

TEST(ImageLists, ToolTags) {
  // Indexed by tool number. Tools 5, 10, 12 and 16 have no icon. The settings tags below differ
  // for tools 0 to 3 and 7; the other tools repeat their plain tag.
  const std::int32_t tags[] = {51, 50, 49, 159, 305, -1, 308, 160, 310, 62,
                               -1, 306, -1, 304, 300, 302, -1, 301, 303, 307};
  const std::int32_t gears[] = {136, 133, 135, 137, 305, -1, 308, 134, 310, 62,
                                -1, 306, -1, 304, 300, 302, -1, 301, 303, 307};
  for (int tool = 0; tool < 20; ++tool) {
    EXPECT_EQ(ToolTypeToTagNumber(tool), tags[tool]) << tool;
    EXPECT_EQ(ToolTypeGearToTagNumber(tool), gears[tool]) << tool;
  }
  // Tools run from 0 to 19, so 20 is the first number past the end.
  for (int tool : {20, 21, 255, -1}) {
    EXPECT_EQ(ToolTypeToTagNumber(tool), -1);
    EXPECT_EQ(ToolTypeGearToTagNumber(tool), -1);
  }
}

TEST(ImageLists, MainNumberByTagAndSize) {
  struct Case {
    std::int32_t tag, size;
    int tool;
    std::int32_t expected;
  };
  // Columns are tag, size in pixels, current tool and expected picture. One tag may lead to
  // different pictures by size: 133 gives 138 at 20, 17 at 64 and 16 at 128. A size outside the
  // nine known ones, such as 50, gives -1. Picture 0 is a real answer (tag 305), so callers must
  // test for a negative value, not for zero.
  const Case cases[] = {
      {49, 20, 0, 3},   {62, 96, 0, -1},  {49, 50, 0, -1},  {0, 16, 0, 38},    {1, 48, 0, 39},
      {2, 24, 0, 70},   {361, 40, 0, 136}, {133, 20, 0, 138}, {133, 64, 0, 17},  {133, 128, 0, 16},
      {309, 96, 0, 15}, {309, 64, 0, 16}, {164, 64, 0, 15}, {164, 96, 0, -1},  {62, 64, 0, 15},
      {305, 64, 0, 0},  {305, 128, 0, 0}, {305, 50, 0, -1}, {9999, 20, 0, -1}, {-1, 20, 0, -1},
      {0, 64, 0, -1},
      {161, 20, 2, 3},    // the current tool's icon: tool 2 -> tag 49
      {161, 64, 14, 10},  // tool 14 -> tag 300
      {161, 20, 5, -1},   // tool 5 has no icon
      {66, 20, 0, 141},   // the current tool's settings icon: tool 0 -> tag 136
      {66, 96, 1, 16},    // tool 1 -> tag 133
      {66, 20, 9, 15},    // no settings icon: the tool's own icon, tag 62
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageListMainNum(c.tag, c.size, c.tool), c.expected)
        << "tag " << c.tag << " size " << c.size << " tool " << c.tool;
  }
  // dim96 has the numeric value 7, so these calls pass a step in the size table, not a number of
  // pixels.
  EXPECT_EQ(ImageListMainNum(49, dim96), 3);
  EXPECT_EQ(ImageListMainNum(50, dim16), 2);

  // When no tool is passed, tag 161 asks this callback; tool 3 has tag 159, so both lookups must
  // agree.
  SetCurrentToolQuery([] { return 3; });
  EXPECT_EQ(ImageListMainNum(161, 20), ImageListMainNum(159, 20));
  // Removing the callback makes tool 0 (tag 51) the current one. It also keeps tool 3 from leaking
  // into tests that run later, as the query outlives this test.
  SetCurrentToolQuery(nullptr);
  EXPECT_EQ(ImageListMainNum(161, 20), ImageListMainNum(51, 20));
}

TEST(ImageLists, EveryToolIconHasASmallPicture) {
  for (int tool = 0; tool < 20; ++tool) {
    for (std::int32_t tag : {ToolTypeToTagNumber(tool), ToolTypeGearToTagNumber(tool)}) {
      if (tag < 0) continue;
      // The check stops at 48 because larger pictures are not promised for every tag: tag 62 has
      // none at 96.
      for (std::int32_t size : {16, 20, 24, 32, 40, 48}) {
        EXPECT_GE(ImageListMainNum(tag, size, 0), 0) << "tool " << tool << " tag " << tag;
      }
    }
  }
}

TEST(ImageLists, IconTableSizes) {
  int every_size = 0;
  for (int p = 0; p < kSmallIconPictureCount; ++p) {
    // Pictures 0 to 16 and 138 to 142 exist at all nine sizes, 17 + 5 = 22 of them. The rest must
    // be present up to dim48 and absent above it, so the table is checked for surplus entries too.
    const bool all = p <= 16 || (p >= 138 && p <= 142);
    every_size += all ? 1 : 0;
    for (int d = 0; d < kImageDimensionCount; ++d) {
      EXPECT_EQ(CVicon_table[p][d], all || d <= dim48) << "picture " << p << " dim " << d;
    }
  }
  EXPECT_EQ(every_size, 22);
}

// --- Help map files ---------------------------------------------------------------------

class NameFromNumberTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    // Binary mode keeps CRLF and zero bytes as given. The stream is a temporary, so the file is
    // flushed and closed at the end of this statement, before anyone reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TestFolder folder_{"help_map"};
};

TEST_F(NameFromNumberTest, FindsTheNameOfTheFirstMatchingLine) {
  // The content is a std::string because the UTF-16 case contains zero bytes, at which a plain C
  // string would end.
  struct Case {
    const char* what;
    std::string content;
    std::int32_t number;
    const char16_t* expected;
  };
  // 4294967301 is 2^32 + 5, so a parser that wrapped around would wrongly match 5. Some literals
  // are split after a hex escape because the letters that follow, such as the C of "Caf", are hex
  // digits and would be read as part of it. The lone byte E9 is not valid UTF-8, which is why that
  // file is read as code page 1252.
  const Case cases[] = {
      {"blanks around equals", "IDH_Start = 1234\n", 1234, u"IDH_Start"},
      {"no blanks", "Topic=1234", 1234, u"Topic"},
      {"second line, CRLF", "Intro = 12\r\nBody = 1234\r\n", 1234, u"Body"},
      {"no match", "Intro = 12\n", 1234, u""},
      {"first of two matches", "First = 8\nSecond = 8\n", 8, u"First"},
      {"indented line, tab before equals", "   Lead\t=  7  \n", 7, u"Lead"},
      {"digits beyond 32 bits skip the line", "Big = 99999999999\nOk = 5\n", 5, u"Ok"},
      {"too big never matches", "Big = 4294967301\n", 5, u""},
      {"no equals sign", "NoEquals 1234\n", 1234, u""},
      {"negative numbers are not digits", "Minus = -5\n", -5, u""},
      {"digits then text", "Suffix = 42abc\n", 42, u"Suffix"},
      {"equals with nothing after it", "Empty =\nNext = 3", 3, u"Next"},
      {"empty file", "", 1, u""},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "Caf\xC3\xA9 = 4\n", 4, u"Caf\u00e9"},
      {"code page 1252", "Caf\xE9 = 4\n", 4, u"Caf\u00e9"},
      {"UTF-16 with mark", std::string("\xFF\xFE" "A\0=\0" "9\0", 8), 9, u"A"},
  };
  int i = 0;
  for (const auto& c : cases) {
    const auto path = Write(std::to_string(i++), c.content);
    EXPECT_EQ(NameFromNumber(c.number, path), WideString(c.expected)) << c.what;
  }
}

// Both failures give the same empty text as a number that is not found, so a caller cannot tell
// them apart from the result.
TEST_F(NameFromNumberTest, MissingOrUnreadableFileGivesEmpty) {
  EXPECT_EQ(NameFromNumber(1, folder_ / "no_such_help_map"), u"");
  EXPECT_EQ(NameFromNumber(1, folder_.Path()), u"");  // a folder
}

// --- XML names --------------------------------------------------------------------------

TEST(LegalXMLElementTypeNamefromString, KeepsOnlyAsciiLetters) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // Dropped characters leave no gap or substitute, and accented letters are removed, not turned
  // into their base letter. Different texts can therefore end up with the same name, and a text
  // without ASCII letters gives an empty one.
  const Case cases[] = {
      {u"ab-c 1D", u"abcD"},
      {u"../etc/passwd", u"etcpasswd"},
      {u"C:\\dir\\name", u"Cdirname"},
      {u"\u00dcn\u00efcode", u"ncode"},
      {u"<tag attr=\"x\">", u"tagattrx"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(LegalXMLElementTypeNamefromString(c.text), WideString(c.expected));
}

}  // namespace
}  // namespace cv7
