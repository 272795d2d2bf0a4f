#!/usr/bin/env bash
# Times our word-list index build against the Corpus Workbench's encoding
# (cwb-encode -c utf8 + cwb-makeall) and, when python3-xapian is installed
# (Debian's /usr/bin/python3),
# Xapian positional indexing of the same text as one document. Runs are
# interleaved round-robin so that a change in the machine's load falls on
# every tool alike. One core each (taskset), wall time and peak memory from
# /usr/bin/time.
#
#   bench/run_index_vs_peers.sh BUILD_DIR TEXT WORKDIR [ROUNDS]
#
# BUILD_DIR holds bin/driver_index (configure with -DCV7_BUILD_BENCH=ON);
# TEXT is e.g. /tmp/kjv/kjv20.txt from make_kjv_corpus.sh; WORKDIR (outside
# the checkout) receives the indexes and the one-token-per-line input CWB
# reads. Prints one line per tool: median and best seconds, peak MB, files'
# size in MB; then the ratio of the medians.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR TEXT WORKDIR [ROUNDS]" >&2
  exit 2
fi
BUILD=$1 TEXT=$2 WORK=$3 ROUNDS=${4:-5}
here="$(cd "$(dirname "$0")" && pwd)"
CWB_BIN="$(bash "$here/../../shared/peers/cwb/setup.sh" 2>/dev/null || true)"
[ -x "$CWB_BIN/cwb-encode" ] || CWB_BIN="$(bash /work/shared/peers/cwb/setup.sh)"
mkdir -p "$WORK"
VRT="$WORK/tokens.vrt"
# CWB takes tokens one per line: words and single punctuation marks.
if [ ! -s "$VRT" ]; then
  python3 - "$TEXT" "$VRT" <<'PY'
import re, sys
with open(sys.argv[1], encoding="utf-8", errors="replace") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write('<text id="t1">\n')
    for line in src:
        for tok in re.findall(r"\w+|[^\w\s]", line):
            out.write(tok + "\n")
    out.write("</text>\n")
PY
fi

measure() {  # label, command...: appends "seconds peak_kb" to $WORK/label.times
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$WORK/$label.last" taskset -c 0 "$@" >/dev/null 2>"$WORK/$label.err" || {
    echo "$label failed:" >&2
    cat "$WORK/$label.err" >&2
    exit 1
  }
  cat "$WORK/$label.last" >>"$WORK/$label.times"
}
ours() { measure ours "$BUILD/bin/driver_index" build "$WORK/ours/kjv.tokens" "$TEXT"; }
cwb() {
  rm -rf "$WORK/cwb" && mkdir -p "$WORK/cwb/data" "$WORK/cwb/reg"
  measure cwb bash -c "'$CWB_BIN/cwb-encode' -c utf8 -d '$WORK/cwb/data' -f '$VRT' -R '$WORK/cwb/reg/kjv' -S text:0+id \
    && '$CWB_BIN/cwb-makeall' -r '$WORK/cwb/reg' -P word KJV"
}
xapian() {
  rm -rf "$WORK/xapian"
  measure xapian /usr/bin/python3 - "$TEXT" "$WORK/xapian" <<'PY'
import sys, xapian
db = xapian.WritableDatabase(sys.argv[2], xapian.DB_CREATE_OR_OVERWRITE)
doc = xapian.Document()
tg = xapian.TermGenerator()
tg.set_document(doc)
with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
    tg.index_text(f.read())
db.add_document(doc)
db.commit()
PY
}
have_xapian=0
/usr/bin/python3 -c 'import xapian' 2>/dev/null && have_xapian=1
mkdir -p "$WORK/ours"
rm -f "$WORK"/*.times
for ((r = 0; r < ROUNDS; r++)); do
  ours
  cwb
  ((have_xapian)) && xapian
done

report() {  # label, folder
  python3 - "$WORK/$1.times" "$1" "$2" <<'PY'
import os, statistics, sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
secs = [r[0] for r in rows]
peak = max(r[1] for r in rows) / 1024
# Backups left by earlier rounds are not part of the index.
size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(sys.argv[3]) for f in fs
           if not f.endswith(".bak")) / 1e6
print(f"{sys.argv[2]:8s} median {statistics.median(secs):6.2f} s  best {min(secs):6.2f} s  peak {peak:6.0f} MB  files {size:6.0f} MB")
PY
}
report ours "$WORK/ours"
report cwb "$WORK/cwb"
((have_xapian)) && report xapian "$WORK/xapian"
python3 - "$WORK/ours.times" "$WORK/cwb.times" <<'PY'
import statistics, sys
m = [statistics.median(float(l.split()[0]) for l in open(p) if l.strip()) for p in sys.argv[1:]]
print(f"ours / cwb (medians): {m[0] / m[1]:.2f}")
PY
