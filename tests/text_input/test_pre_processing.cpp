/*
 * Drives a text file through the buffer processor and checks what reaches the tool after text
 * selection, header cutting and the punctuation and case steps. The fixture writes a sample to a
 * temporary folder, runs it and returns the processor, whose snapshot of characters and kinds the
 * tests then compare. Settings are global, so they must be set before a run and are returned to
 * their defaults around each fixture test. Other tests call the underlying functions directly,
 * among them the vector and scalar forms of one step, which have to agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "text_input/file_buf_handler.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Keeps the buffer and kinds of the first chunk handed to the tool.
class StepProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  int handed = 0;
  WideString text;
  std::vector<Word> kinds;
  // Optional extra step, run on the chunk before the snapshot is taken.
  std::function<void(StepProcessor&)> on_chunk;

  // The hook comes first so that its changes show in the snapshot. Text and kinds are copied out,
  // which lets a test examine them after the run, and handed stays 0 when no chunk gets this far.
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    if (on_chunk) on_chunk(*this);
    ++handed;
    text = BufferAsWide();
    kinds.assign(WChar_Kinds_Start(), WChar_Kinds_Start() + ValidBufferCharacters());
    return true;
  }
};

// The settings live outside the fixture, so they are reset on both sides: before, to start from a
// known state, and after, to leave nothing behind for other tests.
class PreProcessingTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
  }
  void TearDown() override {
    SetAllDefaults();
  }

  // Reads text (written as UTF-16 when utf16, else in code page 1252).
  std::unique_ptr<StepProcessor> Run(WideView text, bool utf16 = false, TTextTagHandler* handler = nullptr,
                                     const std::function<void(StepProcessor&)>& on_chunk = {}) {
    const fs::path p = dir_ / "text.txt";
    std::string bytes;
    if (utf16) {
      // Little-endian byte order mark, matching the low byte first order of the loop below.
      bytes = "\xFF\xFE";
      for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
      }
    } else {
      bytes = WideToCodePage(1252, text);
    }
    // The unnamed stream closes at the end of this statement, so the complete file is on disk
    // before the processor reads it.
    std::ofstream(p, std::ios::binary) << bytes;
    TChosenFileDetailsFullRec d;
    d.folder_path = dir_.u16string();
    d.short_filename = u"text.txt";
    auto proc = std::make_unique<StepProcessor>(nullptr, nullptr, nullptr, handler, d, 0, false, false, true);
    // Has to be in place before ReadAndProcess, which is where the chunk is handed over.
    proc->on_chunk = on_chunk;
    EXPECT_TRUE(proc->SetupTheBuffer());
    // Expected to succeed even for a text that selection turns down; the rejection shows in
    // FileHandledInfo, not in the return value.
    EXPECT_TRUE(proc->ReadAndProcess(0));
    return proc;
  }

  // Must stay declared before dir_, whose initialiser calls it; members are initialised in
  // declaration order.
  TestFolder folder_{"pre"};
  fs::path dir_ = folder_.Path();
};

// --- text selection ---------------------------------------------------------------------------

TEST_F(PreProcessingTest, TextSelectionTable) {
  // The map's keys are string numbers. Strings 1 and 4 belong to different groups, so both must be
  // found, while 1 and 2 share a group and either will do. Strings 13 and 20 exclude a text. In
  // "id=7 id=q" the first "id=" is not followed by a letter, so the search has to go on to the
  // second.
  struct Case {
    const char* name;
    std::map<int, WideString> strings;
    WideString text;
    bool accepted;
  };
  const Case cases[] = {
      {"no string set", {}, u"anything at all", true},
      {"1 and 4 set, only 1 found", {{1, u"alpha"}, {4, u"beta"}}, u"alpha only", false},
      {"1 and 4 set, both found", {{1, u"alpha"}, {4, u"beta"}}, u"alpha and beta", true},
      {"1 and 2 set, 2 found", {{1, u"alpha"}, {2, u"gamma"}}, u"gamma here", true},
      {"set but none found", {{1, u"alpha"}}, u"nothing", false},
      {"exclusion string found", {{1, u"alpha"}, {13, u"spam"}}, u"alpha spam", false},
      {"exclusion string absent", {{20, u"spam"}}, u"alpha", true},
      {"case counts", {{1, u"Alpha"}}, u"alpha", false},
      {"digit pattern fits", {{1, u"No.#"}}, u"see No.42 here", true},
      {"digit pattern does not fit", {{1, u"No.#"}}, u"see No.x here", false},
      {"letter pattern", {{1, u"id=^"}}, u"id=7 id=q", true},
      {"text 3 after text 1", {{1, u"Author:*Smith"}}, u"Author: Jones and Smith", true},
      {"text 3 only before text 1", {{1, u"Author:*Smith"}}, u"Smith. Author: Jones", false},
  };
  for (const bool utf16 : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (utf16 ? " (UTF-16)" : " (single-byte)"));
      // SetUp runs once per test, not per case; without this reset the strings of the previous
      // case would still be set.
      SetAllDefaults();
      SetTextSelectingAtAll(true);
      for (const auto& [i, s] : c.strings) SetTextSelectAtAllString(i, s);
      auto p = Run(c.text, utf16);
      EXPECT_EQ(!p->FileHandledInfo.RejectedBySelection(), c.accepted);
      // A rejected text must not reach the tool at all, and an accepted one is short enough to
      // arrive as a single chunk.
      EXPECT_EQ(p->handed, c.accepted ? 1 : 0);
    }
  }
}

// A setting is split into a literal start, an optional run of wildcards and, after '*', a second
// text. For "id=?^" the start is "id=" and the pattern holds one any-character and one letter
// code. A setting that begins with a wildcard gives an empty record, and a literal of 100
// characters is cut to 80.
TEST(TextSelectRecords, ReadFromTheSettingsForm) {
  struct Case {
    WideString text;
    WideString text1, pattern, text3;
  };
  const Case cases[] = {
      {u"plain", u"plain", u"", u""},
      {u"<DATE>#", u"<DATE>", WideString(1, kWildDigits), u""},
      {u"id=?^", u"id=", WideString{kWildAnyChar, kWildLetter}, u""},
      {u"Author:*Smith", u"Author:", u"", u"Smith"},
      {u"#starts with a wildcard", u"", u"", u""},
      {WideString(100, u'x'), WideString(80, u'x'), u"", u""},
  };
  for (const auto& c : cases) {
    const TTextSelectRec r = TextSelectRecFromString(c.text);
    EXPECT_EQ(r.text1, c.text1);
    EXPECT_EQ(r.pattern, c.pattern);
    EXPECT_EQ(r.has_pattern, !c.pattern.empty());
    EXPECT_EQ(r.text3, c.text3);
  }
}

TEST(TextSelectRecords, GroupsOfThree) {
  // Strings 1 to 15 form five groups of three; 0 and the numbers from 16 on belong to none.
  const int groups[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0};
  for (int n = 0; n < 18; ++n) EXPECT_EQ(SelectStringGroup(n), groups[n]) << n;
  // The row has one bit per string number: 5 lies in the group 4 to 6, so bits 4, 5 and 6 are set.
  // String 13 has a group number but an empty row.
  EXPECT_EQ(SelectGroupRow(5).to_ulong(), 0b1110000ul);
  EXPECT_EQ(SelectGroupRow(12).to_ulong(), 0b1110000000000ul);
  EXPECT_TRUE(SelectGroupRow(13).none());
  EXPECT_TRUE(SameSelectGroup(13, 15));
  EXPECT_FALSE(SameSelectGroup(3, 4));
}

// --- header cutting ---------------------------------------------------------------------------------

TEST_F(PreProcessingTest, HeaderIsCutUpToTheFirstHeaderEndFound) {
  // The cut includes the header end itself: in "x</HEAD> y</head> z" it is one character plus the
  // seven of the tag, hence 8. With "END;</head>" the tag occurs earlier in the text, but END is
  // listed first, so the cut runs to 14, just after END.
  struct Case {
    WideString setting;
    WideString text;
    std::int32_t header;  // characters cut
  };
  const Case cases[] = {
      {u"</head>", u"x</HEAD> y</head> z", 8},        // the first occurrence, any case
      {u"END;</head>", u"a</head> b END c", 14},      // the first text in list order decides
      {u"nothing", u"keep all", 0},
      {u"x;", u"abx; c", 4},                          // a final ';' belongs to the text
  };
  for (const bool utf16 : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(Utf16ToUtf8(c.text));
      SetEndOfTextHeader(c.setting);
      // The counter adds up over runs, so it starts from 0 in each case to make the expected value
      // 1 or 0.
      SetTimesEndOfTextHeaderCut(0);
      auto p = Run(c.text, utf16);
      // Cut characters turn into spaces and are not removed, so positions in the rest of the text
      // stay valid.
      const WideString expected = WideString(c.header, u' ') + c.text.substr(c.header);
      EXPECT_TRUE(p->text == expected);
      EXPECT_EQ(p->fHeaderLengthInChars, c.header);
      EXPECT_EQ(GetTimesEndOfTextHeaderCut(), c.header > 0 ? 1 : 0);
      // The kind is 0 and not a space kind, which sets cut characters apart from real blanks.
      for (std::int32_t i = 0; i < c.header; ++i) EXPECT_EQ(p->kinds[i], 0) << i;
    }
  }
}

// --- allowed middle characters and punctuation -------------------------------------------------------

TEST_F(PreProcessingTest, PunctuationInsideWordsBecomesSpaceUnlessAllowed) {
  // In "don't stop.now" the allowed apostrophe at 3 stays and gets the kind C1_DEFINED, while the
  // full stop becomes a space. The hyphen is governed by its own setting, not by the list of
  // allowed characters, and a point between digits by another.
  struct Case {
    WideString allowed;
    bool hyphen_breaks;
    bool in_numbers;
    WideString text;
    WideString expected;
    std::vector<int> defined;  // positions whose kind is exactly C1_DEFINED
  };
  const Case cases[] = {
      {u"'", false, false, u"don't stop.now", u"don't stop now", {3}},
      {u"", false, false, u"well-known", u"well-known", {4}},
      {u"", true, false, u"well-known", u"well known", {}},
      {u"", false, false, u"pi 3.14", u"pi 3 14", {}},
      {u"", false, true, u"pi 3.14", u"pi 3.14", {4}},
  };
  // The results must not depend on whether a tag handler is attached.
  for (const bool with_handler : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(Utf16ToUtf8(c.text));
      textsett_rec32 ts;
      // The whole record is read, changed and written back, so settings not named here keep their
      // values.
      GetTextSettings(ts);
      ts.SetWordCharacters(c.allowed);
      ts.SetHyphenBreaksWord(c.hyphen_breaks);
      ts.SetMiddleCharsInNumbers(c.in_numbers);
      SetTextSettings(ts);
      std::unique_ptr<TTextTagHandler> handler;
      // Declared outside the run's result, the handler is destroyed after the processor that was
      // given its raw pointer.
      if (with_handler) handler = std::make_unique<TTextTagHandler>(1033, 1252);
      auto p = Run(c.text, false, handler.get());
      EXPECT_TRUE(p->text == c.expected);
      for (std::size_t i = 0; i < p->kinds.size(); ++i) {
        const bool want = std::find(c.defined.begin(), c.defined.end(), static_cast<int>(i)) != c.defined.end();
        // An exact comparison: a position with further bits beside C1_DEFINED does not count as
        // one.
        EXPECT_EQ(p->kinds[i] == C1_DEFINED, want) << "position " << i;
      }
    }
  }
}

TEST(MiddleCharacters, ExtraSymbolsAtWordEdges) {
  const WideString text = u"'tis goin' x";
  std::vector<Word> kinds(text.size());
  CharTypes1(text.data(), text.size(), kinds.data());
  // Works on kinds that CharTypes1 has already filled in. The last two flags admit the apostrophes
  // at word edges, here at 0 and 9; with both off, as in the second call, the kinds must come out
  // unchanged.
  HandleMiddleChars(text.data(), kinds.data(), u"'", static_cast<std::int32_t>(text.size()), true, true, true);
  EXPECT_EQ(kinds[0], C1_DEFINED | C1_ALPHA);  // may begin a word
  EXPECT_EQ(kinds[9], C1_DEFINED);             // continues "goin"
  std::vector<Word> plain(text.size());
  CharTypes1(text.data(), text.size(), plain.data());
  std::vector<Word> untouched = plain;
  HandleMiddleChars(text.data(), untouched.data(), u"'", static_cast<std::int32_t>(text.size()), true, false,
                    false);
  EXPECT_EQ(untouched, plain);
}

// Long texts go through the block-wise passes: mid-word punctuation at every
// position of a block, blocks with and without bytes above 127, the last
// few characters after the last whole block.
TEST_F(PreProcessingTest, BlockWisePassesMatchTheRulesAtEveryPosition) {
  WideString text;
  WideString punct_expected;
  WideString upper_expected;
  for (int shift = 0; shift < 40; ++shift) {
    // Lengths from 0 to 16 shift the punctuation that follows to ever new positions within a
    // block.
    const WideString filler(static_cast<std::size_t>(shift % 17), u'a');
    // The accented word comes with every third piece and the accented tail with every fifth, so
    // plain ASCII stretches and mixed ones both occur.
    const WideString word = shift % 3 == 0 ? u"caf\u00e9.b" : u"ab,cd";  // blanked: '.' and ','
    const WideString piece = filler + u" " + word + u" x. y " + (shift % 5 == 0 ? u"\u00fcber " : u"iz ");
    text += piece;
    WideString blanked = piece;
    // The range covers only the blank and the word. With shift 3 the word is "café.b" and its full
    // stop, at 8, is blanked; the one in "x. " lies outside the range and stays, as a space
    // follows it.
    std::replace(blanked.begin() + static_cast<std::ptrdiff_t>(filler.size()), blanked.begin() +
                 static_cast<std::ptrdiff_t>(filler.size() + 1 + word.size()), u'.', u' ');
    std::replace(blanked.begin(), blanked.end(), u',', u' ');
    punct_expected += blanked;
  }
  // Starts from the blanked text because the hook capitalises a chunk whose punctuation has
  // already been handled. Lower-case ASCII letters lie 32 above their capitals; the two accented
  // letters are mapped by hand.
  for (char16_t c : punct_expected)
    upper_expected += c == u'\u00e9' ? u'\u00c9' : c == u'\u00fc' ? u'\u00dc' : (c >= u'a' && c <= u'z') ? c - 32 : c;
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16);
    auto p = Run(text, utf16);
    EXPECT_TRUE(p->text == punct_expected);
    auto upper = Run(text, utf16, nullptr, [](StepProcessor& s) { s.Capitalise(); });
    EXPECT_TRUE(upper->text == upper_expected);
  }
}

// The vector form of the punctuation step against its scalar twin, on
// kinds drawn at random from the classes that matter, at every length
// around the eight-kind blocks.
TEST(MidWordPunctuation, VectorFormEqualsTheScalarForm) {
  // Kinds with more than one bit set belong in the palette: on them an exact comparison and a bit
  // test give different answers, so the two forms would part if they disagreed on this.
  constexpr Word kTaggedPunct = C1_PUNCT | kKindTagBase, kUpperLetter = C1_ALPHA | C1_UPPER;
  const Word palette[] = {C1_ALPHA, C1_DIGIT, C1_PUNCT, C1_SPACE, kTaggedPunct, C1_DEFINED, kUpperLetter, 0};
  // A fixed seed repeats the same sequence on each run, so a failure reported by length and round
  // can be reproduced.
  std::uint32_t seed = 7;
  for (std::int32_t n = 0; n < 80; ++n) {
    for (int round = 0; round < 20; ++round) {
      std::vector<Word> kinds(static_cast<std::size_t>(n) + 2, 0);
      for (std::int32_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps by definition. The choice is taken from bit 16 upwards because
        // the lowest bits of such a generator repeat after very few steps.
        seed = seed * 1103515245u + 12345u;
        kinds[static_cast<std::size_t>(i)] = palette[(seed >> 16) % 8];
      }
      for (const bool utf16 : {false, true}) {
        // One character beyond n is part of the comparison, so a write just past the end by only
        // one of the two forms is noticed.
        std::u16string wide(static_cast<std::size_t>(n) + 1, u'x');
        std::string narrow(static_cast<std::size_t>(n) + 1, 'x');
        std::u16string wide_ref = wide;
        std::string narrow_ref = narrow;
        void* buffer = utf16 ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
        void* ref = utf16 ? static_cast<void*>(wide_ref.data()) : static_cast<void*>(narrow_ref.data());
        BlankMidWordPunctuation(buffer, kinds.data(), n, utf16);
        BlankMidWordPunctuationScalar(ref, kinds.data(), n, utf16);
        ASSERT_TRUE(utf16 ? wide == wide_ref : narrow == narrow_ref) << "n " << n << " round " << round;
      }
    }
  }
}

// In a Turkish locale the dotless/dotted i pair breaks the plain ASCII
// mapping: every block goes through the locale's own mapping.
TEST_F(PreProcessingTest, CapitalisingLongTurkishTextUsesTheLocalesMapping) {
  textsett_rec32 ts;
  GetTextSettings(ts);
  ts.SetLocaleId(1055);
  SetTextSettings(ts);
  // A short text is mapped byte by byte, a long one block by block.
  auto one = Run(u"i", false, nullptr, [](StepProcessor& s) { s.Capitalise(); });
  // Stops the test here if nothing was read, since the next lines index the first character.
  ASSERT_EQ(one->text.size(), 1u);
  EXPECT_NE(one->text[0], u'I');
  auto many = Run(WideString(100, u'i'), false, nullptr, [](StepProcessor& s) { s.Capitalise(); });
  // The short run serves as the reference, so the test needs no assumption about which character
  // the locale yields.
  EXPECT_TRUE(many->text == WideString(100, one->text[0])) << Utf16ToUtf8(many->text);
}

// --- case steps ------------------------------------------------------------------------------------------

TEST_F(PreProcessingTest, LowerCaseWordsAreHiddenAndCapitalisingKeepsLength) {
  for (const bool utf16 : {false, true}) {
    // Cutting comes first, while the text still shows which words are in lower case.
    auto p = Run(u"The cat Sat \u00e9t\u00e9", utf16, nullptr, [](StepProcessor& s) {
      s.CutLowerCaseWords();
      s.Capitalise();
    });
    EXPECT_TRUE(p->text == u"THE CAT SAT \u00c9T\u00c9");
    // The positions of "cat" and "été". Their letters remain in the text and are even capitalised;
    // only their kinds hide them. The real blanks at 3, 7 and 11 are not listed, so their kind
    // must differ from a bare C1_SPACE.
    const std::vector<int> hidden = {4, 5, 6, 12, 13, 14};
    for (std::size_t i = 0; i < p->kinds.size(); ++i) {
      const bool want = std::find(hidden.begin(), hidden.end(), static_cast<int>(i)) != hidden.end();
      EXPECT_EQ(p->kinds[i] == C1_SPACE, want) << "position " << i;
    }
  }
}

}  // namespace
}  // namespace cv7
