/*
 * Builds signed UTF-16 text files as bytes in memory and hands them to a file replacement or a
 * stream. The constructor puts the signature in, the Add calls append behind it, and the bytes
 * leave whole through TakeBytes or in parts through FlushTo.
 */
#include "platform/utf16_text.h"

#include <algorithm>

#include "platform/safe_file.h"
#include "platform/stream.h"

namespace cv7 {

TUtf16TextBytes& TUtf16TextBytes::Add(WideView text) {
  // Room by doubling: a file is built of many short pieces, and room made
  // to the exact size would copy everything so far for each of them.
  const std::size_t needed = bytes_.size() + 2 * text.size();
  if (needed > bytes_.capacity()) bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));
  for (const char16_t c : text) {
    // Splitting by value puts the low byte first whatever the byte order of the machine.
    bytes_.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return *this;
}

TUtf16TextBytes& TUtf16TextBytes::AddAscii(std::string_view ascii) {
  for (const char c : ascii) {
    bytes_.push_back(static_cast<std::uint8_t>(c));
    bytes_.push_back(0);
  }
  return *this;
}

TUtf16TextBytes& TUtf16TextBytes::EndLine() { return Add(u"\r\n"); }

void TUtf16TextBytes::FlushTo(TStream& stream) {
  stream.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
  // Text added after this follows on in the stream without a second signature.
  bytes_.clear();
}

std::vector<std::uint8_t> Utf16TextFileBytes(std::span<const WideString> lines) {
  std::size_t units = 0;
  // The 2 is for CR LF: lines of 3 and 0 units reserve 7 units, 14 bytes.
  for (const WideString& line : lines) units += line.size() + 2;
  TUtf16TextBytes text;
  text.Reserve(units);
  for (const WideString& line : lines) text.AddLine(line);
  return text.TakeBytes();
}

bool SaveUtf16TextFile(const std::filesystem::path& path, std::span<const WideString> lines) {
  return ReplaceFileContents(path, Utf16TextFileBytes(lines));
}

void WriteUtf16LESignature(TStream& stream) { stream.WriteBuffer(kUtf16LESignature, 2); }

}  // namespace cv7
