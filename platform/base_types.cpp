/*
 * Raises EAssertionFailed out of line for the failing branch of Assert.
 */
#include "platform/base_types.h"

namespace cv7 {

void AssertionFailure(const std::string& message) { throw EAssertionFailed(message); }

}  // namespace cv7
