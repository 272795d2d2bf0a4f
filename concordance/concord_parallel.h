// The chosen texts of a concordance searched on worker threads.
//
// Reading a text (opening it, inflating a zipped one, finding its encoding,
// decoding, tags, character kinds), the search engine's pass over it and
// the cutting of its lines depend on the text, the settings and little
// else, so the texts can be searched side by side (text_input/text_turns.h):
// each worker searches one text at a time into a list of its own
// (TConcordTextResult), with its own copies of the search-word sets and the
// tag handler, its own engine and its own line store. The caller's thread
// takes the texts in the chosen order, replays what the reader would have
// shown (log lines, yields, progress) and adds the text's lines to the
// run's list (T_WholeConcordHolder::MadeOneFileConcordance): one thread
// and eight give the same bytes.
//
// What a text's lines depend on beyond the text, and how it stays as one
// thread makes it:
//  - the number of the text among the texts with lines: given to each line
//    when it is added to the run's list;
//  - the text settings' UTF-16 switch and whether the run's list is
//    already UTF-16: the state a text is started under (StateOf); a text
//    started under another state than the caller's at its turn is searched
//    again by the caller;
//  - the limits on lines (the settings' maximum per search word and all
//    told, a search word's own hit limit): a worker counts from none, and
//    its lines are taken only when no count it reached, added to the
//    run's, reaches a limit (FitsTheRun); otherwise the caller searches the
//    text again, as it does a text its worker could not search (the
//    worker may have run short of memory where the caller does not);
//  - the counters the run keeps (lines per search word, hits per search
//    word, tag-file data): added at the merge;
//  - the gap to the previous hit, unit sizes, context, exclusion and
//    tag-context words and jump-to positions look only inside the text.
// What cannot be made side by side keeps the run on the caller's thread
// (Possible): a user library's line filter (it is called on the caller's
// thread only), sampling of hits (its random draw is the run's), a tag
// handler that cannot be shared out, and a reader that may ask the user a
// question.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "concordance/concord_line_store.h"
#include "concordance/concord_list.h"
#include "suite/general/search_engines.h"
#include "suite/general/search_word_items.h"
#include "suite/settings/settings_records.h"
#include "text_input/chosen_files.h"
#include "text_input/tag_handling_general.h"
#include "text_input/text_reader_host.h"
#include "text_input/text_turns.h"

namespace cv7 {

// What a worker made of one text.
class TConcordTextResult final : public TTextTurnResult {
 public:
  bool processed = false;      // the reader was made: info holds its report
  bool ok = false;             // set up, read and finished
  std::exception_ptr failure;  // thrown by the reader; rethrown at the text's turn
  bool conversion_withdrawn = false;
  bool is_unicode = false;
  std::int32_t words = 0;
  std::int32_t lines = 0;
  std::int64_t lowest_jump_to = 0;
  TFileHandledRec info;
  // The text's lines, numbered as the worker's, in the order found.
  std::unique_ptr<TConcordanceList> list;
  // Per search word: lines kept, and the most the text ever held at once;
  // the most lines held at once; hits counted by the search words' set.
  std::vector<std::int32_t> counters;
  std::vector<std::int32_t> peak_per_word;
  std::int32_t peak_lines = 0;
  std::vector<std::int32_t> hits_found;
};

class TConcordTextWorkers {
 public:
  struct TSetup {
    // The run's list: read for its make-up when the workers start; touched
    // afterwards only by effects replayed on the caller's thread.
    TConcordanceList* run_list = nullptr;
    TConcSettingsRec32 settings;
    const TBaseSearchItems* search_words = nullptr;
    const TBaseSearchItems* context_words = nullptr;
    const TBaseSearchItems* exclusion_words = nullptr;
    const TBaseSearchItems* tag_context_words = nullptr;
    const TTextTagHandler* tag_handler = nullptr;  // cloned for each worker
    textsett_rec32 text_settings;
    bool precomposed = false;
    bool lines_for_their_words = false;
    // The engine's make-up (as the run's engine was made).
    bool engine_unicode = false;
    LCID engine_lcid = 0;
    std::uint16_t engine_code_page = 0;
  };

  // The state a text is searched under: the text settings' UTF-16 switch
  // and the run's list's text mode.
  static std::uint32_t StateOf(bool must_use_unicode, bool list_unicode) {
    return (must_use_unicode ? 1u : 0u) | (list_unicode ? 2u : 0u);
  }
  // Whether this run's texts may be searched by workers (see above).
  static bool Possible(const TTextTagHandler* tag_handler, bool user_line_bound);

  // Starts workers (at least 1) on texts, searched in order under state;
  // the caller's thread searches the texts no worker has started at their
  // turn.
  TConcordTextWorkers(std::vector<TChosenFileDetailsFullRec> texts, TSetup setup, std::int32_t workers,
                      std::uint32_t state);
  ~TConcordTextWorkers();
  TConcordTextWorkers(const TConcordTextWorkers&) = delete;
  TConcordTextWorkers& operator=(const TConcordTextWorkers&) = delete;

  // The stream of text (see TTextTurns::TakeTurn).
  std::shared_ptr<TTextTurnStream> TakeTurn(std::int32_t text, std::uint32_t state) {
    return turns_->TakeTurn(text, state);
  }
  void SetState(std::uint32_t state) { turns_->SetState(state); }

  // Whether the text's lines are the lines one thread finds with the run's
  // list and search words as they are now: no limit a count of the text
  // reached, added to the run's, is reached.
  static bool FitsTheRun(const TConcordTextResult& text, const TConcordanceList& run_list,
                         const TBaseSearchItems& search_words, std::int32_t max_per_word);

 private:
  // What one worker searches with, kept from text to text.
  struct TKit {
    std::unique_ptr<TTextTagHandler> tag_handler;
    std::unique_ptr<TBaseSearchItems> search_words;
    std::unique_ptr<TBaseSearchItems> context_words;
    std::unique_ptr<TBaseSearchItems> exclusion_words;
    std::unique_ptr<TBaseSearchItems> tag_context_words;
    std::unique_ptr<TSearchAndDoEngine> engine;
    TConcSettingsRec32 settings;
    TConcordLineStore store;
  };
  void Search(TKit& kit, std::int32_t text, TTextTurnStream& stream);

  std::vector<TChosenFileDetailsFullRec> texts_;
  TSetup setup_;
  std::uint16_t list_code_page_ = 0;
  LCID list_lcid_ = 0;
  std::int32_t words_to_seek_ = 1;
  std::vector<std::unique_ptr<TKit>> kits_;
  std::unique_ptr<TTextTurns> turns_;
};

}  // namespace cv7
