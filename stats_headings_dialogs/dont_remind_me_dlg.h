// The centred message dialog every message of the suite goes through: a
// standard message dialog centred on the form that asks, with an optional
// caption, a help button wired to the caller's help handler, an optional
// time-out after which it closes itself, and an optional "never show this
// again" box whose choice is remembered in a small marker file per message.
//
// There are no real windows: forms are opaque handles (0 = none) and the
// dialog itself is shown through the process's dialog service
// (platform/dialog_service.h). The headless default answers the default
// button at once; a host service (or a test) runs the dialog's one-second
// timer by calling TickShowingDialog while it "shows" the dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base_types.h"
#include "platform/dialog_service.h"
#include "suite/general/wdef.h"

namespace cv7 {

// ---------------------------------------------------------------------------
// The dialog and its wrapper
// ---------------------------------------------------------------------------
enum TQuitType : std::uint8_t { q_ordinary_close = 0, q_already_saved = 1, q_timed_out = 2 };

// Extension of the never-show marker files.
inline constexpr WideView kNeverShowMarkerExt = u".CVDontTellMeAgain";

// The message dialog form while it exists.
struct TMessageDialogForm {
  HWND Handle = 0;         // a unique non-zero handle
  DialogRequest Request;   // what the dialog service is asked to show
  THelpEvent HelpHandler;  // click handler of the Help button
  bool Closed = false;     // closed by its wrapper (time-out)
  TModalResult ModalResult = mrNone;
  void Close();  // closes as cancelled: ModalResult = mrCancel
};

// The dialog's one-second timer.
struct TDialogTimer {
  int Interval = 1000;
  bool Enabled = true;
};

// One per shown message: counts the time-out and looks after the marker.
class TWrapper {
 public:
  // Stores the fields; with TimeoutSeconds > 0 starts a one-second timer;
  // with WithDontShow and an existing marker quits as q_already_saved.
  TWrapper(TMessageDialogForm* AForm, bool WithDontShow, std::int32_t TimeoutSeconds,
           WideView instruction);
  ~TWrapper();
  TWrapper(const TWrapper&) = delete;
  TWrapper& operator=(const TWrapper&) = delete;

  // Records the reason, resets the count, frees the timer, closes the form.
  void Quit(TQuitType how);
  // One tick of the timer: quits as q_timed_out once `seconds` reaches
  // TimeoutSeconds. Ignored when the timer is gone.
  void HandleTimer(HWND sender);

  // The marker's path, or empty when the message or the read-write folder
  // is empty or the message leaves no usable name.
  WideString NeverShowMarkerFilename() const;
  bool NeverShowMarkerExists() const;
  // When checked, the form exists and the read-write folder exists: writes
  // the marker (today's date in the short date format, one line ending
  // CR LF, in the system code page). The file is created exclusively and
  // without following a symbolic link; failures raise EWriteError.
  void SaveNeverShowMarker(bool checked);

  TQuitType QuitReason = q_ordinary_close;
  WideString current_instruction;
  std::unique_ptr<TDialogTimer> FTimer;
  TMessageDialogForm* PaiForm = nullptr;
  std::int32_t TimeoutSeconds = 0;
  std::int32_t seconds = 0;
  bool WithDontShow = false;
};

// The file-name stem a message's marker is named by: the first 50 UTF-16
// units of the message (never splitting a surrogate pair), keeping only
// letters, digits, blanks and "_-.". Empty when nothing usable is left, and
// for "." and "..".
WideString NeverShowMarkerStem(WideView message);

// The modal result a suppressed dialog (marker present) answers for its
// default button: Yes 6, No 7, OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5,
// All 6, NoToAll 7, YesToAll 6, Help 9, Close 8.
TModalResult SuppressedModalResult(TMsgDlgBtn default_button);

// The default button of the overloads that take none: OK when present,
// else Yes when present, else Retry.
TMsgDlgBtn CentredDefaultButton(TMsgDlgButtons buttons);

// ---------------------------------------------------------------------------
// FormCentredMessageDlg
// ---------------------------------------------------------------------------
// Form 0 shows the plain dialog (no caption, time-out or never-show box) and
// leaves TimedOut alone. Otherwise the dialog is centred on Form; when its
// marker exists nothing shows, TimedOut becomes false and the default
// button's suppressed result is answered; else TimedOut tells whether the
// dialog closed itself (result 2). A failure writing the marker is logged
// and does not change the result.
std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Caption, WideView Msg,
                                   TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   std::int32_t HelpCtx, const THelpEvent& HelpHandler,
                                   TMsgDlgBtn DefaultButton, std::int32_t TimeoutSeconds,
                                   bool WithDontShow);
std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, std::int32_t HelpCtx,
                                   const THelpEvent& HelpHandler, TMsgDlgBtn DefaultButton,
                                   std::int32_t TimeoutSeconds, bool WithDontShow);
std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Caption, WideView Msg,
                                   TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   std::int32_t HelpCtx, const THelpEvent& HelpHandler,
                                   std::int32_t TimeoutSeconds, bool WithDontShow);
std::int32_t FormCentredMessageDlg(HWND Form, bool& TimedOut, WideView Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, std::int32_t HelpCtx,
                                   const THelpEvent& HelpHandler, std::int32_t TimeoutSeconds,
                                   bool WithDontShow);

// ---------------------------------------------------------------------------
// Driving a showing dialog (for a host's dialog service, and for tests)
// ---------------------------------------------------------------------------
// One elapsed second of the innermost centred dialog now showing (on this
// thread). Answers false when no such dialog shows or once it has closed
// itself, true while it stays open.
bool TickShowingDialog();
// The Help button of the innermost showing centred dialog was pressed: runs
// its help handler with the dialog as sender. False when none shows or it
// has no handler.
bool ClickShowingDialogHelp();

}  // namespace cv7
