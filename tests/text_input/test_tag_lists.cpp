/*
 * Tests for the three tag lists (keep, exclude, translate), which are filled from user tag files
 * and stored in binary swap files. Text reaches a list either through ParseTagFileLine, one line
 * at a time, or through ReadFromUserSpecifiedFile, which decodes the bytes, splits them into
 * entries and pairs opening with closing tags. The fixture redirects the private temp folder that
 * the swap files live in, so that must happen before a list is saved or loaded. Expected bytes are
 * written out by hand, so a change to the swap layout fails here even when saving and loading
 * still agree with each other.
 */
#include "text_input/my_tag_swap_lists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "platform/dialog_service.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/general/colours.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Packs red into the lowest byte and blue into the third, so Rgb(255, 0, 0) is 0x0000FF and
// Rgb(255, 255, 0) is 0x00FFFF.
constexpr std::int32_t Rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

class TagListsTest : public ::testing::Test {
 protected:
  // The swap files have fixed names inside the private folder, so without this redirect a test
  // would write to the folder the program itself uses.
  void SetUp() override { SetPrivateTempFolderForTesting(dir_ / "private"); }
  void TearDown() override { SetPrivateTempFolderForTesting({}); }
  fs::path WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::path p = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is handed back.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path WriteText(const std::string& name, const std::string& text) {
    return WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  TestFolder folder_{"taglists"};
  // Initialised from folder_, so it has to stay declared after it.
  fs::path dir_ = folder_.Path();
  ScriptedDialogService dialogs_;
};

// Gathers the tags in list order, which lets one comparison check the count, the order and the
// text together.
std::vector<WideString> Tags(const TTagsToKeepList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetRecord(i).tag);
  return out;
}

// Colour names match whatever their case. A line without a colour option gets the style's tag text
// and tag background, but one that names a foreground alone gets base_background instead. An
// unknown name falls back to tag_text, and equal foreground and background, as in red on red,
// become 0 on 0xFFFFFF so that the tag stays readable.
TEST_F(TagListsTest, KeepLineOptions) {
  const TTagStyleColours style = GetTagStyleColours();
  struct Case {
    std::u16string line, tag, description;
    std::int32_t fg, bg;
    bool media, tagstring_only;
  };
  const Case cases[] = {
      {u"<b> /colour=\"red on yellow\"", u"<b>", u"", Rgb(255, 0, 0), Rgb(255, 255, 0), false, false},
      {u"<b> /color=\"Red ON red\"", u"<b>", u"", 0, 0xFFFFFF, false, false},
      {u"<i> /colour=\"Cream\"", u"<i>", u"", Rgb(255, 255, 240), style.base_background, false, false},
      {u"<u> /colour=\"dollar green on light purple\"", u"<u>", u"", 0xC0DCC0, Rgb(218, 112, 214), false, false},
      {u"<s> /colour=\"Medium Grey on Grey-Green\"", u"<s>", u"", Rgb(160, 160, 164), Rgb(143, 188, 143), false,
       false},
      {u"<k> /colour=\"sky blue\"", u"<k>", u"", Rgb(135, 206, 235), style.base_background, false, false},
      {u"<q> /colour=\"no such colour\"", u"<q>", u"", style.tag_text, style.base_background, false, false},
      {u"<x>", u"<x>", u"", style.tag_text, style.tag_background, false, false},
      {u"<p> /description \"speech\" /play media /tagstring_only", u"<p>", u"speech", style.tag_text,
       style.tag_background, true, true},
  };
  for (const Case& c : cases) {
    TTagsToKeepList list(0, 1252);
    list.ParseTagFileLine(c.line);
    ASSERT_EQ(list.Count(), 1);
    TStoredTagRec r = list.GetRecord(0);
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    EXPECT_EQ(r.tag, c.tag);
    EXPECT_EQ(r.description, c.description);
    EXPECT_EQ(r.foreground_colour, c.fg);
    EXPECT_EQ(r.background_colour, c.bg);
    EXPECT_EQ(r.isMediaTag, c.media);
    EXPECT_EQ(r.added.isTagForTagStringOnlyDisplay(), c.tagstring_only);
    // A single tag has nothing to pair with, so it stays unique and its partner is -1, the value
    // for no partner.
    EXPECT_EQ(r.tag_type, unique_tag);
    EXPECT_EQ(r.partner, -1);
  }
}

TEST_F(TagListsTest, OnOffPartnersFromTagFile) {
  TTagsToKeepList list(0, 1252);
  // Line ends are mixed and two tags share a line, so both newline and comma must separate
  // entries. The spaced "< /b >" keeps its spaces in the stored text yet still has to be
  // recognised as the closer of <b>.
  ASSERT_TRUE(list.ReadFromUserSpecifiedFile(WriteText("tags.txt", "<i>\r\n<b>, <br/>\n</i>\n< /b >\n")));
  ASSERT_EQ(Tags(list), (std::vector<WideString>{u"<i>", u"<b>", u"<br/>", u"</i>", u"< /b >"}));
  struct Want {
    TTag_OnOffUnique type;
    std::int16_t partner;
  };
  // Partners are list indexes that point at each other: <i> at 0 names 3 and </i> at 3 names 0.
  // <br/> has a slash but closes nothing, so it stays unique.
  const Want want[] = {{on_tag, 3}, {on_tag, 4}, {unique_tag, -1}, {off_tag, 0}, {off_tag, 1}};
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.GetRecord(i).tag_type, want[i].type) << i;
    EXPECT_EQ(list.GetRecord(i).partner, want[i].partner) << i;
    EXPECT_EQ(list.PartnerOf(i), want[i].partner) << i;  // the last item's partner too
  }
  // Index 5 is one past the last item. Both lookups answer with a neutral value, -1 or a default
  // record, instead of failing.
  EXPECT_EQ(list.PartnerOf(5), -1);
  EXPECT_EQ(list.GetRecord(5), TStoredTagRec{});
  EXPECT_EQ(list.IndexOf(list.GetRecord(3)), 3);
}

// An exclusion is a whole span held in one record, with the star kept in its text, so it has a
// type of its own rather than an on and off pair.
TEST_F(TagListsTest, ExcludeLines) {
  TTagsToDeleteList list(0, 1252);
  list.ParseTagFileLine(u"<head>*</head> /description \"header\"");
  list.ParseTagFileLine(u"<b>");  // no "/": ignored
  ASSERT_EQ(list.Count(), 1);
  TStoredTagRec r = list.GetRecord(0);
  EXPECT_EQ(r.tag, u"<head>*</head>");
  EXPECT_EQ(r.description, u"header");
  EXPECT_EQ(r.tag_type, on_middle_and_off_again_tag);
  // Exclusions take no colour from the tag style, unlike the entries of the keep list.
  EXPECT_EQ(r.foreground_colour, 0);
}

// A line is a long form, a space and one replacement character. The character can be given
// literally, in decimal (#60), in hex (#x3C;) or in braces ({60}); the last three all mean '<'.
// Text after a literal character is ignored. Codes that are zero, a surrogate or above 0xFFFF are
// refused because the short form is a single UTF-16 unit.
TEST_F(TagListsTest, TranslationLines) {
  struct Case {
    std::u16string line;
    bool ok;
    std::u16string long_form;
    char16_t short_form;
  };
  const Case cases[] = {
      {u"&eacute; \u00e9", true, u"&eacute;", u'\u00e9'},
      {u"&lt; #60", true, u"&lt;", u'<'},
      {u"&lt; #x3C;", true, u"&lt;", u'<'},
      {u"&lt; {60}", true, u"&lt;", u'<'},
      {u"&num; #", true, u"&num;", u'#'},           // nothing follows: the character itself
      {u"&hi; \u00e9 and more", true, u"&hi;", u'\u00e9'},
      {u"abc", true, u"", u'a'},                    // no space: empty long form
      {u"&bad; #6z", false, u"", 0},
      {u"&big; #70000", false, u"", 0},             // not one UTF-16 character
      {u"&nul; #0", false, u"", 0},
      {u"&sur; #xD800", false, u"", 0},
      {u"&br; {60", false, u"", 0},
      {u"#", false, u"", 0},
      {u"#60", false, u"", 0},
      {u"x", false, u"", 0},
  };
  for (const Case& c : cases) {
    TTagsToTranslateList list(0, 1252);
    list.ParseTagFileLine(c.line);
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    ASSERT_EQ(list.Count(), c.ok ? 1 : 0);
    // A refused line adds no record but raises the error count by one, so the caller can tell it
    // from a skipped comment.
    EXPECT_EQ(list.fWrong_Format_strs, c.ok ? 0 : 1);
    if (!c.ok) continue;
    TTranslateTagRec r = list.GetRecord(0);
    EXPECT_EQ(r.long_form, c.long_form);
    EXPECT_EQ(r.short_form, c.short_form);
    // The character type is worked out from the short form at parse time and stored with it, so
    // the two must agree.
    EXPECT_EQ(r.short_C1, CharType1(c.short_form));
    EXPECT_EQ(list.IndexOf(r), 0);
  }
}

// The semicolon line is a comment to its end, including the part behind the comma, so &d; is not
// counted. That leaves six bad entries, a, b, c, e, f and g, of which five are shown in a dialog.
// The valid last line must still be read after the limit is reached.
TEST_F(TagListsTest, AtMostFiveWarningsPerFile) {
  TTagsToTranslateList list(0, 1252);
  ASSERT_TRUE(list.ReadFromUserSpecifiedFile(
      WriteText("entities.txt", "&a; #x\n&b; #y\n&c; #z\n; &comment; #q, &d; #w\n&e; #v\n&f; #u\n&g; #t\n&ok; #65\n")));
  EXPECT_EQ(list.fWrong_Format_strs, 6);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetRecord(0).short_form, u'A');
  auto requests = dialogs_.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].caption, u"Warning");
  EXPECT_EQ(requests[0].text, u"The line \"&a; #x\" is not in the right format for character entities.");
  // A new file starts counting again.
  list.ReadFromUserSpecifiedFile(WriteText("one.txt", "&bad; #q\n"));
  EXPECT_EQ(list.fWrong_Format_strs, 1);
  // Five requests from the first file plus one from the second: the limit applies per file, while
  // the dialog service keeps collecting.
  EXPECT_EQ(dialogs_.Requests().size(), 6u);
}

// Writes the byte order mark and then the code units in the same order: U+00E9 becomes E9 00 in
// little-endian form and 00 E9 in big-endian form.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text, bool big_endian) {
  std::vector<std::uint8_t> out = big_endian ? std::vector<std::uint8_t>{0xFE, 0xFF} : std::vector<std::uint8_t>{0xFF, 0xFE};
  for (char16_t c : text) {
    std::uint8_t hi = static_cast<std::uint8_t>(c >> 8), lo = static_cast<std::uint8_t>(c);
    if (big_endian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  }
  return out;
}

TEST_F(TagListsTest, TagFileEncodings) {
  // Comma, CR LF, LF, U+2028 and vertical tab all separate entries here, and the empty pieces
  // between them yield no tags. The comment swallows <no> although a comma stands before it.
  const std::u16string text = u"<\u00e9>,<b>\r\n; comment, <no>\n\u2028<i>\u000b<u>\n";
  const std::string utf8 = Utf16ToUtf8(text);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<WideString> tags;
  };
  // The UTF-8 case carries its mark, EF BB BF. The ansi cases carry none and are decoded with the
  // list's code page 1252, where 0xE9 is U+00E9.
  std::vector<std::uint8_t> bom8{0xEF, 0xBB, 0xBF};
  bom8.insert(bom8.end(), utf8.begin(), utf8.end());
  const Case cases[] = {
      {"le", Utf16Bytes(text, false), {u"<\u00e9>", u"<b>", u"<i>", u"<u>"}},
      {"be", Utf16Bytes(text, true), {u"<\u00e9>", u"<b>", u"<i>", u"<u>"}},
      {"utf8", bom8, {u"<\u00e9>", u"<b>", u"<i>", u"<u>"}},
      {"ansi", {'<', 0xE9, '>', ',', '<', 'b', '>', '\r', '\n', ';', ' ', 'x', ',', ' ', 'y', '\n', '<', 'i', '>'},
       {u"<\u00e9>", u"<b>", u"<i>"}},
      // Single-byte text breaks at neither VT nor U+2028 (not a byte).
      {"ansi-vt", {'<', 'i', '>', 0x0B, '<', 'u', '>'}, {u"<i>\u000b<u>"}},
  };
  for (const Case& c : cases) {
    TTagsToKeepList list(0, 1252);
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(list.ReadFromUserSpecifiedFile(WriteFile(c.name, c.bytes)));
    EXPECT_EQ(Tags(list), c.tags);
  }
  TTagsToKeepList missing(0, 1252);
  // A file that cannot be found is reported by the return value, not by an exception.
  EXPECT_FALSE(missing.ReadFromUserSpecifiedFile(dir_ / "nope.txt"));
}

// The first zero byte is at offset 7, counted from 0, and a second one ends the data, yet the
// question comes once. Yes keeps what stands before the hole and drops <c> behind it. No leaves
// the list empty, but the read still returns true.
TEST_F(TagListsTest, ZeroByteAsksOnce) {
  const std::vector<std::uint8_t> bytes{'<', 'a', '>', '\n', '<', 'b', '>', 0, '<', 'c', '>', 0};
  struct Case {
    TModalResult answer;
    std::vector<WideString> tags;
  };
  const Case cases[] = {{mrYes, {u"<a>", u"<b>"}}, {mrNo, {}}};
  for (const Case& c : cases) {
    // A new service for each case, so that the request count starts at zero and the queued answer
    // belongs to this case.
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(c.answer);
    TTagsToKeepList list(0, 1252);
    EXPECT_TRUE(list.ReadFromUserSpecifiedFile(WriteFile("holes.txt", bytes)));
    EXPECT_EQ(Tags(list), c.tags);
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].text.find(u" has a hole (a zero byte) at byte 7: continue?"), WideString::npos);
  }
}

// --- swap files ------------------------------------------------------------------

std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One record is 12 fixed bytes, 72 added bytes and two strings, behind an 8-byte header. A string
// is a 32-bit character count followed by UTF-16 units without a terminator, so this file is 8 +
// 12 + 72 + 16 = 108 bytes. Values such as 0x0102 and 0x00112233 have differing bytes, so a
// swapped byte order shows up.
TEST_F(TagListsTest, KeepSwapFileGoldenBytes) {
  TTagsToKeepList list(0, 1252);
  TStoredTagRec r;
  r.tag_type = on_tag;
  r.partner = 0x0102;
  r.isMediaTag = true;
  r.foreground_colour = 0x00112233;
  r.background_colour = 0x00445566;
  r.added.SetTagForTagStringOnlyDisplay(true);
  // Marks the last of the 72 added bytes, which proves that the whole block is written and not
  // just its flag.
  r.added.bytes[71] = 0x99;
  r.tag = u"<b>";
  r.description = u"d";
  list.AddRecord(r);
  ASSERT_TRUE(list.SavedToTempfile());
  EXPECT_EQ(list.TempFilePath(), PrivateTempFolder() / "tags_to_keep.dat");

  // The item count is stored negated to tell this layout from version 0, which begins with a
  // positive count and has no version word.
  std::vector<std::uint8_t> want{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,  // -1 items, version 1
                                 1,    0x02, 0x01, 1,                  // type, partner, media
                                 0x33, 0x22, 0x11, 0,    0x66, 0x55, 0x44, 0};
  std::vector<std::uint8_t> added(72, 0);
  added[0] = 1;
  added[71] = 0x99;
  want.insert(want.end(), added.begin(), added.end());
  const std::vector<std::uint8_t> strings{3, 0, 0, 0, '<', 0, 'b', 0, '>', 0, 1, 0, 0, 0, 'd', 0};
  want.insert(want.end(), strings.begin(), strings.end());
  EXPECT_EQ(FileBytes(list.TempFilePath()), want);

  TTagsToKeepList back(0, 1252);
  ASSERT_TRUE(back.LoadFromTempFile());
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetRecord(0), r);
}

TEST_F(TagListsTest, ExcludeAndTranslationSwapFilesRoundTrip) {
  TTagsToDeleteList excl(0, 1252);
  excl.ParseTagFileLine(u"<head>*</head>");
  excl.ParseTagFileLine(u"<script></script> /description \"js\"");
  ASSERT_TRUE(excl.SavedToTempfile());
  TTagsToDeleteList excl_back(0, 1252);
  ASSERT_TRUE(excl_back.LoadFromTempFile());
  ASSERT_EQ(excl_back.Count(), 2);
  EXPECT_EQ(excl_back.GetRecord(1), excl.GetRecord(1));

  TTagsToTranslateList tr(0, 1252);
  tr.ParseTagFileLine(u"&lt; #60");
  ASSERT_TRUE(tr.SavedToTempfile());
  // The record begins with the short form and its character type, 0x0210 low byte first, and the
  // long form follows as a counted string.
  const std::vector<std::uint8_t> want{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, '<', 0, 0x10, 0x02,
                                       4,    0,    0,    0,    '&', 0, 'l', 0, 't', 0, ';', 0};
  EXPECT_EQ(FileBytes(PrivateTempFolder() / "entity_tags.dat"), want);
  TTagsToTranslateList tr_back(0, 1252);
  ASSERT_TRUE(tr_back.LoadFromTempFile());
  ASSERT_EQ(tr_back.Count(), 1);
  EXPECT_EQ(tr_back.GetRecord(0), tr.GetRecord(0));
}

TEST_F(TagListsTest, SwapFileReadingIsCheckedAndAppends) {
  // Version-0 layout: positive count, 12-byte fixed part.
  TMemoryStream v0;
  v0.WriteInt32(1);
  // Type 2 (off_tag), partner -1, no media, foreground 1 and background 2. Version 0 has no added
  // block, so the tag's length follows directly.
  const std::uint8_t fixed[12] = {2, 0xFF, 0xFF, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  v0.WriteBuffer(fixed, 12);
  v0.WriteInt32(2);
  v0.WriteBuffer(u"<i", 4);
  v0.WriteInt32(0);
  v0.SetPosition(0);
  TTagsToKeepList list(0, 1252);
  ASSERT_TRUE(list.LoadFromStream(v0));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetRecord(0).tag, u"<i");
  EXPECT_EQ(list.GetRecord(0).tag_type, off_tag);
  EXPECT_EQ(list.GetRecord(0).foreground_colour, 1);

  // Appending moves partner indexes past the items already present.
  TTagsToKeepList pair(0, 1252);
  // Alone, the pair has partners 1 and 0. Loaded behind the one item already in the list, both
  // move up by one and become 2 and 1.
  pair.ReadFromUserSpecifiedFile(WriteText("pair.txt", "<b>\n</b>\n"));
  TMemoryStream s;
  pair.SaveToStream(s);
  s.SetPosition(0);
  ASSERT_TRUE(list.LoadFromStream(s));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetRecord(1).partner, 2);
  EXPECT_EQ(list.GetRecord(2).partner, 1);

  // Bad counts, unknown versions and short streams fail and change nothing.
  struct Bad {
    const char* what;
    std::vector<std::int32_t> words;
  };
  // INT32_MIN has no positive 32-bit counterpart, so negating it cannot give a count. The short
  // item holds its 12 fixed bytes but not the 72 added ones. In the last case the zeros fill both
  // blocks, so 1000 is taken as the tag's length with four bytes left behind it.
  const Bad bad[] = {{"huge count", {-100000000, 1}},
                     {"unknown version", {-1, 7}},
                     {"short item", {-2, 1, 0, 0, 0}},
                     {"most negative count", {INT32_MIN, 1}},
                     {"string longer than the stream",
                      {-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0}}};
  for (const Bad& b : bad) {
    TMemoryStream m;
    for (std::int32_t w : b.words) m.WriteInt32(w);
    m.SetPosition(0);
    EXPECT_FALSE(list.LoadFromStream(m)) << b.what;
    // The list still holds its three items, so nothing from a failed load may remain in it.
    EXPECT_EQ(list.Count(), 3) << b.what;
  }
  TTagsToDeleteList none(0, 1252);
  EXPECT_FALSE(none.LoadFromTempFile());  // no swap file
}

TEST(TagWildcards, Conversion) {
  // The user's wildcards turn into control codes: # is 27, ? is 28, * is 29 and ^ is 30. Ordinary
  // characters, including the space, pass through unchanged.
  EXPECT_EQ(ConvertUserWildcards(u"<s n=#>*?^x"), (WideString{u'<', u's', u' ', u'n', u'=', 27, u'>', 29, 28, 30, u'x'}));
  EXPECT_TRUE(IsWildcardCode(26));
  EXPECT_FALSE(IsWildcardCode(25));
}

}  // namespace
}  // namespace cv7
