// The plain-text list of chosen texts, the printed table of a set and the
// text forms of the per-file values.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/format_settings.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "text_input/chosen_files.h"
#include "text_input/simple_user_entry_file_u.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

WideString Grouped(std::int64_t value) {
  return FormatFloat(u"#,##0", static_cast<long double>(value));
}

// A year of one or two digits: 00-49 are 2000-2049, 50-99 are 1950-1999.
std::int32_t WindowedYear(std::int32_t value, std::size_t digits) {
  // The digit count decides, not the value: "50" becomes 1950, while "050" has three digits and
  // stays year 50.
  if (digits > 2) return value;
  return value < 50 ? 2000 + value : 1900 + value;
}

// The name of an existing file as named by a field of a plain-text list: a
// relative name is taken from the list's folder. Empty when the field names
// no existing file (for a zip full name: no existing archive).
WideString ExistingFileOfField(WideView field, const WideString& list_folder) {
  WideString name(field);
  // front() needs a non-empty field; the caller skips empty ones before it gets here.
  if (name.front() != u'/') name = list_folder + u'/' + name;
  if (DriveAndFileExist(name)) return name;
  // A zip full name is not itself a file on disk, so it fails the test above. Only its archive is
  // checked for here, not the entry, and the whole name is returned with the entry part still in
  // it.
  WideString archive, entry;
  if (name.find(kZipSeparator) != WideString::npos && SplitZipFileFullFileName(name, archive, entry) &&
      DriveAndFileExist(archive))
    return name;
  return {};
}

}  // namespace

// --- text forms ------------------------------------------------------------------

WideString KindAsString(Byte kind) {
  // Zero is answered first because no bit test below would match and the text would be empty. The
  // other bits add their letters independently, so kind_utf8 with kind_zipped gives "8Z".
  if (kind == 0) return u"?";
  WideString s;
  if (kind & kind_single_byte) s += u"A";
  if (kind & kind_utf8) s += u"8";
  if (kind & kind_utf16_be) s += u"UB";
  if (kind & kind_utf16) s += u"U";
  if (kind & (kind_d3 | kind_d4)) s += u"D";
  if (kind & kind_zipped) s += u"Z";
  return s;
}

WideString WantedAsString(Byte wanted) {
  switch (wanted) {
    case fw_ok:
      return u"OK";
    case fw_not_found:
      return u"not found";
    default:
      return u"??";
  }
}

// A count of zero or less is shown as unknown, not as a number.
WideString WordsAsString(std::int32_t words) { return words <= 0 ? WideString(u"??") : Grouped(words); }

WideString SizeAsString(std::int64_t size) { return Grouped(size); }

WideString FormatJulianDateAsString(double julian, Byte basis) {
  return JulianToStringRemovingConst(julian, basis);
}

// Splits the text into one to three numbers, assigns them to year, month and day, then checks the
// result. julian is written only on success, so a caller's value survives a refused text. With the
// order month, day, year, "3/15/24" gives the numbers 3, 15, 24 and so 15 March 2024.
bool DateTextToJulian(WideView text, double& julian) {
  const TFormatSettings& settings = DefaultFormatSettings();
  WideString t = Trim(text);
  // The numbers and their digit counts; any character but a digit or a
  // separator makes the text no date.
  std::vector<std::int32_t> numbers;
  // The value alone loses leading zeros, but the four-digit test and WindowedYear depend on how
  // many digits were written.
  std::vector<std::size_t> digits;
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t start = i;
    std::int64_t value = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      value = value * 10 + (t[i] - u'0');
      // Tested after each digit, so value cannot overflow however long the run of digits is, and
      // it fits the 32-bit vector.
      if (value > 99999) return false;
      ++i;
    }
    // No digit where a number must begin: a leading separator or two in a row, as in "12//3".
    if (i == start) return false;
    numbers.push_back(static_cast<std::int32_t>(value));
    digits.push_back(i - start);
    if (numbers.size() > 3) return false;
    if (i == t.size()) break;
    char16_t sep = t[i];
    if (sep != u'-' && sep != u'/' && sep != u'.' && sep != settings.DateSeparator) return false;
    // Steps over the separator; a text that ends in one, such as "2024-", is refused.
    if (++i == t.size()) return false;
  }
  if (numbers.empty()) return false;

  // Month and day start at 1, so "2024" means 1 January 2024 and "2024-03" means 1 March 2024.
  TYearMonthDay ymd{0, 1, 1};
  // Four digits in front mean year, month, day, whatever the user's date format says.
  if (digits[0] == 4) {
    ymd.year = numbers[0];
    if (numbers.size() > 1) ymd.month = numbers[1];
    if (numbers.size() > 2) ymd.day = numbers[2];
  } else {
    if (numbers.size() != 3) return false;
    // The order of day, month and year in the user's short date format.
    std::vector<char16_t> order;
    for (char16_t c : settings.ShortDateFormat) {
      char16_t l = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
      // Only the first appearance of each letter counts, so "dd/MM/yyyy" is reduced to d, m, y.
      if ((l == u'd' || l == u'm' || l == u'y') && std::find(order.begin(), order.end(), l) == order.end())
        order.push_back(l);
    }
    // A format that lacks one of the three letters cannot give an order, so month, day, year is
    // used.
    if (order.size() != 3) order = {u'm', u'd', u'y'};
    for (std::size_t k = 0; k < 3; ++k) {
      if (order[k] == u'd') ymd.day = numbers[k];
      if (order[k] == u'm') ymd.month = numbers[k];
      if (order[k] == u'y') ymd.year = WindowedYear(numbers[k], digits[k]);
    }
  }
  // The month is tested before DaysInMonth is called, so that call only sees 1 to 12. The last
  // test refuses dates such as 30 February.
  if (ymd.year < 1 || ymd.year > 9999 || ymd.month < 1 || ymd.month > 12 || ymd.day < 1 ||
      ymd.day > DaysInMonth(ymd.year, ymd.month))
    return false;
  julian = YearMonthDayToJulianAddingConst(ymd);
  return true;
}

// --- reading any list ---------------------------------------------------------------

TVLFileReadMode TCVFileDetails::ReadChosenFromFile(WideView file_name) {
  ClearThem();
  std::size_t dot = file_name.rfind(u'.');
  std::size_t slash = file_name.rfind(u'/');
  // A dot before the last slash belongs to a folder: "/my.lists/today" has no extension and is
  // read as an exchange file.
  WideView ext = (dot == WideView::npos || (slash != WideView::npos && dot < slash)) ? WideView()
                                                                                    : file_name.substr(dot);
  if (UpperCaseAscii(ext) == u".TXT") return ReadChosenFromPlainTextFile(file_name);
  return ReadChosenFromExchangeFile(file_name) ? tvl_CV_Format : tvl_failed;
}

// --- the plain-text list --------------------------------------------------------------

TVLFileReadMode TCVFileDetails::ReadChosenFromPlainTextFile(WideView file_name) {
  if (!DriveAndFileExist(file_name)) return tvl_failed;
  std::error_code ec;
  // Made absolute so that relative names in the list resolve against a full folder path, even when
  // the list itself was given by a relative name.
  const fs::path list_path = fs::absolute(PathFromWide(file_name), ec).lexically_normal();
  if (ec) return tvl_failed;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(list_path, bytes, kMaxPlainListBytes)) return tvl_failed;
  bool unicode_breaks = false;
  const WideString text = TSimpleUserTextFileReader::DecodedText(bytes, unicode_breaks);
  const WideString list_folder = WideFromPath(list_path.parent_path());

  std::int32_t added = 0;
  // Declared outside the line loop on purpose of its lifetime: a date holds for later lines until
  // another field replaces it. After "a.txt", tab, "2020", a following line "b.txt" gets 2020 too.
  WideString date_text;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n\f", pos);
    if (end == WideString::npos) end = text.size();
    const WideString line = Trim(WideView(text).substr(pos, end - pos));
    // A carriage return and line feed pair yields an extra empty line, which the next test drops.
    pos = end + 1;
    if (line.empty()) continue;

    // The last field naming an existing file is the text; every other field
    // replaces the date text.
    WideString file;
    std::size_t f = 0;
    while (f <= line.size()) {
      std::size_t tab = line.find(u'\t', f);
      if (tab == WideString::npos) tab = line.size();
      const WideString field = Trim(WideView(line).substr(f, tab - f));
      // Moved on before the empty-field test, so that skipping a field still advances. For the
      // last field tab is line.size(), which puts f past the end and stops the loop.
      f = tab + 1;
      if (field.empty()) continue;
      WideString existing = ExistingFileOfField(field, list_folder);
      if (!existing.empty())
        file = std::move(existing);
      else
        date_text = field;
    }
    // A line without a file is not wasted: its date text has already been kept for the lines
    // below.
    if (file.empty()) continue;

    TChosenFile_BaseRec rec;
    WideString folder;
    if (!RecordForFile(file, rec, folder)) continue;
    double julian = 0;
    // Text that is no date leaves the record with the date it had from RecordForFile.
    if (!date_text.empty() && DateTextToJulian(date_text, julian)) rec.julian_date = julian;
    MyYieldProcess();
    if (AddIfNotInAlready(rec, folder)) ++added;
  }
  Notes().Add(Format(_CVNManyTextFilesLoadedFrom, {static_cast<double>(added), file_name}));
  // Judged by the whole set, not by added: if the set held files before a direct call, the answer
  // is tvl_txt even when this list adds none.
  return FileCount() > 0 ? tvl_txt : tvl_failed;
}

bool TCVFileDetails::WriteAllChosenToFileAsPlainText(WideView file_name) const {
  TUtf16TextBytes text;
  // Full names are written, so the list can be read back from any folder; dates are not written.
  for (std::int32_t i = 0; i < FileCount(); ++i) text.AddLine(FullFilename(i));
  return ReplaceFileContents(PathFromWide(file_name), text.Bytes());
}

// --- printing ---------------------------------------------------------------------------

WideString TChosenPrintout::AsText() const {
  WideString s;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) s += u'\f';
    for (const auto& line : pages[p]) {
      for (std::size_t c = 0; c < line.cells.size(); ++c) {
        if (c > 0) s += u'\t';
        s += line.cells[c].text;
      }
      s += u"\r\n";
    }
  }
  return s;
}

TChosenPrintout TCVFileDetails::Print(WideView font_name, std::int32_t font_size, Byte tool) const {
  return Print(font_name, font_size, tool, TCVPrinter_rec{});
}

TChosenPrintout TCVFileDetails::Print(WideView font_name, std::int32_t font_size, Byte tool,
                                      const TCVPrinter_rec& printer) const {
  // A copy, because the fallback below changes the geometry and the caller's record must stay as
  // it is.
  TCVPrinter_rec rec = printer;
  TPrintRect page = rec.PageRectPixels();
  std::int32_t ppi = rec.PrinterPixelsPerInch();
  // A page without area or a resolution of zero would leave no room for lines, so a usable
  // geometry replaces it.
  if (page.right <= page.left || page.bottom <= page.top || ppi <= 0) {
    SetPrinterPageGeometry(rec, 210, 297, 300, 96);
    page = rec.PageRectPixels();
    ppi = rec.PrinterPixelsPerInch();
  }
  TChosenPrintout out;
  out.font_name = WideString(font_name);
  out.font_size = std::max<std::int32_t>(8, font_size);
  out.page = page;
  // Widened to 64 bits so that neither the subtraction nor k * width below can overflow.
  const std::int64_t width = std::int64_t{page.right} - page.left;
  const std::int64_t height = std::int64_t{page.bottom} - page.top;
  out.margins = {static_cast<std::int32_t>(page.left + width / 10), static_cast<std::int32_t>(page.top + height / 10),
                 static_cast<std::int32_t>(page.right - width / 10),
                 static_cast<std::int32_t>(page.bottom - height / 10)};
  // Without font metrics the height of "Xy" is taken as 1.2 em.
  out.line_height = std::max<std::int32_t>(
      1, static_cast<std::int32_t>(std::nearbyint(out.font_size * 1.2 * ppi / 72.0)));
  // Right edges of size, words, kind, date and wanted: half the page width,
  // then every tenth.
  std::int32_t edges[5];
  // With page.left 0 and a width of 2000 the edges are 1000, 1200, 1400, 1600 and 1800; the last
  // one meets the right margin.
  for (int k = 0; k < 5; ++k) edges[k] = static_cast<std::int32_t>(page.left + width / 2 + k * width / 10);

  std::int32_t y = out.margins.top;
  auto add_line = [&](bool bold, std::vector<TChosenPrintCell> cells) {
    // A line may end exactly on the bottom margin. With margins at 100 and 900 and a line height
    // of 50, sixteen lines fit, the last at y = 850, and the seventeenth opens a new page.
    if (out.pages.empty() || (y + out.line_height > out.margins.bottom && !out.pages.back().empty())) {
      out.pages.emplace_back();
      y = out.margins.top;
    }
    out.pages.back().push_back({y, bold, std::move(cells)});
    y += out.line_height;
  };
  auto row = [&](WideString name, WideString size, WideString words, WideString kind, WideString date,
                 WideString wanted) {
    return std::vector<TChosenPrintCell>{
        {std::move(name), out.margins.left, false}, {std::move(size), edges[0], true},
        {std::move(words), edges[1], true},         {std::move(kind), edges[2], true},
        {std::move(date), edges[3], true},          {std::move(wanted), edges[4], true}};
  };

  // Title and headings are added once, so later pages hold file rows only; they also give an empty
  // set its one page.
  add_line(true, {{Format(_CVToolTextFiles, {Tool_Name(tool)}), out.margins.left, false}});
  add_line(true, row(WideString(_CVFilename), WideString(_CVSize), WideString(_CVWords),
                     WideString(_CVUnicode), WideString(_CVDate), WideString(_CVWanted)));
  for (std::int32_t i = 0; i < FileCount(); ++i) {
    const TChosenFile_BaseRec& d = Files().Items(i).data;
    add_line(false, row(FullFilename(i), SizeAsString(d.size_bytes), WordsAsString(d.words),
                        KindAsString(d.contents_kind), FormatJulianDateAsString(d.julian_date, tb_default),
                        WantedAsString(d.wanted)));
  }
  return out;
}

}  // namespace cv7
