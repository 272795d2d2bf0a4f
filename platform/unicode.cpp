/*
 * Converts between UTF-8 and UTF-16, checks both, composes text to NFC through ICU, and cuts,
 * splits and byte-swaps wide text. Utf8ToUtf16 and IsValidUtf8 both rely on DecodeUtf8, so they
 * agree on what is ill-formed: the first replaces it and goes on, the second stops there.
 * NormalizeNFC works through its input in pieces and falls back to the original text of a piece
 * that ICU cannot handle. The only state kept between calls is the normaliser pointer that Nfc
 * fetches once.
 */
#include "platform/unicode.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>


namespace cv7 {

namespace {

constexpr bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence starting at bytes[i]. On success stores the
// code point and returns the sequence length; on failure returns the number
// of bytes forming the maximal ill-formed subpart (at least 1) and stores -1.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, long& cp) {
  const std::size_t n = bytes.size();
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  cp = -1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need;
  // Four lead bytes narrow this range. After E0 a byte below A0, or after F0 one below 90, would
  // make an overlong form, so E0 80 fails at once and only E0 is consumed.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first trail byte
  long value;
  // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch with stray
  // trail bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    // On failure k counts the bytes accepted so far and leaves out the offending one, which the
    // caller then decodes afresh: E2 82 41 returns 2 and gives one U+FFFD, then "A".
    if (i + k >= n) return k;
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (k == 1 ? (b < lo || b > hi) : !IsTrail(b)) return k;
    // Each trail byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, and k ends at 3, the
    // full length.
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return k;
}

void AppendCodePoint(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The 20 bits left are split ten and ten: U+1F600 leaves 0xF600, which gives D83D and DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Expects a code point that is no surrogate, since it does not check; Utf16ToUtf8 replaces
// unpaired ones before calling. U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ICU owns the instance, so it must not be closed. A failure is remembered too: the pointer then
// stays null and NormalizeNFC returns its input as it is.
const UNormalizer2* Nfc() {
  static const UNormalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return instance;
}

// ICU counts in int32_t; longer texts are normalised in pieces cut where a
// piece can start without interacting with what precedes it.
constexpr std::size_t kNormalizeChunk = std::size_t(1) << 26;

// Appends to out only on success, so that after false the caller can append the original piece
// without duplicating anything.
bool NormalizePiece(const UNormalizer2* nfc, WideView piece, WideString& out) {
  const auto len = static_cast<int32_t>(piece.size());
  UErrorCode status = U_ZERO_ERROR;
  // A span shorter than the piece only means that some character may need work; the whole piece is
  // then normalised.
  const int32_t yes = unorm2_spanQuickCheckYes(nfc, reinterpret_cast<const UChar*>(piece.data()), len, &status);
  if (U_FAILURE(status)) return false;
  if (yes == len) {
    out.append(piece);
    return true;
  }
  // Normalising may grow the text (at most 3x for NFC); try twice the size
  // first and once more with the exact size ICU asks for.
  WideString buf(std::size_t(len) * 2 + 16, u'\0');
  // With at most 2^26 units in a piece, the doubled buffer still fits int32_t. On overflow ICU
  // returns the length it needs, which sizes the second try.
  int32_t got = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(piece.data()), len,
                                 reinterpret_cast<UChar*>(buf.data()), static_cast<int32_t>(buf.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    buf.assign(std::size_t(got), u'\0');
    got = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(piece.data()), len,
                           reinterpret_cast<UChar*>(buf.data()), got, &status);
  }
  // The exact-size buffer has no room for a terminator; ICU reports that as a warning, which
  // U_FAILURE lets pass.
  if (U_FAILURE(status)) return false;
  out.append(buf.data(), std::size_t(got));
  return true;
}

}  // namespace

WideString Utf8ToUtf16(std::string_view utf8) {
  WideString out;
  // Enough for any input, as a sequence never yields more units than it has bytes.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    long cp;
    const std::size_t used = DecodeUtf8(utf8, i, cp);
    if (cp < 0)
      out.push_back(kReplacementChar);
    else
      AppendCodePoint(out, static_cast<char32_t>(cp));
    i += used;
  }
  return out;
}

std::string Utf16ToUtf8(WideView text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (!IsSurrogate(c)) {
      AppendUtf8(out, c);
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, CombineSurrogates(c, text[i + 1]));
      ++i;
    } else {
      AppendUtf8(out, kReplacementChar);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    long cp;
    i += DecodeUtf8(bytes, i, cp);
    if (cp < 0) return false;
  }
  return true;
}

bool IsValidUtf16(WideView text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!IsSurrogate(c)) continue;
    // The size test must come before text[i + 1] is read, as a high surrogate may be the last
    // unit.
    if (IsLowSurrogate(c) || i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) return false;
    ++i;
  }
  return true;
}

WideString WideFromAscii(std::string_view ascii) {
  WideString out(ascii.size(), u'\0');
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    const auto b = static_cast<unsigned char>(ascii[i]);
    out[i] = b < 0x80 ? char16_t(b) : kReplacementChar;
  }
  return out;
}

WideString NormalizeNFC(WideView text) {
  const UNormalizer2* nfc = Nfc();
  if (nfc == nullptr) return WideString(text);
  WideString out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.size();
    if (end - start > kNormalizeChunk) {
      end = start + kNormalizeChunk;
      // Step back to a character that starts a new composition unit.
      std::size_t cut = end;
      // Searches back at most half a chunk, so a piece never becomes empty and the loop advances.
      // If no boundary turns up, the cut stays at the full chunk, moved back by one where it would
      // split a pair.
      while (cut > start + kNormalizeChunk / 2 &&
             (IsLowSurrogate(text[cut]) || !unorm2_hasBoundaryBefore(nfc, text[cut])))
        --cut;
      if (cut > start + kNormalizeChunk / 2) end = cut;
      else if (IsLowSurrogate(text[end])) --end;
    }
    if (!NormalizePiece(nfc, text.substr(start, end - start), out)) out.append(text.substr(start, end - start));
    start = end;
  }
  return out;
}

bool HasCombiningMarks(WideView text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp < 0x0300) continue;  // nothing below U+0300 is a mark
    if (IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      cp = CombineSurrogates(text[i], text[i + 1]);
      ++i;
    }
    // An unpaired surrogate is looked up as itself; its category is Cs, so it does not count as a
    // mark.
    if (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_M_MASK) return true;
  }
  return false;
}

std::size_t WideLength(const char16_t* text) {
  if (text == nullptr) return 0;
  return std::char_traits<char16_t>::length(text);
}

WideView CutAtCodePointBoundary(WideView text, std::size_t max_units) {
  if (text.size() <= max_units) return text;
  std::size_t n = max_units;
  // text[n] is in range because the text is longer than max_units. A pair cut at 1 unit gives an
  // empty view. The result shares the storage of text.
  if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return text.substr(0, n);
}

void SwapUtf16Bytes(char16_t* text, std::size_t count) {
  // The shift is done in int and the cast drops the excess: 0x1234 becomes 0x123400 | 0x12, then
  // 0x3412.
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
}

WideString SwapUtf16Bytes(WideView text) {
  WideString out(text);
  SwapUtf16Bytes(out.data(), out.size());
  return out;
}

std::vector<WideString> SplitLines(WideView text) {
  std::vector<WideString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n' || c == u'\r') {
      lines.emplace_back(text.substr(start, i - start));
      // Skipping the LF makes CR LF one break; "a\r\n\nb" gives "a", "" and "b".
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace cv7
