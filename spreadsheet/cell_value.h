// The value of a cell: a tagged value of the kinds a cell may hold (empty,
// null, each integer kind, single, double, currency, date-time, Boolean, an
// 8-bit string or a UTF-16 string). The kind is kept as given, since it
// decides later how the value is written (an 8-bit string becomes an 8-bit
// shared string, a UTF-16 one a 16-bit string).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/base_types.h"
#include "spreadsheet/number_formats.h"

namespace cv7 {

struct TNullValue {
  bool operator==(const TNullValue&) const = default;
};
// Currency: a fixed-point number, the value times 10,000.
struct TCurrencyValue {
  std::int64_t Scaled = 0;
  bool operator==(const TCurrencyValue&) const = default;
};
struct TDateValue {
  double Days = 0;  // days since 30 December 1899, the time as the fraction
  bool operator==(const TDateValue&) const = default;
};

class TCellValue {
 public:
  using Storage = std::variant<std::monostate, TNullValue, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                               std::int32_t, std::uint32_t, std::int64_t, float, double, TCurrencyValue, TDateValue,
                               bool, AnsiString, WideString>;
  TCellValue() = default;
  template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, TCellValue> && std::is_constructible_v<Storage, T>)
  TCellValue(T v) : v_(std::move(v)) {}  // NOLINT(google-explicit-constructor): a value converts as a variant would
  TCellValue(const char16_t* s) : v_(WideString(s)) {}
  TCellValue(const char* s) : v_(AnsiString(s)) {}

  static TCellValue Null() { return TCellValue(TNullValue{}); }
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsNull() const { return std::holds_alternative<TNullValue>(v_); }
  bool IsDate() const { return std::holds_alternative<TDateValue>(v_); }
  bool IsString() const { return IsAnsi() || IsWide(); }
  bool IsAnsi() const { return std::holds_alternative<AnsiString>(v_); }
  bool IsWide() const { return std::holds_alternative<WideString>(v_); }
  bool IsBoolean() const { return std::holds_alternative<bool>(v_); }
  // Every integer kind, single, double, currency.
  bool IsNumber() const;
  // The number of a numeric, date or Boolean value (true is -1); 0 otherwise.
  double AsDouble() const;
  // The text of a string value in UTF-16 (8-bit text through the conversion
  // code page); empty otherwise.
  WideString AsWide() const;
  // Characters of a string value (0 for other kinds).
  std::size_t TextLength() const;
  // The value as the number formatter sees it.
  TXLSCellValue ForFormatting() const;

  const Storage& Data() const { return v_; }
  bool operator==(const TCellValue&) const = default;

 private:
  Storage v_;
};

}  // namespace cv7
