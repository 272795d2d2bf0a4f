/*
 * Maps error codes to fixed message texts and builds the exceptions that carry them, either with
 * the text as it stands, with its placeholder filled, or with more text after it.
 */
#include "spreadsheet/xls_errors.h"

#include <array>

#include "platform/format.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// Indexed by the value of TXLSErrorCode, so the order must match the enum and a new code needs its
// text at the same position. Entries 2, 9 and 11 hold a "%s".
constexpr std::array<const char*, 18> kMessages = {
    "",
    "Buffer size is too small.",
    "Stream not found: %s. File format is not Excel 97 or higher.",
    "Invalid cell value or type.",
    "Invalid cell property value.",
    "Invalid row or column number.",
    "Invalid or duplicated sheet name.",
    "Sheet name must have a length 1..255.",
    "Invalid formula.",
    "Invalid function in formula: %s.",
    "String constants in formula must have a length 0..255.",
    "Invalid range name: %s.",
    "There are no sheets in the workbook.",
    "Formula not recognized.",
    "Invalid data. Error in link table.",
    "Invalid data. Error in drawing stream.",
    "Invalid data. Error in hyperlink.",
    "Invalid data. The file is damaged.",
};

}  // namespace

const char* XLSErrorMessage(TXLSErrorCode code) {
  const auto i = static_cast<std::size_t>(code);
  return i < kMessages.size() ? kMessages[i] : "";
}

// Does no formatting: a code whose text has a "%s" would show it literally, so such codes go
// through CreateFmt.
EXLSError::EXLSError(TXLSErrorCode code) : Exception(XLSErrorMessage(code)), code_(code) {}

EXLSError EXLSError::CreateFmt(TXLSErrorCode code, WideView arg) {
  const WideString pattern = Utf8ToUtf16(XLSErrorMessage(code));
  return EXLSError(code, Utf16ToUtf8(Format(pattern, {arg})));
}

EXLSError EXLSError::CreateWithText(TXLSErrorCode code, WideView text) {
  return EXLSError(code, std::string(XLSErrorMessage(code)) + " " + Utf16ToUtf8(text));
}

}  // namespace cv7
