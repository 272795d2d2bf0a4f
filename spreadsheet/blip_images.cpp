#include "spreadsheet/blip_images.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/safe_file.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_errors.h"

namespace cv7 {
namespace {

constexpr std::size_t kMetafileHeader = 52;
// A metafile inflated past this is refused rather than filling memory.
constexpr std::size_t kMaxMetafileBytes = std::size_t{256} << 20;

bool StartsWith(std::string_view bytes, std::size_t at, std::string_view what) {
  return bytes.size() >= at + what.size() && bytes.substr(at, what.size()) == what;
}

// The whole zlib stream inflated; false when bytes is not one.
bool Inflate(std::string_view bytes, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::vector<char> chunk(1 << 16);
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
    if (out.size() > kMaxMetafileBytes) rc = Z_MEM_ERROR;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

std::string Gzip(std::string_view bytes) {
  z_stream z{};
  // Window bits 15 + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EWriteError("Cannot compress picture");
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw EWriteError("Cannot compress picture");
  return out;
}

}  // namespace

int DetectBLIPType(std::string_view first_bytes) {
  const std::string_view b = first_bytes.substr(0, std::min<std::size_t>(first_bytes.size(), 10));
  int type = kBlipUnknown;
  if (StartsWith(b, 0, "BM")) type = kBlipDIB;
  if (StartsWith(b, 0, "\xFF\xD8\xFF")) type = kBlipJPEG;
  if (StartsWith(b, 1, "PNG")) type = kBlipPNG;
  const std::string_view ff8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
  if (StartsWith(b, 0, ff8) && StartsWith(b, 8, "\x03\xFF")) type = kBlipWMF;
  if (StartsWith(b, 0, ff8) && StartsWith(b, 8, "\x02\xFF")) type = kBlipEMF;
  return type;
}

void SaveBLIPImageAs(std::string_view data, const std::filesystem::path& file, int blip_type) {
  std::string out;
  if (blip_type == kBlipEMF || blip_type == kBlipWMF) {
    if (data.size() < kMetafileHeader) throw EXLSError(TXLSErrorCode::EXLS_INVALIDDRAWING);
    const std::string_view stored = data.substr(kMetafileHeader);
    std::string metafile;
    if (!Inflate(stored, metafile)) metafile.assign(stored);
    out = Gzip(metafile);
  } else if (blip_type == kBlipDIB) {
    if (data.size() < 14) throw EXLSError(TXLSErrorCode::EXLS_INVALIDDRAWING);
    out.assign(data);
    std::string size, offset;
    PutDWord(size, static_cast<std::uint32_t>(data.size()));
    PutDWord(offset, 54);
    out.replace(2, 4, size);
    out.replace(10, 4, offset);
  } else {
    out.assign(data);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
  if (!ReplaceFileContents(file, std::span<const std::uint8_t>(bytes, out.size())))
    throw EWriteError("Cannot write picture file " + file.string());
}

}  // namespace cv7
