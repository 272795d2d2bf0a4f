#!/usr/bin/env python3
"""Writes a zip archive of N short texts cut from a corpus (deflated), for
driver_wordlist FOLDER --zips.

    bench/make_zipped_texts.py CORPUS N WORDS_PER_TEXT OUT.zip
"""
import random
import sys
import zipfile


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    corpus, n, per_text, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    with open(corpus, encoding="utf-8", errors="replace") as f:
        words = f.read().split()
    if len(words) <= per_text:
        sys.exit("corpus too short")
    rng = random.Random(1)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(n):
            s = rng.randrange(0, len(words) - per_text)
            z.writestr(f"text{i:05d}.txt", " ".join(words[s:s + per_text]))


if __name__ == "__main__":
    main()
