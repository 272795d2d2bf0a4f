// Protection of BIFF8 workbooks: the RC4 encryption of a password-protected
// file (MS-XLS FilePass with the RC4 encryption header, MS-OFFCRYPTO
// Office binary document RC4 encryption) and the 16-bit XOR password
// verifier of protected sheets and workbook structures.
//
// MD5 and RC4 are nettle's; nothing here is a hash or cipher of its own.
//
// Safety rules of this unit:
//   1. Passwords, keys and digests are never logged; every buffer that held
//      one is wiped (explicit_bzero) before it is released.
//   2. Password lengths are checked before anything is derived from them.
//   3. Salts are 16 bytes from the kernel's random source (getrandom).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base_types.h"

struct arcfour_ctx;

namespace cv7 {

// The bytes of an MD5 digest (the state words A, B, C, D, each
// little-endian); wiped when it goes.
struct TMD5Digest {
  std::array<std::uint8_t, 16> Bytes{};
  TMD5Digest() = default;
  TMD5Digest(const TMD5Digest&) = default;
  TMD5Digest& operator=(const TMD5Digest&) = default;
  ~TMD5Digest();
  bool operator==(const TMD5Digest& other) const { return Bytes == other.Bytes; }
};

TMD5Digest MD5Digest(const void* data, std::size_t size);

// An RC4 state: the key schedule once, then a key stream carried across
// calls. Wiped when it goes.
class TRC4Key {
 public:
  TRC4Key(const std::uint8_t* key, std::size_t key_size);
  ~TRC4Key();
  TRC4Key(const TRC4Key&) = delete;
  TRC4Key& operator=(const TRC4Key&) = delete;
  TRC4Key(TRC4Key&& other) noexcept;
  // XOR in place with the next bytes of the key stream.
  void Crypt(std::uint8_t* data, std::size_t size);

 private:
  arcfour_ctx* ctx_;
};

constexpr std::size_t kRC4BlockSize = 1024;
constexpr std::size_t kFilePassSize = 54;
// The password MS-XLS prescribes for a file protected without one.
inline constexpr char16_t kBIFF8DefaultPassword[] = u"VelvetSweatshop";

// H1 of MS-OFFCRYPTO RC4 from a password of at most 15 characters and a
// 16-byte salt. Raises Exception "File protection password must have 0-15
// characters." for a longer password.
TMD5Digest BIFF8PasswordDigest(WideView password, const std::array<std::uint8_t, 16>& salt);
// The RC4 state of a 1024-byte block.
TRC4Key MakeRC4BlockKey(std::uint32_t block, const TMD5Digest& h1);
// Enciphers (or deciphers) the 1024 bytes of source into target.
void RC4CryptBlock(const std::uint8_t* source, std::uint8_t* target, std::uint32_t block, const TMD5Digest& h1);

// The verifier fields of a FILEPASS record and the digest they belong to.
struct TBIFF8Encryption {
  std::array<std::uint8_t, 16> Salt{};
  std::array<std::uint8_t, 16> EncryptedVerifier{};
  std::array<std::uint8_t, 16> EncryptedVerifierHash{};
  TMD5Digest Digest;
};

// True, with the digest in h1, when the password opens a file with these
// verifier fields. Raises for a password over 15 characters.
bool CheckBIFF8Password(WideView password, const std::array<std::uint8_t, 16>& salt,
                        const std::array<std::uint8_t, 16>& encrypted_verifier,
                        const std::array<std::uint8_t, 16>& encrypted_verifier_hash, TMD5Digest& h1);
// New verifier fields under a fresh random salt. Raises for a password over
// 15 characters, or when the system gives no random bytes.
TBIFF8Encryption MakeBIFF8Encryption(WideView password);
// The 54-byte FILEPASS body: type 1, version 1.1, salt, verifier, hash.
std::string FilePassBody(const TBIFF8Encryption& encryption);

// The digest that opens a file with this FILEPASS body: the password given
// (possibly empty) is tried first, then the default password. Raises
// Exception "Error: data is protected, and this encryption type not
// supported." for another encryption type (or a body too short to hold the
// RC4 header), "Error: strong encryption not supported." for the CryptoAPI
// form (minor version other than 1), and "Error: file is protected, and
// password is invalid!" when neither password opens the file.
TMD5Digest OpenBIFF8FilePass(std::string_view body, WideView password);

// The 16-bit verifier of a sheet or workbook password (8-bit characters).
// Raises Exception "Sheet protection password must have 0-15 characters."
// for a longer password.
std::uint16_t SheetPasswordHash(std::string_view password);

}  // namespace cv7
