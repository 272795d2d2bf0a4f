/*
 * Builds tab-separated rows in memory and writes them in blocks to a temporary file, which takes
 * the table's name only when Finish succeeds. Cell appends to the current row, EndRow closes it
 * and Flush empties the buffer, so callers check Opened, add rows and end with Finish. Without a
 * successful Finish the destructor removes the temporary file. The free functions prepare cell
 * text and numbers.
 */
#include "tsv_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "example_text.h"

namespace cv7tools {

namespace fs = std::filesystem;

TsvTable::TsvTable(std::string file) : file_(std::move(file)), temporary_(file_ + ".part") {
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
}

TsvTable::~TsvTable() {
  // After a successful Finish the temporary name no longer exists. Otherwise the stream is closed
  // first, as some platforms refuse to remove an open file.
  if (done_) return;
  out_.close();
  std::error_code ec;
  fs::remove(temporary_, ec);
}

bool TsvTable::Opened(std::string& why) const {
  if (out_.is_open()) return true;
  why = "cannot write " + temporary_ + ": " + std::strerror(errno);
  return false;
}

void TsvTable::Cell(const std::string& text) {
  if (!first_in_row_) row_ += '\t';
  first_in_row_ = false;
  const bool quoted = text.find('"') != std::string::npos;
  if (quoted) row_ += '"';
  // With quotes inside, the cell is wrapped and each quote doubled: say "hi" becomes "say ""hi""".
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == '"') row_ += '"';
    row_ += c;
  }
  if (quoted) row_ += '"';
}

void TsvTable::Row(const std::vector<std::string>& cells) {
  for (const std::string& c : cells) Cell(c);
  EndRow();
}

void TsvTable::EndRow() {
  row_ += '\n';
  first_in_row_ = true;
  if (row_.size() >= (1u << 16)) Flush();
}

void TsvTable::Flush() {
  out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
  row_.clear();
}

bool TsvTable::Finish(std::string& why) {
  Flush();
  out_.close();
  // Stream errors stay set, so this one check after closing also catches a failed write in an
  // earlier Flush.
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

void CellCodePointsInto(const char16_t* w, std::size_t n, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600 (hexadecimal).
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == '\t' || cp == '\r' || cp == '\n') cp = ' ';
    out += cp;
  }
}

std::string Utf8Trimmed(const std::u32string& text, std::size_t from, std::size_t to) {
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  std::string out;
  for (std::size_t i = from; i < to; ++i) AppendUtf8(text[i], out);
  return out;
}

std::string ShortestDigits(double value) {
  // A float 0.1 widened to double is 0.10000000149..., yet one digit reads back as the same float,
  // so "0.1" is returned. Seventeen digits are enough for any finite double.
  const bool single = static_cast<double>(static_cast<float>(value)) == value;
  char buffer[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (single ? std::strtof(buffer, nullptr) == static_cast<float>(value) : std::strtod(buffer, nullptr) == value)
      break;
  }
  return buffer;
}

}  // namespace cv7tools
