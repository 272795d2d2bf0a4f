// Markup tag lists: the tags to keep (with display colours, a description
// and media / display-only flags), the tags to exclude together with what
// lies between their on and off parts, and character entities to translate
// into single characters.
//
// The lists are filled from the user's tag file (ReadFromUserSpecifiedFile)
// and exchanged through three swap files in the private temporary folder:
// "tags_to_keep.dat", "tags_to_exclude.dat" and "entity_tags.dat".
//
// Swap file (little-endian):
//   int32  -n            the item count, negated (a positive n means the old
//                        layout without a version: version 0)
//   int32  version       present only when the count is negative; 1 is written
//   n items:
//     keep / exclude:    the fixed part of TStoredTagRec (84 bytes; 12 bytes in
//                        version 0), then tag and description as AStrings
//     translation:       uint16 short_form, uint16 short_C1, then long_form
//                        as an AString
// A count is checked against the bytes left before anything is allocated; a
// short or malformed file leaves the list as it was and answers false.
//
// Tag-file lines:
//   keep:        <b> /colour="red on yellow" /description "bold" /play media /tagstring_only
//   exclude:     <head>*</head>              (a line without "/" is ignored)
//   translation: &eacute; é      &lt; #60      &lt; #x3C      &lt; {60}
// Lines are separated by line breaks or commas; an entry starting with ";"
// comments out the rest of its line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// --- wildcards -----------------------------------------------------------
// User wildcards in tags, markers and selection patterns become control
// codes: "#" 27 (one or more digits), "?" 28 (any one character), "*" 29,
// "^" 30 (a letter). Codes 26 to 30 count as wildcard codes (26 is reserved:
// no user wildcard makes it). Codes 24 and 25 stand for the ender and starter
// of a marked ignore tag.
inline constexpr char16_t kWildDigits = 27;
inline constexpr char16_t kWildAnyChar = 28;
inline constexpr char16_t kWildStar = 29;
inline constexpr char16_t kWildLetter = 30;
inline constexpr char16_t kMarkedTagEnder = 24;
inline constexpr char16_t kMarkedTagStarter = 25;
constexpr bool IsWildcardCode(char16_t c) { return c >= 26 && c <= 30; }
WideString ConvertUserWildcards(WideView text);

// --- records ------------------------------------------------------------------
enum TTag_OnOffUnique : Byte {
  unique_tag = 0,
  on_tag = 1,
  off_tag = 2,
  on_middle_and_off_again_tag = 3,
};

// Bytes 12..83 of a stored tag: byte 0 (offset 12) the tag-string-only
// display flag, bytes 1..7 further flags, bytes 8..71 extras; carried as
// they are.
struct TAddedTagData {
  std::array<Byte, 72> bytes{};
  bool isTagForTagStringOnlyDisplay() const { return bytes[0] != 0; }
  void SetTagForTagStringOnlyDisplay(bool v) { bytes[0] = v ? 1 : 0; }
  friend bool operator==(const TAddedTagData&, const TAddedTagData&) = default;
};

struct TStoredTagRec {
  static constexpr std::size_t kFixedSize = 84;    // written raw to swap files
  static constexpr std::size_t kFixedSizeV0 = 12;  // version 0 swap files

  TTag_OnOffUnique tag_type = unique_tag;  // offset 0
  std::int16_t partner = -1;               // offset 1, index in the same list
  bool isMediaTag = false;                 // offset 3
  std::int32_t foreground_colour = 0;      // offset 4
  std::int32_t background_colour = 0;      // offset 8
  TAddedTagData added;                     // offset 12
  WideString tag;
  WideString description;

  // The fixed part as bytes / from bytes (size kFixedSize or kFixedSizeV0;
  // bytes beyond size stay zero).
  std::array<Byte, kFixedSize> FixedBytes() const;
  void SetFixedBytes(const Byte* bytes, std::size_t size);
  friend bool operator==(const TStoredTagRec&, const TStoredTagRec&) = default;
};

struct TTranslateTagRec {
  char16_t short_form = 0;  // the character the entity stands for
  Word short_C1 = 0;        // its CT_CTYPE1 class
  WideString long_form;     // the entity as it stands in texts
  friend bool operator==(const TTranslateTagRec&, const TTranslateTagRec&) = default;
};

// --- items -------------------------------------------------------------------
class TBaseSwapList;

class TTagListObj {
 public:
  explicit TTagListObj(TBaseSwapList* list) : papai(list) {}
  virtual ~TTagListObj() = default;
  TBaseSwapList* papai;
  // Reads / writes the item in the given swap-file layout version. Reads
  // raise EReadError on a short or malformed stream.
  virtual void ReadFromStream(TStream& stream, std::int32_t version) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // The fewest bytes one item can take in a stream of that version.
  virtual std::int64_t MinStreamSize(std::int32_t version) const = 0;
  // Locale comparison of the item's text with another item's (-1, 0, 1).
  virtual int CompareWith(const TTagListObj& other) const = 0;
};

class TTagStringItem : public TTagListObj {
 public:
  using TTagListObj::TTagListObj;
  TStoredTagRec data;
  void ReadFromStream(TStream& stream, std::int32_t version) override;
  void SaveToStream(TStream& stream) const override;
  std::int64_t MinStreamSize(std::int32_t version) const override;
  int CompareWith(const TTagListObj& other) const override;
};

class TTranslateTagStringItem : public TTagListObj {
 public:
  using TTagListObj::TTagListObj;
  TTranslateTagRec data;
  void ReadFromStream(TStream& stream, std::int32_t version) override;
  void SaveToStream(TStream& stream) const override;
  std::int64_t MinStreamSize(std::int32_t version) const override;
  int CompareWith(const TTagListObj& other) const override;
};

// --- lists -------------------------------------------------------------------
class TBaseSwapList {
 public:
  static constexpr std::int32_t kSwapFileVersion = 1;
  // Tag files larger than this are refused.
  static constexpr std::int64_t kMaxTagFileBytes = 64ll * 1024 * 1024;

  TBaseSwapList(LCID locale, Word code_page);
  virtual ~TBaseSwapList();
  TBaseSwapList(const TBaseSwapList&) = delete;
  TBaseSwapList& operator=(const TBaseSwapList&) = delete;

  std::int32_t fVersion = 0;
  LCID fLCID;
  std::int16_t fWrong_Format_strs = 0;  // malformed lines of the last tag file
  Word fCodepage;
  WideString CurrentTagType;            // names the list in warnings

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  virtual void Clear();
  // Index errors are assertions.
  TTagListObj& Item(std::int32_t index) const;

  // Handles one trimmed, non-comment entry of a tag file.
  virtual void ParseTagFileLine(WideView line) = 0;
  virtual std::unique_ptr<TTagListObj> CreateBlank() = 0;
  virtual void ReadItemFromStream(TStream& stream, std::int32_t index);
  virtual void SaveItemToStream(TStream& stream, std::int32_t index) const;
  // The swap file's name (no folder).
  virtual WideString TempFilename() const = 0;
  // Reads the user's tag file, adding its entries. False only when the file
  // does not exist or cannot be read (too large, unreadable).
  virtual bool ReadFromUserSpecifiedFile(const std::filesystem::path& name);

  // The swap file in the private temporary folder.
  std::filesystem::path TempFilePath() const;
  // Appends the items of the swap file (partners are moved by the number of
  // items already present). False when the file is missing or malformed;
  // the list is then unchanged.
  bool LoadFromTempFile();
  // Replaces the swap file safely. False when it could not be written.
  bool SavedToTempfile() const;
  // The same on any stream.
  bool LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  // Moves every item of other to the end of this list (other is left empty).
  void TakeItemsFrom(TBaseSwapList& other);

 protected:
  // Shows the malformed-line warning for the first five malformed lines of
  // a file and counts every one.
  void TryToFuss(WideView line);
  // Called after items were appended from a stream, with the index of the
  // first new item (partner indexes are moved there).
  virtual void AfterItemsAppended(std::int32_t first_new) { (void)first_new; }
  void Append(std::unique_ptr<TTagListObj> item);

  std::vector<std::unique_ptr<TTagListObj>> items_;
};

class TTagsToKeepList : public TBaseSwapList {
 public:
  TTagsToKeepList(LCID locale, Word code_page);

  void ParseTagFileLine(WideView line) override;
  std::unique_ptr<TTagListObj> CreateBlank() override;
  WideString TempFilename() const override { return u"tags_to_keep.dat"; }
  bool ReadFromUserSpecifiedFile(const std::filesystem::path& name) override;

  // A tag and its closing form (the same text once spaces, "*" and "/" are
  // removed) become an on/off pair that name each other as partners.
  void CheckTagPartners();

  // First item equal to record in type, partner, media flag, tag,
  // description and both colours; -1 when none.
  std::int32_t IndexOf(const TStoredTagRec& record) const;
  // The record at index; outside the list a blank record (unique, no
  // partner).
  TStoredTagRec GetRecord(std::int32_t index) const;
  // Stores a record at index; ignored outside the list.
  void PutRecord(std::int32_t index, const TStoredTagRec& record);
  void SetTagType(std::int32_t index, TTag_OnOffUnique type);
  void SetPartner(std::int32_t index, std::int16_t partner);
  // The partner of the item at index; -1 outside the list.
  std::int16_t PartnerOf(std::int32_t index) const;
  void AddRecord(const TStoredTagRec& record);

 protected:
  void AfterItemsAppended(std::int32_t first_new) override;
};

class TTagsToDeleteList : public TBaseSwapList {
 public:
  TTagsToDeleteList(LCID locale, Word code_page);

  void ParseTagFileLine(WideView line) override;
  std::unique_ptr<TTagListObj> CreateBlank() override;
  WideString TempFilename() const override { return u"tags_to_exclude.dat"; }
  TStoredTagRec GetRecord(std::int32_t index) const;
  void AddRecord(const TStoredTagRec& record);
};

class TTagsToTranslateList : public TBaseSwapList {
 public:
  TTagsToTranslateList(LCID locale, Word code_page);

  void ParseTagFileLine(WideView line) override;
  std::unique_ptr<TTagListObj> CreateBlank() override;
  WideString TempFilename() const override { return u"entity_tags.dat"; }

  // First item with the same short form, class and long form; -1 when none.
  std::int32_t IndexOf(const TTranslateTagRec& record) const;
  TTranslateTagRec GetRecord(std::int32_t index) const;
  void AddRecord(const TTranslateTagRec& record);
};

// Reads a character number written "#60", "#x3C", "{60}" or "{x3C}" (an
// optional ";" after "#" forms). Nothing when it does not read or the
// number is not a single UTF-16 character above 0 outside the surrogates.
std::optional<char16_t> ReadTagCharacterNumber(WideView text);

}  // namespace cv7
