// Concordance line assembly: when the search reports a hit, a fixed number of
// characters around it is cut out of the text buffer together with the
// buffer's character kinds, cleaned into a display line, and the words
// around the hit are located (start, length and the boundary that follows
// each). The same steps rebuild a stored line at a greater width.
//
// Character kinds are the 16-bit values the text pipeline keeps for every
// buffer character: the character-type flags (0x0004 digit, 0x0008 space,
// 0x0010 punctuation, 0x0020 control, 0x0040 blank, 0x0100 letter, 0x0200
// defined), 0x0800 for a character allowed inside words or marked by the tag
// handler, 0x8800 + code on the first character of a boundary marker
// (0x0F end of sentence, 0x11 paragraph, 0x13 heading, 0x15 section); exactly
// 0x0800 marks a character of an unwanted tag, 0x0800 + n one of tag-file tag
// n; 0x0400 is given here to unwanted-tag characters inside the hit; 0 ends
// the text.
//
// A letter of a word has no 0x8000 and is exactly 0x0200 or has 0x0100 or
// 0x0004. A 0x0800 character continues the run it stands in. Markers and all
// other characters belong to the gaps between words; a gap's boundary level is
// the highest of 1 per punctuation character and 2..5 per end-of-sentence,
// paragraph, heading or section marker.
//
// TConcordLineAssembler owns the working arrays (the line's kinds, W + 2
// entries, and the 102 position slots, 50 the node) and is made once per
// search: the loops run once per hit, in place, and allocate nothing but
// the line they hand out.
//
// Limits: the width is clamped to 1..32767 and the horizons to 0..50, so the
// walks never leave the 102 slots.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "concordance/concord_entry.h"
#include "concordance/concord_tagging.h"

namespace cv7 {

struct TextTagRec;

inline constexpr std::uint16_t kKindDigit = 0x0004;
inline constexpr std::uint16_t kKindSpace = 0x0008;
inline constexpr std::uint16_t kKindPunct = 0x0010;
inline constexpr std::uint16_t kKindControl = 0x0020;
inline constexpr std::uint16_t kKindBlank = 0x0040;
inline constexpr std::uint16_t kKindLetter = 0x0100;
inline constexpr std::uint16_t kKindDefined = 0x0200;
inline constexpr std::uint16_t kKindKeptInHit = 0x0400;
inline constexpr std::uint16_t kKindWordOrTag = 0x0800;
inline constexpr std::uint16_t kKindMarker = 0x8000;
inline constexpr std::uint16_t kKindMarkerFirst = 0x8800;
inline constexpr std::int32_t kMaxLineWidth = 32767;
inline constexpr std::int32_t kMaxSpanHorizon = kMaxHorizon;

// The boundary level a gap character adds (0..5).
Tcollocates_stop_at_type GapLevelOfKind(std::uint16_t kind);
inline bool IsWordLetterKind(std::uint16_t kind) {
  return (kind & kKindMarker) == 0 && (kind == kKindDefined || (kind & (kKindLetter | kKindDigit)) != 0);
}

// The text buffer a hit was found in: its characters (UTF-16 units, or bytes
// of a single-byte code page) and their kinds, length entries each.
struct TConcordBuffer {
  const void* text = nullptr;
  const std::uint16_t* kinds = nullptr;
  std::int32_t length = 0;
  bool unicode = true;
};

// What the line assembly takes of the search engine's hit report: the hit's
// first character (index into the buffer) and its length in characters.
struct TConcordHit {
  std::int32_t index = 0;
  std::int32_t length = 0;
};

struct TBuiltConcordLine {
  TConcordText line;
  std::int32_t left_padding = 0;  // characters missing before the text's start
  std::int32_t midpoint = 0;      // index of the hit's first character in line
  std::int32_t spaces_in_hit = 0; // blanks inside the hit beyond the search word's own
  std::int32_t cut_start = 0;     // the buffer index of the line's first character before cleaning
};

class TConcordLineAssembler {
 public:
  // width: the line width in characters (clamped to 1..32767).
  explicit TConcordLineAssembler(std::int32_t width);

  std::int32_t Width() const { return width_; }
  // Unwanted tags are marked in the buffers (the text settings ask for tags
  // to be ignored): they are hidden outside the hit.
  bool marking_ignore_tags = false;

  // Cuts, copies and cleans one line around the hit; the line's kinds stay in
  // Kinds() for the steps below.
  TBuiltConcordLine BuildConcordanceLine(std::int32_t spaces_in_search_word, const TConcordBuffer& buffer,
                                         const TConcordHit& hit);
  // Fills the 102 slots from the cleaned line's kinds. The horizons are
  // clamped to 0..50 (lower position 50 - left, upper 50 + right).
  void ComputeWordPositions(std::int32_t midpoint, std::int32_t extra_spaces, std::int32_t left_horizon,
                            std::int32_t right_horizon, std::int32_t hit_length, bool sw_has_tags);
  // Positions 45..55 into the fixed records, those below into the left list
  // (44 first) and those above into the right list (56 first), as far as the
  // horizons of the last ComputeWordPositions reach.
  void StoreSortPositions(TConcordEntryRec& line) const;
  // The tags inside the line, with their colours (tag-file tags take theirs
  // from tags; others the default colours). True when a tag-file tag's
  // colours were used.
  bool TagPositionsFromKinds(TTagPositionsList& list, const std::vector<TextTagRec>* tags,
                             std::array<std::int32_t, 2> default_colours) const;

  const std::vector<std::uint16_t>& Kinds() const { return kinds_; }
  const std::array<TSortInfoRec, kSpanSlots>& Slots() const { return slots_; }

  // Whether the positions of the last ComputeWordPositions, up to its
  // horizons, hold exactly what a line of any greater width cut around the
  // same hit holds (words, lengths, boundaries and starts from the
  // midpoint): the leftmost word and the character before it lie where the
  // cleaned line no longer depends on what came before its cut (from its
  // first character that is not a folded space on), or the line starts
  // where the text does; and the rightmost word is closed by the start of
  // the word after it inside the line.
  bool WordsWhollyInside() const;

 private:
  void WalkLeft(std::int32_t midpoint, bool sw_has_tags);
  void WalkRight(std::int32_t midpoint, std::int32_t node_end, std::int32_t hit_length);

  std::int32_t width_;
  std::vector<std::uint16_t> kinds_;  // width + 2 entries
  std::array<TSortInfoRec, kSpanSlots> slots_{};
  std::int32_t lower_ = kNodeSpan;
  std::int32_t upper_ = kNodeSpan;
  // What WordsWhollyInside reads: the last line's cut began at the text's
  // first character; its first character that is not a space; the
  // character before the leftmost word (-1: the walk left the line first);
  // the walk right closed the rightmost word.
  bool cut_at_text_start_ = false;
  std::int32_t first_solid_ = 0;
  std::int32_t left_word_stop_ = -1;
  bool right_closed_ = false;
};

// The in-place loops, for either character type (char16_t or char). They
// are exposed for their tests.
//
// Copies n characters and kinds.
template <class CharT>
void CopyLineAndKinds(const CharT* text, const std::uint16_t* kinds, std::int32_t n, CharT* line,
                      std::uint16_t* line_kinds);
// Runs of kind exactly 0x0800 outside [hit_start, hit_end) become character
// 1; inside they stay and their kinds become 0x0400. The run directly left
// of the hit counts as inside.
template <class CharT>
void HideUnwantedTagsInLine(CharT* line, std::uint16_t* kinds, std::int32_t n, std::int32_t hit_start,
                            std::int32_t hit_end);
// Cleans the first n characters in place (see the source); answers the output
// index of the hit's first character and counts the blanks inside the hit.
template <class CharT>
std::int32_t CompactConcordanceLine(CharT* line, std::uint16_t* kinds, std::int32_t n, std::int32_t kinds_end,
                                    std::int32_t hit_start, std::int32_t hit_end, std::int32_t& spaces_in_hit);

}  // namespace cv7
