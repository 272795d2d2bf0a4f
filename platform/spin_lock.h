// A lock for the few instructions of a pool's bookkeeping (TFixedSizePool,
// TTextBlockStore): taking and releasing it is one atomic exchange and one
// store, inline, where a mutex costs two calls into the C library and two
// atomic operations, for each of the millions of rows a large list makes.
// A thread that finds it held yields until it is free, so a holder that
// waits on the system (a new block) costs the others no busy core.
#pragma once

#include <sched.h>

#include <atomic>

namespace cv7 {

class TSpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) sched_yield();
  }
  bool try_lock() noexcept {
    return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace cv7
