/*
 * Enciphers and deciphers text files with AES-256-GCM under one key held in memory. A file is FF
 * FE, a mark of UTF-16 units (prefix, nonce in hex digits, zero units), the ciphertext and the
 * tag; what comes ahead of the ciphertext is authenticated with it. SetTextDecipherKey has to come
 * first, as both directions refuse without a key. Deciphering runs from DecipherTextFile through
 * DecipherText to StagedIsIt, which decrypts in place and wipes the text when the tag does not
 * match. Enciphering runs from EncipherTextFile, which draws the nonce, to EncipherTextBytes.
 */
#include "suite/general/enciphered_texts.h"

#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/safe_file.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {
namespace {

// Less the terminating zero that sizeof counts.
constexpr std::size_t kPrefixUnits = sizeof(kEncipheredMarkPrefix) - 1;
constexpr std::size_t kNonceDigits = 2 * kEncipheredNonceBytes;
static_assert(kPrefixUnits + kNonceDigits < kEncipheredMarkUnits,
              "the mark must end with at least one zero unit");
static_assert(kEncipheredMarkOffset + kEncipheredMarkBytes == kEncipheredTextOffset);
static_assert(GCM_DIGEST_SIZE == kEncipheredTagBytes && GCM_IV_SIZE == kEncipheredNonceBytes);

void Wipe(void* data, std::size_t size) {
  // explicit_bzero is not optimised away, as a memset of memory about to be freed can be.
  if (size > 0) explicit_bzero(data, size);
}

void WipeVector(std::vector<std::uint8_t>& bytes) {
  Wipe(bytes.data(), bytes.size());
  bytes.clear();
}

// The key lives here and nowhere else; copies made for one operation are
// wiped when the operation ends.
struct KeyStore {
  std::mutex mutex;
  std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
  bool set = false;
};

KeyStore& Keys() {
  static KeyStore store;
  return store;
}

// A cipher context keyed with the current key; the key schedule is wiped
// when the context goes away.
class KeyedContext {
 public:
  // Takes the key into the context under the lock. From then on the context does not need the
  // store, so an operation under way goes on with its key even if the key is changed or cleared.
  // Without a key Ok() is false and Get() must not be used for ciphering.
  KeyedContext() {
    KeyStore& store = Keys();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.set) return;
    gcm_aes256_set_key(&ctx_, store.key.data());
    ok_ = true;
  }
  ~KeyedContext() { Wipe(&ctx_, sizeof ctx_); }
  KeyedContext(const KeyedContext&) = delete;
  KeyedContext& operator=(const KeyedContext&) = delete;

  bool Ok() const { return ok_; }
  gcm_aes256_ctx* Get() { return &ctx_; }

 private:
  gcm_aes256_ctx ctx_{};
  bool ok_ = false;
};

// Upper-case digits give -1 too: AppendMark writes lower-case ones.
int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint16_t UnitAt(std::span<const std::uint8_t> bytes, std::size_t unit) {
  return static_cast<std::uint16_t>(bytes[2 * unit] | (bytes[2 * unit + 1] << 8));
}

// The nonce written in a mark; false when the mark is not ours.
bool NonceFromMark(std::span<const std::uint8_t> mark,
                   std::array<std::uint8_t, kEncipheredNonceBytes>& nonce) {
  if (mark.size() < kEncipheredMarkBytes) return false;
  for (std::size_t i = 0; i < kPrefixUnits; ++i) {
    if (UnitAt(mark, i) != static_cast<std::uint8_t>(kEncipheredMarkPrefix[i])) return false;
  }
  for (std::size_t i = 0; i < kNonceDigits; ++i) {
    std::uint16_t unit = UnitAt(mark, kPrefixUnits + i);
    // Tested before narrowing to a byte: the unit 0x0161 would otherwise pass as 0x61, the digit
    // 'a'.
    int value = unit < 0x80 ? HexValue(static_cast<std::uint8_t>(unit)) : -1;
    if (value < 0) return false;
    // High half first: '3' then 'f' gives 0x30, then 0x3F.
    if (i % 2 == 0) {
      nonce[i / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      nonce[i / 2] |= static_cast<std::uint8_t>(value);
    }
  }
  for (std::size_t i = kPrefixUnits + kNonceDigits; i < kEncipheredMarkUnits; ++i) {
    if (UnitAt(mark, i) != 0) return false;
  }
  return true;
}

void AppendMark(std::vector<std::uint8_t>& out,
                std::span<const std::uint8_t, kEncipheredNonceBytes> nonce) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // An ASCII character and a zero byte make one little-endian UTF-16 unit, the form UnitAt reads
  // back.
  auto unit = [&](char c) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  };
  for (std::size_t i = 0; i < kPrefixUnits; ++i) unit(kEncipheredMarkPrefix[i]);
  for (std::uint8_t b : nonce) {
    unit(kDigits[b >> 4]);
    unit(kDigits[b & 15]);
  }
  for (std::size_t i = kPrefixUnits + kNonceDigits; i < kEncipheredMarkUnits; ++i) unit('\0');
}

bool RandomNonce(std::array<std::uint8_t, kEncipheredNonceBytes>& nonce) {
  std::size_t filled = 0;
  while (filled < nonce.size()) {
    // getrandom may give fewer bytes than asked for or be interrupted by a signal, so the loop
    // asks for the rest.
    ssize_t got = getrandom(nonce.data() + filled, nonce.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

void SetTextDecipherKey(std::span<const std::uint8_t, kTextDecipherKeyBytes> key) {
  KeyStore& store = Keys();
  std::lock_guard<std::mutex> lock(store.mutex);
  std::copy(key.begin(), key.end(), store.key.begin());
  store.set = true;
}

void ClearTextDecipherKey() {
  KeyStore& store = Keys();
  std::lock_guard<std::mutex> lock(store.mutex);
  Wipe(store.key.data(), store.key.size());
  store.set = false;
}

bool HasTextDecipherKey() {
  KeyStore& store = Keys();
  // The key can be cleared right after this returns; KeyedContext looks again for itself.
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.set;
}

bool IsEncipheredTextHeader(std::span<const std::uint8_t> mark) {
  std::array<std::uint8_t, kEncipheredNonceBytes> nonce{};
  return NonceFromMark(mark, nonce);
}

bool IsEncipheredTextFile(std::span<const std::uint8_t> file_bytes) {
  // The size is tested first, since the byte reads and subspan need it.
  return file_bytes.size() >= kEncipheredMinFileBytes && file_bytes[0] == 0xFF &&
         file_bytes[1] == 0xFE &&
         IsEncipheredTextHeader(file_bytes.subspan(kEncipheredMarkOffset, kEncipheredMarkBytes));
}

WideString EncipheredTextMarkText(std::span<const std::uint8_t> mark) {
  WideString text;
  std::size_t units = std::min(mark.size(), kEncipheredMarkBytes) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t unit = UnitAt(mark, i);
    if (unit == 0 || unit == 0xFFFF) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

// Deciphers in place. On success the text begins at kEncipheredTextOffset and is plain_size bytes
// long; on refusal plain_size is 0 and everything from that offset on is wiped, even if the bytes
// were no enciphered text at all, so callers must pass a buffer they can lose.
bool StagedIsIt(std::span<std::uint8_t> file_bytes, std::size_t& plain_size) {
  plain_size = 0;
  const std::size_t size = file_bytes.size();
  auto refuse = [&] {
    if (size > kEncipheredTextOffset) {
      Wipe(file_bytes.data() + kEncipheredTextOffset, size - kEncipheredTextOffset);
    }
    return false;
  };
  if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(kEncipheredMaxFileBytes)) {
    return refuse();
  }
  std::array<std::uint8_t, kEncipheredNonceBytes> nonce{};
  if (size < kEncipheredMinFileBytes || file_bytes[0] != 0xFF || file_bytes[1] != 0xFE ||
      !NonceFromMark(file_bytes.subspan(kEncipheredMarkOffset, kEncipheredMarkBytes), nonce)) {
    return refuse();
  }
  KeyedContext ctx;
  if (!ctx.Ok()) return refuse();
  const std::size_t text_size = size - kEncipheredMinFileBytes;
  std::uint8_t* text = file_bytes.data() + kEncipheredTextOffset;
  std::array<std::uint8_t, kEncipheredTagBytes> tag{};
  // GCM needs this order: nonce, then the header as associated data, then the text, then the tag.
  gcm_aes256_set_iv(ctx.Get(), nonce.size(), nonce.data());
  gcm_aes256_update(ctx.Get(), kEncipheredTextOffset, file_bytes.data());
  gcm_aes256_decrypt(ctx.Get(), text_size, text, text);
  gcm_aes256_digest(ctx.Get(), tag.size(), tag.data());
  // The text is already decrypted here but must not be used until the tag matches. memeql_sec
  // takes the same time wherever the bytes differ.
  const bool authentic = memeql_sec(tag.data(), text + text_size, tag.size()) != 0;
  if (!authentic) return refuse();
  Wipe(text + text_size, kEncipheredTagBytes);
  plain_size = text_size;
  return true;
}

bool DecipherText(std::span<const std::uint8_t> file_bytes, std::vector<std::uint8_t>& plain) {
  WipeVector(plain);
  // Sorts out other files before the copy is made.
  if (static_cast<std::uint64_t>(file_bytes.size()) >
          static_cast<std::uint64_t>(kEncipheredMaxFileBytes) ||
      !IsEncipheredTextFile(file_bytes) || !HasTextDecipherKey()) {
    return false;
  }
  // StagedIsIt overwrites its input and file_bytes is const, so it gets a copy, wiped on both ways
  // out.
  std::vector<std::uint8_t> work(file_bytes.begin(), file_bytes.end());
  std::size_t plain_size = 0;
  if (!StagedIsIt(work, plain_size)) {
    WipeVector(work);
    return false;
  }
  plain.assign(work.begin() + kEncipheredTextOffset,
               work.begin() + static_cast<std::ptrdiff_t>(kEncipheredTextOffset + plain_size));
  WipeVector(work);
  return true;
}

bool DecipherTextFile(const std::filesystem::path& file, std::vector<std::uint8_t>& plain) {
  WipeVector(plain);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, kEncipheredMaxFileBytes)) {
    AddToLogFile("Could not read enciphered text " + file.string());
    return false;
  }
  bool ok = DecipherText(bytes, plain);
  if (!ok) AddToLogFile("Could not decipher " + file.string());
  return ok;
}

// The caller must give a nonce not used before with this key: repeating one under the same key
// breaks GCM's protection of both texts.
bool EncipherTextBytes(std::span<const std::uint8_t> plain,
                       std::span<const std::uint8_t, kEncipheredNonceBytes> nonce,
                       std::vector<std::uint8_t>& file_bytes) {
  WipeVector(file_bytes);
  // Subtracting on the limit's side avoids an overflow in the sum, and keeps the file within what
  // StagedIsIt accepts.
  if (static_cast<std::uint64_t>(plain.size()) >
      static_cast<std::uint64_t>(kEncipheredMaxFileBytes) - kEncipheredMinFileBytes) {
    return false;
  }
  KeyedContext ctx;
  if (!ctx.Ok()) return false;
  // Reserved in full so that no reallocation leaves a copy of the plain text behind in freed
  // memory.
  file_bytes.reserve(plain.size() + kEncipheredMinFileBytes);
  file_bytes.push_back(0xFF);
  file_bytes.push_back(0xFE);
  AppendMark(file_bytes, nonce);
  file_bytes.insert(file_bytes.end(), plain.begin(), plain.end());
  file_bytes.resize(file_bytes.size() + kEncipheredTagBytes);
  std::uint8_t* text = file_bytes.data() + kEncipheredTextOffset;
  gcm_aes256_set_iv(ctx.Get(), nonce.size(), nonce.data());
  // Covers FF FE and the mark, so a change to either makes the tag check fail.
  gcm_aes256_update(ctx.Get(), kEncipheredTextOffset, file_bytes.data());
  gcm_aes256_encrypt(ctx.Get(), plain.size(), text, text);
  gcm_aes256_digest(ctx.Get(), kEncipheredTagBytes, text + plain.size());
  return true;
}

bool EncipherTextFile(const std::filesystem::path& plain_file,
                      const std::filesystem::path& target) {
  if (!HasTextDecipherKey()) return false;
  std::vector<std::uint8_t> plain;
  if (!ReadWholeFile(
          plain_file, plain,
          kEncipheredMaxFileBytes - static_cast<std::int64_t>(kEncipheredMinFileBytes))) {
    AddToLogFile("Could not read the text to encipher " + plain_file.string());
    return false;
  }
  std::array<std::uint8_t, kEncipheredNonceBytes> nonce{};
  std::vector<std::uint8_t> file_bytes;
  bool ok = RandomNonce(nonce) && EncipherTextBytes(plain, nonce, file_bytes);
  // The plain text is no longer needed, whether or not enciphering worked.
  WipeVector(plain);
  if (ok) ok = ReplaceFileContents(target, file_bytes);
  if (!ok) AddToLogFile("Could not write the enciphered text " + target.string());
  return ok;
}

}  // namespace cv7
