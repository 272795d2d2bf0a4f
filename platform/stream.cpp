/*
 * Gives streams checked reads and writes, length checks before data is trusted, a portable
 * ten-byte float form, and a record of the first failure, then implements them over memory and
 * over a file descriptor. The base class builds its helpers on the Read, Write and Seek of the
 * concrete stream: those answer short counts, and ReadBuffer and WriteBuffer turn a short count
 * into a recorded failure and an exception. The file stream passes small transfers through one
 * buffer shared by reading and writing, so its state and position must be settled before the
 * buffer changes use.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "platform/log_sink.h"
#include "platform/safe_file.h"

namespace cv7 {

namespace {

// Upper bound on the memory CopyFrom uses, however long the copy is.
constexpr std::int64_t kCopyChunk = 64 * 1024;

// ---- 80-bit extended form ------------------------------------------------
// 10 bytes, little-endian: a 64-bit mantissa with an explicit integer bit,
// then 15 bits of exponent (bias 16383) and the sign bit. Where long double
// is that very format (x86-64), its first 10 bytes are copied; elsewhere the
// value is converted field by field.
constexpr bool kLongDoubleIsX87 =
    std::numeric_limits<long double>::digits == 64 &&
    std::numeric_limits<long double>::max_exponent == 16384 &&
    std::endian::native == std::endian::little && sizeof(long double) >= 10;

constexpr int kExtBias = 16383;

// Builds the ten bytes from the value's sign, exponent and mantissa, using arithmetic alone. For
// 1.0, frexp gives m = 0.5 and e = 1, so biased is 16383 (0x3FFF) and the mantissa is 0.5 * 2^64 =
// 2^63; the bytes are seven of 00, then 80 FF 3F.
[[maybe_unused]] void EncodeExtendedPortable(long double v, unsigned char out[10]) {
  // signbit rather than a comparison with zero, so that negative zero keeps its sign.
  std::uint16_t sign_exp = std::signbit(v) ? 0x8000 : 0;
  std::uint64_t mant = 0;
  int biased = 0;
  if (std::isnan(v)) {
    biased = 0x7FFF;
    mant = 0xC000000000000000ULL;  // quiet NaN
  } else if (std::isinf(v)) {
    biased = 0x7FFF;
    mant = 0x8000000000000000ULL;
  } else if (v != 0) {
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
    // frexp puts m in [0.5, 1) while the stored form has its integer bit set, a value in [1, 2);
    // hence the exponent is one less than e.
    biased = e - 1 + kExtBias;
    int shift = 64;
    if (biased <= 0) {  // denormal: mantissa * 2^-16445
      // A value below the normal range gives up one mantissa bit for each step its exponent is too
      // low. 2^-16383 has biased 0, so shift is 63 and the mantissa becomes 2^62 with a stored
      // exponent of 0.
      shift = 64 - (1 - biased);
      biased = 0;
    }
    // Too large for the format: stored as infinity, with the integer bit set as for a true
    // infinity.
    if (biased >= 0x7FFF) {
      biased = 0x7FFF;
      mant = 0x8000000000000000ULL;
    } else if (shift > 0) {
      // Rounding matters only where long double carries more than 64 mantissa bits; with fewer,
      // the scaled value is already whole.
      long double scaled = std::nearbyint(std::ldexp(m, shift));
      const long double two64 = std::ldexp(1.0L, 64);
      if (scaled >= two64) {  // rounding carried into a new bit
        scaled /= 2;  // only possible for a normal value (shift 64)
        ++biased;
      }
      mant = static_cast<std::uint64_t>(scaled);
      if (biased == 0 && (mant >> 63) != 0) biased = 1;  // rounded up to a normal
      // The carry above may have raised the exponent from 0x7FFE to 0x7FFF, which is reserved for
      // infinity and NaN, so the mantissa must be reset or the result would be read as something
      // else.
      if (biased >= 0x7FFF) {
        biased = 0x7FFF;
        mant = 0x8000000000000000ULL;
      }
    }
  }
  sign_exp = static_cast<std::uint16_t>(sign_exp | biased);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(mant >> (8 * i));
  out[8] = static_cast<unsigned char>(sign_exp & 0xFF);
  out[9] = static_cast<unsigned char>(sign_exp >> 8);
}

// The reverse of EncodeExtendedPortable. The mantissa is taken as a whole number, so 63 is
// subtracted from the exponent to put the binary point back after the integer bit: 1.0 is 2^63
// scaled by 2^(16383 - 16383 - 63).
[[maybe_unused]] long double DecodeExtendedPortable(const unsigned char in[10]) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  const std::uint16_t sign_exp = static_cast<std::uint16_t>(in[8] | (in[9] << 8));
  const bool negative = (sign_exp & 0x8000) != 0;
  const int biased = sign_exp & 0x7FFF;
  long double v;
  if (biased == 0x7FFF) {
    // The shift drops the integer bit, so only the 63 fraction bits tell infinity (all zero) from
    // NaN.
    v = (mant << 1) == 0 ? std::numeric_limits<long double>::infinity()
                         : std::numeric_limits<long double>::quiet_NaN();
  } else if (biased == 0) {
    // Exponent 0 is scaled as if it were 1, which is what makes denormals continue evenly below
    // the smallest normal value; a zero mantissa gives zero.
    v = std::ldexp(static_cast<long double>(mant), 1 - kExtBias - 63);
  } else {
    v = std::ldexp(static_cast<long double>(mant), biased - kExtBias - 63);
  }
  return negative ? -v : v;
}

std::string ErrnoText(int err) { return std::system_category().message(err); }

}  // namespace

// ---- TStream ---------------------------------------------------------------

std::int64_t TStream::Size() {
  // Finds the size by seeking to the end and back, so it needs a stream that can seek, and the
  // position is restored before answering.
  const std::int64_t pos = Seek(0, SeekOrigin::Current);
  const std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(pos, SeekOrigin::Begin);
  return size;
}

// The default for streams of fixed size; TMemoryStream and TFileStream have their own.
void TStream::SetSize(std::int64_t) { throw EWriteError("This stream cannot change its size"); }

std::int64_t TStream::Remaining() {
  const std::int64_t pos = Position();
  const std::int64_t size = Size();
  // A position past the end, which Seek allows, leaves nothing rather than a negative count.
  return size > pos ? size - pos : 0;
}

std::int64_t TStream::PositionOrUnknown() noexcept {
  try {
    return Position();
  } catch (...) {
    // A stream that cannot tell its position still fails cleanly; its
    // failure is recorded without an offset.
    return -1;
  }
}

// Keeps only the first failure, since later ones are usually consequences of it. A negative offset
// means "ask the stream", and a null field falls back to field_. The failed flag is set last and
// outside the try, so it is set even when the texts could not be stored.
void TStream::NoteFailure(std::string_view what, std::int64_t offset, const char* field) noexcept {
  if (failure_.failed) return;
  try {
    failure_.offset = offset >= 0 ? offset : PositionOrUnknown();
    const char* name = field != nullptr ? field : field_;
    failure_.field = name != nullptr ? name : "";
    failure_.what = std::string(what);
  } catch (...) {
    // Out of memory while keeping the reason: the failure itself still counts.
    failure_.what.clear();
  }
  failure_.failed = true;
}

// Meant to be called from a catch block, where it records the text of the exception in flight;
// with none in flight it records a plain "failed". It does not rethrow: TryReadBuffer and
// WriteBuffer do that themselves.
void TStream::NoteCaughtFailure() noexcept {
  if (failure_.failed) return;
  if (!std::current_exception()) {
    NoteFailure("failed");
    return;
  }
  try {
    NoteFailure(CaughtExceptionText());
  } catch (...) {
    // No memory for the text: the failure is kept with a plain one.
    NoteFailure("unknown exception");
  }
}

// Joins whatever parts are known, for example: a.dat: field "n" at offset 12: short read. Each of
// the name, the field and the offset is left out when unknown, and the result is empty when
// nothing has failed.
std::string TStream::FailureText() const {
  if (!failure_.failed) return {};
  std::string text;
  if (!source_name_.empty()) text += source_name_ + ": ";
  if (!failure_.field.empty()) text += "field \"" + failure_.field + "\" ";
  if (failure_.offset >= 0) text += "at offset " + std::to_string(failure_.offset);
  // The name and field parts already end in a space; only an offset needs the colon before the
  // reason.
  if (!text.empty() && text.back() != ' ') text += ": ";
  text += failure_.what.empty() ? std::string("failed") : failure_.what;
  return text;
}

// Repeats Read until count bytes have arrived, since one Read may answer fewer. An end of data is
// recorded and answered with false, while an exception from Read is recorded and passed on. After
// a failure the buffer may be partly filled. A count of 0 succeeds without calling Read.
bool TStream::TryReadBuffer(void* buffer, std::int64_t count, const char* field) {
  if (count < 0) {
    NoteFailure("negative length " + std::to_string(count), -1, field);
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
  std::int64_t got = 0;
  while (got < count) {
    std::int64_t n = 0;
    try {
      n = Read(p + got, count - got);
    } catch (...) {
      NoteCaughtFailure();
      throw;
    }
    if (n <= 0) {
      const std::int64_t here = PositionOrUnknown();
      // Points at where the whole read began, not where it stopped: 3 of 8 bytes read from offset
      // 100 leave the position at 103, and 100 is reported.
      const std::int64_t start = here >= 0 ? here - got : -1;
      NoteFailure("short read: wanted " + std::to_string(count) + " bytes at offset " + std::to_string(start) +
                      ", got " + std::to_string(got),
                  start, field);
      return false;
    }
    got += n;
  }
  return true;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (!TryReadBuffer(buffer, count)) throw EReadError("Stream read error");
}

// The writing counterpart of TryReadBuffer, except that a Write answering 0 or less raises
// EWriteError. Bytes accepted before the failure are not taken back.
void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0) {
    NoteFailure("negative length " + std::to_string(count));
    throw EWriteError("Stream write error");
  }
  const auto* p = static_cast<const unsigned char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t n = 0;
    try {
      n = Write(p + done, count - done);
    } catch (...) {
      NoteCaughtFailure();
      throw;
    }
    if (n <= 0) {
      const std::int64_t here = PositionOrUnknown();
      const std::int64_t start = here >= 0 ? here - done : -1;
      NoteFailure("short write: wanted " + std::to_string(count) + " bytes at offset " + std::to_string(start) +
                      ", wrote " + std::to_string(done),
                  start);
      throw EWriteError("Stream write error");
    }
    done += n;
  }
}

std::int64_t TStream::CopyFrom(TStream& src, std::int64_t count) {
  // Zero or less asks for the whole source from its start, wherever it stood; a positive count
  // copies from the source's current position.
  if (count <= 0) {
    src.SetPosition(0);
    count = src.Size();
  }
  std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min(count, kCopyChunk)));
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min(left, kCopyChunk);
    src.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// Lets a reader refuse an impossible count before allocating for it. With 10 bytes left and
// elements of 4, 10 / 4 = 2, so a count of 2 passes and 3 is refused and recorded. The position
// does not move. A count of zero passes without asking the stream for its size.
bool TStream::CountFits(std::int64_t count, std::int64_t element_size, const char* field) {
  if (count == 0 && element_size >= 0) return true;
  if (count < 0 || element_size < 0) {
    NoteFailure("count " + std::to_string(count) + " is negative", -1, field);
    return false;
  }
  if (element_size == 0) element_size = 1;  // a count is never trusted beyond the bytes left
  const std::int64_t left = Remaining();
  if (count <= left / element_size) return true;  // division, so count * size cannot overflow
  NoteFailure("count " + std::to_string(count) + " exceeds the " + std::to_string(left) + " bytes left", -1, field);
  return false;
}

void TStream::CheckCount(std::int64_t count, std::int64_t element_size, const char* field) {
  if (!CountFits(count, element_size, field))
    throw EReadError("Stream read error: count " + std::to_string(count) + " exceeds the data left");
}

std::int32_t TStream::ReadCount(const char* field, std::int64_t element_size) {
  // Names the field for failures recorded without one of their own, so that both a short read of
  // the count and its refusal carry it.
  const TFieldScope scope(*this, field);
  // Taken before the read, which moves the position on by four: a bad count stored at offset 40 is
  // reported at 40, not 44.
  const std::int64_t at = PositionOrUnknown();
  const auto count = ReadValue<std::int32_t>();
  // NoteFailure keeps an earlier failure, and its offset must then not be overwritten with this
  // count's.
  const bool recorded_before = failure_.failed;
  if (!CountFits(count, element_size)) {
    if (!recorded_before) failure_.offset = at;  // the refusal points at the count itself
    throw EReadError("Stream read error: count " + std::to_string(count) + " exceeds the data left");
  }
  return count;
}

// Writes ten bytes on every platform, so files can be exchanged between machines whose long double
// differs.
void TStream::WriteExtended(long double value) {
  unsigned char bytes[10];
  if constexpr (kLongDoubleIsX87) {
    std::memcpy(bytes, &value, 10);
  } else {
    EncodeExtendedPortable(value, bytes);
  }
  WriteBuffer(bytes, 10);
}

long double TStream::ReadExtended() {
  unsigned char bytes[10];
  ReadBuffer(bytes, 10);
  if constexpr (kLongDoubleIsX87) {
    long double value = 0;
    std::memcpy(&value, bytes, 10);
    return value;
  } else {
    return DecodeExtendedPortable(bytes);
  }
}

// Writes in pieces of at most 4096 bytes: 10000 becomes 4096, 4096 and 1808. Zero or a negative
// count writes nothing.
void TStream::WriteZeros(std::int64_t count) {
  static const unsigned char zeros[4096] = {};
  while (count > 0) {
    const std::int64_t n = std::min<std::int64_t>(count, sizeof zeros);
    WriteBuffer(zeros, n);
    count -= n;
  }
}

// ---- TMemoryStream -------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(data_.size());
  // The position may lie past the end; that reads as the end of data.
  if (count <= 0 || pos_ >= size) return 0;
  const std::int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Keeps pos_ + count below from overflowing.
  if (count > std::numeric_limits<std::int64_t>::max() - pos_) return 0;
  const std::int64_t end = pos_ + count;
  // Only a write reaching past the end grows the data; others overwrite in place. With 10 bytes
  // held and the position at 20, writing 4 makes the size 24, with bytes 10 to 19 zero.
  if (end > static_cast<std::int64_t>(data_.size())) {
    if (static_cast<std::uint64_t>(end) > data_.max_size()) return 0;
    // Amortised growth; a gap left by seeking past the end becomes zeros.
    if (static_cast<std::size_t>(end) > data_.capacity())
      data_.reserve(std::max(static_cast<std::size_t>(end), data_.capacity() * 2));
    data_.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = pos_; break;
    case SeekOrigin::End: base = static_cast<std::int64_t>(data_.size()); break;
  }
  // The sum is compared only once it cannot overflow: base is never negative, so only a positive
  // offset needs the first test. The position is unchanged when this throws.
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
      base + offset < 0)
    throw EReadError("Invalid stream position");
  pos_ = base + offset;  // past the end is allowed
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t new_size) {
  if (new_size < 0) throw EWriteError("Invalid stream size");
  data_.resize(static_cast<std::size_t>(new_size));
  if (pos_ > new_size) pos_ = new_size;
}

bool TMemoryStream::LoadFromFile(const std::filesystem::path& path, std::int64_t max_bytes) {
  // Read into a separate vector, so a failed load leaves the present content and position as they
  // were.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, max_bytes)) return false;
  data_ = std::move(bytes);
  pos_ = 0;
  SetSourceName(path.string());
  return true;
}

// Goes through a temporary file and a rename, so a failed save leaves the old file in place. The
// whole content is saved, whatever the position.
bool TMemoryStream::SaveToFile(const std::filesystem::path& path) const {
  return ReplaceFileContents(path, data_);
}

// ---- TFileStream -----------------------------------------------------------
// Reads and writes go through one 64 KiB buffer that holds either bytes read
// ahead (Reading) or bytes not yet written (Writing); transfers as large as
// the buffer bypass it, as every read of an OpenReadWhole stream does.
// Positioned I/O (pread/pwrite) keeps the logical position independent of
// the descriptor's.

struct TFileStream::Impl {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Idle means the buffer holds nothing of use; Reading and Writing say which of its two uses the
  // bytes at buf_off serve.
  enum class State { Idle, Reading, Writing };

  int fd = -1;
  std::int64_t pos = 0;
  State state = State::Idle;
  // Not zeroed: every byte is written (by a read or by Write) before it is
  // read, so only the pages a stream uses are ever touched.
  std::unique_ptr<unsigned char[]> buf = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
  std::int64_t buf_off = 0;  // file offset of buf[0]
  std::size_t buf_len = 0;
  bool write_failed = false;
  bool writable = false;
  bool read_ahead = true;
  std::int64_t opened_size = -1;  // the open's size, for the first Size() (OpenReadWhole)

  // Goes on after short writes and signals. On false, some of the bytes may already be in the
  // file.
  bool PwriteAll(const unsigned char* p, std::size_t n, std::int64_t off) {
    while (n > 0) {
      const ssize_t w = ::pwrite(fd, p, n, off);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (w == 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
      off += w;
    }
    return true;
  }

  // Reads up to n bytes at off; answers the count (short only at the end or
  // on an error).
  std::int64_t PreadSome(unsigned char* p, std::size_t n, std::int64_t off) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd, p + done, n - done, off + static_cast<std::int64_t>(done));
      if (r < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
  }

  bool Flush() {
    if (state != State::Writing) return !write_failed;
    const bool ok = PwriteAll(buf.get(), buf_len, buf_off);
    if (!ok) write_failed = true;
    state = State::Idle;
    buf_len = 0;
    return ok;
  }

  // The size the system knows, without bytes still waiting in the buffer; -1 when it cannot be
  // told.
  std::int64_t FileSize() {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
  }
};

// Opens the file and accepts only a regular one, or throws EFOpenError. Create empties an existing
// file, whereas CreateNew fails if the name exists, which TSafeFileWriter relies on to try another
// name. The modes that can write refuse a symbolic link as the last part of the path.
TFileStream::TFileStream(const std::filesystem::path& path, Mode mode)
    : impl_(std::make_unique<Impl>()), path_(path) {
  int flags = O_CLOEXEC;
  mode_t perms = 0666;
  bool creating = false;
  switch (mode) {
    case Mode::Create:
      flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
      creating = true;
      break;
    case Mode::OpenRead:
    case Mode::OpenReadWhole:
      flags |= O_RDONLY | O_NONBLOCK;  // a FIFO must not block the open
      break;
    case Mode::OpenReadWrite:
      flags |= O_RDWR | O_NOFOLLOW | O_NONBLOCK;
      break;
    case Mode::CreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      // Private to the owner while being written; TSafeFileWriter::Commit sets the final
      // permission bits before its rename.
      perms = 0600;
      creating = true;
      break;
  }
  const char* what = creating ? "Cannot create file" : "Cannot open file";
  int fd;
  do {
    fd = ::open(path.c_str(), flags, perms);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Saved at once, because later calls may change errno.
    const int err = errno;
    std::string reason = ErrnoText(err);
    if (err == ELOOP && (flags & O_NOFOLLOW)) reason = "The name is a symbolic link";
    throw EFOpenError(std::string(what) + " \"" + path.string() + "\". " + reason);
  }
  struct stat st{};
  // Asked of the descriptor, not the path, so the answer is about the very file that was opened. A
  // folder can be opened for reading and is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EFOpenError(std::string(what) + " \"" + path.string() + "\". Not a regular file");
  }
  // O_NONBLOCK stays: on a regular file it changes no read or write, and
  // two more system calls for every text opened are felt over thousands.
  impl_->fd = fd;
  // On a stream opened for reading, Write answers 0, which WriteBuffer turns into EWriteError.
  impl_->writable = mode != Mode::OpenRead && mode != Mode::OpenReadWhole;
  if (mode == Mode::OpenReadWhole) {
    impl_->read_ahead = false;
    impl_->opened_size = static_cast<std::int64_t>(st.st_size);
  }
  SetSourceName(path.string());
}

TFileStream::~TFileStream() {
  if (impl_ && impl_->fd >= 0) {
    // A destructor cannot report a failed write, so a caller that needs to know must call Flush or
    // Sync first.
    impl_->Flush();
    ::close(impl_->fd);
  }
}

// Serves what it can from the buffer, then refills it or reads straight into the caller's memory.
// With reads of 100 bytes, one fill of 65536 serves 655 of them; the next takes the last 36 bytes,
// refills, and takes 64 more.
std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  Impl& d = *impl_;
  if (count <= 0) return 0;
  // Pending bytes must reach the file first: the read may cover them, and a refill would overwrite
  // them in the shared buffer.
  if (d.state == Impl::State::Writing && !d.Flush()) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (d.state == Impl::State::Reading && d.pos >= d.buf_off &&
        d.pos < d.buf_off + static_cast<std::int64_t>(d.buf_len)) {
      const std::int64_t avail = d.buf_off + static_cast<std::int64_t>(d.buf_len) - d.pos;
      const std::int64_t n = std::min(avail, count - done);
      std::memcpy(out + done, d.buf.get() + (d.pos - d.buf_off), static_cast<std::size_t>(n));
      d.pos += n;
      done += n;
      continue;
    }
    const std::int64_t want = count - done;
    if (want >= static_cast<std::int64_t>(Impl::kBufferSize) || !d.read_ahead) {
      const std::int64_t n = d.PreadSome(out + done, static_cast<std::size_t>(want), d.pos);
      d.pos += n;
      done += n;
      break;  // short only at the end or on an error
    }
    const std::int64_t n = d.PreadSome(d.buf.get(), Impl::kBufferSize, d.pos);
    if (n <= 0) {
      d.state = Impl::State::Idle;
      break;
    }
    d.state = Impl::State::Reading;
    d.buf_off = d.pos;
    d.buf_len = static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  Impl& d = *impl_;
  if (count <= 0 || !d.writable) return 0;
  if (count > std::numeric_limits<std::int64_t>::max() - d.pos) return 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  // Read-ahead bytes are dropped, because the write may change the same part of the file and needs
  // the buffer.
  if (d.state == Impl::State::Reading) d.state = Impl::State::Idle;
  // The buffer holds one unbroken run, so it is flushed when the new bytes do not follow on or do
  // not fit. With 65000 bytes waiting, a write of 1000 would make 66000, over 65536: the 65000 go
  // out and the 1000 start a new run.
  if (d.state == Impl::State::Writing &&
      (d.pos != d.buf_off + static_cast<std::int64_t>(d.buf_len) ||
       d.buf_len + static_cast<std::uint64_t>(count) > Impl::kBufferSize)) {
    if (!d.Flush()) return 0;
  }
  if (count >= static_cast<std::int64_t>(Impl::kBufferSize)) {
    if (!d.PwriteAll(in, static_cast<std::size_t>(count), d.pos)) {
      d.write_failed = true;
      return 0;
    }
    d.pos += count;
    return count;
  }
  if (d.state != Impl::State::Writing) {
    d.state = Impl::State::Writing;
    d.buf_off = d.pos;
    d.buf_len = 0;
  }
  std::memcpy(d.buf.get() + d.buf_len, in, static_cast<std::size_t>(count));
  d.buf_len += static_cast<std::size_t>(count);
  d.pos += count;
  return count;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  Impl& d = *impl_;
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = d.pos; break;
    case SeekOrigin::End: base = Size(); break;
  }
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
      base + offset < 0)
    throw EReadError("Invalid stream position in \"" + path_.string() + "\"");
  const std::int64_t target = base + offset;
  // Asking for the position is a seek by 0 from the current one; returning here leaves pending
  // writes buffered.
  if (target == d.pos) return d.pos;
  if (d.state == Impl::State::Writing) d.Flush();  // a failure shows in Flush/Sync
  d.pos = target;  // a read buffer stays valid and is reused when target lies in it
  return d.pos;
}

std::int64_t TFileStream::Size() {
  Impl& d = *impl_;
  // The size found at open is used once, saving a system call for a reader that asks right after
  // opening; exchange sets it to -1, so later calls see a file that has changed.
  std::int64_t size = d.opened_size >= 0 ? std::exchange(d.opened_size, -1) : d.FileSize();
  if (size < 0) throw EReadError("Cannot read the size of \"" + path_.string() + "\"");
  if (d.state == Impl::State::Writing)
    size = std::max(size, d.buf_off + static_cast<std::int64_t>(d.buf_len));
  return size;
}

void TFileStream::SetSize(std::int64_t new_size) {
  Impl& d = *impl_;
  if (new_size < 0) throw EWriteError("Invalid stream size");
  // Pending bytes go out before the cut; written afterwards, they could make the file longer
  // again.
  if (!d.Flush()) throw EWriteError("Stream write error on \"" + path_.string() + "\"");
  // Flush leaves a read buffer alone, and it might hold bytes beyond the new end.
  d.state = Impl::State::Idle;
  int rc;
  do {
    rc = ::ftruncate(d.fd, new_size);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0)
    throw EWriteError("Cannot change the size of \"" + path_.string() + "\". " + ErrnoText(errno));
  if (d.pos > new_size) d.pos = new_size;
}

bool TFileStream::Flush() { return impl_->Flush(); }

// The flush comes first because fsync covers only what the system has been given.
// TSafeFileWriter::Commit calls this before renaming, so that the new name does not reach the disk
// ahead of the content.
bool TFileStream::Sync() {
  if (!impl_->Flush()) return false;
  int rc;
  do {
    rc = ::fsync(impl_->fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace cv7
