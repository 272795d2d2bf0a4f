/*
 * Finds tags and markers in a buffer of text and either records them in a parallel array of kinds,
 * one for each character, or blanks them out. ReloadTagsIfModified has to come first: it loads
 * settings and lists, and PrepareOne turns each listed tag into the form that the searches use.
 * WithBuffer lets one piece of code work on UTF-16 and on single-byte text. Steps tell one another
 * about tags through kKindTagBase in the kinds. Blanking keeps the length, so text and kinds stay
 * aligned; ShrinkOutUnwanteds alone shortens them, moving both together.
 */
#include "text_input/tag_handling_general.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

// Pairs 1 to 7 give 1 and pairs 8 to 14 give 2. HandleOnlyPartsOfText cuts what a type 2 pair
// encloses and keeps what the others enclose.
int SelectWithinTypeOfPair(int pair) {
  if (pair >= 1 && pair <= 7) return 1;
  if (pair >= 8 && pair <= 14) return 2;
  return 0;
}

namespace {

constexpr std::int32_t kNotFound = -1;

void Log(WideView text) {
  if (keeping_log) AddToLogFile(text, true);
}

// A text in the handler's code page; ok is false when it cannot be written
// there (it then never occurs in single-byte text).
std::pair<std::string, bool> ToCodePage(Word code_page, WideView text) {
  bool lossy = false;
  std::string bytes = WideToCodePage(code_page, text, &lossy);
  // An empty text is also answered with ok false, so that it is never searched for.
  return {std::move(bytes), !lossy && !text.empty()};
}

// A UTF-16 buffer.
struct WideBuf {
  char16_t* p;
  std::int32_t n;
  char16_t at(std::int32_t i) const { return p[i]; }
  void put(std::int32_t i, char16_t c) { p[i] = c; }
  void put_byte(std::int32_t i, char16_t c, Byte) { p[i] = c; }
  // Both buffer views take the wide text, its code-page form and the ok flag, so that the
  // templates can call either one alike. This view needs the wide text only.
  std::int32_t find(const WideString& w, const std::string&, bool, std::int32_t from) const {
    if (w.empty() || from < 0 || from >= n) return kNotFound;
    std::size_t r = WideView(p, static_cast<std::size_t>(n)).find(w, static_cast<std::size_t>(from));
    return r == WideView::npos ? kNotFound : static_cast<std::int32_t>(r);
  }
  bool matches_at(const WideString& w, const std::string&, bool, std::int32_t at_pos) const {
    // The sum is made in 64 bits, so a position near the 32-bit limit cannot wrap round and pass
    // the test.
    if (at_pos < 0 || static_cast<std::int64_t>(at_pos) + static_cast<std::int64_t>(w.size()) > n) return false;
    return WideView(p + at_pos, w.size()) == w;
  }
  // The first index from i on holding c, or n.
  std::int32_t next(std::int32_t i, char16_t c) const {
    const char16_t* found = std::find(p + i, p + n, c);
    return static_cast<std::int32_t>(found - p);
  }
};

// A single-byte buffer; characters are read through the code page's table.
struct ByteBuf {
  unsigned char* p;
  std::int32_t n;
  const char16_t* map;  // nullptr: bytes above 0x7F read as U+FFFD
  char16_t at(std::int32_t i) const { return char_of(p[i]); }
  // Only for characters below 0x80 (spaces, marks).
  void put(std::int32_t i, char16_t c) { p[i] = c < 0x80 ? static_cast<unsigned char>(c) : '?'; }
  // Stores a byte already converted by the caller, which is how characters from 0x80 up get into
  // single-byte text; put would turn them into "?".
  void put_byte(std::int32_t i, char16_t, Byte b) { p[i] = b; }
  std::int32_t find(const WideString&, const std::string& a, bool ok, std::int32_t from) const {
    if (!ok || a.empty() || from < 0 || from >= n) return kNotFound;
    std::size_t r = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                        .find(a, static_cast<std::size_t>(from));
    return r == std::string_view::npos ? kNotFound : static_cast<std::int32_t>(r);
  }
  bool matches_at(const WideString&, const std::string& a, bool ok, std::int32_t at_pos) const {
    if (!ok || at_pos < 0 || static_cast<std::int64_t>(at_pos) + static_cast<std::int64_t>(a.size()) > n)
      return false;
    return std::string_view(reinterpret_cast<const char*>(p) + at_pos, a.size()) == a;
  }
  // The first index from i on holding c, or n. Most texts hold few tag
  // starters: when c can come from one byte only, memchr finds it.
  std::int32_t next(std::int32_t i, char16_t c) const {
    if (i >= n) return n;
    std::int32_t bytes_for_c = 0;
    unsigned char byte = 0;
    // Counting stops at 2, because only none, one and several matter. Without a table, all bytes
    // from 0x80 read as U+FFFD, so a search for that character takes the slow loop below.
    for (int v = 0; v < 256 && bytes_for_c < 2; ++v) {
      const unsigned char b = static_cast<unsigned char>(v);
      if (char_of(b) == c) {
        byte = b;
        ++bytes_for_c;
      }
    }
    if (bytes_for_c == 0) return n;
    if (bytes_for_c == 1) {
      const void* found = std::memchr(p + i, byte, static_cast<std::size_t>(n - i));
      return found == nullptr ? n : static_cast<std::int32_t>(static_cast<const unsigned char*>(found) - p);
    }
    while (i < n && at(i) != c) ++i;
    return i;
  }
  char16_t char_of(unsigned char b) const {
    if (map) return map[b];
    return b < 0x80 ? static_cast<char16_t>(b) : char16_t{0xFFFD};
  }
};

bool IsDigitChar(char16_t c) { return (CharType1(c) & C1_DIGIT) != 0; }

// The last run of digits measured, so that a run is scanned once however
// many matches start inside it.
struct DigitRun {
  std::int32_t start = 0;
  std::int32_t end = 0;  // exclusive; start == end: nothing known
};

// Matches a wildcard section at pos: code 27 takes one or more digits, the
// other wildcard codes any one character, every other character itself.
// Answers the position after the match, or -1.
template <class Buf>
std::int32_t MatchSection(const Buf& b, std::int32_t pos, WideView section, DigitRun& run) {
  for (char16_t c : section) {
    if (pos >= b.n) return kNotFound;
    if (c == kWildDigits) {
      // A match that starts inside a run already measured jumps to its end. In "123>" a match from
      // 0 records the run 0 to 3, and one from 1 then goes straight to 3.
      if (pos >= run.start && pos < run.end) {
        pos = run.end;
        continue;
      }
      // A run of digits is taken whole and no part of it is given back: the digits code followed
      // by a literal 5 does not match "125".
      if (!IsDigitChar(b.at(pos))) return kNotFound;
      run.start = pos;
      while (pos < b.n && IsDigitChar(b.at(pos))) ++pos;
      run.end = pos;
    } else if (IsWildcardCode(c)) {
      ++pos;
    } else {
      if (b.at(pos) != c) return kNotFound;
      ++pos;
    }
  }
  return pos;
}

// The first position at or after `from` holding c, remembering the last
// answer so that searches from increasing positions scan each character
// once. n when there is none.
class NextCharCache {
 public:
  explicit NextCharCache(char16_t c) : c_(c) {}
  template <class Buf>
  std::int32_t Next(const Buf& b, std::int32_t from) {
    // The last answer holds for every start between the last search and the character found. After
    // a search from 10 that found 40, a start at 25 answers 40 at once, and a start at 41 scans
    // again. An answer of n is reused in the same way.
    if (from >= searched_from_ && from <= found_) return found_;
    std::int32_t i = std::max<std::int32_t>(from, 0);
    while (i < b.n && b.at(i) != c_) ++i;
    searched_from_ = from;
    found_ = i;
    return i;
  }

 private:
  char16_t c_;
  std::int32_t searched_from_ = 1;
  std::int32_t found_ = 0;  // with searched_from_ > found_: nothing cached
};

// Full stops are told apart from the other sentence enders because the caller lets a full stop
// before a digit, as in 3.14, pass as part of a number.
bool IsSentenceEndChar(char16_t c, bool* full_stop) {
  *full_stop = false;
  switch (c) {
    case u'.': case 0x0589: case 0x06D4: case 0x1362: case 0x1803: case 0x1809:
    case 0x3002: case 0xFE52: case 0xFF0E: case 0xFF61:
      *full_stop = true;
      return true;
    case u'?': case 0x061F: case 0x1367: case 0x2047: case 0x2048: case 0x2049:
    case 0x203D: case 0x2E2E: case 0xFE56: case 0xFF1F:
    case u'!': case 0x203C: case 0xFE57: case 0xFF01:
      return true;
    default:
      return false;
  }
}

// A kind that stands for a letter of the text (tag and marker kinds do not).
bool IsLetterKind(Word kind) { return (kind & kKindTagBase) == 0 && (kind & C1_ALPHA) != 0; }

// Writes spaces over from up to but not including to, clipped to the buffer, and gives those
// positions the kind. The length does not change, so positions found earlier stay right.
template <class Buf>
void Blank(Buf& b, Word* kinds, std::int32_t from, std::int32_t to, Word kind) {
  for (std::int32_t i = std::max(from, 0); i < to && i < b.n; ++i) {
    b.put(i, u' ');
    kinds[i] = kind;
  }
}

}  // namespace

// --- creation ------------------------------------------------------------------

TTextTagHandler::TTextTagHandler(LCID locale, Word code_page)
    : TTagsToKeepList(locale, code_page),
      FExcludeTagList(std::make_unique<TTagsToDeleteList>(locale, code_page)),
      ArrayOfTextMarkersFoundPtr(nullptr) {
  // ClearArrayOfTagsPresent writes through this pointer without testing it, so it must never be
  // null.
  ArrayOfTextMarkersFoundPtr = own_marker_counts_.data();
  textsett_rec32 settings;
  GetTextSettings(settings);
  fUnwantedTags = settings.UnwantedTagArray();
  ftag_starter_chars[1] = u"<";
  ftag_ender_chars[1] = u">";
}

TTextTagHandler::~TTextTagHandler() = default;

std::unique_ptr<TTextTagHandler> TTextTagHandler::CloneForWorker() const {
  // The concordance's kind adds no state of its own: it is cloned as itself.
  const bool concord = typeid(*this) == typeid(TConcordTextTagHandler);
  // Answers null where a copy would not do the same work: for a derived class with state unknown
  // here, when only parts of the text are handled, and when a found-tag callback is set. The
  // caller has to be ready for null.
  if ((typeid(*this) != typeid(TTextTagHandler) && !concord) || HandlingOnlyPartsOfText || fTagFoundHandler)
    return nullptr;
  std::unique_ptr<TTextTagHandler> c = concord ? std::make_unique<TConcordTextTagHandler>(fLCID, fCodepage)
                                               : std::make_unique<TTextTagHandler>(fLCID, fCodepage);
  // Only the prepared forms are copied, not the stored lists they came from, so running
  // PrepareTags on the clone would find nothing to prepare. The clone counts markers in its own
  // array, and BufsSectionStarts is not handed over.
  c->fparts_of_text_counts = fparts_of_text_counts;
  c->fUnwantedTags = fUnwantedTags;
  c->fUse_Unicode = fUse_Unicode;
  c->ftext_select_within_contexts = ftext_select_within_contexts;
  c->ftag_ender_chars = ftag_ender_chars;
  c->ftag_starter_chars = ftag_starter_chars;
  c->ArrayOfNoWildcards = ArrayOfNoWildcards;
  c->ArrayOfHasWildcards = ArrayOfHasWildcards;
  c->FileBytePos = FileBytePos;
  c->HandlingOnlyPartsOfText = HandlingOnlyPartsOfText;
  c->HasMediaTags = HasMediaTags;
  c->HasSectionTags = HasSectionTags;
  c->ArrayOfTagFileExcludeTags = ArrayOfTagFileExcludeTags;
  c->ArrayOfTagfileTags = ArrayOfTagfileTags;
  c->ArrayOfTextMarkers = ArrayOfTextMarkers;
  c->ArrayOfTranslationTagfileTags = ArrayOfTranslationTagfileTags;
  c->translation_A_ = translation_A_;
  c->own_marker_counts_ = own_marker_counts_;
  // Without this the clone would pass for a new handler and load its lists on the first
  // ReloadTagsIfModified.
  c->loaded_once_ = loaded_once_;
  return c;
}

const char16_t* TTextTagHandler::SingleByteMap() const { return SingleByteTable(ResolveCodePage(fCodepage)); }

// --- loading -------------------------------------------------------------------

void TTextTagHandler::ReloadTagsIfModified(TTagsToTranslateList* translations) {
  keeping_log = GetLogging();
  // The text markers are read again on each call; unlike the tag lists they have no modified flag.
  LoadCurrentTextMarkers();
  // A new handler takes every wanted list once, whatever the modified flags
  // say; later calls reload only what changed.
  const bool first = !loaded_once_;
  loaded_once_ = true;
  if (first || GetTagsExcludeModified()) {
    if (GetTagsExcludeWanted()) {
      LoadExcludeTagListFromSwapFile();
    } else {
      // Preparing the emptied list also clears the search forms of the tags that were in it.
      FExcludeTagList->Clear();
      PrepareTags(1);
    }
  }
  if (first || GetTagModified()) {
    if (GetTagsWanted()) {
      LoadFromSwapFile();
    } else {
      Clear();
      PrepareTags(0);
    }
  }
  if (translations) {
    if (first || GetTagTranslateModified()) {
      if (GetTagsTranslateWanted())
        LoadTranslationTagsFromSwapFile(*translations);
      else
        translations->Clear();
    }
    // Done even when the list was not reloaded, because the handler keeps its own prepared copy in
    // its own code page.
    SetTranslationTags(*translations);
  }
}

void TTextTagHandler::LoadCurrentTextMarkers() {
  // Contexts from an earlier setting would otherwise stay in place, as the loop below runs only
  // when selecting within contexts is on.
  ClearTextSelectingWithin();
  textsett_rec32 settings;
  GetTextSettings(settings);
  fUnwantedTags = settings.UnwantedTagArray();
  HandlingOnlyPartsOfText = GetTextSelectingWithin();
  if (HandlingOnlyPartsOfText) {
    for (int i = 0; i < kSelectWithinContexts; ++i) {
      WideString text;
      // Settings count the contexts from 1 and the array from 0. Pair p lies at 2p - 2 and 2p - 1,
      // so pair 8 uses entries 14 and 15.
      GetTextSelectWithinContext(i + 1, text);
      TSelectWithinContext& c = ftext_select_within_contexts[static_cast<std::size_t>(i)];
      c.textW = text;
      std::tie(c.textA, c.A_ok) = ToCodePage(fCodepage, text);
      c.length = static_cast<std::int32_t>(text.size());
    }
  }
  for (int m = kFirstTextMarker; m <= kLastTextMarker; ++m) {
    TTextMarkerTagRec rec;
    rec.is_auto = settings.MarkerAuto(m);
    WideString text = settings.MarkerText(m).substr(0, 100);
    // The word "auto" in any case has the same effect as the separate setting, and is then not
    // searched for as text.
    if (LowerCaseAscii(text) == u"auto") {
      rec.is_auto = true;
      text.clear();
    }
    rec.marker = ConvertUserWildcards(text);
    // Splits the marker into a literal beginning, the section from its first to its last wildcard,
    // and the rest. Three letters, two wildcard codes and a colon give first = 3 and last = 4:
    // literal_length is 3, the section has 2 characters and the rest is the colon. Literals
    // between two wildcards belong to the section.
    std::size_t first = WideString::npos, last = WideString::npos;
    for (std::size_t i = 0; i < rec.marker.size(); ++i) {
      if (IsWildcardCode(rec.marker[i])) {
        if (first == WideString::npos) first = i;
        last = i;
      }
    }
    if (first == WideString::npos) {
      rec.literal_length = static_cast<std::int32_t>(rec.marker.size());
    } else {
      // Counted from 1, so that 0 can mean a marker without wildcards.
      rec.first_wildcard = static_cast<std::int32_t>(first) + 1;
      rec.literal_length = static_cast<std::int32_t>(first);
      rec.wildcard_section = rec.marker.substr(first, last - first + 1);
      rec.rest = rec.marker.substr(last + 1);
    }
    ArrayOfTextMarkers[static_cast<std::size_t>(m - kFirstTextMarker)] = std::move(rec);
  }
}

bool TTextTagHandler::LoadFromSwapFile() {
  // Loading goes into a separate list first, so a failed load leaves the present tags and their
  // prepared forms untouched.
  TTagsToKeepList fresh(fLCID, fCodepage);
  if (!fresh.LoadFromTempFile()) return false;
  Clear();
  TakeItemsFrom(fresh);
  PrepareTags(0);
  AfterKeepTagsLoaded();
  return true;
}

bool TTextTagHandler::LoadExcludeTagListFromSwapFile() {
  TTagsToDeleteList fresh(fLCID, fCodepage);
  if (!fresh.LoadFromTempFile()) return false;
  FExcludeTagList->Clear();
  FExcludeTagList->TakeItemsFrom(fresh);
  PrepareTags(1);
  return true;
}

bool TTextTagHandler::LoadTranslationTagsFromSwapFile(TTagsToTranslateList& list) {
  TTagsToTranslateList fresh(list.fLCID, list.fCodepage);
  if (!fresh.LoadFromTempFile()) return false;
  list.Clear();
  list.TakeItemsFrom(fresh);
  SetTranslationTags(list);
  return true;
}

void TTextTagHandler::SetTranslationTags(const TTagsToTranslateList& list) {
  // The two arrays run in parallel: CheckBufferForTranslationTags takes the wide and the
  // single-byte form of a tag by the same index.
  ArrayOfTranslationTagfileTags.clear();
  translation_A_.clear();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TTranslateTagRec rec = list.GetRecord(i);
    PreparedTranslation a;
    std::tie(a.long_formA, a.A_ok) = ToCodePage(fCodepage, rec.long_form);
    auto [short_bytes, short_ok] = ToCodePage(fCodepage, WideView(&rec.short_form, 1));
    // A short form that is not exactly one byte in the code page is written as "?" in single-byte
    // text.
    a.short_byte = short_ok && short_bytes.size() == 1 ? static_cast<Byte>(short_bytes[0]) : Byte{'?'};
    ArrayOfTranslationTagfileTags.push_back(std::move(rec));
    translation_A_.push_back(std::move(a));
  }
}

// Builds the search form of one tag, for the keep list (k = 0) or the exclude list (k = 1). It
// also adds to the starter and closing characters of that list and to the section and media flags,
// so PrepareTags has to reset those before the first tag. An empty tag gives an empty
// compare_stringW, which keeps it out of the searches.
TextTagRec TTextTagHandler::PrepareOne(const TStoredTagRec& item, int k) {
  TextTagRec t;
  t.FromSwapFile = item;
  t.copy_of_tag = item.tag;
  WideString tag = item.tag;
  if (tag.empty()) return t;
  t.switch_off_wchar = tag.back();
  std::size_t len = 0;
  if (k == 1) {
    // An exclude tag may hold an on part and an off part. For "<h>*</h>" the star is removed,
    // leaving "<h></h>"; "</h>" starts at 3 and becomes the rest, and len shrinks to 3, so that
    // only "<h>" is compared as the on part. Text between the two is deleted whether or not the
    // star was written.
    std::size_t star = tag.find(u">*</", 1);
    if (star != WideString::npos) {
      t.delete_all_middle = true;
      tag.erase(star + 1, 1);
    } else if (tag.find(u"></", 1) != WideString::npos) {
      t.delete_all_middle = true;
    }
    len = tag.size();
    std::size_t off = tag.find(u"</", 1);
    if (off != WideString::npos) {
      t.compare_string_restW = tag.substr(off);
      std::tie(t.compare_string_restA, t.rest_A_ok) = ToCodePage(fCodepage, t.compare_string_restW);
      len = off;
    }
  } else {
    len = tag.size();
  }
  std::size_t space = tag.find(u' ');
  // In "<p n=1>" the space is at 2 and len is 7, so 3 characters from position 3 are taken: "n=1".
  // A space directly before the closing character leaves no parameters.
  if (space != WideString::npos && space < len && space + 1 < len - 1) {
    t.parameters_stringW = tag.substr(space + 1, len - 1 - (space + 1));
    t.parameters_stringA = ToCodePage(fCodepage, t.parameters_stringW).first;
  }
  // Each character is added once. The wildcard search stops only at characters in the starter
  // list, so a tag's first character has to be there.
  if (ftag_ender_chars[k].find(tag.back()) == WideString::npos) ftag_ender_chars[k] += tag.back();
  if (ftag_starter_chars[k].find(tag.front()) == WideString::npos) ftag_starter_chars[k] += tag.front();
  if (k == 0) {
    t.is_section_tag = item.description == u"section";
    if (item.isMediaTag) HasMediaTags = true;
    if (t.is_section_tag) HasSectionTags = true;
  }
  WideString converted = ConvertUserWildcards(tag);
  std::size_t wild = WideString::npos;
  // The search stops before the last character, which closes the tag and is not taken as a
  // wildcard.
  for (std::size_t i = 0; i + 1 < len; ++i) {
    if (converted[i] < 32) {
      wild = i;
      break;
    }
  }
  // Only the text before the first wildcard is compared literally. "<p*>" has its star at 2 with
  // len 4, so it counts as having no wildcards and is looked for as "<p", which also finds
  // "<pre>". With a digits code in that place, the section is 4 - 1 - 2 = 1 character, the code
  // itself; the closing character is left to TagEnd.
  if (wild != WideString::npos) {
    t.compare_stringW = converted.substr(0, wild);
    t.tag_comparison_length = static_cast<std::int32_t>(wild);
    // "<p*>": a star followed only by the closing character needs no
    // matching, as the tag runs to that character anyway.
    if (!(converted[wild] == kWildStar && wild + 2 == len)) {
      t.has_tag_wildcards = true;
      t.wildcard_widestring_section = converted.substr(wild, len - 1 - wild);
    }
  } else {
    t.compare_stringW = converted.substr(0, len);
    t.tag_comparison_length = static_cast<std::int32_t>(len);
  }
  std::tie(t.compare_stringA, t.compare_A_ok) = ToCodePage(fCodepage, t.compare_stringW);
  return t;
}

// Rebuilds everything prepared for one list. The array has one entry for each list item, in the
// same order, and the two index lists point into it, so an item's place also gives its tag number.
void TTextTagHandler::PrepareTags(int k) {
  std::vector<TextTagRec>& array = k == 0 ? ArrayOfTagfileTags : ArrayOfTagFileExcludeTags;
  array.clear();
  ArrayOfNoWildcards[k].clear();
  ArrayOfHasWildcards[k].clear();
  // For the keep list this stays empty when there are no tags, and CheckBufferForTagFileMarkup
  // then returns at once.
  ftag_starter_chars[k].clear();
  ftag_ender_chars[k].clear();
  if (k == 1) {
    ftag_starter_chars[1] = u"<";
    ftag_ender_chars[1] = u">";
  } else {
    HasSectionTags = false;
    HasMediaTags = false;
  }
  const TBaseSwapList& list = k == 0 ? static_cast<const TBaseSwapList&>(*this) : *FExcludeTagList;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TStoredTagRec& item = static_cast<const TTagStringItem&>(list.Item(i)).data;
    // Kept tags are told apart by 0x0800 + number in a 16-bit kind.
    if (k == 0 && i + 1 > kMaxKeptTagNumber) {
      // An empty entry keeps the places in step with the list. It is in neither index list, so it
      // is not searched for.
      array.emplace_back();
      continue;
    }
    array.push_back(PrepareOne(item, k));
    const TextTagRec& t = array.back();
    if (t.compare_stringW.empty()) continue;  // empty, or beginning with a wildcard
    (t.has_tag_wildcards ? ArrayOfHasWildcards[k] : ArrayOfNoWildcards[k]).push_back(i);
  }
}

// MarkUnwantedTags writes these two symbols in place of a tag's outer characters, and the kept
// tags are changed here to look for them. Preparing the keep list again puts the ordinary
// characters back, so this has to be repeated after each PrepareTags(0).
void TConcordTextTagHandler::ConvertToTag_on_in_sw_symbols() {
  ftag_starter_chars[0] = WideString(1, kMarkedTagStarter);
  ftag_ender_chars[0] = WideString(1, kMarkedTagEnder);
  for (TextTagRec& t : ArrayOfTagfileTags) {
    if (t.compare_stringW.empty()) continue;
    t.compare_stringW[0] = kMarkedTagStarter;
    // A text cut short at a wildcard does not end in the closing character, and then its last
    // character has to stay as it is.
    if (t.compare_stringW.back() == u'>') t.compare_stringW.back() = kMarkedTagEnder;
    bool lossy = false;
    // The single-byte form has to be made again, or single-byte text would still be searched for
    // the old characters.
    t.compare_stringA = WideToCodePage(fCodepage, t.compare_stringW, &lossy);
    t.compare_A_ok = !lossy;
    t.switch_off_wchar = kMarkedTagEnder;
  }
}

// --- clearing ------------------------------------------------------------------

void TTextTagHandler::ClearArrayOfTagsPresent() { std::fill_n(ArrayOfTextMarkersFoundPtr, 8, 0); }

// HandleOnlyPartsOfText adds to these counts for each buffer, so they are set to zero before a new
// group of files.
void TTextTagHandler::ClearBeforeMulti_fileProcessing() { fparts_of_text_counts = {}; }

void TTextTagHandler::ClearTextSelectingWithin() {
  HandlingOnlyPartsOfText = false;
  for (auto& c : ftext_select_within_contexts) c = TSelectWithinContext{};
}

// Gives a readable copy of a stretch of the buffer: characters below 32, such as line breaks, are
// dropped and not replaced, and the marked tag symbols show as "<" and ">". The length counts
// 16-bit units or bytes, depending on the text mode.
WideString TTextTagHandler::Above32PointerToWide(const void* chars, std::int32_t length) const {
  WideString out;
  if (!chars || length <= 0) return out;
  auto shown = [](char16_t c) -> char16_t {
    if (c == kMarkedTagEnder) return u'>';
    if (c == kMarkedTagStarter) return u'<';
    return c;
  };
  if (fUse_Unicode) {
    const auto* p = static_cast<const char16_t*>(chars);
    for (std::int32_t i = 0; i < length; ++i)
      if (p[i] >= 32 || p[i] == kMarkedTagEnder || p[i] == kMarkedTagStarter) out += shown(p[i]);
  } else {
    const auto* p = static_cast<const unsigned char*>(chars);
    std::string kept;
    for (std::int32_t i = 0; i < length; ++i)
      if (p[i] >= 32 || p[i] == kMarkedTagEnder || p[i] == kMarkedTagStarter)
        kept += static_cast<char>(shown(p[i]));
    out = CodePageToWide(fCodepage, kept);
  }
  return out;
}

// --- buffer steps ---------------------------------------------------------------

namespace {

// Runs f with a view of the buffer in the given text mode.
template <class F>
auto WithBuffer(void* buffer, std::int32_t n, bool utf16, const char16_t* map, F&& f) {
  // Both calls of f must have the same return type, as the result type is deduced from them; this
  // is why a step without a result still returns 0. n counts 16-bit units in one mode and bytes in
  // the other.
  if (utf16) {
    WideBuf b{static_cast<char16_t*>(buffer), n};
    return f(b);
  }
  ByteBuf b{static_cast<unsigned char*>(buffer), n, map};
  return f(b);
}

}  // namespace

// Collects all the parts to cut and keep before blanking anything, so that each search sees the
// text as it came. Blanked positions get kind 0. The answer tells whether any position was
// blanked.
bool TTextTagHandler::HandleOnlyPartsOfText(void* buffer, Word* kinds, std::int32_t n) {
  if (!buffer || !kinds || n <= 0) return false;
  return WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    using Part = std::pair<std::int32_t, std::int32_t>;  // [start, end)
    std::vector<Part> cut, keep;

    // 1. The start of every line, up to its first letter (-1), through its
    // first tab (-2) or its first a characters.
    const std::int32_t a = GetCutStartOfTextLine();
    if (a != 0) {
      std::int32_t next_mark = -1;  // first letter / tab at or after the line start
      std::int32_t s = 0;
      while (s < n) {
        std::int64_t x = kNotFound;
        if (a > 0) {
          x = static_cast<std::int64_t>(s) + a;
        } else {
          // The mark is kept from line to line. A line without one finds the mark of a later line,
          // which is then reused when that line is reached, so each character is tested once.
          if (next_mark < s) {
            next_mark = s;
            while (next_mark < n &&
                   !(a == -1 ? IsLetterKind(kinds[next_mark]) : b.at(next_mark) == u'\t'))
              ++next_mark;
          }
          if (next_mark < n && (a == -1 || a == -2)) x = a == -1 ? next_mark : next_mark + 1;
        }
        // A line start longer than 100 characters, or reaching past the buffer, is left alone.
        if (x > s && x - s <= 100 && x <= n) cut.emplace_back(s, static_cast<std::int32_t>(x));
        while (s < n && b.at(s) != u'\n') ++s;
        ++s;
      }
    }

    // 2. The select-within pairs.
    bool cut_type_used = false;
    for (int pair = 1; pair <= kSelectWithinContexts / 2; ++pair) {
      const TSelectWithinContext& start = ftext_select_within_contexts[static_cast<std::size_t>(2 * pair - 2)];
      const TSelectWithinContext& end = ftext_select_within_contexts[static_cast<std::size_t>(2 * pair - 1)];
      // A pair works only when both its texts are set.
      if (start.length <= 0 || end.length <= 0) continue;
      const auto start_len = static_cast<std::int32_t>(fUse_Unicode ? start.textW.size() : start.textA.size());
      const auto end_len = static_cast<std::int32_t>(fUse_Unicode ? end.textW.size() : end.textA.size());
      const int type = SelectWithinTypeOfPair(pair);
      if (type == 2 || type == 3) cut_type_used = true;
      std::int32_t pos = 0;
      while (pos < n) {
        std::int32_t s = b.find(start.textW, start.textA, start.A_ok, pos);
        if (s == kNotFound) break;
        // The end text is looked for after the whole start text. With "<a>" at 10 and "</a>" at 30
        // the part is 10 up to 34, and the search goes on from 34, so parts of one pair do not
        // overlap.
        std::int32_t e = b.find(end.textW, end.textA, end.A_ok, s + start_len);
        if (e == kNotFound) break;
        (type == 2 ? cut : keep).emplace_back(s, e + end_len);
        pos = e + end_len;
      }
    }

    // 3. Nothing to keep found and nothing to cut: the whole buffer goes.
    if (!cut_type_used && cut.empty() && keep.empty()) cut.emplace_back(0, n);

    // 4. Blank the cut parts and everything outside the kept parts.
    bool blanked = false;
    auto blank = [&](std::int32_t from, std::int32_t to) {
      if (to > from) {
        Blank(b, kinds, from, to, 0);
        blanked = true;
      }
    };
    // Cuts go first and are not undone below, so a cut part inside a kept part stays blank.
    for (const Part& p : cut) blank(p.first, p.second);
    if (!keep.empty()) {
      std::vector<Part> sorted = keep;
      std::sort(sorted.begin(), sorted.end());
      std::int32_t cursor = 0;
      for (const Part& p : sorted) {
        blank(cursor, p.first);
        // Parts of different pairs may overlap. In a buffer of 100, kept parts 10-34 and 20-50
        // blank 0-10 and 50-100; taking the larger end stops a part that lies inside another from
        // moving the cursor back.
        cursor = std::max(cursor, p.second);
      }
      blank(cursor, n);
    }
    fparts_of_text_counts.cut_count += static_cast<std::int32_t>(cut.size());
    fparts_of_text_counts.keep_count += static_cast<std::int32_t>(keep.size());
    return blanked;
  });
}

// Looks for each of the text markers in turn and counts its finds for this buffer alone, since the
// counters are cleared first. The first character of a find gets the marker's number in its kind
// and the others the bare base, so later steps can count beginnings.
void TTextTagHandler::CheckBufferForTextMarkerTags(void* buffer, Word* kinds, std::int32_t n,
                                                   std::int32_t limit) {
  ClearArrayOfTagsPresent();
  if (!buffer || !kinds || n <= 0) return;
  // The marker as the user wrote it (wildcard codes shown as "*").
  auto settings_marker_text = [](const WideString& marker) {
    WideString shown = marker;
    for (char16_t& c : shown)
      if (c < 32) c = u'*';
    return shown;
  };
  WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    for (int m = kFirstTextMarker; m <= kLastTextMarker; ++m) {
      const TTextMarkerTagRec& rec = ArrayOfTextMarkers[static_cast<std::size_t>(m - kFirstTextMarker)];
      std::int32_t& counter = ArrayOfTextMarkersFoundPtr[m - kFirstTextMarker];
      if (rec.is_auto) {
        // Of the automatic markers only number 15 does anything here.
        if (m == 15) counter = AutoMarkSentenceEnds(buffer, kinds, n, limit, fUse_Unicode);
        continue;
      }
      if (rec.marker.empty()) continue;
      Log((fUse_Unicode ? WideString(u"Unicode: ") : WideString()) +
          settings_marker_text(rec.marker));
      auto mark = [&](std::int32_t p, std::int32_t l) {
        ++counter;
        kinds[p] = static_cast<Word>(kKindMarkerBase + m);
        for (std::int32_t i = p + 1; i < p + l && i < n; ++i) kinds[i] = kKindMarkerBase;
      };
      if (rec.first_wildcard == 0) {
        auto [a, ok] = ToCodePage(fCodepage, rec.marker);
        // Steps by the length of the match, in units of the buffer, so that finds do not overlap.
        const std::int32_t len = static_cast<std::int32_t>(fUse_Unicode ? rec.marker.size() : a.size());
        for (std::int32_t p = b.find(rec.marker, a, ok, 0); p != kNotFound; p = b.find(rec.marker, a, ok, p + len))
          mark(p, len);
        continue;
      }
      const WideString prefix = rec.marker.substr(0, static_cast<std::size_t>(rec.literal_length));
      auto [prefixA, prefix_ok] = ToCodePage(fCodepage, prefix);
      auto [restA, rest_ok] = ToCodePage(fCodepage, rec.rest);
      const std::int32_t plen = fUse_Unicode ? rec.literal_length : static_cast<std::int32_t>(prefixA.size());
      // Starts at -2, below any position, so that the first pass is sure to search. Later passes
      // search again only when the remembered place has fallen behind the end of the prefix.
      std::int32_t rest_at = kNotFound - 1;  // next occurrence of the rest, once searched
      DigitRun digits;
      std::int32_t p = prefix.empty() ? 0 : b.find(prefix, prefixA, prefix_ok, 0);
      while (p != kNotFound && p < n) {
        const std::int32_t after = p + plen;
        if (!rec.rest.empty() && rest_at < after) {
          rest_at = b.find(rec.rest, restA, rest_ok, after);
          if (rest_at == kNotFound) break;  // no later occurrence can end either
        }
        // Digit runs are remembered between calls, so many prefixes before one long number do not
        // each scan it.
        const std::int32_t q = MatchSection(b, after, rec.wildcard_section, digits);
        std::int32_t next = p + 1;
        if (q != kNotFound) {
          const std::int32_t len = rec.rest.empty() ? q - p : rest_at + 1 - p;
          if (len > 0) {
            mark(p, len);
            next = p + len;
          }
        }
        // With a literal beginning the search jumps to its next occurrence; a marker that begins
        // with a wildcard has to be tried at every position.
        p = prefix.empty() ? (next < n ? next : kNotFound) : b.find(prefix, prefixA, prefix_ok, next);
      }
    }
    return 0;
  });
}

// Marks a sentence ender when the next letter is not lower-case, or when a kind of 0 or the end of
// the buffer comes before any letter. The stop in "end. Next" is marked, and neither stop in "e.g.
// this" is. Answers the number of marks made.
std::int32_t TTextTagHandler::AutoMarkSentenceEnds(void* buffer, Word* kinds, std::int32_t n, std::int32_t limit,
                                                   bool utf16) {
  if (!buffer || !kinds || n <= 0) return 0;
  return WithBuffer(buffer, n, utf16, SingleByteMap(), [&](auto& b) {
    // Tags run from "<" to ">"; one still open after limit characters ends.
    struct TagState {
      bool open = false;
      std::int32_t start = 0;
    };
    // Answers true when position i lies inside a tag (and steps the state).
    auto in_tag = [&](TagState& st, std::int32_t i) {
      if (st.open) {
        if (b.at(i) == u'>') {
          st.open = false;
          return true;
        }
        if (i - st.start < limit) return true;
        // The tag has run too long and is given up; this same character may still open a new one
        // below.
        st.open = false;
      }
      if (b.at(i) == u'<') {
        st.open = true;
        st.start = i;
        return true;
      }
      return false;
    };
    // From start: past non-letters and tags to the first letter; true when
    // that letter is not lower-case or a kind of 0 (or the end) comes first.
    auto look_ahead = [&](std::int32_t start) -> std::pair<std::int32_t, bool> {
      // The look-ahead keeps its own tag state, so it does not disturb that of the main loop.
      TagState st;
      for (std::int32_t k = start; k < n; ++k) {
        if (in_tag(st, k)) continue;
        const Word kd = kinds[k];
        if (kd == 0) return {k, true};
        if (IsLetterKind(kd)) return {k, (kd & C1_LOWER) == 0};
      }
      return {n, true};
    };

    std::int32_t count = 0;
    TagState st;
    std::int32_t cached_until = -1;  // the look-ahead's answer holds up to this letter
    bool cached_end = false;
    std::int32_t i = 0;
    while (i < n) {
      if (in_tag(st, i)) {
        ++i;
        continue;
      }
      bool full_stop = false;
      if (IsSentenceEndChar(b.at(i), &full_stop)) {
        // The low bits of a tag kind hold a number and not character classes, so the digit bit
        // counts only when the tag bit is clear.
        const bool digit_next = i + 1 < n && (kinds[i + 1] & C1_DIGIT) != 0 && (kinds[i + 1] & kKindTagBase) == 0;
        if (!(full_stop && digit_next)) {
          // Enders before the same letter share one answer: in "no... yes" the three stops all lie
          // before the "y", and only the first looks ahead.
          if (i >= cached_until) std::tie(cached_until, cached_end) = look_ahead(i + 1);
          if (cached_end) {
            kinds[i] = kKindSentenceEnd;
            ++count;
            // Going on from the letter found gives one mark for a group such as "?!". Taking at
            // least i + 1 makes sure that the loop moves forward.
            i = std::max(cached_until, i + 1);
            continue;
          }
        }
      }
      ++i;
    }
    return count;
  });
}

namespace {

// One run of the keep (list 0) or exclude (list 1) list over a buffer: each
// tag found is kept (its characters marked with its number) or blanked.
template <class Buf>
class TagMarkupPass {
 public:
  TagMarkupPass(const TTextTagHandler& handler, Buf& b, const void* buffer, Word* kinds, int list,
                bool store_section_starts, std::int32_t limit, std::int32_t first_valid_char)
      : h_(handler),
        b_(b),
        buffer_(buffer),
        kinds_(kinds),
        n_(b.n),
        list_(list),
        store_section_starts_(store_section_starts),
        only_sections_(list == 0 && store_section_starts),
        limit_(limit),
        first_valid_char_(first_valid_char),
        tags_(list == 0 ? handler.ArrayOfTagfileTags : handler.ArrayOfTagFileExcludeTags) {}

  // The tags handled so far.
  std::int32_t Count() const { return count_; }

  // Each tag without wildcards over the whole buffer, in list order.
  void FindTagsWithoutWildcards() {
    // These tags run before those with wildcards. In the keep list a later find writes its number
    // over an earlier one at the same place; in the exclude list, text already blanked can no
    // longer match.
    for (std::int32_t number : h_.ArrayOfNoWildcards[list_]) {
      const TextTagRec& t = tags_[static_cast<std::size_t>(number)];
      if (!Wanted(t)) continue;
      if (HasOffPart(t))
        FindPairs(t, number);
      else
        FindSingleTags(t, number);
    }
  }

  // The tags with wildcards, tried in list order at every starter character.
  void FindTagsWithWildcards() {
    const std::vector<std::int32_t>& numbers = h_.ArrayOfHasWildcards[list_];
    if (numbers.empty()) return;
    // The entries of ends and closed follow the order of numbers. Each tag has a cache of its own,
    // as closing characters may differ.
    WildcardSearch search;
    for (std::int32_t number : numbers) {
      search.ends.emplace_back(tags_[static_cast<std::size_t>(number)].switch_off_wchar);
      search.closed.push_back(false);
    }
    const WideString& starters = h_.ftag_starter_chars[list_];
    std::int32_t i = 0;
    // The last character is left out because a tag needs at least a starter and a closing
    // character.
    while (i < n_ - 1) {
      if (starters.find(b_.at(i)) == WideString::npos) {
        ++i;
        continue;
      }
      i = TagAtStarter(i, search);
    }
  }

 private:
  // What the wildcard search keeps from one starter to the next.
  struct WildcardSearch {
    std::vector<NextCharCache> ends;
    std::vector<bool> closed;  // exclude tags whose off part no longer occurs
    DigitRun digits;
  };

  // When section starts are being stored for the keep list, the other kept tags are passed over
  // and leave no trace in the kinds.
  bool Wanted(const TextTagRec& t) const { return !only_sections_ || t.is_section_tag || t.FromSwapFile.isMediaTag; }
  // An exclude tag with an off part reaches to the end of that part.
  bool HasOffPart(const TextTagRec& t) const { return list_ == 1 && !t.compare_string_restW.empty(); }
  std::int32_t OffPartLength(const TextTagRec& t) const {
    return static_cast<std::int32_t>(h_.fUse_Unicode ? t.compare_string_restW.size() : t.compare_string_restA.size());
  }
  std::int32_t FindTag(const TextTagRec& t, std::int32_t from) const {
    return b_.find(t.compare_stringW, t.compare_stringA, t.compare_A_ok, from);
  }

  // The end of a tag: its closing character at or after `from`, with the
  // tag (from p) at most limit characters long.
  std::int32_t TagEnd(NextCharCache& cache, std::int32_t p, std::int32_t from) {
    const std::int32_t e = cache.Next(b_, from);
    // A result of n means that the character does not occur again. A tag from 100 to 149 is 50
    // characters long and is refused under a limit of 49.
    if (e >= n_ || static_cast<std::int64_t>(e) - p + 1 > limit_) return kNotFound;
    return e;
  }

  // An on part to the end of the next off part, until no off part follows
  // (then no later on part can be closed either).
  void FindPairs(const TextTagRec& t, std::int32_t number) {
    const auto len = static_cast<std::int32_t>(h_.fUse_Unicode ? t.compare_stringW.size() : t.compare_stringA.size());
    const std::int32_t off_len = OffPartLength(t);
    // With "<h>" at 5 and "</h>" at 20 the length is 20 + 4 - 5 = 19, and the search goes on at
    // 24. An on part inside the stretch goes with it, since the first off part ends it. The tag
    // length limit is not applied to pairs.
    for (std::int32_t p = FindTag(t, 0); p != kNotFound;) {
      const std::int32_t q = b_.find(t.compare_string_restW, t.compare_string_restA, t.rest_A_ok, p + len);
      if (q == kNotFound) return;
      Handle(t, number, p, q + off_len - p);
      p = FindTag(t, q + off_len);
    }
  }

  // The tag's text to its closing character.
  void FindSingleTags(const TextTagRec& t, std::int32_t number) {
    const auto len = static_cast<std::int32_t>(h_.fUse_Unicode ? t.compare_stringW.size() : t.compare_stringA.size());
    NextCharCache ends(t.switch_off_wchar);
    for (std::int32_t p = FindTag(t, 0); p != kNotFound; p = FindTag(t, p + len)) {
      // Starting at the last character compared lets a tag that holds its own closing character
      // end there: "<p>" at 10 is searched from 12 and gets length 3. For "<p" the search goes on
      // from 11 to the next closing character.
      const std::int32_t e = TagEnd(ends, p, p + std::max(len - 1, 0));
      if (e != kNotFound) Handle(t, number, p, e - p + 1);
    }
  }

  // Handles the first wildcard tag that matches at starter i; answers where
  // the search goes on.
  std::int32_t TagAtStarter(std::int32_t i, WildcardSearch& search) {
    const std::vector<std::int32_t>& numbers = h_.ArrayOfHasWildcards[list_];
    for (std::size_t w = 0; w < numbers.size(); ++w) {
      const std::int32_t number = numbers[w];
      const TextTagRec& t = tags_[static_cast<std::size_t>(number)];
      if (search.closed[w] || !Wanted(t)) continue;
      if (!b_.matches_at(t.compare_stringW, t.compare_stringA, t.compare_A_ok, i)) continue;
      const std::int32_t lit_end =
          i + (h_.fUse_Unicode ? t.tag_comparison_length : static_cast<std::int32_t>(t.compare_stringA.size()));
      const std::int32_t q = MatchSection(b_, lit_end, t.wildcard_widestring_section, search.digits);
      if (q == kNotFound) continue;
      if (HasOffPart(t)) {
        const std::int32_t r = b_.find(t.compare_string_restW, t.compare_string_restA, t.rest_A_ok, q);
        if (r == kNotFound) {
          // With no off part ahead, this tag is not tried at later starters either, which saves
          // searching the rest of the buffer each time.
          search.closed[w] = true;
          continue;
        }
        const std::int32_t off_len = OffPartLength(t);
        Handle(t, number, i, r + off_len - i);
        return r + off_len;
      }
      const std::int32_t e = TagEnd(search.ends[w], i, q);
      // A tag that is not closed within the limit leaves the starter to the next tag in the list.
      if (e == kNotFound) continue;
      Handle(t, number, i, e - i + 1);
      return e + 1;
    }
    return i + 1;
  }

  // A found tag of length l at p; the found-tag callback may change its
  // length or refuse it (UTF-16 text only).
  void Handle(const TextTagRec& t, std::int32_t number, std::int32_t p, std::int32_t l) {
    // An answer of 0 or less drops the find without counting it; a longer answer is cut back at
    // the end of the buffer.
    if (h_.fTagFoundHandler && h_.fUse_Unicode) {
      l = h_.fTagFoundHandler(t, WideView(static_cast<const char16_t*>(buffer_) + p, static_cast<std::size_t>(l)));
      if (l <= 0) return;
      l = std::min(l, n_ - p);
    }
    ++count_;
    if (list_ == 1) {
      // The spaces keep the bare tag kind, so later steps still see that a tag stood here.
      Blank(b_, kinds_, p, p + l, kKindTagBase);
      return;
    }
    // Numbers start at 1, so the first tag gives kKindTagBase + 1 and the bare base stays free for
    // blanked text.
    for (std::int32_t i = p; i < p + l; ++i) kinds_[i] = static_cast<Word>(kKindTagBase + number + 1);
    if (store_section_starts_ && (t.is_section_tag || t.FromSwapFile.isMediaTag) && h_.BufsSectionStarts)
      RecordSectionStart(p, l);
  }

  // The tag's text and where it starts in the file.
  void RecordSectionStart(std::int32_t p, std::int32_t l) {
    const void* at = h_.fUse_Unicode ? static_cast<const void*>(static_cast<const char16_t*>(buffer_) + p)
                                     : static_cast<const void*>(static_cast<const unsigned char*>(buffer_) + p);
    WideString text = h_.Above32PointerToWide(at, l);
    // Turns a place in the buffer into a byte position in the file. With FileBytePos 1000, p 20
    // and first_valid_char 1 this is 1042 in UTF-16 text and 1021 in single-byte text.
    const std::int64_t position =
        h_.FileBytePos + (static_cast<std::int64_t>(p) + first_valid_char_) * (h_.fUse_Unicode ? 2 : 1);
    Log(text + u" at " + IntToStr(position));
    h_.BufsSectionStarts->Add(text, position);
  }

  const TTextTagHandler& h_;
  Buf& b_;
  const void* buffer_;
  Word* kinds_;
  std::int32_t n_;
  int list_;
  bool store_section_starts_;
  bool only_sections_;
  std::int32_t limit_;
  std::int32_t first_valid_char_;
  const std::vector<TextTagRec>& tags_;
  std::int32_t count_ = 0;
};

}  // namespace

std::int32_t TTextTagHandler::CheckBufferForTagFileMarkup(TTagHandlingOperation operation, bool store_section_starts,
                                                          void* buffer, Word* kinds, std::int32_t limit,
                                                          std::int32_t first_valid_char, std::int32_t n) {
  const int k = operation == ttho_keep ? 0 : 1;
  Log(u"tag starter : \"" + ftag_starter_chars[k] + u"\"");
  // Without starter characters there is no tag to look for in this list.
  if (ftag_starter_chars[k].empty() || !buffer || !kinds || n <= 0) return 0;
  const std::int32_t count = WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    TagMarkupPass pass(*this, b, buffer, kinds, k, store_section_starts, limit, first_valid_char);
    pass.FindTagsWithoutWildcards();
    pass.FindTagsWithWildcards();
    return pass.Count();
  });
  Log(IntToStr(count) + u" blanked");
  // Finds come in tag order and not in text order, so the section starts need sorting at the end.
  if (k == 0 && store_section_starts && BufsSectionStarts) BufsSectionStarts->SortByPosition();
  return 0;
}

// Puts the one-character short form over the first character of each long form and blanks the
// remainder: "&eacute;" becomes its letter and 7 spaces. The letter gets its own kind, so it
// counts as text, while the spaces get the tag kind. Entries run in list order, so an earlier one
// wins where two overlap.
std::int32_t TTextTagHandler::CheckBufferForTranslationTags(void* buffer, Word* kinds, std::int32_t n) {
  if (!buffer || !kinds || n <= 0) return 0;
  return WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    std::int32_t count = 0;
    for (std::size_t t = 0; t < ArrayOfTranslationTagfileTags.size(); ++t) {
      const TTranslateTagRec& rec = ArrayOfTranslationTagfileTags[t];
      const PreparedTranslation& a = translation_A_[t];
      if (rec.long_form.empty()) continue;  // nothing to look for
      const std::int32_t len =
          static_cast<std::int32_t>(fUse_Unicode ? rec.long_form.size() : a.long_formA.size());
      for (std::int32_t p = b.find(rec.long_form, a.long_formA, a.A_ok, 0); p != kNotFound;
           p = b.find(rec.long_form, a.long_formA, a.A_ok, p + len)) {
        b.put_byte(p, rec.short_form, a.short_byte);
        kinds[p] = rec.short_C1;
        Blank(b, kinds, p + 1, p + len, kKindTagBase);
        ++count;
      }
    }
    return count;
  });
}

namespace {

// Finds stretches from a starter to the nearest closing character, which then get the bare tag
// kind. Blanking writes spaces over the whole stretch; marking replaces only its two outer
// characters and leaves the text between readable. Tags handled by earlier steps are not entered,
// because their kinds stop the scan.
template <class Buf>
std::int32_t UnwantedTags(Buf& b, Word* kinds, char16_t starter, char16_t ender, std::int32_t limit,
                          bool marking) {
  // A character of a tag-step kind stops a tag; marking passes over
  // automatic sentence ends.
  auto stops = [&](Word kd) { return (kd & kKindTagBase) != 0 && !(marking && kd == kKindSentenceEnd); };
  std::int32_t count = 0;
  std::int32_t i = 0;
  while ((i = b.next(i, starter)) < b.n) {
    if (stops(kinds[i])) {
      ++i;
      continue;
    }
    // With i at 10 and a limit of 5, positions 11 to 14 are tried, so a tag is at most 5
    // characters long with both ends.
    const std::int64_t bound = std::min<std::int64_t>(b.n, static_cast<std::int64_t>(i) + limit);
    std::int32_t j = i + 1;
    std::int32_t found = kNotFound;
    for (; j < bound; ++j) {
      if (stops(kinds[j])) break;
      const char16_t c = b.at(j);
      if (c == ender) {
        found = j;
        break;
      }
      // A second starter gives up the first, and the search goes on from it: in "a < b <i>" only
      // "<i>" is taken.
      if (c == starter) break;
    }
    if (found == kNotFound) {
      i = std::max(j, i + 1);
      continue;
    }
    for (std::int32_t x = i; x <= found; ++x) kinds[x] = kKindTagBase;
    if (marking) {
      b.put(i, kMarkedTagStarter);
      b.put(found, kMarkedTagEnder);
    } else {
      for (std::int32_t x = i; x <= found; ++x) b.put(x, u' ');
    }
    ++count;
    i = found + 1;
  }
  return count;
}

}  // namespace

std::int32_t TTextTagHandler::BlankUnwantedTags(char16_t starter, char16_t ender, void* buffer, Word* kinds,
                                                std::int32_t n, bool utf16, std::int32_t limit) {
  if (!buffer || !kinds || n <= 0 || starter == 0) return 0;
  return WithBuffer(buffer, n, utf16, SingleByteMap(),
                    [&](auto& b) { return UnwantedTags(b, kinds, starter, ender, limit, false); });
}

std::int32_t TTextTagHandler::MarkUnwantedTags(char16_t starter, char16_t ender, void* buffer, Word* kinds,
                                               std::int32_t n, bool utf16, std::int32_t limit) {
  if (!buffer || !kinds || n <= 0 || starter == 0) return 0;
  return WithBuffer(buffer, n, utf16, SingleByteMap(),
                    [&](auto& b) { return UnwantedTags(b, kinds, starter, ender, limit, true); });
}

// Blanks a punctuation character that stands between two wanted neighbours, so "don't" becomes
// "don t" when letters are the neighbours. One matching bit is enough in each test. The kinds are
// left as they were, so later tests still see the original classes.
void TTextTagHandler::BlankOutMidWordPunctuation(void* buffer, Word* kinds, Word punct, Word neighbours,
                                                 std::int32_t n, bool utf16) {
  if (!buffer || !kinds || n < 3) return;
  WithBuffer(buffer, n, utf16, SingleByteMap(), [&](auto& b) {
    auto neighbour = [&](Word kd) { return (kd & kKindTagBase) == 0 && (kd & neighbours) != 0; };
    // The first and last characters have no neighbour on one side, so they are left out.
    for (std::int32_t i = 1; i <= n - 2; ++i) {
      const Word kd = kinds[i];
      if ((kd & punct) == 0 || (kd & kKindTagBase) != 0) continue;
      if (neighbour(kinds[i - 1]) && neighbour(kinds[i + 1])) b.put(i, u' ');
    }
    return 0;
  });
}

// --- other routines ----------------------------------------------------------------

std::int32_t TTextTagHandler::RemoveNumbers(Word* kinds, std::int32_t n) {
  if (!kinds || n <= 0) return 0;
  // Tag kinds have to count as boundaries, or the bits of a tag number could be taken for a digit.
  auto boundary = [](Word kd) {
    return (kd & (0x8000 | kKindTagBase | C1_BLANK | C1_CNTRL | C1_SPACE)) != 0;
  };
  std::int32_t count = 0;
  std::int32_t i = 0;
  while (i < n) {
    if (boundary(kinds[i])) {
      ++i;
      continue;
    }
    std::int32_t j = i;
    bool digit = false;
    while (j < n && !boundary(kinds[j])) {
      if (kinds[j] & C1_DIGIT) digit = true;
      ++j;
    }
    if (digit) {
      std::fill(kinds + i, kinds + j, Word{0});
      ++count;
    }
    i = j;
  }
  return count;
}

std::int32_t TTextTagHandler::BlankOutUnwantedsTest(void* buffer, const Word* kinds, std::int32_t n, Word bits) {
  if (!buffer || !kinds || n <= 0) return 0;
  return WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      // One bit in common is enough. Tag kinds are left out because their low bits are numbers and
      // not character classes.
      if ((kinds[i] & bits) != 0 && (kinds[i] & kKindTagBase) == 0) {
        b.put(i, u' ');
        ++count;
      }
    }
    return count;
  });
}

std::int32_t TTextTagHandler::BlankOutUnwanteds(void* buffer, std::int32_t n, char16_t code, std::int32_t hit_start,
                                                std::int32_t hit_end) {
  if (!buffer || n <= 0) return 0;
  return WithBuffer(buffer, n, fUse_Unicode, SingleByteMap(), [&](auto& b) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      // The hit is protected up to but not including hit_end: 5 and 8 spare positions 5, 6 and 7.
      if (i >= hit_start && i < hit_end) continue;
      if (b.at(i) == code) {
        b.put(i, u' ');
        ++count;
      }
    }
    return count;
  });
}

// Closes up the buffer in place, dropping the positions whose kind equals kind exactly. The
// writing index never passes the reading index, so nothing is overwritten before it has been
// moved. The answer is the new length; beyond it the old contents remain, so the caller must go on
// with this length.
std::int32_t TTextTagHandler::ShrinkOutUnwanteds(void* buffer, Word* kinds, std::int32_t n, Word kind) {
  if (!buffer || !kinds || n <= 0) return 0;
  std::int32_t out = 0;
  if (fUse_Unicode) {
    auto* p = static_cast<char16_t*>(buffer);
    for (std::int32_t i = 0; i < n; ++i)
      if (kinds[i] != kind) {
        p[out] = p[i];
        kinds[out++] = kinds[i];
      }
  } else {
    auto* p = static_cast<unsigned char*>(buffer);
    for (std::int32_t i = 0; i < n; ++i)
      if (kinds[i] != kind) {
        p[out] = p[i];
        kinds[out++] = kinds[i];
      }
  }
  return out;
}

}  // namespace cv7
