// The process-wide message bus standing in for posted window messages.
// Windows do not exist here: a window handle is an opaque integer. Code that
// would post a message to a window calls PostMessage / SendMessage; a host
// installs a receiver that delivers them, and tests record what was posted.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <mutex>

#include "platform/base_types.h"

namespace cv7 {

using LRESULT = std::intptr_t;

constexpr std::uint32_t WM_USER = 0x0400;

struct PostedMessage {
  HWND window = 0;
  std::uint32_t message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;

  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// The receiver sees each message with sent = true for SendMessage and false
// for PostMessage; the answer matters only for SendMessage.
using MessageReceiver = std::function<LRESULT(const PostedMessage& msg, bool sent)>;

// Installs a receiver (an empty function removes it) and answers the previous
// one. Thread-safe; receivers are called outside the bus lock.
MessageReceiver SetMessageReceiver(MessageReceiver receiver);

// Posts a message. Answers false when window is 0 or not live (see IsWindow);
// otherwise hands the message to the receiver and answers true. With no
// receiver installed the message is dropped and the answer is still true,
// as posting to a live window with nobody pumping messages succeeds.
bool PostMessage(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// Delivers a message synchronously and answers the receiver's result; 0 when
// window is 0, not live, or no receiver is installed.
LRESULT SendMessage(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// Live-handle registry. Until a host registers a first handle, every non-zero
// handle counts as live; once any handle is registered, only registered
// handles are live. 0 is never live.
bool IsWindow(HWND window);
void RegisterWindow(HWND window);
void UnregisterWindow(HWND window);
// Forgets every registered handle (back to "every non-zero handle is live").
void ClearWindowRegistry();

// Test helper: installs itself as the receiver for its lifetime (restoring
// the previous receiver on destruction) and keeps every message in order.
// SendMessage answers `send_result` (0 unless set).
class TMessageRecorder {
 public:
  TMessageRecorder();
  ~TMessageRecorder();
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  std::vector<PostedMessage> Messages() const;
  // The messages that came through SendMessage (true) or PostMessage (false),
  // parallel to Messages().
  std::vector<bool> SentFlags() const;
  void Clear();
  std::size_t CountOf(std::uint32_t message) const;
  void SetSendResult(LRESULT result);

 private:
  mutable std::mutex mutex_;
  std::vector<PostedMessage> messages_;
  std::vector<bool> sent_;
  LRESULT send_result_ = 0;
  MessageReceiver previous_;
};

}  // namespace cv7
