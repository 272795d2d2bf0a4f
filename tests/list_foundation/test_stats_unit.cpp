// The per-text statistics list: record layout, entry and list streams, the
// ".stats" file, merging, the derived values and the text export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/general/text_stats_rec.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "tests/support/write_faults.h"
#include "text_input/chosen_files.h"
#include "text_input/work_derived.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Writes v at byte offset at, lowest byte first, whatever the byte order of the host. Going
// through an unsigned value makes the right shift plain for negative numbers: -2 becomes FE FF FF
// FF, and 6789 (0x1A85) becomes 85 1A 00 00. The buffer is not grown, so it must already hold at +
// 4 bytes.
void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
// Copies the bit pattern of the float with memcpy, so no numeric conversion takes place, and lets
// PutI32 lay the four bytes out.
void PutF32(Bytes& b, std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutI32(b, at, static_cast<std::int32_t>(u));
}
// The same for the eight bytes of a double. The shift is done on a 64-bit value, since i reaches 7
// and the last shift is 56 bits.
void PutF64(Bytes& b, std::size_t at, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
// Builds the expected form of a stored string: a 32-bit count of UTF-16 units, then each unit with
// its low byte first, and no terminator. The count is in units and not bytes, so "ab.txt" takes 4
// + 2 * 6 = 16 bytes.
void AppendAString(Bytes& b, std::u16string_view s) {
  const std::size_t at = b.size();
  b.resize(at + 4);
  PutI32(b, at, static_cast<std::int32_t>(s.size()));
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}
// Position of needle in hay, or npos.
std::size_t FindBytes(const Bytes& hay, std::span<const std::uint8_t> needle, std::size_t from = 0) {
  // The start iterator is formed without a range test, so from must not be larger than hay.size().
  const auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : static_cast<std::size_t>(it - hay.begin());
}

// A record with a full file name and a few values; the date and the basis
// are set so that nothing is filled in on the way.
TOne_text_stats_rec Rec(std::u16string_view full_name, std::int32_t tokens, std::int32_t types = 0) {
  TOne_text_stats_rec r;
  r.file_name = WideString(full_name);
  r.tokens = tokens;
  r.tokens_used = tokens;
  r.types = types;
  r.julian_date = 2451545.0;
  // A basis of 0 would be replaced by the one from the settings, and a julian_date of 0 by today's
  // date. Either would make the byte comparisons below depend on the machine and the day.
  r.sttr_basis = 1000;
  // Ten tokens give a size of 60, which is the value EntryStreamGoldenBytes expects at offset 100.
  r.text_size = static_cast<std::uint32_t>(tokens) * 6;
  return r;
}

// Fixture for the tests that depend on process-wide state: the current tool, the program folder,
// the word list settings and the stop list switch. SetUp puts the tool and folder in a known state
// and remembers the other two, and TearDown puts everything back, so a test may change them freely
// without touching the next one.
class StatsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentTool(tool_wordlist);
    SetAppFolder(u"");
    saved_settings_ = wordlist_settings_rec{};
    GetWordlistSettings(saved_settings_);
    saved_subtract_ = GetStopListSubtractWordLengths(tool_wordlist);
  }
  // GoogleTest runs this even after a failed ASSERT has left the test body early, so the restoring
  // belongs here and not at the end of each test.
  void TearDown() override {
    SetWordlistSettings(saved_settings_);
    SetStopListSubtractWordLengths(tool_wordlist, saved_subtract_);
    SetCurrentTool(tool_wordlist);
    SetAppFolder(u"");
  }
  WideString Path(const char* name) const { return Utf8ToUtf16((dir_ / name).string()); }

  // Builds the entry with the list as its owner, which lets it register its folder in the list's
  // folderlist, then hands it over. The plain pointer is taken before the move, because owned is
  // null afterwards; it is usable only while the list keeps the entry. The false argument keeps
  // the folders that earlier entries registered.
  static TStatsEntry* AddText(TCVStatsList& list, const TOne_text_stats_rec& r) {
    auto owned = std::make_unique<TStatsEntry>(r, &list, false);
    TStatsEntry* e = owned.get();
    list.Add(std::move(owned));
    return e;
  }

  // A list of two texts in two folders with a filled overall record.
  static std::unique_ptr<TCVStatsList> TwoTextList() {
    auto list = TCVStatsList::Create();
    TOne_text_stats_rec a = Rec(u"/corpus/news/a.txt", 1200, 400);
    a.sentences = 60;
    a.sentence_mean = 20.5f;
    a.sentence_sd = 3.25f;
    a.word_lengths[3] = 7;
    a.centrality_mean = 0.5f;
    TOne_text_stats_rec b = Rec(u"/corpus/fiction/b.txt", 800, 300);
    b.word_lengths[50] = 2;
    AddText(*list, a);
    AddText(*list, b);
    // The overall record is filled by hand and not summed from the two texts, so it need not agree
    // with them: word_lengths[50] stays 0 here although b has 2. The merge tests count on these
    // exact numbers, 2000 tokens and 7 three-letter words.
    list->Overall_stats.tokens = 2000;
    list->Overall_stats.types = 550;
    list->Overall_stats.sttr_basis = 1000;
    list->Overall_stats.julian_date = 2451545.0;
    list->Overall_stats.word_lengths[3] = 7;
    return list;
  }

  wordlist_settings_rec saved_settings_;
  bool saved_subtract_ = false;
  // folder_ has to be declared before dir_, since members are initialised in order of declaration
  // and dir_ takes its value from folder_.Path().
  TestFolder folder_{"stats"};
  fs::path dir_ = folder_.Path();
};

// ---------------------------------------------------------------------------
// Record layout
// ---------------------------------------------------------------------------

TEST(TextStatsRecord, RawBytesAreFieldByFieldAtTheirOffsets) {
  // Sets fields from the first offset to the last byte of the record, including padding and spare
  // bytes. Because the whole 360 bytes are compared, a field written to a wrong place shows up
  // twice: as a zero where a value belongs and as a value where a zero belongs.
  TOneTextStatsRaw r;
  r.tokens_used = -2;
  r.sentence_sd = 1.5f;
  r.tokens = 0x01020304;
  r.julian_date = 2460000.25;
  r.file_exists = 1;
  r.pad97[1] = 0xAB;
  r.text_size = 0xFFFFFFF0u;
  r.sttr_sd = 2.0f;
  r.word_lengths[0] = 9;
  r.word_lengths[50] = 77;
  r.folder_index = -1;
  r.centrality_sd = 0.25f;
  r.marker = kStatsRecordMarker;
  r.spare340[19] = 0xCD;

  Bytes expected(kTextStatsRawSize, 0);
  PutI32(expected, 0, -2);
  PutF32(expected, 20, 1.5f);
  PutI32(expected, 60, 0x01020304);
  PutF64(expected, 88, 2460000.25);
  expected[96] = 1;
  expected[98] = 0xAB;
  PutI32(expected, 100, static_cast<std::int32_t>(0xFFFFFFF0u));
  PutF32(expected, 112, 2.0f);
  PutI32(expected, 116, 9);
  // The word lengths are 51 slots of four bytes from offset 116, so slot 50 starts at 316 and ends
  // just before 320.
  PutI32(expected, 116 + 4 * 50, 77);
  PutI32(expected, 324, -1);
  PutF32(expected, 332, 0.25f);
  PutI32(expected, 336, 6789);
  expected[359] = 0xCD;

  const TTextStatsRawBytes bytes = TextStatsRawToBytes(r);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
  // Compares bytes and not fields, so padding and spare bytes must survive the trip through the
  // structure as well.
  const TTextStatsRawBytes again = TextStatsRawToBytes(TextStatsRawFromBytes(bytes));
  EXPECT_EQ(again, bytes);
}

// The old record is the first 328 bytes of the current one. folder_index at 324 is the last field
// that fits; centrality_mean at 328, the marker at 336 and the spare bytes from 340 lie behind the
// cut, so they are 0 after converting back whatever they held before.
TEST(TextStatsRecord, OldLayoutKeepsSharedFieldsAndZeroesTheNewOnes) {
  TOneTextStatsRaw r;
  r.tokens = 500;
  r.sttr_mean = 41.5f;
  r.word_lengths[50] = 3;
  r.text_number = 7;
  r.folder_index = 2;
  r.centrality_mean = 9;
  r.marker = kStatsRecordMarker;
  r.spare340[0] = 1;

  const TTextStatsOldRawBytes old = OneTextStatsRecToOld(r);
  const TTextStatsRawBytes full = TextStatsRawToBytes(r);
  // The range is bounded by the shorter old array, so only the shared prefix is compared.
  EXPECT_TRUE(std::equal(old.begin(), old.end(), full.begin()));

  const TOneTextStatsRaw back = OneTextStatsRecFromOld(old);
  EXPECT_EQ(back.tokens, 500);
  EXPECT_EQ(back.sttr_mean, 41.5f);
  EXPECT_EQ(back.word_lengths[50], 3);
  EXPECT_EQ(back.text_number, 7);
  EXPECT_EQ(back.folder_index, 2);
  EXPECT_EQ(back.centrality_mean, 0);
  EXPECT_EQ(back.marker, 0);
  EXPECT_EQ(back.spare340[0], 0);
}

// Before the call the sd field of a triple holds a sum of squared deviations; the call replaces it
// by sqrt(sum / (count - 1)). With count 5 and sum 16 that is sqrt(16 / 4) = 2. Counts of 0 and 1
// give 0, which avoids a division by zero or by -1, and a slightly negative sum, as rounding can
// leave, gives 0 instead of NaN.
TEST(TextStatsRecord, ComputeTextStatsSDsFinishesEveryTriple) {
  struct Case {
    std::int32_t count;
    float sum_of_squares;
    float sd;
  };
  const Case cases[] = {{5, 16.0f, 2.0f}, {2, 9.0f, 3.0f}, {1, 7.0f, 0.0f}, {0, 7.0f, 0.0f}, {4, -1e-6f, 0.0f}};
  for (const Case& c : cases) {
    TOneTextStatsRaw r;
    for (std::size_t offset : {kStatsTripleSentences, kStatsTripleParagraphs, kStatsTripleHeadings,
                               kStatsTripleSections, kStatsTripleSttr}) {
      TextStatsTriple(r, offset).count = c.count;
      TextStatsTriple(r, offset).sd = c.sum_of_squares;
    }
    // The tokens-used triple gets the same input as the others, so that the last expectation can
    // show its sum of squares is left as it was.
    r.tokens_used = c.count;
    r.tokens_used_sd = c.sum_of_squares;
    ComputeTextStatsSDs(r);
    for (std::size_t offset : {kStatsTripleSentences, kStatsTripleParagraphs, kStatsTripleHeadings,
                               kStatsTripleSections, kStatsTripleSttr})
      EXPECT_FLOAT_EQ(TextStatsTriple(r, offset).sd, c.sd) << "count " << c.count << " offset " << offset;
    EXPECT_EQ(r.tokens_used_sd, c.sum_of_squares) << "the tokens-used triple is merged, not finished";
  }
}

// ---------------------------------------------------------------------------
// Entries and the list stream
// ---------------------------------------------------------------------------

TEST_F(StatsListTest, EntryStreamGoldenBytes) {
  auto list = TCVStatsList::Create();
  TOne_text_stats_rec r = Rec(u"/t/ab.txt", 10, 4);
  r.word_lengths[2] = 3;
  TStatsEntry* e = AddText(*list, r);
  TMemoryStream s;
  ASSERT_TRUE(e->SaveToStream(s, true));

  // The fixed 360-byte record comes first and the file name follows as a counted string, 376 bytes
  // in all. Only "ab.txt" is stored; its folder is represented by the index at offset 324.
  Bytes expected(360, 0);
  PutI32(expected, 0, 10);   // tokens used
  PutI32(expected, 60, 10);  // tokens
  PutI32(expected, 76, 4);   // types
  PutI32(expected, 80, 1000);
  PutF64(expected, 88, 2451545.0);
  PutI32(expected, 100, 60);
  PutI32(expected, 116 + 8, 3);
  PutI32(expected, 324, 0);  // first folder
  PutI32(expected, 336, 6789);
  AppendAString(expected, u"ab.txt");
  EXPECT_EQ(s.Bytes(), expected);

  // Entries are read inside a list read, which has set the layout version.
  list->SetVersionNumber(TCVStatsList::kFullRecordVersion);
  s.SetPosition(0);
  // The stream holds a folder index but no folder name, so the entry is read back against the same
  // list, whose folder 0 is "/t". That is how FullFileName can give the whole path again.
  TStatsEntry back(list.get(), true);
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(back.FullFileName(), u"/t/ab.txt");
  EXPECT_EQ(back.fdata.word_lengths[2], 3);
  EXPECT_EQ(back.fdata.marker, 6789);
}

// A record with basis 0 must not stay that way, because the standardised ratio is calculated
// against the basis. The 750 can only come from the settings, as the 1000 set by Rec is
// overwritten with 0.
TEST_F(StatsListTest, EntryWithoutBasisTakesTheSettingsBasis) {
  wordlist_settings_rec w;
  GetWordlistSettings(w);
  w.SetTypeTokenBasis(750);
  SetWordlistSettings(w);
  auto list = TCVStatsList::Create();
  TOne_text_stats_rec r = Rec(u"/t/x.txt", 3);
  r.sttr_basis = 0;
  TMemoryStream s;
  ASSERT_TRUE(AddText(*list, r)->SaveToStream(s, true));
  list->SetVersionNumber(TCVStatsList::kFullRecordVersion);
  s.SetPosition(0);
  TStatsEntry back(list.get(), true);
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.fdata.sttr_basis, 750);
}

TEST_F(StatsListTest, ListStreamRoundTripWithEntriesFoldersAndOverall) {
  // With the program folder set to a parent of both text folders, the folder names are written
  // with the placeholder. It has to stay set until the list has been read back, because reading
  // expands the placeholder with the folder current at that moment; only then is it cleared.
  SetAppFolder(u"/corpus");
  auto list = TwoTextList();
  list->Overall_stats.file_name = u"All texts";
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  EXPECT_GE(list->VersionNumber(), 22);
  const Bytes& out = s.Bytes();

  // Every record went out whole with the marker at 336.
  std::vector<std::size_t> starts;
  for (TOneTextStatsRaw raw : {static_cast<TOneTextStatsRaw>(list->Entry(0)->fdata),
                               static_cast<TOneTextStatsRaw>(list->Entry(1)->fdata),
                               static_cast<TOneTextStatsRaw>(list->Overall_stats)}) {
    // Puts in the marker the stream must contain, so that the search does not depend on whether
    // the record in memory carries it.
    raw.marker = 6789;
    const TTextStatsRawBytes b = TextStatsRawToBytes(raw);
    const std::size_t at = FindBytes(out, b);
    ASSERT_NE(at, std::string::npos);
    // 6789 is 0x1A85, stored low byte first.
    EXPECT_EQ(out[at + 336], 0x85);
    EXPECT_EQ(out[at + 337], 0x1A);
    starts.push_back(at);
  }
  // Behind the overall record: the folders (program folder as placeholder)
  // and the label, and nothing more.
  Bytes tail(4, 0);
  PutI32(tail, 0, 2);
  AppendAString(tail, u"%appfolder%/news");
  AppendAString(tail, u"%appfolder%/fiction");
  AppendAString(tail, u"All texts");
  // starts[2] is the overall record, since the loop went through entry 0, entry 1 and the overall
  // record in that order. The exact sum, with 360 for the record and 104 for the tail, leaves no
  // room for stray bytes at the end.
  ASSERT_EQ(starts[2] + 360 + tail.size(), out.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.begin() + static_cast<std::ptrdiff_t>(starts[2] + 360)));

  s.SetPosition(0);
  auto back = TCVStatsList::Create();
  ASSERT_TRUE(back->ReadFromStream(s));
  SetAppFolder(u"");
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->folderlist.Items(), (std::vector<WideString>{u"/corpus/news", u"/corpus/fiction"}));
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back->GetStatsFilename(i), list->GetStatsFilename(i));
    EXPECT_EQ(TextStatsRawToBytes(back->Entry(i)->fdata), TextStatsRawToBytes(list->Entry(i)->fdata));
  }
  EXPECT_EQ(TextStatsRawToBytes(back->Overall_stats), TextStatsRawToBytes(list->Overall_stats));
  EXPECT_EQ(back->Overall_stats.file_name, u"All texts");
  EXPECT_EQ(back->GetCentralityScore(0), (TCentralityPair{0.5f, 0.0f}));
}

// Lists of layout 21 and older wrote the 328-byte records.
class TOldStatsEntry : public TStatsEntry {
 public:
  using TStatsEntry::TStatsEntry;
  bool SaveToStream(TStream& Stream, bool) override {
    // Writes the short record and then the bare file name, the same order as in the current
    // layout, but with no centrality values and no marker.
    Stream.WriteBytes(OneTextStatsRecToOld(fdata));
    WriteAString(Stream, fdata.file_name);
    return true;
  }
};

// Produces a list stream in the old layout for the reading test. The factory passed to the base
// constructor makes entries of the old kind.
class TOldStatsList : public TCVStatsList {
 public:
  TOldStatsList() : TCVStatsList(nullptr, &NewEntryOf<TOldStatsEntry>, 0) {}
  // The version is set first so that the base class stream carries 21, which is what tells the
  // reader to expect 328-byte records. The save of the grandparent class is called by name,
  // because TCVStatsList's own would move the version on to 22. The rest follows in the order the
  // reader needs: overall record, folder count, folders, label.
  bool SaveAsVersion21(TStream& Stream) {
    SetVersionNumber(21);
    const bool ok = TCVBaseLemmaMatchCapableList::SaveToStream(Stream);
    Stream.WriteBytes(OneTextStatsRecToOld(Overall_stats));
    Stream.WriteInt32(folderlist.Count());
    for (const WideString& f : folderlist.Items()) WriteAString(Stream, f);
    WriteAString(Stream, Overall_stats.file_name);
    return ok;
  }
};

// Covers both sides of the basis rule on old records: the first text has 0 and takes 500 from the
// settings, the second keeps its own 1000. The overall record is never given a basis here, so it
// also ends at 500. The version stays 21 after reading and becomes 22 only when the list is saved
// again.
TEST_F(StatsListTest, ReadingAVersion21ListConvertsOldRecords) {
  wordlist_settings_rec w;
  GetWordlistSettings(w);
  w.SetTypeTokenBasis(500);
  SetWordlistSettings(w);

  auto old = CreateList<TOldStatsList>();
  TOne_text_stats_rec a = Rec(u"/old/one.txt", 321, 100);
  a.sttr_basis = 0;  // replaced by the settings' basis when read
  a.word_lengths[4] = 12;
  a.centrality_mean = 3;  // not in the old layout
  old->Add(std::make_unique<TOldStatsEntry>(a, old.get(), false));
  old->Add(std::make_unique<TOldStatsEntry>(Rec(u"/old/two.txt", 5), old.get(), false));
  old->Overall_stats.tokens = 326;
  TMemoryStream s;
  ASSERT_TRUE(old->SaveAsVersion21(s));

  s.SetPosition(0);
  auto list = TCVStatsList::Create();
  ASSERT_TRUE(list->ReadFromStream(s));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(list->VersionNumber(), 21);
  ASSERT_EQ(list->Count(), 2);
  const TOne_text_stats_rec& r = list->Entry(0)->fdata;
  EXPECT_EQ(list->GetStatsFilename(0), u"/old/one.txt");
  EXPECT_EQ(r.tokens, 321);
  EXPECT_EQ(r.word_lengths[4], 12);
  EXPECT_EQ(r.sttr_basis, 500);
  EXPECT_EQ(r.centrality_mean, 0);
  EXPECT_EQ(list->Entry(1)->fdata.sttr_basis, 1000);
  EXPECT_EQ(list->Overall_stats.tokens, 326);
  EXPECT_EQ(list->Overall_stats.sttr_basis, 500);

  // Saving again writes the current layout.
  TMemoryStream again;
  ASSERT_TRUE(list->SaveToStream(again));
  EXPECT_EQ(list->VersionNumber(), 22);
}

TEST_F(StatsListTest, BadFolderCountOrShortStreamFailsCleanly) {
  auto list = TwoTextList();
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  Bytes good = s.Bytes();
  // The bytes from the folder count to the end: the count, "/corpus/news" with 12 units,
  // "/corpus/fiction" with 15 and the label with 7, so 4 + 28 + 34 + 18 = 84. The program folder
  // is empty here, so the names are stored in full; another folder or label in TwoTextList changes
  // this sum.
  const std::size_t tail_len = 4 + (4 + 2 * 12) + (4 + 2 * 15) + (4 + 2 * 7);  // "Overall" label
  ASSERT_GT(good.size(), tail_len);
  const std::size_t count_at = good.size() - tail_len;

  Bytes huge = good;
  PutI32(huge, count_at, 0x7FFFFFFF);
  Bytes negative = good;
  PutI32(negative, count_at, -1);
  // Ends 100 bytes before the folder count, which is inside the 360-byte overall record, so the
  // stream runs out in the middle of a record.
  Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(count_at - 100));
  for (const Bytes* bad : {&huge, &negative, &cut}) {
    TMemoryStream in(*bad);
    auto back = TCVStatsList::Create();
    EXPECT_FALSE(back->ReadFromStream(in));
  }
  // The unchanged bytes are read last, to show that the refusals above come from the alterations
  // and not from the stream itself.
  TMemoryStream in(good);
  auto back = TCVStatsList::Create();
  EXPECT_TRUE(back->ReadFromStream(in));
}

// ---------------------------------------------------------------------------
// The ".stats" file
// ---------------------------------------------------------------------------

// However the write or the rename fails, the old ".stats" file stays.
TEST_F(StatsListTest, AFailedStatsSaveKeepsTheOldFile) {
  auto list = TwoTextList();
  const fs::path target = dir_ / "index.stats";
  WriteTestFile(target, "the user's old statistics");
  ExpectEveryWriteFaultKeepsTheOldFile(target, [&] { return list->SaveToFile(Path("index.stats")); });
}

TEST_F(StatsListTest, StatsFileRoundTrip) {
  auto list = TwoTextList();
  const WideString name = Path("index.stats");
  ASSERT_TRUE(list->SaveToFile(name));

  std::ifstream f(Utf16ToUtf8(name), std::ios::binary);
  // The file opens with a check record in front of the list stream. Its first four bytes are the
  // signature of the tool; byte 16 is the length of the list type text, which starts at byte 17.
  Bytes head(57);
  f.read(reinterpret_cast<char*>(head.data()), 57);
  std::int32_t sig = 0;
  std::memcpy(&sig, head.data(), 4);
  EXPECT_EQ(sig, CurrentSignature(tool_wordlist));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.data()) + 17, head[16]), list_signature32(lt_statistics));

  auto back = TCVStatsList::Create();
  ASSERT_TRUE(back->ReadFromFile(name));
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->GetStatsFilename(1), u"/corpus/fiction/b.txt");
  EXPECT_EQ(back->Overall_stats.tokens, 2000);
}

// Both halves of the check record count: the tool signature and the list type must each match. A
// refused or absent file leaves the list empty.
TEST_F(StatsListTest, StatsFileRefusesAnotherCheckRecord) {
  auto list = TwoTextList();
  // Another tool's file.
  SetCurrentTool(tool_concordance);
  const WideString other_tool = Path("other_tool.stats");
  // The signature follows the tool that is current when saving, so the tool is switched for this
  // one save and set back before anything is read.
  ASSERT_TRUE(list->SaveToFile(other_tool));
  SetCurrentTool(tool_wordlist);
  // The right tool but another list type.
  const WideString other_type = Path("other_type.stats");
  {
    TMemoryStream s;
    // Builds the file by hand: a check record for a word list followed by a proper statistics
    // stream. The content is fine and the tool is right, so only the list type can cause the
    // refusal.
    ASSERT_TRUE(DiskSignatureISOKForToolAndList(s, lt_word_list, 0));
    ASSERT_TRUE(list->SaveToStream(s));
    ASSERT_TRUE(s.SaveToFile(fs::path(Utf16ToUtf8(other_type))));
  }
  for (const WideString& name : {other_tool, other_type, Path("missing.stats")}) {
    auto back = TCVStatsList::Create();
    EXPECT_FALSE(back->ReadFromFile(name)) << Utf16ToUtf8(name);
    EXPECT_EQ(back->Count(), 0);
  }
}

// ---------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------

TEST_F(StatsListTest, MergeAddsMissingTextsAndMergesTheOverallRecords) {
  // The two cases differ only in whether the token limits of the lists agree. Standardised ratios
  // worked out over chunks of different size cannot be combined, so the second case expects the
  // mean to be set to 0 while chunks and sd keep the values they had.
  struct Case {
    std::int32_t tokenlimit;
    std::int32_t another_tokenlimit;
  };
  for (const Case c : {Case{1000, 1000}, Case{1000, 2000}}) {
    auto mine = TwoTextList();
    auto other = TCVStatsList::Create();
    AddText(*other, Rec(u"/corpus/news/a.txt", 1));  // already present
    AddText(*other, Rec(u"/elsewhere/c.txt", 40, 20));
    AddText(*other, Rec(u"/corpus/news/A.txt", 2));  // another name on Linux

    // m and o refer to the records inside the lists, so m shows the merged values after the call
    // without being fetched again.
    TOneTextStatsRaw& m = mine->Overall_stats;
    m.tokens_used = 2000;
    m.sentences = 100;
    m.sentence_mean = 20;
    m.sentence_sd = 2;
    m.sttr_chunks = 2;
    m.sttr_mean = 40;
    m.sttr_sd = 1;
    // Adding the other list's 0x1000 goes past 32 bits. Plain unsigned addition would wrap round
    // to 0xF00, a tiny size for a huge list; the merge must stop at 0xFFFFFFFF.
    m.text_size = 0xFFFFFF00u;
    m.numbers_removed = 5;
    TOneTextStatsRaw& o = other->Overall_stats;
    o.tokens_used = 43;
    o.tokens = 43;
    o.sentences = 50;
    o.sentence_mean = 26;
    o.sentence_sd = 4;
    o.sttr_chunks = 1;
    o.sttr_mean = 46;
    o.sttr_sd = 0;
    o.text_size = 0x1000;
    o.stop_tokens_removed = 9;
    o.word_lengths[3] = 1;
    o.word_lengths[7] = 4;

    text_stats_rec sentences;
    // The expected triples come from the library's own merging function, so this test shows that
    // the right fields are combined and stored, not that the formula is right. They are worked out
    // before the merge from the same literal inputs.
    MergedTextStats({100, 20, 2}, {50, 26, 4}, sentences);
    text_stats_rec sttr;
    MergedTextStats({2, 40, 1}, {1, 46, 0}, sttr);

    ASSERT_TRUE(mine->MergeWith(other.get(), 777, c.tokenlimit, c.another_tokenlimit));
    ASSERT_EQ(mine->Count(), 4);
    EXPECT_EQ(mine->GetStatsFilename(2), u"/elsewhere/c.txt");
    EXPECT_EQ(mine->GetStatsFilename(3), u"/corpus/news/A.txt");
    EXPECT_EQ(mine->Entry(2)->fdata.tokens, 40);
    EXPECT_EQ(mine->folderlist.Count(), 3);
    EXPECT_EQ(other->Count(), 3) << "the other list keeps its texts";

    // The number of types is the 777 passed in. It cannot be summed from the lists, because a type
    // found in both would be counted twice.
    EXPECT_EQ(m.types, 777);
    EXPECT_EQ(m.tokens, 2043);
    EXPECT_EQ(m.tokens_used, 2043);
    EXPECT_EQ(m.numbers_removed, 5);
    EXPECT_EQ(m.stop_tokens_removed, 9);
    EXPECT_EQ(m.text_size, 0xFFFFFFFFu) << "the size sum stops at the largest value";
    EXPECT_EQ(m.sentences, sentences.count);
    EXPECT_FLOAT_EQ(m.sentence_mean, sentences.mean);
    EXPECT_FLOAT_EQ(m.sentence_sd, sentences.sd);
    EXPECT_EQ(m.word_lengths[3], 8);
    EXPECT_EQ(m.word_lengths[7], 4);
    if (c.tokenlimit == c.another_tokenlimit) {
      EXPECT_EQ(m.sttr_chunks, sttr.count);
      EXPECT_FLOAT_EQ(m.sttr_mean, sttr.mean);
      EXPECT_FLOAT_EQ(m.sttr_sd, sttr.sd);
    } else {
      EXPECT_EQ(m.sttr_chunks, 2);
      EXPECT_EQ(m.sttr_mean, 0);
      EXPECT_EQ(m.sttr_sd, 1);
    }
  }
}

// Texts are matched by name and not added twice, but the overall records are added regardless:
// 2000 + 2000 tokens and 7 + 7 three-letter words. Merging the same list again therefore doubles
// the totals, and preventing that is up to the caller.
TEST_F(StatsListTest, MergeOfTextsAlreadyPresentStillMergesOverall) {
  auto mine = TwoTextList();
  auto same = TwoTextList();
  ASSERT_TRUE(mine->MergeWith(same.get(), 10, 1, 1));
  EXPECT_EQ(mine->Count(), 2);
  EXPECT_EQ(mine->Overall_stats.tokens, 4000);
  EXPECT_EQ(mine->Overall_stats.word_lengths[3], 14);
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

TEST(StatsValues, MeanAndSDWordLength) {
  // word_lengths is a histogram, with the index as the number of letters. Two words of 3 and two
  // of 5 have mean 16 / 4 = 4 and squared deviations adding up to 4; the sd divides by n - 1,
  // which gives sqrt(4 / 3). A single word has sd 0, and slot 0 affects neither the mean nor the
  // count.
  struct Case {
    std::vector<std::pair<int, int>> counts;  // (letters, words)
    double mean;
    double sd;
  };
  const Case cases[] = {
      {{{3, 2}, {5, 2}}, 4.0, std::sqrt(4.0 / 3.0)},
      {{}, 0.0, 0.0},
      {{{7, 1}}, 7.0, 0.0},
      {{{2, 3}}, 2.0, 0.0},
      {{{1, 1}, {50, 1}}, 25.5, std::sqrt(2 * 24.5 * 24.5)},
      {{{0, 99}, {4, 1}}, 4.0, 0.0},  // words of no letters are not counted
  };
  for (const Case& c : cases) {
    TOneTextStatsRaw r;
    for (auto [k, n] : c.counts) r.word_lengths[k] = n;
    // Starting from -1 shows that both results are written even when there are no words at all.
    double m = -1;
    double sd = -1;
    TCVStatsList::MeanAndSDWordLength(r, m, sd);
    EXPECT_DOUBLE_EQ(m, c.mean);
    EXPECT_NEAR(sd, c.sd, 1e-12);
  }
}

// Ratios come out as percentages: 100 * 50 / 200 = 25 for the plain one. The standardised mean and
// sd are stored as types per chunk and scaled by the basis, so 420 of 1000 gives 42 and 15 gives
// 1.5. Other columns return the stored number, and column 77, which has no value, gives 0.
TEST(StatsValues, DataFromSortColumns) {
  TOne_text_stats_rec r;
  r.file_name = u"/x/y.txt";
  r.tokens_used = 200;
  r.types = 50;
  r.sttr_basis = 1000;
  r.sttr_mean = 420;
  r.sttr_sd = 15;
  r.heading_sd = 1.5f;
  r.stop_types_removed = 8;
  r.word_lengths[1] = 11;
  r.word_lengths[50] = 12;
  struct Case {
    std::int32_t col;
    Single value;
  };
  for (const Case c : {Case{stats_type_token_ratio, 25}, Case{stats_standardised_ttr, 42},
                       Case{stats_standardised_ttr_sd, 1.5f}, Case{stats_heading_sd, 1.5f},
                       Case{stats_stoplist_types_removed, 8}, Case{stats_01_letter, 11}, Case{stats_50_letter, 12},
                       Case{77, 0}})
    EXPECT_FLOAT_EQ(TCVStatsList::DataFromSort(c.col, r).n, c.value) << c.col;
  EXPECT_EQ(TCVStatsList::DataFromSort(stats_filename, r).data_type, 1);
  EXPECT_EQ(TCVStatsList::DataFromSort(stats_filename, r).s, u"/x/y.txt");

  // No tokens used, no basis: the ratios are 0.
  r.tokens_used = 0;
  r.sttr_basis = 0;
  for (std::int32_t col : {stats_type_token_ratio, stats_standardised_ttr, stats_standardised_ttr_sd})
    EXPECT_EQ(TCVStatsList::DataFromSort(col, r).n, 0) << col;
}

// The removed counts are recorded either way; the setting decides whether they are also taken off
// types, tokens used and the word lengths. With subtracting on, 100 - 6 = 94, 1000 - 90 = 910 and
// 40 - 4 = 36. Each pass uses a new list, since the call changes the totals in place.
TEST_F(StatsListTest, SetStopListInfoWithAndWithoutSubtracting) {
  std::array<std::int32_t, 51> lengths{};
  lengths[0] = 1;
  lengths[3] = 4;
  for (bool subtract : {false, true}) {
    SetStopListSubtractWordLengths(tool_wordlist, subtract);
    auto list = TCVStatsList::Create();
    TOneTextStatsRaw& o = list->Overall_stats;
    o.types = 100;
    o.tokens_used = 1000;
    o.word_lengths[0] = 10;
    o.word_lengths[3] = 40;
    list->SetStopListInfo(6, 90, lengths);
    EXPECT_EQ(o.stop_types_removed, 6);
    EXPECT_EQ(o.stop_tokens_removed, 90);
    EXPECT_EQ(o.types, subtract ? 94 : 100);
    EXPECT_EQ(o.tokens_used, subtract ? 910 : 1000);
    EXPECT_EQ(o.word_lengths[0], subtract ? 9 : 10);
    EXPECT_EQ(o.word_lengths[3], subtract ? 36 : 40);
  }
}

// An overall row exists only with more than one text and outside the plain file display. When it
// exists it is row 0 and the texts start at row 1, so callers must not use a row number as an
// entry index.
TEST_F(StatsListTest, OverallRowTotalsAndRows) {
  auto list = TCVStatsList::Create();
  AddText(*list, Rec(u"/a/one.txt", 10));
  EXPECT_EQ(list->OverallCount(), 0) << "one text: no overall row";
  AddText(*list, Rec(u"/a/two.txt", 32));
  EXPECT_EQ(list->OverallCount(), 1);
  list->MerelyShowingFiles = true;
  EXPECT_EQ(list->OverallCount(), 0);
  list->MerelyShowingFiles = false;

  // Sums the texts into the overall record, 10 + 32 = 42 tokens used. The overall types are not
  // summed but set by SetOverallEntries.
  list->ComputeTotalWordStats();
  list->SetOverallEntries(17);
  EXPECT_EQ(list->Overall_stats.tokens_used, 42);
  EXPECT_EQ(list->StatsData(stats_tokens_used, 0).n, 42);
  EXPECT_EQ(list->StatsData(stats_types, 0).n, 17);
  EXPECT_EQ(list->StatsData(stats_tokens, 2).n, 32);
  EXPECT_EQ(list->StatsData(stats_filename, 1).s, u"/a/one.txt");
  // Row 3 is past the second text; it yields 0 and not a failure.
  EXPECT_EQ(list->StatsData(stats_tokens, 3).n, 0);

  // Grid rows: the heading row, the overall row, then the texts. Data
  // column d shows column d - 1; a value of 0 is not shown.
  for (std::int16_t column : {1, 1 + stats_tokens_used, 1 + stats_sections}) {
    grid_head_type32 h;
    h.SetOriginalColumn(column);
    list->GridHeadings()->AddOne(h);
  }
  struct Cell {
    std::int32_t heading;
    std::int32_t grid_row;
    Byte data_type;
    WideString text;
    Single value;
  };
  // The first number is the position among the three headings added above, not a column number.
  // Grid row 1 is the overall row, so the second text is at grid row 3. The sections value is 0,
  // and such a cell turns into empty text.
  const Cell cells[] = {
      {0, 1, ddt_text, u"Overall", 0},  {0, 3, ddt_text, u"/a/two.txt", 0}, {1, 1, ddt_integer, u"", 42},
      {1, 2, ddt_integer, u"", 10},     {2, 2, ddt_text, u"", 0},
  };
  for (const Cell& c : cells) {
    drawgrid_data_rec d;
    std::int32_t row = c.grid_row;
    list->DrawgridDataRec(c.heading, row, TCVStatsList::kStatsGridKind, d);
    EXPECT_TRUE(d.is_data_row);
    EXPECT_EQ(d.data_type, c.data_type) << c.heading << "/" << c.grid_row;
    EXPECT_EQ(d.text, c.text) << c.heading << "/" << c.grid_row;
    EXPECT_EQ(d.value, c.value) << c.heading << "/" << c.grid_row;
  }
  // The file-list grid: the row number and the file name.
  list->MerelyShowingFiles = true;
  drawgrid_data_rec d;
  // There is no overall row in this grid, so the second text is at row 2, one less than in the
  // statistics grid.
  std::int32_t row = 2;
  list->DrawgridDataRec(0, row, TCVStatsList::kFileListGridKind, d);
  EXPECT_EQ(d.text, u"/a/two.txt");
}

// Adding a record splits its path: the folder goes into the shared folder list and the record
// keeps the bare name with an index. Two texts of one folder share index 0, and a name without a
// folder gets -1, which FullFileName returns with nothing in front.
TEST_F(StatsListTest, DataFormattedSplitsFoldersAndDatesNewRecords) {
  auto list = TCVStatsList::Create();
  TOne_text_stats_rec r = Rec(u"/a/b/c.txt", 1);
  r.julian_date = 0;
  TStatsEntry* first = AddText(*list, r);
  TStatsEntry* second = AddText(*list, Rec(u"/a/b/d.txt", 1));
  TStatsEntry* bare = AddText(*list, Rec(u"plain.txt", 1));
  EXPECT_EQ(first->fdata.file_name, u"c.txt");
  EXPECT_EQ(first->fdata.folder_index, 0);
  EXPECT_EQ(second->fdata.folder_index, 0);
  EXPECT_EQ(bare->fdata.folder_index, -1);
  EXPECT_EQ(bare->FullFileName(), u"plain.txt");
  EXPECT_EQ(list->folderlist.Count(), 1);
  EXPECT_GT(first->TextualDate(), 2451545.0) << "a record without date gets today";
  EXPECT_EQ(second->TextualDate(), 2451545.0);
  EXPECT_EQ(first->DataFormatted().file_name, u"/a/b/c.txt");

  // clear_folderlist starts the folder list afresh.
  TStatsEntry fresh(Rec(u"/z/e.txt", 1), list.get(), true);
  EXPECT_EQ(list->folderlist.Items(), std::vector<WideString>{u"/z"});
}

// File names are ordered without regard to case; a plain comparison of character codes would put
// "Beta" before "alpha". The bounds given to DoASort are both inclusive, hence Count() - 1.
TEST_F(StatsListTest, SortsByFileNameAndByColumns) {
  auto list = TCVStatsList::Create();
  AddText(*list, Rec(u"/b/zeta.txt", 30));
  AddText(*list, Rec(u"/a/Beta.txt", 10));
  AddText(*list, Rec(u"/a/alpha.txt", 20));
  list->DoASort(-1, 0, list->Count() - 1, false);
  EXPECT_EQ(list->GetStatsFilename(0), u"/a/alpha.txt");
  EXPECT_EQ(list->GetStatsFilename(1), u"/a/Beta.txt");
  EXPECT_EQ(list->GetStatsFilename(2), u"/b/zeta.txt");

  list->SetSort(stats_tokens);
  list->SetSortAscends(0, false);
  list->DoASort(-1, 0, list->Count() - 1, false);
  EXPECT_EQ(list->GetStatsFilename(0), u"/b/zeta.txt");
  EXPECT_EQ(list->GetStatsFilename(2), u"/a/Beta.txt");

  const WideString name = u"/a/alpha.txt";
  // The position is the one in the current order, 30, 20, 10 tokens, so the lookup works although
  // the list is no longer sorted by name. Unlike the sort it respects case, which is why the
  // capitalised name is not found, while Find_PosWordStr accepts a part of the name.
  EXPECT_EQ(list->Find_Word(name.c_str()), 1);
  const WideString missing = u"/a/ALPHA.txt";
  EXPECT_EQ(list->Find_Word(missing.c_str()), -1);
  EXPECT_EQ(list->Find_PosWordStr(u"zeta", false, false, false, false, 0), 0);
}

// The value sits in the last text on purpose: a scan that gave up after the first row would call
// the headings column empty and hide it. Column numbers here are grid columns, one higher than the
// statistics columns.
TEST_F(StatsListTest, EmptyColumnLooksAtEveryRow) {
  auto list = TCVStatsList::Create();
  AddText(*list, Rec(u"/a/one.txt", 10));
  TOne_text_stats_rec last = Rec(u"/a/two.txt", 10);
  last.headings = 4;  // only the last text has headings
  AddText(*list, last);
  EXPECT_FALSE(list->IsEmptyDataColumn(stats_headings + 1));
  EXPECT_TRUE(list->IsEmptyDataColumn(stats_sections + 1));
  EXPECT_FALSE(list->IsEmptyDataColumn(1)) << "the file-name column is never empty";
}

// Matching ignores case and only the first match in a name is replaced: "report-OLD-old" becomes
// "report-new-old". With false the file name is changed, and with true the match may lie in the
// folder part. The result is the number of texts changed.
TEST_F(StatsListTest, FilenameSearchAndReplace) {
  auto list = TCVStatsList::Create();
  AddText(*list, Rec(u"/Data/old/report-OLD-old.txt", 1));
  AddText(*list, Rec(u"/Data/other/new.txt", 1));
  EXPECT_EQ(list->DoAFilenameSearchAndReplace(u"old", u"new", false), 1);
  EXPECT_EQ(list->Entry(0)->fdata.file_name, u"report-new-old.txt");
  EXPECT_EQ(list->DoAFilenameSearchAndReplace(u"/data/", u"/srv/", true), 2);
  EXPECT_EQ(list->GetStatsFilename(1), u"/srv/other/new.txt");
}

TEST_F(StatsListTest, FilesStillExistingLooksUpEveryFileOfAFolderThatExists) {
  { std::ofstream(dir_ / "here.txt") << "text"; }
  const WideString folder = Utf8ToUtf16(dir_.string());
  auto list = TCVStatsList::Create();
  // The absent file comes before the existing one of the same folder, so one failed lookup must
  // not write off the whole folder. The last two share a folder that does not exist, and both must
  // be flagged 0.
  AddText(*list, Rec(folder + u"/gone.txt", 1));
  AddText(*list, Rec(folder + u"/here.txt", 1));
  AddText(*list, Rec(folder + u"/no_such_folder/a.txt", 1));
  AddText(*list, Rec(folder + u"/no_such_folder/b.txt", 1));
  EXPECT_EQ(list->FilesStillExisting(), 1);
  std::vector<int> flags;
  for (std::int32_t i = 0; i < list->Count(); ++i) flags.push_back(list->Entry(i)->fdata.file_exists);
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(StatsListTest, CentralityScores) {
  auto list = TwoTextList();
  list->SetCentralityScore(1, {2.5f, 0.5f});
  // Index 5 is outside the two texts: setting it does nothing and reading it gives a pair of
  // zeros. GetStatsFilename likewise returns an empty name one past the end.
  list->SetCentralityScore(5, {9, 9});
  EXPECT_EQ(list->GetCentralityScore(1), (TCentralityPair{2.5f, 0.5f}));
  EXPECT_EQ(list->GetCentralityScore(5), (TCentralityPair{0, 0}));
  list->ClearCentralityScores();
  EXPECT_EQ(list->GetCentralityScore(0), (TCentralityPair{0, 0}));
  EXPECT_EQ(list->GetStatsFilename(2), u"");
}

// ---------------------------------------------------------------------------
// Text export
// ---------------------------------------------------------------------------

TEST_F(StatsListTest, TextExportOfTwoTexts) {
  auto list = TCVStatsList::Create();
  TOne_text_stats_rec a = Rec(u"/c/a.txt", 1234, 617);
  a.word_lengths[2] = 5;
  AddText(*list, a);
  AddText(*list, Rec(u"/c/b.txt", 10, 4));
  list->Overall_stats.tokens = 1244;
  list->Overall_stats.tokens_used = 1244;
  list->Overall_stats.types = 620;
  list->Overall_stats.file_name = u"Overall";

  // Labels are indexed by statistics column + 1. A column whose label is left empty is skipped in
  // every block, which is why only four of them appear in the expected lines.
  std::vector<WideString> headings(kStatsExportLabels);
  headings[stats_filename + 1] = u"text file";
  headings[stats_tokens + 1] = u"tokens";
  headings[stats_type_token_ratio + 1] = u"TTR";
  headings[stats_02_letter + 1] = u"2-letter words";
  // The overall ratio is 100 * 620 / 1244 = 49.84, taken from the overall record and not averaged
  // over the texts. Its count of 2-letter words is 0 although the first text has 5, because the
  // export does not sum anything itself.
  const std::vector<WideString> expected = {
      u"***************",
      u"\ttext file:\tOverall",
      u"***************",
      u"\ttokens:\t1,244",
      u"\tTTR:\t49.84",
      u"\t2-letter words:\t0",
      u"***************",
      u"\t***** FILE 1",
      u"\ttext file:\t/c/a.txt",
      u"***************",
      u"\ttokens:\t1,234",
      u"\tTTR:\t50.00",
      u"\t2-letter words:\t5",
      u"***************",
      u"\t***** FILE 2",
      u"\ttext file:\t/c/b.txt",
      u"***************",
      u"\ttokens:\t10",
      u"\tTTR:\t40.00",
      u"\t2-letter words:\t0",
  };
  EXPECT_EQ(list->TextExportLines(headings), expected);

  const WideString name = Path("stats.txt");
  ASSERT_TRUE(list->SaveToTextFile(name, headings));
  std::ifstream f(Utf16ToUtf8(name), std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the byte order mark of little-endian UTF-16, so each following pair is put together
  // with the low byte first.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  WideString text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  WideString joined;
  for (const WideString& line : expected) joined += line + u"\r\n";
  EXPECT_EQ(text, joined);
}

// With one text the block starts directly with the file name, as there is nothing to number or to
// total. The three tokens do not appear, since that column has no label.
TEST_F(StatsListTest, TextExportOfOneTextHasNoOverallBlockAndNoFileNumber) {
  auto list = TCVStatsList::Create();
  AddText(*list, Rec(u"/c/a.txt", 3));
  std::vector<WideString> headings(kStatsExportLabels);
  headings[stats_filename + 1] = u"file";
  EXPECT_EQ(list->TextExportLines(headings),
            (std::vector<WideString>{u"***************", u"\tfile:\t/c/a.txt", u"***************"}));
  // No label at all: nothing to write.
  std::vector<WideString> none(kStatsExportLabels);
  // The save reports failure and creates no file, so the caller is not left with an empty one.
  EXPECT_FALSE(list->SaveToTextFile(Path("none.txt"), none));
  EXPECT_FALSE(fs::exists(dir_ / "none.txt"));
}

}  // namespace
}  // namespace cv7
