#include "spreadsheet/blip_images.h"

#include <zlib.h>

#include <cstdint>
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

unsigned BigEndianWord(std::string_view b, std::size_t at) { return (GetByte(b, at) << 8) | GetByte(b, at + 1); }

// A start-of-frame marker: C0-CF except DHT (C4), JPG (C8) and DAC (CC),
// which share the range but carry tables, not the frame's size.
bool IsStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Height and width from the first frame header, walking the marker
// segments from the start of the file; false when there is none before the
// scan data or the bytes end.
bool JpegFrameSize(std::string_view b, int& width, int& height) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (GetByte(b, at) != 0xFF) return false;
    const unsigned marker = GetByte(b, at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    // Markers without a length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    const std::size_t length = BigEndianWord(b, at + 2);
    if (length < 2) return false;
    if (IsStartOfFrame(marker)) {
      if (at + 9 > b.size() || length < 7) return false;
      height = static_cast<int>(BigEndianWord(b, at + 5));
      width = static_cast<int>(BigEndianWord(b, at + 7));
      return true;
    }
    at += 2 + length;
  }
  return false;
}

[[noreturn]] void RaiseUnsupportedImage() { throw Exception("Unsupported image file format"); }

}  // namespace

TBLIPPicture PictureToBLIP(std::string_view file_bytes) {
  TBLIPPicture p;
  p.BLIPType = DetectBLIPType(file_bytes);
  switch (p.BLIPType) {
    case kBlipEMF:
    case kBlipWMF:
      p.StoredData.assign(file_bytes.substr(10));
      p.WidthPx = p.HeightPx = 1;
      break;
    case kBlipPNG:
      if (file_bytes.size() < 24) RaiseUnsupportedImage();
      p.StoredData.assign(file_bytes);
      p.WidthPx = static_cast<int>(BigEndianWord(file_bytes, 18));
      p.HeightPx = static_cast<int>(BigEndianWord(file_bytes, 22));
      break;
    case kBlipDIB: {
      if (file_bytes.size() < 26) RaiseUnsupportedImage();
      p.StoredData.assign(file_bytes.substr(14));
      const auto width = static_cast<std::int32_t>(GetDWord(file_bytes, 18));
      const auto height = static_cast<std::int32_t>(GetDWord(file_bytes, 22));
      // A negative height marks rows stored top down; INT32_MIN has no
      // absolute value and is no real size.
      if (width < 0 || height == INT32_MIN) RaiseUnsupportedImage();
      p.WidthPx = width;
      p.HeightPx = height < 0 ? -height : height;
      break;
    }
    case kBlipJPEG:
      if (!JpegFrameSize(file_bytes, p.WidthPx, p.HeightPx)) throw Exception("Invalid JPEG file format");
      p.StoredData.assign(file_bytes);
      break;
    default:
      RaiseUnsupportedImage();
  }
  return p;
}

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
