// Byte streams: the abstract stream, a growable memory stream and a buffered
// file stream. Every multi-byte value is little-endian on the wire; the typed
// helpers write and read field by field, never whole structs.
#pragma once

#include <cstdint>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class SeekOrigin { Begin, Current, End };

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

  // Exact transfers: a short read raises EReadError, a short write EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Exact read that answers false instead of raising (position undefined then).
  bool TryReadBuffer(void* buffer, std::int64_t count);

  // Copies count bytes from src's position; count 0 copies the whole of src
  // from its start. Answers the bytes copied.
  std::int64_t CopyFrom(TStream& src, std::int64_t count);

  // Checks a count read from the stream before anything is allocated: raises
  // EReadError when count is negative or count * element_size exceeds the
  // bytes left.
  void CheckCount(std::int64_t count, std::int64_t element_size);
  bool CountFits(std::int64_t count, std::int64_t element_size);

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
    Create,     // create or truncate, read/write; refuses to follow a symbolic link
    OpenRead,   // existing file, read only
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
