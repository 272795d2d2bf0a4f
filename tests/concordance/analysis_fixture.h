// Concordance lines made from plain words for the analysis tests: a line is
// its words split at single spaces, the node the word given, every position
// from 0 to 101 filled where there is a word, and barriers set per word.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "concordance/analysis_context.h"
#include "concordance/collocate_list.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "suite/settings/ravelbank.h"

namespace cv7::analysis_test {

// Answers both owner interfaces from public fields that a test fills directly, so an analysis can
// run without a real concordance window.
class Owner : public IConcordanceListOwner, public ICollocateListOwner {
 public:
  Owner() {
    SetConcSortToDefault(settings);
    // These follow the defaults so that they win over them. With minimums of 1, a collocate met
    // once in one text is enough.
    settings.SetCollocateHorizonLeft(5);
    settings.SetCollocateHorizonRight(5);
    settings.SetMinCollocateFrequency(1);
    settings.SetMinCollocateTexts(1);
  }
  const TConcSettingsRec32& ConcSettings() const override { return settings; }
  TConcordFilenamelist* FilenameList() override { return nullptr; }
  bool UsesLemmaList() const override { return !heads.empty(); }
  // The look-up is exact, so heads needs its keys in the case the analysis asks with, such as DOGS
  // for capitalised words. On a miss, head is left as it was.
  bool LemmaHeadOf(WideView word, WideString& head) const override {
    const auto it = heads.find(WideString(word));
    if (it == heads.end()) return false;
    head = it->second;
    return true;
  }
  std::int32_t ConcordanceLineCount() const override { return line_count; }
  std::int32_t TextsWithSearchWord() const override { return texts; }
  WideString SearchWordText(std::int32_t n) const override {
    return n >= 0 && n < static_cast<std::int32_t>(search_words.size()) ? search_words[static_cast<std::size_t>(n)]
                                                                        : WideString();
  }
  std::int32_t SearchWordCount() const override { return static_cast<std::int32_t>(search_words.size()); }
  void SetLemmaFiguresInForce(bool on) override { settings.SetLemmaFiguresInForce(on); }

  TConcSettingsRec32 settings;
  std::map<WideString, WideString> heads;
  std::vector<WideString> search_words;
  std::int32_t line_count = 0;
  std::int32_t texts = 0;
};

// barriers: word index -> barrier after that word.
inline TConcordEntryRec Line(WideView text, std::int32_t node_word, std::int32_t text_no = 1,
                             std::int32_t sw_number = 0, const std::map<std::int32_t, Byte>& barriers = {}) {
  TConcordEntryRec d;
  d.conc_line = TConcordText::FromWide(text, true, 1252);
  d.tag_context = TConcordText(true);
  std::vector<std::pair<std::int32_t, std::int32_t>> words;
  std::size_t at = 0;
  // A missing space counts as the end of the text, which closes the last word. Two spaces in a row
  // would give an empty word, so texts need single ones.
  while (at < text.size()) {
    const std::size_t space = std::min(text.find(u' ', at), text.size());
    words.emplace_back(static_cast<std::int32_t>(at), static_cast<std::int32_t>(space - at));
    at = space + 1;
  }
  // node_word is used unchecked, so it must be the index of a word that exists in the text.
  const std::int32_t mid = words[static_cast<std::size_t>(node_word)].first;
  d.midpoint = static_cast<std::int16_t>(mid);
  // Offsets count from the start of the node and are negative to its left. In "in the end" with
  // node 1, "in" is at -3 with length 2, "the" at 0 and "end" at 4.
  auto rec_of = [&](std::int32_t w) {
    const auto it = barriers.find(w);
    return TSortInfoRec{static_cast<std::int16_t>(words[static_cast<std::size_t>(w)].first - mid),
                        static_cast<std::int16_t>(words[static_cast<std::size_t>(w)].second),
                        static_cast<Byte>(it == barriers.end() ? 0 : it->second), 0};
  };
  // Filled outwards from the node: entry 0 is position 44 and entry 44 is position 0. Positions
  // without a word still get a blank record, or the later entries would shift.
  for (std::int32_t p = 44; p >= 0; --p) {
    const std::int32_t w = node_word + (p - 50);
    d.other_left_collocs.Add(w >= 0 ? rec_of(w) : TSortInfoRec{});
  }
  // Positions 45 to 55 live in a fixed array with the node in slot 5. Slots without a word keep
  // their default value.
  for (std::int32_t p = 45; p <= 55; ++p) {
    const std::int32_t w = node_word + (p - 50);
    if (w >= 0 && w < static_cast<std::int32_t>(words.size()))
      d.fixed_sort_positions[static_cast<std::size_t>(p - 45)] = rec_of(w);
  }
  // Entry 0 is position 56. These words lie to the right of the node, so only the end of the text
  // needs checking.
  for (std::int32_t p = 56; p <= 101; ++p) {
    const std::int32_t w = node_word + (p - 50);
    d.other_right_collocs.Add(w < static_cast<std::int32_t>(words.size()) ? rec_of(w) : TSortInfoRec{});
  }
  d.hit_characters = words[static_cast<std::size_t>(node_word)].second;
  d.filename_num_original = text_no;
  d.sw_number = sw_number;
  d.ExtraConcordEntryDatNum = 2;
  d.byte_size_of_file = 1000;
  return d;
}

class AnalysisTest : public ::testing::Test {
 protected:
  AnalysisTest() : lines(TConcordanceList::Make(&owner, true, 1252, 1033, 0)) {}

  // Takes the owner's settings as they are at the call and brings its line count up to date, so
  // lines and settings must be in place first.
  TAnalysisContext Context() {
    TAnalysisContext c;
    c.lines = lines.get();
    c.settings = owner.settings;
    c.search_words = owner.search_words;
    owner.line_count = lines->Count();
    return c;
  }

  // Must be declared before lines, which is given its address on construction and is destroyed
  // before it.
  Owner owner;
  std::unique_ptr<TConcordanceList> lines;
};

}  // namespace cv7::analysis_test
