#include "example_tsv.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "example_text.h"

namespace cv7tools {
namespace {

namespace fs = std::filesystem;

// One table being written: rows are collected in a buffer flushed now and
// then, the file written beside its name and renamed once whole.
class Table {
 public:
  explicit Table(std::string file) : file_(std::move(file)), temporary_(file_ + ".part") {
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
  }
  ~Table() {
    if (!done_) {
      out_.close();
      std::error_code ec;
      fs::remove(temporary_, ec);
    }
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void Cell(const std::string& text) {
    if (!first_in_row_) row_ += '\t';
    first_in_row_ = false;
    if (text.find('"') == std::string::npos) {
      row_ += text;
      return;
    }
    row_ += '"';
    for (char c : text) {
      if (c == '"') row_ += '"';
      row_ += c;
    }
    row_ += '"';
  }
  void Cell(std::int64_t n) { Cell(std::to_string(n)); }
  void EndRow() {
    row_ += '\n';
    first_in_row_ = true;
    if (row_.size() >= (1u << 16)) Flush();
  }

  bool Finish(std::string& why) {
    Flush();
    out_.close();
    if (!out_) {
      why = "cannot write " + temporary_ + ": " + std::strerror(errno);
      return false;
    }
    std::error_code ec;
    fs::rename(temporary_, file_, ec);
    if (ec) {
      why = "cannot rename " + temporary_ + " to " + file_ + ": " + ec.message();
      return false;
    }
    done_ = true;
    return true;
  }
  bool Opened(std::string& why) const {
    if (out_.is_open()) return true;
    why = "cannot write " + temporary_ + ": " + std::strerror(errno);
    return false;
  }

 private:
  void Flush() {
    out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
    row_.clear();
  }

  std::string file_, temporary_;
  std::ofstream out_;
  std::string row_;
  bool first_in_row_ = true;
  bool done_ = false;
};

// The text as one cell: tabs and line breaks become spaces.
std::string CellText(const char16_t* w) {
  std::string s = ToUtf8(w);
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return s;
}

// Code points of UTF-16 units [from, to); a lone surrogate is U+FFFD.
std::u32string CodePoints(const char16_t* w, std::size_t from, std::size_t to) {
  std::u32string out;
  for (std::size_t i = from; i < to; ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < to && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == '\t' || cp == '\r' || cp == '\n') cp = ' ';
    out += cp;
  }
  return out;
}

std::string Utf8Trimmed(const std::u32string& text, std::size_t from, std::size_t to) {
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  std::string out;
  for (std::size_t i = from; i < to; ++i) AppendUtf8(text[i], out);
  return out;
}

std::string Printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The fewest significant digits that read back as the value: as a float
// when the value is one (a list's keyness is stored so), else as a double.
std::string ShortestDigits(double value) {
  const bool single = static_cast<double>(static_cast<float>(value)) == value;
  char buffer[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (single ? std::strtof(buffer, nullptr) == static_cast<float>(value) : std::strtod(buffer, nullptr) == value)
      break;
  }
  return buffer;
}

}  // namespace

bool WriteWordListTable(const Api& api, const std::string& file, bool by_frequency, std::string& why) {
  Table table(file);
  if (!table.Opened(why)) return false;
  const int32_t count = api.wordlist_count();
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
    table.Cell(Printed("%.6f", sum > 0 ? 100.0 * rec.frequency / static_cast<double>(sum) : 0.0));
    table.EndRow();
  }
  return table.Finish(why);
}

bool WriteKeyWordTable(const Api& api, const std::string& file, std::string& why) {
  Table table(file);
  if (!table.Opened(why)) return false;
  for (const char* heading : {"word", "frequency", "reference frequency", "keyness"}) table.Cell(heading);
  table.EndRow();
  const int32_t count = api.keyword_count();
  TAPIKeywordEntryRec rec;
  for (int32_t i = 0; i < count; ++i) {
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
  Table table(file);
  if (!table.Opened(why)) return false;
  for (const char* heading : {"file", "byte position", "word number", "left", "node", "right"}) table.Cell(heading);
  table.EndRow();
  const int32_t count = api.concordance_count();
  // 20 KB: one record reused for every line.
  auto rec = std::make_unique<TAPIConcordEntryRec>();
  const std::size_t most = sizeof rec->conc_line / sizeof rec->conc_line[0] - 1;
  for (int32_t i = 0; i < count; ++i) {
    api.concordance_line(rec.get(), i);
    const char16_t* line = rec->conc_line;
    std::size_t length = 0;
    while (length < most && line[length]) ++length;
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
    table.Cell(Utf8Trimmed(left, left.size() - std::min(left.size(), context_chars), left.size()));
    table.Cell(Utf8Trimmed(node, 0, node.size()));
    table.Cell(Utf8Trimmed(right, 0, std::min(right.size(), context_chars)));
    table.EndRow();
  }
  return table.Finish(why);
}

bool WriteCollocateTable(const Api& api, const std::string& file, long left_horizon, std::string& why) {
  Table table(file);
  if (!table.Opened(why)) return false;
  const int32_t count = api.collocate_count();
  TAPICollocateEntryRec rec;
  int32_t positions = 0;
  for (int32_t i = 0; i < count; ++i) {
    api.collocate_row(&rec, i);
    positions = std::max(positions, rec.freqs_used);
  }
  for (const char* heading : {"word", "total", "left", "right"}) table.Cell(heading);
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
    for (int32_t p = 0; p < positions; ++p) table.Cell(p < rec.freqs_used ? rec.freqs[p] : 0);
    table.EndRow();
  }
  return table.Finish(why);
}

}  // namespace cv7tools
