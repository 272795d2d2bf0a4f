// Search-word sets: the words a concordance looks for (and its context,
// exclusion and tag-context words), parsed from the search syntax of
// docs/SEARCH-WORDS.md into patterns the search engine (search_engines.h)
// runs over text.
//
// A set is made from the text settings' six syntax characters and a locale
// (whose case mapping folds letters). AddedSearchWords parses a typed text:
// alternatives split at the alternative character become items of their
// own; a text the syntax cannot parse adds nothing (false, set unchanged).
// Each item keeps its typed text, its per-word hit limit and hit counter,
// a free 32-bit number the caller may use (the key-word plots store their
// row there) and its compiled pattern.
//
// Safety rules of this unit:
//  1. Nothing is added from a text that fails to parse: a whole call (one
//     typed text, or one file) is all or nothing.
//  2. LoadFromFile only reads, and refuses files above 16 MiB.
//  3. The stream reader checks every count and length against the bytes
//     left before allocating, and re-parses each text: a damaged stream
//     fails the read and leaves the set unchanged.
//  4. Index errors are assertions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "platform/locales.h"
#include "platform/stream.h"

namespace cv7 {

// --- syntax ---------------------------------------------------------------------------------

// The six syntax characters in the text settings' order.
struct TSearchSyntax {
  char16_t any_run = u'*';      // any run of word characters inside a word (none included)
  char16_t one_char = u'?';     // exactly one word character
  char16_t any_word = u'^';     // any one word of a phrase (stands alone)
  char16_t alternative = u'/';  // between alternatives (each its own item)
  char16_t number = u'#';       // a run of one or more digits
  char16_t literal = u'~';      // the next character taken literally
  // A zero character in the settings keeps the default of its place.
  static TSearchSyntax FromArray(const std::array<char16_t, 6>& chars);
  std::array<char16_t, 6> AsArray() const;
};

// Characters of the syntax that are not among the six: a tag within a word
// and a word's own context words.
inline constexpr char16_t kSearchTagOpen = u'<';
inline constexpr char16_t kSearchTagClose = u'>';
inline constexpr char16_t kOwnContextOpen = u'{';
inline constexpr char16_t kOwnContextClose = u'}';
inline constexpr char16_t kOwnContextSeparator = u',';

// The longest typed text one item may have (units).
inline constexpr std::size_t kMaxSearchWordLength = 1000;
// The largest search-word file LoadFromFile reads.
inline constexpr std::int64_t kMaxSearchWordFileBytes = std::int64_t{16} << 20;

// Case folding of search words and text: the locale's simple lower-case
// mapping of one character (Turkish and Azeri map I to dotless i and
// dotted capital I to i).
class TSearchCaseFold {
 public:
  explicit TSearchCaseFold(LCID lcid = DefaultLCID());
  char16_t Fold(char16_t c) const {
    if (c < 128) return ascii_[c];
    return FoldWide(c);
  }

 private:
  char16_t FoldWide(char16_t c) const;
  std::array<char16_t, 128> ascii_{};
  bool turkic_ = false;
};

// --- patterns ---------------------------------------------------------------------------------

enum class TPatternElemKind : std::uint8_t { Char, AnyRun, OneChar, Digits };

struct TPatternElem {
  TPatternElemKind kind = TPatternElemKind::Char;
  char16_t c = 0;  // the folded character of a Char element
};

// One word of a phrase.
struct TWordPattern {
  bool any_word = false;           // the any-word character: any token
  std::vector<TPatternElem> word;  // the word part (folded)
  bool plain = true;               // only Char elements in the word part
  WideString folded;               // the word part's text when plain
  bool has_tag = false;            // a tag was written in the word
  std::vector<TPatternElem> tag;   // the tag, brackets included (folded)
};

// A parsed item: the words of its phrase and its own context words.
struct TSearchPattern {
  std::vector<TWordPattern> words;
  std::vector<WideString> own_context;  // typed texts, each a search word
  bool has_wildcards = false;
  bool has_tags = false;
};

// Parses one alternative (no alternative character outside its own context
// part). False when the syntax cannot parse it.
bool ParseSearchPattern(WideView text, const TSearchSyntax& syntax, const TSearchCaseFold& fold, TSearchPattern& out);
// Splits a typed text at the alternative characters that are not escaped,
// inside a tag or inside a context part; each piece trimmed. False when a
// piece is empty or a bracket is left open.
bool SplitSearchAlternatives(WideView text, const TSearchSyntax& syntax, std::vector<WideString>& out);

// Whether text holds paired tag markup: a starter of one of the pairs of
// tag_chars (the text settings' 12 tag characters: six starters, then
// their six enders; a zero starter is no pair) with its ender after it.
bool ContainsPairedTagMarkup(WideView text, const std::array<char16_t, 12>& tag_chars);

// --- the record of an item ---------------------------------------------------------------------

// The fixed part of an item (64 bytes in the stream form; offsets below).
struct TSearch_word_format_rec {
  WideString text;                // the item as typed (its text first)
  std::int32_t hits_wanted = 0;   // per-word limit of stored hits; 0 none
  std::int32_t hits_found = 0;    // stored hits counted so far
  std::int32_t spaces_in_sw = 0;  // words of the phrase less one
  std::uint8_t flags = 0;         // kSWFlag* bits
  std::int32_t number = 0;        // free for the caller (byte 60)

  static constexpr std::size_t kSize = 64;
  static constexpr std::size_t kTextLengthOffset = 0;
  static constexpr std::size_t kHitsWantedOffset = 4;
  static constexpr std::size_t kHitsFoundOffset = 8;
  static constexpr std::size_t kSpacesOffset = 12;
  static constexpr std::size_t kFlagsOffset = 16;
  static constexpr std::size_t kNumberOffset = 60;
  static_assert(kNumberOffset + 4 == kSize);
};

inline constexpr std::uint8_t kSWFlagWildcards = 0x01;   // a wildcard, number or any-word character
inline constexpr std::uint8_t kSWFlagTags = 0x02;        // a tag written in a word
inline constexpr std::uint8_t kSWFlagOwnContext = 0x04;  // carries context words of its own

// --- the sets ---------------------------------------------------------------------------------

// The kinds of set, as the C interface numbers them.
enum TSearchItemKind : Byte {
  search_item_search_words = 0,
  search_item_tag_context_words = 1,
  search_item_exclusion_words = 2,
  search_item_context_words = 3,
};

class TBaseSearchItems {
 public:
  TBaseSearchItems(Byte kind, const std::array<char16_t, 6>& syntax_chars, LCID lcid);
  virtual ~TBaseSearchItems();
  TBaseSearchItems(const TBaseSearchItems&) = delete;
  TBaseSearchItems& operator=(const TBaseSearchItems&) = delete;

  Byte Kind() const { return kind_; }
  LCID Locale() const { return lcid_; }
  const TSearchSyntax& Syntax() const { return syntax_; }
  const TSearchCaseFold& CaseFold() const { return fold_; }
  // A new locale re-folds every item.
  void SetLocale(LCID lcid);

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // The item's record; an index outside the set is an assertion.
  const TSearch_word_format_rec& GetSWR(std::int32_t index) const;
  // Stores a record back. A changed text is parsed again; false (nothing
  // changed) when it cannot be parsed or holds an alternative character.
  bool PutSWR(std::int32_t index, const TSearch_word_format_rec& rec);
  const TSearchPattern& GetPattern(std::int32_t index) const;
  std::int32_t GetSpacesInSW(std::int32_t index) const { return GetSWR(index).spaces_in_sw; }

  // Parses text and adds its alternatives, each with the hit limit
  // hits_wanted (0 or less: none). False, nothing added, when the text is
  // empty or any alternative cannot be parsed.
  bool AddedSearchWords(WideView text, std::int32_t hits_wanted = 0);
  void Clear();
  // Adds a word or phrase per line of a file (UTF-8, or UTF-16 with a
  // byte-order mark; without a mark, text that is not UTF-8 is read in the
  // system code page), each with the hit limit n (0: none). True when at
  // least one item was added; false, nothing added, for a missing file, one
  // above 16 MiB, or a line that cannot be parsed.
  bool LoadFromFile(const std::filesystem::path& name, std::int32_t n);

  // --- hit counters ---
  void ClearHits();
  std::int32_t GetHitsFound(std::int32_t index) const { return GetSWR(index).hits_found; }
  // Takes the counters from hits (missing ones 0).
  void SetHits(const std::vector<std::int32_t>& hits);
  // One stored hit of the item; answers whether its limit is now reached.
  bool NoteStoredHit(std::int32_t index);
  bool LimitReached(std::int32_t index) const;

  // --- options ---
  bool AllRequired = false;      // context words: every one must be found
  bool ExactPosition = false;    // context words: at the exact gap only
  std::int32_t RestrictTo = -1;  // search only this item (negative: all)

  // The items' texts with the alternative character between them.
  WideString AllWordsAsText() const;
  // Whether any item carries tags / context words of its own.
  bool AnyWithTags() const;

  // Changes with every change of the items (engines rebuild their index).
  std::uint64_t Generation() const { return generation_; }

  // --- stream form (docs/FORMATS.md) ---
  void SaveToStream(TStream& stream) const;
  // False (set unchanged) on any damage or text that no longer parses.
  bool ReadFromStream(TStream& stream);

 private:
  struct TItem {
    TSearch_word_format_rec rec;
    TSearchPattern pattern;
  };
  bool ParsedItems(WideView text, std::int32_t hits_wanted, std::vector<TItem>& out) const;
  TItem& At(std::int32_t index);
  const TItem& At(std::int32_t index) const;

  Byte kind_;
  TSearchSyntax syntax_;
  LCID lcid_;
  TSearchCaseFold fold_;
  std::vector<TItem> items_;
  std::uint64_t generation_ = 0;
};

class TSearchWordItems : public TBaseSearchItems {
 public:
  explicit TSearchWordItems(const std::array<char16_t, 6>& syntax_chars, LCID lcid = DefaultLCID())
      : TBaseSearchItems(search_item_search_words, syntax_chars, lcid) {}
};
class TContextWordItems : public TBaseSearchItems {
 public:
  explicit TContextWordItems(const std::array<char16_t, 6>& syntax_chars, LCID lcid = DefaultLCID())
      : TBaseSearchItems(search_item_context_words, syntax_chars, lcid) {}
};
class TExclusionWordItems : public TBaseSearchItems {
 public:
  explicit TExclusionWordItems(const std::array<char16_t, 6>& syntax_chars, LCID lcid = DefaultLCID())
      : TBaseSearchItems(search_item_exclusion_words, syntax_chars, lcid) {}
};
class TTagContextWordItems : public TBaseSearchItems {
 public:
  explicit TTagContextWordItems(const std::array<char16_t, 6>& syntax_chars, LCID lcid = DefaultLCID())
      : TBaseSearchItems(search_item_tag_context_words, syntax_chars, lcid) {}
};

// A new set of the kind (0..3), or null for another kind.
std::unique_ptr<TBaseSearchItems> NewSearchItems(Byte kind, const std::array<char16_t, 6>& syntax_chars, LCID lcid);

// The stream form's version.
inline constexpr std::int32_t kSearchItemsStreamVersion = 1;

}  // namespace cv7
