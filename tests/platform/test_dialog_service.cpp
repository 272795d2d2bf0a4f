/*
 * Checks the replaceable service that answers message dialogs, so that code which asks a question
 * can run without a screen. A request goes to whatever CurrentDialogService returns: the built-in
 * default, which logs the dialog and answers with its default button, or one installed in its
 * place. ScriptedDialogService installs itself for its own lifetime, records the requests and
 * answers from a hook, a queue or the default button. The current service is shared state, so each
 * test has to leave it as it found it.
 */
#include "platform/dialog_service.h"

#include <gtest/gtest.h>

#include "platform/log_sink.h"

namespace cv7 {
namespace {

// Fixes the caption, text and kind so that a test varies only the buttons; the expected log lines
// depend on these strings.
DialogRequest Ask(TMsgDlgButtons buttons, TMsgDlgBtn default_button) {
  DialogRequest r;
  r.caption = u"Files";
  r.text = u"Skip it?";
  r.kind = TMsgDlgType::mtConfirmation;
  r.buttons = buttons;
  r.default_button = default_button;
  return r;
}

TEST(DialogService, ModalResultsOfButtons) {
  // Help has the result 0 because it doesn't close a dialog.
  const struct {
    TMsgDlgBtn button;
    TModalResult result;
  } cases[] = {{mbYes, 6},   {mbNo, 7},      {mbOK, 1},       {mbCancel, 2}, {mbAbort, 3}, {mbRetry, 4},
               {mbIgnore, 5}, {mbClose, 8},  {mbNoToAll, 9},  {mbYesToAll, 10}, {mbAll, 12}, {mbHelp, 0}};
  for (const auto& c : cases) EXPECT_EQ(ModalResultOfButton(c.button), c.result) << int(c.button);
}

TEST(DialogService, ButtonSetBits) {
  const TMsgDlgButtons set{mbYes, mbCancel, mbHelp};
  // 0x0409 is bits 0, 3 and 10, one for each button in the set.
  EXPECT_EQ(set.Mask(), 0x0409);
  EXPECT_TRUE(set.Contains(mbCancel));
  EXPECT_FALSE(set.Contains(mbNo));
  // Only the low twelve bits stand for buttons; the rest are dropped.
  EXPECT_EQ(TMsgDlgButtons::FromMask(0xFFFF).Mask(), 0x0FFF);
  // The choice doesn't follow the order in which the buttons are listed, and an empty set still
  // yields a button, mbOK.
  EXPECT_EQ(DefaultButtonOf({mbCancel, mbYesToAll, mbHelp}), mbYesToAll);
  EXPECT_EQ(DefaultButtonOf({}), mbOK);
}

TEST(DialogService, HeadlessDefaultAnswersTheDefaultButtonAndLogs) {
  std::vector<WideString> lines;
  // The sink captures the local vector by reference, so the previous sink must be put back before
  // the vector goes out of scope.
  LogSink previous = SetLogSink([&](WideView line) { lines.emplace_back(line); });
  const DialogAnswer a = CurrentDialogService().Show(Ask({mbYes, mbNo, mbCancel}, mbNo));
  EXPECT_EQ(a.result, mrNo);
  EXPECT_FALSE(a.timed_out);
  // Help never closes a dialog: the first closing button answers instead.
  EXPECT_EQ(CurrentDialogService().Show(Ask({mbOK, mbHelp}, mbHelp)).result, mrOk);
  DialogRequest untitled = Ask({mbOK}, mbOK);
  // Without a caption, the log line names the dialog's kind instead.
  untitled.caption.clear();
  untitled.kind = TMsgDlgType::mtWarning;
  CurrentDialogService().Show(untitled);
  SetLogSink(previous);
  EXPECT_EQ(lines, (std::vector<WideString>{u"Dialog: Files: Skip it?", u"Dialog: Files: Skip it?",
                                            u"Dialog: Warning: Skip it?"}));
}

TEST(DialogService, ScriptedAnswersInOrderThenTheDefault) {
  IDialogService* before = &CurrentDialogService();
  {
    // Construction makes the script current and destruction brings back the service before it, so
    // the braces decide how long it answers and scripts must end in reverse order.
    ScriptedDialogService script;
    EXPECT_EQ(&CurrentDialogService(), &script);
    script.QueueAnswer(mrCancel);
    script.QueueAnswer(DialogAnswer{mrYes, true, false});
    EXPECT_EQ(CurrentDialogService().Show(Ask({mbYes, mbCancel}, mbYes)).result, mrCancel);
    const DialogAnswer second = CurrentDialogService().Show(Ask({mbYes, mbCancel}, mbYes));
    EXPECT_EQ(second.result, mrYes);
    EXPECT_TRUE(second.never_show_checked);
    // The queue is empty by now, so the request's own default button answers.
    EXPECT_EQ(CurrentDialogService().Show(Ask({mbYes, mbNo}, mbNo)).result, mrNo);
    ASSERT_EQ(script.Requests().size(), 3u);
    EXPECT_EQ(script.Requests()[2].buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(script.PendingAnswers(), 0u);
    {
      ScriptedDialogService nested;
      CurrentDialogService().Show(Ask({mbOK}, mbOK));
      EXPECT_EQ(nested.Requests().size(), 1u);
    }
    EXPECT_EQ(&CurrentDialogService(), &script);
  }
  EXPECT_EQ(&CurrentDialogService(), before);
}

TEST(DialogService, ScriptedHookAnswersWhileTheDialogShows) {
  IDialogService* before = &CurrentDialogService();
  {
    std::size_t seen_while_showing = 0;
    // The hook needs the script, which can't be built without the hook, so it goes through a
    // pointer that must be set before the first dialog is shown.
    ScriptedDialogService* self = nullptr;
    ScriptedDialogService script([&](const DialogRequest& r) {
      seen_while_showing = self->Requests().size();  // the request is recorded first, outside the lock
      return DialogAnswer{r.default_button == mbNo ? mrNo : mrAbort, true, true};
    });
    self = &script;
    script.QueueAnswer(mrCancel);  // the hook, not the queue, answers
    EXPECT_EQ(&CurrentDialogService(), &script);
    const DialogAnswer first = CurrentDialogService().Show(Ask({mbYes, mbNo}, mbNo));
    EXPECT_EQ(first.result, mrNo);
    EXPECT_TRUE(first.never_show_checked);
    EXPECT_TRUE(first.timed_out);
    EXPECT_EQ(seen_while_showing, 1u);
    // The default button isn't mbNo this time, so the hook's other branch answers.
    EXPECT_EQ(CurrentDialogService().Show(Ask({mbOK}, mbOK)).result, mrAbort);
    ASSERT_EQ(script.Requests().size(), 2u);
    EXPECT_EQ(script.Requests()[1].buttons, TMsgDlgButtons{mbOK});
    // The queued answer is still waiting, which shows that the hook left the queue alone.
    EXPECT_EQ(script.PendingAnswers(), 1u);
  }
  EXPECT_EQ(&CurrentDialogService(), before);
}

TEST(DialogService, SetDialogServiceReturnsThePrevious) {
  struct Fixed : IDialogService {
    DialogAnswer Show(const DialogRequest&) override { return {mrAbort, false, true}; }
  } fixed;
  // A null return means that no service had been installed, so this check also depends on the
  // earlier tests having restored that state.
  EXPECT_EQ(SetDialogService(&fixed), nullptr);
  EXPECT_EQ(CurrentDialogService().Show(Ask({mbOK}, mbOK)).result, mrAbort);
  // Must come before the local object is destroyed, since the service is held by pointer; passing
  // null brings the built-in default back.
  EXPECT_EQ(SetDialogService(nullptr), &fixed);
  EXPECT_EQ(CurrentDialogService().Show(Ask({mbOK}, mbOK)).result, mrOk);
}

}  // namespace
}  // namespace cv7
