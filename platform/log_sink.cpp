#include "platform/log_sink.h"

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/unicode.h"

namespace cv7 {
namespace {

// The sink is held through a shared pointer so a line can be passed outside
// the lock while another thread replaces the sink.
struct SinkState {
  std::mutex mutex;
  std::shared_ptr<const LogSink> sink;
};

SinkState& State() {
  static SinkState state;
  return state;
}

}  // namespace

void PlatformLog(WideView line) {
  std::shared_ptr<const LogSink> sink;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    sink = State().sink;
  }
  if (sink && *sink) (*sink)(line);
}

std::string CaughtExceptionText() {
  const std::exception_ptr error = std::current_exception();
  if (!error) return "no exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

bool IsOutOfMemory(const std::exception_ptr& error) noexcept {
  std::exception_ptr e = error;
  // Nestings are a few deep at most; the bound keeps a cycle from hanging.
  for (int depth = 0; e && depth < 16; ++depth) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      return true;
    } catch (const std::nested_exception& nested) {
      e = nested.nested_ptr();
    } catch (...) {
      return false;
    }
  }
  return false;
}

void PlatformLogCaughtFailure(std::string_view what_failed, const std::filesystem::path& file) noexcept {
  try {
    std::string line = file.empty() ? std::string() : file.string() + ": ";
    line.append(what_failed).append(": ").append(CaughtExceptionText());
    PlatformLog(Utf8ToUtf16(line));
  } catch (...) {
    // Logging never disturbs the work it records.
  }
}

LogSink SetLogSink(LogSink sink) {
  auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  std::shared_ptr<const LogSink> previous;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    previous = std::exchange(State().sink, std::move(next));
  }
  return previous ? *previous : LogSink();
}

}  // namespace cv7
