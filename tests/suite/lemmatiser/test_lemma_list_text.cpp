/*
 * Checks the helpers that turn the raw bytes of a list file into usable entries. Bytes are decoded
 * to wide text, the text is cut into lines, and a line is trimmed, passed over as a comment or
 * split into a head and its forms. Further tests cover items with '*' or '#', which are first
 * classified and then matched against words, and tag detection. The tests share no state, and most
 * run a table of literal inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/lemmatiser/lemma_list_text.h"

namespace cv7 {
namespace {

using namespace std::string_literals;

TEST(LemmaListText, EncodingIsFoundFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    TListTextEncoding encoding;
    WideString text;
  };
  // The s suffix keeps the zero bytes in the UTF-16 cases, since conversion from a plain literal
  // would stop at the first one. The UTF-8 signature is a literal of its own because a hex escape
  // would swallow the 'a' that follows it.
  const Case cases[] = {
      {"a\r\n\xC3\xA9", TListTextEncoding::Utf8, u"a\r\n\u00E9"},
      {"\xEF\xBB\xBF"
       "a\xC3\xA9",
       TListTextEncoding::Utf8WithSignature, u"a\u00E9"},
      {"\xFF\xFE"
       "a\0\xE9\0"s,
       TListTextEncoding::Utf16LE, u"a\u00E9"},
      {"\xFE\xFF\0a\0\xE9"s, TListTextEncoding::Utf16BE, u"a\u00E9"},
      {"\xFE\xFF\0a\0"s, TListTextEncoding::Utf16BE, u"a"},  // odd last byte ignored
      {"\xFF\xFE", TListTextEncoding::Utf16LE, u""},
      // Not UTF-8: read in code page 1252 (0x80 is the euro sign there).
      {"caf\xE9 \x80", TListTextEncoding::CodePage, u"caf\u00E9 \u20AC"},
      {"", TListTextEncoding::Utf8, u""},
  };
  for (const Case& c : cases) {
    TListTextEncoding found{};
    EXPECT_EQ(DecodedListText(c.bytes, 1252, &found), c.text) << c.bytes;
    EXPECT_EQ(found, c.encoding) << c.bytes;
  }
  // The code page argument decides for bytes that are not UTF-8 (1251: 0xE9 is Cyrillic).
  EXPECT_EQ(DecodedListText("\xE9", 1251), u"\u0439");
}

TEST(LemmaListText, LinesEndAtLfCrLfOrCr) {
  // CR LF counts as one break, the doubled LF gives the empty fourth line, and the final LF ends
  // "five" without opening a sixth line.
  const WideString text = u"one\r\ntwo\rthree\n\nfive\n";
  std::vector<WideString> lines;
  TListLineScanner scanner(text);
  WideView line;
  while (scanner.Next(line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<WideString>{u"one", u"two", u"three", u"", u"five"}));
  EXPECT_EQ(CountListLines(text), 5);
  EXPECT_EQ(CountListLines(u"last line without break"), 1);
  EXPECT_EQ(CountListLines(u""), 0);
  EXPECT_EQ(CountListLines(u"\n"), 1);
}

TEST(LemmaListText, TrimmingAndComments) {
  // No-break space, ideographic space and U+FEFF are trimmed like blanks, but only at the ends:
  // the space inside "of course" stays.
  EXPECT_EQ(TrimmedListText(u" \t\u00A0the\u3000 \uFEFF"), u"the");
  EXPECT_EQ(TrimmedListText(u"  of course "), u"of course");
  struct Case {
    WideView line;
    bool comment;
  };
  // An empty line counts as a comment. The marks count only at the start, so "a;b" is an entry,
  // and a single slash is not enough.
  const Case cases[] = {{u"", true},    {u"; note", true}, {u"// note", true},
                        {u"/x", false}, {u"a;b", false},   {u"#", false}};
  for (const Case& c : cases) EXPECT_EQ(IsListComment(c.line), c.comment) << int(c.line.size());
}

TEST(LemmaListText, LemmaLines) {
  struct Case {
    WideView line;
    bool ok;
    WideView head;
    std::vector<WideString> forms;
  };
  // Forms are cut at commas, trimmed, and dropped when blank: " took off , , taken off" leaves two
  // forms. A line needs an arrow, a head and at least one form to be accepted.
  const Case cases[] = {
      {u"GO -> GOES, WENT, GONE", true, u"GO", {u"GOES", u"WENT", u"GONE"}},
      {u"go->goes,went", true, u"go", {u"goes", u"went"}},
      {u"take off -> took off , , taken off", true, u"take off", {u"took off", u"taken off"}},
      {u"A -> B -> C", true, u"A", {u"B -> C"}},  // only the first arrow divides
      {u"GO GOES WENT", false, u"", {}},          // no arrow
      {u" -> GOES", false, u"", {}},              // no head
      {u"GO ->  , ", false, u"", {}},             // no form
      {u"GO - GOES", false, u"", {}},
  };
  for (const Case& c : cases) {
    WideView head;
    std::vector<WideView> forms;
    // A wrong verdict ends the test here, so the checks below do not run on a head and forms that
    // do not belong to the case.
    ASSERT_EQ(ParsedLemmaLine(c.line, head, forms), c.ok) << int(c.line.size());
    if (!c.ok) continue;
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(std::vector<WideString>(forms.begin(), forms.end()), c.forms);
  }
}

TEST(LemmaListText, MatchPatterns) {
  struct Case {
    WideView item;
    TMatchPatternKind kind;
    WideView yes;
    WideView no;
  };
  // A star may stand for nothing, so "*AN*" matches "AN" itself. '#' accepts a word with a digit
  // anywhere in it, and also the word "#".
  const Case cases[] = {
      {u"*ING", TMatchPatternKind::Suffix, u"RUNNING", u"INGOT"},
      {u"UN*", TMatchPatternKind::Prefix, u"UNDO", u"RUN"},
      {u"*AN*", TMatchPatternKind::Infix, u"BANANA", u"BONE"},
      {u"*AN*", TMatchPatternKind::Infix, u"AN", u"A"},
      {u"#", TMatchPatternKind::Number, u"R2D2", u"RED"},
      {u"#", TMatchPatternKind::Number, u"#", u""},
      {u"#", TMatchPatternKind::Number, u"\u0663", u"THREE"},  // Arabic-Indic three
      {u"*", TMatchPatternKind::Everything, u"ANY", u""},
      {u"CAT", TMatchPatternKind::Exact, u"CAT", u"CATS"},
      {u"UN*DO", TMatchPatternKind::Exact, u"UN*DO", u"UNDO"},  // inner '*' is a letter
  };
  for (const Case& c : cases) {
    const TMatchPattern p = ClassifiedMatchItem(c.item);
    EXPECT_EQ(p.kind, c.kind) << int(c.item.size());
    EXPECT_TRUE(MatchesPattern(p, c.yes)) << int(c.yes.size());
    // Everything has no word that it refuses, so the last column of its row is not used.
    if (p.kind != TMatchPatternKind::Everything) {
      EXPECT_FALSE(MatchesPattern(p, c.no)) << int(c.no.size());
    }
  }
}

TEST(LemmaListText, AffixesAreTags) {
  // Having both brackets is not enough: ">DOG<" holds them in the wrong order and is no tag.
  EXPECT_TRUE(HasListAffixes(u"<NN>DOG"));
  EXPECT_TRUE(HasListAffixes(u"DOG<NN>"));
  EXPECT_FALSE(HasListAffixes(u"DOG"));
  EXPECT_FALSE(HasListAffixes(u">DOG<"));
}

}  // namespace
}  // namespace cv7
