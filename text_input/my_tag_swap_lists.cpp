/*
 * Turns a user's tag file into typed records and carries those records between lists through
 * binary swap files. The base list decodes the file, cuts it into entries and gives each one to
 * the ParseTagFileLine of the derived list, which builds a record and appends it as an item.
 * Saving and loading run through the same base class: it handles count, version and rollback,
 * while the items read and write their own bytes. Items keep a back pointer to their list for its
 * locale, so whatever moves an item must reset it. Partners are plain indexes into the same list
 * and must be shifted whenever items land behind existing ones.
 */
#include "text_input/my_tag_swap_lists.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/colours.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

// --- wildcards -----------------------------------------------------------------

WideString ConvertUserWildcards(WideView text) {
  // Replaces one character by one code, so the length and all positions stay the same. There is no
  // escape: every "#", "?", "*" and "^" in the text becomes a wildcard.
  WideString out(text);
  for (char16_t& c : out) {
    switch (c) {
      case u'#': c = kWildDigits; break;
      case u'?': c = kWildAnyChar; break;
      case u'*': c = kWildStar; break;
      case u'^': c = kWildLetter; break;
      default: break;
    }
  }
  return out;
}

// --- records -----------------------------------------------------------------------

std::array<Byte, TStoredTagRec::kFixedSize> TStoredTagRec::FixedBytes() const {
  // Shifts instead of a memory copy keep the layout little-endian and free of struct padding on
  // every host. A partner of -1 passes through uint16 and is stored as FF FF.
  std::array<Byte, kFixedSize> b{};
  auto put32 = [&b](std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<Byte>(v >> (8 * i));
  };
  b[0] = static_cast<Byte>(tag_type);
  auto p = static_cast<std::uint16_t>(partner);
  b[1] = static_cast<Byte>(p);
  b[2] = static_cast<Byte>(p >> 8);
  b[3] = isMediaTag ? 1 : 0;
  put32(4, static_cast<std::uint32_t>(foreground_colour));
  put32(8, static_cast<std::uint32_t>(background_colour));
  std::copy(added.bytes.begin(), added.bytes.end(), b.begin() + 12);
  return b;
}

void TStoredTagRec::SetFixedBytes(const Byte* b, std::size_t size) {
  // Starting from zeros lets a short record load cleanly: with the 12 bytes of version 0 the whole
  // added block stays zero, so the display-only flag reads as off.
  std::array<Byte, kFixedSize> full{};
  std::copy(b, b + std::min(size, kFixedSize), full.begin());
  auto get32 = [&full](std::size_t o) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(full[o + i]) << (8 * i);
    return v;
  };
  tag_type = static_cast<TTag_OnOffUnique>(full[0]);
  // Going through uint16 before int16 restores the sign: FF FF gives 65535 and then -1, the mark
  // for no partner.
  partner = static_cast<std::int16_t>(static_cast<std::uint16_t>(full[1] | (full[2] << 8)));
  isMediaTag = full[3] != 0;
  foreground_colour = static_cast<std::int32_t>(get32(4));
  background_colour = static_cast<std::int32_t>(get32(8));
  std::copy(full.begin() + 12, full.end(), added.bytes.begin());
}

// --- items ------------------------------------------------------------------------

void TTagStringItem::ReadFromStream(TStream& stream, std::int32_t version) {
  // The layout version decides how many fixed bytes are consumed. Reading the wrong number would
  // shift the strings that follow and every later item.
  std::size_t fixed = version == 0 ? TStoredTagRec::kFixedSizeV0 : TStoredTagRec::kFixedSize;
  std::array<Byte, TStoredTagRec::kFixedSize> raw{};
  stream.ReadBuffer(raw.data(), static_cast<std::int64_t>(fixed));
  data.SetFixedBytes(raw.data(), fixed);
  // The byte was cast to the enum unchecked, so values above 3 are stopped here. The exception
  // ends in LoadFromStream, which drops the half-read item with the others from that stream.
  if (data.tag_type > on_middle_and_off_again_tag) throw EReadError("bad tag type in a tag swap file");
  data.tag = ReadAString(stream);
  data.description = ReadAString(stream);
}

void TTagStringItem::SaveToStream(TStream& stream) const {
  // The full 84 bytes are written whatever version the list was loaded from, which is why the list
  // header never names a version below 1.
  auto raw = data.FixedBytes();
  stream.WriteBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
  WriteAString(stream, data.tag);
  WriteAString(stream, data.description);
}

std::int64_t TTagStringItem::MinStreamSize(std::int32_t version) const {
  // The 8 is the least the two strings take together, so an item needs at least 20 bytes in
  // version 0 and 92 in version 1.
  return static_cast<std::int64_t>(version == 0 ? TStoredTagRec::kFixedSizeV0 : TStoredTagRec::kFixedSize) + 8;
}

int TTagStringItem::CompareWith(const TTagListObj& other) const {
  // The cast is unchecked: other must be an item of the same class, as it is for two items of one
  // list. An item without a list compares under locale 0.
  const auto& o = static_cast<const TTagStringItem&>(other);
  return ComparePWidechar(papai ? papai->fLCID : 0, data.tag.c_str(), o.data.tag.c_str());
}

void TTranslateTagStringItem::ReadFromStream(TStream& stream, std::int32_t /*version*/) {
  // The version is ignored because this item has the same layout in both versions.
  data.short_form = static_cast<char16_t>(stream.ReadValue<std::uint16_t>());
  data.short_C1 = stream.ReadValue<std::uint16_t>();
  data.long_form = ReadAString(stream);
}

void TTranslateTagStringItem::SaveToStream(TStream& stream) const {
  stream.WriteValue<std::uint16_t>(static_cast<std::uint16_t>(data.short_form));
  stream.WriteValue<std::uint16_t>(data.short_C1);
  WriteAString(stream, data.long_form);
}

// Two 16-bit values and the smallest stored string: 2 + 2 + 4.
std::int64_t TTranslateTagStringItem::MinStreamSize(std::int32_t /*version*/) const { return 8; }

int TTranslateTagStringItem::CompareWith(const TTagListObj& other) const {
  const auto& o = static_cast<const TTranslateTagStringItem&>(other);
  return ComparePWidechar(papai ? papai->fLCID : 0, data.long_form.c_str(), o.data.long_form.c_str());
}

// --- base list -------------------------------------------------------------------

TBaseSwapList::TBaseSwapList(LCID locale, Word code_page) : fLCID(locale), fCodepage(code_page) {}

TBaseSwapList::~TBaseSwapList() = default;

void TBaseSwapList::Clear() { items_.clear(); }

TTagListObj& TBaseSwapList::Item(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return *items_[static_cast<std::size_t>(index)];
}

void TBaseSwapList::Append(std::unique_ptr<TTagListObj> item) {
  // An item taken from another list still points to that list. Without this line it would compare
  // under the wrong locale and keep a pointer that dangles once the old list is gone.
  item->papai = this;
  items_.push_back(std::move(item));
}

void TBaseSwapList::ReadItemFromStream(TStream& stream, std::int32_t index) {
  Item(index).ReadFromStream(stream, fVersion);
}

void TBaseSwapList::SaveItemToStream(TStream& stream, std::int32_t index) const {
  Item(index).SaveToStream(stream);
}

std::filesystem::path TBaseSwapList::TempFilePath() const { return PrivateTempFolder() / PathFromWide(TempFilename()); }

void TBaseSwapList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(-Count());
  // A list loaded from a version 0 file still has fVersion 0, but its items are written in the
  // full layout, so the header is raised to match.
  stream.WriteInt32(std::max(fVersion, kSwapFileVersion));
  for (std::int32_t i = 0; i < Count(); ++i) SaveItemToStream(stream, i);
}

bool TBaseSwapList::LoadFromStream(TStream& stream) {
  // Both values are kept for rollback. The early returns below happen before the list is touched;
  // once items are being appended, only the catch block restores the old state.
  const std::int32_t old_version = fVersion;
  const std::size_t old_count = items_.size();
  try {
    std::int32_t count = stream.ReadInt32();
    std::int32_t version = 0;
    if (count < 0) {
      // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow.
      if (count == INT32_MIN) return false;
      count = -count;
      version = stream.ReadInt32();
      if (version < 0 || version > kSwapFileVersion) return false;
    }
    // The blank item serves only to ask the derived class for its smallest size. A keep list
    // claiming 1000 items in version 1 must have at least 92000 bytes left, so a corrupt count
    // fails before the loop starts.
    auto probe = CreateBlank();
    if (!stream.CountFits(count, probe->MinStreamSize(version))) return false;
    // Must be set before the loop, because ReadItemFromStream passes fVersion on to each item.
    fVersion = version;
    for (std::int32_t i = 0; i < count; ++i) {
      // The blank goes in first and is then filled in place, so the index is the end of the list
      // and not i, which would overwrite items already present.
      Append(CreateBlank());
      ReadItemFromStream(stream, Count() - 1);
    }
  } catch (...) {
    LogCaughtFailure("reading a tag list");
    // Cuts off everything this stream added, including the item that failed.
    items_.resize(old_count);
    fVersion = old_version;
    return false;
  }
  // Runs only after a complete read, since partners may point forward to items that come later in
  // the stream.
  AfterItemsAppended(static_cast<std::int32_t>(old_count));
  return true;
}

bool TBaseSwapList::LoadFromTempFile() {
  std::filesystem::path path;
  try {
    // Working out the path can throw, so it has its own try block and its own log text.
    path = TempFilePath();
  } catch (...) {
    LogCaughtFailure("naming a tag list's temporary file");
    return false;
  }
  std::error_code ec;
  // A swap file that does not exist yet is an ordinary case and answers false without a log entry;
  // the error code overload keeps the test from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    TFileStream file(path, TFileStream::Mode::OpenRead);
    return LoadFromStream(file);
  } catch (...) {
    LogCaughtFailure("opening a tag list's temporary file");
    return false;
  }
}

bool TBaseSwapList::SavedToTempfile() const {
  try {
    // The content is produced inside the callback, so an exception while saving ends in the catch
    // below and is reported as false.
    return ReplaceFileWith(TempFilePath(), [this](TStream& s) {
      SaveToStream(s);
      return true;
    });
  } catch (...) {
    LogCaughtFailure("saving a tag list's temporary file");
    return false;
  }
}

void TBaseSwapList::TakeItemsFrom(TBaseSwapList& other) {
  // The old size is taken before appending, as it is the distance by which partners move: with 3
  // items here, a pair 0 and 1 from other becomes 3 and 4. The two lists must be different
  // objects, because the loop appends while it walks other's items.
  const auto first = static_cast<std::int32_t>(items_.size());
  for (auto& item : other.items_) Append(std::move(item));
  // The moved-from pointers are null now, and Item would dereference them, so they are removed at
  // once.
  other.items_.clear();
  fVersion = std::max(fVersion, other.fVersion);
  AfterItemsAppended(first);
}

void TBaseSwapList::TryToFuss(WideView line) {
  // The limit spares the user a dialog for every line when a wrong file was chosen; later lines
  // are only counted.
  if (fWrong_Format_strs < 5) {
    DialogRequest request;
    request.caption = WideString(_CVWarning);
    request.text = Format(_CVTagFormatWrong, {WideString(line), CurrentTagType});
    request.kind = TMsgDlgType::mtWarning;
    request.buttons = TMsgDlgButtons{mbOK};
    request.default_button = mbOK;
    CurrentDialogService().Show(request);
  }
  // The counter stops at INT16_MAX. Wrapping to a negative number would make the dialogs start
  // again.
  if (fWrong_Format_strs < INT16_MAX) ++fWrong_Format_strs;
}

namespace {

// The utf16 flag really means Unicode text of either encoding. In code page text 0x0B stays an
// ordinary character. A CR LF pair gives an empty entry between the two, which the caller skips.
bool IsLineBreak(char16_t c, bool utf16) {
  switch (c) {
    case 0: case 0x0A: case 0x0C: case 0x0D: return true;
    case 0x0B: case 0x2028: case 0x2029: return utf16;
    default: return false;
  }
}

}  // namespace

bool TBaseSwapList::ReadFromUserSpecifiedFile(const std::filesystem::path& name) {
  fWrong_Format_strs = 0;
  std::error_code ec;
  if (!std::filesystem::exists(name, ec) || std::filesystem::is_directory(name, ec)) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(name, bytes, kMaxTagFileBytes)) return false;
  // Too short to hold an entry worth reading, yet not an error. The test also guarantees the two
  // bytes looked at next.
  if (bytes.size() <= 1) return true;

  WideString text;
  bool utf16 = false;
  if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
    utf16 = true;
    const bool big_endian = bytes[0] == 0xFE;
    // The division drops an odd last byte: a file of 7 bytes has 2 units after its mark.
    const std::size_t units = (bytes.size() - 2) / 2;
    text.resize(units);
    for (std::size_t i = 0; i < units; ++i) {
      Byte a = bytes[2 + 2 * i], b = bytes[3 + 2 * i];
      text[i] = big_endian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    }
  } else {
    std::size_t start = 0;
    const bool utf8 = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (utf8) start = 3;
    utf16 = utf8;  // Unicode text: the Unicode line breaks apply
    std::size_t end = bytes.size();
    // A zero byte suggests that this is not a text file. On Yes only the part before it is read;
    // any other answer adds nothing but still returns true, since the file itself could be read.
    // The reported position counts from the start of the file, byte order mark included.
    auto zero = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), 0);
    if (zero != bytes.end()) {
      const auto at = static_cast<std::int32_t>(zero - bytes.begin());
      DialogRequest request;
      request.caption = WideString(_CVWarning);
      request.text = WideFromPath(name) + Format(_CVHasaHoleAtBytes, {at}) + u": " + WideString(_CVContinue);
      request.kind = TMsgDlgType::mtWarning;
      request.buttons = TMsgDlgButtons{mbYes, mbNo};
      request.default_button = mbNo;
      if (CurrentDialogService().Show(request).result != mrYes) return true;
      end = static_cast<std::size_t>(at);
    }
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
    text = utf8 ? Utf8ToUtf16(raw) : CodePageToWide(fCodepage, raw);
  }

  // Cut into entries at line breaks and commas; ";" starts a comment that
  // runs to the end of its line.
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // From i, j runs to the next separator. A comma separates even inside quotes, so a quoted
    // description cannot contain one.
    std::size_t j = i;
    while (j < n && text[j] != u',' && !IsLineBreak(text[j], utf16)) ++j;
    WideString entry = Trim(WideView(text).substr(i, j - i));
    // Only a semicolon at the start of an entry opens a comment, so the one in "&lt; #60" is kept.
    // As j may stand on a comma, it moves on to the line break: "<b>, ; old, unused" yields just
    // "<b>".
    if (!entry.empty() && entry[0] == u';') {
      while (j < n && !IsLineBreak(text[j], utf16)) ++j;
    } else if (!entry.empty()) {
      ParseTagFileLine(entry);
    }
    // Steps over the separator; at the end of the text this gives n + 1, which also ends the loop.
    i = j + 1;
  }
  return true;
}

// --- keep list ---------------------------------------------------------------------

TTagsToKeepList::TTagsToKeepList(LCID locale, Word code_page) : TBaseSwapList(locale, code_page) {
  CurrentTagType = WideString(_CVTags);
}

std::unique_ptr<TTagListObj> TTagsToKeepList::CreateBlank() { return std::make_unique<TTagStringItem>(this); }

namespace {

// Removes option from line; when a closing quote follows, the text up to it
// is removed too and answered.
std::optional<WideString> TakeQuotedOption(WideString& line, WideView option, bool* found) {
  *found = false;
  // The option includes its opening quote, so after the erase pos is the first character of the
  // value. For <b> /colour="red" the match is at 3, the line becomes <b>red", the quote is found
  // at 6, red is returned and <b> remains.
  std::size_t pos = line.find(option);
  if (pos == WideString::npos) return std::nullopt;
  *found = true;
  line.erase(pos, option.size());
  std::size_t quote = line.find(u'"', pos);
  // Without a closing quote just the option is removed; the text behind it stays in the line and
  // so becomes part of the tag.
  if (quote == WideString::npos) return std::nullopt;
  WideString value = line.substr(pos, quote - pos);
  line.erase(pos, quote - pos + 1);
  return value;
}

// Matches case exactly and removes the first occurrence only.
bool TakeFlagOption(WideString& line, WideView option) {
  std::size_t pos = line.find(option);
  if (pos == WideString::npos) return false;
  line.erase(pos, option.size());
  return true;
}

void ApplyColourValue(TStoredTagRec& rec, WideView value, const TTagStyleColours& style) {
  // Upper case lets the user write "on" in any case. "red on yellow" splits at 3 into RED and
  // YELLOW, and the 4 skips " ON ". A name that is not recognised leaves the colour set before.
  WideString upper = UpperCaseAscii(value);
  std::size_t on = upper.find(u" ON ");
  if (on != WideString::npos) {
    if (auto fg = ColourFromName(Trim(WideView(upper).substr(0, on)))) rec.foreground_colour = *fg;
    if (auto bg = ColourFromName(Trim(WideView(upper).substr(on + 4)))) rec.background_colour = *bg;
  } else {
    if (auto fg = ColourFromName(Trim(upper))) rec.foreground_colour = *fg;
    // A single name sets the text colour alone, and the background falls back to the base
    // background, not to the tag background the record started with.
    rec.background_colour = style.base_background;
  }
  // Equal colours would make the tag unreadable, so the pair is replaced by black on white.
  if (rec.foreground_colour == rec.background_colour) {
    rec.foreground_colour = 0;
    rec.background_colour = 0xFFFFFF;
  }
}

}  // namespace

void TTagsToKeepList::ParseTagFileLine(WideView text) {
  // The current style fills in the colours first, so a tag without a colour option shows in the
  // default tag colours.
  const TTagStyleColours style = GetTagStyleColours();
  TStoredTagRec rec;
  rec.foreground_colour = style.tag_text;
  rec.background_colour = style.tag_background;
  WideString line(text);
  bool found = false;
  // Both spellings are accepted; if a line has both, "color" is applied last and overrides.
  for (WideView option : {WideView(u" /colour=\""), WideView(u" /color=\"")}) {
    auto value = TakeQuotedOption(line, option, &found);
    if (value) ApplyColourValue(rec, *value, style);
  }
  if (auto description = TakeQuotedOption(line, u" /description \"", &found)) rec.description = *description;
  if (TakeFlagOption(line, u" /play media")) rec.isMediaTag = true;
  if (TakeFlagOption(line, u" /tagstring_only")) rec.added.SetTagForTagStringOnlyDisplay(true);
  // Whatever the options left behind is the tag, so they may stand in any order but must all be
  // taken out before this line. The type stays unique and the partner -1 until CheckTagPartners
  // runs.
  rec.tag = Trim(line);
  AddRecord(rec);
}

bool TTagsToKeepList::ReadFromUserSpecifiedFile(const std::filesystem::path& name) {
  bool result = TBaseSwapList::ReadFromUserSpecifiedFile(name);
  // Pairing waits until the whole file is in, because a closing tag may come long after its
  // opening one. It covers items that were in the list before as well.
  CheckTagPartners();
  return result;
}

void TTagsToKeepList::CheckTagPartners() {
  // Drops what tells the two forms apart: "<a *>" and "</a>" both give "<a>".
  auto key_of = [](const WideString& tag) {
    WideString key;
    for (char16_t c : tag)
      if (c != u' ' && c != u'*' && c != u'/') key += c;
    return key;
  };
  const std::int32_t n = Count();
  // Keys and groups are built once, so each item is compared only with items of its own key
  // instead of the whole list.
  std::vector<WideString> keys(static_cast<std::size_t>(n));
  std::unordered_map<WideString, std::vector<std::int32_t>> groups;
  for (std::int32_t i = 0; i < n; ++i) {
    keys[i] = key_of(GetRecord(i).tag);
    groups[keys[i]].push_back(i);
  }
  auto rec = [this](std::int32_t i) -> TStoredTagRec& { return static_cast<TTagStringItem&>(Item(i)).data; };
  // A slash anywhere makes an off tag. This is applied only to items sharing a key with another; a
  // tag alone in its group keeps its type.
  auto type_of = [](const TStoredTagRec& r) { return r.tag.find(u'/') == WideString::npos ? on_tag : off_tag; };
  for (std::int32_t i = 0; i < n; ++i) {
    // Looks for the first item of the opposite type. With "<b>" at 0 and "</b>" at 1, item 0
    // becomes the on tag with partner 1 and item 1 the off tag with partner 0. Two equal opening
    // tags alone get the on type but no partner.
    for (std::int32_t j : groups[keys[i]]) {
      if (j == i) continue;
      TStoredTagRec& a = rec(i);
      TStoredTagRec& b = rec(j);
      a.tag_type = type_of(a);
      b.tag_type = type_of(b);
      if (a.tag_type != b.tag_type) {
        // Partners are 16-bit indexes: items beyond their range stay unpaired.
        if (i <= INT16_MAX && j <= INT16_MAX) {
          a.partner = static_cast<std::int16_t>(j);
          b.partner = static_cast<std::int16_t>(i);
        }
        break;
      }
    }
  }
}

void TTagsToKeepList::AfterItemsAppended(std::int32_t first_new) {
  // Stored partners count from the start of their own list, so nothing needs moving when the items
  // begin at 0.
  if (first_new == 0) return;
  for (std::int32_t i = first_new; i < Count(); ++i) {
    TStoredTagRec& r = static_cast<TTagStringItem&>(Item(i)).data;
    if (r.partner < 0) continue;
    // With 10 items already present, partner 3 becomes 13. A result above 32767 does not fit the
    // 16-bit field and leaves the item unpaired.
    const std::int32_t moved = r.partner + first_new;
    r.partner = moved <= INT16_MAX ? static_cast<std::int16_t>(moved) : std::int16_t{-1};
  }
}

// Compares field by field and leaves out the added block, so unlike operator== it also matches a
// record that differs only there.
std::int32_t TTagsToKeepList::IndexOf(const TStoredTagRec& record) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TStoredTagRec& r = static_cast<const TTagStringItem&>(Item(i)).data;
    if (r.tag_type == record.tag_type && r.partner == record.partner && r.isMediaTag == record.isMediaTag &&
        r.tag == record.tag && r.description == record.description &&
        r.background_colour == record.background_colour && r.foreground_colour == record.foreground_colour)
      return i;
  }
  return -1;
}

// Returns a copy, so a change takes effect only when it is handed back through PutRecord.
TStoredTagRec TTagsToKeepList::GetRecord(std::int32_t index) const {
  if (index < 0 || index >= Count()) return TStoredTagRec{};
  return static_cast<const TTagStringItem&>(Item(index)).data;
}

void TTagsToKeepList::PutRecord(std::int32_t index, const TStoredTagRec& record) {
  if (index < 0 || index >= Count()) return;
  static_cast<TTagStringItem&>(Item(index)).data = record;
}

void TTagsToKeepList::SetTagType(std::int32_t index, TTag_OnOffUnique type) {
  if (index < 0 || index >= Count()) return;
  static_cast<TTagStringItem&>(Item(index)).data.tag_type = type;
}

// Sets one side only and does not check the partner; the caller must set the other item to match.
void TTagsToKeepList::SetPartner(std::int32_t index, std::int16_t partner) {
  if (index < 0 || index >= Count()) return;
  static_cast<TTagStringItem&>(Item(index)).data.partner = partner;
}

std::int16_t TTagsToKeepList::PartnerOf(std::int32_t index) const {
  if (index < 0 || index >= Count()) return -1;
  return static_cast<const TTagStringItem&>(Item(index)).data.partner;
}

// The partner is stored unchanged, so it must already be an index into this list; no shifting
// happens on this path.
void TTagsToKeepList::AddRecord(const TStoredTagRec& record) {
  auto item = std::make_unique<TTagStringItem>(this);
  item->data = record;
  Append(std::move(item));
}

// --- exclude list --------------------------------------------------------------------

TTagsToDeleteList::TTagsToDeleteList(LCID locale, Word code_page) : TBaseSwapList(locale, code_page) {
  CurrentTagType = WideString(_CVTags);
}

std::unique_ptr<TTagListObj> TTagsToDeleteList::CreateBlank() { return std::make_unique<TTagStringItem>(this); }

void TTagsToDeleteList::ParseTagFileLine(WideView text) {
  // Such a line has no off part to end the excluded range, so it is skipped without a warning.
  if (text.find(u'/') == WideView::npos) return;
  TStoredTagRec rec;
  // One record stands for the whole range from on part to off part, so no partner is needed and no
  // pairing follows the read.
  rec.tag_type = on_middle_and_off_again_tag;
  WideString line(text);
  bool found = false;
  if (auto description = TakeQuotedOption(line, u" /description \"", &found)) rec.description = *description;
  rec.tag = Trim(line);
  AddRecord(rec);
}

TStoredTagRec TTagsToDeleteList::GetRecord(std::int32_t index) const {
  if (index < 0 || index >= Count()) return TStoredTagRec{};
  return static_cast<const TTagStringItem&>(Item(index)).data;
}

void TTagsToDeleteList::AddRecord(const TStoredTagRec& record) {
  auto item = std::make_unique<TTagStringItem>(this);
  item->data = record;
  Append(std::move(item));
}

// --- translation list -----------------------------------------------------------------

TTagsToTranslateList::TTagsToTranslateList(LCID locale, Word code_page) : TBaseSwapList(locale, code_page) {
  CurrentTagType = WideString(_CVCharacterEntities);
}

std::unique_ptr<TTagListObj> TTagsToTranslateList::CreateBlank() {
  return std::make_unique<TTranslateTagStringItem>(this);
}

// Accepts the text only if all of it is one number. "#x3C" is read as 3 and then 3 * 16 + 12 = 60,
// which is "<".
std::optional<char16_t> ReadTagCharacterNumber(WideView text) {
  WideString t = Trim(text);
  if (t.size() < 2 || (t[0] != u'#' && t[0] != u'{')) return std::nullopt;
  const bool brace = t[0] == u'{';
  std::size_t i = 1;
  bool hex = false;
  // A dollar sign marks hexadecimal just like x. The size test above guarantees that this
  // character exists.
  if (t[i] == u'x' || t[i] == u'X' || t[i] == u'$') {
    hex = true;
    ++i;
  }
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < t.size(); ++i, ++digits) {
    char16_t c = t[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    // Tested after each digit, so the value is at most 0xFFFF before the next multiplication and
    // cannot overflow 32 bits, however many digits follow.
    if (value > 0xFFFF) return std::nullopt;
  }
  // Refuses a prefix without digits, such as "#x" or "{}".
  if (digits == 0) return std::nullopt;
  if (brace) {
    if (i >= t.size() || t[i] != u'}') return std::nullopt;
    ++i;
  } else if (i < t.size() && t[i] == u';') {
    ++i;
  }
  // Anything left over makes the text invalid, as in "#60a".
  if (i != t.size()) return std::nullopt;
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char16_t>(value);
}

void TTagsToTranslateList::ParseTagFileLine(WideView line) {
  TTranslateTagRec rec;
  // The line must not be empty, since its first character is read below; the file reader passes
  // only non-empty, trimmed entries. The first space ends the entity.
  std::size_t space = line.find(u' ');
  if (space == WideView::npos) {
    if (line.size() == 1 || line[0] == u'#' || line[0] == u'{') {
      TryToFuss(line);
      return;
    }
    rec.short_form = line[0];
  } else {
    rec.long_form = WideString(line.substr(0, space));
    WideView rest = line.substr(space + 1);
    if (rest.empty()) {
      TryToFuss(line);
      return;
    }
    // A lone "#" or "{" is the wanted character itself; only with more text behind it is it read
    // as a number. So "&lt; #60" stores "<", while a number that does not parse is reported and
    // the line dropped.
    if ((rest[0] == u'#' || rest[0] == u'{') && rest.size() > 1) {
      auto number = ReadTagCharacterNumber(rest);
      if (!number) {
        TryToFuss(line);
        return;
      }
      rec.short_form = *number;
    } else {
      // Only the first UTF-16 unit counts; further text is ignored.
      rec.short_form = rest[0];
    }
  }
  // Derived from the final character, so it has to come after every branch that sets short_form.
  rec.short_C1 = CharType1(rec.short_form);
  AddRecord(rec);
}

// The class takes part in the comparison, so the record searched for must have short_C1 filled in,
// not just its two forms.
std::int32_t TTagsToTranslateList::IndexOf(const TTranslateTagRec& record) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TTranslateTagRec& r = static_cast<const TTranslateTagStringItem&>(Item(i)).data;
    if (r.short_form == record.short_form && r.short_C1 == record.short_C1 && r.long_form == record.long_form)
      return i;
  }
  return -1;
}

TTranslateTagRec TTagsToTranslateList::GetRecord(std::int32_t index) const {
  if (index < 0 || index >= Count()) return TTranslateTagRec{};
  return static_cast<const TTranslateTagStringItem&>(Item(index)).data;
}

// Stores the record as given; short_C1 is not worked out here and must be set by the caller.
void TTagsToTranslateList::AddRecord(const TTranslateTagRec& record) {
  auto item = std::make_unique<TTranslateTagStringItem>(this);
  item->data = record;
  Append(std::move(item));
}

}  // namespace cv7
