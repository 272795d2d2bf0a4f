// The platform's log line sink. Platform services (the headless dialog
// service, for one) report through PlatformLog; a host or the general
// runtime package installs a sink that writes the lines to its own log.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

using LogSink = std::function<void(WideView line)>;

// Passes one line to the installed sink. The default sink drops lines.
// Thread-safe; the sink is called outside the internal lock, so a sink may
// itself log or replace the sink.
void PlatformLog(WideView line);

// The text of the exception being handled: its what(), "unknown exception"
// for one not derived from std::exception, "no exception" outside a catch
// block.
std::string CaughtExceptionText();

// Whether `error` is a failed allocation (std::bad_alloc), or carries one
// nested inside it (std::throw_with_nested): the process ran out of memory,
// which says nothing of the input that was being read when it happened.
bool IsOutOfMemory(const std::exception_ptr& error) noexcept;

// Passes "<file>: <what_failed>: <reason>" (without "<file>: " when file is
// empty) for the exception being handled: its what(), or "unknown
// exception". Call it inside the catch block that turns a failure into
// false, so that the reason reaches the log. Never raises: a line that
// cannot be made is dropped.
void PlatformLogCaughtFailure(std::string_view what_failed, const std::filesystem::path& file = {}) noexcept;

// Installs a sink (an empty function restores the dropping default) and
// answers the previous one.
LogSink SetLogSink(LogSink sink);

}  // namespace cv7
