/*
 * Cuts concordance lines out of small text buffers and checks the cut, the cleaning, the word
 * positions and the tag runs, for UTF-16 and single-byte text. A Buffer supplies characters with
 * one kind each, and its View goes to BuildConcordanceLine together with the hit's start and
 * length. The assembler keeps the kinds of the line just built, so ComputeWordPositions and
 * TagPositionsFromKinds come after the build, and StoreSortPositions and WordsWhollyInside after
 * the positions. Slot 50 is the node, 49 and down are L1 leftwards, 51 and up are R1 rightwards,
 * with starts counted from the midpoint. The last test compares CompactConcordanceLine with a
 * plain reference version on pseudo-random lines.
 */
#include "concordance/concord_line_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

// A text buffer in one text mode with the kinds the pipeline would give it
// (character classes; callers patch markers and tags in).
struct Buffer {
  // Kinds are classified from the wide text in both modes. Code page 1252 has one byte per
  // character, so one index serves wide, narrow and kinds alike. The extra kind at the end stays
  // 0, level with the string's terminator.
  Buffer(WideView text, bool unicode_mode) : unicode(unicode_mode), wide(text) {
    narrow = WideToCodePage(1252, text);
    kinds.resize(text.size() + 1, 0);
    CharTypes1(wide.data(), wide.size(), kinds.data());
  }
  // Hands out pointers into this Buffer, so the Buffer must outlive the view and its strings must
  // not be resized meanwhile. Kinds patched before the build are seen by it.
  TConcordBuffer View() const {
    return {unicode ? static_cast<const void*>(wide.data()) : narrow.data(), kinds.data(),
            static_cast<std::int32_t>(wide.size()), unicode};
  }
  // Overwrites characters (both modes) from at.
  void Put(std::size_t at, char16_t c, std::uint16_t kind) {
    wide[at] = c;
    narrow[at] = static_cast<char>(c);
    kinds[at] = kind;
  }
  bool unicode;
  WideString wide;
  std::string narrow;
  std::vector<std::uint16_t> kinds;
};

// Decodes with the code page Buffer encoded with, so one expected string serves both text modes.
WideString LineText(const TBuiltConcordLine& b) { return b.line.ToWide(1252); }

// The parameter is Buffer's unicode_mode: true for UTF-16 units, false for single bytes.
class LineAssembly : public ::testing::TestWithParam<bool> {};

// Half of the width 100 is 50, but only 10 characters stand before the hit. The missing 40 are
// reported as left_padding and not written into the line, which still takes 100 characters from
// the text's start.
TEST_P(LineAssembly, HitNearTheStartTakesTheLineFromTheTextsStart) {
  WideString text;
  for (int i = 0; i < 30; ++i) text += u"word ";
  text.replace(10, 4, u"node");
  Buffer b(text, GetParam());
  TConcordLineAssembler a(100);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {10, 4});
  EXPECT_EQ(line.left_padding, 40);
  EXPECT_EQ(line.midpoint, 10);
  EXPECT_EQ(LineText(line).substr(0, 15), u"word word node ");
  EXPECT_EQ(line.line.Length(), 100);
  EXPECT_EQ(line.line.Unicode(), GetParam());
}

// With nothing before the hit the padding is the whole half width, 40 / 2 = 20. The text is
// shorter than the width, and the line simply ends with it at 13 characters.
TEST_P(LineAssembly, TextBeginningWithTheSearchWordGivesMidpointZero) {
  Buffer b(u"node and more", GetParam());
  TConcordLineAssembler a(40);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {0, 4});
  EXPECT_EQ(line.midpoint, 0);
  EXPECT_EQ(line.left_padding, 20);
  EXPECT_EQ(LineText(line), u"node and more");
}

// The first tab becomes the space after a; the second tab and the space behind it are dropped. The
// node therefore moves from 6 to 4, and two spaces at the end bring the line back to the 10
// characters read.
TEST_P(LineAssembly, TabsAndSpacesFoldIntoOneSpaceAndTheLineKeepsItsWidth) {
  Buffer b(u"a\t\t b node", GetParam());
  TConcordLineAssembler a(20);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {6, 4});
  EXPECT_EQ(LineText(line), u"a b node  ") << "two characters folded, two spaces after";
  EXPECT_EQ(line.midpoint, 4);
}

// The literal is split before b because b is a hex digit and would otherwise join the escape \x19.
// Seven characters of the i tags are hidden, so 22 characters shrink to 15 and seven spaces pad
// the end.
TEST_P(LineAssembly, UnwantedTagsAreHiddenOutsideTheHitAndShownInside) {
  // <i>x</i> outside the hit, <b>node</b> as the hit; the tag handler has
  // turned their angle brackets into 0x19 / 0x18 and marked them 0x0800.
  const WideString text = u"\x19i\x18x\x19/i\x18 \x19" u"b\x18node\x19/b\x18 z";
  Buffer b(text, GetParam());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool in_tag = text[i] == 0x19 || text[i] == 0x18 || text[i] == u'i' || text[i] == u'/' ||
                        (text[i] == u'b' && i > 9);
    if (in_tag) b.kinds[i] = kKindWordOrTag;
  }
  TConcordLineAssembler a(60);
  a.marking_ignore_tags = true;
  // The hit's 8 characters are the node and its closing tag, 12 to 19. The opening tag at 9 to 11
  // lies outside the hit, yet it is kept because it touches it.
  const std::int32_t hit = 12;  // "node"
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {hit, 8});
  const WideString got = LineText(line);
  EXPECT_EQ(got.substr(0, 19), u"x <b>node</b> z    ");
  EXPECT_EQ(line.midpoint, 5) << "the tag just left of the hit is kept, the midpoint stays on the node";
  // The kept opening tag gets a kind of its own, which makes it a separate run of three characters
  // at 2. No tag list is passed, so the run takes the default colours 7 and 8.
  EXPECT_EQ(a.Kinds()[2], kKindKeptInHit);
  TTagPositionsList tags;
  a.TagPositionsFromKinds(tags, nullptr, {7, 8});
  ASSERT_GE(tags.Count(), 1);
  EXPECT_EQ(tags.GetTagPosition(0).tag_number, kKindKeptInHit);
  EXPECT_EQ(tags.GetTagPosition(0).tag_position, 2);
  EXPECT_EQ(tags.GetTagPosition(0).used_length, 3);
  EXPECT_EQ(tags.GetTagPosition(0).tag_colours, (std::array<std::int32_t, 2>{7, 8}));
}

// The first argument, 1, is the number of spaces belonging to the search word itself; the one
// blank in the hit is set off against it, which leaves 0. The node slot then spans both words, 6
// characters, and R1 starts at 7, after the space.
TEST_P(LineAssembly, TwoWordNodeCoversBothWordsAndR1Follows) {
  Buffer b(u"sat in the house today", GetParam());
  TConcordLineAssembler a(40);
  const TBuiltConcordLine line = a.BuildConcordanceLine(1, b.View(), {4, 6});
  EXPECT_EQ(line.spaces_in_hit, 0) << "the search word's own space";
  a.ComputeWordPositions(line.midpoint, line.spaces_in_hit, 5, 5, 6, false);
  const auto& s = a.Slots();
  EXPECT_EQ(s[50].start_position, 0);
  EXPECT_EQ(s[50].coll_length, 6);
  EXPECT_EQ(s[51].start_position, 7);
  EXPECT_EQ(s[51].coll_length, 5);
  EXPECT_EQ(s[52].coll_length, 5);
  EXPECT_EQ(s[49].start_position, -4);
  EXPECT_EQ(s[49].coll_length, 3);
  EXPECT_EQ(s[48].coll_length, 0);
  TConcordEntryRec rec;
  a.StoreSortPositions(rec);
  EXPECT_EQ(rec.Node(), s[50]);
  // The lists of other collocates hold only positions beyond the fifth, so a horizon of 5 leaves
  // them empty.
  EXPECT_EQ(rec.other_left_collocs.Count(), 0);
}

TEST_P(LineAssembly, SentenceMarkerRaisesR1sBarrier) {
  for (const bool marked : {false, true}) {
    Buffer b(u"at the end. Next one", GetParam());
    // Index 10 is the full stop after "end". As plain punctuation it gives the gap level 1, with
    // the marker kind level 2. A slot's barrier describes the gap to the right of its word, so the
    // change shows in R1 and not in R2.
    if (marked) b.kinds[10] = 0x880F;
    TConcordLineAssembler a(40);
    const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {3, 3});
    a.ComputeWordPositions(line.midpoint, line.spaces_in_hit, 5, 5, 3, false);
    const auto& s = a.Slots();
    EXPECT_EQ(s[51].coll_length, 3) << "R1 is end";
    EXPECT_EQ(s[51].barrier, marked ? 2 : 1);
    EXPECT_EQ(s[50].barrier, 0);
    EXPECT_EQ(s[49].barrier, 0) << "the gap after at";
    EXPECT_EQ(s[52].coll_length, 4) << "R2 is Next";
  }
}

TEST_P(LineAssembly, LeftWordWithAWordCharacterEndsWhereItEnds) {
  Buffer b(u"ab'cd node", GetParam());
  // Replaces the punctuation kind of the apostrophe, so that it counts as a character of the word.
  b.kinds[2] = kKindWordOrTag;
  TConcordLineAssembler a(30);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {6, 4});
  a.ComputeWordPositions(line.midpoint, 0, 5, 5, 4, false);
  const auto& s = a.Slots();
  EXPECT_EQ(s[49].coll_length, 4);
  EXPECT_EQ(s[49].start_position, -5) << "one to the right of a, at -6";
}

// The slots run from 0 to 100, so a horizon of 500 is cut to 50 a side, and 50 - 5 = 45 go into
// the other lists. Fifty words of two characters need 100 characters, well within the 200 on
// either side of the hit. Widths are held between 1 and 32767.
TEST_P(LineAssembly, HorizonsAndWidthAreClamped) {
  WideString text;
  for (int i = 0; i < 200; ++i) text += u"w ";
  Buffer b(text, GetParam());
  TConcordLineAssembler a(400);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {200, 1});
  a.ComputeWordPositions(line.midpoint, 0, 500, 500, 1, false);
  TConcordEntryRec rec;
  a.StoreSortPositions(rec);
  EXPECT_EQ(rec.other_left_collocs.Count(), 45);
  EXPECT_EQ(rec.other_right_collocs.Count(), 45);
  EXPECT_EQ(a.Slots()[0].coll_length, 1) << "L50 is a word";
  EXPECT_EQ(a.Slots()[100].coll_length, 1);
  // The same assembler and record are used again: a negative horizon must clear the 45 entries
  // stored before, not leave them standing.
  a.ComputeWordPositions(line.midpoint, 0, -7, -7, 1, false);
  a.StoreSortPositions(rec);
  EXPECT_EQ(rec.other_left_collocs.Count(), 0);
  EXPECT_EQ(TConcordLineAssembler(0).Width(), 1);
  EXPECT_EQ(TConcordLineAssembler(100000).Width(), 32767);
  EXPECT_EQ(TConcordLineAssembler(-5).Width(), 1);
}

// The hit touches the end of the text, so the line stops there at 8 characters instead of filling
// the width of 10. An empty buffer gives an empty line, even from an assembler that has already
// built one.
TEST_P(LineAssembly, HitAtTheTextsEndAndEmptyBuffers) {
  Buffer b(u"end node", GetParam());
  TConcordLineAssembler a(10);
  const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {4, 4});
  EXPECT_EQ(LineText(line), u"end node");
  EXPECT_EQ(line.midpoint, 4);
  Buffer empty(u"", GetParam());
  const TBuiltConcordLine none = a.BuildConcordanceLine(0, empty.View(), {0, 0});
  EXPECT_EQ(none.line.Length(), 0);
}

// The words a line holds from position 50 - left to 50 + right: each as
// text, length, boundary and start from the midpoint.
std::vector<std::string> WordsAround(const TConcordLineAssembler& a, const TBuiltConcordLine& line, int left,
                                     int right) {
  const WideString text = LineText(line);
  std::vector<std::string> out;
  for (int p = 50 - left; p <= 50 + right; ++p) {
    const TSortInfoRec& r = a.Slots()[static_cast<std::size_t>(p)];
    // Starts are relative to the midpoint and negative on the left, so adding the midpoint gives
    // the index in the line. A word reaching outside the line is left blank while its length is
    // still listed, so a comparison shows the difference.
    const std::int64_t from = std::int64_t{line.midpoint} + r.start_position;
    WideString word;
    if (r.coll_length > 0 && from >= 0 && from + r.coll_length <= static_cast<std::int64_t>(text.size()))
      word = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(r.coll_length));
    out.push_back(std::string(word.begin(), word.end()) + "/" + std::to_string(r.coll_length) + "/" +
                  std::to_string(r.barrier) + "/" + std::to_string(r.start_position));
  }
  return out;
}

// A narrow line that says its words lie wholly inside holds the very words a
// wide line around the same hit holds; every word of a text with runs of
// spaces, punctuation, a sentence marker and one long word is tried as the
// hit, with the narrow width a little above and below what the words need.
TEST_P(LineAssembly, ANarrowLineWhoseWordsLieInsideHoldsTheWideLinesWords) {
  const WideString text =
      u"In the   beginning, God made it.  And   the earth was without form; and void "
      u"averyveryverylongwordthatrunsonandon and darkness   was upon the face of the deep.   ";
  Buffer b(text, GetParam());
  b.kinds[31] = 0x880F;  // a sentence end after "it."
  int inside = 0, outside = 0;
  for (const int width : {24, 40, 64}) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Goes on only at the first character of a word, that is, a non-space at the text's start or
      // after a space.
      if (text[at] == u' ' || (at > 0 && text[at - 1] != u' ')) continue;
      // The text ends in spaces, so a space is always found. Punctuation attached to a word
      // belongs to the hit, as in "beginning,".
      const std::size_t end = text.find(u' ', at);
      const TConcordHit hit{static_cast<std::int32_t>(at), static_cast<std::int32_t>(end - at)};
      TConcordLineAssembler narrow(width), wide(1000);
      const TBuiltConcordLine n = narrow.BuildConcordanceLine(0, b.View(), hit);
      narrow.ComputeWordPositions(n.midpoint, n.spaces_in_hit, 3, 3, hit.length, false);
      const TBuiltConcordLine w = wide.BuildConcordanceLine(0, b.View(), hit);
      wide.ComputeWordPositions(w.midpoint, w.spaces_in_hit, 3, 3, hit.length, false);
      // A narrow line that does not vouch for its words may differ from the wide one, so it is
      // only counted.
      if (!narrow.WordsWhollyInside()) {
        ++outside;
        continue;
      }
      ++inside;
      // The two lines are cut at different places, but starts count from each line's own midpoint
      // and can be compared directly.
      EXPECT_EQ(WordsAround(narrow, n, 3, 3), WordsAround(wide, w, 3, 3)) << "width " << width << " at " << at;
    }
  }
  // Both outcomes must occur, or the comparison above would have proved nothing.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

TEST_P(LineAssembly, WordsLieInsideOnlyWhenTheCutReachesPastThem) {
  struct Case {
    const char16_t* text;
    const char16_t* node;
    bool inside;
    const char* why;
  };
  // Width 24 puts the cut 12 characters before the node. In the first case the node is at 15, so
  // the cut runs from 3 to 27 and takes in aa at 9 and dd up to 25. In the last the node is at 27,
  // the cut ends at 39, and R2, which starts at 35, is still running. The text's start closes a
  // word on the left, but the text's end does not close one on the right.
  const Case cases[] = {
      {u"xx xx xx aa bb node cc dd xx xx xx", u"node", true, "short words on both sides"},
      {u"aa bb node cc dd xx xx xx xx xx", u"node", true, "the cut begins where the text does"},
      {u"xxxxxxxxxxxxxxxxxxxxaa bb node cc dd xx xx xx", u"node", false, "L2 runs on past the cut"},
      {u"xx xx xx xx xx xx aa bb node cc dd", u"node", false, "the text ends before R2 is closed"},
      {u"xx xx xx xx xx        aa bb node cc dd xx xx", u"node", false, "only folded spaces before L2"},
      {u"xx xx xx xx xx xx xx aa bb node cc ddddddddddddddd", u"node", false, "R2 reaches the cut's end"},
  };
  for (const Case& c : cases) {
    const WideString text(c.text);
    Buffer b(text, GetParam());
    TConcordLineAssembler a(24);
    const auto at = static_cast<std::int32_t>(text.find(c.node));
    const TBuiltConcordLine line = a.BuildConcordanceLine(0, b.View(), {at, 4});
    a.ComputeWordPositions(line.midpoint, line.spaces_in_hit, 2, 2, 4, false);
    EXPECT_EQ(a.WordsWhollyInside(), c.inside) << c.why;
  }
}

INSTANTIATE_TEST_SUITE_P(BothTextModes, LineAssembly, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Utf16" : "SingleByte"; });

// Punctuation gives 1, and the markers 0x880F, 0x8811, 0x8813 and 0x8815 climb from 2 to 5. A
// marker kind alone is not enough to raise the level: 0x880E and the bare 0x8800 stay at 0, as
// blanks do.
TEST(LineAssemblyLevels, GapLevels) {
  EXPECT_EQ(GapLevelOfKind(C1_PUNCT | C1_DEFINED), 1);
  EXPECT_EQ(GapLevelOfKind(0x880F), 2);
  EXPECT_EQ(GapLevelOfKind(0x8811), 3);
  EXPECT_EQ(GapLevelOfKind(0x8813), 4);
  EXPECT_EQ(GapLevelOfKind(0x8815), 5);
  EXPECT_EQ(GapLevelOfKind(0x880E), 0) << "a sentence start";
  EXPECT_EQ(GapLevelOfKind(0x8800), 0);
  EXPECT_EQ(GapLevelOfKind(C1_SPACE | C1_BLANK), 0);
}

TEST(LineAssemblyTags, MarkersAndTagFileTagsMakeRuns) {
  Buffer b(u"<s>word <p>x", true);
  // A marker of three characters, then tag-file tag 2 on "<p>".
  b.kinds[0] = 0x880E;
  // The bare 0x8800 marks a character that continues the marker before it, so all three characters
  // form one run.
  b.kinds[1] = 0x8800;
  b.kinds[2] = 0x8800;
  b.kinds[8] = b.kinds[9] = b.kinds[10] = kKindWordOrTag + 2;
  TConcordLineAssembler a(30);
  // Only the kinds kept in the assembler are needed here, so the returned line is dropped.
  a.BuildConcordanceLine(0, b.View(), {3, 4});
  std::vector<TextTagRec> tags(2);
  // Tag numbers count from 1 while the vector counts from 0: tag 2 takes its colours from tags[1].
  tags[1].FromSwapFile.foreground_colour = 0x11;
  tags[1].FromSwapFile.background_colour = 0x22;
  TTagPositionsList list;
  EXPECT_TRUE(a.TagPositionsFromKinds(list, &tags, {0, 0}));
  ASSERT_EQ(list.Count(), 2);
  // The run reports the marker's kind without its top bit: 0x880E becomes 0x080E.
  EXPECT_EQ(list.GetTagPosition(0).tag_number, 0x080E);
  EXPECT_EQ(list.GetTagPosition(0).used_length, 3);
  EXPECT_EQ(list.GetTagPosition(1).tag_number, 2);
  EXPECT_EQ(list.GetTagPosition(1).tag_position, 8);
  EXPECT_EQ(list.GetTagPosition(1).tag_colours, (std::array<std::int32_t, 2>{0x11, 0x22}));
}

// The cleaning of a line, one character at a time, as its rule reads:
// hidden characters go, tag marks become "<" and ">", a run of characters up
// to 0x20 becomes one space (a marker's own always stays), each written
// character keeps its kind, the line is padded back to the characters read.
template <class CharT>
std::int32_t CleanedByTheRule(std::basic_string<CharT>& line, std::vector<std::uint16_t>& kinds, std::int32_t n,
                              std::int32_t hit_start, std::int32_t hit_end, std::int32_t& spaces_in_hit) {
  // w writes and r reads in the same line; w never passes r, so nothing unread is overwritten. For
  // "a", tab, tab, "b" the second tab is dropped, w ends at 3 and r at 4, and the line becomes "a
  // b" plus one padding space.
  std::int32_t w = 0, r = 0, hit_at = -1;
  bool last_was_space = false;
  for (; r < n; ++r) {
    // Going through the unsigned type widens a byte such as 0xE9 to 0x00E9 where char is signed,
    // too.
    const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<CharT>>(line[r]));
    if (c == 0) break;
    if (r >= hit_start && r < hit_end) {
      // Taken before the character can be dropped, so a hit that begins on a hidden character gets
      // the place of the next one written.
      if (hit_at < 0) hit_at = w;
      // Blanks in the hit are counted by kind as they are read, including those that are then
      // hidden or folded.
      if ((kinds[r] & (kKindSpace | kKindControl | kKindBlank)) != 0) ++spaces_in_hit;
    }
    // last_was_space is left alone, so spaces on both sides of a hidden character still fold into
    // one.
    if (c == 1) continue;
    CharT out = line[r];
    if (c == 0x19) {
      out = '<';
    } else if (c == 0x18) {
      out = '>';
    } else if (c <= 0x20) {
      // A kind above kKindMarkerFirst keeps its space even straight after another; dropping it
      // would lose the marker. An ordinary space following that one is folded again.
      if (last_was_space && kinds[r] <= kKindMarkerFirst) continue;
      out = ' ';
    }
    line[w] = out;
    kinds[w] = kinds[r];
    last_was_space = out == ' ';
    ++w;
  }
  // Pads up to r, not n: after an early zero the rest of the line stays as it was. The terminator
  // at r needs room for n + 1 characters.
  for (std::int32_t i = w; i < r; ++i) {
    line[i] = ' ';
    kinds[i] = 0;
  }
  line[r] = 0;
  // A hit that covers none of the characters read is placed at 0.
  return hit_at < 0 ? 0 : hit_at;
}

// Random lines of letters, spaces, tabs, breaks, hidden characters, tag
// marks, markers and a zero now and then, with hits anywhere (before the
// line, across its start, inside, at and past its end, empty): the line,
// its kinds, the hit's place and the blanks in it must be the rule's.
TEST(LineAssemblyCleaning, EveryLineIsCleanedAsTheRuleReads) {
  // The order matters to the picks below: the first six entries are five letters and a space, and
  // the zero is last so that it can be left out by shortening the range.
  const char16_t alphabet[] = {u'a', u'b', u'c', u'd', u'e', u' ', u' ', u' ', u'\t', u'\r', u'\n',
                               1,    0x18, 0x19, u'.', 0xE9, 2,    0};
  const std::uint16_t kind_choices[] = {C1_ALPHA, C1_SPACE | C1_BLANK, 0x8800, 0x880F, 0x8801, kKindWordOrTag + 3, 0};
  // A fixed start value gives the same lines on every run, so a failing round can be repeated.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t below) {
    // Unsigned arithmetic wraps without harm. The low 8 bits are shifted out because they repeat
    // with short periods in a generator of this form.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  for (int round = 0; round < 3000; ++round) {
    // Every fourth line is long enough for stretches that are judged many
    // characters at a time, and for their ends to fall anywhere in a step.
    const auto n = static_cast<std::int32_t>(1 + next(round % 4 == 3 ? 700 : 120));
    std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
    std::vector<std::uint16_t> kinds(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 0; i < n; ++i) {
      // Mostly letters and single spaces, as in running text.
      const auto odd_one = round % 4 == 3 ? next(40) == 0 : next(4) == 0;
      // An odd pick leaves out the final zero 19 times in 20, so few lines stop early. Odd picks
      // are one in 4 on short lines but one in 40 on long ones, which leaves the long ones plain
      // stretches.
      const auto pick = odd_one ? next(sizeof alphabet / sizeof alphabet[0] - (next(20) == 0 ? 0 : 1)) : next(6);
      text[static_cast<std::size_t>(i)] = alphabet[pick];
      kinds[static_cast<std::size_t>(i)] = kind_choices[next(sizeof kind_choices / sizeof kind_choices[0])];
    }
    // Starts range from -5 to n + 4 and lengths from 0 to 7, which gives hits before, across and
    // past the line as well as empty ones.
    const auto hit_start = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(n) + 10)) - 5;
    const std::int32_t hit_end = hit_start + static_cast<std::int32_t>(next(8));
    SCOPED_TRACE(round);
    // Both text modes: UTF-16 units and single bytes.
    const auto check = [&](auto line) {
      auto expected_line = line;
      std::vector<std::uint16_t> line_kinds = kinds, expected_kinds = kinds;
      std::int32_t spaces = 0, expected_spaces = 0;
      const std::int32_t at = CompactConcordanceLine(line.data(), line_kinds.data(), n, n, hit_start, hit_end, spaces);
      const std::int32_t expected_at =
          CleanedByTheRule(expected_line, expected_kinds, n, hit_start, hit_end, expected_spaces);
      // Compares all n + 1 characters, so the terminator and whatever stands behind an early zero
      // must agree as well.
      ASSERT_EQ(line, expected_line);
      ASSERT_EQ(line_kinds, expected_kinds);
      ASSERT_EQ(at, expected_at);
      ASSERT_EQ(spaces, expected_spaces);
    };
    check(std::u16string(text));
    // No character in the alphabet is above 0xE9, so narrowing to bytes loses nothing.
    check(std::string(text.begin(), text.end()));
  }
}

}  // namespace
}  // namespace cv7
