#!/usr/bin/env python3
"""A text of a large vocabulary for the word-list benchmarks.

    python3 bench/make_zipf_corpus.py OUT.txt [--seed N] [--vocabulary N] [--draws N]

Writes, in ASCII, first VOCABULARY random lower-case words of 3 to 12
letters (lengths and letters uniform), each written once, then DRAWS words
drawn from that vocabulary with Zipf weights 1/rank (the first word made
is rank 1), twelve words a line separated by single spaces. The defaults
(seed 1, 1,000,000 words, 4,000,000 draws) give about 43 MB with some
900,000 distinct words: a vocabulary like a web corpus's, where most types
occur once or twice and a few thousand carry most tokens.

The same arguments always give the same bytes (random.Random with the seed,
standard library only). The file is written under a temporary name and
renamed into place when complete. Prints the path and its size in bytes.
"""
import argparse
import itertools
import os
import random
import string
import sys

WORDS_PER_LINE = 12


def make_vocabulary(rng, count):
    letters = string.ascii_lowercase
    return ["".join(rng.choices(letters, k=rng.randint(3, 12))) for _ in range(count)]


def zipf_draws(rng, vocabulary, count):
    cumulative = list(itertools.accumulate(1.0 / rank for rank in range(1, len(vocabulary) + 1)))
    # Drawn in blocks so that memory stays small whatever the count.
    block = 100_000
    done = 0
    while done < count:
        n = min(block, count - done)
        yield from rng.choices(vocabulary, cum_weights=cumulative, k=n)
        done += n


def write_lines(out, words):
    it = iter(words)
    while True:
        line = list(itertools.islice(it, WORDS_PER_LINE))
        if not line:
            return
        out.write(" ".join(line))
        out.write("\n")


def main(argv):
    parser = argparse.ArgumentParser(description="Writes a seeded text of a large Zipf-distributed vocabulary.")
    parser.add_argument("out", help="the text to write")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--vocabulary", type=int, default=1_000_000, help="random words, each written once")
    parser.add_argument("--draws", type=int, default=4_000_000, help="words drawn with weights 1/rank")
    args = parser.parse_args(argv)
    if args.vocabulary < 1 or args.draws < 0:
        parser.error("--vocabulary must be at least 1 and --draws at least 0")

    rng = random.Random(args.seed)
    vocabulary = make_vocabulary(rng, args.vocabulary)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as out:
        write_lines(out, itertools.chain(vocabulary, zipf_draws(rng, vocabulary, args.draws)))
    os.replace(tmp, args.out)
    print(f"{args.out}\t{os.path.getsize(args.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
