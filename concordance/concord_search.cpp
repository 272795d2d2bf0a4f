/*
 * Searches a text chunk by chunk for the search words and turns the accepted hits into lines of
 * the concordance list. ProcessAChunkOfFile joins the tail kept from the chunk before to the new
 * chunk, SearchWindow runs the search words over that view, and the engine hands each hit back to
 * DoSearchFound, which cuts the line, filters it and passes it on to be stored. A window is
 * searched only up to a line width and a margin before its end, so later hits wait for the next
 * chunk or for FinishText. Anchors translate view indices into file bytes and tag measures, and
 * must follow every change of the view. SetupTheBuffer comes before the chunks and FinishText
 * after them, because only then are the last units closed and sized. The same class, given a
 * stored line instead, cuts that line again at a greater width.
 */
#include "concordance/concord_search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"
#include "text_input/text_reader_host.h"

namespace cv7 {

namespace {

// A negative horizon counts as 0 and one above kMaxSpanHorizon is cut to it. Storing positions and
// searching the context both go through here, so the range searched has its positions stored.
std::int32_t Horizon(std::int32_t h) { return std::clamp(h, 0, kMaxSpanHorizon); }

// The positions a line stores on either side of the node: the fixed sort
// positions, and the context and collocate horizons beyond them.
std::int32_t PositionsStoredLeft(const TConcSettingsRec32& s) {
  // The widest need wins: with a context horizon of 5 and a collocate horizon of 10, ten positions
  // are stored unless the fixed sort positions reach further.
  return std::max({kNodeSpan - kFirstFixedPosition, Horizon(s.ContextHorizonLeft()), Horizon(s.CollocateHorizonLeft())});
}
std::int32_t PositionsStoredRight(const TConcSettingsRec32& s) {
  return std::max(
      {kLastFixedPosition - kNodeSpan, Horizon(s.ContextHorizonRight()), Horizon(s.CollocateHorizonRight())});
}

// Characters a narrow line gives each position stored (see "Lines for
// their words").
constexpr std::int32_t kNarrowCharsPerPosition = 16;

// Joins the bits of all characters and looks at the result once: 0x61 and 0xE9 give 0xE9, which is
// not below 0x80, so one character outside ASCII is enough to fail. An empty text passes.
bool AllAscii(const TConcordText& text) {
  // No early exit: the plain loops vectorise.
  if (text.Unicode()) {
    char16_t any = 0;
    for (const char16_t c : text.Wide()) any |= c;
    return any < 0x80;
  }
  unsigned char any = 0;
  for (const char c : text.Narrow()) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

bool AnyItems(const TBaseSearchItems* set) { return set != nullptr && set->Count() > 0; }

// Bytes of one UTF-16 unit in UTF-8 (a surrogate pair's four go with its
// first unit).
std::int64_t Utf8BytesOfUnit(char16_t c) {
  // Examples: "a" takes 1 byte, U+00E9 takes 2, U+20AC takes 3, and U+1F600, stored as two units,
  // takes 4 + 0.
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (IsHighSurrogate(c)) return 4;
  if (IsLowSurrogate(c)) return 0;
  return 3;
}

}  // namespace

// Counts already in the list's counter are kept, because it is only enlarged for new search words;
// the maximum per search word therefore runs on across the texts that share the list.
TConcordBufferProcessor::TConcordBufferProcessor(const TConcordSearchSetup& setup, ITextReaderHost* holder,
                                                 TOnUpdateAllFileHandledInfo on_file_handled,
                                                 TTextTagHandler* tag_handler, const TChosenFileDetailsFullRec& details,
                                                 bool requiring_precomposed, bool is_first_file)
    : TBufferProcessor(holder, std::move(on_file_handled), nullptr, tag_handler, details, TConcordanceList::kListType,
                       requiring_precomposed, GetMaySaveCVBufferFile(), is_first_file),
      setup_(setup),
      assembler_(setup.width > 0 ? setup.width : setup.settings->CharactersPerLine()) {
  width_ = assembler_.Width();
  // Shorter lines are cut only when no user line filter and no context, exclusion or tag context
  // words are set up, since those tests read the line or its tags beyond the stored words.
  if (setup_.lines_for_their_words && setup_.user_line == nullptr && !AnyItems(setup_.context_words) &&
      !AnyItems(setup_.exclusion_words) && !AnyItems(setup_.tag_context_words)) {
    const std::int32_t positions =
        std::max(PositionsStoredLeft(*setup_.settings), PositionsStoredRight(*setup_.settings)) + 1;
    // With 25 positions on the longer side, positions is 26 and the narrow width 2 x 16 x 26 = 832
    // characters. It serves only if it is below the full width.
    const std::int32_t narrow = 2 * kNarrowCharsPerPosition * positions;
    if (narrow < width_) narrow_assembler_ = std::make_unique<TConcordLineAssembler>(narrow);
  }
  max_per_word_ = setup_.settings->MaxLinesPerSearchWord();
  // Zero or less means no limit. The largest integer stands for that, so the later comparisons
  // with the counter need no special case.
  if (max_per_word_ <= 0) max_per_word_ = std::numeric_limits<std::int32_t>::max();
  allowed_gap_ = setup_.settings->AllowedWordGap();
  skip_punctuation_ = setup_.settings->SkipPunctuation();
  randomising_ = GetRandomising();
  random_range_ = GetRandomRange();
  // The lowest bit is forced on because the shift generator in DoSearchFound never leaves 0, and a
  // state of 0 would let every hit through.
  random_state_ = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
  auto& counter = setup_.list->sws_found_counter;
  if (counter.size() < static_cast<std::size_t>(setup_.search_words->Count()))
    counter.resize(static_cast<std::size_t>(setup_.search_words->Count()), 0);
  peak_per_word_.assign(counter.size(), 0);
  // Lines already in the list come from earlier work; sizing of units starts behind them, so their
  // fields are left as they are.
  first_line_of_text_ = setup_.list->Count();
  sized_from_.fill(first_line_of_text_);
  if (details.jump_to_list) {
    for (std::int32_t i = 0; i < details.jump_to_list->Count(); ++i)
      jumps_.positions.push_back(std::max<std::int64_t>(1, details.jump_to_list->GetAValue(i)));
    // Hits are compared with one next position at a time, which needs the positions in ascending
    // order.
    std::sort(jumps_.positions.begin(), jumps_.positions.end());
  }
}

TConcordBufferProcessor::~TConcordBufferProcessor() = default;

std::int32_t TConcordBufferProcessor::RunningWords() const { return setup_.engine->WordsBeforeChunk(); }

// The base setup runs first, so the flags set below stand whatever it chose. Marking_IgnoreTags is
// read after it too and copied to both assemblers, which must agree on it, since either may cut a
// line. The base result is returned as it came.
bool TConcordBufferProcessor::SetupTheBuffer() {
  const bool ok = TBufferProcessor::SetupTheBuffer();
  // The lines keep the text's punctuation and tags as they stand.
  Removing_Punctuation = false;
  Removing_IgnoreTags = false;
  Removing_unwanted_TagFile_Tags = false;
  // Section and media tags give the lines their tag context.
  Retaining_Section_Starts = fTagHandler != nullptr && (fTagHandler->HasSectionTags || fTagHandler->HasMediaTags);
  assembler_.marking_ignore_tags = Marking_IgnoreTags;
  if (narrow_assembler_) narrow_assembler_->marking_ignore_tags = Marking_IgnoreTags;
  setup_.engine->StartNewText();
  return ok;
}

void TConcordBufferProcessor::HandleTextStatsAtEndOfBuffer(std::int32_t chunk, std::int32_t chunks) {
  if (keeping_log) {
    // The text's own line count is captured now, by value, while the run's count is read only when
    // the deferred action runs. Reading both later could mix in lines stored after this chunk.
    if (setup_.run_list != nullptr) {
      // The run's lines before this text are known at its turn.
      RunOrDefer([run = setup_.run_list, chunk, chunks, lines = setup_.list->Count()] {
        AddToLogFile(Format(u"End of buffer %d of %d: hits so far = %d", {chunk, chunks, run->Count() + lines}));
      });
    } else {
      AddToLogFile(Format(u"End of buffer %d of %d: hits so far = %d", {chunk, chunks, setup_.list->Count()}));
    }
  }
  // No text is rewritten: the reader's request to save it as UTF-16 goes.
  conversion_withdrawn = conversion_withdrawn || PleaseConvertTheFileToUnicode;
  // The request is cleared only after it has been noted; conversion_withdrawn stays true once one
  // chunk has set it.
  PleaseConvertTheFileToUnicode = false;
}

// --- the window -----------------------------------------------------------------------------

void TConcordBufferProcessor::ViewOwned() {
  // Points the view at the processor's own copy. Call it after each change to text_ or kinds_:
  // growing or assigning a vector can move its data and leave the view's pointers dangling.
  view_base_ = window_base_;
  view_text_ = text_.data();
  view_kinds_ = kinds_.data();
  view_length_ = length_;
}

// Adds at most take characters of the chunk, with their kinds, to the end of the owned window. The
// first chunk fixes unicode_ for the whole text, and so the unit size by which all later indices
// into the window are scaled.
void TConcordBufferProcessor::AppendChunk(std::int32_t take) {
  const std::int32_t n = std::min(take, ValidBufferCharacters());
  if (first_chunk_) {
    unicode_ = IsUnicode();
    TConcordanceList& list = *setup_.list;
    // A single-byte list meets a UTF-16 text: the list becomes UTF-16.
    if (unicode_ && !list.OperatingInUnicode()) {
      list.ConvertToUnicode();
      if (setup_.run_list != nullptr) RunOrDefer([run = setup_.run_list] { run->ConvertToUnicode(); });
    }
  }
  const std::size_t unit = unicode_ ? 2 : 1;
  // The last append left two zero units behind the text. They are cut off first, or they would
  // stand between the old tail and the new characters.
  text_.resize(static_cast<std::size_t>(length_) * unit);
  kinds_.resize(static_cast<std::size_t>(length_));
  // A chunk at the file's start begins after the byte-order mark.
  const std::int64_t chunk_at = ChunkFilePosition();
  const std::int32_t tag_unit = IsUnicode() ? 2 : 1;
  // The mark's length in characters of the buffer: 2 bytes in UTF-16 give 2 / 2 = 1, and 3 bytes
  // before text held as wide characters also give 1. Chunks further on in the file have none.
  const std::int32_t signature_chars = chunk_at == 0 ? FileSignatureBytes / tag_unit : 0;
  const std::int64_t tag_base = fTagHandler != nullptr ? fTagHandler->FileBytePos : chunk_at;
  // An anchor ties a window index to a file offset and to a tag measure. Each chunk needs its own,
  // as the reader's tag measure need not run on from the chunk before. Anchors are added at the
  // current end, so they stay in ascending order, as the binary searches require.
  anchors_.push_back({length_, chunk_at + (chunk_at == 0 ? FileSignatureBytes : 0),
                      tag_base + std::int64_t{signature_chars} * tag_unit});
  cursor_index_ = -1;
  if (IsUnicode() == unicode_) {
    const auto* p = static_cast<const std::uint8_t*>(StartOfText);
    text_.insert(text_.end(), p, p + static_cast<std::size_t>(n) * unit);
  } else {
    // The mode of a text does not change between its chunks; should it,
    // the chunk is taken over in the mode of the first.
    const WideString wide = BufferAsWide();
    if (unicode_) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(wide.data());
      text_.insert(text_.end(), p, p + wide.size() * 2);
    } else {
      const std::string narrow = WideToCodePage(ResolveCodePage(TextSett().CodePage()), wide);
      text_.insert(text_.end(), narrow.begin(), narrow.end());
    }
  }
  const Word* k = WChar_Kinds_Start();
  kinds_.insert(kinds_.end(), k, k + n);
  length_ += n;
  // Text and kinds are each followed by two zero entries that length_ does not count, so a look
  // just past the end finds zeros.
  text_.resize(static_cast<std::size_t>(length_ + 2) * unit, 0);
  kinds_.resize(static_cast<std::size_t>(length_ + 2), 0);
  first_chunk_ = false;
  ViewOwned();
}

// Shows the reader's own buffer instead of a copy. The view starts at the chunk's first character,
// so one anchor is enough. It holds only while the reader keeps this chunk, which is why
// KeepTailOfChunk must copy what is still needed before control goes back.
void TConcordBufferProcessor::ViewChunk() {
  const std::int64_t chunk_at = ChunkFilePosition();
  const std::int32_t unit = unicode_ ? 2 : 1;
  const std::int32_t signature_chars = chunk_at == 0 ? FileSignatureBytes / unit : 0;
  const std::int64_t tag_base = fTagHandler != nullptr ? fTagHandler->FileBytePos : chunk_at;
  anchors_ = {{0, chunk_at + (chunk_at == 0 ? FileSignatureBytes : 0), tag_base + std::int64_t{signature_chars} * unit}};
  cursor_index_ = -1;
  view_base_ = chunk_base_;
  view_text_ = static_cast<const std::uint8_t*>(StartOfText);
  view_kinds_ = WChar_Kinds_Start();
  view_length_ = ValidBufferCharacters();
}

// Copies the end of the viewed chunk into the owned window. Enough text stays before resume_at for
// the left half of the next line: with width and margin together 1,200 and a resume point of
// 50,000, text from 48,800 is kept and search_from_ becomes 1,200.
void TConcordBufferProcessor::KeepTailOfChunk(std::int32_t resume_at) {
  const std::int32_t from = std::clamp(resume_at - width_ - kConcordWindowMargin, 0, view_length_);
  // Measured before anything is replaced, because both functions read the present view and
  // anchors.
  const TAnchor kept{0, FileOffsetOfWindowIndex(from), TagMeasureOfWindowIndex(from)};
  const std::size_t unit = unicode_ ? 2 : 1;
  length_ = view_length_ - from;
  text_.assign(view_text_ + static_cast<std::size_t>(from) * unit, view_text_ + static_cast<std::size_t>(view_length_) * unit);
  text_.resize(static_cast<std::size_t>(length_ + 2) * unit, 0);
  kinds_.assign(view_kinds_ + from, view_kinds_ + view_length_);
  kinds_.resize(static_cast<std::size_t>(length_ + 2), 0);
  anchors_ = {kept};
  cursor_index_ = -1;
  search_from_ = resume_at - from;
  window_base_ = chunk_base_ + from;
  ViewOwned();
}

// The counterpart of KeepTailOfChunk for a window that is already owned: the front is erased in
// place. When resume_at lies within a line width and margin of the start, nothing can be dropped
// and the window stays as it is.
void TConcordBufferProcessor::KeepTail(std::int32_t resume_at) {
  const std::int32_t from = std::max(0, resume_at - width_ - kConcordWindowMargin);
  if (from <= 0) return;
  // Both measures must be taken before the erase, while view and anchors still describe the old
  // window.
  const std::int64_t offset = FileOffsetOfWindowIndex(from);
  const std::int64_t tag_measure = TagMeasureOfWindowIndex(from);
  const std::size_t unit = unicode_ ? 2 : 1;
  text_.erase(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(from) * unit));
  kinds_.erase(kinds_.begin(), kinds_.begin() + from);
  length_ -= from;
  window_base_ += from;
  search_from_ = resume_at - from;
  std::vector<TAnchor> kept{{0, offset, tag_measure}};
  // Anchors beyond the cut move with the text: with anchors at 0 and 5,000 and a cut at 3,000, the
  // new ones are the measured one at 0 and the old second one at 2,000. Those at or before the cut
  // are covered by the measured one.
  for (const TAnchor& a : anchors_)
    if (a.index > from) kept.push_back({a.index - from, a.file_offset, a.tag_measure});
  anchors_ = std::move(kept);
  cursor_index_ = -1;
  ViewOwned();
}

// Bytes that the units from..to of the view take in the source file, which differ from their bytes
// in memory when the file was converted on reading: three units for "a", U+00E9 and U+20AC are 1 +
// 2 + 3 = 6 bytes of UTF-8. An empty or reversed range gives 0.
std::int64_t TConcordBufferProcessor::BytesOfUnits(std::int32_t from, std::int32_t to) const {
  if (to <= from) return 0;
  if (!unicode_) return to - from;
  switch (SourceEncoding()) {
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
      return std::int64_t{2} * (to - from);
    case TTextEncoding::Utf8: {
      const auto* u = reinterpret_cast<const char16_t*>(view_text_);
      std::int64_t bytes = 0;
      for (std::int32_t i = from; i < to; ++i) bytes += Utf8BytesOfUnit(u[i]);
      return bytes;
    }
    case TTextEncoding::SingleByte:
      break;
  }
  // Single-byte text read as UTF-16: its code page's bytes.
  const std::uint16_t cp = ResolveCodePage(TextSett().CodePage());
  // A code page with a single-byte table has one byte to a unit. For the others the stretch is
  // converted back and its bytes counted, since their characters differ in length.
  if (SingleByteTable(cp) != nullptr) return to - from;
  const auto* u = reinterpret_cast<const char16_t*>(view_text_);
  return static_cast<std::int64_t>(WideToCodePage(cp, WideView(u + from, static_cast<std::size_t>(to - from))).size());
}

// Counts bytes of the reader's buffer, not of the file, because section starts are measured that
// way. From an anchor at index 100 with measure 1,000, index 150 of a UTF-16 view gives 1,000 + 50
// x 2 = 1,100.
std::int64_t TConcordBufferProcessor::TagMeasureOfWindowIndex(std::int32_t index) const {
  auto a = std::upper_bound(anchors_.begin(), anchors_.end(), index,
                            [](std::int32_t i, const TAnchor& x) { return i < x.index; });
  if (a == anchors_.begin()) return 0;
  --a;
  return a->tag_measure + std::int64_t{index - a->index} * (unicode_ ? 2 : 1);
}

// Takes the last anchor at or before the index and adds the file bytes between them. The answer is
// remembered as a cursor, so rising indices cost only the new stretch. Each change of view or
// anchors must set cursor_index_ back to -1, or the remembered offset would belong to other text.
std::int64_t TConcordBufferProcessor::FileOffsetOfWindowIndex(std::int32_t index) {
  index = std::clamp(index, 0, view_length_);
  auto a = std::upper_bound(anchors_.begin(), anchors_.end(), index,
                            [](std::int32_t i, const TAnchor& x) { return i < x.index; });
  if (a == anchors_.begin()) return 0;
  --a;
  std::int64_t offset = 0;
  // With the anchor at 0 and the cursor at 9,000, index 9,050 counts 50 units, but index 8,000 is
  // counted again from the anchor.
  if (cursor_index_ >= a->index && cursor_index_ <= index)
    offset = cursor_offset_ + BytesOfUnits(cursor_index_, index);
  else
    offset = a->file_offset + BytesOfUnits(a->index, index);
  cursor_index_ = index;
  cursor_offset_ = offset;
  return offset;
}

// --- re-reading a stored line ----------------------------------------------------------------

void TConcordBufferProcessor::RebuildLineFrom(TConcordEntryRec* line, std::int64_t from) {
  // A line set here switches ProcessAChunkOfFile and FinishText from searching to rebuilding. Only
  // the pointer is kept, so the entry must outlive the reading, and the call must come before the
  // reading starts.
  rebuilt_line_ = line;
  fReadTheWholeFile = false;
  StartReadingFrom = from;
  SpareBufferSize = 8 * width_ + kConcordWindowMargin;
}

// Cuts the line anew around its stored byte position and replaces text, midpoint, sort positions
// and tag positions together, as all of them are measured within the new cut. If no character
// begins at that byte, the line is left unchanged and line_rebuilt_ is not set.
void TConcordBufferProcessor::RebuildStoredLine() {
  TConcordEntryRec& line = *rebuilt_line_;
  // The hit is the character that begins at the stored byte position.
  std::int32_t hit = 0;
  while (hit < view_length_ && FileOffsetOfWindowIndex(hit) < std::int64_t{line.byte_position}) ++hit;
  // The loop may step over the position: with characters at bytes 10 and 12 and a stored position
  // of 11 it stops at 12, and the line is not rebuilt from the wrong character.
  if (hit >= view_length_ || FileOffsetOfWindowIndex(hit) != std::int64_t{line.byte_position}) return;
  const TBaseSearchItems* items = setup_.search_words;
  const std::int32_t sw = line.sw_number;
  // The stored search-word number may lie outside the present set; the line is then cut as for a
  // search word without spaces.
  const bool known_sw = items != nullptr && sw >= 0 && sw < items->Count();
  const TConcordBuffer buffer{view_text_, view_kinds_, view_length_, unicode_};
  TBuiltConcordLine built =
      assembler_.BuildConcordanceLine(known_sw ? items->GetSpacesInSW(sw) : 0, buffer, {hit, line.hit_characters});
  line.conc_line = std::move(built.line);
  TConcordanceList& list = *setup_.list;
  if (!unicode_ && list.OperatingInUnicode())
    line.conc_line = TConcordText::FromWide(line.conc_line.ToWide(list.Codepage), true, list.Codepage);
  line.midpoint = static_cast<std::int16_t>(std::min(built.midpoint, 32767));
  line.conc_line_chars = width_;
  assembler_.ComputeWordPositions(built.midpoint, built.spaces_in_hit, PositionsStoredLeft(*setup_.settings),
                                  PositionsStoredRight(*setup_.settings), line.hit_characters,
                                  line.sw_contains_a_tag);
  assembler_.StoreSortPositions(line);
  line.tag_positions_in_line = TTagPositionsList();
  assembler_.TagPositionsFromKinds(line.tag_positions_in_line, nullptr, {0, 0});
  line_rebuilt_ = true;
}

// --- searching --------------------------------------------------------------------------------

bool TConcordBufferProcessor::ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) {
  // False from here ends the work on this text. The test for giving up is optional and is asked
  // once per chunk.
  if (setup_.given_up && setup_.given_up()) return false;
  if (panic_mode.load() >= 2) {
    if (keeping_log) AddToLogFile(Format(u"**** panic mode = %d", {static_cast<std::int32_t>(panic_mode.load())}));
    return false;
  }
  const std::int32_t n = ValidBufferCharacters();
  // Units are counted from the start of the text across all chunks, so that the positions given to
  // the list go on rising when the view changes.
  chunk_base_ = units_read_;
  units_read_ += n;
  // The room a hit needs on its right before it may be searched: a line width and the margin.
  const std::int32_t reach = width_ + kConcordWindowMargin;
  // A long chunk in the text's mode is searched where the reader keeps it;
  // only the seam with the tail of the chunk before is copied.
  const bool in_place = rebuilt_line_ == nullptr && (first_chunk_ || IsUnicode() == unicode_) &&
                        std::int64_t{n} >= std::int64_t{4} * reach;
  if (!in_place) {
    AppendChunk(n);
    if (rebuilt_line_ != nullptr) {
      RebuildStoredLine();
      return true;
    }
    // With a window of 10,000 and a reach of 1,200 the search goes up to 8,800; what follows waits
    // until more text is appended. A window that has not grown past search_from_ is only
    // collected.
    const std::int32_t limit = length_ - reach;
    if (limit > search_from_) {
      SearchWindow(limit);
      KeepTail(search_from_);
    }
    return panic_mode.load() < 2;
  }
  const std::int32_t tail = length_;
  // The seam: the old tail and the first two reaches of the chunk, searched up to one reach into
  // the chunk. Hits there still have a full reach on their right, and the chunk holds at least
  // four reaches, so the text is there.
  AppendChunk(2 * reach);
  SearchWindow(tail + reach);
  if (panic_mode.load() >= 2) return false;
  // Turns the window index into an index of the chunk. With a tail of 1,500 and a reach of 1,200
  // the limit is 2,700; if the scan stops at 2,705, the chunk is taken up at 1,205, far enough in
  // for its lines to find their left half without the tail.
  const std::int32_t resume = search_from_ - tail;
  ViewChunk();
  search_from_ = resume;
  if (n - reach > search_from_) SearchWindow(n - reach);
  KeepTailOfChunk(search_from_);
  return panic_mode.load() < 2;
}

// Searches what the last chunk left over, this time without a limit, since no more text will come.
// The open units are then closed and their sizes given to the lines; this must follow the search,
// or its last lines would miss theirs. The window is emptied at the end.
bool TConcordBufferProcessor::FinishText() {
  ViewOwned();
  if (rebuilt_line_ == nullptr && length_ > search_from_ && panic_mode.load() < 2) SearchWindow(-1);
  if (rebuilt_line_ == nullptr) {
    setup_.engine->CloseOpenUnits();
    ApplyUnitSizes();
  }
  text_.clear();
  kinds_.clear();
  length_ = 0;
  search_from_ = 0;
  ViewOwned();
  return panic_mode.load() < 2;
}

// Runs the search words one after another over the view from search_from_ up to limit, -1 meaning
// to the end. Lines therefore reach the list search word by search word within a window. Where the
// engine stopped scanning becomes the start of the next window.
bool TConcordBufferProcessor::SearchWindow(std::int32_t limit) {
  TSearchAndDoEngine& engine = *setup_.engine;
  TBaseSearchItems& items = *setup_.search_words;
  TSearchChunk c;
  c.text = view_text_;
  c.kinds = view_kinds_;
  c.length = view_length_;
  c.is_unicode = unicode_;
  c.code_page = ResolveCodePage(TextSett().CodePage());
  c.skip_punctuation = skip_punctuation_;
  c.scan_from = search_from_;
  c.scan_limit = limit;
  engine.SetSearchItems(&items);
  engine.PrepareForConcordancing(
      c, [this](TSearchAndDoEngine& sender, const TSearchFound_Rec& hit) { return DoSearchFound(sender, hit); });
  const std::int32_t first_of_stretch = setup_.list->Count();
  auto& counter = setup_.list->sws_found_counter;
  // A panic level other than 0 keeps the next search word from starting, whereas
  // ProcessAChunkOfFile ends the text only from level 2.
  for (std::int32_t i = 0; i < items.Count() && panic_mode.load() == 0; ++i) {
    if (items.RestrictTo >= 0 && items.RestrictTo != i) continue;
    engine.CurrentSearchWord = i;
    MyYieldProcess();
    if (counter[static_cast<std::size_t>(i)] >= max_per_word_) continue;
    // A negative number means no line before, so the first hit of a search word passes the gap
    // test in DoSearchFound; that test concerns hits of the same search word.
    last_hit_word_num_ = -1000;
    const std::int32_t first_of_word = setup_.list->Count();
    engine.SearchAndDo(i);
    if (allowed_gap_ >= 0 && i > 0) RemoveTooCloseAcrossSearchWords(first_of_stretch, first_of_word);
  }
  search_from_ = engine.ScanStoppedAt();
  ApplyUnitSizes();
  return true;
}

// The size of a unit is known only when it ends, often after lines inside it were stored. This
// brings the sizes to those lines by unit number, for four kinds of unit in turn. It runs after
// each window and once more at the end of the text.
void TConcordBufferProcessor::ApplyUnitSizes() {
  const std::vector<TUnitEnd>& ends = setup_.engine->UnitEnds();
  if (ends.empty()) return;
  TConcordanceList& list = *setup_.list;
  const std::int32_t count = list.Count();
  std::vector<std::int32_t> sizes;
  for (std::int32_t u = 0; u < 4; ++u) {
    // The units of one kind close in the order of their numbers.
    std::int32_t first = -1, last = -1;
    sizes.clear();
    for (const TUnitEnd& e : ends) {
      if (e.unit != u) continue;
      if (first < 0) first = e.number;
      if (e.number < first) continue;
      last = std::max(last, e.number);
      // The sizes are indexed from the first number seen: ends numbered 7, 8 and 10 give four
      // slots, with 0 for unit 9, and a line in unit 8 reads slot 1.
      sizes.resize(static_cast<std::size_t>(last - first + 1), 0);
      sizes[static_cast<std::size_t>(e.number - first)] = e.size;
    }
    if (first < 0) continue;
    // The number and size fields of the four kinds lie 4 bytes apart in the extras, so kind 2 is
    // found 8 bytes after the sentence's fields.
    const std::size_t number_at = kExtrasSentence + 4 * static_cast<std::size_t>(u);
    const std::size_t size_at = kExtrasSentenceSize + 4 * static_cast<std::size_t>(u);
    // Each kind has its own starting line. It moves on over lines whose unit number is at most the
    // last one closed and stops at the first line in a unit still open, so later calls need not
    // look at the finished lines again.
    std::int32_t& from = sized_from_[static_cast<std::size_t>(u)];
    for (std::int32_t i = from; i < count; ++i) {
      TConcordEntryRec& d = list.Entry(i)->fData;
      const std::int32_t n = d.Extra(number_at);
      // Only a size of 0 is filled in; one that is already set stays.
      if (n >= first && n <= last && d.Extra(size_at) == 0)
        d.SetExtra(size_at, sizes[static_cast<std::size_t>(n - first)]);
    }
    while (from < count && list.Entry(from)->fData.Extra(number_at) <= last) ++from;
  }
}

// Takes a hit through the filters, returning true only if its line was stored. Tests that need no
// line come first, since cutting one is costly. FoundEnough is called where no further hit of the
// word can be wanted, while a plain false rejects this hit alone.
bool TConcordBufferProcessor::DoSearchFound(TSearchAndDoEngine& sender, const TSearchFound_Rec& hit) {
  TConcordanceList& list = *setup_.list;
  if (list.HitLimitReached(max_per_word_)) {
    sender.FoundEnough();
    return false;
  }
  if (jumps_.Active() && jumps_.Exhausted()) {
    sender.FoundEnough();
    return false;
  }
  // Keeps a hit when the next number of the generator divides evenly by the range: with a range of
  // 10 about one hit in ten goes on. A range of 0 or 1 keeps them all, and never reaches the
  // division.
  if (randomising_ && random_range_ > 1) {
    random_state_ ^= random_state_ << 13;
    random_state_ ^= random_state_ >> 7;
    random_state_ ^= random_state_ << 17;
    if (random_state_ % random_range_ != 0) return false;
  }
  const std::int32_t sw = hit.sw_index;
  const TBaseSearchItems& items = *setup_.search_words;
  const bool sw_has_tags = (items.GetSWR(sw).flags & kSWFlagTags) != 0;

  TConcordEntryRec line;
  line.sentinel = kConcordSentinel;
  for (std::size_t o = 0; o < kExtrasFromEngine; o += 4) line.SetExtra(o, hit.stats.Field(o));
  line.ExtraConcordEntryDatNum = kExtraConcordEntryDatNum;
  const std::int64_t at = FileOffsetOfWindowIndex(hit.char_index);
  if (jumps_.Active() && at < jumps_.Next()) return false;
  const std::int64_t size = FileHandledInfo.FileSize();
  line.byte_position = static_cast<std::uint32_t>(at);
  line.byte_size_of_file = size;
  // Worked out in double so the product cannot overflow: byte 2,500 of 10,000 gives 25. A size of
  // 0 gives 0 instead of a division by zero.
  line.percent_of_file = size > 0 ? static_cast<Single>(std::clamp(double(at) * 100.0 / double(size), 0.0, 100.0)) : 0;
  line.has_percent = true;
  line.word_num = hit.stats.Field(TSearchStatsRec::kRunningWord);
  line.filename_num_original = setup_.file_number;
  line.hit_characters = hit.length;

  const TConcordBuffer buffer{view_text_, view_kinds_, view_length_, unicode_};
  const std::int32_t left = PositionsStoredLeft(*setup_.settings);
  const std::int32_t right = PositionsStoredRight(*setup_.settings);
  const TConcordHit at_hit{hit.char_index, hit.length};
  TConcordLineAssembler* cut = nullptr;
  TBuiltConcordLine built;
  // The narrow cut is tried first, except for a search word with its own context words. It is kept
  // only if the words needed lie wholly inside and the line is all ASCII; otherwise the hit is cut
  // again at full width.
  if (narrow_assembler_ && (items.GetSWR(sw).flags & kSWFlagOwnContext) == 0) {
    built = narrow_assembler_->BuildConcordanceLine(items.GetSpacesInSW(sw), buffer, at_hit);
    narrow_assembler_->ComputeWordPositions(built.midpoint, built.spaces_in_hit, left, right, hit.length,
                                            sw_has_tags);
    if (narrow_assembler_->WordsWhollyInside() && AllAscii(built.line)) cut = narrow_assembler_.get();
  }
  if (cut == nullptr) {
    cut = &assembler_;
    built = assembler_.BuildConcordanceLine(items.GetSpacesInSW(sw), buffer, at_hit);
    assembler_.ComputeWordPositions(built.midpoint, built.spaces_in_hit, left, right, hit.length, sw_has_tags);
  }
  line.conc_line = std::move(built.line);
  if (!unicode_ && list.OperatingInUnicode())
    line.conc_line = TConcordText::FromWide(line.conc_line.ToWide(list.Codepage), true, list.Codepage);
  line.midpoint = static_cast<std::int16_t>(built.midpoint);
  line.conc_line_chars = cut->Width();
  // The assembler stores the positions it computed last, so this must be the one that cut this
  // line.
  cut->StoreSortPositions(line);
  line.sw_contains_a_tag = sw_has_tags;

  // The sort positions must already be in the line, because the horizons are found through them.
  if (!PassesContextAndExclusion(line, sw)) return false;
  // A narrow line is read for its words alone: its tags are never shown.
  if (cut == &assembler_) assembler_.TagPositionsFromKinds(line.tag_positions_in_line, nullptr, {0, 0});
  // Comes after the tag positions, from which the context may be built, and before the tag context
  // words, which are looked for in the result.
  ComputeTagContext(line, hit.char_index);
  if (!TagContextWordsFindLine(line)) return false;
  // Measured from the last hit of this search word that went on to be stored: with a gap of 5 and
  // that hit at word 100, word 105 is dropped and 106 stays. A negative gap turns the test off.
  if (allowed_gap_ >= 0 && last_hit_word_num_ >= 0 && line.word_num - last_hit_word_num_ <= allowed_gap_) return false;
  if (setup_.user_line != nullptr &&
      !setup_.user_line->Keeps(line.conc_line.Data(), line.midpoint, line.hit_characters, at, list.GetLCID(),
                               line.conc_line.Unicode(), fFullFilename))
    return false;
  return StoreConcordanceLine(std::move(line), sw, view_base_ + built.cut_start);
}

// Looks for the words of set in the part of the line between span positions lo and hi, after
// ContextExtent has applied the boundary level. Without a found list the first word found settles
// it, unless all are required; with one, every word is searched so that the hits are complete. Hit
// indices count from horizon_start, not from the start of the line. An empty set gives false.
bool TConcordBufferProcessor::FoundInHorizon(const TConcordEntryRec& line, std::int32_t lo, std::int32_t hi,
                                             const TBaseSearchItems& set, bool all_required,
                                             std::vector<TSearchFound_Rec>* found, std::int32_t& horizon_start,
                                             const std::int32_t* exact_at) {
  const Byte stop = setup_.settings->ContextBoundaryLevel();
  const std::int32_t from_pos = ContextExtent(false, lo, stop, line);
  const std::int32_t to_pos = ContextExtent(true, hi, stop, line);
  const TSortInfoRec a = SortInfoAtPosition(line, from_pos);
  const TSortInfoRec b = SortInfoAtPosition(line, to_pos);
  const std::int32_t n = line.conc_line.Length();
  // Word starts are relative to the midpoint: with a midpoint of 500, a first word at -40 and a
  // last one at 30 with 6 characters, the stretch runs from 460 to 536. Clamping keeps it inside
  // the line, and the end never comes before the start.
  const std::int32_t start = std::clamp(line.midpoint + a.start_position, 0, n);
  const std::int32_t end =
      std::clamp(line.midpoint + b.start_position + std::max<std::int32_t>(b.coll_length, 0), start, n);
  horizon_start = start;
  auto& engine = set.Kind() == search_item_exclusion_words ? exclusion_engine_ : context_engine_;
  // Made at the first need and kept for later lines. Character width and code page are set again
  // each time, since the list may have become UTF-16 in between.
  if (!engine) engine = std::make_unique<TAdditionalSearchAndDoEngine>(line.conc_line.Unicode(), set.Locale());
  engine->SetUnicode(line.conc_line.Unicode());
  engine->SetCodePage(setup_.list->Codepage);
  engine->SetSearchItems(&set);
  engine->HandleAllowables(wide_allowables);
  const std::size_t unit = line.conc_line.Unicode() ? 2 : 1;
  const void* text = static_cast<const std::uint8_t*>(line.conc_line.Data()) + static_cast<std::size_t>(start) * unit;
  std::vector<TSearchFound_Rec> hits;
  engine->PrepareFirst(
      text, end - start,
      [&](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
        // A hit may start one character off the exact place and still count.
        if (exact_at != nullptr && std::abs(start + h.char_index - line.midpoint - *exact_at) > 1) return false;
        hits.push_back(h);
        return true;
      },
      skip_punctuation_);
  std::int32_t words_found = 0;
  for (std::int32_t i = 0; i < set.Count(); ++i) {
    const bool this_one = engine->SearchAndDo(i) > 0;
    if (this_one) ++words_found;
    if (all_required && !this_one) return false;
    if (!all_required && this_one && found == nullptr) return true;
  }
  if (found != nullptr) *found = std::move(hits);
  return words_found > 0;
}

// Builds the set at a search word's first hit and keeps it for the others. The sets are held by
// pointer, so a reference given out stays valid when the vector grows.
const TBaseSearchItems& TConcordBufferProcessor::OwnContextWords(std::int32_t sw) {
  const TBaseSearchItems& items = *setup_.search_words;
  if (own_context_.size() < static_cast<std::size_t>(items.Count()))
    own_context_.resize(static_cast<std::size_t>(items.Count()));
  auto& set = own_context_[static_cast<std::size_t>(sw)];
  if (!set) {
    set = std::make_unique<TContextWordItems>(items.Syntax().AsArray(), items.Locale());
    // Each was parsed when the search word was added.
    for (const WideString& w : items.GetPattern(sw).own_context) set->AddedSearchWords(w);
  }
  return *set;
}

// Turns the exact gap into a place relative to the midpoint: a gap of -1 is the word just left of
// the node. False, for a gap of 0 or one outside the span, means the whole horizon counts.
bool TConcordBufferProcessor::ExactContextPlace(const TConcordEntryRec& line, std::int32_t& at) const {
  const std::int32_t gap = setup_.settings->ExactContextGap();
  const std::int32_t position = kNodeSpan + gap;
  if (gap == 0 || position < 0 || position >= kSpanSlots) return false;
  const TSortInfoRec r = SortInfoAtPosition(line, position);
  // No word stands there: no context word can.
  at = r.coll_length > 0 ? r.start_position : std::numeric_limits<std::int16_t>::min();
  return true;
}

// Exclusion words are tried first: one of them in the horizon rejects the line whatever its
// context words. Without context words in use the line then passes. Otherwise they must be found,
// and the words they stand in are recorded in the line.
bool TConcordBufferProcessor::PassesContextAndExclusion(TConcordEntryRec& line, std::int32_t sw) {
  const TConcSettingsRec32& s = *setup_.settings;
  const TBaseSearchItems* excl = setup_.exclusion_words;
  const TBaseSearchItems* ctx = setup_.context_words;
  const bool own = (setup_.search_words->GetSWR(sw).flags & kSWFlagOwnContext) != 0;
  const bool exclusion = s.ExclusionWordsInUse() && excl != nullptr && excl->Count() > 0;
  const bool context = own || (s.ContextWordsInUse() && ctx != nullptr && ctx->Count() > 0);
  if (!exclusion && !context) return true;
  const std::int32_t lo = kNodeSpan - Horizon(s.ContextHorizonLeft());
  const std::int32_t hi = kNodeSpan + Horizon(s.ContextHorizonRight());
  std::int32_t horizon_start = 0;
  if (exclusion && FoundInHorizon(line, lo, hi, *excl, false, nullptr, horizon_start)) return false;
  if (!context) return true;
  // A search word's own context words stand in for the set's.
  const TBaseSearchItems& set = own ? OwnContextWords(sw) : *ctx;
  // The demand for all words holds only for the common set; of a search word's own context words
  // one is enough.
  const bool all_required = !own && set.AllRequired;
  std::int32_t exact_at = 0;
  const bool exact = set.ExactPosition && ExactContextPlace(line, exact_at);
  std::vector<TSearchFound_Rec> found;
  if (!FoundInHorizon(line, lo, hi, set, all_required, &found, horizon_start, exact ? &exact_at : nullptr))
    return false;
  // Each context word takes the place of the word it stands in.
  for (const TSearchFound_Rec& h : found) {
    // From an index in the horizon to a distance from the midpoint: 460 + 12 - 500 = -28, which
    // falls in a word starting at -30 with 7 characters.
    const std::int32_t at = horizon_start + h.char_index - line.midpoint;
    for (std::int32_t p = lo; p <= hi; ++p) {
      const TSortInfoRec r = SortInfoAtPosition(line, p);
      if (p == kNodeSpan || r.coll_length <= 0 || at < r.start_position || at >= r.start_position + r.coll_length)
        continue;
      TSortInfoRec w = r;
      // The start stays that of the word, but the length is the hit's, so a context phrase of
      // several words is covered as a whole.
      w.coll_length = static_cast<std::int16_t>(h.length);
      line.other_context_words.Add(w);
      break;
    }
  }
  return true;
}

// Finds the tags in force at the hit. Section starts serve when the text has section or media
// tags; otherwise the tags standing in the line before the hit do. In the second case
// tag_positions_in_line must be filled already. Without either source the context is empty and the
// distance 0.
void TConcordBufferProcessor::ComputeTagContext(TConcordEntryRec& line, std::int32_t hit_index) {
  const TConcordanceList& list = *setup_.list;
  line.tag_context = TConcordText(list.OperatingInUnicode());
  line.tag_context_distance_from_SW = 0;
  line.tag_context_sort_Ptrpos = 0;
  WideString context;
  const TSectionStartsList* sections = BufferDetails.SectionStarts.get();
  if ((BufferDetails.HasSectionTags || BufferDetails.HasMediaTags) && sections != nullptr) {
    // Section starts are measured in bytes of the buffer: the distance is
    // given in characters.
    const std::int64_t at = TagMeasureOfWindowIndex(hit_index);
    const std::int32_t i = sections->IndexAtOrBefore(at);
    if (i < 0) return;
    context = sections->Items(i).text;
    // At 5,000 with a section start at 4,000, a UTF-16 text gives a distance of 1,000 / 2 = 500
    // characters.
    line.tag_context_distance_from_SW = static_cast<std::int32_t>(std::min<std::int64_t>(
        (at - sections->Items(i).position) / (unicode_ ? 2 : 1), std::numeric_limits<std::int32_t>::max()));
  } else {
    if (fTagHandler == nullptr || fTagHandler->ArrayOfTagfileTags.empty()) return;
    const std::vector<TextTagRec>& tags = fTagHandler->ArrayOfTagfileTags;
    const std::vector<TTagPositionRec>& in_line = line.tag_positions_in_line.items;
    bool unique_taken = false;
    // Goes leftwards from the hit, taking each on tag but only the nearest unique one, and puts
    // each text in front. Before a hit, on tag A and unique tags U1 and U2 give A followed by U2.
    for (auto r = in_line.rbegin(); r != in_line.rend(); ++r) {
      if (r->tag_position > line.midpoint || r->tag_number < 1 ||
          r->tag_number > static_cast<std::int32_t>(tags.size()))
        continue;
      const TTag_OnOffUnique type = tags[static_cast<std::size_t>(r->tag_number - 1)].FromSwapFile.tag_type;
      const bool unique = type == unique_tag && !unique_taken;
      if (type != on_tag && !unique) continue;
      const std::int32_t from = std::clamp<std::int32_t>(r->tag_position, 0, line.conc_line.Length());
      const std::int32_t to = std::clamp<std::int32_t>(from + r->used_length, from, line.conc_line.Length());
      WideString text;
      if (line.conc_line.Unicode()) {
        const auto* chars = static_cast<const char16_t*>(line.conc_line.Data());
        text.assign(chars + from, chars + to);
      } else {
        const auto* bytes = static_cast<const char*>(line.conc_line.Data());
        text = CodePageToWide(list.Codepage, std::string_view(bytes + from, static_cast<std::size_t>(to - from)));
      }
      // Taken before the new text is put in front, so at the end it is the length of all but the
      // leftmost tag, at most 255; with a single tag it is 0.
      line.tag_context_sort_Ptrpos = static_cast<std::uint8_t>(std::min<std::size_t>(context.size(), 255));
      context = text + context;
      if (unique) {
        unique_taken = true;
        line.tag_context_distance_from_SW = line.midpoint - r->tag_position;
      }
    }
  }
  line.tag_context = TConcordText::FromWide(context, list.OperatingInUnicode(), list.Codepage);
}

// Without tag context words every line passes. The flag is cleared before each search because only
// the callback sets it; a leftover from the line before would let this one through.
bool TConcordBufferProcessor::TagContextWordsFindLine(const TConcordEntryRec& line) {
  const TBaseSearchItems* set = setup_.tag_context_words;
  if (set == nullptr || set->Count() == 0) return true;
  if (!tag_context_engine_) tag_context_engine_ = std::make_unique<TTagContextSearch>(set->Locale());
  tag_context_engine_->SetSearchItems(set);
  fTagContextWordFound = false;
  tag_context_engine_->SearchTagContext(
      line.tag_context.ToWide(setup_.list->Codepage),
      [this](TSearchAndDoEngine& sender, const TSearchFound_Rec& hit) { return DoTagContextWordFound(sender, hit); });
  return fTagContextWordFound;
}

bool TConcordBufferProcessor::DoTagContextWordFound(TSearchAndDoEngine& sender, const TSearchFound_Rec&) {
  sender.FoundEnough();
  fTagContextWordFound = true;
  return true;
}

// Last step for an accepted hit: counts it, completes the line and hands it to the list. At the
// maximum for its search word the line is dropped and the limit noted. The line is moved into the
// list, so whatever is needed from it must be read before AddLine.
bool TConcordBufferProcessor::StoreConcordanceLine(TConcordEntryRec&& line, std::int32_t sw, std::int64_t position) {
  TConcordanceList& list = *setup_.list;
  // Taken before a jump position sets word_num to 0, so the gap test goes on working with the real
  // word number.
  last_hit_word_num_ = line.word_num;
  auto& counter = list.sws_found_counter;
  // The counter counts stored lines only: a line over the maximum is not
  // counted.
  if (counter[static_cast<std::size_t>(sw)] >= max_per_word_) {
    list.sw_limit_reached = true;
    setup_.engine->FoundEnough();
    return false;
  }
  ++counter[static_cast<std::size_t>(sw)];
  if (static_cast<std::size_t>(sw) >= peak_per_word_.size()) peak_per_word_.resize(static_cast<std::size_t>(sw) + 1, 0);
  // The counter can fall again when lines are removed as too close; the peak keeps the highest
  // value it reached.
  peak_per_word_[static_cast<std::size_t>(sw)] =
      std::max(peak_per_word_[static_cast<std::size_t>(sw)], counter[static_cast<std::size_t>(sw)]);
  if (jumps_.Active()) {
    // A line found by its position says nothing of the words around.
    line.extras = {};
    line.word_num = 0;
    jumps_.Reached(line.byte_position);
    if (jumps_.Exhausted()) setup_.engine->FoundEnough();
  }
  const TBaseSearchItems& items = *setup_.search_words;
  line.sw_number = sw;
  line.textfile_date = setup_.textfile_date;
  if (line.sw_contains_a_tag) {
    // Start and end of the node within the line, the end being one past its last character: a
    // midpoint of 500, a node start of 0 and 12 characters give 500 and 512.
    line.sw_starts = static_cast<std::int16_t>(line.midpoint + line.Node().start_position);
    line.sw_finishes = static_cast<std::int16_t>(line.sw_starts + line.Node().coll_length);
  }
  if (line.tag_positions_in_line.Count() > 0) list.fHasTagFileData = true;
  const std::int32_t row = list.AddLine(std::move(line), position);
  peak_lines_ = std::max(peak_lines_, list.Count());
  // The search word is written as the line's category only where it tells lines apart: with
  // several search words, or when they are run one at a time.
  if (items.Count() > 1 || setup_.one_at_a_time) list.Entry(row)->SetCategoryString(items.GetSWR(sw).text, 2);
  ++lines_stored_;
  return true;
}

void TConcordBufferProcessor::RemoveTooCloseAcrossSearchWords(std::int32_t first_of_stretch,
                                                              std::int32_t first_of_word) {
  TConcordanceList& list = *setup_.list;
  // Removes lines of the current search word that stand 0 to allowed_gap_ words after a line of an
  // earlier one in this window. With a gap of 3 and the earlier line at word 100, word 102 goes
  // but word 98 stays. It runs backwards so that removing a row does not shift those still to be
  // checked.
  for (std::int32_t b = list.Count() - 1; b >= first_of_word; --b) {
    const std::int32_t wb = list.Entry(b)->fData.word_num;
    for (std::int32_t a = first_of_stretch; a < first_of_word; ++a) {
      const std::int32_t d = wb - list.Entry(a)->fData.word_num;
      if (d < 0 || d > allowed_gap_) continue;
      const auto sw = static_cast<std::size_t>(list.Entry(b)->fData.sw_number);
      // Lowered with the line, so the maximum per search word goes by the lines that remain.
      if (sw < list.sws_found_counter.size() && list.sws_found_counter[sw] > 0) --list.sws_found_counter[sw];
      list.Remove(b);
      --lines_stored_;
      break;
    }
  }
}

// --- re-reading ---------------------------------------------------------------------------------

namespace {

// A window start at or before wanted that the reader keeps (it rounds down
// to 256 bytes) and that begins a character: any even offset of UTF-16
// text, a byte that is no UTF-8 continuation byte otherwise (single-byte
// text may step back further than it needs). 0 when none is near.
std::int64_t AlignedWindowStart(const std::filesystem::path& path, std::int64_t wanted) {
  std::ifstream in(path, std::ios::binary);
  if (!in || wanted <= 0) return 0;
  unsigned char head[2] = {0, 0};
  in.read(reinterpret_cast<char*>(head), 2);
  const bool utf16 = (head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF);
  // Rounded down to a multiple of 256: 1,000 becomes 768. Being even, it cannot split a UTF-16
  // unit.
  std::int64_t at = (wanted / 256) * 256;
  if (utf16) return at;
  for (int tries = 0; tries < 64 && at > 0; ++tries, at -= 256) {
    // A read that met the end leaves the stream in a failed state, in which seekg would do
    // nothing.
    in.clear();
    in.seekg(at);
    const int c = in.get();
    if (c == EOF) return 0;
    // UTF-8 continuation bytes have the bits 10 at the top. Landing on one means the middle of a
    // character, so the search steps back another 256 bytes, 64 tries at most.
    if ((c & 0xC0) != 0x80) return at;
  }
  return 0;
}

}  // namespace

// Cuts a stored line again from its text, 2,000 characters wider up to kMaxLineWidth. The work is
// done on a copy, and status tells whether it was rebuilt, whether the text is missing, or whether
// it was left alone because it is wide enough, its text's size has changed or the hit could not be
// reached.
TConcordEntryRec ReReadConcordLine(const TConcordEntryRec& stored, const WideString& full_name,
                                   const TConcordSearchSetup& setup, ITextReaderHost* holder,
                                   TTextTagHandler* tag_handler, TReReadStatus& status) {
  status = TReReadStatus::not_re_read;
  TConcordEntryRec line = stored;
  if (stored.conc_line_chars >= TConcordanceList::kWideEnoughLine) return line;
  const std::int32_t width = std::clamp(stored.conc_line_chars, 1, kMaxLineWidth - 2000) + 2000;
  TChosenFileDetailsFullRec d;
  const std::size_t slash = full_name.find_last_of(u'/');
  d.folder_path = slash == WideString::npos ? WideString() : full_name.substr(0, slash);
  d.short_filename = slash == WideString::npos ? full_name : full_name.substr(slash + 1);
  WideString archive, entry;
  const bool zipped = SplitZipFileFullFileName(full_name, archive, entry);
  std::int64_t size = -1;
  std::error_code ec;
  if (zipped) {
    d.zip_entry_number = 1;  // the reader finds the entry by its name
    const std::filesystem::path zip = PathFromWide(archive);
    TZipEntryInfo e;
    if (ZipEntryAt(zip, FindZipEntry(zip, entry), e) && !e.is_directory) size = static_cast<std::int64_t>(e.size);
  } else {
    const std::filesystem::path p = PathFromWide(full_name);
    if (std::filesystem::is_regular_file(p, ec)) size = static_cast<std::int64_t>(std::filesystem::file_size(p, ec));
    // A failed query counts as a missing text, like a path that is no regular file.
    if (ec) size = -1;
  }
  if (size < 0) {
    status = TReReadStatus::text_missing;
    return line;
  }
  // A text that changed since the search would give another text's line.
  if (size != stored.byte_size_of_file) return line;
  // Half a line before the hit is at most 4 bytes a character.
  const std::int64_t wanted = std::max<std::int64_t>(0, std::int64_t{stored.byte_position} - 2 * std::int64_t{width});
  std::int64_t from = 0;
  if (zipped) {
    // An archive's entry is read from its start: the window must reach the hit.
    if (std::int64_t{stored.byte_position} + std::int64_t{width} * 4 > kChunkBytes) return line;
  } else {
    // With a width of 3,000 and the hit at byte 100,000, 94,000 is wanted and 93,952 is the first
    // offset tried.
    from = AlignedWindowStart(PathFromWide(full_name), wanted);
  }
  TConcordSearchSetup s = setup;
  s.width = width;
  // Folded as when the line was found, or a hit typed with separate marks
  // would not be found again.
  textsett_rec32 own_settings;
  if (holder == nullptr) GetTextSettings(own_settings);
  const bool precomposed = PrecomposedCharactersWanted(holder != nullptr ? holder->TextSettings() : own_settings);
  GuardedCall("ReReadConcordLine", false, [&] {
    TConcordBufferProcessor proc(s, holder, nullptr, tag_handler, d, precomposed, false);
    proc.RebuildLineFrom(&line, from);
    // Replaces the size RebuildLineFrom chose, so it must come after it. Reading starts at 0 here:
    // a hit at byte 20,000 and a width of 3,000 need 32,000.
    if (zipped) proc.SpareBufferSize = static_cast<std::int32_t>(std::int64_t{stored.byte_position} + 4 * width);
    if (proc.SetupTheBuffer() && proc.ReadAndProcess(-1) && proc.LineRebuilt()) status = TReReadStatus::rebuilt;
    return true;
  });
  // Any outcome but a rebuilt line gives back the stored entry, not the working copy, which a
  // failure may have left half changed.
  if (status != TReReadStatus::rebuilt) return stored;
  return line;
}

}  // namespace cv7
