// The search engine: finds the hits of a search-word set in text.
//
// TSearchAndDoEngine works on one chunk of a text as the reading pipeline
// hands it over (characters in UTF-16 or in a code page, one character kind
// per character). PrepareForConcordancing scans the chunk once, finds the
// hits of every item of the set and keeps them bucketed per item;
// SearchAndDo(i) then hands the hits of item i, in text order, to the hit
// callback until the callback says it has found enough (FoundEnough) or the
// item's hit limit is reached. A hit counts towards the limit only when the
// callback answers true (the hit was stored). No memory is taken per token:
// the buckets and scratch buffers are kept from chunk to chunk.
//
// Word boundaries are the tokeniser's: a token starts at a letter, a digit
// or a tag character and runs on through letters, digits, allowed middle
// characters (kind exactly C1_DEFINED), tag characters (0x0800 + n) and
// blanked characters (exactly 0x0800, which end the token's word text);
// anything else ends it. Text markers (0x8800 + m) end a token and count
// the sentences, paragraphs, headings and sections of the hit's statistics.
// So every hit is a token (or run of tokens) the word list counts.
//
// TAdditionalSearchAndDoEngine searches a short text of its own (a line's
// context or exclusion horizon), computing its kinds itself; TWLSearchAndDo
// answers whether a set finds a word-list entry's text.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base_types.h"
#include "platform/locales.h"
#include "suite/general/search_word_items.h"

// The engine's inner steps are called only from inside this library: hidden
// visibility lets those calls be direct and inlined.
#if defined(__GNUC__) && !defined(_WIN32)
#define CV7_SEARCH_LOCAL __attribute__((visibility("hidden")))
#else
#define CV7_SEARCH_LOCAL
#endif

namespace cv7 {

// Kinds of the reading pipeline the engine reads (besides the C1_* bits).
inline constexpr Word kSearchKindTagBit = 0x0800;     // with other bits: a tag character
inline constexpr Word kSearchKindBlanked = 0x0800;    // exactly: blanked out
inline constexpr Word kSearchKindMarkerBit = 0x8000;  // a text marker
inline constexpr Word kSearchKindMarkerFurther = 0x8800;
inline constexpr Word kSearchMarkerCodeMask = 0x07FF;

// A hit's place in its text (64 bytes; the last 4 stay 0). Offsets in
// bytes: +0 running word number of the hit in its text (from 1), +4
// sentence, +8 paragraph, +12 heading, +16 section number, +24 .. +36 the
// hit's word number within that sentence, paragraph, heading and section
// (from 1), +44 .. +56 the size of each unit (0 until the unit is known to
// have ended; the caller fills them from UnitEnds).
//
// Units. A unit opens at its start marker; a sentence or paragraph also at
// the first word after the previous one closed (so a text that marks only
// sentence ends, or none, still numbers its sentences from 1). A unit
// closes at its end marker, at the next start marker, or at the text's end
// (CloseOpenUnits). Its size is the words between its opening and its
// close.
struct TSearchStatsRec {
  std::array<std::int32_t, 16> v{};
  std::int32_t& Field(std::size_t byte_offset) { return v[byte_offset / 4]; }
  std::int32_t Field(std::size_t byte_offset) const { return v[byte_offset / 4]; }
  static constexpr std::size_t kRunningWord = 0;
  static constexpr std::size_t kUnitNumber = 4;  // + 4 per unit (sentence, paragraph, heading, section)
  static constexpr std::size_t kPositionInUnit = 24;
  static constexpr std::size_t kUnitSize = 44;
};
static_assert(sizeof(TSearchStatsRec) == 64);

// A unit that closed: its kind (0 sentence, 1 paragraph, 2 heading, 3
// section), its number in the text and its size in words.
struct TUnitEnd {
  std::int32_t unit = 0;
  std::int32_t number = 0;
  std::int32_t size = 0;
};

// One hit as the engine reports it.
struct TSearchFound_Rec {
  const void* text_start = nullptr;     // the buffer searched
  const void* hit = nullptr;            // the hit's first character
  Single percent = 0;                   // position of the hit in its text, per cent
  std::int32_t char_index = 0;          // index of the hit in the buffer
  std::int64_t buffer_file_offset = 0;  // file offset at which the buffer starts
  std::int32_t length = 0;              // characters (buffer units) the hit covers
  std::int32_t sw_index = 0;            // the item of the set
  std::int32_t char_position = 0;       // where the exact-position test looks (= char_index)
  std::int32_t word_index = 0;          // tokens of the buffer before the hit
  std::int32_t words = 0;               // tokens the hit covers
  TSearchStatsRec stats;
};

// One chunk of a text to search.
struct TSearchChunk {
  const void* text = nullptr;  // char16_t units or bytes of code_page
  const Word* kinds = nullptr;
  std::int32_t length = 0;  // characters (units)
  bool is_unicode = true;
  std::uint16_t code_page = 0;
  std::int64_t file_byte_position = 0;  // where the chunk begins in its file
  std::int64_t file_size = 0;
  bool skip_punctuation = false;  // punctuation may separate the words of a phrase
  // The stretch whose tokens are scanned: tokens (and markers) that begin at
  // or after scan_from and before scan_limit (negative: the whole chunk). A
  // phrase that begins inside reads on past scan_limit, so a caller that
  // keeps the text around a stretch (the stretches of a text one after the
  // other, each scan resuming at ScanStoppedAt) finds every hit once, also
  // a phrase whose words lie on both sides of a chunk's edge, and counts
  // every word once.
  std::int32_t scan_from = 0;
  std::int32_t scan_limit = -1;
};

class TSearchAndDoEngine;
// Answers true when the hit was stored.
using TSearchFoundEvent = std::function<bool(TSearchAndDoEngine& sender, const TSearchFound_Rec& hit)>;

class TSearchAndDoEngine {
 public:
  TSearchAndDoEngine(bool is_unicode, LCID lcid, std::uint16_t code_page = 0);
  virtual ~TSearchAndDoEngine();
  TSearchAndDoEngine(const TSearchAndDoEngine&) = delete;
  TSearchAndDoEngine& operator=(const TSearchAndDoEngine&) = delete;

  bool IsUnicode() const { return is_unicode_; }
  void SetUnicode(bool value) { is_unicode_ = value; }
  // The code page of single-byte text the engine reads itself (a chunk
  // brings its own).
  void SetCodePage(std::uint16_t code_page) { code_page_ = code_page; }
  std::uint16_t CodePage() const { return code_page_; }
  LCID Locale() const { return lcid_; }

  // The set searched (not owned). Stored hits are counted in the set (its
  // per-word limits apply); a set given read-only is searched without
  // counting.
  void SetSearchItems(TBaseSearchItems* items) {
    items_ = items;
    counting_ = items;
  }
  void SetSearchItems(const TBaseSearchItems* items) {
    items_ = items;
    counting_ = nullptr;
  }
  const TBaseSearchItems* SearchItems() const { return items_; }

  // A new text begins: the running word and unit counters start again.
  void StartNewText();
  // Scans one chunk for every item of the set. The chunk's text must stay
  // in place until its hits are handed over.
  void PrepareForConcordancing(const TSearchChunk& chunk, TSearchFoundEvent on_hit);
  // Hands the hits of item index over; answers how many were stored.
  std::int32_t SearchAndDo(std::int32_t index);
  // The hits of item index found in the chunk (stored or not).
  std::int32_t HitsInChunk(std::int32_t index) const;
  // Called from the hit callback: hand no more hits of this item over.
  void FoundEnough() { found_enough_ = true; }
  bool HasFoundEnough() const { return found_enough_; }
  std::int32_t CurrentSearchWord = -1;
  // Tokens of the current text before the chunk in hand.
  std::int32_t WordsBeforeChunk() const { return words_before_chunk_; }
  std::int32_t WordsInChunk() const { return words_in_chunk_; }
  // Where the last scan stopped: the first token or marker it left for the
  // next stretch (the chunk's length when it scanned to the end).
  std::int32_t ScanStoppedAt() const { return stopped_at_; }
  // The units that closed during the last scan (and CloseOpenUnits), in
  // the order they closed.
  const std::vector<TUnitEnd>& UnitEnds() const { return unit_ends_; }
  // The text ended: every open unit closes (their ends replace UnitEnds).
  void CloseOpenUnits();

 protected:
  struct THit {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t word_index = 0;
    std::int32_t words = 0;
    TSearchStatsRec stats;
  };
  // Scans the chunk; with only >= 0 just that item; ignore_tags leaves the
  // items' tags out of the match; first_only stops at the first hit.
  // Answers whether anything was found.
  bool Scan(const TSearchChunk& chunk, std::int32_t only, bool ignore_tags, bool first_only);
  void ClearFoundEnough() { found_enough_ = false; }
  // Whether the pattern p matches the whole of the folded text t.
  CV7_SEARCH_LOCAL bool GlobMatches(const std::vector<TPatternElem>& p, const WideString& t);

  const TBaseSearchItems* items_ = nullptr;
  TBaseSearchItems* counting_ = nullptr;
  TSearchChunk chunk_;

 private:
  struct TToken {
    std::int32_t start = 0;
    std::int32_t end = 0;   // the ender's index
    std::int32_t next = 0;  // where the next scan begins
    int marker = 0;         // a marker met before (alone: start < 0) or as the ender
    bool special = false;   // holds tag or blanked characters
  };
  CV7_SEARCH_LOCAL bool NextToken(std::int32_t i, TToken& t) const;
  // The bit maps NextToken and CountPlainWords walk, for the chunk from
  // position from on, made in one pass over the kinds.
  CV7_SEARCH_LOCAL void MapKinds(std::int32_t from);
  // The bytes of the chunk's code page that begin an item (single-byte
  // chunks read through a table), kept while the set and the table stay.
  CV7_SEARCH_LOCAL void MapFirstBytes();
  // Bit p: the byte at position p of the block begins an item (single-byte
  // chunks whose bytes that begin an item are at most four values).
  CV7_SEARCH_LOCAL std::uint64_t FirstByteBits(std::int32_t block) const;
  // Counts the tokens from i on (i outside a token) that no item can match,
  // through whole blocks of plain text before limit; answers where the scan
  // goes on token by token.
  CV7_SEARCH_LOCAL std::int32_t CountPlainWords(std::int32_t i, std::int32_t limit);
  CV7_SEARCH_LOCAL void ApplyMarker(int code);
  CV7_SEARCH_LOCAL void OpenUnit(std::size_t unit);
  CV7_SEARCH_LOCAL void CloseUnit(std::size_t unit);
  // Opens the units that are not open at the word about to be counted.
  CV7_SEARCH_LOCAL void OpenUnitsAtWord();
  // The token's word and tag text, folded, into word_ and tag_.
  CV7_SEARCH_LOCAL void TokenTexts(std::int32_t start, std::int32_t end);
  CV7_SEARCH_LOCAL char16_t UnitAt(std::int32_t i) const;
  CV7_SEARCH_LOCAL bool WordMatches(const TWordPattern& w, bool ignore_tags);
  CV7_SEARCH_LOCAL bool IsGap(Word k) const;
  // Matches the rest of a phrase after its first token; answers the end of
  // the last token and the tokens covered, or false.
  CV7_SEARCH_LOCAL bool PhraseGoesOn(const TSearchPattern& p, const TToken& first, bool ignore_tags, std::int32_t& end,
                                     std::int32_t& words);
  CV7_SEARCH_LOCAL void RebuildIndex();
  CV7_SEARCH_LOCAL void RecordHit(std::int32_t item, const TToken& t, std::int32_t end, std::int32_t words,
                                  std::int32_t word_index);

  bool is_unicode_;
  LCID lcid_;
  std::uint16_t code_page_;
  TSearchFoundEvent on_hit_;
  bool found_enough_ = false;
  std::vector<std::vector<THit>> buckets_;
  // Items whose first word is plain and carries no tag, by its text.
  struct TViewHash {
    using is_transparent = void;
    std::size_t operator()(WideView v) const { return std::hash<WideView>{}(v); }
  };
  std::unordered_map<WideString, std::vector<std::int32_t>, TViewHash, std::equal_to<>> plain_index_;
  std::vector<std::int32_t> general_items_;
  // Bit L: some item's plain first word is L units long (L < 64).
  std::uint64_t plain_length_bits_ = 0;
  bool plain_long_ = false;
  // The folded first characters of those items (every one when some item's
  // text is empty).
  std::bitset<65536> plain_first_units_;
  bool plain_first_any_ = false;
  // Bit p: the kind of position p has one of the bits a token or marker
  // begins with / is not a plain letter (both set from the chunk's end on).
  std::vector<std::uint64_t> matters_bits_, not_plain_bits_;
  // Per block of 64 positions: word characters, and characters that make
  // the block's tokens depend on more than them (see MapKinds).
  std::vector<std::uint64_t> word_bits_, odd_bits_;
  const TBaseSearchItems* indexed_items_ = nullptr;
  std::uint64_t indexed_generation_ = ~std::uint64_t{0};
  const char16_t* byte_table_ = nullptr;
  std::array<std::uint8_t, 256> first_bytes_{};
  std::array<std::uint8_t, 4> first_byte_values_{};
  std::size_t first_byte_values_count_ = 0;
  const char16_t* first_bytes_table_ = nullptr;
  const TBaseSearchItems* first_bytes_items_ = nullptr;
  std::uint64_t first_bytes_generation_ = ~std::uint64_t{0};
  // Scratch, kept between tokens and chunks.
  WideString word_, tag_;
  std::int32_t texts_at_ = -1;  // the token word_ and tag_ hold
  std::string bytes_;
  std::vector<std::uint8_t> row_a_, row_b_;
  // Running counters of the text.
  std::int32_t words_before_chunk_ = 0;
  std::int32_t words_in_chunk_ = 0;
  std::int32_t stopped_at_ = 0;
  std::array<std::int32_t, 4> unit_number_{};
  std::array<std::int32_t, 4> unit_start_word_{};
  unsigned units_open_ = 0;      // bit u: unit u is open
  std::int32_t words_seen_ = 0;  // words of the text counted so far
  std::vector<TUnitEnd> unit_ends_;
};

// Searches a short text of its own: a concordance line's horizon.
class TAdditionalSearchAndDoEngine : public TSearchAndDoEngine {
 public:
  using TSearchAndDoEngine::TSearchAndDoEngine;
  // Characters that continue a word between letters or digits.
  void HandleAllowables(WideView middle_characters) { allowables_ = WideString(middle_characters); }
  // Scans text (zero-terminated when length < 0) for every item of the set.
  void PrepareFirst(const void* text, std::int32_t length, TSearchFoundEvent on_hit, bool skip_punctuation = false);
  void SetContext_exact_gap_required(std::int32_t gap) { exact_gap_ = gap; }
  std::int32_t Context_exact_gap_required() const { return exact_gap_; }

 protected:
  // The kinds of text as the reading pipeline would give them (no tags).
  void KindsOf(const void* text, std::int32_t length);
  std::vector<Word> own_kinds_;
  WideString allowables_;
  std::int32_t exact_gap_ = 0;
};

// The engine of a word list's match words: does a set find an entry?
class TWLSearchAndDo : public TAdditionalSearchAndDoEngine {
 public:
  explicit TWLSearchAndDo(LCID lcid) : TAdditionalSearchAndDoEngine(true, lcid) {}
  void SetSearchWord(std::int32_t index) { CurrentSearchWord = index; }
  // Whether the current search word finds text, tags of the word ignored.
  bool QuickSearchFoundIgnoringTags(WideView text);
  // Whether any item of the set finds text (one scan), tags ignored.
  bool AnyFoundIgnoringTags(WideView text);

 private:
  // Scans text for one search word (or every one, word -1), tags ignored.
  bool FoundInText(WideView text, std::int32_t word);
};

// The engine of tag-context words: does an item of the set find a hit's tag
// context (the section text, or the tags before the node, that the
// concordance gives the hit)? An item that is a tag alone (`<chapter *>`,
// `<b>`) finds the context when it matches, case ignored and with the
// wildcards, one whole tag of it (each run from < to the next >) or the
// whole context; any other item is searched as a search word in the
// context's text, where tag brackets are punctuation and a tag written in
// the item is ignored (`chapter` finds "<chapter 2>").
class TTagContextSearch : public TAdditionalSearchAndDoEngine {
 public:
  explicit TTagContextSearch(LCID lcid) : TAdditionalSearchAndDoEngine(true, lcid) {}
  // Reports each item that finds context to on_hit, in the set's order,
  // until on_hit calls FoundEnough (the hit's char_index and length give
  // the tag matched, or the whole context). Answers how many reports
  // on_hit answered true.
  std::int32_t SearchTagContext(WideView context, const TSearchFoundEvent& on_hit);

 private:
  // Where a tag-alone item matches: a tag of the context or the whole.
  bool TagAloneFinds(const TWordPattern& w, WideView context, std::int32_t& at, std::int32_t& length);
  WideString folded_;
};

// A concordance has reached its limit: lines >= searches planned times the
// maximum per search word (in 64 bits: the product never rounds or wraps).
bool SearchHitLimitReached(std::int64_t lines, std::int32_t searches_planned, std::int32_t maximum);

}  // namespace cv7
