// Damaged list files for the reader tests: the cases every saved list shares
// (its notes and text settings follow one layout in every kind of list
// file), each with the reason the reader must log, and the program log read
// back. A format's own cases are added to the same table by its test.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cv7::damage {

using Bytes = std::vector<std::uint8_t>;

// One damaged file and what the log line about it must say.
struct TDamageCase {
  std::string name;
  Bytes bytes;
  std::string field;    // the field the reader names
  std::int64_t offset;  // where it says the failure lies
  std::string what;     // a part of what it says went wrong
};

// The notes (a string list: int32 -1, int32 count, the strings) at
// notes_at, notes_size bytes long, and the 3028-byte text settings after
// them: the notes' count cut in two, made larger than the file, and the
// text settings cut short.
inline std::vector<TDamageCase> SharedListDamages(const Bytes& whole, std::size_t notes_at, std::size_t notes_size) {
  constexpr std::size_t kTextSettingsSize = 3028;
  const auto at = static_cast<std::int64_t>(notes_at);
  std::vector<TDamageCase> cases;
  cases.push_back({"notes count cut", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(notes_at + 6)),
                   "notes", at + 4, "short read: wanted 4 bytes at offset " + std::to_string(at + 4) + ", got 2"});
  Bytes huge = whole;
  const std::int32_t big = 0x7FFFFFFF;
  std::memcpy(huge.data() + notes_at + 4, &big, 4);
  const auto left = static_cast<std::int64_t>(whole.size() - notes_at - 8);
  cases.push_back({"notes count huge", huge, "notes", at + 8,
                   "count 2147483647 exceeds the " + std::to_string(left) + " bytes left"});
  const std::size_t text_settings = notes_at + notes_size;
  const auto ts = static_cast<std::int64_t>(text_settings);
  cases.push_back({"text settings cut",
                   Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(text_settings + 10)),
                   "text settings", ts,
                   "short read: wanted " + std::to_string(kTextSettingsSize) + " bytes at offset " +
                       std::to_string(ts) + ", got 10"});
  return cases;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The part of the log a reader must have written about file for c.
inline std::string ExpectedReason(const std::filesystem::path& file, const TDamageCase& c) {
  return file.string() + ": field \"" + c.field + "\" at offset " + std::to_string(c.offset) + ": " + c.what;
}

}  // namespace cv7::damage
