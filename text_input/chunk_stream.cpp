#include "text_input/chunk_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "platform/format.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {

namespace {

// The chunk memory of the last text read on this thread, kept for the next.
using TChunkMemory = std::vector<char16_t, TDefaultInitAllocator<char16_t>>;
thread_local TChunkMemory t_spare_chunk_memory;

// Pieces in which a text is scanned from end to end.
constexpr std::size_t kScanPieceBytes = 1 << 20;
// The first piece a zipped text's chunk buffer takes; it doubles up to a
// chunk as the entry fills it.
constexpr std::int64_t kFirstZipPieceBytes = 64 * 1024;

std::int64_t EntryCap(const TBufferProcessor& p) { return p.ZipEntryCap < 0 ? ZipEntryInflateCap() : p.ZipEntryCap; }

}  // namespace

TMyMemoryStream::TMyMemoryStream(TBufferProcessor& owner)
    : BufferProcessor(owner),
      fPointerToStartReadingFrom(owner.StartReadingFrom),
      fcomplete_file_size(owner.fFileSize),
      the_lot(owner.fReadTheWholeFile),
      fSpareBufferSize(owner.SpareBufferSize),
      zipped_(owner.IsZipText()) {
  fchunks_altogether = fcomplete_file_size / kChunkBytes;
}

TMyMemoryStream::~TMyMemoryStream() {
  if (memory_.capacity() > t_spare_chunk_memory.capacity()) t_spare_chunk_memory.swap(memory_);
}

void TMyMemoryStream::SetChunkSize(std::int64_t bytes) {
  const std::int64_t total = bytes + 8;
  if (memory_.capacity() == 0) memory_.swap(t_spare_chunk_memory);
  // Every byte below `bytes` is written by the read that follows; only the
  // guard bytes after them are set here. Memory that must grow takes room
  // for a whole chunk at once, as the character kinds do: it is kept for
  // the thread's next text, and only the pages written are ever mapped.
  const auto units = static_cast<std::size_t>((total + 1) / 2);
  if (memory_.capacity() < units)
    memory_.reserve(std::max(units, static_cast<std::size_t>((std::int64_t{kChunkBytes} + 8 + 1) / 2)));
  memory_.resize(units);
  fMemSize = total;
  std::uint8_t* m = Memory();
  std::memset(m + bytes, 0, static_cast<std::size_t>(memory_.size() * 2 - static_cast<std::size_t>(bytes)));
  m[bytes] = 0x20;
}

std::size_t TMyMemoryStream::HeldBytes() const {
  return memory_.capacity() * sizeof(char16_t) + fUnicode_Buffer.capacity() * sizeof(char16_t) + zip_raw_.capacity();
}

bool TMyMemoryStream::TextEndReached(std::int64_t file_size) const {
  if (zipped_) return zip_at_end_ && Last_chunk_ended_at >= zip_raw_from_ + static_cast<std::int64_t>(zip_raw_n_);
  return Last_chunk_ended_at >= file_size;
}

std::int64_t TMyMemoryStream::LoadFromAFile(const TChosenFileDetailsFullRec& details, std::int64_t start) {
  MyYieldProcess();
  fReadThisChunk = 0;
  if (details.zip_entry_number > 0) return LoadZipChunk(start);
  return LoadChunkFromFile(BufferProcessor.FilePath(), start);
}

std::int64_t TMyMemoryStream::LoadZipChunk(std::int64_t start) {
  auto fail = [&] {
    if (keeping_log)
      AddToLogFile(Format(u"Could not read zip entry %s (damaged, or more than %d bytes)",
                          {WideView(BufferProcessor.fFullFilename), EntryCap(BufferProcessor)}));
    zip_.reset();
    return std::int64_t{0};
  };
  if (!zip_) {
    std::filesystem::path zip;
    std::int64_t index = -1;
    if (zip_raw_n_ > 0 || !BufferProcessor.ZipEntryOfText(zip, index)) return fail();
    zip_ = std::make_unique<TZipEntryReader>(zip, index, EntryCap(BufferProcessor));
    if (!zip_->Ok()) return fail();
    zip_raw_.clear();
  }
  std::int64_t window = kChunkBytes;
  if (!the_lot) {
    // A window inside the text, as LoadFromAStream takes it from a file.
    std::int64_t pos = std::max<std::int64_t>((BufferProcessor.StartReadingFrom / 256) * 256, 0);
    BufferProcessor.StartReadingFrom = pos;
    if (zip_raw_n_ > 0 || !zip_->Skip(pos)) return fail();
    zip_raw_from_ = pos;
    start = pos;
    window = std::min<std::int64_t>(std::max(fSpareBufferSize - 2, 0), kChunkBytes);
  }
  // The bytes from start to where the entry was read up to are the tail the
  // processor cut off the last chunk: they begin this one.
  const std::int64_t read_up_to = zip_raw_from_ + static_cast<std::int64_t>(zip_raw_n_);
  if (start < zip_raw_from_ || start > read_up_to) return fail();
  const auto carry = static_cast<std::size_t>(read_up_to - start);
  if (carry > 0) std::memmove(zip_raw_.data(), zip_raw_.data() + (start - zip_raw_from_), carry);
  // The buffer grows with what the entry holds, up to the window: most
  // zipped texts are far smaller than a chunk.
  std::int64_t got = 0;
  for (;;) {
    const std::int64_t filled = static_cast<std::int64_t>(carry) + got;
    if (filled >= window) break;
    if (static_cast<std::int64_t>(zip_raw_.size()) <= filled)
      zip_raw_.resize(static_cast<std::size_t>(
          std::min(window, std::max<std::int64_t>(kFirstZipPieceBytes, 2 * static_cast<std::int64_t>(zip_raw_.size())))));
    const std::int64_t room = std::min(window, static_cast<std::int64_t>(zip_raw_.size())) - filled;
    const std::int64_t r = zip_->Read(zip_raw_.data() + filled, room);
    if (r < 0) return fail();
    got += r;
    if (r < room) break;  // the end of the entry
  }
  zip_at_end_ = zip_->AtEnd();
  if (!zip_->Ok()) return fail();
  zip_raw_n_ = carry + static_cast<std::size_t>(got);
  zip_raw_from_ = start;
  const auto bytes = static_cast<std::int64_t>(zip_raw_n_);
  SetChunkSize(bytes);
  if (bytes > 0) std::memcpy(Memory(), zip_raw_.data(), zip_raw_n_);
  fGetChunkFrom = start;
  fReadThisChunk = bytes;
  Last_chunk_ended_at = start + bytes;
  return bytes;
}

TStream& TMyMemoryStream::TextFile(const std::filesystem::path& path) {
  if (!file_ || file_path_ != path) {
    file_.reset();
    // Each chunk one pread straight into the chunk memory: a text is read
    // once, front to back, in large pieces.
    file_ = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenReadWhole);
    file_path_ = path;
  }
  return *file_;
}

std::int64_t TMyMemoryStream::LoadChunkFromFile(const std::filesystem::path& path, std::int64_t start) {
  try {
    TStream& file = TextFile(path);
    const bool enciphered = IsEncipheredTextName(WideFromPath(path));
    if (enciphered) {
      encrypted_stream = true;
      encryption_mark_size = kEncryptionMarkSize;
    }
    return LoadFromAStream(file, start);
  } catch (const std::bad_alloc&) {
    // Out of memory is no fault of the text: the run decides what it means.
    throw;
  } catch (...) {
    LogCaughtFailure("reading a chunk of a text");
    return 0;
  }
}

std::int64_t TMyMemoryStream::LoadFromAStream(TStream& file, std::int64_t start) {
  const std::int64_t size = file.Size();
  std::int64_t bytes;
  if (the_lot) {
    file.SetPosition(std::min(start, size));
    bytes = std::max<std::int64_t>(std::min<std::int64_t>(kChunkBytes, size - start), 0);
    fGetChunkFrom = start;
    Last_chunk_ended_at = start + bytes;
    if (keeping_log)
      AddToLogFile(Format(u"Last chunk ended at %.8x, getting from %.8x: have just read %.6x bytes",
                          {Last_chunk_ended_at, start, bytes}));
  } else {
    std::int64_t pos = (BufferProcessor.StartReadingFrom / 256) * 256;
    if (pos < 0) pos = 0;
    BufferProcessor.StartReadingFrom = pos;
    file.SetPosition(std::min(pos, size));
    bytes = std::max<std::int64_t>(std::min<std::int64_t>(fSpareBufferSize - 2, size - pos), 0);
    fGetChunkFrom = pos;
    Last_chunk_ended_at = pos + bytes;
  }
  SetChunkSize(bytes);
  if (bytes > 0) {
    std::int64_t got = 0;
    while (got < bytes) {
      const std::int64_t r = file.Read(Memory() + got, bytes - got);
      if (r <= 0) break;
      got += r;
    }
    if (got < bytes) {  // the file shrank while we read it
      Last_chunk_ended_at -= bytes - got;
      std::memset(Memory() + got, 0, static_cast<std::size_t>(bytes - got + 8));
      Memory()[got] = 0x20;
      bytes = got;
    }
  }
  fReadThisChunk = bytes;
  if (encrypted_stream && bytes > 0) {
    // The mark: 51 UTF-16 characters at offset 2, cut at the first 0xFFFF.
    if (bytes < 2 + kEncryptionMarkSize || fGetChunkFrom != 0) return 0;
    WideString mark;
    for (int i = 0; i < kEncryptionMarkSize / 2; ++i) {
      const std::uint8_t* p = Memory() + 2 + 2 * i;
      const auto c = static_cast<char16_t>(p[0] | (p[1] << 8));
      if (c == 0xFFFF) break;
      mark.push_back(c);
    }
    const std::size_t from = 2 + kEncryptionMarkSize;
    if (!DecipherTextInPlace(mark, std::span<std::uint8_t>(Memory() + from, static_cast<std::size_t>(bytes) - from))) {
      if (keeping_log) AddToLogFile(u"Enciphered text cannot be deciphered here");
      return 0;
    }
  }
  return bytes;
}

bool TMyMemoryStream::ScanText(std::int64_t from, const std::function<bool(const std::uint8_t*, std::size_t)>& piece) {
  try {
    std::vector<std::uint8_t, TDefaultInitAllocator<std::uint8_t>> buffer(kScanPieceBytes);
    const auto size = static_cast<std::int64_t>(buffer.size());
    if (zipped_) {
      std::filesystem::path zip;
      std::int64_t index = -1;
      if (!BufferProcessor.ZipEntryOfText(zip, index)) return false;
      TZipEntryReader reader(zip, index, EntryCap(BufferProcessor));
      if (!reader.Skip(from)) return false;
      for (;;) {
        const std::int64_t n = reader.Read(buffer.data(), size);
        if (n < 0) return false;
        if (n == 0 || !piece(buffer.data(), static_cast<std::size_t>(n))) return true;
      }
    }
    TStream& file = TextFile(BufferProcessor.FilePath());
    file.SetPosition(std::min(from, file.Size()));
    for (;;) {
      const std::int64_t n = file.Read(buffer.data(), size);
      if (n <= 0 || !piece(buffer.data(), static_cast<std::size_t>(n))) return true;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    LogCaughtFailure("scanning a text for its encoding");
    return false;
  }
}

}  // namespace cv7
