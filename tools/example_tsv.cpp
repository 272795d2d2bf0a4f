/*
 * Writes the library's current word list, key words, concordance or collocates to tab-separated
 * files. Each writer opens a TsvTable, writes a heading row, fetches the rows one by one through
 * the Api function pointers and ends with Finish, passing on the reason when opening or finishing
 * fails. The pointers must be loaded and the result computed beforehand, since nothing here starts
 * a computation. Cells are written in the order of the headings, so the two must be changed
 * together.
 */
#include "example_tsv.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "example_text.h"
#include "tsv_table.h"

namespace cv7tools {
namespace {

// The text as one cell (the table makes tabs and line breaks spaces).
std::string CellText(const char16_t* w) { return ToUtf8(w); }

// Code points of UTF-16 units [from, to).
std::u32string CodePoints(const char16_t* w, std::size_t from, std::size_t to) {
  std::u32string out;
  CellCodePointsInto(w + from, to - from, out);
  return out;
}

std::string Printed(const char* format, double value) {
  // snprintf cuts a longer result to fit the buffer; a percentage with six decimals takes far
  // less.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

bool WriteWordListTable(const Api& api, const std::string& file, bool by_frequency, std::string& why) {
  TsvTable table(file);
  if (!table.Opened(why)) return false;
  const int32_t count = api.wordlist_count();
  // A first pass adds up the frequencies, as every percentage needs the total. It is 64 bits wide
  // so that many rows cannot overflow a 32-bit count.
  std::int64_t sum = 0;
  TAPIWordlistEntryRec rec;
  for (int32_t i = 0; i < count; ++i) {
    api.wordlist_row(&rec, i, 0);
    sum += rec.frequency;
  }
  for (const char* heading : {"word", "frequency", "texts", "percent"}) table.Cell(heading);
  table.EndRow();
  for (int32_t i = 0; i < count; ++i) {
    api.wordlist_row(&rec, i, by_frequency ? 1 : 0);
    table.Cell(CellText(rec.word));
    table.Cell(rec.frequency);
    table.Cell(rec.number_of_texts);
    // Frequencies 3 and 1 give a sum of 4 and the cells 75.000000 and 25.000000. A sum of zero
    // prints 0 instead of dividing by it.
    table.Cell(Printed("%.6f", sum > 0 ? 100.0 * rec.frequency / static_cast<double>(sum) : 0.0));
    table.EndRow();
  }
  return table.Finish(why);
}

bool WriteKeyWordTable(const Api& api, const std::string& file, std::string& why) {
  TsvTable table(file);
  if (!table.Opened(why)) return false;
  for (const char* heading : {"word", "frequency", "reference frequency", "keyness"}) table.Cell(heading);
  table.EndRow();
  const int32_t count = api.keyword_count();
  TAPIKeywordEntryRec rec;
  for (int32_t i = 0; i < count; ++i) {
    // The same record is refilled for each row, so its cells must be written before the next call.
    api.keyword_row(&rec, i);
    table.Cell(CellText(rec.word));
    table.Cell(rec.frequency);
    table.Cell(rec.reference_frequency);
    table.Cell(ShortestDigits(rec.keyness));
    table.EndRow();
  }
  return table.Finish(why);
}

bool WriteConcordanceTable(const Api& api, const std::string& file, std::size_t context_chars, std::string& why) {
  TsvTable table(file);
  if (!table.Opened(why)) return false;
  for (const char* heading : {"file", "byte position", "word number", "left", "node", "right"}) table.Cell(heading);
  table.EndRow();
  const int32_t count = api.concordance_count();
  // 20 KB: one record reused for every line.
  auto rec = std::make_unique<TAPIConcordEntryRec>();
  // The capacity in UTF-16 units less one, which bounds the scan for the end even if no zero unit
  // is met.
  const std::size_t most = sizeof rec->conc_line / sizeof rec->conc_line[0] - 1;
  for (int32_t i = 0; i < count; ++i) {
    api.concordance_line(rec.get(), i);
    const char16_t* line = rec->conc_line;
    std::size_t length = 0;
    while (length < most && line[length]) ++length;
    // Clamping keeps 0 <= mid <= end <= length whatever the record holds, so the three slices stay
    // inside the line.
    const std::size_t mid = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, rec->midpoint)), length);
    const std::size_t end =
        std::min<std::size_t>(mid + static_cast<std::size_t>(std::max(0, rec->hit_characters)), length);
    // Twice the characters in units: a character takes at most two.
    const std::u32string left = CodePoints(line, mid - std::min(mid, 2 * context_chars), mid);
    const std::u32string node = CodePoints(line, mid, end);
    const std::u32string right = CodePoints(line, end, std::min(length, end + 2 * context_chars));
    table.Cell(CellText(api.line_text_name(i)));
    table.Cell(rec->byte_position);
    table.Cell(rec->word_num);
    // Cuts the slice, taken generously in units, to context_chars characters nearest the node.
    // With 40 wanted and 80 one-unit characters fetched, it starts at 40; the right side keeps its
    // first 40 instead.
    table.Cell(Utf8Trimmed(left, left.size() - std::min(left.size(), context_chars), left.size()));
    table.Cell(Utf8Trimmed(node, 0, node.size()));
    table.Cell(Utf8Trimmed(right, 0, std::min(right.size(), context_chars)));
    table.EndRow();
  }
  return table.Finish(why);
}

bool WriteCollocateTable(const Api& api, const std::string& file, long left_horizon, std::string& why) {
  TsvTable table(file);
  if (!table.Opened(why)) return false;
  const int32_t count = api.collocate_count();
  TAPICollocateEntryRec rec;
  // The widest row sets the number of position columns, which must be known before the heading row
  // is written.
  int32_t positions = 0;
  for (int32_t i = 0; i < count; ++i) {
    api.collocate_row(&rec, i);
    positions = std::max(positions, rec.freqs_used);
  }
  for (const char* heading : {"word", "total", "left", "right"}) table.Cell(heading);
  // The index of the centre column. A left_horizon outside the columns, such as -1, selects the
  // middle: 11 positions give 5, so L5 to L1, C, R1 to R5. With 9 positions and a horizon of 3 the
  // headings run L3 to L1, C, R1 to R5.
  const int32_t half =
      left_horizon >= 0 && left_horizon < positions ? static_cast<int32_t>(left_horizon) : (positions - 1) / 2;
  for (int32_t p = 0; p < positions; ++p)
    table.Cell(p < half ? "L" + std::to_string(half - p) : p == half ? "C" : "R" + std::to_string(p - half));
  table.EndRow();
  for (int32_t i = 0; i < count; ++i) {
    api.collocate_row(&rec, i);
    table.Cell(CellText(rec.w));
    table.Cell(rec.total);
    table.Cell(rec.total_left);
    table.Cell(rec.total_right);
    // Rows that use fewer positions are filled with zeros to keep the columns aligned.
    for (int32_t p = 0; p < positions; ++p) table.Cell(p < rec.freqs_used ? rec.freqs[p] : 0);
    table.EndRow();
  }
  return table.Finish(why);
}

}  // namespace cv7tools
