// The drawing routines the suite's controls share: the sort-direction
// triangle, banded gradients, font-size mapping, rectangle and point
// arithmetic for plots, copying between canvases and bitmaps, the
// characters a font can show, and the sizes held in icon files.
//
// Integer divisions truncate toward zero; rounding is to the nearest
// integer, halves to even.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace cv7 {

// A filled triangle in the canvas's brush, outlined in colour, filling the
// box from P.X - W div 2 to P.X + W div 2 and from P.Y to P.Y + H; pointing
// down when down, else up.
void DrawATriangle(TCanvas& canvas, TColor colour, TPoint p, bool down, std::int32_t w, std::int32_t h);

// From-colour to to-colour in at most n + 1 bands across (left to right) or
// down the rectangle. Either colour clNone: a plain fill of the other.
void MyDrawGradient(TCanvas& canvas, TColor from, TColor to, std::int32_t n, TRect rect, bool across);

// Points to tenths of a millimetre (negative, as character heights are
// given) and back, truncating.
std::int32_t MapFontHeight(std::int32_t points);
std::int32_t MapFontSize(std::int32_t height);

// A "metafile": a picture of a size, drawn at (0, 0), that is saved as SVG
// (the picture embedded as PNG), so that any program can show and scale it.
struct TMetafile {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TBitmap Picture;
};
std::unique_ptr<TMetafile> ConvertBitmapToWindowsMetafile(const TBitmap& bitmap);
// The SVG text of a metafile.
std::string MetafileSvg(const TMetafile& metafile);
// The metafile of the bitmap saved to file (through a temporary file and a
// rename); false when it could not be written.
bool ConvertBitmapToWindowsMetafileAndSave(const TBitmap& bitmap, const std::filesystem::path& file);

// The rectangle about p of half-width a x 1.05 and half-height b x 1.05,
// each rounded.
TRect RectCentredOnPoint(TPoint p, float a, float b);
TRect ShrinkRect(TRect rect, std::int32_t n);

// The bitmap becomes w x h and receives the canvas region at (x, y).
void CopyARegionOfCanvasToABitmap(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TBitmap& bitmap,
                                  TCanvas& canvas);
// The bitmap's top-left part of the rectangle's size, onto the canvas there.
void CopyABitmapToARegionOfCanvas(const TRect& rect, const TBitmap& bitmap, TCanvas& canvas);

// Point i of c on a ring of radius r about the centre (odd points on a ring
// 6/5 as wide). A count of 0 or less gives the centre.
TPoint CrownPos(std::int32_t i, std::int32_t c, std::int32_t r, TPoint centre);

// The UTF-16 code units (up to U+FFFF) the canvas font's family has glyphs
// for, ascending, from fontconfig's character set of the best match; empty
// when fontconfig knows no such font.
std::vector<std::uint32_t> CharNums16BitViewableInFont(const TCanvas& canvas);

// The sizes of `sizes` an icon file holds at bit_count bits per pixel: for
// each directory entry of that bit count (wholly inside the file), the
// first size it matches (a width byte of 0 is 256). Empty for a missing or
// unreadable file, or one that is not an icon file.
std::vector<std::int32_t> IconsizesInAnIconfile(const std::filesystem::path& file, std::uint16_t bit_count,
                                                std::span<const std::int32_t> sizes);
bool DimensionIsInArrayOfValidIconSizes(std::int32_t size, std::span<const std::int32_t> sizes);

// An icon file, what it shows, and the sizes that may be taken from it.
struct T2StringAndIntArray {
  std::filesystem::path icon_fname;
  WideString description;
  std::vector<std::int32_t> valid_icon_sizes;
};
// Writes the S x S pictures of the items whose file exists, allows S and
// holds a 32-bit picture of that size, as an image list file (image_list_files.h);
// answers the positions of the items taken. Nothing is written when none is.
std::vector<std::int32_t> SaveImageListFromListOfIconFiles(std::span<const T2StringAndIntArray> items, std::int32_t s,
                                                           const std::filesystem::path& file);

}  // namespace cv7
