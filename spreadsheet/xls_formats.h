// The vocabulary of cell formatting: alignment, border, fill, font and page
// enumerations (ordinals as MS-XLS numbers them), the shared colour table
// and a workbook's editable palette with the nearest-colour search, and the
// conversions between pixels, points, characters and BIFF8 column-width
// units, whose constants come from the screen metrics of XLSSettings().
#pragma once

#include <cstdint>
#include <vector>

#include "spreadsheet/xls_settings.h"

namespace cv7 {

enum TCellHAlignment : std::uint8_t {
  xlHAlignGeneral,
  xlHAlignLeft,
  xlHAlignCenter,
  xlHAlignRight,
  xlHAlignFill,
  xlHAlignJustify,
  xlHAlignCenterAcrossSelection
};
enum TCellVAlignment : std::uint8_t { xlVAlignTop, xlVAlignCenter, xlVAlignBottom, xlVAlignJustify };
enum TCellBorderIndex : std::uint8_t { xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom, xlBorderAll };
enum TXLBorderStyle : std::uint8_t {
  bsNone,
  bsThin,
  bsMedium,
  bsDashed,
  bsDotted,
  bsThick,
  bsDouble,
  bsHair,
  bsMediumDashed,
  bsDashDot,
  bsMediumDashDot,
  bsDashDotDot,
  bsMediumDashDotDot,
  bsSlantedDashDot
};
enum TXLPattern : std::uint8_t {
  xlPatternNone,
  xlPatternSolid,
  xlPatternGray50,
  xlPatternGray75,
  xlPatternGray25,
  xlPatternHorizontal,
  xlPatternVertical,
  xlPatternDown,
  xlPatternUp,
  xlPatternCrissCross,
  xlPatternChecker,
  xlPatternLightHorizontal,
  xlPatternLightVertical,
  xlPatternLightDown,
  xlPatternLightUp,
  xlPatternGrid,
  xlPatternSemiGray75,
  xlPatternGray16,
  xlPatternGray8
};
enum TXLFontUnderlineStyle : std::uint8_t {
  xlFontUnderlineNone,
  xlFontUnderlineSingle,
  xlFontUnderlineDouble,
  xlFontUnderlineSingleAcc,
  xlFontUnderlineDoubleAcc
};
enum TXLFontSSStyle : std::uint8_t { xlFontSSNone, xlFontSSSuper, xlFontSSSub };
enum TXLSPageOrientation : std::uint8_t { xlLandscape, xlPortrait };
enum TXLSPrintOrder : std::uint8_t { xlDownOver, xlOverDown };
enum TXLPaperSize : std::uint8_t {
  xlPaperDefault,
  xlPaperLetter,
  xlPaperLetterSmall,
  xlPaperTabloid,
  xlPaperLedger,
  xlPaperLegal,
  xlPaperStatement,
  xlPaperExecutive,
  xlPaperA3,
  xlPaperA4,
  xlPaperA4Small,
  xlPaperA5,
  xlPaperB4,
  xlPaperB5,
  xlPaperFolio,
  xlPaperQuarto,
  xlPaper10x14,
  xlPaper11x17,
  xlPaperNote,
  xlPaperEnvelope9,
  xlPaperEnvelope10,
  xlPaperEnvelope11,
  xlPaperEnvelope12,
  xlPaperEnvelope14,
  xlPaperCsheet,
  xlPaperDsheet,
  xlPaperEsheet,
  xlPaperEnvelopeDL,
  xlPaperEnvelopeC3,
  xlPaperEnvelopeC4,
  xlPaperEnvelopeC5,
  xlPaperEnvelopeC6,
  xlPaperEnvelopeC65,
  xlPaperEnvelopeB4,
  xlPaperEnvelopeB5,
  xlPaperEnvelopeB6,
  xlPaperEnvelopeItaly,
  xlPaperEnvelopeMonarch,
  xlPaperEnvelopePersonal,
  xlPaperFanfoldUS,
  xlPaperFanfoldStdGerman,
  xlPaperFanfoldLegalGerman
};

// An index 1..58 into the colour table.
using TXLColorIndex = std::uint8_t;

// System colours (high byte 0x80, the system colour number below) become
// the default Windows colours of the few the library meets (window 0xFFFFFF,
// window text and every other 0); other values keep their low 24 bits.
TColor ColorToRGB(TColor color);
// Euclidean distance of the red, green and blue bytes, rounded half to even.
int ColorDistance(TColor a, TColor b);
// The colour-table index (1..58) nearest to color; lower index on a tie.
TXLColorIndex NearestColorIndex(TColor color);
// An index outside 1..58 gives black.
TColor ColorIndexToColor(int index);
constexpr int ColorIndexToBiff(TXLColorIndex index) { return index + 7; }
constexpr TXLColorIndex BiffToColorIndex(int biff) {
  return (biff >= 8 && biff <= 65) ? static_cast<TXLColorIndex>(biff - 7) : 1;
}
int BorderStyleWidth(TXLBorderStyle style);

class TXLPalette {
 public:
  TXLPalette() { SetDefault(); }
  // Entries 1..56 of the colour table as they are now.
  void SetDefault();
  int ColorCount() const { return static_cast<int>(colors_.size()); }
  // 1 + the position of the nearest entry; an empty palette gives 1.
  int ColorToXLSColorIndex(TColor color) const;
  // The entry at position index - 1 (black outside the palette).
  TColor XLSColorIndexToColorRGB(int index) const;
  void SetColor(int index, TColor color);
  void Clear() { colors_.clear(); }
  void AddColor(TColor color) { colors_.push_back(color); }

 private:
  std::vector<TColor> colors_;
};

double PixelsToChars(double pixels);
double CharsToPixels(double chars);
int CharsToColumnUnits(double chars);
double ColumnUnitsToChars(int units);
double PixelsToPoints(double pixels);
double PointsToPixels(double points);

}  // namespace cv7
