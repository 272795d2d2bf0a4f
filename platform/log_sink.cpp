#include "platform/log_sink.h"

#include <memory>
#include <mutex>
#include <utility>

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
