// The program log: a UTF-8 text file that lines are appended to while
// logging is on. The file is written only as a regular file of its own
// (never through a symbolic link, never a fifo or device); a new log is
// made readable by its user only.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

class TStream;

// Logging is on. Entries are written only while this is set and a log file
// name has been given.
extern bool keeping_log;

// The log file; an empty name turns writing off.
void SetLogFilename(const std::filesystem::path& name);
std::filesystem::path CurrentLogFilename();

// Appends text to the log. With new_line_flag true the entry ends its line;
// with false no line break follows, so the next entry continues the same
// line ("***" then "Failed to save" gives "***Failed to save"). Nothing is
// written while keeping_log is off. Failures to write are ignored: logging
// never disturbs the work it records.
void AddToLogFile(WideView text, bool new_line_flag = true);
void AddToLogFile(std::string_view utf8_text, bool new_line_flag = true);

// Writes "<where>: <reason>" to the log for the exception being handled
// (its what(), or "unknown exception"). Call it inside a catch block, where
// a failure is turned into false, so that the reason is not lost. Never
// raises.
void LogCaughtFailure(std::string_view where) noexcept;

// Writes "<where>: <the stream's first failure>" to the log: its name, the
// field, the offset and what went wrong (TStream::FailureText). With no
// failure recorded, inside a catch block the exception's reason is written
// as LogCaughtFailure does, and elsewhere "<where>: <name>: refused". For a
// reader that refuses its input, where it gives up. Never raises.
void LogStreamFailure(std::string_view where, const TStream& stream) noexcept;

// Runs body and answers its result; an exception is logged with where
// (LogCaughtFailure) and answered as failure.
template <typename R, typename Body>
R GuardedCall(std::string_view where, R failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    LogCaughtFailure(where);
  }
  return failure;
}

// Makes the platform's log lines (dialog texts and the like) go to the
// program log. Done when the package loads; callable again after a host
// replaced the sink.
void InstallLogSink();

}  // namespace cv7
