/*
 * Turns a rich edit's runs into RTF text and saves it. The font and colour tables stand before the
 * text in RTF, so the runs are walked twice: once to collect faces and colours and note each run's
 * indexes, then again to write the text with them. The second walk cuts runs at line feeds and
 * counts lines, because bullets belong to lines and not to runs.
 */
#include "suite/general/rtf_writer.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/safe_file.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

std::size_t IndexIn(std::vector<WideString>& faces, const WideString& face) {
  const auto it = std::find(faces.begin(), faces.end(), face);
  if (it != faces.end()) return static_cast<std::size_t>(it - faces.begin());
  faces.push_back(face);
  return faces.size() - 1;
}

// Colour table indexes start at 1: entry 0 is the "auto" colour.
std::size_t IndexIn(std::vector<TColor>& colours, TColor colour) {
  // The first colour gets 1 either way: a find adds 1 to its offset, and after push_back the size
  // is already the number wanted.
  const auto it = std::find(colours.begin(), colours.end(), colour);
  if (it != colours.end()) return static_cast<std::size_t>(it - colours.begin()) + 1;
  colours.push_back(colour);
  return colours.size();
}

void AppendEscaped(std::string& out, WideView text) {
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Other control characters have no place in rich text.
    } else {
      // Units from 0x8000 up turn negative: U+FFFD is written as -3. A surrogate pair becomes two
      // such units, and the question mark is what readers without Unicode support show.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
}

// Each piece starts with \plain, so no style of the run before carries over and only the styles
// that are on need writing. The closing space ends the last control word; without it, letters of
// the text would be read as part of that word.
std::string Switches(const TCharAttributes& a, std::size_t font, std::size_t text_colour, std::size_t back_colour) {
  std::string s = "\\plain\\f" + std::to_string(font) + "\\cf" + std::to_string(text_colour) + "\\highlight" +
                  std::to_string(back_colour);
  if (a.effects & CFE_BOLD) s += "\\b";
  if (a.effects & CFE_ITALIC) s += "\\i";
  if (a.effects & (CFE_UNDERLINE | CFE_LINK)) s += "\\ul";
  if (a.effects & CFE_STRIKEOUT) s += "\\strike";
  return s + ' ';
}

}  // namespace

std::string RtfOf(const TRichEdit& edit) {
  const std::vector<TCharRun> runs = edit.Runs();
  std::vector<WideString> faces;
  std::vector<TColor> colours;
  struct TRunIndexes {
    std::size_t font, text, back;
  };
  std::vector<TRunIndexes> indexes;
  for (const TCharRun& run : runs) {
    // A run without a face of its own takes the edit's font, so the font table gets no empty name.
    const WideString face = run.attributes.face.empty() ? edit.Font.Name : run.attributes.face;
    const std::size_t font = IndexIn(faces, face);
    const std::size_t text = IndexIn(colours, run.attributes.text_colour);
    indexes.push_back({font, text, IndexIn(colours, run.attributes.back_colour)});
  }
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (std::size_t f = 0; f < faces.size(); ++f) {
    out += "{\\f" + std::to_string(f) + "\\fnil ";
    AppendEscaped(out, faces[f]);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (TColor c : colours) {
    out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
           std::to_string(GetBValue(c)) + ";";
  }
  out += "}\r\n\\fs" + std::to_string(edit.Font.Size * 2) + ' ';
  const WideView text(edit.Text());
  // Both outlive the run loop: a line may consist of several runs, and only its first piece may
  // get the bullet.
  std::int32_t line = 0;
  bool line_start = true;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const TCharRun& run = runs[r];
    std::int32_t at = run.start;
    const std::int32_t end = run.start + run.length;
    while (at < end) {
      if (line_start && edit.IsBulleted(line)) out += "\\bullet\\tab ";
      line_start = false;
      const std::size_t brk = text.find(u'\n', static_cast<std::size_t>(at));
      // A break beyond this run is left to the run that holds it. One run over "ab", LF, "cd"
      // gives the pieces [0, 2) and [3, 5) with a \par between them; an empty line gives no piece,
      // only its \par.
      const std::int32_t piece_end =
          std::min<std::int32_t>(end, brk == WideView::npos ? end : static_cast<std::int32_t>(brk));
      if (piece_end > at) {
        out += Switches(run.attributes, indexes[r].font, indexes[r].text, indexes[r].back);
        AppendEscaped(out, text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(piece_end - at)));
      }
      at = piece_end;
      if (at < end && text[static_cast<std::size_t>(at)] == u'\n') {
        out += "\\par\r\n";
        ++line;
        line_start = true;
        ++at;
      }
    }
  }
  // The last line has no line feed of its own, so its paragraph is ended here.
  out += "\\par\r\n}\r\n";
  return out;
}

bool SaveRichEditAsRtf(const TRichEdit& edit, const std::filesystem::path& path) {
  // The whole text is built before the file is touched. It is pure ASCII, as AppendEscaped writes
  // everything else as numbers, so its bytes need no conversion.
  const std::string rtf = RtfOf(edit);
  return ReplaceFileContents(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

}  // namespace cv7
