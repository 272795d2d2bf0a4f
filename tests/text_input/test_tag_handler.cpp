/*
 * Drives the tag handlers over short in-memory texts and checks the text together with its
 * parallel array of character kinds. A test typically fills the lists, prepares them, sets
 * fUse_Unicode to fit the buffer and then runs one step. Steps work in place: most blank or mark
 * characters without moving them, so expected results can be given as positions. Settings and the
 * private temp folder are global state, which the fixture sets up and puts back.
 */
#include "text_input/tag_handling_general.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/general/section_starts.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// A chunk of UTF-16 text with its character kinds (two spare entries, as
// the pipeline makes them).
struct Chunk {
  // Fills the kinds for the characters alone; the two spare entries at the end keep their 0, which
  // some position checks below rely on.
  explicit Chunk(WideView t) : text(t), kinds(t.size() + 2, 0) {
    CharTypes1(text.data(), text.size(), kinds.data());
  }
  std::int32_t n() const { return static_cast<std::int32_t>(text.size()); }
  void* buf() { return text.data(); }
  // Kinds as they were before any step.
  std::vector<Word> Plain() const {
    // Works from the text as it stands at the time of the call, so it gives the starting kinds
    // only for characters that a step has not rewritten.
    std::vector<Word> k(text.size() + 2, 0);
    CharTypes1(text.data(), text.size(), k.data());
    return k;
  }
  WideString text;
  std::vector<Word> kinds;
};

// The same as single-byte text in code page 1252.
struct ByteChunk {
  explicit ByteChunk(WideView t) : bytes(WideToCodePage(1252, t)), kinds(bytes.size() + 2, 0) {
    CharTypes1Ansi(1252, bytes.data(), bytes.size(), kinds.data());
  }
  std::int32_t n() const { return static_cast<std::int32_t>(bytes.size()); }
  void* buf() { return bytes.data(); }
  // Must be declared before kinds, whose size is taken from bytes.size() during initialisation.
  std::string bytes;
  std::vector<Word> kinds;
};

// Does no bounds check: from + count must not pass the size of kinds, spare entries included.
void SetKinds(std::vector<Word>& kinds, std::size_t from, std::size_t count, Word value) {
  for (std::size_t i = from; i < from + count; ++i) kinds[i] = value;
}

// Searches the spare entries too, so a text of n characters can yield positions up to n + 1.
std::vector<std::size_t> PositionsOf(const std::vector<Word>& kinds, Word value) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == value) out.push_back(i);
  return out;
}

class TagHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    // Sends the swap files of the tag lists to this test's own folder, so that tests do not read
    // one another's lists.
    SetPrivateTempFolderForTesting(dir_);
  }
  void TearDown() override {
    SetPrivateTempFolderForTesting({});
    SetAllDefaults();
  }
  TestFolder folder_{"taghandler"};
  fs::path dir_ = folder_.Path();
};

// Marks a stop as a sentence end when a capital letter or the end of the buffer follows, and
// returns how many it marked. In the first case the dots at 1 and 5 are passed over, since a digit
// and a small letter follow them, and only the one at 12 counts. In a run such as "?!" the first
// character takes the mark. The text itself stays as it was.
TEST_F(TagHandlerTest, AutomaticSentenceEnds) {
  struct Case {
    std::u16string text;
    std::vector<std::size_t> ends;
  };
  const Case cases[] = {
      {u"3.5 x. the y. The", {12}},
      {u"Hello. World", {5}},
      {u"Yes?! No", {3}},
      {u"The end.", {7}},               // the end of the buffer ends a sentence
      {u"a. <b>the</b>", {}},           // tags are looked past
      {u"a.<p>The", {1}},
      {u"e.g. (the", {}},
      {u"Stop... Go", {4}},             // the scan goes on at the next letter
      {u"Done\u3002Next", {4}},
      {u"Why\uFF1F \u00c9t\u00e9", {3}},
      {u"Tag <a.b> x", {}},             // inside a tag
      {u"x <unclosed tag. The", {15}},  // limit 10 closes the open tag
  };
  TTextTagHandler h(0, 1252);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    Chunk ch(c.text);
    EXPECT_EQ(h.AutoMarkSentenceEnds(ch.buf(), ch.kinds.data(), ch.n(), 10, true),
              static_cast<std::int32_t>(c.ends.size()));
    EXPECT_EQ(PositionsOf(ch.kinds, kKindSentenceEnd), c.ends);
    EXPECT_EQ(ch.text, c.text);
  }
  // The accented capital is a single byte above 0x7F here, so the mark at 8 shows that capitals
  // are recognised through the code page.
  ByteChunk b(u"x. The \u00e9. \u00c9");
  EXPECT_EQ(h.AutoMarkSentenceEnds(b.buf(), b.kinds.data(), b.n(), 10, false), 2);
  EXPECT_EQ(PositionsOf(b.kinds, kKindSentenceEnd), (std::vector<std::size_t>{1, 8}));
}

TStoredTagRec Tag(WideView text, WideView description = u"") {
  TStoredTagRec r;
  r.tag = WideString(text);
  r.description = WideString(description);
  return r;
}

// Gives the characters of a kept tag the kind 0x0800 plus the tag's number in the list, counted
// from 1. The text is left alone, and a tag that is not listed, such as the closing b, keeps its
// plain kinds.
TEST_F(TagHandlerTest, KeepTags) {
  TTextTagHandler h(0, 1252);
  for (WideView t : {u"<b>", u"<i>", u"</i>", u"<s n=#>", u"<p*>"}) h.AddRecord(Tag(t));
  h.PrepareTags(0);
  // The p pattern counts as having no wildcard although it contains a star, while the one with #
  // goes to the wildcard list. The numbers are record indexes from 0.
  EXPECT_EQ(h.ArrayOfNoWildcards[0], (std::vector<std::int32_t>{0, 1, 2, 4}));
  EXPECT_EQ(h.ArrayOfHasWildcards[0], (std::vector<std::int32_t>{3}));
  h.fUse_Unicode = true;

  const std::u16string text = u"a <b>x</b> <i>y</i> <s n=12>z <s n=q> <p class=1>w";
  struct Case {
    std::int32_t limit;
    bool long_tags;  // the 8- and 11-character tags fit the limit
  };
  for (Case c : {Case{200, true}, Case{5, false}}) {
    Chunk ch(text);
    EXPECT_EQ(h.CheckBufferForTagFileMarkup(ttho_keep, false, ch.buf(), ch.kinds.data(), c.limit, 0, ch.n()), 0);
    std::vector<Word> want = ch.Plain();
    // The b tag covers positions 2 to 4 and is the first record, hence 0x0801. The s tag with "q"
    // gets nothing, because # stands for digits.
    SetKinds(want, 2, 3, 0x0801);   // <b>
    SetKinds(want, 11, 3, 0x0802);  // <i>
    SetKinds(want, 15, 4, 0x0803);  // </i>
    if (c.long_tags) {
      SetKinds(want, 20, 8, 0x0804);   // <s n=12>
      SetKinds(want, 38, 11, 0x0805);  // <p class=1>
    }
    EXPECT_EQ(ch.kinds, want) << c.limit;
    EXPECT_EQ(ch.text, text);
  }

  // Has to follow the buffer type: the same prepared handler now reads one byte per character
  // instead of two.
  h.fUse_Unicode = false;
  ByteChunk b(u"\u00e9<b>x <s n=7>");
  h.CheckBufferForTagFileMarkup(ttho_keep, false, b.buf(), b.kinds.data(), 200, 0, b.n());
  EXPECT_EQ(PositionsOf(b.kinds, 0x0801), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(PositionsOf(b.kinds, 0x0804).size(), 7u);
}

// With the section switch on, only tags described as sections or flagged as media are handled, and
// their places in the file are recorded as well.
TEST_F(TagHandlerTest, SectionStartsRecordOnlySectionAndMediaTags) {
  TTextTagHandler h(0, 1252);
  h.AddRecord(Tag(u"<b>"));
  h.AddRecord(Tag(u"<div>", u"section"));
  TStoredTagRec media = Tag(u"<audio *>");
  media.isMediaTag = true;
  h.AddRecord(media);
  h.PrepareTags(0);
  EXPECT_TRUE(h.HasSectionTags);
  EXPECT_TRUE(h.HasMediaTags);
  h.fUse_Unicode = true;
  TSectionStartsList sections;
  h.BufsSectionStarts = &sections;
  // Start of the buffer in the file, in bytes. A recorded position is this plus twice the sum of
  // the tag's index and the offset 2 passed below, as a UTF-16 unit takes two bytes: the audio tag
  // at 0 gives 104, the div tag at 18 gives 140.
  h.FileBytePos = 100;
  Chunk ch(u"<audio src=x>ab<b><div>c");
  h.CheckBufferForTagFileMarkup(ttho_keep, true, ch.buf(), ch.kinds.data(), 200, 2, ch.n());
  ASSERT_EQ(sections.Count(), 2);
  EXPECT_EQ(sections.Items(0).text, u"<audio src=x>");
  EXPECT_EQ(sections.Items(0).position, 100 + (0 + 2) * 2);
  EXPECT_EQ(sections.Items(1).text, u"<div>");
  EXPECT_EQ(sections.Items(1).position, 100 + (18 + 2) * 2);
  EXPECT_EQ(ch.kinds[15], ch.Plain()[15]);  // <b> is not handled in this mode
  EXPECT_EQ(ch.kinds[18], 0x0802);
}

// An exclude line with a star is split there into an on part and an off part, and everything from
// one to the other is blanked. The head pair around "t" takes 6 + 1 + 7 = 14 characters, which
// become 14 spaces, so later text does not move. Without an off part nothing is blanked.
TEST_F(TagHandlerTest, ExcludePairs) {
  TTextTagHandler h(0, 1252);
  h.FExcludeTagList->ParseTagFileLine(u"<head>*</head>");
  h.FExcludeTagList->ParseTagFileLine(u"<br/>");
  h.PrepareTags(1);
  EXPECT_EQ(h.ArrayOfTagFileExcludeTags[0].compare_stringW, u"<head>");
  EXPECT_EQ(h.ArrayOfTagFileExcludeTags[0].compare_string_restW, u"</head>");
  EXPECT_TRUE(h.ArrayOfTagFileExcludeTags[0].delete_all_middle);
  struct Case {
    std::u16string text, want;
  };
  const Case cases[] = {
      {u"x<head>t</head>y<br/>z", u"x              y     z"},
      {u"x<head>t y <head>", u"x<head>t y <head>"},  // no off part: nothing
      {u"<head>a</head><head>b</head>", std::u16string(28, u' ')},
  };
  h.fUse_Unicode = true;
  for (const Case& c : cases) {
    Chunk ch(c.text);
    h.CheckBufferForTagFileMarkup(ttho_exclude, false, ch.buf(), ch.kinds.data(), 200, 0, ch.n());
    EXPECT_EQ(ch.text, c.want);
    // Blanked characters must carry the bare tag kind and the others their plain one. The two are
    // told apart by comparing the text, so a space inside a pair would be taken for an untouched
    // character.
    for (std::size_t i = 0; i < c.text.size(); ++i)
      EXPECT_EQ(ch.kinds[i], c.text[i] == c.want[i] ? ch.Plain()[i] : kKindTagBase) << i;
  }
  h.fUse_Unicode = false;
  ByteChunk b(u"\u00e9<head>x</head>!");
  h.CheckBufferForTagFileMarkup(ttho_exclude, false, b.buf(), b.kinds.data(), 200, 0, b.n());
  EXPECT_EQ(b.bytes, "\xe9" + std::string(14, ' ') + "!");
}

// The limit counts both brackets: "[abc]" is 5 long and passes a limit of 5, while "[abcdefgh]" is
// 10 long and needs a limit of 10. Blanking replaces the whole stretch, but marking replaces only
// the starter by 0x19 and the ender by 0x18 and keeps what is between them.
TEST_F(TagHandlerTest, IgnorePairsWithLengthLimit) {
  struct Case {
    std::u16string text;
    std::int32_t limit;
    bool marking;
    std::u16string want;
    std::int32_t count;
  };
  const Case cases[] = {
      {u"a [abc] b [abcdefgh] c", 5, false, u"a       b [abcdefgh] c", 1},
      {u"a [abc] b [abcdefgh] c", 10, false, u"a       b            c", 2},
      {u"[a[bc]", 5, false, u"[a    ", 1},  // another starter comes first
      {u"a [abc] b", 5, true, u"a \x19" u"abc\x18 b", 1},
  };
  TTextTagHandler h(0, 1252);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    Chunk ch(c.text);
    // Both steps have the same signature, so one call through a member pointer serves for either.
    auto step = c.marking ? &TTextTagHandler::MarkUnwantedTags : &TTextTagHandler::BlankUnwantedTags;
    EXPECT_EQ((h.*step)(u'[', u']', ch.buf(), ch.kinds.data(), ch.n(), true, c.limit), c.count);
    EXPECT_EQ(ch.text, c.want);
    for (std::size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] != c.want[i]) {
        EXPECT_EQ(ch.kinds[i], kKindTagBase);
      }
  }
  // A sentence end inside stops blanking but not marking.
  for (bool marking : {false, true}) {
    Chunk ch(u"[a.b]");
    ch.kinds[2] = kKindSentenceEnd;
    auto step = marking ? &TTextTagHandler::MarkUnwantedTags : &TTextTagHandler::BlankUnwantedTags;
    EXPECT_EQ((h.*step)(u'[', u']', ch.buf(), ch.kinds.data(), ch.n(), true, 10), marking ? 1 : 0);
  }
  ByteChunk b(u"x <ab> y");
  EXPECT_EQ(h.BlankUnwantedTags(u'<', u'>', b.buf(), b.kinds.data(), b.n(), false, 10), 1);
  EXPECT_EQ(b.bytes, "x      y");
  // Single-byte text: the starter is found through the code page, as a byte
  // of its own above 0x7F too; one no byte gives is never found.
  const struct {
    char16_t starter, ender;
    std::u16string text;
    // Uses octal escapes, where \031 is 0x19 and \030 is 0x18. A hex escape would swallow a
    // following "a" or "b" as another digit.
    std::string want;
    std::int32_t count;
  } byte_cases[] = {
      {u'<', u'>', u"<a> b <c> <d", "\031a\030 b \031c\030 <d", 2},
      {u'\u00ab', u'\u00bb', u"x \u00aba\u00bb y \u00abb\u00bb", "x \031a\030 y \031b\030", 2},
      {u'\u4e00', u'>', u"<a> b", "<a> b", 0},
  };
  for (const auto& c : byte_cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    ByteChunk m(c.text);
    EXPECT_EQ(h.MarkUnwantedTags(c.starter, c.ender, m.buf(), m.kinds.data(), m.n(), false, 10), c.count);
    EXPECT_EQ(m.bytes, c.want);
  }
}

// Keeps only the wanted parts of a text by blanking the rest. The cases set contexts 1 to 4 as
// pairs to keep and 15 and 16 as a pair to cut.
TEST_F(TagHandlerTest, SelectWithinContexts) {
  SetTextSelectingWithin(true);
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::u16string>> contexts;
    // A positive number blanks that many characters at the start of a line, -1 blanks up to the
    // first letter, and -2 blanks through the first tab. With 2, "ab12" becomes two spaces and
    // "12". Line breaks stay.
    std::int32_t cut_start_of_line;
    std::u16string text, want;
    bool blanked;
  };
  // Missing pairs act differently by sort: when a pair to keep is not found the whole text is
  // blanked, but a pair to cut that is not found changes nothing and the step returns false. Half
  // a pair to keep is not matched either, so that text is blanked too.
  const Case cases[] = {
      {"keep pair", {{1, u"<body>"}, {2, u"</body>"}}, 0, u"head<body>keep</body>tail",
       u"    <body>keep</body>    ", true},
      {"keep pair twice", {{3, u"["}, {4, u"]"}}, 0, u"a[b]c[d]e", u" [b] [d] ", true},
      {"never found", {{1, u"<body>"}, {2, u"</body>"}}, 0, u"nothing here", u"            ", true},
      {"cut pair", {{15, u"[cut]"}, {16, u"[/cut]"}}, 0, u"a[cut]b[/cut]c", u"a            c", true},
      {"cut pair not found", {{15, u"[cut]"}, {16, u"[/cut]"}}, 0, u"abc", u"abc", false},
      {"half a pair is unused", {{1, u"<body>"}}, 0, u"x<body>y", u"        ", true},
      {"line starts by count", {}, 2, u"ab12\ncd34", u"  12\n  34", true},
      {"line starts to a letter", {}, -1, u"12 ab\n3 cd", u"   ab\n  cd", true},
      {"line starts through a tab", {}, -2, u"x\tab\ny\tcd", u"  ab\n  cd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Contexts are global settings and would otherwise carry over from the previous case. They are
    // set before LoadCurrentTextMarkers, which takes them into the handler.
    for (int i = 1; i <= kSelectWithinContexts; ++i) SetTextSelectWithinContext(i, u"");
    for (const auto& [number, text] : c.contexts) SetTextSelectWithinContext(number, text);
    SetCutStartOfTextLine(c.cut_start_of_line);
    TTextTagHandler h(0, 1252);
    h.fUse_Unicode = true;
    h.LoadCurrentTextMarkers();
    EXPECT_TRUE(h.HandlingOnlyPartsOfText);
    Chunk ch(c.text);
    EXPECT_EQ(h.HandleOnlyPartsOfText(ch.buf(), ch.kinds.data(), ch.n()), c.blanked);
    EXPECT_EQ(ch.text, c.want);
    for (std::size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] != c.want[i]) {
        // Characters dropped by this step get kind 0, unlike those blanked by the tag steps, which
        // get kKindTagBase.
        EXPECT_EQ(ch.kinds[i], 0);
      }
  }
  TTextTagHandler h(0, 1252);
  for (int i = 1; i <= kSelectWithinContexts; ++i) SetTextSelectWithinContext(i, u"");
  SetTextSelectWithinContext(1, u"[");
  SetTextSelectWithinContext(2, u"]");
  SetCutStartOfTextLine(0);
  h.fUse_Unicode = true;
  h.LoadCurrentTextMarkers();
  Chunk ch(u"[a] [b] c");
  h.HandleOnlyPartsOfText(ch.buf(), ch.kinds.data(), ch.n());
  // Counts the stretches kept, here "[a]" and "[b]". The count stays in the handler until
  // ClearBeforeMulti_fileProcessing sets it back to 0.
  EXPECT_EQ(h.fparts_of_text_counts.keep_count, 2);
  EXPECT_EQ(h.fparts_of_text_counts.cut_count, 0);
  h.ClearBeforeMulti_fileProcessing();
  EXPECT_EQ(h.fparts_of_text_counts.keep_count, 0);
}

// Markers are numbered from the settings, but the handler's arrays use that number less 14: marker
// 15 is entry 1, 16 is entry 2 and 18 is entry 4.
TEST_F(TagHandlerTest, TextMarkers) {
  textsett_rec32 ts;
  GetTextSettings(ts);
  ts.SetMarkerAuto(15, true);
  ts.SetMarkerText(16, u"<p>");
  ts.SetMarkerText(18, u"<h n=#>");
  SetTextSettings(ts);
  TTextTagHandler h(0, 1252);
  h.LoadCurrentTextMarkers();
  EXPECT_TRUE(h.ArrayOfTextMarkers[1].is_auto);
  // The marker is cut at its wildcard: five literal characters come first, # is the sixth counted
  // from 1, and ">" is left as the rest.
  EXPECT_EQ(h.ArrayOfTextMarkers[4].literal_length, 5);
  EXPECT_EQ(h.ArrayOfTextMarkers[4].first_wildcard, 6);
  EXPECT_EQ(h.ArrayOfTextMarkers[4].rest, u">");
  h.fUse_Unicode = true;
  // A near miss ("<h n=x>") does not end the search for later markers.
  Chunk ch(u"<p>One. Two <h n=x> <h n=23>T<p>");
  h.CheckBufferForTextMarkerTags(ch.buf(), ch.kinds.data(), ch.n(), 200);
  std::vector<Word> want = ch.Plain();
  SetKinds(want, 0, 3, kKindMarkerBase);
  // Only the first character of a found marker carries its number; the others have the bare base
  // kind. The whole stretch is therefore filled first and its first entry overwritten afterwards.
  want[0] = kKindMarkerBase + 16;
  SetKinds(want, 29, 3, kKindMarkerBase);
  want[29] = kKindMarkerBase + 16;
  want[6] = kKindSentenceEnd;
  SetKinds(want, 20, 8, kKindMarkerBase);
  want[20] = kKindMarkerBase + 18;
  EXPECT_EQ(ch.kinds, want);
  // Read again after the markers have been reloaded, so the test relies on the counts staying at
  // the same address. The expected list shows one sentence end at 1, two p markers at 2 and one h
  // marker at 4.
  const std::int32_t* counts = h.ArrayOfTextMarkersFoundPtr;
  EXPECT_EQ(std::vector<std::int32_t>(counts, counts + 8), (std::vector<std::int32_t>{0, 1, 2, 0, 1, 0, 0, 0}));

  // A marker that begins with a wildcard is tried at every position.
  ts.SetMarkerAuto(15, false);
  ts.SetMarkerText(16, u"");
  ts.SetMarkerText(18, u"");
  ts.SetMarkerText(20, u"#)");
  SetTextSettings(ts);
  h.LoadCurrentTextMarkers();
  Chunk items(u"a 12) b 3) c)");
  h.CheckBufferForTextMarkerTags(items.buf(), items.kinds.data(), items.n(), 200);
  // The # takes the whole run of digits, so "12)" is one item starting at 2 and is not found again
  // at 3. "c)" has no digit and does not match.
  EXPECT_EQ(PositionsOf(items.kinds, kKindMarkerBase + 20), (std::vector<std::size_t>{2, 8}));
  EXPECT_EQ(PositionsOf(items.kinds, kKindMarkerBase), (std::vector<std::size_t>{3, 4, 9}));
  EXPECT_EQ(counts[6], 2);
}

// Writes the short form over the first character of the long one and blanks the remainder, which
// keeps the length. The 8 characters of the first entity become one letter and 7 spaces.
TEST_F(TagHandlerTest, TranslationTags) {
  TTagsToTranslateList list(0, 1252);
  list.ParseTagFileLine(u"&eacute; \u00e9");
  // The short form may be given as a decimal character number: 60 is the "less than" sign.
  list.ParseTagFileLine(u"&lt; #60");
  list.ParseTagFileLine(u"abc");  // empty long form: never looked for
  TTextTagHandler h(0, 1252);
  h.SetTranslationTags(list);
  h.fUse_Unicode = true;
  Chunk ch(u"caf&eacute; &lt;b&eacute;");
  EXPECT_EQ(h.CheckBufferForTranslationTags(ch.buf(), ch.kinds.data(), ch.n()), 3);
  EXPECT_EQ(ch.text, u"caf\u00e9        <   b\u00e9       ");
  // The new character gets the kind it would have in ordinary text, so it can count as part of a
  // word; the blanks behind it get the tag kind.
  EXPECT_EQ(ch.kinds[3], CharType1(u'\u00e9'));
  EXPECT_EQ(ch.kinds[4], kKindTagBase);
  EXPECT_EQ(ch.kinds[12], CharType1(u'<'));
  h.fUse_Unicode = false;
  ByteChunk b(u"&eacute;!");
  EXPECT_EQ(h.CheckBufferForTranslationTags(b.buf(), b.kinds.data(), b.n()), 1);
  EXPECT_EQ(b.bytes, "\xe9       !");
}

// Turns a punctuation mark into a space only when both neighbours are word characters. In "a--b"
// each dash has the other as a neighbour, so both stay, as do marks at the edge of a text. "3.5"
// changes because digits are included in the mask for word characters.
TEST_F(TagHandlerTest, MidWordPunctuation) {
  struct Case {
    std::u16string text, want;
  };
  const Case cases[] = {
      {u"don't stop", u"don t stop"}, {u"'ab", u"'ab"}, {u"a--b", u"a--b"}, {u"3.5", u"3 5"}, {u"ab-", u"ab-"},
  };
  TTextTagHandler h(0, 1252);
  for (const Case& c : cases) {
    Chunk ch(c.text);
    h.BlankOutMidWordPunctuation(ch.buf(), ch.kinds.data(), C1_PUNCT, C1_ALPHA | C1_DIGIT, ch.n(), true);
    EXPECT_EQ(ch.text, c.want);
  }
  Chunk tagged(u"a'b");
  // Gives the apostrophe a tag kind, which no longer reads as punctuation, so it stays even
  // between two letters.
  tagged.kinds[1] = 0x0801;
  h.BlankOutMidWordPunctuation(tagged.buf(), tagged.kinds.data(), C1_PUNCT, C1_ALPHA, tagged.n(), true);
  EXPECT_EQ(tagged.text, u"a'b");
}

TEST_F(TagHandlerTest, SwapFilesRoundTripThroughReload) {
  {
    // The lists live only in this block, so what the handler has later must come from the saved
    // files.
    TTagsToKeepList keep(0, 1252);
    keep.ParseTagFileLine(u"<b>");
    keep.ParseTagFileLine(u"</b>");
    keep.CheckTagPartners();
    ASSERT_TRUE(keep.SavedToTempfile());
    TTagsToDeleteList excl(0, 1252);
    excl.ParseTagFileLine(u"<head>*</head>");
    ASSERT_TRUE(excl.SavedToTempfile());
    TTagsToTranslateList tr(0, 1252);
    tr.ParseTagFileLine(u"&lt; #60");
    ASSERT_TRUE(tr.SavedToTempfile());
  }
  SetTagsWanted(true);
  SetTagsExcludeWanted(true);
  SetTagsTranslateWanted(true);
  TTextTagHandler h(0, 1252);
  TTagsToTranslateList translations(0, 1252);
  // A new handler loads every wanted list, modified or not.
  h.ReloadTagsIfModified(&translations);
  ASSERT_EQ(h.Count(), 2);
  // The partner is a record index: the closing tag, record 1, points to the opening one, record 0.
  EXPECT_EQ(h.GetRecord(1).partner, 0);
  EXPECT_EQ(h.FExcludeTagList->Count(), 1);
  EXPECT_EQ(translations.Count(), 1);
  ASSERT_EQ(h.ArrayOfTranslationTagfileTags.size(), 1u);
  EXPECT_EQ(h.ftag_starter_chars[0], u"<");
  // Reloading modified lists replaces them (no duplicates).
  SetTagModified(true);
  SetTagsExcludeModified(true);
  SetTagTranslateModified(true);
  h.ReloadTagsIfModified(&translations);
  EXPECT_EQ(h.Count(), 2);
  EXPECT_EQ(h.FExcludeTagList->Count(), 1);
  EXPECT_EQ(translations.Count(), 1);
  // A missing swap file leaves a wanted list as it was.
  fs::remove(PrivateTempFolder() / "tags_to_keep.dat");
  h.ReloadTagsIfModified(&translations);
  EXPECT_EQ(h.Count(), 2);
  // Lists no longer wanted are emptied.
  SetTagsWanted(false);
  SetTagsExcludeWanted(false);
  SetTagsTranslateWanted(false);
  h.ReloadTagsIfModified(&translations);
  EXPECT_EQ(h.Count(), 0);
  EXPECT_TRUE(h.ArrayOfTagfileTags.empty());
  EXPECT_EQ(h.FExcludeTagList->Count(), 0);
  EXPECT_EQ(translations.Count(), 0);
  EXPECT_TRUE(h.ArrayOfTranslationTagfileTags.empty());
}

// This handler looks for tags whose angle brackets have already been replaced by the marks that
// MarkUnwantedTags writes, so its compare string is built with those marks.
TEST_F(TagHandlerTest, ConcordanceHandlerFindsTagsInMarkedText) {
  {
    TTagsToKeepList keep(0, 1252);
    keep.ParseTagFileLine(u"<b>");
    ASSERT_TRUE(keep.SavedToTempfile());
  }
  SetTagsWanted(true);
  TConcordTextTagHandler h(0, 1252);
  h.ReloadTagsIfModified(nullptr);
  ASSERT_EQ(h.ArrayOfTagfileTags.size(), 1u);
  EXPECT_EQ(h.ArrayOfTagfileTags[0].compare_stringW, (WideString{kMarkedTagStarter, u'b', kMarkedTagEnder}));
  EXPECT_EQ(h.ArrayOfTagfileTags[0].switch_off_wchar, kMarkedTagEnder);
  h.fUse_Unicode = true;
  Chunk ch(u"x <b>y <i>z");
  // Has to run before the search, since the unmarked text would not match the compare string. The
  // i tag is marked as well, but it is not in the list and so is not found.
  h.MarkUnwantedTags(u'<', u'>', ch.buf(), ch.kinds.data(), ch.n(), true, 200);
  SetKinds(ch.kinds, 0, ch.kinds.size(), 0);  // as if the kinds were made again
  h.CheckBufferForTagFileMarkup(ttho_keep, false, ch.buf(), ch.kinds.data(), 200, 0, ch.n());
  EXPECT_EQ(PositionsOf(ch.kinds, 0x0801), (std::vector<std::size_t>{2, 3, 4}));
  // Converting back from the buffer turns the marks into angle brackets again.
  EXPECT_EQ(h.Above32PointerToWide(ch.text.data() + 2, 3), u"<b>");
}

// Covers smaller steps that work on the buffer or on its kinds alone.
TEST_F(TagHandlerTest, OtherRoutines) {
  TTextTagHandler h(0, 1252);
  h.fUse_Unicode = true;
  Chunk ch(u"ab 12x cd 3");
  EXPECT_EQ(h.RemoveNumbers(ch.kinds.data(), ch.n()), 2);
  // A word that begins with digits goes as a whole, so "12x" clears 3 to 5 and "3" clears 10.
  // Entries 11 and 12 are the spare ones and were 0 already.
  EXPECT_EQ(PositionsOf(ch.kinds, 0), (std::vector<std::size_t>{3, 4, 5, 10, 11, 12}));
  Chunk s(u"a<b>c");
  SetKinds(s.kinds, 1, 3, kKindTagBase);
  // Closes the gaps instead of blanking and returns the new length, so only the first 2 characters
  // are meaningful afterwards.
  EXPECT_EQ(h.ShrinkOutUnwanteds(s.buf(), s.kinds.data(), s.n(), kKindTagBase), 2);
  EXPECT_EQ(s.text.substr(0, 2), u"ac");
  Chunk u(u"a_b_c");
  EXPECT_EQ(h.BlankOutUnwanteds(u.buf(), u.n(), u'_', 3, 4), 1);
  EXPECT_EQ(u.text, u"a b_c");
}

// What the tag step did to each character: '.' untouched, '-' blanked,
// otherwise the kept tag's number (1-based, as a letter from 'a').
std::string MarkupPicture(const std::vector<Word>& kinds, const std::vector<Word>& plain, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // Checked first, so a character counts as touched only if its kind changed. The last branch
    // takes the kind as base plus number: 0x0803 gives "c". It suits lists of up to 26 tags.
    if (kinds[i] == plain[i])
      out += '.';
    else if (kinds[i] == kKindTagBase)
      out += '-';
    else
      out += static_cast<char>('a' + (kinds[i] - kKindTagBase - 1));
  }
  return out;
}

// Pins the tag step's whole result (text, kinds, section starts) over the
// paths of both lists, both text modes and the found-tag callback.
TEST_F(TagHandlerTest, TagMarkupResultsAcrossListsModesAndCallback) {
  TTextTagHandler h(0, 1252);
  // The order fixes the letters in the expected pictures: b is "a", s is "b", p is "c" and div,
  // added next, is "d".
  for (WideView t : {u"<b>", u"<s n=#>", u"<p*>"}) h.AddRecord(Tag(t));
  h.AddRecord(Tag(u"<div>", u"section"));
  h.PrepareTags(0);
  for (WideView line : {u"<head>*</head>", u"<note #>*</note>", u"<x *>", u"<br/>"})
    h.FExcludeTagList->ParseTagFileLine(line);
  h.PrepareTags(1);

  struct Case {
    TTagHandlingOperation operation;
    bool unicode;
    bool sections;
    std::int32_t limit;
    std::u16string text;
    std::u16string want_text;
    std::string want_kinds;
  };
  // The s tag without a digit and the note tag with "x" stay, since # needs at least one digit.
  // The limit holds back long tags to keep, but not pairs to exclude: in the last case the 15
  // characters of the head pair go despite a limit of 3.
  const Case cases[] = {
      {ttho_keep, true, false, 200, u"<b>a<s n=1>b<s n=>c<p x=1><div>", u"<b>a<s n=1>b<s n=>c<p x=1><div>",
       "aaa.bbbbbbb........cccccccddddd"},
      {ttho_keep, false, false, 200, u"<b>a<s n=1>b<s n=>c<p x=1><div>", u"<b>a<s n=1>b<s n=>c<p x=1><div>",
       "aaa.bbbbbbb........cccccccddddd"},
      // Tags longer than the limit are left alone.
      {ttho_keep, true, false, 4, u"<b>a<s n=1>b<p x=1><p>", u"<b>a<s n=1>b<p x=1><p>", "aaa................ccc"},
      {ttho_keep, true, true, 200, u"<b>a<div>b<p>", u"<b>a<div>b<p>", "....ddddd...."},
      {ttho_exclude, true, false, 200, u"a<note 12>q</note>b<note x>c</note><x y>d<br/>",
       u"a                 b<note x>c</note><x y>d     ", ".-----------------.......................-----"},
      {ttho_exclude, false, false, 200, u"a<note 12>q</note>b<note x>c</note><x y>d<br/>",
       u"a                 b<note x>c</note><x y>d     ", ".-----------------.......................-----"},
      // The off part closes the first on part; none closes the second.
      {ttho_exclude, true, false, 200, u"<note 1>open <note 2>x</note><x >", u"                             <x >",
       "-----------------------------...."},
      {ttho_exclude, true, false, 200, u"a<note 1>b<note 2>c", u"a<note 1>b<note 2>c", "..................."},
      {ttho_exclude, true, false, 3, u"<x abc> <head>zz</head>", u"<x abc>                ", "........---------------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    h.fUse_Unicode = c.unicode;
    // New for each case, so the count at the end covers that case alone.
    TSectionStartsList sections;
    h.BufsSectionStarts = &sections;
    std::string got_text;
    std::string got_kinds;
    if (c.unicode) {
      Chunk ch(c.text);
      EXPECT_EQ(h.CheckBufferForTagFileMarkup(c.operation, c.sections, ch.buf(), ch.kinds.data(), c.limit, 0, ch.n()),
                0);
      got_text = Utf16ToUtf8(ch.text);
      got_kinds = MarkupPicture(ch.kinds, ch.Plain(), ch.text.size());
    } else {
      ByteChunk b(c.text);
      // Copied before the step runs, because ByteChunk has no way to work out its plain kinds
      // again.
      std::vector<Word> plain = b.kinds;
      EXPECT_EQ(h.CheckBufferForTagFileMarkup(c.operation, c.sections, b.buf(), b.kinds.data(), c.limit, 0, b.n()), 0);
      got_text = b.bytes;
      got_kinds = MarkupPicture(b.kinds, plain, b.bytes.size());
    }
    // Comparing code page bytes with UTF-8 works because these texts are plain ASCII.
    EXPECT_EQ(got_text, Utf16ToUtf8(c.want_text));
    EXPECT_EQ(got_kinds, c.want_kinds);
    EXPECT_EQ(sections.Count(), c.sections ? 1 : 0);
  }
  // The last list ended with the loop, so the pointer to it must not be left in the handler.
  h.BufsSectionStarts = nullptr;
}

// For a UTF-16 buffer the handler shows the callback the tag's record and the whole text matched,
// and uses the returned number as the length to treat.
TEST_F(TagHandlerTest, FoundTagCallbackDecidesEachTagsLength) {
  TTextTagHandler h(0, 1252);
  for (WideView t : {u"<b>", u"<p*>"}) h.AddRecord(Tag(t));
  h.PrepareTags(0);
  h.FExcludeTagList->ParseTagFileLine(u"<head>*</head>");
  h.PrepareTags(1);
  std::vector<std::string> seen;
  h.fTagFoundHandler = [&](const TextTagRec& tag, WideView text) -> std::int32_t {
    seen.push_back(Utf16ToUtf8(tag.compare_stringW) + "=" + Utf16ToUtf8(WideString(text)));
    if (text == u"<b>") return 0;                        // refused
    if (text == u"<p x>") return 2;                      // shortened
    return static_cast<std::int32_t>(text.size()) + 50;  // longer than the buffer: cut at its end
  };
  h.fUse_Unicode = true;
  Chunk keep(u"<b>a<p x>b<p>");
  h.CheckBufferForTagFileMarkup(ttho_keep, false, keep.buf(), keep.kinds.data(), 200, 0, keep.n());
  // The b tag is refused with 0 and stays plain, the first p tag is cut to 2 characters, and the
  // last one asks for 53 but stops at the end of the buffer.
  EXPECT_EQ(MarkupPicture(keep.kinds, keep.Plain(), keep.text.size()), "....bb....bbb");
  Chunk drop(u"a<head>b</head>c");
  h.CheckBufferForTagFileMarkup(ttho_exclude, false, drop.buf(), drop.kinds.data(), 200, 0, drop.n());
  // The returned length runs beyond the pair, so the final "c" is blanked too: 15 spaces after the
  // "a".
  EXPECT_EQ(Utf16ToUtf8(drop.text), "a               ");
  EXPECT_EQ(seen, (std::vector<std::string>{"<b>=<b>", "<p=<p x>", "<p=<p>", "<head>=<head>b</head>"}));

  // Single-byte text is never shown to the callback.
  seen.clear();
  h.fUse_Unicode = false;
  ByteChunk bytes(u"<b>a");
  std::vector<Word> plain = bytes.kinds;
  h.CheckBufferForTagFileMarkup(ttho_keep, false, bytes.buf(), bytes.kinds.data(), 200, 0, bytes.n());
  // The b tag is marked in full here, although the callback would have refused it.
  EXPECT_EQ(MarkupPicture(bytes.kinds, plain, bytes.bytes.size()), "aaa.");
  EXPECT_TRUE(seen.empty());
}

// With no tags added and none prepared, both operations must return 0 and leave text and kinds as
// they were.
TEST_F(TagHandlerTest, TagMarkupWithoutStartersLeavesTheBufferAlone) {
  TTextTagHandler h(0, 1252);
  h.fUse_Unicode = true;
  Chunk ch(u"<b>a");
  EXPECT_EQ(h.CheckBufferForTagFileMarkup(ttho_keep, false, ch.buf(), ch.kinds.data(), 200, 0, ch.n()), 0);
  EXPECT_EQ(ch.kinds, ch.Plain());
  EXPECT_EQ(h.CheckBufferForTagFileMarkup(ttho_exclude, false, ch.buf(), ch.kinds.data(), 200, 0, ch.n()), 0);
  EXPECT_EQ(ch.text, u"<b>a");
}

}  // namespace
}  // namespace cv7
