#!/usr/bin/env bash
# Cross-checks the library's key words against the independent Python peer.
#
#   bench/keyness_crosscheck.sh [STUDY_BOOK] [REFERENCE_BOOK]
#
# Builds the King James corpus under /tmp/kjv (bench/make_kjv_corpus.sh),
# builds the library with the drivers (build-bench-kw, -DCV7_BUILD_BENCH=ON),
# makes word lists of the study book (default Genesis) and the reference
# text (default the whole Bible) with the library, computes their key words
# through the key-words holder (files in, as the library's callers do) and
# compares the log-likelihood of every key word with bench/keyness_peer.py
# (relative difference at most 1e-4). Exit status: the peer's.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
corpus=/tmp/kjv
build="$root/build-bench-kw"
work="$(mktemp -d "${TMPDIR:-/tmp}/cv7_keyness.XXXXXX")"
trap 'rm -rf "$work"' EXIT

study="${1:-$corpus/books/01_Genesis.txt}"
reference="${2:-$corpus/kjv.txt}"

"$here/make_kjv_corpus.sh" "$corpus" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCV7_BUILD_BENCH=ON >/dev/null
if ! cmake --build "$build" --target driver_keyness >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  exit 2
fi

driver="$(find "$build" -type f -name driver_keyness -perm -u+x | head -n 1)"
"$driver" "$study" "$reference" "$work"
python3 "$here/keyness_peer.py" "$work/study.tsv" "$work/reference.tsv" --compare "$work/ours.tsv"
