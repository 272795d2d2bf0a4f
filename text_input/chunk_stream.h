// The chunk stream: the memory that holds one chunk of the text in process,
// and the reading that fills it, from a plain file (seeking to where the
// chunk begins), from an enciphered file (deciphering it in place) or from
// an entry of a zip archive.
//
// A zipped text is read like a plain one, in chunks of at most 2 MiB, while
// its entry is inflated: an entry cannot be seeked back, so the raw bytes of
// the last chunk are kept, and the tail that the processor cuts off a chunk
// starts the next one from there. The entry's stated size is only a guess
// for progress and statistics; the text ends where the entry ends, and an
// entry that inflates past the cap (the processor's ZipEntryCap, from the
// process-wide cap of platform/zip_archive.h) fails the text.
//
// The chunk memory is taken from a per-thread spare at construction and
// handed back at destruction, so a run over many texts does not map fresh
// pages for every text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/stream.h"
#include "text_input/file_buf_handler.h"

namespace cv7 {

class TZipEntryReader;

class TMyMemoryStream {
 public:
  explicit TMyMemoryStream(TBufferProcessor& owner);
  // Hands its memory back for the next text.
  ~TMyMemoryStream();
  TMyMemoryStream(const TMyMemoryStream&) = delete;
  TMyMemoryStream& operator=(const TMyMemoryStream&) = delete;

  // Reads the chunk that begins at byte start (part mode: the window at the
  // processor's StartReadingFrom) into memory; answers the bytes read (0 on
  // failure).
  std::int64_t LoadFromAFile(const TChosenFileDetailsFullRec& details, std::int64_t start);
  std::uint8_t* Memory() { return reinterpret_cast<std::uint8_t*>(memory_.data()); }
  // Sizes the memory to bytes + 8 (the byte after them 0x20, the rest 0).
  void SetChunkSize(std::int64_t bytes);
  // True when nothing of the text follows the chunk in hand (before the
  // processor cuts it): for a file, its measured size is reached; for a zip
  // entry, the entry has no more bytes.
  bool TextEndReached(std::int64_t file_size) const;
  // Hands the text's bytes from byte `from` to its end to piece, in order
  // and in pieces, until piece answers false. False when the text could not
  // be read to where piece stopped.
  bool ScanText(std::int64_t from, const std::function<bool(const std::uint8_t*, std::size_t)>& piece);
  // The bytes of memory the stream holds now (chunk memory, its UTF-16 copy
  // and a zipped text's raw chunk), whatever their use.
  std::size_t HeldBytes() const;

  TBufferProcessor& BufferProcessor;
  std::int64_t fPointerToStartReadingFrom = 0;
  std::int64_t fchunks_altogether = 0;
  std::int32_t encryption_mark_size = 0;
  std::int64_t fGetChunkFrom = 0;
  std::int64_t fReadThisChunk = 0;
  std::int64_t fMemSize = 0;
  std::int64_t fcomplete_file_size = 0;
  std::vector<char16_t> fUnicode_Buffer;  // a UTF-16 copy of the chunk when one was made
  bool encrypted_stream = false;
  bool the_lot = true;
  std::int32_t fSpareBufferSize = kDefaultSpareBufferSize;
  std::int64_t Last_chunk_ended_at = 0;

 private:
  std::int64_t LoadChunkFromFile(const std::filesystem::path& path, std::int64_t start);
  std::int64_t LoadFromAStream(TStream& file, std::int64_t start);
  std::int64_t LoadZipChunk(std::int64_t start);
  // The text's file, opened on the first read and kept for the text's
  // further chunks and its scan (one descriptor a text, read straight into
  // the chunk memory).
  TStream& TextFile(const std::filesystem::path& path);

  // char16_t storage so UTF-16 text is aligned.
  std::vector<char16_t, TDefaultInitAllocator<char16_t>> memory_;

  std::unique_ptr<TStream> file_;
  std::filesystem::path file_path_;

  // A zipped text: the open entry, and the raw bytes of the last chunk read
  // from it (zip_raw_from_ is their place in the text).
  bool zipped_ = false;
  std::unique_ptr<TZipEntryReader> zip_;
  std::vector<std::uint8_t, TDefaultInitAllocator<std::uint8_t>> zip_raw_;
  std::size_t zip_raw_n_ = 0;
  std::int64_t zip_raw_from_ = 0;
  bool zip_at_end_ = false;
};

}  // namespace cv7
