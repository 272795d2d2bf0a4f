#!/usr/bin/env python3
"""Plain n-gram counter: the Python peer of the index's clusters.

    python3 bench/ngram_counter.py MIN MAX FILE... [> COUNTS.tsv]

A word is a maximal run of Unicode letters (regex [^\\W\\d_]+), upper-cased
with str.upper(); each file is one text and n-grams never cross a file's
end. Every n-gram of MIN..MAX words is counted with a collections.Counter.

Output (stdout, UTF-8): "words<TAB>freq" per n-gram, by frequency
descending and then by words; the last line on stderr gives the number of
n-gram types and the seconds taken.
"""

import collections
import re
import sys
import time

WORD = re.compile(r"[^\W\d_]+")


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    low, high = int(sys.argv[1]), int(sys.argv[2])
    t0 = time.monotonic()
    counts = collections.Counter()
    for name in sys.argv[3:]:
        with open(name, encoding="utf-8", errors="replace") as f:
            words = [w.upper() for w in WORD.findall(f.read())]
        for n in range(low, high + 1):
            counts.update(" ".join(words[i:i + n]) for i in range(len(words) - n + 1))
    out = sys.stdout
    for gram, freq in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
        out.write(f"{gram}\t{freq}\n")
    print(f"ngrams\t{len(counts)}\tseconds\t{time.monotonic() - t0:.3f}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
