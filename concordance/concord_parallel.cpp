#include "concordance/concord_parallel.h"

#include <optional>
#include <utility>

#include "concordance/concord_search.h"
#include "suite/general/search_items_copy.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// The largest text the caller searches ahead while it waits for a worker:
// a few milliseconds' search, so that the yield hook keeps its rhythm.
constexpr std::int64_t kCallerAheadBytes = 256 * 1024;

// The text settings a worker reads under: the caller's, with the UTF-16
// switch the text started with. A switch the reader makes reaches the
// caller's holder when the text's turn comes.
class TWorkerHost final : public ITextReaderHost {
 public:
  TWorkerHost(const textsett_rec32& settings, TTextTurnStream& stream) : settings_(settings), stream_(stream) {}
  const textsett_rec32& TextSettings() const override { return settings_; }
  void SetTextSettingsMustUseUnicode(bool value) override {
    settings_.SetMustUseUnicode(value);
    TTextTurnEvent e;
    e.kind = TTextTurnEvent::Kind::settings_unicode;
    e.unicode = value;
    stream_.Push(std::move(e));
  }

 private:
  textsett_rec32 settings_;
  TTextTurnStream& stream_;
};

std::unique_ptr<TBaseSearchItems> CopyOf(const TBaseSearchItems* from) {
  if (from == nullptr) return nullptr;
  auto to = std::make_unique<TBaseSearchItems>(from->Kind(), from->Syntax().AsArray(), from->Locale());
  CopySearchItems(*from, *to);
  return to;
}

}  // namespace

bool TConcordTextWorkers::Possible(const TTextTagHandler* tag_handler, bool user_line_bound) {
  if (user_line_bound) return false;
  if (GetRandomising() && GetRandomRange() > 1) return false;
  if (tag_handler != nullptr && tag_handler->CloneForWorker() == nullptr) return false;
  // A UTF-8 text may make the reader ask whether to save it as UTF-16: a
  // question for the caller's thread.
  return (GetConvertTextFileOptions() & 0x0C) != 0x0C || Global_run_without_error_messages;
}

TConcordTextWorkers::TConcordTextWorkers(std::vector<TChosenFileDetailsFullRec> texts, TSetup setup,
                                         std::int32_t workers, std::uint32_t state)
    : texts_(std::move(texts)), setup_(setup) {
  const TConcordanceList& run = *setup_.run_list;
  list_code_page_ = run.Codepage;
  list_lcid_ = run.GetLCID();
  words_to_seek_ = run.fsearch_words_to_seek;
  // Everything a worker reads is copied here, on the caller's thread.
  // One kit more: the caller's, for the texts it searches ahead.
  for (std::int32_t w = 0; w <= workers; ++w) {
    auto kit = std::make_unique<TKit>();
    if (setup_.tag_handler != nullptr) kit->tag_handler = setup_.tag_handler->CloneForWorker();
    kit->search_words = CopyOf(setup_.search_words);
    kit->context_words = CopyOf(setup_.context_words);
    kit->exclusion_words = CopyOf(setup_.exclusion_words);
    kit->tag_context_words = CopyOf(setup_.tag_context_words);
    kit->engine =
        std::make_unique<TSearchAndDoEngine>(setup_.engine_unicode, setup_.engine_lcid, setup_.engine_code_page);
    kit->settings = setup_.settings;
    kits_.push_back(std::move(kit));
  }
  std::vector<std::int64_t> sizes;
  sizes.reserve(texts_.size());
  for (const TChosenFileDetailsFullRec& t : texts_) sizes.push_back(t.size_bytes);
  turns_ = std::make_unique<TTextTurns>(
      sizes, workers, state,
      [this](std::int32_t worker, std::int32_t text, TTextTurnStream& stream) {
        Search(*kits_[static_cast<std::size_t>(worker)], text, stream);
      },
      [this](std::int32_t text) { return texts_[static_cast<std::size_t>(text)].size_bytes <= kCallerAheadBytes; });
}

TConcordTextWorkers::~TConcordTextWorkers() {
  // The workers go before the kits they search with.
  turns_.reset();
}

void TConcordTextWorkers::Search(TKit& kit, std::int32_t text, TTextTurnStream& stream) {
  const TChosenFileDetailsFullRec& d = texts_[static_cast<std::size_t>(text)];
  auto result = std::make_unique<TConcordTextResult>();
  const bool list_unicode = (stream.state & 2u) != 0;
  result->list = TConcordanceList::Make(nullptr, list_unicode, list_code_page_, list_lcid_, 0);
  TConcordanceList& list = *result->list;
  list.fsearch_words_to_seek = words_to_seek_;
  list.sws_found_counter.assign(static_cast<std::size_t>(kit.search_words->Count()), 0);
  kit.search_words->ClearHits();
  // The worker's store takes the lines of all its texts: a block of lines
  // is shared by many small texts, as the run's store would share it.
  std::swap(list.LineStore(), kit.store);
  textsett_rec32 settings = setup_.text_settings;
  settings.SetMustUseUnicode((stream.state & 1u) != 0);
  TWorkerHost host(settings, stream);

  TConcordSearchSetup s;
  s.list = &list;
  s.settings = &kit.settings;
  s.search_words = kit.search_words.get();
  s.context_words = kit.context_words.get();
  s.exclusion_words = kit.exclusion_words.get();
  s.tag_context_words = kit.tag_context_words.get();
  s.engine = kit.engine.get();
  // The worker's own number for the text: each line is given the run's
  // number at the merge.
  s.file_number = text + 1;
  s.textfile_date = d.julian_date;
  s.lines_for_their_words = setup_.lines_for_their_words;
  s.run_list = setup_.run_list;
  s.given_up = [&stream] { return stream.Abandoned(); };
  std::optional<TConcordBufferProcessor> proc;
  try {
    proc.emplace(s, &host, nullptr, kit.tag_handler.get(), d, setup_.precomposed, text == 0);
    result->processed = true;
    result->ok = proc->SetupTheBuffer() && proc->ReadAndProcess(text + 1) && proc->FinishText();
  } catch (...) {
    result->failure = std::current_exception();
  }
  if (proc) {
    result->conversion_withdrawn = proc->conversion_withdrawn;
    result->words = proc->RunningWords();
    result->lines = proc->LinesStored();
    result->is_unicode = proc->IsUnicode();
    result->info = proc->FileHandledInfo;
    result->peak_lines = proc->PeakLines();
    result->peak_per_word = proc->PeakPerWord();
  }
  result->lowest_jump_to = Global_LowestJumpTo;
  try {
    proc.reset();
  } catch (...) {
    // The reader's own report is the caller's (the result carries it).
  }
  std::swap(list.LineStore(), kit.store);
  result->counters = list.sws_found_counter;
  for (std::int32_t i = 0; i < kit.search_words->Count(); ++i)
    result->hits_found.push_back(kit.search_words->GetHitsFound(i));
  TTextTurnEvent end;
  end.kind = TTextTurnEvent::Kind::end;
  end.result = std::move(result);
  stream.Push(std::move(end));
}

bool TConcordTextWorkers::FitsTheRun(const TConcordTextResult& text, const TConcordanceList& run_list,
                                     const TBaseSearchItems& search_words, std::int32_t max_per_word) {
  const std::int64_t max = max_per_word > 0 ? max_per_word : std::int64_t{2147483647};
  // Every check the worker passed must pass with the run's counts added:
  // the highest count it checked is at most its peak.
  if (std::int64_t{run_list.Count()} + text.peak_lines >= std::int64_t{run_list.fsearch_words_to_seek} * max)
    return false;
  const std::vector<std::int32_t>& counter = run_list.sws_found_counter;
  for (std::size_t sw = 0; sw < text.peak_per_word.size(); ++sw) {
    const std::int64_t before = sw < counter.size() ? counter[sw] : 0;
    if (before + text.peak_per_word[sw] >= max) return false;
  }
  if (static_cast<std::int32_t>(text.hits_found.size()) != search_words.Count()) return false;
  for (std::int32_t i = 0; i < search_words.Count(); ++i) {
    const TSearch_word_format_rec& r = search_words.GetSWR(i);
    if (r.hits_wanted > 0 && std::int64_t{r.hits_found} + text.hits_found[static_cast<std::size_t>(i)] >= r.hits_wanted)
      return false;
  }
  return true;
}

}  // namespace cv7
