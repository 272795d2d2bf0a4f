/*
 * Keeps record pointers in a red-black tree ordered by a comparer that can be replaced, and offers
 * lookup, in-order walks and flattening into arrays that can be sorted another way. Additions
 * descend from the root or from the node where the last WhereIs ended, and then rebalance. Events
 * go to a bound callback or, when none is bound, to a virtual hook. Nodes come from a pool and are
 * freed together, while the records they point to are left to the deleting callback. A busy count,
 * raised during walks and while an added record is announced, makes adding and clearing fail an
 * assertion.
 */
#include "list_foundation/general_trees.h"

#include <algorithm>
#include <utility>

#include "suite/general/mykpsmall.h"

namespace cv7 {

// The narrow and the wide table hold the same entries in the same order, so an index means the
// same word in both. A change to one has to be made in the other, and kSeedWordCount has to match.
const std::array<const char*, kSeedWordCount> Seed_WordsA = {
    "M_8z", "F_8z", "S_8z", "C_8z", "U_8z", "\xC0_8z", "}_8z", "P_8z", "\xE0_8z", "J_8z",
    "T_8z", "m_8z", "f_8z", "s_8z", "c_8z", "u_8z", "p_8z", "j_8z", "t_8z"};

const std::array<const char16_t*, kSeedWordCount> Seed_WordsW = {
    u"M_8z", u"F_8z", u"S_8z", u"C_8z", u"U_8z", u"\u00C0_8z", u"}_8z", u"P_8z", u"\u00E0_8z", u"J_8z",
    u"T_8z", u"m_8z", u"f_8z", u"s_8z", u"c_8z", u"u_8z", u"p_8z", u"j_8z", u"t_8z"};

namespace {

// A red-black tree of at most 2^31 nodes is at most 62 levels deep; the
// walk stack has room to spare.
constexpr int kMaxWalkDepth = 128;

// Pool blocks double in size, 64, 128, 256 and so on up to 65536 nodes, and later blocks stay at
// that size.
constexpr std::size_t kFirstBlockNodes = 64;
constexpr std::size_t kLargestBlockNodes = 65536;

// The colour shares a word with the parent pointer. Nodes contain pointers, so their addresses are
// even and the lowest bit is free to mark red.
constexpr std::uintptr_t kRedBit = 1;

// Counts a walk (or a Do_Added_One call) in progress for as long as it lasts,
// also when a callback raises.
class BusyScope {
 public:
  explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
  ~BusyScope() { --counter_; }
  // A copy would lower the counter a second time when it ends.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& counter_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Creation and the base hooks
// ---------------------------------------------------------------------------

TGeneral_Tree::TGeneral_Tree(TCompare2FunctOfObject compfunct) {
  SetCompareFunct(std::move(compfunct));
}

// Frees the nodes without calling the deleting callback. An owner that needs the callback for its
// records has to call Clear first; from here the hooks of a derived class could no longer be
// reached.
TGeneral_Tree::~TGeneral_Tree() { ReleaseNodes(); }

// With this default WhereIsApproxMatch answers the root of any tree that is not empty, so a useful
// approximate search needs an override.
std::int32_t TGeneral_Tree::ApproxCompare(const void*, const void*) { return 0; }
bool TGeneral_Tree::IsASeed(const void*) { return false; }
void TGeneral_Tree::Do_Found_Match(anything_ptr&) {}
void TGeneral_Tree::Do_Added_One(anything_ptr&) {}
void TGeneral_Tree::Do_In_Order(anything_ptr&) {}
void TGeneral_Tree::Do_Deleting(anything_ptr&) {}
void TGeneral_Tree::Seed_Tree() {}

void TGeneral_Tree::Do_Nowt(anything_ptr&) {}
// Calls all records equal, so a tree left with this comparer keeps its first record and reports
// each later one as a match.
std::int32_t TGeneral_Tree::Compare_Nowt(const void*, const void*) { return 0; }

// An empty comparer is replaced so that fCompareFunct can be called without a test. Nodes already
// in the tree are not rearranged: adding and WhereIs rely on the comparer agreeing with the order
// in which the nodes were linked.
void TGeneral_Tree::SetCompareFunct(TCompare2FunctOfObject f) {
  fCompareFunct = f ? std::move(f) : TCompare2FunctOfObject(&TGeneral_Tree::Compare_Nowt);
}

void TGeneral_Tree::AssertNotBusy() const {
  Assert(busy_ == 0, "A tree cannot be changed while it is being walked");
}

// ---------------------------------------------------------------------------
// Callback dispatch: an empty binding means the virtual hook.
// ---------------------------------------------------------------------------

void TGeneral_Tree::CallFoundMatch(anything_ptr node) {
  // The node pointer is passed by value, so a callback that points it elsewhere does not alter
  // what Add_One_Below returns; changes to the node itself do stay.
  if (fDoFoundMatchFunct) {
    fDoFoundMatchFunct(node);
  } else {
    Do_Found_Match(node);
  }
}

void TGeneral_Tree::CallAddedOne(anything_ptr node) {
  if (fDoAddedOneFunct) {
    fDoAddedOneFunct(node);
  } else {
    Do_Added_One(node);
  }
}

// ---------------------------------------------------------------------------
// Node pool
// ---------------------------------------------------------------------------

anything_ptr TGeneral_Tree::NewNode() {
  // A full last block leads to a new one, so the 65th node opens a block of 128. Existing nodes do
  // not move when a block is added, which keeps the links between them valid.
  if (blocks_.empty() || used_in_last_block_ == blocks_.back().size) {
    const std::size_t size =
        blocks_.empty() ? kFirstBlockNodes : std::min(blocks_.back().size * 2, kLargestBlockNodes);
    blocks_.push_back(NodeBlock{std::make_unique<anything[]>(size), size});
    used_in_last_block_ = 0;
  }
  // The slot is reset after it is taken, because a node given back leaves its old contents behind.
  anything_ptr node = &blocks_.back().nodes[used_in_last_block_++];
  *node = anything{};
  return node;
}

void TGeneral_Tree::GiveBackNode(anything_ptr node) {
  // Only the node handed out last can be returned, by lowering the use count; for another node
  // nothing happens. A block emptied this way stays and serves the next request.
  if (!blocks_.empty() && used_in_last_block_ > 0 &&
      node == &blocks_.back().nodes[used_in_last_block_ - 1]) {
    --used_in_last_block_;
  }
}

void TGeneral_Tree::ReleaseNodes() {
  // The root and nearest_find still point into the freed blocks after this, so Clear resets them
  // right behind it.
  blocks_.clear();
  used_in_last_block_ = 0;
}

// ---------------------------------------------------------------------------
// Balancing
// ---------------------------------------------------------------------------

namespace {

inline anything_ptr ParentOf(std::uintptr_t links) {
  return reinterpret_cast<anything_ptr>(links & ~kRedBit);
}

}  // namespace

// A missing child counts as black, which lets the balancing ask about an uncle without testing for
// null.
bool TGeneral_Tree::IsRed(const anything* n) { return n != nullptr && (n->parent_colour_ & kRedBit) != 0; }

// Lifts the right child y, which must exist, into the place of x and hands y's left subtree to x,
// so the in-order sequence stays the same. With 10 above 20, and 15 and 25 below 20, the result is
// 20 above 10 and 25, with 15 to the right of 10. Each rewritten parent link keeps its own node's
// colour bit.
void TGeneral_Tree::RotateLeft(anything_ptr x) {
  anything_ptr y = x->right;
  anything_ptr p = ParentOf(x->parent_colour_);
  x->right = y->left;
  if (y->left != nullptr) {
    y->left->parent_colour_ = reinterpret_cast<std::uintptr_t>(x) | (y->left->parent_colour_ & kRedBit);
  }
  y->parent_colour_ = reinterpret_cast<std::uintptr_t>(p) | (y->parent_colour_ & kRedBit);
  if (p == nullptr) {
    froot = y;
  } else if (p->left == x) {
    p->left = y;
  } else {
    p->right = y;
  }
  y->left = x;
  x->parent_colour_ = reinterpret_cast<std::uintptr_t>(y) | (x->parent_colour_ & kRedBit);
}

// The mirror image of RotateLeft; here the left child of x must exist.
void TGeneral_Tree::RotateRight(anything_ptr x) {
  anything_ptr y = x->left;
  anything_ptr p = ParentOf(x->parent_colour_);
  x->left = y->right;
  if (y->right != nullptr) {
    y->right->parent_colour_ = reinterpret_cast<std::uintptr_t>(x) | (y->right->parent_colour_ & kRedBit);
  }
  y->parent_colour_ = reinterpret_cast<std::uintptr_t>(p) | (y->parent_colour_ & kRedBit);
  if (p == nullptr) {
    froot = y;
  } else if (p->right == x) {
    p->right = y;
  } else {
    p->left = y;
  }
  y->right = x;
  x->parent_colour_ = reinterpret_cast<std::uintptr_t>(y) | (x->parent_colour_ & kRedBit);
}

// Repairs a red node under a red parent, the only rule that linking a red node can break.
// Recolouring may pass the conflict two levels up and go round again; a rotation settles it and
// ends the loop.
void TGeneral_Tree::FixAfterInsert(anything_ptr node) {
  auto set_black = [](anything_ptr n) { n->parent_colour_ &= ~kRedBit; };
  auto set_red = [](anything_ptr n) { n->parent_colour_ |= kRedBit; };
  while (true) {
    anything_ptr parent = ParentOf(node->parent_colour_);
    if (parent == nullptr || !IsRed(parent)) break;
    anything_ptr grand = ParentOf(parent->parent_colour_);  // a red parent is never the root
    if (parent == grand->left) {
      anything_ptr uncle = grand->right;
      // With parent and uncle both red, blackening them and reddening the grandparent keeps the
      // number of black nodes on each path. The grandparent may now clash with its own parent, so
      // the loop goes on from there.
      if (IsRed(uncle)) {
        set_black(parent);
        set_black(uncle);
        set_red(grand);
        node = grand;
        continue;
      }
      // An inner child is first turned to the outside, so that one rotation of the grandparent can
      // finish. With 30 above 10 and the new 20 to the right of 10, the first rotation puts 20
      // above 10, and the second puts 20 on top of 10 and 30.
      if (node == parent->right) {
        RotateLeft(parent);
        std::swap(node, parent);
      }
      set_black(parent);
      set_red(grand);
      RotateRight(grand);
    } else {
      anything_ptr uncle = grand->left;
      if (IsRed(uncle)) {
        set_black(parent);
        set_black(uncle);
        set_red(grand);
        node = grand;
        continue;
      }
      if (node == parent->left) {
        RotateRight(parent);
        std::swap(node, parent);
      }
      set_black(parent);
      set_red(grand);
      RotateLeft(grand);
    }
    break;
  }
  // The first node is linked red, and recolouring can redden the root; a black root is what
  // guarantees that a red parent has a parent of its own.
  set_black(froot);
}

// ---------------------------------------------------------------------------
// Insertion and lookup
// ---------------------------------------------------------------------------

anything_ptr TGeneral_Tree::Add_One_Below(const anything& new_one, anything_ptr start, bool* added) {
  AssertNotBusy();
  MyYieldProcess();
  void* const record = new_one.this_;
  anything_ptr parent = nullptr;
  std::int32_t cmp = 0;
  // The start node must be the root or one below which the record belongs, since nothing above it
  // is compared. When the loop runs out, parent and the last comparison say where the new node
  // goes.
  for (anything_ptr cursor = start; cursor != nullptr;) {
    parent = cursor;
    cmp = fCompareFunct(record, cursor->this_);
    if (cmp == 0) {
      *added = false;
      // A duplicate adds no node and leaves the counter alone. The callback runs without the busy
      // count, so it may itself add to the tree.
      CallFoundMatch(cursor);
      return cursor;
    }
    cursor = cmp < 0 ? cursor->left : cursor->right;
  }

  anything_ptr node = NewNode();
  node->this_ = record;
  {
    // The place for the node is already chosen, so the callback must not add or clear; the busy
    // count makes such a call fail the assertion.
    BusyScope busy(busy_);
    try {
      CallAddedOne(node);  // may replace node->this_
    } catch (...) {
      // The node is not linked yet, so returning it to the pool leaves the tree as it was before
      // the call.
      GiveBackNode(node);
      throw;
    }
  }
  node->left = nullptr;
  node->right = nullptr;
  // A red node adds no black node to its path, so only a red parent can need repair. The links are
  // written after the callback, which had the node in hand and may have changed them.
  node->parent_colour_ = reinterpret_cast<std::uintptr_t>(parent) | kRedBit;
  if (parent == nullptr) {
    froot = node;
  } else if (cmp < 0) {
    parent->left = node;
  } else {
    parent->right = node;
  }
  FixAfterInsert(node);
  ++counter;
  fTreeModified = true;
  *added = true;
  return node;
}

bool TGeneral_Tree::Add_One(const anything& new_one) {
  bool added = false;
  Add_One_Below(new_one, froot, &added);
  return added;
}

anything_ptr TGeneral_Tree::Add_OnePtr(const anything& new_one) {
  bool added = false;
  anything_ptr node = Add_One_Below(new_one, froot, &added);
  // A record that was already present gives null here; WhereIs finds the existing node.
  return added ? node : nullptr;
}

// The nearest ancestor that the node lies to the right of is its lower bound, and the nearest it
// lies to the left of is its upper bound; farther ancestors bind less tightly and are skipped. For
// 30 as right child of 20, itself the left child of 50, a record of 35 passes, while 10 and 50
// fail. Equality fails too, so that the descent from the root meets the matching ancestor.
bool TGeneral_Tree::BelongsBelow(anything_ptr node, const void* record) const {
  bool have_lower = false;
  bool have_upper = false;
  anything_ptr child = node;
  for (anything_ptr p = ParentOf(node->parent_colour_); p != nullptr && !(have_lower && have_upper);
       child = p, p = ParentOf(p->parent_colour_)) {
    if (p->right == child) {
      if (!have_lower) {
        have_lower = true;
        if (fCompareFunct(record, p->this_) <= 0) return false;
      }
    } else if (!have_upper) {
      have_upper = true;
      if (fCompareFunct(record, p->this_) >= 0) return false;
    }
  }
  return true;
}

bool TGeneral_Tree::Add_One_To_Nearest(const anything& new_one) {
  anything_ptr start = froot;
  // After a WhereIs that found nothing, this saves the comparisons from the root downwards. The
  // bounds are read from the present parent links, so rotations since that search do no harm; if
  // they do not hold, the descent starts at the root.
  if (nearest_find != nullptr && nearest_find != froot && BelongsBelow(nearest_find, new_one.this_)) {
    start = nearest_find;
  }
  bool added = false;
  Add_One_Below(new_one, start, &added);
  return added;
}

anything_ptr TGeneral_Tree::WhereIs(const anything& new_one) {
  MyYieldProcess();
  void* const record = new_one.this_;
  for (anything_ptr cursor = froot; cursor != nullptr;) {
    // Noted before comparing, so it ends as the last node visited, whether or not the search
    // succeeds.
    nearest_find = cursor;
    const std::int32_t cmp = fCompareFunct(record, cursor->this_);
    if (cmp == 0) return cursor;
    cursor = cmp < 0 ? cursor->left : cursor->right;
  }
  return nullptr;
}

// Returns the first match met on the way down, which need not be the first in order. ApproxCompare
// has to agree with the tree's order, or the descent can turn away from a match. nearest_find is
// left alone.
anything_ptr TGeneral_Tree::WhereIsApproxMatch(const anything& new_one) {
  MyYieldProcess();
  for (anything_ptr cursor = froot; cursor != nullptr;) {
    const std::int32_t cmp = ApproxCompare(new_one.this_, cursor->this_);
    if (cmp == 0) return cursor;
    cursor = cmp < 0 ? cursor->left : cursor->right;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Walks
// ---------------------------------------------------------------------------

template <typename Visit>
void TGeneral_Tree::Walk(Visit&& visit) {
  BusyScope busy(busy_);
  std::array<anything_ptr, kMaxWalkDepth> stack;
  int top = 0;
  anything_ptr cursor = froot;
  do {
    MyYieldProcess();
    // The stack holds the nodes whose left side is being walked. With 2 above 1 and 3, it takes 2
    // and 1, visits 1 and then 2, and only then takes 3.
    while (cursor != nullptr) {
      Assert(top < kMaxWalkDepth, "Tree deeper than its walk stack");
      stack[top++] = cursor;
      cursor = cursor->left;
    }
    if (top > 0) {
      anything_ptr node = stack[--top];
      cursor = node->right;  // taken before the callback, which may change the node
      visit(node);
    }
  } while (cursor != nullptr || top > 0);
}

void TGeneral_Tree::Traverse(const TDo_Something& do_in_order) {
  fTreeModified = false;
  if (froot == nullptr) return;
  // A copy: the callback may rebind the tree's own in-order callback.
  const TDo_Something callback = do_in_order ? do_in_order : fDoInOrderFunct;
  going = 0;
  Walk([&](anything_ptr node) {
    // Counted up before the callback, which therefore sees 1 at the first node; TraverseReordering
    // derives its slots from this.
    ++going;
    MyYieldProcess();
    // The callback gets a copy of the pointer, so redirecting it does not disturb the walk.
    anything_ptr item = node;
    if (callback) {
      callback(item);
    } else {
      Do_In_Order(item);
    }
  });
}

void TGeneral_Tree::Traverse() { Traverse(TDo_Something{}); }

void TGeneral_Tree::TraverseArray(TTreeArrayOfPointer& arr) {
  const TDo_Something callback = fDoInOrderFunct;
  going = 0;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    // Null entries are counted as well, so going stays the slot number plus one.
    ++going;
    if (arr[i] == nullptr) continue;
    // The record is wrapped in a temporary node that lasts for this turn only, so a callback must
    // not keep the pointer. Replacing its record does not change the array.
    anything record;
    record.this_ = arr[i];
    anything_ptr item = &record;
    if (callback) {
      callback(item);
    } else {
      Do_In_Order(item);
    }
  }
}

void TGeneral_Tree::TraverseArray(Tarray_of_anything_ptr& arr) {
  const TDo_Something callback = fDoInOrderFunct;
  going = 0;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    ++going;
    anything_ptr item = arr[i];
    if (item == nullptr) continue;
    if (callback) {
      callback(item);
    } else {
      Do_In_Order(item);
    }
    // The size is tested again because the callback may have shortened the array.
    if (i < arr.size()) arr[i] = item;  // the callback may change the slot
  }
}

void TGeneral_Tree::Delete_All_Nodes() {
  if (froot != nullptr) {
    const TDo_Something callback = fDoDeletingFunct;
    // Counts down to the nodes still to come: with three nodes the callback sees 2, 1 and 0. The
    // nodes stay linked here, and freeing them is left to Clear.
    going = counter;
    Walk([&](anything_ptr node) {
      --going;
      MyYieldProcess();
      anything_ptr item = node;
      if (callback) {
        callback(item);
      } else {
        Do_Deleting(item);
      }
    });
  }
  fReorderPtrArray.clear();
}

void TGeneral_Tree::Clear() {
  AssertNotBusy();
  fTreeModified = true;
  // Whatever a deleting callback does (even raise), the tree ends empty and
  // no stale node stays reachable.
  struct EmptyAfterwards {
    TGeneral_Tree& tree;
    ~EmptyAfterwards() {
      tree.ReleaseNodes();
      tree.froot = nullptr;
      tree.nearest_find = nullptr;
      tree.counter = 0;
      tree.fBuiltPtrArray.clear();
      tree.built_len = 0;
    }
  } empty_afterwards{*this};
  // The nodes are still intact while the deleting callbacks run; the guard object frees them when
  // the function is left.
  Delete_All_Nodes();
}

// ---------------------------------------------------------------------------
// Flattening and re-sorting
// ---------------------------------------------------------------------------

std::int32_t TGeneral_Tree::BuildPtrArray(const TFilterItOut& filter_out_criterion,
                                          const TDo_Something& do_in_order_afterwards) {
  built_len = 0;
  // Sized for all nodes and cut down at the end: five nodes with one filtered out and one seed
  // leave three entries. The array holds the record pointers, not the nodes, so sorting it does
  // not touch the tree.
  fBuiltPtrArray.assign(static_cast<std::size_t>(counter), nullptr);
  fFilterItOut = filter_out_criterion;
  const TFilterItOut filter = fFilterItOut;
  Traverse([&](anything_ptr& item) {
    if (filter && filter(item)) return;
    if (IsASeed(item->this_)) return;
    if (static_cast<std::size_t>(built_len) < fBuiltPtrArray.size()) {
      fBuiltPtrArray[static_cast<std::size_t>(built_len++)] = item->this_;
    }
  });
  fBuiltPtrArray.resize(static_cast<std::size_t>(built_len));
  if (do_in_order_afterwards) {
    // The callback stays bound afterwards, so a later Traverse without an argument calls it too.
    fDoInOrderFunct = do_in_order_afterwards;
    TraverseArray(fBuiltPtrArray);
  }
  return built_len;
}

// The classic partition sort around the middle entry. The scans stay inside
// L..R, so a comparer that is not a consistent ordering can neither read
// outside the array nor loop for ever; with a consistent one the guards never
// change a step. The larger part is sorted in the loop, the smaller by
// recursion, so the depth stays logarithmic.
void TGeneral_Tree::QuickSort_Ptrs(TTreeArrayOfPointer& arr, std::ptrdiff_t l, std::ptrdiff_t r) {
  const TCompare2FunctOfObject compare = fCompareFunct;
  while (l < r) {
    std::ptrdiff_t i = l;
    std::ptrdiff_t j = r;
    // The pivot is kept as a record pointer, so swapping entries does not change it.
    void* const pivot = arr[static_cast<std::size_t>((l + r) / 2)];
    do {
      while (i < r && compare(arr[static_cast<std::size_t>(i)], pivot) < 0) ++i;
      while (j > l && compare(pivot, arr[static_cast<std::size_t>(j)]) < 0) --j;
      // Equal indexes go through as well: the entry swaps with itself and both indexes step past
      // it, which ends the loop. Entries that compare equal may change their order.
      if (i <= j) {
        std::swap(arr[static_cast<std::size_t>(i)], arr[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSort_Ptrs(arr, l, j);
      l = i;
    } else {
      if (i < r) QuickSort_Ptrs(arr, i, r);
      r = j;
    }
  }
}

void TGeneral_Tree::SortBuiltArray() {
  if (fBuiltPtrArray.size() > 1) {
    QuickSort_Ptrs(fBuiltPtrArray, 0, static_cast<std::ptrdiff_t>(fBuiltPtrArray.size()) - 1);
  }
}

void TGeneral_Tree::SortBuiltArray(TCompare2FunctOfObject new_compare) {
  // The new comparer remains the tree's own after the sort, although the nodes keep their old
  // arrangement. Later lookups and additions use it.
  SetCompareFunct(std::move(new_compare));
  SortBuiltArray();
}

// Visits the records in another order without relinking a node: they are copied in tree order,
// sorted with the new comparer and passed to the new callback. Both stay bound to the tree
// afterwards.
void TGeneral_Tree::TraverseReordering(TCompare2FunctOfObject new_compare, TDo_Something new_do_in_order) {
  fReorderPtrArray.assign(static_cast<std::size_t>(counter), nullptr);
  SetCompareFunct(std::move(new_compare));
  Traverse([&](anything_ptr& item) {
    if (item->this_ == nullptr) return;
    current.this_ = item->this_;
    // Traverse numbers the first node 1, so its record goes into slot 0.
    if (going >= 1 && static_cast<std::size_t>(going) <= fReorderPtrArray.size()) {
      fReorderPtrArray[static_cast<std::size_t>(going - 1)] = item->this_;
    }
  });
  if (fReorderPtrArray.size() > 1) {
    QuickSort_Ptrs(fReorderPtrArray, 0, static_cast<std::ptrdiff_t>(fReorderPtrArray.size()) - 1);
  }
  fDoInOrderFunct = std::move(new_do_in_order);
  TraverseArray(fReorderPtrArray);
}

void TGeneral_Tree::CopyFrom(TGeneral_Tree& another, TDo_Something anothers_do_in_order, bool clear_self,
                             bool clear_another) {
  // Walking a tree marks it busy, so additions to the same tree would fail during the walk.
  Assert(&another != this, "A tree cannot copy from itself");
  if (clear_self) Clear();
  another.fDoInOrderFunct = std::move(anothers_do_in_order);
  // Nothing is inserted here directly: the callback receives each node of the other tree and has
  // to add to this one, which is not marked busy by that walk. It stays bound to the other tree.
  another.Traverse();
  // This runs the other tree's deleting callback, so records that the two trees share have to
  // survive it.
  if (clear_another) another.Clear();
}

}  // namespace cv7
