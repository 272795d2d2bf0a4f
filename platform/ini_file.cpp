/*
 * Keeps the text of an ini file as sections and entries in memory and turns it back into lines and
 * bytes without losing comments or order. Loading runs from bytes through DecodeLines, which
 * settles the encoding, to SetStrings, which parses the lines; saving runs the other way through
 * GetStrings and EncodedText to UpdateFile. Lookups go through hash indexes that map a case-folded
 * name to a position in a vector, so a change that shifts positions must rebuild the index it
 * affects. Reads parse the stored text on every call, and writes change memory only until
 * UpdateFile is called.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "platform/format.h"
#include "platform/log_sink.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"

namespace cv7 {

namespace {

// Gives the form under which names are indexed and compared. Full case folding can lengthen a
// text: "Straße" (6 units) folds to "strasse" (7) and so matches "STRASSE". The 8 spare units
// cover the usual growth in one call.
WideString Fold(WideView s) {
  if (s.empty()) return {};
  WideString out(s.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), s.data(),
                            static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &err);
  // On overflow ICU returns the full length needed, so the second call gets a buffer of exactly n
  // units. A result that just fills its buffer sets only a "not terminated" warning, which
  // U_FAILURE does not count as a failure.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = u_strFoldCase(out.data(), n, s.data(), static_cast<int32_t>(s.size()),
                      U_FOLD_CASE_DEFAULT, &err);
  }
  // Without a folding the name stands for itself and matches its exact spelling only.
  if (U_FAILURE(err)) return WideString(s);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Replaces unit for unit, so the length stays the same and "\r\n" becomes two spaces.
WideString OneLine(WideView s) {
  WideString out(s);
  for (char16_t& c : out)
    if (c == u'\r' || c == u'\n') c = u' ';
  return out;
}

// Widens char by char, which is right for ASCII only; the callers pass digits, signs, points and
// exponent letters.
WideString Ascii(const std::string& s) { return WideString(s.begin(), s.end()); }

// UTF-8 to UTF-16; strict answers false on malformed input, otherwise
// malformed bytes become U+FFFD.
bool FromUtf8(const char* p, std::size_t n, WideString& out, bool strict) {
  out.clear();
  if (n == 0) return true;
  // ICU counts in int32_t, so a length beyond that range must be refused before the casts below.
  if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2)) return false;
  out.resize(n);  // never more UTF-16 units than bytes
  int32_t len = 0;
  int32_t subs = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, p,
                       static_cast<int32_t>(n), 0xFFFD, &subs, &err);
  if (U_FAILURE(err) || (strict && subs > 0)) return false;
  out.resize(static_cast<std::size_t>(len));
  return true;
}

// A UTF-16 unit needs at most 3 bytes (a surrogate pair takes 4 for its two units), so the buffer
// always suffices. Unpaired surrogates become U+FFFD instead of failing the conversion.
std::string ToUtf8(WideView s) {
  if (s.empty()) return {};
  std::string out(s.size() * 3, '\0');
  int32_t len = 0;
  int32_t subs = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, s.data(),
                     static_cast<int32_t>(s.size()), 0xFFFD, &subs, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

// Reached from DecodeLines when the bytes have no byte-order mark and are not valid UTF-8.
WideString FromCp1252(const char* p, std::size_t n) {
  WideString out;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("windows-1252", &err);
  if (U_SUCCESS(err) && n <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    out.resize(n);  // one unit per byte
    const int32_t len = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(n), p,
                                      static_cast<int32_t>(n), &err);
    out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(len) : 0);
  }
  if (conv != nullptr) ucnv_close(conv);
  if (U_FAILURE(err)) {  // never expected: ISO 8859-1 as the last resort
    out.clear();
    // The cast to unsigned char prevents sign extension: where char is signed, byte 0xE9 would
    // otherwise become U+FFE9 instead of U+00E9.
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(p[i]));
  }
  return out;
}

// Expects text already trimmed, so an indented ';' or '#' still marks a comment.
bool IsCommentOrBlank(WideView trimmed) {
  return trimmed.empty() || trimmed[0] == u';' || trimmed[0] == u'#';
}

}  // namespace

// ---- text helpers ----------------------------------------------------------

std::vector<WideString> TMemIniFile::DecodeLines(std::span<const std::uint8_t> bytes) {
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  const std::size_t n = bytes.size();
  WideString text;
  // The marks are tested before plain UTF-8 because neither 0xFF nor 0xFE can occur in valid
  // UTF-8. Units are put together byte by byte, so the result does not depend on the machine's
  // byte order: 41 00 after FF FE gives 0x0041, "A".
  if (n >= 2 && (bytes[0] == 0xFF && bytes[1] == 0xFE)) {
    text.reserve((n - 2) / 2);
    // The condition i + 1 < n leaves out a lone last byte when the length is odd.
    for (std::size_t i = 2; i + 1 < n; i += 2)
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  } else if (n >= 2 && (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
    text.reserve((n - 2) / 2);
    for (std::size_t i = 2; i + 1 < n; i += 2)
      text.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
  } else if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    // The signature settles the encoding, so malformed bytes become U+FFFD here and do not send
    // the text to code page 1252.
    FromUtf8(p + 3, n - 3, text, false);
  } else if (!FromUtf8(p, n, text, true)) {
    // Strict UTF-8 was tried first because accented text in code page 1252 seldom forms valid
    // UTF-8 sequences, while pure ASCII reads the same either way.
    text = FromCp1252(p, n);
  }
  // A byte-order mark repeated after the first is no text: kept, it would
  // hide the first line's header and be written back as a signature.
  text.erase(0, std::min(text.size(), text.find_first_not_of(u'\uFEFF')));
  return SplitLines(text);
}

// Scans the text once and sets value only on success. The whole rest of the text must be digits,
// so "12 " and "12a" are refused.
bool TMemIniFile::TextToInt64(WideView text, std::int64_t& value, bool thirty_two_bits) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;  // leading blanks are allowed
  bool negative = false;
  // One sign at most, and before the base prefix: "-$10" is -16, but "$-10" is refused.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  bool hex = false;
  if (i < text.size() && text[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with nothing after it, such as "-", "$" or "0x", is no number.
  if (i >= text.size()) return false;
  // The largest magnitude allowed. The extra 1 applies to negative decimals only, so "-2147483648"
  // passes in 32 bits while "2147483648" does not.
  const std::uint64_t limit =
      hex ? (thirty_two_bits ? 0xFFFFFFFFULL : std::numeric_limits<std::uint64_t>::max())
          : (thirty_two_bits ? 0x7FFFFFFFULL : 0x7FFFFFFFFFFFFFFFULL) + (negative ? 1 : 0);
  const unsigned base = hex ? 16 : 10;
  std::uint64_t acc = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    // Tests before multiplying, so acc can't wrap. With the limit 2147483647 and acc at 214748364,
    // a next digit 7 passes (2147483640 / 10 = 214748364) and an 8 fails (2147483639 / 10 =
    // 214748363).
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  if (hex) {
    // Hexadecimal fills the unsigned range of the type, as two's complement.
    std::int64_t v = thirty_two_bits ? static_cast<std::int32_t>(static_cast<std::uint32_t>(acc))
                                     : static_cast<std::int64_t>(acc);
    // Negated as unsigned, because the smallest int64_t has no positive counterpart and negating
    // it as signed would overflow.
    if (negative) v = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v));
    // Negating can leave the 32-bit range: "-$80000000" gives 2147483648 here, which wraps back to
    // -2147483648.
    if (thirty_two_bits) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    value = v;
  } else {
    // Subtracting in unsigned arithmetic lets the magnitude 2^63 become the smallest int64_t
    // without signed overflow.
    value = negative ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
  }
  return true;
}

// Checks the syntax while copying the text to plain chars, then lets std::from_chars convert it,
// so the locale plays no part. The check also keeps out words such as "inf" and "nan", which
// from_chars would accept. On failure value is left as it was.
bool TMemIniFile::TextToFloat(WideView text, double& value) {
  const WideView t = TrimView(text);
  std::string s;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    // A '+' is dropped, since from_chars refuses a leading one.
    if (t[i] == u'-') s.push_back('-');
    ++i;
  }
  bool digits = false, point = false, exponent = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') {
      digits = true;
      s.push_back(static_cast<char>(c));
    } else if (c == u'.' && !point && !exponent) {
      point = true;
      s.push_back('.');
    } else if ((c == u'e' || c == u'E') && digits && !exponent) {
      exponent = true;
      s.push_back('e');
      if (i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-'))
        s.push_back(static_cast<char>(t[++i]));
      // Looks past an exponent sign already taken, so both "1e" and "1e+" are refused.
      if (i + 1 >= t.size()) return false;  // an exponent needs digits
    } else {
      return false;
    }
  }
  // Refuses an empty text, a lone sign and a lone point; ".5" and "5." both pass.
  if (!digits) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number outside the range of double, such as "1e999", comes back with an error and counts as
  // no number.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  value = v;
  return true;
}

// Formats in scientific notation first, then moves the point by hand. Digits beyond the fifteenth
// are rounded away, so 0.1 + 0.2 is written as "0.3".
WideString TMemIniFile::FloatToText(double value) {
  // These cases must come first: the steps below need a mantissa and an 'e', which to_chars does
  // not give for them.
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  // Negative zero compares equal to 0 too, so it is written without a sign.
  if (value == 0) return u"0";
  char buf[64];
  // One digit before the point and 14 after it make the 15 significant digits.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const std::string sci(buf, res.ptr);  // "-d.ddddddddddddde+XX"
  const bool negative = sci[0] == '-';
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e_pos; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Taken from the rounded text, not from value, so a number that rounds up to the next power of
  // ten has the matching exponent: 999999999999999.9 becomes "1E15".
  const int exp10 = std::stoi(sci.substr(e_pos + 1));
  std::string out = negative ? "-" : "";
  if (exp10 >= -5 && exp10 < 15) {
    if (exp10 >= 0) {
      const std::size_t int_len = static_cast<std::size_t>(exp10) + 1;
      if (digits.size() <= int_len) {
        // 1500 has the digits "15" and exponent 3, so int_len is 4 and two zeros are added.
        out += digits + std::string(int_len - digits.size(), '0');
      } else {
        // 123.45 has the digits "12345" and exponent 2, so the point goes after the third.
        out += digits.substr(0, int_len) + "." + digits.substr(int_len);
      }
    } else {
      // 0.00015 has the digits "15" and exponent -4, so three zeros stand between the point and
      // the digits.
      out += "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp10);
  }
  return Ascii(out);
}

// ---- TMemIniFile -----------------------------------------------------------

TMemIniFile::TMemIniFile() = default;

TMemIniFile::TMemIniFile(const std::filesystem::path& file_name) : file_name_(file_name) {
  Load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Load() {
  // The old content goes before anything can fail, so after an exception the ini is empty.
  Clear();
  if (file_name_.empty()) return;
  struct stat st{};
  // A path that does not exist is a valid, empty ini. Other stat errors go on to the read, whose
  // failure raises.
  if (::stat(file_name_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file_name_, bytes, kMaxFileBytes))
    throw EFOpenError("Cannot open file \"" + file_name_.string() + "\"");
  LoadFromBytes(bytes);
}

// The name changes before the reload, so it stays changed if Load raises. Without reload the
// content in memory is kept and the next UpdateFile writes it under the new name.
void TMemIniFile::Rename(const std::filesystem::path& file_name, bool reload) {
  file_name_ = file_name;
  if (reload) Load();
}

void TMemIniFile::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  SetStrings(DecodeLines(bytes));
}

// The file name and the write encoding stay.
void TMemIniFile::Clear() {
  sections_.clear();
  section_index_.clear();
  tail_.clear();
}

// Needed whenever sections change position, since the index holds positions in sections_.
void TMemIniFile::RebuildSectionIndex() {
  section_index_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i)
    section_index_.emplace(Fold(sections_[i].name), i);
}

// The pointer returned holds only until sections_ is next changed.
const TMemIniFile::Section* TMemIniFile::FindSection(WideView section) const {
  const auto it = section_index_.find(Fold(section));
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

TMemIniFile::Section* TMemIniFile::FindSection(WideView section) {
  const auto it = section_index_.find(Fold(section));
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

// The caller must have found no section of this name: a second one would be stored, but the index
// would go on pointing to the first. Adding can move the sections, so earlier pointers into
// sections_ are no longer valid.
TMemIniFile::Section& TMemIniFile::AddSection(WideView section) {
  Section s;
  s.name = WideString(section);
  if (section.empty()) {  // the unnamed section always comes first
    sections_.insert(sections_.begin(), std::move(s));
    // Inserting at the front shifts every other section by one, so all positions are worked out
    // anew.
    RebuildSectionIndex();
    return sections_.front();
  }
  sections_.push_back(std::move(s));
  section_index_.emplace(Fold(section), sections_.size() - 1);
  return sections_.back();
}

const TMemIniFile::Entry* TMemIniFile::FindEntry(WideView section, WideView key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  const auto it = s->index.find(Fold(key));
  return it == s->index.end() ? nullptr : &s->entries[it->second];
}

namespace {

// "[name]" is a header; "[v3]=x]" is the key "[v3]" with the value "x]":
// a line whose first ']' is followed by '=' (blanks between allowed) holds
// a key that begins with '['.
bool IsSectionHeader(WideView t) {
  if (t.size() < 2 || t.front() != u'[' || t.back() != u']') return false;
  // The last character is ']', so one is always found. For "[a]b]" the rest is "b]", which makes
  // the line a header named "a]b".
  const std::size_t close = t.find(u']');
  const WideView after = TrimView(t.substr(close + 1));
  return after.empty() || after.front() != u'=';
}

// A key, trimmed. A byte-order mark at its start is no part of the name (a
// mark that blanks or NULs hid from the reading, or one left by files joined
// together): kept, the file's first key would lose it when written and read
// again, since a mark at the start of a file is taken for its signature.
WideView KeyOf(WideView text) {
  WideView key = TrimView(text);
  while (!key.empty() && key.front() == u'\uFEFF') key = TrimView(key.substr(1));
  return key;
}

}  // namespace

// Goes through the lines once, gathering lines without meaning of their own in pending until a
// header or entry takes them. Spelling and order are kept as found, so GetStrings can give the
// text back.
void TMemIniFile::SetStrings(const std::vector<WideString>& lines) {
  Clear();
  std::vector<WideString> pending;
  // Points into sections_, and is set anew at each AddSection because that call may move the
  // sections.
  Section* current = nullptr;
  for (const WideString& line : lines) {
    const WideView t = TrimView(line);
    if (IsCommentOrBlank(t)) {
      pending.push_back(line);
      continue;
    }
    if (IsSectionHeader(t)) {
      // Drops the outer brackets only, then trims: "[ Main ]" names the section "Main".
      const WideView name = TrimView(t.substr(1, t.size() - 2));
      current = FindSection(name);
      if (current == nullptr) {
        current = &AddSection(name);
        if (name.empty()) current = &sections_.front();
        current->has_header = true;
        current->before = std::move(pending);
        pending.clear();
      }
      // A repeated header merges into the first: its comments move on to
      // the next entry.
      continue;
    }
    // The first '=' divides the line, so "a=b=c" is the key "a" with the value "b=c".
    const std::size_t eq = t.find(u'=');
    if (eq == WideView::npos) {
      pending.push_back(line);  // neither header nor entry: kept as it is
      continue;
    }
    // An entry before any header goes to the unnamed section, whose has_header stays false so that
    // no "[]" is written for it.
    if (current == nullptr) {
      current = FindSection(u"");
      if (current == nullptr) current = &AddSection(u"");
    }
    const WideView key = KeyOf(t.substr(0, eq));
    WideString folded = Fold(key);
    if (current->index.count(folded) != 0) {
      continue;  // a repeated key: the first value stands; its comments move on
    }
    Entry e;
    e.key = WideString(key);
    e.value = WideString(TrimView(t.substr(eq + 1)));
    e.before = std::move(pending);
    pending.clear();
    // Indexed before it is appended, while entries.size() is still the position the new entry will
    // get.
    current->index.emplace(std::move(folded), current->entries.size());
    current->entries.push_back(std::move(e));
  }
  tail_ = std::move(pending);
}

std::vector<WideString> TMemIniFile::GetStrings() const {
  std::vector<WideString> out;
  for (const Section& s : sections_) {
    // Sets a section made by a Write apart with one blank line, unless it comes first or the line
    // before is already blank.
    if (s.added && !out.empty() && !TrimView(out.back()).empty()) out.emplace_back();
    out.insert(out.end(), s.before.begin(), s.before.end());
    // The unnamed section gets a "[]" line only if the text read had one that created it.
    if (s.has_header || !s.name.empty()) out.push_back(u"[" + s.name + u"]");
    for (const Entry& e : s.entries) {
      out.insert(out.end(), e.before.begin(), e.before.end());
      out.push_back(e.key + u"=" + e.value);
    }
  }
  out.insert(out.end(), tail_.begin(), tail_.end());
  return out;
}

std::vector<std::uint8_t> TMemIniFile::EncodedText() const {
  std::vector<std::uint8_t> bytes;
  const std::vector<WideString> lines = GetStrings();
  // Only SetWriteEncoding changes encoding_; loading does not, so a file read as UTF-16 is written
  // as UTF-8 unless the caller asks otherwise.
  if (encoding_ == TIniEncoding::Utf16LE) {
    // Lines end in LF alone here: the form this file was read in.
    TUtf16TextBytes text;
    for (const WideString& line : lines) text.Add(line).Add(u"\n");
    bytes = text.TakeBytes();
  } else {
    for (const WideString& line : lines) {
      const std::string utf8 = ToUtf8(line);
      bytes.insert(bytes.end(), utf8.begin(), utf8.end());
      bytes.push_back('\n');
    }
  }
  return bytes;
}

bool TMemIniFile::UpdateFile() {
  if (file_name_.empty()) return false;
  try {
    return ReplaceFileContents(file_name_, EncodedText());
  } catch (const std::bad_alloc&) {
    // The replacement reports its own failures; only making the text can
    // raise, and then nothing was written.
    PlatformLogCaughtFailure("making the settings text", file_name_);
    return false;
  }
}

// The default stands for a missing key only; a key with an empty value gives the empty text.
WideString TMemIniFile::ReadString(WideView section, WideView key,
                                   WideView default_value) const {
  const Entry* e = FindEntry(section, key);
  return e != nullptr ? e->value : WideString(default_value);
}

std::int32_t TMemIniFile::ReadInteger(WideView section, WideView key,
                                      std::int32_t default_value) const {
  const Entry* e = FindEntry(section, key);
  std::int64_t v = 0;
  if (e == nullptr || !TextToInt64(e->value, v, true)) return default_value;
  // Nothing is lost in this cast, since the 32-bit mode has already kept the number in range.
  return static_cast<std::int32_t>(v);
}

std::int64_t TMemIniFile::ReadInt64(WideView section, WideView key,
                                    std::int64_t default_value) const {
  const Entry* e = FindEntry(section, key);
  std::int64_t v = 0;
  if (e == nullptr || !TextToInt64(e->value, v, false)) return default_value;
  return v;
}

// The default passes through as 1 or 0, so a missing key or a text such as "true" gives it back
// unchanged.
bool TMemIniFile::ReadBool(WideView section, WideView key, bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(WideView section, WideView key, double default_value) const {
  const Entry* e = FindEntry(section, key);
  double v = 0;
  if (e == nullptr || !TextToFloat(e->value, v)) return default_value;
  return v;
}

// The other Write operations end here with their values as text.
void TMemIniFile::WriteString(WideView section, WideView key, WideView value) {
  // The names are made one line before the lookup, so that they are sought in the same form in
  // which they would be stored.
  const WideString sec = OneLine(section);
  const WideString k = OneLine(key);
  Section* s = FindSection(sec);
  if (s == nullptr) {
    s = &AddSection(sec);
    s->added = true;
  }
  WideString folded = Fold(k);
  const auto it = s->index.find(folded);
  if (it != s->index.end()) {
    // Only the value changes; the entry keeps its place, the first spelling of its key and the
    // comments above it.
    s->entries[it->second].value = OneLine(value);
    return;
  }
  Entry e;
  e.key = k;
  e.value = OneLine(value);
  s->index.emplace(std::move(folded), s->entries.size());
  s->entries.push_back(std::move(e));
}

void TMemIniFile::WriteInteger(WideView section, WideView key, std::int32_t value) {
  WriteString(section, key, Ascii(std::to_string(value)));
}

void TMemIniFile::WriteInt64(WideView section, WideView key, std::int64_t value) {
  WriteString(section, key, Ascii(std::to_string(value)));
}

void TMemIniFile::WriteBool(WideView section, WideView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

void TMemIniFile::WriteFloat(WideView section, WideView key, double value) {
  WriteString(section, key, FloatToText(value));
}

bool TMemIniFile::SameName(WideView a, WideView b) { return Fold(a) == Fold(b); }

bool TMemIniFile::SectionExists(WideView section) const {
  const Section* s = FindSection(section);
  // An unnamed section left without header and entries, as after DeleteKey took its last one, does
  // not count as existing. A named section exists even when it is empty.
  return s != nullptr && (s->has_header || !s->name.empty() || !s->entries.empty());
}

bool TMemIniFile::ValueExists(WideView section, WideView key) const {
  return FindEntry(section, key) != nullptr;
}

std::vector<WideString> TMemIniFile::ReadSection(WideView section) const {
  std::vector<WideString> keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

std::vector<WideString> TMemIniFile::ReadSections() const {
  std::vector<WideString> names;
  for (const Section& s : sections_)
    if (s.has_header || !s.name.empty() || !s.entries.empty()) names.push_back(s.name);
  return names;
}

std::vector<WideString> TMemIniFile::ReadSectionValues(WideView section) const {
  std::vector<WideString> lines;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) lines.push_back(e.key + u"=" + e.value);
  return lines;
}

void TMemIniFile::EraseSection(WideView section) {
  const auto it = section_index_.find(Fold(section));
  if (it == section_index_.end()) return;
  // The comments above the header and those inside the section go with it.
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  RebuildSectionIndex();
}

void TMemIniFile::DeleteKey(WideView section, WideView key) {
  Section* s = FindSection(section);
  if (s == nullptr) return;
  const auto it = s->index.find(Fold(key));
  if (it == s->index.end()) return;
  s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  // The entries after the erased one have moved down by one, so all positions in the index are set
  // again.
  s->index.clear();
  for (std::size_t i = 0; i < s->entries.size(); ++i) s->index.emplace(Fold(s->entries[i].key), i);
}

}  // namespace cv7
