// The source-text loader: a corpus text file read into a list of lines,
// whatever its encoding (UTF-16 of either byte order, UTF-8 with its
// signature, or the code page of the text's language), with the file
// position at which every paragraph starts, so that a byte offset an engine
// found in the file can be turned into the character position a rich edit
// shows (where a line break counts one character).
//
// Positions. Every decoded unit keeps the file offset of the bytes it came
// from: two bytes a unit in UTF-16, one in single-byte code pages, and the
// offsets ICU's converter reports for UTF-8 and the double-byte code pages
// (932, 936, 949, 950), so a character of several bytes is one position.
// RichedCharacterPosition answers the position of the unit a byte offset
// falls on, less one for every recorded paragraph start up to that offset
// when the text's breaks are CR LF pairs.
//
// Safety rules of this unit:
//  1. LoadFromFile never throws: a file that cannot be read, an enciphered
//     text without the caller's key or with a wrong one answers false,
//     logged, with the list empty.
//  2. An enciphered text is deciphered only in memory; nothing deciphered
//     is left in the list when the deciphering fails.
//  3. The loader yields to the host once per 64 KiB of text; it never
//     starts a second load itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "platform/stream.h"

namespace cv7 {

// A progress callback, called with a percentage.
using TProgressChangedFunct = std::function<void(std::int32_t percent)>;

// The extension of enciphered texts, compared exactly.
inline constexpr char16_t kSourceTextEncryptedExtension[] = u".CVencrypted";

class TCVSourceTextFileStringList {
 public:
  explicit TCVSourceTextFileStringList(LCID language = 0);

  // A new language sets the code page of single-byte texts.
  void SetLanguage(LCID lcid);
  LCID Language() const { return fLCID; }
  std::uint16_t CodePage() const { return fCodepage; }
  void SetProgressProc(TProgressChangedFunct proc) { fProgressProc = std::move(proc); }

  // Loads a file; false (logged, the list empty) when it cannot be read or
  // deciphered. encrypted is set from the extension before reading.
  bool LoadFromFile(const std::filesystem::path& file_name);
  // Loads from the stream's position to its end. False (logged, the list
  // empty) when the stream fails or an enciphered text cannot be deciphered.
  bool LoadFromStream(TStream& stream);
  // Fills the list from UTF-16 text as if it were the whole of a UTF-16
  // file after its byte-order mark (or, when the list last loaded a
  // single-byte file, the whole of such a file).
  void SetTextP(WideView text);

  // The character position in the rich edit of a byte offset in the file.
  std::int32_t RichedCharacterPosition(std::int64_t file_byte) const;

  // --- the lines ---
  // The lines live in one array, one LF between each. A UTF-16 text is
  // laid out in the very array its bytes were read into, so a load touches
  // its memory once, whatever the number of lines (a string per line made
  // the heap's free lists and fresh pages the cost of a large text).
  std::int32_t Count() const { return static_cast<std::int32_t>(line_starts_.size()); }
  // Line i; throws std::out_of_range past the lines.
  WideView Strings(std::int32_t i) const;
  std::vector<WideString> Lines() const;
  void Clear();
  // The lines with one line break (LF) between them: the text as the rich
  // edit holds it.
  WideView Text() const { return WideView(text_.data(), text_.size()); }
  // Replaces the lines by the lines of text (breaks of any kind); the
  // paragraph starts stay as loaded.
  void SetText(WideView text);

  // --- what the load found ---
  std::span<const std::int32_t> source_text_para_starts() const { return starts_; }
  std::int64_t Size_in_Bytes = 0;
  bool encrypted = false;
  bool windows_format = false;
  bool SaveUnicode = false;

 private:
  // Where each decoded unit came from in the file.
  struct TLayout {
    std::int64_t base = 0;              // file offset of the first unit
    std::int32_t bytes_per_unit = 1;    // 2 for UTF-16, 1 otherwise
    std::vector<std::int64_t> offsets;  // per unit, when not a fixed width
    std::int64_t end = 0;               // file offset after the last unit
  };
  using TUnits = std::vector<char16_t, TLargeArrayAllocator<char16_t, true>>;
  // buffer holds the bytes; a plain UTF-16 text is laid out in it.
  bool LoadBytes(TUnits& buffer, std::size_t size);
  bool DecodeAndFill(std::span<const std::uint8_t> text, std::int64_t base, TUnits* buffer);
  // Lays the lines of text out in storage, which text may lie in (at or
  // after its start): the lines never take more units than they came from.
  void FillList(WideView text, TLayout layout, TUnits storage);
  std::int64_t FileOffsetOfUnit(std::size_t unit) const;
  std::int64_t UnitOfFileOffset(std::int64_t file_byte) const;


  TUnits text_;
  std::vector<std::uint32_t> line_starts_;  // unit in text_ where each line starts
  std::vector<std::int32_t> starts_;
  TLayout layout_;
  LCID fLCID = 0;
  TProgressChangedFunct fProgressProc;
  std::uint16_t fCodepage = 0;
};

// Decodes bytes of a code page (UTF-8 is 65001) into UTF-16 and gives the
// offset in bytes of the first byte of each unit's character. Single-byte
// code pages give offsets 0, 1, 2, ...; ill-formed input becomes U+FFFD.
void DecodeWithOffsets(std::uint16_t code_page, std::span<const std::uint8_t> bytes, WideString& text,
                       std::vector<std::int64_t>& offsets);

}  // namespace cv7
