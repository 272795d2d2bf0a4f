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
#pragma once

#include <cstdint>
#include <filesystem>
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
void SaveBLIPImageAs(std::string_view data, const std::filesystem::path& file, int blip_type);

}  // namespace cv7
