// Names of the per-text result files of a run (batch modes and one list per
// text).
//
// Each text's list is named after the text: its name part with the
// extension replaced by the list's extension ("/a/story.txt" -> "story.lst").
// Two chosen texts may share a name part while lying in different folders
// (or archives); their lists must not overwrite each other. The first text
// keeps the plain name, the next ones get "(1)", "(2)", ... before the
// extension ("story(1).lst", "story(2).lst"), skipping any name already given
// out in the run. Names compare exactly (file names on Linux are
// case-sensitive).
#pragma once

#include <unordered_set>

#include "platform/base_types.h"

namespace cv7 {

// The output name of one text: the part after the last '/', '\' or '|' of
// source_name, cut before its last '.', followed by ext (".lst"). A name part
// without '.' keeps all of it.
WideString PerTextBaseName(WideView source_name, WideView ext);

// The names given out in one run.
class TPerTextNames {
 public:
  // The name for the text: PerTextBaseName when no earlier text of the run
  // took it, otherwise the first free "<stem>(k)<ext>" (k = 1, 2, ...). The
  // answer is recorded as taken. renamed (when given) says whether the
  // answer differs from the plain name.
  WideString Claim(WideView source_name, WideView ext, bool* renamed = nullptr);
  bool Taken(WideView name) const { return taken_.count(WideString(name)) != 0; }
  std::size_t Count() const { return taken_.size(); }
  // Starts a new run.
  void Clear() { taken_.clear(); }

 private:
  std::unordered_set<WideString> taken_;
};

// The log line written when a text's list had to take another name.
WideString PerTextRenamedLogLine(WideView source_name, WideView given_name);

}  // namespace cv7
