#include "wordlist/parallel_texts.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "suite/general/file_routines.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// Texts the workers may run ahead of the caller's turn, small ones
// included (TTurnWindow), a worker.
constexpr std::int32_t kTextsAheadPerWorker = 4;
// The events most texts have (their end among them).
constexpr std::size_t kEventsReserved = 4;
// Turns of the caller a wake of a worker waiting for room, while the texts
// started are well ahead of the turn.
constexpr std::int32_t kTurnsAWake = 4;

std::vector<std::int64_t> SizesOf(const std::vector<TChosenFileDetailsFullRec>& texts) {
  std::vector<std::int64_t> sizes;
  sizes.reserve(texts.size());
  for (const TChosenFileDetailsFullRec& t : texts) sizes.push_back(t.size_bytes);
  return sizes;
}

bool Stopped() { return panic_mode.load() > 0; }

// Ends a text's stream with what its reading came to.
void PushEnd(TReadTextStream& stream, std::unique_ptr<TReadOutcome> outcome) {
  TReadEvent end;
  end.kind = TReadEvent::Kind::end;
  end.outcome = std::move(outcome);
  stream.Push(std::move(end));
}

// The text settings a worker reads and counts under: the caller's, with
// the UTF-16 switch the text started with. A switch the reader makes
// reaches the caller's holder when the text's turn comes.
class TWorkerHost final : public ITextReaderHost {
 public:
  TWorkerHost(TTextCount& count, TReadTextStream& stream) : count_(count), stream_(stream) {}
  const textsett_rec32& TextSettings() const override { return count_.TextSettings(); }
  void SetTextSettingsMustUseUnicode(bool value) override {
    count_.SetMustUseUnicode(value);
    TReadEvent e;
    e.kind = TReadEvent::Kind::settings_unicode;
    e.unicode = value;
    stream_.Push(std::move(e));
  }

 private:
  TTextCount& count_;
  TReadTextStream& stream_;
};

// Everything a worker would have done that the caller can see goes into the
// text's stream, in order.
class TStreamEffects final : public IDeferredEffects {
 public:
  explicit TStreamEffects(TReadTextStream& stream) : stream_(stream) {}
  void Defer(std::function<void()> effect) override {
    TReadEvent e;
    e.effect = std::move(effect);
    stream_.Push(std::move(e));
  }

 private:
  TReadTextStream& stream_;
};

// The word list's buffer processor on a worker: each chunk is counted into
// the text's own tree as the run's processor would count it into the run's.
class TWorkerReader final : public TBufferProcessor {
 public:
  TWorkerReader(TWorkerHost& host, TReadTextStream& stream, TTextCount& count, TTextTagHandler* tag_handler,
                const TChosenFileDetailsFullRec& details, const TParallelTextReader::TSetup& setup, bool first)
      : TBufferProcessor(
            &host, {},
            [&stream, &count](bool is_unicode) {
              count.tree->ConvertToUnicode(is_unicode);
              TReadEvent e;
              e.kind = TReadEvent::Kind::unicode_change;
              e.unicode = is_unicode;
              stream.Push(std::move(e));
            },
            tag_handler, details, 0, setup.precomposed, setup.may_save_cache, first),
        stream_(stream),
        count_(count),
        setup_(setup) {
    count_.tree->ftemp_stats.file_name = fFullFilename;
  }

  bool SetupTheBuffer() override {
    const bool ok = TBufferProcessor::SetupTheBuffer();
    // Section starts are kept only for an index.
    Retaining_Section_Starts = setup_.section_starts;
    if (fTagHandler != nullptr) fTagHandler->fTagFoundHandler = nullptr;
    return ok;
  }

  bool ProcessAChunkOfFile(std::int32_t file_number, std::int32_t /*chunk*/, std::int32_t /*chunks*/) override {
    // A text stopped part-way is never merged: any stop ends its counting,
    // as does the caller giving the text up.
    if (Stopped() || stream_.Abandoned()) {
      count_.stopped = true;
      return false;
    }
    if (setup_.cut_low_case) CutLowerCaseWords();
    if (!setup_.case_sensitive) Capitalise();
    if (!count_.tree->CountChunk(StartOfText, WChar_Kinds_Start(), ValidBufferCharacters(), ChunkFilePosition(),
                                 IsUnicode(), TextGoesOnAfterChunk(), BufferDetails.Arr_OfTextMarkersFound,
                                 file_number) ||
        Stopped()) {
      count_.stopped = true;
      return false;
    }
    count_.lowest_jump_to = Global_LowestJumpTo;
    return true;
  }

  void HandleTextStatsAtEndOfBuffer(std::int32_t /*chunk*/, std::int32_t /*chunks*/) override {
    // As on the caller's thread: a text is never rewritten.
    conversion_withdrawn = conversion_withdrawn || PleaseConvertTheFileToUnicode;
    PleaseConvertTheFileToUnicode = false;
  }

  bool conversion_withdrawn = false;

 private:
  TReadTextStream& stream_;
  TTextCount& count_;
  const TParallelTextReader::TSetup& setup_;
};

}  // namespace

// --- TTextIndexTokens ---------------------------------------------------------------------

bool TTextIndexTokens::Keep(const TIndexTokenArgs& token, std::size_t steps) {
  if (unfit) return false;
  if (tokens.size() >= kMostTokens || token.byte_position < 0 ||
      token.byte_position > std::numeric_limits<std::int32_t>::max()) {
    unfit = true;
    return false;
  }
  // Never more forms than tokens: the number fits its bits.
  const std::uint32_t form = forms.FindOrAdd(std::u16string_view(token.text.data(), token.text.size()),
                                             static_cast<std::uint32_t>(forms.Size()));
  MarkSteps(steps);
  TIndexTokenRec r;
  r.form_and_flags = form | (static_cast<std::uint32_t>(token.boundary_flags & 7) << TIndexTokenRec::kFormBits);
  r.running_words = token.running_words;
  r.byte_position = static_cast<std::uint32_t>(token.byte_position);
  tokens.push_back(r);
  return true;
}

void TTextIndexTokens::MarkSteps(std::size_t steps) {
  while (tokens_before_step.size() < steps) tokens_before_step.push_back(static_cast<std::uint32_t>(tokens.size()));
}

void TTextIndexTokens::Clear() {
  forms.Clear();
  tokens.clear();
  tokens_before_step.clear();
  unfit = false;
}

// --- TReadTextStream ---------------------------------------------------------------------

bool TReadTextStream::Push(TReadEvent event) {
  std::lock_guard lock(mutex_);
  if (abandoned_) return false;
  if (event.kind != TReadEvent::Kind::end) {
    events_.push_back(std::move(event));
    return true;
  }
  end_ = std::move(event);
  has_end_ = true;
  // The caller takes a text's events only once the text is done: waking it
  // for each (a system call, and a thread switch on a busy core) is no use.
  if (waiting_) changed_.notify_one();
  return true;
}

bool TReadTextStream::Pop(TReadEvent& event) {
  std::unique_lock lock(mutex_);
  while (events_.empty() && !has_end_) {
    if (Stopped()) return false;
    waiting_ = true;
    const std::cv_status woken = changed_.wait_for(lock, kWaitSlice);
    waiting_ = false;
    if (woken == std::cv_status::timeout && events_.empty() && !has_end_) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  if (events_.empty()) {
    event = std::move(end_);
    has_end_ = false;
    return true;
  }
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void TReadTextStream::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  events_.clear();
  end_ = TReadEvent{};
  has_end_ = false;
  changed_.notify_all();
}

bool TReadTextStream::Abandoned() {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

// --- TParallelTextReader ---------------------------------------------------------------------

bool TParallelTextReader::Possible(const TTextTagHandler* tag_handler) {
  if (tag_handler != nullptr && tag_handler->CloneForWorker() == nullptr) return false;
  // A UTF-8 text may make the reader ask whether to save it as UTF-16: a
  // question for the caller's thread.
  return (GetConvertTextFileOptions() & 0x0C) != 0x0C || Global_run_without_error_messages;
}

TParallelTextReader::TParallelTextReader(std::vector<TChosenFileDetailsFullRec> texts, TSetup setup,
                                         std::int32_t workers)
    : texts_(std::move(texts)),
      setup_(std::move(setup)),
      window_(SizesOf(texts_), 2 * workers, kTextsAheadPerWorker * workers) {
  must_use_unicode_ = setup_.text_settings.MustUseUnicode();
  zip_archives_.assign(setup_.zip_probe_names.size(), 0);
  done_bytes_ = setup_.bytes_before_first;
  streams_.resize(texts_.size());
  spares_ = std::make_unique<TWorkerSpares[]>(static_cast<std::size_t>(std::max(workers, 0)));
  spares_count_ = std::max(workers, 0);
  // The handlers are made here, on the caller's thread, from the caller's.
  for (std::int32_t w = 0; w < workers; ++w)
    tag_handlers_.push_back(setup_.tag_handler != nullptr ? setup_.tag_handler->CloneForWorker() : nullptr);
  live_workers_ = std::max(workers, 0);
  try {
    for (std::int32_t w = 0; w < workers; ++w) workers_.emplace_back([this, w] { Work(w); });
  } catch (...) {
    Cancel();
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

TParallelTextReader::~TParallelTextReader() {
  Cancel();
  for (std::thread& t : workers_) t.join();
}

void TParallelTextReader::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (auto& s : streams_)
      if (s) s->Abandon();
    changed_.notify_all();
    room_.notify_all();
  }
  {
    std::lock_guard lock(spare_mutex_);
    spares_closed_ = true;
  }
  for (std::int32_t w = 0; w < spares_count_; ++w) spares_[static_cast<std::size_t>(w)].given_back.notify_all();
}

bool TParallelTextReader::Stopping() const { return cancelled_ || Stopped(); }

bool TParallelTextReader::MayStart(std::int32_t text) const { return window_.MayStart(text, next_turn_); }

void TParallelTextReader::SetMustUseUnicode(bool value) {
  std::lock_guard lock(mutex_);
  must_use_unicode_ = value;
}

void TParallelTextReader::Work(std::int32_t worker) {
  // Named for a profiler's and a debugger's lists of threads.
  pthread_setname_np(pthread_self(), "cv7 text reader");
  // The caller waits for the probes and then for the first text: the first
  // worker reads that text while the others probe, and probes what is left
  // once it is done.
  bool probed = worker != 0;
  if (probed) ProbeZipArchives();
  const auto count = static_cast<std::int32_t>(texts_.size());
  std::vector<std::shared_ptr<TReadTextStream>> spent;
  for (;;) {
    // Taken before the lock, which every thread waits for, and before a
    // text is taken: a worker short of memory for them takes none and ends.
    std::shared_ptr<TReadTextStream> stream;
    std::unique_ptr<TReadOutcome> outcome;
    try {
      stream = std::make_shared<TReadTextStream>();
      stream->worker = worker;
      // Room for a text's few events, on the worker's heap.
      stream->spent.reserve(kEventsReserved);
      outcome = std::make_unique<TReadOutcome>();
    } catch (const std::bad_alloc&) {
      {
        std::lock_guard lock(mutex_);
        --live_workers_;
        changed_.notify_all();
      }
      stream.reset();
      if (!probed) ProbeZipArchives();
      FreeUntilClosed(worker, spent);
      return;
    }
    std::int32_t text = 0;
    std::int64_t bytes_before = 0;
    bool tree_unicode = false;
    bool more_room = false;
    {
      std::unique_lock lock(mutex_);
      while (!Stopping() && next_to_start_ < count && !MayStart(next_to_start_)) room_.wait_for(lock, kWaitSlice);
      if (Stopping() || next_to_start_ >= count) {
        lock.unlock();
        if (!probed) ProbeZipArchives();
        FreeUntilClosed(worker, spent);
        return;
      }
      text = next_to_start_++;
      stream->must_use_unicode = must_use_unicode_;
      streams_[static_cast<std::size_t>(text)] = stream;
      // Where the text's bytes start when the texts between the caller's
      // and this one are counted whole, with the sizes they were chosen
      // with (-1: not known; the caller then counts the text itself).
      bytes_before = text >= done_text_ ? done_bytes_ : -1;
      for (std::int32_t j = done_text_; j < text; ++j) bytes_before += texts_[static_cast<std::size_t>(j)].size_bytes;
      tree_unicode = tree_unicode_;
      more_room = next_to_start_ < count && MayStart(next_to_start_);
    }
    // Woken once the lock is free, so that the woken thread does not wait
    // for it at once. The caller wakes one worker every few turns; room for
    // more wakes the next.
    changed_.notify_all();
    if (more_room) room_.notify_one();
    FreeSpentStreams(worker, spent);
    ReadOne(text, *stream, std::move(outcome), tag_handlers_[static_cast<std::size_t>(worker)].get(), bytes_before,
            tree_unicode);
    if (!probed) {
      ProbeZipArchives();
      probed = true;
    }
  }
}

void TParallelTextReader::ProbeZipArchives() {
  // Small blocks: a name is a few system calls, and the caller waits for
  // the last of them.
  constexpr std::size_t kBlock = 16;
  const std::vector<WideString>& names = setup_.zip_probe_names;
  for (;;) {
    const std::size_t from = next_probe_.fetch_add(kBlock);
    if (from >= names.size()) return;
    const std::size_t to = std::min(names.size(), from + kBlock);
    // After a stop nobody reads the answer, but the count must still end.
    for (std::size_t i = from; i < to && !Stopped(); ++i) zip_archives_[i] = IsAZipFile(names[i]) ? 1 : 0;
    std::lock_guard lock(mutex_);
    probed_ += to - from;
    if (probed_ == names.size()) changed_.notify_all();
  }
}

std::vector<std::uint8_t> TParallelTextReader::ZipArchives() {
  // Rather than wait, the caller's thread looks at names too.
  ProbeZipArchives();
  std::unique_lock lock(mutex_);
  while (probed_ < zip_archives_.size()) {
    if (Stopping()) return {};
    if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && probed_ < zip_archives_.size()) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  if (Stopped()) return {};
  return std::move(zip_archives_);
}

void TParallelTextReader::ReadOne(std::int32_t text_number, TReadTextStream& stream,
                                  std::unique_ptr<TReadOutcome> outcome, TTextTagHandler* tag_handler,
                                  std::int64_t bytes_before, bool tree_unicode) {
  TStreamEffects effects(stream);
  const TScopedDeferredEffects scope(&effects);
  std::optional<TWorkerHost> host;
  std::optional<TWorkerReader> proc;
  // A large text's index tokens would take a great deal of memory until its
  // turn: the caller's thread reads it (a text without a count).
  if (setup_.index && texts_[static_cast<std::size_t>(text_number)].size_bytes > kLargestIndexText) {
    PushEnd(stream, std::move(outcome));
    return;
  }
  try {
    outcome->count = TakeSpareCount(stream.worker);
    if (outcome->count) {
      outcome->count->StartAgain(stream.must_use_unicode);
    } else {
      textsett_rec32 settings = setup_.text_settings;
      settings.SetMustUseUnicode(stream.must_use_unicode);
      outcome->count =
          std::make_unique<TTextCount>(settings, setup_.wordlist_settings, setup_.stats_basis, setup_.using_stop_list);
      outcome->count->tree =
          std::make_unique<TWordlistTree>(*outcome->count, setup_.byte_divisions, TOne_text_stats_rec{});
      outcome->count->worker = stream.worker;
      if (setup_.index) outcome->count->index_tokens = std::make_unique<TTextIndexTokens>();
    }
    TTextCount& count = *outcome->count;
    count.bytes_before = bytes_before;
    count.started_unicode = tree_unicode;
    // As the run's tree starts a text (MadeOneFileWordlist and the word
    // list's buffer processor).
    TWordlistTree& tree = *count.tree;
    tree.keep_overall_steps = true;
    if (tree_unicode) tree.SetUnicode(true);
    tree.file_bytes_done = bytes_before;
    tree.ftemp_stats.sttr_basis = setup_.stats_basis;
    tree.Clearables.file_number = text_number + 1;
    host.emplace(count, stream);
    proc.emplace(*host, stream, count, tag_handler, texts_[static_cast<std::size_t>(text_number)], setup_,
                 text_number == 0);
    outcome->setup_ok = proc->SetupTheBuffer();
    outcome->read_ok = outcome->setup_ok && proc->ReadAndProcess(text_number + 1);
    if (count.index_tokens) count.index_tokens->MarkSteps(tree.overall_steps.size());
    if (setup_.section_starts && proc->BufferDetails.SectionStarts) {
      // The handler (the worker's own) no longer points to the list it gives.
      if (tag_handler != nullptr && tag_handler->BufsSectionStarts == proc->BufferDetails.SectionStarts.get())
        tag_handler->BufsSectionStarts = nullptr;
      outcome->section_starts = std::move(proc->BufferDetails.SectionStarts);
    }
  } catch (...) {
    outcome->failure = std::current_exception();
  }
  if (proc) {
    outcome->file_size = proc->FileHandledInfo.FileSize();
    outcome->is_unicode = proc->IsUnicode();
    outcome->conversion_withdrawn = proc->conversion_withdrawn;
    outcome->info = proc->FileHandledInfo;
  }
  try {
    proc.reset();
  } catch (...) {
    // The reader's own report is the caller's (the outcome carries it).
  }
  PushEnd(stream, std::move(outcome));
}

std::unique_ptr<TTextCount> TParallelTextReader::TakeSpareCount(std::int32_t worker) {
  std::lock_guard lock(spare_mutex_);
  // The worker's own counts first: their memory is already its own and in
  // its cache. Another worker's spare still beats new memory, which costs
  // a page fault for every page the text fills.
  std::vector<std::unique_ptr<TTextCount>>* from = &spares_[static_cast<std::size_t>(worker)].counts;
  for (std::int32_t w = 0; from->empty() && w < spares_count_; ++w) from = &spares_[static_cast<std::size_t>(w)].counts;
  if (from->empty()) return nullptr;
  std::unique_ptr<TTextCount> count = std::move(from->back());
  from->pop_back();
  return count;
}

void TParallelTextReader::GiveBackCount(std::unique_ptr<TTextCount> count) {
  if (!count || !count->tree) return;
  TWorkerSpares& spares = spares_[static_cast<std::size_t>(count->worker)];
  bool wake = false;
  {
    std::lock_guard lock(spare_mutex_);
    spares.counts.push_back(std::move(count));
    wake = spares.freeing;
  }
  if (wake) spares.given_back.notify_one();
}

void TParallelTextReader::GiveBackStream(std::shared_ptr<TReadTextStream> stream) {
  if (!stream) return;
  std::lock_guard lock(spare_mutex_);
  spares_[static_cast<std::size_t>(stream->worker)].streams.push_back(std::move(stream));
}

void TParallelTextReader::FreeSpentStreams(std::int32_t worker, std::vector<std::shared_ptr<TReadTextStream>>& spent) {
  {
    std::lock_guard lock(spare_mutex_);
    spent.swap(spares_[static_cast<std::size_t>(worker)].streams);
  }
  // Freed outside the lock; the emptied list goes back at the next swap.
  spent.clear();
}

void TParallelTextReader::FreeUntilClosed(std::int32_t worker, std::vector<std::shared_ptr<TReadTextStream>>& spent) {
  TWorkerSpares& mine = spares_[static_cast<std::size_t>(worker)];
  std::vector<std::unique_ptr<TTextCount>> counts;
  std::unique_lock lock(spare_mutex_);
  mine.freeing = true;
  for (;;) {
    counts.swap(mine.counts);
    spent.swap(mine.streams);
    if (counts.empty() && spent.empty()) {
      // At a stop, what is left goes with the reader.
      if (spares_closed_ || Stopped()) break;
      mine.given_back.wait_for(lock, kWaitSlice);
      continue;
    }
    lock.unlock();
    counts.clear();
    spent.clear();
    lock.lock();
  }
  mine.freeing = false;
}

void TParallelTextReader::TextDone(std::int32_t next_text, std::int64_t bytes_done, bool tree_unicode) {
  std::lock_guard lock(mutex_);
  done_text_ = next_text;
  done_bytes_ = bytes_done;
  tree_unicode_ = setup_.one_tree && tree_unicode;
}

std::shared_ptr<TReadTextStream> TParallelTextReader::TakeTurn(std::int32_t text_number, bool must_use_unicode) {
  std::unique_lock lock(mutex_);
  const auto count = static_cast<std::int32_t>(texts_.size());
  if (text_number < next_turn_ || text_number >= count) return nullptr;
  if (next_turn_ < text_number) room_.notify_all();
  for (; next_turn_ < text_number; ++next_turn_) {
    auto& skipped = streams_[static_cast<std::size_t>(next_turn_)];
    if (skipped) skipped->Abandon();
    skipped.reset();
  }
  auto& slot = streams_[static_cast<std::size_t>(text_number)];
  // The text is not started yet: a worker waiting for room must take it.
  if (!slot) room_.notify_one();
  while (!slot) {
    if (Stopping()) return nullptr;
    if (live_workers_ == 0) {
      // No worker is left to start it: the caller reads it.
      ++next_turn_;
      next_to_start_ = std::max(next_to_start_, next_turn_);
      return nullptr;
    }
    if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && !slot) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  std::shared_ptr<TReadTextStream> stream = std::move(slot);
  slot.reset();
  ++next_turn_;
  // The turn's move lets one more text start. Waking a worker for it costs
  // this thread a system call, and most often a switch of threads on a busy
  // machine: while the texts started are well ahead of the turn, a worker
  // is woken every few turns instead, to start the texts let in meanwhile.
  const bool wake =
      next_turn_ % kTurnsAWake == 0 || next_to_start_ - next_turn_ < static_cast<std::int32_t>(workers_.size());
  lock.unlock();
  if (wake) room_.notify_one();
  if (stream->must_use_unicode != must_use_unicode) {
    stream->Abandon();
    return nullptr;
  }
  return stream;
}

}  // namespace cv7
