// Included by exactly one file of each test program that renders with the
// cairo canvas: frees pango's and cairo's process-wide font caches when the
// program's tests end, and tells the leak checker of the sanitizer build
// of the allocations that the libraries keep on purpose, so that it reports
// only leaks of ours.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/cairo/cairo_canvas.h"

namespace cv7 {

class TCairoCachesEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseCairoCanvasCaches(); }
};

inline ::testing::Environment* const kCairoCachesEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCairoCachesEnvironment);

}  // namespace cv7

// fontconfig keeps its configuration for the life of the process; cairo
// 1.16's SVG writer keeps one reference to a recording surface painted onto
// it (a plain cairo program shows it too).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:cairo_recording_surface_create\n";
}
