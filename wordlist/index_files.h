// The files of a word-list index: ".tokens" and ".types" (their layouts,
// written and read here), with ".stats" and ".markup" beside them.
//
// Common header (61 bytes) of ".tokens" and ".types":
//   0 int32 tool signature of the current tool, 4 int32 0, 8 int32 version
//   (1), 12 int32 save width (-1), 16 short string (length byte + 40 bytes)
//   the list-type name of list type 23, 57 int32 entry count.
// ".tokens": the header (count = tokens), one 16-byte record per running
//   word in corpus order (uint32 type number with boundary marks in its top
//   four bits, int32 next token of the same type or -1, int32 text number
//   from 1, int32 position in the text), then the 3352-byte settings block
//   (int32 running-word offset stored as -|x|-1, 3028 bytes text settings,
//   180 bytes association settings, 140 bytes the index's own settings).
// ".types": the header (count = types n), n int32 file positions (entry k:
//   where the record of type k starts), then per type in number order its
//   36-byte record (int32 first token, int32 last token, uint32 type number,
//   int32 running words at its latest occurrence, int32 texts, int32
//   frequency, 12 spare bytes) followed by its word, zero-terminated
//   (UTF-16 or single-byte by the index's text mode); then the column
//   headings of the index word list and the notes. Version-0 files keep
//   24-byte records (no spare bytes).
//
// Safety rules of this unit:
//  1. Every count, offset and length read is checked against the bytes the
//     file holds before anything is allocated for it.
//  2. A type record must sit where the offset table says, carry its own
//     number, and lie before the headings; a token's type number must be
//     below the type count.
//  3. Numbers that the formats keep in 32 bits are refused, not cut, when
//     they do not fit: token counts, positions and ".types" offsets beyond
//     int32, more than 0x0FFFFFFE types.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "list_foundation/headings_u.h"
#include "platform/base_types.h"
#include "platform/stream.h"
#include "suite/general/string_lists.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

inline constexpr std::int64_t kIndexHeaderSize = 61;
inline constexpr std::int64_t kTokenRecSize = 16;
inline constexpr std::int64_t kTypeRecStored = 36;
inline constexpr std::int64_t kTypeRecStoredV0 = 24;
inline constexpr std::int64_t kIndexSettingsSize = 3352;
inline constexpr std::int32_t kIndexListType = 23;

// Boundary marks in a token's type field.
inline constexpr std::uint32_t kIndexTypeMask = 0x0FFFFFFF;
inline constexpr std::uint32_t kIndexMarkPunctuation = 0x10000000;
inline constexpr std::uint32_t kIndexMarkSentenceEnd = 0x20000000;
inline constexpr std::uint32_t kIndexMarkLargerUnitEnd = 0x40000000;
inline constexpr std::uint32_t kIndexMarkTextEnd = 0x80000000;
inline constexpr std::uint32_t kMaxIndexTypes = 0x0FFFFFFE;
// The most consecutive tokens read at once (clusters, relationships).
inline constexpr std::int32_t kMaxTokensAtOnce = 102;

inline std::uint32_t TypeRecWithoutTextMarker(std::uint32_t v) { return v & kIndexTypeMask; }
inline bool HasNoTextMarker(std::uint32_t v) { return (v & ~kIndexTypeMask) == 0; }
inline bool HasTextEndMarker(std::uint32_t v) { return (v & kIndexMarkTextEnd) != 0; }
inline bool HasParagraphMarker(std::uint32_t v) { return (v & kIndexMarkLargerUnitEnd) != 0; }
inline bool HasSentenceMarker(std::uint32_t v) { return (v & kIndexMarkSentenceEnd) != 0; }
inline bool HasPunctuationMarker(std::uint32_t v) { return (v & kIndexMarkPunctuation) != 0; }

struct TTokensFileRec {
  std::uint32_t word_type_number = 0xFFFFFFFF;
  std::int32_t next_known_token = -1;
  std::int32_t file_number = -1;
  std::int32_t file_byte_position = -1;
};

struct TIndexTypeRec {
  std::int32_t first_token_place = -1;
  std::int32_t last_token_place = -1;
  std::uint32_t word_type_num = 0;
  std::int32_t last_running_word_count = 0;
  std::int32_t n_texts = 0;
  std::int32_t freq = 0;
  // Carried unchanged; 0xFF in a type made by this system.
  std::array<std::uint8_t, 12> spare{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

using TTokensFileRecArray = std::array<TTokensFileRec, kMaxTokensAtOnce>;

// --- byte forms ----------------------------------------------------------------
void PutTokenRec(std::uint8_t* p, const TTokensFileRec& r);
TTokensFileRec GetTokenRec(const std::uint8_t* p);
void PutTypeRec(std::uint8_t* p, const TIndexTypeRec& r);  // 36 bytes
// 36 bytes, or 24 for version 0 (spare bytes then 0).
TIndexTypeRec GetTypeRec(const std::uint8_t* p, bool version0);

// The header with the current tool's signature, version 1, save width -1
// and count entries.
std::array<std::uint8_t, kIndexHeaderSize> MakeIndexHeader(std::int32_t count);
struct TIndexHeader {
  std::int32_t signature = 0;
  std::int32_t version = 0;
  std::int32_t save_width = 0;
  std::int32_t count = 0;
  bool of_this_tool = false;  // the current tool's signature and list type 23
};
TIndexHeader ParseIndexHeader(std::span<const std::uint8_t, kIndexHeaderSize> bytes);
// The file starts with a header of the current tool and list type 23.
bool IndexFileHeaderValid(const std::filesystem::path& file);

// --- ".types" -------------------------------------------------------------------
// Every type of an index in number order, with its word in the index's
// text mode (single-byte words hold their bytes as units 0..255).
struct TIndexTypes {
  std::vector<TIndexTypeRec> recs;
  std::vector<WideString> words;
  TGridHeaderList headings{static_cast<Byte>(kIndexListType)};
  TMyStreamableStringlist notes;
  std::int32_t version = 1;
};

// Reads a whole ".types" file. token_count bounds the token places of the
// records. False, with reason set, when anything is missing or out of range.
bool ReadTypesFile(const std::filesystem::path& file, bool unicode, std::int64_t token_count, TIndexTypes& out,
                   WideString& reason);
// The bytes of a ".types" file; false when an offset would pass int32.
bool WriteTypesFile(TStream& stream, TIndexTypes& types, bool unicode);

// --- ".tokens" --------------------------------------------------------------------
// Random and block reads of the token records of a ".tokens" file.
class TTokenFileReader {
 public:
  // False, with reason, when the file cannot be opened, fails the header
  // check, or is shorter than its tokens and settings block.
  bool Open(const std::filesystem::path& file, WideString& reason);
  std::int64_t Count() const { return count_; }
  // Token index into r; false for an index outside 0..Count()-1 or a failed read.
  bool ReadTokenRec(std::int64_t index, TTokensFileRec& r);
  // Up to kMaxTokensAtOnce records from index; records past the end are
  // left 0xFF-filled. True when all how_many were read.
  bool ReadSeveralTextOrderRecs(std::int64_t index, std::int32_t how_many, TTokensFileRecArray& out);
  // Records [from, from + n) into out (n at most what out holds), read into
  // out's own memory: nothing else is allocated. On a failed read out is
  // left filled with default records.
  bool ReadBlock(std::int64_t from, std::span<TTokensFileRec> out);
  const TWordlistIndexSettingsRec32& Settings() const { return settings_; }
  TStream& Stream() { return *file_; }

 private:
  std::unique_ptr<TFileStream> file_;
  std::int64_t count_ = 0;
  TWordlistIndexSettingsRec32 settings_;
};

// Writes token records through a large buffer. The last record written
// stays in the buffer until the next one (or Finish), so the text-end mark
// can still be put on it without a seek.
class TTokenFileWriter {
 public:
  explicit TTokenFileWriter(TStream& stream) : stream_(stream) {}
  // False when a write failed (the stream raised or took fewer bytes).
  bool Append(const TTokensFileRec& r);
  // As Append for each record in turn.
  bool AppendRecords(std::span<const TTokensFileRec> records);
  // Writes bytes as they stand (a copied header and old tokens).
  bool AppendRaw(std::span<const std::uint8_t> bytes);
  // The last record appended gets the text-end mark alone; false when there is none.
  bool MakeLastEntryEOT();
  bool Flush();
  std::int64_t Tokens() const { return tokens_; }

 private:
  bool Drain(std::size_t keep);
  TStream& stream_;
  // Records waiting to be written: the first used_ bytes (the buffer is
  // sized once, on the first record).
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::int64_t tokens_ = 0;
  bool have_last_ = false;
  bool failed_ = false;
};

// Fills every token's next_known_token from the type numbers, walking the
// records of stream (tokens starting at kIndexHeaderSize) backwards in
// large blocks with one "next seen" per type. False on a failed read or
// write or a type number not below types.
bool FillTokenChains(TStream& stream, std::int64_t tokens, std::uint32_t types);

// Where a handler's new files are written (tests put a failing stream here).
using TIndexOutputFactory = std::function<std::unique_ptr<TStream>(const std::filesystem::path&)>;

}  // namespace cv7
