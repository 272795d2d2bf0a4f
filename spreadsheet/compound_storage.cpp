#include "spreadsheet/compound_storage.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "platform/large_arrays.h"
#include "platform/lazy_library.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// libgsf is opened on the first compound document read or written
// (platform/lazy_library.h); the glib functions come through it.
constinit TLazyLibrary g_gsf(CV7_GSF_SONAME);
CV7_LAZY_FUNCTION(g_gsf, gsf_init);
CV7_LAZY_FUNCTION(g_gsf, gsf_infile_child_by_index);
CV7_LAZY_FUNCTION(g_gsf, gsf_infile_get_type);
CV7_LAZY_FUNCTION(g_gsf, gsf_infile_msole_new);
CV7_LAZY_FUNCTION(g_gsf, gsf_infile_name_by_index);
CV7_LAZY_FUNCTION(g_gsf, gsf_infile_num_children);
CV7_LAZY_FUNCTION(g_gsf, gsf_input_memory_new);
CV7_LAZY_FUNCTION(g_gsf, gsf_input_memory_new_clone);
CV7_LAZY_FUNCTION(g_gsf, gsf_input_read);
CV7_LAZY_FUNCTION(g_gsf, gsf_input_size);
CV7_LAZY_FUNCTION(g_gsf, gsf_input_stdio_new_FILE);
CV7_LAZY_FUNCTION(g_gsf, gsf_outfile_msole_new);
CV7_LAZY_FUNCTION(g_gsf, gsf_outfile_new_child);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_close);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_get_type);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_is_closed);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_memory_get_bytes);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_memory_get_type);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_memory_new);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_size);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_stdio_new_FILE);
CV7_LAZY_FUNCTION(g_gsf, gsf_output_write);
CV7_LAZY_FUNCTION(g_gsf, g_error_free);
CV7_LAZY_FUNCTION(g_gsf, g_free);
CV7_LAZY_FUNCTION(g_gsf, g_log_set_handler);
CV7_LAZY_FUNCTION(g_gsf, g_object_unref);
CV7_LAZY_FUNCTION(g_gsf, g_try_malloc);
CV7_LAZY_FUNCTION(g_gsf, g_type_check_instance_cast);
CV7_LAZY_FUNCTION(g_gsf, g_type_check_instance_is_a);

// Without libgsf no compound document can be read or written: the step
// fails with `failure`.
void InitGsfOnce(TCFileErrorCode failure) {
  if (!g_gsf.Available()) throw ECFileError(failure);
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // A damaged document makes libgsf's checks complain on stderr; the
    // failure reaches the caller as ECFileError instead.
    for (const char* domain : {"libgsf:msole", "libgsf"})
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
}

// Drops one reference of a GObject when it goes.
template <typename T>
struct TGObjectRef {
  T* p = nullptr;
  TGObjectRef() = default;
  explicit TGObjectRef(T* object) : p(object) {}
  TGObjectRef(const TGObjectRef&) = delete;
  TGObjectRef& operator=(const TGObjectRef&) = delete;
  ~TGObjectRef() {
    if (p != nullptr) g_object_unref(p);
  }
};

void DropError(GError*& error) {
  if (error != nullptr) g_error_free(error);
  error = nullptr;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// The tree below a storage; the path of each child extends the parent's.
void ListChildren(GsfInfile* storage, TCFileItem& parent) {
  int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    TGObjectRef<GsfInput> child(gsf_infile_child_by_index(storage, i));
    if (child.p == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
    TCFileItem item;
    const char* name = gsf_infile_name_by_index(storage, i);
    item.Name = name != nullptr ? name : "";
    item.Path = parent.Path;
    item.Path.push_back(i);
    if (GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0) {
      item.IsStorage = true;
      ListChildren(GSF_INFILE(child.p), item);
    } else {
      gsf_off_t size = gsf_input_size(child.p);
      item.Size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
    parent.Children.push_back(std::move(item));
  }
}

}  // namespace

const char* CFileErrorMessage(TCFileErrorCode code) {
  switch (code) {
    case TCFileErrorCode::ECFILE_CREATE_DOCFILE:
      return "Can not create a file";
    case TCFileErrorCode::ECFILE_CREATE_STREAM:
      return "Can not create a stream";
    case TCFileErrorCode::ECFILE_CREATE_STORAGE:
      return "Can not create a storage";
    case TCFileErrorCode::ECFILE_OPEN_DOCFILE:
      return "Can not open a file (probably it is already opened or does not exist)";
    case TCFileErrorCode::ECFILE_OPEN_STREAM:
      return "Can not open a stream";
    case TCFileErrorCode::ECFILE_OPEN_STORAGE:
      return "Can not open a storage";
    case TCFileErrorCode::ECFILE_STREAM_SETPOSITION:
      return "Can not set stream position";
    case TCFileErrorCode::ECFILE_COMMIT_STORAGE:
      return "Can not commit a storage";
  }
  return "";
}

const TCFileItem* TCFileItem::FindItem(std::string_view name) const {
  for (const TCFileItem& child : Children)
    if (SameNameCaseBlind(child.Name, name)) return &child;
  return nullptr;
}

struct TCFile::Impl {
  GsfInfile* root = nullptr;
  ~Impl() {
    if (root != nullptr) g_object_unref(root);
  }
};

TCFile::TCFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  root_.Name = "Root Entry";
  root_.IsStorage = true;
  ListChildren(impl_->root, root_);
}

TCFile::~TCFile() = default;

namespace {

std::unique_ptr<TCFile::Impl> OpenOn(GsfInput* input) {
  GError* error = nullptr;
  GsfInfile* root = gsf_infile_msole_new(input, &error);
  DropError(error);
  if (root == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  auto impl = std::make_unique<TCFile::Impl>();
  impl->root = root;
  return impl;
}

}  // namespace

namespace {

// A buffer for a document's bytes that libgsf frees with the last input
// that uses it (ReadIntoMemoryInput). The file is read, not mapped: a mapped file that another program shortens while
// we read it would end this process (SIGBUS) instead of failing the read.
//
// ReadWholeFile (platform) does the same into a vector, but its zero-filled
// vector made a workbook's read about 15 % slower. As there, opening does
// not wait on a named pipe; anything but a regular file is refused.
//
// A buffer of some megabytes is aligned to, and advised for, huge pages
// (while the advice is on: platform/large_arrays.h):
// read into fresh small pages, each 4 KiB costs a page fault inside the
// copy, which on a virtual machine made the copy of a 17 MB file cost more
// than the rest of opening it (kLargeArrayBytes; the same hint as the
// large arrays). libgsf frees the buffer with g_free, which is free()
// since GLib 2.46, so memory from posix_memalign may be handed to it.
guint8* NewFileBuffer(std::size_t size) {
  if (size < kLargeArrayBytes || size > std::numeric_limits<std::size_t>::max() - kLargeArrayBytes)
    return static_cast<guint8*>(g_try_malloc(size));
  const std::size_t rounded = (size + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
  void* p = nullptr;
  if (::posix_memalign(&p, kLargeArrayBytes, rounded) != 0) return nullptr;
  AdviseHugePages(p, rounded);
  return static_cast<guint8*>(p);
}

// An open file descriptor, closed when it goes.
struct TFd {
  int fd = -1;
  explicit TFd(int f) : fd(f) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Exactly n bytes at offset; false on an early end or an error.
bool ReadAllAt(int fd, void* out, std::size_t n, off_t offset) {
  auto* p = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::uint64_t CompoundDocumentExtent(std::span<const std::uint8_t> header, std::uint64_t file_size) {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (header.size() < kCompoundHeaderBytes || std::memcmp(header.data(), kSignature, sizeof kSignature) != 0) return 0;
  const std::uint8_t* h = header.data();
  const std::uint16_t major = Le16(h + 26);
  const std::uint16_t sector_shift = Le16(h + 30);
  if (Le16(h + 28) != 0xFFFE || Le16(h + 32) != 6 || Le32(h + 56) != 4096) return 0;
  if (!((major == 3 && sector_shift == 9) || (major == 4 && sector_shift == 12))) return 0;
  const std::uint64_t sector = std::uint64_t{1} << sector_shift;
  const std::uint64_t fat_sectors = Le32(h + 44);
  const std::uint64_t difat_sectors = Le32(h + 72);
  // The header lists 109 sectors of the allocation table; more take sectors
  // of their own, each listing sector / 4 - 1 of them.
  if (fat_sectors == 0 || fat_sectors > 109 + difat_sectors * (sector / 4 - 1)) return 0;
  // Every sector the document uses is numbered by its allocation table,
  // and every sector of the table and of its list lies in the file.
  if ((fat_sectors + difat_sectors + 1) * sector > file_size) return 0;
  const std::uint64_t addressable = sector * (1 + fat_sectors * (sector / 4));
  return std::min(file_size, addressable);
}

namespace {

// The first `size` bytes of a regular file in a buffer that libgsf frees
// with the last input that uses it; null when they cannot be read.
GsfInput* ReadIntoMemoryInput(int fd, std::size_t size) {
  guint8* buffer = NewFileBuffer(size);
  if (buffer == nullptr) return nullptr;
  if (!ReadAllAt(fd, buffer, size, 0)) {
    g_free(buffer);
    return nullptr;
  }
  return gsf_input_memory_new(buffer, static_cast<gsf_off_t>(size), TRUE);
}

// The file read where it lies, as libgsf asks for its parts.
GsfInput* FileBackedInput(int fd, const std::filesystem::path& path) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  FILE* file = ::fdopen(own, "rb");
  if (file == nullptr) {
    ::close(own);
    return nullptr;
  }
  GsfInput* input = gsf_input_stdio_new_FILE(path.c_str(), file, FALSE);
  if (input == nullptr) std::fclose(file);
  return input;
}

std::uint64_t StreamBytesBelow(const TCFileItem& storage) {
  std::uint64_t total = 0;
  for (const TCFileItem& child : storage.Children) total += child.IsStorage ? StreamBytesBelow(child) : child.Size;
  return total;
}

}  // namespace

std::unique_ptr<TCFile> TCFile::OpenFile(const std::filesystem::path& path) {
  InitGsfOnce(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  const TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  // The header says whether this is a compound document at all and how far
  // its allocation table reaches; nothing beyond that is ever read.
  std::uint8_t header[kCompoundHeaderBytes];
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < sizeof header || !ReadAllAt(fd.fd, header, sizeof header, 0))
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  const std::uint64_t extent = CompoundDocumentExtent(header, file_size);
  if (extent == 0 || extent > std::numeric_limits<std::size_t>::max())
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  if (extent > kCompoundWholeReadBytes) {
    // A large document is listed where it lies first: it is read whole
    // only when its streams account for most of it, so a forged header on
    // a large (or sparse) file costs the pieces libgsf looks at.
    TGObjectRef<GsfInput> input(FileBackedInput(fd.fd, path));
    if (input.p == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
    std::unique_ptr<TCFile> listed(new TCFile(OpenOn(input.p)));
    listed->document_size_ = extent;
    if (StreamBytesBelow(listed->Root()) < extent / 2) return listed;
  }
  // Held in memory, the document's bytes are read in place (StreamBytes).
  TGObjectRef<GsfInput> input(ReadIntoMemoryInput(fd.fd, static_cast<std::size_t>(extent)));
  if (input.p == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  std::unique_ptr<TCFile> file(new TCFile(OpenOn(input.p)));
  file->document_size_ = extent;
  return file;
}

std::unique_ptr<TCFile> TCFile::OpenBytes(std::span<const std::uint8_t> bytes) {
  InitGsfOnce(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  if (bytes.empty()) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  TGObjectRef<GsfInput> input(
      gsf_input_memory_new_clone(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size())));
  if (input.p == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_DOCFILE);
  std::unique_ptr<TCFile> file(new TCFile(OpenOn(input.p)));
  file->document_size_ = bytes.size();
  return file;
}

TCFile::TStreamChain TCFile::OpenStream(const TCFileItem& item, std::uint64_t max_size) const {
  if (item.IsStorage || item.Path.empty() || item.Size > max_size || item.Size > document_size_)
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
  // Every storage on the way is opened afresh; the references go with the
  // chain.
  TStreamChain chain;
  GsfInfile* storage = impl_->root;
  for (std::size_t level = 0; level < item.Path.size(); ++level) {
    GsfInput* child = gsf_infile_child_by_index(storage, item.Path[level]);
    if (child == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
    chain.emplace_back(child, [](void* p) { g_object_unref(p); });
    if (level + 1 < item.Path.size()) {
      if (!GSF_IS_INFILE(child)) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STORAGE);
      storage = GSF_INFILE(child);
    }
  }
  if (gsf_input_size(static_cast<GsfInput*>(chain.back().get())) != static_cast<gsf_off_t>(item.Size))
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
  return chain;
}

std::vector<std::uint8_t> TCFile::ReadStream(const TCFileItem& item, std::uint64_t max_size) const {
  TStreamChain chain = OpenStream(item, max_size);
  std::vector<std::uint8_t> bytes(item.Size);
  if (!bytes.empty() &&
      gsf_input_read(static_cast<GsfInput*>(chain.back().get()), bytes.size(), bytes.data()) == nullptr)
    throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
  return bytes;
}

std::span<const std::uint8_t> TCFile::StreamBytes(const TCFileItem& item, std::uint64_t max_size) const {
  TStreamChain chain = OpenStream(item, max_size);
  if (item.Size == 0) return {};
  // Without a buffer of ours libgsf answers the bytes where they are: in
  // the document's memory when the stream's blocks follow each other,
  // else in a buffer of the stream's input, which the chain keeps.
  const guint8* bytes = gsf_input_read(static_cast<GsfInput*>(chain.back().get()), item.Size, nullptr);
  if (bytes == nullptr) throw ECFileError(TCFileErrorCode::ECFILE_OPEN_STREAM);
  for (auto& link : chain) viewed_.push_back(std::move(link));
  return {reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(item.Size)};
}

void TCFileBuilder::AddNewStream(std::string_view name, std::vector<std::uint8_t> bytes) {
  WideString units = Utf8ToUtf16(name);
  if (name.empty() || units.size() > 31) throw ECFileError(TCFileErrorCode::ECFILE_CREATE_STREAM);
  for (const Stream& s : streams_)
    if (SameNameCaseBlind(s.Name, name)) throw ECFileError(TCFileErrorCode::ECFILE_CREATE_STREAM);
  streams_.push_back(Stream{std::string(name), std::move(bytes)});
}

namespace {

// The document's streams written through libgsf into sink; false when any
// step fails.
bool WriteDocument(GsfOutput* sink, const std::vector<TCFileBuilder::Stream>& streams) {
  bool ok = true;
  {
    TGObjectRef<GsfOutfile> document(gsf_outfile_msole_new(sink));
    if (document.p == nullptr) return false;
    for (const TCFileBuilder::Stream& s : streams) {
      TGObjectRef<GsfOutput> child(gsf_outfile_new_child(document.p, s.Name.c_str(), FALSE));
      if (child.p == nullptr) {
        ok = false;
        break;
      }
      if (!s.Bytes.empty()) ok = gsf_output_write(child.p, s.Bytes.size(), s.Bytes.data()) && ok;
      ok = gsf_output_close(child.p) && ok;
    }
    ok = gsf_output_close(GSF_OUTPUT(document.p)) && ok;
  }
  return ok;
}

}  // namespace

std::vector<std::uint8_t> TCFileBuilder::SaveToBytes() const {
  InitGsfOnce(TCFileErrorCode::ECFILE_CREATE_DOCFILE);
  TGObjectRef<GsfOutput> sink(gsf_output_memory_new());
  if (sink.p == nullptr || !WriteDocument(sink.p, streams_)) throw ECFileError(TCFileErrorCode::ECFILE_CREATE_DOCFILE);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  gsf_off_t size = gsf_output_size(sink.p);
  if (data == nullptr || size <= 0) throw ECFileError(TCFileErrorCode::ECFILE_CREATE_DOCFILE);
  return std::vector<std::uint8_t>(data, data + size);
}

void TCFileBuilder::SaveToFile(const std::filesystem::path& path) const {
  InitGsfOnce(TCFileErrorCode::ECFILE_CREATE_DOCFILE);
  // libgsf writes a large stream straight into the file as it comes, so the
  // document is never held in memory beside its streams.
  auto write = [this](const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
      ::close(fd);
      return false;
    }
    bool ok = false;
    {
      TGObjectRef<GsfOutput> sink(gsf_output_stdio_new_FILE(file.c_str(), stream, TRUE));
      // Closing the document closes its sink as well.
      ok = sink.p != nullptr && WriteDocument(sink.p, streams_) &&
           (gsf_output_is_closed(sink.p) || gsf_output_close(sink.p));
    }
    // libgsf passes over some failed writes (the header's among them) and
    // still closes cleanly; the stream's error flag remembers every one.
    const bool written = std::ferror(stream) == 0;
    return (std::fclose(stream) == 0) && written && ok;
  };
  if (ReplaceFileFromNamedFile(path, write) != TNamedFileReplacement::Replaced)
    throw ECFileError(TCFileErrorCode::ECFILE_CREATE_DOCFILE);
}

}  // namespace cv7
