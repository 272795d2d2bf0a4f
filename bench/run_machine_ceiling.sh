#!/usr/bin/env bash
# What the machine itself allows a word list on many cores: k copies of the
# one-worker word list (and of `wc -w`) over the same texts, run side by
# side as separate processes, against one copy alone.
#
#   bench/run_machine_ceiling.sh [CORPUS_DIR]     # default /tmp/kjv
#
# Copies share nothing but the machine (caches, memory, the page cache, the
# host's scheduling), so k copies finishing in the time of one would mean k
# times the throughput; the "throughput" column is k x (time of one copy) /
# (time of k copies). It is the ceiling of what k worker threads inside one
# process can reach over one worker (bench/run_parallel.sh), which also
# shares the one-thread start and finish. k is 1, 2, 4 (those below the
# cores) and the number of cores (nproc). Each round times every k for both programs one after the
# other, so that a change of load touches every entry alike; the table
# gives the medians of CV7_PAR_RUNS rounds (default 5), with the machine's
# load (uptime) before and after. The texts are the 1,320 files of
# CORPUS_DIR/books20 (bench/make_kjv_corpus.sh makes them when missing).
# Builds the driver in build-bench, or CV7_BENCH_BUILD, with CV7_BENCH_JOBS
# (default 2) jobs. CV7_PAR_CORES=C runs every copy on the first C cores
# only (taskset), as on a machine of C cores (as bench/run_parallel.sh does).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
corpus="${1:-/tmp/kjv}"

# shellcheck source=bench/books20_common.sh
source "$root/bench/books20_common.sh"
books20_prepare driver_wordlist
bin="$build/bin/driver_wordlist"

cores="${CV7_PAR_CORES:-$(nproc)}"
pin=()
[[ -n "${CV7_PAR_CORES:-}" ]] && pin=(taskset -c "0-$((cores - 1))")
copies=()
for ((k = 1; k < cores && k <= 4; k *= 2)); do copies+=("$k"); done
copies+=("$cores")

# Nanoseconds k copies of a command take side by side.
side_by_side_ns() {
  local k="$1" start end i
  shift
  start="$(date +%s%N)"
  for ((i = 0; i < k; i++)); do "$@" >/dev/null 2>&1 & done
  wait
  end="$(date +%s%N)"
  echo $((end - start))
}

echo "load before: $(uptime)"
declare -A times
for ((r = 0; r < runs; r++)); do
  for k in "${copies[@]}"; do
    times[wc$k]+="$(side_by_side_ns "$k" "${pin[@]}" env LC_ALL=C.UTF-8 wc -w "${files[@]}") "
    times[ours$k]+="$(side_by_side_ns "$k" "${pin[@]}" env CV7_WORKERS=1 "$bin" "$corpus/books20") "
  done
done
echo "load after:  $(uptime)"

echo "texts: ${#files[@]}, cores: $cores, rounds: $runs"
printf '%-28s %10s %11s\n' "entry" "median ms" "throughput"
for prog in ours wc; do
  one="$(median <<<"${times[${prog}1]}")"
  for k in "${copies[@]}"; do
    ns="$(median <<<"${times[$prog$k]}")"
    label="$([[ $prog == ours ]] && echo "word list, 1 worker" || echo "wc -w") x$k"
    printf '%-28s %10.1f %11.2f\n' "$label" "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')" \
      "$(awk -v k="$k" -v a="$one" -v n="$ns" 'BEGIN { print k * a / n }')"
  done
done
