// The printer settings record and the routines that fill and convert it:
// margins, header and footer, page rectangles in millimetres and printer
// pixels, date stamps.
//
// No printer exists here: pages are rendered to PDF. Whoever stands in for
// the printer gives the page size and the resolutions through
// SetPrinterPageGeometry; everything else is computed from the record.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/base_types.h"

namespace cv7 {

// Measurement units of the print settings.
enum TPrint_measurement_units : std::uint8_t {
  pmu_inches = 0,
  pmu_centimetres = 1,
  pmu_pixels = 2,
};

enum print_orientation_type : std::uint8_t {
  po_portrait = 0,
  po_landscape = 1,
};

inline constexpr long double kInchToCm = 2.54L;
inline constexpr long double kInchToMm = 25.4L;

// A rectangle of 32-bit edges, as stored in the printer record.
struct TPrintRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const TPrintRect&, const TPrintRect&) = default;
};

// The printer settings record: 920 bytes, copied and stored as they are.
// Bytes that no accessor names are carried unchanged; a new record is all zero.
struct TCVPrinter_rec {
  static constexpr std::size_t kSize = 920;
  static constexpr std::size_t kMaxHeaderChars = 80;

  static constexpr std::size_t kFilledOffset = 0;              // 16-bit: 0 = not yet filled
  static constexpr std::size_t kPrintableWidthOffset = 480;    // int32, printer pixels
  static constexpr std::size_t kPrintableHeightOffset = 484;   // int32, printer pixels
  static constexpr std::size_t kScreenPPIOffset = 488;         // int32
  static constexpr std::size_t kPrinterPPIOffset = 492;        // int32
  static constexpr std::size_t kPageRectMMOffset = 496;        // 4 x int32, millimetres
  static constexpr std::size_t kMarginRectMMOffset = 512;      // 4 x int32, millimetres
  static constexpr std::size_t kPrintableRectPixelsOffset = 528;  // 4 x int32
  static constexpr std::size_t kPageRectPixelsOffset = 544;    // 4 x int32
  static constexpr std::size_t kPrinterToScreenOffset = 568;   // single
  static constexpr std::size_t kHeaderWantedOffset = 572;      // byte
  static constexpr std::size_t kFooterWantedOffset = 573;      // byte
  static constexpr std::size_t kHeaderTextOffset = 574;        // 81 UTF-16 units
  static constexpr std::size_t kFooterTextOffset = 736;        // 81 UTF-16 units
  static constexpr std::size_t kLeftMarginOffset = 900;        // single
  static constexpr std::size_t kRightMarginOffset = 904;       // single
  static constexpr std::size_t kTopMarginOffset = 908;         // single
  static constexpr std::size_t kBottomMarginOffset = 912;      // single
  static constexpr std::size_t kUnitsOffset = 916;             // byte
  static constexpr std::size_t kMonochromeOffset = 917;        // byte
  static constexpr std::size_t kOrientationOffset = 918;       // byte

  std::array<std::uint8_t, kSize> bytes{};

  std::uint8_t GetByte(std::size_t offset) const;
  void SetByte(std::size_t offset, std::uint8_t v);
  std::int32_t GetInt32(std::size_t offset) const;
  void SetInt32(std::size_t offset, std::int32_t v);
  float GetSingle(std::size_t offset) const;
  void SetSingle(std::size_t offset, float v);
  TPrintRect GetRect(std::size_t offset) const;
  void SetRect(std::size_t offset, const TPrintRect& r);

  std::uint16_t Filled() const;
  void SetFilled(std::uint16_t v);
  std::int32_t PrintableWidth() const { return GetInt32(kPrintableWidthOffset); }
  std::int32_t PrintableHeight() const { return GetInt32(kPrintableHeightOffset); }
  std::int32_t ScreenPixelsPerInch() const { return GetInt32(kScreenPPIOffset); }
  void SetScreenPixelsPerInch(std::int32_t v) { SetInt32(kScreenPPIOffset, v); }
  std::int32_t PrinterPixelsPerInch() const { return GetInt32(kPrinterPPIOffset); }
  void SetPrinterPixelsPerInch(std::int32_t v) { SetInt32(kPrinterPPIOffset, v); }
  TPrintRect PageRectMM() const { return GetRect(kPageRectMMOffset); }
  TPrintRect MarginRectMM() const { return GetRect(kMarginRectMMOffset); }
  TPrintRect PrintableRectPixels() const { return GetRect(kPrintableRectPixelsOffset); }
  TPrintRect PageRectPixels() const { return GetRect(kPageRectPixelsOffset); }
  float PrinterToScreenRatio() const { return GetSingle(kPrinterToScreenOffset); }
  bool HeaderWanted() const { return GetByte(kHeaderWantedOffset) != 0; }
  bool FooterWanted() const { return GetByte(kFooterWantedOffset) != 0; }
  // The texts up to their terminating zero (at most 80 characters).
  WideString HeaderText() const { return GetText(kHeaderTextOffset); }
  WideString FooterText() const { return GetText(kFooterTextOffset); }
  float LeftMargin() const { return GetSingle(kLeftMarginOffset); }
  float RightMargin() const { return GetSingle(kRightMarginOffset); }
  float TopMargin() const { return GetSingle(kTopMarginOffset); }
  float BottomMargin() const { return GetSingle(kBottomMarginOffset); }
  std::uint8_t Units() const { return GetByte(kUnitsOffset); }
  bool Monochrome() const { return GetByte(kMonochromeOffset) != 0; }
  void SetMonochrome(bool v) { SetByte(kMonochromeOffset, v ? 1 : 0); }
  std::uint8_t Orientation() const { return GetByte(kOrientationOffset); }

  WideString GetText(std::size_t offset) const;
  // Clears the 81-unit field, then stores at most the first 80 characters.
  void SetText(std::size_t offset, WideView text);

  friend bool operator==(const TCVPrinter_rec&, const TCVPrinter_rec&) = default;
};
static_assert(sizeof(TCVPrinter_rec) == TCVPrinter_rec::kSize);
static_assert(TCVPrinter_rec::kHeaderTextOffset + 2 * (TCVPrinter_rec::kMaxHeaderChars + 1) ==
              TCVPrinter_rec::kFooterTextOffset);
static_assert(TCVPrinter_rec::kFooterTextOffset + 2 * (TCVPrinter_rec::kMaxHeaderChars + 1) <=
              TCVPrinter_rec::kLeftMarginOffset);

// Called with the sender and the record when the print settings change.
using TPrinterInfoChangeEvent = std::function<void(void* sender, TCVPrinter_rec& rec)>;

// Names of the orientations ("Portrait", "Landscape") and units ("Inches",
// "Centimetres", "Pixels"); empty for any other value.
WideString OrientationToStr(std::uint8_t orientation);
WideString UnitsToStr(std::uint8_t units);

// 2.54 for centimetres, 1.0 for every other unit.
float DefaultMarginForUnits(std::uint8_t units);

// A margin given in inches, expressed in the unit.
float PrintMarginValue(std::uint8_t units, float pixels_per_inch, float margin_inches);

// A measure in the unit turned into pixels at the given resolution, rounded
// half to even (and held inside the 32-bit range). Any other unit answers the
// resolution itself.
std::int32_t PixelWidth(std::uint8_t units, std::int32_t pixels_per_inch, float measure);

// Centimetres, unless the user's locale measures in inches (the United
// States and a few others).
std::uint8_t LocaleDefaultPrintUnits();

// Units := the locale's default (or the given units), the four margins := the
// unit's default margin, monochrome and orientation cleared.
void SetPrinterUnitsToDefault(TCVPrinter_rec& rec);
void SetPrinterUnitsToDefault(TCVPrinter_rec& rec, std::uint8_t units);

// The text with its first "<date>" (matched with case) replaced by the date,
// formatted "dd mmm yyyy" ("05 Mar 2024"); unchanged when there is none. The
// one-argument form uses today's local date.
WideString FormattedWithDateStr(const WideString& text);
WideString FormattedWithDateStr(const WideString& text, int year, int month, int day);

// Keeps left and top, swaps width and height.
void InvertTheRect(TPrintRect& rect);

void SetOrientation(std::uint8_t orientation, TCVPrinter_rec& rec);
void SetHeader(WideView text, TCVPrinter_rec& rec);
void SetFooter(WideView text, TCVPrinter_rec& rec);
void SetHeaderWanted(bool wanted, TCVPrinter_rec& rec);
void SetFooterWanted(bool wanted, TCVPrinter_rec& rec);
// Stores the units and the four margins.
void SetMargins(float left, float top, float right, float bottom, std::uint8_t units,
                TCVPrinter_rec& rec);

// Computes the printable rectangle in printer pixels, the rectangle inside the
// margins in millimetres and the printable width and height from margins given
// in the record's own unit (the units argument takes no part). Needs the page
// rectangles and the printer resolution in the record.
void SetPrinterSizesToMargins(float left, float top, float right, float bottom,
                              std::uint8_t units, TCVPrinter_rec& rec);

// Printer-to-screen ratio := printer pixels per inch / screen pixels per inch.
// Without a screen resolution the ratio becomes 1.
void ComputePtoS_and_StoPRatios(TCVPrinter_rec& rec);

// Stands in for asking a printer: the page rectangle in millimetres (0, 0,
// width, height), the page rectangle in printer pixels at the printer
// resolution (rounded half to even), both resolutions and the filled marker.
void SetPrinterPageGeometry(TCVPrinter_rec& rec, std::int32_t page_width_mm,
                            std::int32_t page_height_mm, std::int32_t printer_pixels_per_inch,
                            std::int32_t screen_pixels_per_inch);

}  // namespace cv7
