// The spreadsheet library's readers of workbook bytes: the first input byte
// picks the reader, the rest is the record body (or token bytes). Every
// reader must fail cleanly: the decoder never raises, the link-table
// readers raise only EXLSError, the FONT and XF readers answer false. A
// formula the decoder reads back must compile again or be refused with
// EXLSError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/formula_decoder.h"
#include "spreadsheet/link_table.h"
#include "spreadsheet/unique_tables.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_settings.h"

using namespace cv7;

namespace {

TXLSLinkTable MakeLinks() {
  TXLSLinkTable links;
  for (const char16_t* s : {u"Sheet1", u"Sheet2"}) links.LocalDocument().AddSheetName(s);
  links.AddLocalSheetIndexes();
  links.LocalDocument().AddName(u"Data", nullptr, 0, binNoName);
  links.FindOrAddDocument(u"");
  links.Documents(1).AddName(u"MYFN", nullptr, -1, binNoName);
  links.FindOrAddExternSheet(1, -2, -2, true);
  return links;
}

void Decode(const std::string& body, std::uint8_t selector) {
  TXLSLinkTable links = MakeLinks();
  TPtgParser decoder(links);
  decoder.SharedFormulas().AddSharedFormula(0, body);
  if (decoder.Parse(0, 3, body, selector & 8, 2) != 0) return;
  TXLSFormulaParser compiler(links);
  try {
    compiler.Parse(u"=" + decoder.Expression());
  } catch (const EXLSError&) {
  }
}

void ReadLinkRecord(const std::string& body, std::uint8_t kind) {
  TXLSLinkTable links = MakeLinks();
  try {
    switch (kind) {
      case 1:
        links.AddSupbook(body);
        break;
      case 2:
        links.AddExternsheet(body);
        break;
      case 3:
        links.AddExternname(body);
        break;
      default:
        links.AddName(body);
        break;
    }
  } catch (const EXLSError&) {
    return;
  }
  for (int d = 0; d < links.DocumentsCount(); ++d) links.GetSupbookData(d);
  links.GetExternsheetData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ResetXLSSettings();
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::uint8_t selector = data[0];
  switch (selector % 7) {
    case 0:
      Decode(body, selector);
      break;
    case 5: {
      TFontData font;
      if (BiffToFontData(body, font)) FontDataToBiff(font);
      break;
    }
    case 6: {
      TXFData xf;
      if (BiffToXFData(body, xf)) XFDataToBiff(xf);
      break;
    }
    default:
      ReadLinkRecord(body, selector % 7);
      break;
  }
  return 0;
}
