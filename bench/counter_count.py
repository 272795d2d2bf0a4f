#!/usr/bin/env python3
"""Plain word counter: the Python peer of the library's word list.

    python3 bench/counter_count.py FILE [> COUNTS.tsv]

A word is a maximal run of Unicode letters (regex [^\\W\\d_]+), upper-cased
with str.upper(); counting is a collections.Counter. The file is decoded
from its byte-order mark (UTF-8, UTF-16 LE/BE), else as UTF-8; bytes that are
not UTF-8 become U+FFFD, which is not a letter and so ends a word.

Output (stdout, UTF-8): a first line "#total<TAB>N" (N = number of word
tokens), then "word<TAB>freq" per type, by frequency descending and then by
word. This is the input format of bench/keyness_peer.py, so two runs give
the study and reference lists of a keyness comparison.

The text is read in 1 MiB chunks; a word cut at a chunk end is carried over
to the next chunk, so memory stays bounded by the number of types.
"""

import codecs
import collections
import re
import sys

WORD = re.compile(r"[^\W\d_]+")
TRAILING_WORD = re.compile(r"[^\W\d_]+\Z")
CHUNK = 1 << 20


def detect_encoding(head: bytes) -> str:
    if head.startswith(codecs.BOM_UTF8):
        return "utf-8-sig"
    if head.startswith(codecs.BOM_UTF16_LE):
        return "utf-16"  # the codec consumes the BOM and picks the order
    if head.startswith(codecs.BOM_UTF16_BE):
        return "utf-16"
    return "utf-8"


def count_words(path: str) -> collections.Counter:
    with open(path, "rb") as raw:
        head = raw.read(4)
    counts: collections.Counter = collections.Counter()
    encoding = detect_encoding(head)
    with open(path, "r", encoding=encoding, errors="replace", newline="") as f:
        carry = ""
        while True:
            chunk = f.read(CHUNK)
            if not chunk:
                break
            text = carry + chunk
            m = TRAILING_WORD.search(text)
            if m:
                carry = text[m.start():]
                text = text[:m.start()]
            else:
                carry = ""
            counts.update(WORD.findall(text.upper()))
        if carry:
            counts.update(WORD.findall(carry.upper()))
    return counts


def main(argv: list) -> int:
    if len(argv) != 2:
        print(f"usage: {argv[0]} FILE", file=sys.stderr)
        return 2
    try:
        counts = count_words(argv[1])
    except OSError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    out = sys.stdout
    out.reconfigure(encoding="utf-8", newline="\n")
    out.write(f"#total\t{sum(counts.values())}\n")
    for word, freq in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
        out.write(f"{word}\t{freq}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
