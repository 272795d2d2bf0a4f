#include "suite/lemmatiser/corvantis_lemmatiser.h"

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

// The longest file name handed to the line-count callback.
constexpr std::size_t kMaxProgressNameUnits = 100;

bool IsAscii(WideView text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// One loaded list. Never changed once installed; shared by the walks that
// run over it.
struct TLoadedList {
  Byte kind = 0;
  LCID lcid = 0;
  bool keep_case = false;
  bool turkic = false;  // 'i' does not capitalise to 'I'
  std::uint16_t code_page = 0;

  // Word lists (stop, match, relation words): the list forms in file order.
  // Deques keep every string in place, so the views below stay valid.
  std::deque<WideString> words;
  // Lemma lists: (variant, head) pairs in file order.
  std::deque<std::pair<WideString, WideString>> pairs;
  std::vector<bool> affixes;  // per word or per pair
  // Forms found by an exact look-up: every word of a stop or relation list,
  // the plain items of a match list, heads and variants of a lemma list.
  std::unordered_set<WideView> keys;
  // The wildcard items of a match list.
  std::vector<TMatchPattern> patterns;
  TLemmatiserListDetails details;

  // The list form of a word (see the header).
  void FormOf(WideView word, WideString& out) const {
    if (IsAscii(word)) {
      out.assign(word);
      if (!keep_case) {
        if (turkic) {
          out = UpperCaseLocale(lcid, word);
        } else {
          for (char16_t& c : out)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
        }
      }
      return;
    }
    out = NormalizeNFC(keep_case ? WideString(word) : UpperCaseLocale(lcid, word));
  }
};

using TListPtr = std::shared_ptr<const TLoadedList>;

struct TListStore {
  std::mutex mutex;
  std::array<TListPtr, 256 * kLemmatiserListKinds> lists;
};

TListStore& Store() {
  static TListStore store;
  return store;
}

std::size_t Slot(Byte tool, Byte kind) { return std::size_t(tool) * kLemmatiserListKinds + kind; }

TListPtr Snapshot(Byte tool, Byte kind) {
  if (kind >= kLemmatiserListKinds) return nullptr;
  TListStore& s = Store();
  std::lock_guard lock(s.mutex);
  return s.lists[Slot(tool, kind)];
}

void Install(Byte tool, Byte kind, TListPtr list) {
  TListPtr old;
  {
    TListStore& s = Store();
    std::lock_guard lock(s.mutex);
    old = std::exchange(s.lists[Slot(tool, kind)], std::move(list));
  }
  // `old` is released here, outside the lock.
}

// The tool whose list is being loaded, or -1; and the cancel request for it.
std::atomic<int> g_loading_tool{-1};
std::atomic<bool> g_cancel_requested{false};

// Logging never disturbs a load, even when it cannot allocate.
void LogLoad(std::string_view what, WideView file_name) noexcept {
  try {
    std::string line = "Lemmatiser: ";
    line += what;
    line += " ";
    line += Utf16ToUtf8(file_name);
    AddToLogFile(std::string_view(line));
  } catch (...) {
  }
}

// Logs why a load failed; called inside the catch block that caught it.
void LogFailedLoad(WideView file_name) noexcept {
  try {
    LogCaughtFailure("Lemmatiser: load failed: " + Utf16ToUtf8(file_name));
  } catch (...) {
  }
}

std::int32_t Clamped(std::size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n); }

// Adds one non-comment, trimmed line to the list being built.
class TListBuilder {
 public:
  explicit TListBuilder(TLoadedList& list) : l_(list) {}

  void AddLine(WideView line, std::int32_t line_number) {
    if (l_.kind == kLemmaListKind)
      AddLemmaLine(line, line_number);
    else
      AddWord(line);
  }

  void Finish() {
    if (l_.kind == kMatchListKind) {
      for (const WideString& w : l_.words) {
        const TMatchPattern p = ClassifiedMatchItem(w);
        if (p.kind == TMatchPatternKind::Exact)
          l_.keys.insert(w);
        else
          l_.patterns.push_back(p);
      }
    }
    l_.details.items = Clamped(l_.kind == kLemmaListKind ? l_.pairs.size() : l_.words.size());
  }

 private:
  void AddWord(WideView line) {
    l_.FormOf(line, form_);
    if (seen_.contains(form_)) {
      ++l_.details.duplicates;
      return;
    }
    const WideString& w = l_.words.emplace_back(std::move(form_));
    seen_.insert(w);
    if (l_.kind != kMatchListKind) l_.keys.insert(w);
    l_.affixes.push_back(HasListAffixes(w));
  }

  void AddLemmaLine(WideView line, std::int32_t line_number) {
    WideView head;
    if (!ParsedLemmaLine(line, head, forms_)) {
      if (l_.details.malformed_lines++ == 0) l_.details.first_malformed_line = line_number;
      return;
    }
    WideString head_form;
    l_.FormOf(head, head_form);
    for (WideView f : forms_) {
      l_.FormOf(f, form_);
      // A form equal to its head, or already given to a head, makes no pair:
      // it would join a word into itself or into a second head.
      if (form_ == head_form || seen_.contains(form_)) {
        ++l_.details.duplicates;
        continue;
      }
      auto& pair = l_.pairs.emplace_back(std::move(form_), head_form);
      seen_.insert(pair.first);
      l_.keys.insert(pair.first);
      l_.keys.insert(pair.second);
      l_.affixes.push_back(HasListAffixes(pair.first) || HasListAffixes(pair.second));
    }
  }

  TLoadedList& l_;
  std::unordered_set<WideView> seen_;  // words so far; variants in a lemma list
  std::vector<WideView> forms_;
  WideString form_;
};

// Reads and builds a list; nullptr when the file cannot be read or the load
// was cancelled.
TListPtr BuiltList(Byte kind, WideView file_name, const TSetNLinesProc& set_n_lines,
                   const TShowDLLProgressProc& show_progress, LCID lcid, std::int32_t flags,
                   std::uint16_t code_page) {
  const std::filesystem::path path = PathFromWide(file_name);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, kMaxLemmatiserFileBytes)) {
    LogLoad("could not read (missing, not a file, or too large)", file_name);
    return nullptr;
  }
  auto list = std::make_shared<TLoadedList>();
  list->kind = kind;
  list->lcid = lcid;
  list->keep_case = (flags & kListKeepCase) != 0;
  const std::string icu_locale = IcuLocaleFromLCID(lcid);
  list->turkic = icu_locale.starts_with("tr") || icu_locale.starts_with("az");
  list->code_page = code_page;

  WideString text =
      DecodedListText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), code_page,
                      &list->details.encoding);
  std::vector<std::uint8_t>().swap(bytes);
  list->details.lines = CountListLines(text);

  const auto cancelled = [] { return g_cancel_requested.load(); };
  if (set_n_lines) {
    const WideString name = Utf8ToUtf16(path.filename().string());
    const WideString mess(CutAtCodePointBoundary(name, kMaxProgressNameUnits));
    set_n_lines(list->details.lines, mess.c_str());
    if (cancelled()) return nullptr;
  }

  TListBuilder builder(*list);
  TListLineScanner scanner(text);
  WideView line;
  std::int32_t line_number = 0;
  while (scanner.Next(line)) {
    if (line_number < INT32_MAX) ++line_number;
    const WideView trimmed = TrimmedListText(line);
    if (!IsListComment(trimmed)) builder.AddLine(trimmed, line_number);
    if (show_progress) show_progress(line_number);
    if (cancelled()) return nullptr;
  }
  builder.Finish();
  list->details.loaded = true;
  list->details.file_name = WideString(file_name);
  return list;
}

}  // namespace

bool LoadedOne(Byte tool, WideView file_name, Byte kind, const TSetNLinesProc& set_n_lines,
               const TShowDLLProgressProc& show_progress, LCID lcid, std::int32_t flags,
               std::uint16_t code_page) {
  if (kind >= kLemmatiserListKinds || file_name.empty()) return false;
  int idle = -1;
  if (!g_loading_tool.compare_exchange_strong(idle, tool)) {
    LogLoad("refused while another list loads:", file_name);
    return false;
  }
  g_cancel_requested = false;
  struct TLoadEnd {
    ~TLoadEnd() {
      g_cancel_requested = false;
      g_loading_tool = -1;
    }
  } load_end;
  try {
    Install(tool, kind, nullptr);
    TListPtr list = BuiltList(kind, file_name, set_n_lines, show_progress, lcid, flags, code_page);
    if (!list) {
      if (g_cancel_requested) LogLoad("load cancelled:", file_name);
      return false;
    }
    if (list->details.malformed_lines > 0)
      LogLoad("lines that are not \"HEAD -> form, form\" passed over: " +
                  std::to_string(list->details.malformed_lines) + ", first at line " +
                  std::to_string(list->details.first_malformed_line) + " of",
              file_name);
    Install(tool, kind, std::move(list));
    return true;
  } catch (...) {
    // Out of memory, or an exception from a progress callback.
    LogFailedLoad(file_name);
    try {
      Install(tool, kind, nullptr);
    } catch (const std::system_error&) {
      // Only taking the lock can fail here: the load's failure is logged
      // above and answered below all the same.
    }
    return false;
  }
}

bool CancelOne(Byte tool, Byte /*kind*/) {
  if (g_loading_tool.load() != int(tool)) return false;
  g_cancel_requested = true;
  return true;
}

void UnloadOne(Byte tool, Byte kind) {
  if (kind < kLemmatiserListKinds) Install(tool, kind, nullptr);
}

void DropAllLemmatiserLists() {
  std::array<TListPtr, 256 * kLemmatiserListKinds> old;
  TListStore& s = Store();
  std::lock_guard lock(s.mutex);
  old.swap(s.lists);
}

std::int32_t TraverseLemmasDoing(Byte tool, TLemmaPairProc proc, void* data) {
  const TListPtr l = Snapshot(tool, kLemmaListKind);
  if (!l || !proc) return 0;
  const std::int32_t total = Clamped(l->pairs.size());
  std::int32_t current = 0;
  for (const auto& [variant, head] : l->pairs) {
    if (current == total) break;
    ++current;
    proc(data, variant.c_str(), head.c_str(), true, l->affixes[current - 1], current, total);
  }
  return current;
}

namespace {
std::int32_t TraverseWords(Byte tool, Byte kind, TListWordProc proc, void* data) {
  const TListPtr l = Snapshot(tool, kind);
  if (!l || !proc) return 0;
  const std::int32_t total = Clamped(l->words.size());
  std::int32_t current = 0;
  for (const WideString& w : l->words) {
    if (current == total) break;
    ++current;
    proc(data, w.c_str(), true, l->affixes[current - 1], current, total);
  }
  return current;
}

void CallWordFn(void* data, const char16_t* word, bool, bool with_affixes, std::int32_t current,
                std::int32_t total) {
  (*static_cast<const TListWordFn*>(data))(WideView(word), with_affixes, current, total);
}

void CallPairFn(void* data, const char16_t* variant, const char16_t* head, bool, bool with_affixes,
                std::int32_t current, std::int32_t total) {
  (*static_cast<const TLemmaPairFn*>(data))(WideView(variant), WideView(head), with_affixes, current, total);
}
}  // namespace

std::int32_t TraverseMatchesDoing(Byte tool, TListWordProc proc, void* data) {
  return TraverseWords(tool, kMatchListKind, proc, data);
}

std::int32_t TraverseStopsDoing(Byte tool, TListWordProc proc, void* data) {
  return TraverseWords(tool, kStopListKind, proc, data);
}

std::int32_t TraverseLemmasDoing(Byte tool, const TLemmaPairFn& fn) {
  return fn ? TraverseLemmasDoing(tool, &CallPairFn, const_cast<TLemmaPairFn*>(&fn)) : 0;
}

std::int32_t TraverseMatchesDoing(Byte tool, const TListWordFn& fn) {
  return fn ? TraverseMatchesDoing(tool, &CallWordFn, const_cast<TListWordFn*>(&fn)) : 0;
}

std::int32_t TraverseStopsDoing(Byte tool, const TListWordFn& fn) {
  return fn ? TraverseStopsDoing(tool, &CallWordFn, const_cast<TListWordFn*>(&fn)) : 0;
}

namespace {
bool FoundInList(const TLoadedList& l, WideView word) {
  if (word.empty()) return false;
  thread_local WideString form;
  l.FormOf(word, form);
  if (l.keys.contains(WideView(form))) return true;
  for (const TMatchPattern& p : l.patterns)
    if (MatchesPattern(p, form)) return true;
  return false;
}
}  // namespace

bool FoundInTheList(Byte tool, WideView word, Byte kind) {
  return GuardedCall("FoundInTheList", false, [&] {
    const TListPtr l = Snapshot(tool, kind);
    return l && FoundInList(*l, word);
  });
}

bool FoundInTheList(Byte tool, const void* word, bool is_unicode, Byte kind) {
  if (!word) return false;
  return GuardedCall("FoundInTheList", false, [&] {
    const TListPtr l = Snapshot(tool, kind);
    if (!l) return false;
    if (is_unicode) {
      const auto* w = static_cast<const char16_t*>(word);
      return FoundInList(*l, WideView(w, WideLength(w)));
    }
    const auto* b = static_cast<const char*>(word);
    return FoundInList(*l, CodePageToWide(l->code_page, std::string_view(b, std::strlen(b))));
  });
}

TLemmatiserListDetails LemmatiserListDetails(Byte tool, Byte kind) {
  const TListPtr l = Snapshot(tool, kind);
  return l ? l->details : TLemmatiserListDetails{};
}

}  // namespace cv7
