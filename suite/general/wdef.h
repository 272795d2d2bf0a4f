// The suite's shared definitions: process-wide flags, timing, byte
// divisions, the folder placeholders and small helpers.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/my_types.h"

namespace cv7 {

// A diagnostic hook called where something unexpected but harmless was
// seen. It does nothing and returns.
void Yikes();

// --- message dialogs -----------------------------------------------------
// A Help button's click handler; it receives the dialog form as sender.
using THelpEvent = std::function<void(HWND sender)>;
// Set by the message functions when their dialog closed itself on time-out.
extern bool Global_TimedOut;
// The help handler the message functions wire to their Help button.
extern THelpEvent Global_HelpProc;
// The help context of the message being shown, for the help handler.
extern std::int32_t Global_MessageHelpCtx;
// Set while a self-closing message is showing, so that two of them do not
// overlap.
extern std::atomic<bool> Global_ErrorMessageBusy;
// Bounded wait: while Global_ErrorMessageBusy is set, runs the yield hook
// (MyYieldProcess) and sleeps briefly, for at most `seconds` seconds.
// Answers true when the flag is clear (at once when it was never set).
bool WaitedFor(int seconds);

// --- process-wide state ---------------------------------------------------
// The library's own-window marker (0 when the caller registered no window).
extern HWND global_own_HWnd;
// Loaded flags by list kind: 0 lemma, 1 match, 2 stop, 3 relation words.
extern std::array<bool, 4> Global_stopLemmaMatchLoaded;
// When Global_run_without_error_messages is set, a failure stores its
// message here instead of showing a dialog.
extern WideString Global_FailureMessage;
extern bool Global_run_without_error_messages;
// Results are not shown while this is set (a computation is filling them).
extern bool Global_Busy_Dont_Show_Data;
// The batch mode of the running computation (0 none).
extern Byte Global_batch_mode;
// The user's read/write folder (customised headings and the like).
extern WideString Global_user_ReadWrite_folder;

// --- timing -------------------------------------------------------------
// Milliseconds each list type's last computation took.
extern std::array<std::int64_t, kListTypeCount> Global_process_times;
void ClearProcessTimes();
// Starts the shared stopwatch.
void StartTiming();
// Milliseconds since StartTiming (0 when it was never started).
std::int64_t ElapsedTime();
// The stopwatch's clock: milliseconds of a monotonic clock (by default the
// steady clock). Installing null restores the default; the previous clock
// is answered. Tests install their own.
using TTimingClock = std::int64_t (*)();
TTimingClock SetTimingClock(TTimingClock clock);
// Global_process_times[list_type] := ElapsedTime(); ignored out of range.
void TakeProcessTime(int list_type);

// --- progress ---------------------------------------------------------------
// Per list type, the number of entries from which reading a list re-centres
// the progress display on the caller's main window: below it a list reads
// too quickly for the display to matter. A host may change the values.
extern std::array<std::int32_t, kListTypeCount> progress_show_in_Shell_thresholds;
// The values at load time: kProgressShowInShellThreshold entries, and
// kHeavyListProgressThreshold for lists whose entries each carry much
// (concordance lines, their plots and timelines, collocates with a count
// per position, detailed consistency with a count per text).
inline constexpr std::int32_t kProgressShowInShellThreshold = 10000;
inline constexpr std::int32_t kHeavyListProgressThreshold = 2000;
std::array<std::int32_t, kListTypeCount> DefaultProgressShowInShellThresholds();

// --- byte divisions -------------------------------------------------------
// The ends (exclusive) of divisions equal parts of total_bytes: element i is
// floor(total_bytes * (i + 1) / divisions). Empty when divisions < 1 or
// total_bytes < 0.
std::vector<std::int64_t> ComputedByteDivisions(int divisions, std::int64_t total_bytes);
// The division a byte position falls in: the first i with position <
// boundaries[i]. Negative when there is none (a negative position, one at or
// past the last boundary, or no boundaries).
int CorrectDivision(std::span<const std::int64_t> boundaries, std::int64_t position);

// --- small helpers ---------------------------------------------------------
// Appends item to text, with separator in between unless text is empty.
void AddToListWithSeparatorIfNeeded(WideString& text, WideView item, WideView separator);
Single IntToSingle(std::int64_t value);

// --- folder placeholders ----------------------------------------------------
// Stored file names keep the user's folder and the program folder as
// placeholders, so that settings and lists survive a move of either.
inline constexpr std::u16string_view user_dir_const = u"%userfolder%";
inline constexpr std::u16string_view app_dir_const = u"%appfolder%";

// expand true: the placeholder at the start of name becomes user_folder.
// expand false: a name inside user_folder (or the folder itself) gets the
// placeholder in its place. Names that do not match are returned unchanged.
// A trailing '/' of user_folder is ignored.
WideString ConvertedUserFolderInFilename(WideView name, WideView user_folder, bool expand);

// The program folder used by ConvertedAppFolderInFilename.
void SetAppFolder(WideView folder);
WideString GetAppFolder();
// to_placeholder true: the program folder in name becomes app_dir_const;
// false: the placeholder is expanded to the program folder.
WideString ConvertedAppFolderInFilename(WideView name, bool to_placeholder);

// --- concordance positions ----------------------------------------------------
// Word positions around a concordance hit: 50 is the node, 49, 48 ... L1,
// L2 ..., 51, 52 ... R1, R2 ...; a line keeps 102 slots (0..101).
inline constexpr int kNodePosition = 50;
inline constexpr int kMaxHorizon = 50;
inline constexpr int kPositionSlots = 102;

// The leftmost and rightmost position of a horizon.
struct TColloc_span {
  Byte left = kNodePosition;
  Byte right = kNodePosition;
};
// Positions 50 - left and 50 + right of horizons of left and right words;
// each horizon is clamped to 0..50, so the span never leaves the slots.
TColloc_span CollocSpan(std::int32_t left_horizon, std::int32_t right_horizon);
// The position a sort code of 0..10 sorts on (L5 .. centre .. R5: 45..55);
// -1 for any other code.
int SortSpanFromSort(int sort_code);

}  // namespace cv7
