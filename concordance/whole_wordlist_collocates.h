// Collocates for a whole word list: one text table of collocates per word
// of a word list that passes the collocate-script limits, saved as UTF-16
// (with byte-order mark, CR LF line ends) in an output folder.
//
// Table (tab-separated; each cell is preceded by a tab): a heading line
// with the collocate, texts, total, total left, total right and one column
// per horizon position (L n .. Centre .. R n), then the seven association
// names; then one line per collocate whose total lies within the limits
// and whose association values pass the checks, numbers as shown in the
// list (whole counts, or 2 decimals when percentages are shown) and the
// seven values with 3 decimals. Rows come by log-likelihood, highest
// first, then by word. A table in which no written word differs from the
// node (case ignored) is not saved.
//
// File names: the node made safe (AcceptableFilename) + ".txt"; a name
// already used in the run takes "_2", "_3" ... before ".txt", so no two
// words overwrite each other and each file is counted once.
//
// The collocates of a word come from the caller: either a concordance of
// that word alone (collocates_of), or a concordance of a group of words
// (TWordGroupConcordance), which reads every text once for the whole group
// and then gives each word the collocates a concordance of that word alone
// gives. The words go in groups in word-list order; a group takes words
// until their word-list frequencies (the lines they will give) would pass
// a budget of lines, so that the lines of a group fit in memory. A word
// that cannot share a search (search-word syntax in it, or two words the
// search does not tell apart) has a concordance of its own, and so has
// every word when the settings make a word's lines depend on the other
// words' (random sampling, a gap between hits, a limit of lines per search
// word, duplicate removal or the stop list after the search). What this
// unit adds is the limits, the association values against the word list
// itself, the table and the file.
#pragma once

#include <array>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "concordance/collocate_association.h"
#include "concordance/collocate_list.h"
#include "suite/general/relationship_checks.h"

namespace cv7 {

// The collocate-script limits (the first 40 of their 84 bytes).
struct TCollocateScriptLimits {
  std::int32_t longest_word = 0;
  std::int32_t shortest_word = 0;
  std::int32_t highest_frequency = 0;
  std::int32_t lowest_frequency = 0;
  std::int32_t most_texts = 0;
  std::int32_t fewest_texts = 0;
  std::int32_t highest_total = 0;
  std::int32_t lowest_total = 0;
  std::int32_t most_collocates = 0;
  std::int32_t fewest_collocates = 0;
  static TCollocateScriptLimits FromBytes(const std::uint8_t* bytes84);
};

struct TWordListWord {
  WideString word;
  std::int32_t frequency = 0;
  std::int32_t texts = 0;
};

bool PassesWordLimits(const TWordListWord& w, const TCollocateScriptLimits& limits);

// The lines of a word's table (see the file comment); other_word_written
// tells whether a written row's word differs from the node.
std::vector<WideString> CollocateTableLines(TCollocateList& list, WideView node, const TCollocateScriptLimits& limits,
                                            const TRelationshipChecks& checks, bool& other_word_written);

// The file of a word's table, unique in the run (names holds those used).
std::filesystem::path TableFileName(const std::filesystem::path& folder, WideView word, std::set<WideString>& names);

class T_WholeConcordHolder;
class TSharedChosenFilesClass;

// A word's collocate list and the concordance figures its percentages are
// taken from (the list's owner).
struct TWordCollocates {
  std::unique_ptr<ICollocateListOwner> owner;  // null: the holder itself
  std::unique_ptr<TCollocateList> list;
};

// One concordance of a group of words over the texts, each word's lines
// kept apart. The holder is emptied first and serves only this search;
// its lines are handed on to the words.
class TWordGroupConcordance {
 public:
  // Searches texts once for every word of words; a single word is searched
  // alone, as it stands (alternatives and all). Never null.
  static std::unique_ptr<TWordGroupConcordance> Make(T_WholeConcordHolder& holder, TSharedChosenFilesClass& texts,
                                                     const std::vector<WideString>& words,
                                                     const std::array<char16_t, 6>& syntax, LCID lcid);
  ~TWordGroupConcordance();
  // Whether word k was searched here; false: it needs a group of its own.
  bool Took(std::size_t k) const;
  // Word k's collocates (once per word: its lines are then freed); false
  // when word k was not searched here or its lines gave no collocate.
  bool Collocates(std::size_t k, TWordCollocates& out);
  // Whether the concordance settings let a word share a search with others
  // and still get the lines a search of its own gives.
  static bool SettingsLetWordsShare(const T_WholeConcordHolder& holder);

 private:
  struct TState;
  explicit TWordGroupConcordance(T_WholeConcordHolder& holder);
  std::unique_ptr<TState> s_;
};

// Lines a group of words may give in all (by the words' frequencies).
inline constexpr std::int64_t kWordGroupLineBudget = 20000;

struct TWholeWordListRun {
  std::filesystem::path output_folder;
  TCollocateScriptLimits limits;
  TRelationshipChecks checks;
  // The word list as reference corpus.
  TAssociationReference reference;
  Tdouble_smallint_type horizons{5, 5};
  // Fills list with the collocates of a word's concordance; false when the
  // concordance failed.
  std::function<bool(WideView word, TCollocateList& list)> collocates_of;
  // A fresh collocate list for a word.
  std::function<std::unique_ptr<TCollocateList>()> new_list;
  // When set, used instead of collocates_of and new_list: the concordance
  // of a group of words (a group of one for a word searched alone).
  std::function<std::unique_ptr<TWordGroupConcordance>(const std::vector<WideString>& words)> concordance_of_group;
  std::int64_t group_line_budget = kWordGroupLineBudget;
  // Files saved so far, words in the list, and the message.
  std::function<void(std::int32_t saved, std::int32_t words, WideView message)> progress;
  std::function<bool()> stop_requested;
};

// The tables of every word that passes the limits; answers the files
// saved (0 when the output folder cannot be made).
std::int32_t ComputeAndSaveCollocatesForWholeWordList(const TWholeWordListRun& run,
                                                      const std::vector<TWordListWord>& words);

}  // namespace cv7
