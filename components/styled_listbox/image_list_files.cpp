/*
 * Encodes and decodes a narrow kind of PNG and builds two readers and a writer on it. An image
 * list is stored as one strip of square frames side by side, with an extra chunk giving frame size
 * and count; an icon file's entries may be PNGs or raw bitmaps. Pixels travel as 0xAARRGGBB
 * numbers, but frames and icons lose their alpha on loading, and saved frames get 255. The loaders
 * work in local objects and touch the caller's output only once their checks have passed.
 */
#include "components/styled_listbox/image_list_files.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "platform/safe_file.h"

namespace cv7 {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 64 MiB, the most that is read of an image list or icon file.
constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;
// In PNG the case of a chunk name's letters carries meaning: the small first letter lets other
// readers skip the chunk, and the small second marks it as private. With a capital first letter,
// readers that don't know it would have to refuse the file.
constexpr char kIndexChunk[] = "cvIx";
constexpr std::uint32_t kMaxFrames = 10000;

// PNG numbers are big-endian, while icon files and the index chunk are little-endian, hence the
// two sets of helpers. The readers check no bounds; callers do so first.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 0; s <= 24; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, but the checksum covers type and data, so start is taken after
// the length is written. An empty chunk such as IEND comes to 12 bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go in
// that order, which the PNG format fixes. With a = 50, b = 60, c = 55 the estimate is 55 and c
// wins.
std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the per-row filters in place; false for an unknown filter.
bool Unfilter(std::vector<std::uint8_t>& data, std::size_t row_bytes, std::size_t rows, std::size_t bpp) {
  // Rows go top to bottom and bytes left to right, because each prediction needs neighbours that
  // are already restored.
  for (std::size_t y = 0; y < rows; ++y) {
    std::uint8_t* row = data.data() + y * (row_bytes + 1);
    // Rows are stored as one filter byte and then row_bytes of data; the + 1 steps over the filter
    // byte of the row above.
    const std::uint8_t* prior = y ? row - (row_bytes + 1) + 1 : nullptr;
    std::uint8_t* px = row + 1;
    const std::uint8_t filter = row[0];
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // Neighbours outside the picture count as 0. Going back bpp bytes reaches the same channel
      // of the previous pixel: with 4 bytes per pixel, byte 5 is predicted from byte 1.
      const int a = i >= bpp ? px[i - bpp] : 0, b = prior ? prior[i] : 0, c = (prior && i >= bpp) ? prior[i - bpp] : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          px[i] = static_cast<std::uint8_t>(px[i] + a);
          break;
        case 2:
          px[i] = static_cast<std::uint8_t>(px[i] + b);
          break;
        case 3:
          // The sum is an int and doesn't wrap at 256: 200 and 100 average to 150.
          px[i] = static_cast<std::uint8_t>(px[i] + (a + b) / 2);
          break;
        case 4:
          px[i] = static_cast<std::uint8_t>(px[i] + Paeth(a, b, c));
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

// Inflates exactly `expected` bytes; false for damage or any other length.
bool InflateExactly(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out) {
  out.assign(expected, 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(expected);
  const int rc = inflate(&z, Z_FINISH);
  // Both tests are needed: a stream that ends early leaves room in the buffer, and one that is too
  // long fills it without reaching its end.
  const bool ok = rc == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  return ok;
}

}  // namespace

// Writes rows with filter 0 and a single IDAT chunk. The image must hold at least width x height
// pixels, as they are indexed without a check.
std::vector<std::uint8_t> EncodePng(const TRgbaImage& image, std::span<const std::uint8_t> index_chunk) {
  std::vector<std::uint8_t> out(kPngSignature.begin(), kPngSignature.end());
  std::vector<std::uint8_t> ihdr;
  PutBe32(ihdr, static_cast<std::uint32_t>(image.width));
  PutBe32(ihdr, static_cast<std::uint32_t>(image.height));
  // 8 bits per channel, colour type 6 (red, green, blue, alpha), then the standard compression and
  // filter methods and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PutChunk(out, "IHDR", ihdr);
  if (!index_chunk.empty()) PutChunk(out, kIndexChunk, index_chunk);
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(image.height) * (1 + 4 * static_cast<std::size_t>(image.width)));
  for (std::int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      // PNG wants alpha last: 0x80112233 is written as 11 22 33 80.
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }
  // The worst-case size for the buffer; compress2 replaces it with the size really used, to which
  // the buffer is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

// Collects the IDAT data chunk by chunk up to IEND, then inflates, unfilters and repacks it. On
// failure neither output is touched; on success index_chunk comes back empty if the file has no
// such chunk.
bool DecodePng(std::span<const std::uint8_t> bytes, TRgbaImage& image, std::vector<std::uint8_t>* index_chunk) {
  if (bytes.size() < 8 || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) return false;
  std::size_t at = 8;
  std::uint32_t width = 0, height = 0;
  std::uint8_t colour_type = 0;
  bool header = false, ended = false;
  std::vector<std::uint8_t> packed, index;
  while (!ended) {
    // Length, type and checksum take 12 bytes even without data. Testing this first keeps the
    // subtraction in the next check from wrapping, and makes a file that stops before IEND fail
    // here.
    if (bytes.size() - at < 12) return false;
    const std::uint32_t length = Be32(&bytes[at]);
    if (length > bytes.size() - at - 12) return false;
    const std::uint8_t* type = &bytes[at + 4];
    const std::uint8_t* data = &bytes[at + 8];
    if (crc32(0, type, length + 4) != Be32(data + length)) return false;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13 || header) return false;
      width = Be32(data);
      height = Be32(data + 4);
      colour_type = data[9];
      // The sides are bounded before any buffer is sized from them.
      if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || data[8] != 8 ||
          (colour_type != 6 && colour_type != 2) || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return false;
      header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!header) return false;
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type, kIndexChunk, 4) == 0) {
      index.assign(data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    } else if ((type[0] & 0x20) == 0) {
      return false;  // a critical chunk we do not know (a palette, say)
    }
    at += 12 + length;
  }
  if (!header) return false;
  const std::size_t bpp = colour_type == 6 ? 4 : 3;
  const std::size_t row_bytes = width * bpp;
  std::vector<std::uint8_t> raw;
  // The extra byte per row is its filter: a 2 x 2 picture without alpha must inflate to (6 + 1) x
  // 2 = 14 bytes.
  if (!InflateExactly(packed, (row_bytes + 1) * height, raw) || !Unfilter(raw, row_bytes, height, bpp)) return false;
  TRgbaImage out;
  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* p = raw.data() + y * (row_bytes + 1) + 1 + x * bpp;
      const std::uint32_t alpha = bpp == 4 ? p[3] : 0xFF;
      out.pixels[y * width + x] = (alpha << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  image = std::move(out);
  if (index_chunk) *index_chunk = std::move(index);
  return true;
}

// Refuses a strip wider than kMaxImageSide, since DecodePng would not read it back, and any frame
// that isn't s x s, since the copy below indexes by s.
bool SaveImageListFile(const TImageList& list, const std::filesystem::path& file) {
  const std::int32_t s = list.Width;
  if (list.Images.empty() || s <= 0 || s != list.Height || static_cast<std::uint32_t>(list.Count()) > kMaxFrames ||
      static_cast<std::int64_t>(s) * list.Count() > kMaxImageSide)
    return false;
  for (const TBitmap& b : list.Images)
    if (b.Width() != s || b.Height() != s) return false;
  TRgbaImage strip;
  strip.width = s * list.Count();
  strip.height = s;
  strip.pixels.resize(static_cast<std::size_t>(strip.width) * s);
  // A strip row crosses all frames: with s = 16 and three frames it is 48 wide, and pixel (2, 1)
  // of frame 1 lands at 1 * 48 + 16 + 2 = 66.
  for (std::int32_t f = 0; f < list.Count(); ++f)
    for (std::int32_t y = 0; y < s; ++y)
      for (std::int32_t x = 0; x < s; ++x)
        strip.pixels[static_cast<std::size_t>(y) * strip.width + f * s + x] =
            0xFF000000u | list.Images[static_cast<std::size_t>(f)].Pixels()[static_cast<std::size_t>(y) * s + x];
  std::vector<std::uint8_t> index;
  PutLe32(index, static_cast<std::uint32_t>(s));
  PutLe32(index, static_cast<std::uint32_t>(list.Count()));
  return ReplaceFileContents(file, EncodePng(strip, index));
}

bool LoadImageListFile(const std::filesystem::path& file, TImageList& list) {
  std::vector<std::uint8_t> bytes, index;
  TRgbaImage strip;
  if (!ReadWholeFile(file, bytes, kMaxFileBytes) || !DecodePng(bytes, strip, &index) || index.size() != 8) return false;
  const std::uint32_t s = Le32(index.data()), count = Le32(index.data() + 4);
  // The index must agree with the strip's real size, or the copy below would read outside its
  // pixels; the product is taken in 64 bits so that it cannot wrap into a match.
  if (s == 0 || count == 0 || count > kMaxFrames || s != static_cast<std::uint32_t>(strip.height) ||
      static_cast<std::uint64_t>(s) * count != static_cast<std::uint64_t>(strip.width))
    return false;
  std::vector<TBitmap> frames;
  for (std::uint32_t f = 0; f < count; ++f) {
    // The reference holds only until the next emplace_back, which may move the bitmaps.
    TBitmap& b = frames.emplace_back(static_cast<std::int32_t>(s), static_cast<std::int32_t>(s));
    for (std::uint32_t y = 0; y < s; ++y)
      for (std::uint32_t x = 0; x < s; ++x)
        b.Pixels()[y * s + x] = strip.pixels[static_cast<std::size_t>(y) * strip.width + f * s + x] & 0xFFFFFF;
  }
  list.Width = list.Height = static_cast<std::int32_t>(s);
  list.Images = std::move(frames);
  return true;
}

// Takes the first entry of the wanted width that can be read. An unusable one is passed over, so a
// later entry of the same width can still serve.
bool LoadIconFromFile(const std::filesystem::path& file, std::int32_t size, TBitmap& picture) {
  std::vector<std::uint8_t> b;
  if (size <= 0 || size > 256 || !ReadWholeFile(file, b, kMaxFileBytes) || b.size() < 6 || Le16(&b[2]) != 1)
    return false;
  const std::size_t count = Le16(&b[4]);
  for (std::size_t e = 0; e < count && 6 + e * 16 + 16 <= b.size(); ++e) {
    const std::uint8_t* entry = &b[6 + e * 16];
    const std::int32_t width = entry[0] == 0 ? 256 : entry[0];
    const std::uint64_t bytes = Le32(entry + 8), offset = Le32(entry + 12);
    if (width != size || offset + bytes > b.size()) continue;
    const std::span<const std::uint8_t> image(b.data() + offset, static_cast<std::size_t>(bytes));
    TRgbaImage rgba;
    if (DecodePng(image, rgba)) {
      // The directory gives only a width byte, so the PNG's own sides are compared as well; the
      // final copy counts on size x size pixels.
      if (rgba.width != size || rgba.height != size) continue;
    } else {
      // A bitmap entry: a 40-byte header, then bottom-up BGRA rows of the
      // stated width and twice its height (the colour and the mask).
      if (image.size() < 40 || Le32(image.data()) != 40 || static_cast<std::int32_t>(Le32(image.data() + 4)) != size ||
          static_cast<std::int32_t>(Le32(image.data() + 8)) != 2 * size || Le16(image.data() + 14) != 32)
        continue;
      // Header and colour rows only, as the mask is not read: size 32 needs 40 + 32 * 32 * 4 =
      // 4136 bytes.
      const std::size_t need = 40 + static_cast<std::size_t>(size) * size * 4;
      if (image.size() < need) continue;
      rgba.width = rgba.height = size;
      rgba.pixels.resize(static_cast<std::size_t>(size) * size);
      for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) {
          // Stored rows run from the bottom up: with size 32, y = 0 reads stored row 31.
          const std::uint8_t* p = image.data() + 40 + (static_cast<std::size_t>(size - 1 - y) * size + x) * 4;
          rgba.pixels[static_cast<std::size_t>(y) * size + x] =
              (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        }
    }
    picture = TBitmap(size, size);
    // Alpha is dropped without blending, so transparent pixels keep whatever colour was stored for
    // them.
    for (std::size_t i = 0; i < rgba.pixels.size(); ++i) picture.Pixels()[i] = rgba.pixels[i] & 0xFFFFFF;
    return true;
  }
  return false;
}

}  // namespace cv7
