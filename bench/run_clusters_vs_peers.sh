#!/usr/bin/env bash
# Times the index's clusters against the Corpus Workbench's n-gram counts
# (cwb-scan-corpus word+0 .. word+N-1) and a Python Counter of the same
# n-grams (bench/ngram_counter.py), round-robin, one core each (taskset),
# with our clusters of 2 to 5 words and the relationships of every type
# over the same index beside them,
# wall time and peak memory from /usr/bin/time. The indexes (ours and
# CWB's) are built first, outside the timing. Then compares the 100 most
# frequent n-grams of ours and CWB's where both tokenisations have them.
#
#   bench/run_clusters_vs_peers.sh BUILD_DIR TEXT WORKDIR [ROUNDS]
#
# BUILD_DIR holds bin/driver_index (configure with -DCV7_BUILD_BENCH=ON);
# TEXT e.g. /tmp/kjv/kjv.txt; WORKDIR (outside the checkout) receives the
# indexes and the outputs. CV7_BENCH_CORE names the core every timed run is
# pinned to (default 0), or "all" for none: the runs may then use every core
# the script may (ours with as many workers, CWB with its one thread).
# CV7_BENCH_GAP (seconds, default 0) is slept before every timed run, so that
# the kernel (and on a virtual machine the host) takes back the memory the
# run before freed: the figures of runs spaced apart rather than back to
# back.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR TEXT WORKDIR [ROUNDS]" >&2
  exit 2
fi
BUILD=$1 TEXT=$2 WORK=$3 ROUNDS=${4:-3}
here="$(cd "$(dirname "$0")" && pwd)"
CWB_BIN="$(bash "$here/../../shared/peers/cwb/setup.sh" 2>/dev/null || true)"
[ -x "$CWB_BIN/cwb-encode" ] || CWB_BIN="$(bash /work/shared/peers/cwb/setup.sh)"
mkdir -p "$WORK/ours" "$WORK/cwb/data" "$WORK/cwb/reg"
VRT="$WORK/tokens.vrt"
python3 - "$TEXT" "$VRT" <<'PY'
import re, sys
with open(sys.argv[1], encoding="utf-8", errors="replace") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write('<text id="t1">\n')
    for line in src:
        for tok in re.findall(r"[^\W\d_]+", line):
            out.write(tok.upper() + "\n")
    out.write("</text>\n")
PY
"$BUILD/bin/driver_index" build "$WORK/ours/text.tokens" "$TEXT" >/dev/null
rm -rf "$WORK/cwb/data"/* "$WORK/cwb/reg"/*
"$CWB_BIN/cwb-encode" -c utf8 -d "$WORK/cwb/data" -f "$VRT" -R "$WORK/cwb/reg/kjv" -S text:0+id
"$CWB_BIN/cwb-makeall" -r "$WORK/cwb/reg" -P word KJV >/dev/null

measure() {  # label, command...: appends "seconds peak_kb" to $WORK/label.times
  local label=$1
  shift
  local pin=(taskset -c "${CV7_BENCH_CORE:-0}")
  [ "${CV7_BENCH_CORE:-0}" != all ] || pin=()
  sleep "${CV7_BENCH_GAP:-0}"
  /usr/bin/time -f "%e %M" -o "$WORK/$label.last" "${pin[@]}" "$@" >"$WORK/$label.out" 2>"$WORK/$label.err" || {
    echo "$label failed:" >&2
    cat "$WORK/$label.err" >&2
    exit 1
  }
  cat "$WORK/$label.last" >>"$WORK/$label.times"
}
rm -f "$WORK"/*.times
echo "load before: $(uptime)"
for n in 3 5; do
  fields=""
  for ((i = 0; i < n; i++)); do fields="$fields word+$i"; done
  for ((r = 0; r < ROUNDS; r++)); do
    measure "ours$n" "$BUILD/bin/driver_index" clusters "$WORK/ours/text.tokens" $n $n 1 6 "$WORK/ours$n.tsv"
    # shellcheck disable=SC2086
    measure "cwb$n" "$CWB_BIN/cwb-scan-corpus" -r "$WORK/cwb/reg" KJV $fields
  done
done
measure python2to5 python3 "$here/ngram_counter.py" 2 5 "$TEXT"
for ((r = 0; r < ROUNDS; r++)); do
  measure ours2to5 "$BUILD/bin/driver_index" clusters "$WORK/ours/text.tokens" 2 5 1 6 "$WORK/ours2to5.tsv"
  measure relationships "$BUILD/bin/driver_index" relationships "$WORK/ours/text.tokens"
done

python3 - "$WORK" <<'PY'
import statistics, sys, pathlib
work = pathlib.Path(sys.argv[1])
def times(label):
    rows = [l.split() for l in (work / f"{label}.times").read_text().splitlines() if l.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
for label in ["ours3", "cwb3", "ours5", "cwb5", "ours2to5", "python2to5", "relationships"]:
    t, m = times(label)
    print(f"{label}\tmedian {statistics.median(t):.2f} s\tbest {min(t):.2f} s\tpeak {max(m) / 1024:.0f} MB")
for n in (3, 5):
    print(f"cwb{n} / ours{n} (medians): {statistics.median(times(f'cwb{n}')[0]) / statistics.median(times(f'ours{n}')[0]):.1f}")
    print(f"cwb{n} / ours{n} (best): {min(times(f'cwb{n}')[0]) / min(times(f'ours{n}')[0]):.1f}")
    ours = {}
    for line in (work / f"ours{n}.tsv").read_text(encoding="utf-8").splitlines():
        w, f, _ = line.split("\t")
        ours[w.upper()] = ours.get(w.upper(), 0) + int(f)
    cwb = []
    for line in (work / f"cwb{n}.out").read_text(encoding="utf-8").splitlines():
        parts = line.split("\t")
        cwb.append((int(parts[0]), " ".join(parts[1:])))
    cwb.sort(key=lambda x: -x[0])
    top = cwb[:100]
    same = sum(1 for f, w in top if ours.get(w) == f)
    print(f"{n}-grams: of CWB's 100 most frequent, {same} have the same frequency in ours")
PY
echo "load after: $(uptime)"
