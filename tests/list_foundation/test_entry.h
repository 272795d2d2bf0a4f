// A small result list for tests: each entry holds a word (a stored text in
// the list's mode) and a frequency. The list owns its entries and sorts by
// true column: 1 the word (alphabetically), 2 the frequency, 3 the word's
// length.
#pragma once

#include <string>
#include <vector>

#include "list_foundation/work_cv_base.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"

namespace cv7::test {

// Gives the list tests a concrete entry and a concrete list with which to run the shared base
// classes. An entry keeps its word behind an untyped pointer, so the mode flag has to travel with
// every read or write of the text. Sorting is split in three: Set1Sort picks a comparison for a
// level, SetBase stores the value of one entry, and the Compare methods then measure other entries
// against that stored value. Finding goes through a comparison of its own, with its own base
// pointer and a running count of calls.
inline constexpr std::int16_t kWordColumn = 1;
inline constexpr std::int16_t kFreqColumn = 2;
inline constexpr std::int16_t kLengthColumn = 3;

class TTestEntry : public TCVBaseListObject {
 public:
  TTestEntry(TCVBaseDataClass* parent, bool use_Unicode) : TCVBaseListObject(parent, use_Unicode) {}
  ~TTestEntry() override {
    if (word) deletefunct(word);
  }

  // The pointer does not say how its text is encoded, so use_Unicode must match the mode in which
  // the word was stored. An entry without a parent passes code page 0.
  WideString MainWordOnly(bool use_Unicode) override {
    return DataPointerToString(word, Parent ? Parent->Codepage : 0, use_Unicode);
  }
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override {
    if (TrueCol == kWordColumn) return MainWordOnly(use_Unicode);
    if (TrueCol == kFreqColumn) return IntToStr(freq);
    // The length column is not answered here; it goes to the base class with all other columns.
    return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
  }
  void SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool use_Unicode) override {
    // Only the word can be set from text; a value for the frequency or length column is dropped
    // without an error.
    if (TrueCol != kWordColumn) return;
    // The old text is freed before the new one is copied, so Value must not view the entry's own
    // stored word.
    if (word) deletefunct(word);
    if (use_Unicode)
      word = MyNewPChar(Value);
    else
      word = MyNewPAnsichar(std::string_view(WideToCodePage(Parent ? Parent->Codepage : 0, Value)));
  }
  void ConvertToUnicode(std::uint16_t cp) override { word = BaseConvertedToUnicode(cp, word); }
  std::int32_t WordFrequency() override { return freq; }
  std::int32_t GetFreq() override { return freq; }
  // Measures the decoded wide text, not the stored bytes.
  std::int32_t WordLength(bool use_Unicode) override { return static_cast<std::int32_t>(MainWordOnly(use_Unicode).size()); }

  // Stream form: the word (unknown-length form in the list's mode), then the
  // frequency as int32.
  bool SaveToStream(TStream& Stream, bool use_Unicode) override {
    // ReadFromStream takes the two values back in this same order, so both methods have to change
    // together.
    WriteUnknownLengthPointer(Stream, word, use_Unicode);
    Stream.WriteInt32(freq);
    return true;
  }
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override {
    if (word) deletefunct(word);
    word = ReadUnknownLengthPointer(Stream, use_Unicode);
    freq = Stream.ReadInt32();
    return true;
  }

  void* word = nullptr;
  std::int32_t freq = 0;
};

class TTestList : public TCVBaseDataClass {
 public:
  // The entry factory handed to the base makes it create TTestEntry objects; the static_casts
  // throughout this class depend on that.
  explicit TTestList(bool unicode = true, std::uint16_t code_page = 1252, LCID lcid = 1033)
      : TCVBaseDataClass(nullptr, &NewEntryOf<TTestEntry>, 0, 0, unicode, code_page, lcid, 0) {
    CompareWordsFunct = SortCompare(&TTestList::CompareWordForFind);
    FindWordPosFunct = FindWordPos(&TTestList::PositionTest);
  }
  // Clearing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // class's overrides.
  ~TTestList() override { ClearButNotGridHeadings(); }

  static std::unique_ptr<TTestList> Make(bool unicode = true, std::uint16_t code_page = 1252, LCID lcid = 1033) {
    return CreateList<TTestList>(unicode, code_page, lcid);
  }

  // The list owns its entries.
  void Remove(std::int32_t index) override {
    // The pointer is fetched before the base drops the entry, because afterwards the index may
    // name its neighbour. Out of range it stays null, and deleting null does nothing.
    TCVBaseListObject* e = (index >= 0 && index < Count()) ? GetEntry(index) : nullptr;
    TCVBaseDataClass::Remove(index);
    delete e;
  }

  void EnsureAlphabeticalAscendingSort() override {
    Set1Sort(0, kWordColumn);
    SetMainSortAlphabetical(true);
    SetSortAscends(0, true);
  }

  void Set1Sort(Byte index, std::int16_t Value) override {
    TCVBaseDataClass::Set1Sort(index, Value);
    if (index >= kSortLevels) return;
    // A column other than the three known ones leaves this null, which clears the level's
    // comparison instead of keeping the previous one.
    TCVBaseListSortCompare c = nullptr;
    if (Value == kWordColumn) c = SortCompare(&TTestList::CompareWord);
    if (Value == kFreqColumn) c = SortCompare(&TTestList::CompareFreq);
    if (Value == kLengthColumn) c = SortCompare(&TTestList::CompareLength);
    CVSortSettings.mainsorts[index] = c;
  }

  // Frequency and length share base_compare_int, so setting the base for one stage can overwrite
  // that of another. A stage's base must be set before its comparisons run.
  void SetBase(TCVBaseListObject* entry, Byte stage) override {
    auto* e = static_cast<TTestEntry*>(entry);
    switch (CVSortSettings.true_column_sort_nums[stage]) {
      case kWordColumn:
        base_word = e->word;
        break;
      case kFreqColumn:
        base_compare_int = e->freq;
        break;
      case kLengthColumn:
        base_compare_int = e->WordLength(OperatingInUnicode());
        break;
      default:
        break;
    }
  }

  void ReportShortMessage(WideView text) override { messages.emplace_back(text); }

  // The whole list stream: the base blocks, then the entries.
  bool SaveToStream(TStream& Stream) override {
    return TCVBaseDataClass::SaveToStream(Stream) && SaveEntriesBlock(Stream);
  }
  bool ReadFromStream(TStream& Stream) override {
    return TCVBaseDataClass::ReadFromStream(Stream) && ReadEntriesBlock(Stream);
  }

  std::int32_t CompareWord(TCVBaseListObject* item) {
    return comparefunct(GetLCID(), Codepage, static_cast<TTestEntry*>(item)->word, base_word, CompareFlags());
  }
  std::int32_t CompareFreq(TCVBaseListObject* item) { return IntegerComparison(static_cast<TTestEntry*>(item)->freq); }
  std::int32_t CompareLength(TCVBaseListObject* item) {
    return IntegerComparison(static_cast<TTestEntry*>(item)->WordLength(OperatingInUnicode()));
  }
  std::int32_t CompareWordForFind(TCVBaseListObject* item) {
    ++find_compares;
    return CompareWithFindBase(static_cast<TTestEntry*>(item)->word, base_compare_pointer);
  }
  std::int32_t PositionTest(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number) {
    return PosWordComparison(static_cast<TTestEntry*>(item)->word, at_start, at_end, is_number);
  }

  // --- test helpers ------------------------------------------------------------
  std::int32_t AddWord(WideView w, std::int32_t freq = 0) {
    const std::int32_t i = AddAWordEntry(w);
    Item(i)->freq = freq;
    return i;
  }
  TTestEntry* Item(std::int32_t i) const { return static_cast<TTestEntry*>(GetEntry(i)); }
  WideString Word(std::int32_t i) const { return Item(i)->MainWordOnly(OperatingInUnicode()); }
  std::vector<WideString> Words() const {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < Count(); ++i) out.push_back(Word(i));
    return out;
  }
  // Sorts on up to three true columns with their directions.
  void SortOn(std::vector<std::pair<std::int16_t, bool>> levels, std::int32_t start = 0, std::int32_t finish = -2) {
    // Only the levels passed are set here; this loop does not touch the deeper ones.
    for (std::size_t i = 0; i < levels.size(); ++i) {
      Set1Sort(static_cast<Byte>(i), levels[i].first);
      SetSortAscends(static_cast<Byte>(i), levels[i].second);
    }
    // The default finish of -2 means the last index, 4 in a list of five. It cannot be -1, which
    // is what Count() - 1 gives for an empty list.
    DoASort(-1, start, finish == -2 ? Count() - 1 : finish, false);
  }

  // Borrowed from the entry last given to SetBase, and valid only while that entry keeps its word.
  const void* base_word = nullptr;
  int find_compares = 0;
  std::vector<WideString> messages;
};

}  // namespace cv7::test
