// The shared stop level and the yield routine that every long loop calls
// once per item.
#pragma once

#include <atomic>
#include <cstdint>

namespace cv7 {

// The shared stop level: 0 runs on; StopProcessing stores 2; Escape in a
// result grid raises it by one up to 3. Computations set it to 0 when they
// start; loops stop at 2 or more (some at 1 or more).
extern std::atomic<std::uint8_t> panic_mode;

// Asks every running computation to stop (level 2). Safe from any thread and
// from inside a callback.
void StopProcessing();

// Raises the stop level by one, to at most 3 (Escape in a result grid).
void RaisePanicMode();

// The host's yield hook: a code pointer and the data pointer it is called
// with. A null code pointer means no hook.
struct AYieldProcessProc {
  void (*code)(void* data) = nullptr;
  void* data = nullptr;
};

// Installs the yield hook (a null code pointer removes it) and answers the
// previous one.
AYieldProcessProc SetYieldProcessProc(AYieldProcessProc hook);
AYieldProcessProc GetYieldProcessProc();

namespace yield_detail {
// The installed hook (an immutable copy that lives for the whole process),
// or null when none is set.
extern std::atomic<const AYieldProcessProc*> current_hook;
// Runs a hook read from current_hook.
void RunHook(const AYieldProcessProc* hook);
}  // namespace yield_detail

// Called once per item of every long loop: runs the yield hook when one is
// set. There is no message queue here, so nothing else happens. The check
// is inline so that a loop without a hook pays one load per item.
inline void MyYieldProcess() {
  const AYieldProcessProc* current = yield_detail::current_hook.load(std::memory_order_acquire);
  if (current != nullptr) [[unlikely]] yield_detail::RunHook(current);
}

}  // namespace cv7
