// The one dialog service through which every dialog goes. The default is
// headless: it answers the dialog's default button at once (never blocks)
// and logs the caption and text through PlatformLog. Tests script answers
// with ScriptedDialogService; a host may install its own service.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons; the enumerator is the button's bit number in TMsgDlgButtons.
enum TMsgDlgBtn : std::uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

// A set of buttons held as a 16-bit mask (bit n = button n).
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) bits_ |= Bit(b);
  }
  static constexpr TMsgDlgButtons FromMask(std::uint16_t mask) {
    TMsgDlgButtons s;
    s.bits_ = mask & 0x0FFF;
    return s;
  }
  constexpr std::uint16_t Mask() const { return bits_; }
  constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TMsgDlgButtons& Include(TMsgDlgBtn b) { bits_ |= Bit(b); return *this; }
  constexpr TMsgDlgButtons& Exclude(TMsgDlgBtn b) { bits_ &= static_cast<std::uint16_t>(~Bit(b)); return *this; }
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  static constexpr std::uint16_t Bit(TMsgDlgBtn b) { return static_cast<std::uint16_t>(1u << b); }
  std::uint16_t bits_ = 0;
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrAll = 12;

// The modal result a button closes its dialog with: Yes 6, No 7, OK 1,
// Cancel 2, Abort 3, Retry 4, Ignore 5, Close 8, NoToAll 9, YesToAll 10,
// All 12; Help answers mrNone (it does not close a dialog).
TModalResult ModalResultOfButton(TMsgDlgBtn button);

// The print dialog's choices: which pages (all, the selection, or the
// page numbers from..to, 1-based, within min..max), which of the last two
// are offered, and the printer (see PrinterIndex in platform/ui).
enum class TPrintRange : std::uint8_t { prAllPages, prSelection, prPageNums };
struct TPrintDialogSetup {
  TPrintRange range = TPrintRange::prAllPages;
  std::int32_t from_page = 0;
  std::int32_t to_page = 0;
  std::int32_t min_page = 0;
  std::int32_t max_page = 0;
  bool page_nums_offered = false;
  bool selection_offered = false;
  std::int32_t printer_index = 0;
  friend bool operator==(const TPrintDialogSetup&, const TPrintDialogSetup&) = default;
};

struct DialogRequest {
  WideString caption;  // empty: the standard caption of the kind
  WideString text;
  TMsgDlgType kind = TMsgDlgType::mtInformation;
  TMsgDlgButtons buttons{mbOK};
  TMsgDlgBtn default_button = mbOK;
  int help_context = 0;
  int timeout_ms = 0;  // 0 or less: no time-out
  bool offers_never_show = false;
  WideString never_show_text;
  HWND owner = 0;
  // Set for the print dialog: what it opens with.
  std::optional<TPrintDialogSetup> print_setup = std::nullopt;
};

struct DialogAnswer {
  TModalResult result = mrNone;
  bool never_show_checked = false;
  bool timed_out = false;
  // What the user left in a print dialog; none: as it opened.
  std::optional<TPrintDialogSetup> print_setup = std::nullopt;
};

// The default button a dialog should use when the caller named none: the
// first of OK, Yes, Retry, Ignore, All, YesToAll, Close, No, NoToAll, Abort,
// Cancel that the set contains (mbOK for an empty set).
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  virtual DialogAnswer Show(const DialogRequest& request) = 0;
};

// The service in use (the headless default unless one was installed).
IDialogService& CurrentDialogService();
// Installs a service (nullptr restores the headless default) and answers the
// previous one (nullptr when it was the default). The caller keeps ownership.
IDialogService* SetDialogService(IDialogService* service);

// Answers ModalResultOfButton(default_button) at once and logs
// "Dialog: <caption>: <text>" through PlatformLog. A dialog with a time-out
// answers as if its default button had been pressed (it never waits).
class HeadlessDialogService : public IDialogService {
 public:
  DialogAnswer Show(const DialogRequest& request) override;
};

// Test service: installs itself for its lifetime and restores the previous
// service on destruction. Each Show records the request and answers the next
// queued answer; with the queue empty it answers the default button.
class ScriptedDialogService : public IDialogService {
 public:
  // Runs while the dialog shows (it may tick the showing dialog's clock or
  // press its Help button) and gives the answer.
  using Hook = std::function<DialogAnswer(const DialogRequest&)>;

  ScriptedDialogService();
  // Every Show records the request, then answers what hook answers; the
  // queue is not used. The hook runs outside the service's lock, so it may
  // read Requests() or show a dialog itself.
  explicit ScriptedDialogService(Hook hook);
  ~ScriptedDialogService() override;
  ScriptedDialogService(const ScriptedDialogService&) = delete;
  ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

  void QueueAnswer(DialogAnswer answer);
  void QueueAnswer(TModalResult result) { QueueAnswer(DialogAnswer{result, false, false}); }

  DialogAnswer Show(const DialogRequest& request) override;

  std::vector<DialogRequest> Requests() const;
  std::size_t PendingAnswers() const;

 private:
  mutable std::mutex mutex_;
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRequest> requests_;
  Hook hook_;
  IDialogService* previous_ = nullptr;
};

}  // namespace cv7
