// Texts worked on by worker threads ahead of the caller and taken by the
// caller's thread in the chosen order.
//
// A computation over many texts whose per-text work depends only on the
// text, the settings and a little state of the run that the caller can
// name (a few bits, TTextTurns::state) hands that work to TTextTurns. Each
// worker takes the next text not yet started, works on it under the state
// the caller last published, and keeps in the text's stream, in order,
// every effect a caller could see (suite/general/worker_effects.h), any
// switch of the text settings to UTF-16 and, last, its result. The caller
// takes each text's stream at its turn (TakeTurn): a text started under
// another state than the caller's at its turn is given up, and the caller
// works on it itself, as it does when there are no workers. The caller's
// thread is one of the threads at work: a text no worker has started when
// its turn comes is the caller's own, so it never waits while a text is
// left to start, nor wakes for each text when the texts are small.
//
// Safety rules of this unit:
//  1. The workers live inside one computation: TTextTurns starts them and
//     its destructor cancels and joins them, whatever happened.
//  2. A worker runs its work with the stream as its deferred-effects sink:
//     nothing it would have shown happens on its thread.
//  3. Memory is bounded: a worker starts a text only while it is fewer than
//     2 x (workers + 1) texts ahead of the caller's turn, or, for small
//     texts, while the texts from the turn on hold fewer than 16 MiB and it
//     is fewer than 8 x (workers + 1) texts ahead.
//  4. A stop (panic_mode) ends every wait of the caller and of the workers
//     within about 10 ms; the caller's waits run the yield hook about every
//     10 ms.
//  5. Work that throws still ends its stream (with no result): the caller
//     then works on the text itself. Ending a stream takes no memory, and a
//     worker takes a text only once its stream is made, so a worker short
//     of memory ends its text or takes none, and the caller works on the
//     texts it left.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/worker_effects.h"

namespace cv7 {

// How far threads that read texts may run ahead of the caller's turn: any
// text fewer than `window` texts past the turn; past that, up to
// `most_ahead` texts past it while the texts from the turn on hold fewer
// than kBytesAhead bytes (their sizes as chosen; an unknown size counts as
// none). A large text at the turn then keeps the other threads busy with
// the small ones after it, while what waits stays a few megabytes of
// results.
class TTurnWindow {
 public:
  static constexpr std::int64_t kBytesAhead = std::int64_t{16} << 20;
  TTurnWindow(const std::vector<std::int64_t>& sizes, std::int32_t window, std::int32_t most_ahead);
  // Whether `text` may start while the caller's turn is at `turn`.
  bool MayStart(std::int32_t text, std::int32_t turn) const;

 private:
  std::int32_t window_;
  std::int32_t most_ahead_;
  // starts_[i]: the sizes of the texts before text i.
  std::vector<std::int64_t> starts_;
};

// What a worker made of one text; the computation's own kind derives.
class TTextTurnResult {
 public:
  virtual ~TTextTurnResult() = default;
};

struct TTextTurnEvent {
  // effect: run it; settings_unicode: the reader switched the text settings
  // to UTF-16 (or back); end: the result (null when the work failed).
  enum class Kind : Byte { effect, settings_unicode, end };
  Kind kind = Kind::effect;
  std::function<void()> effect;
  bool unicode = false;
  std::unique_ptr<TTextTurnResult> result;
};

// One text's events, from its worker to the caller's thread.
class TTextTurnStream final : public IDeferredEffects {
 public:
  // The caller's state the text was started under (set as a worker takes
  // the text, before the caller sees the stream).
  std::uint32_t state = 0;

  // Worker: adds an event. False when the caller gave the text up (the
  // worker may stop working on it).
  bool Push(TTextTurnEvent event);
  void Defer(std::function<void()> effect) override;
  // Caller: the next event once the text's end is in, waiting for it
  // (running the yield hook about every 10 ms). False when the run stops
  // before it comes.
  bool Pop(TTextTurnEvent& event);
  // Caller: the text is given up; its worker stops at its next event.
  void Abandon();
  bool Abandoned();
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TTextTurnEvent> events_;
  // The end, kept apart from the events: storing it takes no memory.
  TTextTurnEvent end_;
  bool end_taken_ = false;
  std::atomic<bool> ended_{false};
  bool abandoned_ = false;
};

class TTextTurns {
 public:
  // The work on text (0-based) by worker (0-based); it ends by pushing the
  // end event. Runs with the stream as the thread's deferred-effects sink.
  using TWork = std::function<void(std::int32_t worker, std::int32_t text, TTextTurnStream& stream)>;

  // Starts workers (at least 1) on the texts, whose sizes in bytes (as
  // chosen; -1 when not known) are `sizes`, under the caller's state;
  // the caller's thread works beside them (TakeTurn). While a text's
  // worker is still at it at the text's turn, the caller starts the next
  // texts itself, as a worker would (worker number workers), each one
  // caller_may_work_ahead allows: small ones, for the effects it keeps
  // back meanwhile (the yield hook among them) wait for their texts' turns.
  TTextTurns(const std::vector<std::int64_t>& sizes, std::int32_t workers, std::uint32_t state, TWork work,
             std::function<bool(std::int32_t text)> caller_may_work_ahead = {});
  // Cancels the work and joins the workers.
  ~TTextTurns();
  TTextTurns(const TTextTurns&) = delete;
  TTextTurns& operator=(const TTextTurns&) = delete;

  // The stream of text when it is the next in order and was started under
  // state; null otherwise (a text started is then given up; one not yet
  // started is no worker's any more): the caller works on it itself.
  // Texts skipped over are given up. Null at a stop.
  std::shared_ptr<TTextTurnStream> TakeTurn(std::int32_t text, std::uint32_t state);
  // The caller's state changed: texts started from now on start under it.
  void SetState(std::uint32_t state);

 private:
  void Work(std::int32_t worker);
  // A text's stream, or null when there is no memory for one.
  static std::shared_ptr<TTextTurnStream> NewStream() noexcept;
  void RunWork(std::int32_t worker, std::int32_t text, TTextTurnStream& stream);
  void HelpWhileRunning(const TTextTurnStream& awaited);
  bool Stopping() const;
  // Whether the next text may start now (under mutex_).
  bool MayStart() const;

  std::int32_t texts_;
  TTurnWindow window_;
  std::int32_t workers_count_;
  TWork work_;
  std::function<bool(std::int32_t text)> caller_may_work_ahead_;
  std::mutex mutex_;
  // The caller waits on changed_ (a text started), the workers on room_
  // (the caller's turn moved on).
  std::condition_variable changed_;
  std::condition_variable room_;
  std::vector<std::shared_ptr<TTextTurnStream>> streams_;  // by text; null before started and after its turn
  std::int32_t next_to_start_ = 0;
  std::int32_t next_turn_ = 0;
  std::uint32_t state_ = 0;
  bool cancelled_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace cv7
