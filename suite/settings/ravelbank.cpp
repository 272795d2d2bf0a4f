/*
 * Keeps the suite's settings in one in-process store and lets callers read and change them through
 * free functions that hold a single mutex. The plain settings come from a table that is included
 * three times with different macros: once for the members, once for the per-tool defaults and once
 * for the getters and setters. Settings holds what SetAllDefaults resets, while Runtime holds the
 * windows, counts and user folder that it leaves alone. The default paths are worked out from the
 * user folder when a Settings is built, so the folder has to be set before the first use of the
 * store, or SetAllDefaults called after it.
 */
#include "suite/settings/ravelbank.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace cv7 {

namespace {

// Used as an open upper bound: no 32-bit count can exceed it, so a maximum set to this value
// filters nothing out.
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// These range checks stand before the array accesses below, because operator[] of std::array does
// not check its index.
bool ValidTool(int tool) { return tool >= 0 && tool < kRavelbankTools; }
bool ValidKind(int kind) { return kind >= 0 && kind < kListKinds; }
bool ValidTag(int tag) { return tag >= 0 && tag < kMenuTags; }
bool ValidStyle(int style) { return style >= 0 && style < kColourStyles; }
bool ValidHandlingKind(int kind) { return kind >= 0 && kind < kWordHandlingKinds; }
// Contexts are numbered from 1, unlike tools, kinds and tags, so the accessors subtract 1 before
// indexing.
bool ValidContext(int number) { return number >= 1 && number <= kTextSelectContexts; }

// At most max_units code units (0: no limit), never ending on half a
// surrogate pair.
WideString Cut(WideView text, std::size_t max_units) {
  if (max_units == 0 || text.size() <= max_units) return WideString(text);
  std::size_t n = max_units;
  // A high surrogate in the last kept place would lose its partner, so it is dropped too. With a
  // limit of 3, two letters followed by a surrogate pair are cut to the two letters.
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return WideString(text.substr(0, n));
}

WideString UnderFolder(const WideString& folder, WideView name) {
  // Without a folder the answer is empty rather than a bare name, which would be taken as relative
  // to the current directory.
  if (folder.empty()) return {};
  WideString out = folder;
  // The slash is added only when missing, so both "/data" and "/data/" with "text" give
  // "/data/text".
  if (out.back() != u'/') out.push_back(u'/');
  out.append(name);
  return out;
}

// Every setting the buffer holds. Run-time state (windows, open counts,
// progress block, user folder) lives in Runtime and survives SetAllDefaults.
struct Settings {
// Plain values, texts and records get their defaults right here as member initialisers. The
// per-tool arrays start zeroed and are filled by the constructor.
#define RB_BOOL(Name, Def) bool Name = Def;
#define RB_NUM(Name, Type, Def) Type Name = Def;
#define RB_TEXT(Name, Max, Def) WideString Name = Def;
#define RB_TOOL_BOOL(Name, Def) std::array<bool, kRavelbankTools> Name{};
// A type and a member, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define RB_TOOL_NUM(Name, Type, Def) std::array<Type, kRavelbankTools> Name{};
#define RB_TOOL_TEXT(Name, Max, Def) std::array<WideString, kRavelbankTools> Name{};
// NOLINTEND(bugprone-macro-parentheses)
#define RB_RECORD(Name, Type, DefFn) Type Name = DefFn();
#include "suite/settings/ravelbank_table.inc"
#undef RB_BOOL
#undef RB_NUM
#undef RB_TEXT
#undef RB_TOOL_BOOL
#undef RB_TOOL_NUM
#undef RB_TOOL_TEXT
#undef RB_RECORD

  std::array<std::array<bool, kListKinds>, kRavelbankTools> list_wanted{};
  std::array<std::array<WideString, kListKinds>, kRavelbankTools> list_file{};
  std::array<WideString, kTagFileKinds> tag_file{};
  std::array<std::array<bool, kDefaultColumnSlots>, kRavelbankTools> default_columns{};
  std::array<bool, kMenuTags> menu_checked{};
  std::array<bool, kProcedureTags> carry_out_procedure{};
  std::array<std::uint16_t, kMenuTags> menu_shortcut{};
  std::array<std::uint16_t, kMenuTags> menu_default_shortcut{};
  std::array<bool, kMenuTags> popup_in_use{};
  std::array<std::uint32_t, kPercentRanges> percent_colours{};
  std::array<std::array<TWordHandlingColourRec, kWordHandlingKinds>, kColourStyles> word_handling{};
  std::array<WideString, kTextSelectContexts> select_within{};
  std::array<WideString, kTextSelectContexts> select_at_all{};
  WideString default_text_folder;
  WideString download_media_folder;
  WideString word_list_index_filename;

  // The member initialisers have run before this body starts, so it only adds what depends on the
  // tool number or on the user folder.
  explicit Settings(const WideString& user_folder) {
    for (int tool = 0; tool < kRavelbankTools; ++tool) {
#define RB_BOOL(Name, Def)
#define RB_NUM(Name, Type, Def)
#define RB_TEXT(Name, Max, Def)
// Def is expanded inside the loop, where the variable tool is in scope, so a default in the table
// can differ from tool to tool. The macros for settings that are not per tool expand to nothing
// here.
#define RB_TOOL_BOOL(Name, Def) Name[tool] = (Def);
#define RB_TOOL_NUM(Name, Type, Def) Name[tool] = static_cast<Type>(Def);
#define RB_TOOL_TEXT(Name, Max, Def) Name[tool] = (Def);
#define RB_RECORD(Name, Type, DefFn)
#include "suite/settings/ravelbank_table.inc"
#undef RB_BOOL
#undef RB_NUM
#undef RB_TEXT
#undef RB_TOOL_BOOL
#undef RB_TOOL_NUM
#undef RB_TOOL_TEXT
#undef RB_RECORD
      // Columns start visible, which agrees with what GetDefaultColumns answers for an index out
      // of range.
      default_columns[tool].fill(true);
    }
    // Procedures are carried out until switched off, the same answer that
    // GetCarryoutProcedureTagBoolean gives for an unknown tag.
    carry_out_procedure.fill(true);
    menu_checked[80] = true;   // status bar shown
    menu_checked[81] = false;  // tool bar hidden
    // Percentage colours (0x00BBGGRR): pale grey, pale yellow, pale
    // orange, pale red.
    percent_colours = {0x00F0F0F0u, 0x00C0FFFFu, 0x0080C0FFu, 0x008080FFu};
    // With an empty user folder these three paths come out empty too. They are not recalculated
    // when the folder changes later.
    default_text_folder = UnderFolder(user_folder, u"text");
    download_media_folder = UnderFolder(user_folder, u"download");
    word_list_index_filename = UnderFolder(user_folder, u"index_file.tokens");
    // Gives the media record the same folder as download_media_folder. This has to follow the
    // assignment above, or the record would receive an empty path.
    MediaMarkers.SetMediaFolder(download_media_folder);
  }
};

// State of the running session, kept apart from Settings so that assigning a fresh Settings cannot
// lose window handles or the user folder.
struct Runtime {
  int tool = 0;
  HWND shell = 0;
  HWND progress = 0;
  std::array<HWND, kRavelbankTools> wnd{};
  std::array<std::int32_t, kRavelbankTools> tools_open{};
  tProgressParams progress_params{};
  WideString user_folder;
};

// Guards both Runtime and Settings. It is not recursive, so a function that holds it must not call
// another accessor of this store; use Rt() and St() directly instead.
std::mutex g_mutex;

// Takes no lock itself: the caller must already hold g_mutex.
Runtime& Rt() {
  static Runtime runtime;
  return runtime;
}

// Built on the first call, from the user folder known at that moment, and like Rt() it relies on
// the caller's lock. A later change of folder does not reach it until SetAllDefaults.
Settings& St() {
  static Settings settings(Rt().user_folder);
  return settings;
}

using Lock = std::lock_guard<std::mutex>;

}  // namespace

// --- default records ---------------------------------------------------------

textsett_rec32 DefaultTextSettings() {
  textsett_rec32 t;
  t.SetLocaleId(1033);
  t.SetPreference(3);
  t.SetCodePage(1252);
  t.SetDosCodePage(850);
  t.SetFontSize(10);
  t.SetFontName(u"Tahoma");
  t.SetLanguageName(u"English");
  t.SetSearchSyntaxArray({u'*', u'?', u'^', u'/', u'#', u'~'});
  t.SetNumbersIncluded(true);
  t.SetIgnoreTagsActive(true);
  // The array has 12 slots and the closing mark sits six places after its opening mark; the other
  // ten stay zero.
  std::array<char16_t, 12> tags{};
  tags[0] = u'<';
  tags[6] = u'>';
  t.SetUnwantedTagArray(tags);
  t.SetMaxTexts(kMaxInt);
  return t;
}

// The lower bounds of 1 and the upper bounds of kMaxInt let every positive count through, so at
// first only the word length, 1 to 50, narrows a list.
wordlist_settings_rec DefaultWordlistSettings() {
  wordlist_settings_rec w;
  w.SetTypeTokenBasis(1000);
  w.SetMinTexts(1);
  w.SetMaxTexts(kMaxInt);
  w.SetMaxFrequency(kMaxInt);
  w.SetCaseSensitive(false);
  w.SetMinFrequency(1);
  w.SetMinWordLength(1);
  w.SetMaxWordLength(50);
  return w;
}

// Changes the sort fields of the caller's record and nothing else. It does not touch the store, so
// it needs no lock, and the caller has to hand the record back with the setter for the change to
// count.
void SetConcSortToDefault(TConcSettingsRec32& c) {
  c.SetSortCode1(5);  // the search word
  c.SetSortCode2(6);  // R1
  c.SetSortCode3(7);  // R2
  c.SetSortCaseSensitive1(false);
  c.SetSortCaseSensitive2(false);
  c.SetSortCaseSensitive3(false);
}

TConcSettingsRec32 DefaultConcSaveRec() {
  TConcSettingsRec32 c;
  c.SetMaxLinesPerSearchWord(kMaxInt);
  c.SetCollocateHorizonLeft(5);
  c.SetCollocateHorizonRight(5);
  c.SetContextHorizonLeft(5);
  c.SetContextHorizonRight(5);
  c.SetClusterHorizonLeft(5);
  c.SetClusterHorizonRight(5);
  c.SetMinClusterFrequency(3);
  c.SetMinCollocateLength(4);
  c.SetMinCollocateFrequency(10);
  c.SetCharactersPerLine(3000);
  c.SetMinClusterLength(3);
  c.SetMaxClusterLength(5);
  c.SetMinCollocateTexts(1);
  c.SetIgnoreConcTextStats(true);
  c.SetAllowedWordGap(-1);
  // Shares the sort defaults with SetConcSortToDefault, so resetting the sort gives the same order
  // as a fresh record.
  SetConcSortToDefault(c);
  return c;
}

TWordlistIndexSettingsRec32 DefaultWordlistIndexSettings() {
  TWordlistIndexSettingsRec32 r;
  // Starts from the built-in text defaults, not from the text settings now in the store. Reading
  // those through their getter would also try to lock g_mutex again while Settings is being built.
  r.SetTextSettings(DefaultTextSettings());
  TMutual_info_settings32 a;
  a.SetVersion(7);
  a.SetStopLevel(2);
  a.SetOmitSelfPairs(true);
  a.SetOmitNumbers(true);
  a.SetLookLeftAndRight(true);
  a.SetSpan(5);
  a.SetMaxPercent(2.0f);
  // Only the MI threshold filters by default; the other scores pass.
  for (int s = 0; s < 7; ++s) a.SetThreshold(s, std::numeric_limits<float>::lowest());
  // Has to follow the loop, which sets all seven thresholds to the lowest float; the other way
  // round the 3.0 would be overwritten and MI would filter nothing either.
  a.SetThreshold(TMutual_info_settings32::kScoreMI, 3.0f);
  a.SetMinTexts(1);
  r.SetAssociation(a);
  r.SetMinClusterSize(3);
  r.SetMaxClusterSize(5);
  r.SetMinToShow(5);
  r.SetClusterMaxPercent(2.0f);
  r.SetClusterBoundaryLevel(2);
  r.SetOmitPhraseFrames(true);
  r.SetMinFrequency(5);
  return r;
}

TPlotSettingsRec DefaultPlotSettings() {
  TPlotSettingsRec p;
  p.SetIncludeContexts(true);
  p.SetUniformPlot(false);
  p.SetContextHover(true);
  p.SetMaxContexts(5000);
  p.SetContextLength(100);
  return p;
}

TDetailedConsistencySettingsRec DefaultDetailedConsistencySettings() {
  TDetailedConsistencySettingsRec d;
  d.SetMinTotal(1);
  d.SetMinTexts(1);
  return d;
}

// Each measure is a minimum and maximum pair. Apart from word length, the maxima are kMaxInt, so
// only the minima filter: a word seen 9 times fails the minimum frequency of 10.
TCollocateScriptSettingsRec DefaultCollocateScriptSettings() {
  TCollocateScriptSettingsRec c;
  c.SetMaxWordLength(100);
  c.SetMinWordLength(1);
  c.SetMaxWordFrequency(kMaxInt);
  c.SetMinWordFrequency(10);
  c.SetMaxFiles(kMaxInt);
  c.SetMinFiles(1);
  c.SetMaxListTotal(kMaxInt);
  c.SetMinListTotal(10);
  c.SetMaxCollocateTotal(kMaxInt);
  c.SetMinCollocateTotal(10);
  return c;
}

TMovingWindowSettingsRec DefaultMovingWindowSettings() {
  TMovingWindowSettingsRec m;
  m.SetWindowSize(1000);
  m.SetExcludeMostFrequent(0);
  m.SetMinFrequency(1);
  m.SetRuns(10);
  return m;
}

TRulerPlotWordCloudFeatures DefaultRulerPlotWordCloudFeatures() {
  TRulerPlotWordCloudFeatures r;
  r.SetPlotDivisions(8);
  return r;
}

CV_keywords_settings_type32 DefaultKeywordsSettings() {
  CV_keywords_settings_type32 k;
  // Taken from the default text settings so that the language is named in one place; changing it
  // there changes it here as well.
  k.SetLanguage(DefaultTextSettings().Language());
  // This is 0.0000001, one in ten million. It is an upper limit, so a smaller number is stricter,
  // while the minimum values below are stricter when larger.
  k.SetMaxPValue(1e-7f);
  k.SetMinFreq(3);
  k.SetMaxWanted(500);
  k.SetMinClusterFreq(2);
  k.SetMinLinkTypeFreq(2);
  k.SetMaxComputeLinkFreq(2000);
  k.SetMinLinkStrength(3);
  k.SetMinLinkDistance(0);
  k.SetMaxLinkDistance(5);
  k.SetUseBICForPlotKeyness(true);
  k.SetFullLemmaProcessing(true);
  k.SetVersion(7);
  k.SetMinPcTexts(5.0f);
  k.SetMinLogRatio(1.5f);
  k.SetMinBIC(2.5f);
  return k;
}

TKWDBSettingsRec DefaultKeywordsDatabaseSettings() {
  TKWDBSettingsRec d;
  d.SetMinTexts(5);
  d.SetMinAssociateTexts(3);
  d.SetMinKeyWordsPerFile(1);
  d.SetAssociationStatistic(1);
  d.SetMinAssociateStrength(3.0f);
  d.SetMinClumpMatchPercent(30);
  return d;
}

TPrinterSettingsBlock DefaultPrinterInfo() {
  TPrinterSettingsBlock p;
  p.SetMonochrome(false);
  p.SetOrientation(0);
  p.SetUnits(1);
  p.SetLeftMargin(2.54f);
  p.SetRightMargin(2.54f);
  p.SetTopMargin(2.54f);
  p.SetBottomMargin(2.54f);
  return p;
}

TCharGramSettingsRec DefaultCharGramSettings() {
  TCharGramSettingsRec c;
  c.SetOmitFewContexts(true);
  c.SetMinFreq(1);
  c.SetMaxFreq(kMaxInt);
  c.SetMinTexts(1);
  c.SetMaxTexts(kMaxInt);
  // Minimum and maximum are equal, so the default length is exactly three characters. Raise the
  // maximum along with the minimum, or the range becomes empty.
  c.SetMinCharacters(3);
  c.SetMaxCharacters(3);
  c.SetMinContextOccurrences(3);
  c.SetMaxContextWords(20);
  c.SetWordInitial(true);
  c.SetWordMedial(true);
  c.SetWordFinal(true);
  return c;
}

TConcgramSettingsRec DefaultConcgramSettings() {
  TConcgramSettingsRec c;
  c.SetShowAsTree(true);
  c.SetAlwaysByFrequency(true);
  c.SetSeparator(u'\t');
  return c;
}

// Switches on the MI measure and gives it the threshold 3.0. DefaultWordlistIndexSettings writes
// the same number separately, so a change to one does not carry over to the other.
TConcgramMutualChecksRec DefaultConcgramMutualChecks() {
  TConcgramMutualChecksRec c;
  c.SetMeasureOn(TMutual_info_settings32::kScoreMI, true);
  c.SetThreshold(TMutual_info_settings32::kScoreMI, 3.0f);
  return c;
}

// Leaves the media folder out, because it depends on the user folder, which is not known here; the
// Settings constructor fills it in.
TMediaMarkersRec DefaultMediaMarkers() {
  TMediaMarkersRec m;
  m.SetGrowShrinkBy(2.0f);
  m.SetDefaultDuration(10);
  m.SetLocationMethod(0);
  m.SetDurationMarker(u"+");
  m.SetStartPlayingMarker(u"+");
  m.SetExtension(0, u"mp3");
  m.SetExtension(1, u"wav");
  m.SetExtension(2, u"mp4");
  return m;
}

TProxySettingsRec DefaultProxySettings() { return TProxySettingsRec{}; }

TWordCloudSettingsRec DefaultWordCloudSettings() {
  TWordCloudSettingsRec w;
  w.SetShape(1);
  w.SetFrequencyColoured(true);
  w.SetBackgroundFilled(true);
  return w;
}

// --- plain settings ------------------------------------------------------------

// Name and Type are a member and a type, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
// clang-format off
#define RB_BOOL(Name, Def)                                  \
  bool Get##Name() { Lock l(g_mutex); return St().Name; }   \
  void Set##Name(bool value) { Lock l(g_mutex); St().Name = value; }
#define RB_NUM(Name, Type, Def)                             \
  Type Get##Name() { Lock l(g_mutex); return St().Name; }   \
  void Set##Name(Type value) { Lock l(g_mutex); St().Name = value; }
// Text is cut to Max code units on the way in, so a getter can return less than was set. A Max of
// 0 in the table means no limit.
#define RB_TEXT(Name, Max, Def)                                   \
  WideString Get##Name() { Lock l(g_mutex); return St().Name; }   \
  void Set##Name(WideView value) { Lock l(g_mutex); St().Name = Cut(value, Max); }
// The tool is checked on both sides: a getter answers false for an unknown tool, and a setter
// quietly does nothing.
#define RB_TOOL_BOOL(Name, Def)                                           \
  bool Get##Name(int tool) {                                              \
    Lock l(g_mutex);                                                      \
    return ValidTool(tool) && St().Name[tool];                           \
  }                                                                       \
  void Set##Name(int tool, bool value) {                                  \
    Lock l(g_mutex);                                                      \
    if (ValidTool(tool)) St().Name[tool] = value;                         \
  }
// An unknown tool reads as Type{}, which is zero for number types, so a caller cannot tell it from
// a stored zero.
#define RB_TOOL_NUM(Name, Type, Def)                                      \
  Type Get##Name(int tool) {                                              \
    Lock l(g_mutex);                                                      \
    return ValidTool(tool) ? St().Name[tool] : Type{};                    \
  }                                                                       \
  void Set##Name(int tool, Type value) {                                  \
    Lock l(g_mutex);                                                      \
    if (ValidTool(tool)) St().Name[tool] = value;                         \
  }
#define RB_TOOL_TEXT(Name, Max, Def)                                      \
  WideString Get##Name(int tool) {                                        \
    Lock l(g_mutex);                                                      \
    return ValidTool(tool) ? St().Name[tool] : WideString();              \
  }                                                                       \
  void Set##Name(int tool, WideView value) {                              \
    Lock l(g_mutex);                                                      \
    if (ValidTool(tool)) St().Name[tool] = Cut(value, Max);               \
  }
// Records go in and out whole. A caller that gets a record, changes one field and sets it again
// takes the lock twice, and a change made by another thread in between is overwritten. The
// single-field setters further down avoid this by working under one lock.
#define RB_RECORD(Name, Type, DefFn)                                      \
  void Get##Name(Type& record) { Lock l(g_mutex); record = St().Name; }   \
  void Set##Name(const Type& record) { Lock l(g_mutex); St().Name = record; }
// clang-format on
// NOLINTEND(bugprone-macro-parentheses)
#include "suite/settings/ravelbank_table.inc"
#undef RB_BOOL
#undef RB_NUM
#undef RB_TEXT
#undef RB_TOOL_BOOL
#undef RB_TOOL_NUM
#undef RB_TOOL_TEXT
#undef RB_RECORD

// --- attaching and defaults ------------------------------------------------------

bool SetupRavelbankSharing(int tool) {
  // An unknown tool is turned away before the store is touched, so a failed attach neither builds
  // the settings nor changes the current tool.
  if (!ValidTool(tool)) return false;
  Lock l(g_mutex);
  // This call also fixes the default paths if nothing has used the store yet, so the user folder
  // should be set before the first attach.
  St();  // the store exists from the first attach on
  Rt().tool = tool;
  return true;
}

int GetRavelbankTool() {
  Lock l(g_mutex);
  return Rt().tool;
}

void SetAllDefaults() {
  Lock l(g_mutex);
  // A complete new Settings is built from the present user folder and then assigned, which also
  // brings the default paths into line with a folder set since the store was made. Shortcuts, list
  // names and counters are reset with the rest.
  St() = Settings(Rt().user_folder);
}

// --- windows and progress ------------------------------------------------------

// clang-format off
HWND GetShellWnd() { Lock l(g_mutex); return Rt().shell; }
void SetShellWnd(HWND wnd) { Lock l(g_mutex); Rt().shell = wnd; }
HWND GetProgressWnd() { Lock l(g_mutex); return Rt().progress; }
void SetProgressWnd(HWND wnd) { Lock l(g_mutex); Rt().progress = wnd; }
// clang-format on

HWND GetWnd(int tool) {
  Lock l(g_mutex);
  return ValidTool(tool) ? Rt().wnd[tool] : 0;
}
void SetWnd(int tool, HWND wnd) {
  Lock l(g_mutex);
  if (ValidTool(tool)) Rt().wnd[tool] = wnd;
}
void UnSetWnd(int tool, HWND marker) {
  Lock l(g_mutex);
  // Clears the entry only while it still holds the caller's own handle. If window 7 registers and
  // window 9 then replaces it, a late call with 7 leaves 9 in place.
  if (ValidTool(tool) && Rt().wnd[tool] == marker) Rt().wnd[tool] = 0;
}
std::int32_t GetToolsOpen(int tool) {
  Lock l(g_mutex);
  return ValidTool(tool) ? Rt().tools_open[tool] : 0;
}
void SetToolsOpen(int tool, std::int32_t count) {
  Lock l(g_mutex);
  if (ValidTool(tool)) Rt().tools_open[tool] = count;
}
// clang-format off
void GetProgressParams(tProgressParams& params) { Lock l(g_mutex); params = Rt().progress_params; }
void SetProgressParams(const tProgressParams& params) { Lock l(g_mutex); Rt().progress_params = params; }

// --- folders --------------------------------------------------------------------

WideString GetUserReadWriteFolder() { Lock l(g_mutex); return Rt().user_folder; }
// Stores the folder only. Paths already derived from the old one stay as they are until
// SetAllDefaults, which also discards the user's other settings.
void SetUserReadWriteFolder(WideView folder) { Lock l(g_mutex); Rt().user_folder = WideString(folder); }
WideString GetDefaultTextFolder() { Lock l(g_mutex); return St().default_text_folder; }
void SetDefaultTextFolder(WideView folder) { Lock l(g_mutex); St().default_text_folder = WideString(folder); }
WideString GetDownloadMediaFolder() { Lock l(g_mutex); return St().download_media_folder; }
void SetDownloadMediaFolder(WideView folder) {
  Lock l(g_mutex);
  // Kept one code unit shorter than the media folder field of TMediaMarkersRec, while the text
  // folder and the index file name are stored at full length.
  St().download_media_folder = Cut(folder, TMediaMarkersRec::kMediaFolderUnits - 1);
}
WideString GetWordListIndexFilename() { Lock l(g_mutex); return St().word_list_index_filename; }
void SetWordListIndexFilename(WideView name) { Lock l(g_mutex); St().word_list_index_filename = WideString(name); }
// clang-format on

// --- lists and tag files ---------------------------------------------------------

bool GetLemmaMatchStopWanted(int tool, int kind) {
  Lock l(g_mutex);
  return ValidTool(tool) && ValidKind(kind) && St().list_wanted[tool][kind];
}
void SetLemmaMatchStopWanted(int tool, int kind, bool wanted) {
  Lock l(g_mutex);
  if (ValidTool(tool) && ValidKind(kind)) St().list_wanted[tool][kind] = wanted;
}
WideString GetLemmaMatchStopFilename(int tool, int kind) {
  Lock l(g_mutex);
  return ValidTool(tool) && ValidKind(kind) ? St().list_file[tool][kind] : WideString();
}
void SetLemmaMatchStopFilename(int tool, int kind, WideView name) {
  Lock l(g_mutex);
  if (!ValidTool(tool) || !ValidKind(kind)) return;
  St().list_file[tool][kind] = WideString(name);
  // Naming a file also switches the list on, and an empty name switches it off. To keep a name but
  // leave the list off, call SetLemmaMatchStopWanted with false after this, not before.
  St().list_wanted[tool][kind] = !name.empty();
}
WideString GetTagFileName(int kind) {
  Lock l(g_mutex);
  return kind >= 0 && kind < kTagFileKinds ? St().tag_file[kind] : WideString();
}
void SetTagFileName(int kind, WideView name) {
  Lock l(g_mutex);
  if (kind >= 0 && kind < kTagFileKinds) St().tag_file[kind] = WideString(name);
}

// --- default columns --------------------------------------------------------------

bool GetDefaultColumns(int tool, int index) {
  Lock l(g_mutex);
  // Out of range means visible, so a column beyond the stored slots is shown rather than hidden.
  // The matching setter ignores such an index.
  if (!ValidTool(tool) || index < 0 || index >= kDefaultColumnSlots) return true;
  return St().default_columns[tool][index];
}
void SetDefaultColumns(int tool, int index, bool visible) {
  Lock l(g_mutex);
  if (ValidTool(tool) && index >= 0 && index < kDefaultColumnSlots) St().default_columns[tool][index] = visible;
}

// --- procedures --------------------------------------------------------------------

bool GetCarryoutProcedureTagBoolean(int tag) {
  Lock l(g_mutex);
  // The range tests come first and short-circuit, so the array is read only with a valid tag, and
  // an unknown tag counts as to be carried out.
  return tag < 0 || tag >= kProcedureTags || St().carry_out_procedure[static_cast<std::size_t>(tag)];
}
void SetCarryoutProcedureTagBoolean(int tag, bool carry_out) {
  Lock l(g_mutex);
  if (tag >= 0 && tag < kProcedureTags) St().carry_out_procedure[static_cast<std::size_t>(tag)] = carry_out;
}

// --- menus -------------------------------------------------------------------------

bool GetMenuItemChecked(int tag) {
  Lock l(g_mutex);
  if (ValidTag(tag)) return St().menu_checked[tag];
  return false;
}
void SetMenuItemChecked(int tag, bool checked) {
  Lock l(g_mutex);
  if (ValidTag(tag)) St().menu_checked[tag] = checked;
}
// clang-format off
std::array<bool, kMenuTags> GetAllMenuCheckStates() { Lock l(g_mutex); return St().menu_checked; }
// clang-format on
std::uint16_t GetMenuShortcut(int tag, int which) {
  Lock l(g_mutex);
  if (!ValidTag(tag)) return 0;
  // Here which picks the table: 0 is the shortcut in force, 1 the default it can be put back to.
  // Any other value reads as 0 and is ignored by the setter.
  if (which == 0) return St().menu_shortcut[tag];
  if (which == 1) return St().menu_default_shortcut[tag];
  return 0;
}
void SetMenuShortcut(int tag, int which, std::uint16_t shortcut) {
  Lock l(g_mutex);
  if (!ValidTag(tag)) return;
  if (which == 0) St().menu_shortcut[tag] = shortcut;
  if (which == 1) St().menu_default_shortcut[tag] = shortcut;
}
// clang-format off
std::array<std::uint16_t, kMenuTags> GetMenuCurrentShortcuts() { Lock l(g_mutex); return St().menu_shortcut; }
// clang-format on
void SetMenuCurrentShortcutsToDefaultValues() {
  Lock l(g_mutex);
  // Copies the whole table, so a tag whose default was never set ends up with 0 and loses the
  // shortcut it had.
  St().menu_shortcut = St().menu_default_shortcut;
}
bool GetPopupMenuTagInUse(int tag) {
  Lock l(g_mutex);
  return ValidTag(tag) && St().popup_in_use[tag];
}
void SetPopupMenuTagInUse(int tag, bool in_use) {
  Lock l(g_mutex);
  if (ValidTag(tag)) St().popup_in_use[tag] = in_use;
}

// --- colours -----------------------------------------------------------------------

// clang-format off
std::array<std::uint32_t, kPercentRanges> GetPercentColourRanges() { Lock l(g_mutex); return St().percent_colours; }
// clang-format on
void SetPercentColourRanges(const std::array<std::uint32_t, kPercentRanges>& colours) {
  Lock l(g_mutex);
  St().percent_colours = colours;
}
std::uint32_t GetAPercentageColour(std::int64_t value) {
  Lock l(g_mutex);
  // The upper bounds are inclusive: 33 falls in range 0, 34 and 67 in range 1, 68 and 85 in range
  // 2, and 86 or more keeps this starting value of 3. Negative values fall in range 0.
  int range = 3;
  // clang-format off
  if (value <= 33) range = 0;
  else if (value <= 67) range = 1;
  else if (value <= 85) range = 2;
  // clang-format on
  return St().percent_colours[range];
}
void GetWordHandlingColourRecAndTypeface(int style, int kind, TWordHandlingColourRec& record) {
  Lock l(g_mutex);
  // The caller's record is overwritten even for an invalid style or kind, with a blank one, so
  // that no values from an earlier call remain in it.
  record = ValidStyle(style) && ValidHandlingKind(kind) ? St().word_handling[style][kind] : TWordHandlingColourRec{};
}
void SetWordHandlingColourRec(int style, int kind, const TWordHandlingColourRec& record) {
  Lock l(g_mutex);
  if (ValidStyle(style) && ValidHandlingKind(kind)) St().word_handling[style][kind] = record;
}
std::array<TWordHandlingColourRec, kWordHandlingKinds> GetAllWordHandlingColourRecsOfStyle(int style) {
  Lock l(g_mutex);
  if (!ValidStyle(style)) return {};
  return St().word_handling[style];
}
void SetWordHandlingColour(int style, int kind, int index, std::uint32_t colour) {
  Lock l(g_mutex);
  // A record has four colours, index 0 to 3. They are changed in place under one lock, which
  // leaves the typefaces and the other colours as they were.
  if (ValidStyle(style) && ValidHandlingKind(kind) && index >= 0 && index < 4)
    St().word_handling[style][kind].SetColour(index, colour);
}
void SetWordHandlingTypeface(int style, int kind, std::uint8_t first, std::uint8_t second) {
  Lock l(g_mutex);
  if (!ValidStyle(style) || !ValidHandlingKind(kind)) return;
  // Both typefaces change under the same lock, so a reader never sees the new first one with the
  // old second one.
  St().word_handling[style][kind].SetTypeface(0, first);
  St().word_handling[style][kind].SetTypeface(1, second);
}

// --- selecting parts of texts -----------------------------------------------------------

bool GetTextSelectWithinContext(int number, WideString& context) {
  Lock l(g_mutex);
  if (!ValidContext(number)) {
    // The text is cleared as well as answering false, so a caller that ignores the result does not
    // go on with an old context.
    context.clear();
    return false;
  }
  context = St().select_within[number - 1];
  return true;
}
void SetTextSelectWithinContext(int number, WideView context) {
  Lock l(g_mutex);
  if (ValidContext(number)) St().select_within[number - 1] = WideString(context);
}
WideString GetTextSelectAtAllString(int number) {
  Lock l(g_mutex);
  // Number 1 is slot 0. An invalid number gives the same empty text as a context that was never
  // set; only GetTextSelectWithinContext tells the two apart.
  return ValidContext(number) ? St().select_at_all[number - 1] : WideString();
}
void SetTextSelectAtAllString(int number, WideView text) {
  Lock l(g_mutex);
  if (ValidContext(number)) St().select_at_all[number - 1] = WideString(text);
}

// --- fields of the text settings ------------------------------------------------------

// clang-format off
void SetTextSettingsNumbersIncluded(bool value) { Lock l(g_mutex); St().TextSettings.SetNumbersIncluded(value); }
void SetTextSettingsMaxTexts(std::int32_t value) { Lock l(g_mutex); St().TextSettings.SetMaxTexts(value); }
void SetTextSettingsRequirePrecomposedCharacters(bool value) {
  Lock l(g_mutex);
  St().TextSettings.SetRequirePrecomposed(value);
}
// Reads the IgnoreTagsActive flag of the text settings, so a change made through the whole record
// shows here too, and the setter below changes that record.
bool GetClearingDefaultMarkup() { Lock l(g_mutex); return St().TextSettings.IgnoreTagsActive(); }
void SetClearingDefaultMarkup(bool value) { Lock l(g_mutex); St().TextSettings.SetIgnoreTagsActive(value); }
std::array<char16_t, 12> GetIgnoreTags() { Lock l(g_mutex); return St().TextSettings.UnwantedTagArray(); }
void SetIgnoreTags(const std::array<char16_t, 12>& tags) { Lock l(g_mutex); St().TextSettings.SetUnwantedTagArray(tags); }
std::uint8_t GetTagTreatment() { Lock l(g_mutex); return St().TextSettings.TagTreatment(); }
void SetTagTreatment(std::uint8_t treatment) { Lock l(g_mutex); St().TextSettings.SetTagTreatment(treatment); }
// clang-format on

namespace {
bool IsAutoText(WideView text) {
  // The whole text must be the four letters: "Auto" and "AUTO" match, while "auto " with a space
  // does not and is stored as an ordinary marker.
  if (text.size() != 4) return false;
  const char16_t* word = u"auto";
  for (std::size_t i = 0; i < 4; ++i) {
    char16_t c = text[i];
    // Folds A to Z by hand, so the result does not depend on the locale.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != word[i]) return false;
  }
  return true;
}
}  // namespace

void SetStandardTextMarkers(int marker, WideView text) {
  Lock l(g_mutex);
  if (marker < textsett_rec32::kFirstMarker || marker > textsett_rec32::kLastMarker) return;
  textsett_rec32& t = St().TextSettings;
  // A marker is either automatic or has a text. Each branch sets both fields, so neither an old
  // text nor an old automatic flag survives the change.
  if (IsAutoText(text)) {
    t.SetMarkerAuto(marker, true);
    t.SetMarkerText(marker, u"");
  } else {
    t.SetMarkerAuto(marker, false);
    t.SetMarkerText(marker, text);
  }
}
// clang-format off
WideString GetStandardTextMarker(int marker) { Lock l(g_mutex); return St().TextSettings.MarkerText(marker); }
bool GetStandardTextMarkerAuto(int marker) { Lock l(g_mutex); return St().TextSettings.MarkerAuto(marker); }
// clang-format on
void SetTextSettingsStandardMarkers(textsett_rec32& record) {
  Lock l(g_mutex);
  // Copies from the store into the caller's record, not the other way, and touches only the
  // markers; the store is left unchanged.
  const textsett_rec32& t = St().TextSettings;
  // The last marker is included, as in the range check of SetStandardTextMarkers.
  for (int m = textsett_rec32::kFirstMarker; m <= textsett_rec32::kLastMarker; ++m) {
    record.SetMarkerAuto(m, t.MarkerAuto(m));
    record.SetMarkerText(m, t.MarkerText(m));
  }
}

// --- fields of the concordance settings ---------------------------------------------------

// clang-format off
void SetConcSaveRecSkipPunctuation(bool value) { Lock l(g_mutex); St().ConcSaveRec.SetSkipPunctuation(value); }
void SetConcSaveRecEntriesWantedPerSw(std::int32_t value) {
  Lock l(g_mutex);
  St().ConcSaveRec.SetMaxLinesPerSearchWord(value);
}
void SetConcSaveRecIgnoreConcTextStats(bool value) { Lock l(g_mutex); St().ConcSaveRec.SetIgnoreConcTextStats(value); }
void SetConcSaveRecDisplayOptions(std::uint8_t options) { Lock l(g_mutex); St().ConcSaveRec.SetDisplayOptions(options); }
void SetConcSaveRecHideOptions(std::uint8_t options) { Lock l(g_mutex); St().ConcSaveRec.SetHideOptions(options); }
// clang-format on

// --- counters ----------------------------------------------------------------------------

void IncTimesEndOfTextHeaderCut() {
  Lock l(g_mutex);
  // Stops at 2147483647 instead of adding 1, because overflow of a signed integer is undefined.
  // The counter is part of Settings, so SetAllDefaults resets it.
  if (St().TimesEndOfTextHeaderCut < kMaxInt) ++St().TimesEndOfTextHeaderCut;
}

}  // namespace cv7
