// Result lists that own their entries.
//
// The base list's Remove only takes an entry out of the array, because some
// callers move entries between lists (merging, joins read from a stream).
// Every list that keeps its rows for itself frees them on removal, and it
// does so here, once, rather than in an override of its own.
//
// Ownership rules of this unit:
// 1. An entry added to an owning list belongs to it; Remove frees the entry
//    and empties its slot before the base removal, so no path (Pack, a zap,
//    Clear) can reach a freed entry through the array.
// 2. A slot already emptied holds nothing to free: the base removal alone
//    runs (Pack and bulk clears rely on it).
// 3. An index outside 0..Count-1 frees nothing and reaches the base removal,
//    which reports it.
// 4. A list frees its remaining entries in its own destructor
//    (ClearButNotGridHeadings), while its own overrides still run.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "list_foundation/work_base.h"

namespace cv7 {

template <class Base = TCVBaseLemmaMatchCapableList>
class TOwningList : public Base {
 public:
  using Base::Base;

  void Remove(std::int32_t index) override {
    if (index >= 0 && index < this->Count()) {
      TCVBaseListObject* e = this->GetEntry(index);
      if (e) {
        this->PutEntry(index, nullptr);
        delete e;
      }
    }
    Base::Remove(index);
  }
};

// An owning list whose entry is one record, `EntryT::data`: typed access to
// the entries and a record added as a new entry in the list's text mode.
template <class EntryT, class Base = TCVBaseLemmaMatchCapableList>
class TOwningRecordList : public TOwningList<Base> {
 public:
  using Record = decltype(EntryT::data);
  using TOwningList<Base>::TOwningList;

  EntryT* Entry(std::int32_t i) const { return static_cast<EntryT*>(this->GetEntry(i)); }
  // The entry a sort or search hands over; every entry of the list is one.
  static EntryT* EntryOf(TCVBaseListObject* item) { return static_cast<EntryT*>(item); }

  // Answers the new entry's index; the entry is freed if adding raises.
  std::int32_t AddRecord(Record rec) {
    auto entry = std::make_unique<EntryT>(this, this->OperatingInUnicode());
    entry->data = std::move(rec);
    return this->Add(std::move(entry));
  }
};

}  // namespace cv7
