// The word list's sorting, grid columns, lemma and join operations, merging
// and importing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/work_derived.h"
#include "wordlist/word_list.h"

namespace cv7 {

namespace {

// DoASort posts its own progress message only for lists longer than this, so a list of exactly
// 2048 rows is sorted without one.
constexpr std::int32_t kProgressRows = 2048;
// AddASpaceToWordNumber appends this to a word: the text then differs from an equal neighbour's in
// every exact comparison, although on screen the two look the same.
constexpr char16_t kZeroWidthSpace = u'\u200B';

// Texts of this unit's progress and notes lines.
constexpr WideView kSortKindNames[] = {
    u"word",          u"capitalised first", u"word ending", u"word length", u"tag",
    u"suffix",        u"texts",             u"dispersion",  u"set",         u"lemmas",
    u"computed value", u"custom order",     u"lemma entropy",
};
constexpr WideView kImportedCaption = u"imported";
constexpr WideView kWordlistCaption = u"word list";
constexpr WideView kImportedByUser = u"%s imported by %s %s";
constexpr WideView kLanguageLine = u"Language: %s";

// The name table is indexed by the wsk_ value, so its order must follow TWordlistSortKind: kind 9
// (wsk_join_count) reads "lemmas". A new sort kind needs a name at the same position; a number
// outside the table shows as "?".
WideView SortKindName(std::int32_t kind) {
  if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kSortKindNames))) return u"?";
  return kSortKindNames[kind];
}

bool Contains(WideView text, char16_t c) { return text.find(c) != WideView::npos; }

// Whether the cluster `part` (with its trailing blank) occurs in `whole` where a
// word begins: at the start or after a blank, so "at home" is not found in
// "that home run".
bool ContainsCluster(WideView whole, WideView part) {
  // The search resumes one character after a failed hit, so overlapping occurrences are tried as
  // well. The blank that ends both texts closes the match at a word end: "at " is not found in
  // "attic ".
  for (std::size_t at = whole.find(part); at != WideView::npos; at = whole.find(part, at + 1))
    if (at == 0 || whole[at - 1] == u' ') return true;
  return false;
}

// The name of the user running the program (empty when unknown).
WideString CurrentUserName() {
  // The first variable that is set and not empty wins; one set to an empty text counts as missing
  // and the next is tried.
  for (const char* var : {"USER", "LOGNAME"}) {
    const char* v = std::getenv(var);
    if (v && *v) return Utf8ToUtf16(v);
  }
  return {};
}

// A sortable key of three collation keys (each ends in its own zero byte;
// collation keys hold no other zero byte, so the parts cannot run together).
std::string TripleKey(const LocaleCollator& c, WideView w, WideView prefix, WideView suffix) {
  // The separators keep the word "ab" without a prefix apart from the word "a" with prefix "b".
  // MergeWith uses the result as a hash key, so two rows share a key only when word, prefix and
  // suffix each collate as equal.
  std::string key;
  c.AppendKey(w, key);
  key.push_back('\0');
  c.AppendKey(prefix, key);
  key.push_back('\0');
  c.AppendKey(suffix, key);
  return key;
}

// string::compare may answer a number of any size; the comparers here answer -1, 0 or 1.
std::int32_t Sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// The keys of a row at its sort slot; a row outside the sorted range has
// none (an empty key).
const std::string& KeyAt(const std::vector<std::string>& keys, const TWordlistEntry* e) {
  // The empty key is static because SetBase keeps the address of what KeyAt returns; a temporary
  // would leave that pointer dangling. An empty key compares lower than every key that has bytes.
  static const std::string kNoKey;
  const auto slot = static_cast<std::size_t>(e->sort_slot);
  return e->sort_slot >= 0 && slot < keys.size() ? keys[slot] : kNoKey;
}

// Words a thread makes keys for at the least: below that, starting a
// thread costs about as much as it saves.
constexpr std::int32_t kKeysPerThread = 4096;

// The threads the keys of n words are made on (1: the caller's alone).
std::size_t KeyMakingThreads(std::int32_t n) {
  // 10000 words give 10000 / 4096 = 2, so at most two threads; 4095 words give 0, which the max
  // below raises to the caller's own thread.
  const std::int32_t by_size = n / kKeysPerThread;
  return static_cast<std::size_t>(std::max(1, std::min(WorkerThreadsToUse(), by_size)));
}

}  // namespace

// ===========================================================================
// Sorting
// ===========================================================================

std::string TCVWordList::KeyOf(const void* text) {
  // The collator is looked up from the current locale and flags at each call, so keys can be
  // compared with one another only while neither changes between PrepareSortKeys and DropSortKeys.
  // A null text gets the key of an empty one, and single-byte text is widened through the list's
  // code page first.
  const LocaleCollator& c = CollatorFor(GetLCID(), CompareFlags());
  if (OperatingInUnicode()) return c.Key(text ? WideView(static_cast<const char16_t*>(text)) : WideView());
  return c.Key(CodePageToWide(Codepage, text ? std::string_view(static_cast<const char*>(text)) : std::string_view()));
}

namespace {
// An array written in full before it is read, in large-array memory (a
// smaller one's fresh pages committed together, not a fault every 4 KiB).
template <typename T>
using ScratchArray = std::vector<T, TLargeArrayAllocator<T, true, true>>;
}  // namespace

// Tries a cheap pass over neighbours, then a sort of keys. No sort_slot is written until one of
// the two has proved the order strict, so after a false answer PrepareSortKeys can number the
// slots by position. The caller must have clipped the range to existing rows.
bool TCVWordList::RankWords(std::int32_t start, std::int32_t finish) {
  const std::int32_t n = finish - start + 1;
  // An empty list arrives as 0..-1, which makes n zero; leaving here keeps rows[0] below from
  // being read out of range.
  if (n <= 0) return false;
  // The arrays of a large vocabulary take huge pages, not a page fault for
  // every 4 KiB.
  ScratchArray<TWordlistEntry*> rows(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    rows[static_cast<std::size_t>(k)] = Item(start + k);
    // The lambdas below read each entry without a test, so one missing entry sends the whole range
    // to the key path, which skips it.
    if (!rows[static_cast<std::size_t>(k)]) return false;
  }
  const LocaleCollator& collator = CollatorFor(GetLCID(), CompareFlags());
  const bool u = OperatingInUnicode();
  // The word as KeyOf reads it; scratch holds it for a single-byte list (a
  // byte at a time through the code page's table where it has one, into
  // the same buffer each time).
  const char16_t* const byte_table = u ? nullptr : SingleByteTable(Codepage);
  // For a single-byte list the returned view points into scratch and lasts only until the same
  // scratch is used again. That is why the neighbour check keeps two buffers and each key-making
  // block has its own.
  auto word_of = [&](const TWordlistEntry* e, WideString& scratch) -> WideView {
    if (u) return WideView(static_cast<const char16_t*>(e->data.w));
    const std::string_view bytes(static_cast<const char*>(e->data.w));
    if (byte_table == nullptr) {
      scratch = CodePageToWide(Codepage, bytes);
      return scratch;
    }
    scratch.resize(bytes.size());
    // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise index the
    // table with a negative number.
    for (std::size_t i = 0; i < bytes.size(); ++i) scratch[i] = byte_table[static_cast<unsigned char>(bytes[i])];
    return scratch;
  };
  // Called only when two words tie. It goes through comparefunct with the same locale and flags as
  // CompareAffixes, so the ranks agree with what the comparer would have answered.
  auto affixes = [&](const TWordlistEntry* a, const TWordlistEntry* b) {
    std::int32_t r = comparefunct(GetLCID(), Codepage, a->data.prefix_or_tag, b->data.prefix_or_tag, CompareFlags());
    if (r == 0) r = comparefunct(GetLCID(), Codepage, a->data.suffix, b->data.suffix, CompareFlags());
    return r;
  };
  // Without an order, row k simply has rank k. With one, element k names the row that takes rank
  // k: the order {2, 0, 1} gives row 2 rank 0, row 0 rank 1 and row 1 rank 2.
  auto rank_as_listed = [&](const ScratchArray<std::int32_t>* order) {
    for (std::int32_t k = 0; k < n; ++k)
      rows[static_cast<std::size_t>(order ? (*order)[static_cast<std::size_t>(k)] : k)]->sort_slot = k;
  };

  // A list made from the counting tree is in code-unit order, which for
  // most vocabularies is already the locale's order: one comparison per
  // row proves it.
  {
    WideString before_text, after_text;
    WideView before = word_of(rows[0], before_text);
    bool in_order = true;
    for (std::int32_t k = 1; k < n && in_order; ++k) {
      MyYieldProcess();
      const WideView after = word_of(rows[static_cast<std::size_t>(k)], after_text);
      std::int32_t r = collator.Compare(before, after);
      if (r == 0) r = affixes(rows[static_cast<std::size_t>(k) - 1], rows[static_cast<std::size_t>(k)]);
      // Only a strictly smaller predecessor counts. Since the comparison is transitive, n - 1
      // strict steps prove the whole range sorted and free of equal rows. A tie ends the loop too,
      // and the key sort below then finds the equal pair and answers false.
      in_order = r < 0;
      // The current word becomes the previous one without a copy. For a single-byte list the view
      // has to be taken again from before_text, because a short string keeps its characters inside
      // the object and a swap moves them; a Unicode view points at the row's own text and stays
      // good.
      before_text.swap(after_text);
      before = u ? after : WideView(before_text);
    }
    if (in_order) {
      rank_as_listed(nullptr);
      return true;
    }
  }

  // Otherwise one sort of the keys. The first eight key bytes (zeros after
  // a shorter key) decide most comparisons: a smaller number always means an
  // earlier key.
  struct Ranked {
    // The leading key bytes as one number, so that most comparisons never touch the key text.
    std::uint64_t lead;
    std::int32_t row;
  };
  ScratchArray<Ranked> ranked(static_cast<std::size_t>(n));
  ScratchArray<std::string_view> key_views(static_cast<std::size_t>(n));
  // Making the keys is most of a large sort's time, and each key depends on
  // its word alone: a large vocabulary is cut into blocks, one for each
  // thread, each block's keys made into a buffer of its own. The caller's
  // thread makes the first block and runs the yield hook as it goes; the
  // others only make keys (a word turned from a code page through a table,
  // or none: the conversion without one is left to the caller's thread).
  const std::size_t blocks = u || byte_table != nullptr ? KeyMakingThreads(n) : 1;
  // key_views points into these strings, so they must live until the sort and the check for equal
  // rows are over. The vector gets its full size here because growing it later could move the
  // strings while threads fill them.
  std::vector<std::string> block_keys(blocks);
  auto make_block = [&](std::size_t b, bool yielding) {
    // Neighbouring blocks share their boundary, so no row is missed or taken twice: 12289 rows in
    // 3 blocks are cut at 0, 4096, 8192 and 12289. The product is worked out in 64 bits because
    // rows times blocks may pass the 32-bit range.
    const auto from_row =
        static_cast<std::int32_t>(std::int64_t{n} * static_cast<std::int64_t>(b) / static_cast<std::int64_t>(blocks));
    const auto to_row = static_cast<std::int32_t>(std::int64_t{n} * static_cast<std::int64_t>(b + 1) /
                                                  static_cast<std::int64_t>(blocks));
    std::string& keys = block_keys[b];
    // Room for keys of a common length (about 19 bytes for English words),
    // so that the buffer rarely doubles into fresh memory while it is filled.
    keys.reserve(static_cast<std::size_t>(to_row - from_row) * 24);
    // Ends are noted as offsets, not views, because the buffer may still move while keys are
    // appended; the views are cut in the second loop, once it has stopped growing.
    ScratchArray<std::size_t> key_end(static_cast<std::size_t>(to_row - from_row));
    WideString scratch;
    for (std::int32_t k = from_row; k < to_row; ++k) {
      if (yielding) MyYieldProcess();
      const std::size_t from = keys.size();
      collator.AppendKey(word_of(rows[static_cast<std::size_t>(k)], scratch), keys);
      key_end[static_cast<std::size_t>(k - from_row)] = keys.size();
      std::uint64_t lead = 0;
      // The bytes are packed with the first one highest, so numbers order as the bytes do: a key
      // starting 0x41 0x42 and ending there gives 0x4142000000000000, which is below
      // 0x4143000000000000.
      for (std::size_t i = 0; i < 8; ++i)
        lead = (lead << 8) | (from + i < keys.size() ? static_cast<unsigned char>(keys[from + i]) : 0u);
      // Blocks write to separate elements of ranked and key_views, and both arrays already have
      // their full size, so the threads need no lock.
      ranked[static_cast<std::size_t>(k)] = {lead, k};
    }
    // The buffer is complete: views into it stay valid.
    std::size_t from = 0;
    for (std::int32_t k = from_row; k < to_row; ++k) {
      const std::size_t end = key_end[static_cast<std::size_t>(k - from_row)];
      key_views[static_cast<std::size_t>(k)] = std::string_view(keys).substr(from, end - from);
      from = end;
    }
  };
  {
    // An exception that leaves a thread's function ends the program, so a helper stores its
    // exception in the element of its block and the caller throws it again after the join.
    std::vector<std::exception_ptr> failures(blocks);
    std::vector<std::thread> helpers;
    // Joined however the caller's block ends.
    struct TJoinAll {
      std::vector<std::thread>& threads;
      ~TJoinAll() {
        for (std::thread& t : threads) t.join();
      }
    } join_all{helpers};
    helpers.reserve(blocks);
    for (std::size_t b = 1; b < blocks; ++b) {
      try {
        // The block number is captured by value: the loop goes on changing b while the helper is
        // running.
        helpers.emplace_back([&, b] {
          try {
            make_block(b, false);
          } catch (...) {
            failures[b] = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        // No thread to be had: the caller makes that block itself.
        make_block(b, true);
      }
    }
    make_block(0, true);
    // After the join every helper's writes are visible here, so the failures can be read and the
    // views used.
    for (std::thread& t : helpers) t.join();
    // A thread can be joined only once. Emptying the vector leaves the destructor of join_all
    // nothing to join, both on the normal way out and when a stored failure is thrown just below.
    helpers.clear();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
  }
  auto key_of = [&](std::int32_t k) { return key_views[static_cast<std::size_t>(k)]; };
  // Equal leads do not mean equal keys, since the keys may differ after the eighth byte, so the
  // full keys are compared next and the affixes last. The result is zero only for rows that the
  // list's comparer also finds equal.
  auto compare = [&](const Ranked& a, const Ranked& b) -> std::int32_t {
    if (a.lead != b.lead) return a.lead < b.lead ? -1 : 1;
    if (const int c = key_of(a.row).compare(key_of(b.row)); c != 0) return c < 0 ? -1 : 1;
    return affixes(rows[static_cast<std::size_t>(a.row)], rows[static_cast<std::size_t>(b.row)]);
  };
  // std::sort does not keep the order of equal elements, which does no harm here: a single equal
  // pair makes the whole ranking be given up.
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) { return compare(a, b) < 0; });
  // The order is collected apart from the rows, because a tie may turn up at any k and the slots
  // must then still be untouched. Checking neighbours is enough, as sorting has put equal rows
  // side by side.
  ScratchArray<std::int32_t> order(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    if (k > 0 && compare(ranked[static_cast<std::size_t>(k) - 1], ranked[static_cast<std::size_t>(k)]) == 0)
      return false;  // equal rows: their order is the quicksort's to decide
    order[static_cast<std::size_t>(k)] = ranked[static_cast<std::size_t>(k)].row;
  }
  rank_as_listed(&order);
  return true;
}

// Looks through the sort levels to see which key kinds they need, then fills the rows' sort slots
// and the key arrays. When no level sorts by word or word ending it leaves fSortKeysReady false
// and the comparers work without keys.
void TCVWordList::PrepareSortKeys(std::int32_t start, std::int32_t finish) {
  DropSortKeys();
  bool words = false;
  bool reversed = false;
  // SortLevelsAvailable is itself the last level looked at. A level whose sort is private asks for
  // no keys.
  for (Byte level = 0; level < kSortLevels && level <= CVSortSettings.SortLevelsAvailable; ++level) {
    if (CVSortSettings.SortIsPrivate[level]) continue;
    const std::int32_t kind = CVSortSettings.true_column_sort_nums[level];
    // BeforeSorting has already turned word levels into custom ones when there is a custom order,
    // so such a sort makes no word keys.
    words = words || kind == wsk_word;
    reversed = reversed || kind == wsk_reversed_word;
  }
  if (!words && !reversed) return;
  start = std::max(start, 0);
  finish = std::min(finish, Count() - 1);
  const bool ranked = words && RankWords(start, finish);
  const bool word_keys = words && !ranked;
  if (word_keys || reversed) {
    // Ranked rows keep their keys at their ranks, the others at their
    // places in the range.
    if (word_keys) fWordKeys.resize(static_cast<std::size_t>(finish - start + 1));
    if (reversed) fReverseKeys.resize(static_cast<std::size_t>(finish - start + 1));
    for (std::int32_t i = start; i <= finish; ++i) {
      MyYieldProcess();
      TWordlistEntry* e = Item(i);
      if (!e) continue;
      // Ranks run from 0 to the row count less one, just like places in the range, so one
      // sort_slot can serve both the ranks and the reversed keys. Overwriting it here would
      // destroy the ranking.
      if (!ranked) e->sort_slot = i - start;
      const auto slot = static_cast<std::size_t>(e->sort_slot);
      if (word_keys) fWordKeys[slot] = KeyOf(e->data.w);
      if (reversed) {
        // The reversal works in place, so it is done on a copy; the row's own word has to stay as
        // it is.
        void* copy = newfunct(e->data.w);
        ReverseInPlace(copy);
        fReverseKeys[slot] = KeyOf(copy);
        deletefunct(copy);
      }
    }
  }
  fWordKeysMade = word_keys;
  fWordRanksMade = ranked;
  fReverseKeysMade = reversed;
  // Set last, after the key arrays have their final size and content, since the comparers rely on
  // slots and keys as soon as this is true.
  fSortKeysReady = true;
}

// Swapping with an empty vector gives the memory back, where clear would keep the capacity. The
// two base pointers point into these vectors, so they must be reset together with them.
void TCVWordList::DropSortKeys() {
  std::vector<std::string>().swap(fWordKeys);
  std::vector<std::string>().swap(fReverseKeys);
  fSortKeysReady = false;
  fWordKeysMade = false;
  fWordRanksMade = false;
  fReverseKeysMade = false;
  fBaseWordKey = nullptr;
  fBaseReverseKey = nullptr;
}

void TCVWordList::DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) {
  // Only the low 16 bits of the locale id, its language identifier, are kept: 0x10407 becomes
  // 0x0407. This comes first because the keys and ranks made below choose their collator from
  // GetLCID.
  SetLCID(GetLCID() & 0xFFFF);
  if (Count() > kProgressRows) {
    if (TProgressClass* progress = ProgressObject()) {
      WideString message(CVSort);
      message += u": ";
      message += SortKindName(CVSortSettings.true_column_sort_nums[0]);
      message += u" (";
      if (fHolder) message += fHolder->TextSettings_Language().LanguageName();
      message += u")";
      progress->ProgressLongMessage(message);
    }
  }
  // The custom-order switch must be in place before the keys are made.
  BeforeSorting();
  PrepareSortKeys(start, finish);
  try {
    TCVBaseLemmaMatchCapableList::DoASort(ATrueCol, start, finish, with_undo);
  } catch (...) {
    // A sort that ends in an exception must not leave the keys behind: a later comparison would
    // take them as ready although rows may have moved or changed since.
    DropSortKeys();
    throw;
  }
  DropSortKeys();
}

void TCVWordList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() == 0) return;
  for (Byte level = 0; level < kSortLevels; ++level) {
    if (CVSortSettings.true_column_sort_nums[level] != wsk_word) continue;
    // Only this level changes: the other levels keep their comparers.
    CVSortSettings.true_column_sort_nums[level] = wsk_custom;
    // The kind and the comparer are changed together: SetBase chooses what to store by the kind,
    // and CompareCustom reads the text that the custom case stores.
    CVSortSettings.mainsorts[level] = SortCompare(&TCVWordList::CompareCustom);
    if (level == 0) SetMainSortAlphabetical(true);
  }
}

// Installs the comparer that belongs to a sort kind at one level, after the base has recorded the
// choice. A value outside the wsk_ kinds stores a null comparer, and an index beyond the levels
// changes nothing here.
void TCVWordList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case wsk_word:
      c = SortCompare(&TCVWordList::CompareWordsSorting);
      break;
    case wsk_upper_case_first:
      c = SortCompare(&TCVWordList::CompareUpperCaseFirst);
      break;
    case wsk_reversed_word:
      c = SortCompare(&TCVWordList::CompareReverseWordEntry);
      break;
    case wsk_word_length:
      c = SortCompare(&TCVWordList::CompareWordLengthEntry);
      break;
    case wsk_prefix:
      c = SortCompare(&TCVWordList::ComparePrefix);
      break;
    case wsk_suffix:
      c = SortCompare(&TCVWordList::CompareSuffix);
      break;
    case wsk_texts:
      c = SortCompare(&TCVWordList::CompareTexts);
      break;
    case wsk_dispersion:
      c = SortCompare(&TCVWordList::CompareDispersionEntry);
      break;
    case wsk_category:
      c = SortCompare(&TCVWordList::CompareCategoryEntry);
      break;
    case wsk_join_count:
      c = SortCompare(&TCVWordList::CompareJoinCountEntry);
      break;
    case wsk_computed:
      c = SortCompare(&TCVWordList::CompareComputed);
      break;
    case wsk_custom:
      c = SortCompare(&TCVWordList::CompareCustom);
      break;
    case wsk_lemma_entropy:
      c = SortCompare(&TCVWordList::CompareLemmaEntropy);
      break;
    default:
      break;
  }
  CVSortSettings.mainsorts[index] = c;
  // Only the first level decides whether the list counts as alphabetical. Other kinds do not reset
  // the flag here.
  if (index == 0 && (Value == wsk_word || Value == wsk_custom)) SetMainSortAlphabetical(true);
}

// Stores the row that the others are compared with, in the form the level's comparer reads. The
// text pointers are borrowed from the row, so its texts must not be replaced while comparisons
// against it go on.
void TCVWordList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  auto* e = static_cast<TWordlistEntry*>(entry);
  if (!e || SortStage >= kSortLevels) return;
  base_compare_pointer = e->data.w;
  base_compare_prefix_Pointer = e->data.prefix_or_tag;
  base_compare_suffix_Pointer = e->data.suffix;
  const bool u = OperatingInUnicode();
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case wsk_word:
      // A null key pointer tells CompareWordsSorting to compare texts instead, unless the rows
      // were ranked, in which case it needs only the rank stored below.
      fBaseWordKey = fWordKeysMade ? &KeyAt(fWordKeys, e) : nullptr;
      fBaseWordRank = e->sort_slot;
      break;
    case wsk_upper_case_first:
      base_compare_int = FirstCharIsUpperCase(e->data.w) ? 1 : 0;
      break;
    case wsk_reversed_word:
      fBaseReverseKey = fReverseKeysMade ? &KeyAt(fReverseKeys, e) : nullptr;
      // Without keys the reversed base word is prepared here once, and CompareReverseWord then
      // uses it for each row.
      if (!fBaseReverseKey) ComputeReverseWord(e->data.w);
      break;
    case wsk_word_length:
      base_compare_int = e->WordLength(u);
      base_compare_wordlength = base_compare_int;
      break;
    case wsk_texts:
      base_compare_int = e->data.n_files;
      break;
    case wsk_dispersion:
      base_compare_float = e->data.dispersion;
      break;
    case wsk_category:
      // The category, computed and entropy cases work from the row number in compare_ID_base
      // rather than from the entry, so that number must already belong to the same row.
      base_compare_string = CategoryAndColourString(compare_ID_base, true_current_sort_column);
      break;
    case wsk_join_count:
      base_compare_int = e->JoinCount();
      break;
    case wsk_computed:
      base_compare_float = ComputedSortValue(compare_ID_base);
      break;
    case wsk_custom:
      base_compare_string = CustomSortLine(e);
      break;
    case wsk_lemma_entropy:
      base_compare_float = LemmaEntropyOf(compare_ID_base);
      break;
    default:
      break;
  }
}

void TCVWordList::EnsureAlphabeticalAscendingSort() {
  SetMainSortAlphabetical(true);
  SetSortSettingsToDefault(false);
  SetSortAscends(0, true);
}

void TCVWordList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  // Done after the base has set its own defaults, so that level 0 ends up sorting by word whatever
  // the base chose.
  Set1Sort(0, wsk_word);
  SetSortAscends(0, true);
}

void TCVWordList::SortOnCategory(bool ascending) {
  TCVBaseLemmaMatchCapableList::SortOnCategory(ascending);
  Set1Sort(0, wsk_category);
  SetSortAscends(0, !ascending);
  // Rows of the same category compare as equal at level 0, so their words decide the order within
  // it.
  Set1Sort(1, wsk_word);
  DoASort(kWLColSet, 0, Count() - 1, true);
  // The frequency order holds row numbers, and the sort has just given the rows new ones.
  ComputeFrequencyOrder();
}

// --- comparers ------------------------------------------------------------------

std::int32_t TCVWordList::CompareAffixes(TWordlistEntry* e) {
  std::int32_t r = comparefunct(GetLCID(), Codepage, e->data.prefix_or_tag, base_compare_prefix_Pointer,
                                CompareFlags());
  if (r == 0)
    r = comparefunct(GetLCID(), Codepage, e->data.suffix, base_compare_suffix_Pointer, CompareFlags());
  return r;
}

std::int32_t TCVWordList::CompareWords(TCVBaseListObject* entry) {
  auto* e = static_cast<TWordlistEntry*>(entry);
  std::int32_t r = CompareWithFindBase(e->data.w, base_compare_pointer);
  if (r != 0) {
    // A typed search runs over the list as it stands; when the first level is descending, the word
    // comparison has to be turned round to point the search the right way.
    if (typed_search && !GetSortAscends(0)) r = -r;
    return r;
  }
  return CompareAffixes(e);
}

std::int32_t TCVWordList::CompareWordsSorting(TCVBaseListObject* entry) {
  auto* e = static_cast<TWordlistEntry*>(entry);
  // Ranks stand for the whole comparison; a typed search compares texts.
  if (fSortKeysReady && fWordRanksMade && !typed_search)
    return e->sort_slot < fBaseWordRank ? -1 : (e->sort_slot > fBaseWordRank ? 1 : 0);
  // Outside a sort DropSortKeys has cleared both the flag and the pointer, so a comparison made
  // then uses the texts themselves.
  if (!fSortKeysReady || !fBaseWordKey) return CompareWords(entry);
  std::int32_t r = Sign(KeyAt(fWordKeys, e).compare(*fBaseWordKey));
  if (r != 0) {
    if (typed_search && !GetSortAscends(0)) r = -r;
    return r;
  }
  return CompareAffixes(e);
}

std::int32_t TCVWordList::CompareUpperCaseFirst(TCVBaseListObject* entry) {
  return IntegerComparison(FirstCharIsUpperCase(static_cast<TWordlistEntry*>(entry)->data.w) ? 1 : 0);
}

std::int32_t TCVWordList::CompareReverseWordEntry(TCVBaseListObject* entry) {
  auto* e = static_cast<TWordlistEntry*>(entry);
  // The pointer is set only when SetBase found reversed keys; otherwise it has called
  // ComputeReverseWord, on which the line below depends.
  if (fBaseReverseKey) return Sign(KeyAt(fReverseKeys, e).compare(*fBaseReverseKey));
  return CompareReverseWord(e->data.w);
}

std::int32_t TCVWordList::CompareWordLengthEntry(TCVBaseListObject* entry) { return CompareWordLength(entry); }

std::int32_t TCVWordList::ComparePrefix(TCVBaseListObject* entry) {
  return comparefunct(GetLCID(), Codepage, static_cast<TWordlistEntry*>(entry)->data.prefix_or_tag,
                      base_compare_prefix_Pointer, CompareFlags());
}

std::int32_t TCVWordList::CompareSuffix(TCVBaseListObject* entry) {
  return comparefunct(GetLCID(), Codepage, static_cast<TWordlistEntry*>(entry)->data.suffix,
                      base_compare_suffix_Pointer, CompareFlags());
}

std::int32_t TCVWordList::CompareTexts(TCVBaseListObject* entry) {
  return IntegerComparison(static_cast<TWordlistEntry*>(entry)->data.n_files);
}

std::int32_t TCVWordList::CompareDispersionEntry(TCVBaseListObject* entry) { return CompareDispersion(entry); }
std::int32_t TCVWordList::CompareCategoryEntry(TCVBaseListObject* entry) { return CompareCategory(entry); }
std::int32_t TCVWordList::CompareJoinCountEntry(TCVBaseListObject* entry) { return CompareJoinCount(entry); }

Single TCVWordList::ComputedSortValue(std::int32_t row) {
  // The value is narrowed to Single, so large numbers that differ only slightly can tie: 16777217
  // becomes 16777216.
  return static_cast<Single>(NumericalData(true_current_sort_column, row));
}

// The entry is not used: the value is worked out from the row number in compare_ID_with, which
// must be set before the call. CompareLemmaEntropy depends on it in the same way.
std::int32_t TCVWordList::CompareComputed(TCVBaseListObject*) {
  Yikes();
  return FloatComparison(ComputedSortValue(compare_ID_with));
}

WideString TCVWordList::CustomSortLine(TWordlistEntry* e) {
  // The custom comparer receives the word as the list holds it.
  return e->MainWordOnly(OperatingInUnicode());
}

std::int32_t TCVWordList::CompareCustom(TCVBaseListObject* entry) {
  const WideString line = CustomSortLine(static_cast<TWordlistEntry*>(entry));
  // Without a custom comparer the two words are compared by CrudeStringComparison; the base word
  // comes from the custom case of SetBase.
  return CustomCompareFunct ? CustomCompareFunct(line, base_compare_string) : CrudeStringComparison(line, base_compare_string);
}

Single TCVWordList::LemmaEntropyOf(std::int32_t row) {
  // Without an owner object in Patrao the entropy is worked out with basis 0.
  return static_cast<Single>(LemmasRelativeEntropy(row, Patrao ? Patrao->GetRelativeEntropyBasis() : 0));
}

std::int32_t TCVWordList::CompareLemmaEntropy(TCVBaseListObject*) {
  return FloatComparison(LemmaEntropyOf(compare_ID_with));
}

std::int32_t TCVWordList::PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number) {
  return PosWordComparison(static_cast<TWordlistEntry*>(entry)->data.w, at_start, at_end, is_number);
}

// ===========================================================================
// Grid and columns
// ===========================================================================

Extended TCVWordList::NumericalData(int ACol, int aRow) {
  std::int32_t row = aRow;
  if (row < 0 || row >= Count()) return 0;
  const TWordlist_entry_rec rec = WordlistData(BaseGridKind == kFrequencyGridKind, row);
  switch (ACol) {
    case kWLColN:
      return aRow + 1;
    case kWLColFreq:
      return rec.f;
    case kWLColFreqPercent: {
      const std::int32_t total = StatisticsTokenTotal();
      // With no token total to divide by, the plain frequency is answered.
      return total > 0 ? AsPercentOrPPMOfTotal(static_cast<Single>(rec.f), total) : rec.f;
    }
    case kWLColTexts:
      return rec.n_files;
    case kWLColTextsPercent: {
      const std::int32_t texts = StatisticsTextCount();
      // A word found in 5 of 20 texts gives 25. With no text count the number of texts itself is
      // answered.
      return texts > 0 ? static_cast<Extended>(rec.n_files) * 100 / texts : rec.n_files;
    }
    case kWLColDispersion:
      return (ListType() != 0 || !has_dispersion_data) ? kNoDispersionValue : rec.dispersion;
    case kWLColLemmas: {
      if (GetLemmaHeadWordFreqOnly()) return rec.f;
      // The lemma total is the joined frequencies plus the row's own, 10 + 4 + 3 = 17 for a head
      // of 10 with joined rows of 4 and 3. A phrase frame, whose word holds both a space and a
      // "*", counts its joined rows alone.
      Extended total = GetTotalJoinedFrequency(row);
      const WideString w = PointerToWideString(rec.w);
      if (!(Contains(w, u' ') && Contains(w, u'*'))) total += rec.f;
      return total;
    }
    default:
      break;
  }
  if (ACol > kWLColSet) {
    const std::int32_t standard = static_cast<std::int32_t>(GetStandardHeaderArray(ListType()).size());
    try {
      // Formulas are numbered from the end of the standard headings: with nine of those, column 10
      // asks for formula 1.
      return ParseFormulaHandler()->GetParsedValue(ACol - standard, *this, aRow, ACol);
    } catch (const std::exception&) {
      // A formula that cannot be worked out for this row shows 0: cells are
      // asked for again at every drawing, so a log line would repeat per cell.
      return 0;
    }
  }
  // Columns without a number of their own, such as the word and the set, answer 1.
  return 1;
}

void TCVWordList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                  drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  // Headings and lines without a data row keep what the base has filled in. The range check comes
  // after the base call because the base receives aRow by reference.
  if (d.is_fixed || !d.is_data_row || aRow < 0 || aRow >= Count()) return;
  const Byte saved_kind = BaseGridKind;
  BaseGridKind = aGridKind;
  // NumericalData reads BaseGridKind, so the kind of the grid being drawn is put in force for this
  // cell only. The destructor restores the old one on each way out, the early return and
  // exceptions included.
  struct Restore {
    Byte& kind;
    Byte saved;
    ~Restore() { kind = saved; }
  } restore{BaseGridKind, saved_kind};
  // Two row numbers are kept on purpose. NumericalData maps a grid line to its row by itself and
  // must get display_row; Item and the text helpers need the mapped row. Mixing them up would map
  // a row twice in the frequency view.
  const std::int32_t display_row = aRow;
  std::int32_t row = aRow;
  // Called only for its effect on row; the record it returns is not needed.
  WordlistData(aGridKind == kFrequencyGridKind, row);
  TWordlistEntry* e = Item(row);
  const std::int32_t c = d.true_column;
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    const bool entropy_column = c > kWLColSet && d.heading.ExtraColumnType() == 2;
    Extended v = 0;
    if (entropy_column && !e->HasJoined()) {
      v = 0;
    } else if (e->HasJoined()) {
      d.lemma_data_shown = true;
      switch (c) {
        case kWLColFreq:
          // A head with joined rows shows the lemma total in its frequency column, and the
          // percentage column below is worked out from that same total.
          v = NumericalData(kWLColLemmas, display_row);
          break;
        case kWLColFreqPercent: {
          const std::int32_t total = StatisticsTokenTotal();
          v = NumericalData(kWLColLemmas, display_row);
          if (total > 0) v = AsPercentOrPPMOfTotal(static_cast<Single>(v), total);
          break;
        }
        default:
          if (entropy_column)
            v = e->JoinedElsewhere() ? 0 : LemmasRelativeEntropy(row, Patrao ? Patrao->GetRelativeEntropyBasis() : 0);
          else
            v = NumericalData(c, display_row);
          break;
      }
    } else {
      v = NumericalData(c, display_row);
    }
    d.value = static_cast<Single>(v);
    ColourCellByPercentage(d);
    return;
  }
  if (c == kWLColWord) {
    // The row is already mapped here, so the plain alphabetical kind is put in force to keep the
    // helpers from converting it again. The lemma column below does the same.
    BaseGridKind = kWordlistGridKind;
    const Byte treatment = fHolder ? fHolder->TextSettings().TagDisplay() : 0;
    FormatDrawGridDataRecPrefixEtcForTagTreatment(d, row, treatment);
    // The base layout reads no suffix: the row's own suffix goes in here.
    if (treatment <= 1) {
      d.suffix = e->MainWordSuffix(OperatingInUnicode());
      d.show_suffix = !d.suffix.empty();
    }
  } else if (c == kWLColSet || IsASetColumnColumn(c)) {
    d.text = GetACategoryString(row, c);
  } else if (c == kWLColLemmas && e->HasJoined()) {
    BaseGridKind = kWordlistGridKind;
    const bool u = OperatingInUnicode();
    std::vector<WideString> members;
    if (!GetLemmaOmitHeadWordInWordlist()) members.push_back(e->MainWordPlusPrefixAndSuffix(u));
    for (TCVBaseListObject* j : e->OwnJoinlist()->items)
      if (j) members.push_back(j->MainWordPlusPrefixAndSuffix(u));
    WideString text;
    // The members are numbered from 1, one to a line: "go" and "goes" become "[1] go" and "[2]
    // goes". The loop after this one trims the last line break.
    for (std::size_t k = 0; k < members.size(); ++k) {
      text += Format(u"[%d] ", {static_cast<std::int32_t>(k + 1)});
      text += members[k];
      text += u'\n';
    }
    while (!text.empty() && (text.back() <= u' ')) text.pop_back();
    d.text = std::move(text);
  }
}

// Answers one row per call and moves the cursor on, even beyond the end, where the empty default
// record is answered. word_index is the row in the list, while source_num is the place in the
// current view counted from 1.
TWordFreqAndSourceNum TCVWordList::GetNextCloudDatum() {
  TWordFreqAndSourceNum result;
  const std::int32_t counter = cloudData.nextWordCloudNum;
  if (counter >= 0 && counter < Count()) {
    std::int32_t row = counter;
    const TWordlist_entry_rec rec = WordlistData(BaseGridKind == kFrequencyGridKind, row);
    result.word_index = row;
    result.frequency = rec.f;
    result.source_num = counter + 1;
  }
  ++cloudData.nextWordCloudNum;
  return result;
}

// Lines are appended to whatever aList already holds, and a row with no joined rows adds nothing.
void TCVWordList::AddJoinedWordData(std::int32_t aRow, TWordFrequencyLines& aList) {
  const TJoinlist* joins = Item(aRow)->OwnJoinlist();
  if (!joins) return;
  const bool u = OperatingInUnicode();
  for (TCVBaseListObject* j : joins->items)
    if (j) aList.push_back({j->MainWordPlusPrefixAndSuffix(u), j->WordFrequency()});
}

void TCVWordList::AddJoinedWordDataToStringlist(std::int32_t aRow, TMyStreamableStringlist& aList) {
  TCVBaseLemmaMatchCapableList::AddJoinedWordDataToStringlist(aRow, aList);
  TWordFrequencyLines lines;
  AddJoinedWordData(aRow, lines);
  for (const TWordAndFrequency& l : lines) aList.Add(l.text);
}

// ===========================================================================
// Lemmas, stop lists and joining
// ===========================================================================

void TCVWordList::CheckLemmas(bool adjusting_frequencies_and_zapping) {
  TCVBaseLemmaMatchCapableList::CheckLemmas(adjusting_frequencies_and_zapping);
  if (!adjusting_frequencies_and_zapping) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    // The sum is made in 64 bits and then clamped, so a very frequent lemma stops at the largest
    // 32-bit value and does not turn negative. Zap runs only after every row has its new
    // frequency.
    const std::int64_t f = std::int64_t{Item(i)->data.f} + GetTotalJoinedFrequency(i);
    Item(i)->data.f = static_cast<std::int32_t>(std::clamp<std::int64_t>(f, INT32_MIN, INT32_MAX));
  }
  Zap(false);
}

void TCVWordList::AdjustStopListWordLengths(TCVBaseListObject* entry) {
  if (!subtract_stoplist_wordlengths || !entry) return;
  const std::int32_t len = entry->WordLength(OperatingInUnicode());
  // The table is indexed by word length and counts tokens: a stopped word of 3 characters with
  // frequency 12 adds 12 to element 3. Empty words and lengths beyond the table are left out.
  if (len >= 1 && len < static_cast<std::int32_t>(kStopListWordLengths))
    stoplist_wordlengths[static_cast<std::size_t>(len)] += entry->WordFrequency();
}

std::unique_ptr<TMyStreamableStringlist> TCVWordList::LemmaListFromThisList() {
  auto result = TCVBaseLemmaMatchCapableList::LemmaListFromThisList();
  const Byte saved = BaseGridKind;
  BaseGridKind = kWordlistGridKind;
  const bool u = OperatingInUnicode();
  for (std::int32_t i = 0; i < Count(); ++i) {
    TWordlistEntry* e = Item(i);
    if (!e->HasJoined()) continue;
    WideString line = e->MainWordOnly(u);
    line += u" -> ";
    // A flag rather than the position decides on the comma, because empty places in the join list
    // are skipped. A head "go" gives the line "go -> goes,went".
    bool first = true;
    for (TCVBaseListObject* j : e->OwnJoinlist()->items) {
      if (!j) continue;
      if (!first) line += u',';
      line += j->MainWordOnly(u);
      first = false;
    }
    result->Add(line);
  }
  BaseGridKind = saved;
  return result;
}

void TCVWordList::JoinClusters(bool small_to_large) {
  // A stop request left over from earlier work must not end this run. One made during the run is
  // noticed at the next i, after the current inner loop has finished.
  panic_mode.store(0);
  if (TProgressClass* progress = ProgressObject()) progress->ClearBarsOnly();
  const bool u = OperatingInUnicode();
  const std::int32_t n = Count();
  // The words with a blank appended, made once.
  std::vector<WideString> spaced(static_cast<std::size_t>(n));
  // Each pair of rows is compared below, so the texts are fetched once here. The added blank makes
  // ContainsCluster match whole words at the end of a cluster as well.
  for (std::int32_t i = 0; i < n; ++i) spaced[static_cast<std::size_t>(i)] = Item(i)->MainWordOnly(u) + u' ';
  for (std::int32_t i = 0; i < n; ++i) {
    if (panic_mode.load() != 0) break;
    const WideString& wi = spaced[static_cast<std::size_t>(i)];
    // A size of 1 is the added blank alone, that is, an empty word, which takes no part in
    // joining.
    if (wi.size() <= 1) continue;
    if (i % 64 == 0) {
      if (TProgressClass* progress = ProgressObject()) {
        progress->ProgressLongMessage(Format(u"%s (%d%%)", {WideView(wi), static_cast<std::int32_t>(std::int64_t{i} * 100 / n)}));
      }
    }
    if (i % 4096 == 0) ReportPercent(static_cast<std::int32_t>(std::int64_t{i} * 100 / n));
    for (std::int32_t j = i + 1; j < n; ++j) {
      MyYieldProcess();
      if (!GetEntry(j)) continue;
      const WideString& wj = spaced[static_cast<std::size_t>(j)];
      std::int32_t contained = -1;
      std::int32_t containing = -1;
      // With "at home" in row 4 and "stay at home" in row 9, contained is 4 and containing is 9:
      // small_to_large calls Join(9, 4), otherwise Join(4, 9). Two equal words contain each other,
      // and the earlier row then counts as the contained one.
      if (ContainsCluster(wj, wi)) {
        contained = i;
        containing = j;
      } else if (ContainsCluster(wi, wj)) {
        contained = j;
        containing = i;
      } else {
        continue;
      }
      if (small_to_large)
        Join(containing, contained, false);
      else
        Join(contained, containing, false);
    }
  }
}

// A row is tagged when its prefix, word and suffix together hold both "<" and ">". With true the
// tagged rows are marked as deleted, with false the untagged ones. Rows are only marked, so the
// indexes stay valid during the loop.
void TCVWordList::DeleteAllTaggedWords(bool deleting_marked_words) {
  const bool u = OperatingInUnicode();
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    const WideString w = Item(i)->MainWordPlusPrefixAndSuffix(u);
    const bool tagged = Contains(w, u'<') && Contains(w, u'>');
    if (tagged) {
      if (deleting_marked_words) SetDeleted(i, true);
    } else if (!deleting_marked_words) {
      SetDeleted(i, !deleting_marked_words);
    }
  }
}

TTwoStringsTwoIntegersList TCVWordList::CheckForEqualStrings() {
  TTwoStringsTwoIntegersList result;
  const bool u = OperatingInUnicode();
  // Only neighbours are compared, so equal words are found only while the list is sorted by word.
  // Three equal rows in a run give two pairs. The comparison is exact, so "The" and "the" are not
  // equal here.
  for (std::int32_t i = 1; i < Count(); ++i) {
    MyYieldProcess();
    TWordlistEntry* before = Item(i - 1);
    TWordlistEntry* e = Item(i);
    if (e->MainWordPrefix(u).size() > 0 || e->MainWordSuffix(u).size() > 0) continue;
    const WideString w = e->MainWordOnly(u);
    const WideString wb = before->MainWordOnly(u);
    if (w != wb) continue;
    // The less frequent row goes first (the earlier one when equal).
    if (e->data.f < before->data.f)
      result.push_back({i, i - 1, w, wb});
    else
      result.push_back({i - 1, i, wb, w});
  }
  return result;
}

// The record names rows by index, so it has to be used before the list is sorted or packed. Rows
// out of range, or the same row twice, change nothing. With frequencies 3 and 9 the second row
// ends at 12 and the first is marked as deleted.
void TCVWordList::MergeEqualWords(const TTwoStringsTwoIntegers& rec) {
  if (rec.first_row < 0 || rec.first_row >= Count() || rec.second_row < 0 || rec.second_row >= Count() ||
      rec.first_row == rec.second_row)
    return;
  SetDeleted(rec.first_row, true);
  TWordlistEntry* second = Item(rec.second_row);
  const std::int64_t f = std::int64_t{second->data.f} + Item(rec.first_row)->data.f;
  second->data.f = static_cast<std::int32_t>(std::clamp<std::int64_t>(f, INT32_MIN, INT32_MAX));
  ListModified |= 0x10;
}

void TCVWordList::AddASpaceToWordNumber(std::int32_t row) {
  TWordlistEntry* e = Item(row);
  const bool u = OperatingInUnicode();
  WideString w = e->MainWordOnly(u);
  w += kZeroWidthSpace;
  e->SetText(e->data.w, w, u);
}

// ===========================================================================
// Merging
// ===========================================================================

namespace {

// Each sum is made in 64 bits and clamped: 2000000000 + 500000000 is stored as 2147483647. The
// texts and the dispersion of the receiving row stay as they are.
void AddCounts(TWordlistEntry* to, const TWordlistEntry* from) {
  to->data.f = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{to->data.f} + from->data.f, INT32_MIN, INT32_MAX));
  to->data.n_files = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{to->data.n_files} + from->data.n_files, INT32_MIN, INT32_MAX));
}

// Gives an entry, and the joined entries it owns, a new list. Joined entries
// that are rows of the old list move (or stay) as rows of their own.
void Reparent(TCVBaseListObject* entry, TCVBaseDataClass* list) {
  entry->SetParentAs(list);
  if (const TJoinlist* joins = entry->OwnJoinlist())
    for (std::int32_t j = 0; j < joins->Count(); ++j)
      if ((*joins)[j] && joins->IsOwned(j)) Reparent((*joins)[j], list);
}

}  // namespace

// Moves rows unknown to this list over from the other one and adds the counts of rows both have.
// Matched rows stay in the other list, which remains usable but shorter. An argument that is null,
// no word list or this list itself is refused before anything changes.
bool TCVWordList::MergeWith(TCVBaseDataClass* Another) {
  auto* other = dynamic_cast<TCVWordList*>(Another);
  if (!other || other == this) return false;
  const wordlist_settings_rec settings = Settings();
  BaseGridKind = kWordlistGridKind;
  other->BaseGridKind = kWordlistGridKind;
  bool result = false;
  try {
    result = DonePreMergeChecks(Another);
    const bool u = OperatingInUnicode();
    // When the settings ignore case, "The" and "the" get the same key and their counts are added
    // together.
    const std::uint32_t flags = CompareFlags() | (settings.CaseSensitive() ? 0u : NORM_IGNORECASE);
    const LocaleCollator& collator = CollatorFor(GetLCID(), flags);
    auto key_of = [&](TCVBaseListObject* e) {
      return TripleKey(collator, e->MainWordOnly(u), e->MainWordPrefix(u), e->MainWordSuffix(u));
    };
    // The rows this list had before the merge, by (word, prefix, suffix);
    // the first of equal rows answers.
    std::unordered_map<std::string, std::int32_t> rows;
    rows.reserve(static_cast<std::size_t>(Count()));
    for (std::int32_t i = 0; i < Count(); ++i) rows.emplace(key_of(Item(i)), i);
    // The map is not extended while rows are added, so incoming rows are matched only against
    // those this list had at the start: two equal new rows of the other list are both added.
    auto find = [&](TCVBaseListObject* e) {
      const auto it = rows.find(key_of(e));
      return it == rows.end() ? -1 : it->second;
    };

    for (std::int32_t k = 0; k < other->Count(); ++k) {
      MyYieldProcess();
      auto* row = static_cast<TWordlistEntry*>(other->GetEntry(k));
      if (!row) continue;
      const std::int32_t found = find(row);
      if (found < 0) {
        Reparent(row, this);
        if (TJoinlist* joins = row->OwnJoinlist()) {
          for (std::int32_t j = 0; j < joins->Count(); ++j) {
            auto* joined = static_cast<TWordlistEntry*>((*joins)[j]);
            if (!joined) continue;
            const std::int32_t at = find(joined);
            if (at >= 0) {
              // The joined word already has a row of its own here, so its counts go to that row
              // and no second row is made for it.
              AddCounts(Item(at), joined);
            } else if (joins->IsOwned(j)) {
              // A joined entry that was no row of the other list becomes a
              // row of this one (still joined into its head), owned by the
              // list from now on.
              joins->SetOwned(j, false);
              Add(joined);
              AfterAddingAnEntry();
            }
          }
          // Joined entries that matched a row of this list are still owned by the join list, and
          // the flag records whether there are any of those left.
          if (row->PrivateObjExists()) row->PrivateObj()->fdetails.join_created_in_load = joins->OwnsAny() ? 1 : 0;
        }
        Add(row);
        AfterAddingAnEntry();
        // The entry now belongs to this list. Emptying its place keeps the other list from holding
        // it too; Pack closes the gaps after the loop, so k stays a valid index until then.
        other->PutEntry(k, nullptr);
      } else {
        TWordlistEntry* target = Item(found);
        AddCounts(target, row);
        TPrivateObj& target_private = target->EnsurePrivateObjExists();
        if (const TJoinlist* joins = row->OwnJoinlist()) {
          for (TCVBaseListObject* j : joins->items) {
            auto* joined = static_cast<TWordlistEntry*>(j);
            if (!joined) continue;
            const std::string jk = key_of(joined);
            TWordlistEntry* equal = nullptr;
            // Equality is decided by the same key as for rows, so a joined form that both heads
            // have is counted once with the summed counts, not attached a second time.
            for (TCVBaseListObject* t : target_private.joinlist.items)
              if (t && key_of(t) == jk) {
                equal = static_cast<TWordlistEntry*>(t);
                break;
              }
            if (equal) {
              AddCounts(equal, joined);
            } else {
              // The joined entry stays with the other list: the head gets
              // its own copy.
              TWordlist_entry_rec rec = joined->data;
              rec.w = NewStoredText(joined->MainWordOnly(u));
              rec.prefix_or_tag = NewStoredText(joined->MainWordPrefix(u));
              rec.suffix = NewStoredText(joined->MainWordSuffix(u));
              auto* copy = new TWordlistEntry(this, u, rec);
              copy->EnsurePrivateObjExists().fdetails.joined_elsewhere = 1;
              target->AttachJoined(copy, true);
            }
          }
        }
      }
    }
    other->Pack();
    // Its undo actions would reach entries that now belong to this list.
    other->ReplaceUndoList();
  } catch (const std::exception&) {
    LogCaughtFailure("TCVWordList::MergeWith");
    result = false;
  }
  // Outside the try on purpose of order: rows added before a failure stay in this list, and they
  // too have to be brought into alphabetical order.
  DoAlphabeticalAscendingSort();
  return result;
}

// ===========================================================================
// Import
// ===========================================================================

std::int32_t TCVWordList::ImportDataFromStringList(TMyStreamableStringlist& list, std::int32_t aTotal) {
  TWordFrequencyLines lines;
  lines.reserve(static_cast<std::size_t>(list.Count()));
  for (const WideString& s : list.Items()) lines.push_back({s, 1});
  return ImportDataFromLines(lines, aTotal);
}

// Replaces the list's content by the lines, in UTF-16, then finishes the statistics, applies the
// stop and lemma lists and sorts. The answered total is fixed before the stop list runs, so words
// stopped later do not lower it.
std::int32_t TCVWordList::ImportDataFromLines(const TWordFrequencyLines& lines, std::int32_t aTotal) {
  ClearButNotGridHeadings();
  fFreqNums.clear();
  // The mode is changed while the list is empty, so there are no stored texts left over in the old
  // one.
  SetUnicode(true);
  const wordlist_settings_rec settings = Settings();
  const std::size_t min_length = settings.MinWordLength();
  const std::size_t max_length = settings.MaxWordLength();
  TOne_text_stats_rec* overall = fOwner ? fOwner->StatisticsOverall() : nullptr;
  std::int64_t sum = 0;
  const std::size_t n = lines.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k % 256 == 0 && n > 0) ReportPercent(static_cast<std::int32_t>((n - k) * 100 / n));
    MyYieldProcess();
    WideString line = lines[k].text;
    if (line.size() < min_length) continue;
    if (max_length > 0 && line.size() > max_length) {
      // The cut word keeps the maximum length with its mark included: with a maximum of 5,
      // "elephant" becomes "elep+". A maximum of 0 means no limit.
      line.resize(max_length - 1);
      line += u'+';
    }
    const std::int32_t f = lines[k].frequency;
    AddRow(line, f, 0);
    sum += f;
    if (overall) {
      ++overall->tokens_used;
      // Words longer than the table are counted in its last element, so no length can write
      // outside it.
      const std::size_t len = std::min<std::size_t>(line.size(), std::size(overall->word_lengths) - 1);
      overall->word_lengths[len] += f;
      overall->tokens_used_mean += static_cast<float>(line.size());
    }
  }
  std::int32_t result = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
  // A total given by the caller takes precedence over the sum of the frequencies; 0 means none was
  // given.
  if (aTotal != 0) result = aTotal;
  // Without a total or without rows there is nothing to finish, so the statistics, lists, notes
  // and sort are all skipped.
  if (result != 0 && Count() > 0) {
    if (overall) {
      overall->tokens_used_mean /= static_cast<float>(result);
      overall->tokens_used = Count();
      overall->file_name = WideString(kImportedCaption);
    }
    if (fOwner) fOwner->FinishImportedStatistics(Count());
    if (fHolder && fHolder->Using_Stoplist) {
      // The totals passed to StopListRemoved are read straight after this check. Lemmas are joined
      // only afterwards, from the list as the stop list leaves it.
      CheckStops();
      if (fOwner) fOwner->StopListRemoved(stoplist_types, stoplist_tokens, stoplist_wordlengths);
    }
    if (fHolder && fHolder->Using_Lemmalist) CheckLemmas(true);
    if (fHolder) {
      const WideString when = DateTimeToStr(Now());
      fHolder->MainNotes().Add(Format(kImportedByUser, {kWordlistCaption, WideView(CurrentUserName()), WideView(when)}));
      fHolder->MainNotes().Add(
          Format(kLanguageLine, {WideView(fHolder->TextSettings_Language().LanguageName())}));
    }
    // Sorting comes last, since the stop and lemma steps above can still change the rows and their
    // frequencies.
    SetSortSettingsToDefault(false);
    DoAlphabeticalAscendingSort();
  }
  return result;
}

}  // namespace cv7
