#include "suite/general/search_engines.h"

#include <algorithm>
#include <bit>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/unicode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CV7_KIND_MAPS_AVX2 1
#else
#define CV7_KIND_MAPS_AVX2 0
#endif
#include "suite/general/useful_classes.h"

namespace cv7 {

namespace {

constexpr Word kStartBits = C1_DIGIT | C1_ALPHA;
// Sentences and paragraphs cover the text: a word outside one opens the
// next. Headings and sections open only at their start markers.
constexpr unsigned kUnitsOpenedByWords = 0x3;

bool IsTagKind(Word k) {
  return (k & kSearchKindTagBit) != 0 && (k & kSearchKindMarkerBit) == 0 && k != kSearchKindBlanked;
}
bool IsMarkerKind(Word k) { return (k & kSearchKindMarkerBit) != 0; }
// A character a token may start with.
bool StartsToken(Word k) {
  if (IsMarkerKind(k)) return false;
  if (IsTagKind(k)) return true;
  return (k & C1_DEFINED) != 0 && (k & kStartBits) != 0 && (k & kSearchKindTagBit) == 0;
}
// A character a token runs on through.
bool ContinuesToken(Word k) {
  if (IsMarkerKind(k)) return false;
  if ((k & kSearchKindTagBit) != 0) return true;  // tag or blanked
  if ((k & C1_DEFINED) == 0) return false;
  return (k & kStartBits) != 0 || k == C1_DEFINED;
}

// Decodes UTF-8 bytes (ill-formed ones as U+FFFD).
void Utf8Into(std::string_view b, WideString& out) {
  out.clear();
  for (std::size_t i = 0; i < b.size();) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    const int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (n < 0 || i + static_cast<std::size_t>(n) >= b.size()) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = c & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(b[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(n) + 1;
  }
}

}  // namespace

bool SearchHitLimitReached(std::int64_t lines, std::int32_t searches_planned, std::int32_t maximum) {
  return lines >= static_cast<std::int64_t>(searches_planned) * static_cast<std::int64_t>(maximum);
}

TSearchAndDoEngine::TSearchAndDoEngine(bool is_unicode, LCID lcid, std::uint16_t code_page)
    : is_unicode_(is_unicode), lcid_(lcid), code_page_(code_page) {}

TSearchAndDoEngine::~TSearchAndDoEngine() = default;

void TSearchAndDoEngine::StartNewText() {
  words_before_chunk_ = 0;
  words_in_chunk_ = 0;
  unit_number_ = {};
  unit_start_word_ = {};
  units_open_ = 0;
  words_seen_ = 0;
  unit_ends_.clear();
}

void TSearchAndDoEngine::OpenUnit(std::size_t unit) {
  ++unit_number_[unit];
  unit_start_word_[unit] = words_seen_;
  units_open_ |= 1u << unit;
}

void TSearchAndDoEngine::CloseUnit(std::size_t unit) {
  if ((units_open_ & (1u << unit)) == 0) return;
  units_open_ &= ~(1u << unit);
  unit_ends_.push_back({static_cast<std::int32_t>(unit), unit_number_[unit], words_seen_ - unit_start_word_[unit]});
}

void TSearchAndDoEngine::OpenUnitsAtWord() {
  for (std::size_t u = 0; u < 2; ++u)
    if ((units_open_ & (1u << u)) == 0) OpenUnit(u);
}

void TSearchAndDoEngine::CloseOpenUnits() {
  unit_ends_.clear();
  for (std::size_t u = 0; u < 4; ++u) CloseUnit(u);
}

// --- the index of the set ------------------------------------------------------------------------

void TSearchAndDoEngine::RebuildIndex() {
  if (items_ == indexed_items_ && items_ != nullptr && items_->Generation() == indexed_generation_) return;
  plain_index_.clear();
  general_items_.clear();
  plain_length_bits_ = 0;
  plain_long_ = false;
  plain_first_units_.reset();
  plain_first_any_ = false;
  indexed_items_ = items_;
  if (items_ == nullptr) return;
  indexed_generation_ = items_->Generation();
  for (std::int32_t i = 0; i < items_->Count(); ++i) {
    const TWordPattern& first = items_->GetPattern(i).words.front();
    if (first.plain && !first.has_tag && !first.any_word) {
      plain_index_[first.folded].push_back(i);
      if (first.folded.empty())
        plain_first_any_ = true;
      else
        plain_first_units_.set(first.folded.front());
      if (first.folded.size() < 64)
        plain_length_bits_ |= std::uint64_t{1} << first.folded.size();
      else
        plain_long_ = true;
    } else {
      general_items_.push_back(i);
    }
  }
}

// --- tokens ---------------------------------------------------------------------------------------

namespace {

// Kinds the gap before a token is passed over, and those a token runs on
// through eight at a time, as bit maps of 64 positions a word.
constexpr Word kMatters = kSearchKindMarkerBit | kSearchKindTagBit | C1_DIGIT | C1_ALPHA;
constexpr Word kLetterBits = kMatters | C1_DEFINED;
constexpr Word kPlainLetter = C1_ALPHA | C1_DEFINED;

// The four maps of the blocks from block first on, in one pass over the
// kinds. matters: bit p set when kinds[p] has a bit of kMatters (or p >= n);
// not_plain: when kinds[p] & kLetterBits is not kPlainLetter (or p >= n);
// word: the characters that begin and continue a token and are nothing else
// (a letter or digit without tag or marker bits); odd: those whose part in
// a token depends on more than that (tag, blanked and marker characters,
// allowed middle characters). A block cut by the chunk's end has no word
// bits and is all odd.
struct TKindMaps {
  std::vector<std::uint64_t>& matters;
  std::vector<std::uint64_t>& not_plain;
  std::vector<std::uint64_t>& word;
  std::vector<std::uint64_t>& odd;
};

constexpr Word kTagOrMarker = kSearchKindMarkerBit | kSearchKindTagBit;

void MapKindBlock(const Word* k, std::uint64_t& matters, std::uint64_t& not_plain, std::uint64_t& word,
                  std::uint64_t& odd) {
  matters = not_plain = word = odd = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i vmatters = _mm_set1_epi16(static_cast<short>(kMatters));
  const __m128i vletter = _mm_set1_epi16(static_cast<short>(kLetterBits));
  const __m128i vplain = _mm_set1_epi16(static_cast<short>(kPlainLetter));
  const __m128i tm = _mm_set1_epi16(static_cast<short>(kTagOrMarker));
  const __m128i def = _mm_set1_epi16(static_cast<short>(C1_DEFINED));
  const __m128i start = _mm_set1_epi16(static_cast<short>(kStartBits));
  // 16 bits, one per lane of the two halves (a lane is all ones or zero).
  const auto bits16 = [](__m128i lo, __m128i hi) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))));
  };
  for (int q = 0; q < 4; ++q) {
    __m128i no_matters[2], plain_letter[2], is_word[2], is_odd[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * q + 8 * h));
      no_matters[h] = _mm_cmpeq_epi16(_mm_and_si128(a, vmatters), zero);
      plain_letter[h] = _mm_cmpeq_epi16(_mm_and_si128(a, vletter), vplain);
      const __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(a, tm), zero);
      const __m128i defined = _mm_cmpeq_epi16(_mm_and_si128(a, def), def);
      const __m128i no_start = _mm_cmpeq_epi16(_mm_and_si128(a, start), zero);
      is_word[h] = _mm_andnot_si128(no_start, _mm_and_si128(plain, defined));
      is_odd[h] = _mm_or_si128(_mm_cmpeq_epi16(plain, zero), _mm_cmpeq_epi16(a, def));
    }
    matters |= (~bits16(no_matters[0], no_matters[1]) & 0xFFFFu) << (16 * q);
    not_plain |= (~bits16(plain_letter[0], plain_letter[1]) & 0xFFFFu) << (16 * q);
    word |= bits16(is_word[0], is_word[1]) << (16 * q);
    odd |= bits16(is_odd[0], is_odd[1]) << (16 * q);
  }
#else
  for (int q = 0; q < 64; ++q) {
    const Word x = k[q];
    const std::uint64_t bit = std::uint64_t{1} << q;
    const bool plain = (x & kTagOrMarker) == 0;
    if ((x & kMatters) != 0) matters |= bit;
    if ((x & kLetterBits) != kPlainLetter) not_plain |= bit;
    if (plain && (x & C1_DEFINED) != 0 && (x & kStartBits) != 0) word |= bit;
    if (!plain || x == C1_DEFINED) odd |= bit;
  }
#endif
}

#if CV7_KIND_MAPS_AVX2
// MapKindBlock for the whole blocks [first, end), sixteen kinds at a time;
// called only where the processor has AVX2 (the build does not assume it).
#define CV7_AVX2 __attribute__((target("avx2")))

// 32 bits, one per lane of lo then hi (a lane is all ones or zero): the
// pack interleaves the two 128-bit halves, the permute puts them in order.
CV7_AVX2 inline std::uint64_t Bits32(__m256i lo, __m256i hi) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(lo, hi), 0xD8);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(packed));
}

CV7_AVX2 void MapKindBlocksAvx2(const Word* kinds, std::int32_t first, std::int32_t end, const TKindMaps& maps) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i vmatters = _mm256_set1_epi16(static_cast<short>(kMatters));
  const __m256i vletter = _mm256_set1_epi16(static_cast<short>(kLetterBits));
  const __m256i vplain = _mm256_set1_epi16(static_cast<short>(kPlainLetter));
  const __m256i tm = _mm256_set1_epi16(static_cast<short>(kTagOrMarker));
  const __m256i def = _mm256_set1_epi16(static_cast<short>(C1_DEFINED));
  const __m256i start = _mm256_set1_epi16(static_cast<short>(kStartBits));
  for (std::int32_t b = first; b < end; ++b) {
    const Word* k = kinds + static_cast<std::ptrdiff_t>(b) * 64;
    __m256i no_matters[4], plain_letter[4], is_word[4], is_odd[4];
    for (int h = 0; h < 4; ++h) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + 16 * h));
      no_matters[h] = _mm256_cmpeq_epi16(_mm256_and_si256(a, vmatters), zero);
      plain_letter[h] = _mm256_cmpeq_epi16(_mm256_and_si256(a, vletter), vplain);
      const __m256i plain = _mm256_cmpeq_epi16(_mm256_and_si256(a, tm), zero);
      const __m256i defined = _mm256_cmpeq_epi16(_mm256_and_si256(a, def), def);
      const __m256i no_start = _mm256_cmpeq_epi16(_mm256_and_si256(a, start), zero);
      is_word[h] = _mm256_andnot_si256(no_start, _mm256_and_si256(plain, defined));
      is_odd[h] = _mm256_or_si256(_mm256_cmpeq_epi16(plain, zero), _mm256_cmpeq_epi16(a, def));
    }
    const auto at = static_cast<std::size_t>(b);
    maps.matters[at] = ~(Bits32(no_matters[0], no_matters[1]) | Bits32(no_matters[2], no_matters[3]) << 32);
    maps.not_plain[at] = ~(Bits32(plain_letter[0], plain_letter[1]) | Bits32(plain_letter[2], plain_letter[3]) << 32);
    maps.word[at] = Bits32(is_word[0], is_word[1]) | Bits32(is_word[2], is_word[3]) << 32;
    maps.odd[at] = Bits32(is_odd[0], is_odd[1]) | Bits32(is_odd[2], is_odd[3]) << 32;
  }
}

#undef CV7_AVX2

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

void MapKindBits(const Word* kinds, std::int32_t n, std::int32_t first, const TKindMaps& maps) {
  const auto words = static_cast<std::size_t>(n / 64 + 1);
  for (std::vector<std::uint64_t>* v : {&maps.matters, &maps.not_plain, &maps.word, &maps.odd})
    if (v->size() < words) v->resize(words);
  std::int32_t w = first;
#if CV7_KIND_MAPS_AVX2
  if (HasAvx2() && first < n / 64) {
    MapKindBlocksAvx2(kinds, first, n / 64, maps);
    w = n / 64;
  }
#endif
  for (; (w + 1) * 64 <= n; ++w) {
    const auto at = static_cast<std::size_t>(w);
    MapKindBlock(kinds + static_cast<std::ptrdiff_t>(w) * 64, maps.matters[at], maps.not_plain[at], maps.word[at],
                 maps.odd[at]);
  }
  if (static_cast<std::size_t>(w) < words) {
    std::uint64_t matters = 0, not_plain = 0;
    for (int q = 0; q < 64; ++q) {
      const std::int32_t p = w * 64 + q;
      const std::uint64_t bit = std::uint64_t{1} << q;
      if (p >= n || (kinds[p] & kMatters) != 0) matters |= bit;
      if (p >= n || (kinds[p] & kLetterBits) != kPlainLetter) not_plain |= bit;
    }
    const auto at = static_cast<std::size_t>(w);
    maps.matters[at] = matters;
    maps.not_plain[at] = not_plain;
    maps.word[at] = 0;
    maps.odd[at] = ~std::uint64_t{0};
  }
}

// Bit p set when the run of set bits of w that begins at p is L long and
// bit L of lengths is set (bits that begin no run may be set too). A run
// that reaches the block's end counts as ending there.
inline std::uint64_t RunsOfLengths(std::uint64_t w, std::uint64_t lengths) {
  std::uint64_t result = 0;
  std::uint64_t at_least = w;  // runs of at least len bits from p on
  for (int len = 1; at_least != 0 && (lengths >> len) != 0; ++len) {
    const std::uint64_t longer = at_least & (w >> len);
    if (((lengths >> len) & 1) != 0) result |= at_least & ~longer;
    at_least = longer;
  }
  return result;
}

// The set bits of x: the instruction where the build may use it, else the
// adder tree (not the runtime library's call).
inline int PopCount(std::uint64_t x) {
#if defined(__POPCNT__)
  return std::popcount(x);
#else
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

// RunsOfLengths for a single length (1..63): the runs of at least length
// bits are found by doubling the runs of at least 1, 2, 4, ... bits.
inline std::uint64_t RunsOfLength(std::uint64_t w, int length) {
  std::uint64_t at_least = ~std::uint64_t{0};
  std::uint64_t runs = w;  // runs of at least step bits from p on
  int shift = 0;
  for (int step = 1; step <= length; step <<= 1) {
    if ((length & step) != 0) {
      at_least &= runs >> shift;
      shift += step;
    }
    runs &= runs >> step;
  }
  return at_least & ~(w >> length);
}

// The first position from i on whose bit is set (n at most).
inline std::int32_t NextBit(const std::vector<std::uint64_t>& bits, std::int32_t i, std::int32_t n) {
  if (i >= n) return n;
  auto w = static_cast<std::size_t>(i >> 6);
  std::uint64_t x = bits[w] & (~std::uint64_t{0} << (i & 63));
  while (x == 0) x = bits[++w];
  return std::min(n, static_cast<std::int32_t>(w * 64) + std::countr_zero(x));
}

}  // namespace

void TSearchAndDoEngine::MapFirstBytes() {
  if (first_bytes_table_ == byte_table_ && first_bytes_generation_ == indexed_generation_ &&
      first_bytes_items_ == indexed_items_)
    return;
  const TSearchCaseFold& fold = items_->CaseFold();
  first_byte_values_count_ = 0;
  for (unsigned b = 0; b < 256; ++b) {
    first_bytes_[b] = plain_first_units_.test(fold.Fold(byte_table_[b])) ? 1 : 0;
    if (first_bytes_[b] == 0) continue;
    if (first_byte_values_count_ < first_byte_values_.size())
      first_byte_values_[first_byte_values_count_] = static_cast<std::uint8_t>(b);
    ++first_byte_values_count_;
  }
  // Unused places repeat the first value.
  for (std::size_t v = std::min<std::size_t>(first_byte_values_count_, 4); v < 4; ++v)
    first_byte_values_[v] = first_byte_values_[0];
  first_bytes_table_ = byte_table_;
  first_bytes_generation_ = indexed_generation_;
  first_bytes_items_ = indexed_items_;
}

void TSearchAndDoEngine::MapKinds(std::int32_t from) {
  const std::int32_t first = std::clamp(from, 0, chunk_.length) / 64;
  MapKindBits(chunk_.kinds, chunk_.length, first, {matters_bits_, not_plain_bits_, word_bits_, odd_bits_});
}

std::uint64_t TSearchAndDoEngine::FirstByteBits(std::int32_t block) const {
  const auto* k = static_cast<const std::uint8_t*>(chunk_.text) + static_cast<std::ptrdiff_t>(block) * 64;
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i v0 = _mm_set1_epi8(static_cast<char>(first_byte_values_[0]));
  const __m128i v1 = _mm_set1_epi8(static_cast<char>(first_byte_values_[1]));
  const __m128i v2 = _mm_set1_epi8(static_cast<char>(first_byte_values_[2]));
  const __m128i v3 = _mm_set1_epi8(static_cast<char>(first_byte_values_[3]));
  for (int q = 0; q < 4; ++q) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * q));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, v0), _mm_cmpeq_epi8(a, v1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(a, v2), _mm_cmpeq_epi8(a, v3)));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * q);
  }
#else
  for (int q = 0; q < 64; ++q) bits |= std::uint64_t{first_bytes_[k[q]]} << q;
#endif
  return bits;
}

std::int32_t TSearchAndDoEngine::CountPlainWords(std::int32_t i, std::int32_t limit) {
  const TSearchCaseFold& fold = items_->CaseFold();
  // Bytes are looked up at once in the table of the bytes that begin an
  // item (CountPlainWords runs only where a byte is one character); when
  // they are a few values, a block's bytes are compared with them at once.
  const bool bytes = !chunk_.is_unicode;
  const bool byte_bits = bytes && first_byte_values_count_ >= 1 && first_byte_values_count_ <= 4;
  const auto* text_bytes = static_cast<const std::uint8_t*>(chunk_.text);
  const auto begins_item = [&](std::int32_t at) {
    return bytes ? first_bytes_[text_bytes[at]] != 0 : plain_first_units_.test(fold.Fold(UnitAt(at)));
  };
  const int one_length = (plain_length_bits_ & (plain_length_bits_ - 1)) == 0 && plain_length_bits_ > 1
                             ? std::countr_zero(plain_length_bits_)
                             : 0;
  const auto count = [this](int words) {
    words_in_chunk_ += words;
    words_seen_ += words;
  };
  // In running text the choices below go either way at random, so they are
  // computed rather than branched on; only a token that may be a hit leaves
  // the loop.
  for (std::int32_t b = i >> 6; (b + 1) * 64 <= limit; ++b) {
    const auto at_b = static_cast<std::size_t>(b);
    if (odd_bits_[at_b] != 0) return i;
    // i is outside a token: a run of word characters from i on is a token.
    const std::uint64_t w = word_bits_[at_b] & (~std::uint64_t{0} << (i - b * 64));
    const std::uint64_t all_starts = w & ~(w << 1);
    // A run that reaches the block's end (its start: last) may go on in the
    // next block.
    const bool carry = (w >> 63) != 0;
    const int last = carry ? 63 - std::countl_zero(all_starts) : 63;
    const std::uint64_t starts = carry ? all_starts & ~(std::uint64_t{1} << last) : all_starts;
    // Only a token of an item's length whose first unit begins an item can
    // be a hit; the tokens before it are counted.
    std::uint64_t c = starts & (one_length > 0 ? RunsOfLength(w, one_length) : RunsOfLengths(w, plain_length_bits_));
    if (byte_bits) c &= FirstByteBits(b);
    for (; c != 0; c &= c - 1) {
      const int s = std::countr_zero(c);
      const std::int32_t at = b * 64 + s;
      if (!byte_bits && !begins_item(at)) continue;
      count(PopCount(starts & ((std::uint64_t{1} << s) - 1)));
      return at;
    }
    count(PopCount(starts));
    // Nearly every block ends inside a word: when the next block is plain
    // text, the word ends in it and is counted here, unless it may be a hit.
    const auto next = at_b + 1;
    const int more = std::countr_one(word_bits_[next]);
    const std::int32_t at = b * 64 + last;
    const int length = 64 - last + more;
    const bool of_a_length = length < 64 && ((plain_length_bits_ >> (length & 63)) & 1) != 0;
    const int stops = static_cast<int>(odd_bits_[next] != 0) | static_cast<int>(more == 64) |
                      static_cast<int>(of_a_length && begins_item(at));
    if ((static_cast<int>(carry) & stops) != 0) return at;
    count(carry ? 1 : 0);
    i = (b + 1) * 64 + (carry ? more : 0);
  }
  return i;
}

bool TSearchAndDoEngine::NextToken(std::int32_t i, TToken& t) const {
  const Word* kinds = chunk_.kinds;
  const std::int32_t n = chunk_.length;
  t = TToken{};
  t.start = -1;
  // Anything without the bits of kMatters neither starts a token nor is a
  // marker.
  for (; (i = NextBit(matters_bits_, i, n)) < n; ++i) {
    const Word k = kinds[i];
    if (IsMarkerKind(k)) {
      if (k != kSearchKindMarkerFurther) {
        t.marker = k & kSearchMarkerCodeMask;
        t.end = i;
        t.next = i + 1;
        return true;
      }
      continue;
    }
    if (StartsToken(k)) break;
  }
  if (i >= n) return false;
  t.start = i;
  t.special = (kinds[i] & kSearchKindTagBit) != 0;
  // Plain letters are passed over by the map; anything else is looked at.
  std::int32_t j = i + 1;
  for (; (j = NextBit(not_plain_bits_, j, n)) < n; ++j) {
    const Word k = kinds[j];
    if (!ContinuesToken(k)) break;
    if ((k & kSearchKindTagBit) != 0) t.special = true;
  }
  t.end = j;
  t.next = j;
  if (j < n && IsMarkerKind(kinds[j]) && kinds[j] != kSearchKindMarkerFurther) {
    t.marker = kinds[j] & kSearchMarkerCodeMask;
    t.next = j + 1;
  }
  return true;
}

void TSearchAndDoEngine::ApplyMarker(int code) {
  // 14/15 sentence, 16/17 paragraph, 18/19 heading, 20/21 section: a start
  // closes the unit still open and opens the next; an end closes it.
  if (code < 14 || code > 21) return;
  const auto unit = static_cast<std::size_t>((code - 14) / 2);
  CloseUnit(unit);
  if ((code % 2) == 0) OpenUnit(unit);
}

char16_t TSearchAndDoEngine::UnitAt(std::int32_t i) const {
  if (chunk_.is_unicode) return static_cast<const char16_t*>(chunk_.text)[i];
  const auto b = static_cast<const std::uint8_t*>(chunk_.text)[i];
  return byte_table_ != nullptr ? byte_table_[b] : static_cast<char16_t>(b);
}

void TSearchAndDoEngine::TokenTexts(std::int32_t start, std::int32_t end) {
  const TSearchCaseFold& fold = items_->CaseFold();
  texts_at_ = start;
  word_.clear();
  tag_.clear();
  bool word_ended = false;
  const bool multi_byte = !chunk_.is_unicode && byte_table_ == nullptr;
  if (multi_byte) bytes_.clear();
  for (std::int32_t i = start; i < end; ++i) {
    const Word k = chunk_.kinds[i];
    if (k == kSearchKindBlanked) {
      word_ended = true;
      continue;
    }
    if (IsTagKind(k)) {
      tag_.push_back(fold.Fold(UnitAt(i)));
      continue;
    }
    if (word_ended) continue;
    if (multi_byte)
      bytes_.push_back(static_cast<const char*>(chunk_.text)[i]);
    else
      word_.push_back(fold.Fold(UnitAt(i)));
  }
  if (multi_byte) {
    if (ResolveCodePage(chunk_.code_page) == 65001)
      Utf8Into(bytes_, word_);
    else
      word_ = CodePageToWide(chunk_.code_page, bytes_);
    for (char16_t& c : word_) c = fold.Fold(c);
  }
}

// --- matching -------------------------------------------------------------------------------------

bool TSearchAndDoEngine::GlobMatches(const std::vector<TPatternElem>& p, const WideString& t) {
  // dp over the text from the right: row i says whether p[i..] matches
  // t[j..] for each j.
  const std::size_t n = t.size();
  row_a_.assign(n + 1, 0);
  row_b_.assign(n + 1, 0);
  std::vector<std::uint8_t>* next = &row_a_;
  std::vector<std::uint8_t>* cur = &row_b_;
  (*next)[n] = 1;
  for (std::size_t pi = p.size(); pi-- > 0;) {
    const TPatternElem& e = p[pi];
    std::vector<std::uint8_t>& c = *cur;
    const std::vector<std::uint8_t>& x = *next;
    c[n] = e.kind == TPatternElemKind::AnyRun ? x[n] : 0;
    for (std::size_t j = n; j-- > 0;) {
      switch (e.kind) {
        case TPatternElemKind::Char:
          c[j] = t[j] == e.c && x[j + 1];
          break;
        case TPatternElemKind::OneChar: {
          const std::size_t step = (IsHighSurrogate(t[j]) && j + 1 < n && IsLowSurrogate(t[j + 1])) ? 2 : 1;
          c[j] = !IsLowSurrogate(t[j]) && x[j + step];
          break;
        }
        case TPatternElemKind::AnyRun:
          c[j] = x[j] || c[j + 1];
          break;
        case TPatternElemKind::Digits:
          c[j] = (CharType1(t[j]) & C1_DIGIT) != 0 && (x[j + 1] || c[j + 1]);
          break;
      }
    }
    std::swap(cur, next);
  }
  return (*next)[0] != 0;
}

bool TSearchAndDoEngine::WordMatches(const TWordPattern& w, bool ignore_tags) {
  if (w.any_word) return true;
  if (w.has_tag && !ignore_tags) {
    if (tag_.empty() || !GlobMatches(w.tag, tag_)) return false;
  }
  if (w.word.empty()) return true;
  if (w.plain) return word_ == w.folded;
  return GlobMatches(w.word, word_);
}

bool TSearchAndDoEngine::IsGap(Word k) const {
  if (k == kSearchKindBlanked) return true;
  if ((k & (kSearchKindTagBit | kSearchKindMarkerBit)) != 0) return false;
  if ((k & C1_SPACE) != 0) return true;
  return chunk_.skip_punctuation && (k & C1_PUNCT) != 0 && (k & (C1_ALPHA | C1_DIGIT)) == 0;
}

bool TSearchAndDoEngine::PhraseGoesOn(const TSearchPattern& p, const TToken& first, bool ignore_tags, std::int32_t& end,
                                      std::int32_t& words) {
  std::int32_t at = first.end;
  for (std::size_t w = 1; w < p.words.size(); ++w) {
    std::int32_t i = at;
    while (i < chunk_.length && IsGap(chunk_.kinds[i])) ++i;
    if (i == at || i >= chunk_.length || !StartsToken(chunk_.kinds[i])) return false;
    std::int32_t j = i + 1;
    while (j < chunk_.length && ContinuesToken(chunk_.kinds[j])) ++j;
    TokenTexts(i, j);
    if (!WordMatches(p.words[w], ignore_tags)) return false;
    at = j;
  }
  end = at;
  words = static_cast<std::int32_t>(p.words.size());
  return true;
}

void TSearchAndDoEngine::RecordHit(std::int32_t item, const TToken& t, std::int32_t end, std::int32_t words,
                                   std::int32_t word_index) {
  THit h;
  h.start = t.start;
  h.end = end;
  h.word_index = word_index;
  h.words = words;
  const std::int32_t running = words_before_chunk_ + word_index;
  h.stats.Field(TSearchStatsRec::kRunningWord) = running + 1;
  for (std::size_t u = 0; u < 4; ++u) {
    h.stats.Field(TSearchStatsRec::kUnitNumber + 4 * u) = unit_number_[u];
    h.stats.Field(TSearchStatsRec::kPositionInUnit + 4 * u) = running - unit_start_word_[u] + 1;
  }
  buckets_[static_cast<std::size_t>(item)].push_back(h);
}

bool TSearchAndDoEngine::Scan(const TSearchChunk& chunk, std::int32_t only, bool ignore_tags, bool first_only) {
  chunk_ = chunk;
  texts_at_ = -1;
  byte_table_ = chunk.is_unicode ? nullptr : SingleByteTable(ResolveCodePage(chunk.code_page));
  RebuildIndex();
  const std::int32_t count = items_ == nullptr ? 0 : items_->Count();
  if (buckets_.size() < static_cast<std::size_t>(count)) buckets_.resize(static_cast<std::size_t>(count));
  for (auto& b : buckets_) b.clear();
  words_in_chunk_ = 0;
  unit_ends_.clear();
  stopped_at_ = chunk.length;
  if (count == 0 || chunk.text == nullptr || chunk.kinds == nullptr) return false;
  // Units of the text are its characters (not bytes of a multi-byte code page).
  const bool unit_texts = chunk.is_unicode || byte_table_ != nullptr;
  const bool fixed_lengths = general_items_.empty() && !plain_long_ && unit_texts;
  const TSearchCaseFold& fold = items_->CaseFold();
  MapKinds(chunk.scan_from);
  bool any = false;
  const std::int32_t limit = chunk.scan_limit < 0 ? chunk.length : std::min(chunk.scan_limit, chunk.length);
  stopped_at_ = chunk.length;
  TToken t;
  // Tokens that cannot be hits are only counted, a block of plain text at a
  // time, when every item is a plain word and the units are open.
  const bool counting_plain = only < 0 && fixed_lengths && !plain_first_any_ && !plain_index_.empty();
  if (counting_plain && !chunk.is_unicode) MapFirstBytes();
  for (std::int32_t i = std::clamp(chunk.scan_from, 0, chunk.length);; i = t.next) {
    if (counting_plain && (units_open_ & kUnitsOpenedByWords) == kUnitsOpenedByWords) i = CountPlainWords(i, limit);
    if (!NextToken(i, t)) break;
    if ((t.start < 0 ? t.end : t.start) >= limit) {
      stopped_at_ = t.start < 0 ? t.end : t.start;
      break;
    }
    if (t.start < 0) {
      ApplyMarker(t.marker);
      continue;
    }
    if ((units_open_ & kUnitsOpenedByWords) != kUnitsOpenedByWords) OpenUnitsAtWord();
    const std::int32_t word_index = words_in_chunk_++;
    ++words_seen_;
    const std::int32_t raw_len = t.end - t.start;
    // Without wildcards or tags, a token whose length no item has cannot
    // be a hit (a token with tag or blanked characters is looked at whole).
    if (!(fixed_lengths && !t.special && raw_len < 64 && ((plain_length_bits_ >> raw_len) & 1) == 0)) {
      auto try_item = [&](std::int32_t item) {
        if (only >= 0 && item != only) return;
        if (texts_at_ != t.start) TokenTexts(t.start, t.end);
        const TSearchPattern& p = items_->GetPattern(item);
        if (!WordMatches(p.words.front(), ignore_tags)) return;
        std::int32_t end = t.end;
        std::int32_t words = 1;
        if (p.words.size() > 1 && !PhraseGoesOn(p, t, ignore_tags, end, words)) return;
        RecordHit(item, t, end, words, word_index);
        any = true;
      };
      // A plain token whose first character begins no item's text is none.
      if (!plain_index_.empty() && (plain_first_any_ || !unit_texts || t.special ||
                                    plain_first_units_.test(fold.Fold(UnitAt(t.start))))) {
        TokenTexts(t.start, t.end);
        const auto found = plain_index_.find(WideView(word_));
        if (found != plain_index_.end())
          for (std::int32_t item : found->second) try_item(item);
      }
      for (std::int32_t item : general_items_) try_item(item);
      if (any && first_only) return true;
    }
    if (t.marker != 0) ApplyMarker(t.marker);
  }
  words_before_chunk_ += words_in_chunk_;
  return any;
}

void TSearchAndDoEngine::PrepareForConcordancing(const TSearchChunk& chunk, TSearchFoundEvent on_hit) {
  on_hit_ = std::move(on_hit);
  Scan(chunk, -1, false, false);
}

std::int32_t TSearchAndDoEngine::HitsInChunk(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= buckets_.size()) return 0;
  return static_cast<std::int32_t>(buckets_[static_cast<std::size_t>(index)].size());
}

std::int32_t TSearchAndDoEngine::SearchAndDo(std::int32_t index) {
  found_enough_ = false;
  CurrentSearchWord = index;
  if (items_ == nullptr || index < 0 || index >= items_->Count()) return 0;
  if (static_cast<std::size_t>(index) >= buckets_.size()) return 0;
  std::int32_t stored = 0;
  const std::int32_t unit = chunk_.is_unicode ? 2 : 1;
  for (const THit& h : buckets_[static_cast<std::size_t>(index)]) {
    if (found_enough_ || items_->LimitReached(index)) break;
    TSearchFound_Rec r;
    r.text_start = chunk_.text;
    r.hit = static_cast<const std::uint8_t*>(chunk_.text) + static_cast<std::ptrdiff_t>(h.start) * unit;
    r.char_index = h.start;
    r.char_position = h.start;
    r.buffer_file_offset = chunk_.file_byte_position;
    r.length = h.end - h.start;
    r.sw_index = index;
    r.word_index = h.word_index;
    r.words = h.words;
    r.stats = h.stats;
    if (chunk_.file_size > 0) {
      const double at = static_cast<double>(chunk_.file_byte_position) + static_cast<double>(h.start) * unit;
      r.percent = static_cast<Single>(std::clamp(at * 100.0 / static_cast<double>(chunk_.file_size), 0.0, 100.0));
    }
    if (on_hit_ && on_hit_(*this, r)) {
      ++stored;
      if (counting_ != nullptr) counting_->NoteStoredHit(index);
    }
  }
  return stored;
}

// --- engines of short texts ---------------------------------------------------------------------

void TAdditionalSearchAndDoEngine::KindsOf(const void* text, std::int32_t length) {
  own_kinds_.assign(static_cast<std::size_t>(length), 0);
  if (IsUnicode())
    CharTypes1(static_cast<const char16_t*>(text), static_cast<std::size_t>(length), own_kinds_.data());
  else
    CharTypes1Ansi(CodePage(), static_cast<const char*>(text), static_cast<std::size_t>(length), own_kinds_.data());
  if (allowables_.empty()) return;
  for (std::int32_t i = 1; i + 1 < length; ++i) {
    const char16_t c = IsUnicode() ? static_cast<const char16_t*>(text)[i]
                                   : static_cast<char16_t>(static_cast<const std::uint8_t*>(text)[i]);
    if (allowables_.find(c) == WideString::npos) continue;
    if ((own_kinds_[i - 1] & kStartBits) != 0 && (own_kinds_[i + 1] & kStartBits) != 0) own_kinds_[i] = C1_DEFINED;
  }
}

void TAdditionalSearchAndDoEngine::PrepareFirst(const void* text, std::int32_t length, TSearchFoundEvent on_hit,
                                                bool skip_punctuation) {
  if (text != nullptr && length < 0) {
    length = 0;
    if (IsUnicode())
      while (static_cast<const char16_t*>(text)[length] != 0) ++length;
    else
      while (static_cast<const char*>(text)[length] != 0) ++length;
  }
  TSearchChunk c;
  c.text = text;
  c.length = text == nullptr ? 0 : length;
  c.is_unicode = IsUnicode();
  c.code_page = CodePage();
  c.skip_punctuation = skip_punctuation;
  KindsOf(text, c.length);
  c.kinds = own_kinds_.data();
  StartNewText();
  PrepareForConcordancing(c, std::move(on_hit));
}

bool TWLSearchAndDo::QuickSearchFoundIgnoringTags(WideView text) {
  if (items_ == nullptr || CurrentSearchWord < 0 || CurrentSearchWord >= items_->Count()) return false;
  return FoundInText(text, CurrentSearchWord);
}

bool TWLSearchAndDo::AnyFoundIgnoringTags(WideView text) { return FoundInText(text, -1); }

bool TWLSearchAndDo::FoundInText(WideView text, std::int32_t word) {
  TSearchChunk c;
  c.text = text.data();
  c.length = static_cast<std::int32_t>(text.size());
  c.is_unicode = true;
  SetUnicode(true);
  KindsOf(text.data(), c.length);
  c.kinds = own_kinds_.data();
  StartNewText();
  return Scan(c, word, true, true);
}

// --- tag-context words ------------------------------------------------------------------------

bool TTagContextSearch::TagAloneFinds(const TWordPattern& w, WideView context, std::int32_t& at,
                                      std::int32_t& length) {
  const TSearchCaseFold& fold = items_->CaseFold();
  auto matches = [&](std::size_t from, std::size_t to) {
    folded_.clear();
    for (std::size_t i = from; i < to; ++i) folded_.push_back(fold.Fold(context[i]));
    if (!GlobMatches(w.tag, folded_)) return false;
    at = static_cast<std::int32_t>(from);
    length = static_cast<std::int32_t>(to - from);
    return true;
  };
  for (std::size_t open = context.find(kSearchTagOpen); open != WideView::npos;
       open = context.find(kSearchTagOpen, open + 1)) {
    const std::size_t close = context.find(kSearchTagClose, open + 1);
    if (close == WideView::npos) break;
    if (matches(open, close + 1)) return true;
  }
  return matches(0, context.size());
}

std::int32_t TTagContextSearch::SearchTagContext(WideView context, const TSearchFoundEvent& on_hit) {
  std::int32_t stored = 0;
  if (items_ == nullptr || context.empty()) return 0;
  SetUnicode(true);
  TSearchChunk c;
  c.text = context.data();
  c.length = static_cast<std::int32_t>(context.size());
  c.is_unicode = true;
  KindsOf(context.data(), c.length);
  c.kinds = own_kinds_.data();
  StartNewText();
  ClearFoundEnough();
  for (std::int32_t i = 0; i < items_->Count(); ++i) {
    const TSearchPattern& p = items_->GetPattern(i);
    TSearchFound_Rec hit;
    hit.text_start = context.data();
    hit.sw_index = i;
    hit.length = c.length;
    const bool tag_alone = p.words.size() == 1 && p.words.front().has_tag && p.words.front().word.empty() &&
                           !p.words.front().any_word;
    const bool found =
        tag_alone ? TagAloneFinds(p.words.front(), context, hit.char_index, hit.length) : Scan(c, i, true, true);
    if (!found) continue;
    hit.char_position = hit.char_index;
    hit.hit = context.data() + hit.char_index;
    CurrentSearchWord = i;
    if (on_hit && on_hit(*this, hit)) ++stored;
    if (HasFoundEnough()) break;
  }
  return stored;
}

}  // namespace cv7
