// Workbook files written and read by the library, for the peer comparison
// (bench/README.md):
//
//   driver_xls from-tsv IN.tsv OUT.xls [--password P]
//       one sheet from tab-separated UTF-8 text: numbers, ISO dates
//       (YYYY-MM-DD) and the rest as strings
//   driver_xls dump IN.xls [--password P]
//       per cell: sheet, row, column, kind, the value as shown, the formula
//       (tab-separated, UTF-8)
//   driver_xls visit IN.xls [--password P]
//       reads the file and visits every cell's kind and value, as a peer
//       that opens a file and reads each cell does; prints the cell count
// The processor and wall time of each step (filling the model, the save,
// the read, the visit) go to standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/unicode.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_writer.h"

using namespace cv7;

namespace {

// Processor and wall time since it was made, printed under a step's name.
class TStepTimer {
 public:
  TStepTimer() { Restart(); }
  void Restart() {
    wall_ = std::chrono::steady_clock::now();
    cpu_ = std::clock();
  }
  void Print(const char* step) {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_;
    const double cpu = static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC;
    std::fprintf(stderr, "%s: %.3f s cpu, %.3f s wall\n", step, cpu, wall.count());
    Restart();
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  std::clock_t cpu_ = 0;
};

// Days from 30 December 1899 of a proleptic Gregorian date.
bool IsoDate(const std::string& text, double& days) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long civil = static_cast<long>(era) * 146097 + doe - 719468;  // days from 1970-01-01
  days = static_cast<double>(civil + 25569);
  return true;
}

bool Number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

int FromTsv(const std::string& in, const std::string& out, const WideString& password) {
  std::ifstream file(in, std::ios::binary);
  if (!file) return 1;
  TStepTimer timer;
  TWorkbook workbook(1);
  TCells& cells = workbook.Sheets().GetItem(0).Cells();
  std::string line;
  int row = 0;
  while (std::getline(file, line) && row <= 65535) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = 0;
    for (int col = 0; col <= 255 && start <= line.size(); ++col) {
      std::size_t tab = line.find('\t', start);
      std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      double value = 0;
      if (IsoDate(field, value))
        cells.GetItem(row, col).SetValue(TDateValue{value});
      else if (Number(field, value))
        cells.GetItem(row, col).SetValue(value);
      else if (!field.empty())
        cells.GetItem(row, col).SetValue(Utf8ToUtf16(field));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    ++row;
  }
  timer.Print("fill");
  TXLSWriter writer(workbook);
  if (password.empty())
    writer.SaveAs(out);
  else
    writer.SaveAsProtected(out, password);
  timer.Print("save");
  return 0;
}

const char* Kind(const TCellValue& v) {
  if (v.IsDate()) return "date";
  if (v.IsNumber()) return "number";
  if (v.IsBoolean()) return "boolean";
  if (v.IsString()) return "string";
  return "empty";
}

int Dump(const std::string& in, const WideString& password) {
  TWorkbook workbook(0);
  TStepTimer timer;
  TXLSReader(workbook).ReadFromFile(in, password);
  timer.Print("read");
  std::string out;
  for (int s = 0; s < workbook.Sheets().Count(); ++s) {
    TCells& cells = workbook.Sheets().GetItem(s).Cells();
    for (int c = 0; c < cells.Count(); ++c) {
      TCell cell = cells.ItemAt(c);
      out += std::to_string(s) + '\t' + std::to_string(cell.Row()) + '\t' + std::to_string(cell.Col()) + '\t' +
             Kind(cell.Value()) + '\t' + Utf16ToUtf8(cell.ValueAsString()) + '\t' + cell.Formula() + '\n';
      if (out.size() > (1u << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Visit(const std::string& in, const WideString& password) {
  TWorkbook workbook(0);
  TStepTimer timer;
  TXLSReader(workbook).ReadFromFile(in, password);
  timer.Print("read");
  std::size_t cells_seen = 0, kinds = 0, characters = 0;
  double sum = 0;
  for (int s = 0; s < workbook.Sheets().Count(); ++s) {
    TCells& cells = workbook.Sheets().GetItem(s).Cells();
    for (int c = 0; c < cells.Count(); ++c) {
      const TCellValue value = cells.ItemAt(c).Value();
      kinds += value.Data().index();
      sum += value.AsDouble();
      characters += value.TextLength();
      ++cells_seen;
    }
  }
  timer.Print("visit");
  std::printf("%zu cells, kinds %zu, characters %zu, sum %.6g\n", cells_seen, kinds, characters, sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s from-tsv IN.tsv OUT.xls [--password P] | dump|visit IN.xls [--password P]\n",
                 argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  WideString password;
  int rest = command == "from-tsv" ? 4 : 3;
  if (argc == rest + 2 && std::string(argv[rest]) == "--password") password = Utf8ToUtf16(argv[rest + 1]);
  try {
    if (command == "from-tsv" && argc >= 4) return FromTsv(argv[2], argv[3], password);
    if (command == "dump") return Dump(argv[2], password);
    if (command == "visit") return Visit(argv[2], password);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "unknown command\n");
  return 2;
}
