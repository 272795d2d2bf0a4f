#!/usr/bin/env bash
# The library's merged word list against the plain peer word counters on
# the King James Bible corpora and on a text of a large vocabulary, as one
# table.
#
#   bench/run_wordlist_vs_peers.sh
#   CV7_KJV=/data/kjv CV7_PEER_RUNS=5 CV7_CPU=3 bench/run_wordlist_vs_peers.sh
#
# Builds driver_wordlist in Release (-DCV7_BUILD_BENCH=ON, tests off) in
# $CV7_BENCH_BUILD (default build-bench-release), makes the corpora in
# $CV7_KJV (default /tmp/kjv) with make_kjv_corpus.sh when they are missing,
# and the Zipf corpus $CV7_ZIPF (default $CV7_KJV/zipf.txt, made with
# make_zipf_corpus.py at its defaults when missing: 42 MB, 907,584 types),
# then
#   - kjv.txt, kjv20.txt and zipf.txt: peer_wordcount.sh with
#     CV7_WORDLIST_CMD set to the driver (wc -w, tr|sort|uniq -c, the Python
#     Counter and ours, round-robin);
#   - books20/ (1320 texts): the driver alone, best of CV7_PEER_RUNS runs
#     (default 3), wall time and peak resident set size by /usr/bin/time.
# CV7_CPU=N runs every timed program on core N only (taskset), so that the
# figures compare one core with one core on a shared machine.
# Output: "corpus<TAB>peer<TAB>seconds<TAB>MB/s<TAB>peak_kB" lines, then
# how many times faster ours is than each peer (MB/s over MB/s).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CV7_BENCH_BUILD:-$root/build-bench-release}"
kjv="${CV7_KJV:-/tmp/kjv}"
runs="${CV7_PEER_RUNS:-3}"
zipf="${CV7_ZIPF:-$kjv/zipf.txt}"
pin=()
if [[ -n "${CV7_CPU:-}" ]]; then
  [[ "$CV7_CPU" =~ ^[0-9]+$ ]] || { echo "error: CV7_CPU must be a core number" >&2; exit 2; }
  command -v taskset >/dev/null || { echo "error: taskset is missing (Debian package 'util-linux')" >&2; exit 1; }
  pin=(taskset -c "$CV7_CPU")
fi

[[ -x /usr/bin/time ]] || { echo "error: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "error: CV7_PEER_RUNS must be a positive integer" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV7_BUILD_BENCH=ON -DCV7_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target driver_wordlist >/dev/null
driver="$build/bin/driver_wordlist"

if [[ ! -f "$kjv/kjv.txt" || ! -f "$kjv/kjv20.txt" || ! -d "$kjv/books20" ]]; then
  "$root/bench/make_kjv_corpus.sh" "$kjv" >/dev/null
fi
if [[ ! -f "$zipf" ]]; then
  python3 "$root/bench/make_zipf_corpus.py" "$zipf" >/dev/null
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

printf 'corpus\tpeer\tseconds\tMB/s\tpeak_kB\n'
for file in "$kjv/kjv.txt" "$kjv/kjv20.txt" "$zipf"; do
  CV7_WORDLIST_CMD="$driver" CV7_PEER_RUNS="$runs" ${pin[@]+"${pin[@]}"} "$root/bench/peer_wordcount.sh" "$file" \
    2>"$tmp/err" >"$tmp/peers" || { cat "$tmp/err" >&2; exit 1; }
  awk -v c="$(basename "$file")" '{ print c "\t" $0 }' "$tmp/peers" | tee -a "$tmp/all"
done

# The folder: the driver alone (the peers read single files).
folder="$kjv/books20"
bytes="$(find "$folder" -maxdepth 1 -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')"
cat "$folder"/* >/dev/null  # warm the page cache
best=""
peak=0
for ((r = 0; r < runs; r++)); do
  ${pin[@]+"${pin[@]}"} /usr/bin/time -f '%e %M' -o "$tmp/time" "$driver" "$folder" >/dev/null
  read -r secs kb <"$tmp/time"
  if [[ -z "$best" ]] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$secs"; fi
  ((kb > peak)) && peak="$kb"
done
awk -v s="$best" -v b="$bytes" -v k="$peak" \
  'BEGIN { printf "books20\tcv7_wordlist\t%.3f\t%.1f\t%d\n", s, (s > 0 ? b / 1e6 / s : 0), k }' | tee -a "$tmp/all"

# Ratios: ours over each peer, per corpus.
echo
awk -F'\t' '
  { mbs[$1, $2] = $4; corpora[$1] = 1; peers[$2] = 1 }
  END {
    for (c in corpora) {
      ours = mbs[c, "cv7_wordlist"]
      if (ours == "") continue
      for (p in peers) {
        if (p == "cv7_wordlist" || mbs[c, p] == "" || mbs[c, p] == 0) continue
        printf "%s\tcv7_wordlist / %s\t%.2fx\n", c, p, ours / mbs[c, p]
      }
    }
  }' "$tmp/all" | sort
