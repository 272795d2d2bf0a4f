#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "suite/general/worker_effects.h"
#include "tests/support/address_limit.h"

namespace cv7 {
namespace {

// The setting's 0 means the cores the process may run on: a thread held to
// one core (taskset, a container's limit) gets one thread, not the
// machine's count.
TEST(WorkerThreadsTest, NoneChosenMeansTheCoresTheThreadMayRunOn) {
  const char* env = std::getenv("CV7_WORKERS");
  const std::string saved_env = env != nullptr ? env : "";
  ::unsetenv("CV7_WORKERS");
  const std::int32_t saved = WorkerThreadsSetting();
  SetWorkerThreadsSetting(0);
  std::int32_t on_one_core = -1;
  std::int32_t on_two_cores = -1;
  std::thread([&] {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1;
    int second = -1;
    for (int c = 0; c < CPU_SETSIZE && second < 0; ++c)
      if (CPU_ISSET(c, &all)) (first < 0 ? first : second) = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    on_one_core = WorkerThreadsToUse();
    if (second >= 0) {
      CPU_SET(second, &one);
      ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
      on_two_cores = WorkerThreadsToUse();
    }
  }).join();
  SetWorkerThreadsSetting(saved);
  if (!saved_env.empty()) ::setenv("CV7_WORKERS", saved_env.c_str(), 1);
  EXPECT_EQ(on_one_core, 1);
  if (on_two_cores != -1) {
    EXPECT_EQ(on_two_cores, 2);
  }
}

// Under an address-space limit (`ulimit -v`, or `ulimit -d` on the private
// writable mappings) a computation starts no more workers than the room
// left holds at 128 MiB a worker (stack, heap and texts in flight), and
// always one. In child processes, which alone take the limits.
TEST(WorkerThreadsTest, AnAddressSpaceLimitLeavesTheWorkersItsRoomHolds) {
#ifdef CV7_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizers' shadow memory lies beyond any address-space limit";
#else
  const char* env = std::getenv("CV7_WORKERS");
  const std::string saved_env = env != nullptr ? env : "";
  ::unsetenv("CV7_WORKERS");
  const std::int32_t saved = WorkerThreadsSetting();
  SetWorkerThreadsSetting(8);
  // The whole address space's limit, then (in another child) that of the
  // private writable mappings.
  const auto workers_under_limits = [](int resource) {
    const auto with_room = [resource](std::size_t mib) {
      return test::LimitAddressSpaceTo(mib, resource) ? WorkerThreadsToUse() : -1;
    };
    const bool ok = with_room(64) == 1 && with_room(300) == 2 && with_room(3000) == 8;
    return ok ? 0 : 1;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(workers_under_limits(RLIMIT_AS)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(workers_under_limits(RLIMIT_DATA)), ::testing::ExitedWithCode(0), "");
  SetWorkerThreadsSetting(saved);
  if (!saved_env.empty()) ::setenv("CV7_WORKERS", saved_env.c_str(), 1);
#endif
}

}  // namespace
}  // namespace cv7
