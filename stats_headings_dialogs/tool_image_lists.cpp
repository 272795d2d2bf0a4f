#include "stats_headings_dialogs/tool_image_lists.h"

#include <algorithm>
#include <iterator>

namespace cv7 {
namespace {

struct TagPicture {
  std::int32_t tag;
  std::int32_t picture;
};

// Icon tags of the small lists (16 to 48 pixels) and their pictures. The tool
// icons come first (pictures 0 to 16), the tools' settings icons are pictures
// 138 to 142; the other pictures follow the order of their tags. Tags beyond
// the 149 pictures share a picture.
// clang-format off
constexpr TagPicture kSmallIcons[] = {
    {0, 38}, {1, 39}, {2, 70}, {3, 17}, {4, 18}, {5, 19}, {6, 20}, {7, 21}, {8, 22}, {9, 23},
    {10, 24}, {11, 25}, {12, 26}, {13, 27}, {14, 28}, {15, 29}, {16, 30}, {17, 31}, {18, 32},
    {19, 33}, {20, 34}, {21, 35}, {22, 36}, {23, 37}, {24, 40}, {25, 41}, {26, 42}, {27, 43},
    {28, 44}, {29, 45}, {30, 46}, {31, 47}, {32, 48}, {33, 49}, {34, 50}, {35, 51}, {36, 52},
    {37, 53}, {38, 54}, {39, 55}, {40, 56}, {41, 57}, {42, 58}, {43, 59}, {44, 60}, {45, 61},
    {46, 62}, {47, 63}, {48, 64}, {49, 3}, {50, 2}, {51, 1}, {52, 65}, {53, 66}, {54, 67},
    {55, 68}, {56, 69}, {57, 71}, {58, 72}, {59, 73}, {60, 74}, {61, 5}, {62, 15}, {63, 75},
    {64, 76}, {65, 77}, {67, 78}, {68, 79}, {69, 80}, {70, 81}, {71, 82}, {72, 83}, {73, 84},
    {74, 85}, {75, 86}, {76, 87}, {77, 88}, {78, 89}, {79, 90}, {80, 91}, {81, 92}, {82, 93},
    {83, 94}, {84, 95}, {85, 96}, {86, 97}, {87, 98}, {88, 99}, {89, 100}, {90, 101}, {91, 102},
    {92, 103}, {93, 104}, {94, 105}, {95, 106}, {96, 107}, {97, 108}, {98, 109}, {99, 110},
    {100, 111}, {101, 112}, {102, 113}, {103, 114}, {104, 115}, {105, 116}, {106, 117}, {107, 118},
    {108, 119}, {109, 120}, {110, 121}, {111, 122}, {112, 123}, {113, 124}, {114, 125}, {115, 126},
    {116, 127}, {117, 128}, {118, 129}, {119, 130}, {120, 131}, {121, 132}, {122, 133}, {123, 134},
    {124, 135}, {125, 137}, {126, 143}, {127, 144}, {128, 145}, {129, 146}, {130, 147}, {131, 148},
    {132, 17}, {133, 138}, {134, 139}, {135, 140}, {136, 141}, {137, 142}, {140, 18}, {144, 19},
    {159, 4}, {160, 6}, {164, 15}, {203, 20}, {204, 21}, {217, 22}, {260, 23}, {261, 24},
    {262, 25}, {280, 26}, {281, 27}, {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32},
    {287, 33}, {288, 34}, {289, 35}, {290, 36}, {291, 37}, {292, 38}, {293, 39}, {294, 40},
    {295, 41}, {296, 42}, {300, 10}, {301, 12}, {302, 11}, {303, 13}, {304, 9}, {305, 0}, {306, 8},
    {307, 14}, {308, 5}, {309, 16}, {310, 7}, {325, 43}, {345, 44}, {346, 45}, {347, 46},
    {348, 47}, {361, 136},
};

constexpr TagPicture k64Icons[] = {
    {49, 3}, {50, 2}, {51, 1}, {61, 5}, {62, 15}, {133, 17}, {134, 18}, {135, 19},
    {136, 20}, {137, 21}, {159, 4}, {160, 6}, {164, 15}, {300, 10}, {301, 12}, {302, 11},
    {303, 13}, {304, 9}, {306, 8}, {307, 14}, {308, 5}, {309, 16}, {310, 7},
};

constexpr TagPicture kLargeIcons[] = {
    {49, 3}, {50, 2}, {51, 1}, {61, 5}, {133, 16}, {134, 17}, {135, 18}, {136, 19},
    {137, 20}, {159, 4}, {160, 6}, {300, 10}, {301, 12}, {302, 11}, {303, 13}, {304, 9},
    {306, 8}, {307, 14}, {308, 5}, {309, 15}, {310, 7},
};
// clang-format on

template <std::size_t N>
constexpr bool SortedByTag(const TagPicture (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (table[i - 1].tag >= table[i].tag) return false;
  return true;
}

// Every picture of the small lists has at least one tag.
constexpr bool EveryPictureTagged() {
  for (int p = 0; p < kSmallIconPictureCount; ++p) {
    bool found = false;
    for (const auto& e : kSmallIcons) found = found || e.picture == p;
    if (!found) return false;
  }
  for (const auto& e : kSmallIcons)
    if (e.picture < 0 || e.picture >= kSmallIconPictureCount || e.tag < 0 || e.tag > 361) return false;
  return true;
}

static_assert(std::size(kSmallIcons) == 182);
static_assert(SortedByTag(kSmallIcons) && SortedByTag(k64Icons) && SortedByTag(kLargeIcons));
static_assert(EveryPictureTagged());

template <std::size_t N>
std::int32_t Lookup(const TagPicture (&table)[N], std::int32_t tag) {
  const auto* end = table + N;
  const auto* it = std::lower_bound(table, end, tag,
                                    [](const TagPicture& e, std::int32_t t) { return e.tag < t; });
  return (it != end && it->tag == tag) ? it->picture : -1;
}

constexpr std::array<std::array<bool, kImageDimensionCount>, kSmallIconPictureCount> BuildIconTable() {
  std::array<std::array<bool, kImageDimensionCount>, kSmallIconPictureCount> table{};
  for (int p = 0; p < kSmallIconPictureCount; ++p) {
    const bool every_size = p <= 16 || (p >= 138 && p <= 142);
    for (int d = 0; d < kImageDimensionCount; ++d) table[p][d] = every_size || d <= dim48;
  }
  return table;
}

TCurrentToolQuery g_current_tool_query = nullptr;

int CurrentTool() { return g_current_tool_query != nullptr ? g_current_tool_query() : 0; }

}  // namespace

constinit const std::array<std::array<bool, kImageDimensionCount>, kSmallIconPictureCount> CVicon_table =
    BuildIconTable();

// clang-format off
std::int32_t ToolTypeToTagNumber(int tool) {
  switch (tool) {
    case 0: return 51;
    case 1: return 50;
    case 2: return 49;
    case 3: return 159;
    case 4: return 305;
    case 6: return 308;
    case 7: return 160;
    case 8: return 310;
    case 9: return 62;
    case 11: return 306;
    case 13: return 304;
    case 14: return 300;
    case 15: return 302;
    case 17: return 301;
    case 18: return 303;
    case 19: return 307;
    default: return -1;
  }
}

std::int32_t ToolTypeGearToTagNumber(int tool) {
  switch (tool) {
    case 0: return 136;
    case 1: return 133;
    case 2: return 135;
    case 3: return 137;
    case 7: return 134;
    default: return ToolTypeToTagNumber(tool);
  }
}
// clang-format on

std::int32_t ImageListMainNum(std::int32_t tag, std::int32_t size, int current_tool) {
  enum class Family { Small, Size64, Large } family;
  // clang-format off
  switch (size) {
    case 16: case 20: case 24: case 32: case 40: case 48: family = Family::Small; break;
    case 64: family = Family::Size64; break;
    case 96: case 128: family = Family::Large; break;
    default: return -1;
  }
  // The tool tags never name 161 or 66 themselves, so this resolves in one step.
  if (tag == 161) return ImageListMainNum(ToolTypeToTagNumber(current_tool), size, current_tool);
  if (tag == 66) return ImageListMainNum(ToolTypeGearToTagNumber(current_tool), size, current_tool);
  if (tag == 305) return 0;
  switch (family) {
    case Family::Small: return Lookup(kSmallIcons, tag);
    case Family::Size64: return Lookup(k64Icons, tag);
    case Family::Large: return Lookup(kLargeIcons, tag);
  }
  // clang-format on
  return -1;
}

std::int32_t ImageListMainNum(std::int32_t tag, std::int32_t size) {
  return ImageListMainNum(tag, size, CurrentTool());
}

std::int32_t ImageListMainNum(std::int32_t tag, TImageDimensions dimension) {
  return ImageListMainNum(tag, ImageDimensionToInteger(dimension));
}

void SetCurrentToolQuery(TCurrentToolQuery query) { g_current_tool_query = query; }

}  // namespace cv7
