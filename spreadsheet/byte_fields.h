// Little-endian fields of record bodies held as byte strings. The Get
// readers take a position the caller has already checked against the
// body's size; TFieldReader checks every field itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

inline void PutByte(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void PutWord(std::string& out, unsigned v) {
  PutByte(out, v);
  PutByte(out, v >> 8);
}
inline void PutDWord(std::string& out, std::uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}
inline unsigned GetByte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
inline unsigned GetWord(std::string_view b, std::size_t at) { return GetByte(b, at) | (GetByte(b, at + 1) << 8); }
inline std::uint32_t GetDWord(std::string_view b, std::size_t at) {
  return GetWord(b, at) | (static_cast<std::uint32_t>(GetWord(b, at + 2)) << 16);
}

// Reads the fields of an untrusted body in order: a field that runs past
// the end calls fail, which must not return (it raises the unit's error).
class TFieldReader {
 public:
  TFieldReader(std::span<const std::uint8_t> body, void (*fail)()) : body_(body), fail_(fail) {}
  std::size_t Left() const { return body_.size() - at_; }
  std::size_t Position() const { return at_; }
  void Seek(std::size_t at) {
    if (at > body_.size()) fail_();
    at_ = at;
  }
  void Skip(std::size_t count) {
    Need(count);
    at_ += count;
  }
  unsigned U8() {
    Need(1);
    return body_[at_++];
  }
  unsigned U16() {
    Need(2);
    const unsigned v = body_[at_] | (body_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::string_view Bytes(std::size_t count) {
    Need(count);
    const auto* p = reinterpret_cast<const char*>(body_.data() + at_);
    at_ += count;
    return {p, count};
  }
  WideString Utf16(std::size_t chars) {
    if (chars > Left() / 2) fail_();
    WideString s;
    s.reserve(chars);
    for (std::size_t i = 0; i < chars; ++i) s.push_back(static_cast<char16_t>(U16()));
    return s;
  }

 private:
  void Need(std::size_t count) const {
    if (count > Left()) fail_();
  }
  std::span<const std::uint8_t> body_;
  void (*fail_)();
  std::size_t at_ = 0;
};

}  // namespace cv7
