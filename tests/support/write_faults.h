// Write faults injected below the library, for the no-loss tests of every
// kind of saved file.
//
// The library saves through POSIX writes (write, pwrite), through stdio
// (the archiver and the compound-document writer) and puts files in place
// with rename. The test programs that link cv7_write_faults have those calls
// go through this unit first (it is loaded before the C library, so its
// definitions win), which counts and, when asked, fails them: only writes to
// regular files inside the watched folder and renames from or into it, so
// the program log, the test's own output and other files are never touched.
//
// Rules of this unit:
// 1. Nothing is counted or failed unless a TWriteFaults object lives; one at
//    a time.
// 2. A byte fault lets exactly the budget through: a write that crosses it
//    is cut there (stdio writes fail whole), every later write fails with
//    ENOSPC, as on a full disk.
// 3. A rename fault fails the n-th rename (1-based) with EIO and no other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace cv7 {

struct TWriteFaultCounts {
  std::int64_t bytes = 0;    // written to files inside the folder
  std::int32_t renames = 0;  // from or into the folder
  bool fired = false;        // a fault was injected
};

class TWriteFaults {
 public:
  static constexpr std::int64_t kNoByteFault = std::numeric_limits<std::int64_t>::max();

  explicit TWriteFaults(const std::filesystem::path& folder, std::int64_t byte_budget = kNoByteFault,
                        std::int32_t failing_rename = 0);
  ~TWriteFaults();
  TWriteFaults(const TWriteFaults&) = delete;
  TWriteFaults& operator=(const TWriteFaults&) = delete;

  TWriteFaultCounts Counts() const;
};

// The no-loss loop of one saver. target must hold the user's old file, made
// by the caller; save writes a different content over it and answers
// whether it did. A clean run is measured first (it must succeed and change
// the file, and every byte of the new file must have passed this unit). Then
// the old file is put back and save is run with the write failing at byte
// 0, k, 2k, ... (k chosen for about `runs` runs) and with each of its renames
// failing in turn: every run must answer false, leave the old file
// byte-identical and leave nothing new in the folder. When logged is not
// empty, the program log (kept in a folder of its own while the loop runs)
// must hold it after every failed run. prepare, when given, runs before
// each save, unwatched (for savers that use up what they save). Answers the
// clean run's counts.
struct TWriteFaultLoop {
  int runs = 120;
  std::string logged;
  std::function<void()> prepare;
};
TWriteFaultCounts ExpectEveryWriteFaultKeepsTheOldFile(const std::filesystem::path& target,
                                                       const std::function<bool()>& save,
                                                       const TWriteFaultLoop& loop = {});

}  // namespace cv7
