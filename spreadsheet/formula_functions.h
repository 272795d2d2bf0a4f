// The worksheet functions the formula compiler writes and the token decoder
// reads: name, number in the MS-XLS function table, and fixed argument
// count (-1 for a variable count). ROUNDUP, ROUNDDOWN, FLOOR and CEILING
// take two arguments. "<UDF>" (255) is the call of an add-in or
// user-defined function whose name is its first argument.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cv7 {

struct TXLSFunctionRec {
  const char16_t* Name;
  std::uint16_t Code;
  std::int8_t ArgsCount;
};

constexpr std::uint16_t kUdfFunctionCode = 255;

std::span<const TXLSFunctionRec> XLSFunctions();
// The first row with that name (ASCII case-blind), or nullptr.
const TXLSFunctionRec* FindFunctionByName(std::u16string_view name);
// The first row with that code, or nullptr.
const TXLSFunctionRec* FindFunctionByCode(std::uint16_t code);

}  // namespace cv7
