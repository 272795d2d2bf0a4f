// Enciphered texts (".CVencrypted"): corpus texts stored under a key that the
// host supplies at run time.
//
// File form (all offsets in bytes):
//   0..1     FF FE, the UTF-16 little-endian byte-order mark
//   2..103   the mark: 51 UTF-16LE units, the ASCII text
//            "CV7ENC v1 AES-256-GCM " followed by the 96-bit nonce as 24
//            lower-case hexadecimal digits, then 5 zero units
//   104..    the enciphered text, as long as the plain text
//   last 16  the AES-256-GCM authentication tag
// Bytes 0..103 are the associated data of the cipher, so a changed mark is
// refused like a changed text. The plain text is the original file's bytes,
// in whatever encoding it had. A new random nonce is drawn for every file.
//
// The key is never built in: a host sets it for the process and clears it
// when it is no longer needed; it is never logged or written anywhere, and
// its copy here is wiped when cleared or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

inline constexpr std::size_t kEncipheredMarkOffset = 2;
inline constexpr std::size_t kEncipheredMarkUnits = 51;
inline constexpr std::size_t kEncipheredMarkBytes = 102;
inline constexpr std::size_t kEncipheredTextOffset = 104;
inline constexpr std::size_t kEncipheredTagBytes = 16;
inline constexpr std::size_t kEncipheredNonceBytes = 12;
inline constexpr std::size_t kTextDecipherKeyBytes = 32;
// Smallest file: mark and tag around an empty text.
inline constexpr std::size_t kEncipheredMinFileBytes = kEncipheredTextOffset + kEncipheredTagBytes;
// Largest enciphered file accepted (and largest produced).
inline constexpr std::int64_t kEncipheredMaxFileBytes = std::int64_t{256} * 1024 * 1024;
// The text the mark begins with; the nonce digits follow it.
inline constexpr char kEncipheredMarkPrefix[] = "CV7ENC v1 AES-256-GCM ";

// The process-wide key (32 bytes, AES-256). Thread-safe.
void SetTextDecipherKey(std::span<const std::uint8_t, kTextDecipherKeyBytes> key);
void ClearTextDecipherKey();
bool HasTextDecipherKey();

// True when mark (the 102 bytes at file offset 2; longer input is looked at
// only up to 102 bytes) is a mark of this scheme: the prefix, 24 lower-case
// hexadecimal digits and zero units to the end.
bool IsEncipheredTextHeader(std::span<const std::uint8_t> mark);
// True when file_bytes begin with FF FE and a mark of this scheme and are
// long enough to hold the tag.
bool IsEncipheredTextFile(std::span<const std::uint8_t> file_bytes);
// The mark as it is shown: its units up to the first 0 (or FFFF) unit.
WideString EncipheredTextMarkText(std::span<const std::uint8_t> mark);

// Deciphers a whole enciphered file into plain. False, with plain emptied,
// when no key is set, the file is larger than the limit, the mark is not
// ours, or the tag does not match (wrong key, changed or cut file).
bool DecipherText(std::span<const std::uint8_t> file_bytes, std::vector<std::uint8_t>& plain);
// The in-place form the text loaders use: the buffer holds the whole file;
// on success the plain text occupies plain_size bytes from
// kEncipheredTextOffset and the tag bytes are zeroed. On failure every byte
// from kEncipheredTextOffset on is zeroed, so no unauthenticated text is
// left behind, and plain_size is 0.
bool StagedIsIt(std::span<std::uint8_t> file_bytes, std::size_t& plain_size);
// Reads (size checked before reading) and deciphers a file.
bool DecipherTextFile(const std::filesystem::path& file, std::vector<std::uint8_t>& plain);

// Enciphers plain under the current key with the given nonce into the file
// form. False when no key is set or the result would exceed the limit.
// Tools use EncipherTextFile; a fixed nonce is for known-answer tests only.
bool EncipherTextBytes(std::span<const std::uint8_t> plain,
                       std::span<const std::uint8_t, kEncipheredNonceBytes> nonce,
                       std::vector<std::uint8_t>& file_bytes);
// Enciphers the bytes of plain_file with a fresh random nonce and writes the
// result to target through a safe replacement. False (target untouched) when
// no key is set, the plain file is missing or too large, no random nonce can
// be drawn, or the write fails.
bool EncipherTextFile(const std::filesystem::path& plain_file, const std::filesystem::path& target);

}  // namespace cv7
