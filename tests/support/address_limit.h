// Tests that run work under an address-space limit (RLIMIT_AS, as
// `ulimit -v` sets it), each in a child process that alone takes the limit.
// The sanitizers reserve shadow memory far beyond any such limit: under
// them CV7_TEST_SANITIZER is defined, and those tests skip.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/support/peak_memory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CV7_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CV7_TEST_SANITIZER 1
#endif
#endif

namespace cv7::test {

// Sets this process's limit on its whole address space (RLIMIT_AS, as
// `ulimit -v`), or with RLIMIT_DATA on its private writable mappings (as
// `ulimit -d`), to what it has mapped of it now and room_mib MiB more: the
// soft limit, which may be set again. False when the system refuses.
inline bool LimitAddressSpaceTo(std::size_t room_mib, int resource = RLIMIT_AS) {
  const long mapped_kib = StatusKb(resource == RLIMIT_DATA ? "VmData:" : "VmSize:");
  rlimit limit{};
  if (mapped_kib < 0 || ::getrlimit(resource, &limit) != 0) return false;
  limit.rlim_cur = (static_cast<rlim_t>(mapped_kib) << 10) + (static_cast<rlim_t>(room_mib) << 20);
  return ::setrlimit(resource, &limit) == 0;
}

// For each count of workers, runs `run(workers)` in a child process that
// alone takes an address-space limit of room_mib beyond what it has mapped,
// and expects the child to exit with run's answer 0 (2: the limit could not
// be set).
template <typename Run>
void ExpectEachRunWithinALimit(std::size_t room_mib, std::initializer_list<int> workers, const Run& run) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int w : workers) {
    SCOPED_TRACE(w);
    const auto within_the_limit = [&] { return LimitAddressSpaceTo(room_mib) ? run(w) : 2; };
    EXPECT_EXIT(std::_Exit(within_the_limit()), ::testing::ExitedWithCode(0), "");
  }
}

// The exit status of a child whose run over `text` ran out of memory: 0
// when the run answered false and its log blames the memory ("There was
// not enough memory to <verb> <text>") and not the text ("<name> could not
// be read"), else 1. Prints what it found, for the parent's report.
inline int FailedForWantOfMemory(bool answered_false, const std::string& log, const char* verb,
                                 const std::filesystem::path& text) {
  const bool memory =
      log.find(std::string("There was not enough memory to ") + verb + " " + text.string()) != std::string::npos;
  const bool unreadable = log.find(text.filename().string() + " could not be read") != std::string::npos;
  std::fprintf(stderr, "answered %s; memory %s, unreadable %s\n", answered_false ? "false" : "true",
               memory ? "logged" : "not logged", unreadable ? "logged" : "not logged");
  return answered_false && memory && !unreadable ? 0 : 1;
}

}  // namespace cv7::test
