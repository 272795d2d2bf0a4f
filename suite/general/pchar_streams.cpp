/*
 * Words are turned into bytes by the Append routines, and the Write routines send those bytes to
 * the stream in a single call. Coming back, the Read routines fetch one unit at a time from a
 * stream, while the Parse routines look for the zero in memory first and copy afterwards. Both
 * ways apply the same limit.
 */
#include "suite/general/pchar_streams.h"

#include <cstring>

namespace cv7 {

namespace {

WideView UpToZero(WideView word) {
  const std::size_t z = word.find(u'\0');
  return z == WideView::npos ? word : word.substr(0, z);
}

std::string_view UpToZero(std::string_view word) {
  const std::size_t z = word.find('\0');
  return z == std::string_view::npos ? word : word.substr(0, z);
}

}  // namespace

void AppendWidePchar(std::string& out, WideView word) {
  // The cut comes before the size is taken, since the resize below relies on the final length: 2
  // units need 2 * (2 + 1) = 6 bytes.
  word = UpToZero(word);
  const std::size_t at = out.size();
  out.resize(at + 2 * (word.size() + 1));
  char* p = out.data() + at;
  for (char16_t c : word) {
    *p++ = static_cast<char>(c & 0xFF);
    *p++ = static_cast<char>(c >> 8);
  }
  p[0] = 0;
  p[1] = 0;
}

void AppendAnsiPchar(std::string& out, std::string_view word) {
  word = UpToZero(word);
  out.append(word);
  out.push_back('\0');
}

void WriteWidePchar(TStream& stream, WideView word) {
  std::string bytes;
  AppendWidePchar(bytes, word);
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void WriteAnsiPchar(TStream& stream, std::string_view word) {
  std::string bytes;
  AppendAnsiPchar(bytes, word);
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

bool ReadWidePchar(TStream& stream, WideString& word, std::size_t max_units) {
  word.clear();
  WideString got;
  for (;;) {
    std::uint8_t two[2];
    // A single leftover byte also fails here. The stream is not moved back after a failure.
    if (stream.Read(two, 2) != 2) return false;
    const auto c = static_cast<char16_t>(two[0] | (two[1] << 8));
    if (c == 0) break;
    // The zero is tested first, so with max_units 3 a word of 3 units passes and a fourth non-zero
    // unit fails.
    if (got.size() >= max_units) return false;
    got.push_back(c);
  }
  // word is filled only now, so each failure above leaves it empty.
  word = std::move(got);
  return true;
}

bool ReadAnsiPchar(TStream& stream, AnsiString& word, std::size_t max_units) {
  word.clear();
  AnsiString got;
  for (;;) {
    std::uint8_t c = 0;
    if (stream.Read(&c, 1) != 1) return false;
    if (c == 0) break;
    if (got.size() >= max_units) return false;
    got.push_back(static_cast<char>(c));
  }
  word = std::move(got);
  return true;
}

bool ParseWidePchar(std::span<const std::uint8_t> bytes, std::size_t& pos, WideString& word, std::size_t max_units) {
  word.clear();
  std::size_t end = pos;
  // Both bytes must be 0 to end the word: 'A' is 41 00 and goes on. Stepping by 2 from pos keeps a
  // zero pair that straddles two units from counting.
  while (end + 1 < bytes.size() && (bytes[end] | bytes[end + 1]) != 0) {
    end += 2;
    if ((end - pos) / 2 > max_units) return false;
  }
  if (end + 1 >= bytes.size()) return false;
  word.resize((end - pos) / 2);
  for (std::size_t i = 0; i < word.size(); ++i)
    word[i] = static_cast<char16_t>(bytes[pos + 2 * i] | (bytes[pos + 2 * i + 1] << 8));
  pos = end + 2;
  return true;
}

bool ParseAnsiPchar(std::span<const std::uint8_t> bytes, std::size_t& pos, AnsiString& word, std::size_t max_units) {
  word.clear();
  // Keeps bytes.size() - pos below from wrapping round when pos is past the end.
  if (pos >= bytes.size()) return false;
  const void* z = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
  if (z == nullptr) return false;
  const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - bytes.data());
  if (end - pos > max_units) return false;
  word.assign(reinterpret_cast<const char*>(bytes.data() + pos), end - pos);
  pos = end + 1;
  return true;
}

}  // namespace cv7
