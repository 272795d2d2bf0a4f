#include "suite/general/mykpsmall.h"

#include <time.h>

#include <deque>
#include <mutex>

#include "suite/general/worker_effects.h"

namespace cv7 {

std::atomic<std::uint8_t> panic_mode{0};

namespace {
std::atomic<std::uint64_t> g_stop_requests{0};
}  // namespace

void StopProcessing() {
  g_stop_requests.fetch_add(1);
  panic_mode.store(2);
}

void RaisePanicMode() {
  std::uint8_t level = panic_mode.load();
  while (level < 3 && !panic_mode.compare_exchange_weak(level, static_cast<std::uint8_t>(level + 1))) {
  }
}

TStopRequests::TStopRequests() : start_(g_stop_requests.load()) { panic_mode.store(0); }

bool TStopRequests::Asked() const { return g_stop_requests.load() != start_; }

namespace {

// The yield routine runs once per item of every long loop, so reading the
// hook must be cheap: it is one atomic load of a pointer to an immutable
// copy. Installed copies are kept for the life of the process (hooks are
// installed a handful of times), and their storage is never destroyed, so
// a reader never sees a freed copy, not even while static objects are
// destroyed at the process's end.
std::mutex& InstallMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::deque<yield_detail::TInstalledHook>& InstalledHooks() {
  static auto* hooks = new std::deque<yield_detail::TInstalledHook>;
  return *hooks;
}

std::int64_t CoarseMonotonicMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::atomic<TYieldClock> g_clock{&CoarseMonotonicMilliseconds};
// When the installed hook is next due (clock milliseconds); 0: at once.
std::atomic<std::int64_t> g_next_due{0};

}  // namespace

namespace yield_detail {
std::atomic<const TInstalledHook*> current_hook{nullptr};

void RunHookWhenDue(const TInstalledHook* hook) {
  // The hook belongs to the caller's thread, which keeps its rhythm while
  // the workers read.
  if (ThreadDeferredEffects() != nullptr) return;
  const std::int32_t interval = hook->proc.interval_ms;
  if (interval > 0) {
    const std::int64_t now = g_clock.load(std::memory_order_relaxed)();
    if (now < g_next_due.load(std::memory_order_relaxed)) return;
    g_next_due.store(now + interval, std::memory_order_relaxed);
  }
  hook->proc.code(hook->proc.data);
}

void RunHookNow(const TInstalledHook* hook) {
  // A worker's "a text starts" reaches the hook when the text's turn comes.
  if (IDeferredEffects* sink = ThreadDeferredEffects()) {
    sink->Defer([] { MyYieldProcessNow(); });
    return;
  }
  const std::int32_t interval = hook->proc.interval_ms;
  if (interval > 0) g_next_due.store(g_clock.load(std::memory_order_relaxed)() + interval, std::memory_order_relaxed);
  hook->proc.code(hook->proc.data);
}
}  // namespace yield_detail

AYieldProcessProc SetYieldProcessProc(AYieldProcessProc hook) {
  std::lock_guard<std::mutex> lock(InstallMutex());
  const yield_detail::TInstalledHook* current = yield_detail::current_hook.load();
  AYieldProcessProc previous = current ? current->proc : AYieldProcessProc{};
  if (hook.code == nullptr) {
    yield_detail::current_hook.store(nullptr);
  } else {
    InstalledHooks().push_back(yield_detail::TInstalledHook{hook});
    g_next_due.store(0);
    yield_detail::current_hook.store(&InstalledHooks().back());
  }
  return previous;
}

AYieldProcessProc GetYieldProcessProc() {
  const yield_detail::TInstalledHook* current = yield_detail::current_hook.load();
  return current ? current->proc : AYieldProcessProc{};
}

TYieldClock SetYieldClock(TYieldClock clock) { return g_clock.exchange(clock ? clock : &CoarseMonotonicMilliseconds); }

}  // namespace cv7
