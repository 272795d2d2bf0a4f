// Pattern formatting of numbers as the platform's FormatFloat does it, plus
// the scientific placeholders "E+" and "E-" (also "e+", "e-") that number
// formats of workbooks use: "0.00E+00" formats 12345 as "1.23E+04".
//
// In a section with an exponent the mantissa has as many integer digits as
// the section has '0' and '#' placeholders before its decimal point (at
// least one) and is formatted by FormatFloat with the placeholders before
// the "E"; the exponent shows at least as many digits as '0's follow the
// sign, with "+" shown only for "E+". Sections without an exponent are
// FormatFloat's own.
#pragma once

#include "platform/base_types.h"
#include "platform/format_settings.h"

namespace cv7 {

WideString FormatFloatWithExponent(WideView pattern, long double value,
                                   const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace cv7
