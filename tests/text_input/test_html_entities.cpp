/*
 * Checks that HTML character references in UTF-16 text turn into the characters they stand for,
 * and that lists of named references load from user files. Small helpers build the input bytes,
 * collect the raw entries a file yields and flatten a list into pairs that compare in one step.
 * Some tests fill a list of their own, others use the shared one behind GlobalEntityList() and
 * expect to find its defaults there. A test that changes the shared list therefore has to put the
 * defaults back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/unicode.h"
#include "tests/support/test_folder.h"
#include "text_input/html_entities.h"
#include "text_input/simple_user_entry_file_u.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The byte order mark comes first, then two bytes per code unit: U+00E9 is written as E9 00 in
// little-endian form and as 00 E9 in big-endian form.
Bytes Utf16(WideView text, bool big_endian) {
  Bytes out = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    Byte lo = Byte(c & 0xFF), hi = Byte(c >> 8);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}

// Records the entries a file hands on.
class Recorder : public TSimpleUserTextFileReader {
 public:
  std::vector<WideString> entries;

 protected:
  // Stores a copy of the entry without checking its form, so the tests see how a text is split,
  // not which entries an entity list would accept.
  void AddIfFormatOK(WideView entry) override { entries.emplace_back(entry); }
};

std::vector<WideString> EntriesOf(const Bytes& bytes) {
  Recorder r;
  TMemoryStream s(bytes);
  EXPECT_TRUE(r.LoadedFromStream(s));
  return r.entries;
}

// Keeps the list's order, which the expected values rely on, and checks on the way that the stored
// length agrees with the text.
std::vector<std::pair<WideString, std::int32_t>> Contents(const TEntityRecList& list) {
  std::vector<std::pair<WideString, std::int32_t>> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i).data.len, static_cast<std::int32_t>(list.Items(i).data.human.size()));
    out.emplace_back(list.Items(i).data.human, list.Items(i).data.char_num);
  }
  return out;
}

TEST(HtmlEntities, TheThreeDefaults) {
  using C = std::vector<std::pair<WideString, std::int32_t>>;
  EXPECT_EQ(Contents(GlobalEntityList()), (C{{u"&gt;", 62}, {u"&lt;", 60}, {u"&ast;", 42}}));
}

// Only names among the shared defaults are replaced here. A numeric reference may lack its ';', a
// named one may not: "&#65&#66;x" gives "ABx", while a final "&lt" stays as it is.
TEST(HtmlEntities, Replacing) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a &lt; b", u"a < b"},
      {u"&LT;&Gt;&ast;", u"<>*"},
      {u"&#65;&#x41;&#X41;&#x41", u"AAAA"},
      {u"&#65&#66;x", u"ABx"},
      {u"&#x1F600;!", u"\U0001F600!"},
      {u"&#128512;", u"\U0001F600"},
      {u"&#;", u"&#;"},            // no digits
      {u"&#x;", u"&#x;"},
      {u"&#0;", u"&#0;"},          // not a character
      {u"&#x110000;", u"&#x110000;"},
      {u"&#xD800;", u"&#xD800;"},  // a surrogate code
      {u"&#99999999999999999999;", u"&#99999999999999999999;"},
      {u"&unknown; &lt", u"&unknown; &lt"},
      {u"AT&T", u"AT&T"},
      {u"&&lt;", u"&<"},
      {u"tail &", u"tail &"},      // a final '&' is kept
      {u"&", u"&"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    WideString text = c.in;
    ReplaceHTMLEntities(text);
    EXPECT_EQ(text, WideString(c.out)) << Utf16ToUtf8(c.in);
  }
  // The zero-terminated form works in place and ends the text at its new end.
  char16_t buffer[] = u"x&lt;y&#65;";
  // Eleven characters shrink to four; the result is the new length without the terminating zero.
  EXPECT_EQ(ReplaceHTMLEntities(buffer), 4);
  EXPECT_EQ(WideString(buffer), u"x<yA");
}

TEST(HtmlEntities, NamedReferencesOfTheUsersList) {
  TEntityRecList list;
  list.Add(u"&smile;", 0x1F600);
  list.Add(u"&x ", 'X');       // a reference ended by a space, which it consumes
  list.Add(u"&SMILE;", 'S');   // the earlier one wins, whatever the case
  EXPECT_FALSE(list.Add(u"nope;", 'n'));
  // One past 0x10FFFF, the last Unicode code point.
  EXPECT_FALSE(list.Add(u"&big;", 0x110000));
  WideString text = u"&Smile;&x y";
  ReplaceHTMLEntities(text, list);
  EXPECT_EQ(text, u"\U0001F600Xy");
}

TEST(HtmlEntities, UserEntityFile) {
  // Name and value may be separated by a tab or a space, and the value is a decimal number or the
  // character itself. A bad entry is skipped without failing the load, so six entries remain. The
  // commas in the first line do not end its comment, or "&ignored;" would turn up in the list.
  const std::string file =
      "; entities of my texts, the comment runs on, &ignored;\t1\r\n"
      "&eacute;\t233\r\n"
      "&copy; \xC2\xA9\n"               // the character itself
      "&a;\t97, &b;\t98\n"              // two entries on one line
      "eacute\t233\n"                   // no '&'
      "&neg;\t-5\n"                     // malformed numbers
      "&huge;\t1114112\n"
      "&zero;\t0\n"
      "&long;\t99999999999\n"
      "\t65\n"
      "&emoji;\t\xF0\x9F\x98\x80\n"     // a character above U+FFFF
      "&nine; 9x\n";                    // not a number: its first character
  TEntityRecList list;
  TMemoryStream s(B(file));
  EXPECT_TRUE(list.LoadedFromStream(s));
  using C = std::vector<std::pair<WideString, std::int32_t>>;
  EXPECT_EQ(Contents(list), (C{{u"&eacute;", 233},
                               {u"&copy;", 0xA9},
                               {u"&a;", 97},
                               {u"&b;", 98},
                               {u"&emoji;", 0x1F600},
                               {u"&nine;", '9'}}));
}

// The same text must split alike in each encoding, with or without a UTF-8 byte order mark. The
// single-byte sample passes its length, 24, because a zero byte inside it would otherwise end the
// literal. That zero and the form feed separate entries, and the trailing commas add no empty
// ones.
TEST(HtmlEntities, EntriesOfEachTextForm) {
  using V = std::vector<WideString>;
  const WideView text = u"&eacute;\t233\r\n&x;\u2028&y;,  ; gone, gone\n&z;";
  const V unicode = {u"&eacute;\t233", u"&x;", u"&y;", u"&z;"};
  EXPECT_EQ(EntriesOf(Utf16(text, false)), unicode);
  EXPECT_EQ(EntriesOf(Utf16(text, true)), unicode);
  EXPECT_EQ(EntriesOf(B("\xEF\xBB\xBF" + Utf16ToUtf8(text))), unicode);
  EXPECT_EQ(EntriesOf(B(Utf16ToUtf8(text))), unicode);
  // Single-byte text (not UTF-8): code page 1252, and VT is no line break.
  EXPECT_EQ(EntriesOf(B(std::string_view("&eacute; \xE9\f&a;\v&b;\x00&c;,,", 24))),
            (V{u"&eacute; \u00e9", u"&a;\v&b;", u"&c;"}));
}

TEST(HtmlEntities, FilesThatDoNotLoad) {
  Recorder r;
  TMemoryStream one(B("&"));
  EXPECT_FALSE(r.LoadedFromStream(one));
  TMemoryStream none;
  EXPECT_FALSE(r.LoadedFromStream(none));
  EXPECT_TRUE(r.entries.empty());

  TEntityRecList list;
  list.LoadUpDefaults();
  EXPECT_FALSE(list.LoadedFromFile("/nonexistent/html_entities.txt"));
  EXPECT_EQ(list.Count(), 3);  // kept when the file is missing
  EXPECT_FALSE(LoadUserHTMLEntities("/nonexistent"));
  EXPECT_EQ(GlobalEntityList().Count(), 3);
}

TEST(HtmlEntities, UserFileInTheReadWriteFolder) {
  const TestFolder folder("entities");
  const fs::path dir = folder.Path();
  {
    Bytes b = Utf16(u"&eacute;\t233\n&lt;\t8804\n", true);
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the list opens it.
    std::ofstream(dir / "html_entities.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  TEntityRecList list;
  list.LoadUpDefaults();
  ASSERT_TRUE(list.LoadedFromFile(dir / "html_entities.txt"));
  EXPECT_EQ(list.Count(), 2);  // the file's entities replace the list

  ASSERT_TRUE(LoadUserHTMLEntities(dir));
  // The file has no "&gt;", yet it is still replaced: loading into the shared list keeps the
  // defaults available, unlike LoadedFromFile above.
  WideString text = u"&eacute;&lt;&gt;";
  ReplaceHTMLEntities(text);
  EXPECT_EQ(text, u"\u00e9\u2264>");  // the user's entities win over the defaults
  // The shared list outlives this test, and others count on finding exactly the three defaults in
  // it.
  GlobalEntityList().LoadUpDefaults();
}

}  // namespace
}  // namespace cv7
