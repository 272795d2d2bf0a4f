// Shared fixtures of the word-counting tree tests: a fake holder with a
// recording row sink, and buffers whose character kinds are built from the
// text (with private-use characters standing for markers and blanks).
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_tree.h"

namespace cv7::wltest {

struct Row {
  WideString w, prefix, suffix;
  std::string w_a, prefix_a;
  std::int32_t f = 0;
  std::int32_t n_files = 0;
  float dispersion = 0;
};

class RecordingSink : public IWordlistRowSink {
 public:
  std::vector<Row> rows;
  std::int32_t lowest = INT_MAX;
  std::int32_t highest = 0;

  void AddRow(const TWordlistTreeRow& r) override {
    Row row;
    row.w = WideString(r.w);
    row.prefix = WideString(r.prefix);
    row.suffix = WideString(r.suffix);
    row.w_a = std::string(r.w_a);
    row.prefix_a = std::string(r.prefix_a);
    row.f = r.f;
    row.n_files = r.n_files;
    row.dispersion = r.dispersion;
    rows.push_back(row);
  }
  bool AddToExistingRow(const TWordlistTreeRow& renamed, std::int32_t f) override {
    for (Row& row : rows)
      if (row.w == renamed.w && row.w_a == renamed.w_a) {
        row.f += f;
        return true;
      }
    return false;
  }
  void UpdateCloudExtremes(std::int32_t f) override {
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
  }
  const Row* Find(WideView w, WideView prefix = {}) const {
    for (const Row& row : rows)
      if (row.w == w && row.prefix == prefix) return &row;
    return nullptr;
  }
};

class FakeHost : public IWordlistTreeHost {
 public:
  FakeHost() : ws(DefaultWordlistSettings()), ts(DefaultTextSettings()) {}
  std::int32_t running = 0;
  wordlist_settings_rec ws;
  textsett_rec32 ts;
  bool stop_list = false;
  std::int32_t basis = 1000;
  RecordingSink sink;
  int text_mode_calls = 0;
  bool text_mode = false;

  std::int32_t& RunningWords() override { return running; }
  const wordlist_settings_rec& WordlistSettings() const override { return ws; }
  const textsett_rec32& TextSettings() const override { return ts; }
  bool UsingStopList() const override { return stop_list; }
  std::int32_t StatsTypeTokenBasis() const override { return basis; }
  void SetTextMode(bool is_unicode) override {
    ++text_mode_calls;
    text_mode = is_unicode;
  }
  IWordlistRowSink& RowSink() override { return sink; }
};

// Private-use characters that stand for kinds the pipeline would set.
inline constexpr char16_t kMarkerChar = 0xE000;   // + code 14..21: marker start
inline constexpr char16_t kMarkerMore = 0xE0FF;   // further marker character
inline constexpr char16_t kBlankChar = 0xE100;    // blanked-out character

// A UTF-16 buffer and its kinds (two zero kinds after the text).
struct Buffer {
  WideString text;
  std::vector<Word> kinds;

  explicit Buffer(WideView t) : text(t), kinds(t.size() + 2, 0) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char16_t c = t[i];
      if (c >= kMarkerChar + 14 && c <= kMarkerChar + 21)
        kinds[i] = static_cast<Word>(0x8800 + (c - kMarkerChar));
      else if (c == kMarkerMore)
        kinds[i] = 0x8800;
      else if (c == kBlankChar)
        kinds[i] = 0x0800;
      else
        kinds[i] = CharType1(c);
    }
  }
  // Marks `len` characters from `from` as characters of kept tag n.
  Buffer& Tag(std::size_t from, std::size_t len, Word n = 1) {
    for (std::size_t i = from; i < from + len; ++i) kinds[i] = static_cast<Word>(0x0800 + n);
    return *this;
  }
  Buffer& Kind(std::size_t at, Word kind) {
    kinds[at] = kind;
    return *this;
  }
  std::int32_t size() const { return static_cast<std::int32_t>(text.size()); }
  void Feed(TWordlistTree& tree, std::int64_t chunk_pos = 0) const {
    tree.Processed_Buffer(text.data(), kinds.data(), size(), chunk_pos, true);
  }
  // Feeds the characters [from, to) as one buffer of the text.
  void FeedPart(TWordlistTree& tree, std::size_t from, std::size_t to, bool text_goes_on) const {
    tree.Processed_Buffer(text.data() + from, kinds.data() + from, static_cast<std::int32_t>(to - from),
                          static_cast<std::int64_t>(from * 2), true, text_goes_on);
  }
};

// A single-byte buffer in code page 1252.
struct BufferA {
  std::string text;
  std::vector<Word> kinds;
  explicit BufferA(std::string_view t) : text(t), kinds(t.size() + 2, 0) {
    CharTypes1Ansi(1252, text.data(), text.size(), kinds.data());
  }
  std::int32_t size() const { return static_cast<std::int32_t>(text.size()); }
  void Feed(TWordlistTree& tree, std::int64_t chunk_pos = 0) const {
    tree.Processed_Buffer(text.data(), kinds.data(), size(), chunk_pos, false);
  }
  void FeedPart(TWordlistTree& tree, std::size_t from, std::size_t to, bool text_goes_on) const {
    tree.Processed_Buffer(text.data() + from, kinds.data() + from, static_cast<std::int32_t>(to - from),
                          static_cast<std::int64_t>(from), false, text_goes_on);
  }
};

inline WideString Marker(int code) { return WideString(1, static_cast<char16_t>(kMarkerChar + code)); }

}  // namespace cv7::wltest
