// Running /usr/bin/python3 from a test to let a peer library (xlrd,
// msoffcrypto-tool) read what the library wrote; a test skips itself when
// the module is missing.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace cv7::test {

using cv7::TestFolder;

struct PythonRun {
  bool ran = false;
  int status = -1;
  std::string out;
  bool Succeeded() const { return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// /usr/bin/python3 -c script args..., its standard output gathered.
inline PythonRun RunPython3(const std::string& script, const std::vector<std::string>& args) {
  PythonRun result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"),
                               const_cast<char*>(script.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  ::waitpid(pid, &result.status, 0);
  result.ran = true;
  return result;
}

// /usr/bin/python3 running the script file with args.
inline PythonRun RunPython3File(const std::string& script_path, const std::vector<std::string>& args) {
  std::vector<std::string> all = {script_path};
  all.insert(all.end(), args.begin(), args.end());
  return RunPython3("import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')",
                    all);
}

inline bool Python3Has(const std::string& module) {
  if (::access("/usr/bin/python3", X_OK) != 0) return false;
  return RunPython3("import " + module, {}).Succeeded();
}

// The file name in the test's folder, holding bytes.
inline std::filesystem::path WritePeerFile(const TestFolder& folder, const std::vector<std::uint8_t>& bytes,
                                           const std::string& name) {
  const std::filesystem::path path = folder / name;
  WriteTestFile(path, std::span<const std::uint8_t>(bytes));
  return path;
}

}  // namespace cv7::test
