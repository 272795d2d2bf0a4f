/*
 * Checks the BIFF8 encryption code from the bottom up: MD5 and RC4 against published values, then
 * the password digest and the block keys, then whole FILEPASS bodies. MakeBIFF8Encryption supplies
 * the salt, verifier and verifier hash, and the same password has to lead CheckBIFF8Password, and
 * OpenBIFF8FilePass after serialising by FilePassBody, to the same digest. The last tests pin the
 * 15-character password limits and the 16-bit sheet password hash, which takes no part in the
 * encryption.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "spreadsheet/xls_crypto.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

std::string AsString(const std::array<std::uint8_t, 16>& a) { return std::string(a.begin(), a.end()); }

TEST(XlsCrypto, PublishedVectors) {
  // RFC 1321 and the widely published RC4 vectors.
  EXPECT_EQ(Hex(AsString(MD5Digest("abc", 3).Bytes)), Hex(Unhex("900150983cd24fb0d6963f7d28e17f72")));
  EXPECT_EQ(Hex(AsString(MD5Digest("", 0).Bytes)), Hex(Unhex("d41d8cd98f00b204e9800998ecf8427e")));
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  for (const Case& c : {Case{"Key", "Plaintext", "BBF316E8D940AF0AD3"}, Case{"Wiki", "pedia", "1021BF0420"},
                        Case{"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"}}) {
    // Crypt works in place, so the plain text is copied into a buffer that may be overwritten. The
    // key length comes from strlen, which leaves the terminating zero out of the key.
    std::string data = c.plain;
    TRC4Key key(reinterpret_cast<const std::uint8_t*>(c.key), std::strlen(c.key));
    key.Crypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
    EXPECT_EQ(Hex(data), Hex(Unhex(c.cipher))) << c.key;
  }
}

TEST(XlsCrypto, DigestAndBlockKeysMatchTheTextbookDerivation) {
  // Oracle: MS-OFFCRYPTO RC4 computed independently (Python hashlib and a
  // plain RC4) for the password "pw" and the salt 00..0F.
  std::array<std::uint8_t, 16> salt{};
  for (int i = 0; i < 16; ++i) salt[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const TMD5Digest h1 = BIFF8PasswordDigest(u"pw", salt);
  EXPECT_EQ(Hex(AsString(h1.Bytes)), Hex(Unhex("3895d3c47b58fba3397f741acf14ed02")));
  // RC4 XORs its keystream into the data, so enciphering sixteen zero bytes leaves the bare
  // keystream of block 0 to compare.
  std::string stream(16, '\0');
  TRC4Key k0 = MakeRC4BlockKey(0, h1);
  k0.Crypt(reinterpret_cast<std::uint8_t*>(stream.data()), stream.size());
  EXPECT_EQ(Hex(stream), Hex(Unhex("bc14ae541adabd06ae9c837baa9b2219")));
  std::uint8_t zeros[kRC4BlockSize] = {};
  std::uint8_t block[kRC4BlockSize];
  RC4CryptBlock(zeros, block, 3, h1);
  EXPECT_EQ(Hex(std::string(block, block + 8)), Hex(Unhex("2e61c1c0c2a9811f")));
  std::uint8_t back[kRC4BlockSize];
  // XOR with the same keystream twice restores the input, so a second pass with the same block
  // number and digest has to give the zeros back.
  RC4CryptBlock(block, back, 3, h1);
  EXPECT_EQ(std::memcmp(back, zeros, kRC4BlockSize), 0);
}

TEST(XlsCrypto, FilePassOpensWithItsPasswordOnly) {
  const TBIFF8Encryption e = MakeBIFF8Encryption(u"pw");
  // The same sixteen bytes serve as salt and as encrypted verifier. The check still works, because
  // the plain verifier is simply whatever those bytes decrypt to.
  EXPECT_EQ(e.Salt, e.EncryptedVerifier);
  TMD5Digest h1;
  EXPECT_TRUE(CheckBIFF8Password(u"pw", e.Salt, e.EncryptedVerifier, e.EncryptedVerifierHash, h1));
  EXPECT_EQ(h1, e.Digest);
  TMD5Digest other;
  EXPECT_FALSE(CheckBIFF8Password(u"px", e.Salt, e.EncryptedVerifier, e.EncryptedVerifierHash, other));
  EXPECT_FALSE(CheckBIFF8Password(u"", e.Salt, e.EncryptedVerifier, e.EncryptedVerifierHash, other));
  // Two files never share a salt.
  EXPECT_NE(MakeBIFF8Encryption(u"pw").Salt, e.Salt);
  const std::string body = FilePassBody(e);
  // Six header bytes are followed by the salt at 6, the encrypted verifier at 22 and its hash at
  // 38, sixteen bytes each, so the body ends at 54.
  ASSERT_EQ(body.size(), kFilePassSize);
  EXPECT_EQ(Hex(body.substr(0, 6)), "01 00 01 00 01 00");
  EXPECT_EQ(body.substr(38), AsString(e.EncryptedVerifierHash));
  const TBIFF8Encryption d = MakeBIFF8Encryption(kBIFF8DefaultPassword);
  EXPECT_TRUE(CheckBIFF8Password(kBIFF8DefaultPassword, d.Salt, d.EncryptedVerifier, d.EncryptedVerifierHash, h1));
}

TEST(XlsCrypto, OpeningAFilePassRecord) {
  const TBIFF8Encryption e = MakeBIFF8Encryption(u"pw");
  const std::string body = FilePassBody(e);
  EXPECT_EQ(OpenBIFF8FilePass(body, u"pw"), e.Digest);
  const std::string unprotected = FilePassBody(MakeBIFF8Encryption(kBIFF8DefaultPassword));
  const TMD5Digest by_default = OpenBIFF8FilePass(unprotected, u"");  // the default password opens it
  TMD5Digest checked;
  // The three fields are cut out at their fixed offsets so that the digest can be derived a second
  // way, with the default password given explicitly.
  std::array<std::uint8_t, 16> salt{}, verifier{}, hash{};
  std::copy_n(unprotected.begin() + 6, 16, salt.begin());
  std::copy_n(unprotected.begin() + 22, 16, verifier.begin());
  std::copy_n(unprotected.begin() + 38, 16, hash.begin());
  ASSERT_TRUE(CheckBIFF8Password(kBIFF8DefaultPassword, salt, verifier, hash, checked));
  EXPECT_EQ(by_default, checked);
  // Folds success and failure into one string, so a single comparison checks both that the call
  // threw and why.
  const auto message = [](const std::string& b, const char16_t* pw) {
    try {
      OpenBIFF8FilePass(b, pw);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  };
  EXPECT_EQ(message(body, u"px"), "Error: file is protected, and password is invalid!");
  // Nineteen characters exceed the limit of 15, yet opening reports an invalid password and not
  // the length message used when a file is protected.
  EXPECT_EQ(message(body, u"a password too long"), "Error: file is protected, and password is invalid!");
  std::string other = body;
  other[0] = 0;
  EXPECT_EQ(message(other, u"pw"), "Error: data is protected, and this encryption type not supported.");
  std::string strong = body;
  strong[4] = 2;
  EXPECT_EQ(message(strong, u"pw"), "Error: strong encryption not supported.");
  // Each proper prefix, from the empty body to one byte short, has to raise even though the
  // password is right.
  for (std::size_t n = 0; n < body.size(); ++n) EXPECT_NE(message(body.substr(0, n), u"pw"), "opened") << n;
}

TEST(XlsCrypto, PasswordLengthsAreCheckedFirst) {
  const std::string sheet15(15, 'a');
  const std::u16string file15(15, u'a');
  EXPECT_NO_THROW(SheetPasswordHash(sheet15));
  EXPECT_NO_THROW(MakeBIFF8Encryption(file15));
  try {
    SheetPasswordHash(sheet15 + "a");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Sheet protection password must have 0-15 characters.");
  }
  try {
    MakeBIFF8Encryption(file15 + u"a");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "File protection password must have 0-15 characters.");
  }
  std::array<std::uint8_t, 16> z{};
  TMD5Digest h1;
  // A wrong password only returns false, so an exception here shows that the length was refused
  // before any comparison.
  EXPECT_THROW(CheckBIFF8Password(file15 + u"a", z, z, z, h1), Exception);
}

TEST(XlsCrypto, SheetPasswordVerifier) {
  // With no characters only the constant 0xCE4B remains. For "a", 0xC2 ^ 1 is 0xC3, which turns
  // the low byte 0x4B into 0x88.
  EXPECT_EQ(SheetPasswordHash(""), 0xCE4B);
  EXPECT_EQ(SheetPasswordHash("a"), 0xCE88);  // (0x61 << 1) ^ 1 ^ 0xCE4B
  EXPECT_EQ(SheetPasswordHash("password"), 0x83AF);
  EXPECT_EQ(SheetPasswordHash("abcdefghijklmno"), 0xC6BC);
}

}  // namespace
}  // namespace cv7
