#include "text_input/text_turns.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <utility>

#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// Texts the threads may run ahead of the caller's turn, small ones
// included (TTurnWindow), a thread.
constexpr std::int32_t kTextsAheadPerThread = 8;
constexpr auto kSpin = std::chrono::microseconds(100);

bool Stopped() { return panic_mode.load() > 0; }

}  // namespace

// --- TTextTurnStream -----------------------------------------------------------------------

bool TTextTurnStream::Push(TTextTurnEvent event) {
  std::lock_guard lock(mutex_);
  if (abandoned_) return false;
  // The caller takes a text's events once its end is in: waking it for
  // each one would cost a switch of threads per log line.
  if (event.kind != TTextTurnEvent::Kind::end) {
    events_.push_back(std::move(event));
    return true;
  }
  end_ = std::move(event);
  ended_.store(true, std::memory_order_release);
  changed_.notify_all();
  return true;
}

void TTextTurnStream::Defer(std::function<void()> effect) {
  TTextTurnEvent e;
  e.effect = std::move(effect);
  Push(std::move(e));
}

bool TTextTurnStream::Pop(TTextTurnEvent& event) {
  // Small texts end within moments: a short spin saves the caller a sleep
  // and a wake-up (two switches of threads) for each of them.
  const auto spin_until = std::chrono::steady_clock::now() + kSpin;
  while (!ended_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spin_until) {
  }
  std::unique_lock lock(mutex_);
  while (!ended_) {
    if (Stopped()) return false;
    if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && !ended_) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  if (!events_.empty()) {
    event = std::move(events_.front());
    events_.pop_front();
    return true;
  }
  if (end_taken_) return false;
  event = std::move(end_);
  end_taken_ = true;
  return true;
}

void TTextTurnStream::Abandon() {
  std::deque<TTextTurnEvent> dropped;
  TTextTurnEvent dropped_end;
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    dropped.swap(events_);
    dropped_end = std::move(end_);
    changed_.notify_all();
  }
  // The events die outside the lock: a result may take a while to free.
}

bool TTextTurnStream::Abandoned() {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

// --- TTurnWindow ------------------------------------------------------------------------------

TTurnWindow::TTurnWindow(const std::vector<std::int64_t>& sizes, std::int32_t window, std::int32_t most_ahead)
    : window_(window), most_ahead_(most_ahead) {
  starts_.reserve(sizes.size() + 1);
  starts_.push_back(0);
  for (const std::int64_t size : sizes) starts_.push_back(starts_.back() + std::max<std::int64_t>(0, size));
}

bool TTurnWindow::MayStart(std::int32_t text, std::int32_t turn) const {
  const std::int32_t ahead = text - turn;
  if (ahead < window_) return true;
  return ahead < most_ahead_ &&
         starts_[static_cast<std::size_t>(text)] - starts_[static_cast<std::size_t>(turn)] < kBytesAhead;
}

// --- TTextTurns ------------------------------------------------------------------------------

TTextTurns::TTextTurns(const std::vector<std::int64_t>& sizes, std::int32_t workers, std::uint32_t state, TWork work,
                       std::function<bool(std::int32_t text)> caller_may_work_ahead)
    : texts_(static_cast<std::int32_t>(sizes.size())),
      window_(sizes, 2 * (std::max(workers, 0) + 1), kTextsAheadPerThread * (std::max(workers, 0) + 1)),
      workers_count_(std::max(workers, 0)),
      work_(std::move(work)),
      caller_may_work_ahead_(std::move(caller_may_work_ahead)),
      state_(state) {
  streams_.resize(sizes.size());
  try {
    for (std::int32_t w = 0; w < workers; ++w) workers_.emplace_back([this, w] { Work(w); });
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      changed_.notify_all();
      room_.notify_all();
    }
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

TTextTurns::~TTextTurns() {
  std::vector<std::shared_ptr<TTextTurnStream>> left;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (auto& s : streams_)
      if (s) left.push_back(s);
    changed_.notify_all();
    room_.notify_all();
  }
  for (auto& s : left) s->Abandon();
  for (std::thread& t : workers_) t.join();
}

bool TTextTurns::Stopping() const { return cancelled_ || Stopped(); }

bool TTextTurns::MayStart() const { return window_.MayStart(next_to_start_, next_turn_); }

void TTextTurns::SetState(std::uint32_t state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

void TTextTurns::Work(std::int32_t worker) {
  // Named for a profiler's and a debugger's lists of threads.
  pthread_setname_np(pthread_self(), "cv7 text turns");
  for (;;) {
    // Made before a text is taken: short of memory, the worker takes none
    // and ends, and the caller works on the texts left.
    std::shared_ptr<TTextTurnStream> stream = NewStream();
    if (!stream) return;
    std::int32_t text = 0;
    {
      std::unique_lock lock(mutex_);
      while (!Stopping() && next_to_start_ < texts_ && !MayStart()) room_.wait_for(lock, kWaitSlice);
      if (Stopping() || next_to_start_ >= texts_) return;
      text = next_to_start_++;
      stream->state = state_;
      streams_[static_cast<std::size_t>(text)] = stream;
      changed_.notify_all();
      // The caller wakes one worker a turn; room for more wakes the next.
      if (next_to_start_ < texts_ && MayStart()) room_.notify_one();
    }
    RunWork(worker, text, *stream);
  }
}

std::shared_ptr<TTextTurnStream> TTextTurns::NewStream() noexcept {
  try {
    return std::make_shared<TTextTurnStream>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void TTextTurns::RunWork(std::int32_t worker, std::int32_t text, TTextTurnStream& stream) {
  const TScopedDeferredEffects scope(&stream);
  try {
    work_(worker, text, stream);
  } catch (...) {
    // The caller works on the text itself and meets the failure there.
    TTextTurnEvent end;
    end.kind = TTextTurnEvent::Kind::end;
    stream.Push(std::move(end));
  }
}

void TTextTurns::HelpWhileRunning(const TTextTurnStream& awaited) {
  if (!caller_may_work_ahead_) return;
  while (!awaited.Ended()) {
    std::shared_ptr<TTextTurnStream> stream = NewStream();
    if (!stream) return;
    std::int32_t text = 0;
    {
      std::lock_guard lock(mutex_);
      if (Stopping() || next_to_start_ >= texts_ || !MayStart() || !caller_may_work_ahead_(next_to_start_)) return;
      text = next_to_start_++;
      stream->state = state_;
      streams_[static_cast<std::size_t>(text)] = stream;
      changed_.notify_all();
    }
    RunWork(workers_count_, text, *stream);
  }
}

std::shared_ptr<TTextTurnStream> TTextTurns::TakeTurn(std::int32_t text, std::uint32_t state) {
  std::vector<std::shared_ptr<TTextTurnStream>> skipped;
  std::shared_ptr<TTextTurnStream> stream;
  {
    std::unique_lock lock(mutex_);
    if (text < next_turn_ || text >= texts_) return nullptr;
    if (next_turn_ < text) room_.notify_all();
    for (; next_turn_ < text; ++next_turn_) {
      auto& s = streams_[static_cast<std::size_t>(next_turn_)];
      if (s) skipped.push_back(std::move(s));
      s.reset();
    }
    auto& slot = streams_[static_cast<std::size_t>(text)];
    while (!slot) {
      // No worker has started the text: rather than wait, the caller
      // works on it itself.
      if (next_to_start_ == text && !Stopping()) {
        ++next_to_start_;
        ++next_turn_;
        room_.notify_one();
        lock.unlock();
        for (auto& s : skipped) s->Abandon();
        return nullptr;
      }
      if (Stopping()) {
        lock.unlock();
        for (auto& s : skipped) s->Abandon();
        return nullptr;
      }
      if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && !slot) {
        lock.unlock();
        MyYieldProcess();
        lock.lock();
      }
    }
    stream = std::move(slot);
    slot.reset();
    ++next_turn_;
    room_.notify_one();
  }
  for (auto& s : skipped) s->Abandon();
  if (stream->state != state) {
    stream->Abandon();
    return nullptr;
  }
  HelpWhileRunning(*stream);
  return stream;
}

}  // namespace cv7
