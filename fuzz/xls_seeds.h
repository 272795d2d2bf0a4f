// The seeds of the workbook-file fuzz target, apart from make_seeds.cpp: the
// spreadsheet headers and the picture headers make_seeds.cpp includes each
// name their own TColor, so no one source may include both.
#pragma once

#include <filesystem>

namespace cv7::fuzz {

// Writes OUTDIR/fuzz_xls_file/<seed>: workbooks the library writes (cells,
// shared strings over CONTINUE records, a picture whose drawing group goes
// on in CONTINUE records, comments with their text objects, hyperlinks of
// every kind, validations, an enciphered copy), each as a whole document
// (first byte 0) or as its Workbook stream (first byte 1). Each seed is
// read back before it is written; a seed that does not read ends the
// program with status 1.
void WriteWorkbookSeeds(const std::filesystem::path& out);

}  // namespace cv7::fuzz
