/*
 * Builds, extends, opens and re-saves a word-list index kept as sibling files under one base name.
 * LoadedTheFiles has to come first: it loads the old index, starts a temporary token file, or
 * both. For each text the caller then sets the running-word start, hands over tokens and marks the
 * last one. Tokens become type numbers through two lookup tables, update the counts in types_ and
 * go to writer_ as fixed-size records. ProcessAfterWordHandling completes the temporary files and
 * renames them over the old ones. After a failure, fOk or failed_ makes later build calls answer
 * false.
 */
#include "wordlist/index_handler.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "suite/general/index_backup.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/useful_classes.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/moving_window.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

// Held as 64 bits so that sums of offsets and counts can be compared with the 32-bit limit before
// they are narrowed; in 32 bits the sum itself would overflow first.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr char16_t kTempSuffix[] = u".cv7new";
constexpr char16_t kOneOfTwoFilesFaulty[] = u"One of the two index files (%s, %s) was not found or is faulty.";
constexpr char16_t kIndexFileFaulty[] = u"%s is not a word-list index that can be added to.";
constexpr char16_t kTextsAddedNote[] = u"Texts were added to this index.";
// LoadSettingsFrom allows a span one below this, since a base word and 101 neighbours make 102
// records.
constexpr std::int32_t kMaxClusterRecords = 102;

std::unique_ptr<TStream> CreateFileOutput(const fs::path& path) {
  return std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
}

// Flush comes before Sync so that bytes still buffered in the stream are part of what is synced.
// Streams that are not files, such as those of another output factory, have nothing to sync and
// count as done.
bool SyncIfFile(TStream& s) {
  if (auto* f = dynamic_cast<TFileStream*>(&s)) return f->Flush() && f->Sync();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TConcordJumpToList
// ---------------------------------------------------------------------------

const TConcordJumpTo& TConcordJumpToList::Items(std::int32_t index) const {
  // A negative or too large index goes to IndexOutOfRange before the cast to size_t, which would
  // turn -1 into a huge subscript.
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

// Each number is searched for in the result so far, which keeps first-met order: files 3, 1, 3, 2
// give 3, 1, 2. The cost grows with entries times distinct files.
std::vector<std::int32_t> TConcordJumpToList::Filenumbers() const {
  std::vector<std::int32_t> out;
  for (const TConcordJumpTo& j : items_)
    if (std::find(out.begin(), out.end(), j.file_number) == out.end()) out.push_back(j.file_number);
  return out;
}

// The layout has to match ReadFromStream: a 4-byte count and 8 bytes an entry, so three entries
// take 28 bytes.
void TConcordJumpToList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(Count());
  for (const TConcordJumpTo& j : items_) {
    stream.WriteInt32(j.file_number);
    stream.WriteValue<std::uint32_t>(j.byte_position);
  }
}

bool TConcordJumpToList::ReadFromStream(TStream& stream) {
  std::int32_t n = 0;
  // The count is tested against what the stream can hold at 8 bytes a record before the vector is
  // sized, so a damaged count cannot ask for a huge allocation.
  if (!stream.TryReadBuffer(&n, 4, "count of jump positions") || n < 0 ||
      !stream.CountFits(n, 8, "count of jump positions"))
    return false;
  // Records are read into a separate vector and moved over at the end; a stream that breaks off
  // halfway leaves items_ as it was.
  std::vector<TConcordJumpTo> got(static_cast<std::size_t>(n));
  try {
    for (TConcordJumpTo& j : got) {
      j.file_number = stream.ReadInt32();
      j.byte_position = stream.ReadValue<std::uint32_t>();
    }
  } catch (const std::exception&) {
    stream.NoteCaughtFailure();
    return false;
  }
  items_ = std::move(got);
  return true;
}

// ---------------------------------------------------------------------------
// Creating and names
// ---------------------------------------------------------------------------

TIndexHandler::TIndexHandler(TCVStatsList* stats, WideView filename, Byte mode, const textsett_rec32& text_settings)
    : fStats(stats), fIndexMode(mode), text_settings_(text_settings), output_factory_(CreateFileOutput) {
  // The base name is set first because fOk, below, depends on it: an empty name leaves the handler
  // unusable and LoadedTheFiles answers false.
  SetFileNameOfIndex(filename);
  GetWordlistIndexSettings(IndexSettings);
  // The shared stop level is left alone: a stop asked for as the run begins
  // must still end it (the exports reset the level once, on entry).
  IndexSettings.SetLatestTextStart(0);
  SetUnicode(false);
  // Has to follow SetUnicode, which sets this mark to true; in the other order the handler would
  // start out with its text mode already marked as set.
  IndexSettings.SetTextModeSet(false);
  fOk = !fFilename.empty();
}

TIndexHandler::~TIndexHandler() {
  // The writer refers to the stream in tokens_out_, so it goes first, and both are closed before
  // RemoveTemps because an open file may refuse to be removed. After a successful save the
  // temporary files have been renamed, so nothing is left to remove.
  writer_.reset();
  tokens_out_.reset();
  RemoveTemps();
}

void TIndexHandler::SetFileNameOfIndex(WideView name) { fFilename = IndexBaseName(name); }

fs::path TIndexHandler::FileOf(WideView ext) const { return IndexFilePath(fFilename, ext); }

// The suffix follows the full name, so "list.tokens" becomes "list.tokens.cv7new" in the same
// folder. That keeps the later rename within one volume. The name is derived from fFilename at
// each call, so it changes when fFilename does.
fs::path TIndexHandler::TempOf(WideView ext) const {
  fs::path p = FileOf(ext);
  p += PathFromWide(kTempSuffix);
  return p;
}

// Errors are dropped, since a temporary file that was not made is the ordinary case. The
// empty-name test keeps bare extensions from being taken for file names.
void TIndexHandler::RemoveTemps() {
  if (fFilename.empty()) return;
  for (const char16_t* ext : kIndexExtensions) {
    std::error_code ec;
    fs::remove(TempOf(ext), ec);
  }
}

void TIndexHandler::Warn(WideView text) const {
  AddToLogFile(text, true);
  DialogRequest request;
  request.kind = TMsgDlgType::mtWarning;
  request.text = WideString(text);
  CurrentDialogService().Show(request);
}

void TIndexHandler::SetUnicode(bool value) {
  // The settings record and unicode_ are changed together here; KeyOf and the word conversions
  // read unicode_, while the saved settings carry the record's value.
  IndexSettings.SetTextModeSet(true);
  IndexSettings.SetIsUnicode(value);
  unicode_ = value;
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

bool TIndexHandler::LoadedTheFiles() {
  if (!fOk) return false;
  return GuardedCall("LoadedTheFiles", false, [&] {
    // Mode 0 also goes through BeginAdd unless replacing was asked for, so an existing index is
    // extended rather than dropped. BeginAdd then sets fIndexMode to new or add according to what
    // it finds on disk.
    const bool r = fIndexMode >= ifom_read_only ? OpenReadOnly() : (replace_existing_ ? BeginNew() : BeginAdd());
    if (!r) fOk = false;
    return r;
  });
}

// Takes over the settings stored in an index. The range checks come before any member is changed,
// so refused settings leave the handler's own in place.
bool TIndexHandler::LoadSettingsFrom(const TWordlistIndexSettingsRec32& stored) {
  const TMutual_info_settings32 assoc = stored.Association();
  const std::int32_t lo = stored.MinClusterSize();
  const std::int32_t hi = stored.MaxClusterSize();
  if (lo < 1 || hi < lo || hi > kMaxClusterRecords || assoc.Span() > kMaxClusterRecords - 1) {
    AddToLogFile(u"word-list index: cluster sizes or span out of range in " + WideFromPath(FileOf(u".tokens")));
    return false;
  }
  IndexSettings = stored;
  const std::int32_t v = stored.RunningWordOffset();
  // A negative stored value encodes the offset as -offset - 1, which lets zero be told from a
  // plain value: -1 means 0 and -101 means 100. Zero or more is taken as it stands.
  // WriteTokensTemp writes the negative form.
  running_offset_ = v < 0 ? -static_cast<std::int64_t>(v) - 1 : v;
  textsett_rec32 ts = stored.TextSettings();
  // Stored text settings without a language name cannot choose a collation, so the holder's are
  // used, with a text limit of zero or less raised to the largest 32-bit value.
  if (ts.LanguageName().empty()) {
    ts = text_settings_;
    if (ts.MaxTexts() <= 0) ts.SetMaxTexts(2147483647);
  }
  text_settings_ = ts;
  // A stored minimum of zero or less is replaced by the current setting, itself held to at least
  // 1, so a type with frequency 0 is not shown.
  if (IndexSettings.MinFrequency() <= 0) {
    TWordlistIndexSettingsRec32 current;
    GetWordlistIndexSettings(current);
    IndexSettings.SetMinFrequency(std::max(1, current.MinFrequency()));
  }
  unicode_ = IndexSettings.IsUnicode();
  return true;
}

// Missing files are accepted and unreadable ones are not. Without a ".stats" file the ".markup"
// file is not looked at either.
bool TIndexHandler::LoadStatsAndMarkup() {
  if (fStats == nullptr) return true;
  const fs::path stats = FileOf(u".stats");
  std::error_code ec;
  if (!fs::exists(stats, ec)) return true;
  if (!fStats->ReadFromFile(WideFromPath(stats))) return false;
  const fs::path markup = FileOf(u".markup");
  if (fs::exists(markup, ec) && !MarkupSectionStarts.ReadFromFile(markup)) return false;
  return true;
}

bool TIndexHandler::OpenReadOnly() {
  const fs::path tokens = FileOf(u".tokens");
  const fs::path types = FileOf(u".types");
  const bool types_valid = IndexFileHeaderValid(types);
  const bool tokens_valid = IndexFileHeaderValid(tokens);
  // Exactly one valid file means a damaged pair and is worth a warning. When neither is valid the
  // answer is a quiet false.
  if (types_valid != tokens_valid) {
    Warn(Format(kOneOfTwoFilesFaulty, {WideFromPath(types), WideFromPath(tokens)}));
    return false;
  }
  if (!types_valid) return false;
  WideString reason;
  // Settings are loaded before the types file is read because they set unicode_, which tells
  // ReadTypesFile how the words are stored.
  if (!reader_.Open(tokens, reason) || !LoadSettingsFrom(reader_.Settings())) {
    AddToLogFile(WideFromPath(tokens) + u": " + reason);
    return false;
  }
  if (!ReadTypesFile(types, unicode_, reader_.Count(), types_, reason)) {
    AddToLogFile(WideFromPath(types) + u": " + reason);
    return false;
  }
  if (!LoadStatsAndMarkup()) return false;
  // With 1000 tokens of which 40 are uncounted the total is 960. The clamp gives 0 if the stored
  // uncounted number exceeds the token count, where the unsigned cast would otherwise give a huge
  // total.
  const std::int64_t counted = reader_.Count() - IndexSettings.UncountedTokens();
  TotalTokensInIndex = static_cast<std::uint32_t>(std::clamp<std::int64_t>(counted, 0, kInt32Max));
  least_frequent_entry_showing = 2147483647;
  // Finds the lowest frequency among the types that reach the minimum: for frequencies 1, 3 and 7
  // and a minimum of 2 it is 3. If no type qualifies the value stays at 2147483647.
  for (const TIndexTypeRec& r : types_.recs)
    if (r.freq >= IndexSettings.MinFrequency())
      least_frequent_entry_showing = std::min(least_frequent_entry_showing, r.freq);
  return true;
}

bool TIndexHandler::ShowsType(std::int32_t k) const {
  return k >= 0 && k < TypeCount() && types_.recs[static_cast<std::size_t>(k)].freq >= IndexSettings.MinFrequency();
}

// The header goes in with a count of 0 to hold its place, so that records start at their final
// position. WriteTokensTemp overwrites it once the real count is known.
bool TIndexHandler::OpenTempTokens() {
  tokens_out_ = output_factory_(TempOf(u".tokens"));
  writer_ = std::make_unique<TTokenFileWriter>(*tokens_out_);
  const auto header = MakeIndexHeader(0);
  return writer_->AppendRaw(header);
}

bool TIndexHandler::BeginNew() {
  running_offset_ = 0;
  text_offset_ = 0;
  old_tokens_ = 0;
  types_ = TIndexTypes{};
  types_.headings.LoadStandardSet(kIndexListType);
  exact_.Clear();
  by_key_.Clear();
  MarkupSectionStarts.Clear();
  return OpenTempTokens();
}

bool TIndexHandler::BeginAdd() {
  const fs::path tokens = FileOf(u".tokens");
  const fs::path types = FileOf(u".types");
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as present
  // and the name is not treated as free for a new index.
  const bool tokens_there = fs::exists(fs::symlink_status(tokens, ec));
  const bool types_there = fs::exists(fs::symlink_status(types, ec));
  if (!tokens_there && !types_there) {
    fIndexMode = ifom_new;
    return BeginNew();
  }
  const bool types_valid = types_there && IndexFileHeaderValid(types);
  const bool tokens_valid = tokens_there && IndexFileHeaderValid(tokens);
  if (types_valid != tokens_valid) {
    Warn(Format(kOneOfTwoFilesFaulty, {WideFromPath(types), WideFromPath(tokens)}));
    return false;
  }
  if (!types_valid) {
    Warn(Format(kIndexFileFaulty, {WideFromPath(tokens)}));
    return false;
  }
  fIndexMode = ifom_add;
  WideString reason;
  if (!reader_.Open(tokens, reason) || !LoadSettingsFrom(reader_.Settings()) ||
      !ReadTypesFile(types, unicode_, reader_.Count(), types_, reason)) {
    AddToLogFile(WideFromPath(tokens) + u": " + reason);
    return false;
  }
  if (!LoadStatsAndMarkup()) return false;
  // Continues from the larger of the stored offset and the furthest running-word count of any
  // type: a stored 9800 with a type last met at 10000 gives 10000. A lower start would let new
  // texts overlap the old counts.
  for (const TIndexTypeRec& r : types_.recs)
    running_offset_ = std::max<std::int64_t>(running_offset_, r.last_running_word_count);
  // The tables must hold the old words before the first new token arrives, or known words would be
  // given second type numbers.
  IndexWords();
  return OpenTempTokens() && CopyOldTokens();
}

// The old token records go to the new file as they stand; their text
// numbers and types are checked on the way.
bool TIndexHandler::CopyOldTokens() {
  old_tokens_ = reader_.Count();
  // Blocks of 65536 records bound the memory used: 150000 old tokens are read as 65536, 65536 and
  // 18928.
  std::vector<TTokensFileRec> block(1 << 16);
  std::vector<std::uint8_t> bytes;
  const auto types = static_cast<std::uint32_t>(TypeCount());
  for (std::int64_t from = 0; from < old_tokens_;) {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), old_tokens_ - from);
    if (!reader_.ReadBlock(from, std::span<TTokensFileRec>(block.data(), static_cast<std::size_t>(n)))) return false;
    bytes.resize(static_cast<std::size_t>(n * kTokenRecSize));
    for (std::int64_t i = 0; i < n; ++i) {
      const TTokensFileRec& r = block[static_cast<std::size_t>(i)];
      // The text marker is taken off before the type number is compared with the type count. A
      // record pointing past the types, or with a text number below 1, ends the add, since its
      // chain could not be followed correctly later.
      if (TypeRecWithoutTextMarker(r.word_type_number) >= types || r.file_number < 1) return false;
      // The largest old text number becomes the offset for new ones, so if the old texts end at
      // 12, the run's text 1 is stored as 13.
      text_offset_ = std::max(text_offset_, r.file_number);
      PutTokenRec(bytes.data() + i * kTokenRecSize, r);
    }
    if (!writer_->AppendRaw(bytes)) return false;
    from += n;
  }
  return true;
}

// Rebuilds both tables from types_.words, where a word's position is its type number. Needed
// whenever the words or unicode_ change, because the keys depend on both.
void TIndexHandler::IndexWords() {
  exact_.Clear();
  by_key_.Clear();
  for (std::size_t k = 0; k < types_.words.size(); ++k) {
    exact_.Add(types_.words[k], static_cast<std::uint32_t>(k));
    by_key_.Add(KeyOf(types_.words[k]), static_cast<std::uint32_t>(k));
  }
}

// In a single-byte index each char16_t of a word holds one code-page byte, so 0x00E9 goes to the
// collator as byte 0xE9 together with the code page. Keys from the two branches belong to
// different forms of the words and should not be mixed in one table.
std::string TIndexHandler::KeyOf(WideView w) const {
  const LCID lcid = text_settings_.LocaleId();
  if (unicode_) return CollationKey(lcid, w);
  std::string bytes(w.size(), '\0');
  for (std::size_t i = 0; i < w.size(); ++i) bytes[i] = static_cast<char>(w[i] & 0xFF);
  return CollationKey(lcid, text_settings_.CodePage(), bytes);
}

void TIndexHandler::ConvertToUnicode(std::uint16_t code_page) {
  if (unicode_) return;
  for (WideString& w : types_.words) {
    std::string bytes(w.size(), '\0');
    for (std::size_t i = 0; i < w.size(); ++i) bytes[i] = static_cast<char>(w[i] & 0xFF);
    w = CodePageToWide(code_page, bytes);
  }
  // SetUnicode has to come before IndexWords: KeyOf picks its branch by unicode_ and would
  // otherwise cut the new UTF-16 units down to their low bytes.
  SetUnicode(true);
  IndexWords();
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

bool TIndexHandler::ReadyToStartComputing() { return fOk && writer_ != nullptr && !failed_; }

// To be called before a text's tokens, because CountToken uses this start to tell whether a type
// was already met in the text. With an offset of 10000 and n = 250 the start is 10250. The full
// value is kept in 64 bits and only the settings copy is capped.
void TIndexHandler::SetRunningWordsAtFileStart(std::int32_t n) {
  MyYieldProcess();
  run_ws_atFileStart = running_offset_ + n;
  IndexSettings.SetLatestTextStart(static_cast<std::int32_t>(std::min(run_ws_atFileStart, kInt32Max)));
}

inline TTokensFileRec TIndexHandler::CountToken(std::uint32_t type, std::int64_t token_index, std::int64_t running,
                                                std::int64_t text, std::uint32_t flags, std::int64_t byte_position) {
  TIndexTypeRec& r = types_.recs[type];
  if (r.freq > 0) {
    // A last occurrence at or before the text's start means this is the type's first in the text.
    // With a start of 500, a type last met at 480 gains a text; once it is met at 510, another
    // occurrence at 530 adds none. The test must precede the update below. A new type skips this
    // block, since its record was already filled in for this token.
    if (r.last_running_word_count <= run_ws_atFileStart) ++r.n_texts;
    r.last_token_place = static_cast<std::int32_t>(token_index);
    r.last_running_word_count = static_cast<std::int32_t>(running);
  }
  ++r.freq;
  TTokensFileRec t;
  // The three boundary flags sit in bits 28 to 30 above the type number: type 12 with flags 5
  // gives 0x5000000C.
  t.word_type_number = type | ((flags & 7) << 28);
  // A placeholder: the link to the type's next token is not known yet and is filled in by
  // FillTokenChains when the index is saved.
  t.next_known_token = -1;
  t.file_number = static_cast<std::int32_t>(text);
  t.file_byte_position = static_cast<std::int32_t>(byte_position);
  return t;
}

bool TIndexHandler::HandleAWord(std::int32_t& valid_type_token_ratio_types, const TIndexTokenArgs& token) {
  std::uint32_t type = kNoType;
  return HandleATokenOfType(type, valid_type_token_ratio_types, token);
}

// Finds or creates the token's type, counts it and appends its record. The exact form is tried
// first because it needs no collation key; a form new to that table is looked up by key, and if
// the key is known the form joins the existing type. Only a new key makes a new type and raises
// valid_type_token_ratio_types.
bool TIndexHandler::HandleATokenOfType(std::uint32_t& known_type, std::int32_t& valid_type_token_ratio_types,
                                       const TIndexTokenArgs& token) {
  if (!fOk || failed_ || writer_ == nullptr) return false;
  // Old tokens come first in the file, so with 500 of them and two new ones written, the next
  // token has index 502.
  const std::int64_t token_index = old_tokens_ + writer_->Tokens();
  const std::int64_t running = running_offset_ + token.running_words;
  const std::int64_t text = std::int64_t{text_offset_} + token.text_number;
  // Tested before any count changes. The index is refused already at the limit itself, so the last
  // one accepted is 2147483646, which makes 2147483647 tokens, the most WriteTokensTemp will save.
  if (token.byte_position < 0 || token.byte_position > kInt32Max || token_index >= kInt32Max || running > kInt32Max ||
      text > kInt32Max) {
    AddToLogFile("word-list index: a count or position passes 32 bits; the index is not made", true);
    failed_ = true;
    return false;
  }
  const WideView w = token.text;
  std::uint32_t type = known_type != kNoType ? known_type : exact_.Find(w);
  if (type == TWordNumberTable::kNone) {
    const std::string key = KeyOf(w);
    type = by_key_.Find(key);
    if (type == TKeyNumberTable::kNone) {
      if (types_.recs.size() >= kMaxIndexTypes) {
        failed_ = true;
        return false;
      }
      // The number is the position the record and the word are about to take. recs and words must
      // grow together, as both are indexed by type number.
      type = static_cast<std::uint32_t>(types_.recs.size());
      TIndexTypeRec r;
      r.first_token_place = static_cast<std::int32_t>(token_index);
      r.last_token_place = r.first_token_place;
      r.word_type_num = type;
      r.last_running_word_count = static_cast<std::int32_t>(running);
      r.n_texts = 1;
      r.freq = 0;  // counted below
      types_.recs.push_back(r);
      types_.words.emplace_back(w);
      by_key_.Add(key, type);
      ++valid_type_token_ratio_types;
    }
    // Remembers this spelling even when its type already existed, so its next occurrence is found
    // without making a key.
    exact_.Add(w, type);
  }
  known_type = type;
  const TTokensFileRec t = CountToken(type, token_index, running, text,
                                      static_cast<std::uint32_t>(token.boundary_flags), token.byte_position);
  if (!writer_->Append(t)) {
    failed_ = true;
    return false;
  }
  return true;
}

// A fast way for the tokens of one text: once a form's type is known, its tokens need no word
// lookup. CountToken raises the counts before a block is written, so after a failed write the
// counts no longer match the file; failed_ then keeps the index from being saved.
bool TIndexHandler::HandleTokensOfForms(std::span<const TIndexTokenRec> tokens, const TWordNumberTable& forms,
                                        std::span<std::uint32_t> form_types, std::int32_t text_number,
                                        std::int32_t running_before, std::int32_t& valid_type_token_ratio_types) {
  if (!fOk || failed_ || writer_ == nullptr) return false;
  // Records of tokens whose type is known go to the writer a block at a
  // time; a token that needs the general way (HandleATokenOfType) writes
  // its own after them.
  constexpr std::size_t kRecordsAtOnce = 1024;
  std::array<TTokensFileRec, kRecordsAtOnce> pending;
  std::size_t n_pending = 0;
  auto write_pending = [&] {
    const bool ok = writer_->AppendRecords({pending.data(), n_pending});
    n_pending = 0;
    if (!ok) failed_ = true;
    return ok;
  };
  const std::int64_t text = std::int64_t{text_offset_} + text_number;
  TIndexTokenArgs args;
  args.text_number = text_number;
  for (const TIndexTokenRec& t : tokens) {
    const std::uint32_t form = t.form_and_flags & TIndexTokenRec::kFormMask;
    const std::uint32_t flags = t.form_and_flags >> TIndexTokenRec::kFormBits;
    const std::uint32_t type = form_types[form];
    // Waiting records count too, as the writer has not seen them: with 2000 written and 30
    // pending, the next token is 2030.
    const std::int64_t token_index = old_tokens_ + writer_->Tokens() + static_cast<std::int64_t>(n_pending);
    const std::int64_t words = std::int64_t{running_before} + t.running_words;
    const std::int64_t running = running_offset_ + words;
    // A form's first token of the text is looked up; a count past 32 bits
    // is refused there, with its report.
    if (type == kNoType || token_index >= kInt32Max || running > kInt32Max || text > kInt32Max) {
      // HandleATokenOfType appends straight to the writer and takes its index from the writer's
      // count. Records still pending have to go first, or the token would get too low an index and
      // land ahead of them.
      if (n_pending > 0 && !write_pending()) return false;
      args.text = forms.WordAdded(form);
      args.running_words = static_cast<std::int32_t>(words);
      args.byte_position = t.byte_position;
      args.boundary_flags = static_cast<std::int32_t>(flags);
      // form_types[form] is passed by reference and receives the type found, so the form's later
      // tokens take the fast way.
      if (!HandleATokenOfType(form_types[form], valid_type_token_ratio_types, args)) return false;
      continue;
    }
    pending[n_pending++] = CountToken(type, token_index, running, text, flags, t.byte_position);
    if (n_pending == kRecordsAtOnce && !write_pending()) return false;
  }
  return n_pending == 0 || write_pending();
}

bool TIndexHandler::MakeLastEntryEOT() {
  // Tokens() covers this run alone, so in add mode the old last token, copied as raw bytes, is
  // left untouched as well.
  if (writer_ == nullptr || failed_) return false;
  // A text without tokens leaves the previous text's end as it is.
  if (writer_->Tokens() == 0) return true;
  return writer_->MakeLastEntryEOT();
}

bool TIndexHandler::UpdatedMarkupSections(TSectionStartsList& sections) {
  MarkupSectionStarts.TakeOver(sections);
  return true;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool TIndexHandler::ProcessAfterWordHandling(float /*n_files*/, WideView notes_to_add) {
  if (!fOk || failed_ || writer_ == nullptr || fIndexMode >= ifom_read_only) return false;
  const bool saved = GuardedCall("ProcessAfterWordHandling", false, [&] {
    if (fIndexMode == ifom_add) types_.notes.Add(kTextsAddedNote);
    types_.notes.Add(notes_to_add);
    // All temporary files are written before the first one is moved; && stops at the first
    // failure, while the old index is still in place.
    return WriteTokensTemp() && WriteTypesTemp() && WriteStatsTemps() && PutNewFilesInPlace();
  });
  if (!saved) {
    failed_ = true;
    writer_.reset();
    // The stream is closed before RemoveTemps for the same reason as in the destructor.
    tokens_out_.reset();
    RemoveTemps();
  }
  return saved;
}

// The token file: the last records, the chains, the settings block and
// the header with the count.
bool TIndexHandler::WriteTokensTemp() {
  // FillTokenChains works on the stream itself, so records still in the writer's buffer have to be
  // there first.
  if (!writer_->Flush()) return false;
  const std::int64_t tokens = old_tokens_ + writer_->Tokens();
  // Kept for TokensWritten, which has no writer to ask after the files are put in place.
  saved_tokens_ = tokens;
  TStream& out = *tokens_out_;
  if (tokens > kInt32Max) return false;
  if (!FillTokenChains(out, tokens, static_cast<std::uint32_t>(TypeCount()))) return false;
  IndexSettings.SetIndexVersion(std::max<std::uint32_t>(1, IndexSettings.IndexVersion()));
  // Writes the form LoadSettingsFrom decodes: offset 100 is stored as -101. The cap at 2147483646
  // keeps the result within 32 bits.
  IndexSettings.SetRunningWordOffset(static_cast<std::int32_t>(-std::min(running_offset_, kInt32Max - 1) - 1));
  TMutual_info_settings32 assoc = IndexSettings.Association();
  assoc.SetVersion(7);
  IndexSettings.SetAssociation(assoc);
  IndexSettings.SetTextSettings(text_settings_);
  IndexSettings.SetIsUnicode(unicode_);
  // The settings block follows directly after the last record. SetSize then cuts off anything
  // beyond it, so the file ends with the settings.
  out.Seek(kIndexHeaderSize + tokens * kTokenRecSize, SeekOrigin::Begin);
  out.WriteBuffer(IndexSettings.data(), kIndexSettingsSize);
  out.SetSize(out.Position());
  // The true count replaces the 0 written by OpenTempTokens, and does so last, after the records,
  // chains and settings are in the file.
  const auto header = MakeIndexHeader(static_cast<std::int32_t>(tokens));
  out.Seek(0, SeekOrigin::Begin);
  out.WriteBuffer(header.data(), kIndexHeaderSize);
  return SyncIfFile(out);
}

bool TIndexHandler::WriteTypesTemp() {
  std::unique_ptr<TStream> types_out = output_factory_(TempOf(u".types"));
  if (!WriteTypesFile(*types_out, types_, unicode_)) return false;
  return SyncIfFile(*types_out);
}

bool TIndexHandler::WriteStatsTemps() {
  have_stats_files_ = fStats != nullptr;
  // Without a statistics list no temporary files are made for these two extensions, and
  // PutNewFilesInPlace passes over them.
  if (!have_stats_files_) return true;
  if (!fStats->SaveToFile(WideFromPath(TempOf(u".stats")))) return false;
  return MarkupSectionStarts.SaveToFile(TempOf(u".markup"));
}

namespace {

// An index file put back as it was before a replacement: from the backup
// just made of it (the backup stays), or removed when there was none.
void PutBack(const fs::path& file, const fs::path& passing, bool had_old) {
  std::error_code ec;
  if (had_old) {
    fs::path backup = file;
    backup += PathFromWide(kIndexBackupExtension);
    fs::remove(passing, ec);
    ec.clear();
    // A hard link gives the backup a second name without copying; where links are refused the file
    // is copied. The rename then moves that second name over the new file, so the backup keeps its
    // own name. If neither works, the file is left as it is and the failure is logged.
    fs::create_hard_link(backup, passing, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(backup, passing, fs::copy_options::overwrite_existing, ec);
    }
    if (!ec) fs::rename(passing, file, ec);
  } else {
    fs::remove(file, ec);
  }
  if (ec) AddToLogFile(u"word-list index: cannot put back " + WideFromPath(file), true);
}

}  // namespace

bool TIndexHandler::PutNewFilesInPlace() {
  // Both are closed before the renames, since an open file may refuse to be renamed.
  writer_.reset();
  tokens_out_.reset();
  std::array<bool, kIndexExtensions.size()> had_old{};
  for (std::size_t i = 0; i < kIndexExtensions.size(); ++i) {
    std::error_code ec;
    // Noted before anything moves; afterwards a file under this name could be the new one, and
    // PutBack could not tell whether to restore or remove it.
    had_old[i] = fs::is_regular_file(FileOf(kIndexExtensions[i]), ec);
  }
  if (!TryToBackupIndexFiles(fFilename + u".tokens")) return false;
  // The files go in one at a time: when one cannot, those already in place
  // go back, so the index is never part old and part new.
  std::array<bool, kIndexExtensions.size()> placed{};
  for (std::size_t i = 0; i < kIndexExtensions.size(); ++i) {
    const fs::path temp = TempOf(kIndexExtensions[i]);
    std::error_code ec;
    if (!fs::exists(temp, ec)) continue;
    fs::rename(temp, FileOf(kIndexExtensions[i]), ec);
    if (ec) {
      AddToLogFile(u"word-list index: cannot put " + WideFromPath(FileOf(kIndexExtensions[i])) + u" in place", true);
      // If the rename fails at i = 2, files 0 and 1 go back if they were placed; file 2 was not
      // replaced. The temporary names of the placed files are free again after their renames, so
      // PutBack can use them in passing.
      for (std::size_t j = 0; j < i; ++j)
        if (placed[j]) PutBack(FileOf(kIndexExtensions[j]), TempOf(kIndexExtensions[j]), had_old[j]);
      return false;
    }
    placed[i] = true;
  }
  // Syncs the folder after the last rename, because the renames are changes to the folder rather
  // than to the files' contents.
  SyncFolder(FileOf(u".tokens").parent_path());
  return true;
}

// ---------------------------------------------------------------------------
// Saving a read-only index under a name
// ---------------------------------------------------------------------------

bool TIndexHandler::CopyTokensFileTo(const fs::path& target) {
  // The output is closed when this returns, which has to happen before PutNewFilesInPlace renames
  // it. The copy moves the position of the reader's own stream.
  std::unique_ptr<TStream> out = output_factory_(target);
  TStream& in = reader_.Stream();
  in.Seek(0, SeekOrigin::Begin);
  std::vector<std::uint8_t> block(1 << 20);
  for (;;) {
    MyYieldProcess();
    const std::int64_t n = in.Read(block.data(), static_cast<std::int64_t>(block.size()));
    if (n < 0) return false;
    if (n == 0) break;
    out->WriteBuffer(block.data(), n);
  }
  return SyncIfFile(*out);
}

bool TIndexHandler::SaveReadOnlyAs(WideView new_name, const TMyStreamableStringlist& notes, TGridHeaderList* headings) {
  if (!fOk || fIndexMode < ifom_read_only || new_name.empty()) return false;
  const WideString old_base = fFilename;
  const bool saved = GuardedCall("SaveReadOnlyAs", false, [&] {
    // Changed before any file is written, because TempOf and FileOf build their paths from it.
    // old_base keeps the way back.
    fFilename = IndexBaseName(new_name);
    types_.notes = notes;
    if (headings != nullptr) types_.headings = *headings;
    return CopyTokensFileTo(TempOf(u".tokens")) && WriteTypesTemp() && WriteStatsTemps() && PutNewFilesInPlace();
  });
  if (!saved) {
    // Must run before the old name returns: the temporary paths come from fFilename, and with
    // old_base restored the files beside the new name would be left behind.
    RemoveTemps();
    fFilename = old_base;
    return false;
  }
  // The reader goes on with the saved copy.
  WideString reason;
  return reader_.Open(FileOf(u".tokens"), reason);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

WideString TIndexHandler::WordFromWordType(std::uint32_t number) const {
  if (number >= types_.words.size()) return {};
  const WideString& w = types_.words[number];
  if (unicode_) return w;
  std::string bytes(w.size(), '\0');
  for (std::size_t i = 0; i < w.size(); ++i) bytes[i] = static_cast<char>(w[i] & 0xFF);
  return CodePageToWide(text_settings_.CodePage(), bytes);
}

std::uint32_t TIndexHandler::WordNumberFromWord(WideView w) {
  // OpenReadOnly does not fill the lookup tables, so the first lookup builds them.
  if (exact_.Empty() && !types_.words.empty()) IndexWords();
  WideString units(w);
  if (!unicode_) {
    const std::string bytes = WideToCodePage(text_settings_.CodePage(), w);
    units.assign(bytes.begin(), bytes.end());
    // Where char is signed, byte 0xE9 widens to 0xFFE9; the mask brings it back to 0x00E9, the
    // form in which the index stores it.
    for (char16_t& c : units) c = static_cast<char16_t>(c & 0xFF);
  }
  // As in a build, the exact form is tried before the collation key, so a spelling that did not
  // occur still finds the type of an equal form.
  if (const std::uint32_t found = exact_.Find(units); found != TWordNumberTable::kNone) return found;
  return by_key_.Find(KeyOf(units));
}

// ---------------------------------------------------------------------------
// Moving window
// ---------------------------------------------------------------------------

std::unique_ptr<TMovingWindow> TIndexHandler::ComputeMovingWindow(std::int32_t window_size, std::int32_t planned_runs,
                                                                  const std::vector<WideString>& excluded_words) {
  if (window_size < 1 || planned_runs < 1 || !fOk || fIndexMode < ifom_read_only) return nullptr;
  const LCID lcid = text_settings_.LocaleId();
  // Every word once in UTF-16: the report asks for each window's words.
  auto words = std::make_shared<std::vector<WideString>>();
  words->reserve(types_.words.size());
  for (std::int32_t k = 0; k < TypeCount(); ++k) words->push_back(WordFromWordType(static_cast<std::uint32_t>(k)));
  auto window = std::make_unique<TMovingWindow>(
      window_size, planned_runs, [words](std::uint32_t n) { return n < words->size() ? (*words)[n] : WideString(); },
      lcid);
  TMovingWindowSettingsRec settings;
  GetMovingWindowSettings(settings);
  TMovingWindowInputs in;
  in.min_freq_in_window = settings.MinFrequency();
  if (MarkupSectionStarts.Count() > 0) {
    for (const TSectionStart& s : MarkupSectionStarts.Sections()) {
      in.section_starts.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(s.position, 0, kInt32Max)));
      in.section_names.push_back(s.text);
    }
    // A closing start at the 32-bit maximum gives the last section an upper bound. The starts are
    // therefore one longer than the names: three sections give four starts.
    in.section_starts.push_back(2147483647);
  }
  // Type numbers follow first appearance, so the types in number order are
  // the order a walk through the tokens would meet them.
  if (!excluded_words.empty()) {
    for (std::int32_t k = 0; k < TypeCount() && in.excluded.size() < excluded_words.size(); ++k) {
      const WideString w = WordFromWordType(static_cast<std::uint32_t>(k));
      for (const WideString& x : excluded_words)
        if (CompareStringLocale(lcid, w, x, NORM_IGNORECASE) == 0) {
          in.excluded.push_back(static_cast<std::uint32_t>(k));
          break;
        }
    }
    std::sort(in.excluded.begin(), in.excluded.end());
  }
  if (!ComputeMovingWindowRuns(*window, reader_, in)) return nullptr;
  return window;
}

}  // namespace cv7
