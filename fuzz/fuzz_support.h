// What every fuzz target shares: a private folder for the files a target
// writes, the settings buffer put back to its defaults before each input,
// and the input written to a file for readers that take a file name.
//
// A target reads the input the way a caller's file reaches the reader (a
// named file where the reader opens one, a stream where it takes one). A
// failure the reader reports is the expected answer to most inputs; what
// the fuzzer looks for is a crash, a sanitizer report, an exception that
// escapes a reader that promises not to raise, or an always-on assertion a
// damaged file can reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {
class TCVStatsList;
class T_WholeWordlistHolder;
struct textsett_rec32;
}

namespace cv7::fuzz {

// The folder every file of this process goes to: a fresh private temporary
// folder, removed when the process ends.
const std::filesystem::path& FuzzFolder();

// Puts the settings buffer and the process-wide switches a reader consults
// back to their defaults (current tool: the word list), so that an input
// reads the same whatever ran before it.
void ResetForInput();

// Writes bytes to FuzzFolder() / name (replacing it) and answers the path.
std::filesystem::path WriteInputFile(std::string_view name, std::span<const std::uint8_t> bytes);

// The input as a byte span.
inline std::span<const std::uint8_t> Input(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

// A path as the wide text the readers take.
WideString WideOf(const std::filesystem::path& path);

// The bytes of a file (none when it cannot be read).
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);

// Reports a broken property of a reader (what it wrote does not read back,
// a round trip changed the bytes) and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what);
// The same when two byte forms that must be equal differ: the first
// differing offset and both lengths are printed, and with CV7_FUZZ_DUMP set
// to a folder both forms are written there (first.bin, second.bin).
void FailUnlessSame(const char* what, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

// True when two per-text statistics records have the same file name. Word-
// list and key-word files sort those records by name when read, keeping no
// order among equal names, so such a file may change order when saved
// again (a behaviour left as it is, see docs/DEVIATIONS.md).
bool HasRepeatedTextNames(const TCVStatsList& stats);

// The holder's lists as a ".lst" file holds them (name goes into the
// file's header); empty when the holder cannot be saved.
std::vector<std::uint8_t> SavedWordlistFile(T_WholeWordlistHolder& holder, WideView name);

// A type-token basis of 0 in a list's overall statistics stands for "not
// known" and is filled in from the settings when a file is read: set here
// too (stats may be null), so that a saved file reads back the same.
void FillUnknownTypeTokenBasis(TCVStatsList* stats);

// The text settings the five low bits of a selector choose, set in text
// (the caller stores it): bit 0 texts read as UTF-16; bit 1 tags to ignore
// active ("<...>" and "[...]"); bits 2-3 code page 1252, 1251, 932 or
// 65001; bit 4 automatic sentence and paragraph markers.
void ApplyTextBits(textsett_rec32& text, std::uint8_t bits);
// Only the parts of a text between "<body>" and "</body>" are read.
void SelectWithinBody();
// Numbers count as words, lower-case cutting is on and word lists keep case.
void KeepCaseAndNumbers(textsett_rec32& text);

// Splits off the first input byte as a selector (0 for an empty input).
std::uint8_t TakeSelector(std::span<const std::uint8_t>& input);

}  // namespace cv7::fuzz
