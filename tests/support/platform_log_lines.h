// The lines passed to the platform's log sink, kept for a test to read: for
// units below the general package, whose failures reach the program log
// only through that sink. The sink it replaced is put back when it goes.
#pragma once

#include <string>
#include <vector>

#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {

// The platform's log lines (UTF-8) while it lives.
class TPlatformLogLines {
 public:
  TPlatformLogLines() {
    before_ = SetLogSink([this](WideView line) { lines_.push_back(Utf16ToUtf8(line)); });
  }
  ~TPlatformLogLines() { SetLogSink(before_); }
  TPlatformLogLines(const TPlatformLogLines&) = delete;
  TPlatformLogLines& operator=(const TPlatformLogLines&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  // All lines, each ended by a line break.
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
  }

 private:
  std::vector<std::string> lines_;
  LogSink before_;
};

}  // namespace cv7
