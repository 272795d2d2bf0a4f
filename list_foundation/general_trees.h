// TGeneral_Tree: the ordered tree under every counting and grouping tree of
// the engines (word counting, index types and tokens, phrase frames,
// neighbours, pairs, consistency, collocates, patterns, clusters, key-words
// database, spreadsheet words).
//
// The tree stores untyped record pointers and never looks inside a record.
// It orders them with the comparer given at creation and tells its owner what
// happens to each node through callbacks:
//   Do_Found_Match  an equal record arrived: called with the existing node
//                   (this is where descendants count a further occurrence);
//   Do_Added_One    a new node was made for the record;
//   Do_In_Order     the walk hands out a node (in key order);
//   Do_Deleting     a node is about to be released (descendants free the
//                   record there).
// Each hook is a virtual operation; the tree calls it through a rebindable
// callback (fDoFoundMatchFunct ...). An empty callback means "the virtual
// operation", so overrides in descendants are what gets called by default.
//
// Shape. The tree is a red-black tree: sorted, reversed or seeded input all
// keep it within twice the optimal height, so walks need a stack of at most
// 2 * 32 entries and never fail on lopsided data. Nodes come from a pool of
// growing blocks owned by the tree: inserting allocates nothing per node, and
// Clear and destruction release the blocks at once. In-order results do not
// depend on the shape.
//
// Comparer. A function of two record pointers, the record being placed or
// sought first and the node's record second. Only the sign of the full
// 32-bit result counts: negative = before, 0 = equal, positive = after.
//
// Walk position. During Traverse, `going` is the 1-based position in key
// order of the node being handed out. During deletion (Clear) it counts down:
// it starts at the node count and is decreased before each callback, so the
// first node released sees count - 1 and the last 0.
//
// Rules for callbacks. A callback may change a node's `this_` (for example
// detach the record and set it to nil) and may look things up in the tree,
// but must not insert into or clear the tree that is walking: that raises
// EAssertionFailed. Nodes belong to the tree; a callback never frees one.
//
// Lifetime. Clear runs Do_Deleting for every node, then empties the tree,
// which stays usable. The destructor releases the nodes without callbacks
// (a base destructor cannot reach a descendant's overrides): a descendant
// whose Do_Deleting frees records calls Clear() in its own destructor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// One node of the tree. `this_` is the caller's record (the tree never frees
// it); `left` leads to records that compare less, `right` to those that
// compare greater. A default-constructed `anything` is a zeroed node record.
struct anything {
  void* this_ = nullptr;
  anything* left = nullptr;
  anything* right = nullptr;

 private:
  friend class TGeneral_Tree;
  // Parent pointer with the node's colour in the lowest bit (1 = red).
  std::uintptr_t parent_colour_ = 0;
};
using anything_ptr = anything*;

using TTreeArrayOfPointer = std::vector<void*>;
using Tarray_of_anything_ptr = std::vector<anything_ptr>;

// The ordering: record placed or sought first, node's record second.
using TCompare2FunctOfObject = std::function<std::int32_t(const void* a, const void* b)>;
// A procedure over a node (by reference: array walks pass the slot itself).
using TDo_Something = std::function<void(anything_ptr& item)>;
// A filter over a node: true leaves the record out.
using TFilterItOut = std::function<bool(anything_ptr& item)>;

// The seed keys the engines' trees start with, in insertion order: one
// character followed by "_8z". The single-byte table is in code page 1252
// (0xC0 and 0xE0 for the two accented capitals/smalls).
constexpr std::size_t kSeedWordCount = 19;
extern const std::array<const char*, kSeedWordCount> Seed_WordsA;
extern const std::array<const char16_t*, kSeedWordCount> Seed_WordsW;

class TGeneral_Tree {
 public:
  // An empty comparer orders nothing: every record equals every other
  // (Compare_Nowt), so only the first insertion makes a node.
  explicit TGeneral_Tree(TCompare2FunctOfObject compfunct = {});
  virtual ~TGeneral_Tree();
  TGeneral_Tree(const TGeneral_Tree&) = delete;
  TGeneral_Tree& operator=(const TGeneral_Tree&) = delete;

  // --- Hooks (base behaviour: nothing / 0 / false) ---
  virtual std::int32_t ApproxCompare(const void* a, const void* b);
  virtual bool IsASeed(const void* a);
  virtual void Do_Found_Match(anything_ptr& item);
  virtual void Do_Added_One(anything_ptr& item);
  virtual void Do_In_Order(anything_ptr& item);
  virtual void Do_Deleting(anything_ptr& item);
  virtual void Seed_Tree();

  // A ready-made callback that does nothing, and the comparer of a tree
  // made without one.
  static void Do_Nowt(anything_ptr& item);
  static std::int32_t Compare_Nowt(const void* a, const void* b);

  // --- Building ---
  // Inserts new_one.this_. True when a node was added; false when an equal
  // record was present (Do_Found_Match was called with the existing node and
  // nothing changed).
  bool Add_One(const anything& new_one);
  // The same, returning the new node, or nil when an equal record was found.
  anything_ptr Add_OnePtr(const anything& new_one);
  // Insertion meant to follow a WhereIs that found nothing: the descent
  // starts at nearest_find (the would-be parent) when the record belongs
  // below it, which two comparisons with its bounding ancestors confirm;
  // otherwise, and after Clear, it starts at the root. Either way the record
  // lands in order.
  bool Add_One_To_Nearest(const anything& new_one);

  // --- Looking up ---
  // The node whose record equals new_one.this_, or nil. Records the last
  // node visited in nearest_find (the would-be parent on a miss); an empty
  // tree leaves nearest_find as it was.
  anything_ptr WhereIs(const anything& new_one);
  // The same descent ordered by ApproxCompare (base: the root matches
  // everything). Does not touch nearest_find.
  anything_ptr WhereIsApproxMatch(const anything& new_one);

  // --- Emptying ---
  // Do_Deleting (through fDoDeletingFunct) for every node in key order, then
  // the tree is empty and usable; marks the tree modified.
  void Clear();

  // --- Walking ---
  // The in-order walk with the given callback (empty: fDoInOrderFunct) or
  // with fDoInOrderFunct. Resets the modified mark, also on an empty tree.
  void Traverse(const TDo_Something& do_in_order);
  void Traverse();
  // Visits an array in index order through fDoInOrderFunct; `going` counts
  // every index, nil entries included, but nil entries get no call. The
  // record form hands out a zeroed node whose this_ is the entry; the node
  // form hands out the array slot itself.
  void TraverseArray(TTreeArrayOfPointer& arr);
  void TraverseArray(Tarray_of_anything_ptr& arr);

  // --- Flattening and re-sorting ---
  // Collects into fBuiltPtrArray, in key order, every record that the filter
  // (when set) does not reject and that IsASeed does not claim. When
  // do_in_order_afterwards is set it becomes fDoInOrderFunct and the array
  // is visited. Returns the number collected.
  std::int32_t BuildPtrArray(const TFilterItOut& filter_out_criterion,
                             const TDo_Something& do_in_order_afterwards);
  // Sorts fBuiltPtrArray with the tree's comparer; the second form first
  // makes new_compare the tree's comparer (so later insertions use it too).
  void SortBuiltArray();
  void SortBuiltArray(TCompare2FunctOfObject new_compare);
  // Visits every record in the order of new_compare; afterwards the tree
  // keeps new_compare as its comparer and new_do_in_order as its in-order
  // callback.
  void TraverseReordering(TCompare2FunctOfObject new_compare, TDo_Something new_do_in_order);
  // When clear_self, Clear; then another's in-order callback becomes
  // anothers_do_in_order (expected to insert into this tree) and another is
  // walked; when clear_another, another is cleared afterwards. A tree cannot
  // copy from itself.
  void CopyFrom(TGeneral_Tree& another, TDo_Something anothers_do_in_order, bool clear_self,
                bool clear_another);

  // --- Callback bindings (an empty function means the virtual hook) ---
  void SetDoFoundMatchFunct(TDo_Something f) { fDoFoundMatchFunct = std::move(f); }
  void SetDoAddedOneFunct(TDo_Something f) { fDoAddedOneFunct = std::move(f); }
  void SetDoInOrderFunct(TDo_Something f) { fDoInOrderFunct = std::move(f); }
  void SetDoDeletingFunct(TDo_Something f) { fDoDeletingFunct = std::move(f); }
  // Replaces the ordering; empty means Compare_Nowt. Changing the ordering of
  // a tree that holds nodes is the caller's responsibility.
  void SetCompareFunct(TCompare2FunctOfObject f);
  const TCompare2FunctOfObject& CompareFunct() const { return fCompareFunct; }

  // --- State ---
  std::int32_t Counter() const { return counter; }
  std::int32_t Going() const { return going; }
  bool TreeModified() const { return fTreeModified; }
  anything_ptr Root() const { return froot; }
  anything_ptr NearestFind() const { return nearest_find; }
  std::int32_t BuiltLen() const { return built_len; }
  const TTreeArrayOfPointer& BuiltPtrArray() const { return fBuiltPtrArray; }
  TTreeArrayOfPointer& BuiltPtrArray() { return fBuiltPtrArray; }
  const TTreeArrayOfPointer& ReorderPtrArray() const { return fReorderPtrArray; }

  // A spare node record: put a record pointer into current.this_ and pass
  // it to Add_One or WhereIs.
  anything current;

 protected:
  TTreeArrayOfPointer fBuiltPtrArray;
  TTreeArrayOfPointer fReorderPtrArray;
  std::int32_t built_len = 0;
  bool fTreeModified = false;
  TFilterItOut fFilterItOut;
  TDo_Something fDoFoundMatchFunct;
  TDo_Something fDoInOrderFunct;
  TDo_Something fDoAddedOneFunct;
  TDo_Something fDoDeletingFunct;
  TCompare2FunctOfObject fCompareFunct;
  anything_ptr froot = nullptr;
  anything_ptr nearest_find = nullptr;
  std::int32_t counter = 0;
  std::int32_t going = 0;

 private:
  // Pool of nodes: blocks that double in size; nothing is freed singly.
  struct NodeBlock {
    std::unique_ptr<anything[]> nodes;
    std::size_t size = 0;
  };
  anything_ptr NewNode();
  void GiveBackNode(anything_ptr node);  // only the most recent one is reused
  void ReleaseNodes();

  // Calls a callback, or the matching virtual hook when it is empty.
  void CallFoundMatch(anything_ptr node);
  void CallAddedOne(anything_ptr node);

  // Inserts below `start` (the root, or the would-be parent WhereIs found).
  // Answers the new node, or the existing one when an equal record was found
  // (then *added is false).
  anything_ptr Add_One_Below(const anything& new_one, anything_ptr start, bool* added);
  void Delete_All_Nodes();
  static bool IsRed(const anything* n);
  void FixAfterInsert(anything_ptr node);
  void RotateLeft(anything_ptr x);
  void RotateRight(anything_ptr x);
  template <typename Visit>
  void Walk(Visit&& visit);
  void QuickSort_Ptrs(TTreeArrayOfPointer& arr, std::ptrdiff_t l, std::ptrdiff_t r);
  void AssertNotBusy() const;
  // Whether `record` falls inside the key range of the subtree below `node`.
  bool BelongsBelow(anything_ptr node, const void* record) const;

  std::vector<NodeBlock> blocks_;
  std::size_t used_in_last_block_ = 0;
  int busy_ = 0;  // walks or Do_Added_One calls of this tree in progress
};

}  // namespace cv7
