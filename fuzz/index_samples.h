// A small word-list index made straight from words, for the seeds and the
// targets that read index files: two texts, boundary marks on some tokens
// (a trailing "." ends a sentence, "," carries punctuation).
#pragma once

#include <filesystem>
#include <vector>

#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/index_handler.h"

namespace cv7::fuzz {

inline bool BuildSampleIndex(const std::filesystem::path& base) {
  const std::vector<std::vector<WideString>> texts = {
      {u"the", u"cat", u"sat.", u"the", u"dog", u"ran,", u"the", u"cat", u"ran"},
      {u"a", u"cat", u"and", u"a", u"dog.", u"the", u"end"}};
  textsett_rec32 settings;
  GetTextSettings(settings);
  TIndexHandler h(nullptr, Utf8ToUtf16(base.string()), ifom_new, settings);
  h.SetReplaceExisting(true);
  if (!h.LoadedTheFiles() || !h.ReadyToStartComputing()) return false;
  std::int32_t running = 0, types = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    h.SetRunningWordsAtFileStart(running);
    std::int64_t pos = 0;
    for (const WideString& marked : texts[t]) {
      WideString w = marked;
      std::int32_t flags = 0;
      if (w.back() == u'.') flags = 2;
      if (w.back() == u',') flags = 1;
      if (flags != 0) w.pop_back();
      TIndexTokenArgs a;
      a.text = w;
      a.text_number = static_cast<std::int32_t>(t) + 1;
      a.byte_position = pos;
      a.running_words = ++running;
      a.boundary_flags = flags;
      pos += static_cast<std::int64_t>(w.size()) + 1;
      if (!h.HandleAWord(types, a)) return false;
    }
    if (!h.MakeLastEntryEOT()) return false;
  }
  return h.ProcessAfterWordHandling(2, u"sample");
}

}  // namespace cv7::fuzz
