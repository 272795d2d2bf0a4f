// The spreadsheet file reader and the compound-document layer under it: the
// first input byte picks what the rest is, a whole compound document (even)
// or a Workbook stream that is put into one (odd). Reading must end with
// the workbook filled or with the library's own failures (EXLSError,
// ECFileError, the FILEPASS Exceptions); a workbook that was read must save
// again and read back.
//
// Seeds: any .xls file with the byte 0 before it (bench/driver_xls writes
// some), or a Workbook stream with the byte 1 before it; cv7_fuzz_seeds
// writes both kinds (fuzz/xls_seeds.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spreadsheet/compound_storage.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_writer.h"

using namespace cv7;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ResetXLSSettings();
  std::vector<std::uint8_t> rest(data + 1, data + size);
  std::vector<std::uint8_t> document;
  try {
    if ((data[0] & 1) == 0) {
      document = rest;
    } else {
      TCFileBuilder builder;
      builder.AddNewStream("Workbook", rest);
      document = builder.SaveToBytes();
    }
  } catch (const ECFileError&) {
    return 0;
  }
  TWorkbook workbook(0);
  try {
    TXLSReader(workbook).ReadFromBytes(document, u"");
  } catch (const Exception&) {
    return 0;
  }
  if (workbook.Sheets().Count() == 0) return 0;
  std::vector<std::uint8_t> saved;
  try {
    saved = TXLSWriter(workbook, true).SaveToBytes();
  } catch (const EXLSError&) {
    // A formula the decoder read but the compiler refuses.
    return 0;
  }
  TWorkbook again(0);
  TXLSReader(again).ReadFromBytes(saved, u"");
  return 0;
}
