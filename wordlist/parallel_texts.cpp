#include "wordlist/parallel_texts.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(10);

bool Stopped() { return panic_mode.load() > 0; }

// The text settings a worker reads under: the caller's, with the UTF-16
// switch the text started with. A switch the reader makes reaches the
// caller's holder when the text's turn comes.
class TWorkerHost final : public ITextReaderHost {
 public:
  TWorkerHost(const textsett_rec32& settings, TReadTextStream& stream) : settings_(settings), stream_(stream) {}
  const textsett_rec32& TextSettings() const override { return settings_; }
  void SetTextSettingsMustUseUnicode(bool value) override {
    settings_.SetMustUseUnicode(value);
    TReadEvent e;
    e.kind = TReadEvent::Kind::settings_unicode;
    e.unicode = value;
    stream_.Push(std::move(e));
  }

 private:
  textsett_rec32 settings_;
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

// The word list's reader on a worker: the chunk steps that belong to reading
// (the capitals, the lower-case cut) are done here; what the tree does with
// the chunk is left to the caller's thread.
class TWorkerReader final : public TBufferProcessor {
 public:
  TWorkerReader(TParallelTextReader& reader, TWorkerHost& host, TReadTextStream& stream, TTextTagHandler* tag_handler,
                const TChosenFileDetailsFullRec& details, const TParallelTextReader::TSetup& setup, bool first)
      : TBufferProcessor(
            &host, {},
            [&stream](bool is_unicode) {
              TReadEvent e;
              e.kind = TReadEvent::Kind::unicode_change;
              e.unicode = is_unicode;
              stream.Push(std::move(e));
            },
            tag_handler, details, 0, setup.precomposed, setup.may_save_cache, first),
        reader_(reader),
        stream_(stream),
        setup_(setup) {}

  bool SetupTheBuffer() override {
    const bool ok = TBufferProcessor::SetupTheBuffer();
    // Section starts are kept only for an index, which is never read here.
    Retaining_Section_Starts = false;
    if (fTagHandler != nullptr) fTagHandler->fTagFoundHandler = nullptr;
    return ok;
  }

  bool ProcessAChunkOfFile(std::int32_t file_number, std::int32_t /*chunk*/, std::int32_t /*chunks*/) override {
    const bool result = panic_mode.load() < 2;
    if (setup_.cut_low_case) CutLowerCaseWords();
    if (!setup_.case_sensitive) Capitalise();
    std::unique_ptr<TReadChunk> c = reader_.TakeSpareChunk();
    const std::int32_t n = ValidBufferCharacters();
    const std::size_t unit = IsUnicode() ? 2 : 1;
    c->units.resize((static_cast<std::size_t>(n) + 1) * unit);
    if (n > 0 && StartOfText != nullptr) std::memcpy(c->units.data(), StartOfText, static_cast<std::size_t>(n) * unit);
    c->kinds.resize(static_cast<std::size_t>(n) + 2);
    if (n > 0) std::memcpy(c->kinds.data(), WChar_Kinds_Start(), static_cast<std::size_t>(n) * sizeof(Word));
    c->units[static_cast<std::size_t>(n) * unit] = 0;
    if (unit == 2) c->units[static_cast<std::size_t>(n) * unit + 1] = 0;
    c->kinds[static_cast<std::size_t>(n)] = 0;
    c->kinds[static_cast<std::size_t>(n) + 1] = 0;
    c->markers = BufferDetails.Arr_OfTextMarkersFound;
    c->position = ChunkFilePosition();
    c->lowest_jump_to = Global_LowestJumpTo;
    c->characters = n;
    c->file_number = file_number;
    c->unicode = IsUnicode();
    c->goes_on = TextGoesOnAfterChunk();
    TReadEvent e;
    e.kind = TReadEvent::Kind::chunk;
    e.chunk = std::move(c);
    // A text given up stops being read.
    if (!stream_.Push(std::move(e))) return false;
    return result;
  }

  void HandleTextStatsAtEndOfBuffer(std::int32_t /*chunk*/, std::int32_t /*chunks*/) override {
    // As on the caller's thread: a text is never rewritten.
    conversion_withdrawn = conversion_withdrawn || PleaseConvertTheFileToUnicode;
    PleaseConvertTheFileToUnicode = false;
  }

  bool conversion_withdrawn = false;

 private:
  TParallelTextReader& reader_;
  TReadTextStream& stream_;
  const TParallelTextReader::TSetup& setup_;
};

}  // namespace

// --- TReadTextStream ---------------------------------------------------------------------

bool TReadTextStream::Push(TReadEvent event) {
  std::unique_lock lock(mutex_);
  const bool chunk = event.kind == TReadEvent::Kind::chunk;
  while (chunk && chunks_ >= kChunksAhead && !abandoned_ && !Stopped()) changed_.wait_for(lock, kWaitSlice);
  if (abandoned_ || (chunk && Stopped())) return false;
  if (chunk) ++chunks_;
  events_.push_back(std::move(event));
  changed_.notify_all();
  return true;
}

bool TReadTextStream::Pop(TReadEvent& event) {
  std::unique_lock lock(mutex_);
  while (events_.empty()) {
    if (Stopped()) return false;
    if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && events_.empty()) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  event = std::move(events_.front());
  events_.pop_front();
  if (event.kind == TReadEvent::Kind::chunk) --chunks_;
  changed_.notify_all();
  return true;
}

void TReadTextStream::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  events_.clear();
  chunks_ = 0;
  changed_.notify_all();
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
    : texts_(std::move(texts)), setup_(setup), window_(2 * workers) {
  must_use_unicode_ = setup_.text_settings.MustUseUnicode();
  streams_.resize(texts_.size());
  // The handlers are made here, on the caller's thread, from the caller's.
  for (std::int32_t w = 0; w < workers; ++w)
    tag_handlers_.push_back(setup_.tag_handler != nullptr ? setup_.tag_handler->CloneForWorker() : nullptr);
  try {
    for (std::int32_t w = 0; w < workers; ++w) workers_.emplace_back([this, w] { Work(w); });
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      changed_.notify_all();
    }
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

TParallelTextReader::~TParallelTextReader() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (auto& s : streams_)
      if (s) s->Abandon();
    changed_.notify_all();
  }
  for (std::thread& t : workers_) t.join();
}

bool TParallelTextReader::Stopping() const { return cancelled_ || Stopped(); }

void TParallelTextReader::SetMustUseUnicode(bool value) {
  std::lock_guard lock(mutex_);
  must_use_unicode_ = value;
}

void TParallelTextReader::Work(std::int32_t worker) {
  const auto count = static_cast<std::int32_t>(texts_.size());
  for (;;) {
    std::shared_ptr<TReadTextStream> stream;
    std::int32_t text = 0;
    {
      std::unique_lock lock(mutex_);
      while (!Stopping() && next_to_start_ < count && next_to_start_ >= next_turn_ + window_)
        changed_.wait_for(lock, kWaitSlice);
      if (Stopping() || next_to_start_ >= count) return;
      text = next_to_start_++;
      stream = std::make_shared<TReadTextStream>();
      stream->must_use_unicode = must_use_unicode_;
      streams_[static_cast<std::size_t>(text)] = stream;
      changed_.notify_all();
    }
    ReadOne(text, *stream, tag_handlers_[static_cast<std::size_t>(worker)].get());
  }
}

void TParallelTextReader::ReadOne(std::int32_t text_number, TReadTextStream& stream, TTextTagHandler* tag_handler) {
  TStreamEffects effects(stream);
  const TScopedDeferredEffects scope(&effects);
  textsett_rec32 settings = setup_.text_settings;
  settings.SetMustUseUnicode(stream.must_use_unicode);
  TWorkerHost host(settings, stream);
  auto outcome = std::make_unique<TReadOutcome>();
  std::optional<TWorkerReader> proc;
  try {
    proc.emplace(*this, host, stream, tag_handler, texts_[static_cast<std::size_t>(text_number)], setup_,
                 text_number == 0);
    outcome->setup_ok = proc->SetupTheBuffer();
    outcome->read_ok = outcome->setup_ok && proc->ReadAndProcess(text_number + 1);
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
  TReadEvent end;
  end.kind = TReadEvent::Kind::end;
  end.outcome = std::move(outcome);
  stream.Push(std::move(end));
}

std::unique_ptr<TReadChunk> TParallelTextReader::TakeSpareChunk() {
  {
    std::lock_guard lock(spare_mutex_);
    if (!spare_chunks_.empty()) {
      std::unique_ptr<TReadChunk> c = std::move(spare_chunks_.back());
      spare_chunks_.pop_back();
      return c;
    }
  }
  return std::make_unique<TReadChunk>();
}

void TParallelTextReader::GiveBackChunk(std::unique_ptr<TReadChunk> chunk) {
  if (!chunk) return;
  std::lock_guard lock(spare_mutex_);
  spare_chunks_.push_back(std::move(chunk));
}

std::shared_ptr<TReadTextStream> TParallelTextReader::TakeTurn(std::int32_t text_number, bool must_use_unicode) {
  std::unique_lock lock(mutex_);
  const auto count = static_cast<std::int32_t>(texts_.size());
  if (text_number < next_turn_ || text_number >= count) return nullptr;
  for (; next_turn_ < text_number; ++next_turn_) {
    auto& skipped = streams_[static_cast<std::size_t>(next_turn_)];
    if (skipped) skipped->Abandon();
    skipped.reset();
  }
  changed_.notify_all();
  auto& slot = streams_[static_cast<std::size_t>(text_number)];
  while (!slot) {
    if (Stopping()) return nullptr;
    if (changed_.wait_for(lock, kWaitSlice) == std::cv_status::timeout && !slot) {
      lock.unlock();
      MyYieldProcess();
      lock.lock();
    }
  }
  std::shared_ptr<TReadTextStream> stream = std::move(slot);
  slot.reset();
  ++next_turn_;
  changed_.notify_all();
  if (stream->must_use_unicode != must_use_unicode) {
    stream->Abandon();
    return nullptr;
  }
  return stream;
}

}  // namespace cv7
