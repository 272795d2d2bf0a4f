/*
 * Exercises an ini file held in memory: text or bytes are parsed into sections and keys, edited,
 * and given back as lines or encoded bytes. GetStrings shows the normalised content without
 * touching the disk, and EncodedText gives the bytes to be written. The recurring checks are that
 * comments and order survive edits, that names match regardless of case, and that reading back
 * what was written changes nothing. Tests that need files use the IniTest fixture and its folder;
 * those on number text and key lines work on an object without a file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<WideString>;

// The order of the members matters: dir_ is initialised from folder_ and therefore has to be
// declared after it.
class IniTest : public testing::Test {
 protected:
  static void PutBytes(const fs::path& p, const Bytes& b) { WriteTestFile(p, b); }
  static Bytes GetBytes(const fs::path& p) { return ReadTestFileBytes(p); }
  TestFolder folder_{"ini"};
  fs::path dir_ = folder_.Path();
};

// Takes the bytes of the literal as they stand, so it serves for readable text and for \x escapes
// alike.
Bytes Utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Starts with a file holding every kind of line (comments, blank, keys before any header, a line
// without '=') and then applies each edit once, so that the later comparisons show what moved and
// what stayed.
TEST_F(IniTest, CommentsAndOrderSurviveEdits) {
  TMemIniFile ini(dir_ / "a.ini");
  ini.SetStrings({u"; written by hand", u"top=level", u"", u"[General]", u"; the user's name",
                  u"  Name = Ann Smith  ", u"Path=C:\\a=b", u"# colours next", u"[Colours]",
                  u"text=0", u"stray line", u"background=16777215", u"; end"});
  // Loading trims a key line and the blanks around its first '=': "  Name = Ann Smith  " comes
  // back as "Name=Ann Smith". Other lines are given back as they were.
  EXPECT_EQ(ini.GetStrings(),
            (Lines{u"; written by hand", u"top=level", u"", u"[General]", u"; the user's name",
                   u"Name=Ann Smith", u"Path=C:\\a=b", u"# colours next", u"[Colours]", u"text=0",
                   u"stray line", u"background=16777215", u"; end"}));
  // Keys above the first header belong to a section with the empty name, which ReadSections lists
  // as well.
  EXPECT_EQ(ini.ReadString(u"", u"top", u"?"), u"level");
  EXPECT_EQ(ini.ReadString(u"General", u"Path", u"?"), u"C:\\a=b");  // inner '=' kept
  EXPECT_EQ(ini.ReadSections(), (Lines{u"", u"General", u"Colours"}));
  // Comments and lines without '=' are kept in the text but are not reported as keys.
  EXPECT_EQ(ini.ReadSection(u"colours"), (Lines{u"text", u"background"}));
  EXPECT_EQ(ini.ReadSectionValues(u"General"), (Lines{u"Name=Ann Smith", u"Path=C:\\a=b"}));

  ini.WriteString(u"GENERAL", u"name", u"Bob");   // first spelling kept
  ini.WriteString(u"General", u"Added", u"1");    // after the section's last entry
  ini.DeleteKey(u"Colours", u"Background");       // with the lines above it
  ini.WriteInteger(u"New", u"n", 5);              // a new section after a blank line
  // A line break inside a value would split the entry when the file is read again, so CR and LF
  // are each turned into a blank, giving "a  b".
  ini.WriteString(u"General", u"multi", u"a\r\nb");
  // "stray line" is gone because it stood directly above the deleted key. "; end" has no entry
  // below it and stays last, even behind the new section.
  EXPECT_EQ(ini.GetStrings(),
            (Lines{u"; written by hand", u"top=level", u"", u"[General]", u"; the user's name",
                   u"Name=Bob", u"Path=C:\\a=b", u"Added=1", u"multi=a  b", u"# colours next",
                   u"[Colours]", u"text=0", u"", u"[New]", u"n=5", u"; end"}));

  // Lines above a header belong to that header. Erasing General therefore takes the blank line
  // before it and the comment inside it, but leaves "# colours next", which stands above
  // [Colours].
  ini.EraseSection(u"general");
  EXPECT_FALSE(ini.SectionExists(u"General"));
  EXPECT_EQ(ini.GetStrings(), (Lines{u"; written by hand", u"top=level", u"# colours next",
                                     u"[Colours]", u"text=0", u"", u"[New]", u"n=5", u"; end"}));
  ini.Clear();
  EXPECT_TRUE(ini.GetStrings().empty());
}

TEST_F(IniTest, NamesCompareByCaseFolding) {
  TMemIniFile ini(dir_ / "fold.ini");
  // The second header folds to the same name, so its keys join the first section. Its "straße=dup"
  // repeats a key already there and is dropped: the first value wins, and Extra is added at the
  // end.
  ini.SetStrings({u"[Größe]", u"Straße=1", u"σίσυφος=2", u"[größe]", u"straße=dup", u"Extra=3"});
  EXPECT_EQ(ini.ReadString(u"GRÖSSE", u"STRASSE", u"?"), u"1");  // full folding: ß = ss
  // Final and ordinary sigma fold to the same letter, so the capital spelling finds the key.
  EXPECT_EQ(ini.ReadString(u"größe", u"ΣΊΣΥΦΟΣ", u"?"), u"2");
  EXPECT_EQ(ini.ReadString(u"Größe", u"extra", u"?"), u"3");     // repeated section merged
  EXPECT_TRUE(ini.ValueExists(u"GRÖSSE", u"EXTRA"));
  EXPECT_FALSE(ini.ValueExists(u"Größe", u"missing"));
  EXPECT_EQ(ini.ReadString(u"Größe", u"missing", u"default"), u"default");
  ini.WriteString(u"GRÖSSE", u"STRASSE", u"4");
  // An edit through another spelling changes the value but leaves the names as first written, and
  // the merged section comes out under one header.
  EXPECT_EQ(ini.GetStrings(), (Lines{u"[Größe]", u"Straße=4", u"σίσυφος=2", u"Extra=3"}));
}

TEST_F(IniTest, MissingFileIsEmptyAndUpdateFileRoundTrips) {
  const fs::path file = dir_ / "new.ini";
  // A file that does not exist is no error; the object starts empty and remembers the name for
  // UpdateFile.
  TMemIniFile ini(file);
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.FileName(), file);
  ini.WriteString(u"Ünïcode", u"ключ", u"значение €");
  ini.WriteBool(u"Ünïcode", u"flag", true);
  ini.WriteFloat(u"Ünïcode", u"x", 0.1);
  // An ASSERT, since the checks that follow read the file this call creates.
  ASSERT_TRUE(ini.UpdateFile());
  // The default output is UTF-8 without a signature, with LF line ends; a bool is stored as 1 and
  // a float with a '.'.
  EXPECT_EQ(GetBytes(file),
            Utf8("[Ünïcode]\nключ=значение €\nflag=1\nx=0.1\n"));

  TMemIniFile again(file);
  EXPECT_EQ(again.GetStrings(), ini.GetStrings());
  EXPECT_TRUE(again.ReadBool(u"ünïcode", u"FLAG", false));
  EXPECT_EQ(again.ReadFloat(u"Ünïcode", u"x", 0), 0.1);

  ini.SetWriteEncoding(TIniEncoding::Utf16LE);
  ini.Clear();
  ini.WriteString(u"A", u"k", u"é");
  // The UTF-16 LE form begins with its mark FF FE and then has the low byte first, so é (U+00E9)
  // is E9 00.
  EXPECT_EQ(ini.EncodedText(), (Bytes{0xFF, 0xFE, '[', 0, 'A', 0, ']', 0, '\n', 0, 'k', 0, '=', 0,
                                      0xE9, 0, '\n', 0}));

  // The parent folder does not exist. UpdateFile reports that by returning false, whereas a path
  // that cannot be read makes the constructor throw.
  TMemIniFile lost(dir_ / "no" / "folder.ini");
  lost.WriteString(u"a", u"b", u"c");
  EXPECT_FALSE(lost.UpdateFile());
  // The braces are needed: TMemIniFile(dir_) as a statement would declare a new variable called
  // dir_.
  EXPECT_THROW(TMemIniFile{dir_}, EFOpenError);  // exists but is not a readable file
}

TEST_F(IniTest, ReadsEveryAcceptedEncoding) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The rows also vary the line ends: CR LF, LF and a lone CR, with or without one after the last
  // line. In the row without a mark that is not UTF-8, E9 is followed by ']', which no UTF-8
  // sequence allows, so the bytes are read as code page 1252, where 80 is the euro sign.
  const Case cases[] = {
      {"UTF-16 LE", {0xFF, 0xFE, '[', 0, 'S', 0, 0xE9, 0, ']', 0, '\r', 0, '\n', 0,
                     'k', 0, '=', 0, 'v', 0, 0xAC, 0x20, '\r', 0, '\n', 0}},
      {"UTF-16 BE", {0xFE, 0xFF, 0, '[', 0, 'S', 0, 0xE9, 0, ']', 0, '\n',
                     0, 'k', 0, '=', 0, 'v', 0x20, 0xAC}},
      {"UTF-8 signature", {0xEF, 0xBB, 0xBF, '[', 'S', 0xC3, 0xA9, ']', '\r', '\n',
                           'k', '=', 'v', 0xE2, 0x82, 0xAC}},
      {"UTF-8", {'[', 'S', 0xC3, 0xA9, ']', '\r', 'k', '=', 'v', 0xE2, 0x82, 0xAC, '\n'}},
      {"code page 1252", {'[', 'S', 0xE9, ']', '\n', 'k', '=', 'v', 0x80, '\n'}},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / "enc.ini";
    PutBytes(file, c.bytes);
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(u"Sé", u"k", u"?"), u"v€") << c.what;
    EXPECT_EQ(ini.GetStrings(), (Lines{u"[Sé]", u"k=v€"})) << c.what;
  }
}

// A mark repeated after the first was kept at the start of the first line:
// the header "[A]" became a verbatim line, its keys fell into the unnamed
// section, and the file written back (UTF-8, the kept mark now a signature)
// read differently again. The first input is the one the fuzzer found.
TEST_F(IniTest, AByteOrderMarkRepeatedAtTheStartIsNoText) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The first row also repeats its section and key after the lone CR; they merge, so all three
  // inputs end as the same two lines.
  const Case cases[] = {
      {"UTF-16 LE, mark twice", {0xFF, 0xFE, 0xFF, 0xFE, '[', 0, 'A', 0, ']', 0, '\r', 0, '\n', 0,
                                 'k', 0, '=', 0, 0xE9, 0, '\r', 0, '[', 0, 'A', 0, ']', 0, '\r', 0, '\n', 0,
                                 'k', 0, '=', 0, 0xE9, 0, '\r', 0, '\n', 0}},
      {"UTF-8 signature twice", Utf8("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=\xC3\xA9\n")},
      {"UTF-16 BE, then a UTF-16 mark", {0xFE, 0xFF, 0xFE, 0xFF, 0, '[', 0, 'A', 0, ']', 0, '\n', 0, 'k', 0, '=',
                                         0, 0xE9}},
  };
  for (const Case& c : cases) {
    TMemIniFile ini;
    ini.LoadFromBytes(c.bytes);
    EXPECT_EQ(ini.GetStrings(), (Lines{u"[A]", u"k=\u00e9"})) << c.what;
    TMemIniFile again;
    again.LoadFromBytes(ini.EncodedText());
    // Compares two generations of output: once written, the content must read back to exactly the
    // same bytes.
    EXPECT_EQ(again.EncodedText(), ini.EncodedText()) << c.what;
  }
}

// A mark at a key's start is no part of its name, wherever the key stands:
// the first key of a file would otherwise lose it once written and read
// again (a mark at the start of a file is its signature).
TEST_F(IniTest, AByteOrderMarkAtAKeysStartIsNoPartOfTheName) {
  struct Case {
    const char* what;
    Bytes bytes;
    Lines lines;
  };
  // The literal in the third row is split before "b=2" because 'b' is a hex digit and would
  // otherwise be taken into the \xBF escape. In the last row nothing is left of the name once the
  // mark is gone, and the entry is kept with an empty name.
  const Case cases[] = {
      {"after NULs at the start", {0xFF, 0xFE, 0, 0, 0, 0, 0xFF, 0xFE, 'k', 0, '=', 0, '1', 0}, {u"k=1"}},
      {"after blanks at the start", Utf8(" \xEF\xBB\xBF k=1\n"), {u"k=1"}},
      {"a later key, two marks",
       Utf8("[A]\na=1\n\xEF\xBB\xBF\xEF\xBB\xBF"
            "b=2\n"),
       {u"[A]", u"a=1", u"b=2"}},
      {"a key of a mark alone", Utf8(" \xEF\xBB\xBF=\xC3\xA9\n"), {u"=\u00e9"}},
  };
  for (const Case& c : cases) {
    TMemIniFile ini;
    ini.LoadFromBytes(c.bytes);
    EXPECT_EQ(ini.GetStrings(), c.lines) << c.what;
    TMemIniFile again;
    again.LoadFromBytes(ini.EncodedText());
    EXPECT_EQ(again.EncodedText(), ini.EncodedText()) << c.what;
  }
}

TEST(IniNumbers, IntegersBooleansAndFloatsFromText) {
  struct IntCase {
    const char16_t* text;
    std::int32_t expected;  // 77 is the default
  };
  // Hexadecimal may use all 32 bits, so "$FFFFFFFF" is -1 but the 33 bits of "$100000000" give the
  // default. A minus may stand before the prefix: "-$10" is -16. No row has 77 as its real value.
  const IntCase ints[] = {
      {u"12", 12},          {u"-7", -7},           {u"+3", 3},
      {u"$1F", 31},         {u"0x1f", 31},         {u"0X1F", 31},
      {u"$FFFFFFFF", -1},   {u"-$10", -16},        {u"2147483647", 2147483647},
      {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {u"2147483648", 77},  {u"$100000000", 77},   {u"12abc", 77},
      {u"", 77},            {u"1.5", 77},          {u"$", 77},
      {u"0x", 77},          {u"--1", 77},          {u"true", 77},
  };
  TMemIniFile ini;
  for (const IntCase& c : ints) {
    ini.WriteString(u"n", u"v", c.text);
    EXPECT_EQ(ini.ReadInteger(u"n", u"v", 77), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(ini.ReadInteger(u"n", u"absent", 77), 77);
  ini.WriteString(u"n", u"v", u"9223372036854775807");
  EXPECT_EQ(ini.ReadInt64(u"n", u"v", 0), std::numeric_limits<std::int64_t>::max());
  // The same text is valid for ReadInt64 but outside 32 bits, so ReadInteger returns the default
  // and does not cut the number.
  EXPECT_EQ(ini.ReadInteger(u"n", u"v", 77), 77);

  // A bool is read as an integer where nonzero means true, so even the word "true" is unreadable
  // and yields the default.
  const std::pair<const char16_t*, int> bools[] = {  // 2: the default (true) comes back
      {u"0", 0}, {u"1", 1}, {u"-1", 1}, {u"$0", 0}, {u"true", 2}, {u"", 2}};
  for (const auto& [text, expected] : bools) {
    ini.WriteString(u"b", u"v", text);
    // Reading with both defaults tells the cases apart: for 2 the first call gives true and the
    // second false, while 0 and 1 give the same answer twice.
    EXPECT_EQ(ini.ReadBool(u"b", u"v", true), expected != 0);
    EXPECT_EQ(ini.ReadBool(u"b", u"v", false), expected == 1);
  }

  // Words for infinity and NaN, hexadecimal and overflowing numbers are refused although C's
  // strtod knows such forms, and a decimal comma is not accepted.
  const std::pair<const char16_t*, double> floats[] = {  // -99: the default
      {u"1.5", 1.5},   {u"-2.25e3", -2250}, {u".5", 0.5},  {u"5.", 5},     {u"1E-2", 0.01},
      {u"+4", 4},      {u"1,5", -99},       {u"abc", -99}, {u"inf", -99},  {u"NAN", -99},
      {u"1e", -99},    {u"", -99},          {u"1e999", -99}, {u"0x10", -99}, {u"2e+2", 200},
  };
  for (const auto& [text, expected] : floats) {
    ini.WriteString(u"f", u"v", text);
    EXPECT_EQ(ini.ReadFloat(u"f", u"v", -99), expected);
  }
}

// Plain notation reaches down to 0.00001 here, while FloatToStr in the format tests already writes
// "1E-5"; smaller values take an exponent. A whole number of 15 digits is written out; one of 16
// is rounded to 15 and takes an exponent, as in "1.23456789012346E15".
TEST(IniNumbers, FloatsAreWrittenWithFifteenDigits) {
  const std::pair<double, const char16_t*> cases[] = {
      {0.1, u"0.1"},
      {-2.5, u"-2.5"},
      {100, u"100"},
      {0, u"0"},
      {1e20, u"1E20"},
      {1.5e-7, u"1.5E-7"},
      {0.00001, u"0.00001"},
      {0.000012345, u"0.000012345"},
      {0.0000012345, u"1.2345E-6"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0 * 1000, u"666.666666666667"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
      {std::nan(""), u"NAN"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(TMemIniFile::FloatToText(value), text);
  TMemIniFile ini;
  ini.WriteBool(u"s", u"yes", true);
  ini.WriteBool(u"s", u"no", false);
  EXPECT_EQ(ini.ReadSectionValues(u"s"), (Lines{u"yes=1", u"no=0"}));
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// What follows the bracket decides. In "[v3]=x]" the ']' is followed by '=', so the line is a key
// named "[v3]" even though it also ends in a bracket; "[c1] = b " shows that blanks may stand
// between.
TEST(IniFileKeyLines, AKeyBeginningWithABracketIsAKeyLineNotAHeader) {
  TMemIniFile ini;
  ini.SetStrings({u"[Edit1]", u"[v0]=a", u"[v3]=x]", u"[c1] = b ", u"[Other]", u"k=v"});
  EXPECT_EQ(ini.ReadSectionValues(u"Edit1"), (std::vector<WideString>{u"[v0]=a", u"[v3]=x]", u"[c1]=b"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<WideString>{u"Edit1", u"Other"}));
  EXPECT_EQ(ini.ReadString(u"other", u"K", u""), u"v");
  // A header whose name holds "=" after a bracket stays a header.
  ini.SetStrings({u"[a=b]", u"k=1", u"[x]y]", u"k=2"});
  // Here the '=' lies inside the brackets and no ']' comes before it, so the line is a header.
  EXPECT_EQ(ini.ReadString(u"a=b", u"k", u""), u"1");
  // The name runs to the last ']' of the line, which gives "x]y".
  EXPECT_EQ(ini.ReadString(u"x]y", u"k", u""), u"2");
}

}  // namespace
}  // namespace cv7
