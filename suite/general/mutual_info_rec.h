// The relationship record of a word pair (TMutual_info_recFeb2016) and the
// converter from the older records relationship lists were saved with.
//
// Current record, 84 bytes as stored (the words and the two type numbers
// are stored apart by the list):
//   0 int32 texts, 4 int32 frequency of word 1, 8 int32 frequency of word 2,
//   12 int32 joint frequency, 16 int32 most frequent distance,
//   20 7 x float32 scores: Dice, MI, MI3, Z, log-likelihood, T, log ratio,
//   48 36 zero bytes.
// Older record, 56 bytes (lists of versions 4 to 15):
//   0..19 the five int32 as above, 20 float32 Dice, 24 float32 MI3,
//   28 float32 Z, 32 float32 log-likelihood, 36 float32 MI, 40 float32 log
//   ratio, 44 float32 T, 48 8 zero bytes.
// Oldest record, 28 bytes (versions 3 and below): the five int32, then
// float32 MI at 20 and float32 T at 24. The list reads it into the first 28
// bytes of a zeroed 56-byte buffer; below version 3 it also copies MI to 36
// and T to 44, where the 56-byte layout keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cv7 {

enum TMutualInfoScore : int {
  mi_dice = 0,
  mi_mi = 1,
  mi_mi3 = 2,
  mi_z = 3,
  mi_log_likelihood = 4,
  mi_t = 5,
  mi_log_ratio = 6,
};

struct TMutual_info_recFeb2016 {
  static constexpr std::size_t kStoredSize = 84;
  static constexpr std::size_t kOldSize = 56;
  static constexpr std::size_t kOldestSize = 28;

  std::int32_t n_texts = 0;
  std::int32_t freq1 = 0;
  std::int32_t freq2 = 0;
  std::int32_t joint = 0;
  std::int32_t distance = 0;
  std::array<float, 7> scores{};
  std::uint32_t type1 = 0;
  std::uint32_t type2 = 0;

  // The 84 stored bytes.
  std::array<std::uint8_t, kStoredSize> Stored() const;
  static TMutual_info_recFeb2016 FromStored(std::span<const std::uint8_t, kStoredSize> bytes);
};

// The current record from a 56-byte older one (type numbers 0).
TMutual_info_recFeb2016 TMutual_info_Rec32FromOld(std::span<const std::uint8_t, TMutual_info_recFeb2016::kOldSize> old);

}  // namespace cv7
