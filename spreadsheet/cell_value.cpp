/*
 * Answers questions about a cell's value by looking at which alternative the variant holds. Kinds
 * that do not fit a question give zero or empty text instead of an error.
 */
#include "spreadsheet/cell_value.h"

#include <type_traits>

#include "spreadsheet/xls_strings.h"

namespace cv7 {

bool TCellValue::IsNumber() const {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // bool counts as arithmetic in C++, so it is excluded by name; currency is a struct and
        // has to be let in.
        return (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, TCurrencyValue>;
      },
      v_);
}

double TCellValue::AsDouble() const {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        // This test must precede the arithmetic one, which would turn true into 1. Further down, a
        // currency with Scaled 12345 gives 1.2345.
        if constexpr (std::is_same_v<T, bool>) return v ? -1.0 : 0.0;
        else if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(v);
        else if constexpr (std::is_same_v<T, TCurrencyValue>) return static_cast<double>(v.Scaled) / 10000.0;
        else if constexpr (std::is_same_v<T, TDateValue>) return v.Days;
        else return 0.0;
      },
      v_);
}

WideString TCellValue::AsWide() const {
  if (const auto* w = std::get_if<WideString>(&v_)) return *w;
  if (const auto* a = std::get_if<AnsiString>(&v_)) return AnsiToWide(*a);
  return {};
}

std::size_t TCellValue::TextLength() const {
  // Counts UTF-16 units, so a surrogate pair counts as two.
  if (const auto* w = std::get_if<WideString>(&v_)) return w->size();
  if (const auto* a = std::get_if<AnsiString>(&v_)) return a->size();
  return 0;
}

TXLSCellValue TCellValue::ForFormatting() const {
  if (const auto* w = std::get_if<WideString>(&v_)) return TXLSCellValue::Text(*w);
  if (const auto* a = std::get_if<AnsiString>(&v_)) return TXLSCellValue::Ansi(*a);
  if (const auto* b = std::get_if<bool>(&v_)) return TXLSCellValue::Bool(*b);
  if (IsDate()) return TXLSCellValue::Date(AsDouble());
  if (IsNumber()) return TXLSCellValue::Num(AsDouble());
  // Empty and null values end here as a default-constructed value.
  return {};
}

}  // namespace cv7
