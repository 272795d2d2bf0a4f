// The workbook model at a million cells: a sheet of 62,500 rows by 16
// columns (numbers, texts from 10,000 distinct strings, a date column),
// row 0 made bold afterwards, then a range clear of 10,000 rows, a deletion
// of 10,000 rows and a move of 10,000 rows. Prints the resident memory per
// cell of a sheet of number cells. Targets: at least 5 million cells filled
// a second; at most 120 bytes a number cell; each block operation within
// twice the time of filling the cells it touches.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "spreadsheet/block_operations.h"
#include "spreadsheet/xls_workbook.h"

namespace {

using namespace cv7;

constexpr int kRows = 62500;
constexpr int kColumns = 16;

std::vector<WideString> Texts() {
  std::vector<WideString> texts;
  for (int i = 0; i < 10000; ++i) texts.push_back(u"text " + WideString(1, static_cast<char16_t>(u'a' + i % 26)) +
                                                  std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                                  u" " + std::u16string(i / 1000 + 1, u'x'));
  return texts;
}

void Fill(TSheet& sheet, const std::vector<WideString>& texts) {
  TCells& cells = sheet.Cells();
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      TCell cell = cells.GetItem(row, col);
      if (col == 0)
        cell.SetValue(TDateValue{40000.0 + row});
      else if (col % 3 == 1)
        cell.SetValue(texts[static_cast<std::size_t>((row * kColumns + col) % texts.size())]);
      else
        cell.SetValue(row * 0.5 + col);
    }
  }
  sheet.Rows().GetItem(0).SetFontBold(true);
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmRSS:" && status >> value) return value;
  }
  return 0;
}

void BM_FillMillionCells(benchmark::State& state) {
  const auto texts = Texts();
  for (auto _ : state) {
    TWorkbook wb(1);
    Fill(wb.Sheets().GetItem(0), texts);
    benchmark::DoNotOptimize(wb.Sheets().GetItem(0).Cells().Count());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void BM_NumberCellMemory(benchmark::State& state) {
  for (auto _ : state) {
    const long before = ResidentKiB();
    TWorkbook wb(1);
    TCells& cells = wb.Sheets().GetItem(0).Cells();
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kColumns; ++col) cells.GetItem(row, col).SetValue(row + col * 0.25);
    const long after = ResidentKiB();
    state.counters["bytes_per_cell"] = static_cast<double>(after - before) * 1024.0 / (kRows * kColumns);
  }
}

// Block operations on a filled sheet (the filling is not timed).
template <typename Op>
void RunBlock(benchmark::State& state, Op op) {
  const auto texts = Texts();
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = std::make_unique<TWorkbook>(1);
    TSheet& sheet = wb->Sheets().GetItem(0);
    Fill(sheet, texts);
    state.ResumeTiming();
    op(sheet);
    state.PauseTiming();
    wb.reset();
    state.ResumeTiming();
  }
}

void BM_RangeClear10kRows(benchmark::State& state) {
  RunBlock(state, [](TSheet& sheet) { sheet.Ranges().AddFromA1Ref(u"A20001:P30000").Clear(); });
}
void BM_DeleteRows10k(benchmark::State& state) {
  RunBlock(state, [](TSheet& sheet) { DeleteRows(sheet, 20000, 29999); });
}
void BM_MoveRows10k(benchmark::State& state) {
  RunBlock(state, [](TSheet& sheet) { MoveRows(sheet, 20000, 29999, 40000); });
}

}  // namespace

// Memory first: memory freed by an earlier benchmark stays with the
// process and would be counted as no growth.
BENCHMARK(BM_NumberCellMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillMillionCells)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RangeClear10kRows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeleteRows10k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MoveRows10k)->Unit(benchmark::kMillisecond)->Iterations(2);
