// The concordance search through its holder: texts read by the reading
// pipeline, lines made by the search over their buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "concordance/concord_holder.h"
#include "concordance/concord_search.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

struct Line {
  WideString text;
  std::int32_t midpoint = 0;
  std::uint32_t byte_position = 0;
  std::int32_t word_num = 0;
  std::int32_t sw = 0;
  std::int32_t file = 0;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "[" << Utf16ToUtf8(l.text) << "] mid=" << l.midpoint << " byte=" << l.byte_position
            << " word=" << l.word_num << " sw=" << l.sw << " file=" << l.file;
}

class ConcordSearch : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(settings);
    // The lines stay in the order the search stored them: no collocate is
    // highlighted, so every line ties on the highlights sort, and the
    // holder's sort is stable.
    settings.SetSortCode1(kSortHighlights);
    settings.SetSortCode2(kSortHighlights);
    settings.SetSortCode3(kSortHighlights);
  }
  fs::path WriteBytes(const std::string& name, const Bytes& bytes) {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Runs a concordance of words over the files.
  std::unique_ptr<T_WholeConcordHolder> Run(const std::vector<fs::path>& files, WideView words,
                                            const TBaseSearchItems* context = nullptr,
                                            THandleConcordanceLineFn user = nullptr, bool expect_ok = true) {
    SetConcSaveRec(settings);
    TSearchWordItems set(kSyntax, 1033);
    EXPECT_TRUE(set.AddedSearchWords(words));
    return RunSet(files, set, context, user, expect_ok);
  }
  std::unique_ptr<T_WholeConcordHolder> RunSet(const std::vector<fs::path>& files, const TBaseSearchItems& set,
                                               const TBaseSearchItems* context = nullptr,
                                               THandleConcordanceLineFn user = nullptr, bool expect_ok = true) {
    SetConcSaveRec(settings);
    auto holder =
        std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, tag_handler, nullptr);
    if (user != nullptr) {
      holder->UserLine().Bind(user);
      holder->keep_bound_user_line = true;
    }
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    if (before_search) before_search(chosen);
    std::int32_t converted = -1;
    EXPECT_EQ(holder->MakeConcordance(chosen, set, context, nullptr, converted, 0, 0, {}, tag_context_words),
              expect_ok);
    EXPECT_EQ(converted, 0);
    return holder;
  }
  static std::vector<Line> Lines(const T_WholeConcordHolder& h) {
    std::vector<Line> out;
    TConcordanceList& list = h.ConcordanceList();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const TConcordEntryRec& d = list.Entry(i)->fData;
      out.push_back({d.conc_line.ToWide(list.Codepage), d.midpoint, d.byte_position, d.word_num, d.sw_number,
                     d.filename_num_original});
    }
    return out;
  }

  TConcSettingsRec32 settings;
  TTextTagHandler* tag_handler = nullptr;  // not owned
  const TBaseSearchItems* tag_context_words = nullptr;  // not owned
  std::function<void(TSharedChosenFilesClass&)> before_search;
};

std::string Words(const char* word, int n, const char* filler = "x") {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(word) + " " + filler + " ";
  return s;
}

// Each word of the sample corpus's merged word list, searched through the
// holder, gives exactly its frequency in lines and its number of texts.
TEST_F(ConcordSearch, EveryRowOfTheSampleCorpusGivesItsFrequencyAndTexts) {
  const fs::path corpus = fs::path(CV7_TEST_DATA).parent_path().parent_path() / "tools" / "sample_corpus";
  std::vector<fs::path> texts;
  for (const char* name : {"garden.txt", "harbour.txt", "cafe_utf8.txt", "lighthouse_utf16.txt"})
    texts.push_back(corpus / name);
  const fs::path zip = corpus / "town_texts.zip";
  for (const TZipEntryInfo& e : ZipEntries(zip)) {
    if (e.name.empty() || e.name.back() == u'/') continue;
    texts.push_back(fs::path(Utf16ToUtf8(ZipFileFullFileName(zip.u16string(), e.name))));
  }
  SetCurrentTool(tool_wordlist);
  auto wordlist = ComputeFiles(texts);
  SetCurrentTool(tool_concordance);
  const std::vector<wlhtest::Row> rows = wlhtest::RowsOf(wordlist->WordList());
  ASSERT_GT(rows.size(), 100u);
  TSearchWordItems set(kSyntax, 1033);
  for (const wlhtest::Row& r : rows) {
    WideString literal;
    for (char16_t c : r.word) {
      if (WideView(u"*?^/#~<>{},").find(c) != WideView::npos) literal.push_back(u'~');
      literal.push_back(c);
    }
    ASSERT_TRUE(set.AddedSearchWords(r.word == u"#" ? WideString(u"#") : literal)) << r;
  }
  settings.SetCharactersPerLine(80);
  auto holder = RunSet(texts, set);
  std::vector<std::int32_t> lines(rows.size(), 0);
  std::vector<std::set<std::int32_t>> files(rows.size());
  for (const Line& l : Lines(*holder)) {
    ++lines[static_cast<std::size_t>(l.sw)];
    files[static_cast<std::size_t>(l.sw)].insert(l.file);
  }
  const std::vector<std::int32_t> counters = holder->SWSFoundCounter();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(lines[i], rows[i].f) << rows[i];
    EXPECT_EQ(counters[i], rows[i].f) << rows[i];
    EXPECT_EQ(static_cast<std::int32_t>(files[i].size()), rows[i].n_files) << rows[i];
  }
}

// byte_position is the hit's offset in the file as stored, in every
// encoding and inside a zip archive.
TEST_F(ConcordSearch, BytePositionIsTheOffsetInTheFileAsStored) {
  const std::string prefix_utf8 = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 caf\xC3\xA9 ";  // été € 😀 café
  const WideString prefix = Utf8ToUtf16(prefix_utf8);
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t expected;
  };
  std::string utf16;
  utf16 += "\xFF\xFE";
  for (char16_t c : prefix + u"light") {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  const std::vector<Case> cases = {
      {"single.txt", "abc de light", 7},
      {"utf8bom.txt", "\xEF\xBB\xBF" + prefix_utf8 + "light", static_cast<std::uint32_t>(3 + prefix_utf8.size())},
      {"utf8.txt", prefix_utf8 + "light", static_cast<std::uint32_t>(prefix_utf8.size())},
      {"utf16.txt", utf16, static_cast<std::uint32_t>(2 + 2 * prefix.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto holder = Run({Write(c.name, c.bytes)}, u"light");
    const std::vector<Line> lines = Lines(*holder);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].byte_position, c.expected);
  }
  const fs::path zip = dir_ / "texts.zip";
  const std::string entry = "\xEF\xBB\xBF" + prefix_utf8 + "light";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"in/zip.txt", Bytes(entry.begin(), entry.end())));
  TSharedChosenFilesClass chosen(false, tool_concordance);
  ASSERT_TRUE(chosen.ToolAddAFile(ZipFileFullFileName(zip.u16string(), u"in/zip.txt")));
  ASSERT_EQ(chosen.FileCount(), 1);
  SetConcSaveRec(settings);
  T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  TSearchWordItems set(kSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"light"));
  std::int32_t converted = -1;
  ASSERT_TRUE(holder.MakeConcordance(chosen, set, nullptr, nullptr, converted));
  const std::vector<Line> lines = Lines(holder);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].byte_position, 3 + prefix_utf8.size());
  // Read again from its archive, wider.
  const TConcordEntryRec wider = holder.ConcordData(0, true);
  EXPECT_EQ(wider.conc_line_chars, holder.ConcordanceList().Entry(0)->fData.conc_line_chars + 2000);
  EXPECT_NE(wider.conc_line.ToWide(0).find(u"light"), WideString::npos);
  auto* name = static_cast<TConcordFilenameEntry*>(holder.TextFilesWithSearchWord().GetEntry(0));
  EXPECT_NE(name->fData.filestatus, kFileMissing);
}

// A text read in several chunks gives the lines of the same text read as
// one buffer: hits near the chunk edges keep their context, and a phrase
// whose words lie on both sides of an edge is found.
TEST_F(ConcordSearch, ChunkEdgesDoNotShapeTheLines) {
  // No line breaks: a chunk is cut at its last space, between "of" and
  // "the" when the text is built so.
  std::string text;
  std::uint32_t seed = 11;
  static const char* const kWords[] = {"river", "stone", "light", "of", "the", "and", "mountain"};
  const std::size_t edge = 0x200000;
  while (text.size() < edge - 8) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 7];
    text += " ";
  }
  text.resize(edge - 8, 'x');
  text += " of thee";  // the chunk is cut at the space between "of" and "thee"
  text += " of the light ";
  while (text.size() < (5u << 20)) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 7];
    text += " ";
  }
  const fs::path file = Write("big.txt", text);
  settings.SetCharactersPerLine(300);
  auto holder = Run({file}, u"of the/light/of thee");

  // The same search over the whole text as one buffer.
  TSearchWordItems set(kSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"of the/light/of thee"));
  TAdditionalSearchAndDoEngine whole(false, 1033, 1252);
  whole.SetSearchItems(&set);
  std::vector<Line> expected;
  whole.PrepareFirst(text.data(), static_cast<std::int32_t>(text.size()),
                     [&](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
                       expected.push_back({WideString(), h.char_index, static_cast<std::uint32_t>(h.char_index),
                                           h.stats.Field(TSearchStatsRec::kRunningWord), h.sw_index, 0});
                       return true;
                     });
  for (std::int32_t i = 0; i < set.Count(); ++i) whole.SearchAndDo(i);
  // The window searches stretch by stretch: compare word by word in text order.
  const auto order = [](const Line& a, const Line& b) {
    return std::tie(a.sw, a.byte_position) < std::tie(b.sw, b.byte_position);
  };
  std::vector<Line> chunked = Lines(*holder);
  std::sort(chunked.begin(), chunked.end(), order);
  std::sort(expected.begin(), expected.end(), order);
  ASSERT_EQ(chunked.size(), expected.size());
  std::int32_t straddling = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Line& c = chunked[i];
    const Line& e = expected[i];
    ASSERT_EQ(c.byte_position, e.byte_position) << c;
    EXPECT_EQ(c.word_num, e.word_num) << c;
    EXPECT_EQ(c.sw, e.sw) << c;
    // The line is the text around the hit, folded as the line builder does.
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t{e.byte_position} - 150);
    const std::string around = text.substr(static_cast<std::size_t>(from), 300);
    EXPECT_EQ(Utf16ToUtf8(c.text), around) << c;
    if (c.sw == 2) ++straddling;
  }
  EXPECT_EQ(straddling, 1);
}

// Maximum lines per search word: only stored lines count, and later texts
// are still searched for the words not yet at their maximum.
TEST_F(ConcordSearch, MaximumPerSearchWordCountsStoredLines) {
  settings.SetMaxLinesPerSearchWord(10);
  const fs::path one = Write("one.txt", Words("alpha", 25) + Words("beta", 2));
  const fs::path two = Write("two.txt", Words("beta", 2));
  auto holder = Run({one, two}, u"alpha/beta");
  EXPECT_EQ(holder->ConcordanceList().Count(), 14);
  EXPECT_EQ(holder->SWSFoundCounter(), (std::vector<std::int32_t>{10, 4}));
  EXPECT_TRUE(holder->ConcordanceList().sw_limit_reached);
  EXPECT_EQ(holder->TextFilesWithSearchWord().Count(), 2);
}

// The concordance stops at searches planned times the maximum: three words
// with a maximum of 5 stop at 15 lines, and the texts after are not read.
TEST_F(ConcordSearch, HitLimitEndsTheSearch) {
  settings.SetMaxLinesPerSearchWord(5);
  const fs::path one = Write("one.txt", Words("alpha", 6) + Words("beta", 7) + Words("gamma", 8));
  const fs::path two = Write("two.txt", Words("alpha", 2));
  auto holder = Run({one, two}, u"alpha/beta/gamma");
  EXPECT_EQ(holder->ConcordanceList().Count(), 15);
  EXPECT_TRUE(holder->ConcordanceList().HitLimitReached(5));
  EXPECT_EQ(holder->SWSFoundCounter(), (std::vector<std::int32_t>{5, 5, 5}));
  EXPECT_EQ(holder->TextFilesWithSearchWord().Count(), 1);
  EXPECT_EQ(holder->TextFilesWithoutSearchWord().Count(), 0);
}

// The allowed gap between hits: -1 drops nothing; 0 makes hits of two
// search words on the same word one line; 5 drops a hit 5 words after the
// last kept one and keeps one 6 words after.
TEST_F(ConcordSearch, GapsBetweenHits) {
  const fs::path f = Write("gap.txt", "a x x x x a a x x x x x x x x x x x x x x a");  // a: words 1, 6, 7, 22
  struct Row {
    std::int32_t gap;
    const char16_t* words;
    std::vector<std::int32_t> word_nums;
  };
  const std::vector<Row> rows = {
      {-1, u"a", {1, 6, 7, 22}},
      {5, u"a", {1, 7, 22}},
      {-1, u"a/a ^", {1, 6, 7, 22, 1, 6, 7}},
      {0, u"a/a ^", {1, 6, 7, 22}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.gap << " " << Utf16ToUtf8(r.words));
    settings.SetAllowedWordGap(r.gap);
    auto holder = Run({f}, r.words);
    std::vector<std::int32_t> nums;
    for (const Line& l : Lines(*holder)) nums.push_back(l.word_num);
    EXPECT_EQ(nums, r.word_nums);
  }
}

// A context word that must be present, missing from a hit's horizon, drops
// the hit.
TEST_F(ConcordSearch, AllRequiredContextWords) {
  const fs::path f = Write("ctx.txt", "red light blue . red light . blue light x x x x x x x x x x x x x x");
  settings.SetContextWordsInUse(true);
  settings.SetContextHorizonLeft(2);
  settings.SetContextHorizonRight(2);
  settings.SetContextBoundaryLevel(1);  // punctuation ends a horizon
  TContextWordItems context(kSyntax, 1033);
  ASSERT_TRUE(context.AddedSearchWords(u"red/blue"));
  auto any = Run({f}, u"light", &context);
  EXPECT_EQ(any->ConcordanceList().Count(), 3);
  context.AllRequired = true;
  auto all = Run({f}, u"light", &context);
  ASSERT_EQ(all->ConcordanceList().Count(), 1);
  EXPECT_EQ(Lines(*all)[0].word_num, 2);
}

std::int32_t RejectEveryLine(const void*, std::uint16_t, std::uint16_t, std::uint32_t, std::uint32_t, std::int16_t,
                             const char16_t*) {
  return 0;
}
std::int32_t KeepEveryLine(const void*, std::uint16_t, std::uint16_t, std::uint32_t, std::uint32_t, std::int16_t,
                           const char16_t*) {
  return 1;
}

TEST_F(ConcordSearch, UserLibraryDecides) {
  const fs::path f = Write("u.txt", Words("light", 3));
  EXPECT_EQ(Run({f}, u"light", nullptr, &RejectEveryLine)->ConcordanceList().Count(), 0);
  EXPECT_EQ(Run({f}, u"light", nullptr, &KeepEveryLine)->ConcordanceList().Count(), 3);
}

TEST_F(ConcordSearch, TextsWithoutLinesAreListedAsUnused) {
  const fs::path with = Write("with.txt", "light");
  const fs::path without = Write("without.txt", "dark");
  auto holder = Run({with, without}, u"light");
  EXPECT_EQ(holder->TextFilesWithSearchWord().Count(), 1);
  ASSERT_EQ(holder->TextFilesWithoutSearchWord().Count(), 1);
  EXPECT_EQ(holder->TextFilesWithoutSearchWord().GetUnusedFile(0).filename, wlhtest::W(without));
  EXPECT_EQ(holder->NotFoundFilesForNotes().size(), 1u);
}

// A stored line re-read from its text: 2000 characters wider, the window
// aligned to the characters of a UTF-8 text, the stored line unchanged; a
// line 5000 wide is never re-read; a changed text is not re-read; a missing
// one marks its file-name entry.
TEST_F(ConcordSearch, ReReadingAStoredLine) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += (i % 3 == 0)   ? "caf\xC3\xA9 "
            : (i % 3 == 1) ? "\xE2\x82\xAC"
                             "5 "
                           : "na\xC3\xAFve ";
  text += "light ";
  for (int i = 0; i < 3000; ++i) text += (i % 2 == 0) ? "\xC3\xA9t\xC3\xA9 " : "x ";
  const fs::path f = Write("utf8.txt", text);
  settings.SetCharactersPerLine(200);
  auto holder = Run({f}, u"light");
  ASSERT_EQ(holder->ConcordanceList().Count(), 1);
  const TConcordEntryRec stored = holder->ConcordanceList().Entry(0)->fData;
  const WideString wide = Utf8ToUtf16(text);
  const std::size_t hit = wide.find(u"light");
  EXPECT_EQ(stored.byte_position, text.find("light"));

  const TConcordEntryRec wider = holder->ConcordData(0, true);
  EXPECT_EQ(wider.conc_line_chars, 2200);
  EXPECT_EQ(wider.conc_line.ToWide(0), wide.substr(hit - 1100, 2200));
  EXPECT_EQ(wider.midpoint, 1100);
  EXPECT_EQ(wider.byte_position, stored.byte_position);
  EXPECT_EQ(holder->ConcordanceList().Entry(0)->fData, stored);  // the entry keeps its width
  EXPECT_EQ(holder->ConcordData(0, false), stored);

  // A line 5000 wide is never read again.
  holder->ConcordanceList().Entry(0)->fData.conc_line_chars = 5000;
  EXPECT_EQ(holder->ConcordData(0, true).conc_line_chars, 5000);
  holder->ConcordanceList().Entry(0)->fData.conc_line_chars = 200;

  // A text whose size changed is not read again.
  Write("utf8.txt", text + "more");
  EXPECT_EQ(holder->ConcordData(0, true), stored);
  Write("utf8.txt", text);

  fs::remove(f);
  EXPECT_EQ(holder->ConcordData(0, true), stored);
  auto* entry = static_cast<TConcordFilenameEntry*>(holder->TextFilesWithSearchWord().GetEntry(0));
  EXPECT_EQ(entry->fData.filestatus, kFileMissing);
}

// Unit sizes reach the lines' extras once the unit closes: sentences end
// at the marked sentence ends, the paragraph (not marked) with the text.
// Without a tag handler nothing is marked: one sentence of the whole text.
TEST_F(ConcordSearch, UnitSizesFillTheExtrasWhenTheUnitsClose) {
  SetPrivateTempFolderForTesting(dir_);
  textsett_rec32 ts;
  GetTextSettings(ts);
  ts.SetMarkerAuto(15, true);
  SetTextSettings(ts);
  const fs::path f = Write("units.txt", "Light one. Two light three four. Six light");
  struct Want {
    std::int32_t sentence, in_sentence, sentence_size, paragraph, paragraph_size;
  };
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked);
    std::unique_ptr<TConcordTextTagHandler> handler;
    if (marked) {
      handler = std::make_unique<TConcordTextTagHandler>(1033, 1252);
      handler->ReloadTagsIfModified(nullptr);
    }
    tag_handler = handler.get();
    auto holder = Run({f}, u"light");
    tag_handler = nullptr;
    const std::vector<Want> want = marked ? std::vector<Want>{{1, 1, 2, 1, 8}, {2, 2, 4, 1, 8}, {3, 2, 2, 1, 8}}
                                          : std::vector<Want>{{1, 1, 8, 1, 8}, {1, 4, 8, 1, 8}, {1, 8, 8, 1, 8}};
    TConcordanceList& list = holder->ConcordanceList();
    ASSERT_EQ(list.Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
      const TConcordEntryRec& d = list.Entry(i)->fData;
      const Want& w = want[static_cast<std::size_t>(i)];
      EXPECT_EQ(d.Extra(kExtrasSentence), w.sentence) << i;
      EXPECT_EQ(d.Extra(kExtrasPosInSentence), w.in_sentence) << i;
      EXPECT_EQ(d.Extra(kExtrasSentenceSize), w.sentence_size) << i;
      EXPECT_EQ(d.Extra(kExtrasParagraph), w.paragraph) << i;
      EXPECT_EQ(d.Extra(kExtrasParagraphSize), w.paragraph_size) << i;
      EXPECT_EQ(d.Extra(kExtrasHeadingSize), 0) << i;  // headings open only at their markers
    }
  }
  SetPrivateTempFolderForTesting({});
}

// A text with positions to jump to gives lines only at or after each
// position in turn, without statistics; the chosen text keeps its list.
TEST_F(ConcordSearch, JumpToPositions) {
  const fs::path f = Write("jump.txt", "light x light x light x light x");  // at bytes 0, 8, 16, 24
  struct Row {
    std::vector<std::int32_t> jumps;
    std::vector<std::uint32_t> bytes;
  };
  const std::vector<Row> rows = {
      {{}, {0, 8, 16, 24}}, {{8, 20}, {8, 24}}, {{9}, {16}}, {{24, 3, 16}, {8, 16, 24}},  // taken in order of position
      {{30}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.jumps));
    std::shared_ptr<TCVLongintList> kept;
    before_search = [&](TSharedChosenFilesClass& chosen) {
      TChosenFileDetailsFullRec d = chosen.GetFullFileDetails(0);
      ASSERT_TRUE(d.jump_to_list);
      for (std::int32_t j : r.jumps) d.jump_to_list->AddOne(j);
      kept = d.jump_to_list;
    };
    auto holder = Run({f}, u"light");
    before_search = nullptr;
    std::vector<std::uint32_t> bytes;
    for (const Line& l : Lines(*holder)) {
      bytes.push_back(l.byte_position);
      if (!r.jumps.empty()) {
        EXPECT_EQ(l.word_num, 0);
      }
    }
    EXPECT_EQ(bytes, r.bytes);
    EXPECT_EQ(kept->Count(), static_cast<std::int32_t>(r.jumps.size()));
    if (!r.jumps.empty() && !bytes.empty()) {
      EXPECT_EQ(holder->ConcordanceList().Entry(0)->fData.extras, (std::array<std::uint8_t, 64>{}));
    }
  }
}

// A search word's own context words decide for it alone, whether context
// words are in use or not; the set's context words decide for the others.
TEST_F(ConcordSearch, ASearchWordsOwnContextWords) {
  const fs::path f = Write("own.txt", "red light x x x x x blue light x x x x x x light red x x x x x x dark");
  settings.SetContextHorizonLeft(2);
  settings.SetContextHorizonRight(2);
  auto own = Run({f}, u"light {blue, red}");
  std::vector<std::int32_t> nums;
  for (const Line& l : Lines(*own)) nums.push_back(l.word_num);
  EXPECT_EQ(nums, (std::vector<std::int32_t>{2, 9, 16}));
  auto one = Run({f}, u"light {blue}/dark");
  nums.clear();
  for (const Line& l : Lines(*one)) nums.push_back(l.word_num);
  EXPECT_EQ(nums, (std::vector<std::int32_t>{9, 24}));
  // The set's context words apply to the word without its own.
  settings.SetContextWordsInUse(true);
  TContextWordItems context(kSyntax, 1033);
  ASSERT_TRUE(context.AddedSearchWords(u"nothing"));
  auto both = Run({f}, u"light {red}/dark", &context);
  nums.clear();
  for (const Line& l : Lines(*both)) nums.push_back(l.word_num);
  EXPECT_EQ(nums, (std::vector<std::int32_t>{2, 16}));
}

// The exact-position test: with the exact gap g a context word counts only
// at position 50 + g; a gap of 0 tests nothing.
TEST_F(ConcordSearch, ContextWordsAtTheExactPosition) {
  // light at words 2, 10, 20: red at L1, R1 and L2 (the first has no L2).
  const fs::path f = Write("exact.txt", "red light x x x x x x x light red x x x x x x red x light x x x x x");
  settings.SetContextWordsInUse(true);
  settings.SetContextHorizonLeft(3);
  settings.SetContextHorizonRight(3);
  TContextWordItems context(kSyntax, 1033);
  ASSERT_TRUE(context.AddedSearchWords(u"red"));
  context.ExactPosition = true;
  const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> rows = {
      {0, {2, 10, 20}}, {-1, {2}}, {1, {10}}, {-2, {20}}, {2, {}}};
  for (const auto& [gap, want] : rows) {
    SCOPED_TRACE(gap);
    settings.SetExactContextGap(gap);
    auto holder = Run({f}, u"light", &context);
    std::vector<std::int32_t> nums;
    for (const Line& l : Lines(*holder)) nums.push_back(l.word_num);
    EXPECT_EQ(nums, want);
  }
}

// The tag context of a line: the last section started before the hit, at
// its distance in characters; or, with tag-file tags that are not
// sections, the nearest unique tag before the node. The concordance's own
// tag handler finds tag-file tags in their marked form, so the reader marks
// the ignore tags first for it, with or without sections; the plain handler
// finds them unmarked.
TEST_F(ConcordSearch, TagContextFromSectionsAndTags) {
  SetPrivateTempFolderForTesting(dir_);
  struct Row {
    const char16_t* tag_line;
    bool concordance_handler;
    std::string text;
    std::vector<std::pair<std::string, std::int32_t>> want;  // context, distance
  };
  const std::vector<Row> rows = {
      {u"<chapter *> /description \"section\"",
       true,
       "<chapter 1> light x <chapter 2> x light",
       {{"<chapter 1>", 12}, {"<chapter 2>", 14}}},
      {u"<b>", false, "x <b>y light <b>z x light", {{"<b>", 5}, {"<b>", 7}}},
      {u"<b>", true, "x <b>y light <b>z x light", {{"<b>", 5}, {"<b>", 7}}},
      {u"<b>", false, "x light", {{"", 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    {
      TTagsToKeepList keep(0, 1252);
      keep.ParseTagFileLine(r.tag_line);
      ASSERT_TRUE(keep.SavedToTempfile());
    }
    SetTagsWanted(true);
    std::unique_ptr<TTextTagHandler> handler;
    if (r.concordance_handler)
      handler = std::make_unique<TConcordTextTagHandler>(1033, 1252);
    else
      handler = std::make_unique<TTextTagHandler>(1033, 1252);
    handler->ReloadTagsIfModified(nullptr);
    ASSERT_EQ(handler->ArrayOfTagfileTags.size(), 1u);
    tag_handler = handler.get();
    for (const bool utf16 : {false, true}) {
      SCOPED_TRACE(utf16);
      const fs::path f =
          Write(utf16 ? "tags16.txt" : "tags.txt", utf16 ? wlhtest::Utf16LE(Utf8ToUtf16(r.text)) : r.text);
      auto holder = Run({f}, u"light");
      TConcordanceList& list = holder->ConcordanceList();
      std::vector<std::pair<std::string, std::int32_t>> got;
      for (std::int32_t i = 0; i < list.Count(); ++i) {
        const TConcordEntryRec& d = list.Entry(i)->fData;
        got.emplace_back(Utf16ToUtf8(d.tag_context.ToWide(list.Codepage)), d.tag_context_distance_from_SW);
      }
      EXPECT_EQ(got, r.want);
    }
    tag_handler = nullptr;
  }
  SetPrivateTempFolderForTesting({});
}

// Tag-context words keep only the lines whose tag context one of them
// finds, with the set's wildcards and case rule: a tag alone matches a whole
// tag of the context, a word is searched in the context's text. The same
// word stands under two sections, and under two colour tags of the tag
// file; an empty set keeps every line.
TEST_F(ConcordSearch, TagContextWordsKeepTheLinesUnderTheirTags) {
  SetPrivateTempFolderForTesting(dir_);
  struct Setup {
    std::vector<const char16_t*> tag_lines;
    std::string text;  // "light" three times
  };
  const std::vector<Setup> setups = {
      {{u"<chapter *> /description \"section\""}, "<chapter 1> light x <chapter 2> x light <chapter 3> light x"},
      {{u"<b>", u"<i>"}, "<b>light x <i>x light y y y y y y y y y y y y y y y y y y y y y y y y y y y y <b>z light"},
  };
  struct Row {
    const char16_t* words;  // empty: no tag-context words
    std::vector<std::vector<std::int32_t>> want;  // word numbers, per setup
  };
  const std::vector<Row> rows = {
      {u"", {{2, 6, 8}, {1, 4, 34}}},
      {u"<chapter 2>", {{6}, {}}},
      {u"<CHAPTER 1>/<chapter 3>", {{2, 8}, {}}},
      {u"<chapter *>", {{2, 6, 8}, {}}},
      {u"<chapter ?>", {{2, 6, 8}, {}}},
      {u"chapter", {{2, 6, 8}, {}}},
      {u"#", {{2, 6, 8}, {}}},
      {u"2", {{6}, {}}},
      {u"<b>", {{}, {1, 34}}},
      {u"<I>", {{}, {4}}},
      {u"i", {{}, {4}}},
      {u"<u>/verse", {{}, {}}},
  };
  for (std::size_t k = 0; k < setups.size(); ++k) {
    const Setup& setup = setups[k];
    SCOPED_TRACE(setup.text);
    {
      TTagsToKeepList keep(0, 1252);
      for (const char16_t* line : setup.tag_lines) keep.ParseTagFileLine(line);
      ASSERT_TRUE(keep.SavedToTempfile());
    }
    SetTagsWanted(true);
    TConcordTextTagHandler handler(1033, 1252);
    handler.ReloadTagsIfModified(nullptr);
    ASSERT_EQ(handler.ArrayOfTagfileTags.size(), setup.tag_lines.size());
    tag_handler = &handler;
    for (const bool utf16 : {false, true}) {
      SCOPED_TRACE(utf16);
      const fs::path f = Write(utf16 ? "tagctx16.txt" : "tagctx.txt",
                               utf16 ? wlhtest::Utf16LE(Utf8ToUtf16(setup.text)) : setup.text);
      for (const Row& r : rows) {
        SCOPED_TRACE(Utf16ToUtf8(r.words));
        TTagContextWordItems words(kSyntax, 1033);
        if (*r.words != 0) {
          ASSERT_TRUE(words.AddedSearchWords(r.words));
        }
        tag_context_words = &words;
        auto holder = Run({f}, u"light");
        tag_context_words = nullptr;
        std::vector<std::int32_t> nums;
        for (const Line& l : Lines(*holder)) nums.push_back(l.word_num);
        EXPECT_EQ(nums, r.want[k]);
      }
    }
    tag_handler = nullptr;
  }
  SetPrivateTempFolderForTesting({});
}

// Texts of several chunks in every encoding: the middle of a long chunk is
// searched where the reader keeps it, and every line still gives the hit's
// offset in the file as stored and the text around it.
TEST_F(ConcordSearch, LongTextsGiveEachHitsOffsetInEveryEncoding) {
  WideString text;
  std::uint32_t seed = 7;
  static const char16_t* const kWords[] = {u"caf\u00E9", u"\u20AC5", u"na\u00EFve", u"x", u"\U0001D11E"};
  for (int n = 1; text.size() < (5u << 20) / 2; ++n) {
    seed = seed * 1103515245u + 12345u;
    text += n % 50 == 0 ? u"light" : kWords[(seed >> 16) % 5];
    text += u' ';
  }
  const std::string utf8 = Utf16ToUtf8(text);
  std::vector<std::uint32_t> utf8_at, utf16_at;
  for (std::size_t at = utf8.find(" light "); at != std::string::npos; at = utf8.find(" light ", at + 1))
    utf8_at.push_back(static_cast<std::uint32_t>(at + 1));
  for (std::size_t at = text.find(u" light "); at != WideString::npos; at = text.find(u" light ", at + 1))
    utf16_at.push_back(static_cast<std::uint32_t>(2 + 2 * (at + 1)));
  ASSERT_GT(utf8_at.size(), 1000u);
  settings.SetCharactersPerLine(60);
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16);
    const fs::path f = Write(utf16 ? "long16.txt" : "long8.txt", utf16 ? wlhtest::Utf16LE(text) : utf8);
    auto holder = Run({f}, u"light");
    const std::vector<Line> lines = Lines(*holder);
    std::vector<std::uint32_t> at;
    for (const Line& l : lines) at.push_back(l.byte_position);
    EXPECT_EQ(at, utf16 ? utf16_at : utf8_at);
    for (std::size_t i = 0; i < lines.size(); i += 97) {
      const std::size_t hit = utf16 ? (lines[i].byte_position - 2) / 2 : Utf8ToUtf16(utf8.substr(0, lines[i].byte_position)).size();
      ASSERT_GE(hit, static_cast<std::size_t>(lines[i].midpoint));
      EXPECT_EQ(lines[i].text.substr(0, 20), text.substr(hit - static_cast<std::size_t>(lines[i].midpoint), 20)) << i;
    }
  }
}

}  // namespace
}  // namespace cv7
