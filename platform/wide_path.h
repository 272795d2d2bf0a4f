// File names between the suite's wide text and std::filesystem.
//
// A name travels as UTF-16 inside the suite and as UTF-8 bytes on Linux.
// Kept apart from unicode.h so that units which only convert text do not
// pull in <filesystem>.
#pragma once

#include <filesystem>

#include "platform/base_types.h"

namespace cv7 {

// The path a wide name stands for: its UTF-8 form (a lone surrogate becomes
// U+FFFD, so the path names what a write would create).
std::filesystem::path PathFromWide(WideView name);

// The wide form of a path: its bytes read as UTF-8 (ill-formed bytes become
// U+FFFD).
WideString WideFromPath(const std::filesystem::path& path);

}  // namespace cv7
