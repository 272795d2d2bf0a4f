#include "components/richedit/my_file_stringlists.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

#include "platform/code_pages.h"
#include "platform/large_arrays.h"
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

bool EndsWithEncryptedExtension(const std::filesystem::path& file_name) {
  const WideString name = WideFromPath(file_name);
  const WideView ext(kSourceTextEncryptedExtension);
  return name.size() >= ext.size() && WideView(name).substr(name.size() - ext.size()) == ext;
}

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
    ucnv_toUnicode(conv.get(), &out, target.data() + kChunk, &source, source_limit, chunk_offsets.data(), true,
                   &status);
    const std::size_t made = static_cast<std::size_t>(out - target.data());
    const std::int64_t consumed_before = chunk_source - reinterpret_cast<const char*>(bytes.data());
    for (std::size_t k = 0; k < made; ++k) {
      text.push_back(static_cast<char16_t>(target[k]));
      // A unit made from bytes kept over from the previous call reports -1.
      const std::int64_t at = chunk_offsets[k] < 0 ? consumed_before : consumed_before + chunk_offsets[k];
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

void TCVSourceTextFileStringList::SetLanguage(LCID lcid) {
  if (lcid == fLCID) return;
  fLCID = lcid;
  fCodepage = AnsiCodePageFromLCID(lcid);
}

void TCVSourceTextFileStringList::CountShownUnits() {
  shown_units_ = lines_.empty() ? 0 : static_cast<std::int64_t>(lines_.size()) - 1;
  for (const auto& line : lines_) shown_units_ += static_cast<std::int64_t>(line.size());
}

void TCVSourceTextFileStringList::Clear() {
  shown_units_ = 0;
  lines_.clear();
  starts_.clear();
  layout_ = TLayout{};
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

bool TCVSourceTextFileStringList::LoadFromStream(TStream& stream) {
  Clear();
  const bool ok = GuardedCall("loading a source text", false, [&] {
    const std::int64_t start = stream.Position();
    Size_in_Bytes = stream.Size() - start;
    if (Size_in_Bytes < 0 || Size_in_Bytes > kMaxSourceTextBytes) return false;
    // Whole UTF-16 units, left uninitialised: the read fills them, and a
    // UTF-16 text is then read in place.
    std::vector<char16_t, TLargeArrayAllocator<char16_t, true>> buffer(static_cast<std::size_t>(Size_in_Bytes + 1) / 2);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    if (stream.Read(bytes, Size_in_Bytes) != Size_in_Bytes) return false;
    return LoadBytes(std::span<std::uint8_t>(bytes, static_cast<std::size_t>(Size_in_Bytes)));
  });
  if (!ok) Clear();
  if (fProgressProc) fProgressProc(0);
  return ok;
}

bool TCVSourceTextFileStringList::LoadBytes(std::span<std::uint8_t> bytes) {
  if (!encrypted) return DecodeAndFill(bytes, 0);
  std::size_t plain_size = 0;
  if (!StagedIsIt(bytes, plain_size)) {
    AddToLogFile(std::string_view("source text: an enciphered text could not be deciphered (no key, or not ours)"));
    return false;
  }
  const bool ok = DecodeAndFill(std::span<const std::uint8_t>(bytes.data() + kEncipheredTextOffset, plain_size),
                                static_cast<std::int64_t>(kEncipheredTextOffset));
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  return ok;
}

bool TCVSourceTextFileStringList::DecodeAndFill(std::span<const std::uint8_t> text, std::int64_t base) {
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
    layout.end = layout.base + 2 * static_cast<std::int64_t>(n);
    const bool in_place = le && std::endian::native == std::endian::little &&
                          reinterpret_cast<std::uintptr_t>(text.data()) % alignof(char16_t) == 0;
    if (in_place) {
      // The bytes were read into char16_t storage: the units are there.
      FillList(WideView(reinterpret_cast<const char16_t*>(text.data() + 2), n), std::move(layout));
      return true;
    }
    units.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t a = text[2 + 2 * k], b = text[3 + 2 * k];
      units[k] = le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    }
  } else {
    const bool utf8_signature = text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
    const std::size_t skip = utf8_signature ? 3 : 0;
    layout.base = base + static_cast<std::int64_t>(skip);
    DecodeWithOffsets(utf8_signature ? CP_UTF8 : fCodepage, text.subspan(skip), units, layout.offsets);
    const bool one_to_one = IsSingleByteCodePage(ResolveCodePage(fCodepage)) && !utf8_signature;
    if (one_to_one) {
      layout.offsets.clear();
    } else {
      for (auto& at : layout.offsets) at += layout.base;
    }
  }
  FillList(units, std::move(layout));
  return true;
}

void TCVSourceTextFileStringList::SetTextP(WideView text) {
  TLayout layout;
  layout.base = SaveUnicode ? 2 : 0;
  layout.bytes_per_unit = SaveUnicode ? 2 : 1;
  layout.end = layout.base + layout.bytes_per_unit * static_cast<std::int64_t>(text.size());
  FillList(text, std::move(layout));
  if (fProgressProc) fProgressProc(0);
}

std::int64_t TCVSourceTextFileStringList::FileOffsetOfUnit(std::size_t unit) const {
  if (layout_.offsets.empty()) return layout_.base + layout_.bytes_per_unit * static_cast<std::int64_t>(unit);
  return unit < layout_.offsets.size() ? layout_.offsets[unit] : layout_.end;
}

void TCVSourceTextFileStringList::FillList(WideView text, TLayout layout) {
  layout_ = std::move(layout);
  lines_.clear();
  starts_.clear();
  starts_.reserve(kInitialStarts);
  windows_format = false;
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t next_yield = kUnitsPerYield;
  std::int32_t last_percent = -1;
  while (i < n && text[i] != 0) {
    const std::size_t line_start = i;
    while (i < n && text[i] != 0 && text[i] != 10 && text[i] != 13) ++i;
    lines_.emplace_back(text.substr(line_start, i - line_start));
    // A group of breaks: every break after the first leaves an empty line.
    bool first = true;
    do {
      if (!first) lines_.emplace_back();
      first = false;
      if (i < n && text[i] == 13) {
        ++i;
        windows_format = true;
      }
      if (i < n && text[i] == 10) ++i;
      starts_.push_back(static_cast<std::int32_t>(FileOffsetOfUnit(i)));
    } while (i < n && (text[i] == 10 || text[i] == 13));
    if (i >= next_yield) {
      next_yield = i + kUnitsPerYield;
      MyYieldProcess();
    }
    if (fProgressProc && Size_in_Bytes > 0) {
      const auto percent = static_cast<std::int32_t>(std::int64_t{starts_.back()} * 100 / Size_in_Bytes);
      if (percent != last_percent) fProgressProc(last_percent = percent);
    }
  }
  CountShownUnits();
}

std::int64_t TCVSourceTextFileStringList::UnitOfFileOffset(std::int64_t file_byte) const {
  if (!layout_.offsets.empty()) {
    return std::lower_bound(layout_.offsets.begin(), layout_.offsets.end(), file_byte) - layout_.offsets.begin();
  }
  if (layout_.bytes_per_unit == 2) return file_byte / 2 - layout_.base / 2;
  return file_byte - layout_.base;
}

std::int32_t TCVSourceTextFileStringList::RichedCharacterPosition(std::int64_t file_byte) const {
  std::int64_t p = UnitOfFileOffset(file_byte);
  if (windows_format && file_byte >= 0) {
    // The index of the first start beyond file_byte (0 when none is): the
    // breaks before it, each one character in the rich edit.
    const auto beyond = std::upper_bound(starts_.begin(), starts_.end(), file_byte,
                                         [](std::int64_t v, std::int32_t s) { return v < s; });
    if (beyond != starts_.end()) {
      p -= beyond - starts_.begin();
    }
  }
  // A byte at or past the end of the text shown (after its last break, or
  // beyond a NUL that ends it) is the end of that text.
  p = std::min(p, shown_units_);
  if (encrypted) p = std::max<std::int64_t>(p, 0);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

WideString TCVSourceTextFileStringList::Text() const {
  std::size_t total = 0;
  for (const auto& line : lines_) total += line.size() + 1;
  WideString text;
  text.reserve(total);
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    if (k > 0) text.push_back(u'\n');
    text += lines_[k];
  }
  return text;
}

void TCVSourceTextFileStringList::SetText(WideView text) {
  lines_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t b = i;
    while (i < text.size() && text[i] != 10 && text[i] != 13) ++i;
    lines_.emplace_back(text.substr(b, i - b));
    if (i < text.size() && text[i] == 13) ++i;
    if (i < text.size() && text[i] == 10) ++i;
  }
  CountShownUnits();
}

}  // namespace cv7
