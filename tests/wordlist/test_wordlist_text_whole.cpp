// A text is counted whole or not at all: a text that fails part-way (a
// file cut short while it is read) leaves the list as a run without it
// would have made it, and the run goes on. A failed allocation part-way
// takes the text back the same way and fails the run: running out of
// memory is no fault of the text. Long words and zipped texts whose entry
// is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "platform/zip_archive.h"
#include "suite/general/log_entries.h"
#include "suite/general/worker_effects.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {
namespace {

using namespace wlhtest;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The rows without their dispersion (the divisions are taken over every
// chosen text's bytes, so they differ between runs over different texts).
struct Counted {
  WideString word;
  std::int32_t f = 0;
  std::int32_t n_files = 0;
  friend bool operator==(const Counted&, const Counted&) = default;
};
std::ostream& operator<<(std::ostream& os, const Counted& c) {
  return os << Utf16ToUtf8(c.word) << " f=" << c.f << " texts=" << c.n_files;
}
std::vector<Counted> CountsOf(TCVWordList& list) {
  std::vector<Counted> out;
  for (const Row& r : RowsOf(list)) out.push_back({r.word, r.f, r.n_files});
  return out;
}

std::string LogText(const fs::path& log) {
  const std::vector<std::uint8_t> bytes = FileBytes(log);
  return std::string(bytes.begin(), bytes.end());
}

// A word of letters for each number.
std::string Letters(int i) {
  std::string s;
  do {
    s += static_cast<char>('a' + i % 26);
    i /= 26;
  } while (i > 0);
  return s;
}

// Many words, most of them new to the texts before (so a failure part-way
// leaves new types and types of earlier texts both half counted).
std::string ManyWords(const std::string& stem, int n) {
  std::string text = "alpha beta ";
  for (int i = 0; i < n; ++i) text += stem + Letters(i) + " gamma ";
  return text + "alpha";
}

// Keeps a test's runs on the caller's thread: for a fault staged by the
// order in which the texts' words reach the counting, which a worker would
// not keep.
class TOneThreadRuns {
 public:
  TOneThreadRuns() { SetWorkerThreadsSetting(1); }
  ~TOneThreadRuns() { SetWorkerThreadsSetting(saved_); }
  TOneThreadRuns(const TOneThreadRuns&) = delete;
  TOneThreadRuns& operator=(const TOneThreadRuns&) = delete;

 private:
  std::int32_t saved_ = WorkerThreadsSetting();
};

class TextWholeTest : public HolderTest {
 protected:
  void TearDown() override {
    FailWordTypePlacingForTests(0);
    HolderTest::TearDown();
  }
  // A holder whose dud-file event is recorded in duds_.
  std::unique_ptr<T_WholeWordlistHolder> DudRecordingHolder() {
    return std::make_unique<T_WholeWordlistHolder>(
        lt_word_list, nullptr, nullptr, false, false,
        [this](const TChosenFileDetailsFullRec& d) { duds_.push_back(d.short_filename); });
  }
  // Runs over the texts, with the dud-file event recorded.
  std::unique_ptr<T_WholeWordlistHolder> Run(const std::vector<fs::path>& files, bool expect_ok = true) {
    TSharedChosenFilesClass chosen(false, tool_wordlist);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(W(p))) << p;
    auto holder = DudRecordingHolder();
    std::int32_t converted = 0;
    EXPECT_EQ(holder->MakeWordlist(chosen, 0, converted), expect_ok);
    return holder;
  }
  std::vector<WideString> duds_;
};

// The allocation of a new word type fails part-way in the middle text
// (after its record, before its division counts), with stored division
// counts (100 divisions) and with counts beside the records (8): the run
// answers false and leaves no list, the log says the memory ran out (not
// that the text could not be read), and the text is no dud. The same
// holder's next run makes the whole list.
TEST_F(TextWholeTest, AFailedAllocationInATextFailsTheRunAndLeavesNoList) {
  // The failure comes at the 204th new type placed in the run's order.
  const TOneThreadRuns one_thread;
  const fs::path a = Write("a.txt", "alpha beta gamma delta alpha");
  const fs::path b = Write("b.txt", ManyWords("bee", 400));
  const fs::path c = Write("c.txt", "delta epsilon alpha");
  const fs::path log = Write("run.log", std::string(kLogFileFirstLine));
  for (const std::int32_t divisions : {100, 8}) {
    SCOPED_TRACE(divisions);
    SetWordListDispersionDivisions(divisions);
    const std::vector<Counted> whole = CountsOf(Run({a, b, c})->WordList());

    SetLogging(true);
    SetLogFilename(WideView(W(log)));
    duds_.clear();
    TSharedChosenFilesClass chosen(false, tool_wordlist);
    for (const fs::path& p : {a, b, c}) ASSERT_TRUE(chosen.ToolAddAFile(W(p)));
    auto holder = DudRecordingHolder();
    std::int32_t converted = 0;
    // a makes 4 types, b's 200th new one fails.
    FailWordTypePlacingForTests(4 + 200);
    EXPECT_FALSE(holder->MakeWordlist(chosen, 0, converted));
    FailWordTypePlacingForTests(0);
    SetLogging(false);
    EXPECT_EQ(holder->WordList().Count(), 0);
    EXPECT_TRUE(duds_.empty());
    const std::string text = LogText(log);
    EXPECT_NE(text.find("There was not enough memory to read " + b.string()), std::string::npos) << text;
    EXPECT_NE(text.find("The word list could not be finished"), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be read"), std::string::npos) << text;

    EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));
    EXPECT_EQ(CountsOf(holder->WordList()), whole);
  }
}

// The same failure in one list per text (the batch mode that saves each
// text's list, which counts each text by itself): the failure reaches the
// caller with nothing of the text counted, and the holder's next text
// counts whole.
TEST_F(TextWholeTest, AFailedAllocationInOneListPerTextReachesTheCallerWithNothingCounted) {
  const fs::path b = Write("b.txt", ManyWords("bee", 50));
  const fs::path c = Write("c.txt", "delta epsilon alpha");
  SetWordListDispersionDivisions(100);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(b)));
  ASSERT_TRUE(chosen.ToolAddAFile(W(c)));
  auto holder = NewHolder();
  const std::vector<std::int64_t> divisions = chosen.ComputedByteDivisions(100);
  std::vector<std::vector<Counted>> lists;
  FailWordTypePlacingForTests(20);
  for (std::int32_t i = 0; i < 2; ++i) {
    holder->WordList().ClearButNotGridHeadings();
    holder->Stats().ClearButNotGridHeadings();
    holder->RunningWords() = 0;
    std::unique_ptr<TWordlistTree> tree = holder->NewTree(divisions);
    Byte wanted = 0, kind = 0;
    std::int32_t converted = 0, words = 0;
    const auto count = [&] {
      return holder->MadeOneFileWordlist(i, 2, wanted, kind, converted, words, 0, false, false, nullptr, *tree,
                                         lt_word_list, chosen.GetFullFileDetails(i), 0);
    };
    if (i == 0)
      EXPECT_THROW(count(), std::bad_alloc);
    else
      EXPECT_TRUE(count());
    EXPECT_EQ(holder->RunningWords(), i == 1 ? 3 : 0);
    holder->FinishTheList(*tree, lt_word_list, false);
    lists.push_back(CountsOf(holder->WordList()));
  }
  EXPECT_TRUE(lists[0].empty());
  EXPECT_EQ(lists[1], (std::vector<Counted>{{u"ALPHA", 1, 1}, {u"DELTA", 1, 1}, {u"EPSILON", 1, 1}}));
}

// A text cut short while it is read (after its first chunk was counted)
// cannot be read to its end: none of its words stay. The cut comes from the
// yield hook while the caller's thread reads, so the texts are read there:
// a worker may have read the whole text before the hook runs.
TEST_F(TextWholeTest, ATextCutShortWhileReadLeavesNoneOfItsWords) {
  const TOneThreadRuns one_thread;
  const fs::path a = Write("a.txt", "alpha beta gamma delta alpha");
  std::string big;
  for (int i = 0; big.size() < std::size_t{kChunkBytes} * 2; ++i)
    big += (i % 3 == 0 ? std::string("alpha ") : "word" + Letters(i % 5000)) + " ";
  const fs::path b = Write("b.txt", big);
  const fs::path c = Write("c.txt", "delta epsilon alpha");
  const std::vector<Counted> without_b = CountsOf(Run({a, c})->WordList());

  struct Cutter {
    T_WholeWordlistHolder* holder = nullptr;
    fs::path text;
    bool cut = false;
  } cutter{nullptr, b};
  SetYieldProcessProc({[](void* data) {
                         auto* c = static_cast<Cutter*>(data);
                         // Part of the way into b's first chunk.
                         if (!c->cut && c->holder != nullptr && c->holder->RunningWords() > 1000) {
                           fs::resize_file(c->text, 100);
                           c->cut = true;
                         }
                       },
                       &cutter, 0});
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const fs::path& p : {a, b, c}) ASSERT_TRUE(chosen.ToolAddAFile(W(p)));
  auto holder = NewHolder();
  cutter.holder = holder.get();
  std::int32_t converted = 0;
  EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));
  SetYieldProcessProc({});
  ASSERT_TRUE(cutter.cut);
  EXPECT_EQ(CountsOf(holder->WordList()), without_b);
  EXPECT_EQ(holder->Stats().Count(), 2);
  EXPECT_EQ(holder->WordlistCounts[kWLCountRunningWords], 8);
  EXPECT_LE(chosen.Files().Items(1).data.words, 0);  // never counted
}

// --- long words ---------------------------------------------------------------------------

// A word longer than a chunk is one token, plain or zipped, and counts as
// the same word of 5,000 letters (one chunk) does: cut after the maximum
// length.
TEST_F(TextWholeTest, AWordLongerThanAChunkIsOneTokenPlainOrZipped) {
  struct Case {
    const char* name;
    std::string tail;
  };
  for (const Case& k :
       {Case{"letters", " tail"}, Case{"a digit after the chunks", "7 tail"}, Case{"a middle stop", "'s tail"}}) {
    SCOPED_TRACE(k.name);
    const fs::path small = Write("small.txt", std::string(5000, 'a') + k.tail);
    const std::string long_text = std::string(std::size_t{10} << 20, 'a') + k.tail;
    const fs::path plain = Write("long.txt", long_text);
    const fs::path zip = dir_ / "long.zip";
    fs::remove(zip);
    ASSERT_TRUE(AddZipEntryFromMemory(zip, u"long.txt", Bytes(long_text)));

    auto expected = Run({small});
    const std::vector<Counted> want = CountsOf(expected->WordList());
    ASSERT_FALSE(want.empty());
    for (const fs::path& p : {plain, fs::path(zip.string() + "|long.txt")}) {
      SCOPED_TRACE(p.string());
      auto holder = Run({p});
      EXPECT_EQ(CountsOf(holder->WordList()), want);
      EXPECT_EQ(holder->WordlistCounts[kWLCountRunningWords], expected->WordlistCounts[kWLCountRunningWords]);
      EXPECT_EQ(holder->Stats().Overall_stats.tokens, expected->Stats().Overall_stats.tokens);
    }
  }
}

// --- zipped texts whose entry is gone ---------------------------------------------------------

// The archive was made again after the text was chosen: the entry of the
// text's name is gone and another one now has its number. The text cannot
// be read (logged); the other entry's words are not counted in its place.
TEST_F(TextWholeTest, AZippedTextWhoseEntryIsGoneIsNotReadFromAnotherEntry) {
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"one.txt", Bytes("alpha beta")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"two.txt", Bytes("gamma delta")));
  const fs::path plain = Write("plain.txt", "alpha");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_EQ(chosen.AddedFolderContents(W(dir_), u"*.*", true, false), 3);

  fs::remove(zip);
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"one.txt", Bytes("alpha beta")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"other.txt", Bytes("stranger words")));

  const fs::path log = Write("run.log", std::string(kLogFileFirstLine));
  SetLogging(true);
  SetLogFilename(WideView(W(log)));
  auto holder = NewHolder();
  std::int32_t converted = 0;
  EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));
  SetLogging(false);
  EXPECT_EQ(CountsOf(holder->WordList()), (std::vector<Counted>{{u"ALPHA", 2, 2}, {u"BETA", 1, 1}}));
  const std::string text = LogText(log);
  EXPECT_NE(text.find("two.txt could not be read"), std::string::npos) << text;
  EXPECT_NE(text.find("two.txt: the archive no longer holds this entry"), std::string::npos) << text;
}

}  // namespace
}  // namespace cv7
