/*
 * Provides a list of 32-bit integers, a variant that also remembers the position of one active
 * entry, and the locale comparisons used for sorting strings. Both lists load into temporary
 * storage and take the result over only when it is complete, so a refused stream leaves them as
 * they were. The active variant builds on the plain list's stream form and puts its position in
 * front.
 */
#include "suite/general/useful_classes.h"

#include <algorithm>
#include <string>

#include "platform/collation.h"
#include "platform/locales.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

// Callers go on to use the index straight after their check, so they depend on this call not
// coming back.
void IndexOutOfRange(std::int64_t index, std::int64_t count) {
  AssertionFailure("trying to get data index " + std::to_string(index) + " (Count = " +
                   std::to_string(count) + ")");
}

std::int32_t TCVLongintList::AddOne(std::int32_t value) {
  items_.push_back(value);
  return Count() - 1;
}

// Here index may equal Count(), which appends; the methods that address an existing entry refuse
// that value.
void TCVLongintList::Insert(std::int32_t index, std::int32_t value) {
  if (index < 0 || index > Count()) IndexOutOfRange(index, Count());
  items_.insert(items_.begin() + index, value);
}

std::int32_t TCVLongintList::GetAValue(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TCVLongintList::SetAValue(std::int32_t index, std::int32_t value) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  items_[static_cast<std::size_t>(index)] = value;
}

void TCVLongintList::Delete(std::int32_t index) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  items_.erase(items_.begin() + index);
}

std::int32_t TCVLongintList::IndexOf(std::int32_t value) const {
  auto it = std::find(items_.begin(), items_.end(), value);
  return it == items_.end() ? -1 : static_cast<std::int32_t>(it - items_.begin());
}

void TCVLongintList::Sort() { std::sort(items_.begin(), items_.end()); }

void TCVLongintList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(Count());
  for (std::int32_t v : items_) stream.WriteInt32(v);
}

bool TCVLongintList::LoadFromStream(TStream& stream) {
  try {
    std::int32_t n = stream.ReadInt32();
    // Each value takes 4 bytes, so the count is held against the stream before the vector is
    // sized; a negative n would otherwise become a huge size.
    if (!stream.CountFits(n, 4)) return false;
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (auto& v : values) v = stream.ReadInt32();
    items_ = std::move(values);
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a list of numbers");
    return false;
  }
}

// -1 is accepted and means that no entry is active.
void TCVActiveLongintList::SetActiveIndex(std::int32_t index) {
  if (index < -1 || index >= Count()) IndexOutOfRange(index, Count());
  active_ = index;
}

// With no active entry the index is -1, which ends in GetAValue's index assertion, so check for
// that first.
std::int32_t TCVActiveLongintList::ActiveValue() const { return GetAValue(active_); }

// Among duplicates the first one becomes active. An absent value answers false and keeps the
// present choice.
bool TCVActiveLongintList::SetActiveValue(std::int32_t value) {
  std::int32_t i = IndexOf(value);
  if (i < 0) return false;
  active_ = i;
  return true;
}

void TCVActiveLongintList::Clear() {
  TCVLongintList::Clear();
  active_ = -1;
}

// The values 10, 20, 30 with the second one active are stored as 1, 3, 10, 20, 30.
void TCVActiveLongintList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(active_);
  TCVLongintList::SaveToStream(stream);
}

bool TCVActiveLongintList::LoadFromStream(TStream& stream) {
  try {
    std::int32_t active = stream.ReadInt32();
    TCVLongintList copy;
    if (!copy.LoadFromStream(stream)) return false;
    // The position precedes the list in the stream, so it can be checked only now that the count
    // is known: with 3 values, -1 to 2 is accepted.
    if (active < -1 || active >= copy.Count()) return false;
    items_ = copy.Values();
    active_ = active;
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a list of numbers with its active one");
    return false;
  }
}

// A null pointer counts as an empty string, and the text ends at its first zero.
int ComparePWidechar(LCID locale, const char16_t* a, const char16_t* b) {
  return CompareStringLocale(locale, WideView(a ? a : u""), WideView(b ? b : u""));
}

int ComparePAnsichar(LCID locale, const char* a, const char* b) {
  return CompareStringLocale(locale, 0, std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

// Follows the user's own locale, so the order can differ between machines; use ComparePWidechar
// where a list has its own locale.
int Compare2Strings(WideView a, WideView b) { return CompareStringLocale(LOCALE_USER_DEFAULT, a, b); }

}  // namespace cv7
