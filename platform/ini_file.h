// An ini file held in memory: sections of "key=value" lines, read from a
// file when the object is made and written back only by UpdateFile.
//
// Text form
// - "[Name]" starts a section; "key=value" is an entry. Key and value are
//   trimmed of spaces and control characters; the value keeps any further
//   '=' characters. Key lines before the first section header belong to the
//   unnamed section "", which is always written first and without a header.
// - Comment lines (first visible character ';' or '#'), blank lines and
//   lines that are neither a header nor an entry are kept verbatim: each run
//   of them belongs to the header or entry that follows it and is written
//   back just before it (and vanishes with it when that section or key is
//   erased). Lines after the last entry of the file stay at the end.
// - Section and key names are compared with Unicode case folding; the
//   spelling first seen is kept. A section that appears twice is merged
//   into its first appearance; a key repeated within a section keeps its
//   first value and the repeats are dropped on rewrite.
// - Line breaks inside names or values given to the Write operations become
//   spaces, so that what is written reads back as one entry.
// Encodings read: UTF-16 LE or BE with a byte-order mark, UTF-8 with or
// without its signature, and (when the bytes are not valid UTF-8) Windows
// code page 1252; U+FEFF at the start of the text (a mark repeated) is
// dropped. Line ends "\n", "\r\n" or "\r". Written: UTF-8 without a
// signature (or UTF-16 LE with its mark, see SetWriteEncoding), lines ended
// by "\n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class TIniEncoding { Utf8, Utf16LE };

class TMemIniFile {
 public:
  // No file: UpdateFile fails until Rename gives one.
  TMemIniFile();
  // Loads file_name when it exists; a missing file gives an empty ini.
  // Raises EFOpenError when the file exists but cannot be read (or is larger
  // than kMaxFileBytes).
  explicit TMemIniFile(const std::filesystem::path& file_name);
  virtual ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  static constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;

  const std::filesystem::path& FileName() const { return file_name_; }
  // Takes a new file name; with reload, the content is replaced by that
  // file's (empty when it is missing).
  void Rename(const std::filesystem::path& file_name, bool reload);

  // True when two section or key names are one name to an ini file: they
  // are compared with case folded, and nothing else is ignored.
  static bool SameName(WideView a, WideView b);

  WideString ReadString(WideView section, WideView key, WideView default_value) const;
  // Decimal, or hexadecimal after "$" or "0x"; an optional sign. Text that
  // is not a whole number of the type's range gives the default. Hexadecimal
  // fills the unsigned range ("$FFFFFFFF" reads as -1).
  std::int32_t ReadInteger(WideView section, WideView key, std::int32_t default_value) const;
  std::int64_t ReadInt64(WideView section, WideView key, std::int64_t default_value) const;
  // An integer: 0 is false, any other number true; other text the default.
  bool ReadBool(WideView section, WideView key, bool default_value) const;
  // A decimal number with '.' as separator and an optional exponent.
  double ReadFloat(WideView section, WideView key, double default_value) const;

  void WriteString(WideView section, WideView key, WideView value);
  void WriteInteger(WideView section, WideView key, std::int32_t value);
  void WriteInt64(WideView section, WideView key, std::int64_t value);
  void WriteBool(WideView section, WideView key, bool value);  // "1" / "0"
  // Up to 15 significant digits; plain notation when the number has at most
  // 15 digits before the point and is at least 1E-5 in size, otherwise
  // scientific ("1.5E-7", "1E20"). Not-a-number and infinities as "NAN",
  // "INF", "-INF".
  void WriteFloat(WideView section, WideView key, double value);

  bool SectionExists(WideView section) const;
  bool ValueExists(WideView section, WideView key) const;
  std::vector<WideString> ReadSection(WideView section) const;        // key names
  std::vector<WideString> ReadSections() const;                       // section names
  std::vector<WideString> ReadSectionValues(WideView section) const;  // "key=value"
  void EraseSection(WideView section);
  void DeleteKey(WideView section, WideView key);
  void Clear();

  // The whole content as the lines UpdateFile writes, and its replacement
  // by lines in the file's form.
  std::vector<WideString> GetStrings() const;
  void SetStrings(const std::vector<WideString>& lines);
  // The content parsed from a file's bytes (any accepted encoding).
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The bytes UpdateFile writes.
  std::vector<std::uint8_t> EncodedText() const;

  void SetWriteEncoding(TIniEncoding encoding) { encoding_ = encoding; }
  TIniEncoding WriteEncoding() const { return encoding_; }

  // Writes the content to FileName() by safe replacement; false on failure
  // (the old file is then untouched).
  virtual bool UpdateFile();

  // Text helpers shared with other text-file readers: bytes to lines by the
  // rules above, and the number forms of the Read/Write operations.
  static std::vector<WideString> DecodeLines(std::span<const std::uint8_t> bytes);
  static bool TextToInt64(WideView text, std::int64_t& value, bool thirty_two_bits);
  static bool TextToFloat(WideView text, double& value);
  static WideString FloatToText(double value);

 private:
  struct Entry {
    WideString key;
    WideString value;
    std::vector<WideString> before;  // comment and blank lines above the entry
  };
  struct Section {
    WideString name;
    bool has_header = false;
    bool added = false;  // made by a Write, not read from the file
    std::vector<WideString> before;
    std::vector<Entry> entries;
    std::unordered_map<WideString, std::size_t> index;  // folded key -> entry
  };

  const Section* FindSection(WideView section) const;
  Section* FindSection(WideView section);
  Section& AddSection(WideView section);
  const Entry* FindEntry(WideView section, WideView key) const;
  void RebuildSectionIndex();
  void Load();

  std::filesystem::path file_name_;
  std::vector<Section> sections_;
  std::unordered_map<WideString, std::size_t> section_index_;  // folded name -> section
  std::vector<WideString> tail_;  // lines after the last entry of the file
  TIniEncoding encoding_ = TIniEncoding::Utf8;
};

}  // namespace cv7
