#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "spreadsheet/key_index.h"

namespace cv7 {
namespace {

// The index over a key store, checked against std::map: a small universe of
// keys keeps the table small, so probe runs wrap around its end and
// removals shift entries across the wrap.
TEST(KeyIndex, MatchesAMapUnderRandomInsertsAndRemovals) {
  std::vector<std::string> store;
  auto key_at = [&store](std::uint32_t v) -> std::string_view { return store[v]; };
  TKeyIndex index;
  std::map<std::string, std::uint32_t> oracle;
  std::mt19937 random(5);
  for (int step = 0; step < 20000; ++step) {
    const std::string key = "k" + std::to_string(random() % 60);
    const std::uint32_t hash = TKeyIndex::Hash(key);
    const std::size_t entry = index.Find(key, hash, key_at);
    const auto it = oracle.find(key);
    ASSERT_EQ(entry != TKeyIndex::kNoEntry, it != oracle.end()) << key << " at step " << step;
    if (it == oracle.end()) {
      store.push_back(key);
      index.InsertNew(hash, static_cast<std::uint32_t>(store.size() - 1));
      oracle.emplace(key, static_cast<std::uint32_t>(store.size() - 1));
    } else {
      ASSERT_EQ(index.ValueAt(entry), it->second);
      if (random() % 3 != 0) {
        index.EraseAt(entry);
        oracle.erase(it);
      }
    }
    ASSERT_EQ(index.Size(), oracle.size());
  }
  for (const auto& [key, value] : oracle) EXPECT_EQ(index.FindValue(key, TKeyIndex::Hash(key), key_at), value);
}

TEST(KeyIndex, RenumberAndClear) {
  std::vector<std::string> store{"a", "b", "c"};
  auto key_at = [&store](std::uint32_t v) -> std::string_view { return store[v]; };
  TKeyIndex index;
  for (std::uint32_t i = 0; i < 3; ++i) index.InsertNew(TKeyIndex::Hash(store[i]), i);
  // The store drops "a"; the others move down one place.
  index.EraseAt(index.Find("a", TKeyIndex::Hash("a"), key_at));
  index.Renumber({TKeyIndex::kNone, 0, 1});
  store.erase(store.begin());
  EXPECT_EQ(index.FindValue("b", TKeyIndex::Hash("b"), key_at), 0u);
  EXPECT_EQ(index.FindValue("c", TKeyIndex::Hash("c"), key_at), 1u);
  EXPECT_EQ(index.FindValue("a", TKeyIndex::Hash("a"), key_at), TKeyIndex::kNone);
  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_EQ(index.FindValue("b", TKeyIndex::Hash("b"), key_at), TKeyIndex::kNone);
}

}  // namespace
}  // namespace cv7
