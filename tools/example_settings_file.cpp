/*
 * Works out which settings file the library would read, looks values up in it, and builds a
 * temporary settings folder for one run. The path goes from home folder to documents folder to the
 * corvan7 folder, where a pointer file, itself read through SettingsText, may name another place.
 * SettingsText holds the decoded text and splits it afresh on each lookup, using the same header
 * and entry tests that PrivateSettings::Make uses to rewrite the text line by line. Make changes
 * the environment last, after its files are written, and the destructor removes the folder.
 */
#include "example_settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "example_text.h"

namespace cv7tools {
namespace {

namespace fs = std::filesystem;

// The size test leaves a lone "/" as it is, so the root folder does not become an empty string;
// "/a//" becomes "/a".
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// An explicit A to Z range keeps the result independent of the locale and leaves the bytes of
// multi-byte UTF-8 characters untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Spaces and control characters off both ends, as the library trims names
// and values.
std::string Trim(const std::string& s) {
  // The casts to unsigned char matter: where char is signed, bytes from 0x80 up would compare
  // below a space, and UTF-8 letters at either end would be trimmed away. A blank string ends with
  // from equal to to and gives "".
  std::size_t from = 0, to = s.size();
  while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
  return s.substr(from, to - from);
}

// A non-empty HOME wins over the password database. An empty result means no home is known, and
// LibrarySettingsFile hands that on as an empty name.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return WithoutTrailingSlash(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return WithoutTrailingSlash(pw->pw_dir);
  return {};
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs ("$HOME/..." or absolute; the last
// entry wins), else ~/Documents when it is a folder, else the home folder.
std::string DocumentsFolder(const std::string& home) {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated like an unset one.
  std::string config = config_home && config_home[0] == '/' ? std::string(config_home) : home + "/.config";
  std::ifstream in(WithoutTrailingSlash(config) + "/user-dirs.dirs");
  std::string found;
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    static const std::string kKey = "XDG_DOCUMENTS_DIR";
    // This is a prefix test, so a longer name such as XDG_DOCUMENTS_DIRS gets past it; the check
    // for '=' after the key then turns it away.
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    const std::size_t eq = line.find_first_not_of(" \t", start + kKey.size());
    if (eq == std::string::npos || line[eq] != '=') continue;
    const std::size_t open = line.find('"', eq);
    // Without an opening quote, close becomes npos as well, so the single test below covers either
    // quote missing.
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) continue;
    const std::string value = line.substr(open + 1, close - open - 1);
    // With home "/home/u", "$HOME/Docs" gives "/home/u/Docs", and "$HOME" or "$HOME/" gives
    // "/home/u". The check of the sixth character keeps "$HOMEX" from matching. Values that are
    // neither of this form nor absolute are passed over, leaving an earlier find in place.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      found = WithoutTrailingSlash(home + WithoutTrailingSlash(value.substr(5)));
    else if (!value.empty() && value[0] == '/')
      found = WithoutTrailingSlash(value);
  }
  if (!found.empty()) return found;
  std::error_code ec;
  return fs::is_directory(home + "/Documents", ec) ? home + "/Documents" : home;
}

// Windows code page 1252 above 0x7F (0x80..0x9F differ from Latin-1; the
// five it leaves undefined pass through as their own value).
char32_t FromCodePage1252(unsigned char b) {
  static const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Bytes outside 0x80..0x9F equal their code points, so 0xE9 is U+00E9, while 0x80 goes through
  // the table to U+20AC.
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

// Checks lead bytes and the continuation bytes they call for. Leads 0xC0 and 0xC1 are refused
// because they could only start overlong forms. Plain ASCII and empty text pass.
bool IsUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t more = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
      more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      more = 3;
    else if (lead >= 0x80)
      return false;
    // The last continuation byte would be at i + more, so a sequence cut off by the end is refused
    // before the loop reads it: with 3 bytes and a three-byte lead at 1, 1 + 2 >= 3.
    if (i + more >= bytes.size() && more > 0) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// The bytes of a settings file as UTF-8 text without a signature.
std::string DecodedSettings(const std::string& bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::string out;
  // The byte-order mark decides the byte order: after FF FE the bytes 41 00 make 0x0041, after FE
  // FF the pair would be 00 41. The loop starts behind the mark and leaves out an odd last byte.
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1)));
    return ToUtf8(units.c_str());
  }
  // The signature has to go, since Trim does not remove such bytes and a "[Section]" on the first
  // line would not be recognised as a header.
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
  // UTF-8 is tried before the code page because the code page conversion accepts every byte and so
  // could not tell the two apart.
  if (IsUtf8(bytes)) return bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) AppendUtf8(FromCodePage1252(byte(i)), out);
  return out;
}

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A final line end adds
// no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line's section name (lower case) when it is a header.
bool IsHeader(const std::string& line, std::string& section) {
  // On false, section keeps its old value; callers rely on this to remember the current section
  // across ordinary lines. Text after the ']' is ignored.
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  section = Lower(Trim(t.substr(1, close - 1)));
  return true;
}

// A line's key (lower case) and value when it is an entry.
bool IsEntry(const std::string& line, std::string& key, std::string& value) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  const std::size_t eq = t.find('=');
  // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
  if (eq == std::string::npos || eq == 0) return false;
  key = Lower(Trim(t.substr(0, eq)));
  value = Trim(t.substr(eq + 1));
  return !key.empty();
}

constexpr char kUserFolder[] = "%userfolder%";

// The line with a value that starts with the user-folder placeholder (alone
// or before a '/') given that folder instead.
std::string WithUserFolder(const std::string& line, const std::string& folder) {
  std::string key, value;
  if (folder.empty() || !IsEntry(line, key, value)) return line;
  const std::size_t n = std::strlen(kUserFolder);
  if (value.compare(0, n, kUserFolder) != 0 || (value.size() > n && value[n] != '/')) return line;
  // The part up to the '=' is taken from the untrimmed line, so the key keeps its spelling. With
  // folder "/u/c", "log = %userfolder%/x" becomes "log =/u/c/x".
  return line.substr(0, line.find('=') + 1) + WithoutTrailingSlash(folder) + value.substr(n);
}

bool WriteFile(const std::string& name, const std::string& text, std::string& why) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes what is still buffered, so a late write error shows in the stream state tested
  // next.
  out.close();
  if (!out) why = "cannot write " + name + ": " + std::strerror(errno);
  return static_cast<bool>(out);
}

}  // namespace

std::string LibrarySettingsFile() {
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  const std::string corvan = WithoutTrailingSlash(DocumentsFolder(home)) + "/corvan7";
  SettingsText pointer;
  std::string why, folder;
  // Load also returns true for a missing pointer file; Value then finds nothing and the default
  // folder below applies.
  if (pointer.Load(corvan + "/settings_folder.txt", why) && pointer.Value("Settings", "folder", folder) &&
      !folder.empty()) {
    if (folder == "self") {
      std::error_code ec;
      folder = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
    }
    return WithoutTrailingSlash(folder) + "/cv7controller.ini";
  }
  return corvan + "/cv7controller.ini";
}

bool SettingsText::Load(const std::string& file, std::string& why) {
  // Cleared first, so an object loaded a second time does not keep old values when this load
  // fails.
  text_.clear();
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  // Opening a folder as a stream can succeed, hence the separate test for one.
  if (!in || fs::is_directory(file, ec)) {
    why = "cannot read " + file + ": " + (fs::is_directory(file, ec) ? "a folder" : std::strerror(errno));
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text_ = DecodedSettings(bytes);
  return true;
}

bool SettingsText::Value(const std::string& section, const std::string& key, std::string& value) const {
  const std::string want_section = Lower(section), want_key = Lower(key);
  std::string current, k, v;
  for (const std::string& line : Lines(text_)) {
    // Entries ahead of the first header belong to the section "".
    if (IsHeader(line, current)) continue;
    if (current == want_section && IsEntry(line, k, v) && k == want_key) {
      value = v;
      return true;
    }
  }
  return false;
}

long SettingsText::Integer(const std::string& section, const std::string& key, long fallback) const {
  std::string v;
  if (!Value(section, key, v) || v.empty()) return fallback;
  int base = 10;
  std::string digits = v;
  bool negative = false;
  // The sign is taken off by hand so that it can stand before a hexadecimal prefix: "-$10" gives
  // -16.
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.erase(0, 2);
  }
  // strtoll would accept a sign of its own, so a second one is refused here and "--5" gives the
  // fallback.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return fallback;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it, so an old error must be cleared first.
  errno = 0;
  const long long n = std::strtoll(digits.c_str(), &end, base);
  if (errno || *end) return fallback;
  // Hexadecimal values with the top bit of 32 set are read as negative ints: "$FFFFFFFF" gives -1.
  if (base == 16 && n <= 0xFFFFFFFFLL && n > 0x7FFFFFFFLL) return static_cast<long>(static_cast<int>(n));
  // Keeps results within 32 bits even where long is wider: -2147483648 is accepted, 2147483648
  // gives the fallback.
  if (n > 0x7FFFFFFFLL + (negative ? 1 : 0)) return fallback;
  return static_cast<long>(negative ? -n : n);
}

double SettingsText::Number(const std::string& section, const std::string& key, double fallback) const {
  std::string v;
  if (!Value(section, key, v) || v.empty()) return fallback;
  char* end = nullptr;
  const double n = std::strtod(v.c_str(), &end);
  // Trailing text such as in "1.5x" makes the whole value count as no number.
  return *end ? fallback : n;
}

bool SettingsText::Flag(const std::string& section, const std::string& key, bool fallback) const {
  // A marker passed as the fallback lets a missing or non-numeric value be told from a real 0.
  const long unset = 0x7FFFFFF0L;
  const long n = Integer(section, key, unset);
  return n == unset ? fallback : n != 0;
}

PrivateSettings::~PrivateSettings() {
  // An empty root_ means no folder was made. The error_code overload keeps a failed removal from
  // throwing out of the destructor.
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

bool PrivateSettings::Make(const SettingsText& settings, const std::string& user_folder, bool log_here,
                           std::string& why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/cv7_example-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    why = "cannot make a private folder in " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
    return false;
  }
  // Stored as soon as the folder exists, so the destructor also cleans up when a later step fails.
  // mkdtemp has by now replaced the X's in pattern.
  root_ = pattern;
  const std::string config = root_ + "/config", documents = root_ + "/documents";
  const std::string folder = documents + "/corvan7";
  std::error_code ec;
  // Parents come before children, as create_directory makes one level at a time.
  for (const std::string& made : {config, documents, folder}) {
    fs::create_directory(made, ec);
    if (ec) {
      why = "cannot make " + made + ": " + ec.message();
      return false;
    }
    ::chmod(made.c_str(), 0700);
  }
  // The copy: the user's lines as they were (the placeholder aside), with
  // the log's keys of [GENERAL] replaced when they must change; the first
  // [GENERAL] gets the new ones (the library keeps a key's first value).
  std::string log_file;
  std::string named_log;
  const bool logging = settings.Flag("GENERAL", "logging", false);
  if (log_here) {
    log_ = folder + "/cv7_log.txt";
    log_file = log_;
  } else if (logging && !settings.Value("GENERAL", "log file", named_log) && !user_folder.empty()) {
    log_file = WithoutTrailingSlash(user_folder) + "/cv7_log.txt";
  }
  std::vector<std::string> added;
  if (log_here) added.push_back("logging=1");
  if (!log_file.empty()) added.push_back("log file=" + log_file);
  std::string text, section, key, value;
  // With nothing to add, placed starts true and both places that insert lines are skipped.
  bool placed = added.empty();
  for (const std::string& line : Lines(settings.Utf8())) {
    if (IsHeader(line, section)) {
      text += line + "\n";
      if (section == "general" && !placed) {
        for (const std::string& a : added) text += a + "\n";
        placed = true;
      }
      continue;
    }
    // Applies to each [GENERAL] section, not just the first. Without log_here, log_file is set
    // only when the text names no log, so nothing is dropped then.
    if (section == "general" && IsEntry(line, key, value) &&
        ((log_here && key == "logging") || (!log_file.empty() && key == "log file")))
      continue;
    text += WithUserFolder(line, user_folder) + "\n";
  }
  if (!placed) {
    text += "[GENERAL]\n";
    for (const std::string& a : added) text += a + "\n";
  }
  // The other files the library reads from its settings folder (the
  // user's HTML entities, customised column headings) go with the copy.
  if (!user_folder.empty()) {
    for (const auto& entry : fs::directory_iterator(user_folder, ec)) {
      const std::string name = entry.path().filename().string();
      // 15 is the length of " customised.dat"; the size must exceed it, so a name has to stand
      // before the suffix.
      const bool companion = name == "html_entities.txt" ||
                             (name.size() > 15 && name.compare(name.size() - 15, 15, " customised.dat") == 0);
      // Links and folders are passed over, and a failed copy does not make Make fail.
      if (companion && entry.is_regular_file(ec) && !entry.is_symlink(ec))
        fs::copy_file(entry.path(), fs::path(folder) / name, ec);
    }
  }
  // If either write fails, XDG_CONFIG_HOME stays as it was. Once set, it is not put back by the
  // destructor, so this object must outlive the library's use of the folder.
  if (!WriteFile(folder + "/cv7controller.ini", text, why) ||
      !WriteFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n", why))
    return false;
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  return true;
}

}  // namespace cv7tools
