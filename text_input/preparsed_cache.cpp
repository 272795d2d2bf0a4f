/*
 * Stores a text's prepared chunks in a cache file and hands them back on a later run.
 * FindPreparsedCache comes first: it checks the whole file and, when it is current, keeps an open
 * reader in fCacheReader. ReadPreparsedChunk then takes the records in order, each from
 * CurrentStreamSize, where the one before it ended. With no current cache, SavePreparsedChunk
 * writes the chunks in order through fCacheWriter, and FinishPreparsedCache completes the
 * signature and commits. Exceptions in these steps are logged and answered as false.
 */
#include "text_input/preparsed_cache.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>

#include "suite/general/section_starts.h"
#include "text_input/text_reader_host.h"

#include "platform/safe_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "text_input/chunk_stream.h"
#include "text_input/file_buf_handler.h"

namespace cv7 {

bool TBufferSignature::HasSignatureConst() const {
  return std::equal(kPreparsedSignatureConst.begin(), kPreparsedSignatureConst.end(),
                    bytes.begin() + kSignatureConst);
}

// The byte count is formed in 64 bits, so a large n at two bytes a character cannot overflow. Five
// UTF-16 characters take 4 + 10 bytes.
void WritePreparsedBuffer(TStream& stream, const void* text, std::int32_t n, int unit_size) {
  stream.WriteInt32(n);
  if (n > 0) stream.WriteBuffer(text, static_cast<std::int64_t>(n) * unit_size);
}

bool ReadPreparsedBuffer(TStream& stream, int unit_size, std::vector<char16_t>& out, std::int32_t& n) {
  if (!stream.CountFits(1, 4)) return false;
  n = stream.ReadInt32();
  if (!stream.CountFits(n, unit_size)) return false;
  const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(unit_size);
  // Division rounds down, so an odd byte count needs the spare units: 5 single bytes give 5 / 2 +
  // 4 = 6 units, or 12 bytes, of which 7 stay zero.
  out.assign(bytes / 2 + 4, 0);  // room for n characters and two zero characters after them
  return bytes == 0 || stream.TryReadBuffer(out.data(), static_cast<std::int64_t>(bytes));
}

// The count runs from the file clock's own epoch, so it serves for comparing with another value
// from here and not as a calendar date.
std::int64_t TextModificationTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void TFingerprint::Add(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; ++i) {
    // The byte is mixed in before the multiplication, as FNV-1a requires. With the two steps
    // swapped, fingerprints in existing caches would no longer match.
    h_ ^= p[i];
    h_ *= 0x100000001b3ull;
  }
}

// Skips over characters and kinds without keeping them, so the check needs little memory. It moves
// the stream, and a caller has to set the position again before reading.
bool CheckPreparsedCache(TStream& stream, std::int64_t text_size, std::int64_t text_time,
                         std::uint64_t fingerprint) {
  try {
    const std::int64_t size = stream.Size();
    stream.SetPosition(0);
    TBufferSignature sig;
    TFileHandledRec fh;
    if (!stream.TryReadBuffer(sig.data(), kBufferSignatureSize)) return false;
    // The chunk count and cache size are filled in by FinishPreparsedCache alone, after the last
    // chunk.
    if (!sig.HasSignatureConst() || sig.version_num() < 1 || sig.TextSize() != text_size ||
        sig.TextTime() != text_time || sig.SettingsFingerprint() != fingerprint ||
        sig.CacheSize() != size || sig.ChunkCount() < 1)
      return false;
    if (!stream.TryReadBuffer(fh.data(), kFileHandledRecSize)) return false;
    const int unit = (fh.IsUTF16() || fh.ConvertedToUTF16()) ? 2 : 1;
    // Where the next chunk has to begin. In a text of 1000 bytes, extents 0-600 and 600-1000 pass,
    // while a second chunk starting at 601 is refused.
    std::int64_t expected_start = 0;
    for (std::int32_t c = 0; c < sig.ChunkCount(); ++c) {
      if (!stream.CountFits(1, 4)) return false;
      const std::int32_t n = stream.ReadInt32();
      if (!stream.CountFits(n, unit)) return false;
      stream.Seek(static_cast<std::int64_t>(n) * unit, SeekOrigin::Current);
      if (!stream.CountFits(1, 4)) return false;
      const std::int32_t k = stream.ReadInt32();
      // The sum is made in 64 bits, so that a count near the 32-bit limit cannot wrap round and
      // match.
      if (k != static_cast<std::int64_t>(n) + 2 || !stream.CountFits(k, 2)) return false;
      stream.Seek(static_cast<std::int64_t>(k) * 2, SeekOrigin::Current);
      TBufferDetailsFileRec d;
      if (!stream.TryReadBuffer(d.data(), kBufferDetailsFileSize)) return false;
      if (d.ValidBufferCharacters() != n || d.ChunkStart() != expected_start ||
          d.ChunkEnd() <= d.ChunkStart() || d.ChunkEnd() > text_size)
        return false;
      expected_start = d.ChunkEnd();
      // The section starts have no fixed size here, so they are loaded to get past them and to see
      // that they can be read; the list itself is dropped.
      TSectionStartsList sections;
      if (!sections.LoadFromStream(stream)) return false;
    }
    // Bytes left over after the last chunk also make the cache unusable.
    return expected_start == text_size && stream.Position() == size;
  } catch (...) {
    LogCaughtFailure("checking a pre-parsed file");
    return false;
  }
}

// --- the processor's cache methods (declared in text_input/file_buf_handler.h) --------------------

namespace {
// The characters of the buffer are UTF-16 when the text was UTF-16 or was
// converted to it.
int CacheUnitSize(const TFileHandledRec& info) { return info.IsUTF16() || info.ConvertedToUTF16() ? 2 : 1; }

// A bare file name has no parent path, so the current folder is tested instead.
bool FolderIsWritable(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) == 0;
}
}  // namespace

// Hashes the settings that shape the prepared chunks. Order and width of the values count: adding,
// dropping or moving one changes the result, and caches made before are then refused and rebuilt.
std::uint64_t TBufferProcessor::PreparsedSettingsFingerprint() const {
  TFingerprint f;
  f.AddValue<std::int32_t>(1);  // the layout of the chunk records
  const textsett_rec32& ts = TextSett();
  f.Add(ts.data(), ts.size());
  f.AddValue(fCodePage);
  f.AddValue(fThis_List);
  f.AddValue(RequiringPrecomposedCharacters);
  f.AddValue(ftag_clearing_max);
  for (bool b : {Retaining_TagFileTags, Retaining_Section_Starts, Compacting_Text, Clearing_All_Control_Chars,
                 Cutting_Header, Marking_IgnoreTags, Removing_unwanted_TagFile_Tags, Removing_IgnoreTags,
                 Translating_Tags, Clearing_Excess_Spaces, Removing_Punctuation, fMarking_Text_Elements})
    f.AddValue(b);
  // Each length goes in before its characters; otherwise "ab" with "c" and "a" with "bc" would
  // feed in the same bytes.
  f.AddValue(static_cast<std::uint64_t>(End_Of_Header.size()));
  f.Add(End_Of_Header.data(), End_Of_Header.size() * sizeof(char16_t));
  f.AddValue(static_cast<std::uint64_t>(wide_allowables.size()));
  f.Add(wide_allowables.data(), wide_allowables.size() * sizeof(char16_t));
  return f.Value();
}

// Clears the state of the previous text first, so that every early return leaves no reader behind.
// The name and fingerprint set here stay in place for SavePreparsedChunk when no current cache is
// found.
void TBufferProcessor::FindPreparsedCache() {
  has_CVBufferFile = false;
  fCacheReader.reset();
  fCacheWriter.reset();
  fCacheChunks = 0;
  CurrentStreamSize = 0;
  if (!fReadTheWholeFile || !May_Save_CVbufferfile || IsZipText() || IsEncipheredTextName(fFullFilename)) return;
  bufferFilename = fFullFilename + WideString(kPreparsedExtension);
  fCacheFingerprint = PreparsedSettingsFingerprint();
  const std::filesystem::path cache(bufferFilename);
  // A cache in a folder that cannot be written is not used for reading either.
  if (!FolderIsWritable(cache) || !IsRegularFileNoFollow(cache)) return;
  try {
    auto reader = std::make_unique<TFileStream>(cache, TFileStream::Mode::OpenRead);
    fCacheTextTime = TextModificationTime(FilePath());
    if (!CheckPreparsedCache(*reader, fFileSize, fCacheTextTime, fCacheFingerprint)) {
      if (keeping_log) AddToLogFile(u"Pre-parsed file " + bufferFilename + u" is out of date and will be replaced");
      return;
    }
    // The check has left the stream at its end, so the signature is read again from the start.
    reader->SetPosition(0);
    TBufferSignature sig;
    reader->ReadBuffer(sig.data(), kBufferSignatureSize);
    // Chunks are numbered from 0, so a count of 5 gives 4.
    fChunksToDo = sig.ChunkCount() - 1;
    fCacheReader = std::move(reader);
    has_CVBufferFile = true;
  } catch (...) {
    LogCaughtFailure("opening a pre-parsed file");
    has_CVBufferFile = false;
  }
}

// Writes one chunk record, preceded by the file-handled record for chunk 0. It may answer false
// with part of a record already written, so the caller has to give up the whole writer.
bool TBufferProcessor::SavePreparsedToStream(TStream& stream, std::int32_t chunk, std::int32_t) {
  try {
    if (chunk == 0) stream.WriteBuffer(FileHandledInfo.data(), kFileHandledRecSize);
    const int unit = CacheUnitSize(FileHandledInfo);
    // A buffer whose width the file-handled record does not tell is not kept.
    if ((unit == 2) != fUse_Unicode || StartOfText == nullptr) return false;
    const std::int32_t n = BufferDetails.ValidBufferCharacters;
    // The kinds run two entries past the text, and those two are stored as well.
    if (n < 0 || fwchar_kinds.size() < static_cast<std::size_t>(n) + 2) return false;
    WritePreparsedBuffer(stream, StartOfText, n, unit);
    stream.WriteInt32(n + 2);
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(n + 2) * 2);
    // Each kind is written low byte first by hand, whatever the machine's byte order: 0x0102
    // becomes 02 01.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) + 2; ++i) {
      kinds[2 * i] = static_cast<std::uint8_t>(fwchar_kinds[i]);
      kinds[2 * i + 1] = static_cast<std::uint8_t>(fwchar_kinds[i] >> 8);
    }
    stream.WriteBytes(kinds);
    TBufferDetailsFileRec d;
    d.SetHasMediaTags(BufferDetails.HasMediaTags);
    d.SetHasSectionTags(BufferDetails.HasSectionTags);
    d.SetValidBufferCharacters(n);
    for (int i = 0; i < 8; ++i) d.SetMarkersFound(i, BufferDetails.Arr_OfTextMarkersFound[static_cast<std::size_t>(i)]);
    d.SetChunkStart(fChunkStart);
    // Without a chunk stream the chunk is taken to reach to the end of the text.
    d.SetChunkEnd(fStream ? fStream->Last_chunk_ended_at : fFileSize);
    d.SetSourceEncoding(static_cast<std::uint8_t>(fSourceEncoding));
    stream.WriteBuffer(d.data(), kBufferDetailsFileSize);
    BufferDetails.SectionStarts->SaveToStream(stream);
    return true;
  } catch (...) {
    LogCaughtFailure("writing a chunk to a pre-parsed file");
    return false;
  }
}

// Kinds, details and section starts are read into locals and checked before the processor's fields
// are set from them. fCacheBuffer and, for chunk 0, FileHandledInfo are changed earlier, so after
// a false answer they may no longer hold the previous contents.
bool TBufferProcessor::ReadPreparsedFromStream(TStream& stream, std::int32_t chunk, std::int32_t) {
  try {
    if (chunk == 0) {
      TFileHandledRec info;
      if (!stream.TryReadBuffer(info.data(), kFileHandledRecSize)) return false;
      FileHandledInfo = info;
      FileHandledInfo.SetFileSize(fFileSize);
      const bool unicode = CacheUnitSize(info) == 2;
      SetTagHandlerUnicode(unicode);
      if (unicode) SetMustUseUnicode(true);
      fEncodingKnown = true;
      fIsHTML = info.IsHTML();
      if (fOnUnicodeChange) fOnUnicodeChange(fUse_Unicode);
    }
    // The width comes from the record taken with chunk 0, which therefore has to be read before
    // the other chunks.
    const int unit = CacheUnitSize(FileHandledInfo);
    if ((unit == 2) != fUse_Unicode) return false;
    std::int32_t n = 0;
    if (!ReadPreparsedBuffer(stream, unit, fCacheBuffer, n)) return false;
    if (!stream.CountFits(1, 4)) return false;
    const std::int32_t k = stream.ReadInt32();
    if (k != static_cast<std::int64_t>(n) + 2 || !stream.CountFits(k, 2)) return false;
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(k) * 2);
    if (!stream.TryReadBuffer(kinds.data(), static_cast<std::int64_t>(kinds.size()))) return false;
    TBufferDetailsFileRec d;
    if (!stream.TryReadBuffer(d.data(), kBufferDetailsFileSize)) return false;
    if (d.ValidBufferCharacters() != n || d.ChunkStart() < 0 || d.ChunkEnd() <= d.ChunkStart() ||
        d.ChunkEnd() > fFileSize)
      return false;
    TSectionStartsList sections;
    if (!sections.LoadFromStream(stream)) return false;

    fwchar_kinds.resize(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < fwchar_kinds.size(); ++i)
      fwchar_kinds[i] = static_cast<Word>(kinds[2 * i] | (kinds[2 * i + 1] << 8));
    // Both pointers look into fCacheBuffer and hold only until the next chunk is read into it.
    fBuffer = reinterpret_cast<std::uint8_t*>(fCacheBuffer.data());
    StartOfText = fCacheBuffer.data();
    BufferDetails.ValidBufferCharacters = n;
    BufferDetails.HasMediaTags = d.HasMediaTags();
    BufferDetails.HasSectionTags = d.HasSectionTags();
    for (int i = 0; i < 8; ++i) BufferDetails.Arr_OfTextMarkersFound[static_cast<std::size_t>(i)] = d.MarkersFound(i);
    BufferDetails.SectionStarts->Clear();
    BufferDetails.SectionStarts->TakeOver(sections);
    // A stored number beyond the last encoding is ignored, and the present encoding stays.
    if (d.SourceEncoding() <= static_cast<std::uint8_t>(TTextEncoding::Utf16BE))
      fSourceEncoding = static_cast<TTextEncoding>(d.SourceEncoding());
    fChunkStart = d.ChunkStart();
    // The chunk stream is set as though it had read this extent itself, so its end-of-chunk
    // position stays right for code that asks it.
    if (fStream) {
      fStream->fGetChunkFrom = d.ChunkStart();
      fStream->fReadThisChunk = d.ChunkEnd() - d.ChunkStart();
      fStream->Last_chunk_ended_at = d.ChunkEnd();
    }
    CurrentStreamSize = stream.Position();
    return true;
  } catch (...) {
    LogCaughtFailure("reading a chunk from a pre-parsed file");
    return false;
  }
}

// The chunk number only tells the first chunk from the rest. Later chunks are read from where the
// last one ended, so they must be asked for in order.
bool TBufferProcessor::ReadPreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk) {
  // Only the cache found whole and current before the first chunk is read.
  if (!has_CVBufferFile || !fCacheReader || WideView(bufferFilename) != cache_name) return false;
  try {
    TStream& s = *fCacheReader;
    if (chunk == 0) {
      s.SetPosition(0);
      TBufferSignature sig;
      if (!s.TryReadBuffer(sig.data(), kBufferSignatureSize) || !sig.HasSignatureConst()) return false;
    } else {
      s.SetPosition(CurrentStreamSize);
    }
    return ReadPreparsedFromStream(s, chunk, last_chunk);
  } catch (...) {
    LogCaughtFailure("reading a pre-parsed file");
    return false;
  }
}

// Chunk 0 opens a new writer and the following chunks add to it. Nothing is written when the text
// is being served from a current cache.
bool TBufferProcessor::SavePreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk) {
  if (!fReadTheWholeFile || !May_Save_CVbufferfile || has_CVBufferFile || IsZipText() ||
      IsEncipheredTextName(fFullFilename) || FileHandledInfo.RejectedBySelection())
    return false;
  try {
    if (chunk == 0) {
      fCacheWriter.reset();
      fCacheChunks = 0;
      const std::filesystem::path cache{WideString(cache_name)};
      std::error_code ec;
      // The link itself is examined, not its target, so a symbolic link under the cache's name is
      // refused.
      const auto st = std::filesystem::symlink_status(cache, ec);
      if (!FolderIsWritable(cache) || (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)))
        return false;
      // Zero means that no fingerprint has been worked out yet.
      if (fCacheFingerprint == 0) fCacheFingerprint = PreparsedSettingsFingerprint();
      fCacheTextTime = TextModificationTime(FilePath());
      auto writer = std::make_unique<TSafeFileWriter>(cache);
      if (!writer->Ok()) return false;
      // This first signature holds its 840 bytes in place; the count and size follow once they are
      // known.
      TBufferSignature sig;
      sig.Setversion_num(1);
      sig.SetSignatureConst();
      sig.SetTextSize(fFileSize);
      sig.SetTextTime(fCacheTextTime);
      sig.SetSettingsFingerprint(fCacheFingerprint);
      writer->Stream().WriteBuffer(sig.data(), kBufferSignatureSize);
      fCacheWriter = std::move(writer);
    } else if (!fCacheWriter || chunk != fCacheChunks) {
      // Numbers have to run on without a gap: after chunks 0 and 1 only chunk 2 is taken.
      return false;
    }
    TStream& s = fCacheWriter->Stream();
    if (!SavePreparsedToStream(s, chunk, last_chunk)) {
      // With the writer gone, the later chunks of this text are refused too.
      fCacheWriter.reset();
      return false;
    }
    ++fCacheChunks;
    CurrentStreamSize = s.Position();
    if (fStream && fStream->Last_chunk_ended_at >= fFileSize) return FinishPreparsedCache();
    return true;
  } catch (...) {
    LogCaughtFailure("writing a pre-parsed file");
    fCacheWriter.reset();
    return false;
  }
}

// Taking the writer out of the member ends the writing whichever way this method returns. The
// signature is read back, completed and written over its old place.
bool TBufferProcessor::FinishPreparsedCache() {
  std::unique_ptr<TSafeFileWriter> writer = std::move(fCacheWriter);
  if (!writer) return false;
  // A text that changed while it was read is not cached.
  std::error_code ec;
  const auto size = std::filesystem::file_size(FilePath(), ec);
  if (ec || static_cast<std::int64_t>(size) != fFileSize || TextModificationTime(FilePath()) != fCacheTextTime)
    return false;
  TStream& s = writer->Stream();
  const std::int64_t total = s.Position();
  TBufferSignature sig;
  s.SetPosition(0);
  s.ReadBuffer(sig.data(), kBufferSignatureSize);
  sig.SetChunkCount(fCacheChunks);
  sig.SetCacheSize(total);
  s.SetPosition(0);
  s.WriteBuffer(sig.data(), kBufferSignatureSize);
  s.SetPosition(total);
  return writer->Commit();
}

}  // namespace cv7
