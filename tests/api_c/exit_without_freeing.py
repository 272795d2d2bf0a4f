"""A Python ctypes caller that computes with a yield callback installed and
then ends without freeing anything: the library's unload runs after the
interpreter has let its callback go, so it must never call back.

    python3 exit_without_freeing.py LIBRARY FOLDER wordlist|keywords|concordance

Exit status: 0 done, 2 bad usage, 3 a call failed.
"""
import ctypes
import os
import sys

TRUE = -1


def wide(text):
    """A NUL-terminated UTF-16 copy of text (kept alive by the caller)."""
    data = (text + "\0").encode("utf-16-le")
    return ctypes.create_string_buffer(data, len(data))


class ConcordEntry(ctypes.Structure):
    """The concordance line record of cv7_api.h (20248 bytes)."""
    _fields_ = [("hit_characters", ctypes.c_int32), ("byte_position", ctypes.c_int32),
                ("word_num", ctypes.c_int32), ("midpoint", ctypes.c_int32),
                ("left_tag_distance", ctypes.c_int32), ("filename_num_original", ctypes.c_int32),
                ("sw_number", ctypes.c_int32), ("tag_context_sortpos", ctypes.c_int32),
                ("percent_of_file", ctypes.c_int32), ("has_percent", ctypes.c_int16),
                ("padding_38", ctypes.c_uint16), ("sort_positions", ctypes.c_int32 * 36),
                ("extras", ctypes.c_int32 * 15), ("conc_line", ctypes.c_uint16 * 10001),
                ("padding_20246", ctypes.c_uint16)]


def check_concordance(lib, text, check):
    """A concordance of "whale" in text, its last line read back."""
    lib.SetupSearchWords.restype = ctypes.c_int16
    lib.AddASearchWord.argtypes = [ctypes.c_char_p, ctypes.c_int32]
    lib.AddASearchWord.restype = ctypes.c_int16
    lib.ComputeConcordance.restype = ctypes.c_int16
    lib.GetConcordanceCount.restype = ctypes.c_int32
    lib.ConcordanceLine.argtypes = [ctypes.POINTER(ConcordEntry), ctypes.c_int32]
    lib.ConcordanceLine.restype = None
    check(ctypes.sizeof(ConcordEntry) == 20248, "the record's size")
    lib.SetCurrentTool(1)
    check(lib.AddAFileToProcess(wide(text)) == TRUE, "add the text")
    check(lib.SetupSearchWords(0) == TRUE and lib.AddASearchWord(wide("whale"), 0) == TRUE, "search word")
    check(lib.ComputeConcordance(0, 0) == TRUE, "concordance")
    check(lib.GetConcordanceCount() == 180, "180 lines")
    line = ConcordEntry()
    lib.ConcordanceLine(ctypes.byref(line), 179)
    node = "".join(chr(u) for u in line.conc_line[line.midpoint:line.midpoint + line.hit_characters])
    check(node == "whale", "the last line's node")


def main(argv):
    if len(argv) != 4 or argv[3] not in ("wordlist", "keywords", "concordance"):
        return 2
    lib = ctypes.CDLL(argv[1])
    folder = argv[2]
    yields = [0]

    yield_proc = ctypes.CFUNCTYPE(None, ctypes.c_void_p)

    def on_yield(_data):
        yields[0] += 1

    callback = yield_proc(on_yield)
    lib.ReadSettingsAndSetupWindowMessaging.argtypes = [ctypes.c_size_t, yield_proc, ctypes.c_void_p]
    lib.ReadSettingsAndSetupWindowMessaging.restype = None
    for name in ("AddAFileToProcess", "SaveWordList"):
        getattr(lib, name).restype = ctypes.c_int16
    lib.AddAFileToProcess.argtypes = [ctypes.c_char_p]
    lib.SaveWordList.argtypes = [ctypes.c_char_p, ctypes.c_int32]
    lib.ComputeWordList.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p]
    lib.ComputeWordList.restype = ctypes.c_int16
    lib.FreeFilesToProcess.restype = ctypes.c_int16
    lib.ComputeKeyWords.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p]
    lib.ComputeKeyWords.restype = ctypes.c_int16

    def check(ok, what):
        if not ok:
            sys.stderr.write("failed: %s\n" % what)
            sys.exit(3)

    paths = {name: os.path.join(folder, name) for name in
             ("study.txt", "reference.txt", "study.lst", "reference.lst")}
    with open(paths["study.txt"], "w") as f:
        f.write("whale whale the sea whale " * 60)
    with open(paths["reference.txt"], "w") as f:
        f.write("the dog the sea the cat " * 400)

    lib.ReadSettingsAndSetupWindowMessaging(0, callback, None)
    lib.SetCurrentTool(0)
    check(lib.AddAFileToProcess(wide(paths["study.txt"])) == TRUE, "add the study text")
    check(lib.ComputeWordList(0, 0, None) == TRUE, "word list")
    if argv[3] == "keywords":
        check(lib.SaveWordList(wide(paths["study.lst"]), 0) == TRUE, "save the study list")
        check(lib.FreeFilesToProcess() == TRUE, "free the study text")
        check(lib.AddAFileToProcess(wide(paths["reference.txt"])) == TRUE, "add the reference text")
        check(lib.ComputeWordList(0, 0, None) == TRUE, "reference word list")
        check(lib.SaveWordList(wide(paths["reference.lst"]), 0) == TRUE, "save the reference list")
        check(lib.ComputeKeyWords(0, 0, wide(paths["study.lst"]), wide(paths["reference.lst"])) == TRUE,
              "key words")
    if argv[3] == "concordance":
        check_concordance(lib, paths["study.txt"], check)
    check(yields[0] > 0, "the yield callback ran")
    return 0  # nothing freed, the library still loaded


if __name__ == "__main__":
    sys.exit(main(sys.argv))
