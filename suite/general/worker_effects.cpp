#include "suite/general/worker_effects.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/large_arrays.h"

namespace cv7 {

std::int32_t CoresToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return static_cast<std::int32_t>(std::thread::hardware_concurrency());
}

namespace {

// What a worker needs of the address space besides its texts' memory: its
// stack and the general allocator's heap for its thread (64 MiB reserved),
// with room for the texts it has in flight.
constexpr std::uint64_t kAddressSpacePerWorker = std::uint64_t{128} << 20;

// The workers the address-space limits (`ulimit -v`, `ulimit -d`) leave
// room for, at least 1; without a limit, `wanted`. Past that room a
// worker's texts would fail for want of address space that one thread
// would not miss.
std::int32_t WorkersWithinTheAddressLimit(std::int32_t wanted) {
  if (wanted <= 1) return wanted;
  const std::optional<std::size_t> room = AddressSpaceRoom();
  if (!room) return wanted;
  const std::uint64_t fit = *room / kAddressSpacePerWorker;
  return static_cast<std::int32_t>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(wanted)));
}

thread_local IDeferredEffects* tls_sink = nullptr;
// As many threads as cores unless the settings say otherwise (the library
// is linked to stay loaded once loaded, so a run on workers leaves its
// statics to a later dlclose as a one-thread run does).
std::atomic<std::int32_t> g_worker_threads{0};
}  // namespace

IDeferredEffects* ThreadDeferredEffects() noexcept { return tls_sink; }

TScopedDeferredEffects::TScopedDeferredEffects(IDeferredEffects* sink) noexcept : previous_(tls_sink) {
  tls_sink = sink;
}

TScopedDeferredEffects::~TScopedDeferredEffects() { tls_sink = previous_; }

void RunOrDefer(std::function<void()> effect) {
  if (IDeferredEffects* sink = tls_sink) {
    sink->Defer(std::move(effect));
    return;
  }
  effect();
}

std::int32_t WorkerThreadsSetting() noexcept { return g_worker_threads.load(std::memory_order_relaxed); }

void SetWorkerThreadsSetting(std::int32_t threads) noexcept {
  g_worker_threads.store(std::clamp(threads, 0, kMaxWorkerThreads), std::memory_order_relaxed);
}

std::int32_t WorkerThreadsToUse() {
  std::int32_t threads = WorkerThreadsSetting();
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read only, nobody here sets the environment
  if (const char* env = std::getenv("CV7_WORKERS"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const long v = std::strtol(env, &end, 10);
    if (end != nullptr && *end == '\0' && v >= 0 && v <= kMaxWorkerThreads) threads = static_cast<std::int32_t>(v);
  }
  if (threads == 0) threads = std::min(CoresToRunOn(), kMaxWorkerThreads);
  return WorkersWithinTheAddressLimit(std::max(threads, 1));
}

}  // namespace cv7
