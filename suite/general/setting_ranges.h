// Ends of the ranges the general settings file's numbers are held to, where
// code beyond the settings reader must hold to them too (the reader's whole
// table is in docs/ARCHITECTURE.md, "Ranges of the numeric settings").
#pragma once

#include <cstdint>

namespace cv7 {

// "dispersion divisions": every row of a word list carries a count per
// division, so the number multiplies the list's memory. ComputedByteDivisions
// takes more than this many as this many.
inline constexpr int kMaxDispersionDivisions = 100;

// "concordance save as text characters": the width each example line of a
// hits report is padded or cut to.
inline constexpr std::int32_t kConcTextCharactersMin = 10;
inline constexpr std::int32_t kConcTextCharactersMax = 1000;

}  // namespace cv7
