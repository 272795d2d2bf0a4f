// Byte streams: the abstract stream, a growable memory stream and a buffered
// file stream. Every multi-byte value is little-endian on the wire; the typed
// helpers write and read field by field, never whole structs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class SeekOrigin { Begin, Current, End };

// The first failure met on a stream. A reader that refuses its input logs
// this, not the last thing that went wrong: once a count is bad, every read
// after it fails too, and only the first failure says why.
struct TStreamFailure {
  bool failed = false;
  std::int64_t offset = -1;  // where the failed transfer or checked value began; -1 unknown
  std::string field;         // the named field being read or written; empty when unnamed
  std::string what;          // e.g. "short read: wanted 8 bytes at offset 120, got 3"
};

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; answers how many were read (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes; answers how many were written.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; answers the new position. Throws on failure.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size();
  // Truncates or extends (with zero bytes). Streams that cannot throw.
  virtual void SetSize(std::int64_t new_size);

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t pos) { Seek(pos, SeekOrigin::Begin); }
  // Bytes between the position and the end (never negative).
  std::int64_t Remaining();

  // Exact transfers: a short read raises EReadError, a short write EWriteError
  // (the reason is recorded, see Failure).
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Exact read that answers false instead of raising (position undefined then).
  // A short read is recorded (see Failure), named field when given.
  bool TryReadBuffer(void* buffer, std::int64_t count, const char* field = nullptr);

  // Copies count bytes from src's position; count 0 copies the whole of src
  // from its start. Answers the bytes copied.
  std::int64_t CopyFrom(TStream& src, std::int64_t count);

  // Checks a count read from the stream before anything is allocated: raises
  // EReadError when count is negative or count * element_size exceeds the
  // bytes left. CountFits answers false instead, and both record the refusal
  // ("count of entries 4294967295 exceeds the 812 bytes left").
  void CheckCount(std::int64_t count, std::int64_t element_size, const char* field = nullptr);
  bool CountFits(std::int64_t count, std::int64_t element_size, const char* field = nullptr);

  // ---- the first-failure record ----
  // Short reads and writes, refused counts and the reasons readers note
  // are kept here; the first one wins and later ones leave it as it is.
  const TStreamFailure& Failure() const { return failure_; }
  bool Failed() const { return failure_.failed; }
  // One line for a log: the stream's name (when it has one), the field, the
  // offset and what went wrong; empty when nothing failed.
  std::string FailureText() const;
  // Records a failure unless one is recorded already. An offset of -1 takes
  // the current position; field null takes the field being read (if any).
  void NoteFailure(std::string_view what, std::int64_t offset = -1, const char* field = nullptr) noexcept;
  // Records the exception being handled (its what()) as the failure, unless
  // one is recorded already. Call it inside a catch block.
  void NoteCaughtFailure() noexcept;
  // Forgets the record, for a reader that recovers from an expected failure.
  void ClearFailure() noexcept { failure_ = TStreamFailure{}; }
  // The name a failure text begins with (a file stream's is its file).
  void SetSourceName(std::string name) { source_name_ = std::move(name); }
  const std::string& SourceName() const { return source_name_; }

  // Names the field that the transfers within its lifetime are for, so that
  // a failure met there carries the name. name must outlive the scope (a
  // string literal).
  class TFieldScope {
   public:
    TFieldScope(TStream& stream, const char* name) : stream_(stream), previous_(stream.field_) { stream.field_ = name; }
    ~TFieldScope() { stream_.field_ = previous_; }
    TFieldScope(const TFieldScope&) = delete;
    TFieldScope& operator=(const TFieldScope&) = delete;

   private:
    TStream& stream_;
    const char* previous_;
  };

  // Reads one named field; a short read raises EReadError and records the
  // field's name and offset.
  template <typename T>
  T ReadField(const char* field) {
    const TFieldScope scope(*this, field);
    return ReadValue<T>();
  }
  // Reads a 32-bit count named field and checks it against the bytes left
  // (element_size bytes at least per element): raises EReadError with the
  // refusal recorded at the count's own offset.
  std::int32_t ReadCount(const char* field, std::int64_t element_size);

  // Little-endian integers and IEEE floats.
  template <typename T>
  void WriteValue(T value) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>,
                  "use WriteExtended for long double");
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) ReverseBytes(bytes, sizeof(T));
    WriteBuffer(bytes, sizeof(T));
  }
  template <typename T>
  T ReadValue() {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>,
                  "use ReadExtended for long double");
    unsigned char bytes[sizeof(T)];
    ReadBuffer(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) ReverseBytes(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  void WriteByte(std::uint8_t v) { WriteValue<std::uint8_t>(v); }
  std::uint8_t ReadByte() { return ReadValue<std::uint8_t>(); }
  void WriteInt32(std::int32_t v) { WriteValue(v); }
  std::int32_t ReadInt32() { return ReadValue<std::int32_t>(); }

  // The 80-bit extended-precision form (10 bytes: 64-bit mantissa with the
  // explicit integer bit, then sign and 15-bit exponent).
  void WriteExtended(long double value);
  long double ReadExtended();

  // Bytes of a container, exactly.
  void WriteBytes(std::span<const std::uint8_t> bytes) {
    WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  // count zero bytes.
  void WriteZeros(std::int64_t count);

 private:
  static void ReverseBytes(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
  }
  // The position, or -1 where the stream cannot tell it.
  std::int64_t PositionOrUnknown() noexcept;

  TStreamFailure failure_;
  const char* field_ = nullptr;
  std::string source_name_;
};

// A growable stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t new_size) override;

  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  const std::uint8_t* Memory() const { return data_.data(); }
  std::uint8_t* Memory() { return data_.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  std::vector<std::uint8_t> TakeBytes() {
    pos_ = 0;
    return std::move(data_);
  }

  // Whole-file helpers. SaveToFile replaces the file safely (temporary file in
  // the same folder, then rename). LoadFromFile refuses files larger than
  // max_bytes.
  bool LoadFromFile(const std::filesystem::path& path,
                    std::int64_t max_bytes = std::int64_t{1} << 40);
  bool SaveToFile(const std::filesystem::path& path) const;

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

// A buffered stream on a file.
class TFileStream : public TStream {
 public:
  enum class Mode {
    Create,    // create or truncate, read/write; refuses to follow a symbolic link
    OpenRead,  // existing file, read only
    // Existing file, read only, each read straight into the caller's memory
    // (no read-ahead buffer): for a file read once, front to back, in large
    // pieces. The first Size() is the size the open found.
    OpenReadWhole,
    OpenReadWrite,
    CreateNew,  // fails when the name exists (O_EXCL); for private temporary files
  };
  // Raises EFOpenError when the file cannot be opened.
  TFileStream(const std::filesystem::path& path, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t new_size) override;

  // Writes pending bytes; answers false when the system refused them.
  bool Flush();
  // Flushes and syncs to disk.
  bool Sync();
  const std::filesystem::path& Path() const { return path_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path path_;
};

}  // namespace cv7
