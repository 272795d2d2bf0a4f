/*
 * cv7_api.h - the C interface of the corpus-analysis library
 * (libCV7_General_API_DLL.so).
 *
 * Plain C (C11 or later) and C++; usable from Python ctypes. Every function
 * declared here is exported by the library.
 *
 * Conventions
 * - Truth values leave the library as int16_t: -1 true, 0 false. A truth
 *   value passed in an int32_t is tested on its low 16 bits (non-zero is
 *   true); a tool number or other byte passed in an int32_t is taken as its
 *   low byte.
 * - Text is UTF-16 (char16_t), NUL-terminated. Text passed in is copied at
 *   once; a null pointer reads as the empty string. Text handed out points
 *   into the library's one result record: it stays valid while the library
 *   is loaded and keeps its contents until the next call that fills the same
 *   field. Never free it.
 * - A callback is passed as two arguments: the function, then a data pointer
 *   that the library hands back to it unchanged.
 * - Records the caller lays out (the row records below) are filled byte for
 *   byte; their sizes and offsets are fixed (checked below), little-endian.
 * - No exception or other failure ever crosses a function of this interface:
 *   a failure answers false, 0 or a null pointer and is written, with its
 *   reason, to the program log when logging is on (see "The program log").
 * - The library keeps one working state per process and has no lock: call it
 *   from one thread at a time. Only StopProcessing may be called from any
 *   thread while a computation runs. From inside a callback of a running
 *   computation, StopProcessing acts, reading calls (counts, rows, names)
 *   answer as usual, and every call that would free or change what the
 *   computation uses is refused until it returns: the FreeUp... functions,
 *   FreeFilesToProcess, AddAFileToProcess, AddAllFiles, SetCurrentTool,
 *   the compute and save functions and ReadSettingsAndSetupWindowMessaging
 *   answer false (or do nothing), and the refusal is logged.
 * - Every file or folder name passed in must be absolute (begin with '/'):
 *   a relative name is never resolved against the working folder but
 *   refused - the function answers false, 0 or does nothing - and the
 *   refusal is logged ("<function>: <name> is not an absolute name:
 *   refused"). A null or empty name is judged by each function as it says.
 * - Names handed out: a chosen text's name is cut to CV7_API_MAX_FILENAME
 *   units; the name of a file the library wrote or read is handed out whole
 *   (at most CV7_API_MAX_SAVED_FILENAME units): it names the file on disk.
 * - No function writes over a chosen text (of any tool): a save or report
 *   whose file - the name finally written, after ".txt" replaces an
 *   extension or a default extension is added - is one of them is refused
 *   (false, nothing written, the reason logged). Names are compared as
 *   canonical absolute paths (symbolic links and ".." resolved) and, for a
 *   file that exists, as the same file (a hard link counts); a text inside
 *   a zip archive stands for the archive.
 * - The library may be left loaded, with results not freed, when the process
 *   ends: its unload drops the callbacks first and never calls back into
 *   the caller (whose code may be gone by then). A computation still running
 *   on another thread of the caller's is asked to stop and waited for (up
 *   to 2 s; up to 30 s when the process is ending) before anything is
 *   freed; one that outlasts the wait keeps what it uses to the process's
 *   end. A compute call made once the unload has begun answers false.
 *
 * Calling order
 *   ReadSettingsAndSetupWindowMessaging once; SetCurrentTool; optionally the
 *   progress callbacks; AddAFileToProcess / AddAllFiles; (concordances: the
 *   search words); a compute call; read counts and rows; save and fetch the
 *   saved file names; free (FreeUp..., FreeFilesToProcess).
 *
 * Tools are numbered 0..21 (0 word list, 1 concordance, 2 key words, ...).
 * The chosen-text calls refuse any other current tool: false, 0 or null,
 * and nothing is created.
 *
 * The program log
 *   A UTF-8 text file the library appends lines to while logging is on: each
 *   failure answered as false with where and why, the texts that could not
 *   be read, and the engines' notes on each text. Logging is off unless the
 *   general settings file (read by ReadSettingsAndSetupWindowMessaging:
 *   cv7controller.ini in the settings folder, the folder corvan7 in the
 *   user's documents folder - $HOME/Documents, or $HOME without one -
 *   unless a settings-folder pointer names another) switches it on:
 *       [GENERAL]
 *       logging=1
 *       log file=/path/of/the/log.txt
 *   Without "log file" the log is cv7_log.txt in the folder of the settings
 *   file ("%userfolder%" in a name stands for that folder). The log is
 *   written only as a regular file of its own (never through a symbolic
 *   link) and only as a file the library made: a new log, readable by its
 *   user only, begins with the line "CV7 program log (made by the
 *   corpus-analysis library, ...)", and an existing file is appended to only
 *   when it is the user's own and begins with that line (any other file is
 *   left alone and nothing is logged). Control characters in an entry (a
 *   text's name, say) are written as "\xNN" or "\uNNNN".
 *   GetProgramLogFilename gives its name while logging is on.
 */
#ifndef CV7_API_H
#define CV7_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CV7_API __attribute__((visibility("default")))
#else
#define CV7_API
#endif

#ifdef __cplusplus
#define CV7_API_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define CV7_API_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* Truth values as they leave the library. */
#define CV7_API_TRUE ((int16_t)-1)
#define CV7_API_FALSE ((int16_t)0)

/* Longest name of a chosen text handed out by GetAFileToProcess (longer
 * names are cut to this many units). */
#define CV7_API_MAX_FILENAME 260
/* Longest name of a file the library wrote or read handed out (the
 * GetSaved...Filename functions, GetReferenceCorpusFilename): such a name is
 * never cut, since a name the system can open has at most PATH_MAX - 1 =
 * 4095 bytes, and so at most 4095 UTF-16 units. */
#define CV7_API_MAX_SAVED_FILENAME 4095

/* ------------------------------------------------------------------------ */
/* Callbacks                                                                 */
/* ------------------------------------------------------------------------ */

/* Lets the host handle its events during long work: called as each text
 * starts (and each file AddAllFiles adds) and otherwise at most about every
 * 10 ms of work, never once per word. It may call StopProcessing: the run
 * then ends within the part of the text being read, answering false. */
typedef void (*TYieldProcessProc)(void *data);

/* Progress as "n out of out_of" with a message (msg points to at most 101
 * UTF-16 units, NUL-terminated; valid only during the call). Word lists,
 * key words and concordances (ComputeConcordance) call it as text n of
 * out_of (a chosen text, or a study word list) starts to be read, with the
 * text's name without its folder. */
typedef void (*TShowProgressNOutOfandMessageProc)(void *data, int32_t n, int32_t out_of,
                                                  const char16_t *msg);

/* Progress as a percentage (0..100) with a flag. Word lists, key words and
 * concordances call it with (share of the texts done, true) as each text
 * starts, and with (100, true) when the run has finished. */
typedef void (*TProgressBarPositionProc)(void *data, int32_t percent, uint8_t flag);

/* ------------------------------------------------------------------------ */
/* Records                                                                   */
/* ------------------------------------------------------------------------ */

/* One sort position of a concordance line (12 bytes). */
typedef struct TAPISortInfoRec {
  int32_t start_position;
  int32_t length;
  int32_t barrier; /* the collocate barrier kind */
} TAPISortInfoRec;

/* The five-entry search statistics of a concordance line (60 bytes). */
typedef struct TAPISearchStatsRec {
  int32_t number[5];
  int32_t position[5];
  int32_t out_of[5];
} TAPISearchStatsRec;

/* Index of the association values of a collocate. */
typedef enum TAPIRelationshipStats {
  MI_Dice = 0,
  MI_MI = 1,
  MI_MI3 = 2,
  MI_Z = 3,
  MI_log_likelihood = 4,
  MI_T_Score = 5,
  MI_Log_Ratio = 6
} TAPIRelationshipStats;

#define CV7_API_RELATIONS 7
typedef float TAPIArrayOfRelations[CV7_API_RELATIONS];

/* One collocate row (460 bytes). */
typedef struct TAPICollocateEntryRec {
  TAPIArrayOfRelations association_values; /*   0 by TAPIRelationshipStats */
  int32_t most_frequent;                   /*  28 */
  int32_t total;                           /*  32 */
  int32_t total_left;                      /*  36 left of the search word */
  int32_t total_right;                     /*  40 right of it */
  int32_t freqs_used;                      /*  44 valid entries of freqs */
  int32_t freqs[51];                       /*  48 by position; unused are 0 */
  char16_t w[101];                         /* 252 the collocate, <= 99 units */
  uint16_t padding_454;                    /* 454 zero */
  int32_t sw_number;                       /* 456 its search word */
} TAPICollocateEntryRec;

/* One concordance line (20248 bytes). */
typedef struct TAPIConcordEntryRec {
  int32_t hit_characters;             /*     0 length of the hit */
  int32_t byte_position;              /*     4 of the hit in its text */
  int32_t word_num;                   /*     8 of the hit in its text */
  int32_t midpoint;                   /*    12 of the hit in the line */
  int32_t left_tag_distance;          /*    16 always 0 */
  int32_t filename_num_original;      /*    20 its text, 1.. among texts with lines */
  int32_t sw_number;                  /*    24 its search word */
  int32_t tag_context_sortpos;        /*    28 */
  int32_t percent_of_file;            /*    32 position in its text, rounded */
  int16_t has_percent;                /*    36 -1 when the percent is known */
  uint16_t padding_38;                /*    38 zero */
  TAPISortInfoRec sort_positions[12]; /*    40 entries 0..10 used, 11 zero */
  TAPISearchStatsRec extras;          /*   184 */
  char16_t conc_line[10001];          /*   244 the line, <= 10000 units */
  uint16_t padding_20246;             /* 20246 zero */
} TAPIConcordEntryRec;

/* One word-list row (412 bytes). */
typedef struct TAPIWordlistEntryRec {
  int32_t number_of_texts; /*   0 texts the word occurs in */
  int32_t frequency;       /*   4 */
  char16_t word[202];      /*   8 the word, <= 199 units */
} TAPIWordlistEntryRec;

/* One key-word row (424 bytes). */
typedef struct TAPIKeywordEntryRec {
  int32_t frequency;           /*   0 in the study list */
  int32_t reference_frequency; /*   4 in the reference corpus */
  double keyness;              /*   8 */
  char16_t word[204];          /*  16 the key word, <= 199 units */
} TAPIKeywordEntryRec;

CV7_API_STATIC_ASSERT(sizeof(char16_t) == 2, "UTF-16 code units");
CV7_API_STATIC_ASSERT(sizeof(TAPISortInfoRec) == 12, "TAPISortInfoRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPISortInfoRec, barrier) == 8, "TAPISortInfoRec.barrier");
CV7_API_STATIC_ASSERT(sizeof(TAPISearchStatsRec) == 60, "TAPISearchStatsRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPISearchStatsRec, position) == 20, "TAPISearchStatsRec.position");
CV7_API_STATIC_ASSERT(offsetof(TAPISearchStatsRec, out_of) == 40, "TAPISearchStatsRec.out_of");
CV7_API_STATIC_ASSERT(sizeof(TAPIArrayOfRelations) == 28, "TAPIArrayOfRelations size");

CV7_API_STATIC_ASSERT(sizeof(TAPICollocateEntryRec) == 460, "TAPICollocateEntryRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, most_frequent) == 28, "most_frequent");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, total) == 32, "total");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, total_left) == 36, "total_left");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, total_right) == 40, "total_right");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, freqs_used) == 44, "freqs_used");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, freqs) == 48, "freqs");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, w) == 252, "w");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, padding_454) == 454, "padding_454");
CV7_API_STATIC_ASSERT(offsetof(TAPICollocateEntryRec, sw_number) == 456, "sw_number");

CV7_API_STATIC_ASSERT(sizeof(TAPIConcordEntryRec) == 20248, "TAPIConcordEntryRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, byte_position) == 4, "byte_position");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, word_num) == 8, "word_num");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, midpoint) == 12, "midpoint");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, left_tag_distance) == 16, "left_tag_distance");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, filename_num_original) == 20, "filename_num_original");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, sw_number) == 24, "sw_number");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, tag_context_sortpos) == 28, "tag_context_sortpos");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, percent_of_file) == 32, "percent_of_file");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, has_percent) == 36, "has_percent");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, padding_38) == 38, "padding_38");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, sort_positions) == 40, "sort_positions");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, extras) == 184, "extras");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, conc_line) == 244, "conc_line");
CV7_API_STATIC_ASSERT(offsetof(TAPIConcordEntryRec, padding_20246) == 20246, "padding_20246");

CV7_API_STATIC_ASSERT(sizeof(TAPIWordlistEntryRec) == 412, "TAPIWordlistEntryRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPIWordlistEntryRec, frequency) == 4, "frequency");
CV7_API_STATIC_ASSERT(offsetof(TAPIWordlistEntryRec, word) == 8, "word");

CV7_API_STATIC_ASSERT(sizeof(TAPIKeywordEntryRec) == 424, "TAPIKeywordEntryRec size");
CV7_API_STATIC_ASSERT(offsetof(TAPIKeywordEntryRec, reference_frequency) == 4, "reference_frequency");
CV7_API_STATIC_ASSERT(offsetof(TAPIKeywordEntryRec, keyness) == 8, "keyness");
CV7_API_STATIC_ASSERT(offsetof(TAPIKeywordEntryRec, word) == 16, "word");

/* ------------------------------------------------------------------------ */
/* Set-up                                                                    */
/* ------------------------------------------------------------------------ */

/* Registers the controller window (0: none) and the yield callback (as
 * SetProcessMessages does) and reads the suite's general settings file from
 * the settings folder into the settings buffer. A missing settings file is
 * reported (headless: logged) and nothing is read. So is a settings file
 * others may change: it is read only when it is a regular file owned by the
 * user or root that neither group nor others may write to, in folders up
 * to the root that are likewise closed (or sticky, as /tmp). Reading makes,
 * removes or changes nothing on disk (the program log apart); the folders
 * the settings name are made when something is saved into them. Every
 * number read is held to a documented range (docs/ARCHITECTURE.md, "Ranges
 * of the numeric settings"). */
CV7_API void ReadSettingsAndSetupWindowMessaging(uintptr_t controller_window, TYieldProcessProc yield_code,
                                                 void *yield_data);

/* Installs the yield callback (a null function removes it). */
CV7_API void SetProcessMessages(TYieldProcessProc code, void *data);

/* Keep the progress callbacks (a null function removes one). */
CV7_API void SetProgressShowProc(TShowProgressNOutOfandMessageProc code, void *data);
CV7_API void SetProgressBarPositionProc(TProgressBarPositionProc code, void *data);

/* Asks a running computation to stop. Safe from any thread and from inside
 * a callback. A stop asked for at any moment after a compute call began
 * ends it with false; a compute call that begins afterwards runs afresh. */
CV7_API void StopProcessing(void);

/* Makes the tool (low byte of the argument) current. */
CV7_API void SetCurrentTool(int32_t tool);

/* ------------------------------------------------------------------------ */
/* The current tool's chosen texts                                           */
/* ------------------------------------------------------------------------ */

/* Adds one existing text file. False when the file does not exist (nothing
 * is created then), when it is chosen already, when its kind of name is
 * refused, or when the current tool is not 0..21. File names are compared
 * exactly (letter case counts). */
CV7_API int16_t AddAFileToProcess(const char16_t *file_name);

/* Adds every file of a folder whose name matches a mask, both given in one
 * argument: the absolute folder, a slash, then the mask (such as *.txt; a
 * mask without a folder is a relative name, refused; "*" matches
 * any run of characters, "?" one character, letter case counts). With
 * recurse true the subfolders are searched too. Calls the yield callback
 * once per file found. Reports nothing: see GetFilesToProcessCount. */
CV7_API void AddAllFiles(const char16_t *folder_and_mask, int32_t recurse);

/* The number of chosen texts of the current tool; 0 when it has none. */
CV7_API int32_t GetFilesToProcessCount(void);

/* The full name of chosen text index (0-based), at most 260 units; null when
 * the current tool has no texts or the index is outside them. */
CV7_API char16_t *GetAFileToProcess(int32_t index);

/* Forgets the current tool's chosen texts (and the text-tag objects made
 * from the text settings). True, also when there was nothing to free; false
 * when the current tool is not 0..21 or freeing failed. */
CV7_API int16_t FreeFilesToProcess(void);

/* ------------------------------------------------------------------------ */
/* Search words of concordances                                              */
/* ------------------------------------------------------------------------ */

/* Search-item kinds (low byte of the argument): 0 search words, 1 tag-context
 * words, 2 exclusion words, 3 context words. The syntax of the words is the
 * library's search syntax (docs/SEARCH-WORDS.md), with the six syntax
 * characters and the locale of the text settings in force when the set is
 * made. Sets live while the library is loaded. */

/* Makes the set of the kind when it does not exist yet. True always (a kind
 * outside 0..3 does nothing). */
CV7_API int16_t SetupSearchWords(int32_t kind);

/* Adds a typed search word to the set of the kind; alternatives in it
 * ("this/that") become items of their own. True when something was added;
 * false, nothing added, when the text is empty or cannot be parsed, or when
 * called from a callback of a running computation. True (nothing added)
 * when the set was not set up or the kind is outside 0..3. */
CV7_API int16_t AddASearchWord(const char16_t *word, int32_t kind);

/* Empties the set of the kind. True, also for a set not set up or a kind
 * outside 0..3; false only when called from a callback of a running
 * computation. */
CV7_API int16_t ClearSearchWords(int32_t kind);

/* Adds the search words of a file, a word or phrase per line (UTF-8, or
 * UTF-16 with a byte-order mark), each with the hit limit n (0: none), to
 * the search words (kind 0). The file is only read. True when something was
 * added; false, nothing added, when the search words were not set up, the
 * file is missing, larger than 16 MiB or holds a line that cannot be
 * parsed, or when called from a callback of a running computation. */
CV7_API int16_t LoadSearchWordsFromFile(const char16_t *file_name, int32_t n);

/* ------------------------------------------------------------------------ */
/* Counts of the last computations                                           */
/* ------------------------------------------------------------------------ */

CV7_API int32_t GetWordlistCount(void);
CV7_API int32_t GetKeyWordlistCount(void);
CV7_API int32_t GetConcordanceCount(void);
CV7_API int32_t GetCollocateCount(void);
CV7_API void SetConcordanceCount(int32_t n);

/* ------------------------------------------------------------------------ */
/* Word lists                                                                */
/* ------------------------------------------------------------------------ */

/* Computes a word list of the current tool's chosen texts, with the stop,
 * lemma and match lists the settings want for the tool (each loaded once).
 * one_list_per_text false: one merged list; GetWordlistCount then gives its
 * rows. one_list_per_text true: a list per text, each saved in folder (made
 * when missing) under the text's name with the word-list extension (".lst"
 * unless the settings name another): as a list file, or with as_text true
 * as UTF-16 text with the extension ".txt". Texts of the same name get
 * "(1)", "(2)", ... before the extension; a name that would replace one of
 * the chosen texts is never used. GetWordlistCount then gives the number of
 * texts and the library keeps the last text's list. The run stops at the
 * first list that cannot be saved.
 * False when the current tool has no texts or is not 0..21, when folder is
 * empty in per-text mode, when none of the chosen texts could be read (each
 * is named in the program log), when a list could not be saved, or when
 * StopProcessing ended the run; the word list is then freed. The previous
 * word list is freed in any case once the run starts. A text that cannot
 * be read beside others that can is left out (and logged); an empty text
 * is read and has no words. See GetTextsWithoutWordsCount. */
CV7_API int16_t ComputeWordList(int32_t one_list_per_text, int32_t as_text, const char16_t *folder);

/* The number of chosen texts of the last ComputeWordList that gave no
 * words: texts that could not be read, empty texts and texts holding no
 * word the settings keep (binary files, for instance, may give words). 0
 * before any. */
CV7_API int32_t GetTextsWithoutWordsCount(void);

/* Copies row `row` (0-based) of the word list into *rec: in the list's
 * alphabetical order, or with by_frequency (low byte non-zero) in frequency
 * order, most frequent first. The word is cut to 199 units. Without a word
 * list, or for a row outside it, *rec is all zeros. A null rec is ignored. */
CV7_API void GetWordListDetails(TAPIWordlistEntryRec *rec, int32_t row, int32_t by_frequency);

/* Saves the word list: as a list file under file_name (".lst" added when
 * the name has no extension), or with as_text true as UTF-16 text (one
 * "word<TAB>frequency" line per row) under file_name with its extension
 * replaced by ".txt". The folder is made when missing; an existing file is
 * replaced only once the new one is complete. False without a word list,
 * for a name without a folder part, when the current tool is not 0..21,
 * when the file written would be one of the chosen texts (see Conventions)
 * or when writing failed (nothing is then changed). */
CV7_API int16_t SaveWordList(const char16_t *file_name, int32_t as_text);

/* The name of the file the last successful SaveWordList (or a per-text
 * ComputeWordList) wrote, as it is on disk (a lone surrogate in the name
 * given is written, and reported, as U+FFFD); empty before any. The
 * pointer is the same on every call: it shows the newest name. */
CV7_API char16_t *GetSavedWordlistFilename(void);

/* Frees the word list. True, also when there was none. The count of
 * GetWordlistCount is left as it was; rows read afterwards are zeros. */
CV7_API int16_t FreeUpWordlist(void);

/* ------------------------------------------------------------------------ */
/* Word-list index                                                           */
/* ------------------------------------------------------------------------ */

/* Builds a word-list index of the current tool's chosen texts under
 * index_file: the four files <base>.tokens, .types, .stats and .markup,
 * where <base> is index_file without its extension. The folder of
 * index_file must exist: no folder is made for an index (false otherwise,
 * the reason logged when logging is on). Files of that name
 * already there are kept until the new index is complete, then replaced;
 * their previous content stays as <file>.bak. On success
 * GetSavedWordlistIndexFilename gives index_file and the word-list holder
 * is freed. False when there are no chosen texts, index_file is empty, one
 * of the four files or their backups would be a chosen text (see
 * Conventions), the run was stopped, or anything could not be read or
 * written; the old index
 * (if any) is then unchanged and the holder stays until FreeUpWordlist or
 * the next computation.
 * Unlike the list files (word lists, concordances, key words), which carry
 * the signature of their kind's tool, the index files and their .stats file
 * are signed by the tool current when they are written, and read back only
 * while that tool is current: make the same tool current (SetCurrentTool)
 * before ComputeAndSaveIndexMovingWindow or any other use of the index. */
CV7_API int16_t ComputeWordListIndex(const char16_t *index_file);

/* Opens the index index_file read only (the tool that was current when it
 * was built must be current again, see ComputeWordListIndex) and computes
 * its moving window with the moving-window settings (window size, runs,
 * words left out, minimum frequency in a window). With more than one run it writes the report
 * <base>_moving_window.txt (UTF-16) and the plot data
 * <base>_moving_window.plotdata; GetSavedWordlistIndexMovingWindowFilename
 * then gives the report's name. With one run nothing is written: true, the
 * name empty. False (name empty) when the index cannot be opened or read
 * (another tool is current than the one that built it, for one), the window
 * size or runs are below 1, the report or the plot data would be a chosen
 * text (see Conventions), or a file could not be written. */
CV7_API int16_t ComputeAndSaveIndexMovingWindow(const char16_t *index_file);

/* The index name of the last successful ComputeWordListIndex; empty before
 * any. The pointer is the same on every call. */
CV7_API char16_t *GetSavedWordlistIndexFilename(void);

/* The report of the last ComputeAndSaveIndexMovingWindow; empty before any
 * and after one that wrote nothing. The pointer is the same on every call. */
CV7_API char16_t *GetSavedWordlistIndexMovingWindowFilename(void);

/* ------------------------------------------------------------------------ */
/* Key words                                                                 */
/* ------------------------------------------------------------------------ */

/* Computes the key words of a saved word list (wordlist_file, or a zip
 * archive of word lists) against a saved reference-corpus word list, with
 * the key-word settings in force and the stop list the current tool wants.
 * The first two arguments are not read. On success GetKeyWordlistCount
 * gives the number of key words (most key first) and
 * GetReferenceCorpusFilename the reference list's name.
 * False when either name is empty, when both name the same file (letter
 * case is ignored in this comparison) - nothing is changed then - when the
 * current tool is not 0..21, or when the computation failed (the key-word
 * list is then freed). */
CV7_API int16_t ComputeKeyWords(int32_t unused1, int32_t unused2, const char16_t *wordlist_file,
                                const char16_t *reference_corpus_file);

/* Copies key word `row` (0-based, in the list's order) into *rec, the word
 * cut to 199 units. Without a key-word list, or for a row outside it, *rec
 * is all zeros. A null rec is ignored. */
CV7_API void GetKeyWordDetails(TAPIKeywordEntryRec *rec, int32_t row);

/* Saves the key words: as a key-word file under file_name (".kws" added
 * when the name has no extension), or with as_text true as UTF-16 text
 * under file_name with its extension replaced by ".txt". As SaveWordList
 * otherwise. */
CV7_API int16_t SaveKeyWordList(const char16_t *file_name, int32_t as_text);

/* The name of the file the last successful SaveKeyWordList wrote. */
CV7_API char16_t *GetSavedKeyWordlistFilename(void);

/* The reference-corpus word list of the last successful ComputeKeyWords;
 * empty before any. */
CV7_API char16_t *GetReferenceCorpusFilename(void);

/* Frees the key words. True, also when there were none. */
CV7_API int16_t FreeUpKeywords(void);

/* ------------------------------------------------------------------------ */
/* The program log                                                           */
/* ------------------------------------------------------------------------ */

/* The name of the program log while logging is on, else empty (see "The
 * program log" at the top). The text stays valid until the next call of
 * this function. */
CV7_API const char16_t *GetProgramLogFilename(void);

/* ------------------------------------------------------------------------ */
/* Concordances and collocates                                               */
/* ------------------------------------------------------------------------ */

/* Makes the concordance tool (1) current - also when it then fails - and
 * computes a concordance of tool 1's chosen texts for the search words
 * (kind 0), with the context words (kind 3) and exclusion words (kind 2) as
 * the caller filled them, and the stop list the settings want for the
 * tool; then its collocates (and the other analyses the settings ask for).
 * The first two arguments are not read. On success GetConcordanceCount
 * gives the number of lines and GetCollocateCount the number of collocates.
 * An empty text is searched and counts as a text without hits. A text that
 * cannot be read (gone, not a regular file, refused by the system) is
 * written to the program log with its reason, gives no lines and is not
 * counted in the notes' "based on N files"; the other texts are searched
 * all the same.
 * The progress callbacks are told of each text as it starts, and of the
 * end of a run that succeeded, as for word lists (see the callbacks); a run
 * that ends at the hit limit reports only the texts it read.
 * False when tool 1 has no texts, there are no search words, not one of the
 * texts could be read, or StopProcessing ended the run; the concordance is
 * then freed. The previous concordance is freed in any case once the run
 * starts. */
CV7_API int16_t ComputeConcordance(int32_t unused1, int32_t unused2);

/* Counts the hits of the search words in the current tool's chosen texts
 * and writes a report (UTF-16 little-endian with a byte-order mark, CR LF
 * between entries) to report_file; answers the total number of hits (lines
 * found). A segment reads "(n) word<TAB>hits"; when hits > 0 it goes on
 * with exactly min(10, lines_to_show) numbered examples "<TAB>(k) line",
 * k = 1, 2, ..., each after the first on a line of its own beginning with a
 * tab; an example numbered past the segment's last line has an empty text
 * ("<TAB>(k) "). lines_to_show 0 or less gives no examples.
 * per_search_word true: each search word in turn, searched with the hit
 * limit hits_wanted, so that one text gives at most hits_wanted lines of
 * it; text by text until a text gives hits_wanted lines (hits_wanted 0 or
 * less: no limit, and the first text that gives lines ends the word's
 * search); one entry per search word holding a segment for each text that
 * gave lines (and for the last text, or the text where the search stopped,
 * even with 0), CR LF between segments.
 * per_search_word false: every search word at once; for each text two
 * entries, its full name and one segment per search word (CR LF between),
 * the hits being those found in that text, so that they add up to the
 * total. A word's own hit limit (LoadSearchWordsFromFile) holds per text.
 * A text that cannot be read is skipped (it gives no segment).
 * No report is written when there are no hits (0), when the current tool
 * has no texts or no search words were set up (0). A report that cannot be
 * written, or whose file is one of the chosen texts (see Conventions), is
 * logged and not written; the total is answered all the same. The caller's
 * search words are left as they were. The concordance made for the count
 * is freed; GetConcordanceCount is not changed. The progress-bar callback
 * is told (share of the search words done, true) as each word starts. */
CV7_API int32_t ComputeConcordanceHits(const char16_t *report_file, int32_t hits_wanted, int32_t lines_to_show,
                                       int32_t per_search_word);

/* For every word of the saved word list wordlist_file within the collocate-
 * script limits of the settings, a concordance over the texts the list's
 * statistics name and a table of its collocates (UTF-16 text, one file per
 * word, named after the word) in save_folder (made when missing).
 * results[1] receives the number of rows of the word list and results[0]
 * the number of tables saved; both 0 when the word list does not exist or
 * cannot be read. The progress-show callback is told (tables saved, words
 * in the list, "Saved OK: <file>") after each table. The word list and the
 * last word's concordance stay until FreeUpWordlist / FreeUpConc. A null
 * results is ignored. */
CV7_API void ComputeAndSaveCollocatesForWholeWordList(int32_t *results, const char16_t *save_folder,
                                                      const char16_t *wordlist_file);

/* Copies concordance line `row` (0-based, in the list's order) into *rec:
 * all 20248 bytes are written, the line cut to 10000 units and every byte
 * the line does not fill zero. Without a concordance, or for a row outside
 * it, *rec is all zeros. A null rec is ignored.
 * filename_num_original names the line's text by its number among the
 * texts that gave lines, counting from 1 in the order the texts were
 * chosen: texts without lines (and texts that could not be read) are not
 * counted. It is not the text's index among the chosen texts: with
 * chosen texts a (no hit), b (hits) and c (hits), b's lines carry 1 and
 * c's lines 2. */
CV7_API void ConcordanceLine(TAPIConcordEntryRec *rec, int32_t row);

/* The full name of the text concordance line `row` (0-based, the order of
 * ConcordanceLine) was found in: the name GetAFileToProcess gives for that
 * chosen text of tool 1, not cut; a text inside a zip archive is
 * "/folder/archive.zip|entry". The line's byte_position and word_num count
 * in that text (for a zipped text, in the entry's inflated bytes). Null
 * without a concordance or for a row outside it. The text stays valid
 * until the next call of this function. */
CV7_API const char16_t *GetConcordanceLineFilename(int32_t row);

/* Copies collocate `row` (0-based) into *rec: freqs_used is at most 51 (a
 * row with wider horizons is cut to its first 51 positions) and the
 * collocate is cut to 99 units. Without a concordance, or for a row outside
 * its collocates, *rec is all zeros. A null rec is ignored. */
CV7_API void GetCollocateDetails(TAPICollocateEntryRec *rec, int32_t row);

/* Saves the concordance: as a concordance file under file_name (".cnc"
 * added when the name has no extension), or with as_text true as text
 * under file_name with its extension replaced by ".txt"; the folder is made
 * when missing. False without a concordance, for a name without a folder
 * part, when the file written would be one of the chosen texts (see
 * Conventions), or when writing failed; the saved name is then unchanged. A
 * concordance file replaces an older one only once it is written whole. */
CV7_API int16_t SaveConcordance(const char16_t *file_name, int32_t as_text);

/* The name of the file the last successful SaveConcordance wrote; empty
 * before any. The pointer is the same on every call. */
CV7_API char16_t *GetSavedConcordanceFilename(void);

/* Frees the concordance (lines and collocates). True, also when there was
 * none. The counts are left as they were; rows read afterwards are zeros. */
CV7_API int16_t FreeUpConc(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CV7_API_H */
