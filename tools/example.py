#!/usr/bin/python3
"""The library called from Python: a word list, key words and a concordance of
a corpus (by default the bundled sample corpus), through tools/cv7.py.

    python3 tools/example.py --library build/lib/libCV7_General_API_DLL.so
    python3 tools/example.py --library LIB --out /tmp/py --settings my.ini \
        --concordance 'light/dark' ~/texts

Writes into --out: wordlist.tsv (word, frequency, texts; alphabetical),
wordlist.lst (the list as the library saves it), keywords.tsv (word,
frequency, reference frequency, keyness) and concordance.tsv (text number,
byte position, word number, left, node, right), all UTF-8 with a header row.
Prints a short summary. Exit status 0 when every step worked, 1 otherwise.
"""

import argparse
import contextlib
import csv
import os
import sys

# No bytecode cache beside the sources (the tests run this from the checkout).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cv7  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "sample_corpus")
REFERENCE = os.path.join(SAMPLE, "reference", "sample_reference.lst")
SETTINGS = os.path.join(HERE, "example_settings.ini")


def write_tsv(path, header, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f, delimiter="\t", lineterminator="\n")
        out.writerow(header)
        out.writerows(rows)


def choose_texts(lib, inputs, mask):
    for item in inputs:
        if os.path.isdir(item):
            lib.add_all_files(os.path.join(os.path.abspath(item), mask))
        else:
            lib.add_file(os.path.abspath(item))
    return lib.chosen_count()


def log_size(lib):
    log = lib.program_log()
    return os.path.getsize(log) if log and os.path.exists(log) else 0


def failed(lib, what, log_from=0):
    """Says what failed and, when the log is on, the reasons the library
    wrote into it during the step."""
    print("error: %s failed" % what, file=sys.stderr)
    log = lib.program_log()
    if log and os.path.exists(log):
        with open(log, "rb") as f:
            f.seek(log_from)
            lines = f.read().decode("utf-8", errors="replace").splitlines()
        words = ("fail", "cannot", "could not", "not ", "refus", "error", "missing")
        reasons = [line for line in lines if any(w in line.lower() for w in words)][-5:]
        if reasons:
            print("  the program log %s says:\n    %s" % (log, "\n    ".join(reasons)), file=sys.stderr)
    return False


def word_list(lib, args):
    lib.set_current_tool(cv7.TOOL_WORDLIST)
    if choose_texts(lib, args.inputs, args.mask) == 0:
        print("error: no texts chosen", file=sys.stderr)
        return False
    start = log_size(lib)
    if not lib.compute_word_list():
        return failed(lib, "the word list", start)
    rows = [(r.word, r.frequency, r.number_of_texts) for r in lib.word_list_rows()]
    write_tsv(os.path.join(args.out, "wordlist.tsv"), ("word", "frequency", "texts"), rows)
    start = log_size(lib)
    saved = lib.save_word_list(os.path.join(args.out, "wordlist.lst"))
    if saved is None:
        return failed(lib, "saving the word list as %s" % os.path.join(args.out, "wordlist.lst"), start)
    top = sorted(rows, key=lambda r: (-r[1], r[0]))[:10]
    print("word list: %d words; most frequent: %s" % (len(rows), ", ".join("%s %d" % (w, f) for w, f, _ in top)))
    return True


def key_words(lib, args):
    study = os.path.join(args.out, "wordlist.lst")
    if not os.path.isfile(args.reference):
        print("error: no reference word list %s" % args.reference, file=sys.stderr)
        return False
    start = log_size(lib)
    if not lib.compute_key_words(study, args.reference):
        return failed(lib, "the key words of %s against %s" % (study, args.reference), start)
    rows = [(r.word, r.frequency, r.reference_frequency, "%.3f" % r.keyness) for r in lib.key_word_rows()]
    write_tsv(os.path.join(args.out, "keywords.tsv"), ("word", "frequency", "reference frequency", "keyness"), rows)
    print("key words: %d; first: %s" % (len(rows), ", ".join(r[0] for r in rows[:10])))
    return True


def concordance(lib, args):
    lib.set_current_tool(cv7.TOOL_CONCORDANCE)
    lib.free_files()
    choose_texts(lib, args.inputs, args.mask)
    if not lib.set_search_words([args.concordance]):
        print("error: the search words %r cannot be read" % args.concordance, file=sys.stderr)
        return False
    start = log_size(lib)
    if not lib.compute_concordance():
        return failed(lib, "the concordance of %r" % args.concordance, start)
    rows = []
    for line in lib.concordance_lines():
        left, node, right = line.left_node_right()
        rows.append((line.filename_num_original, line.byte_position, line.word_num, left.strip(), node,
                     right.strip()))
    write_tsv(os.path.join(args.out, "concordance.tsv"),
              ("text", "byte position", "word number", "left", "node", "right"), rows)
    collocates = sorted(lib.collocates(), key=lambda c: (-c.total, c.word))
    print("concordance of %r: %d lines; collocates: %s" % (
        args.concordance, len(rows), ", ".join("%s %d" % (c.word, c.total) for c in collocates[:10])))
    return True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", nargs="*", default=[SAMPLE], help="texts or folders (default: the sample corpus)")
    parser.add_argument("--library", required=True, help="the analysis library (libCV7_General_API_DLL.so)")
    parser.add_argument("--out", default="cv7_example_py_out", help="output folder (made when missing)")
    parser.add_argument("--mask", default="*", help="files taken from a folder input (default *)")
    parser.add_argument("--reference", default=REFERENCE, help="reference-corpus word list for the key words")
    parser.add_argument("--concordance", default="from", help="search words of the concordance (default from)")
    parser.add_argument("--settings", default=SETTINGS,
                        help="general settings file, used through a private settings folder "
                             "(default tools/example_settings.ini; 'user' reads your own)")
    parser.add_argument("--verbose", action="store_true", help="name each text on standard error as it is read")
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    args.out = os.path.abspath(args.out)
    args.reference = os.path.abspath(args.reference)

    with contextlib.ExitStack() as stack:
        # The private folder lives as long as the run: the log and the
        # library's temporary files are made there.
        if args.settings != "user":
            stack.enter_context(cv7.PrivateSettings(args.settings))
        lib = cv7.Library(args.library)
        lib.read_settings()
        if args.verbose:
            lib.set_progress(show=lambda n, out_of, name: print("reading %s (%d of %d)" % (name, n, out_of),
                                                                file=sys.stderr))
        ok = word_list(lib, args)
        ok = ok and key_words(lib, args)
        ok = concordance(lib, args) and ok
        lib.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
