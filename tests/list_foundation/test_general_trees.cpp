/*
 * Exercises an ordered, balanced tree of untyped record pointers through its public calls. Many
 * tests insert through a counting subclass that owns heap records and logs the nodes its hooks
 * receive; others put stack records into a plain tree, which must not free them. A probe node
 * holding just a record pointer carries a key into lookups and inserts. Walks report through a
 * hook or a bound callback, with `going` giving the position, and Clear reports through the
 * deleting hook before the nodes go.
 */
#include "list_foundation/general_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace cv7 {
namespace {

// The count starts at 1 for the insertion itself, so a record matched twice afterwards reads 3.
struct Rec {
  std::int32_t key;
  std::int32_t count = 1;
};

// Compares instead of subtracting, because x - y would overflow for keys such as INT32_MIN and 1.
// Both records are dereferenced, so a node whose record was detached must not be compared again.
std::int32_t CompareRecs(const void* a, const void* b) {
  const std::int32_t x = static_cast<const Rec*>(a)->key;
  const std::int32_t y = static_cast<const Rec*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// A counting tree as the engines write them: it owns heap records, counts a
// repeated key on the existing record and frees records when nodes go.
class CountingTree : public TGeneral_Tree {
 public:
  explicit CountingTree(TCompare2FunctOfObject compare = &CompareRecs) : TGeneral_Tree(std::move(compare)) {}
  // Clear has to run here and not be left to the base destructor: by then virtual calls no longer
  // reach Do_Deleting below, and the records would leak.
  ~CountingTree() override { Clear(); }

  // Inserts a new record of the key; an existing key counts instead.
  bool AddKey(std::int32_t key) {
    // The record belongs to the tree once Add_One returns true. On a match the tree keeps its
    // older record, so this one is deleted here.
    Rec* rec = new Rec{key};
    current.this_ = rec;
    const bool added = Add_One(current);
    if (!added) delete rec;
    // `current` is the tree's own scratch node. Emptying it keeps it from pointing at a record
    // that was just deleted or that a node now owns.
    current.this_ = nullptr;
    return added;
  }

  // The item is the node already in the tree, so the count rises on the stored record and not on
  // the one that was offered.
  void Do_Found_Match(anything_ptr& item) override {
    found.push_back(item);
    ++static_cast<Rec*>(item->this_)->count;
  }
  void Do_Added_One(anything_ptr& item) override { added.push_back(item); }
  void Do_In_Order(anything_ptr& item) override {
    walked.push_back(static_cast<Rec*>(item->this_)->key);
    goings.push_back(going);
  }
  void Do_Deleting(anything_ptr& item) override {
    auto* rec = static_cast<Rec*>(item->this_);
    // INT32_MIN marks a node whose record was detached before the tree was cleared; deleting the
    // null pointer then does nothing.
    deleted.push_back(rec ? rec->key : INT32_MIN);
    deleting_goings.push_back(going);
    delete rec;
    item->this_ = nullptr;
  }

  std::vector<anything_ptr> found, added;
  std::vector<std::int32_t> walked, goings, deleted, deleting_goings;
};

// An empty tree has height 0 and a lone root 1. The recursion goes as deep as the tree, which is
// fine only while the tree stays balanced.
int Height(const anything* node) {
  return node == nullptr ? 0 : 1 + std::max(Height(node->left), Height(node->right));
}

// Gives n consecutive values: Iota(3000, -1500) runs from -1500 to 1499.
std::vector<std::int32_t> Iota(std::int32_t n, std::int32_t first = 0) {
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(GeneralTree, ManyKeysInAnyOrderWalkInKeyOrderAndFreeCleanly) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
  };
  std::vector<std::int32_t> descending = Iota(5000);
  std::reverse(descending.begin(), descending.end());
  std::vector<std::int32_t> shuffled = Iota(3000, -1500);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::int32_t> zigzag;  // outside-in: a worst case for unbalanced trees
  // Yields 0, 3999, 1, 3998 and so on, ending with 1999, 2000. The inner test matters for an odd
  // number of keys, where lo and hi meet and the middle key would otherwise be pushed twice and
  // refused by the tree.
  for (std::int32_t lo = 0, hi = 3999; lo <= hi; ++lo, --hi) {
    zigzag.push_back(lo);
    if (lo != hi) zigzag.push_back(hi);
  }
  const Case cases[] = {
      {"ascending", Iota(100000)},
      {"descending", descending},
      {"shuffled", shuffled},
      {"zigzag", zigzag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingTree tree;
    for (std::int32_t key : c.keys) ASSERT_TRUE(tree.AddKey(key));
    // The count also sets the height limit: 100000 keys give ceil(16.6) = 17, so at most 34
    // levels, while a tree that never rebalanced would be 100000 deep on ascending keys.
    const auto n = static_cast<std::int32_t>(c.keys.size());
    ASSERT_EQ(tree.Counter(), n);
    // Balanced: never deeper than twice the optimal height.
    EXPECT_LE(Height(tree.Root()), 2 * static_cast<int>(std::ceil(std::log2(n + 1.0))));

    tree.Traverse();
    std::vector<std::int32_t> sorted = c.keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tree.walked, sorted);
    EXPECT_EQ(tree.goings, Iota(n, 1));  // 1-based position of each node handed out

    // Cleared by hand so that the logs can still be read; the destructor then finds an empty tree.
    // Nodes are handed out in key order, as in the walk.
    tree.Clear();
    EXPECT_EQ(tree.deleted, sorted);
    std::vector<std::int32_t> countdown = Iota(n);
    std::reverse(countdown.begin(), countdown.end());
    EXPECT_EQ(tree.deleting_goings, countdown);  // counter - 1 down to 0
    EXPECT_EQ(tree.Counter(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
  }
}

TEST(GeneralTree, AnEqualKeyReachesTheExistingNodeAndChangesNothing) {
  CountingTree tree;
  for (std::int32_t key : {50, 20, 80, 10}) tree.AddKey(key);
  // A completed walk resets the modified flag that the insertions set, so the later check shows
  // whether a refused insertion sets it again.
  tree.Traverse([](anything_ptr&) {});
  ASSERT_FALSE(tree.TreeModified());
  const std::size_t added_before = tree.added.size();

  Rec twenty{20};
  anything probe;
  probe.this_ = &twenty;
  anything_ptr existing = tree.WhereIs(probe);
  ASSERT_NE(existing, nullptr);

  EXPECT_FALSE(tree.AddKey(20));
  // Add_OnePtr returns null for a match and the new node for an insertion. Together with the
  // AddKey before it, this takes the count of 20 from 1 to 3.
  EXPECT_EQ(tree.Add_OnePtr(probe), nullptr);
  ASSERT_EQ(tree.found.size(), 2u);
  EXPECT_EQ(tree.found[0], existing);
  EXPECT_EQ(tree.found[1], existing);
  EXPECT_EQ(static_cast<Rec*>(existing->this_)->count, 3);
  EXPECT_EQ(tree.Counter(), 4);
  EXPECT_EQ(tree.added.size(), added_before);
  EXPECT_FALSE(tree.TreeModified());

  Rec thirty{30};
  probe.this_ = &thirty;
  anything_ptr node = tree.Add_OnePtr(probe);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->this_, &thirty);
  EXPECT_EQ(tree.added.back(), node);
  EXPECT_TRUE(tree.TreeModified());
  node->this_ = nullptr;  // the record is on the stack: detach it before Clear
}

TEST(GeneralTree, WithoutAComparerEveryRecordMatchesTheRoot) {
  // The braces pass an empty comparer in place of the default CompareRecs. The first record
  // becomes the root, and 9 and 1 then count as matches of it, which gives 1 + 2 = 3.
  CountingTree tree{TCompare2FunctOfObject{}};
  EXPECT_TRUE(tree.AddKey(5));
  EXPECT_FALSE(tree.AddKey(9));
  EXPECT_FALSE(tree.AddKey(1));
  EXPECT_EQ(tree.Counter(), 1);
  ASSERT_EQ(tree.found.size(), 2u);
  EXPECT_EQ(tree.found[0], tree.Root());
  EXPECT_EQ(static_cast<Rec*>(tree.Root()->this_)->count, 3);
}

TEST(GeneralTree, OnlyTheSignOfTheWholeComparerResultCounts) {
  // Magnitudes whose low 16 bits are 0 (or negative as 16-bit values) must
  // still order records.
  for (std::int32_t magnitude : {1, 0x10000, 0x7FFF0000, 0x18000, INT32_MAX}) {
    SCOPED_TRACE(magnitude);
    CountingTree tree([magnitude](const void* a, const void* b) {
      const std::int32_t c = CompareRecs(a, b);
      // For INT32_MAX the negative result is INT32_MIN, which has no positive counterpart, so code
      // that flipped the order by negating the result would go wrong here.
      return c == 0 ? 0 : (c < 0 ? (magnitude == INT32_MAX ? INT32_MIN : -magnitude) : magnitude);
    });
    for (std::int32_t key : {40, 10, 30, 20, 50}) EXPECT_TRUE(tree.AddKey(key));
    // 25 was never inserted and lies between 20 and 30, so its search has to run out of nodes
    // rather than stop at a false match.
    for (std::int32_t key : {10, 20, 30, 40, 50, 25}) {
      Rec rec{key};
      anything probe;
      probe.this_ = &rec;
      anything_ptr hit = tree.WhereIs(probe);
      if (key == 25) {
        EXPECT_EQ(hit, nullptr);
      } else {
        ASSERT_NE(hit, nullptr) << key;
        EXPECT_EQ(static_cast<Rec*>(hit->this_)->key, key);
      }
    }
    tree.Traverse();
    EXPECT_EQ(tree.walked, (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
  }
}

TEST(GeneralTree, ClearForgetsTheLastLookupAndLeavesAUsableTree) {
  CountingTree tree;
  for (std::int32_t key : {3, 1, 2}) tree.AddKey(key);
  Rec missing{7};
  anything probe;
  probe.this_ = &missing;
  EXPECT_EQ(tree.WhereIs(probe), nullptr);
  // A failed lookup remembers the node where it stopped. Clear must drop that pointer, since the
  // node is freed.
  EXPECT_NE(tree.NearestFind(), nullptr);

  tree.Traverse();
  tree.Clear();
  EXPECT_TRUE(tree.TreeModified());
  EXPECT_EQ(tree.NearestFind(), nullptr);
  EXPECT_EQ(tree.deleted, (std::vector<std::int32_t>{1, 2, 3}));

  // A search, and an insertion meant to follow one, are safe right away.
  EXPECT_EQ(tree.WhereIs(probe), nullptr);
  // This record is on the heap because the tree takes it over and its destructor deletes it. With
  // no remembered place, the insertion makes it the root.
  Rec* rec = new Rec{7};
  probe.this_ = rec;
  EXPECT_TRUE(tree.Add_One_To_Nearest(probe));
  EXPECT_EQ(tree.WhereIs(probe)->this_, rec);
  EXPECT_EQ(tree.Counter(), 1);
}

TEST(GeneralTree, InsertingWhereALookupStoppedKeepsKeyOrder) {
  CountingTree tree;
  std::vector<std::int32_t> keys = Iota(400, 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  // The remainder of i picks the case: 0 inserts straight after the lookup, 1 changes the tree in
  // between, 2 swaps the record. The offsets 1000 and 2000 keep the extra keys clear of 0 to 399,
  // so later lookups still miss.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Rec* rec = new Rec{keys[i]};
    anything probe;
    probe.this_ = rec;
    ASSERT_EQ(tree.WhereIs(probe), nullptr);
    if (i % 3 == 1) tree.AddKey(keys[i] + 1000);  // the tree changed since the lookup
    if (i % 3 == 2) {  // a different record than the one looked up
      // The tree has not taken this record yet, so it is freed here. The remembered place was
      // found for the old key and does not suit one that is 2000 larger.
      delete rec;
      rec = new Rec{keys[i] + 2000};
      probe.this_ = rec;
    }
    ASSERT_TRUE(tree.Add_One_To_Nearest(probe));
    // A repeated record found from the lookup's place is counted, not added.
    anything_ptr hit = tree.WhereIs(probe);
    ASSERT_NE(hit, nullptr) << i;
    EXPECT_EQ(hit->this_, rec);
    // The node already owns this very record, so a refusal must not be followed by a delete.
    EXPECT_FALSE(tree.Add_One_To_Nearest(probe));
  }
  // The tree now holds 400 records from the lookups plus 133 extra ones, for i = 1, 4, ... 397.
  tree.Traverse();
  EXPECT_TRUE(std::is_sorted(tree.walked.begin(), tree.walked.end()));
  EXPECT_EQ(tree.walked.size(), static_cast<std::size_t>(tree.Counter()));
}

TEST(GeneralTree, EmptyTreeCallsNothing) {
  CountingTree tree;
  tree.AddKey(1);
  tree.Clear();
  // Drops the entry logged by the first Clear, so that an empty log below proves the second one
  // called nothing.
  tree.deleted.clear();
  ASSERT_TRUE(tree.TreeModified());
  tree.Traverse();
  EXPECT_FALSE(tree.TreeModified());  // reset even though nothing was walked
  tree.Clear();
  EXPECT_TRUE(tree.walked.empty());
  EXPECT_TRUE(tree.deleted.empty());
  Rec rec{1};
  anything probe;
  probe.this_ = &rec;
  EXPECT_EQ(tree.WhereIs(probe), nullptr);
  EXPECT_EQ(tree.NearestFind(), nullptr);
  EXPECT_EQ(tree.BuildPtrArray({}, {}), 0);
  tree.SortBuiltArray();
}

TEST(GeneralTree, ChangingTheTreeFromItsOwnWalkIsRefused) {
  CountingTree tree;
  for (std::int32_t key : {2, 1, 3}) tree.AddKey(key);
  Rec nine{9};
  anything probe;
  probe.this_ = &nine;
  // The exception leaves through Traverse itself. The walks that follow still work, so the tree
  // must end its walking state on this path too.
  EXPECT_THROW(tree.Traverse([&](anything_ptr&) { tree.Add_One(probe); }), EAssertionFailed);
  EXPECT_THROW(tree.Traverse([&](anything_ptr&) { tree.Clear(); }), EAssertionFailed);
  EXPECT_THROW(tree.CopyFrom(tree, {}, false, false), EAssertionFailed);
  // Lookups from a walk are fine, and the tree is intact afterwards.
  int hits = 0;
  // A lookup must return the very node being visited, not just one with an equal key.
  tree.Traverse([&](anything_ptr& item) { hits += tree.WhereIs(*item) == item ? 1 : 0; });
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(tree.Counter(), 3);
}

TEST(GeneralTree, ARaisingDeletingCallbackStillLeavesAnEmptyTree) {
  // The records live in this vector, so the plain tree is used: it frees its nodes but not what
  // they point to.
  std::vector<Rec> recs{{1}, {2}, {3}};
  TGeneral_Tree tree(&CompareRecs);
  for (Rec& r : recs) {
    tree.current.this_ = &r;
    tree.Add_One(tree.current);
  }
  int calls = 0;
  tree.SetDoDeletingFunct([&](anything_ptr&) {
    // Throws on the second of three nodes. The third is never handed out, yet it has to be gone as
    // well.
    if (++calls == 2) throw std::runtime_error("record refused");
  });
  EXPECT_THROW(tree.Clear(), std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tree.Counter(), 0);
  EXPECT_EQ(tree.Root(), nullptr);
  tree.current.this_ = &recs[0];
  EXPECT_TRUE(tree.Add_One(tree.current));
}

TEST(GeneralTree, BoundCallbacksReplaceTheHooksUntilUnbound) {
  CountingTree tree;
  for (std::int32_t key : {2, 1}) tree.AddKey(key);
  int bound_found = 0;
  tree.SetDoFoundMatchFunct([&](anything_ptr&) { ++bound_found; });
  // The bound callback takes this match alone, so the hook neither logs it nor raises the count.
  // After unbinding, the next match goes to the hook.
  tree.AddKey(1);
  tree.SetDoFoundMatchFunct({});
  tree.AddKey(1);
  EXPECT_EQ(bound_found, 1);
  EXPECT_EQ(tree.found.size(), 1u);

  // A tree that shares its records with another stops freeing them.
  std::vector<Rec*> shared;
  // The pointers are collected before Clear, because afterwards no node leads to them and the test
  // has to free them itself.
  tree.Traverse([&](anything_ptr& item) { shared.push_back(static_cast<Rec*>(item->this_)); });
  tree.SetDoDeletingFunct(&TGeneral_Tree::Do_Nowt);
  tree.Clear();
  EXPECT_TRUE(tree.deleted.empty());
  for (Rec* rec : shared) delete rec;
  // Unbinding brings Do_Deleting back, so the destructor frees the record added next.
  tree.SetDoDeletingFunct({});
  tree.AddKey(4);
}

// Records are keys; the seed-like ones (negative) are left out of flattening.
class FlatTree : public TGeneral_Tree {
 public:
  FlatTree() : TGeneral_Tree(&CompareRecs) {}
  bool IsASeed(const void* a) override { return static_cast<const Rec*>(a)->key < 0; }
};

// A null entry reads as INT32_MIN, which none of the test records uses.
std::vector<std::int32_t> Keys(const TTreeArrayOfPointer& arr) {
  std::vector<std::int32_t> out;
  for (void* p : arr) out.push_back(p ? static_cast<Rec*>(p)->key : INT32_MIN);
  return out;
}

TEST(GeneralTree, FlatteningSortingAndReordering) {
  std::vector<Rec> recs{{5}, {-1}, {3}, {8}, {-2}, {1}, {6}};
  FlatTree tree;
  for (Rec& r : recs) {
    tree.current.this_ = &r;
    tree.Add_One(tree.current);
  }
  // True means leave the record out. Of the seven records, -1 and -2 are dropped as seeds and 8
  // and 6 by this test, leaving 1, 3, 5.
  auto even_out = [](anything_ptr& item) { return static_cast<Rec*>(item->this_)->key % 2 == 0; };
  std::vector<std::int32_t> visited, goings;
  auto visit = [&](anything_ptr& item) {
    visited.push_back(static_cast<Rec*>(item->this_)->key);
    goings.push_back(tree.Going());
  };
  EXPECT_EQ(tree.BuildPtrArray(even_out, visit), 3);
  EXPECT_EQ(Keys(tree.BuiltPtrArray()), (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(visited, (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(tree.BuildPtrArray([](anything_ptr&) { return true; }, {}), 0);
  EXPECT_TRUE(tree.BuiltPtrArray().empty());

  auto descending = [](const void* a, const void* b) { return CompareRecs(b, a); };
  // Without a filter just the two seeds are dropped, so five of the seven records remain.
  EXPECT_EQ(tree.BuildPtrArray({}, {}), 5);
  tree.SortBuiltArray(descending);
  EXPECT_EQ(Keys(tree.BuiltPtrArray()), (std::vector<std::int32_t>{8, 6, 5, 3, 1}));
  // The nodes are linked in ascending order, so the tree's comparer must agree with that before
  // the tree is searched or extended.
  tree.SetCompareFunct(&CompareRecs);

  // TraverseArray counts nil entries in `going` but skips them.
  TTreeArrayOfPointer with_gaps{&recs[0], nullptr, &recs[2]};
  visited.clear();
  goings.clear();
  tree.SetDoInOrderFunct(visit);
  tree.TraverseArray(with_gaps);
  EXPECT_EQ(visited, (std::vector<std::int32_t>{5, 3}));
  EXPECT_EQ(goings, (std::vector<std::int32_t>{1, 3}));

  Tarray_of_anything_ptr slots{tree.Root(), nullptr};
  tree.SetDoInOrderFunct([](anything_ptr& item) { item = nullptr; });
  tree.TraverseArray(slots);
  EXPECT_EQ(slots[0], nullptr);  // the slot itself was handed out

  visited.clear();
  // Unlike BuildPtrArray, this keeps the seeds: seven records come back. That also shows that
  // clearing the slot above left the tree itself untouched.
  tree.TraverseReordering(descending, visit);
  EXPECT_EQ(visited, (std::vector<std::int32_t>{8, 6, 5, 3, 1, -1, -2}));
  EXPECT_EQ(Keys(tree.ReorderPtrArray()), visited);
}

TEST(GeneralTree, CopyFromWalksAnotherTreeIntoThisOne) {
  std::vector<Rec> recs{{4}, {2}, {9}};
  Rec extra{100};
  TGeneral_Tree source(&CompareRecs), target(&CompareRecs);
  for (Rec& r : recs) {
    source.current.this_ = &r;
    source.Add_One(source.current);
  }
  target.current.this_ = &extra;
  target.Add_One(target.current);
  // The item is a node of the source. Passing what it points to makes a separate node in the
  // target that shares the record, which outlives both trees.
  auto insert = [&](anything_ptr& item) { target.Add_One(*item); };
  // With both flags set, the target's old record 100 is gone and the source ends up empty.
  target.CopyFrom(source, insert, true, true);
  EXPECT_EQ(source.Counter(), 0);
  std::vector<std::int32_t> keys;
  target.Traverse([&](anything_ptr& item) { keys.push_back(static_cast<Rec*>(item->this_)->key); });
  EXPECT_EQ(keys, (std::vector<std::int32_t>{2, 4, 9}));
}

TEST(GeneralTree, SeedKeys) {
  ASSERT_EQ(Seed_WordsA.size(), 19u);
  std::string joined;
  std::u16string joined_w;
  for (std::size_t i = 0; i < kSeedWordCount; ++i) {
    // The narrow and wide tables are joined in step, so a difference at one index shows up in the
    // final comparison.
    joined += Seed_WordsA[i];
    joined += ' ';
    joined_w += Seed_WordsW[i];
    joined_w += u' ';
  }
  EXPECT_EQ(joined,
            "M_8z F_8z S_8z C_8z U_8z \xC0_8z }_8z P_8z \xE0_8z J_8z T_8z m_8z f_8z s_8z c_8z u_8z "
            "p_8z j_8z t_8z ");
  std::u16string widened;
  // Going through unsigned char matters: a signed 0xC0 would widen to 0xFFC0 instead of 0x00C0.
  for (unsigned char ch : joined) widened += static_cast<char16_t>(ch);  // 1252 agrees with Latin-1 here
  EXPECT_EQ(joined_w, widened);
}

}  // namespace
}  // namespace cv7
