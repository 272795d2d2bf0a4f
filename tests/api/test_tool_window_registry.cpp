/*
 * These tests drive the registry that keeps one list of open windows for each tool number. They
 * work on the lists directly and through the functions that take a tool number, and a recorder
 * catches the messages posted to the windows. The registry, the library's own window and the shell
 * window are shared by the whole process, so the fixture starts each test from a fresh registry
 * and puts the state back afterwards. The last test closes and reopens the registry itself and
 * checks the log this leaves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/tool_window_registry.h"
#include "platform/message_bus.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// The handles in list order, front first, so one comparison checks both membership and order.
std::vector<HWND> Windows(const TToolWindowList& list) {
  std::vector<HWND> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Items(i).aHwnd);
  return out;
}

class ToolWindowRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearWindowRegistry();
    own_ = global_own_HWnd;
    global_own_HWnd = 0;
    SetShellWnd(0);
    InitialiseToolWindowRegistry();
  }
  void TearDown() override {
    FinaliseToolWindowRegistry();
    global_own_HWnd = own_;
    SetShellWnd(0);
    keeping_log = false;
    SetLogFilename(fs::path());
  }
  HWND own_ = 0;
};

TEST_F(ToolWindowRegistryTest, AddingActivatingAndRemovingWindows) {
  TToolWindowList& list = *ToolWindowList(1);
  EXPECT_EQ(list.ttype, 1);
  EXPECT_EQ(list.GetActiveWindow(), 0u);
  list.AddAWindow(10);
  list.AddAWindow(20);
  list.AddAWindow(30);
  // A repeated window is neither counted again nor moved to the front.
  list.AddAWindow(20);  // already listed
  EXPECT_EQ(Windows(list), (std::vector<HWND>{30, 20, 10}));
  EXPECT_EQ(GetToolsOpen(1), 3);

  list.Activate(10);  // position 2 of 3 to the front, the others keep their order
  EXPECT_EQ(Windows(list), (std::vector<HWND>{10, 30, 20}));
  list.Activate(10);
  // Neither the window already in front nor an unlisted one changes the order.
  list.Activate(99);
  EXPECT_EQ(Windows(list), (std::vector<HWND>{10, 30, 20}));
  EXPECT_EQ(list.ActiveWindow(), 10u);

  EXPECT_EQ(list.GetAnEmptyWindow(), 0u);
  list.SetEmptiness(20, true);
  list.SetEmptiness(30, true);
  // Both are marked empty; 30 stands ahead of 20 in the list and is the answer, although 20 was
  // marked first.
  EXPECT_EQ(list.GetAnEmptyWindow(), 30u);
  list.SetEmptiness(30, false);
  EXPECT_EQ(list.GetAnEmptyWindow(), 20u);

  EXPECT_EQ(list.IndexOfAWindow(20), 2);
  // Delete takes a position, not a window: position 1 of 10, 30, 20 is 30.
  list.Delete(1);
  EXPECT_EQ(Windows(list), (std::vector<HWND>{10, 20}));
  EXPECT_EQ(GetToolsOpen(1), 2);
  // Two windows remain, so 2 is just past the last position. The failed calls leave the list as it
  // was.
  EXPECT_THROW(list.Delete(2), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_EQ(list.Count(), 2);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(GetToolsOpen(1), 0);
}

TEST_F(ToolWindowRegistryTest, CommandsArePostedToEveryWindow) {
  TToolWindowList& list = *ToolWindowList(0);
  list.AddAWindow(7);
  list.AddAWindow(0);  // a window of 0 is listed but never told anything
  list.AddAWindow(8);
  // Created after the windows are added, so it holds only what the commands post.
  TMessageRecorder recorder;

  list.TellAllToolWindows(703);
  // The number travels in the low half with 4 in the high half: 0x40000 + 703 = 262847. Command
  // 703 goes out as message 1256 instead of the 1025 used for the other commands here.
  EXPECT_EQ(recorder.Messages(), (std::vector<PostedMessage>{{8, 1256, 262847, 4}, {7, 1256, 262847, 4}}));
  EXPECT_EQ(recorder.CountOf(1025), 0u);

  recorder.Clear();
  list.TellAllToolWindows(0xBEEF);
  EXPECT_EQ(recorder.Messages(),
            (std::vector<PostedMessage>{{8, 1025, 0x4BEEF, 4}, {7, 1025, 0x4BEEF, 4}}));

  // Nothing goes to the library's own window marker.
  recorder.Clear();
  global_own_HWnd = 8;
  list.TellAllToolWindows(12);
  EXPECT_EQ(recorder.Messages(), (std::vector<PostedMessage>{{7, 1025, 0x4000C, 4}}));
  for (const auto& m : recorder.SentFlags()) EXPECT_FALSE(m);  // posted, never sent
}

TEST_F(ToolWindowRegistryTest, ToolNumbersOutsideTheTableAreRefused) {
  TMessageRecorder recorder;
  // The last tool number is 21, so 22 is the first one too high. Refusals come back as null, false
  // or 0, with nothing thrown or posted.
  for (int tool : {-1, 22, 23, 255, 100000}) {
    EXPECT_EQ(ToolWindowList(tool), nullptr);
    EXPECT_FALSE(AddToolWindow(tool, 5));
    EXPECT_FALSE(RemoveToolWindow(tool, 5));
    EXPECT_FALSE(ActivateToolWindow(tool, 5));
    EXPECT_FALSE(SetToolWindowEmptiness(tool, 5, true));
    EXPECT_FALSE(TellToolWindows(tool, 1));
    EXPECT_EQ(ActiveToolWindow(tool), 0u);
    EXPECT_EQ(EmptyToolWindow(tool), 0u);
  }
  EXPECT_TRUE(recorder.Messages().empty());

  EXPECT_TRUE(AddToolWindow(21, 5));
  EXPECT_TRUE(AddToolWindow(21, 6));
  EXPECT_TRUE(ActivateToolWindow(21, 5));
  EXPECT_FALSE(ActivateToolWindow(21, 9));
  EXPECT_EQ(ActiveToolWindow(21), 5u);
  EXPECT_TRUE(SetToolWindowEmptiness(21, 6, true));
  EXPECT_EQ(EmptyToolWindow(21), 6u);
  EXPECT_TRUE(RemoveToolWindow(21, 5));
  // Removing a window that is no longer listed answers false, unlike Delete with a bad position,
  // which throws.
  EXPECT_FALSE(RemoveToolWindow(21, 5));
  EXPECT_EQ(GetToolsOpen(21), 1);
}

TEST_F(ToolWindowRegistryTest, StartUpWithAnotherControllerAndUnload) {
  const TestFolder folder("registry");
  const fs::path log = folder / "registry.log";
  AddToolWindow(2, 40);
  AddToolWindow(11, 41);
  ASSERT_EQ(GetToolsOpen(11), 1);
  // Logging starts before the registry closes, so that the quit line is caught.
  SetLogFilename(log);
  keeping_log = true;
  FinaliseToolWindowRegistry();
  for (int t = 0; t < kToolWindowLists; ++t) EXPECT_EQ(GetToolsOpen(t), 0) << t;
  EXPECT_EQ(ToolWindowList(2), nullptr);

  // Set between closing and reopening, because the start-up is what looks for a registered
  // controller.
  SetShellWnd(777);  // a controller is registered already: noted, never fatal
  InitialiseToolWindowRegistry();
  // Logging stops before the file is read, as the comparison below is with its whole text.
  keeping_log = false;
  EXPECT_TRUE(AnotherControllerRegistered());
  for (int t = 0; t < kToolWindowLists; ++t) ASSERT_NE(ToolWindowList(t), nullptr) << t;

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), std::string(kLogFileFirstLine) +
                            "quit CV_Shell_Only, \nCV_Shell_Only: another controller window is registered (777)\n");
}

}  // namespace
}  // namespace cv7
