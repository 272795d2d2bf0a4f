#include "suite/general/logging_utilities.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <string>

#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {

bool keeping_log = false;

namespace {

// Never destroyed: a library that logs while the process ends (its unload)
// finds them intact whatever order static objects go in.
std::mutex& LogMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::filesystem::path& LogPath() {
  static auto* p = new std::filesystem::path;
  return *p;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The log is appended to as a regular file of its own: a symbolic link in
// its place is refused (a planted link would redirect the writes), so is a
// fifo or a device (opened without blocking, then refused). A new log is
// private to its user.
void Append(std::string_view bytes, bool new_line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const std::filesystem::path& path = LogPath();
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string line(bytes);
    if (new_line) line.push_back('\n');
    WriteAll(fd, line);
  }
  ::close(fd);
}

struct SinkInstaller {
  SinkInstaller() { InstallLogSink(); }
};
const SinkInstaller g_sink_installer;

}  // namespace

void SetLogFilename(const std::filesystem::path& name) {
  std::lock_guard<std::mutex> lock(LogMutex());
  LogPath() = name;
}

std::filesystem::path CurrentLogFilename() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return LogPath();
}

void AddToLogFile(WideView text, bool new_line_flag) {
  if (!keeping_log) return;
  Append(Utf16ToUtf8(text), new_line_flag);
}

void AddToLogFile(std::string_view utf8_text, bool new_line_flag) {
  if (!keeping_log) return;
  Append(utf8_text, new_line_flag);
}

void LogCaughtFailure(std::string_view where) noexcept {
  try {
    std::string what = "unknown exception";
    try {
      if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
      what = "no exception";
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::string line(where);
    line += ": ";
    line += what;
    AddToLogFile(std::string_view(line), true);
  } catch (...) {
    // Logging never disturbs the work it records.
  }
}

void InstallLogSink() {
  SetLogSink([](WideView line) { AddToLogFile(line, true); });
}

}  // namespace cv7
