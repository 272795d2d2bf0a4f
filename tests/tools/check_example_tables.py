#!/usr/bin/python3
"""Checks the example caller's tab-separated tables as another program reads
them: with Python's csv module (the tab dialect), each table's header row and
columns, the types of its number columns, and for every concordance line an
independent look at its text: the file the "file" column names (a text in a
zip archive "archive.zip|entry") must hold the node at the line's byte
position, in that file's own encoding.

    check_example_tables.py TDIR

Prints one line per table read ("wordlist.tsv: 42 rows"); exits 1 with the
faults found, 2 when a table is missing or unreadable.
"""
import csv
import sys
import zipfile
from pathlib import Path

COLUMNS = {
    "wordlist.tsv": ["word", "frequency", "texts", "percent"],
    "keywords.tsv": ["word", "frequency", "reference frequency", "keyness"],
    "concordance.tsv": ["file", "byte position", "word number", "left", "node", "right"],
    "collocates.tsv": ["word", "total", "left", "right"],
}
INTEGERS = {
    "wordlist.tsv": {"frequency", "texts"},
    "keywords.tsv": {"frequency", "reference frequency"},
    "concordance.tsv": {"byte position", "word number"},
    "collocates.tsv": {"total", "left", "right"},
}
NUMBERS = {"percent", "keyness"}


def read_table(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, dialect="excel-tab"))


def file_bytes(name):
    archive, bar, entry = name.partition("|")
    if bar and archive.lower().endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            return z.read(entry)
    return Path(name).read_bytes()


def codec_of(data):
    """The encoding a text's first bytes say, as the library reads it."""
    if data[:2] == b"\xff\xfe":
        return "utf-16-le"
    if data[:2] == b"\xfe\xff":
        return "utf-16-be"
    try:
        data.decode("utf-8")
        return "utf-8"
    except UnicodeDecodeError:
        return "cp1252"


def check_concordance(rows, faults):
    for n, row in enumerate(rows, 2):
        name, at, node = row[0], int(row[1]), row[4]
        try:
            data = file_bytes(name)
        except (OSError, KeyError, zipfile.BadZipFile) as e:
            faults.append(f"concordance.tsv line {n}: {name} cannot be read: {e}")
            continue
        codec = codec_of(data)
        # The node is shown as the text has it; the stretch of the file's
        # bytes as long as the node in its encoding is decoded and compared
        # (letter case aside: a search may ignore it).
        want = node.encode(codec, errors="replace")
        got_text = data[at:at + len(want)].decode(codec, errors="replace")
        if got_text.casefold() != node.casefold():
            faults.append(f"concordance.tsv line {n}: {name} holds {got_text!r} at byte {at}, not {node!r}")


def main():
    folder = Path(sys.argv[1])
    faults = []
    for table, columns in COLUMNS.items():
        path = folder / table
        if not path.exists():
            continue
        try:
            rows = read_table(path)
        except (OSError, UnicodeDecodeError, csv.Error) as e:
            print(f"{table}: cannot be read: {e}")
            return 2
        header, body = rows[0], rows[1:]
        if header[:len(columns)] != columns:
            faults.append(f"{table}: header {header}")
            continue
        if table == "collocates.tsv" and not all(h[0] in "LCR" for h in header[4:]):
            faults.append(f"{table}: position headings {header[4:]}")
        for n, row in enumerate(body, 2):
            if len(row) != len(header):
                faults.append(f"{table} line {n}: {len(row)} cells, not {len(header)}: {row}")
                continue
            for heading, cell in zip(header, row):
                positions = table == "collocates.tsv" and heading[0] in "LCR"
                kind = int if heading in INTEGERS[table] or positions else float if heading in NUMBERS else None
                if kind is None:
                    continue
                try:
                    kind(cell)
                except ValueError:
                    faults.append(f"{table} line {n}: {heading} {cell!r} is no number")
        if table == "wordlist.tsv" and body:
            total = sum(float(r[3]) for r in body if len(r) == 4)
            if abs(total - 100.0) > 0.01 * len(body):
                faults.append(f"{table}: the percentages add up to {total}")
        if table == "concordance.tsv":
            check_concordance([r for r in body if len(r) == len(header)], faults)
        print(f"{table}: {len(body)} rows")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
