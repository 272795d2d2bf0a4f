// The encodings of a text's bytes as the buffer processor meets them chunk
// by chunk: the UTF-16 guess for text without a byte-order mark, the UTF-8
// verdict on a whole text fed in pieces, where a UTF-8 piece may end and how
// it is decoded, the HTML test on a text's first characters, the guess that
// bytes are binary data rather than text, and where a chunk is cut so that
// neither a character nor a word is split between chunks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

// How far back from its end a chunk looks for a place to cut (characters).
inline constexpr std::int32_t kBoundarySearchChars = 10000;

// Our stand-in for the platform's UTF-16 guess on text without a byte-order
// mark. Looks at the first 64 KiB (an even number of bytes, at least 6):
// UTF-16 when at least 60% of the 16-bit units have a zero high byte and a
// non-zero low byte in one byte order, and fewer than 10% in the other;
// big_endian tells the order. Text without zero bytes is never taken for
// UTF-16.
bool LooksLikeUTF16(const std::uint8_t* bytes, std::size_t n, bool& big_endian);

// The length of the longest prefix that does not end inside a UTF-8
// sequence: a lead byte near the end whose sequence is incomplete is cut off
// with what follows it.
std::size_t Utf8CompleteLength(const std::uint8_t* bytes, std::size_t n);

// Decodes UTF-8 into out (replacing its content); the same as converting the
// whole at once, with runs of ASCII widened directly.
void DecodeUtf8Into(std::string_view bytes, WideString& out);

// The verdict on whether a text without a signature is UTF-8, from its bytes
// fed in order in pieces of any size: it is when every byte of it is part of
// well-formed UTF-8 and at least one byte is above 0x7F. Anything else (a
// stray byte, a sequence cut off by the end of the text, plain ASCII) is not.
class TUtf8Verdict {
 public:
  // Feeds the next piece; answers false once the text is known not to be
  // UTF-8, so that no more needs reading.
  bool Add(const std::uint8_t* bytes, std::size_t n);
  // The verdict once the last piece was fed.
  bool IsUtf8() const { return valid_ && non_ascii_ && carry_n_ == 0; }
  bool KnownNotUtf8() const { return !valid_; }

 private:
  std::array<std::uint8_t, 4> carry_{};  // a sequence begun at the end of a piece
  std::size_t carry_n_ = 0;
  bool valid_ = true;
  bool non_ascii_ = false;
};

// Bytes looked at when a text's first chunk is checked for binary data.
inline constexpr std::size_t kBinaryCheckBytes = 64 * 1024;
// A guess that the bytes are binary data (an executable, an image,
// compressed data) rather than single-byte or UTF-8 text: a zero byte among
// the first kBinaryCheckBytes, or more than one in ten of them control
// characters other than tab, line feed, vertical tab, form feed, carriage
// return, end-of-file (26) and escape (27).
bool LooksLikeBinaryData(const std::uint8_t* bytes, std::size_t n);

// Where a chunk of n units (bytes, or UTF-16 units when utf16) is cut: the
// kept length. utf8 makes distances count whole UTF-8 characters and keeps
// cuts outside sequences. Answers n when the chunk stays whole.
std::size_t ChunkCutPosition(const void* text, std::size_t n, bool utf16, bool utf8);

// True when the six characters from the start read "<html>", any case.
bool StartsWithHTMLTag(const char16_t* text, std::size_t n);
bool StartsWithHTMLTagA(const std::uint8_t* bytes, std::size_t n);

}  // namespace cv7
