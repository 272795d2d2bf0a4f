// Small lists a concordance line or a concordance keeps beside its main data:
// the sort-position records of one line beyond its eleven fixed ones
// (TSortInfoRecList), the tag positions of one line (TTagPositionsList), the
// merged sort-and-tag pieces that draw one line (TSortAndTagMergedList), the
// texts searched without a hit (TUnusedFileList) and the merge records of a
// concordance joined from several files (TConcEntryMergeRecList).
//
// Line positions. The words of a line are addressed by position number: 50
// is the node (the search word), 49..45 the five words to its left, 51..55
// the five to its right; those eleven have fixed records in the line record
// (concord_entry.h); positions below 45 continue to the left and above 55 to
// the right in the line's two further lists.
//
// Every list holds its items by value. Stream forms (docs/FORMATS.md,
// "Concordance"):
//   TSortInfoRecList   the caller writes the count; 6 bytes per item
//   TTagPositionsList  the caller writes the count negated; the 64-byte
//                      extra record; 16 bytes per item
//   TUnusedFileList    int32 2147483647 (empty) or minus the count; int32
//                      version; per item 56 bytes and the name as
//                      zero-terminated UTF-16
//
// Safety rules of this unit:
// 1. Every count read from a stream is checked against the bytes left before
//    anything is read into the list; a count that cannot fit fails the read.
// 2. A read that fails leaves the list as it was before the read.
// 3. Readers and writers never raise: they answer false.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"
#include "suite/general/wdef.h"

namespace cv7 {

struct TextTagRec;

// What ends the context at a word: the strongest boundary crossed between it
// and the next word nearer the node.
using Tcollocates_stop_at_type = Byte;
inline constexpr Tcollocates_stop_at_type kStopAtNone = 0;
inline constexpr Tcollocates_stop_at_type kStopAtPunctuation = 1;
inline constexpr Tcollocates_stop_at_type kStopAtSentence = 2;
inline constexpr Tcollocates_stop_at_type kStopAtParagraph = 3;
inline constexpr Tcollocates_stop_at_type kStopAtHeading = 4;
inline constexpr Tcollocates_stop_at_type kStopAtSection = 5;

// A position number around the node (0..101; 50 the node).
using TConcordance_span_type = Byte;
inline constexpr TConcordance_span_type kNodeSpan = kNodePosition;
inline constexpr TConcordance_span_type kFirstFixedPosition = 45;
inline constexpr TConcordance_span_type kLastFixedPosition = 55;
inline constexpr int kFixedPositions = 11;
// Positions 0..101 of the working arrays.
inline constexpr int kSpanSlots = kPositionSlots;

// One word's place in a line (6 bytes in streams): its first character
// counted from the line's midpoint, its length in characters (0: no word)
// and the boundary level after it.
struct TSortInfoRec {
  static constexpr std::size_t kByteSize = 6;
  std::int16_t start_position = 0;
  std::int16_t coll_length = 0;
  Tcollocates_stop_at_type barrier = 0;
  Byte spare = 0;
  friend bool operator==(const TSortInfoRec&, const TSortInfoRec&) = default;
};
static_assert(sizeof(TSortInfoRec) == 6 && offsetof(TSortInfoRec, coll_length) == 2 &&
              offsetof(TSortInfoRec, barrier) == 4);

// One tag inside a line (16 bytes in streams).
struct TTagPositionRec {
  static constexpr std::size_t kByteSize = 16;
  std::int16_t used_length = 0;
  std::int16_t tag_position = 0;
  std::array<std::int32_t, 2> tag_colours{};  // foreground, background
  std::int16_t tag_number = 0;                // 1-based in the tag list
  std::array<Byte, 2> spare{};
  friend bool operator==(const TTagPositionRec&, const TTagPositionRec&) = default;
};

// The header of a line's tag positions (64 bytes in streams).
// Bytes of a record that are written back as they were read and used for
// nothing else. Nearly always zero, so they are held out of line, and only
// once one of them is not: every concordance line carries such a record.
template <std::size_t N>
class TCarriedBytes {
 public:
  TCarriedBytes() = default;
  TCarriedBytes(const TCarriedBytes& other) { *this = other; }
  TCarriedBytes& operator=(const TCarriedBytes& other) {
    if (this != &other) bytes_ = other.bytes_ ? std::make_unique<std::array<Byte, N>>(*other.bytes_) : nullptr;
    return *this;
  }
  TCarriedBytes(TCarriedBytes&&) noexcept = default;
  TCarriedBytes& operator=(TCarriedBytes&&) noexcept = default;

  Byte Get(std::size_t i) const { return bytes_ && i < N ? (*bytes_)[i] : Byte{0}; }
  void Set(std::size_t i, Byte b) {
    if (i >= N || (!bytes_ && b == 0)) return;
    if (!bytes_) bytes_ = std::make_unique<std::array<Byte, N>>();
    (*bytes_)[i] = b;
  }
  // N bytes from at / into at.
  void Read(const std::uint8_t* at) {
    bytes_.reset();
    for (std::size_t i = 0; i < N; ++i) Set(i, at[i]);
  }
  void Write(std::uint8_t* at) const {
    for (std::size_t i = 0; i < N; ++i) at[i] = Get(i);
  }
  friend bool operator==(const TCarriedBytes& a, const TCarriedBytes& b) {
    for (std::size_t i = 0; i < N; ++i)
      if (a.Get(i) != b.Get(i)) return false;
    return true;
  }

 private:
  std::unique_ptr<std::array<Byte, N>> bytes_;
};

struct TTagPositionsExtraRec {
  static constexpr std::size_t kByteSize = 64;
  static constexpr std::size_t kFirstCarried = 9;
  std::int32_t version = 0;
  std::int32_t centre_sw_position = 0;
  bool search_word_started_with_Tag = false;
  TCarriedBytes<kByteSize - kFirstCarried> carried;  // bytes 9..63
  friend bool operator==(const TTagPositionsExtraRec&, const TTagPositionsExtraRec&) = default;
};

// Font categories of the pieces of a drawn line.
using TExtraFontCategory = Byte;

// One coloured piece of a drawn line (memory only).
struct TSortAndTagMergedRec {
  std::int16_t tag_number = 0;
  TExtraFontCategory category = 0;
  TConcordance_span_type span_lugar = 0;
  bool is_pre_SW_EMPTY = false;
  bool isATag = false;
  bool tag_to_show = false;
  bool Colouring_word_instead_of_tag = false;
  std::int32_t end_of_first_tag = 0;
  std::int32_t words_length = 0;
  std::int32_t tag_length = 0;
  std::int32_t string_position = 0;
  Tcollocates_stop_at_type barrier = 0;
  friend bool operator==(const TSortAndTagMergedRec&, const TSortAndTagMergedRec&) = default;
};

// A text searched without a hit: its date and word count (56 bytes in
// streams) and its name.
struct TUnusedFileRecOLd {
  static constexpr std::size_t kByteSize = 56;
  double Juliandate = 0;
  std::int32_t wordcount = 0;
  std::array<Byte, 44> spare{};
  friend bool operator==(const TUnusedFileRecOLd&, const TUnusedFileRecOLd&) = default;
};
struct TUnusedFileRec {
  TUnusedFileRecOLd old;
  WideString filename;
  friend bool operator==(const TUnusedFileRec&, const TUnusedFileRec&) = default;
};

struct TConcEntryMergeRec {
  std::int32_t merge_num = 0;
  WideString full_filename;
  WideString search_word;
  friend bool operator==(const TConcEntryMergeRec&, const TConcEntryMergeRec&) = default;
};

// Byte forms of the fixed records.
void SortInfoToBytes(const TSortInfoRec& rec, std::uint8_t* at);
TSortInfoRec SortInfoFromBytes(const std::uint8_t* at);
void TagPositionToBytes(const TTagPositionRec& rec, std::uint8_t* at);
TTagPositionRec TagPositionFromBytes(const std::uint8_t* at);
void TagExtraToBytes(const TTagPositionsExtraRec& rec, std::uint8_t* at);
TTagPositionsExtraRec TagExtraFromBytes(const std::uint8_t* at);

// ---------------------------------------------------------------------------

class TSortInfoRecList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Add(const TSortInfoRec& rec) { items.push_back(rec); }
  void Clear() { items.clear(); }
  // Reads n records of 6 bytes (whatever the parent's version) after the
  // ones already held. False when n is negative or the bytes left cannot
  // hold n records, or on a short read; the list is unchanged then.
  bool ReadFromStream(std::int32_t n, std::int32_t parent_version, TStream& Stream);
  // Writes every record's 6 bytes (the caller writes the count).
  bool SaveToStream(TStream& Stream) const;
  friend bool operator==(const TSortInfoRecList&, const TSortInfoRecList&) = default;

  std::vector<TSortInfoRec> items;
};

// A copy of record i; all zero when i is negative or not below the count.
TSortInfoRec GetSortInfo(const TSortInfoRecList& list, std::int32_t i);

class TTagPositionsList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Add(const TTagPositionRec& rec) { items.push_back(rec); }
  // Clears extrainfo and the items.
  void Clear();
  // n < 0: the 64-byte extra record, then |n| items; n > 0: n items of an
  // older stream, whose items at the centre position mark the search word as
  // starting with a tag. False on a count the bytes left cannot hold or a
  // short read (the list unchanged then).
  bool ReadFromStream(std::int32_t n, TStream& Stream);
  // extrainfo.version := max(version, 1); the extra record and the items.
  bool SaveToStream(TStream& Stream);
  // A copy of item i; past either end all zero with tag_number -1.
  TTagPositionRec GetTagPosition(std::int32_t i) const;
  void SetToZeroLength(std::int32_t i);
  // Every item takes the colours of tag tag_number - 1 of tags; items whose
  // number is outside tags keep theirs.
  void ChangeColoursTo(const std::vector<TextTagRec>& tags);
  friend bool operator==(const TTagPositionsList&, const TTagPositionsList&) = default;

  TTagPositionsExtraRec extrainfo;
  std::vector<TTagPositionRec> items;
};

class TSortAndTagMergedList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Add(const TSortAndTagMergedRec& rec) { items.push_back(rec); }
  void Clear() { items.clear(); }
  // All zero past the end.
  TSortAndTagMergedRec GetMergedItem(std::int32_t i) const;
  // The setters ignore indexes outside the list.
  void SetMergedItem(std::int32_t i, const TSortAndTagMergedRec& rec);
  void SetMergedStringPosition(std::int32_t i, std::int32_t value);
  void SetMergedWordsLength(std::int32_t i, std::int32_t value);
  // The first item at the node that is not a tag; -1 when none.
  std::int32_t IndexOfNonTagCentreSpan() const;
  // By string_position, ascending; equal positions keep their order.
  void SortEm();

  std::vector<TSortAndTagMergedRec> items;
};

// The font category of the words of a sort level: 1 -> 5, 2 -> 6, else 4.
TExtraFontCategory SortLevelFontCategory(std::int32_t level);

class TUnusedFileList {
 public:
  static constexpr std::int32_t kEmptyMark = 2147483647;
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Add(const TUnusedFileRec& rec) { items.push_back(rec); }
  // fversion_num := max(version, 1); the items go.
  void Clear();
  // A copy of record i; all zero past either end.
  TUnusedFileRec GetUnusedFile(std::int32_t i) const;
  // The first record whose name equals name ignoring case; -1 when none.
  std::int32_t IndexOfAFilename(WideView name) const;
  // By file name (Compare2Strings); equal names keep their order.
  void SortAlphabetically();
  bool ReadFromStream(TStream& Stream, bool use_Unicode);
  bool SaveToStream(TStream& Stream, bool use_Unicode);

  std::int32_t fversion_num = 0;
  std::vector<TUnusedFileRec> items;
};

class TConcEntryMergeRecList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Add(const TConcEntryMergeRec& rec) { items.push_back(rec); }
  void Clear() { items.clear(); }
  // The first index whose merge_num is n; -1 when none.
  std::int32_t IndexOfN(std::int32_t n) const;

  std::vector<TConcEntryMergeRec> items;
};

// Two texts equal when each unit is mapped to upper case (file names).
bool SameTextIgnoringCase(WideView a, WideView b);

// Position of fixed record i (45 + i) and its mirror (55 - i).
inline constexpr TConcordance_span_type PositionOfFixedIndex(std::int32_t i) {
  return static_cast<TConcordance_span_type>(i + kFirstFixedPosition);
}
inline constexpr TConcordance_span_type MirroredFixedPosition(std::int32_t i) {
  return static_cast<TConcordance_span_type>(kLastFixedPosition - i);
}

}  // namespace cv7
