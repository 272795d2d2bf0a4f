// Statistics of one text (or of all texts: the overall record). The first
// 360 bytes are written to list files exactly as they lie in memory
// (little-endian); the file name travels behind them as a string.
//
// Three-value statistics (count, mean, standard deviation) sit at offsets
// 0, 12, 24, 36, 48 and 104. While a text is being counted the third value
// of the sentence, paragraph, heading, section and standardised type/token
// triples holds the running sum of squared deviations; finishing the record
// turns it into a standard deviation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base_types.h"

namespace cv7 {

// The raw 360-byte part.
struct TOneTextStatsRaw {
  int32_t tokens_used = 0;          //   0 running words counted into the list
  float tokens_used_mean = 0;       //   4 (merged, not shown)
  float tokens_used_sd = 0;         //   8 (merged, not shown)
  int32_t sentences = 0;            //  12
  float sentence_mean = 0;          //  16
  float sentence_sd = 0;            //  20
  int32_t paragraphs = 0;           //  24
  float paragraph_mean = 0;         //  28
  float paragraph_sd = 0;           //  32
  int32_t headings = 0;             //  36
  float heading_mean = 0;           //  40
  float heading_sd = 0;             //  44
  int32_t sections = 0;             //  48
  float section_mean = 0;           //  52
  float section_sd = 0;             //  56
  int32_t tokens = 0;               //  60 running words in the text
  int32_t stop_tokens_removed = 0;  //  64
  int32_t stop_types_removed = 0;   //  68
  int32_t numbers_removed = 0;      //  72
  int32_t types = 0;                //  76
  int32_t sttr_basis = 0;           //  80 standardised type/token basis
  int32_t running_words_used = 0;   //  84 sum of running words used in list
  double julian_date = 0;           //  88 date of the text
  uint8_t file_exists = 0;          //  96 set by FilesStillExisting
  uint8_t pad97[3] = {0, 0, 0};     //  97
  uint32_t text_size = 0;           // 100 bytes
  int32_t sttr_chunks = 0;          // 104 standardised type/token triple
  float sttr_mean = 0;              // 108
  float sttr_sd = 0;                // 112
  int32_t word_lengths[51] = {};    // 116 entry k = words of k letters
  int32_t text_number = 0;          // 320 0-based per text; file number overall
  int32_t folder_index = 0;         // 324 index in the list's folders, -1 none
  float centrality_mean = 0;        // 328
  float centrality_sd = 0;          // 332
  int32_t marker = 0;               // 336 6789 whenever written
  uint8_t spare340[20] = {};        // 340 carried as they are
};

static_assert(sizeof(TOneTextStatsRaw) == 360);
static_assert(offsetof(TOneTextStatsRaw, tokens) == 60);
static_assert(offsetof(TOneTextStatsRaw, julian_date) == 88);
static_assert(offsetof(TOneTextStatsRaw, file_exists) == 96);
static_assert(offsetof(TOneTextStatsRaw, text_size) == 100);
static_assert(offsetof(TOneTextStatsRaw, sttr_chunks) == 104);
static_assert(offsetof(TOneTextStatsRaw, word_lengths) == 116);
static_assert(offsetof(TOneTextStatsRaw, text_number) == 320);
static_assert(offsetof(TOneTextStatsRaw, marker) == 336);

// The whole record: the raw part plus the text's file name (in a list entry
// the name without its folder; in the overall record the overall label).
struct TOne_text_stats_rec : TOneTextStatsRaw {
  WideString file_name;
};

constexpr int32_t kStatsRecordMarker = 6789;
constexpr size_t kTextStatsRawSize = sizeof(TOneTextStatsRaw);

// --- stored forms ----------------------------------------------------------

// The 360 raw bytes of a record as they go to disk, written field by field
// (little-endian); the bytes no field names (97..99, 340..359) are carried.
using TTextStatsRawBytes = std::array<uint8_t, kTextStatsRawSize>;
TTextStatsRawBytes TextStatsRawToBytes(const TOneTextStatsRaw& rec);
TOneTextStatsRaw TextStatsRawFromBytes(std::span<const uint8_t, kTextStatsRawSize> bytes);

// The older 328-byte layout (`one_text_stats_rec_old`), written by lists of
// layout version 21 and lower. Its bytes 0..327 hold the same fields at the
// same offsets as the current layout (tokens used up to the folder index at
// 324); it has no centrality scores, no marker and no spare bytes.
constexpr size_t kTextStatsOldRawSize = 328;
using TTextStatsOldRawBytes = std::array<uint8_t, kTextStatsOldRawSize>;
// The current record made from an old one: the shared fields copied, the
// centrality scores, the marker and the spare bytes zero.
TOneTextStatsRaw OneTextStatsRecFromOld(std::span<const uint8_t, kTextStatsOldRawSize> old);
// The old form of a record (its first 328 bytes); used to write files for
// older readers and to test the conversion.
TTextStatsOldRawBytes OneTextStatsRecToOld(const TOneTextStatsRaw& rec);

// --- three-value statistics ---------------------------------------------------

// Offsets of the (count, mean, standard deviation) triples.
constexpr size_t kStatsTripleTokensUsed = 0;
constexpr size_t kStatsTripleSentences = 12;
constexpr size_t kStatsTripleParagraphs = 24;
constexpr size_t kStatsTripleHeadings = 36;
constexpr size_t kStatsTripleSections = 48;
constexpr size_t kStatsTripleSttr = 104;

struct TTextStatsTripleRef {
  int32_t& count;
  float& mean;
  float& sd;
};
// The triple at one of the offsets above; an assertion for any other offset.
TTextStatsTripleRef TextStatsTriple(TOneTextStatsRaw& rec, size_t offset);

}  // namespace cv7
