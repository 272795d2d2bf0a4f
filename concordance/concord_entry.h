// One concordance line: one hit of a search word in a text, the characters
// cut around it, where the hit and the words around it lie, and facts about
// the hit's place in its text.
//
// TConcordEntryRecBase is the fixed 224-byte record written to concordance
// files byte for byte (docs/FORMATS.md, "Concordance line record"). Every
// field sits at its natural alignment, so the record has no padding; the
// asserts below pin each offset. It is still written and read field by
// field (ToBytes / FromBytes), never as a whole struct.
//
// TConcordEntryRec is a value: the base record followed by its six owned
// parts (context-word positions, tag positions, the further left and right
// positions, the tag context and the line). Copying a line copies its parts.
// The line and the tag context keep the characters of the owning list's text
// mode: UTF-16 units, or single bytes of the list's code page.
//
// Entry stream (TConcordanceEntry::SaveToStream), in order:
//   the 224 bytes (sentinel 500, ExtraConcordEntryDatNum 2);
//   conc_line, then tag_context, as unknown-length words of the list's mode;
//   int32 n, then n context-word positions (6 bytes each);
//   int32 -m, then, when m > 0, the 64-byte tag header and m tag positions;
//   int32 count and the left further positions; the same for the right.
//
// Safety rules of this unit:
// 1. Every count read is checked against the bytes left before anything is
//    read; a count that cannot fit, a negative position count, a short read
//    or a bad sentinel fails the read, and the entry is left cleared.
// 2. Indexes that come from a file (midpoint, positions, file and search-word
//    numbers) are checked where they are used: ConcordanceCharactersAround-
//    Midpoint, SortInfoAtPosition and the file-name look-ups never index
//    outside what exists.
// 3. Readers and writers never raise.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "concordance/concord_tagging.h"
#include "list_foundation/work_cv_base.h"
#include "platform/text_blocks.h"

namespace cv7 {

// The index of a line's text from its 1-based number (as stored in a file,
// so any 32-bit value); -1 for a number below 1.
constexpr std::int32_t TextIndexOfNumber(std::int32_t number) { return number > 0 ? number - 1 : -1; }

// Offsets inside extras (the search engine's statistics of the hit).
inline constexpr std::size_t kExtrasSentence = 4;
inline constexpr std::size_t kExtrasParagraph = 8;
inline constexpr std::size_t kExtrasHeading = 12;
inline constexpr std::size_t kExtrasSection = 16;
inline constexpr std::size_t kExtrasPosInSentence = 24;
inline constexpr std::size_t kExtrasPosInParagraph = 28;
inline constexpr std::size_t kExtrasPosInHeading = 32;
inline constexpr std::size_t kExtrasPosInSection = 36;
inline constexpr std::size_t kExtrasSentenceSize = 44;
inline constexpr std::size_t kExtrasParagraphSize = 48;
inline constexpr std::size_t kExtrasHeadingSize = 52;
inline constexpr std::size_t kExtrasSectionSize = 56;
// The engine's report fills the first 60 bytes of extras.
inline constexpr std::size_t kExtrasFromEngine = 60;

inline constexpr std::int32_t kConcordSentinel = 500;
inline constexpr Byte kExtraConcordEntryDatNum = 2;
// byte_size_of_file of a line whose text was missing when it was read back.
inline constexpr std::int64_t kMissingFileSize = 2147483647;

struct TConcordEntryRecBase {
  static constexpr std::size_t kByteSize = 224;
  using Bytes = std::array<std::uint8_t, kByteSize>;

  std::int32_t sentinel = 0;
  std::uint32_t byte_position = 0;
  std::int32_t hit_characters = 0;
  std::int32_t word_num = 0;
  std::int32_t filename_num_original = 0;
  std::int32_t sw_number = 0;
  std::int32_t concordance_line_mean_word_rank = 0;
  std::uint8_t spare_percent_of_file = 0;
  bool has_percent = false;
  std::uint8_t ExtraConcordEntryDatNum = 0;
  std::uint8_t tag_context_sort_Ptrpos = 0;
  std::int16_t midpoint = 0;
  std::array<TSortInfoRec, kFixedPositions> fixed_sort_positions{};
  std::int32_t tag_context_distance_from_SW = 0;
  std::int16_t sw_starts = 0;
  std::int16_t sw_finishes = 0;
  bool ColouringTag_at_centre_word = false;
  bool showing_empty_tag_by_SW = false;
  bool sw_contains_a_tag = false;
  std::uint8_t spareB = 0;
  std::int32_t merge_num = 0;
  std::int32_t conc_line_chars = 0;
  std::array<std::uint8_t, 4> spare_pointer{};
  Single percent_of_file = 0;
  std::int64_t byte_size_of_file = 0;
  std::array<std::uint8_t, 16> spare{};
  double textfile_date = 0;
  std::array<std::uint8_t, 64> extras{};

  // A 32-bit field of extras (offsets above); 0 outside the block.
  std::int32_t Extra(std::size_t offset) const;
  void SetExtra(std::size_t offset, std::int32_t value);
  // The node's record (position 50).
  const TSortInfoRec& Node() const { return fixed_sort_positions[kNodeSpan - kFirstFixedPosition]; }
  TSortInfoRec& Node() { return fixed_sort_positions[kNodeSpan - kFirstFixedPosition]; }

  Bytes ToBytes() const;
  static TConcordEntryRecBase FromBytes(const std::uint8_t* bytes);
  friend bool operator==(const TConcordEntryRecBase&, const TConcordEntryRecBase&) = default;
};
static_assert(offsetof(TConcordEntryRecBase, byte_position) == 4);
static_assert(offsetof(TConcordEntryRecBase, hit_characters) == 8);
static_assert(offsetof(TConcordEntryRecBase, word_num) == 12);
static_assert(offsetof(TConcordEntryRecBase, filename_num_original) == 16);
static_assert(offsetof(TConcordEntryRecBase, sw_number) == 20);
static_assert(offsetof(TConcordEntryRecBase, concordance_line_mean_word_rank) == 24);
static_assert(offsetof(TConcordEntryRecBase, spare_percent_of_file) == 28);
static_assert(offsetof(TConcordEntryRecBase, has_percent) == 29);
static_assert(offsetof(TConcordEntryRecBase, ExtraConcordEntryDatNum) == 30);
static_assert(offsetof(TConcordEntryRecBase, tag_context_sort_Ptrpos) == 31);
static_assert(offsetof(TConcordEntryRecBase, midpoint) == 32);
static_assert(offsetof(TConcordEntryRecBase, fixed_sort_positions) == 34);
static_assert(offsetof(TConcordEntryRecBase, tag_context_distance_from_SW) == 100);
static_assert(offsetof(TConcordEntryRecBase, sw_starts) == 104);
static_assert(offsetof(TConcordEntryRecBase, sw_finishes) == 106);
static_assert(offsetof(TConcordEntryRecBase, ColouringTag_at_centre_word) == 108);
static_assert(offsetof(TConcordEntryRecBase, showing_empty_tag_by_SW) == 109);
static_assert(offsetof(TConcordEntryRecBase, sw_contains_a_tag) == 110);
static_assert(offsetof(TConcordEntryRecBase, spareB) == 111);
static_assert(offsetof(TConcordEntryRecBase, merge_num) == 112);
static_assert(offsetof(TConcordEntryRecBase, conc_line_chars) == 116);
static_assert(offsetof(TConcordEntryRecBase, spare_pointer) == 120);
static_assert(offsetof(TConcordEntryRecBase, percent_of_file) == 124);
static_assert(offsetof(TConcordEntryRecBase, byte_size_of_file) == 128);
static_assert(offsetof(TConcordEntryRecBase, spare) == 136);
static_assert(offsetof(TConcordEntryRecBase, textfile_date) == 152);
static_assert(offsetof(TConcordEntryRecBase, extras) == 160);
static_assert(sizeof(TConcordEntryRecBase) == TConcordEntryRecBase::kByteSize);

// Characters in one text mode: UTF-16 units, or single bytes of the owning
// list's code page. Units are read as char16_t either way.
//
// A text either owns its characters or shares them: a line of a concordance
// lies, character for character, in storage its list keeps for the lines
// of a text (concord_line_store.h), where the lines of a frequent word
// overlap one another as their stretches of the text do. A shared text is
// never changed in place: editing it (EditWide / EditNarrow) first gives it
// its own copy. Either way the text reads the same, compares the same and
// is written the same. A text keeps its own characters apart, made when it
// first owns some: a concordance holds a text or two for each of up to
// millions of lines, nearly all of them shared or empty.
class TConcordText {
 public:
  TConcordText() = default;
  explicit TConcordText(bool unicode) : unicode_(unicode) {}
  TConcordText(const TConcordText& other);
  TConcordText& operator=(const TConcordText& other);
  TConcordText(TConcordText&&) noexcept = default;
  TConcordText& operator=(TConcordText&&) noexcept = default;
  ~TConcordText() = default;
  static TConcordText FromWide(WideView text, bool unicode, std::uint16_t code_page);
  // From now on the text is the length units of its mode from at, which
  // keeper keeps alive and nobody changes; its own characters are freed.
  void UseShared(std::shared_ptr<const void> keeper, const void* at, std::int32_t length);

  bool Unicode() const { return unicode_; }
  bool IsShared() const { return shared_at_ != nullptr; }
  std::int32_t Length() const {
    if (shared_at_ != nullptr) return shared_length_;
    if (!owned_) return 0;
    return static_cast<std::int32_t>(unicode_ ? owned_->wide.size() : owned_->narrow.size());
  }
  bool Empty() const { return Length() == 0; }
  // Unit i (0 <= i < Length()); a byte is widened as it is (0..255).
  char16_t At(std::int32_t i) const {
    return unicode_ ? Wide()[static_cast<std::size_t>(i)]
                    : static_cast<char16_t>(static_cast<unsigned char>(Narrow()[static_cast<std::size_t>(i)]));
  }
  // The characters as UTF-16 (single bytes converted from code_page).
  WideString ToWide(std::uint16_t code_page) const;
  // The first character of the mode. Only a text that owns its characters
  // is zero-terminated: a shared one runs on into the next line's.
  const void* Data() const {
    if (shared_at_ != nullptr) return shared_at_;
    if (!owned_) return unicode_ ? static_cast<const void*>(u"") : "";
    return unicode_ ? static_cast<const void*>(owned_->wide.c_str()) : owned_->narrow.c_str();
  }
  void Clear() {
    Unshare();
    owned_.reset();
  }
  // The characters of each mode (the other mode's are empty).
  WideView Wide() const {
    if (shared_at_ != nullptr)
      return unicode_ ? WideView(static_cast<const char16_t*>(shared_at_), static_cast<std::size_t>(shared_length_))
                      : WideView();
    return owned_ ? WideView(owned_->wide) : WideView();
  }
  std::string_view Narrow() const {
    if (shared_at_ != nullptr)
      return unicode_
                 ? std::string_view()
                 : std::string_view(static_cast<const char*>(shared_at_), static_cast<std::size_t>(shared_length_));
    return owned_ ? std::string_view(owned_->narrow) : std::string_view();
  }
  // The storage of each mode, for the loops that build a line in place; a
  // shared text takes its own copy first. An owned text's characters come
  // from the general allocator, not the shared text blocks: a line is built
  // owned and freed as soon as the list's store has its characters, and a
  // small text of another row allocated beside it would keep its block,
  // and so every line's copy, alive.
  using WideUnits = std::u16string;
  using NarrowUnits = std::string;
  WideUnits& EditWide() { return Owned().wide; }
  NarrowUnits& EditNarrow() { return Owned().narrow; }
  // Bytes of its own beyond the object: owned characters, none when shared.
  std::size_t OwnBytes() const;
  friend bool operator==(const TConcordText& a, const TConcordText& b) {
    return a.unicode_ == b.unicode_ && a.Wide() == b.Wide() && a.Narrow() == b.Narrow();
  }

 private:
  struct TOwnedUnits {
    WideUnits wide;
    NarrowUnits narrow;
  };
  void Unshare();
  // The text's own characters, made (from the shared ones) when missing.
  TOwnedUnits& Owned();

  bool unicode_ = true;
  std::int32_t shared_length_ = 0;
  const void* shared_at_ = nullptr;
  std::shared_ptr<const void> keeper_;
  std::unique_ptr<TOwnedUnits> owned_;
};

struct TConcordEntryRec : TConcordEntryRecBase {
  TSortInfoRecList other_context_words;
  TTagPositionsList tag_positions_in_line;
  TSortInfoRecList other_left_collocs;
  TSortInfoRecList other_right_collocs;
  TConcordText tag_context;
  TConcordText conc_line;

  // The base record alone.
  const TConcordEntryRecBase& Base() const { return *this; }
  TConcordEntryRecBase& Base() { return *this; }
  friend bool operator==(const TConcordEntryRec&, const TConcordEntryRec&) = default;
};

// A line's hit length as a node's length holds it (0..32,767): a damaged
// file's line may claim any int32.
inline std::int16_t NodeLengthOfHit(std::int32_t hit_characters) {
  return static_cast<std::int16_t>(std::clamp(hit_characters, 0, 32767));
}

// The old record's first 224 bytes are the current record, unchanged.
TConcordEntryRecBase ConvertOldConcordRecord(const std::uint8_t* old);

// The record of a position: 45..55 from the fixed records, below 45 from the
// left list (index 44 - position), above 55 from the right list (index
// position - 56); all zero where the list is shorter.
TSortInfoRec SortInfoAtPosition(const TConcordEntryRec& line, std::int32_t position);
// From 50 outwards while the next position has a word and (unless stop_level
// is 0) a barrier below stop_level, not past limit; the position reached.
std::int32_t ContextExtent(bool to_the_right, std::int32_t limit, Byte stop_level, const TConcordEntryRec& line);

// A chosen collocate highlighted in a line: how many positions match (-1 not
// yet counted) and which.
struct THighlightNumAndPos {
  std::int32_t Highlight_number = -1;
  std::bitset<104> Highlight_span_pos_set;
};

// What showing a line finds out about it: the highlighted collocates and
// whether the line's sentence was found whole.
struct TConcordLineMarks {
  THighlightNumAndPos highlight;
  bool found_both_ends_of_sentence = false;
};

class TConcordanceEntry : public TCVBaseListObject {
 public:
  TConcordanceEntry(TCVBaseDataClass* AParent, bool using_Unicode);
  // The entry takes the record d, its parts included.
  TConcordanceEntry(TCVBaseDataClass* AParent, TConcordEntryRec d, bool using_Unicode);

  // The highlight counted for the line; not counted (-1, no positions)
  // until SetHighlight.
  const THighlightNumAndPos& Highlight() const;
  void SetHighlight(const THighlightNumAndPos& highlight);
  void ClearHighlight();
  bool FoundBothEndsOfSentence() const { return marks_ && marks_->found_both_ends_of_sentence; }
  void SetFoundBothEndsOfSentence(bool found);

  TCVBaseListObject* ResetData() override;
  void ConvertToUnicode(std::uint16_t cp) override;
  bool Duplicates(TCVBaseListObject* Another, bool using_Unicode) override;
  Single GetAValueAsSingle(std::int32_t rownum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, WideView Value, bool use_Unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;
  std::int32_t ThisListsConcordanceMidpoint() override { return fData.midpoint; }
  std::int32_t WordLength(bool) override { return fData.conc_line.Length(); }
  WideString MainWordOnly(bool) override;

  // numchars characters of the line from the character whose number,
  // counting from 1, is midpoint - numchars div 2 (at least 1).
  WideString ConcordanceCharactersAroundMidpoint(std::int32_t numchars) const;

  TConcordEntryRec fData;

  // Lines come from a pool of large blocks (platform/fixed_pool.h), as
  // their texts do from the shared text blocks: a concordance holds up to
  // hundreds of thousands. Derived classes of another size use the general
  // allocator.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p, std::size_t bytes) noexcept;

 private:
  std::uint16_t CodePage() const { return Parent ? Parent->Codepage : 0; }
  bool ReadParts(TStream& Stream, std::int32_t version);
  // Frees marks that hold nothing (as good as none).
  void DropEmptyMarks();
  // Made when something is first marked: of a concordance's up to millions
  // of lines few are ever shown, and the marks inline cost 32 bytes a line.
  // Null reads as nothing marked.
  std::unique_ptr<TConcordLineMarks> marks_;
};

}  // namespace cv7
