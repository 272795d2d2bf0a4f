/*
 * One macro list, CV7_RESOURCE_TEXTS, is expanded twice at compile time, first to count the
 * entries and then to fill a table that is sorted by name. Lookups are binary searches in that
 * table, so they depend on its order.
 */
#include "suite/general/resource_strings.h"

#include <algorithm>
#include <array>

namespace cv7 {
namespace {

struct NamedText {
  std::string_view name;
  std::u16string_view text;
};

#define CV7_COUNT_RESOURCE_TEXT(name, text, args) +1
// Each entry expands to +1, so three entries give 0 +1 +1 +1 = 3.
constexpr std::size_t kTextCount = 0 CV7_RESOURCE_TEXTS(CV7_COUNT_RESOURCE_TEXT);
#undef CV7_COUNT_RESOURCE_TEXT

// The table sorted by identifier (byte order), built at compile time so that
// the order of the list does not matter.
constexpr std::array<NamedText, kTextCount> SortedTable() {
  std::array<NamedText, kTextCount> table{{
#define CV7_RESOURCE_TEXT_ROW(name, text, args) {#name, name},
      CV7_RESOURCE_TEXTS(CV7_RESOURCE_TEXT_ROW)
#undef CV7_RESOURCE_TEXT_ROW
  }};
  std::sort(table.begin(), table.end(),
            [](const NamedText& a, const NamedText& b) { return a.name < b.name; });
  return table;
}

constexpr std::array<NamedText, kTextCount> kTable = SortedTable();

// Sorting puts equal names side by side, so comparing neighbours is enough.
constexpr bool NamesAreUnique() {
  for (std::size_t i = 1; i < kTable.size(); ++i) {
    if (kTable[i - 1].name == kTable[i].name) return false;
  }
  return true;
}
static_assert(NamesAreUnique(), "a resource identifier is listed twice");

}  // namespace

std::optional<std::u16string_view> ResourceTextByName(std::string_view identifier) {
  auto it = std::lower_bound(kTable.begin(), kTable.end(), identifier,
                             [](const NamedText& row, std::string_view key) { return row.name < key; });
  // lower_bound gives the first name not below the key, which may be a different name or the end.
  if (it == kTable.end() || it->name != identifier) return std::nullopt;
  return it->text;
}

std::size_t ResourceTextCount() { return kTextCount; }

}  // namespace cv7
