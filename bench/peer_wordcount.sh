#!/usr/bin/env bash
# Times the peer word counters on one text file.
#
#   bench/peer_wordcount.sh FILE
#
# Prints one line per peer, tab-separated:
#   name<TAB>seconds<TAB>MB/s<TAB>peak_kB
#     seconds  wall-clock seconds of the fastest of CV7_PEER_RUNS runs (default 3)
#     MB/s     file size in 10^6 bytes divided by seconds
#     peak_kB  largest maximum resident set size over the runs, from
#              /usr/bin/time; for a pipeline this is its largest single process
#
# Peers:
#   wc_w            wc -w FILE
#   tr_sort_uniq    tr -cs 'A-Za-z' '\n' < FILE | tr a-z A-Z | sort | uniq -c
#   python_counter  python3 bench/counter_count.py FILE (interpreter: CV7_PYTHON,
#                   else the real executable behind `python3`)
#   cv7_wordlist    "$CV7_WORDLIST_CMD" FILE, only when CV7_WORDLIST_CMD names an
#                   executable file (the library's own word-list program); it is
#                   run directly, never through a shell.
# All peers run with LC_ALL=C (byte-wise tr/sort/wc: their fastest form) and
# with their output sent to /dev/null. The file is read once first so every
# peer starts from a warm page cache. The runs go round: each round runs
# every peer once, so that the peers share the machine's good and bad
# moments (on a shared machine the speed drifts over a minute or two) and
# their ratios stay fair.
#
# Exit status: 0 when every peer ran cleanly; 1 when any failed (a failed peer
# prints no figures line, only a message on stderr); 2 on bad usage.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 FILE   (env: CV7_PEER_RUNS, CV7_WORDLIST_CMD, CV7_PYTHON)" >&2
  exit 2
fi
FILE=$1
if [ ! -f "$FILE" ] || [ ! -r "$FILE" ]; then
  echo "error: not a readable file: $FILE" >&2
  exit 2
fi
RUNS=${CV7_PEER_RUNS:-3}
if ! [[ "$RUNS" =~ ^[1-9][0-9]*$ ]]; then
  echo "error: CV7_PEER_RUNS must be a positive integer" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "error: /usr/bin/time is missing (Debian package 'time')" >&2
  exit 1
fi

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The interpreter itself, not a version-manager shim in front of it (a shim
# adds a large start-up cost that would be charged to the peer).
PYTHON=${CV7_PYTHON:-$(python3 -c 'import sys; print(sys.executable)')}
BYTES=$(stat -c %s "$FILE")
export LC_ALL=C
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat "$FILE" > /dev/null
echo "# $FILE: $BYTES bytes, best of $RUNS runs" >&2

status=0

# run_peer NAME COMMAND...: times COMMAND (stdout discarded) RUNS times.
# Peer names and their commands (one array per peer).
names=()
declare -A failed best peak
add_peer() {
  names+=("$1")
  best[$1]=""
  peak[$1]=0
}
peer_wc_w=(wc -w "$FILE")
peer_tr_sort_uniq=(bash -o pipefail -c 'tr -cs "A-Za-z" "\n" < "$1" | tr a-z A-Z | sort | uniq -c' tr_sort_uniq "$FILE")
peer_python_counter=("$PYTHON" "$HERE/counter_count.py" "$FILE")
add_peer wc_w
add_peer tr_sort_uniq
add_peer python_counter
if [ -n "${CV7_WORDLIST_CMD:-}" ]; then
  if [ -f "$CV7_WORDLIST_CMD" ] && [ -x "$CV7_WORDLIST_CMD" ]; then
    peer_cv7_wordlist=("$CV7_WORDLIST_CMD" "$FILE")
    add_peer cv7_wordlist
  else
    echo "error: CV7_WORDLIST_CMD is not an executable file: $CV7_WORDLIST_CMD" >&2
    status=1
  fi
fi

# One run of peer $1: keeps its best time and largest peak.
run_once() {
  local name=$1 t0 t1 secs rss
  local -n command="peer_$name"
  t0=$EPOCHREALTIME
  if ! /usr/bin/time -f '%M' -o "$WORK/rss" "${command[@]}" > /dev/null 2> "$WORK/err"; then
    echo "error: $name failed:" >&2
    sed 's/^/  /' "$WORK/err" >&2
    grep -v '^[0-9]*$' "$WORK/rss" | sed 's/^/  /' >&2 || true
    failed[$name]=1
    status=1
    return 0
  fi
  t1=$EPOCHREALTIME
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
  rss=$(tail -n1 "$WORK/rss")
  if [ -z "${best[$name]}" ] || awk -v s="$secs" -v b="${best[$name]}" 'BEGIN { exit !(s < b) }'; then
    best[$name]=$secs
  fi
  if [ "$rss" -gt "${peak[$name]}" ]; then peak[$name]=$rss; fi
}

for ((i = 0; i < RUNS; i++)); do
  for name in "${names[@]}"; do
    [ -z "${failed[$name]:-}" ] && run_once "$name"
  done
done

for name in "${names[@]}"; do
  [ -n "${failed[$name]:-}" ] && continue
  awk -v n="$name" -v s="${best[$name]}" -v bytes="$BYTES" -v k="${peak[$name]}" \
    'BEGIN { printf "%s\t%.3f\t%.1f\t%d\n", n, s, (s > 0 ? bytes / 1e6 / s : 0), k }'
done

exit "$status"
