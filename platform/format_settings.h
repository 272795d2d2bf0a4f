// Number and date formatting conventions: separators, date and time
// patterns, AM/PM texts, currency, month and day names.
#pragma once

#include <array>

#include "platform/base_types.h"

namespace cv7 {

struct TFormatSettings {
  char16_t ThousandSeparator = u',';
  char16_t DecimalSeparator = u'.';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t ListSeparator = u',';
  // Date and time patterns in FormatDateTime's notation.
  WideString ShortDateFormat = u"M/d/yyyy";
  WideString LongDateFormat = u"dddd, mmmm d, yyyy";
  WideString ShortTimeFormat = u"h:mm AMPM";
  WideString LongTimeFormat = u"h:mm:ss AMPM";
  WideString TimeAMString = u"AM";
  WideString TimePMString = u"PM";
  // Money: CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $";
  // NegCurrFormat 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
  // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
  // 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  WideString CurrencyString = u"$";
  std::uint8_t CurrencyFormat = 0;
  std::uint8_t NegCurrFormat = 0;
  std::uint8_t CurrencyDecimals = 2;
  // Index 0 is January / Sunday.
  std::array<WideString, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<WideString, 12> LongMonthNames{u"January", u"February", u"March",     u"April",
                                            u"May",     u"June",     u"July",      u"August",
                                            u"September", u"October", u"November", u"December"};
  std::array<WideString, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<WideString, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
};

// The user default format settings: English (United States) conventions
// unless a host replaced them. Process-wide. The reference stays valid until
// the next SetDefaultFormatSettings; copy it when that may happen meanwhile.
const TFormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// Settings for a Windows locale id, taken from ICU's number and date symbols
// of the matching locale. An unknown id answers the English defaults.
TFormatSettings FormatSettingsForLCID(LCID lcid);

}  // namespace cv7
