/*
 * Builds record streams by hand, passes them through TBIFFStream and EncryptBIFFStream, and
 * compares what comes back with what went in. Plain turns a list of Rec into bytes and ReadAll
 * turns a stream back into such a list, so most tests are a round trip between the two. Record
 * sizes are picked so that headers and ends fall at chosen places around the 1024-byte cipher
 * blocks. When the data of an encrypted stream matters, the reader must be given the digest right
 * after FILEPASS has been read, before the next record is asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"

namespace cv7 {
namespace {

// A record as the tests state it: its number and its data, without the 4-byte header that Plain
// puts in front.
struct Rec {
  std::uint16_t num;
  std::string data;
};

// Since 13 is odd, the low byte takes 256 different values before it repeats, so data read from a
// slightly wrong offset does not compare equal. The seed tells records apart: Filler(16, 1) begins
// 1, 14, 27.
std::string Filler(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + seed) & 0xFF);
  return s;
}

// Each record takes 4 bytes more than its data: a word for the number and a word for the length. A
// BOF with 16 bytes of data thus fills 20 bytes. The length word limits data to 65535 bytes.
std::vector<std::uint8_t> Plain(const std::vector<Rec>& records) {
  std::string out;
  for (const Rec& r : records) {
    PutWord(out, r.num);
    PutWord(out, static_cast<unsigned>(r.data.size()));
    out += r.data;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Reading stops in the same way at a proper end and at a cut record, so a caller that cares which
// it was asks Damaged() afterwards.
std::vector<Rec> ReadAll(TBIFFStream& stream) {
  std::vector<Rec> records;
  while (stream.ReadBIFFRecord()) records.push_back({stream.BIFFRecord().RecNum, std::string(stream.BIFFRecord().Data)});
  return records;
}

// BOF, FILEPASS, INTERFACEHDR, then records sized so that the header of the
// last one begins at offset 1023 of the stream.
std::vector<Rec> RecordsWithHeaderAt1023() {
  std::vector<Rec> records = {
      {biff::kBof, Filler(16, 1)}, {biff::kFilePass, Filler(54, 2)}, {biff::kInterfaceHdr, Filler(2, 3)}};
  // The first three records with their headers: 16 + 4, 54 + 4 and 2 + 4 bytes, 84 in all.
  std::size_t used = 20 + 58 + 6;
  // The data is 1023 - 84 - 4 = 935 bytes long, so this record ends at 1023. The BOUNDSHEET header
  // then has one byte in the first 1024-byte block and three in the second.
  records.push_back({0x0099, Filler(1023 - used - 4, 4)});
  records.push_back({biff::kBoundSheet, Filler(30, 5)});
  records.push_back({biff::kBof, Filler(16, 6)});
  records.push_back({biff::kEof, ""});
  return records;
}

TEST(BIFFStream, HeaderAcrossABlockBoundaryIsReadPlain) {
  std::vector<Rec> records = RecordsWithHeaderAt1023();
  std::vector<std::uint8_t> bytes = Plain(records);
  TBIFFStream stream(bytes);
  std::vector<Rec> read = ReadAll(stream);
  ASSERT_EQ(read.size(), records.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].num, records[i].num);
    EXPECT_EQ(read[i].data, records[i].data);
  }
  EXPECT_FALSE(stream.Damaged());
}

TEST(BIFFStream, HeaderAcrossABlockBoundaryIsReadEncrypted) {
  std::vector<Rec> records = RecordsWithHeaderAt1023();
  TMD5Digest digest = MD5Digest("key", 3);
  std::vector<std::uint8_t> plain = Plain(records);
  std::vector<std::uint8_t> encrypted = EncryptBIFFStream(plain, digest);
  ASSERT_EQ(encrypted.size(), plain.size());
  // Headers and the first 4 bytes of BOUNDSHEET stay as they were; BOF,
  // FILEPASS and INTERFACEHDR stay plain whole.
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 84, encrypted.begin()));
  // From 1023 come the 4 header bytes of BOUNDSHEET and the first 4 of its data; 1031 is the first
  // byte that is enciphered.
  EXPECT_TRUE(std::equal(plain.begin() + 1023, plain.begin() + 1031, encrypted.begin() + 1023));
  // A sheet's BOF, far after FILEPASS, stays plain too (peers read it so).
  EXPECT_TRUE(std::equal(plain.begin() + 1057, plain.begin() + 1077, encrypted.begin() + 1057));
  EXPECT_NE(encrypted[1031], plain[1031]);

  TBIFFStream stream(encrypted);
  std::vector<Rec> read;
  while (stream.ReadBIFFRecord()) {
    read.push_back({stream.BIFFRecord().RecNum, std::string(stream.BIFFRecord().Data)});
    // The digest goes in between FILEPASS and the next record: the records up to here are plain,
    // and those after it need the cipher.
    if (stream.BIFFRecord().RecNum == biff::kFilePass) stream.SetBIFF8Encryption(digest);
  }
  ASSERT_EQ(read.size(), records.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].num, records[i].num) << i;
    EXPECT_EQ(read[i].data, records[i].data) << i;
  }
}

TEST(BIFFStream, StreamNotAMultipleOfABlockIsReadToItsEnd) {
  // The two 8-byte terms are the BOF record (20) and two headers (8): 20 + 4 + 1508 + 4 = 1536,
  // one and a half cipher blocks.
  std::vector<Rec> records = {{biff::kBof, Filler(16, 1)}, {0x0099, Filler(1536 - 20 - 8, 2)}, {biff::kEof, ""}};
  std::vector<std::uint8_t> bytes = Plain(records);
  ASSERT_EQ(bytes.size(), 1536u);
  TBIFFStream stream(bytes);
  EXPECT_EQ(ReadAll(stream).size(), 3u);
  EXPECT_EQ(stream.Position(), 1536u);
  EXPECT_FALSE(stream.Damaged());
}

TEST(BIFFStream, EncryptedRecordsEndingAt1030EndThere) {
  // The records before the last take 84 bytes, and 84 + 4 + 942 = 1030, so only 6 bytes lie in the
  // second block.
  std::vector<Rec> records = {{biff::kBof, Filler(16, 1)},
                              {biff::kFilePass, Filler(54, 2)},
                              {biff::kInterfaceHdr, Filler(2, 3)},
                              {0x0099, Filler(1030 - 84 - 4, 4)}};
  std::vector<std::uint8_t> plain = Plain(records);
  ASSERT_EQ(plain.size(), 1030u);
  TMD5Digest digest = MD5Digest("pw", 2);
  std::vector<std::uint8_t> encrypted = EncryptBIFFStream(plain, digest);
  // No filler after the last record: peers take any bytes left for one
  // more record header.
  ASSERT_EQ(encrypted.size(), 1030u);
  // The short last block is enciphered with its own key from its start.
  std::vector<std::uint8_t> zeros(1024, 0), key_stream(1024, 0);
  // Enciphering zeros gives the bare key stream, here that of block 1, which the loop lays over
  // bytes 1024 to 1029.
  RC4CryptBlock(zeros.data(), key_stream.data(), 1, digest);
  for (std::size_t at = 1024; at < 1030; ++at)
    ASSERT_EQ(encrypted[at], plain[at] ^ key_stream[at - 1024]) << at;
  TBIFFStream stream(encrypted);
  ASSERT_TRUE(stream.ReadBIFFRecord());
  ASSERT_TRUE(stream.ReadBIFFRecord());
  stream.SetBIFF8Encryption(digest);
  std::vector<Rec> rest = ReadAll(stream);
  // BOF and FILEPASS were read before the digest was set, so INTERFACEHDR and the long record are
  // left.
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[1].data, records[3].data);
  EXPECT_FALSE(stream.Damaged());
}

TEST(BIFFStream, PaddingEndsTheRecordsAndACutRecordIsDamage) {
  std::vector<std::uint8_t> bytes = Plain({{biff::kBof, Filler(16, 1)}, {biff::kEof, ""}});
  std::vector<std::uint8_t> padded = bytes;
  // The records end at 24; the zeros after them would read as a header with number 0 and length 0,
  // and must count as the end and not as damage.
  padded.resize(512, 0);
  TBIFFStream stream(padded);
  EXPECT_EQ(ReadAll(stream).size(), 2u);
  EXPECT_FALSE(stream.Damaged());

  // Every cut inside the last record, its header included.
  std::vector<std::uint8_t> whole = Plain({{biff::kBof, Filler(16, 1)}, {0x0099, Filler(10, 2)}});
  // The first record ends at 20, where a cut would be a clean end, so the cuts start at 21. Those
  // at 21 to 23 split the second header, and those from 24 to 33 leave it whole but its 10 bytes
  // of data short.
  for (std::size_t cut = 21; cut < whole.size(); ++cut) {
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    TBIFFStream damaged(part);
    EXPECT_EQ(ReadAll(damaged).size(), 1u) << cut;
    EXPECT_TRUE(damaged.Damaged()) << cut;
  }
}

TEST(BIFFStream, EncryptionEndsAtTheLastRecordWhateverPaddingFollows) {
  const std::vector<std::uint8_t> records = Plain({{biff::kBof, Filler(16, 1)},
                                                   {biff::kFilePass, Filler(54, 2)},
                                                   {biff::kInterfaceHdr, Filler(2, 3)},
                                                   {biff::kEof, ""}});
  TMD5Digest digest = MD5Digest("x", 1);
  const std::vector<std::uint8_t> expected = EncryptBIFFStream(records, digest);
  ASSERT_EQ(expected.size(), records.size());
  // Zeros after the records (a stream padded by an older writer, whole
  // headers or not) are left behind.
  for (std::size_t padding : {1u, 3u, 4u, 5u, 512u - 88u}) {
    // The records take 88 bytes. One or three zeros are less than a header, four are exactly one,
    // five are one and a byte more, and the last case fills up to 512.
    std::vector<std::uint8_t> plain = records;
    plain.resize(records.size() + padding, 0);
    EXPECT_EQ(EncryptBIFFStream(plain, digest), expected) << padding;
  }
  TBIFFStream stream(expected);
  // No digest is set: the record headers are plain in an encrypted stream, so the records can be
  // counted without the key.
  EXPECT_EQ(ReadAll(stream).size(), 4u);
  EXPECT_FALSE(stream.Damaged());
}

TEST(BIFFStream, PaddedEncryptedStreamsStillRead) {
  // Streams written whole blocks long: the records, zeros as padding
  // headers, the rest of the block enciphered zeros.
  std::vector<std::uint8_t> stream = Plain({{biff::kBof, Filler(16, 1)},
                                            {biff::kFilePass, Filler(54, 2)},
                                            {biff::kInterfaceHdr, Filler(2, 3)},
                                            {0x0099, Filler(30, 4)},
                                            {biff::kEof, ""}});
  TMD5Digest digest = MD5Digest("x", 1);
  stream = EncryptBIFFStream(stream, digest);
  const std::size_t records_end = stream.size();
  stream.resize(512, 0);
  std::vector<std::uint8_t> zeros(1024, 0), key_stream(1024, 0);
  RC4CryptBlock(zeros.data(), key_stream.data(), 0, digest);
  // The second half of the block holds zeros enciphered with the key of block 0, which is the key
  // stream itself from 512 on.
  stream.insert(stream.end(), key_stream.begin() + 512, key_stream.end());
  // The records end at 122, so the sizes are a tail too short for a header, zeros up to 512, and
  // zeros followed by enciphered bytes up to 1024.
  for (std::size_t size : {records_end + 3, std::size_t{512}, std::size_t{1024}}) {
    std::vector<std::uint8_t> padded(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
    TBIFFStream reader(padded);
    ASSERT_TRUE(reader.ReadBIFFRecord());
    ASSERT_TRUE(reader.ReadBIFFRecord());
    reader.SetBIFF8Encryption(digest);
    std::vector<Rec> rest = ReadAll(reader);
    ASSERT_EQ(rest.size(), 3u) << size;
    EXPECT_EQ(rest[1].data, Filler(30, 4));
    EXPECT_FALSE(reader.Damaged()) << size;
  }
}

}  // namespace
}  // namespace cv7
