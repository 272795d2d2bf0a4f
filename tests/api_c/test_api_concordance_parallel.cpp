// Concordances whose texts are searched on worker threads give what one
// thread gives, byte for byte: the saved concordance file (lines, collocates,
// clusters, plot), the lines saved as text, every line's record, the log's
// lines and the progress calls, for 1, 2, 3 and 8 workers over texts of very
// different sizes and kinds. Limits on lines that run across texts take a
// worker's text only when no limit is reached in it; what cannot be shared
// out keeps the run on the caller's thread; a stop ends a run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <string_view>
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

// Words of a made-up language with a few English ones among them.
std::string Words(std::size_t bytes, std::uint32_t seed) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "fe", "gu", "da", "zo"};
  static const char* const kEnglish[] = {"light", "the", "cat", "dark", "Light"};
  std::string out;
  std::uint32_t x = seed;
  std::size_t words = 0;
  while (out.size() < bytes) {
    x = x * 1664525u + 1013904223u;
    const std::uint32_t r = x >> 8;
    if (r % 211 == 0) {
      out += kEnglish[(r >> 5) % 5];
    } else {
      const int syllables = 1 + static_cast<int>(r % 4);
      for (int s = 0; s < syllables; ++s) out += kSyllables[(r >> (3 * s + 2)) % (r % 7 == 0 ? 12 : 4)];
    }
    ++words;
    out += words % 17 == 0 ? ".\n" : (words % 5 == 0 ? ", " : " ");
    if (words % 400 == 0) out += "<p>\n";
  }
  return out;
}
// A saved file's notes say when it was made: the time is masked.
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

class ApiParallelConcordanceTest : public ::testing::Test {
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
  // The settings of a run: its worker threads, the log kept in log_.
  // Reading the settings drops the callbacks.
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
  static void SearchFor(const std::string& word, int kind = 0) {
    ASSERT_EQ(CV7_API_FN(AddASearchWord)(Utf16(word).c_str(), kind), CV7_API_TRUE) << word;
  }
  // Texts of every kind the reader meets, from 2.5 MB (more than one chunk)
  // down to none, one that has gone in the middle; the UTF-16 text turns
  // the run's list to UTF-16 part-way, so the texts searched ahead of it
  // are searched again.
  void ChooseMixedTexts() {
    CV7_API_FN(SetCurrentTool)(1);
    Add(Text("a_big.txt", Words(2500000, 1)));
    Add(Text("b_small.txt", "the cat sat on the mat. <b>the</b> dog in the light"));
    Add(Text("c_latin1.txt", "caf\xE9 cr\xE8me light " + Words(100000, 6)));
    Add(Text("d_medium.txt", Words(300000, 3)));
    Add(Text("e_empty.txt", ""));
    const fs::path gone = Text("f_gone.txt", "not there when read");
    Add(gone);
    fs::remove(gone);
    Add(Text("g_tags.html",
             "<html><body><p>caf\xC3\xA9 au lait in the light</p><!-- aside --> <i>light</i> "
             "lo mi</body></html>"));
    fs::copy_file(CV7_SAMPLE_CORPUS "/town_texts.zip", texts_ / "h_town.zip");
    Add(texts_ / "h_town.zip");
    Add(Text("i_small2.txt", Words(2000, 4)));
    Add(Text("j_utf16.txt", Utf16FileBytes(Words(40000, 2))));
    Add(Text("k_bom_utf8.txt", "\xEF\xBB\xBF" + Words(50000, 5) + " na\xC3\xAFve light"));
    Add(Text("l_big2.txt", Words(1200000, 7)));
    for (int i = 0; i < 6; ++i) Add(Text("m_tiny" + std::to_string(i) + ".txt", Words(300, 10 + i)));
    ASSERT_GE(CV7_API_FN(GetFilesToProcessCount)(), 17);
  }

  // Everything a caller sees of one run.
  struct Outcome {
    int16_t made = 0;
    int32_t lines = 0;
    int32_t collocates = 0;
    std::string records;  // every line's row, record digest and text name
    std::string saved;
    std::string as_text;
    std::vector<std::string> calls;
    std::string log;
  };
  Outcome Run(int workers) {
    fs::remove(log_);
    Settings(workers, more_settings_);
    Outcome o;
    CallLog calls;
    CV7_API_FN(SetProgressShowProc)(&RecordShow, &calls);
    CV7_API_FN(SetProgressBarPositionProc)(&RecordBar, &calls);
    o.made = CV7_API_FN(ComputeConcordance)(0, 0);
    o.calls = std::move(calls.calls);
    CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
    CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
    o.lines = CV7_API_FN(GetConcordanceCount)();
    o.collocates = CV7_API_FN(GetCollocateCount)();
    // A digest of each line's 20,248-byte record (every byte of it) with
    // its row and text name: the records themselves would be hundreds of
    // megabytes a run.
    static TAPIConcordEntryRec rec;
    for (int32_t row = 0; row < o.lines; ++row) {
      std::memset(&rec, 0, sizeof rec);
      CV7_API_FN(ConcordanceLine)(&rec, row);
      const std::size_t digest =
          std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
      const char16_t* name = CV7_API_FN(GetConcordanceLineFilename)(row);
      o.records += std::to_string(row) + " " + std::to_string(digest) + " " +
                   (name != nullptr ? AsciiOf(name) : std::string("(none)")) + "\n";
    }
    const std::string tag = "conc" + std::to_string(workers);
    if (o.made == CV7_API_TRUE) {
      EXPECT_EQ(CV7_API_FN(SaveConcordance)(Utf16(out_ / (tag + ".cnc")).c_str(), 0), CV7_API_TRUE);
      o.saved = WithoutMadeTime(ReadTestFileText(out_ / (tag + ".cnc")));
      EXPECT_EQ(CV7_API_FN(SaveConcordance)(Utf16(out_ / (tag + ".txt")).c_str(), 1), CV7_API_TRUE);
      o.as_text = ReadTestFileText(out_ / (tag + ".txt"));
    }
    // Times of day and the names of this run's outputs differ by nature.
    o.log = std::regex_replace(ReadTestFileText(log_), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:nn:ss");
    o.log = std::regex_replace(o.log, std::regex(tag), "concN");
    return o;
  }
  void ExpectSameAs(const Outcome& many, const Outcome& one) {
    EXPECT_EQ(many.made, one.made);
    EXPECT_EQ(many.lines, one.lines);
    EXPECT_EQ(many.collocates, one.collocates);
    ExpectSame(many.records, one.records, "line records");
    ExpectSame(many.saved, one.saved, "saved concordances");
    ExpectSame(many.as_text, one.as_text, "concordances as text");
    EXPECT_EQ(many.calls, one.calls);
    ExpectSame(many.log, one.log, "logs");
  }
  static void ExpectSame(const std::string& a, const std::string& b, const char* what) {
    if (a == b) return;
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    ADD_FAILURE() << what << " differ at byte " << at << " of " << a.size() << " / " << b.size() << ":\n"
                  << a.substr(at > 200 ? at - 200 : 0, 400) << "\n----\n"
                  << b.substr(at > 200 ? at - 200 : 0, 400);
  }

  // Settings of the runs besides the worker threads (ini lines).
  std::string more_settings_;
  cv7::TestFolder folder_{"wcp", cv7test::ApiLibrary::Sandbox()};
  fs::path texts_ = folder_.Path() / "texts";
  fs::path out_ = folder_.Path() / "out";
  fs::path log_ = folder_.Path() / "logs" / "cv7.log";
  fs::path ini_ = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
};

// Each text is searched on a worker into a list of its own and merged in
// the chosen order. The settings make the merge's delicate parts count:
// several search words (the set column), the gap between hits, context
// words, a maximum of lines reached part-way through the texts.
TEST_F(ApiParallelConcordanceTest, AnyNumberOfWorkersGivesTheBytesOfOneThread) {
  struct SettingsCase {
    const char* name;
    std::string ini;
    std::vector<std::string> words;  // kind 0 search words, "3:" context words
    std::vector<int> workers;
  };
  const std::vector<SettingsCase> cases = {
      {"defaults", "", {"light"}, {2, 3, 8}},
      {"several words, a gap between hits",
       "[CONCORDANCE]\r\navoid hits within X words=12\r\n",
       {"light", "cat", "kalo"},
       {3, 8}},
      {"context words", "[CONCORDANCE]\r\ncontext horizons=5,5\r\n", {"light", "the", "3:dark"}, {3}},
      {"a maximum reached part-way",
       "[CONCORDANCE]\r\nmax. concordance entries wanted=500\r\n",
       {"light", "cat"},
       {2, 3, 8}},
  };
  ChooseMixedTexts();
  std::string plain_saved;
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    more_settings_ = c.ini;
    CV7_API_FN(ClearSearchWords)(0);
    CV7_API_FN(ClearSearchWords)(3);
    for (const std::string& w : c.words)
      if (w.rfind("3:", 0) == 0)
        SearchFor(w.substr(2), 3);
      else
        SearchFor(w);
    // A first run leaves a concordance that the next one frees (and logs):
    // the runs compared all start alike.
    Run(1);
    const Outcome one = Run(1);
    ASSERT_EQ(one.made, CV7_API_TRUE);
    ASSERT_GT(one.lines, 10);
    ASSERT_NE(one.log.find("f_gone.txt could not be read"), std::string::npos) << one.log.substr(0, 3000);
    ASSERT_NE(one.log.find("e_empty.txt is empty"), std::string::npos) << one.log.substr(0, 3000);
    if (plain_saved.empty())
      plain_saved = one.saved;
    else
      EXPECT_NE(one.saved, plain_saved);
    for (int workers : c.workers) {
      SCOPED_TRACE(workers);
      ExpectSameAs(Run(workers), one);
    }
  }
}

// What one thread must do itself keeps the whole run there: no worker is
// started, and the run is that of one thread.
TEST_F(ApiParallelConcordanceTest, AWorkerThreadsSettingOfOneKeepsTheRunOnTheCallersThread) {
  CV7_API_FN(SetCurrentTool)(1);
  for (int i = 0; i < 6; ++i) Add(Text("t" + std::to_string(i) + ".txt", Words(200000, 40 + i)));
  SearchFor("light");
  Settings(1);
  const int before = ThreadsNow();
  ThreadWatch w;
  CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  EXPECT_GT(w.yields, 0);
  EXPECT_EQ(w.most, before);
}

// A worker ends once no text is left to start: enough texts larger than
// the caller searches ahead keep the workers there while the caller works.
TEST_F(ApiParallelConcordanceTest, WorkersLiveOnlyInsideTheComputation) {
  CV7_API_FN(SetCurrentTool)(1);
  for (int i = 0; i < 24; ++i) Add(Text("t" + std::to_string(i) + ".txt", Words(400000, 40 + i)));
  SearchFor("light");
  Settings(4);
  const int before = ThreadsNow();
  ThreadWatch w;
  CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  EXPECT_GT(w.most, before);  // the workers were there while the caller was called
  EXPECT_EQ(ThreadsNow(), before);
}

TEST_F(ApiParallelConcordanceTest, AStopDuringAParallelConcordanceEndsItAndLeavesItFreeable) {
  CV7_API_FN(SetCurrentTool)(1);
  for (int i = 0; i < 8; ++i) Add(Text("big" + std::to_string(i) + ".txt", Words(1500000, 20 + i)));
  SearchFor("light");
  Settings(3);
  const int before = ThreadsNow();
  ThreadWatch w;
  w.stop_at = 6;
  CV7_API_FN(SetProcessMessages)(&WatchThreads, &w);
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  const auto after_stop = std::chrono::steady_clock::now() - w.stopped_at;
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  ASSERT_GE(w.yields, 6);
  // Generous: the stop is seen within a chunk's search.
  EXPECT_LT(after_stop, std::chrono::seconds(10));
  EXPECT_EQ(ThreadsNow(), before);
  EXPECT_EQ(CV7_API_FN(FreeUpConc)(), CV7_API_TRUE);
  // The next run is whole.
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_GT(CV7_API_FN(GetConcordanceCount)(), 50);
}

// Running out of memory is no fault of a text: a text whose lines do not
// fit the memory left fails the run, on one thread and on workers alike,
// and the log says the memory ran out, not that the text could not be read.
// (The text was left out, and the concordance without its lines answered
// true.) The limited runs go in child processes.
TEST_F(ApiParallelConcordanceTest, ATextWhoseLinesDoNotFitTheMemoryLeftFailsTheRun) {
#ifdef CV7_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizers' shadow memory lies beyond any address-space limit";
#else
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", Words(20000, 1) + " the"));
  std::string hits;
  for (int i = 0; i < 1000000; ++i) hits += "the cat ";
  const fs::path b = Text("b_hits.txt", hits);
  Add(b);
  Add(Text("c.txt", Words(20000, 2) + " the"));
  SearchFor("the");
  cv7::test::ExpectEachRunWithinALimit(320, {1, 3}, [&](int workers) {
    fs::remove(log_);
    Settings(workers);
    const bool answered_false = CV7_API_FN(ComputeConcordance)(0, 0) == CV7_API_FALSE;
    return cv7::test::FailedForWantOfMemory(answered_false, ReadTestFileText(log_), "search", b);
  });
#endif
}

}  // namespace
