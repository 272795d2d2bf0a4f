// Joining, marking, matching, deleting, zapping, undo and categories of
// TCVBaseDataClass.
//
// The user edits a list through flags on its entries; only a zap removes
// the entries flagged deleted or joined elsewhere. Joining, matching,
// deleting, zapping and sorting steps are recorded in the undo list, which
// keeps its entries by weak reference and finds them in the list again when
// a step is undone or redone.
//
// Join lists never hold a freed entry: a joined entry knows its head and
// leaves the head's join list when it is freed, and a zap without undo
// leaves a zapped entry that a remaining head lists in that head's keeping
// (the head's lemma data stays complete).
#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "list_foundation/colour_categorising.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/undo_list.h"
#include "list_foundation/work_cv_base.h"
#include "platform/collation.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {

// Stateless steps shared by the public editing methods and by undo and redo, so that a redone join
// follows the same path as the first one. Step picks the newest recorded action, Run chooses the
// handler for its kind, and the handlers work on the list passed in.
struct TListEditing {
  using List = TCVBaseDataClass;
  using Entry = TCVBaseListObject;

  // Whether joining src into dest is refused: the same entry, either joined
  // elsewhere, or dest already among src's joins.
  static bool Refused(const Entry* dest, const Entry* src) {
    if (!dest || !src || dest == src) return true;
    if (src->JoinedElsewhere() || dest->JoinedElsewhere()) return true;
    // Without this test JoinEntries would carry dest over from src's list into dest's own.
    const TJoinlist* joins = src->OwnJoinlist();
    return joins && joins->IndexOf(dest) >= 0;
  }

  // Joins src (checked) into dest: src and then the entries of src's join
  // list (which keep their ownership) go to dest's join list.
  static void JoinEntries(Entry* dest, Entry* src, TJoinStep* step) {
    // If A takes in B, whose list holds C and D, A's list gains B, C and D in that order and B's
    // ends up empty, so what B had gathered now hangs directly on A. src is attached as not owned
    // because the list remains its owner.
    dest->AttachJoined(src, false);
    if (step) step->source = TEntryRef(src);
    while (src->JoinCount() > 0) {
      bool owned = false;
      Entry* carried = src->DetachJoined(0, &owned);
      dest->AttachJoined(carried, owned);
      // The carried entries are noted so that UndoJoin can tell those that came with src from
      // those the head already had.
      if (step) step->carried.emplace_back(carried);
    }
    // Just src is flagged here; the carried entries keep the flags they came with.
    src->EnsurePrivateObjExists().fdetails.joined_elsewhere = 1;
  }

  // Joins changed, so the lemma texts count as unchecked again.
  static void MarkJoining(List& list) {
    list.ListModified |= lm_joined;
    list.lemma_texts_checked = false;
  }

  static bool InList(const List& list, std::int32_t i) { return i >= 0 && i < list.fCount; }

  // The list's entries with their indexes, for resolving many references.
  static std::unordered_map<const Entry*, std::int32_t> Members(const List& list) {
    // Built once per operation so that each reference costs one lookup instead of a search through
    // the list. Empty slots are left out, and the indexes hold just as long as the list isn't
    // packed, sorted or added to.
    std::unordered_map<const Entry*, std::int32_t> m;
    m.reserve(static_cast<std::size_t>(list.fCount));
    for (std::int32_t i = 0; i < list.fCount; ++i)
      if (const Entry* e = list.CurrentList[static_cast<std::size_t>(i)]) m.emplace(e, i);
    return m;
  }

  // Unjoins every entry joined into head. An entry the head owns (a copy
  // read with it) clears the flag of the list entry with the same word and
  // affixes, and is freed; any other clears its own flag when the list still
  // holds it.
  static void UnJoinEntry(List& list, Entry* head) {
    const bool u = list.fOperatingInUnicode;
    // Filled when the first entry that isn't owned turns up, which spares heads with nothing but
    // owned copies a pass over the whole list.
    std::unordered_map<const Entry*, std::int32_t> members;
    bool have_members = false;
    while (head->JoinCount() > 0) {
      MyYieldProcess();
      bool owned = false;
      // Taking from the front until the list is empty guarantees an end, as each round removes one
      // item.
      Entry* e = head->DetachJoined(0, &owned);
      if (!e) continue;
      if (owned) {
        // An owned copy isn't the object the list holds, so its counterpart is found by word and
        // affixes, not by pointer.
        const std::int32_t i =
            list.Find_WordStr(e->MainWordOnly(u), e->MainWordPrefix(u), e->MainWordSuffix(u), false);
        if (InList(list, i)) {
          Entry* match = list.CurrentList[static_cast<std::size_t>(i)];
          if (match && match->JoinedElsewhere()) match->PrivateObj()->fdetails.joined_elsewhere = 0;
        }
        // Freed last: it has already left the join list, and its word was needed for the search
        // above.
        delete e;
      } else {
        if (!have_members) {
          members = Members(list);
          have_members = true;
        }
        // The pointer is looked up before it is followed, so an entry that isn't in the list is
        // left untouched.
        if (members.contains(e) && e->PrivateObjExists()) e->PrivateObj()->fdetails.joined_elsewhere = 0;
      }
    }
  }

  // The private details are created on demand, so this works for an entry that had no flags yet.
  static void SetEntryMatched(List& list, Entry* e, bool value) {
    e->EnsurePrivateObjExists().fdetails.matched = value ? 1 : 0;
    list.ListModified |= lm_matched;
  }
  static void SetEntryDeleted(List& list, Entry* e, bool value) {
    e->EnsurePrivateObjExists().fdetails.deleted = value ? 1 : 0;
    list.ListModified |= lm_deleted;
  }

  // Keeps the number of marks right as zapping takes entries out (-1) and undoing brings them back
  // (+1). Entries without a mark don't count, and the total can't drop below 0.
  static void ChangeMarkCount(List& list, const Entry* e, int delta) {
    if (!e->IsMarked()) return;
    list.MarcacoesExistentes = std::max(0, list.MarcacoesExistentes + delta);
  }

  // A flag action over entries: records each entry's value before the step.
  static std::unique_ptr<TUndoActionHolder> FlagAction(List& list, TUndoActions what, bool value) {
    // The value stored here is what a redo applies to all the entries; what an undo restores is
    // kept per entry by AddFlagEntry.
    auto h = std::make_unique<TUndoActionHolder>(list.fEntriesClass, what);
    h->value = value;
    return h;
  }
  // entries and previous run in parallel, one item each per call; UndoFlags pairs them by
  // position. The old value has to be read before the flag is changed.
  static void AddFlagEntry(TUndoActionHolder& h, Entry* e, bool before) {
    h.entries.emplace_back(e);
    h.previous.push_back(before ? 1 : 0);
  }

  // Whether a zapped entry stays alive in its head's keeping: its head is
  // alive and stays (not freed by this zap, or itself kept).
  static bool KeptByHead(const Entry* e, const std::unordered_set<const Entry*>& zapped,
                         std::unordered_map<const Entry*, bool>& memo, int depth = 0) {
    // Follows the chain of heads upwards. If A stays, B is joined into A and C into B, then B and
    // C are both kept although both are zapped. An entry without a head isn't kept.
    const Entry* head = e->JoinedInto();
    if (!head) return false;
    if (!zapped.contains(head)) return true;
    // Stops a chain that is extremely long or closes on itself; such an entry counts as not kept.
    if (depth > 64) return false;
    if (auto it = memo.find(head); it != memo.end()) return it->second;
    const bool kept = KeptByHead(head, zapped, memo, depth + 1);
    // Remembers the answer under the head, so the other entries joined into it don't climb the
    // chain again.
    memo[head] = kept;
    return kept;
  }

  // --- undo and redo of each kind of action ----------------------------------------

  static bool UndoZap(List& list, TUndoActionHolder& h) {
    // Works just while the holder owns the entries, that is after a zap or its redo, so the same
    // entries can't be put back twice.
    if (!h.zapped || !h.zapped->owns_entries) return false;
    list.fListBusy = true;
    std::vector<TEntryRef> back;
    for (TEntryRef& ref : h.zapped->items) {
      MyYieldProcess();
      Entry* e = ref.get();
      // The reference is weak: an entry freed since the zap gives null and is dropped from the
      // step.
      if (!e) continue;
      list.Add(e);
      --list.StoredListInfo.data.lifetimezaps;
      ChangeMarkCount(list, e, +1);
      back.push_back(ref);
    }
    h.zapped->items = std::move(back);
    // Ownership returns to the list along with the entries. The references stay in the holder so
    // that a redo knows which ones to take out again.
    h.zapped->owns_entries = false;
    list.fListBusy = false;
    return true;
  }

  static bool RedoZap(List& list, TUndoActionHolder& h) {
    // The mirror of UndoZap's test: the list must own the entries at this point.
    if (!h.zapped || h.zapped->owns_entries) return false;
    const auto members = Members(list);
    const std::int32_t before = list.StoredListInfo.data.lifetimezaps;
    list.fListBusy = true;
    std::vector<TEntryRef> taken;
    for (TEntryRef& ref : h.zapped->items) {
      MyYieldProcess();
      Entry* e = ref.get();
      const auto it = e ? members.find(e) : members.end();
      if (it == members.end()) continue;  // no longer the list's: dropped
      // The slot is emptied, not removed, so the indexes in members stay right until the loop is
      // over.
      list.CurrentList[static_cast<std::size_t>(it->second)] = nullptr;
      ++list.StoredListInfo.data.lifetimezaps;
      ChangeMarkCount(list, e, -1);
      taken.push_back(ref);
    }
    h.zapped->items = std::move(taken);
    h.zapped->owns_entries = true;
    // Closes the emptied slots and has to come before the sort, which runs up to the new fCount.
    list.Pack();
    list.fListBusy = false;
    list.DoASort(-1, 0, list.fCount - 1, false);
    // True when at least one entry was really taken out, even if others had gone in the meantime.
    return list.StoredListInfo.data.lifetimezaps > before;
  }

  static bool UndoJoin(List& list, TUndoActionHolder& h) {
    Entry* head = h.head.get();
    const auto members = Members(list);
    // Being alive isn't enough for the head: an entry held by a zap, for example, is outside the
    // list and must not be changed here.
    if (!head || !members.contains(head)) return false;
    MarkJoining(list);
    // The last join is taken back first, so a step meets the head's list without the additions of
    // the joins that followed it.
    for (auto step = h.joins.rbegin(); step != h.joins.rend(); ++step) {
      MyYieldProcess();
      Entry* src = step->source.get();
      if (!src || !members.contains(src)) continue;
      // Looked up afresh because each detachment shifts the positions in the join list.
      const std::int32_t at = head->OwnJoinlist() ? head->OwnJoinlist()->IndexOf(src) : -1;
      if (at < 0) continue;  // unjoined meanwhile
      head->DetachJoined(at);
      // The entries that came along go back to the source.
      for (TEntryRef& ref : step->carried) {
        Entry* c = ref.get();
        const std::int32_t ci = (c && head->OwnJoinlist()) ? head->OwnJoinlist()->IndexOf(c) : -1;
        if (ci < 0) continue;
        bool owned = false;
        head->DetachJoined(ci, &owned);
        // Ownership travels with the entry, so a copy that src owned before the join is owned by
        // src again.
        src->AttachJoined(c, owned);
      }
      // The entries handed back keep their flags, since they are still joined, now into src.
      src->EnsurePrivateObjExists().fdetails.joined_elsewhere = 0;
    }
    return true;
  }

  static bool RedoJoin(List& list, TUndoActionHolder& h) {
    Entry* head = h.head.get();
    const auto members = Members(list);
    if (!head || !members.contains(head)) return false;
    MarkJoining(list);
    bool all = true;
    // Unlike JoinARange, a refused step doesn't end the work: the remaining ones are still tried,
    // and the result tells whether all succeeded.
    for (TJoinStep& step : h.joins) {
      MyYieldProcess();
      Entry* src = step.source.get();
      if (!src || !members.contains(src) || Refused(head, src)) {
        all = false;
        continue;
      }
      // JoinEntries appends to this list, so references from the previous run would otherwise pile
      // up.
      step.carried.clear();
      JoinEntries(head, src, &step);
    }
    return all;
  }

  static bool UndoFlags(List& list, TUndoActionHolder& h, bool undoing) {
    for (std::size_t k = 0; k < h.entries.size(); ++k) {
      MyYieldProcess();
      Entry* e = h.entries[k].get();
      if (!e) continue;
      // Say A was matched and B wasn't when both were set to matched: undo leaves A matched and
      // clears B, and redo sets both. An entry without a recorded value is taken as not set.
      const bool v = undoing ? (k < h.previous.size() && h.previous[k] != 0) : h.value;
      if (h.action == a_matching)
        SetEntryMatched(list, e, v);
      else
        SetEntryDeleted(list, e, v);
    }
    // After matches are taken back, the whole list goes through the sort again; redo and deletions
    // skip this.
    if (undoing && h.action == a_matching) list.DoASort(-1, 0, list.fCount - 1, false);
    return true;
  }

  static bool RunSort(List& list, TUndoActionHolder& h, bool undoing) {
    if (!h.sort) return false;
    const TWorkBaseSortInfoRec& r = h.sort->data;
    if (!undoing) {
      // A redo sorts by the settings the list has now; just the range comes from the record.
      list.DoASort(-1, r.start, r.finish, false);
      return true;
    }
    const TSortSettings current = list.CVSortSettings;
    // The old settings are borrowed for this one sort and the current ones put back afterwards, so
    // undoing a sort changes the order but not the chosen settings.
    list.CVSortSettings = r.oldsettings;
    list.DoASort(-1, r.start, r.finish, false);
    list.CVSortSettings = current;
    return true;
  }

  static bool Run(List& list, TUndoActionHolder& h, bool undoing) {
    switch (h.action) {
      case a_zapping:
        return undoing ? UndoZap(list, h) : RedoZap(list, h);
      case a_joining:
        return undoing ? UndoJoin(list, h) : RedoJoin(list, h);
      case a_matching:
      case a_deleting:
        return UndoFlags(list, h, undoing);
      case a_sorting:
        return RunSort(list, h, undoing);
      // Editing steps have no handler here, so undoing one reports failure.
      case a_editing:
        break;
    }
    return false;
  }

  static bool Step(List& list, bool undoing) {
    TUndoList& u = *list.UndoList;
    TUndoActionHolder* h = undoing ? u.NewestUndo() : u.NewestRedo();
    if (!h) return false;
    bool ok = false;
    // An exception is logged and turned into a false result instead of reaching the caller.
    try {
      ok = Run(list, *h, undoing);
    } catch (const std::exception&) {
      LogCaughtFailure(undoing ? "undoing a change to the list" : "redoing a change to the list");
      // The zap handlers set this flag and would have cleared it at their end, which the exception
      // skipped.
      list.fListBusy = false;
      ok = false;
    }
    // The action changes sides even when it failed, so a step that can't be carried out doesn't
    // block the older ones behind it.
    if (undoing)
      u.MoveNewestToRedo();
    else
      u.MoveNewestToUndo();
    return ok;
  }
};

// ===========================================================================
// Joining
// ===========================================================================

void TCVBaseListObject::JoinFrom(TCVBaseListObject* Another) {
  // An entry can exist without a parent list, in which case there is nothing to mark as changed.
  // This kind of join isn't recorded for undo.
  if (Parent) TListEditing::MarkJoining(*Parent);
  if (TListEditing::Refused(this, Another)) return;
  TListEditing::JoinEntries(this, Another, nullptr);
}

bool TCVBaseDataClass::Join(std::int32_t destination, std::int32_t source, bool with_undo) {
  TListEditing::MarkJoining(*this);
  if (!TListEditing::InList(*this, destination) || !TListEditing::InList(*this, source) || destination == source)
    return false;
  TCVBaseListObject* dest = GetEntry(destination);
  TCVBaseListObject* src = GetEntry(source);
  if (TListEditing::Refused(dest, src)) return false;
  // Without undo the join is done on the spot; otherwise the two indexes go to JoinARange as a
  // range of one source, which records the step.
  if (!with_undo) {
    TListEditing::JoinEntries(dest, src, nullptr);
    return true;
  }
  TCVLongintList pair;
  pair.AddOne(destination);
  pair.AddOne(source);
  return JoinARange(pair, true);
}

// Takes the entry itself, which needn't be in this list, and records nothing for undo.
bool TCVBaseDataClass::Join(std::int32_t destination, TCVBaseListObject* entry) {
  TListEditing::MarkJoining(*this);
  if (!TListEditing::InList(*this, destination) || !entry) return false;
  TCVBaseListObject* dest = GetEntry(destination);
  if (TListEditing::Refused(dest, entry)) return false;
  TListEditing::JoinEntries(dest, entry, nullptr);
  return true;
}

bool TCVBaseDataClass::JoinARange(const TCVLongintList& list, bool with_undo) {
  TListEditing::MarkJoining(*this);
  if (list.Count() < 2) return false;
  // The first index names the head and the rest are joined into it in order, so 5, 2, 7 puts
  // entries 2 and 7 under entry 5.
  const std::int32_t first = list.GetAValue(0);
  if (!TListEditing::InList(*this, first)) return false;
  TCVBaseListObject* head = GetEntry(first);
  std::unique_ptr<TUndoActionHolder> action;
  if (with_undo) {
    action = std::make_unique<TUndoActionHolder>(fEntriesClass, a_joining);
    action->head = TEntryRef(head);
  }
  bool all = true;
  for (std::int32_t k = 1; k < list.Count(); ++k) {
    MyYieldProcess();
    const std::int32_t i = list.GetAValue(k);
    TCVBaseListObject* src = TListEditing::InList(*this, i) ? GetEntry(i) : nullptr;
    if (!src || TListEditing::Refused(head, src)) {
      // The first refusal or bad index ends the run; joins made before it stay in place.
      all = false;
      break;
    }
    TJoinStep step;
    // The step is filled in just when an undo is being recorded.
    TListEditing::JoinEntries(head, src, action ? &step : nullptr);
    if (action) action->joins.push_back(std::move(step));
  }
  // What was joined can be undone, even when a later join was refused.
  if (action && !action->joins.empty()) UndoList->Push(std::move(action));
  return all;
}

bool TCVBaseDataClass::UnJoin(std::int32_t index) {
  TCVBaseListObject* head = GetEntry(index);
  // An entry with nothing joined returns false before the list is marked as changed.
  if (!head->HasJoined()) return false;
  TListEditing::MarkJoining(*this);
  TListEditing::UnJoinEntry(*this, head);
  return true;
}

void TCVBaseDataClass::UnJoinAll() {
  TListEditing::MarkJoining(*this);
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
    if (!e || !e->PrivateObjExists()) continue;
    // Flags and join lists can be cleared entry by entry, without the lookups of UnJoinEntry,
    // because the loop reaches the heads and the joined entries alike.
    e->PrivateObj()->fdetails.joined_elsewhere = 0;
    e->PrivateObj()->ClearPrivateJoins();
  }
}

std::vector<TWord_entry_String_rec> TCVBaseDataClass::JoinedWordData(std::int32_t i) {
  std::vector<TWord_entry_String_rec> out;
  const TJoinlist* joins = GetEntry(i)->OwnJoinlist();
  if (!joins) return out;
  for (TCVBaseListObject* e : joins->items)
    if (e) out.push_back(e->JoinedWordDatum());
  return out;
}

// Sums the joined entries without the head's own frequency. The sum is built in 64 bits and then
// held to the 32-bit range, so a huge total stops at the limit instead of wrapping round.
std::int32_t TCVBaseDataClass::GetTotalJoinedFrequency(std::int32_t i) const {
  const TJoinlist* joins = GetEntry(i)->OwnJoinlist();
  std::int64_t total = 0;
  if (joins)
    for (TCVBaseListObject* e : joins->items)
      if (e) total += e->WordFrequency();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

// The entry's own frequency goes in with those of its joins. With nothing joined the answer is 0.
Extended TCVBaseDataClass::LemmasRelativeEntropy(std::int32_t index, std::int32_t items_required) {
  TCVBaseListObject* e = GetEntry(index);
  if (!e->HasJoined()) return 0;
  return RelativeEntropy(e->OwnJoinlist()->AsArrayOfIntegers(e->WordFrequency(), items_required));
}

Extended TCVBaseDataClass::ComputeRelativeEntropyOfValues(std::int32_t basis) {
  std::vector<std::int32_t> values;
  values.reserve(static_cast<std::size_t>(fCount));
  for (std::int32_t i = 0; i < fCount; ++i) values.push_back(GetEntry(i)->GetFreq());
  // With a basis of 10 in a list of 100 the values are sorted and the first 10 kept. A basis at or
  // above the count uses them all, and a negative one leaves none.
  if (basis < fCount) {
    SortAnArrayOfIntegers(values, true);
    values.resize(static_cast<std::size_t>(std::max(basis, 0)));
  }
  return RelativeEntropy(values);
}

void TCVBaseDataClass::PopulateAStringlistWithLemmaInfo(TLemmaInfoList& aList, std::int32_t aRow,
                                                        bool include_headword,
                                                        const TLemmaDataGatherer& ADataGatherer) {
  // The headword has to come before whatever the gatherer appends. The gatherer may be empty, and
  // then the headword is all there is.
  if (include_headword) {
    const std::int32_t col = MainWordColumn();
    aList.push_back({GetWordWithAffixes(aRow, col), GetEntry(aRow)->GetFreq()});
  }
  if (ADataGatherer) ADataGatherer(aRow, aList);
}

// ===========================================================================
// Marking, matching, deleting
// ===========================================================================

void TCVBaseDataClass::ClearMarcacao() {
  // Writes the flag directly and resets the count once at the end, whereas UnmarkAll goes through
  // SetMarcacao for each marked entry.
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
    if (e && e->PrivateObjExists()) e->PrivateObj()->fdetails.marcacao = 0;
  }
  MarcacoesExistentes = 0;
}

void TCVBaseDataClass::UnmarkAll() {
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    if (GetEntry(i)->IsMarked()) SetMarcacao(i, 0);
  }
}

std::unique_ptr<TCVLongintList> TCVBaseDataClass::ComputedListOfMarkedRows() {
  auto rows = std::make_unique<TCVLongintList>();
  for (std::int32_t i = 0; i < fCount; ++i) {
    const Byte mark = GetEntry(i)->PrivateDetails().marcacao;
    // An entry with mark 1 goes to the front, which makes it the head when the result is passed to
    // JoinARange. Marks 2, 1 and 2 on rows 2, 5 and 7 give 5, 2, 7.
    if (mark == 1)
      rows->Insert(0, i);
    else if (mark != 0)
      rows->AddOne(i);
  }
  return rows;
}

bool TCVBaseDataClass::MatchARange(const TCVLongintList* list, bool with_undo, bool yes) {
  if (!list || list->Count() == 0) return false;
  auto action = with_undo ? TListEditing::FlagAction(*this, a_matching, yes) : nullptr;
  for (std::int32_t k = 0; k < list->Count(); ++k) {
    MyYieldProcess();
    const std::int32_t i = list->GetAValue(k);
    TCVBaseListObject* e = GetEntry(i);
    // The present state must be noted before SetMatched overwrites it.
    if (action) TListEditing::AddFlagEntry(*action, e, e->IsMatched());
    SetMatched(i, yes);
  }
  // One action covers the whole range, so a single undo takes all of it back.
  if (action) UndoList->Push(std::move(action));
  return true;
}

// Not recorded for undo, unlike MatchARange with with_undo set.
void TCVBaseDataClass::UnmatchAll() {
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    if (GetEntry(i)->IsMatched()) SetMatched(i, false);
  }
}

void TCVBaseDataClass::SetDeletedWithUndo(std::int32_t index, bool value) {
  TCVBaseListObject* e = GetEntry(index);
  // Read before the change, as this is what an undo will restore.
  const bool before = e->IsDeleted();
  SetDeleted(index, value);
  auto action = TListEditing::FlagAction(*this, a_deleting, value);
  action->must_free_p = false;
  TListEditing::AddFlagEntry(*action, e, before);
  UndoList->Push(std::move(action));
}

// Sets or clears the deleted flag according to deleting; the entries stay in the list until a zap.
// An empty range returns false and records nothing.
bool TCVBaseDataClass::DeleteARange(const TCVLongintList& list, bool with_undo, bool deleting) {
  if (list.Count() == 0) return false;
  auto action = with_undo ? TListEditing::FlagAction(*this, a_deleting, deleting) : nullptr;
  for (std::int32_t k = 0; k < list.Count(); ++k) {
    MyYieldProcess();
    const std::int32_t i = list.GetAValue(k);
    TCVBaseListObject* e = GetEntry(i);
    if (action) TListEditing::AddFlagEntry(*action, e, e->IsDeleted());
    SetDeleted(i, deleting);
  }
  if (action) UndoList->Push(std::move(action));
  return true;
}

// ===========================================================================
// Zapping
// ===========================================================================

bool TCVBaseDataClass::Zap(bool with_undo) {
  fListBusy = true;
  // A reference to the stored lifetime count, so raising it updates the list's information
  // directly. Comparing it with its starting value later tells whether anything was zapped.
  std::int32_t& zaps = StoredListInfo.data.lifetimezaps;
  const std::int32_t before = zaps;
  auto zap = std::make_unique<TZapHolderList>();
  std::vector<TCVBaseListObject*> out;
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
    if (!e || !(e->IsDeleted() || e->JoinedElsewhere())) continue;
    ++zaps;
    TListEditing::ChangeMarkCount(*this, e, -1);
    out.push_back(e);
    // Emptying the slot keeps the remaining indexes steady during the loop; Pack closes the gaps
    // afterwards.
    CurrentList[static_cast<std::size_t>(i)] = nullptr;
  }
  // With undo nothing is freed here: the entries are noted in the holder, which UndoZap later uses
  // to bring them back.
  if (with_undo) {
    for (TCVBaseListObject* e : out) zap->items.emplace_back(e);
  } else {
    // A zapped entry that a remaining head lists stays alive in that head's
    // keeping; the others are freed.
    const std::unordered_set<const TCVBaseListObject*> zapped(out.begin(), out.end());
    std::unordered_map<const TCVBaseListObject*, bool> memo;
    std::vector<TCVBaseListObject*> to_free;
    for (TCVBaseListObject* e : out) {
      if (TListEditing::KeptByHead(e, zapped, memo)) {
        TCVBaseListObject* head = e->JoinedInto();
        TPrivateObj& p = *head->PrivateObj();
        // The head's list held this entry as a mere reference; now that the list has let go of it,
        // the head becomes its owner.
        p.joinlist.SetOwned(p.joinlist.IndexOf(e), true);
        p.fdetails.join_created_in_load = 1;
      } else {
        to_free.push_back(e);
      }
    }
    // Freeing waits until all decisions are made, because KeptByHead follows pointers from entry
    // to entry, and a freed entry also leaves its head's join list.
    for (TCVBaseListObject* e : to_free) delete e;
  }
  // Must come before the sort, which would otherwise meet the emptied slots.
  Pack();
  if (zaps > before) {
    ListModified |= lm_marked;
    if (with_undo) {
      // Recorded just when something was zapped, so an empty zap adds no step to the undo list.
      auto action = std::make_unique<TUndoActionHolder>(fEntriesClass, a_zapping);
      action->zapped = std::move(zap);
      UndoList->Push(std::move(action));
    }
    // Only the sort hooks run while the list is busy: the order stays.
    DoASort(-1, 0, fCount - 1, false);
    fListBusy = false;
    return true;
  }
  fListBusy = false;
  return false;
}

// ===========================================================================
// Undo and redo
// ===========================================================================

bool TCVBaseDataClass::Undo() { return TListEditing::Step(*this, true); }
bool TCVBaseDataClass::Redo() { return TListEditing::Step(*this, false); }
// Without an undo list nothing can be undone or redone, and the two action texts below are empty.
bool TCVBaseDataClass::CanUnDo() const { return UndoList && UndoList->CanUnDo(); }
bool TCVBaseDataClass::CanReDo() const { return UndoList && UndoList->CanReDo(); }
WideString TCVBaseDataClass::LastUndoAction() const { return UndoList ? UndoList->LastUndoAction() : WideString(); }
WideString TCVBaseDataClass::LastRedoAction() const { return UndoList ? UndoList->LastRedoAction() : WideString(); }

// rec has to carry the settings from before the sort, as RunSort returns to its oldsettings on
// undo.
void TCVBaseDataClass::RecordSortForUndo(const TWorkBaseSortInfoRec& rec) {
  auto action = std::make_unique<TUndoActionHolder>(fEntriesClass, a_sorting);
  action->sort = std::make_unique<TWorkBaseSortInfo>(rec);
  UndoList->Push(std::move(action));
}

// Starts with a new list for the current entry class, so the steps recorded so far can no longer
// be undone.
void TCVBaseDataClass::ReplaceUndoList() { UndoList = std::make_unique<TUndoList>(fEntriesClass); }

// ===========================================================================
// Categories and conditions
// ===========================================================================

TStringTrueColumnAndColourRec TCVBaseDataClass::GetACategory(std::int32_t index, std::int32_t true_column) const {
  return GetEntry(index)->GetCategory(true_column);
}

WideString TCVBaseDataClass::GetACategoryString(std::int32_t index, std::int32_t true_column) const {
  return GetACategory(index, true_column).text;
}

std::int32_t TCVBaseDataClass::GetACategoryColour(std::int32_t index, std::int32_t true_column) const {
  return GetACategory(index, true_column).colour;
}

void TCVBaseDataClass::SetACategoryAndColour(std::int32_t index, const TStringTrueColumnAndColourRec& rec) {
  ListModified |= lm_matched;
  GetEntry(index)->SetCategory(rec);
}

void TCVBaseDataClass::SetACategoryString(std::int32_t index, std::int32_t true_column, WideView text) {
  ListModified |= lm_marked;
  GetEntry(index)->SetCategoryString(text, true_column);
}

void TCVBaseDataClass::ClearACategory(std::int32_t index, std::int32_t true_column) {
  TStringTrueColumnAndColourRec r = GetACategory(index, true_column);
  // Writes just when there is a colour or a text to remove, so clearing an empty category doesn't
  // mark the list as changed.
  if (r.colour > 0 || !r.text.empty()) {
    r.true_column = true_column;
    r.colour = 0;
    r.text.clear();
    SetACategoryAndColour(index, r);
  }
}

void TCVBaseDataClass::ClearCategories(std::int32_t col) {
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    ClearACategory(i, col);
  }
}

std::int32_t TCVBaseDataClass::ClearColourCategoryColours() {
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    GetEntry(i)->ClearCategoryColour(-1);
  }
  return 0;
}

// Column 0 stands for "not given" and is replaced by the predefined set column.
std::int32_t TCVBaseDataClass::CheckedTrueColumnNumber(std::int32_t current) {
  return current != 0 ? current : PredefinedSetColumnNumber();
}

std::int32_t TCVBaseDataClass::CheckAllForCondition(std::vector<TColourCategoryPair>& All_condits,
                                                    std::int32_t action_tag) {
  // Switched off for the whole pass and on again at the end. This is why the panic check below
  // breaks out of the loop: returning there would leave it off.
  allow_freq_conversion = false;
  for (auto& pair : All_condits) pair.count = 0;
  const std::int32_t set_column = PredefinedSetColumnNumber();
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    if (panic_mode.load() != 0) break;
    TCVBaseListObject* e = GetEntry(i);
    // The old colour goes before the conditions are tried, so an entry that no longer meets one
    // doesn't keep it.
    if (action_tag == kConditionColourTag) e->ClearCategoryColour(set_column);
    std::vector<TConditionsMetRec> met;
    for (auto& pair : All_condits) {
      for (auto& r : pair.conditions) {
        // Kind 0 is an unused condition and needs no data.
        if (r.kind == 0) continue;
        // The entry's state is copied into the condition record itself, which is where
        // ConditionsMet finds it; the values are overwritten for each entry.
        r.joined_elsewhere = e->JoinedElsewhere();
        r.has_joins = e->HasJoined();
        r.marked = e->IsMarked();
        r.matched = e->IsMatched();
        if (r.compare_numbers) {
          r.value = e->GetAValueAsSingle(i, r.true_column);
        } else {
          WideString text = e->GetAWordPlusAffixesAsString(i, r.true_column, fOperatingInUnicode);
          // Ignoring case works by raising the entry's text to capitals under the list's locale.
          if (!r.case_sensitive) text = UpperCaseLocale(fLCID, text);
          r.entry_text = ConditionTextForEntry(r, text);
        }
        if (r.use_second_column) r.second_value = e->GetAValueAsSingle(i, r.second_column);
      }
      if (!ConditionsMet(pair)) continue;
      ++pair.count;
      switch (action_tag) {
        case kConditionMarkTag:
          // The first mark in the list gets 1 and later ones 2, judged by the running count of
          // marks. Entries that already have a mark keep it.
          if (!e->IsMarked()) SetMarcacao(i, MarcacoesExistentes == 0 ? 1 : 2);
          break;
        case kConditionDeleteTag:
          SetDeleted(i, true);
          break;
        case kConditionColourTag:
          // Several pairs can fit the same entry, so their colours are collected and mixed into
          // one after the pairs have been tried.
          met.push_back({pair.Colour()});
          ListModified |= lm_coloured;
          break;
        default:
          break;
      }
    }
    if (action_tag == kConditionColourTag && !met.empty())
      e->SetCategoryColour(static_cast<std::int32_t>(MixedConditionColour(met)), set_column);
  }
  std::int32_t largest = 0;
  for (auto& pair : All_condits) {
    // 25 hits among 200 entries give 12.5. The pairs are counted independently, so their
    // percentages can add up to more than 100; an empty list gives 0.
    pair.percentage = fCount > 0 ? static_cast<Single>(static_cast<double>(pair.count) * 100.0 / fCount) : 0;
    largest = std::max(largest, pair.count);
  }
  allow_freq_conversion = true;
  // The result is the highest count reached by a single pair, not the sum over the pairs.
  return largest;
}

// ===========================================================================
// Word cloud
// ===========================================================================

bool TCVBaseDataClass::GetAllowCaseChange() const {
  // The case settings come from the heading of the column the cloud takes its words from; with no
  // such heading, changing case isn't allowed.
  const grid_head_type32* h = fGridHeadings ? fGridHeadings->HeadingAt(cloudData.word_column) : nullptr;
  return h && h->CaseAllowed();
}

std::uint16_t TCVBaseDataClass::GetOutputCase() const {
  const grid_head_type32* h = fGridHeadings ? fGridHeadings->HeadingAt(cloudData.word_column) : nullptr;
  // Falls back to 0 when the heading is missing.
  return h ? h->OutputCase() : 0;
}

}  // namespace cv7
