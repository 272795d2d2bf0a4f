/*
 * Holds word pairs with their association scores and sorts, draws, loads and saves them. Sorting
 * runs in three steps: Set1Sort gives a level its comparer, SetBase copies one row's value into
 * the shared base_compare fields, and the comparer then tests other rows against that value.
 * Numbers reach the grid and the rows' own getters through the list's NumericalData, which picks
 * the record field by column. When loading, the list first works out which kind of head the stream
 * has and then leaves the rest to its base class; each row asks its parent list for the version to
 * choose a record layout.
 */
#include "wordlist/relationships_list.h"

#include <array>
#include <cstring>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/holder_base.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

constexpr char kBadStart[] = "MutualInfoList.readfromstream";
// Lists this long say what they sort in which language while they sort.
constexpr std::int32_t kRowsWorthASortMessage = 2048;
// Versions of the row layouts.
constexpr std::int32_t kFirstVersionOf84Bytes = 16;
constexpr std::int32_t kFirstVersionOf56Bytes = 4;
// Independent of the record size: versions 14 and 15 have 56-byte records and type numbers as
// well.
constexpr std::int32_t kFirstVersionWithTypeNumbers = 14;
constexpr std::int32_t kFirstVersionWithoutCopies = 3;

// The cast is unchecked, so the list may hold no other row class; the constructor hands its base a
// factory for TMutualInfoEntry.
TMutualInfoEntry* AsRow(TCVBaseListObject* item) { return static_cast<TMutualInfoEntry*>(item); }

// The record of a row read in a list of version v.
TMutual_info_recFeb2016 ReadRecord(TStream& Stream, std::int32_t v) {
  // Layouts are tested from newest to oldest: version 16 takes this branch, 15 reads the 56-byte
  // form and 3 the 28-byte form. Reading the wrong size would shift everything that follows in the
  // stream.
  if (v >= kFirstVersionOf84Bytes) {
    std::array<std::uint8_t, TMutual_info_recFeb2016::kStoredSize> b{};
    Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    return TMutual_info_recFeb2016::FromStored(b);
  }
  // Zero-filled, because the oldest layout fills just the first part and the conversion below
  // takes the whole buffer.
  std::array<std::uint8_t, TMutual_info_recFeb2016::kOldSize> old{};
  if (v >= kFirstVersionOf56Bytes) {
    Stream.ReadBuffer(old.data(), static_cast<std::int64_t>(old.size()));
  } else {
    Stream.ReadBuffer(old.data(), TMutual_info_recFeb2016::kOldestSize);
    // Below version 3, the last eight bytes read (offsets 20 to 27) also supply the fields at 36
    // and 44. Those lie past the 28 bytes read, so they would otherwise stay zero, as they do for
    // version 3. This has to happen before the conversion.
    if (v < kFirstVersionWithoutCopies) {
      std::memcpy(old.data() + 36, old.data() + 20, 4);
      std::memcpy(old.data() + 44, old.data() + 24, 4);
    }
  }
  return TMutual_info_Rec32FromOld(old);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

TMutualInfoEntry::TMutualInfoEntry(TCVBaseDataClass* AParent, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode) {}

TCVBaseListObject* TMutualInfoEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TMutual_info_recFeb2016{};
  word1.clear();
  word2.clear();
  return this;
}

// The row holds no column logic of its own. Note the swapped arguments: row then column here,
// column then row in the list. A row without a parent answers 0.
Single TMutualInfoEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) {
  return Parent ? static_cast<Single>(Parent->NumericalData(ColNum, RowNum)) : Single{0};
}

// Answers from this row's own fields, so the row number plays no part. Columns other than the two
// words and the category give an empty text.
WideString TMutualInfoEntry::GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_unicode) {
  switch (AColNum) {
    case 1:
      return word1;
    case 3:
      return word2;
    case kMIColCategory:
      return GetCategory(kMIColCategory).text;
    default:
      (void)ARowNum;
      (void)use_unicode;
      return {};
  }
}

// Writes to other columns are silently ignored, so numbers cannot be changed this way.
void TMutualInfoEntry::SetAWordAsString(std::int32_t, std::int32_t AColNum, WideView Value, bool) {
  if (AColNum == 1) word1 = WideString(Value);
  if (AColNum == 3) word2 = WideString(Value);
  if (AColNum == kMIColCategory) SetCategoryString(Value, kMIColCategory);
}

// Reads in the order SaveToStream writes: record, word 1, word 2, type numbers. A failure part way
// keeps what was already read, so after false the row may be partly filled.
bool TMutualInfoEntry::ReadFromStream(TStream& Stream, bool use_unicode) {
  try {
    ResetData();
    // The parent's version must already be set when its rows are read. A row without a parent is
    // taken to be in the current layout.
    const std::int32_t v = Parent ? Parent->VersionNumber() : kMutualInfoListVersion;
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    data = ReadRecord(Stream, v);
    if (use_unicode) {
      word1 = ReadUnknownLengthWide(Stream);
      word2 = ReadUnknownLengthWide(Stream);
    } else {
      word1 = CodePageToWide(cp, ReadUnknownLengthAnsi(Stream));
      word2 = CodePageToWide(cp, ReadUnknownLengthAnsi(Stream));
    }
    // True from version 14 on. The numbers are stored after the record has been assigned, since
    // that assignment replaces the whole of data; in older lists they keep what the conversion
    // gave.
    if (v > kFirstVersionWithTypeNumbers - 1) {
      data.type1 = Stream.ReadValue<std::uint32_t>();
      data.type2 = Stream.ReadValue<std::uint32_t>();
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Always writes the current layout, whatever version the list was loaded with; the list's
// SaveToStream raises the version number to match.
bool TMutualInfoEntry::SaveToStream(TStream& Stream, bool use_unicode) {
  try {
    const auto stored = data.Stored();
    Stream.WriteBuffer(stored.data(), static_cast<std::int64_t>(stored.size()));
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    if (use_unicode) {
      WriteUnknownLengthWide(Stream, word1);
      WriteUnknownLengthWide(Stream, word2);
    } else {
      WriteUnknownLengthAnsi(Stream, WideToCodePage(cp, word1));
      WriteUnknownLengthAnsi(Stream, WideToCodePage(cp, word2));
    }
    Stream.WriteValue<std::uint32_t>(data.type1);
    Stream.WriteValue<std::uint32_t>(data.type2);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

TMutualInfoList::TMutualInfoList(TCVBaseHolder* APatrao, WideView source_index_filename,
                                 const TMutual_info_settings32& settings, std::uint16_t code_page, LCID lcid,
                                 std::int32_t signature, Byte list_type)
    : TOwningList(APatrao, &NewEntryOf<TMutualInfoEntry>, signature, false, code_page, lcid, list_type, 21),
      fSourceIndexFilename(source_index_filename),
      fSettings(settings) {
  // The lambda captures this, so it must not be called once the list is gone.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  // Until SetCompareFunct is called, finding goes by word 1.
  CompareWordsFunct = SortCompare(&TMutualInfoList::CompareWord1);
}

// Clearing happens here because this class's fields and overrides still exist; both are gone when
// the base destructor runs.
TMutualInfoList::~TMutualInfoList() { ClearButNotGridHeadings(); }

// The list gets its default sort keys here rather than in the constructor. The copy at the end
// makes the last-used settings start out equal to the current ones.
void TMutualInfoList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

// The unique_ptr keeps the row until Add returns, so an exception in Add frees it. Releasing
// afterwards leaves the list as sole owner; without the release the row would be deleted while
// still listed.
std::int32_t TMutualInfoList::AddPair(const TMutual_info_recFeb2016& rec, WideView word1, WideView word2) {
  auto entry = std::make_unique<TMutualInfoEntry>(this, OperatingInUnicode());
  entry->data = rec;
  entry->word1 = WideString(word1);
  entry->word2 = WideString(word2);
  const std::int32_t index = Add(entry.get());
  entry.release();
  return index;
}

// A row out of range answers 0. Column 0 counts from 1, so ARow 4 gives 5. Columns from 16 go to
// the base class, and the remaining ones without a number (1, 3 and 15) answer 1.
Extended TMutualInfoList::NumericalData(int ACol, int ARow) {
  if (ARow < 0 || ARow >= Count()) return 0;
  const TMutual_info_recFeb2016& r = Entry(ARow)->data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 2:
      return r.freq1;
    case 4:
      return r.freq2;
    case 5:
      return r.n_texts;
    case 6:
      return r.distance;
    case 7:
      return r.joint;
    case 8:
      return r.scores[mi_mi];
    case 9:
      return r.scores[mi_z];
    case 10:
      return r.scores[mi_mi3];
    case 11:
      return r.scores[mi_log_likelihood];
    case 12:
      return r.scores[mi_t];
    case 13:
      return r.scores[mi_dice];
    case 14:
      return r.scores[mi_log_ratio];
    default:
      if (ACol >= 16) return TCVBaseLemmaMatchCapableList::NumericalData(ACol, ARow);
      return 1;
  }
}

void TMutualInfoList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                      drawgrid_data_rec& d) {
  // The base call comes first because the tests below read what d holds after it. It also takes
  // aRow by reference, so the range is checked on the value it leaves.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (d.is_fixed || !d.is_data_row || aRow < 0 || aRow >= Count()) return;
  const std::int32_t c = d.true_column;
  // The heading, not the column number, decides whether a cell is numeric. The value is stored
  // before the colouring call, which receives nothing but d.
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, aRow));
    ColourNumericCellByValue(d);
    return;
  }
  const TMutualInfoEntry& e = *Entry(aRow);
  if (c == 1)
    d.text = e.word1;
  else if (c == 3)
    d.text = e.word2;
  else if (c == kMIColCategory || IsASetColumnColumn(c))
    d.text = GetACategoryString(aRow, c);
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

#define CV7_MI_INT_COMPARER(Name, field) \
  std::int32_t TMutualInfoList::Name(TCVBaseListObject* item) { return IntegerComparison(AsRow(item)->data.field); }
// Each comparer takes a single row; the other side is the value SetBase stored. Integer keys need
// base_compare_int and scores base_compare_float, so a key's comparer and its SetBase case must
// agree on the type.
#define CV7_MI_SCORE_COMPARER(Name, score)                      \
  std::int32_t TMutualInfoList::Name(TCVBaseListObject* item) { \
    return FloatComparison(AsRow(item)->data.scores[score]);    \
  }
CV7_MI_INT_COMPARER(CompareFreq1, freq1)
CV7_MI_INT_COMPARER(CompareFreq2, freq2)
CV7_MI_INT_COMPARER(CompareTexts, n_texts)
CV7_MI_INT_COMPARER(CompareGap, distance)
CV7_MI_INT_COMPARER(CompareJoint, joint)
CV7_MI_SCORE_COMPARER(CompareMI, mi_mi)
CV7_MI_SCORE_COMPARER(CompareZ, mi_z)
CV7_MI_SCORE_COMPARER(CompareMI3, mi_mi3)
CV7_MI_SCORE_COMPARER(CompareLogL, mi_log_likelihood)
CV7_MI_SCORE_COMPARER(CompareT, mi_t)
CV7_MI_SCORE_COMPARER(CompareDice, mi_dice)
CV7_MI_SCORE_COMPARER(CompareLogRatio, mi_log_ratio)
#undef CV7_MI_INT_COMPARER
#undef CV7_MI_SCORE_COMPARER

const LocaleCollator& TMutualInfoList::Collator() {
  // Looked up again when the locale has changed, so a SetLCID takes effect at the next comparison.
  // The pointer is borrowed from CollatorFor and not owned here.
  if (collator_ == nullptr || collator_lcid_ != GetLCID()) {
    collator_ = &CollatorFor(GetLCID());
    collator_lcid_ = GetLCID();
  }
  return *collator_;
}

// The row's word is the left operand and the base the right; swapping them would reverse the
// order.
std::int32_t TMutualInfoList::CompareWord1(TCVBaseListObject* item) {
  return Collator().Compare(AsRow(item)->word1, base_compare_string);
}
std::int32_t TMutualInfoList::CompareWord2(TCVBaseListObject* item) {
  return Collator().Compare(AsRow(item)->word2, base_compare_string);
}
std::int32_t TMutualInfoList::CompareCategory(TCVBaseListObject* item) {
  return Collator().Compare(AsRow(item)->GetCategory(kMIColCategory).text, base_compare_string);
}

// Covers the keys 0 to 14 and answers null for others. A new key needs a case here and in SetBase,
// and the upper bound in Set1Sort must include it.
TCVBaseListSortCompare TMutualInfoList::ComparerOfKey(std::int16_t key) {
  switch (key) {
    case MI_by_word1:
      return SortCompare(&TMutualInfoList::CompareWord1);
    case MI_by_freq1:
      return SortCompare(&TMutualInfoList::CompareFreq1);
    case MI_by_word2:
      return SortCompare(&TMutualInfoList::CompareWord2);
    case MI_by_freq2:
      return SortCompare(&TMutualInfoList::CompareFreq2);
    case MI_by_n_files:
      return SortCompare(&TMutualInfoList::CompareTexts);
    case MI_by_gap:
      return SortCompare(&TMutualInfoList::CompareGap);
    case MI_by_joint:
      return SortCompare(&TMutualInfoList::CompareJoint);
    case MI_by_MI_score:
      return SortCompare(&TMutualInfoList::CompareMI);
    case MI_by_Z_score:
      return SortCompare(&TMutualInfoList::CompareZ);
    case MI_by_MI3_score:
      return SortCompare(&TMutualInfoList::CompareMI3);
    case MI_by_LogL_score:
      return SortCompare(&TMutualInfoList::CompareLogL);
    case MI_by_T_score:
      return SortCompare(&TMutualInfoList::CompareT);
    case MI_by_Dice:
      return SortCompare(&TMutualInfoList::CompareDice);
    case MI_by_LogRatio:
      return SortCompare(&TMutualInfoList::CompareLogRatio);
    case MI_by_category:
      return SortCompare(&TMutualInfoList::CompareCategory);
    default:
      return nullptr;
  }
}

// The base class sees every value first. Keys outside 0 to MI_by_category, such as 16, then keep
// whatever it set, while this list's own keys get their comparer here.
void TMutualInfoList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels || Value > MI_by_category || Value < 0) return;
  CVSortSettings.mainsorts[index] = ComparerOfKey(Value);
  CVSortSettings.SortIsPrivate[index] = false;
}

// The levels share one integer, one float and one string. With level 0 on frequency 1 and level 1
// on texts, both use base_compare_int, so the base must be set again for a level before its
// comparer runs. The key comes from true_column_sort_nums and has to match the comparer installed
// for that level.
void TMutualInfoList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TMutualInfoEntry& e = *AsRow(entry);
  const TMutual_info_recFeb2016& r = e.data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case MI_by_word1:
      base_compare_string = e.word1;
      break;
    case MI_by_freq1:
      base_compare_int = r.freq1;
      break;
    case MI_by_word2:
      base_compare_string = e.word2;
      break;
    case MI_by_freq2:
      base_compare_string = e.word2;
      base_compare_int = r.freq2;
      break;
    case MI_by_n_files:
      base_compare_int = r.n_texts;
      break;
    case MI_by_gap:
      base_compare_int = r.distance;
      break;
    case MI_by_joint:
      base_compare_int = r.joint;
      break;
    case MI_by_MI_score:
      base_compare_float = r.scores[mi_mi];
      break;
    case MI_by_Z_score:
      base_compare_float = r.scores[mi_z];
      break;
    case MI_by_MI3_score:
      base_compare_float = r.scores[mi_mi3];
      break;
    case MI_by_LogL_score:
      base_compare_float = r.scores[mi_log_likelihood];
      break;
    case MI_by_T_score:
      base_compare_float = r.scores[mi_t];
      break;
    case MI_by_Dice:
      base_compare_float = r.scores[mi_dice];
      break;
    case MI_by_LogRatio:
      base_compare_float = r.scores[mi_log_ratio];
      break;
    case MI_by_category:
      base_compare_string = e.GetCategory(kMIColCategory).text;
      break;
    default:
      break;
  }
}

// Changes the comparison for finding only; the sort levels stay as they are.
void TMutualInfoList::SetCompareFunct(std::int16_t aSort) {
  CompareWordsFunct =
      aSort == MI_by_word2 ? SortCompare(&TMutualInfoList::CompareWord2) : SortCompare(&TMutualInfoList::CompareWord1);
}

// Sets keys without sorting any rows and does not itself set directions.
void TMutualInfoList::SetThreeSorts(Byte, std::int16_t main, std::int16_t second, std::int16_t third) {
  Set1Sort(0, main);
  Set1Sort(1, second);
  Set1Sort(2, third);
}

void TMutualInfoList::CompleteResort(LCID newLCID, std::int32_t ATrueCol, std::int32_t start, std::int32_t finish,
                                     bool with_undo) {
  // Must precede the sort: the word comparers pick their collator by the list's locale and would
  // otherwise use the old one.
  SetLCID(newLCID);
  TProgressClass* progress = ProgressObject();
  // A list of exactly 2048 rows sorts without a message; 2049 rows show one.
  if (progress != nullptr && Count() > kRowsWorthASortMessage)
    progress->ProgressLongMessage(u"sort (" + HolderLanguageName(Patrao) + u")");
  DoASort(ATrueCol, start, finish, with_undo);
  if (progress != nullptr) progress->ClearBarsOnly();
}

void TMutualInfoList::SetSortSettingsToDefault(bool clearing) {
  // Runs first so that the keys set below have the last word. Only level 0 has its direction set
  // here.
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, MI_by_word1);
  SetSortAscends(0, true);
  Set1Sort(1, MI_by_MI_score);
  Set1Sort(2, MI_by_n_files);
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

bool TMutualInfoList::SaveToStream(TStream& Stream) {
  try {
    // Rows are written in the current layout, so the version must say so before the base class
    // saves: 4 becomes 16, while a higher number is kept.
    SetVersionNumber(std::max(VersionNumber(), kMutualInfoListVersion));
    Stream.WriteValue<std::uint32_t>(kMutualInfoListMarker);
    WriteAString(Stream, fSourceIndexFilename);
    return TCVBaseLemmaMatchCapableList::SaveToStream(Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TMutualInfoList::ReadFromStream(TStream& Stream) {
  std::uint8_t b[4];
  if (!Stream.TryReadBuffer(b, 4, "relationships head")) return false;
  try {
    // A short string starts with its length byte, so "C:\a.x" begins 6, 'C', ':', '\'. The four
    // bytes belong to the string itself, hence the seek back before it is read.
    if ((b[2] == ':' || b[2] == '\\') && b[3] == '\\') {
      Stream.Seek(-4, SeekOrigin::Current);
      const AnsiString path = ReadShortString(Stream);
      // The name comes before the list's own data, so the code page used is the one the list had
      // before this load.
      fSourceIndexFilename = CodePageToWide(Codepage, path);
    } else if (b[2] == 0 && b[3] == 0) {
      Stream.Seek(-4, SeekOrigin::Current);
      fSourceIndexFilename = ReadAString(Stream);
    } else {
      // Assembled lowest byte first: DC FE CD AB gives 0xABCDFEDC, whose third and fourth bytes
      // match neither older head. The top byte is widened to unsigned before shifting, as 0xAB <<
      // 24 does not fit a signed int.
      const std::uint32_t marker =
          static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (static_cast<std::uint32_t>(b[3]) << 24);
      // Passes the handler below, which catches read errors only, and so reaches the caller.
      if (marker != kMutualInfoListMarker) throw Exception(kBadStart);
      fSourceIndexFilename = ReadAString(Stream);
    }
  } catch (const EReadError&) {
    Stream.NoteCaughtFailure();
    return false;
  }
  // Only a start of another kind raises; a stream cut short is a failure.
  try {
    // Has its own try with a wider catch; a single block around both parts would turn the
    // bad-start exception into a plain false.
    return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

}  // namespace cv7
