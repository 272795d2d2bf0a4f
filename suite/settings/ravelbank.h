// The suite's settings buffer: one process-wide store of every setting.
//
// Engines read settings only through the getters below; the general
// settings file reader and the controller write them through the setters.
// Record-valued settings are copied whole into the caller's record and
// stored back whole. The store lives in this shared library, so it exists
// once per process; every call takes one mutex, so callers on any thread see
// whole values. Settings are not shared between processes: each process
// starts from the defaults and fills the buffer by reading the settings file.
//
// Tool numbers run 0..23 (0 word list, 1 concordance, 2 key words,
// 3 character n-grams, 4 the controller, ...). A getter asked about a tool,
// list kind, menu tag or other index outside its range answers the default;
// a setter given one does nothing.
//
// The plain settings (truth values, numbers, texts, per-tool values and
// whole records) are declared from the table in ravelbank_table.inc; the
// settings with more structure follow below.
#pragma once

#include <array>
#include <cstdint>

#include "platform/base_types.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

constexpr int kRavelbankTools = 24;     // tool numbers 0..23
constexpr int kListKinds = 4;           // 0 lemma, 1 match, 2 stop, 3 relation-word list
constexpr int kMenuTags = 225;          // menu tags 0..224
constexpr int kDefaultColumnSlots = 21; // heading indexes 0..20 (2..20 are used)
constexpr int kColourStyles = 13;       // office colour styles 0..12
constexpr int kWordHandlingKinds = 21;  // word-handling kinds 0..20
constexpr int kTextSelectContexts = 28; // select-within contexts 1..28
constexpr int kPercentRanges = 4;       // 0-33, 34-67, 68-85, 86-100
constexpr int kTagFileKinds = 3;        // 0 tag file, 1 tags to exclude, 2 tags to translate
constexpr int kProcedureTags = 100;     // procedure flags 0..99
// Procedure flags in use: 58 the concordance timeline.
constexpr int kProcedureTimelines = 58;

// --- plain settings, from the table --------------------------------------
#define RB_BOOL(Name, Def) bool Get##Name(); void Set##Name(bool value);
#define RB_NUM(Name, Type, Def) Type Get##Name(); void Set##Name(Type value);
#define RB_TEXT(Name, Max, Def) WideString Get##Name(); void Set##Name(WideView value);
#define RB_TOOL_BOOL(Name, Def) bool Get##Name(int tool); void Set##Name(int tool, bool value);
#define RB_TOOL_NUM(Name, Type, Def) Type Get##Name(int tool); void Set##Name(int tool, Type value);
#define RB_TOOL_TEXT(Name, Max, Def) WideString Get##Name(int tool); void Set##Name(int tool, WideView value);
// NOLINTNEXTLINE(bugprone-macro-parentheses): a type, which parentheses would break
#define RB_RECORD(Name, Type, DefFn) void Get##Name(Type& record); void Set##Name(const Type& record); Type DefFn();
#include "suite/settings/ravelbank_table.inc"
#undef RB_BOOL
#undef RB_NUM
#undef RB_TEXT
#undef RB_TOOL_BOOL
#undef RB_TOOL_NUM
#undef RB_TOOL_TEXT
#undef RB_RECORD

// --- attaching and defaults ----------------------------------------------
// Attaches the calling tool to the buffer (once at load). Answers true; a
// tool number outside 0..23 answers false and changes nothing.
bool SetupRavelbankSharing(int tool);
// The tool that attached last, 0 before any did.
int GetRavelbankTool();
// Puts every setting back to its default. The user's read/write folder,
// the registered windows, the open-window counts and the progress block are
// run-time state, not settings, and stay as they are; folder defaults that
// lie under the user's read/write folder are built from it.
void SetAllDefaults();

// --- windows and progress ------------------------------------------------
HWND GetShellWnd();
void SetShellWnd(HWND wnd);
HWND GetProgressWnd();
void SetProgressWnd(HWND wnd);
// The main window of each tool; UnSetWnd clears it when it is still the
// given marker (a later registration by another window is kept).
HWND GetWnd(int tool);
void SetWnd(int tool, HWND wnd);
void UnSetWnd(int tool, HWND marker);
std::int32_t GetToolsOpen(int tool);
void SetToolsOpen(int tool, std::int32_t count);
void GetProgressParams(tProgressParams& params);
void SetProgressParams(const tProgressParams& params);

// --- folders --------------------------------------------------------------
WideString GetUserReadWriteFolder();
void SetUserReadWriteFolder(WideView folder);
WideString GetDefaultTextFolder();
void SetDefaultTextFolder(WideView folder);
WideString GetDownloadMediaFolder();
void SetDownloadMediaFolder(WideView folder);
WideString GetWordListIndexFilename();
void SetWordListIndexFilename(WideView name);

// --- lists and tag files -----------------------------------------------------
// Per tool and list kind 0..3. Setting a non-empty file name also marks the
// list wanted; an empty name marks it unwanted.
bool GetLemmaMatchStopWanted(int tool, int kind);
void SetLemmaMatchStopWanted(int tool, int kind, bool wanted);
WideString GetLemmaMatchStopFilename(int tool, int kind);
void SetLemmaMatchStopFilename(int tool, int kind, WideView name);
// Tag files: 0 the tag file, 1 tags to exclude, 2 tags to translate.
WideString GetTagFileName(int kind);
void SetTagFileName(int kind, WideView name);

// --- default columns ------------------------------------------------------
bool GetDefaultColumns(int tool, int index);  // default true
void SetDefaultColumns(int tool, int index, bool visible);

// --- menus -----------------------------------------------------------------
bool GetMenuItemChecked(int tag);
void SetMenuItemChecked(int tag, bool checked);
std::array<bool, kMenuTags> GetAllMenuCheckStates();
// which: 0 the current shortcut, 1 the default one.
std::uint16_t GetMenuShortcut(int tag, int which);
void SetMenuShortcut(int tag, int which, std::uint16_t shortcut);
std::array<std::uint16_t, kMenuTags> GetMenuCurrentShortcuts();
void SetMenuCurrentShortcutsToDefaultValues();
bool GetPopupMenuTagInUse(int tag);
void SetPopupMenuTagInUse(int tag, bool in_use);

// --- procedures ----------------------------------------------------------------
// Whether a procedure an engine may skip is carried out (flags 0..99, each
// on by default; kProcedureTimelines says whether a concordance computes
// its timeline). Outside the range: on, and setting does nothing.
bool GetCarryoutProcedureTagBoolean(int tag);
void SetCarryoutProcedureTagBoolean(int tag, bool carry_out);

// --- colours ---------------------------------------------------------------
std::array<std::uint32_t, kPercentRanges> GetPercentColourRanges();
void SetPercentColourRanges(const std::array<std::uint32_t, kPercentRanges>& colours);
// The colour of a rounded percentage: 0..33, 34..67, 68..85, 86..100;
// values below 0 take the first range and values above 100 the last.
std::uint32_t GetAPercentageColour(std::int64_t value);
void GetWordHandlingColourRecAndTypeface(int style, int kind, TWordHandlingColourRec& record);
void SetWordHandlingColourRec(int style, int kind, const TWordHandlingColourRec& record);
std::array<TWordHandlingColourRec, kWordHandlingKinds> GetAllWordHandlingColourRecsOfStyle(int style);
void SetWordHandlingColour(int style, int kind, int index, std::uint32_t colour);
void SetWordHandlingTypeface(int style, int kind, std::uint8_t first, std::uint8_t second);

// --- selecting parts of texts -------------------------------------------------
// Contexts 1..28; a number outside answers false and an empty text.
bool GetTextSelectWithinContext(int number, WideString& context);
void SetTextSelectWithinContext(int number, WideView context);
WideString GetTextSelectAtAllString(int number);
void SetTextSelectAtAllString(int number, WideView text);

// --- fields of the text settings -------------------------------------------
void SetTextSettingsNumbersIncluded(bool value);
void SetTextSettingsMaxTexts(std::int32_t value);
void SetTextSettingsRequirePrecomposedCharacters(bool value);
// Tags to ignore active ("tags to ignore activated").
bool GetClearingDefaultMarkup();
void SetClearingDefaultMarkup(bool value);
// The 12 tag characters: 6 starters then their 6 enders.
std::array<char16_t, 12> GetIgnoreTags();
void SetIgnoreTags(const std::array<char16_t, 12>& tags);
std::uint8_t GetTagTreatment();
void SetTagTreatment(std::uint8_t treatment);
// Text markers 14..21. The text "auto" (any letter case) marks the marker
// automatic and empties its text; any other text is kept (at most 100
// characters) and clears the automatic flag.
void SetStandardTextMarkers(int marker, WideView text);
WideString GetStandardTextMarker(int marker);
bool GetStandardTextMarkerAuto(int marker);
// Copies the buffer's eight text markers (texts and automatic flags) into
// the caller's text settings.
void SetTextSettingsStandardMarkers(textsett_rec32& record);

// --- fields of the concordance settings ----------------------------------------
void SetConcSaveRecSkipPunctuation(bool value);
void SetConcSaveRecEntriesWantedPerSw(std::int32_t value);
void SetConcSaveRecIgnoreConcTextStats(bool value);
void SetConcSaveRecDisplayOptions(std::uint8_t options);
void SetConcSaveRecHideOptions(std::uint8_t options);
// The default sort: node, then R1, then R2, case-insensitive.
void SetConcSortToDefault(TConcSettingsRec32& record);

// --- counters --------------------------------------------------------------
void IncTimesEndOfTextHeaderCut();

}  // namespace cv7
