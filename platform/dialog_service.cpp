/*
 * Routes dialog requests to the installed service, or to a headless one that logs the text and
 * answers with the default button. The installed pointer is shared by the whole process and not
 * owned. A ScriptedDialogService installs itself when constructed and puts the earlier service
 * back when destroyed, so nested ones must end in reverse order of creation.
 */
#include "platform/dialog_service.h"

#include <atomic>

#include "platform/log_sink.h"

namespace cv7 {
namespace {

HeadlessDialogService& HeadlessDefault() {
  static HeadlessDialogService service;
  return service;
}

// Null stands for the headless default.
std::atomic<IDialogService*>& Installed() {
  static std::atomic<IDialogService*> service{nullptr};
  return service;
}

WideView StandardCaption(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning: return u"Warning";
    case TMsgDlgType::mtError: return u"Error";
    case TMsgDlgType::mtInformation: return u"Information";
    case TMsgDlgType::mtConfirmation: return u"Confirm";
    case TMsgDlgType::mtCustom: break;
  }
  return u"";
}

// The result a dialog closes with when nobody presses anything: the default
// button's, or (when that is Help, which never closes a dialog) the first
// closing button of the set.
TModalResult DefaultResult(const DialogRequest& request) {
  TModalResult r = ModalResultOfButton(request.default_button);
  // DefaultButtonOf never returns mbHelp, so this always yields a closing result, even mrOk for a
  // set holding only Help.
  if (r == mrNone) r = ModalResultOfButton(DefaultButtonOf(request.buttons));
  return r;
}

}  // namespace

TModalResult ModalResultOfButton(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
  }
  return mrNone;
}

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons) {
  // The order here decides, not the order in the set: Yes, No and Cancel give mbYes. Help is left
  // out, and a set without any of these falls back to mbOK.
  static constexpr TMsgDlgBtn kOrder[] = {mbOK,  mbYes,     mbRetry, mbIgnore, mbAll,   mbYesToAll,
                                          mbClose, mbNo, mbNoToAll, mbAbort, mbCancel};
  for (TMsgDlgBtn b : kOrder)
    if (buttons.Contains(b)) return b;
  return mbOK;
}

IDialogService& CurrentDialogService() {
  // Acquire pairs with the exchange in SetDialogService, so another thread sees the service as it
  // was before being installed.
  IDialogService* s = Installed().load(std::memory_order_acquire);
  return s ? *s : HeadlessDefault();
}

IDialogService* SetDialogService(IDialogService* service) {
  // Stored as null, so the returned previous service is null whenever the default was active;
  // passing that null back restores it.
  if (service == &HeadlessDefault()) service = nullptr;
  return Installed().exchange(service, std::memory_order_acq_rel);
}

DialogAnswer HeadlessDialogService::Show(const DialogRequest& request) {
  WideString line = u"Dialog: ";
  line += request.caption.empty() ? WideString(StandardCaption(request.kind)) : request.caption;
  line += u": ";
  line += request.text;
  PlatformLog(line);
  return DialogAnswer{DefaultResult(request), false, false};
}

ScriptedDialogService::ScriptedDialogService() { previous_ = SetDialogService(this); }

// hook_ is set before the object is installed, so a dialog shown at once already finds it.
ScriptedDialogService::ScriptedDialogService(Hook hook) : hook_(std::move(hook)) { previous_ = SetDialogService(this); }

ScriptedDialogService::~ScriptedDialogService() { SetDialogService(previous_); }

void ScriptedDialogService::QueueAnswer(DialogAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

DialogAnswer ScriptedDialogService::Show(const DialogRequest& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    // A hook takes precedence and leaves queued answers unused; without one they are given out
    // first in, first out.
    if (!hook_) {
      if (answers_.empty()) return DialogAnswer{DefaultResult(request), false, false};
      DialogAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
  }
  // Called after the lock is released, so the hook may itself queue answers, read Requests or show
  // another dialog without deadlock.
  return hook_(request);
}

std::vector<DialogRequest> ScriptedDialogService::Requests() const {
  // The copy is made under the lock and stays valid while other threads add requests.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t ScriptedDialogService::PendingAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_.size();
}

}  // namespace cv7
