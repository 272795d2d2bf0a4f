// Rich-text run descriptors: how cells and comments describe the fonts of
// parts of their text, as an 8-bit string of descriptors
// "From-To(keyword:value;...);" (positions counted from 1, both ends
// included; keywords "style:" with b, i, u; "color:" a hexadecimal colour,
// red in the low byte; "size:" points; "font:" a name; "script:" super or
// sub). The routines turn descriptors into entries of the workbook's font
// table and into the two run arrays of BIFF8 (rich shared strings and text
// objects), turn a font back into a descriptor, shift descriptors, and
// measure a text with its runs for the auto-fit of columns.
//
// Descriptors whose span is not two integers raise EConvertError, as does a
// size or colour that is not a number; nothing is caught here.
#pragma once

#include <string>
#include <string_view>

#include "platform/base_types.h"
#include "spreadsheet/unique_tables.h"

namespace cv7 {

// The font index of base_font with the descriptor's properties applied (an
// equal or new entry of the table); base_font itself when the properties
// hold no keyword.
int RunFormatToFontIndex(std::string_view properties, int base_font, TVirtualFontTable& fonts);

// "From-To(style:..;color:RRGGBB;size:..;font:..;script:..;);" for a font
// entry; the empty string for an index outside the table.
std::string FontIndexToRunFormat(int from, int to, int font_index, const TVirtualFontTable& fonts);

// The formatting runs of a rich shared string: four bytes a run (character
// index from 0, font index; both 16-bit little-endian), two runs per
// descriptor. Font indexes above 3 are written plus one (BIFF8 has no font
// record 4).
std::string RichFormatToStringRuns(std::string_view rich_format, int base_font, TVirtualFontTable& fonts);

// The runs of a text object: eight bytes a run (as above, then four zero
// bytes); a run back to the base font is left out where the next descriptor
// starts exactly there.
std::string RichFormatToTextObjectRuns(std::string_view rich_format, int base_font, TVirtualFontTable& fonts);

// Every descriptor moved by offset positions, its properties unchanged.
std::string ShiftRichFormat(std::string_view rich_format, int offset);

// The width in pixels a text with its runs needs in a cell rotated by
// rotation degrees: at least 12, except 0 for an empty text.
int MeasureRichText(WideView text, int rotation, std::string_view rich_format, TVirtualFontTable& fonts,
                    int base_font);

}  // namespace cv7
