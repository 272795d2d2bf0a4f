#!/usr/bin/env bash
# The word list of many texts read by 1, 2, 4 and 8 worker threads, against
# `wc -w` over the same files.
#
#   bench/run_parallel.sh [CORPUS_DIR]     # default /tmp/kjv
#
# The texts are the 1,320 files of CORPUS_DIR/books20 (bench/make_kjv_corpus.sh
# makes them when missing). Each round times wc -w and the library's merged
# word list (bench/driver_wordlist, CV7_WORKERS=1, 2, 4, 8) one after the
# other, so that a change of load touches every entry alike; the table gives
# the median of CV7_PAR_RUNS rounds (default 5), the speed-up over one worker
# and the speed against wc -w (above 1: faster than wc). The machine's load
# (uptime) is printed before and after: on a shared machine the figures mean
# little without it. The word lists of 1 and 8 workers are compared byte for
# byte first. Builds the driver in build-bench, or CV7_BENCH_BUILD, (-DCV7_BUILD_BENCH=ON) with
# CV7_BENCH_JOBS (default 2) jobs.
#
# CV7_PAR_CORES=C runs every entry on the first C cores only (taskset), as
# on a machine of C cores, with 1, 2, 4 ... up to C workers (C among them).
#
# CV7_PAR_INDEX=1 times a word-list index of the texts instead
# (bench/driver_index build, its files in a temporary folder), the four
# files of 1 and 8 workers compared byte for byte.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
corpus="${1:-/tmp/kjv}"

# shellcheck source=bench/books20_common.sh
source "$root/bench/books20_common.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# entry_command NAME: sets `cmd` to the library's run over the texts; its
# output (an index, or a list unless NAME is "timed") is named NAME.
if [[ -n "${CV7_PAR_INDEX:-}" ]]; then
  books20_prepare driver_index
  bin="$build/bin/driver_index"
  entry_command() { cmd=("$bin" build "$tmp/$1.tokens" "$corpus/books20"); }
  what="indexes"
else
  books20_prepare driver_wordlist
  bin="$build/bin/driver_wordlist"
  entry_command() {
    cmd=("$bin" "$corpus/books20")
    [[ "$1" == timed ]] || cmd+=(--list "$tmp/$1.tsv")
  }
  what="lists"
fi
bytes="$(cat "${files[@]}" | wc -c)"

entry_command one
CV7_WORKERS=1 "${cmd[@]}" >/dev/null 2>&1
entry_command eight
CV7_WORKERS=8 "${cmd[@]}" >/dev/null 2>&1
same="identical"
for f in "$tmp"/one.*; do cmp -s "$f" "$tmp/eight.${f##*/one.}" || same="DIFFERENT"; done

# Nanoseconds one command took.
time_ns() {
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null 2>&1
  end="$(date +%s%N)"
  echo $((end - start))
}

pin=()
workers=(1 2 4 8)
if [[ -n "${CV7_PAR_CORES:-}" ]]; then
  pin=(taskset -c "0-$((CV7_PAR_CORES - 1))")
  workers=()
  for ((w = 1; w < CV7_PAR_CORES; w *= 2)); do workers+=("$w"); done
  workers+=("$CV7_PAR_CORES")
fi

echo "load before: $(uptime)"
declare -A times
for ((r = 0; r < runs; r++)); do
  times[wc]+="$(time_ns "${pin[@]}" env LC_ALL=C.UTF-8 wc -w "${files[@]}") "
  entry_command timed
  for w in "${workers[@]}"; do times[$w]+="$(time_ns "${pin[@]}" env CV7_WORKERS="$w" "${cmd[@]}") "; done
done
echo "load after:  $(uptime)"

wc_ns="$(median <<<"${times[wc]}")"
one_ns="$(median <<<"${times[1]}")"
echo "texts: ${#files[@]}, bytes: $bytes, cores: ${CV7_PAR_CORES:-$(nproc)}, rounds: $runs; $what of 1 and 8 workers: $same"
printf '%-10s %10s %9s %12s %10s\n' "entry" "median ms" "MB/s" "vs 1 worker" "vs wc -w"
printf '%-10s %10.1f %9.1f %12s %10s\n' "wc -w" "$(awk -v n="$wc_ns" 'BEGIN { print n / 1e6 }')" \
  "$(awk -v b="$bytes" -v n="$wc_ns" 'BEGIN { print b / 1e6 / (n / 1e9) }')" "" "1.00"
for w in "${workers[@]}"; do
  ns="$(median <<<"${times[$w]}")"
  printf '%-10s %10.1f %9.1f %12.2f %10.2f\n' "$w worker$([[ $w == 1 ]] || echo s)" \
    "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')" "$(awk -v b="$bytes" -v n="$ns" 'BEGIN { print b / 1e6 / (n / 1e9) }')" \
    "$(awk -v a="$one_ns" -v n="$ns" 'BEGIN { print a / n }')" "$(awk -v a="$wc_ns" -v n="$ns" 'BEGIN { print a / n }')"
done
