/*
 * Exercises the message dialog that centres on a form, can time out and can be silenced by a
 * marker file, without opening a real window. A scripted service records each request and supplies
 * the answer, either from a queue or from a hook that runs while the dialog counts as showing. The
 * rule tests cover default buttons, suppressed results and marker names; the fixture tests add a
 * temporary folder for the markers. Since that folder and the log sink are global, tests that
 * change them depend on the order of setup, call and restoring.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/dialog_service.h"
#include "platform/log_sink.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/dont_remind_me_dlg.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "tests/support/dialog_globals.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Any non-zero handle will do, as no window is opened; zero selects the plain dialog without a
// form.
constexpr HWND kForm = 0x1234;

// Answers `answer` after `ticks` seconds of showing.
ScriptedDialogService::Hook AfterTicks(int ticks, TModalResult answer) {
  // The lambda copies both arguments because it runs after this function has returned. It ticks
  // from inside the hook, the only time a dialog is showing, and stops early when a tick is
  // refused. The answer is returned even after a time-out, so the code under test has to override
  // it.
  return [=](const DialogRequest&) {
    for (int i = 0; i < ticks; ++i)
      if (!TickShowingDialog()) break;
    return DialogAnswer{answer, false, false};
  };
}

class CentredDialogTest : public testing::Test {
 protected:
  fs::path MarkerPath(WideView message) const {
    // Uses the production stem and extension, so tests that must check the name itself spell it
    // out instead.
    return dir_ / (Utf16ToUtf8(NeverShowMarkerStem(message)) + Utf16ToUtf8(kNeverShowMarkerExt));
  }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  // Declaration order matters: dir_ is taken from folder_ and globals_ from dir_. Destruction runs
  // the other way, so globals_ goes while the folder object still exists.
  TestFolder folder_{"dontremind"};
  fs::path dir_ = folder_.Path();
  DialogGlobals globals_{dir_};
};

// --- rules --------------------------------------------------------------------------

TEST(CentredDialogRules, DefaultButtonIsOkElseYesElseRetry) {
  // OK wins over Yes wherever it stands in the set, and Yes wins over the rest. Retry is the
  // fallback even when the set lacks it, as with {mbNo, mbCancel} and the empty set.
  struct Case {
    TMsgDlgButtons buttons;
    TMsgDlgBtn expected;
  } cases[] = {
      {{mbOK, mbCancel}, mbOK},
      {{mbYes, mbNo}, mbYes},
      {{mbAbort, mbRetry, mbIgnore}, mbRetry},
      {{mbYes, mbOK, mbHelp}, mbOK},
      {{mbNo, mbCancel}, mbRetry},
      {{}, mbRetry},
  };
  for (const Case& c : cases) {
    ScriptedDialogService service(
        [](const DialogRequest& r) { return DialogAnswer{ModalResultOfButton(r.default_button)}; });
    bool timed_out = false;
    // This overload takes no caption and the next one does; neither is given a default button, so
    // both must derive the same one.
    FormCentredMessageDlg(kForm, timed_out, u"m", TMsgDlgType::mtConfirmation, c.buttons, 0,
                          nullptr, 0, false);
    FormCentredMessageDlg(kForm, timed_out, u"Caption", u"m", TMsgDlgType::mtConfirmation,
                          c.buttons, 0, nullptr, 0, false);
    ASSERT_EQ(service.Requests().size(), 2u);
    EXPECT_EQ(service.Requests()[0].default_button, c.expected) << c.buttons.Mask();
    EXPECT_EQ(service.Requests()[1].default_button, c.expected) << c.buttons.Mask();
    EXPECT_EQ(service.Requests()[1].caption, u"Caption");
  }
}

TEST(CentredDialogRules, SuppressedResultsFollowTheirOwnMapping) {
  // A suppressed dialog reports the "to all" buttons as their plain counterparts: mbAll and
  // mbYesToAll give 6 like mbYes, and mbNoToAll gives 7 like mbNo.
  const std::pair<TMsgDlgBtn, TModalResult> cases[] = {
      {mbYes, 6},    {mbNo, 7},  {mbOK, 1},      {mbCancel, 2},   {mbAbort, 3}, {mbRetry, 4},
      {mbIgnore, 5}, {mbAll, 6}, {mbNoToAll, 7}, {mbYesToAll, 6}, {mbHelp, 9},  {mbClose, 8},
  };
  for (auto [button, result] : cases)
    EXPECT_EQ(SuppressedModalResult(button), result) << int(button);
}

TEST(CentredDialogRules, MarkerStemKeepsSafeCharactersOnly) {
  const WideString fifty_a(50, u'a');
  // Filtering comes before the check for dot-only names: "./" loses its slash, and the remaining
  // "." becomes empty. Dots within longer names stay, but with the separators gone the result is a
  // single file name. The limit is 50 UTF-16 units: after 48 letters a surrogate pair still fits,
  // after 49 it would end at unit 51 and is left out.
  const std::pair<WideString, WideString> cases[] = {
      {u"Hello, world!", u"Hello world"},
      {u"../../etc/passwd", u"....etcpasswd"},
      {u"a/b\\c:d*e?f", u"abcdef"},
      {u"under_score-dash.dot", u"under_score-dash.dot"},
      {u"Größe 5 \u00E9t\u00E9", u"Größe 5 \u00E9t\u00E9"},
      {u".", u""},
      {u"..", u""},
      {u"./", u""},
      {u"!?*", u""},
      {u"", u""},
      {fifty_a + u"bbb", fifty_a},
      // A surrogate pair straddling unit 50 is dropped whole, never split.
      {WideString(49, u'a') + u"\U0001D400xyz", WideString(49, u'a')},
      {WideString(48, u'a') + u"\U0001D400xyz", WideString(48, u'a') + u"\U0001D400"},
  };
  for (const auto& [message, stem] : cases)
    EXPECT_EQ(NeverShowMarkerStem(message), stem) << Utf16ToUtf8(message);
}

// --- Form none ------------------------------------------------------------------------

TEST(CentredDialogFormNone, ShowsThePlainDialogAndLeavesTimedOutAlone) {
  // Both starting values are tried because this path must leave the flag as it was, unlike the
  // path with a form, which clears it.
  for (bool before : {false, true}) {
    ScriptedDialogService service;
    service.QueueAnswer(mrNo);
    bool timed_out = before;
    const int result =
        FormCentredMessageDlg(0, timed_out, u"Cap", u"Question?", TMsgDlgType::mtConfirmation,
                              {mbYes, mbNo, mbHelp}, 77, nullptr, mbNo, 8, true);
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(timed_out, before);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Caption, time-out and never-show offer are all passed in above, yet none of them reaches the
    // plain dialog.
    EXPECT_EQ(requests[0].caption, u"");
    EXPECT_EQ(requests[0].text, u"Question?");
    EXPECT_EQ(requests[0].kind, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(requests[0].buttons, (TMsgDlgButtons{mbYes, mbNo, mbHelp}));
    EXPECT_EQ(requests[0].default_button, mbNo);
    EXPECT_EQ(requests[0].help_context, 77);
    EXPECT_EQ(requests[0].timeout_ms, 0);
    EXPECT_FALSE(requests[0].offers_never_show);
    EXPECT_EQ(requests[0].owner, 0u);
  }
}

// --- the shown dialog -------------------------------------------------------------------

TEST_F(CentredDialogTest, ShownDialogCarriesItsRequest) {
  ScriptedDialogService service;
  service.QueueAnswer(mrCancel);
  // Starts as true to prove that an answered dialog resets it.
  bool timed_out = true;
  const int result =
      FormCentredMessageDlg(kForm, timed_out, u"Cap", u"Body", TMsgDlgType::mtWarning,
                            {mbOK, mbCancel, mbHelp}, 4711, nullptr, mbCancel, 10, true);
  EXPECT_EQ(result, mrCancel);
  EXPECT_FALSE(timed_out);
  // With a form the help context travels through this global, not only through the request as in
  // the plain path.
  EXPECT_EQ(Global_MessageHelpCtx, 4711);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const DialogRequest& r = requests[0];
  EXPECT_EQ(r.caption, u"Cap");
  EXPECT_EQ(r.text, u"Body");
  EXPECT_EQ(r.kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(r.default_button, mbCancel);
  // The caller gives seconds and the request carries milliseconds: 10 becomes 10000.
  EXPECT_EQ(r.timeout_ms, 10000);
  EXPECT_TRUE(r.offers_never_show);
  EXPECT_EQ(r.never_show_text, _CVNeverShowThisAgain);
  EXPECT_EQ(r.owner, kForm);
}

TEST_F(CentredDialogTest, TimesOutAfterTheGivenTicks) {
  struct Case {
    int timeout_seconds;
    int ticks;
    int expected_result;
    bool expected_timed_out;
  } cases[] = {
      {8, 8, mrCancel, true}, {8, 20, mrCancel, true}, {8, 7, mrYes, false},
      {1, 1, mrCancel, true}, {0, 50, mrYes, false},   {-3, 50, mrYes, false},
  };
  for (const Case& c : cases) {
    ScriptedDialogService service(AfterTicks(c.ticks, mrYes));
    // Starting from the opposite value shows that the call sets the flag in both directions.
    bool timed_out = !c.expected_timed_out;
    const int result =
        FormCentredMessageDlg(kForm, timed_out, u"Shall I?", TMsgDlgType::mtConfirmation,
                              {mbYes, mbNo}, 0, nullptr, c.timeout_seconds, false);
    EXPECT_EQ(result, c.expected_result) << c.timeout_seconds << "/" << c.ticks;
    EXPECT_EQ(timed_out, c.expected_timed_out) << c.timeout_seconds << "/" << c.ticks;
  }
  EXPECT_FALSE(TickShowingDialog());  // nothing shows any more
}

TEST_F(CentredDialogTest, ServiceReportedTimeOutCountsOnlyWithATimeOut) {
  for (int timeout : {0, 5}) {
    ScriptedDialogService service;
    // The third field is the service's own report of a time-out. With a time-out of 0 it is
    // ignored and mrOk stands; with 5 it turns the result into mrCancel.
    service.QueueAnswer(DialogAnswer{mrOk, false, true});
    bool timed_out = false;
    const int result = FormCentredMessageDlg(kForm, timed_out, u"m", TMsgDlgType::mtInformation,
                                             {mbOK}, 0, nullptr, timeout, false);
    EXPECT_EQ(result, timeout > 0 ? mrCancel : mrOk);
    EXPECT_EQ(timed_out, timeout > 0);
  }
}

TEST_F(CentredDialogTest, HelpButtonRunsTheHandlerWithTheDialogAsSender) {
  HWND seen = 0;
  int calls = 0;
  THelpEvent handler = [&](HWND sender) {
    seen = sender;
    ++calls;
  };
  ScriptedDialogService service([](const DialogRequest& r) {
    // The click has to come from inside the hook, since it works only while a dialog is showing;
    // the same call after the dialog has closed returns false.
    EXPECT_TRUE(ClickShowingDialogHelp());
    return DialogAnswer{ModalResultOfButton(r.default_button)};
  });
  bool timed_out = false;
  FormCentredMessageDlg(kForm, timed_out, u"m", TMsgDlgType::mtInformation, {mbOK, mbHelp}, 5,
                        handler, 0, false);
  EXPECT_EQ(calls, 1);
  // The sender must be a real handle but not the owner's, which leaves the dialog itself.
  EXPECT_NE(seen, 0u);
  EXPECT_NE(seen, kForm);
  EXPECT_FALSE(ClickShowingDialogHelp());
}

// --- never show again ---------------------------------------------------------------------

TEST_F(CentredDialogTest, MarkerPresentAnswersTheDefaultWithoutShowing) {
  const WideView message = u"Results are in the notes tab.";
  // The temporary stream closes at the end of this statement, so the marker is complete on disk
  // before the first call looks for it.
  std::ofstream(MarkerPath(message)) << "1/2/2024\r\n";
  const std::pair<TMsgDlgBtn, int> cases[] = {
      {mbYes, 6}, {mbOK, 1}, {mbYesToAll, 6}, {mbNoToAll, 7}};
  for (auto [button, expected] : cases) {
    ScriptedDialogService service;
    bool timed_out = true;
    const int result = FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtConfirmation,
                                             {mbYes, mbNo, mbOK, mbYesToAll, mbNoToAll}, 0, nullptr,
                                             button, 10, true);
    // The result comes from the default button through the suppressed mapping, so mbYesToAll
    // yields 6, the same as mbYes. The time-out of 10 plays no part, and the flag is cleared.
    EXPECT_EQ(result, expected);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(service.Requests().empty());
  }
  // Without the box on offer the marker is not consulted.
  ScriptedDialogService service;
  bool timed_out = false;
  FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtInformation, {mbOK}, 0, nullptr,
                        0, false);
  EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(CentredDialogTest, TickedBoxWritesTheMarkerAndSuppressesLaterCalls) {
  const WideView message = u"Clipboard: paste as text, please!";
  {
    // The service is not handed to the dialog call, so constructing it is what puts it in place.
    // The block ends its life before the second service below is created.
    ScriptedDialogService service;
    service.QueueAnswer(DialogAnswer{mrOk, false, false});  // not ticked
    bool timed_out = false;
    FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtInformation, {mbOK}, 0, nullptr,
                          0, true);
    // An unticked answer must leave no file, otherwise the second call would be suppressed and
    // only one request recorded.
    EXPECT_EQ(FilesInFolder(), 0u);
    service.QueueAnswer(DialogAnswer{mrOk, true, false});  // ticked
    FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtInformation, {mbOK}, 0, nullptr,
                          0, true);
    EXPECT_EQ(service.Requests().size(), 2u);
  }
  // The name is written out by hand to check stem and extension together: the colon, comma and
  // exclamation mark are gone, the spaces stay.
  const fs::path marker = dir_ / "Clipboard paste as text please.CVDontTellMeAgain";
  ASSERT_TRUE(fs::is_regular_file(marker));
  // Binary mode keeps the line ending as stored, so the CR LF after the date is really compared.
  std::ifstream in(marker, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, WideToCodePage(0, DateToStr(Date())) + "\r\n");

  // No answer is queued here: mrOk has to come from the default button of {mbOK}, not from the
  // service.
  ScriptedDialogService service;
  bool timed_out = true;
  EXPECT_EQ(FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtInformation, {mbOK}, 0,
                                  nullptr, 0, true),
            mrOk);
  EXPECT_FALSE(timed_out);
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(CentredDialogTest, NoMarkerWithoutAMessageOrAFolder) {
  // The first three messages reduce to an empty stem, and the last has a usable stem but no
  // folder. Either way the marker name is empty, so nothing can be found or saved.
  struct Case {
    const char16_t* message;
    bool folder_set;
  } cases[] = {{u"", true}, {u"?!*", true}, {u"..", true}, {u"A fine message", false}};
  for (const Case& c : cases) {
    Global_user_ReadWrite_folder = c.folder_set ? Utf8ToUtf16(dir_.string()) : WideString();
    TMessageDialogForm form;
    TWrapper wrapper(&form, true, 0, c.message);
    EXPECT_EQ(wrapper.NeverShowMarkerFilename(), u"") << Utf16ToUtf8(c.message);
    EXPECT_FALSE(wrapper.NeverShowMarkerExists());
    ScriptedDialogService service;
    service.QueueAnswer(DialogAnswer{mrOk, true, false});
    service.QueueAnswer(DialogAnswer{mrOk, true, false});
    bool timed_out = false;
    // Both answers tick the box. Had the first call saved a marker, the second would be suppressed
    // and the request count would stay at 1.
    for (int i = 0; i < 2; ++i)
      FormCentredMessageDlg(kForm, timed_out, c.message, TMsgDlgType::mtInformation, {mbOK}, 0,
                            nullptr, 0, true);
    EXPECT_EQ(service.Requests().size(), 2u);  // shown both times
    EXPECT_EQ(FilesInFolder(), 0u);
  }
}

TEST_F(CentredDialogTest, MarkerIsNeverWrittenThroughASymbolicLink) {
  const WideView message = u"Linked message";
  const fs::path target = dir_ / "elsewhere.txt";
  // The link points to a file that does not exist. An ordinary open for writing would follow it
  // and create the target, which is what the check on target rules out.
  fs::create_symlink(target, MarkerPath(message));
  std::vector<WideString> log;
  LogSink previous = SetLogSink([&](WideView line) { log.emplace_back(line); });
  ScriptedDialogService service;
  service.QueueAnswer(DialogAnswer{mrYes, true, false});
  bool timed_out = true;
  const int result = FormCentredMessageDlg(kForm, timed_out, message, TMsgDlgType::mtConfirmation,
                                           {mbYes, mbNo}, 0, nullptr, 0, true);
  // Restored before the checks, because the sink refers to the local log and a failing ASSERT
  // leaves the test at once.
  SetLogSink(previous);
  EXPECT_EQ(result, mrYes);  // the failure does not change the answer
  EXPECT_FALSE(timed_out);
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(u"Never-show marker not saved"), WideString::npos);
}

TEST_F(CentredDialogTest, WrapperSavesOnlyWhenCheckedAndTheFolderExists) {
  TMessageDialogForm form;
  TWrapper wrapper(&form, true, 0, u"Save me");
  wrapper.SaveNeverShowMarker(false);
  EXPECT_FALSE(wrapper.NeverShowMarkerExists());
  // The same wrapper is used while the global changes, so the folder must be read at each save. A
  // path fixed at construction would save here already and make the later save throw. The missing
  // folder is neither created nor reported as an error.
  Global_user_ReadWrite_folder = Utf8ToUtf16((dir_ / "missing").string());
  wrapper.SaveNeverShowMarker(true);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // A trailing slash on the folder must lead to the same file.
  Global_user_ReadWrite_folder = Utf8ToUtf16(dir_.string()) + u"/";
  wrapper.SaveNeverShowMarker(true);
  EXPECT_TRUE(wrapper.NeverShowMarkerExists());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "Save me.CVDontTellMeAgain"));
  // The wrapper lets the write error escape when the marker already exists, so direct callers have
  // to expect it.
  EXPECT_THROW(wrapper.SaveNeverShowMarker(true), EWriteError);  // never overwrites
}

}  // namespace
}  // namespace cv7
