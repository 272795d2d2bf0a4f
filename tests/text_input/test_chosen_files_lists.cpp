// Plain-text lists of chosen texts, the printed table, the value texts, the
// choice between list forms, and safe rewriting of texts as UTF-16.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/my_types.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Names go through UTF-8 on their way to UTF-16, so the expected names in these tests are built in
// the form the chosen set takes them.
WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

// Gives a day on the scale the set uses for its dates, constant included, so whole days can be
// compared with == and no tolerance.
double Day(std::int32_t y, std::int32_t m, std::int32_t d) { return YearMonthDayToJulianAddingConst({y, m, d}); }

// The bytes of a UTF-16 list: the mark FF FE, then each unit low byte first, so u"a" becomes FF FE
// 61 00. A surrogate pair passes through as two units.
Bytes Utf16LE(WideView text) {
  Bytes out{0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

class ChosenListsDisk : public testing::Test {
 protected:
  // Makes the parent folders first, so a name such as "texts/a.txt" works in an empty test folder.
  // The full path comes back for use in lists and expectations.
  fs::path Put(const fs::path& rel, const std::string& content) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    WriteTestFile(p, content);
    return p;
  }
  // The string is built from a range, not from a C string, so zero bytes inside UTF-16 content are
  // kept.
  fs::path PutBytes(const fs::path& rel, const Bytes& content) {
    return Put(rel, std::string(content.begin(), content.end()));
  }
  static Bytes Get(const fs::path& p) { return ReadTestFileBytes(p); }
  // Every file name of the set with its Julian date.
  static std::vector<std::pair<WideString, double>> Contents(const TSharedChosenFilesClass& set) {
    // Pairs name and date in the order of the set, so one comparison checks order, name and date
    // together.
    std::vector<std::pair<WideString, double>> out;
    for (std::int32_t i = 0; i < set.FileCount(); ++i) out.emplace_back(set.FullFilename(i), set.GetFileJulianDate(i));
    return out;
  }
  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from this one.
  TestFolder folder_{"lists"};
  fs::path dir_ = folder_.Path();
};

// --- value texts -----------------------------------------------------------------

TEST(ChosenValueTexts, KindWantedWordsSizeDate) {
  // The kind is a set of bits whose letters come out in a fixed order: A, 8, UB, U, D, Z.
  // Big-endian UTF-16 comes before plain UTF-16, so the two together read UBU, and the two D bits
  // share a single D.
  struct KindCase {
    Byte kind;
    const char16_t* text;
  } kinds[] = {
      {0, u"?"},
      {kind_single_byte, u"A"},
      {kind_utf8, u"8"},
      {kind_utf16, u"U"},
      {kind_utf16_be, u"UB"},
      {kind_d3, u"D"},
      {kind_d4, u"D"},
      {kind_d3 | kind_d4, u"D"},
      {kind_zipped | kind_utf16 | kind_utf16_be | kind_single_byte, u"AUBUZ"},
      {0xFF, u"A8UBUDZ"},
  };
  for (const auto& c : kinds) EXPECT_EQ(KindAsString(c.kind), c.text) << int(c.kind);

  EXPECT_EQ(WantedAsString(fw_not_checked), u"??");
  EXPECT_EQ(WantedAsString(fw_ok), u"OK");
  EXPECT_EQ(WantedAsString(fw_not_found), u"not found");
  // A value outside the known ones reads like a text that has not been checked.
  EXPECT_EQ(WantedAsString(77), u"??");

  EXPECT_EQ(WordsAsString(-1), u"??");
  EXPECT_EQ(WordsAsString(0), u"??");
  EXPECT_EQ(WordsAsString(7), u"7");
  EXPECT_EQ(WordsAsString(1234567), u"1,234,567");
  EXPECT_EQ(SizeAsString(0), u"0");
  EXPECT_EQ(SizeAsString(std::int64_t{5} << 30), u"5,368,709,120");  // past 32 bits
  EXPECT_EQ(SizeAsString(999), u"999");

  EXPECT_EQ(FormatJulianDateAsString(Day(2024, 3, 9), tb_default), u"2024-03-09");
  EXPECT_EQ(FormatJulianDateAsString(Day(2024, 3, 9), tb_year), u"2024");
  // A date of 0 stands for no date and prints as nothing, which gives the empty cell in the
  // printed table further down.
  EXPECT_EQ(FormatJulianDateAsString(0, tb_default), u"");
}

TEST(ChosenValueTexts, DateTexts) {
  // A missing month or day reads as 1, so "2024-03" is 1 March. Two-digit years may fall in either
  // century: 24 gives 2024 and 75 gives 1975. The day is checked against the calendar, so 29
  // February passes in 2024 and fails in 2023.
  struct Case {
    const char16_t* text;
    bool ok;
    double julian;
  } cases[] = {
      {u"2024", true, Day(2024, 1, 1)},
      {u"2024-03", true, Day(2024, 3, 1)},
      {u"2024-03-09", true, Day(2024, 3, 9)},
      {u" 2024/3/9 ", true, Day(2024, 3, 9)},
      {u"2024.12.31", true, Day(2024, 12, 31)},
      {u"3/9/2024", true, Day(2024, 3, 9)},  // the default short date is month first
      {u"3/9/24", true, Day(2024, 3, 9)},
      {u"3/9/75", true, Day(1975, 3, 9)},
      {u"2024-02-29", true, Day(2024, 2, 29)},
      {u"2023-02-29", false, 0},
      {u"2024-13", false, 0},
      {u"2024-00-10", false, 0},
      {u"0000", false, 0},
      {u"3/9", false, 0},
      {u"2024-03-09-01", false, 0},
      {u"2024-", false, 0},
      {u"2024--03", false, 0},
      {u"March 2024", false, 0},
      {u"99999999999", false, 0},
      {u"", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects as a date. After a refused text it must still be -1, which
    // shows that a failure leaves the caller's variable alone.
    double j = -1;
    EXPECT_EQ(DateTextToJulian(c.text, j), c.ok) << Utf16ToUtf8(c.text);
    EXPECT_EQ(j, c.ok ? c.julian : -1) << Utf16ToUtf8(c.text);
  }
}

// --- plain-text lists ---------------------------------------------------------------

TEST_F(ChosenListsDisk, PlainTextListTakesFilesDatesAndAddsTheNote) {
  const fs::path a = Put("texts/a.txt", "alpha");
  const fs::path b = Put("texts/b.txt", "beta");
  const fs::path c = Put("texts/c.txt", "gamma!");
  const fs::path d = Put("texts/d.txt", "delta!!");
  Put("texts/empty.txt", "");
  auto n = [](const fs::path& p) { return p.string(); };
  // Tabs and line ends both separate items, and a date text stays in force for later lines until
  // another replaces it. An item that names no file becomes the date text, so missing.txt
  // displaces 2001-05-06, then 1999 displaces that, and "not a date" is what the last line is left
  // with.
  const std::string list =
      n(a) + "\t2001-05-06\r\n"                   // the date may follow the file
      + "\r\n   \r\n"                             // blank lines
      + "texts/b.txt\n"                             // relative to the list; the date stays
      + n(dir_ / "texts" / "missing.txt") + "\n"    // no file: taken as the date text
      + "1999\t" + n(c) + "\ttexts/d.txt\n"         // the last file wins
      + "not a date\t" + n(a) + "\n"               // already chosen
      + "texts/empty.txt\n"                         // no bytes
      + n(c) + "\n";                                // the date text reads as no date
  const fs::path list_path = Put("list.txt", list);

  TCVFileDetails set(false, tool_concordance);
  EXPECT_EQ(set.ReadChosenFromFile(W(list_path)), tvl_txt);
  const auto got = Contents(set);
  ASSERT_EQ(got.size(), 4u);
  // The date stands after the file on its line and still applies to it, so a line is taken as a
  // whole before its file is added.
  EXPECT_EQ(got[0], std::make_pair(W(a), Day(2001, 5, 6)));
  EXPECT_EQ(got[1], std::make_pair(W(b), Day(2001, 5, 6)));
  // On the line with both c.txt and d.txt the later name is the one added. c.txt enters only
  // through the last line, which puts it fourth.
  EXPECT_EQ(got[2], std::make_pair(W(d), Day(1999, 1, 1)));
  // A date text that reads as no date leaves the date of the last write.
  EXPECT_EQ(got[3].first, W(c));
  EXPECT_EQ(got[3].second, DateTimeToJulianAddingConst(set.Files().Items(3).data.file_datetime));
  // The file was written moments ago, so its date must be recent; this catches a zero or badly
  // converted date that the comparison above would let through.
  EXPECT_GT(got[3].second, Day(2020, 1, 1));
  const auto& rec = set.Files().Items(1).data;
  // "beta" is 4 bytes. The size comes from the disk, while the words stay at -1 because reading a
  // list does not count them.
  EXPECT_EQ(rec.size_bytes, 4);
  EXPECT_EQ(rec.words, -1);
  // The four files share one folder, which is entered once, although some were named by full path
  // and some relative to the list.
  EXPECT_EQ(set.FolderCount(), 1);
  EXPECT_EQ(set.Notes().Items(), (std::vector<WideString>{u"4 text files loaded from " + W(list_path)}));
}

TEST_F(ChosenListsDisk, PlainTextListOfThreeWithOneMissing) {
  const fs::path a = Put("a.txt", "aa");
  const fs::path b = Put("b.txt", "bb");
  // This list differs from the first in three ways: it is UTF-16 with a mark, its extension is in
  // capitals, and its last line has no line end. All three must still be accepted.
  const fs::path list = PutBytes("three.TXT", Utf16LE(W(a) + u"\r\n" + W(dir_ / "gone.txt") + u"\r\n" + W(b)));
  TCVFileDetails set(false, 0);
  set.AddedAFile(TChosenFile_BaseRec{}, u"/old");  // cleared by the read
  EXPECT_EQ(set.ReadChosenFromFile(W(list)), tvl_txt);
  EXPECT_EQ(set.FileCount(), 2);
  EXPECT_EQ(set.FolderCount(), 1);
  // Adding a file by hand left no note, or the read cleared it: only the note of the read is
  // there, and it counts the two files found, not the three named.
  ASSERT_EQ(set.Notes().Count(), 1);
  EXPECT_EQ(set.Notes().Items()[0], u"2 text files loaded from " + W(list));
}

TEST_F(ChosenListsDisk, PlainTextListsThatGiveNothing) {
  Put("only_missing.txt", "/no/such/file.txt\n2020\n");
  Put("empty_list.txt", "");
  // A list that exists leaves a note even when it yields no text, so the result is tvl_failed with
  // one note. A list that is absent fails without a note.
  struct Case {
    const char* name;
    bool note;
  } cases[] = {{"only_missing.txt", true}, {"empty_list.txt", true}, {"absent.txt", false}};
  for (const auto& c : cases) {
    TCVFileDetails set(false, 0);
    EXPECT_EQ(set.ReadChosenFromFile(W(dir_ / c.name)), tvl_failed) << c.name;
    EXPECT_EQ(set.FileCount(), 0) << c.name;
    EXPECT_EQ(set.Notes().Count(), c.note ? 1 : 0) << c.name;
  }
}

TEST_F(ChosenListsDisk, WrittenListGoldenBytesAndReadBack) {
  const fs::path a = Put("x/a.txt", "aaa");
  const fs::path zip = dir_ / "set.zip";
  // The zipped text holds two bytes, which is the size expected when the list is read back.
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"in/z.txt", Bytes{'z', 'z'}));
  TCVFileDetails set(false, 0);
  ASSERT_TRUE(set.ToolAddAFile(W(a)));
  ASSERT_TRUE(set.ToolAddAFile(ZipFileFullFileName(W(zip), u"in/z.txt")));
  const fs::path out = dir_ / "out.txt";
  // An older file of the same name is already there. The exact comparison of bytes below fails if
  // any of it survives or if the new list is appended.
  Put("out.txt", "an older list");
  ASSERT_TRUE(set.WriteAllChosenToFileAsPlainText(W(out)));
  const WideString zname = ZipFileFullFileName(W(zip), u"in/z.txt");
  // The form is fixed to the byte: UTF-16 little-endian with a mark, one full name per line, and
  // CR LF after the last name too.
  EXPECT_EQ(Get(out), Utf16LE(W(a) + u"\r\n" + zname + u"\r\n"));

  TCVFileDetails back(false, 0);
  ASSERT_EQ(back.ReadChosenFromFile(W(out)), tvl_txt);
  ASSERT_EQ(back.FileCount(), 2);
  EXPECT_EQ(back.FullFilename(0), W(a));
  EXPECT_EQ(back.FullFilename(1), zname);
  // The list holds names alone, so the entry number and size must be found again by looking into
  // the archive. Entry numbers start at 1.
  EXPECT_EQ(back.Files().Items(1).data.zip_entry_number, 1);
  EXPECT_EQ(back.Files().Items(1).data.size_bytes, 2);

  // A list that cannot be written leaves false, not a half-written file.
  EXPECT_FALSE(set.WriteAllChosenToFileAsPlainText(W(dir_ / "no_folder" / "out.txt")));
  // The failed write must not create the missing folder either.
  EXPECT_FALSE(fs::exists(dir_ / "no_folder"));
}

// --- choosing the list form ---------------------------------------------------------------

TEST_F(ChosenListsDisk, ExchangeFilesAndOtherToolsFiles) {
  const fs::path a = Put("a.txt", "aaa");
  TCVFileDetails set(false, 0);
  ASSERT_TRUE(set.ToolAddAFile(W(a)));
  ASSERT_TRUE(set.SaveAllChosenToFile(W(dir_ / "set.chosen_texts")));

  // The check record of another tool's saved list: its signature, its list
  // name, the rest as in a chosen-texts file.
  TMemoryStream good;
  ASSERT_TRUE(set.SaveToStream(good));
  // A copy of a valid saved set, so that just the fields changed below can be the reason for a
  // refusal.
  Bytes other = good.Bytes();
  const std::int32_t sig = CurrentSignature(tool_wordlist);
  // The signature fills the first four bytes, lowest byte first: shifts of 0, 8, 16 and 24 bits
  // write bytes 0 to 3.
  for (int i = 0; i < 4; ++i) other[static_cast<std::size_t>(i)] = static_cast<Byte>(std::uint32_t(sig) >> (8 * i));
  const AnsiString name = list_signature32(lt_word_list);
  // The list name is a length byte at 16 with its characters from 17. All 41 bytes up to 56 are
  // cleared first, so nothing of the former name remains behind a shorter one.
  std::fill(other.begin() + 16, other.begin() + 57, 0);
  other[16] = static_cast<Byte>(name.size());
  std::copy(name.begin(), name.end(), other.begin() + 17);
  PutBytes("words.lst", other);
  // Right signature, another tool's text.
  Bytes wrong_text = good.Bytes();
  // The signature is left as it was and just the name is changed, so this file passes the first
  // check and must be stopped by the second.
  std::fill(wrong_text.begin() + 16, wrong_text.begin() + 57, 0);
  wrong_text[16] = static_cast<Byte>(name.size());
  std::copy(name.begin(), name.end(), wrong_text.begin() + 17);
  PutBytes("mixed.chosen_texts", wrong_text);
  Put("plain.dat", a.string());

  struct Case {
    const char* file;
    TVLFileReadMode mode;
    std::int32_t files;
  } cases[] = {
      {"set.chosen_texts", tvl_CV_Format, 1},
      {"words.lst", tvl_failed, 0},
      {"mixed.chosen_texts", tvl_failed, 0},
      {"plain.dat", tvl_failed, 0},  // a list of names needs the .txt extension
      {"absent.chosen_texts", tvl_failed, 0},
  };
  for (const auto& c : cases) {
    TCVFileDetails target(false, 0);
    // Gives each target an old entry. The failing cases expect 0 files, so a failed read must
    // clear the set as well and not leave the former choice standing.
    target.AddedAFile(TChosenFile_BaseRec{}, u"/old");
    EXPECT_EQ(target.ReadChosenFromFile(W(dir_ / c.file)), c.mode) << c.file;
    EXPECT_EQ(target.FileCount(), c.files) << c.file;
  }
}

// --- printing ---------------------------------------------------------------------------------

TEST(ChosenPrint, TableLinesColumnsAndPages) {
  TCVFileDetails set(false, 0);
  auto rec = [](WideView name, std::int64_t size, std::int32_t words, Byte kind, double julian, Byte wanted) {
    TChosenFile_BaseRec r;
    // No folder number is known yet; the folder is the path passed to AddedAFile beside the
    // record.
    r.folder_number = -1;
    r.short_filename = WideString(name);
    r.size_bytes = size;
    r.words = words;
    r.contents_kind = kind;
    r.julian_date = julian;
    r.wanted = wanted;
    return r;
  };
  set.AddedAFile(rec(u"a.txt", 1234, 200, kind_utf8, Day(2024, 3, 9), fw_ok), u"/c");
  // Has every unknown at once: no word count, no kind and no date, with a size that needs more
  // than 32 bits.
  set.AddedAFile(rec(u"b.txt", std::int64_t{5} << 30, -1, 0, 0, fw_not_found), u"/c");
  set.AddedAFile(rec(u"c.txt", 7, 0, kind_utf16 | kind_zipped, Day(1999, 1, 1), fw_not_checked), u"/d");

  // A page 100 x 100 mm at 72 pixels per inch: 283 x 283 pixels, margins of
  // 28, 10-point lines 12 pixels high, so the area inside the margins takes
  // 18 lines.
  TCVPrinter_rec printer;
  // 100 mm is 100 / 25.4 * 72 = 283.46 pixels, cut to 283. A tenth of that is the margin of 28,
  // which leaves 283 - 28 = 255 as the far edge.
  SetPrinterPageGeometry(printer, 100, 100, 72, 96);
  const TChosenPrintout p = set.Print(u"Serif", 4, tool_concordance, printer);
  EXPECT_EQ(p.font_size, 8);  // at least 8 points
  EXPECT_EQ(p.font_name, u"Serif");
  EXPECT_EQ(p.page, (TPrintRect{0, 0, 283, 283}));
  EXPECT_EQ(p.margins, (TPrintRect{28, 28, 255, 255}));
  // 8 * 1.2 is 9.6, rounded up to a whole pixel.
  EXPECT_EQ(p.line_height, 10);  // 8 pt at 72 ppi, 1.2 em
  // Cells are joined by tabs and lines end in CR LF. A missing date leaves an empty cell between
  // two tabs, so the columns stay in step.
  EXPECT_EQ(p.AsText(),
            u"Concordance text files\r\n"
            u"File name\tSize\tWords\tUnicode\tDate\tWanted\r\n"
            u"/c/a.txt\t1,234\t200\t8\t2024-03-09\tOK\r\n"
            u"/c/b.txt\t5,368,709,120\t??\t?\t\tnot found\r\n"
            u"/d/c.txt\t7\t??\tUZ\t1999-01-01\t??\r\n");
  ASSERT_EQ(p.pages.size(), 1u);
  const auto& lines = p.pages[0];
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].bold);
  EXPECT_TRUE(lines[1].bold);
  EXPECT_FALSE(lines[2].bold);
  EXPECT_EQ(lines[0].top, 28);
  EXPECT_EQ(lines[4].top, 28 + 4 * 10);
  const auto& cells = lines[2].cells;
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0].x, 28);
  EXPECT_FALSE(cells[0].right_aligned);
  // Counted from the whole page width of 283 and cut to whole pixels: 141 is half, and each later
  // edge adds tenths of 283 to it. The last is 141 + 113 = 254, still inside the margin at 255.
  const std::int32_t edges[] = {141, 169, 197, 225, 254};  // half the width, then tenths
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(cells[static_cast<std::size_t>(k + 1)].x, edges[k]) << k;
    // In these columns x is the right edge that the text runs up to; in the name column it is the
    // left edge.
    EXPECT_TRUE(cells[static_cast<std::size_t>(k + 1)].right_aligned);
  }

  // A bigger font: 40 points are 48 pixels, so 4 lines fit inside the margins
  // and the fifth (which would end at 28 + 5 * 48 = 268 > 255) starts a new
  // page at the top.
  const TChosenPrintout big = set.Print(u"Serif", 40, tool_wordlist, printer);
  ASSERT_EQ(big.pages.size(), 2u);
  EXPECT_EQ(big.pages[0].size(), 4u);
  ASSERT_EQ(big.pages[1].size(), 1u);
  EXPECT_EQ(big.pages[1][0].top, 28);
  EXPECT_EQ(big.pages[1][0].cells[0].text, u"/d/c.txt");
  // A page break shows in the text as a form feed directly before the first cell of the new page.
  EXPECT_EQ(big.AsText().find(u'\f'), big.AsText().find(u"/d/c.txt") - 1);

  // Without page geometry an A4 page at 300 pixels per inch stands in.
  const TChosenPrintout a4 = set.Print(u"Serif", 10, tool_concordance);
  EXPECT_EQ(a4.page, (TPrintRect{0, 0, 2480, 3508}));
  EXPECT_EQ(a4.line_height, 50);
  EXPECT_EQ(a4.AsText(), p.AsText());
}

// --- rewriting texts as UTF-16 ------------------------------------------------------------------

TEST_F(ChosenListsDisk, ConversionToUtf16ReplacesEachFileWhole) {
  const fs::path t = Put("t.txt", "caf\xC3\xA9");
  const fs::path old_link = dir_ / "old_link";
  fs::create_hard_link(t, old_link);  // still names the old content after a replacement
  TSharedChosenFilesClass set(false, 0);
  ASSERT_TRUE(set.ToolAddAFile(W(t)));
  // The conversion goes by the kind recorded in the set, so the text is marked as UTF-8 first.
  set.SetFileKind(0, kind_utf8);
  set.ConvertUTF8sToUnicode(1252);
  // The two bytes C3 A9 become the one unit E9 00. The link below still shows the old bytes, so
  // the new content went into a new file that took over the name and was not written over the old
  // one.
  EXPECT_EQ(Get(t), (Bytes{0xFF, 0xFE, 'c', 0, 'a', 0, 'f', 0, 0xE9, 0}));
  EXPECT_EQ(Get(old_link), (Bytes{'c', 'a', 'f', 0xC3, 0xA9}));
  // Nothing is left behind beside the text.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old_link", "t.txt"}));
}

TEST_F(ChosenListsDisk, ConversionThatCannotWriteLeavesTheTextAndItsKind) {
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  const fs::path t = Put("ro/t.txt", "caf\xC3\xA9");
  TSharedChosenFilesClass set(false, 0);
  ASSERT_TRUE(set.ToolAddAFile(W(t)));
  set.SetFileKind(0, kind_utf8);
  // The text can still be opened and read, but no file can be created or renamed in the folder, so
  // the replacement has to fail.
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  set.ConvertUTF8sToUnicode(1252);
  // Writing is allowed again before the checks, since the entries of the folder could not be
  // deleted otherwise.
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
  EXPECT_EQ(Get(t), (Bytes{'c', 'a', 'f', 0xC3, 0xA9}));
  EXPECT_EQ(set.GetFileKind(0), kind_utf8);
  // The record must go on describing the file on disk: five bytes of UTF-8, where the converted
  // text would have ten.
  EXPECT_EQ(set.Files().Items(0).data.size_bytes, 5);
}

}  // namespace
}  // namespace cv7
