/*
 * Carries out the record work that goes beyond one typed accessor: text markers, tag characters
 * and smaller records nested inside larger ones. Nested records travel as byte copies, so a caller
 * gets one, edits the copy and must set it again for the change to stick. Out-of-range marker
 * numbers are turned away here, before an offset is computed from them.
 */
#include "suite/settings/settings_records.h"

#include <cstring>
#include <string>

namespace cv7 {

namespace raw_record_detail {
void OutOfRange(std::size_t offset, std::size_t width, std::size_t size) {
  AssertionFailure("record field at offset " + std::to_string(offset) + " of width " +
                   std::to_string(width) + " lies outside the " + std::to_string(size) + "-byte record");
}

void PutWide(std::uint8_t* target, std::size_t units, WideView text) {
  std::size_t n = text.size();
  // Handled apart because units - 1 would wrap to a huge count.
  if (units == 0) {
    n = 0;
  } else if (n > units - 1) {
    n = units - 1;
    // With units 4 and five code units of text, n is 3; if text[2] is a high surrogate, its
    // partner would be cut off, so n drops to 2.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  }
  // Clearing the whole field first supplies the terminator and removes leftovers of a longer
  // earlier text.
  std::memset(target, 0, units * 2);
  for (std::size_t i = 0; i < n; ++i) {
    target[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    target[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}
}  // namespace raw_record_detail

namespace {
bool ValidMarker(int marker) {
  return marker >= textsett_rec32::kFirstMarker && marker <= textsett_rec32::kLastMarker;
}
// Call only after ValidMarker: a marker below kFirstMarker gives a negative difference, which
// wraps in the cast. Marker kFirstMarker + 2 starts 4 * kMarkerUnits bytes after kMarkerTexts.
std::size_t MarkerTextOffset(int marker) {
  return textsett_rec32::kMarkerTexts +
         static_cast<std::size_t>(marker - textsett_rec32::kFirstMarker) * textsett_rec32::kMarkerUnits * 2;
}
}  // namespace

std::array<char16_t, 12> textsett_rec32::UnwantedTagArray() const {
  std::array<char16_t, 12> out{};
  for (int i = 0; i < 12; ++i) out[i] = static_cast<char16_t>(U16(kUnwantedTags + 2 * i));
  return out;
}

void textsett_rec32::SetUnwantedTagArray(const std::array<char16_t, 12>& chars) {
  for (int i = 0; i < 12; ++i) SetU16(kUnwantedTags + 2 * i, chars[i]);
}

bool textsett_rec32::MarkerAuto(int marker) const {
  return ValidMarker(marker) && Bool(kMarkerAutoFlags + (marker - kFirstMarker));
}

void textsett_rec32::SetMarkerAuto(int marker, bool value) {
  if (ValidMarker(marker)) SetBool(kMarkerAutoFlags + (marker - kFirstMarker), value);
}

WideString textsett_rec32::MarkerText(int marker) const {
  if (!ValidMarker(marker)) return {};
  return WideChars(MarkerTextOffset(marker), kMarkerUnits);
}

void textsett_rec32::SetMarkerText(int marker, WideView text) {
  if (ValidMarker(marker)) SetWideChars(MarkerTextOffset(marker), kMarkerUnits, text);
}

fixed_lang_details_rec32 textsett_rec32::Language() const {
  fixed_lang_details_rec32 out;
  CopyOut(0, out.bytes);
  return out;
}

void textsett_rec32::SetLanguage(const fixed_lang_details_rec32& language) { CopyIn(0, language.bytes); }

textsett_rec32 TWordlistIndexSettingsRec32::TextSettings() const {
  textsett_rec32 out;
  CopyOut(kTextSettings, out.bytes);
  return out;
}

void TWordlistIndexSettingsRec32::SetTextSettings(const textsett_rec32& t) { CopyIn(kTextSettings, t.bytes); }

TMutual_info_settings32 TWordlistIndexSettingsRec32::Association() const {
  TMutual_info_settings32 out;
  CopyOut(kAssociation, out.bytes);
  return out;
}

void TWordlistIndexSettingsRec32::SetAssociation(const TMutual_info_settings32& a) {
  CopyIn(kAssociation, a.bytes);
}

fixed_lang_details_rec32 CV_keywords_settings_type32::Language() const {
  fixed_lang_details_rec32 out;
  CopyOut(0, out.bytes);
  return out;
}

// Overwrites only the language block at the start of the record; the bytes after it keep their
// values.
void CV_keywords_settings_type32::SetLanguage(const fixed_lang_details_rec32& language) {
  CopyIn(0, language.bytes);
}

}  // namespace cv7
