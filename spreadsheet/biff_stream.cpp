/*
 * Reads and writes streams of BIFF records, each a 4-byte header (number and length, low byte
 * first) and a body, with optional RC4 encryption. The cipher runs over fixed blocks of the whole
 * stream, not over records: headers and some bodies stay plain but still use up key stream, so a
 * byte's position decides how it is deciphered. PlainDataBytes gives reader and writer the same
 * split between plain and enciphered bytes. The reader deciphers a block at a time on demand,
 * while the writer gathers a block with a mask of its plain bytes and enciphers it when full.
 * EncryptBIFFStream feeds the records of a plain stream through that writer.
 */
#include "spreadsheet/biff_stream.h"

#include <algorithm>
#include <cstring>

namespace cv7 {

namespace {
constexpr std::size_t kBlock = kRC4BlockSize;
}  // namespace

// Counts the leading body bytes that stay plain: a kBoundSheet body of 20 bytes has 4 plain and 16
// enciphered, and one shorter than 4 is all plain.
std::size_t PlainDataBytes(std::uint16_t rec_num, std::size_t size) {
  switch (rec_num) {
    case biff::kBof:
    case biff::kFilePass:
    case biff::kInterfaceHdr:
    case biff::kUsrExcl:
    case biff::kFileLock:
    case biff::kRRDInfo:
    case biff::kRRDHead:
      return size;
    case biff::kBoundSheet:
      return std::min<std::size_t>(4, size);
    default:
      return 0;
  }
}

// Keeps the block deciphered last, since neighbouring records mostly share one. The block must
// start inside the stream, or the subtraction below wraps around; ReadBIFFRecord ensures this by
// checking that the body fits.
const std::uint8_t* TBIFFStream::CryptBlock(std::size_t block) {
  if (block != crypt_block_number_) {
    // A short last block is deciphered as if zeros filled it, so each byte
    // still meets the key stream byte of its position.
    std::vector<std::uint8_t> raw(kBlock, 0);
    std::size_t from = block * kBlock;
    std::size_t count = std::min(kBlock, stream_.size() - from);
    std::memcpy(raw.data(), stream_.data() + from, count);
    crypt_block_.assign(kBlock, 0);
    RC4CryptBlock(raw.data(), crypt_block_.data(), static_cast<std::uint32_t>(block), digest_);
    crypt_block_number_ = block;
  }
  return crypt_block_.data();
}

void TBIFFStream::CopyOut(std::size_t from, std::size_t count, bool decipher, char* target) {
  if (!decipher) {
    std::memcpy(target, stream_.data() + from, count);
    return;
  }
  // A run that starts 10 bytes before a block's end takes those 10 first, then goes on at offset 0
  // of the next block.
  while (count > 0) {
    std::size_t block = from / kBlock;
    std::size_t at = from % kBlock;
    std::size_t piece = std::min(count, kBlock - at);
    std::memcpy(target, CryptBlock(block) + at, piece);
    target += piece;
    from += piece;
    count -= piece;
  }
}

bool TBIFFStream::ReadBIFFRecord() {
  record_.Data = {};
  record_.RecNum = 0;
  if (position_ >= stream_.size()) return false;
  if (stream_.size() - position_ < 4) {
    // Fewer than 4 bytes of zeros are padding too short for a header.
    bool zeros = std::all_of(stream_.begin() + static_cast<std::ptrdiff_t>(position_), stream_.end(),
                             [](std::uint8_t b) { return b == 0; });
    damaged_ = !zeros;
    position_ = stream_.size();
    return false;
  }
  const std::uint8_t* header = stream_.data() + position_;
  std::uint16_t rec_num = static_cast<std::uint16_t>(header[0] | (header[1] << 8));
  std::size_t size = static_cast<std::size_t>(header[2] | (header[3] << 8));
  // Record number 0 ends the records without counting as damage; position_ stays put.
  if (rec_num == 0) return false;
  // At least 4 bytes are left here, so the subtraction cannot wrap. A header stating 20 bytes with
  // 15 left marks the stream damaged.
  if (stream_.size() - position_ - 4 < size) {
    damaged_ = true;
    position_ = stream_.size();
    return false;
  }
  record_.RecNum = rec_num;
  record_.Offset = position_;
  const char* body = reinterpret_cast<const char*>(stream_.data()) + position_ + 4;
  const std::size_t plain = encrypted_ ? PlainDataBytes(rec_num, size) : size;
  if (plain == size) {
    // Plain data is read where it lies: no copy.
    record_.Data = std::string_view(body, size);
  } else {
    // This buffer is reused, so the record's data holds only until the next enciphered record is
    // read.
    deciphered_.resize(size);
    CopyOut(position_ + 4, plain, false, deciphered_.data());
    CopyOut(position_ + 4 + plain, size - plain, true, deciphered_.data() + plain);
    record_.Data = deciphered_;
  }
  position_ += 4 + size;
  return true;
}

void TBIFFStream::SetBIFF8Encryption(const TMD5Digest& digest) {
  digest_ = digest;
  encrypted_ = true;
  // No real block has this number, so a block deciphered under an earlier digest is not used
  // again.
  crypt_block_number_ = SIZE_MAX;
}

TBIFFBlockWriter::TBIFFBlockWriter(std::vector<std::uint8_t>& out) : out_(out), raw_(kBlock, 0), mask_(kBlock, 0) {}

void TBIFFBlockWriter::FlushBlock(std::size_t count) {
  const auto end = static_cast<std::ptrdiff_t>(count);
  if (encrypted_) {
    std::vector<std::uint8_t> crypt(kBlock, 0);
    // The whole block is enciphered, then the masked bytes are put back, which keeps the key
    // stream in step across plain bytes.
    RC4CryptBlock(raw_.data(), crypt.data(), block_number_, digest_);
    for (std::size_t i = 0; i < count; ++i)
      if (mask_[i] != 0) crypt[i] = raw_[i];
    out_.insert(out_.end(), crypt.begin(), crypt.begin() + end);
  } else {
    out_.insert(out_.end(), raw_.begin(), raw_.begin() + end);
  }
  // Counted for plain blocks too, so the number matches the position when encryption starts later.
  ++block_number_;
  std::fill(raw_.begin(), raw_.end(), 0);
  std::fill(mask_.begin(), mask_.end(), 0);
  offset_ = 0;
}

void TBIFFBlockWriter::Add(const std::uint8_t* bytes, std::size_t count, bool plain) {
  // Data added before encryption was switched on stays plain as well.
  std::uint8_t mark = plain || !encrypted_ ? 1 : 0;
  while (count > 0) {
    std::size_t piece = std::min(count, kBlock - offset_);
    std::memcpy(raw_.data() + offset_, bytes, piece);
    std::fill_n(mask_.begin() + static_cast<std::ptrdiff_t>(offset_), piece, mark);
    offset_ += piece;
    bytes += piece;
    count -= piece;
    if (offset_ == kBlock) FlushBlock(kBlock);
  }
}

// The length field has two bytes, so data must not exceed 65535 bytes.
void TBIFFBlockWriter::WriteBIFFRecord(std::uint16_t rec_num, std::string_view data) {
  const std::uint8_t header[4] = {static_cast<std::uint8_t>(rec_num), static_cast<std::uint8_t>(rec_num >> 8),
                                  static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
  Add(header, 4, true);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t plain = PlainDataBytes(rec_num, data.size());
  Add(bytes, plain, true);
  Add(bytes + plain, data.size() - plain, false);
}

void TBIFFBlockWriter::SetBIFF8EncryptionForWrite(const TMD5Digest& digest) {
  digest_ = digest;
  encrypted_ = true;
}

// Must follow the last record: until then a partly filled block exists only in raw_.
void TBIFFBlockWriter::WriteBIFFRecordFinal() {
  if (offset_ > 0) FlushBlock(offset_);
}

std::vector<std::uint8_t> EncryptBIFFStream(std::span<const std::uint8_t> plain, const TMD5Digest& digest) {
  std::vector<std::uint8_t> out;
  out.reserve(plain.size() + kBlock);
  TBIFFBlockWriter writer(out);
  std::size_t at = 0;
  bool after_file_pass = false;
  while (plain.size() - at >= 4) {
    std::uint16_t rec_num = static_cast<std::uint16_t>(plain[at] | (plain[at + 1] << 8));
    std::size_t size = static_cast<std::size_t>(plain[at + 2] | (plain[at + 3] << 8));
    // Zeros after the records (a padded stream) are left behind: the
    // enciphered stream ends where its last record does.
    if (rec_num == 0 || plain.size() - at - 4 < size) break;
    writer.WriteBIFFRecord(rec_num, std::string_view(reinterpret_cast<const char*>(plain.data()) + at + 4, size));
    at += 4 + size;
    if (after_file_pass) {
      writer.SetBIFF8EncryptionForWrite(digest);
      after_file_pass = false;
    }
    if (rec_num == biff::kFilePass) after_file_pass = true;
  }
  writer.WriteBIFFRecordFinal();
  return out;
}

}  // namespace cv7
