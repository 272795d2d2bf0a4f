#include "suite/general/worker_effects.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace cv7 {

namespace {
// The cores this process may run on (its affinity, as taskset or a
// container's limits set it), else all the machine's: more threads than
// that only take turns on the same cores.
std::int32_t CoresToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return static_cast<std::int32_t>(std::thread::hardware_concurrency());
}

// What a worker needs of the address space besides its texts' memory: its
// stack and the general allocator's heap for its thread (64 MiB reserved),
// with room for the texts it has in flight.
constexpr std::uint64_t kAddressSpacePerWorker = std::uint64_t{128} << 20;

// The room a limit leaves, in bytes, when the limit is set: `used` of it
// taken already.
std::optional<std::uint64_t> RoomUnder(int resource, std::uint64_t used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// The workers the address-space limits leave room for, at least 1: that of
// the whole address space (`ulimit -v`) and that of the private writable
// memory (`ulimit -d`, which counts every mapping of the heap, the stacks
// and the large arrays); without a limit, `wanted`. Past that room a
// worker's texts would fail for want of address space that one thread
// would not miss.
std::int32_t WorkersWithinTheAddressLimit(std::int32_t wanted) {
  if (wanted <= 1) return wanted;
  // Pages of the whole mapping and of its data (writable private) part.
  unsigned long long size = 0;
  unsigned long long data = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long skip = 0;
    if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &skip, &skip, &skip, &skip, &data) != 6) size = data = 0;
    std::fclose(f);
  }
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::optional<std::uint64_t> room = RoomUnder(RLIMIT_AS, size * page);
  if (const std::optional<std::uint64_t> data_room = RoomUnder(RLIMIT_DATA, data * page))
    room = std::min(room.value_or(*data_room), *data_room);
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
