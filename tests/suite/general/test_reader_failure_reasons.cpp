// A reader that answers false for a cut stream says why in the program log.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "suite/general/section_starts.h"
#include "suite/general/stream_forms.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"
#include "tests/support/program_log_capture.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReaderFailureReasons, ACutStreamIsRefusedWithTheFailingStepLogged) {
  struct Case {
    const char* step;
    Bytes bytes;
    std::function<bool(TStream&)> read;
  };
  const Case cases[] = {
      {"reading a string",
       {2, 0, 0, 0, 'a', 0},
       [](TStream& s) {
         WideString text;
         return ReadAString(s, text);
       }},
      {"reading a short string",
       {4, 'a'},
       [](TStream& s) {
         AnsiString text;
         return ReadShortString(s, text);
       }},
      {"reading a list of numbers", {1, 0}, [](TStream& s) { return TCVLongintList().LoadFromStream(s); }},
      {"reading a list of numbers with its active one",
       {1, 0},
       [](TStream& s) { return TCVActiveLongintList().LoadFromStream(s); }},
      // One string announced, whose 9 units are missing.
      {"reading a list of strings",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 9, 0, 0, 0},
       [](TStream& s) { return TMyStreamableStringlist().LoadFromStream(s); }},
      // One section announced: its position, then a name of 5 missing units.
      {"reading a list of section starts",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0},
       [](TStream& s) { return TSectionStartsList().LoadFromStream(s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TProgramLogCapture log;
    TMemoryStream stream(c.bytes);
    EXPECT_FALSE(c.read(stream));
    // The step, then the reader's own reason (not a stand-in for it).
    const std::string text = log.Text();
    const std::size_t at = text.find(std::string("\n") + c.step + ": ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_GT(line.size(), std::string(c.step).size() + 2) << line;
    EXPECT_EQ(line.find("unknown exception"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace cv7
