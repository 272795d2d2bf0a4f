// Data validations and hyperlinks as BIFF8 record bodies: DVAL and one DV
// per validation of a sheet, one HLINK per linked cell or cell range (the
// hyperlink object of the Office formats), and HLINKTOOLTIP. The writer
// asks for bodies built from the model; the reader hands bodies back and
// gets validations and hyperlinks. The caller frames the records.
//
// Safety rules of this unit:
//   1. Every length and count of a DV or HLINK body is checked against the
//      bytes left before anything is read or allocated: a damaged DV adds
//      nothing and answers false; a damaged HLINK raises EXLS_INVALIDHLINK.
//   2. A hyperlink's range is kept as one rectangle, clipped to the sheet
//      (65,536 rows, 256 columns): a range of more than one cell is never
//      expanded into a link per cell.
//   3. A hyperlink's path is kept and written back; nothing here opens it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/cell_validations.h"
#include "spreadsheet/sheet_items.h"

namespace cv7 {

class TXLSFormulaParser;
class TPtgParser;

inline constexpr std::uint16_t kRecordDval = 0x01B2;
inline constexpr std::uint16_t kRecordDv = 0x01BE;
inline constexpr std::uint16_t kRecordHlink = 0x01B8;
inline constexpr std::uint16_t kRecordHlinkTooltip = 0x0800;

// DVAL of a sheet with validation_count validations.
std::vector<std::uint8_t> BuildDVALBody(std::uint32_t validation_count);
// Raises the formula compiler's errors for an expression that does not
// compile.
std::vector<std::uint8_t> BuildDVBody(const TCellValidation& validation, TXLSFormulaParser& compiler);
// A new validation of validations from a DV body; false (nothing added)
// for a damaged body. A formula that cannot be decoded reads as the empty
// text, or raises EXLS_UNKNOWNFORMULA with raise_on_unknown_formula.
bool ReadDVBody(std::span<const std::uint8_t> body, TCellValidations& validations, TPtgParser& decoder,
                bool raise_on_unknown_formula, std::uint16_t sheet_index);

// hltAuto resolved from the text (case-blind): "!" a place in this
// workbook, a leading "\\" a UNC path, "http" first or an "@" a URL, ":"
// or "\" a file, anything else a URL.
TCellHyperlinkType ResolveHyperlinkType(WideView text);
// The hyperlink object (empty for an empty text).
std::vector<std::uint8_t> HyperlinkBody(WideView text, TCellHyperlinkType type);
// The HLINK body of one cell (empty for an empty text).
std::vector<std::uint8_t> BuildHLinkBody(std::uint16_t row, std::uint8_t column, WideView text,
                                         TCellHyperlinkType type);

struct THyperlinkRecord {
  TRangeRect Area;  // clipped to the sheet
  TCellHyperlinkType Type = hltURL;
  WideString Text;
};
// Raises EXLS_INVALIDHLINK for a damaged body (31 bytes or fewer than its
// fields need, an unknown moniker).
THyperlinkRecord ReadHyperlink(std::span<const std::uint8_t> body);
// Gives the cells their hyperlink: a one-cell area the cell itself, a
// larger area a hyperlink range of the sheet's cells (kept whole). An empty
// text changes nothing.
void StoreHyperlink(TCells& cells, const THyperlinkRecord& link);

// The HLINK bodies of a sheet: the cells with a hyperlink in cell order,
// then the hyperlink ranges.
std::vector<std::vector<std::uint8_t>> BuildSheetHLinkBodies(TCells& cells);

// HLINKTOOLTIP: the area and the tip text; false for a damaged body. The
// model keeps no tips: a reader may check and skip them.
bool ReadHyperlinkTooltip(std::span<const std::uint8_t> body, TRangeRect& area, WideString& tip);

}  // namespace cv7
