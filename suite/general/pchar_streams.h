// Zero-terminated words on a stream: the form in which a word-list index
// keeps the word of each type (".types").
//
//   UTF-16 word       its code units (2 bytes each, little-endian), then one
//                     zero unit (2 bytes 0)
//   single-byte word  its bytes, then one zero byte
//
// A word is cut at its first zero unit, so what is read back is what was
// written. Readers stop at the zero and answer false when the bytes end
// before it or the word would pass the given limit: nothing is allocated
// for a word that is not all there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// The longest word the readers take (units or bytes, without the zero).
inline constexpr std::size_t kMaxPcharUnits = 1u << 20;

// Write the word and its zero; exceptions from the stream pass to the caller.
void WriteWidePchar(TStream& stream, WideView word);
void WriteAnsiPchar(TStream& stream, std::string_view word);
// Appends the same bytes to out (for writers that fill a buffer).
void AppendWidePchar(std::string& out, WideView word);
void AppendAnsiPchar(std::string& out, std::string_view word);

// Read one word; false (word empty) when the stream ends first or the word
// passes max_units. The stream is left after the zero on success.
bool ReadWidePchar(TStream& stream, WideString& word, std::size_t max_units = kMaxPcharUnits);
bool ReadAnsiPchar(TStream& stream, AnsiString& word, std::size_t max_units = kMaxPcharUnits);

// The same from bytes in memory, starting at pos; pos moves past the zero on
// success and stays put on failure.
bool ParseWidePchar(std::span<const std::uint8_t> bytes, std::size_t& pos, WideString& word,
                    std::size_t max_units = kMaxPcharUnits);
bool ParseAnsiPchar(std::span<const std::uint8_t> bytes, std::size_t& pos, AnsiString& word,
                    std::size_t max_units = kMaxPcharUnits);

}  // namespace cv7
