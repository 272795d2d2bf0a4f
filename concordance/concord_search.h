// The concordance search over one text's buffers.
//
// TConcordBufferProcessor reads one text through the reading pipeline
// (text_input/file_buf_handler.h) and runs the search engine
// (suite/general/search_engines.h) over it; each hit the engine reports may
// become a concordance line of the holder's list: limits, sampling, context
// and exclusion words, the gap to the previous hit and the user's library
// decide (DoSearchFound).
//
// Chunk edges. The pipeline hands the text over in chunks of about 2 MiB.
// The processor keeps its own window of the text: the tail of the text read
// so far (at least the line width and a margin before the first character
// not yet searched) followed by the new chunk. Each chunk searches the
// window up to a stretch of width + margin characters before its end,
// which it keeps for the next chunk; FinishText searches what is left when
// the text ends. So every hit sees the same characters around it, a phrase
// may straddle a chunk's edge, and lines, positions and word numbers do
// not depend on where the chunks were cut. A long chunk is not copied
// whole: the window takes the tail and the chunk's first stretch (the
// seam), the chunk's middle is searched where the reader keeps it, and
// its last stretch becomes the next tail; each hit still sees at least
// width + margin characters on either side.
//
// byte_position is the hit's offset in the file as stored (for a zipped
// text, in the entry's uncompressed bytes): the window keeps the file
// offset of the start of each chunk and counts the bytes of the
// characters before the hit in the text's own encoding (1 per single-byte
// character, 2 per UTF-16 unit, the UTF-8 length of each decoded
// character).
//
// Unit sizes. A line's sentence, paragraph, heading and section sizes (in
// extras) are known only when the unit closes: after each stretch the
// lines of this text whose unit closed in it are given the size, and
// FinishText closes the units still open.
//
// Jump-to positions. When the chosen text carries byte positions to jump
// to, a hit is taken only at or after the next position not yet reached;
// each line stored moves on to the following one, and with none left the
// text gives no more lines. Such lines carry no statistics (extras and
// word_num 0). The chosen text's list is read, never consumed.
//
// Tag context. With section or media tags, a line's tag context is the
// last section started at or before the hit, its distance the characters
// from that start to the hit. Otherwise, when the text keeps tag-file
// tags, it is the on-tags before the node in the line, led by the nearest
// unique tag, whose distance (characters to the node) it takes.
//
// Tag-context words. When the set of tag-context words holds any, a hit is
// kept only when one of them finds the line's tag context (the rule of
// TTagContextSearch in suite/general/search_engines.h); a line without a
// tag context is then dropped.
//
// Lines for their words. A search whose lines serve only the words around
// each hit (lines_for_their_words) cuts each line narrow first, about 16
// characters per position stored, and keeps it so when the narrow line
// holds every stored position as the full-width line would
// (TConcordLineAssembler::WordsWhollyInside) and its characters are all
// ASCII (the analyses capitalise an ASCII line word by word, any other line
// as a whole, so only then are its words cased alike at either width);
// otherwise the line is cut again at full width. The words, their lengths,
// boundaries and places from the midpoint are then those of a full-width
// line; the text shown is shorter, its width is the one stored, and it
// keeps no tag positions (its tags are never shown). Lines
// that context, exclusion or tag-context words, or a line library, must
// see whole are always cut at full width.
//
// The processor never asks for a text to be rewritten: a request to save a
// UTF-8 text as UTF-16 is withdrawn after each chunk and noted
// (conversion_withdrawn) for the caller to log.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "concordance/concord_line_builder.h"
#include "concordance/concord_list.h"
#include "concordance/concord_user_line.h"
#include "suite/general/search_engines.h"
#include "text_input/file_buf_handler.h"

namespace cv7 {

// Characters kept beyond the line width at a window's end (a phrase that
// begins before the stretch searched reads on into them) and before it.
inline constexpr std::int32_t kConcordWindowMargin = 4096;

// What one text's search works with; nothing here is owned.
struct TConcordSearchSetup {
  TConcordanceList* list = nullptr;
  const TConcSettingsRec32* settings = nullptr;
  TBaseSearchItems* search_words = nullptr;
  const TBaseSearchItems* context_words = nullptr;    // null: none
  const TBaseSearchItems* exclusion_words = nullptr;  // null: none
  const TBaseSearchItems* tag_context_words = nullptr;  // null or empty: none
  TSearchAndDoEngine* engine = nullptr;
  const TConcordUserLine* user_line = nullptr;  // null or unbound: none
  std::int32_t file_number = 0;                 // the text's number in the file-name list
  double textfile_date = 0;
  bool one_at_a_time = false;  // the set column is always filled
  std::int32_t width = 0;      // the line width; 0: the settings' width
  // The lines are read for the words around their hits alone (each word of
  // a word list's collocates): see "Lines for their words" above.
  bool lines_for_their_words = false;
  // On a worker thread (concord_parallel.h): the run's list, touched only
  // by effects replayed on the caller's thread (the log's count of lines so
  // far, its switch to UTF-16), and whether the caller gave the text up.
  TConcordanceList* run_list = nullptr;
  std::function<bool()> given_up;
};

// Byte offsets of a text to jump to, ascending, as the search consumes them.
struct TConcordJumpCursor {
  std::vector<std::int64_t> positions;
  std::size_t next = 0;
  bool Active() const { return !positions.empty(); }
  bool Exhausted() const { return next >= positions.size(); }
  std::int64_t Next() const { return positions[next]; }
  // A line was stored at byte offset at: the positions up to it are done.
  void Reached(std::int64_t at) {
    ++next;
    while (next < positions.size() && positions[next] <= at) ++next;
  }
};

// How a stored line's re-read ended.
enum class TReReadStatus : Byte {
  rebuilt = 0,
  not_re_read = 1,  // wide enough, the text changed, or the hit was not found
  text_missing = 2,
};

class TConcordBufferProcessor : public TBufferProcessor {
 public:
  TConcordBufferProcessor(const TConcordSearchSetup& setup, ITextReaderHost* holder,
                          TOnUpdateAllFileHandledInfo on_file_handled, TTextTagHandler* tag_handler,
                          const TChosenFileDetailsFullRec& details, bool requiring_precomposed, bool is_first_file);
  ~TConcordBufferProcessor() override;

  bool SetupTheBuffer() override;
  bool ProcessAChunkOfFile(std::int32_t file_number, std::int32_t chunk, std::int32_t chunks) override;
  void HandleTextStatsAtEndOfBuffer(std::int32_t chunk, std::int32_t chunks) override;
  // Searches what the chunks left; call once after ReadAndProcess succeeded.
  bool FinishText();

  // Lines this text gave so far.
  std::int32_t LinesStored() const { return lines_stored_; }
  // Running words of the text searched so far.
  std::int32_t RunningWords() const;
  // The most lines the list held, and per search word the highest count,
  // while this text was searched.
  std::int32_t PeakLines() const { return peak_lines_; }
  const std::vector<std::int32_t>& PeakPerWord() const { return peak_per_word_; }
  bool conversion_withdrawn = false;

  // The hit's offset in the file as stored, for a character of the window.
  std::int64_t FileOffsetOfWindowIndex(std::int32_t index);

  // Makes the processor read only the window that starts at file offset
  // from (a character boundary of the text) and rebuild line there at the
  // processor's width instead of searching; call before ReadAndProcess.
  void RebuildLineFrom(TConcordEntryRec* line, std::int64_t from);
  bool LineRebuilt() const { return line_rebuilt_; }

 private:
  struct TAnchor {
    std::int32_t index = 0;  // window index of a chunk's first character
    std::int64_t file_offset = 0;
    // The tag handler's measure of section starts at index: the chunk's
    // file position + its characters before it in bytes of the buffer.
    std::int64_t tag_measure = 0;
  };
  // Appends the chunk's first take characters to the window.
  void AppendChunk(std::int32_t take);
  bool SearchWindow(std::int32_t limit);
  void KeepTail(std::int32_t resume_at);
  // The view: the window, or the chunk where the reader keeps it.
  void ViewOwned();
  void ViewChunk();
  // From the chunk's view: its characters from width + margin before
  // resume_at on become the window.
  void KeepTailOfChunk(std::int32_t resume_at);
  std::int64_t BytesOfUnits(std::int32_t from, std::int32_t to) const;
  bool DoSearchFound(TSearchAndDoEngine& sender, const TSearchFound_Rec& hit);
  bool PassesContextAndExclusion(TConcordEntryRec& line, std::int32_t sw);
  // Whether set finds anything in the line's stretch from position lo to
  // position hi (cut at the boundary level); hits land in found. With
  // exact_at, a hit counts only within one character of that place
  // (counted from the midpoint).
  bool FoundInHorizon(const TConcordEntryRec& line, std::int32_t lo, std::int32_t hi, const TBaseSearchItems& set,
                      bool all_required, std::vector<TSearchFound_Rec>* found, std::int32_t& horizon_start,
                      const std::int32_t* exact_at = nullptr);
  // The context words of a search word's own (made once per word).
  const TBaseSearchItems& OwnContextWords(std::int32_t sw);
  // Where the exact-position test expects a context word (from the
  // midpoint; far outside the line when no word stands at the position);
  // false when the exact gap is 0 or 50 + gap is no position.
  bool ExactContextPlace(const TConcordEntryRec& line, std::int32_t& at) const;
  void ComputeTagContext(TConcordEntryRec& line, std::int32_t hit_index);
  // Whether a tag-context word finds the line's tag context (true when the
  // set is empty or missing).
  bool TagContextWordsFindLine(const TConcordEntryRec& line);
  bool DoTagContextWordFound(TSearchAndDoEngine& sender, const TSearchFound_Rec& hit);
  std::int64_t TagMeasureOfWindowIndex(std::int32_t index) const;
  // Gives the lines of this text whose units closed their sizes.
  void ApplyUnitSizes();
  // position: where the line's cut begins in the text (units as read).
  bool StoreConcordanceLine(TConcordEntryRec&& line, std::int32_t sw, std::int64_t position);
  void RemoveTooCloseAcrossSearchWords(std::int32_t first_of_chunk, std::int32_t first_of_word);

  TConcordSearchSetup setup_;
  TConcordLineAssembler assembler_;
  // The narrow cut of lines for their words (null: every line full width).
  std::unique_ptr<TConcordLineAssembler> narrow_assembler_;
  std::unique_ptr<TAdditionalSearchAndDoEngine> context_engine_;
  std::unique_ptr<TAdditionalSearchAndDoEngine> exclusion_engine_;
  std::unique_ptr<TTagContextSearch> tag_context_engine_;
  bool fTagContextWordFound = false;
  std::int32_t width_ = 0;
  std::int32_t max_per_word_ = 0;
  std::int32_t allowed_gap_ = -1;
  std::int32_t last_hit_word_num_ = -1000;
  std::int32_t lines_stored_ = 0;
  std::int32_t peak_lines_ = 0;
  std::vector<std::int32_t> peak_per_word_;
  bool skip_punctuation_ = false;
  bool randomising_ = false;
  std::uint32_t random_range_ = 0;
  std::uint64_t random_state_ = 0;
  // The window: characters (bytes or UTF-16 units) and kinds, each with two
  // zero entries after the last.
  std::vector<std::uint8_t> text_;
  std::vector<Word> kinds_;
  std::int32_t length_ = 0;
  std::int32_t search_from_ = 0;  // the first window character not yet searched
  // What the search reads (the anchors describe it): the window, or the
  // middle of a long chunk in the reader's own memory.
  // Units of the text before the view's, the window's and the chunk's
  // first character, and all the chunks' so far: a line's place in its
  // text, for the line store.
  std::int64_t view_base_ = 0;
  std::int64_t window_base_ = 0;
  std::int64_t chunk_base_ = 0;
  std::int64_t units_read_ = 0;
  const std::uint8_t* view_text_ = nullptr;
  const Word* view_kinds_ = nullptr;
  std::int32_t view_length_ = 0;
  bool unicode_ = false;
  bool first_chunk_ = true;
  std::vector<TAnchor> anchors_;
  TConcordEntryRec* rebuilt_line_ = nullptr;
  bool line_rebuilt_ = false;
  void RebuildStoredLine();
  std::int32_t cursor_index_ = -1;  // a position whose file offset is known
  std::int64_t cursor_offset_ = 0;
  TConcordJumpCursor jumps_;
  std::int32_t first_line_of_text_ = 0;
  // Per unit: lines before this one of the text have their size.
  std::array<std::int32_t, 4> sized_from_{};
  std::vector<std::unique_ptr<TBaseSearchItems>> own_context_;
};

// The record of a stored line re-read from its text at its width + 2000
// characters: the text (full_name; a zipped text as "archive|entry") is
// read again only when the line is narrower than
// TConcordanceList::kWideEnoughLine and the text's size equals the line's
// byte_size_of_file; the window starts at a character boundary of the
// text's encoding far enough before byte_position for half a line of
// characters of up to 4 bytes each. The stored line is
// left as it is; status says what happened.
TConcordEntryRec ReReadConcordLine(const TConcordEntryRec& stored, const WideString& full_name,
                                   const TConcordSearchSetup& setup, ITextReaderHost* holder,
                                   TTextTagHandler* tag_handler, TReReadStatus& status);

}  // namespace cv7
