#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/rich_text_runs.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;

class RichTextRuns : public test::XlsSettingsTest {
 protected:
  TVirtualFontTable fonts;
};

TEST_F(RichTextRuns, StringRunsOfOneBoldDescriptor) {
  const std::string runs = RichFormatToStringRuns("1-3(style:b;);", 0, fonts);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Entry(1).Bold, 1);
  EXPECT_EQ(Hex(runs), "00 00 01 00 03 00 00 00");
}

TEST_F(RichTextRuns, TextObjectRunsJoinAdjacentDescriptors) {
  // Adjacent: no run back to the base font between them.
  EXPECT_EQ(Hex(RichFormatToTextObjectRuns("1-2(style:b;);3-4(style:i;);", 0, fonts)),
            "00 00 01 00 00 00 00 00 02 00 02 00 00 00 00 00 04 00 00 00 00 00 00 00");
  // A gap: the first run ends at 2, back to the base font.
  EXPECT_EQ(Hex(RichFormatToTextObjectRuns("1-2(style:b;);4-5(style:i;);", 0, fonts)),
            "00 00 01 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 02 00 00 00 00 00 05 00 00 00 00 00 00 00");
  EXPECT_EQ(RichFormatToTextObjectRuns("", 0, fonts), "");
}

TEST_F(RichTextRuns, FontIndexesAboveThreeSkipFour) {
  for (int size = 11; size <= 14; ++size) RunFormatToFontIndex("size:" + std::to_string(size) + ";", 0, fonts);
  ASSERT_EQ(fonts.Count(), 5);
  // Font entries 3 and 4 are written as 3 and 5; a base font above 3 too.
  EXPECT_EQ(Hex(RichFormatToStringRuns("1-1(size:13;);2-2(size:14;);", 4, fonts)),
            "00 00 03 00 01 00 05 00 01 00 05 00 02 00 05 00");
}

TEST_F(RichTextRuns, PropertiesToFontAndBack) {
  const int f = RunFormatToFontIndex("(style:IB;color:$0000FF;size:12;font: Tahoma ;script:super sub;)", 0, fonts);
  ASSERT_NE(f, 0);
  const TFontData& font = fonts.Entry(f);
  EXPECT_EQ(font.Bold, 1);
  EXPECT_EQ(font.Italic, 1);
  EXPECT_EQ(font.Underline, 0);
  EXPECT_EQ(font.Height, 12);
  EXPECT_EQ(font.SSStyle, xlFontSSSuper);
  EXPECT_EQ(FontDataName(font), u"Tahoma");
  EXPECT_EQ(FontIndexToRunFormat(1, 5, f, fonts), "1-5(style:bi;color:0000FF;size:12;font:Tahoma;script:super;);");
  // The text written back gives the same font.
  EXPECT_EQ(RunFormatToFontIndex("style:bi;color:0000FF;size:12;font:Tahoma;script:super;", 0, fonts), f);
  EXPECT_EQ(FontIndexToRunFormat(1, 2, 99, fonts), "");
  EXPECT_EQ(FontIndexToRunFormat(1, 2, 0, fonts), "1-2(color:000000;size:10;font:Arial;);");
}

// A font read from a file may be named with the format's own marks; the
// descriptor written for it must still read (a workbook with such a font in
// a comment could not be saved).
TEST_F(RichTextRuns, AFontNamedWithTheFormatsMarksStillMakesADescriptorThatReads) {
  SetFontDataName(fonts.ClearBuffer(), u"Ta);(x;");
  const int f = fonts.SaveChangedBufferWithDuplicates();
  const std::string rich = FontIndexToRunFormat(1, 9, f, fonts);
  EXPECT_EQ(rich, "1-9(color:000000;size:10;font:Tax;);");
  std::string runs;
  ASSERT_NO_THROW(runs = RichFormatToTextObjectRuns(rich, 0, fonts));
  EXPECT_EQ(runs.size(), 16u);
  EXPECT_EQ(FontDataName(fonts.Entry(fonts.Count() - 1)), u"Tax");
}

TEST_F(RichTextRuns, NoKeywordKeepsTheBaseFont) {
  EXPECT_EQ(RunFormatToFontIndex("bold;", 0, fonts), 0);
  EXPECT_EQ(fonts.Count(), 1);
  // Keywords are found case-sensitively.
  EXPECT_EQ(RunFormatToFontIndex("STYLE:b;", 0, fonts), 0);
}

TEST_F(RichTextRuns, BadNumbersRaiseConversionErrors) {
  EXPECT_THROW(RichFormatToStringRuns("a-3(style:b;);", 0, fonts), EConvertError);
  EXPECT_THROW(RichFormatToStringRuns("style:b;);", 0, fonts), EConvertError);
  EXPECT_THROW(RunFormatToFontIndex("size:big;", 0, fonts), EConvertError);
  EXPECT_THROW(RunFormatToFontIndex("color:red;", 0, fonts), EConvertError);
}

TEST_F(RichTextRuns, ShiftMovesSpansOnly) {
  EXPECT_EQ(ShiftRichFormat("2-4(font:Arial;);", 10), "12-14(font:Arial;);");
  EXPECT_EQ(ShiftRichFormat(" 1-2(style:b;);3-9(size:8;); ", 3), "4-5(style:b;);6-12(size:8;);");
}

TEST_F(RichTextRuns, MeasuredWidths) {
  EXPECT_EQ(MeasureRichText(u"", 0, "", fonts, 0), 0);
  EXPECT_EQ(MeasureRichText(u"i", 0, "", fonts, 0), 12);
  const int plain = MeasureRichText(u"Spreadsheet", 0, "", fonts, 0);
  EXPECT_GT(MeasureRichText(u"Spreadsheet", 0, "1-11(size:20;);", fonts, 0), plain);
  // Upright text measures its height.
  const int upright = MeasureRichText(u"Spreadsheet", 90, "", fonts, 0);
  EXPECT_LT(upright, plain);
  EXPECT_GE(upright, 12);
  // A run past the end of the text is cut, not read beyond it.
  EXPECT_GE(MeasureRichText(u"ab", 0, "1-40(style:b;);", fonts, 0), 12);
}

}  // namespace
}  // namespace cv7
