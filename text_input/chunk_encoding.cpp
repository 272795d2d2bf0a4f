#include "text_input/chunk_encoding.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/unicode.h"

namespace cv7 {

namespace {

// Of the byte pairs in [bytes, bytes + n) (n even): those that read as a
// Latin-1 unit little-endian (second byte zero, first not) into le, and
// big-endian into be.
void CountLatin1Units(const std::uint8_t* bytes, std::size_t n, std::size_t& le, std::size_t& be) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each 16-bit lane is one pair, first byte low.
  // A lane's count stays below 65,536 (at most 64 KiB are looked at).
  const __m128i zero = _mm_setzero_si128(), low_byte = _mm_set1_epi16(0x00FF), one = _mm_set1_epi16(1);
  __m128i le_lanes = zero, be_lanes = zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i z = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), zero);
    const __m128i first_zero = _mm_and_si128(z, low_byte);
    const __m128i second_zero = _mm_srli_epi16(z, 8);
    le_lanes = _mm_add_epi16(le_lanes, _mm_and_si128(_mm_andnot_si128(first_zero, second_zero), one));
    be_lanes = _mm_add_epi16(be_lanes, _mm_and_si128(_mm_andnot_si128(second_zero, first_zero), one));
  }
  alignas(16) std::uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), le_lanes);
  for (const std::uint16_t c : lanes) le += c;
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), be_lanes);
  for (const std::uint16_t c : lanes) be += c;
#endif
  for (; i < n; i += 2) {
    const std::uint8_t a = bytes[i], b = bytes[i + 1];
    if (b == 0 && a != 0) ++le;
    if (a == 0 && b != 0) ++be;
  }
}

}  // namespace

bool LooksLikeUTF16(const std::uint8_t* bytes, std::size_t n, bool& big_endian) {
  big_endian = false;
  n = std::min<std::size_t>(n, 64 * 1024) & ~std::size_t{1};
  if (n < 6) return false;
  const std::size_t units = n / 2;
  std::size_t le = 0, be = 0;  // units that read as Latin-1 in each order
  // In steps, so that a text neither order can still reach is left early
  // (a single-byte text after 40% of what is looked at).
  constexpr std::size_t kStep = 4096;
  for (std::size_t at = 0; at < n; at += kStep) {
    CountLatin1Units(bytes + at, std::min(kStep, n - at), le, be);
    const std::size_t left = (n - std::min(n, at + kStep)) / 2;
    if ((le + left) * 10 < units * 6 && (be + left) * 10 < units * 6) return false;
  }
  if (le * 10 >= units * 6 && be * 10 < units) return true;
  if (be * 10 >= units * 6 && le * 10 < units) {
    big_endian = true;
    return true;
  }
  return false;
}

std::size_t Utf8CompleteLength(const std::uint8_t* bytes, std::size_t n) {
  // Look back over at most three continuation bytes for the lead byte of
  // the last sequence.
  std::size_t i = n;
  std::size_t back = 0;
  while (i > 0 && back < 4) {
    const std::uint8_t b = bytes[i - 1];
    if ((b & 0xC0) != 0x80) {
      std::size_t need = 1;
      if (b >= 0xF0 && b <= 0xF4)
        need = 4;
      else if (b >= 0xE0)
        need = 3;
      else if (b >= 0xC2 && b <= 0xDF)
        need = 2;
      if (need > 1 && back + 1 < need) return i - 1;  // incomplete: cut before its lead
      return n;
    }
    --i;
    ++back;
  }
  return n;
}

namespace {

// The kept length when the chunk is cut d characters from its end (d = 1:
// the last character goes), staying outside UTF-8 sequences and surrogate
// pairs.
std::size_t CutOneCharacter(const void* text, std::size_t n, bool utf16, bool utf8) {
  if (n == 0) return 0;
  if (utf16) {
    const auto* u = static_cast<const char16_t*>(text);
    std::size_t p = n - 1;
    if (p > 0 && IsLowSurrogate(u[p]) && IsHighSurrogate(u[p - 1])) --p;
    return p;
  }
  const auto* b = static_cast<const std::uint8_t*>(text);
  std::size_t p = n - 1;
  if (utf8) {
    std::size_t steps = 0;
    while (p > 0 && (b[p] & 0xC0) == 0x80 && steps < 3) {
      --p;
      ++steps;
    }
  }
  return p;
}

// The kept length of an uncut chunk: only an unfinished character goes.
std::size_t KeepWhole(const void* text, std::size_t n, bool utf16, bool utf8) {
  if (utf16) {
    const auto* u = static_cast<const char16_t*>(text);
    return (n > 0 && IsHighSurrogate(u[n - 1])) ? n - 1 : n;
  }
  if (utf8) return Utf8CompleteLength(static_cast<const std::uint8_t*>(text), n);
  return n;
}

}  // namespace

// Blocks end between sequences, so the result equals a conversion of the
// whole.
void DecodeUtf8Into(std::string_view bytes, WideString& out) {
  out.clear();
  out.reserve(bytes.size());
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = std::min(bytes.size(), i + kBlock);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    bool ascii = true;
    for (std::size_t j = i; j < end; ++j) ascii = ascii && b[j] < 0x80;
    if (ascii) {
      out.append(b + i, b + end);  // each byte widens to itself
    } else {
      if (end < bytes.size()) {
        const std::size_t keep = Utf8CompleteLength(b + i, end - i);
        if (keep > 0) end = i + keep;
      }
      out += Utf8ToUtf16(bytes.substr(i, end - i));
    }
    i = end;
  }
}

std::size_t ChunkCutPosition(const void* text, std::size_t n, bool utf16, bool utf8) {
  for (const unsigned limit : {31u, 32u}) {
    std::size_t distance = 0;
    std::size_t i = n;
    while (i > 0) {
      --i;
      unsigned c;
      if (utf16) {
        c = static_cast<const char16_t*>(text)[i];
        if (IsLowSurrogate(static_cast<char16_t>(c)) && i > 0 &&
            IsHighSurrogate(static_cast<const char16_t*>(text)[i - 1]))
          --i;  // one character
      } else {
        c = static_cast<const std::uint8_t*>(text)[i];
        if (utf8 && (c & 0xC0) == 0x80) continue;  // inside a sequence
      }
      ++distance;
      if (distance > static_cast<std::size_t>(kBoundarySearchChars)) break;
      if (c <= limit) {
        if (distance == static_cast<std::size_t>(kBoundarySearchChars) || i == 0)
          return KeepWhole(text, n, utf16, utf8);
        return i;
      }
    }
  }
  return CutOneCharacter(text, n, utf16, utf8);
}

bool StartsWithHTMLTag(const char16_t* text, std::size_t n) {
  if (n < 6 || text[0] != u'<' || text[5] != u'>') return false;
  static constexpr char16_t kTag[] = u"HTML";
  for (int i = 0; i < 4; ++i) {
    char16_t c = text[1 + i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != kTag[i]) return false;
  }
  return true;
}

bool StartsWithHTMLTagA(const std::uint8_t* bytes, std::size_t n) {
  if (n < 6) return false;
  char16_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = bytes[i];
  return StartsWithHTMLTag(w, 6);
}

// --- the UTF-8 verdict -------------------------------------------------------------------------

namespace {

// The first byte above 0x7F, or n. Whole texts pass through here before
// they are read, so blocks of 64 bytes are tested at once.
std::size_t FirstNonAscii(const std::uint8_t* bytes, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    const auto* p = reinterpret_cast<const __m128i*>(bytes + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  for (; i < n; ++i)
    if (bytes[i] >= 0x80) return i;
  return n;
}

// The length of the UTF-8 sequence a lead byte begins (1 for a byte that
// cannot begin one: the check that follows rejects it).
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

bool TUtf8Verdict::Add(const std::uint8_t* bytes, std::size_t n) {
  if (!valid_) return false;
  std::size_t i = 0;
  if (carry_n_ > 0) {
    const std::size_t need = SequenceLength(carry_[0]);
    while (carry_n_ < need && i < n) carry_[carry_n_++] = bytes[i++];
    if (carry_n_ < need) return true;
    valid_ = IsValidUtf8(std::string_view(reinterpret_cast<const char*>(carry_.data()), carry_n_));
    carry_n_ = 0;
    if (!valid_) return false;
  }
  const std::uint8_t* rest = bytes + i;
  const std::size_t m = n - i;
  const std::size_t first = FirstNonAscii(rest, m);
  if (first == m) return true;
  non_ascii_ = true;
  const std::size_t keep = Utf8CompleteLength(rest, m);
  if (keep < first) {
    // Cannot happen for a well-formed prefix; the check below rejects it.
    valid_ = false;
    return false;
  }
  valid_ = IsValidUtf8(std::string_view(reinterpret_cast<const char*>(rest) + first, keep - first));
  if (!valid_) return false;
  carry_n_ = m - keep;  // at most three bytes of a sequence begun at the end
  std::memcpy(carry_.data(), rest + keep, carry_n_);
  return true;
}

// --- binary data ---------------------------------------------------------------------------------

bool LooksLikeBinaryData(const std::uint8_t* bytes, std::size_t n) {
  n = std::min(n, kBinaryCheckBytes);
  if (n == 0) return false;
  if (std::memchr(bytes, 0, n) != nullptr) return true;
  std::size_t controls = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x20 && (b < 9 || b > 13) && b != 26 && b != 27) ++controls;
  }
  return controls * 10 > n;
}

}  // namespace cv7
