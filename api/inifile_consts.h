// Key names and name tables of the general settings file.
//
// The key tables hold the exact key texts of the file; an empty entry is a
// slot that is not stored. The name tables (sort keys, colour styles,
// association measures, tag treatments, colour names) give the texts the
// file uses for coded values; reading and writing both use them, so a
// written file reads back the same values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

// --- key tables -------------------------------------------------------------
// Percentage colour ranges 0-33, 34-67, 68-85, 86-100.
extern const std::array<std::u16string_view, 4> kIniPercentRanges;
// Ruler, plot and word-cloud colours, in the order of the colour slots of
// the ruler record (slot 1 is not stored).
extern const std::array<std::u16string_view, 10> kIniRulerPlotColours;
// Text colours: text, selected, background, selected background.
extern const std::array<std::u16string_view, 4> kIniTextColours;
// Word-handling kinds 0..20 (kind 20 is not stored).
extern const std::array<std::u16string_view, 21> kIniWordHandlingKinds;
// List kinds 0 lemma, 1 match, 2 stop, 3 relation-word list.
extern const std::array<std::u16string_view, 4> kIniListKinds;
// Concordance display flags: bits 0..4 of the display set and of the hide set.
extern const std::array<std::u16string_view, 5> kIniConcDisplayFlags;
extern const std::array<std::u16string_view, 5> kIniConcHideFlags;
// Text-file conversion options, bits 0..4.
extern const std::array<std::u16string_view, 5> kIniTextConversionOptions;

// --- name tables ------------------------------------------------------------
// The 31 concordance sort keys: codes 0..10 are the positions L5 .. R5
// (5 the search word), 11..30 the other keys of a concordance line.
inline constexpr int kSortNameCount = 31;
extern const std::array<std::u16string_view, kSortNameCount> sort_str_arr;
// The sort code that stands for "no key given".
inline constexpr std::uint8_t kUnsetSortKey = 13;

// The 13 office colour styles; style 7 (silver and yellow) is the default.
inline constexpr int kColourStyleNameCount = 13;
inline constexpr int kDefaultColourStyle = 7;
extern const std::array<std::u16string_view, kColourStyleNameCount> kColourStyleNames;

// The seven association measures of concgrams, in measure order (Dice,
// specific mutual information, MI3, Z, log-likelihood, T, log ratio).
inline constexpr int kMutualInfoChoiceCount = 7;
WideView MutualInfoChoices(int measure);  // empty outside 0..6

// Word-list tag treatments 0..3.
extern const std::array<std::u16string_view, 4> kTagTreatmentNames;

// Colour names: the colours with a name of their own.
struct TNamedColour {
  std::u16string_view name;
  std::uint32_t colour;  // 0x00BBGGRR
};
extern const std::array<TNamedColour, 16> kNamedColours;

}  // namespace cv7
