#!/usr/bin/env bash
# The example run: installs the Debian packages the build needs, configures
# and builds the library and the example caller, then runs the caller on
# the bundled sample corpus:
#   1. a word list of every sample text (top rows printed, list saved);
#   2. one word list per text, saved as text;
#   3. a word list of harbour.txt, then its key words against the bundled
#      reference list (tools/sample_corpus/reference/sample_reference.lst),
#      saved, and both as tab-separated tables;
#   4. a concordance of "from" (found in the plain, UTF-8, UTF-16 and zipped
#      texts) with its top collocates, saved as a concordance file, its lines
#      and collocates as tab-separated tables, and a report of its hits per
#      text.
# Everything the run writes goes under build/example/ (a private home,
# settings and temporary folder included); the sample corpus is only read.
#   scripts/run_example.sh [extra cv7_example options for step 1]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
# Only the library's own packages: the tests' and benchmarks' are left to
# scripts/test.sh, so the tests are not configured here.
bash scripts/deps.sh --library

build=build
export CCACHE_BASEDIR="$top"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B "$build" -G Ninja -DCV7_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target cv7_example

work="$top/$build/example"
rm -rf "$work"
mkdir -p "$work/home/corvan7" "$work/config" "$work/state" "$work/run" "$work/tmp" "$work/out"
chmod 700 "$work/home" "$work/config" "$work/state" "$work/run" "$work/tmp"
cp tools/example_settings.ini "$work/home/corvan7/cv7controller.ini"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
       XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"

example="$top/$build/bin/cv7_example"
corpus="$top/tools/sample_corpus"
out="$work/out"

echo "== 1. word list of every sample text"
"$example" --out "$out" --save all_texts.lst --top 20 "$@" "$corpus"

echo
echo "== 2. one word list per text, as text"
"$example" --out "$out/per_text" --per-text --as-text "$corpus"
ls -1 "$out/per_text"

echo
echo "== 3. key words of harbour.txt against the reference list"
"$example" --out "$out" --save harbour.lst --top 10 --save-keys harbour.kws --tsv "$out/tables" \
  --reference "$corpus/reference/sample_reference.lst" "$corpus/harbour.txt"

echo
echo "== 4. a concordance of \"from\" in every sample text, with its collocates"
"$example" --out "$out" --no-wordlist --concordance from --lines 20 --collocates 10 --save-conc from.cnc \
  --hits from_hits.txt --tsv "$out/tables" "$corpus"

echo
echo "results are in $out"
