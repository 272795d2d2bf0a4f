// Colours by name.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "suite/general/colours.h"

namespace cv7 {
namespace {

TEST(ColourFromName, WebNamesAndTheSuitesOwn) {
  const std::vector<std::pair<WideView, std::optional<std::int32_t>>> cases = {
      {u"Red", 0x0000FF},
      {u" light  blue ", 0xE6D8AD},  // case and spaces ignored
      {u"dark grey", 0xA9A9A9},      // "grey" spelt "gray"
      {u"Medium Gray", 0xA4A0A0},    // the classic medium grey, not a web name
      {u"Cream", 0xF0FFFF},          // ivory
      {u"dollar green", 0xC0DCC0},
      {u"Grey-Green", 0x8FBC8F},     // dark sea green
      {u"Light Purple", 0xD670DA},   // orchid
      {u"", std::nullopt},
      {u"blurple", std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ColourFromName(cases[i].first), cases[i].second) << "case " << i;
}

}  // namespace
}  // namespace cv7
