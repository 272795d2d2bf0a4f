// The spreadsheet library's own failure, EXLSError, whose message comes from
// a fixed table indexed by its code, and the row and column range checks of
// the BIFF8 grid (rows 0..65535, columns 0..255).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base_types.h"

namespace cv7 {

enum class TXLSErrorCode : std::uint8_t {
  EXLS_NOERROR,
  EXLS_NOTENOUGHBUFFER,
  EXLS_STREAMNOTFOUND,
  EXLS_BADCELLVALUE,
  EXLS_BADCELLPROPERTY,
  EXLS_BADROWCOL,
  EXLS_BADSHEETNAME,
  EXLS_BADSHEETNAMELENGTH,
  EXLS_BADFORMULA,
  EXLS_BADFORMULAFUNCTION,
  EXLS_FMLASTRINGTOOLONG,
  EXLS_INVALIDNAME,
  EXLS_NOSHEETS,
  EXLS_UNKNOWNFORMULA,
  EXLS_INVALIDLINKTABLE,
  EXLS_INVALIDDRAWING,
  EXLS_INVALIDHLINK,
  // A record cut by the end of the Workbook stream.
  EXLS_DAMAGEDFILE,
};

// The table text of a code (UTF-8; three hold one "%s").
const char* XLSErrorMessage(TXLSErrorCode code);

class EXLSError : public Exception {
 public:
  // The message is the table text.
  explicit EXLSError(TXLSErrorCode code);
  // The table text with its "%s" filled from arg.
  static EXLSError CreateFmt(TXLSErrorCode code, WideView arg);
  // The table text, one blank, then text.
  static EXLSError CreateWithText(TXLSErrorCode code, WideView text);

  TXLSErrorCode ErrorCode() const { return code_; }

 private:
  EXLSError(TXLSErrorCode code, const std::string& message) : Exception(message), code_(code) {}
  TXLSErrorCode code_;
};

constexpr bool IsValidRow(std::int64_t index) { return index >= 0 && index <= 65535; }
constexpr bool IsValidColumn(std::int64_t index) { return index >= 0 && index <= 255; }

}  // namespace cv7
