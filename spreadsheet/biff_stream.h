// The BIFF8 record stream: the sequence of records (16-bit number, 16-bit
// data length, the data; little-endian) of a Workbook stream held in
// memory, read one record at a time, and written through the block cipher
// of password-protected workbooks (MS-XLS, RC4 of MS-OFFCRYPTO): the stream
// is enciphered in blocks of 1024 bytes aligned on the stream's start, each
// with the key of its number (xls_crypto), while record headers, the first
// 4 data bytes of BOUNDSHEET and the whole data of the records MS-XLS never
// enciphers (BOF, FILEPASS, INTERFACEHDR, USREXCL, FILELOCK, RRDINFO,
// RRDHEAD) stay plain, in both directions. Every byte meets the key stream
// byte of its own position within its block, plain or not.
//
// CONTINUE records are not joined here: the records that need them (SST,
// STRING, drawings, text objects) take them one after another.
//
// Safety rules of this unit:
//   1. Reading never goes past the stream: a record whose header or data is
//      cut by the end of the stream is not returned and marks the stream
//      damaged; record number 0 (padding) ends the records normally.
//   2. The data of a record is at most 65535 bytes by its 16-bit length, so
//      no length read from a file allocates more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/xls_crypto.h"

namespace cv7 {

// BIFF8 record numbers used by the reader and the writer.
namespace biff {
inline constexpr std::uint16_t kFormula = 0x0006, kEof = 0x000A, kProtect = 0x0012, kPassword = 0x0013,
                               kHeader = 0x0014, kFooter = 0x0015, kExternSheet = 0x0017, kName = 0x0018,
                               kWinProtect = 0x0019, kVerticalPageBreaks = 0x001A, kHorizontalPageBreaks = 0x001B,
                               kDateMode = 0x0022, kExternName = 0x0023, kLeftMargin = 0x0026, kRightMargin = 0x0027,
                               kTopMargin = 0x0028, kBottomMargin = 0x0029, kPrintHeaders = 0x002A,
                               kPrintGridlines = 0x002B, kFilePass = 0x002F, kFont = 0x0031, kContinue = 0x003C,
                               kWindow1 = 0x003D, kPane = 0x0041, kObjProtect = 0x0063, kColInfo = 0x007D,
                               kGuts = 0x0080, kWsBool = 0x0081, kHCenter = 0x0083, kVCenter = 0x0084,
                               kBoundSheet = 0x0085, kCountry = 0x008C, kHideObj = 0x008D, kPalette = 0x0092,
                               kScl = 0x00A0, kSetup = 0x00A1, kMulRk = 0x00BD, kMulBlank = 0x00BE, kMms = 0x00C1,
                               kScenProtect = 0x00DD, kXF = 0x00E0, kInterfaceHdr = 0x00E1, kInterfaceEnd = 0x00E2,
                               kMergedCells = 0x00E5, kSst = 0x00FC, kLabelSst = 0x00FD, kExtSst = 0x00FF,
                               kTabId = 0x013D, kDsf = 0x0161, kSupBook = 0x01AE, kExcel9File = 0x01C0,
                               kRecalcId = 0x01C1, kDimensions = 0x0200, kBlank = 0x0201, kNumber = 0x0203,
                               kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRow = 0x0208, kBof = 0x0809,
                               kIndex = 0x020B, kDefaultRowHeight = 0x0225, kWindow2 = 0x023E, kRk = 0x027E,
                               kStyle = 0x0293, kFormat = 0x041E, kShrFmla = 0x04BC, kFeatHeadr = 0x0867,
                               kUsrExcl = 0x0194, kFileLock = 0x0195, kRRDInfo = 0x0196, kRRDHead = 0x0138;
// The most data the writer puts into one SST, MSODRAWINGGROUP or CONTINUE.
inline constexpr std::size_t kMaxContinuedData = 8224;
}  // namespace biff

// How many of a record's first data bytes stay plain in an encrypted
// stream.
std::size_t PlainDataBytes(std::uint16_t rec_num, std::size_t size);

struct TBIFFRecord {
  std::uint16_t RecNum = 0;
  // The data, deciphered when the stream is encrypted: a view over the
  // stream itself, or over the reader's own buffer for deciphered bytes;
  // valid until the next record is read.
  std::string_view Data;
  // Where the record's header begins in the stream.
  std::size_t Offset = 0;
};

// Reads the records of a stream it does not own (the span must outlive it).
class TBIFFStream {
 public:
  explicit TBIFFStream(std::span<const std::uint8_t> stream) : stream_(stream) {}

  std::size_t Size() const { return stream_.size(); }
  std::size_t Position() const { return position_; }
  void Reset() {
    position_ = 0;
    damaged_ = false;
  }
  // The next record into BIFFRecord(); false at the end of the stream, at a
  // record number 0, or when the record is cut (then Damaged()).
  bool ReadBIFFRecord();
  bool Damaged() const { return damaged_; }
  const TBIFFRecord& BIFFRecord() const { return record_; }
  // From now on record data is deciphered, the current block too, with the
  // key of its number.
  void SetBIFF8Encryption(const TMD5Digest& digest);
  bool Encrypted() const { return encrypted_; }

 private:
  void CopyOut(std::size_t from, std::size_t count, bool decipher, char* target);
  const std::uint8_t* CryptBlock(std::size_t block);

  std::span<const std::uint8_t> stream_;
  std::size_t position_ = 0;
  bool damaged_ = false;
  bool encrypted_ = false;
  TMD5Digest digest_;
  TBIFFRecord record_;
  std::string deciphered_;
  std::size_t crypt_block_number_ = SIZE_MAX;
  std::vector<std::uint8_t> crypt_block_;
};

// Writes records in 1024-byte blocks appended to a byte vector; only the
// last block may be short.
class TBIFFBlockWriter {
 public:
  explicit TBIFFBlockWriter(std::vector<std::uint8_t>& out);
  // The record number, its data's length, then the data; BOUNDSHEET keeps
  // its first 4 data bytes plain.
  void WriteBIFFRecord(std::uint16_t rec_num, std::string_view data);
  // Data added from now on is enciphered when its block is written.
  void SetBIFF8EncryptionForWrite(const TMD5Digest& digest);
  // Writes the bytes of the block being filled, if any: the stream ends
  // with its last record (peers read every 4 bytes after a record as the
  // next header, so no filler may follow it).
  void WriteBIFFRecordFinal();

 private:
  void Add(const std::uint8_t* bytes, std::size_t count, bool plain);
  // The first count bytes of the block, enciphered where not plain.
  void FlushBlock(std::size_t count);

  std::vector<std::uint8_t>& out_;
  bool encrypted_ = false;
  TMD5Digest digest_;
  std::uint32_t block_number_ = 0;
  std::size_t offset_ = 0;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint8_t> mask_;
};

// The records of a plain Workbook stream rewritten through the block
// cipher: everything after FILEPASS and the record after it is enciphered
// but what PlainDataBytes keeps plain. Records are taken up to the end,
// a record number 0 (padding) or the first record cut short; the result
// ends with the last record taken, as long as the records it holds.
std::vector<std::uint8_t> EncryptBIFFStream(std::span<const std::uint8_t> plain, const TMD5Digest& digest);

}  // namespace cv7
