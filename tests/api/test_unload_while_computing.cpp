// The library's unload while another thread of the process computes: a
// script whose daemon worker is inside ComputeWordList when the main thread
// ends the process. The unload must stop the computation and wait for it
// before it frees what the computation uses. Each case runs in a child
// process (a death test), since the process's end is the thing tested; the
// child must end with status 0, not with a crash or a sanitizer's report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "platform/wide_path.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::atomic<int> g_yields{0};

void CountYield(void*) { g_yields.fetch_add(1); }

// A text long enough that the word list is still being counted when the
// process ends: about 24 MB of varied words.
void WriteLongText(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int i = 0; i < 4000; ++i) line += "w" + std::to_string(i * 7919 % 100003) + " the sea ";
  for (int i = 0; i < 500; ++i) out << line << '\n';
}

// Chooses the text and starts the word list on a detached thread; answers
// once the computation has begun counting.
void StartComputingOnAnotherThread(const fs::path& text) {
  SetAllDefaults();
  SetCurrentTool(0);
  if (AddAFileToProcess(WideFromPath(text).c_str()) != CV7_API_TRUE) std::_Exit(3);
  SetProcessMessages(&CountYield, nullptr);
  std::thread([] { ComputeWordList(0, 0, nullptr); }).detach();
  while (g_yields.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

class UnloadWhileComputing : public ::testing::Test {
 protected:
  void SetUp() override { WriteLongText(text_); }

  TestFolder folder_{"unload-computing"};
  fs::path text_ = folder_.Path() / "long.txt";
};

TEST_F(UnloadWhileComputing, TheProcessEndsCleanlyWhileAnotherThreadCountsAWordList) {
  // The end comes at different points of the count.
  for (int delay_ms : {0, 1, 3, 7, 15, 30, 60, 120}) {
    SCOPED_TRACE(delay_ms);
    EXPECT_EXIT(
        {
          StartComputingOnAnotherThread(text_);
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(UnloadWhileComputing, NoComputationStartsOnceTheUnloadHasBegun) {
  EXPECT_EXIT(
      {
        SetAllDefaults();
        SetCurrentTool(0);
        if (AddAFileToProcess(WideFromPath(text_).c_str()) != CV7_API_TRUE) std::_Exit(3);
        if (!DetachLibrary(0)) std::_Exit(4);
        // The chosen texts went with the detach; a text chosen again is not
        // counted either.
        AddAFileToProcess(WideFromPath(text_).c_str());
        std::_Exit(ComputeWordList(0, 0, nullptr) == CV7_API_FALSE ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cv7
