#!/usr/bin/env bash
# A concordance of many texts searched by 1, 2 (and 4, 8 when the cores
# allow) worker threads, against `grep -r -oiw WORD` over the same folder.
#
#   bench/run_parallel_concordance.sh [CORPUS_DIR] [WORD]   # default /tmp/kjv, light
#
# The texts are the 1,320 files of CORPUS_DIR/books20 (bench/make_kjv_corpus.sh
# makes them when missing). The lines of 1 worker and of the most workers
# timed are compared byte for byte first (text number, byte position, word
# number and text of each line, in the list's order). Each round then times
# grep and the driver (bench/driver_concordance_texts, fast minimal
# processing: the lines without the analyses) with each number of workers
# one after the other, so that a change of load touches every entry alike;
# the table gives the median of CV7_PAR_RUNS rounds (default 5), the
# speed-up over one worker and the speed against grep (above 1: faster than
# grep). The machine's load (uptime) is printed before and after.
# CV7_PAR_WORKERS lists the worker counts (default "1 2 4 8", cut to the
# cores the process may use); CV7_PAR_CPUS pins every timed command to those
# cores (taskset -c). Builds the driver in build-bench, or CV7_BENCH_BUILD,
# (-DCV7_BUILD_BENCH=ON) with CV7_BENCH_JOBS (default 2) jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
corpus="${1:-/tmp/kjv}"
word="${2:-light}"
pin=()
[[ -n "${CV7_PAR_CPUS:-}" ]] && pin=(taskset -c "$CV7_PAR_CPUS")

# shellcheck source=bench/books20_common.sh
source "$root/bench/books20_common.sh"
books20_prepare driver_concordance_texts
bin="$build/bin/driver_concordance_texts"

cores="$("${pin[@]}" nproc)"
workers=()
for w in ${CV7_PAR_WORKERS:-1 2 4 8}; do ((w == 1 || w <= cores)) && workers+=("$w"); done
most="${workers[-1]}"

bytes="$(cat "${files[@]}" | wc -c)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
CV7_WORKERS=1 "${pin[@]}" "$bin" "$corpus/books20" "$word" --out "$tmp/one.txt" 2>/dev/null
CV7_WORKERS="$most" "${pin[@]}" "$bin" "$corpus/books20" "$word" --out "$tmp/most.txt" 2>/dev/null
if cmp -s "$tmp/one.txt" "$tmp/most.txt"; then same="identical"; else same="DIFFERENT"; fi
lines="$(wc -l <"$tmp/one.txt")"
grep_hits="$(grep -r -oiw "$word" "$corpus/books20" | wc -l)"

# Nanoseconds one command took.
time_ns() {
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null 2>&1 || true
  end="$(date +%s%N)"
  echo $((end - start))
}

echo "load before: $(uptime)"
declare -A times
for ((r = 0; r < runs; r++)); do
  times[grep]+="$(time_ns "${pin[@]}" grep -r -oiw "$word" "$corpus/books20") "
  for w in "${workers[@]}"; do times[$w]+="$(time_ns env CV7_WORKERS="$w" "${pin[@]}" "$bin" "$corpus/books20" "$word") "; done
done
echo "load after:  $(uptime)"

grep_ns="$(median <<<"${times[grep]}")"
one_ns="$(median <<<"${times[1]}")"
echo "texts: ${#files[@]}, bytes: $bytes, cores: $cores, rounds: $runs, word: $word"
echo "lines: $lines (grep: $grep_hits); lines of 1 and $most workers: $same"
printf '%-10s %10s %9s %12s %10s\n' "entry" "median ms" "MB/s" "vs 1 worker" "vs grep"
printf '%-10s %10.1f %9.1f %12s %10s\n' "grep" "$(awk -v n="$grep_ns" 'BEGIN { print n / 1e6 }')" \
  "$(awk -v b="$bytes" -v n="$grep_ns" 'BEGIN { print b / 1e6 / (n / 1e9) }')" "" "1.00"
for w in "${workers[@]}"; do
  ns="$(median <<<"${times[$w]}")"
  printf '%-10s %10.1f %9.1f %12.2f %10.2f\n' "$w worker$([[ $w == 1 ]] || echo s)" \
    "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')" "$(awk -v b="$bytes" -v n="$ns" 'BEGIN { print b / 1e6 / (n / 1e9) }')" \
    "$(awk -v a="$one_ns" -v n="$ns" 'BEGIN { print a / n }')" "$(awk -v a="$grep_ns" -v n="$ns" 'BEGIN { print a / n }')"
done
