/*
 * Builds the workbook of a key-word batch, text by text, and then its two summary sheets. For each
 * text within the sheet limit, AddKeyWordsSheetOfText writes a sheet and an index column, feeds
 * the words into the tree and saves. WriteKeyWordsSummarySheets afterwards walks the tree in word
 * order into results_, which the tree holds by reference, writes that vector to the alphabetical
 * sheet, then sorts it by frequency and writes it again. Texts have to be added in ascending
 * number, because the tree recognises a new text by a number higher than the last one it counted
 * for the word.
 */
#include "keywords/kw_excel_summary.h"

#include <algorithm>
#include <cmath>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/key_word_list.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_file.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/useful_classes.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

constexpr int kFrequencySheet = 0;
constexpr int kAlphabeticalSheet = 1;
constexpr int kIndexSheet = 2;
// Also the number of fixed sheets before the texts, so a sheet count of at least 3 means that both
// summary sheets and the index exist. Text numbers start at 1, which is why text n is found at n +
// kIndexSheet: text 1 at 3.
constexpr int kFirstTextSheet = 3;
// The most sheets a BIFF8 workbook holds.
constexpr int kMaxSheets = 256;

// The summary's own texts; the headings are the general package's.
constexpr char16_t kAlphabetical[] = u"alphabetical";
constexpr char16_t kDataFromFirstXTexts[] = u"Data from the first %d texts only: a workbook holds at most 256 sheets";

// The word alone decides, so records of one word from different texts compare equal and are merged
// into one node, whatever their numbers.
std::int32_t CompareRecs(const void* a, const void* b) {
  return Compare2Strings(static_cast<const TKWExcelRec*>(a)->wd, static_cast<const TKWExcelRec*>(b)->wd);
}

WideString UpperCased(WideView text) {
  WideString out(text);
  UpperCaseInPlace(out.data(), out.size());
  return out;
}

void SetBoldText(TCells& cells, int row, int column, WideView text) {
  // The cell is not written back: TCell acts as a handle on the sheet's cell, so setting the local
  // object is enough.
  TCell cell = cells.GetItem(row, column);
  cell.SetValue(WideString(text));
  cell.SetFontBold(true);
}

}  // namespace

// ---- The tree

TKWExcelTree::TKWExcelTree(std::vector<TKWExcelResult>& results) : TGeneral_Tree(&CompareRecs), results_(results) {}

// Clear has to run here. Once the base destructor is reached, virtual calls no longer arrive at
// Do_Deleting of this class, and the records would not be freed.
TKWExcelTree::~TKWExcelTree() { Clear(); }

// The tree keeps the record only when it makes a node of it; a word it
// already holds (or a failure) leaves the record here, to be freed.
void TKWExcelTree::AddRec(std::unique_ptr<TKWExcelRec> rec) {
  current.this_ = rec.get();
  bool added = false;
  try {
    added = Add_One(current);
  } catch (...) {
    // While the exception unwinds, rec frees the record, so current must not go on pointing at it.
    current.this_ = nullptr;
    throw;
  }
  current.this_ = nullptr;
  if (added) static_cast<void>(rec.release());  // the tree owns it now
}

void TKWExcelTree::AddWord(WideView word, std::int32_t freq, std::int32_t text_number) {
  auto rec = std::make_unique<TKWExcelRec>(TKWExcelRec{WideString(word), freq, text_number, 1});
  // Do_Found_Match is handed only the node already in the tree, so the newcomer's numbers reach it
  // through adding_. A word not met before keeps the record as made here, with one text counted.
  adding_ = rec.get();
  AddRec(std::move(rec));
  adding_ = nullptr;
}

void TKWExcelTree::Seed_Tree() {
  for (const char16_t* seed : Seed_WordsW)
    AddRec(std::make_unique<TKWExcelRec>(TKWExcelRec{WideString(seed), -10, -10, -10}));
}

// A word counts once per text however often it is added for that text.
void TKWExcelTree::Do_Found_Match(anything_ptr& item) {
  auto* rec = static_cast<TKWExcelRec*>(item->this_);
  if (rec == nullptr || adding_ == nullptr) return;
  rec->freq += adding_->freq;
  // Example: a word with 5 in text 1 and 3 in text 2 ends with freq 8, filenum 2 and n_files 2.
  // Adding 4 more for text 2 gives freq 12 but leaves n_files at 2, as 2 < 2 fails. A text
  // numbered lower than filenum would add its frequency without being counted.
  if (rec->filenum < adding_->filenum) {
    ++rec->n_files;
    rec->filenum = adding_->filenum;
  }
}

// Nodes arrive in the tree's word order, so results_ comes out alphabetical without a sort of its
// own.
void TKWExcelTree::Do_In_Order(anything_ptr& item) {
  const auto* rec = static_cast<const TKWExcelRec*>(item->this_);
  if (rec != nullptr && rec->freq > 0) results_.push_back({rec->wd, rec->freq, rec->n_files});
}

void TKWExcelTree::Do_Deleting(anything_ptr& item) {
  delete static_cast<TKWExcelRec*>(item->this_);
  // The other callbacks test this_ for null, so a node whose record is gone is passed over.
  item->this_ = nullptr;
}

// ---- Sheet names

namespace {

// name, or name(1), name(2) ...: the first that no sheet but sheet has.
WideString UniqueSheetName(TWorkbook& workbook, const TSheet* sheet, WideView name) {
  // The name the sheet itself bears counts as free, so naming a sheet again does not push it on to
  // "(1)". With a null sheet, as for a sheet still to be added, only a name nobody has is free.
  const auto free = [&](WideView candidate) {
    const TSheet* holder = workbook.SheetByName(candidate);
    return holder == nullptr || holder == sheet;
  };
  if (free(name)) return WideString(name);
  // The loop ends because a workbook has a finite number of sheets. With NEWS and NEWS(1) taken,
  // the result is NEWS(2).
  for (int n = 1;; ++n) {
    WideString candidate = Format(u"%s(%d)", {name, n});
    if (free(candidate)) return candidate;
  }
}

}  // namespace

void SetUniqueSheetName(TWorkbook& workbook, TSheet& sheet, WideView name) {
  sheet.SetName(UniqueSheetName(workbook, &sheet, name));
}

// ---- The summary

TKWExcelSummary::TKWExcelSummary(TXLSFile& file, WideView results_filename)
    : file_(file), results_filename_(results_filename), tree_(results_) {}

// tree_ is declared after results_ and so is destroyed first: its reference does not outlive the
// vector.
TKWExcelSummary::~TKWExcelSummary() = default;

// The order of the steps matters. The sheet is named first because its title cell and the index
// column copy the name, and its rows are written before FillIndexColumn sorts the list, so they
// keep the order the list came in.
void TKWExcelSummary::AddKeyWordsSheetOfText(TKeyWordList& list, std::int32_t text_number) {
  // The second test is for the sheet index this text needs: text 253 gets index 255, the last one,
  // while text 254 would need 256 and is refused.
  if (file_.Workbook().Sheets().Count() >= kMaxSheets || text_number + kIndexSheet >= kMaxSheets) {
    NoteTooManySheets(text_number);
    return;
  }
  TSheet& sheet = SheetOfText(text_number);
  NameSheetOfText(sheet, list, text_number);
  FillSheetOfText(sheet, list, text_number);
  FillIndexColumn(list, text_number);
  Save();
}

// Once per workbook: a note already in its cell is not written again.
void TKWExcelSummary::NoteTooManySheets(std::int32_t text_number) {
  TSheets& sheets = file_.Workbook().Sheets();
  // Without an index sheet there is no cell for the note, and the text is passed over silently.
  if (sheets.Count() <= kIndexSheet) return;
  TCell cell = sheets.GetItem(kIndexSheet).Cells().GetItem(0, 0);
  if (!cell.Value().IsEmpty() && !cell.Value().IsNull()) return;
  cell.SetValue(Format(kDataFromFirstXTexts, {text_number}));
}

// Sheets up to the text's are added under their numbers (made unique, so
// that a text sheet that took a number does not stop the batch).
TSheet& TKWExcelSummary::SheetOfText(std::int32_t text_number) {
  TWorkbook& workbook = file_.Workbook();
  TSheets& sheets = workbook.Sheets();
  // With the 3 fixed sheets present, text 1 adds one sheet named 3 and returns index 3. If text 3
  // came first, sheets 3, 4 and 5 would be added, so gaps in the text numbers do no harm.
  while (sheets.Count() <= text_number + kIndexSheet) {
    sheets.Add(UniqueSheetName(workbook, nullptr, Format(u"%d", {sheets.Count()})));
    MyYieldProcess();
  }
  return sheets.GetItem(text_number + kIndexSheet);
}

void TKWExcelSummary::NameSheetOfText(TSheet& sheet, TKeyWordList& list, std::int32_t text_number) {
  // The source text's name without folder and extension.
  const WideString name = UpperCased(WideFromPath(PathFromWide(list.Settings.SourceTextName()).stem()));
  try {
    SetUniqueSheetName(file_.Workbook(), sheet, name);
  } catch (const EXLSError& e) {
    AddToLogFile(
        Format(u"%d set of KWS: the sheet keeps its name %s (%s)", {text_number, sheet.Name(), Utf8ToUtf16(e.what())}));
  }
  AddToLogFile(Format(u"%d set of KWS, named %s", {text_number, sheet.Name()}));
}

// A list without headings is given the standard key-word headings while
// its sheet is written, and left without them again: its saved files do not
// change.
void TKWExcelSummary::FillSheetOfText(TSheet& sheet, TKeyWordList& list, std::int32_t text_number) {
  TGridHeaderList* own = list.GridHeadings();
  // A null heading list is left alone; only an existing but empty one is filled for the time of
  // writing.
  const bool lent = own != nullptr && own->Count() == 0;
  if (lent)
    own->CopyFrom(*NewStandardHeaderList(1, static_cast<Byte>(GetTimeLinePlotBase()), GetTimeLinePlotBaseRounding()));
  FillSheetCells(sheet, list);
  if (lent) own->Clear();
  for (std::int32_t o = 0; o < list.Count(); ++o) {
    TKeyword_entry_rec rec;
    list.KeywordData(o, rec);
    // The tree takes fewer rows than the sheet: an entry with an empty word or no positive
    // frequency has been written above but does not enter the totals.
    if (!rec.w.empty() && rec.freq > 0) tree_.AddWord(rec.w, rec.freq, text_number);
  }
}

void TKWExcelSummary::FillSheetCells(TSheet& sheet, TKeyWordList& list) {
  TCells& cells = sheet.Cells();
  SetBoldText(cells, 0, 0, sheet.Name());
  const std::vector<WideString> headings = list.AllCurrentHeadings();
  // Heading 0 is left out, so grid column h lands in sheet column h - 1.
  for (std::size_t h = 1; h < headings.size(); ++h) {
    MyYieldProcess();
    SetBoldText(cells, 1, static_cast<int>(h - 1), headings[h]);
    MyYieldProcess();
  }
  for (std::int32_t o = 0; o < list.Count(); ++o) {
    MyYieldProcess();
    for (std::size_t h = 1; h < headings.size(); ++h) {
      drawgrid_data_rec d;
      // The grid row is 1-based and is passed by reference, so the call may change it; a fresh
      // variable for each cell keeps the loop unaffected. Entry 0 is grid row 1 and sheet row 2,
      // below the title and the headings.
      std::int32_t row = o + 1;
      list.DrawgridDataRec(static_cast<std::int32_t>(h), row, list.BaseGridKind, d);
      TCell cell = cells.GetItem(o + 2, static_cast<int>(h - 1));
      if (d.data_type == ddt_text)
        cell.SetValue(d.text);
      else if (d.data_type == ddt_integer || d.data_type == ddt_decimal)
        cell.SetValue(static_cast<double>(d.value));
    }
  }
}

// The text's column of the index sheet: its sheet name, then its key words
// alphabetically.
void TKWExcelSummary::FillIndexColumn(TKeyWordList& list, std::int32_t text_number) {
  TCells& index = file_.Workbook().Sheets().GetItem(kIndexSheet).Cells();
  const int column = text_number - 1;
  // The name is read back from the sheet, since it may have got a suffix or have stayed a number.
  SetBoldText(index, 1, column, file_.Workbook().Sheets().GetItem(text_number + kIndexSheet).Name());
  // Row 0 holds no heading of the column; in column 0 it is the cell where NoteTooManySheets
  // writes.
  index.GetItem(0, column).SetFontBold(true);
  list.EnsureAlphabeticalAscendingSort();
  if (list.Count() > 0) list.DoASort(-1, 0, list.Count() - 1, false);
  for (std::int32_t o = 0; o < list.Count(); ++o) {
    WideString word;
    list.KeywordAsString(o, word);
    index.GetItem(o + 2, column).SetValue(word);
    MyYieldProcess();
  }
}

void TKWExcelSummary::WriteKeyWordsSummarySheets() {
  // Traverse appends, so without this a second call would list every word twice.
  results_.clear();
  tree_.Traverse();
  if (!results_.empty() && file_.Workbook().Sheets().Count() >= kFirstTextSheet) {
    // This has to come before the sort below, while results_ is still in word order.
    FillSummarySheet(kAlphabeticalSheet, kAlphabetical);
    // Stable: words of one frequency stay in word order.
    std::stable_sort(results_.begin(), results_.end(),
                     [](const TKWExcelResult& a, const TKWExcelResult& b) { return a.freq > b.freq; });
    FillSummarySheet(kFrequencySheet, _CVFrequency);
  }
  Save();
}

void TKWExcelSummary::FillSummarySheet(int sheet_index, WideView order_word) {
  TSheet& sheet = file_.Workbook().Sheets().GetItem(sheet_index);
  TCells& cells = sheet.Cells();
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) cells.GetItem(row, column).SetFontBold(true);
  cells.GetItem(0, 0).SetValue(UpperCased(Format(u"%s: %s", {CVSort, order_word})));
  cells.GetItem(1, 0).SetValue(WideString(_CVWords));
  sheet.Columns().GetItem(0).SetSizePx(200);
  cells.GetItem(1, 1).SetValue(WideString(_CVFrequency));
  cells.GetItem(1, 2).SetValue(WideString(_CVTexts));
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    cells.GetItem(row, 0).SetValue(results_[i].word);
    cells.GetItem(row, 1).SetValue(results_[i].freq);
    cells.GetItem(row, 2).SetValue(results_[i].n_files);
  }
}

void TKWExcelSummary::Save() {
  try {
    // The whole workbook is written each time, so a later save that succeeds makes up for one that
    // failed.
    file_.SaveAs(PathFromWide(results_filename_));
  } catch (const std::exception&) {
    LogCaughtFailure("key-words spreadsheet summary: saving " + Utf16ToUtf8(results_filename_));
    FailedToSave(global_own_HWnd, results_filename_);
  }
}

}  // namespace cv7
