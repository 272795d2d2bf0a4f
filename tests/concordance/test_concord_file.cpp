// The concordance file (".cnc"): a concordance saved with every analysis
// reads back block for block and saves the very same bytes; one saved
// without analyses ends after the texts without lines; the settings record
// is stamped; the saved-tags block in both its forms; the oldest files
// (search words from the typed text, line lists without the unused-file
// block); a file cut anywhere fails cleanly; a failed save keeps the old
// file; the text export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "concordance/concord_file.h"
#include "concordance/concord_holder.h"
#include "platform/collation.h"
#include "platform/stream.h"
#include "suite/general/colours.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/list_file_damage.h"
#include "tests/support/write_faults.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

// What LinesOfAFrequentWordSaveAndExportTheBytesPinned writes: sizes and
// 64-bit FNV-1a hashes of the lines block and of the text export.
constexpr std::size_t kPinnedLinesSize = 963206;
constexpr std::uint64_t kPinnedLinesHash = 7580421844474189828u;
constexpr std::size_t kPinnedExportSize = 1775308;
constexpr std::uint64_t kPinnedExportHash = 4776406892523308119u;

// The bytes a list or block writes on its own.
template <typename F>
Bytes Written(F&& write) {
  TMemoryStream m;
  write(m);
  return m.TakeBytes();
}

std::size_t Find(const Bytes& haystack, const Bytes& needle, std::size_t from = 0) {
  const auto it =
      std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(), needle.end());
  return it == haystack.end() ? std::string::npos : static_cast<std::size_t>(it - haystack.begin());
}

TVisibleTagRec Tag(WideView text, TTag_OnOffUnique type, std::int32_t fg, std::int32_t bg) {
  TVisibleTagRec t;
  t.stored.tag = WideString(text);
  t.stored.description = u"d:" + WideString(text);
  t.stored.tag_type = type;
  t.stored.foreground_colour = fg;
  t.stored.background_colour = bg;
  return t;
}

class ConcordanceFile : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(settings);
    settings.SetSearchWords(u"light/sun");
    settings.SetMinCollocateFrequency(1);
    settings.SetMinCollocateTexts(1);
    settings.SetMinClusterLength(2);
    settings.SetMaxClusterLength(3);
    settings.SetMinClusterFrequency(1);
    texts = {Write("a.txt", "the light shone on the hill and then the sun rose over the light of day"),
             Write("b.txt", "in the light we saw the sun"), Write("c.txt", "dark night without end")};
  }
  void TearDown() override {
    SetFastMinimalProcessing(tool_concordance, false);
    wlhtest::HolderTest::TearDown();
  }
  static std::unique_ptr<T_WholeConcordHolder> NewHolder() {
    return std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  }
  std::unique_ptr<T_WholeConcordHolder> Run() {
    SetConcSaveRec(settings);
    auto holder = NewHolder();
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : texts) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems words(kSyntax, 1033);
    EXPECT_TRUE(words.AddedSearchWords(u"light/sun"));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, words, nullptr, nullptr, converted));
    holder->MainNotes().Add(u"a note");
    holder->fArrayOfSavedTags = {Tag(u"<b>", on_tag, 0x0000FF, 0xFFFFFF)};
    return holder;
  }
  static bool ReadBytes(T_WholeConcordHolder& h, Bytes bytes) {
    TMemoryStream m(std::move(bytes));
    return h.StartReadFromStreamAs(m, tool_concordance) && h.ReadWholeFromStream(m);
  }
  static Bytes Saved(T_WholeConcordHolder& h) {
    Bytes b;
    EXPECT_TRUE(h.SaveWholeToBytes(b));
    return b;
  }
  // Every block as its owner writes it.
  struct Blocks {
    Bytes names, notes, tags, words, lines, unused, clusters, collocates, plot, patterns, timeline;
  };
  static Blocks BlocksOf(T_WholeConcordHolder& h) {
    Blocks b;
    b.names = Written([&](TStream& s) { h.TextFilesWithSearchWord().SaveToStream(s); });
    b.notes = Written([&](TStream& s) { h.MainNotes().SaveToStream(s); });
    b.tags = Written([&](TStream& s) { h.SaveSavedTags(s); });
    b.words = Written([&](TStream& s) { h.SearchWords().SaveToStream(s); });
    b.lines = Written([&](TStream& s) { h.ConcordanceList().SaveToStream(s); });
    b.unused = Written([&](TStream& s) {
      const_cast<TUnusedFileList&>(h.TextFilesWithoutSearchWord())
          .SaveToStream(s, h.ConcordanceList().OperatingInUnicode());
    });
    b.clusters = Written([&](TStream& s) { h.ClusterList().SaveToStream(s); });
    b.collocates = Written([&](TStream& s) { h.CollocateList().SaveToStream(s); });
    b.plot = Written([&](TStream& s) { h.PlotList().SaveToStream(s); });
    b.patterns = Written([&](TStream& s) { h.PatternsList().SaveToStream(s); });
    b.timeline = Written([&](TStream& s) { h.TimelineList().SaveToStream(s); });
    return b;
  }

  TConcSettingsRec32 settings;
  std::vector<fs::path> texts;
};

// The file is the header, then blocks 3 to 15 in order, each exactly as
// its owner writes it; the settings record carries the stamps.
TEST_F(ConcordanceFile, SavedWithEveryAnalysisTheBlocksFollowInOrder) {
  auto holder = Run();
  ASSERT_EQ(holder->ConcordanceList().Count(), 5);
  ASSERT_TRUE(holder->work_done.Clusters_computed && holder->work_done.Timeline_computed);
  const Bytes file = Saved(*holder);
  const Blocks b = BlocksOf(*holder);

  EXPECT_EQ(file[56], 9) << "the extra-stuff record follows";
  std::int32_t lines_in_header = 0;
  std::memcpy(&lines_in_header, file.data() + 113, 4);
  EXPECT_EQ(lines_in_header, 5) << "the extra stuff's main list count";
  const Bytes record(holder->fSettings.data(), holder->fSettings.data() + TConcSettingsRec32::kSize);
  const std::size_t at = Find(file, record);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(file[at + 1763], 3) << "search words saved";
  EXPECT_EQ(file[at + 1783], 1) << "with their tag information";
  for (std::size_t flag : {1723u, 1724u, 1725u, 1726u, 1779u}) EXPECT_EQ(file[at + flag], 1) << flag;
  EXPECT_EQ(file[at + 1729], 0) << "no association values were computed";

  std::size_t pos = at + TConcSettingsRec32::kSize;
  const Bytes text_settings = Written([&](TStream& s) { s.WriteBuffer(holder->TextSettings().data(), 3028); });
  for (const Bytes* block : {&b.names, &b.notes, &text_settings, &b.tags, &b.words, &b.lines, &b.unused, &b.clusters,
                             &b.collocates, &b.plot, &b.patterns, &b.timeline}) {
    ASSERT_LE(pos + block->size(), file.size());
    EXPECT_TRUE(std::equal(block->begin(), block->end(), file.begin() + static_cast<std::ptrdiff_t>(pos)))
        << "block at " << pos;
    pos += block->size();
  }
  EXPECT_EQ(pos, file.size()) << "nothing follows the timeline";
}

TEST_F(ConcordanceFile, RoundTripWithEveryAnalysisKeepsEveryBlock) {
  auto holder = Run();
  const Bytes file = Saved(*holder);
  const Blocks before = BlocksOf(*holder);

  SetConcSaveRec(DefaultConcSaveRec());
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, file));
  const Blocks after = BlocksOf(*back);
  EXPECT_EQ(after.names, before.names);
  EXPECT_EQ(after.notes, before.notes);
  EXPECT_EQ(after.tags, before.tags);
  EXPECT_EQ(after.words, before.words);
  EXPECT_EQ(after.lines, before.lines);
  EXPECT_EQ(after.unused, before.unused);
  EXPECT_EQ(after.clusters, before.clusters);
  EXPECT_EQ(after.collocates, before.collocates);
  EXPECT_EQ(after.plot, before.plot);
  EXPECT_EQ(after.patterns, before.patterns);
  EXPECT_EQ(after.timeline, before.timeline);
  EXPECT_EQ(back->ConcordanceList().Count(), 5);
  EXPECT_EQ(back->SearchWords().Count(), 2);
  EXPECT_EQ(back->TextFilesWithoutSearchWord().Count(), 1);
  EXPECT_TRUE(back->work_done.Collocates_computed);
  EXPECT_TRUE(back->work_done.Clusters_computed);
  EXPECT_TRUE(back->work_done.Patterns_computed);
  EXPECT_TRUE(back->work_done.Plot_computed);
  EXPECT_TRUE(back->work_done.Timeline_computed);
  EXPECT_FALSE(back->work_done.Association_computed);
  EXPECT_EQ(back->fTagFileTagsVersion, 1);
  EXPECT_TRUE(back->DataHasColourTags) << "red on white is no default tag colour";
  EXPECT_EQ(back->ConcordanceList().ListModified, 0);

  // The settings buffer takes the file's record.
  TConcSettingsRec32 buffer;
  GetConcSaveRec(buffer);
  EXPECT_EQ(std::memcmp(buffer.data(), back->fSettings.data(), TConcSettingsRec32::kSize), 0);
  EXPECT_EQ(buffer.SearchWords(), u"light/sun");

  // What was read saves the very same bytes.
  EXPECT_EQ(Saved(*back), file);
}

TEST_F(ConcordanceFile, WithoutAnalysesTheFileEndsAfterTheTextsWithoutLines) {
  SetFastMinimalProcessing(tool_concordance, true);
  auto holder = Run();
  const Bytes file = Saved(*holder);
  const Blocks b = BlocksOf(*holder);
  ASSERT_GE(file.size(), b.lines.size() + b.unused.size());
  EXPECT_TRUE(std::equal(b.unused.begin(), b.unused.end(), file.end() - static_cast<std::ptrdiff_t>(b.unused.size())));
  EXPECT_TRUE(std::equal(b.lines.begin(), b.lines.end(),
                         file.end() - static_cast<std::ptrdiff_t>(b.unused.size() + b.lines.size())));

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, file));
  EXPECT_EQ(back->ConcordanceList().Count(), 5);
  EXPECT_FALSE(back->work_done.Collocates_computed || back->work_done.Clusters_computed ||
               back->work_done.Patterns_computed || back->work_done.Plot_computed || back->work_done.Timeline_computed);
  EXPECT_EQ(back->CollocateList().Count() + back->ClusterList().Count() + back->PatternsList().Count() +
                back->PlotList().Count() + back->TimelineList().Count(),
            0);
}

// A line marked not for saving is left out of the file and out of the
// line count in its header, so a file read and saved again is the same.
TEST_F(ConcordanceFile, ALineNotForSavingIsNeitherSavedNorCounted) {
  SetFastMinimalProcessing(tool_concordance, true);
  auto holder = Run();
  ASSERT_EQ(holder->ConcordanceList().Count(), 5);
  holder->ConcordanceList().Entry(2)->SetNotForSaving(true);
  const Bytes file = Saved(*holder);
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, file));
  EXPECT_EQ(back->ConcordanceList().Count(), 4);
  EXPECT_EQ(back->CorvantisHolderMainListCount(), 4);
  EXPECT_EQ(Saved(*back), file);
}

// A file cut at any byte fails, and never raises; the blocks before the cut
// stay in the holder.
TEST_F(ConcordanceFile, AFileCutAnywhereFails) {
  auto holder = Run();
  const Bytes file = Saved(*holder);
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    auto h = NewHolder();
    EXPECT_FALSE(ReadBytes(*h, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
  }
  // Cut inside the collocates: the lines are there.
  const Blocks b = BlocksOf(*holder);
  const std::size_t collocates = Find(file, b.collocates);
  ASSERT_NE(collocates, std::string::npos);
  auto part = NewHolder();
  EXPECT_FALSE(ReadBytes(*part, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(collocates + 10))));
  EXPECT_EQ(part->ConcordanceList().Count(), 5);
  EXPECT_EQ(part->ClusterList().Count(), holder->ClusterList().Count());
}

// A damaged concordance file is refused with its reason in the log: the
// file, the field and where it lies.
TEST_F(ConcordanceFile, ADamagedFileLogsItsFieldAndOffset) {
  auto holder = Run();
  const Bytes whole = Saved(*holder);
  const Blocks b = BlocksOf(*holder);
  const std::size_t notes_at = Find(whole, b.notes);
  const std::size_t names_at = Find(whole, b.names);
  ASSERT_NE(notes_at, std::string::npos);
  ASSERT_NE(names_at, std::string::npos);
  std::vector<damage::TDamageCase> cases = damage::SharedListDamages(whole, notes_at, b.notes.size());
  // The settings record comes just before the names of the texts.
  const std::size_t settings_at = names_at - TConcSettingsRec32::kSize;
  const auto at = static_cast<std::int64_t>(settings_at);
  cases.push_back({"settings cut", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(settings_at + 10)),
                   "concordance settings", at,
                   "short read: wanted " + std::to_string(TConcSettingsRec32::kSize) + " bytes at offset " +
                       std::to_string(at) + ", got 10"});
  const fs::path log = dir_ / "program.log";
  SetLogFilename(log);
  keeping_log = true;
  for (const damage::TDamageCase& c : cases) {
    const fs::path file = dir_ / "damaged.cnc";
    damage::WriteBytes(file, c.bytes);
    fs::remove(log);
    EXPECT_FALSE(NewHolder()->ReadConcordanceFile(wlhtest::W(file))) << c.name;
    const std::string text = damage::FileText(log);
    EXPECT_NE(text.find(damage::ExpectedReason(file, c)), std::string::npos) << c.name << "\n" << text;
  }
}

TEST_F(ConcordanceFile, OtherListTypesAndToolsAreRefused) {
  auto holder = Run();
  Bytes file = Saved(*holder);
  // The word-list tool's holder signs its files otherwise.
  auto h = NewHolder();
  TMemoryStream m(file);
  EXPECT_FALSE(h->StartReadFromStreamAs(m, tool_wordlist));

  // A concordance-tool file of another list type (the plot's name).
  const AnsiString name = list_signature32(12);
  Bytes other = file;
  other[16] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), other.begin() + 17);
  auto wrong = NewHolder();
  EXPECT_FALSE(ReadBytes(*wrong, other));
  EXPECT_EQ(wrong->ConcordanceList().Count(), 0);
}

TEST_F(ConcordanceFile, SavedTagsBlockGoldenBytes) {
  TVisibleTagRec t = Tag(u"<i>", off_tag, 0x112233, 0x445566);
  t.sem_colorir = true;
  const Bytes b = Written([&](TStream& s) { WriteSavedTagsBlock(s, {t}, 0); });
  Bytes expected = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 1, 0, 0, 0};
  // Off tag, no partner, no media; the colours; 72 bytes of added data.
  expected.insert(expected.end(), {2, 0xFF, 0xFF, 0, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0});
  expected.insert(expected.end(), 72, 0);
  expected.insert(expected.end(), {3, 0, 0, 0, '<', 0, 'i', 0, '>', 0});
  expected.insert(expected.end(), {5, 0, 0, 0, 'd', 0, ':', 0, '<', 0, 'i', 0, '>', 0});
  expected.push_back(1);
  EXPECT_EQ(b, expected);
}

// The oldest block starts with the count (here 2) and carries 12-byte
// records; a tag without text is skipped; default colours are no colour
// tags.
TEST_F(ConcordanceFile, OldSavedTagsBlockHasTwelveByteRecords) {
  const TTagStyleColours style = GetTagStyleColours();
  TMemoryStream m;
  m.WriteInt32(2);
  for (WideView text : {WideView(u"<p>"), WideView(u"")}) {
    const TVisibleTagRec t = Tag(text, unique_tag, style.tag_text, style.tag_background);
    const auto fixed = t.stored.FixedBytes();
    m.WriteBuffer(fixed.data(), TStoredTagRec::kFixedSizeV0);
    WriteAString(m, t.stored.tag);
    WriteAString(m, t.stored.description);
    m.WriteByte(0);
  }
  m.SetPosition(0);
  auto h = NewHolder();
  ASSERT_TRUE(h->ReadSavedTags(m));
  EXPECT_EQ(m.Remaining(), 0);
  EXPECT_EQ(h->fTagFileTagsVersion, 0);
  ASSERT_EQ(h->fArrayOfSavedTags.size(), 1u);
  EXPECT_EQ(h->fArrayOfSavedTags[0].stored.tag, u"<p>");
  EXPECT_EQ(h->fArrayOfSavedTags[0].stored.foreground_colour, style.tag_text);
  EXPECT_FALSE(h->DataHasColourTags);
}

TEST_F(ConcordanceFile, DamagedSavedTagsBlocksFailAndKeepTheTags) {
  const Bytes good = Written([&](TStream& s) { WriteSavedTagsBlock(s, {Tag(u"<b>", on_tag, 1, 2)}, 1); });
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes huge = good;
  huge[4] = 0xFF;
  huge[5] = 0xFF;
  huge[6] = 0xFF;
  Bytes negative = {0xFE, 0xFF, 0xFF, 0xFF};
  const std::vector<Case> cases = {
      {"empty", {}}, {"cut", Bytes(good.begin(), good.end() - 1)}, {"huge count", huge}, {"negative count", negative}};
  for (const Case& c : cases) {
    auto h = NewHolder();
    h->fArrayOfSavedTags = {Tag(u"<keep>", unique_tag, 0, 0)};
    TMemoryStream m(c.bytes);
    EXPECT_FALSE(h->ReadSavedTags(m)) << c.what;
    ASSERT_EQ(h->fArrayOfSavedTags.size(), 1u) << c.what;
    EXPECT_EQ(h->fArrayOfSavedTags[0].stored.tag, u"<keep>") << c.what;
  }
}

// Only-on / only-off tags and media tags among the saved tags reach the
// lines and the holder.
TEST_F(ConcordanceFile, TagOnlyStringsComeFromTheSavedTags) {
  auto h = NewHolder();
  TVisibleTagRec on = Tag(u"<q>", on_tag, 0, 0), off = Tag(u"</q>", off_tag, 0, 0),
                 media = Tag(u"<m>", unique_tag, 0, 0);
  on.stored.added.SetTagForTagStringOnlyDisplay(true);
  off.stored.added.SetTagForTagStringOnlyDisplay(true);
  media.stored.isMediaTag = true;
  h->fArrayOfSavedTags = {Tag(u"<x>", on_tag, 0, 0), on, off};
  h->UpdateTagOnlyStrings();
  EXPECT_EQ(h->ConcordanceList().tag_string_only_on, u"<q>");
  EXPECT_EQ(h->ConcordanceList().tag_string_only_off, u"</q>");
  EXPECT_FALSE(h->HasMediaTags);
  h->fArrayOfSavedTags.push_back(media);
  h->UpdateTagOnlyStrings();
  EXPECT_TRUE(h->HasMediaTags);
}

// A file whose settings say the search words were not saved (byte 1763 0)
// has no search-word block: the words come from the typed text, and the
// lines take their tag flag from them.
TEST_F(ConcordanceFile, Byte1763ZeroTakesTheWordsFromTheTypedText) {
  auto holder = Run();
  for (std::int32_t i = 0; i < holder->ConcordanceList().Count(); ++i)
    holder->ConcordanceList().Entry(i)->fData.sw_contains_a_tag = true;
  Bytes file = Saved(*holder);
  const Blocks b = BlocksOf(*holder);
  const Bytes record(holder->fSettings.data(), holder->fSettings.data() + TConcSettingsRec32::kSize);
  const std::size_t at = Find(file, record);
  const std::size_t words = Find(file, b.words, at + record.size());
  ASSERT_NE(words, std::string::npos);
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(words),
             file.begin() + static_cast<std::ptrdiff_t>(words + b.words.size()));
  file[at + 1763] = 0;

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, file));
  EXPECT_EQ(back->search_words_saved, 0);
  EXPECT_EQ(back->search_words_with_tag_info, 0);
  ASSERT_EQ(back->SearchWords().Count(), 2);
  EXPECT_EQ(back->SearchWords().GetSWR(0).text, u"light");
  EXPECT_EQ(back->SearchWords().GetSWR(1).text, u"sun");
  ASSERT_EQ(back->ConcordanceList().Count(), 5);
  for (std::int32_t i = 0; i < back->ConcordanceList().Count(); ++i)
    EXPECT_FALSE(back->ConcordanceList().Entry(i)->fData.sw_contains_a_tag) << "no tag markup in the typed words";
  EXPECT_EQ(back->CollocateList().Count(), holder->CollocateList().Count()) << "the blocks after it still read";
}

// A line list of version 14 or older is followed directly by the analyses:
// no unused-file block is read.
TEST_F(ConcordanceFile, ALineListOfVersion14HasNoUnusedFileBlock) {
  SetFastMinimalProcessing(tool_concordance, true);
  texts = {Write("none.txt", "no hits here")};
  auto holder = Run();
  ASSERT_EQ(holder->ConcordanceList().Count(), 0);
  Bytes file = Saved(*holder);
  const Blocks b = BlocksOf(*holder);
  // Drop the unused-file block and mark the line list version 14.
  file.resize(file.size() - b.unused.size());
  const std::size_t lines = file.size() - b.lines.size();
  const Bytes head = {24, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::size_t version = Find(file, head, lines);
  ASSERT_NE(version, std::string::npos);
  EXPECT_EQ(Find(file, head, version + 1), std::string::npos) << "one stored-list head";
  file[version] = 14;

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, file));
  EXPECT_EQ(back->ConcordanceList().VersionNumber(), 14);
  EXPECT_EQ(back->TextFilesWithoutSearchWord().Count(), 0);
}

TEST_F(ConcordanceFile, FilesOnDiskAndAFailedSaveKeepsTheOldFile) {
  auto holder = Run();
  const fs::path path = dir_ / "conc";
  ASSERT_TRUE(holder->SaveConcordanceFile(wlhtest::W(path)));
  const fs::path saved = dir_ / "conc.cnc";
  EXPECT_EQ(holder->SavedFilename, wlhtest::W(saved));
  const Bytes on_disk = wlhtest::FileBytes(saved);
  EXPECT_EQ(on_disk, Saved(*holder));

  auto back = NewHolder();
  ASSERT_TRUE(back->ReadConcordanceFile(wlhtest::W(saved)));
  EXPECT_EQ(back->ConcordanceList().Count(), 5);
  EXPECT_FALSE(NewHolder()->ReadConcordanceFile(wlhtest::W(dir_ / "missing.cnc")));
  EXPECT_FALSE(NewHolder()->ReadConcordanceFile(u""));

  // A save into a folder that cannot be written fails; the old file stays.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  holder->MainNotes().Add(u"a second note");
  const bool saved_again = holder->SaveConcordanceFile(wlhtest::W(saved));
  fs::permissions(dir_, fs::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved_again);
    EXPECT_EQ(wlhtest::FileBytes(saved), on_disk);
  }
}

// However the write or the rename fails, the old ".cnc" file stays.
TEST_F(ConcordanceFile, AFailedSaveAtAnyByteKeepsTheOldFile) {
  auto holder = Run();
  fs::create_directories(dir_ / "saved");
  const fs::path target = dir_ / "saved" / "conc.cnc";
  WriteTestFile(target, "the user's old concordance");
  ExpectEveryWriteFaultKeepsTheOldFile(target, [&] { return holder->SaveConcordanceFile(wlhtest::W(target)); });
}

TEST_F(ConcordanceFile, TextExportIsEachLineAsShown) {
  auto holder = Run();
  const fs::path path = dir_ / "lines.txt";
  ASSERT_TRUE(holder->SaveWholeListAsText(wlhtest::W(path)));
  const Bytes b = wlhtest::FileBytes(path);
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xFE);
  WideString text;
  for (std::size_t i = 2; i + 1 < b.size(); i += 2) text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
  WideString expected;
  TConcordanceList& list = holder->ConcordanceList();
  const TConcSettingsRec32& s = holder->fSettings;
  for (std::int32_t row = 0; row < list.Count(); ++row)
    expected +=
        list.CentredDisplayText(list.DisplayLine(row, s.DisplayOptions(), s.HideOptions(), s.BlankSearchWord())) +
        u"\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_NE(text.find(u"light"), WideString::npos);
  EXPECT_FALSE(holder->SaveWholeListAsText(u""));
}

// The lines block and the text export of a frequent word's concordance over
// two books, sorted on the words beside the node, pinned byte for byte: the
// way a line is kept in memory never shows in what is written. The texts'
// dates are fixed so that the lines' records are too.
TEST_F(ConcordanceFile, LinesOfAFrequentWordSaveAndExportTheBytesPinned) {
  const fs::path books = fs::path(CV7_TEST_DATA) / "concordance" / "kjv";
  std::vector<fs::path> copies;
  for (const char* book : {"08_Ruth.txt", "62_1_John.txt"}) {
    copies.push_back(dir_ / book);
    fs::copy_file(books / book, copies.back());
    fs::last_write_time(copies.back(), fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
  }
  settings.SetSearchWords(u"the");
  SetConcSaveRec(settings);
  auto holder = NewHolder();
  TSharedChosenFilesClass chosen(false, tool_concordance);
  for (const fs::path& p : copies) ASSERT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
  TSearchWordItems words(kSyntax, 1033);
  ASSERT_TRUE(words.AddedSearchWords(u"the"));
  std::int32_t converted = -1;
  ASSERT_TRUE(holder->MakeConcordance(chosen, words, nullptr, nullptr, converted));
  TConcordanceList& list = holder->ConcordanceList();
  ASSERT_GT(list.Count(), 300);
  list.Set3Sorts(kSortNode + 1, kSortNode - 1, kSortWholeLine);
  list.SetSortDirections();
  list.CompleteResort(1, false);
  // The order is the collator's, level by level, for the bytes pinned below.
  const auto word = [&](std::int32_t row, concordance_sort_type code) {
    const TConcordEntryRec& d = list.Entry(row)->fData;
    const TSortInfoRec r = SortInfoAtPosition(d, SpanOfSortCode(code));
    const WideString line = d.conc_line.ToWide(list.Codepage);
    const auto n = static_cast<std::int32_t>(line.size());
    const std::int32_t first = std::clamp(d.midpoint + r.start_position, 0, n);
    const std::int32_t last = std::clamp(first + std::int32_t{r.coll_length}, first, n);
    return r.coll_length <= 0 ? WideString()
                              : line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
  };
  for (std::int32_t row = 1; row < list.Count(); ++row) {
    int c = CompareStringLocale(list.GetLCID(), word(row - 1, kSortNode + 1), word(row, kSortNode + 1),
                                list.fSpecialCmpFlags[0]);
    if (c == 0)
      c = CompareStringLocale(list.GetLCID(), word(row - 1, kSortNode - 1), word(row, kSortNode - 1),
                              list.fSpecialCmpFlags[1]);
    if (c == 0)
      c = CompareStringLocale(list.GetLCID(), list.Entry(row - 1)->fData.conc_line.ToWide(list.Codepage),
                              list.Entry(row)->fData.conc_line.ToWide(list.Codepage), list.CompareFlags());
    ASSERT_LE(c, 0) << "row " << row;
  }
  const Bytes lines = Written([&](TStream& s) { list.SaveToStream(s); });
  const fs::path exported = dir_ / "lines.txt";
  ASSERT_TRUE(holder->SaveWholeListAsText(wlhtest::W(exported)));
  const auto fnv1a = [](const Bytes& b) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::uint8_t c : b) h = (h ^ c) * 0x100000001b3u;
    return h;
  };
  const Bytes text = wlhtest::FileBytes(exported);
  EXPECT_EQ(lines.size(), kPinnedLinesSize);
  EXPECT_EQ(fnv1a(lines), kPinnedLinesHash);
  EXPECT_EQ(text.size(), kPinnedExportSize);
  EXPECT_EQ(fnv1a(text), kPinnedExportHash);
}

}  // namespace
}  // namespace cv7
