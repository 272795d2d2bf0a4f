// Word lists whose texts are read on worker threads give what one thread
// gives, byte for byte: the saved list (with its statistics), the lists of
// one list per text, the log's lines and the progress calls, for 1, 2, 3 and
// 8 workers over texts of very different sizes and kinds. A stop during such
// a list ends it; a user word filter keeps every text on the caller's thread.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_loader.h"
#include "tests/support/address_limit.h"
#include "tests/support/caller_texts.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

using cv7::ReadTestFileText;
using cv7test::AsciiOf;
using cv7test::Utf16;
using cv7test::WriteFileMakingFolders;

// Every progress call of a run, in order, with its arguments.
struct CallLog {
  std::vector<std::string> calls;
};
void RecordShow(void* data, int32_t n, int32_t out_of, const char16_t* msg) {
  static_cast<CallLog*>(data)->calls.push_back("show " + std::to_string(n) + "/" + std::to_string(out_of) + " " +
                                               AsciiOf(msg));
}
void RecordBar(void* data, int32_t percent, uint8_t flag) {
  static_cast<CallLog*>(data)->calls.push_back("bar " + std::to_string(percent) + " " + std::to_string(flag));
}
// Records every progress call while it lives.
struct ProgressRecorder {
  ProgressRecorder() {
    CV7_API_FN(SetProgressShowProc)(&RecordShow, &log);
    CV7_API_FN(SetProgressBarPositionProc)(&RecordBar, &log);
  }
  ~ProgressRecorder() {
    CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
    CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
  }
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;
  // The calls so far, taken out.
  std::vector<std::string> Take() { return std::exchange(log.calls, {}); }
  CallLog log;
};

// The threads of this process, as the system counts them.
int ThreadsNow() {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}
struct ThreadWatch {
  int most = 0;
  int yields = 0;
  int stop_at = 0;  // 0: never
  std::chrono::steady_clock::time_point stopped_at{};
};
void WatchThreads(void* data) {
  auto* w = static_cast<ThreadWatch*>(data);
  w->most = std::max(w->most, ThreadsNow());
  if (++w->yields == w->stop_at) {
    w->stopped_at = std::chrono::steady_clock::now();
    CV7_API_FN(StopProcessing)();
  }
}

// Words of a made-up language: many types, Zipf-like repeats.
std::string Words(std::size_t bytes, std::uint32_t seed) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "fe", "gu", "da", "zo"};
  std::string out;
  std::uint32_t x = seed;
  std::size_t words = 0;
  while (out.size() < bytes) {
    x = x * 1664525u + 1013904223u;
    const std::uint32_t r = x >> 8;
    const int syllables = 1 + static_cast<int>(r % 4);
    for (int s = 0; s < syllables; ++s) out += kSyllables[(r >> (3 * s + 2)) % (r % 7 == 0 ? 12 : 4)];
    ++words;
    out += words % 17 == 0 ? ".\n" : (words % 5 == 0 ? ", " : " ");
    if (words % 400 == 0) out += "<p>\n";
  }
  return out;
}
// A saved list's notes say when it was made: the time is masked.
std::string WithoutMadeTime(std::string bytes) {
  const std::string made("M\0a\0d\0e\0 \0b\0y\0 \0", 16);
  const std::string with(" \0w\0i\0t\0h\0", 10);
  for (std::size_t at = bytes.find(made); at != std::string::npos; at = bytes.find(made, at + 1)) {
    const std::size_t end = bytes.find(with, at);
    if (end != std::string::npos) bytes.replace(at, end - at, "when");
  }
  return bytes;
}
std::string Utf16FileBytes(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += c, out += '\0';
  return out;
}

class ApiParallelWordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cv7test::ResetLibraryToStart();
    Settings(1);
  }
  void TearDown() override {
    Settings(0);
    WriteFileMakingFolders(ini_, "[GENERAL]\r\nlogging=0\r\n");
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
    cv7test::ResetLibraryToStart();
  }
  // The settings of a run: its worker threads, the log kept in log_ (which
  // the library starts when missing). Reading the settings drops the
  // callbacks.
  void Settings(int workers, const std::string& more = "") {
    fs::create_directories(log_.parent_path());
    WriteFileMakingFolders(ini_, "[GENERAL]\r\nlogging=1\r\nlog file=" + log_.string() +
                                     "\r\n[ADVANCED]\r\nworker threads=" + std::to_string(workers) + "\r\n" + more);
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  }
  fs::path Text(const std::string& name, const std::string& content) {
    WriteFileMakingFolders(texts_ / name, content);
    return texts_ / name;
  }
  void Add(const fs::path& file) {
    ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(file).c_str()), CV7_API_TRUE) << file;
  }
  // Texts of every kind the reader meets, from 2.5 MB (more than one chunk)
  // down to none; a UTF-8 text with its signature part-way switches the run
  // to UTF-16, so the texts read ahead of it are read again.
  void ChooseMixedTexts() {
    Add(Text("a_big.txt", Words(2500000, 1)));
    Add(Text("b_small.txt", "the cat sat on the mat. <b>the</b> dog"));
    Add(Text("c_utf16.txt", Utf16FileBytes(Words(40000, 2))));
    Add(Text("d_medium.txt", Words(300000, 3)));
    Add(Text("e_empty.txt", ""));
    const fs::path gone = Text("f_gone.txt", "not there when read");
    Add(gone);
    fs::remove(gone);
    Add(Text("g_tags.html", "<html><body><p>caf\xC3\xA9 au lait</p><!-- aside --> <i>ka</i> lo mi</body></html>"));
    fs::copy_file(CV7_SAMPLE_CORPUS "/town_texts.zip", texts_ / "h_town.zip");
    Add(texts_ / "h_town.zip");
    Add(Text("i_small2.txt", Words(2000, 4)));
    Add(Text("j_bom_utf8.txt", "\xEF\xBB\xBF" + Words(50000, 5) + " na\xC3\xAFve"));
    Add(Text("k_latin1.txt", "caf\xE9 cr\xE8me " + Words(100000, 6)));
    Add(Text("l_big2.txt", Words(1200000, 7)));
    for (int i = 0; i < 6; ++i) Add(Text("m_tiny" + std::to_string(i) + ".txt", Words(300, 10 + i)));
  }

  // Everything a caller sees of one merged and one per-text run.
  struct Outcome {
    int16_t merged = 0;
    int32_t rows = 0;
    std::string saved;
    std::vector<std::string> merged_calls;
    int16_t per_text = 0;
    std::map<std::string, std::string> lists;
    std::vector<std::string> per_text_calls;
    std::string log;
  };
  Outcome Run(int workers) {
    fs::remove(log_);
    Settings(workers, more_settings_);
    Outcome o;
    ProgressRecorder progress;
    o.merged = CV7_API_FN(ComputeWordList)(0, 0, nullptr);
    o.rows = CV7_API_FN(GetWordlistCount)();
    o.merged_calls = progress.Take();
    const fs::path saved = out_ / ("merged" + std::to_string(workers) + ".lst");
    EXPECT_EQ(CV7_API_FN(SaveWordList)(Utf16(saved).c_str(), 0), CV7_API_TRUE);
    o.saved = WithoutMadeTime(ReadTestFileText(saved));
    progress.Take();  // the save's
    const fs::path folder = out_ / ("per_text" + std::to_string(workers));
    o.per_text = CV7_API_FN(ComputeWordList)(1, 0, Utf16(folder).c_str());
    o.per_text_calls = progress.Take();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      o.lists[e.path().filename().string()] = WithoutMadeTime(ReadTestFileText(e.path()));
    // Times of day and file names of this run's outputs differ by nature.
    const std::string folder_name = "per_text" + std::to_string(workers);
    const std::string merged_name = "merged" + std::to_string(workers);
    o.log = std::regex_replace(ReadTestFileText(log_), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:nn:ss");
    o.log = std::regex_replace(o.log, std::regex(folder_name), "per_textN");
    o.log = std::regex_replace(o.log, std::regex(merged_name), "mergedN");
    return o;
  }

  // Settings of the runs besides the worker threads (ini lines).
  std::string more_settings_;
  cv7::TestFolder folder_{"wlp", cv7test::ApiLibrary::Sandbox()};
  fs::path texts_ = folder_.Path() / "texts";
  fs::path out_ = folder_.Path() / "out";
  fs::path log_ = folder_.Path() / "logs" / "cv7.log";
  fs::path ini_ = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
};

// Settings of a run (ini lines) and the worker counts compared with one
// thread under them.
struct SettingsCase {
  const char* name;
  std::string ini;
  std::vector<int> workers;
};

void ExpectSame(const std::string& a, const std::string& b, const char* what) {
  if (a == b) return;
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  ADD_FAILURE() << what << " differ at byte " << at << " of " << a.size() << " / " << b.size() << ":\n"
                << a.substr(at > 200 ? at - 200 : 0, 400) << "\n----\n"
                << b.substr(at > 200 ? at - 200 : 0, 400);
}

// A run on workers gave what the run on one thread gave: the merged list,
// its saved bytes and the progress calls of both lists (Outcome: the
// fixture's record of a run).
template <typename Outcome>
void ExpectSameRun(const Outcome& many, const Outcome& one) {
  EXPECT_EQ(many.merged, one.merged);
  EXPECT_EQ(many.rows, one.rows);
  ExpectSame(many.saved, one.saved, "saved lists");
  EXPECT_EQ(many.merged_calls, one.merged_calls);
  EXPECT_EQ(many.per_text_calls, one.per_text_calls);
}

// Each text is counted on a worker into a tree of its own and merged in
// the chosen order. The texts include a failed one part-way (the bytes of
// the texts after it start earlier than the workers expected), a UTF-16
// text after single-byte ones and single-byte texts after it; the settings
// make the merge's delicate parts count: divisions beyond those kept beside
// a type, type/token chunks closing inside and at the ends of texts, stop
// and lemma lists, the length and number rules.
TEST_F(ApiParallelWordListTest, AnyNumberOfWorkersGivesTheBytesOfOneThread) {
  const fs::path stop = folder_.Path() / "lists" / "stop.txt";
  const fs::path lemmas = folder_.Path() / "lists" / "lemmas.txt";
  WriteFileMakingFolders(stop, "the\nne\nkalo\n");
  WriteFileMakingFolders(lemmas, "KA -> LO, MI\nSUTA -> SU, TA\n");
  const std::vector<SettingsCase> cases = {
      {"defaults", "", {2, 3, 8}},
      {"divisions and chunks", "[WORDLIST]\r\ndispersion divisions=20\r\ntype/token basis=50\r\n", {3, 8}},
      {"stop and lemma lists",
       "[WORDLIST]\r\nstop list file=" + stop.string() + "\r\nlemma match list file=" + lemmas.string() + "\r\n",
       {3, 8}},
      {"lengths, numbers, case",
       "[WORDLIST]\r\nmin. word length=3\r\nnumbers included in word lists=0\r\ncase sensitive wordlisting=1\r\n",
       {3, 8}},
  };
  ChooseMixedTexts();
  ASSERT_GE(CV7_API_FN(GetFilesToProcessCount)(), 16);
  std::string plain_saved;
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    more_settings_ = c.ini;
    // A first run leaves a list that the next one frees (and logs): the
    // runs compared all start alike.
    Run(1);
    const Outcome one = Run(1);
    ASSERT_EQ(one.merged, CV7_API_TRUE);
    ASSERT_EQ(one.per_text, CV7_API_TRUE);
    ASSERT_GT(one.rows, 1000);
    ASSERT_GE(one.lists.size(), 14u);
    ASSERT_NE(one.log.find("f_gone.txt could not be read"), std::string::npos) << one.log.substr(0, 3000);
    ASSERT_NE(one.log.find("e_empty.txt is empty"), std::string::npos) << one.log;
    // The settings took effect.
    if (plain_saved.empty())
      plain_saved = one.saved;
    else
      EXPECT_NE(one.saved, plain_saved);
    for (int workers : c.workers) {
      SCOPED_TRACE(workers);
      const Outcome many = Run(workers);
      ExpectSameRun(many, one);
      EXPECT_EQ(many.per_text, one.per_text);
      ASSERT_EQ(many.lists.size(), one.lists.size());
      for (const auto& [name, bytes] : one.lists) {
        SCOPED_TRACE(name);
        ExpectSame(many.lists.count(name) ? many.lists.at(name) : std::string(), bytes, "per-text lists");
      }
      ExpectSame(many.log, one.log, "logs");
    }
  }
}

// One worker reads the first text while the others look for zip archives
// among the texts (the number of texts to process counts their entries);
// the first text itself may be such an archive, fail, or be empty, and the
// lists, the progress calls and the log stay those of one thread.
TEST_F(ApiParallelWordListTest, TheFirstTextOfAnyKindGivesTheBytesOfOneThread) {
  struct FirstCase {
    const char* name;
    std::function<void()> choose_first;
  };
  const std::vector<FirstCase> cases = {
      {"a zip archive",
       [&] {
         fs::copy_file(CV7_SAMPLE_CORPUS "/town_texts.zip", texts_ / "a_town.zip");
         Add(texts_ / "a_town.zip");
       }},
      {"a text gone before it is read",
       [&] {
         const fs::path gone = Text("a_gone.txt", "not there when read");
         Add(gone);
         fs::remove(gone);
       }},
      {"an empty text", [&] { Add(Text("a_empty.txt", "")); }},
      {"a large text", [&] { Add(Text("a_big.txt", Words(2500000, 1))); }},
  };
  for (const FirstCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(CV7_API_FN(FreeFilesToProcess)(), CV7_API_TRUE);
    fs::remove_all(texts_);
    fs::create_directories(texts_);
    c.choose_first();
    Add(Text("b_small.txt", "the cat sat on the mat. the dog"));
    fs::copy_file(CV7_SAMPLE_CORPUS "/town_texts.zip", texts_ / "c_town.zip");
    Add(texts_ / "c_town.zip");
    for (int i = 0; i < 40; ++i) Add(Text("d_tiny" + std::to_string(i) + ".txt", Words(400, 60 + i)));
    Run(1);
    const Outcome one = Run(1);
    ASSERT_EQ(one.merged, CV7_API_TRUE);
    ASSERT_GT(one.merged_calls.size(), 40u);
    for (int workers : {2, 8}) {
      SCOPED_TRACE(workers);
      const Outcome many = Run(workers);
      ExpectSameRun(many, one);
      ExpectSame(many.log, one.log, "logs");
    }
  }
}

// An index's texts are read on workers too (one fewer than the setting
// when they would take every core): each keeps its text's tokens in order, and the caller's
// thread hands them to the index at the text's turn, so the index's four files, the progress calls and the log are
// those of one thread. The cases make the hand-over's delicate parts count: type/token chunks closing inside texts (an
// index tells a new type only in the run's order), the length and number rules, and a UTF-16 text after single-byte
// ones.
TEST_F(ApiParallelWordListTest, AnIndexOnWorkersHasTheBytesOfOneThread) {
  const std::vector<SettingsCase> cases = {
      {"defaults", "", {2, 4, 8}},
      {"type/token chunks", "[WORDLIST]\r\ntype/token basis=50\r\n", {4, 8}},
      {"lengths and numbers", "[WORDLIST]\r\nmin. word length=3\r\nnumbers included in word lists=0\r\n", {4}},
  };
  struct IndexOutcome {
    int16_t made = 0;
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
    std::string log;
  };
  auto build = [&](int workers) {
    fs::remove(log_);
    Settings(workers, more_settings_);
    IndexOutcome o;
    const std::string name = "index" + std::to_string(workers);
    fs::create_directories(out_ / name);
    {
      ProgressRecorder progress;
      o.made = CV7_API_FN(ComputeWordListIndex)(Utf16(out_ / name / "corpus.tokens").c_str());
      o.calls = progress.Take();
    }
    for (const char* ext : {".tokens", ".types", ".stats", ".markup"})
      o.files[ext] = WithoutMadeTime(ReadTestFileText(out_ / name / (std::string("corpus") + ext)));
    o.log = std::regex_replace(ReadTestFileText(log_), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:nn:ss");
    o.log = std::regex_replace(o.log, std::regex(name), "indexN");
    fs::remove_all(out_ / name);
    return o;
  };
  ChooseMixedTexts();
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    more_settings_ = c.ini;
    build(1);
    const IndexOutcome one = build(1);
    ASSERT_EQ(one.made, CV7_API_TRUE);
    ASSERT_GT(one.files.at(".tokens").size(), 1000000u);
    ASSERT_NE(one.log.find("f_gone.txt could not be read"), std::string::npos) << one.log.substr(0, 3000);
    for (int workers : c.workers) {
      SCOPED_TRACE(workers);
      const IndexOutcome many = build(workers);
      EXPECT_EQ(many.made, one.made);
      for (const auto& [ext, bytes] : one.files) ExpectSame(many.files.at(ext), bytes, ext.c_str());
      EXPECT_EQ(many.calls, one.calls);
      ExpectSame(many.log, one.log, "logs");
    }
  }
}

TEST_F(ApiParallelWordListTest, AStopDuringAParallelListEndsItAndLeavesItFreeable) {
  for (int i = 0; i < 8; ++i) Add(Text("big" + std::to_string(i) + ".txt", Words(1500000, 20 + i)));
  Settings(3);
  for (int32_t per_text : {0, 1}) {
    SCOPED_TRACE(per_text);
    ThreadWatch w;
    w.stop_at = 6;
    CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
    const fs::path folder = out_ / ("stopped" + std::to_string(per_text));
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(per_text, 0, Utf16(folder).c_str()), CV7_API_FALSE);
    const auto after_stop = std::chrono::steady_clock::now() - w.stopped_at;
    CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
    ASSERT_GE(w.yields, 6);
    // Generous: the stop is seen within a chunk's reading.
    EXPECT_LT(after_stop, std::chrono::seconds(10));
    TAPIWordlistEntryRec rec{};
    CV7_API_FN(GetWordListDetails)(&rec, 0, 0);
    EXPECT_EQ(rec.frequency, 0);  // the stopped list is not kept
    EXPECT_EQ(CV7_API_FN(FreeUpWordlist)(), CV7_API_TRUE);
  }
  // An index stopped as its texts' tokens are handed on fails and leaves
  // no files.
  {
    ThreadWatch w;
    w.stop_at = 6;
    CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
    const fs::path index = out_ / "stopped_index" / "corpus.tokens";
    fs::create_directories(index.parent_path());
    EXPECT_EQ(CV7_API_FN(ComputeWordListIndex)(Utf16(index).c_str()), CV7_API_FALSE);
    CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
    ASSERT_GE(w.yields, 6);
    EXPECT_TRUE(fs::is_empty(index.parent_path()));
  }
  // The next run is whole.
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  EXPECT_GT(CV7_API_FN(GetWordlistCount)(), 100);
}

// Under an address-space limit (`ulimit -v`) that the run on one thread
// fits, a run asking for eight workers gives its bytes and its log too: no
// more workers start than the room holds, the texts in flight reserve about
// what they hold, and a text a worker could not read for want of room is
// read again on the caller's thread at its turn. The limited run goes in a
// child process, which alone takes the limit.
TEST_F(ApiParallelWordListTest, UnderAnAddressSpaceLimitWorkersGiveTheBytesOfOneThread) {
#ifdef CV7_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizers' shadow memory lies beyond any address-space limit";
#else
  ChooseMixedTexts();
  Run(1);
  const Outcome one = Run(1);
  ASSERT_EQ(one.merged, CV7_API_TRUE);
  // Room beyond what the process has mapped: eight workers' stacks and heap
  // arenas alone (72 MiB of address space each) would not fit it.
  constexpr std::size_t kRoomMiB = 384;
  cv7::test::ExpectEachRunWithinALimit(kRoomMiB, {8}, [&](int workers) {
    const Outcome many = Run(workers);
    std::fprintf(stderr, "rows %d of %d; saved list %s, per-text lists %s, log %s\n", many.rows, one.rows,
                 many.saved == one.saved ? "same" : "differs", many.lists == one.lists ? "same" : "differ",
                 many.log == one.log ? "same" : "differs");
    const bool same = many.merged == one.merged && many.rows == one.rows && many.saved == one.saved &&
                      many.per_text == one.per_text && many.lists == one.lists && many.log == one.log;
    return same ? 0 : 1;
  });
#endif
}

// Running out of memory is no fault of a text: a text whose words do not
// fit the memory left fails the run, on one thread and on workers alike,
// and the log says the memory ran out, not that the text could not be read.
// (The text was left out, and the list without its words answered true.)
// The limited runs go in child processes.
TEST_F(ApiParallelWordListTest, ATextWhoseWordsDoNotFitTheMemoryLeftFailsTheRun) {
#ifdef CV7_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizers' shadow memory lies beyond any address-space limit";
#else
  // 2,400,000 word types: some 400 MB counted, beyond the room below.
  std::string types;
  for (std::uint32_t i = 0; i < 2400000; ++i) {
    types += 'b';
    for (std::uint32_t n = i;; n /= 26) {
      types += static_cast<char>('a' + n % 26);
      if (n < 26) break;
    }
    types += ' ';
  }
  Add(Text("a.txt", Words(20000, 1)));
  const fs::path b = Text("b_types.txt", types);
  Add(b);
  Add(Text("c.txt", Words(20000, 2)));
  cv7::test::ExpectEachRunWithinALimit(320, {1, 3}, [&](int workers) {
    fs::remove(log_);
    Settings(workers);
    const bool answered_false = CV7_API_FN(ComputeWordList)(0, 0, nullptr) == CV7_API_FALSE;
    return cv7::test::FailedForWantOfMemory(answered_false, ReadTestFileText(log_), "read", b);
  });
#endif
}

TEST_F(ApiParallelWordListTest, WorkersLiveOnlyInsideTheComputation) {
  for (int i = 0; i < 6; ++i) Add(Text("t" + std::to_string(i) + ".txt", Words(200000, 40 + i)));
  Settings(4);
  const int before = ThreadsNow();
  ThreadWatch w;
  CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  EXPECT_GT(w.most, before);  // the workers were there while the caller was called
  // A joined thread may still be listed for a moment: the kernel takes it
  // off /proc/self/task after it wakes the join. A thread left running
  // would stay listed.
  int after = ThreadsNow();
  for (int i = 0; i < 200 && after != before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    after = ThreadsNow();
  }
  EXPECT_EQ(after, before);
}

}  // namespace
