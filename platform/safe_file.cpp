#include "platform/safe_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/large_arrays.h"
#include "platform/log_sink.h"
#include "platform/safe_file_batch.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// A stream that refuses everything: what a writer hands out when its
// temporary file could not be made, so that writing raises EWriteError.
class TRefusingStream : public TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
};

std::uint64_t RandomBits() {
  std::uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

// The process umask, read without changing it where the system tells it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
      } catch (const std::logic_error&) {
        // A line stoul cannot read (invalid_argument, out_of_range) is no
        // failure: the system is asked below instead.
        break;
      }
    }
  }
  const mode_t old = ::umask(022);  // no worker threads, so the brief change is safe
  ::umask(old);
  return old;
}

// A private work folder, removed with what it holds when the scope ends.
class TWorkFolder {
 public:
  explicit TWorkFolder(const std::filesystem::path& beside) {
    std::string pattern = (beside / (std::string(kNamedFileWorkFolderPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TWorkFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// open(2) for reading, repeated after EINTR; -1 on failure.
int OpenForReading(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Syncs the regular file a writer made (never following a link).
bool SyncedRegularFile(const std::filesystem::path& file) {
  const int fd = OpenForReading(file, O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st{};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && SyncDescriptor(fd);
  ::close(fd);
  return ok;
}

// The longest file name (one component) the file systems take, in bytes
// (NAME_MAX). Every target name up to it can be written: the temporary name
// beside it is kept within it.
constexpr std::size_t kLongestFileNameBytes = 255;

// A fresh hidden name beside a target named base in folder, for the bytes
// that will replace it: "." + base + "." + 16 hex digits + ".tmp", with base
// shortened (at a character boundary) so that the name stays within the
// longest a file system takes; the target itself may have that length.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& folder, const std::string& base) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(RandomBits()));
  const std::size_t room = kLongestFileNameBytes - 1 - std::strlen(suffix);
  std::size_t keep = std::min(base.size(), room);
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return folder / ("." + base.substr(0, keep) + suffix);
}

}  // namespace

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(w));
  }
  return true;
}

bool WriteAllAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t w = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(w));
    offset += w;
  }
  return true;
}

bool SyncDescriptor(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  SyncDescriptor(fd);
  ::close(fd);
}

TNamedFileReplacement ReplaceFileFromNamedFile(const std::filesystem::path& path,
                                               const std::function<bool(const std::filesystem::path& file)>& write) {
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return TNamedFileReplacement::WriteFailed;
  std::string_view step = "making a private folder beside it";
  try {
    TWorkFolder work(folder);
    if (work.Path().empty()) return TNamedFileReplacement::NoWorkFolder;
    const std::filesystem::path written = work.Path() / name;
    step = "writing its new content";
    if (!write(written) || !SyncedRegularFile(written)) return TNamedFileReplacement::WriteFailed;
    step = "putting the new content in place";
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(written.c_str(), st.st_mode & 07777);
    if (::rename(written.c_str(), path.c_str()) != 0) return TNamedFileReplacement::NotPutInPlace;
    SyncFolder(folder);
    return TNamedFileReplacement::Replaced;
  } catch (...) {
    PlatformLogCaughtFailure(step, path);
    return TNamedFileReplacement::WriteFailed;
  }
}

TSafeFileWriter::TSafeFileWriter(const std::filesystem::path& target) : target_(target) {
  std::string failure;
  const std::filesystem::path folder = target.parent_path();
  const std::string base = target.filename().string();
  if (!base.empty() && base != "." && base != "..") {
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
      const std::filesystem::path candidate = TemporaryNameBeside(folder, base);
      try {
        file_ = std::make_unique<TFileStream>(candidate, TFileStream::Mode::CreateNew);
        temp_ = candidate;
      } catch (const Exception& e) {
        // A clash of names is retried with a new name; any other failure
        // repeats and ends the loop, and the last reason is logged below.
        failure = e.what();
      }
    }
  }
  ok_ = file_ != nullptr;
  if (!ok_) {
    failing_ = std::make_unique<TRefusingStream>();
    // The save that follows fails without a word of its own: the reason
    // (the folder refused the file, with the system's text) is logged here.
    PlatformLog(Utf8ToUtf16(target.string() +
                            ": cannot be written: " + (failure.empty() ? std::string("no file name") : failure)));
  }
}

TSafeFileWriter::~TSafeFileWriter() {
  if (!committed_ && !temp_.empty()) {
    file_.reset();
    ::unlink(temp_.c_str());
  }
}

TStream& TSafeFileWriter::Stream() {
  if (file_) return *file_;
  if (!failing_) failing_ = std::make_unique<TRefusingStream>();
  return *failing_;
}

bool TSafeFileWriter::Commit() {
  if (commit_tried_ || !ok_) return false;
  commit_tried_ = true;
  bool ok = file_->Sync();
  file_.reset();  // closes the descriptor
  if (ok) {
    mode_t mode = 0644 & ~CurrentUmask();
    struct stat st{};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 0777;
    ok = ::chmod(temp_.c_str(), mode) == 0;
  }
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_.c_str());
    temp_.clear();
    ok_ = false;
    failing_ = std::make_unique<TRefusingStream>();
    return false;
  }
  committed_ = true;
  SyncFolder(target_.parent_path());
  failing_ = std::make_unique<TRefusingStream>();
  return true;
}

TSafeFileBatch::~TSafeFileBatch() { Clear(); }

void TSafeFileBatch::Clear() {
  for (const TEntry& e : entries_) ::unlink(e.temp.c_str());
  entries_.clear();
  for (const TFolder& f : folders_)
    if (f.fd >= 0) ::close(f.fd);
  folders_.clear();
}

std::size_t TSafeFileBatch::FolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  for (std::size_t i = 0; i < folders_.size(); ++i)
    if (folders_[i].path == folder) return i;
  // Kept open for the folder's sync after the renames.
  folders_.push_back({folder, OpenForReading(folder, O_DIRECTORY)});
  return folders_.size() - 1;
}

bool TSafeFileBatch::Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  try {
    const std::string base = path.filename().string();
    if (base.empty() || base == "." || base == "..") return false;
    const std::size_t folder = FolderOf(path);
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
      temp = TemporaryNameBeside(folders_[folder].path, base);
      do {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written) {
      ::unlink(temp.c_str());
      return false;
    }
    entries_.push_back({path, temp, folder});
    return true;
  } catch (...) {
    PlatformLogCaughtFailure("writing its new content beside it", path);
    return false;
  }
}

std::vector<bool> TSafeFileBatch::Commit() {
  std::vector<bool> placed(entries_.size(), false);
  std::size_t k = 0;
  try {
    const mode_t new_mode = 0644 & ~CurrentUmask();
    std::vector<bool> renamed_in(folders_.size(), false);
    for (; k < entries_.size(); ++k) {
      TEntry& e = entries_[k];
      // A file's new bytes on disk before its rename (each file synced, not
      // syncfs, which would also wait for other programs' data).
      bool ok = SyncedRegularFile(e.temp);
      if (ok) {
        mode_t mode = new_mode;
        struct stat st{};
        if (::lstat(e.target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 0777;
        ok = ::chmod(e.temp.c_str(), mode) == 0 && ::rename(e.temp.c_str(), e.target.c_str()) == 0;
      }
      if (ok) {
        e.temp.clear();
        placed[k] = true;
        renamed_in[e.folder] = true;
      } else {
        ::unlink(e.temp.c_str());
        e.temp.clear();
      }
    }
    for (std::size_t i = 0; i < folders_.size(); ++i)
      if (renamed_in[i]) {
        if (folders_[i].fd >= 0)
          SyncDescriptor(folders_[i].fd);
        else
          SyncFolder(folders_[i].path);
      }
  } catch (...) {
    // Files not yet renamed keep their old bytes; their temporaries go below.
    PlatformLogCaughtFailure("putting its new content in place",
                             k < entries_.size() ? entries_[k].target : std::filesystem::path());
  }
  for (TEntry& e : entries_)
    if (!e.temp.empty()) ::unlink(e.temp.c_str());
  entries_.clear();
  Clear();
  return placed;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return ReplaceFileWith(path, [&](TStream& s) {
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return true;
  });
}

bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<bool(TStream&)>& writer) {
  try {
    TSafeFileWriter w(path);
    if (!w.Ok()) return false;
    if (!writer(w.Stream())) return false;
    return w.Commit();
  } catch (...) {
    PlatformLogCaughtFailure("writing its new content", path);
    return false;
  }
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::int64_t max_bytes) {
  out.clear();
  if (max_bytes < 0) return false;
  const int fd = OpenForReading(path, O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max_bytes;
  if (ok) {
    try {
      // A large file's buffer is committed in one call, not faulted in
      // 4 KiB at a time as the read fills it.
      ReserveReadied(out, static_cast<std::size_t>(st.st_size));
      out.resize(static_cast<std::size_t>(st.st_size));
      std::size_t have = 0;
      for (;;) {
        if (have == out.size()) {
          // The file may have grown since fstat. A byte read first tells
          // the end from more to come, so that a file read whole is not
          // copied into a larger buffer only to find its end.
          unsigned char probe;
          ssize_t r;
          do {
            r = ::read(fd, &probe, 1);
          } while (r < 0 && errno == EINTR);
          if (r <= 0) {
            ok = r == 0;
            break;
          }
          // More: take it, within the cap.
          if (static_cast<std::int64_t>(have) >= max_bytes) {
            ok = false;
            break;
          }
          const std::size_t grow = static_cast<std::size_t>(
              std::min<std::int64_t>(64 * 1024, max_bytes - static_cast<std::int64_t>(have)));
          out.resize(have + grow);
          out[have++] = probe;
          continue;
        }
        const ssize_t r = ::read(fd, out.data() + have, out.size() - have);
        if (r < 0) {
          if (errno == EINTR) continue;
          ok = false;
          break;
        }
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
      }
      out.resize(have);
    } catch (const std::bad_alloc&) {
      PlatformLogCaughtFailure("reading it whole", path);
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

bool IsRegularFileNoFollow(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace cv7
