/*
 * Checks that Assert accepts a true condition quietly and otherwise throws EAssertionFailed with
 * exactly the given message.
 */
#include <gtest/gtest.h>

#include "platform/base_types.h"

namespace cv7 {
namespace {

TEST(Assert, RaisesWithTheGivenMessage) {
  EXPECT_NO_THROW(Assert(true, "never"));
  try {
    Assert(false, "trying to get data index 5 (Count = 3)");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "trying to get data index 5 (Count = 3)");
  }
}

}  // namespace
}  // namespace cv7
