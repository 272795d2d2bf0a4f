// Sort keys for texts made only of ASCII characters, in exactly the order
// the collator of a locale and flags (platform/collation.h) gives them, made
// without asking the collator for each text.
//
// Under the collator every ASCII character is one collation element: it is
// ignored entirely, or it is "variable" (spaces and punctuation in word
// sort: they decide only after everything else, by their own order), or it
// has a primary weight (its base letter, digit or symbol) and, among the
// characters of the same primary weight, an order of accents and case. A
// key is therefore the characters' primary ranks, then their ranks inside
// their primary class, then (when some character is variable) the variable
// characters' ranks with every other character above them, the three runs
// parted by a byte below every rank: two keys compare byte by byte exactly
// as the collator compares their texts.
//
// The table of ranks is learnt from the collator itself, one character and
// one pair of characters at a time, and then checked against it on every
// text of up to two ASCII characters; a collator that orders ASCII in a way
// this shape cannot follow (contractions such as Danish "aa", digits
// compared as numbers, a fold of case that leaves ASCII) fails the check
// and gets no table: its texts keep the collator's own keys.
//
// Keys of this unit and the collator's own keys are not comparable with one
// another: a caller that meets a text with a character beyond ASCII
// compares that text through the collator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

class TAsciiSortKeys {
 public:
  // The table for a locale id and collator flags, made on first use and
  // kept for the life of the process; null when the collator's order of
  // ASCII texts cannot be followed by such keys.
  static const TAsciiSortKeys* For(LCID lcid, std::uint32_t flags);
  // Whether every unit of a single-byte code page's lower half is the ASCII
  // character of the same number, so that bytes below 128 are ASCII.
  static bool CodePageKeepsAscii(std::uint16_t code_page);

  // Appends the key of text to out and answers true when every unit is
  // ASCII; otherwise answers false and out is as it was.
  bool AppendKey(WideView text, std::string& out) const;
  // The same for single bytes below 128 (callers check the code page).
  bool AppendKey(std::string_view bytes, std::string& out) const;

  // Builds the table from the collator; Usable() tells whether the check
  // passed. For tests and For.
  TAsciiSortKeys(LCID lcid, std::uint32_t flags);
  bool Usable() const { return usable_; }

 private:
  template <class Unit>
  bool Append(const Unit* units, std::size_t n, std::string& out) const;
  bool Learn(LCID lcid, std::uint32_t flags);
  bool Check(LCID lcid, std::uint32_t flags) const;

  // Ranks start at 2: 1 parts the runs, 0 never occurs.
  static constexpr std::uint8_t kIgnored = 0;
  static constexpr std::uint8_t kRunEnd = 1;
  static constexpr std::uint8_t kAboveVariables = 0xFF;
  // Per character: its primary rank (kIgnored for ignored and variable
  // characters), its rank inside its primary class, its rank among the
  // variable characters (kAboveVariables for the others, kIgnored for
  // ignored ones).
  std::array<std::uint8_t, 128> primary_{};
  std::array<std::uint8_t, 128> inner_{};
  std::array<std::uint8_t, 128> variable_{};
  bool any_variable_ = false;
  bool usable_ = false;
};

}  // namespace cv7
