/*
 * Checks the text model of the edit control and the RTF written from it. Positions count
 * characters from 0, with a line break as one character, and formats are held as runs that must
 * stay merged and follow the text when it is edited. The tests set a text, change formats or the
 * selection, and then read back runs, attributes, words and web addresses. The last one compares a
 * whole RTF document byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/general/rich_edit_base.h"
#include "suite/general/rtf_writer.h"

namespace cv7 {
namespace {

// The mask names bold even when it is switched off; that is what makes the call clear the
// attribute instead of leaving it alone.
TCharFormat Bold(bool on) {
  TCharFormat f;
  f.mask = CFM_BOLD;
  f.effects = on ? CFE_BOLD : 0;
  return f;
}

TCharFormat TextColour(TColor c) {
  TCharFormat f;
  f.mask = CFM_COLOR;
  f.text_colour = c;
  return f;
}

TEST(RichEditBase, ALineBreakIsOneCharacterWhateverItWasTyped) {
  TRichEdit edit(nullptr, u"e");
  edit.SetText(u"a\r\nb\rc\nd");
  EXPECT_EQ(edit.Text(), u"a\nb\nc\nd");
  EXPECT_EQ(edit.LineCount(), 4);
  EXPECT_EQ(edit.LineIndex(2), 4);
  EXPECT_EQ(edit.LineFromChar(4), 2);
  EXPECT_EQ(edit.LineFromChar(3), 1);  // the break belongs to its line
  EXPECT_EQ(edit.Line(3), u"d");
  EXPECT_EQ(edit.LineIndex(4), -1);
}

TEST(RichEditBase, FormattingKeepsOneRunPerChangeOfFormat) {
  TRichEdit edit(nullptr, u"e");
  edit.SetText(u"0123456789");
  // Repeating the same format must not split anything: the runs stay 0-1, 2-4 and 5-9.
  for (int round = 0; round < 3; ++round) edit.FormatRange(2, 3, Bold(true));
  EXPECT_EQ(edit.RunCount(), 3u);
  edit.FormatRange(5, 2, Bold(true));  // joins the bold run
  EXPECT_EQ(edit.RunCount(), 3u);
  const auto runs = edit.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].start, 2);
  EXPECT_EQ(runs[1].length, 5);
  edit.FormatRange(0, 10, Bold(false));
  EXPECT_EQ(edit.RunCount(), 1u);
  // Only the masked attribute changes.
  edit.FormatRange(0, 4, TextColour(clRed));
  edit.FormatRange(2, 4, Bold(true));
  EXPECT_EQ(edit.AttributesAt(3).text_colour, clRed);
  // Red covers 0-3 and bold covers 2-5, so position 3 has both, while position 5 is bold in the
  // default colour.
  EXPECT_EQ(edit.AttributesAt(3).effects, CFE_BOLD);
  EXPECT_EQ(edit.AttributesAt(5).text_colour, edit.DefaultAttributes().text_colour);
  // Ranges are clamped to the text.
  edit.FormatRange(8, 100, TextColour(clBlue));
  edit.FormatRange(-5, 2, TextColour(clGreen));
  EXPECT_EQ(edit.AttributesAt(9).text_colour, clBlue);
  EXPECT_EQ(edit.AttributesAt(2).text_colour, clRed);
}

TEST(RichEditBase, AFaceNameIsCutToThirtyOneCharacters) {
  TRichEdit edit(nullptr, u"e");
  edit.SetText(u"abc");
  TCharFormat f;
  f.mask = CFM_FACE;
  f.face = WideString(40, u'F');
  edit.FormatRange(0, 3, f);
  EXPECT_EQ(edit.AttributesAt(1).face, WideString(31, u'F'));
}

TEST(RichEditBase, ReplacingTheSelectionMovesTheRunsAfterIt) {
  TRichEdit edit(nullptr, u"e");
  edit.SetText(u"abcdef");
  edit.FormatRange(4, 2, Bold(true));  // "ef"
  edit.SetSel(1, 2);                   // "bc"
  // Two characters become four, so the bold run moves from 4 to 6. The new text stays plain and
  // the caret lands behind it, at 1 + 4 = 5.
  edit.ReplaceSel(u"XYZW");
  EXPECT_EQ(edit.Text(), u"aXYZWdef");
  EXPECT_EQ(edit.SelStart(), 5);
  EXPECT_EQ(edit.AttributesAt(6).effects, CFE_BOLD);
  EXPECT_EQ(edit.AttributesAt(5).effects, 0u);
  EXPECT_EQ(edit.AttributesAt(2).effects, 0u);
  edit.SetSel(edit.GetTextLen(), 0);
  edit.ReplaceSel(u"\r\ngh");
  EXPECT_EQ(edit.Text(), u"aXYZWdef\ngh");
  EXPECT_EQ(edit.AttributesAt(10).effects, CFE_BOLD);  // the format before it
}

TEST(RichEditBase, TheWordAtTheCaretIsARunOfLettersAndDigits) {
  TRichEdit edit(nullptr, u"e");
  edit.SetText(u"one tw\u00F62o, three");
  // Each row is a caret, then the start and end of its word, the end being exclusive. A caret just
  // behind a word still belongs to it (9 gives 4 to 9). Between the comma and the space the answer
  // is empty, and 17 lies past the end yet finds the last word.
  const std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>> cases[] = {
      {0, {0, 3}}, {5, {4, 9}}, {9, {4, 9}}, {10, {10, 10}}, {17, {11, 16}}};
  for (const auto& [caret, expected] : cases) {
    edit.SetSel(caret, 0);
    EXPECT_EQ(edit.WordAtCaret(), expected) << caret;
  }
}

TEST(RichEditBase, WebAddressesAreRecognisedAsTheTextChanges) {
  const std::pair<std::u16string, std::int32_t> cases[] = {
      {u"http://a.org/x", 14}, {u"https://b.c", 11},     {u"ftp://f.g", 9},      {u"www.x.org.", 9},
      {u"mailto:j@x.org", 14}, {u"WWW.Y.ORG>", 9},       {u"http://", 0},        {u"ww.x.org", 0},
      {u"www.a.b\"c", 7},      {u"https://x.y/(z)", 14}, {u"https://x.y).", 11},
  };
  for (const auto& [text, length] : cases)
    EXPECT_EQ(WebAddressLengthAt(text, 0), length) << std::string(text.begin(), text.end());

  TRichEdit edit(nullptr, u"e");
  edit.AutoUrlDetect = true;
  edit.SetText(u"see www.a.org or xwww.b.org");
  ASSERT_EQ(edit.RecognisedAddresses().size(), 1u);  // an address begins a word
  EXPECT_EQ(edit.LinkAt(6), (std::pair<std::int32_t, std::int32_t>{4, 13}));
  EXPECT_EQ(edit.LinkAt(2), (std::pair<std::int32_t, std::int32_t>{-1, -1}));
  edit.SetSel(0, 0);
  edit.ReplaceSel(u"http://q.r ");
  EXPECT_EQ(edit.RecognisedAddresses().size(), 2u);
}

TEST(RichEditBase, ScreenUpdatingIsACounter) {
  TRichEdit edit(nullptr, u"e");
  edit.BeginUpdate();
  edit.BeginUpdate();
  edit.EndUpdate();
  EXPECT_EQ(edit.UpdateCount(), 1);
  const auto before = edit.Invalidations();
  edit.EndUpdate();
  // Only the call that brings the counter back to 0 redraws; the inner one merely lowered it.
  EXPECT_EQ(edit.Invalidations(), before + 1);
  edit.EndUpdate();  // unbalanced: nothing
  EXPECT_EQ(edit.UpdateCount(), 0);
}

TEST(RtfWriter, GoldenBytes) {
  TRichEdit edit(nullptr, u"e");
  edit.Font.Name = u"Arial";
  edit.Font.Size = 10;
  edit.Font.Color = clBlack;
  edit.Color = clWhite;
  edit.SetText(u"Key {x} caf\u00E9\nnext\\line");
  edit.FormatRange(0, 3, Bold(true));
  edit.FormatRange(0, 3, TextColour(clRed));
  edit.SetBulleted(1, true);
  // The colour table starts with an empty entry, so red is 1, white 2 and black 3. Size 10 is
  // written as 20 because RTF counts in half points. Of the two spaces before "\\{x" the first
  // ends the control word and the second belongs to the text.
  const std::string expected =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue0;}\r\n"
      "\\fs20 \\plain\\f0\\cf1\\highlight2\\b Key\\plain\\f0\\cf3\\highlight2  \\{x\\} caf\\u233?\\par\r\n"
      "\\bullet\\tab \\plain\\f0\\cf3\\highlight2 next\\\\line\\par\r\n"
      "}\r\n";
  EXPECT_EQ(RtfOf(edit), expected);
}

}  // namespace
}  // namespace cv7
