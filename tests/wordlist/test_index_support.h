// Shared helpers of the word-list index tests: an index built straight from
// words, as the tokeniser would hand them.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/stream.h"
#include "tests/support/failing_stream.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "wordlist/index_files.h"
#include "wordlist/index_handler.h"

namespace cv7::wlhtest {

using Bytes = std::vector<std::uint8_t>;

inline std::int32_t I32(const Bytes& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline TTokensFileRec TokenAt(const Bytes& tokens, std::size_t i) { return GetTokenRec(tokens.data() + 61 + 16 * i); }

inline textsett_rec32 Settings() {
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}

// Builds an index from words given directly (one vector per text), as the
// tokeniser would hand them in single-byte mode (or UTF-16 when unicode).
inline bool BuildDirect(const fs::path& base, const std::vector<std::vector<WideString>>& texts, Byte mode,
                        TIndexOutputFactory factory = {}, bool unicode = false, TCVStatsList* stats = nullptr,
                        bool replace = false) {
  TIndexHandler h(stats, W(base), mode, Settings());
  if (factory) h.SetOutputFactory(std::move(factory));
  h.SetReplaceExisting(replace);
  if (!h.LoadedTheFiles()) return false;
  if (mode == ifom_new && unicode) h.SetUnicode(true);
  if (!h.ReadyToStartComputing()) return false;
  std::int32_t running = 0;
  std::int32_t types = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    h.SetRunningWordsAtFileStart(running);
    std::int64_t pos = 0;
    for (const WideString& w : texts[t]) {
      TIndexTokenArgs a;
      a.is_unicode = h.IsUnicode();
      a.text = w;
      a.text_number = static_cast<std::int32_t>(t) + 1;
      a.byte_position = pos;
      a.running_words = ++running;
      pos += static_cast<std::int64_t>(w.size()) + 1;
      if (!h.HandleAWord(types, a)) return false;
    }
    if (!h.MakeLastEntryEOT()) return false;
  }
  return h.ProcessAfterWordHandling(static_cast<float>(texts.size()), u"built in a test");
}

inline std::vector<WideString> Words(std::initializer_list<const char16_t*> w) { return {w.begin(), w.end()}; }

}  // namespace cv7::wlhtest
