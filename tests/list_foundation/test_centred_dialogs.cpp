/*
 * Checks the message boxes that the list tools show over a form: the text, caption, icon, buttons,
 * help context and time-out each one asks for, and what its function returns for an answer. A
 * ScriptedDialogService takes the place of the screen, records each request and gets its answer
 * from a queue or from a callback that runs while the dialog counts as showing. A test therefore
 * creates the service first, then calls the dialog function and reads Requests(). The busy flag,
 * the timed-out flag and the never-show markers outlive a single call, so the tests share a
 * fixture that sets them up around a fresh folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "list_foundation/centred_dialogs.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "tests/support/dialog_globals.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr HWND kForm = 0x77;

// Never-show markers go into a folder of the test's own.
class LibraryDialogTest : public testing::Test {
 protected:
  TestFolder folder_{"centred"};
  // Must stay below folder_: members are built in declaration order and this one needs the
  // folder's path. It is also destroyed first, while the folder still exists.
  DialogGlobals globals_{folder_.Path()};
};

TEST_F(LibraryDialogTest, InvalidFileForToolHelpContextByTool) {
  // Tools 0, 1 and 2 each have a help context of their own, while 3, 7 and 23 share 3340.
  const std::pair<Byte, int> cases[] = {{0, 3490}, {1, 3240}, {2, 3520},
                                        {3, 3340}, {7, 3340}, {23, 3340}};
  for (auto [tool, help] : cases) {
    ScriptedDialogService service;
    // Cancel is answered and the function still returns true, so its result does not hang on how
    // the box was closed.
    service.QueueAnswer(mrCancel);
    EXPECT_TRUE(InvalidFileForTool(kForm, u"a.lst", tool));
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].help_context, help) << int(tool);
    EXPECT_EQ(requests[0].kind, TMsgDlgType::mtError);
    EXPECT_EQ(requests[0].buttons, (TMsgDlgButtons{mbOK, mbHelp}));
    EXPECT_EQ(requests[0].text, Format(CVInvalidFileForTool, {u"a.lst", Tool_Name(tool)}));
  }
}

TEST_F(LibraryDialogTest, RecommendXShowsCentredWithItsCaptionAndTimeOut) {
  ScriptedDialogService service;
  service.QueueAnswer(mrCancel);
  EXPECT_EQ(RecommendX(kForm, u"Advice", u"a bigger sample", 1234), mrCancel);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const DialogRequest& r = requests[0];
  EXPECT_EQ(r.caption, u"Advice");
  EXPECT_EQ(r.text, Format(CVRecommendX, {u"a bigger sample"}));
  EXPECT_EQ(r.kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(r.buttons, (TMsgDlgButtons{mbOK, mbCancel, mbHelp}));
  EXPECT_EQ(r.default_button, mbOK);
  EXPECT_EQ(r.help_context, 1234);
  EXPECT_EQ(r.timeout_ms, 10000);
  EXPECT_TRUE(r.offers_never_show);
  EXPECT_EQ(r.owner, kForm);
  // The flag is held only while the box is up, so it must be down again once the call has
  // returned.
  EXPECT_FALSE(Global_ErrorMessageBusy.load());
}

TEST_F(LibraryDialogTest, RecommendXWithItsMarkerReturnsOkWithoutShowing) {
  {
    ScriptedDialogService service;
    // The ticked box leaves its marker even though the answer was Cancel. The skipped call further
    // down returns mrOk, so the earlier answer is not what gets remembered.
    service.QueueAnswer(DialogAnswer{mrCancel, true, false});  // box ticked
    EXPECT_EQ(RecommendX(kForm, u"", u"more texts", 0), mrCancel);
  }
  ScriptedDialogService service;
  // Set beforehand so that the check after the call proves something: a skipped dialog clears a
  // time-out left over from an earlier one.
  Global_TimedOut = true;
  EXPECT_EQ(RecommendX(kForm, u"", u"more texts", 0), mrOk);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_FALSE(Global_TimedOut);
  // Another recommendation still shows.
  EXPECT_EQ(RecommendX(kForm, u"", u"fewer texts", 0), mrOk);
  // One request in all, from the other text. The marker thus belongs to one recommendation and
  // does not silence RecommendX as a whole.
  EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(LibraryDialogTest, OtherDialogsShowTheirRows) {
  struct Case {
    const char* name;
    // Results are brought to int so that all rows fit one table. The row whose call gives no
    // result to check yields 0 through a comma expression.
    std::function<int()> call;
    WideString text;
    WideString caption;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    int help_context;
    int timeout_ms;
    TModalResult answer;
    int expected;
  } cases[] = {
      {"PleaseCheckSettings OK",
       [] { return int(PleaseCheckSettings(kForm)); },
       WideString(CVPleaseCheckSettings),
       u"",
       TMsgDlgType::mtError,
       {mbOK},
       0,
       0,
       mrOk,
       1},
      {"PleaseCheckSettings closed",
       [] { return int(PleaseCheckSettings(kForm)); },
       WideString(CVPleaseCheckSettings),
       u"",
       TMsgDlgType::mtError,
       {mbOK},
       0,
       0,
       mrCancel,
       0},
      {"WillIgnoreEntriesNotInXYPercentOfTexts",
       [] { return int(WillIgnoreEntriesNotInXYPercentOfTexts(kForm, 3, 12, 25.0f)); },
       u"Entries not found in at least 3 of the 12 texts (25.00%) will be ignored.",
       WideString(CVKeywords),
       TMsgDlgType::mtInformation,
       {mbOK, mbHelp},
       2430,
       10000,
       mrOk,
       1},
      {"KeyWordsFoundLessThanNPercentMatches",
       [] { return (KeyWordsFoundLessThanNPercentMatches(kForm, 5), 0); },
       u"Fewer than 5% of the key words matched.",
       u"",
       TMsgDlgType::mtWarning,
       {mbOK, mbHelp},
       5480,
       0,
       mrOk,
       0},
      {"NotLemmaProcessingButLemmasFound",
       [] { return int(NotLemmaProcessingButLemmasFound(kForm)); },
       WideString(CVNotLemmaProcessingButLemmasFound),
       u"",
       TMsgDlgType::mtInformation,
       {mbOK, mbHelp},
       2436,
       0,
       mrOk,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogService service;
    service.QueueAnswer(c.answer);
    EXPECT_EQ(c.call(), c.expected);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const DialogRequest& r = requests[0];
    // Compared as UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(Utf16ToUtf8(r.text), Utf16ToUtf8(c.text));
    EXPECT_EQ(r.caption, c.caption);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.buttons, c.buttons);
    EXPECT_EQ(r.default_button, mbOK);
    EXPECT_EQ(r.help_context, c.help_context);
    EXPECT_EQ(r.timeout_ms, c.timeout_ms);
    // The never-show box goes together with the time-out: in this table only the row with 10000 ms
    // offers it.
    EXPECT_EQ(r.offers_never_show, c.timeout_ms > 0);
  }
}

// The two dialogs that close by themselves after a time-out raise the busy flag, and the two that
// wait for the user leave it down.
TEST_F(LibraryDialogTest, SelfClosingDialogsHoldTheBusyFlagWhileShowing) {
  struct Case {
    const char* name;
    std::function<void()> call;
    bool holds;
  } cases[] = {
      {"RecommendX", [] { RecommendX(kForm, u"", u"x", 0); }, true},
      {"WillIgnoreEntriesNotInXYPercentOfTexts",
       [] { WillIgnoreEntriesNotInXYPercentOfTexts(kForm, 1, 2, 50.0f); }, true},
      {"PleaseCheckSettings", [] { PleaseCheckSettings(kForm); }, false},
      {"InvalidFileForTool", [] { InvalidFileForTool(kForm, u"f", 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool busy = false;
    {
      ScriptedDialogService probe([&](const DialogRequest&) {
        // Sampled inside the callback, while the dialog is showing. After the call the flag is
        // down in every row and could not tell the dialogs apart.
        busy = Global_ErrorMessageBusy.load();
        return DialogAnswer{mrOk, false, false};
      });
      c.call();
      EXPECT_EQ(probe.Requests().size(), 1u);
    }
    EXPECT_EQ(busy, c.holds);
    EXPECT_FALSE(Global_ErrorMessageBusy.load());
  }
}

TEST_F(LibraryDialogTest, TimeOutClosesWithCancel) {
  ScriptedDialogService ticker([](const DialogRequest&) {
    // Ten ticks use up this dialog's 10000 ms. The time-out then wins over the mrOk returned
    // below, which is why the caller sees false.
    for (int i = 0; i < 10; ++i) TickShowingDialog();
    return DialogAnswer{mrOk, false, false};
  });
  EXPECT_FALSE(WillIgnoreEntriesNotInXYPercentOfTexts(kForm, 1, 2, 50.0f));
  EXPECT_TRUE(Global_TimedOut);
  EXPECT_EQ(ticker.Requests().size(), 1u);
}

}  // namespace
}  // namespace cv7
