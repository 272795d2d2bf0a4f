/*
 * Turns the ".tokens" and ".types" files of a word-list index into records in memory and back,
 * with numbers stored in little-endian order. Both kinds share one header, whose signature and
 * list type are tested before its count is used. A types file is read and written whole, and its
 * offset table is checked against the records as they are parsed. Token records are instead
 * fetched by index or in blocks, and appended through a buffered writer. FillTokenChains works on
 * the stream itself, so a writer must be flushed before the chains are filled.
 */
#include "wordlist/index_files.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "list_foundation/list_file_check.h"
#include "platform/large_arrays.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/pchar_streams.h"

namespace cv7 {

namespace {

// Held as 64 bits so that sums of positions and counts are compared with the limit before they are
// narrowed to 32 bits.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Records moved at once by the buffered writer and the chain pass.
constexpr std::size_t kBlockRecords = 1 << 16;

// Shifting instead of copying memory fixes the byte order on every machine: 0x01020304 is stored
// as 04 03 02 01.
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Four bytes of FF come back as -1, the value that ends a token chain.
std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(Get32(p)); }

}  // namespace

void PutTokenRec(std::uint8_t* p, const TTokensFileRec& r) {
  Put32(p, r.word_type_number);
  Put32(p + 4, static_cast<std::uint32_t>(r.next_known_token));
  Put32(p + 8, static_cast<std::uint32_t>(r.file_number));
  Put32(p + 12, static_cast<std::uint32_t>(r.file_byte_position));
}

// The braces fill the fields in declaration order, so reordering TTokensFileRec would silently
// change which offset feeds which field.
TTokensFileRec GetTokenRec(const std::uint8_t* p) {
  return TTokensFileRec{Get32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

void PutTypeRec(std::uint8_t* p, const TIndexTypeRec& r) {
  Put32(p, static_cast<std::uint32_t>(r.first_token_place));
  Put32(p + 4, static_cast<std::uint32_t>(r.last_token_place));
  Put32(p + 8, r.word_type_num);
  Put32(p + 12, static_cast<std::uint32_t>(r.last_running_word_count));
  Put32(p + 16, static_cast<std::uint32_t>(r.n_texts));
  Put32(p + 20, static_cast<std::uint32_t>(r.freq));
  std::memcpy(p + 24, r.spare.data(), r.spare.size());
}

// The flag decides how far p is read: a version-0 record ends after 24 bytes, and reading spare
// bytes there would take in the start of the word that follows.
TIndexTypeRec GetTypeRec(const std::uint8_t* p, bool version0) {
  TIndexTypeRec r;
  r.first_token_place = GetI32(p);
  r.last_token_place = GetI32(p + 4);
  r.word_type_num = Get32(p + 8);
  r.last_running_word_count = GetI32(p + 12);
  r.n_texts = GetI32(p + 16);
  r.freq = GetI32(p + 20);
  if (version0)
    r.spare.fill(0);
  else
    std::memcpy(r.spare.data(), p + 24, r.spare.size());
  return r;
}

// The check block supplies bytes 0 to 56 and the count takes the last four, 57 to 60, which makes
// up the 61 bytes.
std::array<std::uint8_t, kIndexHeaderSize> MakeIndexHeader(std::int32_t count) {
  TCheckSignature check;
  check.SetSignature(CurrentSignature(current_tool_var));
  check.SetI32(8, 1);    // version
  check.SetI32(12, -1);  // save width
  check.SetListTypeName(list_signature32(kIndexListType));
  std::array<std::uint8_t, kIndexHeaderSize> out{};
  std::memcpy(out.data(), check.data(), 57);
  Put32(out.data() + 57, static_cast<std::uint32_t>(count));
  return out;
}

// Judges only signature and list type. Version and count are passed on untested, so a caller must
// check the count against the file's size before using it.
TIndexHeader ParseIndexHeader(std::span<const std::uint8_t, kIndexHeaderSize> bytes) {
  TIndexHeader h;
  h.signature = GetI32(bytes.data());
  h.version = GetI32(bytes.data() + 8);
  h.save_width = GetI32(bytes.data() + 12);
  h.count = GetI32(bytes.data() + 57);
  TCheckSignature check;
  std::memcpy(check.data(), bytes.data(), 57);
  h.of_this_tool = h.signature == CurrentSignature(current_tool_var) &&
                   ListTypeFromSignature32(check.ListTypeName()) == kIndexListType;
  return h;
}

// True says nothing about the count or the records behind the header; a file that passes here can
// still be refused by ReadTypesFile or TTokenFileReader::Open.
bool IndexFileHeaderValid(const std::filesystem::path& file) {
  try {
    TFileStream f(file, TFileStream::Mode::OpenRead);
    std::array<std::uint8_t, kIndexHeaderSize> bytes{};
    if (!f.TryReadBuffer(bytes.data(), kIndexHeaderSize, "index header")) return false;
    return ParseIndexHeader(bytes).of_this_tool;
  } catch (const std::exception&) {
    // A question, not a read: a file that cannot be opened is no index of
    // ours, and the caller that goes on to read it logs why it fails.
    return false;
  }
}

// ---------------------------------------------------------------------------
// ".types"
// ---------------------------------------------------------------------------

namespace {

// Returns false so that a caller can set the reason and leave in one return statement.
bool Fail(WideString& reason, WideView why) {
  reason = WideString(why);
  return false;
}

// The reason names the field and where it lies, so that a damaged file can
// be looked at byte by byte.
bool FailAt(WideString& reason, const char* field, std::int64_t offset, const std::string& why) {
  reason = Utf8ToUtf16("field \"" + std::string(field) + "\" at offset " + std::to_string(offset) + ": " + why);
  return false;
}

// A stream's recorded failure, without its name (the caller logs the file).
bool FailFromStream(WideString& reason, const TStream& stream, WideView fallback) {
  // Falls back to the caller's general wording when the stream recorded nothing, as when a reader
  // returned false without a stream error.
  const TStreamFailure& f = stream.Failure();
  if (!f.failed) return Fail(reason, fallback);
  return FailAt(reason, f.field.empty() ? "?" : f.field.c_str(), f.offset, f.what);
}

// A type must occur at least once and cannot be in more texts than it has occurrences. As first <=
// last < token_count, the last test bounds both places: with 10 tokens, places 0 to 9 pass.
bool CheckTypeRec(const TIndexTypeRec& r, std::uint32_t k, std::int64_t token_count) {
  if (r.word_type_num != k) return false;
  if (r.freq < 1 || r.n_texts < 1 || r.n_texts > r.freq) return false;
  if (r.first_token_place < 0 || r.last_token_place < r.first_token_place) return false;
  return r.last_token_place < token_count;
}

}  // namespace

bool ReadTypesFile(const std::filesystem::path& file, bool unicode, std::int64_t token_count, TIndexTypes& out,
                   WideString& reason) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, kInt32Max)) return Fail(reason, u"cannot be read");
  if (bytes.size() < static_cast<std::size_t>(kIndexHeaderSize))
    return FailAt(
        reason, "index header", 0,
        "too short: " + std::to_string(bytes.size()) + " bytes, " + std::to_string(kIndexHeaderSize) + " wanted");
  // The fixed-size span does not check the vector's length itself, so the size test above has to
  // come first.
  const TIndexHeader h = ParseIndexHeader(std::span<const std::uint8_t, kIndexHeaderSize>(bytes.data(), 61));
  if (!h.of_this_tool) return Fail(reason, u"not a word-list index of this tool");
  const std::int64_t n = h.count;
  const std::size_t size = bytes.size();
  const bool v0 = h.version == 0;
  const std::int64_t rec_size = v0 ? kTypeRecStoredV0 : kTypeRecStored;
  // Each type takes an offset, a record and at least its word's zero.
  const std::int64_t least_per_type = 4 + rec_size + (unicode ? 2 : 1);
  // Dividing the bytes after the header bounds n before any table is sized by it. A version-1
  // UTF-16 type needs at least 4 + 36 + 2 = 42 bytes, so 100 bytes after the header allow at most
  // 2 types.
  if (n < 0 || n > kMaxIndexTypes || n > (static_cast<std::int64_t>(size) - kIndexHeaderSize) / least_per_type)
    return FailAt(reason, "count of types", 57,
                  "type count out of range: " + std::to_string(n) + " in " + std::to_string(size) + " bytes");

  // Everything is gathered in a local and moved to out at the very end, so a failure leaves the
  // caller's tables as they were.
  TIndexTypes got;
  got.version = h.version;
  // Tens of thousands of types: the tables are committed in one call each.
  ReserveReadied(got.recs, static_cast<std::size_t>(n));
  ReserveReadied(got.words, static_cast<std::size_t>(n));
  got.recs.resize(static_cast<std::size_t>(n));
  got.words.resize(static_cast<std::size_t>(n));
  std::size_t pos = static_cast<std::size_t>(kIndexHeaderSize + 4 * n);
  AnsiString ansi;
  for (std::int64_t k = 0; k < n; ++k) {
    if ((k & 1023) == 0) MyYieldProcess();
    // Records follow one another in number order, so each must start where
    // the one before ended.
    const std::int64_t offset = GetI32(bytes.data() + kIndexHeaderSize + 4 * k);
    // With two UTF-16 types in version 1, the first record must start at 61 + 8 = 69. It ends at
    // 105, and a two-letter word with its zero takes 6 bytes, so the second offset must be 111.
    // Gaps, overlaps and reordered records are all refused.
    if (offset != static_cast<std::int64_t>(pos) || pos + static_cast<std::size_t>(rec_size) > size)
      return FailAt(reason, "offset table", kIndexHeaderSize + 4 * k,
                    "offset table does not match the records: " + std::to_string(offset) + " for a record at " +
                        std::to_string(pos));
    TIndexTypeRec r = GetTypeRec(bytes.data() + pos, v0);
    if (!CheckTypeRec(r, static_cast<std::uint32_t>(k), token_count))
      return FailAt(reason, "type record", static_cast<std::int64_t>(pos),
                    "type record out of range (type " + std::to_string(k) + ")");
    pos += static_cast<std::size_t>(rec_size);
    const std::span<const std::uint8_t> all(bytes);
    if (unicode) {
      // The parser has to leave pos just behind the word's zero, since the next offset is compared
      // with it.
      if (!ParseWidePchar(all, pos, got.words[static_cast<std::size_t>(k)]))
        return FailAt(reason, "word", static_cast<std::int64_t>(pos), "word cut short");
    } else {
      if (!ParseAnsiPchar(all, pos, ansi))
        return FailAt(reason, "word", static_cast<std::int64_t>(pos), "word cut short");
      got.words[static_cast<std::size_t>(k)].assign(ansi.begin(), ansi.end());
      // Where char is signed, byte 0xE9 widens to 0xFFE9; the mask brings it back to 0x00E9,
      // keeping units within 0..255.
      for (char16_t& c : got.words[static_cast<std::size_t>(k)]) c = static_cast<char16_t>(c & 0xFF);
    }
    got.recs[static_cast<std::size_t>(k)] = r;
  }
  // The tail is read where it lies, so that a failure in it gives the
  // file's own offset.
  TMemoryStream rest(std::move(bytes));
  // The vector has been moved into the stream, so bytes must not be used from here on; pos is now
  // just behind the last word, where the headings start.
  rest.SetPosition(static_cast<std::int64_t>(pos));
  // The heading list raises on a count its bytes cannot hold.
  bool tail_read = false;
  try {
    {
      // The inner block ends this scope before the one for the notes opens, so a failure is
      // reported under the right field name.
      const TStream::TFieldScope scope(rest, "headings");
      tail_read = got.headings.ReadFromStream(rest);
    }
    const TStream::TFieldScope scope(rest, "notes");
    // The notes have no stored offset and start where the headings end, so they are read only if
    // the headings were.
    tail_read = tail_read && got.notes.LoadFromStream(rest);
  } catch (const std::exception&) {
    // Records the exception on the stream, where FailFromStream looks for the field and offset.
    rest.NoteCaughtFailure();
    tail_read = false;
  }
  if (!tail_read) return FailFromStream(reason, rest, u"headings or notes cannot be read");
  out = std::move(got);
  return true;
}

// The offset table comes before the records in the file, so records and words are first collected
// in memory, where the body's length gives each offset. False may come after bytes have been
// written, so the output is then unusable. Exceptions from the stream are not caught here and
// reach the caller.
bool WriteTypesFile(TStream& stream, TIndexTypes& types, bool unicode) {
  const std::int64_t n = static_cast<std::int64_t>(types.recs.size());
  if (n > kMaxIndexTypes) return false;
  std::string body;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(4 * n));
  std::int64_t pos = kIndexHeaderSize + 4 * n;
  std::array<std::uint8_t, kTypeRecStored> rec{};
  for (std::int64_t k = 0; k < n; ++k) {
    if ((k & 1023) == 0) MyYieldProcess();
    // Tests where this record starts; the end of the file is tested after the notes are written.
    if (pos + static_cast<std::int64_t>(body.size()) > kInt32Max) return false;
    Put32(table.data() + 4 * k, static_cast<std::uint32_t>(pos + static_cast<std::int64_t>(body.size())));
    TIndexTypeRec r = types.recs[static_cast<std::size_t>(k)];
    // Marks are cleared on a copy, leaving the caller's record alone. The number is not set to k,
    // so recs must already be in number order, or ReadTypesFile will refuse the file.
    r.word_type_num = TypeRecWithoutTextMarker(r.word_type_num);
    PutTypeRec(rec.data(), r);
    body.append(reinterpret_cast<const char*>(rec.data()), rec.size());
    const WideString& w = types.words[static_cast<std::size_t>(k)];
    if (unicode) {
      AppendWidePchar(body, w);
    } else {
      std::string a(w.size(), '\0');
      // Keeps the low byte only, so words for a single-byte index must already hold units 0..255;
      // 0x0141 would be stored as 0x41.
      for (std::size_t i = 0; i < w.size(); ++i) a[i] = static_cast<char>(w[i] & 0xFF);
      AppendAnsiPchar(body, a);
    }
  }
  const auto header = MakeIndexHeader(static_cast<std::int32_t>(n));
  stream.WriteBuffer(header.data(), kIndexHeaderSize);
  stream.WriteBuffer(table.data(), static_cast<std::int64_t>(table.size()));
  stream.WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
  if (!types.headings.SaveToStream(stream)) return false;
  types.notes.SaveToStream(stream);
  // Position equals the file's length only if writing began at 0, which the stored offsets assume
  // too.
  return stream.Position() <= kInt32Max;
}

// ---------------------------------------------------------------------------
// ".tokens"
// ---------------------------------------------------------------------------

bool TTokenFileReader::Open(const std::filesystem::path& file, WideString& reason) {
  try {
    file_ = std::make_unique<TFileStream>(file, TFileStream::Mode::OpenRead);
  } catch (const std::exception& e) {
    return Fail(reason, u"cannot be opened: " + Utf8ToUtf16(e.what()));
  }
  std::array<std::uint8_t, kIndexHeaderSize> head{};
  if (!file_->TryReadBuffer(head.data(), kIndexHeaderSize, "index header"))
    return FailFromStream(reason, *file_, u"too short");
  const TIndexHeader h = ParseIndexHeader(head);
  if (!h.of_this_tool) return Fail(reason, u"not a word-list index of this tool");
  const std::int64_t size = file_->Size();
  // The header and settings take 3413 bytes, so a file of 3453 bytes has room for 40 / 16 = 2
  // tokens. Division rounds toward zero: at 3400 bytes, -13 / 16 gives 0 and a count of 0 passes,
  // leaving the short settings block to be caught by the read below.
  if (h.count < 0 || h.count > (size - kIndexHeaderSize - kIndexSettingsSize) / kTokenRecSize)
    return FailAt(reason, "count of tokens", 57,
                  "token count out of range: " + std::to_string(h.count) + " in " + std::to_string(size) + " bytes");
  // Set before the settings are read, so Count() can be non-zero after a failed Open; use the
  // reader only when Open returned true.
  count_ = h.count;
  file_->Seek(kIndexHeaderSize + kTokenRecSize * count_, SeekOrigin::Begin);
  if (!file_->TryReadBuffer(settings_.data(), kIndexSettingsSize, "index settings"))
    return FailFromStream(reason, *file_, u"settings cut short");
  return true;
}

// Costs a seek and a read per record, so runs of tokens are better fetched with ReadBlock. r is
// left alone on failure.
bool TTokenFileReader::ReadTokenRec(std::int64_t index, TTokensFileRec& r) {
  if (index < 0 || index >= count_) return false;
  MyYieldProcess();
  std::uint8_t b[kTokenRecSize];
  file_->Seek(kIndexHeaderSize + kTokenRecSize * index, SeekOrigin::Begin);
  if (!file_->TryReadBuffer(b, kTokenRecSize, "token record")) return false;
  r = GetTokenRec(b);
  return true;
}

bool TTokenFileReader::ReadSeveralTextOrderRecs(std::int64_t index, std::int32_t how_many, TTokensFileRecArray& out) {
  MyYieldProcess();
  // Clearing the whole array first keeps records of an earlier call from showing up behind a short
  // result.
  out.fill(TTokensFileRec{});
  if (index < 0 || how_many < 0 || how_many > kMaxTokensAtOnce) return false;
  // With 100 tokens, index 98 and how_many 5, n is min(5, 2) = 2: two records are filled in and
  // the result is false, so false does not mean that out is empty.
  const std::int64_t n = std::min<std::int64_t>(how_many, std::max<std::int64_t>(0, count_ - index));
  if (n > 0 && !ReadBlock(index, std::span<TTokensFileRec>(out.data(), static_cast<std::size_t>(n)))) return false;
  return n == how_many;
}

bool TTokenFileReader::ReadBlock(std::int64_t from, std::span<TTokensFileRec> out) {
  // A stored record is the four 32-bit fields of the record in order, so
  // on a little-endian machine its bytes are the record itself.
  static_assert(sizeof(TTokensFileRec) == kTokenRecSize && std::is_trivially_copyable_v<TTokensFileRec>);
  static_assert(offsetof(TTokensFileRec, word_type_number) == 0 && offsetof(TTokensFileRec, next_known_token) == 4 &&
                offsetof(TTokensFileRec, file_number) == 8 && offsetof(TTokensFileRec, file_byte_position) == 12);
  const auto n = static_cast<std::int64_t>(out.size());
  // Subtracting avoids an overflow that from + n could cause. A start beyond the count makes the
  // right side negative, so even an empty block is refused. out is not touched on this path.
  if (from < 0 || n > count_ - from) return false;
  // The stored records are read into the records' own memory (and decoded
  // there where the machine's byte order needs it): no buffer is made, and
  // zero-filled, for a block.
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  file_->Seek(kIndexHeaderSize + kTokenRecSize * from, SeekOrigin::Begin);
  if (!file_->TryReadBuffer(bytes, n * kTokenRecSize, "token records")) {
    // A read that stopped midway may have overwritten part of out, so all of it is reset.
    std::fill(out.begin(), out.end(), TTokensFileRec{});
    return false;
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::uint8_t stored[kTokenRecSize];
      std::memcpy(stored, bytes + i * kTokenRecSize, kTokenRecSize);
      out[i] = GetTokenRec(stored);
    }
  }
  return true;
}

// Writes all but the last keep bytes and moves those to the front. keep must not exceed used_,
// because the subtraction is unsigned and would wrap.
bool TTokenFileWriter::Drain(std::size_t keep) {
  if (failed_) return false;
  const std::size_t out = used_ - keep;
  if (out == 0) return true;
  try {
    stream_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(out));
  } catch (const std::exception&) {
    stream_.NoteCaughtFailure();  // the stream keeps the reason for the caller
    // Never cleared again: how much reached the stream is unknown, so later appends must not go on
    // behind a possible gap.
    failed_ = true;
    return false;
  }
  std::memmove(buffer_.data(), buffer_.data() + out, keep);
  used_ = keep;
  return true;
}

// Testing the limit here ends the mutual calls with AppendRecords: once tokens_ is below the
// limit, a single record fits and takes the buffered path there.
bool TTokenFileWriter::Append(const TTokensFileRec& r) {
  if (failed_ || tokens_ >= kInt32Max) return false;
  return AppendRecords({&r, 1});
}

bool TTokenFileWriter::AppendRecords(std::span<const TTokensFileRec> records) {
  if (failed_ || tokens_ + static_cast<std::int64_t>(records.size()) > kInt32Max) {
    // Past the count's limit: those that fit go in, as one at a time would.
    for (const TTokensFileRec& r : records)
      if (!Append(r)) return false;
    return true;
  }
  if (records.empty()) return true;
  // One slot more than a block, so a full block can be written while the newest record stays
  // behind for MakeLastEntryEOT.
  if (buffer_.empty()) buffer_.resize((kBlockRecords + 1) * kTokenRecSize);
  for (std::size_t i = 0; i < records.size();) {
    // For 70000 records on an empty buffer, the first pass stores 65537. The next writes 65536,
    // keeps one and adds the remaining 4463. Draining at this point also leaves at least one free
    // slot, so n is never 0 and the loop advances.
    if (used_ >= kBlockRecords * kTokenRecSize && !Drain(kTokenRecSize)) return false;
    const std::size_t room = (kBlockRecords + 1) * kTokenRecSize - used_;
    const std::size_t n = std::min(records.size() - i, room / kTokenRecSize);
    for (std::size_t j = 0; j < n; ++j) PutTokenRec(buffer_.data() + used_ + j * kTokenRecSize, records[i + j]);
    used_ += n * kTokenRecSize;
    i += n;
  }
  tokens_ += static_cast<std::int64_t>(records.size());
  have_last_ = true;
  return true;
}

// Buffered records are drained first to keep the file in order. Tokens() does not grow, so a
// caller that copies old tokens this way must add their number itself.
bool TTokenFileWriter::AppendRaw(std::span<const std::uint8_t> bytes) {
  if (!Drain(0)) return false;
  // The end of the file is now raw bytes, so there is no buffered record left to mark.
  have_last_ = false;
  try {
    stream_.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } catch (const std::exception&) {
    stream_.NoteCaughtFailure();  // the stream keeps the reason for the caller
    failed_ = true;
  }
  return !failed_;
}

bool TTokenFileWriter::MakeLastEntryEOT() {
  if (failed_ || !have_last_ || used_ < static_cast<std::size_t>(kTokenRecSize)) return false;
  std::uint8_t* p = buffer_.data() + used_ - kTokenRecSize;
  // Other marks are dropped: type 5 with a sentence end, 0x20000005, becomes 0x80000005.
  Put32(p, TypeRecWithoutTextMarker(Get32(p)) | kIndexMarkTextEnd);
  return true;
}

// Needed after the last append, as no destructor writes what is still buffered. Mark the text end
// before this call, since afterwards the last record is out of reach.
bool TTokenFileWriter::Flush() {
  const bool ok = Drain(0);
  have_last_ = false;
  return ok;
}

// Going backwards, the next token of a type is already known when a record is reached. For types
// 0, 1, 0 the links become 2, -1, -1. Blocks are rewritten in place, so the stream must allow
// reading and writing, and a false result can leave the later blocks linked and the earlier ones
// not.
bool FillTokenChains(TStream& stream, std::int64_t tokens, std::uint32_t types) {
  std::vector<std::int32_t> next_seen(types, -1);
  std::vector<std::uint8_t> block;
  std::int64_t end = tokens;
  try {
    while (end > 0) {
      MyYieldProcess();
      // The short block comes last, at the front of the file: 70000 tokens are handled as
      // 4464..69999, then 0..4463. next_seen carries the links across the border.
      const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kBlockRecords));
      const std::int64_t n = end - from;
      block.resize(static_cast<std::size_t>(n * kTokenRecSize));
      stream.Seek(kIndexHeaderSize + from * kTokenRecSize, SeekOrigin::Begin);
      if (!stream.TryReadBuffer(block.data(), static_cast<std::int64_t>(block.size()), "token chain block"))
        return false;
      for (std::int64_t i = n - 1; i >= 0; --i) {
        std::uint8_t* p = block.data() + i * kTokenRecSize;
        // Marks are removed for the lookup only; the stored type field keeps them, because just
        // the four bytes at p + 4 are changed.
        const std::uint32_t t = TypeRecWithoutTextMarker(Get32(p));
        if (t >= types) return false;
        Put32(p + 4, static_cast<std::uint32_t>(next_seen[t]));
        // Fits in 32 bits only while tokens is within int32, a limit that TTokenFileWriter keeps
        // but this function does not test.
        next_seen[t] = static_cast<std::int32_t>(from + i);
      }
      // The read moved the position to the block's end, so it must be set back before the block is
      // overwritten.
      stream.Seek(kIndexHeaderSize + from * kTokenRecSize, SeekOrigin::Begin);
      stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
      end = from;
    }
  } catch (const std::exception&) {
    stream.NoteCaughtFailure();
    return false;
  }
  return true;
}

}  // namespace cv7
