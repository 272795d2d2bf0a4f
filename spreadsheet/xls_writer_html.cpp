/*
 * Renders a rectangle of a sheet as an HTML page holding one table. A first pass turns each cell's
 * formatting into CSS text, keeps the distinct texts in css_ and notes the class number of each
 * cell in classes_. The second pass writes the table and takes the class numbers back by a running
 * position, so both passes must visit the cells in the same order, row by row. Save sends the same
 * output through a file replacement and raises EWriteError if that fails.
 */
#include "spreadsheet/xls_writer_html.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "spreadsheet/xls_strings.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {
namespace {

constexpr const char* kCrLf = "\r\n";

void Put(TStream& stream, const std::string& text) {
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string HtmlColor(const TXLPalette& palette, int index) {
  const TColor c = palette.XLSColorIndexToColorRGB(index);
  char text[8];
  // The color keeps red in its lowest byte, so the bytes are taken from low to high: 0x0000FF
  // becomes #FF0000. The buffer fits exactly the # sign, six digits and the closing zero.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return text;
}

// CellCss writes no color line for these two indexes, which leaves the choice to the browser.
bool SystemColor(int index) { return index == 57 || index == 58; }

const char* BorderStyleName(TXLBorderStyle style) {
  switch (style) {
    case bsNone: return "none";
    case bsThin:
    case bsMedium:
    case bsThick:
    case bsHair: return "solid";
    case bsDotted:
    case bsDashDotDot:
    case bsMediumDashDotDot: return "dotted";
    case bsDouble: return "double";
    // CSS has fewer line styles than the sheet, so the remaining dash variants share one name.
    // Thickness is not lost for the solid styles, as CellCss writes the width separately.
    default: return "dashed";
  }
}

// Keeps letters, digits, blanks, hyphens, underscores and characters from 0x80 up, so that names
// in other scripts survive. Quotes, semicolons, braces and angle brackets are dropped, because
// they could end the declaration or the style block: Arial;}x becomes Arialx.
WideString SafeFontName(WideView name) {
  WideString out;
  for (char16_t c : name) {
    const bool ascii_alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (ascii_alnum || c == u' ' || c == u'-' || c == u'_' || c >= 0x80) out.push_back(c);
  }
  return out;
}

// Works in a single pass over the input, so the ampersands that the replacements bring in are not
// escaped again.
std::string EscapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out.push_back(c);
  }
  return out;
}

// Tells whether a link starts with one of the listed schemes, ignoring case and skipping blanks
// and control characters. Java, a tab and Script: are joined to javascript: and match.
bool ScriptLink(WideView link) {
  std::string scheme;
  for (char16_t c : link) {
    if (c <= u' ') continue;  // browsers drop blanks and controls inside a scheme
    // Eleven characters are the length of javascript:, the longest prefix compared, so the rest of
    // the link need not be read.
    if (scheme.size() >= 11) break;
    // Characters outside ASCII become a question mark, which occurs in none of the prefixes and so
    // prevents a match.
    scheme.push_back(c < 128 ? static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) : '?');
  }
  for (const char* bad : {"javascript:", "vbscript:", "data:"})
    if (scheme.rfind(bad, 0) == 0) return true;
  return false;
}

// Builds the declarations for one cell. The text doubles as the key under which BuildClasses finds
// equal styles, so it must depend on the formatting alone and keep a fixed order of lines.
std::string CellCss(const TCell& cell, const TXLPalette& palette) {
  std::string css;
  auto line = [&css](const std::string& text) { css += text + kCrLf; };
  line("font-family: " + WideToAnsi(SafeFontName(cell.FontName())) + ";");
  line("font-size: " + std::to_string(cell.FontHeight()) + "pt;");
  if (!SystemColor(cell.FontColorIndex())) line("color: " + HtmlColor(palette, cell.FontColorIndex()) + ";");
  if (cell.FontBold()) line("font-weight: bold;");
  if (cell.FontItalic()) line("font-style: italic;");
  if (cell.FontUnderline()) line("text-decoration: underline;");
  if (cell.FontStrikeOut()) line("text-decoration: line-through;");
  switch (cell.HAlign()) {
    case xlHAlignLeft: line("text-align: left;"); break;
    case xlHAlignCenter: line("text-align: center;"); break;
    case xlHAlignRight: line("text-align: right;"); break;
    case xlHAlignJustify: line("text-align: justify;"); break;
    default: line(""); break;
  }
  static const char* const kVAlign[] = {"top", "center", "bottom", "justify"};
  // The mask keeps the index within the four names of the table.
  line(std::string("vertical-align:") + kVAlign[cell.VAlign() & 3] + ";");
  if (!SystemColor(cell.FillPatternBGColorIndex()))
    line("background-color: " + HtmlColor(palette, cell.FillPatternBGColorIndex()) + ";");
  const std::pair<TCellBorderIndex, const char*> edges[] = {
      {xlBorderTop, "top"}, {xlBorderLeft, "left"}, {xlBorderBottom, "bottom"}, {xlBorderRight, "right"}};
  for (const auto& [edge, name] : edges) {
    const TXLBorderStyle style = cell.GetBorderStyle(edge);
    if (style == bsNone) continue;
    const std::string prefix = std::string("border-") + name;
    line(prefix + "-style: " + BorderStyleName(style) + ";");
    if (!SystemColor(cell.GetBorderColorIndex(edge)))
      line(prefix + "-color: " + HtmlColor(palette, cell.GetBorderColorIndex(edge)) + ";");
    line(prefix + "-width: " + std::to_string(BorderStyleWidth(style)) + ";");
  }
  return css;
}

std::string CellText(const TCell& cell) {
  std::string text = WideToAnsi(WideString(TrimView(cell.ValueAsString())));
  for (char& c : text)
    if (c == '<' || c == '>') c = '_';
  // A cell left empty after trimming gets a non-breaking space, so that the table cell has
  // content.
  return text.empty() ? "&nbsp;" : EscapeAttribute(text);
}

// Serves a single page: BuildClasses appends to classes_, so a second Write on the same object
// would add to the numbers of the first.
class THtmlDocument {
 public:
  THtmlDocument(TSheet& sheet, const TRangeRect& rect) : sheet_(sheet), rect_(rect), css_(8191) {}

  void Write(TStream& stream) {
    Put(stream, std::string("<html>") + kCrLf);
    // Has to run before the style block, which is written from css_, and before WriteTable, which
    // reads classes_.
    BuildClasses();
    Put(stream, std::string("<style>") + kCrLf);
    for (int i = 0; i < css_.Count(); ++i)
      Put(stream, ".xl" + std::to_string(i) + kCrLf + " {" + css_.Strings(i) + "}" + kCrLf);
    Put(stream, std::string("</style>") + kCrLf);
    WriteTable(stream);
    Put(stream, "</html>");
  }

 private:
  int ColumnWidth(int col) { return sheet_.Columns().GetItem(col).VisibleSizePx() + 1; }
  int RowHeight(int row) { return sheet_.Rows().GetItem(row).VisibleSizePx() + 1; }

  void BuildClasses() {
    const TXLPalette& palette = sheet_.Workbook().Palette();
    for (int row = rect_.RowFrom; row <= rect_.RowTo; ++row) {
      for (int col = rect_.ColumnFrom; col <= rect_.ColumnTo; ++col) {
        const std::string css = CellCss(sheet_.Cells().GetItem(row, col), palette);
        int at = css_.IndexByKey(css);
        // The index of a new style in the list is its class number, and Write names the classes by
        // the same index. Three cells styled X, Y, X give 0, 1, 0 and two classes.
        if (at < 0) at = css_.Add(css);
        classes_.push_back(at);
      }
    }
  }

  void WriteTable(TStream& stream) {
    int width = 0;
    for (int col = rect_.ColumnFrom; col <= rect_.ColumnTo; ++col) width += ColumnWidth(col);
    Put(stream, "<table cellpadding=0 cellspacing=0 border=0 width=" + std::to_string(width) +
                    " style=\"border-collapse:collapse;\">" + kCrLf);
    std::size_t position = 0;
    for (int row = rect_.RowFrom; row <= rect_.RowTo; ++row) {
      Put(stream, std::string("<tr>") + kCrLf);
      // The position advances even for cells that CellLine leaves out; otherwise the cells after a
      // merged area would pick up the wrong class.
      for (int col = rect_.ColumnFrom; col <= rect_.ColumnTo; ++col, ++position) {
        const std::string td = CellLine(row, col, classes_[position]);
        if (!td.empty()) Put(stream, td + kCrLf);
      }
      Put(stream, std::string("</tr>") + kCrLf);
    }
    Put(stream, std::string("</table>") + kCrLf);
  }

  // The table cell of a position; empty for a position inside a merged
  // area other than its top-left cell.
  std::string CellLine(int row, int col, int css_class) {
    const TCell cell = sheet_.Cells().GetItem(row, col);
    std::string td = "<td class=\"xl" + std::to_string(css_class) + "\"";
    int width = ColumnWidth(col), height = RowHeight(row);
    TRangeRect merged{};
    // A cell marked merged outside every merged range is an ordinary cell.
    if (cell.Merged() && sheet_.FindMergedRectContainingCell(cell, merged)) {
      if (row != merged.RowFrom || col != merged.ColumnFrom) return {};
      // Both ends of the merged area are inclusive, hence the + 1: rows 2 to 3 and columns 1 to 3
      // give a colspan of 3 and a rowspan of 2. Width and height are then summed over the whole
      // area.
      td += " colspan=" + std::to_string(merged.ColumnTo - merged.ColumnFrom + 1) +
            " rowspan=" + std::to_string(merged.RowTo - merged.RowFrom + 1) + " ";
      width = 0;
      for (int c = merged.ColumnFrom; c <= merged.ColumnTo; ++c) width += ColumnWidth(c);
      height = 0;
      for (int r = merged.RowFrom; r <= merged.RowTo; ++r) height += RowHeight(r);
    }
    td += " width=" + std::to_string(width) + " height=" + std::to_string(height) + ">";
    const WideString link = cell.Hyperlink();
    // A link that ScriptLink matches is dropped, and the cell's text is written without an anchor.
    const bool linked = !link.empty() && !ScriptLink(link);
    if (linked) td += "<a href=\"" + EscapeAttribute(WideToAnsi(link)) + "\">";
    td += CellText(cell);
    if (linked) td += "</a>";
    return td + "</td>";
  }

  TSheet& sheet_;
  TRangeRect rect_;
  THashedStringList css_;
  std::vector<int> classes_;
};

}  // namespace

void TXLSWriterHTML::SaveToStream(TStream& stream, const TRangeRect& rect) {
  // A new document is made for each call, so class numbers start again from 0.
  THtmlDocument(*sheet_, rect).Write(stream);
}

void TXLSWriterHTML::Save(const AnsiString& file_name, const TRangeRect& rect) {
  const std::filesystem::path path = PathFromWide(AnsiToWide(file_name));
  // ReplaceFileWith provides the stream to write to; a false result is turned into an exception,
  // so the caller has no return value to check.
  const bool saved = ReplaceFileWith(path, [&](TStream& stream) {
    SaveToStream(stream, rect);
    return true;
  });
  if (!saved) throw EWriteError("Cannot write " + path.string());
}

}  // namespace cv7
