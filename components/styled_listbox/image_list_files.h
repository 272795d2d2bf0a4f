// Pictures kept in files: the master image lists' resource files
// ("ImageListMain<size>.res", our own form: a PNG strip of S x S frames with
// an index chunk; docs/FORMATS.md) and the icons of .ico files (PNG and
// 32-bit entries).
//
// Safety rules of this unit
// 1. Every count, length and size read from a file is checked against the
//    bytes left and against fixed caps before anything is allocated; a bad
//    file is refused whole (false), nothing half-read is kept.
// 2. Nothing but plain pixel data is built from a file: no object is made
//    from stored type names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/ui/controls.h"

namespace cv7 {

// The largest image of any file read here: 4096 x 4096 pixels.
inline constexpr std::int32_t kMaxImageSide = 4096;

// An RGBA image: 0xAARRGGBB a pixel, top row first.
struct TRgbaImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// PNG bytes of an RGBA image (8 bits a channel, no interlacing) with an
// optional private chunk; and their reading (colour types RGBA and RGB of 8
// bits only). False for anything else or any damage.
std::vector<std::uint8_t> EncodePng(const TRgbaImage& image, std::span<const std::uint8_t> index_chunk = {});
bool DecodePng(std::span<const std::uint8_t> bytes, TRgbaImage& image,
               std::vector<std::uint8_t>* index_chunk = nullptr);

// The image list's file: the frames side by side in one PNG, the chunk
// "cvIx" holding the frame size and count (two 32-bit little-endian
// numbers). False when the list is empty or its pictures are not all S x S.
bool SaveImageListFile(const TImageList& list, const std::filesystem::path& file);
// Reads a file into list (replacing its pictures, width and height); false
// (list unchanged) for a missing or bad file.
bool LoadImageListFile(const std::filesystem::path& file, TImageList& list);

// The picture of an icon file at exactly size x size pixels and 32 bits
// (a PNG entry, or a 32-bit bitmap entry); false when it has none.
bool LoadIconFromFile(const std::filesystem::path& file, std::int32_t size, TBitmap& picture);

}  // namespace cv7
