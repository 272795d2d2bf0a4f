/*
 * Routes messages for opaque window handles to one installed receiver, keeping that receiver and
 * the registered handles as process-wide state under one mutex. Posting and sending check the
 * handle and copy the receiver pointer under the lock, then call the receiver after releasing it,
 * so a receiver may itself post, register windows or install another receiver. TMessageRecorder
 * plugs into the same path and guards its records with its own mutex.
 */
#include "platform/message_bus.h"

#include <memory>
#include <unordered_set>
#include <utility>

namespace cv7 {
namespace {

struct BusState {
  std::mutex mutex;
  // Shared so that a receiver replaced by one thread stays alive until calls already running in
  // others return.
  std::shared_ptr<const MessageReceiver> receiver;
  std::unordered_set<HWND> windows;
};

BusState& Bus() {
  static BusState state;
  return state;
}


// The caller must hold the bus mutex; it is not recursive, so locking it here again would
// deadlock.
bool IsLiveLocked(HWND window) {
  if (window == 0) return false;
  return Bus().windows.empty() || Bus().windows.count(window) != 0;
}

}  // namespace

MessageReceiver SetMessageReceiver(MessageReceiver receiver) {
  auto next = receiver ? std::make_shared<const MessageReceiver>(std::move(receiver)) : nullptr;
  std::shared_ptr<const MessageReceiver> previous;
  {
    std::lock_guard<std::mutex> lock(Bus().mutex);
    previous = std::exchange(Bus().receiver, std::move(next));
  }
  return previous ? *previous : MessageReceiver();
}

bool PostMessage(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<const MessageReceiver> receiver;
  {
    std::lock_guard<std::mutex> lock(Bus().mutex);
    if (!IsLiveLocked(window)) return false;
    receiver = Bus().receiver;
  }
  // Nothing is queued: the receiver runs on the calling thread before PostMessage returns, and its
  // result is discarded.
  if (receiver) (*receiver)(PostedMessage{window, message, wparam, lparam}, false);
  return true;
}

LRESULT SendMessage(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<const MessageReceiver> receiver;
  {
    std::lock_guard<std::mutex> lock(Bus().mutex);
    if (!IsLiveLocked(window)) return 0;
    receiver = Bus().receiver;
  }
  return receiver ? (*receiver)(PostedMessage{window, message, wparam, lparam}, true) : 0;
}

bool IsWindow(HWND window) {
  std::lock_guard<std::mutex> lock(Bus().mutex);
  return IsLiveLocked(window);
}

void RegisterWindow(HWND window) {
  if (window == 0) return;
  std::lock_guard<std::mutex> lock(Bus().mutex);
  Bus().windows.insert(window);
}

void UnregisterWindow(HWND window) {
  std::lock_guard<std::mutex> lock(Bus().mutex);
  Bus().windows.erase(window);
}

void ClearWindowRegistry() {
  std::lock_guard<std::mutex> lock(Bus().mutex);
  Bus().windows.clear();
}

TMessageRecorder::TMessageRecorder() {
  // The lambda keeps this object's address, which is why the class cannot be copied.
  previous_ = SetMessageReceiver([this](const PostedMessage& msg, bool sent) -> LRESULT {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(msg);
    sent_.push_back(sent);
    return sent ? send_result_ : 0;
  });
}

// Puts back the receiver found at construction, so nested recorders must be destroyed in reverse
// order.
TMessageRecorder::~TMessageRecorder() { SetMessageReceiver(std::move(previous_)); }

std::vector<PostedMessage> TMessageRecorder::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<bool> TMessageRecorder::SentFlags() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

void TMessageRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  sent_.clear();
}

std::size_t TMessageRecorder::CountOf(std::uint32_t message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& m : messages_) n += m.message == message;
  return n;
}

void TMessageRecorder::SetSendResult(LRESULT result) {
  std::lock_guard<std::mutex> lock(mutex_);
  send_result_ = result;
}

}  // namespace cv7
