// TEasyStream: the in-memory byte stream in which BIFF8 record bodies are
// assembled and taken apart, with typed little-endian readers and writers.
//
// Safety rules of this unit:
//   1. A read never goes past the end: a short read takes what is there,
//      moves the position to the end and answers false.
//   2. ReadString checks the bytes left before it allocates anything.
//   3. SkipBytes never leaves the position past the end, so ReadableSize is
//      never negative.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace cv7 {

class TEasyStream : public TMemoryStream {
 public:
  TEasyStream() = default;
  explicit TEasyStream(std::vector<std::uint8_t> data) : TMemoryStream(std::move(data)) {}
  explicit TEasyStream(std::string_view bytes) : TMemoryStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {}

  bool ReadByte(std::uint8_t& b);
  bool ReadWord(std::uint16_t& w);
  bool ReadDWord(std::uint32_t& d);
  bool ReadInt(std::int32_t& i);
  bool ReadBytes(void* buffer, std::int64_t size);
  // False, s unchanged and the position kept when fewer than size bytes
  // remain.
  bool ReadString(std::string& s, std::int64_t size);
  // False, with the position at the end, when fewer than size bytes remain.
  bool SkipBytes(std::int64_t size);

  // The lowest 1, 2 or 4 bytes of the value; answers the count written.
  std::int64_t WriteByte(std::uint32_t value);
  std::int64_t WriteWord(std::uint32_t value);
  std::int64_t WriteDWord(std::uint32_t value);
  std::int64_t WriteBytes(const void* buffer, std::int64_t size);
  std::int64_t WriteString(std::string_view bytes) {
    return WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

  std::int64_t ReadableSize() { return Remaining(); }
  // The whole content as a byte string.
  std::string AsString() const { return std::string(Bytes().begin(), Bytes().end()); }

 private:
  bool ReadLittleEndian(std::uint64_t& value, int width);
};

}  // namespace cv7
