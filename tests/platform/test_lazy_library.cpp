#include "platform/lazy_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

// The math library stands in for a library opened on first use: every
// process of ours has it, under a soname that does not change.
constinit TLazyLibrary g_math("libm.so.6");
constinit TLazyLibrary g_absent("libcv7-no-such-library.so.0");

namespace math {
CV7_LAZY_FUNCTION(g_math, cos);
CV7_LAZY_FUNCTION(g_math, ldexp);
}  // namespace math

const TLazyFunction<double(double)> g_no_such_function{g_math, "cv7_no_such_function"};
const TLazyFunction<double(double)> g_in_absent_library{g_absent, "cos"};

// Log lines while it lives.
struct TLogLines {
  std::vector<std::string> lines;
  LogSink before;
  TLogLines() {
    before = SetLogSink([this](WideView line) { lines.push_back(Utf16ToUtf8(line)); });
  }
  ~TLogLines() { SetLogSink(before); }
};

TEST(LazyLibrary, AFunctionCalledByItsOwnNameGivesTheLibrarysAnswer) {
  using namespace math;
  EXPECT_EQ(cos(0.0), 1.0);
  EXPECT_EQ(ldexp(3.0, 4), 48.0);
  EXPECT_EQ(math::cos.Address(), static_cast<double (*)(double)>(&::cos));
  EXPECT_TRUE(g_math.Available());
}

TEST(LazyLibrary, WhatIsMissingThrowsAtTheCallAndIsLoggedOnce) {
  struct Case {
    const char* what;
    const TLazyFunction<double(double)>* function;
    const char* logged;
  };
  const Case cases[] = {
      {"a function the library lacks", &g_no_such_function, "no cv7_no_such_function in libm.so.6"},
      {"a library that is not there", &g_in_absent_library, "cannot load libcv7-no-such-library.so.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLogLines log;
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(c.function->Address(), nullptr);
      EXPECT_THROW((*c.function)(1.0), ELazyLibraryMissing);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind(c.logged, 0), 0u) << log.lines[0];
  }
  EXPECT_FALSE(g_absent.Available());
  EXPECT_EQ(g_absent.Symbol("cos"), nullptr);
  // The library itself stays usable.
  EXPECT_EQ(math::cos(0.0), 1.0);
}

}  // namespace
}  // namespace cv7
