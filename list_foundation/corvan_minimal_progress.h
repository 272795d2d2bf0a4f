// The one progress reporter of the library.
//
// Every engine reports through it: the percentage of the current text and of
// the whole job, a short and a long message, the running-words count, a
// memory indication, time to go and errors. Normally the controller program
// draws the progress: each update hands the 832-byte parameter block to the
// settings buffer and then posts the update's command (6100..6113) to the
// controller window. When a tool has given the object a status bar and
// progress is shown at the tool, the update goes into the bar's panels
// instead. While the object is hidden nothing is shown or sent; the values
// are still stored.
//
// Parameter block (tProgressParams) bytes written here; all others stay 0:
//   4 int32 this-text percentage      8 int32 overall percentage
//  12 int32 x of the caller's centre  16 int32 y of that centre
//  24 int32 running words
//  28 short message, 201 UTF-16 units (at most 200 characters, zero-filled)
// 430 long message (also the text of an error), the same form
#pragma once

#include <cstdint>
#include <functional>

#include "list_foundation/statusbar_panel_handling_u.h"
#include "platform/base_types.h"
#include "platform/ui/ui_types.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// Where progress is shown: by the controller or in the tool's own status bar.
enum TShellOrTool : Byte { sotShell = 0, sotTool = 1 };

// Offsets and sizes within the parameter block.
namespace progress_params {
constexpr std::size_t kThisPercent = 4;
constexpr std::size_t kOverallPercent = 8;
constexpr std::size_t kCentreX = 12;
constexpr std::size_t kCentreY = 16;
constexpr std::size_t kRunningWords = 24;
constexpr std::size_t kShortMessage = 28;
constexpr std::size_t kLongMessage = 430;
constexpr std::size_t kMessageUnits = 201;  // 402 bytes: 200 characters + terminator
constexpr std::size_t kMessageMaxChars = 200;
}  // namespace progress_params

// Update kinds and the controller commands they post.
enum TProgressUpdateKind : Byte {
  puThisPercent = 0,
  puOverallPercent = 1,
  puShortMessage = 2,
  puLongMessage = 3,
  puShowWhere = 4,
  puRunningWords = 5,
  puMemory = 7,
  puClearAll = 8,
  puTimeToGo = 10,
  puError = 11,
  puFatalError = 12,
};
constexpr std::uint16_t kCmdShowWhere = 6100;
constexpr std::uint16_t kCmdMemory = 6101;
constexpr std::uint16_t kCmdTimeToGo = 6102;
constexpr std::uint16_t kCmdThisPercent = 6104;
constexpr std::uint16_t kCmdOverallPercent = 6105;
constexpr std::uint16_t kCmdLongMessage = 6106;
constexpr std::uint16_t kCmdHideProgress = 6107;
constexpr std::uint16_t kCmdRunningWords = 6108;
constexpr std::uint16_t kCmdClearAll = 6112;
constexpr std::uint16_t kCmdShortMessage = 6113;
// The controller command of an update kind; 0 for kinds that post none.
std::uint16_t ProgressCommandOfKind(Byte kind);

// Captions of the error message box.
inline constexpr WideView kProgressErrorCaption = u"Error";
inline constexpr WideView kProgressHaltingCaption = u"Halting";

// Status-bar panels the progress display uses.
namespace progress_panels {
constexpr int kThisPercent = 0;
constexpr int kOverallPercent = 1;
constexpr int kHint = 2;
constexpr int kShortMessage = 4;
constexpr int kLongMessage = 9;
}  // namespace progress_panels

// A millisecond clock. The default reads the steady clock; tests install
// their own so that elapsed times and estimates are deterministic.
using TProgressTickSource = std::function<std::int64_t()>;

class TProgressClass {
 public:
  TProgressClass();
  TProgressClass(const TProgressClass&) = delete;
  TProgressClass& operator=(const TProgressClass&) = delete;

  // Percentages: when value differs from the stored one, store it and show
  // the update; answer whether it differed.
  bool ThisPercent(std::int32_t value);
  bool OverallPercent(std::int32_t value);
  // Both percentages back to 0.
  void ClearBarsOnly();

  // The message area is zeroed and at most 200 characters are copied in.
  void ProgressShortMessage(WideView mensagem_curta);
  void ProgressLongMessage(WideView mensagem_longa);
  // The short message; then, when out_of > 0, the this-text percentage
  // position * 100 / out_of (truncating toward zero).
  void ProgressShortMessageOutOf(WideView mensagem_curta, std::int32_t position,
                                 std::int32_t out_of);

  void RunningWords(std::int32_t value);
  void Memory();
  // Where progress is shown from now on; un-hides.
  void ShowWhere(TShellOrTool aShellOrTool);
  // Un-hides and shows time to go.
  void ShowTimeToGo();
  // The text goes into the long-message area and is shown in a warning box
  // (the controller is handed the block but posted no command). Processing
  // continues.
  void ShowError(WideView mensagem);
  // The same under the halting caption. It never ends the process: the
  // message is reported exactly like ShowError and the call returns.
  void FatalError(WideView mensagem);

  // Starts a fresh display centred on the caller's main window: stores
  // where progress is shown, brings the controller's progress window to the
  // front when the controller shows it, un-hides, switches both status-bar
  // percentages to progress bars when the tool shows progress, then clears
  // every value (ClearAll).
  void ClearAllAndShow(TPoint ACentreOfAppWindow, TShellOrTool aShellOrTool);
  // Zeroes the whole block, puts the centre in it and shows the clear. Also
  // restarts the clock that elapsed time and time to go are measured from.
  void ClearAll(TPoint ACentreOfAppWindow);
  // Stops showing: percentages to 0, the controller told to hide (6107),
  // the status bar's hint and long-message panels emptied, then hidden.
  void Hide();

  // A tool's status bar (not owned); null for none. The library itself never
  // sets one, so its updates take the controller path.
  void SetProgressStatusBar(TAdvOfficeStatusBar* ASB) { ProgressStatusBar_ = ASB; }
  TAdvOfficeStatusBar* ProgressStatusBar() const { return ProgressStatusBar_; }

  // Whether panel 0 (this text) and panel 1 (overall) show a progress bar
  // (true) or text; setting one also switches the panel's style.
  bool Using_statusbar_progress_THIS() const { return fuse_statusbar_progress_THIS_; }
  void SetUsing_statusbar_progress_THIS(bool value);
  bool Using_statusbar_progress_OVERALL() const { return fuse_statusbar_progress_OVERALL_; }
  void SetUsing_statusbar_progress_OVERALL(bool value);

  bool Hidden() const { return Hidden_; }
  void SetHidden(bool value) { Hidden_ = value; }
  TShellOrTool AtShellOrTool() const { return AtShellOrTool_; }

  // The stored values, as held in the parameter block.
  const tProgressParams& Params() const { return fparams_; }
  std::int32_t ThisPercentValue() const;
  std::int32_t OverallPercentValue() const;
  std::int32_t RunningWordsValue() const;
  WideString ShortMessage() const;
  WideString LongMessage() const;

  // Time since the last ClearAll (or since creation), in milliseconds.
  std::int64_t ElapsedMilliseconds() const;
  // Time to go estimated from the overall percentage and the elapsed time:
  // elapsed * (100 - overall) / overall; -1 while the overall percentage is
  // not in 1..100.
  std::int64_t EstimatedMillisecondsToGo() const;
  // Running words per second since the last clear; 0 before any time passed.
  double RunningWordsPerSecond() const;
  // Installs a clock (an empty function restores the steady clock).
  void SetTickSource(TProgressTickSource source);

 private:
  void ShowProgress(Byte kind);
  bool UsingStatusBar() const;
  void ShowOnStatusBar(Byte kind);
  void ShowPercentOnPanel(int panel, bool as_progress, std::int32_t value);
  void ShowMessageBox(WideView caption);
  void SetMessage(std::size_t offset, WideView text);
  std::int64_t Ticks() const;

  bool fuse_statusbar_progress_THIS_ = false;
  bool fuse_statusbar_progress_OVERALL_ = false;
  tProgressParams fparams_{};
  TAdvOfficeStatusBar* ProgressStatusBar_ = nullptr;
  bool Hidden_ = false;
  TShellOrTool AtShellOrTool_ = sotShell;
  TProgressTickSource tick_source_;
  std::int64_t started_ = 0;
};

// The one progress object, created when the library loads and freed when it
// unloads; null only after FreeProgressObject.
TProgressClass* ProgressObject();
// Replaces the progress object by a fresh one (load time; tests).
TProgressClass& RecreateProgressObject();
// Frees it (unload time): logs "quit Corvan_minimal_progress, " when logging.
void FreeProgressObject();

// Told of every update of the progress object, also while it is hidden:
// the update's kind and the object, to read the values from. The C
// interface passes a run's progress on to its caller through it. At most
// one observer is installed at a time.
using TProgressObserver = std::function<void(Byte kind, const TProgressClass& progress)>;
// Installs the observer (an empty function removes it) and answers the
// previous one.
TProgressObserver SetProgressObserver(TProgressObserver observer);

// Handler told when something should come to the front: the controller's
// progress window (its handle), or the application itself (0). No window
// exists here, so without a handler nothing happens.
using TBringToFrontHandler = std::function<void(HWND window)>;
// Installs the handler (empty removes it) and answers the previous one.
TBringToFrontHandler SetBringToFrontHandler(TBringToFrontHandler handler);
void BringToFront(HWND window);

}  // namespace cv7
