/*
 * Turns the bytes of a text file into lines joined by LF, and keeps enough about their origin to
 * map file offsets to character positions. A load runs from LoadFromFile through LoadFromStream
 * and LoadBytes, which deciphers if needed, to DecodeAndFill, which finds the encoding, and
 * FillList, which lays out the lines. FillList also records the file offset after each break in
 * starts_, and layout_ ties decoded units to file bytes. RichedCharacterPosition reads both, so
 * its answers refer to the last load or SetTextP, even after SetText has replaced the lines.
 */
#include "components/richedit/my_file_stringlists.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/code_pages.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/enciphered_texts.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {

namespace {

// Paragraph starts are 32-bit file offsets, so larger texts are refused.
constexpr std::int64_t kMaxSourceTextBytes = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kUnitsPerYield = 64 * 1024;
constexpr std::size_t kInitialStarts = 300;

// The length test comes first because a name shorter than the extension would wrap the unsigned
// subtraction.
bool EndsWithEncryptedExtension(const std::filesystem::path& file_name) {
  const WideString name = WideFromPath(file_name);
  const WideView ext(kSourceTextEncryptedExtension);
  return name.size() >= ext.size() && WideView(name).substr(name.size() - ext.size()) == ext;
}

// Appends to text and offsets, one offset per unit, counted from the start of bytes. The output is
// made in chunks: when the target fills up, ICU reports an overflow and the next round goes on
// from where source was left.
void DecodeThroughIcu(const char* converter_name, std::span<const std::uint8_t> bytes, WideString& text,
                      std::vector<std::int64_t>& offsets) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(converter_name, &status), &ucnv_close);
  if (U_FAILURE(status)) {
    // A converter that cannot open reads the bytes one to one, as Latin-1.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      text.push_back(bytes[i]);
      offsets.push_back(static_cast<std::int64_t>(i));
    }
    return;
  }
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const char* const source_limit = source + bytes.size();
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<UChar> target(kChunk);
  std::vector<std::int32_t> chunk_offsets(kChunk);
  for (;;) {
    const char* const chunk_source = source;
    UChar* out = target.data();
    status = U_ZERO_ERROR;
    // The flush argument is true in each round because the whole input is at hand, so a character
    // cut off at the end is dealt with and not held back for more bytes.
    ucnv_toUnicode(conv.get(), &out, target.data() + kChunk, &source, source_limit, chunk_offsets.data(), true,
                   &status);
    const std::size_t made = static_cast<std::size_t>(out - target.data());
    const std::int64_t consumed_before = chunk_source - reinterpret_cast<const char*>(bytes.data());
    for (std::size_t k = 0; k < made; ++k) {
      text.push_back(static_cast<char16_t>(target[k]));
      // A unit made from bytes kept over from the previous call reports -1.
      const std::int64_t at = chunk_offsets[k] < 0 ? consumed_before : consumed_before + chunk_offsets[k];
      // ICU counts offsets from the start of this call's input, so the bytes used by earlier
      // rounds are added. Taking the maximum keeps the list from ever decreasing, which the binary
      // search in UnitOfFileOffset depends on.
      offsets.push_back(offsets.empty() ? at : std::max(at, offsets.back()));
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
  }
}

}  // namespace

void DecodeWithOffsets(std::uint16_t code_page, std::span<const std::uint8_t> bytes, WideString& text,
                       std::vector<std::int64_t>& offsets) {
  text.clear();
  offsets.clear();
  const std::uint16_t resolved = ResolveCodePage(code_page);
  // A code page with a table maps each byte to exactly one unit, so unit i comes from byte i and
  // no converter is needed.
  if (const char16_t* table = SingleByteTable(resolved)) {
    text.resize(bytes.size());
    offsets.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      text[i] = table[bytes[i]];
      offsets[i] = static_cast<std::int64_t>(i);
    }
    return;
  }
  const char* name = resolved == CP_UTF8 ? "UTF-8" : IcuConverterName(resolved);
  DecodeThroughIcu(name != nullptr ? name : "ISO-8859-1", bytes, text, offsets);
}

TCVSourceTextFileStringList::TCVSourceTextFileStringList(LCID language) { SetLanguage(language); }

// Affects later decoding only; a text already loaded keeps its units. As fLCID starts at 0,
// constructing with language 0 returns early and leaves the code page at 0.
void TCVSourceTextFileStringList::SetLanguage(LCID lcid) {
  if (lcid == fLCID) return;
  fLCID = lcid;
  fCodepage = AnsiCodePageFromLCID(lcid);
}

// The flags and Size_in_Bytes are left alone. LoadFromFile depends on this: it sets encrypted
// before the list is cleared, and LoadFromStream clears once more before LoadBytes reads the flag.
void TCVSourceTextFileStringList::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  line_starts_.clear();
  line_starts_.shrink_to_fit();
  starts_.clear();
  layout_ = TLayout{};
}

WideView TCVSourceTextFileStringList::Strings(std::int32_t i) const {
  const auto k = static_cast<std::size_t>(i);
  if (i < 0 || k >= line_starts_.size()) throw std::out_of_range("source text line out of range");
  const std::size_t end = k + 1 < line_starts_.size() ? line_starts_[k + 1] - 1 : text_.size();
  return Text().substr(line_starts_[k], end - line_starts_[k]);
}

std::vector<WideString> TCVSourceTextFileStringList::Lines() const {
  std::vector<WideString> lines;
  lines.reserve(line_starts_.size());
  for (std::int32_t i = 0; i < Count(); ++i) lines.emplace_back(Strings(i));
  return lines;
}

bool TCVSourceTextFileStringList::LoadFromFile(const std::filesystem::path& file_name) {
  encrypted = EndsWithEncryptedExtension(file_name);
  Clear();
  return GuardedCall("loading a source text", false, [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file_name, ec);
    if (ec || size > static_cast<std::uintmax_t>(kMaxSourceTextBytes)) {
      AddToLogFile("source text: cannot read (missing, unreadable or above 2 GiB): " + file_name.string());
      return false;
    }
    TFileStream stream(file_name, TFileStream::Mode::OpenRead);
    return LoadFromStream(stream);
  });
}

// Uses encrypted as it stands, so a caller with its own stream must set the flag beforehand. File
// offsets are counted from the stream's position at the call, not from the stream's beginning.
bool TCVSourceTextFileStringList::LoadFromStream(TStream& stream) {
  Clear();
  const bool ok = GuardedCall("loading a source text", false, [&] {
    const std::int64_t start = stream.Position();
    Size_in_Bytes = stream.Size() - start;
    if (Size_in_Bytes < 0 || Size_in_Bytes > kMaxSourceTextBytes) return false;
    // Whole UTF-16 units, left uninitialised: the read fills them, and a
    // UTF-16 text is then laid out in place.
    TUnits buffer(static_cast<std::size_t>(Size_in_Bytes + 1) / 2);
    // The size was rounded up to whole units, so 5 bytes get 3 units of storage; the byte count is
    // therefore passed on separately. A short read fails the load.
    if (stream.Read(buffer.data(), Size_in_Bytes) != Size_in_Bytes) return false;
    return LoadBytes(buffer, static_cast<std::size_t>(Size_in_Bytes));
  });
  if (!ok) Clear();
  // Reported after success and failure alike, so a progress display does not stay at the last
  // percentage.
  if (fProgressProc) fProgressProc(0);
  return ok;
}

bool TCVSourceTextFileStringList::LoadBytes(TUnits& buffer, std::size_t size) {
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(buffer.data()), size);
  if (!encrypted) return DecodeAndFill(bytes, 0, &buffer);
  std::size_t plain_size = 0;
  // After success the plain text lies inside bytes itself, plain_size bytes long from
  // kEncipheredTextOffset on. That offset is handed on as the base, so positions still count from
  // the start of the enciphered file.
  if (!StagedIsIt(bytes, plain_size)) {
    AddToLogFile(std::string_view("source text: an enciphered text could not be deciphered (no key, or not ours)"));
    return false;
  }
  // The deciphered bytes are wiped below, so the lines get storage of their own.
  const bool ok = DecodeAndFill(std::span<const std::uint8_t>(bytes.data() + kEncipheredTextOffset, plain_size),
                                static_cast<std::int64_t>(kEncipheredTextOffset), nullptr);
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  return ok;
}

// Picks the encoding from the first bytes and describes it in a TLayout for FillList. base is the
// file offset of text[0]. buffer is null when the bytes must not become the list's storage.
bool TCVSourceTextFileStringList::DecodeAndFill(std::span<const std::uint8_t> text, std::int64_t base,
                                                TUnits* buffer) {
  const bool le = text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE;
  const bool be = text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF;
  SaveUnicode = le || be;
  TLayout layout;
  layout.end = base + static_cast<std::int64_t>(text.size());
  WideString units;
  if (SaveUnicode) {
    const std::size_t n = (text.size() - 2) / 2;  // an odd last byte is no unit
    layout.base = base + 2;
    layout.bytes_per_unit = 2;
    // With an odd tail the end stops at the last whole unit: 7 bytes at base 0 give 2 units, from
    // offset 2 to 6.
    layout.end = layout.base + 2 * static_cast<std::int64_t>(n);
    const bool in_place = buffer != nullptr && le && std::endian::native == std::endian::little &&
                          reinterpret_cast<std::uintptr_t>(text.data()) % alignof(char16_t) == 0;
    // Needs little-endian units on a little-endian machine, since nothing is swapped. Moving the
    // vector hands over its memory block unchanged, so the view passed beside it stays valid.
    if (in_place) {
      // The bytes were read into char16_t storage: the units are there.
      FillList(WideView(reinterpret_cast<const char16_t*>(text.data() + 2), n), std::move(layout), std::move(*buffer));
      return true;
    }
    units.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t a = text[2 + 2 * k], b = text[3 + 2 * k];
      // Puts the two bytes together by the file's order, whatever the machine's own: 00 41 in a
      // big-endian file becomes 0x0041.
      units[k] = le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    }
  } else {
    // The signature overrides the language's code page; UTF-8 without it is decoded with
    // fCodepage.
    const bool utf8_signature = text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
    const std::size_t skip = utf8_signature ? 3 : 0;
    layout.base = base + static_cast<std::int64_t>(skip);
    DecodeWithOffsets(utf8_signature ? CP_UTF8 : fCodepage, text.subspan(skip), units, layout.offsets);
    const bool one_to_one = IsSingleByteCodePage(ResolveCodePage(fCodepage)) && !utf8_signature;
    if (one_to_one) {
      // One byte per unit can be computed from the base alone, so the list, eight bytes for each
      // unit, is dropped. Empty offsets are what tells the position methods to compute.
      layout.offsets.clear();
    } else {
      // The decoder counted from after the signature; adding the base makes these file offsets.
      // With a signature at the start of a plain file, 0 becomes 3.
      for (auto& at : layout.offsets) at += layout.base;
    }
  }
  FillList(units, std::move(layout), TUnits{});
  return true;
}

void TCVSourceTextFileStringList::SetTextP(WideView text) {
  TLayout layout;
  // Mimics a file with a two-byte mark or none: "abc" with SaveUnicode set has base 2 and end 8.
  layout.base = SaveUnicode ? 2 : 0;
  layout.bytes_per_unit = SaveUnicode ? 2 : 1;
  layout.end = layout.base + layout.bytes_per_unit * static_cast<std::int64_t>(text.size());
  FillList(text, std::move(layout), TUnits{});
  if (fProgressProc) fProgressProc(0);
}

// Accepts the index just past the last unit, which FillList passes when the text ends without
// another unit; the answer is then the end of the text.
std::int64_t TCVSourceTextFileStringList::FileOffsetOfUnit(std::size_t unit) const {
  if (layout_.offsets.empty()) return layout_.base + layout_.bytes_per_unit * static_cast<std::int64_t>(unit);
  return unit < layout_.offsets.size() ? layout_.offsets[unit] : layout_.end;
}

// Copies the text line by line into storage and stops at a NUL. Single-byte "ab", CR LF, CR LF,
// "cd" gives the lines "ab", "" and "cd" and the starts 4, 6 and 8. A break at the very end adds
// no empty line.
void TCVSourceTextFileStringList::FillList(WideView text, TLayout layout, TUnits storage) {
  // Must come before the loop, where FileOffsetOfUnit reads layout_.
  layout_ = std::move(layout);
  line_starts_.clear();
  starts_.clear();
  starts_.reserve(kInitialStarts);
  windows_format = false;
  const std::size_t n = text.size();
  // The lines take at most the text's units (a CR LF pair becomes one LF).
  if (storage.empty()) storage.resize(n);
  char16_t* const out = storage.data();
  std::size_t written = 0;
  const auto begin_line = [&] {
    // The LF goes in front of each line but the first, so the text never gains one at its end. It
    // takes the place of a break already read, so writing in place does not overtake reading.
    if (!line_starts_.empty()) out[written++] = u'\n';
    line_starts_.push_back(static_cast<std::uint32_t>(written));
  };
  std::size_t i = 0;
  std::size_t next_yield = kUnitsPerYield;
  std::int32_t last_percent = -1;
  while (i < n && text[i] != 0) {
    const std::size_t line_start = i;
    while (i < n && text[i] != 0 && text[i] != 10 && text[i] != 13) ++i;
    begin_line();
    // The line may overlap where it goes when the text lies in storage.
    std::char_traits<char16_t>::move(out + written, text.data() + line_start, i - line_start);
    written += i - line_start;
    // A group of breaks: every break after the first leaves an empty line.
    bool first = true;
    // Runs at least once, so a last line without a break gets an entry too and starts_ ends up
    // with one entry per line.
    do {
      if (!first) begin_line();
      first = false;
      if (i < n && text[i] == 13) {
        ++i;
        windows_format = true;
      }
      if (i < n && text[i] == 10) ++i;
      // Fits 32 bits for a loaded file, because LoadFromStream refuses more than
      // kMaxSourceTextBytes.
      starts_.push_back(static_cast<std::int32_t>(FileOffsetOfUnit(i)));
    } while (i < n && (text[i] == 10 || text[i] == 13));
    // Tested between groups of lines, so a single very long line is passed without a yield.
    if (i >= next_yield) {
      next_yield = i + kUnitsPerYield;
      MyYieldProcess();
    }
    if (fProgressProc && Size_in_Bytes > 0) {
      // The product is taken in 64 bits, as an offset above 21,474,836 times 100 would overflow
      // 32. The callback runs only when the percentage changes.
      const auto percent = static_cast<std::int32_t>(std::int64_t{starts_.back()} * 100 / Size_in_Bytes);
      if (percent != last_percent) fProgressProc(last_percent = percent);
    }
  }
  storage.resize(written);
  text_ = std::move(storage);
}

// Finds the first unit whose offset is not below file_byte. The two halves of a surrogate pair
// share an offset, and the first is chosen: with offsets 3, 4, 4, 8, byte 4 gives unit 1 and byte
// 8 gives unit 3. Beyond the last offset the answer is the number of units.
std::int64_t TCVSourceTextFileStringList::UnitOfFileOffset(std::int64_t file_byte) const {
  if (!layout_.offsets.empty()) {
    return std::lower_bound(layout_.offsets.begin(), layout_.offsets.end(), file_byte) - layout_.offsets.begin();
  }
  // Both bytes of a unit give the same index: with base 2, bytes 4 and 5 are unit 1.
  if (layout_.bytes_per_unit == 2) return file_byte / 2 - layout_.base / 2;
  return file_byte - layout_.base;
}

// For single-byte "ab", CR LF, "cd" the starts are 4 and 6. Byte 4 is unit 4; one start lies at or
// before it, so the answer is 3, where "c" stands in the text with single LFs.
std::int32_t TCVSourceTextFileStringList::RichedCharacterPosition(std::int64_t file_byte) const {
  std::int64_t p = UnitOfFileOffset(file_byte);
  if (windows_format && file_byte >= 0) {
    // The index of the first start beyond file_byte (0 when none is): the
    // breaks before it, each one character in the rich edit.
    const auto beyond = std::upper_bound(starts_.begin(), starts_.end(), file_byte,
                                         [](std::int64_t v, std::int32_t s) { return v < s; });
    // When no start lies beyond the byte nothing is subtracted, and the limit to the text's length
    // below settles the answer.
    if (beyond != starts_.end()) {
      p -= beyond - starts_.begin();
    }
  }
  // A byte at or past the end of the text shown (after its last break, or
  // beyond a NUL that ends it) is the end of that text.
  p = std::min(p, static_cast<std::int64_t>(text_.size()));
  // Bytes ahead of the enciphered text's first unit would come out negative and are mapped to 0.
  // In a plain UTF-16 file byte 0, part of the mark, still answers -1.
  if (encrypted) p = std::max<std::int64_t>(p, 0);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Splits like FillList but does not stop at a NUL, and leaves layout_ and windows_format
// untouched. Each round takes one line and at most one break, so two breaks in a row give an empty
// line and a final break gives none.
void TCVSourceTextFileStringList::SetText(WideView text) {
  TUnits lines(text.size());  // text may be a view of text_
  std::vector<std::uint32_t> line_starts;
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t b = i;
    while (i < text.size() && text[i] != 10 && text[i] != 13) ++i;
    if (!line_starts.empty()) lines[written++] = u'\n';
    line_starts.push_back(static_cast<std::uint32_t>(written));
    std::char_traits<char16_t>::copy(lines.data() + written, text.data() + b, i - b);
    written += i - b;
    // Testing CR before LF makes a CR LF pair one break, while LF followed by CR counts as two.
    if (i < text.size() && text[i] == 13) ++i;
    if (i < text.size() && text[i] == 10) ++i;
  }
  lines.resize(written);
  // The old array is released only here, after the last read from text.
  text_ = std::move(lines);
  line_starts_ = std::move(line_starts);
}

}  // namespace cv7
