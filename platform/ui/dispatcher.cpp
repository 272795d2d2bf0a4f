/*
 * Keeps one locked table from window handles to controls and routes bus messages through it.
 * Allocation enters the control before registering the window, and release undoes this in reverse,
 * so a window registered here has its control in the table.
 */
#include "platform/ui/dispatcher.h"

#include <mutex>
#include <unordered_map>

#include "platform/message_bus.h"
#include "platform/ui/component.h"

namespace cv7 {

namespace {

struct TDispatcherState {
  std::mutex mutex;
  std::unordered_map<HWND, TControl*> controls;
  HWND next = 0x10000;
  bool installed = false;
  MessageReceiver previous;
};

TDispatcherState& State() {
  static TDispatcherState* state = new TDispatcherState;  // outlives every control
  return *state;
}

LRESULT Deliver(const PostedMessage& msg, bool sent) {
  TDispatcherState& s = State();
  TControl* control = nullptr;
  MessageReceiver previous;
  {
    // The lock covers just the lookup. WndProc and the previous receiver run after it, since they
    // may allocate or release handles and one thread must not lock a std::mutex twice.
    std::lock_guard lock(s.mutex);
    auto it = s.controls.find(msg.window);
    if (it != s.controls.end())
      control = it->second;
    else
      previous = s.previous;
  }
  if (control) {
    TMessage message{msg.message, msg.wparam, msg.lparam, 0};
    control->WndProc(message);
    return message.Result;
  }
  return previous ? previous(msg, sent) : 0;
}

}  // namespace

HWND DispatcherAllocateHandle(TControl* control) {
  TDispatcherState& s = State();
  HWND handle = 0;
  bool install = false;
  {
    std::lock_guard lock(s.mutex);
    handle = s.next++;
    s.controls[handle] = control;
    // Tested and set under the lock, so a single caller installs Deliver.
    install = !s.installed;
    s.installed = true;
  }
  if (install) {
    MessageReceiver previous = SetMessageReceiver(Deliver);
    std::lock_guard lock(s.mutex);
    s.previous = std::move(previous);
  }
  RegisterWindow(handle);
  return handle;
}

void DispatcherReleaseHandle(HWND handle) {
  // Handles count up from 0x10000, so 0 means none.
  if (handle == 0) return;
  UnregisterWindow(handle);
  std::lock_guard lock(State().mutex);
  State().controls.erase(handle);
}

TControl* DispatcherFindControl(HWND handle) {
  std::lock_guard lock(State().mutex);
  auto it = State().controls.find(handle);
  return it == State().controls.end() ? nullptr : it->second;
}

}  // namespace cv7
