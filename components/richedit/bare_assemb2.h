// Small scanning routines over character buffers and integer arrays: whether
// a zero-terminated text holds a digit, how often a character occurs in a
// buffer, where a value sits in an integer array, and where an ascending
// array first exceeds a value. Each is one pass with no allocation; none
// keeps state, so any thread may call them.
//
// Counts are clamped: a count of 0 or less scans nothing, and a count larger
// than the array is cut to the array's length, so no routine reads past the
// array it is given. Null text pointers read as empty texts.
#pragma once

#include <cstdint>
#include <span>

namespace cv7 {

// True when a byte before the terminating 0 is a digit '0'..'9'.
bool ContainsADigitA(const char* text);
// True when a UTF-16 unit before the terminating 0 is a digit '0'..'9'.
bool ContainsADigitW(const char16_t* text);

// Number of carriage returns (13) among the first n bytes / units.
std::int32_t Chr13sInPAnsichar(const char* buffer, std::int32_t n);
std::int32_t Chr13sInPChar(const char16_t* buffer, std::int32_t n);
// Number of units equal to c among the first n units.
std::int32_t WideChrsInPChar(const char16_t* buffer, std::int32_t n, char16_t c);

// Index of the first of the first n elements equal to value; -1 when none is
// or n is 0.
std::int32_t PositionInIntegerArray(std::int32_t value, std::span<const std::int32_t> arr, std::int32_t n);

// Index of the last element equal to value; -1 when none is or the array is
// empty. With check set, a value above the last element (unsigned
// comparison) answers -1 without a search.
std::int32_t PositionInArrayOfInteger(std::span<const std::int32_t> arr, std::int32_t value, bool check);

// For an ascending array: -1 with too_big left as it was when the array is
// empty; otherwise too_big tells whether value lies above the last element
// (unsigned comparison), in which case the answer is -1, else the index of
// the last element equal to value, or -1.
std::int32_t PositionInAscendingArrayOfInteger(std::span<const std::int32_t> arr, std::int32_t value,
                                               bool& too_big);

// Index of the first of the first n elements greater than value, both taken
// as unsigned 32-bit numbers; 0 when none is or n is 0 (the same answer as
// when the very first element is greater: callers read 0 as "nothing lies
// before value").
std::int32_t ScanForIntBigger(std::uint32_t value, std::span<const std::int32_t> arr, std::int32_t n);
std::int32_t ScanForIntBigger(std::uint32_t value, std::span<const std::uint32_t> arr, std::int32_t n);

}  // namespace cv7
