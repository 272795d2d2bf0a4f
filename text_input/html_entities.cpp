/*
 * Parses entity definitions into a list and rewrites the character references of a UTF-16 text in
 * place. Definitions pass through AddIfFormatOK and Add into a vector that keeps their order and a
 * map from the case-folded reference to its character, which CharFor consults. The replacement
 * pass decodes numeric references itself and asks CharFor about named ones. Overloads without a
 * list argument share one process-wide list, which LoadUserHTMLEntities replaces as a whole.
 */
#include "text_input/html_entities.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/collation.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

namespace {

constexpr std::int32_t kMaxCodePoint = 0x10FFFF;

// Takes 64 bits so that an oversized or negative number is rejected here, before callers narrow it
// to 32 bits.
bool IsCharacterCode(std::int64_t c) {
  return c >= 1 && c <= kMaxCodePoint && !(c >= 0xD800 && c <= 0xDFFF);
}

WideString Folded(WideView s) {
  WideString out(s);
  LowerCaseInPlace(out.data(), out.size());
  return out;
}

// A decimal integer with an optional sign, as a whole; nothing when the text
// is not one. Values too large for 64 bits count as numbers out of range.
std::optional<std::int64_t> DecimalValue(WideView s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    // The cap lies far above the last code point, so an overlong number still fails
    // IsCharacterCode and v * 10 cannot overflow.
    v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), std::int64_t{1} << 40);
  }
  return negative ? -v : v;
}

// Writes code point c at w (one unit, or a surrogate pair) and answers the
// units written.
std::int32_t PutCodePoint(char16_t* w, std::int32_t c) {
  if (c <= 0xFFFF) {
    w[0] = static_cast<char16_t>(c);
    return 1;
  }
  // U+1F600 leaves 0xF600 here: its top bits 0x3D give 0xD83D, its low ten bits 0x200 give 0xDE00.
  c -= 0x10000;
  w[0] = static_cast<char16_t>(0xD800 + (c >> 10));
  w[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return 2;
}

int DigitValue(char16_t c, bool hex) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (hex && c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (hex && c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// Member by member: moving the whole record here draws a false
// maybe-uninitialized warning from g++ 12 when built with hidden visibility.
TEntityRecHolder::TEntityRecHolder(TEntity_rec rec) {
  data.char_num = rec.char_num;
  data.human = std::move(rec.human);
  // Measured on data.human, because rec.human has already been moved from.
  data.len = static_cast<std::int32_t>(data.human.size());
}

const TEntityRecHolder& TEntityRecList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

// The vector, the map and longest_ describe the same entries and must be emptied together; a stale
// longest_ would widen the scan for named references.
void TEntityRecList::Clear() {
  items_.clear();
  by_folded_reference_.clear();
  longest_ = 0;
}

bool TEntityRecList::Add(WideView human, std::int32_t char_num) {
  if (human.empty() || human.front() != u'&' || !IsCharacterCode(char_num)) return false;
  items_.emplace_back(TEntity_rec{char_num, 0, WideString(human)});
  // A later duplicate still enters items_ and Count, but lookups keep answering with the earlier
  // character.
  by_folded_reference_.emplace(Folded(human), char_num);  // the first one wins
  longest_ = std::max(longest_, human.size());
  return true;
}

void TEntityRecList::LoadUpDefaults() {
  Clear();
  Add(u"&gt;", 62);
  Add(u"&lt;", 60);
  Add(u"&ast;", 42);
}

void TEntityRecList::AddIfFormatOK(WideView entry) {
  if (entry.empty() || entry.front() != u'&') return;
  std::size_t split = entry.find(u'\t');
  if (split == WideView::npos || split < 1) split = entry.find(u' ');
  if (split == WideView::npos || split < 1) return;
  WideView human = entry.substr(0, split);
  WideView rest = TrimView(entry.substr(split + 1));
  std::int64_t code = 0;
  // A number takes precedence over a literal character: "9" means code point 9, not the digit. A
  // lone "+" is no number, so it falls through and stands for itself.
  if (auto number = DecimalValue(rest)) {
    code = *number;
  } else if (!rest.empty()) {
    code = rest.size() >= 2 && IsHighSurrogate(rest[0]) && IsLowSurrogate(rest[1])
               ? static_cast<std::int64_t>(CombineSurrogates(rest[0], rest[1]))
               : static_cast<std::int64_t>(rest[0]);
  }
  if (!IsCharacterCode(code)) return;  // malformed: skipped
  Add(human, static_cast<std::int32_t>(code));
}

// Fills a temporary list first, so a failed read leaves this one untouched. The qualified call is
// needed because this method hides the reader's method of the same name and would otherwise call
// itself.
bool TEntityRecList::LoadedFromFile(const std::filesystem::path& file_name) {
  TEntityRecList loaded;
  if (!loaded.TSimpleUserTextFileReader::LoadedFromFile(file_name)) return false;
  items_ = std::move(loaded.items_);
  by_folded_reference_ = std::move(loaded.by_folded_reference_);
  longest_ = loaded.longest_;
  return true;
}

std::int32_t TEntityRecList::CharFor(WideView reference) const {
  if (reference.size() > longest_) return -1;
  auto it = by_folded_reference_.find(Folded(reference));
  return it == by_folded_reference_.end() ? -1 : it->second;
}

// The reference stays good for the whole process, but references obtained from Items do not
// survive a LoadUserHTMLEntities call.
TEntityRecList& GlobalEntityList() {
  static TEntityRecList list = [] {
    TEntityRecList l;
    l.LoadUpDefaults();
    return l;
  }();
  return list;
}

bool LoadUserHTMLEntities(const std::filesystem::path& folder) {
  TEntityRecList user;
  if (!user.LoadedFromFile(folder / PathFromWide(kUserEntityFileName))) return false;
  TEntityRecList defaults;
  defaults.LoadUpDefaults();
  // Appending the defaults last lets a user's own "&lt;" win, since Add keeps the first mapping.
  for (std::int32_t i = 0; i < defaults.Count(); ++i)
    user.Add(defaults.Items(i).data.human, defaults.Items(i).data.char_num);
  GlobalEntityList() = std::move(user);
  return true;
}

// The write position w never passes the read position r, so one buffer serves both. Output is not
// scanned again: with "&amp;" listed as 38, "&amp;lt;" becomes "&lt;" and stays so.
std::int32_t ReplaceHTMLEntities(char16_t* t, std::int32_t length, const TEntityRecList& list) {
  if (!t || length <= 0) return 0;
  const std::size_t n = static_cast<std::size_t>(length);
  const std::size_t longest = list.LongestReference();
  std::size_t r = 0, w = 0;
  while (r < n) {
    if (t[r] != u'&' || r + 1 >= n) {
      t[w++] = t[r++];
      continue;
    }
    if (t[r + 1] == u'#') {
      std::size_t p = r + 2;
      const bool hex = p < n && (t[p] == u'x' || t[p] == u'X');
      if (hex) ++p;
      const std::size_t digits_start = p;
      std::int64_t value = 0;
      // Capping one above the last code point keeps a long digit run invalid instead of letting it
      // overflow or wrap into a valid code.
      for (int d; p < n && (d = DigitValue(t[p], hex)) >= 0; ++p)
        value = std::min<std::int64_t>(value * (hex ? 16 : 10) + d, kMaxCodePoint + 1);
      const bool has_digits = p > digits_start;
      // The ';' is consumed only after digits. "&#233;" shrinks from six units to one, and
      // "&#x41g" gives "Ag".
      if (has_digits && p < n && t[p] == u';') ++p;
      if (has_digits && IsCharacterCode(value)) {
        w += static_cast<std::size_t>(PutCodePoint(t + w, static_cast<std::int32_t>(value)));
      } else {
        while (r < p) t[w++] = t[r++];  // left as it is
      }
      r = p;
      continue;
    }
    // A named reference can be no longer than the longest one listed.
    const std::size_t limit = std::min(n, r + longest);
    // Looks for the terminator within the longest listed length, which bounds the work for each
    // '&'. With the defaults (longest 5), "&lt;b" stops at index 3, so end is 4 and "&lt;" is
    // looked up.
    std::size_t q = r + 1;
    while (q < limit && t[q] != u' ' && t[q] != u';') ++q;
    // Zero means no candidate: the length limit was reached before a terminator or the end of the
    // text. At the text's end an unterminated "&lt" is looked up as it stands and matches only if
    // listed without ';'.
    std::size_t end = 0;
    if (q < limit)
      end = q + 1;
    else if (limit == n)
      end = n;
    std::int32_t c = end > r ? list.CharFor(WideView(t + r, end - r)) : -1;
    if (c > 0) {
      // Every listed reference holds at least "&" and one more unit, so the
      // replacement never overtakes the reading position.
      w += static_cast<std::size_t>(PutCodePoint(t + w, c));
      r = end;
    } else {
      // Only the '&' is copied, so a reference starting later within the scanned stretch is still
      // found.
      t[w++] = t[r++];
    }
  }
  return static_cast<std::int32_t>(w);
}

std::int32_t ReplaceHTMLEntities(char16_t* text, const TEntityRecList& list) {
  if (!text) return 0;
  std::int32_t n = ReplaceHTMLEntities(text, static_cast<std::int32_t>(WideLength(text)), list);
  // The result is never longer than the input, so the terminator always fits in the original
  // buffer.
  text[n] = 0;
  return n;
}

std::int32_t ReplaceHTMLEntities(char16_t* text) { return ReplaceHTMLEntities(text, GlobalEntityList()); }

void ReplaceHTMLEntities(WideString& text, const TEntityRecList& list) {
  text.resize(static_cast<std::size_t>(
      ReplaceHTMLEntities(text.data(), static_cast<std::int32_t>(text.size()), list)));
}

void ReplaceHTMLEntities(WideString& text) { ReplaceHTMLEntities(text, GlobalEntityList()); }

}  // namespace cv7
