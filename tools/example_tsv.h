// The example caller's results as tables for other programs: UTF-8 text,
// one row per line ("\n"), cells separated by tabs, a header row first.
// Tabs and line breaks inside a text become spaces; a cell holding a double
// quote is put in double quotes with each quote doubled (the tab-separated
// form of Python's csv module and of spreadsheets), so every row splits
// back into its cells. Numbers are written in the C locale.
//
// Each writer reads every row of its list through the C interface and
// writes the file whole: it goes to a temporary file beside the table and
// is renamed over it once complete. False, with the reason, when that fails.
#pragma once

#include <string>

#include "example_api.h"

namespace cv7tools {

// word, frequency, texts, percent (of the summed frequencies of every row):
// the word list, most frequent first or alphabetical.
bool WriteWordListTable(const Api& api, const std::string& file, bool by_frequency, std::string& why);

// word, frequency, reference frequency, keyness: the key words in the
// list's order. The keyness is the list's single-precision value, written
// with the fewest digits that read back as it.
bool WriteKeyWordTable(const Api& api, const std::string& file, std::string& why);

// file, byte position, word number, left, node, right: each line's text by
// its full name (a text in a zip archive "archive.zip|entry"), where its
// hit starts in that text, and the hit with at most context_chars
// characters either side (spaces trimmed at both ends).
bool WriteConcordanceTable(const Api& api, const std::string& file, std::size_t context_chars, std::string& why);

// word, total, left, right, then one column per position of the horizons
// (L5 .. L1, C for the search word's own position, R1 .. R5). left_horizon
// is the settings' left horizon: the positions are counted from it when
// it fits the rows (else the search word's is taken to be the middle one).
bool WriteCollocateTable(const Api& api, const std::string& file, long left_horizon, std::string& why);

}  // namespace cv7tools
