/*
 * Checks the progress display that tool windows share with a controlling window, plus some small
 * helpers and the copying of settings files. TProgressClass keeps its numbers and messages in one
 * 832-byte block; an update writes the block, hands it to the settings buffer and then posts a
 * command that tells the controller what changed. When progress is shown at the tool and a status
 * bar with panels is attached, the same updates go to panels and nothing is posted. Handles, the
 * tool number and the settings buffer are process-wide, so a fixture saves and restores them and
 * records the posted messages.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "list_foundation/corvan_minimal.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/statusbar_panel_handling_u.h"
#include "platform/dialog_service.h"
#include "platform/message_bus.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// The three handles differ from one another, so a message sent to the wrong window or carrying the
// wrong marker shows up in a comparison.
constexpr HWND kMarker = 77;
constexpr HWND kShell = 500;
constexpr HWND kProgressWnd = 600;

// Saves and restores the process-wide state the progress code reads, and
// records everything posted on the message bus.
class ControllerState : public testing::Test {
 protected:
  // The baseline for each test is tool 1 with an own window that is not the controller, which is
  // the situation in which commands are posted. Tests that need another one overwrite these values
  // and rely on TearDown.
  void SetUp() override {
    ClearWindowRegistry();
    saved_marker_ = global_own_HWnd;
    saved_tool_ = current_tool_var;
    saved_shell_ = GetShellWnd();
    saved_progress_wnd_ = GetProgressWnd();
    GetProgressParams(saved_params_);
    global_own_HWnd = kMarker;
    current_tool_var = 1;
    SetShellWnd(kShell);
    SetProgressWnd(kProgressWnd);
  }
  void TearDown() override {
    global_own_HWnd = saved_marker_;
    current_tool_var = saved_tool_;
    SetShellWnd(saved_shell_);
    SetProgressWnd(saved_progress_wnd_);
    SetProgressParams(saved_params_);
    // The handlers installed by tests capture local vectors by reference, so none may stay
    // installed after its test.
    SetBringToFrontHandler({});
  }

  // The commands (low 16 bits of 1025's first parameter) posted so far.
  std::vector<std::uint16_t> Commands() const {
    std::vector<std::uint16_t> out;
    for (const PostedMessage& m : recorder_.Messages()) {
      // Announcements (1252) are left out here. Tests that care about them compare the full
      // recorded messages instead.
      if (m.message == kMsgShellCommand) out.push_back(static_cast<std::uint16_t>(m.wparam & 0xFFFF));
    }
    return out;
  }

  TMessageRecorder recorder_;
  HWND saved_marker_ = 0;
  Byte saved_tool_ = 0;
  HWND saved_shell_ = 0;
  HWND saved_progress_wnd_ = 0;
  tProgressParams saved_params_{};
};

// --- posting commands --------------------------------------------------------

using NotifyShellTest = ControllerState;

// Posting needs a marker, a controller and a difference between the two; otherwise NotifyShell
// returns false and sends nothing. The command's first parameter packs the tool number above the
// 16-bit code: tool 1 with 6104 gives 65536 + 6104 = 71640.
TEST_F(NotifyShellTest, PostsAnnouncementThenCommandOnlyWithDistinctMarkerAndController) {
  struct Case {
    const char* name;
    HWND marker;
    HWND shell;
    Byte tool;
    std::uint16_t code;
    bool posted;
    WPARAM command_wparam;
  };
  const Case cases[] = {
      {"tool 1, this percent", kMarker, kShell, 1, 6104, true, 71640},
      {"tool 0, chosen files saved", kMarker, kShell, 0, 561, true, 561},
      {"tool 23 in bits 16-23", kMarker, kShell, 23, 6113, true, 6113 + (23u << 16)},
      {"tool 255, highest code", kMarker, kShell, 255, 0xFFFF, true, 0x00FFFFFF},
      {"no own window", 0, kShell, 1, 6104, false, 0},
      {"marker is the controller", kShell, kShell, 1, 6104, false, 0},
      {"no controller", kMarker, 0, 1, 6104, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    global_own_HWnd = c.marker;
    SetShellWnd(c.shell);
    current_tool_var = c.tool;
    EXPECT_EQ(NotifyShell(c.code), c.posted);
    const std::vector<PostedMessage> got = recorder_.Messages();
    if (!c.posted) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    // The announcement comes first, so the controller knows which tool is speaking and its window
    // before the command arrives.
    const std::vector<PostedMessage> want = {
        {c.shell, 1252, c.tool, static_cast<LPARAM>(c.marker)},
        {c.shell, 1025, c.command_wparam, static_cast<LPARAM>(c.marker)},
    };
    EXPECT_EQ(got, want);
  }
}

TEST_F(NotifyShellTest, AnnounceAlonePostsOnly1252) {
  EXPECT_TRUE(AnnounceToolToShell());
  EXPECT_EQ(recorder_.Messages(),
            (std::vector<PostedMessage>{{kShell, 1252, 1, static_cast<LPARAM>(kMarker)}}));
  // Without a controller the announcement is refused in the same way as a command.
  SetShellWnd(0);
  recorder_.Clear();
  EXPECT_FALSE(AnnounceToolToShell());
  EXPECT_TRUE(recorder_.Messages().empty());
}

// --- percentages and messages ----------------------------------------------------

using ProgressTest = ControllerState;

// A new object starts at 0 for both percentages, and each is compared with its own last value, so
// repeating 50 posts nothing while 50 for the other bar still does. Negative values are stored as
// they are.
TEST_F(ProgressTest, PercentagesShowOnlyWhenTheyChange) {
  TProgressClass p;
  EXPECT_TRUE(p.ThisPercent(50));
  EXPECT_FALSE(p.ThisPercent(50));
  EXPECT_TRUE(p.OverallPercent(50));
  EXPECT_FALSE(p.OverallPercent(50));
  EXPECT_TRUE(p.ThisPercent(-3));
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6104, 6105, 6104}));
  EXPECT_EQ(p.ThisPercentValue(), -3);
  EXPECT_EQ(p.OverallPercentValue(), 50);

  recorder_.Clear();
  // Clearing goes through the same change check, so it posts one command for each bar that was not
  // yet at 0.
  p.ClearBarsOnly();
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6104, 6105}));
  recorder_.Clear();
  p.ClearBarsOnly();  // already 0: nothing to show
  EXPECT_TRUE(Commands().empty());
}

// The share is position * 100 / out_of, cut toward zero: 2 of 3 gives 66. The product needs 64
// bits, since 30,000,000 * 100 is already beyond a 32-bit integer, and the result is then limited
// to the 32-bit range. With out_of at 0 or below only the message is updated.
TEST_F(ProgressTest, ShortMessageOutOfSetsTheTruncatedShare) {
  struct Case {
    std::int32_t start, position, out_of, percent;
    std::vector<std::uint16_t> commands;
  };
  const Case cases[] = {
      {0, 1, 3, 33, {6113, 6104}},
      {0, 2, 3, 66, {6113, 6104}},
      {0, -1, 3, -33, {6113, 6104}},  // truncates toward zero
      {9, 5, 0, 9, {6113}},   // out_of 0 leaves the percentage alone
      {9, 5, -4, 9, {6113}},
      {0, 30'000'000, 40'000'000, 75, {6113, 6104}},  // no 32-bit overflow
      {0, 3, 3, 100, {6113, 6104}},
      {0, INT32_MAX, 1, INT32_MAX, {6113, 6104}},  // held at the largest percentage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " of " << c.out_of);
    TProgressClass p;
    // Set before the recorder is cleared, so that a command caused by the starting value is not
    // counted.
    p.ThisPercent(c.start);
    recorder_.Clear();
    p.ProgressShortMessageOutOf(u"reading", c.position, c.out_of);
    EXPECT_EQ(p.ThisPercentValue(), c.percent);
    EXPECT_EQ(p.ShortMessage(), u"reading");
    EXPECT_EQ(Commands(), c.commands);
  }
}

TEST_F(ProgressTest, MessagesKeepAtMost200CharactersZeroFilled) {
  TProgressClass p;
  const WideString long_text(250, u'x');
  p.ProgressLongMessage(long_text);
  // Each message has room for 201 UTF-16 units, 402 bytes, so 200 characters always leave a
  // terminating zero.
  EXPECT_EQ(p.LongMessage(), long_text.substr(0, 200));
  p.ProgressLongMessage(u"ok");
  EXPECT_EQ(p.LongMessage(), u"ok");
  // Everything behind the new text was zeroed.
  for (std::size_t i = 430 + 4; i < 430 + 402; ++i) EXPECT_EQ(p.Params().bytes[i], 0) << i;

  // A surrogate pair straddling the limit is left out whole.
  WideString pair_at_end(199, u'a');
  // 199 letters plus the two units of the pair make 201. Cutting at 200 would keep half a
  // character, so the text ends at 199.
  pair_at_end += u"\U0001F600";
  p.ProgressShortMessage(pair_at_end);
  EXPECT_EQ(p.ShortMessage(), WideString(199, u'a'));
  // The short message never spills into the long one.
  p.ProgressShortMessage(long_text);
  // The short message occupies bytes 28 to 429 and the long one starts at 430, so writing even one
  // unit too many would damage the long text.
  EXPECT_EQ(p.LongMessage(), u"ok");
}

// The command carries no data of its own; the receiver reads the block from the settings buffer.
// Handing the block over after posting would let the controller show the previous state.
TEST_F(ProgressTest, EveryUpdateHandsTheBlockOverBeforeItsCommand) {
  struct Case {
    const char* name;
    std::function<void(TProgressClass&)> act;
    std::uint16_t command;
  };
  const Case cases[] = {
      {"this percent", [](TProgressClass& p) { p.ThisPercent(12); }, 6104},
      {"overall percent", [](TProgressClass& p) { p.OverallPercent(12); }, 6105},
      {"short message", [](TProgressClass& p) { p.ProgressShortMessage(u"s"); }, 6113},
      {"long message", [](TProgressClass& p) { p.ProgressLongMessage(u"l"); }, 6106},
      {"show where", [](TProgressClass& p) { p.ShowWhere(sotShell); }, 6100},
      {"running words", [](TProgressClass& p) { p.RunningWords(99); }, 6108},
      {"memory", [](TProgressClass& p) { p.Memory(); }, 6101},
      {"clear all", [](TProgressClass& p) { p.ClearAll({3, 4}); }, 6112},
      {"time to go", [](TProgressClass& p) { p.ShowTimeToGo(); }, 6102},
      {"hide", [](TProgressClass& p) { p.Hide(); }, 6107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProgressClass p;
    // Wiped after the object is built, so a block with content can match only if the act itself
    // handed it over.
    SetProgressParams(tProgressParams{});
    // At the moment the command arrives, the settings buffer already holds
    // the object's block.
    bool block_matched = false;
    int commands = 0;
    MessageReceiver previous = SetMessageReceiver(
        [&](const PostedMessage& m, bool) -> LRESULT {
          if (m.message == kMsgShellCommand) {
            ++commands;
            EXPECT_EQ(m.wparam & 0xFFFF, c.command);
            tProgressParams now;
            GetProgressParams(now);
            block_matched = (now == p.Params());
          }
          return 0;
        });
    c.act(p);
    // The lambda refers to p and to locals of this loop turn, so the earlier receiver has to be
    // back before they go out of scope.
    SetMessageReceiver(previous);
    // One command per act. Hide and ClearAll start here with both percentages at 0, so they have
    // no change to post besides their own command.
    EXPECT_EQ(commands, 1);
    // Hiding is checked for its command only, not for the block.
    if (c.command != 6107) {
      EXPECT_TRUE(block_matched);
    }
  }
}

// Pins the byte layout that both sides of the settings buffer rely on. Moving a field has to be
// done for writer and reader together.
TEST_F(ProgressTest, BlockGoldenBytes) {
  TProgressClass p;
  // Comes first because it zeroes everything except the centre, which would undo any value set
  // before it.
  p.ClearAll({640, -2});
  p.ThisPercent(7);
  p.OverallPercent(0x01020304);
  p.RunningWords(123456);
  p.ProgressShortMessage(u"ab");
  p.ProgressLongMessage(u"\u00e9Z");

  std::array<std::uint8_t, 832> want{};
  auto put32 = [&](std::size_t o, std::uint32_t v) {
    // Numbers are stored low byte first, so 0x01020304 lies in the block as 04 03 02 01.
    for (int i = 0; i < 4; ++i) want[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(4, 7);
  put32(8, 0x01020304);
  put32(12, 640);
  // The centre's -2 in two's complement: negative coordinates keep their sign.
  put32(16, 0xFFFFFFFE);
  put32(24, 123456);
  want[28] = 'a';
  want[30] = 'b';
  // Characters are two bytes each. U+00E9 fits in the low byte, byte 431 stays 0 and the next
  // character begins at 432.
  want[430] = 0xE9;
  want[432] = 'Z';
  EXPECT_EQ(p.Params().bytes, want);

  // The buffer must equal the object's block byte for byte, not merely in the fields set here.
  tProgressParams handed;
  GetProgressParams(handed);
  EXPECT_EQ(handed.bytes, want);

  // A new clear zeroes every byte but the centre.
  p.ClearAll({1, 2});
  std::array<std::uint8_t, 832> cleared{};
  cleared[12] = 1;
  cleared[16] = 2;
  EXPECT_EQ(p.Params().bytes, cleared);
}

TEST_F(ProgressTest, ErrorsShowAWarningBoxAndPostNoCommand) {
  ScriptedDialogService dialogs;
  TProgressClass p;
  p.ShowError(u"disk full");
  p.FatalError(u"cannot go on");  // reported, never ends the process
  const std::vector<DialogRequest> shown = dialogs.Requests();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, kProgressErrorCaption);
  EXPECT_EQ(shown[0].text, u"disk full");
  EXPECT_EQ(shown[1].caption, kProgressHaltingCaption);
  EXPECT_EQ(shown[1].text, u"cannot go on");
  for (const DialogRequest& r : shown) {
    EXPECT_EQ(r.kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(r.buttons, TMsgDlgButtons{mbOK});
    // Owner 0 means that the boxes belong to no window.
    EXPECT_EQ(r.owner, 0u);
  }
  EXPECT_TRUE(Commands().empty());
  // A fatal text is also kept as the long message, yet without the command that
  // ProgressLongMessage would post.
  EXPECT_EQ(p.LongMessage(), u"cannot go on");
}

// Hiding resets both percentages, posts 6107 and asks for window 0 to come to the front. From then
// on updates change only the stored values, and errors open no box, until a call such as
// ShowTimeToGo shows progress again.
TEST_F(ProgressTest, HiddenProgressStoresButShowsNothing) {
  ScriptedDialogService dialogs;
  std::vector<HWND> fronts;
  SetBringToFrontHandler([&](HWND w) { fronts.push_back(w); });
  TProgressClass p;
  p.ThisPercent(40);
  // Drops the command for 40, so that the list below holds only what Hide itself posts.
  recorder_.Clear();
  p.Hide();
  EXPECT_TRUE(p.Hidden());
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6104, 6107}));  // 40 -> 0, then hide
  EXPECT_EQ(fronts, std::vector<HWND>{0});

  recorder_.Clear();
  p.ThisPercent(5);
  p.ProgressLongMessage(u"kept");
  p.ShowError(u"not shown");
  EXPECT_TRUE(recorder_.Messages().empty());
  EXPECT_TRUE(dialogs.Requests().empty());
  EXPECT_EQ(p.ThisPercentValue(), 5);

  p.ShowTimeToGo();  // un-hides
  EXPECT_FALSE(p.Hidden());
  // Showing again does not replay the updates made while hidden: the stored 5% is not posted here.
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6102}));
}

TEST_F(ProgressTest, TemporaryHidingRestoresWhereProgressWasShown) {
  std::vector<HWND> fronts;
  SetBringToFrontHandler([&](HWND w) { fronts.push_back(w); });
  // The temporary hiding works on the process-wide object, so a local TProgressClass would not be
  // affected.
  TProgressClass& p = RecreateProgressObject();
  p.ShowWhere(sotTool);
  recorder_.Clear();
  EXPECT_TRUE(TemporarilyHideProgress());
  EXPECT_TRUE(p.Hidden());
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6107}));
  p.ShowWhere(sotShell);  // something else moved it meanwhile
  p.SetHidden(true);
  recorder_.Clear();
  // Restoring goes back to the place noted when the hiding began, sotTool, and not to the sotShell
  // set in between. It un-hides the object and posts a single 6100.
  EXPECT_TRUE(RestoreTemporarilyHiddenProgress());
  EXPECT_FALSE(p.Hidden());
  EXPECT_EQ(p.AtShellOrTool(), sotTool);
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6100}));
  // Every request in the whole sequence is for window 0, so kProgressWnd is never brought forward
  // here.
  EXPECT_EQ(fronts, (std::vector<HWND>{0, 0}));

  // With no progress object both functions answer false instead of touching it.
  FreeProgressObject();
  EXPECT_FALSE(TemporarilyHideProgress());
  EXPECT_FALSE(RestoreTemporarilyHiddenProgress());
  // The object is process-wide, so a new one is left behind for whatever runs next.
  RecreateProgressObject();
}

TEST_F(ProgressTest, ClearAllAndShowAtTheController) {
  std::vector<HWND> fronts;
  SetBringToFrontHandler([&](HWND w) { fronts.push_back(w); });
  TProgressClass p;
  p.Hide();
  recorder_.Clear();
  p.ClearAllAndShow({100, 200}, sotShell);
  EXPECT_FALSE(p.Hidden());
  // Showing at the controller brings the progress window forward, whereas hiding asked for window
  // 0.
  EXPECT_EQ(fronts.back(), kProgressWnd);
  // The place is announced before the clear, so the receiver knows where to show before it gets
  // the emptied display.
  EXPECT_EQ(Commands(), (std::vector<std::uint16_t>{6100, 6112}));
  EXPECT_EQ(p.Params().I32(12), 100);
  EXPECT_EQ(p.Params().I32(16), 200);
  EXPECT_FALSE(p.Using_statusbar_progress_THIS());
}

// Time to go is the elapsed time scaled by what is left over what is done: 2000 ms for 25% gives
// 2000 * 75 / 25 = 6000 ms. The word rate is 10000 words in 2 seconds, 5000 per second. At 0%
// there is nothing to scale from, and -1 says so.
TEST_F(ProgressTest, TimeToGoAndRatesFollowTheInjectedClock) {
  std::int64_t now = 1000;
  TProgressClass p;
  // Has to precede ClearAll, which takes the starting time. Otherwise start and end would come
  // from different clocks.
  p.SetTickSource([&] { return now; });
  p.ClearAll({0, 0});
  EXPECT_EQ(p.EstimatedMillisecondsToGo(), -1);  // nothing done yet
  EXPECT_EQ(p.RunningWordsPerSecond(), 0.0);
  now = 3000;
  p.OverallPercent(25);
  p.RunningWords(10000);
  EXPECT_EQ(p.ElapsedMilliseconds(), 2000);
  EXPECT_EQ(p.EstimatedMillisecondsToGo(), 6000);
  EXPECT_DOUBLE_EQ(p.RunningWordsPerSecond(), 5000.0);
  p.OverallPercent(100);
  EXPECT_EQ(p.EstimatedMillisecondsToGo(), 0);
  p.ClearAll({0, 0});  // restarts the clock
  EXPECT_EQ(p.ElapsedMilliseconds(), 0);
}

// --- the status-bar path -------------------------------------------------------------

using StatusBarProgressTest = ControllerState;

TEST_F(StatusBarProgressTest, PercentagesAsTextOrProgressBar) {
  struct Case {
    bool as_progress;
    std::int32_t value;
    const char16_t* text;
    std::int32_t position;
  };
  // As text, 0 and negative values show an empty panel rather than "0%". As a progress bar the
  // text stays empty and the value goes to Position.
  const Case cases[] = {
      {false, 7, u"7%", 0}, {false, 100, u"100%", 0}, {false, 0, u"", 0},
      {false, -5, u"", 0},  {true, 7, u"", 7},        {true, 100, u"", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TAdvOfficeStatusBar bar(10);
    TProgressClass p;
    // Bar and place are set before the two style switches, so that the switches have panels whose
    // style they can change.
    p.SetProgressStatusBar(&bar);
    p.ShowWhere(sotTool);
    p.SetUsing_statusbar_progress_THIS(c.as_progress);
    p.SetUsing_statusbar_progress_OVERALL(c.as_progress);
    const Byte style = c.as_progress ? kPanelStyleProgress : kPanelStyleText;
    EXPECT_EQ(bar.Panel(0).Style, style);
    EXPECT_EQ(bar.Panel(1).Style, style);
    p.ThisPercent(42);  // so that every value below is a change
    p.OverallPercent(42);
    p.ThisPercent(c.value);
    p.OverallPercent(c.value);
    // Panel 0 belongs to the current step and panel 1 to the overall share. Both follow the same
    // rules.
    for (int panel : {0, 1}) {
      EXPECT_EQ(bar.Panel(panel).Text, c.text);
      EXPECT_EQ(bar.Panel(panel).Position, c.as_progress ? c.position : 0);
    }
  }
}

// With a bar attached and progress shown at the tool, the bar replaces the controller completely:
// even the calls that have no panel of their own post nothing.
TEST_F(StatusBarProgressTest, MessagesGoToTheirPanelsAndNothingIsPosted) {
  ScriptedDialogService dialogs;
  TAdvOfficeStatusBar bar(10);
  TProgressClass p;
  p.SetProgressStatusBar(&bar);
  // Showing at the tool switches both percentage panels to the progress style without a separate
  // call.
  p.ClearAllAndShow({5, 6}, sotTool);
  EXPECT_EQ(bar.Panel(0).Style, kPanelStyleProgress);
  EXPECT_EQ(bar.Panel(1).Style, kPanelStyleProgress);
  recorder_.Clear();
  p.ProgressShortMessage(u"short");
  p.ProgressLongMessage(u"long");
  p.RunningWords(5);
  p.Memory();
  p.ShowTimeToGo();
  EXPECT_EQ(bar.Panel(4).Text, u"short");
  EXPECT_EQ(bar.Panel(9).Text, u"long");
  p.ThisPercent(30);
  p.ClearAll({0, 0});
  EXPECT_EQ(bar.Panel(4).Text, u"");
  EXPECT_EQ(bar.Panel(9).Text, u"");
  EXPECT_EQ(bar.Panel(0).Position, 0);
  // The error box does not depend on where progress is shown, only on progress not being hidden.
  p.ShowError(u"bad");
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(recorder_.Messages().empty());

  // Hiding also empties a panel that the progress code did not write in this test, so text put
  // there by others is lost.
  bar.Panel(2).Text = u"hint";
  p.Hide();
  EXPECT_EQ(bar.Panel(2).Text, u"");
  EXPECT_EQ(bar.Panel(0).Style, kPanelStyleText);
}

TEST_F(StatusBarProgressTest, ABarWithoutPanelsOrAShellDisplayUsesTheController) {
  struct Case {
    int panels;
    TShellOrTool where;
    bool posted;
  };
  // The bar is used only if it has panels and the place is the tool. A bar with two panels still
  // counts, so a message meant for panel 9 is dropped and not sent to the controller instead.
  const Case cases[] = {{0, sotTool, true}, {10, sotShell, true}, {2, sotTool, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panels);
    TAdvOfficeStatusBar bar(c.panels);
    TProgressClass p;
    p.SetProgressStatusBar(&bar);
    p.ShowWhere(c.where);
    recorder_.Clear();
    p.ProgressLongMessage(u"beyond the panels");  // panel 9 of a 2-panel bar: ignored
    EXPECT_EQ(!recorder_.Messages().empty(), c.posted);
  }
}

// The two routines ignore an index outside the bar, here -1 and 3 on three panels, but refuse a
// null bar with an exception. The progress routine returns true only when the position really
// changed.
TEST(StatusPanelRoutines, IndexAndChangeRules) {
  TAdvOfficeStatusBar bar(3);
  SetStatusPanelText(&bar, u"x", 2);
  SetStatusPanelText(&bar, u"y", 3);
  SetStatusPanelText(&bar, u"z", -1);
  EXPECT_EQ(bar.Panel(2).Text, u"x");
  EXPECT_TRUE(SetStatusPanelProgress(&bar, 10, 1));
  EXPECT_FALSE(SetStatusPanelProgress(&bar, 10, 1));
  EXPECT_FALSE(SetStatusPanelProgress(&bar, 10, 3));
  EXPECT_THROW(SetStatusPanelText(nullptr, u"x", 0), EAssertionFailed);
  EXPECT_THROW(SetStatusPanelProgress(nullptr, 1, 0), EAssertionFailed);
  // Direct access is stricter than the routines: a bad index throws.
  EXPECT_THROW(bar.Panel(3), EListError);
}

// --- small glue ---------------------------------------------------------------------------

TEST(CorvanMinimal, FailureReportAndDisplayTexts) {
  SetBugRec(u"reading text a.txt", u"PrepareChunkBuffer");
  EXPECT_EQ(CurrentBugRec().caption, u"reading text a.txt");
  // The caption is set into the middle of a sentence, so callers should phrase it as an activity,
  // such as "reading text a.txt".
  EXPECT_EQ(BugRecMessage(), u"A problem occurred while reading text a.txt (in PrepareChunkBuffer).");

  EXPECT_EQ(ContextLimitName(0), u"no limits");
  EXPECT_EQ(ContextLimitName(6), u"stop at end of text");
  // One past the last name and -1 both give an empty text, so a bad index needs no check by the
  // caller.
  EXPECT_EQ(ContextLimitName(7), u"");
  EXPECT_EQ(ContextLimitName(-1), u"");
  EXPECT_EQ(DisplayUnitName(2), u"show paragraphs");
  EXPECT_EQ(DisplayUnitName(3), u"");
  EXPECT_EQ(ExeTypeExtension(et_exe), u".exe");
  EXPECT_EQ(ExeTypeExtension(et_els), u".els");
  EXPECT_EQ(ExeTypeExtension(et_res), u".res");
}

using FarewellTest = ControllerState;

// Tool 4 is the controller, and its window stays registered. A tool without an own window has
// nothing to withdraw, so the registration made here stays as well. The own handle ends as 0 in
// all three rows.
TEST_F(FarewellTest, UnregistersTheToolWindowUnlessController) {
  const struct {
    Byte tool;
    HWND marker;
    HWND left;
  } cases[] = {{1, kMarker, 0}, {4, kMarker, kMarker}, {1, 0, kMarker}};
  for (const auto& c : cases) {
    SetWnd(c.tool, kMarker);
    current_tool_var = c.tool;
    global_own_HWnd = c.marker;
    CorvanMinimalFarewell();
    EXPECT_EQ(GetWnd(c.tool), c.left);
    EXPECT_EQ(global_own_HWnd, 0u);
    // Tool 1 appears in two rows, so its registration is removed before the next one starts.
    SetWnd(c.tool, 0);
  }
}

// --- copying settings files ----------------------------------------------------------------

class SettingsCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    from_ = dir_ / "from";
    to_ = dir_ / "to";
    fs::create_directories(from_ / "interfaces");
    fs::create_directories(from_ / "stop");
    saved_table_ = InstallableFiles();
    // One row for each outcome: two kinds that are copied and exist on disk, one copied kind
    // without a file, and a program and an archive that are not settings. The table is
    // process-wide, hence the copy kept for TearDown.
    SetInstallableFiles({
        {u"settings", u"", et_ini, 5, 1.0},
        {u"cv7tool", u"", et_exe, 0, 0},
        {u"stop/english", u"", et_stp, 0, 0},
        {u"missing", u"", et_dat, 0, 0},
        {u"packed", u"", et_zip, 0, 0},
    });
    Write(from_ / "settings.ini", "new settings");
    Write(from_ / "cv7tool.exe", "program");
    Write(from_ / "stop/english.stp", "the");
    Write(from_ / "interfaces/b.lng", "B");
    Write(from_ / "interfaces/a.lng", "A");
    Write(from_ / "interfaces/c.txt", "C");
  }
  void TearDown() override { SetInstallableFiles(saved_table_); }
  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

  TestFolder folder_{"settings"};
  // Initialised from folder_, so it has to be declared after it.
  fs::path dir_ = folder_.Path();
  fs::path from_, to_;
  std::vector<download_rec> saved_table_;
};

TEST_F(SettingsCopyTest, ListsSettingsKindsThenLanguageFiles) {
  // The first row was given 5 and 1.0, yet size reads -1 and filedate 0 afterwards: the values
  // passed in the table are not kept.
  EXPECT_EQ(InstallableFiles()[0].size, -1);
  EXPECT_EQ(InstallableFiles()[0].filedate, 0);
  // Table rows come first in table order, then the .lng files sorted by name, although b was
  // written before a. The list is built from the table without looking at the disk, so missing.dat
  // is in it, while the program, the archive and c.txt are not.
  const std::vector<WideString> want = {u"settings.ini", u"stop/english.stp", u"missing.dat",
                                        u"interfaces/a.lng", u"interfaces/b.lng"};
  EXPECT_EQ(SettingsFilesList(W(from_)), want);
}

TEST_F(SettingsCopyTest, CopiesExistingFilesIntoANewFolder) {
  // The target folder and its subfolders are created on the way. The listed file that does not
  // exist is passed over and does not turn the result into false.
  EXPECT_TRUE(CopiedSettingsFromTo(W(from_), W(to_)));
  EXPECT_EQ(Read(to_ / "settings.ini"), "new settings");
  EXPECT_EQ(Read(to_ / "stop/english.stp"), "the");
  EXPECT_EQ(Read(to_ / "interfaces/a.lng"), "A");
  EXPECT_FALSE(fs::exists(to_ / "cv7tool.exe"));
  EXPECT_FALSE(fs::exists(to_ / "interfaces/c.txt"));
  EXPECT_FALSE(fs::exists(to_ / "missing.dat"));
  // A backup is made only when a file is replaced, and here the target was empty.
  EXPECT_FALSE(fs::exists(to_ / "settings.ini.bak"));
}

// The two paths are compared without regard to case, so FROM counts as the source itself even
// where the file system treats it as a separate folder.
TEST_F(SettingsCopyTest, SameFolderInAnotherCaseCopiesNothing) {
  fs::create_directories(dir_ / "FROM");
  EXPECT_FALSE(CopiedSettingsFromTo(W(from_), W(dir_ / "FROM")));
  EXPECT_TRUE(fs::is_empty(dir_ / "FROM"));
}

// Only the two files that already exist at the target lead to a question; the language files are
// copied without one. An answer "to all" also covers the second file, so one question is enough,
// and Cancel ends the asking too.
TEST_F(SettingsCopyTest, ExistingTargetsFollowTheAnswers) {
  struct Case {
    const char* name;
    std::vector<TModalResult> answers;
    std::string settings, stop;  // target contents afterwards
    std::size_t questions;
  };
  const Case cases[] = {
      {"yes, yes", {mrYes, mrYes}, "new settings", "the", 2},
      {"no, yes", {mrNo, mrYes}, "old settings", "the", 2},
      {"yes to all", {mrYesToAll}, "new settings", "the", 1},
      {"no to all", {mrNoToAll}, "old settings", "old stop", 1},
      {"cancel stops", {mrCancel}, "old settings", "old stop", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row leaves replaced files and a backup behind, which would falsify both the
    // questions and the checks for .bak.
    fs::remove_all(to_);
    fs::create_directories(to_ / "stop");
    Write(to_ / "settings.ini", "old settings");
    Write(to_ / "stop/english.stp", "old stop");
    ScriptedDialogService dialogs;
    for (TModalResult a : c.answers) dialogs.QueueAnswer(a);
    // Declining or cancelling is not a failure: the result is true in every row, including those
    // where nothing was replaced.
    EXPECT_TRUE(CopiedSettingsFromTo(W(from_), W(to_)));
    EXPECT_EQ(dialogs.Requests().size(), c.questions);
    EXPECT_EQ(Read(to_ / "settings.ini"), c.settings);
    EXPECT_EQ(Read(to_ / "stop/english.stp"), c.stop);
    // A replaced target is kept beside itself; the source folder is untouched.
    EXPECT_EQ(fs::exists(to_ / "settings.ini.bak"), c.settings == "new settings");
    // When the old file was kept there is no backup to read.
    if (c.settings == "new settings") {
      EXPECT_EQ(Read(to_ / "settings.ini.bak"), "old settings");
    }
    EXPECT_FALSE(fs::exists(from_ / "settings.bak"));
    EXPECT_FALSE(fs::exists(from_ / "settings.ini.bak"));
  }
}

TEST_F(SettingsCopyTest, AFailedCopyIsReportedAndAnswersFalse) {
  fs::create_directories(to_);
  // A plain file named stop blocks the creation of the folder of that name, so the copy of
  // stop/english.stp has to fail.
  Write(to_ / "stop", "a file where a folder is needed");
  ScriptedDialogService dialogs;
  EXPECT_FALSE(CopiedSettingsFromTo(W(from_), W(to_)));
  EXPECT_EQ(Read(to_ / "settings.ini"), "new settings");  // copied before the failure
  // One box, naming the full target path, so that the user can tell which file failed. Files
  // copied earlier are not taken back.
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(W(to_ / "stop/english.stp")), WideString::npos);
}

TEST_F(SettingsCopyTest, TooLittleSpaceAsksBeforeProceeding) {
  // The largest 64-bit value, more than any disk has free, so the shortage is certain on every
  // machine.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  {
    ScriptedDialogService dialogs;  // default answer: Cancel
    // The folder does not exist yet and the space question is still asked, so the check can run
    // before the target is created.
    EXPECT_FALSE(ProceedIfLittleDiskSpace(W(to_ / "not/yet"), huge));
    EXPECT_EQ(dialogs.Requests().size(), 1u);
  }
  {
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(mrYes);
    EXPECT_TRUE(ProceedIfLittleDiskSpace(W(to_), huge));
  }
  ScriptedDialogService dialogs;
  // With enough room the function answers true without a dialog. The empty request list shows that
  // this is not a default answer.
  EXPECT_TRUE(ProceedIfLittleDiskSpace(W(to_), 1));
  EXPECT_TRUE(dialogs.Requests().empty());
}

}  // namespace
}  // namespace cv7
