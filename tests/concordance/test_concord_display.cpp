/*
 * Checks how a stored line becomes the text shown on screen: centred on its node, cut to a
 * sentence or tagged stretch, with markers hidden or the search word blanked. Tests add lines
 * through AddLine(), call DisplayLine() with option bits and look at the text and node position it
 * returns. Some results are left on the list itself, such as the padding, the widest hit and the
 * spans, and describe the latest call or the rows added so far.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "concordance/concord_list.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

class Settings80 : public IConcordanceListOwner {
 public:
  Settings80() {
    SetConcSortToDefault(settings);
    settings.SetCharactersPerLine(80);
  }
  const TConcSettingsRec32& ConcSettings() const override { return settings; }
  TConcordFilenamelist* FilenameList() override { return nullptr; }
  TConcSettingsRec32 settings;
};

class ConcordDisplay : public ::testing::Test {
 protected:
  // A line whose node starts at node_at with node_length characters; the
  // word after the node (if any) is R1.
  std::int32_t AddLine(WideView text, std::int32_t node_at, std::int32_t node_length) {
    // Positions of words are stored relative to the start of the node, while midpoint is the
    // node's place in the line. For "a cat b" with the node at 2, R1 is at 6 and is stored as 4.
    TConcordEntryRec d;
    d.conc_line = TConcordText::FromWide(text, true, 0);
    d.midpoint = static_cast<std::int16_t>(node_at);
    d.hit_characters = node_length;
    d.Node() = {0, static_cast<std::int16_t>(node_length), 0, 0};
    const std::size_t r1 = text.find_first_not_of(u' ', static_cast<std::size_t>(node_at + node_length));
    if (r1 != WideView::npos) {
      // The last word has no blank after it; find then returns npos and the minimum makes the end
      // of the text its end.
      const std::size_t end = std::min(text.find(u' ', r1), text.size());
      d.fixed_sort_positions[6] = {static_cast<std::int16_t>(r1 - static_cast<std::size_t>(node_at)),
                                   static_cast<std::int16_t>(end - r1), 0, 0};
    }
    return list->AddLine(std::move(d));
  }

  Settings80 owner;
  // Must stay below owner: members are built in the order of declaration and the list is given the
  // owner's address. It is also destroyed first.
  std::unique_ptr<TConcordanceList> list = TConcordanceList::Make(&owner, true, 0, 1033, 0);
};

TEST_F(ConcordDisplay, CentringOnTheNode) {
  WideString text(100, u'x');
  text.replace(39, 3, u"cat");
  AddLine(text, 39, 3);
  AddLine(text.substr(30), 9, 3);
  const WideString a = list->CentredDisplayText(list->DisplayLine(0, 0, 0, false));
  // The middle letter of the node is at index 40, so it is the 41st character, and no padding is
  // needed to centre it.
  EXPECT_EQ(list->centre_pos, 41);
  EXPECT_LT(list->left_padding, 1);
  EXPECT_EQ(a, text.substr(0, 80));
  const WideString b = list->CentredDisplayText(list->DisplayLine(1, 0, 0, false));
  // The same node is now at 9. After 29 blanks it starts at 38, which makes its middle letter the
  // 40th of 80. The 70 characters would reach 99, so the end is cut off at 80.
  EXPECT_EQ(list->left_padding, 29);
  EXPECT_EQ(list->centre_pos, 40);
  EXPECT_EQ(b.substr(0, 29), WideString(29, u' '));
  EXPECT_EQ(b.substr(29, 12), text.substr(30, 12));
  EXPECT_EQ(b.size(), 80u);
}

TEST_F(ConcordDisplay, SentenceOnlyShowsTheNodesSentence) {
  AddLine(u"It rained. Then the cat sat down. After that it slept.", 20, 3);
  const auto line = list->DisplayLine(0, 0x08, 0, false);
  // "It rained." becomes ten blanks, which keeps the node in its column; what follows the sentence
  // is dropped.
  EXPECT_EQ(line.text, WideString(10, u' ') + u" Then the cat sat down. ");
  EXPECT_TRUE(list->Entry(0)->FoundBothEndsOfSentence());
  AddLine(u"a cat sat", 2, 3);
  list->DisplayLine(1, 0x08, 0, false);
  EXPECT_FALSE(list->Entry(1)->FoundBothEndsOfSentence());
}

TEST_F(ConcordDisplay, TaggedStretchOnly) {
  list->tag_string_only_on = u"<q>";
  list->tag_string_only_off = u"</q>";
  AddLine(u"he said <q>the cat</q> and left", 15, 3);
  // Outside the tags each character other than a blank turns into one ellipsis, so "he" becomes
  // two and "said" four and nothing shifts.
  EXPECT_EQ(list->DisplayLine(0, 0x10, 0, false).text, u"\u2026\u2026 \u2026\u2026\u2026\u2026 <q>the cat</q> \u2026\u2026\u2026 \u2026\u2026\u2026\u2026 ");
  AddLine(u"he said the cat</q> and left", 12, 3);
  EXPECT_EQ(list->DisplayLine(1, 0x10, 0, false).text, u"he said the cat</q> and left ") << "no on-tag before the node";
}

TEST_F(ConcordDisplay, HiddenMarkersLeaveTheTextAndLaterSpansMoveLeft) {
  const std::int32_t row = AddLine(u"end<p> the cat sat", 11, 3);
  TConcordanceEntry* e = list->Entry(row);
  e->fData.tag_positions_in_line.Add({3, 3, {}, 0x0800 | 17, {}});  // a paragraph end marker
  list->Set1Sort(0, 6);  // R1
  const auto shown = list->DisplayLine(row, 0, 0, false);
  EXPECT_EQ(shown.text, u"end<p> the cat sat ");
  const auto hidden = list->DisplayLine(row, 0, 0x04, false);
  EXPECT_EQ(hidden.text, u"end the cat sat ");
  // Hiding <p> removes three characters before the node, which moves from 11 to 8. R1 moves with
  // it from 15 to 12; the merged spans count from the start of the shown text, not from the node.
  EXPECT_EQ(hidden.node_at, 8);
  bool found_r1 = false;
  for (const TSortAndTagMergedRec& s : list->SortAndTagPosList.items)
    if (s.span_lugar == 51 && !s.isATag) {
      EXPECT_EQ(s.string_position, 12);
      found_r1 = true;
    }
  // Without this the loop would also pass if no span for R1 were there.
  EXPECT_TRUE(found_r1);
  EXPECT_EQ(list->DisplayLine(row, 0, 0x02, false).text, u"end<p> the cat sat ") << "bit 1 is the sentence markers";
}

TEST_F(ConcordDisplay, BlankedSearchWordIsWidenedToTheFattestHit) {
  AddLine(u"a longword b", 2, 8);
  AddLine(u"a cat b", 2, 3);
  EXPECT_EQ(list->fFattest_hit, 8);
  const auto line = list->DisplayLine(1, 0, 0, true);
  // The blanks take the width of the widest hit, not of this one: 8 for the node and one on each
  // side make 10 between a and b.
  EXPECT_EQ(line.text, u"a          b ");
  EXPECT_EQ(line.node_length, 8);
}

TEST_F(ConcordDisplay, ADamagedHitLengthWidensTheBlankedNodeNoFurtherThanANodeCanBe) {
  // A damaged file's line that claims a hit of two thousand million
  // characters (the display once tried to insert as many spaces).
  TConcordEntryRec d;
  d.conc_line = TConcordText::FromWide(u"a dog b", true, 0);
  d.midpoint = 2;
  d.hit_characters = 2'000'000'000;
  d.Node() = {0, 3, 0, 0};
  list->AddLine(std::move(d));
  const std::int32_t row = AddLine(u"a cat b", 2, 3);
  // The widest hit belongs to the whole list, so one damaged row would affect the sound ones too.
  // It is held to 32767, the largest value of the 16-bit node length.
  EXPECT_EQ(list->fFattest_hit, 32767);
  const auto line = list->DisplayLine(row, 0, 0, true);
  EXPECT_EQ(line.node_length, 32767);
  EXPECT_EQ(line.text, u"a " + WideString(32767, u' ') + u" b ");
}

TEST_F(ConcordDisplay, DamagedPositionsShowNothingOutsideTheLine) {
  const std::int32_t row = AddLine(u"a cat b", 2, 3);
  TConcordanceEntry* e = list->Entry(row);
  // The damage is written into the entry already stored. The line has 7 characters, so the node
  // position is brought back to 7, and the tag and the word far outside are passed over.
  e->fData.midpoint = 30000;
  e->fData.tag_positions_in_line.Add({500, 3, {}, 2, {}});
  e->fData.other_context_words.Add({-30000, 4, 0, 0});
  const auto line = list->DisplayLine(row, 0x08, 0x1F, false);
  EXPECT_EQ(line.text, u"a cat b ");
  EXPECT_EQ(line.node_at, 7);
}

}  // namespace
}  // namespace cv7
