/*
 * Keeps undo and redo as two stacks of owned holders, newest at the back. Undoing or redoing moves
 * a holder between them, while changing the list's entries is left to the caller.
 */
#include "list_foundation/undo_list.h"

#include "platform/format.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"

namespace cv7 {

TZapHolderList::~TZapHolderList() {
  if (!owns_entries) return;
  // Reached only while the holder owns the entries; otherwise the list still uses them. Deleting a
  // null reference does nothing.
  for (TEntryRef& ref : items) {
    delete ref.get();
    MyYieldProcess();
  }
}

TUndoActionHolder::TUndoActionHolder(TCVBaseListObjectClass entries_class, TUndoActions what)
    : fEntriesClass(entries_class), action(what) {}

TUndoActionHolder::~TUndoActionHolder() = default;

WideString TUndoActionHolder::GetName() const {
  switch (action) {
    case a_zapping:
      return WideString(CVZap);
    case a_joining:
      return WideString(CVJoin);
    case a_matching:
      return WideString(CVMatch);
    case a_deleting:
      return WideString(CVDelete);
    case a_editing:
      return WideString(CVEdit);
    case a_sorting:
      return WideString(CVSort);
  }
  return {};
}

WideString TUndoList::LastUndoAction() const {
  const TUndoActionHolder* h = NewestUndo();
  return h ? Format(CVUndo, {h->GetName()}) : WideString();
}

WideString TUndoList::LastRedoAction() const {
  const TUndoActionHolder* h = NewestRedo();
  return h ? Format(CVRedo, {h->GetName()}) : WideString();
}

TUndoActionHolder& TUndoList::Push(std::unique_ptr<TUndoActionHolder> holder) {
  fActions.push_back(std::move(holder));
  // The reference survives later pushes, since vector growth moves the pointers and not the
  // holders.
  return *fActions.back();
}

void TUndoList::MoveNewestToRedo() {
  if (fActions.empty()) return;
  // With undo A, B and an empty redo side, this leaves A to undo and B to redo.
  fRedoActions.push_back(std::move(fActions.back()));
  fActions.pop_back();
}

void TUndoList::MoveNewestToUndo() {
  if (fRedoActions.empty()) return;
  fActions.push_back(std::move(fRedoActions.back()));
  fRedoActions.pop_back();
}

}  // namespace cv7
