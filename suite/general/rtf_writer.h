// Rich text (RTF 1.x) of a rich edit's document, our own writer of a small
// subset: one font table entry per face used, one colour table entry per
// colour used (text and background, in order of first use), and per run
// the switches \b \i \ul \strike \cfN \highlightN \fN; a paragraph ends
// in \par, a bulleted one starts with a bullet and a tab. Characters
// outside ASCII are written as \uN? (N the signed 16-bit unit); "\", "{"
// and "}" are escaped. Lines end in CR LF after every \par, so the file
// reads well as text too. docs/FORMATS.md shows a whole file.
#pragma once

#include <filesystem>
#include <string>

#include "suite/general/rich_edit_base.h"

namespace cv7 {

std::string RtfOf(const TRichEdit& edit);
// Writes RtfOf(edit) to path through a safe replacement; false (the old
// file untouched) when it cannot be written.
bool SaveRichEditAsRtf(const TRichEdit& edit, const std::filesystem::path& path);

}  // namespace cv7
