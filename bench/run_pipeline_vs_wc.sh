#!/usr/bin/env bash
# Compares the text pipeline (read, decode, character kinds) with `wc -w` on
# the same large plain-English text and prints both speeds in MB/s
# (10^6 bytes per second).
#
#   bench/run_pipeline_vs_wc.sh              # ~50 MB of generated text
#   CV7_BENCH_TEXT=/path/corpus.txt bench/run_pipeline_vs_wc.sh
#
# Builds the benchmarks in build-bench (-DCV7_BUILD_BENCH=ON). The text is
# read once before timing, so both tools read it from the page cache; wc is
# timed over several runs and its best run counts, as the benchmark library
# reports its mean over many iterations.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
runs="${CV7_WC_RUNS:-5}"

cmake -S "$root" -B "$build" -G Ninja -DCV7_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_text_pipeline -j4 >/dev/null
bin="$build/bin/bench_text_pipeline"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if [[ -n "${CV7_BENCH_TEXT:-}" ]]; then
  text="$CV7_BENCH_TEXT"
  [[ -f "$text" ]] || { echo "CV7_BENCH_TEXT: no such file: $text" >&2; exit 1; }
else
  text="$tmp/english.txt"  # the benchmark writes the generated text here
fi

CV7_BENCH_TEXT="$text" "$bin" --benchmark_format=csv >"$tmp/bench.csv" 2>"$tmp/bench.err" || {
  cat "$tmp/bench.err" >&2
  exit 1
}
bytes="$(stat -c %s "$text")"

# The CSV header names the columns; counters come after the fixed ones.
pipeline_mbs="$(awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) if ($i == "bytes_per_second") col = i; next }
  col && /BM_TextPipeline/ { printf "%.1f", $col / 1e6; exit }' "$tmp/bench.csv")"
[[ -n "$pipeline_mbs" ]] || { echo "no result from the benchmark:" >&2; cat "$tmp/bench.csv" >&2; exit 1; }

cat "$text" >/dev/null  # into the page cache

# Best time of wc -w over the runs in the given locale: "<MB/s> <words>".
time_wc() {
  local locale="$1" best_ns="" words="" start end ns i
  for ((i = 0; i < runs; i++)); do
    start="$(date +%s%N)"
    words="$(LC_ALL="$locale" wc -w <"$text")"
    end="$(date +%s%N)"
    ns=$((end - start))
    if [[ -z "$best_ns" || "$ns" -lt "$best_ns" ]]; then best_ns="$ns"; fi
  done
  awk -v b="$bytes" -v ns="$best_ns" -v w="$words" 'BEGIN { printf "%.1f %s\n", b / 1e6 / (ns / 1e9), w }'
}
read -r wc_utf8_mbs words < <(time_wc C.UTF-8)
read -r wc_c_mbs _ < <(time_wc C)

printf 'text:            %s (%s bytes, %s words by wc -w)\n' "$text" "$bytes" "$words"
printf 'pipeline:        %s MB/s  (read, decode, character kinds; no tags)\n' "$pipeline_mbs"
printf 'wc -w C.UTF-8:   %s MB/s  (best of %s runs)\n' "$wc_utf8_mbs" "$runs"
printf 'wc -w C:         %s MB/s  (best of %s runs, bytes only)\n' "$wc_c_mbs" "$runs"
