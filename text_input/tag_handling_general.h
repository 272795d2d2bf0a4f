// The text tag handler: applies the user's markup settings to each text
// buffer before words are counted or searched.
//
// Every buffer step works in place on a chunk of text (UTF-16 when
// fUse_Unicode is set, otherwise single-byte text in the handler's code
// page) and on its character-kind array (one 16-bit value per character):
//   0x0800 + n    a character of kept tag n of the keep list (n from 1)
//   0x0800        a character blanked or marked by a tag step
//   0x8800 + m    the first character of text marker m (14 sentence start,
//                 15 sentence end, 16 paragraph start, 17 paragraph end,
//                 18 heading start, 19 heading end, 20 section start,
//                 21 section end); 0x8800 on its further characters
// Other kinds are the CT_CTYPE1 classes of platform/char_types.h. Parts
// of texts cut away by the select-within contexts become spaces with kind 0.
//
// Every step is one pass (or one pass per tag of a list) over the buffer:
// searches that might be repeated from many places (closing characters of
// tags, off parts of excluded tags, the look-ahead after a full stop)
// remember what they found so that no stretch is scanned twice.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/section_starts.h"
#include "text_input/my_tag_swap_lists.h"

namespace cv7 {

inline constexpr Word kKindTagBase = 0x0800;     // + n for kept tag n; alone: blanked
inline constexpr Word kKindMarkerBase = 0x8800;  // + m for the first character of marker m
inline constexpr Word kKindSentenceEnd = 0x880F;
inline constexpr int kFirstTextMarker = 14;
inline constexpr int kLastTextMarker = 21;
inline constexpr int kSelectWithinContexts = 28;
// Keep tags beyond this number cannot be told apart in a 16-bit kind and are
// not prepared.
inline constexpr std::int32_t kMaxKeptTagNumber = 0x77FF;

enum TTagHandlingOperation : Byte { ttho_keep = 0, ttho_exclude = 1 };

// The kind of a select-within pair (contexts 2p-1 and 2p): pairs 1 to 7
// keep what lies between their contexts (1), pairs 8 to 14 cut it (2); 0
// outside 1..14.
int SelectWithinTypeOfPair(int pair);

struct TPartsOfTextFileCountsRec {
  std::int32_t keep_count = 0;
  std::int32_t cut_count = 0;
};

// One prepared tag of the keep or exclude list.
struct TextTagRec {
  TStoredTagRec FromSwapFile;
  WideString compare_stringW;      // the literal text searched for
  std::string compare_stringA;     // the same in the handler's code page
  bool compare_A_ok = false;       // false: cannot occur in single-byte text
  WideString copy_of_tag;
  WideString parameters_stringW;   // after the first space, before the last character
  std::string parameters_stringA;
  WideString compare_string_restW; // exclude tags: the off part from "</"
  std::string compare_string_restA;
  bool rest_A_ok = false;
  bool delete_all_middle = false;
  WideString wildcard_widestring_section;
  char16_t switch_off_wchar = 0;   // the tag's last character
  std::int32_t tag_comparison_length = 0;
  bool has_tag_wildcards = false;
  bool is_section_tag = false;
};

// One text marker (14..21).
struct TTextMarkerTagRec {
  WideString marker;            // after wildcard conversion
  WideString wildcard_section;  // from the first to the last wildcard code
  WideString rest;              // after the last wildcard code
  std::int32_t first_wildcard = 0;  // 1-based position of the first wildcard code, 0 none
  std::int32_t literal_length = 0;  // characters before the first wildcard code
  bool is_auto = false;
};

struct TSelectWithinContext {
  WideString textW;
  std::string textA;
  bool A_ok = false;
  std::int32_t length = 0;  // characters
};

// Called for each kept tag found in UTF-16 text with the tag's text; the
// answer is the tag's length (0 or less skips the tag).
using TOnTagFoundHandler = std::function<std::int32_t(const TextTagRec& tag, WideView text)>;

class TTextTagHandler : public TTagsToKeepList {
 public:
  TTextTagHandler(LCID locale, Word code_page);
  ~TTextTagHandler() override;

  TPartsOfTextFileCountsRec fparts_of_text_counts;
  TOnTagFoundHandler fTagFoundHandler;
  // 6 ignore-tag starters followed by their 6 enders.
  std::array<char16_t, 12> fUnwantedTags{};
  bool fUse_Unicode = false;
  std::array<TSelectWithinContext, kSelectWithinContexts> ftext_select_within_contexts;
  std::unique_ptr<TTagsToDeleteList> FExcludeTagList;
  // Index 0 the keep list, 1 the exclude list.
  std::array<WideString, 2> ftag_ender_chars;
  std::array<WideString, 2> ftag_starter_chars;
  std::array<std::vector<std::int32_t>, 2> ArrayOfNoWildcards;
  std::array<std::vector<std::int32_t>, 2> ArrayOfHasWildcards;
  TSectionStartsList* BufsSectionStarts = nullptr;  // not owned
  std::int64_t FileBytePos = 0;
  bool HandlingOnlyPartsOfText = false;
  bool HasMediaTags = false;
  bool HasSectionTags = false;
  std::vector<TextTagRec> ArrayOfTagFileExcludeTags;
  std::vector<TextTagRec> ArrayOfTagfileTags;
  std::array<TTextMarkerTagRec, 8> ArrayOfTextMarkers;
  std::vector<TTranslateTagRec> ArrayOfTranslationTagfileTags;
  // The eight marker counters (14..21); points at the handler's own until a
  // buffer processor aims it at its buffer details.
  std::int32_t* ArrayOfTextMarkersFoundPtr;

  // --- loading --------------------------------------------------------------
  // Reads the text markers, ignore tags and select-within contexts from the
  // settings buffer and reloads each tag list whose settings changed (every
  // list on the first call), clearing the lists no longer wanted.
  virtual void ReloadTagsIfModified(TTagsToTranslateList* translations);
  void LoadCurrentTextMarkers();
  // Each replaces its list by the swap file's items and prepares them.
  // False when the swap file is missing or malformed; the list is then as
  // it was.
  bool LoadFromSwapFile();
  bool LoadExcludeTagListFromSwapFile();
  bool LoadTranslationTagsFromSwapFile(TTagsToTranslateList& list);
  // Prepares the keep (0) or exclude (1) list for the buffer steps; call
  // after changing a list's items directly.
  void PrepareTags(int list_index);
  // Takes the translation list's items for CheckBufferForTranslationTags.
  void SetTranslationTags(const TTagsToTranslateList& list);

  // --- buffer steps --------------------------------------------------------
  // Blanks the parts of the buffer outside the select-within contexts;
  // true when anything was blanked.
  bool HandleOnlyPartsOfText(void* buffer, Word* kinds, std::int32_t n);
  void CheckBufferForTextMarkerTags(void* buffer, Word* kinds, std::int32_t n, std::int32_t limit);
  // Keeps (marks) or excludes (blanks) the tags of the keep or exclude list.
  // With ttho_keep and store_section_starts only section and media tags are
  // handled and each is added to BufsSectionStarts. Answers 0.
  std::int32_t CheckBufferForTagFileMarkup(TTagHandlingOperation operation, bool store_section_starts,
                                           void* buffer, Word* kinds, std::int32_t limit,
                                           std::int32_t first_valid_char, std::int32_t n);
  // Answers the number of replacements.
  std::int32_t CheckBufferForTranslationTags(void* buffer, Word* kinds, std::int32_t n);
  // Ignore tags from starter to ender at most limit characters long.
  std::int32_t BlankUnwantedTags(char16_t starter, char16_t ender, void* buffer, Word* kinds, std::int32_t n,
                                 bool utf16, std::int32_t limit);
  std::int32_t MarkUnwantedTags(char16_t starter, char16_t ender, void* buffer, Word* kinds, std::int32_t n,
                                bool utf16, std::int32_t limit);
  void BlankOutMidWordPunctuation(void* buffer, Word* kinds, Word punct, Word neighbours, std::int32_t n,
                                  bool utf16);
  // Marks the full stops, question and exclamation marks that end a
  // sentence with 0x880F; answers how many.
  std::int32_t AutoMarkSentenceEnds(void* buffer, Word* kinds, std::int32_t n, std::int32_t limit, bool utf16);

  // --- helpers -----------------------------------------------------------------
  // The characters (UTF-16 or single-byte by fUse_Unicode) without codes
  // below 32, except 24 shown as ">" and 25 as "<".
  WideString Above32PointerToWide(const void* chars, std::int32_t length) const;
  void ClearArrayOfTagsPresent();
  void ClearBeforeMulti_fileProcessing();
  // A handler for a worker thread that reads texts as this one would: the
  // prepared tags, markers, contexts and switches, without the tag-found
  // callback, the pointers into a buffer processor, or the tag lists
  // themselves (the steps read only what was prepared from them). Null for
  // a handler of a derived kind other than the concordance's (cloned as
  // its own kind), or one that handles only parts of texts (its counts run
  // on from text to text), which cannot be shared out.
  std::unique_ptr<TTextTagHandler> CloneForWorker() const;
  void ClearTextSelectingWithin();
  // Starter and ender of ignore-tag pair 0..5 (0 when unset).
  char16_t UnwantedStarter(int pair) const { return fUnwantedTags[pair]; }
  char16_t UnwantedEnder(int pair) const { return fUnwantedTags[pair + 6]; }

  // Not used by the pipeline; offered to callers.
  // Sets to 0 the kinds of every run that holds a digit; answers the runs.
  std::int32_t RemoveNumbers(Word* kinds, std::int32_t n);
  // Blanks characters whose kinds have one of bits (and not 0x0800).
  std::int32_t BlankOutUnwantedsTest(void* buffer, const Word* kinds, std::int32_t n, Word bits);
  // Blanks characters equal to code outside [hit_start, hit_end).
  std::int32_t BlankOutUnwanteds(void* buffer, std::int32_t n, char16_t code, std::int32_t hit_start,
                                 std::int32_t hit_end);
  // Removes characters whose kind equals kind, closing up text and kinds;
  // answers the new length.
  std::int32_t ShrinkOutUnwanteds(void* buffer, Word* kinds, std::int32_t n, Word kind);

 protected:
  // Called after the keep list was (re)loaded from its swap file.
  virtual void AfterKeepTagsLoaded() {}

 public:
  // Whether the kept tags are looked for in their marked form (starter 25,
  // ender 24): the keep step must then follow the marking of ignore tags.
  virtual bool FindsKeptTagsInMarkedText() const { return false; }

 private:
  struct PreparedTranslation {
    std::string long_formA;
    bool A_ok = false;
    Byte short_byte = '?';
  };
  std::vector<PreparedTranslation> translation_A_;
  std::array<std::int32_t, 8> own_marker_counts_{};
  bool loaded_once_ = false;
  const char16_t* SingleByteMap() const;
  TextTagRec PrepareOne(const TStoredTagRec& item, int list_index);
};

// The handler of concordances: kept tags are looked for in texts whose
// ignore tags were marked (starter 25, ender 24).
class TConcordTextTagHandler : public TTextTagHandler {
 public:
  using TTextTagHandler::TTextTagHandler;
  void ConvertToTag_on_in_sw_symbols();
  bool FindsKeptTagsInMarkedText() const override { return true; }

 protected:
  void AfterKeepTagsLoaded() override { ConvertToTag_on_in_sw_symbols(); }
};

}  // namespace cv7
