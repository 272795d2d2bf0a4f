/*
 * Shows a message dialog through the current dialog service, with an optional time-out and a
 * per-message marker file that suppresses later showings. FormCentredMessageDlg fills a form and
 * its request, then builds a TWrapper, which looks for the marker before anything is shown. While
 * the service's Show runs, the wrapper sits on a per-thread stack, through which TickShowingDialog
 * and ClickShowingDialogHelp reach the innermost dialog. Afterwards the result is taken from the
 * form if the wrapper closed it, otherwise from the service's answer, and the marker is written if
 * the box was checked.
 */
#include "stats_headings_dialogs/dont_remind_me_dlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/log_sink.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/file_routines.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// Messages that agree in their first 50 units share one marker, so suppressing one suppresses the
// other.
constexpr std::size_t kMarkerStemUnits = 50;

// The centred dialogs now showing on this thread, innermost last.
thread_local std::vector<TWrapper*> t_showing;

// The counter is shared by all threads and atomic, so dialogs opened at the same time on different
// threads still get different handles.
HWND NewDialogHandle() {
  static std::atomic<HWND> next{0x7D000};
  return next.fetch_add(1);
}

// Keeps the dialog registered as showing for the duration of a scope.
class ShowingScope {
 public:
  explicit ShowingScope(TWrapper* w) { t_showing.push_back(w); }
  // Runs also when Show throws, so no pointer to a destroyed wrapper stays on the stack.
  ~ShowingScope() { t_showing.pop_back(); }
  // A copy would pop the stack a second time.
  ShowingScope(const ShowingScope&) = delete;
  ShowingScope& operator=(const ShowingScope&) = delete;
};

}  // namespace

// Only records the state; FormCentredMessageDlg reads it once the service returns, and Closed
// makes ModalResult win over the service's answer.
void TMessageDialogForm::Close() {
  Closed = true;
  ModalResult = mrCancel;
}

// Cuts first and filters second, so dropped characters are not made up for by later text. "Save
// a/b?" becomes "Save ab"; the slash is dropped, so the stem cannot name a subfolder.
WideString NeverShowMarkerStem(WideView message) {
  WideView head = CutAtCodePointBoundary(message, kMarkerStemUnits);
  std::vector<std::uint16_t> classes(head.size());
  if (!head.empty()) CharTypes1(head.data(), head.size(), classes.data());
  WideString stem;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char16_t c = head[i];
    const bool keep = (classes[i] & (C1_ALPHA | C1_DIGIT)) != 0 || c == u' ' || c == u'_' ||
                      c == u'-' || c == u'.';
    if (keep) stem.push_back(c);
  }
  if (stem == u"." || stem == u"..") stem.clear();
  return stem;
}

// All and YesToAll give the same 6 as Yes, and NoToAll the same 7 as No, so a caller cannot tell
// them apart when the message is suppressed.
TModalResult SuppressedModalResult(TMsgDlgBtn default_button) {
  switch (default_button) {
    case mbYes: return 6;
    case mbNo: return 7;
    case mbOK: return 1;
    case mbCancel: return 2;
    case mbAbort: return 3;
    case mbRetry: return 4;
    case mbIgnore: return 5;
    case mbAll: return 6;
    case mbNoToAll: return 7;
    case mbYesToAll: return 6;
    case mbHelp: return 9;
    case mbClose: return 8;
  }
  return mrNone;
}

// OK wins when both OK and Yes are present.
TMsgDlgBtn CentredDefaultButton(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbOK)) return mbOK;
  if (buttons.Contains(mbYes)) return mbYes;
  return mbRetry;
}

// --- TWrapper ----------------------------------------------------------------

TWrapper::TWrapper(TMessageDialogForm* AForm, bool WithDontShow_, std::int32_t TimeoutSeconds_,
                   WideView instruction)
    : current_instruction(instruction),
      PaiForm(AForm),
      TimeoutSeconds(TimeoutSeconds_),
      WithDontShow(WithDontShow_) {
  if (TimeoutSeconds > 0) FTimer = std::make_unique<TDialogTimer>();
  // Comes after the timer is created because Quit frees it and closes the form; later ticks then
  // do nothing.
  if (WithDontShow && NeverShowMarkerExists()) Quit(q_already_saved);
}

TWrapper::~TWrapper() = default;

// Each call overwrites QuitReason, so FormCentredMessageDlg checks Closed before reporting a
// time-out of its own.
void TWrapper::Quit(TQuitType how) {
  QuitReason = how;
  seconds = 0;
  FTimer.reset();
  if (PaiForm) PaiForm->Close();
}

// Counts calls and reads no clock, so the driver must call once per second. With TimeoutSeconds =
// 3 the third call closes the dialog.
void TWrapper::HandleTimer(HWND /*sender*/) {
  if (!FTimer || !FTimer->Enabled) return;
  ++seconds;
  if (seconds >= TimeoutSeconds) Quit(q_timed_out);
}

// Builds the same path for looking up and for saving, so a change to the stem or extension leaves
// existing markers unfound.
WideString TWrapper::NeverShowMarkerFilename() const {
  const WideString& folder = Global_user_ReadWrite_folder;
  if (current_instruction.empty() || folder.empty()) return {};
  const WideString stem = NeverShowMarkerStem(current_instruction);
  if (stem.empty()) return {};
  WideString name = folder;
  if (name.back() != u'/') name.push_back(u'/');
  name += stem;
  name += kNeverShowMarkerExt;
  // The stem holds no separator, but make sure the marker cannot leave the
  // folder whatever the cleaning lets through.
  std::filesystem::path dir = PathFromWide(folder).lexically_normal();
  // A folder given as "/a/b/" normalises with an empty last part, while the marker's parent is
  // "/a/b"; dropping that part makes the two comparable. The root "/" has no relative path and is
  // kept.
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
  if (PathFromWide(name).lexically_normal().parent_path() != dir) return {};
  return name;
}

bool TWrapper::NeverShowMarkerExists() const {
  const WideString name = NeverShowMarkerFilename();
  return !name.empty() && DriveAndFileExist(name);
}

// Leaves either a complete marker or, on a write or close error, tries to remove the file before
// raising.
void TWrapper::SaveNeverShowMarker(bool checked) {
  if (!checked || PaiForm == nullptr) return;
  if (Global_user_ReadWrite_folder.empty() || !DriveAndFolderExist(Global_user_ReadWrite_folder))
    return;
  const WideString name = NeverShowMarkerFilename();
  if (name.empty()) return;
  const std::string path = Utf16ToUtf8(name);
  // The date is only content: NeverShowMarkerExists looks at whether the file exists and does not
  // read it.
  WideString line = DateToStr(Date());
  line += u"\r\n";
  const std::string bytes = WideToCodePage(0, line);
  // O_EXCL makes an already existing marker an error rather than overwriting it;
  // FormCentredMessageDlg logs that and carries on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EWriteError("Cannot create never-show marker " + path + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may accept only part of the bytes, so the loop continues from done. An interrupted
    // call is retried, and a return of 0 counts as failure so that the loop cannot spin forever.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first because close and unlink may change errno.
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());  // a partial marker would still suppress the message
      throw EWriteError("Cannot write never-show marker " + path + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so the marker counts as saved only
  // after this succeeds.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    throw EWriteError("Cannot write never-show marker " + path + ": " + std::strerror(err));
  }
}

// --- showing -----------------------------------------------------------------

bool TickShowingDialog() {
  // The stack is per thread, so this must be called on the thread that is inside Show; from
  // another thread it finds no dialog.
  if (t_showing.empty()) return false;
  TWrapper* w = t_showing.back();
  if (w->PaiForm == nullptr || w->PaiForm->Closed) return false;
  w->HandleTimer(w->PaiForm->Handle);
  return !w->PaiForm->Closed;
}

// Leaves the dialog open and sets no result. The handler exists only if the caller's buttons
// included Help.
bool ClickShowingDialogHelp() {
  if (t_showing.empty()) return false;
  TWrapper* w = t_showing.back();
  if (w->PaiForm == nullptr || !w->PaiForm->HelpHandler) return false;
  THelpEvent handler = w->PaiForm->HelpHandler;  // the handler may outlive nothing it needs
  handler(w->PaiForm->Handle);
  return true;
}

std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Caption, WideView Msg,
                                   TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   std::int32_t HelpCtx, const THelpEvent& HelpHandler,
                                   TMsgDlgBtn DefaultButton, std::int32_t TimeoutSeconds,
                                   bool WithDontShow) {
  // TimedOut is not written on this path, so a caller passing Form 0 must initialise it. The
  // caption, help handler and never-show choice are ignored too.
  if (Form == 0) {
    DialogRequest plain;
    plain.text = WideString(Msg);
    plain.kind = DlgType;
    plain.buttons = Buttons;
    plain.default_button = DefaultButton;
    plain.help_context = HelpCtx;
    return CurrentDialogService().Show(plain).result;
  }

  TMessageDialogForm dialog;
  dialog.Handle = NewDialogHandle();
  DialogRequest& request = dialog.Request;
  request.text = WideString(Msg);
  request.kind = DlgType;
  request.buttons = Buttons;
  request.default_button = DefaultButton;
  request.help_context = HelpCtx;
  // Set before the marker check, so it changes even when the message is then suppressed.
  Global_MessageHelpCtx = HelpCtx;
  if (Buttons.Contains(mbHelp)) dialog.HelpHandler = HelpHandler;
  if (!Caption.empty()) request.caption = WideString(Caption);
  if (WithDontShow) {
    request.offers_never_show = true;
    request.never_show_text = WideString(_CVNeverShowThisAgain);
  }

  // Holds a pointer to dialog, which is declared earlier and so outlives it.
  TWrapper wrapper(&dialog, WithDontShow, TimeoutSeconds, Msg);
  // Returns before the wrapper is registered or the service called; DefaultButton alone decides
  // the answer.
  if (wrapper.QuitReason == q_already_saved) {
    TimedOut = false;
    return SuppressedModalResult(DefaultButton);
  }

  request.owner = Form;
  request.timeout_ms = TimeoutSeconds > 0 ? TimeoutSeconds * 1000 : 0;
  DialogAnswer answer;
  {
    // If Show leads to another centred message on this thread, that one goes on top and receives
    // the ticks until it returns. The scope ends before the marker is written.
    ShowingScope showing(&wrapper);
    answer = CurrentDialogService().Show(request);
  }
  // A service that runs the time-out itself reports it in its answer.
  if (!dialog.Closed && answer.timed_out && TimeoutSeconds > 0) wrapper.Quit(q_timed_out);
  // A dialog closed by its time-out answers mrCancel, whatever result the service returned.
  const std::int32_t result = dialog.Closed ? dialog.ModalResult : answer.result;

  if (WithDontShow) {
    // The user has already answered, so a marker that cannot be written must not lose the result;
    // the message simply appears again next time.
    try {
      wrapper.SaveNeverShowMarker(answer.never_show_checked);
    } catch (const std::exception& e) {
      PlatformLog(u"Never-show marker not saved: " + Utf8ToUtf16(e.what()));
    }
  }
  // Covers both ways of timing out: ticks counted by the wrapper and a time-out reported by the
  // service.
  TimedOut = wrapper.QuitReason == q_timed_out;
  return result;
}

std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, std::int32_t HelpCtx,
                                   const THelpEvent& HelpHandler, TMsgDlgBtn DefaultButton,
                                   std::int32_t TimeoutSeconds, bool WithDontShow) {
  // The empty caption leaves request.caption at its default.
  return FormCentredMessageDlg(Form, TimedOut, WideView(), Msg, DlgType, Buttons, HelpCtx,
                               HelpHandler, DefaultButton, TimeoutSeconds, WithDontShow);
}

std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Caption, WideView Msg,
                                   TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   std::int32_t HelpCtx, const THelpEvent& HelpHandler,
                                   std::int32_t TimeoutSeconds, bool WithDontShow) {
  // The default button picked here is also the one that decides the answer when a marker
  // suppresses the message.
  return FormCentredMessageDlg(Form, TimedOut, Caption, Msg, DlgType, Buttons, HelpCtx, HelpHandler,
                               CentredDefaultButton(Buttons), TimeoutSeconds, WithDontShow);
}

std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, std::int32_t HelpCtx,
                                   const THelpEvent& HelpHandler, std::int32_t TimeoutSeconds,
                                   bool WithDontShow) {
  return FormCentredMessageDlg(Form, TimedOut, WideView(), Msg, DlgType, Buttons, HelpCtx,
                               HelpHandler, CentredDefaultButton(Buttons), TimeoutSeconds,
                               WithDontShow);
}

}  // namespace cv7
