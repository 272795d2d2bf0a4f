// A fixed-size block of bytes with typed little-endian accessors.
//
// Every settings record that the suite copies whole (into a caller's
// buffer, into a saved list file) is one of these: the bytes are the record,
// new records are all zero, and bytes that no accessor names travel along
// unchanged. Accessors check their offset with an always-on assertion, so a
// wrong offset fails loudly instead of touching memory outside the block.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/base_types.h"

namespace cv7 {

namespace raw_record_detail {
[[noreturn]] void OutOfRange(std::size_t offset, std::size_t width, std::size_t size);
// Writes at most units - 1 code units of text (never half a surrogate pair)
// as little-endian UTF-16 and zero-fills the rest of the units * 2 bytes.
void PutWide(std::uint8_t* target, std::size_t units, WideView text);
}  // namespace raw_record_detail

template <std::size_t N>
struct RawRecord {
  static constexpr std::size_t kSize = N;
  std::array<std::uint8_t, N> bytes{};

  // Raw views.
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return N; }
  std::span<std::uint8_t> Span(std::size_t offset, std::size_t count) {
    Check(offset, count);
    return {bytes.data() + offset, count};
  }
  std::span<const std::uint8_t> Span(std::size_t offset, std::size_t count) const {
    Check(offset, count);
    return {bytes.data() + offset, count};
  }
  void Clear() { bytes.fill(0); }

  // Integers and IEEE floats, little-endian.
  std::uint8_t U8(std::size_t o) const { return Get<std::uint8_t>(o); }
  std::int8_t I8(std::size_t o) const { return Get<std::int8_t>(o); }
  std::uint16_t U16(std::size_t o) const { return Get<std::uint16_t>(o); }
  std::int16_t I16(std::size_t o) const { return Get<std::int16_t>(o); }
  std::uint32_t U32(std::size_t o) const { return Get<std::uint32_t>(o); }
  std::int32_t I32(std::size_t o) const { return Get<std::int32_t>(o); }
  float F32(std::size_t o) const { return Get<float>(o); }
  double F64(std::size_t o) const { return Get<double>(o); }
  // A one-byte truth value: any non-zero byte is true; true is written as 1.
  bool Bool(std::size_t o) const { return U8(o) != 0; }

  void SetU8(std::size_t o, std::uint8_t v) { Put(o, v); }
  void SetI8(std::size_t o, std::int8_t v) { Put(o, v); }
  void SetU16(std::size_t o, std::uint16_t v) { Put(o, v); }
  void SetI16(std::size_t o, std::int16_t v) { Put(o, v); }
  void SetU32(std::size_t o, std::uint32_t v) { Put(o, v); }
  void SetI32(std::size_t o, std::int32_t v) { Put(o, v); }
  void SetF32(std::size_t o, float v) { Put(o, v); }
  void SetF64(std::size_t o, double v) { Put(o, v); }
  void SetBool(std::size_t o, bool v) { SetU8(o, v ? 1 : 0); }

  // A zero-terminated UTF-16 field of `units` code units (terminator
  // included). Reading stops at the first zero or at the field's end.
  WideString WideChars(std::size_t o, std::size_t units) const {
    Check(o, units * 2);
    WideString out;
    for (std::size_t i = 0; i < units; ++i) {
      const char16_t c = static_cast<char16_t>(bytes[o + 2 * i] | (bytes[o + 2 * i + 1] << 8));
      if (c == 0) break;
      out.push_back(c);
    }
    return out;
  }
  // Writes at most units - 1 characters, never splitting a surrogate pair,
  // and zero-fills the rest of the field.
  void SetWideChars(std::size_t o, std::size_t units, WideView text) {
    Check(o, units * 2);
    raw_record_detail::PutWide(bytes.data() + o, units, text);
  }

  // A short string: a length byte followed by `capacity` single-byte
  // characters (the field is capacity + 1 bytes).
  AnsiString ShortString(std::size_t o, std::size_t capacity) const {
    Check(o, capacity + 1);
    const std::size_t n = std::min<std::size_t>(bytes[o], capacity);
    return AnsiString(reinterpret_cast<const char*>(bytes.data() + o + 1), n);
  }
  void SetShortString(std::size_t o, std::size_t capacity, std::string_view text) {
    Check(o, capacity + 1);
    const std::size_t n = std::min({text.size(), capacity, std::size_t{255}});
    std::memset(bytes.data() + o, 0, capacity + 1);
    bytes[o] = static_cast<std::uint8_t>(n);
    std::memcpy(bytes.data() + o + 1, text.data(), n);
  }

  // Copies count bytes between this record and another block.
  void CopyOut(std::size_t o, std::span<std::uint8_t> target) const {
    Check(o, target.size());
    std::memcpy(target.data(), bytes.data() + o, target.size());
  }
  void CopyIn(std::size_t o, std::span<const std::uint8_t> source) {
    Check(o, source.size());
    std::memcpy(bytes.data() + o, source.data(), source.size());
  }

  friend bool operator==(const RawRecord& a, const RawRecord& b) { return a.bytes == b.bytes; }

 private:
  static void Check(std::size_t o, std::size_t width) {
    if (o > N || width > N - o) raw_record_detail::OutOfRange(o, width, N);
  }
  template <typename T>
  T Get(std::size_t o) const {
    Check(o, sizeof(T));
    unsigned char b[sizeof(T)];
    std::memcpy(b, bytes.data() + o, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
  }
  template <typename T>
  void Put(std::size_t o, T v) {
    Check(o, sizeof(T));
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    std::memcpy(bytes.data() + o, b, sizeof(T));
  }
};

// Named field accessors for record types derived from RawRecord. Each
// declares the field's offset constant kName, a getter Name() and a setter
// SetName(value).
#define CV7_FIELD(Name, Kind, Type, Offset)                    \
  static constexpr std::size_t k##Name = (Offset);             \
  Type Name() const { return this->Kind(k##Name); }            \
  void Set##Name(Type v) { this->Set##Kind(k##Name, v); }

// A zero-terminated UTF-16 field of UnitCount code units (terminator included).
#define CV7_WIDE_FIELD(Name, Offset, UnitCount)                                  \
  static constexpr std::size_t k##Name = (Offset);                           \
  static constexpr std::size_t k##Name##Units = (UnitCount);                     \
  WideString Name() const { return this->WideChars(k##Name, UnitCount); }        \
  void Set##Name(WideView v) { this->SetWideChars(k##Name, UnitCount, v); }

}  // namespace cv7
