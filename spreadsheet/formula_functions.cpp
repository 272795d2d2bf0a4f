/*
 * Holds one constant table of worksheet functions and finds its rows by name or by code, in a
 * plain scan from the top. The pointers and the span it hands out refer to that table itself, so
 * they stay valid for the whole run and must not be freed.
 */
#include "spreadsheet/formula_functions.h"

#include <array>
#include <string_view>

namespace cv7 {

namespace {

// The size has to match the rows: a row too many does not compile, and one too few leaves a row
// with a null Name that the name lookup would read. A count of 0 or more is what lets the decoder
// take a token without its own count: code 27 gives ROUND and pops two texts.
constexpr std::array<TXLSFunctionRec, 78> kFunctions = {{
    {u"IF", 1, 3},           {u"ISERROR", 3, 1},    {u"AND", 36, -1},          {u"OR", 37, -1},
    {u"NOT", 38, 1},         {u"COUNT", 0, -1},     {u"SUM", 4, -1},           {u"AVERAGE", 5, -1},
    {u"MIN", 6, -1},         {u"MAX", 7, -1},       {u"ROW", 8, -1},           {u"COLUMN", 9, -1},
    {u"NPV", 11, -1},        {u"STDEV", 12, -1},    {u"PRODUCT", 183, -1},     {u"SUMPRODUCT", 228, -1},
    {u"FREQUENCY", 252, 2},  {u"SUMSQ", 321, -1},   {u"SUMX2MY2", 304, -1},    {u"SUMX2PY2", 305, -1},
    {u"SUMXMY2", 303, -1},   {u"SUMIF", 345, -1},   {u"SIN", 15, 1},           {u"COS", 16, 1},
    {u"TAN", 17, 1},         {u"ATAN", 18, 1},      {u"SQRT", 20, 1},          {u"EXP", 21, 1},
    {u"LN", 22, 1},          {u"LOG10", 23, 1},     {u"ABS", 24, 1},           {u"INT", 25, 1},
    {u"SIGN", 26, 1},        {u"ROUND", 27, 2},     {u"LOOKUP", 28, -1},       {u"INDEX", 29, -1},
    {u"REPT", 30, 2},        {u"MID", 31, 3},       {u"LEN", 32, 1},           {u"VALUE", 33, 1},
    {u"MOD", 39, 2},         {u"DSUM", 41, 3},      {u"VAR", 46, -1},          {u"DATE", 65, 3},
    {u"TIME", 66, 3},        {u"DAY", 67, 1},       {u"MONTH", 68, 1},         {u"YEAR", 69, 1},
    {u"WEEKDAY", 70, 1},     {u"HOUR", 71, 1},      {u"MINUTE", 72, 1},        {u"SECOND", 73, 1},
    {u"NOW", 74, 0},         {u"HLOOKUP", 101, 4},  {u"VLOOKUP", 102, 4},      {u"LOWER", 112, 1},
    {u"UPPER", 113, 1},      {u"PROPER", 114, 1},   {u"LEFT", 115, 2},         {u"RIGHT", 116, 2},
    {u"TRIM", 118, 1},       {u"REPLACE", 119, 4},  {u"SUBSTITUTE", 120, 4},   {u"ISERR", 126, 1},
    {u"ISTEXT", 127, 1},     {u"ISNUMBER", 128, 1}, {u"ISBLANK", 129, 1},      {u"COUNTA", 169, -1},
    {u"TRUNC", 197, 1},      {u"ROUNDUP", 212, 2},  {u"ROUNDDOWN", 213, 2},    {u"TODAY", 221, 0},
    {u"FLOOR", 285, 2},      {u"CEILING", 288, 2},  {u"CONCATENATE", 336, -1}, {u"SUBTOTAL", 344, 2},
    {u"COUNTBLANK", 347, 1}, {u"<UDF>", 255, -1},
}};

// Only a to z are folded, so sum finds SUM while letters beyond ASCII have to match exactly.
bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const TXLSFunctionRec> XLSFunctions() { return kFunctions; }

const TXLSFunctionRec* FindFunctionByName(std::u16string_view name) {
  for (const TXLSFunctionRec& f : kFunctions)
    if (SameIgnoringAsciiCase(f.Name, name)) return &f;
  return nullptr;
}

// Code 0 is a real function, COUNT, so a failed lookup shows only as nullptr, not as a code.
const TXLSFunctionRec* FindFunctionByCode(std::uint16_t code) {
  for (const TXLSFunctionRec& f : kFunctions)
    if (f.Code == code) return &f;
  return nullptr;
}

}  // namespace cv7
