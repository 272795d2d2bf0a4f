// Results saved as Excel 97 (.xls) workbooks: the key words of texts
// through the key-word batch's own workbook summary (a sheet a text, the
// index of texts and the two summary sheets), and a concordance's lines as
// one sheet. Each also goes out as a table.
#include <cstdio>

#include "concordance/concord_entry.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_holder.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/batch_procs.h"
#include "platform/unicode.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_file.h"
#include "spreadsheet/xls_workbook.h"
#include "spreadsheet/xls_writer.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tool_common.h"

namespace cv7tool {
namespace {

// Characters of context either side of a line's hit.
constexpr std::size_t kContextCharacters = 80;

// A concordance line as its table row and sheet row show it.
struct LineCells {
  // UTF-8 text ready for a table cell; the sheet gets the same strings converted to UTF-16.
  std::string text, left, node, right;
  std::int64_t byte_position = 0, word_number = 0;
};

// Splits the stored line at two marks: the units before mid are the left context, those from mid
// to end the hit, the rest the right context. Each part becomes code points first and is trimmed
// afterwards.
LineCells CellsOfLine(const cv7::TConcordanceList& list, std::int32_t row) {
  const cv7::TConcordEntryRec& d = list.Entry(row)->fData;
  LineCells cells;
  const cv7::TConcordFilenamelist* names = list.FilenameList();
  // A list without file names leaves the file cell empty; the rest of the line is still filled.
  if (names != nullptr)
    cells.text = Utf8(names->GetFullFilenameOf(cv7::TextIndexOfNumber(d.filename_num_original), true));
  cells.byte_position = d.byte_position;
  cells.word_number = d.word_num;
  const cv7::WideString line = d.conc_line.ToWide(list.Codepage);
  // Both marks are held inside the line, so a negative or oversized value cannot reach past its
  // end. A line of 42 units with midpoint 40 and 5 hit characters gives mid 40 and end 42; a
  // midpoint of 60 gives 42 for both, with an empty hit.
  const std::size_t mid = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(0, d.midpoint)), line.size());
  const std::size_t end =
      std::min<std::size_t>(mid + static_cast<std::size_t>(std::max(0, d.hit_characters)), line.size());
  std::u32string left, node, right;
  cv7tools::CellCodePointsInto(line.data(), mid, left);
  cv7tools::CellCodePointsInto(line.data() + mid, end - mid, node);
  cv7tools::CellCodePointsInto(line.data() + end, line.size() - end, right);
  // Keeps the end of the left context, the part next to the hit: of 200 code points it takes 120
  // to 200, of 30 it takes them all. The cut counts code points, so it cannot split a surrogate
  // pair, and trimming after it may leave fewer than 80.
  cells.left = cv7tools::Utf8Trimmed(left, left.size() - std::min(left.size(), kContextCharacters), left.size());
  cells.node = cv7tools::Utf8Trimmed(node, 0, node.size());
  cells.right = cv7tools::Utf8Trimmed(right, 0, std::min(right.size(), kContextCharacters));
  return cells;
}

// The order is shared by the table's rows and the sheet's columns in WriteConcordance; a heading
// moved or added here needs the same change in both, and in the loop's count of 6.
const char* const kLineHeadings[] = {"file", "byte position", "word number", "left", "node", "right"};

// Fills the table and the sheet in one pass over the list, then completes the table and after it
// the workbook. A false return follows a reported failure.
bool WriteConcordance(const cv7::TConcordanceList& list, const fs::path& tsv, const fs::path& xls) {
  cv7tools::TsvTable table(tsv.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  cv7::TWorkbook workbook(1);
  cv7::TSheet& sheet = workbook.Sheets().GetItem(0);
  sheet.SetName(u"Concordance");
  cv7::TCells& cells = sheet.Cells();
  // A sheet holds 65,536 rows: the heading and 65,535 lines.
  const std::int32_t sheet_lines = std::min<std::int32_t>(list.Count(), 65535);
  for (int c = 0; c < 6; ++c) {
    table.Cell(kLineHeadings[c]);
    cells.GetItem(0, c).SetValue(cv7::Utf8ToUtf16(kLineHeadings[c]));
  }
  table.EndRow();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const LineCells line = CellsOfLine(list, i);
    table.Row({line.text, std::to_string(line.byte_position), std::to_string(line.word_number), line.left, line.node,
               line.right});
    // The table takes every line of the list; the sheet stops at its row limit. With 70,000 lines,
    // rows 65,535 and on go to the table alone.
    if (i >= sheet_lines) continue;
    cells.GetItem(i + 1, 0).SetValue(cv7::Utf8ToUtf16(line.text));
    // Numbers go in as doubles rather than text, so the sheet can sort and add them. A double
    // holds whole numbers exactly up to 2 to the power 53.
    cells.GetItem(i + 1, 1).SetValue(static_cast<double>(line.byte_position));
    cells.GetItem(i + 1, 2).SetValue(static_cast<double>(line.word_number));
    cells.GetItem(i + 1, 3).SetValue(cv7::Utf8ToUtf16(line.left));
    cells.GetItem(i + 1, 4).SetValue(cv7::Utf8ToUtf16(line.node));
    cells.GetItem(i + 1, 5).SetValue(cv7::Utf8ToUtf16(line.right));
  }
  if (!Finished(table, tsv)) return false;
  // The writer reports trouble by throwing; it is turned here into the same message and false
  // return as other failures. By now the table has been finished, so it does not depend on the
  // workbook.
  try {
    cv7::TXLSWriter(workbook).SaveAs(xls);
  } catch (const std::exception& e) {
    return Failed("the workbook " + xls.string() + " could not be written: " + e.what());
  }
  if (sheet_lines < list.Count())
    std::printf("the workbook holds the first %d lines of %d (a sheet's rows)\n", sheet_lines, list.Count());
  std::printf("workbook written: %s\n", xls.c_str());
  return true;
}

// One row a key word of each text, in the key-word list's order.
void AddKeyWordRows(cv7tools::TsvTable& table, const std::string& text, const cv7::TKeyWordList& list) {
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    // A new record for each row, so nothing carries over from the row before.
    cv7::TKeyword_entry_rec r;
    list.KeywordData(i, r);
    table.Row(
        {text, Utf8(r.w), std::to_string(r.freq), std::to_string(r.rc_freq), cv7tools::ShortestDigits(r.keyness)});
  }
}

// The key-word batch over the lists with the workbook attached: each text
// adds its sheet, the summary sheets come at the end.
bool WriteKeyWordsWorkbook(const std::vector<cv7::WideString>& lists, const fs::path& reference, const fs::path& batch,
                           const fs::path& xls) {
  cv7::SetCurrentTool(cv7::tool_keywords);
  // BatchProcs is shared state outside this function, so the run is reset first and this run's
  // folder and zip choice are set after it.
  cv7::BatchProcs.ResetRun();
  cv7::BatchProcs.BatchRootFolder = Wide(batch);
  cv7::BatchProcs.Zip_Too = false;
  auto holder = cv7::T_WholeKeywordsHolder::Create({}, {}, {}, 1, cv7::TKeywordsHolderFlags{});
  // The holder takes over the workbook object, and has to have it before ComputeKWs runs, since
  // the sheets are added during that call.
  holder->AttachExcelFile(std::make_unique<cv7::TXLSFile>(), Wide(xls));
  bool zip_failure = false;
  if (!holder->ComputeKWs(lists, Wide(reference), u"", 1, 0, 1, false, zip_failure))
    return Failed("the key-word batch failed");
  std::error_code ec;
  // Success of the batch is not taken as proof of the workbook: the file itself must be there
  // before it is announced.
  if (!fs::is_regular_file(xls, ec)) return Failed("the workbook " + xls.string() + " was not written");
  std::printf("workbook written: %s\n", xls.c_str());
  return true;
}

}  // namespace

// Names the list after the text without folder and extension: "in/a.txt" gives "a.lst" in the
// folder. An empty path tells the caller that saving failed.
fs::path TextWordList(const std::string& text, const fs::path& folder) {
  const fs::path list = folder / (fs::path(text).stem().string() + ".lst");
  return SaveWordList({text}, list, {}) ? list : fs::path();
}

// Returns a holder the caller owns, or null once the reason has been reported.
std::unique_ptr<cv7::T_WholeKeywordsHolder> ComputeKeyWords(const fs::path& list, const fs::path& reference) {
  std::error_code ec;
  // Checked before the computation so that the message can name the missing reference list.
  if (!fs::is_regular_file(reference, ec)) {
    Fail("the reference word list " + reference.string() + " is missing");
    return nullptr;
  }
  cv7::SetCurrentTool(cv7::tool_keywords);
  auto holder = cv7::T_WholeKeywordsHolder::Create({}, {}, {}, 1, cv7::TKeywordsHolderFlags{});
  bool zip_failure = false;
  if (!holder->ComputeKWs({Wide(list)}, Wide(reference), u"", 0, 0, 1, false, zip_failure)) {
    Fail("no key words could be computed for " + list.string());
    return nullptr;
  }
  std::printf("key words of %s: %d\n", list.c_str(), holder->KWs()->Count());
  return holder;
}

// Takes the reference list, the output folder and then one or more texts. Returns 2 when arguments
// are lacking, 1 after a failure and 0 when both files are written. Key words are computed twice:
// text by text here for the table, then over all the lists together for the workbook.
int RunKeyWordsWorkbook(const Args& args) {
  if (args.positional.size() < 3) return 2;
  const fs::path reference = fs::absolute(args.positional[0]);
  const fs::path out = fs::absolute(args.positional[1]);
  if (!MadeFolder(out / "lists") || !MadeFolder(out / "batch")) return 1;
  const fs::path tsv = out / "keywords.tsv";
  cv7tools::TsvTable table(tsv.string());
  std::string why;
  if (!table.Opened(why)) return Fail(why);
  table.Row({"text", "word", "frequency", "reference frequency", "keyness"});
  std::vector<cv7::WideString> lists;
  for (std::size_t i = 2; i < args.positional.size(); ++i) {
    const fs::path list = TextWordList(args.positional[i], out / "lists");
    // Leaving early, here or below, drops the unfinished table: its destructor removes the
    // temporary file.
    if (list.empty()) return 1;
    auto holder = ComputeKeyWords(list, reference);
    if (!holder) return 1;
    AddKeyWordRows(table, fs::path(args.positional[i]).filename().string(), *holder->KWs());
    // Collected in the order of the arguments, which is the order the batch receives them in.
    lists.push_back(Wide(list));
  }
  if (!Finished(table, tsv)) return 1;
  return WriteKeyWordsWorkbook(lists, reference, out / "batch", out / "keywords.xls") ? 0 : 1;
}

// The second argument is the output folder; the first and those from the third on go to
// MakeConcordance. The return values are those of RunKeyWordsWorkbook.
int RunConcordanceWorkbook(const Args& args) {
  if (args.positional.size() < 3) return 2;
  const fs::path out = fs::absolute(args.positional[1]);
  if (!MadeFolder(out)) return 1;
  auto holder = MakeConcordance(args.positional[0], {args.positional.begin() + 2, args.positional.end()});
  if (!holder) return 1;
  return WriteConcordance(holder->ConcordanceList(), out / "concordance.tsv", out / "concordance.xls") ? 0 : 1;
}

}  // namespace cv7tool
