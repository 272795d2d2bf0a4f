// The lemmatiser: stop, lemma, match and relation-word lists, one of each
// kind per tool, loaded from plain-text files and then searched and walked.
//
// List kinds: 0 lemma list, 1 match list, 2 stop list, 3 relation words.
//
// Words are kept in one form per list, the "list form": unless the list was
// loaded with kListKeepCase, each item is capitalised for the list's locale
// (UpperCaseLocale), so "the" and "The" are the same stop word and the walks
// hand out "THE". Items are also put in canonical composition (NFC). Every
// look-up turns the word it is given into the same form first, so look-ups
// ignore case unless the list keeps it. Look-ups are hashed.
//
// Loading reads the whole file (at most kMaxLemmatiserFileBytes), reports
// the number of lines and then every line read through the two optional
// progress callbacks, and can be stopped from a progress callback with
// CancelOne. A load replaces the tool's list of that kind: the old list is
// dropped when the load starts, and a load that fails or is cancelled
// leaves no list of that kind.
//
// One load runs at a time; a load started from inside a progress callback
// is refused. Lists are kept as shared snapshots, so a walk goes on over the
// list it started with even when its callback reloads or unloads that list.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base_types.h"
#include "suite/lemmatiser/lemma_list_text.h"

namespace cv7 {

constexpr Byte kLemmaListKind = 0;
constexpr Byte kMatchListKind = 1;
constexpr Byte kStopListKind = 2;
constexpr Byte kRelationWordsKind = 3;
constexpr Byte kLemmatiserListKinds = 4;

// Files larger than this are refused.
constexpr std::int64_t kMaxLemmatiserFileBytes = std::int64_t{256} << 20;

// Bits of the flags argument of LoadedOne.
constexpr std::int32_t kListKeepCase = 0x0001;  // compare and hand out items as written

// Told the number of lines of the file and its name without folder (a
// zero-terminated text of at most 100 code units), once, before any line
// is read.
using TSetNLinesProc = std::function<void(std::int32_t n_lines, const char16_t* mess)>;
// Told the number of lines read so far, after every line.
using TShowDLLProgressProc = std::function<void(std::int32_t lines_read)>;

// Loads list kind `kind` of `tool` from `file_name`. `lcid` is the locale
// used for capitalising; `flags` is a set of the bits above; `code_page` is
// the code page of files that have no byte-order mark and are not UTF-8, and
// of single-byte words handed to FoundInTheList (0: the system code page).
// True when the list is loaded, even when it holds no item; false for an
// empty file name, a kind above 3, a missing, unreadable or too large file,
// a load already running, or a cancelled load. Never throws.
bool LoadedOne(Byte tool, WideView file_name, Byte kind, const TSetNLinesProc& set_n_lines,
               const TShowDLLProgressProc& show_progress, LCID lcid, std::int32_t flags,
               std::uint16_t code_page);

// Stops a load of `tool` that is running: the load gives up after the line
// it is reading and leaves no list. The kind is not consulted, because only
// one load runs at a time and the progress callback that cancels may not
// know which list it is loading. True when a load of that tool was running.
// Nothing happens (false) when none is: a loaded list is never dropped here.
bool CancelOne(Byte tool, Byte kind);

// Drops the tool's list of that kind; DropAllLemmatiserLists drops every list.
void UnloadOne(Byte tool, Byte kind);
void DropAllLemmatiserLists();

// Walk callbacks: a code pointer and the data pointer handed back to it.
// Words are zero-terminated UTF-16 in the list form (so is_unicode is always
// true); with_affixes says that a word holds a tag ("<...>"). `current`
// counts from 1 to `total`, the number of items (pairs for lemma lists).
using TListWordProc = void (*)(void* data, const char16_t* word, bool is_unicode, bool with_affixes,
                               std::int32_t current, std::int32_t total);
// Lemma pairs: the variant form, then its head word (always UTF-16).
using TLemmaPairProc = void (*)(void* data, const char16_t* variant, const char16_t* head,
                                bool variant_is_unicode, bool with_affixes, std::int32_t current,
                                std::int32_t total);

// The walks go through the whole list in file order and answer the number
// of calls made (0 when the list is not loaded or the callback is empty).
// Lemma pairs come line by line and form by form; a variant is paired only
// with the first head that lists it, and a form equal to its own head is
// left out.
std::int32_t TraverseLemmasDoing(Byte tool, TLemmaPairProc proc, void* data);
std::int32_t TraverseMatchesDoing(Byte tool, TListWordProc proc, void* data);
std::int32_t TraverseStopsDoing(Byte tool, TListWordProc proc, void* data);

// The same walks with callable objects.
using TListWordFn =
    std::function<void(WideView word, bool with_affixes, std::int32_t current, std::int32_t total)>;
using TLemmaPairFn = std::function<void(WideView variant, WideView head, bool with_affixes,
                                        std::int32_t current, std::int32_t total)>;
std::int32_t TraverseLemmasDoing(Byte tool, const TLemmaPairFn& fn);
std::int32_t TraverseMatchesDoing(Byte tool, const TListWordFn& fn);
std::int32_t TraverseStopsDoing(Byte tool, const TListWordFn& fn);

// True when the word is in the tool's list of that kind. `word` is a
// zero-terminated text: UTF-16 when is_unicode, else bytes in the list's
// code page. Lemma lists hold their heads and variants; stop and relation
// lists their words; in match lists the items are patterns ("*ing" ends
// with, "un*" begins with, "*an*" holds, "#" holds a digit or the number
// mark '#', "*" anything, any other item the word itself). False for a null
// or empty word and for a list that is not loaded.
bool FoundInTheList(Byte tool, const void* word, bool is_unicode, Byte kind);
bool FoundInTheList(Byte tool, WideView word, Byte kind);

// What the last successful load of a list found.
struct TLemmatiserListDetails {
  bool loaded = false;
  TListTextEncoding encoding = TListTextEncoding::Utf8;
  std::int32_t lines = 0;                 // lines of the file, comments included
  std::int32_t items = 0;                 // words, or pairs for a lemma list
  std::int32_t malformed_lines = 0;       // lemma lines that could not be read
  std::int32_t first_malformed_line = 0;  // 1-based; 0 when none
  std::int32_t duplicates = 0;            // items or pairs passed over as repeats
  WideString file_name;                   // as LoadedOne was given it
};
TLemmatiserListDetails LemmatiserListDetails(Byte tool, Byte kind);

}  // namespace cv7
