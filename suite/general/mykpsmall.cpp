#include "suite/general/mykpsmall.h"

#include <deque>
#include <mutex>

namespace cv7 {

std::atomic<std::uint8_t> panic_mode{0};

namespace {
// The yield routine runs once per item of every long loop, so reading the
// hook must be cheap: it is one atomic load of a pointer to an immutable
// copy. Installed copies are kept for the life of the process (hooks are
// installed a handful of times), so a reader never sees a freed copy.
std::mutex g_install_mutex;
std::deque<AYieldProcessProc>& InstalledHooks() {
  static std::deque<AYieldProcessProc> hooks;
  return hooks;
}
}  // namespace

namespace yield_detail {
std::atomic<const AYieldProcessProc*> current_hook{nullptr};
}  // namespace yield_detail

namespace {
auto& g_hook = yield_detail::current_hook;
}  // namespace

void StopProcessing() { panic_mode.store(2); }

void RaisePanicMode() {
  std::uint8_t level = panic_mode.load();
  while (level < 3 &&
         !panic_mode.compare_exchange_weak(level, static_cast<std::uint8_t>(level + 1))) {
  }
}

AYieldProcessProc SetYieldProcessProc(AYieldProcessProc hook) {
  std::lock_guard<std::mutex> lock(g_install_mutex);
  const AYieldProcessProc* current = g_hook.load();
  AYieldProcessProc previous = current ? *current : AYieldProcessProc{};
  if (hook.code == nullptr) {
    g_hook.store(nullptr);
  } else {
    InstalledHooks().push_back(hook);
    g_hook.store(&InstalledHooks().back());
  }
  return previous;
}

AYieldProcessProc GetYieldProcessProc() {
  const AYieldProcessProc* current = g_hook.load();
  return current ? *current : AYieldProcessProc{};
}

namespace yield_detail {
void RunHook(const AYieldProcessProc* hook) { hook->code(hook->data); }
}  // namespace yield_detail

}  // namespace cv7
