// The word-list functions of the C interface, driven through dlopen/dlsym
// only: computing (merged and one list per text), reading rows, saving, the
// saved name, freeing and stopping.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "api_loader.h"
#include "tests/support/api_library_test.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using cv7::ReadTestFileText;
using cv7test::AsciiOf;
using cv7test::Utf16;
using cv7test::WriteFileMakingFolders;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}
// UTF-16 little-endian bytes with a byte-order mark.
std::string Utf16File(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += c, out += '\0';
  return out;
}

bool AllZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

struct Row {
  std::string word;
  int32_t freq;
  int32_t texts;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.word << " " << r.freq << " " << r.texts;
}

class ApiWordListTest : public cv7test::ApiLibraryTest {
 protected:
  ApiWordListTest() : ApiLibraryTest("wl") {}
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    // Other tests of this program may run in the same process and expect
    // the count of a fresh library: a list of a text without words sets it
    // to 0.
    const fs::path empty = Text("blank.txt", " \n");
    CV7_API_FN(AddAFileToProcess)(Utf16(empty).c_str());
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 0);
    Reset();
  }
  // The library back to its start: no results, no texts, default settings.
  void Reset() {
    cv7test::ResetLibraryToStart();
    // The settings cannot drop a list name again (a missing key leaves the
    // value), so a test that named a stop list would leave it in force for
    // the tests after it in this process: an empty one is named instead.
    const fs::path empty = cv7test::ApiLibrary::Sandbox() / "empty_stop.txt";
    WriteFileMakingFolders(empty, "");
    ReadSettings("[WORDLIST]\r\nstop list file=" + empty.string() + "\r\n");
  }
  void Add(const fs::path& file) {
    ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(file).c_str()), CV7_API_TRUE) << file;
  }
  static Row RowAt(int32_t row, bool by_frequency) {
    TAPIWordlistEntryRec rec;
    CV7_API_FN(GetWordListDetails)(&rec, row, by_frequency ? 1 : 0);
    return Row{AsciiOf(rec.word), rec.frequency, rec.number_of_texts};
  }
  static std::vector<Row> Rows(bool by_frequency) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < CV7_API_FN(GetWordlistCount)(); ++i) rows.push_back(RowAt(i, by_frequency));
    return rows;
  }
  static int16_t Compute(int32_t per_text, int32_t as_text, const fs::path& folder) {
    return CV7_API_FN(ComputeWordList)(per_text, as_text, Utf16(folder).c_str());
  }
};

// --- computing a merged list and reading it -------------------------------------------------

TEST_F(ApiWordListTest, MergedListReadsInListAndFrequencyOrder) {
  Add(Text("a.txt", "the cat sat on the mat"));
  Add(Text("b.txt", "The dog and the cat"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetWordlistCount)(), 7);
  EXPECT_EQ(Rows(false), (std::vector<Row>{{"AND", 1, 1}, {"CAT", 2, 2}, {"DOG", 1, 1}, {"MAT", 1, 1},
                                           {"ON", 1, 1}, {"SAT", 1, 1}, {"THE", 4, 2}}));
  const std::vector<Row> by_freq = Rows(true);
  EXPECT_EQ(by_freq[0], (Row{"THE", 4, 2}));
  EXPECT_EQ(by_freq[1], (Row{"CAT", 2, 2}));
  // The flag is the low byte of its argument.
  EXPECT_EQ(RowAt(0, false), (Row{"AND", 1, 1}));
  TAPIWordlistEntryRec rec;
  CV7_API_FN(GetWordListDetails)(&rec, 0, 0x100);
  EXPECT_EQ(AsciiOf(rec.word), "AND");
}

TEST_F(ApiWordListTest, RowsOutsideTheListAndWithoutAListAreZeros) {
  Add(Text("a.txt", "one two three"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  const int32_t count = CV7_API_FN(GetWordlistCount)();
  ASSERT_EQ(count, 3);
  for (int32_t row : {count, count + 1, -1, INT32_MIN, INT32_MAX}) {
    for (int32_t by_freq : {0, 1}) {
      TAPIWordlistEntryRec rec;
      std::memset(&rec, 0xAB, sizeof rec);
      CV7_API_FN(GetWordListDetails)(&rec, row, by_freq);
      EXPECT_TRUE(AllZero(&rec, 412)) << row;
    }
  }
  CV7_API_FN(GetWordListDetails)(nullptr, 0, 0);  // ignored

  EXPECT_EQ(CV7_API_FN(FreeUpWordlist)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(FreeUpWordlist)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 3);  // the count stays
  TAPIWordlistEntryRec rec;
  std::memset(&rec, 0xAB, sizeof rec);
  CV7_API_FN(GetWordListDetails)(&rec, 0, 0);
  EXPECT_TRUE(AllZero(&rec, sizeof rec));
}

TEST_F(ApiWordListTest, WordsLongerThan199UnitsArriveCut) {
  ReadSettings("[WORDLIST]\r\nmax. word length=255\r\n");
  std::string long_word;
  for (int i = 0; i < 240; ++i) long_word += static_cast<char>('a' + i % 26);
  Add(Text("a.txt", "short " + long_word + " short"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  std::vector<Row> rows = Rows(false);
  ASSERT_EQ(rows.size(), 2u);
  TAPIWordlistEntryRec rec;
  std::memset(&rec, 0xAB, sizeof rec);
  const int32_t long_row = rows[0].word == "SHORT" ? 1 : 0;
  CV7_API_FN(GetWordListDetails)(&rec, long_row, 0);
  std::string upper;
  for (char c : long_word) upper += static_cast<char>(c - 'a' + 'A');
  const std::string got = AsciiOf(rec.word);
  ASSERT_GT(got.size(), 50u) << "the settings' word length did not apply";
  EXPECT_EQ(got.size(), 199u);
  EXPECT_EQ(got, upper.substr(0, 199));
  EXPECT_TRUE(AllZero(rec.word + 199, sizeof rec.word - 199 * 2));  // terminator and the rest
}

TEST_F(ApiWordListTest, NoTextsOrAToolOutsideTheTableComputeNothing) {
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_FALSE);  // no texts
  Add(Text("a.txt", "alpha beta"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  for (int32_t tool : {22, 23, 255}) {
    SCOPED_TRACE(tool);
    CV7_API_FN(SetCurrentTool)(tool);
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_FALSE);
    EXPECT_EQ(Compute(1, 0, dir_ / "out"), CV7_API_FALSE);
    EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "out" / "x.lst").c_str(), 0), CV7_API_FALSE);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
  CV7_API_FN(SetCurrentTool)(0);
  EXPECT_EQ(RowAt(0, false), (Row{"ALPHA", 1, 1}));  // the list made under tool 0 is untouched
}

// --- saving ------------------------------------------------------------------------------------

// A failed call leaves its reason in the program log: a damaged list given
// to ComputeKeyWords names its file, field and offset; a save into a folder
// that cannot take the file names the file and the system's text.
TEST_F(ApiWordListTest, FailedCallsLeaveTheirReasonInTheProgramLog) {
  const fs::path log = dir_ / "logs" / "cv7.log";
  fs::create_directories(log.parent_path());
  ReadSettings("[GENERAL]\r\nlogging=1\r\nlog file=" + log.string() + "\r\n");
  ASSERT_EQ(std::u16string(CV7_API_FN(GetProgramLogFilename)()), Utf16(log));
  const auto logged = [&log] {
    std::ifstream in(log, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Add(Text("a.txt", "the cat sat on the mat"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);

  // A folder that cannot be made: a file stands where it should be.
  WriteFileMakingFolders(dir_ / "plain", "x");
  const fs::path blocked = dir_ / "plain" / "sub" / "list.lst";
  EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(blocked).c_str(), 0), CV7_API_FALSE);
  EXPECT_NE(logged().find(blocked.string() + ": not saved: its folder " + blocked.parent_path().string() +
                          " cannot be made: Not a directory"),
            std::string::npos)
      << logged();
  // A folder the user may not write in (which does not stop the superuser).
  if (::geteuid() != 0) {
    fs::create_directories(dir_ / "ro");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "ro" / "list.lst").c_str(), 0), CV7_API_FALSE);
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
    const std::string text = logged();
    const std::size_t at = text.find((dir_ / "ro" / "list.lst").string() + ": cannot be written: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("Permission denied", at), std::string::npos) << text;
  }

  // A saved list cut inside its 24-byte settings row, after the 57-byte
  // check record and the 468 bytes of the list-file header.
  const fs::path good = dir_ / "good.lst";
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(good).c_str(), 0), CV7_API_TRUE);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const fs::path cut = dir_ / "cut.lst";
  WriteFileMakingFolders(cut, bytes.substr(0, 525 + 10));
  CV7_API_FN(SetCurrentTool)(2);
  EXPECT_EQ(CV7_API_FN(ComputeKeyWords)(0, 0, Utf16(cut).c_str(), Utf16(good).c_str()), CV7_API_FALSE);
  EXPECT_NE(logged().find(cut.string() +
                          ": field \"word-list settings\" at offset 525: short read: wanted 24 bytes at offset 525, "
                          "got 10"),
            std::string::npos)
      << logged();
  CV7_API_FN(FreeUpKeywords)();
  CV7_API_FN(SetCurrentTool)(0);
  ReadSettings("[GENERAL]\r\nlogging=0\r\n");
  EXPECT_EQ(std::u16string(CV7_API_FN(GetProgramLogFilename)()), u"");
}

TEST_F(ApiWordListTest, SavingAsListAndAsTextAndTheSavedName) {
  Add(Text("a.txt", "b a b"));
  EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "none.lst").c_str(), 0), CV7_API_FALSE);  // no list yet
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  char16_t* const name = CV7_API_FN(GetSavedWordlistFilename)();
  ASSERT_NE(name, nullptr);

  // A list file; a name without extension gets ".lst"; the folder is made.
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "new" / "deeper" / "mine").c_str(), 0), CV7_API_TRUE);
  EXPECT_EQ(AsciiOf(name), (dir_ / "new" / "deeper" / "mine.lst").string());
  EXPECT_GT(fs::file_size(dir_ / "new" / "deeper" / "mine.lst"), 57u);

  // As text: the extension becomes ".txt", and the getter's pointer shows
  // the file actually written.
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "out" / "mine.lst").c_str(), -1), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetSavedWordlistFilename)(), name);
  EXPECT_EQ(AsciiOf(name), (dir_ / "out" / "mine.txt").string());
  EXPECT_EQ(ReadTestFileText(dir_ / "out" / "mine.txt"), Utf16File("A\t1\r\nB\t2\r\n"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mine.lst"));

  // The as-text flag is the low 16 bits of its argument.
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "out" / "second.lst").c_str(), 0x10000), CV7_API_TRUE);
  EXPECT_EQ(AsciiOf(name), (dir_ / "out" / "second.lst").string());
  EXPECT_TRUE(fs::exists(dir_ / "out" / "second.lst"));
}

TEST_F(ApiWordListTest, FailedSavesAnswerFalseAndKeepTheSavedName) {
  Add(Text("a.txt", "b a b"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "good.lst").c_str(), 0), CV7_API_TRUE);
  const std::string good = (dir_ / "good.lst").string();
  WriteFileMakingFolders(dir_ / "plain", "a file, not a folder");
  const std::u16string bad[] = {u"", u"nofolder.lst", Utf16(dir_ / "plain" / "x.lst"), Utf16(dir_ / "plain" / "x.lst")};
  for (const auto& n : bad) {
    for (int32_t as_text : {0, 1}) {
      EXPECT_EQ(CV7_API_FN(SaveWordList)(n.c_str(), as_text), CV7_API_FALSE) << AsciiOf(n.c_str());
      EXPECT_EQ(AsciiOf(CV7_API_FN(GetSavedWordlistFilename)()), good);
    }
  }
  EXPECT_EQ(CV7_API_FN(SaveWordList)(nullptr, 0), CV7_API_FALSE);
  // A folder standing where the text file would go: the text save fails.
  fs::create_directories(dir_ / "t" / "clash.txt");
  EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(dir_ / "t" / "clash.lst").c_str(), 1), CV7_API_FALSE);
  EXPECT_EQ(AsciiOf(CV7_API_FN(GetSavedWordlistFilename)()), good);
  EXPECT_FALSE(fs::exists(dir_ / "nofolder.lst"));
}

// --- one list per text -----------------------------------------------------------------------------

TEST_F(ApiWordListTest, OneListPerTextSavesEachTextUnderItsOwnName) {
  Add(Text("one/story.txt", "red red blue"));
  Add(Text("two/story.txt", "green"));
  Add(Text("other.dat", "alpha beta gamma delta"));
  const fs::path out = dir_ / "lists";
  ASSERT_EQ(Compute(1, 0, out), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 3);
  EXPECT_EQ(Names(out), (std::set<std::string>{"story.lst", "story(1).lst", "other.lst"}));
  EXPECT_EQ(AsciiOf(CV7_API_FN(GetSavedWordlistFilename)()), (out / "other.lst").string());
  // The last text's list stays to be read (the count is of texts here).
  EXPECT_EQ(RowAt(0, false), (Row{"ALPHA", 1, 1}));
  EXPECT_EQ(RowAt(3, false), (Row{"GAMMA", 1, 1}));
  EXPECT_EQ(RowAt(4, false), (Row{"", 0, 0}));

  const fs::path out_text = dir_ / "texts";
  ASSERT_EQ(Compute(1, 1, out_text), CV7_API_TRUE);
  EXPECT_EQ(Names(out_text), (std::set<std::string>{"story.txt", "story(1).txt", "other.txt"}));
  EXPECT_EQ(ReadTestFileText(out_text / "story.txt"), Utf16File("BLUE\t1\r\nRED\t2\r\n"));
  EXPECT_EQ(ReadTestFileText(out_text / "story(1).txt"), Utf16File("GREEN\t1\r\n"));
}

TEST_F(ApiWordListTest, OneListPerTextNeverReplacesAChosenText) {
  // Saving as text into the texts' own folder would name a's list "a.txt".
  const fs::path a = Text("a.txt", "x y z");
  const fs::path b = Text("b.txt", "p q");
  Add(a);
  Add(b);
  ASSERT_EQ(Compute(1, 1, dir_), CV7_API_TRUE);
  EXPECT_EQ(ReadTestFileText(a), "x y z");
  EXPECT_EQ(ReadTestFileText(b), "p q");
  EXPECT_EQ(ReadTestFileText(dir_ / "a(1).txt"), Utf16File("X\t1\r\nY\t1\r\nZ\t1\r\n"));
  EXPECT_EQ(ReadTestFileText(dir_ / "b(1).txt"), Utf16File("P\t1\r\nQ\t1\r\n"));
}

TEST_F(ApiWordListTest, OneListPerTextWithoutAFolderSavesNothing) {
  Add(Text("a.txt", "x"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(1, 0, nullptr), CV7_API_FALSE);
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(1, 1, u""), CV7_API_FALSE);
  WriteFileMakingFolders(dir_ / "plain", "x");
  EXPECT_EQ(Compute(1, 0, dir_ / "plain" / "sub"), CV7_API_FALSE);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"a.txt", "plain"}));
}

// --- stopping -------------------------------------------------------------------------------------------

struct ProgressLog {
  std::vector<std::string> shows;  // "n/out_of message"
  std::vector<int32_t> bars;
  std::vector<int> flags;
};
void RecordShow(void* data, int32_t n, int32_t out_of, const char16_t* msg) {
  static_cast<ProgressLog*>(data)->shows.push_back(std::to_string(n) + "/" + std::to_string(out_of) + " " +
                                                   AsciiOf(msg));
}
void RecordBar(void* data, int32_t percent, uint8_t flag) {
  auto* log = static_cast<ProgressLog*>(data);
  log->bars.push_back(percent);
  log->flags.push_back(flag);
}

struct StopState {
  int yields = 0;
  int stop_at = 0;  // 0: never
};
void StopAfter(void* data) {
  auto* s = static_cast<StopState*>(data);
  if (++s->yields == s->stop_at) CV7_API_FN(StopProcessing)();
}

TEST_F(ApiWordListTest, StopProcessingFromTheYieldCallbackStopsTheRun) {
  for (int i = 0; i < 4; ++i) Add(Text("t" + std::to_string(i) + ".txt", "word" + std::to_string(i) + " common"));
  StopState s;
  CV7_API_FN(SetProcessMessages)(&StopAfter, &s);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);  // no stop: complete
  ASSERT_GT(s.yields, 1);
  EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 5);

  const int full_run = s.yields;
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    s = StopState{0, full_run / 2};
    const fs::path out = dir_ / ("out" + std::to_string(per_text));
    EXPECT_EQ(Compute(per_text, 0, out), CV7_API_FALSE);
    EXPECT_EQ(s.yields > 0, true);
    TAPIWordlistEntryRec rec;
    CV7_API_FN(GetWordListDetails)(&rec, 0, 0);
    EXPECT_TRUE(AllZero(&rec, sizeof rec));  // the stopped list is not kept
    EXPECT_LT(Names(out).size(), 4u);
  }

  // The next run starts afresh.
  s = StopState{};
  EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 5);
}

TEST_F(ApiWordListTest, AStopAskedForAtTheRunsFirstYieldEndsIt) {
  // The first yield of a run wanting a stop list comes while the list loads,
  // before the word list is begun: the stop must not be lost there.
  const fs::path stop = Text("lists/stop.txt", "the\nand\n");
  ReadSettings("[WORDLIST]\r\nstop list file=" + stop.string() + "\r\n");
  Add(Text("a.txt", "the cat and the dog"));
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    StopState s{0, 1};
    CV7_API_FN(SetProcessMessages)(&StopAfter, &s);
    EXPECT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_FALSE);
    CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
    EXPECT_EQ(RowAt(0, false), (Row{"", 0, 0}));
  }
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);  // the next run starts afresh
  EXPECT_EQ(Rows(false), (std::vector<Row>{{"CAT", 1, 1}, {"DOG", 1, 1}}));
}

// The yield callback of a large text: its calls and the time the run took.
struct YieldCount {
  int calls = 0;
};
void CountCall(void* data) { ++static_cast<YieldCount*>(data)->calls; }

TEST_F(ApiWordListTest, TheYieldCallbackRunsAtEachTextAndAboutEveryTenMilliseconds) {
  std::string big;
  for (int i = 0; i < 50000; ++i) big += "alpha beta gamma delta ";
  Add(Text("big.txt", big));
  Add(Text("small1.txt", "one"));
  Add(Text("small2.txt", "two"));
  YieldCount y;
  CV7_API_FN(SetProcessMessages)(&CountCall, &y);
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    y.calls = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_TRUE);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(y.calls, 3);  // one at each text at least
    // Not once per token (200,000 of them): a few per text, and one per
    // interval of work (the interval's clock is coarse: count it as 5 ms).
    EXPECT_LE(y.calls, 3 * 4 + 2 + ms.count() / 5) << ms.count() << " ms";
  }
}

TEST_F(ApiWordListTest, AStopFromTheYieldCallbackStillEndsTheRunWithinAText) {
  // Each text is longer than a chunk of reading; a stop asked for at the
  // callback's second call (at the latest as the first text starts) ends
  // the run before the second text starts.
  std::string big;
  for (int i = 0; i < 120000; ++i) big += "alpha beta gamma delta ";
  Add(Text("big1.txt", big));
  Add(Text("big2.txt", big));
  ProgressLog log;
  CV7_API_FN(SetProgressShowProc)(&RecordShow, &log);
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    log = ProgressLog{};
    StopState s{0, 2};
    CV7_API_FN(SetProcessMessages)(&StopAfter, &s);
    EXPECT_EQ(Compute(per_text, 0, dir_ / ("out" + std::to_string(per_text))), CV7_API_FALSE);
    CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
    EXPECT_GE(s.yields, 2);
    // The second text never started (the first one may not have either,
    // when the stop came before it).
    EXPECT_LE(log.shows.size(), 1u);
    for (const std::string& shown : log.shows) EXPECT_EQ(shown, "1/2 big1.txt");
  }
}

// --- progress ----------------------------------------------------------------------------------------------

TEST_F(ApiWordListTest, ProgressReachesTheCallbacksTextByText) {
  Add(Text("one/a.txt", "alpha beta"));
  Add(Text("two/b.txt", "gamma"));
  Add(Text("c.txt", "delta epsilon zeta"));
  ProgressLog log;
  CV7_API_FN(SetProgressShowProc)(&RecordShow, &log);
  CV7_API_FN(SetProgressBarPositionProc)(&RecordBar, &log);
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    log = ProgressLog{};
    ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_TRUE);
    EXPECT_EQ(log.shows, (std::vector<std::string>{"1/3 a.txt", "2/3 b.txt", "3/3 c.txt"}));
    EXPECT_EQ(log.bars, (std::vector<int32_t>{0, 33, 66, 100}));
    EXPECT_EQ(log.flags, (std::vector<int>{1, 1, 1, 1}));
  }
  // Removed callbacks are not called.
  CV7_API_FN(SetProgressShowProc)(nullptr, &log);
  CV7_API_FN(SetProgressBarPositionProc)(nullptr, &log);
  log = ProgressLog{};
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_TRUE(log.shows.empty());
  EXPECT_TRUE(log.bars.empty());
}

// --- calls from inside a callback ----------------------------------------------------------------------------

// Tries, at every call of a callback, the calls that would free or change
// what the running computation uses; keeps their answers.
struct Meddler {
  fs::path extra_text;
  fs::path save_to;
  int calls = 0;
  int depth = 0;  // a call that is not refused must not recurse for ever
  std::set<int16_t> answers;
  void Meddle() {
    if (depth > 0) return;
    ++depth;
    ++calls;
    answers.insert(CV7_API_FN(FreeUpWordlist)());
    answers.insert(CV7_API_FN(FreeUpKeywords)());
    answers.insert(CV7_API_FN(FreeFilesToProcess)());
    answers.insert(CV7_API_FN(AddAFileToProcess)(Utf16(extra_text).c_str()));
    answers.insert(CV7_API_FN(ComputeWordList)(0, 0, nullptr));
    answers.insert(CV7_API_FN(SaveWordList)(Utf16(save_to).c_str(), 0));
    CV7_API_FN(AddAllFiles)(Utf16(extra_text.parent_path() / "*.txt").c_str(), 0);
    CV7_API_FN(SetCurrentTool)(5);
    --depth;
  }
};
void MeddleOnYield(void* data) { static_cast<Meddler*>(data)->Meddle(); }
void MeddleOnShow(void* data, int32_t, int32_t, const char16_t*) { static_cast<Meddler*>(data)->Meddle(); }

TEST_F(ApiWordListTest, CallsFromACallbackCannotFreeOrChangeWhatTheRunUses) {
  Add(Text("a.txt", "the cat sat"));
  Add(Text("b.txt", "the dog"));
  for (int32_t per_text : {0, 1}) {
    for (bool from_progress : {false, true}) {
      SCOPED_TRACE(std::to_string(per_text) + (from_progress ? " progress" : " yield"));
      Meddler m;
      m.extra_text = Text("extra/x.txt", "extra words");
      m.save_to = dir_ / "saved" / "x.lst";
      if (from_progress)
        CV7_API_FN(SetProgressShowProc)(&MeddleOnShow, &m);
      else
        CV7_API_FN(SetProcessMessages)(&MeddleOnYield, &m);
      ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_TRUE);
      CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
      CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
      ASSERT_GT(m.calls, 0);
      EXPECT_EQ(m.answers, (std::set<int16_t>{CV7_API_FALSE}));  // every call refused
      EXPECT_EQ(CV7_API_FN(GetFilesToProcessCount)(), 2);           // tool 0 still current, its texts kept
      EXPECT_FALSE(fs::exists(dir_ / "saved"));
      if (per_text == 0) {
        EXPECT_EQ(Rows(false), (std::vector<Row>{{"CAT", 1, 1}, {"DOG", 1, 1}, {"SAT", 1, 1}, {"THE", 2, 2}}));
      }
    }
  }
  // Once the run has returned, the same calls work again.
  EXPECT_EQ(CV7_API_FN(FreeUpWordlist)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(FreeFilesToProcess)(), CV7_API_TRUE);
}

// --- texts that cannot be read ------------------------------------------------------------------------------

TEST_F(ApiWordListTest, NoReadableTextIsAFailure) {
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    Reset();
    const fs::path gone = Text("gone.txt", "alpha");
    const fs::path fifo = Text("fifo.txt", "beta");
    const fs::path folder = Text("folder.txt", "gamma");
    for (const fs::path& p : {gone, fifo, folder}) Add(p);
    fs::remove(gone);
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::remove(folder);
    fs::create_directories(folder);
    ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_FALSE);
    EXPECT_EQ(RowAt(0, false), (Row{"", 0, 0}));  // nothing is kept

    // One readable text beside them is a list of its words.
    Add(Text("good.txt", "delta"));
    ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_TRUE);
    if (per_text == 0) {
      EXPECT_EQ(Rows(false), (std::vector<Row>{{"DELTA", 1, 1}}));
    }
    fs::remove(fifo);
    fs::remove_all(folder);
  }
}

TEST_F(ApiWordListTest, TextsWithoutWordsAreCountedForTheCaller) {
  Add(Text("a.txt", "alpha beta"));
  Add(Text("blank.txt", " \n\t "));
  Add(Text("empty.txt", ""));
  const fs::path gone = Text("gone.txt", "gamma");
  Add(gone);
  fs::remove(gone);
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    ASSERT_EQ(Compute(per_text, 0, dir_ / "out"), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(GetTextsWithoutWordsCount)(), 3);
  }
}

// --- saved names ----------------------------------------------------------------------------------------------

TEST_F(ApiWordListTest, ASaveNameWithALoneSurrogateIsReportedAsWritten) {
  Add(Text("a.txt", "b a b"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  for (int32_t as_text : {0, 1}) {
    SCOPED_TRACE(as_text);
    const std::u16string name = Utf16(dir_ / "odd") + u'\xD800' + u"name.lst";
    ASSERT_EQ(CV7_API_FN(SaveWordList)(name.c_str(), as_text), CV7_API_TRUE);
    const std::string ext = as_text ? ".txt" : ".lst";
    const std::u16string written = Utf16(dir_ / "odd") + u'\xFFFD' + u"name" + Utf16(ext);
    EXPECT_EQ(std::u16string(CV7_API_FN(GetSavedWordlistFilename)()), written);
    EXPECT_TRUE(fs::exists(dir_ / ("odd\xEF\xBF\xBDname" + ext)));
  }
}

// --- lists named in the settings ---------------------------------------------------------------------------

std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (int32_t i = 0; i < CV7_API_FN(GetWordlistCount)(); ++i) {
    TAPIWordlistEntryRec rec;
    CV7_API_FN(GetWordListDetails)(&rec, i, 0);
    words.push_back(AsciiOf(rec.word));
  }
  return words;
}

TEST_F(ApiWordListTest, TheStopListTheSettingsNameIsAppliedWhileWanted) {
  const fs::path stop = Text("lists/stop.txt", "the\nand\n");
  const fs::path other_stop = Text("lists/other.txt", "cat\n");
  Add(Text("a.txt", "the cat and the dog"));
  const std::vector<std::string> all = {"AND", "CAT", "DOG", "THE"};

  // A stop asked for while the list loads cancels the load and ends the
  // run; the next run loads the list again.
  ReadSettings("[WORDLIST]\r\nstop list file=" + stop.string() + "\r\n");
  StopState s{0, 1};
  CV7_API_FN(SetProcessMessages)(&StopAfter, &s);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_FALSE);
  EXPECT_EQ(RowAt(0, false), (Row{"", 0, 0}));  // the stopped list is not kept
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);

  struct Step {
    std::string settings;
    std::vector<std::string> words;
  };
  const Step steps[] = {
      {"[WORDLIST]\r\nstop list file=" + stop.string() + "\r\n", {"CAT", "DOG"}},
      {"[WORDLIST]\r\nstop list file=" + other_stop.string() + "\r\n", {"AND", "DOG", "THE"}},  // reloaded
      {"", {"AND", "DOG", "THE"}},  // a settings file without the key changes nothing
      {"[WORDLIST]\r\nstop list file=" + stop.string() + "\r\n", {"CAT", "DOG"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.settings);
    ReadSettings(step.settings);
    ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
    EXPECT_EQ(Words(), step.words);
  }
  // An empty stop list named: nothing is stopped any more.
  const fs::path empty = cv7test::ApiLibrary::Sandbox() / "empty_stop.txt";
  WriteFileMakingFolders(empty, "");
  ReadSettings("[WORDLIST]\r\nstop list file=" + empty.string() + "\r\n");
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_EQ(Words(), all);
}

// Builds a small shared library from C source; empty when no compiler.
fs::path CompileLibrary(const fs::path& dir, const std::string& source) {
  std::string compiler;
  for (const char* candidate : {"/usr/bin/cc", "/usr/bin/gcc", "/usr/bin/clang"})
    if (::access(candidate, X_OK) == 0) {
      compiler = candidate;
      break;
    }
  if (compiler.empty()) return {};
  WriteFileMakingFolders(dir / "filter.c", source);
  const fs::path out = dir / "libfilter.so";
  std::vector<std::string> args = {compiler, "-shared", "-fPIC", "-o", out.string(), (dir / "filter.c").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, compiler.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  ::chmod(out.c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  return out;
}

TEST_F(ApiWordListTest, TheUserWordFilterLoadsOnlyFromASafeFile) {
  const fs::path lib = CompileLibrary(dir_ / "plugin", R"(
#include <stdint.h>
static const uint16_t kCat[] = {'F', 'E', 'L', 'I', 'N', 'E', 0};
const uint16_t* WordlistChangeWord(const uint16_t* w, uint32_t lcid, int16_t u) {
  (void)lcid; (void)u;
  if ((w[0] == 'C' || w[0] == 'c') && (w[1] == 'A' || w[1] == 'a') && (w[2] == 'T' || w[2] == 't') && !w[3]) return kCat;
  return w;
})");
  if (lib.empty()) GTEST_SKIP() << "no C compiler to build the filter library";
  // Whether this system lets a process load a library from that folder at
  // all (a noexec mount does not) is asked of the system, never read from
  // the result: a filter that the library fails to apply must fail here.
  if (void* probe = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    ::dlclose(probe);
  } else {
    GTEST_SKIP() << "the system does not load libraries from " << lib.parent_path();
  }
  Add(Text("a.txt", "cat dog"));
  const std::string settings = "[ADVANCED]\r\nUser .dll filename=" + lib.string() +
                               "\r\nuse it to lemmatise in word lists=1\r\n";
  ReadSettings(settings);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  std::vector<std::string> words;
  for (const Row& r : Rows(false)) words.push_back(r.word);
  EXPECT_EQ(words, (std::vector<std::string>{"DOG", "FELINE"}));

  // Writable by others, the same library is refused and the list is made
  // without it.
  ::chmod(lib.c_str(), 0722);
  ReadSettings(settings);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  words.clear();
  for (const Row& r : Rows(false)) words.push_back(r.word);
  EXPECT_EQ(words, (std::vector<std::string>{"CAT", "DOG"}));
}

// The threads of this process, most of them seen at any yield.
struct ThreadCount {
  int most = 0;
};
void CountThreads(void* data) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  auto* t = static_cast<ThreadCount*>(data);
  t->most = std::max(t->most, n);
}

TEST_F(ApiWordListTest, AUserWordFilterKeepsEveryTextOnTheCallersThread) {
  const fs::path lib = CompileLibrary(dir_ / "plugin", R"(
#include <stdint.h>
const uint16_t* WordlistChangeWord(const uint16_t* w, uint32_t lcid, int16_t u) { (void)lcid; (void)u; return w; })");
  if (lib.empty()) GTEST_SKIP() << "no C compiler to build the filter library";
  if (void* probe = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    ::dlclose(probe);
  } else {
    GTEST_SKIP() << "the system does not load libraries from " << lib.parent_path();
  }
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "alpha beta gamma ";
  for (int i = 0; i < 6; ++i) Add(Text("t" + std::to_string(i) + ".txt", words));
  ThreadCount threads;
  const std::string filter = "User .dll filename=" + lib.string() + "\r\nuse it to lemmatise in word lists=";
  // Without the filter the texts are read by workers, seen from the
  // callback; with it, by the caller's thread alone.
  ReadSettings("[ADVANCED]\r\nworker threads=4\r\n" + filter + "0\r\n");
  CV7_API_FN(SetProcessMessages)(&CountThreads, &threads);
  CountThreads(&threads);
  const int alone = threads.most;
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_GT(threads.most, alone);
  threads.most = 0;
  ReadSettings("[ADVANCED]\r\nworker threads=4\r\n" + filter + "1\r\n");
  CV7_API_FN(SetProcessMessages)(&CountThreads, &threads);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_EQ(threads.most, alone);
  EXPECT_EQ(Rows(false), (std::vector<Row>{{"ALPHA", 120000, 6}, {"BETA", 120000, 6}, {"GAMMA", 120000, 6}}));
  ReadSettings("[ADVANCED]\r\nworker threads=0\r\n" + filter + "0\r\n");
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
}

TEST(ApiWordListExports, EveryWordListAndKeyWordFunctionIsExported) {
  for (const char* name :
       {"ComputeWordList", "GetWordListDetails", "SaveWordList", "GetSavedWordlistFilename", "FreeUpWordlist",
       "GetTextsWithoutWordsCount",
        "ComputeKeyWords", "GetKeyWordDetails", "SaveKeyWordList", "GetSavedKeyWordlistFilename",
        "GetReferenceCorpusFilename", "FreeUpKeywords"})
    EXPECT_TRUE(cv7test::ApiLibrary::Get().Exports(name)) << name;
}

}  // namespace
