/*
 * Turns a statistics record into its stored bytes and back, in the current 360-byte layout and the
 * older 328-byte one, and hands out a count, mean and deviation by offset. The four conversions
 * share the walk in ForEachField, which pairs each field with its place in the block, while PutLE
 * and GetLE move a single field. A field that is moved or added has to change both in the struct
 * and in that walk.
 */
#include "suite/general/text_stats_rec.h"

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace cv7 {

namespace {

// Little-endian access to one field of a byte block.
template <class T>
void PutLE(uint8_t* at, T value) {
  using U = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint8_t>>;
  // The bits of a float or double are kept exactly, and shifting puts the lowest byte first on any
  // machine: 6789 (0x1A85) is stored as 85 1A 00 00. U covers sizes 8, 4 and 1, so a two-byte
  // field would not compile here.
  const U bits = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <class T>
T GetLE(const uint8_t* at) {
  using U = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint8_t>>;
  U bits = 0;
  // Each byte is widened to U before the shift, because the upper bytes of the eight-byte
  // julian_date move by 32 bits and more, too far for an int.
  for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(at[i]) << (8 * i));
  return std::bit_cast<T>(bits);
}

// Visits every named field of the record below `limit` bytes with its
// offset, in stored order. The same walk writes and reads, so the two
// directions cannot drift apart.
template <class Rec, class Fn>
void ForEachField(Rec& r, size_t limit, Fn&& fn) {
  // A field is visited only if it ends within limit. With 328, folder_index (324 + 4) still fits
  // and centrality_mean (328 + 4) does not.
  auto f = [&](size_t offset, auto& field) {
    if (offset + sizeof(field) <= limit) fn(offset, field);
  };
  f(0, r.tokens_used);
  f(4, r.tokens_used_mean);
  f(8, r.tokens_used_sd);
  f(12, r.sentences);
  f(16, r.sentence_mean);
  f(20, r.sentence_sd);
  f(24, r.paragraphs);
  f(28, r.paragraph_mean);
  f(32, r.paragraph_sd);
  f(36, r.headings);
  f(40, r.heading_mean);
  f(44, r.heading_sd);
  f(48, r.sections);
  f(52, r.section_mean);
  f(56, r.section_sd);
  f(60, r.tokens);
  f(64, r.stop_tokens_removed);
  f(68, r.stop_types_removed);
  f(72, r.numbers_removed);
  f(76, r.types);
  f(80, r.sttr_basis);
  f(84, r.running_words_used);
  f(88, r.julian_date);
  f(96, r.file_exists);
  for (size_t i = 0; i < 3; ++i) f(97 + i, r.pad97[i]);
  f(100, r.text_size);
  f(104, r.sttr_chunks);
  f(108, r.sttr_mean);
  f(112, r.sttr_sd);
  // The last entry, k = 50, lies at 316 and ends at 320, where text_number begins.
  for (size_t k = 0; k < 51; ++k) f(116 + 4 * k, r.word_lengths[k]);
  f(320, r.text_number);
  f(324, r.folder_index);
  f(328, r.centrality_mean);
  f(332, r.centrality_sd);
  f(336, r.marker);
  for (size_t i = 0; i < 20; ++i) f(340 + i, r.spare340[i]);
}

}  // namespace

// The marker is copied like the other fields and not set here, so the caller has to fill it in
// before writing.
TTextStatsRawBytes TextStatsRawToBytes(const TOneTextStatsRaw& rec) {
  TTextStatsRawBytes out{};
  ForEachField(rec, out.size(), [&](size_t offset, const auto& field) { PutLE(out.data() + offset, field); });
  return out;
}

TOneTextStatsRaw TextStatsRawFromBytes(std::span<const uint8_t, kTextStatsRawSize> bytes) {
  TOneTextStatsRaw rec;
  ForEachField(rec, bytes.size(), [&](size_t offset, auto& field) {
    field = GetLE<std::remove_reference_t<decltype(field)>>(bytes.data() + offset);
  });
  return rec;
}

TOneTextStatsRaw OneTextStatsRecFromOld(std::span<const uint8_t, kTextStatsOldRawSize> old) {
  // Fields beyond the old layout are not visited and keep the struct's zero initialisers.
  TOneTextStatsRaw rec;
  ForEachField(rec, old.size(), [&](size_t offset, auto& field) {
    field = GetLE<std::remove_reference_t<decltype(field)>>(old.data() + offset);
  });
  return rec;
}

TTextStatsOldRawBytes OneTextStatsRecToOld(const TOneTextStatsRaw& rec) {
  TTextStatsOldRawBytes out{};
  ForEachField(rec, out.size(), [&](size_t offset, const auto& field) { PutLE(out.data() + offset, field); });
  return out;
}

// The references point into rec: writing through them changes the record, and they must not
// outlive it.
TTextStatsTripleRef TextStatsTriple(TOneTextStatsRaw& rec, size_t offset) {
  switch (offset) {
    case kStatsTripleTokensUsed:
      return {rec.tokens_used, rec.tokens_used_mean, rec.tokens_used_sd};
    case kStatsTripleSentences:
      return {rec.sentences, rec.sentence_mean, rec.sentence_sd};
    case kStatsTripleParagraphs:
      return {rec.paragraphs, rec.paragraph_mean, rec.paragraph_sd};
    case kStatsTripleHeadings:
      return {rec.headings, rec.heading_mean, rec.heading_sd};
    case kStatsTripleSections:
      return {rec.sections, rec.section_mean, rec.section_sd};
    case kStatsTripleSttr:
      return {rec.sttr_chunks, rec.sttr_mean, rec.sttr_sd};
    default:
      AssertionFailure("TextStatsTriple: no statistics triple at offset " + std::to_string(offset));
  }
}

}  // namespace cv7
