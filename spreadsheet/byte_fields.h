// Little-endian fields of record bodies held as byte strings. The readers
// take a position the caller has already checked against the body's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace cv7
