/*
 * Edits a file by loading it whole and writing it out again with the new bytes between its two
 * halves, and turns words into file names. Both insertion functions end in InsertBytes, which
 * counts in bytes, so the UTF-16 one first lays out its units low byte first and doubles the
 * position.
 */
#include "suite/general/file_insertions.h"

#include <vector>

#include "platform/safe_file.h"

namespace cv7 {

namespace {

// Files larger than this are not edited in memory.
constexpr std::int64_t kLargestEditedFile = std::int64_t{1} << 31;
constexpr std::size_t kLongestNameBytes = 255;

// The position may equal the size, which appends. Two bytes put at 3 in a file of 10 are written
// as 3 old, 2 new and 7 old bytes.
bool InsertBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::int64_t at) {
  if (!IsRegularFileNoFollow(file) || at < 0) return false;
  std::vector<std::uint8_t> old;
  if (!ReadWholeFile(file, old, kLargestEditedFile)) return false;
  if (at > static_cast<std::int64_t>(old.size())) return false;
  return ReplaceFileWith(file, [&](TStream& out) {
    const std::int64_t size = static_cast<std::int64_t>(old.size());
    out.WriteBuffer(old.data(), at);
    out.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    out.WriteBuffer(old.data() + at, size - at);
    return true;
  });
}

bool Refused(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
         c == u'<' || c == u'>' || c == u'|';
}

}  // namespace

bool InsertIntoFileW(const std::filesystem::path& file, WideView text, std::int64_t position) {
  // With position at most 2^30, position * 2 stays within the 2^31 size limit and cannot overflow;
  // InsertBytes then checks it against the real size.
  if (position < 0 || position > kLargestEditedFile / 2) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return InsertBytes(file, bytes, position * 2);
}

bool InsertIntoFileA(const std::filesystem::path& file, std::string_view bytes, std::int64_t position) {
  return InsertBytes(file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, position);
}

WideString AcceptableFilename(WideView word) {
  WideString name;
  std::size_t utf8_bytes = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    std::size_t units = 1;
    std::size_t width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < word.size() && word[i + 1] >= 0xDC00 && word[i + 1] <= 0xDFFF) {
      units = 2;
      width = 4;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = u'_';  // a lone surrogate has no UTF-8 form
      width = 1;
    }
    // Tested before anything is added, and a surrogate pair counts 4 at once, so a pair is never
    // split. 85 characters of width 3 make exactly 255; one more stops the loop.
    if (utf8_bytes + width > kLongestNameBytes) break;
    utf8_bytes += width;
    if (units == 2) {
      name.append(word.substr(i, 2));
      ++i;
    } else {
      // Refused characters are all ASCII, so the "_" has the width of 1 already counted.
      name.push_back(Refused(c) ? u'_' : c);
    }
  }
  if (name.empty() || name == u"." || name == u"..") return u"_";
  return name;
}

}  // namespace cv7
