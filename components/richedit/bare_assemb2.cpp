/*
 * Answers small questions about character buffers and integer arrays by plain linear scans. The
 * exported functions for bytes and UTF-16 units, and for signed and unsigned arrays, are thin
 * wrappers that pick a type for a shared template. Array scans that take a count go through
 * ScanLength first, while the searches for a last match walk the whole span backwards through
 * LastPosition.
 */
#include "components/richedit/bare_assemb2.h"

#include <algorithm>
#include <cstddef>

namespace cv7 {

namespace {

// With a signed char, bytes above 127 compare as negative numbers and fail the lower bound, so
// they are not taken for digits.
template <typename Char>
bool ContainsADigit(const Char* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text) {
    if (*text >= Char('0') && *text <= Char('9')) return true;
  }
  return false;
}

// The pointer carries no length, so n must not exceed the units the buffer holds. A zero unit does
// not end the count.
template <typename Char>
std::int32_t CountUnits(const Char* buffer, std::int32_t n, Char c) {
  if (buffer == nullptr || n <= 0) return 0;
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < n; ++i) found += buffer[i] == c ? 1 : 0;
  return found;
}

// The number of elements a scan may look at: n, cut to [0, arr.size()].
template <typename T>
std::size_t ScanLength(std::span<const T> arr, std::int32_t n) {
  if (n <= 0) return 0;
  return std::min(static_cast<std::size_t>(n), arr.size());
}

// Here i runs one above the index looked at, so the unsigned counter stops at 0 without wrapping.
// Looking for 7 in {4, 7, 7} gives 2.
std::int32_t LastPosition(std::span<const std::int32_t> arr, std::int32_t value) {
  for (std::size_t i = arr.size(); i > 0; --i) {
    if (arr[i - 1] == value) return static_cast<std::int32_t>(i - 1);
  }
  return -1;
}

// Signed elements are compared as unsigned, so -1 counts as 4294967295. In {2, 5, 9} the value 5
// gives 2, and the value 9 gives 0 because nothing exceeds it.
template <typename T>
std::int32_t FirstBigger(std::uint32_t value, std::span<const T> arr, std::int32_t n) {
  const std::size_t len = ScanLength(arr, n);
  for (std::size_t i = 0; i < len; ++i) {
    if (static_cast<std::uint32_t>(arr[i]) > value) return static_cast<std::int32_t>(i);
  }
  return 0;
}

}  // namespace

bool ContainsADigitA(const char* text) { return ContainsADigit(text); }
bool ContainsADigitW(const char16_t* text) { return ContainsADigit(text); }

std::int32_t Chr13sInPAnsichar(const char* buffer, std::int32_t n) { return CountUnits(buffer, n, '\r'); }
std::int32_t Chr13sInPChar(const char16_t* buffer, std::int32_t n) { return CountUnits(buffer, n, u'\r'); }
std::int32_t WideChrsInPChar(const char16_t* buffer, std::int32_t n, char16_t c) {
  return CountUnits(buffer, n, c);
}

std::int32_t PositionInIntegerArray(std::int32_t value, std::span<const std::int32_t> arr, std::int32_t n) {
  const std::size_t len = ScanLength(arr, n);
  for (std::size_t i = 0; i < len; ++i) {
    if (arr[i] == value) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t PositionInArrayOfInteger(std::span<const std::int32_t> arr, std::int32_t value, bool check) {
  if (arr.empty()) return -1;
  // The shortcut relies on ascending order: in {9, 3} with check set, 9 answers -1 although it
  // sits at index 0.
  if (check && static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(arr.back())) return -1;
  return LastPosition(arr, value);
}

std::int32_t PositionInAscendingArrayOfInteger(std::span<const std::int32_t> arr, std::int32_t value,
                                               bool& too_big) {
  if (arr.empty()) return -1;
  too_big = true;
  if (static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(arr.back())) return -1;
  too_big = false;
  return LastPosition(arr, value);
}

std::int32_t ScanForIntBigger(std::uint32_t value, std::span<const std::int32_t> arr, std::int32_t n) {
  return FirstBigger(value, arr, n);
}

std::int32_t ScanForIntBigger(std::uint32_t value, std::span<const std::uint32_t> arr, std::int32_t n) {
  return FirstBigger(value, arr, n);
}

}  // namespace cv7
