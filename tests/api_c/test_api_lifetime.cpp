// The library's unload as a caller meets it: a program that computes with a
// yield callback installed and ends without freeing anything must exit
// cleanly, whether it is a C program or a Python ctypes script (whose
// callback is gone before the library unloads). Each runs as a child
// process, so that its end is the thing tested.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_loader.h"

extern char** environ;

// Clang says so through __has_feature rather than __SANITIZE_ADDRESS__ or
// __SANITIZE_THREAD__.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CV7_CLANG_SANITIZER 1
#endif
#endif
#ifndef CV7_CLANG_SANITIZER
#define CV7_CLANG_SANITIZER 0
#endif

namespace {

namespace fs = std::filesystem;

struct ChildResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

// The sanitizer runtime this test program runs with, if any: a child that is
// not built with it (the Python interpreter) needs it preloaded to load the
// library.
std::string SanitizerRuntime() {
  std::string found;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const char* name = info->dlpi_name;
        if (name && std::strstr(name, "libasan.so")) *static_cast<std::string*>(data) = name;
        return 0;
      },
      &found);
  return found;
}

ChildResult RunChild(const std::vector<std::string>& args, const fs::path& output, bool preload_sanitizer) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  if (preload_sanitizer) {
    const std::string runtime = SanitizerRuntime();
    if (!runtime.empty()) {
      env_strings.push_back("LD_PRELOAD=" + runtime);
      // The interpreter keeps memory to its end on purpose.
      env_strings.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
  }
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_strings = args;
  std::vector<char*> argv;
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ChildResult result;
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) result.status = status;
  std::ifstream in(output, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

std::string Describe(const ChildResult& r) {
  if (r.status < 0) return "not run";
  if (WIFSIGNALED(r.status)) return "killed by signal " + std::to_string(WTERMSIG(r.status)) + "\n" + r.output;
  return "exit status " + std::to_string(WEXITSTATUS(r.status)) + "\n" + r.output;
}

class ApiLifetimeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The sandbox's folders are in this process's environment, which the
    // child inherits.
    dir_ = cv7test::ApiLibrary::Sandbox() / ("lifetime_" + std::string(GetParam()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_P(ApiLifetimeTest, ACProgramEndingWithoutFreeingExitsCleanly) {
  const ChildResult r = RunChild({CV7_EXIT_CHILD, CV7_API_LIBRARY, dir_.string(), GetParam()}, dir_ / "out.txt", false);
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << Describe(r);
}

TEST_P(ApiLifetimeTest, APythonScriptEndingWithoutFreeingExitsCleanly) {
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) GTEST_SKIP() << "no " << python;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || CV7_CLANG_SANITIZER
  // An interpreter built without the sanitizer cannot load a sanitized library.
  GTEST_SKIP() << "not under a sanitizer";
#endif
  const ChildResult r =
      RunChild({python, CV7_EXIT_SCRIPT, CV7_API_LIBRARY, dir_.string(), GetParam()}, dir_ / "out.txt", true);
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(AfterComputing, ApiLifetimeTest, ::testing::Values("wordlist", "keywords", "concordance"));

}  // namespace
