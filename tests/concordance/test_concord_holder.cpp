// The concordance holder after its search: the lists it registers, the
// stop list and duplicate removal, the sort on the settings' sort codes,
// the texts without lines in order, and the lines saved into the batch
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "concordance/concord_holder.h"
#include "list_foundation/batch_procs.h"
#include "platform/unicode.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Searches small texts written for each test and checks what the finished holder contains.
// Settings flow from the fixture's record through SetConcSaveRec to the holder, while the stop
// list, duplicate removal and the batch folder are state outside the holder. A test therefore
// prepares that state, chooses texts, adds search words and calls MakeConcordance, in that order.
// Results are read back through the holder's lists, and TearDown puts the tool's switches back.
constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

class ConcordHolder : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(settings);
  }
  void TearDown() override {
    // The switch and the stop list belong to the tool and not to the holder, so they would stay in
    // force for the next test if they were not reset here.
    SetRemoveDuplicatesAutomatically(tool_concordance, false);
    UnloadOne(tool_concordance, kStopListKind);
    wlhtest::HolderTest::TearDown();
  }
  std::unique_ptr<T_WholeConcordHolder> Run(const std::vector<fs::path>& files, WideView words,
                                            bool using_stoplist = false, std::int32_t save_number = 0,
                                            TBatchMode batch_mode = 0) {
    // The record has to be stored before the holder is built and run, because changes to the
    // fixture's copy reach the search only through this call.
    SetConcSaveRec(settings);
    auto holder =
        std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, using_stoplist, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems set(kSyntax, 1033);
    EXPECT_TRUE(set.AddedSearchWords(words));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, set, nullptr, nullptr, converted, save_number, batch_mode));
    return holder;
  }
  static std::vector<std::string> LineTexts(const T_WholeConcordHolder& h) {
    std::vector<std::string> out;
    TConcordanceList& list = h.ConcordanceList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
      out.push_back(Utf16ToUtf8(list.Entry(i)->fData.conc_line.ToWide(list.Codepage)));
    return out;
  }
  static std::vector<std::string> Nodes(const T_WholeConcordHolder& h) {
    std::vector<std::string> out;
    TConcordanceList& list = h.ConcordanceList();
    for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(Utf16ToUtf8(list.NodeText(list.Entry(i)->fData)));
    return out;
  }
  void LoadStopList(const std::string& text) {
    const fs::path p = Write("stop.txt", text);
    ASSERT_TRUE(LoadedOne(tool_concordance, wlhtest::W(p), kStopListKind, nullptr, nullptr, 1033, 0, 0));
  }

  TConcSettingsRec32 settings;
};

TEST_F(ConcordHolder, RegistersItsListsInOrder) {
  auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  TCVBaseListList& lists = holder->CVBaseLists();
  std::vector<int> types;
  for (std::int32_t i = 0; i < lists.Count(); ++i) types.push_back(lists[i]->ListType());
  // The order matters since lists are also reached by index: index 0 is the concordance list, of
  // type 10, and index 6 the texts with lines, of type 17.
  EXPECT_EQ(types, (std::vector<int>{10, 5, 12, 14, 13, 20, 17}));
  EXPECT_EQ(lists[0], &holder->ConcordanceList());
  EXPECT_EQ(lists[6], &holder->TextFilesWithSearchWord());
}

// The stop list removes lines whose node is a stop word, in any case, when
// the settings ask for it and the holder uses a stop list.
TEST_F(ConcordHolder, StopListAfterTheSearch) {
  LoadStopList("THE\n");
  // All five words are hits for the/cat/dog, and three of them are forms of "the", so removal
  // leaves 5 - 3 = 2 lines.
  const fs::path f = Write("stop_text.txt", "The cat the THE dog");
  struct Row {
    bool using_stoplist, check;
    std::size_t lines;
  };
  // Each switch is turned off in turn while the other stays on, which shows that neither is enough
  // alone.
  for (const Row& r : {Row{true, true, 2}, Row{true, false, 5}, Row{false, true, 5}}) {
    SCOPED_TRACE(testing::Message() << r.using_stoplist << r.check);
    settings.SetCheckStopListAfter(r.check);
    auto holder = Run({f}, u"the/cat/dog", r.using_stoplist);
    const std::vector<std::string> nodes = Nodes(*holder);
    EXPECT_EQ(nodes.size(), r.lines);
    if (r.lines == 2) {
      EXPECT_EQ(nodes, (std::vector<std::string>{"cat", "dog"}));
      EXPECT_EQ(holder->ConcordanceList().stoplist_tokens, 3);
    }
  }
}

TEST_F(ConcordHolder, DuplicatesRemovedWhenTheToolAsks) {
  const fs::path a = Write("a.txt", "x light y");
  const fs::path b = Write("b.txt", "x light y");
  const fs::path c = Write("c.txt", "z light y");
  EXPECT_EQ(Run({a, b, c}, u"light")->ConcordanceList().Count(), 3);
  SetRemoveDuplicatesAutomatically(tool_concordance, true);
  auto holder = Run({a, b, c}, u"light");
  // The lines from a.txt and b.txt have the same text and only one stays, though they come from
  // different files; the differing left word keeps the line from c.txt.
  EXPECT_EQ(LineTexts(*holder), (std::vector<std::string>{"x light y", "z light y"}));
}

// The lines are sorted on the settings' three sort codes, each level in
// its direction (positions ascend, numbers descend); afterwards each
// level's direction is turned for the next sort.
TEST_F(ConcordHolder, SortedOnTheSettingsSortCodes) {
  // Left words run b, a, c, a and right words z, y, x, w, so a sorted result can be told from the
  // text order.
  const fs::path f = Write("sort.txt", "b light z. a light y. c light x. a light w");
  struct Row {
    Byte one, two, three;
    std::vector<std::string> r1;
  };
  // In the second row the two lines with "a" on the left tie and R1 puts w before y; b follows
  // with z and c with x, giving w, y, z, x. The third code is never needed, as the right words all
  // differ.
  const std::vector<Row> rows = {
      {kSortNode, 6, 7, {"w", "x", "y", "z"}},     // node ties, then R1
      {4, 6, 7, {"w", "y", "z", "x"}},             // L1, then R1
      {kSortWordNum, 0, 0, {"w", "x", "y", "z"}},  // word number descending
      {kSortBytePosition, 0, 0, {"w", "x", "y", "z"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.one) << " " << int(r.two));
    settings.SetSortCode1(r.one);
    settings.SetSortCode2(r.two);
    settings.SetSortCode3(r.three);
    auto holder = Run({f}, u"light");
    TConcordanceList& list = holder->ConcordanceList();
    std::vector<std::string> r1;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      bool in_lemma = false;
      r1.push_back(Utf16ToUtf8(list.WordAtPosition(list.Entry(i)->fData, kNodeSpan + 1, in_lemma)));
    }
    EXPECT_EQ(r1, r.r1);
    EXPECT_EQ(list.SortCode(0), r.one);
    // The flag is read after the sort has turned it, so codes below kSortSet, sorted ascending,
    // now show false and the others true.
    EXPECT_EQ(list.GetSortAscends(0), !(r.one < kSortSet));
  }
}

TEST_F(ConcordHolder, TextsWithoutLinesInAlphabeticalOrder) {
  const fs::path b = Write("b.txt", "dark");
  const fs::path a = Write("a.txt", "dark");
  const fs::path c = Write("c.txt", "light");
  // Chosen in the order b, c, a, so the expected a, b cannot come from the order of choosing.
  auto holder = Run({b, c, a}, u"light");
  const TUnusedFileList& unused = holder->TextFilesWithoutSearchWord();
  ASSERT_EQ(unused.Count(), 2);
  EXPECT_EQ(unused.GetUnusedFile(0).filename, wlhtest::W(a));
  EXPECT_EQ(unused.GetUnusedFile(1).filename, wlhtest::W(b));
}

// An empty text is searched (a text without lines); a text that cannot be
// read gives no lines, is marked not found among the chosen texts and is
// not counted in the notes; the texts after it are searched all the same.
TEST_F(ConcordHolder, AnEmptyOrUnreadableTextLeavesTheOtherTextsLines) {
  const fs::path a = Write("a.txt", "x light y");
  // Holds a hit while it is being chosen and is emptied afterwards; if the old content were used,
  // a third line would appear.
  const fs::path empty = Write("empty.txt", "light soon gone");
  const fs::path gone = Write("gone.txt", "light");
  const fs::path c = Write("c.txt", "z light");
  SetConcSaveRec(settings);
  T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  TSharedChosenFilesClass chosen(false, tool_concordance);
  for (const fs::path& p : {a, empty, gone, c}) ASSERT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
  // Both changes fall between choosing and searching: the texts are present when they are added,
  // and the search meets them emptied or gone.
  Write("empty.txt", "");
  fs::remove(gone);
  TSearchWordItems set(kSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"light"));
  std::int32_t converted = -1;
  ASSERT_TRUE(holder.MakeConcordance(chosen, set, nullptr, nullptr, converted));

  std::vector<std::string> lines = LineTexts(holder);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"x light y", "z light"}));
  const TConcordFilenamelist& names = holder.TextFilesWithSearchWord();
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.GetFullFilenameOf(1, false), wlhtest::W(c));
  const TUnusedFileList& unused = holder.TextFilesWithoutSearchWord();
  ASSERT_EQ(unused.Count(), 1);
  EXPECT_EQ(unused.GetUnusedFile(0).filename, wlhtest::W(empty));
  // Indexes follow the order of choosing from zero: 1 is the emptied text, 2 the deleted one and 3
  // is c.txt.
  EXPECT_EQ(chosen.GetFullFileDetails(1).wanted, fw_ok);
  EXPECT_EQ(chosen.GetFullFileDetails(2).wanted, fw_not_found);
  EXPECT_EQ(chosen.GetFullFileDetails(3).hits, 1);
  // Three is the four chosen texts less the deleted one; the emptied text still counts.
  bool based_on_three = false;
  for (const WideString& note : holder.MainNotes().Items())
    based_on_three = based_on_three || note.find(u"based on 3 files") != WideString::npos;
  EXPECT_TRUE(based_on_three);
  // The line of the last text names it as the second text with lines.
  for (std::int32_t i = 0; i < holder.ConcordanceList().Count(); ++i) {
    const TConcordEntryRec& line = holder.ConcordanceList().Entry(i)->fData;
    // Numbers start at 1 and count only texts that gave lines, so c.txt is 2 although it was
    // chosen fourth.
    EXPECT_EQ(line.filename_num_original, line.conc_line.ToWide(1252).find(u"z") == 0 ? 2 : 1);
  }
}

// Not one readable text: no concordance.
TEST_F(ConcordHolder, NoReadableTextIsNoConcordance) {
  const fs::path gone = Write("gone.txt", "light");
  SetConcSaveRec(settings);
  T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  TSharedChosenFilesClass chosen(false, tool_concordance);
  ASSERT_TRUE(chosen.ToolAddAFile(wlhtest::W(gone)));
  fs::remove(gone);
  TSearchWordItems set(kSyntax, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"light"));
  std::int32_t converted = -1;
  EXPECT_FALSE(holder.MakeConcordance(chosen, set, nullptr, nullptr, converted));
  EXPECT_EQ(holder.ConcordanceList().Count(), 0);
  EXPECT_EQ(holder.TextFilesWithSearchWord().Count(), 0);
}

// A save number saves the lines into the batch folder once; batch mode 1
// saves each text's lines there and keeps none.
TEST_F(ConcordHolder, LinesSavedIntoTheBatchFolder) {
  const fs::path root = dir_ / "batch";
  fs::create_directories(root);
  BatchProcs.BatchRootFolder = wlhtest::W(root);
  const fs::path a = Write("a.txt", "light x light");
  const fs::path b = Write("b.txt", "dark");
  const fs::path c = Write("c.txt", "x light");
  // Looks into subfolders too, as saved files may lie below the root, and sorts the names because
  // a directory iterator gives no fixed order. The root is captured by reference and read anew at
  // each call.
  auto count_files = [&root] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Two lines from a.txt and one from c.txt make three, and they stay in the holder as well as
  // going into the one file.
  auto once = Run({a, b, c}, u"light", false, 1);
  EXPECT_EQ(once->ConcordanceList().Count(), 3);
  EXPECT_EQ(count_files().size(), 1u);

  // The folder and the batch counters start afresh, so the second run's counts hold nothing from
  // the first.
  fs::remove_all(root);
  fs::create_directories(root);
  BatchProcs.ResetRun();
  BatchProcs.files_saved = 0;
  auto per_text = Run({a, b, c}, u"light", false, 0, 1);
  EXPECT_EQ(per_text->ConcordanceList().Count(), 0);
  EXPECT_EQ(count_files(), (std::vector<std::string>{"a.cnc", "c.cnc"}));
  EXPECT_EQ(BatchProcs.files_saved, 2);
  // One search word gives one counter, and it ends at zero like the list, although hits were found
  // and saved.
  EXPECT_EQ(per_text->SWSFoundCounter(), (std::vector<std::int32_t>{0}));
}

}  // namespace
}  // namespace cv7
