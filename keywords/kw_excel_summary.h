// The key-words spreadsheet summary: in a key-word batch whose holder has a
// workbook attached (T_WholeKeywordsHolder::AttachExcelFile), every text's
// key words also go into that workbook, which is saved to the holder's
// results file name after every text and at the end.
//
// Layout (sheet indexes from 0): sheet 0 all key words of the batch by
// frequency, sheet 1 the same alphabetically (word, total frequency,
// number of texts); sheet 2 the index of texts (text n in column n - 1: its
// sheet name in row 1, its key words alphabetically from row 2); sheet
// n + 2 the key-word rows of text n, every grid column of the list.
//
// Sheet names: a text's sheet is named after its source text (no folder,
// no extension, upper case), made unique with "(1)", "(2)" ...; a name the
// workbook refuses (empty, 256 characters or more) leaves the sheet its
// numbered name, says why in the log, and the batch goes on. A workbook
// holds 256 sheets at most: later texts get no sheet, and the note saying
// so is written into sheet 2 once per workbook. A save that fails is
// reported with FailedToSave and the batch goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/general_trees.h"
#include "platform/base_types.h"

namespace cv7 {

class TKeyWordList;
class TSheet;
class TWorkbook;
class TXLSFile;

// One word of the summary tree: its total frequency so far, the last text
// that counted it and the number of texts it was a key word in.
struct TKWExcelRec {
  WideString wd;
  std::int32_t freq = 0;
  std::int32_t filenum = 0;
  std::int32_t n_files = 0;
};

// A summary row: a word with its pair (total frequency, number of texts).
struct TKWExcelResult {
  WideString word;
  std::int32_t freq = 0;
  std::int32_t n_files = 0;
};

// The words of a batch in word order (Compare2Strings); a word met again
// adds its frequency and, once per text, a text.
class TKWExcelTree : public TGeneral_Tree {
 public:
  explicit TKWExcelTree(std::vector<TKWExcelResult>& results);
  ~TKWExcelTree() override;

  // Adds (word, freq) for text text_number.
  void AddWord(WideView word, std::int32_t freq, std::int32_t text_number);
  // The 19 seed words with -10 everywhere, so that they are never output.
  void Seed_Tree() override;
  void Do_Found_Match(anything_ptr& item) override;
  // Do_In_Order_Freq: a word with a frequency above 0 goes to the results.
  void Do_In_Order(anything_ptr& item) override;
  void Do_Deleting(anything_ptr& item) override;

 private:
  // Hands the record to the tree, which frees it with its node.
  void AddRec(std::unique_ptr<TKWExcelRec> rec);

  std::vector<TKWExcelResult>& results_;
  // The record being added (read by Do_Found_Match).
  const TKWExcelRec* adding_ = nullptr;
};

// When the workbook has no sheet of that exact name the sheet takes it;
// otherwise "name(1)", "name(2)" ... until no sheet has it. Raises the
// workbook's EXLSError for a name it refuses.
void SetUniqueSheetName(TWorkbook& workbook, TSheet& sheet, WideView name);

class TKWExcelSummary {
 public:
  // The file and the results file name belong to the holder.
  TKWExcelSummary(TXLSFile& file, WideView results_filename);
  ~TKWExcelSummary();
  TKWExcelSummary(const TKWExcelSummary&) = delete;
  TKWExcelSummary& operator=(const TKWExcelSummary&) = delete;

  // The sheet of text number text_number (1-based) from the key-word list,
  // whose source text names it; the list is left sorted alphabetically.
  // Saves the workbook.
  void AddKeyWordsSheetOfText(TKeyWordList& list, std::int32_t text_number);
  // The two summary sheets, when any word was gathered; saves the workbook.
  void WriteKeyWordsSummarySheets();

 private:
  void NoteTooManySheets(std::int32_t text_number);
  TSheet& SheetOfText(std::int32_t text_number);
  void NameSheetOfText(TSheet& sheet, TKeyWordList& list, std::int32_t text_number);
  void FillSheetOfText(TSheet& sheet, TKeyWordList& list, std::int32_t text_number);
  void FillSheetCells(TSheet& sheet, TKeyWordList& list);
  void FillIndexColumn(TKeyWordList& list, std::int32_t text_number);
  void FillSummarySheet(int sheet_index, WideView order_word);
  void Save();

  TXLSFile& file_;
  WideString results_filename_;
  std::vector<TKWExcelResult> results_;
  TKWExcelTree tree_;
};

}  // namespace cv7
