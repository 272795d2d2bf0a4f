#include "platform/zip_archive.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/lazy_library.h"
#include "platform/log_sink.h"
#include "platform/safe_file.h"

namespace cv7 {

namespace {

namespace fs = std::filesystem;

// libzip is opened on the first archive read or written: most runs read
// plain texts only, and it brings the crypto and compression libraries.
constinit TLazyLibrary g_zip(CV7_ZIP_SONAME);
CV7_LAZY_FUNCTION(g_zip, zip_close);
CV7_LAZY_FUNCTION(g_zip, zip_discard);
CV7_LAZY_FUNCTION(g_zip, zip_error_fini);
CV7_LAZY_FUNCTION(g_zip, zip_error_init);
CV7_LAZY_FUNCTION(g_zip, zip_error_set);
CV7_LAZY_FUNCTION(g_zip, zip_error_to_data);
CV7_LAZY_FUNCTION(g_zip, zip_fclose);
CV7_LAZY_FUNCTION(g_zip, zip_fdopen);
CV7_LAZY_FUNCTION(g_zip, zip_file_add);
CV7_LAZY_FUNCTION(g_zip, zip_fopen_index);
CV7_LAZY_FUNCTION(g_zip, zip_fread);
CV7_LAZY_FUNCTION(g_zip, zip_get_num_entries);
CV7_LAZY_FUNCTION(g_zip, zip_open);
CV7_LAZY_FUNCTION(g_zip, zip_source_buffer);
CV7_LAZY_FUNCTION(g_zip, zip_source_free);
CV7_LAZY_FUNCTION(g_zip, zip_source_function);
CV7_LAZY_FUNCTION(g_zip, zip_stat_index);
CV7_LAZY_FUNCTION(g_zip, zip_stat_init);

// Whether libzip and every function of it used here are there. Checked
// before an archive is touched, so that a missing library or function is an
// ordinary failure, never an exception thrown through libzip's own frames
// (the data source below is called back from inside it).
bool ZipAvailable() {
  static const bool available =
      LazyFunctionsFound(zip_close, zip_discard, zip_error_fini, zip_error_init, zip_error_set, zip_error_to_data, zip_fclose,
                         zip_fdopen, zip_file_add, zip_fopen_index, zip_fread, zip_get_num_entries, zip_open,
                         zip_source_buffer, zip_source_free, zip_source_function, zip_stat_index, zip_stat_init);
  return available;
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z != nullptr) zip_discard(z);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const {
    if (f != nullptr) zip_fclose(f);
  }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

WideString FromUtf8(const char* s) {
  WideString out;
  const std::size_t n = std::char_traits<char>::length(s);
  if (n == 0 || n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2)) return out;
  out.resize(n);
  int32_t len = 0;
  int32_t subs = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(n), &len, s, static_cast<int32_t>(n),
                       0xFFFD, &subs, &err);
  out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(len) : 0);
  return out;
}

// Strict: an unpaired surrogate makes the name unusable.
bool ToUtf8(WideView s, std::string& out) {
  out.assign(s.size() * 3, '\0');
  int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, s.data(),
              static_cast<int32_t>(s.size()), &err);
  if (U_FAILURE(err)) return false;
  out.resize(static_cast<std::size_t>(len));
  return true;
}

// Opened with O_NONBLOCK, so that a FIFO cannot block the open, and used
// only once it is known to be a regular file (its status in *st). The flag
// stays, as a file stream keeps it: no read of a regular file looks at it.
int OpenRegularForReading(const fs::path& path, struct stat* st = nullptr) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat seen {};
  if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (st != nullptr) *st = seen;
  return fd;
}

using SharedZip = std::shared_ptr<zip_t>;

// The archive read last on this thread stays open for the next read of the
// same file: libzip reads the whole central directory on every open, so an
// archive of n entries read an entry at a time would cost n opens of n
// entries each. The file is known by its device, inode, size and both
// change times, checked on every use, so a file replaced or rewritten since
// is opened afresh. A child process (fork) never uses its parent's: the
// two would share the descriptor's file position.
// Forks seen by this process, counted in the child: the kept archive
// belongs to the count it was opened under.
std::atomic<unsigned> g_forks{0};

void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

unsigned Forks() {
  [[maybe_unused]] static const bool counting = ::pthread_atfork(nullptr, nullptr, &CountFork) == 0;
  return g_forks.load(std::memory_order_relaxed);
}

struct TKeptArchive {
  unsigned forks = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  SharedZip zip;
  bool listed = false;
  std::vector<TZipEntryInfo> entries;                   // when listed
  std::unordered_map<WideString, std::int64_t> names;  // the first entry of each name, when asked
};
thread_local TKeptArchive t_kept;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsKeptFile(const struct stat& st) {
  return t_kept.zip && t_kept.forks == Forks() && st.st_dev == t_kept.dev && st.st_ino == t_kept.ino && st.st_size == t_kept.size &&
         SameTime(st.st_mtim, t_kept.mtime) && SameTime(st.st_ctim, t_kept.ctime);
}

// Opens an archive read-only from a descriptor we checked to be a regular
// file, so that a FIFO or device never blocks or misleads the reader; the
// kept archive when it is still the same file.
SharedZip OpenForReading(const fs::path& zip) {
  if (!ZipAvailable()) return nullptr;
  struct stat now{};
  if (t_kept.zip && ::stat(zip.c_str(), &now) == 0 && S_ISREG(now.st_mode) && IsKeptFile(now)) return t_kept.zip;
  struct stat st{};
  const int fd = OpenRegularForReading(zip, &st);
  if (fd < 0) return nullptr;
  int err = 0;
  zip_t* z = zip_fdopen(fd, 0, &err);
  if (z == nullptr) {
    ::close(fd);  // still ours on failure
    return nullptr;
  }
  t_kept = TKeptArchive{};
  t_kept.zip = SharedZip(z, ZipCloser{});
  t_kept.forks = Forks();
  t_kept.dev = st.st_dev;
  t_kept.ino = st.st_ino;
  t_kept.size = st.st_size;
  t_kept.mtime = st.st_mtim;
  t_kept.ctime = st.st_ctim;
  return t_kept.zip;
}

// The entries of an open archive in archive order.
std::vector<TZipEntryInfo> ListEntries(zip_t* z) {
  std::vector<TZipEntryInfo> entries;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    TZipEntryInfo info;
    info.index = i;
    if ((st.valid & ZIP_STAT_NAME) && st.name != nullptr) {
      info.name = FromUtf8(st.name);
      info.is_directory = !info.name.empty() && info.name.back() == u'/';
    }
    if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) info.compressed_size = st.comp_size;
    entries.push_back(std::move(info));
  }
  return entries;
}

// The kept archive's entries, listed once (z is what OpenForReading gave).
const std::vector<TZipEntryInfo>& KeptEntries(const SharedZip& z) {
  if (!t_kept.listed || t_kept.zip != z) {
    t_kept.entries = ListEntries(z.get());
    t_kept.listed = true;
  }
  return t_kept.entries;
}

bool CloseWritten(ZipPtr& z) {
  if (zip_close(z.get()) != 0) return false;  // z is still open: the deleter discards it
  z.release();
  return true;
}

// The 22-byte end record of an archive without entries.
bool WriteEmptyArchive(const fs::path& zip) {
  static const std::uint8_t kEmpty[22] = {'P', 'K', 5, 6};
  return ReplaceFileContents(zip, kEmpty);
}

// A zip data source reading one file of a folder being zipped. It opens the
// file only when the archive is written, refuses a symbolic link or anything
// but a regular file at that moment, and fails the archive when the file's
// size changed since the folder was listed.
struct FolderFileSource {
  fs::path path;
  std::uint64_t size = 0;
  time_t mtime = 0;
  int fd = -1;
  zip_error_t error;

  FolderFileSource() { zip_error_init(&error); }
  ~FolderFileSource() {
    if (fd >= 0) ::close(fd);
    zip_error_fini(&error);
  }

  static zip_int64_t Callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<FolderFileSource*>(user);
    switch (cmd) {
      case ZIP_SOURCE_OPEN: {
        int fd;
        do {
          fd = ::open(self->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
          zip_error_set(&self->error, ZIP_ER_OPEN, errno);
          return -1;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) != self->size) {
          ::close(fd);
          zip_error_set(&self->error, ZIP_ER_CHANGED, 0);
          return -1;
        }
        self->fd = fd;
        return 0;
      }
      case ZIP_SOURCE_READ: {
        ssize_t n;
        do {
          n = ::read(self->fd, data, static_cast<std::size_t>(std::min<zip_uint64_t>(len, 1 << 20)));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
          zip_error_set(&self->error, ZIP_ER_READ, errno);
          return -1;
        }
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        if (self->fd >= 0) ::close(self->fd);
        self->fd = -1;
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = self->size;
        st->mtime = self->mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, len);
      case ZIP_SOURCE_FREE:
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

}  // namespace

bool IsZipFile(const fs::path& path) {
  const int fd = OpenRegularForReading(path);
  if (fd < 0) return false;
  unsigned char sig[4] = {};
  ssize_t n;
  do {
    n = ::pread(fd, sig, 4, 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == 4 && sig[0] == 'P' && sig[1] == 'K' &&
         ((sig[2] == 3 && sig[3] == 4) || (sig[2] == 5 && sig[3] == 6));
}

std::int64_t ZipEntryCount(const fs::path& zip) {
  const SharedZip z = OpenForReading(zip);
  if (!z) return -1;
  return zip_get_num_entries(z.get(), 0);
}

std::vector<TZipEntryInfo> ZipEntries(const fs::path& zip) {
  const SharedZip z = OpenForReading(zip);
  if (!z) return {};
  return KeptEntries(z);
}

std::vector<WideString> ZipEntryNames(const fs::path& zip) {
  std::vector<WideString> names;
  for (TZipEntryInfo& e : ZipEntries(zip)) names.push_back(std::move(e.name));
  return names;
}

std::int64_t FindZipEntry(const fs::path& zip, WideView entry_name) {
  const SharedZip z = OpenForReading(zip);
  if (!z) return -1;
  const std::vector<TZipEntryInfo>& entries = KeptEntries(z);
  if (t_kept.names.empty() && !entries.empty())
    for (const TZipEntryInfo& e : entries) t_kept.names.try_emplace(e.name, e.index);
  const auto it = t_kept.names.find(WideString(entry_name));
  return it == t_kept.names.end() ? -1 : it->second;
}

bool ZipEntryAt(const fs::path& zip, std::int64_t index, TZipEntryInfo& out) {
  const SharedZip z = OpenForReading(zip);
  if (!z) return false;
  const std::vector<TZipEntryInfo>& entries = KeptEntries(z);
  const auto it = std::lower_bound(entries.begin(), entries.end(), index,
                                   [](const TZipEntryInfo& e, std::int64_t i) { return e.index < i; });
  if (it == entries.end() || it->index != index) return false;
  out = *it;
  return true;
}

void ForgetOpenZipArchives() { t_kept = TKeptArchive{}; }

namespace {
std::atomic<std::int64_t> g_inflate_cap{kDefaultZipEntryInflateCap};
}  // namespace

std::int64_t ZipEntryInflateCap() { return g_inflate_cap.load(std::memory_order_relaxed); }

void SetZipEntryInflateCap(std::int64_t bytes) {
  g_inflate_cap.store(std::max<std::int64_t>(bytes, 0), std::memory_order_relaxed);
}

struct TZipEntryReader::State {
  SharedZip archive;
  ZipFilePtr file;
  std::int64_t cap = 0;
  std::int64_t stated_size = -1;
  std::int64_t position = 0;  // bytes handed out
  bool failed = false;
  bool has_peek = false;  // one byte read ahead by AtEnd
  std::uint8_t peek = 0;

  // zip_fread until n bytes or the end; -1 on a failure.
  std::int64_t Fill(std::uint8_t* out, std::int64_t n) {
    std::int64_t got = 0;
    while (got < n) {
      const zip_int64_t r = zip_fread(file.get(), out + got, static_cast<zip_uint64_t>(n - got));
      if (r < 0) return -1;  // damaged data, a checksum mismatch, a wrong method
      if (r == 0) break;
      got += r;
    }
    return got;
  }
};

TZipEntryReader::TZipEntryReader(const fs::path& zip, std::int64_t index, std::int64_t max_bytes)
    : s_(std::make_unique<State>()) {
  s_->cap = std::max<std::int64_t>(max_bytes, 0);
  s_->failed = true;
  if (index < 0) return;
  s_->archive = OpenForReading(zip);
  if (!s_->archive || index >= zip_get_num_entries(s_->archive.get(), 0)) return;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(s_->archive.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return;
  // A stated size above the cap refuses the entry before any inflating; a
  // smaller one proves nothing and is only counted against.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<std::uint64_t>(s_->cap)) return;
  if (st.valid & ZIP_STAT_SIZE) s_->stated_size = static_cast<std::int64_t>(st.size);
  s_->file.reset(zip_fopen_index(s_->archive.get(), static_cast<zip_uint64_t>(index), 0));
  s_->failed = !s_->file;
}

TZipEntryReader::~TZipEntryReader() = default;

bool TZipEntryReader::Ok() const { return !s_->failed; }

std::int64_t TZipEntryReader::Position() const { return s_->position; }

std::int64_t TZipEntryReader::StatedSize() const { return s_->failed ? -1 : s_->stated_size; }

std::int64_t TZipEntryReader::Read(void* out, std::int64_t n) {
  if (s_->failed || n < 0) return -1;
  auto* dest = static_cast<std::uint8_t*>(out);
  std::int64_t got = 0;
  if (n > 0 && s_->has_peek) {
    dest[got++] = s_->peek;
    s_->has_peek = false;
  }
  const std::int64_t room = s_->cap - s_->position - got;  // never below 0: the peek was within the cap
  const std::int64_t want = std::min(n - got, room);
  if (want > 0) {
    const std::int64_t r = s_->Fill(dest + got, want);
    if (r < 0) {
      s_->failed = true;
      return -1;
    }
    got += r;
  }
  s_->position += got;
  // Asked for more than the cap leaves: one byte more means the entry is too big.
  if (got < n && s_->position == s_->cap && !AtEnd()) return -1;
  return got;
}

bool TZipEntryReader::Skip(std::int64_t n) {
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::min<std::int64_t>(n, 64 * 1024)));
  while (n > 0) {
    const std::int64_t r = Read(scratch.data(), std::min<std::int64_t>(n, static_cast<std::int64_t>(scratch.size())));
    if (r <= 0) return false;
    n -= r;
  }
  return true;
}

bool TZipEntryReader::AtEnd() {
  if (s_->failed) return false;
  if (s_->has_peek) return false;
  std::uint8_t b = 0;
  const std::int64_t r = s_->Fill(&b, 1);
  if (r < 0) {
    s_->failed = true;
    return false;
  }
  if (r == 0) return true;
  if (s_->position >= s_->cap) {  // a byte past the cap
    s_->failed = true;
    return false;
  }
  s_->has_peek = true;
  s_->peek = b;
  return false;
}

namespace {

constexpr std::size_t kEntryStreamBuffer = 64 * 1024;

// The cap an entry stream's reader gets: the stated size when there is one,
// so that an entry holding more than it states fails like a damaged one.
std::int64_t StatedOrCap(const fs::path& zip, std::int64_t index, std::int64_t max_bytes) {
  const std::int64_t cap = std::max<std::int64_t>(max_bytes, 0);
  const TZipEntryReader probe(zip, index, cap);
  const std::int64_t stated = probe.StatedSize();
  return stated >= 0 ? std::min(stated, cap) : cap;
}

}  // namespace

TZipEntryStream::TZipEntryStream(const fs::path& zip, std::int64_t index, std::int64_t max_bytes)
    : reader_(zip, index, StatedOrCap(zip, index, max_bytes)) {
  const std::int64_t stated = reader_.StatedSize();
  size_ = stated >= 0 ? stated : std::max<std::int64_t>(max_bytes, 0);
}

TZipEntryStream::~TZipEntryStream() = default;

bool TZipEntryStream::Refill() {
  if (failed_) return false;
  buffer_start_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.resize(kEntryStreamBuffer);
  used_ = 0;
  const std::int64_t n = reader_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
  if (n < 0) {
    failed_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.resize(static_cast<std::size_t>(n));
  return n > 0;
}

std::int64_t TZipEntryStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t got = 0;
  while (got < count) {
    if (used_ == buffer_.size() && !Refill()) break;
    const std::size_t n = std::min(buffer_.size() - used_, static_cast<std::size_t>(count - got));
    std::memcpy(out + got, buffer_.data() + used_, n);
    used_ += n;
    got += static_cast<std::int64_t>(n);
  }
  return got;
}

std::int64_t TZipEntryStream::Write(const void*, std::int64_t) { throw EWriteError("A zip entry is read only"); }

std::int64_t TZipEntryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const std::int64_t here = buffer_start_ + static_cast<std::int64_t>(used_);
  std::int64_t target = offset;
  if (origin == SeekOrigin::Current) target = here + offset;
  if (origin == SeekOrigin::End) target = size_ + offset;
  if (target >= buffer_start_ && target <= buffer_start_ + static_cast<std::int64_t>(buffer_.size())) {
    used_ = static_cast<std::size_t>(target - buffer_start_);
    return target;
  }
  if (target < buffer_start_) throw EReadError("A zip entry is read forward only");
  while (buffer_start_ + static_cast<std::int64_t>(buffer_.size()) < target) {
    used_ = buffer_.size();
    if (!Refill()) throw EReadError("A zip entry ended before the position sought");
  }
  used_ = static_cast<std::size_t>(target - buffer_start_);
  return target;
}

bool ReadZipEntry(const fs::path& zip, std::int64_t index, std::vector<std::uint8_t>& out,
                  std::int64_t max_bytes) {
  out.clear();
  if (index < 0 || max_bytes < 0) return false;
  TZipEntryReader reader(zip, index, max_bytes);
  if (!reader.Ok()) return false;
  try {
    // Memory follows the bytes produced, a piece at a time.
    constexpr std::int64_t kPiece = 64 * 1024;
    for (;;) {
      const std::size_t at = out.size();
      out.resize(at + kPiece);
      const std::int64_t n = reader.Read(out.data() + at, kPiece);
      if (n < 0) {
        out.clear();
        out.shrink_to_fit();
        return false;
      }
      out.resize(at + static_cast<std::size_t>(n));
      if (n < kPiece) break;
    }
  } catch (const std::bad_alloc&) {
    PlatformLogCaughtFailure("reading a zip entry into memory", zip);
    out.clear();
    out.shrink_to_fit();
    return false;
  }
  return true;
}

bool AddZipEntryFromMemory(const fs::path& zip, WideView entry_name,
                           std::span<const std::uint8_t> data) {
  std::string name;
  if (entry_name.empty() || entry_name.back() == u'/' ||
      entry_name.find(u'\0') != WideView::npos || !ToUtf8(entry_name, name))
    return false;
  struct stat st{};
  if (::stat(zip.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  ForgetOpenZipArchives();
  int err = 0;
  if (!ZipAvailable()) return false;
  ZipPtr z(zip_open(zip.c_str(), ZIP_CREATE, &err));
  if (!z) return false;  // includes a file that is not a zip archive
  zip_source_t* src = zip_source_buffer(z.get(), data.data(), data.size(), 0);
  if (src == nullptr) return false;
  if (zip_file_add(z.get(), name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(src);
    return false;
  }
  return CloseWritten(z);  // data must stay alive until here: it is read now
}

bool ZipFolder(const fs::path& folder, const fs::path& zip) {
  std::error_code ec;
  struct stat fst{};
  if (::stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) return false;
  const fs::path zip_abs = fs::absolute(zip, ec);

  struct Found {
    std::string name;  // relative, '/' separated
    fs::path path;
    std::uint64_t size;
    time_t mtime;
  };
  std::vector<Found> files;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return false;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    const fs::path& p = it->path();
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // links, devices, folders
    std::error_code ec2;
    const fs::path abs = fs::absolute(p, ec2);
    if (!ec2 && abs.lexically_normal() == zip_abs.lexically_normal()) continue;
    files.push_back({p.lexically_relative(folder).generic_string(), p,
                     static_cast<std::uint64_t>(st.st_size), st.st_mtime});
  }
  if (ec) return false;
  std::sort(files.begin(), files.end(),
            [](const Found& a, const Found& b) { return a.name < b.name; });
  ForgetOpenZipArchives();
  if (files.empty()) return WriteEmptyArchive(zip);

  int err = 0;
  if (!ZipAvailable()) return false;
  ZipPtr z(zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!z) return false;
  for (const Found& f : files) {
    auto* state = new FolderFileSource();
    state->path = f.path;
    state->size = f.size;
    state->mtime = f.mtime;
    zip_source_t* src = zip_source_function(z.get(), &FolderFileSource::Callback, state);
    if (src == nullptr) {
      delete state;
      return false;
    }
    // Names from the file system are bytes; they are stored as UTF-8 when
    // they are UTF-8 and otherwise left for libzip to mark.
    if (zip_file_add(z.get(), f.name.c_str(), src, ZIP_FL_ENC_GUESS) < 0) {
      zip_source_free(src);  // frees state
      return false;
    }
  }
  return CloseWritten(z);
}

bool IsSafeZipEntryName(WideView entry_name) {
  if (entry_name.empty() || entry_name.front() == u'/' ||
      entry_name.find(u'\\') != WideView::npos || entry_name.find(u'\0') != WideView::npos)
    return false;
  if (entry_name.size() >= 2 && entry_name[1] == u':') return false;  // drive-letter form
  std::size_t start = 0;
  while (start <= entry_name.size()) {
    std::size_t slash = entry_name.find(u'/', start);
    if (slash == WideView::npos) slash = entry_name.size();
    if (entry_name.substr(start, slash - start) == u"..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace cv7
