/*
 * Keeps strings in one ordered vector, stores and reloads them as a version, a count and AStrings,
 * and adds sorting and searching under a locale. Methods that take an index check it against
 * Count() first and call IndexOutOfRange when it does not fit. The locale's sort and search share
 * one comparison, while IndexOf compares the exact characters.
 */
#include "suite/general/string_lists.h"

#include <algorithm>

#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/stream_forms.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

std::int32_t TMyStreamableStringlist::Add(WideView text) {
  items_.emplace_back(text);
  return Count() - 1;
}

// An index equal to Count() appends. The new WideString is built before the vector shifts its
// items, so text may be a view of a string in this list.
void TMyStreamableStringlist::Insert(std::int32_t index, WideView text) {
  if (index < 0 || index > Count()) IndexOutOfRange(index, Count());
  items_.insert(items_.begin() + index, WideString(text));
}

void TMyStreamableStringlist::Delete(std::int32_t index) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  items_.erase(items_.begin() + index);
}

const WideString& TMyStreamableStringlist::Strings(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TMyStreamableStringlist::SetStrings(std::int32_t index, WideView text) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  items_[static_cast<std::size_t>(index)] = WideString(text);
}

std::int32_t TMyStreamableStringlist::IndexOf(WideView text) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == text) return static_cast<std::int32_t>(i);
  return -1;
}

void TMyStreamableStringlist::AddStrings(const TMyStreamableStringlist& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

// The items "a" and "" give "a\n\n", which SetText turns back into the same two. An item that
// holds a line break itself comes back as several.
WideString TMyStreamableStringlist::Text() const {
  WideString out;
  for (const auto& s : items_) {
    out += s;
    out += u'\n';
  }
  return out;
}

void TMyStreamableStringlist::SetText(WideView text) { items_ = SplitLines(text); }

// The two items "ab" and "" take 20 bytes: -1, 2, then 2 with four bytes of text, then 0.
void TMyStreamableStringlist::SaveToStream(TStream& stream) const {
  stream.WriteInt32(-kStreamVersion);
  stream.WriteInt32(Count());
  for (const auto& s : items_) WriteAString(stream, s);
}

bool TMyStreamableStringlist::LoadFromStream(TStream& stream) {
  try {
    if (stream.ReadInt32() != -kStreamVersion) return false;
    std::int32_t n = stream.ReadInt32();
    if (!stream.CountFits(n, 4)) return false;  // every string takes 4 bytes at least
    // Strings are collected here and moved into items_ only after the last one is read, so a
    // failure midway leaves the old list. The stream is not wound back.
    std::vector<WideString> lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) lines.push_back(ReadAString(stream));
    items_ = std::move(lines);
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a list of strings");
    return false;
  }
}

void TLanguageStringlist::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const WideString& a, const WideString& b) {
    return ComparePWidechar(locale_, a.c_str(), b.c_str()) < 0;
  });
}

std::int32_t TLanguageStringlist::IndexOfLocale(WideView text) const {
  // The copy supplies the terminating zero that c_str() needs and a view need not have.
  WideString key(text);
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (ComparePWidechar(locale_, items_[i].c_str(), key.c_str()) == 0)
      return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace cv7
