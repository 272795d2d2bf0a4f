// Key names of the general settings file.
//
// The key tables hold the exact key texts of the file; an empty entry is a
// slot that is not stored. The texts the file uses for coded values (sort
// keys, colour styles, association measures, tag treatments, colour names)
// are the settings' own: suite/settings/setting_names.h.
#pragma once

#include <array>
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

}  // namespace cv7
