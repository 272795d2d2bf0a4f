#include "text_input/preparsed_cache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "suite/general/section_starts.h"
#include "text_input/text_reader_host.h"

namespace cv7 {

bool TBufferSignature::HasSignatureConst() const {
  return std::equal(kPreparsedSignatureConst.begin(), kPreparsedSignatureConst.end(),
                    bytes.begin() + kSignatureConst);
}

void WritePreparsedBuffer(TStream& stream, const void* text, std::int32_t n, int unit_size) {
  stream.WriteInt32(n);
  if (n > 0) stream.WriteBuffer(text, static_cast<std::int64_t>(n) * unit_size);
}

bool ReadPreparsedBuffer(TStream& stream, int unit_size, std::vector<char16_t>& out, std::int32_t& n) {
  if (!stream.CountFits(1, 4)) return false;
  n = stream.ReadInt32();
  if (!stream.CountFits(n, unit_size)) return false;
  const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(unit_size);
  out.assign(bytes / 2 + 4, 0);  // room for n characters and two zero characters after them
  return bytes == 0 || stream.TryReadBuffer(out.data(), static_cast<std::int64_t>(bytes));
}

std::int64_t TextModificationTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void TFingerprint::Add(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; ++i) {
    h_ ^= p[i];
    h_ *= 0x100000001b3ull;
  }
}

bool CheckPreparsedCache(TStream& stream, std::int64_t text_size, std::int64_t text_time,
                         std::uint64_t fingerprint) {
  try {
    const std::int64_t size = stream.Size();
    stream.SetPosition(0);
    TBufferSignature sig;
    TFileHandledRec fh;
    if (!stream.TryReadBuffer(sig.data(), kBufferSignatureSize)) return false;
    if (!sig.HasSignatureConst() || sig.version_num() < 1 || sig.TextSize() != text_size ||
        sig.TextTime() != text_time || sig.SettingsFingerprint() != fingerprint ||
        sig.CacheSize() != size || sig.ChunkCount() < 1)
      return false;
    if (!stream.TryReadBuffer(fh.data(), kFileHandledRecSize)) return false;
    const int unit = (fh.IsUTF16() || fh.ConvertedToUTF16()) ? 2 : 1;
    std::int64_t expected_start = 0;
    for (std::int32_t c = 0; c < sig.ChunkCount(); ++c) {
      if (!stream.CountFits(1, 4)) return false;
      const std::int32_t n = stream.ReadInt32();
      if (!stream.CountFits(n, unit)) return false;
      stream.Seek(static_cast<std::int64_t>(n) * unit, SeekOrigin::Current);
      if (!stream.CountFits(1, 4)) return false;
      const std::int32_t k = stream.ReadInt32();
      if (k != static_cast<std::int64_t>(n) + 2 || !stream.CountFits(k, 2)) return false;
      stream.Seek(static_cast<std::int64_t>(k) * 2, SeekOrigin::Current);
      TBufferDetailsFileRec d;
      if (!stream.TryReadBuffer(d.data(), kBufferDetailsFileSize)) return false;
      if (d.ValidBufferCharacters() != n || d.ChunkStart() != expected_start ||
          d.ChunkEnd() <= d.ChunkStart() || d.ChunkEnd() > text_size)
        return false;
      expected_start = d.ChunkEnd();
      TSectionStartsList sections;
      if (!sections.LoadFromStream(stream)) return false;
    }
    return expected_start == text_size && stream.Position() == size;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace cv7
