/*
 * Checks the set of chosen texts in three ways: with records built in memory, with sets written to
 * and read from a byte stream, and with real files, folders and zip archives on disk. Most tests
 * fill a set, call one operation, then look at the file list, the folder table and the byte total
 * together, since those must agree after each change. The set also keeps an index of the files it
 * holds, which is probed after deletes, sorts, reads and conversions. The stream tests patch saved
 * bytes at fixed offsets, so they depend on the layout spelled out in GoldenBytes. Some disk tests
 * change settings that outlive a set, such as the temporary folder, the log file and the inflate
 * cap, and put them back before they end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/include/cv7_api.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "tests/platform/test_zip_archive_bomb.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The path's narrow string is taken to be UTF-8, so a name such as "\xc3\xa9.txt" reaches the set
// as the one UTF-16 unit U+00E9 followed by ".txt".
WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

// A record as the library interface builds one.
TChosenFile_BaseRec Rec(WideView name, std::int64_t size, std::int32_t words = -1, Byte wanted = 0,
                        double julian = 0, Byte kind = 0) {
  TChosenFile_BaseRec r;
  // No folder yet: the folder is passed beside the record, and the set gives the number when it
  // adds the file, 0 for the first folder and 1 for the next new one.
  r.folder_number = -1;
  r.short_filename = WideString(name);
  r.size_bytes = size;
  r.words = words;
  r.wanted = wanted;
  r.julian_date = julian;
  r.contents_kind = kind;
  return r;
}

// Reads the list in its present order, so the same helper shows the order of adding, of a folder
// walk or of a sort. Folders are left out, so files of one name in different folders look alike
// here.
std::vector<WideString> Names(const TSharedChosenFilesClass& set) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < set.FileCount(); ++i) out.push_back(set.Files().Items(i).data.short_filename);
  return out;
}

// GoogleTest builds a new fixture object for each test, so the folder is set up anew each time and
// a test must put every file it needs there itself.
class ChosenFilesDisk : public testing::Test {
 protected:
  // Makes the parent folders first, so "A/sub/d.txt" works in an empty test folder. The path must
  // be relative: joining an absolute one would replace dir_ altogether. Returns the full path,
  // ready for W().
  fs::path Put(const fs::path& rel, const std::string& content) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    WriteTestFile(p, content);
    return p;
  }
  static Bytes Get(const fs::path& p) { return ReadTestFileBytes(p); }
  // Takes the bytes as they are, with no terminating zero, so that B("zipped") has six.
  static Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
  // Must stay above dir_, which is initialised from it; members are built in the order they are
  // declared.
  TestFolder folder_{"chosen"};
  fs::path dir_ = folder_.Path();
};

// --- adding -------------------------------------------------------------------

TEST_F(ChosenFilesDisk, AddingByPath) {
  fs::path a = Put("a.txt", "hello");
  Put("empty.txt", "");
  TSharedChosenFilesClass set(false, 0);
  struct Case {
    fs::path path;
    bool added;
  } cases[] = {
      {a, true},
      {a, false},                       // same file again
      {dir_ / "." / "a.txt", false},    // the same file by another spelling
      {dir_ / "empty.txt", false},      // zero bytes
      {dir_ / "missing.txt", false},
      {dir_, false},                    // a folder
  };
  // The rows share one set and run in order: the second and third are refused because the first
  // has already put a.txt in.
  for (const auto& c : cases) EXPECT_EQ(set.ToolAddAFile(W(c.path)), c.added) << c.path;
  ASSERT_EQ(set.FileCount(), 1);
  auto d = set.GetFullFileDetails(0);
  EXPECT_EQ(d.short_filename, u"a.txt");
  EXPECT_EQ(d.folder_path, W(dir_));
  EXPECT_EQ(d.size_bytes, 5);
  // Adding does not count words; -1 is the value left for a text whose words are not known.
  EXPECT_EQ(d.words, -1);
  // 0 means a plain file, as entries inside a zip are numbered from 1.
  EXPECT_EQ(d.zip_entry_number, 0);
  // The date has to be taken from the file on disk; a field left at 0 would fail here.
  EXPECT_GT(d.julian_date, 2415018.5);
  EXPECT_NE(d.jump_to_list, nullptr);
  EXPECT_EQ(set.FullFilename(0), W(a));
  EXPECT_EQ(set.TotalBytes(), 5);
}

// The first constructor argument narrows which extensions are taken. The spelling "CVpreparsed" is
// refused either way, but "cvpreparsed" gets in when the set is not restricted. A restricted set
// still takes html in both cases tried, names with no extension and short ones such as tx, txt and
// doc, while docx and cvenc are turned away.
TEST(ChosenFiles, ExtensionRules) {
  struct Case {
    const char16_t* name;
    bool restricted;
    bool added;
    bool encrypted;
  } cases[] = {
      {u"a.CVpreparsed", false, false, false}, {u"a.CVpreparsed", true, false, false},
      {u"a.cvpreparsed", false, true, false},  {u"a.cvpreparsed", true, false, false},
      {u"a.html", true, true, false},          {u"a.HTML", true, true, false},
      {u"a.CVencrypted", true, true, true},    {u"a.cvencrypted", false, true, true},
      {u"a.docx", true, false, false},         {u"a.docx", false, true, false},
      {u"a.doc", true, true, false},           {u"a.tx", true, true, false},
      {u"a.txt", true, true, false},           {u"noext", true, true, false},
      {u"a.cvenc", true, false, false},
  };
  for (const auto& c : cases) {
    // A new set for each row, so that no row can be refused as a duplicate and an added file is
    // found at index 0.
    TSharedChosenFilesClass set(c.restricted, 0);
    EXPECT_EQ(set.AddedAFile(Rec(c.name, 10), u"/f"), c.added) << Utf16ToUtf8(c.name);
    if (c.added) {
      // Rec leaves the encrypted flag alone, so a true value here was set by the add, from the
      // extension in either spelling.
      EXPECT_EQ(set.Files().Items(0).data.encrypted, c.encrypted) << Utf16ToUtf8(c.name);
    }
  }
}

TEST(ChosenFiles, DuplicateKeyUsesSixtyFourBitSizesAndExactNames) {
  TSharedChosenFilesClass set(false, 0);
  // The low 32 bits of this size are exactly 5, so a key that cut sizes to 32 bits would take it
  // for the first file and refuse it.
  const std::int64_t big = (std::int64_t{1} << 32) + 5;
  EXPECT_TRUE(set.AddIfNotInAlready(Rec(u"a.txt", 5), u"/f"));
  EXPECT_TRUE(set.AddIfNotInAlready(Rec(u"a.txt", big), u"/f"));   // 4 GiB + 5 is not 5
  EXPECT_TRUE(set.AddIfNotInAlready(Rec(u"A.txt", 5), u"/f"));     // names are exact
  EXPECT_TRUE(set.AddIfNotInAlready(Rec(u"a.txt", 5), u"/F"));     // so are folders
  EXPECT_FALSE(set.AddIfNotInAlready(Rec(u"a.txt", big), u"/f"));
  // The answer is the position in the list: this file was added second, so it is at 1, and the one
  // in "/F" was added fourth, so it is at 3.
  EXPECT_EQ(set.FileIndex(big, u"/f", u"a.txt"), 1);
  EXPECT_EQ(set.FileIndex(5, u"/F", u"a.txt"), 3);
  EXPECT_EQ(set.FileIndex(6, u"/f", u"a.txt"), -1);
  // Four files but two folders: "/f" took number 0 and is shared by three files, "/F" took number
  // 1.
  EXPECT_EQ(set.FolderIndex(u"/F"), 1);
  EXPECT_EQ(set.FolderIndex(u"/g"), -1);
  // Three files of 5 bytes and the big one; the refused add must not be counted.
  EXPECT_EQ(set.TotalBytes(), 15 + big);
  // After a deletion the same file may come back.
  set.Delete(1);
  // Delete has to take the file out of the index as well as the list, or the add below would be
  // refused.
  EXPECT_EQ(set.FileIndex(big, u"/f", u"a.txt"), -1);
  EXPECT_TRUE(set.AddIfNotInAlready(Rec(u"a.txt", big), u"/f"));
}

// --- details, folders, setters ---------------------------------------------------

TEST(ChosenFiles, DetailsAndFolderFlags) {
  int errors = 0;
  // The third argument is called when details are asked for an index that is not in the list; here
  // it just counts the calls.
  TSharedChosenFilesClass set(false, 0, [&](TSharedChosenFilesClass&) { ++errors; });
  set.AddedAFile(Rec(u"1.txt", 1), u"/A");
  set.AddedAFile(Rec(u"2.txt", 2), u"/A");
  set.AddedAFile(Rec(u"3.txt", 3), u"/B");
  struct Case {
    std::int32_t index;
    bool starting, finishing;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  for (const auto& c : cases) {
    // The call also sets two public fields on the set, saying whether this file is the first or
    // the last of a run in one folder. They describe the latest call, so they must be read before
    // the next one. The third file is alone in "/B" and is therefore both.
    auto d = set.GetFullFileDetails(c.index);
    EXPECT_EQ(set.starting_a_folder, c.starting) << c.index;
    EXPECT_EQ(set.finishing_a_folder, c.finishing) << c.index;
    EXPECT_EQ(d.folder_number, c.index < 2 ? 0 : 1);
  }
  EXPECT_EQ(set.FolderName(2), u"/B");
  EXPECT_EQ(set.FullFilename(2), u"/B/3.txt");

  // One past the last index, here 3. The callback runs once and an empty record comes back, whose
  // jump list pointer is null, so a caller has to test it before use.
  auto d = set.GetFullFileDetails(set.FileCount());
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(d.size_bytes, 0);
  EXPECT_TRUE(d.short_filename.empty());
  EXPECT_TRUE(d.folder_path.empty());
  EXPECT_EQ(d.jump_to_list, nullptr);
}

TEST(ChosenFiles, SettersPastTheEndDoNothing) {
  TSharedChosenFilesClass set(false, 0);
  // The date is not 0, so the 0.0 expected for a bad index cannot have come from this file.
  set.AddedAFile(Rec(u"1.txt", 1, -1, 0, 2451545.0), u"/A");
  // Covers below the range, the first index past the end (the count is 1) and one far beyond it.
  for (std::int32_t i : {-1, 1, 1000}) {
    set.SetFileWords(i, 9);
    set.SetFileWanted(i, 2);
    set.SetFileKind(i, 4);
    set.SetFileHits(i, 9);
    set.Delete(i);
    EXPECT_EQ(set.GetFileJulianDate(i), 0.0);
    EXPECT_EQ(set.GetFileKind(i), 0);
  }
  // A reference to the record inside the set, not a copy: the checks after the valid setters below
  // see the new values through it.
  const auto& d = set.Files().Items(0).data;
  EXPECT_EQ(set.FileCount(), 1);
  EXPECT_EQ(d.words, -1);
  EXPECT_EQ(d.wanted, 0);
  EXPECT_EQ(d.contents_kind, 0);
  EXPECT_EQ(d.hits, 0);

  set.SetFileWords(0, 9);
  set.SetFileWanted(0, fw_ok);
  set.SetFileKind(0, kind_utf8);
  set.SetFileHits(0, 4);
  EXPECT_EQ(d.words, 9);
  EXPECT_EQ(d.wanted, fw_ok);
  EXPECT_EQ(set.GetFileKind(0), kind_utf8);
  EXPECT_EQ(d.hits, 4);
  EXPECT_EQ(set.GetFileJulianDate(0), 2451545.0);
}

TEST(ChosenFiles, ByteDivisionsFollowTheFilesPresent) {
  TSharedChosenFilesClass set(false, 0);
  set.AddedAFile(Rec(u"1.txt", 60), u"/A");
  set.AddedAFile(Rec(u"2.txt", 40), u"/A");
  set.AddedAFile(Rec(u"3.txt", 100), u"/A");
  EXPECT_EQ(set.TotalBytes(), 200);
  // Each value is a running end point, i * total / parts: 200 bytes in four parts end at 50, 100,
  // 150 and 200. They follow from the byte total alone, so the file sizes 60, 40 and 100 do not
  // show.
  EXPECT_EQ(set.ComputedByteDivisions(4), (std::vector<std::int64_t>{50, 100, 150, 200}));
  set.Delete(2);
  EXPECT_EQ(set.TotalBytes(), 100);
  EXPECT_EQ(set.ComputedByteDivisions(4), (std::vector<std::int64_t>{25, 50, 75, 100}));
  // Each end point is rounded down from the whole product: 100/3 is 33, 200/3 is 66, 300/3 is 100.
  // Adding 33 three times would stop at 99 and leave a byte outside the last part.
  EXPECT_EQ(set.ComputedByteDivisions(3), (std::vector<std::int64_t>{33, 66, 100}));
  // Zero parts must give an empty list and not a division by zero.
  EXPECT_TRUE(set.ComputedByteDivisions(0).empty());
  set.ClearThem();
  EXPECT_EQ(set.TotalBytes(), 0);
  // Clearing drops the folder table too, so numbering starts again at 0 for the next file.
  EXPECT_EQ(set.FolderCount(), 0);
}

TEST(ChosenFiles, SuggestedFilename) {
  TSharedChosenFilesClass one(false, 0);
  one.AddedAFile(Rec(u"x.txt", 1), u"/data/A");
  // One file gives its own name without the extension; several give the last part of each folder,
  // joined with a plus sign.
  EXPECT_EQ(one.SuggestedFilename(), u"x");
  TSharedChosenFilesClass many(false, 0);
  many.AddedAFile(Rec(u"x.txt", 1), u"/data/A");
  many.AddedAFile(Rec(u"y.txt", 1), u"/data/B");
  EXPECT_EQ(many.SuggestedFilename(), u"texts in A+B");
}

TEST(ChosenFiles, CopyFromReindexesFolders) {
  TSharedChosenFilesClass from(false, 0), to(false, 0);
  from.AddedAFile(Rec(u"1.txt", 1), u"/A");
  from.AddedAFile(Rec(u"2.txt", 2), u"/B");
  to.AddedAFile(Rec(u"0.txt", 5), u"/B");
  // Copying appends to what is there, and each folder is looked up again in the receiving set.
  // "/B" is folder 1 in the source but already folder 0 here, so copying the numbers as they stand
  // would move the files to the wrong folders.
  to.CopyFrom(from);
  ASSERT_EQ(to.FileCount(), 3);
  EXPECT_EQ(to.FullFilename(1), u"/A/1.txt");
  EXPECT_EQ(to.FullFilename(2), u"/B/2.txt");
  EXPECT_EQ(to.Files().Items(2).data.folder_number, 0);
  // Each set needs a jump list of its own; with a shared one, a change in one set would show in
  // the other.
  EXPECT_NE(to.Files().Items(1).data.jump_to_list, from.Files().Items(0).data.jump_to_list);
  EXPECT_EQ(to.TotalBytes(), 8);
}

// --- sorting and duplicates --------------------------------------------------------

class ChosenFilesSort : public testing::Test {
 protected:
  // The values are picked so that the orders can be told from the order of adding, b, C, a. Words
  // give b, a, C; wanted gives a, C, b; size, date and kind all give C, a, b. The names all end in
  // .txt, so the sort by kind has to use the stored kind and not the extension. "/F1" is added
  // first and becomes folder 0.
  void SetUp() override {
    // name, size, words, wanted, julian, kind, folder
    set_.AddedAFile(Rec(u"b.txt", 30, 7, 2, 2451546.0, 4), u"/F1");
    set_.AddedAFile(Rec(u"C.txt", 10, 9, 1, 2451544.0, 1), u"/F0");
    set_.AddedAFile(Rec(u"a.txt", 20, 8, 0, 2451545.0, 2), u"/F1");
  }
  TSharedChosenFilesClass set_{false, 0};
};

TEST_F(ChosenFilesSort, EachSortKind) {
  using V = std::vector<WideString>;
  struct Case {
    TChosenFileSort_type key;
    bool ascending;
    V order;
  } cases[] = {
      {chosen_nome_arquivo, true, {u"a.txt", u"b.txt", u"C.txt"}},  // case ignored
      {chosen_nome_arquivo, false, {u"C.txt", u"b.txt", u"a.txt"}},
      {chosen_tamanho, true, {u"C.txt", u"a.txt", u"b.txt"}},
      {chosen_tamanho, false, {u"b.txt", u"a.txt", u"C.txt"}},
      {chosen_palavras, true, {u"b.txt", u"a.txt", u"C.txt"}},
      {chosen_tipo_de_arquivo, true, {u"C.txt", u"a.txt", u"b.txt"}},
      {chosen_data_textual, true, {u"C.txt", u"a.txt", u"b.txt"}},
      {chosen_whether_unwanted, true, {u"a.txt", u"C.txt", u"b.txt"}},
  };
  for (const auto& c : cases) {
    // Two keys are packed in one number: the main one in the low byte and the second, which
    // settles ties, in the next byte. MainSort gives back the low one.
    set_.SetSortTo(c.key | (chosen_nome_arquivo << 8));
    set_.DoASort(c.ascending);
    EXPECT_EQ(Names(set_), c.order) << int(c.key) << " " << c.ascending;
    EXPECT_TRUE(set_.Has_Sorted);
    EXPECT_FALSE(set_.Sorting);
  }
  // Folder first, then the second key within each folder.
  set_.SetSortTo(chosen_caminho | (chosen_tamanho << 8));
  // Folders sort by number, not by name: "/F1" is folder 0 and comes before "/F0", which is folder
  // 1. Within "/F1" the sizes 20 and 30 put a.txt before b.txt; the word counts 8 and 7 below turn
  // them round.
  set_.DoASort(true);
  EXPECT_EQ(Names(set_), (V{u"a.txt", u"b.txt", u"C.txt"}));
  set_.SetSortTo(chosen_caminho | (chosen_palavras << 8));
  set_.DoASort(true);
  EXPECT_EQ(Names(set_), (V{u"b.txt", u"a.txt", u"C.txt"}));
  // Sorting never changes what a folder number means.
  EXPECT_EQ(set_.FullFilename(2), u"/F0/C.txt");
}

TEST_F(ChosenFilesSort, RandomOrderIsAPermutation) {
  set_.SetSortTo(chosen_randomico);
  set_.DoASort(true);
  // The order cannot be foretold, so the names are put in code unit order and compared, which
  // shows that none was lost or repeated. Capital C sorts before the small letters here, unlike in
  // the set's own name sort.
  auto names = Names(set_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WideString>{u"C.txt", u"a.txt", u"b.txt"}));

  TSharedChosenFilesClass one(false, 0);
  one.AddedAFile(Rec(u"x.txt", 1), u"/A");
  one.SetSortTo(chosen_randomico);
  one.DoASort(true);
  // A single file leaves nothing to shuffle, so the set does not report itself as sorted.
  EXPECT_FALSE(one.Has_Sorted);
  EXPECT_EQ(Names(one), (std::vector<WideString>{u"x.txt"}));
}

TEST(ChosenFiles, Duplicates) {
  TSharedChosenFilesClass set(false, 0);
  // Adds a file time to a record, as the time is what tells the two duplicate checks below apart.
  auto at = [](WideView name, std::int64_t size, double time) {
    TChosenFile_BaseRec r = Rec(name, size);
    r.file_datetime = time;
    return r;
  };
  // AddedAFile does not refuse a file whose name, size and folder are already in the set, which is
  // how the repeated entries get in; AddIfNotInAlready is the one that checks.
  set.AddedAFile(at(u"a.txt", 10, 1.0), u"/A");
  set.AddedAFile(at(u"b.txt", 20, 1.0), u"/A");
  set.AddedAFile(at(u"a.txt", 10, 1.0), u"/A");  // exact copy
  set.AddedAFile(at(u"a.txt", 10, 2.0), u"/A");  // same name and size, other time
  set.AddedAFile(at(u"a.txt", 10, 1.0), u"/B");  // other folder
  set.SetSortTo(chosen_nome_arquivo | (chosen_caminho << 8));
  set.CheckDuplicates();
  // Name, size, folder and time must all be equal for a file to go, so one of five is dropped and
  // the total falls from 60 to 50.
  EXPECT_EQ(set.FileCount(), 4);
  EXPECT_EQ(set.TotalBytes(), 50);
  EXPECT_EQ(set.MainSort(), chosen_nome_arquivo);  // keys restored, list sorted by them
  EXPECT_EQ(Names(set), (std::vector<WideString>{u"a.txt", u"a.txt", u"a.txt", u"b.txt"}));

  // With time ignored, the copy in "/A" dated 2.0 goes too; the one in "/B" stays, since the
  // folder still counts.
  set.RemoveDuplicates();  // time no longer counts
  EXPECT_EQ(set.FileCount(), 3);
  EXPECT_EQ(set.TotalBytes(), 40);
  // Unlike CheckDuplicates, this leaves the set sorted by size, with the caller's sort keys
  // replaced.
  EXPECT_EQ(set.MainSort(), chosen_tamanho);
  // Sorting and removing move the files, so the index has to follow the new positions. The 10-byte
  // files now come before the 20-byte one, and the copy in "/A" is first.
  EXPECT_EQ(set.FileIndex(10, u"/A", u"a.txt"), 0);
}

// --- streams -------------------------------------------------------------------------

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Fixes the saved form byte by byte, low byte first: a 57-byte check block, a 40-byte block, the
// file count, the files, the folder text and the notes. A change that fails here would also make
// sets that were saved earlier unreadable.
TEST(ChosenFilesStream, GoldenBytes) {
  TSharedChosenFilesClass set(false, 0);
  TChosenFile_BaseRec r = Rec(u"a.txt", (std::int64_t{1} << 32) + 5);
  r.file_datetime = 1.5;
  r.encrypted = true;
  r.wanted = fw_ok;
  r.contents_kind = kind_utf16;
  r.julian_date = 2.0;
  r.hits = 7;
  ASSERT_TRUE(set.AddedAFile(r, u"/f"));
  set.Files().Items(0).data.jump_to_list->AddOne(3);
  TMemoryStream s;
  ASSERT_TRUE(set.SaveToStream(s));

  std::string text = "CORVANTIS_CHOSEN_TEXTS_(1413699139)";
  // The byte at offset 16 is the length of the text, 35 here. The text has room for 40 bytes, so
  // the block is 16 + 1 + 40 = 57 long with the last five bytes zero.
  Bytes check = {'C', 'V', 'C', 'T', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, Byte(text.size())};
  check.insert(check.end(), text.begin(), text.end());
  check.resize(57, 0);
  // The first eight bytes are 2^32 + 5, the size of the one file. The 2 at offset 12 is the layout
  // number, which the test for layout 0 overwrites.
  Bytes extra = {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  extra.resize(40, 0);
  // The fixed part is 64 bytes with the size at offset 16. Then come the name, as a count of
  // UTF-16 units and the units, and the jump list, as a count and its values; these two make a
  // record's length vary.
  Bytes record = {
      0xFF, 0xFF, 0xFF, 0xFF,  0, 0, 0, 0,                    // folder 0 stored as -1, zip entry
      0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                           // 1.5
      5, 0, 0, 0, 1, 0, 0, 0,                                 // size
      0xFF, 0xFF, 0xFF, 0xFF,                                 // words -1
      1, 0, 0, 0, 1, 4, 0, 0,                                 // encrypted, wanted, kind
      2, 0, 0, 0,                                             // record version raised to 2
      0, 0, 0, 0, 0, 0, 0, 0x40,                              // 2.0
      7, 0, 0, 0,                                             // hits
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     // unnamed, reference
      5, 0, 0, 0, 'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0,     // short name
      1, 0, 0, 0, 3, 0, 0, 0,                                 // jump list
  };
  // The count is in UTF-16 units and takes in the line end: "/f" with CR and LF is 4 units, or 8
  // bytes.
  Bytes lists = {4, 0, 0, 0, '/', 0, 'f', 0, 13, 0, 10, 0,    // folders
                 0, 0, 0, 0};                                 // no notes
  EXPECT_EQ(s.Bytes(), Concat({check, extra, {1, 0, 0, 0}, record, lists}));
  // The record in memory keeps its own folder number and version.
  EXPECT_EQ(set.Files().Items(0).data.folder_number, 0);
  EXPECT_EQ(set.Files().Items(0).data.rec_version, 0);
}

// The folder number is stored as -(folder + 1); the largest one an old
// record (which stores it as it is) can bring is stored as the smallest
// int32, and reads back as it was.
TEST(ChosenFilesStream, TheLargestFolderNumberOfAnOldRecordSavesAndReadsBack) {
  TMemoryStream old;
  old.WriteInt32(INT32_MAX);
  // With the rest zero the record version is 0 too, so the reader takes the folder number as it is
  // stored.
  old.WriteZeros(kChosenFileRecStoredSize - 4);
  old.SetPosition(0);
  TChosenFile_BaseRec rec;
  TChosenFileRecFromStream(old, rec);
  ASSERT_EQ(rec.folder_number, INT32_MAX);
  TMemoryStream s;
  // Folder + 1 does not fit in an int32 when the folder is 2147483647, so the negation must be
  // worked without that step. The result, -2147483648, is the bytes 0, 0, 0, 0x80.
  WriteChosenFileRec(s, rec);
  ASSERT_GE(s.Bytes().size(), 4U);
  EXPECT_EQ(Bytes(s.Bytes().begin(), s.Bytes().begin() + 4), (Bytes{0, 0, 0, 0x80}));
  s.SetPosition(0);
  TChosenFile_BaseRec back;
  // The way back is -(stored + 1): -2147483648 + 1 is -2147483647, which negates to 2147483647.
  // Negating first would overflow.
  TChosenFileRecFromStream(s, back);
  EXPECT_EQ(back.folder_number, INT32_MAX);
}

TEST(ChosenFilesStream, RoundTrip) {
  TSharedChosenFilesClass set(false, 0);
  set.AddedAFile(Rec(u"1.txt", 11, 100, 1, 2451545.5, 2), u"/A");
  set.AddedAFile(Rec(u"2.txt", 22), u"/B");
  set.AddedAFile(Rec(u"3.txt", 33), u"/A");
  // The third file gets two jump values while the others have none, so a reader that lost its
  // place after a list of varying length would go wrong.
  set.Files().Items(2).data.jump_to_list->AddOne(9);
  set.Files().Items(2).data.jump_to_list->AddOne(4);
  set.Notes().Add(u"first note");
  set.Notes().Add(u"second");
  set.version = 7;
  TMemoryStream s;
  ASSERT_TRUE(set.SaveToStream(s));

  TSharedChosenFilesClass back(false, 0);
  back.AddedAFile(Rec(u"old.txt", 1), u"/old");  // replaced by the read
  s.SetPosition(0);
  ASSERT_TRUE(back.ReadFromStream(s));
  EXPECT_EQ(back.version, 7);
  ASSERT_EQ(back.FileCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.FullFilename(i), set.FullFilename(i));
    EXPECT_EQ(back.Files().Items(i).data.size_bytes, set.Files().Items(i).data.size_bytes);
    EXPECT_EQ(back.Files().Items(i).data.jump_to_list->Values(),
              set.Files().Items(i).data.jump_to_list->Values());
  }
  // The folders must come back in the same order, because the records hold positions in this list.
  EXPECT_EQ(back.Folders().Items(), (std::vector<WideString>{u"/A", u"/B"}));
  EXPECT_EQ(back.Notes().Items(), (std::vector<WideString>{u"first note", u"second"}));
  EXPECT_EQ(back.TotalBytes(), 66);
  const auto& d = back.Files().Items(0).data;
  EXPECT_EQ(d.words, 100);
  EXPECT_EQ(d.wanted, 1);
  EXPECT_EQ(d.contents_kind, 2);
  EXPECT_EQ(d.julian_date, 2451545.5);
  // The records were saved as version 2 and keep that in memory after a read, though they were 0
  // when added.
  EXPECT_EQ(d.rec_version, 2);
  // The duplicate index is rebuilt with the files.
  EXPECT_FALSE(back.AddIfNotInAlready(Rec(u"2.txt", 22), u"/B"));
  // Saving again gives the same bytes.
  TMemoryStream again;
  ASSERT_TRUE(back.SaveToStream(again));
  EXPECT_EQ(again.Bytes(), s.Bytes());
}

TEST(ChosenFilesStream, RefusedStreamsLeaveTheSetAsItWas) {
  TSharedChosenFilesClass set(false, 0);
  set.AddedAFile(Rec(u"1.txt", 11), u"/A");
  TMemoryStream good;
  ASSERT_TRUE(set.SaveToStream(good));
  const Bytes bytes = good.Bytes();

  // Returns a changed copy, so each case below starts from the same good stream. Offset 0 is the
  // signature, 16 the text length and 20 a letter within the text.
  auto patched = [&](std::size_t at, Byte v) {
    Bytes b = bytes;
    b[at] = v;
    return b;
  };
  Bytes huge_count = bytes;
  huge_count[97] = 0xFF;  // file count 255 with one record's bytes
  // Sizes no file has: the fuzzer found two that overflowed the total.
  const auto with_size = [](Bytes b, std::size_t at, std::int64_t size) {
    // Goes through an unsigned value so that the shift is well defined for negative sizes; -1
    // becomes eight bytes of 0xFF.
    for (std::size_t k = 0; k < 8; ++k) b[at + k] = static_cast<Byte>(static_cast<std::uint64_t>(size) >> (8 * k));
    return b;
  };
  TSharedChosenFilesClass two(false, 0);
  two.AddedAFile(Rec(u"1.txt", 11), u"/A");
  two.AddedAFile(Rec(u"2.txt", 22), u"/A");
  TMemoryStream two_good;
  ASSERT_TRUE(two.SaveToStream(two_good));
  // Check block, second block, file count, then the 16 bytes that come before the size in a
  // record: offset 117.
  const std::size_t first_size = 57 + 40 + 4 + 16;
  // One whole record further on: 64 fixed bytes, a 4-byte name count, five units of 2 bytes and a
  // 4-byte jump count make 82, so offset 199.
  const std::size_t second_size = first_size + 64 + 4 + 2 * 5 + 4;  // after "1.txt" and its empty jump list
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"other signature", patched(0, 'X')},
      {"other text", patched(20, 'X')},
      {"text length past 40", patched(16, 41)},
      {"count past the bytes", huge_count},
      {"cut short", Bytes(bytes.begin(), bytes.end() - 3)},
      {"empty", {}},
      {"a negative size", with_size(bytes, first_size, -1)},
      {"sizes past any total", with_size(with_size(two_good.Bytes(), first_size, most), second_size, most)},
  };
  // Each target already holds a file, and a refused read must leave it there. So the reader may
  // not clear or fill the set before the stream has proved good; "cut short" fails only in the
  // last field, the notes' length, when all the files have been read.
  for (const auto& c : cases) {
    TSharedChosenFilesClass target(false, 0);
    target.AddedAFile(Rec(u"keep.txt", 3), u"/K");
    TMemoryStream s(c.data);
    EXPECT_FALSE(target.ReadFromStream(s)) << c.name;
    ASSERT_EQ(target.FileCount(), 1) << c.name;
    EXPECT_EQ(target.FullFilename(0), u"/K/keep.txt") << c.name;
  }
}

TEST(ChosenFilesStream, NegativeOrOverflowingSizesFailTheRead) {
  // Two texts whose stored sizes are then patched.
  constexpr std::int64_t kFirst = 0x1111111111111111, kSecond = 0x2222222222222222;
  // The two sizes are repeated bytes, 0x11 and 0x22, so each can be found by searching for its
  // bytes. Their sum is all 0x33, so a stored total could not be mistaken for either.
  TSharedChosenFilesClass set(false, 0);
  set.AddedAFile(Rec(u"1.txt", kFirst), u"/A");
  set.AddedAFile(Rec(u"2.txt", kSecond), u"/A");
  TMemoryStream good;
  ASSERT_TRUE(set.SaveToStream(good));
  const Bytes bytes = good.Bytes();
  // Finds each known size in a copy of the good stream and writes the wanted one over it, which
  // needs no offsets. Nothing else in the stream is changed.
  auto with_sizes = [&](std::int64_t first, std::int64_t second) {
    Bytes b = bytes;
    for (const auto& [from, to] : {std::pair{kFirst, first}, std::pair{kSecond, second}}) {
      Bytes pattern(8), value(8);
      for (int i = 0; i < 8; ++i) {
        pattern[static_cast<std::size_t>(i)] = static_cast<Byte>(static_cast<std::uint64_t>(from) >> (8 * i));
        value[static_cast<std::size_t>(i)] = static_cast<Byte>(static_cast<std::uint64_t>(to) >> (8 * i));
      }
      const auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
      EXPECT_NE(at, b.end());
      std::copy(value.begin(), value.end(), at);
    }
    return b;
  };
  constexpr std::int64_t kMax = INT64_MAX;
  struct Case {
    const char* name;
    std::int64_t first, second;
    bool read;
  };
  // kMax / 2 + 1 is 2^62, and two of them make 2^63, one more than an int64 holds. The last row
  // adds up to kMax exactly and must still be read, so the limit may not be set one too low.
  const Case cases[] = {
      {"negative", -1, 5, false},
      {"the most negative", INT64_MIN, 5, false},
      {"a sum past 64 bits", kMax, 1, false},
      {"two halves past 64 bits", kMax / 2 + 1, kMax / 2 + 1, false},
      {"a sum that just fits", kMax - 5, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSharedChosenFilesClass target(false, 0);
    target.AddedAFile(Rec(u"keep.txt", 3), u"/K");
    TMemoryStream s(with_sizes(c.first, c.second));
    EXPECT_EQ(target.ReadFromStream(s), c.read);
    if (c.read) {
      // Only the two record sizes were patched, so this total has to be summed from the records as
      // they are read.
      EXPECT_EQ(target.TotalBytes(), kMax);
    } else {
      ASSERT_EQ(target.FileCount(), 1);
      EXPECT_EQ(target.FullFilename(0), u"/K/keep.txt");
      EXPECT_EQ(target.TotalBytes(), 3);
    }
  }
}

TEST(ChosenFilesStream, SingleByteFolderNamesOfLayoutZero) {
  TSharedChosenFilesClass set(false, 0);
  set.AddedAFile(Rec(u"1.txt", 11), u"/caf\u00e9");
  TMemoryStream s;
  ASSERT_TRUE(set.SaveToStream(s));
  // Rewrite as layout 0: folder text "/caf\xE9\r\n" in single bytes.
  Bytes b = s.Bytes();
  // Offset 12 of the second block holds the layout number.
  b[57 + 12] = 0;
  std::size_t folders_at = b.size() - 4 - (4 + 7 * 2);
  b.resize(folders_at);
  for (Byte x : Bytes{7, 0, 0, 0, '/', 'c', 'a', 'f', 0xE9, 13, 10, 0, 0, 0, 0}) b.push_back(x);
  TMemoryStream old(b);
  TSharedChosenFilesClass back(false, 0);
  ASSERT_TRUE(back.ReadFromStream(old));
  // The single byte 0xE9 must come back as U+00E9; reading the text as UTF-8 would not give that.
  EXPECT_EQ(back.FullFilename(0), u"/caf\u00e9/1.txt");
}

TEST_F(ChosenFilesDisk, ExchangeFileInTheTemporaryFolder) {
  // Has to come before the set is asked for its file name, since TempFilename is built from this
  // folder and the name of the tool.
  SetPrivateTempFolderForTesting(dir_ / "private");
  TCVFileDetails set(false, tool_concordance);
  set.AddedAFile(Rec(u"1.txt", 11), u"/A");
  EXPECT_EQ(set.TempFilename(), W(dir_ / "private" / "Concordance.chosen_texts"));
  ASSERT_TRUE(set.SavedToTempFile());
  // A second set for the same tool arrives at the same file name, which is how one set is handed
  // to another without passing a path.
  TCVFileDetails back(false, tool_concordance);
  ASSERT_TRUE(back.LoadedChosenFromTempFile());
  EXPECT_EQ(back.FullFilename(0), u"/A/1.txt");
  Put("not_a_set.chosen_texts", "just text");
  EXPECT_FALSE(back.ReadChosenFromExchangeFile(W(dir_ / "not_a_set.chosen_texts")));
  // The set held one file after the load above. A failed exchange read empties it, unlike a
  // refused ReadFromStream, which leaves the files in place.
  EXPECT_EQ(back.FileCount(), 0);
  // Drops the override, so that later tests do not look for temporary files in this test's folder.
  SetPrivateTempFolderForTesting({});
}

// --- the disk: folders, zips, kinds ----------------------------------------------------

TEST_F(ChosenFilesDisk, FolderCollection) {
  Put("A/a.txt", "aaa");
  Put("A/b.txt", "bb");
  Put("A/c.dat", "c");
  Put("A/empty.txt", "");
  Put("A/sub/d.txt", "dddd");
  // The first call makes the archive and the second adds to it, so in/t1.txt is entry 1 and t2.dat
  // is entry 2.
  ASSERT_TRUE(AddZipEntryFromMemory(dir_ / "A" / "x.zip", u"in/t1.txt", B("zipped")));
  ASSERT_TRUE(AddZipEntryFromMemory(dir_ / "A" / "x.zip", u"t2.dat", B("no")));
  const WideString a = W(dir_ / "A");
  // With zips off, an archive is an ordinary file that "*.*" picks up. With zips on, the mask is
  // held against the last part of each entry name, so "*.txt" finds in/t1.txt as t1.txt. Case
  // counts, so "?.TXT" finds nothing, and empty.txt is left out throughout.
  struct Case {
    const char16_t* mask;
    bool zips, recurse;
    std::vector<WideString> names;
  } cases[] = {
      {u"*.txt", false, false, {u"a.txt", u"b.txt"}},
      {u"*.txt", false, true, {u"a.txt", u"b.txt", u"d.txt"}},
      {u"*.txt;*.dat", false, false, {u"a.txt", u"b.txt", u"c.dat"}},
      {u"*.*", false, false, {u"a.txt", u"b.txt", u"c.dat", u"x.zip"}},
      {u"*.txt", true, false, {u"a.txt", u"b.txt", u"t1.txt"}},
      {u"?.TXT", false, false, {}},
  };
  for (const auto& c : cases) {
    TSharedChosenFilesClass set(false, 0);
    std::vector<WideString> folders;
    set.OnFolder = [&](WideView f) { folders.emplace_back(f); };
    EXPECT_EQ(set.AddedFolderContents(a, c.mask, c.zips, c.recurse),
              static_cast<std::int32_t>(c.names.size()))
        << Utf16ToUtf8(c.mask);
    EXPECT_EQ(Names(set), c.names) << Utf16ToUtf8(c.mask);
    // The folder event comes for the starting folder first, before any subfolder.
    EXPECT_EQ(folders.front(), a);
    EXPECT_FALSE(set.Processing_Files);
  }

  // A zipped text: its full name is the zip form, its entry number 1-based.
  TSharedChosenFilesClass set(false, 0);
  int zips_read = 0;
  set.OnZipRead = [&](WideView) { ++zips_read; };
  set.AddedFolderContents(a, u"t1.txt", true, false);
  ASSERT_EQ(set.FileCount(), 1);
  EXPECT_EQ(zips_read, 1);
  EXPECT_EQ(set.ZipsAdded(), 1);
  EXPECT_EQ(set.FullFilename(0), ZipFileFullFileName(W(dir_ / "A" / "x.zip"), u"in/t1.txt"));
  EXPECT_EQ(set.Files().Items(0).data.zip_entry_number, 1);
  // The size is that of the text once inflated, the six bytes of "zipped", not what it takes up in
  // the archive.
  EXPECT_EQ(set.Files().Items(0).data.size_bytes, 6);

  // Collecting a known folder again adds nothing twice.
  TSharedChosenFilesClass twice(false, 0);
  EXPECT_EQ(twice.AddedFolderContents(a, u"*.txt", false, false), 2);
  // The second pass meets a.txt and b.txt again and skips them; just d.txt is new, so 3 + 2 + 4
  // gives 9 bytes.
  twice.AddedFolderContents(a, u"*.txt", false, true);
  EXPECT_EQ(twice.FileCount(), 3);
  EXPECT_EQ(twice.TotalBytes(), 9);
}

TEST_F(ChosenFilesDisk, AFolderWalkRecordsEachFileAsAddingItAloneDoes) {
  // Names in byte order (capitals, punctuation and a non-ASCII letter), a
  // name that is a link to another file, and a subfolder, each file with a
  // size and a date of its own.
  const std::vector<std::pair<fs::path, std::string>> files = {
      {"A/b.txt", "bbbb"},     {"A/B.txt", "B"},      {"A/a-b.txt", "ab"},    {"A/a.txt.txt", "aaaaaaa"},
      {"A/\xc3\xa9.txt", "e"}, {"A/sub/z.txt", "zz"}, {"A/sub/y.txt", "yyy"},
  };
  // Dates a day apart and well in the past, so a record given another file's date, or the present
  // time, would show in the comparison below.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  int day = 0;
  for (const auto& [rel, content] : files)
    fs::last_write_time(Put(rel, content), base + std::chrono::hours(24 * ++day));
  fs::create_symlink(dir_ / "A" / "b.txt", dir_ / "A" / "link.txt");

  TSharedChosenFilesClass walked(false, 0);
  // Seven files and the link. Within a folder the order is by byte: B before a, and a-b.txt before
  // a.txt.txt because a hyphen sorts before a full stop. Files of a folder come before those of
  // its subfolder. The test needs a file system that keeps b.txt and B.txt apart.
  ASSERT_EQ(walked.AddedFolderContents(W(dir_ / "A"), u"*.txt", false, true), 8);
  EXPECT_EQ(Names(walked), (std::vector<WideString>{u"B.txt", u"a-b.txt", u"a.txt.txt", u"b.txt", u"link.txt",
                                                    u"\u00e9.txt", u"y.txt", u"z.txt"}));
  for (std::int32_t i = 0; i < walked.FileCount(); ++i) {
    SCOPED_TRACE(Utf16ToUtf8(walked.FullFilename(i)));
    EXPECT_EQ(walked.FolderName(i), W(i < 6 ? dir_ / "A" : dir_ / "A" / "sub"));
    // One folder, one number.
    EXPECT_EQ(walked.Files().Items(i).data.folder_number, walked.Files().Items(i < 6 ? 0 : 6).data.folder_number);
    TSharedChosenFilesClass alone(false, 0);
    // Adding the same path alone is the yardstick: the walk may get size and dates in its own way,
    // but must arrive at the same values.
    ASSERT_TRUE(alone.ToolAddAFile(walked.FullFilename(i)));
    const TChosenFile_BaseRec& w = walked.Files().Items(i).data;
    const TChosenFile_BaseRec& a = alone.Files().Items(0).data;
    EXPECT_EQ(w.size_bytes, a.size_bytes);
    EXPECT_EQ(w.file_datetime, a.file_datetime);
    EXPECT_EQ(w.julian_date, a.julian_date);
    EXPECT_EQ(w.words, -1);
  }
  EXPECT_NE(walked.Files().Items(0).data.folder_number, walked.Files().Items(6).data.folder_number);
  // A link has the size of the file it leads to, the four bytes of b.txt, though it is listed
  // under its own name.
  EXPECT_EQ(walked.Files().Items(4).data.size_bytes, 4);  // the link's file
  EXPECT_EQ(walked.TotalBytes(), 4 + 1 + 2 + 7 + 1 + 4 + 2 + 3);
}

// Each kind of folder entry, as the walk must take it: files and links to
// files are chosen; folders are walked into, but not through a link (a link
// back up would walk for ever); a link that leads nowhere, a named pipe and
// an empty file give nothing.
TEST_F(ChosenFilesDisk, AFolderWalkTakesEachKindOfEntryAsItShould) {
  Put("A/plain.txt", "p");
  Put("A/sub/inner.txt", "ii");
  Put("A/empty.txt", "");
  Put("elsewhere/far.txt", "fff");
  fs::create_symlink(dir_ / "A" / "plain.txt", dir_ / "A" / "to_file.txt");
  fs::create_symlink(dir_ / "A" / "missing.txt", dir_ / "A" / "dangling.txt");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "A" / "to_folder");
  // Leads from the subfolder back to its parent, so a walk that followed it would meet the same
  // files again under ever longer paths.
  fs::create_directory_symlink(dir_ / "A", dir_ / "A" / "sub" / "loop");
  // Opening a named pipe to read waits until something opens it to write, so a walk that opened it
  // would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "A" / "pipe.txt").c_str(), 0600), 0);

  TSharedChosenFilesClass walked(false, 0);
  EXPECT_EQ(walked.AddedFolderContents(W(dir_ / "A"), u"*.*", false, true), 3);
  EXPECT_EQ(Names(walked), (std::vector<WideString>{u"plain.txt", u"to_file.txt", u"inner.txt"}));
  EXPECT_EQ(walked.FolderName(2), W(dir_ / "A" / "sub"));
  EXPECT_EQ(walked.TotalBytes(), 1 + 1 + 2);
  // A folder given through a link is walked as itself.
  TSharedChosenFilesClass through_link(false, 0);
  EXPECT_EQ(through_link.AddedFolderContents(W(dir_ / "A" / "to_folder"), u"*.*", false, true), 1);
  // The name keeps the path that was given, through the link, and not the folder it leads to.
  EXPECT_EQ(through_link.FullFilename(0), W(dir_ / "A" / "to_folder" / "far.txt"));
}

TEST_F(ChosenFilesDisk, StopCollectingFromTheFolderEvent) {
  Put("A/a.txt", "a");
  Put("A/sub/b.txt", "b");
  TSharedChosenFilesClass set(false, 0);
  // The event comes before the files of a folder are added, so stopping in the very first one
  // leaves even a.txt out.
  set.OnFolder = [&](WideView) { set.StopCollecting(); };
  EXPECT_EQ(set.AddedFolderContents(W(dir_ / "A"), u"*.txt", false, true), 0);
}

TEST_F(ChosenFilesDisk, ZipTextsByName) {
  fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.txt", B("first")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"deep/b.txt", B("second!")));
  TSharedChosenFilesClass set(false, 0);
  EXPECT_TRUE(set.ToolAddAFile(ZipFileFullFileName(W(zip), u"deep/b.txt")));
  EXPECT_TRUE(set.ToolAddAFile(ZipFileFullFileName(W(zip), u"a.txt")));
  EXPECT_FALSE(set.ToolAddAFile(ZipFileFullFileName(W(zip), u"a.txt")));
  EXPECT_FALSE(set.ToolAddAFile(ZipFileFullFileName(W(zip), u"missing.txt")));
  ASSERT_EQ(set.FileCount(), 2);
  // The number is the place in the archive, not the order of adding: deep/b.txt was chosen first
  // but is entry 2.
  EXPECT_EQ(set.Files().Items(0).data.zip_entry_number, 2);
  EXPECT_EQ(set.FullFilename(0), ZipFileFullFileName(W(zip), u"deep/b.txt"));
  EXPECT_EQ(set.FullFilename(1), ZipFileFullFileName(W(zip), u"a.txt"));

  WideString temp = set.TempFilewithZipOpened(0);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(Get(Utf16ToUtf8(temp)), B("second!"));
  // The extracted copy is left for the caller to remove; the test takes away the folder that holds
  // it as well.
  fs::remove_all(fs::path(Utf16ToUtf8(temp)).parent_path());
  Put("plain.txt", "p");
  set.ToolAddAFile(W(dir_ / "plain.txt"));
  // A text that is not in a zip needs no copy, and the empty name says so. A failed extraction
  // gives an empty name too, as the inflate test shows.
  EXPECT_TRUE(set.TempFilewithZipOpened(2).empty());

  // Entries and files that vanish are dropped by the existence check.
  set.AddedAFile(Rec(u"gone.txt", 4), W(dir_));
  // A zipped text is held as the archive's folder plus a short name of the form archive|entry.
  // Entry number 1 does exist in set.zip, as a.txt, so the check has to go by the name to see that
  // this text is gone.
  TChosenFile_BaseRec gone_entry = Rec(u"set.zip|gone.txt", 4);
  gone_entry.zip_entry_number = 1;
  set.AddedAFile(gone_entry, W(dir_));
  std::vector<int> percents;
  set.OnFilesPercent = [&](int p) { percents.push_back(p); };
  // Returns the number of files left: five were listed and two are dropped.
  EXPECT_EQ(set.CheckFilesExist(), 3);
  // Reported before each file as i * 100 / 5, over the count at the start, so the drops do not
  // disturb the steps and 100 is not sent.
  EXPECT_EQ(percents, (std::vector<int>{0, 20, 40, 60, 80}));
  EXPECT_EQ(set.TotalBytes(), 5 + 7 + 1);
}

TEST_F(ChosenFilesDisk, AZipArchiveAddsTheTextsInside) {
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.txt", B("first")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"deep/b.txt", B("second!")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"empty.txt", B("")));
  // Begins with the bytes that open a zip entry, so a look at the start alone would take it for an
  // archive; it fails when the contents are read.
  const fs::path fake = Put("fake.zip", std::string("PK\x03\x04") + " not an archive at all");
  const fs::path text = Put("text.zip", "just a text named like an archive");
  const fs::path log = dir_ / "program.log";
  TScopedValue<bool> logging(keeping_log, true);
  SetLogFilename(log);

  TSharedChosenFilesClass set(false, 0);
  // Three entries but two texts: the empty one is passed over, as an empty file on disk is.
  EXPECT_EQ(set.AddedZipArchiveContents(W(zip), u"*"), 2);
  ASSERT_EQ(set.FileCount(), 2);
  EXPECT_EQ(set.FullFilename(0), ZipFileFullFileName(W(zip), u"a.txt"));
  EXPECT_EQ(set.FullFilename(1), ZipFileFullFileName(W(zip), u"deep/b.txt"));
  EXPECT_EQ(set.Files().Items(1).data.zip_entry_number, 2);
  EXPECT_EQ(set.Files().Items(1).data.size_bytes, 7);
  EXPECT_EQ(set.ZipsAdded(), 1);
  // 0 says that the archive was read but gave nothing new, while -1 below says that it could not
  // be read at all. Callers have to keep the two apart.
  EXPECT_EQ(set.AddedZipArchiveContents(W(zip), u"*"), 0);  // already chosen
  for (const fs::path& bad : {fake, text, dir_ / "missing.zip"})
    EXPECT_EQ(set.AddedZipArchiveContents(W(bad), u"*"), -1) << bad;
  EXPECT_EQ(set.FileCount(), 2);
  TSharedChosenFilesClass masked(false, 0);
  EXPECT_EQ(masked.AddedZipArchiveContents(W(zip), u"b*"), 1);
  // Ends logging to the file before it is opened for reading below.
  SetLogFilename(fs::path());

  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find(fake.string() + ": not a zip archive that can be read"), std::string::npos) << logged;
  EXPECT_NE(logged.find(text.string() + ": not a zip archive that can be read"), std::string::npos);
  // This message comes from the second add of set.zip, the one that returned 0.
  EXPECT_NE(logged.find(zip.string() + ": the zip archive holds no text to add"), std::string::npos);
}

TEST_F(ChosenFilesDisk, AZipArchiveAddedThroughTheInterfaceStandsForItsTexts) {
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.txt", B("first")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"deep/b.txt", B("second!")));
  const fs::path fake = Put("fake.zip", std::string("PK\x03\x04") + " not an archive at all");
  SetCurrentTool(0);
  // The interface keeps one list of files between calls, so it is emptied here and again at the
  // end to keep this test and others apart.
  FreeFilesToProcess();
  EXPECT_EQ(AddAFileToProcess(W(zip).c_str()), CV7_API_TRUE);
  ASSERT_EQ(GetFilesToProcessCount(), 2);
  EXPECT_EQ(WideString(GetAFileToProcess(0)), ZipFileFullFileName(W(zip), u"a.txt"));
  EXPECT_EQ(WideString(GetAFileToProcess(1)), ZipFileFullFileName(W(zip), u"deep/b.txt"));
  // The interface gives one false answer for both cases that the set tells apart as 0 and -1.
  EXPECT_EQ(AddAFileToProcess(W(zip).c_str()), CV7_API_FALSE);  // nothing new
  EXPECT_EQ(AddAFileToProcess(W(fake).c_str()), CV7_API_FALSE);
  EXPECT_EQ(GetFilesToProcessCount(), 2);
  FreeFilesToProcess();
}

TEST_F(ChosenFilesDisk, KindCheckOfAZippedTextReadsOnlyTheBytesItNeeds) {
  // A gibibyte stated and held in a megabyte, and a text whose CRC, checked
  // only at the end of its entry, is wrong: the check reads neither to the end.
  Bytes bomb = test::ZipOfOneByteRun("bomb.txt", 'b', std::uint64_t{1} << 30);
  std::ofstream(dir_ / "bomb.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(bomb.data()), static_cast<std::streamsize>(bomb.size()));
  Bytes bad = test::ZipOfOneByteRun("bad.txt", 'k', 1u << 20, {.wrong_crc = true});
  std::ofstream(dir_ / "bad.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
  TSharedChosenFilesClass set(false, 0);
  ASSERT_TRUE(set.ToolAddAFile(ZipFileFullFileName(W(dir_ / "bomb.zip"), u"bomb.txt")));
  ASSERT_TRUE(set.ToolAddAFile(ZipFileFullFileName(W(dir_ / "bad.zip"), u"bad.txt")));
  // Both start as true, so the checks below prove that the call clears them and does not merely
  // leave them alone.
  bool mixed = true, some_utf8 = true;
  set.CheckForUnicode(false, mixed, some_utf8);
  // The zipped mark is a separate bit joined to the kind, so code that compares a kind has to
  // allow for it.
  EXPECT_EQ(set.GetFileKind(0), kind_single_byte | kind_zipped);
  EXPECT_EQ(set.GetFileKind(1), kind_single_byte | kind_zipped);
  EXPECT_FALSE(mixed);
  EXPECT_FALSE(some_utf8);
  // An extracted copy is written as the entry inflates, and refused whole
  // when the entry passes the cap.
  const WideString copy = set.TempFilewithZipOpened(1);
  EXPECT_TRUE(copy.empty());  // the CRC fails at the end
  // The cap is 2^20 bytes and the entry inflates to 2^30, so the extraction is refused. It holds
  // beyond this set, hence the reset to the default straight after.
  SetZipEntryInflateCap(1 << 20);
  EXPECT_TRUE(set.TempFilewithZipOpened(0).empty());
  SetZipEntryInflateCap(kDefaultZipEntryInflateCap);
}

TEST_F(ChosenFilesDisk, KindsAndConversionToUtf16) {
  Put("ascii.txt", "plain");
  Put("utf8.txt", "caf\xC3\xA9");
  Put("latin.txt", "caf\xE9");
  // The length is given because the text ends in a zero byte, at which a plain C string would
  // stop.
  Put("u16.txt", std::string("\xFF\xFE" "a\0", 4));
  TSharedChosenFilesClass set(false, 0);
  for (const char* n : {"ascii.txt", "utf8.txt", "latin.txt", "u16.txt"}) ASSERT_TRUE(set.ToolAddAFile(W(dir_ / n)));
  bool mixed = false, some_utf8 = false;
  set.CheckForUnicode(false, mixed, some_utf8);
  // Mixed means that the set holds more than one kind. The lone 0xE9 in latin.txt is not valid
  // UTF-8, so that file counts as single-byte, as does the plain ASCII one.
  EXPECT_TRUE(mixed);
  EXPECT_TRUE(some_utf8);
  EXPECT_EQ(set.GetFileKind(0), kind_single_byte);
  EXPECT_EQ(set.GetFileKind(1), kind_utf8);
  EXPECT_EQ(set.GetFileKind(2), kind_single_byte);
  EXPECT_EQ(set.GetFileKind(3), kind_utf16);

  // Takes in single-byte files as well as UTF-8 ones, reading the former in the given code page,
  // so both spellings of the word end as the same bytes. The file that was UTF-16 already is left
  // alone.
  set.ConvertUTF8sToUnicode(1252);
  const Bytes cafe = {0xFF, 0xFE, 'c', 0, 'a', 0, 'f', 0, 0xE9, 0};
  EXPECT_EQ(Get(dir_ / "utf8.txt"), cafe);
  EXPECT_EQ(Get(dir_ / "latin.txt"), cafe);
  EXPECT_EQ(Get(dir_ / "u16.txt"), Bytes({0xFF, 0xFE, 'a', 0}));
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(set.GetFileKind(i), kind_utf16) << i;
  EXPECT_EQ(set.Files().Items(1).data.size_bytes, 10);
  // Two bytes for the mark and two for each character: "plain" grows from 5 to 12 and the
  // four-letter words to 10 each. The total must follow the rewritten files.
  EXPECT_EQ(set.TotalBytes(), 12 + 10 + 10 + 4);
  // The size is part of the duplicate key, so the index has to be given the new size, or this file
  // would be added a second time.
  EXPECT_FALSE(set.ToolAddAFile(W(dir_ / "utf8.txt")));  // still known at its new size
}

TEST(ChosenFiles, DetectTextKind) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Says that the bytes are just the beginning of a longer text. 0xE2 0x82 starts a three-byte
    // character: in a cut sample it may be unfinished, so the text still counts as UTF-8, but at
    // the true end of a text it is an error and the answer is single-byte.
    bool truncated;
    Byte kind;
  } cases[] = {
      {"empty", {}, false, kind_single_byte},
      {"ascii", {'a', 'b'}, false, kind_single_byte},
      {"utf-16 mark", {0xFF, 0xFE, 'a', 0}, false, kind_utf16},
      {"utf-16 BE mark", {0xFE, 0xFF, 0, 'a'}, false, kind_utf16_be},
      {"utf-8 mark", {0xEF, 0xBB, 0xBF, 'a'}, false, kind_utf8},
      {"utf-8", {'c', 0xC3, 0xA9}, false, kind_utf8},
      {"latin", {'c', 0xE9, 'x'}, false, kind_single_byte},
      {"utf-8 cut by the end", {'c', 0xC3, 0xA9, 0xE2, 0x82}, true, kind_utf8},
      {"the same bytes whole", {'c', 0xC3, 0xA9, 0xE2, 0x82}, false, kind_single_byte},
      {"utf-16 without mark", {'a', 0, 'b', 0, 'c', 0}, false, kind_utf16},
      {"utf-16 BE without mark", {0, 'a', 0, 'b', 0, 'c'}, false, kind_utf16_be},
  };
  // With no mark, the place of the zero bytes decides: after each letter means low byte first,
  // before it means high byte first.
  for (const auto& c : cases) EXPECT_EQ(DetectTextKind(c.bytes, c.truncated), c.kind) << c.name;
}

TEST(ChosenFiles, FileNameMasks) {
  // A mask has to cover the whole name, so "*.txt" does not take a.txt.bak, and case counts.
  // Several masks may be joined by semicolons, with a space allowed after one. "*.*" takes names
  // without a dot as well, and an empty mask takes a.txt.
  struct Case {
    const char16_t* name;
    const char16_t* mask;
    bool match;
  } cases[] = {
      {u"a.txt", u"*.txt", true},  {u"a.TXT", u"*.txt", false}, {u"a.txt", u"?.txt", true},
      {u"ab.txt", u"?.txt", false}, {u"noext", u"*.*", true},    {u"a.htm", u"*.txt; *.htm", true},
      {u"a.txt", u"", true},       {u"a.txt.bak", u"*.txt", false}, {u"abc", u"a*c", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileNameMatchesMask(c.name, c.mask), c.match) << Utf16ToUtf8(c.name) << " " << Utf16ToUtf8(c.mask);
}

}  // namespace
}  // namespace cv7
