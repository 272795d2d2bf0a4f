// Test helper: a zip archive of one deflated entry holding a run of one byte
// value, written by hand so that a 1 GiB entry costs about 1 MB of archive
// and a few milliseconds, without compressing the gigabyte. Deflate's best
// case: one dynamic Huffman block whose length-258 code and distance-1 code
// take one bit each, so every 258 bytes of output cost two bits. The entry's
// CRC-32 comes from combining the CRCs of halves, never from the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv7::test {

namespace bomb_detail {

// Bits in deflate's order: fields from their lowest bit, Huffman codes from
// their highest.
class BitWriter {
 public:
  void Field(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1u);
  }
  void Code(std::uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1u);
  }
  std::vector<std::uint8_t> Finish() {
    if (used_ > 0) out_.push_back(current_);
    used_ = 0;
    current_ = 0;
    return std::move(out_);
  }

 private:
  void Bit(std::uint32_t b) {
    current_ = static_cast<std::uint8_t>(current_ | (b << used_));
    if (++used_ == 8) {
      out_.push_back(current_);
      used_ = 0;
      current_ = 0;
    }
  }
  std::vector<std::uint8_t> out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

inline std::uint32_t Crc32Byte(std::uint8_t b) {
  std::uint32_t c = 0xFFFFFFFFu ^ b;
  for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  return c ^ 0xFFFFFFFFu;
}

inline std::uint32_t MatrixTimes(const std::uint32_t* mat, std::uint32_t vec) {
  std::uint32_t sum = 0;
  for (; vec != 0; vec >>= 1, ++mat)
    if (vec & 1u) sum ^= *mat;
  return sum;
}

inline void MatrixSquare(std::uint32_t* square, const std::uint32_t* mat) {
  for (int n = 0; n < 32; ++n) square[n] = MatrixTimes(mat, mat[n]);
}

// The CRC-32 of A followed by B from the CRCs of both and B's length
// (zlib's crc32_combine).
inline std::uint32_t Crc32Combine(std::uint32_t crc1, std::uint32_t crc2, std::uint64_t len2) {
  if (len2 == 0) return crc1;
  std::uint32_t even[32], odd[32];
  odd[0] = 0xEDB88320u;
  std::uint32_t row = 1;
  for (int n = 1; n < 32; ++n, row <<= 1) odd[n] = row;
  MatrixSquare(even, odd);
  MatrixSquare(odd, even);
  do {
    MatrixSquare(even, odd);
    if (len2 & 1u) crc1 = MatrixTimes(even, crc1);
    len2 >>= 1;
    if (len2 == 0) break;
    MatrixSquare(odd, even);
    if (len2 & 1u) crc1 = MatrixTimes(odd, crc1);
    len2 >>= 1;
  } while (len2 != 0);
  return crc1 ^ crc2;
}

// The CRC-32 of n copies of b, by doubling.
inline std::uint32_t Crc32OfRun(std::uint8_t b, std::uint64_t n) {
  const std::uint32_t one = Crc32Byte(b);
  std::uint32_t crc = 0;
  std::uint64_t len = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (len > 0) {
      crc = Crc32Combine(crc, crc, len);
      len *= 2;
    }
    if ((n >> bit) & 1u) {
      crc = Crc32Combine(crc, one, 1);
      len += 1;
    }
  }
  return crc;
}

// Zeros in the code-length alphabet: 18 for 11-138, 17 for 3-10, 0 alone.
// Codes: 2 -> 00, 17 -> 01, 18 -> 10, 0 -> 110, 1 -> 111.
inline void ZeroLengths(BitWriter& w, int count) {
  while (count >= 11) {
    const int n = count < 138 ? count : 138;
    w.Code(0b10, 2);
    w.Field(static_cast<std::uint32_t>(n - 11), 7);
    count -= n;
  }
  if (count >= 3) {
    w.Code(0b01, 2);
    w.Field(static_cast<std::uint32_t>(count - 3), 3);
    count = 0;
  }
  for (; count > 0; --count) w.Code(0b110, 3);
}

// One final dynamic block inflating to n (>= 1) copies of b. Literal/length
// codes: 285 (length 258) -> 0, b -> 10, 256 (end) -> 11; distance codes 0
// and 1 -> 0 and 1.
inline std::vector<std::uint8_t> DeflatedRun(std::uint8_t b, std::uint64_t n) {
  BitWriter w;
  w.Field(1, 1);   // the final block
  w.Field(2, 2);   // dynamic Huffman codes
  w.Field(29, 5);  // 286 literal/length codes
  w.Field(1, 5);   // 2 distance codes
  w.Field(14, 4);  // 18 code-length code lengths
  // In the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1.
  for (std::uint32_t len : {0u, 2u, 2u, 3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 3u}) w.Field(len, 3);
  ZeroLengths(w, b);
  w.Code(0b00, 2);  // b: length 2
  ZeroLengths(w, 255 - b);
  w.Code(0b00, 2);  // 256: length 2
  ZeroLengths(w, 28);
  w.Code(0b111, 3);  // 285: length 1
  w.Code(0b111, 3);  // distance 0: length 1
  w.Code(0b111, 3);  // distance 1: length 1
  w.Code(0b10, 2);   // the first byte as a literal
  const std::uint64_t rest = n - 1;
  for (std::uint64_t m = rest / 258; m > 0; --m) {
    w.Code(0, 1);  // length 258
    w.Code(0, 1);  // distance 1
  }
  for (std::uint64_t m = rest % 258; m > 0; --m) w.Code(0b10, 2);
  w.Code(0b11, 2);  // end of block
  return w.Finish();
}

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

}  // namespace bomb_detail

// What a hand-made archive states about its entry, when it lies.
struct TStatedEntry {
  std::uint64_t size = 0;  // 0: the true size
  bool wrong_crc = false;  // a CRC that the bytes do not have
};

// A whole archive: one entry named name holding n (1 .. 4 GiB - 1) copies of
// b, deflated, with a true CRC and true sizes unless stated says otherwise.
inline std::vector<std::uint8_t> ZipOfOneByteRun(const std::string& name, std::uint8_t b, std::uint64_t n,
                                                 TStatedEntry stated = {}) {
  using namespace bomb_detail;
  const std::vector<std::uint8_t> data = DeflatedRun(b, n);
  const std::uint32_t crc = Crc32OfRun(b, n) ^ (stated.wrong_crc ? 0x5A5A5A5Au : 0u);
  const std::uint64_t size = stated.size != 0 ? stated.size : n;
  const auto name_len = static_cast<std::uint32_t>(name.size());
  std::vector<std::uint8_t> out;
  auto header_fields = [&] {
    Put16(out, 20);    // version needed
    Put16(out, 0);     // flags
    Put16(out, 8);     // deflated
    Put16(out, 0);     // time
    Put16(out, 0x21);  // date: 1980-01-01
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Put32(out, static_cast<std::uint32_t>(size));
    Put16(out, name_len);
    Put16(out, 0);  // extra field length
  };
  Put32(out, 0x04034B50u);
  header_fields();
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), data.begin(), data.end());
  const auto central_at = static_cast<std::uint32_t>(out.size());
  Put32(out, 0x02014B50u);
  Put16(out, 20);  // made by
  header_fields();
  Put16(out, 0);  // comment length
  Put16(out, 0);  // disk
  Put16(out, 0);  // internal attributes
  Put32(out, 0);  // external attributes
  Put32(out, 0);  // local header offset
  out.insert(out.end(), name.begin(), name.end());
  const auto central_size = static_cast<std::uint32_t>(out.size()) - central_at;
  Put32(out, 0x06054B50u);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, central_size);
  Put32(out, central_at);
  Put16(out, 0);
  return out;
}

}  // namespace cv7::test
