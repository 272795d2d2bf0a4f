// Tables for other programs, as the tools write them: UTF-8 text, one row
// per line ("\n"), cells separated by tabs, a header row first. Tabs and
// line breaks inside a cell become spaces; a cell holding a double quote
// is put in double quotes with each quote doubled (the tab-separated form
// of Python's csv module and of spreadsheets), so every row splits back
// into its cells. Numbers are written in the C locale.
//
// A table is written whole: it goes to a temporary file beside its name
// ("NAME.part") and is renamed over the name only once complete, so a
// table that fails leaves no half file and an older table of that name
// stands. Used by both tools (the example caller, which links nothing of
// the library, and cv7_tool), so it depends on the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace cv7tools {

class TsvTable {
 public:
  explicit TsvTable(std::string file);
  // Removes the temporary file of a table not finished.
  ~TsvTable();
  TsvTable(const TsvTable&) = delete;
  TsvTable& operator=(const TsvTable&) = delete;

  // False, with the reason, when the temporary file could not be made.
  bool Opened(std::string& why) const;
  void Cell(const std::string& text);
  void Cell(std::int64_t n) { Cell(std::to_string(n)); }
  void Row(const std::vector<std::string>& cells);
  void EndRow();
  // Writes what is left and renames the file into place; false, with the
  // reason, when a write or the rename failed.
  bool Finish(std::string& why);

 private:
  void Flush();

  std::string file_, temporary_;
  std::ofstream out_;
  std::string row_;
  bool first_in_row_ = true;
  bool done_ = false;
};

// Code points of the UTF-16 units [0, n) into out (cleared first): a lone
// surrogate becomes U+FFFD, tabs and line breaks spaces, so a text stays
// one cell of one row. The buffer is the caller's, so that a table of many
// rows reuses it.
void CellCodePointsInto(const char16_t* w, std::size_t n, std::u32string& out);

// UTF-8 of the code points [from, to) of text, spaces trimmed at both ends.
std::string Utf8Trimmed(const std::u32string& text, std::size_t from, std::size_t to);

// The fewest significant digits that read back as the value: as a float
// when the value is one (scores and keyness are stored so), else as a
// double.
std::string ShortestDigits(double value);

}  // namespace cv7tools
