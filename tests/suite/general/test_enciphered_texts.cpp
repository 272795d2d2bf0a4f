/*
 * Tests that enciphering yields a file made of FF FE, a readable mark naming the cipher and nonce,
 * the enciphered text and a tag, and that deciphering gives back the text or nothing. The key is
 * state shared by the calls and held outside the fixture, so SetUp puts it in place before a test
 * and TearDown clears it. Exact bytes and damage are tested in memory with a fixed nonce, while
 * round trips and refusals by size go through real files in a test folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "suite/general/enciphered_texts.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Counts up from first: KeyFrom(0) is 00..1F, the key of the known answer, and KeyFrom(1) is
// 01..20, which differs from it at each position.
std::array<std::uint8_t, 32> KeyFrom(std::uint8_t first) {
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

// Fixed so that the output can be compared byte for byte; the golden mark spells these bytes out
// in lower-case hex.
const std::array<std::uint8_t, 12> kNonce = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
                                             0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};

// Widens ASCII to 16-bit units, low byte first, then pads with zeros to the fixed mark size: "ab"
// gives 61 00 62 00 and then zeros. The resize would also cut a text too long for the mark.
Bytes MarkBytes(const std::string& text) {
  Bytes mark;
  for (char c : text) {
    mark.push_back(static_cast<std::uint8_t>(c));
    mark.push_back(0);
  }
  mark.resize(kEncipheredMarkBytes, 0);
  return mark;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  // The stream closes when the function returns, so the bytes have left its buffer before a test
  // opens the file again.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EncipheredTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextDecipherKey(KeyFrom(0));
  }
  void TearDown() override {
    ClearTextDecipherKey();
  }
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failure here is recorded
  // and the caller goes on with whatever file holds.
  Bytes Enciphered(const Bytes& plain) {
    Bytes file;
    EXPECT_TRUE(EncipherTextBytes(plain, kNonce, file));
    return file;
  }
  TestFolder folder_{"enciphered"};
  // Initialised from folder_, so folder_ has to stay declared before it.
  fs::path dir_ = folder_.Path();
};

// Known answer computed with an independent AES-256-GCM implementation:
// key 00..1F, nonce A0..AB, associated data = the first 104 bytes.
TEST_F(EncipheredTexts, GoldenFileBytes) {
  Bytes expected = {0xFF, 0xFE};
  Bytes mark = MarkBytes("CV7ENC v1 AES-256-GCM a0a1a2a3a4a5a6a7a8a9aaab");
  expected.insert(expected.end(), mark.begin(), mark.end());
  // GCM keeps the length of the text, so 3 bytes go in and 3 come out, followed by the 16 bytes of
  // the tag.
  expected.insert(expected.end(), {0xAE, 0x71, 0x76,                                // text
                                   0x24, 0x8E, 0xB4, 0x56, 0xCE, 0xF5, 0xAE, 0x97,  // tag
                                   0x41, 0x12, 0x90, 0xAF, 0x0F, 0x88, 0x41, 0x87});
  Bytes file = Enciphered({'H', 'i', '\n'});
  EXPECT_EQ(file, expected);

  // The header functions take the mark alone, without the FF FE in front of it.
  std::span<const std::uint8_t> header(file.data() + kEncipheredMarkOffset, kEncipheredMarkBytes);
  EXPECT_TRUE(IsEncipheredTextHeader(header));
  EXPECT_TRUE(IsEncipheredTextFile(file));
  EXPECT_EQ(EncipheredTextMarkText(header), u"CV7ENC v1 AES-256-GCM a0a1a2a3a4a5a6a7a8a9aaab");

  Bytes plain;
  ASSERT_TRUE(DecipherText(file, plain));
  EXPECT_EQ(plain, (Bytes{'H', 'i', '\n'}));
}

TEST_F(EncipheredTexts, InPlaceLeavesPlainTextAfterTheMark) {
  Bytes file = Enciphered({'a', 'b', 'c', 'd'});
  // Starts at a value that cannot be right, so the 4 must have been set by the call.
  std::size_t plain_size = 99;
  ASSERT_TRUE(StagedIsIt(file, plain_size));
  EXPECT_EQ(plain_size, 4u);
  EXPECT_EQ(Bytes(file.begin() + kEncipheredTextOffset, file.begin() + kEncipheredTextOffset + 4),
            (Bytes{'a', 'b', 'c', 'd'}));
  // The tag is overwritten with zeros, so the buffer after the 4 text bytes holds no leftovers.
  EXPECT_EQ(Bytes(file.end() - kEncipheredTagBytes, file.end()), Bytes(kEncipheredTagBytes, 0));
}

TEST_F(EncipheredTexts, FileRoundTrips) {
  // The text has its own FF FE, which is content here and must come back along with the rest.
  Bytes utf16 = {0xFF, 0xFE, 'o', 0, 'k', 0, 0xE9, 0};
  Bytes large(300000);
  // Stepping by 7 modulo 256 runs through all 256 byte values before repeating: 3, 10, 17 and so
  // on.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Bytes cases[] = {{}, {'x'}, utf16, large};
  for (const Bytes& text : cases) {
    WriteFile(dir_ / "plain.txt", text);
    ASSERT_TRUE(EncipherTextFile(dir_ / "plain.txt", dir_ / "t.CVencrypted")) << text.size();
    Bytes file = ReadFile(dir_ / "t.CVencrypted");
    // The overhead is constant, so the empty text gives a file of exactly the minimum size.
    EXPECT_EQ(file.size(), text.size() + kEncipheredMinFileBytes);
    Bytes plain;
    ASSERT_TRUE(DecipherTextFile(dir_ / "t.CVencrypted", plain)) << text.size();
    EXPECT_EQ(plain, text);
  }
}

TEST_F(EncipheredTexts, EveryFileGetsItsOwnNonce) {
  WriteFile(dir_ / "plain.txt", {'s', 'a', 'm', 'e'});
  ASSERT_TRUE(EncipherTextFile(dir_ / "plain.txt", dir_ / "1.CVencrypted"));
  ASSERT_TRUE(EncipherTextFile(dir_ / "plain.txt", dir_ / "2.CVencrypted"));
  Bytes a = ReadFile(dir_ / "1.CVencrypted");
  Bytes b = ReadFile(dir_ / "2.CVencrypted");
  ASSERT_EQ(a.size(), b.size());
  // The mark spells out the nonce, so the headers differ. The enciphered parts must differ too: a
  // nonce used twice under one key would give equal texts the same bytes and break the protection
  // GCM offers.
  EXPECT_NE(Bytes(a.begin(), a.begin() + kEncipheredTextOffset),
            Bytes(b.begin(), b.begin() + kEncipheredTextOffset));
  EXPECT_NE(Bytes(a.begin() + kEncipheredTextOffset, a.end()),
            Bytes(b.begin() + kEncipheredTextOffset, b.end()));
}

TEST_F(EncipheredTexts, DamagedFilesAndWrongKeysAreRefused) {
  const Bytes good = Enciphered({'s', 'e', 'c', 'r', 'e', 't'});
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Each damage breaks a different rule. The nonce digit at unit 22 goes from 'a' to '7', which is
  // still a well-formed mark, so the refusal has to come from authentication. Cutting or adding a
  // byte shifts which 16 bytes are taken as the tag. The last two leave the file whole and change
  // the key instead.
  const Case cases[] = {
      {"text byte", [](Bytes& f) { f[kEncipheredTextOffset + 2] ^= 1; }},
      {"tag byte", [](Bytes& f) { f.back() ^= 0x80; }},
      {"nonce digit", [](Bytes& f) { f[kEncipheredMarkOffset + 2 * 22] = '7'; }},
      {"zero unit of the mark", [](Bytes& f) { f[kEncipheredTextOffset - 2] = ' '; }},
      {"big-endian mark", [](Bytes& f) { std::swap(f[0], f[1]); }},
      {"one byte cut", [](Bytes& f) { f.pop_back(); }},
      {"tag cut off", [](Bytes& f) { f.erase(f.end() - kEncipheredTagBytes, f.end()); }},
      {"mark only", [](Bytes& f) { f.resize(kEncipheredTextOffset); }},
      {"byte added", [](Bytes& f) { f.push_back(0); }},
      {"wrong key", [](Bytes&) { SetTextDecipherKey(KeyFrom(1)); }},
      {"no key", [](Bytes&) { ClearTextDecipherKey(); }},
  };
  for (const auto& c : cases) {
    // The last two cases change the shared key, so it is put back before each file is tried; good
    // was made with this same key.
    SetTextDecipherKey(KeyFrom(0));
    Bytes file = good;
    c.damage(file);
    // Filled beforehand to show that a refusal empties the output and does not just leave it
    // alone.
    Bytes plain = {1, 2, 3};
    EXPECT_FALSE(DecipherText(file, plain)) << c.name;
    EXPECT_TRUE(plain.empty()) << c.name;

    std::size_t plain_size = 7;
    EXPECT_FALSE(StagedIsIt(file, plain_size)) << c.name;
    EXPECT_EQ(plain_size, 0u) << c.name;
    // The "mark only" file ends where the text would start, so it has nothing to compare.
    if (file.size() > kEncipheredTextOffset) {
      EXPECT_EQ(Bytes(file.begin() + kEncipheredTextOffset, file.end()),
                Bytes(file.size() - kEncipheredTextOffset, 0))
          << c.name << ": nothing unauthenticated may stay behind";
    }
  }
}

TEST_F(EncipheredTexts, HeaderRecognition) {
  const std::string ok = "CV7ENC v1 AES-256-GCM 000102030405060708090a0b";
  struct Case {
    const char* name;
    Bytes mark;
    bool expected;
  };
  Bytes trailing = MarkBytes(ok);
  // Sets the high byte of the last padding unit, which must be zero like the rest of the padding.
  trailing.back() = 1;
  Bytes cut = MarkBytes(ok);
  cut.pop_back();
  Bytes wide_digit = MarkBytes(ok);
  // Unit 30 is a '0' of the nonce, so 0x0030 becomes 0x0130. Its low byte is still a valid digit,
  // and a check of low bytes alone would accept it.
  wide_digit[2 * 30 + 1] = 0x01;  // a unit above 0x7F in the nonce
  const Case cases[] = {
      {"ours", MarkBytes(ok), true},
      {"upper-case digits", MarkBytes("CV7ENC v1 AES-256-GCM 000102030405060708090A0B"), false},
      {"short nonce", MarkBytes("CV7ENC v1 AES-256-GCM 000102030405060708090a"), false},
      {"other version", MarkBytes("CV7ENC v2 AES-256-GCM 000102030405060708090a0b"), false},
      {"trailing unit", trailing, false},
      {"unit above ASCII", wide_digit, false},
      {"cut short", cut, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEncipheredTextHeader(c.mark), c.expected) << c.name;
  Bytes stop = MarkBytes("ab");
  // Unit 2 becomes 0xFFFF and unit 3 'c'. The text must end at 0xFFFF as it does at a zero,
  // without picking up the 'c' behind it.
  stop[4] = 0xFF;
  stop[5] = 0xFF;
  stop[6] = 'c';
  EXPECT_EQ(EncipheredTextMarkText(stop), u"ab");
}

TEST_F(EncipheredTexts, NothingIsWrittenWithoutAKey) {
  WriteFile(dir_ / "plain.txt", {'x'});
  ClearTextDecipherKey();
  EXPECT_FALSE(HasTextDecipherKey());
  EXPECT_FALSE(EncipherTextFile(dir_ / "plain.txt", dir_ / "t.CVencrypted"));
  EXPECT_FALSE(fs::exists(dir_ / "t.CVencrypted"));
  Bytes file;
  // The form that works in memory needs the key as well, and leaves its output empty when it is
  // not set.
  EXPECT_FALSE(EncipherTextBytes(Bytes{'x'}, kNonce, file));
  EXPECT_TRUE(file.empty());
}

TEST_F(EncipheredTexts, OversizedFilesAreRefusedBeforeReading) {
  // Sparse files: the size is refused before anything is read.
  Bytes header = Enciphered({});
  WriteFile(dir_ / "big.CVencrypted", header);
  // One byte past the limit, behind a mark that is itself valid.
  fs::resize_file(dir_ / "big.CVencrypted", kEncipheredMaxFileBytes + 1);
  Bytes plain;
  EXPECT_FALSE(DecipherTextFile(dir_ / "big.CVencrypted", plain));

  WriteFile(dir_ / "big.txt", {});
  // The limit for plain text leaves room for the mark and tag: this size plus the minimum file
  // size comes to the maximum plus 1.
  fs::resize_file(dir_ / "big.txt", kEncipheredMaxFileBytes - kEncipheredMinFileBytes + 1);
  EXPECT_FALSE(EncipherTextFile(dir_ / "big.txt", dir_ / "out.CVencrypted"));
  EXPECT_FALSE(fs::exists(dir_ / "out.CVencrypted"));
  EXPECT_FALSE(DecipherTextFile(dir_ / "missing.CVencrypted", plain));
}

}  // namespace
}  // namespace cv7
