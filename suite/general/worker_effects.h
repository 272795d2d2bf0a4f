// Work spread over threads inside one computation, and what a worker thread
// must leave to the thread that called the computation.
//
// A computation may read its texts on worker threads that it starts and
// joins before it returns. Everything a caller can see (log lines, the yield
// hook, progress, the current activity) happens on the caller's thread, in
// the order of the chosen texts, so that one thread and eight give the same
// bytes. A worker thread therefore runs with a sink: what it would have done
// is handed to the sink, in order, and the computation replays it on the
// caller's thread when the text's turn comes. Any thread without a sink (the
// caller's thread, a host's own threads) does everything at once.
//
// Safety rules of this unit:
//  1. A worker's sink is set by TScopedDeferredEffects for the worker's whole
//     run and never outlives it; the sink itself is not shared between
//     threads.
//  2. RunOrDefer never runs a deferred effect on the worker thread.
#pragma once

#include <cstdint>
#include <functional>

namespace cv7 {

class IDeferredEffects {
 public:
  virtual ~IDeferredEffects() = default;
  // Keeps effect to be run on the caller's thread, after the effects kept
  // before it.
  virtual void Defer(std::function<void()> effect) = 0;
};

// The calling thread's sink: null except on a worker thread.
IDeferredEffects* ThreadDeferredEffects() noexcept;

// Makes sink the calling thread's sink for the guard's life (null: none).
class TScopedDeferredEffects {
 public:
  explicit TScopedDeferredEffects(IDeferredEffects* sink) noexcept;
  ~TScopedDeferredEffects();
  TScopedDeferredEffects(const TScopedDeferredEffects&) = delete;
  TScopedDeferredEffects& operator=(const TScopedDeferredEffects&) = delete;

 private:
  IDeferredEffects* previous_;
};

// Runs effect now, or, on a worker thread, hands it to the thread's sink.
void RunOrDefer(std::function<void()> effect);

// --- how many threads --------------------------------------------------------------
// The most worker threads a computation starts.
inline constexpr std::int32_t kMaxWorkerThreads = 64;
// The [ADVANCED] "worker threads" setting: 0 (the default) as many as the
// machine has cores, 1 every text on the caller's thread, more: that many
// (at most kMaxWorkerThreads).
std::int32_t WorkerThreadsSetting() noexcept;
void SetWorkerThreadsSetting(std::int32_t threads) noexcept;
// The threads a computation uses: the environment variable CV7_WORKERS when
// it holds a number 0..kMaxWorkerThreads (for benchmarks), else the
// setting; 0 becomes the cores the process may run on (its CPU affinity).
// Under an address-space limit (`ulimit -v`, or `ulimit -d` on the private
// writable memory) no more than its room holds at 128 MiB a worker (a
// thread's stack and heap take 72 MiB of it). At least 1.
std::int32_t WorkerThreadsToUse();
// The cores this process may run on (its affinity, as taskset or a
// container's limits set it), else all the machine's: more threads than
// that only take turns on the same cores.
std::int32_t CoresToRunOn();

}  // namespace cv7
