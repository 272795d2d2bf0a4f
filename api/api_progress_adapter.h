// Loading the stop, lemma, match and relation-word lists a computation
// wants, with the small progress adapter the lemmatiser reports to.
//
// The lemmatiser tells its two progress callbacks the number of lines of a
// list file and then, after every line, the number of lines read. The
// adapter turns that into the progress object's this-text percentage, calls
// the shared yield routine once per report (so the caller's yield callback
// runs and may call StopProcessing) and, when the shared stop level is
// raised, cancels the load. Nothing here needs a window.
//
// A computation's progress reaches the caller's two callbacks through
// TRunProgress (below).
#pragma once

#include <cstdint>
#include <vector>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/base_types.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"

namespace cv7 {

// A computation's progress as the caller's callbacks see it. As text n of
// N starts, the progress-show callback is told (n, N, the text's name
// without its folder) and the progress-bar callback (the share of the
// texts before it in percent, true); when the run has finished, the bar is
// told (100, true). A callback that is not set is not called.
//
// The engines show each text's name as the progress object's long message
// as they begin to read it; with watch_messages the object watches the
// progress object while it lives and starts the text a message names (the
// next in order of the run's texts). A run that drives its own loop of
// texts calls TextStarts itself instead. A text that cannot be read may
// never start.
class TRunProgress {
 public:
  // names: the full names of the run's texts, in the run's order.
  TRunProgress(std::vector<WideString> names, bool watch_messages);
  ~TRunProgress();
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // Text index (0-based) starts.
  void TextStarts(std::int32_t index);
  void Finished();

 private:
  void OnUpdate(Byte kind, const TProgressClass& progress);

  std::vector<WideString> names_;
  std::size_t next_ = 0;
  bool watching_ = false;
  TProgressObserver previous_;
};

class TListLoadProgress {
 public:
  // Progress of a load for this tool (the tool a cancel names).
  explicit TListLoadProgress(Byte tool) : tool_(tool) {}

  // The lemmatiser's two callbacks, bound to this adapter (which must
  // outlive the load).
  TSetNLinesProc SetNLinesProc();
  TShowDLLProgressProc ShowDLLProgressProc();

  // Told the number of lines of the list file.
  void SetNLines(std::int32_t n_lines);
  // Told the number of lines read: yields, shows the percentage and cancels
  // the load once when the stop level is raised.
  void ShowDLLProgress(std::int32_t lines_read);
  // The percentage back to 0 (after a load).
  void Reset();

  std::int32_t Lines() const { return lines_; }
  std::int32_t Percent() const { return percent_; }
  bool Cancelled() const { return cancelled_; }

 private:
  Byte tool_;
  std::int32_t lines_ = 0;
  std::int32_t percent_ = 0;
  bool cancelled_ = false;
};

// Loads list kind `kind` (0 lemma, 1 match, 2 stop, 3 relation words) of the
// current tool from the file the settings buffer names for it. The kind's
// loaded flag becomes the result. False for an empty file name, a kind
// above 3, a tool outside 0..21, a failed or cancelled load. The outcome is
// shown as the progress object's long message and logged when logging.
// Never raises.
bool LoadedLemmaMatchStopList(Byte kind);

// For each list kind 0..3 in turn that the current tool wants and that is
// not loaded yet, LoadedLemmaMatchStopList. A kind counts as loaded only
// when the list in memory was loaded for the current tool from the file the
// settings name now, so a changed file name is loaded afresh.
void LoadWantedLists();
// Whether a computation of the current tool applies list kind `kind`: the
// settings want it and it is loaded as above. A list loaded earlier but no
// longer wanted (or loaded from another file or for another tool) is not
// applied.
bool ListInUse(Byte kind);

}  // namespace cv7
