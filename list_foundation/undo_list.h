// The undo list of a result list: the joining, matching, deleting, zapping
// and sorting steps the user can take back and do again.
//
// An action remembers its entries by weak reference (TEntryRef), never by
// index: a sort, an undone zap or a merge moves entries to other indexes,
// and an entry freed meanwhile simply drops out of the action. The entries
// are found in the list again when the action is undone or redone.
//
// Ownership. A zap action owns the entries it took out of the list while it
// is on the undo side; undoing it gives them back to the list, redoing it
// takes back those the list still holds. Every other action owns only its
// records. Destroying the undo list frees the entries its zap actions own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/work_cv_base.h"
#include "platform/base_types.h"

namespace cv7 {

enum TUndoActions : Byte {
  a_zapping = 0,
  a_joining = 1,
  a_matching = 2,
  a_deleting = 3,
  a_editing = 4,
  a_sorting = 5,
};

// The entries a zap took out of the list, in list order.
class TZapHolderList {
 public:
  TZapHolderList() = default;
  // Frees the entries it owns (yielding after each).
  ~TZapHolderList();
  TZapHolderList(const TZapHolderList&) = delete;
  TZapHolderList& operator=(const TZapHolderList&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }

  std::vector<TEntryRef> items;
  // The entries are out of the list and belong to this holder.
  bool owns_entries = true;
};

// One source joined by a join action: the source and the entries that came
// along from its own join list (they go back to it when the join is undone).
struct TJoinStep {
  TEntryRef source;
  std::vector<TEntryRef> carried;
};

class TUndoActionHolder {
 public:
  TUndoActionHolder(TCVBaseListObjectClass entries_class, TUndoActions what);
  ~TUndoActionHolder();
  TUndoActionHolder(const TUndoActionHolder&) = delete;
  TUndoActionHolder& operator=(const TUndoActionHolder&) = delete;

  // The shared resource text of the action; empty for an unknown one.
  WideString GetName() const;

  TCVBaseListObjectClass fEntriesClass = nullptr;
  // The holder owns its data (false only for a single deleted entry).
  bool must_free_p = true;
  TUndoActions action = a_editing;

  // a_zapping
  std::unique_ptr<TZapHolderList> zapped;
  // a_joining: the head and each source joined into it, in order.
  TEntryRef head;
  std::vector<TJoinStep> joins;
  // a_matching, a_deleting: the entries flagged, the value the step gave
  // them and, per entry, the value it had before (undo restores it).
  std::vector<TEntryRef> entries;
  std::vector<std::uint8_t> previous;
  bool value = true;
  // a_sorting
  std::unique_ptr<TWorkBaseSortInfo> sort;
};

class TUndoList {
 public:
  explicit TUndoList(TCVBaseListObjectClass entries_class) : fEntriesClass(entries_class) {}
  TUndoList(const TUndoList&) = delete;
  TUndoList& operator=(const TUndoList&) = delete;

  bool CanUnDo() const { return !fActions.empty(); }
  bool CanReDo() const { return !fRedoActions.empty(); }
  std::int32_t UndoCount() const { return static_cast<std::int32_t>(fActions.size()); }
  std::int32_t RedoCount() const { return static_cast<std::int32_t>(fRedoActions.size()); }
  // "Undo <name>" / "Redo <name>" of the newest action; empty when none.
  WideString LastUndoAction() const;
  WideString LastRedoAction() const;

  // A new action on the undo side (the redo side is not touched).
  TUndoActionHolder& Push(std::unique_ptr<TUndoActionHolder> holder);
  // The newest action of each side, or null.
  TUndoActionHolder* NewestUndo() const { return fActions.empty() ? nullptr : fActions.back().get(); }
  TUndoActionHolder* NewestRedo() const { return fRedoActions.empty() ? nullptr : fRedoActions.back().get(); }
  // Moves the newest undo action to the redo side, and back.
  void MoveNewestToRedo();
  void MoveNewestToUndo();

  TCVBaseListObjectClass EntriesClass() const { return fEntriesClass; }

 private:
  // Newest last (the newest action is "index 0" of each side).
  std::vector<std::unique_ptr<TUndoActionHolder>> fActions;
  std::vector<std::unique_ptr<TUndoActionHolder>> fRedoActions;
  TCVBaseListObjectClass fEntriesClass = nullptr;
};

}  // namespace cv7
