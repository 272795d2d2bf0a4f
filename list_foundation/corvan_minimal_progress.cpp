/*
 * Stores progress values in one parameter block and forwards each update to the place that shows
 * it. The public update methods write their value into the block and then call ShowProgress, which
 * tells the observer, stops there while the object is hidden, and otherwise picks the status bar
 * or the controller. On the controller path the block must be handed over before its command is
 * posted. A single instance sits in a function-local slot that is filled at load and emptied at
 * unload, while the observer and the bring-to-front handler are kept outside it and so outlast a
 * replaced instance.
 */
#include "list_foundation/corvan_minimal_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "list_foundation/corvan_minimal.h"
#include "platform/dialog_service.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace pp = progress_params;

// Error kinds fall to 0 here because ShowProgress shows them in a message box before it asks for a
// command; the unassigned kinds 6 and 9 give 0 too.
std::uint16_t ProgressCommandOfKind(Byte kind) {
  switch (kind) {
    case puThisPercent: return kCmdThisPercent;
    case puOverallPercent: return kCmdOverallPercent;
    case puShortMessage: return kCmdShortMessage;
    case puLongMessage: return kCmdLongMessage;
    case puShowWhere: return kCmdShowWhere;
    case puRunningWords: return kCmdRunningWords;
    case puMemory: return kCmdMemory;
    case puClearAll: return kCmdClearAll;
    case puTimeToGo: return kCmdTimeToGo;
    default: return 0;
  }
}

// --- bringing windows to the front ---------------------------------------

namespace {
std::mutex& FrontMutex() {
  static std::mutex m;
  return m;
}
TBringToFrontHandler& FrontHandler() {
  static TBringToFrontHandler h;
  return h;
}
}  // namespace

TBringToFrontHandler SetBringToFrontHandler(TBringToFrontHandler handler) {
  std::lock_guard lock(FrontMutex());
  return std::exchange(FrontHandler(), std::move(handler));
}

// The handler is copied under the lock and called after its release, so a handler that itself
// calls SetBringToFrontHandler does not deadlock on the non-recursive mutex.
void BringToFront(HWND window) {
  TBringToFrontHandler handler;
  {
    std::lock_guard lock(FrontMutex());
    handler = FrontHandler();
  }
  if (handler) handler(window);
}

// --- the progress object ---------------------------------------------------

TProgressClass::TProgressClass() { started_ = Ticks(); }

std::int64_t TProgressClass::Ticks() const {
  if (tick_source_) return tick_source_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The start is taken again because readings of two different clocks have unrelated origins and
// their difference would mean nothing.
void TProgressClass::SetTickSource(TProgressTickSource source) {
  tick_source_ = std::move(source);
  started_ = Ticks();
}

// An installed clock may step backwards; the result is then 0, never negative.
std::int64_t TProgressClass::ElapsedMilliseconds() const {
  const std::int64_t elapsed = Ticks() - started_;
  return elapsed > 0 ? elapsed : 0;
}

// Assumes the rest runs at the average pace so far: 25 percent after 30000 ms gives 30000 * 75 /
// 25 = 90000 ms. Multiplying before dividing keeps the precision, and the range check also keeps 0
// out of the divisor.
std::int64_t TProgressClass::EstimatedMillisecondsToGo() const {
  const std::int64_t overall = OverallPercentValue();
  if (overall < 1 || overall > 100) return -1;
  return ElapsedMilliseconds() * (100 - overall) / overall;
}

// For example, 5000 words after 2000 ms give 2500 words per second.
double TProgressClass::RunningWordsPerSecond() const {
  const std::int64_t elapsed = ElapsedMilliseconds();
  if (elapsed <= 0) return 0;
  return static_cast<double>(RunningWordsValue()) * 1000.0 / static_cast<double>(elapsed);
}

std::int32_t TProgressClass::ThisPercentValue() const { return fparams_.I32(pp::kThisPercent); }
std::int32_t TProgressClass::OverallPercentValue() const {
  return fparams_.I32(pp::kOverallPercent);
}
std::int32_t TProgressClass::RunningWordsValue() const { return fparams_.I32(pp::kRunningWords); }
WideString TProgressClass::ShortMessage() const {
  return fparams_.WideChars(pp::kShortMessage, pp::kMessageUnits);
}
WideString TProgressClass::LongMessage() const {
  return fparams_.WideChars(pp::kLongMessage, pp::kMessageUnits);
}

// An unchanged value returns before ShowProgress, so engines can call this in a tight loop without
// flooding the controller. The value is stored as given, with no limit to 0..100.
bool TProgressClass::ThisPercent(std::int32_t value) {
  if (value == ThisPercentValue()) return false;
  fparams_.SetI32(pp::kThisPercent, value);
  ShowProgress(puThisPercent);
  return true;
}

bool TProgressClass::OverallPercent(std::int32_t value) {
  if (value == OverallPercentValue()) return false;
  fparams_.SetI32(pp::kOverallPercent, value);
  ShowProgress(puOverallPercent);
  return true;
}

// Goes through the setters, so a percentage that is already 0 causes no update.
void TProgressClass::ClearBarsOnly() {
  ThisPercent(0);
  OverallPercent(0);
}

void TProgressClass::SetMessage(std::size_t offset, WideView text) {
  // The field holds 201 units, so at most 200 characters go in (a surrogate
  // pair is never split) and the rest is zero-filled.
  fparams_.SetWideChars(offset, pp::kMessageUnits, text);
}

void TProgressClass::ProgressShortMessage(WideView mensagem_curta) {
  SetMessage(pp::kShortMessage, mensagem_curta);
  ShowProgress(puShortMessage);
}

void TProgressClass::ProgressLongMessage(WideView mensagem_longa) {
  SetMessage(pp::kLongMessage, mensagem_longa);
  ShowProgress(puLongMessage);
}

// Position 1 of 3 gives 33 and 7 of 5 gives 140: the clamp only makes the narrowing to 32 bits
// well defined and does not hold the result within 0..100. With out_of at 0 or below, the old
// percentage stays.
void TProgressClass::ProgressShortMessageOutOf(WideView mensagem_curta, std::int32_t position,
                                               std::int32_t out_of) {
  ProgressShortMessage(mensagem_curta);
  if (out_of > 0) {
    // 64-bit product: large positions must not overflow.
    const std::int64_t percent = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(position) * 100 / out_of, INT32_MIN, INT32_MAX);
    ThisPercent(static_cast<std::int32_t>(percent));
  }
}

// Unlike the percentages, a repeated count is shown again.
void TProgressClass::RunningWords(std::int32_t value) {
  fparams_.SetI32(pp::kRunningWords, value);
  ShowProgress(puRunningWords);
}

// Stores nothing in the block; only the kind of update travels on.
void TProgressClass::Memory() { ShowProgress(puMemory); }

// Both fields are set before ShowProgress, which reads them to decide whether and where this very
// update appears.
void TProgressClass::ShowWhere(TShellOrTool aShellOrTool) {
  AtShellOrTool_ = aShellOrTool;
  Hidden_ = false;
  ShowProgress(puShowWhere);
}

void TProgressClass::ShowTimeToGo() {
  Hidden_ = false;
  ShowProgress(puTimeToGo);
}

// The text replaces any earlier long message, and ShowMessageBox reads it back from the block, so
// the box shows at most 200 characters. While hidden, the text is stored and the observer told,
// but no box opens.
void TProgressClass::ShowError(WideView mensagem) {
  SetMessage(pp::kLongMessage, mensagem);
  ShowProgress(puError);
}

void TProgressClass::FatalError(WideView mensagem) {
  SetMessage(pp::kLongMessage, mensagem);
  ShowProgress(puFatalError);
}

// ShowWhere must precede ClearAll, which does not un-hide by itself. The panel modes are also set
// before the clear, because the clear draws its zeros as bars or as text according to them.
void TProgressClass::ClearAllAndShow(TPoint ACentreOfAppWindow, TShellOrTool aShellOrTool) {
  AtShellOrTool_ = aShellOrTool;
  if (AtShellOrTool_ == sotShell) {
    if (const HWND progress_window = GetProgressWnd(); progress_window != 0) {
      BringToFront(progress_window);
    }
  }
  ShowWhere(AtShellOrTool_);
  SetUsing_statusbar_progress_THIS(AtShellOrTool_ == sotTool);
  SetUsing_statusbar_progress_OVERALL(AtShellOrTool_ == sotTool);
  ClearAll(ACentreOfAppWindow);
}

// Clearing wipes the centre as well, so it is written afterwards. The clock restarts before the
// update is shown, so an observer already measures from the new start.
void TProgressClass::ClearAll(TPoint ACentreOfAppWindow) {
  fparams_.Clear();
  fparams_.SetI32(pp::kCentreX, ACentreOfAppWindow.X);
  fparams_.SetI32(pp::kCentreY, ACentreOfAppWindow.Y);
  started_ = Ticks();
  ShowProgress(puClearAll);
}

// Hidden_ is set only after the percentages are reset, since ShowProgress would otherwise drop
// those updates. Switching the panels to text first makes a reset to 0 leave an empty panel rather
// than an empty bar.
void TProgressClass::Hide() {
  SetUsing_statusbar_progress_THIS(false);
  SetUsing_statusbar_progress_OVERALL(false);
  ClearBarsOnly();
  NotifyShell(kCmdHideProgress);
  if (ProgressStatusBar_ != nullptr) {
    SetStatusPanelText(ProgressStatusBar_, u"", progress_panels::kHint);
    SetStatusPanelText(ProgressStatusBar_, u"", progress_panels::kLongMessage);
  }
  Hidden_ = true;
  BringToFront(0);
}

// The flag is stored even without a bar or panel; ShowOnStatusBar goes by the flag, not by the
// panel's style.
void TProgressClass::SetUsing_statusbar_progress_THIS(bool value) {
  fuse_statusbar_progress_THIS_ = value;
  if (ProgressStatusBar_ != nullptr &&
      progress_panels::kThisPercent < ProgressStatusBar_->PanelCount()) {
    ProgressStatusBar_->Panel(progress_panels::kThisPercent).Style =
        value ? kPanelStyleProgress : kPanelStyleText;
  }
}

void TProgressClass::SetUsing_statusbar_progress_OVERALL(bool value) {
  fuse_statusbar_progress_OVERALL_ = value;
  if (ProgressStatusBar_ != nullptr &&
      progress_panels::kOverallPercent < ProgressStatusBar_->PanelCount()) {
    ProgressStatusBar_->Panel(progress_panels::kOverallPercent).Style =
        value ? kPanelStyleProgress : kPanelStyleText;
  }
}

// With no bar, or a bar without panels, updates take the controller path even when sotTool is
// chosen. ShowOnStatusBar relies on this check and uses the pointer without testing it.
bool TProgressClass::UsingStatusBar() const {
  return AtShellOrTool_ == sotTool && ProgressStatusBar_ != nullptr &&
         ProgressStatusBar_->PanelCount() > 0;
}

// As text, 45 becomes "45%", while 0 and negative values empty the panel.
void TProgressClass::ShowPercentOnPanel(int panel, bool as_progress, std::int32_t value) {
  if (as_progress) {
    SetStatusPanelProgress(ProgressStatusBar_, value, panel);
  } else {
    const WideString text = value < 1 ? WideString() : WideFromAscii(std::to_string(value) + "%");
    SetStatusPanelText(ProgressStatusBar_, text, panel);
  }
}

void TProgressClass::ShowMessageBox(WideView caption) {
  DialogRequest request;
  request.caption = WideString(caption);
  request.text = LongMessage();
  request.kind = TMsgDlgType::mtWarning;
  request.buttons = TMsgDlgButtons{mbOK};
  request.default_button = mbOK;
  request.owner = 0;
  CurrentDialogService().Show(request);
}

void TProgressClass::ShowOnStatusBar(Byte kind) {
  switch (kind) {
    case puThisPercent:
      ShowPercentOnPanel(progress_panels::kThisPercent, fuse_statusbar_progress_THIS_,
                         ThisPercentValue());
      break;
    case puOverallPercent:
      ShowPercentOnPanel(progress_panels::kOverallPercent, fuse_statusbar_progress_OVERALL_,
                         OverallPercentValue());
      break;
    case puShortMessage:
      SetStatusPanelText(ProgressStatusBar_, ShortMessage(), progress_panels::kShortMessage);
      break;
    case puLongMessage:
      SetStatusPanelText(ProgressStatusBar_, LongMessage(), progress_panels::kLongMessage);
      break;
    // The panels are written directly, since ClearAll zeroes the block without going through the
    // percentage setters.
    case puClearAll:
      ShowPercentOnPanel(progress_panels::kThisPercent, fuse_statusbar_progress_THIS_, 0);
      ShowPercentOnPanel(progress_panels::kOverallPercent, fuse_statusbar_progress_OVERALL_, 0);
      SetStatusPanelText(ProgressStatusBar_, u"", progress_panels::kLongMessage);
      SetStatusPanelText(ProgressStatusBar_, u"", progress_panels::kShortMessage);
      break;
    case puError:
      ShowMessageBox(kProgressErrorCaption);
      break;
    case puFatalError:
      // Ending the host process is never the library's call: the message is
      // shown under the halting caption and processing goes on.
      ShowMessageBox(kProgressHaltingCaption);
      break;
    default:
      break;  // running words, memory, where and time to go show nothing here
  }
}

namespace {
// Never destroyed: an update made while the process ends finds it intact.
TProgressObserver& ObserverSlot() {
  static auto* observer = new TProgressObserver;
  return *observer;
}
}  // namespace

// Handing back the previous observer lets a caller install its own for one run and restore the old
// one afterwards.
TProgressObserver SetProgressObserver(TProgressObserver observer) {
  TProgressObserver previous = std::move(ObserverSlot());
  ObserverSlot() = std::move(observer);
  return previous;
}

// Every update method ends here, after its value is stored, so the observer and the display read
// the new state from the object.
void TProgressClass::ShowProgress(Byte kind) {
  if (const TProgressObserver& observer = ObserverSlot()) observer(kind, *this);
  MyYieldProcess();
  // Tested after the observer call and the first yield, so a change of Hidden_ made during either
  // one already counts for this update.
  if (Hidden_) return;
  if (UsingStatusBar()) {
    ShowOnStatusBar(kind);
  } else {
    // The controller reads the block, so it is handed over before the
    // command is posted.
    SetProgressParams(fparams_);
    // The two error kinds have no command, so they are handled before the lookup, whose 0 means
    // that nothing is posted.
    if (kind == puError) {
      ShowMessageBox(kProgressErrorCaption);
    } else if (kind == puFatalError) {
      ShowMessageBox(kProgressHaltingCaption);
    } else if (const std::uint16_t command = ProgressCommandOfKind(kind); command != 0) {
      NotifyShell(command);
    }
  }
  MyYieldProcess();
}

// --- the one instance --------------------------------------------------------

namespace {
// Being function-local, the slot is filled on first use, so a static initializer that runs before
// progress_unit still gets an object. The initializer runs once: after FreeProgressObject the slot
// stays null until RecreateProgressObject.
std::unique_ptr<TProgressClass>& ProgressSlot() {
  static std::unique_ptr<TProgressClass> slot = std::make_unique<TProgressClass>();
  return slot;
}

// Creates the object when the library loads and frees it when it unloads.
struct ProgressUnit {
  // Touching the slot here completes its construction before that of progress_unit. Statics are
  // destroyed in reverse order, so the slot still exists when the destructor below frees the
  // object.
  ProgressUnit() { ProgressSlot(); }
  ~ProgressUnit() {
    try {
      FreeProgressObject();
    } catch (...) {
      // Unloading goes on whatever the log answers.
    }
  }
};
ProgressUnit progress_unit;
}  // namespace

TProgressClass* ProgressObject() { return ProgressSlot().get(); }

// The new object starts with defaults: no status bar, not hidden, shown at the controller, steady
// clock. Pointers obtained earlier from ProgressObject become invalid.
TProgressClass& RecreateProgressObject() {
  ProgressSlot() = std::make_unique<TProgressClass>();
  return *ProgressSlot();
}

// The early return makes a second call harmless and keeps the log line to one per freed object.
void FreeProgressObject() {
  if (!ProgressSlot()) return;
  if (keeping_log) AddToLogFile(std::string_view("quit Corvan_minimal_progress, "));
  ProgressSlot().reset();
}

}  // namespace cv7
