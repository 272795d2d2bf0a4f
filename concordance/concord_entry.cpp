/*
 * Keeps one concordance line and moves it to and from a list's stream. A line is a fixed record
 * with two texts, one for the line and one for its tag context, and four counted lists; saving and
 * reading must take these parts in the same order. A text either points into a block that its
 * keeper holds alive or owns its characters, and it takes its own copy before an edit. After
 * reading, the line fills gaps in its data from the parent list, the file names and the list's
 * owner.
 */
#include "concordance/concord_entry.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "concordance/concord_bytes.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "platform/code_pages.h"
#include "platform/fixed_pool.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

using concord_bytes::Get;
using concord_bytes::Put;

namespace {

// Lines of lists before this version keep their percentage in byte 28.
constexpr std::int32_t kFirstVersionWithPercent = 23;
// Lines of lists before this version had no stored width.
constexpr std::int32_t kFirstVersionWithWidth = 22;

// Characters compared around the midpoint by Duplicates.
constexpr std::int32_t kDuplicateSpan = 500;

}  // namespace

// ---------------------------------------------------------------------------
// The fixed record
// ---------------------------------------------------------------------------

std::int32_t TConcordEntryRecBase::Extra(std::size_t offset) const {
  // The four bytes must fit inside extras, which holds 64, so 60 is the last usable offset. Beyond
  // that the value reads as 0, and SetExtra drops the write.
  if (offset + 4 > extras.size()) return 0;
  return Get<std::int32_t>(&extras[offset]);
}

void TConcordEntryRecBase::SetExtra(std::size_t offset, std::int32_t value) {
  if (offset + 4 <= extras.size()) Put(&extras[offset], value);
}

TConcordEntryRecBase::Bytes TConcordEntryRecBase::ToBytes() const {
  // The record starts as zeros, so a byte that no field covers is written as 0.
  Bytes b{};
  std::uint8_t* at = b.data();
  // These offsets are the stored format. FromBytes reads the same ones, so a field that moves here
  // must move there too, and lists already saved would no longer read correctly.
  Put(at + 0, sentinel);
  Put(at + 4, byte_position);
  Put(at + 8, hit_characters);
  Put(at + 12, word_num);
  Put(at + 16, filename_num_original);
  Put(at + 20, sw_number);
  Put(at + 24, concordance_line_mean_word_rank);
  at[28] = spare_percent_of_file;
  at[29] = has_percent ? 1 : 0;
  at[30] = ExtraConcordEntryDatNum;
  at[31] = tag_context_sort_Ptrpos;
  Put(at + 32, midpoint);
  // The sort positions follow the two-byte midpoint directly, from byte 34, and must end by byte
  // 100, where the next field begins.
  for (std::size_t i = 0; i < fixed_sort_positions.size(); ++i)
    SortInfoToBytes(fixed_sort_positions[i], at + 34 + TSortInfoRec::kByteSize * i);
  Put(at + 100, tag_context_distance_from_SW);
  Put(at + 104, sw_starts);
  Put(at + 106, sw_finishes);
  at[108] = ColouringTag_at_centre_word ? 1 : 0;
  at[109] = showing_empty_tag_by_SW ? 1 : 0;
  at[110] = sw_contains_a_tag ? 1 : 0;
  at[111] = spareB;
  Put(at + 112, merge_num);
  Put(at + 116, conc_line_chars);
  std::copy(spare_pointer.begin(), spare_pointer.end(), at + 120);
  Put(at + 124, percent_of_file);
  Put(at + 128, byte_size_of_file);
  std::copy(spare.begin(), spare.end(), at + 136);
  Put(at + 152, textfile_date);
  std::copy(extras.begin(), extras.end(), at + 160);
  return b;
}

// The caller must supply 224 readable bytes. Flags are true for any nonzero byte, although ToBytes
// writes just 0 or 1.
TConcordEntryRecBase TConcordEntryRecBase::FromBytes(const std::uint8_t* at) {
  TConcordEntryRecBase r;
  r.sentinel = Get<std::int32_t>(at + 0);
  r.byte_position = Get<std::uint32_t>(at + 4);
  r.hit_characters = Get<std::int32_t>(at + 8);
  r.word_num = Get<std::int32_t>(at + 12);
  r.filename_num_original = Get<std::int32_t>(at + 16);
  r.sw_number = Get<std::int32_t>(at + 20);
  r.concordance_line_mean_word_rank = Get<std::int32_t>(at + 24);
  r.spare_percent_of_file = at[28];
  r.has_percent = at[29] != 0;
  r.ExtraConcordEntryDatNum = at[30];
  r.tag_context_sort_Ptrpos = at[31];
  r.midpoint = Get<std::int16_t>(at + 32);
  for (std::size_t i = 0; i < r.fixed_sort_positions.size(); ++i)
    r.fixed_sort_positions[i] = SortInfoFromBytes(at + 34 + TSortInfoRec::kByteSize * i);
  r.tag_context_distance_from_SW = Get<std::int32_t>(at + 100);
  r.sw_starts = Get<std::int16_t>(at + 104);
  r.sw_finishes = Get<std::int16_t>(at + 106);
  r.ColouringTag_at_centre_word = at[108] != 0;
  r.showing_empty_tag_by_SW = at[109] != 0;
  r.sw_contains_a_tag = at[110] != 0;
  r.spareB = at[111];
  r.merge_num = Get<std::int32_t>(at + 112);
  r.conc_line_chars = Get<std::int32_t>(at + 116);
  std::copy(at + 120, at + 124, r.spare_pointer.begin());
  r.percent_of_file = Get<Single>(at + 124);
  r.byte_size_of_file = Get<std::int64_t>(at + 128);
  std::copy(at + 136, at + 152, r.spare.begin());
  r.textfile_date = Get<double>(at + 152);
  std::copy(at + 160, at + 224, r.extras.begin());
  return r;
}

// Old records share the present offsets. The percentage that older lists keep in byte 28 is moved
// by ReadFromStream, which knows the version.
TConcordEntryRecBase ConvertOldConcordRecord(const std::uint8_t* old) { return TConcordEntryRecBase::FromBytes(old); }

// ---------------------------------------------------------------------------
// Characters of a text mode
// ---------------------------------------------------------------------------

TConcordText TConcordText::FromWide(WideView text, bool unicode, std::uint16_t code_page) {
  TConcordText t(unicode);
  // An empty text keeps its mode but allocates nothing.
  if (text.empty()) return t;
  if (unicode)
    t.Owned().wide.assign(text);
  else
    t.Owned().narrow.assign(WideToCodePage(code_page, text));
  return t;
}

// A copy of a shared text points to the same block and holds the keeper as well, while owned
// characters are duplicated. An edit to one text therefore does not show in the other.
TConcordText::TConcordText(const TConcordText& other)
    : unicode_(other.unicode_),
      shared_length_(other.shared_length_),
      shared_at_(other.shared_at_),
      keeper_(other.keeper_),
      owned_(other.owned_ ? std::make_unique<TOwnedUnits>(*other.owned_) : nullptr) {}

TConcordText& TConcordText::operator=(const TConcordText& other) {
  // The copy is completed before it is moved in, so if it runs out of memory this text is
  // unchanged.
  if (this != &other) *this = TConcordText(other);
  return *this;
}

TConcordText::TOwnedUnits& TConcordText::Owned() {
  // A shared text is copied first, so whoever writes through the returned reference changes this
  // text and not the block that other lines may be using.
  Unshare();
  if (!owned_) owned_ = std::make_unique<TOwnedUnits>();
  return *owned_;
}

// The length counts characters of the text's mode, two bytes each for Unicode, and the memory must
// hold that many. A null pointer or a length of 0 or less leaves an empty text that holds no
// keeper.
void TConcordText::UseShared(std::shared_ptr<const void> keeper, const void* at, std::int32_t length) {
  owned_.reset();
  keeper_.reset();
  shared_at_ = nullptr;
  shared_length_ = 0;
  if (at == nullptr || length <= 0) return;
  keeper_ = std::move(keeper);
  shared_at_ = at;
  shared_length_ = length;
}

void TConcordText::Unshare() {
  if (shared_at_ == nullptr) return;
  const auto n = static_cast<std::size_t>(shared_length_);
  owned_ = std::make_unique<TOwnedUnits>();
  if (unicode_)
    owned_->wide.assign(static_cast<const char16_t*>(shared_at_), n);
  else
    owned_->narrow.assign(static_cast<const char*>(shared_at_), n);
  shared_at_ = nullptr;
  shared_length_ = 0;
  // The keeper is released last, since the characters copied above lie in memory that it may be
  // the last to hold.
  keeper_.reset();
}

std::size_t TConcordText::OwnBytes() const {
  // Shared characters are not counted here, because they belong to the block and not to this line.
  if (shared_at_ != nullptr || !owned_) return 0;
  const std::size_t unit = unicode_ ? 2 : 1;
  const std::size_t capacity = unicode_ ? owned_->wide.capacity() : owned_->narrow.capacity();
  // Short texts live inside the string.
  return sizeof(TOwnedUnits) + (capacity > 15 / unit ? (capacity + 1) * unit : 0);
}

WideString TConcordText::ToWide(std::uint16_t code_page) const {
  return unicode_ ? WideString(Wide()) : CodePageToWide(code_page, Narrow());
}

// ---------------------------------------------------------------------------
// Positions of a line
// ---------------------------------------------------------------------------

TSortInfoRec SortInfoAtPosition(const TConcordEntryRec& line, std::int32_t position) {
  if (position >= kFirstFixedPosition && position <= kLastFixedPosition)
    return line.fixed_sort_positions[static_cast<std::size_t>(position - kFirstFixedPosition)];
  // Both outer lists run away from the node: index 0 is the position next to the fixed ones, to
  // the left or to the right, and index 1 the one beyond it.
  if (position < kFirstFixedPosition) return GetSortInfo(line.other_left_collocs, kFirstFixedPosition - 1 - position);
  return GetSortInfo(line.other_right_collocs, position - kLastFixedPosition - 1);
}

std::int32_t ContextExtent(bool to_the_right, std::int32_t limit, Byte stop_level, const TConcordEntryRec& line) {
  // A position is open when it has a word and its barrier is below stop_level; a stop_level of 0
  // ignores barriers. With stop_level 3, a barrier of 2 is passed and one of 3 stops the walk.
  const auto open = [&](const TSortInfoRec& r) {
    return r.coll_length != 0 && (stop_level == 0 || r.barrier < stop_level);
  };
  std::int32_t position = kNodeSpan;
  // To the right the result is one past the last open position, and the walk tests the node itself
  // first. To the left the result is the furthest open position. A limit of kNodeSpan + 5 thus
  // takes in the node and four words, and one of kNodeSpan - 5 takes in five words.
  if (to_the_right) {
    while (position < limit && open(SortInfoAtPosition(line, position))) ++position;
  } else {
    while (position > limit && open(SortInfoAtPosition(line, position - 1))) --position;
  }
  return position;
}

// ---------------------------------------------------------------------------
// TConcordanceEntry
// ---------------------------------------------------------------------------

// AddressSanitizer watches each object only when it comes from the general
// allocator: under it the pool is left out (as are the text blocks).
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
namespace {

// Never destroyed: lines may outlive every other static object.
TFixedSizePool& LinePool() {
  static TFixedSizePool* const pool = new TFixedSizePool(sizeof(TConcordanceEntry), alignof(TConcordanceEntry));
  return *pool;
}

}  // namespace
#endif

void* TConcordanceEntry::operator new(std::size_t bytes) {
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
  // The pool hands out blocks of exactly this size, so an object of a larger derived class goes to
  // the general allocator. The operator delete below makes the same test on the size, which
  // returns each block to where it came from.
  if (bytes == sizeof(TConcordanceEntry)) return LinePool().Allocate();
#endif
  return ::operator new(bytes);
}

void TConcordanceEntry::operator delete(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
  if (bytes == sizeof(TConcordanceEntry)) {
    LinePool().Free(p);
    return;
  }
#endif
  ::operator delete(p);
}

TConcordanceEntry::TConcordanceEntry(TCVBaseDataClass* AParent, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode) {
  // Both texts take the same mode; ConvertToUnicode relies on this when it tests only conc_line.
  fData.conc_line = TConcordText(using_Unicode);
  fData.tag_context = TConcordText(using_Unicode);
}

TConcordanceEntry::TConcordanceEntry(TCVBaseDataClass* AParent, TConcordEntryRec d, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode), fData(std::move(d)) {}

const THighlightNumAndPos& TConcordanceEntry::Highlight() const {
  // A line without marks answers with one shared default, so reading a highlight allocates
  // nothing. A reference into real marks ends when DropEmptyMarks releases them.
  static const THighlightNumAndPos not_counted;
  return marks_ ? marks_->highlight : not_counted;
}

void TConcordanceEntry::SetHighlight(const THighlightNumAndPos& highlight) {
  if (!marks_) marks_ = std::make_unique<TConcordLineMarks>();
  marks_->highlight = highlight;
}

void TConcordanceEntry::ClearHighlight() {
  if (!marks_) return;
  marks_->highlight = THighlightNumAndPos{};
  DropEmptyMarks();
}

void TConcordanceEntry::SetFoundBothEndsOfSentence(bool found) {
  if (!marks_) {
    // A false result on a line without marks needs no storage, because missing marks already mean
    // false.
    if (!found) return;
    marks_ = std::make_unique<TConcordLineMarks>();
  }
  marks_->found_both_ends_of_sentence = found;
  DropEmptyMarks();
}

void TConcordanceEntry::DropEmptyMarks() {
  // Marks go only when they say nothing: no sentence flag, a negative Highlight_number and no
  // positions. A number of 0 is kept, since it differs from the negative state.
  if (marks_ && !marks_->found_both_ends_of_sentence && marks_->highlight.Highlight_number < 0 &&
      marks_->highlight.Highlight_span_pos_set.none())
    marks_.reset();
}

TCVBaseListObject* TConcordanceEntry::ResetData() {
  TCVBaseListObject::ResetData();
  // The mode is noted before the record is replaced and given to the new texts. ReadFromStream
  // resets the line first and then reads its texts in this mode, so losing it would misread the
  // stream.
  const bool unicode = fData.conc_line.Unicode();
  fData = TConcordEntryRec{};
  fData.conc_line = TConcordText(unicode);
  fData.tag_context = TConcordText(unicode);
  marks_.reset();
  return this;
}

void TConcordanceEntry::ConvertToUnicode(std::uint16_t cp) {
  if (fData.conc_line.Unicode()) return;
  fData.conc_line = TConcordText::FromWide(fData.conc_line.ToWide(cp), true, cp);
  fData.tag_context = TConcordText::FromWide(fData.tag_context.ToWide(cp), true, cp);
}

bool TConcordanceEntry::Duplicates(TCVBaseListObject* Another, bool) {
  const auto* other = dynamic_cast<const TConcordanceEntry*>(Another);
  if (!other || other->fData.midpoint != fData.midpoint) return false;
  const TConcordText& a = fData.conc_line;
  const TConcordText& b = other->fData.conc_line;
  // With a midpoint of 400 the stretch starts at 150, and if both lines reach 650 characters, only
  // characters 150 to 649 are compared. Shorter lines must agree in length and in every character.
  const std::int32_t p = std::max(0, fData.midpoint - kDuplicateSpan / 2);
  std::int32_t from = 0;
  std::int32_t length = a.Length();
  if (a.Length() - p >= kDuplicateSpan && b.Length() - p >= kDuplicateSpan) {
    from = p;
    length = kDuplicateSpan;
  } else if (a.Length() != b.Length()) {
    return false;
  }
  for (std::int32_t i = from; i < from + length; ++i)
    if (a.At(i) != b.At(i)) return false;
  return true;
}

Single TConcordanceEntry::GetAValueAsSingle(std::int32_t rownum, std::int32_t TrueCol) {
  // Without a parent there is no list to ask, and the value is 0.
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, rownum)) : Single{0};
}

WideString TConcordanceEntry::MainWordOnly(bool) { return fData.conc_line.ToWide(CodePage()); }

WideString TConcordanceEntry::GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_Unicode) {
  switch (AColNum) {
    case 1:
      return fData.conc_line.ToWide(CodePage());
    case 2:
      return GetCategory(2).text;
    case 3:
      return fData.tag_context.ToWide(CodePage());
    case 13: {
      const auto* list = dynamic_cast<const TConcordanceList*>(Parent);
      const TConcordFilenamelist* names = list ? list->FilenameList() : nullptr;
      if (!names) return WideString();
      // The record stores a file number, which TextIndexOfNumber turns into an index into the name
      // list.
      WideString name = names->GetFullFilenameOf(TextIndexOfNumber(fData.filename_num_original), true);
      if (!list->Settings().ShowFilenamesWithFolders()) {
        const std::size_t slash = name.find_last_of(u'/');
        if (slash != WideString::npos) name.erase(0, slash + 1);
      }
      return name;
    }
    default:
      return TCVBaseListObject::GetAWordAsString(ARowNum, AColNum, use_Unicode);
  }
}

void TConcordanceEntry::SetAWordAsString(std::int32_t, std::int32_t AColNum, WideView Value, bool) {
  // Only the category in column 2 can be set; values for other columns are ignored.
  if (AColNum == 2) SetCategoryString(Value, 2);
}

WideString TConcordanceEntry::ConcordanceCharactersAroundMidpoint(std::int32_t numchars) const {
  const std::int32_t n = std::max(0, numchars);
  // With a midpoint of 100 and 40 characters wanted, first is 80 and characters 79 to 118, counted
  // from 0, are returned. Near the line's start first stays at 1, so the stretch is no longer
  // centred but is still up to 40 long.
  const std::int32_t first = std::max(1, fData.midpoint - n / 2);  // counting from 1
  const WideString line = fData.conc_line.ToWide(CodePage());
  if (first > static_cast<std::int32_t>(line.size())) return WideString();
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(n));
}

namespace {

// A text as its characters up to the first zero (a shared text runs on
// into the next line's characters, an owned one ends at its zero).
void WriteModeText(TStream& Stream, const TConcordText& text) {
  if (text.Unicode()) {
    const WideView units = text.Wide();
    // When there is no zero, find gives npos and substr takes the whole text.
    WriteUnknownLengthWide(Stream, units.substr(0, units.find(u'\0')));
  } else {
    const std::string_view bytes = text.Narrow();
    WriteUnknownLengthAnsi(Stream, bytes.substr(0, bytes.find('\0')));
  }
}

}  // namespace

bool TConcordanceEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TConcordanceEntry.SaveToStream", false, [&] {
    // Both marks are set before ToBytes, so that the stored record carries them whatever the line
    // held; ReadFromStream rejects a record without the sentinel.
    fData.sentinel = kConcordSentinel;
    fData.ExtraConcordEntryDatNum = kExtraConcordEntryDatNum;
    const TConcordEntryRecBase::Bytes b = fData.Base().ToBytes();
    Stream.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    WriteModeText(Stream, fData.conc_line);
    WriteModeText(Stream, fData.tag_context);
    Stream.WriteInt32(fData.other_context_words.Count());
    if (!fData.other_context_words.SaveToStream(Stream)) return false;
    // The number of tag positions is written negated, unlike the other counts: three positions are
    // stored as -3. With none, a 0 is written and nothing follows it.
    Stream.WriteInt32(-fData.tag_positions_in_line.Count());
    if (fData.tag_positions_in_line.Count() != 0 && !fData.tag_positions_in_line.SaveToStream(Stream)) return false;
    Stream.WriteInt32(fData.other_left_collocs.Count());
    if (!fData.other_left_collocs.SaveToStream(Stream)) return false;
    Stream.WriteInt32(fData.other_right_collocs.Count());
    return fData.other_right_collocs.SaveToStream(Stream);
  });
}

namespace {

// A text read as an unknown-length word in a text mode; false on a short or
// bad stream.
bool ReadModeText(TStream& Stream, TConcordText& text, std::int32_t& chars) {
  try {
    // The text's present mode selects the stored form, so it must be set before the call.
    if (text.Unicode())
      text.EditWide() = ReadUnknownLengthWide(Stream);
    else
      text.EditNarrow() = ReadUnknownLengthAnsi(Stream);
    chars = text.Length();
    return true;
  } catch (const EReadError&) {
    // A read error becomes a false result, and the stream is told that it was caught here. Other
    // exceptions pass on to the caller.
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool ReadCount(TStream& Stream, std::int32_t& n) {
  std::uint8_t b[4];
  if (!Stream.TryReadBuffer(b, 4, "entry sentinel")) return false;
  n = concord_bytes::Get<std::int32_t>(b);
  return true;
}

}  // namespace

bool TConcordanceEntry::ReadFromStream(TStream& Stream, bool) {
  auto* list = dynamic_cast<TConcordanceList*>(Parent);
  const std::int32_t version = Parent ? Parent->VersionNumber() : TConcordanceList::kLowestVersionWritten;
  // The old contents go first, so nothing of them mixes with what is read.
  ResetData();
  const bool ok = GuardedCall("TConcordanceEntry.ReadFromStream", false, [&] {
    std::int32_t sentinel = 0;
    if (!ReadCount(Stream, sentinel)) {
      AddToLogFile(std::string_view("TConcordanceEntry.ReadFromStream: concordance entry read problem!"));
      return false;
    }
    // The sentinel is also the first field of the record, so the stream goes back four bytes and
    // the record is read whole.
    Stream.Seek(-4, SeekOrigin::Current);
    if (sentinel == 0) {
      AddToLogFile(std::string_view("TConcordanceEntry.ReadFromStream: concordance entry sentinel problem!"));
      return false;
    }
    // Either sign of the sentinel is accepted.
    if (sentinel != kConcordSentinel && sentinel != -kConcordSentinel) return false;
    TConcordEntryRecBase::Bytes b{};
    if (!Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(b.size()), "concordance line record")) return false;
    fData.Base() = TConcordEntryRecBase::FromBytes(b.data());
    // This must follow the loading of the record, which would otherwise overwrite the percentage.
    if (version < kFirstVersionWithPercent) fData.percent_of_file = fData.spare_percent_of_file;
    return ReadParts(Stream, version);
  });
  if (!ok) {
    // A failure part of the way through leaves an empty line and not a half-filled one.
    ResetData();
    return false;
  }
  if (list) {
    const TConcordFilenamelist* names = list->FilenameList();
    const std::int32_t text = TextIndexOfNumber(fData.filename_num_original);
    // A file number without a name does not fail the line; it only sets a flag on the list, which
    // is not cleared here.
    if (names && (text < 0 || text >= names->Count())) list->Dud_CNC_Filenames_found = true;
    // A stored size of 0 counts as unknown and is looked up on disk. If there is no name or the
    // file cannot be measured, kMissingFileSize is stored, and the display then leaves the text
    // after the hit uncut.
    if (fData.byte_size_of_file == 0 && names) {
      std::error_code ec;
      const WideString name = names->GetFullFilenameOf(text, true);
      const auto size = name.empty() ? std::uintmax_t(-1) : std::filesystem::file_size(PathFromWide(name), ec);
      fData.byte_size_of_file = ec || name.empty() ? kMissingFileSize : static_cast<std::int64_t>(size);
    }
    if (IConcordanceListOwner* owner = list->Owner(); owner && !owner->SearchWordsSavedWithTagInfo()) {
      bool contains = false;
      // The owner's answer replaces the stored flag only when the owner has one to give.
      if (owner->SearchWordContainsTag(fData.sw_number, contains)) fData.sw_contains_a_tag = contains;
    }
    if (fData.tag_positions_in_line.Count() != 0) list->fHasTagFileData = true;
  }
  // This comes after the owner's answer, because that may just have set sw_contains_a_tag. A
  // negative node length is then worked out again from the hit's length.
  if (fData.sw_contains_a_tag && fData.Node().coll_length < 0)
    fData.Node().coll_length = NodeLengthOfHit(fData.hit_characters);
  return true;
}

bool TConcordanceEntry::ReadParts(TStream& Stream, std::int32_t version) {
  std::int32_t chars = 0;
  if (!ReadModeText(Stream, fData.conc_line, chars)) return false;
  // For lists without a stored width, the number of characters just read takes its place.
  if (version < kFirstVersionWithWidth) fData.conc_line_chars = chars;
  if (!ReadModeText(Stream, fData.tag_context, chars)) return false;
  // The record is already loaded at this point, so the node's start, which counts from the
  // midpoint, can be turned into a position in the line.
  fData.tag_positions_in_line.extrainfo.centre_sw_position = fData.Node().start_position + fData.midpoint;
  std::int32_t n = 0;
  if (!ReadCount(Stream, n) || !fData.other_context_words.ReadFromStream(n, version, Stream)) return false;
  if (!ReadCount(Stream, n)) return false;
  // The count is passed on as stored, negative when SaveToStream wrote it; after a 0 there is
  // nothing to read.
  if (n != 0 && !fData.tag_positions_in_line.ReadFromStream(n, Stream)) return false;
  if (!ReadCount(Stream, n) || !fData.other_left_collocs.ReadFromStream(n, version, Stream)) return false;
  return ReadCount(Stream, n) && fData.other_right_collocs.ReadFromStream(n, version, Stream);
}

}  // namespace cv7
