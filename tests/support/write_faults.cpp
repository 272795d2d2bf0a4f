/*
 * Counts and fails the test program's file writes and renames by defining those calls itself and
 * passing permitted ones on to the next definition. A TWriteFaults object fills the shared g_state
 * and then arms it; the interposed calls look at the armed flag first and take g_mutex before they
 * touch that state. The no-loss loop makes one unlimited run to learn how many bytes and renames a
 * save takes, then picks its faults from those counts.
 */
#include "tests/support/write_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include "suite/general/logging_utilities.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

struct TFaultState {
  std::string folder;  // with a trailing '/'
  std::int64_t budget = TWriteFaults::kNoByteFault;
  std::int32_t failing_rename = 0;
  TWriteFaultCounts counts;
  // The last file asked about and the answer (its name is looked up once).
  dev_t last_dev = 0;
  ino_t last_ino = 0;
  bool last_inside = false;
};

// Read before g_mutex is taken, so that calls made while nothing is watched pass on without
// locking. The release store that sets it pairs with the acquire loads in the calls.
std::atomic<bool> g_armed{false};
std::mutex g_mutex;
TFaultState g_state;

// RTLD_NEXT skips this object's own definition and finds the next one in load order; calling the
// function by its plain name would come back here without end.
template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The trailing '/' keeps neighbours out: with /t/a/ watched, /t/a/x is inside, /t/ab/x is not, and
// neither is the folder itself.
bool Inside(std::string_view path) { return path.size() > g_state.folder.size() && path.starts_with(g_state.folder); }

// The caller must hold g_mutex, since the remembered file is read and replaced here. A descriptor
// carries no name, so its link under /proc/self/fd supplies one.
bool WatchedDescriptor(int fd) {
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_ino == g_state.last_ino && st.st_dev == g_state.last_dev) return g_state.last_inside;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  g_state.last_dev = st.st_dev;
  g_state.last_ino = st.st_ino;
  g_state.last_inside = n > 0 && Inside(std::string_view(target, static_cast<std::size_t>(n)));
  return g_state.last_inside;
}

// Works on the text alone, without resolving links, so a rename's target need not exist yet. If
// the path cannot be made absolute, it is returned as it came.
std::string Absolute(const char* path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? std::string(path) : p.lexically_normal().string();
}

// How many of n bytes a write to fd may take: n when nothing stands in the
// way, fewer when the budget ends inside it, -1 when it must fail.
std::int64_t Allowed(int fd, std::int64_t n) {
  if (!g_armed.load(std::memory_order_acquire)) return n;
  std::lock_guard lock(g_mutex);
  if (!WatchedDescriptor(fd)) return n;
  // With a budget of 100 and 80 bytes counted, a write of 30 gets the 20 left; the next try for
  // the other 10 finds 0 left and gets -1. An empty write still passes.
  const std::int64_t left = g_state.budget - g_state.counts.bytes;
  if (left <= 0 && n > 0) {
    g_state.counts.fired = true;
    return -1;
  }
  const std::int64_t take = std::min(n, left);
  g_state.counts.bytes += take;
  if (take < n) g_state.counts.fired = true;
  return take;
}

bool RenameFails(const char* from, const char* to) {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_mutex);
  if (!Inside(Absolute(from)) && !Inside(Absolute(to))) return false;
  // Counted before the comparison, so the first rename is 1 and a failing_rename of 0 matches
  // none. A failed rename stays in the count, so a retry has the next number.
  ++g_state.counts.renames;
  if (g_state.counts.renames != g_state.failing_rename) return false;
  g_state.counts.fired = true;
  return true;
}

}  // namespace

TWriteFaults::TWriteFaults(const std::filesystem::path& folder, std::int64_t byte_budget, std::int32_t failing_rename) {
  std::lock_guard lock(g_mutex);
  g_state = TFaultState{};
  // The links under /proc/self/fd give names with symbolic links resolved, so the folder must be
  // resolved too or writes reached through a link would not match.
  g_state.folder = std::filesystem::weakly_canonical(folder).string() + "/";
  g_state.budget = byte_budget;
  g_state.failing_rename = failing_rename;
  g_armed.store(true, std::memory_order_release);
}

TWriteFaults::~TWriteFaults() { g_armed.store(false, std::memory_order_release); }

TWriteFaultCounts TWriteFaults::Counts() const {
  std::lock_guard lock(g_mutex);
  return g_state.counts;
}

namespace {

std::set<std::filesystem::path> FolderNames(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    names.insert(it->path());
  return names;
}

// The program log goes to a folder of its own while the loop runs, so that
// each failed run's reason can be read and no fault reaches it.
class TLogCapture {
 public:
  explicit TLogCapture(bool on) : on_(on) {
    if (!on_) return;
    folder_ = std::make_unique<TestFolder>("fault-log");
    was_keeping_ = keeping_log;
    was_file_ = CurrentLogFilename();
    keeping_log = true;
    SetLogFilename(*folder_ / "program.log");
  }
  ~TLogCapture() {
    if (!on_) return;
    keeping_log = was_keeping_;
    SetLogFilename(was_file_);
  }
  // What was logged since the last call.
  std::string Take() {
    if (!on_) return {};
    const std::string text = ReadTestFileText(*folder_ / "program.log");
    std::filesystem::remove(*folder_ / "program.log");
    return text;
  }

 private:
  bool on_;
  std::unique_ptr<TestFolder> folder_;
  bool was_keeping_ = false;
  std::filesystem::path was_file_;
};

}  // namespace

TWriteFaultCounts ExpectEveryWriteFaultKeepsTheOldFile(const std::filesystem::path& target,
                                                       const std::function<bool()>& save, const TWriteFaultLoop& loop) {
  const std::filesystem::path folder = target.parent_path();
  const std::vector<std::uint8_t> old_bytes = ReadTestFileBytes(target);
  EXPECT_TRUE(std::filesystem::is_regular_file(target)) << "the old file comes first: " << target;

  TWriteFaultCounts clean;
  if (loop.prepare) loop.prepare();
  {
    TWriteFaults faults(folder);
    EXPECT_TRUE(save()) << "the clean save";
    clean = faults.Counts();
  }
  const std::vector<std::uint8_t> new_bytes = ReadTestFileBytes(target);
  EXPECT_NE(new_bytes, old_bytes) << "the save must change the file for the loop to show anything";
  // At least, not exactly: bytes written to other files in the folder or rewritten at an earlier
  // offset count as well.
  EXPECT_GE(clean.bytes, static_cast<std::int64_t>(new_bytes.size())) << "a write path this unit does not see";
  EXPECT_GE(clean.renames, 1) << "the file was not put in place by a rename";
  // Also true for a failure the test had before this call. Without a good clean run the counts
  // used below would mean nothing.
  if (::testing::Test::HasFailure()) return clean;

  TLogCapture log(!loop.logged.empty());
  log.Take();
  const auto run = [&](const std::string& what, std::int64_t budget, std::int32_t failing_rename) {
    WriteTestFile(target, std::span<const std::uint8_t>(old_bytes));
    if (loop.prepare) loop.prepare();
    // Taken after prepare, so files that prepare makes are not held against the save.
    const std::set<std::filesystem::path> names = FolderNames(folder);
    bool saved = true;
    {
      TWriteFaults faults(folder, budget, failing_rename);
      saved = save();
    }
    EXPECT_FALSE(saved) << what;
    EXPECT_EQ(ReadTestFileBytes(target), old_bytes) << what;
    EXPECT_EQ(FolderNames(folder), names) << what << ": the folder changed";
    if (!loop.logged.empty()) {
      const std::string text = log.Take();
      EXPECT_NE(text.find(loop.logged), std::string::npos) << what << ": the log has no \"" << loop.logged << "\" in\n"
                                                           << text;
    }
  };
  // 6000 bytes and 120 runs give a step of 50 and budgets 0, 50 and so on up to 5950. For 50 bytes
  // the division gives 0, raised to 1 so that the loop advances. The full count is not tried, as
  // it would let the whole save through.
  const std::int64_t step = std::max<std::int64_t>(1, clean.bytes / std::max(1, loop.runs));
  for (std::int64_t budget = 0; budget < clean.bytes && !::testing::Test::HasFailure(); budget += step)
    run("the write failing after " + std::to_string(budget) + " of " + std::to_string(clean.bytes) + " bytes", budget,
        0);
  for (std::int32_t r = 1; r <= clean.renames && !::testing::Test::HasFailure(); ++r)
    run("rename " + std::to_string(r) + " of " + std::to_string(clean.renames) + " failing", TWriteFaults::kNoByteFault,
        r);
  return clean;
}

}  // namespace cv7

// --- the interposed calls ----------------------------------------------------------

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static const auto real = cv7::Real<ssize_t (*)(int, const void*, size_t)>("write");
  const std::int64_t take = cv7::Allowed(fd, static_cast<std::int64_t>(n));
  if (take < 0) {
    errno = ENOSPC;
    return -1;
  }
  // A cut write returns the shorter length, as POSIX allows, so the caller meets the failure when
  // it writes the rest.
  return real(fd, buf, static_cast<size_t>(take));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  static const auto real = cv7::Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const std::int64_t take = cv7::Allowed(fd, static_cast<std::int64_t>(n));
  if (take < 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(take), offset);
}

// Code built for 64-bit file offsets can call this name instead of pwrite, so it needs the same
// check.
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  static const auto real = cv7::Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  const std::int64_t take = cv7::Allowed(fd, static_cast<std::int64_t>(n));
  if (take < 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(take), offset);
}

// Bytes are counted as they are handed to stdio, not when its buffer reaches the file, because the
// C library's own flush does not pass through the write defined above.
size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream) {
  static const auto real = cv7::Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  const std::int64_t n = static_cast<std::int64_t>(size * count);
  if (n > 0 && cv7::g_armed.load(std::memory_order_acquire)) {
    const int fd = ::fileno(stream);
    // A stdio write fails whole: the budget is spent only by the writes
    // that go through.
    std::lock_guard lock(cv7::g_mutex);
    if (cv7::WatchedDescriptor(fd)) {
      // With a budget of 100 and 80 bytes counted, 30 more fail whole and the count stays 80, so a
      // later 20 would still fit.
      if (cv7::g_state.counts.bytes + n > cv7::g_state.budget) {
        cv7::g_state.counts.fired = true;
        // As a failed write of the C library's own leaves it: the stream's
        // error flag set (ferror), which some writers wait for.
        stream->_flags |= _IO_ERR_SEEN;
        errno = ENOSPC;
        return 0;
      }
      cv7::g_state.counts.bytes += n;
    }
  }
  return real(buf, size, count, stream);
}

int rename(const char* from, const char* to) noexcept {
  static const auto real = cv7::Real<int (*)(const char*, const char*)>("rename");
  if (cv7::RenameFails(from, to)) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

}  // extern "C"
