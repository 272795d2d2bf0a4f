// Picture bytes as the Office drawing format keeps them (BLIPs): telling the
// kind of picture from its first bytes, and saving stored picture data as a
// picture file.
//
// Safety rules of this unit:
//   1. Files are replaced through platform/safe_file.h: a failed save leaves
//      the old file whole and raises EWriteError.
//   2. Metafile data shorter than its 52-byte header, and bitmap data shorter
//      than its 14-byte file header, raise EXLS_INVALIDDRAWING; nothing is
//      written then.
//   3. A metafile is saved as one real gzip member (.wmz, .emz): the stored
//      bytes after the header are inflated when they are a zlib stream, and
//      taken as they are otherwise; inflating stops at a size cap.
//   4. Reading a picture's size never reads past its bytes: a JPEG is walked
//      segment by segment to its first start-of-frame marker (a table
//      marker such as DHT or DAC is not a frame), and a bitmap stored top
//      down (negative height) gives the absolute height.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cv7 {

enum TBLIPType : std::uint8_t {
  kBlipUnknown = 0,
  kBlipEMF = 2,
  kBlipWMF = 3,
  kBlipJPEG = 5,
  kBlipPNG = 6,
  kBlipDIB = 7,
};

// From the first bytes (at most 10 are looked at): "BM" a bitmap; FF D8 FF a
// JPEG (JFIF, Exif or any other); "PNG" from byte 1; eight FF bytes then 03
// FF a stored WMF, then 02 FF a stored EMF; 0 for anything else.
int DetectBLIPType(std::string_view first_bytes);

// Writes the picture file of stored data of a BLIP type: metafiles as gzip
// members of the metafile after the 52-byte header; a bitmap with its file
// size (bytes 2-5) and data offset 54 (bytes 10-13) filled in; anything
// else as it is.
// A picture file as the drawing layer stores it, with its natural size.
struct TBLIPPicture {
  int BLIPType = kBlipUnknown;
  std::string StoredData;  // metafiles: after the 10-byte marker; bitmaps: from the info header
  int WidthPx = 0;
  int HeightPx = 0;
};

// Raises Exception "Unsupported image file format" for bytes of no known
// kind (or a PNG or bitmap too short for its header) and "Invalid JPEG file
// format" for a JPEG without a frame header. Metafiles have the size 1 x 1.
TBLIPPicture PictureToBLIP(std::string_view file_bytes);

void SaveBLIPImageAs(std::string_view data, const std::filesystem::path& file, int blip_type);

}  // namespace cv7
