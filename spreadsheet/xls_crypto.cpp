/*
 * Derives RC4 keys from a password and a salt, checks and makes the verifier fields that tell
 * whether a password is right, and computes the 16-bit hash of sheet passwords.
 * BIFF8PasswordDigest turns password and salt into a digest, and MakeRC4BlockKey turns that digest
 * and a block number into a cipher state. Opening goes from OpenBIFF8FilePass through
 * CheckBIFF8Password, which hands back the digest that RC4CryptBlock needs. The verifier and its
 * hash share one key stream, so they must be processed in that order.
 */
#include "spreadsheet/xls_crypto.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace cv7 {

namespace {

// explicit_bzero is not optimized away when the buffer is never read again, as a plain memset may
// be.
void Wipe(void* data, std::size_t size) { explicit_bzero(data, size); }

// Wipes a buffer of secret bytes when it goes out of scope.
template <typename T>
struct TWipeOnExit {
  // Declared after the buffer it refers to, so it is destroyed first, while the buffer still
  // exists. T must hold its bytes inline: sizeof of a vector would cover only its handle.
  T& buffer;
  ~TWipeOnExit() { Wipe(&buffer, sizeof(T)); }
};

void FillRandom(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from done until the buffer is full.
    const ssize_t got = getrandom(out + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Exception("No random bytes for the encryption salt");
    }
    done += static_cast<std::size_t>(got);
  }
}

// The verifier hash is the MD5 of the deciphered verifier.
TMD5Digest VerifierHash(const std::array<std::uint8_t, 16>& verifier) {
  return MD5Digest(verifier.data(), verifier.size());
}

}  // namespace

TMD5Digest::~TMD5Digest() { Wipe(Bytes.data(), Bytes.size()); }

TMD5Digest MD5Digest(const void* data, std::size_t size) {
  md5_ctx ctx;
  TWipeOnExit<md5_ctx> wipe{ctx};
  md5_init(&ctx);
  md5_update(&ctx, size, static_cast<const std::uint8_t*>(data));
  TMD5Digest digest;
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest.Bytes.data());
  return digest;
}

// The state lives on the heap because the header only forward-declares arcfour_ctx.
TRC4Key::TRC4Key(const std::uint8_t* key, std::size_t key_size) : ctx_(new arcfour_ctx) {
  arcfour_set_key(ctx_, key_size, key);
}

TRC4Key::~TRC4Key() {
  if (ctx_ == nullptr) return;
  Wipe(ctx_, sizeof(arcfour_ctx));
  delete ctx_;
}

// Clearing the other pointer keeps its destructor from wiping and freeing the state a second time.
// The moved-from key must not be used for Crypt.
TRC4Key::TRC4Key(TRC4Key&& other) noexcept : ctx_(other.ctx_) { other.ctx_ = nullptr; }

void TRC4Key::Crypt(std::uint8_t* data, std::size_t size) { arcfour_crypt(ctx_, size, data, data); }

TMD5Digest BIFF8PasswordDigest(WideView password, const std::array<std::uint8_t, 16>& salt) {
  if (password.size() > 15) throw Exception("File protection password must have 0-15 characters.");
  std::array<std::uint8_t, 30> utf16{};
  TWipeOnExit<decltype(utf16)> wipe_utf16{utf16};
  for (std::size_t i = 0; i < password.size(); ++i) {
    utf16[2 * i] = static_cast<std::uint8_t>(password[i] & 0xFF);
    utf16[2 * i + 1] = static_cast<std::uint8_t>(password[i] >> 8);
  }
  const TMD5Digest h0 = MD5Digest(utf16.data(), 2 * password.size());
  // Sixteen repeats of 21 bytes, the first 5 bytes of h0 and then the 16 salt bytes, make 336.
  // Repeat 1, for example, puts the hash bytes at 21..25 and the salt at 26..41.
  std::array<std::uint8_t, 336> repeated{};
  TWipeOnExit<decltype(repeated)> wipe_repeated{repeated};
  for (std::size_t r = 0; r < 16; ++r) {
    std::copy_n(h0.Bytes.begin(), 5, repeated.begin() + static_cast<std::ptrdiff_t>(21 * r));
    std::copy(salt.begin(), salt.end(), repeated.begin() + static_cast<std::ptrdiff_t>(21 * r + 5));
  }
  return MD5Digest(repeated.data(), repeated.size());
}

TRC4Key MakeRC4BlockKey(std::uint32_t block, const TMD5Digest& h1) {
  std::array<std::uint8_t, 9> material{};
  TWipeOnExit<decltype(material)> wipe_material{material};
  std::copy_n(h1.Bytes.begin(), 5, material.begin());
  // The block number follows the 5 digest bytes in little-endian order: block 0x0102 gives 02 01
  // 00 00.
  for (int i = 0; i < 4; ++i) material[static_cast<std::size_t>(5 + i)] = static_cast<std::uint8_t>(block >> (8 * i));
  const TMD5Digest key = MD5Digest(material.data(), material.size());
  return TRC4Key(key.Bytes.data(), key.Bytes.size());
}

void RC4CryptBlock(const std::uint8_t* source, std::uint8_t* target, std::uint32_t block, const TMD5Digest& h1) {
  // A new key schedule for each call restarts the key stream, so blocks can be processed in any
  // order. Source and target must both hold a full 1024 bytes.
  TRC4Key key = MakeRC4BlockKey(block, h1);
  std::copy_n(source, kRC4BlockSize, target);
  key.Crypt(target, kRC4BlockSize);
}

bool CheckBIFF8Password(WideView password, const std::array<std::uint8_t, 16>& salt,
                        const std::array<std::uint8_t, 16>& encrypted_verifier,
                        const std::array<std::uint8_t, 16>& encrypted_verifier_hash, TMD5Digest& h1) {
  const TMD5Digest digest = BIFF8PasswordDigest(password, salt);
  TRC4Key key = MakeRC4BlockKey(0, digest);
  std::array<std::uint8_t, 16> verifier = encrypted_verifier;
  TWipeOnExit<decltype(verifier)> wipe_verifier{verifier};
  key.Crypt(verifier.data(), verifier.size());
  TMD5Digest hash;
  hash.Bytes = encrypted_verifier_hash;
  // Continues the key stream at byte 16, where the verifier ended; a fresh key here would give a
  // wrong hash.
  key.Crypt(hash.Bytes.data(), hash.Bytes.size());
  if (!(VerifierHash(verifier) == hash)) return false;
  // h1 is written only on success, so a failed try leaves the caller's digest as it was.
  h1 = digest;
  return true;
}

TBIFF8Encryption MakeBIFF8Encryption(WideView password) {
  if (password.size() > 15) throw Exception("File protection password must have 0-15 characters.");
  TBIFF8Encryption e;
  FillRandom(e.Salt.data(), e.Salt.size());
  e.EncryptedVerifier = e.Salt;
  e.Digest = BIFF8PasswordDigest(password, e.Salt);
  TRC4Key key = MakeRC4BlockKey(0, e.Digest);
  std::array<std::uint8_t, 16> verifier = e.Salt;
  TWipeOnExit<decltype(verifier)> wipe_verifier{verifier};
  // RC4 is its own inverse, so this gives the plain verifier that CheckBIFF8Password will recover.
  // Its hash is then enciphered with the bytes of the stream that follow.
  key.Crypt(verifier.data(), verifier.size());
  const TMD5Digest hash = VerifierHash(verifier);
  e.EncryptedVerifierHash = hash.Bytes;
  key.Crypt(e.EncryptedVerifierHash.data(), e.EncryptedVerifierHash.size());
  return e;
}

std::string FilePassBody(const TBIFF8Encryption& encryption) {
  // Three little-endian words of 1, spelled as characters because a string literal would end at
  // the first zero byte. With three 16-byte fields the body comes to 54 bytes.
  std::string body = {'\1', '\0', '\1', '\0', '\1', '\0'};
  for (const auto* field : {&encryption.Salt, &encryption.EncryptedVerifier, &encryption.EncryptedVerifierHash})
    body.append(reinterpret_cast<const char*>(field->data()), field->size());
  return body;
}

TMD5Digest OpenBIFF8FilePass(std::string_view body, WideView password) {
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(body[at]) |
                                 (static_cast<unsigned char>(body[at + 1]) << 8));
  };
  // Each size check comes before the reads that depend on it: 2 bytes for word(0), 6 for word(4),
  // and 54 for the fields at 6, 22 and 38.
  if (body.size() < 2 || word(0) != 1)
    throw Exception("Error: data is protected, and this encryption type not supported.");
  if (body.size() < 6) throw Exception("Error: data is protected, and this encryption type not supported.");
  if (word(4) != 1) throw Exception("Error: strong encryption not supported.");
  if (body.size() < kFilePassSize) throw Exception("Error: data is protected, and this encryption type not supported.");
  std::array<std::uint8_t, 16> salt{}, verifier{}, verifier_hash{};
  std::copy_n(body.begin() + 6, 16, salt.begin());
  std::copy_n(body.begin() + 22, 16, verifier.begin());
  std::copy_n(body.begin() + 38, 16, verifier_hash.begin());
  TMD5Digest h1;
  // The length test skips a password that CheckBIFF8Password would raise for, so the default
  // password still gets its turn.
  if (password.size() <= 15 && CheckBIFF8Password(password, salt, verifier, verifier_hash, h1)) return h1;
  if (CheckBIFF8Password(kBIFF8DefaultPassword, salt, verifier, verifier_hash, h1)) return h1;
  throw Exception("Error: file is protected, and password is invalid!");
}

std::uint16_t SheetPasswordHash(std::string_view password) {
  if (password.size() > 15) throw Exception("Sheet protection password must have 0-15 characters.");
  std::uint32_t h = 0;
  for (std::size_t k = 0; k < password.size(); ++k) {
    const std::uint32_t c = static_cast<unsigned char>(password[k]);
    const unsigned i = static_cast<unsigned>(k + 1);
    // Rotates the character left by its 1-based position within 15 bits. The limit of 15
    // characters keeps the shift 15 - i from going negative. For "a" (0x61), h becomes 0xC2, and
    // the result is 0xC2 ^ 1 ^ 0xCE4B = 0xCE88.
    h ^= ((c << i) & 0x7FFF) | (c >> (15 - i));
  }
  return static_cast<std::uint16_t>(h ^ password.size() ^ 0xCE4B);
}

}  // namespace cv7
