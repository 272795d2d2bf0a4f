// The key-words holder and its ".kws" file: round trip of the first kind
// with rows, clusters, plots, links and words_in_file; the frame's bytes;
// cut files; a failed save and its log line; the text export; the zip
// entry; which tool a file belongs to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "keywords/keywords_holder.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/carried_rows.h"
#include "tests/support/list_file_damage.h"
#include "tests/support/test_folder.h"
#include "tests/support/write_faults.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

using kwtest::ClusterRow;
using kwtest::LinkRow;
using kwtest::PlotRow;

TKeyword_entry_rec Rec(WideView w, std::int32_t freq, float keyness) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = freq;
  r.rc_freq = 3;
  r.keyness = keyness;
  r.negative = keyness < 0;
  r.n_texts = 1;
  return r;
}

class KeyWordsFile : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentTool(2); }
  void TearDown() override {
    keeping_log = false;
    SetLogFilename(fs::path());
  }
  static std::unique_ptr<T_WholeKeywordsHolder> NewHolder(Byte list_type = 1) {
    return T_WholeKeywordsHolder::Create({}, {}, {}, list_type, TKeywordsHolderFlags{});
  }
  // A holder with two key words, a cluster, a plot row, a link row and
  // words_in_file 1234; max_wanted 0.
  static std::unique_ptr<T_WholeKeywordsHolder> Filled() {
    auto h = NewHolder();
    h->KWs()->SetCodepageAndUnicode(true, 1252);
    h->KWs()->AddKeyword(Rec(u"whale", 40, 120.5f));
    h->KWs()->AddKeyword(Rec(u"the", 2, -33.25f));
    h->KWs()->Settings.SetMaxWanted(0);
    EXPECT_TRUE(kwtest::AddRowFromBytes(*h->ClusterList(), ClusterRow(u"white whale", 7)));
    EXPECT_TRUE(kwtest::AddRowFromBytes(*h->KWPlots(), PlotRow(u"whale", 40)));
    EXPECT_TRUE(kwtest::AddRowFromBytes(*h->KWLinks(), LinkRow(40, u"whale", {{2, 5}})));
    h->KWPlots()->words_in_file = 1234;
    h->KWs()->Settings.SetPlotsComputed(true);
    h->KWs()->Settings.SetLinksComputed(true);
    return h;
  }
  static bool ReadBytes(T_WholeKeywordsHolder& h, std::vector<std::uint8_t> bytes) {
    TMemoryStream m(std::move(bytes));
    return h.StartReadFromStream(m) && h.ReadWholeFromStream(m);
  }
  TestFolder folder_{"kws"};
  fs::path dir_ = folder_.Path();
};

TEST_F(KeyWordsFile, EveryKeyWordListGetsARealStatisticsList) {
  // A list made anywhere gets an empty statistics list of the word-list
  // engine.
  auto list = TKeyWordList::Make(nullptr, 0);
  ASSERT_NE(KeyWordStatsList(*list), nullptr);
  EXPECT_EQ(list->KWStats()->Count(), 0);

  // The holder's one shows files only, and the key-word file carries its
  // texts and overall record.
  auto h = Filled();
  TCVStatsList* stats = KeyWordStatsList(*h->KWs());
  ASSERT_NE(stats, nullptr);
  EXPECT_TRUE(stats->MerelyShowingFiles);
  for (const auto& [name, tokens] : {std::pair{u"/corpus/moby.txt", 2000}, std::pair{u"/corpus/typee.txt", 500}}) {
    TOne_text_stats_rec d;
    d.file_name = name;
    d.tokens_used = tokens;
    stats->Add(std::make_unique<TStatsEntry>(d, stats, false));
  }
  stats->Overall_stats.tokens_used = 2500;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  TCVStatsList* read = KeyWordStatsList(*back->KWs());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Count(), 2);
  EXPECT_EQ(read->Entry(0)->FullFileName(), u"/corpus/moby.txt");
  EXPECT_EQ(read->Entry(1)->FullFileName(), u"/corpus/typee.txt");
  EXPECT_EQ(back->Overall_stats().tokens_used, 2500);
  EXPECT_TRUE(back->KWs()->n_texts_identified);
}

// However the write or the rename fails, the old ".kws" file stays.
TEST_F(KeyWordsFile, AFailedFileSaveKeepsTheOldFile) {
  auto h = Filled();
  const fs::path target = dir_ / "moby.kws";
  WriteTestFile(target, "the user's old key words");
  ExpectEveryWriteFaultKeepsTheOldFile(target, [&] { return h->SaveToFile(Utf8ToUtf16(target.string()), 0, 0, 96); });
}

TEST_F(KeyWordsFile, KindOneRoundTrip) {
  auto h = Filled();
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  EXPECT_EQ(bytes[56], 9);
  EXPECT_EQ(h->KWs()->Settings.MaxWanted(), 0);  // the live settings are untouched

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  EXPECT_EQ(back->HolderListType(), 1);
  ASSERT_EQ(back->KWs()->Count(), 2);
  TKeyword_entry_rec r;
  back->KWs()->KeywordData(1, r);
  EXPECT_EQ(r.w, u"the");
  EXPECT_FLOAT_EQ(r.keyness, -33.25f);
  EXPECT_EQ(back->KWs()->Settings.MaxWanted(), 1);  // 0 is stored as -1
  EXPECT_GE(back->KWs()->Settings.Version(), 7);
  ASSERT_EQ(back->ClusterList()->Count(), 1);
  EXPECT_EQ(kwtest::RowBytes(*back->ClusterList(), 0), ClusterRow(u"white whale", 7));
  ASSERT_EQ(back->KWPlots()->Count(), 1);
  EXPECT_EQ(kwtest::RowBytes(*back->KWPlots(), 0), PlotRow(u"whale", 40));
  ASSERT_EQ(back->KWLinks()->Count(), 1);
  EXPECT_EQ(kwtest::RowBytes(*back->KWLinks(), 0), LinkRow(40, u"whale", {{2, 5}}));
  EXPECT_EQ(back->KWPlots()->words_in_file, 1234);
  EXPECT_TRUE(back->KWs()->Settings.PlotsComputed());
  EXPECT_TRUE(back->KWs()->Settings.LinksComputed());

  // What was read saves and reads again the same.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(back->SaveWholeToBytes(again));
  auto third = NewHolder();
  ASSERT_TRUE(ReadBytes(*third, again));
  EXPECT_EQ(third->KWs()->Count(), 2);
  EXPECT_EQ(kwtest::RowBytes(*third->KWLinks(), 0), LinkRow(40, u"whale", {{2, 5}}));
  EXPECT_EQ(third->KWPlots()->words_in_file, 1234);
}

// A key word marked not for saving is left out of the file and of the row
// count in its header; what is read saves the very same bytes.
TEST_F(KeyWordsFile, ARowNotForSavingIsNeitherSavedNorCounted) {
  auto h = Filled();
  h->KWs()->AddKeyword(Rec(u"sea", 12, 50.0f));
  TKeyWordList& list = *h->KWs();
  // A read keeps neither a max_wanted of 0 nor an unknown basis.
  list.Settings.SetMaxWanted(500);
  KeyWordStatsList(list)->Overall_stats.sttr_basis = 1000;
  ASSERT_EQ(list.Count(), 3);
  const auto words = [](TKeyWordList& l) {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < l.Count(); ++i) {
      TKeyword_entry_rec r;
      l.KeywordData(i, r);
      out.push_back(r.w);
    }
    return out;
  };
  std::vector<WideString> kept = words(list);
  const auto the = std::find(kept.begin(), kept.end(), u"the");
  ASSERT_NE(the, kept.end());
  list.GetEntry(static_cast<std::int32_t>(the - kept.begin()))->SetNotForSaving(true);
  kept.erase(the);

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  std::int32_t counted = 0;
  std::memcpy(&counted, bytes.data() + 113, 4);
  EXPECT_EQ(counted, 2);
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  EXPECT_EQ(words(*back->KWs()), kept);
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(back->SaveWholeToBytes(again));
  EXPECT_EQ(again, bytes);
}

TEST_F(KeyWordsFile, FrameGoldenBytes) {
  auto h = NewHolder();
  h->KWs()->Settings.SetMaxWanted(0);
  h->KWs()->Settings.SetVersion(3);
  h->KWPlots()->words_in_file = 0x01020304;
  std::vector<std::uint8_t> b;
  ASSERT_TRUE(h->SaveWholeToBytes(b));
  // Check record: the key-words tool's signature, the list-type name of
  // list type 1 and the extra-stuff marker.
  const std::int32_t sig = CurrentSignature(2);
  EXPECT_EQ(std::memcmp(b.data(), &sig, 4), 0);
  const AnsiString name = list_signature32(1);
  EXPECT_EQ(b[16], name.size());
  EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 17 + name.size()), name);
  EXPECT_EQ(b[56], 9);
  // Extra stuff: version 18, main list count 0, no parent file name.
  const std::vector<std::uint8_t> version18 = {0x12, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 57, b.begin() + 61), version18);
  const std::size_t settings = 57 + 464 + 4;
  // Settings: byte 2 set, max_wanted -1, version raised to 7.
  EXPECT_EQ(b[settings + 2], 1);
  const std::vector<std::uint8_t> minus1 = {0xff, 0xff, 0xff, 0xff}, seven = {7, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + settings + 1048, b.begin() + settings + 1052), minus1);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + settings + 1592, b.begin() + settings + 1596), seven);
  // The file ends with words_in_file.
  const std::vector<std::uint8_t> tail = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 4, b.end()), tail);
  // Colours follow the settings, then the notes (an empty list) and the
  // 3028-byte text settings with byte 2 set.
  const std::size_t text_settings = settings + 2664 + 192 + 8;
  EXPECT_EQ(b[text_settings + 2], 1);
}

TEST_F(KeyWordsFile, CutFilesKeepWhatWasRead) {
  auto h = Filled();
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));

  // Without the trailing words_in_file (older files): read, 0 words.
  auto old = NewHolder();
  ASSERT_TRUE(ReadBytes(*old, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 4)));
  EXPECT_EQ(old->KWPlots()->words_in_file, 0);

  // A part of words_in_file is a damaged file.
  auto part = NewHolder();
  EXPECT_FALSE(ReadBytes(*part, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2)));

  // The link list cut short: false, the earlier lists are filled.
  auto cut = NewHolder();
  EXPECT_FALSE(ReadBytes(*cut, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 9)));
  EXPECT_EQ(cut->KWs()->Count(), 2);
  EXPECT_EQ(cut->ClusterList()->Count(), 1);
  EXPECT_EQ(cut->KWPlots()->Count(), 1);
  EXPECT_FALSE(cut->KWs()->Settings.PlotsComputed() && cut->KWLinks()->Count() == 1);

  // Cut anywhere: never a crash, never true.
  for (std::size_t n = 0; n + 4 < bytes.size(); n += 97) {
    auto any = NewHolder();
    EXPECT_FALSE(ReadBytes(*any, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
  }
}

// A damaged key-word file is refused with its reason in the log: the file,
// the field and where it lies.
TEST_F(KeyWordsFile, ADamagedFileLogsItsFieldAndOffset) {
  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(Filled()->SaveWholeToBytes(whole));
  // The settings, the colours, then the notes (an empty list).
  const std::size_t notes_at = 57 + 464 + 4 + 2664 + 192;
  const std::vector<std::uint8_t> empty_notes = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  ASSERT_EQ(std::vector<std::uint8_t>(whole.begin() + notes_at, whole.begin() + notes_at + 8), empty_notes);
  std::vector<damage::TDamageCase> cases = damage::SharedListDamages(whole, notes_at, 8);
  const auto end_cut = static_cast<std::int64_t>(whole.size() - 4);
  cases.push_back({"words in file cut", damage::Bytes(whole.begin(), whole.end() - 2), "words in file", end_cut,
                   "a part of its 4 bytes (2 left)"});
  const fs::path log = dir_ / "program.log";
  SetLogFilename(log);
  keeping_log = true;
  for (const damage::TDamageCase& c : cases) {
    const fs::path file = dir_ / "damaged.kws";
    damage::WriteBytes(file, c.bytes);
    fs::remove(log);
    EXPECT_FALSE(NewHolder()->ReadWholeFromFile(Utf8ToUtf16(file.string()), 2)) << c.name;
    const std::string text = damage::FileText(log);
    EXPECT_NE(text.find(damage::ExpectedReason(file, c)), std::string::npos) << c.name << "\n" << text;
  }
}

// A stream that takes only its first limit bytes.
class ShortStream : public TMemoryStream {
 public:
  explicit ShortStream(std::int64_t limit) : limit_(limit) {}
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t n = std::clamp<std::int64_t>(limit_ - Size(), 0, count);
    return n == 0 ? 0 : TMemoryStream::Write(buffer, n);
  }

 private:
  std::int64_t limit_;
};

TEST_F(KeyWordsFile, AFailedSaveAnswersFalseAndTheLogSaysWhereAndWhy) {
  auto h = Filled();
  TMemoryStream whole;
  ASSERT_TRUE(h->SaveToStream(whole));
  const std::int64_t size = whole.Size();
  const fs::path log = dir_ / "log.txt";
  SetLogFilename(log);
  keeping_log = true;

  for (std::int64_t limit = 0; limit < size; limit += 61) {
    ShortStream out(limit);
    EXPECT_FALSE(h->SaveToStream(out)) << limit;
  }
  // Cut inside the closing words_in_file: the holder's own write fails.
  fs::remove(log);
  ShortStream out(size - 2);
  EXPECT_FALSE(h->SaveToStream(out));
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, std::string(kLogFileFirstLine) + "T_WholeKeywordsHolder::SaveToStream: Stream write error\n");
}

TEST_F(KeyWordsFile, MergedKeyWordsAreInTheOrderTheListDescribes) {
  auto words_of = [](const T_WholeKeywordsHolder& h) {
    std::vector<WideString> words;
    for (std::int32_t i = 0; i < h.KWs()->Count(); ++i) {
      WideString w;
      h.KWs()->KeywordAsString(i, w);
      words.push_back(w);
    }
    return words;
  };
  auto holder = [](std::initializer_list<TKeyword_entry_rec> rows) {
    auto h = NewHolder();
    h->KWs()->SetCodepageAndUnicode(true, 1252);
    for (const auto& r : rows) h->KWs()->AddKeyword(r);
    // As a computation leaves it: by keyness, highest first.
    h->KWs()->Settings.SetMaxWanted(100);
    h->KWs()->TrimToMaxWanted(true);
    return h;
  };
  auto read_back = [](T_WholeKeywordsHolder& h) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(h.SaveWholeToBytes(bytes));
    auto back = NewHolder();
    EXPECT_TRUE(ReadBytes(*back, bytes));
    return back;
  };
  // Two files' lists known to be in the same order (by keyness): the merged
  // list is in that order too, not the other's rows after this one's.
  auto a = read_back(*holder({Rec(u"whale", 40, 50.0f), Rec(u"sea", 10, 10.0f)}));
  auto b = read_back(*holder({Rec(u"ship", 20, 30.0f), Rec(u"cod", 5, 5.0f)}));
  ASSERT_TRUE(a->MergeWith(b.get(), u"/b.kws"));
  EXPECT_EQ(words_of(*a), (std::vector<WideString>{u"whale", u"ship", u"sea", u"cod"}));
  // Lists not known to be in the same order are put in alphabetical order
  // first; so is the merged list.
  auto c = holder({Rec(u"whale", 40, 50.0f), Rec(u"sea", 10, 10.0f)});
  auto d = holder({Rec(u"ship", 20, 30.0f), Rec(u"cod", 5, 5.0f)});
  ASSERT_TRUE(c->MergeWith(d.get(), u"/d.kws"));
  EXPECT_EQ(words_of(*c), (std::vector<WideString>{u"cod", u"sea", u"ship", u"whale"}));
  WideString cod = u"cod";
  EXPECT_EQ(c->KWs()->Find_WordStr(cod, false), 0);
}

TEST_F(KeyWordsFile, EmptyPlotsWithClustersMeanLinksButNoPlots) {
  auto h = NewHolder();
  EXPECT_TRUE(kwtest::AddRowFromBytes(*h->ClusterList(), ClusterRow(u"a b", 2)));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  EXPECT_FALSE(back->KWs()->Settings.PlotsComputed());
  EXPECT_TRUE(back->KWs()->Settings.LinksComputed());
}

TEST_F(KeyWordsFile, AnotherToolsFileIsRefused) {
  auto h = Filled();
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  bytes[0] ^= 0xff;
  auto back = NewHolder();
  EXPECT_FALSE(ReadBytes(*back, bytes));
}

TEST_F(KeyWordsFile, TextExport) {
  const fs::path empty = dir_ / "empty.txt";
  auto h = NewHolder();
  ASSERT_TRUE(h->SaveWholeListAsText(Utf8ToUtf16(empty.string())));
  std::ifstream in(empty, std::ios::binary);
  const std::vector<char> got{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(got, (std::vector<char>{'\xff', '\xfe'}));

  // A folder that does not exist: false.
  EXPECT_FALSE(h->SaveWholeListAsText(Utf8ToUtf16((dir_ / "no" / "x.txt").string())));
}

TEST_F(KeyWordsFile, ZipEntriesAndWhichToolAFileBelongsTo) {
  // An archive without entries is no tool's data file.
  fs::create_directories(dir_ / "nothing");
  const fs::path empty_zip = dir_ / "empty.zip";
  ASSERT_TRUE(ZipFolder(dir_ / "nothing", empty_zip));
  for (Byte tool : {Byte{0}, Byte{1}, Byte{2}}) EXPECT_FALSE(IsADataFileForTool(Utf8ToUtf16(empty_zip.string()), tool));

  // A database holder writes a key-word entry and stays a database holder.
  auto db = NewHolder(2);
  db->KWs()->AddKeyword(Rec(u"whale", 40, 120.5f));
  const TCheckSignature check_before = db->Check();
  const WideString zip = Utf8ToUtf16((dir_ / "kws.zip").string());
  ASSERT_TRUE(db->AddToZipFile(const_cast<WideString*>(&zip), u"whale.kws"));
  EXPECT_EQ(db->HolderListType(), 2);
  EXPECT_EQ(std::memcmp(db->Check().data(), check_before.data(), TCheckSignature::kSize), 0);
  EXPECT_EQ(ZipEntryCount(dir_ / "kws.zip"), 1);
  EXPECT_TRUE(IsADataFileForTool(zip, 2));
  EXPECT_FALSE(IsADataFileForTool(zip, 0));

  // The entry reads back as a key-word file.
  std::vector<std::uint8_t> entry;
  ASSERT_TRUE(ReadZipEntry(dir_ / "kws.zip", 0, entry, 1 << 24));
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, entry));
  EXPECT_EQ(back->KWs()->Count(), 1);

  // A key-word file on disk.
  const fs::path file = dir_ / "a.kws";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(back->SaveWholeToBytes(bytes));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(IsADataFileForTool(Utf8ToUtf16(file.string()), 2));
  EXPECT_FALSE(IsADataFileForTool(Utf8ToUtf16((dir_ / "missing.kws").string()), 2));

  // A failed zip entry leaves the holder as it was too.
  const WideString bad = Utf8ToUtf16(file.string());  // exists, not an archive
  EXPECT_FALSE(db->AddToZipFile(const_cast<WideString*>(&bad), u"x.kws"));
  EXPECT_EQ(db->HolderListType(), 2);
}

}  // namespace
}  // namespace cv7
