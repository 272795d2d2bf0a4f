// Scanning arrays of character kinds (one 16-bit set of kind bits per
// character, as the reading pipeline makes them) for the first kind that
// leaves a run: eight kinds at a time where SSE2 is there. The engines that
// walk every character of a text (the search engine, the tokeniser) spend
// most of their time here.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cv7 {

// The first position from i on (n at most) whose kind, masked, is not
// value.
inline std::int32_t SkipKinds(const std::uint16_t* kinds, std::int32_t i, std::int32_t n, std::uint16_t mask,
                              std::uint16_t value) {
#if defined(__SSE2__)
  const __m128i vmask = _mm_set1_epi16(static_cast<short>(mask));
  const __m128i vvalue = _mm_set1_epi16(static_cast<short>(value));
  for (; i + 8 <= n; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds + i));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, vmask), vvalue)));
    if (same != 0xFFFFu) return i + (std::countr_one(same) >> 1);
  }
#endif
  while (i < n && (kinds[i] & mask) == value) ++i;
  return i;
}

}  // namespace cv7
