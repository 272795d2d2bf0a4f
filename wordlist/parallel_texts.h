// The chosen texts of a word list read and counted on worker threads.
//
// Reading a text (opening it, inflating a zipped one, finding its encoding,
// decoding, the tag and marker steps, character kinds, capitals) and
// counting its tokens depend on the text and the settings alone, so the
// texts can be taken side by side: each worker counts one text at a time
// into a tree of its own (TTextCount). What cannot be done side by side is
// the run's tree, its statistics, the running words and every callback:
// they follow the chosen order. So a worker also keeps, in order, everything
// the reader would have done that a caller can see (log lines, the yield
// hook, progress, the current activity; suite/general/worker_effects.h, and
// the tree's and the settings' switches to UTF-16) in the text's stream, and
// the caller's thread takes the texts in the chosen order, replays each
// stream and merges the text's tree into the run's (TWordlistTree::
// MergeText): one thread and eight give the same bytes.
//
// Safety rules of this unit:
//  1. The workers live inside one computation: TParallelTextReader starts
//     them and its destructor cancels and joins them, whatever happened.
//  2. A worker never touches the holder, the run's tree, the chosen set,
//     the log, the hooks or the progress object; it reads a copy of the
//     text and word-list settings, its own tag handler and a copy of the
//     chosen texts' details.
//  3. Memory is bounded: a worker starts a text only while it is fewer than
//     2 x workers texts ahead of the caller, or, for small texts, while the
//     texts from the caller's on hold fewer than 16 MiB and it is fewer
//     than 4 x workers texts ahead.
//  4. A stop (panic_mode) ends every wait and every text being counted
//     within about 10 ms; the caller's waits run the yield hook about every
//     10 ms.
//  5. A text whose counting depends on what came before it in a way the
//     worker guessed wrong is not used: the caller reads and counts it
//     again itself. That is a text read under other text settings than the
//     caller's at its turn (an earlier text switched the run to UTF-16), a
//     text whose bytes do not start where the worker expected (an earlier
//     text failed or had another size than when chosen: the dispersion
//     divisions are taken over all texts' bytes), and a text counted in
//     another text mode than the run's tree is in at its turn; and a text
//     the worker could not read (it may have run short of memory where the
//     caller's thread does not).
//  6. A worker makes what a text's end needs before it takes the text: one
//     short of memory ends and takes none, a text whose reading runs out of
//     memory still ends (its end takes none), and once no worker is left
//     the caller reads the texts itself.
#pragma once

#include <atomic>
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
#include "text_input/text_turns.h"
#include "wordlist/word_number_table.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

class TTextTagHandler;

// The tokens of one text bound for an index, in order, for the caller's
// thread to hand on: an index numbers a type when the run first meets it,
// which only the texts' order can tell.
struct TTextIndexTokens {
  // The most tokens a worker keeps for a text (12 bytes each); a text with
  // more is read by the caller's thread.
  static constexpr std::size_t kMostTokens = std::size_t{1} << 23;
  static_assert(kMostTokens <= TIndexTokenRec::kMostForms, "a form's number fits its bits");

  // The text's word forms (the tree's units), numbered from 0 as first met
  // (TIndexTokenRec).
  TWordNumberTable forms;
  std::vector<TIndexTokenRec> tokens;
  // For each of the tree's steps (TWordlistParentTree::overall_steps), the
  // tokens handed on before it was taken, filled as tokens come and at the
  // text's end (MarkSteps).
  std::vector<std::uint32_t> tokens_before_step;
  // The tokens cannot be handed on as kept: a token past what a record
  // holds, or a switch of the text mode after tokens were kept (they are in
  // the other units). The caller's thread reads the text.
  bool unfit = false;

  // Keeps a token; false once the text is unfit.
  bool Keep(const TIndexTokenArgs& token, std::size_t steps);
  // The tree has taken `steps` steps: those not yet marked were taken after
  // every token kept so far.
  void MarkSteps(std::size_t steps);
  void Clear();
};

// One text counted on its own: the tree and what it needs of a holder (a
// copy of the settings, its own running words, counted from 0). For an
// index, the tokens the tree hands to an index are kept (index_tokens).
class TTextCount final : public IWordlistTreeHost, public IWordlistRowSink {
 public:
  TTextCount(const textsett_rec32& text_settings, const wordlist_settings_rec& wordlist_settings,
             std::int32_t stats_basis, bool using_stop_list)
      : text_settings_(text_settings),
        wordlist_settings_(wordlist_settings),
        stats_basis_(stats_basis),
        using_stop_list_(using_stop_list) {}
  ~TTextCount() override { tree.reset(); }
  TTextCount(const TTextCount&) = delete;
  TTextCount& operator=(const TTextCount&) = delete;

  std::int32_t& RunningWords() override { return running_words_; }
  const wordlist_settings_rec& WordlistSettings() const override { return wordlist_settings_; }
  const textsett_rec32& TextSettings() const override { return text_settings_; }
  bool UsingStopList() const override { return using_stop_list_; }
  std::int32_t StatsTypeTokenBasis() const override { return stats_basis_; }
  IWordlistRowSink& RowSink() override { return *this; }
  // Never walked: a text's tree only ever goes into the run's.
  void AddRow(const TWordlistTreeRow& /*row*/) override {}
  bool AddToExistingRow(const TWordlistTreeRow& /*renamed*/, std::int32_t /*f*/) override { return false; }
  void UpdateCloudExtremes(std::int32_t /*f*/) override {}
  bool HasIndexHandler() const override { return index_tokens != nullptr; }
  bool IndexHandleAWord(std::int32_t& /*valid_type_token_ratio_types*/, const TIndexTokenArgs& token) override {
    return index_tokens->Keep(token, tree->overall_steps.size());
  }
  void IndexConvertToUnicode() override {
    if (!index_tokens->tokens.empty()) index_tokens->unfit = true;
  }
  void SetMustUseUnicode(bool value) { text_settings_.SetMustUseUnicode(value); }
  // Ready for the next text, as new but keeping the tree's memory.
  void StartAgain(bool must_use_unicode) {
    text_settings_.SetMustUseUnicode(must_use_unicode);
    running_words_ = 0;
    bytes_before = 0;
    started_unicode = false;
    stopped = false;
    lowest_jump_to = 0;
    if (tree) tree->StartAgainForText();
    if (index_tokens) index_tokens->Clear();
  }

  std::unique_ptr<TWordlistTree> tree;
  // Bytes of the texts before this one, as the worker expected them.
  std::int64_t bytes_before = 0;
  // The tree was started in UTF-16 (the run's tree was when the text began).
  bool started_unicode = false;
  // A stop came while the text was counted: its tree is not whole.
  bool stopped = false;
  std::int64_t lowest_jump_to = 0;
  // The worker that made the count (and so the tree's memory).
  std::int32_t worker = 0;
  // The tokens bound for an index; null when the run makes a word list.
  std::unique_ptr<TTextIndexTokens> index_tokens;

 private:
  textsett_rec32 text_settings_;
  wordlist_settings_rec wordlist_settings_;
  std::int32_t stats_basis_ = 0;
  bool using_stop_list_ = false;
  std::int32_t running_words_ = 0;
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
  std::unique_ptr<TTextCount> count;
  // An index's section starts of the text (positions in the text).
  std::unique_ptr<TSectionStartsList> section_starts;
};

struct TReadEvent {
  // effect: run it; unicode_change: the tree's conversion callback;
  // settings_unicode: the reader switched the text settings to UTF-16 (or
  // back); end: the outcome.
  enum class Kind : Byte { effect, unicode_change, settings_unicode, end };
  Kind kind = Kind::effect;
  std::function<void()> effect;
  bool unicode = false;
  std::unique_ptr<TReadOutcome> outcome;
};

// One text's events, from its worker to the caller's thread.
class TReadTextStream {
 public:
  // The text settings' UTF-16 switch the text was read under.
  bool must_use_unicode = false;
  // The worker that read the text.
  std::int32_t worker = 0;
  // The caller's list of the text's events: taken on the worker's heap and
  // freed by the worker once the caller is done with them (GiveBackStream).
  std::vector<TReadEvent> spent;

  // Worker: adds an event. False when the caller gave the text up (the
  // worker stops reading).
  bool Push(TReadEvent event);
  // Caller: the next event, waiting for it (running the yield hook about
  // every 10 ms). False when the run stops before it comes. A wait ends
  // early only for the text's end: the caller uses the events once the
  // text is done.
  bool Pop(TReadEvent& event);
  // Caller: the text is given up; its worker stops at its next event.
  void Abandon();
  bool Abandoned();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TReadEvent> events_;
  // The end, kept apart from the events: storing it takes no memory, so a
  // text whose reading ran out of memory still ends.
  TReadEvent end_;
  bool has_end_ = false;
  bool abandoned_ = false;
  bool waiting_ = false;  // the caller waits in Pop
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
    wordlist_settings_rec wordlist_settings;
    std::int32_t stats_basis = 0;
    bool using_stop_list = false;
    std::vector<std::int64_t> byte_divisions;
    // One tree takes every text of the run (not a tree of its own each).
    bool one_tree = true;
    // The run makes an index: each text's tokens are kept for it
    // (TTextIndexTokens), with the section starts when the tag handler has
    // section tags; a text larger than kLargestIndexText is left to the
    // caller's thread.
    bool index = false;
    bool section_starts = false;
    // Bytes counted before the first text.
    std::int64_t bytes_before_first = 0;
    // Files the workers look at to tell which are zip archives
    // (ZipArchives): first, before any text, but for the first worker,
    // which reads the first text and then helps.
    std::vector<WideString> zip_probe_names;
  };

  // The largest text an index run leaves to a worker: its tokens' records
  // take about twice its bytes until its turn.
  static constexpr std::int64_t kLargestIndexText = std::int64_t{32} << 20;

  // Whether the texts of this run may be read by workers: not when the
  // tag handler cannot be shared out, or when reading a text might ask the
  // user a question.
  static bool Possible(const TTextTagHandler* tag_handler);

  // Starts workers (at least 2) on texts, which are read and counted in order.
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
  // Which of setup.zip_probe_names are zip archives (one byte each,
  // non-zero: an archive), waiting for the workers to have looked (running
  // the yield hook about every 10 ms). Empty at a stop. Once only: the
  // answer is moved out.
  std::vector<std::uint8_t> ZipArchives();
  // The caller's UTF-16 switch changed: texts started from now on read
  // under it.
  void SetMustUseUnicode(bool value);

  // The caller's turn of text next_text - 1 is over: bytes_done bytes of
  // the texts before next_text were counted, and the run's tree is in
  // UTF-16 (tree_unicode). Texts started from now on count from there.
  void TextDone(std::int32_t next_text, std::int64_t bytes_done, bool tree_unicode);
  // A text's count once merged (or given up), for a worker to count the
  // next text into: a tree's memory is reserved and faulted in once, not
  // once a text. The worker that made it takes it first.
  void GiveBackCount(std::unique_ptr<TTextCount> count);
  // A text's stream (its spent events in it) once its turn is over: the
  // worker that read the text frees it at its next text, so that memory a
  // worker took goes back to that worker's heap from its own thread, not
  // from the caller's, where each free would contend for the worker's heap.
  void GiveBackStream(std::shared_ptr<TReadTextStream> stream);

 private:
  void Work(std::int32_t worker);
  void ProbeZipArchives();
  void ReadOne(std::int32_t text_number, TReadTextStream& stream, std::unique_ptr<TReadOutcome> outcome,
               TTextTagHandler* tag_handler, std::int64_t bytes_before, bool tree_unicode);
  bool Stopping() const;
  // Whether a worker may start `text` now (under mutex_).
  bool MayStart(std::int32_t text) const;
  std::unique_ptr<TTextCount> TakeSpareCount(std::int32_t worker);
  // Frees the streams given back that the worker read (on its thread);
  // spent is the worker's list to swap them into.
  void FreeSpentStreams(std::int32_t worker, std::vector<std::shared_ptr<TReadTextStream>>& spent);
  // Once no text is left to start: frees the worker's counts and streams as
  // the caller gives them back, beside the caller's last turns, until the
  // reader is cancelled or the run stops, rather than leave them all to the
  // caller's thread at the end (a count's tree takes about a millisecond to
  // free).
  void FreeUntilClosed(std::int32_t worker, std::vector<std::shared_ptr<TReadTextStream>>& spent);
  // Ends every wait of the workers: they stop at their next event.
  void Cancel();

  std::vector<TChosenFileDetailsFullRec> texts_;
  TSetup setup_;
  TTurnWindow window_;
  std::vector<std::unique_ptr<TTextTagHandler>> tag_handlers_;
  std::mutex mutex_;
  // The caller waits on changed_ (a text started, the zip archives probed),
  // the workers on room_ (the caller's turn moved on).
  std::condition_variable changed_;
  std::condition_variable room_;
  std::vector<std::shared_ptr<TReadTextStream>> streams_;  // by text; null before started and after its turn
  std::int32_t next_to_start_ = 0;
  std::int32_t next_turn_ = 0;
  // Workers that may still start texts: one short of memory for a text's
  // stream takes none and ends; with none left the caller reads the texts.
  std::int32_t live_workers_ = 0;
  bool must_use_unicode_ = false;
  bool cancelled_ = false;
  // What the caller counted: the first text not yet done, the bytes before
  // it and the run's tree's text mode.
  std::int32_t done_text_ = 0;
  std::int64_t done_bytes_ = 0;
  bool tree_unicode_ = false;
  // The zip probes: taken a block at a time; probed_ (under mutex_) counts
  // the names looked at.
  std::vector<std::uint8_t> zip_archives_;
  std::atomic<std::size_t> next_probe_{0};
  std::size_t probed_ = 0;
  // Counts and streams given back, by the worker that made them (under
  // spare_mutex_). A worker with no text left to start frees its own
  // (freeing), woken by given_back, until the spares are closed.
  struct TWorkerSpares {
    std::vector<std::unique_ptr<TTextCount>> counts;
    std::vector<std::shared_ptr<TReadTextStream>> streams;
    bool freeing = false;
    std::condition_variable given_back;
  };
  std::mutex spare_mutex_;
  std::unique_ptr<TWorkerSpares[]> spares_;
  std::int32_t spares_count_ = 0;
  bool spares_closed_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace cv7
