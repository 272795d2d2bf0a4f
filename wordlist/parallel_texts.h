// The chosen texts of a word list read on worker threads.
//
// Reading a text (opening it, inflating a zipped one, finding its encoding,
// decoding, the tag and marker steps, character kinds, capitals) depends on
// the text and the settings alone, so the texts can be read side by side.
// Counting cannot: the tree, the statistics, the running words and every
// callback follow the chosen order. So each worker reads one text at a time
// into a stream of events (the prepared chunks, the tree's unit switches and
// everything the reader would have done that a caller can see: log lines,
// the yield hook, progress, the current activity; suite/general/
// worker_effects.h), and the caller's thread takes the texts in the chosen
// order and replays each stream into the tree exactly where the reader
// would have handed it the chunks. One thread and eight give the same bytes.
//
// Safety rules of this unit:
//  1. The workers live inside one computation: TParallelTextReader starts
//     them and its destructor cancels and joins them, whatever happened.
//  2. A worker never touches the holder, the tree, the chosen set, the log,
//     the hooks or the progress object; it reads a copy of the text settings,
//     its own tag handler and a copy of the chosen texts' details.
//  3. Memory is bounded: a worker starts a text only while it is fewer than
//     2 x workers texts ahead of the caller, and stops reading a text while
//     kChunksAhead of its chunks wait for the caller.
//  4. A stop (panic_mode) ends every wait within about 10 ms; the caller's
//     waits run the yield hook about every 10 ms.
//  5. A text read under other text settings than the caller's at its turn
//     (an earlier text switched the run to UTF-16) is not used: the caller
//     reads it again itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "suite/settings/settings_records.h"
#include "text_input/chosen_files.h"
#include "text_input/file_buf_handler.h"
#include "text_input/text_reader_host.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

class TTextTagHandler;

// One chunk a worker prepared for the counting tree.
struct TReadChunk {
  std::vector<std::uint8_t> units;  // the characters, then one zero character
  TKindsVector kinds;               // one per character, then two zeros
  TTagsFoundArray markers{};
  std::int64_t position = 0;  // ChunkFilePosition
  std::int64_t lowest_jump_to = 0;
  std::int32_t characters = 0;
  std::int32_t file_number = 0;
  bool unicode = false;
  bool goes_on = false;  // TextGoesOnAfterChunk
};

// What the reading of one text came to.
struct TReadOutcome {
  bool setup_ok = false;
  bool read_ok = false;
  std::exception_ptr failure;  // thrown by the reader; rethrown at the text's turn
  std::int64_t file_size = 0;
  bool is_unicode = false;
  bool conversion_withdrawn = false;
  TFileHandledRec info;
};

struct TReadEvent {
  // effect: run it; unicode_change: the tree's conversion callback;
  // settings_unicode: the reader switched the text settings to UTF-16 (or
  // back); chunk: the tree's share of ProcessAChunkOfFile; end: the outcome.
  enum class Kind : Byte { effect, unicode_change, settings_unicode, chunk, end };
  Kind kind = Kind::effect;
  std::function<void()> effect;
  bool unicode = false;
  std::unique_ptr<TReadChunk> chunk;
  std::unique_ptr<TReadOutcome> outcome;
};

// One text's events, from its worker to the caller's thread.
class TReadTextStream {
 public:
  // Chunks a worker may have waiting for the caller in one text.
  static constexpr std::size_t kChunksAhead = 2;

  // The text settings' UTF-16 switch the text was read under.
  bool must_use_unicode = false;

  // Worker: adds an event; waits while kChunksAhead chunks wait. False when
  // the caller gave the text up or the run stops (the worker stops reading).
  bool Push(TReadEvent event);
  // Caller: the next event, waiting for it (running the yield hook about
  // every 10 ms). False when the run stops before it comes.
  bool Pop(TReadEvent& event);
  // Caller: the text is given up; its worker stops at its next event.
  void Abandon();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TReadEvent> events_;
  std::size_t chunks_ = 0;
  bool abandoned_ = false;
};

class TParallelTextReader {
 public:
  struct TSetup {
    textsett_rec32 text_settings;
    const TTextTagHandler* tag_handler = nullptr;  // cloned for each worker
    bool cut_low_case = false;
    bool case_sensitive = false;
    bool precomposed = false;
    bool may_save_cache = false;
  };

  // Whether the texts of this run may be read by workers: not when the
  // tag handler cannot be shared out, or when reading a text might ask the
  // user a question.
  static bool Possible(const TTextTagHandler* tag_handler);

  // Starts workers (at least 2) on texts, which are read in order.
  TParallelTextReader(std::vector<TChosenFileDetailsFullRec> texts, TSetup setup, std::int32_t workers);
  // Cancels the reading and joins the workers.
  ~TParallelTextReader();
  TParallelTextReader(const TParallelTextReader&) = delete;
  TParallelTextReader& operator=(const TParallelTextReader&) = delete;

  // The stream of text text_number when it is the next in order and was
  // read under the UTF-16 switch must_use_unicode; null otherwise (the text
  // is then given up, and the caller reads it itself). Texts skipped over
  // are given up. Null at a stop.
  std::shared_ptr<TReadTextStream> TakeTurn(std::int32_t text_number, bool must_use_unicode);
  // The caller's UTF-16 switch changed: texts started from now on read
  // under it.
  void SetMustUseUnicode(bool value);

  // Chunks are handed back once counted and filled again by the workers:
  // their memory is touched once, not once a chunk.
  std::unique_ptr<TReadChunk> TakeSpareChunk();
  void GiveBackChunk(std::unique_ptr<TReadChunk> chunk);

 private:
  void Work(std::int32_t worker);
  void ReadOne(std::int32_t text_number, TReadTextStream& stream, TTextTagHandler* tag_handler);
  bool Stopping() const;

  std::vector<TChosenFileDetailsFullRec> texts_;
  TSetup setup_;
  std::int32_t window_;
  std::vector<std::unique_ptr<TTextTagHandler>> tag_handlers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<TReadTextStream>> streams_;  // by text; null before started and after its turn
  std::int32_t next_to_start_ = 0;
  std::int32_t next_turn_ = 0;
  bool must_use_unicode_ = false;
  bool cancelled_ = false;
  std::mutex spare_mutex_;
  std::vector<std::unique_ptr<TReadChunk>> spare_chunks_;
  std::vector<std::thread> workers_;
};

}  // namespace cv7
