// The word-list file: round trip, golden bytes, damaged files, safe saving,
// and the text export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "list_foundation/headings_u.h"
#include "tests/support/list_file_damage.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

using namespace wlhtest;

std::int32_t I32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | b.at(at + static_cast<std::size_t>(k));
  return static_cast<std::int32_t>(v);
}

std::int32_t RowOf(TCVWordList& list, WideView word) {
  for (std::int32_t i = 0; i < list.Count(); ++i)
    if (list.GetMainWord(i) == word) return i;
  return -1;
}

// Saves to memory as a list file would be written (check record first).
std::vector<std::uint8_t> SavedBytes(T_WholeWordlistHolder& holder) {
  TMemoryStream ms;
  EXPECT_TRUE(holder.StartSaveToFile(ms, u"x.lst", 600, 800, 96));
  EXPECT_TRUE(holder.SaveToStream(ms));
  return ms.Bytes();
}

bool ReadBytes(T_WholeWordlistHolder& holder, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  ms.SetPosition(0);
  return holder.StartReadFromStream(ms) && holder.ReadWholeFromStream(ms);
}

TEST_F(HolderTest, ListFileRoundTripKeepsEverything) {
  auto holder = ComputeFiles({Write("a.txt", "the cat sat on the mat; the end\r\n"),
                              Write("b.txt", "a dog and a cat\r\nthe dog\r\n")});
  TCVWordList& wl = holder->WordList();
  // A tagged row with a suffix and a lemma join, made by hand.
  wl.AddRow(u"BOLD", 2, 1, u"<b>", u"</b>", 0.25f);
  wl.DoAlphabeticalAscendingSort();
  const std::int32_t cat = RowOf(wl, u"CAT");
  ASSERT_GE(cat, 0);
  ASSERT_TRUE(wl.Join(cat, RowOf(wl, u"MAT"), false));
  holder->fWordlistSettings.SetMinFrequency(1);
  holder->fWordlistSettings.SetMaxWordLength(40);
  holder->fWordlistSettings.SetTypeTokenBasis(500);
  holder->MainNotes().Add(u"a note\twith a tab");
  TKeyword_entry_rec kw;
  kw.freq = 7;
  kw.rc_freq = 2;
  kw.keyness = 12.5f;
  kw.w = u"KEY";
  holder->KeywordsList().AddKeyword(kw);
  holder->KeywordsList().Settings.SetU8(100, 0x5A);
  const std::vector<Row> rows = RowsOf(wl);
  ASSERT_EQ(rows.size(), 10u);
  ASSERT_NE(std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.dispersion != 0; }), rows.end());

  const fs::path path = dir_ / "list.lst";
  ASSERT_TRUE(holder->SaveToFile(W(path), 600, 800, 96));
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  // The check record, then the extra-stuff record.
  ASSERT_GT(bytes.size(), 600u);
  EXPECT_EQ(I32At(bytes, 0), CurrentSignature(tool_wordlist));
  EXPECT_EQ(I32At(bytes, 4), -96);
  EXPECT_EQ(I32At(bytes, 8), 600);
  EXPECT_EQ(I32At(bytes, 12), 800);
  const AnsiString name = list_signature32(lt_word_list);
  EXPECT_EQ(bytes[16], name.size());
  EXPECT_EQ(std::string(bytes.begin() + 17, bytes.begin() + 17 + static_cast<std::ptrdiff_t>(name.size())), name);
  EXPECT_EQ(bytes[56], 9);
  EXPECT_GE(I32At(bytes, 57), 18);
  EXPECT_EQ(I32At(bytes, 113), 10);  // main list's entry count

  std::int32_t announced = -1;
  auto reader = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false,
                                                        TOnFileInformation{},
                                                        [&announced](std::int32_t n) { announced = n; });
  ASSERT_TRUE(reader->ReadWholeFromFile(W(path), tool_wordlist));
  EXPECT_EQ(announced, 10);
  TCVWordList& back = reader->WordList();
  EXPECT_EQ(RowsOf(back), rows);
  EXPECT_EQ(back.FreqNums(), wl.FreqNums());
  EXPECT_TRUE(back.has_dispersion_data);
  EXPECT_EQ(back.GetJoinCount(RowOf(back, u"CAT")), 1);
  EXPECT_EQ(back.CorrectFreq(RowOf(back, u"CAT"), true), wl.CorrectFreq(cat, true));
  EXPECT_EQ(back.OperatingInUnicode(), wl.OperatingInUnicode());

  ASSERT_EQ(reader->Stats().Count(), 2);
  EXPECT_EQ(reader->Stats().GetStatsFilename(0), W(dir_ / "a.txt"));
  EXPECT_EQ(reader->Stats().Entry(1)->BaseData().tokens, holder->Stats().Entry(1)->BaseData().tokens);
  EXPECT_EQ(reader->Stats().Overall_stats.tokens, 15);
  EXPECT_EQ(reader->Stats().Overall_stats.types, holder->Stats().Overall_stats.types);
  EXPECT_EQ(reader->MainNotes().Items(), holder->MainNotes().Items());
  EXPECT_EQ(std::memcmp(reader->fWordlistSettings.data(), holder->fWordlistSettings.data(), 24), 0);
  EXPECT_EQ(std::memcmp(reader->TextSettings().data(), holder->TextSettings().data(), textsett_rec32::kSize), 0);
  EXPECT_EQ(reader->TextSettings().SavedMark(), 1);
  ASSERT_EQ(reader->KeywordsList().Count(), 1);
  TKeyword_entry_rec kw_back;
  reader->KeywordsList().KeywordData(0, kw_back);
  EXPECT_EQ(kw_back.w, u"KEY");
  EXPECT_EQ(kw_back.freq, 7);
  EXPECT_EQ(reader->KeywordsList().Settings.U8(100), 0x5A);
  EXPECT_TRUE(reader->ModifiedLists().none());
}

// A tiny list with the volatile parts fixed: text settings, notes, dates and
// the window's size and pixels given; headings left out.
std::unique_ptr<T_WholeWordlistHolder> TinyHolder() {
  auto holder = NewHolder();
  textsett_rec32 ts;
  ts.Clear();
  ts.SetLocaleId(1033);
  ts.SetCodePage(1252);
  holder->SetTextSettings(ts);
  holder->fWordlistSettings.Clear();
  holder->fWordlistSettings.SetTypeTokenBasis(1000);
  holder->fWordlistSettings.SetMaxFrequency(0x7FFFFFFF);
  holder->fWordlistSettings.SetMinFrequency(1);
  holder->fWordlistSettings.SetMaxWordLength(50);
  holder->MainNotes().Clear();
  holder->MainNotes().Add(u"word list");
  holder->KeywordsList().Settings.Clear();
  for (TCVBaseDataClass* list : {static_cast<TCVBaseDataClass*>(&holder->WordList()),
                                 static_cast<TCVBaseDataClass*>(&holder->Stats()),
                                 static_cast<TCVBaseDataClass*>(&holder->KeywordsList())})
    list->GridHeadings()->Clear();
  TCVWordList& wl = holder->WordList();
  wl.SetCodepageAndUnicode(true, 1252);
  wl.AddRow(u"a", 2, 1);
  wl.AddRow(u"b", 1, 1, {}, {}, 0.5f);
  wl.DoAlphabeticalAscendingSort();
  return holder;
}

TEST_F(HolderTest, TinyListFileGoldenBytes) {
  auto holder = TinyHolder();
  const std::vector<std::uint8_t> bytes = SavedBytes(*holder);
  const fs::path golden = fs::path(CV7_TEST_DATA) / "wordlist" / "tiny_wordlist.lst";
  if (std::getenv("CV7_WRITE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  // The head, spelled out: signature "CVWL"... is the tool's, -96 pixels per
  // inch, height 600, width 800, the list-type name, marker 9 at byte 56,
  // extra-stuff version 18, two entries at 113.
  ASSERT_GT(bytes.size(), 600u);
  EXPECT_EQ(I32At(bytes, 4), -96);
  EXPECT_EQ(bytes[56], 9);
  EXPECT_EQ(I32At(bytes, 57), 18);
  EXPECT_EQ(I32At(bytes, 113), 2);
  // After the 464 raw bytes and the empty parent name (int32 0): the 24-byte
  // settings, then the notes stream (-1, 1 line, "word list").
  const std::size_t settings_at = 57 + 464 + 4;
  EXPECT_EQ(I32At(bytes, settings_at) & 0xFFFF, 1000);
  EXPECT_EQ(bytes[settings_at + 21], 1);
  const std::size_t notes_at = settings_at + 24;
  EXPECT_EQ(I32At(bytes, notes_at), -1);
  EXPECT_EQ(I32At(bytes, notes_at + 4), 1);
  EXPECT_EQ(I32At(bytes, notes_at + 8), 9);
  // The text settings follow the notes; then the word list: reserved byte,
  // two rows in frequency order a (row 0), b (row 1).
  const std::size_t list_at = notes_at + 12 + 18 + textsett_rec32::kSize;
  EXPECT_EQ(bytes[notes_at + 30 + 2], 1);  // text settings' saved mark
  EXPECT_EQ(bytes[list_at], 0);
  EXPECT_EQ(I32At(bytes, list_at + 1), 2);
  EXPECT_EQ(I32At(bytes, list_at + 5), 0);
  EXPECT_EQ(I32At(bytes, list_at + 9), 1);

  const std::vector<std::uint8_t> expected = FileBytes(golden);
  ASSERT_FALSE(expected.empty()) << "missing " << golden;
  EXPECT_EQ(bytes, expected);

  // And it reads back.
  auto reader = NewHolder();
  ASSERT_TRUE(ReadBytes(*reader, expected));
  EXPECT_EQ(RowsOf(reader->WordList()), RowsOf(holder->WordList()));
}

TEST_F(HolderTest, ACutOrForeignListFileIsRefused) {
  const std::vector<std::uint8_t> whole = SavedBytes(*TinyHolder());
  const std::size_t settings_at = 57 + 464 + 4;
  // Inside the check record, the extra stuff, the 24-byte settings row, the
  // notes, the text settings, the word list, the colours; one byte short.
  for (std::size_t cut : {std::size_t{40}, std::size_t{300}, settings_at, settings_at + 10, settings_at + 23,
                          settings_at + 30, settings_at + 1000, settings_at + 3100, whole.size() - 100,
                          whole.size() - 1}) {
    auto reader = NewHolder();
    EXPECT_FALSE(ReadBytes(*reader, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))))
        << "cut at " << cut;
  }
  // A detailed-consistency file is not read by this holder.
  std::vector<std::uint8_t> foreign = whole;
  const AnsiString name = list_signature32(lt_detailed_consistency);
  std::fill(foreign.begin() + 16, foreign.begin() + 56, 0);
  foreign[16] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), foreign.begin() + 17);
  auto reader = NewHolder();
  EXPECT_FALSE(ReadBytes(*reader, foreign));
  // Another tool's file.
  std::vector<std::uint8_t> other = whole;
  other[0] ^= 0x20;
  EXPECT_FALSE(ReadBytes(*NewHolder(), other));
}

// A damaged list file is refused with its reason in the log: the file, the
// field and where it lies.
TEST_F(HolderTest, ADamagedListFileLogsItsFieldAndOffset) {
  auto holder = TinyHolder();
  const std::vector<std::uint8_t> whole = SavedBytes(*holder);
  const std::size_t settings_at = 57 + 464 + 4;
  const std::size_t notes_at = settings_at + 24;
  TMemoryStream notes;
  holder->MainNotes().SaveToStream(notes);
  ASSERT_EQ(std::vector<std::uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(notes_at),
                                      whole.begin() + static_cast<std::ptrdiff_t>(notes_at) + notes.Size()),
            notes.Bytes());
  std::vector<damage::TDamageCase> cases =
      damage::SharedListDamages(whole, notes_at, static_cast<std::size_t>(notes.Size()));
  cases.push_back({"settings cut",
                   damage::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(settings_at + 10)),
                   "word-list settings", static_cast<std::int64_t>(settings_at),
                   "short read: wanted 24 bytes at offset 525, got 10"});
  const fs::path log = dir_ / "program.log";
  for (const damage::TDamageCase& c : cases) {
    const fs::path file = dir_ / "damaged.lst";
    damage::WriteBytes(file, c.bytes);
    fs::remove(log);
    // A new holder takes the logging switch from the settings: it is
    // turned on after.
    auto reader = NewHolder();
    SetLogFilename(log);
    keeping_log = true;
    EXPECT_FALSE(reader->ReadWholeFromFile(W(file), tool_wordlist)) << c.name;
    const std::string text = damage::FileText(log);
    EXPECT_NE(text.find(damage::ExpectedReason(file, c)), std::string::npos) << c.name << "\n" << text;
  }
}

TEST_F(HolderTest, AFailedSaveLeavesTheOldListFile) {
  const fs::path path = dir_ / "keep.lst";
  ASSERT_TRUE(TinyHolder()->SaveToFile(W(path), 0, 0, 0));
  const std::vector<std::uint8_t> before = FileBytes(path);
  ASSERT_FALSE(before.empty());
  // An index holder cannot write its body through the list stream (an index
  // saves as its own files): the base's safe save of the list file fails.
  auto holder = NewHolder(lt_wordlist_index);
  EXPECT_FALSE(holder->TCorvantisholder::SaveToFile(W(path), 0, 0, 0));
  EXPECT_EQ(FileBytes(path), before);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(HolderTest, TextExportWritesWordTabFrequencyInUTF16WithMark) {
  auto holder = NewHolder();
  TCVWordList& wl = holder->WordList();
  wl.SetCodepageAndUnicode(true, 1252);
  wl.AddRow(u"THE", 1234, 2);
  wl.AddRow(u"BOLD", 1, 1, u"<b>", u"</b>");
  wl.AddRow(u"\u00c9T\u00c9", 2, 1);
  const fs::path path = dir_ / "list.txt";
  Write("list.txt", "old content");
  ASSERT_TRUE(holder->SaveWholeListAsText(W(path)));
  EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{0xFF, 0xFE, 'T', 0, 'H', 0, 'E', 0, '\t', 0, '1', 0, '2', 0,
                                                        '3', 0,    '4', 0, '\r', 0, '\n', 0, 'B', 0, 'O', 0, 'L', 0,
                                                        'D', 0,    '\t', 0, '1', 0, '\r', 0, '\n', 0, 0xC9, 0, 'T', 0,
                                                        0xC9, 0,   '\t', 0, '2', 0, '\r', 0, '\n', 0}));

  // Failures answer false and leave what was there.
  EXPECT_FALSE(holder->SaveWholeListAsText(W(dir_ / "missing" / "x.txt")));
  fs::create_directories(dir_ / "adir");
  EXPECT_FALSE(holder->SaveWholeListAsText(W(dir_ / "adir")));
  EXPECT_TRUE(fs::is_directory(dir_ / "adir"));
  EXPECT_FALSE(holder->SaveWholeListAsText(u""));
}

}  // namespace
}  // namespace cv7
