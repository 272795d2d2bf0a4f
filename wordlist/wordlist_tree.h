// The tokeniser and the word-counting tree of the word list.
//
// TWordlistBufferProcessor receives each pre-processed chunk of a text from
// the buffer pipeline and hands its characters and character kinds to
// TWordlistTree::Processed_Buffer, which cuts tokens, applies the length,
// number, stop-list and tag rules, keeps the per-text statistics and counts
// every accepted token. When the computation ends, Traverse hands every word
// type that passes the frequency and text-count filters to the holder's row
// sink, in key order.
//
// Storage. The "tree" is a hash table keyed on the word's code units plus
// its prefix (tag) and suffix, with one sort when it is walked. The walk
// order is the binary code-unit order of (word, prefix, suffix), compared
// field after field, which is the order an ordered tree over those keys
// would give. Looking a token up uses a view of the text buffer: nothing is
// allocated for a word already counted; a new word type appends its texts
// to one shared key store.
//
// Text mode. A tree starts single-byte (using_Unicode -1, then 0) and keeps
// the words' bytes as code units of 0..255, so single-byte words compare as
// unsigned bytes. When a text turns out to be UTF-16, ConvertToUnicode turns
// every stored key into UTF-16 from the code page of the text locale.
//
// One text at a time. BeginText marks the tree as it stands; a text that
// fails part-way (a chunk that cannot be read, a failed allocation) is taken
// back whole by UndoText, so no text is ever half counted. Word types the
// text made are the records past the mark (cut off); a type seen before it
// has its line (and the division counts the text may reach) kept aside the
// first time the text meets it, which is once a type a text, never a token.
//
// Seeds. Seed_Tree inserts the 19 seed keys (word, prefix and suffix all set
// to the key, frequency 0). They take part in Counter() like any record,
// are left out of the type counts, and never become rows.
//
// Character kinds read here (one per buffer character):
//   C1_DIGIT, C1_PUNCT, C1_ALPHA, C1_DEFINED  the platform's classes;
//   exactly C1_DEFINED                        an allowed middle character:
//                                             continues a word, counts in
//                                             its length, never begins one;
//   exactly 0x0800                            blanked out (the word's text
//                                             ends at the first one);
//   0x0800 + other bits, below 0x8000         a tag character: joins the
//                                             token, outside the word length;
//   0x8800 + m, m 14..21                      a text marker (sentence,
//                                             paragraph, heading, section
//                                             start/end); 0x8800 alone: a
//                                             further character of a marker.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "suite/general/text_stats_rec.h"
#include "suite/settings/settings_records.h"
#include "text_input/file_buf_handler.h"
#include "text_input/work_derived.h"
#include "wordlist/user_word_filter.h"

namespace cv7 {

class TTextTagHandler;
struct TWordlistToken;  // a token found by the tokeniser's scan (wordlist_tokeniser.cpp)

// The tree's internal helpers are called only from inside this library:
// giving them hidden visibility makes those calls direct (and inlinable)
// instead of going through the dynamic linker's tables.
#if defined(__GNUC__) && !defined(_WIN32)
#define CV7_WORDLIST_LOCAL __attribute__((visibility("hidden")))
#else
#define CV7_WORDLIST_LOCAL
#endif
// For the helpers that only ask for memory ahead of its use: a function
// whose only effect is a prefetch counts as free of side effects to the
// compiler, which drops a call of it that is not inlined (and with it the
// prefetch). Inlined into the caller, the prefetch stays.
#if defined(__GNUC__)
#define CV7_WORDLIST_PREFETCHER [[gnu::always_inline]]
#else
#define CV7_WORDLIST_PREFETCHER
#endif

// --- character kinds -------------------------------------------------------------
inline constexpr Word kWLKindTagBit = 0x0800;        // tag character (with other bits)
inline constexpr Word kWLKindBlanked = 0x0800;       // exactly: blanked out
inline constexpr Word kWLKindMarkerBit = 0x8000;     // a text marker
inline constexpr Word kWLKindMarkerFurther = 0x8800; // exactly: further marker character
inline constexpr Word kWLMarkerCodeMask = 0x07FF;

// Text marker codes.
enum : int {
  kMarkSentenceStart = 14,
  kMarkSentenceEnd = 15,
  kMarkParagraphStart = 16,
  kMarkParagraphEnd = 17,
  kMarkHeadingStart = 18,
  kMarkHeadingEnd = 19,
  kMarkSectionStart = 20,
  kMarkSectionEnd = 21,
};

// Units of AddUnitLength.
enum TTextUnit : int { unit_sentence = 1, unit_paragraph = 2, unit_heading = 3, unit_section = 4 };

// Boundary flags handed to an index with each token.
enum : std::int32_t { kBoundaryPunctuation = 1, kBoundarySentenceEnd = 2, kBoundaryLargerUnitEnd = 4 };

// The word-list tag treatment that makes the tag itself the word.
inline constexpr std::uint8_t kTagTreatmentTagIsWord = 3;
inline constexpr std::int32_t kNoDivision = 255;
inline constexpr std::int32_t kMaxWordLengthCounted = 50;

// Per-text counters (zeroed by the holder at the start of every text).
struct TWLTree_rec {
  std::uint8_t division_num = 255;                // division of the token being counted; 255 none
  std::int32_t this_files_entries = 0;            // word types of the current text
  std::int32_t valid_type_token_ratio_types = 0;  // word types of the current type/token chunk
  std::int32_t file_number = 0;                   // 1-based number of the current text
  std::int32_t old_run_ws_atFileStart = 0;
  std::int32_t run_ws_atTokenStart = 0;   // running words when the current chunk began
  std::int32_t token_counter = 0;         // tokens of the current chunk
  std::int32_t numbers_removed_count = 0; // tokens of the text replaced by "#"
  // [0] words of the text so far; [1]..[4] the value of [0] at the last
  // sentence, paragraph, heading and section boundary.
  std::array<std::int32_t, 5> wd_contagems{};
};

// Counts of the markers 14..21 in the current buffer.
using TTagsFoundArray = std::array<std::int32_t, 8>;

// A row handed to the sink by the walk. The views are valid during the call
// only. In UTF-16 mode w, prefix and suffix hold the texts; in single-byte
// mode w_a, prefix_a and suffix_a hold them as bytes of the text code page.
struct TWordlistTreeRow {
  bool is_unicode = false;
  WideView w, prefix, suffix;
  std::string_view w_a, prefix_a, suffix_a;
  std::int32_t f = 0;
  std::int32_t n_files = 0;
  float dispersion = 0;
};

// Where the walk puts its rows: the holder's word list.
class IWordlistRowSink {
 public:
  virtual ~IWordlistRowSink() = default;
  virtual void AddRow(const TWordlistTreeRow& row) = 0;
  // The user filter renamed a word: when the list already holds a row with
  // that word (the word only, in the row's text mode), its frequency grows
  // by f and the answer is true; otherwise false (the walk then adds a row).
  virtual bool AddToExistingRow(const TWordlistTreeRow& renamed, std::int32_t f) = 0;
  // Lowest frequency lowered to f, highest raised to f.
  virtual void UpdateCloudExtremes(std::int32_t f) = 0;
};

// A token handed to a word-list index instead of the tree. Texts are in the
// tree's units (UTF-16 when is_unicode, else byte values 0..255); they are
// valid during the call only.
struct TIndexTokenArgs {
  bool is_unicode = false;
  WideView text;
  WideView tag;
  std::int32_t word_length = 0;
  std::int32_t defined_tag_chars = 0;
  std::int32_t text_number = 0;
  std::int64_t byte_position = 0;
  std::int32_t running_words = 0;
  std::int32_t this_files_entries = 0;
  std::int32_t boundary_flags = 0;
};

// A token bound for a word-list index kept for later (a text read on a
// worker): the number of its word form in its text, its boundary flags, and
// where it is.
struct TIndexTokenRec {
  static constexpr std::uint32_t kFormBits = 29;
  static constexpr std::uint32_t kMostForms = std::uint32_t{1} << kFormBits;
  static constexpr std::uint32_t kFormMask = kMostForms - 1;
  // Bits 0-28: the form's number; bits 29-31: the boundary flags.
  std::uint32_t form_and_flags = 0;
  std::int32_t running_words = 0;   // counted from 0 at the text's start
  std::uint32_t byte_position = 0;  // in the text
};

// What the tree needs of its holder (the word-list holder implements it).
class IWordlistTreeHost {
 public:
  virtual ~IWordlistTreeHost() = default;
  // The holder's running-word count (tokens counted so far).
  virtual std::int32_t& RunningWords() = 0;
  virtual const wordlist_settings_rec& WordlistSettings() const = 0;
  virtual const textsett_rec32& TextSettings() const = 0;
  // The tool whose stop list is read (0: word list).
  virtual Byte ToolNumber() const { return 0; }
  virtual bool UsingStopList() const { return false; }
  // The standardised type/token basis of the statistics list.
  virtual std::int32_t StatsTypeTokenBasis() const = 0;
  // The results holder handed to the buffer pipeline (may be null).
  virtual TCorvantisholder* CorvantisHolder() { return nullptr; }
  // The file-handled event of the buffer pipeline.
  virtual void UpdateAllFileHandledInfo(const TFileHandledRec& /*info*/, bool /*first_file*/) {}
  // Tells the word list, the index word list and an index the text mode.
  virtual void SetTextMode(bool /*is_unicode*/) {}
  // The walk's destination.
  virtual IWordlistRowSink& RowSink() = 0;
  // --- word-list index ---
  virtual bool HasIndexHandler() const { return false; }
  // False when the token could not be written: the run has failed, and the
  // tree hands the index no further tokens.
  virtual bool IndexHandleAWord(std::int32_t& /*valid_type_token_ratio_types*/, const TIndexTokenArgs& /*token*/) {
    return true;
  }
  virtual void IndexConvertToUnicode() {}
};

// The hash of word-type keys, shared by the tree's inline hot paths.
namespace wordlist_hash {

inline constexpr std::uint64_t kHashSeed = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kHashMul = 0x9e3779b97f4a7c15ULL;

// Spreads the state over every bit: the table place is taken from the
// middle bits and the check value from the low ones.
inline std::uint64_t FinalMix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 29);
}

inline std::uint64_t HashStep(std::uint64_t h, std::uint64_t v) { return std::rotl((h ^ v) * kHashMul, 29); }

// Four code units as one 64-bit value, the first in the low 16 bits. A
// byte stands for the code unit of the same value, so a single-byte word
// and its widened units give the same values.
inline std::uint64_t Pack4(const char16_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 32) |
           (std::uint64_t{p[3]} << 48);
  }
}

inline std::uint64_t Pack4(const std::uint8_t* p) {
  std::uint64_t v = std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 8) | (std::uint64_t{p[2]} << 16) |
                    (std::uint64_t{p[3]} << 24);
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
  return v;
}

// Hashes a field four code units at a time.
template <typename U>
inline std::uint64_t HashUnits(std::uint64_t h, const U* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) h = HashStep(h, Pack4(p + i));
  if (i < n) {
    std::uint64_t v = 0;
    for (unsigned shift = 0; i < n; ++i, shift += 16) v |= std::uint64_t{static_cast<char16_t>(p[i])} << shift;
    h = HashStep(h, v);
  }
  // The length closes the field, so ("ab", "c") and ("a", "bc") differ.
  return HashStep(h, 0x10000u + n);
}

// A word of at most eight code units as two values of four units each (as
// Pack4 takes them), the units past its end zero. Two short words are the
// same exactly when their lengths and both values are.
inline constexpr std::size_t kShortWordUnits = 8;
struct ShortWord {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};

template <typename U>
inline ShortWord PackShort(const U* p, std::size_t n) {
  ShortWord s;
  for (std::size_t i = 0; i < n && i < 4; ++i) s.lo |= std::uint64_t{static_cast<char16_t>(p[i])} << (16 * i);
  for (std::size_t i = 4; i < n; ++i) s.hi |= std::uint64_t{static_cast<char16_t>(p[i])} << (16 * (i - 4));
  return s;
}

// PackShort of the n (1..8) units at buf + from, reading whole 8-unit groups
// when the buffer (buffer_length units) holds them.
inline ShortWord PackShortInBuffer(const std::uint8_t* buf, std::size_t from, std::size_t n,
                                   std::size_t buffer_length) {
  if (from + 8 > buffer_length) return PackShort(buf + from, n);
  std::uint64_t eight;
  std::memcpy(&eight, buf + from, sizeof eight);
  if constexpr (std::endian::native != std::endian::little) eight = __builtin_bswap64(eight);
  eight &= ~std::uint64_t{0} >> (64 - 8 * n);
  auto widen = [](std::uint64_t v) {
    v &= 0xFFFFFFFFULL;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
    return (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
  };
  return {widen(eight), widen(eight >> 32)};
}

inline ShortWord PackShortInBuffer(const char16_t* buf, std::size_t from, std::size_t n, std::size_t buffer_length) {
  if (from + 8 > buffer_length || std::endian::native != std::endian::little) return PackShort(buf + from, n);
  ShortWord s;
  std::memcpy(&s.lo, buf + from, sizeof s.lo);
  std::memcpy(&s.hi, buf + from + 4, sizeof s.hi);
  if (n < 4) {
    s.lo &= (std::uint64_t{1} << (16 * n)) - 1;
    s.hi = 0;
  } else if (n < 8) {
    s.hi &= (std::uint64_t{1} << (16 * (n - 4))) - 1;
  }
  return s;
}

// HashUnits(kHashSeed, ...) of a short word of n (1..8) units, from its
// packed form.
inline std::uint64_t HashShort(const ShortWord& s, std::size_t n) {
  // Both ways are computed and one is kept: short and long words alternate
  // unpredictably, so a branch would often be mispredicted.
  const std::uint64_t one = HashStep(kHashSeed, s.lo);
  const std::uint64_t two = HashStep(one, s.hi);
  const std::uint64_t keep_two = std::uint64_t{0} - static_cast<std::uint64_t>(n > 4);
  return HashStep((two & keep_two) | (one & ~keep_two), 0x10000u + n);
}

// The byte packing of a word of up to kShortWordBytes bytes, a byte a
// lane: lo holds bytes 0..7 (the first in the low 8 bits), hi bytes 8..15,
// the lanes past the word's end zero. A tree of single-byte texts keeps
// its short words so in its records (see kPackedWordBytes), up to about
// twice the length of the 16-bit packing.
inline constexpr std::size_t kShortWordBytes = 16;

// The byte packing of the n (at most kShortWordBytes) units at p, each
// taken as the byte of its value.
template <typename U>
inline ShortWord PackShortBytes(const U* p, std::size_t n) {
  ShortWord s;
  for (std::size_t i = 0; i < n && i < 8; ++i) s.lo |= std::uint64_t{static_cast<std::uint8_t>(p[i])} << (8 * i);
  for (std::size_t i = 8; i < n; ++i) s.hi |= std::uint64_t{static_cast<std::uint8_t>(p[i])} << (8 * (i - 8));
  return s;
}

// PackShortBytes of the n (1..16) bytes at buf + from, reading whole
// 16-byte groups when the buffer (buffer_length bytes) holds them.
inline ShortWord PackShortBytesInBuffer(const std::uint8_t* buf, std::size_t from, std::size_t n,
                                        std::size_t buffer_length) {
  if (from + kShortWordBytes > buffer_length || std::endian::native != std::endian::little)
    return PackShortBytes(buf + from, n);
  ShortWord s;
  std::memcpy(&s.lo, buf + from, sizeof s.lo);
  std::memcpy(&s.hi, buf + from + 8, sizeof s.hi);
  if (n < 8) {
    s.lo &= (std::uint64_t{1} << (8 * n)) - 1;
    s.hi = 0;
  } else if (n < 16) {
    s.hi &= (std::uint64_t{1} << (8 * (n - 8))) - 1;
  }
  return s;
}

// HashUnits(kHashSeed, ...) of a word of n (1..16) bytes from its byte
// packing: each group of four bytes widened as Pack4 widens them.
inline std::uint64_t HashShortBytes(const ShortWord& s, std::size_t n) {
  auto widen = [](std::uint64_t v) {
    v &= 0xFFFFFFFFULL;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
    return (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
  };
  // Within each half both groups are hashed and one state kept, without a
  // branch (lengths up to 4 and 5 to 8 alternate without a pattern). The
  // second half is hashed only for words past 8 bytes: in most texts they
  // are few, so that branch is rarely mispredicted, and the usual word
  // waits on two steps, not four.
  const std::uint64_t one = HashStep(kHashSeed, widen(s.lo));
  const std::uint64_t two = HashStep(one, widen(s.lo >> 32));
  auto pick = [](bool second, std::uint64_t first_state, std::uint64_t second_state) {
    const std::uint64_t keep_second = std::uint64_t{0} - static_cast<std::uint64_t>(second);
    return (second_state & keep_second) | (first_state & ~keep_second);
  };
  if (n <= 8) return HashStep(pick(n > 4, one, two), 0x10000u + n);
  const std::uint64_t three = HashStep(two, widen(s.hi));
  const std::uint64_t four = HashStep(three, widen(s.hi >> 32));
  return HashStep(pick(n > 12, three, four), 0x10000u + n);
}

template <typename U>
inline bool SameWord(const char16_t* stored, const U* w, std::size_t n) {
  if constexpr (sizeof(U) == sizeof(char16_t)) {
    return n == 0 || std::memcmp(stored, w, n * sizeof(char16_t)) == 0;
  } else {
    for (std::size_t i = 0; i < n; ++i)
      if (stored[i] != w[i]) return false;
    return true;
  }
}

// The longest word a record keeps packed beside its length (see
// Wordlist_tree_rec::units): in a single-byte tree 15 bytes, a byte a
// lane, in a UTF-16 tree 7 units; the last lane holds the length. For
// buffers of unit type U (single-byte buffers reach byte trees only on the
// paths that use it, UTF-16 buffers UTF-16 trees only).
inline constexpr std::size_t kPackedWordBytes = kShortWordBytes - 1;
inline constexpr std::size_t kPackedWordUnits = kShortWordUnits - 1;
template <typename U>
inline constexpr std::size_t kPackedUnitsOf = sizeof(U) == 1 ? kPackedWordBytes : kPackedWordUnits;

// A short word's packing (as PackShortBytes or PackShort give it) with its
// length (1..15 or 1..7) in the last lane: two such values are equal
// exactly when the words are. A word of no length never matches one.
inline ShortWord WithLength(ShortWord s, std::size_t n, bool byte_lanes) {
  s.hi |= static_cast<std::uint64_t>(n) << (byte_lanes ? 56 : 48);
  return s;
}

}  // namespace wordlist_hash

// What counting a token of one word type reads and writes. A word without
// prefix and suffix, when it is short, is kept packed with its length (in
// a UTF-16 tree of at most kPackedWordUnits units as PackShort packs it, in
// a single-byte tree of at most kPackedWordBytes as PackShortBytes does;
// zero otherwise): a token of such a word is told apart from this type by
// these 16 bytes alone. Where its texts lie is in the type's
// TWordlistTypeKey.
struct Wordlist_tree_rec {
  wordlist_hash::ShortWord units;
  std::uint32_t file_number = 0;  // 1-based number of the last text it occurred in
  std::uint32_t run_w = 0;        // running words at its last occurrence
  std::int32_t n_files = 0;
  std::int32_t f = 0;
};
static_assert(sizeof(Wordlist_tree_rec) == 32);

// Up to this many dispersion divisions are counted beside the record, in
// its cache line: a token's counting then reads and writes that line
// alone. More divisions go to the tree's division store.
inline constexpr std::int32_t kInlineDivisions = 8;

// A word type's record and its division counts: one cache line.
struct alignas(64) TWordlistTypeLine {
  Wordlist_tree_rec rec;
  std::array<std::int32_t, kInlineDivisions> divisions{};
};
static_assert(sizeof(TWordlistTypeLine) == 64);

// Where a word type's texts lie in the tree's key store (word, then prefix,
// then suffix) and its hash: read when a table grows, when a long or
// affixed word is compared, and by the walk.
struct TWordlistTypeKey {
  std::size_t key = 0;
  std::uint64_t hash = 0;
  std::uint32_t w_len = 0;
  std::uint32_t prefix_len = 0;
  std::uint32_t suffix_len = 0;
  bool seed = false;
};
static_assert(sizeof(TWordlistTypeKey) == 32);

// Tests only: the n-th word type (seeds apart) placed from now on (1: the next) fails
// part-way through its placing, as a failed allocation would (std::bad_alloc);
// 0: none fails. Process-wide.
void FailWordTypePlacingForTests(std::int64_t n);

// --- the parent: statistics, text mode, storage ---------------------------------------
class TWordlistParentTree {
 public:
  // The overall record is copied with its type/token chunk count set to 0;
  // the per-text record starts zeroed.
  TWordlistParentTree(IWordlistTreeHost& holder, const TOne_text_stats_rec& overall_stats);
  virtual ~TWordlistParentTree();
  TWordlistParentTree(const TWordlistParentTree&) = delete;
  TWordlistParentTree& operator=(const TWordlistParentTree&) = delete;

  virtual void SetUnicode(bool value);
  bool IsUnicode() const { return using_Unicode == 1; }

  // --- storage ---
  // Every record, seeds included.
  std::int32_t Counter() const { return static_cast<std::int32_t>(nodes_.size()); }
  std::int32_t SeedCount() const { return seed_count_; }
  // Word types: records without the seeds.
  std::int32_t TypesCount() const { return Counter() - seed_count_; }
  // Empties the tree and gives its memory back (it stays usable and must be
  // seeded again if wanted).
  void Clear();
  // Empties the tree but keeps its memory, for the next text counted on
  // its own: its pages are not given back and faulted in again.
  void ClearKeepingMemory();
  // Gives back the look-up table, the largest of the tree's tables, for a
  // walk that ends the tree's use (the records, their texts and division
  // counts stay). The next look-up (counting, Find, seeding) makes it again.
  void DropLookups();
  // Inserts the 19 seed keys in the current text mode.
  void Seed_Tree();
  void Seed_TreeA();
  void Seed_TreeW();
  // The record of a word type, or null (texts in the tree's own units:
  // UTF-16, or byte values in single-byte mode).
  const Wordlist_tree_rec* Find(WideView w, WideView prefix = {}, WideView suffix = {}) const;
  WideView W(const Wordlist_tree_rec& rec) const;
  WideView Prefix(const Wordlist_tree_rec& rec) const;
  WideView Suffix(const Wordlist_tree_rec& rec) const;
  std::span<const std::int32_t> DivisionFreqs(const Wordlist_tree_rec& rec) const;
  std::int32_t Divisions() const { return divisions_; }
  // The records in walk order (seeds included).
  std::vector<const Wordlist_tree_rec*> InOrder() const;
  // The same order as record indexes, each beside the first units of its
  // word (what the sort compared first).
  struct TWalkEntry {
    std::uint64_t lead;
    std::uint32_t index;
  };
  // Large-array memory: a large vocabulary's order is tens of megabytes,
  // and a smaller one's fresh pages are committed together, not a fault
  // every 4 KiB.
  using TWalkOrder = std::vector<TWalkEntry, TLargeArrayAllocator<TWalkEntry, false, true>>;
  TWalkOrder WalkOrder() const;

  // --- statistics ---
  // Closes a standardised type/token chunk on both statistics records.
  void CloseTypeTokenChunk();
  // Adds a unit of `words` words (nothing when words <= 0) to both records.
  void AddUnitLength(std::int32_t words, TTextUnit unit);
  // A step of the overall record's running means: a closed type/token chunk
  // (unit 0, value its types) or a unit of `value` words. A tree that counts
  // one text on its own keeps its steps (keep_overall_steps), so that the
  // run's tree can take them in the same order: the means are rounded at
  // every step, so only the same steps in the same order give the same bits.
  struct TOverallStep {
    std::int32_t unit = 0;
    std::int32_t value = 0;
  };
  bool keep_overall_steps = false;
  std::vector<TOverallStep> overall_steps;
  // The step, taken by the overall record alone.
  void TakeOverallStep(const TOverallStep& step);
  // A text counted on its own whose tokens went to an index elsewhere
  // closed its type/token chunks without their types (an index tells a
  // new type only once it has all the texts before): `closed` gives them in
  // order (missing ones 0) and `open` the types of the chunk left open. The
  // text's steps and statistics then hold what counting into the run's
  // index would have given them.
  void SetChunkTypes(std::span<const std::int32_t> closed, std::int32_t open);

  TOne_text_stats_rec fOverall_Stats;
  TOne_text_stats_rec ftemp_stats;
  std::uint32_t temp_codepage = 0;
  std::int32_t using_Unicode = -1;  // -1 not yet set, 0 single-byte, 1 UTF-16
  IWordlistTreeHost& WLH;
  bool fcontinuous_stoplist_processing = false;
  bool wordlist_is_case_sensitive = false;
  bool canUserFilter = false;
  std::uint32_t fLCID = 0;
  TWLTree_rec Clearables;
  TTagsFoundArray Arr_OfTextMarkersFound{};
  bool has_affixes = false;
  // An index refused a token (a failed write): the run has failed.
  bool IndexFailed() const { return index_failed_; }
  void SetIndexFailed() { index_failed_ = true; }

 protected:
  bool index_failed_ = false;
  // Makes the look-up table again after DropLookups.
  void EnsureLookups() const {
    if (slots_.empty()) RebuildLookups();
  }
  void RebuildLookups() const;
  CV7_WORDLIST_LOCAL static std::uint64_t HashKey(std::span<const char16_t> w, std::span<const char16_t> prefix,
                               std::span<const char16_t> suffix);
  // Index of the record with this key, or -1 (the key's units are already
  // in the tree's units).
  CV7_WORDLIST_LOCAL std::int64_t Lookup(std::uint64_t hash, std::span<const char16_t> w, std::span<const char16_t> prefix,
                      std::span<const char16_t> suffix) const;
  // Appends a record (its key must not be present) and answers its index.
  CV7_WORDLIST_LOCAL std::size_t Insert(std::uint64_t hash, std::span<const char16_t> w, std::span<const char16_t> prefix,
                     std::span<const char16_t> suffix, bool seed);
  // The division counts of the record at `index`: beside it in its line,
  // or in the division store when there are more than kInlineDivisions.
  std::int32_t* DivisionsAt(std::size_t index) {
    return divisions_ <= kInlineDivisions ? nodes_[index].divisions.data()
                                          : division_store_.data() + index * static_cast<std::size_t>(divisions_);
  }
  const std::int32_t* DivisionsAt(std::size_t index) const {
    return const_cast<TWordlistParentTree*>(this)->DivisionsAt(index);
  }
  std::span<std::int32_t> DivisionFreqsOf(std::size_t index) {
    return {DivisionsAt(index), static_cast<std::size_t>(divisions_)};
  }
  // The index of a record of this tree.
  std::size_t IndexOf(const Wordlist_tree_rec& rec) const {
    return static_cast<std::size_t>(reinterpret_cast<const TWordlistTypeLine*>(&rec) - nodes_.data());
  }
  WideView WordAt(std::size_t index) const { return {key_store_.data() + keys_[index].key, keys_[index].w_len}; }
  WideView PrefixAt(std::size_t index) const {
    const TWordlistTypeKey& k = keys_[index];
    return {key_store_.data() + k.key + k.w_len, k.prefix_len};
  }
  WideView SuffixAt(std::size_t index) const {
    const TWordlistTypeKey& k = keys_[index];
    return {key_store_.data() + k.key + k.w_len + k.prefix_len, k.suffix_len};
  }
  // Replaces every key by f(old key) and rebuilds the table; records whose
  // new keys coincide are merged.
  // A failure part-way leaves the tree as it was.
  void RekeyAll(const std::function<WideString(WideView)>& convert);
  void SetDivisions(std::int32_t divisions);

  // The same operations for a word given in any unit type (char16_t, or
  // the bytes of a single-byte text read as code units 0..255) with empty
  // prefix and suffix: a byte word hashes, compares and is stored exactly
  // as its widened units would be, so the tokeniser never copies it.
  template <typename U>
  CV7_WORDLIST_LOCAL static std::uint64_t HashWord(const U* w, std::size_t n);
  // HashWord of the n bytes at buf + from, reading whole 8-byte groups
  // when the buffer (buffer_length bytes) holds them.
  CV7_WORDLIST_LOCAL static std::uint64_t HashWordInBuffer(const std::uint8_t* buf, std::size_t from, std::size_t n,
                                        std::size_t buffer_length);
  template <typename U>
  CV7_WORDLIST_LOCAL std::int64_t LookupWord(std::uint64_t hash, const U* w, std::size_t n) const;
  template <typename U>
  CV7_WORDLIST_LOCAL std::size_t InsertWord(std::uint64_t hash, const U* w, std::size_t n);
  // InsertWord of a word of at most kPackedUnitsOf<U> units given packed
  // with its length, as the tree packs its records.
  template <typename U>
  CV7_WORDLIST_LOCAL std::size_t InsertShortWord(std::uint64_t hash, const U* w, std::size_t n,
                                                 const wordlist_hash::ShortWord& packed);
  // Whether the look-up table is past the size a cache keeps at hand.
  // (131,072 places: their records and places then pass 8 MiB.)
  bool LookupsOutgrowCache() const { return mask_ + 1 >= kLookupsCachedPlaces; }
  static constexpr std::size_t kLookupsCachedPlaces = std::size_t{1} << 17;
  // Asks for the table place of a hash, and for the record that place
  // holds, ahead of their use (hints only: nothing is looked up).
  CV7_WORDLIST_PREFETCHER void PrefetchPlace(std::uint64_t hash) const {
    __builtin_prefetch(slots_.data() + (static_cast<std::size_t>(hash >> 20) & mask_));
  }
  // Counting a token found there reads the record's line (and the division
  // store when the counts are not in it), a cache miss once the tables
  // outgrow the cache; a long word is compared through the type's key.
  // The place asked for is the first of the hash's places whose check
  // value matches (a token of a type seen before is found there but for a
  // rare clash; a new word's search meets an empty place first).
  CV7_WORDLIST_PREFETCHER void PrefetchRecordAt(std::uint64_t hash, bool long_word) const {
    const auto low = static_cast<std::uint32_t>(hash);
    std::size_t s = static_cast<std::size_t>(hash >> 20) & mask_;
    while (slots_[s].index_plus_1 != 0 && slots_[s].hash_low != low) s = (s + 1) & mask_;
    const std::uint32_t index_plus_1 = slots_[s].index_plus_1;
    if (index_plus_1 == 0) return;
    const std::size_t index = index_plus_1 - 1;
    __builtin_prefetch(nodes_.data() + index, 1);
    if (divisions_ > kInlineDivisions)
      __builtin_prefetch(division_store_.data() + index * static_cast<std::size_t>(divisions_), 1);
    if (long_word) __builtin_prefetch(keys_.data() + index);
  }
  // Asks for everything of the word type at `index` but its texts: its
  // line, its key and its stored division counts.
  CV7_WORDLIST_PREFETCHER void PrefetchType(std::size_t index) const {
    __builtin_prefetch(nodes_.data() + index);
    __builtin_prefetch(keys_.data() + index);
    if (divisions_ > kInlineDivisions)
      __builtin_prefetch(division_store_.data() + index * static_cast<std::size_t>(divisions_));
  }
  // A long word is compared with its text: asked for once the type's key
  // (asked for by PrefetchRecordAt a little before) is likely at hand.
  CV7_WORDLIST_PREFETCHER void PrefetchKeyAt(std::uint64_t hash) const {
    const std::uint32_t index_plus_1 = slots_[static_cast<std::size_t>(hash >> 20) & mask_].index_plus_1;
    if (index_plus_1 != 0) __builtin_prefetch(key_store_.data() + keys_[index_plus_1 - 1].key);
  }
  // LookupWord of a short word given packed with its length as the tree
  // packs its records (see Wordlist_tree_rec::units): the table place and
  // the record alone tell whether it holds the word.
  CV7_WORDLIST_LOCAL std::int64_t LookupShort(std::uint64_t hash, const wordlist_hash::ShortWord& packed) const;

  // The tables grow with the number of word types (tens of megabytes for a
  // large vocabulary): large arrays. The records, keys and division counts
  // grow in place (a vector's doublings would copy them and have fresh
  // pages zeroed for each copy). Element i of nodes_ and keys_ (and row i
  // of the division store, when used) belong to the same word type.
  TGrowingArray<TWordlistTypeLine> nodes_;
  TGrowingArray<TWordlistTypeKey> keys_;
  TGrowingArray<char16_t> key_store_;
  TGrowingArray<std::int32_t> division_store_;  // only for more than kInlineDivisions
  std::int32_t divisions_ = 1;
  std::int32_t seed_count_ = 0;

 private:
  CV7_WORDLIST_LOCAL void Grow();
  // RekeyAll's filling of the emptied tree from its old tables.
  void RekeyInto(const TGrowingArray<TWordlistTypeLine>& old_nodes, const TGrowingArray<TWordlistTypeKey>& old_types,
                 const TGrowingArray<char16_t>& old_keys, const TGrowingArray<std::int32_t>& old_divisions,
                 const std::function<WideString(WideView)>& convert);
  // A table of `places` places (a power of two) holding every record.
  void FillLookups(std::size_t places) const;
  // Makes room in the table for one more word type.
  CV7_WORDLIST_LOCAL void ReserveOneMore();
  // Adds a word type whose texts were just appended to the key store: its
  // record, division counts and table place. Answers its index.
  CV7_WORDLIST_LOCAL std::size_t PlaceRecord(const TWordlistTypeKey& key);
  // PlaceRecord of a word without prefix and suffix whose units (n of
  // them) were appended to the key store at `key`, its record given its
  // packed units: the key is written in place.
  CV7_WORDLIST_LOCAL std::size_t PlaceWord(std::uint64_t hash, std::size_t key, std::size_t n,
                                           const wordlist_hash::ShortWord& units);
  // The record, key (set by fill_key) and division counts of a new word
  // type, and its table place: all of them or, on a failure, none.
  template <typename FillKey>
  std::size_t PlaceType(std::uint64_t hash, const wordlist_hash::ShortWord& units, FillKey fill_key);
  // The packed short word of a word type in the current text mode.
  wordlist_hash::ShortWord ShortUnitsOf(const TWordlistTypeKey& key) const;
  // One place of the open-addressing table: its record and the low bits of
  // the record's hash, so that a place of another key is passed without
  // reading its record. Eight bytes: a large vocabulary's table (its size
  // is what the kernel zeroes as the table doubles, and what the look-ups
  // miss in) is a quarter of what it was with the word kept in the place.
  struct Slot {
    std::uint32_t index_plus_1 = 0;
    std::uint32_t hash_low = 0;
  };
  CV7_WORDLIST_LOCAL Slot MakeSlot(std::size_t index) const;
  // Mutable: a table dropped for the walk is made again by the first
  // look-up, a const one included. It doubles as the vocabulary grows:
  // from 512 KiB on each table is faulted in as huge pages.
  mutable std::vector<Slot, TEarlyHugePageAllocator<Slot>> slots_;
  mutable std::size_t mask_ = 0;
};

// --- the counting tree -------------------------------------------------------------------
class TWordlistTree : public TWordlistParentTree {
 public:
  // byte_divisions: the division boundaries over all chosen texts (one
  // element of 0 when empty, which puts no token in any division). Binds
  // the user word filter when the settings ask for it.
  TWordlistTree(IWordlistTreeHost& holder, std::vector<std::int64_t> byte_divisions,
                const TOne_text_stats_rec& overall_stats);
  ~TWordlistTree() override;

  void SetUnicode(bool value) override;
  // The pipeline's callback when a text turns out to be UTF-16.
  void ConvertToUnicode(bool is_unicode);
  void SetArrayOfTagsFound(const TTagsFoundArray& markers) { Arr_OfTextMarkersFound = markers; }

  // Tokenises and counts one buffer of `length` characters (UTF-16 when
  // is_unicode, else single-byte) with its kinds (at least `length`
  // entries). The buffer is not changed. Always true; stops early when the
  // shared stop level reaches 2.
  //
  // text_goes_on: more of the same text follows in a further buffer. A
  // token that runs to the end of this buffer is then kept open and goes on
  // at the start of the next one, so a token is counted once, whole, with
  // its length rule applied once, however the text is cut into buffers.
  // Without it the end of the buffer ends the last token (and a token kept
  // open before ends there too).
  bool Processed_Buffer(const void* buffer, const Word* kinds, std::int32_t length, std::int64_t chunk_byte_position,
                        bool is_unicode, bool text_goes_on = false);
  // One pre-processed chunk of text `file_number` as a buffer processor
  // hands it over: its text markers, then its tokens (Processed_Buffer), and
  // the running words it adds, on the text's and the overall record. False,
  // counting nothing, once the shared stop level reaches 2.
  bool CountChunk(const void* buffer, const Word* kinds, std::int32_t length, std::int64_t chunk_byte_position,
                  bool is_unicode, bool text_goes_on, const TTagsFoundArray& markers, std::int32_t file_number);
  // Forgets a token kept open by a text whose reading ended early (a stop,
  // a chunk that failed): the next text starts without it.
  void DropOpenToken() {
    open_token_.open = false;
    open_token_.dropped = 0;
  }

  // --- one text, counted whole or not at all ---
  // Marks the tree, its overall statistics and its affix flag as they stand
  // before a text; what the text then counts can be taken back.
  void BeginText();
  // The text is kept: its undo record is dropped.
  void KeepText() noexcept;
  // Puts the tree back as it stood at BeginText (the look-up table is made
  // again by the next look-up). Never throws and allocates nothing. False
  // when the text's counting cannot be taken back (a conversion of the
  // whole tree to UTF-16 after the text had counted words): the tree is
  // then emptied and the run must fail.
  bool UndoText() noexcept;  // NOLINT(bugprone-exception-escape): allocates nothing
  // The undo record's memory (kept for the next text).
  std::size_t UndoBytes() const noexcept;

  // Adds what `text` counted of one whole text on its own (a tree of the
  // same divisions, in this tree's text mode or one this tree takes on as
  // the text's first buffer would make it, its running words counted from 0, its
  // records of text number Clearables.file_number) as if its tokens had
  // been counted here, after running_before running words: each type's
  // counts, its text count, last text and running words, its division
  // counts; the overall record's steps and tokens; the text's own record
  // and counters. Costs about the text's number of types. Between
  // BeginText and KeepText, like counting: a failure part-way (a failed
  // allocation) is taken back by UndoText.
  void MergeText(const TWordlistTree& text, std::int32_t running_before);
  // The text mode a text counted on its own set at its first buffer, set
  // here as that buffer would have (MergeText does it first).
  void TakeTextModeOf(const TWordlistTree& text);
  // Makes a tree that counted one text on its own (and was merged) ready
  // for the next, as new but keeping its memory.
  void StartAgainForText();

  // Counts one token (texts in the tree's units). True when a new word type
  // was made.
  bool AddAToken(WideView word, WideView tag, std::int64_t byte_position);

  // Hands every record that passes the filters to the holder's row sink, in
  // key order. The tree is left as it was.
  void Traverse();
  // Traverse for a walk that ends the tree's use, then Clear: the look-up
  // table goes first, the records are put in walk order and their memory
  // goes back while they become rows, so that the rows and the whole tree
  // never live side by side. The tree is left cleared (also when the sink
  // throws).
  void TraverseAndClear();

  // The user word filter (bound from the settings at creation; a caller may
  // bind a function of its own).
  TUserWordFilter& UserFilter() { return user_filter_; }
  void BindUserFilter(TWordlistChangeWordFn fn);

  std::int64_t file_bytes_done = 0;
  std::vector<std::int64_t> byte_divisions;

 protected:
  // A further occurrence of the record at `index`.
  CV7_WORDLIST_LOCAL void Do_Found_Match(std::size_t index);
  // What a walk keeps from row to row: the division counts handed to the
  // dispersion, and the dispersion of the count patterns met so far. In a
  // large vocabulary most types occur once or twice, so a few hundred
  // patterns (which division, how many) make most of the rows: each
  // pattern's value is worked out once a walk. Only for counts kept in the
  // record's line (at most kInlineDivisions). The memo grows with the rows
  // asked for, up to kPatterns places: a short list touches a page or two,
  // not the whole memo.
  class TWalkScratch {
   public:
    // The dispersion of the counts [d, d + n).
    float Dispersion(const std::int32_t* d, std::int32_t n);

   private:
    static constexpr std::size_t kPatterns = 4096;
    static constexpr std::size_t kFirstPatterns = 64;
    struct TPattern {
      std::array<std::int32_t, kInlineDivisions> counts{};
      float value = 0;
      bool known = false;
    };
    std::vector<std::int32_t> freqs_;
    std::vector<TPattern> patterns_;
    std::size_t asked_ = 0;  // rows asked for since the memo last grew
  };
  // Turns the record at `index` into a row, or drops it.
  void Do_In_Order(std::size_t index, TWalkScratch& scratch);
  // Puts the records, their division counts and their texts in walk order.
  void PutRecordsInWalkOrder();
  // Copies the texts into a new key store in the records' order.
  void PutTextsInWalkOrder();

 private:
  // The settings a buffer is tokenised with, read once per buffer
  // (wordlist_tokeniser.cpp).
  struct TTokenRules;
  TTokenRules ReadTokenRules(bool unicode_buffer) const;
  template <typename CharT>
  CV7_WORDLIST_LOCAL void ProcessUnits(const CharT* buf, const Word* kinds, std::int32_t n,
                                       std::int64_t chunk_byte_position, bool text_goes_on);
  CV7_WORDLIST_LOCAL void ApplyMarker(int code, bool& in_heading);
  // A token the plain path leaves (a tag, blank, digit or marker in or
  // after it, the stop list, an index, a word too long): every step one by
  // one. False when a stop asks to leave the buffer.
  template <typename CharT>
  CV7_WORDLIST_LOCAL bool CountGeneralToken(const CharT* buf, const Word* kinds, std::int32_t n,
                                            const TWordlistToken& token, const TTokenRules& rules,
                                            std::int64_t chunk_byte_position, bool& in_heading);
  // The general token once it is a kept word: its tag, its text and the
  // length rule, then the tree or the index.
  template <typename CharT>
  CV7_WORDLIST_LOCAL void CountTokenText(const CharT* buf, const Word* kinds, std::int32_t n,
                                         const TWordlistToken& token, std::int32_t word_length, bool as_number,
                                         const TTokenRules& rules, std::int64_t chunk_byte_position);
  void HandTokenToIndex(std::span<const char16_t> w, std::span<const char16_t> tag, const TWordlistToken& token,
                        std::int32_t word_length, std::int32_t tag_chars, std::int64_t byte_position);
  template <typename CharT>
  bool InContinuousStopList(const CharT* text, std::size_t len, Byte tool);

  // A token that ran to the end of a buffer whose text goes on: its units
  // and kinds so far, kept until the buffer that ends it.
  //
  // A word is counted cut to its first maximum - 1 characters (the maximum
  // is at most 255), so a token that is only letters, digits and middle
  // characters for its first kOpenTokenKept units keeps no more of those:
  // the rest are counted (dropped, and whether a digit was among them) but
  // not kept, so a word of hundreds of megabytes costs a few kilobytes. Tag
  // characters, blanked ones and markers after the cut are still kept, in
  // order. Not with exact word length (the word is kept whole) nor with the
  // continuous stop list (its patterns may look at the word's end).
  static constexpr std::size_t kOpenTokenKept = 4096;
  struct TOpenToken {
    bool open = false;
    bool unicode = false;
    std::int64_t byte_position = 0;   // of its first unit, as chunk positions count
    std::vector<char16_t> units;      // of UTF-16 buffers
    std::vector<std::uint8_t> bytes;  // of single-byte buffers
    std::vector<Word> kinds;
    // Units past the cut that were counted but not kept.
    std::int64_t dropped = 0;
    bool dropped_digit = false;
    // 0 not yet known, 1 may be cut, 2 kept whole; the units before `trimmed` are final.
    int cut = 0;
    std::size_t trimmed = 0;
  };
  // Cuts the open token as its rules allow (see TOpenToken).
  template <typename CharT>
  void TrimOpenToken(const TTokenRules& rules);
  // Units of the token being counted that its buffer does not hold (the
  // open token's dropped units), added to its word length.
  std::int64_t units_not_held_ = 0;
  template <typename CharT>
  std::vector<CharT>& OpenUnits() {
    if constexpr (sizeof(CharT) == 2)
      return open_token_.units;
    else
      return open_token_.bytes;
  }
  // Keeps the token from `from` to the end of the buffer (n) open.
  template <typename CharT>
  void KeepTokenOpen(const CharT* buf, const Word* kinds, std::int32_t from, std::int32_t n, std::int64_t byte_position,
                     const TTokenRules& rules);
  // Joins the open token with what continues it at the start of the buffer.
  // When it ends in this buffer (or the text ends with it) it is counted,
  // from a buffer of its own that its ender closes, and the answer is where
  // the rest of the buffer begins; n while it goes on; -1 when a stop asks
  // to leave the buffer.
  template <typename CharT>
  std::int32_t GoOnWithOpenToken(const CharT* buf, const Word* kinds, std::int32_t n, bool text_goes_on,
                                 const TTokenRules& rules, bool& in_heading);
  // Counts the open token as it stands.
  void CloseOpenToken();
  template <typename CharT>
  std::vector<CharT>& StopScratch() {
    if constexpr (sizeof(CharT) == 2)
      return stop_scratch_;
    else
      return stop_scratch_a_;
  }

  // The steps every counted token takes, on the plain path and the general
  // one (inline in wordlist_tokeniser.cpp). A token is a running word
  // unless a stop asks to leave the buffer (false).
  CV7_WORDLIST_LOCAL bool StartRunningWord();
  // The standardised type/token chunk takes the token.
  CV7_WORDLIST_LOCAL void TakeIntoTypeTokenChunk(std::int32_t basis);
  // A word shorter than the minimum leaves the running words (and the words
  // of the text, unless it left them already) and answers false; a kept one
  // goes into the length statistics.
  CV7_WORDLIST_LOCAL bool KeptAtMinimumLength(std::int32_t word_length, std::int32_t min_len, bool word_of_text);
  // Counts the len units at buf + from as a word without a tag, then
  // yields.
  template <typename U>
  CV7_WORDLIST_LOCAL void CountWordInBuffer(const U* buf, std::size_t from, std::size_t len, std::size_t buffer_length,
                                            std::int64_t byte_position);
  // The hash of a word without a tag, and its packed units with its length
  // when it is short (at most kPackedUnitsOf<U> units).
  struct TWordKey {
    std::uint64_t hash = 0;
    wordlist_hash::ShortWord packed;
  };
  template <typename U>
  CV7_WORDLIST_LOCAL static TWordKey KeyOfWordInBuffer(const U* buf, std::size_t from, std::size_t len,
                                                       std::size_t buffer_length);
  // CountWordInBuffer of a word whose key is known.
  template <typename U>
  CV7_WORDLIST_LOCAL void CountKeyedWord(const U* w, std::size_t len, const TWordKey& key,
                                         std::int64_t byte_position);
  // A plain token found ahead of the counting: [start, end) and its key.
  struct TPlainToken {
    std::int32_t start = 0;
    std::int32_t end = 0;
    TWordKey key;
  };
  // The plain tokens found ahead, in text order (a ring), and where the
  // search ahead goes on (-1: stopped at a token the plain path leaves).
  struct TPlainAhead {
    static constexpr std::uint32_t kTokens = 16;
    std::array<TPlainToken, kTokens> ring;
    std::uint32_t head = 0;
    std::uint32_t size = 0;
    std::int32_t resume = -1;
    const TPlainToken& Front() const { return ring[head]; }
    const TPlainToken& At(std::uint32_t k) const { return ring[(head + k) % kTokens]; }
    TPlainToken Pop() {
      const TPlainToken t = ring[head];
      head = (head + 1) % kTokens;
      --size;
      return t;
    }
    void Push(const TPlainToken& t) {
      ring[(head + size) % kTokens] = t;
      ++size;
    }
    void Restart(std::int32_t from) {
      size = 0;
      resume = from;
    }
  };
  // The texts of a token in the tree's units; single-byte tokens in a UTF-16
  // tree are converted from the text code page.
  template <typename CharT>
  std::span<const char16_t> TreeUnits(const CharT* text, std::size_t len, std::vector<char16_t>& scratch);
  CV7_WORDLIST_LOCAL bool CountKey(std::span<const char16_t> w, std::span<const char16_t> prefix, std::int64_t byte_position);
  // CountKey for a word without a tag, in the buffer's own units.
  template <typename U>
  CV7_WORDLIST_LOCAL bool CountWord(const U* w, std::size_t n, std::uint64_t hash, std::int64_t byte_position);
  // CountWord for a word of at most kPackedUnitsOf<U> units, also given
  // packed with its length.
  template <typename U>
  CV7_WORDLIST_LOCAL bool CountShortWord(const U* w, std::size_t n, std::uint64_t hash,
                                         const wordlist_hash::ShortWord& packed, std::int64_t byte_position);
  // The counting of a token once its key has been looked up (found: its
  // record index, or -1; insert files the key as a new type and answers its
  // index). True when a new word type was made.
  template <typename InsertFn>
  CV7_WORDLIST_LOCAL bool CountLookedUp(std::int64_t found, std::int64_t byte_position, InsertFn insert);
  // The division of a byte position (-1 none), remembering the range of the
  // last one found: consecutive tokens nearly always share a division.
  CV7_WORDLIST_LOCAL std::int32_t DivisionOf(std::int64_t byte_position);
  // Sets up a record just made for a token.
  CV7_WORDLIST_LOCAL void CountNew(std::size_t index, std::int32_t division);
  std::int32_t& Running() { return running_words_ != nullptr ? *running_words_ : WLH.RunningWords(); }
  std::uint16_t TextCodePage() const;

  // The host's running-word count while a buffer is tokenised (null
  // otherwise).
  std::int32_t* running_words_ = nullptr;
  // Byte range [division_lo_, division_hi_) of division division_cached_;
  // empty when nothing is remembered.
  std::int64_t division_lo_ = 0;
  std::int64_t division_hi_ = 0;
  std::int32_t division_cached_ = -1;

  // The tree as it stood when the current text began (see BeginText).
  struct TTextMark {
    bool active = false;
    bool lost = false;  // the text can no longer be taken back
    std::size_t nodes = 0;
    std::size_t keys = 0;
    std::size_t key_store = 0;
    std::size_t division_store = 0;
    std::int32_t seed_count = 0;
    bool has_affixes = false;
    std::uint32_t first_division = 0;  // the division of the text's first byte (0: none)
    TOne_text_stats_rec overall;
  };
  // A word type of an earlier text as it was before the current text first
  // met it: its counts, and (in kept_divisions_, in the same order) its
  // division counts from the text's first division on (no token of the text
  // lies in a division before its first byte's).
  struct TKeptLine {
    std::uint32_t index = 0;
    std::uint32_t file_number = 0;
    std::uint32_t run_w = 0;
    std::int32_t n_files = 0;
    std::int32_t f = 0;
  };
  // Keeps the record at `index` aside, when a text is marked, as it was
  // before the text: its first token of the text has just added one to its
  // frequency and to the count of the token's division, and nothing else of
  // it has changed yet. Should keeping it fail, those two are taken back.
  CV7_WORDLIST_LOCAL void KeepLineAside(std::size_t index);
  // KeepLineAside of a record not yet changed by the text (a merge, which
  // makes room for the line and its counts first: this never allocates).
  void KeepUnchangedLineAside(std::size_t index);
  // The line and division counts kept aside (n counts from the text's first
  // division); the counts at `kept` are filled by the caller.
  std::int32_t* KeptLineSpace(std::size_t n);
  TTextMark text_mark_;
  std::vector<TKeptLine> kept_lines_;
  // The division counts of kept_lines_, divisions - first_division a line
  // (its size is its capacity: the lines say how much is in use).
  std::vector<std::int32_t> kept_divisions_;

  TUserWordFilter user_filter_;
  std::vector<char16_t> word_scratch_;
  std::vector<char16_t> tag_scratch_;
  std::vector<char16_t> stop_scratch_;
  std::vector<std::uint8_t> stop_scratch_a_;
  TOpenToken open_token_;
};

// --- the buffer processor of the word list ---------------------------------------------
class TWordlistBufferProcessor : public TBufferProcessor {
 public:
  // bytes_before: bytes of the texts counted before this one. The tree's
  // ConvertToUnicode is the pipeline's conversion callback and the holder's
  // UpdateAllFileHandledInfo its file-handled callback.
  TWordlistBufferProcessor(IWordlistTreeHost& host, std::int64_t bytes_before, TWordlistTree& tree,
                           TTextTagHandler* tag_handler, const TChosenFileDetailsFullRec& details,
                           bool requiring_precomposed, bool is_first_file);

  bool SetupTheBuffer() override;
  bool ProcessAChunkOfFile(std::int32_t file_number, std::int32_t chunk, std::int32_t chunks) override;

  TWordlistTree& TheTree;

 private:
  IWordlistTreeHost& host_;
};

// --- inline hot paths of the tree (one call per token) ---------------------------------

inline std::int64_t TWordlistParentTree::LookupShort(std::uint64_t hash, const wordlist_hash::ShortWord& packed) const {
  const auto low = static_cast<std::uint32_t>(hash);
  for (std::size_t s = static_cast<std::size_t>(hash >> 20) & mask_;; s = (s + 1) & mask_) {
    const Slot slot = slots_[s];
    if (slot.index_plus_1 == 0) return -1;
    if (slot.hash_low != low) continue;
    const Wordlist_tree_rec& rec = nodes_[slot.index_plus_1 - 1].rec;
    if (rec.units.lo == packed.lo && rec.units.hi == packed.hi) return static_cast<std::int64_t>(slot.index_plus_1 - 1);
  }
}

template <typename U>
inline std::uint64_t TWordlistParentTree::HashWord(const U* w, std::size_t n) {
  return wordlist_hash::FinalMix(wordlist_hash::HashUnits(wordlist_hash::kHashSeed, w, n));
}

inline std::uint64_t TWordlistParentTree::HashWordInBuffer(const std::uint8_t* buf, std::size_t from, std::size_t n,
                                                    std::size_t buffer_length) {
  if (n == 0 || n > wordlist_hash::kShortWordUnits) return HashWord(buf + from, n);
  return wordlist_hash::FinalMix(
      wordlist_hash::HashShort(wordlist_hash::PackShortInBuffer(buf, from, n, buffer_length), n));
}

template <typename U>
inline std::int64_t TWordlistParentTree::LookupWord(std::uint64_t hash, const U* w, std::size_t n) const {
  const auto low = static_cast<std::uint32_t>(hash);
  for (std::size_t s = static_cast<std::size_t>(hash >> 20) & mask_;; s = (s + 1) & mask_) {
    const Slot slot = slots_[s];
    if (slot.index_plus_1 == 0) return -1;
    if (slot.hash_low != low) continue;
    const TWordlistTypeKey& k = keys_[slot.index_plus_1 - 1];
    if (k.hash != hash || k.w_len != n || k.prefix_len != 0 || k.suffix_len != 0) continue;
    if (wordlist_hash::SameWord(key_store_.data() + k.key, w, n)) return static_cast<std::int64_t>(slot.index_plus_1 - 1);
  }
}

template <typename U>
inline bool TWordlistTree::CountWord(const U* w, std::size_t n, std::uint64_t h, std::int64_t byte_position) {
  return CountLookedUp(LookupWord(h, w, n), byte_position, [&] { return InsertWord(h, w, n); });
}

template <typename U>
inline bool TWordlistTree::CountShortWord(const U* w, std::size_t n, std::uint64_t h,
                                          const wordlist_hash::ShortWord& packed, std::int64_t byte_position) {
  return CountLookedUp(LookupShort(h, packed), byte_position, [&] { return InsertShortWord(h, w, n, packed); });
}

template <typename InsertFn>
inline bool TWordlistTree::CountLookedUp(std::int64_t found, std::int64_t byte_position, InsertFn insert) {
  const std::int32_t division = DivisionOf(byte_position);
  Clearables.division_num = static_cast<std::uint8_t>(division >= 0 ? division : kNoDivision);
  ++Clearables.valid_type_token_ratio_types;
  if (found >= 0) {
    Do_Found_Match(static_cast<std::size_t>(found));
    return false;
  }
  CountNew(insert(), division);
  return true;
}

inline void TWordlistTree::Do_Found_Match(std::size_t index) {
  Wordlist_tree_rec& rec = nodes_[index].rec;
  ++rec.f;
  if (Clearables.division_num < divisions_ && Clearables.division_num != kNoDivision)
    ++DivisionsAt(index)[Clearables.division_num];
  if (static_cast<std::int64_t>(rec.file_number) < Clearables.file_number) {
    KeepLineAside(index);
    ++Clearables.this_files_entries;
    rec.file_number = static_cast<std::uint32_t>(Clearables.file_number);
    ++rec.n_files;
  } else {
    // Seen before in this type/token chunk: not a new type of it (without
    // a branch, as the answer follows no pattern).
    Clearables.valid_type_token_ratio_types -=
        static_cast<std::int32_t>(static_cast<std::int64_t>(rec.run_w) > Clearables.run_ws_atTokenStart);
  }
  rec.run_w = static_cast<std::uint32_t>(Running());
}

}  // namespace cv7
