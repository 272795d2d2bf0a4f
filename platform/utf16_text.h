// The one form of the text files the suite writes for people and other
// programs to read (reports, exported lists, file lists, records of edits):
// UTF-16 little-endian after the signature FF FE, each line ended by CR LF.
//
// Every such file is built here, so the form is fixed in one place; a copy
// of it elsewhere is refused by scripts/check_names.sh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

class TStream;

// The signature (byte-order mark U+FEFF as little-endian bytes).
inline constexpr std::uint8_t kUtf16LESignature[2] = {0xFF, 0xFE};

// The bytes of such a file, built in memory: the signature first, then text
// as it is added. Never throws but for memory.
class TUtf16TextBytes {
 public:
  TUtf16TextBytes() : bytes_(std::begin(kUtf16LESignature), std::end(kUtf16LESignature)) {}

  // Room for this many more code units, so a long file grows once.
  void Reserve(std::size_t units) { bytes_.reserve(bytes_.size() + 2 * units); }
  // The code units of text, low byte first; no line end.
  TUtf16TextBytes& Add(WideView text);
  // ASCII text (digits and the like) as code units.
  TUtf16TextBytes& AddAscii(std::string_view ascii);
  // A line end: CR LF.
  TUtf16TextBytes& EndLine();
  // A line and its end.
  TUtf16TextBytes& AddLine(WideView line) { return Add(line).EndLine(); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // The bytes, moved out; the builder is left empty.
  std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
  std::size_t Size() const { return bytes_.size(); }
  // Writes the bytes so far to stream and forgets them (the signature too,
  // when it was among them), for files too long to hold whole.
  void FlushTo(TStream& stream);

 private:
  std::vector<std::uint8_t> bytes_;
};

// The whole file for these lines: the signature and each line with CR LF.
std::vector<std::uint8_t> Utf16TextFileBytes(std::span<const WideString> lines);

// Writes that file over path through a temporary file and a rename
// (ReplaceFileContents): false, with the old file untouched, when it cannot.
bool SaveUtf16TextFile(const std::filesystem::path& path, std::span<const WideString> lines);

// The signature alone, at the stream's position (a file converted piece by
// piece writes it first).
void WriteUtf16LESignature(TStream& stream);

}  // namespace cv7
