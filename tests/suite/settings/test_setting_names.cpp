// The names of coded setting values.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "suite/settings/ravelbank.h"
#include "suite/settings/setting_names.h"

namespace cv7 {
namespace {

TEST(SettingNames, AssociationMeasuresByNumberAndNothingOutside) {
  const std::vector<std::pair<int, WideView>> cases = {
      {-1, u""},       {0, u"Dice coefficient"}, {1, u"Specific mutual information"},
      {4, u"Log likelihood"}, {6, u"Log ratio"}, {kMutualInfoChoiceCount, u""}};
  for (const auto& [measure, name] : cases) EXPECT_EQ(MutualInfoChoices(measure), name) << measure;
}

TEST(SettingNames, TablesAgreeWithTheSettingsBuffer) {
  // Every colour style the buffer keeps has a name, and the default one is
  // silver and yellow.
  EXPECT_EQ(kColourStyleNameCount, kColourStyles);
  EXPECT_EQ(kColourStyleNames[kDefaultColourStyle], u"Silver and yellow");
  EXPECT_EQ(sort_str_arr[5], u"Centre");
  EXPECT_EQ(sort_str_arr[kUnsetSortKey], u"File");
}

}  // namespace
}  // namespace cv7
