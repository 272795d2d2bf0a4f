#include "concordance/concord_line_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text_input/tag_handling_general.h"

namespace cv7 {

namespace {

constexpr char16_t kHiddenChar = 1;
constexpr char16_t kTagOpenMark = 0x19;
constexpr char16_t kTagCloseMark = 0x18;
constexpr std::uint16_t kBlankKinds = kKindSpace | kKindControl | kKindBlank;
constexpr std::uint16_t kMarkerCodeMask = 0x07FF;

// A 0x0800 character (no marker): it continues the run it stands in.
bool IsRunKind(std::uint16_t kind) { return (kind & kKindMarker) == 0 && (kind & kKindWordOrTag) != 0; }
bool IsWordKind(std::uint16_t kind) { return IsWordLetterKind(kind) || IsRunKind(kind); }
// A character of a tag-file tag: 0x0800 + a tag number.
bool IsTagFileTagKind(std::uint16_t kind) {
  return IsRunKind(kind) && (kind & kMarkerCodeMask) != 0;
}

// The first i from `from` on (before n) whose kind is `kind`; n when none.
std::int32_t NextKindAt(const std::uint16_t* kinds, std::int32_t from, std::int32_t n, std::uint16_t kind) {
  std::int32_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(kind));
  for (; i + 8 <= n; i += 8) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds + i));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(k, wanted));
    if (hits != 0) return i + std::countr_zero(static_cast<unsigned>(hits)) / 2;
  }
#endif
  for (; i < n; ++i)
    if (kinds[i] == kind) return i;
  return n;
}

// The bits of every kind OR-ed together.
std::uint16_t AnyKindBits(const std::vector<std::uint16_t>& kinds) {
  const std::size_t n = kinds.size();
  const std::uint16_t* k = kinds.data();
  std::size_t i = 0;
  std::uint16_t any = 0;
#if defined(__SSE2__)
  __m128i bits = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i)));
  alignas(16) std::uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bits);
  for (const std::uint16_t lane : lanes) any |= lane;
#endif
  for (; i < n; ++i) any |= k[i];
  return any;
}

template <class CharT>
char16_t Unit(CharT c) {
  return static_cast<char16_t>(static_cast<std::make_unsigned_t<CharT>>(c));
}

// Whether the character stays as it is when the one before it does: above
// 0x20, or a space after a character above 0x20.
template <class CharT>
bool StaysAfter(CharT before, CharT c) {
  return Unit(c) > 0x20 || (Unit(c) == 0x20 && Unit(before) > 0x20);
}

// The end of the stretch that stays as it is from j on (0 < j; the
// character at j - 1 is read, not judged), limit at most. A line is
// thousands of characters, nearly all of them such a stretch: SSE2 judges
// 16 bytes or 8 units at a time.
template <class CharT>
std::int32_t EndOfKeptStretch(const CharT* line, std::int32_t j, std::int32_t limit) {
#if defined(__SSE2__)
  if constexpr (sizeof(CharT) == 1) {
    // Unsigned order through the signed compare: both sides flipped at 0x80.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i above = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i space = _mm_set1_epi8(0x20);
    for (; j + 16 <= limit; j += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j - 1));
      const __m128i c_above = _mm_cmpgt_epi8(_mm_xor_si128(c, flip), above);
      const __m128i b_above = _mm_cmpgt_epi8(_mm_xor_si128(b, flip), above);
      const __m128i stays = _mm_or_si128(c_above, _mm_and_si128(_mm_cmpeq_epi8(c, space), b_above));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stays));
      if (mask != 0xFFFFu) return j + std::countr_one(mask);
    }
  } else {
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i above = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000));
    const __m128i space = _mm_set1_epi16(0x20);
    for (; j + 8 <= limit; j += 8) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j - 1));
      const __m128i c_above = _mm_cmpgt_epi16(_mm_xor_si128(c, flip), above);
      const __m128i b_above = _mm_cmpgt_epi16(_mm_xor_si128(b, flip), above);
      const __m128i stays = _mm_or_si128(c_above, _mm_and_si128(_mm_cmpeq_epi16(c, space), b_above));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stays));
      if (mask != 0xFFFFu) return j + (std::countr_one(mask) >> 1);
    }
  }
#endif
  while (j < limit && StaysAfter(line[j - 1], line[j])) ++j;
  return j;
}

}  // namespace

Tcollocates_stop_at_type GapLevelOfKind(std::uint16_t kind) {
  if ((kind & kKindMarker) != 0) {
    switch (kind & kMarkerCodeMask) {
      case 0x0F:
        return kStopAtSentence;
      case 0x11:
        return kStopAtParagraph;
      case 0x13:
        return kStopAtHeading;
      case 0x15:
        return kStopAtSection;
      default:
        return kStopAtNone;
    }
  }
  return (kind & kKindPunct) != 0 ? kStopAtPunctuation : kStopAtNone;
}

// ---------------------------------------------------------------------------
// The in-place loops
// ---------------------------------------------------------------------------

template <class CharT>
void CopyLineAndKinds(const CharT* text, const std::uint16_t* kinds, std::int32_t n, CharT* line,
                      std::uint16_t* line_kinds) {
  if (n <= 0) return;
  std::copy(text, text + n, line);
  std::copy(kinds, kinds + n, line_kinds);
}

template <class CharT>
void HideUnwantedTagsInLine(CharT* line, std::uint16_t* kinds, std::int32_t n, std::int32_t hit_start,
                            std::int32_t hit_end) {
  hit_start = std::clamp(hit_start, 0, n);
  while (hit_start > 0 && kinds[hit_start - 1] == kKindWordOrTag) --hit_start;
  for (std::int32_t i = 0; i < n; ++i) {
    // Most lines hold no tag at all: their kinds are passed over 8 at a time.
    i = NextKindAt(kinds, i, n, kKindWordOrTag);
    if (i >= n) break;
    if (i >= hit_start && i < hit_end)
      kinds[i] = kKindKeptInHit;
    else
      line[i] = static_cast<CharT>(kHiddenChar);
  }
}

// Hidden characters are dropped, the tag marks become "<" and ">", and any
// run of characters up to 0x20 folds into one space (a marker always gives
// its space). Every written character takes its kind along. When characters
// were dropped, the line is padded with spaces (kind 0) up to the read
// position, so it keeps its width.
template <class CharT>
std::int32_t CompactConcordanceLine(CharT* line, std::uint16_t* kinds, std::int32_t n, std::int32_t kinds_end,
                                    std::int32_t hit_start, std::int32_t hit_end, std::int32_t& spaces_in_hit) {
  const std::int32_t limit = std::min(n, kinds_end);
  std::int32_t w = 0;
  std::int32_t r = 0;
  std::int32_t hit_at = -1;
  bool last_was_space = false;
  // Lines are thousands of characters wide and nearly all of a line is a
  // stretch that stays as it is: characters above 0x20, each space after
  // one of them, outside the hit. Such a stretch is judged 16 bytes at a time
  // and moved at once (to where the dropped characters before it leave
  // it); the loop below looks at one character at a time only elsewhere.
  const auto unit_at = [line](std::int32_t i) { return Unit(line[i]); };
  while (r < limit) {
    const std::int32_t stretch_limit = r < hit_start ? std::min(limit, hit_start) : (r < hit_end ? r : limit);
    std::int32_t j = r;
    if (j < stretch_limit && (unit_at(j) > 0x20 || (unit_at(j) == 0x20 && !last_was_space)))
      j = EndOfKeptStretch(line, j + 1, stretch_limit);
    if (j > r) {
      if (w != r) {
        std::memmove(line + w, line + r, static_cast<std::size_t>(j - r) * sizeof(CharT));
        std::memmove(kinds + w, kinds + r, static_cast<std::size_t>(j - r) * sizeof(std::uint16_t));
      }
      w += j - r;
      last_was_space = unit_at(j - 1) == 0x20;
      r = j;
      continue;
    }
    const char16_t c = unit_at(r);
    const std::uint16_t kind = kinds[r];
    if (c == 0) break;
    if (r >= hit_start && r < hit_end) {
      if (hit_at < 0) hit_at = w;
      if ((kind & kBlankKinds) != 0) ++spaces_in_hit;
    }
    const std::int32_t at = r++;
    CharT out;
    if (c == kHiddenChar) {
      continue;
    } else if (c > 0x20) {
      out = line[at];
    } else if (c == kTagOpenMark) {
      out = static_cast<CharT>('<');
    } else if (c == kTagCloseMark) {
      out = static_cast<CharT>('>');
    } else {
      if (last_was_space && kind <= kKindMarkerFirst) continue;
      out = static_cast<CharT>(' ');
    }
    line[w] = out;
    kinds[w] = kind;
    last_was_space = out == static_cast<CharT>(' ');
    ++w;
  }
  for (std::int32_t i = w; i < r; ++i) {
    line[i] = static_cast<CharT>(' ');
    kinds[i] = 0;
  }
  line[r] = 0;
  return hit_at < 0 ? 0 : hit_at;
}

template void CopyLineAndKinds(const char16_t*, const std::uint16_t*, std::int32_t, char16_t*, std::uint16_t*);
template void CopyLineAndKinds(const char*, const std::uint16_t*, std::int32_t, char*, std::uint16_t*);
template void HideUnwantedTagsInLine(char16_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t);
template void HideUnwantedTagsInLine(char*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t);
template std::int32_t CompactConcordanceLine(char16_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, std::int32_t&);
template std::int32_t CompactConcordanceLine(char*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, std::int32_t&);

// ---------------------------------------------------------------------------
// TConcordLineAssembler
// ---------------------------------------------------------------------------

TConcordLineAssembler::TConcordLineAssembler(std::int32_t width)
    : width_(std::clamp(width, 1, kMaxLineWidth)), kinds_(static_cast<std::size_t>(width_) + 2, 0) {}

namespace {

template <class CharT, class Units>
std::int32_t CutAndClean(Units& line, std::vector<std::uint16_t>& kinds, const CharT* text,
                         const std::uint16_t* text_kinds, std::int32_t count, std::int32_t width, bool hide_tags,
                         std::int32_t hit_start, std::int32_t hit_end, std::int32_t& spaces_in_hit) {
  line.assign(static_cast<std::size_t>(width), CharT{0});
  CopyLineAndKinds(text, text_kinds, count, line.data(), kinds.data());
  if (hide_tags) HideUnwantedTagsInLine(line.data(), kinds.data(), count, hit_start, hit_end);
  const std::int32_t midpoint =
      CompactConcordanceLine(line.data(), kinds.data(), count, count, hit_start, hit_end, spaces_in_hit);
  line.resize(std::char_traits<CharT>::length(line.c_str()));
  return midpoint;
}

}  // namespace

TBuiltConcordLine TConcordLineAssembler::BuildConcordanceLine(std::int32_t spaces_in_search_word,
                                                              const TConcordBuffer& buffer, const TConcordHit& hit) {
  TBuiltConcordLine out;
  out.line = TConcordText(buffer.unicode);
  const std::int64_t half = width_ / 2;
  std::int64_t start = std::int64_t{hit.index} - half;
  cut_at_text_start_ = start <= 0;
  first_solid_ = 0;
  if (start < 0) {
    out.left_padding = static_cast<std::int32_t>(-start);
    start = 0;
  }
  const std::int64_t end = std::min<std::int64_t>(start + width_, buffer.length);
  if (end - start < 1 || !buffer.text || !buffer.kinds) {
    std::fill(kinds_.begin(), kinds_.end(), 0);
    return out;
  }
  const auto count = static_cast<std::int32_t>(end - start);
  out.cut_start = static_cast<std::int32_t>(start);
  // The line's kinds are copied over the first count entries; the rest are
  // zero, which ends the line for the walks.
  std::fill(kinds_.begin() + count, kinds_.end(), 0);
  const auto hit_start = static_cast<std::int32_t>(hit.index - start);
  const std::int32_t hit_end = hit_start + std::max(hit.length, 0);
  std::int32_t spaces = 0;
  if (buffer.unicode) {
    out.midpoint = CutAndClean(out.line.EditWide(), kinds_, static_cast<const char16_t*>(buffer.text) + start,
                               buffer.kinds + start, count, width_, marking_ignore_tags, hit_start, hit_end, spaces);
  } else {
    out.midpoint = CutAndClean(out.line.EditNarrow(), kinds_, static_cast<const char*>(buffer.text) + start,
                               buffer.kinds + start, count, width_, marking_ignore_tags, hit_start, hit_end, spaces);
  }
  out.spaces_in_hit = spaces - spaces_in_search_word;
  // Cleaning folds a run of spaces into one, so the cleaned line matches a
  // wider line's cleaning only from its first other character on.
  const std::int32_t n = out.line.Length();
  while (first_solid_ < n && out.line.At(first_solid_) == u' ') ++first_solid_;
  return out;
}

bool TConcordLineAssembler::WordsWhollyInside() const {
  return (cut_at_text_start_ || left_word_stop_ >= first_solid_) && right_closed_;
}

void TConcordLineAssembler::ComputeWordPositions(std::int32_t midpoint, std::int32_t extra_spaces,
                                                 std::int32_t left_horizon, std::int32_t right_horizon,
                                                 std::int32_t hit_length, bool sw_has_tags) {
  lower_ = kNodeSpan - std::clamp(left_horizon, 0, kMaxSpanHorizon);
  upper_ = kNodeSpan + std::clamp(right_horizon, 0, kMaxSpanHorizon);
  left_word_stop_ = -1;
  right_closed_ = false;
  midpoint = std::clamp(midpoint, 0, width_);
  for (std::int32_t p = 0; p < kSpanSlots; ++p) {
    slots_[static_cast<std::size_t>(p)] = TSortInfoRec{};
    slots_[static_cast<std::size_t>(p)].start_position =
        static_cast<std::int16_t>(p < kNodeSpan ? -midpoint : width_ - midpoint);
  }
  WalkLeft(midpoint, sw_has_tags);
  WalkRight(midpoint, midpoint + hit_length - extra_spaces, hit_length);
}

// Each word's letters, its start such that the stretch ends where the word
// ends, and the level of the gap after it; from the node leftwards.
void TConcordLineAssembler::WalkLeft(std::int32_t midpoint, bool sw_has_tags) {
  const std::uint16_t* k = kinds_.data();
  std::int32_t i = midpoint;
  Tcollocates_stop_at_type gap_level = kStopAtNone;
  for (std::int32_t p = kNodeSpan; p >= lower_; --p) {
    TSortInfoRec& slot = slots_[static_cast<std::size_t>(p)];
    std::int32_t letters = 0;
    std::int32_t runs = 0;
    std::int32_t j = i;
    for (; j >= 0 && IsWordKind(k[j]); --j) {
      if (IsWordLetterKind(k[j]))
        ++letters;
      else
        ++runs;
    }
    if (p == lower_) left_word_stop_ = j;
    const bool tag_before_node = p == kNodeSpan && sw_has_tags && j >= 0 && IsTagFileTagKind(k[j]);
    slot.coll_length = static_cast<std::int16_t>(letters);
    slot.start_position = static_cast<std::int16_t>(j + 1 + (tag_before_node ? 0 : runs) - midpoint);
    if (p != kNodeSpan) slot.barrier = gap_level;
    gap_level = kStopAtNone;
    for (; j >= 0 && !IsWordKind(k[j]); --j) gap_level = std::max(gap_level, GapLevelOfKind(k[j]));
    if (j < 0) break;
    i = j;
  }
}

// Words that begin before node_end belong to the node; each further word
// opens the next position and closes the one before with its length and the
// level of the gap after it.
void TConcordLineAssembler::WalkRight(std::int32_t midpoint, std::int32_t node_end, std::int32_t hit_length) {
  const std::uint16_t* k = kinds_.data();
  const auto close = [&](std::int32_t p, std::int32_t word_end, Tcollocates_stop_at_type level) {
    TSortInfoRec& slot = slots_[static_cast<std::size_t>(p)];
    std::int32_t length = word_end - (midpoint + slot.start_position);
    if (p == kNodeSpan && length < 0) length = hit_length;
    slot.coll_length = static_cast<std::int16_t>(std::clamp(length, -kMaxLineWidth, kMaxLineWidth));
    slot.barrier = level;
  };
  std::int32_t i = midpoint;
  std::int32_t previous = kNodeSpan;
  for (std::int32_t p = kNodeSpan + 1; p <= upper_ + 1;) {
    while (k[i] != 0 && IsWordKind(k[i])) ++i;
    const std::int32_t word_end = i;
    Tcollocates_stop_at_type level = kStopAtNone;
    while (k[i] != 0 && !IsWordLetterKind(k[i])) level = std::max(level, GapLevelOfKind(k[i++]));
    if (k[i] == 0) {
      close(previous, word_end, level);
      break;
    }
    if (i < node_end) continue;
    if (p <= upper_) slots_[static_cast<std::size_t>(p)].start_position = static_cast<std::int16_t>(i - midpoint);
    close(previous, word_end, level);
    previous = p++;
  }
  right_closed_ = previous > upper_;
}

void TConcordLineAssembler::StoreSortPositions(TConcordEntryRec& line) const {
  for (std::int32_t i = 0; i < kFixedPositions; ++i)
    line.fixed_sort_positions[static_cast<std::size_t>(i)] = slots_[static_cast<std::size_t>(kFirstFixedPosition + i)];
  line.other_left_collocs.Clear();
  for (std::int32_t p = kFirstFixedPosition - 1; p >= lower_; --p)
    line.other_left_collocs.Add(slots_[static_cast<std::size_t>(p)]);
  line.other_right_collocs.Clear();
  for (std::int32_t p = kLastFixedPosition + 1; p <= upper_; ++p)
    line.other_right_collocs.Add(slots_[static_cast<std::size_t>(p)]);
}

bool TConcordLineAssembler::TagPositionsFromKinds(TTagPositionsList& list, const std::vector<TextTagRec>* tags,
                                                  std::array<std::int32_t, 2> default_colours) const {
  bool coloured = false;
  // Each kind that begins a span has one of these bits; a line of plain
  // text has none, which one pass over the kinds, 8 at a time, tells.
  constexpr std::uint16_t kSpanBits = kKindKeptInHit | kKindWordOrTag;
  if ((AnyKindBits(kinds_) & kSpanBits) == 0) return false;
  const auto n = static_cast<std::int32_t>(kinds_.size());
  for (std::int32_t i = 0; i < n;) {
    const std::uint16_t kind = kinds_[static_cast<std::size_t>(i)];
    if ((kind & kSpanBits) == 0) {
      ++i;
      continue;
    }
    std::int32_t number = 0;
    bool marker = false;
    if (kind == kKindKeptInHit) {
      number = kKindKeptInHit;
    } else if (IsTagFileTagKind(kind)) {
      number = kind & kMarkerCodeMask;
    } else if ((kind & kKindMarkerFirst) == kKindMarkerFirst && kind != kKindMarkerFirst && i + 1 < n &&
               kinds_[static_cast<std::size_t>(i) + 1] == kKindMarkerFirst) {
      number = (kind & kMarkerCodeMask) | kKindWordOrTag;
      marker = true;
    }
    if (number == 0) {
      ++i;
      continue;
    }
    std::int32_t end = i + 1;
    while (end < n && kinds_[static_cast<std::size_t>(end)] == (marker ? kKindMarkerFirst : kind)) ++end;
    TTagPositionRec rec;
    rec.tag_position = static_cast<std::int16_t>(i);
    rec.used_length = static_cast<std::int16_t>(end - i);
    rec.tag_number = static_cast<std::int16_t>(number);
    rec.tag_colours = default_colours;
    if (tags && number >= 1 && number <= static_cast<std::int32_t>(tags->size())) {
      const TStoredTagRec& tag = (*tags)[static_cast<std::size_t>(number - 1)].FromSwapFile;
      rec.tag_colours = {tag.foreground_colour, tag.background_colour};
      coloured = true;
    }
    list.Add(rec);
    i = end;
  }
  return coloured;
}

}  // namespace cv7
