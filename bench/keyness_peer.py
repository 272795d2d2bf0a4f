#!/usr/bin/env python3
"""Independent, plain log-likelihood keyness: the peer of the key-words engine.

    python3 bench/keyness_peer.py STUDY_COUNTS REFERENCE_COUNTS
    python3 bench/keyness_peer.py STUDY_COUNTS REFERENCE_COUNTS --compare OURS.tsv
    python3 bench/keyness_peer.py --self-test

Count files: one "word<TAB>freq" per line, UTF-8 or UTF-16 (detected from the
byte-order mark; without one, UTF-8). An optional first line "#total<TAB>N"
gives the corpus size in tokens; without it the total is the sum of the
frequencies. bench/counter_count.py writes this format. Empty lines are
ignored; anything else malformed (no tab, a frequency that is not a
non-negative integer, a duplicated word, a total smaller than the sum of the
frequencies, a zero total) is an error naming the file and line.

For every word of either list (a + b > 0), with a = study frequency,
b = reference frequency, c = study total, d = reference total:
    E1 = c(a+b)/(c+d),  E2 = d(a+b)/(c+d)
    G2 = 2 (a ln(a/E1) + b ln(b/E2))           with 0 ln 0 = 0
    BIC = G2 - ln(c+d)
    log ratio = log2((a/c) / (b/d)), a zero frequency counted as 0.5
                (so a word absent from one side gets a finite ratio)
    p = erfc(sqrt(G2/2))                        (chi-square, 1 df)
G2 is a sum of terms that cancel; rounding can leave it a hair below zero,
so it is clamped at 0 (G2 >= 0 always holds exactly).
G2 carries no sign: the log ratio tells over-use (> 0) from under-use (< 0).

Output (stdout, UTF-8): "word<TAB>a<TAB>b<TAB>G2<TAB>BIC<TAB>logratio<TAB>p", by
G2 descending, ties by word; floats in Python's shortest round-trip form.

--compare OURS.tsv reads the library's output in the same columns (UTF-8 or
UTF-16 with BOM; lines starting with '#' and a non-numeric header line are
skipped) and reports the largest relative difference of G2 over the words in
both lists, relative = |ours - peer| / max(|peer|, 1e-9). Exit status 1 when
it exceeds 1e-4, or when no word is in both lists (nothing was compared);
words found in only one list and differing a/b counts are reported.

Exit status: 0 success, 1 comparison failed, 2 bad usage or bad input.
"""

import argparse
import codecs
import math
import sys

ZERO_FREQ_FOR_RATIO = 0.5
COMPARE_TOLERANCE = 1e-4
RELATIVE_FLOOR = 1e-9


class InputError(Exception):
    pass


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(codecs.BOM_UTF8):
        encoding, data = "utf-8", data[len(codecs.BOM_UTF8):]
    elif data.startswith(codecs.BOM_UTF16_LE):
        encoding, data = "utf-16-le", data[2:]
    elif data.startswith(codecs.BOM_UTF16_BE):
        encoding, data = "utf-16-be", data[2:]
    else:
        encoding = "utf-8"
    try:
        return data.decode(encoding)
    except UnicodeDecodeError as e:
        raise InputError(f"{path}: not valid {encoding}: {e}") from None


def parse_count(text, path, lineno):
    try:
        value = int(text)
    except ValueError:
        raise InputError(f"{path}:{lineno}: not an integer: {text!r}") from None
    if value < 0:
        raise InputError(f"{path}:{lineno}: negative count: {value}")
    return value


def read_counts(path):
    """Returns ({word: freq}, total)."""
    counts = {}
    total = None
    for lineno, line in enumerate(read_text(path).splitlines(), 1):
        if not line.strip():
            continue
        fields = line.split("\t")
        if lineno == 1 and fields[0] == "#total":
            if len(fields) != 2:
                raise InputError(f"{path}:1: expected '#total<TAB>N'")
            total = parse_count(fields[1].strip(), path, lineno)
            continue
        if len(fields) != 2:
            raise InputError(f"{path}:{lineno}: expected 'word<TAB>freq'")
        word, freq = fields[0], parse_count(fields[1].strip(), path, lineno)
        if word in counts:
            raise InputError(f"{path}:{lineno}: duplicated word {word!r}")
        counts[word] = freq
    listed = sum(counts.values())
    if total is None:
        total = listed
    elif total < listed:
        raise InputError(f"{path}: #total {total} is smaller than the sum of the frequencies {listed}")
    if total == 0:
        raise InputError(f"{path}: the corpus total is zero")
    return counts, total


def x_ln_x_over_e(x, e):
    return 0.0 if x == 0 else x * math.log(x / e)


def keyness(a, b, c, d):
    """Returns (G2, BIC, log ratio, p) for one word."""
    n = c + d
    e1 = c * (a + b) / n
    e2 = d * (a + b) / n
    g2 = max(0.0, 2.0 * (x_ln_x_over_e(a, e1) + x_ln_x_over_e(b, e2)))
    bic = g2 - math.log(n)
    ra = a if a > 0 else ZERO_FREQ_FOR_RATIO
    rb = b if b > 0 else ZERO_FREQ_FOR_RATIO
    log_ratio = math.log2((ra / c) / (rb / d))
    p = math.erfc(math.sqrt(g2 / 2.0))
    return g2, bic, log_ratio, p


def keyness_table(study, c, reference, d):
    rows = []
    for word in set(study) | set(reference):
        a, b = study.get(word, 0), reference.get(word, 0)
        if a + b == 0:
            continue
        rows.append((word, a, b) + keyness(a, b, c, d))
    rows.sort(key=lambda r: (-r[3], r[0]))
    return rows


def read_ours(path):
    """Reads the library's table: {word: (a, b, G2)}."""
    ours = {}
    for lineno, line in enumerate(read_text(path).splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < 4:
            raise InputError(f"{path}:{lineno}: expected at least word, a, b, G2")
        try:
            a, b, g2 = float(fields[1]), float(fields[2]), float(fields[3])
        except ValueError:
            if lineno == 1:
                continue  # a column-heading line
            raise InputError(f"{path}:{lineno}: a, b or G2 is not a number") from None
        if fields[0] in ours:
            raise InputError(f"{path}:{lineno}: duplicated word {fields[0]!r}")
        ours[fields[0]] = (a, b, g2)
    return ours


def compare(rows, ours, out):
    peer = {r[0]: r for r in rows}
    common = [w for w in ours if w in peer]
    only_ours = len(ours) - len(common)
    only_peer = len(peer) - len(common)
    worst_word, worst = None, 0.0
    count_mismatch = []
    for w in common:
        _, a, b, g2 = peer[w][:4]
        oa, ob, og2 = ours[w]
        if (oa, ob) != (a, b):
            count_mismatch.append(w)
        rel = abs(og2 - g2) / max(abs(g2), RELATIVE_FLOOR)
        if not math.isfinite(og2):
            rel = math.inf
        if worst_word is None or rel > worst:
            worst_word, worst = w, rel
    out.write(f"compared\t{len(common)}\n")
    out.write(f"only_in_ours\t{only_ours}\n")
    out.write(f"only_in_peer\t{only_peer}\n")
    out.write(f"count_mismatches\t{len(count_mismatch)}\n")
    for w in sorted(count_mismatch)[:10]:
        out.write(f"  {w}\tours a={ours[w][0]:g} b={ours[w][1]:g}\tpeer a={peer[w][1]} b={peer[w][2]}\n")
    if not common:
        out.write("result\tFAIL (no word in both lists)\n")
        return 1
    w = worst_word
    out.write(f"max_rel_diff_G2\t{worst!r}\t{w}\tours={ours[w][2]!r}\tpeer={peer[w][3]!r}\n")
    ok = worst <= COMPARE_TOLERANCE
    out.write(f"result\t{'OK' if ok else 'FAIL'} (tolerance {COMPARE_TOLERANCE:g})\n")
    return 0 if ok else 1


def self_test():
    """Checks the arithmetic against values worked out by hand and against
    the chi-square 1-df critical values; returns 0 when all hold."""
    failures = []

    def near(name, got, want, tol=1e-12):
        if not abs(got - want) <= tol * max(1.0, abs(want)):
            failures.append(f"{name}: got {got!r}, want {want!r}")

    # a=100, b=50, c=d=10000: E1=E2=75, G2 = 2(100 ln(4/3) + 50 ln(2/3));
    # 16.98990367953974729... worked out to 50 digits with decimal.
    g2, bic, lr, p = keyness(100, 50, 10000, 10000)
    near("G2 balanced", g2, 16.989903679539747, 1e-14)
    near("BIC balanced", bic, g2 - math.log(20000))
    near("log ratio balanced", lr, 1.0)
    # b = 0: only the study term counts; the ratio uses 0.5 for b.
    g2, _, lr, _ = keyness(10, 0, 1000, 3000)
    near("G2 b=0", g2, 2 * 10 * math.log(4.0))
    near("log ratio b=0", lr, math.log2((10 / 1000) / (0.5 / 3000)))
    # a = 0: under-use; symmetric to the case above.
    g2, _, lr, _ = keyness(0, 10, 3000, 1000)
    near("G2 a=0", g2, 2 * 10 * math.log(4.0))
    near("log ratio a=0", lr, -math.log2((10 / 1000) / (0.5 / 3000)))
    # Same relative frequency on both sides: no keyness at all.
    g2, _, lr, p = keyness(7, 21, 1000, 3000)
    near("G2 equal rates", g2, 0.0)
    near("p equal rates", p, 1.0)
    near("log ratio equal rates", lr, 0.0)
    # p-values at the chi-square 1-df critical values.
    for crit, want in ((3.841458820694124, 0.05), (6.634896601021214, 0.01),
                       (10.827566170662733, 0.001), (15.136705226623606, 0.0001)):
        near(f"p at {crit}", math.erfc(math.sqrt(crit / 2)), want, 1e-9)
    # Rounding never yields a negative G2 (the p-value would fail on it).
    for a, b, c, d in ((1, 3, 1000001, 3000003), (333, 999, 10**9, 3 * 10**9)):
        if keyness(a, b, c, d)[0] < 0:
            failures.append(f"negative G2 for {(a, b, c, d)}")
    for f in failures:
        print("FAIL", f, file=sys.stderr)
    print("self-test:", "FAIL" if failures else "OK")
    return 1 if failures else 0


def main(argv):
    ap = argparse.ArgumentParser(description="Plain log-likelihood keyness (peer check).")
    ap.add_argument("study", nargs="?", help="study corpus counts (word<TAB>freq)")
    ap.add_argument("reference", nargs="?", help="reference corpus counts (word<TAB>freq)")
    ap.add_argument("--compare", metavar="OURS.tsv", help="compare G2 with the library's table")
    ap.add_argument("--self-test", action="store_true", help="check the arithmetic and exit")
    args = ap.parse_args(argv[1:])
    if args.self_test:
        return self_test()
    if not args.study or not args.reference:
        ap.print_usage(sys.stderr)
        return 2
    out = sys.stdout
    out.reconfigure(encoding="utf-8", newline="\n")
    try:
        study, c = read_counts(args.study)
        reference, d = read_counts(args.reference)
        rows = keyness_table(study, c, reference, d)
        if args.compare:
            return compare(rows, read_ours(args.compare), out)
    except (OSError, InputError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    for word, a, b, g2, bic, lr, p in rows:
        out.write(f"{word}\t{a}\t{b}\t{g2!r}\t{bic!r}\t{lr!r}\t{p!r}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
