// The program log of a test: logging on, into a fresh log in a private
// folder, while the object lives; the log's name and switch it replaced are
// put back when it goes.
#pragma once

#include <filesystem>
#include <string>

#include "suite/general/logging_utilities.h"
#include "tests/support/test_folder.h"

namespace cv7 {

// Logging on, into a fresh program log of its own, while it lives.
class TProgramLogCapture {
 public:
  TProgramLogCapture() : was_keeping_(keeping_log), was_file_(CurrentLogFilename()) {
    keeping_log = true;
    SetLogFilename(folder_ / "program.log");
  }
  ~TProgramLogCapture() {
    keeping_log = was_keeping_;
    SetLogFilename(was_file_);
  }
  TProgramLogCapture(const TProgramLogCapture&) = delete;
  TProgramLogCapture& operator=(const TProgramLogCapture&) = delete;

  // The whole log so far (its first line included).
  std::string Text() const { return ReadTestFileText(folder_ / "program.log"); }

 private:
  TestFolder folder_{"program-log"};
  bool was_keeping_;
  std::filesystem::path was_file_;
};

}  // namespace cv7
