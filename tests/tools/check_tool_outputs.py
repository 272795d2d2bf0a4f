#!/usr/bin/python3
"""Checks cv7_tool's outputs as other programs read them: every table with
Python's csv module (the tab dialect) for its header row, its columns and
the types of its number columns; the concordance workbook with xlrd against
the concordance table; the key-words workbook's summary and text sheets
against the key-words table (totals summed here, not taken from the tool).

    check_tool_outputs.py ROOT

ROOT holds one folder per task run (analyses, index, plot, keywords_xls,
concordance_xls, and keyword_plot_STEM for each text's key-word plot); each
table found there is checked. Prints one line per file read; exits 1 with
the faults found.
"""
import csv
import sys
from collections import defaultdict
from pathlib import Path

import xlrd

SHEET_ROWS = 65536
ASSOCIATION = ["Dice", "MI", "MI3", "Z", "log-likelihood", "T", "log ratio"]
PLOT = ["row", "name", "range", "largest range", "hits", "positions", "left", "top", "width", "height"]
# Leading columns, the integer columns and the float columns of each table.
TABLES = {
    "analyses/collocates.tsv": (["word", "search word", "texts", "total", "left", "right"],
                                {"texts", "total", "left", "right"}, set(ASSOCIATION)),
    "analyses/clusters.tsv": (["cluster", "frequency", "length", "related"], {"frequency", "length"}, set()),
    "analyses/patterns.tsv": (["rank", "L5", "L5 frequency"], {"rank", "L5 frequency", "C frequency"}, set()),
    "index/index_clusters.tsv": (["cluster", "frequency", "texts"], {"frequency", "texts"}, set()),
    "index/relationships.tsv": (["word 1", "word 2", "joint", "texts", "distance"] + ASSOCIATION,
                                {"joint", "texts", "distance"}, set(ASSOCIATION)),
    "plot/plot.tsv": (PLOT, set(PLOT) - {"name", "positions"}, set()),
    "keyword_plot_*/keyword_plot.tsv": (PLOT, set(PLOT) - {"name", "positions"}, set()),
    "keywords_xls/keywords.tsv": (["text", "word", "frequency", "reference frequency", "keyness"],
                                  {"frequency", "reference frequency"}, {"keyness"}),
    "concordance_xls/concordance.tsv": (["file", "byte position", "word number", "left", "node", "right"],
                                        {"byte position", "word number"}, set()),
}

faults = []
# A plot row's positions are one cell: the overall row of a frequent word
# in a large corpus holds hundreds of thousands of characters, past the
# csv module's default cap on a field.
csv.field_size_limit(sys.maxsize)


def fault(message):
    faults.append(message)


def read_table(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, dialect="excel-tab"))


def as_dicts(rows):
    return [dict(zip(rows[0], r)) for r in rows[1:]]


def check_table(root, name, leading, integers, floats):
    path = root / name
    if not path.exists():
        fault(f"{name}: missing")
        return None
    rows = read_table(path)
    if not rows or rows[0][:len(leading)] != leading:
        fault(f"{name}: header {rows[0] if rows else None} does not begin {leading}")
        return None
    width = len(rows[0])
    for n, row in enumerate(rows[1:], 2):
        if len(row) != width:
            fault(f"{name} line {n}: {len(row)} cells, not {width}")
            continue
        for heading, cell in zip(rows[0], row):
            try:
                if heading in integers:
                    int(cell)
                elif heading in floats:
                    float(cell)
            except ValueError:
                fault(f"{name} line {n}: {heading} {cell!r} is not a number")
    print(f"{name}: {len(rows) - 1} rows")
    return rows


def check_contents(tables):
    clusters = tables.get("analyses/clusters.tsv")
    for row in as_dicts(clusters or [[]]):
        if int(row["length"]) != len(row["cluster"].split()):
            fault(f"clusters.tsv: {row['cluster']!r} is not {row['length']} words long")
    plots = [name for name in tables if name.endswith("plot.tsv")]
    for name in plots:
        for row in as_dicts(tables.get(name) or [[]]):
            if int(row["hits"]) != len(row["positions"].split()):
                fault(f"{name}: row {row['row']} has {row['hits']} hits but positions {row['positions']!r}")
    for row in as_dicts(tables.get("concordance_xls/concordance.tsv") or [[]]):
        if not row["node"]:
            fault(f"concordance.tsv: a line without its node: {row}")


def check_concordance_workbook(root, rows):
    book = xlrd.open_workbook(str(root / "concordance_xls" / "concordance.xls"))
    sheet = book.sheet_by_index(0)
    if sheet.name != "Concordance":
        fault(f"concordance.xls: the sheet is named {sheet.name!r}")
    # A sheet holds 65,536 rows: the heading and the table's first lines.
    if sheet.nrows != min(len(rows), SHEET_ROWS):
        fault(f"concordance.xls: {sheet.nrows} rows, the table {len(rows)}")
    numbers = {1, 2}
    for r, row in enumerate(rows[:sheet.nrows]):
        for c, expected in enumerate(row):
            cell = sheet.cell(r, c)
            if r > 0 and c in numbers:
                if cell.ctype != xlrd.XL_CELL_NUMBER or cell.value != float(expected):
                    fault(f"concordance.xls ({r}, {c}): {cell.value!r}, the table {expected!r}")
            elif cell.value != expected:
                fault(f"concordance.xls ({r}, {c}): {cell.value!r}, the table {expected!r}")
    print(f"concordance.xls: {sheet.nrows} rows")


def check_keywords_workbook(root, rows):
    book = xlrd.open_workbook(str(root / "keywords_xls" / "keywords.xls"))
    totals = defaultdict(lambda: [0, 0])
    by_text = defaultdict(set)
    for row in as_dicts(rows):
        by_text[row["text"]].add(row["word"])
        if int(row["frequency"]) > 0:
            totals[row["word"]][0] += int(row["frequency"])
            totals[row["word"]][1] += 1
    expected = {w: tuple(t) for w, t in totals.items()}
    for index, order in ((0, "frequency"), (1, "word")):
        sheet = book.sheet_by_index(index)
        got = {}
        previous = None
        for r in range(2, sheet.nrows):
            word, freq, texts = (sheet.cell_value(r, c) for c in range(3))
            got[word] = (int(freq), int(texts))
            key = -freq if order == "frequency" else None
            if key is not None and previous is not None and key < previous:
                fault(f"keywords.xls sheet {index}: {word!r} is out of frequency order")
            previous = key
        if got != expected:
            fault(f"keywords.xls sheet {index}: {sorted(got.items())} is not {sorted(expected.items())}")
    texts = list(by_text)  # in the table's order, the batch's
    if book.nsheets != 3 + len(texts):
        fault(f"keywords.xls: {book.nsheets} sheets for {len(texts)} texts")
    for n, text in enumerate(texts):
        sheet = book.sheet_by_index(3 + n)
        if sheet.name != Path(text).stem.upper():
            fault(f"keywords.xls: sheet {3 + n} is named {sheet.name!r}, not after {text}")
        words = {sheet.cell_value(r, 0) for r in range(2, sheet.nrows)}
        if words != by_text[text]:
            fault(f"keywords.xls sheet {sheet.name}: {sorted(words)} is not {sorted(by_text[text])}")
    print(f"keywords.xls: {book.nsheets} sheets")


def main():
    root = Path(sys.argv[1])
    tables = {}
    for pattern, (leading, integers, floats) in TABLES.items():
        names = sorted(str(p.relative_to(root)) for p in root.glob(pattern)) if "*" in pattern else [pattern]
        if not names:
            fault(f"{pattern}: missing")
        for name in names:
            tables[name] = check_table(root, name, leading, integers, floats)
    check_contents(tables)
    if tables["concordance_xls/concordance.tsv"]:
        check_concordance_workbook(root, tables["concordance_xls/concordance.tsv"])
    if tables["keywords_xls/keywords.tsv"]:
        check_keywords_workbook(root, tables["keywords_xls/keywords.tsv"])
    for f in faults:
        print("FAULT:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
