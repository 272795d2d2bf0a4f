/*
 * Loads short UTF-16 files into a TSourceTextRichEdit and checks the shown text, key word
 * colouring, moving between key words, greying of markup and a few appearance settings. A load
 * comes first, since the other steps work on the text it leaves; colouring then fills
 * fKW_Positions, which GotoNextKW walks using SelectedHighlight as its place. Greying can be
 * halted through Stop, and it shares the global panic_mode with other loops. Colours are read back
 * per character, so the indexes refer to the shown text, where a break is one character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/richedit/richedit_source_text_u.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/tms_utils.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// After the two-byte mark, unit k lies at byte 2 + 2k, the kind of offset HighlightASourceTextWord
// takes.
Bytes Utf16File(std::u16string_view text) {
  Bytes out{0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

class SourceTextViewer : public ::testing::Test {
 protected:
  // panic_mode is global, so a level left by one test would carry over into the next.
  void TearDown() override { panic_mode.store(0); }
  // Each call overwrites the same file, so a test can load several texts in turn into one viewer.
  bool Show(std::u16string_view text, bool separate = false) {
    const auto path = folder_ / "text.txt";
    WriteTestFile(path, Utf16File(text));
    return viewer_.LoadedASourceText(path, 0x0409, nullptr, separate);
  }
  // Fills the positions directly instead of searching, which lets a test supply entries that no
  // search would give, such as negative offsets.
  void SetPositions(const std::vector<T3Longint>& positions) {
    viewer_.fKW_Positions.Clear();
    for (const auto& p : positions) viewer_.fKW_Positions.Add(p.a, p.b, p.c);
  }
  TColor TextColourAt(std::int32_t pos) const { return viewer_.AttributesAt(pos).text_colour; }

  TestFolder folder_{"viewer"};
  TSourceTextRichEdit viewer_{nullptr, u"viewer"};
};

TEST_F(SourceTextViewer, CreatedReadOnlyWithTheDocumentedDefaults) {
  EXPECT_TRUE(viewer_.ReadOnly);
  EXPECT_EQ(viewer_.BorderWidth, 4);
  EXPECT_EQ(viewer_.fmarkup_span, 500);
  EXPECT_EQ(viewer_.min_sourceText_auto_highlight_lines, 300);
  EXPECT_EQ(viewer_.fEstiloTextoKW, CFE_BOLD);
  EXPECT_EQ(viewer_.SourceText().Language(), 0u);
}

TEST_F(SourceTextViewer, ShowsTheTextAndMarksAWordAtAByteOffset) {
  ASSERT_TRUE(Show(u"first line\r\nsecond word"));
  EXPECT_EQ(viewer_.Text(), u"first line\nsecond word");
  viewer_.SetColoursEtc(TNormalOrSpecial::Special, clRed, clYellow, CFE_BOLD);
  // "word" starts at unit 19 of the file: byte 2 + 38.
  viewer_.HighlightASourceTextWord(40, 4);
  EXPECT_EQ(viewer_.AttributesAt(18).text_colour, clRed);
  EXPECT_EQ(viewer_.AttributesAt(18).back_colour, clYellow);
  EXPECT_NE(viewer_.AttributesAt(17).text_colour, clRed);
  EXPECT_EQ(viewer_.SelLength(), 0);
}

TEST_F(SourceTextViewer, AFileThatCannotBeReadLeavesTheViewerEmpty) {
  ASSERT_TRUE(Show(u"something"));
  EXPECT_FALSE(viewer_.LoadedASourceText(folder_ / "missing.txt", 0, nullptr, false));
  EXPECT_EQ(viewer_.GetTextLen(), 0);
  // The file can be read and holds just the mark, but a text without lines also counts as not
  // loaded.
  EXPECT_FALSE(Show(u""));  // no lines
}

// When splitting, the separator and the blank after it appear in neither part. Without splitting
// the separator stays in the text like any other character.
TEST_F(SourceTextViewer, TheSeparatorSplitsOffTheKeyWordSection) {
  ASSERT_TRUE(Show(u"kw part\uE00A body", true));
  EXPECT_EQ(viewer_.Text(), u"body");
  EXPECT_EQ(viewer_.initial_KW_section_of_text, u"kw part");
  ASSERT_TRUE(Show(u"kw part\uE00A body", false));
  EXPECT_EQ(viewer_.Text(), u"kw part\uE00A body");
}

TEST_F(SourceTextViewer, WithoutMarkupAndTrimming) {
  ASSERT_TRUE(Show(u"  <p>one</p>\r\n\r\n two <x "));
  viewer_.SetWithOrWithoutMarkup(true);
  // The unclosed "<x" is no tag and stays. The first line loses its leading blanks, but the third
  // keeps its own because line trimming is not on yet.
  EXPECT_EQ(viewer_.Text(), u"one\n\n two <x");
  viewer_.fTrimmingLines = true;
  viewer_.SetWithOrWithoutMarkup(false);
  // The tags are back, so the text is built again from what was loaded and not from what was
  // shown. Trimming now also drops the empty line.
  EXPECT_EQ(viewer_.Text(), u"<p>one</p>\ntwo <x");
  viewer_.fTrimmingLines = false;
  ASSERT_TRUE(Show(u"a\r\n\r\n\r\nb"));
  viewer_.TrimTheText(true);
  // Two empty lines in a row shrink to one here, instead of both going.
  EXPECT_EQ(viewer_.Text(), u"a\n\nb");
}

TEST_F(SourceTextViewer, GotoNextKWFollowsThePositionsInOrder) {
  ASSERT_TRUE(Show(u"abc       xyz       abc"));
  TSimpleSearchlist kws;
  kws.Add(u"abc");
  kws.Add(u"xyz");
  viewer_.HighlightKWs(kws, nullptr);
  // An entry holds start, length and the index of its key word in the list, in text order, so
  // "abc" appears twice with index 0.
  ASSERT_EQ(viewer_.fKW_Positions.Items(), (std::vector<T3Longint>{{0, 3, 0}, {10, 3, 1}, {20, 3, 0}}));
  EXPECT_EQ(viewer_.SelectedHighlight, 0);
  EXPECT_EQ(viewer_.CountOfKWPositions(0), 2);

  std::vector<std::int32_t> shown;
  viewer_.fOnLineShowMessage = [&](TRichEdit&, std::int32_t index, std::int32_t count, std::int32_t line,
                                   std::int32_t lines) {
    shown.insert(shown.end(), {index, count, line, lines});
  };
  viewer_.SelectedHighlight = 2;
  EXPECT_EQ(viewer_.GotoNextKW(false, -1), (T3Longint{0, 3, 0}));
  EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 3, 0, 1}));
  EXPECT_EQ(viewer_.SelStart(), 0);
  EXPECT_EQ(viewer_.SelLength(), 1);
  EXPECT_EQ(viewer_.GotoNextKW(false, 0), (T3Longint{20, 3, 0}));  // skips the other key word
  EXPECT_EQ(viewer_.GotoNextKW(true, -1), (T3Longint{10, 3, 1}));
  viewer_.SelectedHighlight = 0;
  EXPECT_EQ(viewer_.GotoNextKW(true, -1), (T3Longint{20, 3, 0}));  // wraps backwards

  viewer_.SelectedHighlight = 2;
  // No entry belongs to key word 5, so the answer is all -1 and the selection index goes back to
  // 0.
  EXPECT_EQ(viewer_.GotoNextKW(false, 5), (T3Longint{-1, -1, -1}));
  EXPECT_EQ(viewer_.SelectedHighlight, 0);
}

// Every entry is refused for its negative start, so the walk has to end after looking at them all
// instead of circling for ever. An empty list gives the same answer.
TEST_F(SourceTextViewer, GotoNextKWReturnsWhenNoPositionCanBeAccepted) {
  ASSERT_TRUE(Show(u"abc"));
  TSimpleSearchlist kws;
  kws.Add(u"abc");
  viewer_.SetKWs(kws, nullptr);
  SetPositions({{-1, 3, 0}, {-5, 3, 0}});
  EXPECT_EQ(viewer_.GotoNextKW(false, -1), (T3Longint{-1, -1, -1}));
  EXPECT_EQ(viewer_.GotoNextKW(true, -1), (T3Longint{-1, -1, -1}));
  SetPositions({});
  EXPECT_EQ(viewer_.GotoNextKW(false, -1), (T3Longint{-1, -1, -1}));
}

TEST_F(SourceTextViewer, TextsBelowTheLineLimitAreColouredAtOnce) {
  TSimpleSearchlist kws;
  kws.Add(u"kw");
  viewer_.SetColoursEtc(TNormalOrSpecial::Special, clRed, clWhite, 0);
  // The two counts sit on either side of the default limit of 300: 299 lines are coloured at once,
  // exactly 300 are not. The last progress value is 0 either way, so a progress display is always
  // reset.
  for (const auto& [lines, coloured] : {std::pair{299, true}, std::pair{300, false}}) {
    std::u16string text;
    for (int i = 0; i < lines; ++i) text += i == 0 ? u"kw" : u"\r\nline";
    ASSERT_TRUE(Show(text));
    ASSERT_EQ(viewer_.LineCount(), lines);
    std::vector<std::int32_t> progress;
    viewer_.DecideWhetherToHighlightNow(kws, [&](std::int32_t p) { progress.push_back(p); });
    EXPECT_EQ(TextColourAt(0) == clRed, coloured) << lines;
    EXPECT_EQ(viewer_.HighlightsFoundCount(), coloured ? 1 : 0) << lines;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
  }
}

TEST_F(SourceTextViewer, NegativeKeyWordsTakeTheSecondScheme) {
  ASSERT_TRUE(Show(u"good bad"));
  viewer_.SetColoursEtc(TNormalOrSpecial::Special, clRed, clWhite, CFE_BOLD);
  viewer_.SetNegativeColours(clBlue, clSilver, CFE_ITALIC);
  TSimpleSearchlist kws;
  kws.Add(u"good");
  kws.Add(u"bad", true);
  viewer_.HighlightKWs(kws, nullptr);
  EXPECT_EQ(viewer_.AttributesAt(0).effects, CFE_BOLD);
  EXPECT_EQ(TextColourAt(5), clBlue);
  EXPECT_EQ(viewer_.AttributesAt(5).effects, CFE_ITALIC);
  // Replaces the whole key word list, so "good" loses its colour. "ba*" still finds "bad", but as
  // an ordinary key word, which is why it turns from blue to red.
  viewer_.HighlightOneKW(u"ba*", nullptr);
  EXPECT_EQ(viewer_.KWs().Count(), 1);
  EXPECT_EQ(viewer_.KWs().Get(0).flags, FlagsFromSW(u"ba*"));
  EXPECT_NE(TextColourAt(0), clRed);  // colours restored before colouring again
  EXPECT_EQ(TextColourAt(5), clRed);
}

TEST_F(SourceTextViewer, GreyingColoursTagsFromTheFirstCharacter) {
  ASSERT_TRUE(Show(u"<b>x"));
  viewer_.GreyOutAnyMarkup(nullptr, nullptr);
  EXPECT_TRUE(viewer_.greyed_out);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TextColourAt(i), kGreyedMarkupColour) << i;
  EXPECT_NE(TextColourAt(3), kGreyedMarkupColour);
  EXPECT_EQ(viewer_.UpdateCount(), 0);
}

// Both reported openings, 2 and 8, end at the same ">" at 10. The search goes on just behind the
// opening it found, not behind the closing character, or 8 would be missed.
TEST_F(SourceTextViewer, ALoneOpeningCharacterGreysNothingAndTheSearchGoesOn) {
  ASSERT_TRUE(Show(u"a < b\r\nc <i>d"));
  std::vector<std::int32_t> found;
  viewer_.GreyOutAnyMarkup([&](std::int32_t here, std::int32_t) { found.push_back(here); }, nullptr);
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 8}));
  // "< b\nc <i>" is a tag of its own: "<" finds the next ">".
  EXPECT_EQ(TextColourAt(2), kGreyedMarkupColour);
  ASSERT_TRUE(Show(u"x < y"));
  viewer_.GreyOutAnyMarkup(nullptr, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_NE(TextColourAt(i), kGreyedMarkupColour);
}

// The second tag opens at 4 and closes at 605, a distance of 601 that exceeds the default
// fmarkup_span of 500. Neither of its ends may turn grey, while the short tag before it does.
TEST_F(SourceTextViewer, TagsLongerThanTheSpanStayUncoloured) {
  std::u16string text = u"<s> <";
  text += std::u16string(600, u'x');
  text += u">";
  ASSERT_TRUE(Show(text));
  viewer_.GreyOutAnyMarkup(nullptr, nullptr);
  EXPECT_EQ(TextColourAt(0), kGreyedMarkupColour);
  EXPECT_NE(TextColourAt(4), kGreyedMarkupColour);
  EXPECT_NE(TextColourAt(605), kGreyedMarkupColour);
}

// The third tag is reported but not kept, because the stop comes from within its own callback. The
// two before it are still coloured, so stopping does not throw away work already done.
TEST_F(SourceTextViewer, StopDuringGreyingKeepsTheTagsFoundSoFar) {
  ASSERT_TRUE(Show(u"<a> <b> <c> <d>"));
  int found = 0;
  viewer_.GreyOutAnyMarkup(
      [&](std::int32_t, std::int32_t) {
        if (++found == 3) viewer_.Stop();
      },
      nullptr);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(TextColourAt(0), kGreyedMarkupColour);
  EXPECT_EQ(TextColourAt(4), kGreyedMarkupColour);
  EXPECT_NE(TextColourAt(8), kGreyedMarkupColour);
  EXPECT_NE(TextColourAt(12), kGreyedMarkupColour);
  EXPECT_FALSE(viewer_.greying_text);
}

TEST_F(SourceTextViewer, GreyingPutsBackTheStopLevelItFound) {
  ASSERT_TRUE(Show(u"<a> text <b>"));
  panic_mode.store(2);  // a stop meant for another loop
  // The level set beforehand must not cut the greying short, which the last tag at 9 proves, and
  // it must be back afterwards for the loop it was meant for.
  viewer_.GreyOutAnyMarkup(nullptr, nullptr);
  EXPECT_EQ(panic_mode.load(), 2);
  EXPECT_EQ(TextColourAt(9), kGreyedMarkupColour);
}

// HighlightKWs restores the colours before it marks the words, so the grey has to be applied anew
// for the tag to keep it. Loading again clears both the grey flag and the number of highlights.
TEST_F(SourceTextViewer, ColouringAgainKeepsTheMarkupGrey) {
  ASSERT_TRUE(Show(u"<t> word"));
  viewer_.GreyOutAnyMarkup(nullptr, nullptr);
  viewer_.SetColoursEtc(TNormalOrSpecial::Special, clRed, clWhite, 0);
  TSimpleSearchlist kws;
  kws.Add(u"word");
  viewer_.HighlightKWs(kws, nullptr);
  EXPECT_EQ(TextColourAt(0), kGreyedMarkupColour);
  EXPECT_EQ(TextColourAt(4), clRed);
  ASSERT_TRUE(Show(u"<t> word"));
  EXPECT_FALSE(viewer_.greyed_out);  // a new load
  EXPECT_EQ(viewer_.HighlightsFoundCount(), 0);
}

TEST_F(SourceTextViewer, SavesItsTextAsRichText) {
  ASSERT_TRUE(Show(u"one\r\ntwo"));
  const auto path = folder_ / "out.rtf";
  ASSERT_TRUE(viewer_.SaveAsRTF(path));
  const std::string rtf = ReadTestFileText(path);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("one\\par\r\n"), std::string::npos);
  EXPECT_FALSE(viewer_.SaveAsRTF(folder_ / "no" / "such" / "folder.rtf"));
}

TEST_F(SourceTextViewer, AnOfficeStyleSetsTheNormalAndKeyWordColours) {
  viewer_.SetComponentStyle(5);
  EXPECT_EQ(viewer_.fDefTextColour, GetABaseTMSTextColour(5));
  EXPECT_EQ(viewer_.Color, GetABaseTMSBackgroundColour(5));
  EXPECT_EQ(viewer_.fDefTextFundoColour, GetABaseTMSBackgroundColour(5));
  EXPECT_EQ(viewer_.fCorTextoKW, GetAHighlightedTMSTextColour(5));
  EXPECT_EQ(viewer_.fCorTextoFundoKW, GetAHighlightTMSBackgroundColour(5));
}

// The base size 10 times 1.5 gives 15. The size is then set to 3 by hand, so that a second call
// with the same scale would reveal itself by writing 15 again.
TEST_F(SourceTextViewer, FontFollowsTheScreenResolution) {
  viewer_.SetBaseFontSize(10);
  double scale = 1.5;
  viewer_.CorrectForScreenResolucao(scale);
  EXPECT_EQ(viewer_.Font.Size, 15);
  viewer_.Font.Size = 3;
  viewer_.CorrectForScreenResolucao(scale);  // nothing changed since
  EXPECT_EQ(viewer_.Font.Size, 3);
}

}  // namespace
}  // namespace cv7
