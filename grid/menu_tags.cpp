/*
 * Answers two questions about numbered menu commands: what caption a tag has, and which tags a
 * list type offers. Captions come from one constant table. Tag sets are composed on each call from
 * shared base sets, which RawTags extends or trims per list type, sometimes by calling itself for
 * a related type. MenuTagsForListType then settles the joining and marking tags as a last step.
 * Because part of the result depends on the current tool and global switches, a set can differ
 * between two calls with the same arguments.
 */
#include "grid/menu_tags.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

// The table of these entries must stay in ascending tag order, because MenuTagCaption finds its
// entry by binary search. Gaps in the numbering are allowed.
struct TTagCaption {
  std::int32_t tag;
  const char16_t* caption;
};

// clang-format off
constexpr TTagCaption kCaptions[] = {
    {1, u"Save"}, {2, u"Plain Text"}, {3, u"Open..."}, {4, u"Print..."}, {5, u"Print Preview"},
    {6, u"Find Files..."}, {7, u"mark any matches"}, {8, u"New..."}, {10, u"Resort"}, {11, u"Zap"},
    {12, u"Delete"}, {13, u"Delete to end"}, {14, u"Restore deleted"}, {15, u"Restore to end"}, {16, u"Find..."},
    {17, u"Search + Replace"}, {18, u"Mark"}, {19, u"Join rows"}, {20, u"Unjoin"}, {21, u"Reduce to N ..."},
    {22, u"Copy"}, {23, u"Edit data"}, {24, u"XML Text"}, {25, u"Lemma matches"}, {26, u"Close"},
    {28, u"Excel spreadsheet"}, {29, u"Layout"}, {30, u"Grow"}, {31, u"Shrink"}, {32, u"Auto row height"},
    {33, u"Refresh"}, {34, u"Collocates"}, {37, u"Summary statistics"}, {38, u"Filenames"}, {39, u"Plot"},
    {40, u"Source text"}, {41, u"Links"}, {42, u"Clusters"}, {43, u"follow-up"}, {44, u"Patterns"},
    {46, u"Ruler"}, {47, u"Unjoin all"}, {48, u"Join Clusters"}, {49, u"Key words"}, {50, u"Concordance"},
    {51, u"Word list"}, {52, u"New column"}, {53, u"Relationships"}, {54, u"clear"}, {55, u"Uniform plot"},
    {56, u"Cause a Crash"}, {57, u"Find again"}, {58, u"Timeline"}, {60, u"Colours"}, {61, u"Font"},
    {62, u"Language"}, {63, u"Folders"}, {64, u"Tags"}, {65, u"Stop-, Lemma- && Matchlists"},
    {66, u"Specific to this Tool"}, {69, u"Choose texts"}, {70, u"Load Keywords"}, {71, u"Customise"},
    {72, u"Index"}, {73, u"Insert tags"}, {75, u"Show related txts"}, {77, u"Tag List (colours)"},
    {78, u"Merge with ..."}, {79, u"o"}, {80, u"Status bar"}, {81, u"Main Toolbar"}, {82, u"Undo"}, {83, u"Redo"},
    {84, u"Page Setup"}, {85, u"Delete If ..."}, {86, u"Remove duplicates"}, {87, u"Padding"},
    {89, u"Compare 2 wordlists"}, {90, u"Compare with a .txt file..."}, {91, u"Exit"}, {92, u"Dice coefficients"},
    {93, u"Dispersion"}, {95, u"Play media file..."}, {96, u"Alphabetical"}, {97, u"Reverse word"},
    {98, u"Word length"}, {99, u"Case sensitive"}, {100, u"Tag file tags"}, {101, u"Sentence only"},
    {103, u"Context Help"}, {104, u"Auto-Join"}, {110, u"Tile Vertically"}, {111, u"Tile Horizontally"},
    {112, u"Tags only"}, {113, u"Export batch data"}, {114, u"Column Totals"}, {117, u"Undefined ones"},
    {118, u"Sentences"}, {119, u"Paragraphs"}, {120, u"Headings"}, {121, u"Sections"}, {126, u"Prefix"},
    {127, u"Suffix"}, {130, u"Align"}, {131, u"Find Unusual Toolbar"}, {141, u"Set"}, {142, u"Search-phrase"},
    {143, u"Undo modifications"}, {144, u"Corvantis Help"}, {145, u"About and Memory"},
    {146, u"Open Moving Window"}, {150, u"Highlight selected collocate"}, {151, u"Moving window"},
    {155, u"Follow collocate"}, {156, u"delete all matched"}, {157, u"delete all UNmatched"},
    {158, u"set up match method"}, {160, u"Concgrams"}, {162, u"Tokens"}, {163, u"List of file-names"},
    {164, u"Change language"}, {165, u"Find deleted"}, {166, u"Auto column width"}, {167, u"Unmark"},
    {175, u"Export data..."}, {176, u"type-in"}, {177, u"set categories"}, {178, u"editing data"},
    {179, u"Word Cloud"}, {180, u"edit"}, {181, u"Blanking"}, {182, u"Move left"}, {183, u"Move right"},
    {184, u"Rich Text (RTF)"}, {185, u"Ctrl required"}, {186, u"Play"}, {193, u"Save lemma-file"},
    {194, u"Colour categories..."}, {195, u"Freeze columns..."}, {196, u"Show as %"}, {197, u"To centre"},
    {198, u"Reverse-delete"}, {199, u"Grow current row"}, {200, u"Shrink current row"},
    {201, u"Check consistency"}, {202, u"Check word list"}, {207, u"active column"}, {208, u"clear all marking"},
    {209, u"clear all matches"}, {210, u"Relative entropy"}, {211, u"KWDB text centrality"}, {219, u"hidden"},
    {220, u"as prefix"}, {221, u"as suffix"}, {223, u"hide the words"},
};
// clang-format on

// A set written as single tags and inclusive ranges: {{10, 16}} is 10..16.
TMenuTagSet Tags(std::initializer_list<std::pair<int, int>> ranges) {
  // Overlapping ranges do no harm, and a range whose start exceeds its end adds nothing. Tags must
  // not be negative, as they become unsigned bit indexes.
  TMenuTagSet s;
  for (auto [from, to] : ranges)
    for (int t = from; t <= to; ++t) s.set(static_cast<std::size_t>(t));
  return s;
}
// Lets a single tag stand beside ranges in one list: T1(8) is the range 8 to 8.
std::pair<int, int> T1(int t) { return {t, t}; }
// clang-format off

TMenuTagSet SetA() {
  // The constant base, joined with SetT to form B in RawTags. A tag added here reaches each list
  // type built on B, unless its case takes the tag out again.
  return Tags({{0, 6}, T1(8), {10, 16}, T1(21), T1(22), T1(24), T1(26), T1(28), T1(29), T1(33), T1(37), T1(54),
               {60, 65}, T1(69), T1(71), {78, 83}, T1(85), T1(91), T1(103), T1(110), T1(111), {164, 166},
               {176, 178}, T1(180), T1(184), T1(186), T1(194), T1(198)});
}

TMenuTagSet SetT() {
  TMenuTagSet s = Tags({T1(3), T1(8), {60, 66}, T1(69), T1(71), T1(80), T1(91), T1(144), T1(145), T1(161), T1(207)});
  // Read afresh on each call, so the result follows a change of tool. Tag 146 needs both the word
  // list tool and the global switch, while 56 depends on logging alone.
  if (current_tool_var == tool_wordlist) {
    s.set(72);
    if (Global_Reserved_For_Next_version) s.set(146);
  }
  if (keeping_log) s.set(56);
  return s;
}

TMenuTagSet SetW() {
  // Used directly by the group of types 0, 3 and 6 to 9, and through RawTags(0, G) by types 4, 23
  // and 28. A change here therefore shows in all of them.
  return Tags({T1(7), T1(9), T1(23), T1(25), T1(38), T1(40), T1(42), {48, 50}, T1(52), T1(53), T1(72), T1(90),
               T1(93), T1(104), T1(114), {156, 158}, T1(162), T1(175), T1(179), T1(193), T1(201), T1(209), T1(210),
               {219, 221}, T1(223)});
}

TMenuTagSet SetD() {
  // Used directly by the group of type 1, and by types 2 and 15 through RawTags(1, G). It shares
  // many tags with SetW but lacks 48, 104 and 175, among others.
  return Tags({T1(7), T1(9), T1(23), T1(25), {38, 42}, T1(50), T1(52), T1(72), T1(90), {96, 99}, T1(114), T1(126),
               T1(127), {156, 158}, T1(179), T1(193), T1(209)});
}
// clang-format on

TMenuTagSet Without(TMenuTagSet s, const TMenuTagSet& gone) { return s & ~gone; }

// The list type's set before the joining and marking tags are settled.
TMenuTagSet RawTags(std::int32_t L, Byte G) {
  // The kind of display G matters only to the first case below and to the types that recurse into
  // it. For the others it has no effect.
  const TMenuTagSet A = SetA(), T = SetT(), B = A | T;
  // clang-format off
  switch (L) {
    case 0: case 3: case 6: case 7: case 8: case 9: {
      // Tag 194 arrives with SetA and is removed here, before displays 6 and 7 put it back.
      // Swapping these steps would lose it for both.
      TMenuTagSet s = Without(B | SetW(), Tags({T1(194)}));
      if (G == 7) s |= Tags({T1(89), T1(194)});
      if (G == 6) s |= Tags({T1(89), {96, 99}, T1(112), T1(126), T1(127), T1(194), T1(202)});
      return s;
    }
    case 1: case 11: case 16: case 18: case 24: {
      TMenuTagSet s = B | SetD();
      if (L == 11) s.set(46);
      if (L == 1) s.set(194);
      return s;
    }
    // The subtraction wraps the whole union, so 164, which type 1 inherits from SetA, is gone
    // whatever the added tags are.
    case 2: return Without(Tags({T1(45), T1(175), T1(211)}) | RawTags(1, G), Tags({T1(164)}));
    case 15: return Tags({T1(43)}) | RawTags(1, G);
    // Here 104 is taken out of the inner set, while 194, missing from type 0 in most displays, is
    // added outside it and so is present in each display.
    case 4: return Tags({T1(53), T1(194), T1(195)}) | Without(Tags({T1(196)}) | RawTags(0, G), Tags({T1(104)}));
    case 5:
      return Without(B | Tags({T1(7), T1(25), T1(34), T1(44), T1(52), T1(53), {96, 99}, T1(114), T1(126), T1(127),
                               T1(150), {155, 158}, T1(179), T1(193), T1(196), T1(209), T1(210), {219, 221},
                               T1(223)}),
                     Tags({T1(194)}));
    case 10:
      return B | Tags({T1(30), T1(31), T1(34), T1(39), T1(40), T1(42), T1(44), T1(58), T1(73), T1(75), T1(77),
                       T1(86), T1(87), T1(95), T1(100), T1(101), T1(112), T1(114), {117, 121}, {141, 143}, T1(163),
                       {181, 183}, T1(196), T1(197), T1(199), T1(200)});
    case 12: return Without(B | Tags({T1(39), T1(46), T1(55), T1(58), T1(114)}), Tags({T1(194)}));
    case 13: return B | Tags({T1(42), T1(58), T1(179)});
    case 14: return Without(B | Tags({T1(44), T1(58), T1(150), T1(179)}), Tags({T1(194)}));
    // Removes first and adds afterwards. Of the range 10 to 16 in SetA, tag 16 survives.
    case 17: return Without(B, Tags({{10, 15}, T1(194)})) | Tags({T1(17), T1(23), T1(40), T1(58)});
    case 19: return Without(B | Tags({T1(162), T1(195)}), Tags({T1(194)}));
    case 20: return Without(B | Tags({T1(58)}), Tags({T1(194)}));
    case 21: case 22: case 29: {
      // These types replace much of the base with tags of their own, among them 20, which belongs
      // to the joining tags. MenuTagsForListType returns early for them so that 20 is not stripped
      // again.
      TMenuTagSet s = Without(B, Tags({{4, 6}, T1(8), {10, 15}, T1(24), T1(28), T1(37), T1(54), T1(66), T1(69),
                                       T1(81), T1(180), T1(194)})) |
                      Tags({T1(17), T1(20), T1(23), T1(32), T1(70), T1(73)});
      if (L == 22) s.reset(2);
      if (L == 21) s.set(130);
      return s;
    }
    case 23:
      return Without(Tags({T1(42), T1(50), T1(53), T1(151), T1(175), T1(194)}) | RawTags(0, G), Tags({T1(164)}));
    // Two levels of recursion: 28 takes the set of 23, which in turn starts from type 0. Tag 53
    // has to go last, as both lower levels supply it.
    case 28: return Without(RawTags(23, G), Tags({T1(53)}));
    case 25: {
      TMenuTagSet s = Without(T, Tags({T1(24), T1(28), T1(164)}));
      // Trims the set further while the aligner is the current tool. Of the tags named here, SetT
      // supplies 8, 66 and 69.
      if (current_tool_var == tool_aligner)
        s = Without(s, Tags({T1(2), T1(6), T1(8), {10, 15}, T1(37), T1(54), T1(66), T1(69), T1(81), T1(180)}));
      return s;
    }
    case 26: return Tags({T1(26)}) | Without(T, Tags({T1(24), T1(28), T1(164)}));
    case 27:
      // Starts from SetT rather than B, so a tag from SetA appears here only if SetT holds it too
      // or it is listed.
      return Tags({T1(2), T1(4), T1(16), T1(22), T1(26), T1(40), T1(57)}) | Without(T, Tags({T1(24), T1(28), T1(164)}));
    case 30:
      return Tags({T1(0), T1(2), T1(3), T1(22), T1(24), T1(26), T1(28), T1(51), {60, 65}, T1(71), T1(80), T1(81),
                   T1(91), T1(103), T1(160)}) |
             Without(T, Tags({T1(164)}));
    // These types contribute no tags of their own.
    case 31: case 32: case 34: return {};
    case 33: return B | Tags({T1(50), T1(96), T1(98), T1(99), T1(126), T1(127), T1(179)});
    default: return B;  // 35 and above
  }
  // clang-format on
}

}  // namespace

WideView MenuTagCaption(std::int32_t tag) {
  const auto* it = std::lower_bound(std::begin(kCaptions), std::end(kCaptions), tag,
                                    [](const TTagCaption& c, std::int32_t t) { return c.tag < t; });
  // The search stops at the first tag not below the one asked for, so a hit must be confirmed:
  // asking for 9 stops at the entry for 10, and the result is empty.
  if (it == std::end(kCaptions) || it->tag != tag) return {};
  return it->caption;
}

const std::vector<std::int32_t>& MenuTagsWithCaptions() {
  // Built once, on the first call, so the returned reference stays valid for later calls. The tags
  // keep the table's ascending order.
  static const std::vector<std::int32_t> tags = [] {
    std::vector<std::int32_t> v;
    for (const auto& c : kCaptions) v.push_back(c.tag);
    return v;
  }();
  return tags;
}

TMenuTagSet MenuTagsForListType(std::int32_t list_type, Byte kind_of_display) {
  // Negative types stop here, since the default case of RawTags would otherwise give them the
  // whole of B.
  if (list_type < 0) return {};
  TMenuTagSet s = RawTags(list_type, kind_of_display);
  if (list_type == 21 || list_type == 22 || list_type == 29) return s;
  const TMenuTagSet joining = Tags({{18, 20}, T1(47), T1(167), T1(208)});
  // The bound is tested first, so that a large list type cannot index past the bits of the set.
  // Such a type is handled as one that cannot be joined.
  if (list_type < 256 && LemmatisableListTypes().test(static_cast<std::size_t>(list_type)))
    return s | joining;
  // Other types lose the joining tags even if RawTags supplied them, and 48 as well, which SetW
  // brings in. Types that can be joined keep 48 where their own set has it, but do not gain it
  // here.
  return Without(s, joining | Tags({T1(48)}));
}

}  // namespace cv7
