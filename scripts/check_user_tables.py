#!/usr/bin/python3
"""The checks of scripts/check_user_tables.sh that read the example caller's
tables back as their users would (see that script).

    check_user_tables.py keyness TDIR DUMP
        keywords.tsv of TDIR against DUMP, the saved key-word file's rows as
        the library reads them ("word TAB keyness" lines of
        key_words_of_file): the same words, in the same order, each with the
        file's keyness (compared as singles).

    check_user_tables.py libreoffice WORK NAME=TDIR...
        every table of each TDIR opened in LibreOffice Calc (headless, a
        private profile under WORK; text columns as text, number columns
        read in the C number form) and written back as CSV: the header is
        the table's, and every row holds the cells Python's csv module reads
        from the table (numbers compared as numbers).

Prints one line per table checked; exits 1 with the faults found (each
naming its table), 2 when a check could not be run.
"""
import csv
import math
import os
import shutil
import struct
import subprocess
import sys
from pathlib import Path

# Each table's columns, and the column formats LibreOffice is told to read
# them with (2 text, 10 a number in the C form): a word such as "007" or
# "1/2" must stay the text it is.
COLUMNS = {
    "wordlist": ["word", "frequency", "texts", "percent"],
    "keywords": ["word", "frequency", "reference frequency", "keyness"],
    "concordance": ["file", "byte position", "word number", "left", "node", "right"],
    "collocates": ["word", "total", "left", "right"],
}
TEXT_COLUMNS = {"word", "file", "left", "node", "right"}
# The position columns of collocates.tsv (L5 .. C .. R5) are numbers too.
MAX_COLUMNS = 64


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, dialect="excel-tab"))


def single(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def keyness(tdir, dump):
    table = Path(tdir) / "keywords.tsv"
    rows = read_tsv(table)[1:]
    with open(dump, encoding="utf-8", newline="") as f:
        saved = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    faults = []
    if len(rows) != len(saved):
        faults.append(f"{table}: {len(rows)} key words, the saved file {len(saved)}")
    for n, (row, (word, value)) in enumerate(zip(rows, saved), 2):
        if row[0] != word:
            faults.append(f"{table} line {n}: {row[0]!r}, the saved file {word!r}")
        elif single(row[3]) != single(value):
            faults.append(f"{table} line {n}: {word!r} keyness {row[3]}, the saved file {value}")
    print(f"{table}: {len(rows)} key words, keyness as saved" if not faults else f"{table}: {len(faults)} faults")
    return faults


def import_options(kind):
    formats = []
    for i in range(1, MAX_COLUMNS + 1):
        heading = COLUMNS[kind][i - 1] if i <= len(COLUMNS[kind]) else ""
        formats += [str(i), "2" if heading in TEXT_COLUMNS else "10"]
    # tab, double quote, UTF-8, from line 1, the column formats, default
    # language, quoted cells not forced to text, no special numbers.
    return "CSV:9,34,76,1," + "/".join(formats) + ",0,false,false"


# comma, double quote, UTF-8, from line 1, no formats, default language,
# text cells quoted only when needed, the cells' values rather than as shown.
EXPORT = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"
# One office start with a fresh profile takes a few seconds to half a
# minute on a busy machine; one that takes longer is reported, not waited for.
OFFICE_SECONDS = 300


def same_cell(heading, ours, theirs):
    if heading in TEXT_COLUMNS or ours == theirs:
        return ours == theirs
    try:
        a, b = float(ours), float(theirs)
    except ValueError:
        return False
    return math.isclose(a, b, rel_tol=1e-12, abs_tol=0.0)


def libreoffice(work, named):
    soffice = shutil.which("soffice")
    if not soffice:
        print("soffice not found (Debian: libreoffice-calc-nogui)")
        raise SystemExit(2)
    work = Path(work)
    faults = []
    for kind in COLUMNS:
        stage, back = work / kind / "in", work / kind / "out"
        stage.mkdir(parents=True, exist_ok=True)
        back.mkdir(parents=True, exist_ok=True)
        sources = {}
        for item in named:
            name, _, tdir = item.partition("=")
            table = Path(tdir) / f"{kind}.tsv"
            if table.exists():
                staged = stage / f"{name}.tsv"
                shutil.copyfile(table, staged)
                sources[staged] = table
        if not sources:
            continue
        # One office start per kind of table: the column formats differ.
        # Each start has a profile of its own: a start that finds the
        # profile of the one before still held (its office still closing on
        # a busy machine) hands its work to that office and waits for good.
        profile = work / kind / "profile"
        failure = None
        try:
            run = subprocess.run(
                [soffice, f"-env:UserInstallation={profile.as_uri()}", "--headless", "--norestore",
                 f"--infilter={import_options(kind)}", "--convert-to", EXPORT, "--outdir", str(back),
                 *map(str, sources)],
                capture_output=True, text=True, timeout=OFFICE_SECONDS)
            if run.returncode != 0:
                failure = run.stderr.strip()[-300:]
        except subprocess.TimeoutExpired:
            failure = f"it did not finish within {OFFICE_SECONDS} s"
        for staged, table in sources.items():
            converted = back / (staged.stem + ".csv")
            if failure is not None or not converted.exists():
                faults.append(f"{table}: LibreOffice did not convert it: {failure or 'no file written'}")
                continue
            faults += compare(table, COLUMNS[kind], read_tsv(table), converted)
    return faults


def compare(table, columns, ours, converted):
    with open(converted, encoding="utf-8", newline="") as f:
        theirs = list(csv.reader(f))
    faults = []
    header = ours[0]
    if not theirs or theirs[0][:len(columns)] != columns:
        faults.append(f"{table}: LibreOffice reads the header {theirs[:1]}, not one starting {columns}")
    elif theirs[0] != header:
        faults.append(f"{table}: LibreOffice reads the header {theirs[0]}, Python's csv module {header}")
    if len(theirs) != len(ours):
        faults.append(f"{table}: LibreOffice reads {len(theirs)} rows, Python's csv module {len(ours)}")
    for n, (a, b) in enumerate(zip(ours, theirs), 1):
        b = b + [""] * (len(a) - len(b))
        if len(b) != len(a) or any(b[len(a):]):
            faults.append(f"{table} line {n}: LibreOffice reads {len(b)} cells, not {len(a)}")
            continue
        for heading, x, y in zip(header, a, b):
            if n > 1 and not same_cell(heading, x, y):
                faults.append(f"{table} line {n}: {heading} {x!r} reads in LibreOffice as {y!r}")
                break
        if len(faults) > 20:
            break
    if not faults:
        print(f"{table}: {len(ours) - 1} rows in LibreOffice as in Python's csv module")
    return faults


def main(argv):
    if len(argv) >= 4 and argv[1] == "keyness":
        faults = keyness(argv[2], argv[3])
    elif len(argv) >= 4 and argv[1] == "libreoffice":
        faults = libreoffice(argv[2], argv[3:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    os.environ.setdefault("SAL_USE_VCLPLUGIN", "svp")
    sys.exit(main(sys.argv))
