#include "suite/general/logging_utilities.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {

bool keeping_log = false;

namespace {

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& LogPath() {
  static std::filesystem::path p;
  return p;
}

void Append(std::string_view bytes, bool new_line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const std::filesystem::path& path = LogPath();
  if (path.empty()) return;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (new_line) std::fputc('\n', f);
  std::fclose(f);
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
