/*
 * Checks the routines that strip markup, trim lists of lines, colour the search words in an edit
 * control and scroll it. The colouring tests share a fixture with an edit control, a list of key
 * words and the list of positions found. Long loops are stopped through a flag that the yield hook
 * clears in mid-run, and the tests pin what has been done by then. Each such test puts the
 * previous hook back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/general/mykpsmall.h"
#include "suite/general/rich_edit_routines.h"
#include "suite/general/search_word_items.h"

namespace cv7 {
namespace {

using Lines = std::vector<WideString>;

TEST(Markup, WithoutMarkupRemovesTagsWithinTheSpanOnly) {
  struct Case {
    std::u16string text;
    std::int32_t span;
    std::u16string expected;
  };
  // The span is the greatest distance from the opening to the closing character. In "<ab>x" the
  // closing one is 3 further on and the tag goes; in "<abcdef>x" it is 7 further on, so with a
  // span of 3 the text stays.
  const Case cases[] = {
      {u"<b>x</b>", 500, u"x"},
      {u"a < b", 500, u"a < b"},        // a lone opening character is text
      {u"a < b <i>c", 500, u"a c"},     // "< b <i>" is one tag from the first "<"
      {u"<abcdef>x", 3, u"<abcdef>x"},  // longer than the span
      {u"<ab>x", 3, u"x"},              // closing exactly span after the opening
      {u"x>y<", 500, u"x>y<"},
      {u"", 500, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutMarkup(c.text, u'<', u'>', c.span), c.expected) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(Markup, TheNextClosingFinderAgreesWithAPlainSearch) {
  const std::u16string text = u"<a>><b <c>d<<e>f>g<";
  for (std::int32_t step = 1; step <= 3; ++step) {
    // One finder serves a whole pass of rising positions. It must give the first closing character
    // strictly after each position, or the text's length when there is none, also when positions
    // are skipped.
    TNextClosingFinder finder(text, u'>');
    for (std::int32_t pos = 0; pos < static_cast<std::int32_t>(text.size()); pos += step) {
      const std::size_t found = text.find(u'>', static_cast<std::size_t>(pos) + 1);
      const auto expected =
          found == std::u16string::npos ? static_cast<std::int32_t>(text.size()) : static_cast<std::int32_t>(found);
      EXPECT_EQ(finder.After(pos), expected) << pos << " step " << step;
    }
  }
}

TEST(Trimming, BlankLinesGoOrShrinkToOne) {
  const Lines lines{u"", u"  a ", u"", u" \t", u"b", u"", u""};
  Lines none = lines, single = lines;
  TrimAStringlist(none, false);
  TrimAStringlist(single, true);
  EXPECT_EQ(none, (Lines{u"a", u"b"}));
  // Blank lines before the first text vanish even here, while each later run of them, the one at
  // the end included, shrinks to a single line.
  EXPECT_EQ(single, (Lines{u"a", u"", u"b", u""}));
}

TEST(Trimming, TheLongLoopStopsWhenItsFlagIsCleared) {
  Lines lines;
  for (int i = 0; i < 10; ++i) lines.push_back(i % 2 ? u"" : u" x ");
  // The hook is a plain function pointer, so its lambda cannot capture; the flag and the counter
  // have to be static to be reached from it.
  static bool* flag = nullptr;
  static int calls = 0;
  calls = 0;
  bool go_on = false;  // set by the routine on entry
  flag = &go_on;
  const AYieldProcessProc previous = SetYieldProcessProc({[](void*) {
                                                            if (++calls == 4) *flag = false;
                                                          },
                                                          nullptr, 0});
  std::vector<std::int32_t> percents;
  TrimAStringlist(lines, go_on, [&](std::int32_t p) { percents.push_back(p); });
  // The hook stops the loop at its fourth call. Of the first four lines two were blank and are
  // gone, so 2 + 6 = 8 lines remain, the last six untrimmed.
  SetYieldProcessProc(previous);
  // Four lines done (two kept), the six not reached left as they were.
  EXPECT_EQ(lines, (Lines{u"x", u"x", u" x ", u"", u" x ", u"", u" x ", u""}));
  EXPECT_FALSE(percents.empty());
}

TEST(SimpleSearchlist, FlagsFollowTheSearchSyntax) {
  EXPECT_EQ(FlagsFromSW(u"word"), 0);
  EXPECT_EQ(FlagsFromSW(u"wor*"), kSWFlagWildcards);
  EXPECT_EQ(FlagsFromSW(u"a/b?"), kSWFlagWildcards);
  TSimpleSearchlist list;
  EXPECT_EQ(list.Add(u"c*t", true), 0);
  EXPECT_EQ(list.Get(0).flags, kSWFlagWildcards);
  EXPECT_TRUE(list.Get(0).negative);
}

class Colouring : public ::testing::Test {
 protected:
  // Runs the colouring over the fixture's members with fixed colours: bold for ordinary key words,
  // italic for negative ones. The flag is local, so a test that stops the run has to call the
  // routine itself.
  std::int32_t Colour(WideView header_end = u"") {
    bool go_on = true;
    return RichEdit_ColourAllTheseWords(edit_, header_end, clRed, clYellow, clBlue, clSilver, CFE_BOLD, CFE_ITALIC,
                                        kws_, positions_, nullptr, go_on);
  }
  TRichEdit edit_{nullptr, u"e"};
  TSimpleSearchlist kws_;
  T3LongintList positions_;
};

TEST_F(Colouring, PositionsComeInTextOrderThenKeyWordNumber) {
  edit_.SetText(u"The cat sat.\nA CAT, the dog; cats.");
  kws_.Add(u"the");
  kws_.Add(u"cat/dog", true);
  kws_.Add(u"ca*");
  EXPECT_EQ(Colour(), 8);
  // "cats" is found by the wildcard only; where two key words find one
  // word, both positions are kept, the lower number first.
  const std::vector<T3Longint> expected{{0, 3, 0},  {4, 3, 1},  {4, 3, 2},  {15, 3, 1},
                                        {15, 3, 2}, {20, 3, 0}, {24, 3, 1}, {29, 4, 2}};
  EXPECT_EQ(positions_.Items(), expected);
  EXPECT_EQ(edit_.AttributesAt(0).text_colour, clRed);
  EXPECT_EQ(edit_.AttributesAt(0).effects, CFE_BOLD);
  EXPECT_EQ(edit_.AttributesAt(24).effects, CFE_ITALIC);  // "dog" is negative only
}

TEST_F(Colouring, NothingFoundAnswersBelowZero) {
  edit_.SetText(u"nothing here");
  kws_.Add(u"absent");
  EXPECT_LT(Colour(), 0);
  EXPECT_EQ(positions_.Count(), 0);
  TSimpleSearchlist empty;
  kws_ = empty;
  EXPECT_LT(Colour(), 0);
}

TEST_F(Colouring, TheHeaderIsLeftAlone) {
  edit_.SetText(u"word in header ###\nword in body");
  kws_.Add(u"word");
  EXPECT_EQ(Colour(u"###"), 1);
  // The header with its line break takes up 19 characters, so the word in the body starts at 19.
  // When the end mark is not in the text, as in the next call, the whole text is searched and both
  // words count.
  EXPECT_EQ(positions_.Get(0).a, 19);
  EXPECT_EQ(Colour(u"not there"), 2);
}

TEST_F(Colouring, AStopKeepsWhatWasColouredSoFar) {
  std::u16string text;
  for (int i = 0; i < 1000; ++i) text += u"kw ";
  edit_.SetText(text);
  kws_.Add(u"kw");
  static bool* flag = nullptr;
  bool go_on = true;
  flag = &go_on;
  static int calls = 0;
  calls = 0;
  const AYieldProcessProc previous = SetYieldProcessProc({[](void*) {
                                                            if (++calls == 2) *flag = false;
                                                          },
                                                          nullptr, 0});
  const std::int32_t found =
      RichEdit_ColourAllTheseWords(edit_, u"", clRed, clWhite, clBlue, clWhite, 0, 0, kws_, positions_, nullptr, go_on);
  // The hook holds a pointer to a local flag, so it must be taken out before this test returns.
  SetYieldProcessProc(previous);
  EXPECT_EQ(found, 256);
  // Each "kw " takes three characters, so the 256 words found start at 0 to 765. The next one, at
  // 768, must be untouched.
  EXPECT_EQ(edit_.AttributesAt(255 * 3).text_colour, clRed);
  EXPECT_NE(edit_.AttributesAt(256 * 3).text_colour, clRed);
}

TEST(Scrolling, CentringAndScrollingToAPosition) {
  TRichEdit edit(nullptr, u"e");
  edit.SetBounds(0, 0, 200, 10 * edit.LineHeight());
  std::u16string text;
  for (int i = 0; i < 100; ++i) text += u"line\n";
  edit.SetText(text);
  CentreLineVerticallyInEdit(edit, 50);
  EXPECT_EQ(edit.TopLine, 45);
  CentreLineVerticallyInEdit(edit, 2);
  EXPECT_EQ(edit.TopLine, 0);
  RichEdit_ScrollToPOsition(edit, 5 * 80);
  EXPECT_EQ(edit.SelStart(), 400);
  EXPECT_EQ(edit.TopLine, 80 - 9);
}

}  // namespace
}  // namespace cv7
