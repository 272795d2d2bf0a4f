// The key-word list a source-text viewer colours (TSimpleSearchlist: each
// word with its search flags and whether it is a "negative" key word, shown
// in the second colour scheme), the list of key-word positions found in a
// text (T3LongintList: start, length, key-word number), and the search
// flags of a typed word (FlagsFromSW).
//
// The words are search words of the default search syntax
// (docs/SEARCH-WORDS.md): a word may hold wildcards, and alternatives split
// at "/" colour as one key word.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/locales.h"

namespace cv7 {

// The search flags (kSWFlag* bits of search_word_items.h) of a word in the
// default syntax; 0 for a word the syntax cannot parse.
std::uint8_t FlagsFromSW(WideView word);

struct TSimpleSearchEntry {
  WideString word;
  std::uint8_t flags = 0;
  bool negative = false;
  friend bool operator==(const TSimpleSearchEntry&, const TSimpleSearchEntry&) = default;
};

class TSimpleSearchlist {
 public:
  // The default search settings: the default syntax characters and locale.
  TSimpleSearchlist() = default;
  explicit TSimpleSearchlist(LCID lcid) : lcid_(lcid) {}

  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
  // Adds a word with its flags; answers its index.
  std::int32_t Add(WideView word, std::uint8_t flags, bool negative = false);
  // Adds a word with the flags FlagsFromSW finds.
  std::int32_t Add(WideView word, bool negative = false) { return Add(word, FlagsFromSW(word), negative); }
  const TSimpleSearchEntry& Get(std::int32_t index) const { return entries_.at(static_cast<std::size_t>(index)); }
  void Clear() { entries_.clear(); }
  LCID Locale() const { return lcid_; }
  void SetLocale(LCID lcid) { lcid_ = lcid; }
  const std::array<char16_t, 6>& SyntaxChars() const { return syntax_; }
  friend bool operator==(const TSimpleSearchlist&, const TSimpleSearchlist&) = default;

 private:
  std::vector<TSimpleSearchEntry> entries_;
  LCID lcid_ = DefaultLCID();
  std::array<char16_t, 6> syntax_{u'*', u'?', u'^', u'/', u'#', u'~'};
};

// A triple of 32-bit integers: a key-word position.
struct T3Longint {
  std::int32_t a = 0;  // start
  std::int32_t b = 0;  // length
  std::int32_t c = 0;  // key-word number (-1: a single marked word)
  friend bool operator==(const T3Longint&, const T3Longint&) = default;
};

class T3LongintList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  void Add(std::int32_t a, std::int32_t b, std::int32_t c) { items_.push_back({a, b, c}); }
  // An index outside the list is an assertion.
  const T3Longint& Get(std::int32_t index) const;
  void Clear() { items_.clear(); }
  std::vector<T3Longint>& Items() { return items_; }
  const std::vector<T3Longint>& Items() const { return items_; }

 private:
  std::vector<T3Longint> items_;
};

}  // namespace cv7
