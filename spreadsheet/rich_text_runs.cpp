/*
 * Splits descriptor strings into spans and properties and hands them one at a time to callbacks
 * that write run arrays, shift positions or measure widths. Where a font is needed, the properties
 * are laid over a base font in the font table's buffer and saved as a table index, so converting
 * or measuring can add entries to the table; the way back from a font to a descriptor only reads
 * it. Spans stay one-based and inclusive until a run is written. Descriptors are taken in the
 * order given, without sorting.
 */
#include "spreadsheet/rich_text_runs.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/format.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_formats.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {
namespace {

// The unsigned cast keeps bytes from 0x80 up from comparing as negative and being trimmed like
// blanks. The result is a view into the caller's bytes.
std::string_view TrimBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The integer of a span field or size; the platform's conversion error
// otherwise.
int IntOf(std::string_view text) { return StrToInt(AnsiToWide(std::string(TrimBytes(text)))); }

// The properties view points into a string local to ForEachDescriptor, so it must not be kept
// after visit returns.
struct Descriptor {
  int from = 0;
  int to = 0;
  std::string_view properties;  // after "(", up to and including ");"
};

// Calls visit for each descriptor of a rich format, in order.
void ForEachDescriptor(std::string_view rich_format, const std::function<void(const Descriptor&)>& visit) {
  std::string text(TrimBytes(rich_format));
  // Lets a last descriptor written as "1-3(style:b)" still end in ");". After a complete one, the
  // spare ";" is left over and ignored.
  text.push_back(';');
  std::string_view rest = text;
  for (std::size_t end = rest.find(");"); end != std::string_view::npos; end = rest.find(");")) {
    const std::string_view one = rest.substr(0, end + 2);
    rest.remove_prefix(end + 2);
    const std::size_t open = one.find('(');
    const std::string_view span = open == std::string_view::npos ? std::string_view() : one.substr(0, open);
    Descriptor d;
    d.properties = open == std::string_view::npos ? one : one.substr(open + 1);
    const std::size_t dash = span.find('-');
    d.from = IntOf(span.substr(0, dash));
    d.to = IntOf(dash == std::string_view::npos ? std::string_view() : span.substr(dash + 1));
    visit(d);
  }
}

// The trimmed value after the first occurrence of keyword, up to the next
// ";"; answers whether the keyword occurs.
bool KeywordValue(std::string_view props, std::string_view keyword, std::string_view& value) {
  // Keywords match in lower case only, while most values are lowered by the caller. When the
  // keyword is missing, value keeps what it held before.
  const std::size_t at = props.find(keyword);
  if (at == std::string_view::npos) return false;
  std::string_view v = props.substr(at + keyword.size());
  v = v.substr(0, v.find(';'));
  value = TrimBytes(v);
  return true;
}

void PutRun(std::string& runs, int char_index, int font_index, bool text_object) {
  PutWord(runs, static_cast<std::uint16_t>(char_index));
  PutWord(runs, static_cast<std::uint16_t>(font_index > 3 ? font_index + 1 : font_index));
  if (text_object) PutDWord(runs, 0);
}

}  // namespace

int RunFormatToFontIndex(std::string_view properties, int base_font, TVirtualFontTable& fonts) {
  TFontData& font = fonts.LoadFontToBuffer(base_font);
  std::string text;
  // The closing bracket would otherwise stick to a last value without its own ";": "size:12);"
  // becomes "size:12;;" and the number converts.
  for (char c : properties)
    if (c != '(' && c != ')') text.push_back(c);
  text = std::string(TrimBytes(text)) + ";";
  bool found = false;
  std::string_view value;
  if (KeywordValue(text, "style:", value)) {
    found = true;
    const std::string style = LowerAscii(value);
    // Letters are looked for anywhere in the value and only switch a style on; a bold base font
    // stays bold whatever the descriptor says.
    if (style.find('b') != std::string::npos) font.Bold = 1;
    if (style.find('i') != std::string::npos) font.Italic = 1;
    if (style.find('u') != std::string::npos) font.Underline = 1;
  }
  if (KeywordValue(text, "color:", value)) {
    found = true;
    std::string hex = LowerAscii(value);
    if (!hex.empty() && hex.front() == '$') hex.erase(0, 1);
    // The "$" makes StrToInt read hexadecimal, so "$0000FF" and "0000FF" both give 255. The font
    // then holds the nearest palette entry, not the exact colour.
    font.ColorIndex = NearestColorIndex(static_cast<TColor>(IntOf("$" + hex)));
  }
  if (KeywordValue(text, "size:", value)) {
    found = true;
    font.Height = static_cast<std::uint16_t>(IntOf(LowerAscii(value)));
  }
  if (KeywordValue(text, "font:", value)) {
    found = true;
    SetFontDataName(font, AnsiToWide(std::string(value)));
  }
  if (KeywordValue(text, "script:", value)) {
    found = true;
    const std::string script = LowerAscii(value);
    // Another value leaves the base font's script style alone, yet still counts as a keyword
    // found.
    if (script.find("super") != std::string::npos)
      font.SSStyle = xlFontSSSuper;
    else if (script.find("sub") != std::string::npos)
      font.SSStyle = xlFontSSSub;
  }
  return found ? fonts.SaveChangedBuffer() : base_font;
}

std::string FontIndexToRunFormat(int from, int to, int font_index, const TVirtualFontTable& fonts) {
  if (font_index < 0 || font_index >= fonts.Count()) return {};
  const TFontData& f = fonts.Entry(font_index);
  std::string style;
  if (f.Bold != 0) style += 'b';
  if (f.Italic != 0) style += 'i';
  if (f.Underline != 0) style += 'u';
  std::string out = std::to_string(from) + "-" + std::to_string(to) + "(";
  if (!style.empty()) out += "style:" + style + ";";
  const WideString color = IntToHex(static_cast<std::uint32_t>(ColorIndexToColor(f.ColorIndex)), 6);
  out += "color:" + WideToAnsi(color) + ";";
  out += "size:" + std::to_string(f.Height) + ";";
  // The format has no escapes: a ";" would end the name and a bracket
  // would end the descriptor, so a name taken from a file leaves them out
  // (brackets are dropped when a descriptor is read in any case).
  std::string name = WideToAnsi(FontDataName(f));
  // Dropping these characters can change the name, so reading the descriptor back may select a
  // differently named font.
  std::erase_if(name, [](char c) { return c == ';' || c == '(' || c == ')'; });
  out += "font:" + name + ";";
  if (f.SSStyle == xlFontSSSuper) out += "script:super;";
  if (f.SSStyle == xlFontSSSub) out += "script:sub;";
  return out + ");";
}

std::string RichFormatToStringRuns(std::string_view rich_format, int base_font, TVirtualFontTable& fonts) {
  std::string runs;
  ForEachDescriptor(rich_format, [&](const Descriptor& d) {
    PutRun(runs, d.from - 1, RunFormatToFontIndex(d.properties, base_font, fonts), false);
    // The inclusive one-based end is also the zero-based index of the next character: "2-4" writes
    // runs at 1 and 4.
    PutRun(runs, d.to, base_font, false);
  });
  return runs;
}

std::string RichFormatToTextObjectRuns(std::string_view rich_format, int base_font, TVirtualFontTable& fonts) {
  std::string runs;
  int pending_end = -1;
  ForEachDescriptor(rich_format, [&](const Descriptor& d) {
    // The return to the base font waits until the next start is known. After "1-3", a descriptor
    // "4-6" starts at index 3 and needs no run between, while "6-8" first gets a base run at 3.
    if (pending_end >= 0 && pending_end != d.from - 1) PutRun(runs, pending_end, base_font, true);
    PutRun(runs, d.from - 1, RunFormatToFontIndex(d.properties, base_font, fonts), true);
    pending_end = d.to;
  });
  if (pending_end >= 0) PutRun(runs, pending_end, base_font, true);
  return runs;
}

std::string ShiftRichFormat(std::string_view rich_format, int offset) {
  std::string out;
  ForEachDescriptor(rich_format, [&](const Descriptor& d) {
    out += std::to_string(d.from + offset) + "-" + std::to_string(d.to + offset) + "(";
    // The properties still end in ");", so no closing bracket is added.
    out += d.properties;
  });
  return out;
}

int MeasureRichText(WideView text, int rotation, std::string_view rich_format, TVirtualFontTable& fonts,
                    int base_font) {
  // Also keeps length from being zero in the division below.
  if (text.empty()) return 0;
  const auto length = static_cast<int>(text.size());
  double width = 0;
  int height = 0;
  // Positions count from 1; a part reaching past the text is cut at its end.
  auto measure = [&](int first, int count, int font) {
    if (count <= 0 || first > length) return;
    const int start = std::max(first, 1) - 1;
    const TTextExtent e = fonts.MeasureText(text.substr(static_cast<std::size_t>(start),
                                                        static_cast<std::size_t>(std::min(count, length - start))),
                                            font);
    width += e.Width;
    height = std::max(height, e.Height);
  };
  int p = 0;
  ForEachDescriptor(rich_format, [&](const Descriptor& d) {
    if (d.from - p - 1 > 0) measure(p + 1, d.from - p, base_font);
    if (d.to > d.from) measure(d.from, d.to - d.from + 1, RunFormatToFontIndex(d.properties, base_font, fonts));
    p = d.to;
  });
  // Measures what follows the last descriptor, or the whole text when there is none.
  measure(p + 1, length - p, base_font);
  // Adds 0.6 of an average character and about 3.5 percent: width 100 over 10 characters gives 6 +
  // 103.5466, rounded to 110.
  const double w = std::nearbyint(width * 0.6 / length + width * 1.035466);
  const double h = std::nearbyint(height * 1.5);
  double result = w;
  if (rotation == 90) {
    result = h;
  } else if (rotation != 0) {
    const double radians = rotation * M_PI / 180.0;
    // Adds the horizontal shares of height and width: at 30 degrees, h 20 and w 110 give 10 +
    // 95.26, rounded to 105.
    result = std::nearbyint(std::sin(radians) * h + std::cos(radians) * w);
  }
  return std::max(static_cast<int>(result), 12);
}

}  // namespace cv7
