#!/usr/bin/python3
"""tools/example.py against the built library, checked by a second route.

Runs the Python example (ctypes over the C interface) on the sample corpus
with the example settings, and the C example caller on the same texts with
the same settings, asked to save its word list as text: that file is written
by the library itself (SaveWordList, one "word<TAB>frequency" line per row,
UTF-16), so the check does not depend on how the C caller prints. The
word-list rows (word, frequency, in the list's alphabetical order) must be
the same. The Python example's other tables must be there with their header
rows, and its key-word and concordance rows must agree with what the library
counted (every concordance node is the search word; every key word is in
the word list with the same frequency).

    check_example_py.py --library LIB --example CV7_EXAMPLE --source TOP
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def sandbox_env(root, settings):
    """An environment whose home holds the settings as the library's
    general settings file (HOME/corvan7/cv7controller.ini)."""
    env = dict(os.environ)
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                      ("XDG_RUNTIME_DIR", "run"), ("TMPDIR", "tmp")):
        path = os.path.join(root, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    os.makedirs(os.path.join(root, "home", "corvan7"), exist_ok=True)
    shutil.copyfile(settings, os.path.join(root, "home", "corvan7", "cv7controller.ini"))
    return env


def run(command, env):
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        fail("%s exited %d\n%s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    return done


def read_tsv(path, header):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    if not rows or tuple(rows[0]) != header:
        fail("%s: header %r, wanted %r" % (path, rows[0] if rows else None, header))
    return rows[1:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    corpus = os.path.join(args.source, "tools", "sample_corpus")
    settings = os.path.join(args.source, "tools", "example_settings.ini")

    root = tempfile.mkdtemp(prefix="cv7-example-py-")
    try:
        py_out = os.path.join(root, "py")
        done = run(["/usr/bin/python3", os.path.join(args.source, "tools", "example.py"), "--library", args.library,
                    "--out", py_out, "--settings", settings, "--verbose", corpus],
                   sandbox_env(os.path.join(root, "py-env"), settings))
        print(done.stdout, end="")
        # The progress callback names every text the word list reads.
        read = [line for line in done.stderr.splitlines() if line.startswith("reading ")]
        for name in ("garden.txt", "harbour.txt", "cafe_utf8.txt", "lighthouse_utf16.txt"):
            if not any(line.startswith("reading " + name + " (") for line in read):
                fail("the progress callback never named %s:\n%s" % (name, done.stderr))

        c_out = os.path.join(root, "c")
        run([args.example, "--out", c_out, "--save", "wordlist.txt", "--as-text", "--top", "0",
             "--library", args.library, corpus], sandbox_env(os.path.join(root, "c-env"), settings))
        with open(os.path.join(c_out, "wordlist.txt"), encoding="utf-16") as f:
            c_rows = [tuple(line.rstrip("\r\n").split("\t")) for line in f if line.strip()]

        py_rows = read_tsv(os.path.join(py_out, "wordlist.tsv"), ("word", "frequency", "texts"))
        words = [(r[0], r[1]) for r in py_rows]
        if len(words) < 100:
            fail("the Python word list has only %d rows" % len(words))
        if words != c_rows:
            diff = [(a, b) for a, b in zip(words, c_rows) if a != b][:5]
            fail("word-list rows differ: Python %d rows, C %d rows; first differences %r"
                 % (len(words), len(c_rows), diff))

        frequency = dict(words)
        key_words = read_tsv(os.path.join(py_out, "keywords.tsv"),
                             ("word", "frequency", "reference frequency", "keyness"))
        if not key_words:
            fail("no key words")
        for word, freq, _ref, keyness in key_words:
            if frequency.get(word) != freq:
                fail("key word %s has frequency %s, the word list %s" % (word, freq, frequency.get(word)))
            float(keyness)

        lines = read_tsv(os.path.join(py_out, "concordance.tsv"),
                         ("text", "byte position", "word number", "left", "node", "right"))
        if len(lines) != int(frequency.get("FROM", "0")):
            fail("%d concordance lines of 'from', the word list counts %s" % (len(lines), frequency.get("FROM")))
        for row in lines:
            if row[4].lower() != "from":
                fail("a concordance line's node is %r" % row[4])
        print("word list: %d rows equal by both routes; %d key words; %d concordance lines"
              % (len(words), len(key_words), len(lines)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
