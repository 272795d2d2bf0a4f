#include "suite/general/logging_utilities.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <string>

#include "platform/log_sink.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/log_entries.h"
#include "suite/general/worker_effects.h"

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

// Opens the log for appending, or answers -1. The log is written only as a
// file the library made: a new one is created exclusively (0600) and headed
// by kLogFileFirstLine; an existing one must be a regular file of the
// effective user that begins with that line, so a settings file naming some
// other file (a shell's start-up file, say) cannot make the library append
// to it. A symbolic link in its place is refused (it would redirect the
// writes), and so is a fifo or a device (opened without blocking, then
// refused).
int OpenLog(const std::filesystem::path& path) {
  constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    WriteAll(fd, kLogFileFirstLine);
    return fd;
  }
  if (fd < 0) return -1;
  struct stat st {};
  std::string head(kLogFileFirstLine.size(), '\0');
  const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                    head == kLogFileFirstLine;
  if (!ours) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Append(std::string_view bytes, bool new_line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const std::filesystem::path& path = LogPath();
  if (path.empty()) return;
  const int fd = OpenLog(path);
  if (fd < 0) return;
  std::string line = EscapedForLog(bytes);
  if (new_line) line.push_back('\n');
  WriteAll(fd, line);
  ::close(fd);
}

struct SinkInstaller {
  SinkInstaller() { InstallLogSink(); }
};
const SinkInstaller g_sink_installer;

}  // namespace

std::string EscapedForLog(std::string_view utf8_text) {
  std::string out;
  out.reserve(utf8_text.size());
  auto hex = [&out](unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
  };
  for (std::size_t i = 0; i < utf8_text.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8_text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\x";
      hex(c, 2);
      continue;
    }
    // C1 controls (U+0080..U+009F: C2 80..C2 9F), the line and paragraph
    // separators and the bidirectional controls (E2 80 A8..AE, E2 81 A6..A9),
    // which could break or disguise a line.
    if (c == 0xC2 && i + 1 < utf8_text.size()) {
      const auto n = static_cast<unsigned char>(utf8_text[i + 1]);
      if (n >= 0x80 && n <= 0x9F) {
        out += "\\u";
        hex(n, 4);
        ++i;
        continue;
      }
    }
    if (c == 0xE2 && i + 2 < utf8_text.size()) {
      const auto n1 = static_cast<unsigned char>(utf8_text[i + 1]);
      const auto n2 = static_cast<unsigned char>(utf8_text[i + 2]);
      const unsigned code = ((c & 0x0Fu) << 12) | ((n1 & 0x3Fu) << 6) | (n2 & 0x3Fu);
      if ((n1 & 0xC0) == 0x80 && (n2 & 0xC0) == 0x80 &&
          ((code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))) {
        out += "\\u";
        hex(code, 4);
        i += 2;
        continue;
      }
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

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
  AddToLogFile(std::string_view(Utf16ToUtf8(text)), new_line_flag);
}

void AddToLogFile(std::string_view utf8_text, bool new_line_flag) {
  if (!keeping_log) return;
  // A worker's lines reach the log on the caller's thread, in the order of
  // the texts.
  if (IDeferredEffects* sink = ThreadDeferredEffects()) {
    sink->Defer([line = std::string(utf8_text), new_line_flag] { Append(line, new_line_flag); });
    return;
  }
  Append(utf8_text, new_line_flag);
}

void LogCaughtFailure(std::string_view where) noexcept {
  try {
    std::string line(where);
    line += ": ";
    line += CaughtExceptionText();
    AddToLogFile(std::string_view(line), true);
  } catch (...) {
    // Logging never disturbs the work it records.
  }
}

void LogStreamFailure(std::string_view where, const TStream& stream) noexcept {
  if (!keeping_log) return;
  try {
    if (!stream.Failed() && std::current_exception()) {
      LogCaughtFailure(where);
      return;
    }
    std::string line(where);
    line += ": ";
    if (stream.Failed()) {
      line += stream.FailureText();
    } else {
      if (!stream.SourceName().empty()) line += stream.SourceName() + ": ";
      line += "refused";
    }
    AddToLogFile(std::string_view(line), true);
  } catch (...) {
    // Logging never disturbs the work it records.
  }
}

void InstallLogSink() {
  SetLogSink([](WideView line) { AddToLogFile(line, true); });
}

}  // namespace cv7
