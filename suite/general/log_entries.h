// How the program log (logging_utilities.h) marks its file and writes its
// entries.
//
// The log is written only as a file the library made: a new log is created
// (readable by its user only) with kLogFileFirstLine as its first line, and
// an existing file is appended to only when it is a regular file of the
// effective user that begins with that line. Any other file - one the
// settings name by mistake or by malice, a shell's start-up file, say - is
// left alone, and nothing is logged. Entries are written with their control
// characters escaped, so that a text's name cannot start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace cv7 {

// The first line of every log the library makes; the mark it appends by.
inline constexpr std::string_view kLogFileFirstLine =
    "CV7 program log (made by the corpus-analysis library, which appends only to a file that begins with this "
    "line)\n";

// utf8_text with each control character written as an escape: C0 controls
// (tab apart) and DEL as "\xNN", C1 controls, U+2028..U+202E and
// U+2066..U+2069 as "\uNNNN". Everything else is kept byte for byte.
std::string EscapedForLog(std::string_view utf8_text);

}  // namespace cv7
