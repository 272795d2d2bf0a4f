// The shared stop level and the yield routine that every long loop calls
// once per item.
//
// A yield hook may ask to be called at most once per interval of work (the C
// interface's caller asks for 10 ms: a hook per token would cost more than
// the counting). The routine then reads a cheap clock only while such a hook
// is installed; a loop without a hook pays one load per item. The clock can
// be replaced (tests).
#pragma once

#include <atomic>
#include <cstdint>

namespace cv7 {

// The shared stop level: 0 runs on; StopProcessing stores 2; Escape in a
// result grid raises it by one up to 3. Loops stop at 2 or more (some at 1
// or more).
extern std::atomic<std::uint8_t> panic_mode;

// Asks every running computation to stop (level 2). Safe from any thread and
// from inside a callback. Every call is also counted (TStopRequests).
void StopProcessing();

// Raises the stop level by one, to at most 3 (Escape in a result grid).
void RaisePanicMode();

// A computation's hold on the stop level. Made on entry to a computation,
// before any work: it sets the level to 0 and notes the stop requests so far.
// Asked() then answers whether a stop was asked for since, even when a step
// of the computation set the level back to 0 meanwhile, so a stop is never
// lost.
class TStopRequests {
 public:
  TStopRequests();
  bool Asked() const;

 private:
  std::uint64_t start_;
};

// The host's yield hook: a code pointer and the data pointer it is called
// with. A null code pointer means no hook. interval_ms > 0 asks the yield
// routine to call it at most once per that many milliseconds (MyYieldProcess);
// 0 calls it every time.
struct AYieldProcessProc {
  void (*code)(void* data) = nullptr;
  void* data = nullptr;
  std::int32_t interval_ms = 0;
};

// Installs the yield hook (a null code pointer removes it) and answers the
// previous one. A new hook is due at its first call.
AYieldProcessProc SetYieldProcessProc(AYieldProcessProc hook);
AYieldProcessProc GetYieldProcessProc();

// The clock an interval is measured by: milliseconds of a monotonic clock.
// The default reads CLOCK_MONOTONIC_COARSE (a few nanoseconds a read, a few
// milliseconds of resolution). Installing null restores it; the previous
// clock is answered.
using TYieldClock = std::int64_t (*)();
TYieldClock SetYieldClock(TYieldClock clock);

namespace yield_detail {
struct TInstalledHook {
  AYieldProcessProc proc;
};
// The installed hook (an immutable copy that is never freed, so a reader
// holding it stays safe even while the process ends), or null when none.
extern std::atomic<const TInstalledHook*> current_hook;
// Runs the hook when its interval has passed since it last ran.
void RunHookWhenDue(const TInstalledHook* hook);
// Runs the hook and starts its interval afresh.
void RunHookNow(const TInstalledHook* hook);
}  // namespace yield_detail

// Called once per item of every long loop: runs the yield hook when one is
// set and its interval has passed. There is no message queue here, so
// nothing else happens.
inline void MyYieldProcess() {
  const yield_detail::TInstalledHook* current = yield_detail::current_hook.load(std::memory_order_acquire);
  if (current != nullptr) [[unlikely]] yield_detail::RunHookWhenDue(current);
}

// Called where a new piece of work starts (each text): runs the yield hook
// whatever its interval, so a host hears of every text and can stop before
// it is read.
inline void MyYieldProcessNow() {
  const yield_detail::TInstalledHook* current = yield_detail::current_hook.load(std::memory_order_acquire);
  if (current != nullptr) yield_detail::RunHookNow(current);
}

}  // namespace cv7
