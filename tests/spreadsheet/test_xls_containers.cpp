/*
 * Tests the string list, the stacks and the hashed lists that find an item by key while keeping
 * insertion order. Positions stay dense: removing an item moves the later ones down, and a key
 * lookup must return the new position. With duplicate keys the earliest item wins. The hashed list
 * takes the key from the item itself, so code that changes a stored key has to report it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spreadsheet/xls_containers.h"

namespace cv7 {
namespace {

TEST(XlsContainers, CrcAndBucketArePinned) {
  EXPECT_EQ(CrcUpdate(0x0FFFFFFF, "abc", 3), 0xCADBBECDu);
  // The bucket is the checksum above modulo the table size: 0xCADBBECD % 16383 = 10824. A
  // different starting value would change the buckets.
  EXPECT_EQ(HashIndex("abc", 16383), 10824u);
  // The standard CRC-32 with its inversions gives the check value.
  EXPECT_EQ(CrcUpdate(0xFFFFFFFF, "123456789", 9) ^ 0xFFFFFFFF, 0xCBF43926u);
  // Caught by hand because the message is checked too, which EXPECT_THROW cannot do.
  try {
    HashIndex("abc", 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Bad hash table size !");
  }
  EXPECT_THROW(THashedStringList(0), Exception);
}

TEST(XlsContainers, StringListAndStacks) {
  TAnsiStringList list;
  // Add returns the new count, not the index of the added string.
  EXPECT_EQ(list.Add("b"), 1);
  EXPECT_EQ(list.Add("a"), 2);
  // An index past the end is ignored, unlike in Strings, which throws.
  list.Delete(5);
  EXPECT_EQ(list.IndexOf("a"), 1);
  EXPECT_EQ(list.IndexOf("c"), -1);
  list.Add("B");
  list.Sort();
  // The system locale's order: lower case before upper case.
  EXPECT_EQ(list.Strings(0), "a");
  EXPECT_EQ(list.Strings(1), "b");
  EXPECT_EQ(list.Strings(2), "B");
  EXPECT_THROW(list.Strings(3), EListError);

  TStringStack s;
  EXPECT_THROW(s.Pop(), EListError);
  EXPECT_THROW(s.Peek(), EListError);
  s.Push("x");
  s.Push("y");
  EXPECT_TRUE(s.AtLeast(2));
  EXPECT_EQ(s.Peek(), "y");
  EXPECT_EQ(s.Pop(), "y");
  EXPECT_FALSE(s.AtLeast(2));

  TStack<int*> p;
  EXPECT_THROW(p.Pop(), EListError);
  int v = 3;
  p.Push(&v);
  EXPECT_EQ(p.Peek(), &v);
}

TEST(XlsContainers, HashedStringListFindsTheFirstOfDuplicates) {
  THashedStringList list(7);
  list.Add("a");
  list.Add("b");
  list.Add("a");
  EXPECT_EQ(list.IndexByKey("a"), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemByKey("b"), "b");
  // A missing key gives an empty string; use IndexByKey to tell it from a stored empty one.
  EXPECT_EQ(list.ItemByKey("z"), "");
  list.Clear();
  EXPECT_EQ(list.IndexByKey("a"), -1);
}

struct Item {
  std::string key;
  int value;
};

THashedList<std::unique_ptr<Item>> MakeList() {
  return THashedList<std::unique_ptr<Item>>(131071, [](const std::unique_ptr<Item>& i) { return i->key; });
}

TEST(XlsContainers, HashedListRenumbersAfterRemoval) {
  auto list = MakeList();
  for (int i = 0; i < 3; ++i) list.Add(std::make_unique<Item>(Item{std::string(1, char('a' + i)), i}));
  EXPECT_TRUE(list.RemoveItemByKey("a"));
  EXPECT_FALSE(list.RemoveItemByKey("a"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexByKey("b"), 0);
  EXPECT_EQ(list.IndexByKey("c"), 1);
  EXPECT_EQ(list.Items(1)->value, 2);
  // ItemByKey returns a pointer to the stored unique_ptr, hence the double dereference in the next
  // test.
  EXPECT_EQ(list.ItemByKey("a"), nullptr);
  // Adding after removals keeps insertion order.
  list.Add(std::make_unique<Item>(Item{"d", 3}));
  EXPECT_EQ(list.IndexByKey("d"), 2);
  EXPECT_THROW(list.Items(3), EListError);
}

TEST(XlsContainers, HashedListKeyChangeAndDuplicates) {
  auto list = MakeList();
  list.Add(std::make_unique<Item>(Item{"k", 0}));
  list.Add(std::make_unique<Item>(Item{"k", 1}));
  list.Add(std::make_unique<Item>(Item{"m", 2}));
  EXPECT_EQ((*list.ItemByKey("k"))->value, 0);
  list.Items(0)->key = "n";
  // Called after the key was changed, with the old key, so that the entry can be found under it
  // and moved.
  list.ItemKeyChanged(0, "k");
  EXPECT_EQ((*list.ItemByKey("k"))->value, 1);
  EXPECT_EQ(list.IndexByKey("n"), 0);
  // Removing one duplicate leaves the other findable.
  list.Items(2)->key = "k";
  list.ItemKeyChanged(2, "m");
  EXPECT_TRUE(list.RemoveItemByKey("k"));
  // The list was n, k, k; removing the first k moves the second from 2 to 1.
  EXPECT_EQ(list.IndexByKey("k"), 1);
  EXPECT_EQ(list.IndexByKey("m"), -1);
}

TEST(XlsContainers, HashedListMatchesAPlainListUnderMixedRemovals) {
  // Oracle: a plain vector renumbered by erase, as the bucket table did.
  auto list = MakeList();
  std::vector<std::string> plain;
  for (int i = 0; i < 200; ++i) {
    const std::string key = "k" + std::to_string(i);
    list.Add(std::make_unique<Item>(Item{key, i}));
    plain.push_back(key);
  }
  for (int step = 0; step < 150; ++step) {
    // 37 and 200 share no factor, so the 150 steps choose 150 different keys scattered over the
    // list.
    const std::string key = "k" + std::to_string((step * 37) % 200);
    const bool present = std::find(plain.begin(), plain.end(), key) != plain.end();
    EXPECT_EQ(list.RemoveItemByKey(key), present);
    if (present) plain.erase(std::find(plain.begin(), plain.end(), key));
    if (step % 10 == 0) {
      // An assertion, so that the loop below cannot index past a list that is too short.
      ASSERT_EQ(list.Count(), static_cast<int>(plain.size()));
      for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(list.Items(static_cast<int>(i))->key, plain[i]);
        EXPECT_EQ(list.IndexByKey(plain[i]), static_cast<int>(i));
      }
    }
  }
}

}  // namespace
}  // namespace cv7
