"""A small ctypes binding of the library's C interface (api/include/cv7_api.h).

Standard library only. Every rule of the header holds here too:

- Text crosses the interface as NUL-terminated UTF-16 (char16_t). Strings
  passed in are encoded by this module and copied by the library at once;
  strings handed out point into the library's result record and are copied
  into Python strings here, never freed.
- Truth values come back as int16_t -1 / 0; this module turns them into
  True / False.
- Row records are filled by the library into buffers this module owns
  (ctypes structures laid out exactly as the header's, sizes checked below).
- Callbacks are kept referenced by the Library object for as long as they
  are installed, so that the garbage collector never frees code the library
  may still call.
- Results live in the library until a FreeUp... call (or the next
  computation); close() frees them.
- One thread at a time; only stop() may be called from another thread.

    import cv7
    lib = cv7.Library("/path/to/libCV7_General_API_DLL.so")
    lib.read_settings()
    lib.set_current_tool(cv7.TOOL_WORDLIST)
    lib.add_all_files("/texts/*.txt")
    if lib.compute_word_list():
        for row in lib.word_list_rows(by_frequency=True):
            print(row.word, row.frequency)
    lib.close()
"""

import ctypes
import os
import shutil
import tempfile

TOOL_WORDLIST = 0
TOOL_CONCORDANCE = 1
TOOL_KEYWORDS = 2

SEARCH_WORDS = 0
TAG_CONTEXT_WORDS = 1
EXCLUSION_WORDS = 2
CONTEXT_WORDS = 3

RELATIONS = ("Dice", "MI", "MI3", "Z", "log-likelihood", "T", "log ratio")

# const char16_t* in: NUL-terminated UTF-16 bytes (an immutable bytes object
# stays alive for the length of the call). char16_t* out: an address, read
# by hand up to its NUL (c_char_p would stop at the first zero byte).
_in16 = ctypes.c_char_p
_out16 = ctypes.c_void_p


def _to_utf16(text):
    """text (None: the empty string) as NUL-terminated UTF-16 bytes."""
    return (text or "").encode("utf-16-le", errors="surrogatepass") + b"\0\0"


def _from_utf16(address):
    """The text at a char16_t* the library handed out ('' for null)."""
    if not address:
        return ""
    units = []
    pointer = ctypes.cast(address, ctypes.POINTER(ctypes.c_uint16))
    i = 0
    while pointer[i] != 0:
        units.append(pointer[i])
        i += 1
    return _units_to_text(units)


def _units_to_text(units):
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    # A lone surrogate reads as U+FFFD, as the library writes such names.
    return raw.decode("utf-16-le", errors="replace")


def _array_text(array):
    """The text of a fixed char16_t array, up to its first NUL."""
    units = []
    for u in array:
        if u == 0:
            break
        units.append(u)
    return _units_to_text(units)


# --- records (layouts and sizes as cv7_api.h fixes them) -----------------------

class SortInfo(ctypes.Structure):
    _fields_ = [("start_position", ctypes.c_int32), ("length", ctypes.c_int32), ("barrier", ctypes.c_int32)]


class SearchStats(ctypes.Structure):
    _fields_ = [("number", ctypes.c_int32 * 5), ("position", ctypes.c_int32 * 5), ("out_of", ctypes.c_int32 * 5)]


class CollocateEntry(ctypes.Structure):
    _fields_ = [
        ("association_values", ctypes.c_float * 7),
        ("most_frequent", ctypes.c_int32),
        ("total", ctypes.c_int32),
        ("total_left", ctypes.c_int32),
        ("total_right", ctypes.c_int32),
        ("freqs_used", ctypes.c_int32),
        ("freqs", ctypes.c_int32 * 51),
        ("w", ctypes.c_uint16 * 101),
        ("padding_454", ctypes.c_uint16),
        ("sw_number", ctypes.c_int32),
    ]

    @property
    def word(self):
        return _array_text(self.w)


class ConcordEntry(ctypes.Structure):
    _fields_ = [
        ("hit_characters", ctypes.c_int32),
        ("byte_position", ctypes.c_int32),
        ("word_num", ctypes.c_int32),
        ("midpoint", ctypes.c_int32),
        ("left_tag_distance", ctypes.c_int32),
        ("filename_num_original", ctypes.c_int32),
        ("sw_number", ctypes.c_int32),
        ("tag_context_sortpos", ctypes.c_int32),
        ("percent_of_file", ctypes.c_int32),
        ("has_percent", ctypes.c_int16),
        ("padding_38", ctypes.c_uint16),
        ("sort_positions", SortInfo * 12),
        ("extras", SearchStats),
        ("conc_line", ctypes.c_uint16 * 10001),
        ("padding_20246", ctypes.c_uint16),
    ]

    @property
    def line(self):
        return _array_text(self.conc_line)

    def left_node_right(self):
        """The line cut into its left context, the hit and its right context
        (positions counted in UTF-16 units, as the record counts them)."""
        units = []
        for u in self.conc_line:
            if u == 0:
                break
            units.append(u)
        start, end = self.midpoint, self.midpoint + self.hit_characters
        return (_units_to_text(units[:start]), _units_to_text(units[start:end]), _units_to_text(units[end:]))


class WordlistEntry(ctypes.Structure):
    _fields_ = [("number_of_texts", ctypes.c_int32), ("frequency", ctypes.c_int32), ("w", ctypes.c_uint16 * 202)]

    @property
    def word(self):
        return _array_text(self.w)


class KeywordEntry(ctypes.Structure):
    _fields_ = [
        ("frequency", ctypes.c_int32),
        ("reference_frequency", ctypes.c_int32),
        ("keyness", ctypes.c_double),
        ("w", ctypes.c_uint16 * 204),
    ]

    @property
    def word(self):
        return _array_text(self.w)


for _record, _size in ((SortInfo, 12), (SearchStats, 60), (CollocateEntry, 460), (ConcordEntry, 20248),
                       (WordlistEntry, 412), (KeywordEntry, 424)):
    assert ctypes.sizeof(_record) == _size, (_record.__name__, ctypes.sizeof(_record))
assert ConcordEntry.conc_line.offset == 244 and CollocateEntry.w.offset == 252 and KeywordEntry.w.offset == 16

# --- callbacks ----------------------------------------------------------------

YIELD_PROC = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
SHOW_PROGRESS_PROC = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, _out16)
PROGRESS_BAR_PROC = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint8)

_SIGNATURES = {
    # name: (result, argument types)
    "ReadSettingsAndSetupWindowMessaging": (None, [ctypes.c_size_t, YIELD_PROC, ctypes.c_void_p]),
    "SetProcessMessages": (None, [YIELD_PROC, ctypes.c_void_p]),
    "SetProgressShowProc": (None, [SHOW_PROGRESS_PROC, ctypes.c_void_p]),
    "SetProgressBarPositionProc": (None, [PROGRESS_BAR_PROC, ctypes.c_void_p]),
    "StopProcessing": (None, []),
    "SetCurrentTool": (None, [ctypes.c_int32]),
    "AddAFileToProcess": (ctypes.c_int16, [_in16]),
    "AddAllFiles": (None, [_in16, ctypes.c_int32]),
    "GetFilesToProcessCount": (ctypes.c_int32, []),
    "GetAFileToProcess": (_out16, [ctypes.c_int32]),
    "FreeFilesToProcess": (ctypes.c_int16, []),
    "SetupSearchWords": (ctypes.c_int16, [ctypes.c_int32]),
    "AddASearchWord": (ctypes.c_int16, [_in16, ctypes.c_int32]),
    "ClearSearchWords": (ctypes.c_int16, [ctypes.c_int32]),
    "LoadSearchWordsFromFile": (ctypes.c_int16, [_in16, ctypes.c_int32]),
    "GetWordlistCount": (ctypes.c_int32, []),
    "GetKeyWordlistCount": (ctypes.c_int32, []),
    "GetConcordanceCount": (ctypes.c_int32, []),
    "GetCollocateCount": (ctypes.c_int32, []),
    "ComputeWordList": (ctypes.c_int16, [ctypes.c_int32, ctypes.c_int32, _in16]),
    "GetTextsWithoutWordsCount": (ctypes.c_int32, []),
    "GetWordListDetails": (None, [ctypes.POINTER(WordlistEntry), ctypes.c_int32, ctypes.c_int32]),
    "SaveWordList": (ctypes.c_int16, [_in16, ctypes.c_int32]),
    "GetSavedWordlistFilename": (_out16, []),
    "FreeUpWordlist": (ctypes.c_int16, []),
    "ComputeKeyWords": (ctypes.c_int16, [ctypes.c_int32, ctypes.c_int32, _in16, _in16]),
    "GetKeyWordDetails": (None, [ctypes.POINTER(KeywordEntry), ctypes.c_int32]),
    "SaveKeyWordList": (ctypes.c_int16, [_in16, ctypes.c_int32]),
    "GetSavedKeyWordlistFilename": (_out16, []),
    "FreeUpKeywords": (ctypes.c_int16, []),
    "GetProgramLogFilename": (_out16, []),
    "ComputeConcordance": (ctypes.c_int16, [ctypes.c_int32, ctypes.c_int32]),
    "ConcordanceLine": (None, [ctypes.POINTER(ConcordEntry), ctypes.c_int32]),
    "GetCollocateDetails": (None, [ctypes.POINTER(CollocateEntry), ctypes.c_int32]),
    "SaveConcordance": (ctypes.c_int16, [_in16, ctypes.c_int32]),
    "GetSavedConcordanceFilename": (_out16, []),
    "FreeUpConc": (ctypes.c_int16, []),
}


class Library:
    """The analysis library loaded from its file; one per process."""

    def __init__(self, path):
        self._lib = ctypes.CDLL(path, mode=ctypes.RTLD_LOCAL)
        for name, (result, arguments) in _SIGNATURES.items():
            function = getattr(self._lib, name)
            function.restype = result
            function.argtypes = arguments
        self._callbacks = {}  # kept alive while installed

    def _call(self, name, *arguments):
        return getattr(self._lib, name)(*arguments)

    def _true(self, name, *arguments):
        return self._call(name, *arguments) != 0

    def _text(self, name, *arguments):
        return _from_utf16(self._call(name, *arguments))

    # --- set-up -------------------------------------------------------------
    def read_settings(self, on_yield=None):
        """Reads the general settings file from the settings folder (see
        docs/SETTINGS.md) and installs the yield callback (a function of no
        arguments, or None)."""
        callback = YIELD_PROC(lambda _data: on_yield()) if on_yield else YIELD_PROC()
        self._callbacks["yield"] = callback
        self._call("ReadSettingsAndSetupWindowMessaging", 0, callback, None)

    def set_progress(self, show=None, bar=None):
        """show(n, out_of, message) and bar(percent, flag); None removes one."""
        show_cb = SHOW_PROGRESS_PROC(lambda _d, n, out_of, msg: show(n, out_of, _from_utf16(msg))) if show \
            else SHOW_PROGRESS_PROC()
        bar_cb = PROGRESS_BAR_PROC(lambda _d, percent, flag: bar(percent, bool(flag))) if bar \
            else PROGRESS_BAR_PROC()
        self._call("SetProgressShowProc", show_cb, None)
        self._call("SetProgressBarPositionProc", bar_cb, None)
        self._callbacks["show"], self._callbacks["bar"] = show_cb, bar_cb

    def stop(self):
        self._call("StopProcessing")

    def set_current_tool(self, tool):
        self._call("SetCurrentTool", tool)

    def program_log(self):
        """The log's file name while logging is on, else ''."""
        return self._text("GetProgramLogFilename")

    # --- chosen texts -------------------------------------------------------
    def add_file(self, name):
        return self._true("AddAFileToProcess", _to_utf16(name))

    def add_all_files(self, folder_and_mask, recurse=False):
        buffer = _to_utf16(folder_and_mask)
        self._call("AddAllFiles", buffer, 1 if recurse else 0)
        return self.chosen_count()

    def chosen_count(self):
        return self._call("GetFilesToProcessCount")

    def chosen_files(self):
        return [self._text("GetAFileToProcess", i) for i in range(self.chosen_count())]

    def free_files(self):
        return self._true("FreeFilesToProcess")

    # --- search words -------------------------------------------------------
    def set_search_words(self, words, kind=SEARCH_WORDS):
        """Replaces the set of the kind by the words (each in the search
        syntax, alternatives as "this/that"); False when one is refused."""
        self._call("SetupSearchWords", kind)
        self._call("ClearSearchWords", kind)
        ok = True
        for w in words:
            buffer = _to_utf16(w)
            ok = self._true("AddASearchWord", buffer, kind) and ok
        return ok

    # --- word lists ---------------------------------------------------------
    def compute_word_list(self, one_list_per_text=False, as_text=False, folder=""):
        buffer = _to_utf16(folder)
        return self._true("ComputeWordList", int(one_list_per_text), int(as_text), buffer)

    def word_list_rows(self, by_frequency=False):
        rec = WordlistEntry()
        for i in range(self._call("GetWordlistCount")):
            self._call("GetWordListDetails", ctypes.byref(rec), i, 1 if by_frequency else 0)
            yield WordlistEntry.from_buffer_copy(rec)

    def save_word_list(self, file_name, as_text=False):
        """The name written, or None when the save failed."""
        buffer = _to_utf16(file_name)
        if not self._true("SaveWordList", buffer, int(as_text)):
            return None
        return self._text("GetSavedWordlistFilename")

    def free_word_list(self):
        return self._true("FreeUpWordlist")

    # --- key words ----------------------------------------------------------
    def compute_key_words(self, word_list_file, reference_file):
        study, reference = _to_utf16(word_list_file), _to_utf16(reference_file)
        return self._true("ComputeKeyWords", 0, 0, study, reference)

    def key_word_rows(self):
        rec = KeywordEntry()
        for i in range(self._call("GetKeyWordlistCount")):
            self._call("GetKeyWordDetails", ctypes.byref(rec), i)
            yield KeywordEntry.from_buffer_copy(rec)

    def save_key_words(self, file_name, as_text=False):
        buffer = _to_utf16(file_name)
        if not self._true("SaveKeyWordList", buffer, int(as_text)):
            return None
        return self._text("GetSavedKeyWordlistFilename")

    def free_key_words(self):
        return self._true("FreeUpKeywords")

    # --- concordances -------------------------------------------------------
    def compute_concordance(self):
        return self._true("ComputeConcordance", 0, 0)

    def concordance_lines(self):
        # 20 KB a record: one buffer, copied row by row.
        rec = ConcordEntry()
        for i in range(self._call("GetConcordanceCount")):
            self._call("ConcordanceLine", ctypes.byref(rec), i)
            yield ConcordEntry.from_buffer_copy(rec)

    def collocates(self):
        rec = CollocateEntry()
        for i in range(self._call("GetCollocateCount")):
            self._call("GetCollocateDetails", ctypes.byref(rec), i)
            yield CollocateEntry.from_buffer_copy(rec)

    def save_concordance(self, file_name, as_text=False):
        buffer = _to_utf16(file_name)
        if not self._true("SaveConcordance", buffer, int(as_text)):
            return None
        return self._text("GetSavedConcordanceFilename")

    def free_concordance(self):
        return self._true("FreeUpConc")

    # --- the end --------------------------------------------------------------
    def close(self):
        """Frees every result and forgets the callbacks (the library itself
        stays loaded until the process ends)."""
        self._call("SetProcessMessages", YIELD_PROC(), None)
        self._call("SetProgressShowProc", SHOW_PROGRESS_PROC(), None)
        self._call("SetProgressBarPositionProc", PROGRESS_BAR_PROC(), None)
        self._callbacks.clear()
        self.free_concordance()
        self.free_word_list()
        self.free_key_words()
        for tool in (TOOL_WORDLIST, TOOL_CONCORDANCE, TOOL_KEYWORDS):
            self.set_current_tool(tool)
            self.free_files()


class PrivateSettings:
    """A private home whose settings folder holds a copy of an ini file, for a
    run that must not read (or write into) the user's own settings. Use as a
    context manager around Library.read_settings(): HOME and the XDG folders
    of this process point into a fresh temporary folder until it ends."""

    _NAMES = ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR")

    def __init__(self, ini_file=None):
        self.ini_file = ini_file
        self.root = None
        self._saved = {}

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="cv7-settings-")
        for sub in ("home", "config", "state", "run", "tmp"):
            os.makedirs(os.path.join(self.root, sub), mode=0o700)
        settings = os.path.join(self.root, "home", "corvan7")
        os.makedirs(settings, mode=0o700)
        if self.ini_file:
            shutil.copyfile(self.ini_file, os.path.join(settings, "cv7controller.ini"))
        for name, sub in zip(self._NAMES, ("home", "config", "state", "run", "tmp")):
            self._saved[name] = os.environ.get(name)
            os.environ[name] = os.path.join(self.root, sub)
        return self

    @property
    def settings_folder(self):
        return os.path.join(self.root, "home", "corvan7")

    def __exit__(self, *_exc):
        for name, value in self._saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        shutil.rmtree(self.root, ignore_errors=True)
        return False
