/*
 * Writes and reads texts as a length followed by the characters, in 16-bit units or single bytes.
 * The length is a 32-bit number except in the short form, where it is one byte. Writers refuse or
 * cut a text whose length does not fit, and readers put a 32-bit length through the stream's check
 * before allocating. Nothing stored tells which form or character width was used, so each text
 * must be read back by the matching reader.
 */
#include "suite/general/stream_forms.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

// A size above 2147483647 would not fit the signed length field, so it throws before any part of
// the text is written.
std::int32_t CheckedLength(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EWriteError("text too long for its stream form");
  return static_cast<std::int32_t>(n);
}

void WriteUnits(TStream& stream, const char16_t* units, std::size_t n) {
  if (n == 0) return;
  std::vector<std::uint8_t> bytes(n * 2);
  // The low byte goes first whatever the machine's own byte order: unit 0x0416 is stored as 16 04.
  for (std::size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Reads n UTF-16 units into out[0..n-1]; the caller has checked n.
void ReadUnits(TStream& stream, char16_t* out, std::int32_t n) {
  if (n == 0) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * 2);
  stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  for (std::int32_t i = 0; i < n; ++i)
    out[i] = static_cast<char16_t>(bytes[2 * static_cast<std::size_t>(i)] |
                                   (bytes[2 * static_cast<std::size_t>(i) + 1] << 8));
}

std::int32_t ReadCheckedCount(TStream& stream, std::int64_t unit) {
  std::int32_t n = stream.ReadInt32();
  stream.CheckCount(n, unit);
  return n;
}

}  // namespace

void WriteAString(TStream& stream, WideView text) {
  stream.WriteInt32(CheckedLength(text.size()));
  WriteUnits(stream, text.data(), text.size());
}

WideString ReadAString(TStream& stream) {
  std::int32_t n = ReadCheckedCount(stream, 2);
  WideString text(static_cast<std::size_t>(n), u'\0');
  ReadUnits(stream, text.data(), n);
  return text;
}

bool ReadAString(TStream& stream, WideString& text) {
  try {
    // The assignment happens only after the whole read has succeeded, so a failed read leaves text
    // with its old value.
    text = ReadAString(stream);
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a string");
    return false;
  }
}

void WriteShortString(TStream& stream, std::string_view text) {
  // The length has a single byte, so a text of 300 bytes is cut to its first 255.
  std::size_t n = text.size() > 255 ? 255 : text.size();
  stream.WriteByte(static_cast<std::uint8_t>(n));
  if (n > 0) stream.WriteBuffer(text.data(), static_cast<std::int64_t>(n));
}

AnsiString ReadShortString(TStream& stream) {
  std::uint8_t n = stream.ReadByte();
  AnsiString text(n, '\0');
  if (n > 0) stream.ReadBuffer(text.data(), n);
  return text;
}

bool ReadShortString(TStream& stream, AnsiString& text) {
  try {
    text = ReadShortString(stream);
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a short string");
    return false;
  }
}

void WriteUnknownLengthWide(TStream& stream, WideView word) {
  // The text ends at its first zero unit: the five units "ab", zero, "cd" are stored as length 2
  // and "ab".
  std::size_t zero = word.find(u'\0');
  if (zero != WideView::npos) word = word.substr(0, zero);
  stream.WriteInt32(CheckedLength(word.size()));
  WriteUnits(stream, word.data(), word.size());
}

void WriteUnknownLengthAnsi(TStream& stream, std::string_view word) {
  std::size_t zero = word.find('\0');
  if (zero != std::string_view::npos) word = word.substr(0, zero);
  stream.WriteInt32(CheckedLength(word.size()));
  if (!word.empty()) stream.WriteBuffer(word.data(), static_cast<std::int64_t>(word.size()));
}

void WriteUnknownLengthPointer(TStream& stream, const char16_t* word) {
  WriteUnknownLengthWide(stream, WideView(word ? word : u"", WideLength(word)));
}

void WriteUnknownLengthPointer(TStream& stream, const char* word) {
  WriteUnknownLengthAnsi(stream, std::string_view(word ? word : ""));
}

void WriteUnknownLengthPointer(TStream& stream, const void* word, bool unicode) {
  if (unicode)
    WriteUnknownLengthPointer(stream, static_cast<const char16_t*>(word));
  else
    WriteUnknownLengthPointer(stream, static_cast<const char*>(word));
}

// The caller owns the returned array and must free it with delete[] after casting it back to the
// character type that unicode selected. A stored length of 0 gives null, so an empty text and a
// null one come back alike.
void* ReadUnknownLengthPointer(TStream& stream, bool unicode, std::int32_t* chars) {
  if (chars) *chars = 0;
  std::int32_t n = ReadCheckedCount(stream, unicode ? 2 : 1);
  if (n == 0) return nullptr;
  if (unicode) {
    // Owns the array until release, so a read that throws frees it. The extra unit is for the
    // closing zero, which the stream does not carry.
    std::unique_ptr<char16_t[]> p(new char16_t[static_cast<std::size_t>(n) + 1]);
    ReadUnits(stream, p.get(), n);
    p[static_cast<std::size_t>(n)] = 0;
    if (chars) *chars = n;
    return p.release();
  }
  std::unique_ptr<char[]> p(new char[static_cast<std::size_t>(n) + 1]);
  stream.ReadBuffer(p.get(), n);
  p[static_cast<std::size_t>(n)] = 0;
  // Set only after the read, so chars still holds 0 if an exception leaves the function.
  if (chars) *chars = n;
  return p.release();
}

WideString ReadUnknownLengthWide(TStream& stream) {
  std::int32_t n = ReadCheckedCount(stream, 2);
  WideString text(static_cast<std::size_t>(n), u'\0');
  ReadUnits(stream, text.data(), n);
  return text;
}

AnsiString ReadUnknownLengthAnsi(TStream& stream) {
  std::int32_t n = ReadCheckedCount(stream, 1);
  AnsiString text(static_cast<std::size_t>(n), '\0');
  if (n > 0) stream.ReadBuffer(text.data(), n);
  return text;
}

}  // namespace cv7
