// The names of coded setting values: concordance sort keys, office colour
// styles, association measures, word-list tag treatments and colour names.
//
// The general settings file writes and reads coded values by these texts,
// so a written file reads back the same values; notes and headings use them
// too (the key-words holder names its association measures by them).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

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
