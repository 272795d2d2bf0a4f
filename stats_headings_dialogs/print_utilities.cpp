/*
 * Keeps printer settings in a flat byte record and computes page geometry from them. The record's
 * byte accessors check each offset, and the free functions go through them with the named offsets.
 * SetPrinterPageGeometry has to run first, since SetPrinterSizesToMargins needs its page
 * rectangles and resolution, and ComputePtoS_and_StoPRatios needs both resolutions. The unit must
 * also be in the record before the sizes are computed. Storing new margins or units does not
 * refresh the derived rectangles, so the sizes have to be computed again afterwards.
 */
#include "stats_headings_dialogs/print_utilities.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include <unicode/uloc.h>
#include <unicode/ulocdata.h>

namespace cv7 {
namespace {

// Returns the offset when the whole field lies inside the record. The first test keeps the
// subtraction in the second from wrapping below zero, and subtracting instead of adding avoids
// overflow: offset 917 with width 4 fails because only 3 bytes remain.
std::size_t CheckedOffset(std::size_t offset, std::size_t width) {
  if (offset > TCVPrinter_rec::kSize || width > TCVPrinter_rec::kSize - offset) {
    AssertionFailure("TCVPrinter_rec: field outside the record");
  }
  return offset;
}

// Nearest integer, ties to even, held inside the 32-bit range (NaN gives 0).
std::int32_t RoundToInt32(long double v) {
  // NaN would slip past both range tests below. Those tests come before the cast because
  // converting NaN or a value outside the integer's range is undefined.
  if (std::isnan(v)) return 0;
  const long double r = std::nearbyint(v);
  if (r <= static_cast<long double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::int32_t ClampToInt32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

constexpr const char16_t* kShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

WideString TwoDigits(int v) {
  WideString s;
  s.push_back(static_cast<char16_t>(u'0' + (v / 10) % 10));
  s.push_back(static_cast<char16_t>(u'0' + v % 10));
  return s;
}

WideString DecimalText(int v) {
  WideString s;
  const bool negative = v < 0;
  // Widened before negating, since the lowest int has no positive counterpart in int.
  long long n = negative ? -static_cast<long long>(v) : v;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  if (negative) s.insert(s.begin(), u'-');
  return s;
}

}  // namespace

// --- TCVPrinter_rec -------------------------------------------------------

std::uint8_t TCVPrinter_rec::GetByte(std::size_t offset) const { return bytes[CheckedOffset(offset, 1)]; }
void TCVPrinter_rec::SetByte(std::size_t offset, std::uint8_t v) { bytes[CheckedOffset(offset, 1)] = v; }

std::int32_t TCVPrinter_rec::GetInt32(std::size_t offset) const {
  CheckedOffset(offset, 4);
  std::uint32_t v = 0;
  // Starts at the highest byte, so the stored order is low byte first whatever the machine: 2C 01
  // 00 00 reads as 300.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

void TCVPrinter_rec::SetInt32(std::size_t offset, std::int32_t v) {
  CheckedOffset(offset, 4);
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

float TCVPrinter_rec::GetSingle(std::size_t offset) const {
  // The four bytes hold the float's bit pattern, not a converted number: 1.0 is stored as 00 00 80
  // 3F.
  return std::bit_cast<float>(static_cast<std::uint32_t>(GetInt32(offset)));
}

void TCVPrinter_rec::SetSingle(std::size_t offset, float v) {
  SetInt32(offset, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v)));
}

TPrintRect TCVPrinter_rec::GetRect(std::size_t offset) const {
  return TPrintRect{GetInt32(offset), GetInt32(offset + 4), GetInt32(offset + 8), GetInt32(offset + 12)};
}

void TCVPrinter_rec::SetRect(std::size_t offset, const TPrintRect& r) {
  SetInt32(offset, r.left);
  SetInt32(offset + 4, r.top);
  SetInt32(offset + 8, r.right);
  SetInt32(offset + 12, r.bottom);
}

std::uint16_t TCVPrinter_rec::Filled() const {
  return static_cast<std::uint16_t>(GetByte(kFilledOffset) | (GetByte(kFilledOffset + 1) << 8));
}

void TCVPrinter_rec::SetFilled(std::uint16_t v) {
  SetByte(kFilledOffset, static_cast<std::uint8_t>(v));
  SetByte(kFilledOffset + 1, static_cast<std::uint8_t>(v >> 8));
}

WideString TCVPrinter_rec::GetText(std::size_t offset) const {
  // The check covers the whole field of 81 units, 162 bytes, though reading stops at the first
  // zero or after 80 units.
  CheckedOffset(offset, 2 * (kMaxHeaderChars + 1));
  WideString s;
  for (std::size_t i = 0; i < kMaxHeaderChars; ++i) {
    const auto c = static_cast<char16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void TCVPrinter_rec::SetText(std::size_t offset, WideView text) {
  CheckedOffset(offset, 2 * (kMaxHeaderChars + 1));
  // Clearing first removes the tail of a longer earlier text and leaves the 81st unit zero as the
  // terminator, because at most 80 units are copied.
  for (std::size_t i = 0; i < 2 * (kMaxHeaderChars + 1); ++i) bytes[offset + i] = 0;
  const std::size_t n = std::min(text.size(), kMaxHeaderChars);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[offset + 2 * i] = static_cast<std::uint8_t>(text[i]);
    bytes[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}

// --- Units and conversions --------------------------------------------------

WideString OrientationToStr(std::uint8_t orientation) {
  switch (orientation) {
    case po_portrait: return u"Portrait";
    case po_landscape: return u"Landscape";
    default: return {};
  }
}

WideString UnitsToStr(std::uint8_t units) {
  switch (units) {
    case pmu_inches: return u"Inches";
    case pmu_centimetres: return u"Centimetres";
    case pmu_pixels: return u"Pixels";
    default: return {};
  }
}

float DefaultMarginForUnits(std::uint8_t units) {
  return units == pmu_centimetres ? static_cast<float>(kInchToCm) : 1.0f;
}

// An unknown unit leaves the margin in inches. At 600 pixels per inch, a half-inch margin becomes
// 300 pixels or 1.27 centimetres.
float PrintMarginValue(std::uint8_t units, float pixels_per_inch, float margin_inches) {
  switch (units) {
    case pmu_centimetres: return static_cast<float>(margin_inches * kInchToCm);
    case pmu_pixels: return margin_inches * pixels_per_inch;
    default: return margin_inches;
  }
}

// One and a half inches at 300 pixels per inch gives 450; half an inch at 5 gives 2.5, which
// rounds to the even 2.
std::int32_t PixelWidth(std::uint8_t units, std::int32_t pixels_per_inch, float measure) {
  const long double m = measure;
  switch (units) {
    case pmu_inches: return RoundToInt32(m * pixels_per_inch);
    case pmu_centimetres: return RoundToInt32(m * pixels_per_inch / kInchToCm);
    case pmu_pixels: return RoundToInt32(m);
    default: return pixels_per_inch;
  }
}

std::uint8_t LocaleDefaultPrintUnits() {
  UErrorCode status = U_ZERO_ERROR;
  const UMeasurementSystem system = ulocdata_getMeasurementSystem(uloc_getDefault(), &status);
  // An ICU failure and the other measurement systems, the British one included, all lead to
  // centimetres.
  if (U_SUCCESS(status) && system == UMS_US) return pmu_inches;
  return pmu_centimetres;
}

void SetPrinterUnitsToDefault(TCVPrinter_rec& rec) {
  SetPrinterUnitsToDefault(rec, LocaleDefaultPrintUnits());
}

// Writes the unit and the margins together, because a stored margin carries no unit: 1.0 meant as
// an inch would become a centimetre if the unit changed alone.
void SetPrinterUnitsToDefault(TCVPrinter_rec& rec, std::uint8_t units) {
  rec.SetByte(TCVPrinter_rec::kUnitsOffset, units);
  const float margin = DefaultMarginForUnits(units);
  rec.SetSingle(TCVPrinter_rec::kLeftMarginOffset, margin);
  rec.SetSingle(TCVPrinter_rec::kRightMarginOffset, margin);
  rec.SetSingle(TCVPrinter_rec::kTopMarginOffset, margin);
  rec.SetSingle(TCVPrinter_rec::kBottomMarginOffset, margin);
  rec.SetByte(TCVPrinter_rec::kMonochromeOffset, 0);
  rec.SetByte(TCVPrinter_rec::kOrientationOffset, 0);
}

// --- Texts and rectangles ------------------------------------------------------

WideString FormattedWithDateStr(const WideString& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, while the other overload expects the full year and
  // months 1 to 12.
  return FormattedWithDateStr(text, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

WideString FormattedWithDateStr(const WideString& text, int year, int month, int day) {
  static constexpr WideView kMarker = u"<date>";
  const std::size_t at = text.find(kMarker);
  if (at == WideString::npos) return text;
  WideString date = TwoDigits(day) + u" ";
  // A month outside 1 to 12 adds nothing, which also keeps the array index in range; the day and
  // year are then parted by two blanks.
  date += (month >= 1 && month <= 12) ? WideString(kShortMonthNames[month - 1]) : WideString();
  date += u" " + DecimalText(year);
  WideString result = text;
  result.replace(at, kMarker.size(), date);
  return result;
}

void InvertTheRect(TPrintRect& rect) {
  // Both sizes are taken before an edge changes, in 64 bits so that the subtraction cannot
  // overflow. The rectangle 10, 20, 110, 70 is 100 wide and 50 high and becomes 10, 20, 60, 120.
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  rect.right = ClampToInt32(rect.left + height);
  rect.bottom = ClampToInt32(rect.top + width);
}

void SetOrientation(std::uint8_t orientation, TCVPrinter_rec& rec) {
  rec.SetByte(TCVPrinter_rec::kOrientationOffset, orientation);
}

void SetHeader(WideView text, TCVPrinter_rec& rec) { rec.SetText(TCVPrinter_rec::kHeaderTextOffset, text); }

void SetFooter(WideView text, TCVPrinter_rec& rec) { rec.SetText(TCVPrinter_rec::kFooterTextOffset, text); }

void SetHeaderWanted(bool wanted, TCVPrinter_rec& rec) {
  rec.SetByte(TCVPrinter_rec::kHeaderWantedOffset, wanted ? 1 : 0);
}

void SetFooterWanted(bool wanted, TCVPrinter_rec& rec) {
  rec.SetByte(TCVPrinter_rec::kFooterWantedOffset, wanted ? 1 : 0);
}

void SetMargins(float left, float top, float right, float bottom, std::uint8_t units,
                TCVPrinter_rec& rec) {
  rec.SetByte(TCVPrinter_rec::kUnitsOffset, units);
  rec.SetSingle(TCVPrinter_rec::kLeftMarginOffset, left);
  rec.SetSingle(TCVPrinter_rec::kRightMarginOffset, right);
  rec.SetSingle(TCVPrinter_rec::kTopMarginOffset, top);
  rec.SetSingle(TCVPrinter_rec::kBottomMarginOffset, bottom);
}

// For example, a page of 210 by 297 mm at 300 pixels per inch is 2480 by 3508 pixels. With the
// unit in inches, margins of 1 give the printable rectangle 300, 300, 2180, 3208, so 1880 wide and
// 2908 high, and the millimetre rectangle 25, 25, 185, 272, as 25.4 rounds to 25.
void SetPrinterSizesToMargins(float left, float top, float right, float bottom,
                              std::uint8_t /*units*/, TCVPrinter_rec& rec) {
  long double paper_factor = 1.0L;
  long double pixel_factor = 1.0L;
  switch (rec.Units()) {
    case pmu_inches:
      paper_factor = kInchToMm;
      pixel_factor = rec.PrinterPixelsPerInch();
      break;
    case pmu_centimetres:
      paper_factor = 10.0L;
      // Stays fractional, about 118.11 pixels per centimetre at 300 pixels per inch, so that only
      // the finished product is rounded.
      pixel_factor = rec.PrinterPixelsPerInch() / kInchToCm;
      break;
    default:
      break;
  }
  const auto px = [&](float m) { return RoundToInt32(m * pixel_factor); };
  const auto paper = [&](float m) { return RoundToInt32(m * paper_factor); };

  const TPrintRect page_pixels = rec.PageRectPixels();
  // Left and top are measured from 0, the origin SetPrinterPageGeometry gives the pixel page,
  // while right and bottom are measured back from the page's far edges.
  const TPrintRect printable{px(left), px(top),
                             ClampToInt32(std::int64_t{page_pixels.right} - px(right)),
                             ClampToInt32(std::int64_t{page_pixels.bottom} - px(bottom))};
  rec.SetRect(TCVPrinter_rec::kPrintableRectPixelsOffset, printable);

  const TPrintRect page_mm = rec.PageRectMM();
  const TPrintRect margin_mm{ClampToInt32(std::int64_t{page_mm.left} + paper(left)),
                             ClampToInt32(std::int64_t{page_mm.top} + paper(top)),
                             ClampToInt32(std::int64_t{page_mm.right} - paper(right)),
                             ClampToInt32(std::int64_t{page_mm.bottom} - paper(bottom))};
  rec.SetRect(TCVPrinter_rec::kMarginRectMMOffset, margin_mm);

  rec.SetInt32(TCVPrinter_rec::kPrintableWidthOffset,
               ClampToInt32(std::int64_t{printable.right} - printable.left));
  rec.SetInt32(TCVPrinter_rec::kPrintableHeightOffset,
               ClampToInt32(std::int64_t{printable.bottom} - printable.top));
}

void ComputePtoS_and_StoPRatios(TCVPrinter_rec& rec) {
  // Testing for a positive resolution prevents a division by zero. 600 printer and 96 screen
  // pixels per inch give 6.25.
  const std::int32_t screen = rec.ScreenPixelsPerInch();
  const float ratio = screen > 0 ? static_cast<float>(static_cast<double>(rec.PrinterPixelsPerInch()) / screen)
                                 : 1.0f;
  rec.SetSingle(TCVPrinter_rec::kPrinterToScreenOffset, ratio);
}

void SetPrinterPageGeometry(TCVPrinter_rec& rec, std::int32_t page_width_mm,
                            std::int32_t page_height_mm, std::int32_t printer_pixels_per_inch,
                            std::int32_t screen_pixels_per_inch) {
  rec.SetPrinterPixelsPerInch(printer_pixels_per_inch);
  rec.SetScreenPixelsPerInch(screen_pixels_per_inch);
  rec.SetRect(TCVPrinter_rec::kPageRectMMOffset, TPrintRect{0, 0, page_width_mm, page_height_mm});
  // Rounded once, at the end: 210 mm at 300 pixels per inch is about 2480.3 and is stored as 2480.
  const auto to_pixels = [&](std::int32_t mm) {
    return RoundToInt32(static_cast<long double>(mm) / kInchToMm * printer_pixels_per_inch);
  };
  rec.SetRect(TCVPrinter_rec::kPageRectPixelsOffset,
              TPrintRect{0, 0, to_pixels(page_width_mm), to_pixels(page_height_mm)});
  // A marker that is already nonzero keeps its value.
  if (rec.Filled() == 0) rec.SetFilled(1);
}

}  // namespace cv7
