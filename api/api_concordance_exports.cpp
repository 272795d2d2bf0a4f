// The concordance exports: computing a concordance of the search words
// (with its collocates), hit counts per search word with a text report,
// collocate tables for every word of a saved word list, reading lines and
// collocates, saving, the saved name and freeing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api/api_concordance_save.h"
#include "api/api_progress_adapter.h"
#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "concordance/collocate_association.h"
#include "concordance/collocate_counting.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_holder.h"
#include "concordance/whole_wordlist_collocates.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/search_items_copy.h"
#include "suite/general/search_word_items.h"
#include "suite/general/setting_ranges.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLineUnits = 10000;
constexpr std::size_t kCollocateUnits = 99;
constexpr std::size_t kCollocateFreqs = 51;
// A segment of the hits report shows at most this many example lines.
constexpr std::int32_t kMostExamples = 10;

// --- computing a concordance ------------------------------------------------------------

// The context and exclusion words apply when the caller filled them: the
// settings' in-use flags follow the two sets (the caller has no other way
// to set them).
void UseTheCallersContextWords() {
  const TBaseSearchItems* context = SearchItemSet(search_item_context_words);
  const TBaseSearchItems* exclusion = SearchItemSet(search_item_exclusion_words);
  TConcSettingsRec32 s;
  GetConcSaveRec(s);
  s.SetContextWordsInUse(context != nullptr && context->Count() > 0);
  s.SetExclusionWordsInUse(exclusion != nullptr && exclusion->Count() > 0);
  SetConcSaveRec(s);
}

bool ComputeConcordanceNow() {
  if (RefusedWhileComputing("ComputeConcordance")) return false;
  const TApiComputation run;
  SetCurrentTool(tool_concordance);
  TCVFileDetails* files = ChosenFilesOf(tool_concordance);
  if (!files || files->GetFileCount() == 0) return false;
  // The search reads each text through the buffer pipeline, which names the
  // text as it starts: the callbacks hear of the texts as a word list's do.
  std::vector<WideString> names;
  names.reserve(static_cast<std::size_t>(files->GetFileCount()));
  for (std::int32_t i = 0; i < files->GetFileCount(); ++i) names.push_back(files->FullFilename(i));
  TRunProgress progress(std::move(names), true);
  // Loaded before the holder is made, so that a first concordance already
  // uses the stop list the settings want.
  if (GetLemmaMatchStopWanted(tool_concordance, kStopListKind) && !ListInUse(kStopListKind))
    LoadedLemmaMatchStopList(kStopListKind);
  if (!NewConcordHolder()) return false;
  RefreshConcTagHandler(true);
  UseTheCallersContextWords();
  T_WholeConcordHolder& holder = *ApiState().concord_holder;
  TBaseSearchItems* words = SearchItemSet(search_item_search_words);

  bool result = false;
  try {
    std::int32_t converted = 0;
    BatchProcs.mode = 0;
    result = words != nullptr &&
             holder.MakeConcordance(*files, *words, SearchItemSet(search_item_context_words),
                                    SearchItemSet(search_item_exclusion_words), converted, 0, 0, {},
                                    SearchItemSet(search_item_tag_context_words));
    // A run the caller stopped is not a finished concordance.
    if (run.Stopped()) result = false;
  } catch (...) {
    FreeConcordHolder();
    throw;
  }
  if (result) {
    TAPI_rec& rec = ApiState().APIRec;
    rec.collocate_count = holder.CollocateList().Count();
    rec.concordance_count = holder.ConcordanceList().Count();
    NotifySavedTexts();
    progress.Finished();
  } else {
    FreeConcordHolder();
  }
  return result;
}

// --- hits per search word ----------------------------------------------------------------

// chars characters of a line as shown, its node in the middle (spaces
// before the line's start when the node is near it). The line as the grid
// shows it is centred in the concordance's width (thousands of
// characters), so its first chars characters were only padding.
WideString AroundTheNode(const TConcordanceList::TDisplayLine& line, std::int32_t chars) {
  const std::int64_t centre = std::int64_t{line.node_at} + line.node_length / 2;
  std::int64_t start = centre - chars / 2;
  WideString out;
  if (start < 0) {
    out.assign(static_cast<std::size_t>(std::min<std::int64_t>(-start, chars)), u' ');
    start = 0;
  }
  const std::size_t room = static_cast<std::size_t>(chars) - out.size();
  if (static_cast<std::size_t>(start) < line.text.size())
    out += WideView(line.text).substr(static_cast<std::size_t>(start), room);
  return out;
}

class THitsReport {
 public:
  THitsReport(T_WholeConcordHolder& holder, std::int32_t lines_to_show)
      : holder_(holder), examples_(std::min(kMostExamples, std::max(0, lines_to_show))) {}

  // "(j+1) word<TAB>m", then up to examples_ lines of the list, each
  // "<TAB>(k) line" (the first on the same line, the others after CR LF
  // and a tab).
  WideString Segment(std::int32_t j, std::int32_t m) {
    TSearchWordItems& words = holder_.SearchWords();
    const WideString word = j >= 0 && j < words.Count() ? words.GetSWR(j).text : WideString();
    WideString out = Format(u"(%.0n) %s", {static_cast<double>(j) + 1, WideView(word)});
    out += u'\t';
    out += IntToStr(m);
    if (m <= 0) return out;
    TConcordanceList& list = holder_.ConcordanceList();
    // Held to its range here too: the setter takes any number, and every
    // example of every segment is padded to this width.
    const std::int32_t chars =
        std::clamp(GetConcCharactersForTextOnly(), kConcTextCharactersMin, kConcTextCharactersMax);
    const TConcSettingsRec32& s = list.Settings();
    for (std::int32_t k = 1; k <= examples_; ++k) {
      if (k > 1) out += u"\r\n\t";
      WideString text;
      if (k - 1 < list.Count())
        text = AroundTheNode(list.DisplayLine(k - 1, s.DisplayOptions(), s.HideOptions(), s.BlankSearchWord()), chars);
      out += Format(u"\t(%d) %s", {k, WideView(text)});
    }
    return out;
  }

 private:
  T_WholeConcordHolder& holder_;
  std::int32_t examples_;
};

// One text searched afresh: the list emptied and the words' hit counts
// cleared (a word's hit limit holds per text), then the text's lines added.
// False when the text could not be searched.
bool SearchOneText(T_WholeConcordHolder& holder, TCVFileDetails& files, std::int32_t i, TSearchAndDoEngine& engine) {
  holder.ConcordanceList().ClearButNotGridHeadings();
  holder.SearchWords().ClearHits();
  std::int32_t words = 0;
  Byte kind = 0, wanted = 0;
  return holder.MadeOneFileConcordance(i, files.GetFileCount(), files.GetFullFileDetails(i), engine, words, kind,
                                       wanted);
}

// Lines of the list per search word.
std::vector<std::int32_t> LinesPerSearchWord(const TConcordanceList& list, std::int32_t words) {
  std::vector<std::int32_t> lines(static_cast<std::size_t>(std::max(0, words)), 0);
  for (std::int32_t r = 0; r < list.Count(); ++r) {
    const std::int32_t sw = list.Entry(r)->fData.sw_number;
    if (sw >= 0 && sw < words) ++lines[static_cast<std::size_t>(sw)];
  }
  return lines;
}

// A word searched with the hit limit hits_wanted (0 or less: none) stops
// handing hits over once a text has given it that many lines.
void SetHitLimit(TSearchWordItems& words, std::int32_t j, std::int32_t hits_wanted) {
  TSearch_word_format_rec rec = words.GetSWR(j);
  rec.hits_wanted = hits_wanted;
  rec.hits_found = 0;
  words.PutSWR(j, rec);
}

// Each search word in turn, with the hit limit hits_wanted, text by text
// until a text gives hits_wanted lines. One report entry per search word.
std::int32_t HitsPerSearchWord(T_WholeConcordHolder& holder, TCVFileDetails& files, TSearchAndDoEngine& engine,
                               std::int32_t hits_wanted, THitsReport& report, std::vector<WideString>& entries,
                               const TApiComputation& run) {
  TSearchWordItems& words = holder.SearchWords();
  TConcordanceList& list = holder.ConcordanceList();
  const std::int32_t n = words.Count();
  const std::int32_t texts = files.GetFileCount();
  std::int32_t total = 0;
  list.fsearch_words_to_seek = 1;
  for (std::int32_t j = 0; j < n; ++j) {
    if (run.Stopped()) continue;
    CallProgressBar(static_cast<std::int32_t>(std::int64_t{j} * 100 / n), true);
    words.RestrictTo = j;
    SetHitLimit(words, j, hits_wanted);
    WideString line;
    for (std::int32_t i = 0; i < texts; ++i) {
      list.sws_found_counter.assign(static_cast<std::size_t>(n), 0);
      if (!SearchOneText(holder, files, i, engine)) continue;
      const std::int32_t m = list.Count();
      if (m == 0 && i != texts - 1) continue;
      total += m;
      if (!line.empty()) line += u"\r\n";
      line += report.Segment(j, m);
      if (m >= hits_wanted) break;
    }
    entries.push_back(line);
  }
  words.RestrictTo = -1;
  return total;
}

// Every search word at once, text by text: two report entries per text
// that could be searched (its full name, then one segment per search word
// with the lines found in that text).
std::int32_t HitsAllAtOnce(T_WholeConcordHolder& holder, TCVFileDetails& files, TSearchAndDoEngine& engine,
                           THitsReport& report, std::vector<WideString>& entries, const TApiComputation& run) {
  TConcordanceList& list = holder.ConcordanceList();
  const std::int32_t n = holder.SearchWords().Count();
  list.fsearch_words_to_seek = n;
  list.sws_found_counter.assign(static_cast<std::size_t>(n), 0);
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < files.GetFileCount() && !run.Stopped(); ++i) {
    if (!SearchOneText(holder, files, i, engine)) continue;
    const std::vector<std::int32_t> hits = LinesPerSearchWord(list, n);
    WideString line;
    for (std::int32_t j = 0; j < n; ++j) {
      if (j > 0) line += u"\r\n";
      total += hits[static_cast<std::size_t>(j)];
      line += report.Segment(j, hits[static_cast<std::size_t>(j)]);
    }
    entries.push_back(files.FullFilename(i));
    entries.push_back(line);
  }
  return total;
}

// UTF-16 little-endian with a byte-order mark, entries separated by CR LF;
// written beside the report file and renamed over it once complete.
bool SaveReport(WideView file_name, const std::vector<WideString>& entries) {
  TUtf16TextBytes text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text.EndLine();
    text.Add(entries[i]);
  }
  return ReplaceFileContents(PathFromWide(file_name), text.Bytes());
}

std::int32_t ComputeConcordanceHitsNow(WideView report_file, std::int32_t hits_wanted, std::int32_t lines_to_show,
                                       bool per_search_word) {
  if (RefusedWhileComputing("ComputeConcordanceHits")) return 0;
  const TApiComputation run;
  TCVFileDetails* files = CurrentChosenFiles();
  if (!files || files->GetFileCount() == 0) return 0;
  if (!NewConcordHolder()) return 0;
  T_WholeConcordHolder& holder = *ApiState().concord_holder;
  std::int32_t total = 0;
  std::vector<WideString> entries;
  try {
    const TBaseSearchItems* words = SearchItemSet(search_item_search_words);
    // The holder searches its own copy: the caller's set stays as it is.
    if (words) CopySearchItems(*words, holder.SearchWords());
    holder.SearchWords().ClearHits();
    RefreshConcTagHandler(true);
    TConcordanceList& list = holder.ConcordanceList();
    TSearchAndDoEngine engine(list.OperatingInUnicode(), holder.SearchWords().Locale(), list.Codepage);
    THitsReport report(holder, lines_to_show);
    BatchProcs.mode = 0;
    total = per_search_word ? HitsPerSearchWord(holder, *files, engine, hits_wanted, report, entries, run)
                            : HitsAllAtOnce(holder, *files, engine, report, entries, run);
  } catch (...) {
    FreeConcordHolder();
    throw;
  }
  FreeConcordHolder();
  if (total > 0 && !GuardedCall("ComputeConcordanceHits: report", false, [&] {
        return !report_file.empty() && !TChosenTextGuard("ComputeConcordanceHits").Refused(report_file) &&
               SaveReport(report_file, entries);
      }))
    AddToLogFile(u"ComputeConcordanceHits: the report could not be written to " + WideString(report_file), true);
  return total;
}

// --- collocates of every word of a saved word list ------------------------------------------

// The texts a word list's statistics name that still exist, as chosen texts
// of the concordance tool.
std::unique_ptr<TSharedChosenFilesClass> TextsOfStatistics(const TCVStatsList& stats) {
  auto chosen = std::make_unique<TSharedChosenFilesClass>(false, tool_concordance);
  for (std::int32_t i = 0; i < stats.Count(); ++i) {
    const auto* entry = static_cast<const TStatsEntry*>(stats.GetEntry(i));
    if (entry) chosen->ToolAddAFile(entry->FullFileName());
  }
  return chosen;
}

std::vector<TWordListWord> WordsOf(TCVWordList& list) {
  std::vector<TWordListWord> words;
  for (std::int32_t r = 0; r < list.Count(); ++r) {
    std::int32_t row = r;
    const TWordlist_entry_rec d = list.WordlistData(false, row);
    words.push_back({list.GetWordAsString(r, 1), d.f, d.n_files});
  }
  return words;
}

std::int32_t SaveCollocateTables(T_WholeConcordHolder& holder, T_WholeWordlistHolder& wordlist, WideView folder,
                                 const TApiComputation& run) {
  TCVWordList* list = wordlist.GetWordList(lt_word_list);
  if (!list) return 0;
  const std::unique_ptr<TSharedChosenFilesClass> texts = TextsOfStatistics(wordlist.Stats());
  TWholeWordListRun r;
  r.output_folder = PathFromWide(folder);
  TCollocateScriptSettingsRec limits;
  GetCollocateScriptSettings(limits);
  r.limits = TCollocateScriptLimits::FromBytes(limits.data());
  r.reference = ReferenceFromWordList(*list, wordlist.Stats(), false, false);
  TConcSettingsRec32 conc;
  GetConcSaveRec(conc);
  r.horizons = {conc.CollocateHorizonLeft(), conc.CollocateHorizonRight()};
  textsett_rec32 text_settings;
  GetTextSettings(text_settings);
  // The words are searched in groups, each text read once per group.
  r.concordance_of_group = [&](const std::vector<WideString>& words) {
    return TWordGroupConcordance::Make(holder, *texts, words, text_settings.SearchSyntaxArray(),
                                       text_settings.LocaleId());
  };
  r.progress = [](std::int32_t saved, std::int32_t words, WideView message) { CallProgressShow(saved, words, message); };
  r.stop_requested = [&run] { return run.Stopped(); };
  // Each word's concordance needs its collocates only: the other analyses
  // are left out while the tables are made.
  const Byte tool = current_tool_var;
  const bool fast = GetFastMinimalProcessing(tool);
  SetFastMinimalProcessing(tool, true);
  std::int32_t saved = 0;
  try {
    saved = ComputeAndSaveCollocatesForWholeWordList(r, WordsOf(*list));
  } catch (...) {
    SetFastMinimalProcessing(tool, fast);
    throw;
  }
  SetFastMinimalProcessing(tool, fast);
  return saved;
}

void CollocatesForWholeWordList(WideView save_folder, WideView wordlist_file, std::int32_t* results) {
  results[0] = 0;
  results[1] = 0;
  if (RefusedWhileComputing("ComputeAndSaveCollocatesForWholeWordList")) return;
  const TApiComputation run;
  std::error_code ec;
  if (wordlist_file.empty() || save_folder.empty() || !fs::is_regular_file(PathFromWide(wordlist_file), ec)) return;
  LoadWantedLists();
  if (!NewWordlistHolder(false, ListInUse(kStopListKind), ListInUse(kLemmaListKind))) return;
  RefreshConcTagHandler(false);
  T_WholeWordlistHolder& wordlist = *ApiState().wordlist_holder;
  if (!GuardedCall("ComputeAndSaveCollocatesForWholeWordList: read",
                   false, [&] { return wordlist.ReadWholeFromFile(wordlist_file, tool_wordlist); }))
    return;
  if (!NewConcordHolder()) return;
  TCVWordList* list = wordlist.GetWordList(lt_word_list);
  results[1] = list ? list->Count() : 0;
  results[0] = SaveCollocateTables(*ApiState().concord_holder, wordlist, save_folder, run);
}

// --- reading rows --------------------------------------------------------------------------

// Whether a code page's table maps each byte below 0x80 to itself; the
// answer for the last table asked is kept, as every line asks again.
bool AsciiIsItself(const char16_t* table) {
  thread_local const char16_t* asked = nullptr;
  thread_local bool answer = false;
  if (table != asked) {
    unsigned differ = 0;
    for (unsigned b = 0; b < 0x80; ++b) differ |= table[b] ^ b;
    answer = differ == 0;
    asked = table;
  }
  return answer;
}

// Widens n bytes into out while they are ASCII; answers false at the first
// block holding a byte from 0x80 on (out then holds an unfinished copy).
// Sixteen at a time: every line of a concordance of a frequent word passes
// here, and byte by byte it was most of reading the lines.
bool WidenedAscii(const unsigned char* b, std::size_t n, char16_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(v) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
  }
#endif
  for (; i < n; ++i) {
    if (b[i] >= 0x80) return false;
    out[i] = b[i];
  }
  return true;
}

// The line's first units (at most kLineUnits, never half a surrogate pair)
// into out; answers how many. A single-byte line goes through its code
// page's table straight into the record: every line of a concordance is
// read this way, and a converted copy of each would cost an allocation.
std::size_t CopyLineUnits(const TConcordText& line, std::uint16_t code_page, char16_t* out) {
  if (!line.Unicode()) {
    if (const char16_t* table = SingleByteTable(code_page)) {
      const auto& bytes = line.Narrow();
      const std::size_t n = std::min(bytes.size(), kLineUnits);
      const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
      // Most lines of most texts are ASCII and widened as they are; a table
      // look-up goes one by one.
      if (!AsciiIsItself(table) || !WidenedAscii(b, n, out))
        for (std::size_t i = 0; i < n; ++i) out[i] = table[b[i]];
      return n;
    }
  }
  WideString converted;
  WideView text;
  if (line.Unicode()) {
    text = line.Wide();
  } else {
    converted = line.ToWide(code_page);
    text = converted;
  }
  text = CutAtCodePointBoundary(text, kLineUnits);
  std::copy(text.begin(), text.end(), out);
  return text.size();
}

// The line into the staged record: the fields and the text. The units after
// the text are zero once this returns; dirty_units says how far the text in
// the record may reach before (it is zero beyond), and after, so that only
// the stretch the last line wrote past this one's end is zeroed, not the
// whole 20,000 bytes on every call.
void FillConcordEntry(const TConcordEntryRec& line, std::uint16_t code_page, TAPIConcordEntryRec& rec,
                      std::size_t& dirty_units) {
  rec.hit_characters = line.hit_characters;
  rec.byte_position = static_cast<std::int32_t>(line.byte_position);
  rec.word_num = line.word_num;
  rec.midpoint = line.midpoint;
  rec.left_tag_distance = 0;
  rec.filename_num_original = line.filename_num_original;
  rec.sw_number = line.sw_number;
  rec.tag_context_sortpos = line.tag_context_sort_Ptrpos;
  const double percent = std::nearbyint(static_cast<double>(line.percent_of_file));
  rec.percent_of_file = std::isfinite(percent) && std::fabs(percent) < 2147483647.0
                            ? static_cast<std::int32_t>(percent)
                            : 0;
  rec.has_percent = line.has_percent ? CV7_API_TRUE : CV7_API_FALSE;
  rec.padding_38 = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    TAPISortInfoRec& out = rec.sort_positions[i];
    if (i < line.fixed_sort_positions.size()) {
      const TSortInfoRec& in = line.fixed_sort_positions[i];
      out = {in.start_position, in.coll_length, static_cast<std::int32_t>(static_cast<std::uint8_t>(in.barrier))};
    } else {
      out = {0, 0, 0};
    }
  }
  for (std::size_t i = 0; i < 5; ++i) {
    rec.extras.number[i] = line.Extra(4 * i);
    rec.extras.position[i] = line.Extra(20 + 4 * i);
    rec.extras.out_of[i] = line.Extra(40 + 4 * i);
  }
  const std::size_t units = CopyLineUnits(line.conc_line, code_page, rec.conc_line);
  if (dirty_units > units) std::fill(rec.conc_line + units, rec.conc_line + dirty_units, u'\0');
  dirty_units = units;
  rec.conc_line[kLineUnits] = u'\0';
  rec.padding_20246 = 0;
}

// Asks for the bytes [at, at + bytes) to be brought into the cache.
void PrefetchBytes(const void* at, std::size_t bytes) {
  const auto* b = static_cast<const char*>(at);
  for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(b + i);
}

// The row ConcordanceLine read last (-1: none yet).
std::int32_t last_line_row = -1;

// A caller that reads the lines one after the other (a table of every line
// of a frequent word reads 100,000s) finds each line's record and text far
// from the last one's in memory, and would wait for both on every call.
// When the rows come in steps of one, the record two rows on and the text
// of the next row (whose record the call before asked for) are asked for
// now, to arrive while the caller works on this row.
void PrefetchNextLines(const TConcordanceList& list, std::int32_t row) {
  const std::int32_t step = row - last_line_row;
  last_line_row = row;
  if (step != 1 && step != -1) return;
  const std::int32_t next = row + step, after = next + step;
  if (after >= 0 && after < list.Count()) PrefetchBytes(list.Entry(after), sizeof(TConcordanceEntry));
  if (next < 0 || next >= list.Count()) return;
  const TConcordText& text = list.Entry(next)->fData.conc_line;
  if (!text.IsShared()) return;
  const std::size_t unit = text.Unicode() ? 2 : 1;
  PrefetchBytes(text.Data(), std::min(static_cast<std::size_t>(text.Length()), kLineUnits) * unit);
}

void ConcordanceLineNow(TAPIConcordEntryRec* rec, std::int32_t row) {
  TAPI_rec& api = ApiState().APIRec;
  TAPIConcordEntryRec& entry = api.conc_entry;
  const T_WholeConcordHolder* holder = ApiState().concord_holder.get();
  const TConcordanceList* list = holder ? &holder->ConcordanceList() : nullptr;
  if (list && row >= 0 && row < list->Count()) {
    PrefetchNextLines(*list, row);
    FillConcordEntry(list->Entry(row)->fData, list->Codepage, entry, api.conc_entry_units);
  } else {
    std::memset(&entry, 0, sizeof entry);
    api.conc_entry_units = 0;
  }
  if (!rec) return;
  // The staged record is zero past its text: the caller's gets the fields
  // and the text copied and the rest zeroed, not 20 KB copied for every line
  // (a table of every line of a frequent word reads 100,000s).
  const std::size_t filled = offsetof(TAPIConcordEntryRec, conc_line) + api.conc_entry_units * sizeof(char16_t);
  std::memcpy(static_cast<void*>(rec), &entry, filled);
  std::memset(reinterpret_cast<unsigned char*>(rec) + filled, 0, sizeof entry - filled);
}

// The name GetConcordanceLineFilename last handed out. Never destroyed, as
// the other handed-out names: the unload must not depend on the order in
// which static objects go.
WideString& ConcordanceLineFilename() {
  static auto* name = new WideString;
  return *name;
}

// The full name the line's text was chosen by (a text in a zip archive
// names the archive and its entry), looked up as the list's own text
// column does; null without a concordance, for a row outside it or a line
// whose text is not in the list's names.
const char16_t* ConcordanceLineFilenameNow(std::int32_t row) {
  WideString& name = ConcordanceLineFilename();
  name.clear();
  const T_WholeConcordHolder* holder = ApiState().concord_holder.get();
  const TConcordanceList* list = holder ? &holder->ConcordanceList() : nullptr;
  const TConcordFilenamelist* names = list ? list->FilenameList() : nullptr;
  if (!names || row < 0 || row >= list->Count()) return nullptr;
  name = names->GetFullFilenameOf(TextIndexOfNumber(list->Entry(row)->fData.filename_num_original), true);
  return name.empty() ? nullptr : name.c_str();
}

void GetCollocateDetailsNow(TAPICollocateEntryRec* rec, std::int32_t row) {
  if (!rec) return;
  const T_WholeConcordHolder* holder = ApiState().concord_holder.get();
  TCollocateList* list = holder ? &holder->CollocateList() : nullptr;
  if (!list || row < 0 || row >= list->Count()) {
    std::memset(rec, 0, sizeof *rec);
    return;
  }
  const TCollocateEntryRec32 d = list->CollocateData(row);
  TAPICollocateEntryRec& entry = ApiState().APIRec.colloc_entry;
  std::memset(&entry, 0, sizeof entry);
  for (std::size_t k = 0; k < CV7_API_RELATIONS; ++k) entry.association_values[k] = d.association_values[k];
  entry.most_frequent = d.most_frequent;
  entry.total = d.total;
  entry.total_left = d.total_left;
  entry.total_right = d.total_right;
  entry.sw_number = d.sw_number;
  // The record holds 51 positions; a wider row is cut, and the count says
  // what the record holds.
  const std::size_t used = std::min(d.freqs.size(), kCollocateFreqs);
  entry.freqs_used = static_cast<std::int32_t>(used);
  std::copy(d.freqs.begin(), d.freqs.begin() + static_cast<std::ptrdiff_t>(used), entry.freqs);
  WideString& staged = ApiState().APIRec.tempwide;
  staged = list->GetWordAsString(row, 1);
  CopyToWideArray(entry.w, sizeof entry.w / sizeof entry.w[0], kCollocateUnits, staged);
  std::memcpy(rec, &entry, sizeof entry);
}

}  // namespace
}  // namespace cv7

extern "C" CV7_API int16_t ComputeConcordance(int32_t /*unused1*/, int32_t /*unused2*/) {
  return cv7::GuardedExport("ComputeConcordance", CV7_API_FALSE,
                            [] { return cv7::ApiBool(cv7::ComputeConcordanceNow()); });
}

extern "C" CV7_API int32_t ComputeConcordanceHits(const char16_t* report_file, int32_t hits_wanted,
                                                  int32_t lines_to_show, int32_t per_search_word) {
  return cv7::GuardedExport("ComputeConcordanceHits", int32_t{0}, [&] {
    cv7::WideString name;
    if (!cv7::ApiArgName("ComputeConcordanceHits", report_file, name)) return int32_t{0};
    return cv7::ComputeConcordanceHitsNow(name, hits_wanted, lines_to_show, cv7::ApiArgBool(per_search_word));
  });
}

extern "C" CV7_API void ComputeAndSaveCollocatesForWholeWordList(int32_t* results, const char16_t* save_folder,
                                                                 const char16_t* wordlist_file) {
  if (!results) return;
  results[0] = 0;
  results[1] = 0;
  cv7::GuardedExport("ComputeAndSaveCollocatesForWholeWordList", [&] {
    cv7::WideString folder, list;
    if (!cv7::ApiArgName("ComputeAndSaveCollocatesForWholeWordList", save_folder, folder) ||
        !cv7::ApiArgName("ComputeAndSaveCollocatesForWholeWordList", wordlist_file, list))
      return;
    cv7::CollocatesForWholeWordList(folder, list, results);
  });
}

extern "C" CV7_API void ConcordanceLine(TAPIConcordEntryRec* rec, int32_t row) {
  cv7::GuardedExport("ConcordanceLine", [&] { cv7::ConcordanceLineNow(rec, row); });
}

extern "C" CV7_API const char16_t* GetConcordanceLineFilename(int32_t row) {
  return cv7::GuardedExport("GetConcordanceLineFilename", static_cast<const char16_t*>(nullptr),
                            [&] { return cv7::ConcordanceLineFilenameNow(row); });
}

extern "C" CV7_API void GetCollocateDetails(TAPICollocateEntryRec* rec, int32_t row) {
  cv7::GuardedExport("GetCollocateDetails", [&] { cv7::GetCollocateDetailsNow(rec, row); });
}

extern "C" CV7_API int16_t SaveConcordance(const char16_t* file_name, int32_t as_text) {
  return cv7::GuardedExport("SaveConcordance", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (cv7::RefusedWhileComputing("SaveConcordance") || !cv7::ApiArgName("SaveConcordance", file_name, name))
      return CV7_API_FALSE;
    cv7::TApiState& s = cv7::ApiState();
    return cv7::ApiBool(
        cv7::SaveConcordanceNow(s.concord_holder.get(), name, cv7::ApiArgBool(as_text), s.APIRec.conc_filename));
  });
}

extern "C" CV7_API char16_t* GetSavedConcordanceFilename(void) { return cv7::ApiState().APIRec.conc_filename.data(); }

extern "C" CV7_API int16_t FreeUpConc(void) {
  return cv7::GuardedExport("FreeUpConc", CV7_API_FALSE, [] {
    if (cv7::RefusedWhileComputing("FreeUpConc")) return CV7_API_FALSE;
    return cv7::ApiBool(cv7::FreeConcordHolder());
  });
}
