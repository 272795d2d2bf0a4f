/*
 * Turns a requested format or font change into the table index an item should use next, by loading
 * a record into its table's buffer, comparing, writing and saving.
 */
#include "spreadsheet/item_formats.h"

namespace cv7 {

std::optional<int> ChangedXF(TCommonWorkbookCellData& data, int xf, const TXFChange& change) {
  TXFData& buffer = data.XFTable.LoadXFToBuffer(xf);
  if (change.Same(buffer)) return std::nullopt;
  change.Write(buffer);
  return data.XFTable.SaveChangedBuffer();
}

std::optional<int> ChangedFontXF(TCommonWorkbookCellData& data, int xf, const TFontChange& change) {
  const int font_index = data.XFTable.Entry(xf).FontIndex;
  TFontData& buffer = data.FontTable.LoadFontToBuffer(font_index);
  if (change.Same(buffer)) return std::nullopt;
  change.Write(buffer);
  const int font = data.FontTable.SaveChangedBuffer();
  const std::optional<int> changed = ChangedXF(data, xf, XFField(&TXFData::FontIndex, font));
  // Returning xf when the record already has that font index keeps an empty answer for an
  // unchanged font.
  return changed ? changed : std::optional<int>(xf);
}

TColor ColorIndexRGB(const TXLPalette& palette, int index) {
  if (index == 57) return 0x000000;
  if (index == 58) return 0xFFFFFF;
  return palette.XLSColorIndexToColorRGB(index);
}

}  // namespace cv7
