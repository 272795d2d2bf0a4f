"""A Python ctypes caller that computes with a yield callback installed and
then ends without freeing anything: the library's unload runs after the
interpreter has let its callback go, so it must never call back.

    python3 exit_without_freeing.py LIBRARY FOLDER wordlist|keywords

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


def main(argv):
    if len(argv) != 4 or argv[3] not in ("wordlist", "keywords"):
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
    check(yields[0] > 0, "the yield callback ran")
    return 0  # nothing freed, the library still loaded


if __name__ == "__main__":
    sys.exit(main(sys.argv))
