// The association checks a row of association values must pass (the seven
// scores Dice, MI, MI3, Z, log-likelihood, T and log ratio, in that order):
// each switched-on score must reach its threshold.
#pragma once

#include <array>
#include <span>

namespace cv7 {

struct TRelationshipChecks {
  std::array<bool, 7> on{};
  std::array<float, 7> threshold{};
};

// True when every switched-on score is at least its threshold (a NaN score
// never is); true when no check is on.
bool PassesRelationshipThresholdTests(std::span<const float, 7> values, const TRelationshipChecks& checks);

}  // namespace cv7
