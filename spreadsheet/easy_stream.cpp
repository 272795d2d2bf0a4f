/*
 * Reads and writes little-endian integers and raw byte runs on top of the memory stream. The
 * integer readers all go through ReadLittleEndian to ReadBytes, so running out of data ends the
 * same way for each of them. The writers cut a value into bytes, low byte first, and hand back
 * whatever Write answers.
 */
#include "spreadsheet/easy_stream.h"

namespace cv7 {

// Folds in the bytes from the highest down: 34 12 becomes 0x12, then 0x1234. Bytes that a short
// read did not deliver count as zero. width must be at most 8, the size of the buffer.
bool TEasyStream::ReadLittleEndian(std::uint64_t& value, int width) {
  std::uint8_t bytes[8] = {};
  const bool whole = ReadBytes(bytes, width);
  value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return whole;
}

bool TEasyStream::ReadByte(std::uint8_t& b) {
  std::uint64_t v = 0;
  const bool ok = ReadLittleEndian(v, 1);
  b = static_cast<std::uint8_t>(v);
  return ok;
}

bool TEasyStream::ReadWord(std::uint16_t& w) {
  std::uint64_t v = 0;
  const bool ok = ReadLittleEndian(v, 2);
  w = static_cast<std::uint16_t>(v);
  return ok;
}

bool TEasyStream::ReadDWord(std::uint32_t& d) {
  std::uint64_t v = 0;
  const bool ok = ReadLittleEndian(v, 4);
  d = static_cast<std::uint32_t>(v);
  return ok;
}

// Takes the 32 bits as two's complement: FF FF FF FF gives -1.
bool TEasyStream::ReadInt(std::int32_t& i) {
  std::uint32_t d = 0;
  const bool ok = ReadDWord(d);
  i = static_cast<std::int32_t>(d);
  return ok;
}

bool TEasyStream::ReadBytes(void* buffer, std::int64_t size) {
  // A negative size fails without moving the position, and a size of zero succeeds even at the
  // end.
  if (size < 0) return false;
  if (size == 0) return true;
  const std::int64_t got = Read(buffer, size);
  if (got < size) {
    Seek(0, SeekOrigin::End);
    return false;
  }
  return true;
}

bool TEasyStream::ReadString(std::string& s, std::int64_t size) {
  if (size < 0 || size > Remaining()) return false;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const bool ok = ReadBytes(bytes.data(), size);
  s = std::move(bytes);
  return ok;
}

bool TEasyStream::SkipBytes(std::int64_t size) {
  if (size < 0 || size > Remaining()) {
    Seek(0, SeekOrigin::End);
    return false;
  }
  Seek(size, SeekOrigin::Current);
  return true;
}

std::int64_t TEasyStream::WriteByte(std::uint32_t value) {
  const std::uint8_t b = static_cast<std::uint8_t>(value);
  return Write(&b, 1);
}

std::int64_t TEasyStream::WriteWord(std::uint32_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return Write(b, 2);
}

std::int64_t TEasyStream::WriteDWord(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return Write(b, 4);
}

std::int64_t TEasyStream::WriteBytes(const void* buffer, std::int64_t size) { return Write(buffer, size); }

}  // namespace cv7
