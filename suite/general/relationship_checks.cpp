/*
 * Compares the scores in order and stops at the first failure.
 */
#include "suite/general/relationship_checks.h"

namespace cv7 {

bool PassesRelationshipThresholdTests(std::span<const float, 7> values, const TRelationshipChecks& checks) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    // A plain < would let NaN pass.
    if (checks.on[k] && !(values[k] >= checks.threshold[k])) return false;
  }
  return true;
}

}  // namespace cv7
