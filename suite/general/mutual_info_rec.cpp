/*
 * Converts word-pair records between their fields and their stored bytes. Numbers are taken apart
 * and put together byte by byte, lowest first, so the layout does not depend on the machine's byte
 * order. ReadCounts serves both the current and the older record because the five counts sit at
 * the same offsets in each.
 */
#include "suite/general/mutual_info_rec.h"

#include <bit>
#include <cstring>

namespace cv7 {

namespace {

std::uint32_t U32At(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32At(const std::uint8_t* p) { return static_cast<std::int32_t>(U32At(p)); }
float F32At(const std::uint8_t* p) { return std::bit_cast<float>(U32At(p)); }

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ReadCounts(const std::uint8_t* p, TMutual_info_recFeb2016& r) {
  r.n_texts = I32At(p);
  r.freq1 = I32At(p + 4);
  r.freq2 = I32At(p + 8);
  r.joint = I32At(p + 12);
  r.distance = I32At(p + 16);
}

}  // namespace

std::array<std::uint8_t, TMutual_info_recFeb2016::kStoredSize> TMutual_info_recFeb2016::Stored() const {
  // Zeroed first, because the fields fill only bytes 0 to 47. type1 and type2 are not written, and
  // FromStored leaves them at 0.
  std::array<std::uint8_t, kStoredSize> out{};
  const std::int32_t counts[5] = {n_texts, freq1, freq2, joint, distance};
  for (int i = 0; i < 5; ++i) PutU32(out.data() + 4 * i, static_cast<std::uint32_t>(counts[i]));
  for (int i = 0; i < 7; ++i) PutU32(out.data() + 20 + 4 * i, std::bit_cast<std::uint32_t>(scores[i]));
  return out;
}

TMutual_info_recFeb2016 TMutual_info_recFeb2016::FromStored(std::span<const std::uint8_t, kStoredSize> bytes) {
  TMutual_info_recFeb2016 r;
  ReadCounts(bytes.data(), r);
  for (int i = 0; i < 7; ++i) r.scores[i] = F32At(bytes.data() + 20 + 4 * i);
  return r;
}

TMutual_info_recFeb2016 TMutual_info_Rec32FromOld(
    std::span<const std::uint8_t, TMutual_info_recFeb2016::kOldSize> old) {
  TMutual_info_recFeb2016 r;
  const std::uint8_t* p = old.data();
  ReadCounts(p, r);
  // The scores are assigned by name since the older order differs from the enum's: MI has index 1
  // there but comes fifth here, at offset 36.
  r.scores[mi_dice] = F32At(p + 20);
  r.scores[mi_mi3] = F32At(p + 24);
  r.scores[mi_z] = F32At(p + 28);
  r.scores[mi_log_likelihood] = F32At(p + 32);
  r.scores[mi_mi] = F32At(p + 36);
  r.scores[mi_log_ratio] = F32At(p + 40);
  r.scores[mi_t] = F32At(p + 44);
  return r;
}

}  // namespace cv7
