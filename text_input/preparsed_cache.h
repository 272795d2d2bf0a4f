// The pre-parsed cache file: a text's prepared chunks (buffer, character
// kinds, buffer details, section starts) stored beside the text under the
// text's full name + ".CVpreparsed", so that a later run with the same
// settings can take the text ready-made.
//
// Layout (little-endian):
//   0    840  TBufferSignature
//   840   56  the text's TFileHandledRec
//   then      one chunk record per chunk, in chunk order:
//               int32 n, then n characters (2n bytes when the file-handled
//                 record's byte 10 or 12 is set, else n bytes)
//               int32 k (= n + 2), then k 16-bit character kinds
//               80 bytes TBufferDetailsFileRec
//               the chunk's section starts (TSectionStartsList stream form)
// A cache is used only when its signature constant matches, the text's size
// and modification time and the settings fingerprint are those recorded, the
// recorded chunk count and cache size match the file, and every chunk record
// is within bounds and the chunks' text extents run from byte 0 to the end
// of the text without a gap.
//
// The unit holds the file's records and checks, and the buffer processor's
// cache methods (declared in text_input/file_buf_handler.h): finding a
// current cache before the first chunk, the settings fingerprint, and
// reading and writing one chunk record.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/stream.h"
#include "suite/settings/raw_record.h"

namespace cv7 {

inline constexpr std::int64_t kBufferSignatureSize = 840;
inline constexpr std::int64_t kFileHandledRecSize = 56;
inline constexpr std::int64_t kBufferDetailsFileSize = 80;
inline constexpr std::array<std::uint8_t, 8> kPreparsedSignatureConst = {0x08, 0x00, 0x63, 0x00,
                                                                         0xFF, 0xFE, 0x99, 0xAE};

namespace preparsed_detail {
template <std::size_t N>
std::int64_t GetI64(const RawRecord<N>& r, std::size_t o) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(r.U32(o)) |
                                   (static_cast<std::uint64_t>(r.U32(o + 4)) << 32));
}
template <std::size_t N>
void SetI64(RawRecord<N>& r, std::size_t o, std::int64_t v) {
  r.SetU32(o, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  r.SetU32(o + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
}  // namespace preparsed_detail

// The first 840 bytes of a cache file. Bytes not named here are zero.
struct TBufferSignature : RawRecord<840> {
  CV7_FIELD(version_num, I32, std::int32_t, 0)
  static constexpr std::size_t kTextSize = 4;             // int64: the text's size in bytes
  static constexpr std::size_t kTextTime = 12;            // int64: its modification time (ns)
  CV7_FIELD(ChunkCount, I32, std::int32_t, 20)            // chunk records that follow
  static constexpr std::size_t kSettingsFingerprint = 28; // uint64
  static constexpr std::size_t kCacheSize = 36;           // int64: the whole cache file's size
  static constexpr std::size_t kSignatureConst = 832;

  std::int64_t TextSize() const { return preparsed_detail::GetI64(*this, kTextSize); }
  void SetTextSize(std::int64_t v) { preparsed_detail::SetI64(*this, kTextSize, v); }
  std::int64_t TextTime() const { return preparsed_detail::GetI64(*this, kTextTime); }
  void SetTextTime(std::int64_t v) { preparsed_detail::SetI64(*this, kTextTime, v); }
  std::uint64_t SettingsFingerprint() const {
    return static_cast<std::uint64_t>(preparsed_detail::GetI64(*this, kSettingsFingerprint));
  }
  void SetSettingsFingerprint(std::uint64_t v) {
    preparsed_detail::SetI64(*this, kSettingsFingerprint, static_cast<std::int64_t>(v));
  }
  std::int64_t CacheSize() const { return preparsed_detail::GetI64(*this, kCacheSize); }
  void SetCacheSize(std::int64_t v) { preparsed_detail::SetI64(*this, kCacheSize, v); }
  void SetSignatureConst() { CopyIn(kSignatureConst, kPreparsedSignatureConst); }
  bool HasSignatureConst() const;
};
static_assert(sizeof(TBufferSignature) == 840);

// The 80-byte buffer details of a chunk as stored in the cache.
struct TBufferDetailsFileRec : RawRecord<80> {
  CV7_FIELD(HasMediaTags, Bool, bool, 0)
  CV7_FIELD(HasSectionTags, Bool, bool, 1)
  CV7_FIELD(ValidBufferCharacters, I32, std::int32_t, 4)
  // bytes 8-11: no meaning in the file (written 0, ignored when read)
  static constexpr std::size_t kMarkersFound = 12;  // 8 x int32, markers 14..21
  static constexpr std::size_t kChunkStart = 44;    // int64: the chunk's first byte in the text
  static constexpr std::size_t kChunkEnd = 52;      // int64: where the next chunk begins
  CV7_FIELD(SourceEncoding, U8, std::uint8_t, 60)   // TTextEncoding of the text

  std::int32_t MarkersFound(int i) const { return I32(kMarkersFound + 4 * static_cast<std::size_t>(i)); }
  void SetMarkersFound(int i, std::int32_t v) { SetI32(kMarkersFound + 4 * static_cast<std::size_t>(i), v); }
  std::int64_t ChunkStart() const { return preparsed_detail::GetI64(*this, kChunkStart); }
  void SetChunkStart(std::int64_t v) { preparsed_detail::SetI64(*this, kChunkStart, v); }
  std::int64_t ChunkEnd() const { return preparsed_detail::GetI64(*this, kChunkEnd); }
  void SetChunkEnd(std::int64_t v) { preparsed_detail::SetI64(*this, kChunkEnd, v); }
};
static_assert(sizeof(TBufferDetailsFileRec) == 80);

// The buffer record: int32 n, then n characters of unit_size bytes (1 or 2).
void WritePreparsedBuffer(TStream& stream, const void* text, std::int32_t n, int unit_size);
// Reads the count and checks it against the bytes left before allocating;
// out receives n characters followed by at least two zero characters
// (as char16_t units, or bytes packed into them when unit_size is 1).
bool ReadPreparsedBuffer(TStream& stream, int unit_size, std::vector<char16_t>& out, std::int32_t& n);

// The modification time of path in nanoseconds (0 when unknown).
std::int64_t TextModificationTime(const std::filesystem::path& path);

// A 64-bit FNV-1a hash, for the settings fingerprint.
class TFingerprint {
 public:
  void Add(const void* bytes, std::size_t n);
  template <typename T>
  void AddValue(T v) { Add(&v, sizeof v); }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Walks a whole cache file in stream (positioned anywhere) and answers true
// only when it is complete and consistent and was made for a text of
// text_size bytes modified at text_time, under the settings fingerprint.
bool CheckPreparsedCache(TStream& stream, std::int64_t text_size, std::int64_t text_time,
                         std::uint64_t fingerprint);

}  // namespace cv7
