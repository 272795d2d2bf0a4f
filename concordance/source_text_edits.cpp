/*
 * Edits source texts in place, by inserting tags or joining the blanks of a hit, and keeps a
 * record of the modifications. For each hit a caller needs CheckedHit first, since it finds the
 * encoding that InsertTag and JoinHit work with. BackupSourceTextOnce must succeed before the
 * first change, because the editing methods do not check for a backup themselves. The set of texts
 * already backed up lives in the editor, so one object should serve a whole run.
 */
#include "concordance/source_text_edits.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/file_insertions.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

constexpr std::int64_t kLargestEditedText = std::int64_t{1} << 31;
constexpr std::int64_t kLargestRecord = std::int64_t{64} << 20;

std::string AsBytes(std::span<const std::uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// UTF-8 and code-page text is walked byte by byte. In UTF-8 no byte of a multi-byte character can
// equal a blank or an angle bracket, so the walk cannot mistake one for them.
std::size_t UnitSize(const TEncodedText& e) { return e.encoding == TSourceEditEncoding::utf16le ? 2 : 1; }

// The unit at i of an encoded stretch (a byte, or a little-endian pair).
char16_t UnitAt(const std::string& s, std::size_t i, std::size_t unit) {
  // The unsigned casts stop bytes from 0x80 up being sign-extended into the wrong character.
  const auto lo = static_cast<unsigned char>(s[i]);
  return unit == 1 ? lo : static_cast<char16_t>(lo | (static_cast<unsigned char>(s[i + 1]) << 8));
}

void Log(std::string_view what, const std::filesystem::path& file) {
  AddToLogFile(std::string(what) + ": " + file.string());
}

WideString CurrentUserName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return Utf8ToUtf16(pw->pw_name);
  return {};
}

// The record's lines (UTF-16 text with a byte-order mark), or none.
std::vector<WideString> RecordLines(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  if (!std::filesystem::exists(file) || !ReadWholeFile(file, bytes, kLargestRecord)) return {};
  WideString text;
  // Pairs are read low byte first; an odd byte at the end is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  std::vector<WideString> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a line end still counts, since the search result is cut to the text's
    // length. A line end at the very end adds no empty line, which matters because
    // AddModificationRecord numbers tags by the count of lines.
    const std::size_t end = std::min(text.find(u"\r\n", at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

WideString ModificationActionName(TModifySourceTexts action) {
  switch (action) {
    case mst_set:
      return u"SET";
    case mst_search_word:
      return u"SEARCHWORD";
    case mst_undo:
      return u"UNDO";
    default:
      return {};
  }
}

WideString CurrentDateTimeStamp() { return FormatDateTime(u"yyyymmddhhnn", Now()); }

// "noun" becomes "<ut_noun/>" and "<b>" stays as it is. Empty text gives "<ut_/>", so back() below
// never meets an empty string. Wrapping a finished tag again changes nothing.
WideString WrappedAsTag(WideView text) {
  WideString tag(text);
  if (tag.empty() || tag.front() != u'<') tag.insert(0, u"<ut_");
  if (tag.back() != u'>') tag += u"/>";
  return tag;
}

std::string TEncodedText::Encode(WideView text) const {
  switch (encoding) {
    case TSourceEditEncoding::utf16le: {
      std::string out;
      // No byte-order mark is written, so the result can be compared with, or inserted into, the
      // middle of a text.
      for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return out;
    }
    case TSourceEditEncoding::utf8:
      return Utf16ToUtf8(text);
    default:
      return WideToCodePage(code_page, text);
  }
}

std::int32_t JoinBlanksInStretch(std::string& stretch, const TEncodedText& encoding, const std::string& joiner) {
  const std::size_t unit = UnitSize(encoding);
  // A joiner of another width would shift the bytes after it, so nothing is changed then. A
  // character that UTF-8 encodes in two bytes is refused here.
  if (joiner.size() != unit) return 0;
  bool in_tag = false;
  std::int32_t joined = 0;
  // With "_" as joiner, "New <b x> York" becomes "New_<b x>_York" and the answer is 2: the blank
  // inside the tag stays. The stretch is taken to start outside a tag.
  for (std::size_t i = 0; i + unit <= stretch.size(); i += unit) {
    const char16_t c = UnitAt(stretch, i, unit);
    if (c == u'<') in_tag = true;
    if (c == u'>') in_tag = false;
    if (c == u' ' && !in_tag) {
      stretch.replace(i, unit, joiner);
      ++joined;
    }
  }
  return joined;
}

TSourceTextEditor::TSourceTextEditor(std::filesystem::path record_file) : record_file_(std::move(record_file)) {}

std::filesystem::path TSourceTextEditor::DefaultRecordFile() {
  return PrivateStateFolder() / "source_text_modifications.txt";
}

bool TSourceTextEditor::BackupSourceTextOnce(const std::filesystem::path& file) {
  if (file.empty()) return false;
  std::filesystem::path backup = file;
  backup += ".original";
  if (backed_up_.count(file)) return true;
  std::error_code ec;
  // symlink_status does not follow links, so even a link that leads nowhere counts as something in
  // the backup's place. It is then refused below, as it is not a regular file.
  if (std::filesystem::symlink_status(backup, ec).type() != std::filesystem::file_type::not_found) {
    // A copy from an earlier run is the first backup: kept as it is.
    if (!IsRegularFileNoFollow(backup)) return false;
    backed_up_.insert(file);
    return true;
  }
  std::vector<std::uint8_t> bytes;
  // The text is marked as backed up only after both steps succeed, so a failed attempt is tried
  // again on the next call.
  if (!ReadWholeFile(file, bytes, kLargestEditedText) || !ReplaceFileContents(backup, bytes)) {
    Log("no backup could be made, the text is left alone", file);
    return false;
  }
  backed_up_.insert(file);
  return true;
}

bool TSourceTextEditor::CheckedHit(const std::filesystem::path& file, std::int64_t expected_size,
                                   std::int64_t byte_position, WideView hit, std::uint16_t code_page,
                                   TEncodedText& encoding) const {
  std::vector<std::uint8_t> bytes;
  if (!IsRegularFileNoFollow(file) || !ReadWholeFile(file, bytes, kLargestEditedText)) {
    Log("not a regular file that can be read", file);
    return false;
  }
  // The size is compared with the file as it is now. A tag inserted earlier has lengthened the
  // text, so expected_size must include those bytes when several hits of one text are edited.
  if (static_cast<std::int64_t>(bytes.size()) != expected_size || byte_position < 0 || hit.empty()) {
    Log("the text has changed since the concordance was made", file);
    return false;
  }
  const std::string content = AsBytes(bytes);
  std::vector<TEncodedText> candidates;
  // A UTF-16 mark rules out the other encodings. The mark stays in content, so byte_position
  // counts its two bytes.
  if (content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE') {
    candidates.push_back({TSourceEditEncoding::utf16le, 0});
  } else {
    // UTF-8 is tried before the code page, so a plain ASCII text is reported as UTF-8. If the
    // hit's UTF-8 bytes are not at the position, the code page still gets its turn.
    if (IsValidUtf8(content)) candidates.push_back({TSourceEditEncoding::utf8, CP_UTF8});
    candidates.push_back({TSourceEditEncoding::code_page, code_page});
  }
  for (const TEncodedText& c : candidates) {
    const std::string want = c.Encode(hit);
    if (static_cast<std::uint64_t>(byte_position) + want.size() <= content.size() &&
        content.compare(static_cast<std::size_t>(byte_position), want.size(), want) == 0) {
      encoding = c;
      return true;
    }
  }
  Log("the bytes at the line's position are not its hit", file);
  return false;
}

std::int64_t TSourceTextEditor::InsertTag(const std::filesystem::path& file, WideString& text,
                                          std::int64_t byte_position, const TEncodedText& encoding) {
  // The caller's text is replaced by its tag form, even if the insertion then fails.
  text = WrappedAsTag(text);
  const std::string bytes = encoding.Encode(text);
  // InsertIntoFileW is given the position in 16-bit units: byte 2, just after the mark, is unit 1.
  // An odd byte position would split a character and is refused.
  const bool ok = encoding.encoding == TSourceEditEncoding::utf16le
                      ? byte_position % 2 == 0 && InsertIntoFileW(file, text, byte_position / 2)
                      : InsertIntoFileA(file, bytes, byte_position);
  // The length is in encoded bytes, the amount by which later positions in this text have moved.
  return ok ? static_cast<std::int64_t>(bytes.size()) : 0;
}

bool TSourceTextEditor::JoinHit(const std::filesystem::path& file, std::int64_t byte_position, std::int64_t hit_bytes,
                                const TEncodedText& encoding, char16_t joiner) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, kLargestEditedText) || byte_position < 0 || hit_bytes <= 0 ||
      byte_position + hit_bytes > static_cast<std::int64_t>(bytes.size()))
    return false;
  std::string stretch = AsBytes({bytes.data() + byte_position, static_cast<std::size_t>(hit_bytes)});
  const std::string joiner_bytes = encoding.Encode(WideView(&joiner, 1));
  // Without a blank to join, the file is not rewritten.
  if (JoinBlanksInStretch(stretch, encoding, joiner_bytes) == 0) return false;
  // Each joiner is as wide as the blank it replaces, so the stretch has kept its length and covers
  // exactly the hit's old bytes; positions elsewhere in the text stay valid.
  std::copy(stretch.begin(), stretch.end(), bytes.begin() + byte_position);
  return ReplaceFileContents(file, bytes);
}

WideString TSourceTextEditor::AddModificationRecord(WideView set_or_search_word, WideView file_name, WideView initials,
                                                    WideView stamp, WideView marker, std::int64_t position,
                                                    TModifySourceTexts action) {
  std::vector<WideString> lines = RecordLines(record_file_);
  // The count is taken before the new line is added, so the first tag gets number 0. With 12 lines
  // recorded, initials "AB" give "<ut_AB12/>" and empty initials give "<ut__12/>".
  const WideString number = IntToStr(static_cast<std::int64_t>(lines.size()));
  const WideString tag = WrappedAsTag(initials.empty() ? u"_" + number : WideString(initials) + number);
  WideString line = initials.empty() ? CurrentUserName() : WideString(initials);
  for (const WideString& field :
       {WideString(stamp), WideString(file_name), tag, ModificationActionName(action), IntToStr(position)})
    line += u"\t" + field;
  if (action == mst_set) line += u"\t\t\t" + WrappedAsTag(set_or_search_word);
  if (action == mst_search_word) line += u"\t" + WideString(set_or_search_word) + u"\t" + WideString(marker);
  line += u"\t";
  // The record is rewritten whole with the new line at its end, so each call reads and writes the
  // full file.
  lines.push_back(line);
  if (!SaveUtf16TextFile(record_file_, lines)) Log("the modification record could not be written", record_file_);
  return tag;
}

}  // namespace cv7
