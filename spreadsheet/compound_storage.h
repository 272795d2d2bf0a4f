// Compound documents (MS-CFB), the container of BIFF8 workbooks, through
// libgsf: a read-only document opened from a file or from bytes, whose tree
// of storages and streams is listed once and whose streams are read whole
// (a file is as a rule read into memory once, so a stream may be read in
// place: rule 4); and a document
// built in memory from named streams and saved as bytes or as a file. No
// libgsf type crosses this header.
//
// Names are UTF-8 here (UTF-16 inside the container); FindItem compares
// them ASCII case-blind, which is enough for the format's stream names.
//
// Safety rules of this unit:
//   1. A stream is read only when its declared size is within the caller's
//      cap and within the size of the whole document, so a forged directory
//      entry cannot make us allocate more than the file holds.
//   2. A stream name is refused (ECFILE_CREATE_STREAM) when it is empty,
//      longer than 31 UTF-16 units, or already used in the document.
//   3. SaveToFile writes the document into a temporary file in a private
//      folder beside the target and renames it over the target: a failed
//      save leaves the old file as it was. A large stream goes from the
//      caller's bytes straight into that file, without a copy of the whole
//      document in memory.
//   4. A file is opened only when its first 512 bytes are a compound
//      document's header (signature, byte order, sector sizes, a table
//      of sectors that fits in the file), and nothing beyond the sectors
//      that table can number is read. A document above
//      kCompoundWholeReadBytes is listed where it lies first, and read
//      into memory only when its streams' stated sizes make up at least
//      half of it; otherwise its streams are read from the file as they
//      are asked for. A sparse or padded file thus costs what its streams
//      hold, not its size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class TCFileErrorCode : std::uint8_t {
  ECFILE_CREATE_DOCFILE,
  ECFILE_CREATE_STREAM,
  ECFILE_CREATE_STORAGE,
  ECFILE_OPEN_DOCFILE,
  ECFILE_OPEN_STREAM,
  ECFILE_OPEN_STORAGE,
  ECFILE_STREAM_SETPOSITION,
  ECFILE_COMMIT_STORAGE,
};

const char* CFileErrorMessage(TCFileErrorCode code);

class ECFileError : public Exception {
 public:
  explicit ECFileError(TCFileErrorCode code) : Exception(CFileErrorMessage(code)), code_(code) {}
  TCFileErrorCode ErrorCode() const { return code_; }

 private:
  TCFileErrorCode code_;
};

// The size of a compound document's header, and of the largest document
// read whole into memory without first listing it (rule 4).
inline constexpr std::size_t kCompoundHeaderBytes = 512;
inline constexpr std::uint64_t kCompoundWholeReadBytes = std::uint64_t{64} << 20;

// How many bytes from the start of a file of file_size bytes can belong to
// the compound document whose header this is (the file's size at most); 0
// when the header is none (too short, wrong signature or byte order, a
// sector size other than 512 with version 3 or 4096 with version 4, a
// mini-sector other than 64 bytes, an allocation table that is empty, not
// listed, or larger than the file).
std::uint64_t CompoundDocumentExtent(std::span<const std::uint8_t> header, std::uint64_t file_size);

// One element of an opened document: a storage with its children, or a
// stream with its declared size.
struct TCFileItem {
  std::string Name;
  bool IsStorage = false;
  std::uint64_t Size = 0;
  std::vector<TCFileItem> Children;
  // The positions leading to this element from the root.
  std::vector<int> Path;
  // The first direct child of that name (ASCII case-blind), or null.
  const TCFileItem* FindItem(std::string_view name) const;
};

// An opened document, read only.
class TCFile {
 public:
  // ECFILE_OPEN_DOCFILE when the file is missing, unreadable or not a
  // compound document (rule 4).
  static std::unique_ptr<TCFile> OpenFile(const std::filesystem::path& path);
  // A copy of the bytes is kept. ECFILE_OPEN_DOCFILE when they are not a
  // compound document.
  static std::unique_ptr<TCFile> OpenBytes(std::span<const std::uint8_t> bytes);
  ~TCFile();
  TCFile(const TCFile&) = delete;
  TCFile& operator=(const TCFile&) = delete;

  // The root storage ("Root Entry").
  const TCFileItem& Root() const { return root_; }
  std::uint64_t DocumentSize() const { return document_size_; }
  // The whole content of a stream of this document. ECFILE_OPEN_STREAM when
  // the item is no stream, its size exceeds max_size or the document's
  // size, or its bytes cannot be read whole.
  std::vector<std::uint8_t> ReadStream(const TCFileItem& item, std::uint64_t max_size) const;
  // The same bytes without a copy where libgsf allows (the document's
  // bytes in memory, the stream's blocks in a row): valid as long as this
  // document. The same failures as ReadStream.
  std::span<const std::uint8_t> StreamBytes(const TCFileItem& item, std::uint64_t max_size) const;

  // The libgsf side, known only to the source.
  struct Impl;

 private:
  // The storages leading to a stream and the stream, each holding a
  // reference.
  using TStreamChain = std::vector<std::unique_ptr<void, void (*)(void*)>>;
  explicit TCFile(std::unique_ptr<Impl> impl);
  TStreamChain OpenStream(const TCFileItem& item, std::uint64_t max_size) const;
  std::unique_ptr<Impl> impl_;
  // The chains of the streams whose bytes StreamBytes answered in place.
  mutable TStreamChain viewed_;
  TCFileItem root_;
  std::uint64_t document_size_ = 0;
};

// A new document: streams are collected in memory and written at the save.
class TCFileBuilder {
 public:
  // Root-level stream; see rule 2.
  void AddNewStream(std::string_view name, std::vector<std::uint8_t> bytes);
  int StreamsCount() const { return static_cast<int>(streams_.size()); }
  // The document's bytes. ECFILE_CREATE_DOCFILE when libgsf fails.
  std::vector<std::uint8_t> SaveToBytes() const;
  // Rule 3. ECFILE_CREATE_DOCFILE when the document or the file cannot be
  // made; the old file is then untouched.
  void SaveToFile(const std::filesystem::path& path) const;

  // A stream as it waits for the save.
  struct Stream {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
  };

 private:
  std::vector<Stream> streams_;
};

}  // namespace cv7
