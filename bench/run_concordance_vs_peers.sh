#!/usr/bin/env bash
# A whole concordance of ours (bench/driver_concordance: every line cut,
# located word by word, kept and written as text), and the example caller
# through the C interface (compute, read every line with ConcordanceLine,
# print the table; when BUILD_DIR has bin/cv7_example), against
# `grep -oiw WORD | wc -l` (LC_ALL=C and LC_ALL=C.UTF-8) and CQP of the IMS
# Open Corpus Workbench on its own index of the same tokens (encoded once,
# outside the timing). Runs are interleaved round-robin, so that a change
# in the machine's load falls on every tool alike; one core each
# (taskset), wall time and peak memory from /usr/bin/time.
#
#   bench/run_concordance_vs_peers.sh BUILD_DIR TEXT WORKDIR [ROUNDS] [WORDS...]
#
# BUILD_DIR holds bin/driver_concordance (configure with
# -DCV7_BUILD_BENCH=ON); TEXT is e.g. /tmp/kjv/kjv20.txt from
# make_kjv_corpus.sh; WORKDIR (outside the checkout) receives the CWB index
# and the lines. ROUNDS defaults to 5, WORDS to "light the". Lines are 80
# characters (CQP: "set Context 40;", 40 a side). "light" writes its lines
# to a file, other words to /dev/null. The counts of ours and grep must
# agree (the script fails otherwise); CQP's count is shown beside them.
# NLTK's concordance (Debian python3-nltk, run by /usr/bin/python3; the
# tokens as for CQP, every line of 80 characters printed) runs in the first
# NLTK_ROUNDS rounds only (default 1: it takes about a minute a word); it is
# left out when NLTK is missing. CORE (default 0) is the core every run is
# pinned to; CPU seconds (user + system) are shown beside wall time, as a
# loaded machine stretches the wall time.
# BEFORE_BUILD (optional) names a second build of ours, e.g. of the commit
# before a change: its driver and example caller then run in the same
# rounds, right after ours, and their figures and the after / before
# ratios (medians) are printed beside them; the counts must agree.
# Prints per word and tool: lines, best and median seconds, peak MB; then
# ours and the example caller against grep (LC_ALL=C), CQP and NLTK,
# medians. The machine's load (uptime) is printed before and after.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR TEXT WORKDIR [ROUNDS] [WORDS...]" >&2
  exit 2
fi
BUILD=$1 TEXT=$2 WORK=$3 ROUNDS=${4:-5}
shift $(($# < 4 ? $# : 4))
WORDS=("$@")
[ ${#WORDS[@]} -gt 0 ] || WORDS=(light the)
[[ -x /usr/bin/time ]] || { echo "error: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
CWB_BIN="$(bash "$here/../../shared/peers/cwb/setup.sh" 2>/dev/null || true)"
[ -x "$CWB_BIN/cqp" ] || CWB_BIN="$(bash /work/shared/peers/cwb/setup.sh)"
DRIVER="$BUILD/bin/driver_concordance"
[ -x "$DRIVER" ] || { echo "error: $DRIVER is missing" >&2; exit 1; }
EXAMPLE="$BUILD/bin/cv7_example"
BEFORE=${BEFORE_BUILD:-}
if [ -n "$BEFORE" ]; then
  [ -x "$BEFORE/bin/driver_concordance" ] || { echo "error: $BEFORE/bin/driver_concordance is missing" >&2; exit 1; }
fi
echo "load before: $(uptime)"
NLTK_ROUNDS=${NLTK_ROUNDS:-1}
NLTK_PYTHON=/usr/bin/python3
"$NLTK_PYTHON" -c 'import nltk' 2>/dev/null || NLTK_ROUNDS=0
mkdir -p "$WORK"
# The example caller runs with a private home of default settings.
EXAMPLE_HOME="$WORK/example_home"
mkdir -p "$EXAMPLE_HOME"

# CWB's index of the same tokens, made once.
VRT="$WORK/tokens.vrt"
if [ ! -s "$WORK/cwb/reg/kjv" ]; then
  python3 - "$TEXT" "$VRT" <<'PY'
import re, sys
with open(sys.argv[1], encoding="utf-8", errors="replace") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write('<text id="t1">\n')
    for line in src:
        for tok in re.findall(r"\w+|[^\w\s]", line):
            out.write(tok + "\n")
    out.write("</text>\n")
PY
  rm -rf "$WORK/cwb" && mkdir -p "$WORK/cwb/data" "$WORK/cwb/reg"
  "$CWB_BIN/cwb-encode" -c utf8 -d "$WORK/cwb/data" -f "$VRT" -R "$WORK/cwb/reg/kjv" -S text:0+id
  "$CWB_BIN/cwb-makeall" -r "$WORK/cwb/reg" -P word KJV >/dev/null
fi
cat "$TEXT" >/dev/null  # warm the page cache

# NLTK's concordance of a word: the tokens as for CQP, a Text, every line
# of 80 characters, then the number of lines.
cat >"$WORK/nltk_concordance.py" <<'PY'
import re, sys
from nltk.text import Text
with open(sys.argv[1], encoding="utf-8", errors="replace") as src:
    tokens = re.findall(r"\w+|[^\w\s]", src.read())
lines = Text(tokens).concordance_list(sys.argv[2], width=80, lines=sys.maxsize)
out = sys.stdout
for line in lines:
    out.write(line.line + "\n")
out.write(f"{len(lines)}\n")
PY

measure() {  # label, stdout file, command...: appends "seconds peak_kb" to $WORK/label.times
  local label=$1 out=$2
  shift 2
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/$label.last" taskset -c "${CORE:-0}" "$@" >"$out" 2>"$WORK/$label.err" || {
    echo "$label failed:" >&2
    cat "$WORK/$label.err" >&2
    exit 1
  }
  cat "$WORK/$label.last" >>"$WORK/$label.times"
}

report() {  # label, lines
  python3 - "$WORK/$1.times" "$1" "$2" <<'PY'
import statistics, sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
secs = [r[0] for r in rows]
cpu = [r[2] + r[3] for r in rows if len(r) >= 4]
cpu_text = f"  cpu median {statistics.median(cpu):6.3f} s" if cpu else ""
print(f"{sys.argv[2]:22s} lines {sys.argv[3]:>9s}  best {min(secs):6.3f} s  median {statistics.median(secs):6.3f} s"
      f"{cpu_text}  peak {max(r[1] for r in rows) / 1024:6.0f} MB")
PY
}

ratio() {  # label a, label b
  python3 - "$WORK/$1.times" "$WORK/$2.times" "$1" "$2" <<'PY'
import statistics, sys
m = [statistics.median(float(l.split()[0]) for l in open(p) if l.strip()) for p in sys.argv[1:3]]
print(f"{sys.argv[3]} / {sys.argv[4]} (medians): {m[0] / m[1]:.2f}")
PY
}

for word in "${WORDS[@]}"; do
  out=/dev/null
  [ "$word" = light ] && out="$WORK/ours_$word.lines"
  rm -f "$WORK"/*_"$word".times
  for ((r = 0; r < ROUNDS; r++)); do
    measure "ours_$word" /dev/null "$DRIVER" "$TEXT" "$word" --width 80 --out "$out"
    if [ -n "$BEFORE" ]; then
      measure "before_$word" /dev/null "$BEFORE/bin/driver_concordance" "$TEXT" "$word" --width 80 --out /dev/null
    fi
    if [ -x "$EXAMPLE" ]; then
      measure "example_$word" "$WORK/example_$word.out" env HOME="$EXAMPLE_HOME" XDG_CONFIG_HOME="$EXAMPLE_HOME" \
        "$EXAMPLE" --out "$WORK/example_out" --no-wordlist --concordance "$word" --lines 2000000000 \
        --collocates 0 "$TEXT"
      grep -E 'of [0-9]+ lines' "$WORK/example_$word.out" | tail -1 >"$WORK/example_$word.count_line" || true
      : >"$WORK/example_$word.out"
    fi
    if [ -n "$BEFORE" ] && [ -x "$BEFORE/bin/cv7_example" ]; then
      measure "example_before_$word" "$WORK/example_before_$word.out" env HOME="$EXAMPLE_HOME" \
        XDG_CONFIG_HOME="$EXAMPLE_HOME" "$BEFORE/bin/cv7_example" --out "$WORK/example_out" --no-wordlist \
        --concordance "$word" --lines 2000000000 --collocates 0 "$TEXT"
      grep -E 'of [0-9]+ lines' "$WORK/example_before_$word.out" | tail -1 >"$WORK/example_before_$word.count_line" || true
      : >"$WORK/example_before_$word.out"
    fi
    measure "grep_C_$word" "$WORK/grep_C_$word.count" bash -c "LC_ALL=C grep -oiw '$word' '$TEXT' | wc -l"
    measure "grep_UTF8_$word" "$WORK/grep_UTF8_$word.count" \
      bash -c "LC_ALL=C.UTF-8 grep -oiw '$word' '$TEXT' | wc -l"
    measure "cqp_$word" "$WORK/cqp_$word.out" bash -c \
      "echo 'set Context 40; A = [word=\"$word\"%c]; size A; cat A;' | '$CWB_BIN/cqp' -r '$WORK/cwb/reg' -D KJV -c"
    if ((r < NLTK_ROUNDS)); then
      measure "nltk_$word" "$WORK/nltk_$word.out" "$NLTK_PYTHON" "$WORK/nltk_concordance.py" "$TEXT" "$word"
    fi
  done
  ours=$(awk -F'\t' '{ print $2 }' "$WORK/ours_$word.err")
  grep_c=$(tr -d ' ' <"$WORK/grep_C_$word.count")
  grep_u=$(tr -d ' ' <"$WORK/grep_UTF8_$word.count")
  cqp=$(awk '/^[0-9]+$/ { print; exit }' "$WORK/cqp_$word.out")
  cqp=${cqp:-?}
  if [ "$ours" != "$grep_c" ] || [ "$ours" != "$grep_u" ]; then
    echo "error: \"$word\": ours $ours lines, grep $grep_c (C) and $grep_u (C.UTF-8)" >&2
    exit 1
  fi
  echo "== \"$word\" ($(awk -F'\t' '{ print $6 }' "$WORK/ours_$word.err") bytes per line at width 80)"
  report "ours_$word" "$ours"
  if [ -x "$EXAMPLE" ]; then
    example=$(grep -oE 'of [0-9]+ lines' "$WORK/example_$word.count_line" | awk '{ print $2 }' | tail -1)
    report "example_$word" "${example:-?}"
    ratio "example_$word" "grep_C_$word"
    ratio "example_$word" "cqp_$word"
  fi
  if [ -n "$BEFORE" ]; then
    before=$(awk -F'\t' '{ print $2 }' "$WORK/before_$word.err")
    [ "$before" = "$ours" ] || { echo "error: \"$word\": ours $ours lines, before $before" >&2; exit 1; }
    report "before_$word" "$before"
    ratio "ours_$word" "before_$word"
    ratio "before_$word" "cqp_$word"
    if [ -s "$WORK/example_before_$word.count_line" ]; then
      example_before=$(grep -oE 'of [0-9]+ lines' "$WORK/example_before_$word.count_line" | awk '{ print $2 }' | tail -1)
      report "example_before_$word" "${example_before:-?}"
      [ -x "$EXAMPLE" ] && ratio "example_$word" "example_before_$word"
      ratio "example_before_$word" "cqp_$word"
    fi
  fi
  report "grep_C_$word" "$grep_c"
  report "grep_UTF8_$word" "$grep_u"
  report "cqp_$word" "$cqp"
  if ((NLTK_ROUNDS > 0)); then
    report "nltk_$word" "$(tail -1 "$WORK/nltk_$word.out")"
    : >"$WORK/nltk_$word.out"
  fi
  ratio "ours_$word" "grep_C_$word"
  ratio "ours_$word" "cqp_$word"
  if ((NLTK_ROUNDS > 0)); then
    ratio "ours_$word" "nltk_$word"
    [ -x "$EXAMPLE" ] && ratio "example_$word" "nltk_$word"
  fi
done
echo "load after: $(uptime)"
